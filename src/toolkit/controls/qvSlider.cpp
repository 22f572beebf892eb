/*
 * Lets the user set one or two numbers by dragging thumbs along a track or by typing into optional
 * edit fields. A drag turns a pixel into a value, bounds it by the range, the other thumb and the
 * largest spread, and then redraws, rewrites the fields and notifies the parent. A typed number
 * arrives through HandleEvent, which works out the edited field and applies the order, spread and
 * limits. Both paths share the two values and the numbers last shown in the fields. The label
 * width has to be known before any pixel is mapped, because the track starts after the label.
 */
#include "toolkit/controls/qvSlider.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvSwitches.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

// Shift inverts the real-time setting: with real-time sliders on, steps are reported unless Shift
// is held; with them off, only while it is held.
bool ReportsDragStep(bool shiftDown) { return qvRealtimeSliders() ? !shiftDown : shiftDown; }

void NotifyDragStep(qvControl& control) {
    if (ReportsDragStep(IsShiftKeyDown())) control.NotifyParent(qvControl::kClick, qvEvent::kOther);
}

// Sends the closing notice when Shift held back the real-time steps, or when the caller says the
// pointer left after a drag.
void NotifyDragEnd(qvControl& control, bool shiftDown, bool leftAfterDrag) {
    if ((qvRealtimeSliders() && shiftDown) || leftAfterDrag) control.NotifyParent(qvControl::kClick, qvEvent::kOther);
}

qvSlider::qvSlider(const char* title, const qvRect& frame, qvWindow* parent, int32_t id, const qvSliderSetup& setup)
    : qvControl(frame, parent, title, id),
      minimum(setup.minimum),
      maximum(setup.maximum),
      initialValue(setup.value),
      initialValue2(setup.secondValue),
      lowerLimit(setup.minimum),
      upperLimit(setup.maximum),
      labelMode(setup.labelMode),
      value(setup.value),
      value2(setup.secondValue),
      decimals(setup.decimals),
      dualValue(setup.dualValue),
      independentValues(setup.independentValues),
      rangeDrag(setup.rangeDrag) {
    Create();
    // The fields take their bounds and steps from the range and decimals, so those have to be set
    // by now; UpdateFields fills in the text last.
    if (setup.entryFields) MakeFields(dualValue ? 2 : 1, 30);
    if (setup.logarithmic) SetLogarithmic(true, setup.middleValue);
    UpdateFields();
}

qvSlider::~qvSlider() { DeleteFields(); }

// Clears the range and both values as well, so they have to be set again afterwards. A label width
// of -1 means not measured yet.
void qvSlider::Init() {
    qvControl::Init();
    labelWidth = -1;
    minimum = maximum = initialValue = initialValue2 = value = value2 = 0.0;
    dragPosition1 = dragPosition2 = 0;
    lowerLimitOn = upperLimitOn = true;
    logarithmic = false;
    dualValue = false;
    dragState = kNoDrag;
    maxSpread = kNoSpread;
}

// ---- Number fields ----------------------------------------------------------------------

void qvSlider::MakeFields(int32_t count, int32_t width) {
    // Existing fields are deleted first, so a call with another count replaces the whole set.
    DeleteFields();
    qvRect local;
    GetLocalBounds(local);
    // Fields sit 40 pixels apart at the right edge: with the edge at 200, two fields start at 120
    // and 160, a single one at 160.
    const int32_t x = local.right - (count == 2 ? 80 : 40);
    for (int32_t i = 0; i < count; ++i) {
        auto* field = new qvEditField(qvRect(x + 40 * i, 0, x + 40 * i + width, 16), this, GetId(), true);
        if (decimals > 0) field->SetSteps(0.1, 0.01, 0.5);
        if (lowerLimitOn) field->SetMinimum(minimum);
        if (upperLimitOn) field->SetMaximum(maximum);
        if (IsDisabled()) field->Disable();
        (i == 0 ? field1 : field2) = field;
    }
}

void qvSlider::DeleteFields() {
    delete field2;
    delete field1;
    field1 = field2 = nullptr;
}

