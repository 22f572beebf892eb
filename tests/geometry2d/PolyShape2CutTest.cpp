#include "geometry2d/PolyShape2.h"

#include "PolyShape2TestLoops.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testloops::MakeLoop;
using testloops::SignedArea;

namespace {

Point2Array Square(double x0, double y0, double x1, double y1, bool ccw)
{
    return ccw ? MakeLoop({{x0, y0}, {x1, y0}, {x1, y1}, {x0, y1}}) : MakeLoop({{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}});
}

Point2ArrayList Extract(const PolyShape2& shape)
{
    Point2ArrayList loops;
    EXPECT_EQ(shape.ExtractLoops(loops), 0);
    return loops;
}

struct Box {
    double minX, maxX, minY, maxY;
};

Box BoxOf(const Point2Array& loop)
{
    Box box{1e20, -1e20, 1e20, -1e20};
    for (const Point2& p : loop) {
        box.minX = std::min(box.minX, p.x);
        box.maxX = std::max(box.maxX, p.x);
        box.minY = std::min(box.minY, p.y);
        box.maxY = std::max(box.maxY, p.y);
    }
    return box;
}

double TotalArea(const Point2ArrayList& loops)
{
    double area = 0.0;
    for (const Point2Array& loop : loops)
        area += SignedArea(loop);
    return area;
}

// Area of the loops (positive winding) inside a convex clip polygon, from Clipper.
double ClippedArea(const testloops::Loops& loops, const Point2Array& clip)
{
    ClipperLib::Clipper clipper;
    clipper.AddPaths(testloops::ToPaths(loops), ClipperLib::ptSubject, true);
    clipper.AddPath(testloops::ToPath(clip), ClipperLib::ptClip, true);
    ClipperLib::Paths solution;
    clipper.Execute(ClipperLib::ctIntersection, solution, ClipperLib::pftPositive, ClipperLib::pftNonZero);
    return testloops::PathsArea(solution);
}

}  // namespace

