/*
 * Keeps named snapshots of a camera's values, copies them back onto cameras, and applies view and
 * lens presets to a given camera or the main one. A snapshot read from a project starts in a
 * pending list; its "Name" line moves it to the view list, and its "end" line drops it if that
 * never happened. Entry 0 of the view list is treated as the record of the main camera, and the
 * preset and lens operations refresh it when they are done. Where undo is recorded, that happens
 * before the camera is changed.
 */
#include "managers/DravCameraManager.h"

#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "scene/Camera.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvPanel.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

// ---- DravCameraView ----------------------------------------------------------------

static NameTable& ViewCommands() {
    // One table serves all views: each handler gets its view as an argument, so registering the
    // handlers once is enough.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

// The cast is unchecked; it relies on these handlers being called for views and no other kind of
// object.
static DravCameraView& AsView(CommandEnabler& object) { return static_cast<DravCameraView&>(object); }

// Reads into a local array first, so a line that fails to parse leaves the field at its old value.
static int ReadPoint(CommandIO& stream, Point3& field) {
    double xyz[3];
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    field = Point3{xyz[0], xyz[1], xyz[2]};
    return kCommandOk;
}

static void RegisterViewCommands(DravCameraView& view) {
    view.RegisterCommand("Name", [](CommandIO& s, CommandEnabler& o) {
        DravCameraView& record = AsView(o);
        if (ReadTextValue(s, record.name, DravCameraView::kNameSize - 1) != kCommandOk) return kCommandFailed;
        // The name files the record with the camera manager, which owns it from now on.
        TolbraneApp* app = GetApp();
        if (app == nullptr || app->GetCameraManager() == nullptr) return kCommandFailed;
        // Only the ownership moves between the lists. The record keeps its address, so the lines
        // after "Name" still fill the same object.
        app->GetCameraManager()->FileReadView(&record);
        return kCommandOk;
    });
    view.RegisterCommand("Lens-type", [](CommandIO& s, CommandEnabler& o) {
        return ReadTextValue(s, AsView(o).lensType, DravCameraView::kLensTypeSize - 1);
    });
    view.RegisterCommand("Eye", [](CommandIO& s, CommandEnabler& o) { return ReadPoint(s, AsView(o).eye); });
    view.RegisterCommand("Target", [](CommandIO& s, CommandEnabler& o) { return ReadPoint(s, AsView(o).target); });
    view.RegisterCommand("Distance",
                         [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsView(o).distance); });
    view.RegisterCommand("Tumble-left-right", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, AsView(o).tumbleLeftRight);
    });
    view.RegisterCommand("Tumble-up-down", [](CommandIO& s, CommandEnabler& o) {
        return scenetext::ReadFiniteDouble(s, AsView(o).tumbleUpDown);
    });
    view.RegisterCommand("Roll", [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsView(o).roll); });
    view.RegisterCommand("OrthoWidth",
                         [](CommandIO& s, CommandEnabler& o) { return scenetext::ReadFiniteDouble(s, AsView(o).orthoWidth); });
    view.RegisterCommand("end", [](CommandIO& s, CommandEnabler& o) {
        int result = ReadBlockEnd(s, o);
        if (result != kCommandOk) return result;
        TolbraneApp* app = GetApp();
        // A filed record is no longer pending and survives this call. One without a "Name" line is
        // destroyed here, so the handler reads nothing of it afterwards.
        if (app != nullptr && app->GetCameraManager() != nullptr) app->GetCameraManager()->DiscardReadView(&AsView(o));
        return kCommandOk;
    });
}

DravCameraView::DravCameraView() {
    // The first view made fills the shared table; for later ones the count is no longer 0 and
    // registration is skipped.
    if (ViewCommands().Count() == 0) RegisterViewCommands(*this);
}

// Goes through the default constructor, so the commands are registered and a null viewName leaves
// "tempname". A longer name is cut to 255 characters.
DravCameraView::DravCameraView(const char* viewName, const Camera* camera) : DravCameraView() {
    if (viewName != nullptr) name.assign(viewName, strnlen(viewName, kNameSize - 1));
    if (camera != nullptr) CaptureFrom(*camera);
}

NameTable* DravCameraView::CommandTable() const { return &ViewCommands(); }

void DravCameraView::CaptureFrom(const Camera& camera) {
    // The zeroed buffer reads as an empty lens type if GetLensType writes nothing.
    char lens[Camera::kLensTypeSize] = {};
    camera.GetLensType(lens, sizeof lens);
    lensType.assign(lens, strnlen(lens, kLensTypeSize - 1));
    eye = camera.GetEye();
    target = camera.GetTarget();
    distance = camera.GetDistance();
    tumbleLeftRight = camera.GetTumbleLeftRight();
    tumbleUpDown = camera.GetTumbleUpDown();
    roll = camera.GetRoll();
    orthoWidth = camera.GetOrthoWidth();
}

