/*
 * Checks how PixelStore reads and writes single pixels as bytes and as floats, in plain memory and
 * through a TileAccess pager. Coordinates outside the image are moved to the nearest edge pixel
 * and the access still happens, with -1 as the status. When no pixel can be reached, a read must
 * give transparent black. A small byte image with known contents serves the plain memory tests,
 * and a pager that fails on purpose serves the tiled ones.
 */
#include "foundation/PixelStore.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

namespace {

/// A 4 x 3 8-bit image whose pixel (x, y) holds (10x + y, 100 + y, x, 255).
class ByteImage : public ::testing::Test {
protected:
    static constexpr int32_t kWidth = 4;
    static constexpr int32_t kHeight = 3;

    void SetUp() override {
        memory.resize(kWidth * kHeight * 4);
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                uint8_t* p = &memory[(x + y * kWidth) * 4];
                // Red differs for every pixel, running from 0 to 32 without repeats, so a read
                // from the wrong place shows up in the colour.
                p[0] = static_cast<uint8_t>(10 * x + y);
                p[1] = static_cast<uint8_t>(100 + y);
                p[2] = static_cast<uint8_t>(x);
                p[3] = 255;
            }
        }
        store.width = kWidth;
        store.height = kHeight;
        // The store only points into the vector. Resizing memory after this would leave the
        // pointer dangling.
        store.pixels = memory.data();
    }

    const uint8_t* At(int x, int y) const { return &memory[(x + y * kWidth) * 4]; }

    std::vector<uint8_t> memory;
    PixelStore store;
};

/// A pager that cannot supply any tile, or that pages pixels of another size.
class FailingTiles : public PixelStore::TileAccess {
public:
    // The size picks the failure: 4 makes PixelAddress return null, while another size hands out
    // the spare bytes. The calls counter covers PixelAddress and SetPixel but not BytesPerPixel,
    // so a test can tell whether pixel access was tried at all.
    explicit FailingTiles(int32_t size) : size(size) {}
    uint8_t* PixelAddress(int32_t, int32_t) override {
        ++calls;
        return size == 4 ? nullptr : spare;
    }
    bool SetPixel(int32_t, int32_t, const uint8_t*) override {
        ++calls;
        return false;
    }
    int32_t BytesPerPixel() const override { return size; }

    int32_t size;
    int calls = 0;
    uint8_t spare[64] = {};
};

}  // namespace

