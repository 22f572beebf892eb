/*
 * Steps the number in a bound edit field when the upper or lower half of a picture button is
 * pressed. The press picks the half, adds the matching step to the field and posts three notices
 * to the parent under the field's secondary id; the release only clears the pressed look. Drawing
 * reads the same half to choose a picture, and crosses the button out when there are no pixels to
 * show.
 */
#include "toolkit/controls/qvScrollButton.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include <cstdlib>
#include <string>

qvScrollButton::qvScrollButton(const qvRect& frame, qvWindow* parent, int32_t id, qvEditField* boundField,
                               double up, double down, double shiftUp, double shiftDown)
    : qvPictureButton(frame, parent, id),
      upStep(up),
      downStep(down),
      shiftUpStep(shiftUp),
      shiftDownStep(shiftDown),
      field(boundField) {}

qvScrollButton::~qvScrollButton() { FreeOwnedPictures(); }

void qvScrollButton::Init() {
    qvPictureButton::Init();
    pressedHalf = kNoHalf;
}

// Clearing each pointer after its delete lets this run again without deleting twice; the base
// frees its own pictures last.
void qvScrollButton::FreeOwnedPictures() {
    delete upPressedPicture;
    upPressedPicture = nullptr;
    delete downPressedPicture;
    downPressedPicture = nullptr;
    qvPictureButton::FreeOwnedPictures();
}

// The stored number stands for the loaded picture: the same number keeps the object, another one
// deletes it before loading, and 0 leaves none.
static void ReplacePicture(int32_t number, int32_t& stored, qvPicture*& picture) {
    if (number == stored) return;
    delete picture;
    picture = nullptr;
    stored = number;
    if (number != 0) picture = new qvPicture(number);
}

void qvScrollButton::SetUpPressedPicture(int32_t number) {
    ReplacePicture(number, upPressedNumber, upPressedPicture);
    Redraw();
}

void qvScrollButton::SetDownPressedPicture(int32_t number) {
    ReplacePicture(number, downPressedNumber, downPressedPicture);
    Redraw();
}

// Changes the look only; the field is stepped in OnMouseDown.
void qvScrollButton::PressUp() {
    pressedHalf = kUpperHalf;
    Redraw();
}

void qvScrollButton::PressDown() {
    pressedHalf = kLowerHalf;
    Redraw();
}

bool qvScrollButton::OnMouseDown(qvEvent& event) {
    if (IsDisabled()) return true;
    if (field == nullptr) return false;
    std::string text = field->GetText();
    if (text.size() >= 2 && text.front() == '(' && text.back() == ')') {
        // A value shown in parentheses becomes a plain value.
        field->SetDouble(std::atof(text.substr(1, text.size() - 2).c_str()));
    } else if (text.empty() || !((text[0] >= '0' && text[0] <= '9') || text[0] == '-' || text[0] == '.')) {
        // Text that does not start like a number is left alone: no half is pressed and no notice
        // goes out.
        return false;
    }
    // The middle row counts as upper: with a height of 16, y = 8 steps up and y = 9 steps down.
    pressedHalf = event.position.y > frame.GetHeight() / 2 ? kLowerHalf : kUpperHalf;
    Redraw();
    const double step = pressedHalf == kUpperHalf ? (event.shift ? shiftUpStep : upStep)
                                                  : (event.shift ? shiftDownStep : downStep);
    // Down steps are added too, so they have to be negative: 5 with a down step of -1 becomes 4.
    field->SetDouble(field->GetDouble() + step);
    if (parent != nullptr && !IsDisabled()) {
        const int32_t id = field->GetSecondaryId();
        parent->PostNotify(id, kBeforeChangeValue, qvEvent::kOther);
        parent->PostNotify(id, qvEditField::kTakenValue, qvEvent::kOther);
        parent->PostNotify(id, kClick, qvEvent::kOther);
    }
    return false;
}

bool qvScrollButton::OnMouseUp(qvEvent&) {
    if (IsDisabled()) return true;
    pressedHalf = kNoHalf;
    Redraw();
    return false;
}

bool qvScrollButton::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    qvPicture* picture = pictures[kNormal];
    if (IsDisabled())
        picture = pictures[kDisabled];
    else if (pressedHalf == kUpperHalf && upPressedPicture != nullptr)
        picture = upPressedPicture;
    else if (pressedHalf == kLowerHalf && downPressedPicture != nullptr)
        picture = downPressedPicture;
    // A disabled button without a picture of its own looks like the normal one.
    if (picture == nullptr) picture = pictures[kNormal];
    if (picture != nullptr && picture->HasPixels()) {
        DrawPictureAt(dc, *picture, 0, 0);
        return true;
    }
    // Without any picture the button is crossed out.
    const int w = frame.GetWidth();
    const int h = frame.GetHeight();
    PenPath(dc, RGB(0, 0, 0), {{0, 0}, {w, h}}, 2);
    PenPath(dc, RGB(0, 0, 0), {{w, 0}, {0, h}}, 2);
    return true;
}
