/*
 * Checks how a group joins its scene, reads its text form, compares and copies. Constructing a
 * group is enough to register it, so each test declares the scene before its groups and they are
 * destroyed first.
 */
#include "scene/Group.h"

#include "scene/Root.h"
#include "scene/SceneX.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

using tolbtest::ReadOutcome;
using tolbtest::ReadText;

namespace {

TEST(Group, IsAGroupMember) {
    SceneX scene;
    Group group(scene, "g");
    EXPECT_EQ(group.GetKind(), kKindGroup);
    EXPECT_STREQ(group.ClassName(), "Group");
    EXPECT_EQ(scene.GroupCount(), 1);
    EXPECT_EQ(scene.FindGroup("g"), &group);
    EXPECT_EQ(scene.GetGroup(0), &group);
    EXPECT_FALSE(group.IsChanged());
    group.MarkChanged();
    EXPECT_TRUE(group.IsChanged());
}

TEST(Group, EndLines) {
    struct Case {
        const char* text;
        bool closed;
        int failures;
    };
    // The closing line must carry the exact class name: a different class, no name, or "group" in
    // lower case each count one failure and leave the group open.
    const Case kCases[] = {
        {"end Group\n", true, 0},
        {"end ObjectX\n", false, 1},
        {"end\n", false, 1},
        {"end group\n", false, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        SceneX scene;
        Group group(scene, "g");
        ReadOutcome outcome = ReadText(group, c.text);
        EXPECT_EQ(outcome.closed, c.closed);
        EXPECT_EQ(outcome.failures, c.failures);
    }
}

TEST(Group, ReadRotateOrderKeepsTransformOrder) {
    SceneX scene;
    Group group(scene, "g");
    // Rotate order and transform order are separate settings, so reading "zyx" must leave "trs"
    // alone.
    ReadText(group, "rotateOrder zyx\nend Group\n");
    EXPECT_STREQ(group.GetLocalTransform().GetRotateOrder(), "zyx");
    EXPECT_STREQ(group.GetLocalTransform().GetTransformOrder(), "trs");
}

TEST(Group, EqualValuesWhateverTheTransform) {
    SceneX scene;
    Group a(scene, "a");
    Group b(scene, "b");
    b.GetLocalTransform().SetTranslate({1, 2, 3});
    // Only b was moved, so equality ignores the transform; asking both ways checks that the answer
    // is symmetric.
    EXPECT_TRUE(a.EqualValues(b));
    EXPECT_TRUE(b.EqualValues(a));
}

TEST(Group, CopyTakesTransformAndFlags) {
    SceneX scene;
    SceneX other;
    Group source(scene, "src");
    source.SetLocked(true);
    source.SetVisible(false);
    source.GetLocalTransform().SetTranslate({4, 5, 6});
    source.GetLocalTransform().SetRotateOrder("yxz");
    // The copy goes into a second scene, so its parent must be that scene's root and its new name
    // must be found there.
    Group copy(other, "copy", source);
    EXPECT_EQ(copy.Flags(), source.Flags());
    EXPECT_TRUE(copy.GetLocalTransform().Equals(source.GetLocalTransform()));
    EXPECT_STREQ(copy.GetLocalTransform().GetRotateOrder(), "yxz");
    EXPECT_EQ(copy.GetParent(), static_cast<DAGNode*>(other.GetRoot()));
    EXPECT_EQ(other.FindGroup("copy"), &copy);
}

}  // namespace
