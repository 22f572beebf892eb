/*
 * Holds a raster image in memory as float or byte RGBA and moves it between files, picture
 * resources, DIB sections and 24-bit pictures, with compositing, cropping and resampling along the
 * way. Allocate makes the pixel block and points the pixel store at it; GetPixel and SetPixel go
 * through that store, so loops built on them work for both formats, while FlipVertical and
 * CopyFieldRows move raw rows. SetPixel can raise the partial-alpha flag but not lower it;
 * UpdateTransparency settles it afresh. A DIB section is a snapshot that later pixel writes do not
 * reach.
 */
#include "render/ImageBuffer.h"

#include "io/ImageFileIO.h"
#include "toolkit/qvPicture.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Failure.h"
#include "foundation/FilePaths.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <new>
#include <string>
#include <vector>

ImageBuffer::ImageBuffer() { Clear(); }

// Delegating to the empty constructor first means Allocate starts from cleared members.
ImageBuffer::ImageBuffer(int32_t w, int32_t h, int32_t format, const void* source) : ImageBuffer() {
    Allocate(w, h, format, source);
}

ImageBuffer::ImageBuffer(int32_t w, int32_t h, int32_t format, PixelStart start) : ImageBuffer() {
    Allocate(w, h, format, nullptr, start);
}

// The pixel and auxiliary blocks free themselves through their smart pointers; the GDI handle is a
// plain value and has to be deleted by hand.
ImageBuffer::~ImageBuffer() { DeleteDIBSection(); }

// Precondition: no DIB section is held, because the handle is forgotten here without being
// deleted. The constructor and the failed-load path call it on images that have none yet.
void ImageBuffer::Clear() {
    pixels.reset();
    store = PixelStore{};
    width = 0;
    height = 0;
    path.ConstructEmpty();
    pixelFormat = kPixelEmpty;
    hasAlphaChannel = false;
    hasPartialAlpha = false;
    fileName[0] = '\0';
    auxBuffer.reset();
    dibSection = nullptr;
    dibBits = nullptr;
}

// All checks and the filling of the new block come before the first member changes, so the source
// may even point into the pixels being replaced. The auxiliary buffer is dropped because its
// length belongs to the old size; the path, the names and the alpha-channel flag stay as they
// were.
void ImageBuffer::Allocate(int32_t w, int32_t h, int32_t format, const void* source, PixelStart start) {
    if (format != kPixelFloat && format != kPixelBytes) RaiseFailure();
    if (w < 0 || h < 0) RaiseFailure();
    const uint64_t bytesPerPixel = format == kPixelFloat ? 16u : 4u;
    // Widened before multiplying: two non-negative 32-bit sizes give a product below 2^62, which
    // cannot wrap in 64 bits.
    const uint64_t count = uint64_t(w) * uint64_t(h);
    // Half the address space is beyond any picture; refuse it rather than wrap around.
    if (count > (uint64_t(1) << 40) / bytesPerPixel) RaiseFailure();
    const size_t bytes = size_t(count * bytesPerPixel);
    // A zero-area image still gets one byte, so its pixel pointer is not null and IsEmpty answers
    // false for it.
    std::unique_ptr<uint8_t[]> memory(new (std::nothrow) uint8_t[bytes > 0 ? bytes : 1]);
    if (!memory) RaiseFailure();
    if (source != nullptr)
        std::memcpy(memory.get(), source, bytes);
    else if (start == PixelStart::Zero)
        std::memset(memory.get(), 0, bytes);
    pixels = std::move(memory);
    width = w;
    height = h;
    pixelFormat = format;
    store.width = w;
    store.height = h;
    // The store borrows the block that the image owns, so this pointer must be renewed whenever
    // the block is replaced.
    store.pixels = pixels.get();
    store.tiledStore = nullptr;
    auxBuffer.reset();
    // Recomputes the flag for the copied pixels. It comes out false unless the alpha-channel flag
    // was already set, which is not the case on a newly constructed image.
    if (source != nullptr) UpdateTransparency();
}

