/*
 * Checks the cutting of sharp corners in PolyShape2 loops and the corner test behind an angle
 * limit. A corner meant for cutting is written as two equal consecutive points, and the cut
 * replaces it with two new corners, doubled again, set back along its two edges. The first test
 * sends whole shapes through AddLoop, BevelSharpCorners and ExtractLoops and compares point lists,
 * start point included; the second calls IsSharpCorner on a single loop, with the limit given as a
 * cosine.
 */
#include "geometry2d/PolyShape2.h"

#include "PolyShape2TestLoops.h"

#include <gtest/gtest.h>

#include <vector>

using testloops::MakeLoop;

namespace {

using PointList = std::vector<Point2>;

Point2Array ToArray(const PointList& points)
{
    Point2Array array;
    for (const Point2& p : points)
        array.Append(p);
    return array;
}

PointList Doubled(const PointList& corners)
{
    PointList points;
    for (const Point2& p : corners) {
        points.push_back(p);
        points.push_back(p);
    }
    return points;
}

std::vector<PointList> LoopsOf(const PolyShape2& shape)
{
    Point2ArrayList loops;
    // EXPECT rather than ASSERT, because gtest's fatal assertions cannot be used in a function
    // that returns a value.
    EXPECT_EQ(shape.ExtractLoops(loops), 0);
    std::vector<PointList> result;
    for (const Point2Array& loop : loops)
        result.emplace_back(loop.begin(), loop.end());
    return result;
}

}  // namespace

TEST(PolyShape2Bevel, CutsDoubledConvexCornersUpToTheAngle)
{
    const PointList square = Doubled({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
    // With a setback of 1.0 the pair at (0, 0) turns into pairs at (0, 1) and (1, 0), so 8 points
    // grow to 16.
    const PointList cutSquare = Doubled({{0, 1}, {1, 0}, {9, 0}, {10, 1}, {10, 9}, {9, 10}, {1, 10}, {0, 9}});
    const PointList hole = Doubled({{3, 3}, {3, 6}, {6, 6}, {6, 3}});
    struct Case {
        const char* name;
        std::vector<PointList> loops;
        double angle;
        std::vector<PointList> expected;
    };
    // In the crowding row, (0, 0.1) and (0.2, 0) lie nearer to the corner than the setback of 1.0,
    // so they go and the cut lands on the edges towards (0, 10) and (10, 0). In the cleared loop
    // the same removal leaves just the doubled corner, hence no loop.
    const Case cases[] = {
        // 90 degrees converts to a cosine just below 0, so right angles count as sharp.
        {"right angles at 90", {square}, 90.0, {cutSquare}},
        {"right angles at 80", {square}, 80.0, {square}},
        {"clockwise hole keeps its concave corners", {square, hole}, 90.0, {cutSquare, hole}},
        {"undoubled corners stay", {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}, 170.0, {{{0, 0}, {10, 0}, {10, 10}, {0, 10}}}},
        {"crowding neighbours are removed first",
         {{{0, 0.1}, {0, 0}, {0, 0}, {0.2, 0}, {10, 0}, {10, 10}, {0, 10}}},
         90.0,
         {{{0, 1}, {0, 1}, {1, 0}, {1, 0}, {10, 0}, {10, 10}, {0, 10}}}},
        {"a loop cleared below three points disappears", {{{0, 0}, {0, 0}, {0.1, 0}, {0, 0.1}}}, 90.0, {}},
        {"three points are never cut", {{{0, 0}, {0, 0}, {5, 5}}}, 179.0, {{{0, 0}, {0, 0}, {5, 5}}}},
        // A sharp corner whose pair closes the loop (last and first position).
        {"corner across the loop's end",
         {{{0, 0}, {10, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 10}, {0, 0}}},
         90.0,
         {{{9, 0}, {9, 0}, {10, 1}, {10, 1}, {10, 10}, {1, 10}, {1, 10}, {0, 9}, {0, 9}, {0, 1}, {0, 1}, {1, 0}, {1, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        for (const PointList& loop : c.loops)
            shape.AddLoop(ToArray(loop));
        ASSERT_EQ(shape.BevelSharpCorners(c.angle, 1.0), 0);
        EXPECT_EQ(LoopsOf(shape), c.expected);
    }
}

TEST(PolyShape2Bevel, SharpCornerTest)
{
    // Corners at (0, 0) of a 10 x 10 square with a spike: the interior angle shrinks as the
    // incoming edge turns towards the outgoing one.
    struct Case {
        const char* name;
        PointList loop;
        double limit;
        bool sharp;
    };
    // A 45 degree corner has cosine 0.7071, which is above 0.6428 (sharp) but below 0.7660 (not
    // sharp). The limit -1 rules out no ordinary angle, so the last two rows must be rejected for
    // their points or turn direction.
    const Case cases[] = {
        {"45 degree corner, limit cos 50", {{0, 0}, {0, 0}, {10, 0}, {10, 10}}, 0.6427876, true},
        {"45 degree corner, limit cos 40", {{0, 0}, {0, 0}, {10, 0}, {10, 10}}, 0.7660444, false},
        {"points not doubled", {{0, 0}, {0.01, 0}, {10, 0}, {10, 10}}, -1.0, false},
        {"concave (right turn)", {{0, 0}, {0, 0}, {10, 10}, {10, 0}}, -1.0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Point2Array loop = ToArray(c.loop);
        IntArray flags;
        flags.Resize(loop.Count());
        std::fill(flags.begin(), flags.end(), 0);
        EXPECT_EQ(IsSharpCorner(loop, flags, 0, c.limit, 1.0, nullptr, nullptr), c.sharp);
    }
}
