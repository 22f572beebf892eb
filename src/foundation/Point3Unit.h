#pragma once

#include "foundation/Point3.h"

#include <cmath>

/// `NormalizePoint3` compiled into its caller, for loops that normalise per sample: the
/// same result bit for bit (a zero vector stays as it is, its length 0).
inline void NormalizePoint3Inline(Point3& result, const Point3& source, double* outLength = nullptr) {
    const double sum = source.x * source.x + source.y * source.y + source.z * source.z;
    const double length = sum > 0.0 ? std::sqrt(sum) : 0.0;
    if (outLength != nullptr) *outLength = length;
    if (length == 0.0) {
        result = source;
        return;
    }
    const double inverse = 1.0 / length;
    result = {source.x * inverse, source.y * inverse, source.z * inverse};
}
