/*
 * Checks SegmentTree2's nearest-segment search against a linear scan over the same segments. Each
 * query has its own radius, and a segment counts only when it is closer than that. The tree must
 * agree on whether there is such a segment and on how far away it is. A second test asks an empty
 * tree.
 */
#include "geometry2d/SegmentTree2.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

double DistanceToSegment(const Point2& p, const Point2& a, const Point2& b)
{
    const double ex = b.x - a.x, ey = b.y - a.y;
    // Projects p on the line as a fraction of the segment. A segment of zero length would divide
    // by zero; the ones built below are at least 0.5 wide.
    double t = ((p.x - a.x) * ex + (p.y - a.y) * ey) / (ex * ex + ey * ey);
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(a.x + t * ex - p.x, a.y + t * ey - p.y);
}

}  // namespace

TEST(SegmentTree2, NearestAgreesWithBruteForce)
{
    struct Segment {
        Point2 a, b;
    };
    std::vector<Segment> segments;
    uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return double(state >> 8) / double(1u << 24) * 100.0;
    };
    SegmentTree2 tree;
    for (int32_t i = 0; i < 200; ++i) {
        const Point2 a{next(), next()};
        const Point2 b{a.x + next() / 10.0 + 0.5, a.y + next() / 10.0 - 5.0};
        segments.push_back({a, b});
        tree.Insert(i, a, b);
    }
    for (int q = 0; q < 200; ++q) {
        const Point2 p{next(), next()};
        const double radius = 1.0 + next() / 10.0;
        int32_t best = -1;
        // Starting at radius makes the limit exclusive, and best stays -1 when nothing lies within
        // it.
        double bestDistance = radius;
        for (size_t i = 0; i < segments.size(); ++i) {
            const double d = DistanceToSegment(p, segments[i].a, segments[i].b);
            if (d < bestDistance) {
                bestDistance = d;
                best = int32_t(i);
            }
        }
        int32_t id = -1;
        const bool found = tree.Nearest(p, radius, id);
        SCOPED_TRACE(q);
        ASSERT_EQ(found, best >= 0);
        if (found) {
            // A split segment is found through either half; compare distances, not ids only.
            EXPECT_NEAR(DistanceToSegment(p, segments[size_t(id)].a, segments[size_t(id)].b), bestDistance, 1e-9);
        }
    }
}

TEST(SegmentTree2, EmptyTreeFindsNothing)
{
    SegmentTree2 tree;
    int32_t id = 7;
    EXPECT_FALSE(tree.Nearest(Point2{0, 0}, 100.0, id));
    // A search that finds nothing leaves the caller's id as it was.
    EXPECT_EQ(id, 7);
}
