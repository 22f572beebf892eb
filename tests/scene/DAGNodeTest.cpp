/*
 * Checks how scene nodes hang together: parents and children, world placement, inherited flags,
 * bounds, hit tests, deletion, and the text form a node is written to and read from. A test builds
 * a small scene, changes parents or transforms, and compares world points, child order or text
 * with values worked out by hand. Nodes on the stack are declared after their scene, so they are
 * destroyed before it, and that order must be kept. Joining a parent keeps a node's world place by
 * rewriting its local values, so tests that need certain local values set them after SetParent.
 */
#include "scene/DAGNode.h"

#include "scene/Group.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using tolbtest::ReadOutcome;
using tolbtest::ReadText;
using scenetest::TestMaterial;
using scenetest::TestNode;

namespace {

// Matrix elements and stored values go through sin/cos of degrees with pi taken as
// 3.1415927 and through a decomposition; 1e-6 is far above that noise.
constexpr double kTolerance = 1e-6;

// Compares axis by axis, so a failure names the coordinate that is off, and all three are checked
// even when the first one fails.
void ExpectPoint(const Point3& actual, double x, double y, double z) {
    EXPECT_NEAR(actual.x, x, kTolerance);
    EXPECT_NEAR(actual.y, y, kTolerance);
    EXPECT_NEAR(actual.z, z, kTolerance);
}

// Sends the local zero point through the world matrix, which gives the spot where the node's own
// origin lands after its parents' transforms.
Point3 WorldOrigin(DAGNode& node) {
    Point3 p;
    TransformPoint3(p, node.GetWorldMatrix(), Point3{});
    return p;
}

// Returns a vector because the order of children is part of what the tests check.
std::vector<std::string> ChildNames(const DAGNode& node) {
    std::vector<std::string> names;
    for (const NameRef& ref : node.GetChildRefs()) names.push_back(ref.Name());
    return names;
}

TEST(DAGNode, NewNodesHangUnderTheRoot) {
    SceneX scene;
    ASSERT_NE(scene.GetRoot(), nullptr);
    EXPECT_STREQ(scene.GetRoot()->GetName(), "root");
    EXPECT_EQ(scene.GetRoot()->CountChildren(false), 0);
    TestNode a(scene, "a");
    Group g(scene, "g");
    EXPECT_EQ(a.GetParent(), scene.GetRoot());
    // Plain nodes and groups share one child list under the root, in order of creation.
    EXPECT_EQ(ChildNames(*scene.GetRoot()), (std::vector<std::string>{"a", "g"}));
    EXPECT_EQ(a.Flags(), 0x1110u);
    EXPECT_STREQ(a.GetLocalTransform().GetTransformOrder(), "trs");
    EXPECT_STREQ(a.GetLocalTransform().GetRotateOrder(), "xyz");
}

TEST(DAGNode, ReparentingKeepsWorldPlacement) {
    SceneX scene;
    Group parent(scene, "parent");
    // The parent is given a turn, a scale and a move together, so a mistake in the order of
    // combining them would shift the child's world point.
    parent.GetLocalTransform().SetTranslate({10, 0, 0});
    parent.GetLocalTransform().SetRotate({0, 0, 90});
    parent.GetLocalTransform().SetScale({2, 2, 2});
    TestNode child(scene, "child");
    ASSERT_TRUE(child.SetParent(parent.GetNameRef()));
    // Leaving the root kept the child's world place; set its local values afterwards.
    child.GetLocalTransform().Reset();
    child.GetLocalTransform().SetTranslate({1, 0, 0});
    // By hand: (1,0,0) scaled by 2 is (2,0,0), turned 90 degrees about z is (0,2,0),
    // moved by (10,0,0) is (10,2,0).
    ExpectPoint(WorldOrigin(child), 10, 2, 0);
    // Taken as a copy, so that it still holds the old matrix after the child has moved to another
    // parent.
    Matrix4 before = child.GetWorldMatrix();

    ASSERT_TRUE(child.SetParentByName("root"));
    ExpectPoint(WorldOrigin(child), 10, 2, 0);
    const Matrix4& after = child.GetWorldMatrix();
    // The origin alone would not reveal a lost turn or scale, so all sixteen elements are
    // compared.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(after.m[i][j], before.m[i][j], kTolerance) << i << "," << j;
    ExpectPoint(child.GetLocalTransform().GetTranslate(), 10, 2, 0);
    // The angles come from a pattern search that stops once the squared matrix error is
    // below 1e-6, i.e. within about 0.06 degrees.
    Point3 angles = child.GetLocalTransform().GetRotate();
    // The allowance follows from the search's stopping point: a squared error of 1e-6 is an error
    // of 0.001, and 0.001 radians is about 0.057 degrees.
    EXPECT_NEAR(angles.x, 0, 0.06);
    EXPECT_NEAR(angles.y, 0, 0.06);
    EXPECT_NEAR(angles.z, 90, 0.06);
    ExpectPoint(child.GetLocalTransform().GetScale(), 2, 2, 2);
    EXPECT_EQ(parent.CountChildren(false), 0);
}

TEST(DAGNode, MovingToTheRootAddsTheParentsTranslation) {
    SceneX scene;
    Group parent(scene, "parent");
    TestNode child(scene, "child");
    child.SetParent(parent.GetNameRef());
    // The parent moves only after the child has joined, so the child is carried along. Its local
    // (1,2,3) is then (11,2,3) in the world, and that becomes its local value under the
    // untransformed root.
    parent.GetLocalTransform().SetTranslate({10, 0, 0});
    child.GetLocalTransform().SetTranslate({1, 2, 3});
    child.SetParentByName("root");
    ExpectPoint(child.GetLocalTransform().GetTranslate(), 11, 2, 3);
}

TEST(DAGNode, ReparentingUnderTheSameParentMovesToTheEnd) {
    SceneX scene;
    Group parent(scene, "p");
    TestNode a(scene, "a");
    TestNode b(scene, "b");
    a.SetParent(parent.GetNameRef());
    b.SetParent(parent.GetNameRef());
    // A value with many digits, so that a needless trip through matrices and back would be likely
    // to disturb it.
    a.GetLocalTransform().SetTranslate({0.1234567, 0, 0});
    ASSERT_TRUE(a.SetParent(parent.GetNameRef()));
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"b", "a"}));
    EXPECT_FALSE(a.GetLocalTransform().ValuesStale()) << "the stored values are untouched";
    // Compared exactly and not within the tolerance: joining the parent a node already has must
    // only reorder the list, without recomputing the transform.
    EXPECT_EQ(a.GetLocalTransform().GetTranslate().x, 0.1234567);
}

