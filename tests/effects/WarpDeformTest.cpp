/*
 * Warps small sets of points and compares the result with positions that follow from plain
 * geometry: circles, rotations, scalings and waves. Warped does the usual round trip: it builds
 * equal source and target meshes, applies one warp and reads the target back. Tests about chains,
 * pivots or uneven meshes call ApplyWarp themselves, because they need the list of matrices per
 * vertex, which carries local warps from one call to the next. The last test feeds in extreme
 * settings and asks only for finite vertices.
 */
#include "effects/WarpInstance.h"
#include "effects/WarpUnit.h"

#include "mesh/PackedObjDB.h"
#include "foundation/Matrix4.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kPi = 3.14159265358979;

Matrix4 Identity() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

// Adds the points in order, so vertex i belongs to points[i]. Coordinates are narrowed from double
// to float here, which is why most comparisons need a tolerance.
PackedObjDB MeshOf(const std::vector<Point3>& points) {
    PackedObjDB mesh;
    for (const Point3& p : points)
        mesh.AddPackedVertex(Float3{float(p.x), float(p.y), float(p.z)}, Float2{}, Float3{});
    return mesh;
}

Point3 At(const PackedObjDB& mesh, int i) { return mesh.Vertex(i); }

// A warp with the given style and axis; every other setting is the default.
WarpInstance Warp(WarpStyle style, int32_t axis, double amount) {
    WarpInstance w;
    w.style = int32_t(style);
    w.axis = axis;
    w.amount = amount;
    return w;
}

// Applies one warp to the points (a fresh chain) and answers the warped points.
std::vector<Point3> Warped(const WarpInstance& w, const std::vector<Point3>& points, const WarpUnit& unit = WarpUnit()) {
    // The source keeps the unwarped points to compute from while the target receives the result.
    // The matrix list starts empty, so no earlier warp has a part in it.
    const PackedObjDB source = MeshOf(points);
    PackedObjDB target = MeshOf(points);
    std::vector<Matrix4> perVertex;
    const Point3 pivot;
    unit.ApplyWarp(w, target, source, perVertex, Identity(), Identity(), &pivot);
    std::vector<Point3> result;
    for (int i = 0; i < target.VertexCount(); ++i) result.push_back(At(target, i));
    return result;
}

// The tolerance holds for each coordinate separately, not for the distance. Callers pass 0 where a
// vertex must be exactly unchanged.
void ExpectNear(const Point3& actual, const Point3& expected, double tolerance) {
    EXPECT_NEAR(actual.x, expected.x, tolerance);
    EXPECT_NEAR(actual.y, expected.y, tolerance);
    EXPECT_NEAR(actual.z, expected.z, tolerance);
}

double Length(const Point3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// Positions are stored as floats: a few float steps of values near 300.
constexpr double kFloatTolerance = 1e-3;

}  // namespace

