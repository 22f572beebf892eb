/*
 * Checks a pixel store that splits an image into tiles, keeps only a few of them in memory and
 * moves the rest through a swap file. The tests start with pure addressing: which tile a
 * coordinate falls in, where a pixel lies inside its tile, and what is refused. They then force
 * tiles out and back with a cache smaller than the image, and finally run the same reads and
 * writes through PixelStore over plain memory and over tiles. Open must succeed before a store
 * hands out addresses. Since a later access can evict a tile, addresses are used before moving on
 * to another tile.
 */
#include "render/TiledPixelStore.h"

#include "foundation/PixelStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

TEST(TiledPixelStoreLayout, TileGridAndAddressing) {
    TiledPixelStore store;
    ASSERT_EQ(store.Open(1000, 600, 256, 256, 4, 4), TileStoreResult::Ok);
    // Partial tiles count as whole ones: 1000 / 256 rounds up to 4 and 600 / 256 to 3, so the grid
    // covers 1024 x 768 pixels. Tiles are numbered row by row, which puts pixel (999, 599) in tile
    // 2 * 4 + 3 = 11.
    EXPECT_EQ(store.TilesAcross(), 4);
    EXPECT_EQ(store.TilesDown(), 3);
    EXPECT_EQ(store.TileCount(), 12);

    struct Case {
        const char* name;
        int32_t x, y;
        int32_t tile;
    };
    const Case kCases[] = {
        {"origin", 0, 0, 0},
        {"end of first tile", 255, 255, 0},
        {"second column", 256, 0, 1},
        {"second row", 0, 256, 4},
        {"last image pixel", 999, 599, 11},
        {"grid beyond the image", 1023, 767, 11},
        {"right of the grid", 1024, 0, -1},
        {"below the grid", 0, 768, -1},
        {"negative x", -1, 0, -1},
        {"negative y", 5, -300, -1},
        {"extreme", INT_MAX, INT_MAX, -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(store.TileOf(c.x, c.y), c.tile);
        EXPECT_EQ(store.PixelAddress(c.x, c.y) != nullptr, c.tile >= 0);
    }

    // Inside one tile: rows of 256 pixels of 4 bytes.
    const uint8_t* origin = store.PixelAddress(256, 256);
    ASSERT_NE(origin, nullptr);
    // Subtracting these pointers is valid only because all the pixels lie in tile 5, which spans
    // 256 to 511 both ways.
    EXPECT_EQ(store.PixelAddress(257, 256) - origin, 4);
    EXPECT_EQ(store.PixelAddress(256, 257) - origin, 256 * 4);
    EXPECT_EQ(store.PixelAddress(511, 511) - origin, (255 * 256 + 255) * 4);
}

TEST(TiledPixelStoreLayout, OutsideTheGridNeverTouchesTileZero) {
    TiledPixelStore store;
    ASSERT_EQ(store.Open(10, 10, 4, 4, 4, 2), TileStoreResult::Ok);
    const uint8_t pixel[4] = {1, 2, 3, 4};
    // Integer division truncates toward zero, so -1 / 4 is 0: without a sign check this write
    // would land in tile 0.
    EXPECT_FALSE(store.SetPixel(-1, 0, pixel));
    EXPECT_FALSE(store.SetPixel(0, -1, pixel));
    // Ten pixels need three tiles of 4, so x = 11 is still in the grid and 12 is the first column
    // outside it.
    EXPECT_FALSE(store.SetPixel(12, 0, pixel));
    const uint8_t* first = store.PixelAddress(0, 0);
    ASSERT_NE(first, nullptr);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(first, zero, 4), 0);
}

TEST(TiledPixelStoreLayout, BadLayoutsAndFilesAreReported) {
    struct Case {
        const char* name;
        int32_t width, height, tileWidth, tileHeight, bytesPerPixel;
        TileStoreResult result;
    };
    const Case kCases[] = {
        {"no width", 0, 10, 4, 4, 4, TileStoreResult::BadLayout},
        {"negative tile", 10, 10, -4, 4, 4, TileStoreResult::BadLayout},
        {"no pixel size", 10, 10, 4, 4, 0, TileStoreResult::BadLayout},
        // 2^30 tiles of 2^36 bytes: the file cannot be addressed.
        {"file too large", INT_MAX, INT_MAX, 65536, 65536, 16, TileStoreResult::BadLayout},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TiledPixelStore store;
        EXPECT_EQ(store.Open(c.width, c.height, c.tileWidth, c.tileHeight, c.bytesPerPixel, 2), c.result);
        // Sixteen bytes cover the largest pixel size in the table.
        const uint8_t pixel[16] = {};
        EXPECT_EQ(store.PixelAddress(0, 0), nullptr);
        EXPECT_FALSE(store.SetPixel(0, 0, pixel));
    }

    tolbtest::TempDir dir;
    TiledPixelStore store;
    EXPECT_EQ(store.Open(10, 10, 4, 4, 4, 2, dir.File("no such folder")), TileStoreResult::FileFailed);
    EXPECT_EQ(store.PixelAddress(0, 0), nullptr);
    // The swap file is removed at once: nothing is left in the folder.
    ASSERT_EQ(store.Open(10, 10, 4, 4, 4, 2, dir.Path().string()), TileStoreResult::Ok);
    EXPECT_TRUE(std::filesystem::is_empty(dir.Path()));
}

