/*
 * Runs the compact effects window: a small scene view, a tool shelf whose mode decides which menu
 * is shown, and buttons that copy set-up data into the scene. HandleEvent turns the controls'
 * commands into calls on the app's managers, then brings the window up to date through Refresh or
 * ShowSet. Refresh(false) also collects the shown members again, while Refresh(true) only matches
 * shelf, menus and titles. RunSetupWindow lends the working scene to the Set-Up Window and uses
 * SetupRunScope to give the host its own state back afterwards.
 */
#include "ui/dialogs/DravEffectsWindow.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewShelfLink.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/MediaCache.h"
#include "objects/Object.h"
#include "objects/SceneUtilities.h"
#include "scene/Camera.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "foundation/Failure.h"

#include <cstdio>
#include <vector>

// The tool shelf drives the scene view through this link.
class DravEffectsWindow::ShelfLink : public SceneViewShelfLink {
public:
    using SceneViewShelfLink::SceneViewShelfLink;
};

namespace {
// The compact view shows the main camera at the view's own shape; the camera keeps the
// aspect of the render, which is what the scene saves and renders with.
class KeptAspect {
public:
    // The camera is borrowed and may be null; it must outlive this object, whose destructor writes
    // to it.
    explicit KeptAspect(Camera* camera) : camera(camera), aspect(camera != nullptr ? camera->GetAspect() : 0.0) {}
    // A copy would write the aspect back a second time, at the end of its own life.
    KeptAspect(const KeptAspect&) = delete;
    KeptAspect& operator=(const KeptAspect&) = delete;
    ~KeptAspect() {
        if (camera != nullptr) camera->SetAspect(aspect);
    }

private:
    Camera* camera;
    double aspect;
};

// The compact view: it draws at its own shape, and leaves the camera's aspect as it found it.
class PreviewSceneView : public DravSceneView {
public:
    using DravSceneView::DravSceneView;
    bool Draw(qvEvent& event) override {
        // Read before the inherited drawing changes the aspect, and put back after it returns,
        // also when it throws.
        const KeptAspect kept(FindCamera());
        return DravSceneView::Draw(event);
    }
};
}  // namespace

// Null while there is no app, so callers test the result.
static DravSceneManager* SceneManager() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetSceneManager() : nullptr;
}

static SceneX* WorkingScene() {
    DravSceneManager* manager = SceneManager();
    return manager != nullptr ? manager->GetScene() : nullptr;
}

// A rectangle from its left, top, width and height.
static qvRect Box(int32_t left, int32_t top, int32_t width, int32_t height) {
    // Box(9, 4, 360, 200) gives left 9, top 4, right 369 and bottom 204.
    return qvRect(left, top, left + width, top + height);
}

template <class T>
static T* Made(T* control) {
    if (control == nullptr) RaiseFailure();
    return control;
}

// A picture button of the window: normal and hover, pressed and hover with the button held.
static qvPictureButton* MakePictureButton(const qvRect& frame, qvWindow* parent, int32_t id, int32_t normal,
                                          int32_t pressed, int32_t disabled) {
    auto* button = new qvPictureButton(frame, parent, id);
    button->SetNormalPicture(normal);
    button->SetHoverPicture(normal);
    button->SetPressedPicture(pressed);
    button->SetPressedHoverPicture(pressed);
    // 0 means that the button has no picture of its own for the disabled state.
    if (disabled != 0) button->SetDisabledPicture(disabled);
    return button;
}

DravEffectsWindow::DravEffectsWindow(const qvRect& frame, qvWindow* parent, int32_t menuArgument,
                                     const qvColor* color)
    : qvWindow(frame, parent, "DravEffectsWindow", true, false, false, true) {
    SetWindowless(true);
    Create();
    // The window keeps its own copy, so the caller's colour need not outlive the call.
    background = std::make_unique<qvColor>(color != nullptr ? *color : qvColor(8));
    {
        // Binding the compact view to the main camera leaves the camera's aspect as the
        // render has it.
        const KeptAspect kept(DravCameraManager::GetSceneCamera());
        BuildControls(menuArgument);
    }
    SetBackgroundColor(*background, true);
    // Needs the controls built above: without the view or the shelf, Refresh returns early.
    Refresh(false);
}

