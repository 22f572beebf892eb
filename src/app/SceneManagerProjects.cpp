// Opening and saving: the settings file, projects on disk and projects in host memory.

#include "app/DravSceneManager.h"

#include "app/ProgramSettings.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "managers/MissingFonts.h"
#include "managers/DravTrackManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "extrude/ObjectX.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "foundation/qvColor.h"
#include "toolkit/qvFilePath.h"
#include "foundation/AFile.h"
#include "foundation/AFileIO.h"
#include "foundation/AttentionMessage.h"
#include "foundation/SettingsNotSaved.h"
#include "foundation/BusyCursor.h"
#include "foundation/ByteString.h"
#include "foundation/FileLock.h"
#include "foundation/FilePaths.h"
#include "foundation/Folders.h"
#include "foundation/MemCmdIO.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

static constexpr int kVirtualKeyShift = 0x10;
static constexpr int kVirtualKeyControl = 0x11;
static constexpr int kVirtualKeyAlt = 0x12;
static constexpr char kUntitledName[] = "Untitled";

static void ShowAppMessage(const char* text) {
    if (TolbraneApp* app = GetApp(); app != nullptr) app->ShowMessage(text, false);
}

static void ShowLockedMessage(const char* path) {
    char message[400];
    std::snprintf(message, sizeof message, "\rThis project is open elsewhere:\r%s", path);
    ShowAppMessage(message);
}

// The reader's last message, when there is one.
static void ShowReadingMessage() {
    const char* message = CommandEnabler::ReadingMessage();
    if (message != nullptr && message[0] != '\0') ShowAppMessage(message);
    CommandEnabler::ClearReadingMessage();
}

void DravSceneManager::SettingsFilePath(std::string& outPath, std::string& outName) {
    ByteString name;
    MakeVersionedFolderName(name, kProductFolderName, "Prefs");
    outName.assign(name.CStr());
    PathString path;
    GetAppDataFolder(path, outName.c_str());
    outPath = path.CStr();
}

// Runs the reader's commands while its stack is deeper than `baseDepth`. With
// `firstIsFormatCheck`, a failing first command tells the user the file is not one of
// ours. -3 (the end-of-stream mark) ends the reading normally.
int DravSceneManager::ProcessCommands(CommandIO& reader, int baseDepth, bool firstIsFormatCheck, bool stepCursor) {
    BusyCursor busy(BusyCursorStart::Later);
    CommandEnabler::ClearReadingMessage();
    int count = 0;
    while (reader.StackDepth() > baseDepth && reader.HasInput()) {
        int result = reader.ProcessNextCommand();
        if (stepCursor && ++count % 10 == 0) busy.Step();
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk && count <= 1 && firstIsFormatCheck) {
            char message[400];
            std::snprintf(message, sizeof message,
                          "\rThis doesn't seem to be a valid %s file.\r\rPlease check the file type and try again.",
                          kProductName);
            CommandEnabler::ClearReadingMessage();
            ShowAppMessage(message);
            return result;
        }
        ShowReadingMessage();
        if (result != kCommandOk) return result;
        count = count == 0 ? 1 : count;
    }
    return kCommandOk;
}

// An extruded object whose outline reference names no outline of the scene (its block
// lost or renamed) would be drawn as nothing: the read names it instead. Sets the reading
// message and answers true when there is one.
static bool ReportMissingOutline(const SceneX& scene) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        const auto* object = dynamic_cast<const ObjectX*>(scene.MemberAt(kKindObject, i));
        if (object == nullptr || object->FaceProfile() != nullptr) continue;
        const char* outline = object->FaceRef().Name();
        if (outline == nullptr || outline[0] == '\0') continue;
        char message[CommandEnabler::kReadingMessageSize];
        std::snprintf(message, sizeof message, "Scene error: the object <<%.80s>> takes its outline from <<%.80s>>, which the scene does not hold.",
                      object->GetName() != nullptr ? object->GetName() : "", outline);
        CommandEnabler::SetReadingMessage(message);
        return true;
    }
    return false;
}

