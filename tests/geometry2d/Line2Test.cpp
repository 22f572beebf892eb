/*
 * Checks a directed line through two points: its signed distance, its parameter running from 0 at
 * the first point to 1 at the second, its offset and its crossing with another segment. Tables of
 * small figures hold results that can be worked out by hand. The same object serves as an endless
 * line for distances and as a segment for crossings.
 */
#include "geometry2d/Line2.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(Line2, ImplicitFormAndParameters)
{
    struct Case {
        const char* name;
        Point2 first, second, probe;
        double distance;   // signed, positive on the left
        double parameter;  // of the probe's projection
    };
    const Case cases[] = {
        {"along +x, probe above", {0, 0}, {4, 0}, {1, 3}, 3.0, 0.25},
        {"along +x, probe below", {0, 0}, {4, 0}, {2, -1}, -1.0, 0.5},
        {"diagonal", {1, 1}, {3, 3}, {1, 3}, std::sqrt(2.0), 0.5},
        {"beyond the end", {0, 0}, {0, 2}, {-1, 4}, 1.0, 2.0},
        // Two equal points: normal (1, 0), the distance from the vertical through them.
        {"degenerate", {2, 2}, {2, 2}, {5, 9}, 3.0, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Line2 line(c.first, c.second);
        // The normal has unit length, so Evaluate gives a true distance. For the diagonal, (1, 3)
        // projects to (2, 2), halfway along and sqrt 2 away.
        EXPECT_NEAR(line.a * line.a + line.b * line.b, 1.0, 1e-12);
        EXPECT_NEAR(line.Evaluate(c.probe), c.distance, 1e-12);
        EXPECT_EQ(line.IsOnPositiveSide(c.probe), c.distance >= 0.0);
        EXPECT_NEAR(line.ParameterOf(c.probe), c.parameter, 1e-12);
        const Point2 at = line.PointAt(c.parameter);
        EXPECT_NEAR(line.Evaluate(at), 0.0, 1e-12);
    }
    // Without points the coefficients are zero, unlike the line through two equal points.
    EXPECT_EQ(Line2().a, 0.0);
    EXPECT_EQ(Line2().c, 0.0);
}

TEST(Line2, OffsetMovesAlongTheNormal)
{
    const Line2 line(Point2{0, 0}, Point2{4, 0});
    const Line2 moved = line.Offset(2.0);
    EXPECT_DOUBLE_EQ(moved.originY, 2.0);
    EXPECT_DOUBLE_EQ(moved.Evaluate(Point2{7, 2}), 0.0);
    // The line moved up to y = 2, so a point at y = 0 is now 2 to its right.
    EXPECT_DOUBLE_EQ(moved.Evaluate(Point2{7, 0}), -2.0);
}

TEST(Line2, SegmentIntersection)
{
    struct Case {
        const char* name;
        Point2 a0, a1, b0, b1;
        bool crosses;
        double t;  // along the first segment
    };
    // The ends belong to the segments. Parallel and collinear pairs report no crossing, even when
    // they overlap.
    const Case cases[] = {
        {"proper crossing", {0, 0}, {4, 0}, {1, -1}, {1, 3}, true, 0.25},
        {"touching at an end", {0, 0}, {4, 0}, {4, 0}, {4, 5}, true, 1.0},
        {"other ends on this segment", {0, 0}, {4, 0}, {2, 0}, {2, 5}, true, 0.5},
        {"missing beyond the end", {0, 0}, {4, 0}, {5, -1}, {5, 1}, false, 0.0},
        {"other too short to reach", {0, 0}, {4, 0}, {2, 1}, {2, 3}, false, 0.0},
        {"parallel", {0, 0}, {4, 0}, {0, 1}, {4, 1}, false, 0.0},
        {"collinear overlapping", {0, 0}, {4, 0}, {1, 0}, {6, 0}, false, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Line2 a(c.a0, c.a1);
        const Line2 b(c.b0, c.b1);
        double t = -1.0;
        ASSERT_EQ(a.IntersectSegment(b, &t), c.crosses);
        if (c.crosses) {
            EXPECT_NEAR(t, c.t, 1e-12);
        }
        Point2 meet;
        if (c.crosses && a.IntersectLine(b, meet)) {
            EXPECT_NEAR(b.Evaluate(meet), 0.0, 1e-12);
        }
    }
}
