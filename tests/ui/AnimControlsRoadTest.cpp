// Animation Controls as a person works it in the Set-Up Window: a click on a segment in the
// timeline panel brings up that segment's page, an edit on the page changes only the value
// edited (seen after the host saved and reloaded the instance), and the conversion page's
// Convert Track button asks its question and converts.
#include "BothScreens.h"
#include "SavedWorkText.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimPane.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "scene/DAGNode.h"
#include "foundation/Point3.h"
#include "foundation/Matrix4.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvSlider.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

namespace {

using setupinput::ClickMiddleOf;
using setupinput::PumpAll;

using AnimControlsRoad = FlyInSession<PrivateSettingsSession>;

DravAnimTimelinePanel* Timeline() {
    return dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
}
DravAnimControlPanel* Controls() {
    return dynamic_cast<DravAnimControlPanel*>(GetApp()->GetFrameManager()->GetPanel(3));
}

/// Opens the timeline and Animation Controls and answers the timeline row of the letters'
/// track (its three segments), or null.
DravTrackControl* OpenPanelsAndFindLetterRow() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(2);
    frames.ShowPanel(3);
    PumpAll();
    DravAnimTimelinePanel* timeline = Timeline();
    if (timeline == nullptr || Controls() == nullptr) return nullptr;
    DravMultiTrackControl& rows = *timeline->GetMultiTrackControl();
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (rows.GetRow(r)->GetTrack()->SegmentCount() == 3) return rows.GetRow(r);
    return nullptr;
}

