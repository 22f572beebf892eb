/*
 * Implements rectangle arithmetic on four stored edges. Moves work out a distance from the current
 * edges or centre and hand it to Offset, which shifts opposite edges together and so keeps the
 * size. Size changes go through ResizeSpan, where an anchor decides which end stays. Widths,
 * heights and centres are computed in 64 bits before being narrowed, while the edge updates
 * themselves use plain 32-bit arithmetic and rely on coordinates that stay in range.
 */
#include "foundation/qvRect.h"

#include "foundation/SaturatingInt.h"

#include <algorithm>
#include <cmath>
#include <utility>

qvRect qvRect::Assign(const qvRect& other) {
    left = other.left;
    top = other.top;
    right = other.right;
    bottom = other.bottom;
    return *this;
}

bool qvRect::Equals(const qvRect& other) const {
    return left == other.left && top == other.top && right == other.right && bottom == other.bottom;
}

bool qvRect::NotEquals(const qvRect& other) const { return !Equals(other); }

int32_t qvRect::GetLeft() const { return left; }

int32_t qvRect::GetTop() const { return top; }

int32_t qvRect::GetRight() const { return right; }

int32_t qvRect::GetBottom() const { return bottom; }

// A centre always lies between the edges, but the span to it need not fit 32 bits (a layout
// read from a damaged file may have edges two billion pixels either side of the origin).
int32_t qvRect::GetCentreX() const { return static_cast<int32_t>(left + (int64_t(right) - left) / 2); }

// Halving truncates toward zero, so the result leans toward top: edges 0 and 5 give 2, while 5 and
// 0 give 3.
int32_t qvRect::GetCentreY() const { return static_cast<int32_t>(top + (int64_t(bottom) - top) / 2); }

void qvRect::SetLeft(int32_t value) { left = value; }

void qvRect::SetTop(int32_t value) { top = value; }

void qvRect::SetRight(int32_t value) { right = value; }

void qvRect::SetBottom(int32_t value) { bottom = value; }

// Gives the span [low, high] the size, keeping the end or the centre that anchor names
// (an odd size round the centre puts the extra unit at the high end).
static void ResizeSpan(int32_t& low, int32_t& high, int32_t size, int32_t anchor) {
    switch (anchor) {
        case qvRect::kKeepLeftTop:
            high = low + size;
            return;
        case qvRect::kKeepRightBottom:
            low = high - size;
            return;
        case qvRect::kKeepCentre: {
            // Both halves of size are truncated, so an odd size comes out one short and the last
            // step adds it back. Span 0 to 10 with size 5: c is 5, the ends become 3 and 7, and
            // high then moves to 8.
            const int32_t c = low + (high - low) / 2;
            low = c - size / 2;
            high = c + size / 2;
            if (high - low < size) ++high;
            return;
        }
        default:
            return;
    }
}

void qvRect::SetWidth(int32_t width, int32_t anchor) { ResizeSpan(left, right, width, anchor); }

void qvRect::SetHeight(int32_t height, int32_t anchor) { ResizeSpan(top, bottom, height, anchor); }

void qvRect::MoveTopTo(int32_t y) { Offset(0, y - GetTop()); }

void qvRect::MoveLeftTo(int32_t x) { Offset(x - GetLeft(), 0); }

void qvRect::MoveTopLeftTo(int32_t x, int32_t y) { Offset(x - GetLeft(), y - GetTop()); }

void qvRect::GrowHeight(int32_t amount, int32_t anchor) { SetHeight(GetHeight() + amount, anchor); }

void qvRect::GrowWidth(int32_t amount, int32_t anchor) { SetWidth(GetWidth() + amount, anchor); }

void qvRect::Inset(int32_t dx, int32_t dy) {
    left += dx;
    right -= dx;
    top += dy;
    bottom -= dy;
}

void qvRect::CentreOn(int32_t x, int32_t y) {
    CentreHorizontallyOn(x);
    CentreVerticallyOn(y);
}

// Shifting both edges by the same distance shifts the centre by it too. Edges 0 and 5 have centre
// 2; centring on 10 moves them by 8 to 8 and 13, whose centre is 10.
void qvRect::CentreHorizontallyOn(int32_t x) { Offset(x - GetCentreX(), 0); }

void qvRect::CentreVerticallyOn(int32_t y) { Offset(0, y - GetCentreY()); }

// A span too large for 32 bits reads as the largest (or smallest) one, never a wrapped one.
int32_t qvRect::GetWidth() const { return SaturateToInt32(int64_t(right) - left); }

int32_t qvRect::GetHeight() const { return SaturateToInt32(int64_t(bottom) - top); }

void qvRect::Set(int32_t newLeft, int32_t newTop, int32_t newRight, int32_t newBottom) {
    left = newLeft;
    top = newTop;
    right = newRight;
    bottom = newBottom;
}

void qvRect::SetFromOriginSize(int32_t x, int32_t y, int32_t width, int32_t height) {
    left = x;
    top = y;
    right = x + width;
    bottom = y + height;
}

void qvRect::MoveToOrigin() { Offset(-left, -top); }

