#include "geometry2d/OutlineFitter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

namespace {

struct XY {
    double x, y;
};

// The Bernstein form of a cubic, independent of the code under test.
XY Cubic(const XY (&c)[4], double t) {
    const double u = 1 - t;
    const double w[4] = {u * u * u, 3 * u * u * t, 3 * u * t * t, t * t * t};
    return {w[0] * c[0].x + w[1] * c[1].x + w[2] * c[2].x + w[3] * c[3].x,
            w[0] * c[0].y + w[1] * c[1].y + w[2] * c[2].y + w[3] * c[3].y};
}

double DistanceToCubic(const XY (&c)[4], double x, double y) {
    double best = 1e300;
    for (int i = 0; i <= 20000; ++i) {
        const XY q = Cubic(c, i / 20000.0);
        best = std::min(best, std::hypot(q.x - x, q.y - y));
    }
    return best;
}

Point2Array Stroke(const std::vector<XY>& points) {
    Point2Array stroke;
    for (const XY& p : points)
        stroke.Append(Point2{p.x, p.y});
    return stroke;
}

// A deterministic wobble of at most 0.03, like a hand's. Exact lines would let the error
// fall towards 0 without end, and the minimiser would spend its whole iteration budget.
double Wobble(int i) {
    return 0.015 * ((i * 7919) % 5 - 2);
}

Point2Array Line(XY from, XY to, int samples) {
    Point2Array stroke;
    const double length = std::hypot(to.x - from.x, to.y - from.y);
    const XY normal{-(to.y - from.y) / length, (to.x - from.x) / length};
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / (samples - 1);
        const double w = i == 0 || i == samples - 1 ? 0.0 : Wobble(i);
        stroke.Append(Point2{from.x + t * (to.x - from.x) + w * normal.x, from.y + t * (to.y - from.y) + w * normal.y});
    }
    return stroke;
}

// Every point of the fitted chains, evaluated densely.
template <typename Visit>
void ForEachFittedPoint(const FitResult& result, Visit visit) {
    for (int32_t p = 0; p < result.Count(); ++p) {
        const OutlineFitter& fitter = result.Piece(p).fitter;
        for (int32_t k = 0; k < fitter.segments.Count(); ++k) {
            const BezierSegment2 bezier = fitter.SegmentBezier(k);
            for (int i = 0; i <= 50; ++i)
                visit(bezier.Evaluate(i / 50.0));
        }
    }
}

TEST(FitOutline, RecoversKnownCubics) {
    const struct {
        const char* name;
        XY controls[4];
        int samples;
        double tolerance;
    } kCases[] = {
        {"arch", {{0, 0}, {20, 40}, {60, 40}, {80, 0}}, 60, 0.5},
        {"s curve", {{0, 0}, {60, 10}, {0, 50}, {60, 60}}, 60, 0.5},
        {"gentle", {{0, 0}, {30, 5}, {70, -5}, {100, 10}}, 50, 0.2},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        Point2Array stroke;
        for (int i = 0; i < c.samples; ++i) {
            const XY p = Cubic(c.controls, double(i) / (c.samples - 1));
            stroke.Append(Point2{p.x, p.y});
        }
        const FitResult result(stroke, c.tolerance, 0.0);
        ASSERT_EQ(result.Count(), 1);  // a smooth curve has no corner
        const OutlineFitter& fitter = result.Piece(0).fitter;
        ASSERT_GE(fitter.segments.Count(), 1);

        // The chain starts and ends on the stroke's ends and shares knots between segments.
        const BezierSegment2 first = fitter.SegmentBezier(0);
        const BezierSegment2 last = fitter.SegmentBezier(fitter.segments.Count() - 1);
        EXPECT_NEAR(first.p0.x, c.controls[0].x, 1e-9);
        EXPECT_NEAR(first.p0.y, c.controls[0].y, 1e-9);
        EXPECT_NEAR(last.p3.x, c.controls[3].x, 1e-9);
        EXPECT_NEAR(last.p3.y, c.controls[3].y, 1e-9);

        // Every sample lies within the tolerance of its segment, and the fitted curve lies
        // within the tolerance of the true cubic. The stroke's chords cut inside the curve by
        // well under the tolerance at these sample spacings, which the subdivision mostly
        // restores; the margin of a tenth covers the rest.
        for (int32_t k = 0; k < fitter.segments.Count(); ++k)
            EXPECT_LE(fitter.SegmentMaxDistance(k), c.tolerance) << "segment " << k;
        double worst = 0;
        ForEachFittedPoint(result, [&](const Point2& p) { worst = std::max(worst, DistanceToCubic(c.controls, p.x, p.y)); });
        EXPECT_LE(worst, 1.1 * c.tolerance);
    }
}

