/*
 * Exercises the scene container directly and through its text form. The first group of tests
 * covers lookup by kind and name, list order, deletion rules and bounds. The text group writes
 * scenes, reads them into fresh ones and compares, then feeds the reader malformed, cut-off and
 * altered text. Members add themselves to the scene in their constructors, which is why most
 * results of new are never deleted here. Write-all mode is set wherever a text must hold members
 * that are not marked changed.
 */
#include "scene/SceneX.h"

#include "scene/Group.h"
#include "scene/Root.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using tolbtest::ReadOutcome;
using tolbtest::ReadText;
using scenetest::TestMaterial;
using scenetest::TestNode;
using scenetest::TestObject;
using tolbtest::WriteText;

namespace {

TEST(SceneX, NewSceneHoldsOnlyItsRoot) {
    SceneX scene;
    EXPECT_STREQ(scene.GetSceneName(), "scene");
    // The root is not in these per-kind lists: they start empty and a search by kind for "root"
    // fails, yet the general lookup below finds it.
    for (int32_t kind : {1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 15}) {
        SCOPED_TRACE(kind);
        EXPECT_TRUE(SceneX::HasList(kind));
        EXPECT_EQ(scene.MemberCount(kind), 0);
        EXPECT_EQ(scene.FindMemberOfKind(kind, "root"), nullptr);
    }
    EXPECT_EQ(scene.FindMember("root"), scene.GetRoot());
    EXPECT_EQ(scene.GetRoot()->GetKind(), kKindRoot);
    EXPECT_EQ(scene.GetFirstSelected(), nullptr);
    // Scene names are cut to 255 characters, so 300 letters in give 255 out.
    SceneX named(std::string(300, 'q').c_str());
    EXPECT_EQ(std::string(named.GetSceneName()), std::string(255, 'q'));
}

TEST(SceneX, FindByKind) {
    SceneX scene;
    auto* light = new TestNode(scene, "Key", kKindLight, "LightX");
    auto* object = new TestObject(scene, "Cube");
    // Lookup by kind sees only its own list: the light's name is not found among objects, while
    // FindMember searches across kinds.
    EXPECT_EQ(scene.FindObject<TestNode>("Key"), nullptr);
    EXPECT_EQ(scene.FindLight<TestNode>("Key"), light);
    EXPECT_EQ(scene.FindObject<TestObject>("Cube"), object);
    EXPECT_EQ(scene.FindMember("Key"), light);
    EXPECT_EQ(scene.FindLight<TestNode>("nothing"), nullptr);
    EXPECT_EQ(scene.IndexOfObject("Cube"), 0);
    EXPECT_EQ(scene.IndexOfObject("Key"), -1);
    EXPECT_EQ(scene.GetObject<TestObject>(5), nullptr);
    // The second argument makes the comparison ignore case, so "cube" collides with "Cube" only
    // when it is true.
    EXPECT_TRUE(scene.IsNameInUse("cube", true));
    EXPECT_FALSE(scene.IsNameInUse("cube", false));
}

TEST(SceneX, InsertAndRemove) {
    SceneX scene;
    auto* a = new TestObject(scene, "a");
    auto* b = new TestObject(scene, "b");
    auto* c = new TestObject(scene, "c");
    // Removing takes the member off the list without destroying it, so the same pointer can be
    // inserted again.
    scene.RemoveMember(c, kKindObject);
    // The index names the entry to insert after, so -1 puts the object at the front, giving c, a,
    // b.
    scene.InsertObject(c, -1);
    EXPECT_EQ(scene.GetObject<TestObject>(0), c);
    scene.RemoveMember(c, kKindObject);
    // With c removed two objects remain, so the index is 1 and c lands after b at position 2. The
    // order is a, b, c again.
    scene.InsertObject(c, scene.ObjectCount() - 1);
    EXPECT_EQ(scene.GetObject<TestObject>(2), c);
    EXPECT_EQ(scene.IndexOfObjectPointer(b), 1);

    EXPECT_EQ(scene.RemoveObjectByName("missing"), nullptr);
    EXPECT_EQ(scene.ObjectCount(), 3);
    SceneMember* taken = scene.RemoveObjectByName("a");
    EXPECT_EQ(taken, a);
    EXPECT_EQ(scene.ObjectCount(), 2);
    EXPECT_EQ(a->GetParent(), scene.GetRoot()) << "the object keeps its place in the hierarchy";
    // An object taken off the list by name is the caller's to delete. This happens while the scene
    // is still alive, as the object is still in its hierarchy.
    delete taken;
}

TEST(SceneX, DeleteMemberByKind) {
    SceneX scene;
    // Lives on the stack, so DeleteMember must leave it alone. A real delete here would free
    // memory that was never allocated with new.
    TestMaterial material(scene, "gold");
    scene.DeleteMember(&material);
    EXPECT_EQ(scene.FindMaterial<TestMaterial>("gold"), &material);
    auto* light = new TestNode(scene, "lamp", kKindLight, "LightX");
    (void)light;
    scene.DeleteMember(scene.FindMember("lamp"));
    EXPECT_EQ(scene.FindMember("lamp"), nullptr);
    EXPECT_EQ(scene.LightCount(), 0);
    // An object of a class the editing code may not delete stays.
    auto* odd = new TestNode(scene, "odd", kKindObject, "ObjectQ");
    scene.DeleteMember(odd);
    EXPECT_EQ(scene.FindMember("odd"), odd);
}

TEST(SceneX, DestroyingDeletesAMemberListedTwiceOnce) {
    auto scene = std::make_unique<SceneX>();
    auto* object = new TestObject(*scene, "twice");
    // The constructor already listed the object, so this adds a second entry for the same pointer.
    // Teardown has to recognise the repeat, or it would delete the object twice.
    scene->AddMember(object, kKindObject);
    EXPECT_EQ(scene->ObjectCount(), 2);
    new Group(*scene, "g");
    scene.reset();  // ASan reports a second delete
}

TEST(SceneX, SceneBounds) {
    SceneX scene;
    BoundingBox box;
    new TestNode(scene, "cam", kKindCamera, "CameraX");
    // A camera does not count towards the scene's bounds, so a scene holding only a camera has an
    // empty box.
    EXPECT_TRUE(scene.GetSceneBounds(box).IsEmpty());
    auto* group = new Group(scene, "g");
    auto* object = new TestObject(scene, "o");
    object->box = BoundingBox{-1, 1, -1, 1, -1, 1};
    object->SetParent(group->GetNameRef());
    auto* light = new TestNode(scene, "l", kKindLight, "LightX");
    // A light has a zero local box here, so it adds the single point of its position and pushes
    // maxZ from 1 to 10.
    light->GetLocalTransform().SetTranslate({0, 0, 10});
    scene.GetSceneBounds(box);
    EXPECT_DOUBLE_EQ(box.minX, -1);
    EXPECT_DOUBLE_EQ(box.maxZ, 10);
    // Moves the object only through its parent, which shows that bounds are taken in world space:
    // -1..1 becomes 4..6. The light is not in the group and stays put.
    group->GetLocalTransform().SetTranslate({5, 0, 0});
    scene.GetSceneBounds(box);
    // The light's zero box sits at x = 0; the object moved to [4, 6].
    EXPECT_NEAR(box.minX, 0, 1e-9);
    EXPECT_NEAR(box.maxX, 6, 1e-9);
}

// A scene of groups written, read back through the class factory, written again.
TEST(SceneXText, RoundTripIsByteIdentical) {
    SceneX scene("Studio A");
    auto* arm = new Group(scene, "Arm");
    auto* hand = new Group(scene, "Hand");
    auto* finger = new Group(scene, "Finger tip");
    // Has the form of an automatic name, given explicitly here. It must come back unchanged and
    // not be replaced by a newly generated one.
    auto* loose = new Group(scene, "|DRAV_GROUP7");
    hand->SetParent(arm->GetNameRef());
    finger->SetParent(hand->GetNameRef());
    arm->GetLocalTransform().SetTranslate({1.5, -2, 3});
    arm->GetLocalTransform().SetRotate({10, 20, 30});
    arm->GetLocalTransform().SetScale({1, 2, 0.5});
    arm->GetLocalTransform().SetOrigin({0.25, 0, 0});
    arm->GetLocalTransform().SetRotateOrder("zyx");
    arm->SetLocked(true);
    // Clears whatever reparenting left in the local transform, so that it holds just the
    // translation set next.
    hand->GetLocalTransform().Reset();
    hand->GetLocalTransform().SetTranslate({0, 1, 0});
    finger->GetLocalTransform().Reset();
    finger->SetVisible(false);
    finger->SetFlags(DAGNode::kFlagLinkChildren, true);
    loose->SetSolo(true);
    // Without this, members not marked changed would be left out of the text.
    scene.SetWriteAll(true);
    const std::string first = WriteText(scene);

    SceneX copy;
    // The copy needs the same mode, as the two texts can only match if both scenes write their
    // unchanged members too.
    copy.SetWriteAll(true);
    ReadOutcome outcome = ReadText(copy, first);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_EQ(WriteText(copy), first);

    EXPECT_STREQ(copy.GetSceneName(), "Studio A");
    ASSERT_EQ(copy.GroupCount(), 4);
    Group* readFinger = copy.FindGroup("Finger tip");
    ASSERT_NE(readFinger, nullptr);
    ASSERT_NE(readFinger->GetParent(), nullptr);
    EXPECT_STREQ(readFinger->GetParent()->GetName(), "Hand");
    EXPECT_EQ(copy.FindGroup("|DRAV_GROUP7")->GetParent(), copy.GetRoot());
    // A world matrix combines the transforms up the parent chain, so comparing the deepest group's
    // also checks what was read for Arm and Hand.
    const Matrix4& expected = finger->GetWorldMatrix();
    const Matrix4& actual = readFinger->GetWorldMatrix();
    // Written with six decimals.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) EXPECT_NEAR(actual.m[i][j], expected.m[i][j], 1e-5);
}

TEST(SceneXText, WriterOrderAndFilters) {
    SceneX scene;
    auto* object = new TestObject(scene, "obj");
    auto* group = new Group(scene, "grp");
    auto* camera = new TestNode(scene, "cam", kKindCamera, "CameraX");
    auto* hidden = new Group(scene, "__QuorShadowCatcher");
    auto* unchanged = new Group(scene, "quiet");
    // Marks four members and leaves "quiet" unmarked, so the first write must skip it. The hidden
    // group is marked too, which shows that its absence comes from its name and not from the
    // filter on changes.
    for (SceneMember* m : std::vector<SceneMember*>{object, group, camera, hidden}) m->SetChanged(true);
    (void)unchanged;
    std::string text = WriteText(scene);
    size_t cam = text.find("name \"cam\"");
    size_t grp = text.find("name \"grp\"");
    size_t obj = text.find("name \"obj\"");
    ASSERT_NE(cam, std::string::npos);
    ASSERT_NE(grp, std::string::npos);
    ASSERT_NE(obj, std::string::npos);
    // Cameras come before groups and groups before objects, although the object was created first.
    EXPECT_LT(cam, grp);
    EXPECT_LT(grp, obj);
    EXPECT_EQ(text.find("__Quor"), std::string::npos);
    EXPECT_EQ(text.find("quiet"), std::string::npos);
    scene.SetWriteAll(true);
    text = WriteText(scene);
    // Write-all brings back the unchanged group but still not the one with the reserved prefix.
    EXPECT_EQ(text.find("__Quor"), std::string::npos);
    EXPECT_NE(text.find("quiet"), std::string::npos);
}

// Automatic names come from one process-wide counter; cluster classes advance it even
// when nothing is made.
TEST(SceneXText, AutomaticNamesContinue) {
    SceneX first;
    ReadText(first, "begin SceneX\nbegin Group\nend Group\nend SceneX\n");
    ASSERT_EQ(first.GroupCount(), 1);
    // Skips the fixed prefix to read the number. The test works from this value because the
    // counter depends on what ran earlier in the process.
    int n = std::atoi(first.GetGroup(0)->GetName() + std::strlen("|DRAV_GROUP"));
    SceneX second;
    // The unknown cluster block fails but still uses up a number. If the first group got 4, the
    // failed block takes 5 and this group gets 6, hence n + 2.
    ReadOutcome outcome = ReadText(second, "begin SceneX\nbegin ObjectC-Unknown\n name \"x\"\nend ObjectC-Unknown\n"
                                           "begin Group\nend Group\nend SceneX\n");
    EXPECT_EQ(outcome.failures, 1);
    ASSERT_EQ(second.GroupCount(), 1);
    EXPECT_EQ(std::string(second.GetGroup(0)->GetName()), "|DRAV_GROUP" + std::to_string(n + 2));
}

// Bad scene text is reported and never reaches the wrong object or crashes.
TEST(SceneXText, BadText) {
    struct Case {
        const char* label;
        const char* text;
        int failures;
        std::vector<const char*> groups;  ///< groups expected afterwards
        const char* sceneName;
    };
    // Expected results are the failure count, the surviving groups and the scene's name. An
    // unknown block counts as one failure with its nested content skipped, so "Evil" must not
    // rename the scene. Unknown keys in globals, bad parents and a missing end count as no
    // failure.
    const Case kCases[] = {
        {"unknown class with nested blocks",
         "name \"S\"\nbegin Mystery\n name \"Evil\"\n translate 1 2 3\n begin Inner\n name \"Deeper\"\n end Inner\n"
         "end Mystery\nbegin Group\n name \"G\"\nend Group\nend SceneX\n",
         1, {"G"}, "S"},
        {"globals with a key they do not know", "begin AnimGlobals\n name \"x\"\nend AnimGlobals\nend SceneX\n", 0,
         {}, "scene"},
        {"unreadable value", "begin Group\n name \"G\"\n translate 1 two 3\nend Group\nend SceneX\n", 1, {"G"},
         "scene"},
        {"end of another class", "end ObjectX\nend SceneX\n", 1, {}, "scene"},
        {"select unbound", "select \"nobody\"\nend SceneX\n", 1, {}, "scene"},
        {"parent itself and a missing one",
         "begin Group\n name \"G\"\n parent \"G\"\n parent \"ghost\"\nend Group\nend SceneX\n", 0, {"G"},
         "scene"},
        {"begin without class", "begin", 1, {}, "scene"},
        {"unterminated block", "begin Group\n name \"G\"\n vis 0\n", 0, {"G"}, "scene"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        ReadOutcome outcome = ReadText(scene, std::string("begin SceneX\n") + c.text);
        EXPECT_EQ(outcome.failures, c.failures);
        if (c.failures > 0) {
            EXPECT_FALSE(outcome.messages.empty());
        }
        EXPECT_EQ(scene.GroupCount(), static_cast<int32_t>(c.groups.size()));
        for (const char* name : c.groups) EXPECT_NE(scene.FindGroup(name), nullptr) << name;
        EXPECT_STREQ(scene.GetSceneName(), c.sceneName);
        // G must stay under the root with no translation. This catches a skipped block's
        // "translate 1 2 3" leaking out, a half-read "1 two 3" being applied, and a group becoming
        // its own parent.
        if (Group* g = scene.FindGroup("G"); g != nullptr) {
            EXPECT_EQ(g->GetParent(), scene.GetRoot());
            EXPECT_EQ(g->GetLocalTransform().GetTranslate().x, 0.0);
        }
    }
}

// Every prefix of a valid scene text reads without a crash (the scene is destroyed
// after each, under the sanitizers).
TEST(SceneXText, EveryPrefixReadsSafely) {
    SceneX scene("Prefixes");
    auto* a = new Group(scene, "A");
    auto* b = new Group(scene, "B");
    b->SetParent(a->GetNameRef());
    a->GetLocalTransform().SetTranslate({1, 2, 3});
    scene.SetWriteAll(true);
    const std::string text = WriteText(scene);
    // The bound is inclusive, so both the empty text and the complete one are read.
    for (size_t n = 0; n <= text.size(); ++n) {
        SceneX copy;
        ReadText(copy, text.substr(0, n));
        // A cut may drop groups but must not invent them, so the two written are the upper limit.
        EXPECT_LE(copy.GroupCount(), 2);
    }
}

// Flipped and replaced bytes give errors or a sane scene, never a crash or a hang.
TEST(SceneXText, DamagedTextReadsSafely) {
    SceneX scene("Damaged");
    auto* a = new Group(scene, "A");
    auto* b = new Group(scene, "B");
    auto* c = new Group(scene, "C");
    b->SetParent(a->GetNameRef());
    c->SetParent(b->GetNameRef());
    a->GetLocalTransform().SetRotate({0, 45, 0});
    scene.SetWriteAll(true);
    const std::string text = WriteText(scene);
    const char kReplacements[] = {'"', ' ', '\n', '#', '\0', 'x', '9', '-', '\xFF'};
    // A fixed seed makes the same 300 damaged texts on each run. The unsigned arithmetic wraps,
    // which is well defined.
    uint32_t seed = 12345;
    for (int round = 0; round < 300; ++round) {
        std::string damaged = text;
        // Makes one to four edits: round 0 makes one, round 3 makes four, round 4 one again. Two
        // edits may hit the same byte, or write the character already there.
        for (int k = 0; k < 1 + round % 4; ++k) {
            seed = seed * 1664525u + 1013904223u;
            size_t at = (seed >> 8) % damaged.size();
            // The table is a char array from a brace list, so sizeof is its exact count. The '\0'
            // in it is a real choice, not a terminator.
            damaged[at] = kReplacements[(seed >> 4) % sizeof kReplacements];
        }
        // Prints the damaged text when a check fails, so the case can be replayed.
        SCOPED_TRACE(damaged);
        SceneX copy;
        ReadText(copy, damaged);
        // Computing the world matrix follows the parent links, so a loop left in the hierarchy by
        // damaged names would show up here.
        for (int32_t i = 0; i < copy.GroupCount(); ++i) copy.GetGroup(i)->GetWorldMatrix();
        EXPECT_LE(copy.GroupCount(), 3);
    }
}

TEST(SceneXText, SelectCommands) {
    SceneX scene;
    auto* a = new TestObject(scene, "a");
    auto* b = new TestObject(scene, "b");
    // The selection goes from {a} to {a, b} and then to {b}, as toggling a selected object
    // deselects it.
    ReadOutcome outcome = ReadText(scene, "select \"a\"\nselectToggle \"b\"\nselectToggle \"a\"\n");
    EXPECT_EQ(outcome.failures, 0);
    ASSERT_EQ(scene.SelectionCount(), 1);
    EXPECT_EQ(scene.GetSelected(0), b);
    // A plain select replaces the selection. If it added to it, b would still be selected and
    // would be deleted along with a. The pointer a must not be followed after this.
    ReadText(scene, "select \"a\"\ndelete\n");
    EXPECT_EQ(scene.ObjectCount(), 1);
    EXPECT_EQ(scene.GetObject<TestObject>(0), b);
    (void)a;
}

}  // namespace
