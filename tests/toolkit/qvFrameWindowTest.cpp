/*
 * Drives a real frame window through layouts, docking, tabs, its bars and its workspace commands.
 * The fixture owns the window and the panels and hands panels to the window by number when a
 * layout asks for them. A test applies a frame tree, sends events to the window or to a live
 * frame, and reads the result back from the frames, the menus or a log filled by callbacks.
 * Prompts and alerts are answered from queues, so the answers have to be queued before the event
 * that asks. Frame pointers are looked up again after a change of layout, as the frames may have
 * been replaced.
 */
#include "WindowTestSupport.h"

#include "foundation/qvColor.h"
#include "toolkit/qvFrame.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvPicture.h"
#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvMenu.h"

#include "support/SceneTextStream.h"

#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <filesystem>
#include <map>
#include <memory>
#include <vector>

namespace {

class PanelContent : public qvPanelChild {
public:
    // The colour is set after Create, and the fixed 10 by 10 rectangle is just a starting size.
    PanelContent(const qvColor& color, qvWindow* panel) : qvPanelChild(qvRect(0, 0, 10, 10), panel, "content") {
        Create();
        SetBackgroundColor(color, false);
    }
    // The content is a plain coloured area with nothing to rebuild or refresh, but both overrides
    // are needed to make the class usable.
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t) override {}
};

// A frame window with numbered panels made on demand, as the application supplies them.
class FrameWindows : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        window = std::make_unique<qvFrameWindow>(qvRect(0, 0, 800, 600), nullptr, "Tolbrane 3D", false, nullptr);
        // The window calls back into the fixture for panels, so the fixture has to outlive the
        // window. TearDown sees to that by destroying the window itself.
        window->SetPanelSource([this](int32_t number) { return PanelOf(number); });
    }
    void TearDown() override {
        // The window goes first, while the panels its frames show still exist. The base class is
        // torn down last, the reverse of SetUp.
        window.reset();
        panels.clear();
        WindowTest::TearDown();
    }
    // Makes a panel on the first request and returns the same one afterwards, so a panel keeps its
    // identity when layouts change. Numbers outside 0 to 3 give null. The map keeps ownership and
    // callers get a plain pointer.
    qvPanel* PanelOf(int32_t number) {
        static const char* const kTitles[] = {"Objects", "Materials", "Lights", "Camera"};
        static const qvColor kColors[] = {qvColor(0x8000, 0x9000, 0xB000, 0), qvColor(0xB000, 0x9000, 0x7000, 0),
                                          qvColor(0x7000, 0xA000, 0x7000, 0), qvColor(0x9000, 0x7000, 0xA000, 0)};
        if (number < 0 || number > 3) return nullptr;
        // Indexing the map adds an empty entry for a new number, which the null check below then
        // fills.
        auto& panel = panels[number];
        if (panel == nullptr) {
            panel = std::make_unique<qvPanel>(qvRect(0, 0, 100, 100), window->LayoutArea(), kTitles[number], number);
            panel->AttachChild(new PanelContent(kColors[number], panel.get()));
        }
        return panel.get();
    }
    // Three frames: Objects on the left, Materials over Lights on the right.
    std::unique_ptr<qvFrameTree> ThreePanelLayout() {
        // Builds the tree by hand from the current layout area. For the area (4, 4) - (796, 576),
        // Objects gets (4, 4) - (264, 576), Materials (264, 4) - (796, 290) and Lights (264, 290)
        // - (796, 576). Child rectangles have to meet exactly at the split lines.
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
        // Direction 1 puts the children side by side and 2 puts one above the other.
        tree.root->splitDirection = 1;
        tree.root->splitAmount = split;
        tree.root->first = leaf(qvRect(area.left, area.top, area.left + split, area.bottom), 0);
        auto right = std::make_unique<qvFrameTreeNode>();
        right->frameRect = qvRect(area.left + split, area.top, area.right, area.bottom);
        right->splitDirection = 2;
        // A split amount counts from the node's own edge, not from the window's: 290 - 4 = 286.
        right->splitAmount = middle - area.top;
        right->first = leaf(qvRect(area.left + split, area.top, area.right, middle), 1);
        right->second = leaf(qvRect(area.left + split, middle, area.right, area.bottom), 2);
        tree.root->second = std::move(right);
        return made;
    }
    // The rectangles of the live frames, in tree order.
    std::vector<qvRect> FrameRects() const {
        std::vector<qvRect> rects;
        // The visitor uses each node's live frame, so the tree must already be applied to the
        // window. A tree that has only been built has no frames to measure.
        window->Layout()->ForEachFrame([&](qvFrameTreeNode& node) {
            qvRect r;
            node.frame->GetFrame(r);
            rects.push_back(r);
        });
        return rects;
    }
    // Searches all tabs of all frames, so a panel hidden behind another tab is found too. Returns
    // null when no frame holds the number. The pointer is good only until the layout changes.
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
    // The window is 600 high and loses 20 to the bottom bar and nothing to the top bar. The margin
    // of 4 then gives right 800 - 4 = 796 and bottom 580 - 4 = 576.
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
    // Cuts off the first line, the begin line, because the tree is pushed by hand below. Left in,
    // it would be taken as a command inside the tree's block.
    tolbtest::TextStream in(out.output.substr(out.output.find('\n') + 1));
    in.PushObject(&read);
    while (in.StackDepth() > 1 && in.HasInput()) ASSERT_EQ(in.ProcessNextCommand(), 0);
    // Going back to a single frame first proves that the three frames come from the text and are
    // not left over from before.
    window->ResetLayout();
    ASSERT_EQ(FrameRects().size(), 1u);
    window->ApplyWorkspace(read);
    const std::vector<qvRect> rebuilt = FrameRects();
    ASSERT_EQ(rebuilt.size(), built.size());
    for (size_t i = 0; i < built.size(); ++i) EXPECT_TRUE(rebuilt[i].Equals(built[i])) << i;
    EXPECT_EQ(FrameHolding(1)->GetPanel(0)->GetTitle(), std::string("Materials"));

    // What the window looks like, for a person to check.
    window->BuildWorkspaceMenu();
    // Lets the waiting window messages run, so the frames and the bar are drawn before the picture
    // is taken.
    PumpAll();
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "frame_window.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(window->GetNativeHandle(), path));
    std::printf("picture: %s\n", path.c_str());
}

