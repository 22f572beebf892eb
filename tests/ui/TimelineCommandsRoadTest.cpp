// The timeline's commands as a person gives them with the mouse: the buttons under the object
// column and the transport buttons clicked, and the Track Commands menu opened with its
// choices taken (Duplicate Track, Flip Selected Segments) on the fly-in letters' track; what
// the timeline, the scene and the Object List show afterwards, and Edit > Undo.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "app/DravSceneManager.h"
#include "render/DravSceneRenderer.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "foundation/Matrix4.h"
#include "objects/Object.h"
#include "scene/DAGNode.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using Timeline = DravAnimTimelinePanel;
using namespace setupinput;

enum PanelNumber : int32_t { kTimelinePanel = 2, kObjectListPanel = 15 };

DravTrackManager& Tracks() { return *GetApp()->GetTrackManager(); }

qvWindow* ChildWithId(qvWindow& parent, int32_t id) {
    for (qvWindow* child : parent.Children())
        if (child->GetId() == id) return child;
    return nullptr;
}

template <typename PanelT>
PanelT& Shown(int32_t number) {
    GetApp()->GetFrameManager()->ShowPanel(number);
    PumpAll();
    return *dynamic_cast<PanelT*>(GetApp()->GetFrameManager()->GetPanel(number));
}

/// The index of the first track of three segments (the fly-in letters'), or -1.
int32_t LettersRow() {
    for (int32_t i = 0; i < Tracks().TrackCount(); ++i)
        if (Tracks().GetTrack(i)->SegmentCount() == 3) return i;
    return -1;
}

std::vector<std::string> TrackNames() {
    std::vector<std::string> names;
    for (int32_t i = 0; i < Tracks().TrackCount(); ++i) names.push_back(Tracks().GetTrack(i)->GetName());
    return names;
}

/// What keeps the timeline's rows from showing the scene's tracks in order, each segment by
/// its own control; empty when nothing does.
std::string RowsOutOfStep(DravMultiTrackControl& rows) {
    if (rows.RowCount() != Tracks().TrackCount())
        return std::to_string(rows.RowCount()) + " rows for " + std::to_string(Tracks().TrackCount()) + " tracks";
    for (int32_t r = 0; r < rows.RowCount(); ++r) {
        DravTrackControl& row = *rows.GetRow(r);
        const AnimTrack& track = *Tracks().GetTrack(r);
        if (row.GetTrack() != &track) return "row " + std::to_string(r) + " shows another track";
        if (row.GetSegmentCount() != track.SegmentCount()) return "row " + std::to_string(r) + " misses segments";
        for (int32_t i = 0; i < row.GetSegmentCount(); ++i)
            if (row.GetSegment(i)->GetSegment() != track.GetSegment(i))
                return "row " + std::to_string(r) + " control " + std::to_string(i) + " shows another segment";
    }
    return "";
}

/// The objects a track moves, its node left out.
std::vector<const SceneMember*> Moved(const AnimTrack& track) {
    std::vector<const SceneMember*> moved;
    for (SceneMember* member : track.CollectAssociatedObjects(-1.0, true))
        if (member != track.GetTargetObject()) moved.push_back(member);
    return moved;
}

struct Place {
    double x = 0, y = 0, z = 0;
};

/// Where the track's last letter stands at the frame.
Place LastLetterAt(const AnimTrack& track, int32_t frame) {
    Tracks().GoToFrame(frame, true, false, true);
    const std::vector<const SceneMember*> moved = Moved(track);
    auto* letter = moved.empty() ? nullptr : dynamic_cast<DAGNode*>(const_cast<SceneMember*>(moved.back()));
    if (letter == nullptr) return {};
    const Matrix4& world = letter->GetWorldMatrix();
    return {world.m[3][0], world.m[3][1], world.m[3][2]};
}

double Apart(const Place& a, const Place& b) { return std::fabs(a.x - b.x) + std::fabs(a.y - b.y) + std::fabs(a.z - b.z); }

void EditUndo(DravFrameWindow& frame) {
    frame.PostNotify(2000, 2001, qvEvent::kOther);
    PumpAll();
}

using TrackCommandsRoad = FlyInSession<PrivateSettingsSession>;

