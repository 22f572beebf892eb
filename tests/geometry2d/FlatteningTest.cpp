/*
 * Checks how 2D curves and outlines become polylines, by comparing the flattened points with
 * geometry worked out independently from the same control points. Curves are appended to an
 * outline and joined by UpdateAttachments before the outline is flattened into a Shape2DB.
 * Polygons there hold indices, so the tests read vertices, normals and texture coordinates back
 * through them and rely on equal positions in the three lists belonging together. Small helpers
 * measure distance and signed area on plain point lists. Other tests pin down sample counts, the
 * rules for joins and closing points, and the outcome for unusable input.
 */
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/Shape2DB.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

// Equals 4/3 * (sqrt(2) - 1). A cubic with such handles only approximates a circle, so the tests
// measure against the cubic itself and not against the ideal radius.
constexpr double kHandle = 0.5522847498; // quarter-circle handle factor

// The length is updated after the last point is appended, so that it is taken from the complete
// control list.
Curve2 MakeCurve(int16_t type, std::vector<Point2> at, uint16_t flags = 0) {
    Curve2 curve;
    curve.type = type;
    curve.flags = flags;
    for (const Point2& p : at)
        curve.AppendPoint(p.x, p.y);
    curve.UpdateLength();
    return curve;
}

// Reference evaluator in Bernstein form, kept apart from Curve2 so that a mistake in the flattener
// cannot hide in the expected points. At t = 0.5 the weights are 1/8, 3/8, 3/8 and 1/8.
struct Cubic {
    Point2 c[4];
    Point2 At(double t) const {
        const double u = 1 - t;
        const double b0 = u * u * u, b1 = 3 * u * u * t, b2 = 3 * u * t * t, b3 = t * t * t;
        return {b0 * c[0].x + b1 * c[1].x + b2 * c[2].x + b3 * c[3].x,
                b0 * c[0].y + b1 * c[1].y + b2 * c[2].y + b3 * c[3].y};
    }
};

// The four cubic arcs of an ellipse about the origin, counter-clockwise from (rx, 0).
std::vector<Cubic> EllipseArcs(double rx, double ry) {
    // Handles run parallel to the axes at the arc ends, so neighbouring arcs share a tangent and
    // the outline has no corners. For rx = 10 the handle is about 5.52 long.
    const double hx = rx * kHandle, hy = ry * kHandle;
    return {
        {{{rx, 0}, {rx, hy}, {hx, ry}, {0, ry}}},
        {{{0, ry}, {-hx, ry}, {-rx, hy}, {-rx, 0}}},
        {{{-rx, 0}, {-rx, -hy}, {-hx, -ry}, {0, -ry}}},
        {{{0, -ry}, {hx, -ry}, {rx, -hy}, {rx, 0}}},
    };
}

// Neighbouring arcs carry identical end coordinates. The attachments are updated once, after the
// last append, because joining needs the complete list of curves.
CompositeCurve2 OutlineOf(const std::vector<Cubic>& arcs) {
    CompositeCurve2 outline;
    for (const Cubic& arc : arcs)
        outline.curves.Append(MakeCurve(Curve2::Bezier, {arc.c[0], arc.c[1], arc.c[2], arc.c[3]}));
    outline.UpdateAttachments();
    return outline;
}

// Keeps the polygon's own order and any repeated points, so entry k still matches the k-th normal
// and texture index.
std::vector<Point2> PolygonPoints(const Shape2DB& db, int32_t polygon) {
    std::vector<Point2> points;
    for (int32_t index : db.Polygon(polygon).vertexIndices)
        points.push_back(db.Vertex(index));
    return points;
}

