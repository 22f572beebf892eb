// Copying members between scenes, merging scenes with clash answers, and loading scenes
// from scene-command text (good and damaged).

#include "scene/CameraX.h"
#include "scene/Group.h"
#include "scene/LightX.h"
#include "scene/SceneMerge.h"
#include "scene/SceneX.h"

#include "objects/ObjectP.h"
#include "foundation/AFileIO.h"

#include "platform/UIServices.h"

#include "scene/SceneTestSupport.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using tolbtest::ReadWholeFile;
using tolbtest::TempDir;
using tolbtest::WriteWholeFile;

namespace {

std::set<std::string> NamesOf(const SceneX& scene, int32_t kind) {
    std::set<std::string> names;
    for (int32_t i = 0; i < scene.MemberCount(kind); ++i) names.insert(scene.MemberAt(kind, i)->GetName());
    return names;
}

ObjectP* Cube(SceneX& scene, const char* name, double x) {
    auto* object = new ObjectP(scene, name);
    object->GetLocalTransform().SetTranslate({x, 0, 0});
    return object;
}

double XOf(SceneMember* member) {
    return static_cast<DAGNode*>(member)->GetLocalTransform().GetTranslate().x;
}

// Counts the questions and answers with a fixed answer.
struct CountingResolver {
    int32_t answer;
    int asked = 0;
    MergeResolver Get() {
        return [this](SceneMember*, SceneMember*) {
            ++asked;
            return answer;
        };
    }
};

}  // namespace

TEST(SceneMerge, ClashingCubeArrivesRenamed) {
    SceneX target;
    Cube(target, "Cube", 1);
    Cube(target, "Cube.1", 2);
    SceneX source;
    Cube(source, "Cube", 7);
    Cube(source, "Sphere", 8);
    target.MergeScene(source, MergeResolver(), nullptr, false);
    EXPECT_EQ(NamesOf(target, kKindObject), (std::set<std::string>{"Cube", "Cube.1", "Cube.2", "Sphere"}));
    EXPECT_EQ(XOf(target.FindMember("Cube")), 1);
    EXPECT_EQ(XOf(target.FindMember("Cube.2")), 7);
    // The incoming member takes the new name in its own scene too.
    EXPECT_NE(source.FindMember("Cube.2"), nullptr);
}

