/*
 * Checks the numbered set nulls and the helpers that recentre pivots or move objects to the
 * origin. Expected positions are worked out by hand in world space and compared within a small
 * tolerance. Scenes are built in a deliberate order: reparenting keeps an object's world place, so
 * a translation set before SetParent is a world position, while one set afterwards is relative to
 * the parent. Two kinds of operation are kept apart: recentring a set changes its pivot, while
 * centring objects changes where they stand.
 */
#include "objects/SelectionSets.h"

#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"
#include "objects/ObjectP.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Angles turn into radians with pi as 3.1415927, so a 90-degree turn is off by about 5e-8
// per unit of length; 1e-6 leaves room for that over the sizes used here.
constexpr double kTolerance = 1e-6;

void ExpectPoint(const Point3& actual, const Point3& expected) {
    EXPECT_NEAR(actual.x, expected.x, kTolerance);
    EXPECT_NEAR(actual.y, expected.y, kTolerance);
    EXPECT_NEAR(actual.z, expected.z, kTolerance);
}

// Returns the world-space box at preview quality, so checks see the effect of parents as well as
// the object's own transform.
BoundingBox WorldBox(Object& object) {
    BoundingBox box;
    object.BoundsAtQuality(box, DAGNode::kModePreview);
    return box;
}

void ExpectBox(const BoundingBox& actual, const BoundingBox& expected) {
    EXPECT_NEAR(actual.minX, expected.minX, kTolerance);
    EXPECT_NEAR(actual.maxX, expected.maxX, kTolerance);
    EXPECT_NEAR(actual.minY, expected.minY, kTolerance);
    EXPECT_NEAR(actual.maxY, expected.maxY, kTolerance);
    EXPECT_NEAR(actual.minZ, expected.minZ, kTolerance);
    EXPECT_NEAR(actual.maxZ, expected.maxZ, kTolerance);
}

TEST(SelectionSets, FormatSetName) {
    struct Case {
        int32_t number;
        size_t size;
        const char* expected;
    };
    // In the last row the buffer holds 5 bytes, so "Set 12" is cut to the four characters "Set "
    // plus the terminator.
    const Case kCases[] = {
        {0, 64, "Default Set"}, {1, 64, "Set 1"}, {12, 64, "Set 12"}, {15, 64, "Set 15"}, {12, 5, "Set "},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.expected);
        // Starts with other text, so a formatter that wrote nothing would fail the comparison.
        char name[64] = "garbage";
        FormatSetName(c.number, name, c.size);
        EXPECT_STREQ(name, c.expected);
    }
}

TEST(SelectionSets, RecentreSetRefusesBadNumbersAndMissingSets) {
    SceneX scene;
    ObjectP* set = CreateNullPrimitive(scene, "Set 3", 0);
    ObjectP* child = CreateCubePrimitive(scene, "Child", 2, 2, 2);
    child->GetLocalTransform().SetTranslate({10, 0, 0});
    child->SetParent(set->GetNameRef());
    // -1 and 16 are outside the range of set numbers, while 2 is a valid number with no null named
    // "Set 2". In each case the existing Set 3 must keep its pivot.
    for (int32_t number : {-1, 16, 2}) {
        SCOPED_TRACE(number);
        EXPECT_EQ(RecentreSet(scene, number), -1);
        ExpectPoint(set->GetLocalTransform().GetOrigin(), {0, 0, 0});
    }
}

TEST(SelectionSets, RecentreSetMovesThePivotToItsChildren) {
    SceneX scene;
    ObjectP* set = CreateNullPrimitive(scene, "Set 3", 0);
    set->GetLocalTransform().SetTranslate({1, 1, 1});
    ObjectP* child = CreateCubePrimitive(scene, "Child", 2, 2, 2);
    child->GetLocalTransform().SetTranslate({10, 0, 0});
    child->SetParent(set->GetNameRef());  // keeps its world place: centred at (10, 0, 0)
    ASSERT_EQ(RecentreSet(scene, 3), 0);
    // World centre (10, 0, 0) in the set's frame (translated by (1, 1, 1)).
    ExpectPoint(set->GetLocalTransform().GetOrigin(), {9, -1, -1});
}