int DravSceneManager::ReadSceneFile(AFile& file, bool loadMedia, bool intoManager, bool skipSwatchCheck,
                                    bool newScene, bool clearMedia) {
    if (newScene) {
        if (scene != nullptr) CloseScene(true, clearMedia, true);
        ReplaceScene(std::make_unique<SceneX>());
    }
    if (scene == nullptr) EnsureSceneBasics();
    AFileIO reader(nullptr, 0);
    reader.AttachInputFile(&file);
    const int baseDepth = reader.StackDepth();
    reader.PushObject(intoManager ? static_cast<CommandEnabler*>(this) : scene.get());
    int result = ProcessCommands(reader, baseDepth, true, true);
    (void)file.Close();  // read only: nothing to lose
    if (result == kCommandOk && newScene && scene != nullptr && ReportMissingOutline(*scene)) {
        ShowReadingMessage();
        result = kCommandFailed;
    }
    EnsureSceneBasics();
    // Pictures that are not where the project says are looked for, asking the user.
    if (loadMedia) LoadSceneMedia(nullptr, true, false);
    // Swatches the file brought along join the user's libraries; the bins are filled anew
    // when the libraries are loaded.
    if (olderVersionProject || !skipSwatchCheck) {
        DetectNewSwatches();
        UnloadSwatchLibraries();
    }
    return result;
}

void DravSceneManager::ApplyNewSceneSettings() {
    ViewRenderState& state = renderer->state;
    qvColor preset(0);
    state.backgroundColor = {preset.GetRed() / 65535.0f, preset.GetGreen() / 65535.0f, preset.GetBlue() / 65535.0f,
                             1.0f};
    state.viewportWidth = state.outputWidth = 640;
    state.viewportHeight = state.outputHeight = 480;
    state.antiAliasLevel = 3;
    state.antiAliasSoftness = 0.0;
    state.renderMode = 1;
    renderSettings.useAlphaMask = true;
    renderSettings.glRenderMode = 2;
    state.renderShadows = true;
    GetProgramSettings().shadowsOn = true;
    state.shadowMapSize = 512;
    TolbraneApp* app = GetApp();
    if (DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr; prefs != nullptr) {
        renderSettings.groundPlaneOn = prefs->groundPlaneOn;
        renderSettings.groundPlaneValue = prefs->groundPlaneOption;
        GetProgramSettings().saveMode = prefs->SaveMode();
    }
}

void DravSceneManager::MakeDefaultScene() {
    char name[64];
    if (untitledCount == 0)
        std::snprintf(name, sizeof name, "%s", kUntitledName);
    else
        std::snprintf(name, sizeof name, "%s %u", kUntitledName, untitledCount);
    ReplaceScene(NewDefaultScene(name, true));
    EnsureSceneBasics();
    ApplyNewSceneSettings();
}

/// A copy of the whole manager in host memory, taken before a project replaces the
/// working scene, so that a project that cannot be read does not cost the scene that was
/// open. Outside a host command the memory comes from the C heap.
class DravSceneManager::SceneSnapshot {
public:
    explicit SceneSnapshot(DravSceneManager& manager) : manager(manager) {
        if (CurrentHostInData() == nullptr || CurrentHostInData()->utils == nullptr) {
            heapInData.utils = HeapHostMemory::Callbacks();
            scoped = std::make_unique<ScopedHostInData>(&heapInData);
        }
        const HostUtilityCallbacks* utils = CurrentHostInData()->utils;
        handle = utils->newHandle(64 * 1024);
        if (handle == nullptr) return;
        int64_t size = 0;
        if (manager.WriteToMemory(handle, 0, &size, false, true, true) != 0) Dispose();
    }
    ~SceneSnapshot() { Dispose(); }
    SceneSnapshot(const SceneSnapshot&) = delete;
    SceneSnapshot& operator=(const SceneSnapshot&) = delete;

