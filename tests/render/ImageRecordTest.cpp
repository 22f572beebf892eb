// The image record and the summed-area sampler against direct per-pixel computations.

#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

namespace {

// Builds a float image whose pixels are filled row by row from one seeded generator, so the same
// arguments give the same picture on every call. An opaque image draws three numbers per pixel and
// a transparent one four, so the two kinds differ in colour even with equal seeds.
std::unique_ptr<ImageBuffer> RandomImage(int32_t w, int32_t h, uint32_t seed, bool transparent) {
    auto image = std::make_unique<ImageBuffer>(w, h, kPixelFloat);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            image->SetPixel(x, y, FloatColor{unit(random), unit(random), unit(random), transparent ? unit(random) : 1.0f});
    return image;
}

TEST(ImageBuffer, EmptyAndAllocated) {
    ImageBuffer empty;
    // Starting from 7 lets the later checks for 2 and 1 prove that a successful GetSize writes
    // both values.
    int32_t w = 7, h = 7;
    EXPECT_EQ(empty.GetWidth(), -1);
    EXPECT_EQ(empty.GetHeight(), -1);
    EXPECT_EQ(empty.GetSize(w, h), -1);
    EXPECT_EQ(empty.FlipVertical(), -1);
    auto missing = ImageBuffer::ImageBufferFromFile("/nonexistent/picture.png", false);
    EXPECT_EQ(missing->GetWidth(), -1);

    const uint8_t bytes[] = {10, 20, 30, 255, 40, 50, 60, 128};
    ImageBuffer given(2, 1, kPixelBytes, bytes);
    EXPECT_EQ(given.GetSize(w, h), 0);
    EXPECT_EQ(w, 2);
    EXPECT_EQ(h, 1);
    EXPECT_FALSE(given.HasPartialAlpha());  // no alpha channel: the flag stays off
    // The second pixel's alpha of 128 counts only once the channel is declared and the pixels are
    // scanned again.
    given.SetHasAlphaChannel(true);
    given.UpdateTransparency();
    EXPECT_TRUE(given.HasPartialAlpha());
}

TEST(ImageBuffer, PremultiplyUnpremultiplyAndFlip) {
    ImageBuffer image(3, 1, kPixelFloat);
    image.SetPixel(0, 0, FloatColor{0.5f, 0.5f, 0.5f, 1.0f});
    image.SetPixel(1, 0, FloatColor{0.8f, 0.4f, 0.2f, 0.5f});
    image.SetPixel(2, 0, FloatColor{0.9f, 0.9f, 0.9f, 0.0f});
    image.Premultiply();
    // Multiplying by alpha 1 changes nothing, so exact equality holds here, while 0.8 * 0.5 needs
    // a float tolerance.
    EXPECT_EQ(image.GetPixel(0, 0).red, 0.5f);
    EXPECT_FLOAT_EQ(image.GetPixel(1, 0).red, 0.4f);
    EXPECT_EQ(image.GetPixel(2, 0).red, 0.0f);
    image.Unpremultiply();
    EXPECT_FLOAT_EQ(image.GetPixel(1, 0).red, 0.8f);
    // Premultiplying by alpha 0 has already turned 0.9 into 0, and no division can bring it back.
    EXPECT_EQ(image.GetPixel(2, 0).red, 0.0f);  // alpha 0 stays as it is

    ImageBuffer bytes(4, 3, kPixelBytes);
    std::mt19937 random(7);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x) {
            const uint8_t rgba[4] = {uint8_t(random()), uint8_t(random()), uint8_t(random()), uint8_t(random())};
            FloatColor c;
            c.FromBytes(rgba);
            bytes.SetPixel(x, y, c);
        }
    // Keeps all 48 bytes, three rows of 16, because the flip works in place.
    const std::vector<uint8_t> before(bytes.PixelData(), bytes.PixelData() + 4 * 3 * 4);
    ASSERT_EQ(bytes.FlipVertical(), 0);
    // After one flip the first row must hold what was the last row, bytes 32 to 47; a second flip
    // must restore everything.
    EXPECT_EQ(std::vector<uint8_t>(bytes.PixelData(), bytes.PixelData() + 16), std::vector<uint8_t>(before.end() - 16, before.end()));
    ASSERT_EQ(bytes.FlipVertical(), 0);
    EXPECT_EQ(std::vector<uint8_t>(bytes.PixelData(), bytes.PixelData() + 48), before);
}

