/*
 * Keeps a position between a minimum and a maximum, lets the mouse move it and reports to the
 * parent. A press records the part hit in pressedPart; mouse moves then drag the thumb, while
 * OnIdle repeats steps for a held arrow or track, until the release clears the part. Drawing and
 * hit testing share ThumbGeometry, so the thumb shown is the one that is hit. Mouse and idle steps
 * clamp the position before reporting it.
 */
#include "toolkit/qvScrollbar.h"

#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cmath>

// The time of the last press or repeat step, shared by every scroll bar (one holds the mouse
// at a time).
static DWORD lastStepTicks = 0;

qvScrollbar::qvScrollbar(const qvRect& frame, qvWindow* parent, int32_t id, bool isVertical, int32_t newMinimum,
                         int32_t newMaximum, int32_t newPosition)
    : qvControl(frame, parent, nullptr, id),
      vertical(isVertical),
      minimum(newMinimum),
      maximum(newMaximum),
      position(newPosition) {
    Create();
    // The starting position arrives unchecked: 50 in a range of 0 to 20 becomes 20.
    ClampPosition();
}

void qvScrollbar::Init() {
    qvControl::Init();
    vertical = tooShort = false;
    pressedPart = kNone;
    pressCoordinate = grabOffset = 0;
    minimum = maximum = position = 0;
    pageSize = 100;
}

// Like the other setters, this clamps the position but neither notifies the parent nor redraws.
void qvScrollbar::SetMinimum(int32_t value) {
    minimum = value;
    ClampPosition();
}

void qvScrollbar::SetMaximum(int32_t value) {
    maximum = value;
    ClampPosition();
}

void qvScrollbar::SetPosition(int32_t value) {
    position = value;
    ClampPosition();
}

void qvScrollbar::SetRange(int32_t newMinimum, int32_t newMaximum) {
    minimum = newMinimum;
    maximum = newMaximum;
    ClampPosition();
}

void qvScrollbar::SetRangeAndPosition(int32_t newMinimum, int32_t newMaximum, int32_t newPosition) {
    minimum = newMinimum;
    maximum = newMaximum;
    position = newPosition;
    ClampPosition();
}

void qvScrollbar::ClampPosition() {
    if (position > maximum) position = maximum;
    // Tested last, so the minimum wins when the range is reversed: with minimum 10 and maximum 0,
    // position 5 goes to 0 and then to 10.
    if (position < minimum) position = minimum;
}

void qvScrollbar::NotifyPosition() { NotifyParent(position, qvEvent::kScrollThumb); }

void qvScrollbar::Report(int32_t kind) { NotifyParent(position, kind); }

int32_t qvScrollbar::Length() const { return vertical ? frame.GetHeight() : frame.GetWidth(); }

double qvScrollbar::PixelsPerUnit() const {
    const int32_t n = maximum - minimum;
    if (n <= 0) return 0.0;
    const int32_t c = Length();
    // Takes off 32 pixels for the two ends and shares the rest among n + 1 positions. A 132-pixel
    // bar with range 0 to 4 gets 100 / 5 = 20 pixels a unit.
    const double x = (c - 32) / static_cast<double>(n + 1);
    // Below 16 pixels a unit the thumb stops shrinking, so the scale covers only what a 16-pixel
    // thumb leaves free: 132 pixels and n = 99 give 84 / 99.
    return x < 16.0 ? (c - 48) / static_cast<double>(n) : x;
}

bool qvScrollbar::ThumbGeometry(int32_t& outStart, int32_t& outLength) const {
    const int32_t n = maximum - minimum;
    // Without a range there is no thumb, and the outputs are left untouched.
    if (n <= 0) return false;
    const int32_t c = Length();
    const double firstX = (c - 32) / static_cast<double>(n + 1);
    // The thumb is one unit long but at least 16 pixels. With 132 pixels, range 0 to 4 and
    // position 2, it is 20 long and starts 40 past the first arrow.
    const int32_t thumb = firstX < 16.0 ? 16 : static_cast<int32_t>(firstX);
    const double x = PixelsPerUnit();
    const int32_t offset =
        x > 0.0 ? std::min(static_cast<int32_t>((position - minimum) * x), c - thumb - kArrowLength) : 0;
    outStart = kArrowLength + std::max(0, offset);
    // On a 40-pixel bar only 8 pixels lie between the ends, so the 16-pixel thumb is cut to 8.
    outLength = std::min(thumb, c - 32);
    return true;
}

int32_t qvScrollbar::PixelToPosition(int32_t pixel) const {
    const int32_t c = Length();
    // Avoids dividing by zero on a bar with no track, where the position simply stays.
    if (c - 32 <= 0) return position;
    // On a 132-pixel bar with range 0 to 100, pixel 66 gives 50. Pixels over the ends give values
    // outside the range, so the caller has to clamp.
    return static_cast<int32_t>((maximum - minimum) * ((pixel - 16) / static_cast<double>(c - 32))) + minimum;
}