// Projects the point on each segment and keeps the smallest distance. No segment is added from the
// last point back to the first, so a closed loop must repeat its start to be measured fully. Fewer
// than two points give infinity, which fails any tolerance check.
double DistanceToPolyline(const Point2& p, const std::vector<Point2>& line) {
    double best = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k + 1 < line.size(); ++k) {
        const Point2 a = line[k], b = line[k + 1];
        const double dx = b.x - a.x, dy = b.y - a.y, l2 = dx * dx + dy * dy;
        // A segment of zero length, such as a repeated corner, uses its start point instead of
        // dividing by zero.
        double t = l2 > 0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / l2 : 0;
        t = std::fmax(0, std::fmin(1, t));
        best = std::fmin(best, std::hypot(a.x + t * dx - p.x, a.y + t * dy - p.y));
    }
    return best;
}

// Signed area, positive for counter-clockwise loops. The index wraps round, so the loop may or may
// not repeat its start: a repeated point adds zero. The square (0,0), (4,0), (4,4), (0,4) sums to
// 0 + 16 + 16 + 0 = 32 and gives 16.
double ShoelaceArea(const std::vector<Point2>& loop) {
    double twice = 0;
    for (size_t k = 0; k < loop.size(); ++k) {
        const Point2 a = loop[k], b = loop[(k + 1) % loop.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    return twice / 2;
}

} // namespace

TEST(OutlineFlattening, ClosedCurvesStayWithinTolerance) {
    struct Case {
        const char* name;
        double rx, ry, tolerance;
    };
    const Case kCases[] = {
        {"circle r=10 tol 0.01", 10, 10, 0.01},
        {"circle r=100 tol 0.5", 100, 100, 0.5},
        {"ellipse 20 x 5 tol 0.002", 20, 5, 0.002},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::vector<Cubic> arcs = EllipseArcs(c.rx, c.ry);
        const CompositeCurve2 outline = OutlineOf(arcs);
        // The low bit of closed tells that the ends of the outline meet; the loop checks below
        // make sense only then.
        ASSERT_EQ(outline.closed & 1, 1);
        Shape2DB db;
        ASSERT_EQ(outline.FlattenAdaptive(false, c.tolerance, 10, 4, db), 0);
        ASSERT_EQ(db.PolygonCount(), 1);
        const Shape2Polygon& polygon = db.Polygon(0);
        EXPECT_EQ(polygon.kind, 0);
        // The part is the fourth argument plus one: 4 gives 5 here, and the square test passes 0
        // and expects 1.
        EXPECT_EQ(polygon.part, 5);
        const std::vector<Point2> loop = PolygonPoints(db, 0);
        // A closed adaptive polygon ends on its start.
        EXPECT_LE(std::hypot(loop.back().x - loop.front().x, loop.back().y - loop.front().y), 0.01);

        // Every point of the exact curve lies within the tolerance of the polygon.
        double worst = 0;
        std::vector<Point2> exact;
        for (const Cubic& arc : arcs) {
            // Stops short of t = 1 because the next arc starts at that point. The samples thus
            // form a loop without repeats, which ShoelaceArea closes by wrapping.
            for (int i = 0; i < 2000; ++i) {
                exact.push_back(arc.At(i / 2000.0));
                worst = std::fmax(worst, DistanceToPolyline(exact.back(), loop));
            }
        }
        EXPECT_LE(worst, c.tolerance);
        // The polygon is inscribed: the area it misses is a band at most the tolerance wide.
        const double exactArea = ShoelaceArea(exact);
        // Without a stored length, the circumference of the circle on the larger radius serves as
        // an upper bound. For r = 10 and tolerance 0.01 the allowed area error is about 0.63.
        const double perimeter = polygon.length > 0 ? polygon.length : 2 * M_PI * std::fmax(c.rx, c.ry);
        EXPECT_NEAR(ShoelaceArea(loop), exactArea, perimeter * c.tolerance);
        EXPECT_GT(exactArea, 0); // counter-clockwise

        // Texture u runs from 1 at the start to 0 at the end, in proportion to arc length.
        double total = 0;
        // The total is summed from the vertices themselves, so the expected u does not depend on
        // the length stored in the polygon.
        for (size_t k = 1; k < loop.size(); ++k)
            total += std::hypot(loop[k].x - loop[k - 1].x, loop[k].y - loop[k - 1].y);
        double walked = 0;
        for (int32_t k = 0; k < polygon.texCoordIndices.Count(); ++k) {
            if (k > 0)
                walked += std::hypot(loop[k].x - loop[k - 1].x, loop[k].y - loop[k - 1].y);
            const Point2 uv = db.TexCoord(polygon.texCoordIndices[k]);
            EXPECT_NEAR(uv.x, 1 - walked / total, 1e-12);
            EXPECT_EQ(uv.y, 0);
        }
        // Nothing has been walked at the first vertex, so its u must be exact; the last one
        // carries the rounding of the summed lengths.
        EXPECT_EQ(db.TexCoord(polygon.texCoordIndices[0]).x, 1.0);
        EXPECT_NEAR(db.TexCoord(polygon.texCoordIndices.Last()).x, 0.0, 1e-12);
        // Normals are unit and lie left of travel: into a counter-clockwise loop, against
        // the gradient of the ellipse's equation.
        for (int32_t k = 0; k < polygon.normalIndices.Count(); ++k) {
            const Point2 n = db.Normal(polygon.normalIndices[k]);
            const Point2 p = loop[size_t(k)];
            EXPECT_NEAR(std::hypot(n.x, n.y), 1.0, 1e-9);
            // The gradient of x²/rx² + y²/ry² points outward; its factor 2 is dropped since only
            // the sign counts. At (10, 0) on the circle of radius 10 an inward normal (-1, 0)
            // gives -0.1.
            EXPECT_LT(n.x * p.x / (c.rx * c.rx) + n.y * p.y / (c.ry * c.ry), 0);
        }
    }
}

// The arc bends both ways, and a single chord would not do: at t = 0.5 the curve is at (45, 1.25)
// while the chord passes through (45, 5), more than the coarsest tolerance away. Hence at least
// three points are required.
TEST(OutlineFlattening, OpenCubicArcWithinTolerance) {
    const Cubic arc{{{0, 0}, {30, 40}, {60, -40}, {90, 10}}};
    Curve2 curve = MakeCurve(Curve2::Bezier, {arc.c[0], arc.c[1], arc.c[2], arc.c[3]});
    for (double tolerance : {1.0, 0.1, 0.001}) {
        SCOPED_TRACE(tolerance);
        Point2Array points, normals;
        ASSERT_EQ(curve.FlattenBezierAdaptive(tolerance, points, normals), 0);
        std::vector<Point2> line(points.begin(), points.end());
        ASSERT_GE(line.size(), 3u);
        // The ends are compared exactly, because an end that drifted by rounding would no longer
        // meet a neighbouring curve.
        EXPECT_EQ(line.front(), arc.c[0]);
        EXPECT_EQ(line.back(), arc.c[3]);
        double worst = 0;
        for (int i = 0; i <= 5000; ++i)
            worst = std::fmax(worst, DistanceToPolyline(arc.At(i / 5000.0), line));
        EXPECT_LE(worst, tolerance);
    }
}

// Zero, negative, NaN and tiny tolerances must refine just as far as the smallest permitted one.
// NaN needs its own case because every ordered comparison with it is false, so a plain "less than
// the minimum" test would let it pass.
TEST(OutlineFlattening, NonPositiveToleranceIsClamped) {
    const Curve2 quarter = MakeCurve(Curve2::Bezier, {{10, 0}, {10, 10 * kHandle}, {10 * kHandle, 10}, {0, 10}});
    Point2Array reference, referenceNormals;
    quarter.FlattenBezierAdaptive(Curve2::kMinFlattenTolerance, reference, referenceNormals);
    for (double tolerance : {0.0, -1.0, std::nan(""), 1e-300}) {
        SCOPED_TRACE(tolerance);
        Point2Array points, normals;
        ASSERT_EQ(quarter.FlattenBezierAdaptive(tolerance, points, normals), 0);
        EXPECT_EQ(points.Count(), reference.Count());
        EXPECT_LE(points.Count(), Curve2::kMaxAdaptiveSamples + 1);
    }
    // Coordinates that overflow in evaluation must not refine without end either.
    const Curve2 huge = MakeCurve(Curve2::Bezier, {{0, 0}, {1e308, 1e308}, {-1e308, 1e308}, {1e308, 0}});
    Point2Array points, normals;
    // The difference between 1e308 and -1e308 already exceeds the largest double. Flattening must
    // still report success, and the sample cap is what bounds the work.
    EXPECT_EQ(huge.FlattenBezierAdaptive(0.1, points, normals), 0);
    EXPECT_LE(points.Count(), Curve2::kMaxAdaptiveSamples + 1);
}

// The same two arrays are passed to call after call, so the counts also show that a flattener
// replaces earlier contents instead of appending to them.
TEST(OutlineFlattening, CurveFlattenersSampleCounts) {
    const Curve2 straightBezier = MakeCurve(Curve2::Bezier, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
    Point2Array points, normals;
    straightBezier.FlattenBezierAdaptive(0.01, points, normals);
    ASSERT_EQ(points.Count(), 2);
    EXPECT_EQ(points[1], (Point2{3, 3}));

    struct Case {
        int32_t n;
        int32_t samples;
    };
    // A count of n steps gives n + 1 samples, and anything below one step is taken as one: 4 gives
    // 5, while 0 and -5 give 2.
    for (const Case& c : {Case{0, 2}, Case{1, 2}, Case{4, 5}, Case{-5, 2}}) {
        SCOPED_TRACE(c.n);
        straightBezier.FlattenBezierBySegments(c.n, points, normals);
        EXPECT_EQ(points.Count(), c.samples);
    }

    const Curve2 line = MakeCurve(Curve2::Linear, {{0, 0}, {10, 0}});
    // Each piece runs (5, 0); turned left by a right angle that is (0, 5). These normals keep the
    // length of their piece and are not normalised.
    line.FlattenLinearBySegments(2, points, normals, true);
    ASSERT_EQ(points.Count(), 3);
    const Point2 expected[] = {{0, 0}, {5, 0}, {10, 0}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(points[i], expected[i]);
        EXPECT_EQ(normals[i], (Point2{0, 5}));
    }
    // Below one piece per segment is taken as one.
    line.FlattenLinearBySegments(0, points, normals, true);
    EXPECT_EQ(points.Count(), 2);

    // The corner (2, 0) appears twice, once with the normal of each segment meeting there. The
    // closed flag adds a last point on the start, whose normal comes from the closing segment:
    // (-2, -3) turned left is (3, -2).
    const Curve2 corner = MakeCurve(Curve2::Linear, {{0, 0}, {2, 0}, {2, 3}}, Curve2::kClosed);
    corner.FlattenLinear(points, normals);
    const Point2 cornerPoints[] = {{0, 0}, {2, 0}, {2, 0}, {2, 3}, {0, 0}};
    const Point2 cornerNormals[] = {{0, 2}, {0, 2}, {-3, 0}, {-3, 0}, {3, -2}};
    ASSERT_EQ(points.Count(), 5);
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(points[i], cornerPoints[i]);
        EXPECT_EQ(normals[i], cornerNormals[i]);
    }
}

TEST(OutlineFlattening, SquareOfFourLinearCurves) {
    CompositeCurve2 square;
    // The first corner is listed again at the end so that the fourth side can read corners[i + 1]
    // and close the square.
    const Point2 corners[] = {{0, 0}, {4, 0}, {4, 4}, {0, 4}, {0, 0}};
    for (int i = 0; i < 4; ++i)
        square.curves.Append(MakeCurve(Curve2::Linear, {corners[i], corners[i + 1]}));
    square.UpdateAttachments();
    Shape2DB db;
    ASSERT_EQ(square.FlattenAdaptive(false, 0.1, 30, 0, db), 0);
    ASSERT_EQ(db.PolygonCount(), 1);
    EXPECT_EQ(db.Polygon(0).kind, 0);
    EXPECT_EQ(db.Polygon(0).part, 1);
    // Each curve gives both of its ends; at a right angle nothing merges: 8 vertices.
    const std::vector<Point2> loop = PolygonPoints(db, 0);
    ASSERT_EQ(loop.size(), 8u);
    // Both entries are the corner (4, 0). They stay apart because the bottom side needs normal (0,
    // 4) and the right side (-4, 0).
    EXPECT_EQ(loop[1], loop[2]);
    EXPECT_EQ(db.Normal(db.Polygon(0).normalIndices[1]), (Point2{0, 4}));
    EXPECT_EQ(db.Normal(db.Polygon(0).normalIndices[2]), (Point2{-4, 0}));
    // One normal and one texture coordinate are written for each vertex, even where positions
    // repeat.
    EXPECT_EQ(db.VertexCount(), db.NormalCount());
    EXPECT_EQ(db.VertexCount(), db.TexCoordCount());
}

// Both curves are straight, so each gives just its two ends. With 30 as the third argument, a 10
// degree turn merges the shared point into one vertex (2 + 2 - 1 = 3), while 45 degrees keeps both
// copies (4).
TEST(OutlineFlattening, JoinAngleBetweenCurves) {
    auto twoArcs = [](double degreesApart) {
        // Two straight Bezier curves meeting at (10, 0), the second turned by the angle.
        const double a = degreesApart * M_PI / 180, dx = 10 * std::cos(a), dy = 10 * std::sin(a);
        CompositeCurve2 outline;
        outline.curves.Append(MakeCurve(Curve2::Bezier, {{0, 0}, {3, 0}, {7, 0}, {10, 0}}));
        outline.curves.Append(
            MakeCurve(Curve2::Bezier, {{10, 0}, {10 + dx / 3, dy / 3}, {10 + 2 * dx / 3, 2 * dy / 3}, {10 + dx, dy}}));
        outline.UpdateAttachments();
        return outline;
    };
    struct Case {
        double apart;
        int32_t vertices;
    };
    for (const Case& c : {Case{10, 3}, Case{45, 4}}) {
        SCOPED_TRACE(c.apart);
        Shape2DB db;
        ASSERT_EQ(twoArcs(c.apart).FlattenAdaptive(false, 0.01, 30, 0, db), 0);
        ASSERT_EQ(db.PolygonCount(), 1);
        // Kind 2 marks the open outline; the closed loops in the other tests have kind 0.
        EXPECT_EQ(db.Polygon(0).kind, 2);
        EXPECT_EQ(db.Polygon(0).vertexIndices.Count(), c.vertices);
    }
}

TEST(OutlineFlattening, BySegmentsClosingPoint) {
    const std::vector<Cubic> arcs = EllipseArcs(10, 10);
    const CompositeCurve2 circle = OutlineOf(arcs);
    struct Case {
        bool keepAll;
        int32_t vertices;
    };
    // Four arcs of 4 steps: 5 samples each, 3 joins; the smooth closing drops the repeat
    // unless every sample is kept.
    for (const Case& c : {Case{false, 16}, Case{true, 20}}) {
        SCOPED_TRACE(c.keepAll);
        Shape2DB db;
        ASSERT_EQ(circle.FlattenBySegments(false, 4, 5, c.keepAll, 0, db), 0);
        ASSERT_EQ(db.PolygonCount(), 1);
        const Shape2Polygon& polygon = db.Polygon(0);
        EXPECT_EQ(polygon.kind, 0);
        ASSERT_EQ(polygon.vertexIndices.Count(), c.vertices);
        if (c.keepAll) {
            // The last sample then repeats the first point, and equal normals there keep the seam
            // smooth.
            EXPECT_EQ(db.Normal(polygon.normalIndices.Last()), db.Normal(polygon.normalIndices[0]));
        }
    }
}

TEST(OutlineFlattening, UnknownCurveTypeStopsTheOutline) {
    CompositeCurve2 outline;
    outline.curves.Append(MakeCurve(Curve2::Linear, {{0, 0}, {1, 0}}));
    outline.curves.Append(MakeCurve(Curve2::Linear, {{5, 5}, {6, 5}}));
    outline.curves.Append(MakeCurve(Curve2::Linear, {{6, 5}, {7, 5}}));
    outline.UpdateAttachments();
    // The type is changed after the attachments are made, so the third curve is still joined to
    // the second and its failure falls inside their common run.
    outline.curves[2].type = 3;
    Shape2DB db;
    // A failure does not roll the database back: runs finished before the bad curve remain, so a
    // caller cannot take -1 to mean that nothing was written.
    EXPECT_EQ(outline.FlattenAdaptive(false, 0.1, 30, 0, db), -1);
    // The first curve's run was written; the second's was still open and is dropped.
    EXPECT_EQ(db.PolygonCount(), 1);
    EXPECT_EQ(db.Polygon(0).vertexIndices.Count(), 2);
}

TEST(OutlineFlattening, PlaceholderSquaresAreClosedLoops) {
    InputProfile2 placeholder = InputProfile2::MakePlaceholder();
    ASSERT_EQ(placeholder.outlines.Count(), 1);
    CompositeCurve2& outline = placeholder.outlines[0];
    ASSERT_EQ(outline.curves.Count(), 2);
    // The second pass repeats the checks after UpdateAttachments has run again, which must leave
    // curves that are closed in themselves unchanged.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "as made" : "after another attachment update");
        EXPECT_TRUE(outline.curves[0].IsClosed());
        EXPECT_TRUE(outline.curves[1].IsClosed());
        Shape2DB db;
        ASSERT_EQ(outline.FlattenAdaptive(false, 0.01, 30, 0, db), 0);
        // A curve closed in itself is a loop of its own, so two curves in one outline give two
        // polygons.
        ASSERT_EQ(db.PolygonCount(), 2);
        for (int32_t p = 0; p < 2; ++p) {
            EXPECT_EQ(db.Polygon(p).kind, 0);
            const std::vector<Point2> loop = PolygonPoints(db, p);
            EXPECT_EQ(loop.front(), loop.back());
        }
        // Outer square 0.81, inner 0.49, both counter-clockwise.
        EXPECT_NEAR(ShoelaceArea(PolygonPoints(db, 0)), 0.81, 1e-12);
        EXPECT_NEAR(ShoelaceArea(PolygonPoints(db, 1)), 0.49, 1e-12);
        outline.UpdateAttachments();
    }
}

