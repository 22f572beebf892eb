#include "geometry2d/PolylinePointArray.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

struct XY {
    double x, y;
};

PolylinePointArray Measured(const std::vector<XY>& points) {
    PolylinePointArray polyline;
    for (const XY& p : points)
        polyline.AppendWithLength(p.x, p.y);
    return polyline;
}

Point2Array Points(const std::vector<XY>& points) {
    Point2Array array;
    for (const XY& p : points)
        array.Append(Point2{p.x, p.y});
    return array;
}

void ExpectPolyline(const PolylinePointArray& actual, const std::vector<PolylinePoint>& expected, double tolerance) {
    ASSERT_EQ(actual.Count(), int32_t(expected.size()));
    for (int32_t i = 0; i < actual.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(actual[i].x, expected[size_t(i)].x, tolerance);
        EXPECT_NEAR(actual[i].y, expected[size_t(i)].y, tolerance);
        EXPECT_NEAR(actual[i].s, expected[size_t(i)].s, tolerance);
    }
}

TEST(PolylinePointArray, ArcLengths) {
    PolylinePointArray polyline;
    for (XY p : {XY{0, 0}, XY{3, 4}, XY{3, 4}, XY{0, 0}})
        polyline.Append(PolylinePoint{p.x, p.y, -7.0});
    polyline.ComputeArcLengths();
    ExpectPolyline(polyline, {{0, 0, 0}, {3, 4, 5}, {3, 4, 5}, {0, 0, 10}}, 0.0);

    ExpectPolyline(Measured({{1, 1}, {4, 5}, {4, 5}, {4, 6}}), {{1, 1, 0}, {4, 5, 5}, {4, 5, 5}, {4, 6, 6}}, 0.0);

    // A sub-polyline measures again from its first point; a copied range keeps its s.
    const PolylinePointArray line = Measured({{0, 0}, {1, 0}, {1, 2}, {4, 6}, {4, 7}});
    ExpectPolyline(line.SubPolyline(1, 3), {{1, 0, 0}, {1, 2, 2}, {4, 6, 7}}, 0.0);
    ExpectPolyline(line.CopyRange(1, 3), {{1, 0, 1}, {1, 2, 3}, {4, 6, 8}}, 0.0);
    EXPECT_EQ(line.CopyRange(3, 9).Count(), 2);
    EXPECT_EQ(line.CopyRange(3, 2).Count(), 0);
}

