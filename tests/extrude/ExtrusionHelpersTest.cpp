#include "extrude/ExtrusionHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>

namespace {

Point2Array RingOf(std::initializer_list<Point2> points) {
    Point2Array ring;
    for (const Point2& p : points) ring.Append(p);
    return ring;
}

// The unit-free square 0..10 with edges 0 bottom, 1 right, 2 top, 3 left.
const Point2Array kSquare = RingOf({{0, 0}, {10, 0}, {10, 10}, {0, 10}});

struct NearCase {
    const char* name;
    Point2 point;
    double r;
    int32_t edge;
    bool near;
};

TEST(RingPointNearEdge, DistanceToSegmentNotToLine) {
    const NearCase kCases[] = {
        {"inside the strip above the bottom edge", {5, 1}, 2.0, 0, true},
        {"exactly at distance r is not near", {5, 2}, 2.0, 0, false},
        {"beyond the end, near the line but far from the corner", {13, 0.5}, 2.0, 0, false},
        {"beyond the end, within r of the corner", {11, 1}, 2.0, 0, true},
        {"closing edge from the last point to the first", {1, 5}, 2.0, 3, true},
        {"outside the grown box", {5, -3}, 2.0, 0, false},
        {"edge number past the ring", {5, 1}, 2.0, 4, false},
        {"negative edge number", {5, 1}, 2.0, -1, false},
    };
    for (const NearCase& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RingPointNearEdge(c.point, kSquare, c.r, c.edge), c.near);
    }
}

TEST(RingPointNearEdge, VeryShortEdgesNeverCount) {
    // Edge 0 has squared length 0.0009, below 0.001: even a point on it is not near.
    const Point2Array ring = RingOf({{0, 0}, {0.03, 0}, {0.03, 5}, {0, 5}});
    EXPECT_FALSE(RingPointNearEdge({0.015, 0}, ring, 1.0, 0));
    int32_t edge = -7;
    ASSERT_TRUE(RingFirstNearEdge({0.015, 0}, ring, 1.0, edge));
    EXPECT_EQ(edge, 1) << "the next edge, which is long enough, is the first near one";
}

TEST(RingFirstNearEdge, LeavesTheEdgeAloneWhenNothingIsNear) {
    int32_t edge = 42;
    EXPECT_FALSE(RingFirstNearEdge({5, 5}, kSquare, 1.0, edge));
    EXPECT_EQ(edge, 42);
    EXPECT_FALSE(RingFirstNearEdge({5, 5}, Point2Array{}, 1.0, edge));
}

TEST(BisectToRing, StopsWhereTheSegmentComesWithinR) {
    // From the centre straight down towards the bottom edge: points with y < 2 are near
    // (r = 2), so the answer lies at y = 2 within the bisection step of the 5-unit segment.
    int32_t edge = -1;
    const Point2 result = BisectToRing({5, 5}, {5, 0}, kSquare, 2.0, edge);
    EXPECT_NEAR(result.x, 5.0, 1e-12);
    EXPECT_GE(result.y, 2.0) << "the answer itself is not near the ring";
    EXPECT_NEAR(result.y, 2.0, 5 * 0.001) << "within one bisection step of the segment";
    EXPECT_EQ(edge, 1) << "one more than the bottom edge's number";
}

TEST(BisectToRing, FarEndsClimbToTheEndAndKeepTheEdge) {
    int32_t edge = 9;
    const Point2 result = BisectToRing({4, 4}, {6, 6}, kSquare, 1.0, edge);
    // lo climbs to 1 - 2^-10: the result is within 0.001 of b along a segment of length 2.83.
    EXPECT_NEAR(result.x, 6.0, 0.001 * 2.0);
    EXPECT_NEAR(result.y, 6.0, 0.001 * 2.0);
    EXPECT_EQ(edge, 9);
}

}  // namespace
