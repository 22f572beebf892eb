#pragma once

#include "toolkit/qvFrameTree.h"
#include "foundation/CommandEnabler.h"

#include "platform/HostInData.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class NameTable;
class qvFrameWindow;
class qvPanel;
class qvPanelChild;
class qvPicture;
class qvUIState;
class qvWindow;

/// The application's keeper of the Set-Up Window's frame: the panel table, the window and
/// panel locations, one UI-state record per panel that keeps one, the current layout and
/// the System, User and Button workspaces with their files, and the backup of the scene
/// taken when the frame opens. The frame itself (windows and panels) is built on the
/// toolkit; while it is closed every panel query answers null.
class DravFrameManager : public CommandEnabler, public qvWorkspaceReceiver {
public:
    static constexpr int32_t kPanelCount = 17;
    static constexpr int32_t kButtonSlots = 8;
    /// Bytes of host memory taken for the scene backup before it is shrunk to its text.
    static constexpr uint64_t kBackupHandleSize = 5'000'000;

    /// One row of the panel table.
    struct PanelInfo {
        const char* title;
        const char* panelClass;
        int32_t minWidth;
        int32_t minHeight;
    };
    static const PanelInfo& Panel(int32_t number);

    /// A factory of a panel's UI-state record; the panel code registers it under the
    /// panel's number and the record's class name.
    using UIStateFactory = std::unique_ptr<qvUIState> (*)();
    static void RegisterUIState(int32_t panel, UIStateFactory factory);

    /// The default window location for the present screen, every panel location 0, 0, 1,
    /// 1, eight empty button slots, the UI-state records of the registered panels.
    DravFrameManager();
    ~DravFrameManager() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravFrameManager"; }

    // Panels.
    int32_t DockedPanelNumberAt(int32_t index) const;
    int32_t IndexOfDockedPanel(int32_t number) const;
    qvUIState* GetUIState(int32_t number) const;
    /// Whether the Set-Up Window's frame is built (its panels exist only then).
    bool IsFrameOpen() const { return frameWindow != nullptr; }

    // ---- The frame: window, panels and menu bar (open while the Set-Up Window runs).
    static constexpr int32_t kBarHeight = 25;
    /// The frame window, null while the Set-Up Window is closed.
    qvFrameWindow* GetFrameWindow() const { return frameWindow.get(); }
    /// The panel of a number, null when it is not built or the frame is closed.
    qvPanelChild* GetPanel(int32_t number) const;
    /// The holder of a panel: the docked one, or with `includeFixed` else the fixed one; a
    /// docked holder only while it is available.
    qvPanel* GetPanelHolder(int32_t number, bool includeFixed) const;
    bool IsPanelShown(int32_t number) const;
    /// The timeline (panel 2) is hosted outside the docking layout, along the frame's
    /// bottom; its shown state is kept with the panels' UI states across openings.
    static constexpr int32_t kTimelinePanel = 2;
    /// The Window menu's value of the entry that shows or hides the timeline.
    static constexpr int32_t kTimelineWindowCommand = 5003;
    bool IsTimelineShown() const;
    void ToggleTimeline();
    void ShowPanel(int32_t number);
    /// As `ShowPanel`, but a panel already in front leaves the layout.
    void TogglePanel(int32_t number);
    /// Builds the frame window (through the application's Set-Up Window services) at the
    /// stored location scaled to the present screen, with its panels. False when no window
    /// could be made (the services make none, or the system refused the native window).
    [[nodiscard]] bool BuildFrame(bool hasMenuBar, bool modal);
    /// Where a frame stored at (left, top, width, height) on a screen of origWidth ×
    /// origHeight opens on a screen of screenWidth × screenHeight: scaled with the screen,
    /// and never larger than the screen, whatever the stored values hold.
    static qvRect FramePlaceOnScreen(int32_t left, int32_t top, int32_t width, int32_t height, int32_t origWidth,
                                     int32_t origHeight, int32_t screenWidth, int32_t screenHeight);
    /// Fits the window to the screen, fills the workspace menu, shows it and applies the
    /// current layout.
    void ShowFrame();
    void HideFrame();
    /// Stores the panel states, releases the windows' resources and deletes the frame.
    void CloseFrame();
    /// Stops playback and rendering, saves the settings and ends the window's loop.
    void CloseSetupWindow();
    /// The menu-bar builder given to the frame window: OK, Cancel and the six menus.
    void BuildMenuBar(qvFrameWindow& window, int32_t x, int32_t y, qvPicture& barPicture,
                      std::vector<std::unique_ptr<qvWindow>>& buttons, std::vector<std::unique_ptr<qvWindow>>& menus);
    /// The bar menu of a group (1000 File ... 6000 Help), null without a menu bar.
    qvWindow* BarMenu(int32_t group) const;
    void RebuildWindowMenu();
    /// Checks the Window menu's timeline entry when the timeline is shown, unchecks it
    /// otherwise.
    void MarkTimelineEntry();
    void RebuildPanels(bool resetStates);
    void SaveUIStates();
    void RestoreUIStates();
    /// Calls every window's release hook, children before their parents.
    void ReleaseWindowResources();
    /// Shows one layout node over the whole frame, or gives back the layout put aside.
    void ToggleZoomedPanel(qvFrameTreeNode* node);
    /// Whether the frame window was left with Cancel.
    bool IsCancelled() const;
    /// Takes note of the scene as the open window shows it once it has opened, with what
    /// the window adds on its own (the swatch libraries' records, its views' cameras): what
    /// the scene is compared with when the window closes.
    void NoteOpenedScene();
    /// Whether the last frame window closed with the scene otherwise than it was once the
    /// window had opened: a project written now would differ (a lens or a background
    /// colour as well as an edit that can be undone).
    bool LastSessionChangedScene() const { return lastSceneChanged; }
    /// Takes note of the scene as the window that has just closed leaves it (its panels'
    /// last word and Cancel's restore included).
    void NoteLeftScene();
    /// The last frame window's scene as project text once it had opened, and as it was left
    /// (both empty when either could not be written): what the person changed in it lies
    /// between the two.
    const std::string& LastSessionOpenedText() const { return lastOpenedText; }
    const std::string& LastSessionLeftText() const { return lastLeftText; }
    /// Whether a frame window has been open and closed.
    bool HasClosedFrame() const { return frameClosed; }
    /// Whether OK or Cancel has ended the open frame's loop.
    bool IsClosing() const { return closing; }

