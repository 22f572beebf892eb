/*
 * Draws pens, brushes, shapes and regions straight into a device context's pixel surface, and
 * keeps the context's clip. A drawing call builds a Painter for its duration: construction works
 * out the visible rectangles in surface pixels, and destruction hands the touched pixels back to a
 * mirrored bitmap. Callers give logical coordinates, and SurfaceX and SurfaceY turn them into
 * surface pixels just before a pixel or span is written. Curves become row spans that serve both
 * the fill and the outline. The stored clip is in device units relative to the context's origin,
 * so clip changes take effect when the next Painter is built.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/internal/GdiObjects.h"
#include "platform/gdi/internal/Painter.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdlib>
#include <vector>

namespace gdi::detail {

// Nothing is normalised here: ranges that do not meet come out inverted, as [0, 10) and [20, 30)
// give left 20 and right 10. Such a result has to be read as empty.
static RECT Intersect(const RECT& a, const RECT& b) {
    return RECT{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

Painter::Painter(NativeDC& context) : dc(context), state(context.state), surface(context.surface) { Begin(nullptr); }

Painter::Painter(NativeDC& context, const RECT* extent)
    : dc(context), state(context.state), surface(context.surface) {
    Begin(extent);
}

// A logical coordinate on the surface, kept within a range where sums cannot overflow.
static int32_t Bounded(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN / 4, INT32_MAX / 4)); }

// Narrows the drawing area in turn by the context's bounds, the surface, the caller's extent and
// the selected clip. Without a usable surface it returns before clip is computed and before any
// mirror copy.
void Painter::Begin(const RECT* extent) {
    if (surface == nullptr || surface->Empty()) return;
    RECT area = Intersect(dc.bounds, RECT{0, 0, surface->width, surface->height});
    if (extent != nullptr) {
        // The extent is logical, so it moves by viewport origin less window origin, plus the
        // context's place on the surface. The sum is done in 64 bits because extreme origins would
        // overflow 32.
        const int64_t dx = int64_t(state.viewportOrigin.x) - state.windowOrigin.x + dc.origin.x;
        const int64_t dy = int64_t(state.viewportOrigin.y) - state.windowOrigin.y + dc.origin.y;
        area = Intersect(area, RECT{Bounded(extent->left + dx), Bounded(extent->top + dy),
                                    Bounded(extent->right + dx), Bounded(extent->bottom + dy)});
    }
    clip = RectsOf(area);
    if (state.hasClip && !clip.empty()) {
        // The clip is stored relative to the context's origin. A copy is shifted to surface
        // pixels, since shifting state.clip itself would move the clip again with each Painter.
        std::vector<RECT> region = state.clip;
        for (RECT& r : region) {
            r.left += dc.origin.x;
            r.right += dc.origin.x;
            r.top += dc.origin.y;
            r.bottom += dc.origin.y;
        }
        clip = CombineRects(clip, region, RGN_AND);
    }
    // This has to come last, because the area copied in is the bounding box of the finished clip.
    Mirror(true);
}

// A 24-bit bitmap's pixels are copied in before and out after each call, over the area
// the call may touch.
RECT Painter::ClipBox() const {
    // An empty box, left not below right, means that no rectangle has been taken yet. Starting the
    // minimum from 0, 0 instead would stretch the result to the surface corner.
    RECT box{0, 0, 0, 0};
    for (const RECT& r : clip) {
        if (box.left >= box.right) {
            box = r;
            continue;
        }
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    return box;
}

// The box also spans the gaps between separate clip rectangles. Pulling it first means the later
// push writes current pixels back into those gaps rather than stale ones. Both directions derive
// the box from clip, so clip must not change during the Painter's life.
void Painter::Mirror(bool in) {
    if (dc.bitmap == nullptr || !dc.bitmap->mirrored || clip.empty()) return;
    if (in)
        dc.bitmap->PullMirror(ClipBox());
    else
        dc.bitmap->PushMirror(ClipBox());
}

// The push happens when the Painter goes out of scope, so a mirrored bitmap sees the drawing only
// after that point.
Painter::~Painter() { Mirror(false); }

// Rectangles are half-open: a pixel at r.right or r.bottom is outside. With an empty clip the
// answer is false for every pixel, which callers rely on before they touch the surface.
bool Painter::Visible(int32_t sx, int32_t sy) const {
    for (const RECT& r : clip)
        if (r.left <= sx && sx < r.right && r.top <= sy && sy < r.bottom) return true;
    return false;
}

// Pen drawing passes through here pixel by pixel, so lines and outlines need no clipping of their
// own. The raster operation sees the old pixel without its top byte.
void Painter::PenPixel(int32_t sx, int32_t sy, uint32_t pixel) {
    if (!Visible(sx, sy)) return;
    uint32_t& dest = surface->Row(sy)[sx];
    dest = Rop2(state.rop2, pixel, dest & 0xFFFFFFu);
}

// 8 × 8 hatch patterns, aligned to the brush origin in device units.
static bool HatchBit(int hatch, int32_t x, int32_t y) {
    // Masking also works for negative offsets: -1 & 7 is 7, so the pattern runs on unbroken to the
    // left of and above the brush origin.
    x &= 7;
    y &= 7;
    const bool horizontal = y == 0;
    const bool vertical = x == 0;
    const bool forward = x == y;       // "\" lines
    const bool backward = x + y == 7;  // "/" lines
    switch (hatch) {
        case HS_HORIZONTAL: return horizontal;
        case HS_VERTICAL: return vertical;
        case HS_FDIAGONAL: return forward;
        case HS_BDIAGONAL: return backward;
        case HS_CROSS: return horizontal || vertical;
        case HS_DIAGCROSS: return forward || backward;
        default: return false;
    }
}

// Returns false where the brush leaves the pixel alone, and outPixel is then not written. Callers
// must fall back to the existing pixel in that case.
bool Painter::BrushPixel(const NativeBrush& brush, int32_t sx, int32_t sy, uint32_t& outPixel) const {
    if (brush.hollow) return false;
    if (brush.hatch < 0) {
        outPixel = PixelFromColorRef(brush.color);
        return true;
    }
    // Hatches are anchored in device units, not surface units, so the pattern stays fixed to the
    // context wherever its origin lies on the surface.
    const POINT device = ToDevice(sx, sy);
    if (HatchBit(brush.hatch, device.x - state.brushOrigin.x, device.y - state.brushOrigin.y)) {
        outPixel = PixelFromColorRef(brush.color);
        return true;
    }
    // The gaps between hatch lines take the background colour in OPAQUE mode; otherwise what was
    // there shows through.
    if (state.backMode != OPAQUE) return false;
    outPixel = PixelFromColorRef(state.backColor);
    return true;
}

void Painter::BrushSpan(int32_t sy, int32_t x0, int32_t x1, const NativeBrush& brush) {
    if (brush.hollow) return;
    // The callback returns the pixel to store, so giving back dest leaves a transparent spot as it
    // was.
    ForSpan(sy, x0, x1, [&](int32_t x, int32_t y, uint32_t dest) {
        uint32_t pixel = 0;
        return BrushPixel(brush, x, y, pixel) ? pixel : dest;
    });
}

// Where there is no brush, or the brush is transparent, the destination stands in for the pattern.
// The raster operation still runs there, so one that ignores the pattern keeps its effect. The
// source operand is fixed at 0, as no source bitmap takes part.
void Painter::PatternSpan(int32_t sy, int32_t x0, int32_t x1, DWORD rop) {
    const NativeBrush* brush = state.brush;
    ForSpan(sy, x0, x1, [&](int32_t x, int32_t y, uint32_t dest) {
        uint32_t pattern = 0;
        if (brush == nullptr || !BrushPixel(*brush, x, y, pattern)) pattern = dest;
        return Rop3(rop, pattern, 0, dest);
    });
}

// Marks a square of the pen's width around one surface pixel. Each pixel is clipped by PenPixel,
// so the square may hang over the edge of the visible area.
static void Stamp(Painter& painter, int32_t sx, int32_t sy, const NativePen& pen) {
    const uint32_t pixel = PixelFromColorRef(pen.color);
    if (pen.width <= 1) {
        painter.PenPixel(sx, sy, pixel);
        return;
    }
    // The division truncates towards zero, so even widths lean right and down: width 3 covers -1
    // to 1, width 4 covers -1 to 2, and width 2 covers 0 to 1.
    const int32_t lo = -(pen.width - 1) / 2;
    const int32_t hi = lo + pen.width;
    for (int32_t dy = lo; dy < hi; ++dy)
        for (int32_t dx = lo; dx < hi; ++dx) painter.PenPixel(sx + dx, sy + dy, pixel);
}

// Dashes and dots of one-pixel pens, in pixels on and off.
static bool PenPatternOn(const NativePen& pen, int step) {
    // A dash is 18 steps on and 6 off, a dot 3 on and 3 off. The step count starts at 0 for each
    // line, so the pattern begins afresh at every segment of a polyline.
    if (pen.style == PS_DASH) return step % 24 < 18;
    if (pen.style == PS_DOT) return step % 6 < 3;
    return true;
}

// Walks from one end to the other with an integer error term and leaves out the end point. Joined
// segments rely on this: the shared point is drawn once, as the start of the next segment. A line
// whose ends coincide draws nothing.
void DrawPenLine(Painter& painter, POINT from, POINT to, const NativePen& pen) {
    if (pen.style == PS_NULL) return;
    const POINT a = painter.ToSurface(from);
    const POINT b = painter.ToSurface(to);
    const int32_t dx = std::abs(b.x - a.x);
    const int32_t dy = -std::abs(b.y - a.y);
    const int32_t stepX = a.x < b.x ? 1 : -1;
    const int32_t stepY = a.y < b.y ? 1 : -1;
    int64_t error = int64_t(dx) + dy;
    int32_t x = a.x;
    int32_t y = a.y;
    // From (0, 0) to (3, 1), dx is 3, dy is -1 and the error starts at 2. The loop marks (0, 0),
    // (1, 0) and (2, 1), then stops on reaching (3, 1) without marking it.
    for (int step = 0; x != b.x || y != b.y; ++step) {
        if (PenPatternOn(pen, step)) Stamp(painter, x, y, pen);
        // Both tests use the value from before either step, so x and y can advance together for a
        // diagonal move. Testing the updated error in the second would change the line's shape.
        const int64_t twice = 2 * error;
        if (twice >= dy) {
            error += dy;
            x += stepX;
        }
        if (twice <= dx) {
            error += dx;
            y += stepY;
        }
    }
}

/// The pixel spans of an ellipse filling the box [l, r) × [t, b): row y covers
/// [left[y - t], right[y - t]], sampled through the pixel centres of the continuous
/// ellipse that touches the box's outer edges, so the shape is symmetric.
struct EllipseRows {
    int32_t top = 0;
    std::vector<int32_t> left;
    std::vector<int32_t> right;
};

static EllipseRows EllipseSpans(int32_t l, int32_t t, int32_t r, int32_t b) {
    EllipseRows rows;
    rows.top = t;
    const double cx = 0.5 * (double(l) + double(r));
    const double cy = 0.5 * (double(t) + double(b));
    const double a = 0.5 * (double(r) - double(l));
    const double c = 0.5 * (double(b) - double(t));
    for (int32_t y = t; y < b; ++y) {
        const double v = (y + 0.5 - cy) / c;
        // The lower bound of 0 keeps rounding from passing a negative number to the square root.
        const double half = a * std::sqrt(std::max(0.0, 1.0 - v * v));
        int32_t x0 = int32_t(std::ceil(cx - half - 0.5));
        int32_t x1 = int32_t(std::floor(cx + half - 0.5));
        if (x0 > x1) {  // a row thinner than a pixel keeps its middle pixels
            // This arises when the box is an even number of pixels wide and its centre falls
            // between two pixels. With cx 5 and a half width of 0.3 the ends come out as 5 and 4,
            // and the row becomes 4 to 5.
            x0 = int32_t(std::floor(cx - 0.5));
            x1 = int32_t(std::ceil(cx - 0.5));
        }
        rows.left.push_back(x0);
        rows.right.push_back(x1);
    }
    return rows;
}

/// For each row, the outline's pixels: from the span's ends inwards until they meet the
/// neighbouring rows' ends, so the outline is connected.
template <class Visit>
static void ForEllipseOutline(const EllipseRows& rows, Visit visit) {
    const int32_t n = int32_t(rows.left.size());
    for (int32_t i = 0; i < n; ++i) {
        const int32_t y = rows.top + i;
        const int32_t lo = rows.left[size_t(i)];
        const int32_t hi = rows.right[size_t(i)];
        // The first and last rows are visited whole, since they close the shape at the top and
        // bottom. It also means that the neighbours i - 1 and i + 1 exist for the rows handled
        // below.
        if (i == 0 || i == n - 1) {
            for (int32_t x = lo; x <= hi; ++x) visit(x, y);
            continue;
        }
        const int32_t innerLeft = std::min(rows.left[size_t(i - 1)], rows.left[size_t(i + 1)]) - 1;
        const int32_t innerRight = std::max(rows.right[size_t(i - 1)], rows.right[size_t(i + 1)]) + 1;
        const int32_t leftEnd = std::min(std::max(lo, innerLeft), hi);
        // The right run starts at least one pixel after the left run ends, so no pixel is visited
        // twice. That matters for raster operations such as XOR, where a second visit would undo
        // the first. In a row of one pixel the right run is empty.
        const int32_t rightStart = std::max(std::min(hi, innerRight), leftEnd + 1);
        for (int32_t x = lo; x <= leftEnd; ++x) visit(x, y);
        for (int32_t x = rightStart; x <= hi; ++x) visit(x, y);
    }
}

// Gives the direction from the centre in radians, from 0 up to a full turn. The y difference is
// negated because y grows downwards here, so a point straight above the centre yields a quarter
// turn.
static double AngleOf(double x, double y, double cx, double cy) {
    double angle = std::atan2(-(y - cy), x - cx);  // counter-clockwise, y up
    if (angle < 0) angle += 2.0 * M_PI;
    return angle;
}

// Whether `angle` lies on the counter-clockwise sweep from `start` of length `sweep`
// (all in radians, sweep >= 0).
static bool OnSweep(double angle, double start, double sweep) {
    if (sweep >= 2.0 * M_PI) return true;
    // fmod keeps the sign of its first argument, so a negative difference is moved up by a full
    // turn. In degrees, start 350, sweep 20 and angle 5 give -345, then 15, which lies on the
    // sweep. The small tolerance keeps the end point from being lost to rounding.
    double d = std::fmod(angle - start, 2.0 * M_PI);
    if (d < 0) d += 2.0 * M_PI;
    return d <= sweep + 1e-9;
}

// Walks the outline of the full ellipse in logical units and keeps the pixels whose centres lie on
// the sweep. Conversion to surface coordinates comes last, so the shape does not depend on where
// the context sits.
static void DrawArcPixels(Painter& painter, RECT box, double start, double sweep, const NativePen& pen) {
    if (pen.style == PS_NULL || box.right <= box.left || box.bottom <= box.top) return;
    const EllipseRows rows = EllipseSpans(box.left, box.top, box.right, box.bottom);
    const double cx = 0.5 * (box.left + box.right);
    const double cy = 0.5 * (box.top + box.bottom);
    ForEllipseOutline(rows, [&](int32_t x, int32_t y) {
        if (!OnSweep(AngleOf(x + 0.5, y + 0.5, cx, cy), start, sweep)) return;
        Stamp(painter, painter.SurfaceX(x), painter.SurfaceY(y), pen);
    });
}

static RECT Ordered(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right), std::max(top, bottom)};
}

// The area a pen can mark around the points of a figure: its stamps reach half the pen's
// width beyond each point.
static RECT PenExtent(const POINT* points, int count, const NativePen* pen) {
    // The box starts inverted so that the first point sets all four sides. With no points it would
    // stay inverted; callers pass at least two.
    RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
    for (int i = 0; i < count; ++i) {
        box.left = std::min(box.left, points[i].x);
        box.top = std::min(box.top, points[i].y);
        box.right = std::max(box.right, points[i].x);
        box.bottom = std::max(box.bottom, points[i].y);
    }
    // The margin is the pen's full width plus one, more than a stamp needs. The right and bottom
    // sides get one more because the box is half-open: a one-pixel pen at x 10 gives 8 to 13. Sums
    // saturate rather than wrap.
    const int32_t margin = (pen != nullptr ? std::clamp(pen->width, 1, 1 << 16) : 1) + 1;
    const auto widen = [](int64_t v, int64_t by) { return int32_t(std::clamp<int64_t>(v + by, INT32_MIN, INT32_MAX)); };
    return RECT{widen(box.left, -margin), widen(box.top, -margin), widen(box.right, margin + 1),
                widen(box.bottom, margin + 1)};
}

static RECT PenExtent(const RECT& r, const NativePen* pen) {
    const POINT corners[2] = {{r.left, r.top}, {r.right, r.bottom}};
    return PenExtent(corners, 2, pen);
}

}  // namespace gdi::detail

using namespace gdi::detail;

COLORREF SetPixel(HDC context, int x, int y, COLORREF color) {
    if (context == nullptr) return CLR_INVALID;
    // The small extent limits the mirror copy to a few pixels around the point, instead of the
    // whole visible area.
    Painter painter(*context, PenExtent(RECT{x, y, x, y}, nullptr));
    const int32_t sx = painter.SurfaceX(x);
    const int32_t sy = painter.SurfaceY(y);
    // This test must come before the surface is used, as there may be no surface at all. A clipped
    // pixel is reported as CLR_INVALID.
    if (!painter.Visible(sx, sy)) return CLR_INVALID;
    painter.surface->Row(sy)[sx] = PixelFromColorRef(color);
    return color & 0xFFFFFFu;
}

COLORREF GetPixel(HDC context, int x, int y) {
    if (context == nullptr) return CLR_INVALID;
    Painter painter(*context, PenExtent(RECT{x, y, x, y}, nullptr));
    const int32_t sx = painter.SurfaceX(x);
    const int32_t sy = painter.SurfaceY(y);
    // Reading obeys the clip as well: a pixel that exists but is clipped out gives CLR_INVALID,
    // not its colour.
    if (!painter.Visible(sx, sy)) return CLR_INVALID;
    return ColorRefFromPixel(painter.surface->Row(sy)[sx]);
}

BOOL LineTo(HDC context, int x, int y) {
    if (context == nullptr) return 0;
    // The extent needs the old position as well as the new point, so it is taken before the
    // position moves.
    const POINT ends[2] = {context->state.position, POINT{x, y}};
    Painter painter(*context, PenExtent(ends, 2, context->state.pen));
    if (painter.CanDraw() && context->state.pen != nullptr)
        DrawPenLine(painter, context->state.position, POINT{x, y}, *context->state.pen);
    // The position moves even when nothing could be drawn or no pen is selected, so later calls
    // continue from the right place.
    context->state.position = POINT{x, y};
    return 1;
}

// The last point itself stays unmarked, as each segment omits its end. The context's current
// position is neither used nor changed.
BOOL Polyline(HDC context, const POINT* points, int count) {
    if (context == nullptr || points == nullptr || count < 2) return 0;
    Painter painter(*context, PenExtent(points, count, context->state.pen));
    if (painter.CanDraw() && context->state.pen != nullptr)
        for (int i = 0; i + 1 < count; ++i) DrawPenLine(painter, points[i], points[i + 1], *context->state.pen);
    return 1;
}

// The brush fills [l, r) × [t, b) in logical units.
static void FillLogical(Painter& painter, const RECT& rect, const NativeBrush& brush) {
    // Logical and surface units differ by an offset alone, so one logical row is one surface row.
    // A rectangle with bottom at or above top has no rows and paints nothing.
    const int32_t x0 = painter.SurfaceX(rect.left);
    const int32_t x1 = painter.SurfaceX(rect.right);
    for (int32_t y = rect.top; y < rect.bottom; ++y) painter.BrushSpan(painter.SurfaceY(y), x0, x1, brush);
}

BOOL Rectangle(HDC context, int left, int top, int right, int bottom) {
    if (context == nullptr) return 0;
    Painter painter(*context, PenExtent(Ordered(left, top, right, bottom), context->state.pen));
    if (!painter.CanDraw()) return 1;
    const RECT r = Ordered(left, top, right, bottom);
    const NativePen* pen = context->state.pen;
    const NativeBrush* brush = context->state.brush;
    const bool outline = pen != nullptr && pen->style != PS_NULL;
    // The fill stays inside the outline. For 0, 0, 10, 10 the outline runs along 0 and 9 and the
    // brush covers 1 to 8; without an outline it covers 0 to 8, so the last column and row stay
    // unpainted. Filling comes first so that a wide pen lies over the brush.
    if (brush != nullptr) {
        const RECT inside = outline ? RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1}
                                    : RECT{r.left, r.top, r.right - 1, r.bottom - 1};
        FillLogical(painter, inside, *brush);
    }
    if (outline && r.right > r.left && r.bottom > r.top) {
        // The path goes round and returns to its start. With sides of two pixels or more, each
        // edge leaves its last pixel to the next edge, so a one-pixel solid pen marks each corner
        // once.
        const POINT corners[5] = {{r.left, r.top},
                                  {r.right - 1, r.top},
                                  {r.right - 1, r.bottom - 1},
                                  {r.left, r.bottom - 1},
                                  {r.left, r.top}};
        for (int i = 0; i < 4; ++i) DrawPenLine(painter, corners[i], corners[i + 1], *pen);
        // A rectangle one pixel wide or high has no closing line to draw its last pixel.
        if (r.right - r.left == 1 || r.bottom - r.top == 1)
            Stamp(painter, painter.SurfaceX(r.right - 1), painter.SurfaceY(r.bottom - 1), *pen);
    }
    return 1;
}

BOOL Ellipse(HDC context, int left, int top, int right, int bottom) {
    if (context == nullptr) return 0;
    Painter painter(*context, PenExtent(Ordered(left, top, right, bottom), context->state.pen));
    if (!painter.CanDraw()) return 1;
    RECT r = Ordered(left, top, right, bottom);
    const NativePen* pen = context->state.pen;
    const bool outline = pen != nullptr && pen->style != PS_NULL;
    // Without an outline the shape loses its last column and row, the same as in Rectangle. A box
    // that is one pixel wide or high is then empty and draws nothing.
    if (!outline) {
        --r.right;
        --r.bottom;
    }
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    const EllipseRows rows = EllipseSpans(r.left, r.top, r.right, r.bottom);
    if (context->state.brush != nullptr) {
        // The inside: each row's span less the outline's pixels at its ends.
        std::vector<int32_t> innerLeft = rows.left;
        std::vector<int32_t> innerRight = rows.right;
        if (outline) {
            std::vector<int32_t> lastLeft(rows.left.size(), INT32_MIN), firstRight(rows.left.size(), INT32_MAX);
            const int32_t n = int32_t(rows.left.size());
            for (int32_t i = 0; i < n; ++i) {
                // Rows begin with the empty range 1 to 0. The first and last rows keep it, because
                // the outline covers them whole.
                innerLeft[size_t(i)] = 1;
                innerRight[size_t(i)] = 0;
            }
            // Replays the outline to find where each side ends, split at the middle of the row. In
            // a row from 0 to 3 with outline pixels 0 and 3, the middle is 1 and the inside
            // becomes 1 to 2. Keeping the brush off these pixels lets a one-pixel pen's raster
            // operation combine with the old background, not with the fill.
            ForEllipseOutline(rows, [&](int32_t x, int32_t y) {
                const size_t i = size_t(y - rows.top);
                const int32_t mid = (rows.left[i] + rows.right[i]) / 2;
                if (x <= mid)
                    lastLeft[i] = std::max(lastLeft[i], x);
                else
                    firstRight[i] = std::min(firstRight[i], x);
            });
            // A row whose outline lies on one side only (a span of one pixel) has no inside.
            for (int32_t i = 1; i + 1 < n; ++i) {
                const size_t k = size_t(i);
                innerLeft[k] = lastLeft[k] == INT32_MIN ? rows.left[k] : std::max(lastLeft[k] + 1, rows.left[k]);
                innerRight[k] =
                    firstRight[k] == INT32_MAX ? lastLeft[k] : std::min(firstRight[k] - 1, rows.right[k]);
            }
        }
        for (size_t i = 0; i < rows.left.size(); ++i) {
            if (innerRight[i] < innerLeft[i]) continue;
            const int32_t y = rows.top + int32_t(i);
            // The inner ends are inclusive while spans are half-open, hence the 1 added on the
            // right.
            painter.BrushSpan(painter.SurfaceY(y), painter.SurfaceX(innerLeft[i]), painter.SurfaceX(innerRight[i] + 1),
                              *context->state.brush);
        }
    }
    if (outline) DrawArcPixels(painter, r, 0.0, 2.0 * M_PI, *pen);
    return 1;
}

BOOL Arc(HDC context, int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd) {
    if (context == nullptr) return 0;
    Painter painter(*context, PenExtent(Ordered(left, top, right, bottom), context->state.pen));
    if (!painter.CanDraw() || context->state.pen == nullptr) return 1;
    const RECT r = Ordered(left, top, right, bottom);
    const double cx = 0.5 * (r.left + r.right);
    const double cy = 0.5 * (r.top + r.bottom);
    // The two points give directions from the centre and need not lie on the ellipse.
    const double start = AngleOf(xStart, yStart, cx, cy);
    const double end = AngleOf(xEnd, yEnd, cx, cy);
    double sweep = std::fmod(end - start, 2.0 * M_PI);
    // The arc runs counter-clockwise from start to end, so a difference of zero or less gains a
    // full turn: 270 to 90 degrees gives -180, then 180. Equal directions therefore draw the whole
    // ellipse.
    if (sweep <= 0) sweep += 2.0 * M_PI;
    DrawArcPixels(painter, r, start, sweep, *context->state.pen);
    return 1;
}

// Draws a line from the current position to the start of the arc, then the arc, and leaves the
// position at the arc's end. The radius limit keeps the value within a signed 32-bit integer.
BOOL AngleArc(HDC context, int x, int y, DWORD radius, float startAngle, float sweepAngle) {
    if (context == nullptr || radius > 0x7FFFFFFu) return 0;
    const double r = double(radius);
    const double a0 = double(startAngle) * M_PI / 180.0;
    const double a1 = double(startAngle + sweepAngle) * M_PI / 180.0;
    // Sine is subtracted because y grows downwards. With centre (100, 100), radius 10, start 0 and
    // sweep 90, the arc begins at (110, 100) and finishes at (100, 90).
    const POINT begin{int32_t(std::lround(x + r * std::cos(a0))), int32_t(std::lround(y - r * std::sin(a0)))};
    const POINT finish{int32_t(std::lround(x + r * std::cos(a1))), int32_t(std::lround(y - r * std::sin(a1)))};
    // No extent is given, so a mirrored bitmap is copied over the whole visible area.
    Painter painter(*context);
    const NativePen* pen = context->state.pen;
    if (painter.CanDraw() && pen != nullptr) {
        DrawPenLine(painter, context->state.position, begin, *pen);
        const int32_t ri = int32_t(radius);
        // The box is 2 * radius + 1 pixels wide, which puts its middle on the centre of pixel (x,
        // y).
        const RECT box{x - ri, y - ri, x + ri + 1, y + ri + 1};
        // A clockwise sweep is the counter-clockwise one from its end.
        const double sweep = std::fabs(double(sweepAngle)) * M_PI / 180.0;
        // A start of 90 with a sweep of -90 becomes a sweep of 90 from 0. The nested fmod below
        // brings negative or large angles into one turn, so -90 degrees becomes 270.
        const double from = sweepAngle >= 0 ? a0 : a1;
        DrawArcPixels(painter, box, std::fmod(std::fmod(from, 2 * M_PI) + 2 * M_PI, 2 * M_PI), sweep, *pen);
    }
    context->state.position = finish;
    return 1;
}

BOOL Polygon(HDC context, const POINT* points, int count) {
    if (context == nullptr || points == nullptr || count < 2) return 0;
    Painter painter(*context, PenExtent(points, count, context->state.pen));
    if (!painter.CanDraw()) return 1;
    // The fill mode decides which areas of a self-crossing polygon count as inside. The fill comes
    // before the outline so that the pen stays on top.
    if (context->state.brush != nullptr)
        for (const RECT& r : PolygonRects(points, count, context->state.fillMode))
            FillLogical(painter, r, *context->state.brush);
    // The modulo joins the last point to the first. If the caller has already repeated the first
    // point at the end, the closing segment has no length and draws nothing.
    if (context->state.pen != nullptr)
        for (int i = 0; i < count; ++i) DrawPenLine(painter, points[i], points[(i + 1) % count], *context->state.pen);
    return 1;
}

int FillRect(HDC context, const RECT* rect, HBRUSH brush) {
    if (context == nullptr || rect == nullptr || brush == nullptr) return 0;
    // The corners are not put in order here, unlike in Rectangle or PatBlt, and the rectangle is
    // filled up to but not including right and bottom.
    Painter painter(*context, *rect);
    if (painter.CanDraw()) FillLogical(painter, *rect, *brush);
    return 1;
}

int FrameRect(HDC context, const RECT* rect, HBRUSH brush) {
    if (context == nullptr || rect == nullptr || brush == nullptr) return 0;
    const RECT& r = *rect;
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    Painter painter(*context, r);
    if (!painter.CanDraw()) return 1;
    // The side strips leave out the top and bottom rows. In a frame one pixel high the top and
    // bottom strips coincide, which does no harm because a brush pixel depends on its position and
    // not on what was painted before.
    FillLogical(painter, RECT{r.left, r.top, r.right, r.top + 1}, *brush);
    FillLogical(painter, RECT{r.left, r.bottom - 1, r.right, r.bottom}, *brush);
    FillLogical(painter, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, *brush);
    FillLogical(painter, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, *brush);
    return 1;
}

BOOL InvertRect(HDC context, const RECT* rect) {
    if (context == nullptr || rect == nullptr) return 0;
    Painter painter(*context, *rect);
    const int32_t x0 = painter.SurfaceX(rect->left);
    const int32_t x1 = painter.SurfaceX(rect->right);
    for (int32_t y = rect->top; y < rect->bottom; ++y)
        painter.ForSpan(painter.SurfaceY(y), x0, x1, [](int32_t, int32_t, uint32_t dest) { return ~dest & 0xFFFFFFu; });
    return 1;
}

BOOL DrawFocusRect(HDC context, const RECT* rect) {
    if (context == nullptr || rect == nullptr) return 0;
    const RECT& r = *rect;
    if (r.right <= r.left || r.bottom <= r.top) return 1;
    Painter painter(*context, r);
    // Every other pixel of the frame by device position, so that two calls cancel.
    auto invertDots = [&](int32_t x, int32_t y, uint32_t dest) {
        const POINT device = painter.ToDevice(x, y);
        // The choice depends on the device position alone, so a second call with the same
        // rectangle picks the same pixels and restores them.
        return ((device.x + device.y) & 1) == 0 ? (~dest & 0xFFFFFFu) : dest;
    };
    auto row = [&](int32_t y, int32_t x0, int32_t x1) {
        painter.ForSpan(painter.SurfaceY(y), painter.SurfaceX(x0), painter.SurfaceX(x1), invertDots);
    };
    row(r.top, r.left, r.right);
    // Each frame pixel must be inverted once. In a frame one pixel high, a second pass over the
    // same row would cancel the first; the test on the right column below does the same for a
    // width of one.
    if (r.bottom - 1 > r.top) row(r.bottom - 1, r.left, r.right);
    for (int32_t y = r.top + 1; y < r.bottom - 1; ++y) {
        row(y, r.left, r.left + 1);
        if (r.right - 1 > r.left) row(y, r.right - 1, r.right);
    }
    return 1;
}

BOOL PatBlt(HDC context, int x, int y, int width, int height, DWORD rop) {
    if (context == nullptr) return 0;
    // Negative sizes extend to the left or upwards: x 10 with width -4 covers 6 to 10, exclusive.
    const RECT r = Ordered(x, y, x + width, y + height);
    Painter painter(*context, r);
    const int32_t x0 = painter.SurfaceX(r.left);
    const int32_t x1 = painter.SurfaceX(r.right);
    for (int32_t row = r.top; row < r.bottom; ++row) painter.PatternSpan(painter.SurfaceY(row), x0, x1, rop);
    return 1;
}

// ---- Regions drawn, and the clip region ------------------------------------------------

BOOL FillRgn(HDC context, HRGN region, HBRUSH brush) {
    if (context == nullptr || region == nullptr || brush == nullptr) return 0;
    // Collects the bounding box of the region so that one Painter, with one mirror copy, serves
    // all its rectangles. The rectangles are taken as logical units here, whereas a region
    // selected as the clip is in device units.
    RECT box{0, 0, 0, 0};
    for (const RECT& r : region->rects)
        box = box.left >= box.right ? r
                                    : RECT{std::min(box.left, r.left), std::min(box.top, r.top),
                                           std::max(box.right, r.right), std::max(box.bottom, r.bottom)};
    Painter painter(*context, box);
    if (painter.CanDraw())
        for (const RECT& r : region->rects) FillLogical(painter, r, *brush);
    return 1;
}

BOOL PaintRgn(HDC context, HRGN region) {
    if (context == nullptr) return 0;
    // With no brush selected this returns 0, through the null check in FillRgn.
    return FillRgn(context, region, context->state.brush);
}

BOOL InvertRgn(HDC context, HRGN region) {
    if (context == nullptr || region == nullptr) return 0;
    // Relies on the region's rectangles not overlapping, since a pixel found in two of them would
    // be inverted back. Each rectangle gets a Painter of its own.
    for (const RECT& r : region->rects) InvertRect(context, &r);
    return 1;
}

BOOL FrameRgn(HDC context, HRGN region, HBRUSH brush, int width, int height) {
    if (context == nullptr || region == nullptr || brush == nullptr || width < 1 || height < 1) return 0;
    // The frame is the region less the region shrunk: a pixel stays inside the shrunk
    // region only when the pixels width and height away on each side are in the region.
    std::vector<RECT> shrunk = region->rects;
    const int offsets[4][2] = {{-width, 0}, {width, 0}, {0, -height}, {0, height}};
    for (const auto& offset : offsets) {
        // Each shift starts from the original region, not from the shrunk one. For a 10 × 10
        // square at 0, 0 with width 2 and height 1, the intersection is 2 to 8 across and 1 to 9
        // down, leaving sides of 2 pixels and a top and bottom of 1.
        std::vector<RECT> moved = region->rects;
        for (RECT& r : moved) {
            r.left += offset[0];
            r.right += offset[0];
            r.top += offset[1];
            r.bottom += offset[1];
        }
        shrunk = CombineRects(shrunk, moved, RGN_AND);
    }
    NativeRegion frame;
    frame.rects = CombineRects(region->rects, shrunk, RGN_DIFF);
    return FillRgn(context, &frame, brush);
}

// The context's whole device area (its bounds relative to its origin), the clip when
// it has none.
static std::vector<RECT> DeviceArea(const NativeDC& context) {
    const RECT& b = context.bounds;
    return RectsOf(RECT{b.left - context.origin.x, b.top - context.origin.y, b.right - context.origin.x,
                        b.bottom - context.origin.y});
}

// Classifies what is left of the clip inside the context's area, not the stored clip, so a clip
// lying wholly outside it counts as NULLREGION. One rectangle is simple, more are complex.
static int ClipKind(const NativeDC& context) {
    const std::vector<RECT> effective =
        context.state.hasClip ? CombineRects(context.state.clip, DeviceArea(context), RGN_AND) : DeviceArea(context);
    if (effective.empty()) return NULLREGION;
    return effective.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

int SelectClipRgn(HDC context, HRGN region) {
    if (context == nullptr) return ERROR;
    // A null region removes the clip, while an empty region sets one that hides everything. The
    // rectangles are copied, so the caller may change or delete the region afterwards.
    context->state.hasClip = region != nullptr;
    context->state.clip = region != nullptr ? region->rects : std::vector<RECT>{};
    return ClipKind(*context);
}

int GetClipRgn(HDC context, HRGN region) {
    if (context == nullptr || region == nullptr) return -1;
    if (!context->state.hasClip) return 0;
    // Copies the clip as stored, in device units and not cut to the context's area. When no clip
    // is set the caller's region is left untouched.
    region->rects = context->state.clip;
    return 1;
}

static int CombineClip(HDC context, const std::vector<RECT>& rects, int mode) {
    if (context == nullptr) return ERROR;
    DCState& state = context->state;
    // Without a clip the whole device area is the starting point, so excluding a rectangle leaves
    // the rest of the area visible.
    const std::vector<RECT> current = state.hasClip ? state.clip : DeviceArea(*context);
    state.clip = CombineRects(current, rects, mode);
    state.hasClip = true;
    return ClipKind(*context);
}

int ExtSelectClipRgn(HDC context, HRGN region, int mode) {
    if (context == nullptr) return ERROR;
    // RGN_COPY is the one mode that accepts a null region, which then resets the clip. The
    // combining modes need a region to work with.
    if (mode == RGN_COPY) return SelectClipRgn(context, region);
    if (region == nullptr || mode < RGN_AND || mode > RGN_DIFF) return ERROR;
    return CombineClip(context, region->rects, mode);
}

// Turns logical corners into device units, in either order. The context's origin is left out on
// purpose: the stored clip is relative to it, and Painter::Begin adds it later.
static std::vector<RECT> DeviceRect(HDC context, int left, int top, int right, int bottom) {
    const DCState& s = context->state;
    const int dx = s.viewportOrigin.x - s.windowOrigin.x;
    const int dy = s.viewportOrigin.y - s.windowOrigin.y;
    return RectsOf(Ordered(left + dx, top + dy, right + dx, bottom + dy));
}

int IntersectClipRect(HDC context, int left, int top, int right, int bottom) {
    if (context == nullptr) return ERROR;
    return CombineClip(context, DeviceRect(context, left, top, right, bottom), RGN_AND);
}

int ExcludeClipRect(HDC context, int left, int top, int right, int bottom) {
    if (context == nullptr) return ERROR;
    return CombineClip(context, DeviceRect(context, left, top, right, bottom), RGN_DIFF);
}

int GetClipBox(HDC context, RECT* outBox) {
    if (context == nullptr || outBox == nullptr) return ERROR;
    NativeRegion effective;
    // The same effective area as in ClipKind, so a clip reaching beyond the context is reported
    // cut to it.
    effective.rects =
        context->state.hasClip ? CombineRects(context->state.clip, DeviceArea(*context), RGN_AND) : DeviceArea(*context);
    const int kind = GetRgnBox(&effective, outBox);
    // An empty box is returned as it stands; shifting it to logical units would give it a
    // meaningless position.
    if (kind == NULLREGION) return kind;
    const DCState& s = context->state;
    const int dx = s.viewportOrigin.x - s.windowOrigin.x;
    const int dy = s.viewportOrigin.y - s.windowOrigin.y;
    outBox->left -= dx;
    outBox->right -= dx;
    outBox->top -= dy;
    outBox->bottom -= dy;
    return kind;
}
