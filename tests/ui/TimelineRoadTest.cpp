// The timeline's commands as a person gives them in the Set-Up Window: the Track Commands
// menu, a segment dragged with the mouse, the ruler, the timebase menu and the preset menu,
// and what the other panels and the views show after each.
#include "BothScreens.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "MainCameraView.h"
#include "TimelineWorld.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "app/ProgramSettings.h"
#include "render/ViewRenderState.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "objects/Object.h"
#include "extrude/ObjectX.h"
#include "text/TextBlock.h"
#include "foundation/Point3.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/controls/qvTimeline.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using Panel = DravAnimTimelinePanel;
using setupinput::PumpAll;

Panel& Timeline() {
    GetApp()->GetFrameManager()->ShowPanel(2);
    PumpAll();
    return *dynamic_cast<Panel*>(GetApp()->GetFrameManager()->GetPanel(2));
}
DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }
HeadlessUIServices& Services() { return DefaultHeadlessUIServices(); }

// Frames 0 .. end at 30 frames a second, shown at the frame.
Panel& TimelineOf(int32_t end, int32_t frame) {
    DravTrackManager& tracks = Tracks();
    tracks.SetFramesPerSecond(30);
    tracks.SetFrameStart(0);
    tracks.SetFrameEnd(end);
    Panel& panel = Timeline();
    panel.GoToFrame(frame, false);
    panel.Refresh(0);
    return panel;
}

Panel& TimelineAt(int32_t frame) { return TimelineOf(90, frame); }

void TrackCommand(Panel& panel, int32_t value) { panel.PostNotify(Panel::kTrackCommandsId, value, qvEvent::kOther); }

// Only the track of that index is selected.
void SelectOnlyTrack(int32_t index) {
    for (int32_t i = 0; i < Tracks().TrackCount(); ++i) Tracks().GetTrack(i)->SetSelected(i == index);
}

int32_t FirstObjectTrack() {
    for (int32_t i = 0; i < Tracks().TrackCount(); ++i)
        if (Tracks().GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) return i;
    return -1;
}

// The names of the track's node and of everything it moves.
std::vector<std::string> NamesOnTrack(const AnimTrack& track) {
    std::vector<std::string> names;
    for (SceneMember* member : track.CollectAssociatedObjects(-1.0, true)) names.push_back(member->GetName());
    if (track.GetTargetObject() != nullptr) names.push_back(track.GetTargetObject()->GetName());
    return names;
}

// The ruler's time marker dragged to the frame, as the mouse drags it.
void DragTimeMarker(Panel& panel, int32_t toFrame) {
    qvTimeline& ruler = *panel.GetMultiTrackControl()->Ruler();
    qvEvent press;
    press.kind = qvEvent::kMouseDown;
    press.position = {ruler.FrameToPixel(ruler.GetCurrentFrame()) + ruler.RulerArea().left, 5};
    ruler.OnMouseDown(press);
    qvEvent move = press;
    move.kind = qvEvent::kMouseMove;
    move.position.x = ruler.FrameToPixel(toFrame) + ruler.RulerArea().left;
    ruler.OnMouseMove(move);
    move.kind = qvEvent::kMouseUp;
    ruler.OnMouseUp(move);
}

// Track Commands > Add Warp Track with the first object track alone selected and the time
// marker at frame 12: the new track, or null when the timeline made no warp track after it.
AnimTrack* AddWarpTrackAtFrame12(Panel& panel, int32_t& objectRow) {
    objectRow = FirstObjectTrack();
    if (objectRow < 0) return nullptr;
    SelectOnlyTrack(objectRow);
    panel.RebuildTrackRows();
    TrackCommand(panel, Panel::kAddWarpTrack);
    AnimTrack* warp = Tracks().GetTrack(objectRow + 1);
    return warp != nullptr && warp->GetTrackType() == DravTrackManager::kWarpTrack ? warp : nullptr;
}

// Object Animations > the value, as the menu reports a choice.
void ChooseObjectAnimation(Panel& panel, int32_t value) {
    panel.PostNotify(Panel::kObjectAnimationsId, value, qvEvent::kOther);
}

// The track at the row holds the segments of the spans ("P0-29 T30-44"), alone selected.
void GiveSegments(Panel& panel, int32_t row, const char* spans) {
    tolbtest::ReplaceSegments(Scene(), *Tracks().GetTrack(row), spans);
    Tracks().RebuildTracks();
    panel.RebuildTrackRows();
    SelectOnlyTrack(row);
}

// Object Animations saves the track at the row, given three segments, as the preset "Rise"
// of a new category "Moves".
void SaveTheRisePreset(Panel& panel, int32_t row) {
    Services().QueueTextAnswer("Moves");
    ChooseObjectAnimation(panel, Panel::kSaveIntoCategory);
    GiveSegments(panel, row, "P0-29 T30-44 P45-74");
    Services().QueueTextAnswer("Rise");
    ChooseObjectAnimation(panel, Panel::kSaveIntoCategory + 1);
}

class TimelineRoad : public PrivateSettingsSession {
protected:
    void TearDown() override {
        Services().UseRealClock();
        PrivateSettingsSession::TearDown();
    }
};

using FlyInRoad = FlyInSession<TimelineRoad>;
// The timeline's buttons, lanes and ruler, and the pages they bring up, where a click lands
// on either screen.
using TimelineRoadOnScreen = screens::OnScreen<TimelineRoad>;
using FlyInRoadOnScreen = screens::OnScreen<FlyInRoad>;

struct FlyInPanels {
    DravAnimControlPanel* controls = nullptr;  // showing the advanced set
    DravTrackControl* letters = nullptr;       // the row of the letters' three segments
};

