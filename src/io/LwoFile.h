#pragma once

#include "foundation/GrowArray.h"

class SceneMember;

/// Writes the objects (`Object*` entries; the list is the caller's copy, released here) as
/// an "LWO2" LightWave object: one layer per section, one surface per material, the crease
/// angle (degrees) as every surface's smoothing angle. Returns 0, or -1 when the file
/// cannot be created or written.
[[nodiscard]] int write_lwo(const char* path, PointerArray objects, float creaseAngle, bool bake,
                            int quality);

/// Reads an "LWO2" or "LWOB" file into custom-geometry objects under the parent (one per
/// layer and surface), appended to created; surfaces become materials. Returns 0, or -1
/// when the file cannot be opened or a chunk length does not fit the file (what was read
/// before is kept).
[[nodiscard]] int read_lwo(const char* path, SceneMember& parent, PointerArray& created,
                           const float* defaultCreaseAngle);
