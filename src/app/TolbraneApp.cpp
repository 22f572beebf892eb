/*
 * Runs one application instance: builds and tears down its managers, opens the Set-Up Window,
 * carries out start-up choices and keeps the list of floating windows. The constructor makes the
 * instance current before it has a scene manager; Initialise then creates the managers and
 * installs the scene manager's services. OpenSetupWindow drives a session from the start-up dialog
 * through building the frame, the window's loop and closing, then keeps or restores the scene. The
 * object and track managers hold a scene pointer of their own, which their getters refresh. The
 * current application and the window-active flag are shared by the whole process.
 */
#include "app/TolbraneApp.h"

#include "app/AppStrings.h"
#include "app/DravSceneManager.h"
#include "app/SceneClipboard.h"
#include "app/SetupWindowHooks.h"
#include "render/DravSceneRenderer.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFlagUnitManager.h"
#include "managers/DravForcesManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "managers/DravUndoHooks.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "render/MediaCache.h"
#include "scene/BuiltinBevelScene.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvFilePath.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvStringTable.h"
#include "toolkit/qvWindow.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/NameTable.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

static TolbraneApp* currentApp = nullptr;
// One flag for the process, not one per application. OpenSetupWindow sets it and must clear it on
// each way out, its early returns included.
static bool setupWindowActive = false;

TolbraneApp* GetApp() { return currentApp; }
void SetCurrentApp(TolbraneApp* app) {
    currentApp = app;
    // The services follow the current instance, so they are installed again at each switch. During
    // construction there is no scene manager yet and this step is skipped; Initialise makes up for
    // it.
    if (app != nullptr && app->GetSceneManager() != nullptr) app->GetSceneManager()->InstallServices();
}
bool SetupWindowActive() { return setupWindowActive; }

// This build carries its version as numbers of its own (there is no version resource).
static constexpr int32_t kModuleMajor = 6;
static constexpr int32_t kModuleMinor = 1;
static constexpr int32_t kModuleBuild = 0;

void queryModuleVersion(int32_t& outMajor, int32_t& outMinor, int32_t& outBuild) {
    outMajor = kModuleMajor;
    outMinor = kModuleMinor;
    outBuild = kModuleBuild;
}

// Built on first use and shared by all instances, so a command registered by one application is
// known to the others.
static NameTable& AppCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* TolbraneApp::CommandTable() const { return &AppCommands(); }

TolbraneApp::TolbraneApp() : setupHooks(std::make_unique<SetupWindowHooks>()) {
    // The table outlives the instance that filled it. A second application finds a count above 0
    // and does not register the two commands again.
    if (AppCommands().Count() == 0) {
        RegisterCommand("begin", ReadBegin);
        RegisterCommand("end", ReadEnd);
    }
    hostPushPopScene = std::make_unique<SceneX>("HostPushPop");
    optionsPushPopScene = std::make_unique<SceneX>("OptionsPushPop");
    SetCurrentApp(this);
}

TolbraneApp::~TolbraneApp() {
    // The fixed destruction order: the preferences before the managers, the scene
    // manager after every manager that may still reach its scene.
    effectsWindow.reset();
    // The renderer loses its frame source and the cache its pictures while the managers still
    // exist. The scene manager itself goes much further down.
    if (sceneManager != nullptr) {
        sceneManager->GetRenderer().SetFrameSource(nullptr);
        sceneManager->GetMediaCache().ClearAll();
        sceneManager->GetMediaCache().ExternalClear(false, true, true);
    }
    clipboard.reset();
    prefs.reset();
    lightingStyleManager.reset();
    lightManager.reset();
    materialManager.reset();
    objectStyleManager.reset();
    objectManager.reset();
    cameraManager.reset();
    frameManager.reset();
    trackManager.reset();
    textManager.reset();
    forcesManager.reset();
    flagUnitManager.reset();
    // The push-pop copies' links and names point into the working scene: they go first.
    hostPushPopScene.reset();
    optionsPushPopScene.reset();
    sceneManager.reset();
    stringTable.reset();
    windows.clear();
    projectPath.clear();
    // Cleared last, so code that runs during the resets above can still reach this object through
    // GetApp when it was current. Another application that has become current since then stays
    // current.
    if (currentApp == this) currentApp = nullptr;
}

