#include "geometry2d/PolyShape2.h"

#include "PolyShape2TestLoops.h"

#include "platform/UIServices.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <cmath>
#include <vector>

using testloops::MakeLoop;
using testloops::SignedArea;

namespace {

struct Decomposition {
    std::vector<Point2Array> pieces;
    int wholeLoops = 0;  // loops the piece loop could not cut and NextLoop took whole
    double slowestCallMs = 0.0;
};

// The users' piece loop: NextConvexPiece until it gives less than 1, then NextLoop.
Decomposition Decompose(PolyShape2& shape)
{
    Decomposition result;
    shape.BuildPointGrid();
    IntArray ids;
    for (int guard = 0; guard < 100000; ++guard) {
        // The thread's own processor time, so that a busy machine does not count.
        const double start = tolbtest::ThreadSeconds() * 1e3;
        const int piece = shape.NextConvexPiece(ids, 4096);
        result.slowestCallMs = std::max(result.slowestCallMs, tolbtest::ThreadSeconds() * 1e3 - start);
        if (piece < 1) {
            if (shape.NextLoop(ids, 4096) == 0)
                break;
            ++result.wholeLoops;
        }
        Point2Array points;
        for (const int32_t id : ids)
            points.Append(shape.points[id]);
        result.pieces.push_back(points);
    }
    return result;
}

// Every vertex of a piece lies on the left of (or on) every edge of it.
bool IsConvex(const Point2Array& piece, double tolerance)
{
    const int32_t n = piece.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Point2& a = piece[i];
        const Point2& b = piece[(i + 1) % n];
        const double length = std::hypot(b.x - a.x, b.y - a.y);
        if (length == 0.0)
            continue;
        for (const Point2& p : piece) {
            const double cross = ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / length;
            if (cross < -tolerance)
                return false;
        }
    }
    return true;
}

// Pieces are convex, do not overlap and together cover the face exactly.
void ExpectPiecesTileFace(const Point2ArrayList& face, const Decomposition& d)
{
    EXPECT_EQ(d.wholeLoops, 0);
    double faceArea = 0.0;
    for (const Point2Array& loop : face)
        faceArea += SignedArea(loop);
    ASSERT_GT(faceArea, 0.0);
    double pieceSum = 0.0;
    for (size_t i = 0; i < d.pieces.size(); ++i) {
        const Point2Array& piece = d.pieces[i];
        ASSERT_GE(piece.Count(), 3) << "piece " << i;
        EXPECT_TRUE(IsConvex(piece, 1e-9 * std::sqrt(faceArea))) << "piece " << i;
        const double area = SignedArea(piece);
        EXPECT_GT(area, 0.0) << "piece " << i;
        pieceSum += area;
    }
    EXPECT_NEAR(pieceSum, faceArea, 1e-9 * faceArea);

    const ClipperLib::Paths piecePaths = testloops::ToPaths(d.pieces);
    const double covered = testloops::ClipperUnionArea(piecePaths, ClipperLib::pftNonZero);
    EXPECT_NEAR(covered, pieceSum, 1e-6 * faceArea) << "pieces overlap";

    ClipperLib::Clipper clipper;
    clipper.AddPaths(piecePaths, ClipperLib::ptSubject, true);
    clipper.AddPaths(testloops::ToPaths(face), ClipperLib::ptClip, true);
    ClipperLib::Paths difference;
    clipper.Execute(ClipperLib::ctXor, difference, ClipperLib::pftNonZero, ClipperLib::pftPositive);
    EXPECT_LT(std::fabs(testloops::PathsArea(difference)), 1e-6 * faceArea) << "pieces differ from the face";
}

/// Services whose clock jumps by a fixed step at every reading.
class SteppingClock : public HeadlessUIServices {
public:
    explicit SteppingClock(uint32_t stepMs) : step(stepMs) {}
    uint32_t TickCount() override
    {
        ++reads;
        now += step;
        return now;
    }
    int reads = 0;

private:
    uint32_t step;
    uint32_t now = 0xFFFFFF00u;  // near the wrap of the 32-bit tick count
};

class InstalledServices {
public:
    explicit InstalledServices(UIServices& services) { SetUIServices(&services); }
    ~InstalledServices() { SetUIServices(nullptr); }
};

std::vector<Point2> PointsOf(const PolyShape2& shape, const IntArray& ids)
{
    std::vector<Point2> points;
    for (const int32_t id : ids)
        points.push_back(shape.points[id]);
    return points;
}

}  // namespace

