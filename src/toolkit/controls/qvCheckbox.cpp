/*
 * Implements a two-state control that looks like a check box or a radio button. The constructor
 * lays out the box and label once, and Draw and the getters reuse those rectangles. The mouse
 * handlers add to the base's tracking: a release over the control flips the state, redraws, and
 * then notifies the parent. Nothing here unchecks other radio buttons, so whoever uses a group
 * must do that.
 */
#include "toolkit/controls/qvCheckbox.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"

qvCheckbox::qvCheckbox(const qvRect& frame, qvWindow* parent, const char* text, int32_t id, bool onLeft,
                       bool isRadio, const qvColor* background, bool large)
    : qvControl(frame, parent, nullptr, id),
      label(text != nullptr ? text : ""),
      boxOnLeft(onLeft),
      radio(isRadio),
      hasColor(background != nullptr),
      largeLabel(large) {
    if (background != nullptr) color = *background;
    Create();
    qvRect local;
    GetLocalBounds(local);
    box = qvRect(0, 0, kBoxSize, kBoxSize);
    // Centres the box vertically, then lowers it by one pixel: in a control 21 high, (21 - 13) / 2
    // + 1 puts its top at 5.
    box.Offset(0, local.top + (local.GetHeight() - kBoxSize) / 2 + 1);
    labelRect = local;
    if (boxOnLeft) {
        labelRect.left = box.right + 2;
    } else {
        // With a width of 100 the box moves to 87 and the label ends at 85, keeping the same gap
        // of 2 as on the left.
        box.Offset(local.GetWidth() - kBoxSize, 0);
        labelRect.right = box.left - 2;
    }
    labelRect.top += 2;
}

void qvCheckbox::Init() {
    qvControl::Init();
    checked = false;
    label.clear();
    boxOnLeft = true;
}

void qvCheckbox::Check() {
    checked = true;
    Redraw();
}

void qvCheckbox::Uncheck() {
    checked = false;
    Redraw();
}

void qvCheckbox::SetLabel(const char* text) {
    label = text != nullptr ? text : "";
    Redraw();
}

bool qvCheckbox::HandleEvent(qvEvent& event) {
    // An event from a child goes up under this control's id, so the parent sees the check box as
    // its source.
    event.id = GetId();
    return parent != nullptr ? parent->HandleEvent(event) : true;
}

bool qvCheckbox::OnMouseMove(qvEvent& event) {
    if (IsDisabled()) return false;
    return qvControl::OnMouseMove(event);
}

bool qvCheckbox::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return false;
    qvControl::OnMouseDown(event);
    // The press is also handled as a move, except on a radio button that is already checked, where
    // a click changes nothing.
    if (!(radio && checked)) OnMouseMove(event);
    return false;
}

bool qvCheckbox::OnMouseUp(qvEvent& event) {
    if (IsDisabled()) return false;
    const bool wasSuppressed = suppressClick;
    // A checked radio button stays checked. The base still handles the release, but with its click
    // suppressed, and the earlier setting is then restored.
    if (radio && checked) {
        SetSuppressClick(true);
        qvControl::OnMouseUp(event);
        SetSuppressClick(wasSuppressed);
        return false;
    }
    // Read before the base handles the release, since it decides below whether the click counts.
    const bool over = IsHighlighted();
    SetSuppressClick(true);
    qvControl::OnMouseUp(event);
    SetSuppressClick(wasSuppressed);
    // The state flips before either notice, so IsChecked already returns the new value when the
    // parent gets the first one.
    if (over) checked = !checked;
    Redraw();
    if (over) {
        NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        NotifyParent(kClick, qvEvent::kOther);
    }
    return false;
}

bool qvCheckbox::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    // With its own colour the fill comes last and covers the inherited background; without one the
    // inherited background is painted last.
    if (hasColor) {
        PaintInheritedBackground(dc);
        FillBox(dc, local.left, local.top, local.right, local.bottom, ColorRef(color));
        SetBkColor(dc, ColorRef(color));
    } else {
        FillBox(dc, local.left, local.top, local.right, local.bottom, PresetRef(1));
        PaintInheritedBackground(dc);
    }
    const bool held = IsMouseDown() && IsHighlighted();
    // States 0 and 1 are unchecked, 2 and 3 checked; the odd ones mean the mouse is held over the
    // control. Only the square box uses this, as the radio look depends on checked alone.
    const int32_t state = checked ? (held ? 3 : 2) : (held ? 1 : 0);
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    if (!radio) {
        const RECT inner{l + 3, t + 2, r - 1, b - 2};
        FillBox(dc, inner.left, inner.top, inner.right, inner.bottom, PresetRef(state == 0 || state == 2 ? 10 : 7));
        if (state >= 2)
            PenPath(dc, RGB(0, 0, 0),
                    {{inner.left + 1, inner.top + 3}, {inner.left + 3, inner.bottom - 2}, {inner.right - 1, inner.top + 1}},
                    2);
        // The frame follows the well because its innermost lines run over the well's first row and
        // column.
        PenPath(dc, PresetRef(10), {{l + 3, b - 1}, {r, b - 1}, {r, t}});
        PenPath(dc, PresetRef(7), {{r - 1, t + 1}, {l + 2, t + 1}, {l + 2, b}});
        PenPath(dc, PresetRef(8), {{l + 3, b - 2}, {r - 1, b - 2}, {r - 1, t + 1}});
        PenPath(dc, PresetRef(6), {{r - 2, t + 2}, {l + 3, t + 2}, {l + 3, b - 1}});
    } else {
        // Two bevelled rings (upper-left dark, lower-right light), then the white well.
        const int w = box.GetWidth();
        // Each ellipse covers most of the one before, so only a thin crescent of each ring stays
        // visible. The final dot is inset by 4 on each side, which leaves 5 of the 13 pixels.
        FilledEllipse(dc, PresetRef(7), PresetRef(7), l, t, l + w, t + w);
        FilledEllipse(dc, PresetRef(10), PresetRef(10), l + 1, t + 1, l + w, t + w);
        FilledEllipse(dc, PresetRef(8), PresetRef(8), l + 1, t + 1, l + w - 1, t + w - 1);
        FilledEllipse(dc, RGB(255, 255, 255), RGB(255, 255, 255), l + 2, t + 2, r - 2, b - 2);
        if (checked) FilledEllipse(dc, RGB(0, 0, 0), RGB(0, 0, 0), l + 4, t + 4, r - 4, b - 4);
    }
    RECT text{labelRect.left, labelRect.top, labelRect.right, labelRect.bottom};
    DrawLabel(dc, label.c_str(), text, largeLabel ? 2 : 0, IsDisabled() ? RGB(0x80, 0x80, 0x80) : RGB(0, 0, 0),
              DT_VCENTER | DT_WORDBREAK);
    return true;
}
