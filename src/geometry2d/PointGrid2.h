#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

/// A uniform bucket grid over a list of 2D points. A query gives the positions of the
/// points in every cell a box touches; those may lie outside the box (whole cells are
/// taken), so callers test the points themselves.
class PointGrid2 {
public:
    /// One cell: its number of points and where its run begins in `items`.
    struct Cell {
        int32_t count;
        int32_t first;
    };

    int32_t columns = 0;
    int32_t rows = 0;
    double minX = 1e20;
    double maxX = -1e20;
    double minY = 1e20;
    double maxY = -1e20;
    double scaleX = 0.0;
    double scaleY = 0.0;
    IntArray items{10};
    /// Per entry of `items`, the point it stands for as Build was given it, so that users
    /// can test positions in cell order without going back to their own list.
    Point2Array itemPoints{10};
    GrowArray<Cell> cells{10};

    /// One stretch of `items` (and `itemPoints`): positions first .. end - 1.
    struct Span {
        int32_t first;
        int32_t end;
    };

    PointGrid2() = default;
    PointGrid2(const Point2Array& points, int32_t columnCount, int32_t rowCount) { Build(points, columnCount, rowCount); }

    /// Buckets the points into columnCount x rowCount cells over their box (counts below 1
    /// become 1). Points that are not numbers land in the first cell of their axis.
    void Build(const Point2Array& points, int32_t columnCount, int32_t rowCount);

    /// Empties out and appends the point positions of every cell the box touches, row by
    /// row, columns ascending. Returns 0, or -1 when the grid was never built.
    int Query(double boxMinX, double boxMaxX, double boxMinY, double boxMaxY, IntArray& out) const;

    /// The stretches of `items` whose positions Query would append, in its order (one per
    /// row of the box that holds points). Empties out first; -1 when the grid was never
    /// built.
    int QuerySpans(double boxMinX, double boxMaxX, double boxMinY, double boxMaxY, GrowArray<Span>& out) const;

    /// Empties the grid: bounds back to empty, the lists emptied (storage kept).
    void Reset();

private:
    int32_t ColumnOf(double x) const;
    int32_t RowOf(double y) const;
    int32_t CellOf(const Point2& p) const;
};
