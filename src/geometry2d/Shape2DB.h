#pragma once

#include "geometry2d/Geo2Interface.h"

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>

/// One polygon of a `Shape2DB`: its path length (set by `Shape2DB::ComputePolygonLength`),
/// the producer's kind and part, and three index lists whose i-th entries describe the
/// same corner.
struct Shape2Polygon {
    double length = 0.0;
    int32_t kind = 0;
    int32_t part = 0;
    IntArray vertexIndices{4};
    IntArray texCoordIndices{4};
    IntArray normalIndices{4};
};

/// Box of a polygon's vertices; the empty box is (1e20, -1e20, 1e20, -1e20).
struct PolygonBox {
    double minX = 1e20;
    double maxX = -1e20;
    double minY = 1e20;
    double maxY = -1e20;
};

/// The store of flattened outlines: vertices, normals, texture coordinates and polygons
/// over them. The measuring operations read every point through the virtual accessors,
/// so subclasses see the same geometry. Kind 3 polygons are refused by the measurements.
class Shape2DB : public Geo2Interface {
public:
    /// Kind the measuring operations refuse.
    static constexpr int32_t kUnmeasuredKind = 3;

    Shape2DB() = default;
    Shape2DB(const Shape2DB&) = default;
    Shape2DB& operator=(const Shape2DB&) = default;
    ~Shape2DB() override = default;

    /// Counts to 0; storage (and the index lists of polygon records) stays for reuse.
    int Clear() override;
    /// Gives every list, the polygons' index lists included, exactly its count of slots:
    /// for a finished shape that is kept, where the growth headroom would stay with it.
    void Trim();
    int32_t AddVertex(const Point2& p) override;
    int32_t AddNormal(const Point2& n) override;
    int32_t AddTexCoord(const Point2& uv) override;
    int32_t AddPolygon(int32_t kind, int32_t part, int32_t vertexCount, const int32_t* vertexIndices,
                       int32_t texCoordCount, const int32_t* texCoordIndices, int32_t normalCount,
                       const int32_t* normalIndices) override;

    int32_t VertexCount() const override { return vertices.Count(); }
    int32_t TexCoordCount() const override { return texCoords.Count(); }
    int32_t NormalCount() const override { return normals.Count(); }
    int32_t PolygonCount() const override { return polygons.Count(); }

    const Point2& Vertex(int32_t i) const override { return vertices.Data()[i]; }
    const Point2& TexCoord(int32_t i) const override { return texCoords.Data()[i]; }
    const Point2& Normal(int32_t i) const override { return normals.Data()[i]; }

    void GetPolygon(int32_t index, int32_t& outKind, int32_t& outPart, IntArray& outVertexIndices,
                    IntArray& outTexCoordIndices, IntArray& outNormalIndices) const override;

    /// The polygon record (index below `PolygonCount`).
    const Shape2Polygon& Polygon(int32_t i) const { return polygons[i]; }

    // Measuring. The fraction operations rely on `ComputePolygonLength` having been run.
    /// Box of polygon i's vertices.
    PolygonBox PolygonBounds(int32_t i) const;
    /// Sets polygon i's length: the path through its vertices, without a closing edge.
    void ComputePolygonLength(int32_t i);
    /// Point and unit normal at fraction f of polygon i's length; 0, or -1 for a bad index,
    /// kind 3, or a polygon without vertices.
    int PointAtFraction(int32_t i, double f, Point2& outPoint, Point2& outNormal) const;
    /// Nearest point of polygon i to p and its interpolated unit normal; 0 or -1.
    int ClosestPoint(int32_t i, const Point2& p, Point2& outPoint, Point2& outNormal) const;
    /// Fraction of polygon i's length at its nearest point to p; 0 or -1.
    int ClosestFraction(int32_t i, const Point2& p, double& outFraction) const;
    /// Appends the point at f0, the vertices strictly inside the span and the point at f1;
    /// 0 or -1.
    int ExtractSpan(int32_t i, double f0, double f1, Point2Array& out) const;

private:
    Point2Array vertices{20};
    Point2Array normals{20};
    Point2Array texCoords{20};
    GrowArray<Shape2Polygon> polygons{4};
};
