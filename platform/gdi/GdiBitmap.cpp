/*
 * Creates DIB-backed bitmaps and copies pixels into drawing contexts, either from another context
 * or from a DIB in memory. The four blit functions end in WriteBlock, which asks a sampler for the
 * source pixel at each destination offset and combines it with brush and destination. BitBlt and
 * StretchBlt sample a snapshot taken by ReadSource, while SetDIBitsToDevice and StretchDIBits
 * sample caller memory through a DibView. A 32-bit bitmap's surface is a view of its own bits; a
 * 24-bit one has a separate surface, which PullMirror fills from the bits and PushMirror writes
 * back to them.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/internal/GdiObjects.h"
#include "platform/gdi/internal/Painter.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

using namespace gdi::detail;

// ---- Bitmaps ---------------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT, void** bits, void*, DWORD) {
    // Cleared ahead of the checks, so a failed call leaves the caller's pointer null.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    const int bpp = h.biBitCount;
    // The lower height limit also keeps the negation below from overflowing, and the side limits
    // keep the 64-bit size arithmetic in range.
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biWidth > 65536 || h.biHeight > 65536 || h.biHeight < -65536 ||
        (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32) || h.biCompression != BI_RGB)
        return nullptr;
    // Rows are rounded up to whole 32-bit words: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 =
    // 3 words, so 12 bytes.
    const uint64_t stride = ((uint64_t(h.biWidth) * uint64_t(bpp) + 31) / 32) * 4;
    const int32_t rows = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    const uint64_t size = stride * uint64_t(rows);
    // The side limits alone are not enough: 65536 × 65536 at 32 bits passes them but would need
    // 2^34 bytes.
    if (size > (uint64_t(1) << 31)) return nullptr;
    auto bitmap = std::make_unique<BitmapObject>();
    bitmap->bits.assign(size_t(size), 0);
    if (bpp <= 8) {
        // A count of zero means a full table, 16 entries at 4 bits. A larger count is cut to what
        // the depth can index, so 300 at 8 bits becomes 256. The caller's bmiColors must really
        // hold that many entries.
        const uint32_t count = h.biClrUsed != 0 ? std::min<uint32_t>(h.biClrUsed, 1u << bpp) : (1u << bpp);
        bitmap->colors.assign(info->bmiColors, info->bmiColors + count);
    }
    DIBSECTION& s = bitmap->section;
    s.dsBm.bmType = 0;
    s.dsBm.bmWidth = h.biWidth;
    s.dsBm.bmHeight = rows;
    s.dsBm.bmWidthBytes = LONG(stride);
    s.dsBm.bmPlanes = 1;
    s.dsBm.bmBitsPixel = WORD(bpp);
    // The section, the caller's pointer and a 32-bit surface all point into this vector, so it
    // must not be resized while the bitmap lives.
    s.dsBm.bmBits = bitmap->bits.data();
    // The copied header keeps the sign of biHeight, which MirrorRow later uses to tell the row
    // order. The fields below it are replaced by the computed values.
    s.dsBmih = h;
    s.dsBmih.biSize = sizeof(BITMAPINFOHEADER);
    s.dsBmih.biSizeImage = DWORD(size);
    s.dsBmih.biClrUsed = DWORD(bitmap->colors.size());
    if (bpp == 32) {
        // Contexts draw straight into the bitmap's memory; bottom-up rows step backwards.
        auto* first = reinterpret_cast<uint32_t*>(bitmap->bits.data());
        // The surface's row 0 is the top of the image. With 3 bottom-up rows of 4 pixels it starts
        // at pixel 8 and steps by -4, reaching 4 and then 0. At 32 bits a row has no padding, so
        // the step equals the width.
        if (h.biHeight < 0)
            bitmap->surface.View(first, h.biWidth, rows, h.biWidth);
        else
            bitmap->surface.View(first + ptrdiff_t(rows - 1) * h.biWidth, h.biWidth, rows, -ptrdiff_t(h.biWidth));
    }
    // Three-byte pixels cannot be viewed as 32-bit words, hence a surface of its own. Depths of 16
    // bits and below get no surface here.
    if (bpp == 24) {
        bitmap->surface.Allocate(h.biWidth, rows);
        bitmap->mirrored = true;
    }
    if (bits != nullptr) *bits = bitmap->bits.data();
    // The caller now owns the bitmap and gives it back through DeleteObject.
    return bitmap.release();
}

// Rows of a 24-bit bitmap: blue, green, red, padded to 4 bytes, bottom-up unless the
// header's height is negative.
static uint8_t* MirrorRow(BitmapObject& bitmap, int32_t y) {
    const DIBSECTION& s = bitmap.section;
    // Turns a row counted from the top into a row in memory: with 4 bottom-up rows, y = 0 is
    // memory row 3.
    const int32_t row = s.dsBmih.biHeight < 0 ? y : s.dsBm.bmHeight - 1 - y;
    return bitmap.bits.data() + size_t(row) * size_t(s.dsBm.bmWidthBytes);
}

// The part of an area that lies on the surface; false when nothing does.
static bool MirrorSpan(const PixelSurface& surface, const RECT& area, RECT& out) {
    // Edges are half-open: an area from -5 to 10 on a surface 8 wide gives 0 to 8. The output is
    // written even when the answer is false, so it means something only after true.
    out.left = std::max<LONG>(area.left, 0);
    out.top = std::max<LONG>(area.top, 0);
    out.right = std::min<LONG>(area.right, surface.width);
    out.bottom = std::min<LONG>(area.bottom, surface.height);
    return out.left < out.right && out.top < out.bottom;
}

// Refreshes the surface from the 24-bit memory within the area, and does nothing for a bitmap that
// is not mirrored. Surface pixels in the area are overwritten, so drawing not yet pushed back is
// lost there.
void BitmapObject::PullMirror(const RECT& area) {
    RECT span;
    if (!mirrored || !MirrorSpan(surface, area, span)) return;
    for (int32_t y = span.top; y < span.bottom; ++y) {
        const uint8_t* in = MirrorRow(*this, y) + size_t(span.left) * 3u;
        uint32_t* out = surface.Row(y);
        // Blue lands in the low byte and the top byte becomes zero: bytes 10, 20, 30 in hex give
        // 0x00302010.
        for (int32_t x = span.left; x < span.right; ++x, in += 3)
            out[x] = uint32_t(in[0]) | (uint32_t(in[1]) << 8) | (uint32_t(in[2]) << 16);
    }
}

// The reverse of PullMirror: stores the surface's pixels in the 24-bit memory, dropping the top
// byte. Bytes outside the clipped area and the padding at row ends stay as they are.
void BitmapObject::PushMirror(const RECT& area) {
    RECT span;
    if (!mirrored || !MirrorSpan(surface, area, span)) return;
    for (int32_t y = span.top; y < span.bottom; ++y) {
        uint8_t* out = MirrorRow(*this, y) + size_t(span.left) * 3u;
        const uint32_t* in = surface.Row(y);
        for (int32_t x = span.left; x < span.right; ++x, out += 3) {
            out[0] = uint8_t(in[x]);
            out[1] = uint8_t(in[x] >> 8);
            out[2] = uint8_t(in[x] >> 16);
        }
    }
}

HBITMAP CreateCompatibleBitmap(HDC context, int width, int height) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    // A negative height makes the rows top-down, so the first row in memory is the top one.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // Tested here because CreateDIBSection accepts both signs: a height of -5 would arrive there
    // as a valid bottom-up height of 5.
    if (height <= 0) return nullptr;
    return CreateDIBSection(context, &info, DIB_RGB_COLORS, nullptr, nullptr, 0);
}

// The size picks the structure and must match exactly; other sizes copy nothing and answer 0. The
// copied bmBits points at the bitmap's own memory and is valid only while the bitmap exists.
int GetObject(HBITMAP bitmap, int size, void* out) {
    if (bitmap == nullptr || out == nullptr) return 0;
    if (size == int(sizeof(DIBSECTION))) {
        std::memcpy(out, &bitmap->section, sizeof(DIBSECTION));
        return int(sizeof(DIBSECTION));
    }
    if (size == int(sizeof(BITMAP))) {
        std::memcpy(out, &bitmap->section.dsBm, sizeof(BITMAP));
        return int(sizeof(BITMAP));
    }
    return 0;
}

UINT GetDIBColorTable(HBITMAP bitmap, UINT start, UINT count, RGBQUAD* out) {
    // Checking the start first keeps the subtraction below from wrapping. It also answers 0 for
    // bitmaps deeper than 8 bits, whose table is empty.
    if (bitmap == nullptr || out == nullptr || start >= bitmap->colors.size()) return 0;
    // With 16 colours, start 10 and count 20 this yields 6.
    const UINT n = std::min<UINT>(count, UINT(bitmap->colors.size()) - start);
    std::copy_n(bitmap->colors.begin() + start, n, out);
    return n;
}

// ---- Blits -----------------------------------------------------------------------------

static bool UsesSource(DWORD rop) {
    // Bits 16 to 23 are a truth table indexed by pattern × 4 + source × 2 + destination. Shifting
    // by 2 lays the S = 1 entries over the S = 0 ones, and 0x33 keeps those. SRCCOPY (0xCC)
    // compares 0x33 with 0, so it reads the source; PATCOPY (0xF0) compares 0x30 with 0x30, so it
    // does not.
    const uint32_t table = (rop >> 16) & 0xFFu;
    // The result depends on the source when the table differs between S = 0 and S = 1.
    return ((table >> 2) & 0x33u) != (table & 0x33u);
}

// The source pixels one blit reads, copied first so that a blit within one surface reads
// what was there before it started.
struct SourceBlock {
    int32_t width = 0;
    int32_t height = 0;
    // Row by row, pixel (i, j) at j × width + i; the samplers in BitBlt and StretchBlt use the
    // same index.
    std::vector<uint32_t> pixels;
    // Needed beside the pixels because an absent pixel holds 0, which is also black.
    std::vector<uint8_t> present;  ///< 0 where the source rectangle leaves its surface
};

static SourceBlock ReadSource(HDC source, int x, int y, int width, int height) {
    SourceBlock block;
    block.width = width;
    block.height = height;
    block.pixels.assign(size_t(width) * size_t(height), 0);
    block.present.assign(block.pixels.size(), 0);
    // A null source is legal for operations that ignore it; the block then comes back with each
    // pixel marked absent.
    if (source == nullptr || source->surface == nullptr) return block;
    Painter reader(*source, RECT{x, y, x + width, y + height});
    const PixelSurface& s = *source->surface;
    for (int32_t j = 0; j < height; ++j) {
        const int32_t sy = reader.SurfaceY(y + j);
        for (int32_t i = 0; i < width; ++i) {
            // The rectangle is given in logical coordinates, so each pixel is mapped to the
            // surface before the bounds test.
            const int32_t sx = reader.SurfaceX(x + i);
            if (!s.Contains(sx, sy)) continue;
            block.pixels[size_t(j) * size_t(width) + size_t(i)] = s.Row(sy)[sx] & 0xFFFFFFu;
            block.present[size_t(j) * size_t(width) + size_t(i)] = 1;
        }
    }
    return block;
}

// Writes width × height destination pixels at logical (x, y); `sample(i, j, out)` gives
// the source pixel for destination offset (i, j), false where there is none.
template <class Sample>
static void WriteBlock(HDC destination, int x, int y, int width, int height, DWORD rop, Sample sample) {
    Painter painter(*destination, RECT{x, y, x + width, y + height});
    // Drawing nothing is not reported: the callers return their success value all the same.
    if (!painter.CanDraw()) return;
    const NativeBrush* brush = destination->state.brush;
    const bool usesSource = UsesSource(rop);
    for (int32_t j = 0; j < height; ++j) {
        const int32_t sy = painter.SurfaceY(y + j);
        const int32_t x0 = painter.SurfaceX(x);
        // The sampler wants an offset within the block, so the surface column is turned back by
        // subtracting x0: column 13 with x0 = 10 is offset 3. This relies on one logical unit
        // being one surface pixel.
        painter.ForSpan(sy, x0, x0 + width, [&](int32_t sx, int32_t py, uint32_t dest) {
            uint32_t source = 0;
            // The sampler runs first in the condition, so `source` is filled in whatever the
            // operation. A missing source pixel leaves the destination as it was, unless the
            // operation ignores the source.
            if (!sample(sx - x0, j, source) && usesSource) return dest;
            uint32_t pattern = dest;
            // Where there is no brush, or the brush gives no pixel here, the destination stands in
            // as the pattern.
            if (brush != nullptr && !painter.BrushPixel(*brush, sx, py, pattern)) pattern = dest;
            return rop == SRCCOPY ? source : Rop3(rop, pattern, source, dest);
        });
    }
}

BOOL BitBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
            DWORD rop) {
    if (destination == nullptr || width <= 0 || height <= 0) return 0;
    // Operations that ignore the source, such as PATCOPY, may pass a null source context.
    if (UsesSource(rop) && source == nullptr) return 0;
    // The whole copy must be finished before WriteBlock starts, since source and destination may
    // overlap on one surface.
    const SourceBlock block = ReadSource(source, sourceX, sourceY, width, height);
    WriteBlock(destination, x, y, width, height, rop, [&](int32_t i, int32_t j, uint32_t& out) {
        const size_t k = size_t(j) * size_t(width) + size_t(i);
        out = block.pixels[k];
        return block.present[k] != 0;
    });
    return 1;
}

BOOL StretchBlt(HDC destination, int x, int y, int width, int height, HDC source, int sourceX, int sourceY,
                int sourceWidth, int sourceHeight, DWORD rop) {
    if (destination == nullptr || width == 0 || height == 0 || sourceWidth == 0 || sourceHeight == 0) return 0;
    if (UsesSource(rop) && source == nullptr) return 0;
    // A negative size on one side only mirrors the image.
    const bool mirrorX = (width < 0) != (sourceWidth < 0);
    const bool mirrorY = (height < 0) != (sourceHeight < 0);
    // A negative size runs back from x and includes it: x = 10 with width -4 covers 7 to 10, so
    // the left edge is 10 - 4 + 1 = 7.
    const int dx = width < 0 ? x + width + 1 : x;
    const int dy = height < 0 ? y + height + 1 : y;
    const int sx0 = sourceWidth < 0 ? sourceX + sourceWidth + 1 : sourceX;
    const int sy0 = sourceHeight < 0 ? sourceY + sourceHeight + 1 : sourceY;
    const int w = std::abs(width);
    const int h = std::abs(height);
    const int sw = std::abs(sourceWidth);
    const int sh = std::abs(sourceHeight);
    const SourceBlock block = ReadSource(source, sx0, sy0, sw, sh);
    WriteBlock(destination, dx, dy, w, h, rop, [&](int32_t i, int32_t j, uint32_t& out) {
        // Samples the source at the centre of each destination pixel. Stretching 2 to 4 gives 0,
        // 0, 1, 1 and shrinking 4 to 2 gives 1, 3. As i is at most w - 1, the result stays below
        // sw, and 64-bit products avoid overflow.
        int32_t si = int32_t((int64_t(i) * 2 + 1) * sw / (int64_t(w) * 2));
        int32_t sj = int32_t((int64_t(j) * 2 + 1) * sh / (int64_t(h) * 2));
        // Mirroring comes after scaling, on the source index: with sw = 4, index 1 becomes 2.
        if (mirrorX) si = sw - 1 - si;
        if (mirrorY) sj = sh - 1 - sj;
        const size_t k = size_t(sj) * size_t(sw) + size_t(si);
        out = block.pixels[k];
        return block.present[k] != 0;
    });
    return 1;
}

// A 24- or 32-bit DIB in memory: pixel (column, row from the image's top).
struct DibView {
    // Borrowed from the caller; the view must not outlive that memory.
    const uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    bool bottomUp = true;
    int bytesPerPixel = 4;
    size_t stride = 0;
    int32_t firstRow = 0;  ///< image row (from the top) of the first row held in memory
    int32_t rowCount = 0;  ///< rows held

    bool Read(int32_t column, int32_t row, uint32_t& out) const {
        // False for rows outside the held band too, so WriteBlock leaves those destination pixels
        // alone when copying.
        if (column < 0 || column >= width || row < firstRow || row >= firstRow + rowCount) return false;
        // Memory holds rows in storage order: bottom-up DIBs start with their lowest row.
        const int32_t held = row - firstRow;
        // With 3 rows held bottom-up, the topmost is memory row 2 and the lowest is memory row 0.
        const size_t memoryRow = bottomUp ? size_t(rowCount - 1 - held) : size_t(held);
        const uint8_t* p = bits + memoryRow * stride + size_t(column) * size_t(bytesPerPixel);
        out = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16);
        return true;
    }
};

// The DIB's layout, with the rows `startScan .. startScan + lineCount` (counted in storage
// order) held in `bits`; false for what this layer cannot read.
static bool MakeDibView(const BITMAPINFO* info, const void* bits, UINT startScan, UINT lineCount, DibView& out) {
    if (info == nullptr || bits == nullptr) return false;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if ((h.biBitCount != 24 && h.biBitCount != 32) || h.biCompression != BI_RGB) return false;
    if (h.biWidth <= 0 || h.biWidth > 65536 || h.biHeight == 0 || h.biHeight > 65536 || h.biHeight < -65536)
        return false;
    out.bits = static_cast<const uint8_t*>(bits);
    out.width = h.biWidth;
    out.height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
    out.bottomUp = h.biHeight > 0;
    out.bytesPerPixel = h.biBitCount / 8;
    out.stride = ((size_t(h.biWidth) * size_t(h.biBitCount) + 31) / 32) * 4;
    if (startScan >= UINT(out.height)) return false;
    // The start is known to be inside the image, so the subtraction cannot wrap: height 10, start
    // 8 and 5 lines leave 2.
    const int32_t count = int32_t(std::min<UINT>(lineCount, UINT(out.height) - startScan));
    // The band's top row follows from this count: in a bottom-up DIB of height 10, start 2 and
    // count 3 give 10 - 2 - 3 = 5, so image rows 5 to 7 are held.
    out.rowCount = count;
    // Scan lines count from the storage start: from the bottom in a bottom-up DIB.
    out.firstRow = out.bottomUp ? out.height - int32_t(startScan) - count : int32_t(startScan);
    return count > 0;
}

int SetDIBitsToDevice(HDC context, int x, int y, DWORD width, DWORD height, int sourceX, int sourceY,
                      UINT startScan, UINT lineCount, const void* bits, const BITMAPINFO* info, UINT /*usage*/) {
    DibView dib;
    // The sizes are unsigned, so the upper limits are what make the casts to int below valid.
    if (context == nullptr || width == 0 || height == 0 || width > 65536 || height > 65536) return 0;
    if (!MakeDibView(info, bits, startScan, lineCount, dib)) return 0;
    // The source rectangle's y counts from the image's bottom in a bottom-up DIB.
    const int32_t topRow = dib.bottomUp ? dib.height - sourceY - int32_t(height) : sourceY;
    // A pixel whose row is not in the supplied band is skipped, so an image can be sent in several
    // bands with the same rectangle.
    WriteBlock(context, x, y, int(width), int(height), SRCCOPY, [&](int32_t i, int32_t j, uint32_t& out) {
        return dib.Read(sourceX + i, topRow + j, out);
    });
    // The result is the number of scan lines held after clamping, not the rows drawn.
    return dib.rowCount;
}

int StretchDIBits(HDC context, int x, int y, int width, int height, int sourceX, int sourceY, int sourceWidth,
                  int sourceHeight, const void* bits, const BITMAPINFO* info, UINT /*usage*/, DWORD rop) {
    DibView dib;
    if (context == nullptr || width <= 0 || height <= 0 || sourceWidth <= 0 || sourceHeight <= 0) return 0;
    // The huge line count is clamped to the image height, so the view covers the whole image.
    if (!MakeDibView(info, bits, 0, 0x7FFFFFFF, dib)) return 0;
    const int32_t topRow = dib.bottomUp ? dib.height - sourceY - sourceHeight : sourceY;
    WriteBlock(context, x, y, width, height, rop, [&](int32_t i, int32_t j, uint32_t& out) {
        // Same centre sampling as StretchBlt. Negative sizes were refused above, so there is no
        // mirroring.
        const int32_t si = int32_t((int64_t(i) * 2 + 1) * sourceWidth / (int64_t(width) * 2));
        const int32_t sj = int32_t((int64_t(j) * 2 + 1) * sourceHeight / (int64_t(height) * 2));
        return dib.Read(sourceX + si, topRow + sj, out);
    });
    return height;
}