TEST(DAGNode, RefusedParents) {
    SceneX scene;
    Group top(scene, "top");
    Group middle(scene, "middle");
    TestNode leaf(scene, "leaf");
    TestMaterial material(scene, "gold");
    // Builds root, top, middle, leaf as one chain, so "leaf" is a grandchild of "top" and the
    // ancestor check has to look further than one level.
    middle.SetParent(top.GetNameRef());
    leaf.SetParent(middle.GetNameRef());
    struct Case {
        const char* label;
        DAGNode* node;
        const char* newParent;
    };
    // The cases share one tree. A refusal that changed something would also upset the cases after
    // it.
    const Case kCases[] = {
        {"itself", &top, "top"},
        {"its child", &top, "middle"},
        {"its grandchild", &top, "leaf"},
        {"a member that is not a node", &leaf, "gold"},
        {"an unbound name", &leaf, "nobody"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        DAGNode* parentBefore = c.node->GetParent();
        EXPECT_FALSE(c.node->SetParentByName(c.newParent));
        EXPECT_EQ(c.node->GetParent(), parentBefore);
    }
    // The hierarchy is unchanged and its matrices are finite walks.
    EXPECT_EQ(scene.GetRoot()->CountChildren(true), 3);
    ExpectPoint(WorldOrigin(leaf), 0, 0, 0);
}

TEST(DAGNode, CountChildren) {
    SceneX scene;
    Group n(scene, "n");
    Group a(scene, "a");
    Group b(scene, "b");
    a.SetParent(n.GetNameRef());
    b.SetParent(n.GetNameRef());
    // Declared after the scene and the groups, so the grandchildren are destroyed before the nodes
    // they hang under.
    std::vector<std::unique_ptr<TestNode>> grandchildren;
    for (const char* name : {"b1", "b2", "b3"}) {
        grandchildren.push_back(std::make_unique<TestNode>(scene, name));
        grandchildren.back()->SetParent(b.GetNameRef());
    }
    EXPECT_EQ(n.CountChildren(false), 2);
    // The two direct children "a" and "b" plus the three under "b" make five; the node itself is
    // not counted.
    EXPECT_EQ(n.CountChildren(true), 5);

    NameRefArray pre;
    // The returned 2 equals the number of direct children, although the array receives all five
    // descendants. Use the array's size when the full number is needed.
    EXPECT_EQ(n.CollectDescendants(pre, false), 2);
    NameRefArray post;
    // With true a parent follows its children, so "b" comes after "b1", "b2" and "b3"; with false
    // it comes before them.
    n.CollectDescendants(post, true);
    std::vector<std::string> preNames;
    std::vector<std::string> postNames;
    for (const NameRef& r : pre) preNames.push_back(r.Name());
    for (const NameRef& r : post) postNames.push_back(r.Name());
    EXPECT_EQ(preNames, (std::vector<std::string>{"a", "b", "b1", "b2", "b3"}));
    EXPECT_EQ(postNames, (std::vector<std::string>{"a", "b1", "b2", "b3", "b"}));
}

// The boolean argument asks for the ancestors to be considered as well. One hidden ancestor hides
// the node and one locked ancestor locks it, while the node's own flags stay as they were. The
// root is left out of both rules.
TEST(DAGNode, InheritedFlags) {
    SceneX scene;
    Group outer(scene, "outer");
    Group inner(scene, "inner");
    TestNode node(scene, "node");
    inner.SetParent(outer.GetNameRef());
    node.SetParent(inner.GetNameRef());

    EXPECT_TRUE(node.IsVisible(true));
    scene.GetRoot()->SetVisible(false);
    EXPECT_TRUE(node.IsVisible(true)) << "the root's own flags never count";
    outer.SetVisible(false);
    EXPECT_FALSE(node.IsVisible(true));
    EXPECT_TRUE(node.IsVisible(false));
    EXPECT_FALSE(node.IsDrawable());

    EXPECT_FALSE(node.IsLocked(true));
    scene.GetRoot()->SetLocked(true);
    EXPECT_FALSE(node.IsLocked(true));
    outer.SetLocked(true);
    EXPECT_TRUE(node.IsLocked(true));
    EXPECT_FALSE(node.IsLocked(false));

    // Makes "outer" visible again so that the suppressed flag alone can account for the next
    // change. "outer" is still locked here, which does not keep the node from being drawable.
    outer.SetVisible(true);
    EXPECT_TRUE(node.IsDrawable());
    node.SetFlags(DAGNode::kFlagSuppressed, true);
    EXPECT_FALSE(node.IsDrawable());
    // Suppression affects drawing only; the visibility flags along the chain still say visible.
    EXPECT_TRUE(node.IsVisibleWithParents());
}

TEST(BoundingBox, IntersectsSegment) {
    struct Case {
        const char* label;
        Point3 start;
        Point3 end;
        bool hit;
    };
    // The test is of a segment, not an endless line: "stops short" ends at x = -0.5, before the
    // box begins at 0. Touching counts as a hit, as with the end on the face x = 0, and so does a
    // segment wholly inside that crosses no face.
    const Case kCases[] = {
        {"through", {-1, 0.5, 0.5}, {2, 0.5, 0.5}, true},
        {"above", {-1, 2, 0.5}, {2, 2, 0.5}, false},
        {"stops short", {-1, 0.5, 0.5}, {-0.5, 0.5, 0.5}, false},
        {"ends on the face", {-1, 0.5, 0.5}, {0, 0.5, 0.5}, true},
        {"along an edge", {0, 0, -1}, {0, 0, 2}, true},
        {"diagonal miss", {2, -1, 0.5}, {3, 1, 0.5}, false},
        {"inside", {0.2, 0.2, 0.2}, {0.3, 0.3, 0.3}, true},
        {"parallel outside", {-1, 1.5, 0.5}, {2, 1.5, 0.5}, false},
    };
    // The values are pairs of minimum and maximum for x, y and z in turn.
    BoundingBox unit{0, 1, 0, 1, 0, 1};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(unit.IntersectsSegment(c.start, c.end), c.hit);
    }
}

