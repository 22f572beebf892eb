#pragma once

#include "app/SceneRenderSettings.h"

#include "managers/DravTextManager.h"
#include "scene/Camera.h"
#include "foundation/CommandEnabler.h"
#include "foundation/FileLock.h"

#include "platform/HostInData.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class AFile;
class Camera;
class DravStyle;
class CommandIO;
class DravSceneRenderer;
class MediaCache;
class MemCmdIO;
class NameTable;
class RenderItemUnit;
class SceneShaderMedia;
class TrackFrameSource;
class SceneMember;
class SceneX;
class ImageThumbnail;
class qvPicture;
class qvFileSpec;
enum class SwatchKind : int32_t;

/// The version fields of a version line (the first line of a project).
struct VersionLine {
    std::string productName;
    std::string platform;
    std::string bits;
    int32_t major = 0;
    int32_t minor = 0;
    int32_t patch = 0;
};

/// Fills the running version line: "<product> (Win 64-Bit) v<major>.<minor>.<patch>".
void BuildVersionLine(std::string& out);
/// Parses a version line. Answers true for one of the fixed format lines of earlier
/// versions (the fields then come from its row), false otherwise; a line of the current
/// form fills what it holds, and a line that is neither leaves `valid` false.
bool ParseVersionLine(const char* line, VersionLine& out, bool* outValid = nullptr);
/// The table lookup of the earlier format lines; false when the line is none of them.
bool RecogniseOldFormatLine(const char* line, VersionLine& out);
/// The words of viewer modes and tools in the settings.
const char* ViewerModeName(int32_t mode);
const char* ViewerToolName(int32_t tool);

/// The owner of everything one effect instance edits: the working scene, the light-bin
/// scene of the light swatches and the user settings. Each setting is a key of its
/// command table, and `WriteBody` writes them all, so one class reads and writes both the
/// user settings file and a project (".qvp", and the host's flattened sequence data).
/// The scenes are either both present or both absent; the manager owns them.
class DravSceneManager : public CommandEnabler {
public:
    static constexpr char kLightBinSceneName[] = "##Dravonel Light Bin Scene##";
    static constexpr char kBackgroundMapName[] = "defaultBGImageMap";
    static constexpr int kPathSize = 260;

    /// The fields' defaults; parses the running version line into the version fields and
    /// registers the key handlers. No scene exists yet.
    DravSceneManager();
    /// Clears the scene's undo history and deletes both scenes.
    ~DravSceneManager() override;
    DravSceneManager(const DravSceneManager&) = delete;
    DravSceneManager& operator=(const DravSceneManager&) = delete;

    /// Writes the settings file or the project, as the scene's writing-settings flag says.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravSceneManager"; }

    // Scenes.
    SceneX* GetScene() const { return scene.get(); }
    SceneX* GetLightBinScene() const { return lightBinScene.get(); }
    /// Gives the light bin a new empty scene (a library loaded in place of the bin's), the
    /// swatch records of the old one's members dropped with it.
    void EmptyLightBin();
    /// Replaces the working scene (the light-bin scene is created when missing).
    void SetScene(std::unique_ptr<SceneX> newScene);
    /// Takes the working scene down with the panels and the saved views; afterwards there
    /// is no scene. The third flag is handed on to the object manager.
    void CloseScene(bool clearLibraries, bool clearMedia, bool closeFlag);
    /// Brings the managers and the Set-Up Window in step with a project just read.
    void AfterProjectLoaded(bool rebuildUI, bool newScene, bool keepWorkspace);
    /// Makes the working scene and light-bin scene when missing, the default material and
    /// extrusion style and the eight view cameras.
    void EnsureSceneBasics();
    /// The working scene's first camera, or null.
    Camera* GetMainCamera() const;
    void SetUndoLimit(int32_t n);

    // Change broadcast and undo.
    void BroadcastSceneChange(int32_t changeCode);
    /// One step of the working scene's history (a beep when there is none), then its
    /// change code is broadcast. Answer the code, -1 when nothing was done.
    int Undo();
    int Redo();

