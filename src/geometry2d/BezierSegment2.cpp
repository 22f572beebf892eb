#include "geometry2d/BezierSegment2.h"

#include <cmath>

static double SquaredDistance(const Point2& p, const Point2& q) {
    const double dx = p.x - q.x;
    const double dy = p.y - q.y;
    return dx * dx + dy * dy;
}

void BezierSegment2::SetControlPoints(const Point2& first, const Point2& second, const Point2& third,
                                      const Point2& fourth) {
    p0 = first;
    p1 = second;
    p2 = third;
    p3 = fourth;
    c.x = 3.0 * (p1.x - p0.x);
    c.y = 3.0 * (p1.y - p0.y);
    b.x = 3.0 * (p2.x - p1.x) - c.x;
    b.y = 3.0 * (p2.y - p1.y) - c.y;
    a.x = p3.x - p0.x - c.x - b.x;
    a.y = p3.y - p0.y - c.y - b.y;
    d = p0;
}

Point2 BezierSegment2::Evaluate(double t, Point2* outDerivative) const {
    if (outDerivative) {
        outDerivative->x = (3.0 * a.x * t + 2.0 * b.x) * t + c.x;
        outDerivative->y = (3.0 * a.y * t + 2.0 * b.y) * t + c.y;
    }
    Point2 result;
    result.x = ((a.x * t + b.x) * t + c.x) * t + d.x;
    result.y = ((a.y * t + b.y) * t + c.y) * t + d.y;
    return result;
}

double BezierSegment2::ClosestParameter(const Point2& point, double* outDistance) const {
    const double toStart = SquaredDistance(point, p0);
    const double toEnd = SquaredDistance(point, p3);
    double bestT = 1.0;
    double bestSquared = toEnd;
    if (toEnd > toStart) {
        bestT = 0.0;
        bestSquared = toStart;
    }

    // The derivative of the squared distance changes sign from - to + at a local minimum,
    // so g = (p - B) · B' goes from positive to negative there. Seven sample intervals are
    // enough for a cubic, which has at most two interior minima.
    constexpr int kIntervals = 7;
    double previousG = 0.0;
    for (int i = 0; i <= kIntervals; ++i) {
        const double t = static_cast<double>(i) / kIntervals;
        Point2 derivative;
        const Point2 onCurve = Evaluate(t, &derivative);
        const double g = (point.x - onCurve.x) * derivative.x + (point.y - onCurve.y) * derivative.y;
        if (i > 0 && g < 0.0 && previousG > 0.0) {
            double lo = static_cast<double>(i - 1) / kIntervals;
            double hi = t;
            const double refined = RefineClosestParameter(point, lo, hi, 0.001);
            const double squared = SquaredDistance(point, Evaluate(refined));
            if (squared < bestSquared) {
                bestT = refined;
                bestSquared = squared;
            }
        }
        previousG = g;
    }

    if (outDistance)
        *outDistance = std::sqrt(bestSquared);
    return bestT;
}

double BezierSegment2::RefineClosestParameter(const Point2& point, double& lo, double& hi,
                                              double tolerance) const {
    // Newton steps that leave the bracket fall back to bisection, so every step either
    // narrows the bracket or moves inside it; the cap only guards against a cycle that
    // rounding could produce when a step lands exactly on a bracket end.
    constexpr int kMaxSteps = 200;
    double t = (lo + hi) * 0.5;
    for (int step = 0; step < kMaxSteps && hi - lo > tolerance; ++step) {
        Point2 derivative;
        const Point2 onCurve = Evaluate(t, &derivative);
        const double squaredSpeed = derivative.x * derivative.x + derivative.y * derivative.y;
        const double speed = squaredSpeed > 0.0 ? std::sqrt(squaredSpeed) : 0.0;
        double tangentX = derivative.x;
        double tangentY = derivative.y;
        if (speed != 0.0) {
            tangentX /= speed;
            tangentY /= speed;
        }
        const float along =
            static_cast<float>(tangentX * (point.x - onCurve.x) + tangentY * (point.y - onCurve.y));
        if (std::fabs(along) < 0.001f)
            break;

        const double s = along / speed;
        const double next = t + s;
        if (s > 0.0) {
            lo = t;
            t = next <= hi ? next : (t + hi) * 0.5;
        } else {
            hi = t;
            t = next >= lo ? next : (lo + t) * 0.5;
        }
    }
    return t;
}

BezierSegment2::Box BezierSegment2::Bounds() const {
    Box box{1e20, -1e20, 1e20, -1e20};
    double* lower[2] = {&box.minX, &box.minY};
    double* upper[2] = {&box.maxX, &box.maxY};
    auto widen = [&](int axis, double value) {
        if (value < *lower[axis])
            *lower[axis] = value;
        if (value > *upper[axis])
            *upper[axis] = value;
    };
    widen(0, p0.x);
    widen(0, p3.x);
    widen(1, p0.y);
    widen(1, p3.y);

    // Interior extremes lie where the derivative 3a·t² + 2b·t + c of a coordinate is 0.
    const double cubic[2] = {a.x, a.y};
    const double quadratic[2] = {b.x, b.y};
    const double linear[2] = {c.x, c.y};
    const double constant[2] = {d.x, d.y};
    for (int axis = 0; axis < 2; ++axis) {
        if (cubic[axis] == 0.0) {
            // A coordinate of degree two or less still bulges between its ends: its
            // derivative 2b·t + c is 0 at t = -c / 2b.
            if (quadratic[axis] != 0.0) {
                const double t = -linear[axis] / (2.0 * quadratic[axis]);
                if (t > 0.0 && t < 1.0)
                    widen(axis, (quadratic[axis] * t + linear[axis]) * t + constant[axis]);
            }
            continue;
        }
        const double disc =
            4.0 * quadratic[axis] * quadratic[axis] - 4.0 * (3.0 * cubic[axis]) * linear[axis];
        if (disc < 0.0)
            continue;
        const double root = std::sqrt(disc);
        const double roots[2] = {(root - 2.0 * quadratic[axis]) / (6.0 * cubic[axis]),
                                 (-root - 2.0 * quadratic[axis]) / (6.0 * cubic[axis])};
        for (double t : roots) {
            if (t > 0.0 && t < 1.0)
                widen(axis, ((cubic[axis] * t + quadratic[axis]) * t + linear[axis]) * t + constant[axis]);
        }
    }
    return box;
}

double BezierSegment2::Length() const {
    constexpr int kChords = 100;
    double length = 0.0;
    Point2 previous = Evaluate(0.0);
    for (int i = 1; i <= kChords; ++i) {
        const Point2 current = Evaluate(static_cast<double>(i) / kChords);
        length += std::sqrt(SquaredDistance(previous, current));
        previous = current;
    }
    return length;
}
