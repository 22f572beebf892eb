#!/usr/bin/env bash
# Instructions of one steady software frame of the benchmark scene, counted by callgrind,
# for machines whose processor counter the benchmarks cannot read (virtual machines):
#   bench/count-frame-instructions.sh [BUILD_DIR] [WIDTH HEIGHT LEVEL]
# (defaults: build-release, 1920 1080 3). The benchmark renders its first frame outside the
# counted function and one steady frame inside it (RenderCountedFrame). valgrind 3.19 reads
# no DWARF 5, which clang writes: count a gcc build (build.sh's Release build), or a copy
# made with `objcopy --strip-debug`.
set -euo pipefail
dir=${1:-build-release}
width=${2:-1920}
height=${3:-1080}
level=${4:-3}
bench=$dir/bench/tolbrane_bench
[ -x "$bench" ] || { echo "no benchmark program at $bench" >&2; exit 1; }
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
out=$(mktemp)
trap 'rm -f "$out"' EXIT
# A minimum time far below one frame: one iteration, one steady frame.
valgrind --tool=callgrind --callgrind-out-file="$out" --collect-atstart=no \
  --toggle-collect='*RenderCountedFrame*' "$bench" \
  --benchmark_filter="^BM_SoftwareRenderFrame/$width/$height/$level\$" --benchmark_min_time=0.000001 \
  >/dev/null 2>&1
count=$(awk '/^summary:/ {print $2}' "$out")
[ -n "$count" ] || { echo "callgrind counted nothing" >&2; exit 1; }
printf '%sx%s level %s: %s instructions per steady frame (callgrind)\n' "$width" "$height" "$level" "$count"