TEST(FitOutline, StraightStrokeIsOneStraightPiece) {
    const FitResult result(Line({0, 0}, {100, 50}, 40), 0.5, 0.0);
    ASSERT_EQ(result.Count(), 1);
    const FitPiece& piece = result.Piece(0);
    EXPECT_EQ(piece.fitter.segments.Count(), 1);  // nothing to split
    ASSERT_EQ(piece.segmentSizes.Count(), 1);
    EXPECT_EQ(piece.segmentSizes[0], piece.points.Count());
    const BezierSegment2 bezier = piece.fitter.SegmentBezier(0);
    // The handles lie along the line (distance (50x - 100y) / |(50, -100)|), up to the wobble.
    for (const Point2& control : {bezier.p1, bezier.p2})
        EXPECT_NEAR((control.x * 50 - control.y * 100) / std::hypot(50.0, 100.0), 0.0, 0.03);
}

TEST(FitOutline, CornersSplitTheStroke) {
    // Corners sit exactly on their samples; the legs wobble.
    std::vector<XY> lShape;
    for (int i = 0; i <= 20; ++i)
        lShape.push_back({double(i), i == 20 ? 0 : Wobble(i)});
    for (int i = 1; i <= 20; ++i)
        lShape.push_back({20 + Wobble(i), double(i)});

    std::vector<XY> lateCorner;  // the corner is the 4th sample from the end
    for (int i = 0; i <= 20; ++i)
        lateCorner.push_back({double(i), i == 20 ? 0 : Wobble(i)});
    for (int i = 1; i <= 3; ++i)
        lateCorner.push_back({20, double(i)});

    std::vector<XY> zigzag;  // two corners
    for (int i = 0; i <= 15; ++i)
        zigzag.push_back({double(i), i == 15 ? 0 : Wobble(i)});
    for (int i = 1; i <= 15; ++i)
        zigzag.push_back({15 + (i == 15 ? 0 : Wobble(i)), double(i)});
    for (int i = 1; i <= 15; ++i)
        zigzag.push_back({15 + double(i), 15 + Wobble(i)});

    const struct {
        const char* name;
        std::vector<XY> stroke;
        std::vector<XY> corners;  // the pieces' shared end samples
    } kCases[] = {
        {"L shape", lShape, {{20, 0}}},
        {"corner within the last five samples", lateCorner, {}},
        {"zigzag", zigzag, {{15, 0}, {15, 15}}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        const FitResult result(Stroke(c.stroke), 0.5, 0.0);
        ASSERT_EQ(result.Count(), int32_t(c.corners.size() + 1));
        for (size_t k = 0; k < c.corners.size(); ++k) {
            const PolylinePointArray& before = result.Piece(int32_t(k)).points;
            const PolylinePointArray& after = result.Piece(int32_t(k + 1)).points;
            EXPECT_EQ(before.Last().x, c.corners[k].x);
            EXPECT_EQ(before.Last().y, c.corners[k].y);
            EXPECT_EQ(after[0].x, c.corners[k].x);
            EXPECT_EQ(after[0].y, c.corners[k].y);
        }
        EXPECT_EQ(result.Points().Count(), [&] {
            int32_t total = 0;
            for (int32_t p = 0; p < result.Count(); ++p)
                total += result.Piece(p).points.Count();
            return total;
        }());
    }
}

TEST(FitOutline, TooFewSamplesGiveNothing) {
    const struct {
        const char* name;
        std::vector<XY> stroke;
    } kCases[] = {
        {"five points", {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}}},
        {"close points dropped", {{0, 0}, {1, 0}, {1.005, 0}, {2, 0}, {2.01, 0}, {3, 0}, {4, 0}, {4, 0}}},
        {"empty", {}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        FitResult result;
        result.AppendPiece(FitPiece());  // emptied first
        FitOutline(result, Stroke(c.stroke), 0.5, 0.0);
        EXPECT_EQ(result.Count(), 0);
    }
}

TEST(FitPiece, SplitInitialSizes) {
    const struct {
        int32_t points;
        int32_t limit;
        std::vector<int32_t> sizes;
    } kCases[] = {
        {502, 500, {502}},
        {503, 500, {500, 4}},
        {1000, 500, {500, 501}},
        {12, 10, {12}},
        {13, 10, {10, 4}},
        {30, 10, {10, 10, 12}},
        {1, 10, {1}},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.points);
        FitPiece piece;
        for (int32_t i = 0; i < c.points; ++i)
            piece.points.AppendWithLength(i * 0.1, Wobble(i));
        piece.SplitInitial(c.limit);
        ASSERT_EQ(piece.segmentSizes.Count(), int32_t(c.sizes.size()));
        for (size_t k = 0; k < c.sizes.size(); ++k)
            EXPECT_EQ(piece.segmentSizes[int32_t(k)], c.sizes[k]);
        // Neighbouring segments share a sample.
        const int32_t expectedSegments = c.points > 1 ? int32_t(c.sizes.size()) : 0;
        EXPECT_EQ(piece.fitter.segments.Count(), expectedSegments);
        EXPECT_EQ(piece.fitter.knots.Count(), expectedSegments > 0 ? expectedSegments + 1 : 0);
    }
}

