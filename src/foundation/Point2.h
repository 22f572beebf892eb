#pragma once

#include "foundation/GrowArray.h"

/// A 2D point or vector in doubles; y points up.
struct Point2 {
    double x = 0.0;
    double y = 0.0;

    friend bool operator==(const Point2& a, const Point2& b) = default;
};

static_assert(sizeof(Point2) == 16, "Point2 is stored as two packed doubles");

/// The form in which outlines, polygon loops and samples pass between the curve and
/// polygon code. New storage is zero-filled.
using Point2Array = GrowArray<Point2>;
/// A list of point lists (one per loop or outline); elements are copied by assignment.
using Point2ArrayList = GrowArray<Point2Array>;
