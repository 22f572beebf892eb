/*
 * Exercises the application object from construction to destruction: which instance is current,
 * its text table, the startup choices, the setup window command and the window list. Constructing
 * a TolbraneApp makes it the one GetApp returns, and GetAppString looks texts up in that current
 * instance, so a test that makes a second application has to switch back with SetCurrentApp before
 * it reads the first one's texts. Fixture tests talk to the headless UI services instead of a
 * user: answers are queued before a call, and messages and alerts are read back after it.
 */
#include "app/AppStrings.h"
#include "app/SetupWindowHooks.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "scene/SceneX.h"
#include "toolkit/qvStringTable.h"

#include "platform/UIServices.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

using apptest::AppFixture;

TEST(TolbraneApp, CreatedAndDestroyedTwiceBecomesCurrentAndClears) {
    // The second round fails if destroying the first application leaves something behind that a
    // new one trips over.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto app = std::make_unique<TolbraneApp>();
        EXPECT_EQ(GetApp(), app.get());
        // Construction alone makes the application current; its scene manager comes only with
        // Initialise.
        EXPECT_EQ(app->GetSceneManager(), nullptr);
        ASSERT_TRUE(app->Initialise(false));
        ASSERT_NE(app->GetStringTable(), nullptr);
        ASSERT_NE(app->GetPrefs(), nullptr);
        ASSERT_NE(app->GetSceneManager(), nullptr);
        EXPECT_TRUE(app->GetSceneManager()->IsQuiet());
        EXPECT_STREQ(app->GetHostPushPopScene()->GetSceneName(), "HostPushPop");
        EXPECT_STREQ(app->GetOptionsPushPopScene()->GetSceneName(), "OptionsPushPop");
        // A null path still returns 0, so the reset below destroys an application that has been
        // through a project open, not one that was merely initialised.
        ASSERT_EQ(app->GetSceneManager()->OpenProject(nullptr, false, true, false, true, true, false), 0);
        app.reset();
        EXPECT_EQ(GetApp(), nullptr);
    }
}

TEST(TolbraneApp, CurrentApplicationSwitches) {
    auto first = std::make_unique<TolbraneApp>();
    first->Initialise(true);
    auto second = std::make_unique<TolbraneApp>();
    second->Initialise(true);
    EXPECT_EQ(GetApp(), second.get());
    SetCurrentApp(first.get());
    EXPECT_EQ(GetApp(), first.get());
    // Destroying the application that is not current leaves the current one.
    second.reset();
    EXPECT_EQ(GetApp(), first.get());
    EXPECT_STREQ(GetAppString(4), "OK");
    // The first application is still alive here, but with none current the lookup gives null
    // instead of a text.
    SetCurrentApp(nullptr);
    EXPECT_EQ(GetAppString(4), nullptr);
}

struct TextCase {
    int32_t number;
    const char* text;  // null: no entry
};

TEST_F(AppFixture, UITextTable) {
    // Texts must match exactly, trailing spaces of 49 and 50 included. An empty text (359, 411,
    // 487) is an entry and comes back as a non-null pointer, while a number without an entry, such
    // as 271 or -1, gives null.
    const TextCase cases[] = {
        {0, "Dravonel"},
        {4, "OK"},
        {53, "Draft:"},
        {54, "Best:"},
        {378, "Num Rotations"},
        {49, "Edge Scale:  "},
        {50, "Edge Scale:  "},
        {442, "Select \\ Structure"},
        {359, ""},
        {411, ""},
        {487, ""},
        {338, "Animator Presets"},
        {271, nullptr},
        {419, nullptr},
        {-1, nullptr},
        {516, nullptr},
    };
    for (const TextCase& c : cases) {
        SCOPED_TRACE(c.number);
        const char* text = GetAppString(c.number);
        if (c.text == nullptr) {
            EXPECT_EQ(text, nullptr);
        } else {
            ASSERT_NE(text, nullptr);
            EXPECT_STREQ(text, c.text);
        }
    }
    // A text added or removed changes this total even when none of the cases above covers it.
    EXPECT_EQ(app->GetStringTable()->Count(), 513);
}

TEST_F(AppFixture, EachInstanceKeepsItsOwnTexts) {
    auto other = std::make_unique<TolbraneApp>();
    other->Initialise(true);
    const char* otherText = GetAppString(3);
    // Making the other application made it current, so this one has to be put back before its own
    // text is read.
    SetCurrentApp(app.get());
    const char* ownText = GetAppString(3);
    // Addresses are compared, not contents: both instances hold text 3, each in its own storage.
    // The comparison comes before the other instance is destroyed, and otherText is not used after
    // that.
    EXPECT_NE(otherText, ownText);
    other.reset();
    SetCurrentApp(app.get());
    EXPECT_STREQ(GetAppString(3), "Render Frame");
}

TEST(qvStringTable, FirstEntryWinsAndLongTextsAreCutInTheBuffer) {
    qvStringTable table;
    table.AddText(7, "first");
    table.AddText(7, "second");
    EXPECT_STREQ(table.FindText(7, nullptr), "first");
    std::string longText(300, 'x');
    table.AddText(8, longText.c_str());
    char buffer[qvStringTable::kFindBufferSize];
    // The returned pointer gives the whole text of 300 characters, while the caller's buffer gets
    // a cut copy of 159 characters and the terminator.
    const char* whole = table.FindText(8, buffer);
    EXPECT_EQ(std::strlen(whole), 300u);
    EXPECT_EQ(std::strlen(buffer), 159u);
    // The buffer holds old text before the lookup that misses, so the empty string afterwards
    // shows that a miss clears it.
    buffer[0] = 'y';
    EXPECT_EQ(table.FindText(9, buffer), nullptr);
    EXPECT_STREQ(buffer, "");
}

