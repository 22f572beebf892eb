#pragma once

// Conversions into 32-bit integers that stop at the type's limits instead of wrapping or
// leaving the result undefined: coordinates and sizes read from files may be anything, and
// arithmetic on two of them may leave the 32-bit range.

#include <cmath>
#include <cstdint>
#include <limits>

/// The value, or the nearest 32-bit limit when it lies beyond one.
constexpr int32_t SaturateToInt32(int64_t value) {
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}

/// The value truncated toward zero as a cast would, or the nearest limit; NaN gives 0.
inline int32_t SaturateToInt32(double value) {
    if (std::isnan(value)) return 0;
    if (value <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (value >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(value);
}
