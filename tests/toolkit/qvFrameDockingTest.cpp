/*
 * Runs docking operations on trees of frames and compares the resulting rectangles, then reads
 * layouts from text and checks which are accepted. A tree node is either a leaf that holds panels
 * or a split with two children, and Leaf and Split build them by hand. In the table-driven test a
 * case builds a new tree, changes it, and has Leaves flatten it to a string before the tree
 * validates itself. In the reading tests, Read feeds text to a tree whose Receiver counts accepted
 * layouts, while refusals appear as messages in the shared headless UI services, which are
 * therefore reset around each use.
 */
#include "toolkit/qvFrameTree.h"

#include "support/SceneTextStream.h"

#include "foundation/AttentionMessage.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Leaves splitDirection at its default, which is what makes the node a leaf. The panels are passed
// by value and moved into the node.
std::unique_ptr<qvFrameTreeNode> Leaf(qvRect rect, std::vector<int32_t> panels) {
    auto node = std::make_unique<qvFrameTreeNode>();
    node->frameRect = rect;
    node->panels = std::move(panels);
    return node;
}

// Direction 1 puts the children side by side and 2 stacks them, the first child being the left or
// upper one. The amount is the distance from the split's own left or top edge to the line: 300 in
// a split starting at 4 puts the line at 304. The caller must pass child rectangles that agree
// with it, as nothing is computed here. The new node takes ownership of both children.
std::unique_ptr<qvFrameTreeNode> Split(int32_t direction, qvRect rect, int32_t amount,
                                       std::unique_ptr<qvFrameTreeNode> a, std::unique_ptr<qvFrameTreeNode> b) {
    auto node = std::make_unique<qvFrameTreeNode>();
    node->splitDirection = direction;
    node->frameRect = rect;
    node->splitAmount = amount;
    node->first = std::move(a);
    node->second = std::move(b);
    return node;
}

// The layouts the cases start from; the layout area is 4, 4 .. 904, 604 unless said.
std::unique_ptr<qvFrameTreeNode> OneFrame() { return Leaf({4, 4, 996, 596}, {1}); }
std::unique_ptr<qvFrameTreeNode> TwoColumns() {
    return Split(1, {4, 4, 904, 604}, 300, Leaf({4, 4, 304, 604}, {1}), Leaf({304, 4, 904, 604}, {2}));
}
// A column beside the views over a frame, as the factory layouts have them.
std::unique_ptr<qvFrameTreeNode> ColumnBesideStack() {
    // The inner amount counts from the inner split's top, so 400 puts the stacked line at 404.
    return Split(1, {4, 4, 904, 604}, 200, Leaf({4, 4, 204, 604}, {1}),
                 Split(2, {204, 4, 904, 604}, 400, Leaf({204, 4, 904, 404}, {2}), Leaf({204, 404, 904, 604}, {3})));
}
std::unique_ptr<qvFrameTreeNode> ThreeColumns() {
    // Both amounts are 300, but the second counts from the inner split's left edge at 304, which
    // puts its line at 604.
    return Split(1, {4, 4, 904, 604}, 300, Leaf({4, 4, 304, 604}, {1}),
                 Split(1, {304, 4, 904, 604}, 300, Leaf({304, 4, 604, 604}, {2}), Leaf({604, 4, 904, 604}, {3})));
}

// Every leaf's rectangle and first panel, in tree order: "panel:left,top,right,bottom".
std::string Leaves(const qvFrameTreeNode* node) {
    if (node == nullptr) return "";
    if (node->IsLeaf()) {
        const qvRect& r = node->frameRect;
        // A leaf without panels is written as -1, so an empty frame still shows up in the result.
        return std::to_string(node->panels.empty() ? -1 : node->panels[0]) + ":" + std::to_string(r.left) + "," +
               std::to_string(r.top) + "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + " ";
    }
    return Leaves(node->first.get()) + Leaves(node->second.get());
}

