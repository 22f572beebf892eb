#pragma once

#include "foundation/Point2.h"

#include <cmath>

namespace geometry2d::detail {

/// The length of a vector; 0 for a zero vector (and for NaN components).
inline double VectorLength(const Point2& v) {
    const double sum = v.x * v.x + v.y * v.y;
    return sum > 0.0 ? std::sqrt(sum) : 0.0;
}

/// The distance between two points; 0 when it cannot be measured (see `VectorLength`).
inline double Distance(const Point2& a, const Point2& b) { return VectorLength({b.x - a.x, b.y - a.y}); }

/// The vector scaled to length 1; a zero (or NaN) vector comes back unchanged.
inline Point2 Unit(const Point2& v) {
    const double sum = v.x * v.x + v.y * v.y;
    if (!(sum > 0.0)) return v;
    const double length = std::sqrt(sum);
    return {v.x / length, v.y / length};
}

}  // namespace geometry2d::detail
