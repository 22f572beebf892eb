// The timeline's rows and segment controls with the track manager's timeline half: frame and
// pixel mapping, row look-ups and selection, segment drags driven by scripted mouse input
// (checked on the AnimTrack afterwards), and the mirroring of scene and timeline selection.

#include "TimelineWorld.h"

#include "toolkit/WindowTestSupport.h"

#include "anim/AnimElementCache.h"
#include "app/SceneClipboard.h"
#include "ui/controls/DravLayer.h"
#include "toolkit/controls/qvTimeline.h"
#include "ui/controls/DravLayerList.h"
#include "effects/WarpInstance.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "objects/Object.h"

#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace tolbtest {
namespace {

// A timeline 816 pixels wide: rows 600 wide, frames 0 .. 300 shown, the time marker at 200,
// away from the handles (a handle dragged near the marker lands on it).
class TimelineTest : public WindowTest {
protected:
    std::unique_ptr<TimelineWorld> Make(const std::vector<std::string>& spans, bool letters = false) {
        auto world = std::make_unique<TimelineWorld>(spans, letters, qvRect(0, 0, 816, 160));
        world->tracks.SetFrameStart(0);
        world->tracks.SetFrameEnd(300);
        world->tracks.SetVisibleFrameStart(0);
        world->tracks.SetVisibleFrameEnd(300);
        world->tracks.SetCurrentFrame(200);
        world->tracks.SyncTimelineRange(nullptr);
        PumpAll();
        return world;
    }
    void Mouse(MouseAction action, qvWindow& control, int x, int y) {
        POINT p{x, y};
        ClientToScreen(control.GetNativeHandle(), &p);
        SimulateMouse(action, p.x, p.y);
        PumpAll();
    }
    // Press at the first point, move through the others, release at the last.
    void Drag(qvWindow& control, std::initializer_list<std::pair<int, int>> path) {
        auto it = path.begin();
        Mouse(MouseAction::LeftDown, control, it->first, it->second);
        std::pair<int, int> last = *it;
        for (++it; it != path.end(); ++it) {
            Mouse(MouseAction::Move, control, it->first, it->second);
            last = *it;
        }
        Mouse(MouseAction::LeftUp, control, last.first, last.second);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
    }
    static void WithKey(int key, const std::function<void()>& action) {
        SetKeyStateDown(key, true);
        action();
        SetKeyStateDown(key, false);
    }
};

TEST_F(TimelineTest, SegmentRectanglesAndFramesUnderPixels) {
    auto world = Make({"P0-29"});
    DravTrackControl& row = world->Row(0);
    qvRect bounds;
    row.GetLocalBounds(bounds);
    ASSERT_EQ(bounds.GetWidth(), 600);
    struct Case {
        const char* name;
        int first, last, visibleStart, visibleEnd, sceneStart, sceneEnd;
        int left, right;
    };
    // x(f) = trunc(598 (f - visible start) / visible span); the rectangle runs from x(first) + 1
    // for x(last + 1) - x(first) pixels.
    const Case cases[] = {
        {"first second", 0, 29, 0, 300, 0, 300, 1, 60},
        {"abutting neighbour", 30, 59, 0, 300, 0, 300, 60, 120},
        {"zoomed in", 10, 19, 0, 100, 0, 300, 60, 120},
        {"one-frame scene", 0, 0, 0, 300, 0, 0, 1, 1},
        {"no visible span", 0, 29, 50, 50, 0, 300, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvRect r = row.SegmentRect(c.first, c.last, c.visibleStart, c.visibleEnd, c.sceneStart, c.sceneEnd);
        EXPECT_EQ(r.left, c.left);
        EXPECT_EQ(r.right, c.right);
        EXPECT_EQ(r.top, 1);
    }
    // frame = trunc((x - 2) 300 / 596 + 0.5)
    EXPECT_EQ(row.FrameAtPixel(2, 0, 300), 0);
    EXPECT_EQ(row.FrameAtPixel(200, 0, 300), 100);
    EXPECT_EQ(row.FrameAtPixel(598, 0, 300), 300);
}

TEST_F(TimelineTest, RowQueriesAndSegmentSelection) {
    auto world = Make({"P0-9 T10-19 P20-29 T30-39 P40-49", ""});
    DravTrackControl& row = world->Row(0);
    DravTrackControl& empty = world->Row(1);
    EXPECT_EQ(empty.GetSegmentCount(), 0);
    EXPECT_EQ(empty.GetSegment(0), nullptr);
    EXPECT_EQ(empty.FirstSelectedIndex(), -1);
    EXPECT_EQ(empty.PrimarySelectedIndex(), -1);
    EXPECT_EQ(row.GetSegment(-1), nullptr);
    EXPECT_EQ(row.GetSegment(5), nullptr);

    const auto selected = [&] {
        std::string out;
        for (int i = 0; i < row.GetSegmentCount(); ++i) out += row.GetSegment(i)->IsSelected() ? '*' : '.';
        return out;
    };
    struct Step {
        int index;
        bool select, extend;
        const char* after;
    };
    const Step steps[] = {
        {2, true, true, "..*.."},   // extend with nothing selected selects that one
        {4, true, true, "..***"},   // extending grows the run
        {2, false, true, "...**"},  // Shift-deselecting the first of a run trims its start
        {1, true, true, ".****"},   //
        {2, false, true, ".*..."},  // deselecting inside the run ends it before the control
        {3, true, false, "...*."},  // a plain select selects that one alone
        {3, false, true, "....."},  // deselecting a run of one
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.after);
        row.SelectSegment(row.GetSegment(s.index), s.select, s.extend);
        EXPECT_EQ(selected(), s.after);
        for (int i = 0; i < row.GetSegmentCount(); ++i)
            EXPECT_EQ(row.GetSegment(i)->GetSegment()->selected, row.GetSegment(i)->IsSelected()) << "mirrored";
    }
    row.SelectSegment(row.GetSegment(1), true, false);
    EXPECT_FALSE(row.SelectionIsUniform()) << "a single selected segment";
    row.SelectSegment(row.GetSegment(3), true, true);
    EXPECT_TRUE(row.SelectionIsUniform()) << "transition to transition";
    row.SelectSegment(row.GetSegment(4), true, true);
    EXPECT_FALSE(row.SelectionIsUniform()) << "transition to pose";
}

TEST_F(TimelineTest, RangesSortingAndReversal) {
    auto world = Make({"P18-25", "P0-9 P20-29 P10-19", "P5-15 P10-12", "P0-9* P10-14*"});
    DravTrackControl& row = world->Row(0);
    EXPECT_TRUE(row.IsRangeFree(10, 20, 5, 30, false, false)) << "inside the bounds window";
    EXPECT_FALSE(row.IsRangeFree(10, 20, -1, -1, false, false));
    row.GetSegment(0)->SetSegmentSelected(true);
    EXPECT_TRUE(row.IsRangeFree(10, 20, -1, -1, false, false)) << "selected segments are skipped";
    EXPECT_FALSE(row.IsRangeFree(10, 20, -1, -1, true, false));

    world->Row(1).SortSegments();
    EXPECT_EQ(DescribeSegments(world->Track(1)), "P0-9 P10-19 P20-29");
    EXPECT_EQ(world->Row(1).GetSegment(1)->GetSegment(), world->Track(1).GetSegment(1)) << "controls follow";
    world->Row(2).SortSegments();
    EXPECT_EQ(DescribeSegments(world->Track(2)), "P10-12 P5-15") << "one starting inside another goes first";

    world->Row(3).ReverseSelectedSegments();
    EXPECT_EQ(DescribeSegments(world->Track(3)), "P0-4 P5-14");
    EXPECT_EQ(world->Row(3).GetSegment(0)->GetSegment()->GetLength(), 5);
}

TEST_F(TimelineTest, ManagerLookupsOverTheRows) {
    auto world = Make({"P0-29 T30-59 P60-89", "P0-449", "P10-19*"});
    DravTrackManager& tracks = world->tracks;
    EXPECT_EQ(tracks.GetAnimationEnd(), 449) << "a segment past the last frame";
    int32_t first = 0, last = 0;
    tracks.GetSegmentsExtent(first, last);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 449);
    EXPECT_EQ(tracks.FirstRowWithSelection(false), 2);
    int32_t rowIndex = -1, segmentIndex = -1;
    EXPECT_EQ(tracks.FindSelectedSegmentControl(&rowIndex, &segmentIndex), &world->Segment(2, 0));
    EXPECT_EQ(rowIndex, 2);
    EXPECT_EQ(tracks.FindTrackControlOfSegment(&world->Segment(0, 1), &rowIndex), &world->Row(0));
    EXPECT_EQ(rowIndex, 0);
    EXPECT_EQ(tracks.FindTrackControlOfSegment(nullptr, &rowIndex), nullptr);
    EXPECT_EQ(rowIndex, -1);
    EXPECT_EQ(tracks.SoleSegmentOfFirstRow(), nullptr);
    EXPECT_EQ(tracks.IndexOfRowByTrackName(world->Track(1).GetDisplayName()), 1);

