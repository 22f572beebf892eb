#include "render/ScreenTileGrid.h"

#include "render/FragmentShader.h"
#include "render/ViewRenderState.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "geometry2d/GeometryHelpers.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

ScreenTile& ScreenTileGrid::TakeTile(int32_t i) {
    ScreenTile& tile = *tiles[static_cast<size_t>(nonEmpty[static_cast<size_t>(i)])];
    tile.Prepare(&scratch);
    return tile;
}

void ScreenTileGrid::ReleaseTile(int32_t i) { tiles[static_cast<size_t>(nonEmpty[static_cast<size_t>(i)])].reset(); }

ScreenPoint ScreenTileGrid::ProjectPoint(const Point3& p) const {
    const double z = -p.z;
    double x = p.x;
    double y = p.y;
    if (perspective && z != 0.0) {
        x *= focal / z;
        y *= focal / z;
    }
    return {x * sx + widthN / 2.0, y * sy + heightN / 2.0, z};
}

void ScreenTileGrid::ComputeDerivedFactors() {
    invSx = 1.0 / sx;
    invSy = 1.0 / sy;
    halfWOverSx = (widthN / 2.0) / sx;
    halfHOverSy = (heightN / 2.0) / sy;
    invFSx = 1.0 / (focal * sx);
    invFSy = 1.0 / (focal * sy);
    halfWOverFSx = (widthN / 2.0) / (focal * sx);
    halfHOverFSy = (heightN / 2.0) / (focal * sy);
}

bool ScreenTileGrid::DepthPlaneFromFacePlane(double a, double b, double c, double d, double (&out)[3]) const {
    if (!perspective) {
        if (c == 0.0) return false;
        out[0] = a / c * invSx;
        out[1] = b / c * invSy;
        out[2] = (d - a * halfWOverSx - b * halfHOverSy) / c;
        return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
    }
    if (d == 0.0) return false;
    out[0] = -a * invFSx / d;
    out[1] = -b * invFSy / d;
    out[2] = (a * halfWOverFSx + c + b * halfHOverFSy) / d;
    return std::isfinite(out[0]) && std::isfinite(out[1]) && std::isfinite(out[2]);
}

bool ScreenTileGrid::MissesBand(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2) {
    const double ymin = std::min({p0.y, p1.y, p2.y});
    const double ymax = std::max({p0.y, p1.y, p2.y});
    // Whatever BucketTriangle would pass over is left to it.
    if (!std::isfinite(ymin) || !std::isfinite(ymax) || ymax < 0.0 || ymin > heightN) return false;
    const double ylo = std::floor(ymin + 0.5);
    const double yhi = std::floor(ymax - 0.5);
    if (ylo > yhi) return false;
    const auto [firstRow, lastRow] = RowsBetween(ylo, yhi);
    if (lastRow >= bandFirstRow && firstRow <= bandLastRow) return false;
    reachFirstRow = std::min(reachFirstRow, firstRow);
    reachLastRow = std::max(reachLastRow, lastRow);
    return true;
}

