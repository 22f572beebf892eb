/*
 * Checks operations that bring outlines into a standard form: their direction, points close to
 * certain values, handle types, attachments and the fit into the unit square. The tests build
 * short chains from literal points, run one operation and compare coordinates, types and flags.
 * Direction and flags go together, since reversing a curve exchanges its head and tail.
 * NormalizeHandles is expected to do several jobs in one call, so its tests hand it raw curves and
 * check the whole result.
 */
#include "geometry2d/OutlineDirection.h"

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

using namespace outlinefix;

TEST(OutlineDirection, MakeRunUpwardReversesDownwardProfiles) {
    struct Case {
        const char* name;
        double startY, endY;
        uint16_t flags;
        bool reversed;
        uint16_t wantFlags;
    };
    // The first and last y decide. The middle point at y = 30 is passed over, so ends level at 50
    // stay as they are.
    const Case cases[] = {
        {"downward, head only", 100, 0, Curve2::kAttachedHead, true, Curve2::kAttachedTail},
        {"downward, both flags", 100, 0, Curve2::kAttachedHead | Curve2::kAttachedTail, true,
         Curve2::kAttachedHead | Curve2::kAttachedTail},
        {"already upward", 0, 100, Curve2::kAttachedHead, false, Curve2::kAttachedHead},
        {"level ends stay", 50, 50, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 outline;
        Curve2 curve = Linear({{0, c.startY}, {3, 30}, {0, c.endY}});
        curve.flags = c.flags;
        outline.curves.Append(curve);
        outline.MakeRunUpward();
        const Curve2& got = outline.curves[0];
        EXPECT_EQ(got.PointAt(0).y, c.reversed ? c.endY : c.startY);
        EXPECT_EQ(got.PointAt(2).y, c.reversed ? c.startY : c.endY);
        // The old head is the new tail after a reversal, so a lone head flag must change sides.
        // With both flags set the exchange cannot be seen.
        EXPECT_EQ(got.flags, c.wantFlags);
    }
}

TEST(OutlineDirection, ReverseSwapsCurveOrderAndPoints) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {2, 0}, {3, 0}}),
                                       Bezier({{3, 0}, Hf(4, 1), Hf(5, 1), {6, 0}})});
    outline.Reverse();
    ASSERT_EQ(outline.curves.Count(), 3);
    // Both the order of the curves and the points inside them turn round, so the new path starts
    // at the old end (6, 0) and neighbours still share their joints. The curve type travels with
    // its points.
    ExpectCurve(outline.curves[0], {{6, 0}, Hf(5, 1), Hf(4, 1), {3, 0}});
    EXPECT_EQ(outline.curves[0].type, Curve2::Bezier);
    ExpectCurve(outline.curves[1], {{3, 0}, {2, 0}, {1, 0}});
    ExpectCurve(outline.curves[2], {{1, 0}, {0, 0}});
    EXPECT_EQ(outline.curves[2].type, Curve2::Linear);
}

