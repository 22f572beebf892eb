/*
 * Checks a grid that sorts points into cells for box lookups. Build stores point indices in items,
 * one run per cell, and a cell keeps its run's first position and count; itemPoints holds the
 * coordinates in the same order. Query and QuerySpans turn a box into a range of cells and return
 * what those cells hold, as indices or as ranges of items, so an answer can include points outside
 * the box. The tests cover completeness, order, degenerate input, rebuilding and agreement between
 * the two queries.
 */
#include "geometry2d/PointGrid2.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

TEST(PointGrid2, QueryFindsEveryPointInTheBox)
{
    Point2Array points;
    // Multiples wrapped by fmod scatter the points the same way on every run, with x in [0, 50)
    // and y in [-5, 15).
    for (int i = 0; i < 500; ++i)
        points.Append(Point2{std::fmod(i * 7.31, 50.0), std::fmod(i * 3.17, 20.0) - 5.0});
    const PointGrid2 grid(points, 50, 50);
    struct Box {
        double minX, maxX, minY, maxY;
    };
    // The boxes lie inside the points, around all of them, across the right edge, without any
    // area, and wholly to the right.
    const Box boxes[] = {{10, 12, 0, 3}, {-100, 100, -100, 100}, {49, 60, 14, 20}, {25, 25, 5, 5}, {80, 90, 0, 1}};
    IntArray found;
    for (const Box& box : boxes) {
        ASSERT_EQ(grid.Query(box.minX, box.maxX, box.minY, box.maxY, found), 0);
        // Answers come in cell order, so they are sorted for the duplicate check and the binary
        // search. Points outside the box are tolerated; only a missed or repeated one fails.
        std::vector<int32_t> got(found.begin(), found.end());
        std::sort(got.begin(), got.end());
        EXPECT_TRUE(std::adjacent_find(got.begin(), got.end()) == got.end()) << "a point given twice";
        for (int32_t i = 0; i < points.Count(); ++i) {
            const Point2& p = points[i];
            if (p.x >= box.minX && p.x <= box.maxX && p.y >= box.minY && p.y <= box.maxY) {
                EXPECT_TRUE(std::binary_search(got.begin(), got.end(), i)) << "point " << i << " missed";
            }
        }
    }
}

TEST(PointGrid2, BuildLayout)
{
    // All points on one vertical: no width, so every point goes to column 0.
    Point2Array points;
    for (int i = 0; i < 4; ++i)
        points.Append(Point2{3.0, double(i)});
    // Zero rows are raised to one, while the four columns stay although only column 0 receives
    // points.
    const PointGrid2 grid(points, 4, 0);
    EXPECT_EQ(grid.columns, 4);
    EXPECT_EQ(grid.rows, 1);
    EXPECT_EQ(grid.scaleX, 0.0);
    ASSERT_EQ(grid.cells.Count(), 4);
    EXPECT_EQ(grid.cells[0].count, 4);
    // Points in one cell keep their input order, so position 3 holds point 3.
    EXPECT_EQ(grid.items[3], 3);
    IntArray found;
    // The box misses x = 3, but with scaleX 0 its sides also map to column 0, since (10 - 3) * 0 =
    // 0, and all four points come back.
    ASSERT_EQ(grid.Query(10, 20, 0, 0, found), 0);
    EXPECT_EQ(found.Count(), 4);

    const PointGrid2 empty;
    // Nothing was built, so the query fails with -1 and also clears found, which still held four
    // indices.
    EXPECT_EQ(empty.Query(0, 1, 0, 1, found), -1);
    EXPECT_EQ(found.Count(), 0);

    // Points that are not numbers land in a cell without breaking the grid.
    Point2Array odd;
    odd.Append(Point2{std::nan(""), 1.0});
    odd.Append(Point2{0.0, 0.0});
    odd.Append(Point2{1.0, 1.0});
    const PointGrid2 mixed(odd, 3, 3);
    ASSERT_EQ(mixed.Query(-1, 2, -1, 2, found), 0);
    EXPECT_EQ(found.Count(), 3);
}