TEST(DAGNode, HitTestRayOfBareNode) {
    SceneX scene;
    TestNode node(scene, "n");
    node.GetLocalTransform().SetTranslate({5, 0, 0});
    // With no box set by the test, a ray that passes exactly through the node's world position
    // still hits. The ray's points are given in world space.
    EXPECT_TRUE(node.HitTestRay({5, -1, 0}, {5, 1, 0}));
    EXPECT_FALSE(node.HitTestRay({0, -1, 0}, {0, 1, 0}));
    // Around the node at x = 5 this box covers 4 to 6 in the world, so the ray at x = 4.5 hits and
    // the one at 3.5 misses.
    node.box = BoundingBox{-1, 1, -1, 1, -1, 1};
    EXPECT_TRUE(node.HitTestRay({4.5, -3, 0.5}, {4.5, 3, 0.5}));
    EXPECT_FALSE(node.HitTestRay({3.5, -3, 0.5}, {3.5, 3, 0.5}));
}

TEST(DAGNode, WorldBoundsFollowTheGroup) {
    SceneX scene;
    Group group(scene, "g");
    TestNode node(scene, "n");
    node.SetParent(group.GetNameRef());
    node.box = BoundingBox{0, 1, 0, 2, 0, 3};
    BoundingBox box;
    // Asks once before the group moves, so bounds or matrices kept from this call would make the
    // later checks fail.
    node.GetWorldBounds(box);
    EXPECT_DOUBLE_EQ(box.maxY, 2);
    group.GetLocalTransform().SetTranslate({10, 20, 30});
    node.GetWorldBounds(box);
    EXPECT_NEAR(box.minX, 10, kTolerance);
    EXPECT_NEAR(box.maxX, 11, kTolerance);
    EXPECT_NEAR(box.minY, 20, kTolerance);
    EXPECT_NEAR(box.maxY, 22, kTolerance);
    EXPECT_NEAR(box.minZ, 30, kTolerance);
    EXPECT_NEAR(box.maxZ, 33, kTolerance);
    // Turned 90 degrees about z: x' = -y, y' = x.
    group.GetLocalTransform().SetRotate({0, 0, 90});
    // With y from 0 to 2, the world x is 10 - y, which runs from 8 to 10. With x from 0 to 1, the
    // world y is 20 + x, from 20 to 21. The minimum and maximum must therefore be taken again
    // after the turn.
    node.GetWorldBounds(box);
    EXPECT_NEAR(box.minX, 8, kTolerance);
    EXPECT_NEAR(box.maxX, 10, kTolerance);
    EXPECT_NEAR(box.minY, 20, kTolerance);
    EXPECT_NEAR(box.maxY, 21, kTolerance);
}

