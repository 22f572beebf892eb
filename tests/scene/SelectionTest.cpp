/*
 * Checks how the scene's selection list reacts to selecting, toggling, adding, reordering,
 * clearing and deleting. The fixture holds one scene and one string log; objects made through its
 * helper write "+name " or "-name " there as they enter or leave the selection. A test can
 * therefore compare the order of the selected names and the notices sent. Several tests empty the
 * log after their set-up, so that the comparison covers just the calls that follow.
 */
#include "scene/SceneX.h"

#include "scene/Group.h"
#include "scene/Root.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using scenetest::TestNode;
using scenetest::TestObject;

namespace {

// Index 0 is the front of the selection, the primary member, so comparing the whole vector checks
// order, count and primary at once.
std::vector<std::string> SelectedNames(const SceneX& scene) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) names.push_back(scene.GetSelected(i)->GetName());
    return names;
}

using Names = std::vector<std::string>;

// A scene of objects owned by the scene, with one notice log.
class SelectionTest : public ::testing::Test {
protected:
    // The object is allocated here and then belongs to the scene, so tests don't delete it. The
    // parent is attached through its name reference, not its pointer.
    TestObject* Object(const char* name, DAGNode* parent = nullptr) {
        auto* object = new TestObject(scene, name, &log);
        if (parent != nullptr) object->SetParent(parent->GetNameRef());
        return object;
    }

    SceneX scene;
    std::string log;
};

TEST_F(SelectionTest, PartStandsForItsSelectableObject) {
    TestObject* flag = Object("Flag");
    TestObject* pole = Object("Pole1", flag);
    // With the selectable bit cleared, a pick of the pole climbs to its parent object, Flag.
    pole->state &= ~TestObject::kSelectable;
    scene.SelectOnly(pole, true);
    EXPECT_EQ(SelectedNames(scene), Names{"Flag"});
    // One notice in all: the pole that was passed in gets none of its own.
    EXPECT_EQ(log, "+Flag ");
    EXPECT_TRUE(flag->IsFirstSelected());
    EXPECT_FALSE(pole->IsSelected());
}

TEST_F(SelectionTest, PartUnderANonObjectStandsForItself) {
    auto* group = new Group(scene, "g");
    TestObject* part = Object("part", group);
    // Clearing the state makes the part unselectable, but its parent is a group and not an object,
    // so there is nothing to climb to and the part itself is returned.
    part->state = 0;
    EXPECT_EQ(scene.SelectableAncestor(part), part);
}

TEST_F(SelectionTest, LightsGetNoNotices) {
    TestObject* cube = Object("Cube");
    auto* light = new TestNode(scene, "Key", kKindLight, "LightX");
    scene.SelectOnly(cube, true);
    log.clear();
    scene.SelectOnly(light, true);
    EXPECT_EQ(SelectedNames(scene), Names{"Key"});
    // The cube's removal is logged, while the light's arrival adds nothing.
    EXPECT_EQ(log, "-Cube ");
}

TEST_F(SelectionTest, ToggleTwiceRestores) {
    TestObject* a = Object("a");
    TestObject* b = Object("b");
    scene.SelectOnly(a, true);
    log.clear();
    scene.ToggleSelection(b, true);
    // A toggled-in member goes to the end, so "a" stays primary.
    EXPECT_EQ(SelectedNames(scene), (Names{"a", "b"}));
    scene.ToggleSelection(b, true);
    EXPECT_EQ(SelectedNames(scene), Names{"a"});
    EXPECT_EQ(log, "+b -b ");
}

TEST_F(SelectionTest, AddAndMakePrimary) {
    TestObject* first = Object("first");
    TestObject* second = Object("second");
    TestObject* third = Object("third");
    scene.AddToSelection(first, true, true, true);
    scene.AddToSelection(second, true, true, true);
    scene.AddToSelection(third, true, true, true);
    log.clear();
    // Adding a member that is already selected neither moves it nor notifies it again.
    scene.AddToSelection(second, true, true, true);
    EXPECT_EQ(SelectedNames(scene), (Names{"first", "second", "third"}));
    EXPECT_EQ(log, "");
    scene.MakePrimarySelection(third);
    // The chosen member moves to the front and the others keep their relative order.
    EXPECT_EQ(SelectedNames(scene), (Names{"third", "first", "second"}));
    EXPECT_EQ(log, "") << "reordering sends no notices";
    scene.BringToFrontOfSelection(second);
    EXPECT_EQ(SelectedNames(scene), (Names{"second", "third", "first"}));
    scene.ClearSelection(true);
    EXPECT_EQ(scene.SelectionCount(), 0);
    // Clearing notifies from front to back, in the order the reordering left.
    EXPECT_EQ(log, "-second -third -first ");
}

