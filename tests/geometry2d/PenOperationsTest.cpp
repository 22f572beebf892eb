/*
 * Exercises the drawing and editing steps on outlines: clicking points, deleting anchors,
 * smoothing a point, joining or closing paths and redrawing a stretch. Neighbouring curves hold
 * separate copies of a shared anchor, so an edit has to keep both in step. A curve of one anchor
 * and one handle is a stub, which a later click can complete or continue. The tests build a small
 * outline, apply a step and compare the resulting curves. Smoothing and span replacement go
 * through a profile, because they work on the outlines it holds.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

using namespace outlinefix;

TEST(PenClick, DrawsStubsSegmentsAndPolylines) {
    CompositeCurve2 withHandles;
    withHandles.PenClick({0, 0}, false, true);
    ASSERT_EQ(withHandles.curves.Count(), 1);
    // The first click on an empty outline gives a stub [anchor, handle] with the handle resting on
    // the anchor.
    ExpectCurve(withHandles.curves[0], {{0, 0}, Hf(0, 0)});
    withHandles.PenClick({5, 5}, false, true);
    // The second click completes the stub in place, so there is still one curve, now with four
    // points.
    ASSERT_EQ(withHandles.curves.Count(), 1);
    ExpectCurve(withHandles.curves[0], {{0, 0}, Hf(0, 0), Hf(5, 5), {5, 5}});
    // After a full segment the next click starts a new curve at the segment's end.
    withHandles.PenClick({9, 0}, false, false);
    ASSERT_EQ(withHandles.curves.Count(), 2);
    EXPECT_EQ(withHandles.curves[1].type, Curve2::Linear);
    ExpectCurve(withHandles.curves[1], {{5, 5}, {9, 0}});
    // The new curve begins with its own copy of (5, 5), equal to the end of the segment before it,
    // so its head counts as attached.
    EXPECT_TRUE(withHandles.curves[1].IsAttachedHead());
    // A Linear last curve is extended.
    withHandles.PenClick({9, 9}, false, false);
    ASSERT_EQ(withHandles.curves.Count(), 2);
    ExpectCurve(withHandles.curves[1], {{5, 5}, {9, 0}, {9, 9}});
}

TEST(PenClick, StartStubIsMirroredIntoTheFirstSegment) {
    // A path that starts with a [handle, anchor] stub: the next click makes the first
    // segment, whose outgoing handle mirrors the stub's handle through the anchor.
    CompositeCurve2 outline = Outline({Bezier({Hf(-1, 0), {0, 0}})});
    outline.PenClick({4, 4}, false, true);
    // The start stub stays as curve 0, unlike a trailing [anchor, handle] stub, which grows into
    // the segment. Its handle (-1, 0) mirrored through (0, 0) gives (1, 0).
    ASSERT_EQ(outline.curves.Count(), 2);
    ExpectCurve(outline.curves[1], {{0, 0}, Hf(1, 0), Hf(4, 4), {4, 4}});
}

TEST(DeletePoints, LinearInteriorPoint) {
    struct Case {
        const char* name;
        bool join;
        int32_t curves;
    };
    const Case cases[] = {{"split without join", false, 2}, {"joined", true, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 outline = Outline({Linear({{0, 0}, {1, 0}, {2, 0}, {3, 0}})});
        // A target picks the anchor by position; with nullptr, as in later tests, the selected
        // anchors are deleted.
        const Point2 target = {1, 0};
        EXPECT_TRUE(outline.DeletePoints(&target, c.join));
        ASSERT_EQ(outline.curves.Count(), c.curves);
        if (c.join) {
            ExpectCurve(outline.curves[0], {{0, 0}, {2, 0}, {3, 0}});
        } else {
            // Without joining, the part before the gap stays even when it is down to a single
            // point.
            ExpectCurve(outline.curves[0], {{0, 0}});
            ExpectCurve(outline.curves[1], {{2, 0}, {3, 0}});
        }
    }
}

TEST(DeletePoints, SelectedAnchorsAndStubs) {
    CompositeCurve2 stub =
        Outline({Bezier({{0, 0}, Hf(1, 1)}), Bezier({{5, 5}, Hf(6, 6), Hf(7, 6), {8, 5}})});
    stub.curves[0].PointAt(0).selected = 1;
    EXPECT_TRUE(stub.DeletePoints(nullptr, false));
    // The stub does not outlive its only anchor: the whole curve goes and the four-point one moves
    // up to index 0.
    ASSERT_EQ(stub.curves.Count(), 1);
    EXPECT_EQ(stub.curves[0].PointCount(), 4);

    // Handles and anchors inside a curve are never deleted.
    CompositeCurve2 segment = Outline({Bezier({{0, 0}, Hf(1, 1), Hf(2, 1), {3, 0}})});
    const Point2 handle = {1, 1};
    EXPECT_FALSE(segment.DeletePoints(&handle, true));
    // Deleting the end anchor takes its handle with it and leaves a stub [anchor, handle].
    const Point2 end = {3, 0};
    EXPECT_TRUE(segment.DeletePoints(&end, false));
    ExpectCurve(segment.curves[0], {{0, 0}, Hf(1, 1)});
}

TEST(DeletePoints, JoinBridgesSegmentsSmoothly) {
    // Deleting the middle anchor's two curves' shared ends leaves a gap between (3, 0)
    // and (6, 0); the bridge continues each neighbour's handle through its anchor.
    CompositeCurve2 outline = Outline(
        {Bezier({{0, 0}, Hf(1, 1), Hf(2, -1), {3, 0}}), Bezier({{3, 0}, Hf(3.5, 1), Hf(4, 1), {4.5, 0}}),
         Bezier({{4.5, 0}, Hf(5, 1), Hf(5, 1), {6, 0}}), Bezier({{6, 0}, Hf(7, -1), Hf(8, 1), {9, 0}})});
    // Selection is per copy. The middle two curves have all their anchors selected and disappear,
    // while the outer curves' copies of (3, 0) and (6, 0) stay unselected and survive as the ends
    // of the gap.
    outline.curves[1].PointAt(0).selected = 1;
    outline.curves[1].PointAt(3).selected = 1;
    outline.curves[2].PointAt(0).selected = 1;
    outline.curves[2].PointAt(3).selected = 1;
    outline.curves[0].PointAt(3).selected = 0;
    EXPECT_TRUE(outline.DeletePoints(nullptr, true));
    ASSERT_EQ(outline.curves.Count(), 3);
    // The bridge handles are reflections: (2, -1) through (3, 0) gives (4, 1), and (7, -1) through
    // (6, 0) gives (5, 1).
    ExpectCurve(outline.curves[1], {{3, 0}, Hf(4, 1), Hf(5, 1), {6, 0}});
}

TEST(SetPointSmooth, EndsOfAnOpenLinearPathGetStubs) {
    struct Case {
        const char* name;
        int32_t pointIndex;
        int32_t stubIndex;
        // The stub's anchor is on the side of the path: [anchor, handle] after the last curve,
        // [handle, anchor] before the first.
        P stub[2];
    };
    const Case cases[] = {
        {"end anchor", 1, 1, {{10, 0}, Hf(10, 0)}},
        {"start anchor", 0, 0, {Hf(0, 0), {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputProfile2 profile;
        profile.outlines.Append(Outline({Linear({{0, 0}, {10, 0}})}));
        CurvePoint* anchor = &profile.outlines[0].curves[0].PointAt(c.pointIndex);
        // The call also rewrites the pointer, because the smoothed anchor is afterwards the one in
        // the inserted stub.
        profile.SetPointSmooth(anchor, false, false);
        const CompositeCurve2& outline = profile.outlines[0];
        ASSERT_EQ(outline.curves.Count(), 2);
        const Curve2& stub = outline.curves[c.stubIndex];
        ExpectCurve(stub, {c.stub[0], c.stub[1]});
        ASSERT_NE(anchor, nullptr);
        EXPECT_TRUE(anchor->IsAnchor());
        EXPECT_EQ(anchor->x, c.stub[0].type == CurvePoint::ANCHOR ? c.stub[0].x : c.stub[1].x);
        // The reference follows the anchor into the stub.
        EXPECT_TRUE(anchor == &stub.PointAt(0) || anchor == &stub.PointAt(1));
    }
}

TEST(SetPointSmooth, LoneBezierPointIsLeftAlone) {
    InputProfile2 profile;
    profile.outlines.Append(Outline({Bezier({{0, 0}})}));
    CurvePoint* anchor = &profile.outlines[0].curves[0].PointAt(0);
    // A single point has no segment to shape, so nothing may be added.
    profile.SetPointSmooth(anchor, true, false);
    EXPECT_EQ(profile.outlines[0].curves.Count(), 1);
    EXPECT_EQ(profile.outlines[0].curves[0].PointCount(), 1);
}

TEST(JoinOrClose, JoinOrientsTheOtherPathByThePick) {
    struct Case {
        const char* name;
        Point2 pick;
        P otherFirstAfter;
    };
    const Case cases[] = {
        {"far end picked: reversed", {6, 0}, {6, 0}},
        {"near end picked", {10, 0}, {10, 0}},
        {"neither end: unchanged", {50, 50}, {10, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The path ends at (5, 0) and the other runs from (10, 0) to (6, 0). Picking (6, 0)
        // reverses the other so that it starts there; the remaining picks leave it starting at
        // (10, 0).
        CompositeCurve2 path = Outline({Linear({{0, 0}, {5, 0}})});
        CompositeCurve2 other = Outline({Linear({{10, 0}, {6, 0}})});
        bool deleteOther = false;
        ASSERT_TRUE(path.JoinOrClose(other, c.pick, false, deleteOther));
        // After a join the other's curves are part of path, so the flag is set; a close, where
        // both are the same outline, clears it.
        EXPECT_TRUE(deleteOther);
        ASSERT_EQ(path.curves.Count(), 2);
        ExpectAt(path.curves[1].PointAt(0), c.otherFirstAfter.x, c.otherFirstAfter.y);
        // This path's end was moved onto the other's start.
        ExpectAt(path.curves[0].PointAt(1), c.otherFirstAfter.x, c.otherFirstAfter.y);
    }
}

TEST(JoinOrClose, CloseSmoothWithoutStartHandleMovesTheStart) {
    // The start handle lies on its anchor and gives no direction. The smooth close therefore
    // leaves the end in place and moves the start anchor and its handle onto (0.5, -0.5).
    CompositeCurve2 path = Outline(
        {Bezier({{0, 0}, Hf(0, 0), Hf(5, 5), {5, 5}}), Bezier({{5, 5}, Hf(6, 6), Hf(1, -1), {0.5, -0.5}})});
    bool deleteOther = true;
    ASSERT_TRUE(path.JoinOrClose(path, {0, 0}, false, deleteOther));
    EXPECT_FALSE(deleteOther);
    ExpectAt(path.curves[0].PointAt(0), 0.5, -0.5);
    ExpectAt(path.curves[0].PointAt(1), 0.5, -0.5);
    EXPECT_EQ(path.closed & 1, 1);
}

TEST(JoinOrClose, CloseCornerAndRefusals) {
    CompositeCurve2 path = Outline(
        {Bezier({{0, 0}, Hf(1, 1), Hf(5, 5), {5, 5}}), Bezier({{5, 5}, Hf(6, 6), Hf(1, -1), {0.1, 0}})});
    bool deleteOther = true;
    // A corner close moves the end instead: (0.1, 0) goes onto the start (0, 0), and the handles
    // on both sides of the joint become broken.
    ASSERT_TRUE(path.JoinOrClose(path, {0, 0}, true, deleteOther));
    ExpectAt(path.curves[1].PointAt(3), 0, 0);
    EXPECT_EQ(path.curves[0].PointAt(1).pType, CurvePoint::HANDLE_BROKEN);
    EXPECT_EQ(path.curves[1].PointAt(2).pType, CurvePoint::HANDLE_BROKEN);
    EXPECT_EQ(path.curves[0].PointAt(0).pPointTightness, 0.0);
    // Now closed: a second close is refused, and so is an empty outline.
    EXPECT_FALSE(path.JoinOrClose(path, {0, 0}, true, deleteOther));
    CompositeCurve2 empty;
    EXPECT_FALSE(empty.JoinOrClose(empty, {0, 0}, true, deleteOther));
}

TEST(ReplaceSpan, RedrawsTheStretchBetweenTwoAnchors) {
    InputProfile2 profile;
    profile.outlines.Append(Outline({Linear({{0, 0}, {10, 0}, {20, 0}, {30, 0}})}));
    profile.outlines[0].selected = 1;
    // Selected in advance so that the loss of selection can be seen: (30, 0) ends up as point 1 of
    // the third curve.
    profile.outlines[0].curves[0].PointAt(3).selected = 1;
    // The new ends, 10.1 and 19.9, are slightly off the anchors and have to be snapped to 10 and
    // 20 for the curves to attach.
    CompositeCurve2 path = Outline({Linear({{10.1, 0}, {15, 5}, {19.9, 0}})});
    const CurvePoint from = CurvePoint::FromPoint({10, 0});
    const CurvePoint to = CurvePoint::FromPoint({20, 0});
    CompositeCurve2* target = profile.ReplaceSpan(path, &from, &to);
    ASSERT_EQ(target, &profile.outlines[0]);
    ASSERT_EQ(target->curves.Count(), 3);
    ExpectCurve(target->curves[0], {{0, 0}, {10, 0}});
    ExpectCurve(target->curves[1], {{10, 0}, {15, 5}, {20, 0}});
    ExpectCurve(target->curves[2], {{20, 0}, {30, 0}});
    EXPECT_TRUE(target->curves[1].IsAttachedHead());
    EXPECT_TRUE(target->curves[1].IsAttachedTail());
    EXPECT_FALSE(target->curves[2].IsPointSelected(1));

    EXPECT_EQ(profile.ReplaceSpan(path, nullptr, &to), nullptr);
    const CurvePoint nowhere = CurvePoint::FromPoint({99, 99});
    // (10, 0) is still an anchor after the first replacement, so the refusal here comes from (99,
    // 99) alone.
    EXPECT_EQ(profile.ReplaceSpan(path, &from, &nowhere), nullptr);
}
