#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"

#include <cstdint>

/// The parameters of one evaluation of a gradient over 2D positions: a transform into shape
/// space, the size and angular size that turn the measure of a point into a ramp position,
/// the aspect, reversal and lookup parameter, and optional rings (bands of growing width,
/// possibly drifting off-centre). The defaults are those of the gradient shader.
struct GradientShape {
    Matrix4 transform;
    Matrix4 secondMatrix;  ///< kept with the shape; the evaluation does not read it
    double size = 1.0;
    double inverseSize = 1.0;
    double angle = 0.0;          ///< degrees in [0, 360)
    double angularSize = 360.0;  ///< degrees
    double inverseAngularSize = 1.0 / 360.0;
    bool aspectOn = false;
    double aspectFactor = 1.0;  ///< 1 / aspect
    double aspectFactorSquared = 1.0;
    bool reverse = false;
    double lookupParameter = 0.0;
    GrowArray<double> ringWidths{10};
    GrowArray<double> inverseRingWidths{10};
    GrowArray<double> ringExtents{10};  ///< outer edge of each ring, cumulative
    double driftAmount = 0.0;
    double driftDirection[2] = {0.0, 0.0};
    GrowArray<double> ringCentres{10};        ///< x, y of each ring's centre
    GrowArray<double> ringCentreOffsets{10};  ///< x, y of each centre from the first

    GradientShape() {
        transform.SetIdentity();
        secondMatrix.SetIdentity();
    }
    int32_t RingCount() const { return ringWidths.Count(); }
};

/// Rotation by -angle degrees about z (row vectors), exact at the quarter turns.
void SetZRotationDegrees(Matrix4& matrix, double angle);
/// The angle in degrees of the direction from `from` to `to`, measured from +y towards +x
/// (0 for no direction, in [0, 360)).
double DirectionAngleFromY(double fromX, double fromY, double toX, double toY);

/// A rectangle of four doubles, empty while a minimum exceeds its maximum.
struct BoundsRect {
    double xMin = 1e20, xMax = -1e20, yMin = 1e20, yMax = -1e20;
    bool IsEmpty() const { return xMin > xMax || yMin > yMax; }
    /// Becomes the given rectangle when empty, else is clipped to it.
    void IntersectOrSet(double x0, double y0, double x1, double y1);
    void Include(double x, double y);
};

class Gradient;
/// The gradient shader's sample: the gradient evaluated with the default shape, lookup mode
/// 1, keep-raw off. `out` receives red, green, blue and opacity (only opacity, into out[3],
/// without full colour).
void SampleGradientShape(float out[4], const Gradient& gradient, double x, double y, bool fullColour);
