/*
 * Implements a pane that folds between an open and a closed rectangle, and the factories that
 * build the controls put into it. The pressed state of the twirl button is the record of being
 * expanded; `openFrame` and `closedFrame` hold the two rectangles, and `Expand` and `Collapse`
 * apply one of them. Added controls are windows inside `contents`, whose events go straight to the
 * pane, but the pane keeps them in `children` and deletes them. An Add method calls a factory and
 * passes the result through `Adopt`, which colours and records it. `qvTransform` uses some of the
 * same factories for its own children.
 */
#include "toolkit/controls/qvTwirlyPane.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTransform.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"

#include <new>

namespace {
const qvColor kContentsGrey(32767, 32767, 32767, qvColor::kModelRGB);
const qvColor kFrameDark(26214, 26214, 26214, qvColor::kModelRGB);
const qvColor kFrameLight(39321, 39321, 39321, qvColor::kModelRGB);
const qvColor kCaptionBoxGrey(53456, 53456, 53456, qvColor::kModelRGB);

// Turns a position and size into edges: `Sized(15, 0, 100, 14)` has right edge 115 and bottom edge
// 14.
qvRect Sized(int32_t x, int32_t y, int32_t w, int32_t h) { return qvRect(x, y, x + w, y + h); }

qvRect WithHeight(const qvRect& r, int32_t height) { return qvRect(r.left, r.top, r.right, r.top + height); }
}  // namespace

// ---- Contents ---------------------------------------------------------------------------

qvTwirlyPaneContents::qvTwirlyPaneContents(const qvRect& frame, qvTwirlyPane* pane)
    : qvTabbedWindow(frame, pane, "") {}

// Controls in the pane have this window as their parent, so it relays their events to the pane,
// where the twirl and the forwarding are handled.
bool qvTwirlyPaneContents::HandleEvent(qvEvent& event) {
    return parent != nullptr ? parent->HandleEvent(event) : true;
}

bool qvTwirlyPaneContents::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return false;
    PaintBackground(canvas.Device(), false);
    // The cast holds because the constructor accepts only a `qvTwirlyPane` as parent.
    auto* pane = static_cast<qvTwirlyPane*>(parent);
    if (pane != nullptr && pane->IsExpanded()) pane->DrawContents(dc);
    return false;
}

// ---- Pane -------------------------------------------------------------------------------

qvTwirlyPane::qvTwirlyPane(const qvRect& frame, qvWindow* parent, int32_t id, const char* title, bool open,
                           bool isBoxed, int32_t closed)
    : qvControl(frame, parent, title, id), idCopy(id), boxed(isBoxed), forwardCommands(!isBoxed) {
    Create();
    Hide();
    // The `closed` argument counts only for a boxed pane; an unboxed one folds down to its header.
    closedHeight = boxed ? closed : kHeaderHeight;
    contents = new qvTwirlyPaneContents(ContentsFrame(frame.GetWidth(), frame.GetHeight()), this);
    contents->SetBackgroundColor(kContentsGrey, false);
    contents->Create();
    // Both rectangles share left, top and width and must be set before `Expand` or `Collapse` runs
    // below, since those apply them to the window.
    closedFrame = WithHeight(frame, closedHeight);
    openFrame = frame;
    // A boxed pane has no header, so its twirl sits inside `contents` and its clicks arrive
    // through that window. An unboxed pane carries the twirl and a caption itself, above
    // `contents`.
    if (boxed) {
        twirl = new qvPictureButton(Sized(1, 3, kTwirlSize, kTwirlSize), contents, kTwirlId);
        twirl->SetNormalPicture(20636);
        twirl->SetPressedPicture(20637);
    } else {
        twirl = new qvPictureButton(Sized(0, 0, kTwirlSize, kTwirlSize), this, kTwirlId);
        twirl->SetNormalPicture(1073);
        twirl->SetPressedPicture(1075);
        caption = new qvCaption(Sized(15, 0, frame.GetWidth() - 10, 14), this, title, 0, qvCaption::kAlignNone, nullptr,
                                true);
    }
    twirl->SetButtonKind(5);
    if (open) {
        twirl->Press();
        // No notice is sent during construction; the parent hears only of later changes.
        Expand(false);
    } else {
        // `Collapse` does not touch the twirl, so it is released here for `IsExpanded` to answer
        // false.
        twirl->Release();
        Collapse(false);
    }
}