TEST(PolyShape2Convex, ListedExamples)
{
    struct Case {
        const char* name;
        Point2Array loop;
        std::vector<std::vector<Point2>> pieces;
    };
    const Case cases[] = {
        {"convex quadrilateral", MakeLoop({{0, 0}, {4, 0}, {5, 3}, {1, 2}}), {{{0, 0}, {4, 0}, {5, 3}, {1, 2}}}},
        {"L-shaped hexagon",
         MakeLoop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}),
         {{{0, 0}, {2, 0}, {2, 1}, {1, 1}}, {{0, 0}, {1, 1}, {1, 2}, {0, 2}}}},
        {"one point", MakeLoop({{3, 3}}), {{{3, 3}}}},
        // The third vertex is collinear: the walk stops before it and moves the start on.
        {"collinear start",
         MakeLoop({{0, 0}, {1, 0}, {2, 0}, {2, 2}, {0, 2}}),
         {{{1, 0}, {2, 0}, {2, 2}, {0, 2}, {0, 0}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PolyShape2 shape;
        shape.AddLoop(c.loop);
        shape.BuildPointGrid();
        IntArray ids;
        for (const std::vector<Point2>& expected : c.pieces) {
            ASSERT_EQ(shape.NextConvexPiece(ids, 4096), 1);
            EXPECT_EQ(PointsOf(shape, ids), expected);
        }
        EXPECT_EQ(shape.NextConvexPiece(ids, 4096), 0);
        for (const PrecEntry& entry : shape.prec)
            EXPECT_EQ(entry.vertexID, -1);
    }
}

TEST(PolyShape2Convex, PiecesTileFacesWithHoles)
{
    struct Case {
        const char* name;
        testloops::Loops loops;
    };
    std::vector<Case> cases;
    cases.push_back({"square with a square hole",
                     {MakeLoop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}), MakeLoop({{3, 3}, {3, 6}, {6, 6}, {6, 3}})}});
    cases.push_back({"comb", {MakeLoop({{0, 0}, {9, 0}, {9, 5}, {8, 5}, {8, 1}, {7, 1}, {7, 5}, {6, 5}, {6, 1},
                                        {5, 1}, {5, 5}, {0, 5}})}});
    const auto glyph = [](void (*add)(testloops::Loops&, double, double, int)) {
        testloops::Loops loops;
        add(loops, 0, 0, 48);
        return testloops::Scaled(loops, 10.0);
    };
    cases.push_back({"B", glyph(testloops::AddGlyphB)});
    cases.push_back({"8", glyph(testloops::AddGlyph8)});
    cases.push_back({"%", glyph(testloops::AddGlyphPercent)});
    cases.push_back({"O", glyph(testloops::AddGlyphO)});
    // More than 10240 entries before any bridge: bridges must still be made (and never
    // leave an intruder inside a piece).
    cases.push_back({"paragraph", testloops::Scaled(testloops::Paragraph(400, 48), 10.0)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // As the face builders do: orient, unite, then cut pieces.
        PolyShape2 shape;
        for (const Point2Array& loop : c.loops)
            shape.AddLoop(loop);
        ASSERT_EQ(shape.OrientLoops(), 0);
        ASSERT_EQ(shape.Unite(), 0);
        Point2ArrayList face;
        ASSERT_EQ(shape.ExtractLoops(face), 0);
        if (std::string(c.name) == "paragraph") {
            EXPECT_GT(shape.prec.Count(), PolyShape2::kMaxBridgeEntries);
        }
        const Decomposition d = Decompose(shape);
        ExpectPiecesTileFace(face, d);
        // The one-second budget is for pathological outlines; letters take a tiny part.
        EXPECT_LT(d.slowestCallMs, 100.0);
    }
}

// A shape emptied with Reset after a full cut (grid, hints and bridge records left behind)
// cuts the next outline into the same pieces as a new shape does.
TEST(PolyShape2Convex, ResetShapeCutsLikeANewOne)
{
    const auto glyph = [](void (*add)(testloops::Loops&, double, double, int)) {
        testloops::Loops loops;
        add(loops, 0, 0, 48);
        return testloops::Scaled(loops, 10.0);
    };
    const testloops::Loops before = glyph(testloops::AddGlyphPercent);
    const testloops::Loops after = glyph(testloops::AddGlyphB);
    const auto fill = [](PolyShape2& shape, const testloops::Loops& loops) {
        for (const Point2Array& loop : loops)
            shape.AddLoop(loop);
        ASSERT_EQ(shape.OrientLoops(), 0);
    };
    PolyShape2 reused;
    fill(reused, before);
    (void)Decompose(reused);
    reused.Reset();
    EXPECT_EQ(reused.prec.Count(), 0);
    EXPECT_EQ(reused.grid.cells.Count(), 0);
    fill(reused, after);
    PolyShape2 fresh;
    fill(fresh, after);
    const Decomposition got = Decompose(reused);
    const Decomposition want = Decompose(fresh);
    EXPECT_EQ(got.wholeLoops, want.wholeLoops);
    ASSERT_EQ(got.pieces.size(), want.pieces.size());
    for (size_t i = 0; i < want.pieces.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(got.pieces[i].Equals(want.pieces[i]));
    }
}

