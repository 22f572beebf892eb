#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class DravCameraManager;
class DravFlagUnitManager;
class DravForcesManager;
class DravLightManager;
class DravLightingStyleManager;
class DravMaterialManager;
class DravObjectStyleManager;
class DravObjectManager;
class DravFrameManager;
class DravTrackManager;
class DravPrefs;
class DravTextManager;
class DravSceneManager;
class NameTable;
class SceneClipboard;
class SceneX;
class SetupWindowHooks;
class qvStringTable;
class qvWindow;

/// The product's name in window titles, messages, the version line of projects and the
/// name of the settings file.
inline constexpr const char* kProductName = "3D Dravonel";
/// The product word used in the window titles ("Tolbrane %s Set-Up Window").
inline constexpr const char* kProductWord = "Dravonel";
/// The file-type code of projects in the file dialogs.
inline constexpr int32_t kProjectFileType = 22;

/// The application object of one effect instance. It owns the UI string table, the
/// preferences, the scene manager and the editing managers, the two side scenes and the
/// application's floating windows; it opens the Set-Up Window and carries the high-level
/// user operations. Exactly one application is current process-wide (`GetApp`); the
/// constructor makes the new one current.
class TolbraneApp : public CommandEnabler {
public:
    /// Makes the two side scenes "HostPushPop" and "OptionsPushPop" and becomes current.
    TolbraneApp();
    /// Frees everything in the fixed destruction order; clears the current application
    /// when it is this one.
    ~TolbraneApp() override;
    TolbraneApp(const TolbraneApp&) = delete;
    TolbraneApp& operator=(const TolbraneApp&) = delete;

    /// Writes nothing: the scene manager writes its own block.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "TolbraneApp"; }

    /// Accepts a "begin" line of another class inside the application's block; false.
    virtual bool HandleBegin(CommandIO& stream, const char* className);

    /// Creates the owned objects in their fixed order. A failure raises the system
    /// failure; what was made stays owned and is freed by the destructor. With
    /// `interactive` false the application's messages stay silent.
    virtual bool Initialise(bool interactive);
    /// `OpenSetupWindow` with every failure turned into a message: 0, -1 when the window
    /// reported failure, 100 when a failure was caught.
    virtual int RunGuarded(bool modal);
    /// Opens the Set-Up Window and runs its loop; true unless cancelled or failed. While
    /// no window exists the user is told so and false is answered.
    virtual bool OpenSetupWindow(bool modal);
    /// Carries out a start-up choice; 0, the failing operation's code, -1 for a choice it
    /// does not know. A creating choice (3 to 11) whose new scene cannot be opened raises
    /// the failure.
    virtual int RunStartupAction(int32_t choice, int32_t second, int32_t third, bool clearMedia);
    /// Runs the start-up dialog (titled `title`, else the product name) and answers its
    /// choice (13 when nothing was chosen or no dialog could run); the choice's value and
    /// the recent-scene index go to the out integers given. With `carryOut` the choice is
    /// carried out at once.
    virtual int32_t ShowStartupDialog(int32_t* outSecond, const char* title, int32_t* outThird, bool carryOut);
    /// Shows the text unless the instance is quiet; then, when asked, `AskToSaveScene`.
    virtual void ShowMessage(const char* text, bool askToSave);
    /// Whether the working scene may be discarded (asks the user).
    virtual bool AskToSaveScene();
    /// Saves the project to `projectPath`; 0 on success.
    virtual int SaveProject();
    /// Asks for a project file (proposing `projectPath`) and saves there; 0 also when the
    /// user cancelled.
    int SaveProjectAs();
    /// Asks for a project file and opens it; 0 also when the user cancelled.
    int ChooseAndOpenProject();
    virtual void Idle() {}
    /// The application has no native menus to cache: true.
    virtual bool CacheSubMenus() { return true; }
    /// Hides the frame window and lets the frame manager close the frame (the flag is not
    /// used).
    virtual void CloseSetupFrame(bool modal);
    /// Stops playback; with `askToSave` asks first (false when the user keeps the scene);
    /// then ends the innermost message loop.
    virtual bool Quit(bool askToSave);
    /// The help window; "\rNo Help Available." while it cannot be made.
    virtual void ShowHelp(int32_t topic);
    /// The About box with the module's version; the frame window has the keyboard focus
    /// again afterwards.
    virtual void ShowAbout(int32_t unused);

    // ---- Menu commands of the Set-Up Window (groups 1000 File ... 6000 Help). Ids outside
    // a group's table do nothing.
    void DoFileCommand(int32_t id);
    void DoEditCommand(int32_t id);
    void DoObjectCommand(int32_t id);
    void DoPanelCommand(int32_t id);
    void DoWindowCommand(int32_t id);
    void DoHelpCommand(int32_t id);
    /// Enables and ticks the bar menus' entries for the present state (-1: all); answers
    /// whether the command `id` is enabled (true for a command it does not govern).
    virtual bool UpdateMenus(int32_t id);
    /// The frame's Window menu and the idle redraw list follow the window list.
    void SyncRedrawList();

    void SetCurrentEnabler(CommandEnabler* enabler) { currentEnabler = enabler; }
    CommandEnabler* GetCurrentEnabler() const { return currentEnabler; }

