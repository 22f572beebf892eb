#include "extrude/OutlineOffsets.h"

#include "mesh/PackedObjDB.h"

#include "GlyphSolidChecks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

Point2Array MakeLoop(const std::vector<Point2>& points) {
    Point2Array loop;
    for (const Point2& p : points) loop.Append(p);
    return loop;
}

// Signed distance of p to the right of the directed line a -> b (outward for a
// counter-clockwise loop).
double RightDistance(const Point2& p, const Point2& a, const Point2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    return ((p.x - a.x) * dy - (p.y - a.y) * dx) / std::hypot(dx, dy);
}

const std::vector<Point2> kSquare10 = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
// An L: the corner at (5, 5) is concave (reflex) for the filled region.
const std::vector<Point2> kLShape = {{0, 0}, {10, 0}, {10, 5}, {5, 5}, {5, 10}, {0, 10}};

struct OffsetCase {
    const char* name;
    std::vector<Point2> loop;
    double distance;
    std::vector<Point2> expected;
};

TEST(OutlineOffsets, OffsetMovesEveryEdgeByTheDistance) {
    const OffsetCase cases[] = {
        {"square outward", kSquare10, 1.0, {{-1, -1}, {11, -1}, {11, 11}, {-1, 11}}},
        {"square inward", kSquare10, -1.0, {{1, 1}, {9, 1}, {9, 9}, {1, 9}}},
        // The reflex corner lands on the intersection of the two moved edges: x = 5 + 1
        // and y = 5 + 1.
        {"L outward", kLShape, 1.0, {{-1, -1}, {11, -1}, {11, 6}, {6, 6}, {6, 11}, {-1, 11}}},
        {"L inward", kLShape, -1.0, {{1, 1}, {9, 1}, {9, 4}, {4, 4}, {4, 9}, {1, 9}}},
    };
    for (const OffsetCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2Array out;
        ASSERT_EQ(OffsetOutline(MakeLoop(c.loop), c.distance, out), 0);
        ASSERT_EQ(out.Count(), static_cast<int32_t>(c.expected.size()));
        for (int32_t i = 0; i < out.Count(); ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-9) << "point " << i;
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-9) << "point " << i;
        }
    }
}

TEST(OutlineOffsets, CornersStayOnBothOffsetLines) {
    // A pentagon with convex and concave corners, both offset directions.
    const std::vector<Point2> loop = {{0, 0}, {8, 0}, {8, 6}, {4, 2}, {0, 6}};
    for (double distance : {0.5, -0.5}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(MakeLoop(loop), distance, out);
        const int32_t n = static_cast<int32_t>(loop.size());
        for (int32_t i = 0; i < n; ++i) {
            const Point2& prev = loop[(i + n - 1) % n];
            const Point2& p = loop[i];
            const Point2& next = loop[(i + 1) % n];
            EXPECT_NEAR(RightDistance(out[i], prev, p), distance, 1e-9) << "incoming edge of " << i;
            EXPECT_NEAR(RightDistance(out[i], p, next), distance, 1e-9) << "outgoing edge of " << i;
        }
    }
}

// A thin clockwise triangle (a hole between two spikes of a star glyph) with its sharp
// corners doubled, as the face outline leaves hard corners, offset into itself by less than
// its inradius: every corner lands where its two moved edges meet. The doubled corners'
// copies, each first moved along its own edge only, once pulled the whole long edge into
// one point, and the walls of the two-point ring lay on each other.
TEST(OutlineOffsets, ThinLoopWithDoubledSharpCornersKeepsEveryCorner) {
    const Point2 a{45.046, 8.923}, b{29.857, 23.971}, c{37.204, 21.215};
    const std::vector<Point2> corners = {a, b, c};
    const std::vector<Point2> loop = {a, b, b, c, a};
    const int32_t cornerOf[] = {0, 1, 1, 2, 0};
    for (double distance : {0.3, 0.9, 1.2, 1.5}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(MakeLoop(loop), distance, out);
        ASSERT_EQ(out.Count(), 5);
        for (int32_t i = 0; i < out.Count(); ++i) {
            const int32_t k = cornerOf[i];
            const Point2& prev = corners[(k + 2) % 3];
            const Point2& p = corners[k];
            const Point2& next = corners[(k + 1) % 3];
            EXPECT_NEAR(RightDistance(out[i], prev, p), distance, 1e-9) << "incoming edge of " << i;
            EXPECT_NEAR(RightDistance(out[i], p, next), distance, 1e-9) << "outgoing edge of " << i;
        }
    }
}

