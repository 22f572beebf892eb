#include "geometry2d/BezierSegment2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

struct Controls {
    Point2 p0, p1, p2, p3;
};

BezierSegment2 Make(const Controls& c) {
    BezierSegment2 segment;
    segment.SetControlPoints(c.p0, c.p1, c.p2, c.p3);
    return segment;
}

// The Bernstein form, independent of the polynomial coefficients under test.
Point2 Bernstein(const Controls& c, double t) {
    const double u = 1.0 - t;
    const double w0 = u * u * u, w1 = 3 * u * u * t, w2 = 3 * u * t * t, w3 = t * t * t;
    return {w0 * c.p0.x + w1 * c.p1.x + w2 * c.p2.x + w3 * c.p3.x,
            w0 * c.p0.y + w1 * c.p1.y + w2 * c.p2.y + w3 * c.p3.y};
}

Point2 BernsteinDerivative(const Controls& c, double t) {
    const double u = 1.0 - t;
    return {3 * (u * u * (c.p1.x - c.p0.x) + 2 * u * t * (c.p2.x - c.p1.x) + t * t * (c.p3.x - c.p2.x)),
            3 * (u * u * (c.p1.y - c.p0.y) + 2 * u * t * (c.p2.y - c.p1.y) + t * t * (c.p3.y - c.p2.y))};
}

// The nearest point by dense sampling: a slow reference for the search under test.
double BruteForceDistance(const Controls& c, const Point2& p) {
    double best = 1e300;
    constexpr int kSamples = 200000;
    for (int i = 0; i <= kSamples; ++i) {
        const Point2 q = Bernstein(c, double(i) / kSamples);
        best = std::min(best, std::hypot(q.x - p.x, q.y - p.y));
    }
    return best;
}

const Controls kSCurve{{0, 0}, {10, 10}, {0, 10}, {10, 0}};

TEST(BezierSegment2, EvaluateMatchesBernsteinForm) {
    const struct {
        const char* name;
        Controls controls;
    } kCases[] = {
        {"arch", {{0, 0}, {1, 2}, {3, 2}, {4, 0}}},
        {"s curve", kSCurve},
        {"loop", {{0, 0}, {10, 10}, {-10, 10}, {0, 0}}},
        {"negative coordinates", {{-3, 5}, {-7.5, -2}, {4.25, 9}, {1, -6}}},
        {"coincident points", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const BezierSegment2 segment = Make(c.controls);
        for (double t : {0.0, 0.1, 0.25, 0.5, 0.8, 1.0}) {
            SCOPED_TRACE(t);
            Point2 derivative;
            const Point2 point = segment.Evaluate(t, &derivative);
            const Point2 expected = Bernstein(c.controls, t);
            const Point2 expectedDerivative = BernsteinDerivative(c.controls, t);
            // Both forms are exact polynomials; only rounding separates them.
            EXPECT_NEAR(point.x, expected.x, 1e-12);
            EXPECT_NEAR(point.y, expected.y, 1e-12);
            EXPECT_NEAR(derivative.x, expectedDerivative.x, 1e-12);
            EXPECT_NEAR(derivative.y, expectedDerivative.y, 1e-12);
            const Point2 withoutDerivative = segment.Evaluate(t);
            EXPECT_EQ(withoutDerivative, point);
        }
    }
}

TEST(BezierSegment2, RecordIsSixteenDoublesInOrder) {
    // P0 (0,0), P1 (1,0), P2 (1,1), P3 (0,1): by hand c = (3,0), b = (-3,3), a = (0,-2), d = P0.
    const BezierSegment2 segment = Make({{0, 0}, {1, 0}, {1, 1}, {0, 1}});
    double raw[16];
    std::memcpy(raw, &segment, sizeof raw);
    const double expected[16] = {0, -2, -3, 3, 3, 0, 0, 0, 0, 0, 1, 0, 1, 1, 0, 1};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_DOUBLE_EQ(raw[i], expected[i]);
    }
}

