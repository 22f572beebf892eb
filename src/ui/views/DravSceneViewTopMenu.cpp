#include "ui/views/DravSceneViewTopMenu.h"

#include "ui/dialogs/DravLensDialog.h"

#include "ui/views/DravSceneView.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

static const char* const kLensTitles[7] = {"Orthographic", "Fisheye", "Wide Angle", "Normal",
                                           "Portrait",     "Telephoto", "Wildlife"};

DravSceneViewTopMenu::DravSceneViewTopMenu(const qvRect& frame, qvWindow* parent, const char* name,
                                           DravSceneView* owner)
    : qvWindow(frame, parent, "", 1), view(owner) {
    Create();
    cameraName = ByteString(name != nullptr ? name : "");
    cameraMenu = std::make_unique<qvMenu>(qvRect(5, 5, 155, 22), this, 1);
    for (int32_t type = 1; type <= 9; ++type) {
        cameraMenu->AddItem(DravSceneView::kStandardCameraTitles[type - 1], type);
        if (type == 3) cameraMenu->AddSeparator();
    }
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
    lensMenu->SelectIndex(4);
    viewMenu = std::make_unique<qvMenu>(qvRect(265, 5, 365, 22), this, 3);
    if (Camera* camera = FindStripCamera()) {
        char lens[Camera::kLensTypeSize + 1] = {};
        camera->GetLensType(lens, sizeof lens);
        UpdateLensMenu(lens);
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
        UpdateLensMenu(lens);
    }
    cameraMenu->SelectValue(type);
}

void DravSceneViewTopMenu::UpdateLensMenu(const char* lensText) {
    if (lensText == nullptr) return;
    char title[32];
    if (lensText[0] == '#') {
        std::snprintf(title, sizeof title, "%d mm", std::atoi(lensText + 1));
        lensMenu->SetTitle(title, false, false);
        return;
    }
    int n = 0;
    if (std::sscanf(lensText, "%d", &n) != 1) n = 0;
    // Presets 0..6; the index skips the separator after "Orthographic". Any other number
    // (from a damaged or foreign file) leaves the menu as it is.
    if (n < 0 || n > 6) return;
    const int32_t index = n == 0 ? 0 : n + 1;
    if (index >= lensMenu->GetItemCount()) return;
    lensMenu->SelectIndex(index);
    const int32_t value = lensMenu->GetSelectedValue();
    if (value < 10503 || value > 10509) return;
    lensMenu->SetTitle(value == 10506 ? "Normal Lens" : kLensTitles[value - 10503], true, false);
}

void DravSceneViewTopMenu::OnLensMenu(int32_t value) {
    if (value < 0) return;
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
    record.focalLength = int32_t(cameras->GetCameraLens(FindStripCamera()));
    if (!RunLensDialog(record) || !record.accepted) return false;
    cameras->ApplyCustomLens(record.focalLength, true, FindStripCamera());
    char title[32];
    std::snprintf(title, sizeof title, "%d mm", record.focalLength);
    lensMenu->SetTitle(title, false, false);
    return true;
}

bool DravSceneViewTopMenu::HandleEvent(qvEvent& event) {
    if (event.id == 1) {
        if (event.value != -12345 && view != nullptr) {
            view->SelectStandardCamera(event.value);
            view->MarkDirty();
        }
        return true;
    }
    if (event.id == 2) {
        OnLensMenu(event.value);
        if (view != nullptr) view->MarkDirty();
        return true;
    }
    return false;
}