// A workspace fills the layout area wherever its own root lies: made at the area's corner,
// at 0, 0 (written by hand) or elsewhere, each of its two frames lands inside the area at
// its share of the width.
TEST_F(FrameWindows, AWorkspaceFillsTheAreaWhereverItsRootLies) {
    const qvRect area = window->GetLayoutRect();  // (4, 4) - (796, 576)
    // The quarter split is scaled along with the root. A root 600 wide splits at 150, and 150 *
    // 792 / 600 = 198; one 300 wide splits at 75, and 75 * 792 / 300 = 198. All three roots should
    // therefore put the line near x = 4 + 198 = 202.
    const qvRect kRoots[] = {area, qvRect(0, 0, 600, 400), qvRect(50, 30, 350, 230)};
    for (const qvRect& root : kRoots) {
        SCOPED_TRACE(testing::Message() << root.left << "," << root.top);
        qvFrameTree tree;
        tree.root = std::make_unique<qvFrameTreeNode>();
        tree.root->frameRect = root;
        tree.root->splitDirection = 1;
        tree.root->splitAmount = root.GetWidth() / 4;
        tree.root->first = std::make_unique<qvFrameTreeNode>();
        tree.root->first->frameRect = qvRect(root.left, root.top, root.left + root.GetWidth() / 4, root.bottom);
        tree.root->first->panels = {0};
        tree.root->second = std::make_unique<qvFrameTreeNode>();
        tree.root->second->frameRect = qvRect(root.left + root.GetWidth() / 4, root.top, root.right, root.bottom);
        tree.root->second->panels = {1};
        window->ApplyWorkspace(tree);
        // The layout area is read again after applying, as a workspace must fit the area and not
        // resize it.
        const qvRect placed = window->GetLayoutRect();
        EXPECT_TRUE(placed.Equals(area)) << placed.left << "," << placed.top << " - " << placed.right << ","
                                         << placed.bottom;
        const std::vector<qvRect> frames = FrameRects();
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_EQ(frames[0].left, area.left);
        EXPECT_EQ(frames[0].top, area.top);
        // A quarter of 792, give or take the truncation of the scaled edge.
        EXPECT_NEAR(frames[0].right, area.left + area.GetWidth() / 4, 2);
        EXPECT_EQ(frames[1].right, area.right);
        EXPECT_EQ(frames[1].bottom, area.bottom);
    }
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
    // Mouse positions are relative to the frame that received the press, so the source's origin is
    // subtracted. With the target's left at 264 and the source's at 4, the drop is at x 261, one
    // pixel inside the target.
    const int32_t dropX = targetRect.left + 1 - sourceRect.left;
    const int32_t dropY = targetRect.top + targetRect.GetHeight() / 2 - sourceRect.top;
    qvEvent move = MouseAt(dropX, dropY);
    // The source gets the move although the pointer is over the target, since the drag belongs to
    // the frame where it began.
    source->OnMouseMove(move);
    EXPECT_TRUE(source->IsTabTorn());
    // The target reports 2 while the pointer is over its left border, which is the side the tab
    // will dock on.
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
    // Still three: the drop added a frame beside Materials and took away the emptied one.
    EXPECT_EQ(FrameRects().size(), 3u);
    const qvRect layout = window->GetLayoutRect();
    EXPECT_EQ(movedRect.left, layout.left);  // the emptied column was given to its sibling
    // Releases the frames that the drop retired. The source pointer must not be used after this.
    window->Layout()->DestroyRetiredFrames();
}