DravEffectsWindow::~DravEffectsWindow() {
    // The shelf talks to the view through the link: both go before it.
    toolShelf.reset();
    sceneView.reset();
}

void DravEffectsWindow::BuildControls(int32_t) {
    // The view comes first, since the shelf's link is built on a reference to it.
    sceneView.reset(Made(new PreviewSceneView(Box(9, 4, 360, 200), this, kSceneViewId, "dflt_cam", true)));
    toolShelf.reset(Made(new DravToolShelf(Box(8, 214, 303, 32), this, kToolShelfId, false, 0, 0, false)));
    // Items 0, 3 and 2 are the modes that Refresh tells apart as camera, light and set. Item 20 is
    // the shading button that Refresh and HandleEvent look up by this number.
    toolShelf->AddTool(0, false);
    toolShelf->AddTool(3, false);
    toolShelf->AddTool(2, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(20, false);
    toolShelf->AddGap(10);
    for (int32_t tool : {4, 5, 6, 8, 11}) toolShelf->AddTool(tool, false);
    toolShelf->AddGap(10);
    toolShelf->AddTool(13, false);
    toolShelf->AddTool(9, false);
    toolShelf->SetFrame(Box(8, 214, 303, 32));
    if (TolbraneApp* app = GetApp()) toolShelf->SetManagers(app->GetObjectManager(), app->GetTrackManager());

    sceneView->SelectStandardCamera(1);
    sceneView->SetEnabled(false);
    sceneView->GetRenderState().viewTitle.AssignCString("Camera Mode");
    // The shelf is handed a bare pointer, so the link is kept in a member of the window.
    shelfLink = std::make_unique<ShelfLink>(*sceneView);
    toolShelf->AddSceneView(shelfLink.get());
    toolShelf->SetMode(0);
    toolShelf->SetTool(4, -1, true);

    objectMenu.reset(Made(new qvMenu(Box(8, 250, 72, 17), this, kObjectMenuId)));
    // The item values are the ones HandleEvent tests; changing one here means changing its case
    // there.
    objectMenu->AddItem("Create 3D Text", 1);
    objectMenu->AddItem("Create 3D Primitive", 6);
    objectMenu->AddSeparator();
    objectMenu->AddItem("Import Illustrator File...", 2);
    objectMenu->SelectIndex(0);
    objectMenu->SetTitle("Object", false, false);

    // The views, set and light menus share one rectangle; Refresh shows the one that belongs to
    // the shelf's mode and hides the others.
    viewsMenu.reset(Made(new qvMenu(Box(90, 250, 92, 17), this, kViewsMenuId)));
    viewsMenu->SetTitle("Views", false, false);
    RefillViewMenu();

    setMenu.reset(Made(new qvMenu(Box(90, 250, 92, 17), this, kSetMenuId)));
    setMenu->AddItem("None", 1);
    for (int32_t n = 1; n <= 16; ++n) {
        char text[16];
        std::snprintf(text, sizeof text, "Set %d", n);
        // A set's value is its number plus one, because "None" holds value 1: "Set 3" has value 4
        // and "Set 16" has 17, which leaves 18 for the pivot command.
        setMenu->AddItem(text, n + 1);
    }
    setMenu->AddSeparator();
    setMenu->AddItem("Recenter Pivot", 18);
    ShowSet(0);

    lightMenu.reset(Made(new qvMenu(Box(90, 250, 92, 17), this, kLightMenuId)));
    lightMenu->AddItem("Light 1", 1);
    lightMenu->AddItem("Light 2", 2);
    lightMenu->AddItem("Light 3", 3);
    lightMenu->SelectIndex(0);

    helpButton.reset(Made(MakePictureButton(Box(191, 250, 18, 16), this, kHelpId, 326, 325, 326)));
    updateCaption.reset(Made(new qvCaption(Box(213, 252, 45, 14), this, "Update:")));
    updateCameraButton.reset(Made(MakePictureButton(Box(255, 250, 18, 16), this, kUpdateCameraId, 327, 328, 355)));
    updateLightsButton.reset(Made(MakePictureButton(Box(279, 250, 18, 16), this, kUpdateLightsId, 329, 330, 336)));
    updateObjectsButton.reset(
        Made(MakePictureButton(Box(303, 250, 18, 16), this, kUpdateObjectsId, 20701, 20702, 0)));
    setupButton.reset(Made(MakePictureButton(Box(327, 250, 18, 16), this, kSetupWindowId, 337, 338, 0)));
}

void DravEffectsWindow::SetBackgroundColor(const qvColor& color, bool) {
    // The constructor passes `*background` itself. Replacing it then would destroy the colour that
    // `color` refers to while the lines below still read it.
    if (background.get() != &color) background = std::make_unique<qvColor>(color);
    qvWindow::SetBackgroundColor(color, false);
    qvWindow* children[] = {sceneView.get(),  toolShelf.get(),          objectMenu.get(),
                            viewsMenu.get(),  setMenu.get(),            lightMenu.get(),
                            helpButton.get(), updateCameraButton.get(), updateLightsButton.get(),
                            updateObjectsButton.get(), setupButton.get()};
    // A child that is not built yet is skipped, so the colour can be set at any stage.
    for (qvWindow* child : children)
        if (child != nullptr) child->SetBackgroundColor(color, false);
    // The caption shows the window's colour through as its background, unfilled.
    if (updateCaption != nullptr) updateCaption->qvControl::SetBackgroundColor(color, false);
}

// The window keeps ownership of the menu; an id that is no menu gives null.
qvMenu* DravEffectsWindow::Menu(int32_t controlId) const {
    switch (controlId) {
        case kObjectMenuId: return objectMenu.get();
        case kViewsMenuId: return viewsMenu.get();
        case kSetMenuId: return setMenu.get();
        case kLightMenuId: return lightMenu.get();
        default: return nullptr;
    }
}

qvPictureButton* DravEffectsWindow::Button(int32_t controlId) const {
    switch (controlId) {
        case kHelpId: return helpButton.get();
        case kUpdateCameraId: return updateCameraButton.get();
        case kUpdateLightsId: return updateLightsButton.get();
        case kUpdateObjectsId: return updateObjectsButton.get();
        case kSetupWindowId: return setupButton.get();
        default: return nullptr;
    }
}

// The text belongs to the view's render state, and Refresh assigns that title anew, so copy it if
// it must last longer.
const char* DravEffectsWindow::ModeCaption() const {
    return sceneView != nullptr ? sceneView->GetRenderState().viewTitle.CStr() : "";
}

void DravEffectsWindow::RefillViewMenu() {
    TolbraneApp* app = GetApp();
    // Without the menu or the camera manager the entries stay as they are.
    if (viewsMenu == nullptr || app == nullptr || app->GetCameraManager() == nullptr) return;
    app->GetCameraManager()->FillViewMenu(*viewsMenu, true);
}

void DravEffectsWindow::ShowSet(int32_t number) {
    // 0 stands for "None" and 1 to 16 for the sets; a number outside that range changes nothing.
    if (setMenu == nullptr || number < 0 || number > 16) return;
    setMenu->SelectIndex(number);
    // Holds the item's value, not its index. For set 5 the index is 5 and this is 6, so code that
    // selects by index must subtract one again.
    currentSetItem = number + 1;
    std::string text;
    if (setMenu->GetTextOfValue(number + 1, text)) setMenu->SetTitle(text.c_str(), false, false);
}

// The first selected member that parses as a set decides; -1 means that there is no scene or no
// set in the selection.
int32_t DravEffectsWindow::SelectedSetNumber() const {
    SceneX* scene = WorkingScene();
    if (scene == nullptr) return -1;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        int32_t number = 0;
        if (DravObjectManager::ParseSetNumber(scene->GetSelected(i), number)) return number;
    }
    return -1;
}

