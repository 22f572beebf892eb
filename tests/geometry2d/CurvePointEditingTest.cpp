/*
 * Exercises the operations that change a curve's points: splitting, dropping short segments,
 * inserting, removing and joining, and then selection across a whole outline. Curves come from the
 * fixture helpers Linear, Bezier and Outline, and ExpectCurve compares the resulting points.
 * Splits write into two output curves and report success, so the tests check both the pieces and
 * that a refused split leaves the outputs as they were. The selection tests work with lists of
 * pointers into the outline's own points, so the outline has to outlive those lists.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

using namespace outlinefix;

TEST(CurveSplit, BezierAtHalf) {
    struct Case {
        const char* name;
        bool exact;
        bool broken;
        P firstHandle, secondHandle;
        double outerTightness;
    };
    // Halving the control polygon gives (0, 5), (5, 10), (10, 5), then (2.5, 7.5) and (7.5, 7.5),
    // and finally the split point (5, 7.5). An exact split moves the outer handles to (0, 5) and
    // (10, 5). The other mode keeps them at (0, 10) and (10, 10) and sets the tightness of the
    // outer anchors to 0.
    const Case cases[] = {
        {"exact fixed", true, false, Hb(0, 5), Hb(10, 5), CurvePoint::kDefaultTightness},
        {"exact broken", true, true, Hb(0, 5), Hb(10, 5), CurvePoint::kDefaultTightness},
        {"outer handles kept", false, false, Hb(0, 10), Hb(10, 10), 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curve2 curve = Bezier({{0, 0}, Hb(0, 10), Hb(10, 10), {10, 0}});
        Curve2 first;
        Curve2 second;
        ASSERT_TRUE(curve.SplitAt(0.5, c.exact, first, second, c.broken));
        // The broken argument decides the type of the two new handles beside the split point;
        // positions do not depend on it.
        const int16_t h = c.broken ? CurvePoint::HANDLE_BROKEN : CurvePoint::HANDLE_FIXED;
        ExpectCurve(first, {{0, 0}, c.firstHandle, {2.5, 7.5, h}, {5, 7.5}});
        ExpectCurve(second, {{5, 7.5}, {7.5, 7.5, h}, c.secondHandle, {10, 0}});
        EXPECT_EQ(first.PointAt(0).pPointTightness, c.outerTightness);
        EXPECT_EQ(second.PointAt(3).pPointTightness, c.outerTightness);
        // The cut ends are marked as attached, the tail of the first piece and the head of the
        // second, while the outer head stays free.
        EXPECT_TRUE(first.IsAttachedTail());
        EXPECT_FALSE(first.IsAttachedHead());
        EXPECT_TRUE(second.IsAttachedHead());
        EXPECT_EQ(first.type, Curve2::Bezier);
    }
}

TEST(CurveSplit, OutsideTheDomainLeavesOutputsAlone) {
    const Curve2 bezier = Bezier({{0, 0}, Hb(0, 10), Hb(10, 10), {10, 0}});
    const Curve2 linear = Linear({{0, 0}, {10, 0}});
    // Both points coincide, so the length is 0 and a fraction of it does not define a place to
    // split.
    const Curve2 flat = Linear({{3, 3}, {3, 3}});
    // These points appear in none of the source curves, so any write to the outputs by a refused
    // split would show.
    Curve2 first = Linear({{7, 7}});
    Curve2 second = Linear({{8, 8}});
    EXPECT_FALSE(bezier.SplitAt(1.2, true, first, second, false));
    EXPECT_FALSE(bezier.SplitAt(-0.1, true, first, second, false));
    EXPECT_FALSE(linear.SplitAt(1.5, true, first, second, false));
    EXPECT_FALSE(flat.SplitAt(0.5, true, first, second, false));
    // Indices 0 and 1 are the two ends of this line; splitting there would leave a piece with a
    // single point.
    EXPECT_FALSE(linear.SplitAtPointIndex(0, first, second));
    EXPECT_FALSE(linear.SplitAtPointIndex(1, first, second));
    ExpectCurve(first, {{7, 7}});
    ExpectCurve(second, {{8, 8}});
}

TEST(CurveSplit, LinearAtFractionOfLength) {
    const Curve2 curve = Linear({{0, 0}, {10, 0}, {10, 10}});
    Curve2 first;
    Curve2 second;
    // Half of length 20 is 10, exactly at the corner. The second piece starts with the split point
    // and then still has the corner itself, so (10, 0) appears twice.
    ASSERT_TRUE(curve.SplitAt(0.5, false, first, second, false));
    ExpectCurve(first, {{0, 0}, {10, 0}});
    ExpectCurve(second, {{10, 0}, {10, 0}, {10, 10}});
    // Three quarters are 15 units: 10 along the first segment and 5 up the second.
    ASSERT_TRUE(curve.SplitAt(0.75, false, first, second, false));
    ExpectCurve(first, {{0, 0}, {10, 0}, {10, 5}});
    ExpectCurve(second, {{10, 5}, {10, 10}});
    // A split by index reuses the existing point as the end of one piece and the start of the
    // other, so no duplicate arises here.
    ASSERT_TRUE(curve.SplitAtPointIndex(1, first, second));
    ExpectCurve(first, {{0, 0}, {10, 0}});
    ExpectCurve(second, {{10, 0}, {10, 10}});
}

TEST(CurveSplit, AtPickFindsThePickedPosition) {
    const Curve2 linear = Linear({{0, 0}, {10, 0}});
    Curve2 first;
    Curve2 second;
    // The pick lies 0.2 above the line, and the range around it reaches down to the line. The
    // split point is the nearest place on the curve, (3, 0), not the pick itself.
    ASSERT_TRUE(linear.SplitAtPick({3, 0.2}, {2.5, -0.5}, {3.5, 0.5}, false, first, second, false));
    ExpectCurve(first, {{0, 0}, {3, 0}}, 1e-9);
    // Here the range spans y from 1.5 to 2.5 and does not touch the line, so nothing is picked.
    EXPECT_FALSE(linear.SplitAtPick({3, 2}, {2.5, 1.5}, {3.5, 2.5}, false, first, second, false));

    const Curve2 bezier = Bezier({{0, 0}, Hb(0, 10), Hb(10, 10), {10, 0}});
    // (5, 7.5) is the point of this curve at parameter 0.5. It is found by a search, hence the
    // wider tolerance on the result.
    ASSERT_TRUE(bezier.SplitAtPick({5, 7.5}, {4.9, 7.4}, {5.1, 7.6}, true, first, second, false));
    ExpectAt(first.PointAt(3), 5, 7.5, 1e-6);
}

TEST(CurveEditing, DropShortSegments) {
    struct Case {
        const char* name;
        Curve2 curve;
        int32_t removed;
        int16_t type;
        int32_t left;
    };
    // A line reduced to a single point is emptied completely, so "linear collapses" counts 3
    // removed points and not 2. The two Beziers have the same close ends and differ in the first
    // handle: at distance 0.05 the curve goes, at distance 1 it stays.
    const Case cases[] = {
        {"linear", Linear({{0, 0}, {0.05, 0}, {5, 0}, {5.08, 0}}), 2, Curve2::Linear, 2},
        {"linear collapses", Linear({{0, 0}, {0.05, 0}, {0.1, 0}}), 3, Curve2::Empty, 0},
        {"short bezier", Bezier({{0, 0}, Hb(0.05, 0), Hb(3, 3), {0.05, 0.05}}), 4, Curve2::Empty, 0},
        {"bezier kept", Bezier({{0, 0}, Hb(1, 0), Hb(3, 3), {0.05, 0.05}}), 0, Curve2::Bezier, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Curve2 curve = c.curve;
        // Starting from -1 shows that the call sets the count even when it removes nothing.
        int32_t removed = -1;
        curve.DropShortSegments(removed);
        EXPECT_EQ(removed, c.removed);
        EXPECT_EQ(curve.type, c.type);
        EXPECT_EQ(curve.PointCount(), c.left);
    }
    Curve2 curve = Linear({{0, 0}, {0.05, 0}, {5, 0}, {5.08, 0}});
    int32_t removed = 0;
    curve.DropShortSegments(removed);
    // Of two points that are too close, the earlier one goes: (0, 0) gives way to (0.05, 0), and
    // (5, 0) to (5.08, 0).
    ExpectCurve(curve, {{0.05, 0}, {5.08, 0}});
}

TEST(CurveEditing, PointInsertRemoveAndJoin) {
    Curve2 curve = Linear({{0, 0}, {2, 0}});
    curve.InsertPointAfter({1, 0}, 0);
    // Index -1 stands for the place before the first point.
    curve.InsertPointAfter({-1, 0}, -1);
    ExpectCurve(curve, {{-1, 0}, {0, 0}, {1, 0}, {2, 0}});
    // Indices outside the curve, here -1 and the point count 4, are ignored.
    curve.RemovePoint(-1);
    curve.RemovePoint(4);
    EXPECT_EQ(curve.PointCount(), 4);
    curve.RemovePoint(0);
    ExpectCurve(curve, {{0, 0}, {1, 0}, {2, 0}});

    Curve2 tail = Linear({{2, 0}, {3, 0}});
    // The joined curve takes over the attachment at the far end of the appended one. The shared
    // point (2, 0) is kept once.
    tail.flags = Curve2::kAttachedTail;
    EXPECT_TRUE(curve.Join(tail));
    ExpectCurve(curve, {{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    EXPECT_TRUE(curve.IsAttachedTail());
    // Join refuses a gap of 0.1 between the ends as well as a curve of another type, and the point
    // count shows that a refusal changes nothing.
    EXPECT_FALSE(curve.Join(Linear({{3.1, 0}, {4, 0}})));
    EXPECT_FALSE(curve.Join(Bezier({{3, 0}, Hb(3, 1), Hb(4, 1), {4, 0}})));
    EXPECT_EQ(curve.PointCount(), 4);

    Curve2 moved;
    moved.AssignTranslated(curve, 1, 2);
    ExpectCurve(moved, {{1, 2}, {2, 2}, {3, 2}, {4, 2}});
}

TEST(OutlineSelection, CollectSelectedAnchorsOfClosedOutline) {
    CompositeCurve2 outline = Outline(
        {Bezier({{0, 0}, Hb(1, 1), Hb(2, 1), {3, 0}}), Bezier({{3, 0}, Hb(2, -1), Hb(1, -1), {0, 0}})});
    // The seam check below depends on the outline being recognised as closed, which is held in the
    // lowest bit.
    ASSERT_EQ(outline.closed & 1, 1);
    // Just one of the two points at (0, 0) is selected. On a closed outline they form the same
    // corner, so the end point of the last curve is reported too, followed in the points list by
    // the handles on either side of the seam.
    outline.curves[0].PointAt(0).selected = 1;
    PointerArray anchors;
    PointerArray points;
    ASSERT_TRUE(outline.CollectSelectedAnchors(anchors, points));
    ASSERT_EQ(anchors.Count(), 2);
    EXPECT_EQ(anchors[0], &outline.curves[0].PointAt(0));
    EXPECT_EQ(anchors[1], &outline.curves[1].PointAt(3));
    ASSERT_EQ(points.Count(), 4);
    EXPECT_EQ(points[2], &outline.curves[1].PointAt(2));
    EXPECT_EQ(points[3], &outline.curves[0].PointAt(1));

    // A parametric shape that is not selected gives nothing.
    outline.shapeType = CompositeCurve2::CIRCLE;
    PointerArray none;
    PointerArray nonePoints;
    // The point is still selected at this stage, so the refusal comes from the shape type alone.
    EXPECT_FALSE(outline.CollectSelectedAnchors(none, nonePoints));
    EXPECT_EQ(none.Count(), 0);
}

TEST(OutlineSelection, SelectAllAndForget) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {2, 0}, {3, 0}})});
    PointerArray list;
    int other = 0;
    // A pointer that does not belong to the outline shows that the calls leave foreign entries in
    // the list.
    list.Append(&other);
    outline.SelectAllPoints(list, true);
    // The foreign entry plus 2 and 3 points make 6; the position shared by both curves is listed
    // once for each of them.
    EXPECT_EQ(list.Count(), 6);
    EXPECT_TRUE(outline.curves[1].IsPointSelected(2));
    outline.ForgetPointRefs(list);
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list[0], &other);
    // Deselecting clears the marks on the points and adds nothing to the list.
    outline.SelectAllPoints(list, false);
    EXPECT_EQ(list.Count(), 1);
    EXPECT_FALSE(outline.curves[1].IsPointSelected(2));
}