TEST(TiledPixelStoreCache, PixelsSurviveBeingSwappedOut) {
    // 7 x 5 tiles of 3 x 3 float pixels, only two tiles in memory at a time.
    TiledPixelStore store;
    ASSERT_EQ(store.Open(20, 14, 3, 3, 16, 2), TileStoreResult::Ok);
    ASSERT_EQ(store.TileCount(), 35);
    // The coordinates make every pixel distinct, so a tile restored to the wrong place shows up.
    // Small whole numbers and 0.5 are exact in float, which allows a bytewise comparison.
    auto valueAt = [](int x, int y) { return FloatColor{float(x), float(y), float(x * y), 0.5f}; };
    // Each image row crosses seven tiles with room for two, so tiles are evicted partly written
    // and must come back with their earlier rows intact.
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 20; ++x) {
            const FloatColor c = valueAt(x, y);
            ASSERT_TRUE(store.SetPixel(x, y, reinterpret_cast<const uint8_t*>(&c)));
        }
    }
    // Read in another order than written, so that tiles come back from the file.
    for (int x = 19; x >= 0; --x) {
        for (int y = 0; y < 14; ++y) {
            const uint8_t* address = store.PixelAddress(x, y);
            ASSERT_NE(address, nullptr);
            const FloatColor expected = valueAt(x, y);
            ASSERT_EQ(std::memcmp(address, &expected, sizeof(expected)), 0) << x << ", " << y;
        }
    }
    EXPECT_TRUE(store.Flush());
}

// The same operations through pixel memory and through a tiled store give the same answers.
TEST(TiledPixelStoreCache, PixelStoreAgreesWithPixelMemory) {
    struct Case {
        const char* name;
        int32_t bytesPerPixel;
    };
    const Case kCases[] = {{"8-bit", 4}, {"float", 16}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(4 * 3 * c.bytesPerPixel, 0);
        PixelStore plain;
        plain.width = 4;
        plain.height = 3;
        plain.pixels = memory.data();
        TiledPixelStore tiles;
        // Two rows of 2-pixel tiles reach y = 3, one row past the image. PixelStore must therefore
        // apply the image's own bounds for both answers to match there.
        ASSERT_EQ(tiles.Open(4, 3, 2, 2, c.bytesPerPixel, 1), TileStoreResult::Ok);
        PixelStore paged = plain;
        paged.pixels = nullptr;
        paged.tiledStore = &tiles;

        // x runs from -1 to 5 and y from -1 to 3, mixing accepted and refused writes. As 7 and 5
        // share no factor, the 30 steps hit 30 different positions; i = 8 gives (0, 2).
        for (int i = 0; i < 30; ++i) {
            const int32_t x = i % 7 - 1;
            const int32_t y = i % 5 - 1;
            const FloatColor color = {0.1f * (i % 10), 0.5f, 1.0f - 0.03f * i, 0.75f};
            if (c.bytesPerPixel == 4)
                ASSERT_EQ(plain.SetPixelBytes(x, y, color), paged.SetPixelBytes(x, y, color));
            else
                ASSERT_EQ(plain.SetPixelFloat(x, y, color), paged.SetPixelFloat(x, y, color));
        }
        for (int32_t y = -2; y < 5; ++y) {
            for (int32_t x = -2; x < 6; ++x) {
                // Both start zeroed, so the comparison is also meaningful where a read is refused.
                FloatColor fromMemory = {}, fromTiles = {};
                if (c.bytesPerPixel == 4)
                    ASSERT_EQ(plain.GetPixelBytes(x, y, fromMemory), paged.GetPixelBytes(x, y, fromTiles));
                else
                    ASSERT_EQ(plain.GetPixelFloat(x, y, fromMemory), paged.GetPixelFloat(x, y, fromTiles));
                ASSERT_EQ(std::memcmp(&fromMemory, &fromTiles, sizeof(FloatColor)), 0) << x << ", " << y;
            }
        }
    }
}
