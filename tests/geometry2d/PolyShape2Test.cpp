/*
 * Checks the loop bookkeeping of PolyShape2: adding, walking, orienting, welding, compacting,
 * scaling and extracting. A loop is a ring of entries in prec, where vertexID picks a point and
 * next picks the following entry; a vertexID of -1 marks a deleted entry. Several tests edit prec
 * directly to delete entries or to break links, then check what the methods make of it. Entry
 * numbers in the checks follow from the order of the AddLoop calls, so adding or reordering loops
 * shifts the expected values.
 */
#include "geometry2d/PolyShape2.h"

#include "PolyShape2TestLoops.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using testloops::Ellipse;
using testloops::MakeLoop;
using testloops::SignedArea;

namespace {

// Both directions start at (x0, y0) and have the opposite corner at index 2, so changing the
// direction does not move those two entries.
Point2Array Square(double x0, double y0, double x1, double y1, bool ccw)
{
    return ccw ? MakeLoop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) : MakeLoop({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

// Signed area of the loop through an entry, walked in the set.
double LoopArea(const PolyShape2& shape, int32_t entry)
{
    Point2Array loop;
    int32_t at = entry;
    do {
        // Neither index is range-checked here, so the entry must belong to a loop with valid links
        // and no deleted entries. The count in the loop condition ends the walk after prec.Count()
        // + 1 points if the chain never returns to its start.
        loop.Append(shape.points[shape.prec[at].vertexID]);
        at = shape.prec[at].next;
    } while (at != entry && loop.Count() <= shape.prec.Count());
    return SignedArea(loop);
}

}  // namespace

// The single point links to itself and takes entry 0 and point 0. The square therefore gets
// entries and points 1 to 4, and its last link goes back to 1, not to 0. An empty array adds no
// entry.
TEST(PolyShape2Loops, AddLoopLinksEntriesAfterExistingOnes)
{
    PolyShape2 shape;
    shape.AddLoop(MakeLoop({{5, 5}}));
    ASSERT_EQ(shape.prec.Count(), 1);
    EXPECT_EQ(shape.prec[0].next, 0);
    EXPECT_EQ(shape.IsClockwise(0), 0);

    shape.AddLoop(Square(0, 0, 1, 1, true));
    ASSERT_EQ(shape.prec.Count(), 5);
    EXPECT_EQ(shape.prec[0].next, 0);
    const int32_t expectedNext[] = {2, 3, 4, 1};
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.prec[1 + i].vertexID, 1 + i);
        EXPECT_EQ(shape.prec[1 + i].next, expectedNext[i]);
    }
    shape.AddLoop(Point2Array());
    EXPECT_EQ(shape.prec.Count(), 5);
}

TEST(PolyShape2Loops, OrientationAndContainment)
{
    struct Case {
        const char* name;
        Point2Array loop;
        Point2 probe;
        int clockwise;
        int inside;
    };
    // Containment does not depend on direction, as the first two rows show. For crossing parity, a
    // vertex where the boundary turns back may count for neither or both of its edges, since 0 or
    // 2 crossings leave parity alone; a vertex the boundary passes through has to count once.
    const Case cases[] = {
        {"ccw square, inside", Square(0, 0, 10, 10, true), {5, 5}, 0, 1},
        {"cw square, inside", Square(0, 0, 10, 10, false), {5, 5}, 1, 1},
        {"ccw square, outside", Square(0, 0, 10, 10, true), {15, 5}, 0, 0},
        // The probe is level with the vertex (10, 5) where the loop passes through that height.
        {"level with a passing vertex", MakeLoop({{0, 0}, {10, 0}, {10, 5}, {10, 10}, {0, 10}}), {5, 5}, 0, 1},
        // Level with a peak of the lower boundary (counted for no edge) and a dip of the
        // upper one (counted for both edges).
        {"level with a peak", MakeLoop({{0, 0}, {4, 3}, {8, 0}, {8, 6}, {0, 6}}), {6, 3}, 0, 1},
        {"level with a dip, inside", MakeLoop({{0, 0}, {8, 0}, {8, 6}, {4, 3}, {0, 6}}), {2, 3}, 0, 1},
        {"level with a dip, outside", MakeLoop({{0, 0}, {8, 0}, {8, 6}, {4, 3}, {0, 6}}), {10, 3}, 0, 0},
        // On a horizontal edge: decided by the other edges alone.
        {"on a horizontal edge", MakeLoop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), {5, 10}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        shape.AddLoop(c.loop);
        // Appended to points only, so the probe has an index to pass on but no entry, and the loop
        // itself is unchanged.
        const int32_t probe = shape.points.Append(c.probe);
        EXPECT_EQ(shape.IsClockwise(0), c.clockwise);
        EXPECT_EQ(shape.loopContainsPoint(0, probe), c.inside);
    }
}

