#pragma once

#include "foundation/GrowArray.h"

class SceneMember;

/// Writes the objects (`Object*` entries; the list is the caller's copy, released here) as
/// a Cinema 4D release 5 file: one polygon object of quadrangles and triangles per
/// section, the materials of extruded objects. Returns 0, or -1 when a mesh has no polygon
/// or the file cannot be created or written.
[[nodiscard]] int write_c4d(const char* path, PointerArray objects, float creaseAngle, int quality);

/// Reads the polygon objects and materials of a Cinema 4D release 5 file into
/// custom-geometry objects under the parent, appended to created. Returns 0, or -1 when
/// the file cannot be opened, its header is not accepted or a chunk length does not fit
/// the file (what was read before is kept).
[[nodiscard]] int read_c4d(const char* path, SceneMember& parent, PointerArray& created);