    bool Held() const { return handle != nullptr; }
    /// Reads the copy back; 0 on success.
    int Restore() {
        if (handle == nullptr) return -1;
        return manager.ReadProjectFromMemory(handle, false, 0, false, nullptr, false);
    }

private:
    void Dispose() {
        if (handle != nullptr) CurrentHostInData()->utils->disposeHandle(handle);
        handle = nullptr;
    }

    DravSceneManager& manager;
    HostInData heapInData;
    std::unique_ptr<ScopedHostInData> scoped;
    HostHandle handle = nullptr;
};

int DravSceneManager::OpenProject(const char* path, bool rebuildUI, bool startupFlag, bool libraryFlag,
                                  bool clearMedia, bool closeFlag, bool keepWorkspace) {
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    lastPicturePath.clear();
    motionPathWarningShown = false;
    ParseRunningVersion();
    const bool withPath = path != nullptr && path[0] != '\0';
    std::string projectPath = withPath ? path : "";
    // The project stays locked while it is open, so a second open (here or in another
    // instance) is refused before anything changes.
    FileLock newLock;
    if (withPath && !projectLock.Covers(path) && newLock.Acquire(path) == FileLock::kHeldElsewhere) {
        ShowLockedMessage(path);
        return -1;
    }
    std::unique_ptr<SceneSnapshot> snapshot;
    if (withPath && scene != nullptr) snapshot = std::make_unique<SceneSnapshot>(*this);

    CloseScene(true, clearMedia, closeFlag);
    if (prefs != nullptr) {
        prefs->ClearRecentScenes();
        prefs->ClearTextAttrs();
    }
    DravFrameManager* frame = app != nullptr ? app->GetFrameManager() : nullptr;
    if (frame != nullptr) frame->ClearWorkspaces();

    int result = 0;
    bool startupLoaded = false;
    UIServices& ui = GetUIServices();
    const bool skipSettings =
        ui.IsKeyDown(kVirtualKeyControl) && ui.IsKeyDown(kVirtualKeyShift) && !ui.IsKeyDown(kVirtualKeyAlt);
    PathString startupPath;
    if (!skipSettings) {
        GetInstallFolderPath(startupPath, kStartupSceneName, nullptr);
        if (!startupPath.IsEmpty()) {
            AFile startup(startupPath.CStr());
            if (startup.OpenRead() == 0) {
                // Reading messages are shown as it reads; what was read is kept.
                (void)ReadSceneFile(startup, true, true, startupFlag, true, clearMedia);
                startupLoaded = true;
            }
        }
        readingPrefs = true;
        std::string settingsPath, settingsName;
        SettingsFilePath(settingsPath, settingsName);
        AFile settings(settingsPath.c_str());
        if (settings.OpenRead() == 0) {
            if (withPath) {
                SetScene(std::make_unique<SceneX>(kUntitledName));
            } else {
                CloseScene(true, clearMedia, true);
                ReplaceScene(NewDefaultScene(kUntitledName, true));
            }
            // A settings file that cannot be read whole is reported as it is read; what was
            // read is kept and the project still opens.
            (void)ReadSceneFile(settings, false, true, true, false, clearMedia);
            if (withPath)
                SetScene(nullptr);
            else if (DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr)
                tracks->GoToFrame(0.0, true, false, true);
        }
        if (frame != nullptr)
            for (int32_t folder = 0; folder < 3; ++folder) frame->LoadWorkspaceFolder(folder);
    }
    readingPrefs = false;
    if (scene != nullptr) scene->SetSceneName(kUntitledName);
    if (startupLoaded) {
        SavePrefs();
        DeletePath(startupPath.CStr());
    }

    bool projectRead = !withPath;
    if (withPath) {
        AFile project(projectPath.c_str());
        int openResult = project.OpenRead();
        if (openResult != 0) {
            char message[400];
            std::snprintf(message, sizeof message, "\rUnable to open:\r%s", projectPath.c_str());
            ShowAppMessage(message);
            result = -1;
        } else {
            int readResult = ReadSceneFile(project, true, true, false, true, clearMedia);
            projectRead = readResult == 0;
            if (projectRead && prefs != nullptr) prefs->AddRecentScene(projectPath.c_str());
            if (!projectRead) result = readResult;
        }
    }
    if (projectRead && scene != nullptr && scene->FindCamera("dflt_cam") == nullptr) {
        projectRead = !withPath;
        if (withPath) result = -1;
        SetScene(nullptr);
    }
    if (withPath && !projectRead) {
        // The project could not be opened or read: give back the scene that was open.
        CloseScene(true, clearMedia, true);
        if (snapshot != nullptr && snapshot->Held() && snapshot->Restore() != 0) SetScene(nullptr);
    }
    if (!withPath)
        projectLock.Release();
    else if (projectRead && newLock.Held())
        projectLock.Swap(newLock);
    if (scene == nullptr) MakeDefaultScene();
    // The project's swatches went into the libraries as it was read; the bins are filled
    // from the libraries again.
    if (DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr) objects->DeselectAll();
    if (startupFlag || libraryFlag) LoadSwatchLibraries(true);
    // A background taken from the host's composition ("|" paths) is set up anew.
    if (const char* background = GetBackgroundImagePath(); background != nullptr && background[0] == '|')
        SetBackgroundImage(background, GetBackgroundThumbnail(), true);
    AfterProjectLoaded(rebuildUI, !withPath, keepWorkspace);
    if (!withPath && app != nullptr && app->GetCameraManager() != nullptr)
        app->GetCameraManager()->ApplyViewPreset(5, false, nullptr, true);
    if (DravTextManager* text = app != nullptr ? app->GetTextManager() : nullptr) text->ResetTextCharCaches();
    if (!keepWorkspace && app != nullptr && app->GetFrameManager() != nullptr) app->GetFrameManager()->RestoreUIStates();
    // A project a person opened in the Set-Up Window tells which of its fonts are not
    // installed; the texts keep their fonts' names, so they come back with the fonts.
    if (withPath && projectRead && rebuildUI && !keepWorkspace && scene != nullptr && app != nullptr &&
        app->SetupWindow().FrameExists())
        if (DravTextManager* text = app->GetTextManager(); text != nullptr) {
            std::vector<TextBlock*> blocks;
            for (int32_t i = 0; i < scene->TextBlockCount(); ++i) blocks.push_back(scene->GetTextBlock(i));
            (void)CheckMissingFonts(*text, blocks, nullptr, true, false);
        }
    return result;
}

