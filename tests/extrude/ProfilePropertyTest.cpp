/*
 * Checks rows of typed intervals that divide the range 0 to 1, and the property that holds such
 * rows by number. Text lines go through ReadText into a property, the row is looked up and
 * compared with a list of spans, and WriteText turns it back into lines that must read the same.
 * Other tests edit rows directly by splitting, merging and moving boundaries, and check that
 * copies do not follow those edits. The last one ties a boundary to a point of a profile's
 * outline, taking the position as a share of its length.
 */
#include "extrude/ProfileProperty.h"

#include "extrude/ProfileI.h"

#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using tolbtest::ReadText;
using tolbtest::WriteText;

// One expected interval, in the same order of values as the saved line after its row number.
struct Span {
    double start;
    double end;
    int32_t type;
};

// Resize(0) drops whatever the new row starts with, so it holds just the given spans. Nothing
// checks that they join up or cover 0 to 1; the caller has to pass a proper partition.
MaterialIntervalRow RowOf(const std::vector<Span>& spans) {
    MaterialIntervalRow row(0);
    row.intervals.Resize(0);
    for (const Span& s : spans) row.intervals.Append(MaterialInterval{s.start, s.end, s.type});
    return row;
}

// Exact comparison: the operations copy positions, they do not compute them.
void ExpectSpans(const MaterialIntervalRow& row, const std::vector<Span>& expected) {
    // A wrong count leaves this helper at once, which keeps the indexing below in range, but the
    // calling test goes on.
    ASSERT_EQ(row.intervals.Count(), int32_t(expected.size()));
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE("interval " + std::to_string(i));
        EXPECT_DOUBLE_EQ(row.intervals[int32_t(i)].start, expected[i].start);
        // EXPECT_DOUBLE_EQ allows a difference of four units in the last place, far below the
        // 0.0004 by which some cases miss a boundary.
        EXPECT_DOUBLE_EQ(row.intervals[int32_t(i)].end, expected[i].end);
        EXPECT_EQ(row.intervals[int32_t(i)].type, expected[i].type);
    }
}

// The style writes the property's lines between its own "begin" and "end" lines.
std::string Block(const std::string& lines) { return "begin perimProperties\n" + lines + "end perimProperties\n"; }

}  // namespace

