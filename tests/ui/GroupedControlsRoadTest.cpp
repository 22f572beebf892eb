// Controls drawn inside a group's fill or frame take the mouse as a person meets them: the
// menus and sliders of the Forces panel, the Light Editor's shadow group and the pose page of
// Animation Controls' Advanced set are pressed, dragged and chosen from with the mouse through
// the window system's hit testing. A press on a group's empty part still does nothing.
#include "BothScreens.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravForcesPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "managers/DravForcesManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "scene/LightX.h"
#include "anim/AnimPose.h"
#include "anim/AnimPoseSettings.h"
#include "anim/AnimTrack.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace {

using setupinput::ClickMenuAndChoose;
using setupinput::ClickAt;
using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using setupinput::ScreenPoint;

/// The window the mouse reaches at a point of the control (its own pixels), as the window
/// system finds it; its type name, "" for none.
std::string TypeUnder(qvWindow& control, int x, int y) {
    qvWindow* under = WindowObjectOf(WindowFromPoint(ScreenPoint(control, x, y)));
    return under != nullptr ? under->GetTypeName() : "";
}

/// Whether the mouse at the control's middle reaches the control itself.
bool TakesTheMouse(qvWindow& control) {
    qvRect local;
    control.GetLocalBounds(local);
    POINT at = ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2);
    return WindowObjectOf(WindowFromPoint(at)) == &control;
}

/// Drags a slider from its middle to near one end and back to near the other: the values
/// it showed at the two ends.
std::pair<double, double> DragSliderToBothEnds(qvSlider& slider, const std::function<double()>& value) {
    qvRect local;
    slider.GetLocalBounds(local);
    const int y = local.GetHeight() / 2;
    setupinput::DragBetween(ScreenPoint(slider, local.GetWidth() / 2, y), ScreenPoint(slider, 2, y));
    const double low = value();
    setupinput::DragBetween(ScreenPoint(slider, local.GetWidth() / 2, y), ScreenPoint(slider, local.GetWidth() - 2, y));
    return {low, value()};
}

qvWindow* ChildWithId(qvWindow& parent, int32_t id) {
    for (qvWindow* child : parent.Children())
        if (child->GetId() == id) return child;
    return nullptr;
}

DravForcesManager& Forces() { return *GetApp()->GetForcesManager(); }

/// Scrolls the panel with the arrows of its holder's scroll bar, as a person brings up a part
/// the panel's frame cuts off: to the top, then down until `reached`. Whether it is; a panel
/// shown whole needs no bar.
bool ScrollUntil(qvWindow& panel, const std::function<bool()>& reached) {
    auto* holder = dynamic_cast<qvPanel*>(panel.GetParent());
    qvScrollbar* bar = holder != nullptr ? holder->VerticalBar() : nullptr;
    if (bar == nullptr || bar->IsHidden()) return reached();
    qvRect local;
    bar->GetLocalBounds(local);
    const POINT up = ScreenPoint(*bar, local.GetWidth() / 2, 4);
    const POINT down = ScreenPoint(*bar, local.GetWidth() / 2, local.GetHeight() - 4);
    for (int click = 0; click < 30 && bar->GetPosition() > bar->GetMinimum(); ++click) ClickAt(up);
    for (int click = 0; click < 30 && !reached() && bar->GetPosition() < bar->GetMaximum(); ++click) ClickAt(down);
    return reached();
}

/// Scrolled until the mouse reaches the control's middle.
bool ScrollIntoReach(qvWindow& panel, qvWindow& control) {
    return ScrollUntil(panel, [&control] { return TakesTheMouse(control); });
}

using GroupedControlsRoad = screens::OnScreen<SetupWindowSession>;

