#pragma once

#include "foundation/GrowArray.h"

class SceneMember;

/// Writes the objects (`Object*` entries; the list is the caller's copy, released here) as
/// an AutoCAD DXF entity section of "3DFACE" entities, one layer per section, each with
/// the colour number nearest to its material's colour; lineEnd ends every line. Returns
/// 0, or -1 when the file cannot be created or a mesh has no polygon.
[[nodiscard]] int write_dxf(const char* path, PointerArray objects, bool bake, int quality,
                            const char* lineEnd);

/// Reads the "3DFACE" entities of a DXF file into custom-geometry objects under the parent
/// (one per layer), appended to created; colour numbers become materials "DXF color <n>".
/// Returns 0, or -1 when the file cannot be opened or its entity section is incomplete.
[[nodiscard]] int read_dxf(const char* path, SceneMember& parent, PointerArray& created);

/// The colour (red, green, blue, 0 to 1) of a DXF colour number 1 to 256; black for any
/// other number.
void DxfColor(int number, float outRgb[3]);
/// The colour number 1 to 256 nearest to the colour.
int NearestDxfColor(float red, float green, float blue);
