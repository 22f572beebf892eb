/*
 * Checks a pixel store that cuts an image into tiles, keeps a few of them in memory and the rest
 * in a scratch file. The layout tests fix the tile arithmetic, the size and lifetime of the file,
 * and the result codes of a constructor that cannot succeed. The cache tests write more tiles than
 * fit in memory and read them back in another order. The last test sends the same pixels through
 * plain memory and through a tiled file, and expects equal answers from both.
 */
#include "materials/TiledPixelFile.h"

#include "foundation/PixelStore.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <vector>

TEST(TiledPixelFileLayout, TwelveTilesOfZeros) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("tiles.swap");
    {
        // 1000 / 256 and 600 / 256 round up to 4 columns and 3 rows, so the grid covers 1024 x 768
        // pixels.
        TiledPixelFile store(1000, 600, 256, 256, 4, 4, path.c_str());
        ASSERT_EQ(store.LayoutResult(), TileFileResult::Ok);
        EXPECT_EQ(store.TilesAcross(), 4);
        EXPECT_EQ(store.TilesDown(), 3);
        EXPECT_EQ(store.TileCount(), 12);
        EXPECT_EQ(store.TileBytes(), 256 * 256 * 4);
        EXPECT_EQ(store.MaxResidentTiles(), 4);
        // Read while the store is still open and before any pixel is set: the constructor alone
        // must give the file its full length of 12 * 262144 = 3145728 bytes.
        const std::string bytes = tolbtest::ReadWholeFile(path);
        ASSERT_EQ(bytes.size(), size_t(12) * 256 * 256 * 4);
        EXPECT_EQ(bytes.find_first_not_of('\0'), std::string::npos);
    }
    // The scratch file goes with the store.
    EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(TiledPixelFileLayout, TileAddresses) {
    tolbtest::TempDir dir;
    TiledPixelFile store(1000, 600, 256, 256, 4, 4, dir.File("t").c_str());
    ASSERT_TRUE(store.IsUsable());
    struct Case {
        const char* name;
        int32_t x, y;
        int32_t result, tile, offset;
    };
    // Tiles are numbered row by row: (999, 599) is in column 3, row 2, so tile 2 * 4 + 3 = 11.
    // Inside it the pixel is at (231, 87), which gives byte (87 * 256 + 231) * 4 = 90012. Negative
    // coordinates need a check of their own, because -1 / 256 truncates to 0 and would name the
    // first column.
    const Case kCases[] = {
        {"origin", 0, 0, 0, 0, 0},
        {"end of the first tile", 255, 255, 0, 0, (255 * 256 + 255) * 4},
        {"second column", 256, 0, 0, 1, 0},
        {"second row", 0, 256, 0, 4, 0},
        {"inside the last tile", 999, 599, 0, 11, ((599 - 512) * 256 + 999 - 768) * 4},
        {"grid beyond the image", 1023, 767, 0, 11, (255 * 256 + 255) * 4},
        {"right of the grid", 1024, 0, -1, -7, -7},
        {"below the grid", 0, 768, -1, -7, -7},
        {"just left of the image", -1, 0, -1, -7, -7},
        {"above the image", 5, -255, -1, -7, -7},
        {"extreme", INT_MAX, INT_MIN, -1, -7, -7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No valid tile or offset is -7, so finding it afterwards shows that a refused call left
        // both outputs alone.
        int32_t tile = -7;
        int32_t offset = -7;
        EXPECT_EQ(store.TileAddress(c.x, c.y, tile, offset), c.result);
        EXPECT_EQ(tile, c.tile);
        EXPECT_EQ(offset, c.offset);
        EXPECT_EQ(store.PixelAddress(c.x, c.y) != nullptr, c.result == 0);
    }
}

TEST(TiledPixelFileLayout, FailuresAreReported) {
    tolbtest::TempDir dir;
    const std::string path = dir.File("t");
    struct Case {
        const char* name;
        int32_t width, height, tileWidth, tileHeight, bytesPerPixel;
        std::string path;
        TileFileResult result;
    };
    // Each row must fail on its own count. 65536 * 65536 * 16 is 2^36, beyond 32 bits, and INT_MAX
    // leaves no room to round up by adding tileWidth - 1 in 32 bits.
    const Case kCases[] = {
        {"no width", 0, 10, 4, 4, 4, path, TileFileResult::BadLayout},
        {"negative tile", 10, 10, -4, 4, 4, path, TileFileResult::BadLayout},
        {"no pixel size", 10, 10, 4, 4, 0, path, TileFileResult::BadLayout},
        {"tile too large", 10, 10, 65536, 65536, 16, path, TileFileResult::BadLayout},
        {"file of 2 GB or more", INT_MAX, INT_MAX, 1024, 1024, 4, path, TileFileResult::BadLayout},
        {"no such folder", 10, 10, 4, 4, 4, dir.File("missing/t"), TileFileResult::CreateFailed},
        {"no path", 10, 10, 4, 4, 4, "", TileFileResult::CreateFailed},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TiledPixelFile store(c.width, c.height, c.tileWidth, c.tileHeight, c.bytesPerPixel, 2, c.path.c_str());
        EXPECT_EQ(store.LayoutResult(), c.result);
        EXPECT_FALSE(store.IsUsable());
        // Sixteen bytes cover the largest pixel size in the table.
        const uint8_t pixel[16] = {};
        EXPECT_EQ(store.PixelAddress(0, 0), nullptr);
        EXPECT_FALSE(store.SetPixel(0, 0, pixel));
    }
}

TEST(TiledPixelFileCache, PixelsSurviveBeingSwappedOut) {
    // 7 x 5 tiles of 3 x 3 float pixels, only two tiles in memory at a time.
    tolbtest::TempDir dir;
    TiledPixelFile store(20, 14, 3, 3, 16, 2, dir.File("t").c_str());
    ASSERT_TRUE(store.IsUsable());
    ASSERT_EQ(store.TileCount(), 35);
    auto valueAt = [](int x, int y) { return FloatColor{float(x), float(y), float(x * y), 0.5f}; };
    // One row of pixels crosses seven tiles with room for two, and each full tile is filled over
    // three rows. Half-written tiles must therefore go to the file and come back with their
    // earlier rows intact.
    for (int y = 0; y < 14; ++y) {
        for (int x = 0; x < 20; ++x) {
            const FloatColor c = valueAt(x, y);
            ASSERT_TRUE(store.SetPixel(x, y, reinterpret_cast<const uint8_t*>(&c)));
        }
    }
    EXPECT_LE(store.ResidentTileCount(), 2);
    // Read in another order than written, so that tiles come back from the file.
    for (int x = 19; x >= 0; --x) {
        // The address is used before the next request, since that request may need the slot for
        // another tile.
        for (int y = 0; y < 14; ++y) {
            const uint8_t* address = store.PixelAddress(x, y);
            ASSERT_NE(address, nullptr);
            const FloatColor expected = valueAt(x, y);
            ASSERT_EQ(std::memcmp(address, &expected, sizeof(expected)), 0) << x << ", " << y;
        }
    }
    EXPECT_TRUE(store.Flush());
}

TEST(TiledPixelFileCache, OutsideTheGridWritesNothing) {
    tolbtest::TempDir dir;
    // Three tiles of 4 make the grid 12 wide, so x = 12 is the first column outside it, although
    // the image ends at 10.
    TiledPixelFile store(10, 10, 4, 4, 4, 2, dir.File("t").c_str());
    const uint8_t pixel[4] = {1, 2, 3, 4};
    EXPECT_FALSE(store.SetPixel(-1, 0, pixel));
    EXPECT_FALSE(store.SetPixel(0, -3, pixel));
    EXPECT_FALSE(store.SetPixel(12, 0, pixel));
    // Truncating division takes both -1 / 4 and -3 / 4 to 0, so a missing sign check would reach
    // into the first tile.
    const uint8_t* first = store.PixelAddress(0, 0);
    ASSERT_NE(first, nullptr);
    const uint8_t zero[4] = {};
    EXPECT_EQ(std::memcmp(first, zero, 4), 0);
}

// The same operations through pixel memory and through a tiled file give the same answers.
TEST(TiledPixelFileCache, PixelStoreAgreesWithPixelMemory) {
    struct Case {
        const char* name;
        int32_t bytesPerPixel;
    };
    const Case kCases[] = {{"8-bit", 4}, {"float", 16}};
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(4 * 3 * c.bytesPerPixel, 0);
        PixelStore plain;
        plain.width = 4;
        plain.height = 3;
        plain.pixels = memory.data();
        // Four tiles share one slot, so each move to another tile forces a swap.
        TiledPixelFile tiles(4, 3, 2, 2, c.bytesPerPixel, 1, dir.File(c.name).c_str());
        ASSERT_TRUE(tiles.IsUsable());
        // The copy keeps width and height; with no pixel memory, the tiled store is its source of
        // pixels.
        PixelStore paged = plain;
        paged.pixels = nullptr;
        paged.tiledStore = &tiles;

        // x runs from -1 to 5 and y from -1 to 3. As 7 and 5 share no factor, the 30 steps give 30
        // different positions, several of them outside the 4 x 3 image.
        for (int i = 0; i < 30; ++i) {
            const int32_t x = i % 7 - 1;
            const int32_t y = i % 5 - 1;
            const FloatColor color = {0.1f * (i % 10), 0.5f, 1.0f - 0.03f * i, 0.75f};
            if (c.bytesPerPixel == 4)
                ASSERT_EQ(plain.SetPixelBytes(x, y, color), paged.SetPixelBytes(x, y, color));
            else
                ASSERT_EQ(plain.SetPixelFloat(x, y, color), paged.SetPixelFloat(x, y, color));
        }
        // Row 3 is below the image but inside the 4 x 4 tile grid, so the paged side must go by
        // the image size, as plain memory does.
        for (int32_t y = -2; y < 5; ++y) {
            for (int32_t x = -2; x < 6; ++x) {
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