void ScreenTileGrid::BucketTriangle(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2,
                                   const FaceRecord& face, const AttributePlanes* attributes, int32_t style,
                                   int32_t edgeFirst, int32_t edgeCount) {
    const double xs[3] = {p0.x, p1.x, p2.x};
    const double ys[3] = {p0.y, p1.y, p2.y};
    for (int k = 0; k < 3; ++k) {
        // A transform that is not a number or a point at infinity gives nothing to draw.
        if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return;
    }
    if (cropEnabled) {
        auto all = [&](const double* v, auto test) { return test(v[0]) && test(v[1]) && test(v[2]); };
        if (all(xs, [&](double x) { return x < crop[0]; }) || all(xs, [&](double x) { return x > crop[1]; }) ||
            all(ys, [&](double y) { return y < crop[2]; }) || all(ys, [&](double y) { return y > crop[3]; }))
            return;
    }
    // A line-style face's edges reach past it by half their width.
    const double pad = style >= 0 && edgeCount > 0 ? edgeStyles[static_cast<size_t>(style)].halfWidth : 0.0;
    const double xmin = std::min({xs[0], xs[1], xs[2]}) - pad;
    const double xmax = std::max({xs[0], xs[1], xs[2]}) + pad;
    const double ymin = std::min({ys[0], ys[1], ys[2]}) - pad;
    const double ymax = std::max({ys[0], ys[1], ys[2]}) + pad;
    if (xmax < 0.0 || ymax < 0.0 || xmin > widthN || ymin > heightN) return;
    const double xlo = std::floor(xmin + 0.5);
    const double xhi = std::floor(xmax - 0.5);
    const double ylo = std::floor(ymin + 0.5);
    const double yhi = std::floor(ymax - 0.5);
    if (xlo > xhi || ylo > yhi) return;

    const ScreenTriangle triangle{{p0.x, p1.x, p2.x}, {p0.y, p1.y, p2.y}};
    const int32_t tileW = kTileWidth * antiAliasLevel;
    const int32_t firstColumn = std::max(0, static_cast<int32_t>(std::max(xlo, 0.0)) / tileW);
    const int32_t lastColumn = std::min(columns - 1, static_cast<int32_t>(std::min(xhi, double(widthN))) / tileW);
    auto [firstRow, lastRow] = RowsBetween(ylo, yhi);
    reachFirstRow = std::min(reachFirstRow, firstRow);
    reachLastRow = std::max(reachLastRow, lastRow);
    firstRow = std::max(firstRow, bandFirstRow);
    lastRow = std::min(lastRow, bandLastRow);
    // Most triangles of a long text are smaller than a subpixel: one whose spans reach no
    // subpixel centre of a tile draws nothing there and is not kept. Line styles draw their
    // edges past the face, so their faces stay.
    const bool keepAll = style >= 0;
    // Stored once, when the first tile keeps it.
    int32_t stored = -1;
    for (int32_t column = firstColumn; column <= lastColumn; ++column) {
        for (int32_t row = firstRow; row <= lastRow; ++row) {
            ScreenTile& tile = *tiles[static_cast<size_t>(column * rows + row)];
            if (!keepAll && !tile.CoversSubpixelCentre(triangle))
                continue;
            if (stored < 0) stored = triangleStore.Add(triangle, face);
            tile.AddStoredTriangle(stored, attributes, style, edgeFirst, edgeCount);
        }
    }
}

int32_t ClipTriangleToNear(double nearClip, const Point3& p0, const Point3& p1, const Point3& p2, Point3 (&out)[4]) {
    const bool in0 = -p0.z >= nearClip;
    const bool in1 = -p1.z >= nearClip;
    const bool in2 = -p2.z >= nearClip;
    int32_t count = 0;
    auto crossing = [&](const Point3& a, const Point3& b) {
        const double t = (nearClip + a.z) / (a.z - b.z);
        return a * (1.0 - t) + b * t;
    };
    if (in0 != in2) out[count++] = crossing(p0, p2);
    if (in0) out[count++] = p0;
    if (in1 != in0) out[count++] = crossing(p1, p0);
    if (in1) out[count++] = p1;
    if (in2 != in1) out[count++] = crossing(p2, p1);
    if (in2) out[count++] = p2;
    return count;
}

bool ComputeAttributePlanes(const ScreenPoint& p0, const ScreenPoint& p1, const ScreenPoint& p2,
                            const double* depthPlane, AttributePlanes& out) {
    const double d = (p1.y - p2.y) * (p0.x - p2.x) - (p1.x - p2.x) * (p0.y - p2.y);
    if (d == 0.0 || !std::isfinite(d)) return false;
    out.a[0] = (p1.y - p2.y) / d;
    out.a[1] = -(p1.x - p2.x) / d;
    out.a[2] = -(out.a[0] * p2.x + out.a[1] * p2.y);
    out.b[0] = -(p0.y - p2.y) / d;
    out.b[1] = (p0.x - p2.x) / d;
    out.b[2] = -(out.b[0] * p2.x + out.b[1] * p2.y);
    if (depthPlane != nullptr) {
        const double w0 = depthPlane[0] * p0.x + depthPlane[1] * p0.y + depthPlane[2];
        const double w1 = depthPlane[0] * p1.x + depthPlane[1] * p1.y + depthPlane[2];
        if (w0 != 0.0)
            for (double& v : out.a) v *= w0;
        if (w1 != 0.0)
            for (double& v : out.b) v *= w1;
    }
    return true;
}