TEST(FitPiece, RefineSplitsOnlySegmentsOfTenSamplesOrMore) {
    const struct {
        int32_t samples;
        std::vector<int32_t> sizes;
    } kCases[] = {
        {9, {9}},
        {10, {6, 5}},
        {21, {6, 6, 6, 6}},  // 11 + 11, each 6 + 6
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.samples);
        FitPiece piece;
        for (int32_t i = 0; i < c.samples; ++i)
            piece.points.AppendWithLength(i, (i % 2) * 3.0);  // a zigzag no cubic follows
        piece.segmentSizes.Append(c.samples);
        piece.Refit();
        piece.Refine(0.01);
        ASSERT_EQ(piece.segmentSizes.Count(), int32_t(c.sizes.size()));
        for (size_t k = 0; k < c.sizes.size(); ++k)
            EXPECT_EQ(piece.segmentSizes[int32_t(k)], c.sizes[k]);
    }
}

TEST(FitPiece, RebalanceNeverRaisesTheError) {
    // An S sampled unevenly between two segments: the boundary moves towards the worse one.
    FitPiece piece;
    for (int i = 0; i < 40; ++i) {
        const double t = i / 39.0;
        piece.points.AppendWithLength(50 * t + Wobble(i), 10 * std::sin(2 * M_PI * t));
    }
    piece.segmentSizes.Append(8);
    piece.segmentSizes.Append(33);
    piece.Refit();
    const double before = piece.fitter.TotalError();
    piece.Rebalance();
    EXPECT_LE(piece.fitter.TotalError(), before);
    ASSERT_EQ(piece.segmentSizes.Count(), 2);
    EXPECT_EQ(piece.segmentSizes[0] + piece.segmentSizes[1], 41);  // one shared sample
    EXPECT_GT(piece.segmentSizes[0], 4);
    EXPECT_GT(piece.segmentSizes[1], 4);
}