static std::string FormatDecimals(double v, int32_t decimals) {
    char format[16];
    // Builds the format first, so 2 decimals give "%0.2f"; the clamp keeps the precision to one
    // digit.
    std::snprintf(format, sizeof format, "%%0.%df", std::clamp(decimals, 0, 9));
    char text[64];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// A field's text at drawing: the value truncated with no decimals, else in the decimals
// with trailing zeros and then a trailing point dropped ("1.50" shows "1.5", "2.00" "2").
static std::string FieldText(double v, int32_t decimals) {
    // The cast cuts toward zero: 2.9 shows "2" and -2.9 shows "-2".
    if (decimals == 0) return std::to_string(static_cast<int64_t>(v));
    std::string text = FormatDecimals(v, decimals);
    // Without a point the zeros belong to the number: "100" must not be shortened to "1".
    if (text.find('.') == std::string::npos) return text;
    while (!text.empty() && text.back() == '0') text.pop_back();
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

void qvSlider::ShowFieldValues() {
    const auto show = [this](qvEditField* field, double v, double& shown) {
        // What the field shows is what a typed value is told apart from.
        if (field != nullptr && field->ShowTextUnlessFocused(FieldText(v, decimals))) shown = field->GetDouble();
    };
    show(field1, value, shownValue);
    show(field2, value2, shownValue2);
}

// Unlike ShowFieldValues this writes to a focused field too, and with no decimals it also rounds
// the slider's own value.
void qvSlider::UpdateFields() {
    const auto write = [this](qvEditField* field, double& v, double& shown) {
        if (field == nullptr) return;
        if (decimals == 0) {
            // Rounds halves away from zero, so 2.5 becomes 3 and -2.5 becomes -3. Because v is a
            // reference, a drag on a slider with fields lands on whole numbers.
            v = static_cast<double>(static_cast<int64_t>(v < 0.0 ? v - 0.5 : v + 0.5));
            field->SetInt(static_cast<int32_t>(v));
        } else {
            char text[64];
            std::snprintf(text, sizeof text, "%g", v);
            field->SetText(text);
        }
        shown = v;
    };
    write(field1, value, shownValue);
    write(field2, value2, shownValue2);
}

void qvSlider::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    qvRect local;
    GetLocalBounds(local);
    // The fields hang on the right edge, so a new frame has to move them along.
    const int32_t x = local.right - (field2 != nullptr ? 80 : 40);
    if (field1 != nullptr) field1->SetFrame(qvRect(x, 0, x + 35, 16));
    if (field2 != nullptr) field2->SetFrame(qvRect(x + 40, 0, x + 75, 16));
    UpdateFields();
}

void qvSlider::SetKeyboardFocus(bool flag) {
    if (!IsDisabled() && field1 != nullptr) field1->SetKeyboardFocus(flag);
}

// Tab goes from outside to the first field, then to the second; false means there is no further
// field here and the focus may move on.
bool qvSlider::AcceptFocusForward() {
    if (field1 == nullptr) return false;
    if (!field1->HasFocus() && (field2 == nullptr || !field2->HasFocus())) return field1->AcceptFocusForward();
    if (field1->HasFocus() && field2 != nullptr) return field2->AcceptFocusForward();
    return false;
}

// The mirror of AcceptFocusForward: it enters at the last field and leaves from the first.
bool qvSlider::AcceptFocusBackward() {
    if (field1 == nullptr) return false;
    qvEditField* last = field2 != nullptr ? field2 : field1;
    if (!field1->HasFocus() && !last->HasFocus()) return last->AcceptFocusBackward();
    if (last != field1 && last->HasFocus()) return field1->AcceptFocusBackward();
    return false;
}

void qvSlider::Disable() {
    qvControl::Disable();
    if (field1 != nullptr) field1->Disable();
    if (field2 != nullptr) field2->Disable();
}

void qvSlider::Enable() {
    qvControl::Enable();
    if (field1 != nullptr) field1->Enable();
    if (field2 != nullptr) field2->Enable();
}

// Takes what was typed in the fields. Negative values, such as the notice before a change, are not
// commits and are ignored.
bool qvSlider::HandleEvent(qvEvent& event) {
    if (event.value < 0 || field1 == nullptr) return false;
    // Both sides are compared as floats, so differences below float precision between the text and
    // the stored double do not count as an edit.
    const double typed1 = static_cast<float>(field1->GetDouble());
    const double typed2 = field2 != nullptr ? static_cast<float>(field2->GetDouble()) : value2;
    // A typed value is announced before it is taken, as a drag is, so that the owner takes
    // its undo step while the old value still stands; a field left as it was announces nothing.
    if (typed1 != static_cast<float>(value) || (field2 != nullptr && typed2 != static_cast<float>(value2)))
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    // The field whose text no longer shows what the slider wrote into it is the edited one;
    // comparing against that (not against a fixed step) works on fractional ranges too.
    const bool firstEdited = field2 == nullptr || typed1 != static_cast<float>(shownValue) ||
                             typed2 == static_cast<float>(shownValue2);
    value = typed1;
    value2 = typed2;
    // In a linked pair the edited value stops at the other one: with 20 and 50, typing 70 in the
    // first gives 50 and 50, typing 10 in the second gives 20 and 20.
    if (dualValue && !independentValues && value2 < value) {
        if (firstEdited)
            value = value2;
        else
            value2 = value;
    }
    // Here the edited value stands and the other follows: with a spread of 10 and the values 20
    // and 25, typing 40 in the second moves the first to 30.
    if (maxSpread > kNoSpread && dualValue && std::fabs(value2 - value) > maxSpread) {
        if (firstEdited)
            value2 = value2 > value ? value + maxSpread : value - maxSpread;
        else
            value = value > value2 ? value2 + maxSpread : value2 - maxSpread;
        UpdateFields();
    }
    // The limits come after order and spread, so they have the last word over both; the fields are
    // then rewritten with the result.
    ApplyLimits();
    UpdateFields();
    Redraw();
    NotifyParent(event.value, qvEvent::kOther);
    return false;
}

// ---- Settings ---------------------------------------------------------------------------

void qvSlider::SetDualValue(bool flag) {
    dualValue = flag;
    if (flag) {
        // A linked pair needs the second value at or above the first, so it is raised if
        // necessary.
        if (!independentValues) value2 = std::max(value, value2);
        if (field1 != nullptr && field2 == nullptr) MakeFields(2, 30);
    } else if (field2 != nullptr) {
        MakeFields(1, 30);
    }
    UpdateFields();
    Redraw();
}

// Moves one value so that the two are at most maxSpread apart; keepFirst says which one stays.
// With a spread of 10 and the values 30 and 50, keeping the first gives 30 and 40, keeping the
// second gives 40 and 50.
void qvSlider::PullWithinSpread(bool keepFirst) {
    if (maxSpread <= kNoSpread || !dualValue) return;
    if (keepFirst) {
        if (value - value2 > maxSpread) value2 = value - maxSpread;
        if (value2 - value > maxSpread) value2 = value + maxSpread;
    } else {
        if (value2 - value > maxSpread) value = value2 - maxSpread;
        if (value - value2 > maxSpread) value = value2 + maxSpread;
    }
}

void qvSlider::SetMaxSpread(double spread) {
    maxSpread = spread;
    PullWithinSpread(true);
    Redraw();
}

void qvSlider::SetValue(double v) {
    // Stored as given, without a clamp to the range; ValueToPixel still keeps the thumb on the
    // track, and the fields follow at the next drawing.
    value = v;
    Redraw();
}

void qvSlider::SetValue2(double v) {
    // In a linked pair the second value cannot go below the first: 10 against a first value of 30
    // is stored as 30.
    value2 = dualValue && !independentValues ? std::max(v, value) : v;
    Redraw();
}

// Switches the limit for ApplyLimits and for the fields together; with it off, the fields get a
// far-away bound in place of the minimum.
void qvSlider::EnableLowerLimit(bool flag) {
    lowerLimitOn = flag;
    for (qvEditField* field : {field1, field2})
        if (field != nullptr) field->SetMinimum(flag ? minimum : -400000000.0);
}

void qvSlider::EnableUpperLimit(bool flag) {
    upperLimitOn = flag;
    for (qvEditField* field : {field1, field2})
        if (field != nullptr) field->SetMaximum(flag ? maximum : 400000000.0);
}

// These limits are separate from the range: ApplyLimits uses them on typed values, while the
// minimum and maximum lay out the track and bound drags. Setting a limit also switches it on.
void qvSlider::SetLimits(double lower, double upper) {
    SetLowerLimit(lower);
    SetUpperLimit(upper);
}

void qvSlider::SetLowerLimit(double lower) {
    lowerLimit = lower;
    lowerLimitOn = true;
}

void qvSlider::SetUpperLimit(double upper) {
    upperLimit = upper;
    upperLimitOn = true;
}

void qvSlider::SetLogarithmic(bool flag, double middle) {
    logarithmic = flag;
    if (!flag) return;
    // A middle of 0 asks for the default, a tenth of the way up: 10 for a range of 0 to 100.
    middleValue = middle == 0.0 ? minimum + (maximum - minimum) / 10.0 : middle;
}

// Takes effect in DragTo, which pulls dragged values close to this number onto it.
void qvSlider::SetSnapValue(int32_t snapTo) {
    snapValue = snapTo;
    snap = true;
}

void qvSlider::SetMinimum(double v) {
    minimum = v;
    initialValue = std::max(initialValue, v);
    value = std::max(value, v);
    Redraw();
}

void qvSlider::SetMaximum(double v) {
    maximum = v;
    initialValue = std::min(initialValue, v);
    value = std::min(value, v);
    Redraw();
}

void qvSlider::SetDecimals(int32_t count) {
    decimals = count;
    Redraw();
}

void qvSlider::SetRange(double newMinimum, double newMaximum, int32_t newDecimals) {
    minimum = newMinimum;
    maximum = newMaximum;
    decimals = newDecimals;
    // std::clamp needs its bounds in order, so a maximum below the minimum is replaced by the
    // minimum: a range of 10 to 5 yields 10.
    initialValue = std::clamp(initialValue, minimum, std::max(minimum, maximum));
    value = std::clamp(value, minimum, std::max(minimum, maximum));
    for (qvEditField* field : {field1, field2}) {
        if (field == nullptr) continue;
        if (lowerLimitOn) field->SetMinimum(minimum);
        if (upperLimitOn) field->SetMaximum(maximum);
    }
    Redraw();
}

// The upper limit is applied second, so it wins if the two cross.
void qvSlider::ApplyLimits() {
    if (lowerLimitOn) {
        value = std::max(value, lowerLimit);
        value2 = std::max(value2, lowerLimit);
    }
    if (upperLimitOn) {
        value = std::min(value, upperLimit);
        value2 = std::min(value2, upperLimit);
    }
}

// ---- Geometry and mapping ---------------------------------------------------------------

int32_t qvSlider::TrackLeft() {
    qvRect local;
    GetLocalBounds(local);
    // A control under 8 pixels high leaves no room for the label and uses a 6 pixel margin.
    // Otherwise labelWidth must have been computed, since -1 would put the start left of the
    // control.
    return local.GetHeight() >= 8 ? local.left + labelWidth : local.left + 6;
}

int32_t qvSlider::TrackRight() {
    qvRect local;
    GetLocalBounds(local);
    return local.GetHeight() >= 8 ? local.right - 10 : local.right - 6;
}

int32_t qvSlider::TrackY() {
    qvRect local;
    GetLocalBounds(local);
    return thumbsBelow ? local.bottom - 8 : local.bottom;
}

// The thumb's tip touches the track and its base lies here: 5 pixels under the track with thumbs
// below, otherwise 6 pixels above the bottom edge, where the track then runs.
int32_t qvSlider::ThumbBase() {
    qvRect local;
    GetLocalBounds(local);
    return thumbsBelow ? TrackY() + 5 : local.bottom - 6;
}

// The logarithmic curve: the values up to the middle value fill the first half of the track
// linearly; above it the curve ((v - minimum) / range) ^ (1 / k), with k the square root of
// range / (middle - minimum), is rescaled so that it starts at the middle of the track. The
// two halves meet there, so the mapping is continuous, monotonic and has an exact inverse.
double qvSlider::ValueToFraction(double v) const {
    const double range = maximum - minimum;
    // An empty range has no positions to tell apart, and dividing by it must be avoided.
    if (range <= 0.0) return 0.0;
    if (!logarithmic) return (v - minimum) / range;
    const double mid = middleValue;
    if (v <= minimum) return 0.0;
    if (v >= maximum) return 1.0;
    const double m = (mid - minimum) / range;
    // A middle value on or outside the ends would divide by zero or give no curve, so the mapping
    // turns linear. FractionToValue has the same test, and the two must agree to stay inverse.
    if (m <= 0.0 || m >= 1.0) return (v - minimum) / range;
    // With a range of 0 to 100 and a middle of 10, the value 5 lies at 0.25 of the track, 10 at
    // 0.5 and 50 at about 0.81.
    if (v < mid) return (v - minimum) * 0.5 / (mid - minimum);
    const double k = std::sqrt(1.0 / m);
    const double g0 = std::pow(m, 1.0 / k);
    const double g = std::pow((v - minimum) / range, 1.0 / k);
    return 0.5 + 0.5 * (g - g0) / (1.0 - g0);
}

// The inverse of ValueToFraction for fractions from 0 to 1; others are clamped first. With a range
// of 0 to 100 and a middle of 10, 0.25 gives 5 again.
double qvSlider::FractionToValue(double fraction) const {
    const double range = maximum - minimum;
    const double f = std::clamp(fraction, 0.0, 1.0);
    if (!logarithmic || range <= 0.0) return minimum + f * range;
    const double mid = middleValue;
    const double m = (mid - minimum) / range;
    if (m <= 0.0 || m >= 1.0) return minimum + f * range;
    if (f < 0.5) return minimum + (mid - minimum) * 2.0 * f;
    const double k = std::sqrt(1.0 / m);
    const double g0 = std::pow(m, 1.0 / k);
    const double g = g0 + (f - 0.5) * 2.0 * (1.0 - g0);
    // Rounding in pow could land just past an end, hence the clamp.
    return std::clamp(minimum + std::pow(g, k) * range, minimum, maximum);
}

int32_t qvSlider::ValueToPixel(int32_t which) {
    const double v = which == 2 ? value2 : value;
    const int32_t left = TrackLeft();
    const int32_t right = TrackRight();
    double x = left;
    // An empty range leaves the thumb at the left end.
    if (maximum - minimum != 0.0) x = ValueToFraction(v) * TrackLength() + left;
    // On a control too narrow for a track the right end may lie left of the left one; the max
    // keeps the clamp bounds in order.
    return static_cast<int32_t>(std::clamp(x, static_cast<double>(left), static_cast<double>(std::max(left, right))));
}

// Turns the stored drag position into a value. On a range of 0 to 100 and a track of 200 pixels,
// 50 pixels from the left gives 25. OnMouseMove bounds the result afterwards.
void qvSlider::DragTo(int32_t which) {
    const int32_t length = TrackLength();
    const int32_t d = (which == 2 ? dragPosition2 : dragPosition1) - TrackLeft();
    double v = minimum;
    if (length > 0) {
        // Logarithmic drags stay within the range; linear ones may run past the ends.
        const double f = static_cast<double>(d) / length;
        v = logarithmic ? FractionToValue(f) : (maximum - minimum) * f + minimum;
    }
    // The pull is measured in value units, not pixels: with a snap value of 50, 47.5 becomes 50
    // while 53 stays.
    if (snap && std::fabs(v - snapValue) < 3.0) v = snapValue;
    (which == 2 ? value2 : value) = v;
}

// ---- Mouse ------------------------------------------------------------------------------

bool qvSlider::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    // Sent before anything changes, so the parent can still read the old values.
    NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    // A press may come before the first drawing, and the thumb positions tested below depend on
    // the label width.
    if (labelWidth < 0) ComputeLabelWidth(nullptr);
    const int32_t x = event.position.x;
    pressX = mouseX = x;
    // A press on the first thumb changes nothing until the pointer moves. The offset keeps the
    // grip: with the thumb at 100 and a press at 103 it is -3, so moving to 110 puts the thumb at
    // 107.
    if (x > ThumbLeft(1) && x < ThumbRight(1)) {
        moved = false;
        grabOffset1 = ValueToPixel(1) - x;
    } else {
        // With a single value, a press beside the thumb counts as a move at once, so the thumb
        // jumps to the pointer.
        moved = true;
        grabOffset1 = 0;
    }
    // The base's press goes before the first OnMouseMove, which does nothing unless the mouse
    // counts as down.
    qvControl::OnMouseDown(event);
    if (!dualValue) {
        dragState = kFirstThumb;
        OnMouseMove(event);
    } else {
        dragState = kNoDrag;
        grabOffset1 = 0;
        // With both thumbs at the minimum the second is taken, because in a linked pair the first
        // could not move up past it.
        if (value == minimum && value2 == minimum)
            dragState = kSecondThumb;
        else if (x >= ThumbLeft(1) && x <= ThumbRight(1))
            dragState = kFirstThumb;
        else if (x >= ThumbLeft(2) && x <= ThumbRight(2))
            dragState = kSecondThumb;
        if (dragState != kNoDrag) {
            // Whichever single thumb is held, its offset is in grabOffset1; grabOffset2 is used
            // only when both are dragged.
            grabOffset1 = ValueToPixel(dragState) - x;
            OnMouseMove(event);
        } else if (rangeDrag) {
            // The handle halfway between the thumbs moves both, each with its own offset. A press
            // that hits neither a thumb nor this handle starts no drag.
            const int32_t mx = (ValueToPixel(1) + ValueToPixel(2)) / 2;
            if (x >= mx - 1 && x <= mx + 4) {
                dragState = kBothThumbs;
                grabOffset1 = ValueToPixel(1) - x;
                grabOffset2 = ValueToPixel(2) - x;
                OnMouseMove(event);
            }
        }
    }
    Redraw();
    return false;
}

