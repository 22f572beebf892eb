#include "extrude/ExtrusionHelpers.h"

#include "geometry2d/Line2.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// The near test measures with a square root only where the answer is a close call; every
// answer must still be the one the exact measures give (hypot to an end, the line's
// implicit form along the edge), also for points a hair inside or outside r and for
// coordinates far from the origin.
static bool NearByExactMeasure(const Point2& p, const Point2& a, const Point2& b, double r) {
    if (p.x < std::min(a.x, b.x) - r || p.x > std::max(a.x, b.x) + r) return false;
    if (p.y < std::min(a.y, b.y) - r || p.y > std::max(a.y, b.y) + r) return false;
    const Line2 line(a, b);
    if (line.LengthSquared() < 0.001) return false;
    const double t = line.ParameterOf(p);
    if (t < 0.0) return std::hypot(p.x - a.x, p.y - a.y) < r;
    if (t > 1.0) return std::hypot(p.x - b.x, p.y - b.y) < r;
    return std::fabs(line.Evaluate(p)) < r;
}

TEST(RingPointNearEdge, CloseCallsAgreeWithTheExactMeasure) {
    const Point2Array far = RingOf({{10000.3, -20000.7}, {10040.9, -20000.7}, {10013.1, -19950.2}});
    const Point2Array* rings[] = {&kSquare, &far};
    const double radii[] = {0.03, 1.0, 7.5};
    const double nudges[] = {0.0, 1e-15, -1e-15, 1e-12, -1e-12, 1e-9, -1e-9, 1e-6, -1e-6, 0.5, -0.5};
    for (const Point2Array* ring : rings) {
        const int32_t n = ring->Count();
        for (const double r : radii) {
            for (int32_t edge = 0; edge < n; ++edge) {
                const Point2& a = (*ring)[edge];
                const Point2& b = (*ring)[(edge + 1) % n];
                const double length = std::hypot(b.x - a.x, b.y - a.y);
                const Point2 along{(b.x - a.x) / length, (b.y - a.y) / length};
                const Point2 normal{-along.y, along.x};
                for (const double nudge : nudges) {
                    const double d = r * (1.0 + nudge);
                    // Beside the middle of the edge, on both sides, and round both ends.
                    const Point2 probes[] = {
                        {(a.x + b.x) / 2 + d * normal.x, (a.y + b.y) / 2 + d * normal.y},
                        {(a.x + b.x) / 2 - d * normal.x, (a.y + b.y) / 2 - d * normal.y},
                        {a.x - d * along.x, a.y - d * along.y},
                        {b.x + d * 0.6 * along.x + d * 0.8 * normal.x, b.y + d * 0.6 * along.y + d * 0.8 * normal.y},
                    };
                    for (const Point2& probe : probes) {
                        SCOPED_TRACE(::testing::Message() << "edge " << edge << " r " << r << " nudge " << nudge);
                        EXPECT_EQ(RingPointNearEdge(probe, *ring, r, edge), NearByExactMeasure(probe, a, b, r));
                    }
                }
            }
        }
    }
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

// Indexes reuse the lists of finished ones on the same thread: one alive while others
// are made and dropped must keep answering for its own ring.
TEST(RingEdgeIndex, IndexesAliveTogetherKeepTheirOwnLists) {
    Point2Array wide;
    Point2Array small;
    for (int i = 0; i < 40; ++i) {
        const double angle = i * 2.0 * 3.14159265358979 / 40.0;
        wide.Append(Point2{50.0 * std::cos(angle), 50.0 * std::sin(angle)});
        small.Append(Point2{100.0 + 5.0 * std::cos(angle), 5.0 * std::sin(angle)});
    }
    const Point2 nearWide{49.5, 0.0};
    const Point2 nearSmall{104.5, 0.0};
    const RingEdgeIndex outer(wide, 1.0);
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        const RingEdgeIndex inner(small, 1.0);
        int32_t edge = -1;
        EXPECT_TRUE(inner.FirstNearEdge(nearSmall, edge));
        EXPECT_FALSE(inner.FirstNearEdge(nearWide, edge));
        EXPECT_TRUE(outer.FirstNearEdge(nearWide, edge));
        EXPECT_FALSE(outer.FirstNearEdge(nearSmall, edge));
    }
}

}  // namespace