TEST_P(GroupedControlsRoad, TheForcesPanelsMenusAndSlidersTakeTheMouse) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        constexpr int32_t kForces = 13;
        frame.PostNotify(4000, 4001 + frames.IndexOfDockedPanel(kForces), qvEvent::kOther);  // Panels > Forces
        PumpAll();
        auto* panel = dynamic_cast<DravForcesPanel*>(frames.GetPanel(kForces));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(frames.IsPanelShown(kForces));
        qvWindow* directions = ChildWithId(*panel, DravForcesPanel::kDirectionMenuId);
        ASSERT_NE(directions, nullptr);
        // A small screen's frame may cut the panel off: its scroll bar brings each up.
        for (qvWindow* control : {static_cast<qvWindow*>(panel->SpeedPresetMenu()),
                                  static_cast<qvWindow*>(panel->SpeedSlider()), directions,
                                  static_cast<qvWindow*>(panel->AngleSlider()),
                                  static_cast<qvWindow*>(panel->GravitySlider())})
            EXPECT_TRUE(ScrollIntoReach(*panel, *control)) << control->GetTypeName() << " " << control->GetId();
        ScrollIntoReach(*panel, *panel->SpeedPresetMenu());

        // "Breezy - Steady" from the speed menu, then back to the slider.
        EXPECT_TRUE(ClickMenuAndChoose(*panel->SpeedPresetMenu(), 5)) << "the Wind Speed menu did not open";
        EXPECT_EQ(Forces().currentWindSpeedPreset, 5);
        EXPECT_FALSE(Forces().windKeyFrames.empty());
        EXPECT_TRUE(ClickMenuAndChoose(*panel->SpeedPresetMenu(), 1));
        EXPECT_EQ(Forces().currentWindSpeedPreset, 1);
        ASSERT_FALSE(panel->SpeedSlider()->IsDisabled());

        // "Left" from the direction presets.
        EXPECT_TRUE(ClickMenuAndChoose(*directions, 1)) << "the direction presets did not open";
        EXPECT_DOUBLE_EQ(Forces().windDirAngle, 85.0);

        // Each slider runs from its minimum to its maximum under the drag.
        const auto speed = DragSliderToBothEnds(*panel->SpeedSlider(), [] { return Forces().windSpeed; });
        EXPECT_EQ(speed.first, 0.0) << "the Wind Speed slider did not move";
        EXPECT_EQ(speed.second, 20.0);
        ScrollIntoReach(*panel, *panel->GravitySlider());
        const auto gravity = DragSliderToBothEnds(*panel->GravitySlider(), [] { return Forces().gravity; });
        EXPECT_EQ(gravity.first, 0.0) << "the Gravity slider did not move";
        EXPECT_EQ(gravity.second, 15.0);

        // The groups' empty parts keep the mouse, and a press there changes nothing.
        struct Empty {
            const char* name;
            int x, y;           // in the panel
        };
        const Empty kEmpty[] = {{"wind speed group", 18, 24}, {"direction group", 20, 200}, {"gravity group", 18, 345}};
        const double before[] = {Forces().windSpeed, Forces().windDirAngle, Forces().gravity};
        for (const Empty& e : kEmpty) {
            SCOPED_TRACE(e.name);
            // Scrolled until the point lies inside the frame, left of the scroll bar.
            ScrollUntil(*panel, [&] {
                auto& holder = *panel->GetParent();
                qvRect shown;
                holder.GetLocalBounds(shown);
                const POINT corner = ScreenPoint(holder, 0, 0), at = ScreenPoint(*panel, e.x, e.y);
                return at.y >= corner.y && at.y < corner.y + shown.GetHeight() &&
                       at.x < corner.x + shown.GetWidth() - qvPanel::kBarThickness;
            });
            EXPECT_EQ(TypeUnder(*panel, e.x, e.y), "qvFill");
            bool opened = false;
            QueueMenuScript([&opened](HWND) -> UINT {
                opened = true;
                return 0;
            });
            ClickAt(ScreenPoint(*panel, e.x, e.y));
            ClearMenuScripts();
            EXPECT_FALSE(opened);
        }
        EXPECT_EQ(Forces().windSpeed, before[0]);
        EXPECT_EQ(Forces().windDirAngle, before[1]);
        EXPECT_EQ(Forces().gravity, before[2]);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_P(GroupedControlsRoad, TheLightEditorsShadowGroupTakesTheMouse) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        constexpr int32_t kLightEditor = 9;
        frames.ShowPanel(kLightEditor);
        PumpAll();
        auto* panel = dynamic_cast<DravLightPanel*>(frames.GetPanel(kLightEditor));
        ASSERT_NE(panel, nullptr);
        ASSERT_TRUE(ClickMenuAndChoose(panel->LightMenu(), DravLightPanel::kFirstLightValue + 1));  // "Light 1"
        LightX* light = panel->CurrentLight();
        ASSERT_NE(light, nullptr);
        ASSERT_EQ(panel->SelectedIndex(), 1);
        auto* darkness = dynamic_cast<qvSlider*>(ChildWithId(*panel, DravLightPanel::kDarknessId));
        auto* softness = dynamic_cast<qvSlider*>(ChildWithId(*panel, DravLightPanel::kSoftnessId));
        ASSERT_NE(darkness, nullptr);
        ASSERT_NE(softness, nullptr);

        // The check box's lower half lies inside the group's frame.
        qvCheckbox& shadows = panel->ShadowsBox();
        qvRect box;
        shadows.GetLocalBounds(box);
        const bool castBefore = light->CastsShadow();
        ClickAt(ScreenPoint(shadows, 30, box.GetHeight() - 3));
        EXPECT_NE(light->CastsShadow(), castBefore) << "the lower half of Shadow Casting ignored the press";
        ClickAt(ScreenPoint(shadows, 30, 3));
        EXPECT_EQ(light->CastsShadow(), castBefore) << "the upper half of Shadow Casting ignored the press";
        if (!light->CastsShadow()) ClickAt(ScreenPoint(shadows, 30, box.GetHeight() - 3));
        ASSERT_TRUE(light->CastsShadow());
        ASSERT_FALSE(darkness->IsDisabled());

        EXPECT_TRUE(TakesTheMouse(*darkness));
        EXPECT_TRUE(TakesTheMouse(*softness));
        const auto dark = DragSliderToBothEnds(*darkness, [light] { return light->GetShadowDarkness(); });
        EXPECT_EQ(dark.first, 0.0) << "Shadow Darkness did not move";
        EXPECT_EQ(dark.second, 1.0);
        const auto soft = DragSliderToBothEnds(*softness, [light] { return double(light->GetShadowSoftness()); });
        EXPECT_EQ(soft.first, 1.0) << "Shadow Softness did not move";
        EXPECT_EQ(soft.second, 20.0);

        // Inside the frame, away from its controls, the frame keeps the press.
        EXPECT_EQ(TypeUnder(*panel, 358, 175), "qvFill");
        const bool cast = light->CastsShadow();
        ClickAt(ScreenPoint(*panel, 358, 175));
        EXPECT_EQ(light->CastsShadow(), cast);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

