#include "extrude/FaceOutline.h"

#include "foundation/Point2.h"
#include "geometry2d/PolyShape2.h"
#include "geometry2d/Shape2DB.h"

#include "GlyphSolidChecks.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Loop = std::vector<Point2>;

// Signed shoelace area of a closed point list.
double SignedArea(const Loop& loop) {
    double sum = 0.0;
    for (size_t i = 0; i < loop.size(); ++i) {
        const Point2& p = loop[i];
        const Point2& q = loop[(i + 1) % loop.size()];
        sum += p.x * q.y - q.x * p.y;
    }
    return 0.5 * sum;
}

Loop Square(double x, double y, double side, bool clockwise = false) {
    Loop loop = {{x, y}, {x + side, y}, {x + side, y + side}, {x, y + side}};
    if (clockwise) loop = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
    return loop;
}

Loop RegularPolygon(int sides, double radius) {
    Loop loop;
    for (int i = 0; i < sides; ++i) {
        const double angle = 2.0 * M_PI * i / sides;
        loop.push_back({radius * std::cos(angle), radius * std::sin(angle)});
    }
    return loop;
}

// A flattened profile as the flattening writes it: one polygon per loop, one normal per
// vertex (the values do not matter to the face outline).
Shape2DB ProfileOf(const std::vector<Loop>& loops, int droppedNormalsOf = -1) {
    Shape2DB shape;
    for (size_t l = 0; l < loops.size(); ++l) {
        std::vector<int32_t> vertices;
        std::vector<int32_t> normals;
        for (const Point2& p : loops[l]) {
            vertices.push_back(shape.AddVertex(p));
            normals.push_back(shape.AddNormal(Point2{0.0, 1.0}));
        }
        if (static_cast<int>(l) == droppedNormalsOf) normals.pop_back();
        shape.AddPolygon(0, static_cast<int32_t>(l) + 1, static_cast<int32_t>(vertices.size()),
                         vertices.data(), 0, nullptr, static_cast<int32_t>(normals.size()), normals.data());
    }
    return shape;
}

// Every loop of the outline, as points in link order from its first link.
std::vector<Loop> LoopsOf(PolyShape2& outline) {
    IntArray firsts;
    IntArray depths;
    EXPECT_EQ(outline.ListLoops(firsts, depths, 0), 0);
    std::vector<Loop> loops;
    for (int32_t first : firsts) {
        Loop loop;
        int32_t at = first;
        do {
            loop.push_back(outline.points[outline.prec[at].vertexID]);
            at = outline.prec[at].next;
        } while (at != first && loop.size() <= static_cast<size_t>(outline.prec.Count()));
        loops.push_back(loop);
    }
    return loops;
}

double TotalSignedArea(const std::vector<Loop>& loops) {
    double total = 0.0;
    for (const Loop& loop : loops) total += SignedArea(loop);
    return total;
}

FaceOutlineValues PlainValues(double offset, double hardAngle = 0.0) {
    FaceOutlineValues values;
    values.frontFaceOffset = offset;
    values.hardShadingAngle = hardAngle;
    return values;
}

TEST(OffsetFaceRing, SquaresMoveToTheRightOfTravel) {
    struct Case {
        const char* name;
        Loop ring;
        double d;
        Loop expected;
    };
    const Case cases[] = {
        {"ccw square grows", Square(0, 0, 10), 1.0, Square(-1, -1, 12)},
        {"ccw square shrinks with negative d", Square(0, 0, 10), -1.0, Square(1, 1, 8)},
        {"cw square (a hole) shrinks", Square(0, 0, 10, true), 1.0, Square(1, 1, 8, true)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2Array ring;
        for (const Point2& p : c.ring) ring.Append(p);
        Point2Array out;
        EXPECT_EQ(OffsetFaceRing(ring, c.d, out), 0);
        ASSERT_EQ(out.Count(), static_cast<int32_t>(c.expected.size()));
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_NEAR(out[i].x, c.expected[i].x, 1e-9);
            EXPECT_NEAR(out[i].y, c.expected[i].y, 1e-9);
        }
    }
}

