#include "app/DravSceneManager.h"

#include "app/ProgramSettings.h"
#include "app/RenderItemUnit.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravCameraManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "render/DravSceneRenderer.h"
#include "render/MediaCache.h"
#include "render/SceneShaderMedia.h"
#include "app/TrackFrameSource.h"
#include "materials/ShaderMedia.h"
#include "materials/MaterialX.h"
#include "managers/DravTrackManager.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/BusyCursor.h"
#include "foundation/Failure.h"
#include "foundation/SystemUtilities.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <new>

void RegisterSceneManagerCommands(DravSceneManager& manager);

DravSceneManager::TextDialogPlacement& DravSceneManager::TextDialog() {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetSceneManager() == this && app->GetTextManager() != nullptr)
        return app->GetTextManager()->DialogPlacement();
    return textDialog;
}

// Virtual-key codes of the modifier keys read while the manager is made.
static constexpr int kVirtualKeyShift = 0x10;
static constexpr int kVirtualKeyAlt = 0x12;

DravSceneManager::DravSceneManager() {
    try {
        mediaCache = std::make_unique<MediaCache>();
        renderer = std::make_unique<DravSceneRenderer>();
    } catch (const std::bad_alloc&) {
        RaiseFailure();
    }
    renderer->state.renderShadows = true;
    GetProgramSettings().shadowsOn = true;
    // Holding Alt and Shift while an instance starts turns multi-threaded rendering off.
    UIServices& ui = GetUIServices();
    if (ui.IsKeyDown(kVirtualKeyAlt) && ui.IsKeyDown(kVirtualKeyShift)) multiThreadedRendering = false;
    ParseRunningVersion();
    RegisterSceneManagerCommands(*this);
    InstallServices();
}

DravSceneManager::~DravSceneManager() {
    if (scene != nullptr) scene->ClearUndoHistory();
    renderer->state.ClearMemberReferences();
    // The process-wide services must not outlive this manager.
    if (GetShaderMedia() == shaderMedia.get()) SetShaderMedia(nullptr);
    if (::GetMediaCache() == mediaCache.get()) SetMediaCache(nullptr);
    renderer->SetFrameSource(nullptr);
    // The file entries go while the members they point back at still live.
    if (mediaCache != nullptr) mediaCache->ClearEntries(false);
    lightBinScene.reset();
    scene.reset();
    renderer.reset();
    frameSource.reset();
    shaderMedia.reset();
    mediaCache.reset();
}

void DravSceneManager::SetScene(std::unique_ptr<SceneX> newScene) {
    scene = std::move(newScene);
    if (scene != nullptr && lightBinScene == nullptr) lightBinScene = std::make_unique<SceneX>(kLightBinSceneName);
    if (scene == nullptr) lightBinScene.reset();
    ShareScene();
}

void DravSceneManager::ReplaceScene(std::unique_ptr<SceneX> newScene) {
    lightBinScene.reset();
    scene = std::move(newScene);
    lightBinScene = std::make_unique<SceneX>(kLightBinSceneName);
    ShareScene();
}

void DravSceneManager::ShareScene() {
    // The object and track managers keep a pointer to the working scene; reading a project
    // evaluates objects (flags look up their tracks) before anyone asks for a manager again.
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetSceneManager() == this) app->ShareSceneWithManagers();
}

Camera* DravSceneManager::GetMainCamera() const {
    return scene != nullptr ? scene->GetCamera<Camera>(0) : nullptr;
}

void DravSceneManager::SetUndoLimit(int32_t n) {
    if (scene != nullptr) scene->SetUndoLimit(n);
}

static SetupWindowHooks* Hooks() {
    TolbraneApp* app = GetApp();
    return app != nullptr ? &app->SetupWindow() : nullptr;
}

// The panels the broadcast reaches, by their numbers in the frame.
static constexpr int32_t k3DPanel = 1;
static constexpr int32_t kTimelinePanel = 2;
static constexpr int32_t kAnimControlPanel = 3;
static constexpr int32_t kObjectPanel = 4;
static constexpr int32_t kMaterialPanel = 6;
static constexpr int32_t kPalettePanel = 7;
static constexpr int32_t kMaterialSwatchesPanel = 8;
static constexpr int32_t kLightPanel = 9;
static constexpr int32_t kOutputPanel = 0;
static constexpr int32_t kForcesPanel = 13;
static constexpr int32_t kObjectEditorPanel = 14;
static constexpr int32_t kObjectListPanel = 15;

