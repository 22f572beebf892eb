#pragma once

// Measures of an extruded glyph shared by the glyph tests of this program: the face
// outline's area and crossings, and the cover of the front and back faces.

#include "extrude/ObjectX.h"

#include "foundation/Point2.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/PackedObjDB.h"

#include <cmath>
#include <string>
#include <vector>

namespace extrudetest {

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

}  // namespace extrudetest