// ".qvp" is added when the file name has no "." or more than three characters follow its
// last "." (the file name, not the whole path: "C:/a.b/x" has no extension).
static std::string WithProjectExtension(const std::string& path) {
    size_t slash = path.find_last_of('/');
    size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart || path.size() - dot - 1 > 3) return path + ".qvp";
    return path;
}

static void ShowProjectNotSaved(const char* path) {
    const std::string text = std::string("\rUnable to write '") + path +
                             "'.\r\rThe project was not saved; the file on disk is unchanged.";
    ShowAppMessage(text.c_str());
}

int DravSceneManager::SaveProject(const char* path, bool keepUndo) {
    if (path == nullptr || path[0] == '\0') return -1;
    PathString internal;
    CopyPathForwardSlashes(internal, path);
    std::string fullPath = WithProjectExtension(internal.CStr());
    const bool ours = projectLock.Covers(fullPath.c_str());
    FileLock newLock;
    if (!ours && newLock.Acquire(fullPath.c_str()) == FileLock::kHeldElsewhere) {
        ShowLockedMessage(fullPath.c_str());
        return -1;
    }
    AFile file(fullPath.c_str());
    int result = file.OpenWrite() == 0 ? WriteSettingsFile(file, keepUndo) : -1;
    if (result != 0) file.Abandon();
    if (file.Close() != 0 && result == 0) result = -1;
    if (result != 0) {
        // The old file is whole and the project still names it: Revert opens what was there.
        ShowProjectNotSaved(fullPath.c_str());
        return -1;
    }
    if (!ours) {
        if (!newLock.Held()) newLock.Acquire(fullPath.c_str());  // the file is new
        projectLock.Swap(newLock);
    }
    if (TolbraneApp* app = GetApp(); app != nullptr) app->SetProjectPath(fullPath.c_str());
    return 0;
}