static int32_t KindOfPart(int32_t part) {
    switch (part) {
    case qvScrollbar::kTrackBefore:
        return qvEvent::kScrollPageUp;
    case qvScrollbar::kTrackAfter:
        return qvEvent::kScrollPageDown;
    case qvScrollbar::kFirstArrow:
        return qvEvent::kScrollLineUp;
    case qvScrollbar::kSecondArrow:
        return qvEvent::kScrollLineDown;
    default:
        return qvEvent::kScrollThumb;
    }
}

bool qvScrollbar::OnMouseDown(qvEvent& event) {
    // Restarting the clock makes OnIdle wait a full interval before its first step.
    lastStepTicks = GetTickCount();
    pressedPart = kNone;
    // Leaves pressedPart at kNone, so OnIdle does not step a hidden bar.
    if (IsHidden()) return false;
    const int32_t p = Along(event.position);
    pressCoordinate = p;
    grabOffset = 0;
    if (maximum > minimum) {
        const int32_t c = Length();
        int32_t start = 0;
        int32_t length = 0;
        ThumbGeometry(start, length);
        if (c < 32) {
            // Splits the bar at the same middle as Draw, which shows just two arrow halves at this
            // length.
            pressedPart = p >= c / 2 ? kSecondArrow : kFirstArrow;
        } else if (p <= kArrowLength) {
            pressedPart = kFirstArrow;
        } else if (p >= c - kArrowLength) {
            pressedPart = kSecondArrow;
        } else if (p < start) {
            pressedPart = kTrackBefore;
        } else if (p >= start + length) {
            pressedPart = kTrackAfter;
        } else {
            pressedPart = kThumb;
            // Remembers where on the thumb the press fell, so a drag starts without a jump. At
            // position 2 and 20 pixels a unit, a press at 60 gives 60 - 56 = 4. OnMouseMove leaves
            // out the minimum just as this does, so it cancels out.
            grabOffset = p - static_cast<int32_t>(position * PixelsPerUnit() + 16);
        }
    }
    qvControl::OnMouseDown(event);
    const bool alt = IsAltKeyDown();
    // A plain press on the thumb only prepares the drag and reports nothing.
    if (pressedPart == kNone || (pressedPart == kThumb && !alt)) return false;
    ClampPosition();
    if (alt) {
        // With Alt the position jumps to the pixel pressed. std::clamp needs an upper bound no
        // lower than the lower one, hence the inner maximum.
        position = std::clamp(PixelToPosition(p), minimum, std::max(minimum, maximum));
        Report(pressedPart == kThumb ? qvEvent::kScrollAltThumb : qvEvent::kScrollThumb);
    } else {
        // The position has not moved yet; the kind tells the parent which part was pressed.
        Report(KindOfPart(pressedPart));
    }
    Redraw();
    return false;
}

bool qvScrollbar::OnMouseMove(qvEvent& event) {
    if (pressedPart != kThumb) return false;
    const double x = PixelsPerUnit();
    // On a bar too short for the thumb to travel (under 48 pixels with a 16-pixel thumb)
    // there is no pixel scale: a drag leaves the position alone.
    if (x <= 0.0) return false;
    const int32_t p = Along(event.position);
    // Adding 0.5 rounds to the nearest unit. With an offset of 4 and 20 pixels a unit, pixel 80
    // gives 60 / 20 = 3.
    const int32_t next = static_cast<int32_t>((p - grabOffset - 16) / x + 0.5);
    if (next == position) return false;
    position = next;
    ClampPosition();
    qvControl::OnMouseMove(event);
    Report(qvEvent::kScrollThumb);
    Redraw();
    return false;
}

bool qvScrollbar::OnMouseUp(qvEvent& event) {
    // Ends both dragging and repeating, since OnMouseMove and OnIdle go by this field.
    pressedPart = kNone;
    return qvControl::OnMouseUp(event);
}

void qvScrollbar::OnIdle() {
    if (pressedPart == kNone || pressedPart == kThumb) return;
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps round to 0.
    if (now - lastStepTicks <= kRepeatMilliseconds) return;
    lastStepTicks = now;
    switch (pressedPart) {
    case kTrackBefore:
        position -= pageSize;
        break;
    case kTrackAfter:
        position += pageSize;
        break;
    case kFirstArrow:
        position -= 1;
        break;
    case kSecondArrow:
        position += 1;
        break;
    default:
        break;
    }
    // A step may overshoot the range. At the end of the range the position stays put, but a report
    // still goes out each interval while the button is held.
    ClampPosition();
    Report(KindOfPart(pressedPart));
    Redraw();
}

// ---- Drawing ----------------------------------------------------------------------------

static COLORREF Preset(int32_t index) {
    const qvColor color(index);
    // Keeps the high byte of each channel and packs them as COLORREF wants, with red lowest.
    return static_cast<COLORREF>((color.GetRed() >> 8) | ((color.GetGreen() >> 8) << 8) |
                                 ((color.GetBlue() >> 8) << 16));
}