TEST(DAGNode, DeletingAGroupHandsChildrenToItsParent) {
    SceneX scene;
    // Created with new, unlike the nodes on the stack, because DeleteMember removes it before the
    // test ends. The pointer must not be used after that call.
    auto* group = new Group(scene, "g");
    group->GetLocalTransform().SetTranslate({3, 4, 5});
    TestNode a(scene, "a");
    TestNode b(scene, "b");
    a.SetParent(group->GetNameRef());
    b.SetParent(group->GetNameRef());
    // Joining the group kept their world places; give them local ones.
    a.GetLocalTransform().SetTranslate({1, 0, 0});
    b.GetLocalTransform().SetTranslate({0, 0, 0});
    scene.DeleteMember(group);
    EXPECT_EQ(scene.FindGroup("g"), nullptr);
    EXPECT_EQ(a.GetParent(), scene.GetRoot());
    EXPECT_EQ(b.GetParent(), scene.GetRoot());
    ExpectPoint(WorldOrigin(a), 4, 4, 5);
    ExpectPoint(WorldOrigin(b), 3, 4, 5);
    EXPECT_EQ(scene.GetRoot()->CountChildren(false), 2);
}

TEST(DAGNode, CenterPivotOnChildren) {
    SceneX scene;
    Group group(scene, "g");
    // A group without children has nothing to centre on and reports -1.
    EXPECT_EQ(group.CenterPivotOnChildren(false), -1);
    TestNode node(scene, "n");
    node.SetParent(group.GetNameRef());
    node.box = BoundingBox{2, 4, 0, 2, 6, 8};
    // Moved after the node has joined, so the node's box, centred on (3,1,7), is carried to
    // (4,1,7) in the world.
    group.GetLocalTransform().SetTranslate({1, 0, 0});
    Point3 before = WorldOrigin(node);
    ASSERT_EQ(group.CenterPivotOnChildren(true), 0);
    // World centre (4, 1, 7) in the group's frame is (3, 1, 7); z flattened.
    ExpectPoint(group.GetLocalTransform().GetOrigin(), 3, 1, 0);
    // Moving the pivot must not shift what hangs under the group, so the child's world origin is
    // compared with the one taken before.
    Point3 after = WorldOrigin(node);
    ExpectPoint(after, before.x, before.y, before.z);
}

