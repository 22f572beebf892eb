#pragma once

#include "toolkit/qvPanel.h"
#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class qvFrame;
class qvFrameTree;
class qvFrameTreeNode;
class qvFrameWindow;
class qvButton;
class qvCaption;
class qvMenu;
class qvPicture;

/// The layout area of a frame window: a panel whose client area holds the docked frames.
/// It paints the 4-pixel margin round them, and the side a dragged tab would dock along.
class qvFrameHolderWindow : public qvPanel {
public:
    static constexpr int32_t kMargin = 4;
    qvFrameHolderWindow(const qvRect& rect, qvFrameWindow* window);
    ~qvFrameHolderWindow() override = default;
    bool Draw(qvEvent& event) override;
    /// The bottom margin, over the frame window's bottom panel when one is shown, is the
    /// split between the layout and that panel: a drag there moves it.
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;

private:
    bool OnBottomSplit(int32_t y) const;
    qvFrameWindow* frameWindow;
    bool draggingSplit = false;
    int32_t pressY = 0;
    int32_t pressHeight = 0;
};

/// The main window of the docked panels: the layout area with the live layout tree, whose
/// frames it turns requests of into docking operations, between the top bar and the bottom
/// bar. Panels come from the owner by number (`SetPanelSource`), since the panels belong to
/// the application.
class qvFrameWindow : public qvWindow {
public:
    static constexpr int32_t kBottomBarPicture = 22020;
    static constexpr int32_t kSecondBottomPicture = 22021;
    static constexpr int32_t kTopBarPicture = 22022;
    static constexpr int32_t kWorkspaceMenuId = 12345;
    static constexpr int32_t kWorkspaceButtonCount = 8;
    static constexpr int32_t kFirstWorkspaceButtonId = 500;
    /// Workspace menu values.
    static constexpr int32_t kSelectValue = 1;
    static constexpr int32_t kSaveSystemWorkspaceValue = 2;
    static constexpr int32_t kSaveUserWorkspaceValue = 3;
    static constexpr int32_t kDeleteUserBase = 100;
    static constexpr int32_t kAssignButtonBase = 200;
    static constexpr int32_t kSystemWorkspaceBase = 300;
    static constexpr int32_t kUserWorkspaceBase = 400;

    /// `workspace` (may be null) is copied; without it the layout is one empty frame.
    qvFrameWindow(const qvRect& rect, qvWindow* parent, const char* title, bool showTopBar,
                  const qvFrameTree* workspace);
    ~qvFrameWindow() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    const char* GetTypeName() const override { return "qvFrameWindow"; }

    /// Answers the panel of a number, or null when it is not available.
    using PanelSource = std::function<qvPanel*(int32_t number)>;
    void SetPanelSource(PanelSource source) { panelSource = std::move(source); }
    /// Answers a workspace menu value (300 + index: system, 400 + index: user workspace)
    /// with the workspace for the window to apply, or null (also when the source applied
    /// it itself).
    using WorkspaceSource = std::function<const qvFrameTree*(int32_t value)>;
    void SetWorkspaceSource(WorkspaceSource source) { workspaceSource = std::move(source); }

