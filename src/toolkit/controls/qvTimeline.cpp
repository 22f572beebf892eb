/*
 * Implements a ruler that maps a visible range of frames onto pixels and lets the mouse drag the
 * current frame and both ends of a work area. A press picks a handle and remembers where it was
 * grabbed; each move then converts the pointer to a frame, limits it, scrolls the visible range if
 * the handle left it, and notifies the parent. Bounded timelines keep dragging and zooming inside
 * start and end, while unbounded ones are held mainly at frame 0. Drawing and hit testing share
 * the same frame-to-pixel mapping, so a change to it affects both.
 */
#include "toolkit/controls/qvTimeline.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

// Set by a press on a timeline and cleared by the release. It is shared by the whole process, so
// it does not tell which timeline is being dragged.
bool TimelineScrubbing = false;

// Truncations of frame arithmetic at fractional rates (29.97, 23.976) allow for the
// rounding of the products, so that 1.0 - 1e-12 frames still counts as one frame.
static constexpr double kFrameSlack = 1e-6;

static int32_t Truncate(double v) { return static_cast<int32_t>(v + (v >= 0.0 ? kFrameSlack : -kFrameSlack)); }

qvTimeline::qvTimeline(const char* title, const qvRect& frame, qvWindow* parent, int32_t id,
                       const qvTimelineSetup& setup)
    : qvControl(frame, parent, title, id),
      showFrameNumbers(setup.showFrameNumbers),
      bounded(setup.bounded),
      framesPerSecond(setup.framesPerSecond),
      current(setup.current),
      start(setup.start),
      end(setup.end),
      workStart(setup.workStart),
      workEnd(setup.workEnd),
      visibleStart(setup.visibleStart),
      visibleEnd(setup.visibleEnd) {
    Create();
}

void qvTimeline::Init() {
    qvControl::Init();
    current = 0;
    start = workStart = visibleStart = 0;
    end = workEnd = visibleEnd = 150;
    framesPerSecond = 30.0;
    showFrameNumbers = false;
}

qvRect qvTimeline::RulerArea() const {
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    return qvRect(5, 3, w - 7, h - 2);
}

// The result is relative to the ruler's left edge, not to the control, and lies outside 0 to the
// ruler width for frames that are not visible. With 300 pixels for frames 0 to 150, frame 30 gives
// 60. An empty range gives 0 instead of dividing by zero.
int32_t qvTimeline::FrameToPixel(int32_t f) const {
    const int32_t span = visibleEnd - visibleStart;
    if (span == 0) return 0;
    return static_cast<int32_t>((f - visibleStart) * (RulerArea().GetWidth() / static_cast<double>(span)));
}

// Unlike FrameToPixel, this takes an x of the control and removes the ruler's left edge itself.
// Adding 0.5 before the floor picks the nearest frame: at 2 pixels per frame from frame 0 and a
// left edge of 5, x = 65 gives 30 and x = 66 gives 31. The floor, unlike a plain cast, rounds
// negative frames the same way.
int32_t qvTimeline::PixelToFrame(int32_t x) const {
    const int32_t span = visibleEnd - visibleStart;
    const int32_t w = RulerArea().GetWidth();
    if (span == 0 || w <= 0) return visibleStart;
    const double v = (x - RulerArea().left) / (w / static_cast<double>(span)) + visibleStart + 0.5;
    return static_cast<int32_t>(std::floor(v));
}

