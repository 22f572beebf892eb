/*
 * Turns a 2D point into a colour by way of a single ramp position, and holds small angle and
 * rectangle helpers beside it. The transform carries the point into shape space, the gradient type
 * measures it as a length or an angle, the size or the rings scale that measure, and the
 * gradient's stops are looked up at the result. The ring count comes from the widths alone, so the
 * inverse widths and cumulative extents must be filled in step with them.
 */
#include "materials/GradientShape.h"

#include "materials/Gradient.h"
#include "foundation/qvColor.h"
#include "foundation/Point3.h"

#include <algorithm>
#include <cmath>

void SetZRotationDegrees(Matrix4& matrix, double angle) {
    matrix.SetIdentity();
    // Angles within 0.001 of a quarter turn get whole-number entries, free of sine and cosine
    // rounding. An angle of -90 matches none of these and takes the general path.
    auto near = [angle](double value) { return std::fabs(angle - value) < 0.001; };
    if (near(0.0) || near(360.0)) return;
    if (near(90.0)) {
        matrix.m[0][0] = 0, matrix.m[0][1] = -1, matrix.m[1][0] = 1, matrix.m[1][1] = 0;
        return;
    }
    if (near(180.0)) {
        matrix.m[0][0] = -1, matrix.m[1][1] = -1;
        return;
    }
    if (near(270.0)) {
        matrix.m[0][0] = 0, matrix.m[0][1] = 1, matrix.m[1][0] = -1, matrix.m[1][1] = 0;
        return;
    }
    matrix.SetRotationVectorScaled(Point3{0, 0, 1}, angle * -0.01745329278);
}

double DirectionAngleFromY(double fromX, double fromY, double toX, double toY) {
    const double dx = toX - fromX, dy = toY - fromY;
    const double length = std::sqrt(dx * dx + dy * dy);
    if (length == 0.0) return 0.0;
    // acos covers only 0 to 180, so a negative dx is mirrored below: (1, 0) gives 90 and (-1, 0)
    // gives 270. The clamp keeps a quotient rounded past 1 from yielding NaN.
    double angle = std::acos(std::clamp(dy / length, -1.0, 1.0)) * 57.2957786667;
    angle = std::min(angle, 180.0);
    return dx / length < 0.0 ? 360.0 - angle : angle;
}

void BoundsRect::IntersectOrSet(double x0, double y0, double x1, double y1) {
    if (IsEmpty()) {
        xMin = x0, yMin = y0, xMax = x1, yMax = y1;
        return;
    }
    // Disjoint rectangles leave a minimum above its maximum, which IsEmpty reports; ones that
    // share just an edge stay non-empty with zero width.
    xMin = std::max(xMin, x0), yMin = std::max(yMin, y0);
    xMax = std::min(xMax, x1), yMax = std::min(yMax, y1);
}

void BoundsRect::Include(double x, double y) {
    xMin = std::min(xMin, x), xMax = std::max(xMax, x);
    yMin = std::min(yMin, y), yMax = std::max(yMax, y);
}

static constexpr double kRoot3 = 1.732050807568877;
static constexpr double kChannelScale = 1.525902189669642e-5;  // 1 / 65535

// The measure of a point in shape space by the gradient type; false for an unknown type.
static bool Measure(int32_t type, const GradientShape& shape, double x, double y, double& out) {
    const double aspect = shape.aspectOn ? shape.aspectFactor : 1.0;
    switch (type) {
        case 0:
            out = x * aspect;
            return true;
        case 1:
        case 2: {
            out = DirectionAngleDegrees(x, y * aspect);
            // Folds the turn so that both halves mirror each other: 270 becomes 90.
            if (type == 2 && out > 180.0) out = std::fabs(out - 360.0);
            return true;
        }
        case 3:
            out = std::sqrt(x * x + aspect * aspect * y * y);
            return true;
        case 4:
            out = std::max(std::fabs(x), std::fabs(y * aspect));
            return true;
        case 5: {
            const double ya = y * aspect;
            // The three terms sum to zero, so the largest is not negative. With aspect 1 the point
            // (0, 1) measures 2 and (0, -1) measures 1.
            out = std::max({2.0 * ya, -ya - kRoot3 * x, kRoot3 * x - ya});
            return true;
        }
        default:
            return false;
    }
}

static void Transparent(float out[4], bool fullColour) {
    if (fullColour) out[0] = out[1] = out[2] = 0.0f;
    out[3] = 0.0f;
}