TEST_F(FrameWindows, TheWorkspaceMenuSwitchesLayouts) {
    const std::unique_ptr<qvFrameTree> threeFrames = ThreePanelLayout();
    const qvFrameTree& three = *threeFrames;
    qvFrameTree one;
    one.SetDefault(2, window->GetLayoutRect());
    // The window gets plain pointers to trees owned by this test, which live until its end. Other
    // values give null, meaning no such workspace.
    window->SetWorkspaceSource([&](int32_t value) -> const qvFrameTree* {
        if (value == 300) return &three;
        if (value == 400) return &one;
        return nullptr;
    });
    struct Case {
        int32_t value;
        size_t frames;
    };
    // The first layout is chosen again at the end, which shows that applying a workspace leaves
    // the stored tree intact and usable.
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
    // Each tab takes 34 pixels beside its title, and the three tabs have two gaps of one pixel:
    // 102 + 150 + 2 = 254.
    EXPECT_EQ(frame->TotalTabWidth(), 3 * 34 + titles + 2);
    struct Case {
        int32_t width;
        bool overflow;
    };
    // The limit is tested from both sides. Tabs 254 wide fit a frame of 260 and overflow one of
    // 259.
    for (const Case& c : {Case{frame->TotalTabWidth() + 6, false}, Case{frame->TotalTabWidth() + 5, true}}) {
        frame->LayOut(qvRect(4, 4, 4 + c.width, 300));
        EXPECT_EQ(frame->TabsOverflow(), c.overflow) << c.width;
        // The scroll strip adds 8 pixels to the header, 21 + 8 = 29, and takes them from the panel
        // below.
        EXPECT_EQ(frame->HeaderHeight(), c.overflow ? 29 : 21);
        if (c.overflow) {
            EXPECT_GE(frame->ThumbLength(), qvFrame::kMinThumb);
        }
    }
    // At 56 pixels wide the frame shows only a small part of its tabs. A thumb in proportion would
    // be too short to grab, so it stops at the minimum.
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
    // Adds up the tabs before the index with a gap of one pixel after each. The widths are read
    // from the frame at every call, so the result stays right after tabs are reordered or closed.
    auto tabLeft = [&](int32_t index) {
        int32_t x = qvFrame::kBorder;
        for (int32_t i = 0; i < index; ++i) x += frame->TabWidth(i) + 1;
        return x;
    };
    const int32_t rowY = 5 + 8;
    // Sends a press, one move and a release to the frame. With the same start and end point it
    // amounts to a click.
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
    // Has to hold before going on, as the close box works on the selected tab and the next press
    // would otherwise just select it.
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
    // Turns x = 1 of the layout area into the frame's own coordinates, 1 - 4 = -3, so the pointer
    // is left of the frame. The first tab is now Materials, panel 1, because of the reordering
    // above, and that is the panel looked for below.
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

TEST_F(FrameWindows, TheBottomBarHoldsTheWorkspaceMenuAndButtons) {
    qvFrameWindow::WorkspaceNames names;
    names.system = {"Modelling", "Animation"};
    names.user = {"Mine"};
    names.buttons = {"Quick", "", "Wide"};
    // Returns a copy of the names at each call, so changes made to them later show up at the next
    // BuildWorkspaceMenu.
    window->SetWorkspaceNamesSource([&] { return names; });
    window->BuildWorkspaceMenu();

    // Placed along the bottom, relative to the window's height.
    qvRect local;
    window->GetLocalBounds(local);
    const int32_t H = local.GetHeight();
    struct Placed {
        qvWindow* control;
        qvRect rect;
    };
    // Buttons are 100 wide and start 110 apart, so the last one begins at 170 + 7 * 110 = 940.
    // That is beyond the 800 pixel window, yet the button still exists.
    const Placed placed[] = {
        {window->WorkspaceCaption(), qvRect(5, H - 16, 65, H - 1)},
        {window->WorkspaceMenu(), qvRect(75, H - 17, 150, H - 2)},
        {window->WorkspaceButton(0), qvRect(170, H - 17, 270, H - 2)},
        {window->WorkspaceButton(7), qvRect(940, H - 17, 1040, H - 2)},
    };
    for (const Placed& p : placed) {
        ASSERT_NE(p.control, nullptr);
        qvRect rect;
        p.control->GetFrame(rect);
        EXPECT_TRUE(rect.Equals(p.rect)) << p.control->GetTitle();
    }
    // There are eight slots, 0 to 7, and asking for another gives null. A button's id is 500 plus
    // its slot.
    EXPECT_EQ(window->WorkspaceButton(8), nullptr);
    EXPECT_STREQ(window->WorkspaceCaption()->GetTitle(), "Workspace:");
    EXPECT_EQ(window->WorkspaceButton(0)->GetId(), 500);
    EXPECT_EQ(window->WorkspaceButton(7)->GetId(), 507);

    // Buttons show their slot's workspace, or that they hold none.
    const char* const labels[] = {"Quick", "- unassigned -", "Wide", "- unassigned -"};
    for (int32_t i = 0; i < 4; ++i) EXPECT_STREQ(window->WorkspaceButton(i)->GetTitle(), labels[i]) << i;

    // The menu: title, saving, the two sub-menus, then system and user workspaces.
    qvMenu* menu = window->WorkspaceMenu();
    struct Item {
        int32_t value;
        bool present;
    };
    // System workspaces are numbered from 300 and user ones from 400, in the order of their names.
    // Two system names give 300 and 301, and one user name gives 400 alone.
    for (const Item& item : {Item{1, true}, Item{3, true}, Item{300, true}, Item{301, true}, Item{302, false},
                             Item{400, true}, Item{401, false}}) {
        EXPECT_EQ(menu->IndexOfValue(item.value) >= 0, item.present) << item.value;
    }
    ASSERT_NE(window->AssignMenu(), nullptr);
    // The assign sub-menu counts buttons from one, so 201 to 208 stand for slots 0 to 7. The
    // delete sub-menu counts user workspaces from 100.
    EXPECT_GE(window->AssignMenu()->IndexOfValue(201), 0);
    EXPECT_GE(window->AssignMenu()->IndexOfValue(208), 0);
    EXPECT_LT(window->AssignMenu()->IndexOfValue(209), 0);
    ASSERT_NE(window->DeleteMenu(), nullptr);
    EXPECT_GE(window->DeleteMenu()->IndexOfValue(100), 0);
    EXPECT_LT(window->DeleteMenu()->IndexOfValue(101), 0);

    // Rebuilding after the workspaces changed drops what went away.
    names.user.clear();
    names.buttons = {};
    window->BuildWorkspaceMenu();
    // The menu pointer taken before the rebuild is used again here, so a rebuild must refill the
    // same menu object.
    EXPECT_LT(menu->IndexOfValue(400), 0);
    EXPECT_LT(window->DeleteMenu()->IndexOfValue(100), 0);
    EXPECT_STREQ(window->WorkspaceButton(0)->GetTitle(), "- unassigned -");

    // A workspace chosen from the menu by a click is applied, and the menu shows its title.
    const std::unique_ptr<qvFrameTree> threeFrames = ThreePanelLayout();
    window->SetWorkspaceSource([&](int32_t value) { return value == 300 ? threeFrames.get() : nullptr; });
    window->Show();
    PumpAll();
    // Queued before the click, so the choice is ready when the menu opens and no one has to pick
    // an item.
    QueueMenuChoice(300);
    POINT at{20, 7};
    // The simulated mouse works in screen coordinates, while the point is given inside the menu
    // control.
    ClientToScreen(menu->GetNativeHandle(), &at);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    PumpAll();
    EXPECT_EQ(FrameRects().size(), 3u);
    // The menu goes back to its fixed title and does not keep the name of the chosen workspace.
    EXPECT_EQ(menu->LabelText(), "Select");
}

TEST_F(FrameWindows, TheTopBarIsFilledByItsBuilder) {
    int32_t calls = 0;
    window->BuildTopBar([&](qvFrameWindow& built, int32_t x, int32_t y, qvPicture& picture,
                            std::vector<std::unique_ptr<qvWindow>>& buttons,
                            std::vector<std::unique_ptr<qvWindow>>& menus) {
        // The count is checked straight after the call, so the builder has to run inside
        // BuildTopBar and exactly once.
        ++calls;
        EXPECT_EQ(&built, window.get());
        EXPECT_EQ(x, 5);
        EXPECT_EQ(y, 2);
        EXPECT_EQ(picture.ResourceNumber(), qvFrameWindow::kTopBarPicture);
        // The builder gives its controls away through the two lists. The window holds them
        // afterwards, as BarButtons and BarMenus show.
        buttons.push_back(std::make_unique<qvButton>(qvRect(x, y, x + 40, y + 20), &built, "OK", 1));
        menus.push_back(std::make_unique<qvMenu>(qvRect(x + 50, y, x + 100, y + 20), &built, 1000));
    });
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(window->BarButtons().size(), 1u);
    ASSERT_EQ(window->BarMenus().size(), 1u);
    EXPECT_EQ(window->BarMenus()[0]->GetId(), 1000);
}

TEST_F(FrameWindows, WorkspaceButtonsClearAssignAndApply) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvFrameWindow::WorkspaceNames names;
    names.buttons = {"Quick", ""};
    std::vector<std::string> log;
    std::string assignedName;
    int32_t assignedType = -1;
    window->SetWorkspaceNamesSource([&] { return names; });
    qvFrameWindow::WorkspaceCommands commands;
    // Logs the slot and leaves the names alone, so the unassigned title expected after clearing
    // must be set by the window itself.
    commands.clearButton = [&](int32_t slot) { log.push_back("clear " + std::to_string(slot)); };
    commands.assignButton = [&](int32_t slot, std::unique_ptr<qvFrameTree> tree) {
        log.push_back("assign " + std::to_string(slot));
        assignedName = tree->name;
        assignedType = tree->treeType;
        // The keeper's names follow, as the menu is rebuilt from them.
        names.buttons.resize(size_t(qvFrameWindow::kWorkspaceButtonCount));
        names.buttons[size_t(slot)] = tree->name;
    };
    commands.applyButton = [&](int32_t slot) { log.push_back("apply " + std::to_string(slot)); };
    commands.deleteUserWorkspace = [&](int32_t index) { log.push_back("delete " + std::to_string(index)); };
    window->SetWorkspaceCommands(commands);
    window->BuildWorkspaceMenu();

    // Sends one event built from an id and its modifier keys. Button presses carry their slot in
    // the id, menu choices carry theirs in the value.
    const auto press = [&](int32_t id, int32_t value, bool alt, bool shift) {
        qvEvent click;
        click.id = id;
        click.value = value;
        click.alt = alt;
        click.shift = shift;
        window->HandleEvent(click);
    };
    // A plain click on an assigned button applies its workspace.
    press(500, 0, false, false);
    // Alt on an empty button does nothing; on an assigned one it asks, "No" keeps it.
    press(501, 0, true, false);
    // Answer 2 is "No" and 1 agrees. The order of the queued answers has to follow the order of
    // the presses.
    ui.QueueAlertAnswer(2);
    press(500, 0, true, false);
    EXPECT_STREQ(window->WorkspaceButton(0)->GetTitle(), "Quick");
    ASSERT_FALSE(ui.Alerts().empty());
    EXPECT_NE(ui.Alerts().back().message.find("Currently named: Quick"), std::string::npos);
    ui.QueueAlertAnswer(1);
    press(500, 0, true, false);
    EXPECT_STREQ(window->WorkspaceButton(0)->GetTitle(), "- unassigned -");
    // An empty button asks for a name and takes a copy of the layout; an empty name cancels.
    ui.QueueTextCancel();
    press(501, 0, false, false);
    ui.QueueTextAnswer("");
    press(501, 0, false, false);
    ui.QueueTextAnswer("Editing");
    press(501, 0, false, false);
    EXPECT_STREQ(window->WorkspaceButton(1)->GetTitle(), "Editing");
    EXPECT_EQ(assignedName, "Editing");
    EXPECT_EQ(assignedType, int32_t(qvFrameTree::kButton));
    // The assign sub-menu's "Button 3" names the third button.
    ui.QueueTextAnswer("Third");
    // Sub-menu value 203 counts from one, so it reaches the keeper as slot 2.
    press(qvFrameWindow::kWorkspaceMenuId, 203, false, false);
    EXPECT_STREQ(window->WorkspaceButton(2)->GetTitle(), "Third");
    // Deleting a user workspace goes to the keeper.
    press(qvFrameWindow::kWorkspaceMenuId, 101, false, false);
    // The Alt press on the empty button, the "No", the cancelled prompt and the empty name leave
    // no entry. The log therefore also proves what did not happen.
    const std::vector<std::string> expected = {"apply 0", "clear 0", "assign 1", "assign 2", "delete 1"};
    EXPECT_EQ(log, expected);
}

}  // namespace

