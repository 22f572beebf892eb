#include "render/ShadowImages.h"

#include "render/ScreenTileGrid.h"
#include "render/TileRenderer.h"
#include "render/ViewRenderState.h"

#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

// Surfaces closer than this along the light count as one: coincident faces, or the two
// sides of a face at its rim. The surface a lookup tests compares with its own tangent
// plane, so anything wider would let a floor and the letters just above it count as one
// and the letters see a light below the floor.
static constexpr float kSurfaceSeparation = 1e-3f;

// ---- The part of the scene a view sees ---------------------------------------------------

namespace {

/// A convex solid with six faces given by its eight corners: bit 0 of the index picks the
/// x side, bit 1 the y side, bit 2 the z side (a box, or a view frustum from near to far).
struct Hexahedron {
    std::array<Point3, 8> corners;
    /// Faces as planes n . p + d >= 0 inside.
    std::array<std::array<double, 4>, 6> planes{};

    void ComputePlanes() {
        Point3 centre;
        for (const Point3& c : corners) centre = centre + c * 0.125;
        static constexpr int kFaces[6][3] = {{0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}, {0, 1, 2}, {4, 5, 6}};
        for (int f = 0; f < 6; ++f) {
            const Point3& a = corners[static_cast<size_t>(kFaces[f][0])];
            const Point3 normal = Cross(corners[static_cast<size_t>(kFaces[f][1])] - a, corners[static_cast<size_t>(kFaces[f][2])] - a);
            double sign = Dot(normal, centre - a) >= 0.0 ? 1.0 : -1.0;
            planes[static_cast<size_t>(f)] = {sign * normal.x, sign * normal.y, sign * normal.z, -sign * Dot(normal, a)};
        }
    }
};

}  // namespace

// Adds the ends of the part of segment a-b inside the solid (none when it misses).
static void ClipSegmentInto(const Point3& a, const Point3& b, const Hexahedron& solid, std::vector<Point3>& out) {
    double t0 = 0.0;
    double t1 = 1.0;
    for (const auto& plane : solid.planes) {
        const double fa = plane[0] * a.x + plane[1] * a.y + plane[2] * a.z + plane[3];
        const double fb = plane[0] * b.x + plane[1] * b.y + plane[2] * b.z + plane[3];
        if (fa < 0.0 && fb < 0.0) return;
        if (fa >= 0.0 && fb >= 0.0) continue;
        const double t = fa / (fa - fb);
        if (fa < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return;
    }
    out.push_back(a + (b - a) * t0);
    out.push_back(a + (b - a) * t1);
}

// The corners of the meeting of two convex solids are among the ends of each one's edges
// clipped by the other.
static void AddIntersection(const Hexahedron& first, const Hexahedron& second, std::vector<Point3>& out) {
    const Hexahedron* solids[2] = {&first, &second};
    for (int s = 0; s < 2; ++s) {
        const Hexahedron& edges = *solids[s];
        const Hexahedron& clip = *solids[1 - s];
        for (int i = 0; i < 8; ++i) {
            for (int bit = 1; bit < 8; bit <<= 1) {
                if ((i & bit) != 0) continue;
                ClipSegmentInto(edges.corners[static_cast<size_t>(i)], edges.corners[static_cast<size_t>(i | bit)], clip, out);
            }
        }
    }
}

std::vector<Point3> ViewedSceneRegion(SceneX& scene, const ViewRenderState& state, Camera& camera) {
    std::vector<Point3> points;
    ScreenTileGrid grid;
    if (!SetUpGridProjection(grid, state, camera, 1)) return points;
    const double nearDepth = std::max(grid.nearClip, 1e-6);
    const double farDepth = std::max(grid.farClip, nearDepth * 2.0);
    const Matrix4 cameraWorld = camera.GetWorldMatrix();
    Hexahedron frustum;
    for (int i = 0; i < 8; ++i) {
        const double z = (i & 4) != 0 ? farDepth : nearDepth;
        const double sx = (i & 1) != 0 ? grid.widthN : 0.0;
        const double sy = (i & 2) != 0 ? grid.heightN : 0.0;
        const double k = grid.perspective ? z / grid.focal : 1.0;
        const Point3 p{(sx - grid.widthN / 2.0) / grid.sx * k, (sy - grid.heightN / 2.0) / grid.sy * k, -z};
        TransformPoint3(frustum.corners[static_cast<size_t>(i)], cameraWorld, p);
    }
    frustum.ComputePlanes();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || IsNullObject(object) || !object->IsDrawable()) continue;
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        if (box.IsEmpty()) continue;
        // A flat box (a floor) gets a little thickness so that its faces have normals.
        const double grow = 1e-6 * (1.0 + std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ}));
        Hexahedron solid;
        for (int k = 0; k < 8; ++k) {
            solid.corners[static_cast<size_t>(k)] = {(k & 1) ? box.maxX + grow : box.minX - grow,
                                                     (k & 2) ? box.maxY + grow : box.minY - grow,
                                                     (k & 4) ? box.maxZ + grow : box.minZ - grow};
        }
        solid.ComputePlanes();
        AddIntersection(frustum, solid, points);
    }
    return points;
}