TEST_F(ByteImage, ReadsClampToTheNearestEdgePixel) {
    struct Case {
        const char* name;
        int32_t x, y;
        int expectX, expectY;
        int32_t status;
    };
    // Each axis is clamped on its own: (7, 9) in the 4 x 3 image reads (3, 2), and (-5, 1) reads
    // (0, 1). The -1 status therefore comes with a usable colour. The extreme values guard against
    // overflow in the clamping.
    const Case kCases[] = {
        {"inside", 3, 2, 3, 2, 0},
        {"origin", 0, 0, 0, 0, 0},
        {"left of row 1", -5, 1, 0, 1, -1},
        {"beyond both", 7, 9, 3, 2, -1},
        {"one past the right", 4, 0, 3, 0, -1},
        {"one past the bottom", 1, 3, 1, 2, -1},
        {"above and left", -1, -1, 0, 0, -1},
        {"extremes", INT_MIN, INT_MAX, 0, 2, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FloatColor color = {};
        EXPECT_EQ(store.GetPixelBytes(c.x, c.y, color), c.status);
        FloatColor expected;
        expected.FromBytes(At(c.expectX, c.expectY));
        EXPECT_EQ(color.red, expected.red);
        EXPECT_EQ(color.green, expected.green);
        EXPECT_EQ(color.blue, expected.blue);
    }
}

TEST_F(ByteImage, WritesConvertAndLandOnTheEdge) {
    EXPECT_EQ(store.SetPixelBytes(1, 1, {1.0f, 0.5f, 0.0f, 1.0f}), 0);
    // 0.5 falls on 127.5 in byte steps and must be stored as 128, which reads back as 128 / 255,
    // about 0.50196.
    const uint8_t expected[4] = {255, 128, 0, 255};
    EXPECT_EQ(std::memcmp(At(1, 1), expected, 4), 0);
    FloatColor back;
    EXPECT_EQ(store.GetPixelBytes(1, 1, back), 0);
    // A full byte reads back slightly above one: with this tolerance an exact 1.0f would fail.
    // Code that uses the value must not assume an upper limit of 1.
    EXPECT_NEAR(back.red, 1.0000002, 1e-7);
    EXPECT_NEAR(back.green, 0.50196, 1e-5);
    EXPECT_EQ(back.blue, 0.0f);

    const std::vector<uint8_t> before = memory;
    // (10, -3) clamps to (3, 0), the fourth pixel, so the write changes bytes 12 to 15 although
    // the status is -1. The loop below skips that pixel and requires every other byte to be
    // unchanged.
    EXPECT_EQ(store.SetPixelBytes(10, -3, {0.0f, 0.0f, 1.0f, 0.5f}), -1);
    const uint8_t edge[4] = {0, 0, 255, 128};
    EXPECT_EQ(std::memcmp(At(3, 0), edge, 4), 0);
    for (size_t i = 0; i < memory.size(); ++i) {
        if (i / 4 != 3) {
            ASSERT_EQ(memory[i], before[i]) << "byte " << i;
        }
    }
}

TEST(PixelStoreFloat, RoundTripsEveryValue) {
    std::vector<FloatColor> memory(6, FloatColor{0, 0, 0, 0});
    PixelStore store;
    store.width = 3;
    store.height = 2;
    store.pixels = reinterpret_cast<uint8_t*>(memory.data());
    // The second colour lies outside 0 to 1 to show that float pixels are stored bit for bit,
    // without clamping or scaling. Pixel (2, 1) is element 2 + 1 * 3 = 5 of the vector.
    const FloatColor colors[] = {{0.25f, 0.5f, 0.75f, 1.0f}, {-2.0f, 5.5f, 1e10f, 0.0f}};
    for (const FloatColor& c : colors) {
        EXPECT_EQ(store.SetPixelFloat(2, 1, c), 0);
        FloatColor back = {};
        EXPECT_EQ(store.GetPixelFloat(2, 1, back), 0);
        EXPECT_EQ(std::memcmp(&back, &c, sizeof(c)), 0);
        EXPECT_EQ(std::memcmp(&memory[5], &c, sizeof(c)), 0);
    }
    FloatColor clamped = {};
    // Clamps to (2, 1), which still holds the second colour from the loop.
    EXPECT_EQ(store.GetPixelFloat(99, 99, clamped), -1);
    EXPECT_EQ(clamped.green, 5.5f);
}

TEST(PixelStoreFailures, NoPixelToReachGivesTransparentBlack) {
    struct Case {
        const char* name;
        int32_t width, height;
        bool withMemory;
    };
    const Case kCases[] = {
        {"no width", 0, 3, true}, {"no height", 4, 0, true}, {"no memory", 4, 3, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Writing zeros must leave the first byte at 1, which proves that an image without width
        // or height is not touched even when its memory pointer is valid.
        uint8_t sentinel[4] = {1, 2, 3, 4};
        PixelStore store;
        store.width = c.width;
        store.height = c.height;
        store.pixels = c.withMemory ? sentinel : nullptr;
        FloatColor color = {1, 1, 1, 1};
        EXPECT_EQ(store.GetPixelBytes(0, 0, color), -1);
        EXPECT_EQ(color.alpha, 0.0f);
        EXPECT_EQ(store.SetPixelBytes(0, 0, {0, 0, 0, 0}), -1);
        EXPECT_EQ(sentinel[0], 1);
    }

    PixelStore store;
    store.width = 2;
    store.height = 2;
    FailingTiles unavailable(4);
    store.tiledStore = &unavailable;
    FloatColor color = {1, 1, 1, 1};
    EXPECT_EQ(store.GetPixelBytes(1, 1, color), -1);
    EXPECT_EQ(color.red, 0.0f);
    EXPECT_EQ(color.alpha, 0.0f);
    // The status is 0 even though SetPixel returned false, so it does not tell whether the pager
    // stored the pixel.
    EXPECT_EQ(store.SetPixelBytes(1, 1, {1, 1, 1, 1}), 0);  // the pager drops it

    // Float access to a pager of 4-byte pixels would read past each pixel: refused.
    FailingTiles bytePages(4);
    store.tiledStore = &bytePages;
    EXPECT_EQ(store.GetPixelFloat(0, 0, color), -1);
    EXPECT_EQ(store.SetPixelFloat(0, 0, color), -1);
    // Zero calls show that the pixel size is compared before any address is asked for. The 16-byte
    // pager below checks the same for byte access.
    EXPECT_EQ(bytePages.calls, 0);
    FailingTiles floatPages(16);
    store.tiledStore = &floatPages;
    EXPECT_EQ(store.GetPixelBytes(0, 0, color), -1);
    EXPECT_EQ(floatPages.calls, 0);
}