TEST(OutlineFlattening, PointAtDistance) {
    const Curve2 line = MakeCurve(Curve2::Linear, {{0, 0}, {10, 0}});
    struct Case {
        const char* name;
        Point2 anchor;
        double r;
        bool atStart;
        Point2 expected;
    };
    const Case kCases[] = {
        {"from the start", {0, 0}, 3, true, {3, 0}},
        {"from the end", {10, 0}, 2.5, false, {7.5, 0}},
        {"beyond the far end", {0, 0}, 12, true, {10, 0}},
    };
    // The last argument picks the end the search starts from. A distance longer than the curve
    // gives the far end: 12 along a line of length 10 yields (10, 0).
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Point2 p = line.PointAtDistance(c.anchor, c.r, c.atStart);
        EXPECT_NEAR(p.x, c.expected.x, 1e-12);
        EXPECT_NEAR(p.y, c.expected.y, 1e-12);
    }
    // On a quarter circle the point found lies near the distance asked for: it is
    // interpolated along a chord of a 25-step sampling by the ratio of the distances.
    const Curve2 quarter = MakeCurve(Curve2::Bezier, {{10, 0}, {10, 10 * kHandle}, {10 * kHandle, 10}, {0, 10}});
    // The distance is measured straight from the anchor, not along the arc. The radius check is
    // looser because the point lies on a chord: a step of about 3.6 degrees dips some 0.005 inside
    // radius 10.
    const Point2 p = quarter.PointAtDistance({10, 0}, 5, true);
    EXPECT_NEAR(std::hypot(p.x - 10, p.y), 5, 1e-3);
    EXPECT_NEAR(std::hypot(p.x, p.y), 10, 0.05);
}