    // Window and panel locations.
    void StoreWindowLocation(int32_t left, int32_t top, int32_t width, int32_t height);
    /// While the frame is open: stores the frame window's client rectangle as it stands on
    /// the screen (relative to the message loop's MDI client when there is one).
    void StoreWindowLocation();
    void GetWindowLocation(int32_t& left, int32_t& top, int32_t& width, int32_t& height) const;
    const std::array<double, 4>& PanelLocation(int32_t number) const;

    // Layouts and workspaces.
    qvFrameTree* CurrentLayout() const { return currentLayout.get(); }
    /// Replaces the current layout by the tree (the manager owns it); null deletes it.
    void SetCurrentLayout(std::unique_ptr<qvFrameTree> tree);
    /// A current layout named "Current": one frame with the panels 0 to 16.
    void MakeCurrentLayout(const qvRect& rect);
    /// A copy of the tree becomes the current layout when it differs from it.
    void CaptureLayout(const qvFrameTree& tree);
    /// The open frame's arrangement becomes the current layout.
    void StoreLayout();
    /// While the frame is open: its window place, panel locations, layout and panel
    /// states become the stored ones (before they are written).
    void CaptureOpenFrame();
    /// The tree becomes the current layout, and the arrangement of the given frame window
    /// (the open frame when none is given).
    void ApplyLayout(const qvFrameTree& tree, qvFrameWindow* window = nullptr);
    /// With the frame open: its current layout (made from the frame when there is none) is
    /// applied again and the workspace menu rebuilt.
    void ApplyCurrentLayout();
    void ApplySystemWorkspace(int32_t index);
    void ApplyUserWorkspace(int32_t index);
    /// Saves the current layout as a System or User workspace (replacing one of that name
    /// in place) and writes its folder; the folder's result.
    int SaveWorkspace(const char* name, bool toSystem);
    /// Asks, then deletes the user workspace.
    void DeleteUserWorkspace(int32_t index);
    bool FindSystemWorkspace(const char* name, int32_t* outIndex) const;
    bool FindUserWorkspace(const char* name, int32_t* outIndex) const;
    void AddSystemWorkspace(std::unique_ptr<qvFrameTree> tree);
    void AddUserWorkspace(std::unique_ptr<qvFrameTree> tree);
    void AddButtonWorkspace(std::unique_ptr<qvFrameTree> tree);
    void ClearWorkspaces();
    /// Folder 0 System, 1 User, 2 Button workspaces. 0, or the open error.
    int SaveWorkspaceFolder(int32_t folder);
    int LoadWorkspaceFolder(int32_t folder);
    static void WorkspaceFilePath(int32_t folder, std::string& outPath);