// The layout is a function and not a finished tree because nodes are held by unique_ptr: the
// constant table could not give them away, and each run needs a tree of its own to change.
struct DockCase {
    const char* name;
    std::function<std::unique_ptr<qvFrameTreeNode>()> layout;
    std::function<void(qvFrameTree&)> operation;
    std::string leaves;
};

qvPoint At(int32_t x, int32_t y) { return qvPoint(x, y); }

// Grabs the lines near one point and moves all of them to another. Its fatal check leaves only
// this helper, not the test that called it, so a missed grab is reported and the case goes on to
// compare rectangles.
void DragLine(qvFrameTree& tree, qvPoint grab, qvPoint to) {
    std::vector<qvFrameTreeNode*> list;
    tree.CollectSplitLines(grab, list);
    ASSERT_FALSE(list.empty());
    for (qvFrameTreeNode* node : list) EXPECT_TRUE(node->MoveRail(to, tree));
}

// Expected numbers follow from the fractions and a minimum of 50 pixels a column. A quarter of the
// 592 high frame is 148, so the top panel ends at 152; 0.3 of 992 is 297.6, cut to 297, which
// gives 301. A new left quarter of 900 takes 225, and the old 300 column shrinks to 300 * 675 /
// 900 = 225, ending at 454. Dragging the first of three columns to 700 pushes the next line from
// 604 to 750.
const DockCase kCases[] = {
    {"top quarter of one frame", OneFrame,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kTopEdge, t.root.get(), 9, 0.25); },
     "9:4,4,996,152 1:4,152,996,596 "},
    {"bottom quarter", OneFrame,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kBottomEdge, t.root.get(), 9, 0.25); },
     "1:4,4,996,448 9:4,448,996,596 "},
    {"left 0.3", OneFrame, [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kLeftEdge, t.root.get(), 9, 0.3); },
     "9:4,4,301,596 1:301,4,996,596 "},
    {"fraction 0 is a half", OneFrame,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kRightEdge, t.root.get(), 9, 0.0); },
     "1:4,4,500,596 9:500,4,996,596 "},
    {"fraction 1 is a half", OneFrame,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kLeftEdge, t.root.get(), 9, 1.0); },
     "9:4,4,500,596 1:500,4,996,596 "},
    {"across the top of a split layout squeezes it down", TwoColumns,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kTopEdge, t.root.get(), 9, 0.5); },
     "9:4,4,904,304 1:4,304,304,604 2:304,304,904,604 "},
    {"along the left of a split layout squeezes it right", TwoColumns,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kLeftEdge, t.root.get(), 9, 0.25); },
     "9:4,4,229,604 1:229,4,454,604 2:454,4,904,604 "},
    {"beside one frame of a split", TwoColumns,
     [](qvFrameTree& t) { t.InsertPanelAtEdge(qvFrameTree::kBottomEdge, t.root->second.get(), 9, 0.5); },
     "1:4,4,304,604 2:304,4,904,304 9:304,304,904,604 "},
    {"empty frame gives its area to its sibling",
     [] { return Split(1, {4, 4, 904, 604}, 300, Leaf({4, 4, 304, 604}, {1}), Leaf({304, 4, 904, 604}, {})); },
     [](qvFrameTree& t) { EXPECT_TRUE(t.RemoveEmptyFrames()); }, "1:4,4,904,604 "},
    {"empty frame beside a split sibling",
     [] {
         return Split(1, {4, 4, 904, 604}, 300, Leaf({4, 4, 304, 604}, {}),
                      Split(2, {304, 4, 904, 604}, 300, Leaf({304, 4, 904, 304}, {2}), Leaf({304, 304, 904, 604}, {3})));
     },
     [](qvFrameTree& t) {
         // The stacked split takes over the whole area: its frames widen from 304 back to 4, while
         // its amount stays 300 because the height has not changed.
         EXPECT_TRUE(t.RemoveEmptyFrames());
         EXPECT_EQ(t.root->splitDirection, 2);
         EXPECT_EQ(t.root->splitAmount, 300);
     },
     "2:4,4,904,304 3:4,304,904,604 "},
    {"the root frame stays even when empty", [] { return Leaf({4, 4, 904, 604}, {}); },
     [](qvFrameTree& t) { EXPECT_FALSE(t.RemoveEmptyFrames()); }, "-1:4,4,904,604 "},
    {"split line drag", TwoColumns, [](qvFrameTree& t) { DragLine(t, At(305, 100), At(500, 100)); },
     "1:4,4,500,604 2:500,4,904,604 "},
    {"two columns left of a line keep it right of 104", ThreeColumns,
     [](qvFrameTree& t) { DragLine(t, At(604, 100), At(20, 100)); }, "1:4,4,54,604 2:54,4,104,604 3:104,4,904,604 "},
    {"a line pushes its neighbour at 50 pixels a column", ThreeColumns,
     [](qvFrameTree& t) { DragLine(t, At(304, 100), At(700, 100)); }, "1:4,4,700,604 2:700,4,750,604 3:750,4,904,604 "},
    {"edge drag with Ctrl stops at the minimum width", TwoColumns,
     [](qvFrameTree& t) {
         std::vector<qvFrameTreeNode*> list;
         t.CollectEdgeNodes(At(304, 300), list);
         ASSERT_EQ(list.size(), 1u);
         EXPECT_EQ(list[0]->dragEdges, 0x100u);
         qvPoint point = At(10, 300);
         // Clamping changes the shared point, here from 10 to 54, that is 4 plus the minimum of
         // 50. It runs over the whole list before anything is applied, so that all nodes move to
         // the same final point.
         for (qvFrameTreeNode* node : list) node->ClampEdgeMove(point);
         EXPECT_EQ(point.x, 54);
         for (qvFrameTreeNode* node : list) node->ApplyEdgeMove(point);
         t.DistributeRects();
     },
     "1:4,4,54,604 2:54,4,904,604 "},
    {"fit to half the size", TwoColumns,
     [](qvFrameTree& t) { t.root->FitToRect({4, 4, 454, 304}, {4, 4, 904, 604}, {4, 4, 454, 304}); },
     "1:4,4,154,304 2:154,4,454,304 "},
    {"fit scales nested splits", ThreeColumns,
     [](qvFrameTree& t) { t.root->FitToRect({4, 4, 184, 604}, {4, 4, 904, 604}, {4, 4, 184, 604}); },
     "1:4,4,64,604 2:64,4,124,604 3:124,4,184,604 "},
    {"a dragged stacked line, then a fit to a lower window", ColumnBesideStack,
     [](qvFrameTree& t) {
         // The drag makes the amount 480, and halving the height makes it 240, so the line ends at
         // 244. Scaling the amount from before the drag, 400, would give 204 instead.
         DragLine(t, At(500, 404), At(500, 484));
         t.DistributeRects();
         t.root->FitToRect({4, 4, 904, 304}, {4, 4, 904, 604}, {4, 4, 904, 304});
     },
     "1:4,4,204,304 2:204,4,904,244 3:204,244,904,304 "},
    {"a fit to a lower window, then a dragged stacked line", ColumnBesideStack,
     [](qvFrameTree& t) {
         // The reverse order: the fit halves 400 to 200, so the line must now be found at 204, and
         // the drag then puts it at 254 without any further scaling.
         t.root->FitToRect({4, 4, 904, 304}, {4, 4, 904, 604}, {4, 4, 904, 304});
         DragLine(t, At(500, 204), At(500, 254));
         t.DistributeRects();
     },
     "1:4,4,204,304 2:204,4,904,254 3:204,254,904,304 "},
    {"fit keeps a column its minimum width",
     [] { return Split(1, {4, 4, 904, 604}, 60, Leaf({4, 4, 64, 604}, {1}), Leaf({64, 4, 904, 604}, {2})); },
     [](qvFrameTree& t) { t.root->FitToRect({4, 4, 454, 604}, {4, 4, 904, 604}, {4, 4, 454, 604}); },
     "1:4,4,54,604 2:54,4,454,604 "},
};