// The applied stack that shades a part of the object's front (or back) set; a back set
// without stacks falls back to the front one.
static const MaterialStack* StackForPart(Object& object, int32_t part, bool front) {
    MaterialStackArray* stacks = object.AppliedMaterialStacks(front);
    if (!front && (stacks == nullptr || stacks->IsEmpty())) stacks = object.AppliedMaterialStacks(true);
    if (stacks == nullptr || part < 0 || part >= stacks->Count()) return nullptr;
    return &(*stacks)[part];
}

// Face corners with every index checked against the vertex count.
static bool CheckedCorners(const PackedObjDB& mesh, const PackedFace& face, int32_t vertexCount) {
    if (face.first < 0 || face.count < 3 || int64_t(face.first) + face.count > mesh.indices.Count()) return false;
    const int32_t* corners = mesh.indices.Data() + face.first;
    for (int32_t k = 0; k < face.count; ++k) {
        if (corners[k] < 0 || corners[k] >= vertexCount) return false;
    }
    return true;
}

namespace {

/// The outline edges of an object's parts drawn by its line styles, as screen capsules with
/// their screen boxes: the edges the display geometry gives the OpenGL drawing too (a part's
/// boundary, not the sides of every triangle its faces were cut into).
struct PartOutlineCapsules {
    struct Entry {
        EdgeCapsule capsule;
        double minX, maxX, minY, maxY;
        /// The edge's ends in camera space.
        Point3 from, to;
    };
    std::vector<Entry> byPart[Object::kMaxMaterialParts];

    void Build(ScreenTileGrid& grid, const DisplayRecord& record, const Matrix4& toCamera, const int32_t* styleIndex) {
        const PackedObjDB* mesh = record.meshToDraw;
        if (mesh == nullptr) return;
        const int32_t vertexCount = mesh->vertices.Count();
        std::vector<ScreenPoint> points(static_cast<size_t>(vertexCount));
        std::vector<bool> inFront(static_cast<size_t>(vertexCount));
        std::vector<Point3> cameraPoints(static_cast<size_t>(vertexCount));
        for (int32_t v = 0; v < vertexCount; ++v) {
            const PackedVertex& source = mesh->vertices[v];
            Point3& camera = cameraPoints[static_cast<size_t>(v)];
            TransformPoint3(camera, toCamera, Point3{source.px, source.py, source.pz});
            inFront[static_cast<size_t>(v)] = -camera.z >= grid.nearClip;
            points[static_cast<size_t>(v)] = grid.ProjectPoint(camera);
        }
        for (int32_t part = 0; part < Object::kMaxMaterialParts; ++part) {
            const int32_t style = styleIndex[part + 1];
            const VertexPairArray* edges = record.PartEdges(part);
            if (style < 0 || edges == nullptr) continue;
            const double r = grid.edgeStyles[static_cast<size_t>(style)].halfWidth;
            for (const VertexPair& pair : *edges) {
                if (pair.first < 0 || pair.second < 0 || pair.first >= vertexCount || pair.second >= vertexCount)
                    continue;
                if (!inFront[static_cast<size_t>(pair.first)] || !inFront[static_cast<size_t>(pair.second)]) continue;
                const ScreenPoint& a = points[static_cast<size_t>(pair.first)];
                const ScreenPoint& b = points[static_cast<size_t>(pair.second)];
                const double ex = b.x - a.x, ey = b.y - a.y;
                const double length = std::sqrt(ex * ex + ey * ey);
                if (!(length > 0.0) || !std::isfinite(length)) continue;
                byPart[part].push_back({{ex / length, ey / length, a.x, a.y, length, r, grid.DepthPlaneValue(a.depth),
                                         grid.DepthPlaneValue(b.depth), true},
                                        std::min(a.x, b.x) - r,
                                        std::max(a.x, b.x) + r,
                                        std::min(a.y, b.y) - r,
                                        std::max(a.y, b.y) + r,
                                        cameraPoints[static_cast<size_t>(pair.first)],
                                        cameraPoints[static_cast<size_t>(pair.second)]});
            }
        }
    }

