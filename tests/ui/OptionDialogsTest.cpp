// The small option dialogs: the lens dialog from a view's lens menu ("Other..."), and the
// help pages from the Help menu and the effects window, with their screenshots.

#include "ui/dialogs/DravHelpDialog.h"
#include "ui/dialogs/DravLensDialog.h"
#include "ui/dialogs/DravTextureOptionsDialog.h"
#include "ui/dialogs/ShaderEditorWindows.h"

#include "ViewTestSupport.h"
#include "ui/SetupWindowHooksImpl.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "anim/AnimGlobals.h"
#include "materials/ImageMap.h"
#include "materials/ShaderImage.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace tolbtest {
namespace {

static void SaveScreenshot(qvWindow& window, const char* name) {
    window.RedrawDirty(true);
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / name).string();
    ASSERT_TRUE(SaveWindowScreenshot(window.GetNativeHandle(), path));
    std::printf("screenshot: %s\n", path.c_str());
}

// Whether the window's centre lies over the owner's centre.
static bool CentredOver(const qvWindow& window, HWND owner) {
    RECT frame, over;
    GetWindowRect(const_cast<qvWindow&>(window).GetNativeHandle(), &frame);
    GetWindowRect(owner, &over);
    const bool centred = std::abs((frame.left + frame.right) - (over.left + over.right)) <= 2 &&
                         std::abs((frame.top + frame.bottom) - (over.top + over.bottom)) <= 2;
    if (!centred)
        ADD_FAILURE() << "at " << frame.left << "," << frame.top << "-" << frame.right << "," << frame.bottom << " over "
                      << over.left << "," << over.top << "-" << over.right << "," << over.bottom;
    return centred;
}

class OptionDialogs : public viewtest::ViewFixture {
protected:
    void SetUp() override {
        viewtest::ViewFixture::SetUp();
        DefaultHeadlessUIServices().UseRealClock();  // the scripts start from timers
        ClearLensDialogScripts();
        ClearHelpDialogScripts();
        ClearTextureOptionsDialogScripts();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
    }
    void TearDown() override {
        ClearLensDialogScripts();
        ClearHelpDialogScripts();
        ClearTextureOptionsDialogScripts();
        viewtest::ViewFixture::TearDown();
    }
};

// "Other..." opens the lens dialog on the camera's focal length; OK takes a length above 1
// and at most 10000 mm into the camera, any other keeps the dialog open and the camera.
TEST_F(OptionDialogs, LensDialogFromTheLensMenuBoundsTheFocalLength) {
    DravSceneView view(qvRect(0, 30, 200, 180), top.get(), 1, "dflt_cam", false);
    auto* strip = new DravSceneViewTopMenu(qvRect(0, 0, 400, 27), top.get(), "dflt_cam", &view);
    view.SetTopMenu(strip);
    DravCameraManager& cameras = *app->GetCameraManager();
    struct Case {
        const char* typed;
        bool taken;
    };
    const Case cases[] = {{"1", false}, {"10001", false}, {"2", true}, {"10000", true}, {"abc", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        const double before = cameras.GetCameraLens(strip->FindStripCamera());
        bool stayedOpen = false;
        QueueLensDialogScript([&](DravLensDialog& dialog) {
            EXPECT_EQ(dialog.Field().GetText(), std::to_string(int32_t(before))) << "the camera's length";
            dialog.Field().SetText(c.typed);
            dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
            stayedOpen = !c.taken;  // a refused number leaves the script's dialog running
            if (!c.taken) dialog.PostNotify(DravLensDialog::kCancelId, 0, qvEvent::kCommand);
        });
        EXPECT_EQ(strip->AskCustomLens(), c.taken);
        const double after = cameras.GetCameraLens(strip->FindStripCamera());
        if (c.taken)
            EXPECT_NEAR(after, std::stod(c.typed), 1e-6);
        else
            EXPECT_EQ(after, before);
        EXPECT_EQ(stayedOpen, !c.taken);
    }
    // The menu's own road: the item value of "Other..." reaches the dialog, which opens
    // centred over the window it belongs to.
    qvTabbedWindow owner(qvRect(300, 200, 1100, 800), nullptr, "Set-Up Window", true, true);
    owner.Create();
    SetDefaultAlertOwner(owner.GetNativeHandle());
    bool opened = false, centred = false;
    QueueLensDialogScript([&](DravLensDialog& dialog) {
        opened = true;
        centred = CentredOver(dialog, owner.GetNativeHandle());
        SaveScreenshot(dialog, "lens_dialog.png");
    });
    strip->OnLensMenu(DravSceneViewTopMenu::kLensOther);
    SetDefaultAlertOwner(nullptr);
    EXPECT_TRUE(opened);
    EXPECT_TRUE(centred);
}

// The Help menu and the effects window's help button show their pages; a click on the page
// closes it, "Online Docs" opens the manual's address and keeps the page open; without a
// page to show the person is told there is no help.
TEST_F(OptionDialogs, HelpPagesOpenTheManualAndCloseOnAClick) {
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    struct Case {
        int32_t topic;
        const char* title;
        int32_t width;
    };
    const Case cases[] = {{0, "3D Dravonel Help", 850}, {20800, "Dravonel Help", 1000}};
    qvTabbedWindow owner(qvRect(200, 150, 1400, 950), nullptr, "Set-Up Window", true, true);
    owner.Create();
    SetDefaultAlertOwner(owner.GetNativeHandle());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        std::string title;
        int32_t width = 0, height = 0;
        bool openAfterDocs = false, centred = false;
        QueueHelpDialogScript([&](DravHelpDialog& dialog) {
            title = dialog.GetTitle();
            centred = CentredOver(dialog, owner.GetNativeHandle());
            RECT client{};
            GetClientRect(dialog.GetNativeHandle(), &client);
            width = client.right;
            height = client.bottom;
            const size_t requests = ui.ShellRequests().size();
            dialog.PostNotify(DravHelpDialog::kOnlineDocsId, 0, qvEvent::kCommand);
            ASSERT_EQ(ui.ShellRequests().size(), requests + 1);
            EXPECT_NE(ui.ShellRequests().back().find("online_docs/3D_Dravonel_AE/"), std::string::npos);
            openAfterDocs = IsWindowVisible(dialog.GetNativeHandle());
            if (c.topic == 0) SaveScreenshot(dialog, "help_dialog.png");
            qvEvent up;
            up.kind = qvEvent::kMouseUp;
            up.position = qvPoint(300, 300);
            dialog.OnMouseUp(up);
        });
        app->ShowHelp(c.topic);
        EXPECT_EQ(title, c.title);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, 635);
        EXPECT_TRUE(openAfterDocs);
        EXPECT_TRUE(centred) << "over the window, not at the screen's corner";
    }
    SetDefaultAlertOwner(nullptr);
    const size_t messages = ui.Messages().size();
    SetAlertsSuppressed(false);
    app->ShowHelp(0);  // no script and no screen: nothing can show the page
    SetAlertsSuppressed(true);
    ASSERT_EQ(ui.Messages().size(), messages + 1);
    EXPECT_EQ(ui.Messages().back().text, "\rNo Help Available.");
}

