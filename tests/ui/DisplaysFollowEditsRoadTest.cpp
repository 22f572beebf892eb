// What the timeline's object column, the Object List and the views show right after an edit a
// person makes with the mouse and the keys: a clicked segment, a Track Commands choice, a pose
// placed in a gap, Ctrl+D in the drawing window and a view set. Each display
// is read back as the window drew it (its pixels after the message loop's redraw) or from its
// own rows, and where it fits compared with a window opened afresh on the saved project.
#include "BothScreens.h"
#include "LayerListInput.h"
#include "PanelAtEdge.h"
#include "ProjectWriteBack.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewVector.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "extrude/ObjectX.h"
#include "geometry2d/InputProfile2.h"
#include "objects/Profile.h"
#include "scene/DAGNode.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Timeline = DravAnimTimelinePanel;
using setupinput::ClickMenuAndChoose;
using setupinput::ClickAt;
using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using setupinput::RowPart;
using setupinput::ScreenPoint;

constexpr int32_t kPreviewPanel = 1;
constexpr int32_t kTimelinePanel = 2;
constexpr int32_t kDrawingPanel = 14;
constexpr int32_t kObjectListPanel = 15;
constexpr uint32_t kPlainRowGrey = 0xEEEEEE;  // a row neither selected nor ghosted

DravFrameManager& Frames() { return *GetApp()->GetFrameManager(); }
DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }

template <typename PanelT>
PanelT& Shown(int32_t number) {
    Frames().ShowPanel(number);
    PumpAll();
    return *dynamic_cast<PanelT*>(Frames().GetPanel(number));
}

/// What the window shows now: the message loop's redraw of what waits, then its pixels.
struct Picture {
    HWND top = nullptr;
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;

    explicit Picture(DravFrameWindow& frame) : top(frame.GetNativeHandle()) {
        RedrawAllDirtyWindowsAndFocus();
        CaptureWindowPixels(top, pixels, width, height);
    }
    /// The pixel at a point of the control (its own pixels), 0x00RRGGBB.
    uint32_t At(qvWindow& control, int x, int y) const {
        POINT p = ScreenPoint(control, x, y);
        ScreenToClient(top, &p);
        if (p.x < 0 || p.y < 0 || p.x >= width || p.y >= height) return 0xFF000000;
        return pixels[size_t(p.y) * size_t(width) + size_t(p.x)] & 0xFFFFFF;
    }
};

/// The fill of a row's name area just inside its left edge (left of the name's letters).
uint32_t RowFill(const Picture& picture, DravLayer& row) {
    return picture.At(row, row.NameAreaLeft() + 1, DravLayer::kRowHeight / 2);
}

/// The names of the rows a list shows, top to bottom.
std::vector<std::string> ShownRowNames(DravLayerList& list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list.VisibleRowCount(); ++i)
        if (DravLayer* row = list.VisibleRowAt(i); row != nullptr && !row->IsHidden()) names.push_back(row->DisplayName());
    return names;
}

/// The timeline's row of the track, or null.
DravTrackControl* RowOf(DravMultiTrackControl& rows, const AnimTrack* track) {
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (rows.GetRow(r)->GetTrack() == track) return rows.GetRow(r);
    return nullptr;
}

/// The first track of three segments (the fly-in letters').
AnimTrack* LettersTrack() {
    for (int32_t i = 0; i < Tracks().TrackCount(); ++i)
        if (Tracks().GetTrack(i)->SegmentCount() == 3) return Tracks().GetTrack(i);
    return nullptr;
}

/// What keeps the row's controls from showing the track's segments, each at its place, shown
/// and reached by the mouse at its middle; empty when nothing does.
std::string ControlsOutOfStep(DravTrackControl& row) {
    const AnimTrack& track = *row.GetTrack();
    if (row.GetSegmentCount() != track.SegmentCount())
        return std::to_string(row.GetSegmentCount()) + " controls for " + tolbtest::DescribeSegments(track);
    for (int32_t i = 0; i < row.GetSegmentCount(); ++i) {
        DravTrackSegmentControl& control = *row.GetSegment(i);
        if (control.GetSegment() != track.GetSegment(i)) return "control " + std::to_string(i) + " shows another segment";
        if (control.IsHidden()) return "control " + std::to_string(i) + " is hidden";
        qvRect local;
        control.GetLocalBounds(local);
        const POINT middle = ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2);
        if (WindowObjectOf(WindowFromPoint(middle)) != &control)
            return "the mouse does not reach control " + std::to_string(i);
    }
    return "";
}