bool qvSlider::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseMove(event);
    if (!IsMouseDown()) return false;
    const int32_t x = event.position.x;
    // Once set, this stays set for the drag, so the thumb can also be brought back to where it was
    // pressed.
    if (x != pressX) moved = true;
    if (!moved) return false;
    const double old1 = value;
    const double old2 = value2;
    const auto clampValue = [this](double& v) {
        if (v < minimum) v = minimum;
        if (v >= maximum) v = maximum;
    };
    if (!dualValue || dragState == kFirstThumb) {
        dragPosition1 = x + grabOffset1;
        DragTo(1);
        clampValue(value);
        // In a linked pair the dragged thumb stops at the other one instead of pushing it.
        if (dualValue && !independentValues && value > value2) value = value2;
        // The dragged thumb keeps its value; the other is pulled along when the gap exceeds the
        // spread.
        PullWithinSpread(true);
    } else if (dragState == kSecondThumb) {
        dragPosition2 = x + grabOffset1;
        DragTo(2);
        clampValue(value2);
        if (dualValue && !independentValues && value2 < value) value2 = value;
        PullWithinSpread(false);
    } else if (dragState == kBothThumbs) {
        // The distance at the start of the step is kept when the pair hits an end: on a range of 0
        // to 100, 20 and 50 dragged past the left end become 0 and 30, past the right end 70 and
        // 100.
        const double delta = old2 - old1;
        dragPosition1 = x + grabOffset1;
        dragPosition2 = x + grabOffset2;
        DragTo(1);
        DragTo(2);
        if (delta >= 0.0) {
            if (value <= minimum) {
                value = minimum;
                value2 = minimum + delta;
            } else if (value2 >= maximum) {
                value2 = maximum;
                value = maximum - delta;
            }
        } else {
            // With independent values the first may be the larger one; delta is then negative and
            // the ends swap roles.
            if (value >= maximum) {
                value = maximum;
                value2 = maximum + delta;
            } else if (value2 <= minimum) {
                value2 = minimum;
                value = minimum - delta;
            }
        }
    }
    mouseX = x;
    // A move that leaves both values as they were causes no redraw and no notice.
    if (value == old1 && value2 == old2) return false;
    Redraw();
    UpdateFields();
    NotifyDragStep(*this);
    return false;
}

