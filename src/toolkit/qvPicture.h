#pragma once

#include "foundation/FloatColor.h"

#include "platform/gdi/GdiHandles.h"

#include <cstdint>
#include <vector>

class CommandIO;
class ImageBuffer;
class qvDevice;
class qvRect;

/// The toolkit's bitmap: either a bitmap resource of the module (read-only, its own
/// size) or pixels of its own, rows from the top, each padded to a multiple of 4 bytes,
/// 3 bytes a pixel (blue, green, red) for 24-bit pictures, 4 for 32-bit ones. Pictures
/// travel inside scene text as a thumbnail block: a size line, a keyword line and the
/// picture as a JPEG, raw ("JPEGBinaryThumbnail") or as hex text ("JPEGThumbnail").
class qvPicture {
public:
    /// The most pixels a side of a picture read from scene text may have: thumbnails are
    /// small, and a size from a file must not make the reader allocate without bound.
    static constexpr int32_t kMaxThumbnailSide = 4096;

    /// An empty picture.
    qvPicture() = default;
    /// A blank picture (black) of that size and bit count (24 or 32).
    qvPicture(int32_t width, int32_t height, int32_t bitCount);
    /// The module's bitmap resource of that number; empty when there is none.
    explicit qvPicture(int32_t resourceNumber);
    /// The image file squeezed into width × height (aspect not kept); empty when the
    /// file cannot be read.
    qvPicture(const char* path, int32_t width, int32_t height);
    /// A 24-bit picture of the image; image row height - 1 - i becomes picture row i.
    /// Pixels of alpha 0 or less are black; colours are not multiplied by alpha.
    explicit qvPicture(const ImageBuffer& image);
    /// A copy of source; with a width and height of at least 1, cut to that size from the
    /// middle of the source's columns (at most the source's size).
    qvPicture(const qvPicture& source, int32_t width, int32_t height);
    qvPicture(const qvPicture& source) : qvPicture(source, -1, -1) {}
    qvPicture& operator=(const qvPicture&) = delete;
    ~qvPicture();

    /// The size: the resource's for a resource picture, else the pixels'.
    int32_t GetWidth() const { return resourceNumber != 0 ? resource.width : width; }
    int32_t GetHeight() const { return resourceNumber != 0 ? resource.height : height; }
    int32_t BitCount() const { return resourceNumber != 0 ? resource.bitCount : bitCount; }
    int32_t ResourceNumber() const { return resourceNumber; }
    /// Whether the picture holds pixels (its own or a resource's).
    bool HasPixels() const;
    int32_t RowBytes() const;
    /// Draws the picture with its top left at x, y. A picture of its own is drawn once; a
    /// resource picture side by side across [x, x + width) (0: one copy), the last copy
    /// moved left to end at the run's end. True.
    bool Draw(qvDevice& device, int32_t x, int32_t y, int32_t width) const;
    /// The part inside the source rectangle, unscaled, with its top left on the
    /// destination's top left. True.
    bool DrawInRect(qvDevice& device, const qvRect& source, const qvRect& destination) const;
    /// Reloads the remembered resource (a non-zero number replaces it). With `copy` the
    /// resource's pixels become pixels of the picture's own and the resource is let go.
    /// Whether the resource was found.
    bool LoadBitmapResource(int32_t number, bool copy);
    /// This picture becomes the colour picture's pixels scaled by the mask's red; the
    /// image, when given, receives the same colours with the mask as alpha. All three
    /// pictures are 24-bit and of one size.
    void CombineWithMask(const qvPicture& color, const qvPicture& mask, ImageBuffer* image);
    /// Copies the rows of a picture of the same size whose distance from the bottom row is
    /// even (`even`) or odd.
    void CopyFieldLines(const qvPicture& other, bool even);
    /// Forgets everything without freeing it.
    void ClearFields();
    void ReleaseResource();
    void DeleteDIB();
    /// A resource picture's pixel rows; null without resource data.
    const uint8_t* PixelBits() const;
    /// The resource's colour table: entries, and bytes (4 each).
    int32_t ColorCount() const;
    int32_t ColorTableBytes() const { return ColorCount() * 4; }
    /// The bitmap holding the picture's own pixels (a top-down DIB section), or null for
    /// a resource picture or an empty one. Drawing into it changes the pixels.
    HBITMAP GetBitmap() const { return dib; }

    /// The address of pixel (x, y), row 0 at the top; null outside the picture.
    uint8_t* PixelAddress(int32_t x, int32_t y);
    const uint8_t* PixelAddress(int32_t x, int32_t y) const;
    /// The pixel as a colour (bytes × 1/255, alpha 1); black outside.
    FloatColor GetPixel(int32_t x, int32_t y) const;
    /// Stores red, green, blue × 255 (black for alpha 0 or less); nothing outside.
    void SetPixel(int32_t x, int32_t y, const FloatColor& color);
    /// Every pixel of one colour (red, green, blue in 0..1).
    void FillRGB(double red, double green, double blue);
    void FlipVertically();

    /// Replaces the pixels by the image file squeezed into width × height. False (the
    /// picture then empty) when the file cannot be read.
    [[nodiscard]] bool LoadImageFile(const char* path, int32_t width, int32_t height);

    /// Writes the thumbnail block (raw or hex text). 0, or -1 (nothing written) for a
    /// picture without pixels of its own or whose JPEG cannot be made.
    [[nodiscard]] int32_t WriteThumbnail(CommandIO& io, bool raw) const;
    /// Reads the block's count and JPEG data (after its keyword) into the picture. 0 when
    /// the data could be read (whether or not it decoded); -1 for a picture without
    /// pixels of its own, a count that is not a sane size or data that cannot be read.
    [[nodiscard]] int32_t ReadThumbnail(CommandIO& io, bool raw);
    /// As `ReadThumbnail`; the JPEG bytes read are also kept in `outJpeg` (emptied first),
    /// so that a record can write its thumbnail back without a second generation of loss.
    [[nodiscard]] int32_t ReadThumbnail(CommandIO& io, bool raw, std::vector<uint8_t>* outJpeg);
    /// Writes a thumbnail block of that size holding JPEG bytes already made. 0, or -1
    /// (nothing written) when hex text of them would not fit one line.
    [[nodiscard]] static int32_t WriteThumbnailBlock(CommandIO& io, bool raw, int32_t width, int32_t height,
                                       const std::vector<uint8_t>& jpeg);
    /// The picture as an RGB JPEG (libjpeg defaults, the quality given). 0 or -1.
    int32_t EncodeJPEG(std::vector<uint8_t>& out, int32_t quality) const;
    /// Decodes a three-component JPEG into the picture, row i into row i; columns and
    /// rows beyond the picture are dropped. Rows decoded before an error stay. 0 when
    /// the whole image decoded, -1 otherwise.
    int32_t DecodeJPEG(const uint8_t* data, uint32_t length);

private:
    void CreateDIB(int32_t width, int32_t height, int32_t bitCount);
    void DeleteOwnBitmap();

    struct Resource {
        int32_t width = 0;
        int32_t height = 0;
        int32_t bitCount = 24;
        std::vector<uint8_t> rows;
    };

    int32_t width = 0;
    int32_t height = 0;
    int32_t bitCount = 24;
    HBITMAP dib = nullptr;
    uint8_t* pixels = nullptr;  ///< the DIB section's rows
    int32_t resourceNumber = 0;
    Resource resource;
};
