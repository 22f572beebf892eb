/*
 * Checks how a ProfileI's outlines change when freehand strokes are added, outlines removed and
 * points deleted. The helpers build straight polylines as the existing outlines and sampled lines
 * or arcs as the strokes. A test puts them into a profile in a fresh scene, calls the editing
 * method and reads the result back through Outline(), where bit 0 of closed marks a closed
 * outline. The stroke cases differ in where the stroke's ends fall: near nothing, on each other,
 * on the open ends of an outline, or inside one of its segments.
 */
#include "extrude/ProfileI.h"

#include "scene/SceneX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/CurvePoint.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/Point2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

namespace {

// Puts all points into one linear curve, so four points make a single curve and not three. The
// length is updated before the curve goes into the outline, the attachments once the outline holds
// it. Closing sets bit 0 of closed and keeps the other bits.
CompositeCurve2 Polyline(std::initializer_list<Point2> points, bool closed = false) {
    Curve2 curve;
    curve.type = Curve2::Linear;
    for (const Point2& p : points) curve.points.Append(CurvePoint::FromPoint(p));
    curve.UpdateLength();
    CompositeCurve2 outline;
    outline.curves.Append(curve);
    outline.UpdateAttachments();
    if (closed) outline.closed |= 1;
    return outline;
}

// The profile is built as a member of the scene and no test deletes it, so use the pointer only
// while that scene lives. Outlines keep the order of the list, which lets tests address them by
// index.
ProfileI* ProfileWith(SceneX& scene, const std::vector<CompositeCurve2>& outlines) {
    auto* profile = new ProfileI(scene, "Edit");
    InputProfile2 set;
    for (const CompositeCurve2& outline : outlines) set.outlines.Append(outline);
    profile->SetOutline(set);
    return profile;
}

// Samples along a polyline, one every `step` units.
Point2Array Stroke(std::initializer_list<Point2> corners, double step = 1.0) {
    // A segment gives its start but not its end, which is the next segment's start; the last
    // corner follows the loop. From {0,0} to {30,30} with step 3 the length is 42.4, so n is 14.
    // The floor of 1 keeps n from being zero for a segment shorter than the step.
    Point2Array samples;
    const std::vector<Point2> c(corners);
    for (size_t i = 0; i + 1 < c.size(); ++i) {
        const double length = std::hypot(c[i + 1].x - c[i].x, c[i + 1].y - c[i].y);
        const int n = std::max(1, int(length / step));
        for (int k = 0; k < n; ++k) {
            const double t = double(k) / n;
            samples.Append(Point2{c[i].x + t * (c[i + 1].x - c[i].x), c[i].y + t * (c[i + 1].y - c[i].y)});
        }
    }
    samples.Append(c.back());
    return samples;
}

// Samples of a circular arc about (cx, cy) from angle a0 to a1 (radians).
Point2Array Arc(double cx, double cy, double r, double a0, double a1, int n) {
    // Both ends are included, so n steps give n + 1 samples, and n must be above 0. With a1 below
    // a0 the arc runs backwards: from π to 0 about (20, 50) it goes from (0, 50) over (20, 70) to
    // (40, 50).
    Point2Array samples;
    for (int k = 0; k <= n; ++k) {
        const double a = a0 + (a1 - a0) * k / n;
        samples.Append(Point2{cx + r * std::cos(a), cy + r * std::sin(a)});
    }
    return samples;
}

Point2 FirstPoint(const CompositeCurve2& outline) { return outline.curves[0].PointAt(0).XY(); }
Point2 LastPoint(const CompositeCurve2& outline) {
    const Curve2& last = outline.curves.Last();
    return last.PointAt(last.PointCount() - 1).XY();
}

}  // namespace

TEST(ProfileEditing, StrokeThatTouchesNothingBecomesASelectedOutline) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {0, 50}})});
    // The half circle runs from (120, 0) to (80, 0), at least 80 units from the line at x = 0 and
    // so far outside the snap distance of 2.
    CompositeCurve2* added = profile->AddFreehandStroke(Arc(100, 0, 20, 0, std::numbers::pi, 60), 2.0, 0.5);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(profile->Outline()->outlines.Count(), 2);
    EXPECT_EQ(added, &profile->Outline()->outlines[1]);
    EXPECT_EQ(added->selected, 1);
    EXPECT_EQ(added->closed & 1, 0);
    // The fitted curves run from the stroke's start to its end.
    EXPECT_NEAR(FirstPoint(*added).x, 120, 1e-6);
    EXPECT_NEAR(FirstPoint(*added).y, 0, 1e-6);
    EXPECT_NEAR(LastPoint(*added).x, 80, 1e-6);
    EXPECT_NEAR(LastPoint(*added).y, 0, 1e-6);
    EXPECT_EQ(profile->AddFreehandStroke(Point2Array(), 2.0, 0.5), nullptr);
    EXPECT_EQ(profile->Outline()->outlines.Count(), 2);
}

