#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>

/// The abstract sink and source of flat 2D polygon geometry: producers add points,
/// normals, texture coordinates and polygons that refer to them by index; consumers read
/// them back by index. Index lists are always ordered vertex, texture coordinate, normal.
/// The operations an implementation does not override answer as an empty store.
class Geo2Interface {
public:
    Geo2Interface() = default;
    Geo2Interface(const Geo2Interface&) = default;
    Geo2Interface& operator=(const Geo2Interface&) = default;
    virtual ~Geo2Interface() = default;

    /// Empties the three point lists and the polygon list; 0.
    virtual int Clear();
    /// Each returns the new element's index, or -1 when nothing was added.
    virtual int32_t AddVertex(const Point2& p);
    virtual int32_t AddNormal(const Point2& n);
    virtual int32_t AddTexCoord(const Point2& uv);
    /// Copies the three index arrays; returns the new polygon's index or -1.
    virtual int32_t AddPolygon(int32_t kind, int32_t part, int32_t vertexCount, const int32_t* vertexIndices,
                               int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                               const int32_t* normalIndices);

    virtual int32_t VertexCount() const;
    virtual int32_t TexCoordCount() const;
    virtual int32_t NormalCount() const;
    virtual int32_t PolygonCount() const;

    /// Read access by index (no range check: i stays below the count).
    virtual const Point2& Vertex(int32_t i) const;
    virtual const Point2& TexCoord(int32_t i) const;
    virtual const Point2& Normal(int32_t i) const;

    /// Kind, part and the polygon's three index lists, copied whole into the outputs
    /// (which grow as needed). Kind and part -1 and empty lists when there is no such
    /// polygon.
    virtual void GetPolygon(int32_t index, int32_t& outKind, int32_t& outPart, IntArray& outVertexIndices,
                            IntArray& outTexCoordIndices, IntArray& outNormalIndices) const;
};
