/*
 * Compares two curve points with a small positional slack and measures how far a point lies from a
 * segment and where on it.
 */
#include "geometry2d/CurvePoint.h"

#include <cmath>

bool CurvePoint::Equals(const CurvePoint& other) const {
    return std::fabs(x - other.x) < 0.01 && std::fabs(y - other.y) < 0.01 && pType == other.pType &&
           selected == other.selected && pCornerType == other.pCornerType &&
           pCornerRadius == other.pCornerRadius && pPointTightness == other.pPointTightness;
}

double CurvePoint::DistanceToSegment(const Point2& a, const Point2& b, Point2& outClosest) const {
    if (a.x == b.x && a.y == b.y) {
        outClosest = a;
        return std::hypot(x - a.x, y - a.y);
    }
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // Fraction along a-b of the perpendicular's foot: with a (0, 0), b (10, 0) and this point at
    // (3, 4), h is 30 / 100 = 0.3, the closest point (3, 0) and the distance 40 / 10 = 4.
    const double h = ((x - a.x) * dx + (y - a.y) * dy) / lengthSquared;
    if (h >= 0.0 && h <= 1.0) {
        outClosest = {a.x + h * dx, a.y + h * dy};
        return std::fabs(dx * (y - a.y) - dy * (x - a.x)) / std::sqrt(lengthSquared);
    }
    const double toA = std::hypot(x - a.x, y - a.y);
    const double toB = std::hypot(x - b.x, y - b.y);
    if (toA < toB) {
        outClosest = a;
        return toA;
    }
    outClosest = b;
    return toB;
}
