#include "WindowTestSupport.h"

#include "toolkit/qvColor.h"
#include "toolkit/qvFrame.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"

#include "support/SceneTextStream.h"

#include "platform/win/WindowPresentation.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

class PanelContent : public qvPanelChild {
public:
    PanelContent(const qvColor& color, qvWindow* panel) : qvPanelChild(qvRect(0, 0, 10, 10), panel, "content") {
        Create();
        SetBackgroundColor(color, false);
    }
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t) override {}
};

// A frame window with numbered panels made on demand, as the application supplies them.
class FrameWindows : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = std::make_unique<qvFrameWindow>(qvRect(0, 0, 800, 600), nullptr, "Tolbrane 3D", false, nullptr);
        window->SetPanelSource([this](int32_t number) { return PanelOf(number); });
    }
    void TearDown() override {
        window.reset();
        panels.clear();
        WindowTest::TearDown();
    }
    qvPanel* PanelOf(int32_t number) {
        static const char* const kTitles[] = {"Objects", "Materials", "Lights", "Camera"};
        static const qvColor kColors[] = {qvColor(0x8000, 0x9000, 0xB000, 0), qvColor(0xB000, 0x9000, 0x7000, 0),
                                          qvColor(0x7000, 0xA000, 0x7000, 0), qvColor(0x9000, 0x7000, 0xA000, 0)};
        if (number < 0 || number > 3) return nullptr;
        auto& panel = panels[number];
        if (panel == nullptr) {
            panel = std::make_unique<qvPanel>(qvRect(0, 0, 100, 100), window->LayoutArea(), kTitles[number], number);
            panel->AttachChild(new PanelContent(kColors[number], panel.get()));
        }
        return panel.get();
    }
    // Three frames: Objects on the left, Materials over Lights on the right.
    std::unique_ptr<qvFrameTree> ThreePanelLayout() {
        auto made = std::make_unique<qvFrameTree>();
        qvFrameTree& tree = *made;
        const qvRect area = window->GetLayoutRect();
        auto leaf = [](qvRect r, int32_t panel) {
            auto node = std::make_unique<qvFrameTreeNode>();
            node->frameRect = r;
            node->panels = {panel};
            return node;
        };
        const int32_t split = 260;
        const int32_t middle = area.top + area.GetHeight() / 2;
        tree.root = std::make_unique<qvFrameTreeNode>();
        tree.root->frameRect = area;
        tree.root->splitDirection = 1;
        tree.root->splitAmount = split;
        tree.root->first = leaf(qvRect(area.left, area.top, area.left + split, area.bottom), 0);
        auto right = std::make_unique<qvFrameTreeNode>();
        right->frameRect = qvRect(area.left + split, area.top, area.right, area.bottom);
        right->splitDirection = 2;
        right->splitAmount = middle - area.top;
        right->first = leaf(qvRect(area.left + split, area.top, area.right, middle), 1);
        right->second = leaf(qvRect(area.left + split, middle, area.right, area.bottom), 2);
        tree.root->second = std::move(right);
        return made;
    }
    // The rectangles of the live frames, in tree order.
    std::vector<qvRect> FrameRects() const {
        std::vector<qvRect> rects;
        window->Layout()->ForEachFrame([&](qvFrameTreeNode& node) {
            qvRect r;
            node.frame->GetFrame(r);
            rects.push_back(r);
        });
        return rects;
    }
    qvFrame* FrameHolding(int32_t number) const {
        qvFrame* found = nullptr;
        window->Layout()->ForEachFrame([&](qvFrameTreeNode& node) {
            for (int32_t i = 0; i < node.frame->PanelCount(); ++i)
                if (node.frame->GetPanel(i)->PanelNumber() == number) found = node.frame.get();
        });
        return found;
    }
    // A mouse event at a point of the frame.
    static qvEvent MouseAt(int32_t x, int32_t y) {
        qvEvent e;
        e.position.Set(x, y);
        return e;
    }

    std::unique_ptr<qvFrameWindow> window;
    std::map<int32_t, std::unique_ptr<qvPanel>> panels;
};

TEST_F(FrameWindows, SizesFollowTheBarsAndTheMargin) {
    EXPECT_EQ(qvFrameWindow::BottomBarHeight(), 20);
    EXPECT_EQ(qvFrameWindow::TopBarHeight(), 0);
    qvRect area;
    window->LayoutArea()->GetFrame(area);
    EXPECT_EQ(area.top, 0);
    EXPECT_EQ(area.GetHeight(), 580);
    const qvRect layout = window->GetLayoutRect();
    EXPECT_EQ(layout.left, 4);
    EXPECT_EQ(layout.top, 4);
    EXPECT_EQ(layout.right, 796);
    EXPECT_EQ(layout.bottom, 576);
    ASSERT_EQ(FrameRects().size(), 1u);  // the empty start layout
}

