// Flattening of curves into samples with normals, and of outlines into the polygons of a
// Geo2Interface: one polygon per run of attached curves, with a texture u running from 1
// at the polygon's start to 0 at its end along the arc length.

#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/Geo2Interface.h"

#include "geometry2d/internal/PointMath.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <vector>

using geometry2d::detail::Unit;

// Neighbours closer than this (squared) define no direction: the distance from their
// "line" is taken across the vertical through the first of them.
static constexpr double kDegenerateChordSquared = 1e-5;
// The closing sample is added when the ends are farther apart than this.
static constexpr double kClosingGap = 0.01;
static constexpr double kPi = 3.1415927;
// A run accumulates this many samples before its first growth; a curve, this many.
static constexpr int32_t kRunReserve = 512;
static constexpr int32_t kCurveReserve = 64;

static double DistanceFromLine(const Point2& p, const Point2& a, const Point2& b) {
    const double dx = b.x - a.x;
    const double dy = b.y - a.y;
    const double squared = dx * dx + dy * dy;
    if (squared <= kDegenerateChordSquared)
        return std::fabs(p.x - a.x);
    return std::fabs(dx * (p.y - a.y) - dy * (p.x - a.x)) / std::sqrt(squared);
}

static double Gap(const Point2& a, const Point2& b) {
    const double dx = a.x - b.x;
    const double dy = a.y - b.y;
    return std::sqrt(dx * dx + dy * dy);
}

static Point2 SideNormal(const Point2& from, const Point2& to) {
    return {-(to.y - from.y), to.x - from.x};
}

// The closing step of the Bezier flatteners: a closed curve whose samples do not come
// back to the start gets the start once more.
static void CloseIfNeeded(const Curve2& curve, Point2Array& points, Point2Array& normals) {
    if (!curve.IsClosed() || points.Count() == 0)
        return;
    if (Gap(points[0], points.Last()) > kClosingGap) {
        const Point2 firstPoint = points[0];
        const Point2 firstNormal = normals[0];
        points.Append(firstPoint);
        normals.Append(firstNormal);
    }
}

namespace {

// The adaptive sampler's working lists (point, normal, parameter), kept between calls so
// that flattening a long outline set does not allocate per curve.
struct AdaptiveSamples {
    std::vector<Point2> points;
    std::vector<Point2> normals;
    std::vector<double> params;
    std::vector<uint8_t> flagged;
    std::vector<Point2> nextPoints;
    std::vector<Point2> nextNormals;
    std::vector<double> nextParams;

    void Clear() {
        points.clear();
        normals.clear();
        params.clear();
    }
    void Push(const Point2& p, const Point2& n, double t) {
        points.push_back(p);
        normals.push_back(n);
        params.push_back(t);
    }
};

} // namespace

