// The software renderer's parts: accumulation, shadow-map filter and lookup, near-plane
// clipping, the tile grid, fragment lists and trees, capsules, presets.

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/FloatAccumBuffer.h"
#include "render/HemisphereOcclusion.h"
#include "render/ScreenTileGrid.h"
#include "render/ShadowImages.h"
#include "render/ShadowMap.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace rendertest;

TEST(FloatAccumBuffer, AveragesAndClamps) {
    float pixels[8] = {0.2f, 0.4f, 0.6f, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f};
    FloatAccumBuffer buffer(1, 2, pixels);
    buffer.Accumulate(nullptr, 0);
    const float second[8] = {0.4f, 0.4f, 0.4f, 1.0f, 3.0f, 0.0f, 0.0f, 1.0f};
    std::copy(second, second + 8, pixels);
    buffer.Accumulate(pixels, 0);
    buffer.Resolve(false);
    const float expected[8] = {0.3f, 0.4f, 0.5f, 1.0f, 1.0f, 0.0f, 0.0f, 1.0f};
    for (int i = 0; i < 8; ++i) EXPECT_NEAR(pixels[i], expected[i], 1e-6) << i;

    // Without a pass the raw sums are written, clamped to 1; mode 1 skips odd rows.
    float rows[8] = {0.25f, 0.25f, 0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.5f};
    FloatAccumBuffer fields(1, 2, rows);
    fields.Accumulate(nullptr, 1);
    fields.Accumulate(nullptr, 1);
    EXPECT_EQ(fields.PassCount(), 2u);
    fields.Reset();
    fields.Resolve(false);
    EXPECT_FLOAT_EQ(rows[0], 0.5f);
    EXPECT_FLOAT_EQ(rows[4], 0.0f) << "odd rows were never added";
}

class ShadowMapTest : public ::testing::Test {
protected:
    CubeScene fixture;
};

TEST_F(ShadowMapTest, FilterSizesAndKernel) {
    struct Case {
        int32_t softness;
        int32_t maximum;
        bool draft;
        int32_t size;
    };
    const Case cases[] = {{6, 11, false, 11}, {6, 11, true, 5}, {8, -1, false, 15}, {1, -1, false, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.softness);
        fixture.light->SetShadowSoftness(c.softness);
        ShadowMap map(*fixture.light, 16, 16, c.maximum, c.draft);
        EXPECT_EQ(map.FilterSize(), c.size);
        double sum = 0.0;
        for (float w : map.Kernel()) sum += w;
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    fixture.light->SetShadowSoftness(2);
    ShadowMap three(*fixture.light, 16, 16, -1, false);
    ASSERT_EQ(three.FilterSize(), 3);
    // Weights 2^-4, 2^-2, 2^-4 / 2^-2, 1, 2^-2 / ... before normalising.
    const double raw[9] = {1 / 16.0, 1 / 4.0, 1 / 16.0, 1 / 4.0, 1.0, 1 / 4.0, 1 / 16.0, 1 / 4.0, 1 / 16.0};
    double total = 0.0;
    for (double w : raw) total += w;
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(three.Kernel()[k], raw[k] / total, 1e-6);
}

TEST_F(ShadowMapTest, LookupRules) {
    fixture.light->SetShadowSoftness(1);
    ShadowMap map(*fixture.light, 8, 8, -1, false);
    map.PixelAt(3, 3)[0] = 10.0f;
    map.PixelAt(3, 3)[3] = 1.0f;
    map.PixelAt(5, 5)[0] = 10.0f;
    map.PixelAt(5, 5)[3] = 1.0f;
    map.WidenPixelBounds(3, 3);
    EXPECT_DOUBLE_EQ(map.ShadowFactorAt(3, 3, 12.0), 0.0);
    EXPECT_DOUBLE_EQ(map.ShadowFactorAt(3, 3, 10.001), 1.0) << "the test is strict";
    EXPECT_DOUBLE_EQ(map.ShadowFactorAt(5, 5, 12.0), 1.0) << "outside the written bounds";
    EXPECT_DOUBLE_EQ(map.ShadowFactorAt(2, 2, 12.0), 1.0);
    map.WidenPixelBounds(2, 2);
    EXPECT_DOUBLE_EQ(map.ShadowFactorAt(2, 2, 12.0), 1.0) << "depth 0 never shadows";

    ShadowMap second(*fixture.light, 8, 8, -1, false);
    EXPECT_STRNE(map.LightCamera()->GetName(), second.LightCamera()->GetName());
}

// A caller skips the receiver's slopes where the map says it is lit whatever they are: never
// where a lookup of any depth and slope could be darkened, at the written bounds' edges too.
TEST_F(ShadowMapTest, AlwaysLitOnlyWhereEveryLookupIsLit) {
    for (const int32_t softness : {1, 4}) {
        SCOPED_TRACE(softness);
        fixture.light->SetShadowSoftness(softness);
        ShadowMap map(*fixture.light, 16, 16, -1, false);
        for (int32_t y = 5; y <= 9; ++y) {
            for (int32_t x = 4; x <= 11; ++x) {
                float* pixel = map.PixelAt(x, y);
                pixel[0] = pixel[1] = 10.0f;
                pixel[3] = 1.0f;
                map.WidenPixelBounds(x, y);
            }
        }
        map.SummariseDepths();
        struct Case {
            double x, y;
            bool alwaysLit;
        };
        // The bounds span x from 4 to 12 and y from 5 to 10.
        const Case cases[] = {{3.999, 7.0, true}, {4.0, 7.0, false},  {11.999, 7.0, false}, {12.0, 7.0, true},
                              {8.0, 4.999, true}, {8.0, 5.0, false},  {8.0, 9.999, false},  {8.0, 10.0, true},
                              {-50.0, 7.0, true}, {8.0, 1e9, true}, {8.0, 7.5, false}};
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.x << "," << c.y);
            EXPECT_EQ(map.IsAlwaysLitAt(c.x, c.y), c.alwaysLit);
            if (c.alwaysLit) EXPECT_EQ(map.ShadowFactorOnSurface(c.x, c.y, 50.0, 0.3, -0.2), 1.0);
            else EXPECT_LT(map.ShadowFactorOnSurface(c.x, c.y, 50.0, 0.0, 0.0), 1.0) << "behind every texel";
        }
    }
}

// The depth summary only lets soft lookups skip taps that could not darken them: every
// lookup, near the caster's edge, over it, beside it and at the image's border, gives the
// same factor with the summary as without; at softnesses whose taps fall on every texel,
// between texels and further apart than the window of texels tested once; on a map whose
// width ends inside a summary block; and over a curved floor that slopes away from the light,
// with lookups on it too.
TEST_F(ShadowMapTest, DepthSummaryKeepsEverySoftLookup) {
    struct MapCase {
        int32_t softness;
        int32_t kSide;
        bool curved;
    };
    for (const MapCase& c : {MapCase{8, 64, false}, MapCase{4, 64, false}, MapCase{6, 64, false},
                             MapCase{6, 61, false}, MapCase{6, 64, true}}) {
        const int32_t softness = c.softness;
        const int32_t kSide = c.kSide;
        const bool curved = c.curved;
        SCOPED_TRACE(testing::Message() << softness << " " << kSide << (curved ? " curved" : ""));
        // The floor's depth over the map, and its slopes.
        auto floorDepth = [curved](double x, double y) {
            return curved ? 20.0 + 0.37 * x + 0.21 * y + 0.004 * x * x : 20.0;
        };
        fixture.light->SetShadowSoftness(softness);
        ShadowMap map(*fixture.light, kSide, kSide, -1, false);
        ASSERT_GT(map.FilterReach(), 0.5) << "soft lookups";
        std::mt19937 rng(11);
        std::uniform_real_distribution<float> jitter(0.0f, 0.5f);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                float* pixel = map.PixelAt(x, y);
                if (x >= 20 && x < 36 && y >= 24 && y < 40) {
                    // A caster at depth 10 and the floor behind it, seen only as its first surface.
                    pixel[0] = 10.0f + jitter(rng);
                    pixel[1] = 10.0f;
                    pixel[3] = (x + y) % 5 == 0 ? 0.5f : 1.0f;
                } else if ((x * 7 + y * 3) % 11 != 0) {
                    pixel[0] = static_cast<float>(floorDepth(x + 0.5, y + 0.5)) + (curved ? 0.0f : jitter(rng));
                    pixel[1] = pixel[0];
                    pixel[3] = 1.0f;
                }
                map.WidenPixelBounds(x, y);
            }
        }
        struct Lookup {
            double x, y, depth, perColumn, perRow;
        };
        std::vector<Lookup> lookups;
        std::uniform_real_distribution<double> place(-2.0, kSide + 2.0), slope(-0.3, 0.3);
        const double depths[] = {5.0, 9.999, 10.0, 10.3, 15.0, 19.99, 20.0, 20.6, 40.0};
        for (int n = 0; n < 3000; ++n)
            lookups.push_back({place(rng), place(rng), depths[n % 9], n % 3 == 0 ? 0.0 : slope(rng), slope(rng)});
        std::uniform_real_distribution<double> nudge(-0.02, 0.1);
        for (int n = 0; n < 3000 && curved; ++n) {
            const double x = place(rng), y = place(rng);
            lookups.push_back({x, y, floorDepth(x, y) + nudge(rng), 0.37 + 0.008 * x, 0.21});
        }
        std::vector<double> without;
        for (const Lookup& l : lookups) without.push_back(map.ShadowFactorOnSurface(l.x, l.y, l.depth, l.perColumn, l.perRow));
        map.SummariseDepths();
        int lit = 0, dark = 0;
        for (size_t i = 0; i < lookups.size(); ++i) {
            const Lookup& l = lookups[i];
            ASSERT_EQ(map.ShadowFactorOnSurface(l.x, l.y, l.depth, l.perColumn, l.perRow), without[i]) << "lookup " << i;
            lit += without[i] == 1.0;
            dark += without[i] < 0.5;
        }
        EXPECT_GT(lit, 300);
        EXPECT_GT(dark, 300);
    }
}