std::unique_ptr<ImageBuffer> ImageBuffer::ImageBufferFromFile(const char* filePath, bool premultiply) {
    auto image = std::make_unique<ImageBuffer>();
    if (filePath == nullptr) return image;
    PathString internal;
    ToInternalPath(internal, filePath, 0);
    image->path = internal;
    // A nonzero result means failure. Clear then discards whatever the loader left in the image,
    // and since it empties the path too, the path is put back so that the caller can still tell
    // which file was meant. The file name stays empty in that case.
    if (LoadImageFile(*image, filePath) != 0) {
        image->Clear();
        image->path = internal;
        return image;
    }
    std::strncpy(image->fileName, filePath, sizeof image->fileName - 1);
    // strncpy writes no terminator when the name fills the space, so the last byte is set by hand;
    // longer names are cut to 261 characters.
    image->fileName[sizeof image->fileName - 1] = '\0';
    if (premultiply) image->Premultiply();
    return image;
}

std::unique_ptr<ImageBuffer> ImageBuffer::ImageBufferCopy(const ImageBuffer& source, int32_t format) {
    auto copy = std::make_unique<ImageBuffer>();
    copy->path = source.path;
    std::memcpy(copy->fileName, source.fileName, sizeof copy->fileName);
    // An empty source still passes on its path and file name.
    if (source.IsEmpty()) return copy;
    if (format == kPixelEmpty) format = source.pixelFormat;
    copy->Allocate(source.width, source.height, format);
    // Going through colours rather than raw bytes is what lets the two formats differ; SetPixel
    // also raises the copy's partial-alpha flag on the way.
    for (int32_t y = 0; y < source.height; ++y) {
        for (int32_t x = 0; x < source.width; ++x) copy->SetPixel(x, y, source.GetPixel(x, y));
    }
    if (source.auxBuffer) {
        // Has to follow Allocate, which fixes the size of this buffer and would discard an earlier
        // one.
        copy->AllocateAuxBuffer();
        std::memcpy(copy->auxBuffer.get(), source.auxBuffer.get(),
                    sizeof(double) * size_t(source.width) * size_t(source.height));
    }
    return copy;
}

int32_t ImageBuffer::GetSize(int32_t& outWidth, int32_t& outHeight) const {
    if (IsEmpty()) return -1;
    outWidth = width;
    outHeight = height;
    return 0;
}

void ImageBuffer::SetFileName(const char* name) {
    if (name == nullptr) {
        fileName[0] = '\0';
        return;
    }
    std::strncpy(fileName, name, sizeof fileName - 1);
    fileName[sizeof fileName - 1] = '\0';
    // The path is built from the full name, not from the possibly shortened copy in fileName.
    ToInternalPath(path, name, 0);
}

FloatColor ImageBuffer::GetPixel(int32_t x, int32_t y) const {
    FloatColor color{0.0f, 0.0f, 0.0f, 0.0f};
    if (IsEmpty()) return color;
    if (pixelFormat == kPixelFloat)
        store.GetPixelFloat(x, y, color);
    else
        store.GetPixelBytes(x, y, color);
    return color;
}

void ImageBuffer::SetPixel(int32_t x, int32_t y, const FloatColor& color) {
    if (IsEmpty()) return;
    if (pixelFormat == kPixelFloat)
        store.SetPixelFloat(x, y, color);
    else
        store.SetPixelBytes(x, y, color);
    // Judged by the colour passed in, not by the value as stored in the byte format.
    if (color.alpha < 1.0f) hasPartialAlpha = true;
}

void ImageBuffer::UpdateTransparency() {
    if (IsEmpty()) return;
    hasPartialAlpha = false;
    // Without an alpha channel the stored alphas are not looked at, and the flag stays false even
    // if some lie below 1.
    if (!hasAlphaChannel) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            if (GetPixel(x, y).alpha < 1.0f) {
                hasPartialAlpha = true;
                return;
            }
        }
    }
}

// Not repeatable: a second call multiplies again. Red 0.8 at alpha 0.5 becomes 0.4, then 0.2. At
// alpha 0 the colour becomes black, and Unpremultiply cannot bring it back.
void ImageBuffer::Premultiply() {
    for (int32_t y = 0; y < height && !IsEmpty(); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            FloatColor c = GetPixel(x, y);
            if (!(c.alpha < 1.0f)) continue;
            c.red *= c.alpha;
            c.green *= c.alpha;
            c.blue *= c.alpha;
            SetPixel(x, y, c);
        }
    }
}

