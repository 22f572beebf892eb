/*
 * Bevels hard corners of closed loops in two passes over extracted point lists. The first pass
 * flags points crowding a sharp corner and leaves them out; the second replaces each corner's pair
 * of points by two cut points, each emitted twice. Both passes use the same corner test, which
 * looks past flagged points for its neighbours. The shape's own lists are replaced only at the
 * end, so a failed extraction leaves them as they were.
 */
#include "geometry2d/PolyShape2.h"

#include <cmath>

namespace {
// Two consecutive points this close make a hard (doubled) corner.
constexpr double kDoubledPoint = 0.001;
// Points within 0.25 (squared 0.0625) of a sharp corner are removed before cutting.
constexpr double kCrowdingSquared = 0.0625;
// Degrees to radians as the corner settings have always converted them.
constexpr double kDegreesToRadians = 0.01745329278;
}  // namespace

bool IsSharpCorner(const Point2Array& loop, const IntArray& flags, int32_t i, double limit, double cutDistance,
                   Point2* outFirst, Point2* outSecond)
{
    const int32_t n = loop.Count();
    if (n <= 3 || flags.Count() < n)
        return false;
    // Wraps negative positions too: -1 in a loop of 5 becomes 4.
    i = ((i % n) + n) % n;
    const int32_t j = (i + 1) % n;
    if (flags[i] || flags[j])
        return false;
    const Point2& pi = loop[i];
    const Point2& pj = loop[j];
    const double gap = std::hypot(pi.x - pj.x, pi.y - pj.y);
    // Written negated so that a NaN gap is rejected as well.
    if (!(gap <= kDoubledPoint))
        return false;
    int32_t k = (i - 1 + n) % n;
    // Reaching j means every other point is flagged, so the corner has no neighbour on this side.
    while (flags[k]) {
        if (k == j)
            return false;
        k = (k - 1 + n) % n;
    }
    if (k == j)
        return false;
    int32_t m = (j + 1) % n;
    while (flags[m]) {
        if (m == i)
            return false;
        m = (m + 1) % n;
    }
    if (m == i)
        return false;
    if (k == i || k == j || m == k || m == i || m == j)
        return false;
    const double ux = pi.x - loop[k].x;
    const double uy = pi.y - loop[k].y;
    const double vx = loop[m].x - pj.x;
    const double vy = loop[m].y - pj.y;
    // A right turn is a reflex corner of a region lying on the left; a zero cross product passes
    // on to the angle test.
    if (ux * vy - uy * vx < 0.0)
        return false;
    const double uLength = std::sqrt(ux * ux + uy * uy);
    const double vLength = std::sqrt(vx * vx + vy * vy);
    // A neighbour on the corner itself gives no direction to cut along.
    if (!(uLength > 0.0) || !(vLength > 0.0))
        return false;
    // The edge into the corner is negated so that both directions point away from it: a right
    // angle gives 0, a 30 degree spike about 0.866, a straight run -1.
    const double cosine = -(ux * vx + uy * vy) / (uLength * vLength);
    if (limit > cosine)
        return false;
    if (outFirst && outSecond) {
        *outFirst = Point2{pi.x - cutDistance / uLength * ux, pi.y - cutDistance / uLength * uy};
        *outSecond = Point2{pi.x + cutDistance / vLength * vx, pi.y + cutDistance / vLength * vy};
    }
    return true;
}

static double SquaredDistance(const Point2& a, const Point2& b)
{
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return dx * dx + dy * dy;
}

int PolyShape2::BevelSharpCorners(double angleDegrees, double distance)
{
    // Cosine falls as the angle grows, so "at most 60 degrees" becomes "cosine at least 0.5".
    const double limit = std::cos(angleDegrees * kDegreesToRadians);
    Point2ArrayList loops;
    if (ExtractLoops(loops) != 0)
        return -1;

    IntArray flags;
    Point2ArrayList cleared;
    for (const Point2Array& loop : loops) {
        const int32_t n = loop.Count();
        flags.Resize(n);
        std::fill(flags.begin(), flags.end(), 0);
        for (int32_t w = 0; w < n; ++w) {
            if (!IsSharpCorner(loop, flags, w, limit, 0.0, nullptr, nullptr))
                continue;
            const Point2& corner = loop[w];
            for (int32_t b = w - 1; b >= 0; --b) {
                if (SquaredDistance(loop[b], corner) > kCrowdingSquared)
                    break;
                // Flags set here also affect later values of w: a flagged point can no longer be
                // half of a corner.
                flags[b] = 1;
            }
            // Starts at w + 2 because w + 1 is the corner's own second point.
            for (int32_t f = (w + 2) % n; f != w; f = (f + 1) % n) {
                if (SquaredDistance(loop[f], corner) > kCrowdingSquared)
                    break;
                flags[f] = 1;
            }
        }
        Point2Array kept;
        for (int32_t c = 0; c < n; ++c) {
            if (!flags[c])
                kept.Append(loop[c]);
        }
        // Fewer than three points enclose no area, so the loop is dropped.
        if (kept.Count() >= 3)
            cleared.Append(kept);
    }

    Point2ArrayList cut;
    for (const Point2Array& loop : cleared) {
        const int32_t n = loop.Count();
        flags.Resize(n);
        std::fill(flags.begin(), flags.end(), 0);
        Point2Array emitted;
        for (int32_t c = 0; c < n; ++c) {
            Point2 first;
            Point2 second;
            if (IsSharpCorner(loop, flags, c, limit, distance, &first, &second)) {
                // Doubling keeps each cut end a hard corner by the kDoubledPoint test.
                emitted.Append(first);
                emitted.Append(first);
                emitted.Append(second);
                emitted.Append(second);
                // Steps over the pair's second point, which the cut has replaced.
                ++c;
                continue;
            }
            // Point 0 may be the second half of a corner that starts at n - 1; that corner is cut
            // when c gets there.
            if (c == 0 && IsSharpCorner(loop, flags, n - 1, limit, distance, nullptr, nullptr))
                continue;
            emitted.Append(loop[c]);
        }
        cut.Append(emitted);
    }

    ClearLists();
    for (const Point2Array& loop : cut)
        AddLoop(loop);
    return 0;
}
