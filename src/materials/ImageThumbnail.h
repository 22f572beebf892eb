#pragma once

#include "foundation/ThumbnailBlock.h"

#include <cstdint>
#include <vector>

class CommandIO;

/// The small picture an image file keeps of its picture: 24-bit pixels, rows from the top,
/// each padded to a multiple of 4 bytes, 3 bytes a pixel (blue, green, red). One made from
/// a bitmap resource of the module (the placeholder of a missing file) remembers its
/// number and is never written into scene text. The user interface draws a picture of
/// its own made from these pixels.
class ImageThumbnail {
public:
    /// The most pixels a side of a thumbnail read from scene text may have: thumbnails are
    /// small, and a size from a file must not make the reader allocate without bound.
    static constexpr int32_t kMaxSide = 4096;

    /// An empty thumbnail.
    ImageThumbnail() = default;
    /// A black thumbnail of that size; empty for a side below 1.
    ImageThumbnail(int32_t width, int32_t height);
    /// The module's bitmap resource of that number; empty when there is none.
    static ImageThumbnail FromResource(int32_t number);

    int32_t GetWidth() const { return width; }
    int32_t GetHeight() const { return height; }
    int32_t RowBytes() const { return (width * 3 + 3) & ~3; }
    int32_t ResourceNumber() const { return resourceNumber; }
    bool HasPixels() const { return !rows.empty(); }

    /// The address of pixel (x, y), row 0 at the top; null outside the thumbnail.
    uint8_t* PixelAddress(int32_t x, int32_t y);
    const uint8_t* PixelAddress(int32_t x, int32_t y) const;
    /// The same size and the same pixels.
    bool SamePixels(const ImageThumbnail& other) const;

    /// Writes the thumbnail block (raw or hex text). 0, or -1 (nothing written) for an
    /// empty thumbnail or a resource's.
    [[nodiscard]] int32_t WriteBlock(CommandIO& io, bool raw) const;
    /// Reads the block's count and JPEG data (after its keyword) into the pixels. 0 when
    /// the data could be read (whether or not it decoded); -1 for an empty thumbnail or a
    /// resource's, a count that is not a sane size or data that cannot be read.
    [[nodiscard]] int32_t ReadBlock(CommandIO& io, bool raw);

private:
    ThumbnailRows Rows() const;

    int32_t width = 0;
    int32_t height = 0;
    int32_t resourceNumber = 0;
    std::vector<uint8_t> rows;
};

/// The image file squeezed into width × height (aspect not kept, alpha not shown); false,
/// and `out` empty, when the file cannot be read. The renderer's image buffer reads the
/// file through the image glue: this is defined beside it (render/PictureImages.cpp), so
/// that the materials include no renderer code.
[[nodiscard]] bool LoadImageThumbnail(const char* path, int32_t width, int32_t height, ImageThumbnail& out);