// Splits off hours, minutes and seconds in turn, leaving the frames as the rest; the sign is put
// in front at the end. At 30 frames per second, frame 1835 is 1 minute (1800), 1 second (30) and 5
// frames, giving "01:01:05". A rate of zero or less counts as 30.
std::string qvTimeline::TimeCodeText(int32_t frameNumber, bool forceHours) const {
    const double fps = framesPerSecond > 0.0 ? framesPerSecond : 30.0;
    // The magnitude as a double: negating the most negative frame would overflow.
    const double magnitude = std::fabs(double(frameNumber));
    const char* sign = frameNumber < 0 ? "-" : "";
    // Hours come from the frame's time in seconds, so that fractional rates divide the right way.
    const int32_t hours = Truncate(magnitude / fps / 3600.0);
    double rest = magnitude - hours * 3600.0 * fps;
    const int32_t minutes = Truncate(rest / 60.0 / fps);
    rest -= minutes * 60.0 * fps;
    const int32_t seconds = Truncate(rest / fps);
    const int32_t frames = std::max(0, Truncate(rest - seconds * fps));
    char text[48];
    if (forceHours || hours != 0)
        std::snprintf(text, sizeof text, "%s%d:%02d:%02d:%02d", sign, hours, minutes, seconds, frames);
    else if (minutes != 0)
        std::snprintf(text, sizeof text, "%s%02d:%02d:%02d", sign, minutes, seconds, frames);
    else
        std::snprintf(text, sizeof text, "%s%02d:%02d", sign, seconds, frames);
    return text;
}

// Chooses the distance between ticks in frames so that labels of the given width fit. For 300
// pixels, a 40 pixel label and 150 frames, a slot is 44 pixels, 6 slots fit and each covers 25
// frames; the step is then 25 with frame numbers, or 30 (one second) with time codes at 30 frames
// per second.
int32_t qvTimeline::TickStep(int32_t width, int32_t labelWidth) const {
    // A ruler narrower than one label slot still gets a step: it counts as one slot.
    const double slotWidth = std::max(1, labelWidth) * 1.1;
    const int64_t slots = std::max(1, static_cast<int32_t>(width / slotWidth));
    // Frames per slot rounded up: a step below the exact share would put labels closer than
    // a slot, so that they run into each other.
    const int64_t span = std::max<int64_t>(0, int64_t{visibleEnd} - visibleStart);
    const int64_t f = (span + slots - 1) / slots;
    if (f < 1) return 1;
    if (f < 3) return 2;
    if (f < 6) return 5;
    if (f < 11) return 10;
    if (showFrameNumbers) {
        static constexpr int32_t kLimits[][2] = {{26, 25},    {51, 50},     {101, 100},   {200, 200},
                                                 {500, 500},  {1000, 1000}, {5000, 5000}};
        for (const auto& limit : kLimits)
            if (f < limit[0]) return limit[1];
        return 10000;
    }
    static constexpr int32_t kSeconds[] = {1, 2, 5, 10, 30, 60, 120, 300, 600, 1800, 3600, 7200, 18000, 36000, 108000};
    const double fps = framesPerSecond > 0.0 ? framesPerSecond : 30.0;
    for (int32_t k : kSeconds)
        if (f < fps * k + 1) return std::max(1, static_cast<int32_t>(std::lround(fps * k)));
    return std::max(1, static_cast<int32_t>(std::lround(fps * kSeconds[std::size(kSeconds) - 1])));
}

// ---- Settings ---------------------------------------------------------------------------

void qvTimeline::SetCurrentFrame(int32_t f) {
    // An unbounded timeline takes the frame as it is and does not scroll to it.
    if (!bounded) {
        current = f;
        Redraw();
        return;
    }
    // std::clamp needs its lower bound not to exceed the upper one, which std::max ensures when
    // end lies before start.
    current = std::clamp(f, start, std::max(start, end));
    const int32_t length = visibleEnd - visibleStart;
    // A frame outside the view becomes its new left edge, with the length kept. With end = 300 and
    // a view of 100 frames, frame 150 shows 150 to 250. Frame 250 would overrun by more than 5, so
    // the view is set against the end, 200 to 300; frame 204 overruns by only 4 and the view is
    // just cut to 204 to 300.
    if (current < visibleStart || current > visibleEnd) {
        visibleStart = current;
        visibleEnd = current + length;
        if (visibleEnd > end + 5) {
            visibleEnd = end;
            visibleStart = std::max(start, end - length);
        } else {
            visibleEnd = std::min(visibleEnd, end);
        }
    }
    Redraw();
}

