#pragma once

#include "foundation/Point2.h"
#include "foundation/qvPoint.h"

#include "platform/Win32Screen.h"

#include <cstdint>

/// The widget toolkit's integer rectangle (whole pixels). Right and bottom are exclusive
/// for drawing and hit tests; nothing keeps left <= right or top <= bottom. Operations
/// are virtual, and the derived ones (moves, growth, centring) call the others through
/// the table, so a subclass that replaces one changes those too.
class qvRect {
public:
    /// Which edge SetWidth / SetHeight keep.
    enum Anchor : int32_t { kKeepLeftTop = 0, kKeepRightBottom = 1, kKeepCentre = 2 };

    qvRect() = default;
    qvRect(int32_t left, int32_t top, int32_t right, int32_t bottom)
        : left(left), top(top), right(right), bottom(bottom) {}
    qvRect(const qvRect&) = default;
    qvRect& operator=(const qvRect&) = default;
    virtual ~qvRect() = default;

    /// Copies the four edges of other; returns a copy of the result.
    virtual qvRect Assign(const qvRect& other);
    virtual bool Equals(const qvRect& other) const;
    virtual bool NotEquals(const qvRect& other) const;
    virtual int32_t GetLeft() const;
    virtual int32_t GetTop() const;
    virtual int32_t GetRight() const;
    virtual int32_t GetBottom() const;
    /// left + (right - left) / 2, truncating toward zero.
    virtual int32_t GetCentreX() const;
    virtual int32_t GetCentreY() const;
    virtual void SetLeft(int32_t value);
    virtual void SetTop(int32_t value);
    virtual void SetRight(int32_t value);
    virtual void SetBottom(int32_t value);
    /// Anchor 0 keeps the left edge, 1 the right edge, 2 the centre (any odd pixel goes to
    /// the right); other anchors change nothing.
    virtual void SetWidth(int32_t width, int32_t anchor);
    virtual void SetHeight(int32_t height, int32_t anchor);
    virtual void MoveTopTo(int32_t y);
    virtual void MoveLeftTo(int32_t x);
    virtual void MoveTopLeftTo(int32_t x, int32_t y);
    virtual void GrowHeight(int32_t amount, int32_t anchor);
    virtual void GrowWidth(int32_t amount, int32_t anchor);
    /// Moves left and right inwards by dx, top and bottom by dy (negative enlarges).
    virtual void Inset(int32_t dx, int32_t dy);
    virtual void CentreOn(int32_t x, int32_t y);
    virtual void CentreHorizontallyOn(int32_t x);
    virtual void CentreVerticallyOn(int32_t y);
    virtual int32_t GetWidth() const;
    virtual int32_t GetHeight() const;
    virtual void Set(int32_t newLeft, int32_t newTop, int32_t newRight, int32_t newBottom);
    virtual void SetFromOriginSize(int32_t x, int32_t y, int32_t width, int32_t height);
    virtual void MoveToOrigin();
    /// Moves the rectangle into outer; one larger than outer ends aligned to its top left.
    virtual void KeepInside(const qvRect& outer);
    /// KeepInside, then moves to the nearest edge of outer unless one edge already lies
    /// on outer's.
    virtual void SnapToNearestEdge(const qvRect& outer);
    virtual void OffsetAndResize(int32_t dx, int32_t dy, int32_t width, int32_t height);
    virtual void Offset(int32_t dx, int32_t dy);
    virtual void UnionWith(const qvRect& other);
    virtual void UnionWithAlias(const qvRect& other);
    /// Keeps the overlap, or becomes 0, 0, 0, 0 when the rectangles do not overlap.
    virtual void IntersectWith(const qvRect& other);
    virtual int32_t GetArea() const;
    /// All four edges included; a rectangle with bottom < top is read with y up.
    virtual bool ContainsPoint(const qvPoint& point) const;
    /// For a rectangle with the vertical axis up (top >= bottom): whether the segment a-b
    /// meets it. A rectangle with top < bottom never meets a segment.
    virtual bool IntersectsSegment(const Point2& a, const Point2& b) const;
    /// The four edges as a Win32 rectangle.
    virtual void ToWin32Rect(RECT& out) const;

    /// Moves the rectangle so that it is centred on the primary screen.
    void CentreOnScreen();

    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};
