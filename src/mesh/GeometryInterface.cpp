/*
 * Gives every virtual operation a default body that acts as a mesh with nothing in it: additions
 * are refused, counts are zero and reads give neutral values. An implementation therefore
 * overrides just the operations it supports.
 */
#include "mesh/GeometryInterface.h"

int32_t GeometryInterface::AddVertex(const Point3&) { return -1; }
int32_t GeometryInterface::AddNormal(const Point3&) { return -1; }
int32_t GeometryInterface::AddTexCoord(const Point3&) { return -1; }

int32_t GeometryInterface::AddFace(int32_t, int32_t, int32_t, const int32_t*, int32_t, const int32_t*,
                                   int32_t, const int32_t*, int32_t) {
    return -1;
}

int32_t GeometryInterface::VertexCount() const { return 0; }
int32_t GeometryInterface::TexCoordCount() const { return 0; }
int32_t GeometryInterface::NormalCount() const { return 0; }
// With a count of 0, loops over the faces run no times; TriangulateMeshFaces then adds no face and
// returns 0.
int32_t GeometryInterface::FaceCount() const { return 0; }

// The zero point looks like a real position, so callers must check the index against the count.
Point3 GeometryInterface::Vertex(int32_t) const { return Point3{}; }
Point3 GeometryInterface::TexCoord(int32_t) const { return Point3{}; }
Point3 GeometryInterface::Normal(int32_t) const { return Point3{}; }

void GeometryInterface::GetFace(int32_t, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                                int32_t*, int32_t& outTexCoordCount, int32_t*, int32_t& outNormalCount,
                                int32_t*, int32_t*) const {
    // -1 matches none of the element kinds, which run from 0 to 2.
    outKind = -1;
    outPart = -1;
    outVertexCount = 0;
    outTexCoordCount = 0;
    outNormalCount = 0;
}

void GeometryInterface::GetFaceRefs(int32_t, int32_t& outKind, int32_t& outPart, int32_t& outVertexCount,
                                    const int32_t*&, int32_t& outTexCoordCount, const int32_t*&,
                                    int32_t& outNormalCount, const int32_t*&, int32_t*) const {
    outKind = -1;
    outPart = -1;
    outVertexCount = 0;
    outTexCoordCount = 0;
    outNormalCount = 0;
}
