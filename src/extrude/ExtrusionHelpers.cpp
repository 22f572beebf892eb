#include "extrude/ExtrusionHelpers.h"

#include "geometry2d/Line2.h"

#include <algorithm>
#include <cmath>

// Edges this short have no usable direction: their distance test would be noise.
static constexpr double kMinEdgeLengthSquared = 0.001;
static constexpr double kBisectionTolerance = 0.001;

bool RingPointNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t edge) {
    const int32_t n = ring.Count();
    if (n == 0 || edge < 0 || edge >= n) return false;
    const Point2& a = ring[edge];
    const Point2& b = ring[(edge + 1) % n];
    if (point.x < std::min(a.x, b.x) - r || point.x > std::max(a.x, b.x) + r) return false;
    if (point.y < std::min(a.y, b.y) - r || point.y > std::max(a.y, b.y) + r) return false;
    const Line2 line(a, b);
    if (line.LengthSquared() < kMinEdgeLengthSquared) return false;
    const double t = line.ParameterOf(point);
    double distance = 0.0;
    if (t < 0.0)
        distance = std::hypot(point.x - a.x, point.y - a.y);
    else if (t > 1.0)
        distance = std::hypot(point.x - b.x, point.y - b.y);
    else
        distance = std::fabs(line.Evaluate(point));
    return distance < r;
}

bool RingFirstNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t& outEdge) {
    for (int32_t i = 0; i < ring.Count(); ++i) {
        if (!RingPointNearEdge(point, ring, r, i)) continue;
        outEdge = i;
        return true;
    }
    return false;
}

Point2 BisectToRing(const Point2& a, const Point2& b, const Point2Array& ring, double r, int32_t& inOutEdge) {
    double lo = 0.0;
    double hi = 1.0;
    int32_t cached = -1;
    while (hi - lo > kBisectionTolerance) {
        const double f = (lo + hi) / 2.0;
        const Point2 p{(1.0 - f) * a.x + f * b.x, (1.0 - f) * a.y + f * b.y};
        // The edge that stopped the last probe usually stops the next one too.
        if (cached >= 0 && RingPointNearEdge(p, ring, r, cached)) {
            hi = f;
            continue;
        }
        int32_t found = -1;
        if (RingFirstNearEdge(p, ring, r, found)) {
            cached = found;
            inOutEdge = found + 1;
            hi = f;
        } else {
            lo = f;
        }
    }
    return Point2{(1.0 - lo) * a.x + lo * b.x, (1.0 - lo) * a.y + lo * b.y};
}