TEST(qvFrameDocking, OperationsGiveTheExpectedRectangles) {
    for (const DockCase& c : kCases) {
        SCOPED_TRACE(c.name);
        qvFrameTree tree;
        tree.root = c.layout();
        c.operation(tree);
        EXPECT_EQ(Leaves(tree.root.get()), c.leaves);
        std::string problem;
        // Matching rectangles are not enough; the tree must also pass its own check, whose
        // explanation is printed on failure.
        EXPECT_TRUE(tree.Validate(problem)) << problem;
    }
}

TEST(qvFrameDocking, ColumnsRowsAndGrabbedLines) {
    qvFrameTree tree;
    tree.root = Split(2, {4, 4, 904, 604}, 300, ThreeColumns(), Leaf({4, 304, 904, 604}, {4}));
    // ThreeColumns builds nodes 600 high, but here they fill only the upper half. The top node is
    // cut to 304 by hand and DistributeRects then brings the nodes below it into line.
    tree.root->first->frameRect = {4, 4, 904, 304};
    tree.DistributeRects();
    // Columns add up across a side-by-side split, while a stacked one counts its wider half: three
    // above and one below give 3.
    EXPECT_EQ(tree.root->Columns(), 3);
    EXPECT_EQ(tree.root->Rows(), 2);
    EXPECT_EQ(tree.root->ColumnsLeftOf(604), 2);
    EXPECT_EQ(tree.root->ColumnsRightOf(604), 1);
    EXPECT_EQ(tree.root->RowsAbove(304), 1);
    std::vector<qvFrameTreeNode*> lines;
    // The line is at 304: a point three pixels to the right still grabs it, and one four pixels
    // away does not.
    tree.CollectSplitLines(At(307, 200), lines);
    EXPECT_EQ(lines.size(), 1u);
    lines.clear();
    tree.CollectSplitLines(At(308, 200), lines);
    EXPECT_TRUE(lines.empty());
    // Where a side-by-side line meets the stacked one, both are grabbed.
    tree.CollectSplitLines(At(304, 304), lines);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_EQ(tree.ParentOf(tree.root->first->second.get()), tree.root->first.get());
    EXPECT_EQ(tree.ParentOf(tree.root.get()), nullptr);
}