int DravSceneManager::SaveProject(qvFileSpec& file, bool askName, bool keepUndo) {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetFrameManager() != nullptr) app->GetFrameManager()->StoreLayout();
    const std::string name = file.GetFileName() != nullptr ? file.GetFileName() : "";
    if (askName || keepUndo || name.empty()) {
        const char* title = askName || name.empty() ? "Save 3D Dravonel Project" : nullptr;
        if (!file.ChooseFileToSave(1, &kProjectFileType, title, name.c_str(), nullptr, nullptr)) return -1;
    }
    PathString path;
    file.CopyPathTo(path);
    const int result = SaveProject(path.CStr(), keepUndo);
    if (result == 0 && app != nullptr) {
        char fileName[kPathSize];
        GetFileNameOfPath(app->ProjectPath().c_str(), fileName, sizeof fileName);
        app->RenameWindows(nullptr, fileName);
    }
    return result;
}

bool DravSceneManager::ChooseAndOpenProject(qvFileSpec& file, bool libraryFlag) {
    offscreenCheckDone = false;
    TolbraneApp* app = GetApp();
    constexpr int32_t kAnyFileType = 34;  // every file
    const int32_t types[] = {kProjectFileType, kAnyFileType};
    const char* prompt = app != nullptr && app->GetTrackManager() != nullptr
                             ? "Select 3D Dravonel Scene file"
                             : "Select 3D Dravonel Scene file or click Cancel to create an Object";
    if (!file.ChooseFileToOpen(2, types, prompt, nullptr)) return false;
    PathString path;
    file.CopyPathTo(path);
    if (scene != nullptr) SavePrefs();
    return OpenProject(path.CStr(), true, true, libraryFlag, true, true, false) == 0;
}

int DravSceneManager::WriteSettingsFile(AFile& file, bool keepUndo) {
    if (scene == nullptr) return -1;
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->SetupWindow().FrameExists())
        innerWindowMaximized = app->SetupWindow().FrameMaximized() ? 1 : 0;
    if (!keepUndo) scene->ClearUndoHistory();
    scene->MarkListsChanged(1, true);
    scene->ClearChangedFlags();
    if (!scene->WritingSettings()) MarkProjectMembers();
    int result = 0;
    {
        AFileIO writer(this, 0);
        writer.AttachOutputFile(&file);
        result = WriteBody(writer);
        if (writer.Flush() != 0 && result == 0) result = -1;
    }
    if (!keepUndo) {
        char name[kPathSize];
        GetFileNameOfPath(file.Path(), name, sizeof name);
        std::string settingsPath, settingsName;
        SettingsFilePath(settingsPath, settingsName);
        if (std::strcmp(name, kStartupSceneName) != 0 && settingsName != name) {
            if (DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr; prefs != nullptr)
                prefs->AddRecentScene(file.Path());
            SavePrefs();
        }
    }
    return result;
}

