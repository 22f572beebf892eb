// The opaque shadow pass against the fragment lists of the same grid: every texel must hold
// the midpoint of its first surface and the first one at least the separation behind it,
// and the first surface's depth, as walking the light camera's lists gives them.

#include "RenderTestSupport.h"

#include "render/ScreenTileGrid.h"
#include "render/ShadowImages.h"
#include "render/ShadowMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

using namespace rendertest;

namespace {

// Two surfaces closer than this along the light count as one.
constexpr float kSeparation = 1e-3f;

/// The map a list walk gives: per texel (midpoint depth, first depth), 0 where none.
std::vector<float> DepthsFromLists(SceneX& scene, ShadowMap& map, FragmentShader& shader) {
    ViewRenderState state;
    state.isFinal = true;
    state.viewportWidth = state.outputWidth = map.GetWidth();
    state.viewportHeight = state.outputHeight = map.GetHeight();
    state.antiAliasLevel = 1;
    state.partialTransparency = false;
    state.cropEnabled = false;
    std::vector<float> depths(static_cast<size_t>(map.GetWidth()) * map.GetHeight() * 2u, 0.0f);
    ScreenTileGrid grid;
    if (!BuildScreenTiles(grid, scene, state, *map.LightCamera(), true, shader, nullptr)) return depths;
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        ScreenTile& tile = grid.TakeTile(i);
        for (int32_t y = tile.y0; y <= tile.y1; ++y) {
            for (int32_t x = tile.x0; x <= tile.x1; ++x) {
                float* out = depths.data() + (static_cast<size_t>(y) * map.GetWidth() + x) * 2u;
                const int32_t head = tile.HeadAt(x, y);
                if (head < 0) continue;
                const float front = tile.Record(head).depth;
                out[1] = front;
                for (int32_t r = tile.Record(head).next; r >= 0; r = tile.Record(r).next) {
                    if (tile.Record(r).depth >= front + kSeparation) {
                        out[0] = (front + tile.Record(r).depth) / 2.0f;
                        break;
                    }
                }
            }
        }
        grid.ReleaseTile(i);
    }
    return depths;
}

struct PassCase {
    const char* name;
    bool spot;
    /// A second ground this far above the first (0: none): surfaces within the separation.
    double secondGround;
    /// A floor this many units from the light's target along the light (0: none): depths
    /// so large that the separation no longer changes them.
    double farFloor;
    /// The map's side: rows of a length that no group of texels divides.
    int32_t side;
    /// Spheres in a row above the cube (0: none): so many faces that the pass buckets and
    /// renders its grid band by band of tile rows.
    int32_t spheres = 0;
};

const PassCase kPassCases[] = {
    {"directional", false, 0.0, 0.0, 200},
    {"spot", true, 0.0, 0.0, 200},
    {"grounds within the separation", false, 4e-4, 0.0, 200},
    {"grounds beyond the separation", false, 2e-3, 0.0, 200},
    {"far floor", false, 0.0, 60000.0, 200},
    {"odd side", false, 0.0, 0.0, 203},
    {"odd side, spot", true, 0.0, 0.0, 201},
    {"in bands", false, 0.0, 0.0, 203, 60},
};

}  // namespace