    // Without a timeline the row operations answer nothing.
    world->timeline.reset();
    EXPECT_EQ(tracks.GetTimeline(), nullptr);
    EXPECT_EQ(tracks.GetAnimationEnd(), 300);
    tracks.GetSegmentsExtent(first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(tracks.FirstRowWithSelection(true), -1);
}

TEST_F(TimelineTest, SingleRowShortcutAndEmptyTimeline) {
    auto world = Make({"P0-29"});
    EXPECT_EQ(world->tracks.FirstRowWithSelection(true), 0) << "one unselected row";
    EXPECT_EQ(world->tracks.FirstRowWithSelection(false), -1);
    EXPECT_EQ(world->tracks.SoleSegmentOfFirstRow(), &world->Segment(0, 0));
    auto none = Make({});
    int32_t first = 0, last = 0;
    none->tracks.GetSegmentsExtent(first, last);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(last, -1);
}

TEST_F(TimelineTest, SnapWindowIsAFiftiethOfTheShownRange) {
    auto world = Make({"P0-29"});
    world->tracks.CollectSnapFrames(0, false, false, nullptr);
    // Frames 0 and 30 from the pose; a 300-frame range snaps within 6 frames.
    EXPECT_EQ(world->tracks.SnapFrame(4), 0);
    EXPECT_EQ(world->tracks.SnapFrame(26), 30);
    EXPECT_EQ(world->tracks.SnapFrame(15), 15);
    world->tracks.CollectSnapFrames(104, false, false, nullptr);
    world->tracks.CollectSnapFrames(0, false, false, nullptr);
}

// Body, in-handle and out-handle drags with the mouse; the frames are worked out by hand from
// the two mappings (598 pixels per 300 frames for rectangles, 596 for frames under pixels).
TEST_F(TimelineTest, DraggingSegmentsMovesTheTrackSegments) {
    struct Case {
        const char* name;
        int segment;
        int pressX, moveX;
        const char* after;
    };
    const Case cases[] = {
        // P60-89 spans x 120..180 of the row. Moved 20 pixels later: its end goes to frame
        // 99, the transition before it follows.
        {"body later", 2, 30, 50, "P0-29 T30-69 P70-99"},
        // The in handle 20 pixels earlier lands on frame 49; the transition gives way.
        {"in handle earlier", 2, 2, -18, "P0-29 T30-48 P49-89"},
        // The out handle of P0-29 (x 1..60) 20 pixels later ends it at frame 38.
        {"out handle later", 0, 57, 77, "P0-38 T39-59 P60-89"},
        // A pose's in handle cannot pass its last frame.
        {"in handle past the end", 0, 2, 200, "P29-29 T30-59 P60-89"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = Make({"P0-29 T30-59 P60-89"});
        DravTrackSegmentControl& control = world->Segment(0, c.segment);
        Drag(control, {{c.pressX, 8}, {c.moveX, 8}});
        EXPECT_EQ(DescribeSegments(world->Track(0)), c.after);
        // The controls still mirror the segments, index for index, laid out at their frames.
        for (int i = 0; i < world->Track(0).SegmentCount(); ++i) {
            DravTrackSegmentControl& each = world->Segment(0, i);
            EXPECT_EQ(each.GetSegment(), world->Track(0).GetSegment(i));
            qvRect frame;
            each.GetFrame(frame);
            const AnimTrackSegment* s = each.GetSegment();
            EXPECT_EQ(frame.left, world->Row(0).SegmentRectNow(s->GetFrameStart(), s->GetFrameEnd()).left);
        }
    }
}

TEST_F(TimelineTest, BodyDragsJumpFreeRangesAndStopAtBlockedOnes) {
    struct Case {
        const char* name;
        const char* spans;
        int segment, pressX, moveX;
        const char* after;
    };
    const Case cases[] = {
        // P0-19 (x 1..40) moved 100 pixels later lands on 49 .. 68, beyond P30-39: it jumps,
        // the row is sorted again and the gaps between poses get transitions.
        {"jumps a segment", "P0-19 P30-39 P90-99", 0, 20, 120, "P30-39 T40-48 P49-68 T69-89 P90-99"},
        // The same move towards a pose at 40 stops right before it.
        {"stops before a pose", "P0-19 P40-69", 0, 20, 120, "P20-39 P40-69"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = Make({c.spans});
        Drag(world->Segment(0, c.segment), {{c.pressX, 8}, {c.moveX, 8}});
        EXPECT_EQ(DescribeSegments(world->Track(0)), c.after);
        EXPECT_TRUE(world->Row(0).InStepWithTrack());
    }
}

// A body drag keeps the selected run's first and last segments from the press on. When the
// row loses one of them under the drag (its segment deleted), the drag goes on without the
// run: the segments keep their frames and the row stays in step with its track.
TEST_F(TimelineTest, ABodyDragOutlivesTheSelectedSegmentsItStartedWith) {
    auto world = Make({"P0-29 T30-59* P60-89*"});
    DravTrackSegmentControl& pressed = world->Segment(0, 2);
    Mouse(MouseAction::LeftDown, pressed, 30, 8);
    world->Row(0).DeleteSegment(1);
    Mouse(MouseAction::Move, pressed, 50, 8);
    Mouse(MouseAction::Move, pressed, 70, 8);
    Mouse(MouseAction::LeftUp, pressed, 70, 8);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    // The poses keep their frames; the gap the deleted transition left is closed again.
    EXPECT_EQ(DescribeSegments(world->Track(0)), "P0-29 T30-59 P60-89");
    EXPECT_TRUE(world->Row(0).InStepWithTrack());
}

TEST_F(TimelineTest, AltBodyDragCopiesTheSegmentToAFreeRange) {
    auto world = Make({"P0-29 T30-59 P60-89"});
    // P0-29 dragged 300 pixels later: its copy goes to 150 .. 179, the original stays, and
    // the gap to the copy gets a transition.
    WithKey(VK_MENU, [&] { Drag(world->Segment(0, 0), {{30, 8}, {330, 8}}); });
    const std::string after = DescribeSegments(world->Track(0));
    EXPECT_EQ(after.rfind("P0-29 T30-59 P60-89", 0), 0u) << after;
    EXPECT_NE(after.find("P150-179"), std::string::npos) << after;
    EXPECT_TRUE(world->Row(0).InStepWithTrack());
    // Dropped onto a taken range, nothing is copied.
    auto blocked = Make({"P0-29 T30-59 P60-89"});
    WithKey(VK_MENU, [&] { Drag(blocked->Segment(0, 0), {{30, 8}, {150, 8}}); });
    EXPECT_EQ(DescribeSegments(blocked->Track(0)), "P0-29 T30-59 P60-89");
}

TEST_F(TimelineTest, ClickOnTheStripSelectsTheRowAndLockedRowsRefuse) {
    auto world = Make({"P0-29*", "P0-29", "P0-29"});
    Drag(world->Row(1), {{400, 8}});
    EXPECT_TRUE(world->Track(1).IsSelected());
    EXPECT_FALSE(world->Track(0).IsSelected());
    EXPECT_FALSE(world->Segment(0, 0).IsSelected()) << "the segment selection of every row is cleared";
    WithKey(VK_SHIFT, [&] { Drag(world->Row(2), {{400, 8}}); });
    EXPECT_TRUE(world->Track(1).IsSelected());
    EXPECT_TRUE(world->Track(2).IsSelected()) << "Shift extends";

    world->Track(0).SetLockState(2);
    const int beeps = DefaultHeadlessUIServices().BeepCount();
    Drag(world->Row(0), {{400, 8}});
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), beeps + 1);
    EXPECT_FALSE(world->Track(0).IsSelected());
}

TEST_F(TimelineTest, DeleteKeyRemovesTheSelectedSegmentsFromTrackAndRow) {
    auto world = Make({"P0-29 T30-59 P60-89 T90-119 P120-149"});
    Drag(world->Segment(0, 2), {{30, 8}});
    ASSERT_TRUE(world->Segment(0, 2).IsSelected());
    SimulateKeyStroke(VK_DELETE);
    PumpAll();
    EXPECT_EQ(world->Track(0).SegmentCount(), 3) << DescribeSegments(world->Track(0));
    EXPECT_TRUE(world->Row(0).InStepWithTrack());
}

TEST_F(TimelineTest, ClickSelectsAloneAndShiftClickDeselects) {
    auto world = Make({"P0-29 T30-59 P60-89"});
    Drag(world->Segment(0, 2), {{30, 8}});
    EXPECT_TRUE(world->Segment(0, 2).IsSelected());
    EXPECT_TRUE(world->Segment(0, 2).IsPrimary());
    EXPECT_EQ(DescribeSegments(world->Track(0)), "P0-29 T30-59 P60-89") << "a click moves nothing";
    Drag(world->Segment(0, 0), {{30, 8}});
    EXPECT_TRUE(world->Segment(0, 0).IsSelected());
    EXPECT_FALSE(world->Segment(0, 2).IsSelected()) << "a plain click selects the segment alone";
    WithKey(VK_SHIFT, [&] { Drag(world->Segment(0, 0), {{30, 8}}); });
    EXPECT_FALSE(world->Segment(0, 0).IsSelected()) << "Shift-click on a selected segment deselects it";
}

TEST_F(TimelineTest, AltDraggingAHandleScalesTheSelection) {
    auto world = Make({"P0-29* T30-59* P60-89*"});
    // The selection 0 .. 89 is scaled about its end: the in handle 20 pixels later puts the
    // start on frame 10, a factor of 80 / 90 (0.88888 as the rows pass it on).
    WithKey(VK_MENU, [&] { Drag(world->Segment(0, 0), {{2, 8}, {22, 8}}); });
    EXPECT_EQ(DescribeSegments(world->Track(0)), "P9-35 T36-62 P63-89");
    // The out handle 20 pixels earlier scales about the start: the end goes to frame 79.
    auto out = Make({"P0-29* T30-59* P60-89*"});
    WithKey(VK_MENU, [&] { Drag(out->Segment(0, 2), {{58, 8}, {38, 8}}); });
    EXPECT_EQ(DescribeSegments(out->Track(0)), "P0-25 T26-52 P53-79");
}

TEST_F(TimelineTest, RowsDraggedTogetherMoveByWhatEveryRowAllows) {
    auto world = Make({"P0-29 T30-59 P60-89*", "P0-29 T30-59 P60-69* P74-99"});
    // Row 0 could move 10 frames, row 1 only 4 before the pose at 74.
    Drag(world->Segment(0, 2), {{30, 8}, {50, 8}});
    EXPECT_EQ(DescribeSegments(world->Track(0)), "P0-29 T30-63 P64-93");
    EXPECT_EQ(DescribeSegments(world->Track(1)), "P0-29 T30-63 P64-73 P74-99");
}

TEST_F(TimelineTest, SelectingAnObjectSelectsItsRowAndBack) {
    auto world = Make({"P0-99 T100-149 P150-299", "P0-299", "P0-299"}, true);
    SceneX& scene = *world->scene;
    Object* node = world->Track(0).GetTargetObject();
    ASSERT_NE(node, nullptr);
    scene.SelectOnly(node, false);
    world->tracks.SelectRowsOfSelectedObjects();
    EXPECT_TRUE(world->Track(0).IsSelected());
    EXPECT_FALSE(world->Track(1).IsSelected());
    // The segment under the time marker (200) is selected and primary.
    EXPECT_TRUE(world->Segment(0, 2).IsSelected());
    EXPECT_TRUE(world->Segment(0, 2).IsPrimary());
    EXPECT_FALSE(world->Segment(0, 0).IsSelected());

    // Ctrl-click on a segment of row 2 selects that track and the objects it moves.
    WithKey(VK_CONTROL, [&] { Drag(world->Segment(2, 0), {{30, 8}}); });
    EXPECT_TRUE(world->Track(2).IsSelected());
    EXPECT_FALSE(world->Track(0).IsSelected());
    const std::vector<SceneMember*> moved = world->Row(2).ObjectsAtFrame(200);
    ASSERT_FALSE(moved.empty());
    EXPECT_TRUE(scene.IsInSelection(moved.front()));
    EXPECT_FALSE(scene.IsInSelection(node));
}

TEST_F(TimelineTest, RowsAreMadeAgainAfterASceneChangeKeepingTheSelection) {
    auto world = Make({"P0-299", "P0-299"}, true);
    Object* node = world->Track(1).GetTargetObject();
    world->scene->SelectOnly(node, false);
    world->tracks.RefreshAfterSceneChangeKeepSelection(false);
    ASSERT_EQ(world->timeline->RowCount(), 2);
    EXPECT_EQ(world->Row(1).GetTrack(), &world->Track(1));
    EXPECT_TRUE(world->Row(1).InStepWithTrack());
    EXPECT_TRUE(world->scene->IsInSelection(node));
}

TEST_F(TimelineTest, ObjectsLeaveARow) {
    auto world = Make({"P0-149 T150-199 P200-299"}, true);
    std::vector<SceneMember*> moved = world->Row(0).ObjectsAtFrame(200);
    ASSERT_GE(moved.size(), 2u) << "the node and its letter";
    const SceneMember* letter = moved.back();
    EXPECT_TRUE(world->tracks.RemoveObjectsFromRow({moved.back()}, &world->Row(0)));
    EXPECT_FALSE(world->Track(0).FindAssociatedObject(letter, nullptr, -1.0));
    EXPECT_FALSE(world->tracks.RemoveObjectsFromRow({}, nullptr));
}

TEST_F(TimelineTest, SelectionSnapshotRestoresOnlyRowsThatKeptTheirSegments) {
    auto world = Make({"P0-29*", "P0-29 T30-59*", "P0-29*"});
    DravTrackManager& tracks = world->tracks;
    tracks.SaveSelectionSnapshot();
    tracks.DeselectAllSegments(nullptr);
    world->Track(2).AppendPose().SetLength(10);
    tracks.RestoreSelectionSnapshot(false);
    EXPECT_TRUE(world->Segment(0, 0).IsSelected());
    EXPECT_TRUE(world->Segment(1, 1).IsSelected());
    EXPECT_FALSE(world->Segment(2, 0).IsSelected()) << "track 2 gained a segment";
}

TEST_F(TimelineTest, TargetTrackFollowsTheSelection) {
    auto world = Make({"P0-299", "P0-299*"}, true);
    int32_t row = 5;
    Object* object = nullptr;
    EXPECT_EQ(world->tracks.FindTargetTrack(&row, &object, true, false), &world->Row(1)) << "the selected row";
    EXPECT_EQ(row, 1);
    world->Segment(1, 0).SetSegmentSelected(false);
    EXPECT_EQ(world->tracks.FindTargetTrack(&row, &object, true, false), nullptr);
    EXPECT_EQ(row, -1);
    EXPECT_EQ(object, nullptr);
}

TEST_F(TimelineTest, DrawingGoesOnTheTargetTrackUnlessItIsHidden) {
    struct Case {
        const char* name;
        bool hideText;
        bool hideTrackNode;
        bool made;
    };
    const Case kCases[] = {{"visible", false, false, true},
                           {"hidden text", true, false, false},
                           {"hidden track node", false, true, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto world = Make({"P0-299", "P0-299"}, true);
        AnimTrack& track = world->Track(1);
        Object* letter = world->scene->FindObject("TextBlock.2 B");
        ASSERT_NE(letter, nullptr);
        world->scene->SelectOnly(letter, true);
        // A letter stands for its text object, the target.
        if (c.hideText) letter->GetParent()->SetVisible(false);
        if (c.hideTrackNode) track.GetTargetObject()->SetVisible(false);
        const int32_t objects = world->scene->ObjectCount();
        const int32_t tracks = world->tracks.TrackCount();
        int32_t undoBefore = 0, redo = 0;
        world->scene->GetUndoState(undoBefore, redo);

        ObjectX* drawn = world->objects.CreateVectorObjectFromDrawing(false, false);
        int32_t undoAfter = 0;
        world->scene->GetUndoState(undoAfter, redo);
        if (!c.made) {
            EXPECT_EQ(drawn, nullptr);
            EXPECT_EQ(world->scene->ObjectCount(), objects);
            EXPECT_EQ(undoAfter, undoBefore) << "a refused drawing records nothing";
            continue;
        }
        ASSERT_NE(drawn, nullptr);
        EXPECT_EQ(world->tracks.FindTrackOfObject(drawn), &track) << "the drawing joins the letter's track";
        EXPECT_EQ(world->tracks.TrackCount(), tracks);
        EXPECT_EQ(undoAfter, undoBefore + 1);
        EXPECT_EQ(drawn->FaceProfile()->Outline()->outlines.Count(), 0) << "the editor fills the face";
    }
}

TEST_F(TimelineTest, WarpMarkerWithoutVisibleSpanDrawsNothing) {
    auto world = Make({"P0-29"});
    AnimTrack& track = world->Track(0);
    track.SetTrackType(DravTrackManager::kWarpTrack);
    auto warp = std::make_unique<WarpInstance>();
    warp->warpTargetFrame = 50;
    track.SetWarpInstance(std::move(warp));
    world->tracks.SetVisibleFrameStart(50);
    world->tracks.SetVisibleFrameEnd(50);
    world->timeline->RedrawRows();
    PumpAll();
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(world->Row(0).GetNativeHandle(), pixels, width, height));
    EXPECT_EQ(width, 600);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0xFFFFFF00u) +
                  std::count(pixels.begin(), pixels.end(), 0x00FFFF00u),
              0)
        << "no yellow marker";
}

