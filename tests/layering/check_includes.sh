#!/usr/bin/env bash
# The layers of src/: no file includes a folder above its own. Each rule names a set of
# files and the folders they must not include; a line of the allowance list below names an
# include that is still there and is to go (file, then the included folder). An include
# that breaks a rule and is not allowed fails the check, and so does an allowance that is
# no longer needed, so that the list only shrinks.
set -uo pipefail
src=${1:-$(cd "$(dirname "$0")/../../src" && pwd)}
cd "$src" || exit 2

model="geometry2d mesh scene objects extrude text materials anim effects"
above_model="render app host managers ui"
# rule: files (globs under src/) | forbidden folders (and GL for the OpenGL headers)
rules=(
  "foundation/*|geometry2d mesh scene objects extrude text materials anim render app host effects io toolkit managers ui"
  "toolkit/*|geometry2d mesh scene objects extrude text materials anim render app host effects io managers ui"
  "scene/*|objects extrude materials"
  "geometry2d/*|io mesh scene"
  "toolkit/qvPicture*|render io"
  # The materials reach the media cache through materials/MediaLinks.h; what they make
  # of the renderer's image buffer is defined in render/.
  "materials/*|render"
)
for folder in $model; do
  rules+=("$folder/*.h|$above_model GL")
  rules+=("$folder/*|ui toolkit")
done

allowed=()

# Every include of a folder, as "file folder" ("GL" for <GL/...>), in one pass.
mapfile -t includes < <(grep -rHoE '^[[:space:]]*#[[:space:]]*include[[:space:]]*("[A-Za-z0-9_]+/|<GL/)' \
    --include='*.h' --include='*.cpp' . |
  sed -E 's|^\./||; s|:[[:space:]]*#[[:space:]]*include[[:space:]]*["<]| |; s|/$||' | sort -u)

found=()
for include in "${includes[@]}"; do
  file=${include% *}
  folder=${include##* }
  for rule in "${rules[@]}"; do
    # shellcheck disable=SC2053
    [[ $file == ${rule%%|*} ]] || continue
    for forbidden in ${rule#*|}; do
      [ "$folder" = "$forbidden" ] && found+=("$file $folder")
    done
  done
done

status=0
mapfile -t found < <(printf '%s\n' "${found[@]}" | sort -u)
for entry in "${found[@]}"; do
  [ -z "$entry" ] && continue
  if ! printf '%s\n' "${allowed[@]}" | grep -qxF "$entry"; then
    echo "upward include: ${entry% *} includes ${entry##* }/"
    status=1
  fi
done
for entry in "${allowed[@]}"; do
  if ! printf '%s\n' "${found[@]}" | grep -qxF "$entry"; then
    echo "allowance no longer needed (remove it from $0): $entry"
    status=1
  fi
done
[ $status = 0 ] && echo "no upward includes beyond the ${#allowed[@]} allowed"
exit $status