using PosePageRoad = screens::OnScreen<FlyInSession<PrivateSettingsSession>>;

/// The letters' first pose clicked in the timeline and Advanced clicked in Animation
/// Controls: the pose, or null (with a failure) when the page did not come up.
AnimPose* OpenThePosePage(DravAnimControlPanel*& outPanel) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(2);
    frames.ShowPanel(3);
    PumpAll();
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
    outPanel = dynamic_cast<DravAnimControlPanel*>(frames.GetPanel(3));
    if (timeline == nullptr || outPanel == nullptr) {
        ADD_FAILURE() << "no timeline or Animation Controls";
        return nullptr;
    }
    DravMultiTrackControl& rows = *timeline->GetMultiTrackControl();
    DravTrackControl* row = nullptr;
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (rows.GetRow(r)->GetTrack()->SegmentCount() == 3) row = rows.GetRow(r);
    if (row == nullptr) {
        ADD_FAILURE() << "no row of the letters' three segments";
        return nullptr;
    }
    ClickMiddleOf(*row->GetSegment(0));
    qvWindow* advanced = outPanel->Control(2);
    if (advanced != nullptr) ClickMiddleOf(*advanced);
    if (!outPanel->IsFullSet() || outPanel->ShownPage() != DravAnimControlPanel::Page::ObjectPose) {
        ADD_FAILURE() << "the pose page is not shown";
        return nullptr;
    }
    return static_cast<AnimPose*>(row->GetTrack()->GetSegment(0));
}