TEST(SceneMerge, ResolverAnswers) {
    struct Case {
        const char* name;
        int32_t answer;
        int expectedQuestions;  // two clashes: Cube and Cone
        std::set<std::string> objects;
        double cubeX;  // the target's Cube afterwards
    };
    const Case kCases[] = {
        {"replace", kMergeReplace, 2, {"Cube", "Cone"}, 7},
        {"replace for all", kMergeReplace | kMergeForAll, 1, {"Cube", "Cone"}, 7},
        {"rename", kMergeRename, 2, {"Cube", "Cube.1", "Cone", "Cone.1"}, 1},
        {"rename for all", kMergeRename | kMergeForAll, 1, {"Cube", "Cube.1", "Cone", "Cone.1"}, 1},
        {"ignore", kMergeIgnore, 2, {"Cube", "Cone"}, 1},
        {"ignore for all", kMergeIgnore | kMergeForAll, 1, {"Cube", "Cone"}, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX target;
        Cube(target, "Cube", 1);
        Cube(target, "Cone", 2);
        SceneX source;
        Cube(source, "Cube", 7);
        Cube(source, "Cone", 8);
        CountingResolver resolver{c.answer};
        target.MergeScene(source, resolver.Get(), nullptr, false);
        EXPECT_EQ(resolver.asked, c.expectedQuestions);
        EXPECT_EQ(NamesOf(target, kKindObject), c.objects);
        EXPECT_EQ(XOf(target.FindMember("Cube")), c.cubeX);
    }
}

// A carried "replace for all" must not overwrite a member of another class that happens
// to hold the name, nor take its name away.
TEST(SceneMerge, ClashBetweenClassesIsRenamedWithoutAsking) {
    SceneX target;
    Cube(target, "Cube", 1);
    auto* lens = new CameraX(target, "Lens");
    SceneX source;
    auto* camera = new CameraX(source, "Cube");
    camera->SetAperture(24);
    new CameraX(source, "Lens");
    CountingResolver resolver{kMergeReplace | kMergeForAll};
    target.MergeScene(source, resolver.Get(), nullptr, false);
    // Asked once, for the camera "Lens"; the camera named like the object arrives renamed.
    EXPECT_EQ(resolver.asked, 1);
    EXPECT_NE(target.FindObject<ObjectP>("Cube"), nullptr);
    EXPECT_EQ(XOf(target.FindMember("Cube")), 1);
    EXPECT_EQ(NamesOf(target, kKindCamera), (std::set<std::string>{"Lens", "Cube.1"}));
    EXPECT_EQ(target.FindCamera("Lens"), lens);
    ASSERT_NE(target.FindCamera("Cube.1"), nullptr);
    EXPECT_EQ(target.FindCamera("Cube.1")->GetAperture(), 24);
}

TEST(SceneMerge, CloneIntoAMemberOfAnotherClassMakesAUniqueCopy) {
    for (int32_t mode : {0, 1, 4}) {
        SCOPED_TRACE(mode);
        SceneX target;
        auto* object = Cube(target, "Cube", 1);
        SceneX source;
        auto* camera = new CameraX(source, "Cube");
        SceneMember* result = target.CloneMember(*camera, mode);
        ASSERT_NE(result, nullptr);
        EXPECT_NE(result, object);
        EXPECT_STREQ(result->ClassName(), "CameraX");
        EXPECT_STREQ(result->GetName(), "Cube.1");
        EXPECT_EQ(target.FindMember("Cube"), object);
    }
}

TEST(SceneMerge, CloneModes) {
    struct Case {
        const char* name;
        int32_t mode;
        bool sameMember;  // the target's existing Cube is the result
        double cubeX;     // the target's Cube afterwards
        int objectCount;
    };
    const Case kCases[] = {
        {"in place", 0, true, 7, 1}, {"reuse", 1, true, 1, 1},   {"new", 2, false, 1, 2},
        {"snapshot", 3, false, 1, 2}, {"restore", 4, true, 7, 1}, {"keep refs", 5, false, 1, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX target;
        auto* existing = Cube(target, "Cube", 1);
        SceneX source;
        auto* incoming = Cube(source, "Cube", 7);
        SceneMember* result = target.CloneMember(*incoming, c.mode);
        ASSERT_NE(result, nullptr);
        EXPECT_EQ(result == existing, c.sameMember);
        EXPECT_EQ(XOf(existing), c.cubeX);
        EXPECT_EQ(target.ObjectCount(), c.objectCount);
    }
    SceneX target;
    SceneX source;
    auto* incoming = Cube(source, "Cube", 7);
    EXPECT_EQ(target.CloneMember(*incoming, 9), nullptr);
    EXPECT_EQ(target.ObjectCount(), 0);
}

TEST(SceneMerge, SharedAndUncopiedMembers) {
    SceneX target;
    auto* shared = new CameraX(target, "defaultMtl");
    SceneX source;
    auto* incoming = new CameraX(source, "defaultMtl");
    auto* group = new Group(source, "Cube");
    // Shared by name whatever the mode.
    EXPECT_EQ(target.CloneMember(*incoming, 3), shared);
    EXPECT_EQ(target.CameraCount(), 1);
    // Groups are never copied by clones; a find-or-copy makes an empty group.
    EXPECT_EQ(target.CloneMember(*group, 3), nullptr);
    SceneMember* made = target.FindOrCopyMemberByName(*group);
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->ClassName(), "Group");
    EXPECT_EQ(target.FindOrCopyMember(*incoming, "Cube"), made);
}

TEST(SceneMerge, RenameMember) {
    struct Case {
        const char* from;
        const char* to;
        const char* expected;
    };
    const Case kCases[] = {
        {"Cube.2", "Cube", "Cube.2"},   // a numbered form of the held name stays
        {"Box", "Free", "Free"},        // a free name is taken
        {"Box", "Cube", "Cube.1"},      // a held name is made unique
        {"Box", "Box", "Box"},          // its own name changes nothing
        {"Cone.7", "Cube", "Cube.1"},   // another stem is made unique
        {"Box", "Quote\"d", "Quote_d"}, // names are sanitised
        {"Box", "__Box", "_Box"},       // internal names lose their first underscores
        {"Box", "__Cube", "_Cube"},
        {"Box", "___", "_"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.from) + " -> " + c.to);
        SceneX scene;
        new Group(scene, "Cube");
        auto* member = new Group(scene, c.from);
        scene.RenameMember(member, c.to);
        EXPECT_STREQ(member->GetName(), c.expected);
    }
}

TEST(SceneMerge, CopyMemberUniqueCountsFromTheBase) {
    SceneX target;
    Cube(target, "Cube12", 1);
    Cube(target, "Cube0", 1);
    SceneX source;
    auto* incoming = Cube(source, "Cube12", 3);
    SceneMember* copy = target.CopyMemberUnique(*incoming);
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy->GetName(), "Cube1");
    EXPECT_EQ(XOf(copy), 3);
}

