#include "mesh/internal/FaceTriangulationSupport.h"

#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/GeometryInterface.h"
#include "mesh/PackedObjDB.h"

#include <cmath>

namespace mesh::detail {

const int32_t* CheckedFaceCorners(const PackedObjDB& mesh, const PackedFace& face, int32_t maxCorners) {
    const int32_t count = face.count;
    if (count > maxCorners || face.first < 0) return nullptr;
    if (int64_t(face.first) + count > int64_t(mesh.indices.Count())) return nullptr;
    const int32_t* corners = mesh.indices.Data() + face.first;
    const int32_t vertexCount = mesh.vertices.Count();
    for (int32_t k = 0; k < count; ++k) {
        if (corners[k] < 0 || corners[k] >= vertexCount) return nullptr;
    }
    return corners;
}

bool IsFinitePoint(const Point3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

bool MakePlaneFrame(const Point3Array& positions, PlaneFrame& outFrame) {
    if (positions.Count() < 3) return false;
    for (const Point3& p : positions) {
        if (!IsFinitePoint(p)) return false;
    }
    PlaneEquation plane;
    if (PlaneFromPolygon(plane, positions) != 0) return false;
    Point3 n{plane.a, plane.b, plane.c};
    double length = 0.0;
    NormalizePoint3(n, n, &length);
    if (!(length > 0.0) || !IsFinitePoint(n)) return false;

    Point3 a = std::fabs(n.x) > std::fabs(n.y) ? Point3{n.z, 0.0, -n.x} : Point3{0.0, -n.z, n.y};
    NormalizePoint3(a, a);
    Point3 b = Cross(n, a);
    NormalizePoint3(b, b);
    outFrame.origin = positions[0];
    outFrame.a = a;
    outFrame.b = b;
    outFrame.n = n;
    return true;
}

bool IsStrictlyConvex(const Point2Array& points) {
    const int32_t n = points.Count();
    if (n < 3) return false;
    for (int32_t k = 0; k < n; ++k) {
        const Point2& previous = points[k == 0 ? n - 1 : k - 1];
        const Point2& current = points[k];
        const Point2& next = points[k == n - 1 ? 0 : k + 1];
        const double cross =
            (current.x - previous.x) * (next.y - current.y) - (current.y - previous.y) * (next.x - current.x);
        if (!(cross > 0.0)) return false;
    }
    return true;
}

void CleanPiece(IntArray& piece, const Point2Array& points) {
    const int32_t m = piece.Count();
    if (m == 0) return;
    // A kernel piece may walk out to a point and straight back (a, b, a); folding b onto a
    // turns the spike into a repeated entry that the pass below removes.
    for (int32_t j = 0; j < m; ++j) {
        if (piece[j] == piece[(j + 2) % m]) piece[(j + 1) % m] = piece[j];
    }
    int32_t kept = 1;
    for (int32_t k = 1; k < m; ++k) {
        if (points[piece[k]] == points[piece[k - 1]]) continue;
        piece[kept++] = piece[k];
    }
    if (kept > 1 && points[piece[kept - 1]] == points[piece[0]]) --kept;
    piece.Resize(kept);
}

void ReadPieces(PolyShape2& shape, int32_t pointCount, const std::function<void(const IntArray&)>& emit) {
    shape.BuildPointGrid();
    // Bridging adds entries; a kernel that keeps bridging without finishing is cut off at
    // three times the entry count it started with.
    const int64_t entryLimit = 3 * int64_t(shape.prec.Count());
    // Every piece the kernel hands out consumes at least one entry, so this many rounds
    // always suffice; the bound only guards against a kernel that stops consuming.
    int64_t rounds = entryLimit + 16;
    IntArray piece;
    while (rounds-- > 0) {
        piece.Resize(0);
        if (shape.NextConvexPiece(piece, kMaxFaceCorners) < 1) {
            piece.Resize(0);
            if (shape.NextLoop(piece, kMaxFaceCorners) < 1) break;
        }
        bool inRange = true;
        for (const int32_t k : piece) {
            if (k < 0 || k >= pointCount) {
                inRange = false;
                break;
            }
        }
        if (inRange) {
            CleanPiece(piece, shape.points);
            if (piece.Count() > 2) emit(piece);
        }
        if (int64_t(shape.prec.Count()) > entryLimit) break;
    }
}

}  // namespace mesh::detail