// Where no setup window is available, OpenSetupWindow returns false and leaves a message without
// marking the window active, and RunGuarded reports -1.
TEST_F(AppFixture, SetupWindowIsReportedUnavailable) {
    OpenNewScene();
    EXPECT_FALSE(app->OpenSetupWindow(false));
    EXPECT_FALSE(SetupWindowActive());
    ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
    EXPECT_EQ(app->RunGuarded(true), -1);
}

// Services that offer the window but cannot make its frame (the system refused the native
// window): the dialog command fails, with a message, instead of returning as after OK.
TEST_F(AppFixture, AFrameThatCannotBeMadeFailsTheCommand) {
    class NoFrameHooks : public SetupWindowHooks {
    public:
        bool SetupWindowAvailable() override { return true; }
        // Counts its calls and reports success, so a command that wrongly got as far as the window
        // loop would show up in the count.
        bool RunSetupWindow(bool) override {
            ++runs;
            return true;
        }
        int32_t runs = 0;
    };
    OpenNewScene();
    auto hooks = std::make_unique<NoFrameHooks>();
    // Ownership moves to the application in the next step; this reference stays usable for reading
    // the count while the application holds the hooks.
    NoFrameHooks& services = *hooks;
    app->SetSetupWindowHooks(std::move(hooks));
    // Clears earlier messages, so the last one found below comes from this command.
    DefaultHeadlessUIServices().Reset();
    EXPECT_EQ(app->RunGuarded(true), -1);
    EXPECT_EQ(services.runs, 0) << "no window loop without a window";
    EXPECT_FALSE(SetupWindowActive());
    ASSERT_FALSE(DefaultHeadlessUIServices().Messages().empty());
    EXPECT_NE(DefaultHeadlessUIServices().Messages().back().text.find("could not be opened"), std::string::npos);
}

TEST_F(AppFixture, StartupChoices) {
    EXPECT_EQ(app->RunStartupAction(1, -1, -1, false), 0);
    ASSERT_NE(Manager().GetScene(), nullptr);
    EXPECT_STREQ(Manager().GetScene()->GetSceneName(), "Untitled");
    // A recent-scene index equal to the list's length starts a new scene.
    EXPECT_EQ(app->RunStartupAction(12, 0, app->GetPrefs()->GetRecentSceneCount(), false), 0);
    EXPECT_NE(Manager().GetScene(), nullptr);
    EXPECT_EQ(app->RunStartupAction(13, 0, 0, false), -1);
    // Importing 3D objects starts a new scene and hands over to the object manager's
    // import, which reads no file: the scene stays empty, no view preset follows.
    EXPECT_EQ(app->RunStartupAction(5, 0, 0, false), 209);
    ASSERT_NE(Manager().GetScene(), nullptr);
    EXPECT_EQ(Manager().GetScene()->ObjectCount(), 0);
}

TEST_F(AppFixture, AskToSaveSceneAlwaysAsks) {
    OpenNewScene();
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    EXPECT_FALSE(app->AskToSaveScene());
    DefaultHeadlessUIServices().QueueAlertAnswer(1);
    EXPECT_TRUE(app->AskToSaveScene());
    // Two calls give two alerts: the question comes up for a newly opened scene, and again after
    // it was answered once. Answer 2 gave false and answer 1 gave true.
    EXPECT_EQ(DefaultHeadlessUIServices().Alerts().size(), 2u);
}

namespace {
class TestWindow : public TolbraneApp::Window {
public:
    explicit TestWindow(const char* title) : title(title) {}
    const char* Title() const override { return title.c_str(); }
    void SetTitle(const char* text) override { title = text; }
    std::string title;
};
}  // namespace

TEST_F(AppFixture, WindowList) {
    auto first = std::make_unique<TestWindow>("Render - a");
    auto second = std::make_unique<TestWindow>("Other");
    // The list takes ownership in the next step, so this pointer is kept to read the title
    // afterwards; it is not used once the window has been removed.
    TestWindow* firstRaw = first.get();
    app->AddWindow(std::move(first));
    app->AddWindow(std::move(second));
    // Replaces the matching part of a title and keeps the rest: "Render - a" becomes "Frame - a",
    // and "Other" has no match.
    app->RenameWindows("Render", "Frame");
    EXPECT_EQ(firstRaw->title, "Frame - a");
    EXPECT_STREQ(app->GetWindow(1)->Title(), "Other");
    // An empty replacement leaves the titles alone instead of cutting the word out.
    app->RenameWindows("Frame", "");
    EXPECT_EQ(firstRaw->title, "Frame - a");
    TestWindow stranger("x");
    // A window that was never added is ignored. This one lives on the stack, so the list must not
    // try to delete it either.
    app->RemoveWindow(&stranger);
    EXPECT_EQ(app->WindowCount(), 2);
    app->RemoveWindow(firstRaw);
    EXPECT_EQ(app->WindowCount(), 1);
}

TEST(TolbraneApp, ModuleVersion) {
    int32_t major = 0, minor = 0, build = 0;
    queryModuleVersion(major, minor, build);
    // These numbers have to stay in step with the v6.1.0 that the running version line is expected
    // to carry.
    EXPECT_EQ(major, 6);
    EXPECT_EQ(minor, 1);
    EXPECT_EQ(build, 0);
}