namespace {

TEST_F(FrameWindows, SavingAWorkspaceAsksUntilANameMayBeUsed) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvFrameWindow::WorkspaceNames names;
    names.system = {"Modelling"};
    names.user = {"Mine", "Yours"};
    window->SetWorkspaceNamesSource([&] { return names; });
    std::vector<std::string> saved;
    qvFrameWindow::WorkspaceCommands commands;
    commands.saveWorkspace = [&](const std::string& name, bool toSystem) {
        saved.push_back((toSystem ? "system " : "user ") + name);
    };
    window->SetWorkspaceCommands(commands);
    window->BuildWorkspaceMenu();

    struct Case {
        const char* what;
        int32_t value;
        bool control, alt, shift;
        std::vector<std::string> answers;  ///< "" cancels
        std::vector<int> alertAnswers;
        const char* suggested;
        const char* expected;  ///< null: nothing saved
        size_t alerts;
    };
    // Shift and Alt differ in the suggestion: with Ctrl+Alt it already reads "Sys Workspace 3",
    // while Ctrl+Shift keeps "Workspace 3" and still saves to the system. In the overwrite case
    // "Mine" is entered twice, as the first alert is answered "No" and the second agreed to.
    const Case cases[] = {
        {"a new name", 3, false, false, false, {"Fresh"}, {}, "Workspace 3", "user Fresh", 0},
        {"cancelled", 3, false, false, false, {""}, {}, "Workspace 3", nullptr, 0},
        {"a system name is refused", 3, false, false, false, {"Modelling", "Other"}, {1}, "Workspace 3", "user Other", 1},
        {"overwrite refused, then agreed", 3, false, false, false, {"Mine", "Mine"}, {2, 1}, "Workspace 3",
         "user Mine", 2},
        {"as a system workspace", 2, false, false, false, {"Shop"}, {}, "Sys Workspace 3", "system Shop", 0},
        {"Ctrl+Alt makes it a system one", 3, true, true, false, {"Shop"}, {}, "Sys Workspace 3", "system Shop", 0},
        {"Ctrl+Shift saves it as system", 3, true, false, true, {"Shop"}, {}, "Workspace 3", "system Shop", 0},
    };
    for (const Case& c : cases) {
        // The services are shared by all cases, so old prompts, alerts and unused answers have to
        // go before the counts below mean anything.
        ui.Reset();
        saved.clear();
        for (const std::string& answer : c.answers) {
            // An empty string in the table is turned into a cancelled prompt, not into an empty
            // text entered by the user.
            if (answer.empty())
                ui.QueueTextCancel();
            else
                ui.QueueTextAnswer(answer);
        }
        for (int answer : c.alertAnswers) ui.QueueAlertAnswer(answer);
        qvEvent chosen;
        chosen.id = qvFrameWindow::kWorkspaceMenuId;
        chosen.value = c.value;
        chosen.control = c.control;
        chosen.alt = c.alt;
        chosen.shift = c.shift;
        EXPECT_TRUE(window->HandleEvent(chosen)) << c.what;
        ASSERT_FALSE(ui.Prompts().empty()) << c.what;
        // Looks at the first prompt, the one that opens with the suggestion. Later prompts follow
        // a refused name.
        EXPECT_EQ(ui.Prompts().front().defaultText, c.suggested) << c.what;
        EXPECT_EQ(ui.Prompts().front().prompt, "Set workspace name:") << c.what;
        // Every queued answer must be used up: a refused name brings the prompt back, and an
        // accepted or cancelled one ends it.
        EXPECT_EQ(ui.Prompts().size(), c.answers.size()) << c.what;
        EXPECT_EQ(ui.Alerts().size(), c.alerts) << c.what;
        if (c.expected == nullptr)
            EXPECT_TRUE(saved.empty()) << c.what;
        else
            EXPECT_EQ(saved, std::vector<std::string>{c.expected}) << c.what;
        // The title must return whether the workspace was saved or the prompt was cancelled.
        EXPECT_EQ(window->WorkspaceMenu()->LabelText(), "Select") << c.what;
    }
}