void Gradient::EvaluateShape(double point[2], bool fullColour, int32_t mode, const GradientShape& shape, float out[4],
                             int32_t* outIndexA, int32_t* outIndexB, bool keepRaw) const {
    if (outIndexA != nullptr) *outIndexA = 0;
    if (outIndexB != nullptr) *outIndexB = 0;
    double x = point[0], y = point[1];
    if (type == 5) {
        // The triangle goes through the inverse matrix with y negated, the other types through the
        // matrix itself.
        Matrix4 inverse;
        inverse.AssignInverse(shape.transform);
        TransformPoint2(x, y, inverse, x, -y);
    } else {
        TransformPoint2(x, y, shape.transform, x, y);
    }
    point[0] = x, point[1] = y;

    double d = 0.0, w = 0.0;
    // An unknown type is still looked up, at position 0, or at 1 when reversed.
    if (!Measure(type, shape, x, y, d)) {
        w = 0.0;
    } else if (shape.RingCount() == 0) {
        w = d * (type == 1 || type == 2 ? shape.inverseAngularSize : shape.inverseSize);
    } else {
        const GrowArray<double>& extents = shape.ringExtents;
        const int32_t rings = shape.RingCount();
        const double last = extents[rings - 1];
        if (type == 0 && d < 0.0) {
            const double first = extents[0];
            const double distance = std::fabs(d) - first;
            if (distance > last - first) return Transparent(out, fullColour);
            int32_t c = 1;
            while (c < rings && extents[c] - first < distance) ++c;
            if (c >= rings) c = rings - 1;
            w = 1.0 - c - (distance - (extents[c - 1] - first)) * shape.inverseRingWidths[c];
        } else if (type == 3 && shape.driftAmount > 0.0) {
            // Tries the rings from the inside out, measuring the point again from each ring's own
            // centre until one contains it. The break stops the offsets, two numbers per ring,
            // from being read past the last ring.
            int32_t i = 0;
            double measured = d;
            while (i < rings && extents[i] < measured) {
                ++i;
                if (i >= rings) break;
                const double ox = x + shape.ringCentreOffsets[2 * i], oy = y + shape.ringCentreOffsets[2 * i + 1];
                Measure(type, shape, ox, oy, measured);
            }
            if (i >= rings) return Transparent(out, fullColour);
            w = i > 0 ? double(i) : measured * shape.inverseRingWidths[0];
        } else {
            // This test guarantees that the search ends inside the list. With widths 1 and 2 the
            // extents are 1 and 3, so d = 2 stops at i = 1 and gives 1 + (2 - 1) * 0.5 = 1.5.
            if (d > last) return Transparent(out, fullColour);
            int32_t i = 0;
            while (i < rings && extents[i] < d) ++i;
            const double before = i > 0 ? extents[i - 1] : 0.0;
            w = i + (d - before) * shape.inverseRingWidths[i];
        }
    }
    if (type == 5) w *= 0.5;
    if (!keepRaw) {
        if (type == 0) w = 1.0 - w;
        // At 180 degrees with the default angular size, w is 0.5 and becomes 0.9995, just short of
        // the ramp's end, where a repeating lookup would start over.
        if (type == 2) w = std::fabs(w * 1.999);
    }
    // Applied after the linear flip, so the two cancel for a reversed linear gradient unless
    // keepRaw skipped the first.
    if (shape.reverse) w = 1.0 - w;

    if (fullColour) {
        qvColor color(0, 0, 0, 0);
        double opacity = 0.0;
        EvaluateColorAndOpacity(w, color, opacity, shape.lookupParameter, mode);
        out[0] = float(color.GetRed() * kChannelScale);
        out[1] = float(color.GetGreen() * kChannelScale);
        out[2] = float(color.GetBlue() * kChannelScale);
        out[3] = float(opacity);
        return;
    }
    float opacity = 0.0f;
    EvaluateOpacity(w, opacity, shape.lookupParameter, mode);
    out[3] = opacity;
}

void SampleGradientShape(float out[4], const Gradient& gradient, double x, double y, bool fullColour) {
    static const GradientShape kDefaultShape;
    // A local copy takes the write-back of the moved point. With the default shape a linear
    // gradient at x = 0.25 is looked up at 1 - 0.25 = 0.75.
    double point[2] = {x, y};
    gradient.EvaluateShape(point, fullColour, 1, kDefaultShape, out, nullptr, nullptr, false);
}
