// Change marking: which members a save writes, and which members nothing refers to any
// more and the sweep deletes.

#include "scene/Group.h"
#include "scene/SceneX.h"

#include "scene/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

using scenetest::TestNode;
using tolbtest::TextStream;

namespace {

// A member of a list kind and class name of the product's, referring to other members by
// name: marking it marks them.
class RefMember : public SceneMember {
public:
    // Every name in uses is interned without a value, so a reference carries only the name. Which
    // member it means is looked up later through ref.Value(), when MarkChanged runs.
    RefMember(SceneX& scene, int32_t kind, const char* className, const char* name,
              std::vector<const char*> uses = {})
        : SceneMember(scene, kind, name), kind(kind), className(className) {
        for (const char* use : uses) {
            NameRef ref;
            ref.Adopt(&scene.GetNameTable(), scene.GetNameTable().Intern(use, nullptr));
            refs.Append(ref);
        }
    }
    // The table is a function-local static and stays empty, so the RefMember instances share it
    // and the class adds no commands of its own to the scene text.
    NameTable* CommandTable() const override {
        static NameTable table;
        return &table;
    }
    const char* ClassName() const override { return className; }
    int32_t GetKind() const override { return kind; }
    // Sets its own flag first, then recurses into the members it names, so one call on "gold"
    // reaches "wood" and then "wood.jpg". Nothing stops at a member already marked, so the
    // references in a test must not form a cycle.
    void MarkChanged() override {
        SetChanged(true);
        for (const NameRef& ref : refs) {
            // A name with no member behind it yields null and is skipped. The cast is unchecked,
            // so the names used here must belong to scene members.
            if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr) member->MarkChanged();
        }
    }

    int32_t kind;
    // Only the pointer is kept, so the string must outlive the member; the callers pass literals.
    const char* className;
    NameRefArray refs{10};
};

// An object node (class "ObjectX") that uses materials and styles by name.
class RefObject : public TestNode {
public:
    RefObject(SceneX& scene, const char* name, std::vector<const char*> uses = {})
        : TestNode(scene, name, kKindObject, "ObjectX") {
        for (const char* use : uses) {
            NameRef ref;
            ref.Adopt(&scene.GetNameTable(), scene.GetNameTable().Intern(use, nullptr));
            refs.Append(ref);
        }
    }
    // The same recursion as in RefMember, starting one level higher: objects are where the chains
    // of use begin.
    void MarkChanged() override {
        SetChanged(true);
        for (const NameRef& ref : refs) {
            if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr) member->MarkChanged();
        }
    }
    NameRefArray refs{10};
};

// Callers may drop the returned pointer, because the constructor has already put the member in the
// scene's list for its kind, where tests find it by name.
RefMember* MakeMaterial(SceneX& s, const char* name, std::vector<const char*> uses = {}) {
    return new RefMember(s, kKindMaterial, "MaterialX", name, std::move(uses));
}
RefMember* MakeImageMap(SceneX& s, const char* name, std::vector<const char*> uses = {}) {
    return new RefMember(s, kKindImageMap, "ImageMap", name, std::move(uses));
}
// Takes no uses, since an image file is the end of a chain.
RefMember* MakeImageFile(SceneX& s, const char* name) { return new RefMember(s, kKindImageFile, "ImageFile", name); }
RefMember* MakeStyle(SceneX& s, const char* name, std::vector<const char*> uses = {}) {
    return new RefMember(s, kKindObjectStyle, "ObjectXStyle", name, std::move(uses));
}
RefMember* MakeProfile(SceneX& s, const char* name) { return new RefMember(s, kKindProfile, "ProfileI", name); }

// A set makes the comparison independent of list order, but it also hides duplicates: two members
// of one kind with the same name count once.
std::set<std::string> NamesOf(const SceneX& scene, int32_t kind) {
    std::set<std::string> names;
    for (int32_t i = 0; i < scene.MemberCount(kind); ++i) names.insert(scene.MemberAt(kind, i)->GetName());
    return names;
}