    // Files (settings and projects).
    /// Writes the settings or the project into an open file; unless `keepUndo`, the
    /// undo history is cleared and a project enters the recent list (with `SavePrefs`).
    [[nodiscard]] int WriteSettingsFile(AFile& file, bool keepUndo);
    /// Writes the settings file; 0, or non-zero when it cannot be opened.
    int SavePrefs();
    /// Reads one file of scene-command text; 0 or the reader's error code.
    [[nodiscard]] int ReadSceneFile(AFile& file, bool loadMedia, bool intoManager, bool skipSwatchCheck, bool newScene,
                      bool clearMedia);
    /// Replaces the working scene with the project at `path` (or a new scene when null),
    /// after the start-up scene and the settings file. A project that cannot be opened or
    /// read leaves the scene that was open before it; so does a project that is open
    /// elsewhere (its file locked), which is reported. 0, or the settings file's status.
    [[nodiscard]] int OpenProject(const char* path, bool rebuildUI, bool startupFlag, bool libraryFlag, bool clearMedia,
                    bool closeFlag, bool keepWorkspace);
    /// Writes the project to `path` (".qvp" appended when the name has no extension);
    /// 0, or the open error or the writer's result; -1 (reported, nothing written) when
    /// the file is a project open elsewhere. The saved file becomes the open project.
    [[nodiscard]] int SaveProject(const char* path, bool keepUndo);
    /// Saves to the file `file` names; the save dialog asks for it first when `askName` is
    /// set, `file` holds no name, or the undo history is kept. -1 when the dialog is
    /// cancelled. The windows take the saved file's name.
    [[nodiscard]] int SaveProject(qvFileSpec& file, bool askName, bool keepUndo);
    /// The open dialog for a project; the chosen file is opened with fresh swatch libraries
    /// (the settings saved first). True when a file was chosen and opened.
    bool ChooseAndOpenProject(qvFileSpec& file, bool libraryFlag);
    /// Reads settings and scene from scene-command text in a host handle (from `start`),
    /// or from a reader handed in (positioned after the data's head). 0 or the error code.
    [[nodiscard]] int ReadProjectFromMemory(HostHandle handle, bool rebuildUI, int start, bool loadMedia, MemCmdIO* reader,
                              bool finish);
    /// Writes the manager (or the scene's body only) into the handle from `start`;
    /// `outCount` receives the handle's size. The writer's result.
    [[nodiscard]] int WriteToMemory(HostHandle handle, int start, int64_t* outCount, bool writeIndexes, bool wholeManager,
                      bool keepSaveStates);
    /// Marks what a write of the project holds: the scene's roots, what they use and the
    /// always-saved members, but not the swatches placed in the bins, which the scene
    /// keeps for the libraries; a swatch the scene uses is still marked through its user.
    void MarkProjectMembers();
    /// The settings file's path and name.
    static void SettingsFilePath(std::string& outPath, std::string& outName);

    // Swatch libraries: one file per swatch and an index file per kind in the user's library
    // folder (app/swatches/SceneManagerSwatches.cpp).
    /// Writes the kind's index and, unless `indexOnly`, the swatch file of the style (of
    /// every placed style when none is given). 0.
    int WriteMaterialSwatchIndex(DravStyle* style, bool indexOnly);
    int WriteObjectStyleSwatchIndex(DravStyle* style, bool indexOnly);
    int WriteLightSwatchIndex(DravStyle* style, bool indexOnly);
    int WriteLightingStyleSwatchIndex(DravStyle* style, bool indexOnly);
    int WriteSwatchIndex(SwatchKind kind, DravStyle* style, bool indexOnly);
    /// The four indexes with all swatch files; the first non-zero result.
    int WriteAllSwatchIndexes();
    /// Loads a kind's library into its manager's list. `outCount` receives how many of
    /// the swatches placed before no library swatch matched. 0.
    int LoadSwatches(SwatchKind kind, int32_t& outCount, bool reset, bool compare);
    /// The four libraries (object styles, materials, lights, lighting styles).
    void LoadSwatchLibraries(bool reset);
    /// After a project was read: merges the swatches it carried that the libraries lack
    /// into them, and tells the user.
    void DetectNewSwatches();
    /// Empties the four lists; the files stay.
    void UnloadSwatchLibraries();
    /// Deletes the style's swatch file (never a folder); 0.
    int DeleteSwatchFile(SwatchKind kind, const DravStyle& style);
    int DeleteMaterialSwatchFile(const DravStyle& style);
    int DeleteObjectStyleSwatchFile(const DravStyle& style);
    int DeleteLightSwatchFile(const DravStyle& style);
    int DeleteLightingStyleSwatchFile(const DravStyle& style);
    /// Moves a swatch file to its new name; 0, -1 when it could not be moved.
    int RenameSwatchFile(SwatchKind kind, const char* oldName, const char* newName);
    /// True when the swatch file of that name can be opened for reading.
    bool SwatchFileExists(SwatchKind kind, const char* name) const;
    /// The first material (object style) of the working scene whose name, cut at its last
    /// ".", and values equal the member's; null when none.
    SceneMember* FindEqualMaterial(const SceneMember& member) const;
    SceneMember* FindEqualObjectStyle(const SceneMember& member) const;