// The timeline at frame 0 and the advanced Animation Controls of a fly-in project.
FlyInPanels OpenFlyInPanels() {
    FlyInPanels panels;
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(3);
    Panel& timeline = TimelineAt(0);
    timeline.PostNotify(Panel::kTimebaseId, Panel::kShowFrames, qvEvent::kOther);
    DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
    panels.controls = dynamic_cast<DravAnimControlPanel*>(frames.GetPanel(3));
    if (panels.controls != nullptr) panels.controls->PostNotify(2, 0, qvEvent::kOther);  // "Advanced"
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (rows.GetRow(r)->GetTrack()->SegmentCount() == 3) panels.letters = rows.GetRow(r);
    return panels;
}

// Track Commands > Delete Track asks once and, on Yes, takes every selected track with the
// warp tracks that follow it and the objects in them; No leaves everything; the Object List
// no longer shows what went.
TEST_F(TimelineRoad, DeleteTrackTakesEverySelectedTrackWithItsObjectsAndWarps) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(15);
        Panel& panel = TimelineAt(10);
        DravTrackManager& tracks = Tracks();
        SceneX& scene = Scene();
        GetApp()->GetObjectManager()->MakeTextObjects("Hi", "Liberation Serif", 72.0);
        panel.RebuildTrackRows();
        const int32_t first = FirstObjectTrack();
        ASSERT_GE(first, 0);
        SelectOnlyTrack(first);
        TrackCommand(panel, Panel::kAddWarpTrack);
        ASSERT_EQ(tracks.GetTrack(first + 1)->GetTrackType(), DravTrackManager::kWarpTrack);
        int32_t second = -1;
        for (int32_t i = first + 2; i < tracks.TrackCount() && second < 0; ++i)
            if (tracks.GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) second = i;
        ASSERT_GT(second, first + 1) << "the text \"Hi\" has a track of its own";
        std::vector<std::string> doomed = NamesOnTrack(*tracks.GetTrack(first));
        for (const std::string& name : NamesOnTrack(*tracks.GetTrack(second))) doomed.push_back(name);
        doomed.push_back(tracks.GetTrack(first + 1)->GetTargetObject()->GetName());
        const int32_t before = tracks.TrackCount();

        for (const int answer : {2, 1}) {
            SCOPED_TRACE(answer == 1 ? "Yes" : "No");
            for (int32_t i = 0; i < tracks.TrackCount(); ++i) tracks.GetTrack(i)->SetSelected(false);
            tracks.GetTrack(first)->SetSelected(true);
            tracks.GetTrack(second)->SetSelected(true);
            panel.RebuildTrackRows();
            const size_t alerts = Services().Alerts().size();
            Services().QueueAlertAnswer(answer);
            TrackCommand(panel, Panel::kDeleteTrack);
            ASSERT_EQ(Services().Alerts().size(), alerts + 1) << "one question for every track";
            EXPECT_EQ(Services().Alerts().back().message,
                      "\rAre you sure you want to delete the selected tracks and the objects in them?");
            EXPECT_EQ(tracks.TrackCount(), answer == 1 ? before - 3 : before);
            for (const std::string& name : doomed)
                EXPECT_EQ(scene.FindMember(name.c_str()) != nullptr, answer != 1) << name;
        }
        EXPECT_EQ(panel.GetMultiTrackControl()->RowCount(), tracks.TrackCount());
        auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
        ASSERT_NE(list, nullptr);
        DravLayerList& rows = *list->LayerList();
        for (int32_t i = 0; i < rows.RowCount(); ++i) {
            const DAGNode* member = rows.RowAt(i)->GetMember();
            ASSERT_NE(member, nullptr) << "row " << i << " of the Object List shows a member that went";
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A new warp track and a new camera track start at the time marker; the warp track comes
// with its warp, fitted and aimed at the object track's frame, and is the only one selected.
TEST_F(TimelineRoad, NewTracksTakeTheirFirstPoseAtTheTimeMarker) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = TimelineAt(12);
        DravTrackManager& tracks = Tracks();
        int32_t objectRow = -1;
        AnimTrack* warp = AddWarpTrackAtFrame12(panel, objectRow);
        ASSERT_NE(warp, nullptr) << "no warp track after the object track";
        ASSERT_NE(warp->GetWarpInstance(), nullptr);
        EXPECT_TRUE(warp->GetWarpInstance()->HasTarget());
        EXPECT_EQ(warp->GetWarpInstance()->warpTargetFrame, 12.0);
        EXPECT_EQ(tolbtest::DescribeSegments(*warp), "P12-41") << "one second from the marker";
        ASSERT_EQ(warp->SegmentCount(), 1);
        WarpInstance* poseWarp = warp->GetSegment(0)->GetWarpInstance();
        ASSERT_NE(poseWarp, nullptr);
        EXPECT_EQ(poseWarp->warpTargetFrame, 12.0);
        EXPECT_GT(poseWarp->limits, 0.0);
        for (int32_t i = 0; i < tracks.TrackCount(); ++i)
            EXPECT_EQ(tracks.GetTrack(i)->IsSelected(), i == objectRow + 1) << "track " << i;

        // A camera's first pose is the one frame under the marker.
        panel.GoToFrame(20, false);
        TrackCommand(panel, Panel::kAddCameraTrack);
        AnimTrack* camera = tracks.GetCameraTrack();
        ASSERT_NE(camera, nullptr);
        EXPECT_EQ(tolbtest::DescribeSegments(*camera), "P20-20");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// "Auto Set Values" (Reset Pose on a warp track's pose) in Animation Controls aims the
// warp's target at the time marker again, as Set Warp Target does.
TEST_F(TimelineRoad, AutoSetValuesOfAWarpPoseAimsItsTargetAtTheMarker) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = TimelineAt(12);
        DravTrackManager& tracks = Tracks();
        int32_t objectRow = -1;
        AnimTrack* warp = AddWarpTrackAtFrame12(panel, objectRow);
        ASSERT_NE(warp, nullptr) << "no warp track after the object track";
        ASSERT_EQ(warp->SegmentCount(), 1);
        WarpInstance* poseWarp = warp->GetSegment(0)->GetWarpInstance();
        ASSERT_NE(poseWarp, nullptr);
        ASSERT_EQ(poseWarp->warpTargetFrame, 12.0);

        GetApp()->GetFrameManager()->ShowPanel(3);
        auto* controls = dynamic_cast<DravAnimControlPanel*>(GetApp()->GetFrameManager()->GetPanel(3));
        ASSERT_NE(controls, nullptr);
        // The marker stays where it was put, not at the selected pose's first frame.
        const bool sync = GetProgramSettings().timelineSync;
        GetProgramSettings().timelineSync = false;
        panel.GoToFrame(20, false);
        tracks.DeselectAllSegments(nullptr);
        tracks.SelectSegmentControl(panel.GetMultiTrackControl()->GetRow(objectRow + 1)->GetSegment(0), true, false,
                                    true);
        controls->Refresh(0);
        controls->PostNotify(2, 0, qvEvent::kOther);  // Advanced
        controls->PostNotify(10076, 0, qvEvent::kOther);
        PumpAll();
        GetProgramSettings().timelineSync = sync;
        poseWarp = warp->GetSegment(0)->GetWarpInstance();
        ASSERT_NE(poseWarp, nullptr);
        EXPECT_EQ(poseWarp->warpTargetFrame, 20.0);
        ASSERT_NE(warp->GetWarpInstance(), nullptr);
        EXPECT_EQ(warp->GetWarpInstance()->warpTargetFrame, 20.0);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The advanced Animation Controls show the selected segment's frames; dragging that segment
// with the mouse, or one of its handles, shows the frames it now has.
TEST_F(FlyInRoad, DraggingTheSelectedSegmentShowsItsNewFramesInAnimationControls) {
    struct Drag {
        const char* what;
        double pressAt;  // across the segment, 0 .. 1
        int32_t pixels;
    };
    const Drag drags[] = {{"body", 0.5, -30}, {"in handle", 0.01, -20}, {"out handle", 0.99, -10}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        DravAnimControlPanel* controls = panels.controls;
        DravTrackControl* row = panels.letters;
        ASSERT_TRUE(controls != nullptr && row != nullptr);
        for (const Drag& drag : drags) {
            SCOPED_TRACE(drag.what);
            DravTrackSegmentControl& pose = *row->GetSegment(2);
            setupinput::ClickMiddleOf(pose);
            ASSERT_TRUE(pose.IsSelected());
            AnimTrackSegment& segment = *pose.GetSegment();
            const std::string startBefore = std::to_string(segment.GetFrameStart());
            ASSERT_EQ(controls->FieldOf(10069)->GetText(), startBefore);
            qvRect local;
            pose.GetLocalBounds(local);
            const int x = int(local.GetWidth() * drag.pressAt), y = local.GetHeight() / 2;
            setupinput::DragBetween(setupinput::ScreenPoint(pose, x, y),
                                    setupinput::ScreenPoint(pose, x + drag.pixels, y));
            const AnimTrackSegment& moved = *row->GetTrack()->GetSegment(2);
            EXPECT_EQ(controls->FieldOf(10069)->GetText(), std::to_string(moved.GetFrameStart()));
            EXPECT_EQ(controls->FieldOf(10071)->GetText(), std::to_string(moved.GetFrameEnd()));
            if (drag.pressAt < 0.9) EXPECT_NE(controls->FieldOf(10069)->GetText(), startBefore) << "the drag moved it";
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The timebase menu turns Animation Controls' Start and End into time codes and back.
TEST_F(FlyInRoad, TheTimebaseMenuShowsTheSegmentsFramesInBothPanels) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        Panel& panel = Timeline();
        DravAnimControlPanel* controls = panels.controls;
        DravTrackControl* row = panels.letters;
        ASSERT_TRUE(controls != nullptr && row != nullptr);
        setupinput::ClickMiddleOf(*row->GetSegment(2));  // frames 60 .. 89
        panel.PostNotify(Panel::kTimebaseId, Panel::kShowFrames, qvEvent::kOther);
        EXPECT_EQ(controls->FieldOf(10069)->GetText(), "60");
        panel.PostNotify(Panel::kTimebaseId, Panel::kShowTimeCode, qvEvent::kOther);
        EXPECT_EQ(controls->FieldOf(10069)->GetText(), "02:00") << "60 frames at 30 a second";
        panel.PostNotify(Panel::kTimebaseId, Panel::kShowFrames, qvEvent::kOther);
        EXPECT_EQ(controls->FieldOf(10069)->GetText(), "60");
        EXPECT_EQ(controls->FieldOf(10071)->GetText(), std::to_string(row->GetTrack()->GetSegment(2)->GetFrameEnd()));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The Delete key on a segment clicked in the timeline deletes it as one undo step that Edit >
// Undo takes back.
TEST_F(FlyInRoad, TheDeleteKeyOnASegmentIsUndoneByEditUndo) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        const std::string trackName = panels.letters->GetTrack()->GetName();
        const auto letters = [&]() -> std::string {
            for (int32_t i = 0; i < Tracks().TrackCount(); ++i)
                if (trackName == Tracks().GetTrack(i)->GetName()) return tolbtest::DescribeSegments(*Tracks().GetTrack(i));
            return "no track";
        };
        const auto undoSteps = [] {
            int32_t undo = 0, redo = 0;
            Scene().GetUndoState(undo, redo);
            return undo;
        };
        const std::string whole = letters();
        setupinput::ClickMiddleOf(*panels.letters->GetSegment(2));
        ASSERT_TRUE(panels.letters->GetSegment(2)->IsSelected());
        const int32_t before = undoSteps();
        SimulateKeyStroke(VK_DELETE);
        PumpAll();
        EXPECT_NE(letters(), whole) << "the key deleted the segment";
        EXPECT_EQ(undoSteps(), before + 1);
        frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
        PumpAll();
        EXPECT_EQ(letters(), whole);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A pose placed by a double click on an empty part of a track's strip is one undo step:
// Edit > Undo takes it back.
TEST_F(FlyInRoad, APosePlacedByADoubleClickIsUndoneByEditUndo) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = TimelineAt(20);
        TrackCommand(panel, Panel::kAddCameraTrack);
        ASSERT_NE(Tracks().GetCameraTrack(), nullptr);
        const std::string before = tolbtest::DescribeSegments(*Tracks().GetCameraTrack());
        DravMultiTrackControl& rows = *panel.GetMultiTrackControl();
        DravTrackControl* row = nullptr;
        for (int32_t r = 0; r < rows.RowCount(); ++r)
            if (rows.GetRow(r)->GetTrack() == Tracks().GetCameraTrack()) row = rows.GetRow(r);
        ASSERT_NE(row, nullptr);
        qvRect local;
        row->GetLocalBounds(local);
        const POINT at = setupinput::ScreenPoint(*row, local.GetWidth() * 3 / 4, local.GetHeight() / 2);
        Services().AdvanceTickCount(1000);
        for (int i = 0; i < 2; ++i) {
            SimulateMouse(MouseAction::LeftDown, at.x, at.y);
            SimulateMouse(MouseAction::LeftUp, at.x, at.y);
            PumpAll();
        }
        ASSERT_NE(tolbtest::DescribeSegments(*Tracks().GetCameraTrack()), before) << "a pose was placed";
        frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
        PumpAll();
        // Undo puts back a copy of the track.
        ASSERT_NE(Tracks().GetCameraTrack(), nullptr);
        EXPECT_EQ(tolbtest::DescribeSegments(*Tracks().GetCameraTrack()), before);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A track hidden with its visibility button in the timeline's object column is not moved by
// the time marker; shown again, its letters stand where the marker's frame puts them.
TEST_F(FlyInRoad, ATrackShownAgainStandsAtTheMarkersFrame) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        AnimTrack& track = *panels.letters->GetTrack();
        DAGNode* letter = nullptr;
        for (SceneMember* member : track.CollectAssociatedObjects(-1.0, true))
            if (member != track.GetTargetObject()) letter = dynamic_cast<DAGNode*>(member);  // the last letter
        ASSERT_NE(letter, nullptr);
        const auto place = [&] {
            const Matrix4& world = letter->GetWorldMatrix();
            return Point3{world.m[3][0], world.m[3][1], world.m[3][2]};
        };
        const auto clickVisibility = [&] {
            DravLayer* row = Timeline().GetMultiTrackControl()->ObjectColumn()->FindRowOfMember(track.GetTargetObject());
            ASSERT_NE(row, nullptr);
            setupinput::ClickAt(setupinput::ScreenPoint(*row, 10, 10));
        };
        const Point3 atStart = place();
        clickVisibility();
        ASSERT_FALSE(track.GetTargetObject()->IsVisible(false));
        DragTimeMarker(Timeline(), 75);
        clickVisibility();
        ASSERT_TRUE(track.GetTargetObject()->IsVisible(false));
        const Point3 shown = place();
        Tracks().GoToFrame(75, true, false, true);
        const Point3 wanted = place();
        EXPECT_GT(std::fabs(wanted.x - atStart.x) + std::fabs(wanted.y - atStart.y) + std::fabs(wanted.z - atStart.z), 1.0)
            << "the letters have flown in by frame 75";
        EXPECT_NEAR(shown.x, wanted.x, 1e-6);
        EXPECT_NEAR(shown.y, wanted.y, 1e-6);
        EXPECT_NEAR(shown.z, wanted.z, 1e-6);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Moving the time marker shows the Light Editor's ball from where the main camera now is.
TEST_F(TimelineRoad, MovingTheTimeMarkerTurnsTheLightEditorsBallWithTheCamera) {
    Point3 seen{}, wanted{};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(1);
        frames.ShowPanel(9);
        Panel& panel = TimelineAt(10);
        Camera* main = GetApp()->GetSceneManager()->GetMainCamera();
        Camera* lighting = Scene().FindCamera<Camera>("lighting_cam");
        ASSERT_NE(main, nullptr);
        ASSERT_NE(lighting, nullptr);
        // The camera now looks along x, from the right.
        main->SetMode(CameraMode::LookAt);
        main->SetTarget(Point3{0, 0, 0});
        main->SetEye(Point3{500, 0, 0});
        DragTimeMarker(panel, 30);
        seen = lighting->GetEye();
        wanted = Point3{9, 0, 0};
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The ball's camera stands 9 units out along the main camera's line of sight.
    EXPECT_NEAR(seen.x, wanted.x, 1e-6);
    EXPECT_NEAR(seen.y, wanted.y, 1e-6);
    EXPECT_NEAR(seen.z, wanted.z, 1e-6);
}

// The preset menu's and buttons' help texts.
TEST_F(TimelineRoad, ThePresetMenusAndTransportButtonsCarryTheirHelp) {
    struct Help {
        int32_t id;
        const char* begins;
    };
    const Help helps[] = {
        {Panel::kObjectAnimationsId, "A preset is applied to all objects on a\rsingle animation track."},
        {Panel::kCameraAnimationsId, "Camera presets move the camera"},
        {Panel::kObjectTryId, "Pressing this button chooses a preset at\rrandom from the list of Object Animations."},
        {Panel::kCameraTryId, "Pressing this button chooses a preset at\rrandom from the list of Camera Animations."},
        {Panel::kSetWarpTargetId, "This is usually the point where you\rwant the warp to look the best."},
        {Panel::kPlayWorkAreaId, "Use the Green and Red markers on the\rTimeline to set the work area."},
        {Panel::kPlayStopId, "Plays to end of Timeline.\r\rIgnores Green and Red\rworkspace markers."},
    };
    std::vector<std::string> texts;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = Timeline();
        for (const Help& help : helps) {
            std::string text;
            for (qvWindow* child : panel.Children())
                if (child->GetId() == help.id && child->GetHelpText() != nullptr) text = child->GetHelpText();
            texts.push_back(text);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(texts.size(), std::size(helps));
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string begins = helps[i].begins;  // the window keeps its lines apart with line feeds
        std::replace(begins.begin(), begins.end(), '\r', '\n');
        EXPECT_EQ(texts[i].rfind(begins, 0), 0u) << helps[i].id << ": \"" << texts[i] << '"';
    }
}

// "Drag Using Object's Axes" saved ticked with the window's state is ticked again when that
// state comes back (as when a project opens), and every view drags along the objects' axes.
TEST_F(TimelineRoad, DragUsingObjectsAxesComesBackWithTheSavedStateForEveryView) {
    bool ticked = false;
    std::vector<bool> dragsOnAxes;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(panel, nullptr);
        auto* box = dynamic_cast<qvCheckbox*>(panel->ToolShelf()->FindItem(32));
        ASSERT_NE(box, nullptr);
        const auto click = [&](bool on) {
            if (on)
                box->Check();
            else
                box->Uncheck();
            qvEvent event;
            event.id = 32;
            event.value = 0;
            panel->ToolShelf()->HandleEvent(event);
        };
        click(true);
        frames.SaveUIStates();
        click(false);
        frames.RestoreUIStates();
        ticked = box->IsChecked();
        DravMultiSceneView& views = *panel->MultiView();
        for (int32_t i = 0; i < views.ViewCount(); ++i)
            dragsOnAxes.push_back(views.GetView(i)->GetController().GetDragUsingObjectAxes());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(ticked);
    ASSERT_FALSE(dragsOnAxes.empty());
    EXPECT_EQ(dragsOnAxes, std::vector<bool>(dragsOnAxes.size(), true));
}

// While the timeline plays the views draw no selection boxes, unless the view shows the
// selection at all times; stopped, the boxes are back.
TEST_F(TimelineRoad, SelectionBoxesLeaveTheViewsWhileTheTimelinePlays) {
    struct Counted {
        const char* when;
        int32_t boxed = 0;
    };
    std::vector<Counted> counted = {{"stopped"}, {"playing"}, {"playing, selection always shown"}, {"stopped again"}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Services().SetTickCount(50000);
        Panel& panel = TimelineAt(0);
        const int32_t row = FirstObjectTrack();
        ASSERT_GE(row, 0);
        Object* node = Tracks().GetTrack(row)->GetTargetObject();
        ASSERT_NE(node, nullptr);
        const BoundingBox box = node->DrawnTreeBounds(DAGNode::kModePreview, false);
        ASSERT_FALSE(box.IsEmpty());
        DravSceneView* view = setupinput::ShowOneViewLookingAt(box);
        ASSERT_NE(view, nullptr);
        ViewRenderState& state = view->GetRenderState();
        for (Counted& c : counted) {
            SCOPED_TRACE(c.when);
            const std::string when = c.when;
            const bool playing = when.rfind("playing", 0) == 0;
            if (playing != panel.IsPlaying()) panel.PostNotify(Panel::kPlayStopId, 0, qvEvent::kOther);
            ASSERT_EQ(panel.IsPlaying(), playing);
            state.showSelection = when == "playing, selection always shown";
            Scene().ClearSelection(false);
            for (SceneMember* member : Tracks().GetTrack(row)->CollectAssociatedObjects(-1.0, true))
                if (member != node) Scene().AddToSelection(member, true, false, false);
            const std::vector<uint32_t> pixels = setupinput::DrawAndCapture(
                *view, "playing-selection-" + std::to_string(&c - counted.data()) + ".png");
            ASSERT_FALSE(pixels.empty());
            for (uint32_t p : pixels)
                c.boxed += setupinput::IsNear(p, state.primarySelectedColor) ||
                                   setupinput::IsNear(p, state.selectedColor)
                               ? 1
                               : 0;
        }
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_GT(counted[0].boxed, 40) << counted[0].when;
    EXPECT_EQ(counted[1].boxed, 0) << counted[1].when;
    EXPECT_GT(counted[2].boxed, 40) << counted[2].when;
    EXPECT_GT(counted[3].boxed, 40) << counted[3].when;
}

// Applying a preset to a one-pose track whose objects were moved in that pose asks whether
// they start from where they stand; a track of several segments, or an unmoved pose, is not
// asked about. Either answer applies the preset.
TEST_F(TimelineRoad, APresetOnAMovedOnePoseTrackAsksWhereItStarts) {
    tolbtest::TempDir documents;
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    struct Case {
        const char* name;
        const char* spans;
        bool moved;
        int answer;  // 0: no question expected
    };
    const Case cases[] = {
        {"three segments", "P0-29 T30-44 P45-74", true, 0},
        {"one pose, not moved", "P0-29", false, 0},
        {"one moved pose, No", "P0-29", true, 2},
        {"one moved pose, Yes", "P0-29", true, 1},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = TimelineAt(0);
        DravTrackManager& tracks = Tracks();
        const int32_t row = FirstObjectTrack();
        ASSERT_GE(row, 0);
        const auto choose = [&](int32_t value) { ChooseObjectAnimation(panel, value); };
        const auto give = [&](const char* spans) { GiveSegments(panel, row, spans); };
        SaveTheRisePreset(panel, row);
        const std::string saved = tolbtest::DescribeSegments(*tracks.GetTrack(row));
        ASSERT_EQ(panel.PresetNames(false), std::vector<std::string>{"Moves/Rise"});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            give(c.spans);
            if (c.moved)
                for (auto& element : tracks.GetTrack(row)->GetSegment(0)->GetElementCaches())
                    element->TweakTransform().SetTranslate(Point3{40, 0, 0});
            ASSERT_EQ(tracks.GetTrack(row)->GetSegment(0)->HasMovement(), c.moved);
            const size_t alerts = Services().Alerts().size();
            if (c.answer != 0) Services().QueueAlertAnswer(c.answer);
            choose(Panel::kApplyPreset + 0);
            panel.StopPlayback();
            ASSERT_EQ(Services().Alerts().size(), alerts + (c.answer != 0 ? 1 : 0));
            if (c.answer != 0)
                EXPECT_EQ(Services().Alerts().back().message,
                          "\rWould you like to use the current object positions\ras their starting positions for this "
                          "preset?");
            EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(row)), saved);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    unsetenv("XDG_DOCUMENTS_DIR");
}

// On a track whose segments move different objects, the time marker dragged into a segment
// that no longer holds a selected letter lets go of that letter, with the Object List open;
// a letter the segment still holds stays selected.
// The time marker dragged with the mouse along the ruler into the first pose, the middle of
// the transition and the layout pose: at each stop every letter stands where the animation
// places it at that frame (in flight in the transition), as the render of that frame has it.
TEST_F(FlyInRoad, TheMarkerDraggedAlongTheRulerShowsTheLettersWhereTheyFly) {
    struct Stop {
        int32_t frame;
        bool inFlight;  // the letters stand apart from both poses
    };
    const Stop stops[] = {{15, false}, {45, true}, {75, false}, {40, true}, {5, false}};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        AnimTrack& track = *panels.letters->GetTrack();
        std::vector<DAGNode*> letters;
        for (SceneMember* member : track.CollectAssociatedObjects(-1.0, true))
            if (IsTextCharObject(member)) letters.push_back(static_cast<DAGNode*>(member));
        ASSERT_FALSE(letters.empty());
        const auto places = [&] {
            std::vector<Point3> out;
            for (DAGNode* letter : letters) {
                const Matrix4& world = letter->GetWorldMatrix();
                out.push_back(Point3{world.m[3][0], world.m[3][1], world.m[3][2]});
            }
            return out;
        };
        qvTimeline& ruler = *Timeline().GetMultiTrackControl()->Ruler();
        const auto at = [&](int32_t f) { return setupinput::ScreenPoint(ruler, ruler.FrameToPixel(f) + ruler.RulerArea().left, 5); };
        Tracks().GoToFrame(15, true, false, true);
        const std::vector<Point3> firstPose = places();
        Tracks().GoToFrame(75, true, false, true);
        const std::vector<Point3> layout = places();
        Tracks().GoToFrame(0, true, false, true);
        Timeline().GoToFrame(0, false);
        PumpAll();
        for (const Stop& stop : stops) {
            SCOPED_TRACE("frame " + std::to_string(stop.frame));
            setupinput::DragBetween(at(ruler.GetCurrentFrame()), at(stop.frame));
            ASSERT_EQ(ruler.GetCurrentFrame(), stop.frame);
            const std::vector<Point3> shown = places();
            Tracks().GoToFrame(stop.frame, true, false, true);
            const std::vector<Point3> wanted = places();
            for (size_t i = 0; i < letters.size(); ++i) {
                SCOPED_TRACE(letters[i]->GetName());
                EXPECT_NEAR(shown[i].x, wanted[i].x, 1e-4);
                EXPECT_NEAR(shown[i].y, wanted[i].y, 1e-4);
                EXPECT_NEAR(shown[i].z, wanted[i].z, 1e-4);
            }
            // Some letter is on its way: the frame shows neither pose.
            const auto apart = [](const Point3& a, const Point3& b) {
                return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z) > 1.0;
            };
            bool flying = false;
            for (size_t i = 0; i < letters.size(); ++i)
                flying = flying || (apart(wanted[i], firstPose[i]) && apart(wanted[i], layout[i]));
            EXPECT_EQ(flying, stop.inFlight);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

TEST_F(FlyInRoad, TheMarkerDraggedIntoASegmentWithoutASelectedLetterLetsGoOfIt) {
    bool leavingAtStart = false, stayingAtStart = false, leavingAfter = true, stayingAfter = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(15);
        FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        AnimTrack& track = *panels.letters->GetTrack();
        AnimTrackSegment& lastSegment = *track.GetSegment(track.SegmentCount() - 1);
        AnimElementList& last = lastSegment.GetElementCaches();
        ASSERT_GE(last.size(), 2u);
        Object* leaving = last.back()->GetObject();
        Object* staying = last[last.size() - 2]->GetObject();
        ASSERT_NE(leaving, nullptr);
        ASSERT_NE(staying, nullptr);
        last.pop_back();
        track.SetAnimType(AnimTrack::kPerSegment);
        for (Object* letter : {leaving, staying})
            if (!letter->IsSelected()) Scene().ToggleSelection(letter, false);
        leavingAtStart = leaving->IsSelected();
        stayingAtStart = staying->IsSelected();
        DragTimeMarker(Timeline(), lastSegment.GetFrameStart() + 1);
        PumpAll();
        leavingAfter = leaving->IsSelected();
        stayingAfter = staying->IsSelected();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(leavingAtStart && stayingAtStart) << "both letters selected at the first segment";
    EXPECT_FALSE(leavingAfter) << "no track holds the letter at the marker's frame";
    EXPECT_TRUE(stayingAfter);
}

// An Alt-click on the letters' transition places a pose at the clicked frame inside it, the
// transition keeping the frames before; an Alt-click on a pose places nothing.
TEST_F(FlyInRoad, AnAltClickOnATransitionSplitsItWithAPose) {
    std::string before, afterPose, afterTransition;
    int32_t clickedFrame = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        AnimTrack& track = *panels.letters->GetTrack();
        DravTrackSegmentControl* pose = nullptr;
        DravTrackSegmentControl* transition = nullptr;
        for (int32_t i = 0; i < panels.letters->GetSegmentCount(); ++i) {
            DravTrackSegmentControl* control = panels.letters->GetSegment(i);
            (control->GetSegment()->IsTransition() ? transition : pose) = control;
        }
        ASSERT_NE(pose, nullptr);
        ASSERT_NE(transition, nullptr);
        ASSERT_GE(transition->GetSegment()->GetFrameEnd() - transition->GetSegment()->GetFrameStart() + 1, 3);
        before = tolbtest::DescribeSegments(track);
        const auto altClick = [&](DravTrackSegmentControl& control) {
            qvRect local;
            control.GetLocalBounds(local);
            const POINT at = setupinput::ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2);
            Services().AdvanceTickCount(1000);
            SetKeyStateDown(VK_MENU, true);
            SimulateMouse(MouseAction::LeftDown, at.x, at.y);
            SimulateMouse(MouseAction::LeftUp, at.x, at.y);
            PumpAll();  // the press and release read Alt as they are handled
            SetKeyStateDown(VK_MENU, false);
        };
        altClick(*pose);
        afterPose = tolbtest::DescribeSegments(track);
        altClick(*transition);
        afterTransition = tolbtest::DescribeSegments(track);
        clickedFrame = Tracks().GetCurrentFrame();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(afterPose, before) << "an Alt-click on a pose places nothing";
    EXPECT_NE(afterTransition, before);
    // The transition runs up to the clicked frame, where the new pose starts.
    EXPECT_NE(afterTransition.find("-" + std::to_string(clickedFrame - 1) + " P" + std::to_string(clickedFrame) + "-"),
              std::string::npos)
        << "a pose starts at the clicked frame " << clickedFrame << ": " << afterTransition;
    EXPECT_NE(afterTransition.find("T"), std::string::npos) << afterTransition;
}

// While the work area plays, the Play Work Area button shows the work area's green and red
// markers around a stop sign; stopped, around the play sign again.
TEST_P(TimelineRoadOnScreen, PlayWorkAreaShowsAStopSignWhileTheWorkAreaPlays) {
    struct Face {
        bool playing = false;
        std::vector<uint32_t> pixels;
    };
    std::vector<Face> faces;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Panel& panel = TimelineAt(0);
        qvPictureButton& button = *panel.PlayWorkAreaButton();
        const auto look = [&] {
            Face face;
            face.playing = panel.IsPlaying() && panel.IsPlayingWorkArea();
            RedrawAllDirtyWindows();  // as the window's loop does when it waits
            int width = 0, height = 0;
            EXPECT_TRUE(CaptureWindowPixels(button.GetNativeHandle(), face.pixels, width, height));
            faces.push_back(face);
        };
        look();
        setupinput::ClickMiddleOf(button);
        look();
        setupinput::ClickMiddleOf(button);
        look();
        panel.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(faces.size(), 3u);
    const bool playingInTurn[] = {false, true, false};
    for (size_t i = 0; i < faces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(faces[i].playing, playingInTurn[i]);
        // The markers' green and red, and the sign's dark ink.
        const auto count = [&](auto&& test) { return std::count_if(faces[i].pixels.begin(), faces[i].pixels.end(), test); };
        const auto channel = [](uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); };
        EXPECT_GT(count([&](uint32_t p) { return channel(p, 8) > 2 * channel(p, 16) && channel(p, 8) > 100; }), 20) << "green";
        EXPECT_GT(count([&](uint32_t p) { return channel(p, 16) > 2 * channel(p, 8) && channel(p, 16) > 150; }), 20) << "red";
        EXPECT_GT(count([&](uint32_t p) { return channel(p, 16) < 60 && channel(p, 8) < 60 && channel(p, 0) < 60; }), 20)
            << "the sign";
    }
    EXPECT_NE(faces[1].pixels, faces[0].pixels) << "the same face while playing";
    EXPECT_NE(faces[1].pixels, faces[2].pixels);
}

// A pose placed near the end of a 10:00 timeline, by a double click on the letters' row or by
// Object Animations > Add Object Pose, stops on the last frame (299); one placed earlier keeps
// its second. A warp track added there starts with a pose that stops on the last frame too.
TEST_P(TimelineRoadOnScreen, APosePlacedNearTheEndStopsOnTheLastFrame) {
    enum class Road { DoubleClick, Menu, NewWarpTrack };
    struct Case {
        const char* name;
        int32_t frame;
        Road road;
    };
    const Case cases[] = {
        {"double click at 09:22", 292, Road::DoubleClick},
        {"Add Object Pose at 09:22", 292, Road::Menu},
        {"Add Object Pose on the last frame", 299, Road::Menu},
        {"Add Object Pose at 08:00", 240, Road::Menu},
        {"Add Warp Track at 09:22", 292, Road::NewWarpTrack},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Panel& panel = TimelineOf(300, c.frame);
            DravTrackManager& tracks = Tracks();
            const int32_t row = FirstObjectTrack();
            ASSERT_GE(row, 0);
            tolbtest::ReplaceSegments(Scene(), *tracks.GetTrack(row), "P0-29");
            tracks.RebuildTracks();
            SelectOnlyTrack(row);
            panel.RebuildTrackRows();
            AnimTrack* placed = tracks.GetTrack(row);
            if (c.road == Road::DoubleClick) {
                DravMultiTrackControl& rows = *panel.GetMultiTrackControl();
                DravTrackControl* strip = rows.GetRow(row);
                ASSERT_NE(strip, nullptr);
                qvTimeline& ruler = *rows.Ruler();
                qvRect local;
                strip->GetLocalBounds(local);
                const POINT at{setupinput::ScreenPoint(ruler, ruler.FrameToPixel(c.frame) + ruler.RulerArea().left, 0).x,
                               setupinput::ScreenPoint(*strip, 0, local.GetHeight() / 2).y};
                Services().AdvanceTickCount(1000);
                for (int i = 0; i < 2; ++i) {
                    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
                    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
                    PumpAll();
                }
            } else if (c.road == Road::Menu) {
                panel.PostNotify(Panel::kObjectAnimationsId, Panel::kAddPoseId, qvEvent::kOther);
            } else {
                TrackCommand(panel, Panel::kAddWarpTrack);
                placed = tracks.GetTrack(row + 1);
                ASSERT_TRUE(placed != nullptr && placed->GetTrackType() == DravTrackManager::kWarpTrack);
            }
            PumpAll();
            ASSERT_GE(placed->SegmentCount(), 1);
            const AnimTrackSegment& pose = *placed->GetSegment(placed->SegmentCount() - 1);
            const int32_t marker = int32_t(tracks.GetCurrentFrame());
            EXPECT_NEAR(marker, c.frame, 3) << "the marker at the click";
            EXPECT_EQ(pose.GetFrameStart(), marker) << tolbtest::DescribeSegments(*placed);
            EXPECT_EQ(pose.GetFrameEnd(), std::min(marker + 29, 299)) << tolbtest::DescribeSegments(*placed);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A one-pose track whose letters the pose page's Move slider carried off: a preset asks
// whether they start where they now stand, answered No or Yes. Set As Starting Position from
// Object Animations takes where they stand as their start, and the pose lets go of the Move
// that would carry them off a second time.
TEST_P(TimelineRoadOnScreen, APresetOnAPoseMovedWithTheMoveSliderAsksWhereItStarts) {
    tolbtest::TempDir documents;
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    struct Case {
        const char* name;
        int32_t command;
        int answer;  // to the question; 0: none expected
    };
    const Case cases[] = {
        {"Set As Starting Position", Panel::kSetStartId, 0},
        {"a preset, No", Panel::kApplyPreset, 2},
        {"a preset, Yes", Panel::kApplyPreset, 1},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(3);
        Panel& panel = TimelineAt(0);
        auto* controls = dynamic_cast<DravAnimControlPanel*>(frames.GetPanel(3));
        ASSERT_NE(controls, nullptr);
        controls->PostNotify(2, 0, qvEvent::kOther);  // "Advanced"
        DravTrackManager& tracks = Tracks();
        const int32_t row = FirstObjectTrack();
        ASSERT_GE(row, 0);
        SaveTheRisePreset(panel, row);
        ASSERT_EQ(panel.PresetNames(false), std::vector<std::string>{"Moves/Rise"});
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            GiveSegments(panel, row, "P0-29");
            setupinput::ClickMiddleOf(*panel.GetMultiTrackControl()->GetRow(row)->GetSegment(0));
            ASSERT_EQ(controls->ShownPage(), DravAnimControlPanel::Page::ObjectPose);
            qvSlider& move = *controls->SliderOf(10267);
            qvRect local;
            move.GetLocalBounds(local);
            setupinput::DragBetween(setupinput::ScreenPoint(move, 2, local.GetHeight() / 2),
                                    setupinput::ScreenPoint(move, local.GetWidth() / 3, local.GetHeight() / 2));
            auto& pose = static_cast<AnimPose&>(*tracks.GetTrack(row)->GetSegment(0));
            ASSERT_GT(pose.GetSettings().moveDistance, 0.0) << "the Move slider did not move";
            ASSERT_FALSE(pose.HasMovement()) << "no tweak";

            const size_t alerts = Services().Alerts().size();
            if (c.answer != 0) Services().QueueAlertAnswer(c.answer);
            ChooseObjectAnimation(panel, c.command);
            PumpAll();
            panel.StopPlayback();
            ASSERT_EQ(Services().Alerts().size(), alerts + (c.answer != 0 ? 1 : 0));
            if (c.answer != 0) {
                EXPECT_EQ(Services().Alerts().back().message,
                          "\rWould you like to use the current object positions\ras their starting positions for this "
                          "preset?");
                EXPECT_EQ(tolbtest::DescribeSegments(*tracks.GetTrack(row)), "P0-29 T30-44 P45-74");
            } else {
                EXPECT_EQ(static_cast<AnimPose&>(*tracks.GetTrack(row)->GetSegment(0)).GetSettings().moveDistance, 0.0);
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    unsetenv("XDG_DOCUMENTS_DIR");
}

// Object Animations > Reverse Arch Direction on the letters' transition, clicked, turns the
// arches of the letters selected when it runs; chosen again, it turns them back.
TEST_P(FlyInRoadOnScreen, ReverseArchDirectionFromObjectAnimationsTurnsTheSelectedLettersArches) {
    std::vector<std::string> arches, selected;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const FlyInPanels panels = OpenFlyInPanels();
        ASSERT_NE(panels.letters, nullptr);
        DravTrackSegmentControl& transition = *panels.letters->GetSegment(1);
        ASSERT_TRUE(transition.GetSegment()->IsTransition());
        setupinput::ClickMiddleOf(transition);
        AnimElementList& elements = transition.GetSegment()->GetElementCaches();
        ASSERT_GE(elements.size(), 3u);
        ASSERT_NE(elements.back()->GetObject(), nullptr);
        Scene().SelectOnly(elements.back()->GetObject(), true);
        const auto flags = [&](auto&& test) {
            std::string out;
            for (auto& element : elements) out += test(*element) ? '1' : '0';
            return out;
        };
        arches.push_back(flags([](const AnimElementCache& e) { return e.reverseArch; }));
        for (int i = 0; i < 2; ++i) {
            ChooseObjectAnimation(Timeline(), Panel::kReverseArchId);
            PumpAll();
            arches.push_back(flags([](const AnimElementCache& e) { return e.reverseArch; }));
            selected.push_back(flags([](const AnimElementCache& e) { return e.GetObject() != nullptr && e.GetObject()->IsSelected(); }));
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(arches.size(), 3u);
    ASSERT_EQ(selected.size(), 2u);
    EXPECT_NE(selected[0].find('1'), std::string::npos) << "no letter selected";
    for (size_t k = 0; k < arches[0].size(); ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(arches[1][k] != arches[0][k], selected[0][k] == '1');
    }
    EXPECT_EQ(arches[2], arches[0]);
}

RUN_ON_BOTH_SCREENS(TimelineRoadOnScreen);
RUN_ON_BOTH_SCREENS(FlyInRoadOnScreen);

}  // namespace