// The objects the compact view shows: visible, drawable and marked for the preview.
static void CollectShownObjects(SceneX& scene, NameRefArray& out) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || !object->IsVisibleWithParents() || !object->IsVisible(true) ||
            !object->HasStateFlags(8) || !object->IsDrawable())
            continue;
        out.Append(object->GetNameRef());
    }
}

// With `keepShownMembers` false the view takes the renderer's state and a new member list from the
// scene. With true it keeps both, and only the shading button, the mode menus, the title and the
// set are matched.
void DravEffectsWindow::Refresh(bool keepShownMembers) {
    DravSceneManager* manager = SceneManager();
    SceneX* scene = WorkingScene();
    if (sceneView == nullptr || toolShelf == nullptr) return;
    if (!keepShownMembers && manager != nullptr && scene != nullptr) {
        {
            // The view takes its frame again; the main camera keeps the aspect of the
            // render, not the compact view's.
            const KeptAspect kept(sceneView->FindCamera());
            qvRect viewFrame;
            sceneView->GetFrame(viewFrame);
            sceneView->SetFrame(viewFrame);
        }
        NameRefArray shown{10};
        CollectShownObjects(*scene, shown);
        ViewRenderState& state = sceneView->GetRenderState();
        // A copy, because Assign overwrites the whole state, title included.
        const ByteString caption = state.viewTitle;
        state.Assign(manager->GetRenderer().state);
        state.viewTitle = caption;
        // Limits the view to the members collected here instead of the list that came with the
        // renderer's state.
        state.useMemberList = true;
        state.memberList.Clear();
        std::vector<SceneMember*> members;
        for (int32_t i = 0; i < shown.Count(); ++i) {
            state.memberList.Append(shown[i]);
            // A name that resolves to no member stays in the render list but is left out of the
            // view's own list.
            if (auto* member = static_cast<SceneMember*>(shown[i].Value())) members.push_back(member);
        }
        // The view's own list: what Fit All and Fit Selected frame, and what picks hit.
        sceneView->SetShownMembers(members, false);
    }
    if (auto* shading = dynamic_cast<qvPictureButton*>(toolShelf->FindItem(20))) {
        const bool shaded = manager != nullptr && manager->RenderSettings().glRenderMode != 0;
        // The button is touched only when it disagrees with the setting. HandleEvent carries the
        // state the other way, from button to setting.
        if (shaded != shading->IsPressed()) {
            if (shaded) shading->Press();
            else shading->Release();
        }
    }
    const int32_t mode = toolShelf->GetMode();
    // At most one of the three menus is shown, as they lie on the same spot.
    if (viewsMenu != nullptr) (mode == 0 ? static_cast<qvWindow*>(viewsMenu.get())->Show() : viewsMenu->Hide());
    if (setMenu != nullptr) (mode == 2 ? static_cast<qvWindow*>(setMenu.get())->Show() : setMenu->Hide());
    if (lightMenu != nullptr) (mode == 3 ? static_cast<qvWindow*>(lightMenu.get())->Show() : lightMenu->Hide());
    // A mode other than 2 or 3 gets the camera title.
    const char* caption = mode == 2 ? "Set Mode" : mode == 3 ? "Light Mode" : "Camera Mode";
    sceneView->GetRenderState().viewTitle.AssignCString(caption);
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetObjectManager() != nullptr) {
        int32_t number = 0;
        // The number is used only when the call reports a set; otherwise the menu keeps its
        // present one.
        if (app->GetObjectManager()->SelectSetOfSelection(number)) ShowSet(number);
    }
    MarkWindowTreeDirty();
}

