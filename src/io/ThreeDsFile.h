#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class SceneMember;

/// Writes the objects (`Object*` entries, read, not released) as a 3D Studio file of
/// triangle meshes and their materials, at the quality, world space when bake is set. An
/// object whose triangulated mesh holds 65535 or more vertices or triangles does not fit
/// the format: a warning is shown, no file is made and the result is 0. Returns 0, or -1
/// when the file cannot be created. The crease angle is not used by the format.
[[nodiscard]] int write_3ds(const char* path, const PointerArray& objects, float creaseAngle, bool bake,
                            int quality);

/// Reads a 3D Studio file into custom-geometry objects under the parent (one per mesh and
/// material), appended to created, and its materials into the parent's scene. Returns 0,
/// -1 when the file cannot be opened or its chunk structure is damaged (what was read
/// before the damage is kept).
[[nodiscard]] int read_3ds(const char* path, SceneMember& parent, PointerArray& created,
                           const float* defaultCreaseAngle);
