/*
 * Runs the three menus over a scene view and keeps them in step with one camera, which is looked
 * up in the scene by its stored name when needed, not held by pointer. A choice arrives in
 * HandleEvent, goes on to the view or the camera manager, and ends by marking the view for redraw.
 * In the other direction, SelectCamera switches the name first, then rereads the camera's lens
 * text and length into the lens menu through UpdateLensMenu.
 */
#include "ui/views/DravSceneViewTopMenu.h"

#include "ui/dialogs/DravLensDialog.h"

#include "ui/views/DravSceneView.h"

#include "app/DefaultScene.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravTrackManager.h"
#include "ui/dialogs/InputPrompts.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// Indexed by menu value less 10503, so the order must follow the lens items: 10507 gives entry 4,
// Portrait.
static const char* const kLensTitles[7] = {"Orthographic", "Fisheye", "Wide Angle", "Normal",
                                           "Portrait",     "Telephoto", "Wildlife"};

// The name is stored before the menus are filled, since the camera lookup depends on it. The
// numbers 1, 2 and 3 given to the menus are the event ids HandleEvent switches on.
DravSceneViewTopMenu::DravSceneViewTopMenu(const qvRect& frame, qvWindow* parent, const char* name,
                                           DravSceneView* owner)
    : qvWindow(frame, parent, "", 1), view(owner) {
    Create();
    cameraName = ByteString(name != nullptr ? name : "");
    cameraMenu = std::make_unique<qvMenu>(qvRect(5, 5, 155, 22), this, 1);
    TolbraneApp* app = GetApp();
    const bool compLocked = app != nullptr && app->GetSceneManager() != nullptr && app->GetSceneManager()->IsCameraLocked();
    for (int32_t type = 1; type <= 9; ++type) {
        cameraMenu->AddItem(type == 1 && compLocked ? "Comp Camera (Locked)" : DravSceneView::kStandardCameraTitles[type - 1],
                            type);
        if (type == 3) cameraMenu->AddSeparator();
    }
    cameraMenu->SetToolTip("Switches between cameras", false);
    cameraMenu->SelectValue(DravSceneView::StandardCameraType(cameraName.CStr()));
    lensMenu = std::make_unique<qvMenu>(qvRect(160, 5, 260, 22), this, 2);
    lensMenu->AddItem("Orthographic", 10503);
    lensMenu->AddSeparator();
    lensMenu->AddItem("Fisheye (12mm)", 10504);
    lensMenu->AddItem("Wide Angle (28mm)", 10505);
    lensMenu->AddItem("Normal (50mm)", 10506);
    lensMenu->AddItem("Portrait (85mm)", 10507);
    lensMenu->AddItem("Telephoto (200mm)", 10508);
    lensMenu->AddItem("Wildlife (1000mm)", 10509);
    lensMenu->AddItem("Other...", kLensOther);
    // Separators count as items, so index 4 is Normal: Orthographic 0, separator 1, Fisheye 2,
    // Wide Angle 3. It stands until a camera found below says otherwise.
    lensMenu->SelectIndex(4);
    lensMenu->SetToolTip("Changes lens perspective", false);
    lensMenu->SetHelpText("Orthographic has no perspective.\rIt is used for positioning and aligning objects.\r\rThe "
                          "other lenses influence perspective.\rThe lower the mm rating, the more\rperspective affects "
                          "the image.",
                          false);
    viewMenu = std::make_unique<qvMenu>(qvRect(265, 5, 365, 22), this, 3);
    viewMenu->SetToolTip("Snaps the current camera to a new view", false);
    RefillViewMenu();
    if (Camera* camera = FindStripCamera()) {
        char lens[Camera::kLensTypeSize + 1] = {};
        camera->GetLensType(lens, sizeof lens);
        UpdateLensMenu(lens, camera->GetLens());
    }
}

DravSceneViewTopMenu::~DravSceneViewTopMenu() = default;

