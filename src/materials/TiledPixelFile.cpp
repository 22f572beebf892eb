#include "materials/TiledPixelFile.h"

#include "foundation/Failure.h"

#include <cstdio>
#include <cstring>
#include <limits>
#include <new>

static std::unique_ptr<uint8_t[]> AllocateTile(int32_t bytes, bool zeroed) {
    std::unique_ptr<uint8_t[]> buffer(zeroed ? new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]()
                                             : new (std::nothrow) uint8_t[static_cast<size_t>(bytes)]);
    if (!buffer)
        RaiseFailure();
    return buffer;
}

TiledPixelFile::TiledPixelFile(int32_t imageWidth, int32_t imageHeight, int32_t tileWidthIn, int32_t tileHeightIn,
                               int32_t bytesPerPixelIn, int32_t maxResidentTilesIn, const char* filePath)
    : path(filePath), file(path.CStr()) {
    tileWidth = tileWidthIn;
    tileHeight = tileHeightIn;
    bytesPerPixel = bytesPerPixelIn;
    layoutResult = LayOut(imageWidth, imageHeight);
    if (layoutResult != TileFileResult::Ok)
        return;
    maxResidentTiles = maxResidentTilesIn < 1 ? 1 : maxResidentTilesIn;
    useCounter = 0;
}

TileFileResult TiledPixelFile::LayOut(int32_t imageWidth, int32_t imageHeight) {
    if (imageWidth <= 0 || imageHeight <= 0 || tileWidth <= 0 || tileHeight <= 0 || bytesPerPixel <= 0)
        return TileFileResult::BadLayout;
    // Tile bytes, tile count and file size must fit the 32-bit offsets of the file.
    constexpr int64_t kLimit = std::numeric_limits<int32_t>::max();
    const int64_t pixelsOfTile = int64_t{tileWidth} * tileHeight;
    if (pixelsOfTile > kLimit)
        return TileFileResult::BadLayout;
    const int64_t bytesOfTile = pixelsOfTile * bytesPerPixel;
    if (bytesOfTile > kLimit)
        return TileFileResult::BadLayout;
    const int64_t across = (int64_t{imageWidth} + tileWidth - 1) / tileWidth;
    const int64_t down = (int64_t{imageHeight} + tileHeight - 1) / tileHeight;
    const int64_t count = across * down;
    if (count > kLimit || count * bytesOfTile > kLimit)
        return TileFileResult::BadLayout;
    tileBytes = static_cast<int32_t>(bytesOfTile);
    tilesAcross = static_cast<int32_t>(across);
    tilesDown = static_cast<int32_t>(down);

    tiles.Reserve(static_cast<int32_t>(count));
    for (int64_t i = 0; i < count; ++i)
        tiles.Append(TileEntry{nullptr, -1, 0, false});

    // A scratch file of our own: written in place (no replacement to keep whole), every
    // tile zeroed below.
    if (path.IsEmpty() || file.OpenReadWrite() != 0)
        return TileFileResult::CreateFailed;
    {
        const std::unique_ptr<uint8_t[]> zeros = AllocateTile(tileBytes, true);
        for (int64_t i = 0; i < count; ++i) {
            if (file.Write(zeros.get(), tileBytes) < tileBytes) {
                (void)file.Close();  // already failed: the scratch file is given up
                return TileFileResult::WriteFailed;
            }
        }
    }
    // Buffered bytes are written out at the close: a failure there is a short file too.
    if (file.Close() != 0)
        return TileFileResult::WriteFailed;
    if (file.OpenReadWrite() != 0)
        return TileFileResult::ReopenFailed;
    file.SetSeekBase();
    return TileFileResult::Ok;
}

TiledPixelFile::~TiledPixelFile() {
    // Tile buffers go with `memory`; the scratch file is of no use to anyone afterwards.
    const bool made = layoutResult != TileFileResult::BadLayout && layoutResult != TileFileResult::CreateFailed;
    (void)file.Close();  // the scratch file is removed next
    if (made)
        std::remove(path.CStr());
}