TEST_F(FrameWindows, BarMenusOkAndCancelReachTheirKeeper) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    std::vector<std::string> log;
    window->SetBarMenuCommand(
        [&](int32_t menu, int32_t value) { log.push_back(std::to_string(menu) + ":" + std::to_string(value)); });
    bool changed = false;
    qvFrameWindow::CloseCommands close;
    close.accept = [&] { log.push_back("ok"); };
    // Reads the variable at the moment of the call, so the test can switch between a changed and
    // an unchanged scene without setting the commands again.
    close.sceneChanged = [&] { return changed; };
    close.close = [&] { log.push_back("close"); };
    window->SetCloseCommands(close);
    const auto send = [&](int32_t id, int32_t value) {
        qvEvent e;
        e.id = id;
        e.value = value;
        return window->HandleEvent(e);
    };
    for (int32_t menu = 1000; menu <= 6000; menu += 1000) EXPECT_TRUE(send(menu, menu + 1));
    // Between the known menu ids nothing is handled, and false leaves the event for others.
    EXPECT_FALSE(send(1500, 1));
    // Id 0 is the OK button and id 1 is Cancel.
    EXPECT_TRUE(send(0, 0));
    // Cancel without changes closes at once; with changes it asks, and "No" stays.
    EXPECT_TRUE(send(1, 0));
    EXPECT_TRUE(window->IsCancelled());
    changed = true;
    ui.QueueAlertAnswer(2);
    EXPECT_TRUE(send(1, 0));
    ui.QueueAlertAnswer(1);
    EXPECT_TRUE(send(1, 0));
    // "close" appears twice for three cancels: the one without changes and the one agreed to. The
    // "No" in between adds nothing.
    const std::vector<std::string> expected = {"1000:1001", "2000:2001", "3000:3001", "4000:4001", "5000:5001",
                                               "6000:6001", "ok",        "close",     "close"};
    EXPECT_EQ(log, expected);
    // The first cancel raised no alert, so the two here belong to the cancels made with changes.
    ASSERT_EQ(ui.Alerts().size(), 2u);
    EXPECT_NE(ui.Alerts()[0].message.find("revert to your previous scene"), std::string::npos);
}

