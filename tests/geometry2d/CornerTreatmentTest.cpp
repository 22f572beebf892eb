#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"

#include "OutlineFixtures.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace outlinefix;

namespace {

/// The square (0,0) (0,10) (10,10) (10,0) as one closed Linear curve, with a corner
/// treatment on the anchor at (0, 10).
CompositeCurve2 SquareWithCorner(int16_t corner, double radius, int32_t cornerIndex = 1) {
    CompositeCurve2 square = Outline({Linear({{0, 0}, {0, 10}, {10, 10}, {10, 0}, {0, 0}})});
    CurvePoint& point = square.curves[0].PointAt(cornerIndex);
    point.pCornerType = corner;
    point.pCornerRadius = radius;
    if (cornerIndex == 0) {
        CurvePoint& twin = square.curves[0].PointAt(4);
        twin.pCornerType = corner;
        twin.pCornerRadius = radius;
    }
    square.pointModification = 1;
    return square;
}

}  // namespace

TEST(CornerTreatment, ConvertToBezierMakesStraightSegments) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {0, 10}, {10, 10}})});
    outline.curves[0].PointAt(1).pCornerType = CurvePoint::BEVEL;
    outline.ConvertToBezier();
    ASSERT_EQ(outline.curves.Count(), 2);
    ExpectCurve(outline.curves[0], {{0, 0}, Hf(0, 0), Hf(0, 10), {0, 10}});
    ExpectCurve(outline.curves[1], {{0, 10}, Hf(0, 10), Hf(10, 10), {10, 10}});
    EXPECT_EQ(outline.curves[0].PointAt(0).pPointTightness, 0.0);
    EXPECT_EQ(outline.curves[0].PointAt(3).pCornerType, CurvePoint::BEVEL);
    EXPECT_EQ(outline.curves[0].PointAt(2).pCornerType, CurvePoint::NONE);
    EXPECT_TRUE(outline.curves[0].IsAttachedTail());
    EXPECT_TRUE(outline.curves[1].IsAttachedHead());
}