// Scene text of a node.

TEST(DAGNodeText, WritesItsBody) {
    SceneX scene;
    // The quotes in the name check that the writer escapes them in the "parent" line.
    Group parent(scene, "Arm \"L\"");
    Group node(scene, "Hand");
    node.SetParent(parent.GetNameRef());
    node.SetLocked(true);
    // No line of the expected text mentions this flag, and "vis" is still written as 1:
    // suppression is not saved.
    node.SetFlags(DAGNode::kFlagSuppressed, true);
    node.GetLocalTransform().SetTranslate({1.5, -2, 0});
    node.GetLocalTransform().SetRotateOrder("zyx");
    const std::string expected =
        "begin Group\n"
        " name \"Hand\"\n"
        " vis 1\n"
        " solo 0\n"
        " solo_ghost 0\n"
        " locked 1\n"
        " editor_vis 1\n"
        " editor_solo 0\n"
        " editor_solo_ghost 0\n"
        " open_hierarchy 1\n"
        " link_children 0\n"
        " translate 1.500000 -2.000000 0.000000\n"
        " rotate 0.000000 0.000000 0.000000\n"
        " rotateOrder zyx\n"
        " scale 1.000000 1.000000 1.000000\n"
        " origin 0.000000 0.000000 0.000000\n"
        " parent \"Arm \\\"L\\\"\"\n"
        "end Group\n";
    EXPECT_EQ(tolbtest::WriteText(node), expected);
}

TEST(DAGNodeText, ReadsKeys) {
    SceneX scene;
    Group parent(scene, "P");
    Group node(scene, "auto");
    // Switches are given both as digits and as on/off, and "enabled" clears the visible flag that
    // a new node starts with. Keys may be left out: the editor visibility and the transform order
    // have no line here and keep their values.
    ReadOutcome outcome = ReadText(node,
                                   "begin Group\n name \"N\"\n enabled 0\n solo on\n link_children 1\n"
                                   " open_hierarchy off\n translate 1 2 3\n rotate 0 90 0\n rotateOrder zxy\n"
                                   " scale 2 2 2\n origin 0.5 0 0\n parent \"P\"\nend Group\n");
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_STREQ(node.GetName(), "N");
    EXPECT_EQ(node.Flags(), DAGNode::kFlagEditorVisible | DAGNode::kFlagSolo | DAGNode::kFlagLinkChildren);
    ExpectPoint(node.GetLocalTransform().GetTranslate(), 1, 2, 3);
    ExpectPoint(node.GetLocalTransform().GetRotate(), 0, 90, 0);
    ExpectPoint(node.GetLocalTransform().GetScale(), 2, 2, 2);
    ExpectPoint(node.GetLocalTransform().GetOrigin(), 0.5, 0, 0);
    EXPECT_STREQ(node.GetLocalTransform().GetRotateOrder(), "zxy");
    EXPECT_STREQ(node.GetLocalTransform().GetTransformOrder(), "trs");
    EXPECT_EQ(node.GetParent(), &parent);
    // The node was created as "auto" and renamed by the text, and its parent's child list must
    // show the new name.
    EXPECT_EQ(ChildNames(parent), (std::vector<std::string>{"N"}));
}

