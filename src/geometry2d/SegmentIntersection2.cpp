/*
 * Finds one common point of two closed segments, so touching ends count. Cross products of the
 * directions separate crossing lines, solved directly for both parameters, from parallel or
 * single-point input, which goes to a projection onto one segment. The output point is written
 * only when the result is true.
 */
#include "geometry2d/SegmentIntersection2.h"

#include <algorithm>

// Parallel segments: they meet only when they lie on one line and share a stretch.
// tCross and uCross say whether p1 lies off q's line and q1 off p's line.
static bool CollinearOverlap(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2, double tCross,
                             double uCross, Point2& outPoint)
{
    const double ex = q2.x - q1.x;
    const double ey = q2.y - q1.y;
    const double lengthSquared = ex * ex + ey * ey;
    if (lengthSquared == 0.0) {
        // q is a single point: it meets p when it lies on p.
        const double dx = p2.x - p1.x;
        const double dy = p2.y - p1.y;
        const double pLengthSquared = dx * dx + dy * dy;
        if (pLengthSquared == 0.0) {
            if (!(p1 == q1))
                return false;
        } else {
            if (uCross != 0.0)
                return false;
            const double s = ((q1.x - p1.x) * dx + (q1.y - p1.y) * dy) / pLengthSquared;
            if (!(s >= 0.0 && s <= 1.0))
                return false;
        }
        outPoint = q1;
        return true;
    }
    if (tCross != 0.0)
        return false;
    // Both ends of p as fractions along q, clipped to 0..1. A single-point p gives u1 == u2, so
    // the range test becomes a plain point-on-segment test.
    const double u1 = ((p1.x - q1.x) * ex + (p1.y - q1.y) * ey) / lengthSquared;
    const double u2 = ((p2.x - q1.x) * ex + (p2.y - q1.y) * ey) / lengthSquared;
    const double low = std::max(std::min(u1, u2), 0.0);
    const double high = std::min(std::max(u1, u2), 1.0);
    if (!(low <= high))
        return false;
    // Picks the end of the shared stretch with the smaller x, whichever way q runs. For q from
    // (4,0) to (0,0) and p from (1,0) to (3,0), low is 0.25, high is 0.75, and u = 0.75 gives
    // (1,0).
    const bool startAtQ1 = !(q2.x < q1.x);
    const double u = startAtQ1 ? low : high;
    // Ends of q are copied exactly, since q1.x + ex can round to something other than q2.x.
    if (u == 0.0)
        outPoint = q1;
    else if (u == 1.0)
        outPoint = q2;
    else
        outPoint = Point2{q1.x + u * ex, q1.y + u * ey};
    return true;
}

bool SegmentIntersection2(const Point2& p1, const Point2& p2, const Point2& q1, const Point2& q2, Point2& outPoint)
{
    const double dx = p2.x - p1.x;
    const double dy = p2.y - p1.y;
    const double ex = q2.x - q1.x;
    const double ey = q2.y - q1.y;
    const double den = dx * ey - dy * ex;
    const double tNumerator = ex * (p1.y - q1.y) - (p1.x - q1.x) * ey;
    const double uNumerator = dx * (p1.y - q1.y) - dy * (p1.x - q1.x);
    // den != den holds only for NaN; the negated range test below then rejects it.
    if (den != 0.0 || den != den) {
        const double t = tNumerator / den;
        const double u = uNumerator / den;
        if (!(t >= 0.0 && t <= 1.0 && u >= 0.0 && u <= 1.0))
            return false;
        outPoint = Point2{p1.x + t * dx, p1.y + t * dy};
        return true;
    }
    // A single-point segment makes its own numerator zero, so it gets past this test and the other
    // numerator is checked in CollinearOverlap.
    if (tNumerator != 0.0 && uNumerator != 0.0)
        return false;
    return CollinearOverlap(p1, p2, q1, q2, tNumerator, uNumerator, outPoint);
}