TEST(PolylinePointArray, DecimateByDistance) {
    const struct {
        const char* name;
        std::vector<XY> points;
        double minDistance;
        std::vector<PolylinePoint> expected;
    } kCases[] = {
        {"measured from the last point kept", {{0, 0}, {0.5, 0}, {1.5, 0}}, 1.0, {{0, 0, 0}, {1.5, 0, 1.5}}},
        {"exactly the minimum is dropped", {{0, 0}, {1, 0}, {2.5, 0}}, 1.0, {{0, 0, 0}, {2.5, 0, 2.5}}},
        {"a run of close points", {{0, 0}, {0.004, 0}, {0.008, 0}, {0.012, 0}, {0.02, 0}}, 0.01,
         {{0, 0, 0}, {0.012, 0, 0.012}}},
        {"single point", {{3, 4}}, 1.0, {{3, 4, 0}}},
        {"empty", {}, 1.0, {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectPolyline(PolylinePointArray::DecimateByDistance(Points(c.points), c.minDistance), c.expected, 1e-15);
    }
}

TEST(PolylinePointArray, MidpointRefine) {
    ExpectPolyline(Measured({{0, 0}, {2, 0}}).MidpointRefine(), {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 0.0);
    ExpectPolyline(Measured({{0, 0}, {2, 0}}).CurveRefine(), {{0, 0, 0}, {1, 0, 1}, {2, 0, 2}}, 0.0);
    ExpectPolyline(Measured({{5, 6}}).CurveRefine(), {{5, 6, 0}}, 0.0);
    EXPECT_EQ(PolylinePointArray().CurveRefine().Count(), 0);
}

// Samples with given s (not measured) on x(s), y(s).
template <typename Fx, typename Fy>
PolylinePointArray OnFunctions(int n, double step, Fx fx, Fy fy) {
    PolylinePointArray polyline;
    for (int i = 0; i < n; ++i) {
        const double s = 2.5 + i * step + 0.1 * (i % 2);  // uneven spacing, s not starting at 0
        polyline.Append(PolylinePoint{fx(s), fy(s), s});
    }
    return polyline;
}

TEST(PolylinePointArray, CurveRefineFollowsThePolynomials) {
    // Quadratics are reproduced in every gap; cubics in the inner gaps, which use the cubic
    // through four samples (the end gaps use a quadratic).
    auto qx = [](double s) { return 1 + 2 * s - 0.5 * s * s; };
    auto qy = [](double s) { return 3 - s + 0.25 * s * s; };
    auto cx = [](double s) { return 0.1 * s * s * s - s * s + 2; };
    auto cy = [](double s) { return -0.05 * s * s * s + s; };
    const struct {
        const char* name;
        PolylinePointArray samples;
        double (*fx)(double);
        double (*fy)(double);
        bool innerOnly;
    } kCases[] = {
        {"quadratic, 3 samples", OnFunctions(3, 0.7, qx, qy), qx, qy, false},
        {"quadratic, 7 samples", OnFunctions(7, 0.7, qx, qy), qx, qy, false},
        {"cubic, 8 samples", OnFunctions(8, 0.6, cx, cy), cx, cy, true},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const PolylinePointArray refined = c.samples.CurveRefine();
        const int32_t n = c.samples.Count();
        ASSERT_EQ(refined.Count(), 2 * n - 1);
        for (int32_t k = 0; k + 1 < n; ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(refined[2 * k].x, c.samples[k].x);
            EXPECT_EQ(refined[2 * k].y, c.samples[k].y);
            if (c.innerOnly && (k == 0 || k == n - 2))
                continue;
            const double s = (c.samples[k].s + c.samples[k + 1].s) / 2;
            // Exact in arithmetic; the matrix inversion costs a few units in the last place.
            EXPECT_NEAR(refined[2 * k + 1].x, c.fx(s), 1e-9);
            EXPECT_NEAR(refined[2 * k + 1].y, c.fy(s), 1e-9);
        }
        // s is measured again along the new points.
        double s = 0;
        for (int32_t i = 0; i < refined.Count(); ++i) {
            if (i > 0)
                s += std::hypot(refined[i].x - refined[i - 1].x, refined[i].y - refined[i - 1].y);
            EXPECT_NEAR(refined[i].s, s, 1e-12);
        }
    }
}

TEST(PolylinePointArray, SubdividedCircleStaysOnTheCircle) {
    // A 270-degree arc of radius 10 sampled every 7.5 degrees. Polynomial interpolation in
    // arc length errs by about R·θ³/16 ≈ 2e-3 in the quadratic end gaps and far less inside;
    // a plain midpoint would sit R(1 - cos 3.75°) ≈ 0.021 inside the circle.
    constexpr double kRadius = 10.0;
    Point2Array arc;
    for (int i = 0; i <= 36; ++i) {
        const double angle = i * 7.5 * M_PI / 180.0;
        arc.Append(Point2{kRadius * std::cos(angle), kRadius * std::sin(angle)});
    }
    const PolylinePointArray twice = PolylinePointArray::DecimateByDistance(arc, 0.01).CurveRefine().CurveRefine();
    ASSERT_EQ(twice.Count(), 4 * 37 - 3);
    for (int32_t i = 0; i < twice.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(std::hypot(twice[i].x, twice[i].y), kRadius, 3e-3);
        if (i >= 8 && i < twice.Count() - 8) {  // away from the quadratic end gaps
            EXPECT_NEAR(std::hypot(twice[i].x, twice[i].y), kRadius, 2e-4);
        }
    }
}

TEST(PolylinePointArray, CurveRefineOfCoincidentSamplesInsertsTheMidpoint) {
    const PolylinePointArray refined = Measured({{0, 0}, {1, 0}, {1, 0}, {2, 0}}).CurveRefine();
    ASSERT_EQ(refined.Count(), 7);
    for (int32_t i = 0; i < refined.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(std::isfinite(refined[i].x) && std::isfinite(refined[i].y));
    }
    EXPECT_DOUBLE_EQ(refined[3].x, 1.0);
    EXPECT_DOUBLE_EQ(refined[3].y, 0.0);
}

TEST(PolylinePointArray, WindowSmooth) {
    const PolylinePointArray line = Measured({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}});
    const struct {
        const char* name;
        PolylinePointArray polyline;
        double width;
        std::vector<XY> expected;
    } kCases[] = {
        // Windows inside the line keep their points; near the ends they are clamped and the
        // mean moves inwards: x1 averages [0, 2.5] (1.25), x5 averages [3.5, 6] (4.75).
        {"straight, width 3", line, 3.0, {{0, 0}, {1.25, 0}, {2, 0}, {3, 0}, {4, 0}, {4.75, 0}, {6, 0}}},
        {"straight, width 1", line, 1.0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}, {6, 0}}},
        // The corner averages (0.75, 0) over [0.5, 1] and (1, 0.25) over [1, 1.5].
        {"corner", Measured({{0, 0}, {1, 0}, {1, 1}}), 1.0, {{0, 0}, {0.875, 0.125}, {1, 1}}},
        // Coincident points inside a window neither end the walk nor weigh anything: the
        // walk from point 1 crosses the empty segment 1 to reach segment 2.
        {"repeated point", Measured({{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}), 2.0,
         {{0, 0}, {1, 0}, {1, 0}, {2, 0}, {3, 0}}},
        // No width is no smoothing (it used to collapse every point onto the first).
        {"width 0", Measured({{0, 0}, {1, 0}, {1, 1}}), 0.0, {{0, 0}, {1, 0}, {1, 1}}},
        {"negative width", Measured({{0, 0}, {1, 0}, {1, 1}}), -1.0, {{0, 0}, {1, 0}, {1, 1}}},
        {"single point", Measured({{2, 2}}), 1.0, {{2, 2}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const PolylinePointArray smooth = c.polyline.WindowSmooth(c.width);
        ASSERT_EQ(smooth.Count(), int32_t(c.expected.size()));
        double s = 0;
        for (int32_t i = 0; i < smooth.Count(); ++i) {
            SCOPED_TRACE(i);
            EXPECT_NEAR(smooth[i].x, c.expected[size_t(i)].x, 1e-12);
            EXPECT_NEAR(smooth[i].y, c.expected[size_t(i)].y, 1e-12);
            if (i > 0)
                s += std::hypot(smooth[i].x - smooth[i - 1].x, smooth[i].y - smooth[i - 1].y);
            EXPECT_NEAR(smooth[i].s, s, 1e-12);
        }
    }
}

TEST(PolylinePointArray, WindowAverageClampsTheWindow) {
    const PolylinePointArray line = Measured({{1, 1}, {3, 1}, {3, 3}});
    double lo = 5.0, hi = 9.0;  // entirely beyond the end (s = 4)
    Point2 mean = line.WindowAverage(2, lo, hi);
    EXPECT_EQ(mean, (Point2{1, 1}));
    EXPECT_EQ(lo, 5.0);
    EXPECT_EQ(hi, 4.0);

    lo = -1.0;
    hi = 2.0;  // [0, 2]: the first segment, mean (2, 1)
    mean = line.WindowAverage(0, lo, hi);
    EXPECT_EQ(lo, 0.0);
    EXPECT_EQ(hi, 2.0);
    EXPECT_DOUBLE_EQ(mean.x, 2.0);
    EXPECT_DOUBLE_EQ(mean.y, 1.0);

    lo = 1.0;
    hi = 3.0;  // (2.5, 1) over [1, 2], (3, 1.5) over [2, 3]
    mean = line.WindowAverage(1, lo, hi);
    EXPECT_DOUBLE_EQ(mean.x, 2.75);
    EXPECT_DOUBLE_EQ(mean.y, 1.25);

    EXPECT_EQ(PolylinePointArray().WindowAverage(0, lo, hi), (Point2{0, 0}));
}

TEST(PolylinePointArray, ExtremeInDirection) {
    const PolylinePointArray bump = Measured({{0, 0}, {1, 1}, {2, 2}, {3, 1}, {4, 0}, {5, 3}});
    const struct {
        const char* name;
        int32_t start;
        Point2 direction;
        int32_t expected;
    } kCases[] = {
        {"climbs forward", 0, {0, 1}, 2},
        {"climbs backward", 4, {0, 1}, 2},
        {"already at the top", 2, {0, 1}, 2},
        {"last point", 5, {0, 1}, 5},
        {"along x", 1, {1, 0}, 5},
        {"against x", 3, {-1, 0}, 0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bump.ExtremeInDirection(c.start, c.direction), c.expected);
    }
    EXPECT_EQ(PolylinePointArray().ExtremeInDirection(0, {1, 0}), -1);
}

}  // namespace
