/*
 * Keeps pixel regions as lists of half-open rectangles and does set arithmetic on them.
 * CombineRects is the centre: it cuts its inputs into horizontal bands at their top and bottom
 * edges, combines the x spans inside a band, and returns band form, sorted by top and then left,
 * where rectangles of one band share top and bottom and never touch. Polygons become one-row
 * rectangles first and then go through the same function. The HRGN functions check their
 * arguments, replace or read a region's list, and several report its kind from the number of
 * rectangles.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/internal/GdiObjects.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <utility>
#include <vector>

namespace gdi::detail {

using Span = std::pair<int32_t, int32_t>;  // [left, right)

static bool IsEmpty(const RECT& r) { return r.right <= r.left || r.bottom <= r.top; }

// An empty rectangle becomes an empty list, so a region without pixels has no entries and KindOf
// can tell it by that alone.
std::vector<RECT> RectsOf(const RECT& rect) {
    if (IsEmpty(rect)) return {};
    return {rect};
}

// The x spans of a band-form list over the row band [y0, y1), merged and sorted.
static std::vector<Span> SpansIn(const std::vector<RECT>& rects, int32_t y0) {
    std::vector<Span> spans;
    for (const RECT& r : rects)
        if (r.top <= y0 && y0 < r.bottom) spans.emplace_back(r.left, r.right);
    // Sorting by left edge lets one pass merge: a span that starts at or before the end of the
    // last merged one extends it, so [0, 5) and [5, 9) become [0, 9).
    std::sort(spans.begin(), spans.end());
    std::vector<Span> merged;
    for (const Span& s : spans) {
        if (!merged.empty() && s.first <= merged.back().second)
            merged.back().second = std::max(merged.back().second, s.second);
        else
            merged.push_back(s);
    }
    return merged;
}

static bool Inside(const std::vector<Span>& spans, int32_t x) {
    for (const Span& s : spans)
        if (s.first <= x && x < s.second) return true;
    return false;
}

// Decides whether a stretch belongs to the result, given whether it lies in the first and in the
// second operand. RGN_COPY falls to the default and keeps the first.
static bool Apply(int mode, bool a, bool b) {
    switch (mode) {
        case RGN_AND: return a && b;
        case RGN_OR: return a || b;
        case RGN_XOR: return a != b;
        case RGN_DIFF: return a && !b;
        default: return a;
    }
}

// Cuts the row at the span ends of both operands. Between two neighbouring cuts membership cannot
// change, so testing the left cut decides the whole piece. With a = [0, 10) and b = [5, 15) the
// cuts are 0, 5, 10, 15; RGN_XOR keeps [0, 5) and [10, 15), while RGN_OR keeps three touching
// pieces that are joined into [0, 15).
static std::vector<Span> CombineSpans(const std::vector<Span>& a, const std::vector<Span>& b, int mode) {
    std::vector<int32_t> xs;
    for (const Span& s : a) xs.insert(xs.end(), {s.first, s.second});
    for (const Span& s : b) xs.insert(xs.end(), {s.first, s.second});
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::vector<Span> out;
    for (size_t i = 0; i + 1 < xs.size(); ++i) {
        if (!Apply(mode, Inside(a, xs[i]), Inside(b, xs[i]))) continue;
        if (!out.empty() && out.back().second == xs[i])
            out.back().second = xs[i + 1];
        else
            out.emplace_back(xs[i], xs[i + 1]);
    }
    return out;
}

// The inputs need not be in band form and may overlap, since SpansIn merges what it finds; the
// result is in band form. Two empty inputs give no cuts and so an empty list.
std::vector<RECT> CombineRects(const std::vector<RECT>& a, const std::vector<RECT>& b, int mode) {
    std::vector<int32_t> ys;
    for (const RECT& r : a) ys.insert(ys.end(), {r.top, r.bottom});
    if (mode != RGN_COPY)
        for (const RECT& r : b) ys.insert(ys.end(), {r.top, r.bottom});
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    std::vector<RECT> out;
    std::vector<Span> previous;
    size_t previousStart = 0;  // first rectangle of the previous band in `out`
    for (size_t i = 0; i + 1 < ys.size(); ++i) {
        const int32_t y0 = ys[i];
        const int32_t y1 = ys[i + 1];
        // Looking at row y0 alone is enough, because no rectangle starts or ends between y0 and
        // y1.
        const std::vector<Span> spans =
            mode == RGN_COPY ? SpansIn(a, y0) : CombineSpans(SpansIn(a, y0), SpansIn(b, y0), mode);
        // A band equal to the one right above grows that band instead of starting one.
        if (!spans.empty() && spans == previous && previousStart < out.size() && out.back().bottom == y0) {
            for (size_t k = previousStart; k < out.size(); ++k) out[k].bottom = y1;
            continue;
        }
        // This also runs for a band without spans: `previous` becomes empty, so bands above and
        // below a gap are not joined.
        previousStart = out.size();
        for (const Span& s : spans) out.push_back(RECT{s.first, y0, s.second, y1});
        previous = spans;
    }
    return out;
}

// Fewer than three points enclose nothing and give an empty list. The last point is joined to the
// first, so callers need not repeat it. A square (0,0), (4,0), (4,2), (0,2) gives the rows [0, 4)
// at y 0 and 1, which the final union joins into one rectangle.
std::vector<RECT> PolygonRects(const POINT* points, int count, int fillMode) {
    std::vector<RECT> rows;
    if (points == nullptr || count < 3) return rows;
    int32_t top = points[0].y;
    int32_t bottom = points[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, points[i].y);
        bottom = std::max(bottom, points[i].y);
    }
    struct Crossing {
        double x;
        int winding;
    };
    std::vector<Crossing> crossings;
    // Each row is sampled through its pixels' centres; an edge counts on the rows whose
    // centre lies in [its top, its bottom), so shared vertices are counted once.
    for (int32_t y = top; y < bottom; ++y) {
        const double yc = y + 0.5;
        crossings.clear();
        for (int i = 0; i < count; ++i) {
            const POINT& p = points[i];
            const POINT& q = points[(i + 1) % count];
            // Horizontal edges cross no row centre, and skipping them keeps the division below
            // from dividing by zero.
            if (p.y == q.y) continue;
            const bool down = q.y > p.y;
            const double y0 = down ? p.y : q.y;
            const double y1 = down ? q.y : p.y;
            if (yc < y0 || yc >= y1) continue;
            const double t = (yc - p.y) / double(q.y - p.y);
            crossings.push_back({p.x + t * double(q.x - p.x), down ? 1 : -1});
        }
        std::sort(crossings.begin(), crossings.end(), [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
        int winding = 0;
        for (size_t k = 0; k + 1 < crossings.size(); ++k) {
            winding += crossings[k].winding;
            // With WINDING the signed edge count must be non-zero; with another mode the stretches
            // between sorted crossings are taken alternately, starting with the first.
            const bool inside = fillMode == WINDING ? winding != 0 : (k % 2) == 0;
            if (!inside) continue;
            // Pixels whose centre x + 0.5 lies in [xa, xb).
            const int32_t x0 = int32_t(std::ceil(crossings[k].x - 0.5));
            const int32_t x1 = int32_t(std::ceil(crossings[k + 1].x - 0.5));
            if (x1 > x0) rows.push_back(RECT{x0, y, x1, y + 1});
        }
    }
    // Spans of one row may touch or overlap (winding); the union puts them in band form.
    return CombineRects(rows, {}, RGN_OR);
}

}  // namespace gdi::detail

using namespace gdi::detail;

static int KindOf(const std::vector<RECT>& rects) {
    if (rects.empty()) return NULLREGION;
    return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// Equal edges still make a region, only an empty one. The caller owns the returned object.
HRGN CreateRectRgn(int left, int top, int right, int bottom) {
    auto region = std::make_unique<NativeRegion>();
    // The platform orders the corners itself.
    region->rects = RectsOf(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                 std::max(top, bottom)});
    return region.release();
}

HRGN CreateRectRgnIndirect(const RECT* rect) {
    if (rect == nullptr) return nullptr;
    return CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom);
}

// Null points or a negative count make no region, whereas a count of 0 to 2 makes an empty one.
HRGN CreatePolygonRgn(const POINT* points, int count, int fillMode) {
    if (points == nullptr || count < 0) return nullptr;
    auto region = std::make_unique<NativeRegion>();
    region->rects = PolygonRects(points, count, fillMode);
    return region.release();
}

// The destination may also be one of the sources, because CombineRects builds a new list before it
// is assigned. With RGN_COPY `b` may be null, as it is not read.
int CombineRgn(HRGN destination, HRGN a, HRGN b, int mode) {
    if (destination == nullptr || a == nullptr || (mode != RGN_COPY && b == nullptr)) return ERROR;
    if (mode < RGN_AND || mode > RGN_COPY) return ERROR;
    static const std::vector<RECT> kNone;
    destination->rects = CombineRects(a->rects, mode == RGN_COPY ? kNone : b->rects, mode);
    return KindOf(destination->rects);
}

BOOL SetRectRgn(HRGN region, int left, int top, int right, int bottom) {
    if (region == nullptr) return 0;
    region->rects = RectsOf(RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                                 std::max(top, bottom)});
    return 1;
}

// Shifting the rectangles by one amount keeps their order and gaps, so band form survives without
// a new union.
int OffsetRgn(HRGN region, int dx, int dy) {
    if (region == nullptr) return ERROR;
    for (RECT& r : region->rects) {
        r.left += dx;
        r.right += dx;
        r.top += dy;
        r.bottom += dy;
    }
    return KindOf(region->rects);
}

// Right and bottom edges are outside: a region from 0 to 10 holds x = 9 but not x = 10.
BOOL PtInRegion(HRGN region, int x, int y) {
    if (region == nullptr) return 0;
    for (const RECT& r : region->rects)
        if (r.left <= x && x < r.right && r.top <= y && y < r.bottom) return 1;
    return 0;
}

BOOL EqualRgn(HRGN a, HRGN b) {
    if (a == nullptr || b == nullptr) return 0;
    // Regions are equal when no pixel lies in just one of them. This compares the areas, not the
    // lists, so two empty regions are equal too.
    return CombineRects(a->rects, b->rects, RGN_XOR).empty() ? 1 : 0;
}

int GetRgnBox(HRGN region, RECT* outBox) {
    if (region == nullptr || outBox == nullptr) return ERROR;
    *outBox = RECT{};
    if (region->rects.empty()) return NULLREGION;
    // The box starts from a real rectangle rather than from zeros, which would wrongly pull the
    // origin into it.
    RECT box = region->rects.front();
    for (const RECT& r : region->rects) {
        box.left = std::min(box.left, r.left);
        box.top = std::min(box.top, r.top);
        box.right = std::max(box.right, r.right);
        box.bottom = std::max(box.bottom, r.bottom);
    }
    *outBox = box;
    return KindOf(region->rects);
}
