#include "geometry2d/PolyShape2.h"

#include "GlyphParagraph.h"
#include "PolyShape2TestLoops.h"

#include "foundation/RandomUnit.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using testloops::MakeLoop;
using testloops::SignedArea;

namespace {

Point2ArrayList Extract(const PolyShape2& shape)
{
    Point2ArrayList loops;
    EXPECT_EQ(shape.ExtractLoops(loops), 0);
    return loops;
}

double TotalArea(const Point2ArrayList& loops)
{
    double area = 0.0;
    for (const Point2Array& loop : loops)
        area += SignedArea(loop);
    return area;
}

PolyShape2 ShapeOf(const testloops::Loops& loops)
{
    PolyShape2 shape;
    for (const Point2Array& loop : loops)
        shape.AddLoop(loop);
    return shape;
}

}  // namespace

TEST(PolyShape2Union, SmallFixtures)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
        std::vector<int> loopSizes;  // vertices per resulting loop
        double area;                 // hand-computed
    };
    const Case cases[] = {
        {"two squares overlapping at a corner",
         {MakeLoop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), MakeLoop({{1, 1}, {3, 1}, {3, 3}, {1, 3}})},
         {8},
         7.0},
        {"square with a clockwise hole",
         {MakeLoop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), MakeLoop({{3, 3}, {3, 7}, {7, 7}, {7, 3}})},
         {4, 4},
         84.0},
        {"lone clockwise loop", {MakeLoop({{0, 0}, {0, 5}, {5, 5}, {5, 0}})}, {}, 0.0},
        {"nearly collinear vertex", {MakeLoop({{0, 0}, {5, 0.0005}, {10, 0}, {10, 10}, {0, 10}})}, {4}, 100.0},
        {"square inside a square", {MakeLoop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), MakeLoop({{2, 2}, {4, 2}, {4, 4}, {2, 4}})},
         {4},
         100.0},
        {"cross of two bars",
         {MakeLoop({{-5, -1}, {5, -1}, {5, 1}, {-5, 1}}), MakeLoop({{-1, -5}, {1, -5}, {1, 5}, {-1, 5}})},
         {12},
         36.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape = ShapeOf(c.loops);
        ASSERT_EQ(shape.Unite(), 0);
        const Point2ArrayList loops = Extract(shape);
        ASSERT_EQ(loops.Count(), static_cast<int32_t>(c.loopSizes.size()));
        for (int32_t l = 0; l < loops.Count(); ++l)
            EXPECT_EQ(loops[l].Count(), c.loopSizes[size_t(l)]) << "loop " << l;
        EXPECT_NEAR(TotalArea(loops), c.area, 1e-9);
        if (c.loopSizes.empty()) {  // everything was deleted and compacted away
            EXPECT_EQ(shape.prec.Count(), 0);
            EXPECT_EQ(shape.points.Count(), 0);
        }
    }
}

TEST(PolyShape2Union, TouchingLoopsReportSharedVertex)
{
    PolyShape2 shape;
    shape.AddLoop(MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    shape.AddLoop(MakeLoop({{1, 1}, {2, 1}, {2, 2}, {1, 2}}));
    ASSERT_EQ(shape.Weld(0.001), 0);
    tolbtest::DiagnosticCapture diagnostics;
    testing::internal::CaptureStdout();
    ASSERT_EQ(shape.Unite(), 0);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    const std::string& output = diagnostics.Text();
    EXPECT_NE(output.find("vertex 2 shared without merge.\n"), std::string::npos) << output;
    EXPECT_NEAR(TotalArea(Extract(shape)), 2.0, 1e-12);
}

TEST(PolyShape2Union, JitterMovesNearContactsApart)
{
    PolyShape2 shape;
    shape.AddLoop(MakeLoop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}));
    shape.AddLoop(MakeLoop({{1, 2.0005}, {1.5, 3}, {0.5, 3}}));  // first vertex 0.0005 above an edge
    const Point2 before = shape.points[4];
    ASSERT_EQ(shape.JitterNearContacts(0.001), 0);
    const Point2 after = shape.points[4];
    EXPECT_FALSE(after == before);
    EXPECT_LE(std::fabs(after.x - before.x), 0.001 * 16);
    EXPECT_LE(std::fabs(after.y - before.y), 0.001 * 16);
    // No end point is left within the tolerance of another edge's span.
    for (int32_t i = 0; i < shape.prec.Count(); ++i) {
        const Line2 edge(shape.points[shape.prec[i].vertexID], shape.points[shape.prec[shape.prec[i].next].vertexID]);
        for (int32_t p = 0; p < shape.points.Count(); ++p) {
            if (p == shape.prec[i].vertexID || p == shape.prec[shape.prec[i].next].vertexID)
                continue;
            const double t = edge.ParameterOf(shape.points[p]);
            if (t >= 0.0 && t <= 1.0) {
                EXPECT_GE(std::fabs(edge.Evaluate(shape.points[p])), 0.001) << "edge " << i << " point " << p;
            }
        }
    }
}

