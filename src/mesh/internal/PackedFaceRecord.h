#pragma once

#include "mesh/PackedObjDB.h"

#include <cstdint>

namespace mesh::detail {

/// Appends the record of an element whose n corners start at first in the index pool,
/// with its slice flags clear and an empty triangle list; returns its index.
inline int32_t AppendFaceRecord(PackedFaceArray& faces, int32_t kind, int32_t n, int32_t first, int32_t part,
                                int32_t basePart, int32_t extra) {
    // With room left the slot is taken without the out-of-line growth call (the slot
    // holds what it held, as after AddSlot).
    const int32_t index = faces.Count();
    if (index < faces.Capacity())
        faces.Resize(index + 1);
    else
        faces.AddSlot();
    PackedFace& face = faces[index];
    face.kind = uint16_t(kind);
    face.count = uint16_t(n);
    face.first = first;
    face.part = int16_t(part);
    face.basePart = int16_t(basePart);
    face.extra = extra;
    face.sliceFlag = 0;
    face.sliceFlag2 = 0;
    // A slot of an emptied list usually holds a default element already: its empty list
    // is kept instead of being replaced by another.
    if (face.triangleList.Capacity() != 0 || face.triangleList.Count() != 0 || face.triangleList.GrowStep() != 10)
        face.triangleList = RayTriangleArray(10);
    return index;
}

}  // namespace mesh::detail