// `contents` goes last, because the added controls, and the twirl of a boxed pane, are windows
// inside it.
qvTwirlyPane::~qvTwirlyPane() {
    delete twirl;
    delete caption;
    for (auto it = children.rbegin(); it != children.rend(); ++it) delete *it;
    delete contents;
}

// Boxed, a 200 by 100 pane gives (1, 1, 199, 99), leaving one pixel on each side for the border.
// Unboxed, the area runs from x 5 to width - 5, just inside the vertical lines that `Draw` puts at
// 4 and width - 5.
qvRect qvTwirlyPane::ContentsFrame(int32_t width, int32_t height) const {
    return boxed ? Sized(1, 1, width - 2, height - 2) : Sized(5, kHeaderHeight, width - 10, height - 16);
}

// `contents` is created before the twirl and asks this when it draws, hence the null test.
bool qvTwirlyPane::IsExpanded() const { return twirl != nullptr && twirl->IsPressed(); }

void qvTwirlyPane::Expand(bool notify) {
    twirl->Press();
    // Only a boxed pane resizes `contents` when it folds, to stay one pixel inside the border at
    // either height.
    if (boxed)
        contents->SetFrame(qvRect(1, 1, openFrame.GetWidth() - 1, openFrame.GetHeight() - 1));
    // The base version is called on purpose: the pane's own `SetFrame` would also recompute the
    // stored rectangles.
    qvWindow::SetFrame(openFrame);
    MarkDirty();
    if (notify && parent != nullptr) parent->PostNotify(idCopy, kClick, qvEvent::kOther);
}

void qvTwirlyPane::Collapse(bool notify) {
    if (boxed)
        contents->SetFrame(qvRect(1, 1, closedFrame.GetWidth() - 1, closedFrame.GetHeight() - 1));
    qvWindow::SetFrame(closedFrame);
    MarkDirty();
    if (notify && parent != nullptr) parent->PostNotify(idCopy, kClick, qvEvent::kOther);
}

// Only the stored rectangle changes; the window takes the new height when the closed frame is next
// applied, by `Collapse` or `SetTop`.
void qvTwirlyPane::SetClosedHeight(int32_t height) {
    closedHeight = height;
    closedFrame = WithHeight(closedFrame, height);
}

void qvTwirlyPane::SetOpenHeight(int32_t height) {
    // Remembered apart from `openFrame`, so that a later `SetFrame` on an expanded pane can put
    // this height back.
    openHeight = height;
    openFrame = WithHeight(openFrame, height);
}

void qvTwirlyPane::SetTop(int32_t y) {
    // The shift is measured from the closed frame and applied to both: from top 40 to 100, each
    // moves by 60. A fold after the move therefore stays at the new place.
    const int32_t dy = y - closedFrame.top;
    closedFrame.Offset(0, dy);
    openFrame.Offset(0, dy);
    qvWindow::SetFrame(IsExpanded() ? openFrame : closedFrame);
}

void qvTwirlyPane::SetFrame(const qvRect& rect) {
    qvControl::SetFrame(rect);
    // `contents` must follow here, because the base call resizes only the pane itself.
    contents->SetFrame(ContentsFrame(rect.GetWidth(), rect.GetHeight()));
    closedFrame = WithHeight(rect, closedHeight);
    if (IsExpanded()) {
        openFrame = rect;
        // A height given through `SetOpenHeight` beats the one in `rect`: with 120 set and a
        // `rect` 300 high, the next `Expand` uses 120. A negative `openHeight` means none was set.
        if (openHeight >= 0) openFrame = WithHeight(rect, openHeight);
    }
}

void qvTwirlyPane::HideTwirl(bool collapseFirst) {
    if (collapseFirst) Collapse(true);
    twirl->Hide();
}

void qvTwirlyPane::ShowTwirl(bool expand) {
    twirl->Show();
    // Posts the same click notice to the parent as a user opening the pane.
    if (expand) Expand(true);
}

// Only an unboxed pane has a caption; for a boxed one this and the two setters below do nothing.
void qvTwirlyPane::SetCaptionToolTip(const char* text) {
    if (caption != nullptr) caption->SetToolTip(text, false);
}