TEST(SceneMerge, ReferenceSceneSuppliesTheValues) {
    SceneX live;
    Cube(live, "Cube", 9);
    new CameraX(live, "Other");
    SceneX snapshot;
    Cube(snapshot, "Cube", 1);
    Cube(snapshot, "Gone", 2);
    SceneX record;
    record.MergeScene(snapshot, MergeResolver(), &live, false);
    EXPECT_EQ(NamesOf(record, kKindObject), (std::set<std::string>{"Cube", "Gone"}));
    EXPECT_EQ(XOf(record.FindMember("Cube")), 9);
    EXPECT_EQ(XOf(record.FindMember("Gone")), 2);
}

TEST(SceneMerge, PrepareMergeNames) {
    SceneX target;
    Cube(target, "cube", 0);
    SceneX source;
    auto* cube = Cube(source, "Cube", 0);
    auto* other = Cube(source, "Other", 0);
    PrepareMergeNames(source, target);
    EXPECT_STREQ(cube->GetName(), "Cube.1");
    EXPECT_STREQ(other->GetName(), "Other");
}

// ---- Loading ---------------------------------------------------------------------------

namespace {

struct LoadFixture : ::testing::Test {
    void SetUp() override { DefaultHeadlessUIServices().Reset(); }

    std::string Write(SceneX& scene) {
        const std::string path = dir.File("scene.txt");
        AFileIO writer(nullptr, 0);
        EXPECT_EQ(writer.OpenOutput(path.c_str()), 0);
        EXPECT_EQ(scene.WriteBlock(writer), 0);
        EXPECT_EQ(writer.CloseOutput(), 0);
        return ReadWholeFile(path);
    }

    // Loads the text through a file reader into a new scene.
    std::unique_ptr<SceneX> Load(const std::string& text) {
        const std::string path = dir.File("load.txt");
        EXPECT_TRUE(WriteWholeFile(path, text));
        AFileIO reader(nullptr, 0);
        EXPECT_EQ(reader.OpenInput(path.c_str()), 0);
        return std::unique_ptr<SceneX>(LoadScene(reader, nullptr, path.c_str()));
    }

    size_t MessageCount() const { return DefaultHeadlessUIServices().Messages().size(); }

    TempDir dir;
};

void BuildStudio(SceneX& scene) {
    auto* rig = new Group(scene, "Rig");
    auto* camera = new CameraX(scene, "Main cam");
    camera->GetLocalTransform().SetTranslate({0, 2, 10});
    camera->SetMode(CameraMode::LookAt);
    auto* cube = new ObjectP(scene, "Cube");
    cube->SetPrimitiveType(PrimitiveType::Cube);
    cube->GetLocalTransform().SetTranslate({1.25, 0, -3});
    cube->SetParent(rig->GetNameRef());
    auto* light = new LightX(scene, "Key");
    light->SetType(LightType::Spot);
    light->GetLocalTransform().SetRotate({-30, 45, 0});
    scene.SetWriteAll(true);
}

}  // namespace

TEST_F(LoadFixture, WrittenLoadedWrittenIsByteIdentical) {
    SceneX scene("Studio");
    BuildStudio(scene);
    const std::string first = Write(scene);
    std::unique_ptr<SceneX> loaded = Load(first);
    ASSERT_NE(loaded, nullptr);
    loaded->SetWriteAll(true);
    EXPECT_EQ(Write(*loaded), first);
    EXPECT_EQ(MessageCount(), 0u);
    ASSERT_NE(loaded->FindObject("Cube"), nullptr);
    EXPECT_STREQ(loaded->FindObject("Cube")->GetParent()->GetName(), "Rig");

    // The same text read by the file loader.
    std::unique_ptr<SceneX> again(LoadSceneFile(dir.File("scene.txt").c_str()));
    ASSERT_NE(again, nullptr);
    again->SetWriteAll(true);
    EXPECT_EQ(Write(*again), first);
}