// A call hands out at most the given number of points and removes them from the set, so the 5000
// points arrive as 4096 and then 904. The second part resumes at point 4096, and 0 reports that
// nothing is left.
TEST(PolyShape2Loops, NextLoopDeliversLongLoopInParts)
{
    PolyShape2 shape;
    shape.AddLoop(Ellipse(0, 0, 100, 100, 5000, 0.0, true));
    IntArray out;
    ASSERT_EQ(shape.NextLoop(out, 4096), 1);
    EXPECT_EQ(out.Count(), 4096);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[4095], 4095);
    ASSERT_EQ(shape.NextLoop(out, 4096), 1);
    EXPECT_EQ(out.Count(), 904);
    EXPECT_EQ(out[0], 4096);
    EXPECT_EQ(shape.NextLoop(out, 4096), 0);
}

TEST(PolyShape2Loops, ReverseLoopKeepsPointsAndFlipsArea)
{
    PolyShape2 shape;
    shape.AddLoop(Square(0, 0, 4, 2, true));
    // Reversal may start at any entry of the loop; entry 2 is used here, and the walk from entry 0
    // still begins with point 0 and then runs backwards: 0, 3, 2, 1.
    ASSERT_EQ(shape.ReverseLoop(2), 0);
    EXPECT_DOUBLE_EQ(LoopArea(shape, 2), -8.0);
    IntArray out;
    shape.TakeLoop(0, out, 100);
    ASSERT_EQ(out.Count(), 4);
    const int32_t expected[] = {0, 3, 2, 1};
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(out[i], expected[i]);
}

TEST(PolyShape2Loops, ListLoopsGivesDepthsAndOrientsNestedRings)
{
    // Three nested squares and a separate one, with every direction wrong for its depth.
    struct Ring {
        double half;
        bool ccw;
        int depth;
    };
    // The innermost ring comes first, so depth cannot be read off the order of adding. It is
    // already counterclockwise, as depth 2 requires, and must stay so, while the other two rings
    // and the separate square have to be turned.
    const Ring rings[] = {{1, true, 2}, {10, false, 0}, {5, true, 1}};
    PolyShape2 shape;
    for (const Ring& r : rings)
        shape.AddLoop(Square(-r.half, -r.half, r.half, r.half, r.ccw));
    shape.AddLoop(Square(20, 0, 22, 2, false));

    IntArray firsts;
    IntArray depths;
    // The last argument 1 makes the call reverse loops as well as list them, which the area checks
    // below rely on.
    ASSERT_EQ(shape.ListLoops(firsts, depths, 1), 0);
    ASSERT_EQ(firsts.Count(), 4);
    const int expectedDepth[] = {2, 0, 1, 0};
    for (int32_t l = 0; l < 4; ++l) {
        SCOPED_TRACE(l);
        EXPECT_EQ(firsts[l], 4 * l);
        EXPECT_EQ(depths[l], expectedDepth[l]);
        const double area = LoopArea(shape, firsts[l]);
        // Even depth: counterclockwise (positive area); odd depth: clockwise.
        EXPECT_EQ(area > 0.0, depths[l] % 2 == 0);
    }

    PolyShape2 again;
    for (const Ring& r : rings)
        again.AddLoop(Square(-r.half, -r.half, r.half, r.half, r.ccw));
    // OrientLoops must reach the same directions without giving out depths. Entries 0, 4 and 8
    // start the rings of depth 2, 0 and 1, hence the signs plus, plus, minus.
    ASSERT_EQ(again.OrientLoops(), 0);
    EXPECT_GT(LoopArea(again, 0), 0.0);
    EXPECT_GT(LoopArea(again, 4), 0.0);
    EXPECT_LT(LoopArea(again, 8), 0.0);
}

