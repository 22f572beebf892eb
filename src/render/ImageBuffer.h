#pragma once

#include "foundation/FloatColor.h"
#include "foundation/PathString.h"
#include "foundation/PixelStore.h"
#include "platform/gdi/GdiHandles.h"

#include <cstdint>
#include <memory>

/// Pixel formats of an `ImageBuffer`.
inline constexpr int32_t kPixelFloat = 0;
inline constexpr int32_t kPixelBytes = 1;
/// No pixels; as an argument of `ImageBuffer::ImageBufferCopy`, "the source's format".
inline constexpr int32_t kPixelEmpty = 2;

/// Pixel rectangle of the filters: minimum x, maximum x, minimum y, maximum y (both ends
/// included). Empty when a minimum lies above its maximum. Filters widen it by what they
/// reach, so the caller learns which pixels changed.
struct PixelBounds {
    double minX = 1.0;
    double maxX = 0.0;
    double minY = 1.0;
    double maxY = 0.0;

    bool IsEmpty() const { return minX > maxX || minY > maxY; }
};

/// The system's in-memory raster image: float RGBA (16 bytes a pixel) or 8-bit RGBA
/// (4 bytes), rows one after another from row 0. Which end of the picture row 0 shows is
/// the producer's choice: files and the media cache's pictures put the bottom row first
/// (the row OpenGL receives first). Every pixel access goes through the `PixelStore`'s
/// clamped get and set. `hasPartialAlpha` is set, never cleared, by every operation that
/// writes an alpha below 1; only `UpdateTransparency` and loading recompute it.
class qvPicture;

class ImageBuffer {
public:
    /// An empty image (no pixels, width and height reading -1).
    ImageBuffer();
    /// An image of that size and format; the given pixels (laid out as the format says)
    /// are copied, else the pixels are zero. Raises the failure for another format or
    /// when the memory cannot be had.
    ImageBuffer(int32_t width, int32_t height, int32_t pixelFormat, const void* pixels = nullptr);
    /// How a new image's pixels start: zero, or unset for a producer that writes every
    /// pixel before any is read (a frame's read-back; the zeroing would be a full pass for
    /// nothing).
    enum class PixelStart { Zero, Unset };
    ImageBuffer(int32_t width, int32_t height, int32_t pixelFormat, PixelStart start);
    ~ImageBuffer();
    ImageBuffer(const ImageBuffer&) = delete;
    ImageBuffer& operator=(const ImageBuffer&) = delete;

    /// An image loaded from a file as float RGBA (row 0 the bottom row); the path is kept.
    /// A file that cannot be read leaves the image empty. With premultiply, the colours
    /// are multiplied by their alpha after loading.
    static std::unique_ptr<ImageBuffer> ImageBufferFromFile(const char* path, bool premultiply);
    /// A copy in the given format (`kPixelEmpty`: the source's), pixel by pixel through
    /// get and set; size, path, name and the auxiliary buffer are copied, the alpha-channel
    /// flag is not.
    static std::unique_ptr<ImageBuffer> ImageBufferCopy(const ImageBuffer& source, int32_t pixelFormat);
    /// A float image of the module's bitmap resource, image row i being the picture's row
    /// i from the top. With `alphaFromRed` every pixel is white with its red as alpha. A
    /// missing resource is reported ("ERROR: Missing resource #n") and raises the failure;
    /// a resource without area gives an empty image.
    static std::unique_ptr<ImageBuffer> ImageBufferFromPicture(int32_t resourceNumber, bool alphaFromRed);

    /// Makes the pixel store (replacing any pixels held before).
    void Allocate(int32_t width, int32_t height, int32_t pixelFormat, const void* pixels = nullptr,
                  PixelStart start = PixelStart::Zero);

