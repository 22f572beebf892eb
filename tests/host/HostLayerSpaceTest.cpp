#include "host/HostLayerSpace.h"
#include "host/HostOutputCopy.h"

#include "foundation/PixelStore.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

// A host world of the given format with its own bytes.
struct TestWorld {
    TestWorld(int32_t w, int32_t h, uint32_t format) : format(format) {
        const int32_t bpp = HostPixelBytes(format);
        bytes.assign(size_t(w * bpp + 8) * size_t(h), 0);
        world.data = bytes.data();
        world.rowBytes = w * bpp + 8;
        world.width = w;
        world.height = h;
        world.hostPixelFormat = format;
    }
    void Set(int32_t x, int32_t y, const FloatColor& c) { WriteHostPixel(world.data, world.rowBytes, format, x, y, c); }
    FloatColor Get(int32_t x, int32_t y) const {
        FloatColor c;
        ReadHostPixel(world.data, world.rowBytes, format, x, y, c);
        return c;
    }
    uint32_t format;
    std::vector<uint8_t> bytes;
    HostWorld world;
};

// A float image of straight RGBA pixels.
struct TestImage {
    TestImage(int32_t w, int32_t h) : pixels(size_t(w * h), FloatColor{0, 0, 0, 0}) {
        store.width = w;
        store.height = h;
        store.pixels = reinterpret_cast<uint8_t*>(pixels.data());
        view.store = &store;
        view.width = w;
        view.height = h;
    }
    FloatColor Get(int32_t x, int32_t y) const { return pixels[size_t(y * store.width + x)]; }
    std::vector<FloatColor> pixels;
    PixelStore store;
    RenderedImageView view;
};

TEST(HostPixels, ReadAndWriteEachDepth) {
    uint8_t argb8[4] = {255, 0, 128, 51};
    FloatColor c;
    ReadHostPixel(argb8, 4, kHostPixelFormatArgb32, 0, 0, c);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_FLOAT_EQ(c.green, 128.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.blue, 0.2f);

    // A 16-bit row: the pixel at x = 3 starts at byte 24; 32768 reads as 1.
    uint16_t row16[16] = {};
    row16[12] = 32768;
    row16[13] = 16384;
    ReadHostPixel(reinterpret_cast<uint8_t*>(row16), sizeof row16, kHostPixelFormatArgb64, 3, 0, c);
    EXPECT_FLOAT_EQ(c.alpha, 1.0f);
    EXPECT_FLOAT_EQ(c.red, 0.5f);

    struct WriteCase {
        const char* name;
        float value;
        int expected8;
        int expected16;
    };
    const WriteCase cases[] = {{"half", 0.5f, 127, 16384},   {"one", 1.0f, 255, 32768},
                               {"just above one", 1.004f, 255, 32768}, {"negative", -0.2f, 0, 0},
                               {"zero", 0.0f, 0, 0}};
    for (const WriteCase& w : cases) {
        SCOPED_TRACE(w.name);
        uint8_t p8[4] = {};
        WriteHostPixel(p8, 4, kHostPixelFormatArgb32, 0, 0, {w.value, 0, 0, 1.0f});
        EXPECT_EQ(p8[1], w.expected8);
        EXPECT_EQ(p8[0], 255);
        uint16_t p16[4] = {};
        WriteHostPixel(reinterpret_cast<uint8_t*>(p16), 8, kHostPixelFormatArgb64, 0, 0, {w.value, 0, 0, 1.0f});
        EXPECT_EQ(p16[1], w.expected16);
        float pf[4] = {};
        WriteHostPixel(reinterpret_cast<uint8_t*>(pf), 16, kHostPixelFormatArgb128, 0, 0, {w.value, 0, 0, 1.0f});
        EXPECT_EQ(pf[1], w.value);
        EXPECT_EQ(pf[0], 1.0f);
    }
}

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