    /// Appends to the grid the capsules of the part that reach the face's projected polygon
    /// and lie on the face's plane (camera space; null: any): an edge behind the face, or in
    /// front of it, is no line of this face, and drawn at the face's depth it would show
    /// through the faces that hide it.
    void AppendTouching(ScreenTileGrid& grid, int32_t part, const double* xs, const double* ys, int32_t count,
                        const PlaneEquation* plane) const {
        if (part < 0 || part >= Object::kMaxMaterialParts) return;
        const auto [minX, maxX] = std::minmax_element(xs, xs + count);
        const auto [minY, maxY] = std::minmax_element(ys, ys + count);
        for (const Entry& e : byPart[part]) {
            if (e.maxX < *minX || e.minX > *maxX || e.maxY < *minY || e.minY > *maxY) continue;
            if (CapsuleMissesPolygon(e.capsule, xs, ys, count)) continue;
            if (plane != nullptr && !LiesOnPlane(e, *plane)) continue;
            grid.edgeCapsules.push_back(e.capsule);
        }
    }

    /// Whether the edge lies on the plane: one end on it, give or take the rounding of
    /// far-away points, and the other within the bend of a curved surface between
    /// neighbouring faces (a share of the edge's length). An edge of the face itself, or of
    /// its neighbour across a bend, meets the face's plane at one end at least; an edge with
    /// both ends off it lies elsewhere however long it is (the back outline of a letter's
    /// stem, a bevel's width behind the side wall the eye grazes, was drawn on that wall and
    /// showed through it).
    static bool LiesOnPlane(const Entry& e, const PlaneEquation& plane) {
        auto distance = [&](const Point3& p) { return std::fabs(plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d); };
        const Point3 along = e.to - e.from;
        const double length = std::sqrt(along.x * along.x + along.y * along.y + along.z * along.z);
        const double rounding = 1e-4 * (std::fabs(e.from.z) + std::fabs(e.to.z));
        const double fromDistance = distance(e.from), toDistance = distance(e.to);
        const double nearer = std::min(fromDistance, toDistance), farther = std::max(fromDistance, toDistance);
        return nearer <= rounding + 1e-3 * length && farther <= rounding + 0.1 * length;
    }
};

}  // namespace

