/*
 * Lets the user pick the width and height of one material's preview texture in a small modal
 * window. AskMaterialPreviewTextureSize builds the dialog on the stack, runs its loop and reads
 * the answer before the dialog goes. While the loop runs, button commands reach HandleEvent, which
 * calls Finish; the sliders' values go to the material there and nowhere else, so moving a slider
 * or cancelling leaves the material as it was.
 */
#include "ui/dialogs/DravMaterialPrefsDialog.h"

#include "ui/dialogs/internal/DialogKeys.h"
#include "ui/dialogs/internal/DialogScripts.h"

#include "app/ProgramSettings.h"
#include "materials/MaterialX.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <utility>

static constexpr const char* kDontSetTip =
    "Click this button to keep this material\rusing the Global value set in the User\rPreferences.";
static constexpr const char* kSetTip =
    "Click this button to turn off the link to\rthe Global values, and make this material\ruse the values set "
    "inside this window.";

static std::unique_ptr<qvSlider> MakeSizeSlider(qvWindow* parent, int32_t id, const char* label, int32_t top,
                                                int32_t own, int32_t global) {
    qvSliderSetup setup;
    setup.minimum = DravMaterialPrefsDialog::kSmallestSize;
    setup.maximum = DravMaterialPrefsDialog::kLargestSize;
    // Zero or less means the material has no size of its own here: an own width of 0 with a global
    // of 256 starts the slider at 256, while an own width of 64 starts it at 64.
    setup.value = own >= 1 ? own : global;
    setup.entryFields = true;
    return std::make_unique<qvSlider>(label, qvRect(10, top, 180, top + 28), parent, id, setup);
}

DravMaterialPrefsDialog::DravMaterialPrefsDialog(const qvRect& frame, const char* title, MaterialX& material)
    : qvTabbedWindow(frame, nullptr, title, false, true), material(material) {
    Create();
    const ProgramSettings& global = GetProgramSettings();
    widthSlider = MakeSizeSlider(this, kWidthId, "Preview Texture Width", 5, material.ShaderTextureWidth(),
                                 global.shaderTextureWidth);
    heightSlider = MakeSizeSlider(this, kHeightId, "Preview Texture Height", 38, material.ShaderTextureHeight(),
                                  global.shaderTextureHeight);
    AddToTabOrder(widthSlider.get());
    AddToTabOrder(heightSlider.get());
    // A material that follows the program-wide size is asked whether to leave that link.
    const bool ownSize = material.ShaderTextureWidth() > 0;
    const int32_t w = frame.GetWidth(), h = frame.GetHeight();
    // Both buttons are placed from the right edge. With a frame of 195 by 115, cancelLeft is 53
    // and top is 85, so the buttons span 53 to 115 and 123 to 185.
    const int32_t cancelLeft = w - 142, top = h - 30;
    cancelButton = std::make_unique<qvButton>(qvRect(cancelLeft, top, cancelLeft + 62, top + 20), this,
                                              ownSize ? "Cancel" : "Don't Set", kCancelId);
    okButton = std::make_unique<qvButton>(qvRect(cancelLeft + 70, top, cancelLeft + 132, top + 20), this,
                                          ownSize ? "OK" : "Set", kOkId);
    if (!ownSize) {
        cancelButton->SetToolTip(kDontSetTip, false);
        okButton->SetToolTip(kSetTip, false);
    }
    SetKeyboardFocusTo(this, widthSlider.get());
}

DravMaterialPrefsDialog::~DravMaterialPrefsDialog() { GetUIServices().SetCursor(-1); }

void DravMaterialPrefsDialog::Finish(bool accept) {
    // The first answer wins: a second command arriving before the loop has ended must neither
    // write the material again nor change the result.
    if (closed) return;
    closed = true;
    accepted = accept;
    if (accept) {
        // The flag picks the side, true for the width and false for the height, so both calls are
        // needed.
        material.SetShaderTextureSize(int32_t(widthSlider->GetValue()), true);
        material.SetShaderTextureSize(int32_t(heightSlider->GetValue()), false);
    }
    QuitMessageLoop();
}

bool DravMaterialPrefsDialog::HandleEvent(qvEvent& event) {
    // The base window gets the first chance at a Tab; if it declines, the event goes on to the
    // button test.
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    if (event.id == kOkId || event.id == kCancelId) Finish(event.id == kOkId);
    return true;
}

bool DravMaterialPrefsDialog::OnKeyDown(qvEvent& event) {
    return dialogs::detail::PostOkOrCancelForKey(*this, event);
}

bool DravMaterialPrefsDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

using Scripts = dialogs::detail::DialogScripts<DravMaterialPrefsDialog>;

void QueueMaterialPrefsDialogScript(MaterialPrefsDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearMaterialPrefsDialogScripts() { Scripts::Clear(); }

static void CancelLeftOpen(DravMaterialPrefsDialog& dialog) {
    dialog.PostNotify(DravMaterialPrefsDialog::kCancelId, 0, qvEvent::kCommand);
}

bool AskMaterialPreviewTextureSize(MaterialX& material) {
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravMaterialPrefsDialog dialog(qvRect(0, 0, DravMaterialPrefsDialog::kWidth, DravMaterialPrefsDialog::kHeight),
                                   "Preview Texture", material);
    CentreDialogOverOwner(dialog);
    // Arming needs the finished dialog and has to come before RunLoop, which does not return until
    // the dialog has been answered.
    Scripts::Arm(dialog, 0x7F5, CancelLeftOpen);
    dialog.Show();
    Scripts::RunLoop(dialog);
    dialog.Hide();
    return dialog.Accepted();
}
