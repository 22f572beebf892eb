// The preferences dialog run with scripted input over an application with a private settings
// folder: typed values clamped (the shader texture size among them), menus showing the stored
// values, the GL boxes, the tool-tip notice, and the values surviving the settings file.

#include "ui/dialogs/DravPrefsDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "SetupWindowFixture.h"
#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravFrameWindow.h"

#include "app/DravSceneManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "render/DravSceneRenderer.h"
#include "render/ViewRenderState.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvSwitches.h"
#include "foundation/AttentionMessage.h"

#include "platform/HostInData.h"
#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

namespace tolbtest {
namespace {

// Runs the preferences dialog from queued scripts and checks what its controls leave in the stored
// prefs, the program-wide settings, the renderer and the cameras. A script has to be queued before
// the dialog opens; it sets a control, posts the command a person's action would send, and reads
// the result. The fixture starts an application over a temporary folder and puts the program-wide
// settings back afterwards, because they outlive the application object. The last two tests open
// the dialog from the Set-Up Window instead, with the dialog's script queued from inside the
// window's own script.
class PrefsDialogTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();
        SetAlertsSuppressed(false);
        ClearPrefsDialogScripts();
        // Copied before the application starts, so that TearDown also undoes whatever starting it
        // changes.
        savedProgram = GetProgramSettings();
        inData.utils = HeapHostMemory::Callbacks();
        // Both variables must point into the temporary folder before StartApp, or the application
        // would start on the user's own settings.
        setenv("XDG_DATA_HOME", dir.Path().c_str(), 1);
        setenv("XDG_DOCUMENTS_DIR", dir.File("Documents").c_str(), 1);
        StartApp();
    }
    void TearDown() override {
        // Scripts capture locals of the test body by reference. One left in the queue would refer
        // to variables that are gone by now.
        ClearPrefsDialogScripts();
        // The current-application pointer is cleared before the object is destroyed, so that it
        // isn't left pointing at a dead application.
        SetCurrentApp(nullptr);
        app.reset();
        // The dialog changes program-wide settings; the next test starts from the same ones.
        GetProgramSettings() = savedProgram;
        // These two switches are set through functions of their own, apart from the settings
        // copied back above.
        SetShowToolTips(true);
        SetRealtimeSliders(true);
        unsetenv("XDG_DATA_HOME");
        unsetenv("XDG_DOCUMENTS_DIR");
        ControlsTest::TearDown();
    }
    // Also serves as a restart in the middle of a test: the old application is destroyed before
    // the new one is built, and both use the same folder, so the second reads what the first
    // saved.
    void StartApp() {
        SetCurrentApp(nullptr);
        app.reset();
        app = std::make_unique<TolbraneApp>();
        SetCurrentApp(app.get());
        ASSERT_TRUE(app->Initialise(true));
        ASSERT_EQ(app->GetSceneManager()->OpenProject(nullptr, false, true, false, true, true, false), 0);
    }
    // Setting the text alone isn't taken as typing here; the command tells the dialog that the
    // field changed. Pumping afterwards lets pending work finish, so callers can check the stored
    // value at once.
    static void Type(DravPrefsDialog& dialog, int32_t id, const char* text) {
        dialog.Field(id).SetText(text);
        dialog.PostNotify(id, 0, qvEvent::kCommand);
        PumpAll();
    }
    DravPrefs& Prefs() { return *app->GetPrefs(); }

    TempDir dir;
    ProgramSettings savedProgram;
    HostInData inData;
    std::unique_ptr<TolbraneApp> app;
};

TEST_F(PrefsDialogTest, TypedValuesAreClampedAndTheFieldsKeepTheText) {
    struct Case {
        const char* what;
        int32_t id;
        const char* text;
        int32_t (*stored)(DravPrefs&);
        int32_t expected;
    };
    // These lambdas capture nothing, which lets them convert to the plain function pointer that a
    // case holds.
    auto width = [](DravPrefs& p) { return p.ShaderTextureWidth(); };
    auto height = [](DravPrefs& p) { return p.ShaderTextureHeight(); };
    auto undos = [](DravPrefs& p) { return p.numberUndos; };
    // The rows share one dialog and their order matters. The height is 512 when "abc" arrives, so
    // the expected 8 shows that text without a number stores the minimum instead of keeping the
    // old value.
    const Case kCases[] = {
        {"a huge texture width", DravPrefsDialog::kTextureWidthId, "100000", width, 2048},
        {"a tiny texture width", DravPrefsDialog::kTextureWidthId, "4", width, 8},
        {"a texture height", DravPrefsDialog::kTextureHeightId, "512", height, 512},
        {"no number", DravPrefsDialog::kTextureHeightId, "abc", height, 8},
        {"many undos", DravPrefsDialog::kUndosId, "150", undos, 100},
        {"negative undos", DravPrefsDialog::kUndosId, "-3", undos, 0},
    };
    QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.what);
            Type(dialog, c.id, c.text);
            EXPECT_EQ(c.stored(Prefs()), c.expected);
            // Only the stored value is clamped: after "100000" the width is 2048 while the field
            // still reads "100000".
            EXPECT_EQ(dialog.Field(c.id).GetText(), c.text);
        }
        // The last height typed was "abc", which stored 8.
        EXPECT_EQ(GetProgramSettings().shaderTextureHeight, 8) << "the program-wide size follows";
    });
    ASSERT_TRUE(RunPrefsDialog());
}