namespace {
/// Takes the scene's objects, tracks and text blocks out of the saved state for one
/// write and puts back their states and always-saved flags afterwards.
class UnsavedStates {
public:
    UnsavedStates(SceneX& scene, bool clearAlwaysSaved) {
        for (int32_t kind : {kKindObject, kKindAnimTrack, kKindTextBlock}) {
            for (int32_t i = 0; i < scene.MemberCount(kind); ++i) {
                SceneMember* member = scene.MemberAt(kind, i);
                saved.push_back({member, member->GetState(), member->IsAlwaysSaved()});
                member->SetState(0);
                if (clearAlwaysSaved) member->SetAlwaysSaved(false);
            }
        }
    }
    ~UnsavedStates() {
        for (const Saved& entry : saved) {
            entry.member->SetState(entry.state);
            entry.member->SetAlwaysSaved(entry.alwaysSaved);
        }
    }
    UnsavedStates(const UnsavedStates&) = delete;
    UnsavedStates& operator=(const UnsavedStates&) = delete;

private:
    struct Saved {
        SceneMember* member;
        uint8_t state;
        bool alwaysSaved;
    };
    std::vector<Saved> saved;
};

/// Clears the program-wide "SaveMode" for one write.
class SaveModeOff {
public:
    SaveModeOff() : saved(GetProgramSettings().saveMode) { GetProgramSettings().saveMode = false; }
    ~SaveModeOff() { GetProgramSettings().saveMode = saved; }
    SaveModeOff(const SaveModeOff&) = delete;
    SaveModeOff& operator=(const SaveModeOff&) = delete;

private:
    bool saved;
};
}  // namespace

int DravSceneManager::SavePrefs() {
    std::string path, name;
    SettingsFilePath(path, name);
    AFile file(path.c_str());
    if (file.OpenWrite() != 0) {
        ShowAppMessage(SettingsNotSavedMessage(name.c_str(), false).c_str());
        return -1;
    }
    if (scene == nullptr) EnsureSceneBasics();
    int result = 0;
    {
        scene->SetWritingSettings(true);
        UnsavedStates unsaved(*scene, true);
        SaveModeOff saveMode;
        result = WriteSettingsFile(file, false);
        scene->SetWritingSettings(false);
    }
    if (result != 0) file.Abandon();
    if (file.Close() != 0 && result == 0) result = -1;
    if (result != 0) ShowAppMessage(SettingsNotSavedMessage(name.c_str(), true).c_str());
    // Reports its own failure.
    if (TolbraneApp* app = GetApp(); app != nullptr && app->GetPrefs() != nullptr) app->GetPrefs()->SaveUserDrawnBevels();
    return result;
}

