#pragma once

// Measures of an extruded glyph shared by the glyph tests of this program: the face
// outline's area and crossings, and the cover of the front and back faces.

#include "extrude/ObjectX.h"

#include "foundation/Point2.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace extrudetest {

/// A mesh measured as a solid after welding its vertices by position (ExtrusionSolidsTest.cpp).
struct SolidReport {
    int32_t faces = 0;     ///< polygons with at least three distinct welded corners
    int32_t vertices = 0;  ///< welded vertices used by those polygons
    int32_t edges = 0;     ///< undirected edges between welded vertices
    int32_t openEdges = 0;
    int32_t flippedEdges = 0;  ///< two faces running an edge the same way
    int32_t crowdedEdges = 0;  ///< more than two faces on one edge
    /// Polygons without area: those whose corners weld into fewer than three (collapsed to
    /// a line or a point), and those of distinct welded corners narrower than the weld
    /// tolerance, a sliver whose long side lies along its neighbours' edges.
    int32_t zeroAreaFaces = 0;
    int32_t nonFiniteVertices = 0;  ///< polygons with a corner or normal of NaN or infinity
    int32_t components = 0;
    int32_t negativeComponents = 0;
    double volume = 0.0;
    std::vector<double> faceVolumes;
    std::string firstProblem;

    /// Every edge is run once each way by exactly two faces, no polygon is a sliver without
    /// area, every corner is a number, and every connected piece encloses a positive volume.
    bool IsClosedAndOriented() const {
        return faces > 0 && openEdges == 0 && flippedEdges == 0 && crowdedEdges == 0 && zeroAreaFaces == 0 &&
               nonFiniteVertices == 0 && negativeComponents == 0 && volume > 0.0;
    }
    int32_t EulerCharacteristic() const { return vertices - edges + faces; }
    std::string Describe() const;
};

SolidReport AnalyzeSolid(const PackedObjDB& mesh, double weldTolerance);

/// The short form: "" when the mesh is a closed, consistently oriented solid of positive
/// volume, else what is wrong with it; the volume goes to outVolume either way.
std::string SolidProblems(const PackedObjDB& mesh, double weldTolerance, double& outVolume);
/// The edges of more than two faces after welding.
int32_t CrowdedEdgeCount(const PackedObjDB& mesh, double weldTolerance);

struct OutlineMeasure {
    double area = 0.0;       ///< outer loops positive, holes negative
    double perimeter = 0.0;  ///< all loops
};

inline Point2ArrayList FaceOutlineLoops(ObjectX& object, int mode) {
    Point2ArrayList loops;
    auto* faces = static_cast<GrowArray<PolyShape2>*>(object.FacePortFor(mode).GetValue());
    if (faces != nullptr && faces->Count() > 0) (*faces)[0].ExtractLoops(loops);
    return loops;
}

// Area and perimeter of the face outline's loops.
inline OutlineMeasure MeasureFaceOutline(ObjectX& object, int mode) {
    OutlineMeasure measure;
    for (const Point2Array& loop : FaceOutlineLoops(object, mode)) {
        for (int32_t i = 0; i < loop.Count(); ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[(i + 1) % loop.Count()];
            measure.area += 0.5 * (a.x * b.y - b.x * a.y);
            measure.perimeter += std::hypot(b.x - a.x, b.y - a.y);
        }
    }
    return measure;
}