void qvTimeline::SetShowFrameNumbers(bool flag) {
    showFrameNumbers = flag;
    Redraw();
}

void qvTimeline::SetFramesPerSecond(double fps) {
    framesPerSecond = fps;
    Redraw();
}

void qvTimeline::SetVisibleStart(int32_t f) {
    visibleStart = f;
    Redraw();
}

void qvTimeline::SetVisibleEnd(int32_t f) {
    visibleEnd = f;
    Redraw();
}

// Pushes the work area, the current frame and the view forward where they would lie before the new
// start; moving the start back leaves them alone. workStart has to be raised first because workEnd
// is then raised to it.
void qvTimeline::SetStartFrame(int32_t f) {
    start = f;
    workStart = std::max(workStart, start);
    workEnd = std::max(workEnd, workStart);
    current = std::max(current, start);
    if (visibleStart < start) {
        // Shifting both ends by the same amount keeps the zoom, unless the end frame cuts the view
        // short.
        const int32_t shift = start - visibleStart;
        visibleStart = start;
        visibleEnd = std::min(visibleEnd + shift, end);
    }
    Redraw();
}

// The counterpart of SetStartFrame: here workEnd is lowered first and workStart follows it.
void qvTimeline::SetEndFrame(int32_t f) {
    end = f;
    workEnd = std::min(workEnd, end);
    workStart = std::min(workStart, workEnd);
    current = std::min(current, end);
    visibleEnd = std::min(visibleEnd, end);
    // Reopens a view that became shorter than 5 frames, as far as the end frame allows.
    if (visibleEnd - visibleStart < 5) visibleEnd = std::min(visibleStart + 5, end);
    Redraw();
}

void qvTimeline::SetWorkStart(int32_t f) {
    workStart = std::max(f, start);
    Redraw();
}

void qvTimeline::SetWorkEnd(int32_t f) {
    workEnd = std::min(f, end);
    Redraw();
}

// A first frame of -1 asks for the whole range from start to end, so it cannot be used as a real
// first frame. The current frame is pulled into the new view without notifying the parent.
void qvTimeline::SetVisibleRange(int32_t first, int32_t last) {
    if (first == -1) {
        visibleStart = start;
        visibleEnd = end;
    } else {
        visibleStart = first;
        visibleEnd = last;
    }
    current = std::clamp(current, visibleStart, std::max(visibleStart, visibleEnd));
    Redraw();
}

// Halves the visible length around the centre; -1 stands for the current frame. Views shorter than
// 11 frames are not zoomed further.
void qvTimeline::ZoomIn(int32_t centre) {
    const int32_t length = visibleEnd - visibleStart;
    if (length < 11) return;
    const int32_t c = centre == -1 ? current : centre;
    // A visible centre keeps its relative place: in a view of 0 to 100 with centre 40 the result
    // is 20 to 70, and 40 stays at two fifths. A centre outside the view ends up in the middle of
    // the new one.
    int32_t first = c >= visibleStart && c <= visibleEnd ? c - (c - visibleStart) / 2 : c - length / 4;
    int32_t last = first + length / 2;
    // A range wholly below frame 0 is replaced by the first frames of the timeline.
    if (last < 0) {
        first = start;
        last = std::min(end, 10);
    }
    if (bounded) {
        first = std::clamp(first, start, end);
        last = std::clamp(last, start, end);
    } else {
        first = std::max(first, 0);
    }
    visibleStart = first;
    visibleEnd = last;
    Redraw();
}

