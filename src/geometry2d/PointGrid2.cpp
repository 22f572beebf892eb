#include "geometry2d/PointGrid2.h"

#include <algorithm>
#include <cassert>
#include <limits>

// Whole part of a non-negative offset scaled into the grid, clamped to 0 .. limit - 1.
// Clamping happens before the conversion so that huge or NaN values never reach it.
static int32_t ClampedCell(double scaled, int32_t limit)
{
    if (!(scaled >= 0.0))
        return 0;
    if (scaled >= double(limit - 1))
        return limit - 1;
    return static_cast<int32_t>(scaled);
}

int32_t PointGrid2::ColumnOf(double x) const { return ClampedCell((x - minX) * scaleX, columns); }
int32_t PointGrid2::RowOf(double y) const { return ClampedCell((y - minY) * scaleY, rows); }
int32_t PointGrid2::CellOf(const Point2& p) const { return ColumnOf(p.x) + RowOf(p.y) * columns; }

void PointGrid2::Build(const Point2Array& points, int32_t columnCount, int32_t rowCount)
{
    columns = std::max(columnCount, 1);
    rows = std::max(rowCount, 1);
    assert(int64_t(columns) * rows <= std::numeric_limits<int32_t>::max() && "grid too large");
    minX = 1e20;
    maxX = -1e20;
    minY = 1e20;
    maxY = -1e20;
    const int32_t n = points.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Point2& p = points[i];
        if (p.x < minX)
            minX = p.x;
        if (p.x > maxX)
            maxX = p.x;
        if (p.y < minY)
            minY = p.y;
        if (p.y > maxY)
            maxY = p.y;
    }
    scaleX = maxX > minX ? (columns - 0.001) / (maxX - minX) : 0.0;
    scaleY = maxY > minY ? (rows - 0.001) / (maxY - minY) : 0.0;

    const int32_t cellCount = columns * rows;
    // Growing storage zeroes every slot from the count on; only the cells before it, or
    // all of them when the storage stays, may hold an earlier grid's counts.
    const int32_t stale = cells.Capacity() < cellCount ? cells.Count() : cellCount;
    cells.Resize(cellCount);
    for (int32_t c = 0; c < stale; ++c)
        cells[c] = Cell{0, 0};
    // Each point's cell, kept for the fill below (the convex cut builds a grid for every
    // face: the list keeps its storage on this thread).
    static thread_local IntArray pointCells;
    pointCells.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        pointCells[i] = CellOf(points[i]);
        ++cells[pointCells[i]].count;
    }
    // Each run's end first; the fill below walks the points backwards and steps every
    // end down, so each run holds its points in ascending order and `first` ends at the
    // run's start.
    int32_t end = 0;
    for (Cell& cell : cells) {
        end += cell.count;
        cell.first = end;
    }
    items.Resize(n);
    itemPoints.Resize(n);
    for (int32_t i = n - 1; i >= 0; --i) {
        const int32_t slot = --cells[pointCells[i]].first;
        items[slot] = i;
        itemPoints[slot] = points[i];
    }
}

int PointGrid2::QuerySpans(double boxMinX, double boxMaxX, double boxMinY, double boxMaxY, GrowArray<Span>& out) const
{
    out.Resize(0);
    if (cells.Count() == 0 || cells.Count() != columns * rows)
        return -1;
    const int32_t firstColumn = ColumnOf(boxMinX);
    const int32_t lastColumn = std::max(ColumnOf(boxMaxX), firstColumn);
    const int32_t firstRow = RowOf(boxMinY);
    const int32_t lastRow = std::max(RowOf(boxMaxY), firstRow);
    // The runs of a row's cells lie one after another in `items` (an empty cell's run
    // starts where the next one does), so each row of the box is one stretch.
    for (int32_t row = firstRow; row <= lastRow; ++row) {
        const Cell& left = cells[firstColumn + row * columns];
        const Cell& right = cells[lastColumn + row * columns];
        const int32_t end = right.first + right.count;
        if (end > left.first)
            out.Append(Span{left.first, end});
    }
    return 0;
}

int PointGrid2::Query(double boxMinX, double boxMaxX, double boxMinY, double boxMaxY, IntArray& out) const
{
    out.Resize(0);
    static thread_local GrowArray<Span> spans;
    if (QuerySpans(boxMinX, boxMaxX, boxMinY, boxMaxY, spans) != 0)
        return -1;
    for (const Span& span : spans)
        out.AppendN(items.Data() + span.first, span.end - span.first);
    return 0;
}

void PointGrid2::Reset()
{
    minX = 1e20;
    maxX = -1e20;
    minY = 1e20;
    maxY = -1e20;
    items.Resize(0);
    itemPoints.Resize(0);
    cells.Resize(0);
}