// A pose selected in the timeline, Advanced: Start At Center and Distribute, inside the pose
// page's group boxes.
TEST_P(PosePageRoad, ThePosePagesGroupedControlsTakeTheMouse) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel* panel = nullptr;
        AnimPose* posed = OpenThePosePage(panel);
        ASSERT_NE(posed, nullptr);
        AnimPose& pose = *posed;

        qvWindow* startAtCenter = panel->Control(10190);
        qvWindow* distribute = panel->Control(10204);
        qvSlider* spread = panel->SliderOf(10191);
        ASSERT_TRUE(startAtCenter != nullptr && distribute != nullptr && spread != nullptr);
        for (qvWindow* control : {startAtCenter, distribute, static_cast<qvWindow*>(spread)})
            EXPECT_TRUE(TakesTheMouse(*control)) << control->GetId();

        const bool centred = pose.GetSettings().moveToCenter;
        ClickMiddleOf(*startAtCenter);
        EXPECT_NE(pose.GetSettings().moveToCenter, centred) << "Start At Center ignored the press";
        ClickMiddleOf(*startAtCenter);
        EXPECT_EQ(pose.GetSettings().moveToCenter, centred);

        EXPECT_TRUE(ClickMenuAndChoose(*distribute, AnimPoseSettings::kPushOut)) << "Distribute did not open";
        EXPECT_EQ(pose.GetSettings().distributeType, AnimPoseSettings::kPushOut);

        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The pose page's preset menus lie on its title bars: a click on either opens it, and Pose
// Presets saves the pose's settings as a preset and puts them back from it. The title bars'
// own parts still show their tool tips.
TEST_P(PosePageRoad, ThePosePagesPresetMenusOnItsTitleBarsTakeTheMouse) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravAnimControlPanel* panel = nullptr;
        AnimPose* pose = OpenThePosePage(panel);
        ASSERT_NE(pose, nullptr);
        struct Menu {
            const char* name;
            int32_t id;
        };
        const Menu kMenus[] = {{"Pose Presets", 10330}, {"Pose Action presets", 10331}};
        for (const Menu& m : kMenus) {
            SCOPED_TRACE(m.name);
            qvWindow* menu = panel->Control(m.id);
            ASSERT_NE(menu, nullptr);
            EXPECT_TRUE(TakesTheMouse(*menu));
            EXPECT_TRUE(ClickMenuAndChoose(*menu, 0)) << "the menu did not open";
        }
        qvWindow& posePresets = *panel->Control(10330);
        EXPECT_EQ(TypeUnder(*posePresets.GetParent(), 20, 15), "qvCaption") << "the title bar beside the menu";

        // Save Preset... with Start At Center turned over, turn it back, then apply the preset.
        qvWindow* startAtCenter = panel->Control(10190);
        ASSERT_NE(startAtCenter, nullptr);
        const bool centred = pose->GetSettings().moveToCenter;
        ClickMiddleOf(*startAtCenter);
        ASSERT_NE(pose->GetSettings().moveToCenter, centred);
        DefaultHeadlessUIServices().QueueTextAnswer("Turned");
        constexpr UINT kSavePreset = 10334, kFirstPreset = 15000;
        EXPECT_TRUE(ClickMenuAndChoose(posePresets, kSavePreset));
        const std::vector<std::string> names =
            GetApp()->GetTrackManager()->ListSegmentPresets(DravTrackManager::PresetKind::Pose);
        const auto saved = std::find(names.begin(), names.end(), "Turned");
        ASSERT_NE(saved, names.end()) << "no preset was saved";
        ClickMiddleOf(*startAtCenter);
        ASSERT_EQ(pose->GetSettings().moveToCenter, centred);
        EXPECT_TRUE(ClickMenuAndChoose(posePresets, kFirstPreset + UINT(saved - names.begin())));
        EXPECT_NE(pose->GetSettings().moveToCenter, centred) << "the preset was not applied";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

RUN_ON_BOTH_SCREENS(GroupedControlsRoad);
RUN_ON_BOTH_SCREENS(PosePageRoad);

}  // namespace