Camera* DravSceneViewTopMenu::FindStripCamera() const {
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    return scene != nullptr ? scene->FindCamera<Camera>(cameraName.CStr()) : nullptr;
}

bool DravSceneViewTopMenu::IsMainCamera() const { return std::strcmp(cameraName.CStr(), "dflt_cam") == 0; }

void DravSceneViewTopMenu::SetCameraName(const char* name) { cameraName = ByteString(name != nullptr ? name : ""); }

// A type outside 1 to 9 keeps the name and the menus' visibility but still refreshes them for the
// present camera.
void DravSceneViewTopMenu::SelectCamera(int32_t type) {
    if (type >= 1 && type <= 9) {
        SetCameraName(DravSceneView::kStandardCameraNames[type - 1]);
        if (type <= 3) {
            lensMenu->Show();
            viewMenu->Show();
        } else {
            lensMenu->Hide();
            viewMenu->Hide();
        }
    }
    if (Camera* camera = FindStripCamera()) {
        // The lens text comes from scene files: read it bounded, whatever its stored length.
        char lens[Camera::kLensTypeSize + 1] = {};
        camera->GetLensType(lens, sizeof lens);
        UpdateLensMenu(lens, camera->GetLens());
    }
    cameraMenu->SelectValue(type);
    RefillViewMenu();
}

void DravSceneViewTopMenu::RefillViewMenu() {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetCameraManager() != nullptr) app->GetCameraManager()->FillViewMenu(*viewMenu, true);
    // Set after the fill, so the menu reads View whatever title the fill left.
    viewMenu->SetTitle("View", false, false);
}

void DravSceneViewTopMenu::UpdateLensMenu(const char* lensText, double focalLength) {
    if (lensText == nullptr) return;
    char title[32];
    if (lensText[0] == '#') {
        // A text such as "#35" shows "35 mm" without consulting the focal length, and the checked
        // item stays as it was.
        std::snprintf(title, sizeof title, "%d mm", std::atoi(lensText + 1));
        lensMenu->SetTitle(title, false, false);
        return;
    }
    int n = 0;
    // Text without a leading number, the empty text included, counts as preset 0, orthographic.
    if (std::sscanf(lensText, "%d", &n) != 1) n = 0;
    // Presets 0..6; the index skips the separator after "Orthographic". Any other number
    // (from a damaged or foreign file) leaves the menu as it is.
    if (n < 0 || n > 6) return;
    // Preset 3 becomes index 4, Normal, and preset 1 becomes index 2, Fisheye.
    const int32_t index = n == 0 ? 0 : n + 1;
    if (index >= lensMenu->GetItemCount()) return;
    // The focal length is what renders: a preset number beside another length (a project
    // whose camera was framed by changing its lens) is that length, as "Other..." shows it.
    const double presetLength = LensPresetFocalLength(n);
    // A length of 0, the default argument, skips this test. With a preset of 50 and a camera at
    // 65.7 the difference is 15.7, so the title reads "65 mm"; 50.4 still counts as the preset.
    if (focalLength > 0.0 && presetLength > 0.0 && std::abs(focalLength - presetLength) > 0.5) {
        lensMenu->SelectValue(kLensOther);
        // Whole millimetres, as the lens dialog shows them.
        std::snprintf(title, sizeof title, "%d mm", int32_t(focalLength));
        lensMenu->SetTitle(title, false, false);
        return;
    }
    lensMenu->SelectIndex(index);
    // The value is read back from the menu, so the title follows the item really selected; the
    // range test keeps the table index within 0 to 6.
    const int32_t value = lensMenu->GetSelectedValue();
    if (value < 10503 || value > 10509) return;
    lensMenu->SetTitle(value == 10506 ? "Normal Lens" : kLensTitles[value - 10503], true, false);
}