// A clockwise loop whose sides all touch one circle (a small triangular counter, a square
// hole) offset into itself past that circle: the moved sides meet at its centre and pass
// each other, and far enough past it every corner's offset lies the distance clear of the
// loop again, on the far side: the ring is the loop turned inside out. Past the centre,
// however far, the ring shrinks to a small copy of the loop inside it, the same copy a
// little past the centre gives: it runs the loop's way round, and stays open, so that a
// bevel turning back out further along leaves no sealed pocket behind it. Offset by less
// than the circle's radius, the ring keeps its corners.
TEST(OutlineOffsets, LoopOffsetPastWhereItsSidesMeetShrinksToASmallCopyInsideIt) {
    // The counter between a yen sign's upper bar and its V, its corners doubled as the face
    // outline leaves hard corners; its inscribed circle's radius is 0.911.
    const Point2 apex{27.216002, 22.658309}, left{25.40366, 25.098}, right{29.028343, 25.098};
    const struct {
        const char* name;
        std::vector<Point2> loop;
        double radius;  ///< of the circle the sides touch
    } cases[] = {
        {"yen counter", {apex, left, left, right, right, apex}, 0.911},
        {"plain triangle", {apex, left, right}, 0.911},
        {"square hole", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2Array loop = MakeLoop(c.loop);
        const int32_t n = loop.Count();
        Point2Array past;
        OffsetOutline(loop, 1.05 * c.radius, past);
        ASSERT_EQ(past.Count(), n);
        double loopSpan = 0.0, ringSpan = 0.0;
        for (int32_t i = 0; i < n; ++i) {
            const int32_t next = (i + 1) % n;
            for (int32_t j = 0; j < n; ++j) {
                loopSpan = std::fmax(loopSpan, std::hypot(loop[j].x - loop[i].x, loop[j].y - loop[i].y));
                ringSpan = std::fmax(ringSpan, std::hypot(past[j].x - past[i].x, past[j].y - past[i].y));
            }
            if (loop[i] == loop[next]) continue;
            for (int32_t k = 0; k < n; ++k)
                EXPECT_GT(RightDistance(past[k], loop[i], loop[next]), 0.0) << "point " << k << ", edge " << i;
            // The ring's edge runs the way the loop's does.
            EXPECT_GT((past[next].x - past[i].x) * (loop[next].x - loop[i].x) +
                          (past[next].y - past[i].y) * (loop[next].y - loop[i].y),
                      0.0)
                << "edge " << i;
        }
        EXPECT_GT(ringSpan, 0.01 * loopSpan);
        EXPECT_LT(ringSpan, 0.1 * loopSpan);
        for (const double times : {1.05, 4.0, 12.0}) {
            SCOPED_TRACE(times);
            Point2Array out;
            OffsetOutline(loop, times * c.radius, out);
            ASSERT_EQ(out.Count(), n);
            for (int32_t i = 0; i < n; ++i) EXPECT_EQ(out[i], past[i]) << "point " << i;
        }
        // Short of the centre every point keeps its distance from its two sides.
        const double distance = 0.8 * c.radius;
        Point2Array out;
        OffsetOutline(loop, distance, out);
        for (int32_t i = 0; i < n; ++i) {
            int32_t before = (i + n - 1) % n, after = (i + 1) % n;
            while (loop[before] == loop[i]) before = (before + n - 1) % n;
            while (loop[after] == loop[i]) after = (after + 1) % n;
            EXPECT_NEAR(RightDistance(out[i], loop[before], loop[i]), distance, 1e-9)
                << "incoming edge of " << i;
            EXPECT_NEAR(RightDistance(out[i], loop[i], loop[after]), distance, 1e-9)
                << "outgoing edge of " << i;
        }
    }
}

TEST(OutlineOffsets, BadOutlinesNeverCrash) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        const char* name;
        std::vector<Point2> loop;
    } cases[] = {
        {"empty", {}},
        {"one point", {{1, 2}}},
        {"all coincident", {{1, 1}, {1, 1}, {1, 1}}},
        {"repeated points", {{0, 0}, {0, 0}, {10, 0}, {10, 10}, {10, 10}, {0, 10}, {0, 0}}},
        {"NaN coordinate", {{0, 0}, {nan, 0}, {10, 10}, {0, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2Array loop = MakeLoop(c.loop);
        for (double distance : {1.0, -1.0}) {
            Point2Array out;
            EXPECT_EQ(OffsetOutline(loop, distance, out), 0);
            EXPECT_EQ(out.Count(), loop.Count());
        }
        Point2Array normals;
        OutlineVertexNormals(loop, normals);
        EXPECT_EQ(normals.Count(), loop.Count());
    }
}

TEST(OutlineOffsets, RepeatedPointsOffsetLikeTheCleanLoop) {
    Point2Array out;
    OffsetOutline(MakeLoop({{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}), 1.0, out);
    const std::vector<Point2> expected = {{-1, -1}, {11, -1}, {11, -1}, {11, 11}, {-1, 11}, {-1, -1}};
    for (int32_t i = 0; i < out.Count(); ++i) {
        EXPECT_NEAR(out[i].x, expected[i].x, 1e-9) << i;
        EXPECT_NEAR(out[i].y, expected[i].y, 1e-9) << i;
    }
}

// Distance from p to the nearest edge of the closed loop.
double DistanceToLoop(const Point2& p, const std::vector<Point2>& loop) {
    double nearest = std::numeric_limits<double>::infinity();
    for (size_t k = 0; k < loop.size(); ++k) {
        const Point2& a = loop[k];
        const Point2& b = loop[(k + 1) % loop.size()];
        const double dx = b.x - a.x, dy = b.y - a.y;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
        nearest = std::min(nearest, std::hypot(p.x - a.x - t * dx, p.y - a.y - t * dy));
    }
    return nearest;
}

// The 10 x 10 square offset next to another loop of the same face: where the two would
// meet, each offset point stops on its way before the midline between them; elsewhere,
// and for loops out of reach, the offset is the plain one.
TEST(OutlineOffsets, OffsetStopsShortOfTheMidlineToAnotherLoop) {
    struct Case {
        const char* name;
        std::vector<Point2> other;
        double distance;
        bool stops;        ///< some point must stop short
        double midlineX;   ///< no point may pass x = midlineX (when stops)
    };
    const Case kCases[] = {
        {"across a gap of 2", {{12, 0}, {22, 0}, {22, 10}, {12, 10}}, 3.0, true, 11.0},
        {"touching at a corner", {{10, 10}, {20, 10}, {20, 20}, {10, 20}}, 2.0, true, 1e9},
        {"out of reach", {{100, 0}, {110, 0}, {110, 10}, {100, 10}}, 3.0, false, 0.0},
        {"inward offset", {{12, 0}, {22, 0}, {22, 10}, {12, 10}}, -3.0, false, 0.0},
    };
    const Point2Array own = MakeLoop(kSquare10);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Point2ArrayList loops;
        loops.Append(own);  // the loop being offset is in the list and must be passed over
        loops.Append(MakeLoop(c.other));
        const OffsetNeighbours neighbours{&loops, 0};
        Point2Array plain, out;
        OffsetOutline(own, c.distance, plain);
        OffsetOutline(own, c.distance, out, nullptr, &neighbours);
        ASSERT_EQ(out.Count(), own.Count());
        bool stopped = false;
        for (int32_t i = 0; i < own.Count(); ++i) {
            SCOPED_TRACE(i);
            const Point2& from = own[i];
            if (out[i] == plain[i]) continue;
            stopped = true;
            // On its way out, and nearer to where it started than to the other loop.
            const double way = std::hypot(plain[i].x - from.x, plain[i].y - from.y);
            const double gone = std::hypot(out[i].x - from.x, out[i].y - from.y);
            EXPECT_NEAR(RightDistance(out[i], from, plain[i]), 0.0, 1e-9);
            EXPECT_LT(gone, way);
            EXPECT_GE(DistanceToLoop(out[i], c.other), gone);
            EXPECT_LT(out[i].x, c.midlineX);
        }
        EXPECT_EQ(stopped, c.stops);
    }
    // A corner shared with the other loop has nowhere to go.
    Point2ArrayList touching;
    touching.Append(MakeLoop({{10, 10}, {20, 10}, {20, 20}, {10, 20}}));
    const OffsetNeighbours neighbours{&touching, -1};
    Point2Array out;
    OffsetOutline(own, 2.0, out, nullptr, &neighbours);
    EXPECT_EQ(out[2], (Point2{10, 10}));
}

// Whether two edges of the closed ring that do not meet at a point of it cross.
bool RingCrossesItself(const Point2Array& ring) {
    return extrudetest::LoopCrossesItself(ring.Data(), size_t(ring.Count()));
}

// A serifed E, counter-clockwise: its arms' serif corners reach diagonally into the notches
// between them.
const std::vector<Point2> kSerifedE = {
    {3.94266, -0.03},   {46.823, -0.03},    {46.823, 11.7019},  {42.4387, 11.7019}, {42.4387, 4.35422},
    {17.8191, 4.35422}, {17.8191, 26.2669}, {34.9505, 26.2669}, {34.9505, 19.6927}, {39.3347, 19.6927},
    {39.3347, 37.1902}, {34.9505, 37.1902}, {34.9505, 30.6159}, {17.8191, 30.6159}, {17.8191, 48.1341},
    {41.8762, 48.1341}, {41.8762, 40.7864}, {46.2605, 40.7864}, {46.2605, 52.5183}, {3.94266, 52.5183},
    {3.94266, 48.6966}, {10.6223, 48.6966}, {10.6223, 3.75656}, {3.94266, 3.75656}};

// Two parts of one loop facing each other across a gap narrower than twice the distance,
// each point clear of the outline on its own (the serif corners of an E's arms reaching
// diagonally into the notch between them): the offset ring does not cross itself.
TEST(OutlineOffsets, OffsetRingAcrossANarrowNotchDoesNotCrossItself) {
    const Point2Array loop = MakeLoop(kSerifedE);
    for (const double distance : {1.0, 2.08, 2.6}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(loop, distance, out);
        EXPECT_FALSE(RingCrossesItself(out));
    }
}

// An offset to the loop's left (a bevel that bulges out of the letter before it turns in,
// for the face's outer loops into the letter, for its holes into the strokes round them)
// keeps clear as one to the right does: a bar thinner than twice the distance shrinks
// inside itself instead of coming out turned over, the E's serif corners across the notch
// between its arms do not pass each other, and a hole close to the outer loop and the outer
// loop each stop short of the midline between them.
TEST(OutlineOffsets, LeftwardOffsetKeepsClearAsARightwardOneDoes) {
    const std::vector<Point2> kBar = {{0, 0}, {10, 0}, {10, 1}, {0, 1}};
    Point2Array bar;
    OffsetOutline(MakeLoop(kBar), -0.8, bar);
    ASSERT_EQ(bar.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const int32_t j = (i + 1) % 4;
        EXPECT_GT(bar[i].x, 0.0);
        EXPECT_LT(bar[i].x, 10.0);
        EXPECT_GT(bar[i].y, 0.0);
        EXPECT_LT(bar[i].y, 1.0);
        // Each ring edge runs the way its edge of the bar does.
        EXPECT_GT((bar[j].x - bar[i].x) * (kBar[j].x - kBar[i].x) + (bar[j].y - bar[i].y) * (kBar[j].y - kBar[i].y),
                  0.0);
    }

    const Point2Array reversedE = MakeLoop(std::vector<Point2>(kSerifedE.rbegin(), kSerifedE.rend()));
    for (const double distance : {-1.0, -2.08, -2.6}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(reversedE, distance, out);
        EXPECT_FALSE(RingCrossesItself(out));
    }

    // A clockwise hole one unit inside the outer square's left side.
    const std::vector<Point2> kHole = {{1, 1}, {1, 4}, {4, 4}, {4, 1}};
    Point2ArrayList loops;
    loops.Append(MakeLoop(kSquare10));
    loops.Append(MakeLoop(kHole));
    for (int32_t own = 0; own < 2; ++own) {
        SCOPED_TRACE(own == 0 ? "outer loop" : "hole");
        const std::vector<Point2>& ownPoints = own == 0 ? kSquare10 : kHole;
        const std::vector<Point2>& other = own == 0 ? kHole : kSquare10;
        const OffsetNeighbours neighbours{&loops, own};
        Point2Array out;
        OffsetOutline(loops[own], -0.7, out, nullptr, &neighbours);
        ASSERT_EQ(out.Count(), 4);
        for (int32_t i = 0; i < 4; ++i)
            EXPECT_GT(DistanceToLoop(out[i], other), DistanceToLoop(out[i], ownPoints)) << "point " << i;
    }
}

// Two tops in line on either side of a slot narrower than twice the distance: their
// corners move toward each other along one line and would run over each other there
// without any two edges crossing.
TEST(OutlineOffsets, CornersInLineAcrossASlotDoNotPassEachOther) {
    const std::vector<Point2> kSlotted = {{0, 0}, {10, 0}, {10, 10}, {5.5, 10}, {5.5, 4}, {4.5, 4}, {4.5, 10}, {0, 10}};
    const Point2Array loop = MakeLoop(kSlotted);
    for (const double distance : {0.6, 1.0, 2.0}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(loop, distance, out);
        ASSERT_EQ(out.Count(), loop.Count());
        // The slot's right top corner comes before its left one round the loop.
        EXPECT_GE(out[3].x, out[6].x);
        EXPECT_FALSE(RingCrossesItself(out));
    }
}

// A concave corner followed by a sharp spur (the tip of a calligraphic arm), both doubled
// as hard corners: the spur's tip moves far out along its mitre and its way passes in
// front of the corner's. Where the way of an edge's one end crosses the other's, the edge
// sweeps over what it swept already, and the quads between two of its rings at one depth
// fold over each other.
TEST(OutlineOffsets, WaysOfAnEdgesEndsDoNotCross) {
    const std::vector<Point2> kSpurredArm = {{0, 0},         {50, 0},        {50, 41},       {46.09, 41.0},
                                             {30.71, 40.71}, {30.71, 40.71}, {31.15, 42.24}, {31.15, 42.24},
                                             {26.06, 40.71}, {0, 40}};
    const Point2Array loop = MakeLoop(kSpurredArm);
    const auto cross = [](const Point2& o, const Point2& a, const Point2& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    for (const double distance : {2.0, 5.0, 8.0}) {
        SCOPED_TRACE(distance);
        Point2Array out;
        OffsetOutline(loop, distance, out);
        ASSERT_EQ(out.Count(), loop.Count());
        for (int32_t i = 0; i < loop.Count(); ++i) {
            const int32_t j = (i + 1) % loop.Count();
            const Point2 &p0 = loop[i], &q0 = out[i], &p1 = loop[j], &q1 = out[j];
            const bool crossing =
                cross(p0, q0, p1) * cross(p0, q0, q1) < 0.0 && cross(p1, q1, p0) * cross(p1, q1, q0) < 0.0;
            EXPECT_FALSE(crossing) << "the ways of points " << i << " and " << j;
        }
        EXPECT_FALSE(RingCrossesItself(out));
    }
}

// A spike whose two sides meet at (nearly) one place has no width: the walls along its
// sides would lie on each other. Spikes of real width stay.
TEST(OutlineOffsets, NeedlesFoldBackIntoTheRing) {
    struct NeedleCase {
        const char* name;
        std::vector<Point2> ring;
        std::vector<Point2> expected;
    };
    const NeedleCase cases[] = {
        {"one point between equal neighbours",
         {{0, 0}, {5, 0}, {5, 5}, {7, 9}, {5, 5}, {0, 5}},
         {{0, 0}, {5, 0}, {5, 5}, {5, 5}, {5, 5}, {0, 5}}},
        {"a run between neighbours closer than the weld",
         {{0, 0}, {5, 0}, {5, 5}, {6, 8}, {6, 8}, {5.001, 5}, {0, 5}},
         {{0, 0}, {5, 0}, {5, 5}, {5, 5}, {5, 5}, {5.001, 5}, {0, 5}}},
        {"a needle inside a needle, across the ring's start",
         {{6, 8}, {5.0005, 5.0005}, {5.001, 5}, {0, 5}, {0, 0}, {5, 0}, {5, 5}, {5.0005, 5.0005}},
         {{5, 5}, {5, 5}, {5.001, 5}, {0, 5}, {0, 0}, {5, 0}, {5, 5}, {5, 5}}},
        {"a spike of real width",
         {{0, 0}, {5, 0}, {5, 5}, {7, 9}, {4.99, 5}, {0, 5}},
         {{0, 0}, {5, 0}, {5, 5}, {7, 9}, {4.99, 5}, {0, 5}}},
        {"a ring back and forth between two places", {{0, 0}, {5, 5}, {0, 0}, {5, 5}}, {{5, 5}, {5, 5}, {5, 5}, {5, 5}}},
        {"a ring of one place", {{1, 1}, {1, 1}, {1, 1}}, {{1, 1}, {1, 1}, {1, 1}}},
    };
    for (const NeedleCase& c : cases) {
        SCOPED_TRACE(c.name);
        Point2Array ring = MakeLoop(c.ring);
        FoldRingNeedles(ring);
        ASSERT_EQ(ring.Count(), int32_t(c.expected.size()));
        for (int32_t i = 0; i < ring.Count(); ++i) {
            EXPECT_EQ(ring[i].x, c.expected[size_t(i)].x) << i;
            EXPECT_EQ(ring[i].y, c.expected[size_t(i)].y) << i;
        }
    }
}

TEST(OutlineOffsets, NormalsPointAwayFromTheFilledRegion) {
    const double h = std::sqrt(0.5);
    const struct {
        const char* name;
        std::vector<Point2> loop;
        std::vector<Point2> expected;
    } cases[] = {
        {"counter-clockwise", kSquare10, {{-h, -h}, {h, -h}, {h, h}, {-h, h}}},
        // A clockwise hole: its normals point into the hole, away from the material.
        {"clockwise hole", {{0, 0}, {0, 10}, {10, 10}, {10, 0}}, {{h, h}, {h, -h}, {-h, -h}, {-h, h}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Point2Array normals;
        OutlineVertexNormals(MakeLoop(c.loop), normals);
        for (int32_t i = 0; i < normals.Count(); ++i) {
            EXPECT_NEAR(normals[i].x, c.expected[i].x, 1e-12) << i;
            EXPECT_NEAR(normals[i].y, c.expected[i].y, 1e-12) << i;
        }
    }
}

TEST(OutlineOffsets, ArcLengthFractions) {
    DoubleArray values;
    double total = 0.0;
    EXPECT_EQ(ArcLengthFractions(MakeLoop(kSquare10), true, values, &total), 0);
    EXPECT_DOUBLE_EQ(total, 40.0);
    const double expected[] = {0.0, 0.25, 0.5, 0.75};
    for (int i = 0; i < 4; ++i) EXPECT_DOUBLE_EQ(values[i], expected[i]);

    EXPECT_EQ(ArcLengthFractions(MakeLoop(kSquare10), false, values, &total), 0);
    EXPECT_DOUBLE_EQ(total, 30.0);
    EXPECT_DOUBLE_EQ(values[3], 1.0);

    EXPECT_EQ(ArcLengthFractions(MakeLoop({{3, 3}, {3, 3}}), true, values, &total), -1);
    EXPECT_EQ(ArcLengthFractions(Point2Array(), true, values, &total), -1);
}

// A regular polygon about the origin, counter-clockwise, starting on +x.
RingArrays MakeRing(int32_t n, double radius) {
    RingArrays ring;
    for (int32_t i = 0; i < n; ++i) {
        const double a = 2.0 * M_PI * i / n;
        const Point2 p{radius * std::cos(a), radius * std::sin(a)};
        ring.loop.Append(p);
        ring.ring.Append(p);
        ring.u.Append(static_cast<double>(i) / n);
        ring.normals.Append(Point3{std::cos(a), std::sin(a), 0});
        ring.tangents.Append(Point3{-std::sin(a), std::cos(a), 0});
    }
    return ring;
}

TEST(OutlineOffsets, CutRingKeepsTheQuarterBetweenTheAngles) {
    const struct {
        const char* name;
        double start;
        double end;
    } cases[] = {{"0 to 90", 0.0, 90.0}, {"90 to 0", 90.0, 0.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RingArrays ring = MakeRing(36, 10.0);
        ASSERT_EQ(CutRingToAngleRange(false, c.start, c.end, ring), 0);
        const int32_t n = ring.Count();
        ASSERT_GT(n, 4);
        EXPECT_EQ(ring.loop.Count(), n);
        EXPECT_EQ(ring.u.Count(), n);
        EXPECT_EQ(ring.normals.Count(), n);
        EXPECT_EQ(ring.tangents.Count(), n);
        // An open section closes the cut through the centre at both ends.
        EXPECT_NEAR(ring.ring[0].x, 0.0, 1e-9);
        EXPECT_NEAR(ring.ring[0].y, 0.0, 1e-9);
        EXPECT_NEAR(ring.ring[n - 1].x, 0.0, 1e-9);
        EXPECT_NEAR(ring.ring[n - 1].y, 0.0, 1e-9);
        // Everything else lies in the quarter x >= 0, y >= 0 (between +y and +x).
        for (int32_t j = 1; j + 1 < n; ++j) {
            EXPECT_GE(ring.ring[j].x, -1e-9) << j;
            EXPECT_GE(ring.ring[j].y, -1e-9) << j;
        }
        // The arc keeps the ring's counter-clockwise direction: from +x to +y.
        EXPECT_NEAR(ring.ring[1].x, 10.0, 1e-9);
        EXPECT_NEAR(ring.ring[n - 2].y, 10.0, 1e-9);
    }
}

TEST(OutlineOffsets, CutRingWithEqualAnglesEmptiesIt) {
    RingArrays ring = MakeRing(12, 5.0);
    EXPECT_EQ(CutRingToAngleRange(true, 30.0, 30.0, ring), -1);
    EXPECT_EQ(ring.Count(), 0);
    EXPECT_EQ(ring.loop.Count(), 0);
}

TEST(OutlineOffsets, SideQuadsBetweenRings) {
    const struct {
        const char* name;
        std::vector<Point2> ring;
        int32_t faces;
    } cases[] = {
        // Explicitly closed: the closing quad is degenerate and dropped.
        {"closed ring", {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}, 4},
        {"open ring", {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PackedObjDB mesh;
        const Point2Array ring = MakeLoop(c.ring);
        for (float z : {1.0f, 0.0f})
            for (const Point2& p : c.ring)
                mesh.AddPackedVertex(Float3{float(p.x), float(p.y), z}, Float2{}, Float3{0, 0, 1});
        EmitSideQuads(ring, 7, 0, ring.Count(), mesh);
        ASSERT_EQ(mesh.faces.Count(), c.faces);
        for (const PackedFace& f : mesh.faces) {
            EXPECT_EQ(f.count, 4);
            EXPECT_EQ(f.part, 7);
            EXPECT_EQ(f.basePart, 7);
        }
    }
}

TEST(OutlineOffsets, SideQuadsCollapseToTrianglesAtATip) {
    PackedObjDB mesh;
    const Point2Array ring = MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
    for (const Point2& p : ring) mesh.AddPackedVertex(Float3{float(p.x), float(p.y), 0}, Float2{}, Float3{});
    for (int i = 0; i < ring.Count(); ++i) mesh.AddPackedVertex(Float3{0.5f, 0.5f, 1}, Float2{}, Float3{});
    EmitSideQuads(ring, 0, 0, ring.Count(), mesh);
    ASSERT_EQ(mesh.faces.Count(), 3);
    for (const PackedFace& f : mesh.faces) EXPECT_EQ(f.count, 3);

    // A fan around a point of the ring itself (the centre entries of a cut ring): the
    // quad that returns to its first corner would be a sliver with two distinct corners.
    PackedObjDB fan;
    for (int i = 0; i < ring.Count(); ++i) fan.AddPackedVertex(Float3{0, 0, 0}, Float2{}, Float3{});
    for (const Point2& p : ring) fan.AddPackedVertex(Float3{float(p.x), float(p.y), 0}, Float2{}, Float3{});
    EmitSideQuads(ring, 0, 0, ring.Count(), fan);
    ASSERT_EQ(fan.faces.Count(), 1);
    EXPECT_EQ(fan.faces[0].count, 3);

    // Ring indices outside the mesh add nothing.
    EmitSideQuads(ring, 0, 0, 100, mesh);
    EXPECT_EQ(mesh.faces.Count(), 3);
}

}  // namespace
