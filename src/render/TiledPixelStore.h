#pragma once

#include "foundation/PixelStore.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// How setting up a tiled store ended.
enum class [[nodiscard]] TileStoreResult {
    Ok,
    /// Sizes not positive, or a grid or file too large to address.
    BadLayout,
    /// The swap file could not be made or given its size.
    FileFailed,
};

/// Paged pixel memory of a large image: the image is cut into tiles of tileWidth ×
/// tileHeight pixels, of which a bounded cache is held in memory; the others live in a
/// swap file that is removed when the store goes away (or at once where the system
/// allows, so no file is left behind by a crash). One thread uses it.
class TiledPixelStore final : public PixelStore::TileAccess {
public:
    TiledPixelStore() = default;
    ~TiledPixelStore();
    TiledPixelStore(const TiledPixelStore&) = delete;
    TiledPixelStore& operator=(const TiledPixelStore&) = delete;

    /// Lays out the tile grid over width × height pixels and makes the swap file in
    /// folder (the system's temporary folder when empty), sized for every tile; at most
    /// cachedTiles tiles (at least 1) are held in memory. Tiles start zero-filled.
    /// On failure the store holds nothing and every access fails.
    TileStoreResult Open(int32_t width, int32_t height, int32_t tileWidth, int32_t tileHeight, int32_t bytesPerPixel,
                         int32_t cachedTiles, const std::string& folder = std::string());

    /// The address of the pixel's bytes inside its tile, bringing the tile into memory
    /// (which may write back and reuse another tile's memory). Null when (x, y) lies
    /// outside the tile grid or the tile's file could not be read or written. Valid until
    /// the next call that brings in a tile.
    uint8_t* PixelAddress(int32_t x, int32_t y) override;
    /// Copies bytesPerPixel bytes into the pixel and marks its tile modified; false when
    /// (x, y) lies outside the grid or the tile cannot be supplied.
    bool SetPixel(int32_t x, int32_t y, const uint8_t* pixel) override;
    int32_t BytesPerPixel() const override { return bytesPerPixel; }

    /// Writes every modified tile of the cache to the swap file; false when a write failed
    /// (those tiles stay modified).
    [[nodiscard]] bool Flush();

    int32_t TileWidth() const { return tileWidth; }
    int32_t TileHeight() const { return tileHeight; }
    int32_t TilesAcross() const { return tilesAcross; }
    int32_t TilesDown() const { return tilesDown; }
    int32_t TileCount() const { return tilesAcross * tilesDown; }
    /// The tile number of a pixel (column + row × tiles across), or -1 outside the grid.
    int32_t TileOf(int32_t x, int32_t y) const;

private:
    struct CachedTile {
        std::unique_ptr<uint8_t[]> memory;
        int32_t tile = -1;
        bool modified = false;
        uint64_t lastUse = 0;
    };

    /// The memory of a tile, brought in when needed; null when its file failed.
    uint8_t* SupplyTile(int32_t tile);
    bool WriteBack(CachedTile& slot);
    void Close();

    int32_t tileWidth = 0;
    int32_t tileHeight = 0;
    int32_t tilesAcross = 0;
    int32_t tilesDown = 0;
    int32_t bytesPerPixel = 0;
    size_t tileBytes = 0;
    int fileDescriptor = -1;
    uint64_t useClock = 0;
    std::vector<CachedTile> cache;
    /// Per tile: its cache slot or -1, and whether the swap file holds it.
    std::vector<int32_t> slotOfTile;
    std::vector<bool> tileInFile;
};