// Where two edges of the face outline's loops cross (each loop closed, any pair of loops):
// "" when none do. Edges that only touch, or share an end, do not count. The walls are
// swept along these loops, so crossing loops give crossing wall triangles.
inline std::string FirstCrossing(ObjectX& object, int mode) {
    struct Edge {
        Point2 a, b;
    };
    std::vector<Edge> edges;
    for (const Point2Array& loop : FaceOutlineLoops(object, mode))
        for (int32_t i = 0; i < loop.Count(); ++i) edges.push_back({loop[i], loop[(i + 1) % loop.Count()]});
    const auto side = [](const Point2& p, const Point2& q, const Point2& r) {
        const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
        return cross > 1e-12 ? 1 : (cross < -1e-12 ? -1 : 0);
    };
    for (size_t i = 0; i < edges.size(); ++i) {
        for (size_t j = i + 1; j < edges.size(); ++j) {
            const Edge& e = edges[i];
            const Edge& f = edges[j];
            if (std::fmax(e.a.x, e.b.x) < std::fmin(f.a.x, f.b.x) || std::fmax(f.a.x, f.b.x) < std::fmin(e.a.x, e.b.x))
                continue;
            const int s1 = side(e.a, e.b, f.a), s2 = side(e.a, e.b, f.b);
            const int s3 = side(f.a, f.b, e.a), s4 = side(f.a, f.b, e.b);
            if (s1 * s2 >= 0 || s3 * s4 >= 0) continue;
            return "(" + std::to_string(e.a.x) + ", " + std::to_string(e.a.y) + ")-(" + std::to_string(e.b.x) + ", " +
                   std::to_string(e.b.y) + ") crosses (" + std::to_string(f.a.x) + ", " + std::to_string(f.a.y) +
                   ")-(" + std::to_string(f.b.x) + ", " + std::to_string(f.b.y) + ")";
        }
    }
    return {};
}

// Whether two edges of the closed loop that do not meet at a point of it cross.
inline bool LoopCrossesItself(const Point2* loop, size_t n) {
    const auto side = [](const Point2& o, const Point2& a, const Point2& b) {
        const double c = (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
        return c > 1e-12 ? 1 : (c < -1e-12 ? -1 : 0);
    };
    for (size_t a = 0; a < n; ++a)
        for (size_t b = a + 2; b < n; ++b) {
            if ((b + 1) % n == a) continue;
            const Point2 &a0 = loop[a], &a1 = loop[(a + 1) % n], &b0 = loop[b], &b1 = loop[(b + 1) % n];
            if (side(a0, a1, b0) * side(a0, a1, b1) < 0 && side(b0, b1, a0) * side(b0, b1, a1) < 0) return true;
        }
    return false;
}

struct CapCover {
    double signedArea = 0.0;    ///< seen from outside the solid
    double reversedArea = 0.0;  ///< of the polygons that face into it
};

// The polygons lying in the plane z = height, measured as seen from outside: from +z for
// the front (facing +1), from -z for the back (facing -1).
inline CapCover MeasureCap(const PackedObjDB& mesh, double height, double facing) {
    CapCover cover;
    for (const PackedFace& face : mesh.faces) {
        bool inPlane = face.count >= 3;
        for (int32_t k = 0; k < face.count && inPlane; ++k)
            inPlane = std::fabs(mesh.vertices[mesh.indices[face.first + k]].pz - height) < 1e-4;
        if (!inPlane) continue;
        double area = 0.0;
        for (int32_t k = 0; k < face.count; ++k) {
            const PackedVertex& a = mesh.vertices[mesh.indices[face.first + k]];
            const PackedVertex& b = mesh.vertices[mesh.indices[face.first + (k + 1) % face.count]];
            area += 0.5 * (double(a.px) * b.py - double(b.px) * a.py);
        }
        area *= facing;
        cover.signedArea += area;
        if (area < 0.0) cover.reversedArea -= area;
    }
    return cover;
}

// The pairs of wall polygons (three or four corners) of the mesh that pass through each
// other, counted up to the limit: an edge of one crosses the inside of a triangle of the
// other. Polygons sharing a corner (within tolerance) and polygons lying in one plane are
// not compared. Walls swept along offset loops that cross pass through each other this way
// (ExtrusionSolidsTest.cpp).
int64_t CrossingWallPairs(const PackedObjDB& mesh, double tolerance, int64_t limit);

// Whether any two wall polygons of the mesh pass through each other (see above).
inline bool WallsCross(const PackedObjDB& mesh, double tolerance) { return CrossingWallPairs(mesh, tolerance, 1) > 0; }

}  // namespace extrudetest