// Turns a mode of the shelf and its update button on or off; a mode switched off while
// it is the shelf's sends the shelf to Set mode.
static void EnableMode(DravToolShelf* shelf, qvPictureButton* update, int32_t mode, bool on,
                       DravEffectsWindow& window) {
    if (shelf == nullptr) return;
    qvControl* item = shelf->FindItem(mode);
    // Without the shelf item the update button is left alone too.
    if (item == nullptr) return;
    if (on) {
        item->Enable();
        if (update != nullptr) update->Enable();
        return;
    }
    // The shelf leaves the mode before its item is disabled, or it would stay in a mode that can
    // no longer be chosen. Refresh(true) then swaps the menu and the title.
    if (shelf->GetMode() == mode) {
        shelf->SetMode(2);
        window.Refresh(true);
    }
    item->Disable();
    if (update != nullptr) update->Disable();
}

// The flag has a second use: RunSetupWindow stashes and restores the host's camera only while it
// is set.
void DravEffectsWindow::SetOwnCameraEnabled(bool on) {
    ownCamera = on;
    EnableMode(toolShelf.get(), updateCameraButton.get(), 0, on, *this);
}

// As with the camera, the flag also decides whether the host's lights are stashed and restored
// around the Set-Up Window.
void DravEffectsWindow::SetOwnLightsEnabled(bool on) {
    ownLights = on;
    EnableMode(toolShelf.get(), updateLightsButton.get(), 3, on, *this);
}