TEST(PolyShape2Loops, GlyphLoopsGetDepthsOfOuterAndCounter)
{
    // An "O" given with both loops clockwise, then oriented.
    PolyShape2 shape;
    shape.AddLoop(Ellipse(0, 0, 3.3, 5.0, 48, 0.2, false));
    shape.AddLoop(Ellipse(0, 0, 2.1, 3.7, 48, 0.1, false));
    IntArray firsts;
    IntArray depths;
    ASSERT_EQ(shape.ListLoops(firsts, depths, 1), 0);
    ASSERT_EQ(depths.Count(), 2);
    EXPECT_EQ(depths[0], 0);
    EXPECT_EQ(depths[1], 1);
    EXPECT_GT(LoopArea(shape, firsts[0]), 0.0);
    EXPECT_LT(LoopArea(shape, firsts[1]), 0.0);
}

// Corner (1.0004, 1.0003) is 0.0005 away from (1, 1), within the tolerance of 0.001, so entry 4
// takes over point 2, the earlier of the two. In the second shape the triangle's longest side is
// about 0.0007, so it collapses: its entries stay in the table, marked -1, and the square's
// entries keep their places.
TEST(PolyShape2Loops, WeldSharesCornersAndCollapsesTinyLoops)
{
    PolyShape2 shape;
    shape.AddLoop(Square(0, 0, 1, 1, true));
    shape.AddLoop(Square(1.0004, 1.0003, 2, 2, true));
    ASSERT_EQ(shape.Weld(0.001), 0);
    EXPECT_EQ(shape.prec[2].vertexID, shape.prec[4].vertexID);
    EXPECT_EQ(shape.prec[4].vertexID, 2);

    PolyShape2 tiny;
    tiny.AddLoop(MakeLoop({{0, 0}, {0.0005, 0}, {0, 0.0005}}));
    tiny.AddLoop(Square(5, 5, 6, 6, true));
    ASSERT_EQ(tiny.Weld(0.001), 0);
    for (int32_t i = 0; i < 3; ++i)
        EXPECT_EQ(tiny.prec[i].vertexID, -1) << i;
    for (int32_t i = 3; i < 7; ++i)
        EXPECT_GE(tiny.prec[i].vertexID, 0) << i;
}

// Deleting the first square's entries by hand leaves entries and points 4 to 7, which must move
// down to 0 to 3 with their links adjusted. Points that no remaining entry uses are dropped too.
// The second round covers a set in which nothing survives.
TEST(PolyShape2Loops, CompactRenumbersAndDropsDeleted)
{
    PolyShape2 shape;
    shape.AddLoop(Square(0, 0, 1, 1, true));
    shape.AddLoop(Square(5, 5, 6, 6, true));
    for (int32_t i = 0; i < 4; ++i)
        shape.prec[i].vertexID = -1;
    shape.Compact();
    ASSERT_EQ(shape.prec.Count(), 4);
    ASSERT_EQ(shape.points.Count(), 4);
    for (int32_t i = 0; i < 4; ++i) {
        EXPECT_EQ(shape.prec[i].vertexID, i);
        EXPECT_EQ(shape.prec[i].next, (i + 1) % 4);
    }
    EXPECT_EQ(shape.points[0], (Point2{5, 5}));

    for (int32_t i = 0; i < 4; ++i)
        shape.prec[i].vertexID = -1;
    shape.Compact();
    EXPECT_EQ(shape.prec.Count(), 0);
    EXPECT_EQ(shape.points.Count(), 0);
}

// The box is 4 wide and 2 high, so half its larger side is 2 and the scale is 100 / 2 = 50. Corner
// (1, 1) lies (-2, -1) from the centre (3, 2) and lands on (-100, -50); the size given is thus
// half the side of the target box. The old centre is returned through the first argument.
TEST(PolyShape2Loops, FitToBoxScalesLargerSide)
{
    PolyShape2 shape;
    shape.AddLoop(Square(1, 1, 5, 3, true));
    Point3 centre{};
    shape.FitToBox(centre, 100.0, true);
    EXPECT_DOUBLE_EQ(centre.x, 3.0);
    EXPECT_DOUBLE_EQ(centre.y, 2.0);
    EXPECT_EQ(shape.points[0], (Point2{-100, -50}));
    EXPECT_EQ(shape.points[2], (Point2{100, 50}));
}

