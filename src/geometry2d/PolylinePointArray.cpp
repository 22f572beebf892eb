#include "geometry2d/PolylinePointArray.h"

#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>

static double Distance(double ax, double ay, double bx, double by) {
    const double dx = bx - ax;
    const double dy = by - ay;
    const double squared = dx * dx + dy * dy;
    return squared > 0.0 ? std::sqrt(squared) : 0.0;
}

void PolylinePointArray::ComputeArcLengths() {
    const int32_t n = Count();
    PolylinePoint* points = Data();
    for (int32_t i = 0; i < n; ++i) {
        points[i].s = i == 0 ? 0.0
                             : points[i - 1].s + Distance(points[i - 1].x, points[i - 1].y, points[i].x, points[i].y);
    }
}

void PolylinePointArray::AppendWithLength(double x, double y) {
    PolylinePoint point{x, y, 0.0};
    if (!IsEmpty()) {
        const PolylinePoint& last = Last();
        point.s = last.s + Distance(last.x, last.y, x, y);
    }
    Append(point);
}

PolylinePointArray PolylinePointArray::CopyPolyline() const {
    return CopyRange(0, Count() - 1);
}

PolylinePointArray PolylinePointArray::CopyRange(int32_t first, int32_t last) const {
    PolylinePointArray result;
    first = std::max(first, int32_t{0});
    last = std::min(last, Count() - 1);
    if (first > last)
        return result;
    result.AppendN(Data() + first, last - first + 1);
    return result;
}

PolylinePointArray PolylinePointArray::SubPolyline(int32_t first, int32_t last) const {
    PolylinePointArray result = CopyRange(first, last);
    result.ComputeArcLengths();
    return result;
}

PolylinePointArray PolylinePointArray::DecimateByDistance(const Point2Array& points, double minDistance) {
    PolylinePointArray result;
    for (const Point2& point : points) {
        if (!result.IsEmpty()) {
            const PolylinePoint& kept = result.Last();
            if (!(Distance(kept.x, kept.y, point.x, point.y) > minDistance))
                continue;
        }
        result.AppendWithLength(point.x, point.y);
    }
    return result;
}

PolylinePointArray PolylinePointArray::MidpointRefine() const {
    const int32_t n = Count();
    if (n <= 1)
        return CopyPolyline();
    PolylinePointArray result;
    result.Reserve(2 * n - 1);
    const PolylinePoint* points = Data();
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0)
            result.AppendWithLength((points[i - 1].x + points[i].x) * 0.5, (points[i - 1].y + points[i].y) * 0.5);
        result.AppendWithLength(points[i].x, points[i].y);
    }
    return result;
}

/// The point at arc length `at` on the polynomial in s (degree count - 1, three or four
/// samples) through the samples, or the midpoint of the gap when the samples' s values make
/// the interpolation singular. s is measured from `origin` to keep the Vandermonde matrix
/// well conditioned far along a long stroke; the polynomial is the same.
static Point2 InterpolateInGap(const PolylinePoint* samples, int count, double origin, double at,
                               const PolylinePoint& gapStart, const PolylinePoint& gapEnd) {
    Matrix4 vandermonde;
    vandermonde.SetIdentity();
    // A quadratic's 3x3 system sits in the upper-left corner of an identity.
    for (int i = 0; i < count; ++i) {
        const double u = samples[i].s - origin;
        double power = 1.0;
        for (int j = count - 1; j >= 0; --j) {
            vandermonde.m[i][j] = power;
            power *= u;
        }
    }
    if (vandermonde.Invert() != 0)
        return {(gapStart.x + gapEnd.x) * 0.5, (gapStart.y + gapEnd.y) * 0.5};

    const double u = at - origin;
    Point2 result;
    double power = 1.0;
    for (int j = count - 1; j >= 0; --j) {
        double coefficientX = 0.0;
        double coefficientY = 0.0;
        for (int i = 0; i < count; ++i) {
            coefficientX += vandermonde.m[j][i] * samples[i].x;
            coefficientY += vandermonde.m[j][i] * samples[i].y;
        }
        result.x += coefficientX * power;
        result.y += coefficientY * power;
        power *= u;
    }
    return result;
}