TEST_F(TimelineTest, RowsTakeObjectsAndCopyAnotherRowsTrack) {
    auto world = Make({"P0-99 T100-149 P150-299", "P0-299", "P0-299"}, true);
    DravTrackControl& first = world->Row(0);
    std::vector<SceneMember*> second = world->Row(1).ObjectsAtFrame(200);
    ASSERT_GE(second.size(), 2u) << "the node and its letter";
    SceneMember* letter = second.back();
    world->tracks.RemoveObjectsFromRow({letter}, &world->Row(1));

    // Handed to row 0: an element in every segment, and an associated object of the track.
    const std::vector<SceneMember*> before = first.ObjectsAtFrame(200);
    std::vector<SceneMember*> objects = before;
    objects.push_back(letter);
    first.SetObjects(objects, false);
    EXPECT_TRUE(world->Track(0).FindAssociatedObject(letter, nullptr, -1.0));
    for (int i = 0; i < world->Track(0).SegmentCount(); ++i) {
        AnimTrackSegment* segment = world->Track(0).GetSegment(i);
        EXPECT_NE(AnimTrackSegment::FindElementCache(segment->GetElementCaches(), letter, nullptr), nullptr) << i;
    }
    // A per-segment track gets no elements this way.
    SceneMember* third = world->Row(2).ObjectsAtFrame(200).back();
    world->tracks.RemoveObjectsFromRow({third}, &world->Row(2));
    world->Track(1).SetAnimType(AnimTrack::kPerSegment);
    world->Row(1).SetObjects({third}, true);
    EXPECT_EQ(AnimTrackSegment::FindElementCache(world->Track(1).GetSegment(0)->GetElementCaches(), third, nullptr),
              nullptr);

    // Row 2 becomes a copy of row 0 whose elements move row 2's own node and letter.
    world->Segment(0, 2).SetSegmentSelected(true);
    Object* sourceNode = world->Track(0).GetTargetObject();
    Object* copyNode = world->Track(2).GetTargetObject();
    auto* sourceLetter = before.back();
    const std::vector<SceneMember*> copyObjects = world->Row(2).ObjectsAtFrame(200);
    NameRefArray sources, copies;
    sources.Append(sourceNode->GetNameRef());
    sources.Append(sourceLetter->GetNameRef());
    copies.Append(copyNode->GetNameRef());
    copies.Append(copyObjects.back()->GetNameRef());
    world->Row(2).CopyTrackFrom(first, sources, copies);
    AnimTrack& copy = world->Track(2);
    EXPECT_EQ(DescribeSegments(copy), "P0-99 T100-149 P150-299");
    EXPECT_TRUE(world->Row(2).InStepWithTrack());
    EXPECT_TRUE(world->Segment(2, 2).IsSelected()) << "the control takes the stored selected flag";
    EXPECT_EQ(copy.GetTargetObject(), copyNode);
    EXPECT_STREQ(copy.GetDisplayName(), copyNode->GetName());
    for (int i = 0; i < copy.SegmentCount(); ++i) {
        AnimElementList& elements = copy.GetSegment(i)->GetElementCaches();
        EXPECT_EQ(AnimTrackSegment::FindElementCache(elements, sourceLetter, nullptr), nullptr) << i;
        EXPECT_NE(AnimTrackSegment::FindElementCache(elements, copyObjects.back(), nullptr), nullptr) << i;
    }
    EXPECT_FALSE(copy.FindAssociatedObject(sourceLetter, nullptr, -1.0));
    EXPECT_TRUE(copy.FindAssociatedObject(copyObjects.back(), nullptr, -1.0));

    // The element of an object at the current frame can move another object.
    world->Row(2).SetElementObjectAtCurrentFrame(copyObjects.back(), letter);
    for (int i = 0; i < copy.SegmentCount(); ++i) {
        AnimElementList& elements = copy.GetSegment(i)->GetElementCaches();
        EXPECT_NE(AnimTrackSegment::FindElementCache(elements, letter, nullptr), nullptr) << "a per-track track: " << i;
    }
    world->Row(2).SetElementObjectByIndex(1000, letter);  // no such element: nothing happens
}