TEST_F(PrefsDialogTest, MenusShowTheStoredValues) {
    struct Case {
        int32_t quality;
        int32_t shown;  // the value of the item shown
    };
    // 600 has no item of its own and shows as 1024, while 512 and 4096 show as themselves.
    for (const Case& c : {Case{600, 1024}, Case{512, 512}, Case{4096, 4096}}) {
        SCOPED_TRACE(c.quality);
        // Stored before the dialog is built, because the menus are read straight after
        // construction, without running the dialog.
        Prefs().shadowQuality = c.quality;
        Prefs().defaultGroup = 8;
        DravPrefsDialog dialog(qvRect(0, 0, 370, 588), "User Preferences");
        EXPECT_EQ(dialog.Menu(DravPrefsDialog::kShadowMenuId).GetSelectedValue(), c.shown);
        qvMenu& set = dialog.Menu(DravPrefsDialog::kSetMenuId);
        std::string text;
        // An item's value isn't the group number (value 1 is the item "0"), so the text is
        // compared instead.
        set.GetTextOfValue(set.GetSelectedValue(), text);
        EXPECT_EQ(text, "8");
        set.SelectValue(1);
        dialog.PostNotify(DravPrefsDialog::kSetMenuId, 1, qvEvent::kCommand);
        PumpAll();
        EXPECT_EQ(Prefs().defaultGroup, 0) << "the item \"0\" stores group 0";
    }
}

TEST_F(PrefsDialogTest, GlBoxesApplyOnOkAndTheToolTipNoticeShowsOnce) {
    QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
        dialog.Box(DravPrefsDialog::kDraftShadersId).Uncheck();
        dialog.PostNotify(DravPrefsDialog::kDraftShadersId, 0, qvEvent::kCommand);
        PumpAll();
        EXPECT_TRUE(dialog.Box(DravPrefsDialog::kDraftShadowsId).IsDisabled()) << "at once";
        EXPECT_TRUE(GetProgramSettings().draftGLShaders) << "but the setting waits for OK";
        // The command is sent twice in one run to show that the second one brings no further
        // notice.
        for (int32_t i = 0; i < 2; ++i) {
            dialog.Box(DravPrefsDialog::kToolTipsId).Uncheck();
            dialog.PostNotify(DravPrefsDialog::kToolTipsId, 0, qvEvent::kCommand);
            PumpAll();
        }
        dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
    });
    // Messages pile up in the shared services object, so only the growth from here on counts. At
    // most one is allowed rather than exactly one, since an earlier test in the same process may
    // already have used up the notice.
    const size_t before = DefaultHeadlessUIServices().Messages().size();
    ASSERT_TRUE(RunPrefsDialog());
    EXPECT_FALSE(GetProgramSettings().draftGLShaders);
    EXPECT_FALSE(Prefs().ShowToolTips());
    EXPECT_LE(DefaultHeadlessUIServices().Messages().size(), before + 1) << "the notice shows once a run";
}

TEST_F(PrefsDialogTest, ValuesSurviveTheSettingsFile) {
    QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
        Type(dialog, DravPrefsDialog::kTextureWidthId, "100000");
        Type(dialog, DravPrefsDialog::kUndosId, "77");
        // A negative offset is valid and keeps its sign, unlike a negative number of undos, which
        // becomes 0.
        Type(dialog, DravPrefsDialog::kOffsetYId, "-12");
        dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(RunPrefsDialog());
    ASSERT_EQ(app->GetSceneManager()->SavePrefs(), 0);
    // The restarted application has fresh prefs, so the values below must come from the file. The
    // width comes back as the clamped 2048, not as the 100000 typed.
    StartApp();
    EXPECT_EQ(Prefs().ShaderTextureWidth(), 2048);
    EXPECT_EQ(Prefs().numberUndos, 77);
    EXPECT_EQ(Prefs().duplicationOffset[1], -12.0);
}