// The tree is pushed as the object being read, so the body has no opening line for it but must
// hold its closing one. Reading stops once the tree has left the stack or the text runs out, and a
// command that returns non-zero fails the test.
void Read(const std::string& body, qvFrameTree& tree) {
    tolbtest::TextStream in(body);
    in.PushObject(&tree);
    while (in.StackDepth() > 1 && in.HasInput()) ASSERT_EQ(in.ProcessNextCommand(), 0);
}

class Receiver : public qvWorkspaceReceiver {
public:
    void WorkspaceRead(qvFrameTree&) override { ++count; }
    int count = 0;
};

// The text of one node; panels or whole child nodes passed as the last argument land before its
// end line and so belong to it.
std::string Node(int direction, const char* rect, int amount, const std::string& inside) {
    return "begin qvFrameTreeNode\nSplitDirection " + std::to_string(direction) + "\nFrameRect " + rect +
           "\nSplitAmount " + std::to_string(amount) + "\n" + inside + "end qvFrameTreeNode\n";
}

TEST(qvFrameDocking, DamagedLayoutsReadFromFilesAreRefused) {
    const std::string left = Node(0, "4 4 304 604", 0, "Panel 1\n");
    const std::string right = Node(0, "304 4 904 604", 0, "Panel 2\n");
    struct Case {
        const char* name;
        std::string root;
        bool accepted;
    };
    // Apart from the first, each case breaks one rule. An amount of 5000 lies far outside a split
    // 900 wide, and in the last case the split ends at 600 while its right child reaches 904.
    const Case cases[] = {
        {"two frames", Node(1, "4 4 904 604", 300, left + right), true},
        {"a third child", Node(1, "4 4 904 604", 300, left + right + right), false},
        {"a split with one child", Node(1, "4 4 904 604", 300, left), false},
        {"a frame with a child", Node(0, "4 4 904 604", 0, left), false},
        {"an unknown direction", Node(5, "4 4 904 604", 300, left + right), false},
        {"a split line outside", Node(1, "4 4 904 604", 5000, left + right), false},
        {"a child outside its split", Node(1, "4 4 600 604", 300, left + right), false},
    };
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        Receiver receiver;
        qvFrameTree tree(&receiver);
        Read("Name \"Bad\"\n" + c.root + "end qvFrameTree\n", tree);
        // Exactly one of the two must happen: the receiver gets the layout, or one message is
        // shown.
        EXPECT_EQ(receiver.count, c.accepted ? 1 : 0);
        EXPECT_EQ(ui.Messages().size(), c.accepted ? 0u : 1u);
    }
    ui.Reset();
}