TEST(HostToScene, MovesTheOriginFlipsYAndZAndScalesX) {
    Matrix4 m = HostToSceneMatrix(Identity(), 100, 50, 1);
    Matrix4 expected = Identity();
    expected.m[3][0] = -50;
    expected.m[3][1] = 25;
    EXPECT_TRUE(m.Equals(expected));

    // A host point (60, 10, 5) in a 100 × 50 frame lies 10 right of the centre, 15 up,
    // 5 towards the viewer; with aspect 2 x doubles.
    Matrix4 host = Identity();
    host.m[3][0] = 60;
    host.m[3][1] = 10;
    host.m[3][2] = 5;
    m = HostToSceneMatrix(host, 100, 50, 2);
    EXPECT_DOUBLE_EQ(m.m[3][0], 20);
    EXPECT_DOUBLE_EQ(m.m[3][1], 15);
    EXPECT_DOUBLE_EQ(m.m[3][2], -5);
    EXPECT_DOUBLE_EQ(m.m[0][0], 2);

    // Coupling terms of x with y and z turn round; those of y with z keep their sign.
    host = Identity();
    host.m[0][1] = 0.3;
    host.m[0][2] = 0.1;
    host.m[1][0] = 0.2;
    host.m[2][0] = 0.7;
    host.m[1][2] = 0.4;
    host.m[2][1] = 0.6;
    m = HostToSceneMatrix(host, 0, 0, 1);
    EXPECT_DOUBLE_EQ(m.m[0][1], -0.3);
    EXPECT_DOUBLE_EQ(m.m[0][2], -0.1);
    EXPECT_DOUBLE_EQ(m.m[1][0], -0.2);
    EXPECT_DOUBLE_EQ(m.m[2][0], -0.7);
    EXPECT_DOUBLE_EQ(m.m[1][2], 0.4);
    EXPECT_DOUBLE_EQ(m.m[2][1], 0.6);
}

TEST(HostWorldToImage, FlipsRowsAndShiftsWithWrap) {
    // 2 × 2 world: top row red, bottom row blue.
    TestWorld world(2, 2, kHostPixelFormatArgb32);
    world.Set(0, 0, {1, 0, 0, 1});
    world.Set(1, 0, {1, 0, 0, 1});
    world.Set(0, 1, {0, 0, 1, 1});
    world.Set(1, 1, {0, 0, 1, 1});
    TestImage image(2, 2);
    EXPECT_FALSE(CopyHostWorldToPixels(world.world, world.format, image.store, true, 0, 0));
    EXPECT_EQ(image.Get(0, 0).blue, 1.0f);  // the image's row 0 is the bottom
    EXPECT_EQ(image.Get(1, 1).red, 1.0f);

    // Horizontal offset 0.5 on a 4 × 1 world: the halves trade places.
    TestWorld strip(4, 1, kHostPixelFormatArgb128);
    for (int x = 0; x < 4; ++x) strip.Set(x, 0, {float(x) / 4, 0, 0, x == 3 ? 0.5f : 1.0f});
    TestImage shifted(4, 1);
    EXPECT_TRUE(CopyHostWorldToPixels(strip.world, strip.format, shifted.store, true, 0.5, 0));
    EXPECT_FLOAT_EQ(shifted.Get(0, 0).red, 0.5f);
    EXPECT_FLOAT_EQ(shifted.Get(1, 0).red, 0.75f);
    EXPECT_FLOAT_EQ(shifted.Get(2, 0).red, 0.0f);
    EXPECT_FLOAT_EQ(shifted.Get(3, 0).red, 0.25f);

    // A store of another size than the world is refused.
    TestImage wrong(3, 2);
    EXPECT_FALSE(CopyHostWorldToPixels(world.world, world.format, wrong.store, true, 0, 0));
    EXPECT_EQ(wrong.Get(0, 0).alpha, 0.0f);
}

