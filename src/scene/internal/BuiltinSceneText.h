#pragma once

#include <cstdint>

namespace scene::detail {

// The scene-command text of the built-in scene, compiled in: one line per string, each
// table ended by a null entry. Written by tools/builtin_scene/make_builtin_scene_text.py.

/// 107 "ProfileI" blocks: the bevel library, in library order.
extern const char* const kBuiltinProfilesText[];
/// "ObjectP" "sphere": the unit sphere of the material previews.
extern const char* const kBuiltinSphereText[];
/// "ObjectP" "lightIcon": the arrow drawn for a light.
extern const char* const kBuiltinLightIconText[];
/// "ObjectP" "directionIcon": the same arrow for the direction preview.
extern const char* const kBuiltinDirectionIconText[];
/// The default materials, style, preview object and the profiles it uses.
extern const char* const kBuiltinDefaultsText[];

/// The number of tables, read in the order of `BuiltinSceneTable`.
inline constexpr int32_t kBuiltinSceneTableCount = 5;

/// The table at the position in reading order, or null outside 0 .. 4.
const char* const* BuiltinSceneTable(int32_t index);

}  // namespace scene::detail