TEST(ImageBuffer, CompositeCropAndResample) {
    auto top = RandomImage(5, 4, 1, true);
    auto back = RandomImage(5, 4, 2, false);
    ImageBuffer other(4, 4, kPixelFloat);
    // A 4 x 4 background does not match the 5 x 4 image, so compositing is refused.
    EXPECT_EQ(top->CompositeOver(other, true, false), -1);

    // CompositeOver writes its result into `top`, so the expected values need a copy taken
    // beforehand.
    auto expected = ImageBuffer::ImageBufferCopy(*top, kPixelEmpty);
    ASSERT_EQ(top->CompositeOver(*back, true, true), 0);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) {
            const FloatColor a = expected->GetPixel(x, y);
            // With both flags set, row y of the image lies over row 3 - y of the background.
            const FloatColor b = back->GetPixel(x, 3 - y);
            const FloatColor c = top->GetPixel(x, y);
            // The result is premultiplied. The background is opaque, so its colour needs no alpha
            // factor here.
            EXPECT_NEAR(c.red, a.red * a.alpha + b.red * (1 - a.alpha), 1e-6);
            EXPECT_NEAR(c.alpha, a.alpha + b.alpha * (1 - a.alpha), 1e-6);
        }

    // Zero width and height ask for the whole image.
    auto whole = back->Crop(0, 0, 0, 0, false);
    EXPECT_EQ(whole->GetWidth(), 5);
    EXPECT_EQ(whole->GetPixel(4, 3).red, back->GetPixel(4, 3).red);
    auto slid = back->Crop(4, 1, 2, 2, true);  // reaches past the right edge: slides left
    // Columns 4 and 5 slide to 3 and 4, and the last argument turns rows 1 and 2 upside down, so
    // the crop's (0, 0) comes from (3, 2).
    EXPECT_EQ(slid->GetPixel(0, 0).red, back->GetPixel(3, 2).red);
    EXPECT_EQ(slid->GetPixel(1, 1).red, back->GetPixel(4, 1).red);

    // Same size: an exact copy. Halving 2 × 2: the average of the four pixels.
    ImageBuffer same(5, 4, kPixelFloat);
    back->ResampleInto(same);
    for (int32_t y = 0; y < 4; ++y)
        for (int32_t x = 0; x < 5; ++x) EXPECT_FLOAT_EQ(same.GetPixel(x, y).green, back->GetPixel(x, y).green);
    auto square = RandomImage(2, 2, 3, true);
    ImageBuffer one(1, 1, kPixelFloat);
    square->ResampleInto(one);
    double mean = 0.0;
    // The mean is of the plain blue values, not weighted by alpha, although this image is
    // transparent.
    for (int32_t y = 0; y < 2; ++y)
        for (int32_t x = 0; x < 2; ++x) mean += square->GetPixel(x, y).blue / 4.0;
    EXPECT_NEAR(one.GetPixel(0, 0).blue, mean, 1e-6);
}