TEST(PolyShape2Convex, TimeBudgetComesFromPlatformClock)
{
    // A convex loop of 100 points: one piece, one fan test per point from the third on.
    constexpr int32_t kPoints = 100;
    Point2Array loop;
    for (int32_t k = 0; k < kPoints; ++k) {
        const double angle = 2.0 * M_PI * k / kPoints;
        loop.Append(Point2{10.0 * std::cos(angle), 10.0 * std::sin(angle)});
    }
    const auto firstPoints = [&loop](int32_t n) {
        std::vector<Point2> points;
        for (int32_t k = 0; k < n; ++k)
            points.push_back(loop[k]);
        return points;
    };
    IntArray ids;
    {
        // The clock is read once in 32 steps (the start, then the fan tests), the first
        // read marking the call's start. Every reading 1001 ms after the one before: the
        // second read, at the fan test of point 65, ends the piece there, that point included.
        PolyShape2 shape;
        shape.AddLoop(loop);
        shape.BuildPointGrid();
        SteppingClock clock(1001);
        InstalledServices installed(clock);
        ASSERT_EQ(shape.NextConvexPiece(ids, 4096), 1);
        EXPECT_EQ(clock.reads, 2);
        EXPECT_EQ(PointsOf(shape, ids), firstPoints(65));
        // The rest of the loop is intact for the next call.
        ASSERT_EQ(shape.NextConvexPiece(ids, 4096), 1);
        std::vector<Point2> rest{loop[0]};
        for (int32_t k = 64; k < kPoints; ++k)
            rest.push_back(loop[k]);
        EXPECT_EQ(PointsOf(shape, ids), rest);
    }
    {
        // 600 ms per reading: the second read (600 ms in) goes on, the third (1200 ms)
        // ends the piece at point 97.
        PolyShape2 shape;
        shape.AddLoop(loop);
        shape.BuildPointGrid();
        SteppingClock clock(600);
        InstalledServices installed(clock);
        ASSERT_EQ(shape.NextConvexPiece(ids, 4096), 1);
        EXPECT_EQ(clock.reads, 3);
        EXPECT_EQ(PointsOf(shape, ids), firstPoints(97));
    }
    {
        // A call that ends within 32 steps never reads the clock.
        PolyShape2 shape;
        shape.AddLoop(MakeLoop({{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}}));
        shape.BuildPointGrid();
        SteppingClock clock(1001);
        InstalledServices installed(clock);
        ASSERT_EQ(shape.NextConvexPiece(ids, 4096), 1);
        EXPECT_EQ(clock.reads, 0);
        EXPECT_EQ(PointsOf(shape, ids), (std::vector<Point2>{{0, 0}, {2, 0}, {2, 1}, {1, 1}}));
    }
}

TEST(PolyShape2Convex, BridgeJoinsHoleToOuterLoop)
{
    PolyShape2 shape;
    shape.AddLoop(MakeLoop({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    shape.AddLoop(MakeLoop({{3, 3}, {3, 6}, {6, 6}, {6, 3}}));
    ASSERT_EQ(shape.Bridge(1, 4), 0);
    // One loop now: 10,0 -> 3,3 -> 3,6 -> 6,6 -> 6,3 -> 3,3 -> 10,0 -> 10,10 -> 0,10 -> 0,0.
    Point2ArrayList loops;
    ASSERT_EQ(shape.ExtractLoops(loops), 0);
    ASSERT_EQ(loops.Count(), 1);
    EXPECT_EQ(loops[0].Count(), 10);
    EXPECT_NEAR(SignedArea(loops[0]), 100.0 - 9.0, 1e-12);
    // An entry that nothing leads to cannot be bridged.
    shape.prec.Append(PrecEntry{0, -1});
    EXPECT_EQ(shape.Bridge(1, shape.prec.Count() - 1), -1);
}
