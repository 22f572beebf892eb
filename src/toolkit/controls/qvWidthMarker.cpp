/*
 * Turns mouse drags along a strip into a pixel value and paints a triangle where that value lies.
 * A press sends notice 1 and then runs the move handler, which clamps the value, redraws and sends
 * the click notice; the release ends the drag. While disabled, the control ignores the mouse and
 * paints only its background.
 */
#include "toolkit/controls/qvWidthMarker.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"

#include <algorithm>

qvWidthMarker::qvWidthMarker(const qvRect& frame, qvWindow* parent, int32_t id, double newMinimum,
                             double newMaximum, double newInitial)
    : qvControl(frame, parent, "", id),
      minimum(newMinimum),
      maximum(newMaximum),
      initialValue(newInitial),
      value(newInitial) {
    Create();
}

void qvWidthMarker::Init() {
    qvControl::Init();
    minimum = maximum = initialValue = value = 0.0;
}

void qvWidthMarker::SetValue(double v) {
    value = v;
    Redraw();
}

void qvWidthMarker::SetMinimum(double v) {
    minimum = v;
    // Raising the minimum pulls both values up with it: a value of 20 becomes 30 under a minimum
    // of 30. `SetValue` does no such clamping.
    initialValue = std::max(initialValue, v);
    value = std::max(value, v);
    Redraw();
}

void qvWidthMarker::SetMaximum(double v) {
    maximum = v;
    initialValue = std::min(initialValue, v);
    value = std::min(value, v);
    Redraw();
}

bool qvWidthMarker::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    dragging = true;
    pressX = event.position.x;
    // Inverse of `MarkerX`: with offset 20, a press at 50 gives 70. The clamping waits for the
    // `OnMouseMove` call below, after notice 1.
    value = pressX + offset;
    qvControl::OnMouseDown(event);
    NotifyParent(1, qvEvent::kOther);
    OnMouseMove(event);
    return false;
}

bool qvWidthMarker::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown()) return false;
    if (event.position.x != pressX) dragging = true;
    if (!dragging) return false;
    value = event.position.x + offset;
    if (value < minimum) value = minimum;
    if (value >= maximum) value = maximum;
    Redraw();
    NotifyParent(kClick, qvEvent::kOther);
    return false;
}

bool qvWidthMarker::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    const bool wasSuppressed = suppressClick;
    // Shift silences the click during the base release only; the earlier setting is then restored.
    if (dragging && event.shift) {
        SetSuppressClick(true);
        qvControl::OnMouseUp(event);
        SetSuppressClick(wasSuppressed);
    } else {
        // Read first, so the choice rests on the highlight as it was at the release.
        const bool inside = IsHighlighted();
        qvControl::OnMouseUp(event);
        if (!inside && dragging) NotifyParent(kClick, qvEvent::kOther);
    }
    dragging = false;
    return false;
}

bool qvWidthMarker::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    if (IsDisabled()) return true;
    const int32_t x = MarkerX();
    // The tip points down at y 10; the top edge runs from x - 8 to x + 8.
    FilledPolygon(dc, GreyRef(dragging ? 0xBBBB : 0xDDDD), PresetRef(9),
                  {{x, 10}, {MarkerLeft() - 2, 1}, {MarkerRight() + 2, 1}, {x, 10}});
    return true;
}
