/*
 * Lays out the profile view under its tool row and keeps the toolbar, the view and the profile
 * camera in step with the panel's size. OnSize takes one rectangle from ProfileViewBounds and
 * gives it to the view, with its sizes going to the toolbar; RebuildFromScene uses the same
 * rectangle for new editors and for the camera. The edited object then travels down from
 * SetEditedObject through ShowStyle to the toolbar. OnSize also sets viewShown, which decides
 * whether Refresh does anything.
 */
#include "ui/panels/DravProfilePanel.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "extrude/ObjectX.h"
#include "ui/views/DravProfileViewer.h"
#include "managers/DravCameraManager.h"
#include "toolkit/controls/qvDivider.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"

#include <algorithm>

DravProfilePanel::DravProfilePanel(const qvRect& frame, qvWindow* parentWindow)
    : qvPanelChild(frame, parentWindow, "DravProfilePanel") {
    Create();
    SetPanelToolTip("This is where you assign materials\rto different parts of an object");
    SetPanelHelpText(
        "Vector and Lathe Objects can have their\redges split into several pieces so each\rpiece can be colored by a "
        "different\rmaterial.\r\rPrimitives and Imported 3D objects\rdon't show up in this window.");
    const qvColor lineColor(4);
    // Both lines start one pixel wide at the same place; the OnSize call that ends the constructor
    // stretches them and moves the lower one.
    upperLine = std::make_unique<qvFill>(qvRect(0, kViewTop - 1, 1, kViewTop), this, lineColor, false);
    lowerLine = std::make_unique<qvFill>(qvRect(0, kViewTop - 1, 1, kViewTop), this, lineColor, false);
    toolbar = std::make_unique<DravProfileToolbar>(qvRect(3, 12, 303, 42), this);
    // The viewer takes a reference to the toolbar, so the toolbar has to exist first.
    viewer = std::make_unique<DravProfileViewer>(ProfileViewBounds(), this, *toolbar);
    qvEvent size;
    OnSize(size);
}

DravProfilePanel::~DravProfilePanel() {
    // The viewer goes before the toolbar it was given a reference to. Left to themselves, the
    // members would be destroyed in reverse order of declaration, toolbar first.
    viewer.reset();
    toolbar.reset();
    upperLine.reset();
    lowerLine.reset();
}

qvRect DravProfilePanel::ProfileViewBounds() const {
    qvRect local;
    const_cast<DravProfilePanel*>(this)->GetLocalBounds(local);
    // A panel shorter than the tool row gives an empty view and not a negative one: a bottom of 30
    // is raised to 41, for a height of 0 instead of -11.
    return qvRect(local.left, kViewTop, local.right, std::max(local.bottom, int32_t(kViewTop)));
}

static SceneX* WorkingScene() {
    TolbraneApp* app = GetApp();
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

static DravCameraManager* Cameras() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetCameraManager() : nullptr;
}

bool DravProfilePanel::OnSize(qvEvent&) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t w = std::max(local.GetWidth(), 1);
    const qvRect view = ProfileViewBounds();
    viewShown = view.GetHeight() > 0;
    upperLine->SetFrame(qvRect(0, kViewTop - 1, w, kViewTop));
    const int32_t bottom = std::max(local.bottom, int32_t(kViewTop));
    // On a panel no taller than the row, bottom is 41 and this line falls exactly on the upper one
    // (40 to 41).
    lowerLine->SetFrame(qvRect(0, bottom - 1, w, bottom));
    toolbar->SetFrame(qvRect(10, 7, 10 + w, 37));
    viewer->SetFrame(view);
    if (viewShown)
        viewer->Show();
    else
        viewer->Hide();
    toolbar->SetViewRect(WorkingScene(), view.GetWidth(), view.GetHeight());
    // The camera takes the view's own proportions (both sizes 0 ask for them).
    if (DravCameraManager* cameras = Cameras()) cameras->SetProfileCameraAspect(0, 0, false);
    return true;
}

void DravProfilePanel::RebuildFromScene(int32_t) {
    const qvRect view = ProfileViewBounds();
    if (SceneX* scene = WorkingScene()) {
        // The editors get sizes of at least 1 even while the view is empty; the camera call below
        // gets the sizes unclamped.
        toolbar->RebuildEditors(*scene, std::max(view.GetWidth(), 1), std::max(view.GetHeight(), 1));
        toolbar->SetMode(DravProfileToolbar::kModeSplit);
    }
    if (DravCameraManager* cameras = Cameras()) cameras->SetProfileCameraAspect(view.GetWidth(), view.GetHeight(), true);
    if (SceneX* scene = WorkingScene()) SetEditedObject(DravProfileViewer::EditedObject(*scene));
    Refresh(0);
}

// A null object is passed on as a null style, so the toolbar is still told that nothing is edited.
void DravProfilePanel::SetEditedObject(ObjectX* object) { ShowStyle(object != nullptr ? object->Style() : nullptr); }

void DravProfilePanel::ShowStyle(ObjectXStyle* style) {
    toolbar->SetStyle(style);
    Refresh(0);
}

void DravProfilePanel::Refresh(int32_t) {
    if (!viewShown) return;
    qvWindow::Refresh();
    viewer->Refresh();
}