TEST_F(TimelineTest, ADragRecordsOneUndoStepThatPutsTheSegmentsBack) {
    auto world = Make({"P0-29 T30-59 P60-89"});
    SceneX& scene = *world->scene;
    int32_t undos = 0, redos = 0;
    scene.GetUndoState(undos, redos);
    Drag(world->Segment(0, 2), {{30, 8}});
    int32_t afterClick = 0;
    scene.GetUndoState(afterClick, redos);
    EXPECT_EQ(afterClick, undos) << "a click moves nothing and records nothing";

    Drag(world->Segment(0, 2), {{30, 8}, {40, 8}, {50, 8}});
    ASSERT_EQ(DescribeSegments(world->Track(0)), "P0-29 T30-69 P70-99");
    int32_t afterDrag = 0;
    scene.GetUndoState(afterDrag, redos);
    EXPECT_EQ(afterDrag, undos + 1) << "one step for the whole drag";
    world->tracks.RefreshAfterSceneChange(false);
    scene.Undo();
    world->tracks.RefreshAfterSceneChange(false);
    EXPECT_EQ(DescribeSegments(*world->tracks.GetTrack(0)), "P0-29 T30-59 P60-89");
    EXPECT_TRUE(world->Row(0).InStepWithTrack());
}

TEST_F(TimelineTest, ShiftDraggingAPoseAwayFromAPoseOpensATransitionAtOnce) {
    struct Case {
        const char* name;
        bool shift;
        std::initializer_list<std::pair<int, int>> path;
        const char* during;
        const char* after;
    };
    // P30-59 spans x 61..120; its in handle is grabbed at x 2.
    const Case cases[] = {
        // Without Shift the pose before stays attached and follows the handle.
        {"attached", false, {{2, 8}, {22, 8}}, "P0-38 P39-59", "P0-38 P39-59"},
        // With Shift the gap opened gets a transition during the drag; moving back, the
        // handle trims that transition instead of leaving it and a second gap.
        {"detached", true, {{2, 8}, {22, 8}}, "P0-29 T30-38 P39-59", "P0-29 T30-38 P39-59"},
        {"detached and back", true, {{2, 8}, {32, 8}, {22, 8}}, "P0-29 T30-38 P39-59", "P0-29 T30-38 P39-59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = Make({"P0-29 P30-59"});
        DravTrackSegmentControl& control = world->Segment(0, 1);
        const auto run = [&] {
            auto it = c.path.begin();
            Mouse(MouseAction::LeftDown, control, it->first, it->second);
            std::pair<int, int> last = *it;
            for (++it; it != c.path.end(); ++it) {
                Mouse(MouseAction::Move, control, it->first, it->second);
                last = *it;
            }
            EXPECT_EQ(DescribeSegments(world->Track(0)), c.during);
            Mouse(MouseAction::LeftUp, control, last.first, last.second);
        };
        if (c.shift)
            WithKey(VK_SHIFT, run);
        else
            run();
        EXPECT_EQ(DescribeSegments(world->Track(0)), c.after);
        EXPECT_TRUE(world->Row(0).InStepWithTrack());
    }
}

TEST_F(TimelineTest, AltClickSplitsOnlyTransitionsOfThreeFramesOrMore) {
    struct Case {
        const char* name;
        const char* spans;
        int segment, x;
        bool beep;
        int marker;
    };
    // T30-32 spans x 61..66; T30-31 x 61..64. The click selects the segment, which brings
    // the marker to its start; it then moves to the frame clicked unless it is within 10
    // pixels of it already.
    const Case cases[] = {
        {"three-frame transition", "P0-29 T30-32 P33-59", 1, 2, false, 30},
        {"two-frame transition", "P0-29 T30-31 P32-59", 1, 2, true, 30},
        {"pose", "P0-29 T30-32 P33-59", 0, 20, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = Make({c.spans});
        const int beeps = DefaultHeadlessUIServices().BeepCount();
        WithKey(VK_MENU, [&] { Drag(world->Segment(0, c.segment), {{c.x, 8}}); });
        EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), beeps + (c.beep ? 1 : 0));
        EXPECT_EQ(int(world->tracks.GetCurrentFrame()), c.marker);
        EXPECT_EQ(DescribeSegments(world->Track(0)), c.spans) << "the panel places the pose";
    }
}

