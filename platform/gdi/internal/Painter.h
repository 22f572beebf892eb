#pragma once

#include "platform/gdi/internal/GdiObjects.h"

#include <algorithm>
#include <vector>

namespace gdi::detail {

/// Raster operation of two operands (the platform's R2_ codes) on 24-bit pixels.
inline uint32_t Rop2(int mode, uint32_t pen, uint32_t dest) {
    const int op = mode - 1;
    uint32_t out = 0;
    if (op & 1) out |= ~pen & ~dest;
    if (op & 2) out |= ~pen & dest;
    if (op & 4) out |= pen & ~dest;
    if (op & 8) out |= pen & dest;
    return out & 0xFFFFFFu;
}

/// Ternary raster operation (the high word's truth table over pattern, source, dest).
inline uint32_t Rop3(DWORD rop, uint32_t pattern, uint32_t source, uint32_t dest) {
    const uint32_t table = (rop >> 16) & 0xFFu;
    uint32_t out = 0;
    for (int i = 0; i < 8; ++i) {
        if ((table & (1u << i)) == 0) continue;
        out |= ((i & 4) ? pattern : ~pattern) & ((i & 2) ? source : ~source) & ((i & 1) ? dest : ~dest);
    }
    return out & 0xFFFFFFu;
}

/// One drawing call's view of a context: maps logical points to surface pixels and
/// writes pixels inside the context's effective clip (its bounds, the surface and its
/// clip region), as a list of surface rectangles computed once per call.
class Painter {
public:
    explicit Painter(NativeDC& context);
    /// A call that touches no pixel outside `extent` (logical units, right and bottom
    /// open): the clip is cut to it, so that a 24-bit bitmap copies only that part in and
    /// out.
    Painter(NativeDC& context, const RECT& extent) : Painter(context, &extent) {}
    /// As above when `extent` is given; the whole clip otherwise.
    Painter(NativeDC& context, const RECT* extent);
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;
    /// The smallest surface rectangle around the clip.
    RECT ClipBox() const;

    bool CanDraw() const { return surface != nullptr && !clip.empty(); }
    int32_t SurfaceX(int32_t x) const { return x - state.windowOrigin.x + state.viewportOrigin.x + dc.origin.x; }
    int32_t SurfaceY(int32_t y) const { return y - state.windowOrigin.y + state.viewportOrigin.y + dc.origin.y; }
    POINT ToSurface(POINT p) const { return POINT{SurfaceX(p.x), SurfaceY(p.y)}; }
    /// Device point (relative to the context's origin) of a surface pixel.
    POINT ToDevice(int32_t sx, int32_t sy) const { return POINT{sx - dc.origin.x, sy - dc.origin.y}; }
    bool Visible(int32_t sx, int32_t sy) const;

    /// Pen pixel at surface (sx, sy) by the context's R2 mode.
    void PenPixel(int32_t sx, int32_t sy, uint32_t pixel);
    /// Surface pixels [x0, x1) of row sy by the brush (its hatch, the background mode).
    void BrushSpan(int32_t sy, int32_t x0, int32_t x1, const NativeBrush& brush);
    /// Surface rectangle by a ternary raster operation of the current brush and dest.
    void PatternSpan(int32_t sy, int32_t x0, int32_t x1, DWORD rop);
    /// Applies `op(x, y, dest) -> pixel` to the visible pixels of row sy, [x0, x1).
    template <class Op>
    void ForSpan(int32_t sy, int32_t x0, int32_t x1, Op op) {
        for (const RECT& r : clip) {
            if (sy < r.top || sy >= r.bottom) continue;
            const int32_t a = std::max(x0, r.left);
            const int32_t b = std::min(x1, r.right);
            uint32_t* row = surface->Row(sy);
            for (int32_t x = a; x < b; ++x) row[x] = op(x, sy, row[x] & 0xFFFFFFu);
        }
    }
    /// Whether the brush paints the pixel, and with what (hatch gaps in transparent mode
    /// paint nothing).
    bool BrushPixel(const NativeBrush& brush, int32_t sx, int32_t sy, uint32_t& outPixel) const;

    NativeDC& dc;
    const DCState& state;
    PixelSurface* surface;
    std::vector<RECT> clip;  ///< surface coordinates

private:
    void Begin(const RECT* extent);
    void Mirror(bool in);
};

/// Stamps a line's pixels with the pen (Bresenham, the end point left out).
void DrawPenLine(Painter& painter, POINT from, POINT to, const NativePen& pen);

}  // namespace gdi::detail
