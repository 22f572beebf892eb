/*
 * Checks ProfileL, a profile that refers to an entry of the built-in library by index. Setting the
 * index and loading the outline are separate steps: the index can change alone, and
 * LoadFromLibrary or a "load" line in scene text then fetches the entry's outline. The tests
 * compare the loaded outline with the entry from GetBuiltinBevel, so they depend on the global
 * built-in scene that the fixture builds and frees around each of them.
 */
#include "extrude/ProfileL.h"

#include "extrude/ProfileI.h"

#include "scene/BuiltinBevelScene.h"
#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using tolbtest::TextStream;
using tolbtest::WriteText;

// Reads from memory with the scene at the bottom of the object stack. Failed commands are counted
// and do not stop the loop; the guard ends it if the reader makes no progress.
int ReadIntoScene(SceneX& scene, const std::string& text) {
    TextStream stream(text);
    stream.PushObject(&scene);
    int failures = 0;
    for (int guard = 0; guard < 100000 && stream.HasInput() && stream.StackDepth() > 0; ++guard) {
        const int result = stream.ProcessNextCommand();
        if (result == kCommandFailed) ++failures;
        if (result == kCommandEndOfInput) break;
    }
    return failures;
}

// The built-in scene is global, so each test starts from a new build and leaves none behind. If
// the build fails, the fatal assertion in SetUp keeps the test body from running.
class ProfileLTest : public testing::Test {
protected:
    void SetUp() override {
        BuiltinBevelScene::Free();
        ASSERT_EQ(BuildBuiltinBevelScene(), 0);
    }
    void TearDown() override { BuiltinBevelScene::Free(); }
};

}  // namespace

// The index and a "load" line are written, not the outline; reading them copies the
// library entry's outline back.
TEST_F(ProfileLTest, WritesIndexAndLoadAndReadsTheEntryBack) {
    struct Case {
        int32_t libIdx;
        int failures;  ///< of reading the text back
    };
    // Indices 0 and 106 are the first and last of the 107 entries, -1 and 107 the nearest ones
    // outside. An outside index is still stored, written and read back; only the "load" line
    // fails, hence one failure and no outlines.
    const Case cases[] = {{3, 0}, {0, 0}, {106, 0}, {-1, 1}, {107, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.libIdx);
        SceneX scene;
        auto* profile = new ProfileL(scene, "Lib");
        profile->SetLibIdx(c.libIdx);
        const std::string text = WriteText(*profile);
        EXPECT_EQ(text, "begin ProfileL\n name \"Lib\"\n libIdx " + std::to_string(c.libIdx) +
                            "\n load\nend ProfileL\n");

        SceneX other;
        EXPECT_EQ(ReadIntoScene(other, text), c.failures);
        auto* read = dynamic_cast<ProfileL*>(other.FindProfile("Lib"));
        ASSERT_NE(read, nullptr);
        EXPECT_EQ(read->LibIdx(), c.libIdx);
        Profile* entry = GetBuiltinBevel(c.libIdx);
        if (entry != nullptr) {
            // Ends stored a hair off the faces arrive snapped onto them.
            InputProfile2 expected(*entry->Outline());
            expected.SnapPointsNearOrigin();
            expected.NormalizeHandles();
            EXPECT_TRUE(read->Outline()->Equals(expected));
        } else {
            EXPECT_EQ(read->Outline()->outlines.Count(), 0);
        }
        EXPECT_EQ(WriteText(*read), text);
    }
}

TEST_F(ProfileLTest, ChangingTheIndexAloneKeepsTheOutline) {
    SceneX scene;
    auto* profile = new ProfileL(scene, "Lib");
    profile->SetLibIdx(3);
    EXPECT_EQ(profile->Outline()->outlines.Count(), 0);
    ASSERT_TRUE(profile->LoadFromLibrary());
    const InputProfile2 loaded(*profile->Outline());
    const uint32_t stamp = profile->OutlineStamp();
    // From here the index says 8 while the outline is still that of entry 3. The stamp rises with
    // the index change, before any outline is loaded.
    profile->SetLibIdx(8);
    EXPECT_TRUE(profile->Outline()->Equals(loaded));
    EXPECT_GT(profile->OutlineStamp(), stamp);
    ASSERT_TRUE(profile->LoadFromLibrary());
    EXPECT_TRUE(profile->Outline()->Equals(*GetBuiltinBevel(8)->Outline()));
}

// Table 5 of the built-in scene holds a library profile of entry 1 whose name repeats
// that entry's; it reads under a name of its own with the entry's outline.
TEST_F(ProfileLTest, BuiltinSceneLibraryProfileLoadsItsEntry) {
    SceneX* builtin = BuiltinBevelScene::Scene();
    ProfileL* found = nullptr;
    for (int32_t i = 0; i < builtin->ProfileCount(); ++i) {
        // There is no early exit, so found ends up as the last library profile in the scene.
        if (auto* library = dynamic_cast<ProfileL*>(builtin->GetProfile(i)); library != nullptr) found = library;
    }
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found->LibIdx(), 1);
    EXPECT_STRNE(found->GetName(), "Basic, Highlight Edges");
    EXPECT_STREQ(BuiltinBevelScene::NameAt(1), "Basic, Highlight Edges");
    EXPECT_TRUE(found->Outline()->Equals(*GetBuiltinBevel(1)->Outline()));
}

TEST_F(ProfileLTest, GetOrCopyBuiltinBevelCopiesOnceByName) {
    SceneX scene;
    Profile* first = GetOrCopyBuiltinBevel(&scene, 8);
    ASSERT_NE(first, nullptr);
    EXPECT_STREQ(first->GetName(), "Bevel, Medium");
    auto* library = dynamic_cast<ProfileL*>(first);
    ASSERT_NE(library, nullptr);
    EXPECT_EQ(library->LibIdx(), 8);
    EXPECT_TRUE(library->Outline()->Equals(*GetBuiltinBevel(8)->Outline()));
    // The second call finds the copy by its name and returns the same pointer, so the scene still
    // holds one profile.
    EXPECT_EQ(GetOrCopyBuiltinBevel(&scene, 8), first);
    EXPECT_EQ(scene.ProfileCount(), 1);

    struct Case {
        const char* name;
        SceneX* scene;
        int32_t index;
    };
    // Each case has one bad argument and is otherwise valid, so a refusal can be traced to that
    // argument. A refused call must not add a profile.
    const Case refused[] = {{"null scene", nullptr, 8}, {"below", &scene, -1}, {"beyond", &scene, 107}};
    for (const Case& c : refused) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetOrCopyBuiltinBevel(c.scene, c.index), nullptr);
    }
    EXPECT_EQ(scene.ProfileCount(), 1);
}

TEST_F(ProfileLTest, CopiesKeepIndexAndOutline) {
    SceneX scene;
    auto* profile = new ProfileL(scene, "Lib");
    profile->SetLibIdx(5);
    ASSERT_TRUE(profile->LoadFromLibrary());
    auto* named = new ProfileL(scene, "Named", *profile);
    SceneX other;
    auto* cloned = new ProfileL(other, *profile, kCopyKeepName);
    auto* assigned = new ProfileL(scene, "Assigned");
    assigned->AssignFrom(*profile);
    for (ProfileL* copy : {named, cloned, assigned}) {
        SCOPED_TRACE(copy->GetName());
        EXPECT_EQ(copy->LibIdx(), 5);
        EXPECT_TRUE(copy->Outline()->Equals(*profile->Outline()));
    }
}