// The keywords must match those in RegisterViewCommands, or the values are not read back. %lf
// writes six decimals, so 0.12345678 is stored as 0.123457.
int DravCameraView::WriteBody(CommandIO& stream) {
    PrintQuotedValue(stream, "Name", name.c_str());
    PrintQuotedValue(stream, "Lens-type", lensType.c_str());
    stream.PrintLine("Eye %lf %lf %lf\n", eye.x, eye.y, eye.z);
    stream.PrintLine("Target %lf %lf %lf\n", target.x, target.y, target.z);
    stream.PrintLine("Distance %lf\n", distance);
    stream.PrintLine("Tumble-left-right %lf\n", tumbleLeftRight);
    stream.PrintLine("Tumble-up-down %lf\n", tumbleUpDown);
    stream.PrintLine("Roll %lf\n", roll);
    stream.PrintLine("OrthoWidth %lf\n", orthoWidth);
    return 0;
}

// ---- DravCameraManager -------------------------------------------------------------

Camera* DravCameraManager::GetSceneCamera() {
    TolbraneApp* app = GetApp();
    if (app == nullptr || app->GetSceneManager() == nullptr) return nullptr;
    return app->GetSceneManager()->GetMainCamera();
}

static Camera* OrMain(Camera* camera) { return camera != nullptr ? camera : DravCameraManager::GetSceneCamera(); }

// The list keeps ownership. The pointer stays valid while views are added, since only the
// unique_ptrs move, and ends when the view is deleted or ResetCameras clears the list.
DravCameraView* DravCameraManager::GetView(int32_t index) const {
    if (index < 0 || index >= ViewCount()) return nullptr;
    return views[static_cast<size_t>(index)].get();
}

DravCameraView* DravCameraManager::GetCurrentView() {
    // An empty list, as ResetCameras leaves it, gets its entry 0 here; without a scene camera the
    // entry has zero values.
    if (views.empty()) views.push_back(std::make_unique<DravCameraView>(kCurrentViewName, GetSceneCamera()));
    return views.front().get();
}

// Without a main camera the view keeps its old values and the answer is false; UpdateCurrentView
// ignores that answer, so entry 0 then stays as it was.
bool DravCameraManager::CaptureCamera(DravCameraView& view) const {
    Camera* camera = GetSceneCamera();
    if (camera == nullptr) return false;
    view.CaptureFrom(*camera);
    return true;
}

void DravCameraManager::UpdateCurrentView() { CaptureCamera(*GetCurrentView()); }

// Names are not kept unique, so the first match in list order wins. Entry 0 takes part in the
// search under its own name.
DravCameraView* DravCameraManager::FindView(const char* name) const {
    if (name == nullptr) return nullptr;
    for (const auto& view : views)
        if (view->name == name) return view.get();
    return nullptr;
}

// Appends without looking for the name: saving "A" twice gives two views, of which FindView and
// DeleteView reach the first.
DravCameraView* DravCameraManager::SaveCurrentView(const char* name, const Camera* camera) {
    const Camera* source = camera != nullptr ? camera : GetSceneCamera();
    views.push_back(std::make_unique<DravCameraView>(name, source));
    return views.back().get();
}

DravCameraView* DravCameraManager::BeginReadView() {
    pendingViews.push_back(std::make_unique<DravCameraView>());
    return pendingViews.back().get();
}

// Moving the pointer out leaves a null slot, which erase removes; the return follows at once
// because erase invalidates the iterator. A view that is not pending, such as one whose block has
// a second "Name" line, stays where it is.
void DravCameraManager::FileReadView(DravCameraView* view) {
    for (auto it = pendingViews.begin(); it != pendingViews.end(); ++it) {
        if (it->get() != view) continue;
        views.push_back(std::move(*it));
        pendingViews.erase(it);
        return;
    }
}

void DravCameraManager::DiscardReadView(DravCameraView* view) {
    for (auto it = pendingViews.begin(); it != pendingViews.end(); ++it) {
        if (it->get() == view) {
            pendingViews.erase(it);
            return;
        }
    }
}

// Removes the first match only, so a second view of the same name is what the next search finds. A
// null name is taken as the empty one. Entries behind the deleted view move up by one, which
// changes their index and their preset type.
void DravCameraManager::DeleteView(const char* name) {
    for (auto it = views.begin(); it != views.end(); ++it) {
        if ((*it)->name == (name != nullptr ? name : "")) {
            views.erase(it);
            views.shrink_to_fit();
            return;
        }
    }
}

