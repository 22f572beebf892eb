#pragma once

#include "toolkit/qvPanel.h"
#include "toolkit/qvWindow.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class qvFrame;
class qvFrameTree;
class qvFrameTreeNode;
class qvFrameWindow;
class qvPicture;

/// The layout area of a frame window: a panel whose client area holds the docked frames.
/// It paints the 4-pixel margin round them, and the side a dragged tab would dock along.
class qvFrameHolderWindow : public qvPanel {
public:
    static constexpr int32_t kMargin = 4;
    qvFrameHolderWindow(const qvRect& rect, qvFrameWindow* window);
    ~qvFrameHolderWindow() override = default;
    bool Draw(qvEvent& event) override;

private:
    qvFrameWindow* frameWindow;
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
    /// with the workspace to apply, or null.
    using WorkspaceSource = std::function<const qvFrameTree*(int32_t value)>;
    void SetWorkspaceSource(WorkspaceSource source) { workspaceSource = std::move(source); }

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

    qvFrameTree* Layout() const { return layout.get(); }
    qvFrameHolderWindow* LayoutArea() const { return layoutArea.get(); }
    int32_t EdgeZone() const { return edgeZone; }
    bool IsCancelled() const { return cancelled; }
    static int32_t BottomBarHeight();
    static int32_t TopBarHeight();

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
};
