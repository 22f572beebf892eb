#pragma once

#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

/// Splits the upper 3 × 3 of `m` into the lengths of rows 0..2 and the rotation of the
/// normalised rows (no translation); a zero row counts as its unit axis of length 1.
void SplitScaleRotation(const Matrix4& m, Point3& outScale, Matrix4& outRotation);
