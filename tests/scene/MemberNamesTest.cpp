// Member names the user sees and types, editor group markers and the progress hook.

#include "scene/Group.h"
#include "scene/MemberNames.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"

#include "foundation/NameTable.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

// A name counts only when plain digits follow the prefix. "Box+6" and "Box 7" would beat the
// expected 2 if a sign or a blank were let through, as a library number parser would do. With no
// numbered name the answer is 0.
TEST(MemberNames, HighestNameNumber) {
    struct Case {
        const char* name;
        std::vector<std::string> names;
        int32_t expected;
    };
    // 200 zeros and a 5 still mean 5, so it is the value that decides and not the length of the
    // run; the second name, Box3, has to lose.
    const std::string longZeros = "Box" + std::string(200, '0') + "5";
    const std::string longDigits = "Box" + std::string(250, '9');
    const Case kCases[] = {
        {"mixed", {"Box", "Box12", "Box7", "Box3a", "Boxes"}, 12},
        {"none", {"Box", "Cube4"}, 0},
        {"signs are not digits", {"Box-5", "Box+6", "Box 7", "Box2"}, 2},
        // A digit run longer than any buffer: read in place, no overrun.
        {"long run of zeros", {longZeros, "Box3"}, 5},
        {"beyond 32 bits", {longDigits, "Box4294967296", "Box2147483647"}, 2147483647},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case: the 12 of "mixed" would otherwise still be the highest
        // number when "none" expects 0.
        SceneX scene;
        for (const std::string& name : c.names) new Group(scene, name.c_str());
        EXPECT_EQ(scene.HighestNameNumber("Box"), c.expected);
    }
    // Names that only references mention count too.
    SceneX scene;
    // No Group is created here, so the 41 can only come from the name table. The reference is
    // declared after the scene and is therefore destroyed first, while the table it points into
    // still exists.
    NameRef pending;
    pending.Adopt(&scene.GetNameTable(), scene.GetNameTable().Intern("Box41", nullptr));
    EXPECT_EQ(scene.HighestNameNumber("Box"), 41);
}

// A marker is recognised by its prefix alone, and its number is the digit run right after it:
// "7.1" gives 7, "x3" gives 0. A number that does not fit also gives 0, so 0 alone does not tell
// whether a name is a marker.
TEST(MemberNames, GroupMarkers) {
    struct Case {
        const char* name;
        bool marker;
        int32_t number;
    };
    const Case kCases[] = {
        {"|DRAV_GROUP12", true, 12}, {"|DRAV_GROUP", true, 0},  {"|DRAV_GRO", false, 0},
        {"|DRAV_GROUPx3", true, 0},  {"Group12", false, 0},     {"|DRAV_GROUP7.1", true, 7},
        {"|DRAV_GROUP99999999999", true, 0},  // beyond 32 bits
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsGroupMarkerName(c.name), c.marker);
        EXPECT_EQ(ParseGroupNumber(c.name), c.number);
    }
    EXPECT_FALSE(IsGroupMarkerName(nullptr));
}

// The suffix must be free in both scenes, ignoring case: Cube.1 in the first and cube.2 in the
// second lead to Cube.3. Looking only at the first scene, or comparing case, would give Cube.2.
TEST(MemberNames, UniqueAgainstTwoScenes) {
    SceneX a;
    SceneX b;
    new Group(a, "Cube.1");
    new Group(b, "cube.2");
    char out[256];
    MakeUniqueMemberName(a, "Cube", out, &b);
    EXPECT_STREQ(out, "Cube.3");
    new Group(b, "|marker");
    MakeUniqueMemberName(a, "|marker", out, &b);
    EXPECT_STREQ(out, "|marker.1");
}

namespace {

// The application's side of a name check: a working scene, a swatch library and a
// scripted input dialog (an empty answer cancels).
struct Services {
    // The state is static because the check takes plain function pointers, which carry no object.
    // It outlives a test, so each user has to set it up and put it back.
    static SceneX* scene;
    static std::vector<std::string> swatches;
    static bool everySwatch;
    // Each prompt takes one answer from the front. A prompt that finds the queue empty counts as
    // cancelled too, which is how the cases without answers cancel.
    static std::deque<std::string> answers;
    static std::vector<std::string> prompts;

    static SceneX* CurrentScene() { return scene; }
    static bool SwatchExists(SwatchKind, const char* name) {
        if (everySwatch) return true;
        for (const std::string& s : swatches)
            if (s == name) return true;
        return false;
    }
    static bool AskText(const char* prompt, char* text) {
        prompts.push_back(std::string(prompt) + "|" + text);
        if (answers.empty()) return false;
        std::string answer = answers.front();
        answers.pop_front();
        if (answer.empty()) return false;
        // The dialog gets only a pointer, so the 256 has to match the caller's buffer; a longer
        // answer is cut and still terminated.
        std::snprintf(text, 256, "%s", answer.c_str());
        return true;
    }
};
SceneX* Services::scene = nullptr;
std::vector<std::string> Services::swatches;
bool Services::everySwatch = false;
std::deque<std::string> Services::answers;
std::vector<std::string> Services::prompts;

}  // namespace