    // Stored view states.
    void EnterSavedView(Camera& camera);
    void LeaveSavedView(Camera& camera);
    void StoreViewState(Camera& camera);
    void RestoreViewState(Camera& camera);
    void ClearViewStateSaved() { viewStateSaved = false; }

    /// Re-binds the background to the scene's image map "defaultBGImageMap".
    void BindBackgroundImageMap();
    SceneMember* GetDefaultBackgroundImageMap() const;
    /// Makes the file the scene's background image (the map "defaultBGImageMap", made when
    /// missing, holds a copy of the thumbnail and is always saved); without a path the
    /// background image goes. Unless the timing is kept, the media starts anew.
    void SetBackgroundImage(const char* path, const ImageThumbnail* thumbnail, bool keepTiming);
    /// The background map's image path, or null without a scene or map.
    const char* GetBackgroundImagePath() const;
    /// The thumbnail of the background map's image, or null.
    const ImageThumbnail* GetBackgroundThumbnail() const;

    /// The scene renderer; most render settings live in its view state.
    DravSceneRenderer& GetRenderer() const { return *renderer; }
    /// The decoded images and textures of the scene.
    MediaCache& GetMediaCache() const { return *mediaCache; }
    /// The question about slow motion paths is asked once until a project is opened.
    bool IsMotionPathWarningShown() const { return motionPathWarningShown; }
    void SetMotionPathWarningShown(bool shown) { motionPathWarningShown = shown; }
    /// Makes this manager's services the process-wide ones: its media cache, the shaders'
    /// media over its scene, the shading of shadow-ray blockers, the render settings, the
    /// scene time and the cache's purge handler; its renderer takes its frames from the
    /// application's track manager. Run when the manager is made and whenever its
    /// application becomes the current one.
    void InstallServices();
    /// Copies the user and project render settings (the renderer's view state, the
    /// preferences, the program-wide values) into the records that lights, occlusion and
    /// material shading read. Every render runs it first.
    void SyncRenderSettings() const;
    /// Where OpenGL contexts cannot share their objects, lets go of every OpenGL resource
    /// before a render: the media cache's entries and textures, the renderer's context and
    /// the shared contexts. True when it released them.
    bool ReleaseGLUnlessShared();