// The table against sums taken pixel by pixel in double precision.
TEST(ImageSampler, TableIsExactAndQueriesAverage) {
    const int32_t w = 23, h = 17;
    auto image = RandomImage(w, h, 11, true);
    // `copy` keeps ownership and is declared before the sampler, so it outlives it; `image` stays
    // apart as the reference for the direct sums.
    auto copy = ImageBuffer::ImageBufferCopy(*image, kPixelEmpty);
    ImageSampler sampler(copy.get(), "random", false, false);
    for (int32_t y = 0; y < h; y += 3)
        for (int32_t x = 0; x < w; x += 2) {
            double sum[4] = {0, 0, 0, 0};
            // Both bounds are inclusive: Cell(x, y) holds the sum from the corner through pixel
            // (x, y) itself, so Cell(0, 0) is a single pixel.
            for (int32_t j = 0; j <= y; ++j)
                for (int32_t i = 0; i <= x; ++i) {
                    const FloatColor c = image->GetPixel(i, j);
                    sum[0] += double(c.red) * c.alpha;
                    sum[1] += double(c.green) * c.alpha;
                    sum[2] += double(c.blue) * c.alpha;
                    sum[3] += c.alpha;
                }
            const double* cell = sampler.Cell(x, y);
            ASSERT_NE(cell, nullptr);
            for (int k = 0; k < 4; ++k) EXPECT_NEAR(cell[k], sum[k], 1e-9);
        }
    EXPECT_EQ(sampler.Cell(w, 0), nullptr);

    // The whole image: its premultiplied mean.
    FloatColor all;
    ASSERT_EQ(sampler.AverageRect(0, 0, w, h, all), 0);
    double mean = 0.0;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) mean += double(image->GetPixel(i, j).red) * image->GetPixel(i, j).alpha;
    // The divisor is the pixel count, not the sum of alphas, so the average stays premultiplied.
    EXPECT_NEAR(all.red, mean / (w * h), 1e-6);

    // A fractional area against a direct coverage-weighted sum.
    const double x0 = 2.3, y0 = 1.6, x1 = 9.75, y1 = 7.2;
    double expected = 0.0;
    for (int32_t j = 0; j < h; ++j)
        for (int32_t i = 0; i < w; ++i) {
            // The overlap of pixel column i with the area, clamped to 0 outside it: column 2
            // counts 3 - 2.3 = 0.7, column 5 counts 1 and column 9 counts 9.75 - 9 = 0.75.
            const double cx = std::max(0.0, std::min(x1, i + 1.0) - std::max(x0, double(i)));
            const double cy = std::max(0.0, std::min(y1, j + 1.0) - std::max(y0, double(j)));
            expected += cx * cy * double(image->GetPixel(i, j).alpha);
        }
    expected /= (x1 - x0) * (y1 - y0);
    FloatColor area;
    sampler.AverageArea(x0, y0, x1, y1, area);
    EXPECT_NEAR(area.alpha, expected, 1e-6);

    // Below a pixel at its centre: the pixel itself (premultiplied).
    FloatColor point;
    // A square 0.2 wide around (4.5, 5.5), the centre of pixel (4, 5).
    sampler.AverageRect(4.4, 5.4, 4.6, 5.6, point);
    EXPECT_NEAR(point.alpha, image->GetPixel(4, 5).alpha, 1e-6);

    // Whole multiples of the size give the same answer; wrapping averages both edges.
    FloatColor shifted;
    // Shifts x by 46 and y by -51, which are whole periods of the 23 x 17 image.
    sampler.AverageRect(x0 + 2 * w, y0 - 3 * h, x1 + 2 * w, y1 - 3 * h, shifted);
    EXPECT_NEAR(shifted.alpha, area.alpha, 1e-6);
    FloatColor seam;
    // A left edge greater than the right one wraps: 22.5 to 0.5 covers half of column 22 and half
    // of column 0, so both weigh the same.
    sampler.AverageRect(w - 0.5, 3.0, 0.5, 4.0, seam);
    const double edges = 0.5 * (image->GetPixel(w - 1, 3).alpha + image->GetPixel(0, 3).alpha);
    EXPECT_NEAR(seam.alpha, edges, 1e-6);
}

TEST(ImageSampler, EmptyAndHostileQueries) {
    ImageSampler empty(nullptr, nullptr, false, false);
    FloatColor out;
    EXPECT_EQ(empty.AverageRect(0, 0, 1, 1, out), -1);
    int32_t w = 0, h = 0;
    EXPECT_EQ(empty.GetSize(w, h), -1);

    auto image = RandomImage(4, 4, 5, false);
    // release() hands the image over, so here the sampler must own it, unlike the borrowed copy in
    // the test above.
    ImageSampler sampler(image.release(), nullptr, true, false);
    for (double bad : {std::nan(""), HUGE_VAL, -HUGE_VAL, 1e300, -1e300}) {
        SCOPED_TRACE(bad);
        // The bad number serves as both the left edge and the bottom one. Either 0 or -1 is
        // accepted; what matters is that the call returns, even where wrapping by repeated steps
        // would take forever.
        EXPECT_LE(sampler.AverageRect(bad, 0, 1, bad, out), 0);  // answers, never spins
    }
    float value = 0;
    EXPECT_EQ(sampler.GetChannel(FloatColor{1, 0, 0, 1}, 4, value), 0);
    // Pure red isolates the red weight of the luminance sum, 0.299.
    EXPECT_NEAR(value, 0.299, 1e-6);  // an opaque image answers the luminance
    EXPECT_EQ(sampler.GetChannel(FloatColor{1, 0, 0, 1}, 6, value), -1);
}

}  // namespace
