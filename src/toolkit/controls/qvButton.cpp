/*
 * Draws a bevelled push button with a centred label and leaves click tracking to the control base.
 * The constructor copies the optional face colour and derives a darker pressed one from it; Draw
 * picks between them, or between two standard shades, by the mouse and disabled state.
 */
#include "toolkit/controls/qvButton.h"

#include "toolkit/controls/ControlPaint.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"

qvButton::qvButton(const qvRect& frame, qvWindow* parent, const char* label, int32_t id, bool large,
                   const qvColor* face)
    : qvControl(frame, parent, label, id), largeLabel(large) {
    if (face != nullptr) {
        faceColor = std::make_unique<qvColor>(*face);
        // The pressed face has three quarters of each channel, with the fraction cut off: 65535
        // gives 49151.
        const auto scaled = [](uint16_t channel) { return static_cast<uint16_t>(channel * 0.75); };
        pressedFaceColor = std::make_unique<qvColor>(scaled(face->GetRed()), scaled(face->GetGreen()),
                                                     scaled(face->GetBlue()), qvColor::kModelRGB);
    }
    Create();
}

qvButton::~qvButton() = default;

void qvButton::SetLabel(const char* text) {
    SetTitle(text);
    Redraw();
}

bool qvButton::OnDoubleClick(qvEvent& event) {
    // The second press of a double click counts as a second click over the button.
    OnMouseUp(event);
    return true;
}

bool qvButton::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect local;
    GetLocalBounds(local);
    const int l = local.left, t = local.top, r = local.right, b = local.bottom;
    if (faceColor != nullptr) {
        FillBox(dc, l, t, r, b, ColorRef(*faceColor));
    } else {
        FillBox(dc, l, t, r, b, PresetRef(1));
        PaintInheritedBackground(dc);
    }
    // A disabled button is drawn raised even if the mouse is held on it, and it gets no bevel
    // lines.
    const bool down = IsHighlightedAndDown() && !IsDisabled();
    const COLORREF outline = IsDisabled() ? GetShadeColorRef(7) : RGB(0x40, 0x40, 0x40);
    COLORREF face = faceColor != nullptr ? ColorRef(*faceColor) : GetShadeColorRef(2);
    if (down) face = pressedFaceColor != nullptr ? ColorRef(*pressedFaceColor) : GetShadeColorRef(9);
    HBRUSH brush = CreateSolidBrush(face);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Rectangle(dc, l, t, r, b);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
    if (!IsDisabled()) {
        const COLORREF light = down ? GetShadeColorRef(10) : RGB(255, 255, 255);
        const COLORREF dark = down ? GetShadeColorRef(7) : GetShadeColorRef(8);
        // Polyline leaves out the end pixel, so this path stops at r - 2, inside the outline. The
        // dark path comes second and takes the shared lower-left corner, while its own omitted end
        // leaves the upper-right corner light.
        PenPath(dc, light, {{l + 1, b - 2}, {l + 1, t + 1}, {r - 1, t + 1}});
        PenPath(dc, dark, {{l + 1, b - 2}, {r - 2, b - 2}, {r - 2, t + 1}});
    }
    const int32_t kind = largeLabel ? 2 : 0;
    // The height of one line is used to centre the label by hand, since DT_VCENTER works only with
    // single-line text. With a height of 24 and a line of 14, top is 5 and the text rectangle runs
    // from 4 to 19.
    const int cy = MeasureLabel(dc, "X", kind).cy;
    const int top = t + (b - cy - t) / 2;
    DrawLabel(dc, GetTitle(), RECT{l, top - 1, r, top + cy}, kind, IsDisabled() ? PresetRef(3) : RGB(0, 0, 0),
              DT_CENTER | DT_WORDBREAK);
    return true;
}
