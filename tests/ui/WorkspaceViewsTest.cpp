// Workspaces keep the 3D panel's views, and the settings file written when the Set-Up
// Window is left holds the frame as it stood at that moment.
#include "SetupWindowFixture.h"

#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/Drav3DPanelUIState.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravMultiSceneView.h"
#include "app/DravSceneManager.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"

#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

namespace {

Drav3DPanel* ThreeD() { return dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1)); }

struct Views {
    int32_t layout = 0;
    double horizontal = 0, vertical = 0;
    std::string camera0, camera1;
};

Views ViewsOf(const Drav3DPanel& panel) {
    return {panel.GetViewLayoutType(), panel.GetHorizontalSplit(), panel.GetVerticalSplit(),
            panel.GetViewCameraName(0), panel.GetViewCameraName(1)};
}

void ShowViews(Drav3DPanel& panel, const Views& views) {
    panel.SetViewLayoutType(views.layout);
    panel.SetHorizontalSplit(views.horizontal);
    panel.SetVerticalSplit(views.vertical);
    panel.SetViewCamera(0, views.camera0.c_str(), false);
    panel.SetViewCamera(1, views.camera1.c_str(), false);
    panel.MultiView()->Relayout();
}

// Saved from the workspace menu under a name, a workspace with two views side by side and
// turned cameras gives them back after everything changed, from the menu and from its file.
TEST_F(PrivateSettingsSession, AWorkspaceBringsBackTheViewsItWasSavedWith) {
    const Views saved{3, 0.3, 0.5, "|CamLeft", "|CamBottom"};
    Views applied, reloaded;
    int32_t recordedType = 0;
    std::array<std::string, 2> recordedCameras;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        Drav3DPanel* panel = ThreeD();
        ASSERT_NE(panel, nullptr);
        ShowViews(*panel, saved);
        DefaultHeadlessUIServices().QueueTextAnswer("Side By Side");
        frame.PostNotify(qvFrameWindow::kWorkspaceMenuId, qvFrameWindow::kSaveUserWorkspaceValue, qvEvent::kOther);
        int32_t index = -1;
        ASSERT_TRUE(frames.FindUserWorkspace("Side By Side", &index));
        recordedType = frames.UserWorkspace(index)->threeDViewType;
        recordedCameras = {frames.UserWorkspace(index)->threeDCamera[0], frames.UserWorkspace(index)->threeDCamera[1]};

        // Everything changes: the two views' cameras, then the layout and its splits.
        ShowViews(*panel, {3, 0.6, 0.5, "|CamFront", "|CamBack"});
        ShowViews(*panel, {4, 0.8, 0.2, "|CamTop", "dflt_cam"});
        frame.PostNotify(qvFrameWindow::kWorkspaceMenuId, qvFrameWindow::kUserWorkspaceBase + index, qvEvent::kOther);
        applied = ViewsOf(*panel);

        // Read back from the user workspace file.
        ShowViews(*panel, {1, 0.5, 0.5, "dflt_cam", "dflt_cam"});
        ASSERT_EQ(frames.LoadWorkspaceFolder(1), 0);
        ASSERT_TRUE(frames.FindUserWorkspace("Side By Side", &index));
        frames.ApplyUserWorkspace(index);
        reloaded = ViewsOf(*panel);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(recordedType, 3);
    EXPECT_EQ(recordedCameras[0], "|CamLeft");
    EXPECT_EQ(recordedCameras[1], "|CamBottom");
    for (const Views* views : {&applied, &reloaded}) {
        SCOPED_TRACE(views == &applied ? "applied from the menu" : "read from the file");
        EXPECT_EQ(views->layout, saved.layout);
        EXPECT_DOUBLE_EQ(views->horizontal, saved.horizontal);
        EXPECT_DOUBLE_EQ(views->vertical, saved.vertical);
        EXPECT_EQ(views->camera0, saved.camera0);
        EXPECT_EQ(views->camera1, saved.camera1);
    }
}

// The "PanelLocation" lines of a settings file, by panel number.
std::vector<std::array<double, 4>> PanelLocationsIn(const std::string& text) {
    std::vector<std::array<double, 4>> locations;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        int index = -1;
        std::array<double, 4> f{};
        if (std::sscanf(line.c_str(), " PanelLocation %d %lf %lf %lf %lf", &index, &f[0], &f[1], &f[2], &f[3]) != 5)
            continue;
        if (index == int(locations.size())) locations.push_back(f);
    }
    return locations;
}

// OK writes the settings with the panels where they are and the 3D panel as it is shown at
// that moment; a program started from the file reads the same values back.
TEST_F(PrivateSettingsSession, TheSettingsWrittenAtOkHoldTheFrameAsItStood) {
    std::array<double, 4> objectList{};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        ShowViews(*ThreeD(), {2, 0.5, 0.35, "|CamRight", "|CamTop"});
        // The Object List alone along the whole right side.
        qvPanel* holder = frames.GetPanelHolder(15, false);
        ASSERT_NE(holder, nullptr);
        frame.RemovePanel(holder);
        holder->locationFractions = {0.7, 0.0, 1.0, 1.0};
        frame.OpenPanel(holder);
        objectList = holder->locationFractions;
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::string path, name;
    DravSceneManager::SettingsFilePath(path, name);
    const std::string text = tolbtest::ReadWholeFile(path);
    const std::vector<std::array<double, 4>> written = PanelLocationsIn(text);
    ASSERT_EQ(written.size(), size_t(DravFrameManager::kPanelCount));
    for (int32_t k = 0; k < 4; ++k) EXPECT_NEAR(written[15][size_t(k)], objectList[size_t(k)], 1e-5) << k;
    EXPECT_GT(written[15][0], 0.5) << "the list sits on the right";
    EXPECT_NE(text.find("ViewsActive 2\n"), std::string::npos);
    EXPECT_NE(text.find("ViewsVertPercent 0.35\n"), std::string::npos);

    // A program started from the file reads the same values back.
    TolbraneApp* effectApp = GetApp();
    {
        TolbraneApp app;
        ASSERT_TRUE(app.Initialise(false));
        ASSERT_EQ(app.GetSceneManager()->OpenProject(nullptr, false, true, false, false, false, false), 0);
        DravFrameManager& frames = *app.GetFrameManager();
        for (int32_t panel = 0; panel < DravFrameManager::kPanelCount; ++panel) {
            SCOPED_TRACE(panel);
            for (int32_t k = 0; k < 4; ++k)
                EXPECT_EQ(frames.PanelLocation(panel)[size_t(k)], written[size_t(panel)][size_t(k)]);
        }
        const auto* state = dynamic_cast<const Drav3DPanelUIState*>(frames.GetUIState(1));
        ASSERT_NE(state, nullptr);
        EXPECT_EQ(state->ViewsActive, 2);
        EXPECT_DOUBLE_EQ(state->ViewsVertPercent, 0.35);
        EXPECT_EQ(state->cameras[Drav3DPanel::kTwoVertCamera1], "|CamRight");
        EXPECT_EQ(state->cameras[Drav3DPanel::kTwoVertCamera2], "|CamTop");
    }
    SetCurrentApp(effectApp);
}

}  // namespace