bool qvSlider::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    dragState = kNoDrag;
    const bool wasSuppressed = suppressClick;
    // The click is suppressed only during the base's release, and the earlier setting is put back,
    // so the notice below is decided here alone.
    SetSuppressClick(true);
    qvControl::OnMouseUp(event);
    SetSuppressClick(wasSuppressed);
    // If drag steps are being reported, the parent already has the last value; otherwise this is
    // the one notice with the result.
    if (!ReportsDragStep(event.shift)) NotifyParent(kClick, qvEvent::kOther);
    return false;
}

// ---- Drawing ----------------------------------------------------------------------------

void qvSlider::ComputeLabelWidth(HDC dc) {
    if (labelMode == 0)
        labelWidth = GetTitle()[0] == '\0' ? 6 : MeasureLabel(dc, GetTitle(), 0).cx + 10;
    else if (labelMode == 1)
        labelWidth = 10;
}

void qvSlider::DrawThumb(HDC dc, int32_t which) {
    const int32_t x = ValueToPixel(which);
    const int32_t left = ThumbLeft(which);
    const int32_t right = ThumbRight(which);
    const int32_t base = ThumbBase();
    const int32_t y = TrackY();
    // The held thumb is drawn darker, and the second is darker than the first so that the two can
    // be told apart.
    uint32_t grey = which == 2 ? (dragState == kSecondThumb ? 0x6060 : 0x8080)
                               : (dragState == kFirstThumb ? 0xC4C4 : 0xE4E4);
    FilledPolygon(dc, GreyRef(grey), PresetRef(6), {{x, y}, {left - 1, base + 1}, {right + 1, base + 1}, {x, y}});
    if (thumbsBelow)
        PenPath(dc, PresetRef(5), {{left + 1, base + 1}, {right + 1, base + 1}});
    else
        PenPath(dc, PresetRef(5), {{left, base}, {right + 2, base}});
}

