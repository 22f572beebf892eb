/*
 * Compares curve evaluation, normals, easing lookups and measured lengths with results obtained in
 * another way: hand calculation, the Bernstein form or very fine sampling. MakeCurve updates the
 * length of each curve it builds, because a parameter on a Linear curve is a fraction of that
 * stored length. Cubic serves as the independent reference for Bezier curves. The last test puts
 * such curves into a CompositeCurve2, where fractions run over the summed length of its curves.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

Curve2 MakeCurve(int16_t type, std::vector<Point2> at) {
    Curve2 curve;
    curve.type = type;
    for (const Point2& p : at)
        curve.AppendPoint(p.x, p.y);
    // This has to come after the last point is appended, since the length covers the points
    // present at the time of the call.
    curve.UpdateLength();
    return curve;
}

// The cubic in Bernstein form, written out independently of the evaluator.
Point2 Cubic(const Point2 (&c)[4], double t) {
    const double u = 1 - t;
    // The four weights add up to 1 for any t, so the formula also holds slightly outside 0 to 1,
    // where the difference quotient below needs it.
    const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
    return {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
            b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
}

} // namespace

TEST(CurveEvaluation, LinearPointsAndNormals) {
    const Curve2 straight = MakeCurve(Curve2::Linear, {{0, 0}, {10, 0}});
    const Curve2 doubled = MakeCurve(Curve2::Linear, {{0, 0}, {0, 0}, {10, 0}});
    // The length is 3 + 4 = 7, so parameter 5/7 is 5 units along: 3 on the first segment and 2 up
    // the second, which gives (3, 2). The direction (0, 1) turned left is the normal (-1, 0).
    const Curve2 bent = MakeCurve(Curve2::Linear, {{0, 0}, {3, 0}, {3, 4}});
    struct Case {
        const char* name;
        const Curve2* curve;
        double t;
        Point2 point;
        bool normalWritten;
        Point2 normal;
    };
    // A negative parameter extends the first segment backwards: -0.5 of length 10 gives x = -5. A
    // parameter well past the end is not extended; it returns the origin and leaves the normal
    // alone.
    const Case kCases[] = {
        {"quarter way", &straight, 0.25, {2.5, 0}, true, {0, 1}},
        {"zero-length first segment skipped", &doubled, 0.0, {0, 0}, true, {0, 1}},
        {"second segment of a corner", &bent, 5.0 / 7.0, {3, 2}, true, {-1, 0}},
        {"backwards past the start", &straight, -0.5, {-5, 0}, true, {0, 1}},
        {"far beyond the end", &straight, 1.5, {0, 0}, false, {7, 7}},
        // The end by rounding only: the stored length times a parameter just above 1.
        {"end overshot by rounding", &bent, std::nextafter(1.0, 2.0), {3, 4}, true, {-1, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // No unit normal has the value (7, 7), so finding it afterwards shows that Evaluate did
        // not write the normal.
        Point2 normal{7, 7};
        const Point2 p = c.curve->Evaluate(c.t, &normal);
        EXPECT_NEAR(p.x, c.point.x, 1e-12);
        EXPECT_NEAR(p.y, c.point.y, 1e-12);
        EXPECT_NEAR(normal.x, c.normal.x, 1e-12);
        EXPECT_NEAR(normal.y, c.normal.y, 1e-12);
    }
    // A curve of type Empty has nothing to evaluate: it returns the origin and does not touch the
    // caller's normal.
    Curve2 empty;
    empty.type = Curve2::Empty;
    Point2 untouched{7, 7};
    const Point2 p = empty.Evaluate(0.5, &untouched);
    EXPECT_EQ(p, (Point2{0, 0}));
    EXPECT_EQ(untouched, (Point2{7, 7}));
}

TEST(CurveEvaluation, BezierMatchesBernsteinForm) {
    const Point2 control[4] = {{0, 0}, {1, 3}, {4, 3}, {6, -1}};
    const Curve2 curve = MakeCurve(Curve2::Bezier, {control[0], control[1], control[2], control[3]});
    for (double t : {0.0, 0.1, 0.37, 0.5, 0.81, 1.0}) {
        SCOPED_TRACE(t);
        Point2 normal;
        const Point2 p = curve.Evaluate(t, &normal);
        const Point2 expected = Cubic(control, t);
        EXPECT_NEAR(p.x, expected.x, 1e-12);
        EXPECT_NEAR(p.y, expected.y, 1e-12);
        // The normal is the unit derivative turned left: compare with a central difference.
        const Point2 ahead = Cubic(control, t + 1e-6);
        const Point2 behind = Cubic(control, t - 1e-6);
        const double dx = ahead.x - behind.x, dy = ahead.y - behind.y, len = std::hypot(dx, dy);
        // The difference quotient is itself an approximation, so the normal gets a wider tolerance
        // than the point.
        EXPECT_NEAR(normal.x, -dy / len, 1e-6);
        EXPECT_NEAR(normal.y, dx / len, 1e-6);
    }
    // A handle on its anchor leaves no tangent: the chord gives the normal.
    const Curve2 flat = MakeCurve(Curve2::Bezier, {{0, 0}, {0, 0}, {1, 1}, {1, 1}});
    Point2 normal;
    // The first handle lies on the start point, so the derivative at 0 vanishes. The chord runs
    // along (1, 1), and turned left and scaled to unit length it gives (-√0.5, √0.5).
    flat.Evaluate(0.0, &normal);
    EXPECT_NEAR(normal.x, -std::sqrt(0.5), 1e-12);
    EXPECT_NEAR(normal.y, std::sqrt(0.5), 1e-12);
}

TEST(CurveEvaluation, EasingLookups) {
    // EvaluateClamped takes an x value, not a curve parameter, and searches for the point that has
    // this x. XAtY goes the other way.
    const Curve2 ease = MakeCurve(Curve2::Bezier, {{0, 0}, {0.42, 0}, {0.58, 1}, {1, 1}});
    // The curve is point-symmetric about (0.5, 0.5), so x = 0.5 has y = 0.5.
    const Point2 mid = ease.EvaluateClamped(0.5);
    EXPECT_LE(std::fabs(mid.x - 0.5), 1e-4);
    EXPECT_NEAR(mid.y, 0.5, 1e-4);
    EXPECT_NEAR(ease.XAtY(0.5), 0.5, 1e-4);
    struct Case {
        double x;
        double targetX;
    };
    // An x outside the curve is moved to the nearer end: 1.7 finds the point at x = 1, and -0.3
    // the one at x = 0.
    for (const Case& c : {Case{1.7, 1.0}, Case{-0.3, 0.0}, Case{0.2, 0.2}, Case{0.9, 0.9}}) {
        SCOPED_TRACE(c.x);
        const Point2 p = ease.EvaluateClamped(c.x);
        EXPECT_LE(std::fabs(p.x - c.targetX), 1.5e-4);
    }
    // Bisection ends also without a target it can meet.
    const Curve2 empty = MakeCurve(Curve2::Empty, {});
    EXPECT_EQ(empty.EvaluateClamped(0.5), (Point2{0, 0}));
}

TEST(CurveEvaluation, LengthsAgainstFineSampling) {
    const double k = 0.5522847498; // quarter-circle handle factor
    struct Case {
        const char* name;
        Point2 c[4];
    };
    const Case kCases[] = {
        {"quarter circle r=10", {{10, 0}, {10, 10 * k}, {10 * k, 10}, {0, 10}}},
        {"S curve", {{0, 0}, {5, 8}, {5, -8}, {10, 0}}},
        {"loop", {{0, 0}, {10, 10}, {-10, 10}, {0.5, 0}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Curve2 curve = MakeCurve(Curve2::Bezier, {c.c[0], c.c[1], c.c[2], c.c[3]});
        // The reference length is the sum of 100000 short chords taken from the Bernstein form, so
        // it does not depend on the curve's own sampling.
        double fine = 0;
        Point2 previous = c.c[0];
        for (int i = 1; i <= 100000; ++i) {
            const Point2 p = Cubic(c.c, i / 100000.0);
            fine += std::hypot(p.x - previous.x, p.y - previous.y);
            previous = p;
        }
        // The table is a polyline through its samples: shorter than the curve, by less
        // than 1% once three samples in a row fit their chord within the precision 0.1.
        EXPECT_LE(curve.length, fine + 1e-9);
        EXPECT_GT(curve.length, fine * 0.99);
        // The sample at the start has length 0 and is not stored, so 17 samples give 16 entries.
        // One refinement gives 49 samples and 48 entries, and 48 - 16 is a multiple of 32.
        EXPECT_EQ((curve.LengthTable().Count() - 16) % 32, 0); // 17 + 32k samples
        EXPECT_DOUBLE_EQ(curve.LengthTable().Last(), curve.length);
    }
    // A cusp never satisfies the chord test; the sampling stops at its cap all the same.
    Curve2 cusp = MakeCurve(Curve2::Bezier, {{0, 0}, {10, 10}, {0, 10}, {10, 0}});
    // More than 16 entries shows that the sampling was refined at least once, and the upper bound
    // shows that it came to an end.
    EXPECT_GT(cusp.LengthTable().Count(), 16);
    EXPECT_LT(cusp.LengthTable().Count(), 1000);
}

TEST(CurveEvaluation, OutlineFractions) {
    CompositeCurve2 outline;
    outline.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}, {2, 0}}));
    // The handles sit at thirds of a straight line, so this curve has length 2, the same as the
    // first one.
    outline.curves.Append(MakeCurve(Curve2::Bezier, {{2, 0}, {2 + 2.0 / 3, 0}, {2 + 4.0 / 3, 0}, {4, 0}}));
    GrowArray<double> fractions;
    outline.AnchorFractions(fractions);
    // The anchors lie at 0, 1, 2 and 4 of a total length of 4. Handles are left out, and the point
    // shared by both curves appears once.
    const double expected[] = {0, 0.25, 0.5, 1};
    ASSERT_EQ(fractions.Count(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_NEAR(fractions[i], expected[i], 1e-12);

    CompositeCurve2 twoCurves;
    twoCurves.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}}));
    twoCurves.curves.Append(MakeCurve(Curve2::Linear, {{1, 0}, {1, 3}}));
    struct Case {
        double f;
        Point2 point;
    };
    // Half of length 4 is 1 into the second curve: its parameter 1/3.
    for (const Case& c : {Case{0.5, {1, 1}}, Case{0.0, {0, 0}}, Case{-2, {0, 0}}, Case{1.0, {1, 3}},
                          Case{std::nextafter(1.0, 0.0), {1, 3}}}) {
        // Fractions below 0 are clamped to the start. The value just under 1 guards against
        // rounding that would carry the position past the last curve, where no point could be
        // found.
        SCOPED_TRACE(c.f);
        const Point2 p = twoCurves.PointAtFraction(false, c.f);
        EXPECT_NEAR(p.x, c.point.x, 1e-9);
        EXPECT_NEAR(p.y, c.point.y, 1e-9);
    }
    EXPECT_EQ(CompositeCurve2().PointAtFraction(false, 0.5), (Point2{0, 0}));
}
