/*
 * Checks how a frame tree is written as text, read back, copied at a scale and validated. Text
 * reaches a tree through a text stream on which the tree is pushed as the current object, so the
 * stream's commands fill it until its end line. The tests then look at the nodes directly or write
 * the tree again and compare. No windows are made here: trees come from text or from SetDefault,
 * and only the node data is examined.
 */
#include "toolkit/qvFrameTree.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {
std::string Write(qvFrameTree& tree) {
    tolbtest::TextStream out;
    tree.WriteBlock(out);
    return out.output;
}

// Reads the tree's block (its "begin" line given or not) into the tree.
void Read(const std::string& body, qvFrameTree& tree) {
    // An ASSERT that fails here leaves this helper but not the calling test, so the caller's own
    // checks still run on a half-read tree.
    tolbtest::TextStream in(body);
    // The tree sits on top of the stream's own entry, so the depth falls back to 1 when the tree's
    // end line pops it. The HasInput test ends the loop when that line is missing.
    in.PushObject(&tree);
    while (in.StackDepth() > 1 && in.HasInput()) ASSERT_EQ(in.ProcessNextCommand(), 0);
}

class Receiver : public qvWorkspaceReceiver {
public:
    void WorkspaceRead(qvFrameTree&) override { ++count; }
    int count = 0;
};
}  // namespace

TEST(qvFrameTree, EmptyTreeWritesItsHeaderOnly) {
    qvFrameTree tree;
    EXPECT_EQ(Write(tree),
              "begin qvFrameTree\n"
              " Name \"\"\n"
              " TreeType \"Current\"\n"
              " ThreeDPanelViewType \"Undefined\"\n"
              " ThreeDPanelHorizSplit 0.5\n"
              " ThreeDPanelVertSplit 0.5\n"
              " ThreeDPanelCamera1 \"\"\n"
              " ThreeDPanelCamera2 \"\"\n"
              " ThreeDPanelCamera3 \"\"\n"
              " ThreeDPanelCamera4 \"\"\n"
              "end qvFrameTree\n");
}

TEST(qvFrameTree, ReadsAndWritesLayouts) {
    const std::string text =
        "Name \"Two Frames\"\n TreeType \"User\"\n ThreeDPanelViewType \"Four\"\n ThreeDPanelHorizSplit 0.25\n"
        " ThreeDPanelVertSplit 0.75\n ThreeDPanelCamera1 \"dflt_cam\"\n ThreeDPanelCamera2 \"|CamTop\"\n"
        " ThreeDPanelCamera3 \"\"\n ThreeDPanelCamera4 \"\"\n"
        " begin qvFrameTreeNode\n  SplitDirection 1\n  FrameRect 4 4 996 596\n  SplitAmount 300\n"
        "  begin qvFrameTreeNode\n   SplitDirection 0\n   FrameRect 4 4 304 596\n   SplitAmount 0\n"
        "   Panel 0\n   Panel 6\n   SelectedPanel 1\n  end qvFrameTreeNode\n"
        "  begin qvFrameTreeNode\n   SplitDirection 0\n   FrameRect 304 4 996 596\n   SplitAmount 0\n"
        "   Panel 1\n   SelectedPanel 0\n  end qvFrameTreeNode\n"
        " end qvFrameTreeNode\nend qvFrameTree\n";
    Receiver receiver;
    qvFrameTree tree(&receiver);
    Read(text, tree);
    EXPECT_EQ(receiver.count, 1);
    EXPECT_EQ(tree.treeType, qvFrameTree::kUser);
    EXPECT_EQ(tree.threeDViewType, 4);
    ASSERT_NE(tree.root, nullptr);
    ASSERT_NE(tree.root->second, nullptr);
    EXPECT_EQ(tree.root->first->panels, (std::vector<int32_t>{0, 6}));
    EXPECT_TRUE(tree.ContainsPanel(6));
    EXPECT_FALSE(tree.ContainsPanel(5));
    // x 500 lies right of the split line at 304, so the search descends into the second child,
    // which spans 304 to 996.
    EXPECT_EQ(tree.FindNodeAt(qvPoint(500, 100)), tree.root->second.get());
    EXPECT_EQ(tree.FindNodeAt(qvPoint(2000, 100)), nullptr);
    tree.threeDHorizSplit = 0.25;
    // The text starts at Name without its begin line or leading space, so both are put in front.
    // The rest must match character for character, numbers included.
    EXPECT_EQ(Write(tree), "begin qvFrameTree\n " + text.substr(0, text.size()));
}