void qvTwirlyPane::SetCaptionHelpText(const char* text) {
    if (caption != nullptr) caption->SetHelpText(text, false);
}

void qvTwirlyPane::SetCaptionText(const char* text) {
    if (caption != nullptr) caption->SetText(text);
}

// Searches adopted controls only: not the twirl, the caption, or the fields inside an adopted
// `qvTransform`, which keeps its own list.
qvWindow* qvTwirlyPane::FindChild(int32_t id) const {
    for (qvWindow* child : children)
        if (child->GetId() == id || (child->GetId() == 0 && child->GetSecondaryId() == id)) return child;
    return nullptr;
}

bool qvTwirlyPane::HandleEvent(qvEvent& event) {
    if (event.value == kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    // `kTwirlId` is reserved: an added control with that id would fold the pane instead of
    // reporting its own event.
    if (event.id == kTwirlId) {
        // The button is toggled first and the pane then follows its new state, so the two cannot
        // disagree.
        twirl->TogglePressed();
        if (twirl->IsPressed())
            Expand(true);
        else
            Collapse(true);
        return true;
    }
    // An unboxed pane hands other events to its parent; a boxed one drops them here. The result is
    // false either way, even if the parent handled the event.
    if (forwardCommands && parent != nullptr) parent->HandleEvent(event);
    return false;
}

bool qvTwirlyPane::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    const int32_t w = frame.GetWidth();
    const int32_t h = frame.GetHeight();
    if (boxed) {
        // Dark lines on the top and left with light ones on the bottom and right make the box look
        // sunken.
        PenPath(dc, ColorRef(kFrameDark), {{w, 0}, {0, 0}, {0, h}});
        PenPath(dc, ColorRef(kFrameLight), {{0, h - 1}, {w - 1, h - 1}, {w - 1, 1}});
    } else if (IsExpanded()) {
        // The outline starts at y 14, under the header, and is drawn only while open; a closed
        // unboxed pane shows just its background.
        PenPath(dc, ColorRef(kFrameDark), {{w - 5, 14}, {4, 14}, {4, h - 1}});
        PenPath(dc, ColorRef(kFrameLight), {{4, h - 1}, {w - 5, h - 1}, {w - 5, 15}});
    }
    return true;
}

template <typename T>
T* qvTwirlyPane::Adopt(T* control, bool grey) {
    // A failed factory yields null, which is passed on to the caller but never stored. `FindChild`
    // and the destructor rely on that, as they use the entries without a test.
    if (control == nullptr) return nullptr;
    // Caption boxes pass `grey` as false for the lighter shade; the rest blend with `contents`. On
    // a `qvTransform` the call also recolours its fields, captions and buttons.
    control->SetBackgroundColor(grey ? kContentsGrey : kCaptionBoxGrey, false);
    children.push_back(control);
    return control;
}

qvPictureFrame* qvTwirlyPane::AddPictureFrame(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id) {
    // The parent is `contents`, so the position counts from its corner, not the pane's. The same
    // goes for the other Add methods.
    return Adopt(MakePictureFrame(contents, x, y, width, height, id));
}

qvTransform* qvTwirlyPane::AddTransform(int32_t x, int32_t y, int32_t width, int32_t id, bool withPivot,
                                        bool twoDimensional) {
    return Adopt(MakeTransform(contents, x, y, width, id, withPivot, twoDimensional));
}

qvDirectionKnob* qvTwirlyPane::AddDirectionKnob(int32_t x, int32_t y, int32_t id, const char* label,
                                                double firstAngle, double secondAngle, bool arcMode) {
    return Adopt(MakeDirectionKnob(contents, x, y, id, label, firstAngle, secondAngle, arcMode));
}

qvPictureButton* qvTwirlyPane::AddPictureButton(int32_t x, int32_t y, int32_t width, int32_t height, int32_t id) {
    return Adopt(MakePictureButton(contents, x, y, width, height, id));
}

qvCaption* qvTwirlyPane::AddLabel(int32_t x, int32_t y, const char* text) {
    // The width is measured from the text in the same window, so the caller gives only a position.
    return Adopt(MakeLabel(contents, x, y, MeasureLabelWidth(contents, text, true), text));
}

