// Evaluation and measurement of single curves: points and normals at a parameter, the
// easing-curve lookups and the arc-length table.

#include "geometry2d/Curve2.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Relative slack within which a target past a Linear curve's summed length is taken for
// rounding (the stored length and the walked sum are added in different orders).
static constexpr double kLengthRoundingSlack = 1e-9;

static double SegmentLength(const CurvePoint& a, const CurvePoint& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    return squared > 0.0 ? std::sqrt(squared) : 0.0;
}

static Point2 LeftNormal(double dx, double dy) {
    const double len = std::sqrt(dx * dx + dy * dy);
    if (len > 0.0)
        return {-dy / len, dx / len};
    return {0.0, 0.0};
}

static Point2 EvaluateLinear(const CurvePointArray& points, double length, double t, Point2* outNormal) {
    const int32_t n = points.Count();
    const double s = t * length;
    double walked = 0.0;
    int32_t lastSegment = -1;
    for (int32_t i = 1; i < n; ++i) {
        const CurvePoint& a = points[i - 1];
        const CurvePoint& b = points[i];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        if (!(dx * dx + dy * dy > 0.0))
            continue;
        const double segment = std::sqrt(dx * dx + dy * dy);
        lastSegment = i;
        if (s <= walked + segment) {
            const double u = (s - walked) / segment;
            if (outNormal != nullptr)
                *outNormal = LeftNormal(dx, dy);
            return {(1.0 - u) * a.x + u * b.x, (1.0 - u) * a.y + u * b.y};
        }
        walked += segment;
    }
    // Beyond the end: a real overshoot answers (0, 0); one by rounding is the end point.
    if (lastSegment < 0 || !(s <= walked + kLengthRoundingSlack * std::max(walked, 1.0)))
        return {0.0, 0.0};
    const CurvePoint& a = points[lastSegment - 1];
    const CurvePoint& b = points[lastSegment];
    if (outNormal != nullptr)
        *outNormal = LeftNormal(b.x - a.x, b.y - a.y);
    return b.XY();
}

static void ChordNormalIfFlat(const CurvePointArray& points, double dx, double dy, Point2* outNormal) {
    if (dx * dx + dy * dy < 1e-5) {
        // The tangent vanishes where a handle sits on its anchor; the chord stands in.
        const int32_t n = points.Count();
        dx = points[n - 1].x - points[0].x;
        dy = points[n - 1].y - points[0].y;
    }
    *outNormal = LeftNormal(dx, dy);
}

// The system's segments have four points: de Casteljau unrolled, the same arithmetic as
// the general loop below, for the flatteners' inner loop.
static Point2 EvaluateCubic(const CurvePointArray& points, double t, Point2* outNormal) {
    const CurvePoint* p = points.Data();
    const double u = 1.0 - t;
    const double ax = u * p[0].x + t * p[1].x, ay = u * p[0].y + t * p[1].y;
    const double bx = u * p[1].x + t * p[2].x, by = u * p[1].y + t * p[2].y;
    const double cx = u * p[2].x + t * p[3].x, cy = u * p[2].y + t * p[3].y;
    const double dx = u * ax + t * bx, dy = u * ay + t * by;
    const double ex = u * bx + t * cx, ey = u * by + t * cy;
    if (outNormal != nullptr)
        ChordNormalIfFlat(points, ex - dx, ey - dy, outNormal);
    return {u * dx + t * ex, u * dy + t * ey};
}

static Point2 EvaluateBezier(const CurvePointArray& points, double t, Point2* outNormal) {
    const int32_t n = points.Count();
    if (n == 0)
        return {0.0, 0.0};
    if (n == 1)
        return points[0].XY();
    if (n == 4)
        return EvaluateCubic(points, t, outNormal);

    // The system's curves have four points; longer control polygons take the heap.
    constexpr int32_t kInPlace = 8;
    Point2 inPlace[kInPlace];
    std::vector<Point2> onHeap;
    Point2* work = inPlace;
    if (n > kInPlace) {
        onHeap.resize(size_t(n));
        work = onHeap.data();
    }
    for (int32_t i = 0; i < n; ++i)
        work[i] = points[i].XY();
    const double u = 1.0 - t;
    for (int32_t k = n - 1; k >= 2; --k) {
        for (int32_t j = 0; j < k; ++j) {
            work[j].x = u * work[j].x + t * work[j + 1].x;
            work[j].y = u * work[j].y + t * work[j + 1].y;
        }
    }
    if (outNormal != nullptr)
        ChordNormalIfFlat(points, work[1].x - work[0].x, work[1].y - work[0].y, outNormal);
    return {u * work[0].x + t * work[1].x, u * work[0].y + t * work[1].y};
}

Point2 Curve2::Evaluate(double t, Point2* outNormal) const {
    if (type == Linear)
        return EvaluateLinear(points, length, t, outNormal);
    if (type == Bezier)
        return EvaluateBezier(points, t, outNormal);
    return {0.0, 0.0};
}

Point2 Curve2::EvaluateAtLengthFraction(double f, Point2* outNormal) const {
    if (type == Linear)
        return Evaluate(f, outNormal);
    if (type == Bezier)
        return Evaluate(ParameterAtLength(f * length), outNormal);
    return {0.0, 0.0};
}

Point2 Curve2::EvaluateAtArcLength(double s, Point2* outNormal) const {
    return Evaluate(ParameterAtLength(s), outNormal);
}