    // Accessors.
    SceneRenderSettings& RenderSettings() { return renderSettings; }
    const SceneRenderSettings& RenderSettings() const { return renderSettings; }
    void SetViewerMode(int32_t mode) { viewerMode = mode; }
    int32_t GetViewerMode() const { return viewerMode; }
    void SetViewerTool(int32_t tool) { viewerTool = tool; }
    int32_t GetViewerTool() const { return viewerTool; }
    void SetObjectAxisMode(bool on) { objectAxisMode = on; }
    bool GetObjectAxisMode() const { return objectAxisMode; }
    void SetAdvancedAnimationWindow(bool on) { advancedAnimationWindow2 = on; }
    bool IsAdvancedAnimationWindow() const { return advancedAnimationWindow2; }
    /// Each value is kept only when it is -9999 or more.
    void SetOuterWindowGeometry(int32_t x, int32_t y, int32_t width, int32_t height);
    void GetOuterWindowGeometry(int32_t& x, int32_t& y, int32_t& width, int32_t& height) const;
    void SetFragDialogPos(int32_t x, int32_t y) { fragDialogX = x, fragDialogY = y; }
    void GetFragDialogPos(int32_t& x, int32_t& y) const { x = fragDialogX, y = fragDialogY; }
    std::vector<int32_t>& GetHostLayerIndices() { return hostLayerIndices; }
    std::vector<int32_t>& GetExternalTrackerIndices() { return externalTrackerIndices; }
    void ClearHostLayerIndices() { hostLayerIndices.clear(); }
    /// The numbers of the layer maps whose host layer has pixels (the effects window asks
    /// the host bridge to refill it; every render empties it).
    const std::vector<int32_t>& LinkedLayerMaps() const { return linkedLayerMaps; }
    void ClearLinkedLayerMaps() { linkedLayerMaps.clear(); }
    void AddLinkedLayerMap(int32_t number) { linkedLayerMaps.push_back(number); }
    void ClearExternalTrackerIndices() { externalTrackerIndices.clear(); }
    int32_t TextVariableRowCount() const { return static_cast<int32_t>(textVariableRows.size()); }
    const std::vector<std::vector<std::string>>& TextVariableRows() const { return textVariableRows; }
    const VersionLine& FileVersion() const { return fileVersion; }
    bool FileIsOldFormat() const { return fileIsOldFormat; }
    const std::string& OldFormatLine() const { return oldFormatLine; }
    bool OlderVersionProject() const { return olderVersionProject; }
    bool IsQuiet() const { return quietMode; }
    void SetQuiet(bool on) { quietMode = on; }
    bool IsCameraLocked() const { return cameraLocked; }
    void SetCameraLocked(bool on) { cameraLocked = on; }
    /// The offline camera: switched on, the scene's first camera is kept as the online state
    /// and takes the offline state kept before (when there is one); switched off, it is kept
    /// as the offline state and takes the online one back. Nothing without a working scene
    /// with a camera.
    void SetOfflineCamera(bool on);
    bool IsOfflineCamera() const { return offlineCamera; }
    int32_t InnerWindowMaximized() const { return innerWindowMaximized; }
    bool MultiThreadedRendering() const { return multiThreadedRendering; }
    const std::string& LastEditedMaterialName() const { return lastEditedMaterialName; }
    void SetLastEditedMaterialName(const char* name) { lastEditedMaterialName = name != nullptr ? name : ""; }
    const std::string& TextVariableFile() const { return textVariableFile; }
    int32_t TextVariableBatchNumber() const { return textVariableBatchNumber; }
    bool IsReadingPrefs() const { return readingPrefs; }
    bool OffscreenCheckDone() const { return offscreenCheckDone; }
    /// Once the Set-Up Window's frame is built: when it or the text dialog lies off the
    /// screen (or Control alone is held), offers to put the windows back where they can be
    /// seen.
    void CheckOffscreenWindows();
    /// Refreshes the open 3D, output, material, light-style, lighting-style, object-style,
    /// object-drawing and object-list panels, in that order.
    void RefreshMainPanels();
    /// After materials changed (a drop on a view or panel): the scene's lists and members
    /// are marked again from what is in use, and the media cache lets go of the pictures
    /// and channel textures of the image files and materials left unmarked.
    void ReloadSceneMedia();
    /// Checks the image files of the scene (the working scene when none is given): a file
    /// that does not open is looked for with `FindMissingPicture`, which asks the user only
    /// with `ask` and while no load has left a picture missing since the scene was opened.
    /// With `retryMissing`, files found missing before are looked for again. 0, or -1 when a
    /// picture stays missing; nothing happens while quiet. `outLocated`, when given, is set
    /// when a picture that did not open was found elsewhere.
    int LoadSceneMedia(SceneX* target, bool ask, bool retryMissing, bool* outLocated = nullptr);
    /// Asks whether to repair a swatch whose pictures are missing: 1 Repair (the pictures
    /// of the style's scene are looked for again, asking the user), 2 Delete (left to the
    /// caller), 3 later, -1 when alerts are suppressed. The material and object-style
    /// indexes and swatch files are written again in every case.
    int32_t AskRepairSwatch(DravStyle* style, const char* kindWord);
    /// The preferences dialog over the disabled Set-Up Window; the 3D panel is refreshed
    /// afterwards.
    void ShowPreferencesDialog();
    /// Every object goes (locked and hidden ones too, with an undo step); the cameras, the
    /// swatch panels and the lights are set back as after a new scene.
    void DeleteAllObjects();
    /// Whether an extruded object of the scene lacks an outline to extrude (blank
    /// characters do not count).
    bool HasEmptyShapeObjects() const;
    /// Selects exactly the objects that lack an outline.
    void SelectEmptyShapeObjects();

    // Text variables: rows of a tab-separated text file that replace the variables of
    // text blocks, one row per batch number.
    void SetTextVariableFile(const char* path);
    void SetTextVariableBatchNumber(int32_t number) { textVariableBatchNumber = number; }
    /// Empties the table and fills it from `TextVariableFile`; a file that cannot be opened
    /// leaves the table empty, without a message.
    void LoadTextVariableFile();
    /// The row at the index; a negative index gives the current batch's row (batch number
    /// minus 1, limited to the rows), an index past the end the last row. With no rows,
    /// one program-wide empty row.
    const std::vector<std::string>& GetTextVariableRow(int32_t index) const;

    // Batch render queue.
    /// Renders one queue entry: opens its project, renders the frame range once per text
    /// batch, saves each frame as a numbered picture and writes the render logs. -3 when
    /// the project cannot be opened or the render was aborted (Escape, a cleared keep-going
    /// flag, the progress report); else the last picture save's result (0 or -1), 0 when
    /// nothing was saved.
    int RenderQueueItem(RenderItemUnit& item, bool* keepGoing);
    /// Who takes the entries read from a list file (the render-queue panel); without one a
    /// read entry is dropped.
    void SetRenderQueueReceiver(std::function<void(std::unique_ptr<RenderItemUnit>)> receiver);
    /// Called by an entry whose "end" line was read: hands it to the receiver.
    void AcceptReadRenderItem(RenderItemUnit* item);