TEST(OutlineFitter, OptimizeNeverEndsAboveItsStart) {
    // Quarter-chord handles along the chord do not follow a quarter circle. Each run of the
    // simplex starts from the chain's current parameters, so ending on its best vertex means
    // the error can only fall from one run to the next.
    PolylinePointArray points;
    for (int i = 0; i <= 30; ++i) {
        const double angle = i * M_PI / 60;
        points.AppendWithLength(10 * std::cos(angle), 10 * std::sin(angle));
    }
    IntArray sizes;
    sizes.Append(points.Count());
    OutlineFitter fitter;
    fitter.Build(sizes, points);
    double previous = fitter.TotalError();
    const double start = previous;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        fitter.Optimize();
        const double error = fitter.TotalError();
        // The simplex compares errors in single precision.
        EXPECT_LE(error, previous * (1 + 1e-6));
        previous = error;
    }
    EXPECT_LT(previous, 0.1 * start);

    // One cubic follows a quarter circle of radius 10 to within a few hundredths even with
    // the arc-length parameters the fitter imposes.
    const BezierSegment2 bezier = fitter.SegmentBezier(0);
    for (int i = 0; i <= 100; ++i) {
        const Point2 p = bezier.Evaluate(i / 100.0);
        EXPECT_NEAR(std::hypot(p.x, p.y), 10.0, 0.05);
    }
}

TEST(OutlineFitter, SetParametersSkipsFixedAngles) {
    PolylinePointArray points;
    for (int i = 0; i < 7; ++i)
        points.AppendWithLength(i, 0);
    IntArray sizes;
    sizes.Append(4);
    sizes.Append(4);
    OutlineFitter fitter;
    fitter.Build(sizes, points);
    ASSERT_EQ(fitter.knots.Count(), 3);
    fitter.knots[1].flags |= FitKnot::kAngleFixed;
    const float parameters[] = {0.5f, 1.5f, -2.0f, 3.0f, 4.0f, -5.0f};
    fitter.SetParameters(std::span<const float>(parameters));
    EXPECT_FLOAT_EQ(float(fitter.knots[0].angle), 0.5f);
    EXPECT_FLOAT_EQ(float(fitter.knots[1].angle), 0.0f);
    EXPECT_FLOAT_EQ(float(fitter.knots[2].angle), 1.5f);
    EXPECT_FLOAT_EQ(float(fitter.segments[0].startHandle), 2.0f);
    EXPECT_FLOAT_EQ(float(fitter.segments[0].endHandle), 3.0f);
    EXPECT_FLOAT_EQ(float(fitter.segments[1].startHandle), 4.0f);
    EXPECT_FLOAT_EQ(float(fitter.segments[1].endHandle), 5.0f);
}

TEST(OutlineFitter, Helpers) {
    const struct {
        const char* name;
        PolylinePoint a, b, c;
        double degrees;
    } kCases[] = {
        {"straight on", {0, 0, 0}, {1, 0, 0}, {2, 0, 0}, 0.0},
        {"right angle", {0, 0, 0}, {1, 0, 0}, {1, 5, 0}, 90.0},
        {"back", {0, 0, 0}, {1, 0, 0}, {0, 0, 0}, 180.0},
        {"zero vector counts as a right angle", {1, 0, 0}, {1, 0, 0}, {3, 0, 0}, 90.0},
        {"nearly straight", {0, 0, 0}, {0.1, 0.3, 0}, {0.2, 0.6, 0}, 0.0},
    };
    for (const auto& c : kCases) {
        SCOPED_TRACE(c.name);
        // 57.2957786667 degrees per radian, a little short of 180/π.
        EXPECT_NEAR(TurnAngleDegrees(c.a, c.b, c.c), c.degrees, 1e-5);
    }

    PolylinePointArray points;
    for (XY p : {XY{0, 0}, XY{1, 0}, XY{2, 0}, XY{3, 0}, XY{3.5, 0}})
        points.AppendWithLength(p.x, p.y);
    EXPECT_EQ(PointBackAtDistance(points, 4, 1.0), 2);
    EXPECT_EQ(PointBackAtDistance(points, 4, 2.0), 1);
    EXPECT_EQ(PointBackAtDistance(points, 4, 9.0), 0);
    EXPECT_EQ(PointBackAtDistance(points, 0, 1.0), 0);
}

}  // namespace