// A soft lookup weighs a Gaussian of taps, each blended from its four texels, every
// texel tested against the receiver's depth as written out here tap by tap; the map's
// lookup, which tests a window of texels once and skips taps over lit texels, gives the
// very same factors.
static double SoftLookupTapByTap(const ShadowMap& map, double x, double y, double depth, double perColumn,
                                 double perRow) {
    if (x < map.pixelBounds[0] || x >= map.pixelBounds[1] + 1.0 || y < map.pixelBounds[2] ||
        y >= map.pixelBounds[3] + 1.0)
        return 1.0;
    const double cx = x - 0.5;
    const double cy = y - 0.5;
    const double bias = 1e-3 + 1e-5 * std::fabs(depth) + 0.05 * map.TexelSize();
    // Taps leave a receiver in front of its own texel's first surface the slack its plane
    // climbs over half a texel each way.
    const double slopeBias = 0.5 * (std::fabs(perColumn) + std::fabs(perRow));
    bool behindFirst = false;
    const double fx = std::floor(x);
    const double fy = std::floor(y);
    if (fx >= 0.0 && fy >= 0.0 && fx < map.GetWidth() && fy < map.GetHeight()) {
        const float* pixel = map.PixelAt(static_cast<int32_t>(fx), static_cast<int32_t>(fy));
        // Its plane carried to the texel's centre towards the light only.
        const double nearest = depth + std::min(perColumn * (fx + 0.5 - x) + perRow * (fy + 0.5 - y), 0.0);
        behindFirst = pixel[1] > 0.00001f && nearest > pixel[1] + bias;
        // So do its own body's facets a little in front of its plane (the hollow side of a
        // curved wall): behind the first surface by no more than the plane climbs over half a
        // texel (a texel's width at most), in front of the midpoint behind it.
        if (behindFirst && pixel[0] > pixel[1] && nearest <= pixel[0] + bias &&
            nearest <= pixel[1] + bias + std::min(slopeBias, map.TexelSize()))
            behindFirst = false;
        // At its own depth behind the first surfaces of all four texels around its point, by
        // more than the plane climbs over half a texel (a texel's width at most), it is in
        // something else's shadow whatever its plane says at the centre (a directional
        // light's map only, whose texels have a width).
        const double limit = depth - bias - std::min(slopeBias, map.TexelSize());
        const double x0 = std::floor(cx);
        const double y0 = std::floor(cy);
        bool around = map.TexelSize() > 0.0 && x0 >= 0.0 && y0 >= 0.0 && x0 + 1.0 < map.GetWidth() &&
                      y0 + 1.0 < map.GetHeight();
        for (int32_t k = 0; k < 4 && around; ++k) {
            const float first = map.PixelAt(static_cast<int32_t>(x0) + (k & 1), static_cast<int32_t>(y0) + (k >> 1))[1];
            around = first > 0.00001f && limit > first;
        }
        behindFirst = behindFirst || around;
    }
    const double tapBias = behindFirst || !(slopeBias >= 0.0) ? bias : bias + slopeBias;
    auto occlusion = [&](int32_t tx, int32_t ty) -> double {
        if (tx < 0 || ty < 0 || tx >= map.GetWidth() || ty >= map.GetHeight()) return 0.0;
        const float* pixel = map.PixelAt(tx, ty);
        const double carried = std::min(perColumn * (tx - cx) + perRow * (ty - cy), 0.0);
        const double expected = depth + (behindFirst ? std::max(carried, 0.0) : carried);
        if (pixel[0] > 0.00001f && expected > pixel[0] + tapBias) return pixel[3];
        return pixel[1] > 0.00001f && expected > pixel[1] + tapBias ? pixel[3] : 0.0;
    };
    const double reach = map.FilterReach();
    const double step = std::max(1.0, reach / 3);
    const auto taps = static_cast<int32_t>(std::ceil(reach / step));
    std::vector<double> weights;
    double total = 0.0;
    for (int32_t i = -taps; i <= taps; ++i) {
        const double d = i * step / reach;
        weights.push_back(std::exp2(-2.0 * d * d));
        total += weights.back();
    }
    for (double& weight : weights) weight /= total;
    double sum = 0.0;
    for (int32_t j = -taps; j <= taps; ++j) {
        double row = 0.0;
        for (int32_t i = -taps; i <= taps; ++i) {
            const double px = cx + i * step;
            const double py = cy + j * step;
            const double ax = px - std::floor(px);
            const double ay = py - std::floor(py);
            const auto x0 = static_cast<int32_t>(std::floor(px));
            const auto y0 = static_cast<int32_t>(std::floor(py));
            row += weights[static_cast<size_t>(i + taps)] *
                   ((1.0 - ax) * (1.0 - ay) * occlusion(x0, y0) + ax * (1.0 - ay) * occlusion(x0 + 1, y0) +
                    (1.0 - ax) * ay * occlusion(x0, y0 + 1) + ax * ay * occlusion(x0 + 1, y0 + 1));
        }
        sum += weights[static_cast<size_t>(j + taps)] * row;
    }
    return 1.0 - sum;
}

// Writes every pixel of a map as `texel` says, as a depth render would, then summarises it.
template <class Texel>
static void FillShadowMap(ShadowMap& map, const Texel& texel) {
    for (int32_t y = 0; y < map.GetHeight(); ++y) {
        for (int32_t x = 0; x < map.GetWidth(); ++x) {
            texel(x, y, map.PixelAt(x, y));
            map.WidenPixelBounds(x, y);
        }
    }
    map.SummariseDepths();
}

TEST_F(ShadowMapTest, SoftLookupsMatchTheTapByTapFilter) {
    // Taps one texel apart, between texels, and too wide for the window tested once.
    for (const int32_t softness : {2, 3, 4, 6, 8, 12}) {
        SCOPED_TRACE(softness);
        fixture.light->SetShadowSoftness(softness);
        constexpr int32_t kSide = 48;
        ShadowMap map(*fixture.light, kSide, kSide, -1, false);
        std::mt19937 rng(static_cast<unsigned>(softness));
        std::uniform_real_distribution<float> jitter(0.0f, 0.5f);
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                float* pixel = map.PixelAt(x, y);
                if (x >= 14 && x < 30 && y >= 16 && y < 28) {
                    // A part-transparent caster over a floor.
                    pixel[0] = 10.0f + jitter(rng);
                    pixel[1] = 10.0f;
                    pixel[3] = (x + 2 * y) % 7 == 0 ? 0.25f : 1.0f;
                } else if ((x * 5 + y) % 13 != 0) {
                    // The floor alone, sloping away from the light.
                    pixel[1] = 20.0f + 0.1f * x;
                    pixel[3] = 1.0f;
                }
                map.WidenPixelBounds(x, y);
            }
        }
        map.SummariseDepths();
        std::uniform_real_distribution<double> place(-3.0, kSide + 3.0), slope(-0.2, 0.2), depth(5.0, 26.0);
        int32_t partial = 0;
        for (int n = 0; n < 4000; ++n) {
            const double x = place(rng), y = place(rng), d = depth(rng);
            const double perColumn = n % 4 == 0 ? 0.0 : slope(rng);
            const double perRow = n % 4 == 0 ? 0.1 : slope(rng);
            const double expected = SoftLookupTapByTap(map, x, y, d, perColumn, perRow);
            ASSERT_EQ(map.ShadowFactorOnSurface(x, y, d, perColumn, perRow), expected)
                << "lookup " << n << " at " << x << "," << y << " depth " << d;
            partial += expected > 0.0 && expected < 1.0;
        }
        EXPECT_GT(partial, 200) << "lookups across shadow edges";

        // Receivers on the floor, just in front of it or just behind: the floor's own texels
        // lie in front of half the window of a lit one, and only its plane tells the two apart.
        std::uniform_real_distribution<double> offset(-0.02, 0.03);
        int32_t lit = 0, dark = 0;
        for (int n = 0; n < 2000; ++n) {
            const double x = place(rng), y = place(rng);
            // Texel t holds the floor's depth at its centre, t + 0.5.
            const double d = 20.0 + 0.1 * (x - 0.5) + offset(rng);
            const double expected = SoftLookupTapByTap(map, x, y, d, 0.1, 0.0);
            ASSERT_EQ(map.ShadowFactorOnSurface(x, y, d, 0.1, 0.0), expected)
                << "floor lookup " << n << " at " << x << "," << y << " depth " << d;
            lit += expected == 1.0;
            dark += expected < 1.0;
        }
        EXPECT_GT(lit, 500);
        EXPECT_GT(dark, 100);
    }
}

// A curved surface the light grazes, seen from its hollow side: the texels around a
// receiver on it lie in front of its own tangent plane, a little more at each texel further
// out. It is lit, hard or soft, and not in stripes; a receiver some way behind that surface
// is still in its shadow.
TEST_F(ShadowMapTest, CurvedSurfacesTheLightGrazesDoNotShadowThemselves) {
    constexpr int32_t kSide = 48;
    auto surface = [](double x) { return 200.0 - 0.15 * (x - 4.0) * (x - 4.0); };
    auto slope = [](double x) { return -0.3 * (x - 4.0); };
    for (const int32_t softness : {1, 4}) {
        SCOPED_TRACE(softness);
        fixture.light->SetShadowSoftness(softness);
        ShadowMap map(*fixture.light, kSide, kSide, -1, false);
        FillShadowMap(map, [&](int32_t x, int32_t, float* pixel) {
            pixel[0] = 0.0f;
            pixel[1] = static_cast<float>(surface(x + 0.5));
            pixel[3] = 1.0f;
        });
        int32_t striped = 0, shadowed = 0, count = 0;
        for (double x = 14.1; x < 34.0; x += 0.37) {
            for (const double y : {12.5, 24.25, 30.75}) {
                striped += map.ShadowFactorOnSurface(x, y, surface(x), slope(x), 0.0) < 1.0;
                shadowed += map.ShadowFactorOnSurface(x, y, surface(x) + 5.0, slope(x), 0.0) < 0.5;
                count += 1;
            }
        }
        EXPECT_EQ(striped, 0) << "of " << count;
        EXPECT_EQ(shadowed, count);
    }
}