void ImageBuffer::Unpremultiply() {
    for (int32_t y = 0; y < height && !IsEmpty(); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            FloatColor c = GetPixel(x, y);
            // Alpha 0 is left out to avoid dividing by zero, and opaque pixels need no change. At
            // alpha 0.5, red 0.4 returns to 0.8, while 0.6 would give 1.2 and is held to 1.
            if (!(c.alpha > 0.0f && c.alpha < 1.0f)) continue;
            c.red = std::min(1.0f, c.red / c.alpha);
            c.green = std::min(1.0f, c.green / c.alpha);
            c.blue = std::min(1.0f, c.blue / c.alpha);
            SetPixel(x, y, c);
        }
    }
}

void ImageBuffer::Fill(const FloatColor& color) {
    for (int32_t y = 0; y < height && !IsEmpty(); ++y) {
        for (int32_t x = 0; x < width; ++x) SetPixel(x, y, color);
    }
}

int32_t ImageBuffer::FlipVertical() {
    if (IsEmpty()) return -1;
    // Whole rows are exchanged as bytes: the same as reading and writing them through
    // floats, which gives every byte back unchanged.
    const size_t rowBytes = size_t(width) * size_t(BytesPerPixel());
    std::vector<uint8_t> row(rowBytes);
    // Stops at the middle, since going on would swap the rows back. With height 5 it exchanges 0
    // with 4 and 1 with 3; row 2 stays.
    for (int32_t i = 0; i < height - 1 - i; ++i) {
        uint8_t* a = pixels.get() + size_t(i) * rowBytes;
        uint8_t* b = pixels.get() + size_t(height - 1 - i) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
    return 0;
}

void ImageBuffer::CopyFieldRows(const ImageBuffer& source, bool oddRows) {
    // A mismatch of format or size is ignored silently: the raw row copy below relies on both
    // images having 16-byte pixels and equal row lengths.
    if (IsEmpty() || source.IsEmpty() || pixelFormat != kPixelFloat || source.pixelFormat != kPixelFloat) return;
    if (source.width != width || source.height != height) return;
    const size_t rowBytes = size_t(width) * 16u;
    for (int32_t i = oddRows ? 1 : 0; i < height; i += 2)
        std::memcpy(pixels.get() + size_t(i) * rowBytes, source.pixels.get() + size_t(i) * rowBytes, rowBytes);
}

// Spreads every source pixel over the destination pixels it overlaps, weighted by the overlapping
// area in destination units. The scaled source pixels tile the destination without gaps, so the
// weights reaching one destination pixel add up to 1 and no final division is needed. This serves
// both shrinking and enlarging. With an empty image on either side it writes nothing and still
// returns 0.
int32_t ImageBuffer::ResampleInto(ImageBuffer& destination) const {
    if (IsEmpty() || destination.IsEmpty()) return 0;
    const int32_t sw = width, sh = height, dw = destination.width, dh = destination.height;
    std::vector<double> sums(size_t(dw) * size_t(dh) * 4u, 0.0);
    const double sx = double(dw) / sw;
    const double sy = double(dh) / sh;
    for (int32_t i = 0; i < sh; ++i) {
        const double top = i * sy, bottom = (i + 1) * sy;
        const int32_t k0 = std::clamp(int32_t(top), 0, dh - 1);
        // The last row's bottom edge lands on dh itself, one past the end, hence the clamp.
        const int32_t k1 = std::clamp(int32_t(bottom), 0, dh - 1);
        for (int32_t j = 0; j < sw; ++j) {
            const double left = j * sx, right = (j + 1) * sx;
            const int32_t l0 = std::clamp(int32_t(left), 0, dw - 1);
            const int32_t l1 = std::clamp(int32_t(right), 0, dw - 1);
            const FloatColor c = GetPixel(j, i);
            for (int32_t k = k0; k <= k1; ++k) {
                const double cy = (top > k ? 1.0 - (top - k) : 1.0) - (bottom < k + 1 ? (k + 1) - bottom : 0.0);
                if (cy <= 0.0) continue;
                for (int32_t l = l0; l <= l1; ++l) {
                    // The overlap of the span left..right with the cell l..l+1: a full cell less
                    // the parts cut off on either side. Going from 4 columns to 2, source column 1
                    // spans 0.5..1.0; cell 0 gets 1 - 0.5 = 0.5, and cell 1 gets 1 - 1 = 0 and is
                    // skipped.
                    const double cx =
                        (left > l ? 1.0 - (left - l) : 1.0) - (right < l + 1 ? (l + 1) - right : 0.0);
                    if (cx <= 0.0) continue;
                    const double w = cx * cy;
                    double* sum = &sums[(size_t(k) * size_t(dw) + size_t(l)) * 4u];
                    sum[0] += c.red * w;
                    sum[1] += c.green * w;
                    sum[2] += c.blue * w;
                    sum[3] += c.alpha * w;
                }
            }
        }
    }
    for (int32_t k = 0; k < dh; ++k) {
        for (int32_t l = 0; l < dw; ++l) {
            const double* sum = &sums[(size_t(k) * size_t(dw) + size_t(l)) * 4u];
            destination.SetPixel(l, k, FloatColor{float(sum[0]), float(sum[1]), float(sum[2]), float(sum[3])});
        }
    }
    return 0;
}

// Straight mode multiplies the own colour by its alpha first; otherwise that colour counts as
// already multiplied. The back colour is used as it stands in both modes, not scaled by its own
// alpha. Own red 0.5 at alpha 0.5 over red 1 gives 0.25 + 0.5 = 0.75 straight, and 0.5 + 0.5 = 1
// premultiplied.
static FloatColor CompositePixel(const FloatColor& own, const FloatColor& back, bool straight) {
    const float a = own.alpha;
    const float m = 1.0f - a;
    FloatColor out;
    if (straight) {
        out.red = own.red * a + back.red * m;
        out.green = own.green * a + back.green * m;
        out.blue = own.blue * a + back.blue * m;
    } else {
        out.red = own.red + back.red * m;
        out.green = own.green + back.green * m;
        out.blue = own.blue + back.blue * m;
    }
    out.alpha = a + back.alpha * m;
    return out;
}

int32_t ImageBuffer::CompositeOver(const ImageBuffer& background, bool straightAlpha, bool flipBackground) {
    if (IsEmpty() || background.IsEmpty()) return -1;
    if (background.width != width || background.height != height) return -1;
    for (int32_t y = 0; y < height; ++y) {
        // Mirrors the row for images whose row 0 shows opposite ends of the picture: with height
        // 4, row 0 reads background row 3.
        const int32_t by = flipBackground ? height - 1 - y : y;
        for (int32_t x = 0; x < width; ++x)
            SetPixel(x, y, CompositePixel(GetPixel(x, y), background.GetPixel(x, by), straightAlpha));
    }
    return 0;
}

// Unlike CompositeOver, an empty image counts as success here. The colour's own alpha enters the
// resulting alpha, so the image becomes opaque only over an opaque colour.
int32_t ImageBuffer::CompositeOverColor(const FloatColor& color, bool straightAlpha) {
    for (int32_t y = 0; y < height && !IsEmpty(); ++y) {
        for (int32_t x = 0; x < width; ++x) SetPixel(x, y, CompositePixel(GetPixel(x, y), color, straightAlpha));
    }
    return 0;
}

std::unique_ptr<ImageBuffer> ImageBuffer::FlattenOverColor(double red, double green, double blue,
                                                           bool straightAlpha) const {
    // Works on a copy in the same format, so this image stays unchanged; an empty image gives an
    // empty copy.
    auto copy = ImageBufferCopy(*this, kPixelEmpty);
    for (int32_t y = 0; y < height && !copy->IsEmpty(); ++y) {
        for (int32_t x = 0; x < width; ++x) {
            FloatColor c = copy->GetPixel(x, y);
            const double a = c.alpha, m = 1.0 - a;
            if (straightAlpha) {
                c.red = float(c.red * a + red * m);
                c.green = float(c.green * a + green * m);
                c.blue = float(c.blue * a + blue * m);
            } else {
                c.red = float(c.red + red * m);
                c.green = float(c.green + green * m);
                c.blue = float(c.blue + blue * m);
            }
            c.alpha = 1.0f;
            copy->SetPixel(x, y, c);
        }
    }
    return copy;
}

// The result carries pixels only: path, file name, auxiliary values and the alpha-channel flag are
// not taken over.
std::unique_ptr<ImageBuffer> ImageBuffer::Crop(int32_t x, int32_t y, int32_t w, int32_t h, bool flip) const {
    auto result = std::make_unique<ImageBuffer>();
    if (IsEmpty()) return result;
    // A size beyond the image also falls back to the whole width or height, which keeps the
    // shifted origin below from going negative.
    if (w <= 0 || w > width) w = width;
    if (h <= 0 || h > height) h = height;
    int32_t x0 = std::max(x, 0);
    int32_t y0 = std::max(y, 0);
    // Summed in 64 bits because x may lie near the 32-bit limit. In an image 100 wide, a window of
    // 30 at x = 90 would end at 120, so it starts at 70 instead.
    if (int64_t(x0) + w > width) x0 = width - w;
    if (int64_t(y0) + h > height) y0 = height - h;
    result->Allocate(w, h, pixelFormat);
    for (int32_t j = 0; j < h; ++j) {
        // The flip stays within the window: with y0 = 10 and h = 5, output row 0 reads row 14.
        const int32_t sy = flip ? y0 + h - 1 - j : y0 + j;
        for (int32_t i = 0; i < w; ++i) result->SetPixel(i, j, GetPixel(x0 + i, sy));
    }
    return result;
}

void ImageBuffer::AllocateAuxBuffer() {
    // An existing buffer is kept with its values, so repeated calls do no harm.
    if (auxBuffer || IsEmpty()) return;
    const size_t count = size_t(width) * size_t(height);
    auxBuffer.reset(new (std::nothrow) double[count > 0 ? count : 1]());
    if (!auxBuffer) RaiseFailure();
}

int32_t ImageBuffer::SaveToFile(const char* filePath, bool withAlpha) const {
    return SaveImageFile(*this, filePath, withAlpha);
}

std::unique_ptr<ImageBuffer> ImageBuffer::ImageBufferFromPicture(int32_t resourceNumber, bool alphaFromRed) {
    const qvPicture picture(resourceNumber);
    if (picture.ResourceNumber() == 0) {
        const std::string text = "ERROR: Missing resource #" + std::to_string(resourceNumber);
        ShowAttentionMessage(text.c_str());
        RaiseFailure();
    }
    auto image = std::make_unique<ImageBuffer>();
    const int32_t w = picture.GetWidth();
    const int32_t h = picture.GetHeight();
    if (w <= 0 || h <= 0) return image;
    image->Allocate(w, h, kPixelFloat);
    // At 24 bits a pixel has no fourth byte to read, so such pictures count as opaque.
    const bool withAlpha = picture.BitCount() != 24;
    constexpr float kByte = 1.0f / 255.0f;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = picture.PixelAddress(x, y);
            if (p == nullptr) continue;
            // Picture bytes lie in the order blue, green, red, alpha.
            FloatColor color{p[2] * kByte, p[1] * kByte, p[0] * kByte, withAlpha ? p[3] * kByte : 1.0f};
            // The picture's own alpha is dropped here: a red byte of 51 gives white at alpha 0.2.
            if (alphaFromRed) color = FloatColor{1.0f, 1.0f, 1.0f, color.red};
            image->SetPixel(x, y, color);
        }
    }
    return image;
}