// Bisection on the parameter until one coordinate of the point meets the target within
// 1e-4 or the bracket is that narrow; the search starts at the unclamped input.
template <bool kOnX>
static Point2 Bisect(const Curve2& curve, double value, Point2* outNormal) {
    const double target = std::clamp(value, 0.0, 1.0);
    double t = value;
    double lo = 0.0;
    double hi = 1.0;
    Point2 point = curve.Evaluate(t, outNormal);
    auto coordinate = [](const Point2& p) { return kOnX ? p.x : p.y; };
    while (std::fabs(coordinate(point) - target) > 1e-4 && hi - lo > 1e-4) {
        if (coordinate(point) > target) {
            hi = t;
            t = lo + (t - lo) * 0.5;
        } else {
            lo = t;
            t = t + (hi - t) * 0.5;
        }
        point = curve.Evaluate(t, outNormal);
    }
    return point;
}

Point2 Curve2::EvaluateClamped(double x, Point2* outNormal) const {
    return Bisect<true>(*this, x, outNormal);
}

double Curve2::XAtY(double y) const {
    Point2 normal;
    return Bisect<false>(*this, y, &normal).x;
}

// A cusp never passes the chord test, so the resampling stops at this many passes.
static constexpr int32_t kMaxLengthTablePasses = 8;

// Samples the curve until three samples in a row fit their chord within the precision;
// the polyline through the samples measures the curve. The sample count, or 0 for fewer
// than two points.
static int32_t SampleForLength(const Curve2& curve, double precision, std::vector<Point2>& samples) {
    if (curve.PointCount() < 2)
        return 0;
    int32_t n = 17;
    for (int32_t pass = 0;; ++pass, n += 32) {
        samples.resize(size_t(n));
        for (int32_t i = 0; i < n; ++i)
            samples[size_t(i)] = curve.Evaluate(double(i) / double(n - 1));
        if (pass + 1 >= kMaxLengthTablePasses)
            break;
        bool fine = true;
        for (int32_t i = 0; i + 2 < n && fine; ++i) {
            const Point2& a = samples[size_t(i)];
            const Point2& b = samples[size_t(i + 1)];
            const Point2& c = samples[size_t(i + 2)];
            const double ab = std::hypot(b.x - a.x, b.y - a.y);
            const double bc = std::hypot(c.x - b.x, c.y - b.y);
            const double ac = std::hypot(c.x - a.x, c.y - a.y);
            // A triple of coincident samples (0 / 0) passes; a fold back (x / 0) fails.
            if ((ab + bc - ac) / ac > precision)
                fine = false;
        }
        if (fine)
            break;
    }
    return n;
}

// The running length after each sample but the first, handed to emit(j, sum); the whole
// length is the last sum. The table and the length alone add in the same order, so a
// table built later ends exactly on the length.
template <typename Emit>
static double AccumulateLengths(const std::vector<Point2>& samples, int32_t n, Emit&& emit) {
    double sum = 0.0;
    for (int32_t j = 0; j + 1 < n; ++j) {
        const Point2& a = samples[size_t(j)];
        const Point2& b = samples[size_t(j + 1)];
        const double dx = b.x - a.x;
        const double dy = b.y - a.y;
        const double squared = dx * dx + dy * dy;
        sum += squared > 0.0 ? std::sqrt(squared) : 0.0;
        emit(j, sum);
    }
    return sum;
}

void Curve2::BuildLengthTable(double precision) const {
    std::vector<Point2> samples;
    const int32_t n = SampleForLength(*this, precision, samples);
    if (n == 0) {
        arcLengths.reset();
        return;
    }
    // Exactly the samples' room: a table asked for is kept as long as the curve.
    auto table = std::make_unique<GrowArray<double>>();
    table->Reserve(n - 1);
    table->Resize(n - 1);
    AccumulateLengths(samples, n, [&table](int32_t j, double sum) { (*table)[j] = sum; });
    arcLengths = std::move(table);
}

const GrowArray<double>& Curve2::LengthTable() const {
    static const GrowArray<double> kNoTable;
    if (arcLengths == nullptr && type == Bezier)
        BuildLengthTable(kLengthTablePrecision);
    return arcLengths != nullptr ? *arcLengths : kNoTable;
}

void Curve2::UpdateLength() {
    length = 0.0;
    if (type == Bezier) {
        // The table goes; the next lookup samples the points again.
        arcLengths.reset();
        std::vector<Point2> samples;
        const int32_t n = SampleForLength(*this, kLengthTablePrecision, samples);
        if (n > 1)
            length = AccumulateLengths(samples, n, [](int32_t, double) {});
        return;
    }
    if (type != Linear)
        return;
    for (int32_t i = 1; i < points.Count(); ++i)
        length += SegmentLength(points[i - 1], points[i]);
}

void Curve2::AppendAnchorFractions(double lengthBefore, double totalLength, GrowArray<double>& out) const {
    // An outline without length has no meaningful fractions; its anchors all sit at 0.
    auto fraction = [totalLength](double s) { return totalLength > 0.0 ? s / totalLength : 0.0; };
    if (lengthBefore == 0.0)
        out.Append(0.0);
    if (type == Linear) {
        double s = 0.0;
        for (int32_t i = 1; i < points.Count(); ++i) {
            s += SegmentLength(points[i - 1], points[i]);
            out.Append(fraction(lengthBefore + s));
        }
    } else if (type == Bezier) {
        out.Append(fraction(lengthBefore + length));
    }
}
