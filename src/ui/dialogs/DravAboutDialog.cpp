/*
 * Shows the About box as a modal dialog, worked by a person or by a queued script. RunAboutDialog
 * builds the box on the stack, arms the script and runs the message loop; the OK command reaches
 * HandleEvent, which marks the box closed and quits that loop. A script therefore ends the box by
 * the same route as the button.
 */
#include "ui/dialogs/DravAboutDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "app/TolbraneApp.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/WindowPresentation.h"

#include <cstdio>

DravAboutDialog::DravAboutDialog(const qvRect& frame, const char* title)
    : qvWindow(frame, nullptr, title, true, true) {
    // The window is created before the captions and the button, which take it as their parent.
    Create();
    int32_t major = 0, minor = 0, build = 0;
    queryModuleVersion(major, minor, build);
    char line[64];
    std::snprintf(line, sizeof line, "Version %d.%d.%d", major, minor, build);
    // Keeps the shown line for VersionText, since the buffer ends with the constructor.
    versionText = line;
    const int32_t width = frame.GetWidth();
    nameCaption = std::make_unique<qvCaption>(qvRect(20, 60, width - 20, 90), this, kProductName, 2,
                                              qvCaption::kAlignCentre);
    versionCaption = std::make_unique<qvCaption>(qvRect(20, 110, width - 20, 130), this, line, 0,
                                                 qvCaption::kAlignCentre);
    okButton = std::make_unique<qvButton>(qvRect(width / 2 - 40, frame.GetHeight() - 50, width / 2 + 40,
                                                 frame.GetHeight() - 26),
                                          this, "OK", kOkId);
}

DravAboutDialog::~DravAboutDialog() = default;

bool DravAboutDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

bool DravAboutDialog::HandleEvent(qvEvent& event) {
    // The `closed` test lets only the first OK quit the loop; a second command would otherwise
    // post a quit that no loop of this box is waiting for.
    if (event.id != kOkId || event.value == qvControl::kBeforeChangeValue || closed) return true;
    closed = true;
    QuitMessageLoop();
    return false;
}

using Scripts = dialogs::detail::DialogScripts<DravAboutDialog>;

void QueueAboutDialogScript(AboutDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearAboutDialogScripts() { Scripts::Clear(); }

// A box the script left open is closed, as a person pressing OK would.
static void CloseLeftOpen(DravAboutDialog& dialog) {
    // Sends the OK button's command instead of setting the flag, so that HandleEvent also ends the
    // loop.
    if (!dialog.IsClosed()) dialog.PostNotify(DravAboutDialog::kOkId, 0, qvEvent::kCommand);
}

bool RunAboutDialog() {
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravAboutDialog dialog(qvRect(0, 0, DravAboutDialog::kWidth, DravAboutDialog::kHeight), "");
    CentreDialogOverOwner(dialog);
    // Armed before the loop starts, because RunLoop holds this function until the box is done.
    Scripts::Arm(dialog, 0xAB0, CloseLeftOpen);
    dialog.Show();
    Scripts::RunLoop(dialog);
    dialog.Hide();
    return true;
}