// ---- The shadow pass ----------------------------------------------------------------------

namespace {

/// The opaque shadow pass of one tile without fragment lists. Where no surface hides what
/// lies behind it, a pixel's list holds every surface in depth order and the pass reads
/// only its first depth and the first one at least kSurfaceSeparation behind that: the
/// nearest depth, then the nearest of those at or beyond it plus the separation. Two
/// sweeps over the tile's triangles find them, covering the same pixels at the same depths
/// as `ScreenTile::RasteriseTriangle` (same spans, same planes, same clipping), so the map
/// holds what the lists would give. Scratch kept from tile to tile.
class DepthPairTile {
public:
    /// Fills the tile's nearest and separated depths; false where the lists could differ,
    /// which the caller leaves to the fragment lists: a depth plane so steep that a depth
    /// could be no number, a pass without a finite clip range, or a depth so large that the
    /// separation does not change it (where equal depths count apart).
    bool Rasterise(const ScreenTileGrid& grid, const ScreenTile& tile);
    /// Writes pixels x0..x1 of the tile's row y as RGBA into `out`: the midpoint of the
    /// nearest and the separated depth (0 without the second), the nearest depth (0 where
    /// nothing covers it), 0 and opacity 1. Returns the first and last column with a
    /// midpoint (-1 for none).
    std::pair<int32_t, int32_t> WriteRow(int32_t y, int32_t x1, float* out) const;

private:
    /// A triangle's covered rows and where their column ranges start in `columns`.
    struct Rows {
        int32_t first;
        int32_t last;
        size_t at;
    };
    size_t Cell(int32_t x, int32_t y) const {
        return static_cast<size_t>(y - y0) * static_cast<size_t>(stride) + static_cast<size_t>(x - x0);
    }
    void FindRows(const ScreenTile& tile, int32_t t);
    /// Calls sweepRow(row cells less x0, first column, last column, b y + c) for every row
    /// the triangle covers.
    template <typename SweepRow>
    void Sweep(const ScreenTile& tile, int32_t t, SweepRow sweepRow) const;

    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t stride = 0;
    std::vector<float> front;
    std::vector<float> behind;
    std::vector<Rows> rows;
    std::vector<int32_t> columns;
    std::vector<double> spanLeft;
    std::vector<double> spanRight;
};

}  // namespace

void DepthPairTile::FindRows(const ScreenTile& tile, int32_t t) {
    const ScreenTile::RowRange covered = tile.FindSpans(tile.Triangle(t), spanLeft.data(), spanRight.data());
    rows.push_back({covered.first, covered.last, columns.size()});
    for (int32_t r = covered.first; r <= covered.last; ++r) {
        const auto [first, last] = tile.SpanColumns(spanLeft[static_cast<size_t>(r - tile.y0)],
                                                    spanRight[static_cast<size_t>(r - tile.y0)]);
        columns.push_back(first);
        columns.push_back(last);
    }
}