    /// Copies the files the working scene refers to into "Tolbrane Files" inside a folder
    /// the user chooses and rewrites the references. With `keepReferences` the scene keeps
    /// the new references; without, the project is saved first, written with the new
    /// references into the folder, and opened again. 0, -1 when cancelled or a file cannot
    /// be copied, or the writer's code.
    int CollectFiles(bool keepReferences);

    /// The text dialog's stored geometry and last font: the text manager's one record
    /// (this manager's own while the application has no text manager).
    using TextDialogPlacement = DravTextManager::TextDialogPlacement;
    TextDialogPlacement& TextDialog();

private:
    class SceneSnapshot;
    /// After a project read failed: the half-read scene goes and the snapshot of the scene
    /// open before is read back (a new scene without one); with `finish`, the managers
    /// follow as after a read.
    void GiveBackOpenScene(SceneSnapshot* snapshot, bool rebuildUI, bool finish);
    /// Puts a new working scene in place with a fresh light-bin scene.
    void ReplaceScene(std::unique_ptr<SceneX> newScene);
    /// Hands the working scene to the application's object and track managers.
    void ShareScene();
    /// After Undo or Redo gave back the step of change code `code`: its tracks are laid out.
    void LayOutRestoredTracks(int code);
    friend struct SceneManagerCommands;

    /// Renames a member that holds the name of a camera about to be made for the scene.
    static void FreeNameForCamera(SceneX& target, const char* name);
    void ParseRunningVersion();
    void MakeDefaultScene();
    void ApplyNewSceneSettings();
    int ProcessCommands(CommandIO& reader, int baseDepth, bool firstIsFormatCheck, bool stepCursor);

    std::unique_ptr<MediaCache> mediaCache;
    uint32_t untitledCount = 0;
    std::unique_ptr<SceneX> scene;
    std::unique_ptr<SceneX> lightBinScene;
    std::unique_ptr<DravSceneRenderer> renderer;
    std::unique_ptr<SceneShaderMedia> shaderMedia;
    std::unique_ptr<TrackFrameSource> frameSource;
    SceneRenderSettings renderSettings;
    bool mediaRepairAsked = false;
    bool quietMode = false;
    bool advancedAnimationWindow = false;
    bool outerWindowKnown = false;
    bool offscreenCheckDone = false;
    bool readingPrefs = false;
    /// Set while a kept copy of the manager is read back: that read keeps no copy itself.
    bool restoringSnapshot = false;
    bool paramsUIInitialised = false;
    bool motionPathWarningShown = false;
    bool olderVersionProject = false;
    /// Held on the open project's file from a successful open or save until another
    /// project or a new scene is opened.
    FileLock projectLock;
    CameraState savedViewState;
    CameraState savedViewState2;
    bool cameraLocked = false;
    bool offlineCamera = false;
    /// The two kept camera states (online, offline), in a scene of their own.
    std::unique_ptr<SceneX> cameraStates;
    bool viewStateSaved = false;
    int32_t viewerMode = 0;
    int32_t viewerTool = 4;
    bool objectAxisMode = false;
    bool multiThreadedRendering = true;
    VersionLine fileVersion;
    bool fileIsOldFormat = false;
    std::string oldFormatLine;
    std::string lastEditedMaterialName;
    bool advancedAnimationWindow2 = false;
    int32_t outerWindowX = 0, outerWindowY = 0;
    int32_t outerWindowWidth = 0, outerWindowHeight = 0;
    int32_t fragDialogX = 0, fragDialogY = 0;
    int32_t innerWindowMaximized = 0;
    std::string textVariableFile;
    int32_t textVariableBatchNumber = 1;
    std::vector<std::vector<std::string>> textVariableRows;
    std::vector<int32_t> hostLayerIndices;
    std::vector<int32_t> externalTrackerIndices;
    std::vector<int32_t> linkedLayerMaps;
    std::string lastPicturePath;
    TextDialogPlacement textDialog;
    std::function<void(std::unique_ptr<RenderItemUnit>)> renderQueueReceiver;
    /// Entries being read from a list file, owned until their "end" line.
    std::vector<std::unique_ptr<RenderItemUnit>> renderItemsBeingRead;
};

/// A small picture (37 x 32) of an image file for the media lists; false when the file
/// cannot be opened for reading. The path is handed back as given.
bool MakeFileThumbnail(const char* path, std::string& outPath, std::unique_ptr<qvPicture>& outPicture);