void qvTimeline::ZoomOut(int32_t centre) {
    const int32_t length = visibleEnd - visibleStart;
    const int32_t c = centre == -1 ? current : centre;
    // The inverse of ZoomIn: the distance from the left edge to the centre doubles along with the
    // length. A view of 40 to 60 with centre 50 becomes 30 to 70.
    int32_t first = c >= visibleStart && c <= visibleEnd ? 2 * visibleStart - c : c - length;
    int32_t last = first + 2 * length;
    if (last < 0) {
        first = start;
        last = std::min(end, 10);
    }
    if (bounded) {
        first = std::clamp(first, start, end);
        last = std::clamp(last, start, end);
        // Clamping at one end shortened the view, so the missing length is added on the other
        // side. With a timeline of 0 to 100, a view of 0 to 30 and centre 20, -20 to 40 is cut to
        // 0 to 40 and then extended to 0 to 60. The second clamp covers a doubled length that
        // exceeds the whole timeline.
        if (last - first < 2 * length) {
            if (first > start)
                first = last - 2 * length;
            else if (last < end)
                last = first + 2 * length;
            first = std::clamp(first, start, end);
            last = std::clamp(last, start, end);
        }
    } else {
        first = std::max(first, 0);
    }
    visibleStart = first;
    visibleEnd = last;
    Redraw();
}

// ---- Mouse ------------------------------------------------------------------------------

int32_t qvTimeline::PickHandle(int32_t x) {
    const auto visible = [this](int32_t f) { return f >= visibleStart && f <= visibleEnd; };
    if (visible(current)) {
        const int32_t p = FrameToPixel(current);
        if (x >= p - 5 && x <= p + 7) {
            grabOffset = x - p;
            return dragTarget = kCurrentFrame;
        }
    }
    // With an empty work area at the left edge of the view, a press anywhere off the current
    // marker takes the work end, the handle that has visible room to move. The next test does the
    // same for the work start at the right edge.
    if (workStart == workEnd && workStart == visibleStart) {
        grabOffset = x - FrameToPixel(workEnd);
        return dragTarget = kWorkEnd;
    }
    if (workStart == workEnd && workStart == visibleEnd) {
        grabOffset = x - FrameToPixel(workStart);
        return dragTarget = kWorkStart;
    }
    if (visible(workStart)) {
        const int32_t p = FrameToPixel(workStart);
        if (x >= p && x <= p + 7) {
            grabOffset = x - p;
            return dragTarget = kWorkStart;
        }
    }
    if (visible(workEnd)) {
        const int32_t p = FrameToPixel(workEnd);
        if (x >= p - 6 && x <= p + 2) {
            grabOffset = x - p;
            return dragTarget = kWorkEnd;
        }
    }
    // A press on no handle moves the current frame to the pointer. The left edge is added back
    // because PixelToFrame expects an x of the control; limits are applied later by Step.
    current = PixelToFrame(x + RulerArea().left);
    grabOffset = 0;
    return dragTarget = kCurrentFrame;
}

bool qvTimeline::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    pressX = mouseX = event.position.x;
    pressY = mouseY = event.position.y;
    ++pressCount;
    PickHandle(event.position.x - RulerArea().left);
    // Set before the OnMouseMove call below, so that a press without movement already counts as a
    // step. The handle must be picked by then as well, since a move without a target is ignored.
    moved = true;
    TimelineScrubbing = true;
    qvControl::OnMouseDown(event);
    OnMouseMove(event);
    return false;
}

bool qvTimeline::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown() || dragTarget == kNoTarget) return false;
    mouseX = event.position.x;
    mouseY = event.position.y;
    if (mouseX != pressX) moved = true;
    if (!moved) return false;
    Step(mouseX);
    return false;
}