void qvRect::KeepInside(const qvRect& outer) {
    // The far edge is corrected before the near one, and each test reads the edges the previous
    // shift left, so the near edge wins when both cannot fit. With outer 0 to 10 and a span of 5
    // to 20, the first shift gives -5 to 10 and the second 0 to 15.
    if (outer.bottom < bottom) Offset(0, outer.bottom - bottom);
    if (top < outer.top) Offset(0, outer.top - top);
    if (outer.right < right) Offset(outer.right - right, 0);
    if (left < outer.left) Offset(outer.left - left, 0);
}

void qvRect::SnapToNearestEdge(const qvRect& outer) {
    KeepInside(outer);
    // A rectangle too large for outer also stops here, because KeepInside has aligned its left or
    // top edge. Past this test the four gaps are positive, so the smallest one is the shortest
    // move.
    if (left == outer.left || right == outer.right || top == outer.top || bottom == outer.bottom) return;
    const int32_t leftGap = left - outer.left;
    const int32_t topGap = top - outer.top;
    const int32_t rightGap = outer.right - right;
    const int32_t bottomGap = outer.bottom - bottom;
    // Ties go to the first edge in the order left, top, right, bottom.
    if (leftGap <= topGap && leftGap <= rightGap && leftGap <= bottomGap) {
        Offset(-leftGap, 0);
        return;
    }
    if (topGap <= rightGap && topGap <= bottomGap) {
        Offset(0, -topGap);
        return;
    }
    if (rightGap <= bottomGap) {
        Offset(rightGap, 0);
        return;
    }
    Offset(0, bottomGap);
}

void qvRect::OffsetAndResize(int32_t dx, int32_t dy, int32_t width, int32_t height) {
    // The move comes first because the resizing keeps left and top: right ends at the old left +
    // dx + width.
    Offset(dx, dy);
    SetWidth(width, kKeepLeftTop);
    SetHeight(height, kKeepLeftTop);
}

void qvRect::Offset(int32_t dx, int32_t dy) {
    left += dx;
    right += dx;
    top += dy;
    bottom += dy;
}

void qvRect::UnionWith(const qvRect& other) {
    // No rectangle counts as empty: joining 10, 10, 20, 20 with 0, 0, 0, 0 gives 0, 0, 20, 20.
    left = other.left < left ? other.left : left;
    top = other.top < top ? other.top : top;
    right = other.right > right ? other.right : right;
    bottom = other.bottom > bottom ? other.bottom : bottom;
}

void qvRect::UnionWithAlias(const qvRect& other) { UnionWith(other); }

void qvRect::IntersectWith(const qvRect& other) {
    // The comparisons are strict, so rectangles that merely share an edge, such as 0 to 10 and 10
    // to 20, do not overlap.
    if (!(left < other.right && other.left < right && top < other.bottom && other.top < bottom)) {
        Set(0, 0, 0, 0);
        return;
    }
    left = other.left > left ? other.left : left;
    top = other.top > top ? other.top : top;
    right = other.right < right ? other.right : right;
    bottom = other.bottom < bottom ? other.bottom : bottom;
}

// Each factor fits 32 bits, so the 64-bit product cannot overflow before it is saturated. One
// inverted axis makes the area negative.
int32_t qvRect::GetArea() const { return SaturateToInt32(int64_t(GetHeight()) * GetWidth()); }

bool qvRect::ContainsPoint(const qvPoint& point) const {
    const int32_t x = point.x;
    const int32_t y = point.y;
    // Only the vertical axis may be inverted; with left > right every point fails this test.
    if (x < left || x > right) return false;
    if (bottom < top) return bottom <= y && y <= top;
    return top <= y && y <= bottom;
}

bool qvRect::IntersectsSegment(const Point2& a, const Point2& b) const {
    // The segment is first cut to the part whose x lies between left and right; an empty part
    // means no contact.
    const double high = std::min(std::max(a.x, b.x), static_cast<double>(right));
    const double low = std::max(std::min(a.x, b.x), static_cast<double>(left));
    if (high < low) return false;
    double yLow = a.y;
    double yHigh = b.y;
    // A nearly vertical segment keeps its full y range, since the slope would divide by almost
    // zero. Otherwise the y values at the two cuts are used: from (0, 0) to (10, 10) with left 2
    // and right 4 they are 2 and 4.
    if (std::fabs(b.x - a.x) > 1e-7) {
        const double slope = (b.y - a.y) / (b.x - a.x);
        yLow = a.y + (low - a.x) * slope;
        yHigh = a.y + (high - a.x) * slope;
    }
    if (yLow > yHigh) std::swap(yLow, yHigh);
    return std::min(yHigh, static_cast<double>(top)) >= std::max(yLow, static_cast<double>(bottom));
}

void qvRect::ToWin32Rect(RECT& out) const {
    out.left = left;
    out.top = top;
    out.right = right;
    out.bottom = bottom;
}

void qvRect::CentreOnScreen() {
    // The screen sizes are taken as 16-bit values.
    const int32_t screenWidth = static_cast<int16_t>(GetSystemMetrics(SM_CXSCREEN));
    const int32_t screenHeight = static_cast<int16_t>(GetSystemMetrics(SM_CYSCREEN));
    MoveTopLeftTo((screenWidth - GetWidth()) / 2, (screenHeight - GetHeight()) / 2);
}
