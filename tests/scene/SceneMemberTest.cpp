/*
 * Checks how members of a SceneX are named, listed, referenced and copied. Constructing a
 * TestMaterial binds its name in the scene and enters it in the list of its kind; destroying it
 * undoes both, so the tests declare the scene before its members. Names arrive by three routes:
 * from the constructor or SetName, from a "name" line fed through ReadText, or from a copy made
 * with a mode number. The results are read back through GetName, FindMember and MemberCount, which
 * together show who holds a name and who is listed.
 */
#include "scene/SceneMember.h"

#include "scene/Root.h"
#include "scene/SceneX.h"
#include "SceneTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using tolbtest::ReadText;
using scenetest::TestMaterial;
using scenetest::TestNode;

namespace {

// Runs the scene's in-place renaming on a copy of the text and returns the result. Asking reserves
// nothing: the name stays free until a member takes it, so two calls in a row can give the same
// answer.
std::string Unique(SceneX& scene, const std::string& text, const SceneX* other = nullptr) {
    char buffer[Scene::kNameBufferSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", text.c_str());
    scene.MakeUniqueNameAgainst(other, buffer);
    return buffer;
}

// The answer carries a counter even when the plain name is free: "Box" in an empty scene gives
// "Box.1". A final dot with its digits, if there are some, is dropped first, so "Box.7" counts
// from "Box" again and gives "Box.1". Digits without a dot belong to the stem, and an empty stem
// gives the bare number.
TEST(UniqueName, Table) {
    struct Case {
        const char* name;
        std::vector<const char*> taken;
        const char* expected;
    };
    const Case kCases[] = {
        {"Box", {}, "Box.1"},
        {"Box", {"Box", "Box.1"}, "Box.2"},
        {"Box.7", {"Box.7"}, "Box.1"},
        {"Box.", {}, "Box.1"},
        {"Cube7", {}, "Cube7.1"},
        {"a12", {}, "a12.1"},
        {"12", {}, "12.1"},
        {"", {}, "1"},
        // Marker names are made unique like any other: two members never share a name.
        {"|marker", {"|marker"}, "|marker.1"},
        {"Box.3", {"Box.1", "Box.2"}, "Box.3"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        std::vector<std::unique_ptr<TestMaterial>> holders;
        // The holders keep the taken names bound while the question is asked; a destroyed member
        // would give its name back.
        for (const char* name : c.taken) holders.push_back(std::make_unique<TestMaterial>(scene, name));
        EXPECT_EQ(Unique(scene, c.name), c.expected);
    }
}

TEST(UniqueName, AgainstSecondSceneAndOnlyBoundNames) {
    SceneX scene;
    SceneX other;
    TestMaterial inOther(other, "Gold.1");
    // With the second scene passed in, its "Gold.1" rules that counter out although the first
    // scene is empty, which leaves "Gold.2".
    EXPECT_EQ(Unique(scene, "Gold", &other), "Gold.2");
    // A name only mentioned by a reference (no member) counts as free.
    NameRef mention;
    mention.Adopt(&scene.GetNameTable(), scene.GetNameTable().Intern("Gold.1", nullptr));
    // Asked without the second scene, so the member named "Gold.1" over there no longer counts.
    EXPECT_EQ(Unique(scene, "Gold"), "Gold.1");
}

// A name has at most 255 characters, so the stem is cut to make room for the counter: of 255
// letters at most 253 remain in front of ".1".
TEST(UniqueName, LongNamesStayWithinTheirBuffer) {
    SceneX scene;
    std::string longName(255, 'n');
    TestMaterial first(scene, (longName + "").c_str());
    std::string once = Unique(scene, longName);
    EXPECT_LE(once.size(), 255u);
    EXPECT_EQ(once.substr(once.size() - 2), ".1");
    TestMaterial second(scene, once.c_str());
    std::string twice = Unique(scene, longName);
    EXPECT_LE(twice.size(), 255u);
    EXPECT_EQ(twice.substr(twice.size() - 2), ".2");
    // Ten and more: the stem gives up another character for the second digit.
    std::string nine(253, 'k');
    std::vector<std::unique_ptr<TestMaterial>> taken;
    // 253 letters plus a dot and one digit are exactly 255 characters, so these nine names stand
    // in the scene uncut. The tenth needs three characters for ".10" and keeps 252 letters.
    for (int i = 1; i <= 9; ++i) taken.push_back(std::make_unique<TestMaterial>(scene, (nine + "." + std::to_string(i)).c_str()));
    std::string ten = Unique(scene, nine);
    EXPECT_EQ(ten, std::string(252, 'k') + ".10");
}

// Naming many members of one stem must not try every earlier counter again, yet a
// counter freed by a deleted or renamed member is the next one given.
TEST(UniqueName, FreedCountersComeBackAndManyNamesStayQuick) {
    SceneX scene;
    std::vector<std::unique_ptr<TestMaterial>> members;
    // Each name is taken before the next is asked for. Counting starts at 1, so members[i] holds
    // "Letter." followed by i + 1; the indexes used below rely on this.
    for (int i = 0; i < 20000; ++i) members.push_back(std::make_unique<TestMaterial>(scene, Unique(scene, "Letter").c_str()));
    EXPECT_STREQ(members.back()->GetName(), "Letter.20000");
    EXPECT_EQ(Unique(scene, "LETTER"), "LETTER.20001");  // compared without regard to case

    members[1].reset();  // "Letter.2"
    EXPECT_EQ(Unique(scene, "Letter"), "Letter.2");
    members[1] = std::make_unique<TestMaterial>(scene, "Letter.2");
    members[4]->SetName("Renamed");  // frees "Letter.5"
    // The ".9" is dropped and the freed 5 is found although it was written "Letter.5"; the answer
    // keeps the letter case of the request.
    EXPECT_EQ(Unique(scene, "letter.9"), "letter.5");
    // A name taken behind the counter's back (made by hand) is still skipped.
    TestMaterial byHand(scene, "Letter.20001");
    // The lowest free counter wins: 5 is still open, so the name made by hand at 20001 does not
    // matter yet.
    EXPECT_EQ(Unique(scene, "Letter"), "Letter.5");
    members[4] = std::make_unique<TestMaterial>(scene, "Letter.5");
    // With 5 filled again the count moves on to 20001, finds it held and gives 20002.
    EXPECT_EQ(Unique(scene, "Letter"), "Letter.20002");
}

// Quotes, backslashes and control bytes each turn into one underscore, so the length does not
// change; bytes above 0x7F pass through, whichever encoding they come from. Only then does the
// limit of 255 show, as 300 letters become 255.
TEST(SceneMember, SetNameSanitisesAndCuts) {
    struct Case {
        const char* label;
        std::string name;
        std::string expected;
    };
    const Case kCases[] = {
        {"quote", "a\"b", "a_b"},
        {"backslash", "a\\b", "a_b"},
        {"tab", "a\tb", "a_b"},
        {"latin-1 e acute stays: the scene text holds it", "caf\xE9", "caf\xE9"},
        {"UTF-8 e acute stays", "Caf\xC3\xA9", "Caf\xC3\xA9"},
        {"delete byte", "x\x7Fy", "x_y"},
        {"plain", "Box 2", "Box 2"},
        {"too long", std::string(300, 'z'), std::string(255, 'z')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        TestMaterial member(scene, "start");
        EXPECT_EQ(member.SetName(c.name.c_str()), 0);
        EXPECT_EQ(member.GetName(), c.expected);
        // The member must be found under the cleaned name, not the one passed in, and the old name
        // must be free again.
        EXPECT_EQ(scene.FindMember(c.expected.c_str()), &member);
        EXPECT_EQ(scene.FindMember("start"), nullptr);
    }
}

TEST(SceneMember, ReferencesFollowRenames) {
    SceneX scene;
    TestMaterial member(scene, "Gold");
    NameRef held;
    // Taken before the rename and not touched afterwards, so the new text can reach it only
    // through the name entry it shares with the member.
    held.Assign(member.GetNameRef());
    member.SetName("Silver");
    EXPECT_STREQ(held.Name(), "Silver");
    EXPECT_EQ(held.Value(), static_cast<SceneMember*>(&member));
    member.SetName("Silver");  // unchanged name: nothing happens
    EXPECT_STREQ(member.GetName(), "Silver");
}

TEST(SceneMember, DestructionFreesNameAndList) {
    SceneX scene;
    NameRef held;
    {
        // The inner block ends the member's life while the scene and the outside reference live
        // on; the reference must then read null rather than point at a dead member.
        TestMaterial member(scene, "Temp");
        held.Assign(member.GetNameRef());
        EXPECT_EQ(scene.MemberCount(kKindMaterial), 1);
        scene.SelectOnly(&member, true);
        EXPECT_TRUE(member.IsFirstSelected());
    }
    EXPECT_EQ(scene.MemberCount(kKindMaterial), 0);
    EXPECT_EQ(held.Value(), nullptr);
    EXPECT_EQ(scene.FindMember("Temp"), nullptr);
    EXPECT_EQ(scene.SelectionCount(), 0) << "a deleted member must not stay selected";
}

// A member of a kind without a list (13) registers nowhere.
class UnlistedMember : public TestMaterial {
public:
    // The base constructor has already entered the member in the material list, and while it runs
    // the GetKind override below is not yet in force. The entry is therefore taken out under the
    // kind it was made with, and made again under 13.
    UnlistedMember(SceneX& scene, const char* name) : TestMaterial(scene, name) {
        scene.RemoveMember(this, kKindMaterial);
        SetListKind(13);
        scene.AddMember(this, 13);
    }
    int32_t GetKind() const override { return 13; }
};

TEST(SceneMember, KindWithoutListRegistersNowhere) {
    SceneX scene;
    TestMaterial kept(scene, "kept");
    {
        UnlistedMember member(scene, "odd");
        EXPECT_FALSE(SceneX::HasList(13));
        EXPECT_EQ(scene.MemberCount(13), 0);
        EXPECT_EQ(scene.MemberCount(kKindMaterial), 1);
        // Having no list does not affect the name: the member is still bound and can be found.
        EXPECT_EQ(scene.FindMember("odd"), &member);
    }
    // Destroying the unlisted member must leave the material list alone, with "kept" still at
    // index 0.
    EXPECT_EQ(scene.MemberCount(kKindMaterial), 1);
    EXPECT_EQ(scene.GetMaterial<TestMaterial>(0), &kept);
}

TEST(SceneMember, NamedPorts) {
    SceneX scene;
    TestMaterial member(scene, "m");
    // Made-up addresses with no object behind them: they may be stored and compared, but never
    // read through.
    auto* first = reinterpret_cast<OutputPort*>(0x1000);
    auto* second = reinterpret_cast<OutputPort*>(0x2000);
    EXPECT_TRUE(member.AddNamedPort(first, "PreviewBounds"));
    // The same name again replaces the port and still returns true, so the count stays at 1.
    EXPECT_TRUE(member.AddNamedPort(second, "PreviewBounds"));
    EXPECT_EQ(member.NamedPortCount(), 1);
    EXPECT_EQ(member.FindNamedPort("PreviewBounds"), second);
    // Port names are compared with regard to case, unlike the counters of member names above.
    EXPECT_EQ(member.FindNamedPort("previewbounds"), nullptr);
    EXPECT_EQ(member.FindNamedPort("RenderBounds"), nullptr);
    std::string tooLong(64, 'p');
    // 64 characters are refused outright, not cut: the lookup of the first 63 finds nothing. 63 is
    // the longest name accepted.
    EXPECT_FALSE(member.AddNamedPort(first, tooLong.c_str()));
    EXPECT_EQ(member.FindNamedPort(tooLong.substr(0, 63).c_str()), nullptr);
    EXPECT_TRUE(member.AddNamedPort(first, tooLong.substr(0, 63).c_str()));
}

// An object carries some thirty ports, entered one at a time as its classes construct:
// every one stays findable as the table grows, and entering a name again replaces.
TEST(SceneMember, ManyNamedPortsStayFindable) {
    SceneX scene;
    TestMaterial member(scene, "m");
    constexpr int kPorts = 37;
    // Gives each index its own address. portOf(99) lies beyond those of the 37 ports, so the
    // replaced entry cannot be mistaken for another one.
    const auto portOf = [](int i) { return reinterpret_cast<OutputPort*>(uintptr_t(0x1000 * (i + 1))); };
    for (int i = 0; i < kPorts; ++i) {
        EXPECT_TRUE(member.AddNamedPort(portOf(i), ("Port" + std::to_string(i)).c_str()));
        EXPECT_EQ(member.NamedPortCount(), i + 1);
    }
    EXPECT_TRUE(member.AddNamedPort(portOf(99), "Port17"));
    EXPECT_EQ(member.NamedPortCount(), kPorts);
    for (int i = 0; i < kPorts; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(member.FindNamedPort(("Port" + std::to_string(i)).c_str()), portOf(i == 17 ? 99 : i));
    }
}

// Cuts at the last dot whatever follows it, so "a.b.c" becomes "a.b" and "Red.a" becomes "Red". A
// dot in first place is kept, as cutting there would leave an empty name.
TEST(SceneMember, StripNameSuffix) {
    struct Case {
        const char* text;
        const char* expected;
    };
    const Case kCases[] = {{"Gold.12", "Gold"}, {"Red.a", "Red"}, {"Gold", "Gold"},
                           {".hidden", ".hidden"}, {"a.b.c", "a.b"}, {"", ""}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        char buffer[64];
        // The function shortens the text in place, so it gets a writable copy instead of the
        // literal.
        std::snprintf(buffer, sizeof buffer, "%s", c.text);
        StripNameSuffix(buffer);
        EXPECT_STREQ(buffer, c.expected);
    }
}

TEST(SceneMember, HierarchyKinds) {
    struct Case {
        int32_t kind;
        bool hierarchy;
    };
    const Case kCases[] = {{0, false}, {1, true}, {2, false}, {3, true}, {4, true}, {5, true},
                           {8, false}, {10, false}, {12, false}, {15, false}};
    SceneX scene;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.kind);
        // One class reports whichever kind the row gives, so a differing answer can come only from
        // GetKind(). Each member dies at the end of its turn and frees the name "k" for the next.
        struct KindMember : TestMaterial {
            KindMember(SceneX& s, int32_t k) : TestMaterial(s, "k"), kind(k) {}
            int32_t GetKind() const override { return kind; }
            int32_t kind;
        } member(scene, c.kind);
        EXPECT_EQ(IsHierarchyNodeKind(&member), c.hierarchy);
        EXPECT_EQ(IsRootNode(&member), c.kind == kKindRoot);
    }
    EXPECT_TRUE(IsRootNode(scene.GetRoot()));
}

// The "name" line of a member block read into a scene.
TEST(NameCommand, DuplicateRule) {
    struct Case {
        const char* label;
        std::vector<std::string> existing;
        std::string read;
        std::string expected;
    };
    // The longest name has to give way to the 16 characters of "_DUPLICATE_FOUND" and 5 more kept
    // for the dot and counter: 255 - 16 - 5 = 234 letters stay, and with ".1" the result is 252
    // characters long.
    const std::string longName(255, 'L');
    const Case kCases[] = {
        {"free name", {}, "Box", "Box"},
        {"taken", {"Box"}, "Box", "Box_DUPLICATE_FOUND.1"},
        {"taken twice", {"Box", "Box_DUPLICATE_FOUND.1"}, "Box", "Box_DUPLICATE_FOUND.2"},
        {"long name taken", {longName}, longName,
         std::string(255 - 16 - 5, 'L') + "_DUPLICATE_FOUND.1"},
        {"sanitised before the test", {"B_x"}, "B\\x", "B_x_DUPLICATE_FOUND.1"},
        // Marker names ("|") are made unique too: a shared name would gain another suffix
        // on every save and load.
        {"marker name taken twice", {"|grp", "|grp_DUPLICATE_FOUND.1"}, "|grp", "|grp_DUPLICATE_FOUND.2"},
        // Names of the program's own members ("__"), which a save leaves out, are not taken.
        {"internal name", {}, "__Ambient", "_Ambient"},
        {"internal name of underscores", {}, "____", "_"},
        {"internal name, taken without its underscores", {"_Ambient"}, "__Ambient", "_Ambient_DUPLICATE_FOUND.1"},
        {"one underscore", {}, "_Key", "_Key"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        std::vector<std::unique_ptr<TestMaterial>> holders;
        for (const std::string& name : c.existing) holders.push_back(std::make_unique<TestMaterial>(scene, name.c_str()));
        // The reader already has a name, so the "name" line renames a living member, and its own
        // old name plays no part in the clash.
        TestMaterial reader(scene, "material99");
        ReadText(reader, "name \"" + c.read + "\"\nend TestMaterial\n");
        EXPECT_EQ(reader.GetName(), c.expected);
        EXPECT_LE(std::strlen(reader.GetName()), 255u);
        EXPECT_EQ(scene.FindMember(c.expected.c_str()), &reader);
        // The members that were there first keep their names; it is the one being read that gives
        // way.
        for (size_t i = 0; i < c.existing.size(); ++i) EXPECT_EQ(scene.FindMember(c.existing[i].c_str()), holders[i].get());
    }
}

TEST(NameCommand, NameOnlyMentionedByAParentIsFree) {
    SceneX scene;
    TestNode child(scene, "child");
    // This leaves "Later" known to the scene through a reference with no member bound to it, so
    // the reader below gets it without the duplicate suffix.
    ReadText(child, "parent \"Later\"\n");  // the parent is not read yet: ignored
    TestMaterial reader(scene, "auto");
    ReadText(reader, "name \"Later\"\n");
    EXPECT_STREQ(reader.GetName(), "Later");
}

// A "name" line without its value counts as one failure and leaves the present name as it was.
TEST(NameCommand, MissingTokenFails) {
    SceneX scene;
    TestMaterial reader(scene, "auto");
    tolbtest::ReadOutcome outcome = ReadText(reader, "name");
    EXPECT_EQ(outcome.failures, 1);
    EXPECT_STREQ(reader.GetName(), "auto");
}

// Modes 0 and 4 keep the name, 1 and 5 make it unique. A copy that keeps a held name takes the
// binding over without entering the list: in mode 4 the count stays at 1, yet "Gold" now finds the
// copy and not the holder. Mode 7 copies the name's text but neither binds nor lists the copy.
TEST(CopyIntoScene, CopyModes) {
    struct Case {
        const char* label;
        const char* sourceName;
        int32_t mode;
        bool nameTaken;
        const char* expectedName;
        bool registered;
        bool bound;
    };
    const Case kCases[] = {
        {"keep name, free", "Gold", 0, false, "Gold", true, true},
        {"keep name, taken", "Gold", 4, true, "Gold", false, true},
        {"unique, free", "Gold", 1, false, "Gold", true, true},
        {"unique, taken", "Gold", 5, true, "Gold.1", true, true},
        {"marker name", "|Gold", 2, true, "|Gold", false, true},
        {"other mode", "Gold", 7, false, "Gold", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX source;
        SceneX target;
        TestMaterial original(source, c.sourceName);
        original.SetState(0);
        std::unique_ptr<TestMaterial> holder;
        if (c.nameTaken) holder = std::make_unique<TestMaterial>(target, c.sourceName);
        // Counted after the holder is made, so that the difference below is the copy's own doing.
        int before = target.MemberCount(kKindMaterial);
        TestMaterial copy(target, original, c.mode);
        EXPECT_STREQ(copy.GetName(), c.expectedName);
        EXPECT_EQ(copy.GetState(), 0);
        EXPECT_FALSE(copy.IsChanged());
        EXPECT_EQ(target.MemberCount(kKindMaterial), before + (c.registered ? 1 : 0));
        EXPECT_EQ(target.FindMember(c.expectedName) == &copy, c.bound);
        // Destroys the displaced member while the copy still has the name; left to the end of the
        // scope, the copy would go first.
        holder.reset();
    }
}

// A copy made within its own scene, the name held by its source: every registering mode
// gives it a name of its own and a place in its list, and the source keeps its name
// ("|" names too, which across scenes take the name over).
TEST(CopyIntoScene, WithinItsOwnSceneACopyGetsANameOfItsOwn) {
    for (const char* name : {"Gold", "|Gold"}) {
        for (int32_t mode = 0; mode <= 5; ++mode) {
            SCOPED_TRACE(std::string(name) + " mode " + std::to_string(mode));
            SceneX scene;
            TestMaterial original(scene, name);
            const int before = scene.MemberCount(kKindMaterial);
            TestMaterial copy(scene, original, mode);
            // Modes 2 and 4, which took over a held name across scenes above, must give ".1" here,
            // since the holder is the very member being copied.
            EXPECT_EQ(std::string(copy.GetName()), std::string(name) + ".1");
            EXPECT_EQ(scene.MemberCount(kKindMaterial), before + 1);
            EXPECT_EQ(scene.FindMember(name), &original);
            EXPECT_EQ(scene.FindMember(copy.GetName()), &copy);
        }
    }
}

}  // namespace