std::pair<int32_t, int32_t> DepthPairTile::WriteRow(int32_t y, int32_t x1, float* out) const {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const float* nearest = front.data() + Cell(x0, y);
    const float* separated = behind.data() + Cell(x0, y);
    const int32_t count = x1 - x0 + 1;
    for (int32_t k = 0; k < count; ++k) {
        out[4 * k] = separated[k] != kNone ? (nearest[k] + separated[k]) / 2.0f : 0.0f;
        out[4 * k + 1] = nearest[k] != kNone ? nearest[k] : 0.0f;
        out[4 * k + 2] = 0.0f;
        out[4 * k + 3] = 1.0f;
    }
    int32_t first = 0;
    while (first < count && !(out[4 * first] > 0.0f)) ++first;
    if (first == count) return {-1, -1};
    int32_t last = count - 1;
    while (!(out[4 * last] > 0.0f)) --last;
    return {x0 + first, x0 + last};
}

template <typename SweepRow>
void DepthPairTile::Sweep(const ScreenTile& tile, int32_t t, SweepRow sweepRow) const {
    const Rows& span = rows[static_cast<size_t>(t)];
    const double* plane = tile.Face(t).depthPlane;
    const int32_t* range = columns.data() + span.at;
    for (int32_t r = span.first; r <= span.last; ++r, range += 2) {
        if (range[0] > range[1]) continue;
        const double yc = r + 0.5;
        sweepRow(static_cast<size_t>(r - y0) * static_cast<size_t>(stride), range[0], range[1], plane[1] * yc);
    }
}

bool DepthPairTile::Rasterise(const ScreenTileGrid& grid, const ScreenTile& tile) {
    // Every depth that passes a finite clip range is a finite number: +infinity then marks
    // a pixel nothing covers, and a perspective plane's zero (whose reciprocal the lists
    // skip) gives an infinity the range clips.
    const double nearClip = grid.nearClip;
    const double farClip = grid.farClip;
    if (!(farClip > 0.0) || !std::isfinite(farClip) || !std::isfinite(nearClip)) return false;
    x0 = tile.x0;
    y0 = tile.y0;
    stride = tile.x1 - tile.x0 + 1;
    const size_t cells = static_cast<size_t>(stride) * static_cast<size_t>(tile.y1 - tile.y0 + 1);
    constexpr float kNone = std::numeric_limits<float>::infinity();
    front.assign(cells, kNone);
    behind.assign(cells, kNone);
    spanLeft.resize(static_cast<size_t>(tile.y1 - tile.y0 + 1));
    spanRight.resize(spanLeft.size());
    rows.clear();
    columns.clear();
    const int32_t count = tile.TriangleCount();
    const bool perspective = grid.perspective;
    // The rows below compute each depth as the lists' rasteriser does, a x + b y + c, and
    // keep the nearest, branch-free so that the compiler can take several pixels at once.
    for (int32_t t = 0; t < count; ++t) {
        // Planes within this bound cannot overflow over a tile's coordinates: no depth is
        // then a sum of opposite infinities.
        const double* plane = tile.Face(t).depthPlane;
        if (!(std::max({std::fabs(plane[0]), std::fabs(plane[1]), std::fabs(plane[2])}) < 1e300)) return false;
        FindRows(tile, t);
        const double a = plane[0], c = plane[2];
        Sweep(tile, t, [&](size_t rowCell, int32_t first, int32_t last, double by) {
            float* nearest = front.data() + rowCell - static_cast<size_t>(x0);
            for (int32_t col = first; col <= last; ++col) {
                double value = a * (col + 0.5) + by + c;
                if (perspective) value = 1.0 / value;
                const auto depth = static_cast<float>(value);
                const bool inside = !(depth < nearClip) & !(depth > farClip);
                nearest[col] = (inside & (depth < nearest[col])) ? depth : nearest[col];
            }
        });
    }
    // The lists pass over the head and take the first record at or beyond front plus the
    // separation; where the sum equals front, a record equal to it would count, which a
    // nearest-beyond search cannot tell from the head itself.
    for (size_t cell = 0; cell < cells; ++cell) {
        if (front[cell] != kNone && front[cell] + kSurfaceSeparation <= front[cell]) return false;
    }
    for (int32_t t = 0; t < count; ++t) {
        const double a = tile.Face(t).depthPlane[0], c = tile.Face(t).depthPlane[2];
        Sweep(tile, t, [&](size_t rowCell, int32_t first, int32_t last, double by) {
            const float* nearest = front.data() + rowCell - static_cast<size_t>(x0);
            float* separated = behind.data() + rowCell - static_cast<size_t>(x0);
            for (int32_t col = first; col <= last; ++col) {
                double value = a * (col + 0.5) + by + c;
                if (perspective) value = 1.0 / value;
                const auto depth = static_cast<float>(value);
                const bool inside = !(depth < nearClip) & !(depth > farClip);
                const bool beyond = depth >= nearest[col] + kSurfaceSeparation;
                separated[col] = (inside & beyond & (depth < separated[col])) ? depth : separated[col];
            }
        });
    }
    return true;
}