bool ProjectObject(ScreenTileGrid& grid, Object& object, int32_t objectIndex, FragmentShader& shader) {
    if (IsNullObject(&object)) return false;
    if (!grid.shadowPass && object.HasStateFlags(0x2) && object.HasStateFlags(0x4)) return false;
    if (!object.IsActivePiece()) return false;

    const int mode = grid.finalQuality ? DAGNode::kModeRender : DAGNode::kModePreview;
    PackedObjDB* mesh = object.MeshForMode(mode);
    if (mesh == nullptr || mesh->faces.IsEmpty()) return false;
    // Texture gradients are a mesh-sized computation that only bent normals read; they are
    // made here, before the ports freeze for the shading, for the objects that need them.
    if (shader.ReadsTangents(object)) object.GradientsForMode(mode);
    object.PushWorldSettings(mode);

    Matrix4 toCamera;
    MultiplyMatrix4(toCamera, object.GetWorldMatrix(), grid.viewMatrix);
    const int32_t vertexCount = mesh->vertices.Count();
    std::vector<Point3> cameraPoints(static_cast<size_t>(vertexCount));
    std::vector<ScreenPoint> screenPoints(static_cast<size_t>(vertexCount));
    for (int32_t v = 0; v < vertexCount; ++v) {
        const PackedVertex& source = mesh->vertices[v];
        TransformPoint3(cameraPoints[v], toCamera, Point3{source.px, source.py, source.pz});
        screenPoints[v] = grid.ProjectPoint(cameraPoints[v]);
    }
    grid.ComputeDerivedFactors();

    // Traits per part (parts 0-5 and "none"), front set.
    SurfaceTraits traits[Object::kMaxMaterialParts + 1];
    int32_t styleIndex[Object::kMaxMaterialParts + 1];
    for (int32_t part = -1; part < Object::kMaxMaterialParts; ++part) {
        SurfaceTraits& t = traits[part + 1];
        t = shader.TraitsOf(object, StackForPart(object, part, true));
        t.opaque = t.opaque && object.Opacity() >= 1.0;
        styleIndex[part + 1] = -1;
        if (t.wireframe || t.hiddenLine || t.hiddenFill) {
            const double halfWidth = 0.5 * grid.antiAliasLevel * t.lineWidth;
            grid.edgeStyles.push_back({t.wireframe, t.hiddenLine, t.hiddenFill, halfWidth});
            styleIndex[part + 1] = static_cast<int32_t>(grid.edgeStyles.size() - 1);
        }
    }

    // Line styles draw the parts' outlines: the display geometry's edges, which the OpenGL
    // drawing draws as well.
    std::unique_ptr<PartOutlineCapsules> outlines;
    if (std::any_of(std::begin(styleIndex), std::end(styleIndex), [](int32_t s) { return s >= 0; })) {
        Object::DisplayGeometrySettings settings;
        settings.flags |= Object::DisplayGeometrySettings::kPartOutlines;
        if (const DisplayRecord* record = object.DisplayGeometryForMode(mode, &settings)) {
            outlines = std::make_unique<PartOutlineCapsules>();
            outlines->Build(grid, *record, toCamera, styleIndex);
        }
        // The display geometry may have asked the object for its mesh again.
        mesh = object.MeshForMode(mode);
        if (mesh == nullptr || mesh->vertices.Count() != vertexCount) return false;
    }
    std::vector<double> outlineXs, outlineYs;

    const bool banded = grid.bandFirstRow > 0 || grid.bandLastRow < grid.rows - 1;
    const bool cull = object.HasStateFlags(0x2) || object.HasStateFlags(0x4);
    bool bucketed = false;
    const int32_t faceCount = mesh->faces.Count();
    for (int32_t f = 0; f < faceCount; ++f) {
        const PackedFace& face = mesh->faces[f];
        if (face.kind != 0 || !CheckedCorners(*mesh, face, vertexCount)) continue;
        const int32_t part = face.part >= 0 && face.part < Object::kMaxMaterialParts ? face.part : -1;
        const SurfaceTraits& t = traits[part + 1];
        if (grid.shadowPass && t.matte) continue;
        const int32_t* corners = mesh->indices.Data() + face.first;
        if (cull) {
            int32_t a = 0, b = 1, c = 2;
            if (face.count >= 4 && corners[0] == corners[1]) a = 1, b = 2, c = 3;
            PlaneEquation plane;
            PlaneFromThreePoints(plane, cameraPoints[corners[a]], cameraPoints[corners[b]], cameraPoints[corners[c]]);
            const double value = grid.perspective ? plane.d : plane.c;
            if (object.HasStateFlags(0x4) && value < 0.0) continue;
            if (object.HasStateFlags(0x2) && value >= 0.0) continue;
        }

        int32_t edgeFirst = 0, edgeCount = 0;
        const int32_t style = styleIndex[part + 1];
        if (style >= 0 && outlines != nullptr) {
            edgeFirst = static_cast<int32_t>(grid.edgeCapsules.size());
            outlineXs.resize(static_cast<size_t>(face.count));
            outlineYs.resize(static_cast<size_t>(face.count));
            for (int32_t k = 0; k < face.count; ++k) {
                outlineXs[static_cast<size_t>(k)] = screenPoints[corners[k]].x;
                outlineYs[static_cast<size_t>(k)] = screenPoints[corners[k]].y;
            }
            // The face's plane from its first corners that span one.
            PlaneEquation facePlane;
            bool planar = false;
            for (int32_t k = 0; k + 2 < face.count && !planar; ++k)
                planar = PlaneFromThreePoints(facePlane, cameraPoints[corners[0]], cameraPoints[corners[k + 1]],
                                              cameraPoints[corners[k + 2]]) == 0;
            outlines->AppendTouching(grid, part, outlineXs.data(), outlineYs.data(), face.count,
                                     planar ? &facePlane : nullptr);
            edgeCount = static_cast<int32_t>(grid.edgeCapsules.size()) - edgeFirst;
        } else if (style >= 0) {
            // The face's outline: one capsule per edge between consecutive corners.
            edgeFirst = static_cast<int32_t>(grid.edgeCapsules.size());
            const double r = grid.edgeStyles[static_cast<size_t>(style)].halfWidth;
            for (int32_t k = 0; k < face.count; ++k) {
                const ScreenPoint& a = screenPoints[corners[k]];
                const ScreenPoint& b = screenPoints[corners[(k + 1) % face.count]];
                const double ex = b.x - a.x, ey = b.y - a.y;
                const double length = std::sqrt(ex * ex + ey * ey);
                if (!(length > 0.0) || !std::isfinite(length)) continue;
                grid.edgeCapsules.push_back({ex / length, ey / length, a.x, a.y, length, r,
                                             grid.DepthPlaneValue(a.depth), grid.DepthPlaneValue(b.depth),
                                             !grid.perspective || (a.depth >= grid.nearClip && b.depth >= grid.nearClip)});
            }
            edgeCount = static_cast<int32_t>(grid.edgeCapsules.size()) - edgeFirst;
        }

        for (int32_t k = 0; k + 2 < face.count; ++k) {
            const int32_t i0 = corners[0], i1 = corners[k + 1], i2 = corners[k + 2];
            const Point3& c0 = cameraPoints[i0];
            const Point3& c1 = cameraPoints[i1];
            const Point3& c2 = cameraPoints[i2];
            if (-c0.z < grid.nearClip && -c1.z < grid.nearClip && -c2.z < grid.nearClip) continue;
            // Once the object counts as projected, a triangle wholly in front of the near
            // plane (its screen corners those of its vertices) whose rows lie outside the
            // band is only noted.
            if (banded && bucketed && style < 0 && -c0.z >= grid.nearClip && -c1.z >= grid.nearClip && -c2.z >= grid.nearClip &&
                grid.MissesBand(screenPoints[i0], screenPoints[i1], screenPoints[i2]))
                continue;
            PlaneEquation plane;
            if (PlaneFromThreePoints(plane, c0, c1, c2) != 0) continue;
            FaceRecord record;
            if (!grid.DepthPlaneFromFacePlane(plane.a, plane.b, plane.c, plane.d, record.depthPlane)) continue;
            AttributePlanes attributes{};
            if (!grid.shadowPass &&
                !ComputeAttributePlanes(screenPoints[i0], screenPoints[i1], screenPoints[i2],
                                        grid.perspective ? record.depthPlane : nullptr, attributes))
                continue;
            record.element = static_cast<uint32_t>(f);
            record.fan = static_cast<uint32_t>(k);
            record.objectIndex = objectIndex;
            record.flags = 0;
            if (t.opaque && grid.transparencyFlags) record.flags |= FaceRecord::kOpaque;
            // The winding of the packed mesh turns its faces' normals outward; a plane
            // whose normal points away from the eye shows its back.
            const double facing = grid.perspective ? plane.d : plane.c;
            if (facing < 0.0) record.flags |= FaceRecord::kBackSide;

            Point3 clipped[4];
            const int32_t count = ClipTriangleToNear(grid.nearClip, c0, c1, c2, clipped);
            if (count < 3) continue;
            const ScreenPoint q0 = grid.ProjectPoint(clipped[0]);
            const ScreenPoint q1 = grid.ProjectPoint(clipped[1]);
            const ScreenPoint q2 = grid.ProjectPoint(clipped[2]);
            const AttributePlanes* planes = grid.shadowPass ? nullptr : &attributes;
            grid.BucketTriangle(q0, q1, q2, record, planes, style, edgeFirst, edgeCount);
            if (count == 4) grid.BucketTriangle(q0, q2, grid.ProjectPoint(clipped[3]), record, planes, style, edgeFirst, edgeCount);
            bucketed = true;
        }
    }
    return bucketed;
}

