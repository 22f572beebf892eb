// Stepping a timeline row's segment selection forward and back, selecting a row by its
// index, and rebuilding the track of a row.

#include "TimelineWorld.h"

#include "objects/Object.h"

#include "toolkit/WindowTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

// Builds small timeline worlds from span strings and checks how the track manager moves selection
// through them. One test runs a table of single-row cases: it marks segments selected, takes one
// step forward or back, and compares the row with a string holding one character per segment. The
// other selects rows by index, checks that track and scene selection agree, then rebuilds a row's
// track. Each case gets a world of its own, so no selection carries over.
class TimelineSteppingTest : public WindowTest {
protected:
    // The range is synced only after all four frame limits are set, and pending messages are
    // pumped before the world is handed out, so tests start from a settled window.
    std::unique_ptr<TimelineWorld> Make(const std::vector<std::string>& spans) {
        auto world = std::make_unique<TimelineWorld>(spans, false, qvRect(0, 0, 816, 160));
        world->tracks.SetFrameStart(0);
        world->tracks.SetFrameEnd(300);
        world->tracks.SetVisibleFrameStart(0);
        world->tracks.SetVisibleFrameEnd(300);
        world->tracks.SyncTimelineRange(nullptr);
        PumpAll();
        return world;
    }
    /// One character per segment control of the row: '*' primary, '+' selected, '.' not.
    /// (A span "T0--1" is a transition of length 0.)
    static std::string Selection(const DravTrackControl& row) {
        std::string out;
        for (int32_t i = 0; i < row.GetSegmentCount(); ++i) {
            const DravTrackSegmentControl& c = *row.GetSegment(i);
            // Primary is tested first, so a segment that is both primary and selected shows as
            // '*', never '+'.
            out += c.IsPrimary() ? '*' : c.IsSelected() ? '+' : '.';
        }
        return out;
    }
};

TEST_F(TimelineSteppingTest, NextAndPreviousSegmentStepOverZeroLengthSegments) {
    struct Case {
        const char* name;
        const char* spans;  // '*' marks the segments selected before the step
        bool next;
        bool extend;
        // Zero-length segments keep their character too: in "P0-29* T30-29 P30-59" the transition
        // has 29 - 30 + 1 = 0 frames, so a step to the last pose reads "..*".
        const char* expected;
    };
    // Two endings differ: with no segment left in that direction the selection stays, but when
    // only zero-length ones remain it is cleared.
    const Case kCases[] = {
        {"next without a selection takes the first", "P0-29 T30-39 P40-69", true, false, "*.."},
        {"next moves on", "P0-29* T30-39 P40-69", true, false, ".*."},
        {"next with Shift extends", "P0-29* T30-39 P40-69", true, true, "*+."},
        {"next after the last does nothing", "P0-29 T30-39 P40-69*", true, false, "..*"},
        {"next passes a zero-length transition", "P0-29* T30-29 P30-59", true, false, "..*"},
        {"next with only zero-length segments after clears", "P0-29* T30-29", true, false, ".."},
        {"previous moves back", "P0-29 T30-39 P40-69*", false, false, ".*."},
        {"previous with Shift extends, the first selected staying primary", "P0-29 T30-39 P40-69*", false, true, ".+*"},
        {"previous without a selection does nothing", "P0-29 T30-39 P40-69", false, false, "..."},
        {"previous at the first does nothing", "P0-29* T30-39 P40-69", false, false, "*.."},
        {"previous passes a zero-length transition", "P0-29 T30-29 P30-59*", false, false, "*.."},
        {"previous reaching a zero-length first segment clears", "T0--1 P0-29*", false, false, ".."},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto world = Make({c.spans});
        DravTrackControl& row = world->Row(0);
        // What the file marked selected becomes the row's selection with a primary segment.
        for (int32_t i = 0; i < row.GetSegmentCount(); ++i)
            if (row.GetSegment(i)->IsSelected()) world->tracks.SelectSegmentControl(row.GetSegment(i), true, true, false);
        if (c.next)
            world->tracks.SelectNextSegment(&row, c.extend);
        else
            world->tracks.SelectPreviousSegment(&row, c.extend);
        EXPECT_EQ(Selection(row), c.expected);
    }
}

TEST_F(TimelineSteppingTest, RowByIndexSelectsTheRowAndItsObjectsAlone) {
    auto world = Make({"P0-29", "P0-29", "P0-29"});
    DravTrackManager& tracks = world->tracks;
    // Row 0 is selected first so that the next call has something to let go of.
    tracks.SelectTrackRow(&world->Row(0), false, true);
    tracks.SelectTrackRowByIndex(2);
    EXPECT_FALSE(world->Track(0).IsSelected());
    EXPECT_TRUE(world->Track(2).IsSelected());
    // Stops the test here on a mismatch, because the next line reads entry 0.
    ASSERT_EQ(world->scene->SelectionCount(), 1);
    EXPECT_EQ(world->scene->GetSelected(0), static_cast<SceneMember*>(world->Track(2).GetTargetObject()));
    // With three rows the valid indices are 0 to 2, so these are the nearest ones outside at
    // either end.
    for (int32_t outside : {-1, 3}) {
        tracks.SelectTrackRowByIndex(outside);
        EXPECT_TRUE(world->Track(2).IsSelected()) << outside << " changes nothing";
    }
    // A null row is answered with -1.
    EXPECT_EQ(tracks.RebuildTrackOfRow(nullptr, -1), -1);
    EXPECT_EQ(tracks.RebuildTrackOfRow(&world->Row(1), 0), 0);
    EXPECT_FALSE(world->Track(1).GetSegment(0)->IsChanged()) << "the rebuild brought the flagged segment up to date";
}

}  // namespace
}  // namespace tolbtest