void qvTimeline::Step(int32_t x) {
    // Removing the grab offset keeps the handle at the same distance from the pointer as at the
    // press, so it does not jump to the pointer.
    const int32_t f = PixelToFrame(x - grabOffset);
    const int32_t oldStart = visibleStart;
    const int32_t oldEnd = visibleEnd;
    int32_t moving = 0;
    int32_t amount = 0;
    if (dragTarget == kCurrentFrame) {
        // Two seconds beyond extent, rounded. Once the view's end is past this, a drag no longer
        // scrolls the view to the right.
        const int32_t limit = static_cast<int32_t>(2 * framesPerSecond + extent + 0.5);
        const int32_t old = current;
        if (bounded) {
            current = std::clamp(f, start, std::max(start, end));
        } else {
            current = std::max(f, 0);
            if (visibleEnd >= limit) current = std::min(current, visibleEnd);
        }
        amount = current - old;
        // Limits the scroll so that the view does not leave the timeline. Including 0 in both
        // bounds keeps them in order even when the view already reaches beyond start or end.
        if (bounded)
            amount = std::clamp(amount, std::min(0, start - visibleStart), std::max(0, end - visibleEnd));
        else
            amount = std::max(amount, -visibleStart);
        moving = current;
        // The view moves by as much as the handle did. Dragging the current frame from 102 to 95
        // in a view of 100 to 200 shows 93 to 193 when the timeline starts at 0.
        if (moving < visibleStart || (moving > visibleEnd && visibleEnd <= limit)) {
            visibleStart += amount;
            visibleEnd += amount;
        }
    } else if (dragTarget == kWorkStart || dragTarget == kWorkEnd) {
        // A reference, so the assignment below changes the member itself. Each work handle is
        // stopped by the other one, so dragging cannot swap them.
        int32_t& handle = dragTarget == kWorkStart ? workStart : workEnd;
        const int32_t old = handle;
        handle = dragTarget == kWorkStart ? std::clamp(f, start, std::max(start, workEnd))
                                          : std::clamp(f, std::min(workStart, end), end);
        amount = handle - old;
        if (handle < visibleStart || handle > visibleEnd) {
            visibleStart += amount;
            visibleEnd += amount;
        }
    }
    // The parent receives 1 when the step also scrolled the view and 0 when it did not; the notice
    // is sent even if the frame stayed the same.
    NotifyParent(visibleStart != oldStart || visibleEnd != oldEnd ? 1 : 0, qvEvent::kOther);
    Redraw();
}

bool qvTimeline::OnMouseUp(qvEvent& event) {
    qvControl::OnMouseUp(event);
    if (IsDisabled()) return false;
    dragTarget = kNoTarget;
    grabOffset = 0;
    moved = false;
    TimelineScrubbing = false;
    return false;
}

bool qvTimeline::HandleEvent(qvEvent& event) {
    if (event.kind == qvEvent::kCommand && event.value == 1) {
        Redraw();
        NotifyParent(kClick, qvEvent::kOther);
    }
    return false;
}

// ---- Drawing ----------------------------------------------------------------------------

std::vector<qvTimeline::Tick> qvTimeline::Ticks(HDC dc) const {
    std::vector<Tick> ticks;
    if (visibleEnd <= visibleStart) return ticks;
    const qvRect area = RulerArea();
    const auto label = [this](int32_t f) {
        return showFrameNumbers ? std::to_string(f) : TimeCodeText(f, false);
    };
    // The label of the last visible frame stands in for the width of the others when the step is
    // chosen.
    const int64_t step = TickStep(area.GetWidth(), MeasureLabel(dc, label(visibleEnd).c_str(), 0).cx);
    int32_t lastLabelRight = area.left;
    // For a view starting at frame 0 or later, this is the first multiple of the step after the
    // left edge: with a step of 30, both 30 and 45 start at 60. The 64-bit counter keeps the last
    // addition from overflowing.
    for (int64_t f = step * (visibleStart / step + 1); f < visibleEnd; f += step) {
        Tick tick;
        tick.frame = static_cast<int32_t>(f);
        tick.x = area.left + FrameToPixel(tick.frame);
        tick.text = label(tick.frame);
        const int32_t textWidth = MeasureLabel(dc, tick.text.c_str(), 0).cx;
        const int32_t left = tick.x - textWidth / 2 + 1;
        tick.label = RECT{left, area.top + 5, left + textWidth, area.top + 20};
        // A label wider than the end frame's (which sets the step) may still reach the one
        // before it; it is left out rather than drawn over it.
        tick.labelled = left > lastLabelRight && left + textWidth < area.right;
        if (tick.labelled) lastLabelRight = left + textWidth;
        ticks.push_back(std::move(tick));
    }
    return ticks;
}