// A line whose value cannot be read is reported and leaves its field as it was.
TEST(DAGNodeText, UnreadableValuesAreReportedAndIgnored) {
    struct Case {
        const char* label;
        const char* line;
    };
    // "translate 1 abc 3" starts with a readable number, so it shows that a line is applied whole
    // or not at all. "yes" is no valid switch value, although "on" is.
    const Case kCases[] = {
        {"translate word", "translate 1 abc 3\n"},
        {"rotate short", "rotate 5\n"},
        {"scale empty", "scale\n"},
        {"origin text", "origin x y z\n"},
        {"vis word", "vis maybe\n"},
        {"solo word", "solo yes\n"},
        {"parent missing", "parent\n"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        Group node(scene, "n");
        // Values unlike the defaults are set first, so that a reset counts as a failure just as a
        // partial write does.
        node.GetLocalTransform().SetTranslate({7, 8, 9});
        node.GetLocalTransform().SetRotate({10, 20, 30});
        node.GetLocalTransform().SetScale({1, 2, 3});
        node.GetLocalTransform().SetOrigin({4, 5, 6});
        uint32_t flags = node.Flags();
        ReadOutcome outcome = ReadText(node, c.line);
        EXPECT_EQ(outcome.failures, 1);
        // Stops the test here if there is no message, because front() on an empty container is
        // undefined.
        ASSERT_FALSE(outcome.messages.empty());
        EXPECT_NE(outcome.messages.front().find("Error processing scene command"), std::string::npos)
            << outcome.messages.front();
        ExpectPoint(node.GetLocalTransform().GetTranslate(), 7, 8, 9);
        ExpectPoint(node.GetLocalTransform().GetRotate(), 10, 20, 30);
        ExpectPoint(node.GetLocalTransform().GetScale(), 1, 2, 3);
        ExpectPoint(node.GetLocalTransform().GetOrigin(), 4, 5, 6);
        EXPECT_EQ(node.Flags(), flags);
        EXPECT_EQ(node.GetParent(), scene.GetRoot());
    }
}

TEST(DAGNodeText, EmptyRotateOrderKeepsTheOrder) {
    SceneX scene;
    Group node(scene, "n");
    // Differs from the "xyz" a new node has, so falling back to the default would be noticed.
    node.GetLocalTransform().SetRotateOrder("zyx");
    ReadOutcome outcome = ReadText(node, "rotateOrder \"\"\n");
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_STREQ(node.GetLocalTransform().GetRotateOrder(), "zyx");
}

// "parent" lines: an unread parent is ignored; a cycle or a non-node is refused.
TEST(DAGNodeText, ParentLines) {
    struct Case {
        const char* label;
        const char* reader;  ///< the node that reads the line
        const char* line;
        int failures;
        const char* expectedParent;
    };
    // Lines naming an unread parent or the node itself are passed over without a failure, unlike
    // SetParentByName, which returns false for both. Cycles and non-nodes count as one failure. In
    // all of these the old parent stays.
    const Case kCases[] = {
        {"unread parent", "c", "parent \"later\"\n", 0, "b"},
        {"itself", "c", "parent \"c\"\n", 0, "b"},
        {"current parent", "c", "parent \"b\"\n", 0, "b"},
        {"another node", "c", "parent \"a\"\n", 0, "a"},
        {"its child closes a cycle", "a", "parent \"b\"\n", 1, "root"},
        {"its grandchild closes a cycle", "a", "parent \"c\"\n", 1, "root"},
        {"not a node", "c", "parent \"gold\"\n", 1, "b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        Group a(scene, "a");
        Group b(scene, "b");
        Group cNode(scene, "c");
        TestMaterial gold(scene, "gold");
        // The chain is a, b, c under the root, so a "parent" line read by "a" that names "b" or
        // "c" would close a loop.
        b.SetParent(a.GetNameRef());
        cNode.SetParent(b.GetNameRef());
        DAGNode* reader = scene.FindGroup(c.reader);
        ReadOutcome outcome = ReadText(*reader, c.line);
        EXPECT_EQ(outcome.failures, c.failures);
        ASSERT_NE(reader->GetParent(), nullptr);
        EXPECT_STREQ(reader->GetParent()->GetName(), c.expectedParent);
        // Whatever was refused, the world matrices are still reachable.
        ExpectPoint(WorldOrigin(cNode), 0, 0, 0);
        // The count is three even where "c" has moved from "b" to "a", since a change of parent
        // must neither lose nor double a node.
        EXPECT_EQ(scene.GetRoot()->CountChildren(true), 3);
    }
}

}  // namespace
