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
    // pixels below, the empty ones are cleared here.
    for (int32_t t = 0; t < grid.AllTileCount(); ++t) {
        const ScreenTile* tile = grid.TileAt(t);
        if (tile == nullptr || !tile->IsEmpty()) continue;
        map.ClearRect(std::max(tile->x0, 0), std::min(tile->x1, width - 1), std::max(tile->y0, 0),
                      std::min(tile->y1, height - 1));
    }

    TileShadingContext context;
    context.scene = &scene;
    context.state = &state;
    context.shader = &shader;
    context.eye = map.LightCamera()->GetWorldMatrix().Translation();
    context.shadowPass = true;
    PointerArray exclusion{10};
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        ScreenTile& tile = grid.TakeTile(i);
        context.tile = &tile;
        if (transparent) context.PrepareTriangles();
        for (int32_t row = tile.y0; row <= std::min(tile.y1, height - 1); ++row) {
            if (ReportProgress(i, grid.TileCount()) != 0) return -1;
            // The row's first and last pixel with a depth, for the written bounds.
            int32_t depthFirst = -1;
            int32_t depthLast = -1;
            for (int32_t x = tile.x0; x <= std::min(tile.x1, width - 1); ++x) {
                const int32_t head = tile.HeadAt(x, row);
                float alpha = 1.0f;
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
                float* pixel = map.PixelAt(x, row);
                int32_t first = head;
                if (transparent) {
                    while (first >= 0 && tile.Record(first).code != code) first = tile.Record(first).next;
                    if (first < 0 || tile.Record(first).next < 0) {
                        pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
                        continue;
                    }
                }
                float depth = 0.0f;
                // The first surface's depth goes to green: whatever lies behind it is shadowed,
                // also where the light sees it alone (an open floor lit from below) or where
                // the second surface lies far behind what a lookup at a silhouette tests.
                float lone = 0.0f;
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
            if (depthFirst >= 0) {
                map.WidenPixelBounds(depthFirst, row);
                map.WidenPixelBounds(depthLast, row);
            }
        }
        grid.ReleaseTile(i);
        if (ReportProgress(i, grid.TileCount()) != 0) return -1;
    }
    map.SummariseDepths();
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