int32_t TiledPixelFile::TileAddress(int32_t x, int32_t y, int32_t& outTile, int32_t& outOffset) const {
    // Negative coordinates would divide toward zero into column or row 0 with a negative
    // remainder, and so address bytes before the tile.
    if (x < 0 || y < 0 || tileWidth <= 0 || tileHeight <= 0)
        return -1;
    const int32_t column = x / tileWidth;
    const int32_t row = y / tileHeight;
    if (column >= tilesAcross || row >= tilesDown)
        return -1;
    outTile = row * tilesAcross + column;
    outOffset = ((y % tileHeight) * tileWidth + x % tileWidth) * bytesPerPixel;
    return 0;
}

bool TiledPixelFile::ReadTile(int32_t tile, uint8_t* buffer) {
    const TileEntry& entry = tiles[tile];
    if (entry.slot < 0) {
        // Never written back: its slot still holds the zeros of the layout.
        std::memset(buffer, 0, static_cast<size_t>(tileBytes));
        return true;
    }
    if (file.Seek(entry.slot * tileBytes) != 0)
        return false;
    return file.Read(buffer, tileBytes) == tileBytes;
}

bool TiledPixelFile::WriteBack(int32_t tile) {
    TileEntry& entry = tiles[tile];
    if (!entry.changed)
        return true;
    const int32_t slot = tile;  // one slot per tile, laid out in tile order
    if (file.Seek(slot * tileBytes) != 0 || file.Write(entry.buffer, tileBytes) != tileBytes)
        return false;
    if (file.Flush() != 0)
        return false;
    entry.slot = slot;
    entry.changed = false;
    return true;
}

uint8_t* TiledPixelFile::SupplyTile(int32_t tile) {
    TileEntry& wanted = tiles[tile];
    if (wanted.buffer != nullptr) {
        wanted.stamp = ++useCounter;
        return wanted.buffer;
    }

    uint8_t* buffer = nullptr;
    if (!spare.empty()) {
        buffer = spare.back();
        spare.pop_back();
    } else if (resident.Count() < maxResidentTiles) {
        memory.push_back(AllocateTile(tileBytes, false));
        buffer = memory.back().get();
    } else {
        // The tile used longest ago makes room; one that cannot be written back stays,
        // so that its pixels are not lost.
        int32_t oldest = 0;
        for (int32_t i = 1; i < resident.Count(); ++i) {
            if (tiles[resident[i]].stamp < tiles[resident[oldest]].stamp)
                oldest = i;
        }
        const int32_t victim = resident[oldest];
        if (!WriteBack(victim))
            return nullptr;
        buffer = tiles[victim].buffer;
        tiles[victim].buffer = nullptr;
        resident.RemoveAt(oldest);
    }

    if (!ReadTile(tile, buffer)) {
        spare.push_back(buffer);
        return nullptr;
    }
    wanted.buffer = buffer;
    wanted.changed = false;
    wanted.stamp = ++useCounter;
    resident.Append(tile);
    return buffer;
}

uint8_t* TiledPixelFile::PixelAddress(int32_t x, int32_t y) {
    int32_t tile = 0;
    int32_t offset = 0;
    if (!IsUsable() || TileAddress(x, y, tile, offset) != 0)
        return nullptr;
    uint8_t* buffer = SupplyTile(tile);
    return buffer != nullptr ? buffer + offset : nullptr;
}

bool TiledPixelFile::SetPixel(int32_t x, int32_t y, const uint8_t* pixel) {
    int32_t tile = 0;
    int32_t offset = 0;
    if (pixel == nullptr || !IsUsable() || TileAddress(x, y, tile, offset) != 0)
        return false;
    uint8_t* buffer = SupplyTile(tile);
    if (buffer == nullptr)
        return false;
    std::memcpy(buffer + offset, pixel, static_cast<size_t>(bytesPerPixel));
    tiles[tile].changed = true;
    return true;
}

bool TiledPixelFile::Flush() {
    bool allWritten = true;
    for (int32_t i = 0; i < resident.Count(); ++i)
        allWritten = WriteBack(resident[i]) && allWritten;
    return allWritten;
}