namespace {
// The broadcast's steps over the managers and, through the Set-Up Window, the panels.
// Without a window the panel steps do nothing.
struct ChangeSteps {
    SetupWindowHooks* hooks;
    DravTrackManager* tracks;
    DravObjectManager* objects;

    using Step = SetupWindowHooks::PanelChangeStep;
    void Panel(int32_t panel, Step step, bool flag) const {
        if (hooks != nullptr) hooks->RunPanelChangeStep(panel, step, flag);
    }
    void Refresh(int32_t panel, bool flag) const { Panel(panel, Step::Refresh, flag); }
    bool Visible(int32_t panel) const { return hooks != nullptr && hooks->IsPanelVisible(panel); }
    void RebuildObjectList() const {
        Panel(kObjectListPanel, Step::RebuildList, true);
        Refresh(kObjectListPanel, true);
    }
    // The scene is evaluated at its current frame again.
    void EvaluateFrame(bool flag) const {
        if (tracks != nullptr) tracks->GoToFrame(tracks->GetCurrentFrame(), true, flag, true);
    }
    void ReloadTracks() const {
        if (tracks == nullptr) return;
        tracks->RebuildTimeline();
        Refresh(kTimelinePanel, false);
    }
    void DropUntrackedObjects() const {
        if (objects != nullptr) objects->DeleteUntrackedObjects();
    }
    void RelayoutTextBlocks() const {
        if (objects != nullptr) objects->LayOutAllTextBlocks();
    }
    void SelectionChanged(bool flag) const {
        if (objects != nullptr) objects->SelectionChanged(flag);
    }
    void RemoveEmptyTracks(bool ask) const {
        if (tracks != nullptr) tracks->RemoveEmptyTracks(ask);
    }
    void RedrawRows() const {
        if (tracks != nullptr) tracks->RefreshTrackControl(nullptr);
    }
    // The animation panels, each only while the person can see it.
    void RefreshAnimationPanels() const {
        if (Visible(kAnimControlPanel)) Refresh(kAnimControlPanel, false);
        if (Visible(kTimelinePanel)) {
            Refresh(kTimelinePanel, false);
            RedrawRows();
            Panel(kTimelinePanel, Step::ShowCurrentFrame, false);
        }
    }
};
}  // namespace