class DisplaysSession : public PrivateSettingsSession {
protected:
    // OK's project saved and set up again, as the host does before the next opening. The
    // clicks stopped the clock; the next window's script waits for it to run.
    void SaveAndReopen() {
        DefaultHeadlessUIServices().UseRealClock();
        std::string text;
        EXPECT_TRUE(SaveInstanceProjectText(host, text));
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(text));
        EXPECT_EQ(host.SequenceResetup(), kHostErrNone);
    }
};
using DisplaysRoad = screens::OnScreen<DisplaysSession>;
using FlyInDisplays = screens::OnScreen<FlyInSession<DisplaysSession>>;

// A click on a segment shows its track's rows as selected in the Object List and in the
// timeline's object column at once, as both panels draw them when they are laid out anew.
TEST_P(FlyInDisplays, AClickedSegmentsTrackRowsShowTheSelectionAtOnce) {
    struct Step {
        std::string display;
        uint32_t before = 0, clicked = 0, laidOut = 0;
    };
    std::vector<Step> steps;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        ASSERT_FALSE(list.IsHidden()) << "the Object List and the timeline show side by side";
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        AnimTrack* letters = LettersTrack();
        ASSERT_NE(letters, nullptr);
        DravTrackControl* lane = RowOf(rows, letters);
        ASSERT_NE(lane, nullptr);
        frame.PostNotify(2000, 2017, qvEvent::kOther);  // Edit > Deselect All
        PumpAll();
        struct Display {
            const char* name;
            DravLayerList* rows;
        };
        const Display displays[] = {{"Object List", list.LayerList()}, {"timeline column", rows.ObjectColumn()}};
        const auto rowIn = [&](const Display& d) { return d.rows->FindRowOfMember(letters->GetTargetObject()); };
        const auto fills = [&](uint32_t Step::*into) {
            const Picture picture(frame);
            for (size_t i = 0; i < std::size(displays); ++i)
                if (DravLayer* row = rowIn(displays[i])) steps[i].*into = RowFill(picture, *row);
        };
        for (const Display& d : displays) {
            ASSERT_NE(rowIn(d), nullptr) << d.name;
            steps.push_back(Step{d.name});
        }
        fills(&Step::before);
        ClickMiddleOf(*lane->GetSegment(1));
        ASSERT_TRUE(lane->GetSegment(1)->IsSelected());
        fills(&Step::clicked);
        list.Refresh(2);
        timeline.Refresh(0);
        fills(&Step::laidOut);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(steps.size(), 2u);
    for (const Step& step : steps) {
        SCOPED_TRACE(step.display);
        EXPECT_EQ(step.before, kPlainRowGrey);
        EXPECT_NE(step.laidOut, kPlainRowGrey) << "a selected segment's track row shows it";
        EXPECT_EQ(step.clicked, step.laidOut) << "the row was not drawn again after the click";
    }
}

// Track Commands > Add Camera Track gives the camera track its row in the Object List at
// once: the list shows the rows a window opened afresh on the saved project shows.
TEST_P(FlyInDisplays, ACameraTrackFromTrackCommandsHasItsObjectListRowAtOnce) {
    std::vector<std::string> edited, reopened;
    bool hasRow = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        ASSERT_EQ(Tracks().GetCameraTrack(), nullptr);
        ASSERT_TRUE(ClickMenuAndChoose(*timeline.TrackCommandsMenu(), Timeline::kAddCameraTrack));
        PumpAll();
        const AnimTrack* camera = Tracks().GetCameraTrack();
        ASSERT_NE(camera, nullptr);
        hasRow = list.LayerList()->FindRowOfMember(camera->GetTargetObject()) != nullptr;
        edited = ShownRowNames(*list.LayerList());
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    SaveAndReopen();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        reopened = ShownRowNames(*Shown<DravObjectListPanel>(kObjectListPanel).LayerList());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(hasRow) << "the camera track has no row in the Object List";
    EXPECT_GT(reopened.size(), 1u);
    EXPECT_EQ(edited, reopened);
}

