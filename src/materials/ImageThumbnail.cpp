/*
 * Holds small pictures as padded 24-bit rows, filled either from a bitmap resource or from a block
 * in scene text. Both ways need the size first, since the constructor allocates the rows that are
 * then filled in place. A nonzero resource number bars a thumbnail from block reading and writing.
 */
#include "materials/ImageThumbnail.h"

#include "platform/BitmapResources.h"

#include <cstring>

ImageThumbnail::ImageThumbnail(int32_t w, int32_t h) {
    if (w <= 0 || h <= 0) return;
    width = w;
    height = h;
    // RowBytes depends on width, so the size must be set before this.
    rows.assign(size_t(RowBytes()) * size_t(h), 0);
}

ImageThumbnail ImageThumbnail::FromResource(int32_t number) {
    BitmapResource found;
    if (!FindBitmapResource(number, found) || (found.bitCount != 24 && found.bitCount != 32)) return {};
    ImageThumbnail thumbnail(found.width, found.height);
    const int32_t step = found.bitCount / 8;
    // Resource rows are padded to 4 bytes too: 37 pixels take 112 bytes at 24 bits and 148 at 32.
    const size_t sourceRowBytes = size_t((found.width * step + 3) & ~3);
    if (!thumbnail.HasPixels() || found.rows.size() < sourceRowBytes * size_t(found.height)) return {};
    for (int32_t y = 0; y < thumbnail.height; ++y) {
        const uint8_t* source = found.rows.data() + size_t(y) * sourceRowBytes;
        // Copies three bytes a pixel, so the fourth of a 32-bit source is dropped.
        for (int32_t x = 0; x < thumbnail.width; ++x, source += step) std::memcpy(thumbnail.PixelAddress(x, y), source, 3);
    }
    thumbnail.resourceNumber = number;
    return thumbnail;
}

const uint8_t* ImageThumbnail::PixelAddress(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= width || y >= height || rows.empty()) return nullptr;
    return rows.data() + size_t(y) * size_t(RowBytes()) + size_t(x) * 3u;
}

uint8_t* ImageThumbnail::PixelAddress(int32_t x, int32_t y) {
    return const_cast<uint8_t*>(static_cast<const ImageThumbnail*>(this)->PixelAddress(x, y));
}

// Compares row by row without the padding bytes; two empty thumbnails do not count as the same.
bool ImageThumbnail::SamePixels(const ImageThumbnail& other) const {
    if (width != other.width || height != other.height || !HasPixels() || !other.HasPixels()) return false;
    for (int32_t y = 0; y < height; ++y)
        if (std::memcmp(PixelAddress(0, y), other.PixelAddress(0, y), size_t(width) * 3u) != 0) return false;
    return true;
}

ThumbnailRows ImageThumbnail::Rows() const {
    // The coder fills the rows it is given: a thumbnail's own are handed over as writable.
    return ThumbnailRows{const_cast<uint8_t*>(rows.data()), RowBytes(), width, height, 3};
}

int32_t ImageThumbnail::WriteBlock(CommandIO& io, bool raw) const {
    if (resourceNumber != 0 || !HasPixels()) return -1;
    return WriteThumbnailPixels(io, raw, Rows());
}

int32_t ImageThumbnail::ReadBlock(CommandIO& io, bool raw) {
    if (resourceNumber != 0 || !HasPixels()) return -1;
    return ReadThumbnailPixels(io, raw, Rows(), nullptr);
}