// A receiver steep to the light a little behind the first surface of its own texel, with
// the next surface far behind that (the texel meets its own body): up to what its plane
// climbs over half a texel, at most a texel's width, it lies on that body and keeps its
// plane's slack, as where a facet's crease on a curved wall the light grazes parts from the
// receiver's plane by more than half a texel's width. Further behind, or behind the
// midpoint to the next surface (a floor half a unit in front of a letter's foot), it is in
// something else's shadow.
TEST_F(ShadowMapTest, ReceiversOnTheirOwnBodyKeepTheirPlanesSlack) {
    fixture.light->SetShadowSoftness(4);
    constexpr int32_t kSide = 40;
    ShadowMap map(*fixture.light, kSide, kSide, -1, false);
    const double texel = map.TexelSize();
    struct Case {
        const char* name;
        double behind;     // beyond the first surface, in texel widths
        double next;       // the next surface beyond the first, in texel widths
        double climb;      // what the plane climbs over half a texel, in texel widths
        bool lit;
    };
    const Case cases[] = {
        {"a crease three quarters of a texel in front", 0.75, 40.0, 2.0, true},
        {"a quarter of a texel, a shallow plane", 0.25, 40.0, 0.3, true},
        {"beyond a texel's width", 1.5, 40.0, 2.0, false},
        {"beyond what the plane climbs", 0.75, 40.0, 0.5, false},
        {"behind the midpoint to the next surface", 0.75, 1.0, 2.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float first = 100.0f;
        const auto middle = static_cast<float>(first + 0.5 * c.next * texel);
        FillShadowMap(map, [&](int32_t, int32_t, float* pixel) {
            pixel[0] = middle;
            pixel[1] = first;
            pixel[3] = 1.0f;
        });
        // At a texel's centre, the plane nearer the light leftwards.
        const double depth = first + c.behind * texel;
        const double perColumn = 2.0 * c.climb * texel;
        const double factor = map.ShadowFactorOnSurface(20.5, 20.5, depth, perColumn, 0.0);
        EXPECT_EQ(factor, SoftLookupTapByTap(map, 20.5, 20.5, depth, perColumn, 0.0));
        EXPECT_EQ(factor == 1.0, c.lit) << factor;
    }
}

// A caster one texel wide in the last column of a map whose width ends inside a summary
// block: the summary must keep it, or the receivers behind it would be taken for lit
// without their taps.
TEST_F(ShadowMapTest, SummaryKeepsTheLastTexelsOfARow) {
    fixture.light->SetShadowSoftness(4);
    for (const int32_t side : {61, 62, 63}) {
        SCOPED_TRACE(side);
        ShadowMap map(*fixture.light, side, side, -1, false);
        FillShadowMap(map, [side](int32_t x, int32_t, float* pixel) {
            const bool caster = x == side - 1;
            pixel[0] = caster ? 10.0f : 0.0f;
            pixel[1] = caster ? 10.0f : 20.0f;
            pixel[3] = 1.0f;
        });
        int32_t shaded = 0;
        for (double y = side - 6.5; y < side; y += 0.75) {
            for (double x = side - 6.5; x < side; x += 0.75) {
                const double expected = SoftLookupTapByTap(map, x, y, 15.0, 0.0, 0.0);
                ASSERT_EQ(map.ShadowFactorOnSurface(x, y, 15.0, 0.0, 0.0), expected) << "at " << x << "," << y;
                shaded += expected < 1.0;
            }
        }
        EXPECT_GT(shaded, 20);
    }
}

// Receivers on faces steep to the light or with slopes that are not numbers: the window test
// decides from its blocks' corners, and must leave to the taps every window they darken.
TEST_F(ShadowMapTest, SteepAndUndefinedSlopesMatchTheTapByTapFilter) {
    fixture.light->SetShadowSoftness(6);
    constexpr int32_t kSide = 40;
    ShadowMap map(*fixture.light, kSide, kSide, -1, false);
    FillShadowMap(map, [](int32_t x, int32_t y, float* pixel) {
        // A caster rising steeply across the map over a floor falling the other way.
        const bool caster = x >= 12 && x < 28 && y >= 10 && y < 30;
        pixel[0] = caster ? 4.0f + 0.5f * static_cast<float>(x) : 0.0f;
        pixel[1] = caster ? pixel[0] : 30.0f - 0.25f * static_cast<float>(y);
        pixel[3] = 1.0f;
    });
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Slopes {
        double perColumn;
        double perRow;
    };
    const Slopes cases[] = {{0.5, 0.0},  {-0.5, 0.0}, {0.0, -0.25}, {0.0, 0.25}, {3.0, -3.0},
                            {-3.0, 3.0}, {inf, 0.0},  {-inf, 0.1},  {0.0, inf},  {nan, 0.0},
                            {1e300, -1e300}};
    for (const Slopes& c : cases) {
        SCOPED_TRACE(testing::Message() << c.perColumn << "," << c.perRow);
        int32_t lit = 0, shaded = 0;
        for (double y = 2.25; y < kSide - 2; y += 1.5) {
            for (double x = 2.5; x < kSide - 2; x += 1.25) {
                for (const double depth : {6.0, 11.0, 17.0, 24.0, 31.0}) {
                    const double expected = SoftLookupTapByTap(map, x, y, depth, c.perColumn, c.perRow);
                    ASSERT_EQ(map.ShadowFactorOnSurface(x, y, depth, c.perColumn, c.perRow), expected)
                        << "at " << x << "," << y << " depth " << depth;
                    lit += expected == 1.0;
                    shaded += expected < 1.0;
                }
            }
        }
        EXPECT_GT(lit, 0);
        // A slope that is not a number fails every depth comparison: lit throughout.
        if (!std::isnan(c.perColumn)) {
            EXPECT_GT(shaded, 0);
        }
    }
}

// Receivers behind a gap-free opaque caster or floor: where every texel a window reaches is
// fully dark, the lookup blends ones without testing them; the factors stay those of the
// tap-by-tap filter, also beside a part-transparent texel and at the caster's edge.
TEST_F(ShadowMapTest, FullyShadowedLookupsMatchTheTapByTapFilter) {
    fixture.light->SetShadowSoftness(4);
    constexpr int32_t kSide = 64;
    ShadowMap map(*fixture.light, kSide, kSide, -1, false);
    FillShadowMap(map, [](int32_t x, int32_t y, float* pixel) {
        const bool caster = x >= 16 && x < 48 && y >= 16 && y < 48;
        pixel[0] = caster ? 10.0f : 0.0f;
        pixel[1] = caster ? 10.0f : 20.0f + 0.05f * x;
        pixel[3] = x == 40 && y == 40 ? 0.5f : 1.0f;
    });
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> place(4.0, kSide - 4.0), slope(-0.2, 0.2);
    int32_t black = 0;
    for (int n = 0; n < 3000; ++n) {
        const double x = place(rng), y = place(rng);
        const double depth = n % 3 == 0 ? 15.0 : 30.0;
        const double perColumn = n % 5 == 0 ? 0.0 : slope(rng);
        const double perRow = slope(rng);
        const double expected = SoftLookupTapByTap(map, x, y, depth, perColumn, perRow);
        ASSERT_EQ(map.ShadowFactorOnSurface(x, y, depth, perColumn, perRow), expected)
            << "lookup " << n << " at " << x << "," << y << " depth " << depth;
        black += expected < 1e-9;
    }
    EXPECT_GT(black, 1000) << "windows wholly in shadow";
}

// Receivers sloping steeply away from the light, at or a little behind a floor at the
// lookup point, beside a nearer step that lies in front of their planes. Carried to the
// centre of its own texel, a receiver's plane runs beyond the floor there from left of the
// centre, but that says nothing of what stands in front of the receiver (it may lie on the
// floor's own body): one level with the floor at its point is lit. Behind the floor at its
// point, or with its plane carried towards the light still behind it, the receiver lies
// behind the first surface of its own texel, expects itself at its depth on every texel and
// the step darkens it. Every block of the window lets a receiver pass as long as it is not
// behind that surface, and only its own texel says whether it is.
TEST_F(ShadowMapTest, ReceiversBehindTheFirstSurfaceOfTheirOwnTexel) {
    fixture.light->SetShadowSoftness(6);
    constexpr int32_t kSide = 40;
    ShadowMap map(*fixture.light, kSide, kSide, -1, false);
    FillShadowMap(map, [](int32_t x, int32_t, float* pixel) {
        // Columns 0-7 (one block) a step nearer than the floor.
        pixel[0] = 0.0f;
        pixel[1] = x < 8 ? 190.0f : 200.0f;
        pixel[3] = 1.0f;
    });
    const double bias = 1e-3 + 1e-5 * 200.0 + 0.05 * map.TexelSize();
    ASSERT_LT(bias, 1.0) << "the step lies far beyond the bias";
    // Lookups in column 12: their windows reach back to column 6, over the step.
    int32_t dark = 0, litOnTheFloor = 0;
    for (const double depth : {200.0, 202.0}) {
        for (const double perColumn : {5.0, 10.0}) {
            for (const double x : {12.01, 12.2, 12.4, 12.45, 12.5, 12.7, 12.9}) {
                // How far beyond the floor the receiver lies at its texel's centre, its plane
                // carried there towards the light only.
                const double behind = depth - 200.0 + std::min(perColumn * (12.5 - x), 0.0);
                SCOPED_TRACE(testing::Message() << depth << " " << x << " " << perColumn << " " << behind);
                for (const double y : {12.3, 20.5, 27.9}) {
                    const double expected = SoftLookupTapByTap(map, x, y, depth, perColumn, 0.0);
                    ASSERT_EQ(map.ShadowFactorOnSurface(x, y, depth, perColumn, 0.0), expected) << "row " << y;
                    const bool shaded = expected < 1.0;
                    EXPECT_EQ(shaded, behind > bias) << "row " << y;
                    dark += shaded;
                    litOnTheFloor += !shaded && depth == 200.0 && x < 12.5;
                }
            }
        }
    }
    EXPECT_GT(dark, 10);
    EXPECT_EQ(litOnTheFloor, 2 * 4 * 3);
}

// An opaque depth pass writes its rows from each pixel's two depths and summarises them as
// it goes: the pixels are the midpoint and the nearest depth, and every soft lookup answers
// as on the same pixels summarised whole; on maps whose sides end inside a block, with
// pixels nothing covers and pixels with one surface only; and where a rectangle written
// and summarised apart holds part-transparent texels, after which lookups read the
// opacities of the depth rows too.
TEST_F(ShadowMapTest, DepthRowsSummariseAsTheWholeImage) {
    fixture.light->SetShadowSoftness(4);
    constexpr float kNone = std::numeric_limits<float>::infinity();
    for (const auto& [side, translucentTile] :
         {std::pair{48, false}, std::pair{45, false}, std::pair{43, false}, std::pair{46, true},
          std::pair{41, true}}) {
        SCOPED_TRACE(testing::Message()
                     << side << (translucentTile ? " with a part-transparent rectangle" : ""));
        if (translucentTile) {
            // The images the map below takes hold opacities of 0 where it writes none.
            ShadowMap earlier(*fixture.light, side, side, -1, false);
            FillShadowMap(earlier, [](int32_t, int32_t, float* pixel) { pixel[0] = pixel[1] = 5.0f; });
        }
        std::mt19937 rng(static_cast<unsigned>(side));
        std::uniform_real_distribution<float> depth(10.0f, 30.0f), gap(0.001f, 5.0f), kind(0.0f, 1.0f);
        std::vector<float> nearest(static_cast<size_t>(side) * side), separated(nearest.size());
        for (size_t k = 0; k < nearest.size(); ++k) {
            const float pick = kind(rng);
            // A slope with bumps; a quarter with one surface, a tenth with none.
            nearest[k] =
                pick < 0.1f ? kNone : 10.0f + 0.2f * static_cast<float>(k % side) + depth(rng) * 0.05f;
            separated[k] = pick < 0.35f ? kNone : nearest[k] + gap(rng);
        }
        ShadowMap rows(*fixture.light, side, side, -1, false);
        rows.BeginSummary();
        // Rectangles 16 texels a side, as tiles of a pass come, the last ones cut by the
        // edge; the one from (16, 16) written apart when it is part-transparent.
        for (int32_t y0 = 0; y0 < side; y0 += 16) {
            for (int32_t x0 = 0; x0 < side; x0 += 16) {
                const int32_t x1 = std::min(x0 + 15, side - 1);
                const int32_t y1 = std::min(y0 + 15, side - 1);
                const bool apart = translucentTile && x0 == 16 && y0 == 16;
                for (int32_t y = y0; y <= y1; ++y) {
                    const size_t at = static_cast<size_t>(y) * side + x0;
                    const auto [first, last] =
                        apart ? std::pair{-1, -1}
                              : rows.WriteDepthRow(y, x0, x1, &nearest[at], &separated[at]);
                    int32_t wantFirst = -1, wantLast = -1;
                    for (int32_t x = x0; x <= x1; ++x) {
                        const size_t k = static_cast<size_t>(y) * side + x;
                        float* pixel = rows.PixelAt(x, y);
                        const float midpoint =
                            separated[k] == kNone ? 0.0f : (nearest[k] + separated[k]) / 2.0f;
                        const float front = nearest[k] == kNone ? 0.0f : nearest[k];
                        rows.WidenPixelBounds(x, y);
                        if (apart) {
                            pixel[0] = midpoint;
                            pixel[1] = front;
                            pixel[2] = 0.0f;
                            pixel[3] = (x + y) % 3 == 0 ? 0.5f : 1.0f;
                            continue;
                        }
                        ASSERT_TRUE(pixel[0] == midpoint && pixel[1] == front && pixel[2] == 0.0f &&
                                    pixel[3] == 1.0f)
                            << "texel " << x << "," << y;
                        if (midpoint > 0.0f) wantLast = x;
                        if (midpoint > 0.0f && wantFirst < 0) wantFirst = x;
                    }
                    if (apart) continue;
                    EXPECT_EQ(first, wantFirst);
                    EXPECT_EQ(last, wantLast);
                }
                if (apart) rows.SummariseRect(x0, x1, y0, y1);
            }
        }
        ShadowMap whole(*fixture.light, side, side, -1, false);
        std::copy(rows.PixelAt(0, 0), rows.PixelAt(0, 0) + static_cast<size_t>(side) * side * 4u,
                  whole.PixelAt(0, 0));
        std::copy(rows.pixelBounds, rows.pixelBounds + 4, whole.pixelBounds);
        whole.SummariseDepths();
        std::uniform_real_distribution<double> place(-2.0, side + 2.0), slope(-0.4, 0.4),
            lookupDepth(8.0, 45.0);
        int32_t lit = 0, dark = 0;
        for (int n = 0; n < 6000; ++n) {
            const double x = place(rng), y = place(rng), d = lookupDepth(rng);
            const double perColumn = n % 3 == 0 ? 0.2 : slope(rng), perRow = slope(rng);
            const double expected = whole.ShadowFactorOnSurface(x, y, d, perColumn, perRow);
            ASSERT_EQ(rows.ShadowFactorOnSurface(x, y, d, perColumn, perRow), expected)
                << "lookup " << n << " at " << x << "," << y << " depth " << d;
            lit += expected == 1.0;
            dark += expected < 1.0;
        }
        EXPECT_GT(lit, 500);
        EXPECT_GT(dark, 500);
    }
}

// A map's image may be one a map of the same size used before: it starts empty all the same.
TEST_F(ShadowMapTest, ImageStartsEmptyAfterAnEarlierMap) {
    for (int round = 0; round < 3; ++round) {
        ShadowMap map(*fixture.light, 16, 16, -1, false);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) {
                float* pixel = map.PixelAt(x, y);
                ASSERT_TRUE(pixel[0] == 0.0f && pixel[1] == 0.0f && pixel[2] == 0.0f && pixel[3] == 0.0f)
                    << "round " << round << " pixel " << x << "," << y;
                for (int c = 0; c < 4; ++c) pixel[c] = 5.0f;
            }
        }
    }
}

