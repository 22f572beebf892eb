#pragma once

#include "platform/Win32Types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

/// The pixels a device context draws into: 32 bits a pixel, 0x00RRGGBB (blue, green, red,
/// unused in memory, as a 32-bit DIB), rows from the top. The surface either owns its
/// pixels (`Allocate`) or views memory someone else owns (`View`, e.g. a bottom-up DIB
/// section, whose rows then step backwards: `stride` is negative).
///
/// Window records own one surface each and hand it to `CreateSurfaceDC` (Gdi.h) from
/// their GetDC and BeginPaint; memory and DIB-section device contexts draw into the
/// surface of the bitmap selected into them.
struct PixelSurface {
    PixelSurface() = default;
    PixelSurface(int32_t w, int32_t h) { Allocate(w, h); }
    PixelSurface(const PixelSurface&) = delete;
    PixelSurface& operator=(const PixelSurface&) = delete;
    // Moving keeps `pixels` valid: a moved vector keeps its buffer.
    PixelSurface(PixelSurface&&) = default;
    PixelSurface& operator=(PixelSurface&&) = default;

    /// Own pixels of that size, all 0 (black); a size below 1 gives an empty surface.
    void Allocate(int32_t w, int32_t h) {
        if (w < 1 || h < 1) w = h = 0;
        storage.assign(size_t(w) * size_t(h), 0u);
        pixels = storage.empty() ? nullptr : storage.data();
        width = w;
        height = h;
        stride = w;
    }
    /// Views memory owned elsewhere: the first row at `firstRow`, the next `rowStride`
    /// pixels further (negative for bottom-up memory).
    void View(uint32_t* firstRow, int32_t w, int32_t h, ptrdiff_t rowStride) {
        storage.clear();
        pixels = firstRow;
        width = firstRow != nullptr ? w : 0;
        height = firstRow != nullptr ? h : 0;
        stride = rowStride;
    }

    bool Empty() const { return width <= 0 || height <= 0; }
    bool Contains(int32_t x, int32_t y) const { return x >= 0 && y >= 0 && x < width && y < height; }
    uint32_t* Row(int32_t y) { return pixels + ptrdiff_t(y) * stride; }
    const uint32_t* Row(int32_t y) const { return pixels + ptrdiff_t(y) * stride; }
    /// The pixel, 0x00RRGGBB; 0 outside.
    uint32_t At(int32_t x, int32_t y) const { return Contains(x, y) ? Row(y)[x] & 0xFFFFFFu : 0u; }
    /// Every pixel set to one value.
    void Fill(uint32_t pixel) {
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x) Row(y)[x] = pixel;
    }

    uint32_t* pixels = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    ptrdiff_t stride = 0;  ///< pixels from one row to the next
    std::vector<uint32_t> storage;
};

/// A GDI colour (0x00BBGGRR) as a surface pixel (0x00RRGGBB), and back.
constexpr uint32_t PixelFromColorRef(COLORREF color) {
    return ((color & 0xFFu) << 16) | (color & 0xFF00u) | ((color >> 16) & 0xFFu);
}
constexpr COLORREF ColorRefFromPixel(uint32_t pixel) {
    return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

/// Writes the surface as a 24-bit PNG file; false when it is empty or cannot be written.
bool WriteSurfacePNG(const PixelSurface& surface, const char* path);
