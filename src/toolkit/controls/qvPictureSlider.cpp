/*
 * Turns horizontal dragging of a small triangle into a value between two limits. A press records
 * where the handle was grabbed, moves convert the pointer position to a clamped value, and the
 * release reports the result unless each step was already reported. HandleX and ValueFromDrag are
 * inverse mappings over the same track and have to be changed together. An optional image well
 * covers the picture area and is kept in step for tool tip, enabling and redrawing.
 */
#include "toolkit/controls/qvPictureSlider.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvPictureChooser.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include <algorithm>

qvPictureSlider::qvPictureSlider(const qvRect& frame, qvWindow* parent, int32_t id, double min, double max,
                                 double initial, bool withImageWell)
    : qvPictureButton(frame, parent, id, 0, kTrackInset, kTrackInset, frame.GetWidth() - 2 * kTrackInset,
                      frame.GetHeight() - kTrackInset),
      minimum(min), maximum(max), initialValue(initial), value(initial) {
    if (withImageWell)
        imageWell = std::make_unique<qvPictureChooser>(
            qvRect(kTrackInset, kTrackInset, frame.GetWidth() - kTrackInset, frame.GetHeight()), this, id, true,
            kImageWellPrompt);
}

// The well has this slider as its parent, so it is destroyed while the slider is still a complete
// object.
qvPictureSlider::~qvPictureSlider() { imageWell.reset(); }

void qvPictureSlider::RedrawImageWell() {
    if (imageWell != nullptr) imageWell->Redraw();
}

void qvPictureSlider::SetToolTip(const char* text, bool force) {
    qvPictureButton::SetToolTip(text, force);
    if (imageWell != nullptr) imageWell->SetToolTip(text, force);
}

void qvPictureSlider::Disable() {
    qvControl::Disable();
    if (imageWell != nullptr) imageWell->Disable();
}

void qvPictureSlider::Enable() {
    qvControl::Enable();
    if (imageWell != nullptr) imageWell->Enable();
}

bool qvPictureSlider::HandleEvent(qvEvent& event) {
    if (imageWell == nullptr || event.id != qvPictureChooser::kNoticeId) return qvPictureButton::HandleEvent(event);
    const bool changing = event.value == 1 || event.value == 2 || event.value == kBeforeChangeValue;
    if (changing && !IsDisabled()) NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    Redraw();
    // The well posts its notice with its id as the value, and that value becomes the code the
    // parent receives.
    NotifyParent(event.value, qvEvent::kOther);
    return false;
}

void qvPictureSlider::Init() {
    qvPictureButton::Init();
    minimum = maximum = initialValue = value = 0.0;
    dragging = false;
}

void qvPictureSlider::SetValue(double newValue) {
    value = newValue;
    Redraw();
}

// Raises the current and initial values to the new limit but leaves the maximum alone and sends no
// notice. With a value of 2, a new minimum of 5 makes it 5.
void qvPictureSlider::SetMinimum(double x) {
    minimum = x;
    if (initialValue < x) initialValue = x;
    if (value < x) value = x;
    Redraw();
}

void qvPictureSlider::SetMaximum(double x) {
    maximum = x;
    if (initialValue > x) initialValue = x;
    if (value > x) value = x;
    Redraw();
}

int32_t qvPictureSlider::TrackLeft() {
    qvRect r;
    GetLocalBounds(r);
    return r.left + kTrackInset;
}

int32_t qvPictureSlider::TrackRight() {
    qvRect r;
    GetLocalBounds(r);
    return r.right - kTrackInset;
}

int32_t qvPictureSlider::TrackLength() {
    qvRect r;
    GetLocalBounds(r);
    // One pixel less than the distance from TrackLeft to TrackRight: a width of 111 gives a length
    // of 100, so the maximum puts the handle at 105 while TrackRight is 106.
    return r.right - r.left - 11;
}

int32_t qvPictureSlider::HandleX() {
    const double range = GetRange();
    // An empty range or track keeps the handle at the track's start instead of dividing by 0.
    int32_t x = TrackLeft();
    if (range != 0.0 && TrackLength() > 0)
        x = static_cast<int32_t>((value - minimum) * TrackLength() / range + kTrackInset);
    // SetValue does not clamp, so the position is limited here. The inner max keeps the upper
    // bound from falling below the lower one in a very narrow control, which std::clamp requires.
    return std::clamp(x, TrackLeft(), std::max(TrackLeft(), TrackRight()));
}

double qvPictureSlider::ValueFromDrag() {
    if (TrackLength() <= 0) return minimum;
    // With a range of 0 to 100 and a track length of 100, a dragX of 55 gives 100 * 50 / 100 = 50.
    return GetRange() * (dragX - TrackLeft()) / TrackLength() + minimum;
}

void qvPictureSlider::DrawHandle(HDC dc) {
    const int x = HandleX();
    const int base = HandleBase();
    FilledPolygon(dc, GreyRef(dragging ? 50372 : 58596), PresetRef(6),
                  {POINT{x, HandleTip()}, POINT{x + kTrackInset, base}, POINT{x - kTrackInset, base}});
}

bool qvPictureSlider::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    if (imageWell != nullptr)
        imageWell->MarkDirty();
    else
        DrawStatePicture(dc);
    if (!IsDisabled()) DrawHandle(dc);
    return true;
}

bool qvPictureSlider::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    const int32_t x = event.position.x;
    pressX = lastX = x;
    if (x > HandleLeft() && x < HandleRight()) {
        moved = false;
        // The offset keeps the handle from jumping to the pointer: grabbed at 28 with its centre
        // at 30, it stands at 40 when the pointer reaches 38.
        grabOffset = HandleX() - x;
    } else {
        // A press beside the handle counts as moved already, so the OnMouseMove call below takes
        // the value to the pointer at once.
        moved = true;
        grabOffset = 0;
    }
    qvControl::OnMouseDown(event);
    dragging = true;
    OnMouseMove(event);
    Redraw();
    RedrawImageWell();
    return false;
}

bool qvPictureSlider::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown()) return false;
    const int32_t x = event.position.x;
    if (x != pressX) moved = true;
    if (!moved || !dragging) return false;
    const double old = value;
    dragX = x + grabOffset;
    // Sorting the limits lets a slider whose minimum exceeds its maximum work too, since
    // std::clamp needs them in ascending order.
    value = std::clamp(ValueFromDrag(), std::min(minimum, maximum), std::max(minimum, maximum));
    lastX = x;
    if (value == old) return false;
    Redraw();
    NotifyDragStep(*this);
    RedrawImageWell();
    return false;
}

bool qvPictureSlider::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    dragging = false;
    const bool wasSuppressed = suppressClick;
    SetSuppressClick(true);
    qvControl::OnMouseUp(event);
    SetSuppressClick(wasSuppressed);
    // A press on the handle without movement reports no click, and a drag that reported its steps
    // is not reported again.
    if (moved && !ReportsDragStep(IsShiftKeyDown())) NotifyParent(kClick, qvEvent::kOther);
    Redraw();
    RedrawImageWell();
    return false;
}