TEST(qvFrameDocking, DeeplyNestedLayoutsAreRefusedWhileRead) {
    // Far deeper than any layout: reading must neither build the chain nor run out of
    // stack when the tree goes.
    constexpr int kLevels = 20000;
    std::string text = "Name \"Deep\"\n";
    for (int i = 0; i < kLevels; ++i) text += "begin qvFrameTreeNode\nSplitDirection 1\n";
    for (int i = 0; i < kLevels; ++i) text += "end qvFrameTreeNode\n";
    text += "end qvFrameTree\n";
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    ui.Reset();
    Receiver receiver;
    {
        // The inner block destroys the tree while the test is still running, so tearing down
        // whatever chain was built is part of what is tested.
        qvFrameTree tree(&receiver);
        tolbtest::TextStream in(text);
        in.PushObject(&tree);
        // Read is not used, because it demands zero from each command and this text is to be
        // refused. The text has 60002 lines, so the limit of 80000 steps leaves room to finish but
        // ends a reader that stops advancing.
        for (int step = 0; step < 4 * kLevels && in.StackDepth() > 0 && in.HasInput(); ++step)
            (void)in.ProcessNextCommand();
        int depth = 0;
        // Walks down the first children in a loop, so that measuring a deep chain needs no stack
        // of its own.
        for (const qvFrameTreeNode* n = tree.root.get(); n != nullptr; n = n->first.get()) ++depth;
        EXPECT_LE(depth, qvFrameTree::kMaxDepth + 1);
    }
    EXPECT_EQ(receiver.count, 0);
    ui.Reset();
}

TEST(qvFrameDocking, LayoutMessagesAreAttentionMessages) {
    // Direction 0 makes the outer node a frame, and a frame may not have a child, so this layout
    // is refused each time it is read.
    const std::string bad = "Name \"Bad\"\n" + Node(0, "4 4 904 604", 0, Node(0, "4 4 304 604", 0, "")) +
                            "end qvFrameTree\n";
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    struct Case {
        const char* name;
        bool suppressed;
        bool busy;
        size_t shown;
    };
    const Case cases[] = {{"shown", false, false, 1}, {"suppressed", true, false, 0}, {"busy", false, true, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ui.Reset();
        SetAlertsSuppressed(c.suppressed);
        SetAlertBusy(c.busy);
        Receiver receiver;
        qvFrameTree tree(&receiver);
        Read(bad, tree);
        // Both switches outlive the test, so they are turned off before the fatal check below,
        // which could leave the function early. Counting afterwards also shows that a held-back
        // message does not appear once the switches are off.
        SetAlertsSuppressed(false);
        SetAlertBusy(false);
        ASSERT_EQ(ui.Messages().size(), c.shown);
        if (c.shown != 0) {
            EXPECT_EQ(ui.Messages()[0].caption, kAttentionCaption);
        }
    }
    ui.Reset();
}

}  // namespace
