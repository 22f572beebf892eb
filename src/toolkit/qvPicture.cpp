/*
 * Keeps a bitmap in one of two forms: the rows of a module resource, or a DIB section of the
 * picture's own. A non-zero resourceNumber selects the resource, and size, pixel addresses and
 * drawing go by it. CreateDIB switches a picture to pixels of its own. Setting single pixels,
 * flipping and the thumbnail calls refuse resource pictures. The JPEG and thumbnail calls wrap the
 * picture's own rows and hand them to the thumbnail coder.
 */
#include "toolkit/qvPicture.h"

#include "toolkit/qvDevice.h"

#include "foundation/ThumbnailBlock.h"
#include "platform/BitmapResources.h"
#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

qvPicture::qvPicture(int32_t w, int32_t h, int32_t bits) { CreateDIB(w, h, bits); }

qvPicture::qvPicture(int32_t number) {
    BitmapResource found;
    // A failed lookup leaves resourceNumber at 0, so the object reads as an empty picture of 0 by
    // 0.
    if (!FindBitmapResource(number, found)) return;
    resourceNumber = number;
    resource.width = found.width;
    resource.height = found.height;
    resource.bitCount = found.bitCount;
    resource.rows = std::move(found.rows);
}

qvPicture::qvPicture(const char* path, int32_t w, int32_t h) {
    if (path != nullptr) (void)LoadImageFile(path, w, h);
}

qvPicture::qvPicture(const qvPicture& source, int32_t w, int32_t h) {
    if (source.GetWidth() <= 0 || source.GetHeight() <= 0 || !source.HasPixels()) return;
    int32_t offset = 0;
    if (w < 1 || h < 1) {
        w = source.GetWidth();
        h = source.GetHeight();
    } else {
        w = std::min(w, source.GetWidth());
        h = std::min(h, source.GetHeight());
        // Columns are cut evenly from both sides: 40 of 100 columns start at column 30. Rows are
        // taken from the top.
        offset = int32_t((source.GetWidth() - w) * 0.5);
    }
    if (source.resourceNumber != 0) {
        resourceNumber = source.resourceNumber;
        resource = source.resource;
        return;
    }
    CreateDIB(w, h, source.BitCount());
    // Counts pixel bytes without the row padding: 5 pixels at 24 bits are 15 bytes of a 16-byte
    // row.
    const size_t bytes = size_t(w) * size_t(source.BitCount() / 8);
    for (int32_t y = 0; y < h; ++y) std::memcpy(PixelAddress(0, y), source.PixelAddress(offset, y), bytes);
}

qvPicture::~qvPicture() { DeleteOwnBitmap(); }

void qvPicture::DeleteOwnBitmap() {
    if (dib != nullptr) DeleteObject(dib);
    // With both cleared, a second call does nothing and PixelAddress returns null instead of a
    // freed address.
    dib = nullptr;
    pixels = nullptr;
}

void qvPicture::CreateDIB(int32_t w, int32_t h, int32_t bits) {
    DeleteOwnBitmap();
    resourceNumber = 0;
    resource = Resource{};
    bitCount = bits == 32 ? 32 : 24;
    // The size stays 0 until the section exists, so either early return below leaves an empty
    // picture.
    width = height = 0;
    if (w <= 0 || h <= 0) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;  // rows run from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bitCount);
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    void* memory = nullptr;
    dib = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &memory, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (dib == nullptr) return;  // a size the system cannot hold leaves the picture empty
    pixels = static_cast<uint8_t*>(memory);
    width = w;
    height = h;
}

// A header for the picture's rows (from the top) as the drawing calls take them.
static BITMAPINFO RowsHeader(int32_t w, int32_t h, int32_t bits) {
    // BI_RGB lets the image size field stay 0. The negative height has to match the top-down order
    // in which PixelAddress counts rows, or pictures would appear upside down.
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = w;
    info.bmiHeader.biHeight = -h;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = WORD(bits);
    info.bmiHeader.biCompression = BI_RGB;
    return info;
}