void DravCameraManager::ApplyView(const DravCameraView& view, Camera* camera) {
    Camera* target = OrMain(camera);
    if (target == nullptr) return;
    RecordUndoForCamera(*target);
    target->SetEye(view.eye);
    target->SetLensType(view.lensType.c_str());
    target->SetTarget(view.target);
    target->SetDistance(view.distance);
    target->SetTumbleLeftRight(view.tumbleLeftRight);
    target->SetTumbleUpDown(view.tumbleUpDown);
    target->SetRoll(view.roll);
    target->SetOrthoWidth(view.orthoWidth);
    // The lens type is applied a second time, through the string routine, once all other values of
    // the view are in place.
    SetCameraLensFromString(target, view.lensType.c_str());
    // Entry 0 follows the main camera, so a change to another camera leaves it alone. This has to
    // stay after the last use of view, which may be entry 0 itself and would be overwritten here.
    if (target == GetSceneCamera()) UpdateCurrentView();
}

// The camera preset code of each view preset type 0..10.
static constexpr int32_t kPresetCodes[] = {0, 8, 1, 2, 3, 4, 5, 6, 7, 10, 9};

void DravCameraManager::ApplyViewPreset(int32_t type, bool recordUndo, Camera* camera, bool fit) {
    Camera* target = OrMain(camera);
    // Type 11 would be entry 0, the current-view record, so it is refused; type 12 is entry 1, the
    // first saved view.
    if (target == nullptr || type < 0 || type == 11) return;
    if (type > 10) {
        DravCameraView* view = GetView(type - 11);
        if (view != nullptr) {
            if (recordUndo) RecordUndoForCamera(*target);
            ApplyView(*view, target);
        }
        return;
    }
    if (recordUndo) RecordUndoForCamera(*target);
    // Types and codes run in different orders: type 1 takes code 8, types 2 to 8 take codes 1 to
    // 7, and type 9 takes code 10. Here type is within 0..10, so it fits the table's 11 entries.
    SetCameraPreset(target, kPresetCodes[type], true, false, false, fit);
    UpdateCurrentView();
}

void DravCameraManager::ApplyLensPreset(int32_t code, bool recordUndo, Camera* camera) {
    Camera* target = OrMain(camera);
    // A code out of range is refused before undo is recorded, so it leaves no undo step that
    // changes nothing.
    if (target == nullptr || code < 0 || code > kLastLensPreset) return;
    if (recordUndo) RecordUndoForCamera(*target);
    SetCameraLensPreset(target, code);
    UpdateCurrentView();
}

void DravCameraManager::ApplyCustomLens(int32_t millimetres, bool recordUndo, Camera* camera) {
    Camera* target = OrMain(camera);
    if (target == nullptr) return;
    if (recordUndo) RecordUndoForCamera(*target);
    char lens[DravCameraView::kLensTypeSize];
    // Writes the lens as text, 35 becoming "#35". The 8 bytes hold the sign, six digits and the
    // terminator; snprintf cuts a longer number instead of running over the buffer.
    std::snprintf(lens, sizeof lens, "#%d", millimetres);
    SetCameraLensFromString(target, lens);
    UpdateCurrentView();
}

void DravCameraManager::ReapplyLens() {
    // A camera framed by its own focal length keeps it: the window shows what renders.
    if (Camera* camera = GetSceneCamera(); camera != nullptr && !CameraFocalLengthSetApart(*camera)) {
        // Puts the camera's present lens type through the string routine again; no undo is
        // recorded for it.
        char lens[Camera::kLensTypeSize] = {};
        camera->GetLensType(lens, sizeof lens);
        SetCameraLensFromString(camera, lens);
    }
    // Runs for a camera that was skipped above too, so entry 0 holds what the camera has now.
    UpdateCurrentView();
}

// The answer 0.0 means there is neither a given camera nor a main one.
double DravCameraManager::GetCameraLens(const Camera* camera) const {
    const Camera* target = camera != nullptr ? camera : GetSceneCamera();
    return target != nullptr ? target->GetLens() : 0.0;
}

void DravCameraManager::ResetCameras() {
    if (Camera* camera = GetSceneCamera(); camera != nullptr) {
        RecordUndoForCamera(*camera);
        SetCameraLensPreset(camera, 3);
        UpdateCurrentView();
    }
    // Entry 0 goes as well, and the next GetCurrentView makes it anew from the reset camera. The
    // views are deleted even when there is no main camera.
    views.clear();
}

void DravCameraManager::SetDefaultCameraAspect(double width, double height) {
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    if (scene == nullptr) return;
    // A height of 0 leaves the aspect as it was instead of dividing by it. The lighting camera
    // below is set up whatever the size.
    if (CameraX* camera = scene->FindCamera("dflt_cam"); camera != nullptr && height != 0.0)
        camera->SetAspect(width / height);
    if (CameraX* lighting = scene->FindCamera("lighting_cam"); lighting != nullptr) {
        // This 10 is a camera preset code, which ApplyViewPreset reaches as type 9, not as type
        // 10.
        SetCameraPreset(lighting, 10, true, false, false, false);
        SetCameraLensPreset(lighting, 4);
    }
}