void DravSceneManager::BroadcastSceneChange(int32_t changeCode) {
    TolbraneApp* app = GetApp();
    const ChangeSteps steps{Hooks(), app != nullptr ? app->GetTrackManager() : nullptr,
                            app != nullptr ? app->GetObjectManager() : nullptr};
    using Step = SetupWindowHooks::PanelChangeStep;
    switch (changeCode) {
        case 8:  // a material alone: the editor, the docks and the swatches show it again
            steps.Panel(kMaterialPanel, Step::RestyleMaterial, true);
            steps.Refresh(kPalettePanel, false);
            steps.Refresh(kMaterialSwatchesPanel, false);
            break;
        case 1: case 2: case 4: case 5: case 6: case 9:  // object and general edits
            steps.Panel(kMaterialPanel, Step::RestyleMaterial, true);
            steps.Refresh(kPalettePanel, false);
            steps.Panel(kObjectEditorPanel, Step::UpdateDrawing, false);
            steps.DropUntrackedObjects();
            if (steps.tracks != nullptr) {
                steps.ReloadTracks();
                steps.EvaluateFrame(false);
            }
            steps.RefreshAnimationPanels();
            steps.RelayoutTextBlocks();
            steps.RemoveEmptyTracks(true);
            steps.RebuildObjectList();
            steps.Panel(kTimelinePanel, Step::ShowCurrentFrame, true);
            steps.EvaluateFrame(true);
            steps.SelectionChanged(true);
            break;
        case 3:  // lights
            steps.Panel(kLightPanel, Step::ReloadLights, false);
            if (steps.tracks != nullptr) {
                steps.ReloadTracks();
                steps.RebuildObjectList();
                steps.EvaluateFrame(false);
            }
            break;
        case 11:  // the scene's frame range
            if (steps.tracks == nullptr) return;
            steps.tracks->SyncTimelineRange(nullptr);
            steps.Refresh(kTimelinePanel, false);
            steps.Panel(kTimelinePanel, Step::ShowCurrentFrame, false);
            steps.Refresh(kAnimControlPanel, false);
            steps.RedrawRows();
            break;
        case 12:  // tracks
            steps.DropUntrackedObjects();
            if (steps.tracks != nullptr) {
                steps.ReloadTracks();
                steps.Panel(kObjectListPanel, Step::RebuildList, true);
                steps.EvaluateFrame(false);
            }
            steps.RefreshAnimationPanels();
            steps.RemoveEmptyTracks(false);
            steps.Refresh(kObjectPanel, false);
            steps.RebuildObjectList();
            steps.Refresh(k3DPanel, false);
            steps.SelectionChanged(false);
            steps.Panel(kTimelinePanel, Step::ShowCurrentFrame, false);
            steps.EvaluateFrame(false);
            break;
        case 15:  // track structure
            if (steps.tracks != nullptr) steps.tracks->RebuildTimeline();
            steps.RefreshAnimationPanels();
            steps.RelayoutTextBlocks();
            steps.Refresh(kTimelinePanel, false);
            // A loaded project's tracks are evaluated as read.
            if (steps.tracks != nullptr && !steps.tracks->IsSetMode()) {
                steps.tracks->RebuildTracks(nullptr);
                steps.RemoveEmptyTracks(true);
            }
            steps.Refresh(kObjectPanel, false);
            steps.RebuildObjectList();
            steps.SelectionChanged(false);
            steps.EvaluateFrame(false);
            steps.Panel(kTimelinePanel, Step::ShowCurrentFrame, false);
            break;
        case 16:  // the scene's settings outside its members: the background, the wind
            steps.Panel(k3DPanel, Step::ShowBackground, false);
            steps.Refresh(kForcesPanel, false);
            steps.Refresh(kOutputPanel, false);
            if (steps.tracks != nullptr) {
                steps.tracks->RefreshSimulatedObjects();
                steps.EvaluateFrame(true);
            }
            break;
        default:
            return;
    }
    // Every handled change ends with the 3D view drawn again.
    steps.Refresh(k3DPanel, true);
}

// A step gives its tracks back as they were stored, without what their segments compute
// from them (a pose's layout, a transition's paths and launch times): the object tracks
// are laid out again before the frame is evaluated, as after any edit of a segment. A
// camera pose holds the camera as it was captured and is left as given back. A step of the
// selection or of the scene's settings holds no track.
void DravSceneManager::LayOutRestoredTracks(int code) {
    constexpr int kSelectionChange = 1, kSettingsChange = 16;
    if (code == kSelectionChange || code == kSettingsChange) return;
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    if (tracks == nullptr || tracks->Scene() != scene.get()) return;
    for (int32_t i = 0; i < tracks->TrackCount(); ++i)
        if (AnimTrack* track = tracks->GetTrack(i); track != nullptr && track->GetTrackType() == DravTrackManager::kObjectTrack)
            tracks->RebuildTracks(track);
}

int DravSceneManager::Undo() {
    if (scene == nullptr) return -1;
    BusyCursor busy;
    // A step the last command added without changing anything is not undone instead.
    SettleUndo(*scene);
    int32_t undoCount = 0, redoCount = 0;
    scene->GetUndoState(undoCount, redoCount);
    if (undoCount == 0) {
        Beep();
        return -1;
    }
    int code = scene->Undo();
    if (code >= 0) LayOutRestoredTracks(code);
    if (code >= 0) BroadcastSceneChange(code);
    return code;
}

int DravSceneManager::Redo() {
    if (scene == nullptr) return -1;
    BusyCursor busy;
    int32_t undoCount = 0, redoCount = 0;
    scene->GetUndoState(undoCount, redoCount);
    if (redoCount == 0) {
        Beep();
        return -1;
    }
    int code = scene->Redo();
    if (code >= 0) LayOutRestoredTracks(code);
    if (code >= 0) BroadcastSceneChange(code);
    return code;
}