void DravSceneViewTopMenu::OnLensMenu(int32_t value) {
    if (value < 0) return;
    // Tested before the range, as 10510 lies just past the last preset and would be dropped there.
    if (value == kLensOther) {
        AskCustomLens();
        return;
    }
    if (value < 10503 || value > 10509) return;
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetCameraManager() != nullptr)
        app->GetCameraManager()->ApplyLensPreset(value - 10503, true, FindStripCamera());
    lensMenu->SetTitle(kLensTitles[value - 10503], true, false);
}

bool DravSceneViewTopMenu::AskCustomLens() {
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    if (cameras == nullptr) return false;
    LensRecord record;
    // Truncated to whole millimetres: a lens of 49.9 opens the dialog at 49.
    record.focalLength = int32_t(cameras->GetCameraLens(FindStripCamera()));
    // A dialog that is not accepted returns here, before the camera or the title changes.
    if (!RunLensDialog(record) || !record.accepted) return false;
    cameras->ApplyCustomLens(record.focalLength, true, FindStripCamera());
    char title[32];
    std::snprintf(title, sizeof title, "%d mm", record.focalLength);
    lensMenu->SetTitle(title, false, false);
    return true;
}

void DravSceneViewTopMenu::OnViewMenu(int32_t value) {
    if (value < 0) return;
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    Camera* camera = FindStripCamera();
    struct Preset {
        int32_t value, preset;
    };
    // The preset numbers do not run in menu order (10514 is 5, 10518 is 2), hence a table instead
    // of a subtraction.
    static constexpr Preset kPresets[] = {{10512, 0}, {10513, 1}, {10514, 5}, {10515, 7}, {10516, 6},
                                          {10517, 8}, {10518, 2}, {10519, 3}, {10520, 4}, {10521, 10}};
    for (const Preset& p : kPresets) {
        if (p.value != value) continue;
        if (cameras != nullptr) cameras->ApplyViewPreset(p.preset, true, camera, true);
        return;
    }
    switch (value) {
        case 10522:
        case 10523:
            // Fitting from the menu is the person's move of the camera, as a view preset is.
            if (view == nullptr) return;
            // Undo is recorded first so that it holds the camera from before the fit.
            if (camera != nullptr) RecordUndoForCamera(*camera);
            view->FitView(value == 10523, 0, false);
            return;
        case 10524:
            if (view != nullptr) view->SaveNamedView();
            // Built again after saving so that the menu can list the new view.
            RefillViewMenu();
            return;
        default:
            // Saved views start above 10525: 10526 gives 12, clear of the table's highest preset,
            // 10; 10525 itself does nothing.
            if (cameras != nullptr && value > 10525) cameras->ApplyViewPreset(value - 10514, true, camera, false);
            return;
    }
}

// Returns true for the three menu ids, false otherwise. A break inside a case still reaches the
// shared ending, so the view is marked dirty even when the value was ignored.
bool DravSceneViewTopMenu::HandleEvent(qvEvent& event) {
    switch (event.id) {
        case 1:
            if (event.value != -12345 && view != nullptr) view->SelectStandardCamera(event.value);
            break;
        case 2:
            OnLensMenu(event.value);
            break;
        case 3: {
            OnViewMenu(event.value);
            if (view == nullptr) break;
            view->SetMainCameraDecor(IsMainCamera());
            // Only the main camera's new place is stored in the tracks; UpdateCurrentView must
            // come after that store.
            if (!IsMainCamera()) break;
            TolbraneApp* app = GetApp();
            if (app != nullptr && app->GetTrackManager() != nullptr) {
                app->GetTrackManager()->StoreTransformsAtCurrentPose(true, false, false, nullptr, nullptr, true);
                // The pose holds the view as its lines give it back, and the camera takes it:
                // the view kept of the camera is taken where the camera now stands.
                if (app->GetCameraManager() != nullptr) app->GetCameraManager()->UpdateCurrentView();
            }
            DravSceneView::RefreshPanels({9}, 0);
            break;
        }
        default:
            return false;
    }
    if (view != nullptr) {
        view->SetPreviewShown(false);
        view->MarkDirty();
        view->NotifyHeaderChanged();
    }
    return true;
}
