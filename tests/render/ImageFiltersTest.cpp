// The filters against direct per-pixel references.

#include "render/ImageBuffer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>

namespace {

// Checks the image filters against slow references computed pixel by pixel, and against inputs
// whose result is known in advance. Random supplies opaque noise from a fixed seed, so a failing
// run can be repeated. Blur and BoxBlur overwrite their image, so those tests copy it first and
// compute the reference from the copy. Resize instead returns a new image and leaves its input
// usable for a second call.
std::unique_ptr<ImageBuffer> Random(int32_t w, int32_t h, uint32_t seed) {
    auto image = std::make_unique<ImageBuffer>(w, h, kPixelFloat);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) image->SetPixel(x, y, FloatColor{unit(random), unit(random), unit(random), 1.0f});
    return image;
}

TEST(ImageFilters, KernelIsCentredForEveryRadius) {
    for (float radius : {1.0f, 1.3f, 2.5f, 2.7f}) {
        SCOPED_TRACE(radius);
        // Cells needed on each side of the centre: radius 1.3 gives ceil(0.8) = 1 and a 3 × 3
        // kernel, 2.5 gives 2 and 5 × 5, 2.7 gives 3 and 7 × 7.
        const int32_t a = int32_t(std::ceil(radius - 0.5f));
        const int32_t n = 2 * a + 1;
        std::vector<float> kernel(size_t(n * n));
        MakeBlurKernel(radius, n, kernel.data());
        double sum = 0.0;
        for (int32_t j = 0; j < n; ++j)
            for (int32_t i = 0; i < n; ++i) {
                sum += kernel[size_t(j * n + i)];
                // Compares each weight with the one mirrored through the centre, for n = 3 entry 0
                // with entry 8. An off-centre kernel would shift the image.
                EXPECT_FLOAT_EQ(kernel[size_t(j * n + i)], kernel[size_t((n - 1 - j) * n + (n - 1 - i))]);
            }
        // Weights summing to 1 keep the brightness of a flat area unchanged.
        EXPECT_NEAR(sum, 1.0, 1e-6);
    }
    float one = 0.0f;
    MakeShaderBlurKernel(1, &one);
    EXPECT_EQ(one, 1.0f);
}

TEST(ImageFilters, BlurAgainstDirectConvolution) {
    auto image = Random(9, 7, 4);
    auto source = ImageBuffer::ImageBufferCopy(*image, kPixelEmpty);
    const float radius = 1.3f;
    ASSERT_EQ(image->Blur(radius, nullptr), 0);
    // The size that radius 1.3 yields by the formula in the kernel test; a different radius needs
    // a different n and kernel length.
    const int32_t n = 3;
    std::vector<float> kernel(9);
    MakeBlurKernel(radius, n, kernel.data());
    for (int32_t y = 0; y < 7; ++y)
        for (int32_t x = 0; x < 9; ++x) {
            double g = 0.0;
            for (int32_t j = 0; j < n; ++j)
                for (int32_t i = 0; i < n; ++i) {
                    // Samples beyond the border repeat the nearest edge pixel: at x = 0 the left
                    // column reads x = -1, clamped to 0. The weights therefore still sum to 1
                    // there.
                    const int32_t sx = std::clamp(x - 1 + i, 0, 8), sy = std::clamp(y - 1 + j, 0, 6);
                    g += kernel[size_t(j * n + i)] * source->GetPixel(sx, sy).green;
                }
            EXPECT_NEAR(image->GetPixel(x, y).green, g, 1e-5);
        }
    // Radius 0.5 or less: a 1 × 1 kernel, the image unchanged.
    auto same = ImageBuffer::ImageBufferCopy(*source, kPixelEmpty);
    same->Blur(0.5f, nullptr);
    EXPECT_EQ(same->GetPixel(3, 3).red, source->GetPixel(3, 3).red);
}

TEST(ImageFilters, BoxBlurAgainstDirectAverage) {
    auto image = Random(11, 8, 6);
    auto source = ImageBuffer::ImageBufferCopy(*image, kPixelEmpty);
    // Radius 2: the 3 × 3 box (clipped at the borders), no blend with the larger box.
    ASSERT_EQ(image->BoxBlur(2.0f, nullptr, 15), 0);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 11; ++x) {
            double sum = 0.0;
            int count = 0;
            for (int32_t j = y - 1; j <= y + 1; ++j)
                for (int32_t i = x - 1; i <= x + 1; ++i) {
                    // Cells outside the image are skipped, not repeated as in Blur, so the divisor
                    // shrinks: 9 inside, 6 along a side, 4 in a corner.
                    if (i < 0 || j < 0 || i >= 11 || j >= 8) continue;
                    sum += source->GetPixel(i, j).blue;
                    ++count;
                }
            EXPECT_NEAR(image->GetPixel(x, y).blue, sum / count, 1e-5);
        }
    ImageBuffer uniform(6, 5, kPixelFloat);
    uniform.Fill(FloatColor{0.3f, 0.6f, 0.9f, 1.0f});
    uniform.BoxBlur(3.4f, nullptr, 15);
    // The corners are where the box is clipped most; dividing by the full box size there would
    // darken the constant 0.6.
    for (int32_t y : {0, 4})
        for (int32_t x : {0, 5}) EXPECT_NEAR(uniform.GetPixel(x, y).green, 0.6, 1e-6);
}

TEST(ImageFilters, MasksAndResize) {
    ImageBuffer opaque(8, 8, kPixelFloat);
    opaque.Fill(FloatColor{1, 1, 1, 1});
    PixelBounds bounds{0, 7, 0, 7};
    opaque.OuterGlowMask(2.0, &bounds, true, nullptr);
    // A fully opaque image has no outside for a glow to fill, so the alpha drops to zero.
    EXPECT_EQ(opaque.GetPixel(4, 4).alpha, 0.0f);
    ImageBuffer solid(8, 8, kPixelFloat);
    solid.Fill(FloatColor{1, 1, 1, 1});
    PixelBounds edges{0, 7, 0, 7};
    solid.EdgesOnlyMask(2.0, &edges, 8);
    // The corner touches only the image border, which is not treated as an edge to outline here.
    EXPECT_EQ(solid.GetPixel(0, 0).alpha, 0.0f);

    // Halving a checkerboard of black and white: uniform grey.
    ImageBuffer board(8, 6, kPixelFloat);
    for (int32_t y = 0; y < 6; ++y)
        for (int32_t x = 0; x < 8; ++x) {
            // Each 2 × 2 block holds two white and two black pixels, so averaging gives 0.5, while
            // picking a single sample would give 0 or 1.
            const float v = (x + y) % 2 == 0 ? 1.0f : 0.0f;
            board.SetPixel(x, y, FloatColor{v, v, v, 1});
        }
    auto half = ImageBuffer::Resize(board, 4, 3);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) EXPECT_NEAR(half->GetPixel(x, y).red, 0.5, 1e-6);
    auto same = ImageBuffer::Resize(board, 8, 6);
    // Resizing to the same size must not smooth: (1, 0) has an odd sum and stays exactly black.
    EXPECT_EQ(same->GetPixel(1, 0).red, 0.0f);
}

}  // namespace
