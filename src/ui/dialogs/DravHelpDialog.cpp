/*
 * Shows a picture page as a modal window and blocks the caller until the page is closed.
 * RunHelpDialog builds the window, centres it, arms the scripts and then runs the loop. A mouse
 * release on the page, the Close button and the command posted for a page left open all end that
 * loop through QuitMessageLoop.
 */
#include "ui/dialogs/DravHelpDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "foundation/ByteString.h"
#include "foundation/Folders.h"
#include "foundation/SystemUtilities.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/WindowPresentation.h"

#include <utility>

DravHelpDialog::DravHelpDialog(const qvRect& frame, const char* title, int32_t pictureId)
    : qvWindow(frame, nullptr, title, true, true) {
    Create();
    SetBackgroundPictureId(pictureId);
    const int32_t width = frame.GetWidth();
    // Both buttons are placed from the right edge: in a page 400 wide they span x 310 to 395.
    closeButton = std::make_unique<qvButton>(qvRect(width - 90, 5, width - 5, 20), this, "Close", kCloseId);
    docsButton = std::make_unique<qvButton>(qvRect(width - 90, 25, width - 5, 40), this, "Online Docs", kOnlineDocsId);
    SetKeyboardFocusTo(this);
    Show();
}

DravHelpDialog::~DravHelpDialog() = default;

bool DravHelpDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

bool DravHelpDialog::OnMouseUp(qvEvent&) {
    QuitMessageLoop();
    return false;
}

bool DravHelpDialog::HandleEvent(qvEvent& event) {
    // Tested before the ids, so a notice with this value from either button neither closes the
    // page nor opens the manual.
    if (event.value == qvControl::kBeforeChangeValue) return true;
    if (event.id == kCloseId) {
        QuitMessageLoop();
        return false;
    }
    if (event.id == kOnlineDocsId) {
        ByteString address;
        BuildOnlineManualAddress(address);
        OpenWithShell(address.CStr());
        return false;
    }
    return true;
}

using Scripts = dialogs::detail::DialogScripts<DravHelpDialog>;

void QueueHelpDialogScript(HelpDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearHelpDialogScripts() { Scripts::Clear(); }

static void CloseLeftOpen(DravHelpDialog& dialog) {
    // Posting the Close command sends a page left open through the same HandleEvent branch as the
    // button.
    dialog.PostNotify(DravHelpDialog::kCloseId, 0, qvEvent::kCommand);
}

bool RunHelpDialog(const char* title, int32_t width, int32_t height, int32_t pictureId) {
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravHelpDialog dialog(qvRect(0, 0, width, height), title, pictureId);
    CentreDialogOverOwner(dialog);
    // Arming has to come before RunLoop, which does not return until the page is closed.
    Scripts::Arm(dialog, 0x7F2, CloseLeftOpen);
    Scripts::RunLoop(dialog);
    dialog.Hide();
    return true;
}