TEST_F(FrameWindows, ButtonWorkspacesRecordAndKeepTheViewsCameras) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    qvFrameWindow::ViewLayout panel;  // the 3D panel as the double shows it
    panel.type = 4;
    panel.horizSplit = 0.3;
    panel.vertSplit = 0.6;
    panel.cameras[0] = "Front";
    panel.cameras[1] = "Top";
    panel.cameras[2] = "Left";
    panel.cameras[3] = "Camera";
    qvFrameWindow::ViewLayoutAccess access;
    // Copies out the panel as it is at the time of the call. Returning true says that there is a
    // 3D panel to ask.
    access.get = [&](qvFrameWindow::ViewLayout& out) {
        out = panel;
        return true;
    };
    std::vector<std::string> setCameras;
    // The parameter is a reference to an array of exactly four names, so cameras + 4 is its end.
    access.setCameras = [&](const std::string (&cameras)[4]) { setCameras.assign(cameras, cameras + 4); };
    window->SetViewLayoutAccess(access);
    std::unique_ptr<qvFrameTree> held;
    qvFrameWindow::WorkspaceNames names;
    names.buttons = {""};
    window->SetWorkspaceNamesSource([&] { return names; });
    qvFrameWindow::WorkspaceCommands commands;
    commands.assignButton = [&](int32_t, std::unique_ptr<qvFrameTree> tree) {
        // The tree is moved first and its name read from held, since tree is empty after the move.
        // The name must also be stored, or the next click would ask for one again instead of
        // applying.
        held = std::move(tree);
        names.buttons = {held->name};
    };
    commands.buttonWorkspace = [&](int32_t slot) { return slot == 0 ? held.get() : nullptr; };
    // Does nothing on purpose of the layout, so the cameras recorded below are set by the window
    // and not by this command.
    commands.applyButton = [](int32_t) {};
    window->SetWorkspaceCommands(commands);
    window->BuildWorkspaceMenu();
    qvEvent click;
    click.id = qvFrameWindow::kFirstWorkspaceButtonId;
    click.value = 0;

    // Assigning records the panel's views with the layout.
    ui.QueueTextAnswer("Four views");
    // The same event does two jobs: this first click finds the button empty and assigns it, and
    // the clicks in the loop apply what it holds.
    window->HandleEvent(click);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->threeDViewType, 4);
    EXPECT_DOUBLE_EQ(held->threeDHorizSplit, 0.3);
    EXPECT_DOUBLE_EQ(held->threeDVertSplit, 0.6);
    EXPECT_EQ(held->threeDCamera[3], "Camera");

    // Applying keeps the cameras; between one or two and three or four views the first two trade.
    struct Case {
        int32_t shown;
        int32_t workspace;
        bool swapped;
    };
    // Types 1 and 2 form one group, 3 and 4 the other. Going from 4 to 1 crosses over, so Front
    // and Top trade places; 4 to 3 stays inside a group. Type 0 belongs to neither, so 2 to 0
    // keeps the order.
    for (const Case& c : {Case{4, 1, true}, Case{1, 3, true}, Case{2, 4, true}, Case{4, 3, false},
                          Case{1, 2, false}, Case{2, 0, false}}) {
        panel.type = c.shown;
        held->threeDViewType = c.workspace;
        // Emptied so that four names afterwards prove the cameras were set in this round, even
        // where the order stays the same.
        setCameras.clear();
        window->HandleEvent(click);
        ASSERT_EQ(setCameras.size(), 4u);
        EXPECT_EQ(setCameras[0], c.swapped ? "Top" : "Front") << c.shown << " to " << c.workspace;
        EXPECT_EQ(setCameras[1], c.swapped ? "Front" : "Top") << c.shown << " to " << c.workspace;
        EXPECT_EQ(setCameras[2], "Left");
    }
}

}  // namespace