TEST_F(AnimControlsRoad, AClickOnASegmentShowsItsPageInBothSets) {
    using Page = DravAnimControlPanel::Page;
    struct Step {
        int32_t segment;
        Page page;
        const char* title;  // the full set's title
    };
    // A pose first, then the transition after it: the page follows each click, whichever
    // page was up before.
    const Step steps[] = {
        {0, Page::ObjectPose, "Object\rPose"},
        {1, Page::ObjectTransition, "Object\rTransition"},
        {2, Page::ObjectPose, "Object\rPose"},
        {1, Page::ObjectTransition, "Object\rTransition"},
    };
    struct Seen {
        Page page = Page::None;
        bool limitedShown = false, fullShown = false;
        std::string title;
    };
    std::vector<Seen> limited, full;
    Page before = Page::ObjectPose;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackControl* row = OpenPanelsAndFindLetterRow();
        ASSERT_NE(row, nullptr);
        DravAnimControlPanel& panel = *Controls();
        before = panel.ShownPage();
        for (const bool fullSet : {false, true}) {
            panel.PostNotify(fullSet ? 2 : 1, 0, qvEvent::kOther);  // "Advanced" or "Easy"
            for (const Step& step : steps) {
                DravTrackSegmentControl* segment = row->GetSegment(step.segment);
                ASSERT_NE(segment, nullptr);
                ClickMiddleOf(*segment);
                Seen seen;
                seen.page = panel.ShownPage();
                seen.limitedShown = panel.IsPageShown(step.page, true);
                seen.fullShown = panel.IsPageShown(step.page, false);
                seen.title = panel.SegmentTitle()->GetTitle();
                (fullSet ? full : limited).push_back(seen);
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(before, Page::None) << "a fresh window has no segment selected";
    ASSERT_EQ(limited.size(), std::size(steps));
    ASSERT_EQ(full.size(), std::size(steps));
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE("click " + std::to_string(i) + " on segment " + std::to_string(steps[i].segment));
        EXPECT_EQ(limited[i].page, steps[i].page);
        EXPECT_TRUE(limited[i].limitedShown);
        EXPECT_EQ(full[i].page, steps[i].page);
        EXPECT_TRUE(full[i].fullShown);
        EXPECT_EQ(full[i].title, steps[i].title);
    }
}

// The layout pose's spread is set on its page; then the first pose is clicked and only its
// Randomize is changed. The first pose keeps its own spread: the page it was edited on was
// its own, not the layout pose's.
TEST_F(AnimControlsRoad, AnEditOnTheClickedSegmentsPageChangesOnlyThatValue) {
    constexpr int32_t kSpread = 10191, kRandomize = 10256, kPress = DravAnimControlPanel::kPress;
    const auto drag = [](DravAnimControlPanel& panel, int32_t id, double value) {
        auto* slider = panel.SliderOf(id);
        ASSERT_NE(slider, nullptr) << id;
        panel.PostNotify(id, kPress, qvEvent::kOther);
        slider->SetValue(value);
        panel.PostNotify(id, 0, qvEvent::kOther);
        PumpAll();
    };
    AnimPoseSettings firstBefore;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackControl* row = OpenPanelsAndFindLetterRow();
        ASSERT_NE(row, nullptr);
        DravAnimControlPanel& panel = *Controls();
        panel.PostNotify(2, 0, qvEvent::kOther);  // "Advanced": every pose control is there
        AnimTrack& track = *row->GetTrack();
        firstBefore.AssignFrom(static_cast<AnimPose&>(*track.GetSegment(0)).GetSettings());
        ClickMiddleOf(*row->GetSegment(2));
        ASSERT_EQ(panel.ShownPage(), DravAnimControlPanel::Page::ObjectPose);
        drag(panel, kSpread, 200.0);
        ClickMiddleOf(*row->GetSegment(0));
        ASSERT_EQ(panel.ShownPage(), DravAnimControlPanel::Page::ObjectPose);
        EXPECT_EQ(panel.SliderOf(kSpread)->GetValue(), firstBefore.spread) << "the page shows the first pose";
        drag(panel, kRandomize, 50.0);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK keeps the edits
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // The clicks stepped the clock by hand; the next session's script runs on the real one.
    DefaultHeadlessUIServices().UseRealClock();
    FlattenAndReload();
    // The reloaded instance: the letters' track is found by its three segments.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        AnimTrack* track = nullptr;
        for (int32_t i = 0; i < tracks.TrackCount(); ++i)
            if (tracks.GetTrack(i)->SegmentCount() == 3) track = tracks.GetTrack(i);
        ASSERT_NE(track, nullptr);
        const AnimPoseSettings& first = static_cast<AnimPose&>(*track->GetSegment(0)).GetSettings();
        const AnimPoseSettings& layout = static_cast<AnimPose&>(*track->GetSegment(2)).GetSettings();
        EXPECT_EQ(layout.spread, 200.0) << "the layout pose's own edit";
        EXPECT_EQ(first.spread, firstBefore.spread) << "the first pose keeps its spread";
        EXPECT_EQ(first.randomizeDistance, 50.0);
        EXPECT_EQ(first.moveDistance, firstBefore.moveDistance);
        EXPECT_EQ(first.shuffleType, firstBefore.shuffleType);
        EXPECT_EQ(first.distributeType, firstBefore.distributeType);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

/// Points the pose's move upwards with its arrow and drags the shown Move slider's thumb a
/// few pixels to the right (a move that keeps the letters in sight).
void MoveTheLettersUpALittle(DravAnimControlPanel& panel) {
    qvWindow* up = panel.Control(10270);
    ASSERT_NE(up, nullptr);
    ClickMiddleOf(*up);
    qvSlider* slider = nullptr;
    for (const int32_t id : {10268, 10267})
        if (qvSlider* s = panel.SliderOf(id); slider == nullptr && s != nullptr && !s->IsHidden()) slider = s;
    ASSERT_NE(slider, nullptr) << "a Move slider on the pose's page";
    const int32_t x = slider->ValueToPixel(1), y = slider->TrackY();
    const POINT thumb = setupinput::ScreenPoint(*slider, x, y);
    ASSERT_EQ(WindowObjectOf(WindowFromPoint(thumb)), slider) << "the slider is in sight";
    setupinput::DragBetween(thumb, setupinput::ScreenPoint(*slider, x + 3, y));
}

/// Where each letter of the text stands at a frame, as the render takes it.
std::vector<Point3> LetterPlacesAt(int32_t frame) {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    const double current = tracks.GetCurrentFrame();
    tracks.GoToFrame(frame, true, false, true);
    std::vector<Point3> places;
    for (const char* name : {"TextBlock.1 T", "TextBlock.1 o", "TextBlock.1 l"}) {
        auto* letter = dynamic_cast<DAGNode*>(Scene().FindMember(name));
        if (letter == nullptr) continue;
        const Matrix4& world = letter->GetWorldMatrix();
        places.push_back(Point3{world.m[3][0], world.m[3][1], world.m[3][2]});
    }
    tracks.GoToFrame(current, true, false, true);
    return places;
}

// The first pose's move, set with its arrow and Move slider, then OK: the letters stay where
// the move put them through every opening and closing of the window after it, in the window
// and in the render. Each opening and closing takes the scene into the pose under the host's
// time (frame 0 here); the pose's move is applied once, not once more each time.
TEST_F(AnimControlsRoad, APosesMoveIsKeptOnceThroughEveryReopening) {
    constexpr int32_t kPoseFrame = 10;
    double moved = 0.0;
    std::vector<Point3> before, atOk;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackControl* row = OpenPanelsAndFindLetterRow();
        ASSERT_NE(row, nullptr);
        DravAnimControlPanel& panel = *Controls();
        before = LetterPlacesAt(kPoseFrame);
        ClickMiddleOf(*row->GetSegment(0));
        ASSERT_EQ(panel.ShownPage(), DravAnimControlPanel::Page::ObjectPose);
        MoveTheLettersUpALittle(panel);
        moved = static_cast<AnimPose&>(*row->GetTrack()->GetSegment(0)).GetSettings().moveDistance;
        atOk = LetterPlacesAt(kPoseFrame);
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    DefaultHeadlessUIServices().UseRealClock();
    ASSERT_GT(moved, 0.0) << "the drag moved the slider";
    ASSERT_EQ(atOk.size(), 3u);
    ASSERT_EQ(before.size(), 3u);
    EXPECT_NEAR(atOk[0].y - before[0].y, moved, 1e-6) << "the letters went up by the move";
    ASSERT_EQ(host.RenderFrame(kPoseFrame), kHostErrNone);
    const std::vector<float> renderedAtOk = OutputAlpha(host);
    for (int opening = 1; opening <= 2; ++opening) {
        SCOPED_TRACE("opening " + std::to_string(opening));
        FlattenAndReload();
        std::vector<Point3> reopened;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            reopened = LetterPlacesAt(kPoseFrame);
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        DefaultHeadlessUIServices().UseRealClock();
        ASSERT_EQ(reopened.size(), atOk.size());
        for (size_t i = 0; i < atOk.size(); ++i) {
            EXPECT_NEAR(reopened[i].x, atOk[i].x, 1e-4) << i;
            EXPECT_NEAR(reopened[i].y, atOk[i].y, 1e-4) << i;
            EXPECT_NEAR(reopened[i].z, atOk[i].z, 1e-4) << i;
        }
        ASSERT_EQ(host.RenderFrame(kPoseFrame), kHostErrNone);
        EXPECT_EQ(DifferingPixels(OutputAlpha(host), renderedAtOk), 0) << "the render shows the letters where they were";
    }
}

// The project text as OK saves it with the scene at a frame (the time marker is not part of
// the work: a save holds the scene as the marker's frame places it), the person's work only,
// with the scene's member blocks in one order (where the window keeps the scene's objects in
// its list's order is not what a segment edit is about).
std::string SavedWorkAt(double frame) {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    const double current = tracks.GetCurrentFrame();
    tracks.GoToFrame(frame, true, false, true);
    const std::string text = savedwork::WorkText(savedwork::SavedText());
    tracks.GoToFrame(current, true, false, true);
    std::vector<std::string> blocks;
    std::string out, block;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        line += '\n';
        if (block.empty() && line.compare(0, 8, "  begin ") != 0) {
            out += line;
            continue;
        }
        block += line;
        if (line.compare(0, 6, "  end ") == 0) {
            blocks.push_back(block);
            block.clear();
        }
    }
    std::sort(blocks.begin(), blocks.end());
    for (const std::string& b : blocks) out += b;
    return out + block;
}

std::string FirstOtherLine(const std::string& a, const std::string& b) {
    std::istringstream sa(a), sb(b);
    for (std::string la, lb; std::getline(sa, la) || std::getline(sb, lb);) {
        std::getline(sb, lb);
        if (la != lb) return la + " / " + lb;
        la.clear();
        lb.clear();
    }
    return "(none)";
}

// The page's control and its middle on the screen; null when the control is not there or a
// click at its middle would reach another window.
qvWindow* ControlInSight(DravAnimControlPanel& panel, int32_t id, POINT& middle) {
    qvWindow* control = panel.Control(id);
    if (control == nullptr) return nullptr;
    qvRect local;
    control->GetLocalBounds(local);
    middle = setupinput::ScreenPoint(*control, local.GetWidth() / 2, local.GetHeight() / 2);
    return WindowObjectOf(WindowFromPoint(middle)) == control ? control : nullptr;
}

// Opens the panels and clicks the letters' segment: the control of its page, with the control's
// middle on the screen and the frame the click put the marker at; null as for ControlInSight,
// or without the letters' row.
qvWindow* PageControlOfSegment(int32_t segment, int32_t id, POINT& middle, double& at) {
    DravTrackControl* row = OpenPanelsAndFindLetterRow();
    if (row == nullptr) return nullptr;
    ClickMiddleOf(*row->GetSegment(segment));
    at = GetApp()->GetTrackManager()->GetCurrentFrame();
    return ControlInSight(*Controls(), id, middle);
}

// The letters' segment pages' controls, each given with the mouse as a person gives it (on
// the first pose an arrow clicked or double clicked, the centre button, the Move slider and
// a rotation dragged; on the transition its arch direction clicked): each gesture that
// changes the segment is one undo step at most, taken before the change, so Edit > Undo
// gives back the project's bytes from before it and Redo those after.
TEST_F(AnimControlsRoad, EveryPosePageGestureIsUndoneAndRedoneExactly) {
    enum class Gesture { Click, DoubleClick, Drag };
    using Page = DravAnimControlPanel::Page;
    struct Case {
        const char* name;
        int32_t segment;
        int32_t id;
        Gesture gesture;
    };
    const Case cases[] = {
        {"the down arrow clicked", 0, 10272, Gesture::Click},
        {"the right arrow double clicked", 0, 10273, Gesture::DoubleClick},
        {"the centre button clicked", 0, 10274, Gesture::Click},
        {"the Move slider dragged", 0, 10268, Gesture::Drag},
        {"the rotation dragged", 0, 10277, Gesture::Drag},
        {"the arch direction clicked", 1, 10135, Gesture::Click},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const auto steps = [] {
            int32_t undo = 0, redo = 0;
            Scene().GetUndoState(undo, redo);
            return undo;
        };
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            // Undo puts copies of the tracks in place: the row is looked up each time.
            POINT middle{};
            double at = 0;
            qvWindow* control = PageControlOfSegment(c.segment, c.id, middle, at);
            ASSERT_NE(control, nullptr) << "the letters' row, and the control in sight";
            ASSERT_EQ(Controls()->ShownPage(), c.segment == 1 ? Page::ObjectTransition : Page::ObjectPose);
            qvRect local;
            control->GetLocalBounds(local);
            const std::string before = SavedWorkAt(at);
            const int32_t stepsBefore = steps();
            switch (c.gesture) {
                case Gesture::Click: setupinput::ClickAt(middle); break;
                case Gesture::DoubleClick:
                    setupinput::ClickAt(middle);
                    SimulateMouse(MouseAction::LeftDown, middle.x, middle.y);
                    PumpAll();
                    SimulateMouse(MouseAction::LeftUp, middle.x, middle.y);
                    PumpAll();
                    break;
                case Gesture::Drag:
                    setupinput::DragBetween(middle, setupinput::ScreenPoint(*control, local.GetWidth() * 3 / 4,
                                                                            local.GetHeight() / 3));
                    break;
            }
            const std::string after = SavedWorkAt(at);
            const int32_t taken = steps() - stepsBefore;
            if (after == before) {
                EXPECT_EQ(taken, 0) << "nothing changed";
                continue;
            }
            const int32_t gestures = c.gesture == Gesture::DoubleClick ? 2 : 1;
            EXPECT_GE(taken, 1) << "the change is undone";
            EXPECT_LE(taken, gestures);
            for (int32_t i = 0; i < taken; ++i) frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
            PumpAll();
            const std::string undone = SavedWorkAt(at);
            EXPECT_TRUE(undone == before) << "Undo: " << FirstOtherLine(before, undone);
            for (int32_t i = 0; i < taken; ++i) frame.PostNotify(2000, 2002, qvEvent::kOther);  // Edit > Redo
            PumpAll();
            const std::string redone = SavedWorkAt(at);
            EXPECT_TRUE(redone == after) << "Redo: " << FirstOtherLine(after, redone);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A double click on a control of the first pose's page, as a person gives it (the second
// press a moment after the first click), is one gesture: one Edit > Undo gives back the
// project's bytes from before it (the pose's seeds included) and Redo those after it. A click
// and a drag a second later stay two steps: one Undo gives back the bytes after the click.
TEST_F(AnimControlsRoad, ADoubleClickOnAPoseControlIsUndoneByOneUndo) {
    struct Case {
        const char* name;
        int32_t id;
        bool dragFirst;    // the control turned with a drag before
        bool doubleClick;  // else a drag a second after the click
    };
    const Case cases[] = {
        {"the rotation double clicked", 10277, false, true},
        {"the rotation double clicked after a drag", 10277, true, true},
        {"the right arrow double clicked", 10273, false, true},
        {"the Move slider double clicked after a drag", 10268, true, true},
        {"the rotation clicked, then dragged", 10277, false, false},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            POINT middle{};
            double at = 0;
            qvWindow* control = PageControlOfSegment(0, c.id, middle, at);
            ASSERT_NE(control, nullptr) << "the letters' row, and the control in sight";
            qvRect local;
            control->GetLocalBounds(local);
            const POINT dragEnd = setupinput::ScreenPoint(*control, local.GetWidth() * 3 / 4, local.GetHeight() / 3);
            if (c.dragFirst) setupinput::DragBetween(middle, dragEnd);
            const std::string before = SavedWorkAt(at);
            setupinput::ClickAt(middle);
            const std::string afterFirst = SavedWorkAt(at);
            if (c.doubleClick) {
                DefaultHeadlessUIServices().AdvanceTickCount(50);
                DefaultHeadlessUIServices().RunClockOn();
                SimulateMouse(MouseAction::LeftDown, middle.x, middle.y);
                PumpAll();
                SimulateMouse(MouseAction::LeftUp, middle.x, middle.y);
                PumpAll();
            } else {
                setupinput::DragBetween(middle, dragEnd);
            }
            const std::string after = SavedWorkAt(at);
            const std::string& undoneTo = c.doubleClick ? before : afterFirst;
            ASSERT_TRUE(after != undoneTo) << "the gesture changes the pose";
            frame.PostNotify(2000, 2001, qvEvent::kOther);  // Edit > Undo
            PumpAll();
            EXPECT_TRUE(SavedWorkAt(at) == undoneTo) << "Undo: " << FirstOtherLine(undoneTo, SavedWorkAt(at));
            frame.PostNotify(2000, 2002, qvEvent::kOther);  // Edit > Redo
            PumpAll();
            EXPECT_TRUE(SavedWorkAt(at) == after) << "Redo: " << FirstOtherLine(after, SavedWorkAt(at));
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

/// The Convert Track button of the shown conversion page (each set has its own).
qvWindow* ConvertButton(DravAnimControlPanel& panel, bool fullSet) {
    DravAnimPane* page = panel.PageWindow(DravAnimControlPanel::Page::Conversion, !fullSet);
    if (page == nullptr) return nullptr;
    for (qvWindow* child : page->Children())
        if (child->GetId() == DravAnimTimelinePanel::kConvertTrackId) return child;
    return nullptr;
}

// A track of the old format shows the conversion page; its Convert Track button, in either
// set, asks the timeline's question, and Yes converts the track to the current format.
TEST_F(AnimControlsRoad, ConvertTrackOnTheConversionPageAsksAndConverts) {
    struct Case {
        const char* name;
        bool fullSet;
        int32_t answer;  // 1 Yes, 2 Cancel
        bool converted;
    };
    const Case cases[] = {
        {"Easy, cancelled", false, 2, false},
        {"Easy, yes", false, 1, true},
        {"Advanced, yes", true, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int32_t majorAfter = -1;
        size_t questions = 0;
        std::string question;
        bool buttonShown = false;
        DravAnimControlPanel::Page shown = DravAnimControlPanel::Page::None;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravTrackControl* row = OpenPanelsAndFindLetterRow();
            ASSERT_NE(row, nullptr);
            DravAnimControlPanel& panel = *Controls();
            panel.PostNotify(c.fullSet ? 2 : 1, 0, qvEvent::kOther);
            AnimTrack& track = *row->GetTrack();
            for (int32_t i = 0; i < track.SegmentCount(); ++i) track.GetSegment(i)->SetVersion(3, 0);
            ClickMiddleOf(*row->GetSegment(0));
            shown = panel.ShownPage();
            qvWindow* button = ConvertButton(panel, c.fullSet);
            ASSERT_NE(button, nullptr);
            buttonShown = !button->IsHidden();
            auto& services = DefaultHeadlessUIServices();
            services.QueueAlertAnswer(c.answer);
            const size_t alerts = services.Alerts().size();
            ClickMiddleOf(*button);
            questions = services.Alerts().size() - alerts;
            if (questions > 0) question = services.Alerts().back().message;
            majorAfter = track.GetSegment(0)->VersionMajor();
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        DefaultHeadlessUIServices().UseRealClock();
        EXPECT_EQ(shown, DravAnimControlPanel::Page::Conversion);
        EXPECT_TRUE(buttonShown);
        ASSERT_EQ(questions, 1u);
        EXPECT_EQ(question, "\rAre you sure you want to convert this track?\rThis cannot be undone.");
        EXPECT_EQ(majorAfter > 3, c.converted) << majorAfter;
    }
}

using AnimControlsOnScreen = screens::OnScreen<AnimControlsRoad>;

// The letters' transition clicked, Advanced: every control of the transition page lies inside
// the page, its left end included (a click there reaches it), and the panel either shows the
// whole page or gives a scroll bar in the direction it is cut.
TEST_P(AnimControlsOnScreen, TheTransitionPageLiesInsideThePanelOrScrolls) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTrackControl* row = OpenPanelsAndFindLetterRow();
        ASSERT_NE(row, nullptr);
        DravAnimControlPanel& panel = *Controls();
        ClickMiddleOf(*row->GetSegment(1));
        ClickMiddleOf(*panel.Control(2));  // Advanced
        ASSERT_EQ(panel.ShownPage(), DravAnimControlPanel::Page::ObjectTransition);
        DravAnimPane& page = *panel.PageWindow(DravAnimControlPanel::Page::ObjectTransition, false);
        qvRect area;
        page.GetLocalBounds(area);
        int shown = 0;
        for (qvWindow* child : page.Children()) {
            auto* control = dynamic_cast<qvControl*>(child);
            if (control == nullptr || control->IsHidden()) continue;
            qvRect at;
            control->GetFrame(at);
            // The preset menus' sub-menus wait wholly off the page, never shown there.
            if (at.right <= 0 || at.bottom <= 0) continue;
            ++shown;
            SCOPED_TRACE(std::string(control->GetTypeName()) + " " + std::to_string(control->GetId()));
            EXPECT_GE(at.left, 0);
            EXPECT_GE(at.top, 0);
            EXPECT_LE(at.right, area.right);
            EXPECT_LE(at.bottom, area.bottom);
            // A slider at the page's edge is reached at its very left end.
            if (at.left != 0 || dynamic_cast<qvSlider*>(control) == nullptr || control->IsDisabled()) continue;
            const POINT leftEnd = setupinput::ScreenPoint(*control, 1, at.GetHeight() / 2);
            EXPECT_EQ(WindowObjectOf(WindowFromPoint(leftEnd)), control) << "its left end";
        }
        EXPECT_GT(shown, 20);

        // The panel shows the page, or scrolls to what it cuts.
        auto* holder = dynamic_cast<qvPanel*>(panel.GetParent());
        ASSERT_NE(holder, nullptr);
        qvRect room;
        holder->GetLocalBounds(room);
        const auto barShown = [](qvScrollbar* bar) { return bar != nullptr && !bar->IsHidden(); };
        if (room.GetWidth() < panel.GetMinContentWidth()) EXPECT_TRUE(barShown(holder->HorizontalBar()));
        if (room.GetHeight() < panel.GetMinContentHeight()) EXPECT_TRUE(barShown(holder->VerticalBar()));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

RUN_ON_BOTH_SCREENS(AnimControlsOnScreen);

}  // namespace