void DravEffectsWindow::ReleaseViewContext() {
    if (sceneView != nullptr) sceneView->DeleteGLContext();
}

bool DravEffectsWindow::Draw(qvEvent&) {
    if (sceneView == nullptr) return false;
    qvPaintDevice device(this);
    if (device.GetDC() == nullptr) return false;
    qvRect bounds;
    GetLocalBounds(bounds);
    device.FillRect(bounds, qvBrush(*background));
    qvRect viewFrame;
    sceneView->GetFrame(viewFrame);
    // Grows the frame by one pixel on each side, so that the outline runs around the view and not
    // under it.
    viewFrame.Inset(-1, -1);
    device.DrawRectOutline(viewFrame);
    // The right and bottom edges are grey.
    const qvColor grey(7);
    qvPen pen(1, &grey);
    pen.Select(device);
    // Starting at top + 1 and ending at left + 1 leaves the first outline's colour in the top
    // right and bottom left corners.
    device.MoveTo(viewFrame.right, viewFrame.top + 1);
    device.LineTo(viewFrame.right, viewFrame.bottom);
    device.LineTo(viewFrame.left + 1, viewFrame.bottom);
    device.EndLines();
    // A pen must not be destroyed while it is selected, and this one goes out of scope before the
    // device.
    pen.Deselect();
    return false;
}

bool DravEffectsWindow::OnKeyDown(qvEvent& event) {
    return sceneView != nullptr ? sceneView->OnKeyDown(event) : true;
}

// Uses the Set-Up button's command, so the run starts from HandleEvent and has one entry point.
void DravEffectsWindow::OpenSetupWindow() { PostNotify(kSetupWindowId, 0, qvEvent::kCommand); }

void DravEffectsWindow::ViewMenuChosen(int32_t value) {
    TolbraneApp* app = GetApp();
    DravCameraManager* cameras = app != nullptr ? app->GetCameraManager() : nullptr;
    if (cameras == nullptr) return;
    // Menu values of the view presets, in the order of the preset types they apply.
    static constexpr int32_t kPresetOfValue[] = {0, 1, 5, 7, 6, 8, 2, 3, 4, 10};
    // The ten values index the ten table entries: 10514 is entry 2 and applies preset 5. A wider
    // range needs a longer table.
    if (value >= 10512 && value <= 10521) {
        cameras->ApplyViewPreset(kPresetOfValue[value - 10512], true, DravCameraManager::GetSceneCamera(), false);
    } else if (value >= 10526) {
        // Later values map by a fixed offset, 10526 to preset 12. 10525 matches no branch and only
        // refills the menu.
        cameras->ApplyViewPreset(value - 10514, true, DravCameraManager::GetSceneCamera(), false);
    } else if ((value == 10522 || value == 10523) && sceneView != nullptr) {
        sceneView->FitView(value == 10523, 0, false);
    } else if (value == 10524 && sceneView != nullptr) {
        sceneView->SaveNamedView();
    }
    // Filled again after each choice, as a choice may have saved a named view.
    RefillViewMenu();
}

