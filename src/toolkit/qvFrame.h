#pragma once

#include "toolkit/qvControl.h"

#include "foundation/qvPoint.h"

#include <cstdint>
#include <vector>

class qvDevice;
class qvFrameTreeNode;
class qvFrameWindow;
class qvPanel;
class qvPicture;

/// One rectangle of the docking layout: holds panels as tabs, shows the selected one under
/// a tab strip, and lets the user pick, close, reorder and tear out tabs and drag its
/// border to move the lines between frames. The layout as a whole (its rectangle, drags,
/// drops) is reached through the frame window, its parent's parent.
class qvFrame : public qvControl {
public:
    static constexpr int32_t kBorder = 3;
    static constexpr int32_t kTabHeight = 16;
    static constexpr int32_t kCapWidth = 10;
    static constexpr int32_t kCloseBox = 6;
    static constexpr int32_t kThumbCap = 3;
    static constexpr int32_t kGripWidth = 15;
    static constexpr int32_t kMinThumb = 2 * kGripWidth + 2 * kThumbCap + 1;
    static constexpr int32_t kHeader = kBorder + 2 + kTabHeight;
    static constexpr int32_t kHeaderWithStrip = kBorder + 10 + kTabHeight;
    /// Resource numbers of the docking pictures: thumb left cap, stretched piece, grip and
    /// right cap; selected tab left cap, middle, right cap; the same unselected; close box.
    enum Picture : int32_t {
        kThumbLeft = 22000,
        kThumbMiddle,
        kThumbGrip,
        kThumbRight,
        kSelectedLeft,
        kSelectedMiddle,
        kSelectedRight,
        kTabLeft,
        kTabMiddle,
        kTabRight,
        kCloseBoxPicture,
    };
    enum Edge : int32_t {
        kTop = 1,
        kBottom,
        kLeft,
        kRight,
        kTopRight,
        kBottomRight,
        kTopLeft,
        kBottomLeft,
    };

    /// A control with an empty name, created at once and laid out in the rectangle.
    qvFrame(const qvRect& rect, qvWindow* parent);
    /// Hands the panels it still parents back to the layout area, hidden.
    ~qvFrame() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnSize(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    const char* GetTypeName() const override { return "qvFrame"; }

    void AddPanel(qvPanel* panel, bool select);
    void AddPanelAndSelect(qvPanel* panel) { AddPanel(panel, true); }
    void SelectTab(int32_t index, bool refresh);
    void SelectPanel(qvPanel* panel);
    qvPanel* RemovePanelAt(int32_t index);
    qvPanel* RemovePanel(qvPanel* panel);
    qvPanel* GetPanel(int32_t index) const;
    bool HasPanel(const qvPanel* panel, bool* outSelected) const;
    int32_t PanelCount() const { return static_cast<int32_t>(tabs.size()); }
    int32_t SelectedTab() const { return selectedTab; }

    void ComputeTabWidths();
    void ScrollTabIntoView(int32_t index);
    void LayOut(const qvRect& rect);
    void AttachTo(qvWindow* window);
    void Redraw() override;
    void ClearDropHighlight();
    /// The point is in layout coordinates.
    void UpdateDropHighlight(const qvPoint& point);
    /// 1 inside, 2 left edge, 4 right edge, 8 top edge, 16 bottom edge, 0 none (the torn
    /// frame's inside counts as none); the point is in layout coordinates.
    int32_t DropZoneAt(const qvPoint& point) const;
    bool IsOnTabRow(const qvPoint& point) const;

    bool TabsOverflow() const;
    int32_t HeaderHeight() const { return TabsOverflow() ? kHeaderWithStrip : kHeader; }
    int32_t TabWidth(int32_t index) const;
    int32_t TotalTabWidth() const { return totalTabWidth; }
    int32_t ThumbLength() const { return thumbLength; }
    int32_t DropHighlight() const { return dropHighlight; }
    bool LayoutChanged() const { return layoutChanged; }
    void SetLayoutChanged(bool flag) { layoutChanged = flag; }
    bool IsTabTorn() const { return tabTorn; }
    /// Whether the docking pictures could be loaded.
    static bool PicturesLoaded();

private:
    qvFrameWindow* FrameWindow() const;
    qvWindow* LayoutArea() const;
    /// The frame's rectangle in layout coordinates.
    qvRect LayoutRect() const;
    int32_t TabRowTop() const { return TabsOverflow() ? 13 : 5; }
    int32_t TabLeft(int32_t index) const;
    int32_t TabAt(int32_t x) const;
    bool OnCloseBox(int32_t x) const;
    int32_t BorderAt(int32_t x, int32_t y) const;
    void ClampThumb();
    void DrawTabs(qvDevice& device, int32_t rowTop);
    void ClearDrags();

    std::vector<qvPanel*> tabs;
    int32_t selectedTab = -1;
    int32_t totalTabWidth = 0;
    int32_t dropHighlight = 0;
    bool thumbDragging = false;
    int32_t thumbPosition = 0;
    int32_t stripScroll = 0;
    int32_t thumbLength = 0;
    int32_t thumbDragStart = 0;
    int32_t thumbDragOffset = 0;
    qvPoint pressPoint;
    bool tabMoving = false;
    bool tabTorn = false;
    bool tabPressed = false;
    int32_t pressedTab = -1;
    int32_t pressX = 0;
    bool edgeDragging = false;
    bool railMode = false;
    int32_t edgeCode = 0;
    std::vector<qvFrameTreeNode*> dragList;
    int32_t edgePointX = 0;
    int32_t edgePointY = 0;
    // Where the pointer was on the screen when the line drag began: the drag follows the
    // pointer on the screen, since the frame itself may move under it as the line moves.
    int32_t dragScreenX = 0;
    int32_t dragScreenY = 0;
    bool layoutChanged = false;
};