    /// Fills the top bar: called with the window, the bar origin (5, 2), the top bar
    /// picture and the lists of bar buttons and bar menus the window keeps.
    using TopBarBuilder = std::function<void(qvFrameWindow& window, int32_t x, int32_t y, qvPicture& picture,
                                             std::vector<std::unique_ptr<qvWindow>>& buttons,
                                             std::vector<std::unique_ptr<qvWindow>>& menus)>;
    void BuildTopBar(const TopBarBuilder& builder);
    /// Carries out an item of a bar menu: the menu's id (1000 File, 2000 Edit, 3000 Object,
    /// 4000 Panels, 5000 Window, 6000 Help) and the item's value.
    using BarMenuCommand = std::function<void(int32_t menuId, int32_t value)>;
    void SetBarMenuCommand(BarMenuCommand command) { barMenuCommand = std::move(command); }
    static bool IsBarMenuId(int32_t id) { return id >= 1000 && id <= 6000 && id % 1000 == 0; }
    /// The names the workspace menu and buttons show: the system and user workspaces, and
    /// per button slot the name of its workspace (empty: the slot holds none).
    struct WorkspaceNames {
        std::vector<std::string> system;
        std::vector<std::string> user;
        std::vector<std::string> buttons;
    };
    using WorkspaceNamesSource = std::function<WorkspaceNames()>;
    void SetWorkspaceNamesSource(WorkspaceNamesSource source) { namesSource = std::move(source); }
    /// Refills the workspace menu and the buttons' captions from the names.
    void BuildWorkspaceMenu();
    qvCaption* WorkspaceCaption() const { return workspaceCaption.get(); }
    qvMenu* WorkspaceMenu() const { return workspaceMenu.get(); }
    qvMenu* AssignMenu() const { return assignMenu; }
    qvMenu* DeleteMenu() const { return deleteMenu; }
    qvButton* WorkspaceButton(int32_t index) const;
    const std::vector<std::unique_ptr<qvWindow>>& BarButtons() const { return barButtons; }
    const std::vector<std::unique_ptr<qvWindow>>& BarMenus() const { return barMenus; }

    /// What the workspace buttons and menu ask of the workspaces' keeper: a slot is emptied
    /// (its file written), a slot receives a new workspace (applied and written), a slot's
    /// workspace is applied, a user workspace is deleted (asked first, file written).
    struct WorkspaceCommands {
        std::function<void(int32_t slot)> clearButton;
        std::function<void(int32_t slot, std::unique_ptr<qvFrameTree> tree)> assignButton;
        std::function<void(int32_t slot)> applyButton;
        std::function<void(int32_t index)> deleteUserWorkspace;
        /// Saves the live layout as a System (true) or User workspace under the name,
        /// replacing one of that name, and writes its file.
        std::function<void(const std::string& name, bool toSystem)> saveWorkspace;
        /// The workspace a button slot holds, or null.
        std::function<const qvFrameTree*(int32_t slot)> buttonWorkspace;
    };
    void SetWorkspaceCommands(WorkspaceCommands commands) { workspaceCommands = std::move(commands); }
    /// What OK (id 0) and Cancel (id 1) of the top bar ask of the Set-Up Window's keeper:
    /// OK drops the scene's backup and closes; Cancel asks first when the scene has changes
    /// (`sceneChanged`), then marks the window cancelled and closes.
    struct CloseCommands {
        std::function<void()> accept;
        std::function<bool()> sceneChanged;
        std::function<void()> close;
    };
    void SetCloseCommands(CloseCommands commands) { closeCommands = std::move(commands); }
    /// The 3D panel's views as a button's workspace records them: the view layout type (0:
    /// none recorded), the two split fractions and the cameras of the four views.
    struct ViewLayout {
        int32_t type = 0;
        double horizSplit = 0.5;
        double vertSplit = 0.5;
        std::string cameras[4];
    };
    /// Reads the 3D panel's views (false without a 3D panel), gives its four views
    /// their cameras again after a workspace was applied, and gives the panel a
    /// workspace's recorded views (layout type, splits, and the cameras it names).
    struct ViewLayoutAccess {
        std::function<bool(ViewLayout& out)> get;
        std::function<void(const std::string (&cameras)[4])> setCameras;
        std::function<void(const ViewLayout& views)> apply;
    };
    void SetViewLayoutAccess(ViewLayoutAccess access) { viewAccess = std::move(access); }
    const ViewLayoutAccess& GetViewLayoutAccess() const { return viewAccess; }
    /// Asks for a workspace name with `name` as the default; true with the new name when a
    /// name that is not empty was confirmed.
    bool AskWorkspaceName(std::string& name);

