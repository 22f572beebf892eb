#pragma once

#include <cstdint>

class PackedObjDB;
struct PlaneEquation;

/// Splits source into the part in front of the plane (signed distance >= 0) and the part
/// behind it. front and back are cleared and rebuilt; nothing is shared in them (every
/// corner gets a packed vertex of its own). With makeCaps both halves are closed by one
/// cut face each (part capPart, extra -1, `sliceFlag` 1, `sliceFlag2` 1 when it holds more
/// than one loop; every loop repeats its first point at its end), turned to face out of
/// its half by the plane (the front cap against the plane's normal) and finished like
/// `FinishCutFaces` does; cut faces inherited from earlier slices keep their winding and
/// are finished too. Elements of more than `kMaxFaceCorners` corners, elements whose
/// corner range lies outside the index pool and elements with a position that is not
/// finite are left out of both halves. The three meshes must be distinct (0, nothing
/// changed, otherwise). Returns 1 when some edge of source met the plane,
/// else 0.
int SliceByPlane(const PackedObjDB& source, bool makeCaps, int16_t capPart, const PlaneEquation& plane,
                 PackedObjDB& front, PackedObjDB& back);

/// Turns every cut face of mesh (`sliceFlag` set, 3 .. `kMaxFaceCorners` corners) away
/// from the middle of the mesh's box, gives its corners its flat normal and planar texture
/// coordinates 0 .. 1 over its own box.
void FinishCutFaces(PackedObjDB& mesh);