void DravCameraManager::SetProfileCameraAspect(int32_t width, int32_t height, bool) {
    // Two sizes other than 0 are used as given, and two zeros mean the panel is measured. With
    // just one 0, or with no panel to measure, the 100 by 100 square stays. A panel of 400 by 241
    // gives 400 / 200 = 2.0.
    double w = 100.0;
    double h = 100.0;
    if (width != 0 && height != 0) {
        w = width;
        h = height;
    } else if (width == 0 && height == 0) {
        // The Material Splits panel's profile view covers the panel below its 41-pixel
        // tool row.
        TolbraneApp* app = GetApp();
        DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
        if (qvPanelChild* splits = frames != nullptr ? frames->GetPanel(12) : nullptr) {
            qvRect bounds;
            splits->GetLocalBounds(bounds);
            w = bounds.GetWidth();
            // A panel lower than the tool row gives height 0, not a negative one, and the aspect
            // then becomes 1.0.
            h = std::max(bounds.GetHeight() - 41, 0);
        }
    }
    TolbraneApp* app = GetApp();
    SceneX* scene = app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
    if (scene == nullptr) return;
    if (CameraX* camera = scene->FindCamera("profile_cam")) camera->SetAspect(h != 0.0 ? w / h : 1.0);
}

// The preset entries in menu order: the UI text and the value the menu reports.
static constexpr int32_t kViewMenuPresets[][2] = {{79, 10512}, {80, 10513}, {81, 10514}, {82, 10515},
                                                  {83, 10516}, {84, 10517}, {85, 10518}, {86, 10519},
                                                  {87, 10520}, {88, 10521}};

// A missing text becomes an empty one, so the entry and its value still appear in the menu.
static const char* MenuText(int32_t number) {
    const char* text = GetAppString(number);
    return text != nullptr ? text : "";
}

void DravCameraManager::FillViewMenu(qvMenu& menu, bool full) const {
    menu.Clear();
    for (const auto& preset : kViewMenuPresets) menu.AddItem(MenuText(preset[0]), preset[1]);
    // Entry 0 is not offered, so names appear only from two entries on. Entry 1 reports 10526 and
    // is type 12 for ApplyViewPreset.
    if (full && views.size() > 1) {
        menu.AddSeparator();
        for (size_t i = 1; i < views.size(); ++i) menu.AddItem(views[i]->name.c_str(), 10525 + static_cast<int32_t>(i));
    }
    menu.AddSeparator();
    if (full) {
        menu.AddItem(MenuText(89), 10522);
        menu.AddItem(MenuText(90), 10523);
        menu.AddItem(MenuText(91), 10524);
    } else {
        // Text 89 reports 10522 in the full menu but 10523 here, so whoever handles the value must
        // know which form was filled.
        menu.AddItem(MenuText(89), 10523);
    }
}

void DravCameraManager::SetCameraLocked(bool locked) {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetSceneManager() != nullptr) app->GetSceneManager()->SetCameraLocked(locked);
}

void DravCameraManager::CopyMainCameraToScene(SceneX* scene) {
    Camera* main = GetSceneCamera();
    if (main == nullptr || scene == nullptr) return;
    auto* copy = dynamic_cast<Camera*>(scene->FindOrCopyMemberByName(*main));
    // The lookup may hand back the main camera itself when it belongs to this scene, and copying
    // it onto itself is skipped. The cast gives null when the member of that name is not a Camera.
    if (copy != nullptr && copy != main) copy->CopyFrom(*main);
}

// Looks for a camera with the main camera's name. Unlike the copy in the other direction it adds
// nothing: without a match the main camera stays as it is.
void DravCameraManager::CopyMainCameraFromScene(SceneX* scene) {
    Camera* main = GetSceneCamera();
    if (main == nullptr || scene == nullptr) return;
    Camera* source = scene->FindCamera<Camera>(main->GetName());
    if (source != nullptr && source != main) main->CopyFrom(*source);
}

// A pixelAspect other than exactly 1.0 is returned as it is, while 1.0 counts as not set. So 720
// by 576 with 1.0 gives 1.09, and 1920 by 1080, which matches no pair, stays at 1.0. Width and
// height must both match.
double DravCameraManager::PixelAspectForFrameSize(int32_t width, int32_t height, double pixelAspect) {
    if (pixelAspect != 1.0) return pixelAspect;
    if (width == 720 && (height == 480 || height == 486 || height == 534)) return 0.91;
    if (width == 720 && height == 576) return 1.09;
    if (width == 1440 && height == 1080) return 1.33;
    if (width == 1440 && height == 1024) return 1.9;
    if (width == 960 && height == 720) return 1.33;
    if (width == 1280 && height == 1080) return 1.5;
    return 1.0;
}