    int32_t SystemWorkspaceCount() const { return static_cast<int32_t>(systemWorkspaces.size()); }
    int32_t UserWorkspaceCount() const { return static_cast<int32_t>(userWorkspaces.size()); }
    qvFrameTree* SystemWorkspace(int32_t index) const;
    qvFrameTree* UserWorkspace(int32_t index) const;
    /// The workspace of button slot 0..7, null for an unassigned slot.
    qvFrameTree* ButtonWorkspace(int32_t slot) const;
    int32_t ButtonSlotCount() const { return static_cast<int32_t>(buttonWorkspaces.size()); }

    // Scene backup (host memory) for the Cancel of the Set-Up Window.
    /// Writes the scene manager into a new host handle; a failure tells the user and
    /// leaves no backup.
    void SaveSceneBackup();
    /// Reads the backup back (the start-up scene when that fails) and disposes of it.
    void RestoreSceneFromBackup();
    void DiscardSceneBackup();
    bool HasSceneBackup() const { return sceneBackup != nullptr; }

    /// A tree read from text lands in its list by its type.
    void WorkspaceRead(qvFrameTree& tree) override;

    /// Gives the frame window what its workspace menu and buttons show and ask: the names
    /// of the workspaces, applying, saving and deleting them, and the button slots, whose
    /// changes are written to their files at once.
    void ConnectWorkspaces(class qvFrameWindow& window);

private:
    friend struct FrameManagerCommands;
    std::unique_ptr<qvFrameTree> TakePending(qvFrameTree& tree);
    qvPanel* HolderOf(int32_t number) const;

    std::vector<int32_t> dockedPanelNumbers;
    std::vector<int32_t> fixedPanelNumbers;
    std::array<std::unique_ptr<qvUIState>, kPanelCount> uiStates;
    int32_t origScreenWidth = 0;
    int32_t origScreenHeight = 0;
    int32_t windowLeft = 25;
    int32_t windowTop = 25;
    int32_t windowWidth = 0;
    int32_t windowHeight = 0;
    std::array<std::array<double, 4>, kPanelCount> panelLocations;
    std::unique_ptr<qvFrameTree> currentLayout;
    HostHandle sceneBackup = nullptr;
    // The host's callbacks of the backup's handle, which may outlive the host command.
    const HostUtilityCallbacks* backupUtils = nullptr;
    std::vector<std::unique_ptr<qvFrameTree>> systemWorkspaces;
    std::vector<std::unique_ptr<qvFrameTree>> userWorkspaces;
    std::vector<std::unique_ptr<qvFrameTree>> buttonWorkspaces;
    // Trees whose blocks are being read; filed by their end line.
    std::vector<std::unique_ptr<qvFrameTree>> pendingTrees;
    // The frame while the Set-Up Window is open; the docked holders are children of its
    // layout area, the fixed ones of the frame window, and all go before it.
    std::unique_ptr<qvFrameWindow> frameWindow;
    std::vector<std::unique_ptr<qvPanel>> dockedHolders;
    std::vector<std::unique_ptr<qvPanel>> fixedHolders;
    std::unique_ptr<qvFrameTree> zoomSavedLayout;
    int32_t windowMenuIndex = -1;
    bool hasMenuBar = false;
    bool lastCancelled = false;
    // The scene as a project's text once the open window had opened (empty when it could
    // not be written), and whether the last window closed with it changed.
    std::string openedSceneText;
    bool lastSceneChanged = false;
    std::string lastOpenedText, lastLeftText;
    bool frameClosed = false;
    bool closing = false;
    // The timeline shows at the first opening; then as the frame was last closed.
    bool timelineShown = true;
    // The timeline's height as the person dragged it (0: the frame's own choice).
    int32_t timelineHeight = 0;
};
