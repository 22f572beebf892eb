// The gradient effect's target mask: shapes, brightness range, inversion, row order, bounds
// and the progress callback's abort.

#include "render/GradientTargetMask.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Drives BuildGradientTargetMask over synthetic float images and probes the alpha it writes.
// Source owns the pixel rows, and its Build passes them with their row gap, so each test chooses
// only colours, settings and probe points. Source rows run from the top while mask rows run from
// the bottom, so probes go through MaskAt or flip y by hand. Build takes the settings by mutable
// reference and also fills two bounds, one for the mask and one for the source, which the tests
// check beside the return code.
constexpr int32_t kSize = 100;

/// A kSize × kSize source of one colour, rows followed by a gap of two pixels.
struct Source {
    static constexpr int32_t kGap = 2;
    // The gap pixels get the colour as well, so in a uniform source a misread row stride goes
    // unnoticed; only a source changed by Set can reveal it.
    explicit Source(FloatColor color) : pixels(size_t(kSize + kGap) * kSize * 4) {
        for (size_t i = 0; i < pixels.size(); i += 4) {
            pixels[i] = color.red;
            pixels[i + 1] = color.green;
            pixels[i + 2] = color.blue;
            pixels[i + 3] = color.alpha;
        }
    }
    void Set(int32_t x, int32_t y, FloatColor color) {
        // The stride is 102 pixels, gap included: (12, 3) starts at float (3 * 102 + 12) * 4 =
        // 1272.
        float* p = &pixels[(size_t(y) * (kSize + kGap) + size_t(x)) * 4];
        p[0] = color.red, p[1] = color.green, p[2] = color.blue, p[3] = color.alpha;
    }
    int32_t Build(ImageBuffer& mask, GradientTargetSettings& settings, PixelBounds& maskBounds,
                  PixelBounds& sourceBounds, const GradientMaskProgress& progress = {}) const {
        return BuildGradientTargetMask(mask, settings, pixels.data(), kGap, kSize, kSize, 1.0, false, maskBounds,
                                       sourceBounds, progress);
    }
    std::vector<float> pixels;
};

/// The mask's alpha at source pixel (x, y) (y from the top).
float MaskAt(const ImageBuffer& mask, int32_t x, int32_t y) { return mask.GetPixel(x, kSize - 1 - y).alpha; }

}  // namespace

