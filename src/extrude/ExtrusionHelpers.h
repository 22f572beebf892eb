#pragma once

#include "foundation/Point2.h"

#include <cstdint>

// Proximity tests of the two outline offsetters: an offset point that came nearer to the
// ring it was offset from than the offset distance is pulled back along its path. A ring
// is a closed list of n points; edge i runs from point i to point (i + 1) mod n.

/// Whether edge `edge` of the ring lies strictly nearer than `r` to the point. Edges whose
/// squared length is below 0.001 never count; an edge number outside the ring is false.
bool RingPointNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t edge);

/// Whether any edge of the ring lies nearer than `r` to the point; the first such edge's
/// number goes to `outEdge` (left unchanged when there is none).
bool RingFirstNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t& outEdge);

/// The last point of segment a -> b (a taken to be clear of the ring, b near it) that is
/// not nearer than `r` to the ring, found by bisection to 0.001 of the segment.
/// `inOutEdge` becomes one more than the number of the last edge the full search found
/// near; it keeps its value when that search never found one.
Point2 BisectToRing(const Point2& a, const Point2& b, const Point2Array& ring, double r, int32_t& inOutEdge);