int DravSceneManager::ReadProjectFromMemory(HostHandle handle, bool rebuildUI, int start, bool loadMedia,
                                            MemCmdIO* reader, bool finish) {
    // A project that cannot be read leaves the scene that was open: the whole manager is
    // kept in memory first and read back on failure (the copy itself is read without one).
    std::unique_ptr<SceneSnapshot> snapshot;
    if (scene != nullptr && !restoringSnapshot) snapshot = std::make_unique<SceneSnapshot>(*this);
    // A project read always starts from an empty working scene: its scene block must land
    // there, not in the light-bin scene, also when an instance is set up again over a
    // scene that already holds cameras.
    if (scene != nullptr) {
        CloseScene(true, true, true);
    } else if (TolbraneApp* app = GetApp(); app != nullptr && app->GetCameraManager() != nullptr) {
        app->GetCameraManager()->ResetCameras();
    }
    offscreenCheckDone = false;
    ReplaceScene(std::make_unique<SceneX>());

    std::unique_ptr<MemCmdIO> own;
    int baseDepth = 0;
    if (reader != nullptr) {
        baseDepth = reader->StackDepth() - 1;
        char word[CommandIO::kTokenSize] = {};
        if (reader->PeekToken(word, sizeof word) != kCommandOk || std::strcmp(word, "begin") != 0) {
            reader->PushObject(this);
        }
    } else {
        own = std::make_unique<MemCmdIO>(scene.get());
        if (own->AttachForReading(handle, start) != 0) {
            GiveBackOpenScene(snapshot.get(), rebuildUI, finish);
            return kCommandFailed;
        }
        reader = own.get();
        baseDepth = reader->StackDepth();
        reader->PushObject(this);
    }
    CommandEnabler::ClearReadingMessage();
    while (reader->HasInput() && reader->StackDepth() > baseDepth) {
        int result = reader->ProcessNextCommand();
        // The message of a command that stops the reading stays for the caller, who says
        // why the scene could not be read (the host's message, without a screen).
        const std::string message = result != kCommandOk && result != kCommandEndOfInput
                                        ? std::string(CommandEnabler::ReadingMessage())
                                        : std::string();
        ShowReadingMessage();
        if (result == kCommandEndOfInput) break;
        if (result != kCommandOk) {
            GiveBackOpenScene(snapshot.get(), rebuildUI, finish);
            CommandEnabler::SetReadingMessage(message.c_str());
            return result;
        }
    }
    if (ReportMissingOutline(*scene)) {
        const std::string message = CommandEnabler::ReadingMessage();
        ShowReadingMessage();
        GiveBackOpenScene(snapshot.get(), rebuildUI, finish);
        CommandEnabler::SetReadingMessage(message.c_str());
        return kCommandFailed;
    }
    // The first camera is the main one, and a project without "dflt_cam" does not open:
    // instance data that lost it gets a new one in front, so that what is saved from it
    // opens again.
    if (scene->FindCamera("dflt_cam") == nullptr) {
        FreeNameForCamera(*scene, "dflt_cam");
        auto* camera = new CameraX(*scene, "dflt_cam");  // the scene owns it
        scene->RemoveMember(camera, kKindCamera);
        scene->InsertMember(camera, kKindCamera, -1);
        SetCameraLensPreset(camera, 3);
        SetCameraPreset(camera, 5, true, false, false, true);
    }
    EnsureSceneBasics();
    if (finish) {
        if (loadMedia) LoadSceneMedia(nullptr, true, false);
        AfterProjectLoaded(rebuildUI, false, false);
        // Groups of older data become track membership.
        if (TolbraneApp* app = GetApp(); app != nullptr && app->GetTrackManager() != nullptr)
            app->GetTrackManager()->ConvertGroupsToTracks();
        DetectNewSwatches();
    }
    return kCommandOk;
}

void DravSceneManager::GiveBackOpenScene(SceneSnapshot* snapshot, bool rebuildUI, bool finish) {
    // The half-read scene goes; the scene that was open comes back, or without one a new
    // scene, never a scene without its main camera and defaults.
    CloseScene(true, true, true);
    bool restored = false;
    if (snapshot != nullptr && snapshot->Held()) {
        restoringSnapshot = true;
        restored = snapshot->Restore() == 0;
        restoringSnapshot = false;
    }
    if (!restored) {
        if (scene != nullptr) CloseScene(true, true, true);
        MakeDefaultScene();
    }
    if (finish) AfterProjectLoaded(rebuildUI, !restored, false);
}

int DravSceneManager::WriteToMemory(HostHandle handle, int start, int64_t* outCount, bool writeIndexes,
                                    bool wholeManager, bool keepSaveStates) {
    if (scene == nullptr) EnsureSceneBasics();
    MemCmdIO writer(this);
    int result = writer.AttachForWriting(handle, start);
    if (result == 0) {
        // A copy that gives the manager back keeps the bins' members; the others hold the
        // project as it is saved.
        if (keepSaveStates)
            scene->MarkSceneChanged(1, true);
        else
            MarkProjectMembers();
        std::unique_ptr<UnsavedStates> unsaved;
        if (!keepSaveStates) unsaved = std::make_unique<UnsavedStates>(*scene, false);
        SaveModeOff saveMode;
        result = wholeManager ? WriteBody(writer) : scene->WriteBody(writer);
        if (result == 0) result = writer.FinishWriting();
        // The swatch libraries go with a snapshot that asks for them.
        if (writeIndexes) WriteAllSwatchIndexes();
    }
    if (outCount != nullptr) {
        const HostInData* inData = CurrentHostInData();
        *outCount = inData != nullptr && inData->utils != nullptr ? static_cast<int64_t>(inData->utils->getHandleSize(handle)) : 0;
    }
    return result;
}