// The users pick the first of equally good candidates, so the order of the answer is part
// of it: the cells' runs row by row, columns ascending, each run as stored.
TEST(PointGrid2, QueryKeepsTheCellOrder)
{
    Point2Array points;
    for (int i = 0; i < 300; ++i)
        points.Append(Point2{std::fmod(i * 13.7, 40.0), std::fmod(i * 5.3, 30.0)});
    const PointGrid2 grid(points, 7, 5);
    IntArray found;
    for (int k = 0; k < 60; ++k) {
        const double x0 = std::fmod(k * 9.1, 50.0) - 5.0;
        const double y0 = std::fmod(k * 4.7, 40.0) - 5.0;
        const double x1 = x0 + std::fmod(k * 3.3, 25.0);
        const double y1 = y0 + std::fmod(k * 2.9, 20.0);
        ASSERT_EQ(grid.Query(x0, x1, y0, y1, found), 0);
        std::vector<int32_t> expected;
        // Works out the expected cell independently of Query. The negated test sends negative
        // values and NaN to cell 0, and the upper limit is applied before the conversion, so a
        // huge value cannot overflow int32_t. With 7 columns, 3.7 gives 3, -0.4 gives 0 and 50
        // gives 6.
        const auto cellOf = [&](double v, double low, double scale, int32_t limit) {
            const double scaled = (v - low) * scale;
            return !(scaled >= 0.0) ? 0 : scaled >= limit - 1 ? limit - 1 : int32_t(scaled);
        };
        const int32_t c0 = cellOf(x0, grid.minX, grid.scaleX, grid.columns);
        const int32_t c1 = std::max(cellOf(x1, grid.minX, grid.scaleX, grid.columns), c0);
        const int32_t r0 = cellOf(y0, grid.minY, grid.scaleY, grid.rows);
        const int32_t r1 = std::max(cellOf(y1, grid.minY, grid.scaleY, grid.rows), r0);
        for (int32_t row = r0; row <= r1; ++row) {
            for (int32_t column = c0; column <= c1; ++column) {
                // Cells are stored row by row: with 7 columns, column 3 of row 2 is cell 3 + 2 * 7
                // = 17.
                const PointGrid2::Cell& cell = grid.cells[column + row * grid.columns];
                for (int32_t j = 0; j < cell.count; ++j)
                    expected.push_back(grid.items[cell.first + j]);
            }
        }
        EXPECT_EQ(std::vector<int32_t>(found.begin(), found.end()), expected) << "box " << k;
    }
}

// A grid built again (more cells, fewer, after a reset) holds what a new grid would.
TEST(PointGrid2, RebuildEqualsFreshBuild)
{
    struct Step {
        int32_t points, columns, rows;
        bool resetFirst;
    };
    // The number of cells goes 16, 100, 6, 81, 100, so counts or runs left over from a larger
    // build would show in a smaller one.
    const Step steps[] = {{50, 4, 4, false}, {200, 10, 10, false}, {30, 3, 2, false}, {80, 9, 9, true}, {120, 10, 10, false}};
    PointGrid2 reused;
    for (const Step& step : steps) {
        Point2Array points;
        for (int i = 0; i < step.points; ++i)
            points.Append(Point2{std::fmod(i * 3.7 + step.rows, 20.0), std::fmod(i * 1.9, 10.0)});
        if (step.resetFirst)
            reused.Reset();
        reused.Build(points, step.columns, step.rows);
        const PointGrid2 fresh(points, step.columns, step.rows);
        ASSERT_EQ(reused.cells.Count(), fresh.cells.Count());
        for (int32_t c = 0; c < fresh.cells.Count(); ++c) {
            EXPECT_EQ(reused.cells[c].count, fresh.cells[c].count) << "cell " << c;
            // The run's start has to agree even for cells without points.
            EXPECT_EQ(reused.cells[c].first, fresh.cells[c].first) << "cell " << c;
        }
        // This form of std::equal also fails when the lengths differ, so leftover items at the end
        // are caught.
        EXPECT_TRUE(std::equal(fresh.items.begin(), fresh.items.end(), reused.items.begin(), reused.items.end()));
    }
}

// The convex cut walks the spans and tests the grid's copies of the points: both must be
// what Query and the point list say, also after a rebuild over fewer points.
TEST(PointGrid2, SpansAndItemPointsMatchQuery)
{
    PointGrid2 grid;
    for (const int count : {400, 90}) {
        Point2Array points;
        for (int i = 0; i < count; ++i)
            points.Append(Point2{std::fmod(i * 11.3, 60.0), std::fmod(i * 6.1, 25.0)});
        grid.Build(points, 9, 6);
        ASSERT_EQ(grid.itemPoints.Count(), grid.items.Count());
        for (int32_t k = 0; k < grid.items.Count(); ++k)
            EXPECT_EQ(grid.itemPoints[k], points[grid.items[k]]) << "position " << k;
        IntArray found;
        GrowArray<PointGrid2::Span> spans;
        for (int k = 0; k < 40; ++k) {
            const double x0 = std::fmod(k * 7.9, 70.0) - 5.0;
            const double y0 = std::fmod(k * 3.1, 30.0) - 3.0;
            const double x1 = x0 + std::fmod(k * 4.3, 30.0);
            const double y1 = y0 + std::fmod(k * 2.3, 15.0);
            ASSERT_EQ(grid.Query(x0, x1, y0, y1, found), 0);
            ASSERT_EQ(grid.QuerySpans(x0, x1, y0, y1, spans), 0);
            std::vector<int32_t> fromSpans;
            for (const PointGrid2::Span& span : spans) {
                // Spans are half-open, from first up to but not including end. Laid end to end
                // they have to give Query's answer in the same order.
                EXPECT_LT(span.first, span.end) << "an empty span";
                for (int32_t j = span.first; j < span.end; ++j)
                    fromSpans.push_back(grid.items[j]);
            }
            EXPECT_EQ(fromSpans, std::vector<int32_t>(found.begin(), found.end())) << "box " << k;
        }
    }
    const PointGrid2 empty;
    GrowArray<PointGrid2::Span> spans;
    // An unbuilt grid fails with -1 here just as it does in Query.
    EXPECT_EQ(empty.QuerySpans(0, 1, 0, 1, spans), -1);
    EXPECT_EQ(spans.Count(), 0);
}