TEST(GradientTargetMask, ShapesAndRanges) {
    struct Probe {
        int32_t x, y;
        float coverage;
    };
    struct Case {
        const char* name;
        GradientTargetSettings settings;
        FloatColor source;
        std::vector<Probe> probes;
    };
    GradientTargetSettings square;
    // The sizes act as half extents: the right side lies at 50.5 + 10 = 60.5, so x = 60 is half
    // covered and x = 61 is not. Vertically the square ends at 50 + 5 = 55, which leaves y = 56
    // outside.
    square.targetType = 7, square.sizeH = 10, square.sizeV = 5, square.positionX = 50.5, square.positionY = 50;
    GradientTargetSettings circle;
    // The centre is off the middle row on purpose. With y counted from the bottom it would land on
    // row 99 - 70 = 29, so the probe at (30, 29) must read zero to rule out a flip.
    circle.targetType = 6, circle.sizeH = 20, circle.sizeV = 20, circle.positionX = 30, circle.positionY = 70;
    GradientTargetSettings bright;
    bright.targetType = 3, bright.brightCutoff = 1.0, bright.darkCutoff = 0.9;
    GradientTargetSettings dark = bright;
    // Copied from bright, so the target type stays 3 and only the range moves: white lies within
    // 0.9 to 1.0 but outside 0 to 0.2.
    dark.darkCutoff = 0.0, dark.brightCutoff = 0.2;
    GradientTargetSettings inverted;
    inverted.targetType = 1, inverted.targetProcessing = 2;
    const Case cases[] = {
        // Half a pixel inside the square's right side, half a pixel outside, its middle.
        {"square", square, {1, 1, 1, 1}, {{60, 50, 0.5f}, {61, 50, 0.0f}, {50, 50, 1.0f}, {50, 56, 0.0f}}},
        // Circle times the source's alpha; y counts from the top row of the source.
        {"circle", circle, {1, 1, 1, 0.5f}, {{30, 70, 0.5f}, {30, 29, 0.0f}, {55, 70, 0.0f}}},
        {"bright", bright, {1, 1, 1, 1}, {{0, 0, 1.0f}, {50, 50, 1.0f}, {99, 99, 1.0f}}},
        {"dark", dark, {1, 1, 1, 1}, {{0, 0, 0.0f}, {50, 50, 0.0f}}},
        {"inverted frame", inverted, {1, 1, 1, 1}, {{0, 0, 0.0f}, {50, 50, 0.0f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source(c.source);
        ImageBuffer mask(kSize, kSize, kPixelFloat);
        // Build may change the settings, as the feather check below shows, so each case works on a
        // copy and the table stays const.
        GradientTargetSettings settings = c.settings;
        PixelBounds maskBounds, sourceBounds;
        EXPECT_EQ(source.Build(mask, settings, maskBounds, sourceBounds), 0);
        for (const Probe& p : c.probes) EXPECT_NEAR(MaskAt(mask, p.x, p.y), p.coverage, 1e-5) << p.x << "," << p.y;
        // Every source pixel is opaque enough to count.
        EXPECT_EQ(sourceBounds.minX, 0.0);
        // Bounds are inclusive, so a full frame of 100 rows ends at 99.
        EXPECT_EQ(sourceBounds.maxY, kSize - 1.0);
        if (c.settings.targetType == 3) {
            EXPECT_EQ(settings.feather, 1.0);  // a brightness target is always feathered
        }
        if (c.settings.targetProcessing == 2) {
            // Inverting a fully covered frame leaves no covered pixel, so the mask's bounds are
            // empty although the source's still span the frame.
            EXPECT_TRUE(maskBounds.IsEmpty());
        }
    }
}

TEST(GradientTargetMask, RowsFlipAndBoundsFollowTheAlpha) {
    Source source({0, 0, 0, 0});
    // One opaque pixel in a transparent image exposes addressing errors. If the gap were ignored,
    // pixel 3 * 102 + 12 = 318 would be read as x = 18 in row 3 instead of x = 12.
    source.Set(12, 3, {1, 0, 0, 1});
    ImageBuffer mask(kSize, kSize, kPixelFloat);
    GradientTargetSettings settings;  // the source's alpha
    PixelBounds maskBounds, sourceBounds;
    ASSERT_EQ(source.Build(mask, settings, maskBounds, sourceBounds), 0);
    EXPECT_EQ(mask.GetPixel(12, kSize - 1 - 3).alpha, 1.0f);
    // The same row number without the flip must stay empty, otherwise the rows were copied
    // unflipped or written twice.
    EXPECT_EQ(mask.GetPixel(12, 3).alpha, 0.0f);
    for (const PixelBounds& b : {maskBounds, sourceBounds}) {
        EXPECT_EQ(b.minX, 12.0);
        EXPECT_EQ(b.maxX, 12.0);
        // Row 3 from the top is row 96 from the bottom, and a single pixel gives equal minimum and
        // maximum.
        EXPECT_EQ(b.minY, kSize - 4.0);
        EXPECT_EQ(b.maxY, kSize - 4.0);
    }
}

TEST(GradientTargetMask, AbortLeavesTheMaskAndReturnsTheResult) {
    Source source({1, 1, 1, 1});
    ImageBuffer mask(kSize, kSize, kPixelFloat);
    // A marker value that a completed build would overwrite, since a whole-frame target over an
    // opaque source does not give 0.25. Its survival shows the abort came before this pixel was
    // written.
    mask.SetPixel(5, 5, {0, 0, 0, 0.25f});
    GradientTargetSettings settings;
    settings.targetType = 1;
    PixelBounds maskBounds, sourceBounds;
    int32_t calls = 0;
    const int32_t result = source.Build(mask, settings, maskBounds, sourceBounds, [&](int32_t, int32_t, int32_t* out) {
        ++calls;
        *out = 7;
        // Returning true stops the build, and the value stored through out becomes Build's result.
        return true;
    });
    EXPECT_EQ(result, 7);
    // Once the callback has asked to stop, it must not be called again.
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(mask.GetPixel(5, 5).alpha, 0.25f);
    EXPECT_TRUE(maskBounds.IsEmpty());
}

TEST(GradientTargetMask, OutlinesAndGlowsOfASquare) {
    // A 20 × 20 square centred at (50, 50): probes at its middle, just inside its left side
    // and 3 pixels outside it.
    struct Case {
        const char* name;
        int32_t processing;
        double feather;
        bool middle, inside, outside;  // whether the mask covers each probe at all
    };
    const Case cases[] = {
        {"edges only", 3, 0.0, false, true, false},
        {"inner glow", 4, 4.0, false, true, false},
        {"outer glow", 5, 4.0, false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Source source({1, 1, 1, 1});
        ImageBuffer mask(kSize, kSize, kPixelFloat);
        GradientTargetSettings settings;
        // Half extents of 10 put the sides at 40 and 60, so the probe at x = 41 is 1 pixel inside,
        // within the thickness of 2, and x = 37 is 3 pixels outside.
        settings.targetType = 7, settings.sizeH = 10, settings.sizeV = 10;
        settings.positionX = 50, settings.positionY = 50;
        settings.targetProcessing = c.processing;
        settings.thickness = 2, settings.feather = c.feather;
        PixelBounds maskBounds, sourceBounds;
        ASSERT_EQ(source.Build(mask, settings, maskBounds, sourceBounds), 0);
        const float middle = MaskAt(mask, 50, 50), inside = MaskAt(mask, 41, 50), outside = MaskAt(mask, 37, 50);
        // Keeps the raw alphas in the test report, because the checks below only compare them with
        // a threshold.
        RecordProperty(c.name, std::to_string(middle) + " " + std::to_string(inside) + " " + std::to_string(outside));
        // Coverage counts from 0.01 up, so the test fixes where each effect appears but not its
        // exact falloff.
        EXPECT_EQ(middle > 0.01f, c.middle) << middle;
        EXPECT_EQ(inside > 0.01f, c.inside) << inside;
        EXPECT_EQ(outside > 0.01f, c.outside) << outside;
        // Far from the square the mask must be exactly zero, whichever effect is applied.
        EXPECT_EQ(MaskAt(mask, 5, 5), 0.0f);
    }
}