bool SetUpGridProjection(ScreenTileGrid& grid, const ViewRenderState& state, Camera& camera, int32_t n) {
    grid.pixelAspect = state.pixelAspect > 0.0 && std::isfinite(state.pixelAspect) ? state.pixelAspect : 1.0;
    // Sizes beyond this many output pixels a side are refused rather than allocated.
    constexpr double kMaxSide = 32768.0;
    const double width = state.viewportWidth;
    const double height = state.viewportHeight;
    if (!(width >= 1.0 && height >= 1.0 && width <= kMaxSide && height <= kMaxSide)) return false;
    grid.widthN = static_cast<int32_t>(n * width);
    grid.heightN = static_cast<int32_t>(n * height);

    grid.focal = camera.GetLens();
    grid.nearClip = camera.GetClipNear();
    grid.farClip = camera.GetClipFar();
    grid.perspective = camera.GetProjection() != CameraProjection::Orthographic;
    const double c = static_cast<double>(grid.widthN) / grid.heightN;
    const double d = camera.GetAspect();
    const double g = grid.pixelAspect;
    const bool fit = state.fitFrameAspect;
    if (!grid.perspective) {
        const double w = camera.GetOrthoWidth();
        if (fit && c <= d) {
            const double h = w / d;
            grid.sx = camera.GetScaleVertically() ? grid.widthN / w : grid.heightN / h;
            grid.sy = grid.heightN / h;
        } else {
            const double h = w;
            grid.sx = grid.widthN / h;
            grid.sy = camera.GetScaleVertically() ? grid.heightN * g / (w / d) : grid.sx * g;
        }
    } else {
        const double l = camera.GetAperture();
        if (fit && c >= d) {
            grid.sx = grid.widthN / (l * g);
            grid.sy = grid.heightN / (l / c);
        } else {
            grid.sx = grid.widthN / l;
            grid.sy = grid.heightN * g * c / l;
        }
    }
    if (!std::isfinite(grid.sx) || !std::isfinite(grid.sy) || grid.sx == 0.0 || grid.sy == 0.0 ||
        !std::isfinite(grid.focal) || (grid.perspective && grid.focal <= 0.0))
        return false;
    grid.ComputeDerivedFactors();

    Matrix4 cameraWorld = camera.GetWorldMatrix();
    grid.viewMatrix.AssignInverse(cameraWorld);

    return true;
}