// An open chain's edges count where they lie, however far from the loops: a chain above a
// square, running right along y = 5, cancels the square's top edge for points in the
// square. Codes by hand: the square's bottom and top edges go (-1), its sides stay, the
// chain's horizontal edge goes and its vertical one stays; the last two entries have no
// edge (-999).
TEST(PolyShape2Union, ClassifyEdgesCountsOpenChains)
{
    PolyShape2 shape;
    shape.AddLoop(MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    shape.AddLoop(MakeLoop({{-1, 5}, {3, 5}, {3, 6}, {-1, 6}}));
    shape.prec[7].next = -1;  // the chain no longer closes
    IntArray codes;
    ASSERT_EQ(shape.ClassifyEdges(codes), 0);
    const std::vector<int32_t> expected = {-1, 0, -1, 0, -1, 0, -999, -999};
    EXPECT_EQ(std::vector<int32_t>(codes.begin(), codes.end()), expected);
}

// Points within the tolerance of the line through their neighbours go, pass after pass
// while a removal straightens another corner (also one met earlier in the pass); a loop
// worn down to two points goes whole. Expected points by hand.
TEST(PolyShape2Union, RemoveCollinearTable)
{
    struct Case {
        const char* name;
        Point2Array loop;
        std::vector<Point2> kept;  // sorted by x, then y
    };
    const Point2 far{1e6, 1e6};
    const auto shifted = [&](std::initializer_list<Point2> points) {
        std::vector<Point2> out;
        for (const Point2& p : points)
            out.push_back(Point2{p.x + far.x, p.y + far.y});
        return out;
    };
    const std::vector<Point2> rectangle = {{0, 0}, {0, 2}, {2, 0}, {2, 2}};
    const Case cases[] = {
        {"a point on an edge", MakeLoop({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}), rectangle},
        {"a point 0.0009 off an edge", MakeLoop({{0, 0}, {1, 0.0009}, {2, 0}, {2, 2}, {0, 2}}), rectangle},
        {"a point 0.0011 off an edge", MakeLoop({{0, 0}, {1, 0.0011}, {2, 0}, {2, 2}, {0, 2}}),
         {{0, 0}, {0, 2}, {1, 0.0011}, {2, 0}, {2, 2}}},
        {"far from the origin, 0.0009 off",
         MakeLoop({{far.x, far.y}, {far.x + 1, far.y + 0.0009}, {far.x + 2, far.y}, {far.x + 2, far.y + 2}, {far.x, far.y + 2}}),
         shifted({{0, 0}, {0, 2}, {2, 0}, {2, 2}})},
        {"far from the origin, 0.0011 off",
         MakeLoop({{far.x, far.y}, {far.x + 1, far.y + 0.0011}, {far.x + 2, far.y}, {far.x + 2, far.y + 2}, {far.x, far.y + 2}}),
         shifted({{0, 0}, {0, 2}, {1, 0.0011}, {2, 0}, {2, 2}})},
        {"three in a row", MakeLoop({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 3}, {0, 3}}), {{0, 0}, {0, 3}, {3, 0}, {3, 3}}},
        {"a removal straightens the corner before",
         MakeLoop({{0, 10}, {0, 0}, {10, 0}, {0.5, 0.0009}, {20, 0}, {20, 10}}), {{0, 0}, {0, 10}, {20, 0}, {20, 10}}},
        {"a flat triangle", MakeLoop({{0, 0}, {1, 0}, {2, 0}}), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        shape.AddLoop(c.loop);
        ASSERT_EQ(shape.RemoveCollinear(0.001), 0);
        std::vector<Point2> kept;
        for (const Point2Array& loop : Extract(shape))
            kept.insert(kept.end(), loop.begin(), loop.end());
        std::sort(kept.begin(), kept.end(), [](const Point2& a, const Point2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
        ASSERT_EQ(kept.size(), c.kept.size());
        for (size_t i = 0; i < kept.size(); ++i) {
            EXPECT_EQ(kept[i].x, c.kept[i].x) << i;
            EXPECT_EQ(kept[i].y, c.kept[i].y) << i;
        }
    }
}

// Many copies of one square keep their corners on each other's edges however they are
// nudged: jittering gives up after its pass limit instead of running on, and the union
// still completes.
TEST(PolyShape2Union, JitterStopsOnPilesOfCoincidentLoops)
{
    RandomUnit(12345);  // a fixed chain, whatever ran before
    PolyShape2 shape;
    for (int copy = 0; copy < 40; ++copy)
        shape.AddLoop(MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    EXPECT_EQ(shape.JitterNearContacts(0.001), -1);
    ASSERT_EQ(shape.Unite(), 0);
    const double area = TotalArea(Extract(shape));
    // Every point moved at most 64 passes x 0.001 in x and y.
    EXPECT_GT(area, 0.8);
    EXPECT_LT(area, 1.3);
}

// The union of glyph-like letters agrees with Clipper's union of the same loops: the
// symmetric difference is empty and the areas agree. The loops are jittered first so that
// both sides see the same input (jittering moves a few points by up to 0.001). Letters are
// 100 units tall, the size the face builders work at: the union also drops vertices within
// 0.001 of the line through their neighbours, which on letters 10 units tall changes the
// area by about 1e-6 of it.
TEST(PolyShape2Union, GlyphsAgreeWithClipper)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
    };
    std::vector<Case> cases;
    {
        testloops::Loops b;
        testloops::AddGlyphB(b, 0, 0, 48);
        cases.push_back({"B", b});
        testloops::Loops eight;
        testloops::AddGlyph8(eight, 0, 0, 48);
        cases.push_back({"8", eight});
        testloops::Loops percent;
        testloops::AddGlyphPercent(percent, 0, 0, 48);
        cases.push_back({"%", percent});
        testloops::Loops overlapping;
        testloops::AddGlyphB(overlapping, 0, 0, 40);
        testloops::AddGlyph8(overlapping, 3.71, 1.93, 40);
        testloops::AddGlyphPercent(overlapping, 1.37, -2.61, 40);
        cases.push_back({"B, 8 and % piled up", overlapping});
        cases.push_back({"paragraph", testloops::Paragraph(120, 32)});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape = ShapeOf(testloops::Scaled(c.loops, 10.0));
        ASSERT_EQ(shape.OrientLoops(), 0);
        ASSERT_EQ(shape.JitterNearContacts(0.001), 0);
        const ClipperLib::Paths input = testloops::ToPaths(Extract(shape));

        ASSERT_EQ(shape.Unite(), 0);
        const Point2ArrayList result = Extract(shape);
        const double ours = TotalArea(result);

        ClipperLib::Clipper clipper;
        clipper.AddPaths(input, ClipperLib::ptSubject, true);
        ClipperLib::Paths reference;
        clipper.Execute(ClipperLib::ctUnion, reference, ClipperLib::pftPositive, ClipperLib::pftPositive);
        const double expected = testloops::PathsArea(reference);
        ASSERT_GT(expected, 1.0);
        EXPECT_NEAR(ours, expected, 1e-6 * expected);

        ClipperLib::Clipper difference;
        difference.AddPaths(testloops::ToPaths(result), ClipperLib::ptSubject, true);
        difference.AddPaths(reference, ClipperLib::ptClip, true);
        ClipperLib::Paths xorPaths;
        difference.Execute(ClipperLib::ctXor, xorPaths, ClipperLib::pftPositive, ClipperLib::pftPositive);
        EXPECT_LT(std::fabs(testloops::PathsArea(xorPaths)), 1e-6 * expected);

        // The result is a clean outline: outer loops counterclockwise at even depth, holes
        // clockwise at odd depth, and no loop overlaps another (areas add up).
        IntArray firsts;
        IntArray depths;
        ASSERT_EQ(shape.ListLoops(firsts, depths, 0), 0);
        ASSERT_EQ(firsts.Count(), result.Count());
        for (int32_t l = 0; l < firsts.Count(); ++l)
            EXPECT_EQ(shape.IsClockwise(firsts[l]) == 1, depths[l] % 2 == 1) << "loop " << l;
    }
}

namespace {

// FNV-1a over the bits of a union's whole result: return value, entries, points, and the
// next number of the shared random chain (the jitter's draws, in their order).
uint64_t UnionFingerprint(const testloops::Loops& loops, bool orient)
{
    RandomUnit(4242);
    PolyShape2 shape = ShapeOf(loops);
    if (orient) {
        EXPECT_EQ(shape.OrientLoops(), 0);
    }
    tolbtest::ByteHash hash;
    hash.Add(shape.Unite());
    for (const PrecEntry& entry : shape.prec)
        hash.Add(entry);
    for (const Point2& p : shape.points)
        hash.Add(p);
    hash.Add(RandomUnit(0));
    return hash.Value();
}

// A wall of bricks: every joint ends on the middle of the edge of the row below, and each
// row shares its edges with the next.
testloops::Loops Bricks(int rows, int columns, double width, double height)
{
    testloops::Loops loops;
    for (int r = 0; r < rows; ++r) {
        const double shift = (r % 2) * width * 0.5;
        for (int c = 0; c < columns; ++c) {
            const double x = c * width + shift;
            const double y = r * height;
            loops.push_back(MakeLoop({{x, y}, {x + width, y}, {x + width, y + height}, {x, y + height}}));
        }
    }
    return loops;
}

}  // namespace

// The union gives bit for bit the answers it gave before its sweeps were sped up, on
// paragraphs of letters (lines overlapping in x, loops overlapping and nested), on letters
// piled up, and on loops whose corners lie on each other's edges, which the jitter moves
// (in the order of the shared random chain) before the crossings are split.
TEST(PolyShape2Union, SameResultsAsBefore)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
        bool orient;
        uint64_t fingerprint;
    };
    testloops::Loops piled;
    for (int k = 0; k < 6; ++k) {
        testloops::AddGlyphB(piled, 0.37 * k, 0.21 * k, 24);
        testloops::AddGlyphPercent(piled, 0.53 * k, -0.17 * k, 24);
    }
    testloops::Loops touching = testloops::Scaled(testloops::Paragraph(80, 12), 10.0);
    for (int k = 0; k < 20; ++k)
        touching.push_back(MakeLoop({{k * 10.0, 0}, {k * 10.0 + 10, 0}, {k * 10.0 + 10, 1}, {k * 10.0, 1}}));
    // Every point given twice, as the flattener gives corners: the jitter takes many passes.
    testloops::Loops doubled = testloops::Scaled(testloops::Paragraph(150, 24), 10.0);
    for (Point2Array& loop : doubled) {
        Point2Array twice;
        for (const Point2& p : loop) {
            twice.Append(p);
            twice.Append(p);
        }
        loop = twice;
    }
    // Long near-vertical slivers and long diagonal bars through a few lines of letters.
    testloops::Loops crossed = testloops::Scaled(testloops::Paragraph(100, 12), 10.0);
    for (int k = 0; k < 8; ++k) {
        const double x = 13.7 + k * 29.3;
        crossed.push_back(MakeLoop({{x, -300}, {x + 0.4, -300}, {x + 0.4 + 1e-7, 150}, {x + 1e-7, 150}}));
        crossed.push_back(MakeLoop({{x, -280}, {x + 0.7, -280}, {x + 180.7, 140}, {x + 180, 140}}));
    }
    testloops::Loops squares;
    for (int copy = 0; copy < 12; ++copy)
        squares.push_back(MakeLoop({{0, 0}, {1, 0}, {1, 1}, {0, 1}}));
    // A frame around a paragraph puts every letter near another loop's edges.
    testloops::Loops framed = testloops::Scaled(testloops::Paragraph(200, 24), 10.0);
    double x0 = 0.0, y0 = 0.0, x1 = 0.0, y1 = 0.0;
    for (const Point2Array& loop : framed) {
        for (const Point2& p : loop) {
            x0 = std::min(x0, p.x);
            y0 = std::min(y0, p.y);
            x1 = std::max(x1, p.x);
            y1 = std::max(y1, p.y);
        }
    }
    framed.push_back(MakeLoop({{x0 - 5, y0 - 5}, {x1 + 5, y0 - 5}, {x1 + 5, y1 + 5}, {x0 - 5, y1 + 5}}));
    const Case cases[] = {
        {"paragraph of 48-sample letters", testloops::Scaled(testloops::Paragraph(400, 48), 10.0), true, 0x39553bac61b81c24},
        {"paragraph of 7-sample letters", testloops::Scaled(testloops::Paragraph(300, 7), 10.0), true, 0x8a40d0057f05a83d},
        {"paragraph at letter size 10, unoriented", testloops::Paragraph(200, 16), false, 0xc0a7d338959b518a},
        {"letters piled up", testloops::Scaled(piled, 10.0), true, 0xb57b55299267a0c8},
        {"letters over a row of touching bars", touching, true, 0x608fe9bdcb1f70ca},
        {"wall of bricks", Bricks(12, 10, 2.0, 1.0), false, 0xcae612374b839422},
        {"wall of bricks, 0.0005 apart", Bricks(8, 8, 2.0005, 1.0005), false, 0x4134cde9732e3904},
        {"pile of equal squares", squares, false, 0x36749188de8d6832},
        {"paragraph with every point doubled", doubled, true, 0xad0357fdf9706e80},
        {"letters crossed by slivers and bars", crossed, true, 0x307f5ed7ae46c679},
        {"paragraph in a frame", framed, true, 0x7c89cf8ca560e5e8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UnionFingerprint(c.loops, c.orient), c.fingerprint);
    }
}