int Curve2::FlattenBezierAdaptive(double tolerance, Point2Array& outPoints, Point2Array& outNormals) const {
    outPoints.Resize(0);
    outNormals.Resize(0);
    const int32_t n = points.Count();
    if (n < 4)
        return 0;
    // Zero, negative or NaN tolerances come from damaged settings; none of them may make
    // the refinement below run without end.
    if (!(tolerance >= kMinFlattenTolerance))
        tolerance = kMinFlattenTolerance;

    static AdaptiveSamples work;
    work.Clear();
    for (int32_t i = 0; i < n; ++i) {
        const double t = double(i) / double(n - 1);
        Point2 normal;
        const Point2 point = Evaluate(t, &normal);
        work.Push(point, normal, t);
        const size_t count = work.points.size();
        if (count >= 3 &&
            DistanceFromLine(work.points[count - 2], work.points[count - 1], work.points[count - 3]) < tolerance) {
            work.points[count - 2] = work.points[count - 1];
            work.normals[count - 2] = work.normals[count - 1];
            work.params[count - 2] = work.params[count - 1];
            work.points.pop_back();
            work.normals.pop_back();
            work.params.pop_back();
        }
    }

    for (;;) {
        const size_t count = work.points.size();
        work.flagged.assign(count, 0);
        size_t flaggedCount = 0;
        for (size_t i = 1; i + 1 < count; ++i) {
            if (DistanceFromLine(work.points[i], work.points[i - 1], work.points[i + 1]) > tolerance) {
                work.flagged[i] = 1;
                ++flaggedCount;
            }
        }
        // Each flagged entry adds at most two samples; an outline of absurd size (or of
        // infinite coordinates) stops refining at the cap instead of exhausting memory.
        if (flaggedCount == 0 || count + 2 * flaggedCount > size_t(kMaxAdaptiveSamples))
            break;
        work.nextPoints.clear();
        work.nextNormals.clear();
        work.nextParams.clear();
        work.nextPoints.push_back(work.points[0]);
        work.nextNormals.push_back(work.normals[0]);
        work.nextParams.push_back(work.params[0]);
        for (size_t k = 1; k < count; ++k) {
            if (work.flagged[k - 1] || work.flagged[k]) {
                const double t = (work.params[k - 1] + work.params[k]) * 0.5;
                Point2 normal;
                const Point2 point = Evaluate(t, &normal);
                work.nextPoints.push_back(point);
                work.nextNormals.push_back(normal);
                work.nextParams.push_back(t);
            }
            work.nextPoints.push_back(work.points[k]);
            work.nextNormals.push_back(work.normals[k]);
            work.nextParams.push_back(work.params[k]);
        }
        work.points.swap(work.nextPoints);
        work.normals.swap(work.nextNormals);
        work.params.swap(work.nextParams);
    }

    outPoints.AppendN(work.points.data(), int32_t(work.points.size()));
    outNormals.AppendN(work.normals.data(), int32_t(work.normals.size()));
    CloseIfNeeded(*this, outPoints, outNormals);
    return 0;
}

int Curve2::FlattenLinear(Point2Array& outPoints, Point2Array& outNormals) const {
    outPoints.Resize(0);
    outNormals.Resize(0);
    const int32_t n = points.Count();
    if (n < 2)
        return 0;
    outPoints.Append(points[0].XY());
    outNormals.Append(SideNormal(points[0].XY(), points[1].XY()));
    for (int32_t i = 1; i + 1 < n; ++i) {
        const Point2 here = points[i].XY();
        outPoints.Append(here);
        outNormals.Append(SideNormal(points[i - 1].XY(), here));
        outPoints.Append(here);
        outNormals.Append(SideNormal(here, points[i + 1].XY()));
    }
    outPoints.Append(points[n - 1].XY());
    outNormals.Append(SideNormal(points[n - 2].XY(), points[n - 1].XY()));
    if (IsClosed() && Gap(points[0].XY(), points[n - 1].XY()) > kClosingGap) {
        outPoints.Append(points[0].XY());
        outNormals.Append(SideNormal(points[n - 1].XY(), points[0].XY()));
    }
    return 0;
}

int Curve2::FlattenBezierBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals) const {
    outPoints.Resize(0);
    outNormals.Resize(0);
    if (points.Count() < 4)
        return 0;
    const int32_t samples = std::max(2, std::min(n, kMaxFlattenSegments) + 1);
    outPoints.Reserve(samples + 1);
    outNormals.Reserve(samples + 1);
    for (int32_t c = 0; c < samples; ++c) {
        Point2 normal;
        outPoints.Append(Evaluate(double(c) / double(samples - 1), &normal));
        outNormals.Append(normal);
    }
    CloseIfNeeded(*this, outPoints, outNormals);
    return 0;
}

int Curve2::FlattenLinearBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals,
                                    bool subdivide) const {
    if (!subdivide)
        return FlattenLinear(outPoints, outNormals);
    outPoints.Resize(0);
    outNormals.Resize(0);
    const int32_t count = points.Count();
    if (count < 2)
        return 0;
    const int32_t pieces = std::clamp(n, 1, kMaxFlattenSegments);
    const double step = 1.0 / double(pieces);
    for (int32_t j = 0; j + 1 < count; ++j) {
        const Point2 origin = points[j].XY();
        const Point2 d = {points[j + 1].x - origin.x, points[j + 1].y - origin.y};
        Point2 start = origin;
        Point2 end = origin;
        Point2 normal;
        for (int32_t k = 0; k < pieces; ++k) {
            const double f = double(k + 1) * step;
            end = {origin.x + f * d.x, origin.y + f * d.y};
            normal = SideNormal(start, end);
            outPoints.Append(start);
            outNormals.Append(normal);
            start = end;
        }
        outPoints.Append(end);
        outNormals.Append(normal);
    }
    const Point2 first = points[0].XY();
    const Point2 last = points[count - 1].XY();
    if (IsClosed() && Gap(first, last) > kClosingGap) {
        outPoints.Append(first);
        outNormals.Append(SideNormal(last, first));
    }
    return 0;
}