// The store of ended maps' images keeps a frame's worth for three shadow-casting lights at
// the default side, so that the next frame's maps need no fresh memory; and a summary
// never comes back as another map's pixels, though a map of half the rows (and the pad's few
// columns more) has as many.
TEST_F(ShadowMapTest, SpareImagesHoldThreeLightsAndKeepTheirKinds) {
    constexpr int32_t kSide = 1024;
    // At least: the summary's rows may hold a few texels more than the width. Pixels, the
    // nearer depths, the opacities, and the first and midpoint depths side by side.
    constexpr size_t kMapBytes = size_t{kSide} * kSide * (4 + 1 + 1 + 2) * sizeof(float);
    auto makeFrame = [&] {
        std::vector<std::unique_ptr<ShadowMap>> maps;
        for (int k = 0; k < 3; ++k) {
            maps.push_back(std::make_unique<ShadowMap>(*fixture.light, kSide, kSide, -1, false));
            maps.back()->SummariseDepths();
        }
        return maps;
    };
    makeFrame();
    const size_t held = ShadowMap::SpareImageBytes();
    ASSERT_GE(held, 3 * kMapBytes) << "every image of the frame was kept";
    {
        auto maps = makeFrame();
        EXPECT_LE(ShadowMap::SpareImageBytes(), held - 3 * kMapBytes) << "the next frame took them all";
    }
    EXPECT_EQ(ShadowMap::SpareImageBytes(), held);

    // The store now holds summary planes of 1024 rows of 1032 floats (their rows padded by
    // eight texels): a 1032 x 256 map, whose pixels are as many floats, takes none.
    ShadowMap quarterRows(*fixture.light, kSide + 8, kSide / 4, -1, false, {}, ShadowMap::ImageStart::Uncleared);
    EXPECT_EQ(ShadowMap::SpareImageBytes(), held);
}

// Once its depth render is summarised a map lets go of its pixels, and in a frame held to
// its memory of its texels' nearer depths and of the opacities no lookup reads: every
// lookup answers as it did from the pixels, hard and soft (also the wide soft windows the
// taps cross texel by texel), translucent and spot. A map so left is kept for the light's
// next frame, which takes it over and answers the same.
TEST_F(ShadowMapTest, LookupsAnswerAlikeOnceThePixelsGo) {
    struct Case {
        const char* name;
        int32_t softness;
        bool memoryBound;
        bool translucent;  ///< the cube at half opacity, with transparent shadows
        bool spot;
    };
    const Case kCases[] = {
        {"hard", 0, false, false, false},
        {"hard, memory bound", 0, true, false, false},
        {"soft", 4, false, false, false},
        {"soft, memory bound", 4, true, false, false},
        {"soft wider than a window, memory bound", 12, true, false, false},
        {"translucent soft, memory bound", 3, true, true, false},
        {"translucent hard, memory bound", 0, true, true, false},
        {"spot, memory bound", 3, true, false, true},
    };
    struct Lookup {
        double x, y, depth, perColumn, perRow;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        CubeScene scene;
        ShadowSettings().shadowsHaveTransparency = c.translucent;
        if (c.translucent) scene.cube->SetOpacity(0.5);
        if (c.spot) {
            scene.light->SetType(LightType::Spot);
            scene.light->SetSpotAngles(20.0, 35.0);
        }
        scene.light->SetShadowSoftness(c.softness);
        ViewRenderState state = scene.State(160, 120, 1);
        state.shadowMapSize = 203;
        bool aborted = false;
        std::unique_ptr<ShadowMap> map =
            RenderLightShadowImage(scene.scene, *scene.light, state, scene.shader, aborted, nullptr);
        ShadowSettings().shadowsHaveTransparency = false;
        ASSERT_TRUE(map != nullptr && !aborted);
        ASSERT_TRUE(map->HasPixels());
        EXPECT_EQ(map->HasPartialAlpha(), c.translucent);
        // Receivers on and behind the first surfaces, sloping either way, over what the
        // pass wrote and a little beyond.
        std::mt19937 rng(7);
        std::uniform_real_distribution<double> placeX(map->pixelBounds[0] - 3.0, map->pixelBounds[1] + 3.0),
            placeY(map->pixelBounds[2] - 3.0, map->pixelBounds[3] + 3.0), slope(-0.3, 0.3), behind(-0.5, 60.0);
        std::vector<Lookup> lookups;
        std::vector<double> before;
        int32_t lit = 0, dark = 0;
        for (int n = 0; n < 4000; ++n) {
            const Lookup l{placeX(rng), placeY(rng), 0.0, slope(rng), slope(rng)};
            const auto tx = static_cast<int32_t>(std::clamp(l.x, 0.0, 202.0));
            const auto ty = static_cast<int32_t>(std::clamp(l.y, 0.0, 202.0));
            // The texel's first surface, else its midpoint (maps of transparent shadows keep
            // no first surface), else the middle of the scene.
            const float* pixel = map->PixelAt(tx, ty);
            const double stored = pixel[1] > 0.0f ? pixel[1] : pixel[0] > 0.0f ? pixel[0] : 50.0;
            lookups.push_back(l);
            lookups.back().depth = stored + (n % 4 == 0 ? 0.0 : behind(rng));
            const Lookup& at = lookups.back();
            before.push_back(map->ShadowFactorOnSurface(at.x, at.y, at.depth, at.perColumn, at.perRow));
            before.push_back(map->ShadowFactorAt(tx, ty, at.depth));
            lit += before[before.size() - 2] == 1.0;
            dark += before[before.size() - 2] < 1.0;
        }
        EXPECT_GT(lit, 200);
        EXPECT_GT(dark, 200);
        auto expectAlike = [&](const ShadowMap& answering, const char* when) {
            int32_t differ = 0;
            for (size_t n = 0; n < lookups.size(); ++n) {
                const Lookup& l = lookups[n];
                const auto tx = static_cast<int32_t>(std::clamp(l.x, 0.0, 202.0));
                const auto ty = static_cast<int32_t>(std::clamp(l.y, 0.0, 202.0));
                const double onSurface = answering.ShadowFactorOnSurface(l.x, l.y, l.depth, l.perColumn, l.perRow);
                const double atTexel = answering.ShadowFactorAt(tx, ty, l.depth);
                if (onSurface == before[2 * n] && atTexel == before[2 * n + 1]) continue;
                if (++differ <= 3)
                    ADD_FAILURE() << when << ": lookup " << n << " at " << l.x << "," << l.y << " depth " << l.depth
                                  << " gives " << onSurface << ", " << atTexel << " instead of " << before[2 * n]
                                  << ", " << before[2 * n + 1];
            }
            EXPECT_EQ(differ, 0) << when;
        };
        map->ReleasePixels(c.memoryBound);
        EXPECT_FALSE(map->HasPixels());
        expectAlike(*map, "without the pixels");
        if (c.translucent || c.spot) continue;
        // The next frame's pass of the light, from the same triangles, takes the map over.
        ShadowMap::Keep(*scene.light, std::move(map));
        std::unique_ptr<ShadowMap> next =
            RenderLightShadowImage(scene.scene, *scene.light, state, scene.shader, aborted, nullptr);
        ASSERT_TRUE(next != nullptr && !aborted);
        EXPECT_FALSE(next->HasPixels()) << "the kept map was rendered again";
        expectAlike(*next, "taken over by the next frame");
    }
}

// The shadow pass draws into an image an earlier map of the same size left behind, without
// clearing it first: whatever that map held, every pixel comes out the same, also the empty
// ones where no triangle falls (the ground hidden, the map spanning it all the same).
TEST_F(ShadowMapTest, ShadowPassOverwritesWhatAnEarlierMapLeft) {
    ViewRenderState state = fixture.State(160, 120, 1);
    constexpr int32_t kSide = 96;
    state.shadowMapSize = kSide;
    const size_t floats = static_cast<size_t>(kSide) * kSide * 4u;
    for (const double groundOpacity : {1.0, 0.0}) {
        SCOPED_TRACE(groundOpacity);
        fixture.ground->SetOpacity(groundOpacity);
        std::vector<float> images[2];
        for (const int leftover : {0, 1}) {
            {
                std::vector<std::unique_ptr<ShadowMap>> earlier;
                for (int k = 0; k < 4; ++k) {
                    earlier.push_back(std::make_unique<ShadowMap>(*fixture.light, kSide, kSide, -1, false));
                    std::fill(earlier.back()->PixelAt(0, 0), earlier.back()->PixelAt(0, 0) + floats, 7.5f * leftover);
                }
            }
            bool aborted = false;
            std::unique_ptr<ShadowMap> map =
                RenderLightShadowImage(fixture.scene, *fixture.light, state, fixture.shader, aborted, nullptr);
            ASSERT_TRUE(map != nullptr && !aborted);
            images[leftover].assign(map->PixelAt(0, 0), map->PixelAt(0, 0) + floats);
        }
        EXPECT_EQ(images[0], images[1]);
        int32_t firstSurfaces = 0;
        for (size_t k = 1; k < floats; k += 4) firstSurfaces += images[0][k] > 0.0f ? 1 : 0;
        EXPECT_GT(firstSurfaces, 0);
        if (groundOpacity == 0.0) {
            EXPECT_LT(firstSurfaces, kSide * kSide / 2) << "most of the image is empty";
        }
    }
    fixture.ground->SetOpacity(1.0);
}