int TolbraneApp::WriteBody(CommandIO&) { return 0; }

void TolbraneApp::ShareSceneWithManagers() const {
    // A null scene is passed on as well, so the two managers do not keep a pointer to a scene that
    // is gone.
    SceneX* scene = sceneManager != nullptr ? sceneManager->GetScene() : nullptr;
    if (objectManager != nullptr) objectManager->SetScene(scene);
    if (trackManager != nullptr) trackManager->SetScene(scene);
}

DravObjectManager* TolbraneApp::GetObjectManager() const {
    // The scene can be replaced by opening a project or by a cancelled window, so each fetch hands
    // over the present one. A manager pointer kept across such a change works on the old scene
    // until a getter is called again.
    ShareSceneWithManagers();
    return objectManager.get();
}

DravTrackManager* TolbraneApp::GetTrackManager() const {
    // Called only for its side effect of sharing the scene; the object manager it returns is not
    // needed here.
    GetObjectManager();
    return trackManager.get();
}

bool TolbraneApp::HandleBegin(CommandIO&, const char*) { return false; }

int TolbraneApp::ReadBegin(CommandIO& stream, CommandEnabler& object) {
    auto& app = static_cast<TolbraneApp&>(object);
    // Room for a class name of 64 characters and the closing zero.
    char name[65] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    // A derived application gets the first chance at the name. Only when it declines is the name
    // compared with the scene manager's, the one block accepted here.
    if (app.HandleBegin(stream, name)) return kCommandOk;
    if (std::strcmp(name, "DravSceneManager") != 0 || app.sceneManager == nullptr) return kCommandFailed;
    // The scene manager goes on the stream's object stack, above the application, until a matching
    // pop takes it off.
    stream.PushObject(app.sceneManager.get());
    return kCommandOk;
}