// Gathers the flagged names of several kinds into one set, so names in a test should differ across
// kinds too. A member of a kind that is not listed here is never seen.
std::set<std::string> ChangedNames(const SceneX& scene) {
    std::set<std::string> names;
    for (int32_t kind : {kKindCamera, kKindObject, kKindLight, kKindGroup, kKindProfile, kKindMaterial,
                         kKindImageMap, kKindImageFile, kKindObjectStyle, kKindAnimTrack, kKindTextBlock}) {
        for (int32_t i = 0; i < scene.MemberCount(kind); ++i) {
            if (scene.MemberAt(kind, i)->IsChanged()) names.insert(scene.MemberAt(kind, i)->GetName());
        }
    }
    return names;
}

// obj uses gold (which uses the map "wood", which uses the file "wood.jpg") and the style
// "bevel" (which uses the profile "round"); everything else is referred to by nothing.
struct UsedAndUnused : ::testing::Test {
    // Builds one chain that is reached and several that are not. "flat" and "stone" each refer to
    // something, which shows that being referred to is not enough: the member that refers must
    // itself be reached.
    void SetUp() override {
        MakeImageFile(scene, "wood.jpg");
        MakeImageFile(scene, "stone.jpg");
        MakeImageMap(scene, "wood", {"wood.jpg"});
        MakeImageMap(scene, "stone", {"stone.jpg"});
        MakeMaterial(scene, "gold", {"wood"});
        MakeMaterial(scene, "lead");
        MakeMaterial(scene, "|marker material");
        MakeMaterial(scene, "defaultMtl");
        MakeMaterial(scene, "kept")->SetAlwaysSaved(true);
        MakeProfile(scene, "round");
        MakeProfile(scene, "square");
        MakeStyle(scene, "bevel", {"round"});
        MakeStyle(scene, "flat", {"square"});
        new RefObject(scene, "obj", {"gold", "bevel"});
    }
    SceneX scene;
};

}  // namespace