TEST_F(TimelineTest, RowLockStateAndMovingRows) {
    auto world = Make({"P0-9", "P0-19", "P0-29"});
    DravTrackManager& tracks = world->tracks;
    EXPECT_EQ(tracks.RowLockState(nullptr), 1);
    world->Track(1).SetLockState(0);
    EXPECT_EQ(tracks.RowLockState(&world->Row(1)), 0);
    EXPECT_EQ(tracks.RowLockState(&world->Row(0)), 1);

    int32_t undos = 0, redos = 0;
    world->scene->GetUndoState(undos, redos);
    tracks.MoveRows(0, 2, true, true);
    EXPECT_EQ(DescribeSegments(*tracks.GetTrack(0)), "P0-19");
    EXPECT_EQ(DescribeSegments(*tracks.GetTrack(2)), "P0-9");
    EXPECT_EQ(world->Row(2).GetTrack(), tracks.GetTrack(2)) << "the rows follow the tracks";
    int32_t after = 0;
    world->scene->GetUndoState(after, redos);
    EXPECT_EQ(after, undos + 1);
    tracks.MoveRows(1, 1, true, false);  // onto itself: nothing
    EXPECT_EQ(DescribeSegments(*tracks.GetTrack(1)), "P0-29");
}

TEST_F(TimelineTest, SegmentsAreCopiedAndPastedKeepingTheTargetsFrames) {
    auto world = Make({"P0-29* T30-59 P60-89*", "P0-19 T20-39 P40-69 T70-99 P100-129", "P0-29"});
    DravMultiTrackControl& timeline = *world->timeline;
    world->Track(2).SetTrackType(DravTrackManager::kCameraTrack);
    ReplaceSegments(*world->scene, world->Track(2), "P0-29");  // segments of a camera track
    timeline.RebuildFromTracks();
    world->Segment(0, 0).SetDescription("first");
    world->Segment(0, 2).SetDescription("second");
    auto& ui = DefaultHeadlessUIServices();
    EXPECT_FALSE(timeline.CanPaste());
    // Copy reaches the multi-track control from a segment control through its row; Cut
    // only copies.
    EXPECT_TRUE(world->Segment(0, 0).Cut());
    EXPECT_EQ(DescribeSegments(world->Track(0)), "P0-29 T30-59 P60-89") << "cut leaves the segments";
    ASSERT_TRUE(timeline.CanPaste());
    ASSERT_EQ(timeline.SegmentClipboard().GetSegments().size(), 2u);

    const auto select = [&](std::initializer_list<std::pair<int, int>> segments) {
        world->tracks.DeselectAllSegments(nullptr);
        for (auto [row, index] : segments) world->Segment(row, index).SetSegmentSelected(true);
    };
    struct Case {
        const char* name;
        std::initializer_list<std::pair<int, int>> targets;
        const char* descriptions;  // of row 1's segments, then row 2's pose
        size_t messages;
    };
    const Case cases[] = {
        {"two poses onto two poses", {{1, 2}, {1, 4}}, ", , first, , second | ", 0},
        // The transition does not match: the pose before it is pasted, nothing after.
        {"onto a transition", {{1, 0}, {1, 1}}, "first, , , ,  | ", 1},
        {"more selected than copied", {{1, 0}, {1, 2}, {1, 4}}, "first, , second, ,  | ", 1},
        // Selected segments pair with the scrap's row by row: row 1's pose, then row 2's.
        {"onto another track type", {{2, 0}, {1, 2}}, ", , first, ,  | ", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int i = 0; i < 5; ++i) world->Segment(1, i).SetDescription("");
        world->Segment(2, 0).SetDescription("");
        select(c.targets);
        const size_t before = ui.Messages().size();
        EXPECT_TRUE(world->Segment(1, 0).Paste());
        std::string descriptions;
        for (int i = 0; i < 5; ++i) descriptions += std::string(i ? ", " : "") + world->Track(1).GetSegment(i)->GetDescription();
        descriptions += std::string(" | ") + world->Track(2).GetSegment(0)->GetDescription();
        EXPECT_EQ(descriptions, c.descriptions);
        EXPECT_EQ(DescribeSegments(world->Track(1)), "P0-19 T20-39 P40-69 T70-99 P100-129") << "frames kept";
        ASSERT_EQ(ui.Messages().size() - before, c.messages);
        if (c.messages > 0) {
            EXPECT_EQ(ui.Messages().back().text,
                      "The items in the scrap do not match the items selected, therefore some items were not pasted.");
        }
    }
    // Without a selection there is nothing to paste onto.
    world->tracks.DeselectAllSegments(nullptr);
    const int beeps = ui.BeepCount();
    EXPECT_FALSE(timeline.Paste());
    EXPECT_EQ(ui.BeepCount(), beeps + 1);
    EXPECT_FALSE(timeline.CanCopy());
    EXPECT_FALSE(timeline.Copy());
}