// Writes pixels of a row of the context's tile (prepared, with its fragment lists) from
// its lists, up to lastColumn; with transparent shadows each pixel's first shaded surface
// and its alpha. Returns the first and last column with a midpoint depth (-1 for none).
static std::pair<int32_t, int32_t> WriteListedRow(TileShadingContext& context, PointerArray& exclusion, ShadowMap& map,
                                                  int32_t row, int32_t lastColumn, bool transparent) {
    ScreenTile& tile = *context.tile;
    int32_t depthFirst = -1;
    int32_t depthLast = -1;
    for (int32_t x = tile.x0; x <= lastColumn; ++x) {
        float* pixel = map.PixelAt(x, row);
        float depth = 0.0f;
        float lone = 0.0f;
        float alpha = 1.0f;
        const int32_t head = tile.HeadAt(x, row);
        int32_t code = -1;
        if (transparent) {
            const int32_t root = tile.GatherPixel(x, row, context.nodes);
            if (root >= 0) {
                double holdout = 0.0;
                bool shaded = false;
                exclusion.Resize(0);
                alpha = ShadeFragmentTree(context, root, holdout, shaded, &code, 0, exclusion).alpha;
            }
        }
        int32_t first = head;
        if (transparent) {
            while (first >= 0 && tile.Record(first).code != code) first = tile.Record(first).next;
            if (first < 0 || tile.Record(first).next < 0) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
                continue;
            }
        }
        // The first surface's depth goes to green: whatever lies behind it is shadowed, also
        // where the light sees it alone (an open floor lit from below) or where the second
        // surface lies far behind what a lookup at a silhouette tests.
        if (first >= 0 && !transparent) lone = tile.Record(first).depth;
        if (first >= 0 && tile.Record(first).next >= 0) {
            const float front = tile.Record(first).depth;
            depth = transparent ? front + 1.0f : 0.0f;
            for (int32_t r = tile.Record(first).next; r >= 0; r = tile.Record(r).next) {
                if (tile.Record(r).depth >= front + kSurfaceSeparation) {
                    depth = (front + tile.Record(r).depth) / 2.0f;
                    break;
                }
            }
        }
        pixel[0] = depth;
        pixel[1] = lone;
        pixel[2] = 0.0f;
        pixel[3] = alpha;
        if (alpha < 1.0f) map.SetPartialAlpha();
        if (depth > 0.0f) {
            if (depthFirst < 0) depthFirst = x;
            depthLast = x;
        }
    }
    return {depthFirst, depthLast};
}