qvCaption* qvTwirlyPane::AddCaptionBox(int32_t x, int32_t y, int32_t width, int32_t height, const char* text) {
    return Adopt(MakeCaptionBox(contents, x, y, width, height, text), false);
}

qvEditField* qvTwirlyPane::AddEditField(int32_t x, int32_t y, int32_t id, const char* text, int32_t width) {
    // A width below 1 selects the default of 33. The field is created with its digits-only flag
    // set.
    return Adopt(MakeEditField(contents, x, y, width < 1 ? 33 : width, id, text, true));
}

qvCapEd* qvTwirlyPane::AddCapEd(int32_t x, int32_t y, int32_t captionWidth, int32_t id, const char* label,
                                double value, double step, double shiftStep) {
    return Adopt(MakeCapEd(contents, x, y, captionWidth, 33, id, label, value, step, shiftStep));
}

qvCapEd* qvTwirlyPane::AddWideCapEd(int32_t x, int32_t y, int32_t captionWidth, int32_t id, const char* label,
                                    double value, double step, double shiftStep) {
    // Differs from `AddCapEd` only in the field width, 48 instead of 33.
    return Adopt(MakeCapEd(contents, x, y, captionWidth, 48, id, label, value, step, shiftStep));
}

qvMenu* qvTwirlyPane::AddMenu(int32_t x, int32_t y, int32_t id, int32_t width) {
    return Adopt(MakeMenu(contents, x, y, width, id));
}

qvSlider* qvTwirlyPane::AddSlider(int32_t x, int32_t y, int32_t id, const char* label, double minimum, double maximum,
                                  double value, int32_t decimals) {
    return Adopt(MakeSlider(contents, x, y, 142, id, label, minimum, maximum, value, decimals));
}

qvCheckbox* qvTwirlyPane::AddCheckbox(int32_t x, int32_t y, int32_t id, const char* label, bool checked) {
    // Only the text is measured here; `MakeBox` adds the room for the box itself.
    return Adopt(MakeCheckbox(contents, x, y, MeasureLabelWidth(contents, label, true), id, label, checked));
}

qvCheckbox* qvTwirlyPane::AddTallCheckbox(int32_t x, int32_t y, int32_t id, const char* label, bool checked) {
    return Adopt(MakeTallCheckbox(contents, x, y, MeasureLabelWidth(contents, label, true), id, label, checked));
}

qvButton* qvTwirlyPane::AddButton(int32_t x, int32_t y, int32_t id, const char* title, bool wide) {
    return Adopt(MakeButton(contents, x, y, wide ? 135 : 62, id, title));
}

qvDivider* qvTwirlyPane::AddVerticalDivider(int32_t x, int32_t y, int32_t height) {
    qvDivider* divider = Adopt(MakeVerticalDivider(contents, x, y, height));
    // Replaces the dark grey the factory gave it, so it must follow creation; the null test covers
    // a failed one.
    if (divider != nullptr) divider->SetColor(kContentsGrey);
    return divider;
}

qvDivider* qvTwirlyPane::AddHorizontalDivider(int32_t x, int32_t y, int32_t width) {
    qvDivider* divider = Adopt(MakeHorizontalDivider(contents, x, y, width));
    if (divider != nullptr) divider->SetColor(kContentsGrey);
    return divider;
}

qvFill* qvTwirlyPane::AddFill(int32_t x, int32_t y, int32_t width, int32_t height) {
    // Unlike the dividers, a fill keeps the factory's dark grey.
    return Adopt(MakeFill(contents, x, y, width, height));
}

// ---- Factories --------------------------------------------------------------------------

qvPictureFrame* MakePictureFrame(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
    // The factories return null when memory runs out, and the caller owns the result. Here that is
    // `Adopt`; in `qvTransform`, its own Add methods.
    return new (std::nothrow) qvPictureFrame(Sized(x, y, w, h), parent, id);
}

qvTransform* MakeTransform(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, bool withPivot,
                           bool twoDimensional) {
    // The heights leave room for the Reset row: the buttons are 16 high and start at y 66 or 87,
    // so they end at 82 of 85 or 103 of 105.
    return new (std::nothrow) qvTransform(Sized(x, y, w, twoDimensional ? 85 : 105), parent, id, withPivot,
                                          twoDimensional);
}