void qvSlider::DrawRangeHandle(HDC dc) {
    // The same midpoint as in the hit test of OnMouseDown; the two have to change together.
    const int32_t mx = (ValueToPixel(1) + ValueToPixel(2)) / 2;
    const int32_t y = TrackY();
    FrameBox(dc, mx - 2, y - 3, mx + 2, y + 5, RGB(0, 0, 0));
    const bool held = IsMouseDown() && dragState == kBothThumbs;
    FillBox(dc, mx - 1, y - 2, mx + 1, y + 4, held ? RGB(0x80, 0x80, 0x80) : RGB(0xCC, 0xCC, 0xCC));
    PenPath(dc, RGB(0xA0, 0xA0, 0xA0), {{mx + 2, y - 2}, {mx + 2, y + 5}, {mx - 2, y + 5}});
}

bool qvSlider::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    FillBox(dc, local.left, local.top, local.right, local.bottom, PresetRef(1));
    PaintInheritedBackground(dc);
    // Has to come before the track and thumbs, which are placed from this width.
    if (labelWidth < 0) ComputeLabelWidth(dc);
    // Scales a 16-bit colour channel to 8 bits: 65535 / 257 is 255.
    const int level = qvColor(3).GetRed() / 257;
    const COLORREF textColor = IsDisabled() ? RGB(level, level, level) : RGB(0, 0, 0);
    const auto formatValue = [this](double v) {
        if (decimals == 0) return std::to_string(static_cast<int64_t>(v));
        return FormatDecimals(v, decimals);
    };
    if (labelMode == 0) {
        DrawLabel(dc, GetTitle(), RECT{local.left, local.top, local.right, local.bottom}, 0, textColor,
                  DT_VCENTER | DT_SINGLELINE);
    } else if (labelMode == 1) {
        RECT text{labelWidth - 4, local.top, local.right, local.bottom};
        std::string line = GetTitle();
        // Without fields the numbers are written into the label itself, the second one near the
        // right edge.
        if (field1 == nullptr) line += ": " + formatValue(value);
        DrawLabel(dc, line.c_str(), text, 0, textColor, DT_WORDBREAK);
        if (field1 == nullptr && dualValue) {
            RECT second{text.left + local.GetWidth() - 30, text.top, text.right + local.GetWidth() - 30, text.bottom};
            DrawLabel(dc, formatValue(value2).c_str(), second, 0, textColor, DT_WORDBREAK);
        }
    }
    ShowFieldValues();
    PenPath(dc, RGB(0, 0, 0), {{TrackLeft(), TrackY()}, {TrackRight() + 1, TrackY()}});
    // A disabled slider shows its track without thumbs.
    if (!IsDisabled()) {
        if (dualValue) {
            if (rangeDrag) DrawRangeHandle(dc);
            // The second thumb is drawn before the first, so where they overlap the first lies on
            // top.
            DrawThumb(dc, 2);
        }
        DrawThumb(dc, 1);
    }
    return true;
}