    /// -1 while the image has no pixels.
    int32_t GetWidth() const { return pixels ? width : -1; }
    int32_t GetHeight() const { return pixels ? height : -1; }
    /// 0, or -1 (outputs untouched) while the image has no pixels.
    int32_t GetSize(int32_t& outWidth, int32_t& outHeight) const;
    int32_t PixelFormat() const { return pixelFormat; }
    bool IsEmpty() const { return pixels == nullptr; }

    bool HasAlphaChannel() const { return hasAlphaChannel; }
    void SetHasAlphaChannel(bool flag) { hasAlphaChannel = flag; }
    bool HasPartialAlpha() const { return hasPartialAlpha; }
    void SetHasPartialAlpha(bool flag) { hasPartialAlpha = flag; }

    /// The source path in forward-slash form, and the name the image is known by.
    const char* Path() const { return path.CStr(); }
    const char* FileName() const { return fileName; }
    /// Copies the name into the file name and its forward-slash form into the path; null
    /// empties the file name only.
    void SetFileName(const char* name);

    /// The pixel store (null while empty). Raw rows: `PixelData`, `BytesPerPixel`.
    const PixelStore* GetPixelStore() const { return pixels ? &store : nullptr; }
    PixelStore* GetPixelStore() { return pixels ? &store : nullptr; }
    uint8_t* PixelData() { return pixels.get(); }
    const uint8_t* PixelData() const { return pixels.get(); }
    int32_t BytesPerPixel() const { return pixelFormat == kPixelFloat ? 16 : 4; }

    /// The pixel as a colour (clamped to the edges; transparent black while empty).
    FloatColor GetPixel(int32_t x, int32_t y) const;
    /// Writes the pixel in the image's format; sets the partial-alpha flag for alpha < 1.
    void SetPixel(int32_t x, int32_t y, const FloatColor& color);

    /// Recomputes the partial-alpha flag: 0 without an alpha channel, else whether any
    /// alpha lies below 1.
    void UpdateTransparency();
    /// Colour × alpha for every pixel whose alpha is below 1.
    void Premultiply();
    /// Colour ÷ alpha (at most 1) for every pixel with 0 < alpha < 1.
    void Unpremultiply();
    void Fill(const FloatColor& color);
    /// Swaps rows i and height - 1 - i. 0, or -1 while empty.
    int32_t FlipVertical();
    /// Copies the odd (or even) rows of a float image of the same size.
    void CopyFieldRows(const ImageBuffer& source, bool oddRows);
    /// Area-weighted resampling into another image of any size. 0.
    int32_t ResampleInto(ImageBuffer& destination) const;
    /// Composites this image over the background (same size) in place; the background
    /// is read upside down with flipBackground. 0, or -1 for different sizes or no pixels.
    int32_t CompositeOver(const ImageBuffer& background, bool straightAlpha, bool flipBackground);
    int32_t CompositeOverColor(const FloatColor& color, bool straightAlpha);
    /// A copy composited over an opaque colour (alpha 1 everywhere).
    std::unique_ptr<ImageBuffer> FlattenOverColor(double red, double green, double blue, bool straightAlpha) const;
    /// A copy of a window (w or h of 0 or less: the whole width or height); a window that
    /// reaches past the right or bottom edge slides back inside. With flip the rows come
    /// upside down.
    std::unique_ptr<ImageBuffer> Crop(int32_t x, int32_t y, int32_t w, int32_t h, bool flip) const;

    /// The per-pixel auxiliary values (index x + row × width), zeroed when created.
    void AllocateAuxBuffer();
    double* AuxBuffer() { return auxBuffer.get(); }
    const double* AuxBuffer() const { return auxBuffer.get(); }

    /// Saves the float pixels through the image-file writer (24 or 32 bits by `withAlpha`,
    /// the format from the file name; row 0 becomes the top). 0 or -1.
    [[nodiscard]] int32_t SaveToFile(const char* path, bool withAlpha) const;