int Curve2::FlattenAdaptive(double tolerance, Point2Array& outPoints, Point2Array& outNormals) const {
    switch (type) {
    case Linear: return FlattenLinear(outPoints, outNormals);
    case Bezier: return FlattenBezierAdaptive(tolerance, outPoints, outNormals);
    case Empty:
        outPoints.Resize(0);
        outNormals.Resize(0);
        return 0;
    default: return -1;
    }
}

int Curve2::FlattenBySegments(int32_t n, Point2Array& outPoints, Point2Array& outNormals) const {
    switch (type) {
    case Linear: return FlattenLinearBySegments(n, outPoints, outNormals, true);
    case Bezier: return FlattenBezierBySegments(n, outPoints, outNormals);
    case Empty:
        outPoints.Resize(0);
        outNormals.Resize(0);
        return 0;
    default: return -1;
    }
}

Point2 Curve2::PointAtDistance(const Point2& anchor, double r, bool anchorAtStart) const {
    const int32_t n = points.Count();
    if (n == 0)
        return anchor;
    const Point2 far = anchorAtStart ? points[n - 1].XY() : points[0].XY();
    if (Gap(far, anchor) <= r)
        return far;
    Point2Array samples(kCurveReserve, 10);
    Point2Array normals(kCurveReserve, 10);
    if (type == Bezier)
        FlattenBezierBySegments(25, samples, normals);
    else if (type == Linear)
        FlattenLinearBySegments(25, samples, normals, true);
    else
        return anchor;
    const int32_t m = samples.Count();
    for (int32_t i = 0; i < m; ++i) {
        const int32_t index = anchorAtStart ? i : m - 1 - i;
        int32_t before = 0;
        if (anchorAtStart)
            before = i == 0 ? m - 1 : index - 1;
        else
            before = i == 0 ? 0 : index + 1;
        const Point2 s = samples[index];
        const double dx = s.x - anchor.x;
        const double dy = s.y - anchor.y;
        if (!(dx * dx + dy * dy > r * r))
            continue;
        const Point2 q = samples[before];
        const double w = Gap(s, anchor);
        const double p = Gap(q, anchor);
        if (w - p > 0.0) {
            const double f = (r - p) / (w - p);
            return {q.x + f * (s.x - q.x), q.y + f * (s.y - q.y)};
        }
        return s;
    }
    return anchor;
}

// ---- Outlines ------------------------------------------------------------------------

// Angle in degrees between two normals.
static double AngleBetween(const Point2& a, const Point2& b) {
    const Point2 ua = Unit(a);
    const Point2 ub = Unit(b);
    const double dot = std::clamp(ua.x * ub.x + ua.y * ub.y, -1.0, 1.0);
    return std::acos(dot) * 180.0 / kPi;
}

namespace {

// The scratch of one outline flattening: the run being accumulated, the current curve's
// samples and the polygon's index lists, all reused for every curve and run.
struct OutlineRun {
    Point2Array points{kRunReserve, 10};
    Point2Array normals{kRunReserve, 10};
    Point2Array curvePoints{kCurveReserve, 10};
    Point2Array curveNormals{kCurveReserve, 10};
    IntArray vertexIndices{kRunReserve, 10};
    IntArray texCoordIndices{kRunReserve, 10};
    IntArray normalIndices{kRunReserve, 10};
    GrowArray<double> walked{kRunReserve, 10}; ///< arc length from the run's start

    // Appends the current curve's samples from index `from` on.
    void TakeCurve(int32_t from) {
        for (int32_t i = from; i < curvePoints.Count(); ++i) {
            points.Append(curvePoints[i]);
            normals.Append(curveNormals[i]);
        }
    }

