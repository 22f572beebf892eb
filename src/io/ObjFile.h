#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class SceneMember;

/// Writes the objects (`Object*` entries, in order) as a Wavefront OBJ text file: every
/// mesh at the quality (0 Preview, 1 Render), world space when bake is set, each line
/// ended by lineEnd. The list is the caller's copy; its storage is released here. Returns
/// 0, or -1 when the file cannot be created.
[[nodiscard]] int write_obj(const char* path, PointerArray objects, int quality, bool bake,
                            const char* lineEnd);

/// Reads an OBJ file into custom-geometry objects under the parent (one per "g" group,
/// "OBJ default" without groups), appended to created. Bad indices are left out with a
/// diagnostic line. Returns 0, or -1 when the file cannot be opened.
[[nodiscard]] int read_obj(const char* path, SceneMember& parent, PointerArray& created);