TEST(NearClip, CutsTrianglesAtTheNearPlane) {
    Point3 out[4];
    EXPECT_EQ(ClipTriangleToNear(1.0, {0, 0, -5}, {1, 0, -5}, {0, 1, -5}, out), 3);
    EXPECT_EQ(ClipTriangleToNear(1.0, {0, 0, -0.5}, {1, 0, -0.5}, {0, 1, -0.2}, out), 0);
    // One corner behind the plane: a quadrilateral whose new corners lie on it.
    ASSERT_EQ(ClipTriangleToNear(1.0, {0, 0, 0}, {1, 0, -3}, {0, 1, -3}, out), 4);
    // Emitted as: crossing p0-p2, crossing p1-p0, p1, p2.
    EXPECT_DOUBLE_EQ(out[0].z, -1.0);
    EXPECT_DOUBLE_EQ(out[1].z, -1.0);
    EXPECT_DOUBLE_EQ(out[2].x, 1.0);
    // Two corners behind: one triangle (crossing p0-p2, p0, crossing p1-p0).
    ASSERT_EQ(ClipTriangleToNear(1.0, {0, 0, -3}, {1, 0, 0}, {0, 1, 0}, out), 3);
    EXPECT_DOUBLE_EQ(out[0].z, -1.0);
    EXPECT_DOUBLE_EQ(out[1].z, -3.0);
    EXPECT_DOUBLE_EQ(out[2].z, -1.0);
}

TEST(ScreenTileGrid, TileLayoutAndCrop) {
    CubeScene fixture;
    ViewRenderState state = fixture.State(1920, 1080, 3);
    ScreenTileGrid grid;
    ASSERT_TRUE(BuildScreenTiles(grid, fixture.scene, state, *fixture.camera, false, fixture.shader, nullptr));
    EXPECT_EQ(grid.ColumnCount(), 4);
    // Level 3: 8 output rows a tile (1080 = 135 × 8).
    EXPECT_EQ(grid.RowCount(), 135);
    const ScreenTile& last = *grid.TileAt(3 * 135);
    EXPECT_EQ((last.x1 - last.x0 + 1) / 3, 384);
    EXPECT_EQ((last.y1 - last.y0 + 1) / 3, 8);
    // Level 1 (and every shadow pass): 16 rows a tile (1080 = 67 × 16 + 8).
    ScreenTileGrid single;
    ASSERT_TRUE(BuildScreenTiles(single, fixture.scene, fixture.State(1920, 1080, 1), *fixture.camera, false,
                                 fixture.shader, nullptr));
    EXPECT_EQ(single.RowCount(), 68);
    EXPECT_EQ(single.TileAt(0)->y1 - single.TileAt(0)->y0 + 1, 16);

    // A crop in output pixels around the cube keeps the cube's triangles (compared on the
    // supersampled screen, so the rectangle is scaled by the level).
    ViewRenderState cropped = fixture.State(320, 240, 3);
    cropped.cropEnabled = true;
    cropped.cropRect = qvRect(140, 100, 200, 170);
    ScreenTileGrid croppedGrid;
    PointerArray projected{10};
    ASSERT_TRUE(BuildScreenTiles(croppedGrid, fixture.scene, cropped, *fixture.camera, false, fixture.shader, &projected));
    bool cubeKept = false;
    for (const int32_t t : croppedGrid.nonEmpty) {
        const ScreenTile& tile = *croppedGrid.TileAt(t);
        for (int32_t k = 0; k < tile.TriangleCount(); ++k) cubeKept = cubeKept || tile.Face(k).objectIndex == 1;
    }
    EXPECT_TRUE(cubeKept);
}

TEST(ScreenTileGrid, ObjectIndicesBeyondSixteenBits) {
    CubeScene fixture;
    ViewRenderState state = fixture.State(64, 48, 1);
    ScreenTileGrid grid;
    ASSERT_TRUE(BuildScreenTiles(grid, fixture.scene, state, *fixture.camera, false, fixture.shader, nullptr));
    for (auto& tile : grid.tiles) tile = std::make_unique<ScreenTile>(grid, tile->x0, tile->x1, tile->y0, tile->y1);
    ASSERT_TRUE(ProjectObject(grid, *fixture.cube, 70000, fixture.shader));
    bool found = false;
    for (auto& tile : grid.tiles) {
        for (int32_t k = 0; k < tile->TriangleCount(); ++k) {
            EXPECT_EQ(tile->Face(k).objectIndex, 70000);
            found = true;
        }
    }
    EXPECT_TRUE(found);
}

// A pass cut into bands of tile rows holds in each band's tiles what one whole pass holds
// in them, triangle for triangle, in the same order and with the same planes, and nothing
// in the other rows: the ground reaches every band, and its triangles outside a band are
// only noted there, so each band must find them again.
TEST(ScreenTileGrid, BandsHoldWhatTheWholePassHoldsInTheirRows) {
    CubeScene fixture;
    const ViewRenderState state = fixture.State(320, 240, 3);
    ScreenTileGrid whole;
    PointerArray wholeProjected{10};
    ASSERT_TRUE(BuildScreenTiles(whole, fixture.scene, state, *fixture.camera, false, fixture.shader, &wholeProjected));
    const int32_t rows = whole.RowCount();
    ASSERT_EQ(rows, 30);
    int64_t wholeTriangles = 0;
    for (int32_t t = 0; t < whole.AllTileCount(); ++t) wholeTriangles += whole.TileAt(t)->TriangleCount();
    ASSERT_GT(wholeTriangles, 0);
    FragmentScratch scratch;
    for (const int32_t bands : {1, 2, 7, 30, 1000}) {
        SCOPED_TRACE(bands);
        ScreenTileGrid grid;
        grid.bandCount = bands;
        PointerArray projected{10};
        ASSERT_TRUE(BuildScreenTiles(grid, fixture.scene, state, *fixture.camera, false, fixture.shader, &projected));
        // The first band projects every object, whatever rows it reaches.
        EXPECT_EQ(projected.Count(), wholeProjected.Count());
        const int32_t bandRows = (rows + std::min(bands, rows) - 1) / std::min(bands, rows);
        int32_t nextRow = 0;
        int64_t triangles = 0;
        double progress = -1.0;
        do {
            // The progress through the pass climbs on from band to band; in one band it is the
            // tile's place among the band's tiles.
            for (int32_t t = 0; t < grid.TileCount(); ++t) {
                const auto [done, total] = grid.PassProgress(t);
                ASSERT_GT(total, 0);
                EXPECT_GE(double(done) / total, progress) << "tile " << t << " of the band from row " << nextRow;
                progress = double(done) / total;
                if (bands == 1) EXPECT_EQ(std::make_pair(done, total), std::make_pair(t, grid.TileCount()));
            }
            EXPECT_EQ(grid.bandFirstRow, nextRow);
            EXPECT_EQ(grid.bandLastRow, nextRow + bandRows - 1);
            nextRow = grid.bandLastRow + 1;
            for (int32_t t = 0; t < grid.AllTileCount(); ++t) {
                ScreenTile& tile = *grid.TileAt(t);
                const int32_t row = t % rows;
                if (row < grid.bandFirstRow || row > grid.bandLastRow) {
                    EXPECT_TRUE(tile.IsEmpty()) << "tile " << t;
                    continue;
                }
                ScreenTile& reference = *whole.TileAt(t);
                ASSERT_EQ(tile.TriangleCount(), reference.TriangleCount()) << "tile " << t;
                triangles += tile.TriangleCount();
                tile.Prepare(&scratch);
                std::vector<AttributePlanes> planes;
                for (int32_t k = 0; k < tile.TriangleCount(); ++k) planes.push_back(tile.Planes(k));
                reference.Prepare(&scratch);
                for (int32_t k = 0; k < tile.TriangleCount(); ++k) {
                    const FaceRecord& a = tile.Face(k);
                    const FaceRecord& b = reference.Face(k);
                    EXPECT_EQ(std::memcmp(&tile.Triangle(k), &reference.Triangle(k), sizeof(ScreenTriangle)), 0);
                    EXPECT_TRUE(a.element == b.element && a.fan == b.fan && a.objectIndex == b.objectIndex &&
                                a.flags == b.flags && std::memcmp(a.depthPlane, b.depthPlane, sizeof a.depthPlane) == 0)
                        << "tile " << t << " triangle " << k;
                    EXPECT_EQ(std::memcmp(&planes[static_cast<size_t>(k)], &reference.Planes(k), sizeof(AttributePlanes)), 0);
                }
            }
        } while (BucketNextBand(grid, fixture.scene, state, fixture.shader));
        EXPECT_GE(nextRow, rows);
        EXPECT_EQ(triangles, wholeTriangles);
    }
}

// Fragment lists and trees on a one-tile grid at level 3 (a 3 × 3 pixel screen).
class FragmentListTest : public ::testing::Test {
protected:
    void SetUp() override {
        grid.antiAliasLevel = 3;
        grid.nearClip = 0.1;
        grid.farClip = 1000.0;
        grid.perspective = false;
        tile = std::make_unique<ScreenTile>(grid, 0, 8, 0, 8);
        tile->Prepare();
    }
    FragmentRecord Fragment(int32_t code, float depth, bool opaque) {
        FragmentRecord f;
        f.code = code;
        f.depth = depth;
        f.opaque = opaque ? 1 : 0;
        return f;
    }
    std::vector<int32_t> Codes(int32_t x, int32_t y) {
        std::vector<int32_t> codes;
        for (int32_t r = tile->HeadAt(x, y); r >= 0; r = tile->Record(r).next) codes.push_back(tile->Record(r).code);
        return codes;
    }
    ScreenTileGrid grid;
    std::unique_ptr<ScreenTile> tile;
};

TEST_F(FragmentListTest, InsertionOrder) {
    tile->InsertFragment(0, 0, Fragment(1, 5.0f, false));
    tile->InsertFragment(0, 0, Fragment(2, 3.0f, false));
    tile->InsertFragment(0, 0, Fragment(3, 5.0f, false));
    EXPECT_EQ(Codes(0, 0), (std::vector<int32_t>{2, 1, 3})) << "equal depths keep their arrival order";
    tile->InsertFragment(0, 0, Fragment(4, 4.0f, true));
    EXPECT_EQ(Codes(0, 0), (std::vector<int32_t>{2, 4})) << "an opaque fragment cuts off what is behind";
    tile->InsertFragment(0, 0, Fragment(5, 6.0f, false));
    EXPECT_EQ(Codes(0, 0), (std::vector<int32_t>{2, 4}));
    tile->InsertFragment(0, 0, Fragment(6, 1.0f, true));
    EXPECT_EQ(Codes(0, 0), (std::vector<int32_t>{6}));
    tile->InsertFragment(0, 1, Fragment(7, 2000.0f, false));
    EXPECT_TRUE(Codes(0, 1).empty()) << "beyond the far clip";
}

