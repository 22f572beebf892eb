/*
 * Turns a point in gradient coordinates into a ramp position by gradient type, then has the
 * gradient evaluate its colour or just its opacity there.
 */
#include "materials/internal/GradientMapping.h"

#include "materials/Gradient.h"

#include <algorithm>
#include <cmath>

namespace materials::detail {

double DefaultGradientPosition(int type, double x, double y) {
    switch (type) {
    case Gradient::kRadial:
        return DirectionAngleDegrees(x, y) / 360.0;
    case Gradient::kMirrorWrap: {
        double angle = DirectionAngleDegrees(x, y);
        // Both halves of the turn share one ramp: 270 becomes 90, giving 0.49975. At 180 the
        // result is 0.9995, just short of 1, where the repeat wrap would start over.
        if (angle > 180.0)
            angle = std::fabs(angle - 360.0);
        return angle / 360.0 * 1.999;
    }
    case Gradient::kCircle:
        return std::sqrt(x * x + y * y);
    case Gradient::kSquare:
        return std::max(std::fabs(x), std::fabs(y));
    case Gradient::kTriangle: {
        const double ny = -y;
        const double root3 = std::sqrt(3.0);
        // Largest signed distance to three sides 120 degrees apart: (0, -1) gives 1, (0, 1) gives
        // 0.5.
        return std::max({2.0 * ny, -ny - root3 * x, root3 * x - ny}) / 2.0;
    }
    case Gradient::kLinear:
    default:
        return 1.0 - x;
    }
}

void EvaluateGradientAtPoint(FloatColor& out, const Gradient& gradient, double x, double y, bool wantColour) {
    const double position = DefaultGradientPosition(gradient.type, x, y);
    if (wantColour) {
        gradient.EvaluateFloat(position, out, 0.0, Gradient::kWrapRepeat);
        return;
    }
    float opacity = 0.0f;
    gradient.EvaluateOpacity(position, opacity, 0.0, Gradient::kWrapRepeat);
    // Red, green and blue keep the caller's values.
    out.alpha = opacity;
}

}  // namespace materials::detail