TEST(qvFrameTree, UnknownWordsNegativeAmountsAndExtraChildren) {
    qvFrameTree tree;
    // The node gets three children but has two places. The first keeps panel 1, and the third
    // replaces the second, so panel 2 is lost and panel 3 remains.
    Read("TreeType \"Sideways\"\nThreeDPanelViewType \"Nine\"\nbegin qvFrameTreeNode\nSplitDirection 2\n"
         "SplitAmount -7\nbegin qvFrameTreeNode\nPanel 1\nend qvFrameTreeNode\n"
         "begin qvFrameTreeNode\nPanel 2\nend qvFrameTreeNode\nbegin qvFrameTreeNode\nPanel 3\nend qvFrameTreeNode\n"
         "end qvFrameTreeNode\nend qvFrameTree\n",
         tree);
    EXPECT_EQ(tree.treeType, 0);
    EXPECT_EQ(tree.threeDViewType, 0);
    ASSERT_NE(tree.root, nullptr);
    // The -7 read from the text ends up as 0, so a negative amount never reaches the layout.
    EXPECT_EQ(tree.root->splitAmount, 0);
    EXPECT_EQ(tree.root->first->panels, (std::vector<int32_t>{1}));
    EXPECT_EQ(tree.root->second->panels, (std::vector<int32_t>{3}));
    EXPECT_NE(Write(tree).find("ThreeDPanelViewType \"Undefined\""), std::string::npos);
}

TEST(qvFrameTree, ScaledCopySnapsNearEdges) {
    qvFrameTree tree;
    tree.SetDefault(3, qvRect(0, 0, 100, 100));
    ASSERT_EQ(tree.root->panels.size(), 3u);
    EXPECT_EQ(tree.root->splitAmount, 50);
    struct Case {
        int32_t right;
        int32_t expected;
    } const cases[] = {{97, 100}, {95, 95}, {100, 100}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.right);
        tree.root->frameRect = qvRect(0, 0, c.right, 100);
        qvFrameTree copy(tree, 1.0, 1.0, qvRect(0, 0, 100, 100));
        EXPECT_EQ(copy.root->frameRect.right, c.expected);
        EXPECT_EQ(copy.root->panels, tree.root->panels);
    }
    // Scaling by 2 across and 1 down takes left 10 to 20 and right 50 to 100. The amount stays 50;
    // scaled by x it would have become 100.
    tree.root->frameRect = qvRect(10, 0, 50, 100);
    qvFrameTree doubled(tree, 2.0, 1.0, qvRect(0, 0, 100, 100));
    EXPECT_EQ(doubled.root->frameRect.left, 20);
    EXPECT_EQ(doubled.root->frameRect.right, 100);  // 100 is the origin's right edge
    EXPECT_EQ(doubled.root->splitAmount, 50);       // a leaf's amount scales by y
}

// Layouts from damaged workspace files with edges two billion pixels out or split amounts at
// the 32-bit limit: the check refuses them without overflowing, and a scaled copy (as
// applying a layout makes) stops at the limits instead of wrapping.
TEST(qvFrameTree, FarEdgesAndHugeAmountsAreRefusedAndCopiedSafely) {
    struct Case {
        const char* name;
        qvRect rect;
        int32_t splitAmount;
        const char* problem;  // null for a layout the check accepts
    };
    // The first rectangle spans 4000000000 pixels, more than the 2147483647 a 32-bit value holds,
    // and the amount in the third case sits exactly at that limit.
    const Case cases[] = {
        {"edges two billion either side", qvRect(-2000000000, -2000000000, 2000000000, 2000000000), 10,
         "a frame lies beyond any screen"},
        {"a far right edge", qvRect(0, 0, 2000000000, 100), 10, "a frame lies beyond any screen"},
        {"a leaf's amount at the limit", qvRect(0, 0, 100, 100), 2147483647, "a split line lies outside its split"},
        {"an ordinary frame", qvRect(0, 0, 100, 100), 50, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        qvFrameTree tree;
        tree.SetDefault(1, c.rect);
        tree.root->splitAmount = c.splitAmount;
        std::string problem;
        EXPECT_EQ(tree.Validate(problem), c.problem == nullptr);
        // An accepted layout must leave the text empty, as no problem was found.
        EXPECT_EQ(problem, c.problem != nullptr ? c.problem : "");
        EXPECT_GE(c.rect.GetWidth(), 0) << "a span beyond 32 bits reads as the largest one";
        // A factor of 3 pushes the far edges and the limit amount past 32 bits. Wrapped values
        // could change sign, which the order of the edges and the sign of the amount would show.
        qvFrameTree copy(tree, 3.0, 3.0, qvRect(0, 0, 100, 100));
        EXPECT_LE(copy.root->frameRect.left, copy.root->frameRect.right);
        EXPECT_GE(copy.root->splitAmount, 0);
    }
}