bool DravEffectsWindow::HandleEvent(qvEvent& event) {
    // The notice that comes before a change is passed on without acting, so each command is
    // carried out once.
    if (event.value == qvControl::kBeforeChangeValue) return true;
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = SceneManager();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    switch (event.id) {
        case kToolShelfId: {
            auto* shading = toolShelf != nullptr ? dynamic_cast<qvPictureButton*>(toolShelf->FindItem(20)) : nullptr;
            // Pressed stores 2 and released 0; Refresh reads any value but 0 as pressed, so button
            // and setting agree.
            if (manager != nullptr) manager->RenderSettings().glRenderMode = shading != nullptr && shading->IsPressed() ? 2 : 0;
            Refresh(true);
            break;
        }
        case kSceneViewId: {
            const int32_t number = SelectedSetNumber();
            // ShowSet ignores -1, so a selection without a set is turned into 0 to show "None".
            ShowSet(number >= 1 ? number : 0);
            break;
        }
        case kObjectMenuId:
            if (objects != nullptr && event.value == 1) objects->CreateTextObject(nullptr, false, 0);
            if (objects != nullptr && event.value == 2) objects->ImportIllustratorObject(false, false, false);
            if (objects != nullptr && event.value == 6)
                objects->CreatePrimitive(WorkingScene(), true, 1, false, true, nullptr, nullptr, nullptr, nullptr);
            // The members are collected again, because a new object would otherwise be missing
            // from the view.
            Refresh(false);
            break;
        case kViewsMenuId:
            if (viewsMenu != nullptr && !viewsMenu->IsDisabled() && event.value >= 0) ViewMenuChosen(event.value);
            break;
        case kSetMenuId:
            if (event.value < 0 || objects == nullptr) break;
            // Value 18 is a command and not a set, so the menu goes back to the set shown before;
            // subtracting one turns the stored value into its index.
            if (event.value == 18) {
                if (SceneX* scene = WorkingScene()) RecenterSetPivots(*scene);
                if (setMenu != nullptr) setMenu->SelectIndex(currentSetItem - 1);
            } else if (event.value >= 2) {
                // Value 4 is "Set 3". Values 0 and 1 fall to the branch below and clear the
                // selection.
                objects->SelectSet(event.value - 1);
                ShowSet(event.value - 1);
            } else {
                objects->DeselectAll();
                ShowSet(0);
            }
            break;
        case kLightMenuId:
            if (toolShelf != nullptr && lightMenu != nullptr && !lightMenu->IsDisabled() && event.value >= 0 &&
                sceneView != nullptr)
                sceneView->GetController().SetActiveLight(event.value >= 1 && event.value <= 3 ? event.value : 0);
            break;
        case kHelpId:
            if (app != nullptr) app->ShowHelp(20800);
            break;
        case kUpdateCameraId:
            if (app != nullptr && app->GetCameraManager() != nullptr)
                app->GetCameraManager()->CopyMainCameraFromScene(app->GetOptionsPushPopScene());
            break;
        case kUpdateLightsId:
            if (app != nullptr && app->GetLightManager() != nullptr) {
                // The order matters: the lights first go from the options scene into the working
                // scene, and the second call passes them on from there to the host's scene.
                app->GetLightManager()->CopyLightsFromScene(app->GetOptionsPushPopScene());
                app->GetLightManager()->CopyLightsToScene(app->GetHostPushPopScene());
            }
            break;
        case kUpdateObjectsId:
            if (app != nullptr && app->GetTrackManager() != nullptr)
                app->GetTrackManager()->CopyObjectStatesFromScene(app->GetOptionsPushPopScene());
            break;
        case kSetupWindowId: RunSetupWindow(); break;
        default: break;
    }
    return false;
}

int RecenterSetPivots(SceneX& scene) {
    std::vector<SceneMember*> moved;
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        int32_t number = 0;
        if (object == nullptr || !DravObjectManager::ParseSetNumber(object, number)) continue;
        // A set without members has no centre to move to.
        if (object->CenterPivotOnChildren(false) == 0) moved.push_back(object);
    }
    TolbraneApp* app = GetApp();
    // With no pivot moved there is nothing to store, and the tracks are left untouched.
    if (app != nullptr && app->GetTrackManager() != nullptr && !moved.empty())
        app->GetTrackManager()->StoreTransformsAtCurrentPose(false, true, false, &moved, nullptr, false);
    return 0;
}