TEST_F(FrameWindows, ThreeDockedPanelsSurviveALayoutRoundTrip) {
    window->ApplyWorkspace(*ThreePanelLayout());
    const std::vector<qvRect> built = FrameRects();
    ASSERT_EQ(built.size(), 3u);
    for (int32_t n = 0; n < 3; ++n) ASSERT_NE(FrameHolding(n), nullptr) << n;

    // Saved as text, read back and rebuilt: the same frames in the same places.
    qvFrameTree saved(*window->Layout(), 1.0, 1.0, window->GetLayoutRect());
    tolbtest::TextStream out;
    saved.WriteBlock(out);
    qvFrameTree read;
    tolbtest::TextStream in(out.output.substr(out.output.find('\n') + 1));
    in.PushObject(&read);
    while (in.StackDepth() > 1 && in.HasInput()) ASSERT_EQ(in.ProcessNextCommand(), 0);
    window->ResetLayout();
    ASSERT_EQ(FrameRects().size(), 1u);
    window->ApplyWorkspace(read);
    const std::vector<qvRect> rebuilt = FrameRects();
    ASSERT_EQ(rebuilt.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) EXPECT_TRUE(rebuilt[i].Equals(built[i])) << i;
    EXPECT_EQ(FrameHolding(1)->GetPanel(0)->GetTitle(), std::string("Materials"));

    // What the window looks like, for a person to check.
    PumpAll();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "frame_window.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(window->GetNativeHandle(), path));
    std::printf("picture: %s\n", path.c_str());
}

TEST_F(FrameWindows, ATabDraggedToAnotherFramesEdgeDocksThere) {
    window->ApplyWorkspace(*ThreePanelLayout());
    qvFrame* source = FrameHolding(0);
    qvFrame* target = FrameHolding(1);
    ASSERT_NE(source, nullptr);
    qvRect sourceRect;
    qvRect targetRect;
    source->GetFrame(sourceRect);
    target->GetFrame(targetRect);
    // Press on the tab, drag out of the strip to the target's left border, release.
    const int32_t tabX = qvFrame::kBorder + qvFrame::kCapWidth + 12;
    const int32_t tabY = 5 + 8;
    qvEvent press = MouseAt(tabX, tabY);
    source->OnMouseDown(press);
    const int32_t dropX = targetRect.left + 1 - sourceRect.left;
    const int32_t dropY = targetRect.top + targetRect.GetHeight() / 2 - sourceRect.top;
    qvEvent move = MouseAt(dropX, dropY);
    source->OnMouseMove(move);
    EXPECT_TRUE(source->IsTabTorn());
    EXPECT_EQ(target->DropHighlight(), 2);
    qvEvent release = MouseAt(dropX, dropY);
    source->OnMouseUp(release);

    // Objects now sits left of Materials, in the right column; its old frame is gone.
    qvFrame* moved = FrameHolding(0);
    ASSERT_NE(moved, nullptr);
    qvRect movedRect;
    moved->GetFrame(movedRect);
    target = FrameHolding(1);
    target->GetFrame(targetRect);
    EXPECT_EQ(movedRect.right, targetRect.left);
    EXPECT_EQ(movedRect.top, targetRect.top);
    EXPECT_EQ(movedRect.bottom, targetRect.bottom);
    EXPECT_EQ(FrameRects().size(), 3u);
    const qvRect layout = window->GetLayoutRect();
    EXPECT_EQ(movedRect.left, layout.left);  // the emptied column was given to its sibling
    window->Layout()->DestroyRetiredFrames();
}

TEST_F(FrameWindows, TheWorkspaceMenuSwitchesLayouts) {
    const std::unique_ptr<qvFrameTree> threeFrames = ThreePanelLayout();
    const qvFrameTree& three = *threeFrames;
    qvFrameTree one;
    one.SetDefault(2, window->GetLayoutRect());
    window->SetWorkspaceSource([&](int32_t value) -> const qvFrameTree* {
        if (value == 300) return &three;
        if (value == 400) return &one;
        return nullptr;
    });
    struct Case {
        int32_t value;
        size_t frames;
    };
    for (const Case& c : {Case{300, 3}, Case{400, 1}, Case{300, 3}}) {
        qvEvent choose;
        choose.id = qvFrameWindow::kWorkspaceMenuId;
        choose.value = c.value;
        EXPECT_TRUE(window->HandleEvent(choose));
        EXPECT_EQ(FrameRects().size(), c.frames) << c.value;
    }
    EXPECT_EQ(FrameHolding(0), FrameHolding(0));
    EXPECT_NE(FrameHolding(2), nullptr);
}

