#pragma once

#include "foundation/Point2.h"

/// Whether the segments p1-p2 and q1-q2 meet, both parameters within 0 .. 1 (ends
/// included), with the meeting point. Collinear segments meet only where they overlap;
/// the point is then the end of their common stretch nearest to q's end with the lower x
/// (q1 when both x are equal), which is that end itself whenever it lies on p1-p2.
bool SegmentIntersection2(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2, Point2& outPoint);
