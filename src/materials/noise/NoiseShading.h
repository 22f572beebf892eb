#pragma once

#include "foundation/FloatColor.h"

#include <cstdint>

/// The value-shaping steps shared by the noise shaders: black and white points, smoothing,
/// a gamma curve, and the final colour output.

/// Number of doubles of a gamma curve: the power-basis coefficients of a cubic Bézier,
/// x and y interleaved (ax, ay, bx, by, cx, cy, dx, dy), then its four control points.
inline constexpr int kGammaCurveSize = 16;

/// The shaping settings of a noise shader, read by `ShapeNoiseValue`.
struct NoiseShaping {
    double blackPoint;
    double whitePoint;
    double pointSmooth;
    double gamma;
    /// Read only while gamma is not 0.
    const double* gammaCurve;
};

/// A sample's point in noise space, rounded to float as the generators take it.
struct NoisePoint {
    float x;
    float y;
};

/// Maps (u, v) by the shader's stretch: a positive stretch divides v, a negative one
/// divides u, 0 leaves both.
inline NoisePoint StretchedNoisePoint(double u, double v, double stretch) {
    if (stretch > 0.0) return {static_cast<float>(u), static_cast<float>(v / stretch)};
    if (stretch < 0.0) return {static_cast<float>(u / stretch), static_cast<float>(v)};
    return {static_cast<float>(u), static_cast<float>(v)};
}

/// Builds the curve for gamma g ≠ 0: for g > 0 it bows towards (0, 1) (values rise), for
/// g < 0 towards (1, 0) (values fall). Nothing is written for g = 0.
void BuildGammaCurve(double gamma, double outCurve[kGammaCurveSize]);

/// Shapes a raw noise value: the black/white-point ramp (a ramp narrower than 1e-5 is a
/// step), a clamp to [0, 1] (NaN gives 0), smoothing by pointSmooth, then the gamma curve
/// used as y(n) of the curve parameter n.
double ShapeNoiseValue(double n, const NoiseShaping& shaping);

/// The last step of a noise shader from a premultiplied colour: in alpha mode its
/// luminance as grey with the alpha kept, otherwise the colour un-premultiplied.
FloatColor& NoiseShaderOutput(FloatColor& out, const FloatColor& premultiplied, bool alphaMode);

/// Reads the "PointSmooth" value of a token: a token beginning with a digit gives its
/// decimal value; any other token (".5", "-1", "Linear", "Smooth") gives 1.
double PointSmoothFromToken(const char* token);
