#pragma once

#include "foundation/FloatColor.h"

class Gradient;

namespace materials::detail {

/// The ramp position of a point in gradient coordinates under the default mapping
/// (identity placement, scale 1, no aspect correction, no inversion, offset 0), by the
/// gradient's type: "Linear" 1 - x, "Radial" the direction angle / 360, "MirrorWrap" the
/// angle folded into 0..180 / 360 × 1.999, "Circle" the distance from the centre,
/// "Square" max(|x|, |y|), "Triangle" a triangular distance.
double DefaultGradientPosition(int type, double x, double y);

/// Colour and opacity (wantColour) or only the opacity of the gradient at a point, with
/// the default mapping and the repeat wrap.
void EvaluateGradientAtPoint(FloatColor& out, const Gradient& gradient, double x, double y, bool wantColour);

}  // namespace materials::detail