// A stroke ending within the snap distance of its start closes on itself, whatever
// outline lies nearby.
TEST(ProfileEditing, StrokeEndingAtItsStartClosesOnItself) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{20, -30}, {20, 30}})});
    // Stopping 0.05 radians short of a full turn leaves a gap of about 20 × 0.05 = 1 unit, inside
    // the snap distance of 3. The start (20, 0) also lies on the line at x = 20, so a join to that
    // line is possible and has to lose.
    Point2Array loop = Arc(0, 0, 20, 0, 2 * std::numbers::pi - 0.05, 80);
    CompositeCurve2* added = profile->AddFreehandStroke(loop, 3.0, 0.5);
    ASSERT_NE(added, nullptr);
    ASSERT_EQ(profile->Outline()->outlines.Count(), 2);
    // Compared exactly, because closing puts both ends on the same position and not merely near
    // each other.
    EXPECT_EQ(FirstPoint(*added).x, LastPoint(*added).x);
    EXPECT_EQ(FirstPoint(*added).y, LastPoint(*added).y);
    EXPECT_EQ(added->selected, 1);
    EXPECT_EQ(profile->Outline()->outlines[0].curves.Count(), 1);  // the line is untouched
}

// A stroke from one end of an open outline to its other end closes that outline with the
// stroke's curves.
TEST(ProfileEditing, StrokeBetweenTheEndsOfAnOpenOutlineClosesIt) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {0, 50}, {50, 50}, {50, 0}})});
    // The stroke starts on the outline's first point (0, 0), dips to (25, -25) and ends on its
    // last point (50, 0).
    CompositeCurve2* result = profile->AddFreehandStroke(Arc(25, 0, 25, std::numbers::pi, 2 * std::numbers::pi, 80),
                                                         2.0, 0.5);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(profile->Outline()->outlines.Count(), 1);
    EXPECT_EQ(result, &profile->Outline()->outlines[0]);
    EXPECT_NE(result->closed & 1, 0);
    EXPECT_GT(result->curves.Count(), 1);
}

// A stroke that starts at the end of an open outline extends it.
TEST(ProfileEditing, StrokeFromTheEndOfAnOpenOutlineExtendsIt) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {0, 50}})});
    CompositeCurve2* result = profile->AddFreehandStroke(Arc(20, 50, 20, std::numbers::pi, 0.0, 60), 2.0, 0.5);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(profile->Outline()->outlines.Count(), 1);
    EXPECT_EQ(result->closed & 1, 0);
    EXPECT_NEAR(FirstPoint(*result).x, 0, 1e-9);
    EXPECT_NEAR(FirstPoint(*result).y, 0, 1e-9);
    EXPECT_NEAR(LastPoint(*result).x, 40, 1e-6);
    EXPECT_NEAR(LastPoint(*result).y, 50, 1e-6);
}

// Handles in line across an anchor are smooth; at a corner of the stroke both are broken.
TEST(ProfileEditing, HandleTypesFollowTheTangents) {
    struct Case {
        const char* name;
        Point2Array stroke;
        bool expectBroken;  ///< some inner anchor has broken handles
    };
    const Case cases[] = {
        {"smooth arc", Arc(0, 0, 30, 0, 1.5 * std::numbers::pi, 60), false},
        {"right-angle corner", Stroke({{0, 0}, {30, 30}, {60, 0}}, 3.0), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SceneX scene;
        auto* profile = new ProfileI(scene, "Pen");
        CompositeCurve2* added = profile->AddFreehandStroke(c.stroke, 0.5, 0.5);
        ASSERT_NE(added, nullptr);
        // An inner anchor needs two curves. With one, the loop below would not run and the smooth
        // case would pass without checking anything.
        ASSERT_GT(added->curves.Count(), 1);
        bool anyBroken = false;
        for (int32_t i = 0; i + 1 < added->curves.Count(); ++i) {
            // A fitted curve holds anchor, handle, handle, anchor at 0 to 3. Point 2 of one curve
            // and point 1 of the next are therefore the handles on either side of the shared
            // anchor.
            const CurvePoint& before = added->curves[i].PointAt(2);
            const CurvePoint& after = added->curves[i + 1].PointAt(1);
            EXPECT_EQ(before.pType, after.pType) << "anchor " << i + 1;
            EXPECT_NE(before.pType, CurvePoint::ANCHOR);
            if (before.pType == CurvePoint::HANDLE_BROKEN) anyBroken = true;
            // Smooth handles are in line with their anchor.
            if (before.pType == CurvePoint::HANDLE_FIXED) {
                const Point2 anchor = added->curves[i].PointAt(3).XY();
                // The cross product is both handle lengths times the sine of the angle between
                // them. Comparing it with scale bounds that sine by 0.01, about half a degree, for
                // handles of any size. A handle of zero length fails too, as 0 is not below 0.
                const double cross = (anchor.x - before.x) * (after.y - anchor.y) -
                                     (anchor.y - before.y) * (after.x - anchor.x);
                const double scale = std::hypot(anchor.x - before.x, anchor.y - before.y) *
                                     std::hypot(after.x - anchor.x, after.y - anchor.y);
                EXPECT_LT(std::fabs(cross), 0.01 * scale);
            }
        }
        EXPECT_EQ(anyBroken, c.expectBroken);
    }
}

TEST(ProfileEditing, RemoveOutlineOnlyTakesItsOwn) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {0, 10}}), Polyline({{5, 0}, {5, 10}})});
    auto* other = new ProfileI(scene, "Other");
    other->SetShape(4, 10, 10);
    // An outline counts as the profile's own by its address, so one held by another profile is
    // refused like null, and both profiles keep their outlines.
    EXPECT_FALSE(profile->RemoveOutline(&other->Outline()->outlines[0]));
    EXPECT_FALSE(profile->RemoveOutline(nullptr));
    EXPECT_EQ(profile->Outline()->outlines.Count(), 2);
    EXPECT_EQ(other->Outline()->outlines.Count(), 1);
    EXPECT_TRUE(profile->RemoveOutline(&profile->Outline()->outlines[0]));
    ASSERT_EQ(profile->Outline()->outlines.Count(), 1);
    EXPECT_EQ(FirstPoint(profile->Outline()->outlines[0]).x, 5);
}