    void ResetLayout();
    void ApplyWorkspace(const qvFrameTree& tree);
    qvRect GetLayoutRect() const;
    bool ContainsPanel(const qvPanel* panel, bool* outSelected) const;
    void SelectPanel(qvPanel* panel);
    qvFrameTreeNode* FindNodeAt(const qvPoint& point) const;
    void RemovePanel(qvPanel* panel);
    void OpenPanel(qvPanel* panel);
    void RemoveEmptyFrames();
    void DistributeRects();
    void DistributeChangedRects();
    void RedrawChangedFrames();
    void RedrawAllFrames();
    void CollectSplitLines(const qvPoint& point, std::vector<qvFrameTreeNode*>& list) const;
    void CollectEdgeNodes(const qvPoint& point, std::vector<qvFrameTreeNode*>& list) const;
    /// The point is in layout-area coordinates.
    bool IsOnLayoutBorder(const qvPoint& point) const;
    void TrackTornTab(qvFrame* frame, int32_t tab, const qvPoint& point);
    void DropTornTab(qvFrame* frame, int32_t tab, const qvPoint& point);

    /// A panel the window hosts outside the docking layout: along its bottom, under the
    /// layout area and over the bottom bar, across the whole width. The window does not own
    /// it; null takes it away. It starts hidden.
    void SetBottomPanel(qvPanel* panel);
    qvPanel* BottomPanel() const { return bottomPanel; }
    /// The bottom panel's height as the person set it by dragging the split above it (0: not
    /// set, the window gives it a fifth of the room between the bars, or the panel's useful
    /// content height when that is more). Whatever is asked, it
    /// is at least the panel's minimum content height and leaves the layout at least
    /// `kMinLayoutHeight`, within half the room for the minimum.
    int32_t BottomPanelHeight() const { return bottomPanelHeight; }
    void SetBottomPanelHeight(int32_t height);
    /// The height the bottom panel has now (0 when it is not shown).
    int32_t ShownBottomPanelHeight() const;
    static constexpr int32_t kMinLayoutHeight = 100;
    /// Shows or hides the bottom panel; the layout area takes the room it leaves.
    void ShowBottomPanel(bool show);
    bool IsBottomPanelShown() const { return bottomPanel != nullptr && bottomPanelShown; }

    qvFrameTree* Layout() const { return layout.get(); }
    qvFrameHolderWindow* LayoutArea() const { return layoutArea.get(); }
    int32_t EdgeZone() const { return edgeZone; }
    bool IsCancelled() const { return cancelled; }
    static int32_t BottomBarHeight();
    static int32_t TopBarHeight();

protected:
    /// Marks the window as left with Cancel (its owner reverts the scene).
    void SetCancelled(bool flag) { cancelled = flag; }

private:
    bool cancelled = false;
    std::unique_ptr<qvFrameHolderWindow> layoutArea;
    std::unique_ptr<qvFrameTree> layout;
    bool showTopBar = false;
    int32_t edgeZone = 0;
    std::unique_ptr<qvPicture> bottomBarPicture;
    std::unique_ptr<qvPicture> secondBottomPicture;
    std::unique_ptr<qvPicture> topBarPicture;
    PanelSource panelSource;
    WorkspaceSource workspaceSource;
    WorkspaceNamesSource namesSource;
    WorkspaceCommands workspaceCommands;
    BarMenuCommand barMenuCommand;
    CloseCommands closeCommands;
    ViewLayoutAccess viewAccess;
    qvPanel* bottomPanel = nullptr;
    int32_t bottomPanelHeight = 0;
    bool bottomPanelShown = false;
    void ApplyButtonKeepingCameras(int32_t slot);
    bool HandleWorkspaceButton(int32_t slot, const qvEvent& event);
    void SaveWorkspaceAs(int32_t value, const qvEvent& event);
    std::vector<std::unique_ptr<qvWindow>> barButtons;
    std::vector<std::unique_ptr<qvWindow>> barMenus;
    std::unique_ptr<qvCaption> workspaceCaption;
    std::unique_ptr<qvMenu> workspaceMenu;
    qvMenu* assignMenu = nullptr;  ///< owned by the workspace menu
    qvMenu* deleteMenu = nullptr;  ///< owned by the workspace menu
    std::unique_ptr<qvButton> workspaceButtons[kWorkspaceButtonCount];
};