// Stands in for the undo system and counts how often transforms are stored. It reports a track
// manager as present.
class CountingHooks : public UndoHooks {
public:
    bool HasTrackManager() const override { return true; }
    void StoreTransformsAtCurrentPose() override { ++stores; }
    int stores = 0;
};

TEST(SelectionSets, RecentreSelectedSetsTouchesNumberedSetsOnly) {
    CountingHooks hooks;
    // The hooks are installed process-wide, so the previous ones are kept and put back at the end.
    // Otherwise later tests would call into an object that no longer exists.
    UndoHooks* previous = UndoHooks::Install(&hooks);
    SceneX scene;
    ObjectP* numbered = CreateNullPrimitive(scene, "Set 1", 0);
    ObjectP* fallback = CreateNullPrimitive(scene, "Default Set", 0);
    ObjectP* plain = CreateNullPrimitive(scene, "Set x", 0);
    int n = 0;
    for (ObjectP* set : {numbered, fallback, plain}) {
        ObjectP* child = CreateCubePrimitive(scene, ("c" + std::to_string(n++)).c_str(), 2, 2, 2);
        child->GetLocalTransform().SetTranslate({0, 4, 0});
        child->SetParent(set->GetNameRef());
        // Toggling adds to the selection, so all three nulls are selected when the recentring
        // runs.
        scene.ToggleSelection(set, false);
    }
    EXPECT_EQ(RecentreSelectedSets(scene), 0);
    // The set stands at the world origin without rotation, so its child's world centre (0, 4, 0)
    // is also the pivot in its own frame. The other two have the same kind of child but no number
    // in their names, and keep their pivots.
    ExpectPoint(numbered->GetLocalTransform().GetOrigin(), {0, 4, 0});
    ExpectPoint(fallback->GetLocalTransform().GetOrigin(), {0, 0, 0});
    ExpectPoint(plain->GetLocalTransform().GetOrigin(), {0, 0, 0});
    EXPECT_EQ(hooks.stores, 1);
    UndoHooks::Install(previous);
}