// No swatch record outlives the scene that holds its member: the records of the scenes
// about to go leave the four lists.
static void DropStylesOfScenes(TolbraneApp& app, std::initializer_list<const SceneX*> scenes) {
    StyleList* lists[] = {
        app.GetMaterialManager() != nullptr ? &app.GetMaterialManager()->Styles() : nullptr,
        app.GetObjectStyleManager() != nullptr ? &app.GetObjectStyleManager()->Styles() : nullptr,
        app.GetLightManager() != nullptr ? &app.GetLightManager()->Styles() : nullptr,
        app.GetLightingStyleManager() != nullptr ? &app.GetLightingStyleManager()->Styles() : nullptr,
    };
    for (StyleList* list : lists) {
        if (list == nullptr) continue;
        for (int32_t i = list->Count(); i-- > 0;) {
            DravStyle* style = list->At(i);
            if (style != nullptr && std::find(scenes.begin(), scenes.end(), style->GetScene()) != scenes.end())
                list->Remove(style);
        }
    }
}

void DravSceneManager::EmptyLightBin() {
    if (lightBinScene == nullptr) return;
    if (TolbraneApp* app = GetApp(); app != nullptr) DropStylesOfScenes(*app, {lightBinScene.get()});
    lightBinScene = std::make_unique<SceneX>(kLightBinSceneName);
}

void DravSceneManager::CloseScene(bool clearLibraries, bool clearMedia, bool /*closeFlag*/) {
    // The background entry is a host-layer entry and stays; the file entries go, without
    // releasing their textures first.
    if (clearMedia) mediaCache->ClearEntries(false);
    mediaRepairAsked = false;
    if (scene == nullptr) return;
    scene->ClearUndoHistory();
    renderer->state.useBackgroundMedia = false;
    if (SceneMember* map = GetDefaultBackgroundImageMap(); map != nullptr) map->SetAlwaysSaved(false);
    renderer->state.ClearMemberReferences();
    renderer->state.backgroundImageMap.Release();
    TolbraneApp* app = GetApp();
    if (SetupWindowHooks* hooks = Hooks(); hooks != nullptr) hooks->SceneClosing();
    if (clearLibraries && app != nullptr) {
        if (DravMaterialManager* materials = app->GetMaterialManager(); materials != nullptr) materials->Styles().DeleteAll();
        if (DravObjectStyleManager* styles = app->GetObjectStyleManager(); styles != nullptr) styles->Styles().DeleteAll();
        if (DravLightingStyleManager* lighting = app->GetLightingStyleManager(); lighting != nullptr)
            lighting->Styles().DeleteAll();
    }
    if (clearLibraries && app != nullptr && app->GetLightManager() != nullptr) app->GetLightManager()->DeleteAllStyles();
    if (app != nullptr && app->GetCameraManager() != nullptr) app->GetCameraManager()->ResetCameras();
    scene->ClearSelection(false);
    if (app != nullptr) DropStylesOfScenes(*app, {scene.get(), lightBinScene.get()});
    lightBinScene.reset();
    scene.reset();
    ShareScene();
    viewStateSaved = false;
}

// A record's transform as its save gives it back ("%g", six significant digits).
static Point3 AsRecordWritesIt(const Point3& value) {
    auto one = [](double v) {
        char text[32];
        std::snprintf(text, sizeof text, "%g", v);
        return std::strtod(text, nullptr);
    };
    return Point3{one(value.x), one(value.y), one(value.z)};
}

// The records a read made or changed (for the objects a pose lacked, the parents it settled)
// hold the transforms their save gives back, as the records it read do: the objects they
// place stand at this read where they stand at the next, to the save's last digit. Data of
// animation version 3 or lower is written with its legacy depth moved back into the start
// translate, and rounded there.
static void TakeRecordsAsWritten(DravTrackManager& tracks) {
    for (int32_t t = 0; t < tracks.TrackCount(); ++t) {
        AnimTrack* track = tracks.GetTrack(t);
        if (track == nullptr) continue;
        for (AnimTrackSegment* segment : track->SegmentList())
            for (auto& element : segment->GetElementCaches()) {
                const double shift = element->VersionMajor() <= 3 ? element->LegacyDepthShift() : 0.0;
                NodeTransform& start = element->StartTransform();
                Point3 translate = start.GetTranslate();
                Point3 origin = start.GetOrigin();
                translate.z += shift;
                origin.z -= shift;
                translate = AsRecordWritesIt(translate);
                origin = AsRecordWritesIt(origin);
                translate.z -= shift;
                origin.z += shift;
                start.SetTranslate(translate);
                start.SetOrigin(origin);
                start.SetRotate(AsRecordWritesIt(start.GetRotate()));
                start.SetScale(AsRecordWritesIt(start.GetScale()));
                NodeTransform& tweak = element->TweakTransform();
                tweak.SetTranslate(AsRecordWritesIt(tweak.GetTranslate()));
                tweak.SetRotate(AsRecordWritesIt(tweak.GetRotate()));
                tweak.SetScale(AsRecordWritesIt(tweak.GetScale()));
                tweak.SetOrigin(AsRecordWritesIt(tweak.GetOrigin()));
            }
    }
}