TEST(PolyShape2Loops, ExtractLoopsGivesPointListsAndRejectsDeletedEntries)
{
    PolyShape2 shape;
    shape.AddLoop(Square(0, 0, 1, 1, true));
    shape.AddLoop(MakeLoop({{3, 3}, {4, 3}, {3, 4}}));
    Point2ArrayList loops;
    ASSERT_EQ(shape.ExtractLoops(loops), 0);
    ASSERT_EQ(loops.Count(), 2);
    EXPECT_EQ(loops[0].Count(), 4);
    EXPECT_EQ(loops[1].Count(), 3);
    EXPECT_EQ(loops[1][2], (Point2{3, 4}));

    // Entry 6 is the triangle's last and entry 5 still links to it; one deleted entry is enough to
    // fail the whole call.
    shape.prec[6].vertexID = -1;
    EXPECT_EQ(shape.ExtractLoops(loops), -1);
}

// Links that never come back to their start (a chain running into another cycle) or that
// point outside the table must give an error result, never a hang or a read out of bounds.
TEST(PolyShape2Loops, MalformedLinksGiveErrorsNotHangs)
{
    // From entry 5 the walk goes 5, 6, 4, 1, 2, 3, 0, 1 and circles in the square without meeting
    // 5 again. All links are in range, so a range check alone cannot catch it. Each call builds a
    // new shape, so later damage stays within its block.
    const auto makeRho = [] {
        PolyShape2 shape;
        shape.AddLoop(Square(0, 0, 1, 1, true));
        shape.AddLoop(MakeLoop({{5, 5}, {6, 5}, {6, 6}}));
        shape.prec[4].next = 1;  // the triangle's first entry runs into the square
        return shape;
    };
    {
        PolyShape2 shape = makeRho();
        EXPECT_EQ(shape.IsClockwise(5), -1);
        EXPECT_EQ(shape.ReverseLoop(5), -1);
        EXPECT_EQ(shape.OrientLoops(), -1);
        IntArray firsts;
        IntArray depths;
        EXPECT_EQ(shape.ListLoops(firsts, depths, 1), -1);
        EXPECT_EQ(shape.Weld(0.001), -1);
        EXPECT_EQ(shape.prec[4].next, 1);  // nothing changed
        EXPECT_EQ(shape.CutSector(0, 90), -1);
    }
    {
        PolyShape2 shape = makeRho();
        shape.prec[2].next = 99;  // out of range
        EXPECT_FALSE(shape.LinksInRange());
        EXPECT_EQ(shape.IsClockwise(0), -1);
        EXPECT_EQ(shape.Weld(0.001), -1);
        EXPECT_EQ(shape.Unite(), -1);
        Point2ArrayList loops;
        EXPECT_EQ(shape.ExtractLoops(loops), -1);
        shape.BuildPointGrid();
        IntArray out;
        // Starting at 1 lets the loop run. Pieces may come out before the broken link is reached,
        // so results of 1 are tolerated for up to 20 calls, but the last one has to be -1.
        int result = 1;
        for (int guard = 0; guard < 20 && result == 1; ++guard)
            result = shape.NextConvexPiece(out, 4096);
        EXPECT_EQ(result, -1);
    }
    {
        PolyShape2 shape;
        shape.AddLoop(Square(0, 0, 1, 1, true));
        shape.prec[1].vertexID = 42;  // names no point
        EXPECT_EQ(shape.OrientLoops(), -1);
        EXPECT_EQ(shape.Weld(0.001), -1);
        EXPECT_EQ(shape.Unite(), -1);
        // Here the answer to a broken loop is 0, the same as for a point outside, so callers
        // cannot tell the two apart.
        EXPECT_EQ(shape.loopContainsPoint(0, 0), 0);
    }
}