// Restore with "User prefs" checked puts every factory value back, those without a control
// of the dialog included; the clipping goes through the cameras' clamp.
TEST_F(PrefsDialogTest, RestoreDoesEveryStep) {
    DravSceneManager& scenes = *app->GetSceneManager();
    SceneX& scene = *scenes.GetScene();
    // Gives the undo history a step, so that finding it empty later proves something. The lines
    // below likewise move each value away from its factory setting first.
    ASSERT_TRUE(scene.RecordUndoForRename("a", "b"));
    scenes.GetRenderer().state.backgroundColor = {0.1f, 0.2f, 0.3f, 1.0f};
    scenes.GetRenderer().SetAntiAliasPreset(2);
    GetProgramSettings().timelineSync = false;
    Prefs().retainTexturesBetweenRenders = false;
    Camera* main = scene.FindCamera<Camera>("dflt_cam");
    ASSERT_NE(main, nullptr);
    main->SetClip(5, 50);
    QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
        // With these three unticked, Restore leaves swatches, workspaces and gradients alone.
        for (int32_t box : {DravPrefsDialog::kRestoreSwatchesId, DravPrefsDialog::kRestoreWorkspacesId,
                            DravPrefsDialog::kRestoreGradientsId})
            dialog.Box(box).Uncheck();
        // The draft shaders off grey out the draft "Show Shadows" box (and the final ones
        // theirs); Restore turns both shader boxes on again and gives the shadow boxes back.
        for (int32_t box : {DravPrefsDialog::kDraftShadersId, DravPrefsDialog::kFinalShadersId}) {
            dialog.Box(box).Uncheck();
            dialog.PostNotify(box, 0, qvEvent::kCommand);
            PumpAll();
            // Relies on each shadow box having the id right after that of its shader box.
            EXPECT_TRUE(dialog.Box(box + 1).IsDisabled()) << box;
        }
        // Restore asks for confirmation, so the answer has to be waiting before the command is
        // sent.
        DefaultHeadlessUIServices().QueueAlertAnswer(1);
        dialog.PostNotify(DravPrefsDialog::kRestoreId, 0, qvEvent::kCommand);
        PumpAll();
        for (int32_t box : {DravPrefsDialog::kDraftShadersId, DravPrefsDialog::kFinalShadersId}) {
            SCOPED_TRACE(box);
            EXPECT_TRUE(dialog.Box(box).IsChecked());
            EXPECT_FALSE(dialog.Box(box).IsDisabled());
            EXPECT_FALSE(dialog.Box(box + 1).IsDisabled()) << "its shadow box can be ticked again";
        }
        EXPECT_EQ(dialog.Field(DravPrefsDialog::kNearId).GetText(), "0.1");
        EXPECT_EQ(dialog.Field(DravPrefsDialog::kFarId).GetText(), "30000");
        dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
    });
    ASSERT_TRUE(RunPrefsDialog());
    // Starting at -1 means that the 0 expected below can only come from the call.
    int32_t undo = -1, redo = -1;
    scene.GetUndoState(undo, redo);
    EXPECT_EQ(undo, 0) << "the undo history is cleared";
    const StateColor& background = scenes.GetRenderer().state.backgroundColor;
    // A 16-bit colour channel scaled to 0..1: 0xE600 is 58880, and 58880 / 65535 is about 0.898,
    // far from the 0.1 set above.
    EXPECT_NEAR(background.red, 0xE600 / 65535.0, 1e-6) << "the toolkit's grey";
    // Red was 0.1 and blue 0.3 before, so equal channels show that both were replaced.
    EXPECT_EQ(background.red, background.blue);
    EXPECT_EQ(scenes.GetRenderer().GetAntiAliasPreset(), 6);
    EXPECT_TRUE(GetProgramSettings().timelineSync);
    EXPECT_TRUE(Prefs().retainTexturesBetweenRenders);
    EXPECT_DOUBLE_EQ(main->GetClipNear(), 0.1);
    EXPECT_DOUBLE_EQ(main->GetClipFar(), 30000);
}