TEST_F(LoadFixture, BadLinesAreSkippedWithAWarning) {
    struct Case {
        const char* name;
        const char* text;
        const char* present;  // a member that must be loaded
        const char* absent;   // a member that must not exist, or null
    };
    const Case kCases[] = {
        {"unknown class",
         "begin SceneX\n begin Teapot\n  name \"pot\"\n  spout 3\n end Teapot\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "g", "pot"},
        {"camera mode in another case",
         "begin SceneX\n begin CameraX\n  name \"cam\"\n  mode orbit\n end CameraX\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "cam", nullptr},
        {"unknown light type",
         "begin SceneX\n begin LightX\n  name \"lamp\"\n  type Laser\n end LightX\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "lamp", nullptr},
        {"light type in another case",
         "begin SceneX\n begin LightX\n  name \"lamp\"\n  type spot\n end LightX\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "lamp", nullptr},
        {"camera projection in another case",
         "begin SceneX\n begin CameraX\n  name \"cam\"\n  projection Orthographic\n end CameraX\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "cam", nullptr},
        {"end of another class",
         "begin SceneX\n begin Group\n  name \"a\"\n end ObjectX\n end Group\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "a", nullptr},
        {"unknown key",
         "begin SceneX\n begin Group\n  name \"a\"\n  wobble 3\n end Group\n"
         " begin Group\n  name \"g\"\n end Group\nend SceneX\n",
         "a", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DefaultHeadlessUIServices().Reset();
        std::unique_ptr<SceneX> scene = Load(c.text);
        ASSERT_NE(scene, nullptr);
        EXPECT_NE(scene->FindMember(c.present), nullptr);
        EXPECT_NE(scene->FindMember("g"), nullptr);
        if (c.absent != nullptr) {
            EXPECT_EQ(scene->FindMember(c.absent), nullptr);
        }
        EXPECT_GE(MessageCount(), 1u);
    }
}

TEST_F(LoadFixture, SelfParentLeavesNoCycle) {
    std::unique_ptr<SceneX> scene =
        Load("begin SceneX\n begin Group\n  name \"a\"\n end Group\n begin Group\n  name \"b\"\n  parent \"a\"\n"
             "  parent \"b\"\n end Group\nend SceneX\n");
    ASSERT_NE(scene, nullptr);
    Group* b = scene->FindGroup("b");
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b->GetParent()->GetName(), "a");
    b->GetWorldMatrix();
}

// A parent line read before or after its parent's block, while another member of the read
// holds the name the rule makes of the parent's: the child goes under the member its line
// named once that member is read (at the scene's end line when it is read later), never
// under the holder. A name written within the rule is kept; the member whose name the rule
// changed is the one renamed.
TEST_F(LoadFixture, ParentLinesFindTheMemberTheyNamed) {
    auto group = [](const std::string& name, const std::string& parent = "") {
        return " begin Group\n  name \"" + name + "\"\n" + (parent.empty() ? "" : "  parent \"" + parent + "\"\n") +
               " end Group\n";
    };
    struct Case {
        const char* what;
        std::string groups;
        const char* parent;  // of "child"
    };
    const Case kCases[] = {
        {"before it, a backslash name read first holding its form", group("a\\b") + group("child", "a_b") + group("a_b"),
         "a_b"},
        {"before it, a name read first holding its form", group("a_b") + group("child", "a\\b") + group("a\\b"),
         "a_b_DUPLICATE_FOUND.1"},
        {"after it, named with the backslash", group("a\\b") + group("a_b") + group("child", "a\\b"),
         "a_b_DUPLICATE_FOUND.1"},
        {"after it, named within the rule", group("a\\b") + group("a_b") + group("child", "a_b"), "a_b"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<SceneX> scene = Load("begin SceneX\n" + c.groups + "end SceneX\n");
        ASSERT_NE(scene, nullptr);
        EXPECT_EQ(NamesOf(*scene, kKindGroup), (std::set<std::string>{"a_b", "a_b_DUPLICATE_FOUND.1", "child"}));
        Group* child = scene->FindGroup("child");
        ASSERT_NE(child, nullptr);
        EXPECT_STREQ(child->GetParent()->GetName(), c.parent);
    }
}

// A node listed before the node of its own list it was put under (an object put under one
// made after it, and that one under a third made later still) is written where the list has
// it; the read links it under its parent at the scene's end line, so that the text read back
// keeps both the hierarchy and the list's order (what Select All takes first), and writes
// the same text again. A text cut short takes its parents the same way at its end.
TEST_F(LoadFixture, NodesListedBeforeTheirParentsKeepTheirPlaceAndTheirParent) {
    SceneX scene("Order");
    auto* child = new ObjectP(scene, "Child");
    auto* middle = new ObjectP(scene, "Middle");
    auto* holder = new ObjectP(scene, "Holder");
    new ObjectP(scene, "Apart");
    middle->SetParent(holder->GetNameRef());
    child->SetParent(middle->GetNameRef());
    scene.SetWriteAll(true);
    const std::string text = Write(scene);
    const std::string endLine = "end SceneX";
    struct Row {
        const char* name;
        std::string text;
    };
    const Row rows[] = {{"whole", text}, {"cut short", text.substr(0, text.rfind(endLine))}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<SceneX> loaded = Load(row.text);
        ASSERT_NE(loaded, nullptr);
        std::vector<std::string> order;
        for (int32_t i = 0; i < loaded->ObjectCount(); ++i) order.push_back(loaded->GetObject<SceneMember>(i)->GetName());
        EXPECT_EQ(order, (std::vector<std::string>{"Child", "Middle", "Holder", "Apart"}));
        ASSERT_NE(loaded->FindObject("Child"), nullptr);
        EXPECT_STREQ(loaded->FindObject("Child")->GetParent()->GetName(), "Middle");
        EXPECT_STREQ(loaded->FindObject("Middle")->GetParent()->GetName(), "Holder");
        EXPECT_TRUE(IsRootNode(loaded->FindObject("Apart")->GetParent()));
        loaded->SetWriteAll(true);
        EXPECT_EQ(Write(*loaded), text);
    }
}

TEST_F(LoadFixture, TextThatIsNotSceneTextFailsTheLoad) {
    std::string junk = "begin SceneX\n";
    for (int i = 0; i < 150; ++i) junk += "zzz" + std::to_string(i) + " ";
    std::unique_ptr<SceneX> scene = Load(junk);
    EXPECT_EQ(scene, nullptr);
    ASSERT_GE(MessageCount(), 1u);
    const std::string& last = DefaultHeadlessUIServices().Messages().back().text;
    EXPECT_NE(last.find("Error loading scene data in file:"), std::string::npos);
    EXPECT_NE(last.find("load.txt"), std::string::npos);

    // Into a given target the target survives.
    const std::string path = dir.File("junk.txt");
    ASSERT_TRUE(WriteWholeFile(path, junk));
    SceneX target;
    AFileIO reader(nullptr, 0);
    ASSERT_EQ(reader.OpenInput(path.c_str()), 0);
    EXPECT_EQ(LoadScene(reader, &target, path.c_str()), nullptr);
    EXPECT_EQ(LoadSceneFile(path.c_str()), nullptr);
    EXPECT_EQ(LoadSceneFile(dir.File("missing.txt").c_str()), nullptr);
}

TEST_F(LoadFixture, EveryPrefixLoadsWhatItHolds) {
    SceneX scene("Studio");
    BuildStudio(scene);
    const std::string text = Write(scene);
    // Every prefix loads (what it holds) and never crashes; a few lines apart keeps the
    // test fast while covering every kind of line.
    for (size_t length = 0; length < text.size(); length += 7) {
        SCOPED_TRACE(length);
        std::unique_ptr<SceneX> loaded = Load(text.substr(0, length));
        if (length > text.find("end Group")) {
            EXPECT_NE(loaded, nullptr);
        }
    }
    // Flipped bytes: a loaded scene or a refusal, never a crash.
    for (size_t at = 0; at < text.size(); at += 11) {
        std::string damaged = text;
        damaged[at] = static_cast<char>(damaged[at] ^ 0x5A);
        Load(damaged);
    }
}

TEST_F(LoadFixture, DefaultsBecomeAlwaysSaved) {
    std::unique_ptr<SceneX> scene = Load("begin SceneX\n begin Group\n  name \"g\"\n end Group\nend SceneX\n");
    ASSERT_NE(scene, nullptr);
    SceneX target;
    auto* style = new scenetest::TestMaterial(target, "defaultMtl");
    SetDefaultsAlwaysSaved(target);
    EXPECT_TRUE(style->IsAlwaysSaved());
}

TEST_F(LoadFixture, BodyFilesRoundTrip) {
    SceneX scene;
    auto* group = new Group(scene, "Arm");
    group->GetLocalTransform().SetTranslate({1, 2, 3});
    group->SetLocked(true);
    const std::string path = dir.File("body.txt");
    ASSERT_EQ(WriteBodyToFile(path.c_str(), *group), 0);
    auto* read = new Group(scene, "Other");
    ASSERT_EQ(LoadCommandFile(path.c_str(), *read), 0);
    // The body names the group it came from: the reader is renamed by the duplicate rule.
    EXPECT_STREQ(read->GetName(), "Arm_DUPLICATE_FOUND.1");
    EXPECT_TRUE(read->IsLocked(false));
    EXPECT_EQ(read->GetLocalTransform().GetTranslate().z, 3);
    EXPECT_EQ(LoadCommandFile(dir.File("missing.txt").c_str(), *read), -1);
    EXPECT_EQ(WriteBodyToFile(dir.File("no/such/folder/body.txt").c_str(), *group), -1);
}
