// The output panel: where a test render sits in a view, the anti-alias menu, and a render
// that fails saying so.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravOutputPanel.h"
#include "managers/DravFrameManager.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvMenu.h"

#include "platform/UIServices.h"

namespace {

// Exercises the static fit function alone, with no window. The side that limits the image takes
// the view's full length, the other follows from the aspect, and what is left over is halved into
// a border on each side.
TEST(OutputPanel, TheImageFillsTheViewAcrossItsNarrowerSide) {
    struct Case {
        const char* name;
        int32_t viewWidth, viewHeight;
        double aspect;
        DravOutputPanel::ViewImage expected;
    };
    // Sizes and borders are cut to whole pixels. At 4:3 in a 400 x 200 view the width is 200 * 4 /
    // 3 = 266.67, so 266, with a border of (400 - 266) / 2 = 67. In a 300 x 400 view the height is
    // 225 and the border 175 / 2 = 87. A view without width gives zeros throughout.
    const Case kCases[] = {
        {"another camera: the view's own aspect", 400, 300, 400.0 / 300.0, {400, 300, 0, 0}},
        {"main camera 640 x 480 in a wide view", 400, 200, 640.0 / 480.0, {266, 200, 67, 0}},
        {"main camera 640 x 480 in a tall view", 300, 400, 640.0 / 480.0, {300, 225, 0, 87}},
        {"an empty view", 0, 300, 1.0, {0, 0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const DravOutputPanel::ViewImage image = DravOutputPanel::FitImageToView(c.viewWidth, c.viewHeight, c.aspect);
        EXPECT_EQ(image.width, c.expected.width);
        EXPECT_EQ(image.height, c.expected.height);
        EXPECT_EQ(image.borderX, c.expected.borderX);
        EXPECT_EQ(image.borderY, c.expected.borderY);
    }
}

// The cast gives null when panel 0 is absent or of another class, so the scripts assert on the
// result before they use it.
DravOutputPanel* OutputPanel() {
    return dynamic_cast<DravOutputPanel*>(GetApp()->GetFrameManager()->GetPanel(0));
}

TEST_F(SetupWindowSession, AntiAliasMenuShowsTheRenderersPresetAndSetsIt) {
    struct Case {
        int32_t level;
        const char* shown;
    };
    // Level 40 stands for a preset that has no entry of its own in the menu: it is shown with the
    // same text as level 1.
    const Case kCases[] = {{11, "4x4 +0.6"}, {1, "No AntiAliasing"}, {40, "No AntiAliasing"}};
    std::vector<std::string> shown;
    int32_t methodAfterRefresh = 0;
    int32_t presetAfterChoice = 0;
    int32_t presetAfterNegative = 0;
    // The script runs inside DoDialog further down, so what it finds goes into locals captured by
    // reference and is compared after the dialog has returned.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravOutputPanel* panel = OutputPanel();
        ASSERT_NE(panel, nullptr);
        DravSceneRenderer& renderer = GetApp()->GetSceneManager()->GetRenderer();
        for (const Case& c : kCases) {
            renderer.SetAntiAliasPreset(c.level);
            // A value other than the expected 1 is planted before each refresh, so that a refresh
            // which leaves the mode alone is noticed.
            renderer.state.renderMode = 3;
            panel->Refresh(0);
            std::string text;
            panel->AntiAliasMenu()->GetTextOfValue(panel->AntiAliasMenu()->GetSelectedValue(), text);
            shown.push_back(text);
            methodAfterRefresh = renderer.state.renderMode;
        }
        panel->PostNotify(DravOutputPanel::kAntiAliasMenuId, 14, qvEvent::kOther);
        presetAfterChoice = renderer.GetAntiAliasPreset();
        // A negative choice must leave the preset as it was: 14 from the step before, not -1 and
        // not a default.
        panel->PostNotify(DravOutputPanel::kAntiAliasMenuId, -1, qvEvent::kOther);
        presetAfterNegative = renderer.GetAntiAliasPreset();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Guards the loop below, which uses one index for both arrays.
    ASSERT_EQ(shown.size(), std::size(kCases));
    for (size_t i = 0; i < shown.size(); ++i) EXPECT_EQ(shown[i], kCases[i].shown) << kCases[i].level;
    EXPECT_EQ(methodAfterRefresh, 1) << "every refresh makes the final render the software renderer's";
    EXPECT_EQ(presetAfterChoice, 14);
    EXPECT_EQ(presetAfterNegative, 14);
}

TEST_F(SetupWindowSession, ATestRenderThatDrewNothingSaysSoAndOneThatWorksGivesTheImage) {
    // Both flags start at the opposite of what is expected, so a script that never runs cannot
    // pass.
    bool failedImage = true;
    bool workedImage = false;
    size_t messagesBefore = 0;
    size_t messagesAfterFailure = 0;
    std::string failureText;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravOutputPanel* panel = OutputPanel();
        ASSERT_NE(panel, nullptr);
        auto& messages = DefaultHeadlessUIServices().Messages();
        messagesBefore = messages.size();
        // A size of 0 x 0 is what makes this render fail; the camera is the same one that the
        // working render uses.
        failedImage = panel->RenderViewImage(Scene().GetCamera<SceneMember>(0)->GetName(), 0, 0) != nullptr;
        // Counted before the second render, so that only the failure's own message is compared
        // with the count at the start.
        messagesAfterFailure = messages.size();
        if (!messages.empty()) failureText = messages.back().text;
        SceneX& scene = Scene();
        auto image = panel->RenderViewImage(scene.GetCamera<SceneMember>(0)->GetName(), 64, 48);
        // The null test comes first, and the image must have exactly the size asked for, not
        // merely exist.
        workedImage = image != nullptr && image->GetWidth() == 64 && image->GetHeight() == 48;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_FALSE(failedImage);
    EXPECT_EQ(messagesAfterFailure, messagesBefore + 1);
    EXPECT_NE(failureText.find("render failed"), std::string::npos) << failureText;
    EXPECT_TRUE(workedImage);
}

}  // namespace

namespace {

// After a project is read with the panels rebuilt, the main panels refresh: the output
// panel makes the final render the software renderer's again.
TEST_F(SetupWindowSession, ReadingAProjectRefreshesTheMainPanels) {
    int32_t method = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravSceneManager& scenes = *GetApp()->GetSceneManager();
        // 3 is planted so that the 1 read back can only have been written while the project load
        // was being finished.
        scenes.GetRenderer().state.renderMode = 3;
        scenes.AfterProjectLoaded(true, false, false);
        method = scenes.GetRenderer().state.renderMode;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(method, 1);
}

}  // namespace