bool qvTimeline::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    if (IsDisabled()) {
        // A disabled ruler leaves the window as it was.
        canvas.Discard();
        return true;
    }
    qvRect local;
    GetLocalBounds(local);
    const qvRect area = RulerArea();
    const int32_t w = area.GetWidth();
    // The grey frame lies one pixel right and down of the black one, which is drawn over it, so it
    // remains visible as a shadow along the right and bottom edges.
    FrameBox(dc, local.left + 5, local.top + 3, local.right - 5, local.bottom, RGB(0x88, 0x88, 0x88));
    FrameBox(dc, local.left + 4, local.top + 2, local.right - 6, local.bottom - 1, RGB(0, 0, 0));
    const COLORREF light = RGB(0xDD, 0xDD, 0xDD);
    if (bounded) {
        FillBox(dc, area.left, area.top, area.right, area.bottom, light);
    } else {
        // Clamped to the ruler because start and end may lie outside the view; the part outside
        // them keeps the darker colour.
        const int32_t a = std::clamp(FrameToPixel(start), 0, w);
        const int32_t b = std::clamp(FrameToPixel(end), 0, w);
        FillBox(dc, area.left, area.top, area.right, area.bottom, RGB(0x80, 0x64, 0x64));
        FillBox(dc, area.left + a, area.top, area.left + b, area.bottom, light);
    }
    if (workStart != workEnd) {
        const int32_t a = std::max(0, FrameToPixel(workStart));
        const int32_t b = std::min(w, FrameToPixel(workEnd));
        // A work area entirely outside the view leaves a at or beyond b and is not filled.
        if (a < b) FillBox(dc, area.left + a, area.top, area.left + b, area.bottom, RGB(0xC8, 0xC8, 0xC8));
    }
    for (const Tick& tick : Ticks(dc)) {
        PenPath(dc, RGB(0, 0, 0), {{tick.x, area.top}, {tick.x, area.top + 3}});
        if (tick.labelled) DrawLabel(dc, tick.text.c_str(), tick.label, 0, RGB(0, 0, 0), DT_SINGLELINE);
    }
    const auto visible = [this](int32_t f) { return f >= visibleStart && f <= visibleEnd; };
    const int32_t top = area.top;
    const COLORREF shadow = RGB(0x66, 0x66, 0x66);
    if (visible(workEnd)) {
        const int32_t x = area.left + FrameToPixel(workEnd);
        // The handles point into the work area: the end's triangle reaches 6 pixels to the left,
        // the start's 7 to the right. PickHandle repeats these sizes, so both places have to
        // change together.
        FilledPolygon(dc, RGB(255, 0, 0), RGB(0, 0, 0), {{x, top - 1}, {x, top + 8}, {x - 6, top + 3}, {x, top - 1}});
        PenPath(dc, shadow, {{x + 1, top}, {x + 1, top + 8}});
    }
    if (visible(workStart)) {
        const int32_t x = area.left + FrameToPixel(workStart);
        FilledPolygon(dc, RGB(0, 0x55, 0), RGB(0, 0, 0), {{x, top - 1}, {x, top + 8}, {x + 7, top + 3}, {x, top - 1}});
        PenPath(dc, shadow, {{x + 1, top + 8}, {x + 7, top + 4}});
    }
    // Drawn last so that the current frame marker stays visible where it meets a work handle.
    if (visible(current)) {
        const int32_t x = area.left + FrameToPixel(current);
        FilledPolygon(dc, RGB(255, 255, 0), RGB(0, 0, 0),
                      {{x - 5, top - 3}, {x + 5, top - 3}, {x + 5, top + 6}, {x, top + 11}, {x - 5, top + 6}});
        PenPath(dc, shadow, {{x + 6, top - 2}, {x + 6, top + 6}, {x + 1, top + 11}});
    }
    return true;
}
