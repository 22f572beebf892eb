/*
 * Edits the timing of one movie map in a small modal dialog. The constructor copies the map's
 * start time and three flags into the controls, and the map stays untouched while the person
 * works. OK and Cancel, whether clicked or posted, come through HandleEvent to Finish, the one
 * place that writes the map and ends the loop. RunTextureOptionsDialog owns the dialog for the
 * length of that loop, and the dialog holds the map by reference, so the map must outlive it.
 */
#include "ui/dialogs/DravTextureOptionsDialog.h"

#include "ui/dialogs/internal/DialogKeys.h"
#include "ui/dialogs/internal/DialogScripts.h"

#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimGlobals.h"
#include "materials/ImageMap.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <utility>

// The time codes are those of the map's scene (its rate); a map outside a scene counts
// 30 frames a second.
static const AnimGlobals* TimingOf(const ImageMap& map) {
    SceneX* scene = map.GetScene();
    // The result is null when the map has no scene or the scene's globals are of another type, so
    // both callers test it before converting a time.
    return scene != nullptr ? dynamic_cast<const AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
}

DravTextureOptionsDialog::DravTextureOptionsDialog(const qvRect& frame, const char* title, double /*framesPerSecond*/,
                                                   ImageMap& map)
    : qvTabbedWindow(frame, nullptr, title, false, true), map(map) {
    Create();
    controls.push_back(std::make_unique<qvCaption>(qvRect(10, 12, 65, 27), this, "Start Time:"));
    startField = std::make_unique<qvEditField>(qvRect(70, 10, 140, 27), this, kStartTimeId);
    // This text stays in the field when there is no timing to convert the map's start time with.
    char text[32] = "0:00:00:00";
    if (const AnimGlobals* timing = TimingOf(map)) timing->SecondsToTimecode(map.startTime, text, sizeof text, true);
    startField->SetText(text);
    AddToTabOrder(startField.get());
    // The three arrays share one index, and box k gets the id kHoldFirstId + k, so their order
    // must match the ids 4, 5 and 6 as well as the order in which Finish reads the boxes.
    const char* labels[3] = {"Hold First Frame", "Hold Last Frame", "Loop"};
    const int32_t tops[3] = {40, 60, 85};
    const bool states[3] = {map.holdFirstFrame, map.holdLastFrame, map.loop};
    for (int32_t k = 0; k < 3; ++k) {
        boxes[k] = std::make_unique<qvCheckbox>(qvRect(10, tops[k], 160, tops[k] + 15), this, labels[k],
                                                kHoldFirstId + k);
        if (states[k]) boxes[k]->Check();
    }
    // Both buttons are placed from the right and bottom edges: in a 180 by 150 frame Cancel spans
    // 38 to 100 and OK 108 to 170, with their tops at 120.
    const int32_t cancelLeft = frame.GetWidth() - 142, top = frame.GetHeight() - 30;
    controls.push_back(
        std::make_unique<qvButton>(qvRect(cancelLeft, top, cancelLeft + 62, top + 20), this, "Cancel", kCancelId));
    controls.push_back(
        std::make_unique<qvButton>(qvRect(cancelLeft + 70, top, cancelLeft + 132, top + 20), this, "OK", kOkId));
    SetKeyboardFocusTo(this, startField.get());
}

DravTextureOptionsDialog::~DravTextureOptionsDialog() { GetUIServices().SetCursor(-1); }

// The id must be one of the three check box ids, as no range check is made: kLoopId, 6, gives
// index 2.
qvCheckbox& DravTextureOptionsDialog::Box(int32_t id) const { return *boxes[id - kHoldFirstId]; }

void DravTextureOptionsDialog::Finish(bool accept) {
    // The first answer wins. A second OK or Cancel that was already queued neither writes the map
    // again nor quits the loop twice.
    if (closed) return;
    closed = true;
    accepted = accept;
    if (accept) {
        // Without timing the typed text cannot be converted, so the map keeps its start time while
        // the flags below are still taken over.
        if (const AnimGlobals* timing = TimingOf(map))
            map.startTime = timing->TimecodeToSeconds(startField->GetText().c_str());
        map.holdFirstFrame = boxes[0]->IsChecked();
        map.holdLastFrame = boxes[1]->IsChecked();
        map.loop = boxes[2]->IsChecked();
        // Comes after the four settings are stored, so whatever reacts to the change finds the new
        // values.
        map.MarkChanged();
    }
    QuitMessageLoop();
}

bool DravTextureOptionsDialog::HandleEvent(qvEvent& event) {
    // The base class gets tab events first; one that it does not handle goes on to the id test.
    // Check box clicks need no case here because Finish reads the boxes itself.
    if (event.value == qvControl::kTabValue && qvTabbedWindow::HandleEvent(event)) return true;
    if (event.id == kOkId || event.id == kCancelId) Finish(event.id == kOkId);
    return true;
}

bool DravTextureOptionsDialog::OnKeyDown(qvEvent& event) {
    return dialogs::detail::PostOkOrCancelForKey(*this, event);
}

bool DravTextureOptionsDialog::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) DrawInheritedBackground(device);
    return false;
}

using Scripts = dialogs::detail::DialogScripts<DravTextureOptionsDialog>;

void QueueTextureOptionsDialogScript(TextureOptionsDialogScript script) { Scripts::Queue(std::move(script)); }
void ClearTextureOptionsDialogScripts() { Scripts::Clear(); }

// Goes through the same path as the Cancel button, so a dialog ended this way leaves the map as it
// was.
static void CancelLeftOpen(DravTextureOptionsDialog& dialog) {
    dialog.PostNotify(DravTextureOptionsDialog::kCancelId, 0, qvEvent::kCommand);
}

bool RunTextureOptionsDialog(ImageMap& map) {
    if (!Scripts::HasWaiting() && GetWindowPresenter() == nullptr) return false;  // nobody is there to work it
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    const double fps = tracks != nullptr ? tracks->GetFramesPerSecond() : 30.0;
    DravTextureOptionsDialog dialog(
        qvRect(0, 0, DravTextureOptionsDialog::kWidth, DravTextureOptionsDialog::kHeight), "Movie Options", fps, map);
    Scripts::Arm(dialog, 0x7F6, CancelLeftOpen);
    dialog.Show();
    Scripts::RunLoop(dialog);
    dialog.Hide();
    // The answer is read while the dialog still exists; it stays false unless Finish was called
    // with true.
    return dialog.Accepted();
}
