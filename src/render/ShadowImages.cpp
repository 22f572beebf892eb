#include "render/ShadowImages.h"

#include "render/ScreenTileGrid.h"
#include "render/TileRenderer.h"
#include "render/ViewRenderState.h"

#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"

#include <algorithm>

// Surfaces closer than this along the light count as one (the two sides of a thin part).
static constexpr float kSurfaceSeparation = 2.0f;

// One shadow pass: the light camera's grid, rasterised at one sample per pixel; every
// pixel gets the midpoint depth of its first two surfaces.
static int RenderShadowJob(SceneX& scene, ShadowMap& map, const ViewRenderState& callerState, FragmentShader& shader) {
    ViewRenderState state;
    state.isFinal = true;
    const double side = std::clamp(callerState.shadowMapSize, 1, 4096);
    state.viewportWidth = state.viewportHeight = side;
    state.outputWidth = state.outputHeight = side;
    state.antiAliasLevel = 1;
    state.partialTransparency = false;
    state.cropEnabled = false;
    state.occlusionMode = callerState.occlusionMode;
    state.occlusionRayCount = callerState.occlusionRayCount;
    state.occlusionDistance = callerState.occlusionDistance;
    state.occlusionDarkness = callerState.occlusionDarkness;
    const bool transparent = ShadowSettings().shadowsHaveTransparency;

    ScreenTileGrid grid;
    PointerArray projected{10};
    if (map.LightCamera() == nullptr ||
        !BuildScreenTiles(grid, scene, state, *map.LightCamera(), !transparent, shader, &projected))
        return 0;
    shader.PrepareObjects(reinterpret_cast<Object* const*>(projected.Data()), projected.Count());

    TileShadingContext context;
    context.scene = &scene;
    context.state = &state;
    context.shader = &shader;
    context.eye = map.LightCamera()->GetWorldMatrix().Translation();
    context.shadowPass = true;
    const int32_t width = map.GetWidth();
    const int32_t height = map.GetHeight();
    PointerArray exclusion{10};
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        ScreenTile& tile = grid.TakeTile(i);
        context.tile = &tile;
        if (transparent) context.PrepareTriangles();
        for (int32_t row = tile.y0; row <= std::min(tile.y1, height - 1); ++row) {
            if (ReportProgress(i, grid.TileCount()) != 0) return -1;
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
                int32_t first = head;
                if (transparent) {
                    while (first >= 0 && tile.Record(first).code != code) first = tile.Record(first).next;
                    if (first < 0 || tile.Record(first).next < 0) continue;
                }
                float depth = 0.0f;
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
                float* pixel = map.PixelAt(x, row);
                pixel[0] = depth;
                pixel[1] = 0.0f;
                pixel[2] = 0.0f;
                pixel[3] = alpha;
                if (alpha < 1.0f) map.SetPartialAlpha();
                if (depth > 0.0f) map.WidenPixelBounds(x, row);
            }
        }
        grid.ReleaseTile(i);
        if (ReportProgress(i, grid.TileCount()) != 0) return -1;
    }
    const double pad = map.FilterSize() * map.FilterStep();
    if (map.pixelBounds[0] <= map.pixelBounds[1]) {
        map.pixelBounds[0] -= pad;
        map.pixelBounds[1] += pad;
        map.pixelBounds[2] -= pad;
        map.pixelBounds[3] += pad;
    }
    return 0;
}

std::unique_ptr<ShadowMap> RenderLightShadowImage(SceneX& scene, LightX& light, const ViewRenderState& state,
                                                  FragmentShader& shader, bool& aborted) {
    aborted = false;
    const LightType type = light.GetLightType();
    if (type != LightType::Directional && type != LightType::Spot) return nullptr;
    const int32_t side = std::clamp(state.shadowMapSize, 1, 4096);
    auto map = std::make_unique<ShadowMap>(light, side, side, -1, false);
    aborted = RenderShadowJob(scene, *map, state, shader) != 0;
    return map;
}