// Duplicate Track with the letters' segment clicked: a copy of the track with its own letters
// comes right after it, holds the same segments, is the one selected, and both the timeline
// and the Object List show it at once; Edit > Undo takes it away again.
TEST_F(TrackCommandsRoad, DuplicateTrackPutsACopyWithItsOwnLettersBesideTheTrack) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& list = Shown<DravObjectListPanel>(kObjectListPanel);
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        const int32_t source = LettersRow();
        ASSERT_GE(source, 0);
        ASSERT_EQ(RowsOutOfStep(rows), "");
        const std::vector<std::string> namesBefore = TrackNames();
        const std::string spans = tolbtest::DescribeSegments(*Tracks().GetTrack(source));
        const std::vector<const SceneMember*> letters = Moved(*Tracks().GetTrack(source));
        ASSERT_FALSE(letters.empty());

        ClickMiddleOf(*rows.GetRow(source)->GetSegment(0));
        ASSERT_TRUE(rows.GetRow(source)->GetSegment(0)->IsSelected());
        ASSERT_TRUE(ClickMenuAndChoose(*timeline.TrackCommandsMenu(), Timeline::kDuplicateTrack))
            << "the Track Commands menu did not open";
        PumpAll();

        ASSERT_EQ(Tracks().TrackCount(), int32_t(namesBefore.size()) + 1);
        const AnimTrack& copy = *Tracks().GetTrack(source + 1);
        EXPECT_NE(copy.GetName(), namesBefore[size_t(source)]);
        EXPECT_EQ(tolbtest::DescribeSegments(copy), spans);
        const std::vector<const SceneMember*> copied = Moved(copy);
        EXPECT_EQ(copied.size(), letters.size());
        for (const SceneMember* member : copied)
            EXPECT_EQ(std::find(letters.begin(), letters.end(), member), letters.end())
                << member->GetName() << " is moved by both tracks";
        for (int32_t i = 0; i < Tracks().TrackCount(); ++i)
            EXPECT_EQ(Tracks().GetTrack(i)->IsSelected(), i == source + 1) << "track " << i;
        EXPECT_EQ(RowsOutOfStep(rows), "");
        EXPECT_NE(list.LayerList()->FindRowOfMember(copy.GetTargetObject()), nullptr)
            << "the copy has no row in the Object List";

        EditUndo(frame);
        EXPECT_EQ(TrackNames(), namesBefore);
        EXPECT_EQ(RowsOutOfStep(rows), "");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Select All Segments of the letters' track and Flip Selected Segments, both from the menu:
