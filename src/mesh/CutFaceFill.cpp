#include "mesh/CutFaceFill.h"

#include "geometry2d/PolyShape2.h"

#include <cassert>
#include "mesh/PackedObjDB.h"
#include "mesh/internal/FaceTriangulationSupport.h"

// 2D points closer than this (squared) close a loop of a cut face.
constexpr double kLoopCloseSquared = 0.001;
// Points of a cut face closer than this are merged before it is cut into pieces.
constexpr double kWeldTolerance = 0.001;

namespace {
/// The per-element scratch of one run, reused for every element.
struct FaceScratch {
    Point3Array positions;
    Point2Array points;
    mesh::detail::PlaneFrame frame;

    /// Positions and 2D points of the corners; false when the element has no plane frame.
    bool Project(const PackedObjDB& mesh, const int32_t* corners, int32_t n) {
        positions.Resize(0);
        for (int32_t k = 0; k < n; ++k) {
            const PackedVertex& v = mesh.vertices[corners[k]];
            positions.Append(Point3{v.px, v.py, v.pz});
        }
        if (!mesh::detail::MakePlaneFrame(positions, frame)) return false;
        points.Resize(0);
        for (const Point3& p : positions) points.Append(frame.Project(p));
        return true;
    }
};
}  // namespace

/// The corners of a polygon element that can be triangulated, or null.
static const int32_t* PolygonCorners(const PackedObjDB& mesh, const PackedFace& face) {
    if (face.kind != kMeshPolygon || face.count <= 2) return nullptr;
    return mesh::detail::CheckedFaceCorners(mesh, face, kMaxFaceCorners);
}

static bool NeedsTriangulation(const PackedObjDB& source, bool handleCutFaces, FaceScratch& scratch) {
    for (const PackedFace& face : source.faces) {
        if (handleCutFaces && face.sliceFlag != 0) return true;
        const int32_t* corners = PolygonCorners(source, face);
        if (corners == nullptr || !scratch.Project(source, corners, face.count)) continue;
        if (!mesh::detail::IsStrictlyConvex(scratch.points)) return true;
    }
    return false;
}

static double SquaredDistance(const Point2& a, const Point2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

/// Puts the outline of a cut face into shape as its separate loops: each loop runs from
/// the first point not yet taken up to and including the first later point that comes back
/// to its start.
static void AddCutFaceLoops(PolyShape2& shape, const Point2Array& points) {
    Point2Array loop;
    const int32_t n = points.Count();
    int32_t start = 0;
    while (start < n) {
        loop.Resize(0);
        loop.Append(points[start]);
        int32_t k = start + 1;
        while (k < n) {
            loop.Append(points[k]);
            ++k;
            if (SquaredDistance(points[k - 1], points[start]) < kLoopCloseSquared) break;
        }
        shape.AddLoop(loop);
        start = k;
    }
}

bool TriangulateConcaveFaces(const PackedObjDB& source, PackedObjDB& target, bool handleCutFaces) {
    assert(&source != &target && "the target is rebuilt while the source is read");
    if (&source == &target) return false;
    FaceScratch scratch;
    if (!NeedsTriangulation(source, handleCutFaces, scratch)) return false;

    // A target that already holds vertices keeps them; the copied ones follow.
    const int32_t base = target.vertices.Count();
    target.vertices.AppendAll(source.vertices);

    PolyShape2 shape;
    IntArray mapped;
    for (const PackedFace& face : source.faces) {
        const int32_t* corners = PolygonCorners(source, face);
        if (corners == nullptr) continue;
        const int32_t n = face.count;
        const bool splitLoops = handleCutFaces && face.sliceFlag != 0 && face.sliceFlag2 != 0;
        if (!scratch.Project(source, corners, n)) continue;

        if (!splitLoops && mesh::detail::IsStrictlyConvex(scratch.points)) {
            mapped.Resize(0);
            for (int32_t k = 0; k < n; ++k) mapped.Append(corners[k] + base);
            target.AddFaceDirect(kMeshPolygon, face.part, n, mapped.Data(), face.extra);
            continue;
        }

        // Point k of the set is corner k of the element, so piece entries map straight
        // back to the element's packed vertices.
        shape.ClearLists();
        if (splitLoops) {
            AddCutFaceLoops(shape, scratch.points);
            // Islands stay outlines and holes turn the other way, whatever order the
            // slicer chained them in; the closing repeats merge with their loop starts.
            if (shape.OrientLoops() != 0 || shape.Weld(kWeldTolerance) != 0 || !shape.LinksInRange())
                continue;
        } else {
            shape.AddLoop(scratch.points);
        }
        mesh::detail::ReadPieces(shape, n, [&](const IntArray& piece) {
            mapped.Resize(0);
            for (const int32_t k : piece) mapped.Append(corners[k] + base);
            target.AddFaceDirect(kMeshPolygon, face.part, mapped.Count(), mapped.Data(), face.extra);
        });
    }
    return true;
}
