#pragma once

#include "toolkit/qvControl.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class qvPicture;
class qvScrollbar;

/// A tab strip drawn from one picture per tab, each showing the whole strip with that tab in
/// front. A click on a tab notifies the parent with its index; the parent selects it.
class qvTabs : public qvControl {
public:
    qvTabs(const qvRect& frame, qvWindow* parent, int32_t id);
    ~qvTabs() override;

    const char* GetTypeName() const override { return "qvTabs"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    void Init() override;
    /// Appends a tab of that width shown by the bitmap resource (0 is ignored).
    virtual void AddTab(int32_t pictureId, int32_t width);
    virtual void SetSelected(int32_t index);

    int32_t GetSelected() const { return selected; }
    int32_t GetTabCount() const { return static_cast<int32_t>(tabs.size()); }
    /// The tab under an x of the strip, or -1 beyond the last one.
    int32_t TabAt(int32_t x) const;

private:
    struct Tab {
        std::unique_ptr<qvPicture> picture;
        int32_t width = 0;
    };
    std::vector<Tab> tabs;
    int32_t selected = -1;
};

/// A read-only scrolling list of text lines with a vertical and a horizontal scroll bar.
class qvTextList : public qvControl {
public:
    static constexpr int32_t kLineHeight = 15;

    qvTextList(const qvRect& frame, qvWindow* parent, int32_t id, const std::vector<std::string>& lines);
    ~qvTextList() override;

    const char* GetTypeName() const override { return "qvTextList"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnWheel(float dx, float dy) override;
    bool OnKeyDown(qvEvent&) override { return true; }

    qvScrollbar* VerticalBar() const { return vertical; }
    qvScrollbar* HorizontalBar() const { return horizontal; }
    int32_t VisibleLines() const { return visibleLines; }
    int32_t WidestLine() const { return widestLine; }

private:
    qvScrollbar* vertical = nullptr;
    qvScrollbar* horizontal = nullptr;
    std::vector<std::string> lines;
    int32_t widestLine = 0;
    int32_t visibleLines = 0;
};
