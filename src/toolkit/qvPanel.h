#pragma once

#include "toolkit/qvControl.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>

class qvScrollbar;
class qvUIState;

/// The inner window of a docked panel: holds the panel's controls and answers the scene's
/// change broadcasts. Its minimum content size decides when the outer `qvPanel` scrolls.
class qvPanelChild : public qvTabbedWindow {
public:
    qvPanelChild(const qvRect& frame, qvWindow* parent, const char* name, bool visible = true, bool popup = false,
                 bool mdiChild = false, bool windowless = false, bool resizable = false);
    ~qvPanelChild() override = default;

    /// Rebuilds the controls from the scene.
    virtual void RebuildFromScene(int32_t code) = 0;
    /// Refreshes the values shown (not the window's `Refresh`, which marks it dirty).
    virtual void Refresh(int32_t code) = 0;
    using qvTabbedWindow::Refresh;
    virtual void SetPanelFlag(int32_t flag) { panelFlag = flag; }
    virtual uint8_t GetPanelFlag() const { return static_cast<uint8_t>(panelFlag & 0xFF); }
    /// With `relayout` and a parent panel, the panel lays itself out again.
    virtual void SetMinContentWidth(int32_t width, bool relayout);
    virtual void SetMinContentHeight(int32_t height, bool relayout);
    virtual int32_t GetMinContentWidth() const { return minContentWidth; }
    virtual int32_t GetMinContentHeight() const { return minContentHeight; }
    /// The height a panel along the frame window's bottom needs to be of use, which it is
    /// given until the person drags its split (0: none beyond the frame window's own share).
    void SetUsefulContentHeight(int32_t height) { usefulContentHeight = height; }
    int32_t GetUsefulContentHeight() const { return usefulContentHeight; }
    virtual void ResetUIState(qvUIState*) {}
    virtual void SaveUIState(qvUIState*) {}
    virtual void RestoreUIState(qvUIState*) {}
    virtual void SetPanelToolTip(const char* text) { panelToolTip = text != nullptr ? text : ""; }
    virtual const char* GetPanelToolTip() const { return panelToolTip.c_str(); }
    virtual void SetPanelHelpText(const char* text) { panelHelpText = text != nullptr ? text : ""; }
    virtual const char* GetPanelHelpText() const { return panelHelpText.c_str(); }

private:
    int32_t panelFlag = 1;
    int32_t minContentWidth = 0;
    int32_t minContentHeight = 0;
    int32_t usefulContentHeight = 0;
    std::string panelToolTip;
    std::string panelHelpText;
};

/// The outer window of a docked panel: the container the docking layout moves, shows, hides
/// and sizes. It owns its child and adds 15-pixel scroll bars, counting in 20-pixel steps,
/// when the child's minimum content size does not fit.
class qvPanel : public qvTabbedWindow {
public:
    static constexpr int32_t kBarThickness = 15;
    static constexpr int32_t kScrollStep = 20;
    static constexpr int32_t kHorizontalBarId = 1010;
    static constexpr int32_t kVerticalBarId = 1011;
    static constexpr int32_t kFrameHolderNumber = -1000;

    /// Creates the native window and measures the title.
    qvPanel(const qvRect& frame, qvWindow* parent, const char* title, int32_t panelNumber);
    ~qvPanel() override;

    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;

    /// The panel owns the child from now on.
    void AttachChild(qvPanelChild* newChild);
    void SetScrollAllowed(bool horizontal, bool vertical);
    bool HorizontalScrollAllowed() const { return allowHorizontalScroll; }
    /// Sets the frame and lays out the scroll bars and the child; with `show` false no bar is
    /// created, shown or hidden and the child is not moved.
    void SetFrameAndLayout(const qvRect& rect, bool show);
    void UpdateLayout();
    void ScrollToOrigin();

    qvPanelChild* Child() const { return child.get(); }
    qvScrollbar* HorizontalBar() const { return horizontalBar.get(); }
    qvScrollbar* VerticalBar() const { return verticalBar.get(); }
    int32_t PanelNumber() const { return panelNumber; }
    int32_t TitleWidth() const { return titleWidth; }

    bool available = true;
    std::array<double, 4> locationFractions{};

private:
    void LayOutBar(std::unique_ptr<qvScrollbar>& bar, bool vertical, bool needed, const qvRect& rect, int32_t maximum,
                   bool show);

    std::unique_ptr<qvPanelChild> child;
    int32_t panelNumber = 0;
    std::unique_ptr<qvScrollbar> horizontalBar;
    std::unique_ptr<qvScrollbar> verticalBar;
    bool allowHorizontalScroll = true;
    bool allowVerticalScroll = true;
    int32_t titleWidth = 0;
};
