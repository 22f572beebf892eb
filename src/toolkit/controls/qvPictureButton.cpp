/*
 * Draws image buttons from pictures looked up by number and turns mouse presses and releases into
 * parent notifications. The setters fill per-slot number and picture arrays and ask for a redraw;
 * Draw then picks one slot from the disabled, pressed and hover state and paints it over the
 * inherited background. The first button centres its picture and reports a release only while
 * highlighted, whereas the three-state one paints at its corner and reports each release. In both,
 * notifyOnPress moves the click from release to press, so one press and release never sends it
 * twice.
 */
#include "toolkit/controls/qvPictureButton.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

qvPictureButton::qvPictureButton(const qvRect& frame, qvWindow* parent, int32_t id, int32_t dragKind, int32_t x,
                                 int32_t y, int32_t width, int32_t height)
    : qvDragCtl(frame, parent, "", id, dragKind), offsetX(x), offsetY(y), boxWidth(width), boxHeight(height) {
    Create();
}

// Within a destructor the virtual call runs this class's version, even where a derived class
// overrides it.
qvPictureButton::~qvPictureButton() { FreeOwnedPictures(); }

void qvPictureButton::Init() {
    qvDragCtl::Init();
    ownsNormalPicture = false;
    pressedState = 0;
    for (int32_t i = 0; i < 6; ++i) {
        numbers[i] = 0;
        pictures[i] = nullptr;
    }
    offsetX = offsetY = boxWidth = boxHeight = 0;
}

// Only the normal slot can be owned; the other slots hold shared pictures and must not be deleted
// here. Nulling the pointer makes a second call harmless.
void qvPictureButton::FreeOwnedPictures() {
    if (ownsNormalPicture && pictures[kNormal] != nullptr) {
        delete pictures[kNormal];
        pictures[kNormal] = nullptr;
    }
}

void qvPictureButton::SetPicture(int32_t slot, int32_t number) {
    if (numbers[slot] == number) return;
    // The hook runs while the slot still holds its old number and picture, so an override can
    // inspect them. Number 0 then empties the slot.
    ReleaseStatePicture(slot);
    numbers[slot] = number;
    pictures[slot] = number != 0 ? GetSharedPicture(number) : nullptr;
    Redraw();
}

void qvPictureButton::SetButtonKind(int32_t newKind) {
    kind = newKind;
    Redraw();
}

void qvPictureButton::Press() {
    pressedState = 1;
    Redraw();
}

void qvPictureButton::Release() {
    pressedState = 0;
    Redraw();
}

// A pressedState other than 0 or 1 is left as it is, without a redraw.
void qvPictureButton::TogglePressed() {
    if (pressedState == 0)
        Press();
    else if (pressedState == 1)
        Release();
}

// Disabled outranks the latched press, which outranks hover. An empty slot falls back to the
// normal picture, so a disabled button with no disabled picture looks normal; -1 results only if
// the normal slot is empty too.
int32_t qvPictureButton::StatePictureSlot() const {
    int32_t slot = kNormal;
    if (IsDisabled()) {
        slot = kDisabled;
    } else if (pressedState == 1) {
        slot = IsHighlighted() && pictures[kPressedHover] != nullptr ? kPressedHover : kPressed;
    } else if (IsHighlighted()) {
        slot = IsHighlightedAndDown() ? kHoverDown : kHover;
        if (pictures[slot] == nullptr) slot = kHover;
    }
    if (pictures[slot] == nullptr) slot = kNormal;
    return pictures[slot] != nullptr ? slot : -1;
}

qvPoint qvPictureButton::PicturePosition(int32_t width, int32_t height) const {
    int32_t areaWidth = frame.GetWidth();
    int32_t areaHeight = frame.GetHeight();
    // One positive box dimension is enough to replace both frame dimensions, so a box of 60 by 0
    // centres vertically on a height of 0.
    if (boxWidth > 0 || boxHeight > 0) {
        areaWidth = boxWidth;
        areaHeight = boxHeight;
    }
    // The offset is added before truncation toward zero. A 20 by 20 picture in a 100 by 40 frame
    // with offset 3, 0 lands at 43, 10.
    return qvPoint(static_cast<int32_t>((areaWidth - width) * 0.5 + offsetX),
                   static_cast<int32_t>((areaHeight - height) * 0.5 + offsetY));
}