TEST(OffsetFaceRing, CollapsedRingBecomesItsCentroid) {
    // A clockwise 1 x 1 hole offset by 2 into itself: every point ends up too close.
    Point2Array ring;
    for (const Point2& p : Square(4, 6, 1, true)) ring.Append(p);
    Point2Array out;
    OffsetFaceRing(ring, 2.0, out);
    ASSERT_EQ(out.Count(), 4);
    for (const Point2& p : out) {
        EXPECT_NEAR(p.x, 4.5, 1e-9);
        EXPECT_NEAR(p.y, 6.5, 1e-9);
    }
}

// Distance from a point to the nearest edge of a closed ring (edges of squared length
// below 0.001 ignored, as the repair ignores them).
double DistanceToRing(const Point2& p, const Loop& ring) {
    double best = 1e300;
    for (size_t i = 0; i < ring.size(); ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[(i + 1) % ring.size()];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double lengthSquared = dx * dx + dy * dy;
        if (lengthSquared < 0.001) continue;
        const double t = std::clamp(((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared, 0.0, 1.0);
        best = std::min(best, std::hypot(p.x - (a.x + t * dx), p.y - (a.y + t * dy)));
    }
    return best;
}

TEST(OffsetFaceRing, PointsThatComeTooCloseArePulledBack) {
    struct Case {
        const char* name;
        Loop ring;
        double d;
    };
    const Case cases[] = {
        // A notch 2 wide, grown by 1.5 on each side: the notch closes.
        {"closing notch", {{0, 0}, {20, 0}, {20, 20}, {11, 20}, {11, 10}, {9, 10}, {9, 20}, {0, 20}}, 1.5},
        // The same notch 2.6 wide, grown by 1.5: it narrows to a slit but stays open.
        {"nearly closing notch",
         {{0, 0}, {20, 0}, {20, 20}, {11.3, 20}, {11.3, 10}, {8.7, 10}, {8.7, 20}, {0, 20}},
         1.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Point2Array ring;
        for (const Point2& p : c.ring) ring.Append(p);
        Point2Array out;
        testing::internal::CaptureStdout();
        OffsetFaceRing(ring, c.d, out);
        EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
        ASSERT_EQ(out.Count(), ring.Count());
        for (int32_t i = 0; i < out.Count(); ++i) {
            SCOPED_TRACE(i);
            // The bisection stops within 0.001 of the segment it walks.
            EXPECT_GE(DistanceToRing(out[i], c.ring), 0.999 * c.d - 0.05);
        }
    }
}

// The turn at ring point i (radians, positive to the left) between the nearest edges of
// non-zero length before and after it.
double TurnAt(const Loop& ring, size_t i) {
    const size_t n = ring.size();
    size_t before = (i + n - 1) % n;
    while (before != i && ring[before] == ring[i]) before = (before + n - 1) % n;
    size_t after = (i + 1) % n;
    while (after != i && ring[after] == ring[i]) after = (after + 1) % n;
    const Point2 a{ring[i].x - ring[before].x, ring[i].y - ring[before].y};
    const Point2 b{ring[after].x - ring[i].x, ring[after].y - ring[i].y};
    return std::atan2(a.x * b.y - a.y * b.x, a.x * b.x + a.y * b.y);
}

TEST(OffsetFaceRing, NarrowNotchLeavesEveryPointNearItsCorner) {
    // The V between a bold M's diagonal and its stem meeting in a slot narrower than
    // two offsets, every corner doubled as the flattener delivers it.
    const Loop corners = {{0, 0},           {40, 0},         {66.528, 46.008}, {66.600, 46.008}, {59.472, 3.384},
                          {51.696, 3.384}, {51.12, 0},      {80, 0},          {80, 60},         {0, 60}};
    Loop doubled;
    for (const Point2& p : corners) {
        doubled.push_back(p);
        doubled.push_back(p);
    }
    constexpr double d = 0.03;
    Point2Array ring;
    for (const Point2& p : doubled) ring.Append(p);
    Point2Array out;
    testing::internal::CaptureStdout();
    OffsetFaceRing(ring, d, out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    ASSERT_EQ(out.Count(), ring.Count());
    for (size_t i = 0; i < doubled.size(); ++i) {
        SCOPED_TRACE(i);
        // A mitre is d / cos(turn / 2) long; the slot's corners close to a point two
        // offsets from them; 1e-3 for the bisection's steps.
        const double mitre = std::max(d / std::max(std::cos(TurnAt(doubled, i) / 2.0), 0.05), 2.0 * d);
        EXPECT_LE(std::hypot(out[int32_t(i)].x - doubled[i].x, out[int32_t(i)].y - doubled[i].y), mitre + 1e-3)
            << "(" << doubled[i].x << ", " << doubled[i].y << ") went to (" << out[int32_t(i)].x << ", "
            << out[int32_t(i)].y << ")";
    }
}

TEST(BuildFaceOutline, FrontFaceOffsetGrowsOrShrinksTheFace) {
    struct Case {
        const char* name;
        double offset;
        double expectedSide;
    };
    // Offsets of magnitude up to 0.03 become +0.03; larger ones are taken as they are.
    const Case cases[] = {
        {"zero", 0.0, 10.06}, {"small positive", 0.02, 10.06}, {"small negative", -0.02, 10.06},
        {"one", 1.0, 12.0},   {"minus a half", -0.5, 9.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Shape2DB profile = ProfileOf({Square(0, 0, 10)});
        PolyShape2 outline;
        EXPECT_EQ(BuildFaceOutline(PlainValues(c.offset), profile, outline), 0);
        const std::vector<Loop> loops = LoopsOf(outline);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_NEAR(SignedArea(loops[0]), c.expectedSide * c.expectedSide, 1e-6);
    }
}

TEST(BuildFaceOutline, LoopsAreOrientedByNestingAndHolesShrink) {
    // Both loops given clockwise: the outer one must turn counterclockwise.
    const Shape2DB profile = ProfileOf({Square(0, 0, 10, true), Square(3, 3, 4, true)});
    PolyShape2 outline;
    BuildFaceOutline(PlainValues(1.0), profile, outline);
    std::vector<Loop> loops = LoopsOf(outline);
    ASSERT_EQ(loops.size(), 2u);
    std::vector<double> areas = {SignedArea(loops[0]), SignedArea(loops[1])};
    std::sort(areas.begin(), areas.end());
    EXPECT_NEAR(areas[0], -2.0 * 2.0, 1e-6);  // the 4 x 4 hole lost 1 on every side
    EXPECT_NEAR(areas[1], 12.0 * 12.0, 1e-6);
}

TEST(BuildFaceOutline, HardCornersArePassedTwice) {
    struct Case {
        const char* name;
        Loop loop;
        int32_t expectedLinks;
    };
    const Case cases[] = {
        {"square, 90 degree turns", Square(0, 0, 10), 8},
        {"octagon, 45 degree turns", RegularPolygon(8, 20), 16},
        {"24-gon, 15 degree turns", RegularPolygon(24, 20), 24},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 outline;
        BuildFaceOutline(PlainValues(0.0, 30.0), ProfileOf({c.loop}), outline);
        const std::vector<Loop> loops = LoopsOf(outline);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_EQ(static_cast<int32_t>(loops[0].size()), c.expectedLinks);
        // Doubled corners repeat their point right after themselves.
        int32_t repeats = 0;
        for (size_t i = 0; i < loops[0].size(); ++i)
            repeats += loops[0][i] == loops[0][(i + 1) % loops[0].size()];
        EXPECT_EQ(repeats, c.expectedLinks - static_cast<int32_t>(c.loop.size()));
    }
}

TEST(BuildFaceOutline, PolygonWithoutNormalsIsSkippedWithAMessage) {
    const Shape2DB profile = ProfileOf({Square(0, 0, 10), Square(20, 0, 10)}, 0);
    PolyShape2 outline;
    tolbtest::DiagnosticCapture diagnostics;
    testing::internal::CaptureStdout();
    BuildFaceOutline(PlainValues(1.0), profile, outline);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(diagnostics.Text(), "missing normals on profile.\n");
    const std::vector<Loop> loops = LoopsOf(outline);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_NEAR(SignedArea(loops[0]), 144.0, 1e-6);
    for (const Point2& p : loops[0]) EXPECT_GE(p.x, 19.0 - 1e-9);
}

TEST(BuildFaceOutline, ShortPathsOnlyForNoodles) {
    struct Case {
        const char* name;
        bool noodle;
        size_t expectedLoops;
    };
    const Case cases[] = {{"noodle keeps a two-point path", true, 1}, {"plain skips it", false, 0}};
    const Loop path = {{5, 5}, {7, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FaceOutlineValues values = PlainValues(1.0);
        values.noodle = c.noodle;
        PolyShape2 outline;
        BuildFaceOutline(values, ProfileOf({path}), outline);
        const std::vector<Loop> loops = LoopsOf(outline);
        ASSERT_EQ(loops.size(), c.expectedLoops);
        if (c.noodle) {
            // Not offset: the path's own points.
            ASSERT_EQ(loops[0].size(), 2u);
            EXPECT_EQ(loops[0][0], (Point2{5, 5}));
            EXPECT_EQ(loops[0][1], (Point2{7, 9}));
        }
    }
}

TEST(BuildFaceOutline, LoopStartsAtLowestThenLeftmostVertex) {
    struct Case {
        const char* name;
        Loop loop;
    };
    const Case cases[] = {
        {"first vertex", {{0, 0}, {2, 0}, {2, 2}, {0, 2}}},
        {"second vertex", {{2, 0}, {0, 0}, {0, 2}, {2, 2}}},
        {"last vertex", {{2, 1}, {1, 2}, {0, 1}, {1, 0}}},
    };
    const Point2 expected[] = {{0, 0}, {0, 0}, {1, 0}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        FaceOutlineValues values;
        values.noodle = true;  // no offset: the loop keeps its points
        PolyShape2 outline;
        BuildFaceOutline(values, ProfileOf({cases[i].loop}), outline);
        ASSERT_GT(outline.prec.Count(), 0);
        EXPECT_EQ(outline.points[outline.prec[0].vertexID], expected[i]);
    }
}

TEST(BuildFaceOutline, HoleNarrowerThanTwiceTheOffsetVanishes) {
    // Offset 1 shrinks a 1.5 wide hole by 2 in width: it disappears.
    const Shape2DB profile = ProfileOf({Square(0, 0, 20), Square(9, 9, 1.5, true)});
    PolyShape2 outline;
    tolbtest::DiagnosticCapture diagnostics;
    BuildFaceOutline(PlainValues(1.0), profile, outline);
    const std::vector<Loop> loops = LoopsOf(outline);
    ASSERT_EQ(loops.size(), 1u);
    EXPECT_NEAR(SignedArea(loops[0]), 22.0 * 22.0, 1e-6);
}

TEST(BuildFaceOutline, GlyphWithTwoHolesKeepsItsArea) {
    // A "B"-like outline: a stem with two bowls, each with a counter. Offset -0.5 shrinks
    // every boundary by 0.5 toward the filled region.
    const Loop outer = {{0, 0}, {30, 0}, {40, 10}, {40, 20}, {35, 25}, {40, 30}, {40, 40}, {30, 50}, {0, 50}};
    const Loop lower = {{10, 8}, {10, 20}, {28, 20}, {32, 16}, {32, 12}, {28, 8}};    // clockwise
    const Loop upper = {{10, 30}, {10, 42}, {28, 42}, {32, 38}, {32, 34}, {28, 30}};  // clockwise
    PolyShape2 outline;
    BuildFaceOutline(PlainValues(-0.5), ProfileOf({outer, lower, upper}), outline);
    const std::vector<Loop> loops = LoopsOf(outline);
    ASSERT_EQ(loops.size(), 3u);
    const double original = SignedArea(outer) + SignedArea(lower) + SignedArea(upper);
    // Shrinking by 0.5 removes about half a unit per unit of boundary length.
    double perimeter = 0.0;
    for (const Loop* loop : {&outer, &lower, &upper}) {
        for (size_t i = 0; i < loop->size(); ++i) {
            const Point2& p = (*loop)[i];
            const Point2& q = (*loop)[(i + 1) % loop->size()];
            perimeter += std::hypot(q.x - p.x, q.y - p.y);
        }
    }
    EXPECT_NEAR(TotalSignedArea(loops), original - 0.5 * perimeter, 0.02 * perimeter);
    int holes = 0;
    for (const Loop& loop : loops) holes += SignedArea(loop) < 0.0;
    EXPECT_EQ(holes, 2);
}

TEST(BuildFaceOutline, OverlappingContoursAreUnitedByTheNonZeroRule) {
    struct Case {
        const char* name;
        std::vector<Loop> loops;
        size_t loopCount;
        double area;  // before the 0.03 offset
        double perimeter;
    };
    const Loop bowl = Square(0, 0, 10);
    const Case cases[] = {
        // A cedilla drawn as its own contour, overlapping the bowl's lower edge.
        {"overlap", {bowl, Square(4, -1.5, 2)}, 1, 100 + 2 * 1.5, 40 + 2 * 1.5},
        // A ring whose flat bottom lies on the letter's flat top.
        {"touch along a segment",
         {Loop{{0, 0}, {10, 0}, {6, 10}, {4, 10}}, Loop{{4, 10}, {6, 10}, {6, 12}, {4, 12}}},
         1,
         60 + 4,
         10 + 2 * std::hypot(4, 10) + 2 + 2 * 2},
        // A counter inside the bowl and a separate dot: nothing touches, nothing changes.
        {"apart", {bowl, Square(3, 3, 4, true), Square(0, 12, 2)}, 3, 100 - 16 + 4, 40 + 16 + 8},
        // Fonts fill by the non-zero rule: the second loop runs the same way over part of
        // the first.
        {"same-direction overlap", {bowl, Square(5, 5, 10)}, 1, 175, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape2DB profile = ProfileOf(c.loops);
        PolyShape2 outline;
        BuildFaceOutline(PlainValues(0.0), profile, outline);
        const std::vector<Loop> loops = LoopsOf(outline);
        EXPECT_EQ(loops.size(), c.loopCount);
        // Grown by 0.03 all round: A + P d, plus the corners' small squares.
        EXPECT_NEAR(TotalSignedArea(loops), c.area + c.perimeter * kMinFaceOffset, 0.01);
    }
}

// Contact between loops is looked for only among edges whose boxes overlap: a row of
// many small loops and a long bar across the whole row, which one square overlaps far
// from the bar's ends, must still find that one contact and no other.
TEST(BuildFaceOutline, OneContactAmongManyLoopsIsFound) {
    std::vector<Loop> loops;
    for (int k = 0; k < 20; ++k) loops.push_back(Square(3.0 * k, 0.0, 1.0));
    loops.push_back(Loop{{-1, 5}, {60, 5}, {60, 5.5}, {-1, 5.5}});
    loops.push_back(Square(30.0, 4.8, 1.0));
    Shape2DB profile = ProfileOf(loops);
    PolyShape2 outline;
    BuildFaceOutline(PlainValues(0.0), profile, outline);
    const std::vector<Loop> result = LoopsOf(outline);
    EXPECT_EQ(result.size(), 21u) << "twenty squares apart, the bar and its square as one";
    // 20 unit squares and the bar with the square's 0.2 below and 0.3 above it; perimeter
    // 20 * 4 + (2 * 61 + 2 * 0.5 + 2 * 0.5); grown by d = 0.03 with 84 more outer than
    // inner corners, each adding d * d. The union rounds the united loop's points to an
    // integer grid of about 6e-8 at this size, which moves its area by a few millionths.
    const double d = kMinFaceOffset;
    EXPECT_NEAR(TotalSignedArea(result), 20.0 + 30.5 + 0.5 + 204.0 * d + 84.0 * d * d, 1e-5);
}

// Loops apart before the offset may meet once grown: two squares side by side are united
// when their gap is under twice the offset and stay two loops when it is not.
TEST(BuildFaceOutline, LoopsThatMeetOnceGrownAreUnited) {
    struct Case {
        const char* name;
        double gap;
        size_t loopCount;
        double area;  // of the grown loops, by hand
    };
    const double d = kMinFaceOffset;
    const Case cases[] = {
        {"gap of 0.1 stays open", 0.1, 2, 2 * (10 + 2 * d) * (10 + 2 * d)},
        {"gap of 0.05 closes", 0.05, 1, (20.05 + 2 * d) * (10 + 2 * d)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Shape2DB profile = ProfileOf({Square(0, 0, 10), Square(10 + c.gap, 0, 10)});
        PolyShape2 outline;
        BuildFaceOutline(PlainValues(0.0), profile, outline);
        const std::vector<Loop> loops = LoopsOf(outline);
        EXPECT_EQ(loops.size(), c.loopCount);
        // The union rounds the united loop's points to a grid of about 2e-8 here.
        EXPECT_NEAR(TotalSignedArea(loops), c.area, 1e-5);
    }
}

// Two parts of one loop can meet once grown as two loops do: a corner of one side of a
// slit narrower than twice the offset reaches across it to the middle of the long edge on
// the other side, far along the loop from it (round the slit's foot), so that no point of
// the grown loop comes too near the loop and the offsets cross between points. The walls
// swept along them would pass through each other: the grown loop is the outline of the
// region it fills instead. A slit wide enough stays as it was.
TEST(BuildFaceOutline, PartsOfOneLoopThatMeetOnceGrownAreUnited) {
    const double d = kMinFaceOffset;
    // A 10 by 10 square with a slit from its top down to a round foot at y = 2: a straight
    // left side at x = 4.9, and a right side whose corner at y = 6 comes within the gap of
    // it.
    const auto slitSquare = [](double gap) {
        Loop loop{{0, 0}, {10, 0}, {10, 10}, {5.1, 10}, {4.9 + gap, 6}, {5.1, 3}};
        for (int k = 1; k < 8; ++k) {
            const double angle = M_PI * k / 8.0;
            loop.push_back({5.0 + 0.1 * std::cos(angle), 3.0 - 0.1 * std::sin(angle)});
        }
        loop.insert(loop.end(), {{4.9, 3}, {4.9, 10}, {0, 10}});
        return loop;
    };
    struct Case {
        const char* name;
        double gap;
        size_t loopCount;
    };
    const Case cases[] = {
        {"a gap of 0.1 stays open", 0.1, 1},
        {"a gap of 0.05 closes above the foot", 0.05, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Loop loop = slitSquare(c.gap);
        PolyShape2 outline;
        BuildFaceOutline(PlainValues(0.0), ProfileOf({loop}), outline);
        const std::vector<Loop> loops = LoopsOf(outline);
        for (const Loop& each : loops) EXPECT_FALSE(extrudetest::LoopCrossesItself(each.data(), each.size()));
        EXPECT_EQ(loops.size(), c.loopCount);
        // Grown by d all round (the mitred corners add a little): the slit's foot, closed
        // off, stays open as a hole of its own.
        double perimeter = 0.0;
        for (size_t i = 0; i < loop.size(); ++i)
            perimeter += std::hypot(loop[(i + 1) % loop.size()].x - loop[i].x, loop[(i + 1) % loop.size()].y - loop[i].y);
        EXPECT_NEAR(TotalSignedArea(loops), SignedArea(loop) + perimeter * d, 0.01);
    }
}

// An outline that runs back along itself (a pen path taken back over its own line, a spur
// out and back at a corner or from an edge) bounds no area along the fold: its face is the
// region it encloses, grown like any other, with no point running out along the fold.
TEST(BuildFaceOutline, ALoopFoldedBackOnItselfIsFacedAsTheRegionItBounds) {
    struct Case {
        const char* name;
        Loop loop;
        double maxX, maxY;  // of the enclosed region
        double area, perimeter;
    };
    const Case cases[] = {
        {"back along its first edge", Loop{{0, 0}, {100, 0}, {50, 0}, {50, 50}}, 50, 50, 1250, 100 + std::hypot(50, 50)},
        {"past its corner and back", Loop{{0, 0}, {100, 0}, {100, 100}, {100, -50}}, 100, 0, 2500,
         150 + std::hypot(100, 50)},
        {"a spur out and back at a corner", Loop{{0, 0}, {100, 0}, {100, 50}, {100, 0}, {100, 100}, {0, 100}}, 100, 100,
         10000, 400},
        {"a spur out and back from an edge",
         Loop{{0, 0}, {100, 0}, {100, 100}, {50, 100}, {50, 150}, {50, 100}, {0, 100}}, 100, 100, 10000, 400},
        {"no fold: a square", Square(0, 0, 100), 100, 100, 10000, 400},
    };
    constexpr double kOffset = 1.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 outline;
        EXPECT_EQ(BuildFaceOutline(PlainValues(kOffset), ProfileOf({c.loop}), outline), 0);
        const std::vector<Loop> loops = LoopsOf(outline);
        ASSERT_EQ(loops.size(), 1u);
        double maxX = -1e300, maxY = -1e300;
        for (const Point2& p : loops[0]) maxX = std::max(maxX, p.x), maxY = std::max(maxY, p.y);
        // Grown by the offset; an acute corner of the region reaches a few offsets further.
        EXPECT_LT(maxX, c.maxX + 4 * kOffset);
        EXPECT_LT(maxY, c.maxY + 4 * kOffset);
        // The area grown by the offset along the perimeter, and a little at the corners.
        EXPECT_GT(TotalSignedArea(loops), c.area + c.perimeter * kOffset);
        EXPECT_LT(TotalSignedArea(loops), c.area + c.perimeter * kOffset + 20 * kOffset * kOffset);
    }
}

// An outline that runs out along a line and back almost along it (a pen path taken back a
// hair beside its own line) has a tip far sharper than any letter's: its face ends at the tip
// grown by the offset, instead of mitring out many widths of the shape along the fold.
TEST(BuildFaceOutline, ALoopFoldedBackBesideItselfEndsAtItsTip) {
    constexpr double kOffset = 1.0;
    for (const double off : {0.2, 0.05, 0.001}) {
        SCOPED_TRACE(off);
        // A right triangle left of x = 50 and a sliver out to x = 100 and back `off` above.
        const Loop loop{{0, 0}, {100, 0}, {50, off}, {50, 50}};
        double perimeter = 0.0;
        for (size_t i = 0; i < loop.size(); ++i)
            perimeter += std::hypot(loop[(i + 1) % loop.size()].x - loop[i].x, loop[(i + 1) % loop.size()].y - loop[i].y);
        PolyShape2 outline;
        EXPECT_EQ(BuildFaceOutline(PlainValues(kOffset), ProfileOf({loop}), outline), 0);
        const std::vector<Loop> loops = LoopsOf(outline);
        ASSERT_EQ(loops.size(), 1u);
        EXPECT_FALSE(extrudetest::LoopCrossesItself(loops[0].data(), loops[0].size()));
        double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
        for (const Point2& p : loops[0]) {
            minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        }
        EXPECT_LT(maxX, 100 + kOffset);
        EXPECT_GT(minX, -4 * kOffset);
        EXPECT_GT(minY, -kOffset - 0.01);
        EXPECT_LT(maxY, 50 + 4 * kOffset);
        // No more than the shape grown by the offset along its perimeter (the sliver's two
        // sides share one band) and a little at the corners.
        EXPECT_GT(TotalSignedArea(loops), SignedArea(loop));
        EXPECT_LT(TotalSignedArea(loops), SignedArea(loop) + perimeter * kOffset + 20 * kOffset * kOffset);
    }
}

TEST(BuildFaceOutline, MissingStyleBuildsNothing) {
    PolyShape2 outline;
    EXPECT_EQ(BuildFaceOutlineForStyle(nullptr, PlainValues(1.0), ProfileOf({Square(0, 0, 10)}), outline), 0);
    EXPECT_EQ(outline.prec.Count(), 0);
    EXPECT_EQ(outline.points.Count(), 0);
}

}  // namespace
