/*
 * Builds a composite control from a swatch, a picture slider, a check box and an optional lock
 * button, and acts as their parent window. Setters and getters pass straight to the parts,
 * converting units on the way, and fall back to a default or do nothing when a part is absent.
 * Notices from the parts arrive in HandleEvent, which filters them, toggles the lock and sends one
 * notice on to the chooser's own parent. The lockForced flag overrides both the lock setter and
 * the lock button.
 */
#include "toolkit/controls/qvBackgroundChooser.h"

#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvColorControls.h"
#include "toolkit/controls/qvPictureChooser.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "foundation/SystemUtilities.h"

qvBackgroundChooser::qvBackgroundChooser(const qvRect& frame, qvWindow* parent, int32_t id, bool withLockButton)
    : qvControl(frame, parent, "", id) {
    // The chooser's own window is created before the parts, which take it as their parent.
    Create();
    swatch = std::make_unique<qvColorControl>(qvRect(0, 5, 30, 27), this, "", kSwatch,
                                              qvColor(0xFFFF, 0xFFFF, 0xFFFF, qvColor::kModelRGB));
    slider = std::make_unique<qvPictureSlider>(qvRect(30, 0, 70, 27), this, kSlider, 0.0, 100.0, 100.0, true);
    imageOn = std::make_unique<qvCheckbox>(qvRect(70, 15, 82, 27), this, "", kImageOn, true);
    imageOn->Check();
    if (withLockButton) {
        lockButton = std::make_unique<qvPictureButton>(qvRect(70, 0, 81, 15), this, kLockButton);
        lockButton->SetButtonKind(5);
        lockButton->SetPressedPicture(1650);
        lockButton->SetNormalPicture(1651);
    }
    flag = true;
    lockForced = false;
}

qvBackgroundChooser::~qvBackgroundChooser() {
    // The parts are destroyed here, last created first, while the chooser they have as parent is
    // still whole.
    lockButton.reset();
    imageOn.reset();
    slider.reset();
    swatch.reset();
}

void qvBackgroundChooser::Init() {
    qvControl::Init();
    flag = false;
    lockForced = false;
}

// The image well belongs to the slider, so without a slider there is no well and the image methods
// return null or do nothing.
qvPictureChooser* qvBackgroundChooser::ImageWell() const { return slider != nullptr ? slider->Chooser() : nullptr; }

void qvBackgroundChooser::SetColor(double red, double green, double blue) {
    if (swatch == nullptr) return;
    swatch->AssignColor(SwatchColorFromUnitRGB(red, green, blue));
}

std::array<float, 4> qvBackgroundChooser::GetColorAndOpacity() const {
    if (swatch == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
    const qvColor& color = swatch->GetColor();
    // Channels are 16-bit, so 65535 becomes 1.0 and 13107 becomes 0.2.
    return {color.GetRed() / 65535.0f, color.GetGreen() / 65535.0f, color.GetBlue() / 65535.0f,
            static_cast<float>(GetOpacity())};
}

// The slider runs from 0 to 100, so a value of 75 gives 0.75; SetOpacity does the reverse. Without
// a slider the image counts as opaque.
double qvBackgroundChooser::GetOpacity() const { return slider != nullptr ? slider->GetValue() * 0.01 : 1.0; }

void qvBackgroundChooser::SetOpacity(double opacity) {
    if (slider != nullptr) slider->SetValue(opacity * 100.0);
}

const char* qvBackgroundChooser::GetImagePath() const {
    return ImageWell() != nullptr ? ImageWell()->GetPath() : nullptr;
}

qvPicture* qvBackgroundChooser::GetImagePicture() const {
    return ImageWell() != nullptr ? ImageWell()->ShownPicture() : nullptr;
}

void qvBackgroundChooser::SetImage(const char* path, const qvPicture* picture) {
    if (ImageWell() != nullptr) ImageWell()->SetImage(path, picture);
}

bool qvBackgroundChooser::IsImageLocked() const { return lockButton != nullptr && lockButton->IsPressed(); }

void qvBackgroundChooser::SetImageLocked(bool locked) {
    if (lockButton == nullptr) return;
    // A forced lock wins: a request to unlock still leaves the button pressed.
    if (locked || lockForced)
        lockButton->Press();
    else
        lockButton->Release();
}

void qvBackgroundChooser::SetLockForced(bool forced) {
    lockForced = forced;
    if (!forced) return;
    // The image well is made read-only even in a chooser built without a lock button.
    if (ImageWell() != nullptr) ImageWell()->SetReadOnly(true);
    if (lockButton != nullptr) lockButton->Press();
}

bool qvBackgroundChooser::IsImageShown() const { return imageOn != nullptr && imageOn->IsChecked(); }

void qvBackgroundChooser::SetImageShown(bool shown) {
    if (imageOn == nullptr) return;
    if (shown)
        imageOn->Check();
    else
        imageOn->Uncheck();
}

void qvBackgroundChooser::SetToolTip(const char* text, bool force) {
    qvControl::SetToolTip(text, force);
    if (swatch != nullptr) swatch->SetToolTip("Click to set Background Color", force);
    if (slider != nullptr) {
        slider->SetToolTip("Sets the Background Image\rand the Image Opacity", force);
        slider->SetHelpText("Drag the slider to set the\rImage Opacity.\r\rOnly one image can be\rloaded at a "
                            "time.\r\rShift+Click to clear the\rbackground image.",
                            force);
    }
    if (lockButton != nullptr) {
        lockButton->SetToolTip("Lock Background Editing", force);
        lockButton->SetHelpText("Lock the Background so\ryou don't accidentally move\rit when tracing over the top.",
                                force);
    }
    if (imageOn != nullptr) imageOn->SetToolTip("Turn the Background Image On or Off", force);
}

bool qvBackgroundChooser::HandleEvent(qvEvent& event) {
    // The check box sends this value just before its click notice. Dropping it here means the
    // parent hears of each toggle once.
    if (event.value == kBeforeChangeValue) return false;
    const int32_t part = event.id;
    // Under a forced lock the lock button's own notice ends here with a beep, so the button cannot
    // be released by a click.
    if (lockForced && part != kSwatch && part != kSlider && part != kImageOn) {
        Beep();
        return false;
    }
    // The lock is switched before the parent is told, so a parent that calls IsImageLocked from
    // its handler gets the new state.
    if (part == kLockButton && lockButton != nullptr) {
        if (lockButton->IsPressed())
            lockButton->Release();
        else
            lockButton->Press();
    }
    NotifyParent(part, qvEvent::kOther);
    Redraw();
    return false;
}

bool qvBackgroundChooser::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    HDC dc = canvas.Context();
    if (dc == nullptr) return true;
    PaintInheritedBackground(dc);
    if (IsDisabled()) {
        // Without this the canvas would copy the bare background to the window when it leaves
        // scope.
        canvas.Discard();
        return false;
    }
    // The background just painted spans the whole control, so each part is marked to be drawn
    // again. The casts give the list one element type, and the lock button may be null.
    for (qvWindow* part : {static_cast<qvWindow*>(swatch.get()), static_cast<qvWindow*>(slider.get()),
                           static_cast<qvWindow*>(imageOn.get()), static_cast<qvWindow*>(lockButton.get())})
        if (part != nullptr) part->MarkDirty();
    return true;
}
