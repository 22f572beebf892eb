#pragma once

#include <algorithm>

namespace geometry2d::detail {

/// An axis-aligned box grown point by point. Until the first point it is inverted
/// (min 1e20, max -1e20): finite, so a centre taken from an empty box is 0, not NaN.
struct Bounds2 {
    double minX = 1e20;
    double maxX = -1e20;
    double minY = 1e20;
    double maxY = -1e20;

    /// Any point type with x and y (`Point2`, `CurvePoint`).
    template <class P>
    void Add(const P& p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
};

}  // namespace geometry2d::detail