void DravSceneManager::AfterProjectLoaded(bool rebuildUI, bool newScene, bool keepWorkspace) {
    if (scene == nullptr) return;
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs != nullptr) scene->SetUndoLimit(prefs->numberUndos);
    if (newScene) {
        textVariableFile.clear();
        textVariableBatchNumber = 1;
        textVariableRows.clear();
    }
    if (SceneMember* map = GetDefaultBackgroundImageMap(); map != nullptr) map->SetAlwaysSaved(true);
    SetupWindowHooks* hooks = Hooks();
    if (hooks != nullptr && hooks->FrameExists() && innerWindowMaximized == 1) hooks->MaximizeInnerWindow();
    if (rebuildUI && app != nullptr && app->GetCameraManager() != nullptr) app->GetCameraManager()->ReapplyLens();
    // The tracks: a scene keeps its own set mode (its groups become the sets' contents),
    // earlier scenes' tracks get nodes and their element groups become nulls, poses cut
    // short get records for the objects they lack, text objects start at rest, text blocks
    // find their objects again (a text object made anew there starts at rest as well, as the
    // next read puts it), the records that left without a parent hang under their track's
    // node, every record holds what its save will give back, and every track is rebuilt at
    // the current frame.
    if (DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr; tracks != nullptr) {
        tracks->SetSetMode(DravTrackManager::SceneUsesSets(*scene), *scene);
        tracks->ConvertGroupsToTracks();
        tracks->AddMissingTrackNodes();
        tracks->UpgradeGroupedElements();
        tracks->AddMissingPoseElements();
        tracks->ResetTextBlockElements();
        if (DravObjectManager* objects = app->GetObjectManager(); objects != nullptr) objects->RelinkTextBlocks();
        tracks->ResetTextBlockElements();
        tracks->HangParentlessElementsUnderNodes();
        TakeRecordsAsWritten(*tracks);
        tracks->RebuildTracks();
        tracks->GoToFrame(-1.0, true, false, true);
    }
    if (rebuildUI && hooks != nullptr) hooks->RebuildPanels(newScene, keepWorkspace);
    if (rebuildUI) RefreshMainPanels();
}

// ---- Scene basics ------------------------------------------------------------------

namespace {
struct ViewCamera {
    const char* name;
    int32_t lensPreset;
    int32_t viewPreset;
};
}  // namespace

// "|CamRight" takes the same view preset as "|CamLeft".
static constexpr ViewCamera kViewCameras[] = {
    {"|CamAlt1", 3, 4}, {"|CamAlt2", 3, 6}, {"|CamFront", 0, 0}, {"|CamBack", 0, 8},
    {"|CamLeft", 0, 1}, {"|CamRight", 0, 1}, {"|CamTop", 0, 3},  {"|CamBottom", 0, 9},
};

// Another member carries the name of a member about to be made for the scene: it takes a
// name of its own, as a duplicate read from a file would, so that what names it stays with
// it and the scene never holds two members of one name.
static void FreeName(SceneX& target, const char* name) {
    SceneMember* holder = target.FindMember(name);
    if (holder == nullptr) return;
    char own[SceneMember::kNameSize];
    std::snprintf(own, sizeof own, "%s%s", name, SceneMember::kDuplicateSuffix);
    target.MakeUniqueName(own);
    holder->SetName(own);
}

void DravSceneManager::FreeNameForCamera(SceneX& target, const char* name) { FreeName(target, name); }