PolylinePointArray PolylinePointArray::CurveRefine() const {
    const int32_t n = Count();
    if (n <= 2)
        return MidpointRefine();
    PolylinePointArray result;
    result.Reserve(2 * n - 1);
    const PolylinePoint* points = Data();
    result.AppendWithLength(points[0].x, points[0].y);
    for (int32_t k = 0; k + 1 < n; ++k) {
        // The gap between samples k and k + 1: the cubic through k - 1 .. k + 2 inside, the
        // quadratic through the first or the last three at either end.
        int32_t first = k - 1;
        int count = 4;
        if (k == 0) {
            first = 0;
            count = 3;
        } else if (k == n - 2) {
            first = n - 3;
            count = 3;
        }
        const double at = (points[k].s + points[k + 1].s) * 0.5;
        const Point2 inserted = InterpolateInGap(points + first, count, points[k].s, at, points[k], points[k + 1]);
        result.AppendWithLength(inserted.x, inserted.y);
        result.AppendWithLength(points[k + 1].x, points[k + 1].y);
    }
    return result;
}

Point2 PolylinePointArray::WindowAverage(int32_t start, double& lo, double& hi) const {
    const int32_t n = Count();
    if (n == 0)
        return {};
    const PolylinePoint* points = Data();
    lo = std::max(lo, 0.0);
    hi = std::min(hi, points[n - 1].s);
    const double width = hi - lo;
    if (!(width > 0.0))
        return {points[0].x, points[0].y};

    start = std::clamp(start, int32_t{0}, n - 1);
    double sumX = 0.0;
    double sumY = 0.0;
    // Adds segment k's share: its position at the middle of the overlap times the overlap's
    // length. False when the segment lies outside the window (a touching end still counts,
    // so coincident points inside the window do not end the walk early).
    auto addSegment = [&](int32_t k) {
        const PolylinePoint& a = points[k];
        const PolylinePoint& b = points[k + 1];
        const double overlapLo = std::max(a.s, lo);
        const double overlapHi = std::min(b.s, hi);
        if (overlapLo > overlapHi)
            return false;
        const double span = b.s - a.s;
        const double t = span > 0.0 ? ((overlapLo + overlapHi) * 0.5 - a.s) / span : 0.0;
        const double length = overlapHi - overlapLo;
        sumX += (a.x + t * (b.x - a.x)) * length;
        sumY += (a.y + t * (b.y - a.y)) * length;
        return true;
    };
    for (int32_t k = start; k + 1 < n && addSegment(k); ++k) {
    }
    for (int32_t k = start - 1; k >= 0 && addSegment(k); --k) {
    }
    return {sumX / width, sumY / width};
}

PolylinePointArray PolylinePointArray::WindowSmooth(double width) const {
    const int32_t n = Count();
    // A window of no width would average over nothing and collapse every point onto the
    // first one; no width means no smoothing.
    if (n <= 1 || !(width > 0.0))
        return CopyPolyline();
    PolylinePointArray result;
    result.Reserve(n);
    const PolylinePoint* points = Data();
    result.AppendWithLength(points[0].x, points[0].y);
    for (int32_t i = 1; i + 1 < n; ++i) {
        double lo = points[i].s - width * 0.5;
        double hi = points[i].s + width * 0.5;
        const Point2 mean = WindowAverage(i, lo, hi);
        result.AppendWithLength(mean.x, mean.y);
    }
    result.AppendWithLength(points[n - 1].x, points[n - 1].y);
    return result;
}

int32_t PolylinePointArray::ExtremeInDirection(int32_t start, const Point2& direction) const {
    const int32_t n = Count();
    if (n == 0)
        return -1;
    const PolylinePoint* points = Data();
    auto height = [&](int32_t i) { return points[i].x * direction.x + points[i].y * direction.y; };
    int32_t i = std::clamp(start, int32_t{0}, n - 1);
    if (i > 0 && height(i - 1) > height(i)) {
        while (i > 0 && height(i - 1) > height(i))
            --i;
        return i;
    }
    while (i + 1 < n && height(i + 1) > height(i))
        ++i;
    return i;
}
