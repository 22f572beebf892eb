#include "mesh/DisplayGeometry.h"

#include "foundation/Matrix4.h"
#include "mesh/ObjDB.h"
#include "mesh/PackedObjDB.h"
#include "mesh/internal/FaceTriangulationSupport.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <vector>

Point3 CartoonTexCoord(const Point3& normal, const Point3& lightDirection, const Matrix4* normalMatrix) {
    Point3 mapped = normal;
    if (normalMatrix != nullptr)
        mapped = Point3{Dot(normalMatrix->Row(0), normal), Dot(normalMatrix->Row(1), normal),
                        Dot(normalMatrix->Row(2), normal)};
    NormalizePoint3(mapped, mapped);
    double k = Dot(mapped, lightDirection);
    // Written so that a value that is not a number lands on the dark end.
    if (!(k >= 0.01))
        k = 0.01;
    else if (k >= 0.99)
        k = 0.99;
    return Point3{k, k, 0.0};
}

namespace {
/// What one display build shares between its polygons.
struct DisplayBuild {
    DisplayBuild(PackedObjDB& target, const Point3& cellSize, const Point3& gridOrigin,
                 const PartStyleQuery& partStyle, const Point3* lightDirection, const Matrix4* normalMatrix)
        : target(target),
          cellSize(cellSize),
          gridOrigin(gridOrigin),
          partStyle(partStyle),
          lightDirection(lightDirection),
          normalMatrix(normalMatrix) {}

    PackedObjDB& target;
    Point3 cellSize;
    Point3 gridOrigin;
    const PartStyleQuery& partStyle;
    const Point3* lightDirection;
    const Matrix4* normalMatrix;
    PolygonPiece piece;
    bool cartoonUsed = false;

    /// Empties piece for a polygon of count corners (storage only grows, so one record
    /// serves the whole run). Returns the style of the polygon's part.
    int32_t Start(int32_t part, int32_t extra, int32_t count) {
        piece.tags[0] = part;
        piece.tags[1] = extra;
        for (Point3Array* list : {&piece.positions, &piece.texCoords, &piece.normals}) {
            list->Resize(0);
            if (list->Capacity() < count) list->Reserve(count);
        }
        return partStyle ? partStyle(part) : -1;
    }

    Point3 TexCoordFor(bool cartoon, const Point3& normal, double u, double v) {
        if (!cartoon || lightDirection == nullptr) return Point3{u, v, 0.0};
        cartoonUsed = true;
        return CartoonTexCoord(normal, *lightDirection, normalMatrix);
    }

    /// Hands the filled piece on, cut along the grid unless the style draws edges.
    void Finish(int32_t style) {
        if (style == kMaterialStyleWireframe || style == kMaterialStyleHiddenLine) {
            AddPolygonPiece(target, piece);
            return;
        }
        DicePolygonByGrid(0, piece, cellSize, gridOrigin, &DisplayBuild::AddPiece, &target);
    }

    static void AddPiece(void* user, const DicePolygon& cut) {
        AddPolygonPiece(*static_cast<PackedObjDB*>(user), cut);
    }
};
}  // namespace

// A cell size that would cut the mesh into more slabs than this along an axis is
// enlarged to fit: the size comes from scene settings, and a tiny one would otherwise keep
// the cutter busy for hours and fill memory. At this bound one polygon yields at most about
// a million pieces.
constexpr double kMaxCellsPerAxis = 1024.0;
// The cutter merges points closer than √0.001 (about 0.032) to the point before them, so
// slabs much thinner than that would lose their pieces altogether.
constexpr double kMinCellSize = 0.1;

/// Grows box (minimum x, maximum x, ... as six doubles) by the point; points that are not
/// finite are left out.
static void GrowBox(double box[6], const Point3& p) {
    if (!mesh::detail::IsFinitePoint(p)) return;
    for (int axis = 0; axis < 3; ++axis) {
        box[2 * axis] = std::min(box[2 * axis], p.Component(axis));
        box[2 * axis + 1] = std::max(box[2 * axis + 1], p.Component(axis));
    }
}

/// The grid the cutter can work with: a size that is not finite leaves its axis uncut, a
/// negative size counts by its magnitude, a size too small for the mesh's extent (box) is
/// enlarged to kMaxCellsPerAxis slabs and any size to at least kMinCellSize, and an origin
/// coordinate that is not finite is 0.
static void MakeSafeGrid(Point3& cellSize, Point3& origin, const double box[6]) {
    for (int axis = 0; axis < 3; ++axis) {
        double size = cellSize.Component(axis);
        size = std::isfinite(size) ? std::fabs(size) : 0.0;
        const double extent = box[2 * axis + 1] - box[2 * axis];
        if (size > 0.0 && extent > 0.0 && std::isfinite(extent) && extent / size > kMaxCellsPerAxis)
            size = extent / kMaxCellsPerAxis;
        if (size > 0.0 && size < kMinCellSize) size = kMinCellSize;
        cellSize.Component(axis) = size;
        if (!std::isfinite(origin.Component(axis))) origin.Component(axis) = 0.0;
    }
}

