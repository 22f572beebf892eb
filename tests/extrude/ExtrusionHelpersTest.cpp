#include "extrude/ExtrusionHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <vector>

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

// The bucketed search must give the plain search's answer, edge number included, for
// points anywhere around rings of every kind: a star with long spikes, a glyph-like ring
// with doubled corners and tiny edges, a ring on one line, points on the grown boxes'
// borders and points that are not numbers.
TEST(RingEdgeIndex, AnswersAsTheEdgeByEdgeSearch) {
    Point2Array star;
    for (int i = 0; i < 90; ++i) {
        const double angle = i * 2.0 * 3.14159265358979 / 90.0;
        const double radius = i % 2 == 0 ? 40.0 : 8.0 + (i % 7);
        star.Append(Point2{radius * std::cos(angle), radius * std::sin(angle)});
    }
    Point2Array doubled;
    for (int i = 0; i < 40; ++i) {
        const Point2 p{std::fmod(i * 17.3, 60.0), std::fmod(i * 11.9, 30.0)};
        doubled.Append(p);
        if (i % 3 == 0) doubled.Append(p);
        if (i % 5 == 0) doubled.Append(Point2{p.x + 0.01, p.y});
    }
    Point2Array flat;
    for (int i = 0; i < 20; ++i) flat.Append(Point2{double(i), 3.0});
    const Point2Array* rings[] = {&star, &doubled, &flat, &kSquare};
    const double distances[] = {0.03, 0.5, 2.0, 25.0};
    for (const Point2Array* ring : rings) {
        for (const double r : distances) {
            const RingEdgeIndex index(*ring, r);
            std::vector<Point2> probes = {{std::nan(""), 1.0}, {1e300, 0.0}, {-1e300, -1e300}};
            for (int k = 0; k < 400; ++k)
                probes.push_back(Point2{std::fmod(k * 7.77, 110.0) - 55.0, std::fmod(k * 5.13, 90.0) - 45.0});
            for (int32_t i = 0; i < ring->Count(); ++i) {
                const Point2& p = (*ring)[i];
                probes.push_back(Point2{p.x - r, p.y});
                probes.push_back(Point2{p.x + r, p.y + r});
                probes.push_back(Point2{p.x + 0.5 * r, p.y - 0.999 * r});
            }
            for (const Point2& probe : probes) {
                int32_t expected = -7;
                int32_t got = -7;
                const bool plain = RingFirstNearEdge(probe, *ring, r, expected);
                EXPECT_EQ(index.FirstNearEdge(probe, got), plain) << probe.x << ", " << probe.y << " r " << r;
                EXPECT_EQ(got, expected) << probe.x << ", " << probe.y << " r " << r;
            }
        }
    }
}

}  // namespace