// Frees the tiles, their triangles and line styles, and makes the grid's tiles again,
// empty.
static void MakeEmptyTiles(ScreenTileGrid& grid) {
    grid.tiles.clear();
    grid.triangleStore.Clear();
    grid.nonEmpty.clear();
    grid.edgeStyles.clear();
    grid.edgeCapsules.clear();
    const int32_t n = grid.antiAliasLevel;
    const int32_t tileW = ScreenTileGrid::kTileWidth * n;
    const int32_t tileH = ScreenTileGrid::TileHeight(n) * n;
    grid.tiles.reserve(static_cast<size_t>(grid.columns) * static_cast<size_t>(grid.rows));
    for (int32_t j = 0; j < grid.columns; ++j) {
        for (int32_t k = 0; k < grid.rows; ++k) {
            grid.tiles.push_back(std::make_unique<ScreenTile>(grid, tileW * j, std::min(grid.widthN - 1, tileW * (j + 1) - 1),
                                                              tileH * k, std::min(grid.heightN - 1, tileH * (k + 1) - 1)));
        }
    }
}

static void NoteNonEmptyTiles(ScreenTileGrid& grid) {
    for (int32_t t = 0; t < static_cast<int32_t>(grid.tiles.size()); ++t) {
        if (!grid.tiles[static_cast<size_t>(t)]->IsEmpty()) grid.nonEmpty.push_back(t);
    }
}

// Whether the pass projects the object at all.
static bool TakesPart(SceneX& scene, const ViewRenderState& state, Object* object) {
    if (object == nullptr || IsNullObject(object) || !object->IsDrawable()) return false;
    if (object->Opacity() == 0.0) return false;
    return !state.selectedOnly || (scene.SelectionCount() > 0 && scene.GetSelected(0) == object);
}