// A pose placed by a double click beyond a track's last pose gets the transition over the gap,
// and the row shows it at once: every segment has its control, drawn and reached by the mouse,
// and a click selects the new transition. A fresh window shows the same segments.
TEST_P(FlyInDisplays, APosePlacedAfterAGapShowsItsTransitionAtOnce) {
    std::string placed, reopened, outOfStep = "not run", reopenedOutOfStep = "not run";
    bool transitionTakesAClick = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        timeline.GoToFrame(10, false);
        PumpAll();
        ASSERT_TRUE(ClickMenuAndChoose(*timeline.TrackCommandsMenu(), Timeline::kAddCameraTrack));
        PumpAll();
        AnimTrack* camera = Tracks().GetCameraTrack();
        ASSERT_NE(camera, nullptr);
        ASSERT_EQ(camera->SegmentCount(), 1);
        DravTrackControl* row = RowOf(*timeline.GetMultiTrackControl(), camera);
        ASSERT_NE(row, nullptr);
        qvRect local;
        row->GetLocalBounds(local);
        const POINT at = ScreenPoint(*row, local.GetWidth() * 3 / 4, local.GetHeight() / 2);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        for (int i = 0; i < 2; ++i) {
            SimulateMouse(MouseAction::LeftDown, at.x, at.y);
            SimulateMouse(MouseAction::LeftUp, at.x, at.y);
            PumpAll();
        }
        placed = tolbtest::DescribeSegments(*camera);
        ASSERT_EQ(camera->SegmentCount(), 3) << placed;
        ASSERT_TRUE(camera->GetSegment(1)->IsTransition()) << placed;
        outOfStep = ControlsOutOfStep(*row);
        if (outOfStep.empty()) {
            ClickMiddleOf(*row->GetSegment(1));
            transitionTakesAClick = row->GetSegment(1)->IsSelected();
        }
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    SaveAndReopen();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        if (AnimTrack* camera = Tracks().GetCameraTrack()) {
            reopened = tolbtest::DescribeSegments(*camera);
            if (DravTrackControl* row = RowOf(*timeline.GetMultiTrackControl(), camera))
                reopenedOutOfStep = ControlsOutOfStep(*row);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(outOfStep, "");
    EXPECT_TRUE(transitionTakesAClick);
    EXPECT_EQ(reopened, placed);
    EXPECT_EQ(reopenedOutOfStep, "");
}

// Ctrl+D and Ctrl+V in the drawing window, each after a Pen outline: the 3D views and the
// Object List's preview draw the object again at once, as after a gesture with the mouse.
TEST_P(DisplaysRoad, OutlineKeyCommandsInTheDrawingWindowRedrawTheViews) {
    struct Key {
        const char* name;
        int key;
    };
    const Key kKeys[] = {{"Ctrl+D", 'D'}, {"Ctrl+V", 'V'}};
    struct Result {
        int32_t outlinesBefore = 0, outlinesAfter = 0;
        std::vector<bool> redrawn;  // the shown 3D views, then the Object List's preview
    };
    std::vector<Result> results;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // The 3D Preview and the Object List on frames of their own beside the drawing window.
        const PanelAtRightEdge previewBeside(frame, kPreviewPanel);
        const PanelAtRightEdge listBeside(frame, kObjectListPanel);
        ASSERT_TRUE(previewBeside.placed && listBeside.placed);
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& drawing = Shown<DravObjectEditorPanel>(kDrawingPanel);
        ASSERT_FALSE(list.IsHidden());
        DravSceneViewVector& canvas = *drawing.Canvas();
        qvRect local;
        canvas.GetLocalBounds(local);
        const int w = local.GetWidth(), h = local.GetHeight();
        drawing.ToolShelf()->SetTool(DravSceneViewVector::kToolPen, DravSceneViewVector::kSubToolBezierPen, true);
        for (const auto& [x, y] : {std::pair{w / 4, h / 2}, {w / 2, h / 2}, {w / 4, h / 4}, {w / 4, h / 2}})
            ClickAt(ScreenPoint(canvas, x, y));
        ObjectX* drawn = canvas.EditedObject();
        ASSERT_NE(drawn, nullptr);
        const auto outlines = [&] { return int32_t(drawn->ShapeProfile()->Outline()->outlines.Count()); };
        auto& preview3D = Shown<Drav3DPanel>(kPreviewPanel);
        ASSERT_FALSE(drawing.IsHidden());
        const auto drawCounts = [&] {
            std::vector<int32_t> counts;
            for (int32_t i = 0; i < preview3D.MultiView()->ViewCount(); ++i)
                if (!preview3D.View(i)->IsHidden()) counts.push_back(preview3D.View(i)->DrawCount());
            counts.push_back(list.Preview()->DrawCount());
            return counts;
        };
        for (const Key& key : kKeys) {
            Result result;
            Picture settled(frame);
            result.outlinesBefore = outlines();
            const std::vector<int32_t> before = drawCounts();
            SimulateKey(VK_CONTROL, true);
            SimulateKeyStroke(key.key);
            PumpAll();  // the key is read with Ctrl down
            SimulateKey(VK_CONTROL, false);
            PumpAll();
            Picture after(frame);
            result.outlinesAfter = outlines();
            const std::vector<int32_t> now = drawCounts();
            for (size_t i = 0; i < now.size() && i < before.size(); ++i) result.redrawn.push_back(now[i] > before[i]);
            results.push_back(result);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(results.size(), std::size(kKeys));
    for (size_t k = 0; k < results.size(); ++k) {
        SCOPED_TRACE(kKeys[k].name);
        EXPECT_EQ(results[k].outlinesAfter, results[k].outlinesBefore + 1) << "the key made a copy";
        ASSERT_GE(results[k].redrawn.size(), 2u) << "3D views and the Object List's preview on the screen";
        for (size_t i = 0; i < results[k].redrawn.size(); ++i)
            EXPECT_TRUE(results[k].redrawn[i]) << (i + 1 == results[k].redrawn.size() ? std::string("the Object List's preview")
                                                                                        : "3D view " + std::to_string(i))
                                               << " did not draw again";
    }
}

// A view set stored with the letters shown, the letters hidden with their eye in the timeline's
// object column, then the set applied with its button: the column's eye shows them again,
// as the Object List's does.
TEST_P(FlyInDisplays, AViewSetAppliedShowsItsStatesInTheTimelinesColumn) {
    bool hiddenBetween = false, shownAfter = false, columnEye = false, listEye = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        AnimTrack* letters = LettersTrack();
        ASSERT_NE(letters, nullptr);
        DAGNode* node = letters->GetTargetObject();
        DefaultHeadlessUIServices().QueueTextAnswer("Letters shown");
        ClickMiddleOf(*list.ViewSetButton(0));
        ASSERT_NE(list.ViewSetAt(0), nullptr);
        DravLayerList& column = *timeline.GetMultiTrackControl()->ObjectColumn();
        DravLayer* row = column.FindRowOfMember(node);
        ASSERT_NE(row, nullptr);
        qvWindow* eye = RowPart(*row, DravLayer::kPartVisible);
        ASSERT_NE(eye, nullptr);
        ClickMiddleOf(*eye);
        hiddenBetween = !node->HasFlags(DAGNode::kFlagVisible);
        ClickMiddleOf(*list.ViewSetButton(0));
        shownAfter = node->HasFlags(DAGNode::kFlagVisible);
        if (DravLayer* now = column.FindRowOfMember(node)) columnEye = now->IsVisibleDown();
        if (DravLayer* now = list.LayerList()->FindRowOfMember(node)) listEye = now->IsVisibleDown();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(hiddenBetween) << "the column's eye hid the letters";
    EXPECT_TRUE(shownAfter) << "the view set showed them again";
    EXPECT_TRUE(listEye);
    EXPECT_TRUE(columnEye) << "the timeline's column still shows the letters hidden";
}

/// The rows a list shows on the screen, top to bottom.
std::vector<DravLayer*> RowsOnScreen(DravLayerList& list) {
    std::vector<DravLayer*> shown;
    for (int32_t i = 0; i < list.VisibleRowCount(); ++i)
        if (DravLayer* row = list.VisibleRowAt(i); row != nullptr && !row->IsHidden()) shown.push_back(row);
    return shown;
}

/// What keeps the timeline's object column from showing, beside each lane on the screen, one
/// row of that lane's track at the lane's height, reached by the mouse there; empty when
/// nothing does.
std::string ColumnOutOfStep(DravMultiTrackControl& rows) {
    DravLayerList& column = *rows.ObjectColumn();
    const std::vector<DravLayer*> names = RowsOnScreen(column);
    std::vector<DravTrackControl*> lanes;
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (!rows.GetRow(r)->IsHidden()) lanes.push_back(rows.GetRow(r));
    std::string shown;
    for (DravLayer* name : names) shown += " \"" + name->DisplayName() + "\"";
    if (names.size() != lanes.size())
        return std::to_string(names.size()) + " names beside " + std::to_string(lanes.size()) + " lanes:" + shown;
    for (size_t i = 0; i < lanes.size(); ++i) {
        DravTrackControl& lane = *lanes[i];
        const std::string which = "lane " + std::to_string(i) + " (" + lane.GetTrack()->GetName() + ")";
        if (names[i]->GetMember() != lane.GetTrack()->GetTargetObject())
            return which + " has \"" + names[i]->DisplayName() + "\" beside it:" + shown;
        const POINT laneTop = ScreenPoint(lane, 0, 0), nameTop = ScreenPoint(*names[i], 0, 0);
        if (laneTop.y != nameTop.y)
            return which + " at y " + std::to_string(laneTop.y) + ", its name at " + std::to_string(nameTop.y);
        // The mouse left of the lane, on the name's box, at the lane's middle height.
        qvRect box;
        names[i]->GetLocalBounds(box);
        const POINT beside = ScreenPoint(*names[i], box.GetWidth() - 10, 0);
        const POINT laneMiddle = ScreenPoint(lane, 0, DravLayer::kRowHeight / 2);
        if (WindowObjectOf(WindowFromPoint(POINT{beside.x, laneMiddle.y})) != names[i])
            return "the mouse beside " + which + " does not reach its name";
    }
    return "";
}

// With several tracks, the timeline's object column shows one row per track beside its lane,
// at the lane's height, whatever a person opens in the Object List (the tracks' nodes, the
// text under one, its letters), closes again, or scrolls the lanes to; the Object List
// shows the rows it opened.
TEST_P(FlyInDisplays, TheTimelinesColumnKeepsOneRowBesideEachTracksLane) {
    std::vector<std::pair<std::string, std::string>> steps;  // what was done, what was out of step
    size_t listRowsClosed = 0, listRowsOpened = 0;
    int32_t scrolledPast = 0;  // lanes above the first shown after the arrow
    bool lanesCut = false;     // more lanes than the timeline shows
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        ASSERT_FALSE(list.IsHidden()) << "the Object List and the timeline show side by side";
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        const auto look = [&](const std::string& step) {
            RedrawAllDirtyWindowsAndFocus();
            steps.emplace_back(step, ColumnOutOfStep(rows));
        };
        look("as opened");
        // Four primitives from the Object List's menu, each on a track of its own (Ctrl held).
        qvWindow* primitives = list.LayerList()->ToolbarControl(DravLayerList::kCreatePrimitiveId);
        ASSERT_NE(primitives, nullptr);
        for (UINT type = 1; type <= 4; ++type) {
            SimulateKey(VK_CONTROL, true);
            EXPECT_TRUE(ClickMenuAndChoose(*primitives, type));
            SimulateKey(VK_CONTROL, false);
            PumpAll();
        }
        ASSERT_GE(Tracks().TrackCount(), 5);
        look("four primitives on tracks of their own");
        // Every closed row the Object List shows opened by its twirl, then the rows that
        // opens, until none is left closed; then each closed again, the deepest first.
        const auto twirls = [&](bool pressed) {
            std::vector<qvWindow*> found;
            for (DravLayer* row : RowsOnScreen(*list.LayerList())) {
                auto* twirl = dynamic_cast<qvPictureButton*>(RowPart(*row, DravLayer::kPartTwirl));
                if (twirl != nullptr && !twirl->IsHidden() && twirl->IsPressed() == pressed) found.push_back(twirl);
            }
            return found;
        };
        for (qvWindow* twirl : twirls(true)) ClickMiddleOf(*twirl);
        listRowsClosed = size_t(list.LayerList()->VisibleRowCount());
        look("every row closed in the Object List");
        for (int round = 0; round < 4; ++round) {
            const std::vector<qvWindow*> closed = twirls(false);
            if (closed.empty()) break;
            ClickMiddleOf(*closed.front());
            look("a row opened in the Object List");
        }
        listRowsOpened = size_t(list.LayerList()->VisibleRowCount());
        for (int round = 0; round < 4; ++round) {
            const std::vector<qvWindow*> open = twirls(true);
            if (open.empty()) break;
            ClickMiddleOf(*open.back());
            look("a row closed again in the Object List");
        }
        // The lanes scrolled a row down with their scroll bar's arrow, when they do not all fit.
        lanesCut = rows.RowCount() > rows.RowCapacity(-1);
        qvWindow* bar = nullptr;
        for (qvWindow* child : rows.Children())
            if (child->GetId() == DravMultiTrackControl::kVerticalBarId) bar = child;
        ASSERT_NE(bar, nullptr);
        if (lanesCut) {
            qvRect local;
            bar->GetLocalBounds(local);
            ClickAt(ScreenPoint(*bar, local.GetWidth() / 2, local.GetHeight() - 4));
        }
        scrolledPast = rows.FirstVisibleRow();
        look("the lanes scrolled down a row");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_GE(steps.size(), 5u);
    EXPECT_GT(listRowsOpened, listRowsClosed) << "the twirls opened rows in the Object List";
    if (lanesCut) EXPECT_GT(scrolledPast, 0) << "the arrow did not scroll the lanes";
    for (const auto& [step, outOfStep] : steps) EXPECT_EQ(outOfStep, "") << step;
}

RUN_ON_BOTH_SCREENS(DisplaysRoad);
RUN_ON_BOTH_SCREENS(FlyInDisplays);

}  // namespace
