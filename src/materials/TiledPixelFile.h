#pragma once

#include "foundation/AFile.h"
#include "foundation/GrowArray.h"
#include "foundation/PathString.h"
#include "foundation/PixelStore.h"

#include <cstdint>
#include <memory>
#include <vector>

/// How laying out a tiled pixel file ended.
enum class [[nodiscard]] TileFileResult {
    Ok,
    /// Sizes not positive, or a grid or file too large to address (files stay below 2 GB).
    BadLayout,
    /// The scratch file could not be created.
    CreateFailed,
    /// The zero tiles could not be written in full.
    WriteFailed,
    /// The written file could not be opened again for reading and writing.
    ReopenFailed,
};

/// The disk-backed tile store behind the tiled layout of a `PixelStore`: the pixels of a
/// large image are cut into tiles of a fixed size, every tile has a slot in one scratch
/// file, and at most `maxResidentTiles` tiles are held in memory (the one used longest
/// ago goes back to the file when another is needed). The scratch file is removed when
/// the store goes away. One thread uses it.
class TiledPixelFile final : public PixelStore::TileAccess {
public:
    /// Lays the file out: tilesAcross × tilesDown zero tiles at filePath (the image buffer
    /// chooses it). Always gives a store; when the layout failed, `LayoutResult` says why
    /// and every pixel access fails.
    TiledPixelFile(int32_t imageWidth, int32_t imageHeight, int32_t tileWidth, int32_t tileHeight,
                   int32_t bytesPerPixel, int32_t maxResidentTiles, const char* filePath);
    /// Frees every tile buffer, closes the file and removes it.
    ~TiledPixelFile();
    TiledPixelFile(const TiledPixelFile&) = delete;
    TiledPixelFile& operator=(const TiledPixelFile&) = delete;

    TileFileResult LayoutResult() const { return layoutResult; }
    bool IsUsable() const { return layoutResult == TileFileResult::Ok; }

    /// The tile holding pixel (x, y) (row-major: row × tilesAcross + column) and the
    /// pixel's byte offset inside it. 0 on success; -1, with both outputs unchanged, for
    /// a pixel outside the tile grid (negative coordinates included).
    int32_t TileAddress(int32_t x, int32_t y, int32_t& outTile, int32_t& outOffset) const;

    /// The address of the pixel's bytes inside its tile, bringing the tile into memory.
    /// Null outside the grid or when the tile cannot be read or a tile written back.
    /// Valid until the next call that brings in a tile.
    uint8_t* PixelAddress(int32_t x, int32_t y) override;
    /// Copies bytesPerPixel bytes into the pixel; false outside the grid or when the tile
    /// cannot be supplied.
    bool SetPixel(int32_t x, int32_t y, const uint8_t* pixel) override;
    int32_t BytesPerPixel() const override { return bytesPerPixel; }

    /// Writes every changed tile held in memory to the file; false when a write failed
    /// (those tiles stay changed).
    [[nodiscard]] bool Flush();

    int32_t TileWidth() const { return tileWidth; }
    int32_t TileHeight() const { return tileHeight; }
    int32_t TilesAcross() const { return tilesAcross; }
    int32_t TilesDown() const { return tilesDown; }
    int32_t TileCount() const { return tiles.Count(); }
    int32_t TileBytes() const { return tileBytes; }
    int32_t MaxResidentTiles() const { return maxResidentTiles; }
    int32_t ResidentTileCount() const { return resident.Count(); }

private:
    struct TileEntry {
        uint8_t* buffer;  ///< borrowed from `memory`; null while the tile is on disk
        int32_t slot;     ///< slot in the file; -1 until the tile was first written back
        uint64_t stamp;   ///< use stamp of the last access
        bool changed;     ///< differs from its slot in the file
    };

    TileFileResult LayOut(int32_t imageWidth, int32_t imageHeight);
    uint8_t* SupplyTile(int32_t tile);
    [[nodiscard]] bool WriteBack(int32_t tile);
    [[nodiscard]] bool ReadTile(int32_t tile, uint8_t* buffer);

    PathString path;
    AFile file;
    GrowArray<TileEntry> tiles{10};
    /// Indices of the tiles held in memory.
    IntArray resident{10};
    int32_t maxResidentTiles = 0;
    /// Source of use stamps; 64 bits, as every pixel access takes one.
    uint64_t useCounter = 0;
    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
    int32_t bytesPerPixel = 0;
    int32_t tileBytes = 0;
    TileFileResult layoutResult = TileFileResult::BadLayout;
    /// Every tile buffer made so far (at most maxResidentTiles) and those not in use.
    std::vector<std::unique_ptr<uint8_t[]>> memory;
    std::vector<uint8_t*> spare;
};
