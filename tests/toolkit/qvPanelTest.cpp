/*
 * Checks how a panel lays out its content and scrollbars. A child with a minimum size is attached,
 * a layout is run, and the bars and frames that result are measured. Scroll events and wheel turns
 * are then fed to the panel, which moves the bar and shifts the child to match. Layout depends on
 * the minimum sizes, the scroll permissions and the hidden state, so these are set before the
 * layout call. The last test uses scrollbars on their own.
 */
#include "WindowTestSupport.h"

#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"

#include <memory>

namespace {

// Content with a chosen minimum size. Rebuilding and refreshing do nothing, so the tests depend on
// geometry alone.
class SizedChild : public qvPanelChild {
public:
    SizedChild(int32_t minWidth, int32_t minHeight) : qvPanelChild(qvRect(0, 0, 10, 10), nullptr, "content") {
        Create();
        SetMinContentWidth(minWidth, false);
        SetMinContentHeight(minHeight, false);
    }
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t) override {}
    bool OnSize(qvEvent&) override {
        ++sizes;
        return false;
    }
    int sizes = 0;
};

class Panels : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        top = std::make_unique<qvTabbedWindow>(qvRect(0, 0, 800, 600), nullptr, "top", true, true);
        top->Create();
    }
    void TearDown() override {
        // The window goes before the base fixture is torn down, while what that fixture set up is
        // still in place.
        top.reset();
        WindowTest::TearDown();
    }
    // A panel of the given size over a child with the given minimum content size.
    std::unique_ptr<qvPanel> MakePanel(int32_t width, int32_t height, int32_t minWidth, int32_t minHeight) {
        auto panel = std::make_unique<qvPanel>(qvRect(0, 0, width, height), top.get(), "Panel", 3);
        child = new SizedChild(minWidth, minHeight);
        panel->AttachChild(child);
        panel->SetFrameAndLayout(qvRect(0, 0, width, height), true);
        return panel;
    }
    static qvRect FrameOf(qvWindow* w) {
        qvRect r;
        w->GetFrame(r);
        return r;
    }

    std::unique_ptr<qvTabbedWindow> top;
    // Points to the content made last, so a second MakePanel call in one test redirects it to the
    // newer panel's child.
    SizedChild* child = nullptr;
};