TEST(ProfileProperty, ReadingRebuildsTheSavedPartition) {
    struct Case {
        const char* name;
        std::string lines;
        int failures;
        // Left empty, it means that no row 0 may exist after reading.
        std::vector<Span> row0;
    };
    // A refused line counts as a failure and makes no row. An accepted line that fits no boundary,
    // such as 0.4 to 0.6 in a fresh row, is no failure and leaves {0, 1, 0}. A start slightly off
    // is drawn to the boundary: 0.3004 joins 0.3, and the interval is kept as 0.3 to 0.6. A line
    // from 0 to 0.3 over an interval 0 to 0.5 splits it, and the rest keeps its old type.
    const Case cases[] = {
        {"three intervals",
         "mtlInterval 0 0.000000 0.300000 1\nmtlInterval 0 0.300000 0.600000 2\nmtlInterval 0 0.600000 1.000000 3\n",
         0,
         {{0, 0.3, 1}, {0.3, 0.6, 2}, {0.6, 1, 3}}},
        {"whole row retyped", "mtlInterval 0 0 1 4\n", 0, {{0, 1, 4}}},
        {"empty interval", "mtlInterval 0 0.5 0.5 1\n", 1, {}},
        {"start below 0", "mtlInterval 0 -0.1 0.5 1\n", 1, {}},
        {"end beyond 1", "mtlInterval 0 0.5 1.2 1\n", 1, {}},
        {"not a number", "mtlInterval 0 nan 0.5 1\n", 1, {}},
        {"type not a number", "mtlInterval 0 0 0.5 x\n", 1, {}},
        {"gap: nothing ends at 0.4", "mtlInterval 0 0.4 0.6 2\n", 0, {{0, 1, 0}}},
        {"two lines from 0, the second reaching past the first", "mtlInterval 0 0 0.5 1\nmtlInterval 0 0 1 2\n", 0,
         {{0, 0.5, 1}, {0.5, 1, 0}}},
        {"two lines from 0, the second ending inside the first", "mtlInterval 0 0 0.5 1\nmtlInterval 0 0 0.3 2\n", 0,
         {{0, 0.3, 2}, {0.3, 0.5, 1}, {0.5, 1, 0}}},
        {"a line starting a little off its boundary", "mtlInterval 0 0 0.3 1\nmtlInterval 0 0.3004 0.6 2\n", 0,
         {{0, 0.3, 1}, {0.3, 0.6, 2}, {0.6, 1, 0}}},
        {"a line starting a little after 0", "mtlInterval 0 0.0005 0.3 1\n", 0, {{0, 0.3, 1}, {0.3, 1, 0}}},
        {"a line ending before the boundary it starts near", "mtlInterval 0 0 0.3 1\nmtlInterval 0 0.2996 0.2999 2\n",
         0, {{0, 0.3, 1}, {0.3, 1, 0}}},
        {"a line narrower than six decimals", "mtlInterval 0 0 0.3 1\nmtlInterval 0 0.3 0.3000004 2\n", 1,
         {{0, 0.3, 1}, {0.3, 1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProfileProperty property;
        const tolbtest::ReadOutcome outcome = ReadText(property, Block(c.lines));
        EXPECT_EQ(outcome.failures, c.failures);
        // The block must still be closed when a line in it failed, so a bad line costs only
        // itself.
        EXPECT_TRUE(outcome.closed);
        const MaterialIntervalRow* row = property.FindRow(0);
        if (c.row0.empty()) {
            EXPECT_EQ(row, nullptr);
            // Without a row there is nothing to save, so the round trip below is left out.
            continue;
        }
        ASSERT_NE(row, nullptr);
        ExpectSpans(*row, c.row0);
        // Whatever was read is saved as it reads back: no band is lost on the next read.
        const std::string saved = WriteText(property);
        // A new property, so that nothing can be left over from the first reading. ReadText takes
        // the saved text although its "begin" line names ProfileProperty and not perimProperties.
        ProfileProperty again;
        EXPECT_EQ(ReadText(again, saved).failures, 0);
        // The texts are compared because Equals does not look at types, and a lost type would slip
        // through it.
        EXPECT_EQ(WriteText(again), saved);
    }
}

TEST(ProfileProperty, WrittenLinesReadBackAndWriteAgain) {
    ProfileProperty property;
    ASSERT_EQ(property.AddRow(0), 0);
    // Row numbers may leave gaps: row 2 is added without a row 1, and only the added rows are
    // written.
    ASSERT_EQ(property.AddRow(2), 0);
    // The row is looked up after both rows have been added, so that growth of the list cannot
    // leave the reference pointing at an old place.
    MaterialIntervalRow& row0 = *property.FindRow(0);
    ASSERT_EQ(row0.SplitAt(0.034657), 0);
    // The second split falls into the interval the first one left behind, 0.034657 to 1. The row
    // then has three intervals, and the outer ones, 0 and 2, get type 1. Both positions have six
    // decimals, so writing loses nothing.
    ASSERT_EQ(row0.SplitAt(0.965404), 0);
    row0.intervals[0].type = 1;
    row0.intervals[2].type = 1;
    MaterialIntervalRow& row2 = *property.FindRow(2);
    ASSERT_EQ(row2.SplitAt(0.25), 0);
    row2.intervals[1].type = 3;

    const std::string text = WriteText(property);
    EXPECT_EQ(text,
              "begin ProfileProperty\n"
              " mtlInterval 0 0.000000 0.034657 1\n"
              " mtlInterval 0 0.034657 0.965404 0\n"
              " mtlInterval 0 0.965404 1.000000 1\n"
              " mtlInterval 2 0.000000 0.250000 0\n"
              " mtlInterval 2 0.250000 1.000000 3\n"
              "end ProfileProperty\n");
    ProfileProperty read;
    EXPECT_EQ(ReadText(read, text).failures, 0);
    EXPECT_TRUE(read.Equals(property));
    EXPECT_EQ(WriteText(read), text);
}

TEST(ProfileProperty, RowsAndEquality) {
    ProfileProperty property;
    EXPECT_EQ(property.AddRow(1), 0);
    // A row number can be added once; the second try returns -1 and leaves the count at 1.
    EXPECT_EQ(property.AddRow(1), -1);
    EXPECT_EQ(property.RowCount(), 1);
    ExpectSpans(*property.FindRow(1), {{0, 1, 0}});
    EXPECT_EQ(property.FindRow(0), nullptr);

    // Types are not compared, positions within 0.001 are.
    ProfileProperty other(property);
    other.FindRow(1)->intervals[0].type = 5;
    EXPECT_TRUE(other.Equals(property));
    property.FindRow(1)->SplitAt(0.5);
    // 0.5004 lies 0.0004 from 0.5, within the allowed 0.001.
    other.FindRow(1)->SplitAt(0.5004);
    EXPECT_TRUE(other.Equals(property));
    // Only the end is moved, 0.002 away from 0.5, while the next start stays at 0.5004; one
    // position out of range is enough to make the properties differ.
    other.FindRow(1)->intervals[0].end = 0.502;
    EXPECT_FALSE(other.Equals(property));

    // The reset does not keep the old row number: row 1 is gone and a row 0 with one full interval
    // stands in its place.
    property.ResetAll();
    ASSERT_EQ(property.RowCount(), 1);
    ExpectSpans(property.RowAt(0), {{0, 1, 0}});
    EXPECT_EQ(property.RowAt(0).row, 0);
}

// Fresh rows and lists take storage for what they hold (every letter's style holds two
// such lists); edits must still grow them, and copies must not share their intervals.
TEST(ProfileProperty, TightListsGrowWithEditsAndCopiesStayApart) {
    ProfileProperty property;
    property.ResetAll();
    ASSERT_EQ(property.RowCount(), 1);
    EXPECT_EQ(property.rows.Capacity(), 1);
    EXPECT_EQ(property.RowAt(0).intervals.Capacity(), 1);

    // Copied while the property still has one row and one interval, so each later edit would show
    // here if storage were shared.
    const ProfileProperty copied(property);
    EXPECT_EQ(copied.rows.Capacity(), 1);
    for (int32_t row = 1; row < 6; ++row) EXPECT_EQ(property.AddRow(row), 0);
    MaterialIntervalRow& first = *property.FindRow(0);
    // The positions come out of order on purpose: each split has to find the interval it falls in,
    // and five splits of one interval give six in ascending order.
    for (double x : {0.5, 0.25, 0.75, 0.125, 0.875}) EXPECT_EQ(first.SplitAt(x), 0);
    ExpectSpans(first, {{0, 0.125, 0}, {0.125, 0.25, 0}, {0.25, 0.5, 0}, {0.5, 0.75, 0}, {0.75, 0.875, 0}, {0.875, 1, 0}});
    ASSERT_EQ(property.RowCount(), 6);
    for (int32_t row = 1; row < 6; ++row) ExpectSpans(*property.FindRow(row), {{0, 1, 0}});

    ASSERT_EQ(copied.RowCount(), 1);
    ExpectSpans(copied.RowAt(0), {{0, 1, 0}});
    ProfileProperty again(property);
    // The merge on the second copy takes its row from 6 intervals to 5; the source must still
    // count 6.
    again.FindRow(0)->MergeWithNext(0, 0);
    EXPECT_EQ(property.FindRow(0)->intervals.Count(), 6);
    EXPECT_EQ(again.FindRow(0)->intervals.Count(), 5);
}

TEST(MaterialIntervalRow, SplitMergeAndMove) {
    {
        MaterialIntervalRow row = RowOf({{0, 1, 2}});
        EXPECT_EQ(row.SplitAt(0.5), 0);
        ExpectSpans(row, {{0, 0.5, 2}, {0.5, 1, 2}});
        // The end of the row and a boundary that is already there are both refused, since either
        // split would make an empty interval.
        EXPECT_EQ(row.SplitAt(1), -1);
        EXPECT_EQ(row.SplitAt(0.5), -1);
        EXPECT_EQ(row.BoundaryAt(0.5), 0);
        EXPECT_EQ(row.BoundaryAt(1), -1);  // the end of the last interval is no boundary
    }
    {
        MaterialIntervalRow row = RowOf({{0, 0.5, 1}, {0.5, 1, 2}});
        // Refused calls leave the row as it was: first a second argument of -1, then the last
        // interval, which has no next. The merge that follows still finds both intervals, and the
        // result keeps the type of the second one.
        EXPECT_EQ(row.MergeWithNext(0, -1), -1);
        EXPECT_EQ(row.MergeWithNext(1, 0), -1);
        EXPECT_EQ(row.MergeWithNext(0, 0), 0);
        ExpectSpans(row, {{0, 1, 2}});
    }
    struct Move {
        const char* name;
        int32_t index;
        double x;
        int32_t type;
        std::vector<Span> expected;
    };
    // Moving boundary 0 to 0.8 passes the whole next interval. The pair becomes one interval, 0 to
    // 0.7, with the second's type 2 or the given type, and 0.8 then splits the interval 0.7 to 1,
    // whose halves both keep type 3. A type of -1 means that none is given.
    const Move moves[] = {
        {"within the pair", 0, 0.6, -1, {{0, 0.6, 1}, {0.6, 0.7, 2}, {0.7, 1, 3}}},
        {"past the next interval", 0, 0.8, -1, {{0, 0.7, 2}, {0.7, 0.8, 3}, {0.8, 1, 3}}},
        {"past it, with a type", 0, 0.8, 9, {{0, 0.7, 9}, {0.7, 0.8, 3}, {0.8, 1, 3}}},
        {"no interval after", 2, 0.5, -1, {{0, 0.5, 1}, {0.5, 0.7, 2}, {0.7, 1, 3}}},
        {"onto the pair's start: the first goes", 0, 0.0, -1, {{0, 0.7, 2}, {0.7, 1, 3}}},
        {"onto the pair's end: the second goes", 0, 0.7, -1, {{0, 0.7, 1}, {0.7, 1, 3}}},
    };
    for (const Move& m : moves) {
        SCOPED_TRACE(m.name);
        MaterialIntervalRow row = RowOf({{0, 0.5, 1}, {0.5, 0.7, 2}, {0.7, 1, 3}});
        row.MoveBoundary(m.index, m.x, m.type);
        ExpectSpans(row, m.expected);
    }
}

TEST(MaterialIntervalRow, CanPlaceBoundary) {
    struct Case {
        const char* name;
        int32_t boundary;
        double x;
        bool expected;
        // The position is passed by reference, and this is what it must hold afterwards.
        double xAfter;
    };
    // Boundary 0 stands at 0.5 between 0 and 1. Too near either end of that pair, the position is
    // refused and set back to 0.5. With no pair to work on, a refused position is left alone, as
    // 0.502 is.
    const Case cases[] = {
        {"near the pair's start snaps back", 0, 0.002, false, 0.5},
        {"near the pair's end snaps back", 0, 0.999, false, 0.5},
        {"inside the pair", 0, 0.3, true, 0.3},
        {"no next interval", 1, 0.3, false, 0.3},
        {"outside the pair, inside an interval", -1, 0.25, true, 0.25},
        {"outside the pair, on a boundary", -1, 0.5, false, 0.5},
        {"outside the pair, near a boundary", -1, 0.502, false, 0.502},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MaterialIntervalRow row = RowOf({{0, 0.5, 0}, {0.5, 1, 1}});
        double x = c.x;
        EXPECT_EQ(row.CanPlaceBoundary(c.boundary, x), c.expected);
        EXPECT_DOUBLE_EQ(x, c.xAfter);
    }
}

// An L-shaped bevel profile: up 30, then right 40 (length 70). Splitting its row at the
// corner's share of the length, 30 / 70, puts the boundary exactly on the corner.
TEST(ProfileProperty, BoundaryOnTheCornerOfASmallProfile) {
    SceneX scene;
    auto* profile = new ProfileI(scene, "L");
    Curve2 curve;
    curve.type = Curve2::Linear;
    for (Point2 p : {Point2{0, 0}, Point2{0, 30}, Point2{40, 30}}) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.curves.Append(curve);
    outline.UpdateAttachments();
    InputProfile2 set;
    set.outlines.Append(outline);
    profile->SetOutline(set);

    ProfileProperty property;
    ASSERT_EQ(property.AddRow(0), 0);
    MaterialIntervalRow& row = *property.FindRow(0);
    // The share is 0.428571, and 0.428571 * 70 = 30, the length of the upright leg.
    const double corner = 30.0 / 70.0;
    ASSERT_EQ(row.SplitAt(corner), 0);
    row.intervals[1].type = 1;
    const CompositeCurve2& shape = profile->Outline()->outlines[0];
    const Point2 boundary = shape.PointAtFraction(false, row.intervals[0].end);
    EXPECT_NEAR(boundary.x, 0.0, 1e-9);
    EXPECT_NEAR(boundary.y, 30.0, 1e-9);
    // The middle of each interval lies on its own leg: (0, 15) and (20, 30).
    const Point2 up = shape.PointAtFraction(false, (row.intervals[0].start + row.intervals[0].end) / 2);
    // The middle of the second interval is 0.714286, or 50 along the outline: 30 up and then 20 to
    // the right.
    const Point2 across = shape.PointAtFraction(false, (row.intervals[1].start + row.intervals[1].end) / 2);
    EXPECT_NEAR(up.x, 0.0, 1e-9);
    EXPECT_NEAR(up.y, 15.0, 1e-9);
    EXPECT_NEAR(across.x, 20.0, 1e-9);
    EXPECT_NEAR(across.y, 30.0, 1e-9);
}