/// A channel as a byte: truncated, held to 0..255 so that a value outside 0..1 cannot wrap.
static uint8_t TruncatedByte(double value) {
    const double scaled = value * 255.0;
    // Written as a negated comparison so that NaN, too, ends up as 0 instead of reaching the cast.
    // A value of 0.5 scales to 127.5 and gives 127.
    if (!(scaled > 0.0)) return 0;
    return scaled >= 255.0 ? 255 : uint8_t(scaled);
}

// The image keeps ownership of the returned handle, and callers must not delete it themselves. The
// members are set only once the section exists, so a failed call leaves them as they were.
HBITMAP ImageBuffer::ToDIBSection(bool flip) {
    if (IsEmpty() || width <= 0 || height <= 0) return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;  // rows run from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    info.bmiHeader.biSizeImage = DWORD(uint64_t(width) * uint64_t(height) * 4u);
    HDC screen = GetDC(nullptr);
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (section == nullptr || bits == nullptr) {
        if (section != nullptr) DeleteObject(section);
        return nullptr;
    }
    dibSection = section;
    dibBits = static_cast<uint8_t*>(bits);
    for (int32_t i = 0; i < height; ++i) {
        // At 32 bits a pixel, DIB rows need no padding, so the row length is exactly width × 4.
        uint8_t* row = dibBits + size_t(flip ? height - 1 - i : i) * size_t(width) * 4u;
        for (int32_t x = 0; x < width; ++x) {
            const FloatColor color = GetPixel(x, i);
            row[4 * x + 0] = TruncatedByte(color.blue);
            row[4 * x + 1] = TruncatedByte(color.green);
            row[4 * x + 2] = TruncatedByte(color.red);
            row[4 * x + 3] = TruncatedByte(color.alpha);
        }
    }
    return dibSection;
}

