/*
 * Supplies the fallback behaviour of the geometry interface, that of a store which holds nothing
 * and accepts nothing. Every add answers -1, every count answers 0, and the point accessors ignore
 * their index and return a reference to one shared static point, so the reference stays valid
 * after the call. An implementation overrides the operations it supports and inherits these
 * answers for the rest.
 */
#include "geometry2d/Geo2Interface.h"

// What every point accessor of an implementation without points answers.
static const Point2 kZeroPoint{};

int Geo2Interface::Clear() {
    return 0;
}

int32_t Geo2Interface::AddVertex(const Point2&) {
    return -1;
}

int32_t Geo2Interface::AddNormal(const Point2&) {
    return -1;
}

int32_t Geo2Interface::AddTexCoord(const Point2&) {
    return -1;
}

int32_t Geo2Interface::AddPolygon(int32_t, int32_t, int32_t, const int32_t*, int32_t, const int32_t*, int32_t,
                                  const int32_t*) {
    return -1;
}

int32_t Geo2Interface::VertexCount() const {
    return 0;
}

int32_t Geo2Interface::TexCoordCount() const {
    return 0;
}

int32_t Geo2Interface::NormalCount() const {
    return 0;
}

int32_t Geo2Interface::PolygonCount() const {
    return 0;
}

const Point2& Geo2Interface::Vertex(int32_t) const {
    return kZeroPoint;
}

const Point2& Geo2Interface::TexCoord(int32_t) const {
    return kZeroPoint;
}

const Point2& Geo2Interface::Normal(int32_t) const {
    return kZeroPoint;
}

// The lists are emptied so that a caller reusing its arrays cannot read an earlier polygon's
// indices.
void Geo2Interface::GetPolygon(int32_t, int32_t& outKind, int32_t& outPart, IntArray& outVertexIndices,
                               IntArray& outTexCoordIndices, IntArray& outNormalIndices) const {
    outKind = -1;
    outPart = -1;
    outVertexIndices.Resize(0);
    outTexCoordIndices.Resize(0);
    outNormalIndices.Resize(0);
}