TEST_F(SelectionTest, BringToFrontOfAPartMovesItsAncestor) {
    TestObject* flag = Object("Flag");
    TestObject* pole = Object("Pole", flag);
    TestObject* other = Object("Other");
    pole->state = 0;
    scene.AddToSelection(other, true, false, false);
    scene.AddToSelection(flag, true, false, false);
    // The pole is not selectable, so Flag moves in its place, from second to first.
    scene.BringToFrontOfSelection(pole);
    EXPECT_EQ(SelectedNames(scene), (Names{"Flag", "Other"}));
}

TEST_F(SelectionTest, FragmentPromotesToItsParent) {
    TestObject* vase = Object("Vase");
    // The promotion depends on this flag of the parent; the second half of the test turns it off.
    vase->SetFlags(DAGNode::kFlagLinkChildren, true);
    TestObject* shard1 = Object("Shard1", vase);
    TestObject* shard2 = Object("Shard2", vase);
    shard1->state |= TestObject::kFragment;
    shard2->state |= TestObject::kFragment;
    scene.SelectOnly(shard2, true);
    // The parent comes first, then its children in the order they were made, even though Shard2
    // was the one picked.
    EXPECT_EQ(SelectedNames(scene), (Names{"Vase", "Shard1", "Shard2"}));

    // Without link children the fragment stays.
    vase->SetFlags(DAGNode::kFlagLinkChildren, false);
    scene.SelectOnly(shard1, true);
    EXPECT_EQ(SelectedNames(scene), Names{"Shard1"});
}

TEST_F(SelectionTest, DeleteSelectedGroupKeepsTheGroup) {
    auto* group = new Group(scene, "g");
    Object("a", group);
    Object("b", group);
    auto* camera = new TestNode(scene, "cam", kKindCamera, "CameraX");
    scene.AddToSelection(group, true, true, false);
    scene.AddToSelection(camera, true, true, false);
    // For a selected group the children are deleted and the group stays, empty; a selected camera
    // stays too, but leaves the selection.
    scene.DeleteSelection(false);
    EXPECT_EQ(scene.SelectionCount(), 0);
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_EQ(scene.FindGroup("g"), group);
    EXPECT_EQ(group->CountChildren(false), 0);
    EXPECT_EQ(scene.CameraCount(), 1);
}

// A group and one of its children both selected: the child is deleted once.
TEST_F(SelectionTest, GroupAndChildSelectedDeletesChildOnce) {
    auto* group = new Group(scene, "g");
    TestObject* a = Object("a", group);
    Object("b", group);
    scene.AddToSelection(group, true, true, false);
    // "a" can now be reached twice, as the group's child and as its own selection entry, and must
    // not be deleted again at the second.
    scene.AddToSelection(a, true, true, false);
    scene.DeleteSelection(false);
    EXPECT_EQ(scene.ObjectCount(), 0);
    EXPECT_EQ(scene.GroupCount(), 1);
    EXPECT_EQ(scene.SelectionCount(), 0);

    // The other order of selection too.
    TestObject* c = Object("c", group);
    // Here the child's own entry is met before the group that holds it.
    scene.AddToSelection(c, true, true, false);
    scene.AddToSelection(group, true, true, false);
    scene.DeleteSelection(true);
    EXPECT_EQ(scene.ObjectCount(), 0);
}

TEST_F(SelectionTest, DeleteObjectInsideAGroupLeavesItsChildrenToTheGroup) {
    auto* group = new Group(scene, "g");
    TestObject* parent = Object("parent", group);
    Object("child", parent);
    scene.SelectOnly(parent, true);
    // Inside a group just the selected object goes, and its child moves up to the group. At top
    // level the descendants go as well, as the next test shows.
    scene.DeleteSelection(false);
    EXPECT_EQ(scene.FindMember("parent"), nullptr);
    auto* child = scene.FindObject<TestObject>("child");
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->GetParent(), group);
}

TEST_F(SelectionTest, DeleteTopLevelObjectTakesItsDescendants) {
    TestObject* top = Object("top");
    TestObject* mid = Object("mid", top);
    Object("leaf", mid);
    Object("bystander");
    scene.SelectOnly(top, true);
    // "mid" is both a descendant of "top" and selected itself; "leaf" is not selected and still
    // goes, leaving one object of four.
    scene.AddToSelection(mid, true, true, false);
    scene.DeleteSelection(false);
    EXPECT_EQ(scene.ObjectCount(), 1);
    EXPECT_NE(scene.FindObject<TestObject>("bystander"), nullptr);
}

}  // namespace