TEST_F(UsedAndUnused, MarkListsChangedDeletesWhatNothingUses) {
    // Bit 0 takes the objects as roots, and true also keeps always-saved members. From "obj" the
    // marks run to "gold", "wood" and "wood.jpg", and through "bevel" to "round". "kept" stays
    // only because of the second argument, and "defaultMtl" goes because nothing uses it.
    scene.MarkListsChanged(1, true);
    struct Case {
        int32_t kind;
        std::set<std::string> left;
    };
    const Case kCases[] = {
        {kKindObject, {"obj"}},
        {kKindMaterial, {"gold", "|marker material", "kept"}},
        {kKindImageMap, {"wood"}},
        {kKindImageFile, {"wood.jpg"}},
        {kKindObjectStyle, {"bevel"}},
        {kKindProfile, {"round"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        EXPECT_EQ(NamesOf(scene, c.kind), c.left);
    }
    // The deleted members left the name table with their lists.
    EXPECT_EQ(scene.FindMember("lead"), nullptr);
    EXPECT_EQ(scene.FindMember("stone.jpg"), nullptr);
}

TEST_F(UsedAndUnused, DefaultMaterialStaysWhenUsedOrAlwaysSaved) {
    // Gives "defaultMtl" a user, which is the only reason it survives here; in the fixture as
    // built it would be swept.
    new RefObject(scene, "user", {"defaultMtl"});
    scene.MarkListsChanged(1, false);
    EXPECT_NE(scene.FindMemberOfKind(kKindMaterial, "defaultMtl"), nullptr);
    // Without the always-saved marking, an always-saved member nothing uses goes too.
    EXPECT_EQ(scene.FindMember("kept"), nullptr);
    // "|" names are never swept.
    EXPECT_NE(scene.FindMember("|marker material"), nullptr);
}

TEST_F(UsedAndUnused, RootsWithoutObjectsKeepTheChosenLists) {
    // Bit 2 keeps every material (and what they use); objects are unmarked and swept.
    scene.MarkListsChanged(4, false);
    EXPECT_EQ(NamesOf(scene, kKindObject), std::set<std::string>{});
    // The parentheses are needed because the preprocessor would otherwise split the braced list at
    // its commas into extra macro arguments.
    EXPECT_EQ(NamesOf(scene, kKindMaterial),
              (std::set<std::string>{"gold", "lead", "|marker material", "defaultMtl", "kept"}));
    // "wood" is held by "gold", while no material uses "stone". Styles and profiles end up empty
    // because "bevel" was reached only through "obj", and objects are not a root here.
    EXPECT_EQ(NamesOf(scene, kKindImageMap), std::set<std::string>{"wood"});
    EXPECT_EQ(NamesOf(scene, kKindObjectStyle), std::set<std::string>{});
    EXPECT_EQ(NamesOf(scene, kKindProfile), std::set<std::string>{});
}

// Unlike MarkListsChanged, the call under test only sets flags. "grp" and "defaultMtl" are marked
// whatever the arguments, and "|pinned" comes in either as a "|" name with always-saved marking or
// as an object when objects are roots.
TEST_F(UsedAndUnused, MarkSceneChangedMarksWhatTheRootsReach) {
    new Group(scene, "grp");
    new RefObject(scene, "|pinned");
    struct Case {
        const char* name;
        int32_t roots;
        bool alwaysSaved;
        std::set<std::string> changed;
    };
    // In the last case "square" is marked although "flat", the style that uses it, is not.
    // "|marker material" is missing there because always-saved marking is off.
    const Case kCases[] = {
        {"no roots", 0, false, {"grp", "defaultMtl"}},
        {"always saved only", 0, true, {"grp", "defaultMtl", "|marker material", "kept", "|pinned"}},
        {"objects",
         1,
         false,
         {"grp", "defaultMtl", "obj", "|pinned", "gold", "wood", "wood.jpg", "bevel", "round", "square"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starting with all flags set proves that MarkSceneChanged clears what the roots do not
        // reach; it also keeps one case from leaking into the next.
        scene.SetAllChanged(true);
        scene.MarkSceneChanged(c.roots, c.alwaysSaved);
        EXPECT_EQ(ChangedNames(scene), c.changed);
    }
}

// "lamp" counts as used although nothing refers to it, while the text block "odd" does not.
TEST_F(UsedAndUnused, MarkDependentsChangedTellsWhetherAMemberIsUsed) {
    auto* light = new TestNode(scene, "lamp", kKindLight, "LightX");
    auto* other = new RefMember(scene, kKindTextBlock, "Something", "odd");
    struct Case {
        const char* name;
        bool used;
    };
    const Case kCases[] = {
        {"wood", true},   {"stone", false},    {"wood.jpg", true},  {"gold", true}, {"lead", false},
        {"round", true},  {"square", true},    {"bevel", true},     {"flat", false}, {"lamp", true},
        {"odd", false},
    };
    // "square" is used by the style "flat", which marking from the styles reaches.
    (void)light;
    (void)other;
    // The cases share one scene and no flags are reset between them, so each answer must hold
    // whatever the earlier calls left marked.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(scene.MarkDependentsChanged(scene.FindMember(c.name)), c.used);
    }
}

// Prunes without a marking step first, so the outcome rests on the flags as they stand: only
// "used" has been marked by the test.
TEST(ChangeMarking, PruneKeepsMarkerNamesAndDeletesOnlyKnownClasses) {
    SceneX scene;
    MakeMaterial(scene, "|default look");
    MakeMaterial(scene, "unused");
    MakeMaterial(scene, "used")->SetChanged(true);
    auto* foreign = new RefMember(scene, kKindMaterial, "Swatch", "foreign");
    scene.PruneUnchanged(kKindMaterial);
    EXPECT_EQ(NamesOf(scene, kKindMaterial), (std::set<std::string>{"|default look", "used"}));
    // A class the sweep does not know leaves the list but is not deleted.
    EXPECT_EQ(scene.FindMember("foreign"), foreign);
    // The sweep left this member alive, so the test has to free it, and does so while the scene
    // still exists.
    delete foreign;
}

TEST(ChangeMarking, KeepOnlyObjectsDropsOtherObjectsAndWhatOnlyTheyUsed) {
    SceneX scene;
    MakeMaterial(scene, "gold");
    MakeMaterial(scene, "lead");
    auto* keep = new RefObject(scene, "keep", {"gold"});
    new RefObject(scene, "drop", {"lead"});
    // Shares "gold" with "keep", so the material must survive the loss of one of its two users,
    // while "lead" goes with its only one.
    new RefObject(scene, "drop too", {"gold"});
    GrowArray<SceneMember*> members;
    members.Append(keep);
    scene.KeepOnlyObjects(members);
    EXPECT_EQ(NamesOf(scene, kKindObject), std::set<std::string>{"keep"});
    EXPECT_EQ(NamesOf(scene, kKindMaterial), std::set<std::string>{"gold"});
    // The marks made to decide what stays are still set after the call.
    EXPECT_TRUE(keep->IsChanged());
    EXPECT_TRUE(scene.FindMember("gold")->IsChanged());
}

TEST(ChangeMarking, ObjectsFileWritesByState) {
    SceneX scene;
    auto* object = new RefObject(scene, "obj");
    auto* hidden = new RefObject(scene, "hidden");
    MakeMaterial(scene, "gold");
    MakeImageFile(scene, "wood.jpg");
    new RefMember(scene, kKindCamera, "CameraX", "cam");
    new RefObject(scene, "__internal");
    // State 0 keeps "hidden" out of the first output, whereas "obj" keeps its state and is written
    // despite its cleared flag.
    hidden->SetState(0);
    object->SetChanged(false);

    TextStream stream;
    // The comparison is of the whole text, so it also proves that "cam" and "hidden" are absent.
    // "wood.jpg" comes first although it was created after "gold".
    EXPECT_EQ(scene.WriteObjectsFileMembers(stream), 0);
    // Image files before materials before objects; no cameras; an object whose changed
    // flag is clear is written by its state; "__" names are written too.
    EXPECT_EQ(stream.output, "begin ImageFile\n name \"wood.jpg\"\nend ImageFile\n"
                             "begin MaterialX\n name \"gold\"\nend MaterialX\n" +
                                 tolbtest::WriteText(*object) +
                                 tolbtest::WriteText(*scene.FindMember("__internal")));

    // With write-all on, state 0 no longer holds an object back.
    scene.SetWriteAll(true);
    TextStream all;
    scene.WriteObjectsFileMembers(all);
    EXPECT_NE(all.output.find("\"hidden\""), std::string::npos);
}

TEST(ChangeMarking, SettingsStatesGoToStateAndChanged) {
    SceneX scene;
    auto* a = new RefObject(scene, "a");
    auto* b = new RefObject(scene, "b");
    auto* m = MakeMaterial(scene, "m");
    // The material is marked beforehand so that a call that wrongly cleared flags outside the
    // object list would show. Its state, never set here, reads 1 throughout.
    m->SetChanged(true);
    scene.SetObjectsState(0);
    EXPECT_EQ(a->GetState(), 0);
    EXPECT_FALSE(b->IsChanged());
    EXPECT_TRUE(m->IsChanged());
    EXPECT_EQ(m->GetState(), 1);
    scene.SetObjectsState(1);
    EXPECT_EQ(b->GetState(), 1);
    EXPECT_TRUE(a->IsChanged());
}
