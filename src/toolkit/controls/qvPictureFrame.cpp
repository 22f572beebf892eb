/*
 * Shows a private copy of a picture inside a coloured frame and lets a click select it. Mouse
 * releases go through Select, which brackets the state change with two notices, and drawing then
 * takes ring colour and count from the selected flag. Without a source picture it holds a black
 * one of its own.
 */
#include "toolkit/controls/qvPictureFrame.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

namespace {

const qvColor kSelectionRed(54066, 6946, 6291, qvColor::kModelRGB);

}  // namespace

qvPictureFrame::qvPictureFrame(const qvRect& frame, qvWindow* parent, int32_t id)
    : qvControl(frame, parent, "", id) {
    Create();
    SetPicture(nullptr);
}

qvPictureFrame::~qvPictureFrame() = default;

void qvPictureFrame::Init() {
    qvControl::Init();
    frameWidth = 1;
    selected = false;
    selectable = true;
}

void qvPictureFrame::SetPicture(const qvPicture* source) {
    picture.reset();
    if (source != nullptr) {
        picture = std::make_unique<qvPicture>(*source);
    } else {
        picture = std::make_unique<qvPicture>(frame.GetWidth(), frame.GetHeight(), 24);
        picture->FillRGB(0.0, 0.0, 0.0);
    }
    Redraw();
}

void qvPictureFrame::SetSelected(bool flag, bool notify) {
    if (!selectable) return;
    selected = flag;
    Redraw();
    if (notify) NotifyParent(kDoubleClicked, qvEvent::kOther);
}

void qvPictureFrame::Select() {
    if (!selectable) return;
    // Sent before the flag changes, so a parent that asks during this notice still sees the old
    // state.
    NotifyParent(kSelecting, qvEvent::kOther);
    selected = true;
    Redraw();
    NotifyParent(kSelected, qvEvent::kOther);
}

bool qvPictureFrame::OnMouseUp(qvEvent&) {
    Select();
    return true;
}

bool qvPictureFrame::OnDoubleClick(qvEvent& event) {
    // This notice goes out even when the frame is not selectable; the release handling after it
    // then selects only if allowed.
    NotifyParent(kDoubleClicked, qvEvent::kOther);
    return OnMouseUp(event);
}

bool qvPictureFrame::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    qvRect r;
    GetLocalBounds(r);
    FillBox(dc, r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
    if (picture != nullptr && picture->HasPixels()) picture->Draw(canvas.Device(), 0, 0, r.GetWidth());
    const COLORREF ring = ColorRef(selected ? kSelectionRed : frameColor);
    // Each ring lies one pixel further in: a frame width of 1 gives one ring, or three at insets
    // 0, 1 and 2 while selected.
    for (int32_t i = 0; i < RingCount(); ++i) FrameBox(dc, r.left + i, r.top + i, r.right - i, r.bottom - i, ring);
    return true;
}
