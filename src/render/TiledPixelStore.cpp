/*
 * Serves single pixels of a large image by paging equal-sized tiles between a few memory slots and
 * one unlinked temporary file. A pixel access turns its position into a tile number, has
 * SupplyTile find or load that tile, then indexes into the slot's memory. Slots and the per-tile
 * slot index point at each other and must change together, while a per-tile flag tells whether the
 * file or a zero fill supplies the pixels. Accesses fail until Open has succeeded.
 */
#include "render/TiledPixelStore.h"

#include "foundation/Failure.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include <fcntl.h>
#include <sys/types.h>
#include <unistd.h>

TiledPixelStore::~TiledPixelStore() {
    Close();
}

// Can run twice in a row. Modified tiles are dropped unwritten, and with the grid sizes at zero
// TileOf answers -1 for every position, which keeps later accesses out of the emptied tables.
void TiledPixelStore::Close() {
    if (fileDescriptor >= 0)
        ::close(fileDescriptor);
    fileDescriptor = -1;
    cache.clear();
    slotOfTile.clear();
    tileInFile.clear();
    tileWidth = tileHeight = tilesAcross = tilesDown = bytesPerPixel = 0;
    tileBytes = 0;
}

// Whole tiles needed to cover a length: the last tile may stick out past the image.
static int64_t TilesToCover(int64_t length, int64_t tile) {
    // Rounds up: 1000 pixels in tiles of 256 give 1255 / 256 = 4 tiles, covering 1024.
    return (length + tile - 1) / tile;
}

static std::string SwapFolder(const std::string& folder) {
    if (!folder.empty())
        return folder;
    const char* fromEnvironment = std::getenv("TMPDIR");
    if (fromEnvironment && *fromEnvironment)
        return fromEnvironment;
    return "/tmp";
}

TileStoreResult TiledPixelStore::Open(int32_t width, int32_t height, int32_t tileWidthIn, int32_t tileHeightIn,
                                      int32_t bytesPerPixelIn, int32_t cachedTiles, const std::string& folder) {
    Close();
    if (width <= 0 || height <= 0 || tileWidthIn <= 0 || tileHeightIn <= 0 || bytesPerPixelIn <= 0)
        return TileStoreResult::BadLayout;

    const int64_t across = TilesToCover(width, tileWidthIn);
    const int64_t down = TilesToCover(height, tileHeightIn);
    const int64_t tiles = across * down;  // both below 2^31, so no overflow in 64 bits
    if (tiles > std::numeric_limits<int32_t>::max())
        return TileStoreResult::BadLayout;
    // Bytes of one tile and of the whole file, refused before they can overflow.
    const uint64_t pixelsPerTile = static_cast<uint64_t>(tileWidthIn) * static_cast<uint64_t>(tileHeightIn);
    if (pixelsPerTile > std::numeric_limits<uint64_t>::max() / static_cast<uint64_t>(bytesPerPixelIn))
        return TileStoreResult::BadLayout;
    const uint64_t bytesOfTile = pixelsPerTile * static_cast<uint64_t>(bytesPerPixelIn);
    // The sizes were checked positive, so tiles is at least 1 and can divide. Passing this also
    // means that tile number × tileBytes fits off_t in later reads and writes.
    if (bytesOfTile > std::numeric_limits<size_t>::max() ||
        bytesOfTile > static_cast<uint64_t>(std::numeric_limits<off_t>::max()) / static_cast<uint64_t>(tiles))
        return TileStoreResult::BadLayout;

    std::string path = SwapFolder(folder) + "/tolbrane-tiles-XXXXXX";
    const int descriptor = ::mkstemp(path.data());
    if (descriptor < 0)
        return TileStoreResult::FileFailed;
    // Removed at once: the open descriptor keeps the file alive, and nothing is left
    // behind however the process ends.
    ::unlink(path.c_str());
    const off_t fileSize = static_cast<off_t>(bytesOfTile * static_cast<uint64_t>(tiles));
    if (::ftruncate(descriptor, fileSize) != 0) {
        ::close(descriptor);
        return TileStoreResult::FileFailed;
    }

    // Members are set only once the file has its size, so the failure returns above leave the
    // closed state.
    fileDescriptor = descriptor;
    tileWidth = tileWidthIn;
    tileHeight = tileHeightIn;
    tilesAcross = static_cast<int32_t>(across);
    tilesDown = static_cast<int32_t>(down);
    bytesPerPixel = bytesPerPixelIn;
    tileBytes = static_cast<size_t>(bytesOfTile);
    // SupplyTile needs at least one slot, and more slots than tiles would stay empty: for 12
    // tiles, a request of 0 gives 1 and 64 gives 12.
    cache.resize(static_cast<size_t>(std::max(1, std::min(cachedTiles, static_cast<int32_t>(tiles)))));
    slotOfTile.assign(static_cast<size_t>(tiles), -1);
    tileInFile.assign(static_cast<size_t>(tiles), false);
    return TileStoreResult::Ok;
}