// the letters now start where they ended and end where they started, the run keeps its frames,
// the row shows the flipped segments; Edit > Undo flies them in again.
TEST_F(TrackCommandsRoad, FlipSelectedSegmentsReversesTheLettersFlight) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        const int32_t row = LettersRow();
        ASSERT_GE(row, 0);
        const std::string trackName = Tracks().GetTrack(row)->GetName();
        const auto letters = [&]() -> const AnimTrack& { return *Tracks().GetTrack(LettersRow()); };
        const int32_t first = letters().GetSegment(0)->GetFrameStart();
        const int32_t last = letters().GetSegment(2)->GetFrameEnd();
        const Place start = LastLetterAt(letters(), first), end = LastLetterAt(letters(), last);
        ASSERT_GT(Apart(start, end), 1.0) << "the letters fly in";
        const std::string spans = tolbtest::DescribeSegments(letters());

        ASSERT_TRUE(ClickMenuAndChoose(*timeline.TrackCommandsMenu(), 12000 + row)) << "Select All Segments";
        PumpAll();
        for (int32_t i = 0; i < 3; ++i) ASSERT_TRUE(rows.GetRow(row)->GetSegment(i)->IsSelected()) << "segment " << i;
        ASSERT_TRUE(ClickMenuAndChoose(*timeline.TrackCommandsMenu(), Timeline::kFlipSegments));
        PumpAll();

        ASSERT_EQ(letters().GetName(), trackName);
        EXPECT_EQ(letters().GetSegment(0)->GetFrameStart(), first) << tolbtest::DescribeSegments(letters());
        EXPECT_EQ(letters().GetSegment(2)->GetFrameEnd(), last) << tolbtest::DescribeSegments(letters());
        EXPECT_LT(Apart(LastLetterAt(letters(), first), end), 1e-6) << "the letters start where they ended";
        EXPECT_LT(Apart(LastLetterAt(letters(), last), start), 1e-6) << "and end where they started";
        EXPECT_EQ(RowsOutOfStep(rows), "");

        EditUndo(frame);
        ASSERT_GE(LettersRow(), 0);
        EXPECT_EQ(tolbtest::DescribeSegments(letters()), spans);
        EXPECT_LT(Apart(LastLetterAt(letters(), first), start), 1e-6) << "Undo flies the letters in again";
        EXPECT_EQ(RowsOutOfStep(rows), "");
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// The buttons under the object column and the transport buttons, each clicked with the
// mouse from the time marker at frame 20 and half the timeline shown, the letters' transition
// alone selected: where the time marker stands and which frames the timeline shows afterwards
// (the scene keeps both). Zoom To Selection shows the selected transition, not every segment.
TEST_F(TrackCommandsRoad, TheTimelinesButtonsMoveTheMarkerAndTheShownFrames) {
    struct Case {
        const char* name;
        int32_t id;
        bool shift;
        int32_t startFrame;
        // expected: current frame, then the shown frames (-1: as the case says below)
        int32_t frame, shownFirst, shownLast;
    };
    constexpr int32_t kFirst = -2, kLast = -3, kTransitionFirst = -4, kTransitionEnd = -5, kWider = -6, kNarrower = -7;
    const Case kCases[] = {
        {"Jump To First Frame", Timeline::kFirstFrameId, false, 20, kFirst, -1, -1},
        {"Previous Frame", Timeline::kPreviousFrameId, false, 20, 19, -1, -1},
        {"Previous Frame at frame 0", Timeline::kPreviousFrameId, false, 0, 0, -1, -1},
        {"Next Frame", Timeline::kNextFrameId, false, 20, 21, -1, -1},
        {"Jump To Last Frame", Timeline::kLastFrameId, false, 20, kLast, -1, -1},
        {"Zoom In", Timeline::kZoomInId, false, 20, 20, kNarrower, kNarrower},
        {"Zoom Out", Timeline::kZoomOutId, false, 20, 20, kWider, kWider},
        // The marker comes into the frames shown.
        {"Zoom To Selection", Timeline::kZoomToSelectionId, false, 20, kTransitionFirst, kTransitionFirst, kTransitionEnd},
        {"Shift+Zoom To Selection", Timeline::kZoomToSelectionId, true, 20, 20, kFirst, kLast},
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        qvTimeline& ruler = *rows.Ruler();
        const int32_t row = LettersRow();
        ASSERT_GE(row, 0);
        const AnimTrackSegment& transition = *Tracks().GetTrack(row)->GetSegment(1);
        ASSERT_TRUE(transition.IsTransition());
        for (const Case& c : kCases) {
            SCOPED_TRACE(c.name);
            const auto show = [&](int32_t first, int32_t last) {
                ruler.SetVisibleRange(first, last);
                Tracks().SetVisibleFrameStart(ruler.GetVisibleStart());
                Tracks().SetVisibleFrameEnd(ruler.GetVisibleEnd());
                Tracks().SyncTimelineRange(nullptr);
                PumpAll();
            };
            show(ruler.GetStartFrame(), ruler.GetEndFrame());
            ClickMiddleOf(*rows.GetRow(row)->GetSegment(1));
            ASSERT_TRUE(rows.GetRow(row)->GetSegment(1)->IsSelected());
            ASSERT_FALSE(rows.GetRow(row)->GetSegment(0)->IsSelected());
            show(ruler.GetStartFrame(), (ruler.GetStartFrame() + ruler.GetEndFrame()) / 2);
            timeline.GoToFrame(c.startFrame, false);
            PumpAll();
            const int32_t shownFirst = ruler.GetVisibleStart(), shownLast = ruler.GetVisibleEnd();
            qvWindow* button = c.id == Timeline::kZoomInId || c.id == Timeline::kZoomOutId || c.id == Timeline::kZoomToSelectionId
                                   ? static_cast<qvWindow*>(rows.Button(c.id))
                                   : ChildWithId(timeline, c.id);
            ASSERT_NE(button, nullptr);
            SetKeyStateDown(VK_SHIFT, c.shift);
            ClickMiddleOf(*button);
            PumpAll();
            SetKeyStateDown(VK_SHIFT, false);

            const auto expected = [&](int32_t value) {
                switch (value) {
                    case kFirst: return ruler.GetStartFrame();
                    case kLast: return ruler.GetEndFrame();
                    case kTransitionFirst: return transition.GetFrameStart();
                    case kTransitionEnd: return transition.GetFrameEnd() + 1;
                    default: return value;
                }
            };
            EXPECT_EQ(ruler.GetCurrentFrame(), expected(c.frame));
            EXPECT_EQ(Tracks().GetCurrentFrame(), expected(c.frame)) << "the scene stands at the marker's frame";
            if (c.shownFirst == kNarrower) {
                EXPECT_LT(ruler.GetVisibleEnd() - ruler.GetVisibleStart(), shownLast - shownFirst);
                EXPECT_LE(ruler.GetVisibleStart(), c.frame);
                EXPECT_GE(ruler.GetVisibleEnd(), c.frame);
            } else if (c.shownFirst == kWider) {
                EXPECT_GT(ruler.GetVisibleEnd() - ruler.GetVisibleStart(), shownLast - shownFirst);
            } else if (c.shownFirst != -1) {
                EXPECT_EQ(ruler.GetVisibleStart(), expected(c.shownFirst));
                EXPECT_EQ(ruler.GetVisibleEnd(), expected(c.shownLast));
            } else {
                EXPECT_EQ(ruler.GetVisibleStart(), shownFirst);
                EXPECT_EQ(ruler.GetVisibleEnd(), shownLast);
            }
            EXPECT_EQ(Tracks().GetVisibleFrameStart(), ruler.GetVisibleStart()) << "the scene keeps the shown frames";
            EXPECT_EQ(Tracks().GetVisibleFrameEnd(), ruler.GetVisibleEnd());
        }

        // Show/Hide Motion Paths turns the views' motion paths on and off.
        qvWindow* paths = ChildWithId(timeline, Timeline::kMotionPathsId);
        ASSERT_NE(paths, nullptr);
        const int32_t before = GetApp()->GetSceneManager()->GetRenderer().state.motionPathStyle;
        ClickMiddleOf(*paths);
        const int32_t once = GetApp()->GetSceneManager()->GetRenderer().state.motionPathStyle;
        ClickMiddleOf(*paths);
        const int32_t twice = GetApp()->GetSceneManager()->GetRenderer().state.motionPathStyle;
        EXPECT_NE(once, before);
        EXPECT_EQ(twice, before);
        EXPECT_EQ(std::min(once, twice), 3);
        EXPECT_EQ(std::max(once, twice), 4);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// Three presets of one, three and five segments saved into the library; the letters' row
// chosen with a click. TRY applies the presets in its shuffled order; TRY with Alt held
// steps back through them: right after the first TRY it applies the last of the order, and
// the next TRY goes on from there (the first again).
TEST_F(TrackCommandsRoad, TryWithAltStepsBackThroughThePresetsTryApplied) {
    tolbtest::TempDir documents;
    const char* kept = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string keptDocuments = kept != nullptr ? kept : "";
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    std::vector<std::string> applied, wanted;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& timeline = Shown<Timeline>(kTimelinePanel);
        DravMultiTrackControl& rows = *timeline.GetMultiTrackControl();
        HeadlessUIServices& ui = DefaultHeadlessUIServices();
        const int32_t row = LettersRow();
        ASSERT_GE(row, 0);
        const auto choose = [&](int32_t value) { timeline.PostNotify(Timeline::kObjectAnimationsId, value, qvEvent::kOther); };
        ui.QueueTextAnswer("Moves");
        choose(Timeline::kSaveIntoCategory);
        const std::map<std::string, const char*> kPresets = {
            {"One", "P0-29"}, {"Three", "P0-29 T30-44 P45-74"}, {"Five", "P0-29 T30-44 P45-74 T75-89 P90-119"}};
        for (const auto& [name, spans] : kPresets) {
            tolbtest::ReplaceSegments(Scene(), *Tracks().GetTrack(row), spans);
            Tracks().RebuildTracks();
            timeline.RebuildTrackRows();
            ui.QueueTextAnswer(name);
            choose(Timeline::kSaveIntoCategory + 1);
        }
        ASSERT_EQ(timeline.PresetNames(false).size(), 3u);
        const std::vector<int32_t> order = timeline.TryOrder(false);
        ASSERT_EQ(order.size(), 3u);
        const auto spansOf = [&](int32_t index) -> std::string {
            const std::string entry = timeline.PresetNames(false).at(size_t(index));
            return kPresets.at(entry.substr(entry.find('/') + 1));
        };
        wanted = {spansOf(order[0]), spansOf(order[2]), spansOf(order[0])};

        qvWindow* tryButton = ChildWithId(timeline, Timeline::kObjectTryId);
        ASSERT_NE(tryButton, nullptr);
        for (const bool alt : {false, true, false}) {
            timeline.StopPlayback();
            timeline.GoToFrame(0, false);
            ClickMiddleOf(*rows.GetRow(row)->GetSegment(0));
            ASSERT_TRUE(rows.GetRow(row)->GetSegment(0)->IsSelected());
            SetKeyStateDown(VK_MENU, alt);
            ClickMiddleOf(*tryButton);
            PumpAll();
            SetKeyStateDown(VK_MENU, false);
            applied.push_back(tolbtest::DescribeSegments(*Tracks().GetTrack(row)));
        }
        timeline.StopPlayback();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    if (kept != nullptr)
        setenv("XDG_DOCUMENTS_DIR", keptDocuments.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
    EXPECT_EQ(applied, wanted) << "TRY, Alt+TRY, TRY";
}

}  // namespace