TEST_F(FrameWindows, TabsOverflowIntoAScrollStrip) {
    // Three tabs of 40, 50 and 60 pixel titles are 254 wide with their gaps.
    qvFrameTree tree;
    tree.root = std::make_unique<qvFrameTreeNode>();
    tree.root->frameRect = window->GetLayoutRect();
    tree.root->panels = {0, 1, 2};
    window->ApplyWorkspace(tree);
    qvFrame* frame = FrameHolding(0);
    ASSERT_NE(frame, nullptr);
    int32_t titles = 0;
    for (int32_t i = 0; i < 3; ++i) titles += frame->GetPanel(i)->TitleWidth();
    EXPECT_EQ(frame->TotalTabWidth(), 3 * 34 + titles + 2);
    struct Case {
        int32_t width;
        bool overflow;
    };
    for (const Case& c : {Case{frame->TotalTabWidth() + 6, false}, Case{frame->TotalTabWidth() + 5, true}}) {
        frame->LayOut(qvRect(4, 4, 4 + c.width, 300));
        EXPECT_EQ(frame->TabsOverflow(), c.overflow) << c.width;
        EXPECT_EQ(frame->HeaderHeight(), c.overflow ? 29 : 21);
        if (c.overflow) {
            EXPECT_GE(frame->ThumbLength(), qvFrame::kMinThumb);
        }
    }
    frame->LayOut(qvRect(4, 4, 60, 300));
    EXPECT_EQ(frame->ThumbLength(), qvFrame::kMinThumb);
}

TEST_F(FrameWindows, TabsCloseReorderAndDockAlongTheLayoutsSide) {
    auto tree = std::make_unique<qvFrameTree>();
    tree->root = std::make_unique<qvFrameTreeNode>();
    tree->root->frameRect = window->GetLayoutRect();
    tree->root->panels = {0, 1, 2};
    window->ApplyWorkspace(*tree);
    qvFrame* frame = FrameHolding(0);
    ASSERT_EQ(frame->PanelCount(), 3);
    auto tabLeft = [&](int32_t index) {
        int32_t x = qvFrame::kBorder;
        for (int32_t i = 0; i < index; ++i) x += frame->TabWidth(i) + 1;
        return x;
    };
    const int32_t rowY = 5 + 8;
    auto drag = [&](int32_t fromX, int32_t toX, int32_t toY) {
        qvEvent down = MouseAt(fromX, rowY);
        frame->OnMouseDown(down);
        qvEvent move = MouseAt(toX, toY);
        frame->OnMouseMove(move);
        qvEvent up = MouseAt(toX, toY);
        frame->OnMouseUp(up);
    };
    // Over the left half of the tab to its right the order stays; over its right half
    // the tab moves after it.
    drag(tabLeft(0) + 20, tabLeft(1) + 5, rowY);
    EXPECT_EQ(frame->GetPanel(0)->PanelNumber(), 0);
    drag(tabLeft(0) + 20, tabLeft(1) + frame->TabWidth(1) - 3, rowY);
    EXPECT_EQ(frame->GetPanel(0)->PanelNumber(), 1);
    EXPECT_EQ(frame->GetPanel(1)->PanelNumber(), 0);

    // A click on another tab selects it; a click on the selected tab's close box closes it.
    drag(tabLeft(2) + 30, tabLeft(2) + 30, rowY);
    ASSERT_EQ(frame->SelectedTab(), 2);
    const int32_t closeX = tabLeft(2) + qvFrame::kCapWidth + 2;
    qvEvent down = MouseAt(closeX, 5 + 8);
    frame->OnMouseDown(down);
    qvEvent up = MouseAt(closeX, 5 + 8);
    frame->OnMouseUp(up);
    EXPECT_EQ(frame->PanelCount(), 2);

    // A tab torn out and dropped at the layout area's left side docks along all of it.
    qvRect frameRect;
    frame->GetFrame(frameRect);
    drag(tabLeft(0) + 20, 1 - frameRect.left, 200);
    EXPECT_EQ(window->EdgeZone(), 0);
    ASSERT_EQ(FrameRects().size(), 2u);
    qvRect left;
    FrameHolding(1)->GetFrame(left);
    const qvRect layout = window->GetLayoutRect();
    EXPECT_EQ(left.left, layout.left);
    EXPECT_EQ(left.top, layout.top);
    EXPECT_EQ(left.bottom, layout.bottom);
    EXPECT_LT(left.right, layout.right);
}

}  // namespace