// A paragraph of real glyphs: every corner comes twice from the flattener, and letters of
// neighbouring lines overlap in x.
TEST(PolyShape2Union, SameResultOnRealGlyphParagraph)
{
    ASSERT_FALSE(tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans));
    const Point2ArrayList& glyphs = testloops::GlyphParagraphLoops();
    const testloops::Loops loops(glyphs.begin(), glyphs.end());
    ASSERT_GT(loops.size(), 500u);
    EXPECT_EQ(UnionFingerprint(loops, true), 0x8378ee6206e7ea6bull);
}

// A crossing split called on its own sweeps for its own pairs, whatever union or jitter ran
// before it on another shape with as many entries. Crossings by hand: two squares overlapping
// at a corner cross twice, two bars in a cross four times; each crossing adds a point and
// an entry on both edges.
TEST(PolyShape2Union, SplitAloneAfterUnionOfAnotherShape)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
        int32_t crossings;
    };
    const Case cases[] = {
        {"two squares overlapping at a corner",
         {MakeLoop({{0, 0}, {2, 0}, {2, 2}, {0, 2}}), MakeLoop({{1, 1}, {3, 1}, {3, 3}, {1, 3}})},
         2},
        {"cross of two bars",
         {MakeLoop({{-5, -1}, {5, -1}, {5, 1}, {-5, 1}}), MakeLoop({{-1, -5}, {1, -5}, {1, 5}, {-1, 5}})},
         4},
    };
    // Eight entries like each case, with a corner near an edge for the jitter to move.
    const testloops::Loops other = {MakeLoop({{0, 0}, {20, 0}, {20, 20}, {0, 20}}),
                                     MakeLoop({{10, 20.0005}, {30, 30}, {-10, 40}, {-10, 30}})};
    const auto expectSame = [](const PolyShape2& a, const PolyShape2& b) {
        ASSERT_EQ(a.prec.Count(), b.prec.Count());
        ASSERT_EQ(a.points.Count(), b.points.Count());
        for (int32_t i = 0; i < a.prec.Count(); ++i) {
            EXPECT_EQ(a.prec[i].vertexID, b.prec[i].vertexID) << "entry " << i;
            EXPECT_EQ(a.prec[i].next, b.prec[i].next) << "entry " << i;
        }
        for (int32_t p = 0; p < a.points.Count(); ++p)
            EXPECT_TRUE(a.points[p] == b.points[p]) << "point " << p;
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 alone = ShapeOf(c.loops);
        ASSERT_EQ(alone.prec.Count(), 8);
        ASSERT_EQ(alone.SplitCrossings(), 0);
        EXPECT_EQ(alone.points.Count(), 8 + c.crossings);
        EXPECT_EQ(alone.prec.Count(), 8 + 2 * c.crossings);

        PolyShape2 united = ShapeOf(other);
        ASSERT_EQ(united.prec.Count(), 8);
        ASSERT_EQ(united.Unite(), 0);
        PolyShape2 afterUnion = ShapeOf(c.loops);
        ASSERT_EQ(afterUnion.SplitCrossings(), 0);
        expectSame(afterUnion, alone);

        PolyShape2 jittered = ShapeOf(other);
        ASSERT_EQ(jittered.JitterNearContacts(0.001), 0);
        PolyShape2 afterJitter = ShapeOf(c.loops);
        ASSERT_EQ(afterJitter.SplitCrossings(), 0);
        expectSame(afterJitter, alone);
    }
}