TEST_F(TimelineTest, ObjectColumnNamesTracksAfterTheirNodes) {
    auto world = Make({"P0-29", "P0-29", "P0-29"});
    SceneX& scene = *world->scene;
    DravMultiTrackControl& timeline = *world->timeline;
    // Row 0's node was renamed; row 1's track lost its suffix; two tracks without a node: an
    // object track and a camera track.
    world->Track(0).GetTargetObject()->SetName("Renamed");
    world->Track(1).SetName("Plain");
    auto* loose = new AnimTrack(scene, "Loose_AnimTrack", DravTrackManager::kObjectTrack);  // the scene owns it
    ReplaceSegments(scene, *loose, "P0-29");
    auto* camera = new AnimTrack(scene, "Cam", DravTrackManager::kCameraTrack);
    ReplaceSegments(scene, *camera, "P0-29");
    timeline.RebuildFromTracks();

    ASSERT_EQ(timeline.RowCount(), 5);
    struct Expect {
        int row;
        const char* track;
        const char* node;  // null: none
    };
    const Expect expects[] = {
        {0, "Track 1_AnimTrack", "Track 1"},
        {1, "Plain_AnimTrack", "Plain"},
        {2, "Track 3_AnimTrack", "Track 3"},
        {3, "Loose_AnimTrack", "Loose"},
        {4, "Cam_AnimTrack", nullptr},
    };
    for (const Expect& e : expects) {
        SCOPED_TRACE(e.track);
        AnimTrack& track = world->Track(e.row);
        EXPECT_STREQ(track.GetName(), e.track);
        Object* node = track.GetTargetObject();
        if (e.node == nullptr) {
            EXPECT_EQ(node, nullptr);
            continue;
        }
        ASSERT_NE(node, nullptr);
        EXPECT_STREQ(node->GetName(), e.node);
    }
    // One entry per row with a node, in row order; the camera track without one has none.
    DravLayerList& column = *timeline.ObjectColumn();
    ASSERT_EQ(column.RowCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(column.RowAt(i)->GetMember(), world->Track(i).GetTargetObject()) << i;

    // The scene's objects follow the column's order.
    SceneMember* last = scene.RemoveObjectByName("Loose");
    ASSERT_NE(last, nullptr);
    scene.InsertObject(last, -1);
    ASSERT_STREQ(scene.GetObject(0)->GetName(), "Loose");
    timeline.ApplyRowOrderToScene();
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(scene.GetObject(i), world->Track(i).GetTargetObject()) << i;
}

TEST_F(TimelineTest, DoubleClickOnTheStripMovesTheMarkerToTheFrameClicked) {
    auto world = Make({"P0-29", "P0-29"});
    const auto doubleClick = [&](DravTrackControl& row, int x) {
        for (int i = 0; i < 2; ++i) {
            Mouse(MouseAction::LeftDown, row, x, 8);
            Mouse(MouseAction::LeftUp, row, x, 8);
        }
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
    };
    doubleClick(world->Row(0), 300);  // frame 150
    EXPECT_EQ(int(world->tracks.GetCurrentFrame()), 150);
    doubleClick(world->Row(0), 306);  // within 10 pixels of the marker: it stays
    EXPECT_EQ(int(world->tracks.GetCurrentFrame()), 150);

    world->Track(1).SetLockState(0);
    const int beeps = DefaultHeadlessUIServices().BeepCount();
    doubleClick(world->Row(1), 100);
    EXPECT_GT(DefaultHeadlessUIServices().BeepCount(), beeps);
    EXPECT_EQ(int(world->tracks.GetCurrentFrame()), 150) << "a locked row leaves the marker";
}

TEST_F(TimelineTest, DeletingRowsTakesTheirNodesAndTracksAndKeepsTheOthers) {
    struct Case {
        const char* name;
        int given;  // the row given, -1: none (the rows with a selection)
        std::vector<std::string> spans;
        std::vector<std::string> left;  // the nodes of the tracks that stay, in order
    };
    const Case cases[] = {
        {"given row", 1, {"P0-29", "P0-29*", "P0-29"}, {"Track 1", "Track 3"}},
        {"selected rows", -1, {"P0-29*", "P0-29", "P0-29*"}, {"Track 2"}},
        {"nothing selected", -1, {"P0-29", "P0-29"}, {"Track 1", "Track 2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto world = Make(c.spans);
        std::vector<std::string> doomed;
        for (int i = 0; i < world->timeline->RowCount(); ++i)
            if (std::find(c.left.begin(), c.left.end(), world->Track(i).GetTargetObject()->GetName()) == c.left.end())
                doomed.push_back(world->Track(i).GetTargetObject()->GetName());
        world->timeline->DeleteRow(c.given >= 0 ? &world->Row(c.given) : nullptr);
        ASSERT_EQ(world->timeline->RowCount(), int32_t(c.left.size()));
        ASSERT_EQ(world->tracks.TrackCount(), int32_t(c.left.size()));
        for (size_t i = 0; i < c.left.size(); ++i) {
            EXPECT_EQ(world->Row(int32_t(i)).GetTrack(), &world->Track(int32_t(i)));
            EXPECT_STREQ(world->Track(int32_t(i)).GetTargetObject()->GetName(), c.left[i].c_str());
        }
        for (const std::string& name : doomed) EXPECT_EQ(world->scene->FindMember(name.c_str()), nullptr) << name;
        EXPECT_EQ(world->timeline->ObjectColumn()->RowCount(), int32_t(c.left.size()));
    }
}

TEST_F(TimelineTest, DeletingATrackRowAppliesItsFirstPoseFromTheCurrentFrame) {
    // A letter's track: its pose at 60 holds the letter moved 100 to the right; deleting the
    // row with the marker in the transition before it leaves the letter where that pose has it.
    auto world = Make({"P0-29 T30-59 P60-99"}, true);
    AnimTrack& track = world->Track(0);
    std::vector<SceneMember*> letters = track.CollectAssociatedObjects(-1.0, true);
    Object* letter = nullptr;
    for (SceneMember* member : letters)
        if (member != track.GetTargetObject() && dynamic_cast<Object*>(member) != nullptr)
            letter = static_cast<Object*>(member);
    ASSERT_NE(letter, nullptr);
    world->tracks.GoToFrame(60, true, false, true);
    Point3 moved = letter->GetLocalTransform().GetTranslate();
    moved.x += 100.0;
    letter->GetLocalTransform().SetTranslate(moved);
    track.GetSegment(2)->CreateElementCaches(letters);
    world->tracks.GoToFrame(0, true, false, true);
    const double before = letter->GetLocalTransform().GetTranslate().x;
    world->tracks.SetCurrentFrame(40);
    world->tracks.DeleteTracks(0, true, false);
    EXPECT_EQ(world->tracks.TrackCount(), 0);
    ASSERT_EQ(world->scene->FindMember(letter->GetName()), letter);
    EXPECT_NEAR(letter->GetLocalTransform().GetTranslate().x, before + 100.0, 1e-6);
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

// A handle dragged with Shift near the scene's last frame snaps onto it; without Shift it
// lands where the pointer leaves it.
TEST_F(TimelineTest, ShiftDraggedHandlesSnapToTheScenesLastFrame) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "no Shift");
        auto world = Make({"P0-29"});
        world->tracks.SetFrameEnd(250);
        world->tracks.SyncTimelineRange(nullptr);
        // The out handle (x 57 of the pose) 436 pixels later: frame 247, three frames short
        // of the last frame, within the 6-frame window of a 300-frame range.
        const auto drag = [&] { Drag(world->Segment(0, 0), {{57, 8}, {300, 8}, {493, 8}}); };
        if (shift)
            WithKey(VK_SHIFT, drag);
        else
            drag();
        const int32_t end = world->Track(0).GetSegment(0)->GetFrameEnd();
        if (shift)
            EXPECT_TRUE(end == 250 || end + 1 == 250) << end;
        else
            EXPECT_LT(end, 249);
    }
}

// Locking a track in the object column lets go of the track and of its segments; a row whose
// track has only a segment selected is drawn pink, not grey.
TEST_F(TimelineTest, ObjectColumnRowsShowTheirTracksSelectionAndLockingLetsItGo) {
    auto world = Make({"P0-29*", "P0-29"});
    DravLayerList& column = *world->timeline->ObjectColumn();
    const auto nameColour = [&](int32_t row) {
        DravLayer& layer = *column.RowAt(row);
        layer.Redraw();
        PumpAll();
        std::vector<uint32_t> pixels;
        int w = 0, h = 0;
        EXPECT_TRUE(CaptureWindowPixels(layer.GetNativeHandle(), pixels, w, h));
        const int x = layer.NameAreaLeft() + 2, y = 2;
        return x < w && y < h ? pixels[size_t(y) * size_t(w) + size_t(x)] & 0xFFFFFF : 0u;
    };
    constexpr uint32_t kPink = 0xC0A7A7, kLightGrey = 0xEEEEEE;
    EXPECT_EQ(nameColour(0), kPink) << "a segment of the track is selected";
    EXPECT_EQ(nameColour(1), kLightGrey);
    ASSERT_TRUE(world->Segment(0, 0).IsSelected());

    // The lock button of a timeline row sits 40 pixels in.
    DravLayer& first = *column.RowAt(0);
    Mouse(MouseAction::LeftDown, first, 50, 10);
    Mouse(MouseAction::LeftUp, first, 50, 10);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    ASSERT_TRUE(first.IsLockedDown());
    EXPECT_FALSE(world->Segment(0, 0).IsSelected());
    EXPECT_FALSE(world->Track(0).GetSegment(0)->selected);
    EXPECT_FALSE(world->Track(0).IsSelected());
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

// A name typed into the object column is taken when a person goes on to choose another
// track's row, not lost with the row's editor.
TEST_F(TimelineTest, ANameBeingTypedIsTakenWhenAnotherRowIsChosen) {
    auto world = Make({"P0-29", "P0-29"});
    DravLayer& named = *world->timeline->ObjectColumn()->RowAt(1);
    const int x = named.NameAreaLeft() + 30;
    for (int i = 0; i < 2; ++i) {
        Mouse(MouseAction::LeftDown, named, x, 10);
        Mouse(MouseAction::LeftUp, named, x, 10);
    }
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateKeyStroke(VK_END);
    for (int i = 0; i < 8; ++i) SimulateKeyStroke(VK_BACK);
    SimulateTextInput(u"Banner");
    PumpAll();
    ASSERT_STREQ(world->Track(1).GetTargetObject()->GetName(), "Track 2") << "not taken while typing";
    Drag(world->Row(0), {{400, 8}});
    EXPECT_TRUE(world->Track(0).IsSelected());
    EXPECT_STREQ(world->Track(1).GetTargetObject()->GetName(), "Banner");
    EXPECT_STREQ(world->Track(1).GetName(), "Banner_AnimTrack");
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

// The time marker dragged with Shift near the scene's last frame snaps onto it; without
// Shift it stays where it is dropped.
TEST_F(TimelineTest, ShiftDraggingTheTimeMarkerSnapsToTheScenesLastFrame) {
    for (const bool shift : {false, true}) {
        SCOPED_TRACE(shift ? "Shift" : "no Shift");
        auto world = Make({"P0-29"});
        world->tracks.SetFrameEnd(250);
        world->tracks.SyncTimelineRange(nullptr);
        qvTimeline& ruler = *world->timeline->Ruler();
        const int left = ruler.RulerArea().left;
        const auto drag = [&] {
            Drag(ruler, {{ruler.FrameToPixel(ruler.GetCurrentFrame()) + left, 5},
                         {ruler.FrameToPixel(230) + left, 5},
                         {ruler.FrameToPixel(247) + left, 5}});
        };
        if (shift)
            WithKey(VK_SHIFT, drag);
        else
            drag();
        if (shift)
            EXPECT_EQ(ruler.GetCurrentFrame(), 250);
        else
            EXPECT_NEAR(ruler.GetCurrentFrame(), 247, 1);
    }
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

// A press on a row of the object column chooses that track alone and lets go of every
// segment; Down moves on to the next track, and a Shift-click extends back over the rows
// between.
TEST_F(TimelineTest, ObjectColumnRowsChooseTheirTracksAsTheTrackRowsDo) {
    auto world = Make({"P0-29*", "P0-29", "P0-29"});
    world->Track(0).SetSelected(true);
    DravLayerList& column = *world->timeline->ObjectColumn();
    const auto selectedTracks = [&] {
        std::string out;
        for (int32_t i = 0; i < 3; ++i) out += world->Track(i).IsSelected() ? '1' : '0';
        return out;
    };
    const auto click = [&](int32_t row) {
        DravLayer& layer = *column.RowAt(row);
        const int x = layer.NameAreaLeft() + 30;
        Mouse(MouseAction::LeftDown, layer, x, 10);
        Mouse(MouseAction::LeftUp, layer, x, 10);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
    };
    ASSERT_TRUE(world->Segment(0, 0).IsSelected());

    click(1);
    EXPECT_EQ(selectedTracks(), "010");
    EXPECT_FALSE(world->Segment(0, 0).IsSelected());
    EXPECT_FALSE(world->Track(0).GetSegment(0)->selected);

    SimulateKeyStroke(VK_DOWN);
    PumpAll();
    EXPECT_EQ(selectedTracks(), "001");

    WithKey(VK_SHIFT, [&] { click(0); });
    EXPECT_EQ(selectedTracks(), "111");
}

// A click on the object column below its rows lets go of every track and every segment.
TEST_F(TimelineTest, AClickBelowTheObjectColumnsRowsLetsGoOfEverySegment) {
    auto world = Make({"P0-29*", "P0-29"});
    world->Track(0).SetSelected(true);
    DravLayerList& column = *world->timeline->ObjectColumn();
    qvRect local;
    column.GetLocalBounds(local);
    ASSERT_GT(local.GetHeight(), 60) << "room below the two rows";
    ASSERT_TRUE(world->Segment(0, 0).IsSelected());
    Mouse(MouseAction::LeftDown, column, 60, 55);
    Mouse(MouseAction::LeftUp, column, 60, 55);
    EXPECT_FALSE(world->Track(0).IsSelected());
    EXPECT_FALSE(world->Segment(0, 0).IsSelected());
    EXPECT_FALSE(world->Track(0).GetSegment(0)->selected);
}

}  // namespace
}  // namespace tolbtest