    // Owned objects (null before `Initialise` made them).
    qvStringTable* GetStringTable() const { return stringTable.get(); }
    DravPrefs* GetPrefs() const { return prefs.get(); }
    DravSceneManager* GetSceneManager() const { return sceneManager.get(); }
    DravCameraManager* GetCameraManager() const { return cameraManager.get(); }
    DravFrameManager* GetFrameManager() const { return frameManager.get(); }
    DravForcesManager* GetForcesManager() const { return forcesManager.get(); }
    DravObjectStyleManager* GetObjectStyleManager() const { return objectStyleManager.get(); }
    DravMaterialManager* GetMaterialManager() const { return materialManager.get(); }
    DravLightManager* GetLightManager() const { return lightManager.get(); }
    DravLightingStyleManager* GetLightingStyleManager() const { return lightingStyleManager.get(); }
    DravTextManager* GetTextManager() const { return textManager.get(); }
    /// The application's own copy-and-paste store.
    SceneClipboard* GetClipboard() const { return clipboard.get(); }
    DravFlagUnitManager* GetFlagUnitManager() const { return flagUnitManager.get(); }
    /// The object manager, working on the scene manager's current scene.
    /// Hands the scene manager's working scene to the object and track managers.
    void ShareSceneWithManagers() const;
    DravObjectManager* GetObjectManager() const;
    /// The track manager, working on the scene manager's current scene.
    DravTrackManager* GetTrackManager() const;
    /// The instance's effects window (owned; null until the host bridge makes it).
    qvWindow* GetEffectsWindow() const { return effectsWindow.get(); }
    void SetEffectsWindow(std::unique_ptr<qvWindow> window);
    SceneX* GetHostPushPopScene() const { return hostPushPopScene.get(); }
    SceneX* GetOptionsPushPopScene() const { return optionsPushPopScene.get(); }

    /// The Set-Up Window's services; a do-nothing set until a window is installed.
    SetupWindowHooks& SetupWindow() const { return *setupHooks; }
    /// Installs the Set-Up Window's services (null gives back the do-nothing set).
    void SetSetupWindowHooks(std::unique_ptr<SetupWindowHooks> hooks);

    bool IsStartupPending() const { return startupPending; }
    void SetStartupPending(bool pending) { startupPending = pending; }
    const std::string& ProjectPath() const { return projectPath; }
    void SetProjectPath(const char* path) { projectPath = path != nullptr ? path : ""; }

    // The application's floating windows, in creation order (owned).
    /// A floating window as the application lists it.
    class Window {
    public:
        virtual ~Window() = default;
        virtual const char* Title() const = 0;
        virtual void SetTitle(const char* title) = 0;
        /// The toolkit window that shows it on the screen; none while it is not shown.
        virtual qvWindow* View() const { return nullptr; }
    };
    void AddWindow(std::unique_ptr<Window> window);
    /// Deletes the window and closes the gap; nothing when it is not listed.
    void RemoveWindow(Window* window);
    /// Sets the title of every listed window whose title begins with `prefix` to `title`
    /// followed by the rest of its old title (nothing for an empty title).
    void RenameWindows(const char* prefix, const char* title);
    void RenameWindow(Window* window, const char* title);
    /// Gives the window the title, on its screen window too, and its entry of the Window
    /// menu (`menuId`: 5005 + its index; -1 for none). A window whose screen window is gone
    /// is left as it is; one never shown is retitled in the list alone.
    void SetWindowTitle(Window* window, int32_t menuId, const char* title);
    int32_t WindowCount() const { return static_cast<int32_t>(windows.size()); }
    Window* GetWindow(int32_t index) const;

    /// The message shown when a failure escapes the Set-Up Window.
    static const char* SetupFailureMessage();

private:
    /// The answers of the start-up dialog; `ran` false when no dialog could be run.
    struct StartupDialogResult {
        bool ran = false;
        int32_t choice = -1;
        int32_t value = -1;
        int32_t recentIndex = -1;
    };
    StartupDialogResult RunStartupDialog(const char* title);
    static int ReadBegin(CommandIO& stream, CommandEnabler& object);
    static int ReadEnd(CommandIO& stream, CommandEnabler& object);

    std::unique_ptr<qvWindow> effectsWindow;
    std::unique_ptr<SceneX> hostPushPopScene;
    std::unique_ptr<SceneX> optionsPushPopScene;
    bool startupPending = false;
    CommandEnabler* currentEnabler = nullptr;
    std::unique_ptr<DravSceneManager> sceneManager;
    std::unique_ptr<DravCameraManager> cameraManager;
    std::unique_ptr<DravObjectManager> objectManager;
    std::unique_ptr<DravObjectStyleManager> objectStyleManager;
    std::unique_ptr<DravMaterialManager> materialManager;
    std::unique_ptr<DravLightManager> lightManager;
    std::unique_ptr<DravLightingStyleManager> lightingStyleManager;
    std::unique_ptr<DravFrameManager> frameManager;
    std::unique_ptr<DravTrackManager> trackManager;
    std::unique_ptr<DravTextManager> textManager;
    std::unique_ptr<SceneClipboard> clipboard;
    std::unique_ptr<DravForcesManager> forcesManager;
    std::unique_ptr<DravFlagUnitManager> flagUnitManager;
    std::unique_ptr<DravPrefs> prefs;
    std::unique_ptr<qvStringTable> stringTable;
    std::unique_ptr<SetupWindowHooks> setupHooks;
    std::string projectPath;
    std::vector<std::unique_ptr<Window>> windows;
};

/// The current application, or null between host commands.
TolbraneApp* GetApp();
/// Makes the application current; null clears.
void SetCurrentApp(TolbraneApp* app);
/// True while `OpenSetupWindow` runs.
bool SetupWindowActive();

/// The module's version numbers (major, minor, build), as the version line uses them.
void queryModuleVersion(int32_t& outMajor, int32_t& outMinor, int32_t& outBuild);