qvDirectionKnob* MakeDirectionKnob(qvWindow* parent, int32_t x, int32_t y, int32_t id, const char* label,
                                   double firstAngle, double secondAngle, bool arcMode) {
    return new (std::nothrow)
        qvDirectionKnob(label, Sized(x, y, 135, 40), parent, id, firstAngle, secondAngle, arcMode, true, false);
}

qvPictureButton* MakePictureButton(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, int32_t id) {
    return new (std::nothrow) qvPictureButton(Sized(x, y, w, h), parent, id);
}

qvCaption* MakeLabel(qvWindow* parent, int32_t x, int32_t y, int32_t w, const char* text) {
    return new (std::nothrow) qvCaption(Sized(x, y, w, 15), parent, text, 0, 5);
}

qvCaption* MakeCaptionBox(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h, const char* text) {
    return new (std::nothrow) qvCaption(Sized(x, y, w, h), parent, text, 0, qvCaption::kAlignNone, nullptr, false, 5, 5);
}

qvEditField* MakeEditField(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* text,
                           bool digitsOnly) {
    auto* field = new (std::nothrow) qvEditField(Sized(x, y, w, 16), parent, id, digitsOnly);
    // With null text the field is left as its constructor made it.
    if (field != nullptr && text != nullptr) field->SetText(text);
    return field;
}

qvCapEd* MakeCapEd(qvWindow* parent, int32_t x, int32_t y, int32_t captionWidth, int32_t fieldWidth, int32_t id,
                   const char* label, double value, double step, double shiftStep) {
    // The argument order differs from the factory's: `fieldWidth` moves behind the steps. Several
    // neighbours are plain integers, so a swapped pair would still compile.
    return new (std::nothrow) qvCapEd(parent, id, label, false, x, y, captionWidth, value, step, shiftStep, fieldWidth,
                                      true);
}

qvMenu* MakeMenu(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id) {
    return new (std::nothrow) qvMenu(Sized(x, y, w, 16), parent, id);
}

qvSlider* MakeSlider(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* label, double minimum,
                     double maximum, double value, int32_t decimals) {
    // Designated initializers must keep the order in which `qvSliderSetup` declares its members.
    const qvSliderSetup setup{.minimum = minimum, .maximum = maximum, .value = value, .decimals = decimals,
                              .labelMode = 1, .entryFields = true};
    return new (std::nothrow) qvSlider(label, Sized(x, y, w, 28), parent, id, setup);
}

static qvCheckbox* MakeBox(qvWindow* parent, int32_t x, int32_t y, int32_t textWidth, int32_t height, int32_t id,
                           const char* label, bool checked) {
    // The extra 20 makes room for the box beside the text: a label 50 wide gives a control 70
    // wide.
    auto* box = new (std::nothrow) qvCheckbox(Sized(x, y, textWidth + 20, height), parent, label, id, true);
    if (box != nullptr && checked) box->Check();
    return box;
}

qvCheckbox* MakeCheckbox(qvWindow* parent, int32_t x, int32_t y, int32_t textWidth, int32_t id, const char* label,
                         bool checked) {
    return MakeBox(parent, x, y, textWidth, 16, id, label, checked);
}

qvCheckbox* MakeTallCheckbox(qvWindow* parent, int32_t x, int32_t y, int32_t textWidth, int32_t id,
                             const char* label, bool checked) {
    return MakeBox(parent, x, y, textWidth, 32, id, label, checked);
}

qvButton* MakeButton(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t id, const char* title) {
    return new (std::nothrow) qvButton(Sized(x, y, w, 16), parent, title, id);
}

qvDivider* MakeVerticalDivider(qvWindow* parent, int32_t x, int32_t y, int32_t h) {
    // The thickness is fixed at 2, so the caller chooses only the length; the horizontal divider
    // does the same with its height.
    return new (std::nothrow) qvDivider(Sized(x, y, 2, h), parent, kFrameDark, true);
}

qvDivider* MakeHorizontalDivider(qvWindow* parent, int32_t x, int32_t y, int32_t w) {
    return new (std::nothrow) qvDivider(Sized(x, y, w, 2), parent, kFrameDark, true);
}

qvFill* MakeFill(qvWindow* parent, int32_t x, int32_t y, int32_t w, int32_t h) {
    return new (std::nothrow) qvFill(Sized(x, y, w, h), parent, kFrameDark, true);
}