// The name buffer is both input and result. Cancelling accepts the suggestion, while typing the
// starting name back refuses the name and leaves it as it was. A typed name is checked again: Gold
// is taken (first message), the answer Brass:2 has a colon (second message), the queue is then
// empty, and Brass_2 is accepted.
TEST(MemberNames, ValidateNewName) {
    struct Case {
        const char* name;
        const char* input;
        std::vector<std::string> answers;
        bool accepted;
        const char* result;
        size_t messages;
    };
    const Case kCases[] = {
        {"plain free name", "Copper", {}, true, "Copper", 0},
        {"colon, cancelled", "Gold:Red", {}, true, "Gold_Red", 1},
        {"colon, suggestion confirmed", "Gold:Red", {"Gold_Red"}, true, "Gold_Red", 1},
        {"colon, starting name typed back", "Gold:Red", {"Gold:Red"}, false, "Gold:Red", 1},
        {"taken in another case, cancelled", "GOLD", {}, true, "GOLD.1", 1},
        {"taken, starting name typed back", "Gold", {"Gold"}, false, "Gold", 1},
        {"taken, new name with a colon", "Gold", {"Brass:2"}, true, "Brass_2", 2},
        {"swatch of the library", "Silver", {}, true, "Silver.1", 1},
        // Internal names ("__"), which no save keeps, lose their first underscores.
        {"internal name", "__Copper", {}, true, "_Copper", 0},
        {"internal name typed again", "Gold", {"__Brass"}, true, "_Brass", 1},
    };
    SceneX scene;
    // Lower case on purpose, so that both "GOLD" and "Gold" collide with it only if case is
    // ignored.
    new Group(scene, "gold");
    Services::scene = &scene;
    Services::swatches = {"Silver"};
    SetNameCheckServices({&Services::CurrentScene, &Services::SwatchExists, &Services::AskText});
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Messages pile up until a reset, and the count below must be that of this case alone.
        DefaultHeadlessUIServices().Reset();
        Services::answers.assign(c.answers.begin(), c.answers.end());
        char name[256];
        std::snprintf(name, sizeof name, "%s", c.input);
        EXPECT_EQ(ValidateNewName(name, SwatchKind::Material), c.accepted);
        EXPECT_STREQ(name, c.result);
        EXPECT_EQ(DefaultHeadlessUIServices().Messages().size(), c.messages);
    }

    // The messages the user reads.
    DefaultHeadlessUIServices().Reset();
    // The table's last case used up its only answer, so the prompts from here on are cancelled and
    // each check shows a single message.
    char name[256] = "a:b";
    ValidateNewName(name, SwatchKind::None);
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text,
              "\r'a:b' contains illegal characters.\r(\\ / : * ? \" < > |)\r\rPlease type a new name.\r\r"
              "Suggestion: a_b");
    DefaultHeadlessUIServices().Reset();
    std::snprintf(name, sizeof name, "Gold");
    ValidateNewName(name, SwatchKind::None);
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text,
              "\r'Gold' already exists.\r\rPlease type a new name.\r\rSuggestion: Gold.1");

    // A library that holds every name: the check gives up instead of asking forever.
    Services::everySwatch = true;
    std::snprintf(name, sizeof name, "Anything");
    EXPECT_FALSE(ValidateNewName(name, SwatchKind::Light));
    Services::everySwatch = false;
    // The hooks must go before the test ends: Services::scene still points at the local scene, and
    // a later name check would reach it after its destruction.
    SetNameCheckServices({});
}

namespace {
struct ProgressLog {
    std::vector<std::pair<int32_t, int32_t>> calls;
};
// The data pointer is the one given to SetProgressCallback and must be a ProgressLog. The returned
// 0 is not what ReportProgress answers: with the status set to 1 it still answers 1.
int RecordProgress(void* data, int32_t done, int32_t total) {
    static_cast<ProgressLog*>(data)->calls.emplace_back(done, total);
    return 0;
}
}  // namespace

// ReportProgress answers the first number given to SetProgressStatus, with or without a callback.
// The second number is read back by GetProgressValue, and a report of 5 of 10 leaves it alone.
TEST(Progress, HookReportsAndAnswersTheAbortResult) {
    SetProgressCallback(nullptr, nullptr);
    SetProgressStatus(3, 0);
    EXPECT_EQ(ReportProgress(1, 2), 3);
    ProgressLog log;
    SetProgressCallback(&RecordProgress, &log);
    SetProgressStatus(0, -10000);
    EXPECT_EQ(ReportProgress(5, 10), 0);
    EXPECT_EQ(GetProgressValue(), -10000);
    SetProgressStatus(1, 0);
    EXPECT_EQ(ReportProgress(0, 0), 1);
    ASSERT_EQ(log.calls.size(), 2u);
    EXPECT_EQ(log.calls[0], std::make_pair(5, 10));
    // A null function switches reporting off even though data is given, so the log stays at two
    // calls. This also has to happen before the local log goes away.
    SetProgressCallback(nullptr, &log);
    ReportProgress(1, 1);
    EXPECT_EQ(log.calls.size(), 2u);
    // Callback and status are shared by the whole process; a leftover 1 would become the answer to
    // reports made by later tests.
    SetProgressStatus(0, 0);
}