// Deleting the section frees its pixel memory as well, so pointers taken from DIBBits end here.
// GDI does not delete a bitmap still selected into a device context; select it out first. Calling
// this without a section is harmless.
void ImageBuffer::DeleteDIBSection() {
    if (dibSection != nullptr) DeleteObject(dibSection);
    dibSection = nullptr;
    dibBits = nullptr;
}

std::unique_ptr<qvPicture> ImageBuffer::ToPicture(const ImageBuffer* background, bool blankBorder, int32_t padX,
                                                  int32_t padY) {
    // Computed in 64 bits so that large pads cannot overflow before the check below. An empty
    // image counts as 0 × 0, which leaves a picture of padding alone.
    const int64_t w = int64_t(std::max(width, 0)) + 2 * int64_t(std::max(padX, 0));
    const int64_t h = int64_t(std::max(height, 0)) + 2 * int64_t(std::max(padY, 0));
    if (w > INT32_MAX || h > INT32_MAX) RaiseFailure();
    auto picture = std::make_unique<qvPicture>(int32_t(w), int32_t(h), 24);
    if (w > 0 && h > 0 && picture->GetBitmap() == nullptr) RaiseFailure();
    ToPicture(background, blankBorder, padX, padY, *picture);
    return picture;
}

static void SetPictureBlack(qvPicture& picture, int32_t x, int32_t y) {
    // PixelAddress may answer null, in which case nothing is written; this covers pads wider than
    // the picture.
    if (uint8_t* p = picture.PixelAddress(x, y)) p[0] = p[1] = p[2] = 0;
}