TEST_F(Panels, BarsAppearWhenTheContentDoesNotFit) {
    struct Case {
        const char* name;
        int32_t width, height, minWidth, minHeight;
        bool horizontal, vertical;
    };
    // Each bar takes 15 pixels from the other direction, so one can force the other. At width 114
    // the vertical bar leaves 99 of the 100 needed and a horizontal bar follows, while 115 leaves
    // exactly 100. In the row with height 300, the horizontal bar leaves 285, less than 290, so a
    // vertical bar follows.
    const Case cases[] = {
        {"no minimum: never a bar", 50, 50, 0, 0, false, false},
        {"exactly wide enough", 100, 300, 100, 0, false, false},
        {"one pixel too narrow", 99, 300, 100, 0, true, false},
        {"the vertical bar takes 15 pixels", 114, 300, 100, 400, true, true},
        {"wide enough beside the vertical bar", 115, 300, 100, 400, false, true},
        {"the horizontal bar forces the vertical", 99, 300, 100, 290, true, true},
        {"scrolling not allowed sideways", 99, 300, 100, 0, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto panel = std::make_unique<qvPanel>(qvRect(0, 0, c.width, c.height), top.get(), "Panel", 3);
        child = new SizedChild(c.minWidth, c.minHeight);
        panel->AttachChild(child);
        // The row is picked by its name, so renaming it in the table would silently drop this
        // setting.
        if (std::string(c.name) == "scrolling not allowed sideways") panel->SetScrollAllowed(false, true);
        panel->SetFrameAndLayout(qvRect(0, 0, c.width, c.height), true);
        EXPECT_EQ(panel->HorizontalBar() != nullptr, c.horizontal);
        EXPECT_EQ(panel->VerticalBar() != nullptr, c.vertical);
        if (panel->VerticalBar() != nullptr) {
            const qvRect bar = FrameOf(panel->VerticalBar());
            EXPECT_EQ(bar.GetWidth(), 15);
            EXPECT_EQ(bar.left, c.width - 15);
        }
    }
}

TEST_F(Panels, ScrollingMovesTheChildInTwentyPixelSteps) {
    auto panel = MakePanel(300, 200, 345, 0);
    qvScrollbar* bar = panel->HorizontalBar();
    ASSERT_NE(bar, nullptr);
    // The overflow is 45 pixels, and adding 19 rounds the division up: 64 / 20 = 3 steps, as two
    // steps would show only 40 of them.
    EXPECT_EQ(bar->GetMaximum(), 3);  // (345 - 300 + 19) / 20
    EXPECT_EQ(bar->GetId(), 1010);
    EXPECT_EQ(bar->GetPageSize(), 100);
    const qvRect barRect = FrameOf(bar);
    EXPECT_EQ(barRect.top, 185);
    EXPECT_EQ(barRect.GetHeight(), 15);
    // The bar's events move it; the child follows.
    struct Step {
        int32_t kind;
        int32_t value;
        int32_t position;
    };
    // The steps build on each other, so their order matters. A page down from position 1 stops at
    // the maximum of 3, and a page up from there stops at 0.
    const Step steps[] = {
        {qvEvent::kScrollLineDown, 0, 1}, {qvEvent::kScrollLineDown, 0, 2}, {qvEvent::kScrollLineUp, 0, 1},
        {qvEvent::kScrollPageDown, 0, 3}, {qvEvent::kScrollPageUp, 0, 0},   {qvEvent::kScrollThumb, 3, 3},
    };
    for (const Step& s : steps) {
        qvEvent e;
        // The event carries the id of the horizontal bar, as checked above.
        e.id = 1010;
        e.kind = s.kind;
        e.value = s.value;
        EXPECT_TRUE(panel->HandleEvent(e));
        EXPECT_EQ(bar->GetPosition(), s.position);
    }
    const qvRect childRect = FrameOf(child);
    // Position 3 times 20 pixels moves the child 60 to the left. Its width is 300 + 60 = 360, so
    // its right edge still meets the panel's at 300.
    EXPECT_EQ(childRect.left, -60);
    EXPECT_EQ(childRect.GetWidth(), 360);
    EXPECT_EQ(childRect.GetHeight(), 185);
    // Growing the panel until no bar is needed parks the bar and resets it.
    panel->SetFrameAndLayout(qvRect(0, 0, 400, 200), true);
    // The bar object is kept when it is no longer needed, so the pointer taken earlier can still
    // be used here.
    const qvRect parked = FrameOf(bar);
    EXPECT_EQ(parked.left, -500);
    EXPECT_EQ(parked.top, -500);
    EXPECT_EQ(bar->GetPosition(), 0);
    EXPECT_TRUE(bar->IsHidden());
    EXPECT_EQ(FrameOf(child).left, 0);
    EXPECT_EQ(FrameOf(child).GetWidth(), 400);
}

TEST_F(Panels, WheelAndHiddenPanels) {
    auto plain = MakePanel(300, 200, 0, 0);
    EXPECT_FALSE(plain->OnWheel(0, 1));  // no bars: nothing happens
    auto tall = MakePanel(300, 200, 0, 500);
    ASSERT_NE(tall->VerticalBar(), nullptr);
    EXPECT_TRUE(tall->OnWheel(0, 2));
    EXPECT_EQ(tall->VerticalBar()->GetPosition(), 2);
    // Two wheel steps of 20 pixels each; the child is the tall panel's, made last.
    EXPECT_EQ(FrameOf(child).top, -40);
    // Laying out a hidden panel creates no bar.
    auto hidden = std::make_unique<qvPanel>(qvRect(0, 0, 100, 100), top.get(), "Hidden", 4);
    // Hidden before the layout, since content of 500 in a panel of 100 would otherwise need both
    // bars.
    hidden->Hide();
    child = new SizedChild(500, 500);
    hidden->AttachChild(child);
    hidden->UpdateLayout();
    EXPECT_EQ(hidden->HorizontalBar(), nullptr);
    EXPECT_EQ(hidden->VerticalBar(), nullptr);
    // The child relays out its panel when its minimum changes.
    child->SetMinContentHeight(50, false);
    hidden->Show();
    child->SetMinContentWidth(50, true);
    EXPECT_EQ(hidden->HorizontalBar(), nullptr);
}

TEST_F(Panels, ScrollbarGeometryAndPresses) {
    qvScrollbar bar(qvRect(0, 0, 15, 100), top.get(), 9, true, 0, 9, 9);
    int32_t start = 0;
    int32_t length = 0;
    ASSERT_TRUE(bar.ThumbGeometry(start, length));
    EXPECT_EQ(start, 68);
    EXPECT_EQ(length, 16);
    bar.SetPosition(42);
    EXPECT_EQ(bar.GetPosition(), 9);  // clamped
    bar.SetRange(5, 2);
    EXPECT_EQ(bar.GetPosition(), 5);  // maximum below minimum: the minimum
    // An empty range has no thumb and ignores presses.
    qvScrollbar empty(qvRect(0, 20, 100, 35), top.get(), 10, false, 3, 3, 3);
    EXPECT_FALSE(empty.ThumbGeometry(start, length));
    qvEvent press;
    // The point is relative to the bar, which is 100 wide and 15 high, so it falls in the middle,
    // away from both ends.
    press.position.Set(50, 5);
    empty.OnMouseDown(press);
    EXPECT_EQ(empty.PressedPart(), qvScrollbar::kNone);
    // The release arrives although no part was pressed.
    empty.OnMouseUp(press);
}

}  // namespace