static void ReleaseGLResources(DravSceneManager& manager, DravSceneView* view) {
    // The cache is emptied before the contexts go, since a GL object can't be deleted once its
    // context is gone.
    manager.GetMediaCache().ClearAll();
    manager.GetRenderer().ReleaseGLContext();
    if (view != nullptr) view->DeleteGLContext();
}

static bool IsTopLevel(const DAGNode& node) {
    const DAGNode* parent = node.GetParent();
    // Top level means a direct child of the root; a node without a parent does not count.
    return parent != nullptr && parent->GetKind() == kKindRoot;
}

// The first run replaces each selected top-level member by its descendants.
static void ExpandSelection(SceneX& scene) {
    // The members are gathered by name first, because the loop walks the selection that is cleared
    // and filled again below. A name the scene no longer finds is skipped.
    NameRefArray members{10};
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) {
        SceneMember* member = scene.GetSelected(i);
        auto* node = dynamic_cast<DAGNode*>(member);
        if (node != nullptr && IsTopLevel(*node)) node->CollectDescendants(members, false);
        else if (member != nullptr) members.Append(member->GetNameRef());
    }
    scene.ClearSelection(false);
    for (int32_t i = 0; i < members.Count(); ++i)
        if (SceneMember* member = scene.FindMember(members[i].Name())) scene.AddToSelection(member, false, false, false);
}

// Brings the poses up to date, then goes to the frame it is already on, so that the scene shows
// them.
static void Repose(DravTrackManager* tracks) {
    if (tracks == nullptr) return;
    tracks->UpdatePosesAtCurrentFrame();
    tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
}

namespace {
// While the Set-Up Window runs, the host's slot holds the flattened scene and the working
// scene shows the Set-Up Window's camera, lights and objects. Both are put back on every
// way out, a failure included, so that the host never keeps the flat record and the
// render never keeps the Set-Up Window's camera.
class SetupRunScope {
public:
    SetupRunScope(TolbraneApp& app, DravEffectsWindowPlug* plug, bool ownCamera, bool ownLights)
        : app(app), plug(plug), ownCamera(ownCamera), ownLights(ownLights) {
        // The flat data goes in before anything else happens; without a plug the scope only looks
        // after the host's state.
        if (plug != nullptr) plug->PutFlatDataInHost();
    }
    SetupRunScope(const SetupRunScope&) = delete;
    SetupRunScope& operator=(const SetupRunScope&) = delete;
    ~SetupRunScope() {
        // Undoes the set-up in reverse: camera, lights and object states first if the normal path
        // did not get that far, the live data last.
        if (!hostStateBack) RestoreHostState();
        if (plug != nullptr) plug->RestoreLiveData();
    }
    void StashHostState() {
        SceneX* host = app.GetHostPushPopScene();
        if (ownCamera && app.GetCameraManager() != nullptr) app.GetCameraManager()->CopyMainCameraToScene(host);
        if (ownLights && app.GetLightManager() != nullptr) app.GetLightManager()->CopyLightsToScene(host);
        if (app.GetTrackManager() != nullptr) app.GetTrackManager()->CopyObjectStatesToScene(host);
        // Set last, so that a failure part way through the stash leads to no copy back from a
        // half-filled scene.
        stashed = true;
    }
    void RestoreHostState() {
        // Set before the copying, so the destructor does not repeat a restore that failed or was
        // already done.
        hostStateBack = true;
        if (!stashed) return;
        SceneX* host = app.GetHostPushPopScene();
        if (ownCamera && app.GetCameraManager() != nullptr) app.GetCameraManager()->CopyMainCameraFromScene(host);
        if (ownLights && app.GetLightManager() != nullptr) app.GetLightManager()->CopyLightsFromScene(host);
        if (app.GetTrackManager() != nullptr) app.GetTrackManager()->CopyObjectStatesFromScene(host);
    }

private:
    TolbraneApp& app;
    DravEffectsWindowPlug* plug;
    // Both flags are copied at the start, so the stash and the restore cover the same parts even
    // if the window's switches change during the run.
    bool ownCamera;
    bool ownLights;
    bool stashed = false;
    bool hostStateBack = false;
};
}  // namespace