// Tiles prepared one after another on one scratch (as a grid's tiles are) start with empty
// lists, whatever the tile before left there, also where the heads' numbering starts over.
TEST_F(FragmentListTest, ListsStartEmptyTileAfterTile) {
    FragmentScratch shared;
    ScreenTile first(grid, 0, 8, 0, 8);
    ScreenTile second(grid, 0, 5, 0, 2);
    auto codesAt = [](const ScreenTile& t, int32_t x, int32_t y) {
        std::vector<int32_t> codes;
        for (int32_t r = t.HeadAt(x, y); r >= 0; r = t.Record(r).next) codes.push_back(t.Record(r).code);
        return codes;
    };
    for (const int32_t base : {0, INT32_MAX / 2 - 3}) {
        SCOPED_TRACE(base);
        shared.headBase = base;
        first.Prepare(&shared);
        for (int32_t y = 0; y <= 8; ++y) {
            for (int32_t x = 0; x <= 8; ++x) first.InsertFragment(x, y, Fragment(1, 1.0f + x, false));
        }
        first.InsertFragment(4, 4, Fragment(2, 0.5f, false));
        EXPECT_EQ(codesAt(first, 4, 4), (std::vector<int32_t>{2, 1}));
        second.Prepare(&shared);
        second.InsertFragment(2, 1, Fragment(7, 1.0f, true));
        for (int32_t y = 0; y <= 2; ++y) {
            for (int32_t x = 0; x <= 5; ++x)
                EXPECT_EQ(codesAt(second, x, y), (x == 2 && y == 1 ? std::vector<int32_t>{7} : std::vector<int32_t>{}))
                    << x << "," << y;
        }
        first.Prepare(&shared);
        for (int32_t y = 0; y <= 8; ++y) {
            for (int32_t x = 0; x <= 8; ++x) EXPECT_EQ(first.HeadAt(x, y), -1) << x << "," << y;
        }
    }
}

TEST_F(FragmentListTest, TreeWeights) {
    std::vector<FragmentNode> nodes;
    EXPECT_EQ(tile->GatherPixel(1, 1, nodes), -1) << "no fragments, no tree";
    // Pixel (0, 0): four subpixels see surface 0 (with surface 2 behind it), five surface 1.
    for (int32_t i = 0; i < 3; ++i) {
        for (int32_t j = 0; j < 3; ++j) {
            const bool first = i * 3 + j < 4;
            tile->InsertFragment(j, i, Fragment(first ? 0 : 1, first ? 1.0f : 2.0f, false));
            if (first) tile->InsertFragment(j, i, Fragment(2, 5.0f, true));
        }
    }
    const int32_t root = tile->GatherPixel(0, 0, nodes);
    ASSERT_GE(root, 0);
    const FragmentNode& front = nodes[static_cast<size_t>(root)];
    EXPECT_EQ(front.code, 0);
    EXPECT_DOUBLE_EQ(front.weight, 4.0 / 9.0);
    ASSERT_GE(front.other, 0);
    EXPECT_EQ(nodes[static_cast<size_t>(front.other)].code, 1);
    EXPECT_DOUBLE_EQ(nodes[static_cast<size_t>(front.other)].weight, 5.0 / 9.0);
    ASSERT_GE(front.behind, 0);
    EXPECT_EQ(nodes[static_cast<size_t>(front.behind)].code, 2);
    EXPECT_DOUBLE_EQ(nodes[static_cast<size_t>(front.behind)].weight, 4.0 / 9.0);

    // A pixel fully covered by one surface is one node of weight 1.
    for (int32_t i = 3; i < 6; ++i)
        for (int32_t j = 3; j < 6; ++j) tile->InsertFragment(j, i, Fragment(3, 1.0f, true));
    const int32_t full = tile->GatherPixel(1, 1, nodes);
    ASSERT_GE(full, 0);
    EXPECT_EQ(nodes.size(), 1u);
    EXPECT_DOUBLE_EQ(nodes[static_cast<size_t>(full)].weight, 1.0);

    // Lists are cut after their 257th record.
    for (int32_t k = 0; k < 300; ++k) tile->InsertFragment(6, 6, Fragment(4, float(k), false));
    tile->GatherPixel(2, 2, nodes);
    EXPECT_EQ(Codes(6, 6).size(), static_cast<size_t>(ScreenTile::kMaxListLength));
}

// The runs of uniform pixels the camera pass shades together carry, bit for bit, the
// weights each of their pixels' one-node trees holds: in perspective and orthographic
// views, at levels 1 and 3, with a depth plane that is 0 at one corner point. Surfaces
// seen through (two fragments) and partly covered pixels end runs; a run is at most
// `PixelRunWeights::kMaxPixels` long, and the row is wider than that.
// A pixel along an edge, whose subpixels hold one fragment each (or none) of two surfaces,
// is one node per surface: weighted by its share of the subpixels, its values at the mean
// of their centres, the surface first seen in front; a third surface or a surface behind
// another one makes the same kind of tree.
TEST_F(FragmentListTest, EdgePixelsAreANodePerSurface) {
    struct Case {
        const char* name;
        /// The code of each subpixel of pixel (1, 1), rows from the bottom; 9 for none.
        int32_t codes[9];
        /// A second record behind the first subpixel's.
        bool behindFirst;
    };
    const Case kCases[] = {
        {"one surface, part of the pixel", {0, 0, 9, 0, 9, 9, 0, 0, 9}, false},
        {"two surfaces", {1, 1, 1, 0, 0, 1, 0, 0, 0}, false},
        {"two surfaces and gaps", {9, 0, 0, 1, 9, 0, 1, 1, 9}, false},
        {"a face and a fill without material", {0, -1, -1, 0, 0, -1, 0, 0, 0}, false},
        {"three surfaces", {0, 1, 2, 0, 1, 2, 0, 1, 1}, false},
        {"a surface behind another", {0, 0, 1, 0, 0, 1, 0, 1, 1}, true},
    };
    // Planes of three triangles outside the tile: u and v of each are simple in x and y.
    const AttributePlanes planes[3] = {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}},
                                       {{0.0, 0.0, 0.25}, {2.0, 0.0, 0.0}},
                                       {{0.0, -1.0, 8.0}, {0.5, 0.5, 0.0}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenTile edge(grid, 0, 8, 0, 8);
        for (const AttributePlanes& p : planes)
            edge.AddTriangle({{50.0, 60.0, 50.0}, {50.0, 50.0, 60.0}}, {}, &p, -1, 0, 0);
        edge.Prepare();
        for (int32_t k = 0; k < 9; ++k) {
            if (c.codes[k] != 9) edge.InsertFragment(3 + k % 3, 3 + k / 3, Fragment(c.codes[k], 1.0f, false));
        }
        if (c.behindFirst) edge.InsertFragment(3, 3, Fragment(2, 4.0f, false));
        std::vector<FragmentNode> nodes;
        int32_t expectedNodes = 0;
        int32_t index = edge.GatherPixel(1, 1, nodes);
        // The surfaces in the order the subpixels first show them.
        std::vector<int32_t> order;
        for (const int32_t code : c.codes)
            if (code != 9 && std::find(order.begin(), order.end(), code) == order.end())
                order.push_back(code);
        for (const int32_t code : order) {
            SCOPED_TRACE(code);
            ASSERT_GE(index, 0);
            const FragmentNode& node = nodes[static_cast<size_t>(index)];
            EXPECT_EQ(node.code, code);
            int32_t covered = 0;
            double sumX = 0.0, sumY = 0.0;
            for (int32_t k = 0; k < 9; ++k) {
                if (c.codes[k] != code) continue;
                ++covered;
                sumX += 3 + k % 3 + 0.5;
                sumY += 3 + k / 3 + 0.5;
            }
            EXPECT_DOUBLE_EQ(node.weight, covered / 9.0);
            const double x = sumX / covered, y = sumY / covered;
            const bool face = code >= 0;
            EXPECT_DOUBLE_EQ(node.u,
                             face ? planes[code].a[0] * x + planes[code].a[1] * y + planes[code].a[2] : 0.0);
            EXPECT_DOUBLE_EQ(node.v,
                             face ? planes[code].b[0] * x + planes[code].b[1] * y + planes[code].b[2] : 0.0);
            EXPECT_EQ(node.behind >= 0, c.behindFirst && code == c.codes[0]);
            expectedNodes += node.behind >= 0 ? 2 : 1;
            index = node.other;
        }
        EXPECT_EQ(index, -1);
        EXPECT_EQ(nodes.size(), static_cast<size_t>(expectedNodes));
    }
}

TEST(PixelRuns, RunsCarryTheWeightsOfTheirPixelsTrees) {
    struct Case {
        const char* name;
        int32_t level;
        bool perspective;
    };
    const Case kCases[] = {{"level 1 perspective", 1, true},
                           {"level 3 perspective", 3, true},
                           {"level 1 orthographic", 1, false},
                           {"level 3 orthographic", 3, false}};
    auto bits = [](double v) { return std::bit_cast<uint64_t>(v); };
    constexpr int32_t kPixels = 80;
    constexpr int32_t kRows = 4;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t n = c.level;
        const double side = n;
        ScreenTileGrid grid;
        grid.antiAliasLevel = n;
        grid.nearClip = 0.001;
        grid.farClip = 1000.0;
        grid.perspective = c.perspective;
        ScreenTile tile(grid, 0, kPixels * n - 1, 0, kRows * n - 1);
        const AttributePlanes planes{{0.0123, -0.0071, 0.31}, {-0.0043, 0.0191, 0.27}};
        // Behind everything, over the whole tile. In perspective its plane is 0 at the
        // tile's top left corner point and nowhere else the pixels read.
        FaceRecord floor;
        floor.flags = FaceRecord::kOpaque;
        const double floorPlane[3] = {c.perspective ? 1.0 / 1024 : 0.01, c.perspective ? -1.0 / 64 : 0.02,
                                      c.perspective ? kRows * side / 64 : 5.0};
        std::copy(floorPlane, floorPlane + 3, floor.depthPlane);
        tile.AddTriangle({{-10.0, 3.0 * kPixels * side, -10.0}, {-10.0, -10.0, 10.0 * kRows * side}}, floor, &planes, -1,
                         0, 0);
        // In front: a glass one (the floor shows through it) and an opaque one.
        FaceRecord glass;
        glass.depthPlane[2] = 1.0;
        FaceRecord block = glass;
        block.flags = FaceRecord::kOpaque;
        tile.AddTriangle({{10 * side, 20.3 * side, 14 * side}, {0.7 * side, 1.2 * side, 3.1 * side}}, glass, &planes, -1, 0,
                         0);
        tile.AddTriangle({{40.2 * side, 56 * side, 47 * side}, {0.4 * side, 0.9 * side, 3.6 * side}}, block, &planes, -1, 0,
                         0);
        tile.Prepare();

        int32_t runs = 0, others = 0, blockPixels = 0;
        std::vector<FragmentNode> nodes;
        for (int32_t py = 0; py < kRows; ++py) {
            for (int32_t px = 0; px < kPixels;) {
                int32_t code = -1;
                const int32_t length = tile.UniformRun(px, py, PixelRunWeights::kMaxPixels, code);
                if (length == 0) {
                    EXPECT_FALSE(tile.IsUniformPixel(px, py, code)) << px << "," << py;
                    ++others;
                    ++px;
                    continue;
                }
                ASSERT_LE(length, PixelRunWeights::kMaxPixels);
                PixelRunWeights weights;
                tile.FillRunWeights(code, px, py, length, weights);
                for (int32_t k = 0; k < length; ++k) {
                    SCOPED_TRACE(testing::Message() << "pixel " << px + k << "," << py);
                    ASSERT_EQ(tile.GatherPixel(px + k, py, nodes), 0);
                    ASSERT_EQ(nodes.size(), 1u);
                    const FragmentNode& node = nodes[0];
                    EXPECT_EQ(node.code, code);
                    EXPECT_EQ(node.weight, 1.0);
                    EXPECT_EQ(bits(node.u), bits(weights.centreU[k]));
                    EXPECT_EQ(bits(node.v), bits(weights.centreV[k]));
                    const double runU[4] = {weights.bottomU[k], weights.topU[k], weights.topU[k + 1], weights.bottomU[k + 1]};
                    const double runV[4] = {weights.bottomV[k], weights.topV[k], weights.topV[k + 1], weights.bottomV[k + 1]};
                    for (int corner = 0; corner < 4; ++corner) {
                        EXPECT_EQ(bits(node.cornerU[corner]), bits(runU[corner])) << "corner " << corner;
                        EXPECT_EQ(bits(node.cornerV[corner]), bits(runV[corner])) << "corner " << corner;
                    }
                }
                int32_t next = -1;
                const bool cut = length == PixelRunWeights::kMaxPixels;
                if (px + length < kPixels && !cut) {
                    EXPECT_FALSE(tile.IsUniformPixel(px + length, py, next) && next == code) << "the run stops early";
                }
                if (code == 2) blockPixels += length;
                px += length;
                ++runs;
            }
        }
        EXPECT_GT(blockPixels, 0) << "the opaque triangle's inner pixels form runs";
        EXPECT_GT(others, 0) << "pixels under glass (and, at level 3, partly covered ones) are no runs";
        EXPECT_GE(runs, 2 * kRows);
        if (c.perspective) {
            PixelRunWeights weights;
            tile.FillRunWeights(0, 0, kRows - 1, 1, weights);
            EXPECT_EQ(bits(weights.topU[0]), bits(planes.a[1] * kRows * side + planes.a[2]))
                << "where the depth plane is 0 the weight is the plane's own value";
        }
    }
}