TEST(ShadowPass, MatchesTheFragmentLists) {
    for (const PassCase& c : kPassCases) {
        SCOPED_TRACE(c.name);
        CubeScene fixture;
        if (c.spot) {
            fixture.light->SetType(LightType::Spot);
            fixture.light->SetSpotAngles(20.0, 35.0);
        }
        if (c.secondGround != 0.0) {
            ObjectP* second = CreateFloorPrimitive(fixture.scene, "Second", 300, 300, 0);
            second->GetLocalTransform().SetTranslate({20, c.secondGround, 10});
            second->GetLocalTransform().SetRotate({0, 30, 0});
        }
        if (c.farFloor != 0.0) {
            const Point3 eye{-120, 200, 80};
            const double length = std::sqrt(Dot(eye, eye));
            ObjectP* far = CreateFloorPrimitive(fixture.scene, "Far", 600, 600, 0);
            far->GetLocalTransform().SetTranslate(eye * (-c.farFloor / length));
        }
        for (int32_t k = 0; k < c.spheres; ++k) {
            ObjectP* sphere = CreateSpherePrimitive(fixture.scene, "Sphere", 6);
            sphere->GetLocalTransform().SetTranslate({-90.0 + 3.0 * k, 40.0 + (k % 7) * 4.0, 10.0 * (k % 3)});
        }
        ViewRenderState state = fixture.State(160, 120, 1);
        const int32_t kSide = c.side;
        state.shadowMapSize = kSide;
        if (c.spheres > 0) {
            ViewRenderState pass = state;
            pass.isFinal = true;
            ASSERT_GT(PassBandCount(fixture.scene, pass), 1) << "enough faces for bands";
        }
        bool aborted = false;
        std::unique_ptr<ShadowMap> map =
            RenderLightShadowImage(fixture.scene, *fixture.light, state, fixture.shader, aborted, nullptr);
        ASSERT_TRUE(map != nullptr && !aborted);
        const std::vector<float> expected = DepthsFromLists(fixture.scene, *map, fixture.shader);
        int32_t mismatches = 0;
        int32_t behind = 0;
        // The written bounds: the texels with a midpoint, widened by the filter's reach.
        double bounds[4] = {1e20, -1e20, 1e20, -1e20};
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const float* pixel = map->PixelAt(x, y);
                const float* want = expected.data() + (static_cast<size_t>(y) * kSide + x) * 2u;
                behind += want[0] > 0.0f ? 1 : 0;
                if (want[0] > 0.0f) {
                    bounds[0] = std::min<double>(bounds[0], x);
                    bounds[1] = std::max<double>(bounds[1], x);
                    bounds[2] = std::min<double>(bounds[2], y);
                    bounds[3] = std::max<double>(bounds[3], y);
                }
                // Opaque wherever a surface lies (texels of tiles nothing covers stay clear).
                const bool opaque = want[1] == 0.0f || pixel[3] == 1.0f;
                if (pixel[0] == want[0] && pixel[1] == want[1] && pixel[2] == 0.0f && opaque) continue;
                if (++mismatches <= 3) ADD_FAILURE() << "texel " << x << "," << y << ": " << pixel[0] << "," << pixel[1]
                                                     << " instead of " << want[0] << "," << want[1];
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(behind, 0) << "the cube stands in front of something";
        const double pad = std::max(map->FilterSize() * map->FilterStep(), std::ceil(map->FilterReach()) + 1.0);
        EXPECT_EQ(map->pixelBounds[0], bounds[0] - pad);
        EXPECT_EQ(map->pixelBounds[1], bounds[1] + pad);
        EXPECT_EQ(map->pixelBounds[2], bounds[2] - pad);
        EXPECT_EQ(map->pixelBounds[3], bounds[3] + pad);
    }
}

// The pass summarises its map tile by tile as it writes it; soft lookups must answer as
// they do on the same pixels summarised whole.
TEST(ShadowPass, SummaryMatchesTheWholeImageSummary) {
    // Several tiles across and down, the last ones cut by the image's edge, at a block's
    // edge and inside a block.
    for (const int32_t kSide : {600, 603}) {
        SCOPED_TRACE(kSide);
        CubeScene fixture;
        fixture.light->SetShadowSoftness(4);
        ViewRenderState state = fixture.State(160, 120, 1);
        state.shadowMapSize = kSide;
        bool aborted = false;
        std::unique_ptr<ShadowMap> map =
            RenderLightShadowImage(fixture.scene, *fixture.light, state, fixture.shader, aborted, nullptr);
        ASSERT_TRUE(map != nullptr && !aborted);
        ShadowMap whole(*fixture.light, kSide, kSide, -1, false);
        std::copy(map->PixelAt(0, 0), map->PixelAt(0, 0) + static_cast<size_t>(kSide) * kSide * 4u,
                  whole.PixelAt(0, 0));
        std::copy(map->pixelBounds, map->pixelBounds + 4, whole.pixelBounds);
        whole.SummariseDepths();
        int32_t shadowed = 0;
        for (double y = 3.25; y < kSide; y += 7.5) {
            for (double x = 2.75; x < kSide; x += 6.5) {
                const float first = map->PixelAt(static_cast<int32_t>(x), static_cast<int32_t>(y))[1];
                if (first <= 0.0f) continue;
                for (const double behind : {0.0, 0.5, 20.0}) {
                    const double depth = first + behind;
                    const double factor = map->ShadowFactorOnSurface(x, y, depth, 0.01, -0.02);
                    EXPECT_EQ(factor, whole.ShadowFactorOnSurface(x, y, depth, 0.01, -0.02))
                        << x << "," << y << " +" << behind;
                    shadowed += factor < 1.0 ? 1 : 0;
                }
            }
        }
        EXPECT_GT(shadowed, 0);
    }
}