// Prepares the scene, then runs the Set-Up Window inside a SetupRunScope. The steps are: stash the
// host's state, load the options, open the window, store the result in the options, restore the
// host and refresh. Each step reads what the one before left in the working scene, so they can't
// change places.
void DravEffectsWindow::RunSetupWindow() {
    TolbraneApp* app = GetApp();
    DravSceneManager* manager = SceneManager();
    if (app == nullptr || manager == nullptr) return;
    ReleaseGLResources(*manager, sceneView.get());
    // The host's progress hook belongs to its render command; the Set-Up Window's long
    // operations must not call into a command that has ended.
    SetProgressCallback(nullptr, nullptr);
    if (plug != nullptr) plug->RefreshLayerMaps();
    // Used only for the preparation. The run may replace the scene, so this pointer must not be
    // read after OpenSetupWindow.
    SceneX* scene = manager->GetScene();
    // Done once in the window's life; a second pass would break up a selection made since.
    if (!selectionExpanded && scene != nullptr) {
        ExpandSelection(*scene);
        selectionExpanded = true;
    }
    DravTrackManager* tracks = app->GetTrackManager();
    Repose(tracks);
    if (scene != nullptr) ClearAllWarps(*scene);
    // The renderer's lists name members of the present scene, so they are emptied before the run
    // may replace it.
    manager->GetRenderer().state.memberList.Clear();
    manager->GetRenderer().state.ghostMemberList.Clear();
    {
        SetupRunScope run(*app, plug, ownCamera, ownLights);
        // Kept across the run, which may change the setting.
        const int32_t shading = manager->RenderSettings().glRenderMode;
        // Must come before the options are loaded, or the options' camera and lights would be
        // stashed as the host's.
        run.StashHostState();
        SceneX* options = app->GetOptionsPushPopScene();
        if (app->GetCameraManager() != nullptr) app->GetCameraManager()->CopyMainCameraFromScene(options);
        if (app->GetLightManager() != nullptr) app->GetLightManager()->CopyLightsFromScene(options);
        if (sceneView != nullptr) {
            // The run may replace the scene (Cancel reads the backup): the view keeps no
            // reference to its members across it.
            sceneView->SetShownMembers({}, false);
            sceneView->GetRenderState().memberList.Clear();
            sceneView->GetRenderState().useMemberList = false;
        }
        app->OpenSetupWindow(true);
        // Stores what the Set-Up Window left in the working scene, before the restore below
        // overwrites it.
        if (app->GetCameraManager() != nullptr) app->GetCameraManager()->CopyMainCameraToScene(options);
        if (app->GetLightManager() != nullptr) app->GetLightManager()->CopyLightsToScene(options);
        if (tracks != nullptr) tracks->CopyObjectStatesToScene(options);
        // Called here and not left to the destructor, because the steps below must already see the
        // host's camera and objects.
        run.RestoreHostState();
        if (DravObjectManager* objects = app->GetObjectManager()) {
            int32_t number = 0;
            (void)objects->SelectSetOfSelection(number);
        }
        Repose(tracks);
        // Put back before Refresh, which sets the shading button from this value.
        manager->RenderSettings().glRenderMode = shading;
        ReleaseGLResources(*manager, sceneView.get());
        // Also gives the view the member list that was taken from it before the run.
        Refresh(false);
    }
    // Comes after the scope has ended, when the plug has its live data back.
    if (plug != nullptr) plug->MarkHostSetParamsStale();
    // HandleEvent answers this command by showing the set of the current selection.
    PostNotify(kSceneViewId, 0, qvEvent::kCommand);
    ReleaseGLResources(*manager, sceneView.get());
}