TEST(WarpDeform, PointTable) {
    struct Case {
        const char* name;
        WarpStyle style;
        int32_t axis;
        double amount;
        double limits;
        double extents;  ///< left = right = top = bottom when not 0
        Point3 from;
        Point3 to;
        double tolerance;
    };
    // Radius of a half turn over 100: 100 / pi, so (100, 0, 0) rolls to (0, 200 / pi, 0).
    const double j = 100.0 / kPi;
    // Fold at amount 100 turns by 90 degrees, so (10, 5) becomes (-5, 10), and the side with
    // negative x turns the other way. Twist at 100 reaches 180 degrees at the limit 200, so x =
    // 100 gets 90. Flatten at -50 scales y from 1 at x = -100 down to 0.5 at x = 100, so x = 0
    // gets 0.75 and 10 becomes 7.5; at -150 the scale would turn negative and is held at 0. Taper
    // scales z in the same way.
    const Case cases[] = {
        {"bend half turn", WarpStyle::BendFromCenter, 3, 100, 300, 100, {100, 0, 0}, {0, 2 * j, 0}, 0.01},
        {"bend keeps centre", WarpStyle::BendFromCenter, 3, 100, 300, 100, {0, 0, 0}, {0, 0, 0}, 1e-9},
        {"bend quarter turn", WarpStyle::BendFromCenter, 3, 100, 300, 100, {50, 0, 0}, {j, j, 0}, 0.01},
        {"bend beyond limits runs straight", WarpStyle::BendFromCenter, 3, 100, 50, 100, {80, 0, 0}, {j, j + 30, 0},
         0.01},
        {"bend one side skips y >= 0", WarpStyle::BendOneSide, 1, 100, 300, 100, {10, 40, 5}, {10, 40, 5}, 1e-9},
        {"fold +90", WarpStyle::FoldFromCenter, 3, 100, 300, 0, {10, 5, 0}, {-5, 10, 0}, 1e-4},
        {"fold -90", WarpStyle::FoldFromCenter, 3, 100, 300, 0, {-10, 5, 0}, {5, 10, 0}, 1e-4},
        {"fold one side", WarpStyle::FoldOneSide, 3, 100, 300, 0, {-10, 5, 0}, {-10, 5, 0}, 1e-9},
        {"twist 90", WarpStyle::TwistFromCenter, 1, 100, 200, 0, {100, 10, 0}, {100, 0, 10}, 1e-4},
        {"twist 180", WarpStyle::TwistFromCenter, 1, 100, 200, 0, {300, 10, 0}, {300, -10, 0}, 1e-4},
        {"twist leaves centre", WarpStyle::TwistFromCenter, 1, 100, 200, 0, {0, 10, 0}, {0, 10, 0}, 1e-9},
        {"twist one side skips x <= 0", WarpStyle::TwistOneSide, 1, 100, 200, 0, {-50, 10, 0}, {-50, 10, 0}, 1e-9},
        {"bulge outward", WarpStyle::Bulge, 3, 10, 100, 100, {200, 0, 0}, {210, 0, 0}, 1e-4},
        {"bulge beyond limits", WarpStyle::Bulge, 3, 10, 100, 100, {200, 0, 100}, {200, 0, 100}, 1e-9},
        {"bulge on axis", WarpStyle::Bulge, 3, 10, 100, 100, {0, 0, 50}, {0, 0, 50}, 1e-9},
        {"flatten start", WarpStyle::Flatten, 1, -50, 100, 0, {-100, 10, 5}, {-100, 10, 5}, 1e-5},
        {"flatten at x = 0", WarpStyle::Flatten, 1, -50, 100, 0, {0, 10, 5}, {0, 7.5, 5}, 1e-5},
        {"flatten beyond limits", WarpStyle::Flatten, 1, -50, 100, 0, {150, 10, 5}, {150, 5, 5}, 1e-5},
        {"flatten never below 0", WarpStyle::Flatten, 1, -150, 100, 0, {100, 10, 5}, {100, 0, 5}, 1e-5},
        {"taper scales both", WarpStyle::Taper, 1, -50, 100, 0, {0, 10, 4}, {0, 7.5, 3}, 1e-5},
        {"linear wave crest", WarpStyle::LinearWave, 2, 10, 300, 0, {25, 0, 0}, {25, -10, 0}, 1e-4},
        {"linear wave node", WarpStyle::LinearWave, 2, 10, 300, 0, {50, 0, 0}, {50, 0, 0}, 1e-4},
        {"linear wave hard edge", WarpStyle::LinearWave, 2, 10, 300, 0, {325, 0, 0}, {325, 0, 0}, 1e-9},
        {"radial wave hard edge", WarpStyle::RadialWave, 3, 10, 300, 0, {0, 325, 0}, {0, 325, 0}, 1e-9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WarpInstance w = Warp(c.style, c.axis, c.amount);
        // What happens past the limits depends on the style. A bend with limits 50 makes its
        // quarter turn and runs on straight for the other 30 of x = 80; twist and flatten hold
        // their last value. Bulge and the waves leave the point alone: 325 is three wave lengths
        // of 100 plus a quarter, so without the cut it would sit on a crest.
        w.limits = c.limits;
        // The four extents are set for each row, also to 0.
        w.extentLeft = w.extentRight = w.extentTop = w.extentBottom = c.extents;
        // The rows with tolerance 1e-9 are ones where the point must not move; the others leave
        // room for rounding to float.
        ExpectNear(Warped(w, {c.from})[0], c.to, c.tolerance);
    }
}

TEST(WarpDeform, BendKeepsArcLengthAlongItsAxis) {
    // Points along x roll onto a circle of radius 100 / pi about (0, 100 / pi, 0), each at
    // its own distance along the arc (the ends at +-100 meet at the top).
    WarpInstance w = Warp(WarpStyle::BendFromCenter, 3, 100);
    // An extent of 100 at amount 100 gives half a turn on each side, which sets the radius of 100
    // / pi.
    w.extentLeft = w.extentRight = 100;
    std::vector<Point3> points;
    // Stops at +-95. At +-100 both ends reach the top of the circle, where atan2 jumps between pi
    // and -pi and the angle would lose its sign.
    for (int i = -19; i <= 19; ++i) points.push_back(Point3{i * 5.0, 0.0, 0.0});
    const std::vector<Point3> bent = Warped(w, points);
    const double radius = 100.0 / kPi;
    for (size_t i = 0; i < bent.size(); ++i) {
        SCOPED_TRACE(points[i].x);
        EXPECT_NEAR(Length(bent[i] - Point3{0, radius, 0}), radius, kFloatTolerance);
        // The angle seen from the circle's centre, measured from straight down.
        const double angle = std::atan2(bent[i].x, radius - bent[i].y);
        // Angle times radius is the length of the arc, which must equal the original x: for x = 50
        // the angle is pi / 2, and pi / 2 * 100 / pi = 50.
        EXPECT_NEAR(angle * radius, points[i].x, 1e-2);
    }
}

TEST(WarpDeform, TwistAngleGrowsLinearlyAlongTheAxis) {
    WarpInstance w = Warp(WarpStyle::TwistFromCenter, 1, 100);
    w.limits = 200;
    std::vector<Point3> points;
    // The points stay within the limits of 200, where the angle still grows. The largest one is
    // 0.9 * 180 = 162 degrees, so atan2 does not wrap round.
    for (int i = -9; i <= 9; ++i) points.push_back(Point3{i * 20.0, 10.0, 0.0});
    const std::vector<Point3> twisted = Warped(w, points);
    for (size_t i = 0; i < twisted.size(); ++i) {
        SCOPED_TRACE(points[i].x);
        EXPECT_NEAR(twisted[i].x, points[i].x, 1e-9);
        const double degrees = std::atan2(twisted[i].z, twisted[i].y) * 180.0 / kPi;
        // 180 degrees spread over the limit of 200 make 0.9 degrees per unit of x.
        EXPECT_NEAR(degrees, 0.9 * points[i].x, 1e-3);
    }
}

TEST(WarpDeform, SphereStylesPutEveryVertexOnTheSphere) {
    // A grid over the default 400 x 300 area, wrapped at full amount onto the sphere of
    // radius 2 x Limits about the warp centre.
    std::vector<Point3> grid;
    // Gives 9 x 7 points in the plane z = 0, among them the corners and the centre.
    for (int i = 0; i <= 8; ++i)
        for (int k = 0; k <= 6; ++k) grid.push_back(Point3{-200.0 + 50.0 * i, -150.0 + 50.0 * k, 0.0});
    for (WarpStyle style : {WarpStyle::Spherify, WarpStyle::Spherify800x600, WarpStyle::SpherifyCustom}) {
        SCOPED_TRACE(int(style));
        WarpInstance w = Warp(style, WarpInstance::kAxisZ, 100);
        w.limits = 50;
        // The custom size equals the size of the grid.
        w.spherifyCustomWidth = 400;
        w.spherifyCustomHeight = 300;
        // Checks the distance from the centre alone, 2 * 50 = 100, and not where on the sphere a
        // vertex lands.
        for (const Point3& p : Warped(w, grid)) EXPECT_NEAR(Length(p), 100.0, 1e-3);
    }
}

TEST(WarpDeform, RippleNeedsPropagationAndWaveLengthZeroDoesNothing) {
    // The first point would sit on a crest of the plain wave, as in the table, so its staying in
    // place shows that the warp was held back.
    const std::vector<Point3> points{{25, 0, 0}, {-40, 3, 0}, {120, 0, 7}};
    WarpInstance ripple = Warp(WarpStyle::LinearWave, 2, 10);
    ripple.useRippleControls = true;
    WarpInstance flat = Warp(WarpStyle::LinearWave, 2, 10);
    // The phase is a position divided by the wave length, so 0 has to be handled as no wave.
    flat.waveLength = 0;
    for (const WarpInstance* w : {&ripple, &flat}) {
        const std::vector<Point3> result = Warped(*w, points);
        for (size_t i = 0; i < points.size(); ++i) ExpectNear(result[i], points[i], 1e-9);
    }
    // The train's front at 4 wave lengths passes the point (300 + 25 along the ripple).
    ripple.propagation = 4;
    // Asks only that the point moves clearly, not where it ends up.
    EXPECT_GT(Length(Warped(ripple, {{25, 0, 0}})[0] - Point3{25, 0, 0}), 1.0);
}

TEST(WarpDeform, NoneAndZeroAmountLeaveTheListEmpty) {
    const PackedObjDB source = MeshOf({{1, 2, 3}});
    for (const WarpInstance& w : {Warp(WarpStyle::None, 2, 50), Warp(WarpStyle::BendFromCenter, 2, 0)}) {
        PackedObjDB target = MeshOf({{1, 2, 3}});
        std::vector<Matrix4> perVertex;
        WarpUnit().ApplyWarp(w, target, source, perVertex, Identity(), Identity(), nullptr);
        // A warp that does nothing returns before it fills the list, whereas a real one leaves one
        // matrix per vertex.
        EXPECT_TRUE(perVertex.empty());
        ExpectNear(At(target, 0), {1, 2, 3}, 0.0);
    }
}

TEST(WarpDeform, LocalWarpsComposeFromTheSourceGlobalWarpsFromTheTarget) {
    const std::vector<Point3> points{{40, 0, 0}, {-70, 10, 0}, {5, -5, 5}};
    WarpInstance bend = Warp(WarpStyle::BendFromCenter, 3, 60);
    WarpInstance fold = Warp(WarpStyle::FoldFromCenter, 3, 30);
    const std::vector<Point3> afterBend = Warped(bend, points);

    // Local: the second warp computes from the source and multiplies onto the list.
    const PackedObjDB source = MeshOf(points);
    PackedObjDB target = MeshOf(points);
    std::vector<Matrix4> perVertex;
    const WarpUnit unit;
    // Both calls share one list. The bend fills it and the fold multiplies onto it, so afterwards
    // each matrix takes a source point straight to its final place.
    unit.ApplyWarp(bend, target, source, perVertex, Identity(), Identity(), nullptr);
    unit.ApplyWarp(fold, target, source, perVertex, Identity(), Identity(), nullptr);
    ASSERT_EQ(perVertex.size(), points.size());
    for (size_t i = 0; i < points.size(); ++i) {
        Point3 fromList;
        // The matrix is applied to the original point, not to the bent one, because it already
        // contains both warps.
        TransformPoint3(fromList, perVertex[i], points[i]);
        ExpectNear(At(target, int(i)), fromList, kFloatTolerance);
        // The fold turns by +-27 degrees by the side of the source point, not the bent one.
        const double turn = (points[i].x >= 0 ? 27.0 : -27.0) * kPi / 180.0;
        // Turns the bent point about the z axis, which shows the order of the chain: bend first,
        // fold second. The 27 degrees are 30 percent of the 90 that a fold makes at amount 100.
        const Point3 folded{afterBend[i].x * std::cos(turn) - afterBend[i].y * std::sin(turn),
                            afterBend[i].x * std::sin(turn) + afterBend[i].y * std::cos(turn), afterBend[i].z};
        ExpectNear(At(target, int(i)), folded, kFloatTolerance);
    }

    // Global: a bend applied twice bends the bent mesh again.
    bend.globLoc = WarpInstance::kGlobal;
    PackedObjDB twice = MeshOf(points);
    std::vector<Matrix4> unused;
    // The unwarped source is passed both times, but a global warp computes from the target, so the
    // second call starts from the bent points.
    unit.ApplyWarp(bend, twice, source, unused, Identity(), Identity(), nullptr);
    unit.ApplyWarp(bend, twice, source, unused, Identity(), Identity(), nullptr);
    EXPECT_EQ(unused.size(), points.size());
    // The global warp's effect is already in the target's vertices. Identity matrices keep the
    // list at full size without applying that effect again.
    for (const Matrix4& m : unused) EXPECT_TRUE(m.IsIdentity());
    const std::vector<Point3> again = Warped(bend, afterBend);
    for (size_t i = 0; i < points.size(); ++i) ExpectNear(At(twice, int(i)), again[i], kFloatTolerance);
}

TEST(WarpDeform, PositionWarpMovesTheObjectAsAWhole) {
    const std::vector<Point3> points{{0, 0, 0}, {30, 5, 0}, {-20, 0, 9}};
    const PackedObjDB source = MeshOf(points);
    PackedObjDB target = MeshOf(points);
    WarpInstance w = Warp(WarpStyle::BendFromCenter, 3, 100);
    w.whatToWarp = WarpInstance::kWarpPos;
    w.extentLeft = w.extentRight = 100;
    const Point3 pivot{50, 0, 0};
    std::vector<Matrix4> perVertex;
    WarpUnit().ApplyWarp(w, target, source, perVertex, Identity(), Identity(), &pivot);
    // The first vertex sets the shift and the others must show the same one, so the object moves
    // without bending or turning. Going by the quarter turn in the table, the pivot goes from (50,
    // 0, 0) to about (31.8, 31.8, 0), which is some 36.7 away.
    const Point3 shift = At(target, 0) - points[0];
    EXPECT_GT(Length(shift), 10.0);
    for (size_t i = 0; i < points.size(); ++i) ExpectNear(At(target, int(i)) - points[i], shift, kFloatTolerance);
    // Without a pivot such a warp has nothing to follow.
    PackedObjDB untouched = MeshOf(points);
    WarpUnit().ApplyWarp(w, untouched, source, perVertex, Identity(), Identity(), nullptr);
    ExpectNear(At(untouched, 1), points[1], 0.0);
}

TEST(WarpDeform, BadSettingsGiveNoNaNVertices) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Setting {
        const char* name;
        double amount, limits, smoothing, waveLength, customSize;
    };
    // Each row breaks a different guard. NaN compares unequal to 0, so a check for amount 0 does
    // not catch it, and a wave length of 1e-300 likewise passes a check for 0 but makes the
    // quotient enormous.
    const Setting settings[] = {
        {"NaN amount", nan, 300, 0, 100, 800},
        {"infinite limits", 50, inf, 0, 100, 800},
        {"huge amount", 1e300, 300, 0, 100, 800},
        {"huge limits", 50, 1e300, 0.5, 1e-300, 800},
        {"zero limits", 50, 0, 0, 100, 800},
        {"zero smoothing beyond limits", 50, 10, 0, 100, 800},
        {"zero custom sphere", 100, 50, 0, 100, 0},
        {"negative smoothing", 50, 100, -3, 100, 800},
    };
    std::vector<Point3> points;
    for (int i = -4; i <= 4; ++i) points.push_back(Point3{i * 60.0, i * 45.0 - 10, i * 7.0});
    // The origin lies on every axis, where a direction away from the axis has no length to be
    // divided by.
    points.push_back(Point3{});
    for (const Setting& s : settings) {
        // Runs 17 styles on 3 axes with and without ripple for each of the 8 settings, 816 warps
        // in all; the trace names the one that failed.
        for (int style = 1; style <= 17; ++style) {
            for (int axis = 1; axis <= 3; ++axis) {
                for (bool ripple : {false, true}) {
                    SCOPED_TRACE(testing::Message() << s.name << " style " << style << " axis " << axis << " ripple " << ripple);
                    WarpInstance w = Warp(WarpStyle(style), axis, s.amount);
                    w.limits = s.limits;
                    w.smoothing = s.smoothing;
                    w.waveLength = s.waveLength;
                    // A ripple without propagation does nothing, so without this value the ripple
                    // runs would test nothing.
                    w.propagation = 1.5;
                    w.useRippleControls = ripple;
                    w.spherifyCustomWidth = w.spherifyCustomHeight = s.customSize;
                    // Vertices are stored as floats, so a result that is finite as a double but
                    // beyond the float range fails here as well.
                    for (const Point3& p : Warped(w, points))
                        ASSERT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z));
                }
            }
        }
    }
    // An empty mesh and a mesh with a vertex the source lacks.
    PackedObjDB empty;
    std::vector<Matrix4> perVertex;
    WarpUnit().ApplyWarp(Warp(WarpStyle::Spherify, 2, 100), empty, empty, perVertex, Identity(), Identity(), nullptr);
    EXPECT_EQ(empty.VertexCount(), 0);
    PackedObjDB longer = MeshOf({{1, 1, 1}, {2, 2, 2}});
    // The target has two vertices and the source one. The second has no source point to compute
    // from and must stay exactly where it was.
    WarpUnit().ApplyWarp(Warp(WarpStyle::TwistFromCenter, 1, 100), longer, MeshOf({{1, 1, 1}}), perVertex, Identity(),
                         Identity(), nullptr);
    ExpectNear(At(longer, 1), {2, 2, 2}, 0.0);
}
