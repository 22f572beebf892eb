/*
 * Builds a small window in one of two forms, sized to fit its controls, and turns their notices
 * and the keyboard into one result. HandleEvent and OnKeyDown both end through Finish, which
 * stores the answer before it stops the message loop, so Accepted can be read once the loop
 * returns. Slider notices go straight to the owner and leave the dialog open.
 */
#include "ui/dialogs/DravValueDialog.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include <algorithm>
#include <cstdlib>

DravValueDialog::DravValueDialog(const qvRect& frame, qvWindow* parent, const char* title, const char* label,
                                 int32_t entryWidth, bool sliderForm, double minimum, double maximum, qvWindow* dialogOwner,
                                 int32_t dialogTag)
    : qvWindow(frame, parent, title, false, true), owner(dialogOwner), tag(dialogTag) {
    // The window must exist before the label is measured on its device and the controls are made
    // inside it.
    Create();
    int32_t width = 150, height = 0;
    if (sliderForm) {
        height = parent != nullptr ? 117 : 82;
        qvSliderSetup setup;
        setup.minimum = minimum;
        setup.maximum = maximum;
        setup.value = minimum;
        setup.entryFields = true;
        slider = std::make_unique<qvSlider>(label, qvRect(10, 12, 140, 46), this, kSliderId, setup);
    } else {
        int32_t labelWidth = 0;
        {
            // The device lives only in this block, so it is gone before the controls are made.
            qvDevice device(this, true);
            qvFont font(0);
            font.Select(device);
            labelWidth = device.MeasureTextWidth(label != nullptr ? label : "");
        }
        // A label of 80 and an entry of 60 give 170: the field runs from 100 to 160, with 10 left
        // on the right. Short labels keep the minimum of 150.
        width = std::max(150, labelWidth + entryWidth + 30);
        height = parent != nullptr ? 103 : 68;
        caption = std::make_unique<qvCaption>(qvRect(10, 12, 20 + labelWidth, 28), this, label);
        field = std::make_unique<qvEditField>(qvRect(labelWidth + 20, 10, labelWidth + 20 + entryWidth, 28), this,
                                              kFieldId, false, false, false, false, true);
    }
    SetFrame(qvRect(frame.left, frame.top, frame.left + width, frame.top + height));
    SetClientSize(width, height);
    // Centres the 60-wide buttons on the quarter points, rounding down: a width of 150 puts Cancel
    // at 7 and OK at 82.
    const int32_t cancelLeft = int32_t(width * 0.25 - 30), okLeft = int32_t(width * 0.75 - 30);
    cancelButton = std::make_unique<qvButton>(qvRect(cancelLeft, height - 30, cancelLeft + 60, height - 10), this,
                                              "Cancel", kCancelId);
    okButton = std::make_unique<qvButton>(qvRect(okLeft, height - 30, okLeft + 60, height - 10), this, "OK", kOkId);
    Show();
}

DravValueDialog::~DravValueDialog() = default;

void DravValueDialog::Finish(bool accept) {
    accepted = accept;
    done = true;
    QuitMessageLoop();
}

bool DravValueDialog::HandleEvent(qvEvent& event) {
    switch (event.id) {
        case kFieldId:
            // Only a field notice with value 0 confirms; others leave the dialog open.
            if (event.value == 0) Finish(true);
            break;
        case kSliderId:
            if (owner != nullptr) owner->PostNotify(tag, event.value, qvEvent::kOther);
            break;
        case kOkId: Finish(true); break;
        case kCancelId: Finish(false); break;
        default: break;
    }
    return true;
}

double DravValueDialog::CurrentValue() const {
    // Only one of field and slider exists. Text without a number reads as 0 and a negative one is
    // raised to 0, so "-5" gives 0.
    if (field != nullptr) return std::max(0.0, std::atof(field->GetText().c_str()));
    return slider != nullptr ? slider->GetValue() : 0.0;
}

bool DravValueDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    DrawInheritedBackground(device);
    return true;
}

bool DravValueDialog::OnKeyDown(qvEvent& event) {
    if (event.keyCode == 27 || (event.control && event.keyCode == '.'))
        Finish(false);
    else if (event.keyCode == 13 || event.keyCode == 3)
        Finish(true);
    return true;
}