// The output copy of a known 2 × 1 image: an opaque colour and an empty pixel, into each
// depth, without and with compositing over an input.
TEST(OutputCopy, WritesEachDepthAndCompositeCase) {
    TestImage image(4, 1);
    image.pixels[0] = {0.5f, 0.25f, 1.0f, 1.0f};   // opaque
    image.pixels[1] = {0, 0, 0, 0};                // empty
    image.pixels[2] = {1.0f, 0, 0, 0.5f};          // half covered
    image.pixels[3] = {0, 0, 0, 0};                // empty under a shadow
    double mask[4] = {0, 0, 0, 0.25};
    image.view.shadowMask = mask;

    struct DepthCase {
        const char* name;
        uint32_t format;
        float tolerance;  // one step of the depth
    };
    const DepthCase depths[] = {{"8-bit", kHostPixelFormatArgb32, 1.0f / 255},
                                {"16-bit", kHostPixelFormatArgb64, 1.0f / 32768},
                                {"float", kHostPixelFormatArgb128, 0.0f}};
    for (const DepthCase& d : depths) {
        SCOPED_TRACE(d.name);
        TestWorld out(4, 1, d.format);
        CopyImageToWorld(&image.view, nullptr, d.format, out.world, d.format, false);
        EXPECT_NEAR(out.Get(0, 0).red, 0.5f, d.tolerance);
        EXPECT_NEAR(out.Get(0, 0).green, 0.25f, d.tolerance);
        EXPECT_EQ(out.Get(0, 0).alpha, 1.0f);
        EXPECT_EQ(out.Get(1, 0).alpha, 0.0f);
        EXPECT_EQ(out.Get(1, 0).red, 0.0f);

        TestWorld in(4, 1, d.format);
        for (int x = 0; x < 4; ++x) in.Set(x, 0, {0, 1.0f, 0, 1.0f});
        TestWorld composite(4, 1, d.format);
        CopyImageToWorld(&image.view, &in.world, d.format, composite.world, d.format, true);
        // Alpha 1: the rendered colour only.
        EXPECT_NEAR(composite.Get(0, 0).red, 0.5f, d.tolerance);
        EXPECT_NEAR(composite.Get(0, 0).green, 0.25f, d.tolerance);
        // Empty, no mask: the input unchanged.
        EXPECT_EQ(composite.Get(1, 0).green, 1.0f);
        EXPECT_EQ(composite.Get(1, 0).alpha, 1.0f);
        // Alpha 0.5: t = 0.5 of the input under 0.5 of the colour.
        EXPECT_NEAR(composite.Get(2, 0).red, 0.5f, d.tolerance);
        EXPECT_NEAR(composite.Get(2, 0).green, 0.5f, d.tolerance);
        EXPECT_NEAR(composite.Get(2, 0).alpha, 1.0f, d.tolerance);
        // Empty under a shadow of 0.25: the input colour with three quarters of its alpha.
        EXPECT_NEAR(composite.Get(3, 0).green, 1.0f, d.tolerance);
        EXPECT_NEAR(composite.Get(3, 0).alpha, 0.75f, d.tolerance);
    }
    // 0.5 → 127 in 8 bits exactly.
    TestWorld out8(4, 1, kHostPixelFormatArgb32);
    CopyImageToWorld(&image.view, nullptr, kHostPixelFormatArgb32, out8.world, kHostPixelFormatArgb32, false);
    EXPECT_EQ(out8.world.data[1], 127);
    EXPECT_EQ(out8.world.data[2], 63);
    EXPECT_EQ(out8.world.data[3], 255);
}

TEST(OutputCopy, ScalesAFullSizeImageToAReducedOutputAndClampsOverwhiteColour) {
    TestImage image(4, 4);
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) image.pixels[size_t(y * 4 + x)] = {float(x) / 4, float(y) / 4, 1.02f, 1.0f};
    double mask[16] = {};
    image.view.shadowMask = mask;
    TestWorld out(2, 2, kHostPixelFormatArgb128);
    CopyImageToWorld(&image.view, nullptr, out.format, out.world, out.format, true);
    EXPECT_FLOAT_EQ(out.Get(1, 0).red, 0.5f);  // image column 2, not the top-left crop's column 1
    EXPECT_FLOAT_EQ(out.Get(0, 1).green, 0.5f);
    TestWorld out8(2, 2, kHostPixelFormatArgb32);
    CopyImageToWorld(&image.view, nullptr, out8.format, out8.world, out8.format, false);
    EXPECT_EQ(out8.world.data[3], 255);  // 1.02 does not wrap round to a dark blue
}

}  // namespace