// A run ends at the first pixel with a cell that holds no list this tile (though the tile
// before left a record of the run's code there), a second record, or another code, also
// where that cell lies in the middle of a row's block of cells; a run also ends at its limit.
TEST(PixelRuns, RunsEndAtTheFirstPixelNotHoldingTheirCodeAlone) {
    struct Case {
        const char* name;
        int32_t level;
        /// Cell columns from 0 to filledColumns - 1 of every row get code 0's fragment.
        int32_t filledColumns;
        /// A cell (column, row of the pixel row) that gets a second fragment behind
        /// (`behind`) or another code in front, or none (column -1).
        int32_t column;
        int32_t row;
        bool behind;
        int32_t maxCount;
        int32_t expected;
    };
    constexpr int32_t kPixels = 80;
    const Case kCases[] = {
        {"empty cells, level 3", 3, 40, -1, 0, false, 64, 13},
        {"empty cells, level 1", 1, 40, -1, 0, false, 64, 40},
        {"empty cells, level 2", 2, 41, -1, 0, false, 64, 20},
        {"empty cells, level 4", 4, 43, -1, 0, false, 64, 10},
        {"a record behind, level 3", 3, 3 * kPixels, 25, 2, true, 64, 8},
        {"a record behind, level 1", 1, kPixels, 25, 0, true, 64, 25},
        {"another code, level 3", 3, 3 * kPixels, 50, 1, false, 64, 16},
        {"another code, level 1", 1, kPixels, 50, 0, false, 64, 50},
        {"the limit, level 3", 3, 3 * kPixels, -1, 0, false, 10, 10},
        {"the first pixel not uniform, level 3", 3, 3 * kPixels, 2, 1, false, 64, 0},
    };
    auto fragment = [](int32_t code, float depth) {
        FragmentRecord f;
        f.code = code;
        f.depth = depth;
        return f;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int32_t n = c.level;
        ScreenTileGrid grid;
        grid.antiAliasLevel = n;
        FragmentScratch shared;
        // The tile before holds code 0 alone in every cell.
        ScreenTile before(grid, 0, kPixels * n - 1, 0, n - 1);
        before.Prepare(&shared);
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t x = 0; x < kPixels * n; ++x) before.InsertFragment(x, y, fragment(0, 1.0f));
        }
        ScreenTile tile(grid, 0, kPixels * n - 1, 0, n - 1);
        tile.Prepare(&shared);
        for (int32_t y = 0; y < n; ++y) {
            for (int32_t x = 0; x < c.filledColumns; ++x) tile.InsertFragment(x, y, fragment(0, 1.0f));
        }
        if (c.column >= 0) tile.InsertFragment(c.column, c.row, fragment(1, c.behind ? 2.0f : 0.5f));
        int32_t code = -1;
        EXPECT_EQ(tile.UniformRun(0, 0, c.maxCount, code), c.expected);
        if (c.expected > 0) EXPECT_EQ(code, 0);
    }
}