TEST(PolyShape2Cut, CutAlongLineSplitsLoops)
{
    struct Case {
        const char* name;
        Point2Array loop;
        Line2 line;
        int loops;
        int addedPoints;
    };
    const Case cases[] = {
        {"vertical through the middle", Square(0, 0, 10, 10, true), Line2({5, 0}, {5, 1}), 2, 1 + 1},
        // Crossings at vertices reuse their points.
        {"diagonal through two corners", Square(0, 0, 10, 10, true), Line2({0, 0}, {1, 1}), 2, 0},
        {"touching at a vertex only", MakeLoop({{0, 0}, {5, -5}, {10, 0}}), Line2({0, 0}, {1, 0}), 1, 0},
        {"missing the loop", Square(0, 0, 10, 10, true), Line2({20, 0}, {20, 1}), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        shape.AddLoop(c.loop);
        const double area = SignedArea(c.loop);
        ASSERT_EQ(shape.CutAlongLine(c.line), 0);
        const Point2ArrayList loops = Extract(shape);
        ASSERT_EQ(loops.Count(), c.loops);
        EXPECT_EQ(shape.points.Count(), c.loop.Count() + c.addedPoints);
        EXPECT_NEAR(TotalArea(loops), area, 1e-9);
        for (const Point2Array& loop : loops) {
            // Every loop lies on one side of the line.
            double low = 1e20, high = -1e20;
            int onLine = 0;
            for (const Point2& p : loop) {
                const double side = c.line.Evaluate(p);
                low = std::min(low, side);
                high = std::max(high, side);
                onLine += std::fabs(side) < 1e-9 ? 1 : 0;
            }
            EXPECT_TRUE(low > -1e-9 || high < 1e-9);
            EXPECT_GT(SignedArea(loop), 0.0);
            if (c.loops == 2) {
                EXPECT_EQ(onLine, 2);
            }
        }
    }
}

TEST(PolyShape2Cut, InsertLineCrossingsKeepsOneLoop)
{
    PolyShape2 shape;
    shape.AddLoop(Square(0, 0, 10, 10, true));
    ASSERT_EQ(shape.InsertLineCrossings(Line2({5, 0}, {5, 1})), 0);
    const Point2ArrayList loops = Extract(shape);
    ASSERT_EQ(loops.Count(), 1);
    ASSERT_EQ(loops[0].Count(), 6);
    EXPECT_EQ(loops[0][1], (Point2{5, 0}));
    EXPECT_EQ(loops[0][4], (Point2{5, 10}));
}

TEST(PolyShape2Cut, SliceByGrid)
{
    {
        // Lines at x = 0, 4 and 8; the one at 0 runs along an edge and cuts nothing.
        PolyShape2 shape;
        shape.AddLoop(Square(0, 0, 10, 10, true));
        ASSERT_EQ(shape.SliceByGrid(4, 0, 0, 0, 0), 0);
        const Point2ArrayList loops = Extract(shape);
        ASSERT_EQ(loops.Count(), 3);
        std::vector<double> areas;
        for (const Point2Array& loop : loops)
            areas.push_back(SignedArea(loop));
        std::sort(areas.begin(), areas.end());
        EXPECT_NEAR(areas[0], 20, 1e-9);
        EXPECT_NEAR(areas[1], 40, 1e-9);
        EXPECT_NEAR(areas[2], 40, 1e-9);
    }
    {
        PolyShape2 shape;
        shape.AddLoop(Square(0, 0, 10, 10, true));
        ASSERT_EQ(shape.SliceByGrid(4, 0, 0, 0, 1), 0);
        const Point2ArrayList loops = Extract(shape);
        ASSERT_EQ(loops.Count(), 1);
        EXPECT_EQ(loops[0].Count(), 8);
    }
    {
        // A spacing from scene settings that would give billions of lines is refused.
        PolyShape2 shape;
        shape.AddLoop(Square(0, 0, 10, 10, true));
        EXPECT_EQ(shape.SliceByGrid(1e-9, 0, 0, 0, 0), -1);
        EXPECT_EQ(shape.SliceByGrid(0, 1e-300, 0, 0, 1), -1);
    }
}

// Grid cuts of letters with counters: every tile lies in one grid cell and the tiles add up
// to the letter.
TEST(PolyShape2Cut, GridTilesOfGlyphs)
{
    const std::pair<const char*, void (*)(testloops::Loops&, double, double, int)> glyphs[] = {
        {"B", testloops::AddGlyphB}, {"8", testloops::AddGlyph8}, {"%", testloops::AddGlyphPercent}};
    for (const auto& [name, add] : glyphs) {
        SCOPED_TRACE(name);
        testloops::Loops letter;
        add(letter, 0.013, 0.029, 40);
        PolyShape2 shape;
        for (const Point2Array& loop : letter)
            shape.AddLoop(loop);
        ASSERT_EQ(shape.OrientLoops(), 0);
        ASSERT_EQ(shape.Unite(), 0);
        const double area = TotalArea(Extract(shape));
        constexpr double kSpacingX = 1.7;
        constexpr double kSpacingY = 2.3;
        ASSERT_EQ(shape.SliceByGrid(kSpacingX, kSpacingY, 0, 0, 0), 0);
        const Point2ArrayList tiles = Extract(shape);
        EXPECT_NEAR(TotalArea(tiles), area, 1e-9 * area);
        EXPECT_GT(tiles.Count(), 10);
        for (int32_t t = 0; t < tiles.Count(); ++t) {
            const Box box = BoxOf(tiles[t]);
            const double column = std::floor((box.minX + box.maxX) * 0.5 / kSpacingX);
            const double row = std::floor((box.minY + box.maxY) * 0.5 / kSpacingY);
            EXPECT_GE(box.minX, column * kSpacingX - 1e-9) << "tile " << t;
            EXPECT_LE(box.maxX, (column + 1) * kSpacingX + 1e-9) << "tile " << t;
            EXPECT_GE(box.minY, row * kSpacingY - 1e-9) << "tile " << t;
            EXPECT_LE(box.maxY, (row + 1) * kSpacingY + 1e-9) << "tile " << t;
        }
    }
}

TEST(PolyShape2Cut, CutSector)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
        double start;
        double end;
        Point2Array wedge;  // the sector as a polygon, for the expected area
    };
    const Point2Array quadrant = MakeLoop({{0, 0}, {100, 0}, {100, 100}, {0, 100}});
    const Point2Array rightWedge = MakeLoop({{0, 0}, {100, -100}, {100, 100}});
    const Case cases[] = {
        {"square, first quadrant", {Square(-5, -5, 5, 5, true)}, 0, 90, quadrant},
        // Every loop gets its ray vertices: the counter is cut as well as the outline.
        {"square with a hole", {Square(-5, -5, 5, 5, true), Square(-2, -2, 2, 2, false)}, 0, 90, quadrant},
        // Parts that do not surround the centre are cut by the rays and not closed
        // through the centre.
        {"two parts beside the centre", {Square(2, -3, 8, 3, true), Square(-8, -3, -2, 3, true)}, 45, 135, rightWedge},
        // The first vertex lies at bearing 5 and the loop runs counterclockwise through
        // bearing 0: its direction about the centre is descending.
        {"circle starting near bearing 0", {testloops::Ellipse(0, 0, 10, 10, 72, (90.0 - 5.0) * 3.14159265358979 / 180.0, true)},
         0,
         90,
         quadrant},
        {"sector given with angles beyond a turn", {Square(-5, -5, 5, 5, true)}, 720, 810, quadrant},
        // The counter's left edge lies on the line of both rays (x = 0): behind the ray of
        // bearing 0, along the ray of bearing 180.
        {"edge on the line behind the ray", {Square(-5, -5, 5, 5, true), Square(0, -4, 3, -1, false)}, 0, 90, quadrant},
        {"edge along the ray", {Square(-5, -5, 5, 5, true), Square(0, -4, 3, -1, false)}, 90, 180,
         MakeLoop({{0, 0}, {100, 0}, {100, -100}, {0, -100}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        for (const Point2Array& loop : c.loops)
            shape.AddLoop(loop);
        ASSERT_EQ(shape.CutSector(c.start, c.end), 0);
        const double expected = ClippedArea(c.loops, c.wedge);
        ASSERT_GT(expected, 1.0);
        EXPECT_NEAR(TotalArea(Extract(shape)), expected, 1e-6 * expected);
    }
}

TEST(PolyShape2Cut, SplitAtRayCutsTheGivenLoop)
{
    PolyShape2 shape;
    shape.AddLoop(Square(-5, -5, 5, 5, true));
    shape.AddLoop(Square(-2, -2, 2, 2, false));
    ByteArray visited;
    visited.Resize(shape.prec.Count());
    // Bearing 90 points along +x: it crosses the hole's edge at (2, 0).
    EXPECT_EQ(shape.SplitAtRay(4, 90.0, Point2{0, 0}, visited), 1);
    EXPECT_EQ(visited.Count(), shape.prec.Count());
    ASSERT_EQ(shape.points.Count(), 9);
    EXPECT_NEAR(shape.points[8].x, 2.0, 1e-9);
    EXPECT_NEAR(shape.points[8].y, 0.0, 1e-6);
}