// A movie texture's editor is "Movie Options": the start time is typed as a time code at the
// scene's rate (digits alone read as frames, seconds, minutes from the right), OK stores it in
// seconds with the three boxes, Cancel keeps the map as it was.
TEST_F(OptionDialogs, MovieOptionsSetAMovieTexturesTiming) {
    InstallShaderEditorWindows();
    ShaderImage shader;
    shader.SetFromRecord("/nowhere/clip.mov");
    shader.CreateImageMap(&Scene());
    ImageMap* map = shader.ResolveImageMap();
    ASSERT_NE(map, nullptr);
    const double fps = dynamic_cast<AnimGlobals*>(Scene().GetAnimGlobals())->GetFramesPerSecond();
    struct Case {
        const char* name;
        const char* typed;
        int32_t finish;
        double start;
        bool holdFirst, loop;
    };
    const Case kCases[] = {
        {"frames and seconds", "130", DravTextureOptionsDialog::kOkId, 1 + 30 / fps, false, false},
        {"minutes too", "10130", DravTextureOptionsDialog::kOkId, 61 + 30 / fps, true, false},
        {"cancelled", "999", DravTextureOptionsDialog::kCancelId, 61 + 30 / fps, true, false},
    };
    std::string shownBefore;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueueTextureOptionsDialogScript([&](DravTextureOptionsDialog& dialog) {
            if (shownBefore.empty()) {
                shownBefore = dialog.StartTimeField().GetText();
                SaveScreenshot(dialog, "movie_options_dialog.png");
            }
            dialog.StartTimeField().SetText(c.typed);
            c.holdFirst ? dialog.Box(DravTextureOptionsDialog::kHoldFirstId).Check()
                        : dialog.Box(DravTextureOptionsDialog::kHoldFirstId).Uncheck();
            c.loop ? dialog.Box(DravTextureOptionsDialog::kLoopId).Check()
                   : dialog.Box(DravTextureOptionsDialog::kLoopId).Uncheck();
            dialog.PostNotify(c.finish, 0, qvEvent::kCommand);
        });
        EXPECT_TRUE(shader.RunEditor(nullptr, 5, 0, false));
        EXPECT_NEAR(map->startTime, c.start, 1e-9);
        EXPECT_EQ(map->holdFirstFrame, c.holdFirst);
        EXPECT_EQ(map->loop, c.loop);
    }
    EXPECT_EQ(shownBefore, "0:00:00:00") << "the whole time code, hours too";

    // A still picture is not a movie: no movie options.
    bool opened = false;
    QueueTextureOptionsDialogScript([&](DravTextureOptionsDialog&) { opened = true; });
    ShaderImage still;
    still.SetFromRecord("/nowhere/still.png");
    still.CreateImageMap(&Scene());
    still.RunEditor(nullptr, 5, 0, false);
    EXPECT_FALSE(opened);
}

}  // namespace
}  // namespace tolbtest
