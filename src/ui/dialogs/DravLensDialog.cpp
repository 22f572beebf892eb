/*
 * Asks for one whole number in a modal window and hands it back through the caller's LensRecord.
 * RunLensDialog clears the record's accepted flag, builds the dialog on the record and runs the
 * loop. Buttons, keys and the command posted for a dialog left open lead to HandleEvent, which
 * alone sets the flag. The return value only tells that the dialog ran, so callers must read the
 * flag to tell OK from Cancel.
 */
#include "ui/dialogs/DravLensDialog.h"

#include "ui/dialogs/internal/DialogScripts.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/WindowPresentation.h"

#include <charconv>
#include <string>
#include <utility>

static constexpr int32_t kShortestLens = 1;  // a lens must be longer than this
static constexpr int32_t kLongestLens = 10000;

// The dialog keeps a reference to the record, which must therefore outlive it.
DravLensDialog::DravLensDialog(const qvRect& frame, LensRecord& record)
    : qvWindow(frame, nullptr, "", true, true), record(record) {
    record.accepted = false;
    Create();
    // Centred over the whole width: the larger font needs more than the field's width.
    caption = std::make_unique<qvCaption>(qvRect(5, 10, frame.GetWidth() - 5, 26), this, "Focal Length (in mm)", 1,
                                          qvCaption::kAlignCentre);
    field = std::make_unique<qvEditField>(qvRect(63, 38, 121, 60), this, kFieldId, true);
    field->SetText(std::to_string(record.focalLength).c_str());
    // Lets Return and Escape typed in the field reach OnKeyDown of the dialog.
    field->SetDialogKeysToParent(true);
    cancelButton = std::make_unique<qvButton>(qvRect(18, 78, 86, 98), this, "Cancel", kCancelId, true);
    okButton = std::make_unique<qvButton>(qvRect(98, 78, 166, 98), this, "OK", kOkId, true);
}

DravLensDialog::~DravLensDialog() = default;

bool DravLensDialog::HandleEvent(qvEvent& event) {
    if (event.value == qvControl::kBeforeChangeValue) return true;
    if (event.id == kCancelId) {
        QuitMessageLoop();
        return false;
    }
    if (event.id != kOkId) return true;
    // The field's leading whole number, as the person typed it ("35.5" is 35).
    const std::string text = field->GetText();
    // Stays 0 when from_chars finds no number or one too large for int32_t, so empty text, "abc"
    // and "99999999999" all fail the range test below.
    int32_t value = 0;
    const char* first = text.data();
    while (first < text.data() + text.size() && *first == ' ') ++first;
    std::from_chars(first, text.data() + text.size(), value);
    // Stored before the range test, so a refused number stays in the record even if Cancel
    // follows; only the accepted flag makes it valid.
    record.focalLength = value;
    // The lower bound is exclusive and the upper inclusive: 2 and 10000 pass, 1 and 10001 leave
    // the dialog open.
    if (value <= kShortestLens || value > kLongestLens) return false;
    record.accepted = true;
    QuitMessageLoop();
    return false;
}

bool DravLensDialog::OnKeyDown(qvEvent& event) {
    // The buttons' own road, so that a number out of range keeps the dialog open here too.
    if (event.keyCode == 27) {
        qvEvent cancel;
        cancel.id = kCancelId;
        HandleEvent(cancel);
    } else if (event.keyCode == 13 || event.keyCode == 3) {
        qvEvent ok;
        ok.id = kOkId;
        HandleEvent(ok);
    }
    return true;
}

using Scripts = dialogs::detail::DialogScripts<DravLensDialog>;

void QueueLensDialogScript(LensDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearLensDialogScripts() { Scripts::Clear(); }

static void CancelLeftOpen(DravLensDialog& dialog) {
    dialog.PostNotify(DravLensDialog::kCancelId, 0, qvEvent::kCommand);
}

bool RunLensDialog(LensRecord& record) {
    // Cleared before the early return, so a record reused from an earlier OK does not still read
    // as accepted when no dialog runs.
    record.accepted = false;
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    DravLensDialog dialog(qvRect(0, 0, DravLensDialog::kWidth, DravLensDialog::kHeight), record);
    CentreDialogOverOwner(dialog);
    dialog.Show();
    Scripts::Arm(dialog, 0x7F3, CancelLeftOpen);
    Scripts::RunLoop(dialog);
    dialog.Hide();
    return true;
}