/// Empties target and sizes its lists for a mesh built from one with these counts.
static void PrepareTarget(PackedObjDB& target, int32_t vertexCount, int32_t faceCount) {
    target.Clear();
    const auto reserve = [](auto& list, int64_t wanted) {
        const int64_t capped = std::min<int64_t>(wanted, 1 << 26);
        if (capped > list.Capacity()) list.Reserve(int32_t(capped));
    };
    reserve(target.vertices, 2 * int64_t(vertexCount));
    reserve(target.indices, 4 * int64_t(vertexCount));
    reserve(target.faces, 2 * int64_t(faceCount));
}

bool BuildDisplayMesh(PackedObjDB& target, const PackedObjDB& source, const Point3& cellSize,
                      const Point3& gridOrigin, const PartStyleQuery& partStyle, const Point3* lightDirection,
                      const Matrix4* normalMatrix) {
    assert(&target != &source && "the target is rebuilt while the source is read");
    if (&target == &source) return false;
    PrepareTarget(target, source.vertices.Count(), source.faces.Count());
    DisplayBuild build(target, cellSize, gridOrigin, partStyle, lightDirection, normalMatrix);
    double box[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    for (const PackedVertex& v : source.vertices) GrowBox(box, Point3{v.px, v.py, v.pz});
    MakeSafeGrid(build.cellSize, build.gridOrigin, box);
    for (const PackedFace& face : source.faces) {
        if (face.kind != kMeshPolygon) continue;
        // The piece grows with the polygon, so any stored corner count is read whole.
        const int32_t* corners =
            mesh::detail::CheckedFaceCorners(source, face, PackedObjDB::kMaxStoredCorners);
        if (corners == nullptr) continue;
        const int32_t style = build.Start(face.part, face.extra, face.count);
        const bool cartoon = style == kMaterialStyleCartoon;
        bool finite = true;
        for (int32_t k = 0; k < face.count && finite; ++k) {
            const PackedVertex& v = source.vertices[corners[k]];
            const Point3 position{v.px, v.py, v.pz};
            const Point3 normal{v.nx, v.ny, v.nz};
            finite = mesh::detail::IsFinitePoint(position);
            build.piece.positions.Append(position);
            build.piece.normals.Append(normal);
            build.piece.texCoords.Append(build.TexCoordFor(cartoon, normal, v.u, v.v));
        }
        if (finite) build.Finish(style);
    }
    target.ClearSources();
    return build.cartoonUsed;
}

bool BuildDisplayMeshFromObjDB(PackedObjDB& target, const ObjDB& source, const Point3& cellSize,
                               const Point3& gridOrigin, const PartStyleQuery& partStyle,
                               const Point3* lightDirection, const Matrix4* normalMatrix) {
    PrepareTarget(target, source.VertexCount(), source.FaceCount());
    DisplayBuild build(target, cellSize, gridOrigin, partStyle, lightDirection, normalMatrix);
    double box[6] = {1e20, -1e20, 1e20, -1e20, 1e20, -1e20};
    for (const Point3& p : source.positions) GrowBox(box, p);
    MakeSafeGrid(build.cellSize, build.gridOrigin, box);
    const int32_t positionCount = source.positions.Count();
    const int32_t normalCount = source.normals.Count();
    const int32_t texCount = source.texCoords.Count();
    for (int32_t f = 0; f < source.FaceCount(); ++f) {
        const ObjDBFace& face = source.faceRecords[f];
        if (face.kind != kMeshPolygon || face.count <= 0 || face.vertexList == nullptr) continue;
        const int32_t style = build.Start(face.part, face.extra, face.count);
        const bool cartoon = style == kMaterialStyleCartoon;
        // A face without normals is shaded flat, so its cartoon coordinate follows the
        // face's own normal.
        const Point3 faceNormal = face.normalList == nullptr ? source.FaceNormal(f) : Point3{};
        bool valid = true;
        for (int32_t k = 0; k < face.count && valid; ++k) {
            const int32_t p = face.vertexList[k];
            const int32_t t = face.texList != nullptr ? face.texList[k] : 0;
            const int32_t m = face.normalList != nullptr ? face.normalList[k] : 0;
            valid = p >= 0 && p < positionCount && (face.texList == nullptr || (t >= 0 && t < texCount)) &&
                    (face.normalList == nullptr || (m >= 0 && m < normalCount));
            if (!valid) break;
            const Point3& position = source.positions[p];
            valid = mesh::detail::IsFinitePoint(position);
            build.piece.positions.Append(position);
            const Point3 normal = face.normalList != nullptr ? source.normals[m] : faceNormal;
            if (face.normalList != nullptr) build.piece.normals.Append(normal);
            const Point3 uv = face.texList != nullptr ? source.texCoords[t] : Point3{};
            build.piece.texCoords.Append(build.TexCoordFor(cartoon, normal, uv.x, uv.y));
        }
        if (valid) build.Finish(style);
    }
    target.ClearSources();
    return build.cartoonUsed;
}

void AddPolygonPiece(PackedObjDB& target, const PolygonPiece& piece) {
    const int32_t n = piece.PointCount();
    if (n <= 2) return;
    const bool hasTex = piece.HasTexCoords();
    const bool hasNormals = piece.HasNormals();
    Point3 flatNormal;
    if (!hasNormals) {
        flatNormal = Cross(piece.positions[1] - piece.positions[0], piece.positions[2] - piece.positions[0]);
        NormalizePoint3(flatNormal, flatNormal);
    }
    // One scratch list serves every piece: display builds run on the one model thread.
    static IntArray corners;
    corners.Resize(0);
    for (int32_t k = 0; k < n; ++k) {
        const Point3 uv = hasTex ? piece.texCoords[k] : Point3{};
        const Point3& normal = hasNormals ? piece.normals[k] : flatNormal;
        const int32_t index = target.AddVertexWelded(piece.positions[k], normal, uv.x, uv.y);
        // Grid cutting can hand over a corner twice in a row (a cut along the polygon's
        // own edge); welded, the repeat would make a zero-length edge or a sliver.
        if (corners.Count() == 0 || corners.Last() != index) corners.Append(index);
    }
    while (corners.Count() > 1 && corners.Last() == corners[0]) corners.RemoveLast();
    if (corners.Count() <= 2) return;
    // A piece beyond the 16-bit corner count is refused by the mesh; its welded vertices
    // stay, as those of a too-small piece would.
    target.AddFaceDirect(kMeshPolygon, piece.tags[0], corners.Count(), corners.Data(), piece.tags[1]);
}

bool ApplyCartoonTexCoords(PackedObjDB& mesh, const PartStyleQuery& partStyle, const Point3& lightDirection,
                           const Matrix4& normalMatrix) {
    if (!partStyle) return true;
    for (const PackedFace& face : mesh.faces) {
        if (partStyle(face.part) != kMaterialStyleCartoon) continue;
        const int32_t* corners = mesh::detail::CheckedFaceCorners(mesh, face, PackedObjDB::kMaxStoredCorners);
        if (corners == nullptr) continue;
        for (int32_t k = 0; k < face.count; ++k) {
            PackedVertex& v = mesh.vertices[corners[k]];
            const Point3 uv = CartoonTexCoord(Point3{v.nx, v.ny, v.nz}, lightDirection, &normalMatrix);
            v.u = float(uv.x);
            v.v = float(uv.y);
        }
    }
    return true;
}

void SortFacesBackToFront(PackedObjDB& mesh, const Point3& eye, const Matrix4& matrix) {
    Point3 localEye = eye;
    Matrix4 inverse;
    inverse.CopyFrom(matrix);
    if (inverse.Invert() == 0) TransformPoint3(localEye, inverse, eye);

    const int32_t count = mesh.faces.Count();
    std::vector<double> distance(static_cast<size_t>(count), 0.0);
    for (int32_t i = 0; i < count; ++i) {
        const PackedFace& face = mesh.faces[i];
        const int32_t* corners = mesh::detail::CheckedFaceCorners(mesh, face, PackedObjDB::kMaxStoredCorners);
        if (corners == nullptr || face.count == 0) continue;
        Point3 sum;
        for (int32_t k = 0; k < face.count; ++k) {
            const PackedVertex& v = mesh.vertices[corners[k]];
            sum = sum + Point3{v.px, v.py, v.pz};
        }
        const double d = Point3::Distance(localEye, sum * (1.0 / face.count));
        // A distance that is not a number would break the ordering the sort relies on.
        distance[size_t(i)] = std::isnan(d) ? 0.0 : d;
    }
    std::vector<int32_t> order(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) order[size_t(i)] = i;
    std::stable_sort(order.begin(), order.end(),
                     [&distance](int32_t a, int32_t b) { return distance[size_t(a)] > distance[size_t(b)]; });

    PackedFaceArray sorted(count, mesh.faces.GrowStep());
    for (const int32_t i : order) sorted.Append(mesh.faces[i]);
    mesh.faces = std::move(sorted);
}