// The corner at (0, 10) joins the edge coming up from (0, 0) and the edge going right to
// (10, 10); cut points lie r along each edge, so all expected points follow by hand.
TEST(CornerTreatment, SquareCornerCutPoints) {
    struct Case {
        const char* name;
        int16_t corner;
        double radius;
        std::initializer_list<P> cornerCurve;  // the inserted curve
    };
    const Case cases[] = {
        {"bevel r 2", CurvePoint::BEVEL, 2, {{0, 8}, Hf(0, 8), Hf(2, 10), {2, 10}}},
        {"round r 2", CurvePoint::ROUND, 2, {{0, 8}, Hf(0, 9), Hf(1, 10), {2, 10}}},
        {"bevel r 4", CurvePoint::BEVEL, 4, {{0, 6}, Hf(0, 6), Hf(4, 10), {4, 10}}},
        {"radius past the far anchor", CurvePoint::BEVEL, 15, {{0, 0}, Hf(0, 0), Hf(10, 10), {10, 10}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CompositeCurve2 square = SquareWithCorner(c.corner, c.radius);
        ASSERT_TRUE(square.BuildModifiedCurves());
        const Curve2Array& modified = square.modifiedCurves;
        ASSERT_EQ(modified.Count(), 5);  // four edges and the corner curve
        ExpectCurve(modified[1], c.cornerCurve, 1e-9);
        // The neighbouring edges now end and start at the cut points.
        const P& b = *c.cornerCurve.begin();
        const P& a = *(c.cornerCurve.end() - 1);
        ExpectAt(modified[0].PointAt(3), b.x, b.y);
        ExpectAt(modified[0].PointAt(2), b.x, b.y);
        ExpectAt(modified[2].PointAt(0), a.x, a.y);
        ExpectAt(modified[2].PointAt(1), a.x, a.y);
        // The edited curves are untouched.
        ExpectAt(square.curves[0].PointAt(1), 0, 10, 0.0);
        EXPECT_EQ(square.closed & 1, 1);
        EXPECT_TRUE(modified[1].IsAttachedHead());
        EXPECT_TRUE(modified[1].IsAttachedTail());
    }
}

TEST(CornerTreatment, Round2GivesSmoothHandlesAlongTheNeighbourLine) {
    CompositeCurve2 square = SquareWithCorner(CurvePoint::ROUND2, 2);
    ASSERT_TRUE(square.BuildModifiedCurves());
    const Curve2Array& modified = square.modifiedCurves;
    ASSERT_EQ(modified.Count(), 4);  // nothing is cut
    // The anchors before and after (0, 10) are (0, 0) and (10, 10): handles of length 2
    // along their diagonal.
    const double s = 2 / std::sqrt(2.0);
    ExpectAt(modified[1].PointAt(0), 0, 10);
    ExpectAt(modified[1].PointAt(1), s, 10 + s, 1e-12);
    ExpectAt(modified[0].PointAt(2), -s, 10 - s, 1e-12);
}

TEST(CornerTreatment, FirstAnchorOfClosedOutlineIsTreatedAgainstTheLastCurve) {
    CompositeCurve2 square = SquareWithCorner(CurvePoint::BEVEL, 2, 0);
    ASSERT_TRUE(square.BuildModifiedCurves());
    const Curve2Array& modified = square.modifiedCurves;
    ASSERT_EQ(modified.Count(), 5);
    // The corner curve goes in front; it runs from the last edge (10,0)->(0,0) to the first.
    ExpectCurve(modified[0], {{2, 0}, Hf(2, 0), Hf(0, 2), {0, 2}});
    ExpectAt(modified[4].PointAt(3), 2, 0);
}

TEST(CornerTreatment, OpenOutlineEndsAreNotTreated) {
    CompositeCurve2 open = Outline({Linear({{0, 0}, {0, 10}, {10, 10}})});
    for (int i = 0; i < 3; ++i) {
        open.curves[0].PointAt(i).pCornerType = CurvePoint::BEVEL;
        open.curves[0].PointAt(i).pCornerRadius = 1;
    }
    open.pointModification = 1;
    ASSERT_TRUE(open.BuildModifiedCurves());
    EXPECT_EQ(open.modifiedCurves.Count(), 3);  // two edges and the inner corner only
    ExpectAt(open.modifiedCurves[0].PointAt(0), 0, 0);
    ExpectAt(open.modifiedCurves[2].PointAt(3), 10, 10);
}

TEST(CornerTreatment, SwitchedOffLeavesModifiedListEmpty) {
    CompositeCurve2 square = SquareWithCorner(CurvePoint::BEVEL, 2);
    square.modifiedCurves.Append(Curve2());
    square.pointModification = 0;
    EXPECT_FALSE(square.BuildModifiedCurves());
    EXPECT_EQ(square.modifiedCurves.Count(), 0);
}

TEST(AutoHandles, HandlesFollowTheNeighbourAnchors) {
    const double t = CurvePoint::kDefaultTightness;
    CompositeCurve2 open =
        Outline({Bezier({{0, 0}, Hf(0, 0), Hf(1, 1), {1, 1}}), Bezier({{1, 1}, Hf(1, 1), Hf(2, 0), {2, 0}})});
    EXPECT_TRUE(open.ApplyAutoHandles());
    const double chord = std::sqrt(2.0);
    // Free start: along its own chord.
    ExpectAt(open.curves[0].PointAt(1), t, t, 1e-12);
    // The joint at (1, 1): both handles along (2,0) - (0,0).
    ExpectAt(open.curves[1].PointAt(1), 1 + chord * t, 1, 1e-12);
    ExpectAt(open.curves[0].PointAt(2), 1 - chord * t, 1, 1e-12);
    // Free end: back along its own chord.
    ExpectAt(open.curves[1].PointAt(2), 2 - t, t, 1e-12);
}

TEST(AutoHandles, ConvertedLinearOutlineKeepsHandlesOnAnchors) {
    CompositeCurve2 outline = Outline({Linear({{0, 0}, {0, 10}, {10, 10}})});
    EXPECT_TRUE(outline.ApplyAutoHandles());
    ASSERT_EQ(outline.curves.Count(), 2);
    ExpectCurve(outline.curves[0], {{0, 0}, Hf(0, 0), Hf(0, 10), {0, 10}});
    ExpectCurve(outline.curves[1], {{0, 10}, Hf(0, 10), Hf(10, 10), {10, 10}});
}

TEST(Mirror, OpenProfileBecomesClosedSymmetricOutline) {
    CompositeCurve2 profile = Outline({Linear({{5, 0}, {5, 10}})});
    profile.BuildMirroredCurves(false);
    EXPECT_EQ(profile.mirror, 1);
    const Curve2Array& m = profile.mirroredCurves;
    ASSERT_EQ(m.Count(), 4);
    // The handles at the source's two ends are broken so that the bridges can kink there.
    ExpectCurve(m[0], {{5, 0}, Hb(5, 0), Hb(5, 10), {5, 10}});
    ExpectCurve(m[1], {{5, 10}, Hb(2.5, 10), Hb(-2.5, 10), {-5, 10}});
    ExpectCurve(m[2], {{-5, 10}, Hb(-5, 10), Hb(-5, 0), {-5, 0}});
    ExpectCurve(m[3], {{-5, 0}, Hb(-2.5, 0), Hb(2.5, 0), {5, 0}});
    for (const Curve2& curve : m) {
        EXPECT_TRUE(curve.IsAttachedHead());
        EXPECT_TRUE(curve.IsAttachedTail());
    }
    // The edited curves stay as drawn.
    EXPECT_EQ(profile.curves[0].type, Curve2::Linear);
}

TEST(Mirror, EmptyOutlineStillTurnsMirrorOn) {
    CompositeCurve2 empty;
    empty.BuildMirroredCurves(false);
    EXPECT_EQ(empty.mirror, 1);
    EXPECT_EQ(empty.mirroredCurves.Count(), 0);
}

TEST(OutlinePipeline, FlattenUsesTheModifiedCurves) {
    InputProfile2 profile;
    profile.outlines.Append(SquareWithCorner(CurvePoint::BEVEL, 2));
    profile.pointModification = 1;
    Shape2DB geometry;
    ASSERT_EQ(profile.FlattenAdaptive(true, false, 0.01, 30, geometry), 0);
    ASSERT_EQ(geometry.PolygonCount(), 1);
    // The bevel's two cut points are among the polygon's vertices; the corner is not.
    bool sawB = false;
    bool sawCorner = false;
    for (int32_t i = 0; i < geometry.VertexCount(); ++i) {
        const Point2& v = geometry.Vertex(i);
        sawB |= std::fabs(v.x) < 1e-9 && std::fabs(v.y - 8) < 1e-9;
        sawCorner |= std::fabs(v.x) < 1e-9 && std::fabs(v.y - 10) < 1e-9;
    }
    EXPECT_TRUE(sawB);
    EXPECT_FALSE(sawCorner);
    EXPECT_TRUE(profile.ApplyPointModifications());
    profile.pointModification = 0;
    EXPECT_FALSE(profile.ApplyPointModifications());
}
