// The forces panel: its controls write the wind and gravity into the forces manager, and the
// flag units ask the forces manager for them.
#include "SetupWindowFixture.h"

#include "ui/controls/DravAnimValueControls.h"
#include "ui/panels/DravForcesPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "managers/DravFlagUnitManager.h"
#include "managers/DravForcesManager.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <filesystem>
#include <memory>
#include <string>

namespace {

// Works the controls of the forces panel and follows each value through the forces manager to what
// the flag unit manager reports. A test sets a control and then posts the control's notification
// to the panel, which makes the panel read it and write the result. The first two tests use a
// panel of their own inside the Set-Up Window, the last one the docked panel that the Panels menu
// shows and hides. The forces live in the application, so values carry over from one step of a
// script to the next.
DravForcesManager& Forces() { return *GetApp()->GetForcesManager(); }
// Asks the flag unit manager and not the forces manager, so a check on this covers the whole way
// from the control. The frame matters just when a curve decides the wind speed.
FlagSimulationHooks::Forces FlagForces() { return GetApp()->GetFlagUnitManager()->ForcesAtFrame(10.0); }

// Makes a panel with the frame as its parent, outside the docked layout. The caller owns it, and
// in the tests it goes when the script returns, while the window still exists.
std::unique_ptr<DravForcesPanel> MakePanel(DravFrameWindow& frame) {
    auto panel = std::make_unique<DravForcesPanel>(qvRect(0, 0, 180, 360), &frame);
    panel->Refresh(0);
    return panel;
}

TEST_F(SetupWindowSession, ForcesPanelDirectionControlsReachTheFlagUnits) {
    // The value is the ball's azimuth, the preset's number or the slider's position, depending on
    // the control; the elevation is an input for the ball alone. The last three numbers are what
    // is expected afterwards.
    struct Case {
        const char* name;
        int32_t control;  // the ball (its angles set first), a preset or a slider
        double elevation, value;
        double angle, angleSlider, elevationAfter;
    };
    // The wind angle is 180 minus the ball's azimuth: 10 gives 170 and 350 gives -170. The angle
    // slider shows it with the opposite sign. The cases run in order on one panel: the angle
    // slider case still expects the -90 of the preset "Down", and the elevation slider case the
    // -30 set just before it.
    const Case kCases[] = {
        {"ball at azimuth 10", DravForcesPanel::kDirectionBallId, 20, 10, 170, -170, 20},
        {"ball at azimuth 350", DravForcesPanel::kDirectionBallId, 0, 350, -170, 170, 0},
        {"preset Left", DravForcesPanel::kDirectionMenuId, 0, 1, 85, -85, 5},
        {"preset Up", DravForcesPanel::kDirectionMenuId, 0, 5, -5, 5, 90},
        {"preset Down", DravForcesPanel::kDirectionMenuId, 0, 6, -5, 5, -90},
        {"angle slider at 30", DravForcesPanel::kAngleSliderId, 0, 30, -30, 30, -90},
        {"elevation slider at 45", DravForcesPanel::kElevationSliderId, 0, 45, -30, 30, 45},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto panel = MakePanel(frame);
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            int32_t value = 0;
            if (c.control == DravForcesPanel::kDirectionBallId) panel->DirectionBall()->SetAngles(c.elevation, c.value);
            // A menu choice travels in the notification itself. For the ball and the sliders that
            // value stays 0 and the panel reads the control, which is why they are set before the
            // post.
            if (c.control == DravForcesPanel::kDirectionMenuId) value = int32_t(c.value);
            if (c.control == DravForcesPanel::kAngleSliderId) panel->AngleSlider()->SetValue(c.value);
            if (c.control == DravForcesPanel::kElevationSliderId) panel->ElevationSlider()->SetValue(c.value);
            panel->PostNotify(c.control, value, qvEvent::kOther);
            EXPECT_DOUBLE_EQ(Forces().windDirAngle, c.angle);
            EXPECT_DOUBLE_EQ(Forces().windDirElevation, c.elevationAfter);
            EXPECT_DOUBLE_EQ(panel->AngleSlider()->GetValue(), c.angleSlider);
            EXPECT_DOUBLE_EQ(FlagForces().windDirAngle, c.angle);
            EXPECT_DOUBLE_EQ(FlagForces().windDirElevation, c.elevationAfter);
            // The ball has to follow the presets and sliders as well, so its elevation is read
            // back in each case.
            double elevation = 0, azimuth = 0;
            panel->DirectionBall()->GetAngles(&elevation, &azimuth);
            EXPECT_DOUBLE_EQ(elevation, c.elevationAfter);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_F(SetupWindowSession, ForcesPanelSpeedAndGravityReachTheFlagUnits) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto panel = MakePanel(frame);
        HeadlessUIServices& services = DefaultHeadlessUIServices();
        panel->GravitySlider()->SetValue(3.5);
        panel->PostNotify(DravForcesPanel::kGravitySliderId, 0, qvEvent::kOther);
        EXPECT_DOUBLE_EQ(FlagForces().gravity, 3.5);
        panel->SpeedSlider()->SetValue(4.0);
        panel->PostNotify(DravForcesPanel::kSpeedSliderId, 0, qvEvent::kOther);
        EXPECT_DOUBLE_EQ(FlagForces().windSpeed, 4.0);

        // Each gust choice takes a new seed from the clock, so the same preset twice gives
        // two different curves; the slider is off while a curve decides the speed.
        services.SetTickCount(1000);
        panel->PostNotify(DravForcesPanel::kSpeedPresetMenuId, 8, qvEvent::kOther);
        // A copy, because the second choice replaces the speeds in the manager.
        const std::vector<double> first = Forces().windKeySpeeds;
        services.SetTickCount(2000);
        panel->PostNotify(DravForcesPanel::kSpeedPresetMenuId, 8, qvEvent::kOther);
        const std::vector<double> second = Forces().windKeySpeeds;
        EXPECT_FALSE(first.empty());
        EXPECT_NE(first, second);
        EXPECT_TRUE(panel->SpeedSlider()->IsDisabled());
        EXPECT_EQ(panel->SpeedPresetMenu()->GetSelectedValue(), 8);
        // Both sides are taken at frame 10, as the speed now changes from frame to frame.
        EXPECT_DOUBLE_EQ(FlagForces().windSpeed, Forces().WindSpeedAtFrame(10.0));

        panel->PostNotify(DravForcesPanel::kSpeedPresetMenuId, 1, qvEvent::kOther);
        EXPECT_TRUE(Forces().windKeyFrames.empty());
        EXPECT_FALSE(panel->SpeedSlider()->IsDisabled());
        // The 4.0 set by the slider before the gusts was kept and applies again once the curve is
        // gone.
        EXPECT_DOUBLE_EQ(FlagForces().windSpeed, 4.0);
        // Later steps and tests should not run on the time fixed above.
        services.UseRealClock();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The Forces panel is a docked panel of the Set-Up Window, the Panels menu's last entry:
// what it sets reaches the flag units, and the entry takes it out of the layout and back.
TEST_F(SetupWindowSession, PanelsMenuOpensTheForcesPanelInTheWindow) {
    bool saved = false;
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-forces-panel.png").string();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        constexpr int32_t kForces = 13;
        // The entries of the Panels menu are numbered from 4001 by docked position, so 4014 means
        // position 13.
        const int32_t entry = 4001 + frames.IndexOfDockedPanel(kForces);
        EXPECT_EQ(entry, 4014);
        frame.PostNotify(4000, entry, qvEvent::kOther);  // its tab in front (or back in the layout)
        EXPECT_TRUE(frames.IsPanelShown(kForces));
        auto* panel = dynamic_cast<DravForcesPanel*>(frames.GetPanel(kForces));
        ASSERT_NE(panel, nullptr);
        panel->GravitySlider()->SetValue(2.5);
        panel->PostNotify(DravForcesPanel::kGravitySliderId, 0, qvEvent::kOther);
        EXPECT_DOUBLE_EQ(FlagForces().gravity, 2.5);
        // Taken while the panel is still in the layout, before the next command removes it.
        saved = SaveWindowScreenshot(frame.GetNativeHandle(), path);
        // The same entry works both ways: with the panel in front it takes it out, and the next
        // time it brings it back.
        frame.PostNotify(4000, entry, qvEvent::kOther);  // in front: out of the layout
        EXPECT_FALSE(frames.IsPanelShown(kForces));
        frame.PostNotify(4000, entry, qvEvent::kOther);
        EXPECT_TRUE(frames.IsPanelShown(kForces));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(saved) << path;
}

}  // namespace