TEST_F(PrefsDialogTest, Screenshot) {
    QueuePrefsDialogScript([](DravPrefsDialog& dialog) {
        // Draws the controls before the window's picture is taken.
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "prefs_dialog.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
        std::printf("preferences screenshot: %s\n", path.c_str());
        // The shadow offset's slider has a track to drag along, all of it inside the dialog.
        qvSlider* slider = nullptr;
        // The slider is found by walking the child windows; the cast gives null for those of
        // another kind, which are passed over.
        for (qvWindow* child : dialog.Children())
            if (auto* found = dynamic_cast<qvSlider*>(child); found != nullptr && found->GetId() == DravPrefsDialog::kShadowOffsetId)
                slider = found;
        ASSERT_NE(slider, nullptr);
        qvRect frame, client;
        slider->GetFrame(frame);
        dialog.GetLocalBounds(client);
        EXPECT_GE(slider->TrackLength(), 100);
        // The track's right end is measured from the slider's own left edge, so the slider's
        // position is added before comparing with the dialog's bounds.
        EXPECT_LE(frame.left + slider->TrackRight(), client.right);
    });
    ASSERT_TRUE(RunPrefsDialog());
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

// Typed clipping distances reach the main and both user cameras that the views show,
// corrected by the cameras' clamp; the fields show what the main camera took.
TEST_F(SetupWindowSession, ClippingTypedInThePreferencesReachesTheViewCameras) {
    struct Case {
        const char *nearText, *farText;
        double nearClip, farClip;
        const char *nearShown, *farShown;
    };
    // A near distance of 0 or no number becomes 0.1, and a negative far distance becomes 30000.
    // With 500 and 100 the near one lies beyond the far one: the far 100 stays and the near falls
    // back to 0.1. The rows build on one session, and the last leaves 0.1 to 2000 for the check
    // after the loop.
    const Case kCases[] = {
        {"5", "1000", 5, 1000, "5", "1000"},
        {"0", "-3", 0.1, 30000, "0.1", "30000"},
        {"500", "100", 0.1, 100, "0.1", "100"},
        {"abc", "2000", 0.1, 2000, "0.1", "2000"},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        for (const Case& c : kCases) {
            // Queued before the menu command, because that command opens the dialog which uses the
            // script up.
            QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
                dialog.Field(DravPrefsDialog::kNearId).SetText(c.nearText);
                dialog.Field(DravPrefsDialog::kFarId).SetText(c.farText);
                // Only the far field sends its command, yet the near text is expected to take
                // effect too.
                dialog.PostNotify(DravPrefsDialog::kFarId, 0, qvEvent::kCommand);
                dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
            });
            // The dialog has run and closed by the time this returns, as the cameras are checked
            // with no pump in between.
            frame.PostNotify(6000, 1016, qvEvent::kOther);  // Help > Preferences...
            SCOPED_TRACE(std::string(c.nearText) + " " + c.farText);
            for (const char* name : {"dflt_cam", "|CamAlt1", "|CamAlt2"}) {
                SCOPED_TRACE(name);
                const Camera* camera = Scene().FindCamera<Camera>(name);
                ASSERT_NE(camera, nullptr);
                EXPECT_DOUBLE_EQ(camera->GetClipNear(), c.nearClip);
                EXPECT_DOUBLE_EQ(camera->GetClipFar(), c.farClip);
            }
        }
        // The fields show the main camera's range again.
        QueuePrefsDialogScript([&](DravPrefsDialog& dialog) {
            // The near and far distances left by the last row, "abc" and "2000".
            EXPECT_EQ(dialog.Field(DravPrefsDialog::kNearId).GetText(), "0.1");
            EXPECT_EQ(dialog.Field(DravPrefsDialog::kFarId).GetText(), "2000");
            dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(6000, 1016, qvEvent::kOther);
        ClearPrefsDialogScripts();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The road a person takes: Help > Preferences... in the Set-Up Window that the host opened.
TEST_F(SetupWindowSession, PreferencesFromTheHelpMenu) {
    // Filled in by the script while the window is open and checked after it closes; 0 would mean
    // that the script never got that far.
    int32_t width = 0;
    // The width typed below also changes the program-wide settings, so they are put back at the
    // end for later tests.
    const ProgramSettings saved = GetProgramSettings();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        QueuePrefsDialogScript([](DravPrefsDialog& dialog) {
            dialog.Field(DravPrefsDialog::kTextureWidthId).SetText("5000");
            dialog.PostNotify(DravPrefsDialog::kTextureWidthId, 0, qvEvent::kCommand);
            dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(6000, 1016, qvEvent::kOther);  // Help > Preferences...
        ClearPrefsDialogScripts();
        width = GetApp()->GetPrefs()->ShaderTextureWidth();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // 5000 is above the largest side allowed, so the limit itself is stored.
    EXPECT_EQ(width, DravPrefsDialog::kMaxTextureSide);
    GetProgramSettings() = saved;
}

}  // namespace
}  // namespace tolbtest