bool BuildScreenTiles(ScreenTileGrid& grid, SceneX& scene, const ViewRenderState& state, Camera& camera,
                      bool shadowPass, FragmentShader& shader, PointerArray* projectedObjects) {
    const int32_t n = shadowPass ? 1 : state.ClampedAntiAliasLevel();
    grid.antiAliasLevel = n;
    grid.shadowPass = shadowPass;
    grid.transparencyFlags = state.partialTransparency;
    grid.finalQuality = state.isFinal;
    grid.scene = &scene;
    grid.camera = &camera;
    grid.tiles.clear();
    grid.triangleStore.Clear();
    grid.nonEmpty.clear();
    grid.edgeStyles.clear();
    grid.edgeCapsules.clear();
    grid.objectRows.clear();

    if (!SetUpGridProjection(grid, state, camera, n)) return false;

    const int32_t tileW = ScreenTileGrid::kTileWidth * n;
    const int32_t tileH = ScreenTileGrid::TileHeight(n) * n;
    grid.columns = (grid.widthN - 1) / tileW + 1;
    grid.rows = (grid.heightN - 1) / tileH + 1;
    MakeEmptyTiles(grid);
    const int32_t bands = std::clamp(grid.bandCount, 1, grid.rows);
    grid.bandFirstRow = 0;
    grid.bandLastRow = (grid.rows + bands - 1) / bands - 1;

    // The crop rectangle is kept in output pixels; triangles are compared on the
    // supersampled screen, so it is scaled by the level.
    grid.cropEnabled = state.cropEnabled && !shadowPass;
    if (grid.cropEnabled) {
        grid.crop[0] = static_cast<double>(state.cropRect.GetLeft()) * n;
        grid.crop[1] = static_cast<double>(state.cropRect.GetRight()) * n;
        grid.crop[2] = static_cast<double>(state.cropRect.GetTop()) * n;
        grid.crop[3] = static_cast<double>(state.cropRect.GetBottom()) * n;
        if (grid.crop[2] > grid.crop[3]) std::swap(grid.crop[2], grid.crop[3]);
    }

    grid.objectRows.assign(static_cast<size_t>(std::max(0, scene.ObjectCount())), {INT32_MAX, -1});
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (!TakesPart(scene, state, object)) continue;
        grid.reachFirstRow = INT32_MAX;
        grid.reachLastRow = -1;
        if (ProjectObject(grid, *object, i, shader) && projectedObjects != nullptr) projectedObjects->Append(object);
        grid.objectRows[static_cast<size_t>(i)] = {grid.reachFirstRow, grid.reachLastRow};
    }
    NoteNonEmptyTiles(grid);
    return true;
}

// A band takes about this many of the meshes' faces; a scene of fewer renders in one band,
// its objects projected once.
int32_t PassBandCount(SceneX& scene, const ViewRenderState& state) {
    constexpr int64_t kFacesPerBand = 50000;
    const int mode = state.isFinal ? DAGNode::kModeRender : DAGNode::kModePreview;
    int64_t faces = 0;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || IsNullObject(object) || !object->IsDrawable() || !object->IsActivePiece()) continue;
        if (object->Opacity() == 0.0 || (object->HasStateFlags(0x2) && object->HasStateFlags(0x4))) continue;
        if (const PackedObjDB* mesh = object->MeshForMode(mode); mesh != nullptr) faces += mesh->faces.Count();
    }
    return static_cast<int32_t>(std::min<int64_t>(faces / kFacesPerBand + 1, 64));
}

bool BucketNextBand(ScreenTileGrid& grid, SceneX& scene, const ViewRenderState& state, FragmentShader& shader) {
    if (grid.bandLastRow >= grid.rows - 1) return false;
    const int32_t bandRows = grid.bandLastRow - grid.bandFirstRow + 1;
    grid.bandFirstRow = grid.bandLastRow + 1;
    grid.bandLastRow = grid.bandFirstRow + bandRows - 1;
    MakeEmptyTiles(grid);
    const int32_t count = std::min(scene.ObjectCount(), static_cast<int32_t>(grid.objectRows.size()));
    for (int32_t i = 0; i < count; ++i) {
        const auto [first, last] = grid.objectRows[static_cast<size_t>(i)];
        if (last < grid.bandFirstRow || first > grid.bandLastRow) continue;
        Object* object = scene.GetObject(i);
        if (TakesPart(scene, state, object)) ProjectObject(grid, *object, i, shader);
    }
    NoteNonEmptyTiles(grid);
    return true;
}