// One shadow pass: the light camera's grid, rasterised at one sample per pixel; every
// pixel gets the midpoint depth of its first two surfaces.
static int RenderShadowJob(SceneX& scene, ShadowMap& map, const ViewRenderState& callerState, FragmentShader& shader) {
    ViewRenderState state;
    state.isFinal = true;
    // The map's own size: a soft map may be smaller than the state asks.
    state.viewportWidth = state.outputWidth = map.GetWidth();
    state.viewportHeight = state.outputHeight = map.GetHeight();
    state.antiAliasLevel = 1;
    state.partialTransparency = false;
    state.cropEnabled = false;
    state.occlusionMode = callerState.occlusionMode;
    state.occlusionRayCount = callerState.occlusionRayCount;
    state.occlusionDistance = callerState.occlusionDistance;
    state.occlusionDarkness = callerState.occlusionDarkness;
    const bool transparent = ShadowSettings().shadowsHaveTransparency;

    const int32_t width = map.GetWidth();
    const int32_t height = map.GetHeight();
    ScreenTileGrid grid;
    PointerArray projected{10};
    if (map.LightCamera() == nullptr ||
        !BuildScreenTiles(grid, scene, state, *map.LightCamera(), !transparent, shader, &projected)) {
        map.ClearRect(0, width - 1, 0, height - 1);
        return 0;
    }
    shader.PrepareObjects(reinterpret_cast<Object* const*>(projected.Data()), projected.Count());
    // The image is not cleared beforehand: the tiles with triangles write each of their
    // pixels below, the empty ones are cleared here. Each tile is summarised as soon as it
    // is written (tiles start on summary block corners).
    map.BeginSummary();
    for (int32_t t = 0; t < grid.AllTileCount(); ++t) {
        const ScreenTile* tile = grid.TileAt(t);
        if (tile == nullptr || !tile->IsEmpty()) continue;
        const int32_t x1 = std::min(tile->x1, width - 1);
        const int32_t y1 = std::min(tile->y1, height - 1);
        map.ClearRect(tile->x0, x1, tile->y0, y1);
        map.SummariseRect(tile->x0, x1, tile->y0, y1);
    }

    TileShadingContext context;
    context.scene = &scene;
    context.state = &state;
    context.shader = &shader;
    context.eye = map.LightCamera()->GetWorldMatrix().Translation();
    context.shadowPass = true;
    PointerArray exclusion{10};
    // Opaque shadows need only depths: without edge-drawing materials, whose faces cover
    // what their outlines say, and without opacity flags (an opaque face in a list cuts off
    // what lies behind it, which the depth sweeps do not model), a tile's depths come
    // without fragment lists.
    const bool depthsOnly = !transparent && grid.edgeStyles.empty() && !grid.transparencyFlags;
    DepthPairTile pairs;
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        ScreenTile* listed = nullptr;
        if (!depthsOnly || !pairs.Rasterise(grid, *grid.TileAt(grid.nonEmpty[static_cast<size_t>(i)]))) {
            listed = &grid.TakeTile(i);
            context.tile = listed;
            if (transparent) context.PrepareTriangles();
        }
        const ScreenTile& tile = *grid.TileAt(grid.nonEmpty[static_cast<size_t>(i)]);
        for (int32_t row = tile.y0; row <= std::min(tile.y1, height - 1); ++row) {
            if (ReportProgress(i, grid.TileCount()) != 0) {
                map.DiscardSummary();
                return -1;
            }
            // The row's first and last pixel with a depth, for the written bounds.
            const int32_t lastColumn = std::min(tile.x1, width - 1);
            const auto [depthFirst, depthLast] =
                listed == nullptr ? pairs.WriteRow(row, lastColumn, map.PixelAt(tile.x0, row))
                                  : WriteListedRow(context, exclusion, map, row, lastColumn, transparent);
            if (depthFirst >= 0) {
                map.WidenPixelBounds(depthFirst, row);
                map.WidenPixelBounds(depthLast, row);
            }
        }
        map.SummariseRect(tile.x0, std::min(tile.x1, width - 1), tile.y0, std::min(tile.y1, height - 1));
        grid.ReleaseTile(i);
        if (ReportProgress(i, grid.TileCount()) != 0) {
            map.DiscardSummary();
            return -1;
        }
    }
    const double pad = std::max(map.FilterSize() * map.FilterStep(), std::ceil(map.FilterReach()) + 1.0);
    if (map.pixelBounds[0] <= map.pixelBounds[1]) {
        map.pixelBounds[0] -= pad;
        map.pixelBounds[1] += pad;
        map.pixelBounds[2] -= pad;
        map.pixelBounds[3] += pad;
    }
    return 0;
}

std::unique_ptr<ShadowMap> RenderLightShadowImage(SceneX& scene, LightX& light, const ViewRenderState& state,
                                                  FragmentShader& shader, bool& aborted, Camera* view) {
    aborted = false;
    const LightType type = light.GetLightType();
    if (type != LightType::Directional && type != LightType::Spot) return nullptr;
    const int32_t side = std::clamp(state.shadowMapSize, 1, 4096);
    std::vector<Point3> focus;
    if (view != nullptr) focus = ViewedSceneRegion(scene, state, *view);
    auto map = std::make_unique<ShadowMap>(light, side, side, -1, false, focus, false);
    aborted = RenderShadowJob(scene, *map, state, shader) != 0;
    return map;
}
