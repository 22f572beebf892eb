/*
 * Gives the panels null-tolerant access to the application's managers and one way to set and read
 * different kinds of control. The accessors return null when the application or a manager is
 * missing, and SetModeOn, OpenPanel and RefreshPanel build on them, so they can be called without
 * checks. The control helpers find the real type by dynamic_cast and ignore a null or unsuitable
 * window.
 */
#include "ui/panels/internal/PanelAccess.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvPanel.h"

namespace panels::detail {

SceneX* CurrentScene() {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    return scenes != nullptr ? scenes->GetScene() : nullptr;
}

DravObjectManager* ObjectManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetObjectManager() : nullptr;
}

DravTrackManager* TrackManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetTrackManager() : nullptr;
}

DravFrameManager* FrameManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetFrameManager() : nullptr;
}

// Without a track manager the answer is false, the same as when Set mode is off.
bool SetModeOn() {
    DravTrackManager* tracks = TrackManager();
    return tracks != nullptr && tracks->IsSetMode();
}

qvPanelChild* OpenPanel(int32_t number) {
    DravFrameManager* frames = FrameManager();
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

void RefreshPanel(int32_t number, int32_t reason) {
    if (qvPanelChild* panel = OpenPanel(number)) panel->Refresh(reason);
}

void SetNumber(qvWindow* control, double value) {
    if (auto* capEd = dynamic_cast<qvCapEd*>(control)) {
        // A qvCapEd is not set directly; the number goes to the edit field it holds.
        capEd->GetField()->SetDouble(value);
    } else if (auto* field = dynamic_cast<qvEditField*>(control)) {
        field->SetDouble(value);
    } else if (auto* slider = dynamic_cast<qvSlider*>(control)) {
        slider->SetValue(value);
        // Setting the slider's value is followed by this call so that its fields follow the new
        // value.
        slider->UpdateFields();
    }
}

// Tests the same three types as SetNumber. A result of 0 can be a real value or an unsuitable
// window, and the caller cannot tell which.
double NumberOf(qvWindow* control) {
    if (auto* capEd = dynamic_cast<qvCapEd*>(control)) return capEd->GetField()->GetDouble();
    if (auto* field = dynamic_cast<qvEditField*>(control)) return field->GetDouble();
    if (auto* slider = dynamic_cast<qvSlider*>(control)) return slider->GetValue();
    return 0.0;
}

// A picture button stands in for a check box here: pressed counts as checked, which IsChecked
// reads back in the same way.
void SetChecked(qvWindow* control, bool on) {
    if (auto* box = dynamic_cast<qvCheckbox*>(control)) {
        if (on)
            box->Check();
        else
            box->Uncheck();
    } else if (auto* button = dynamic_cast<qvPictureButton*>(control)) {
        if (on)
            button->Press();
        else
            button->Release();
    }
}

bool IsChecked(qvWindow* control) {
    if (auto* box = dynamic_cast<qvCheckbox*>(control)) return box->IsChecked();
    if (auto* button = dynamic_cast<qvPictureButton*>(control)) return button->IsPressed();
    // Null and other kinds of window read as unchecked.
    return false;
}

}  // namespace panels::detail