int TolbraneApp::ReadEnd(CommandIO& stream, CommandEnabler& object) {
    char name[65] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    // The name after "end" has to be the class of the object being read, so a block closed under
    // the wrong name fails and nothing is popped.
    if (std::strcmp(name, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

// Allocation and construction in one step; a failure raises the system failure.
template <class T, class... Args>
static void Create(std::unique_ptr<T>& field, Args&&... args) {
    // The field is assigned only after construction has succeeded, so a failure leaves it as it
    // was. Only running out of memory is turned into the system failure; any other exception from
    // a constructor passes through unchanged.
    try {
        field = std::make_unique<T>(std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
        RaiseFailure();
    }
}

bool TolbraneApp::Initialise(bool interactive) {
    // Undo, picking and renames ask the managers of the current application.
    DravUndoHooks::Install();
    Create(stringTable);
    FillAppStrings(*stringTable);
    // The bevel scene is looked up outside this instance and built only when there is none yet, so
    // later instances use the one already there.
    if (BuiltinBevelScene::Scene() == nullptr) (void)BuildBuiltinBevelScene();
    Create(prefs);
    prefs->CreatePreviewScenes();
    Create(sceneManager);
    Create(cameraManager);
    Create(objectManager);
    Create(objectStyleManager);
    Create(materialManager);
    Create(lightManager);
    Create(lightingStyleManager);
    Create(trackManager);
    // Has to wait until both managers exist, as it passes a plain pointer; the application remains
    // the owner. The same holds for the flag unit manager below, which needs the track and forces
    // managers.
    objectManager->SetTrackManager(trackManager.get());
    Create(textManager);
    Create(flagUnitManager);
    Create(frameManager);
    Create(forcesManager);
    Create(clipboard);
    flagUnitManager->SetManagers(trackManager.get(), forcesManager.get());
    if (!interactive) sceneManager->SetQuiet(true);
    // The constructor made this instance current before the scene manager existed, so its services
    // could not be installed then. An instance that is no longer current leaves the other one's
    // services in place.
    if (currentApp == this) sceneManager->InstallServices();
    // There is no false result here: a failed creation leaves by exception.
    return true;
}

const char* TolbraneApp::SetupFailureMessage() {
    return "3D Dravonel has experienced an error.\rDO NOT save this project over an existing file. Save to a new "
           "file name and restart After Effects.\r\rIf you experience a crash, the crash file may still have a "
           "usable project.";
}

// Keeps the material last edited in the Set-Up Window across a change of scene: a copy
// taken before the start-up steps comes back under its name when the scene lost it.
class KeptMaterial {
public:
    explicit KeptMaterial(DravSceneManager& manager) : manager(manager) {
        const std::string& name = manager.LastEditedMaterialName();
        SceneX* scene = manager.GetScene();
        // Without a name, a scene or a material of that name nothing is copied, kept stays null
        // and PutBack does nothing.
        if (name.empty() || scene == nullptr) return;
        const SceneMember* material = scene->FindMaterial<SceneMember>(name.c_str());
        if (material == nullptr) return;
        keeper = std::make_unique<SceneX>("__qvSaveMatScene");
        kept = keeper->CloneMember(*material, 0, "__qvSaveMat");
    }
    void PutBack() {
        SceneX* scene = manager.GetScene();
        const std::string& name = manager.LastEditedMaterialName();
        // A material still found under the name is left alone, so putting back never overwrites it
        // or adds a second one beside it.
        if (kept == nullptr || scene == nullptr || scene->FindMaterial<SceneMember>(name.c_str()) != nullptr) return;
        scene->CloneMember(*kept, 0, name.c_str());
    }

private:
    DravSceneManager& manager;
    std::unique_ptr<SceneX> keeper;
    // Points into the keeper scene, which owns the copy; it is valid only as long as keeper is.
    SceneMember* kept = nullptr;
};

// The window's views draw each camera at the view's own shape and leave that shape in the
// camera as they lay out and draw. The cameras keep the aspects they had when the window
// opened: the main camera's is the render's, and the others take their views' again at the
// next opening, so the window's layout never reaches the saved scene.
class KeptCameraAspects {
public:
    explicit KeptCameraAspects(DravSceneManager& manager) : manager(manager), scene(manager.GetScene()) {
        // With no scene the list stays empty. Aspects are stored by camera name rather than by
        // pointer, because cameras can be deleted while the window is open.
        for (int32_t i = 0; scene != nullptr && i < scene->CameraCount(); ++i)
            if (const Camera* camera = scene->GetCamera<Camera>(i))
                aspects.emplace_back(camera->GetName(), camera->GetAspect());
    }
    void PutBack() {
        // A scene the person replaced in the window has cameras of its own.
        if (scene == nullptr || manager.GetScene() != scene) return;
        // A camera that was removed or renamed in the window is not found and is passed over;
        // cameras added there have no entry and keep their aspect.
        for (const auto& [name, aspect] : aspects)
            if (Camera* camera = scene->FindCamera<Camera>(name.c_str())) camera->SetAspect(aspect);
    }

private:
    DravSceneManager& manager;
    // May point to a scene that has since been freed, so it is compared with the manager's present
    // scene before it is used.
    SceneX* scene;
    std::vector<std::pair<std::string, double>> aspects;
};

static constexpr const char* kFrameNotBuiltMessage = "\rThe Set-Up Window could not be opened.";

bool TolbraneApp::OpenSetupWindow(bool modal) {
    setupWindowActive = true;
    bool result = false;
    try {
        if (!setupHooks->SetupWindowAvailable() || sceneManager == nullptr || frameManager == nullptr) {
            ShowMessage("\rThe Set-Up Window is not available in this version.", false);
        } else {
            StartupDialogResult startup;
            // The dialog is offered only to a non-modal opening that has no scene yet. In the
            // other cases startup keeps its defaults: ran false and the three numbers -1.
            if (!modal && sceneManager->GetScene() == nullptr) {
                startup = RunStartupDialog(nullptr);
                if (!startup.ran) {
                    // There is no start-up dialog to ask with: start a new scene.
                    RunStartupAction(1, -1, -1, false);
                } else if (startup.choice == 13) {
                    // Choice 13 means that nothing was chosen. The command ends as a success
                    // without a window, and the flag is cleared here because the return skips the
                    // end of the method.
                    setupWindowActive = false;
                    return true;
                }
            }
            // Taken before the frame is built, since laying out the views already writes their
            // shapes into the cameras.
            KeptCameraAspects keptAspects(*sceneManager);
            if (!frameManager->BuildFrame(true, modal)) {
                // Nothing to show the scene in: the command fails instead of returning
                // as if the person had worked in the window and pressed OK.
                ShowMessage(kFrameNotBuiltMessage, false);
                setupWindowActive = false;
                return false;
            }
            sceneManager->CheckOffscreenWindows();
            char title[256];
            std::snprintf(title, sizeof title, "Tolbrane %s Set-Up Window", kProductWord);
            RenameWindows("", title);
            sceneManager->AfterProjectLoaded(true, false, false);
            // When no dialog ran, the choice is still -1: RunStartupAction finds no case for it,
            // returns -1 and leaves the scene alone. So an existing scene, or the new one started
            // above, is not replaced here.
            RunStartupAction(startup.choice, startup.value, startup.recentIndex, modal);
            // The copy is made after the start-up action, from the scene the window will show, and
            // covers the loading of the swatch libraries on the next line.
            KeptMaterial keptMaterial(*sceneManager);
            if (!startup.ran) sceneManager->LoadSwatchLibraries(true);
            keptMaterial.PutBack();
            frameManager->RestoreUIStates();
            frameManager->ShowFrame();
            setupHooks->RunSetupWindow(modal);
            // The loop handles events for a long time and another instance may have become current
            // meanwhile. The steps below need this one's services again.
            SetCurrentApp(this);
            keptAspects.PutBack();
            // Read while the frame is still open, and used after it has been closed to choose
            // between restoring and keeping the scene.
            const bool cancelled = frameManager->IsCancelled();
            if (sceneManager->IsCameraLocked()) {
                // A locked camera is showing a saved view. The first camera is taken out of it
                // before the lock is dropped, so the view does not remain in the scene; a scene
                // without cameras only loses the lock.
                if (SceneX* scene = sceneManager->GetScene(); scene != nullptr && scene->CameraCount() > 0)
                    sceneManager->LeaveSavedView(*scene->GetCamera<Camera>(0));
                sceneManager->SetCameraLocked(false);
            }
            CloseSetupFrame(modal);
            // The frame is closed by now, so none of its views is left to draw the scene while the
            // backup replaces it. GetTrackManager hands the restored scene to the managers before
            // the tracks are rebuilt from it.
            if (cancelled) {
                frameManager->RestoreSceneFromBackup();
                if (DravTrackManager* tracks = GetTrackManager()) tracks->RebuildTracks();
            } else {
                frameManager->DiscardSceneBackup();
            }
            frameManager->NoteLeftScene();
            result = !cancelled;
        }
    } catch (...) {
        // The frame goes with whatever the loop left behind.
        if (frameManager != nullptr) frameManager->CloseFrame();
        ShowMessage(SetupFailureMessage(), false);
        result = false;
    }
    setupWindowActive = false;
    return result;
}

void TolbraneApp::CloseSetupFrame(bool) {
    // The cache keeps, of the pictures the window loaded, those the scene still uses.
    if (sceneManager != nullptr) sceneManager->ReloadSceneMedia();
    if (frameManager == nullptr) return;
    // Where the person left the window is where it opens next time.
    frameManager->StoreWindowLocation();
    frameManager->HideFrame();
    frameManager->CloseFrame();
}

bool TolbraneApp::Quit(bool askToSave) {
    // A refusal leaves the loop running and answers false. Nothing is saved on the way out,
    // whatever the answer.
    if (askToSave && !AskToSaveScene()) return false;
    QuitMessageLoop();
    return true;
}

void TolbraneApp::ShowHelp(int32_t topic) {
    // The effect controls' page (asked for by the effects window) is wider than the Set-Up
    // Window's and has a title of its own.
    constexpr int32_t kEffectsHelpPicture = 20800;
    constexpr int32_t kSetupHelpPicture = 20803;
    char title[64];
    std::snprintf(title, sizeof title, "%s Help", kProductName);
    // Any topic other than 20800 gives the Set-Up Window's page. Topic 0, for example, opens
    // picture 20803 at 850 by 635 under the title "3D Dravonel Help".
    const bool effects = topic == kEffectsHelpPicture;
    if (!setupHooks->RunHelpDialog(effects ? "Dravonel Help" : title, effects ? 1000 : 850, 635,
                                   effects ? kEffectsHelpPicture : kSetupHelpPicture))
        ShowAttentionMessage("\rNo Help Available.");
}

void TolbraneApp::ShowAbout(int32_t) {
    setupHooks->RunAboutDialog();
    if (frameManager != nullptr && frameManager->GetFrameWindow() != nullptr)
        SetKeyboardFocusTo(frameManager->GetFrameWindow());
}

int TolbraneApp::RunGuarded(bool modal) {
    try {
        // A cancelled window also gives -1, as OpenSetupWindow answers false for it. That method
        // catches failures of its own session, so 100 is left for one that escapes its handler or
        // an override.
        return OpenSetupWindow(modal) ? 0 : -1;
    } catch (...) {
        ShowMessage("\rUnable to complete the operation. (*6)", true);
        return 100;
    }
}

TolbraneApp::StartupDialogResult TolbraneApp::RunStartupDialog(const char* title) {
    StartupDialogResult result;
    result.ran = setupHooks->RunStartupDialog(title != nullptr && title[0] != '\0' ? title : kProductName,
                                              result.choice, result.value, result.recentIndex);
    // The hook may have filled some of the numbers before giving up; they are thrown away so that
    // callers see the -1 defaults.
    if (!result.ran) result = StartupDialogResult{};
    return result;
}

int32_t TolbraneApp::ShowStartupDialog(int32_t* outSecond, const char* title, int32_t* outThird, bool carryOut) {
    const StartupDialogResult result = RunStartupDialog(title);
    // A dialog that could not run counts as choice 13, the same as choosing nothing. Carried out,
    // 13 lies outside every case and changes nothing.
    const int32_t choice = result.ran ? result.choice : 13;
    if (outSecond != nullptr) *outSecond = result.value;
    if (outThird != nullptr) *outThird = result.recentIndex;
    // A caller that takes no recent index gets index 0 used instead: choice 12 then opens the
    // first recent scene, or a new scene when the list is empty. The action's result code is not
    // passed on.
    if (carryOut) RunStartupAction(choice, result.value, outThird != nullptr ? result.recentIndex : 0, false);
    return choice;
}

// Objects from an Illustrator file the user picks, in the mode of the start-up choice; 0
// when objects were made, 1 when the user cancelled.
static int ImportChosenIllustratorFile(DravObjectManager& objects, bool perLayer, bool layerCycle) {
    qvFileSpec spec("");
    // The parameters only give the starting values. The chooser gets these locals, and the import
    // mode is worked out from them after it has returned.
    bool asLayers = perLayer;
    bool asLayerCycle = layerCycle;
    bool useColors = false;
    bool dismantleGroups = false;
    bool moveToCenter = true;
    if (!spec.ChooseIllustratorFile(nullptr, false, true, asLayers, asLayerCycle, useColors, dismantleGroups,
                                    moveToCenter, 0, nullptr))
        return 1;
    const std::string path = spec.GetPath();
    const auto mode = asLayers ? DravObjectManager::PathsMode::PerLayer : DravObjectManager::PathsMode::WholeFile;
    return objects.ImportIllustratorPaths(path.c_str(), mode, asLayerCycle, useColors, dismantleGroups, moveToCenter,
                                          nullptr);
}

int TolbraneApp::RunStartupAction(int32_t choice, int32_t second, int32_t third, bool clearMedia) {
    if (sceneManager == nullptr) return -1;
    // The ways to an empty scene share this call: a null path asks for a new scene, and only the
    // startup flag differs between them.
    auto newScene = [&](bool startup) {
        return sceneManager->OpenProject(nullptr, true, true, false, clearMedia, startup, false);
    };
    switch (choice) {
        case 1: return newScene(true);
        case 2: {
            GetUIServices().SetCursor(-1);
            qvFileSpec spec("");
            if (spec.ChooseFileToOpen(1, &kProjectFileType, "Open Project:", "Open Scene")) {
                const std::string path = spec.GetPath();
                // The path becomes the project path only after the file has opened. If the chooser
                // is cancelled or opening fails, control falls to the new scene below, and the
                // user is then asked for an Illustrator file to fill it.
                const int opened = sceneManager->OpenProject(path.c_str(), true, true, false, clearMedia, true, false);
                if (opened == 0) {
                    projectPath = path;
                    return 0;
                }
            }
            const int result = newScene(true);
            if (result != 0 || GetObjectManager() == nullptr) return result;
            return ImportChosenIllustratorFile(*GetObjectManager(), false, false);
        }
        case 12:
            // An index outside the recent list, such as the default -1, gives a new scene instead
            // of an error.
            if (prefs != nullptr && third >= 0 && third < prefs->GetRecentSceneCount()) {
                SetProjectPath(prefs->GetRecentScenePath(third));
                return sceneManager->OpenProject(projectPath.c_str(), true, true, false, clearMedia, true, false);
            }
            return newScene(true);
        default: break;
    }
    // Values such as -1, 0 and 13 stop here, before the current scene is touched. What remains, 3
    // to 11, creates something in a new scene.
    if (choice < 3 || choice > 11) return -1;
    if (newScene(false) != 0) RaiseFailure();
    GetUIServices().SetCursor(-1);
    // Fetched after the new scene is open, because the getter is what hands that scene to the
    // object manager.
    DravObjectManager* objects = GetObjectManager();
    SceneX* scene = sceneManager->GetScene();
    if (objects == nullptr || scene == nullptr) return -1;
    int result = 0;
    switch (choice) {
        case 3: result = ImportChosenIllustratorFile(*objects, false, false); break;
        case 4: result = ImportChosenIllustratorFile(*objects, true, false); break;
        case 5: result = objects->Import3DModel(); break;
        case 6: result = objects->CreateTextObject(nullptr, false, 0); break;
        case 7: result = objects->CreateFlagObject(scene, true, false, 10.0, nullptr); break;
        case 8:
            result = objects->CreatePrimitive(scene, true, second, false, true, nullptr, nullptr, nullptr, nullptr);
            break;
        case 9:
        case 10:
            // This call answers with a pointer, unlike the other creating calls, so it is turned
            // into the 0 or -1 the shared result uses. Choices 9 and 10 differ only in the first
            // argument.
            result = objects->CreateVectorObject(choice == 9, scene, true, nullptr, true, false, true, false, 0.0, 0.0,
                                                 nullptr) != nullptr
                         ? 0
                         : -1;
            break;
        case 11: result = ImportChosenIllustratorFile(*objects, false, true); break;
        default: return 0;
    }
    // New objects are seen from the "High Right" view.
    if (result == 0 && cameraManager != nullptr) cameraManager->ApplyViewPreset(5, false, nullptr, true);
    return result;
}

void TolbraneApp::ShowMessage(const char* text, bool askToSave) {
    // The quiet flag lives in the scene manager, so without one nothing is shown. The question
    // below depends on askToSave alone.
    if (sceneManager != nullptr && !sceneManager->IsQuiet()) ShowAttentionMessage(text);
    if (askToSave) AskToSaveScene();
}

bool TolbraneApp::AskToSaveScene() {
    // With no scene there is nothing to lose, so the caller may go on without a question.
    if (sceneManager == nullptr || sceneManager->GetScene() == nullptr) return true;
    const int32_t answer =
        ShowAlert(nullptr, "\rAre you sure you want to clear the contents of this scene? This cannot be undone.", "Yes",
                  "No", nullptr, 0, kAttentionCaption);
    // Answer 2 is taken as the second button, "No"; every other answer lets the caller discard the
    // scene. Despite the name, this only asks.
    return answer != 2;
}

int TolbraneApp::SaveProject() {
    if (sceneManager == nullptr) return -1;
    return sceneManager->SaveProject(projectPath.c_str(), false);
}

void TolbraneApp::SetSetupWindowHooks(std::unique_ptr<SetupWindowHooks> hooks) {
    // The pointer is never left null, since SetupWindow and the calls in this class use it without
    // a check. The old set is destroyed, so a reference obtained from SetupWindow before this call
    // must not be used afterwards.
    setupHooks = hooks != nullptr ? std::move(hooks) : std::make_unique<SetupWindowHooks>();
}

void TolbraneApp::SetEffectsWindow(std::unique_ptr<qvWindow> window) { effectsWindow = std::move(window); }

void TolbraneApp::AddWindow(std::unique_ptr<Window> window) {
    if (window == nullptr) return;
    windows.push_back(std::move(window));
    // The window list changed, so the Window menu and the redraw list are brought in line;
    // RemoveWindow does the same.
    SyncRedrawList();
}

void TolbraneApp::RemoveWindow(Window* window) {
    for (auto it = windows.begin(); it != windows.end(); ++it) {
        if (it->get() == window) {
            // Erasing destroys the window, so the caller's pointer is dead afterwards. It also
            // invalidates the iterator, which is why the loop is left at once. Later windows move
            // down: with three listed, removing index 0 makes index 2 index 1.
            windows.erase(it);
            windows.shrink_to_fit();
            SyncRedrawList();
            return;
        }
    }
}

TolbraneApp::Window* TolbraneApp::GetWindow(int32_t index) const {
    if (index < 0 || index >= WindowCount()) return nullptr;
    return windows[static_cast<size_t>(index)].get();
}

void TolbraneApp::RenameWindows(const char* prefix, const char* title) {
    if (title == nullptr || title[0] == '\0') return;
    char buffer[256];
    // Titles longer than 255 bytes are cut here, for the frame and for the listed windows alike.
    std::snprintf(buffer, sizeof buffer, "%s", title);
    if (frameManager != nullptr && frameManager->GetFrameWindow() != nullptr)
        frameManager->GetFrameWindow()->SetTitle(buffer);
    // An empty prefix would match every title, so it is taken to mean the frame window alone.
    // OpenSetupWindow relies on this to title the frame without touching the floating windows.
    if (prefix == nullptr || prefix[0] == '\0') {
        SyncRedrawList();
        return;
    }
    const size_t prefixLength = std::strlen(prefix);
    for (const auto& window : windows) {
        const char* old = window->Title();
        if (old == nullptr || std::strncmp(old, prefix, prefixLength) != 0) continue;
        // The tail of the old title is kept: with prefix "Scene" and title "Model", "Scene 2"
        // becomes "Model 2". The new text is complete before SetTitle runs, since old may point
        // into the title being replaced.
        std::string renamed = std::string(buffer) + (old + prefixLength);
        window->SetTitle(renamed.c_str());
    }
    SyncRedrawList();
}