TEST(SelectionSets, CenterObjectsAtOrigin) {
    struct Case {
        const char* name;
        FlattenZ flatten;
        Point3 centre;
    };
    // With FlattenZ::Yes the z position is left as it was: the cube at (10, 4, 2) ends at (0, 0,
    // 2) instead of (0, 0, 0).
    const Case kCases[] = {{"all axes", FlattenZ::No, {0, 0, 0}}, {"flatten z", FlattenZ::Yes, {0, 0, 2}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        ObjectP* cube = CreateCubePrimitive(scene, "Cube", 2, 2, 2);
        cube->GetLocalTransform().SetTranslate({10, 4, 2});
        GrowArray<Object*> list;
        list.Append(cube);
        CenterObjectsAtOrigin(list, c.flatten);
        ExpectPoint(WorldBox(*cube).Center(), c.centre);
        ExpectBox(WorldBox(*cube), {c.centre.x - 1, c.centre.x + 1, c.centre.y - 1, c.centre.y + 1,
                                    c.centre.z - 1, c.centre.z + 1});
    }
}

TEST(SelectionSets, CenterObjectsAtOriginMovesAListedChildOnce) {
    SceneX scene;
    ObjectP* parent = CreateCubePrimitive(scene, "Parent", 2, 2, 2);
    parent->GetLocalTransform().SetTranslate({10, 0, 0});
    ObjectP* child = CreateCubePrimitive(scene, "Child", 2, 2, 2);
    child->GetLocalTransform().SetTranslate({10, 6, 0});
    child->SetParent(parent->GetNameRef());
    GrowArray<Object*> list;
    // The child is listed before its parent, so the result can't depend on meeting the parent
    // first.
    list.Append(child);
    list.Append(parent);
    CenterObjectsAtOrigin(list, FlattenZ::No);
    // The union runs from (9, -1, -1) to (11, 7, 1): centre (10, 3, 0).
    ExpectPoint(WorldBox(*parent).Center(), {0, -3, 0});
    // The shift is (-10, -3, 0), taking the child from (10, 6, 0) to (0, 3, 0). Had it moved both
    // by itself and with its parent, it would be at (-10, 0, 0).
    ExpectPoint(WorldBox(*child).Center(), {0, 3, 0});
}

TEST(SelectionSets, CenterHierarchyAtOriginUnderARotatedParent) {
    SceneX scene;
    ObjectP* parent = CreateNullPrimitive(scene, "Parent", 0);
    ObjectP* child = CreateCubePrimitive(scene, "Child", 2, 4, 6);
    ObjectP* grandchild = CreateCubePrimitive(scene, "Grandchild", 2, 2, 2);
    // Links are made while the transforms are still untouched, so the values set below are plain
    // local ones.
    child->SetParent(parent->GetNameRef());
    grandchild->SetParent(child->GetNameRef());
    parent->GetLocalTransform().SetRotate({0, 0, 90});
    parent->GetLocalTransform().SetTranslate({3, 1, 0});
    child->GetLocalTransform().SetTranslate({5, 0, 0});
    grandchild->GetLocalTransform().SetTranslate({0, 0, 20});
    // The child's centre: (5, 0, 0) turned to (0, 5, 0), plus (3, 1, 0). Turned by 90
    // degrees its box spans x 1..5, y 5..7, z -3..3; the grandchild's spans z 19..21.
    // Union centre: (3, 6, 9).
    ExpectBox(WorldBox(*child), {1, 5, 5, 7, -3, 3});
    // The world shift is (-3, -6, -9), but the child's translation lies in the frame of a parent
    // turned by 90 degrees. There the shift is (-6, 3, -9), taking the translation from (5, 0, 0)
    // to (-1, 3, -9). Applying the world shift directly would send the child the wrong way.
    CenterHierarchyAtOrigin(*child, FlattenZ::No);
    ExpectBox(WorldBox(*child), {-2, 2, -1, 1, -12, -6});
    // The grandchild counts towards the union and is carried along by its parent: its centre goes
    // from z = 20 to 11.
    ExpectPoint(WorldBox(*grandchild).Center(), {0, 0, 11});
    ExpectPoint(parent->GetLocalTransform().GetTranslate(), {3, 1, 0});
    ExpectPoint(parent->GetLocalTransform().GetRotate(), {0, 0, 90});
}

TEST(SelectionSets, MoveOriginToWorldPoint) {
    SceneX scene;
    ObjectP* node = CreateCubePrimitive(scene, "Node", 2, 2, 2);
    node->GetLocalTransform().SetOrigin({1, 0, 0});
    // The function gives the pivot's world place, not the middle of the box, which is still at (0,
    // 0, 0).
    ExpectPoint(ObjectCenterWorld(*node), {1, 0, 0});
    MoveOriginToWorldPoint(*node, {5, 5, 5});
    // The pivot offset stays at (1, 0, 0), so the translation is the target minus that offset: (5,
    // 5, 5) - (1, 0, 0) = (4, 5, 5).
    ExpectPoint(node->GetLocalTransform().GetTranslate(), {4, 5, 5});
    ExpectPoint(ObjectCenterWorld(*node), {5, 5, 5});
}

TEST(SelectionSets, IsObject) {
    SceneX scene;
    ObjectP* cube = CreateCubePrimitive(scene, "Cube", 2, 2, 2);
    EXPECT_TRUE(IsObject(cube));
    EXPECT_FALSE(IsObject(scene.GetRoot()));
    // Null is an accepted input: the type check answers false and the pivot call below returns -1.
    EXPECT_FALSE(IsObject(nullptr));
    EXPECT_EQ(RecentreObjectPivot(nullptr), -1);
}

}  // namespace