TEST(OutlineDirection, SnapPointsNearOrigin) {
    struct Case {
        double x, y, wantX, wantY;
    };
    // x and y are judged separately: (-0.05, 100.05) goes to 0 and to 100. A distance of 0.05
    // still snaps and 0.06 does not. For y, 100 is a target as well as 0, whereas 50 is near
    // neither and stays.
    const Case cases[] = {
        {0.04, -0.03, 0, 0}, {-0.05, 100.05, 0, 100}, {0.06, 0, 0.06, 0},
        {0.05, 0.05, 0, 0},  {0.0, 50.0, 0, 50},      {0.01, 99.96, 0, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        InputProfile2 profile;
        profile.outlines.Append(Outline({Linear({{c.x, c.y}, {20, 20}})}));
        profile.SnapPointsNearOrigin();
        ExpectAt(profile.outlines[0].curves[0].PointAt(0), c.wantX, c.wantY, 0.0);
    }
}

TEST(OutlineDirection, NormalizeDirectionReversesSetWhenAnOpenOutlineRunsDown) {
    struct Case {
        const char* name;
        double startY, endY;
        bool reversed;
    };
    // A fall from 10 to 5 turns the set round, but a fall from 10 to -5 does not: an end below
    // zero leaves the direction alone.
    const Case cases[] = {
        {"end below zero", 10, -5, false},
        {"runs down", 10, 5, true},
        {"runs up", 5, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputProfile2 profile;
        // Point 1 tells the direction of this closed outline: (30, 20) as given, (30, 30) once
        // reversed.
        profile.outlines.Append(Outline({Linear({{20, 20}, {30, 20}, {30, 30}, {20, 20}})}));
        profile.outlines.Append(Outline({Linear({{5, c.startY}, {5, c.endY}})}));
        // The first outline has to count as closed, so that the open one after it is what decides.
        ASSERT_EQ(profile.outlines[0].closed & 1, 1);
        profile.NormalizeDirection();
        EXPECT_EQ(profile.outlines[1].curves[0].PointAt(0).y, c.reversed ? c.endY : c.startY);
        // The closed outline follows the set's reversal.
        EXPECT_EQ(profile.outlines[0].curves[0].PointAt(1).y, c.reversed ? 30.0 : 20.0);
    }
}

TEST(OutlineHandles, QuadraticBecomesCubic) {
    InputProfile2 profile;
    profile.outlines.Append(Outline({Bezier({{0, 0}, Hf(3, 3), {6, 0}})}));
    profile.NormalizeHandles();
    const Curve2& curve = profile.outlines[0].curves[0];
    ASSERT_EQ(curve.PointCount(), 4);
    // Two thirds of the way from each end to (3, 3) gives (2, 2) and (4, 2). The old end moves
    // from index 2 to index 3 and is compared with no tolerance, because it must be carried over
    // unchanged.
    ExpectAt(curve.PointAt(1), 2, 2, 1e-12);
    ExpectAt(curve.PointAt(2), 4, 2, 1e-12);
    ExpectAt(curve.PointAt(3), 6, 0, 0.0);
}

TEST(OutlineHandles, PairsAcrossAnchorsAreTypedByAlignment) {
    struct Case {
        const char* name;
        P outHandle;
        int16_t want;
    };
    // The handle before the joint is at (-1, 0), so in line means pointing the opposite way, to
    // (1, 0). A small turn to either side is still accepted. A handle folded back onto the other
    // is broken although both lie on one line, and so is one on its anchor, which has no
    // direction.
    const Case cases[] = {
        {"in line", {1, 0}, CurvePoint::HANDLE_FIXED},
        {"kinked", {1, 1}, CurvePoint::HANDLE_BROKEN},
        // The border: unit directions 0.01 apart, at about 0.0100002 radians.
        {"0.001 rad", {std::cos(0.001), std::sin(0.001)}, CurvePoint::HANDLE_FIXED},
        {"0.0099 rad", {std::cos(0.0099), std::sin(0.0099)}, CurvePoint::HANDLE_FIXED},
        {"0.0099 rad below", {std::cos(0.0099), -std::sin(0.0099)}, CurvePoint::HANDLE_FIXED},
        {"0.0101 rad", {std::cos(0.0101), std::sin(0.0101)}, CurvePoint::HANDLE_BROKEN},
        {"0.02 rad", {std::cos(0.02), std::sin(0.02)}, CurvePoint::HANDLE_BROKEN},
        {"turned back", {-1, 0}, CurvePoint::HANDLE_BROKEN},
        {"on its anchor", {0, 0}, CurvePoint::HANDLE_BROKEN},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InputProfile2 profile;
        // Two segments meeting at (0, 0); the outer handles point away so that only the
        // pair around (0, 0) is compared with each other and decides.
        profile.outlines.Append(
            Outline({Bezier({{-3, 5}, Hb(-3, 6), Hb(-1, 0), {0, 0}}),
                     Bezier({{0, 0}, Hb(c.outHandle.x, c.outHandle.y), Hb(3, 7), {3, 5}})}));
        profile.NormalizeHandles();
        const CompositeCurve2& outline = profile.outlines[0];
        // The two handles around the joint get the same answer, although they belong to different
        // curves.
        EXPECT_EQ(outline.curves[0].PointAt(2).pType, c.want);
        EXPECT_EQ(outline.curves[1].PointAt(1).pType, c.want);
    }
}

TEST(OutlineHandles, ClosedChainsAreTypedAtEveryJoint) {
    // Closed chains of polylines and segments, as fonts are made of, given with stale
    // point types, no attachments and an open outline: normalising types every point,
    // makes the quadratic cubic, pairs the handles across each joint of two segments
    // (the wrap-around joint too), and attaches and closes every chain. The last chain
    // closes within the attachment tolerance only.
    constexpr int16_t A = CurvePoint::ANCHOR;
    constexpr int16_t F = CurvePoint::HANDLE_FIXED;
    constexpr int16_t B = CurvePoint::HANDLE_BROKEN;
    struct Case {
        const char* name;
        std::vector<Curve2> curves;
        std::vector<std::vector<P>> want;
    };
    // A handle lies two thirds of the way to the control point (15, 5): from (10, 0) that is a
    // step of 10/3 in x and in y.
    const double third = 10.0 / 3.0;
    // In the second chain the handles at (10, 0) run straight up and down and are in line, while
    // those at (0, 0) lead to (0, 5) and (5, -5) and are not. One curve can thus carry two
    // different handle types.
    const Case cases[] = {
        {"two segments, both joints in line",
         {Bezier({{0, 0, F}, {0, -5, A}, Hf(10, -5), {10, 0}}), Bezier({{10, 0}, Hb(10, 5), Hb(0, 5), {0, 0, B}})},
         {{{0, 0}, Hf(0, -5), Hf(10, -5), {10, 0}}, {{10, 0}, Hf(10, 5), Hf(0, 5), {0, 0}}}},
        {"kink at the wrap-around joint",
         {Bezier({{0, 0}, Hb(5, -5), Hb(10, -5), {10, 0}}), Bezier({{10, 0}, Hb(10, 5), Hb(0, 5), {0, 0}})},
         {{{0, 0}, Hb(5, -5), Hf(10, -5), {10, 0}}, {{10, 0}, Hf(10, 5), Hb(0, 5), {0, 0}}}},
        {"lines around a quadratic",
         {Linear({{0, 0, B}, {10, 0}}), Bezier({{10, 0}, Hf(15, 5), {10, 10}}), Linear({{10, 10}, {0, 10, F}, {0, 0}})},
         {{{0, 0}, {10, 0}},
          {{10, 0}, Hb(10 + third, third), Hb(10 + third, 10 - third), {10, 10}},
          {{10, 10}, {0, 10}, {0, 0}}}},
        {"ends apart by less than the tolerance",
         {Bezier({{0, 0}, Hb(0, -5), Hb(10, -5), {10, 0}}), Bezier({{10, 0}, Hb(10, 5), Hb(0, 5), {1e-5, 0}})},
         {{{0, 0}, Hf(0, -5), Hf(10, -5), {10, 0}}, {{10, 0}, Hf(10, 5), Hf(0, 5), {1e-5, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 outline;
        for (const Curve2& curve : c.curves) outline.curves.Append(curve);
        InputProfile2 profile;
        profile.outlines.Append(outline);
        profile.NormalizeHandles();
        const CompositeCurve2& result = profile.outlines[0];
        EXPECT_EQ(result.closed & 1, 1);
        ASSERT_EQ(result.curves.Count(), static_cast<int32_t>(c.want.size()));
        for (int32_t i = 0; i < result.curves.Count(); ++i) {
            SCOPED_TRACE("curve " + std::to_string(i));
            const std::vector<P>& want = c.want[size_t(i)];
            ASSERT_EQ(result.curves[i].PointCount(), static_cast<int32_t>(want.size()));
            for (int32_t k = 0; k < result.curves[i].PointCount(); ++k) {
                SCOPED_TRACE("point " + std::to_string(k));
                ExpectAt(result.curves[i].PointAt(k), want[size_t(k)].x, want[size_t(k)].y, 1e-12);
                EXPECT_EQ(result.curves[i].PointAt(k).pType, want[size_t(k)].type);
            }
            // In a closed chain the first head and the last tail are attached to each other, so no
            // curve is left with a free end.
            EXPECT_EQ(result.curves[i].flags, Curve2::kAttachedHead | Curve2::kAttachedTail);
        }
    }
}

TEST(OutlineHandles, JointAtInfinityDoesNotMeet) {
    // Equal infinite ends are not within the attachment tolerance of each other (their
    // difference is not a number): that joint stays open and the outline with it.
    const double inf = std::numeric_limits<double>::infinity();
    CompositeCurve2 outline;
    for (const Curve2& curve : {Linear({{0, 0}, {1, 0}}), Linear({{1, 0}, {inf, 0}}), Linear({{inf, 0}, {0, 0}})})
        outline.curves.Append(curve);
    InputProfile2 profile;
    profile.outlines.Append(outline);
    profile.NormalizeHandles();
    const CompositeCurve2& result = profile.outlines[0];
    EXPECT_EQ(result.closed & 1, 0);
    // The joints at (1, 0) and (0, 0) do meet, so the first curve is attached on both sides, its
    // head through the wrap-around. One open joint is enough to keep the outline open without
    // clearing the flags at the others.
    EXPECT_EQ(result.curves[0].flags, Curve2::kAttachedHead | Curve2::kAttachedTail);
    EXPECT_EQ(result.curves[1].flags, Curve2::kAttachedHead);
    EXPECT_EQ(result.curves[2].flags, Curve2::kAttachedTail);
}

TEST(OutlineHandles, SingleSegmentIsDecidedAroundItsLastAnchor) {
    // The curve is its own neighbour on both sides, so its two handles are compared
    // twice: kinked around the first anchor, in line around the last one. The second
    // comparison decides.
    InputProfile2 profile;
    // Around (0, 0) the handles point to (0, 1) and (11, -0.1), nearly at right angles. Around
    // (10, 0) their offsets are (-10, 1) and (1, -0.1), exactly opposite, so the later comparison
    // finds them in line.
    profile.outlines.Append(Outline({Bezier({{0, 0}, Hb(0, 1), Hb(11, -0.1), {10, 0}})}));
    profile.NormalizeHandles();
    const Curve2& curve = profile.outlines[0].curves[0];
    EXPECT_EQ(curve.PointAt(1).pType, CurvePoint::HANDLE_FIXED);
    EXPECT_EQ(curve.PointAt(2).pType, CurvePoint::HANDLE_FIXED);
}

TEST(OutlineHandles, StartStubKeepsItsAnchor) {
    // A path drawn with the pen starts with a stub [handle, anchor]. Point 1 of that stub
    // is the path's start anchor; pairing it with the handle of the wrapped-around last
    // curve must not turn it into a handle.
    InputProfile2 profile;
    // The stub's handle at (-1, 0) and the next curve's handle at (1, 0) lie in line through (0,
    // 0), so those two form the pair at that joint.
    profile.outlines.Append(
        Outline({Bezier({Hb(-1, 0), {0, 0}}), Bezier({{0, 0}, Hb(1, 0), Hb(4, 1), {5, 0}}),
                 Bezier({{5, 0}, Hb(6, -1), Hb(7, 2), {8, 0}})}));
    profile.NormalizeHandles();
    const CompositeCurve2& outline = profile.outlines[0];
    // Index 1 is the outgoing handle in a four-point segment, but the anchor in this two-point
    // stub. The stub's handle is at index 0.
    EXPECT_EQ(outline.curves[0].PointAt(1).pType, CurvePoint::ANCHOR);
    EXPECT_EQ(outline.curves[0].PointAt(0).pType, CurvePoint::HANDLE_FIXED);
    EXPECT_EQ(outline.curves[1].PointAt(1).pType, CurvePoint::HANDLE_FIXED);
    EXPECT_EQ(outline.curves[2].PointAt(3).pType, CurvePoint::ANCHOR);
}

TEST(OutlineEnds, CollectOpenPathEnds) {
    InputProfile2 closedOnly;
    closedOnly.outlines.Append(Outline({Linear({{0, 0}, {1, 0}, {1, 1}, {0, 0}})}));
    Point2Array starts;
    Point2Array ends;
    // Closed outlines have no ends to give. That is a success with nothing collected, unlike the
    // empty set below, which returns -1.
    EXPECT_EQ(CollectOpenPathEnds(&closedOnly, starts, ends), 0);
    EXPECT_EQ(starts.Count(), 0);

    InputProfile2 open;
    open.outlines.Append(Outline({Linear({{5, 40}, {7, 20}, {5, 10}})}));
    EXPECT_EQ(CollectOpenPathEnds(&open, starts, ends), 0);
    ASSERT_EQ(starts.Count(), 1);
    // The path is drawn from y = 40 down to 10, yet its lower end is reported as the start: the
    // result does not simply follow the order of the points.
    EXPECT_EQ(starts[0], (Point2{5, 10}));
    EXPECT_EQ(ends[0], (Point2{5, 40}));

    InputProfile2 empty;
    EXPECT_EQ(CollectOpenPathEnds(&empty, starts, ends), -1);
    EXPECT_EQ(CollectOpenPathEnds(nullptr, starts, ends), -1);
    // The failed calls have left the earlier result in place, so a caller must look at the return
    // value and not at the counts.
    EXPECT_EQ(starts.Count(), 1);
}

TEST(OutlineUnitSquare, MapsAnchorsIntoTheSquareLeftToRight) {
    // x spans 10 to 30 and y spans 10 to 50. The path runs right to left, so it is turned round
    // and starts at (10, 10.05), which maps to y = 0.05 / 40 = 0.00125. The point (20, 50) maps to
    // (0.5, 1).
    CompositeCurve2 outline = Outline({Linear({{30, 10}, {20, 50}, {10, 10.05}})});
    outline.NormalizeToUnitSquare();
    const Curve2& curve = outline.curves[0];
    ExpectAt(curve.PointAt(0), 0, 0.00125, 1e-12);
    ExpectAt(curve.PointAt(1), 0.5, 1, 1e-12);
    // The end's y was within 0.1 of the start's and is levelled onto it.
    ExpectAt(curve.PointAt(2), 1, 0.00125, 1e-12);
}