TEST(BezierSegment2, ClosestParameter) {
    const struct {
        const char* name;
        Controls controls;
        Point2 point;
        double t;  // negative: only the distance is checked
        double distance;
    } kCases[] = {
        // Evenly spaced controls on a line: B(t) = (3t, 0), so (1.2, 2) is nearest at t = 0.4.
        {"straight, beside", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {1.2, 2}, 0.4, 2.0},
        {"straight, before the start", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {-2, 0}, 0.0, 2.0},
        {"straight, past the end", {{0, 0}, {1, 0}, {2, 0}, {3, 0}}, {4, 1}, 1.0, std::sqrt(2.0)},
        {"coincident controls: the tie goes to the end", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, {5, 7}, 1.0, 5.0},
        {"equidistant ends of an arch", {{0, 0}, {0, 0}, {4, 0}, {4, 0}}, {2, -3}, 0.5, 3.0},
        // Near the middle of the S both local minima are found; the lesser one wins.
        {"s curve, middle", kSCurve, {5, 5.5}, -1.0, BruteForceDistance(kSCurve, {5, 5.5})},
        {"s curve, left lobe", kSCurve, {2, 6}, -1.0, BruteForceDistance(kSCurve, {2, 6})},
        {"s curve, right lobe", kSCurve, {8, 4}, -1.0, BruteForceDistance(kSCurve, {8, 4})},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const BezierSegment2 segment = Make(c.controls);
        double distance = -1.0;
        const double t = segment.ClosestParameter(c.point, &distance);
        // The search stops within 0.001 in t or along the tangent; the distance, being
        // stationary there, is far closer.
        if (c.t >= 0.0) {
            EXPECT_NEAR(t, c.t, 2e-3);
        }
        EXPECT_NEAR(distance, c.distance, 1e-4);
        const Point2 onCurve = segment.Evaluate(t);
        EXPECT_NEAR(std::hypot(onCurve.x - c.point.x, onCurve.y - c.point.y), distance, 1e-9);
        EXPECT_DOUBLE_EQ(segment.ClosestParameter(c.point), t);
    }
}

TEST(BezierSegment2, RefineClosestParameterNarrowsTheBracket) {
    const BezierSegment2 segment = Make({{0, 0}, {1, 0}, {2, 0}, {3, 0}});
    double lo = 0.0;
    double hi = 1.0;
    const double t = segment.RefineClosestParameter({2.1, 1}, lo, hi, 1e-6);
    EXPECT_NEAR(t, 0.7, 1e-3);
    EXPECT_LE(lo, t);
    EXPECT_GE(hi, t);
}

TEST(BezierSegment2, BoundsContainTheCurveExactly) {
    const struct {
        const char* name;
        Controls controls;
        BezierSegment2::Box expected;  // all zero: take the box of dense samples instead
    } kCases[] = {
        // B(t) = (3t, 3t - 3t²): y is only quadratic, yet it peaks at 0.75 for t = 0.5.
        {"quadratic y", {{0, 0}, {1, 1}, {2, 1}, {3, 0}}, {0, 3, 0, 0.75}},
        {"s curve", kSCurve, {0, 0, 0, 0}},
        {"straight", {{0, 0}, {1, 1}, {2, 2}, {3, 3}}, {0, 3, 0, 3}},
        {"point", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, {2, 2, 3, 3}},
        {"loop", {{0, 0}, {10, 10}, {-10, 10}, {0, 0}}, {0, 0, 0, 0}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        BezierSegment2::Box expected = c.expected;
        if (expected.minX == 0 && expected.maxX == 0 && expected.minY == 0 && expected.maxY == 0) {
            expected = {1e300, -1e300, 1e300, -1e300};
            for (int i = 0; i <= 100000; ++i) {
                const Point2 q = Bernstein(c.controls, i / 100000.0);
                expected = {std::min(expected.minX, q.x), std::max(expected.maxX, q.x),
                            std::min(expected.minY, q.y), std::max(expected.maxY, q.y)};
            }
        }
        const BezierSegment2::Box box = Make(c.controls).Bounds();
        // Sampling every 1e-5 in t misses an extreme by at most O(1e-10) of the coordinates.
        EXPECT_NEAR(box.minX, expected.minX, 1e-6);
        EXPECT_NEAR(box.maxX, expected.maxX, 1e-6);
        EXPECT_NEAR(box.minY, expected.minY, 1e-6);
        EXPECT_NEAR(box.maxY, expected.maxY, 1e-6);
    }
}

TEST(BezierSegment2, Length) {
    const struct {
        const char* name;
        Controls controls;
        double length;
        double tolerance;
    } kCases[] = {
        {"straight, even controls", {{1, 1}, {2, 2}, {3, 3}, {4, 4}}, 3 * std::sqrt(2.0), 1e-12},
        {"point", {{2, 3}, {2, 3}, {2, 3}, {2, 3}}, 0.0, 0.0},
        // B(t) = (t, t²): the arc of y = x² from 0 to 1 is √5/2 + asinh(2)/4. A chord of
        // 1/100 falls short of its arc by far less than 1e-4 on this gentle curve.
        {"parabola", {{0, 0}, {1.0 / 3, 0}, {2.0 / 3, 1.0 / 3}, {1, 1}}, std::sqrt(5.0) / 2 + std::asinh(2.0) / 4,
         1e-4},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_NEAR(Make(c.controls).Length(), c.length, c.tolerance);
    }
}

}  // namespace
