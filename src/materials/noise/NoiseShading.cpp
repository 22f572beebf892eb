/*
 * Turns a raw noise value into the shaded result in fixed steps. ShapeNoiseValue applies the ramp,
 * the clamp and the smoothing, then evaluates the y half of the cubic that BuildGammaCurve stored,
 * so that curve must be built beforehand whenever gamma is not 0. NoiseShaderOutput converts the
 * finished colour, and PointSmoothFromToken reads the smoothing amount from text.
 */
#include "materials/noise/NoiseShading.h"

#include "materials/Shader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

namespace {

// The one-third points of the gamma curve's control polygon, as the stored look has them.
constexpr double kThird = 0.333333333;
constexpr double kTwoThirds = 0.666666667;

inline double Smooth(double x) { return 3.0 * x * x - 2.0 * x * x * x; }

}  // namespace

void BuildGammaCurve(double gamma, double outCurve[kGammaCurveSize]) {
    if (gamma == 0.0) return;
    double p[4][2];
    p[0][0] = 0.0;
    p[0][1] = 0.0;
    p[3][0] = 1.0;
    p[3][1] = 1.0;
    if (gamma > 0.0) {
        // For g = 0.5 the inner points are about (0.167, 0.667) and (0.333, 0.833). The y
        // coefficients then come to 0.5, -1.5, 2 and 0, so n = 0.5 is shaped to 0.6875.
        const double g = gamma;
        p[1][0] = (1.0 - g) * kThird;
        p[1][1] = g + (1.0 - g) * kThird;
        p[2][0] = (1.0 - g) * kTwoThirds;
        p[2][1] = g + (1.0 - g) * kTwoThirds;
    } else {
        const double h = -gamma;
        p[1][0] = h + (1.0 - h) * kThird;
        p[1][1] = (1.0 - h) * kThird;
        p[2][0] = h + (1.0 - h) * kTwoThirds;
        p[2][1] = (1.0 - h) * kTwoThirds;
    }
    for (int axis = 0; axis < 2; ++axis) {
        const double c = 3.0 * (p[1][axis] - p[0][axis]);
        const double b = 3.0 * (p[2][axis] - p[1][axis]) - c;
        const double a = p[3][axis] - p[0][axis] - c - b;
        outCurve[0 + axis] = a;
        outCurve[2 + axis] = b;
        outCurve[4 + axis] = c;
        outCurve[6 + axis] = p[0][axis];
    }
    for (int i = 0; i < 4; ++i) {
        outCurve[8 + 2 * i] = p[i][0];
        outCurve[9 + 2 * i] = p[i][1];
    }
}

double ShapeNoiseValue(double n, const NoiseShaping& shaping) {
    if (shaping.blackPoint > 0.0 || shaping.whitePoint < 1.0) {
        // A black point above the white point makes d negative and inverts the ramp: with 0.8 and
        // 0.2, n = 0.2 gives 1 and n = 0.8 gives 0.
        double d = shaping.whitePoint - shaping.blackPoint;
        if (std::fabs(d) < 1e-5) d = 1e-5;
        n = (n - shaping.blackPoint) / d;
    }
    // NaN (from an empty neighbourhood's infinite distances) must not reach the colours.
    if (!(n > 0.0))
        n = 0.0;
    else if (n >= 1.0)
        n = 1.0;

    const double k = shaping.pointSmooth;
    if (k > 0.0) {
        // Up to 0.5 the value blends from linear to Smooth, with equal parts at k = 0.25. Above
        // 0.5 it blends from Smooth to h, so the two branches meet at k = 0.5, where both give
        // Smooth(n).
        if (k <= 0.5) {
            n = Smooth(n) * 2.0 * k + (1.0 - 2.0 * k) * n;
        } else {
            const double h =
                n < 0.5 ? Smooth(std::pow(n, 1.5)) * 1.75 : 1.0 - Smooth(std::pow(1.0 - n, 1.5)) * 1.75;
            const double t = (k - 0.5) * 2.0;
            n = (1.0 - t) * Smooth(n) + t * h;
        }
    }

    if (shaping.gamma != 0.0) {
        const double* curve = shaping.gammaCurve;
        n = ((curve[0 + 1] * n + curve[2 + 1]) * n + curve[4 + 1]) * n + curve[6 + 1];
    }
    return n;
}

FloatColor& NoiseShaderOutput(FloatColor& out, const FloatColor& premultiplied, bool alphaMode) {
    out = premultiplied;
    if (alphaMode) {
        const float grey = ShaderLuminance(out.red, out.green, out.blue);
        out.red = grey;
        out.green = grey;
        out.blue = grey;
        return out;
    }
    out.Unpremultiply();
    return out;
}

double PointSmoothFromToken(const char* token) {
    if (token[0] >= '0' && token[0] <= '9') {
        double value = 0.0;
        std::from_chars(token, token + std::strlen(token), value);
        return value;
    }
    return std::min(1, static_cast<int>(InterpolationFromName(token)));
}