    // Writes the first n samples of the run as one polygon and empties the run.
    void Emit(int32_t kind, int32_t part, int32_t n, Geo2Interface& geometry) {
        vertexIndices.Resize(n);
        texCoordIndices.Resize(n);
        normalIndices.Resize(n);
        walked.Resize(n);
        double total = 0.0;
        for (int32_t k = 0; k < n; ++k) {
            vertexIndices[k] = geometry.AddVertex(points[k]);
            normalIndices[k] = geometry.AddNormal(normals[k]);
            if (k > 0)
                total += Gap(points[k - 1], points[k]);
            walked[k] = total;
        }
        for (int32_t k = 0; k < n; ++k) {
            // A run of coincident samples has no length to spread u over: it stays at 1.
            const double u = total > 0.0 ? 1.0 - walked[k] / total : 1.0;
            texCoordIndices[k] = geometry.AddTexCoord({k == 0 ? 1.0 : u, 0.0});
        }
        geometry.AddPolygon(kind, part, n, vertexIndices.Data(), n, texCoordIndices.Data(), n,
                            normalIndices.Data());
        points.Resize(0);
        normals.Resize(0);
    }
};

enum class FlattenMode { Adaptive, BySegments };

} // namespace

// Whether the run ends with curve g of the list.
static bool RunEndsAt(const Curve2Array& list, int32_t g) {
    const Curve2& curve = list[g];
    const int32_t count = list.Count();
    if (!curve.IsAttachedTail() || curve.IsClosed() || g == count - 1)
        return true;
    const Curve2& last = list[count - 1];
    return g == count - 2 && last.PointCount() < last.MinimumPointCount();
}

static int FlattenOutline(const CompositeCurve2& outline, bool useMirror, FlattenMode mode, double tolerance,
                          int32_t segments, double angle, bool keepAll, int32_t part, Geo2Interface& geometry) {
    const Curve2Array& list = outline.WorkingCurves(useMirror);
    // One scratch per thread, kept between outlines so that a paragraph of letters does
    // not allocate and clear it per letter; a nested flattening (from a geometry sink)
    // gets a scratch of its own.
    thread_local OutlineRun reused;
    thread_local bool reusedBusy = false;
    std::optional<OutlineRun> own;
    const bool useReused = !reusedBusy;
    OutlineRun& run = useReused ? reused : own.emplace();
    if (useReused) {
        reusedBusy = true;
        run.points.Resize(0);
        run.normals.Resize(0);
    }
    struct Release {
        bool active;
        ~Release() {
            if (active) reusedBusy = false;
        }
    } release{useReused};
    for (int32_t g = 0; g < list.Count(); ++g) {
        const Curve2& curve = list[g];
        int result = 0;
        if (mode == FlattenMode::Adaptive)
            result = curve.FlattenAdaptive(tolerance, run.curvePoints, run.curveNormals);
        else
            result = curve.FlattenBySegments(segments, run.curvePoints, run.curveNormals);
        if (result != 0)
            return -1;
        if (run.curvePoints.Count() == 0 || run.curveNormals.Count() == 0)
            continue;

        int32_t from = 0;
        if (run.points.Count() > 0 && AngleBetween(run.normals.Last(), run.curveNormals[0]) < angle) {
            if (mode == FlattenMode::BySegments && keepAll)
                run.curveNormals[0] = run.normals.Last();
            else
                from = 1;
        }
        run.TakeCurve(from);
        if (!RunEndsAt(list, g))
            continue;

        const int32_t kind = (curve.IsClosed() || (outline.closed & 1) != 0) ? 0 : 2;
        int32_t n = run.points.Count();
        if (mode == FlattenMode::BySegments && kind == 0 && n > 0 &&
            AngleBetween(run.normals.Last(), run.normals[0]) < angle) {
            if (keepAll)
                run.normals.Last() = run.normals[0];
            else
                --n;
        }
        run.Emit(kind, part + 1, n, geometry);
    }
    return 0;
}

int CompositeCurve2::FlattenAdaptive(bool useMirror, double tolerance, double angle, int32_t part,
                                     Geo2Interface& geometry) const {
    return FlattenOutline(*this, useMirror, FlattenMode::Adaptive, tolerance, 0, angle, false, part, geometry);
}

int CompositeCurve2::FlattenBySegments(bool useMirror, int32_t n, double angle, bool keepAll, int32_t part,
                                       Geo2Interface& geometry) const {
    return FlattenOutline(*this, useMirror, FlattenMode::BySegments, 0.0, n, angle, keepAll, part, geometry);
}