// A span row covers the columns whose subpixel centre (column + 0.5) lies inside it, held
// to the tile; spans that start left of the screen, that hold no centre, or whose ends are
// not numbers give the tile's edge or nothing.
TEST(ScreenTileSpans, ColumnsHoldTheCentresInside) {
    struct Case {
        const char* name;
        int32_t x0;
        double left;
        double right;
        int32_t first;
        int32_t last;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case kCases[] = {
        {"inside", 0, 1.2, 6.8, 1, 6},
        {"centres on the ends", 0, 2.5, 5.5, 3, 5},
        {"from just left of the screen", 0, -0.7, 3.0, 0, 2},
        {"from far left", 0, -3.7, 0.6, 0, 0},
        {"unbounded", 0, -1e20, 1e20, 0, 9},
        {"no centre", 0, 4.6, 4.9, 5, 4},
        {"ends left of the first centre", 0, -2.0, 0.2, 0, -1},
        {"not a number", 0, nan, nan, 0, -1},
        {"second tile", 10, -0.7, 12.2, 10, 11},
        {"second tile, right of it", 10, 25.0, 30.0, 20, 19},
    };
    ScreenTileGrid grid;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const ScreenTile tile(grid, c.x0, c.x0 + 9, 0, 3);
        const auto [first, last] = tile.SpanColumns(c.left, c.right);
        if (c.first > c.last) {
            EXPECT_GT(first, last);
            continue;
        }
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    // The rows work the same way: a triangle from just below the screen starts at row 0.
    const ScreenTile tile(grid, 0, 9, 0, 3);
    double left[4], right[4];
    const ScreenTile::RowRange rows = tile.FindSpans({{1.0, 8.0, 1.0}, {-0.8, -0.8, 2.4}}, left, right);
    EXPECT_EQ(rows.first, 0);
    EXPECT_EQ(rows.last, 1);
}

// A triangle is bucketed into a tile exactly when one of the spans the rasteriser finds
// there holds a subpixel centre: slivers between centres, triangles smaller than a
// subpixel, with a level edge, reaching into the tile from above or below, or covering
// only a row the tile ends at.
TEST(ScreenTileRasteriser, CoveringASubpixelCentreIsHavingASpanThere) {
    struct Case {
        const char* name;
        ScreenTriangle triangle;
        bool covers;
    };
    const Case kCases[] = {
        {"wide", {{1.0, 9.0, 1.0}, {1.0, 1.0, 3.0}}, true},
        {"sliver between two columns of centres", {{2.6, 3.4, 2.6}, {0.0, 2.0, 4.0}}, false},
        {"sliver across a column of centres", {{2.4, 2.6, 2.4}, {0.0, 2.0, 4.0}}, true},
        {"smaller than a subpixel, off the centre", {{4.6, 4.9, 4.6}, {1.6, 1.6, 1.9}}, false},
        {"smaller than a subpixel, round the centre", {{4.4, 4.7, 4.4}, {1.4, 1.4, 1.7}}, true},
        {"level top edge just under a row of centres", {{0.0, 9.0, 4.0}, {2.4, 2.4, -3.0}}, true},
        {"wide below the tile, its tip inside", {{-5.0, 15.0, 5.0}, {-9.0, -9.0, 1.0}}, true},
        {"wide below the tile, its tip short of the first centres", {{-5.0, 15.0, 5.0}, {-9.0, -9.0, 0.4}}, false},
        {"from above, the last row only", {{2.0, 8.0, 5.0}, {3.2, 3.2, 9.0}}, true},
        {"right of the tile's columns", {{10.6, 14.0, 12.0}, {0.0, 0.0, 3.0}}, false},
    };
    ScreenTileGrid grid;
    const ScreenTile tile(grid, 0, 9, 0, 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        double left[4], right[4];
        const ScreenTile::RowRange rows = tile.FindSpans(c.triangle, left, right);
        bool spanned = false;
        for (int32_t r = rows.first; r <= rows.last; ++r) {
            const auto [first, last] = tile.SpanColumns(left[r], right[r]);
            spanned = spanned || first <= last;
        }
        EXPECT_EQ(spanned, c.covers) << "the spans";
        EXPECT_EQ(tile.CoversSubpixelCentre(c.triangle), c.covers);
    }
}

// A rasterised face leaves the fragments that inserting each covered subpixel's fragment
// one by one leaves: over rows whose cells an earlier face already holds in part (opaque
// in front, opaque behind), with depths that cross the clip distances or whose plane is 0
// (perspective), and clip distances that no float holds.
TEST(ScreenTileRasteriser, FacesLeaveTheFragmentsInsertedOneByOne) {
    struct Case {
        const char* name;
        bool perspective;
        double nearClip;
        double farClip;
        double plane[3];
        /// Whether the two faces drawn before it are opaque (the face stays behind the
        /// nearer one where they are not).
        bool opaqueFronts = true;
    };
    const double aboveTen = static_cast<double>(std::nextafter(10.0f, 11.0f));
    const Case kCases[] = {
        {"rising through both clips", false, 0.5, 4.0, {0.21, 0.13, -0.4}},
        {"no clip", false, 0.0, 0.0, {0.05, -0.02, 1.5}},
        {"no clip, behind faces that are not opaque", false, 0.0, 0.0, {0.05, -0.02, 1.5}, false},
        {"perspective, behind faces that are not opaque", true, 0.01, 50.0, {0.02, 0.01, 0.1}, false},
        {"far clip just above a float, kept", false, 0.1, 10.0 + 1e-7, {0.0, 0.0, 10.0}},
        {"far clip just above a float, next float dropped", false, 0.1, 10.0 + 1e-7, {0.0, 0.0, aboveTen}},
        {"far clip just below a float, dropped", false, 0.1, 10.0 - 1e-7, {0.0, 0.0, 10.0}},
        {"near clip just below a float, kept", false, 10.0 - 1e-7, 100.0, {0.0, 0.0, 10.0}},
        {"near clip just above a float, dropped", false, 10.0 + 1e-7, 100.0, {0.0, 0.0, 10.0}},
        {"perspective, plane 0 on centres", true, 0.01, 50.0, {0.5, 0.0, -5.25}},
        {"perspective, through the far clip", true, 0.01, 3.0, {0.02, 0.01, 0.1}},
        {"perspective, no clip", true, 0.0, 0.0, {0.02, 0.01, 0.1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ScreenTileGrid grid;
        grid.antiAliasLevel = 1;
        grid.perspective = c.perspective;
        grid.nearClip = c.nearClip;
        grid.farClip = c.farClip;
        // 23 columns: rows end in runs of four, two and one.
        ScreenTile drawn(grid, 0, 22, 0, 5);
        ScreenTile inserted(grid, 0, 22, 0, 5);
        FaceRecord front;
        front.flags = c.opaqueFronts ? FaceRecord::kOpaque : 0;
        front.depthPlane[2] = c.perspective ? 2.0 : 0.5;
        FaceRecord behind = front;
        behind.depthPlane[2] = c.perspective ? 0.02 : 50.0;
        FaceRecord face;
        std::copy(std::begin(c.plane), std::end(c.plane), face.depthPlane);
        const ScreenTriangle triangles[] = {{{2.0, 9.0, 2.0}, {-1.0, -1.0, 7.0}},
                                            {{11.0, 30.0, 11.0}, {2.0, 2.0, 30.0}},
                                            {{-1.0, 60.0, -1.0}, {-1.0, -1.0, 60.0}}};
        const FaceRecord faces[] = {front, behind, face};
        for (int32_t t = 0; t < 3; ++t) drawn.AddTriangle(triangles[t], faces[t], nullptr, -1, 0, 0);
        drawn.Prepare();
        inserted.Prepare();
        for (int32_t t = 0; t < 3; ++t) {
            double left[6], right[6];
            const ScreenTile::RowRange rows = inserted.FindSpans(triangles[t], left, right);
            for (int32_t y = rows.first; y <= rows.last; ++y) {
                const auto [first, last] = inserted.SpanColumns(left[y], right[y]);
                for (int32_t x = first; x <= last; ++x) {
                    const double* p = faces[t].depthPlane;
                    const double value = p[0] * (x + 0.5) + p[1] * (y + 0.5) + p[2];
                    if (c.perspective && value == 0.0) continue;
                    FragmentRecord f;
                    f.code = t;
                    f.opaque = faces[t].flags & FaceRecord::kOpaque;
                    f.depth = static_cast<float>(c.perspective ? 1.0 / value : value);
                    inserted.InsertFragment(x, y, f);
                }
            }
        }
        int32_t fromFace = 0;
        for (int32_t y = 0; y <= 5; ++y) {
            for (int32_t x = 0; x <= 22; ++x) {
                std::vector<std::pair<int32_t, float>> expected, found;
                for (int32_t r = inserted.HeadAt(x, y); r >= 0; r = inserted.Record(r).next)
                    expected.emplace_back(inserted.Record(r).code, inserted.Record(r).depth);
                for (int32_t r = drawn.HeadAt(x, y); r >= 0; r = drawn.Record(r).next)
                    found.emplace_back(drawn.Record(r).code, drawn.Record(r).depth);
                EXPECT_EQ(found, expected) << x << "," << y;
                fromFace += static_cast<int32_t>(
                    std::count_if(found.begin(), found.end(), [](auto& f) { return f.first == 2; }));
            }
        }
        if (std::string(c.name).find("dropped") == std::string::npos) EXPECT_GT(fromFace, 0);
    }
}

TEST(EdgeCapsule, ContainsAndMisses) {
    const EdgeCapsule capsule{1.0, 0.0, 0.0, 0.0, 10.0, 1.0};
    EXPECT_TRUE(capsule.Contains(5.0, 0.9));
    EXPECT_FALSE(capsule.Contains(5.0, 1.1));
    EXPECT_TRUE(capsule.Contains(-0.7, 0.7));
    EXPECT_FALSE(capsule.Contains(-0.8, 0.8)) << "outside the round end";
    const double xs[3] = {20, 21, 22}, ys[3] = {0, 1, 0};
    EXPECT_TRUE(CapsuleMissesPolygon(capsule, xs, ys, 3));
    const double xs2[3] = {5, 6, 5}, ys2[3] = {-5, 5, 5};
    EXPECT_FALSE(CapsuleMissesPolygon(capsule, xs2, ys2, 3));
}

TEST(HemisphereOcclusion, OpenAndSwitchedOff) {
    CubeScene fixture;
    ShadowSettings().renderShadows = false;
    EXPECT_EQ(SampleHemisphereOcclusion(16, 20.0, fixture.ground, {0, 0, 0}, {0, 1, 0}, -1), 1.0);
    ShadowSettings().renderShadows = true;
    EXPECT_EQ(SampleHemisphereOcclusion(16, 20.0, nullptr, {0, 0, 0}, {0, 1, 0}, -1), 0.0);
    // No scene tree: every ray escapes.
    EXPECT_DOUBLE_EQ(SampleHemisphereOcclusion(20, 20.0, fixture.ground, {150, 0, 150}, {0, -1, 0}, -1), 1.0);
}

TEST(DravSceneRenderer, Presets) {
    DravSceneRenderer renderer;
    renderer.state.pixelAspect = 1.2;
    EXPECT_EQ(renderer.GetPixelAspectPreset(), 3);
    renderer.state.pixelAspect = 1.25;
    EXPECT_EQ(renderer.GetPixelAspectPreset(), 1);
    renderer.SetAntiAliasPreset(7);
    EXPECT_EQ(renderer.state.antiAliasLevel, 3);
    EXPECT_DOUBLE_EQ(renderer.state.antiAliasSoftness, 0.6);
    EXPECT_EQ(renderer.GetAntiAliasPreset(), 7);
    renderer.state.antiAliasLevel = 1;
    renderer.state.antiAliasSoftness = 1.5;
    EXPECT_EQ(renderer.GetAntiAliasPreset(), 1);
    double w = 720, h = 360, pw = 0, ph = 0;
    DravSceneRenderer::ConvertRenderSize(0, 2, 72.0, w, h, pw, ph);
    EXPECT_DOUBLE_EQ(w, 10.0);
    EXPECT_DOUBLE_EQ(h, 5.0);
    EXPECT_DOUBLE_EQ(pw, 720.0);
}

// The view presets work on a copy of the renderer's state: each row starts from a state
// with everything the presets touch set the other way, and checks what the preset leaves.
TEST(DravSceneRenderer, ViewPresets) {
    DravSceneRenderer renderer;
    renderer.state.renderShadows = true;
    renderer.state.shadowMapSize = 2048;
    renderer.state.shadowsHaveTransparency = true;
    renderer.state.antiAliasLevel = 4;
    renderer.state.motionBlurPasses = 6;
    renderer.state.motionBlurShutter = 0.25;
    renderer.state.motionBlurOffset = -0.5;
    auto busy = [&renderer] {
        ViewRenderState s;
        s.Assign(renderer.state);
        s.renderMode = 1;
        s.isFinal = true;
        s.renderShadows = false;
        s.shadowMapSize = 64;
        s.antiAliasLevel = 1;
        s.motionBlurPasses = 1;
        s.showFrameGuides = s.showEditAids = s.showPointCloud = s.showLightIcons = true;
        s.showNullMarkers = s.showPivotMarkers = s.showPlaybackNotice = false;
        s.showFloorGrid = s.showTitleSafe = s.show4x3Inside16x9 = true;
        s.jitterX = 0.5;
        s.backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
        s.clearColor = {0, 0, 0, 0};
        return s;
    };
    {
        SCOPED_TRACE("view");
        ViewRenderState s = busy();
        renderer.PrepareViewState(s, 320, 200);
        EXPECT_EQ(s.renderMode, 2);
        EXPECT_FALSE(s.isFinal);
        EXPECT_EQ(s.viewportWidth, 320.0);
        EXPECT_EQ(s.viewportHeight, 200.0);
        EXPECT_EQ(s.antiAliasLevel, 1);
        EXPECT_TRUE(s.renderShadows);
        EXPECT_EQ(s.shadowMapSize, 2048);
        EXPECT_TRUE(s.shadowsHaveTransparency);
        EXPECT_EQ(s.clearColor.blue, 0.3f);
        EXPECT_TRUE(s.showNullMarkers && s.showPivotMarkers && s.showPlaybackNotice && s.showPointCloud);
        EXPECT_FALSE(s.showLightIcons);
        EXPECT_EQ(s.jitterX, 0.0);
        renderer.state.noViewShadows = true;
        renderer.PrepareViewState(s, 320, 200);
        EXPECT_FALSE(s.renderShadows) << "the views may have shadows off";
        renderer.state.noViewShadows = false;
    }
    {
        SCOPED_TRACE("clean view");
        ViewRenderState s = busy();
        renderer.PrepareCleanViewState(s, 320, 200);
        EXPECT_EQ(s.renderMode, 2);
        EXPECT_TRUE(s.renderShadows);
        EXPECT_FALSE(s.showFrameGuides || s.showEditAids || s.showPointCloud || s.showLightIcons);
        EXPECT_FALSE(s.showFloorGrid || s.showTitleSafe || s.show4x3Inside16x9);
        EXPECT_FALSE(s.showNullMarkers || s.showPlaybackNotice) << "left as copied";
    }
    for (const bool overlays : {false, true}) {
        SCOPED_TRACE(overlays ? "final view with overlays" : "final view");
        ViewRenderState s = busy();
        renderer.PrepareViewFinalState(s, 640, 360, overlays);
        EXPECT_EQ(s.renderMode, 2);
        EXPECT_TRUE(s.isFinal);
        EXPECT_EQ(s.antiAliasLevel, 4);
        EXPECT_EQ(s.motionBlurPasses, 6);
        EXPECT_EQ(s.motionBlurShutter, 0.25);
        EXPECT_EQ(s.motionBlurOffset, -0.5);
        EXPECT_EQ(s.hideCheckers, !overlays);
        EXPECT_EQ(s.showFrameGuides, overlays);
        EXPECT_FALSE(s.showPointCloud || s.showLightIcons);
    }
    struct Reset {
        const char* name;
        void (*prepare)(ViewRenderState&, int32_t, int32_t);
        float clear;
    };
    for (const Reset& r : {Reset{"swatch", &DravSceneRenderer::PrepareSwatchViewState, 1.0f},
                           Reset{"lighting", &DravSceneRenderer::PrepareLightingViewState, 0.2f}}) {
        SCOPED_TRACE(r.name);
        ViewRenderState s = busy();
        r.prepare(s, 96, 64);
        EXPECT_EQ(s.renderMode, 2);
        EXPECT_FALSE(s.isFinal);
        EXPECT_EQ(s.outputWidth, 96.0);
        EXPECT_EQ(s.outputHeight, 64.0);
        EXPECT_EQ(s.pixelAspect, 1.0);
        EXPECT_EQ(s.shadingMode, 0);
        EXPECT_EQ(s.shadowMapSize, ViewRenderState().shadowMapSize) << "reset first";
        EXPECT_EQ(s.clearColor.red, r.clear);
        EXPECT_EQ(s.clearColor.alpha, 1.0f);
        EXPECT_EQ(s.backgroundColor.red, r.clear);
    }
}

TEST(ViewRenderState, ResetAndAssign) {
    ViewRenderState state;
    state.antiAliasLevel = 7;
    state.cameraName.AssignCString("Other");
    state.memberList.Resize(3);
    state.Assign(state);
    EXPECT_EQ(state.antiAliasLevel, 7);
    ViewRenderState copy;
    copy.Assign(state);
    EXPECT_EQ(copy.memberList.Count(), 3);
    state.Reset();
    EXPECT_EQ(state.antiAliasLevel, 3);
    EXPECT_TRUE(state.memberList.IsEmpty());
    EXPECT_EQ(state.clearColor.red, state.backgroundColor.red);
    EXPECT_EQ(state.overlayColors[7].red, state.primarySelectedColor.red);
    state.antiAliasLevel = 100;
    EXPECT_EQ(state.ClampedAntiAliasLevel(), ViewRenderState::kMaxAntiAliasLevel);
    state.antiAliasLevel = 0;
    EXPECT_EQ(state.ClampedAntiAliasLevel(), 1);
}
