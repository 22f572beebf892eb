#include "mesh/PackedFacePlane.h"

#include "mesh/PackedObjDB.h"

PlaneEquation PlaneFromPackedFace(const PackedVertex* vertices, int32_t vertexCount, const int32_t* indices,
                                  int32_t indexCount) {
    PlaneEquation plane;
    if (vertices == nullptr || indices == nullptr || indexCount < 3) return plane;
    // The index list comes from a mesh that may have been read from a file.
    for (int32_t i = 0; i < indexCount; ++i) {
        if (indices[i] < 0 || indices[i] >= vertexCount) return plane;
    }
    (void)NewellPlane(plane, indexCount, [&](int i) {
        const PackedVertex& v = vertices[indices[i]];
        return Point3{v.px, v.py, v.pz};
    });
    return plane;
}