bool qvPicture::Draw(qvDevice& device, int32_t x, int32_t y, int32_t runWidth) const {
    HDC dc = device.GetDC();
    const int32_t w = GetWidth();
    const int32_t h = GetHeight();
    // Nothing to draw still counts as success. Refusing a width of 0 also keeps the tiling loop
    // below moving forward.
    if (dc == nullptr || !HasPixels() || w <= 0 || h <= 0) return true;
    const BITMAPINFO info = RowsHeader(w, h, BitCount());
    const uint8_t* rows = PixelAddress(0, 0);
    if (resourceNumber == 0) {
        SetDIBitsToDevice(dc, x, y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), rows, &info, DIB_RGB_COLORS);
        return true;
    }
    // A resource is tiled across the run; the device clips each copy.
    const int64_t end = int64_t(x) + (runWidth > 0 ? runWidth : w);
    for (int64_t p = x; p < end; p += w) {
        // Pulls the last copy back to end with the run: over 100 pixels from 0, a 40-pixel picture
        // lands at 0, 40 and 60. The next step then puts p exactly on end and stops the loop.
        if (p + w > end) p = end - w;
        SetDIBitsToDevice(dc, int(p), y, DWORD(w), DWORD(h), 0, 0, 0, UINT(h), rows, &info, DIB_RGB_COLORS);
    }
    return true;
}

bool qvPicture::DrawInRect(qvDevice& device, const qvRect& source, const qvRect& destination) const {
    HDC dc = device.GetDC();
    if (dc == nullptr || !HasPixels()) return true;
    RECT from;
    RECT to;
    source.ToWin32Rect(from);
    destination.ToWin32Rect(to);
    // Only the part of the source inside the picture is copied.
    const int32_t left = std::max<int32_t>(from.left, 0);
    const int32_t top = std::max<int32_t>(from.top, 0);
    const int32_t right = std::min<int32_t>(from.right, GetWidth());
    const int32_t bottom = std::min<int32_t>(from.bottom, GetHeight());
    if (left >= right || top >= bottom) return true;
    const BITMAPINFO info = RowsHeader(GetWidth(), GetHeight(), BitCount());
    // The destination shifts by as much as the clipping moved the source's corner, so the
    // remaining pixels keep their places: a source left of -5 is clipped to 0 and drawn 5 pixels
    // further right. The destination's right and bottom play no part.
    SetDIBitsToDevice(dc, to.left + (left - from.left), to.top + (top - from.top), DWORD(right - left),
                      DWORD(bottom - top), left, top, 0, UINT(GetHeight()), PixelAddress(0, 0), &info,
                      DIB_RGB_COLORS);
    return true;
}

bool qvPicture::LoadBitmapResource(int32_t number, bool copy) {
    // Drops the rows but not the number, so a call with number 0 can load the remembered resource
    // again.
    ReleaseResource();
    if (number != 0) resourceNumber = number;
    if (resourceNumber == 0) return false;
    BitmapResource found;
    if (!FindBitmapResource(resourceNumber, found)) {
        // With the number gone, the accessors answer for the picture's own pixels, if it has any.
        resourceNumber = 0;
        return false;
    }
    if (!copy) {
        resource.width = found.width;
        resource.height = found.height;
        resource.bitCount = found.bitCount;
        resource.rows = std::move(found.rows);
        return true;
    }
    // The resource's rows (kept from the top) go into a DIB of the picture's own.
    CreateDIB(found.width, found.height, found.bitCount);
    const size_t rowBytes = size_t((found.width * (found.bitCount / 8) + 3) & ~3);
    // height is the member CreateDIB has just set. It is 0 when the section could not be made, and
    // then no row is copied.
    for (int32_t y = 0; y < height; ++y)
        if (uint8_t* row = PixelAddress(0, y)) std::memcpy(row, found.rows.data() + size_t(y) * rowBytes, rowBytes);
    resourceNumber = 0;
    return true;
}