void DravSceneManager::EnsureSceneBasics() {
    if (scene == nullptr) {
        scene = std::make_unique<SceneX>();
        ShareScene();
    }
    if (lightBinScene == nullptr) lightBinScene = std::make_unique<SceneX>(kLightBinSceneName);
    if (scene->FindMaterial<SceneMember>("defaultMtl") == nullptr) {
        FreeName(*scene, "defaultMtl");
        new MaterialX(*scene, "defaultMtl");  // the scene owns it
    }
    // A member of another kind that took the default style's name (a damaged file) gives it
    // up, as for the material: otherwise the style would be missing until the next read.
    if (scene->FindMemberOfKind(kKindObjectStyle, "defaultObjXStyle") == nullptr) {
        const SceneMember* holder = scene->FindMember("defaultObjXStyle");
        FreeName(*scene, "defaultObjXStyle");
        new ObjectXStyle(*scene, "defaultObjXStyle", kAllParts);  // the scene owns it
        // An object whose style was missing at the read fell back to the default style's
        // name while that member held it, and followed it to its new name: it takes the
        // default style, as the next read of what is saved would give it.
        if (holder != nullptr) {
            for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
                auto* object = dynamic_cast<ObjectX*>(scene->GetObject(i));
                if (object != nullptr && object->Style() == nullptr &&
                    std::strcmp(object->StyleRef().Name(), holder->GetName()) == 0)
                    object->SetStyle(ObjectX::kDefaultStyleName);
            }
        }
    }
    // The defaults made here are saved as read ones are, whether anything uses them yet or
    // not: a file save sweeps out what nothing marks, and the next read would make them
    // again.
    SetDefaultsAlwaysSaved(*scene);
    if (SceneMember* map = GetDefaultBackgroundImageMap(); map != nullptr) map->SetAlwaysSaved(true);
    for (const ViewCamera& entry : kViewCameras) {
        if (scene->FindCamera(entry.name) != nullptr) continue;
        FreeNameForCamera(*scene, entry.name);
        auto* camera = new CameraX(*scene, entry.name);  // the scene owns it
        SetCameraLensPreset(camera, entry.lensPreset);
        SetCameraPreset(camera, entry.viewPreset, true, false, false, true);
    }
}

// ---- Views -------------------------------------------------------------------------

void DravSceneManager::EnterSavedView(Camera& camera) {
    CameraState::CaptureAll(savedViewState, camera);
    if (viewStateSaved)
        CameraState::ApplyAll(savedViewState2, camera);
    else
        viewStateSaved = true;
}

void DravSceneManager::LeaveSavedView(Camera& camera) {
    if (!viewStateSaved) return;
    CameraState::CaptureAll(savedViewState2, camera);
    CameraState::ApplyAll(savedViewState, camera);
}

void DravSceneManager::StoreViewState(Camera& camera) { CameraState::CaptureAll(savedViewState2, camera); }

void DravSceneManager::RestoreViewState(Camera& camera) { CameraState::ApplyAll(savedViewState2, camera); }

// ---- Background --------------------------------------------------------------------

SceneMember* DravSceneManager::GetDefaultBackgroundImageMap() const {
    return scene != nullptr ? scene->FindMemberOfKind(kKindImageMap, kBackgroundMapName) : nullptr;
}

void DravSceneManager::BindBackgroundImageMap() {
    SceneMember* map = GetDefaultBackgroundImageMap();
    if (map == nullptr) {
        renderer->state.backgroundImageMap.Release();
        return;
    }
    map->SetAlwaysSaved(true);
    renderer->state.backgroundImageMap.Assign(map->GetNameRef());
}

// ---- Accessors ---------------------------------------------------------------------

void DravSceneManager::SetOuterWindowGeometry(int32_t x, int32_t y, int32_t width, int32_t height) {
    if (x >= -9999) outerWindowX = x;
    if (y >= -9999) outerWindowY = y;
    if (width >= -9999) outerWindowWidth = width;
    if (height >= -9999) outerWindowHeight = height;
}

void DravSceneManager::GetOuterWindowGeometry(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const {
    x = outerWindowX;
    y = outerWindowY;
    width = outerWindowWidth;
    height = outerWindowHeight;
}
