#include "managers/GradientRender.h"
#include "io/ImageFileIO.h"
#include "materials/Gradient.h"
#include "render/ImageBuffer.h"
#include "foundation/PixelStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {
Gradient BlackToWhite(int32_t type) {
    Gradient gradient;
    gradient.type = type;
    gradient.interpType = Gradient::kInterpRGB;
    gradient.interpSmoothness = 0.0;  // straight lines between the stops
    gradient.colorStops.Append(ColorStop(0.0, 0, 0, 0));
    gradient.colorStops.Append(ColorStop(1.0, 65535, 65535, 65535));
    return gradient;
}

void SavePicture(const std::vector<FloatColor>& pixels, int32_t width, int32_t height, const std::string& path) {
    ImageBuffer image(width, height, 0);
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x)
            image.GetPixelStore()->SetPixelFloat(x, height - 1 - y, pixels[size_t(y * width + x)]);
    }
    EXPECT_EQ(SaveImageFile(image, path.c_str(), false), 0);
}

// Settings with the gradient's centre in the middle of a width x height picture.
GradientRenderSettings CentredIn(int32_t width, int32_t height) {
    GradientRenderSettings settings;
    settings.centreX = width / 2.0;
    settings.centreY = height / 2.0;
    return settings;
}

// The gradient rendered over the source (width x height, rows of equal stride) into a
// picture that starts opaque white, so that pixels the render leaves alone show.
std::vector<FloatColor> Render(const Gradient& gradient, const GradientRenderSettings& settings,
                               const std::vector<FloatColor>& source, int32_t width, int32_t height,
                               double xScale = 1.0) {
    std::vector<FloatColor> out(source.size(), FloatColor{1, 1, 1, 1});
    EXPECT_EQ(RenderGradient(gradient, settings, source.data(), 0, out.data(), 0, width, height, xScale, false, false,
                             nullptr),
              0);
    return out;
}
}  // namespace

// Each pixel of a two-stop render against the ramp position worked out from the geometry of
// the pixel's centre: linear ramps run along y with period `size` (angle 0), radial ramps
// along the distance from the centre. Pixels near the ramp's seams and the radial centre
// are left out: there the mean over the pixel differs from the centre's value.
TEST(RenderGradient, TwoStopRampsMatchAPerPixelEvaluation) {
    constexpr int32_t kWidth = 96, kHeight = 80;
    struct Case {
        const char* what;
        int32_t type;
        double size;
        double xScale;
    };
    const Case kCases[] = {
        {"linear", 0, 64, 1.0},
        {"radial", 3, 70, 1.0},
        {"radial, squeezed", 3, 70, 0.8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        GradientRenderSettings settings = CentredIn(kWidth, kHeight);
        settings.size = c.size;
        const std::vector<FloatColor> source(size_t(kWidth * kHeight), FloatColor{0, 0, 0, 1});
        const std::vector<FloatColor> out = Render(BlackToWhite(c.type), settings, source, kWidth, kHeight, c.xScale);
        SavePicture(out, kWidth, kHeight, testing::TempDir() + "gradient_" + std::to_string(c.type) + ".png");
        int32_t compared = 0;
        for (int32_t y = 1; y + 1 < kHeight; ++y) {
            for (int32_t x = 1; x + 1 < kWidth; ++x) {
                const double px = (x + 0.5 - settings.centreX) * c.xScale, py = y + 0.5 - settings.centreY;
                double position = c.type == 0 ? 1.0 + py / c.size : std::hypot(px, py) / c.size;
                position -= std::floor(position);
                if (position < 0.03 || position > 0.97 || (c.type == 3 && std::hypot(px, py) < 4)) continue;
                const FloatColor& pixel = out[size_t(y * kWidth + x)];
                ASSERT_NEAR(pixel.red, position, 1.0 / 255) << x << "," << y;
                ASSERT_NEAR(pixel.alpha, 1.0, 1e-6);
                ++compared;
            }
        }
        EXPECT_GT(compared, kWidth * kHeight / 2);
    }
}

TEST(RenderGradient, EmptyAreaLeavesTheSourceOrNothing) {
    constexpr int32_t kSide = 8;
    const std::vector<FloatColor> source(kSide * kSide, FloatColor{0.2f, 0.4f, 0.6f, 0.0f});
    GradientRenderSettings settings;
    settings.target.targetType = 2;  // the source's alpha, which is 0 everywhere
    const Gradient gradient = BlackToWhite(3);
    for (const FloatColor& pixel : Render(gradient, settings, source, kSide, kSide)) EXPECT_EQ(pixel.alpha, 0.0f);
    settings.composite = true;
    for (const FloatColor& pixel : Render(gradient, settings, source, kSide, kSide)) {
        EXPECT_FLOAT_EQ(pixel.red, 0.2f);
        EXPECT_FLOAT_EQ(pixel.alpha, 0.0f);
    }
}

// Composited over a half-transparent source through its alpha: without feathering the
// area is the source's own opacity, which the blend over the source applies already, so
// the gradient's opacity is not multiplied by it again; with an area value of exactly 0
// the result keeps no more opacity than the source gives. An opaque gradient over alpha
// 0.5 (straight "over": a + s (1 - a)).
TEST(RenderGradient, AlphaAreasCompositeWithoutApplyingTheAlphaTwice) {
    constexpr int32_t kSide = 24;
    struct Case {
        const char* what;
        double feather;
        int32_t processing;
        float alpha;
    };
    const Case kCases[] = {
        {"plain alpha: gradient at full opacity, then the source's opacity", 0.0, 1, 0.5f},
        {"feathered: coverage applies, no cap", 2.0, 1, 0.75f},
        {"inverted: coverage applies, then the cap", 0.0, 2, 0.5f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const std::vector<FloatColor> source(kSide * kSide, FloatColor{0.2f, 0.4f, 0.6f, 0.5f});
        GradientRenderSettings settings = CentredIn(kSide, kSide);
        settings.composite = true;
        settings.target.targetType = 2;
        settings.target.targetProcessing = c.processing;
        settings.target.feather = c.feather;
        const std::vector<FloatColor> out = Render(BlackToWhite(3), settings, source, kSide, kSide);
        EXPECT_NEAR(out[size_t(kSide / 2 * kSide + kSide / 2)].alpha, c.alpha, 1e-3);
    }
}

TEST(RenderGradient, ProgressCanStopTheRender) {
    std::vector<FloatColor> pixels(16 * 16);
    GradientRenderSettings settings;
    int32_t calls = 0;
    const int32_t result = RenderGradient(BlackToWhite(0), settings, pixels.data(), 0, pixels.data(), 0, 16, 16, 1.0,
                                          true, false, [&calls](int32_t, int32_t, int32_t& code) {
                                              code = 42;
                                              return ++calls == 3;
                                          });
    EXPECT_EQ(result, 42);
    EXPECT_EQ(calls, 3);
}