void qvPicture::CopyFieldLines(const qvPicture& other, bool even) {
    if (other.GetWidth() != GetWidth() || other.GetHeight() != GetHeight() || pixels == nullptr) return;
    const size_t bytes = size_t(RowBytes());
    for (int32_t y = 0; y < height; ++y) {
        // Counts from the bottom row: with 4 rows, even copies rows 3 and 1, and odd copies rows 2
        // and 0.
        if (((height - 1 - y) % 2 == 0) != even) continue;
        const uint8_t* from = other.PixelAddress(0, y);
        // Rows are copied whole, padding included, so rows of a different byte length are skipped.
        if (from != nullptr && other.RowBytes() == RowBytes()) std::memcpy(PixelAddress(0, y), from, bytes);
    }
}

// The bitmap handle is dropped, not deleted, and the destructor can no longer free it. The caller
// must already have deleted the bitmap or keep the handle elsewhere.
void qvPicture::ClearFields() {
    width = height = 0;
    bitCount = 24;
    dib = nullptr;
    pixels = nullptr;
    resourceNumber = 0;
    resource = Resource{};
}

// The number stays, so a resource picture reports size 0 and no pixels until LoadBitmapResource
// loads it again.
void qvPicture::ReleaseResource() { resource = Resource{}; }

void qvPicture::DeleteDIB() {
    // The pixel memory belongs to the section: it is forgotten with it.
    DeleteOwnBitmap();
}

const uint8_t* qvPicture::PixelBits() const { return resource.rows.empty() ? nullptr : resource.rows.data(); }

// The module's pictures are kept at 24 bits: they carry no colour table.
int32_t qvPicture::ColorCount() const {
    // A picture with pixels of its own switches on 0 and gets no table. For a resource, 8 bits
    // give 256 entries, which ColorTableBytes turns into 1024 bytes.
    switch (resourceNumber != 0 ? resource.bitCount : 0) {
        case 1: return 2;
        case 4: return 16;
        case 8: return 256;
        default: return 0;
    }
}

bool qvPicture::HasPixels() const { return resourceNumber != 0 ? !resource.rows.empty() : pixels != nullptr; }

int32_t qvPicture::RowBytes() const {
    const int32_t bytes = GetWidth() * (BitCount() / 8);
    // Rounds up to a multiple of 4, as GDI expects of DIB rows: 15 becomes 16, and 16 stays.
    return (bytes + 3) & ~3;
}

const uint8_t* qvPicture::PixelAddress(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= GetWidth() || y >= GetHeight() || !HasPixels()) return nullptr;
    const uint8_t* rows = resourceNumber != 0 ? resource.rows.data() : pixels;
    // In a 24-bit picture 5 pixels wide, pixel (2, 1) lies 16 + 6 = 22 bytes from the start.
    return rows + size_t(y) * size_t(RowBytes()) + size_t(x) * size_t(BitCount() / 8);
}

uint8_t* qvPicture::PixelAddress(int32_t x, int32_t y) {
    // Going through the const overload keeps one bounds check for both.
    return const_cast<uint8_t*>(static_cast<const qvPicture*>(this)->PixelAddress(x, y));
}

FloatColor qvPicture::GetPixel(int32_t x, int32_t y) const {
    const uint8_t* p = PixelAddress(x, y);
    if (p == nullptr) return FloatColor{0.0f, 0.0f, 0.0f, 1.0f};
    constexpr float kByte = 1.0f / 255.0f;
    // Bytes lie as blue, green, red, hence the reversed indexes. The fourth byte of a 32-bit pixel
    // is not read.
    return FloatColor{p[2] * kByte, p[1] * kByte, p[0] * kByte, 1.0f};
}