void ImageBuffer::ToPicture(const ImageBuffer* background, bool blankBorder, int32_t padX, int32_t padY,
                            qvPicture& picture) {
    const int32_t pictureWidth = picture.GetWidth();
    const int32_t pictureHeight = picture.GetHeight();
    if (padX > 0) {
        for (int32_t y = 0; y < pictureHeight; ++y) {
            for (int32_t x = 0; x < padX; ++x) {
                SetPictureBlack(picture, x, y);
                SetPictureBlack(picture, pictureWidth - 1 - x, y);
            }
        }
    } else {
        for (int32_t y = 0; y < padY; ++y) {
            for (int32_t x = 0; x < pictureWidth; ++x) {
                SetPictureBlack(picture, x, y);
                SetPictureBlack(picture, x, pictureHeight - 1 - y);
            }
        }
    }
    if (IsEmpty()) return;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = picture.PixelAddress(padX + x, padY + y);
            if (p == nullptr) continue;
            FloatColor color = GetPixel(x, y);
            // Done before the border test, so fully transparent border pixels are zeroed in this
            // image too. Since the colour is added without multiplying by alpha, a leftover colour
            // would otherwise show over the background.
            if (color.alpha == 0.0f) {
                color.red = color.green = color.blue = 0.0f;
                SetPixel(x, y, color);
            }
            if (blankBorder && (x == 0 || y == 0 || x == width - 1 || y == height - 1)) {
                p[0] = p[1] = p[2] = 0;
                continue;
            }
            double red = color.red;
            double green = color.green;
            double blue = color.blue;
            if (background != nullptr) {
                const FloatColor under = background->GetPixel(x, y);
                const double keep = 1.0 - double(color.alpha);
                // Treats the image as premultiplied: red 0.3 at alpha 0.5 over red 0.8 gives 0.3 +
                // 0.4 = 0.7, stored as 178. Sums above 1 are held to 255 by TruncatedByte.
                red += under.red * keep;
                green += under.green * keep;
                blue += under.blue * keep;
            }
            p[0] = TruncatedByte(blue);
            p[1] = TruncatedByte(green);
            p[2] = TruncatedByte(red);
        }
    }
}