void qvPictureButton::DrawStatePicture(HDC dc) {
    const int32_t slot = StatePictureSlot();
    // The slot test must come first, since -1 is no valid index.
    if (slot < 0 || !pictures[slot]->HasPixels()) return;
    const qvPicture& picture = *pictures[slot];
    const qvPoint at = PicturePosition(picture.GetWidth(), picture.GetHeight());
    DrawPictureAt(dc, picture, at.x, at.y);
}

bool qvPictureButton::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    DrawStatePicture(dc);
    return true;
}

void qvPictureButton::SendClick() {
    if (GetAuxFlag()) NotifyParent(kBeforeChangeValue, qvEvent::kOther);
    NotifyParent(kClick, qvEvent::kOther);
}

bool qvPictureButton::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return true;
    qvDragCtl::OnMouseDown(event);
    if (notifyOnPress) SendClick();
    OnMouseMove(event);
    return false;
}

bool qvPictureButton::OnMouseUp(qvEvent& event) {
    // Read before the base handler runs, so the decision rests on the state at the moment of
    // release.
    const bool over = IsHighlighted();
    const bool wasSuppressed = suppressClick;
    SetSuppressClick(true);
    qvDragCtl::OnMouseUp(event);
    // Restores the earlier value instead of clearing it, so suppression set elsewhere survives the
    // release.
    SetSuppressClick(wasSuppressed);
    if (!over || notifyOnPress) {
        Redraw();
        return false;
    }
    SendClick();
    return false;
}

// The release logic runs first, so a double click over the button can send kClick before
// kDoubleClickValue. A userValue of 0 turns the second notification off.
bool qvPictureButton::OnDoubleClick(qvEvent& event) {
    OnMouseUp(event);
    if (userValue != 0) NotifyParent(kDoubleClickValue, qvEvent::kOther);
    return false;
}

// ---- Three-state picture button ---------------------------------------------------------

qvTriPictureButton::qvTriPictureButton(const qvRect& frame, qvWindow* parent, int32_t id)
    : qvDragCtl(frame, parent, "", id, 0) {
    Create();
}

void qvTriPictureButton::Init() {
    qvDragCtl::Init();
    kind = 3;
    state = 0;
    for (int32_t i = 0; i < 4; ++i) {
        numbers[i] = 0;
        pictures[i] = nullptr;
    }
}

void qvTriPictureButton::SetPicture(int32_t slot, int32_t number) {
    if (numbers[slot] == number) return;
    ReleaseStatePicture(slot);
    numbers[slot] = number;
    pictures[slot] = number != 0 ? GetSharedPicture(number) : nullptr;
    Redraw();
}

void qvTriPictureButton::SetButtonKind(int32_t newKind) {
    kind = newKind;
    Redraw();
}

void qvTriPictureButton::SetState(int32_t newState) {
    state = newState;
    Redraw();
}

void qvTriPictureButton::AdvanceState() {
    if (state >= 0 && state <= 2) state = (state + 1) % 3;
    Redraw();
}

// Slot numbers do not match state numbers: state 0 lives in slot 2 and state 1 in slot 0. Any
// state outside 1 and 2, such as 7, shows the state 0 picture, which also stands in for an empty
// slot.
qvPicture* qvTriPictureButton::StatePicture() const {
    qvPicture* chosen = nullptr;
    if (IsDisabled())
        chosen = pictures[kDisabledSlot];
    else if (state == 1)
        chosen = pictures[kStateOne];
    else if (state == 2)
        chosen = pictures[kStateTwo];
    else
        chosen = pictures[kStateZero];
    return chosen != nullptr ? chosen : pictures[kStateZero];
}

bool qvTriPictureButton::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    const qvPicture* picture = StatePicture();
    if (picture != nullptr && picture->HasPixels()) DrawPictureAt(dc, *picture, 0, 0);
    return true;
}

bool qvTriPictureButton::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return true;
    qvDragCtl::OnMouseDown(event);
    if (notifyOnPress) {
        if (GetAuxFlag()) NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        NotifyParent(kClick, qvEvent::kOther);
    }
    return false;
}

bool qvTriPictureButton::OnMouseUp(qvEvent& event) {
    const bool wasSuppressed = suppressClick;
    SetSuppressClick(true);
    qvDragCtl::OnMouseUp(event);
    SetSuppressClick(wasSuppressed);
    if (!notifyOnPress) {
        if (GetAuxFlag()) NotifyParent(kBeforeChangeValue, qvEvent::kOther);
        NotifyParent(kClick, qvEvent::kOther);
    }
    return false;
}