TEST(ProfileEditing, DeletePoints) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {10, 0}, {20, 0}}), Polyline({{0, 5}, {10, 5}})});
    const Point2 absent{3, 3};
    EXPECT_FALSE(profile->DeletePoints(&absent, true));
    ASSERT_EQ(profile->Outline()->outlines.Count(), 2);

    const Point2 middle{10, 0};
    EXPECT_TRUE(profile->DeletePoints(&middle, true));
    ASSERT_EQ(profile->Outline()->outlines.Count(), 2);
    const CompositeCurve2& joined = profile->Outline()->outlines[0];
    EXPECT_EQ(FirstPoint(joined).x, 0);
    EXPECT_EQ(LastPoint(joined).x, 20);

    // Deleting every point of an outline removes the outline.
    CompositeCurve2& second = profile->Outline()->outlines[1];
    // With a null position DeletePoints takes the selected points, so the whole second outline is
    // marked first.
    for (Curve2& curve : second.curves) {
        for (int32_t i = 0; i < curve.PointCount(); ++i) curve.SetPointSelected(i, true);
    }
    EXPECT_TRUE(profile->DeletePoints(nullptr, false));
    ASSERT_EQ(profile->Outline()->outlines.Count(), 1);
    // Read again through the profile and not through joined, since that reference points into the
    // array the deletion has just changed.
    EXPECT_EQ(LastPoint(profile->Outline()->outlines[0]).x, 20);
}

// A stroke from one inner position of an open outline to another is joined to the
// outline at both positions: anchors are inserted where it touches.
TEST(ProfileEditing, StrokeBetweenTwoInnerPositionsIsJoinedThere) {
    SceneX scene;
    ProfileI* profile = ProfileWith(scene, {Polyline({{0, 0}, {0, 50}})});
    // The arc runs from (0, 10) through (15, 25) to (0, 40). Both ends are 10 units from the
    // line's own ends, beyond the snap distance of 1, so no existing anchor can serve for the
    // join.
    CompositeCurve2* result =
        profile->AddFreehandStroke(Arc(0, 25, 15, -0.5 * std::numbers::pi, 0.5 * std::numbers::pi, 60), 1.0, 0.5);
    ASSERT_NE(result, nullptr);
    ASSERT_EQ(profile->Outline()->outlines.Count(), 1);
    EXPECT_EQ(result, &profile->Outline()->outlines[0]);
    bool at10 = false;
    bool at40 = false;
    double maxX = 0;
    for (const Curve2& curve : result->curves) {
        for (int32_t i = 0; i < curve.PointCount(); ++i) {
            const CurvePoint& p = curve.PointAt(i);
            maxX = std::max(maxX, p.x);
            if (!p.IsAnchor() || std::fabs(p.x) > 1e-9) continue;
            at10 = at10 || std::fabs(p.y - 10) < 1e-9;
            at40 = at40 || std::fabs(p.y - 40) < 1e-9;
        }
    }
    EXPECT_TRUE(at10);
    EXPECT_TRUE(at40);
    EXPECT_GT(maxX, 14.0);  // the stroke's curves bulge out to about x = 15
}