static uint8_t ChannelByte(float value) {
    const float scaled = value * 255.0f;
    // Written as a negated test so that NaN also gives 0. Clamping comes before the cast, which is
    // undefined for values outside a byte, and fractions are cut off: 0.5 gives 127.
    if (!(scaled > 0.0f)) return 0;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

void qvPicture::SetPixel(int32_t x, int32_t y, const FloatColor& color) {
    // PixelAddress hands out resource rows too, so the read-only rule has to be kept here.
    if (resourceNumber != 0) return;
    uint8_t* p = PixelAddress(x, y);
    if (p == nullptr) return;
    if (color.alpha <= 0.0f) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    p[0] = ChannelByte(color.blue);
    p[1] = ChannelByte(color.green);
    p[2] = ChannelByte(color.red);
}

void qvPicture::FillRGB(double red, double green, double blue) {
    const FloatColor color{float(red), float(green), float(blue), 1.0f};
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) SetPixel(x, y, color);
    }
}

void qvPicture::FlipVertically() {
    if (resourceNumber != 0 || height <= 0) return;
    const size_t rowBytes = size_t(RowBytes());
    std::vector<uint8_t> row(rowBytes);
    // Swaps rows from both ends until they meet: of 5 rows, 0 and 4 then 1 and 3 change places,
    // and row 2 stays.
    for (int32_t i = 0; i < height - 1 - i; ++i) {
        uint8_t* a = pixels + size_t(i) * rowBytes;
        uint8_t* b = pixels + size_t(height - 1 - i) * rowBytes;
        std::memcpy(row.data(), a, rowBytes);
        std::memcpy(a, b, rowBytes);
        std::memcpy(b, row.data(), rowBytes);
    }
}

// ---- Thumbnail block ---------------------------------------------------------------------

// The picture's own pixels as the thumbnail coder takes them (none for a resource picture).
static ThumbnailRows OwnRows(uint8_t* pixels, int32_t rowBytes, int32_t width, int32_t height, int32_t bitCount) {
    // The rows go by address, so decoding writes straight into the picture. The last value is
    // bytes a pixel, 3 or 4.
    return ThumbnailRows{pixels, rowBytes, width, height, bitCount / 8};
}

int32_t qvPicture::EncodeJPEG(std::vector<uint8_t>& out, int32_t quality) const {
    // Emptied before the check, so a refused call leaves no old bytes behind.
    out.clear();
    if (resourceNumber != 0) return -1;
    return EncodeThumbnailJpeg(OwnRows(pixels, RowBytes(), width, height, bitCount), out, quality);
}

int32_t qvPicture::DecodeJPEG(const uint8_t* data, uint32_t length) {
    if (resourceNumber != 0) return -1;
    return DecodeThumbnailJpeg(data, length, OwnRows(pixels, RowBytes(), width, height, bitCount));
}

int32_t qvPicture::WriteThumbnail(CommandIO& io, bool raw) const {
    if (resourceNumber != 0) return -1;
    return WriteThumbnailPixels(io, raw, OwnRows(pixels, RowBytes(), width, height, bitCount));
}

int32_t qvPicture::WriteThumbnailBlock(CommandIO& io, bool raw, int32_t width, int32_t height,
                                       const std::vector<uint8_t>& jpeg) {
    return WriteThumbnailJpegBlock(io, raw, width, height, jpeg);
}

int32_t qvPicture::ReadThumbnail(CommandIO& io, bool raw) { return ReadThumbnail(io, raw, nullptr); }

int32_t qvPicture::ReadThumbnail(CommandIO& io, bool raw, std::vector<uint8_t>* outJpeg) {
    // Cleared ahead of the resource check, so even a refused read does not leave an earlier JPEG
    // in the caller's buffer.
    if (outJpeg != nullptr) outJpeg->clear();
    if (resourceNumber != 0) return -1;
    return ReadThumbnailPixels(io, raw, OwnRows(pixels, RowBytes(), width, height, bitCount), outJpeg);
}