int32_t TiledPixelStore::TileOf(int32_t x, int32_t y) const {
    // Negative positions would divide toward zero into tile 0 with a negative offset.
    if (x < 0 || y < 0 || tileWidth <= 0 || tileHeight <= 0)
        return -1;
    // With 256 × 256 tiles, 4 across, pixel (300, 600) is in column 1, row 2, so tile 1 + 2 × 4 =
    // 9.
    const int32_t column = x / tileWidth;
    const int32_t row = y / tileHeight;
    if (column >= tilesAcross || row >= tilesDown)
        return -1;
    return column + row * tilesAcross;
}

// pwrite may store fewer bytes than asked, so the loop goes on from where it stopped. An
// interrupted call is repeated; a result of 0 counts as failure, or the loop could spin forever.
static bool WriteWhole(int descriptor, const uint8_t* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t written = ::pwrite(descriptor, bytes, size, offset);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        size -= static_cast<size_t>(written);
        offset += written;
    }
    return true;
}

static bool ReadWhole(int descriptor, uint8_t* bytes, size_t size, off_t offset) {
    while (size > 0) {
        const ssize_t got = ::pread(descriptor, bytes, size, offset);
        if (got < 0 && errno == EINTR)
            continue;
        // Zero means the file ended before the whole tile was read.
        if (got <= 0)
            return false;
        bytes += got;
        size -= static_cast<size_t>(got);
        offset += got;
    }
    return true;
}

bool TiledPixelStore::WriteBack(CachedTile& slot) {
    if (slot.tile < 0 || !slot.modified)
        return true;
    const off_t offset = static_cast<off_t>(static_cast<uint64_t>(slot.tile) * tileBytes);
    if (!WriteWhole(fileDescriptor, slot.memory.get(), tileBytes, offset))
        return false;
    // Cleared only after the whole tile is written, so a failed write stays pending for a later
    // Flush or eviction.
    slot.modified = false;
    tileInFile[static_cast<size_t>(slot.tile)] = true;
    return true;
}

uint8_t* TiledPixelStore::SupplyTile(int32_t tile) {
    const int32_t cachedSlot = slotOfTile[static_cast<size_t>(tile)];
    if (cachedSlot >= 0) {
        CachedTile& slot = cache[static_cast<size_t>(cachedSlot)];
        slot.lastUse = ++useClock;
        return slot.memory.get();
    }

    // An empty slot if there is one, else the one used longest ago.
    size_t victim = 0;
    for (size_t i = 0; i < cache.size(); ++i) {
        // A slot is empty before its first use or after a failed read.
        if (cache[i].tile < 0) {
            victim = i;
            break;
        }
        if (cache[i].lastUse < cache[victim].lastUse)
            victim = i;
    }
    CachedTile& slot = cache[victim];
    // A tile that cannot be written back keeps its slot, so its pixels are not lost.
    if (!WriteBack(slot))
        return nullptr;
    // The old tile gives up the slot before its memory is overwritten; if the read below fails,
    // the slot counts as empty and neither tile maps to half-read pixels.
    if (slot.tile >= 0)
        slotOfTile[static_cast<size_t>(slot.tile)] = -1;
    slot.tile = -1;
    if (!slot.memory) {
        slot.memory.reset(new (std::nothrow) uint8_t[tileBytes]);
        if (!slot.memory)
            RaiseFailure();
    }

    if (tileInFile[static_cast<size_t>(tile)]) {
        const off_t offset = static_cast<off_t>(static_cast<uint64_t>(tile) * tileBytes);
        if (!ReadWhole(fileDescriptor, slot.memory.get(), tileBytes, offset))
            return nullptr;
    } else {
        // Reused memory still holds the evicted tile's pixels.
        std::memset(slot.memory.get(), 0, tileBytes);
    }
    slot.tile = tile;
    slot.modified = false;
    slot.lastUse = ++useClock;
    slotOfTile[static_cast<size_t>(tile)] = static_cast<int32_t>(victim);
    return slot.memory.get();
}

uint8_t* TiledPixelStore::PixelAddress(int32_t x, int32_t y) {
    const int32_t tile = TileOf(x, y);
    if (tile < 0)
        return nullptr;
    uint8_t* memory = SupplyTile(tile);
    if (!memory)
        return nullptr;
    const size_t column = static_cast<size_t>(x % tileWidth);
    const size_t row = static_cast<size_t>(y % tileHeight);
    // Rows span the full tile width, in edge tiles too: pixel (300, 600) at 4 bytes per pixel has
    // column 44 and row 88, so offset (88 × 256 + 44) × 4 = 90288.
    return memory + (row * static_cast<size_t>(tileWidth) + column) * static_cast<size_t>(bytesPerPixel);
}

bool TiledPixelStore::SetPixel(int32_t x, int32_t y, const uint8_t* pixel) {
    uint8_t* address = PixelAddress(x, y);
    if (!address)
        return false;
    std::memcpy(address, pixel, static_cast<size_t>(bytesPerPixel));
    // PixelAddress has just placed the tile, so its slot index is valid here.
    cache[static_cast<size_t>(slotOfTile[static_cast<size_t>(TileOf(x, y))])].modified = true;
    return true;
}

bool TiledPixelStore::Flush() {
    bool allWritten = true;
    // WriteBack stands first in the && so that one failed tile does not stop the others from being
    // written.
    for (CachedTile& slot : cache)
        allWritten = WriteBack(slot) && allWritten;
    return allWritten;
}