    // Filters (ImageBufferFilters.cpp). Each works in place through the clamped get and
    // set and returns 0.
    /// Gaussian-like blur of radius r (an n × n kernel, n = 2 ⌈r - 0.5⌉ + 1); transparent
    /// samples do not darken the colour.
    int32_t Blur(float radius, PixelBounds* bounds);
    /// Fills a float table image and a count array (both of this image's size) with the
    /// summed-area sums of the masked channels; pixels with alpha below 0.001 are empty.
    void BuildSummedAreaTable(ImageBuffer& table, int32_t* counts, int32_t channelMask) const;
    /// Box blur of fractional radius over a summed-area table (mask: 1 red, 2 green,
    /// 4 blue, 8 alpha, 0x20 whole box sizes only).
    int32_t BoxBlur(float radius, PixelBounds* bounds, int32_t channelMask);
    /// Three box blurs of two thirds the radius.
    int32_t SmoothBlur(float radius, PixelBounds* bounds, int32_t channelMask);
    /// Masks of the shape's inner edge and of a glow outside it; with colourCopy the
    /// colours are blurred too (kept in that image before the blur).
    int32_t InnerGlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy);
    int32_t OuterGlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy);
    /// 1 in a band about the outline of the thresholded key channel, 0 elsewhere.
    int32_t EdgesOnlyMask(double radius, PixelBounds* bounds, int32_t channelMask);
    /// Makes a top-down 32-bit DIB section (bytes B, G, R, A, each channel × 255 truncated
    /// and held to 0..255) and keeps it; image row i becomes DIB row i from the top, or
    /// row height - 1 - i with `flip`. Null when it cannot be made. A section made before
    /// is not deleted here: call `DeleteDIBSection` first.
    HBITMAP ToDIBSection(bool flip);
    /// Deletes the DIB section and forgets it.
    void DeleteDIBSection();
    HBITMAP DIBSection() const { return dibSection; }
    /// The DIB section's pixel rows; null without one.
    uint8_t* DIBBits() const { return dibBits; }
    /// Writes the image into a new 24-bit picture of (width + 2 padX) × (height + 2 padY)
    /// (see the overload). Raises the failure when the picture cannot be made.
    std::unique_ptr<qvPicture> ToPicture(const ImageBuffer* background, bool blankBorder, int32_t padX,
                                         int32_t padY);
    /// Image pixel (x, y) goes to picture pixel (padX + x, padY + y), row 0 at the top, as
    /// blue, green, red. The padX columns at each end of every row (or, without padX, the
    /// padY rows at top and bottom) become black, and with `blankBorder` so do the image's
    /// outermost rows and columns. Pixels of alpha 0 get their colour zeroed in this image.
    /// Over a background (read at the same x, y, clamped) a channel is background × (1 -
    /// alpha) + channel. Pixels falling outside the picture are skipped.
    void ToPicture(const ImageBuffer* background, bool blankBorder, int32_t padX, int32_t padY,
                   qvPicture& picture);
    /// An area-resampled copy of width × height in the source's format.
    static std::unique_ptr<ImageBuffer> Resize(const ImageBuffer& source, int32_t width, int32_t height);

private:
    void Clear();
    int32_t GlowMask(double radius, PixelBounds* bounds, bool box, ImageBuffer* colourCopy, bool inner);

    PixelStore store;
    std::unique_ptr<uint8_t[]> pixels;
    int32_t width = 0;
    int32_t height = 0;
    PathString path;
    int32_t pixelFormat = kPixelEmpty;
    bool hasAlphaChannel = false;
    bool hasPartialAlpha = false;
    char fileName[262] = {};
    std::unique_ptr<double[]> auxBuffer;
    HBITMAP dibSection = nullptr;
    uint8_t* dibBits = nullptr;
};

/// The kernel of `ImageBuffer::Blur`: n × n weights row by row, centred on the middle
/// element, normalised to sum 1.
void MakeBlurKernel(float radius, int32_t n, float* kernel);
/// The symmetric kernel image shaders use (u, v from -1 to 1), normalised to sum 1.
void MakeShaderBlurKernel(int32_t n, float* kernel);
