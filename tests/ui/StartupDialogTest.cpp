// The start-up dialog: its choices, keys and recent scenes, and the application carrying
// the choice out when the Set-Up Window opens without a scene.
#include "app/AppTestSupport.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/dialogs/DravStartupDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "managers/DravPrefs.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

namespace {

// Drives the start-up dialog with queued scripts in place of a user. Run queues one script, runs
// the dialog and hands back its choice, value and recent index, which the tests compare. The last
// test goes through the application instead: the dialog's script answers first, and a second
// script acts in the Set-Up Window if that opens. A script has to be queued before the call that
// runs its dialog or window, and the fixture clears both queues before and after each test.
class StartupDialogTest : public apptest::AppFixture {
protected:
    void SetUp() override {
        apptest::AppFixture::SetUp();
        ClearStartupDialogScripts();
        ClearSetupWindowScripts();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
    }
    void TearDown() override {
        // A script can still be queued here: the last test queues one for a window that must never
        // open. Clearing keeps it from running in the next test.
        ClearStartupDialogScripts();
        ClearSetupWindowScripts();
        apptest::AppFixture::TearDown();
    }
    // Runs the dialog with the script and gives its answers.
    StartupDialogResult Run(StartupDialogScript script) {
        QueueStartupDialogScript(std::move(script));
        StartupDialogResult result;
        // EXPECT and not ASSERT, because a failing ASSERT returns without a value and cannot stand
        // in a function that has a result. True is expected for a dialog closed without a choice
        // as well.
        EXPECT_TRUE(RunStartupDialog(nullptr, result));
        return result;
    }
    // Letters and digits have their upper-case character as key code on Windows, so 'P' or '3' can
    // be passed as it is.
    qvEvent Key(int32_t code, bool control) {
        qvEvent event;
        event.kind = qvEvent::kKeyDown;
        event.keyCode = code;
        event.control = control;
        return event;
    }
};

TEST_F(StartupDialogTest, EachWayOfChoosingGivesItsChoiceAndValue) {
    struct Case {
        const char* name;
        std::function<void(DravStartupDialog&)> act;
        int32_t choice;
        int32_t value;
    };
    // The posted id comes back as the choice and the second number as the value: PostNotify(8, 8)
    // gives 8 and 8. A key supplies both, so Ctrl+P gives 8 and 1. The last script does nothing,
    // and the dialog then answers 13 and 0.
    const Case cases[] = {
        {"text button", [](DravStartupDialog& d) { d.PostNotify(6, 0, qvEvent::kCommand); }, 6, 0},
        {"empty scene button", [](DravStartupDialog& d) { d.PostNotify(1, 0, qvEvent::kCommand); }, 1, 0},
        {"Torus from the menu", [](DravStartupDialog& d) { d.PostNotify(8, 8, qvEvent::kCommand); }, 8, 8},
        {"Ctrl+P", [this](DravStartupDialog& d) { qvEvent e = Key('P', true); d.OnKeyDown(e); }, 8, 1},
        {"Ctrl+O", [this](DravStartupDialog& d) { qvEvent e = Key('O', true); d.OnKeyDown(e); }, 2, 0},
        {"Ctrl+U", [this](DravStartupDialog& d) { qvEvent e = Key('U', true); d.OnKeyDown(e); }, 11, 0},
        {"closed", [](DravStartupDialog&) {}, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const StartupDialogResult result = Run(c.act);
        EXPECT_EQ(result.choice, c.choice);
        EXPECT_EQ(result.value, c.value);
        EXPECT_EQ(result.recentIndex, -1);
    }
}

TEST_F(StartupDialogTest, DigitKeysOpenRecentScenesAndBeepPastTheList) {
    DravPrefs& prefs = *app->GetPrefs();
    prefs.AddRecentScene("/tmp/one.qvp");
    prefs.AddRecentScene("/tmp/two.qvp");
    // The beeps are counted from here, since the services object may have beeped before. Only the
    // '3' should add one: with two recent scenes it is past the list, while '2' gives the
    // zero-based index 1.
    const int beepsBefore = DefaultHeadlessUIServices().BeepCount();
    bool stillOpen = false;
    StartupDialogResult result = Run([&](DravStartupDialog& d) {
        qvEvent three = Key('3', false);
        d.OnKeyDown(three);
        stillOpen = d.Choice() == DravStartupDialog::kNoChoice;
        qvEvent two = Key('2', false);
        d.OnKeyDown(two);
    });
    EXPECT_TRUE(stillOpen) << "a third recent scene is not there";
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), beepsBefore + 1);
    EXPECT_EQ(result.choice, DravStartupDialog::kRecentScene);
    EXPECT_EQ(result.recentIndex, 1);

    // A recent-scene notice past the list clears the list and keeps the dialog open.
    result = Run([&](DravStartupDialog& d) {
        // Two scenes are stored, so the valid indices are 0 and 1, and 5 lies past them.
        d.PostNotify(DravStartupDialog::kRecentScene, 5, qvEvent::kCommand);
        stillOpen = d.Choice() == DravStartupDialog::kNoChoice;
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(prefs.GetRecentSceneCount(), 0);
    EXPECT_EQ(result.choice, DravStartupDialog::kNoChoice);
    EXPECT_EQ(result.recentIndex, -1);
}

TEST_F(StartupDialogTest, ScreenshotOfTheDialog) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "startup_dialog.png").string();
    bool saved = false;
    std::string title;
    // Title and picture are taken inside the script, while the dialog still has its window. The
    // answers Run returns are of no interest here.
    Run([&](DravStartupDialog& d) {
        title = d.GetTitle();
        saved = SaveWindowScreenshot(d.GetNativeHandle(), path);
    });
    EXPECT_TRUE(saved) << path;
    EXPECT_EQ(title, kProductName);
    std::printf("start-up dialog screenshot: %s\n", path.c_str());
}

// The Set-Up Window opened without a scene asks first: a primitive chosen there is in the
// scene the window shows; closing the dialog opens no window.
TEST_F(StartupDialogTest, TheSetupWindowWithoutASceneCarriesTheChoiceOut) {
    ASSERT_EQ(Manager().GetScene(), nullptr);
    QueueStartupDialogScript([](DravStartupDialog& d) { d.PostNotify(8, 8, qvEvent::kCommand); });
    std::set<std::string> names;  // in no particular order: the object list may make the track's node first
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        SceneX& scene = *Manager().GetScene();
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) names.insert(scene.GetObject(i)->GetName());
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    EXPECT_TRUE(app->OpenSetupWindow(false));
    EXPECT_EQ(names, (std::set<std::string>{"Object Track.1", "Primitive.1"})) << "the torus on its track";

    // The old application is destroyed before the new one is made; assigning directly would
    // construct the second while the first was still alive.
    app.reset();
    app = std::make_unique<TolbraneApp>();
    app->Initialise(true);
    app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
    bool windowRan = false;
    QueueStartupDialogScript([](DravStartupDialog&) {});
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        windowRan = true;
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    // The call is expected to return true even though no window opens, so windowRan is what tells
    // the two outcomes apart.
    EXPECT_TRUE(app->OpenSetupWindow(false));
    EXPECT_FALSE(windowRan);
    EXPECT_EQ(Manager().GetScene(), nullptr);
}

}  // namespace