static void Fill(HDC dc, int left, int top, int right, int bottom, int32_t preset) {
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(Preset(preset));
    // FillRect leaves out the right and bottom edges, so a rectangle from top to top + 1 is a line
    // one pixel thick.
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

// Light edges along the left and top, dark ones along the right and bottom.
static void Edges(HDC dc, const RECT& r) {
    Fill(dc, r.left, r.top, r.right, r.top + 1, 16);
    Fill(dc, r.left, r.top, r.left + 1, r.bottom, 16);
    // Drawn after the light edges, so the top right and bottom left corners end up dark.
    Fill(dc, r.right - 1, r.top, r.right, r.bottom, 17);
    Fill(dc, r.left, r.bottom - 1, r.right, r.bottom, 17);
}

static void ArrowButton(HDC dc, const RECT& r, bool vertical, bool first, bool pressed) {
    Fill(dc, r.left, r.top, r.right, r.bottom, pressed ? 23 : 15);
    const int along = vertical ? r.bottom - r.top : r.right - r.left;
    const int across = vertical ? r.right - r.left : r.bottom - r.top;
    // Buttons up to 13 pixels long get a smaller arrow: 12 by 15 gives (12 - 4) / 2 = 4. At a
    // length of 5 or less the result is 0 and no arrow is drawn.
    const int half = along <= 13 ? (std::min(along, across) - 4) / 2 : 5;
    if (half > 0) {
        const int cx = (r.left + r.right) / 2;
        const int cy = (r.top + r.bottom) / 2;
        const int tip = (half + 1) / 2;
        POINT points[3];
        if (vertical) {
            const int direction = first ? -1 : 1;
            points[0] = {cx, cy + direction * tip};
            points[1] = {cx - half, cy - direction * tip};
            points[2] = {cx + half, cy - direction * tip};
        } else {
            const int direction = first ? -1 : 1;
            points[0] = {cx + direction * tip, cy};
            points[1] = {cx - direction * tip, cy - half};
            points[2] = {cx - direction * tip, cy + half};
        }
        HBRUSH brush = CreateSolidBrush(Preset(19));
        HPEN pen = CreatePen(PS_SOLID, 1, Preset(19));
        HGDIOBJ oldBrush = SelectObject(dc, brush);
        HGDIOBJ oldPen = SelectObject(dc, pen);
        Polygon(dc, points, 3);
        // The old objects go back first, because a brush or pen must not be deleted while selected
        // into a device context.
        SelectObject(dc, oldBrush);
        SelectObject(dc, oldPen);
        DeleteObject(brush);
        DeleteObject(pen);
    }
    Edges(dc, r);
}

bool qvScrollbar::Draw(qvEvent&) {
    if (IsWindowless() || nativeWindow == nullptr) return false;
    PAINTSTRUCT paint;
    HDC dc = BeginPaint(nativeWindow, &paint);
    if (dc == nullptr) {
        EndPaint(nativeWindow, &paint);
        return false;
    }
    PaintInheritedBackground(dc);
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    const int32_t c = Length();
    tooShort = c < 32;
    // Turns a stretch along the bar into a rectangle across its full thickness, so the code below
    // serves both directions.
    auto span = [&](int32_t from, int32_t to) {
        return vertical ? RECT{0, from, w, to} : RECT{from, 0, to, h};
    };
    if (maximum <= minimum) {
        // Without a range the bar is a plain area with no arrows, matching OnMouseDown, which then
        // finds no part to press.
        Fill(dc, 0, 0, w, h, 24);
    } else if (tooShort) {
        ArrowButton(dc, span(0, c / 2), vertical, true, pressedPart == kFirstArrow);
        ArrowButton(dc, span(c / 2, c), vertical, false, pressedPart == kSecondArrow);
    } else {
        const RECT track = span(kArrowLength, c - kArrowLength);
        Fill(dc, track.left, track.top, track.right, track.bottom, 24);
        int32_t start = 0;
        int32_t length = 0;
        if (ThumbGeometry(start, length)) {
            const RECT thumb = span(start, start + length);
            Fill(dc, thumb.left, thumb.top, thumb.right, thumb.bottom, 15);
            if (length > 15) {
                // Three grip lines lie 3 pixels apart, each a light pixel beside a dark one: a
                // 20-pixel thumb starting at 56 has them at 63, 66 and 69.
                const int mid = start + length / 2;
                for (int k = -1; k <= 1; ++k) {
                    const RECT light = vertical ? RECT{3, mid + 3 * k, w - 3, mid + 3 * k + 1}
                                                : RECT{mid + 3 * k, 3, mid + 3 * k + 1, h - 3};
                    const RECT dark = vertical ? RECT{3, mid + 3 * k + 1, w - 3, mid + 3 * k + 2}
                                               : RECT{mid + 3 * k + 1, 3, mid + 3 * k + 2, h - 3};
                    Fill(dc, light.left, light.top, light.right, light.bottom, 16);
                    Fill(dc, dark.left, dark.top, dark.right, dark.bottom, 17);
                }
            }
            Edges(dc, thumb);
        }
        ArrowButton(dc, span(0, kArrowLength), vertical, true, pressedPart == kFirstArrow);
        ArrowButton(dc, span(c - kArrowLength, c), vertical, false, pressedPart == kSecondArrow);
    }
    EndPaint(nativeWindow, &paint);
    return false;
}
