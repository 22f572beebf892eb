#pragma once

#include <cstdint>
#include <span>

/// The float of an IEEE 754 half (binary16). Exact: every half is a float; a NaN comes back
/// quiet, as the processors' conversion instructions give it.
float HalfToFloat(uint16_t half);

/// Converts the halves into floats (`out` holds as many), with the processor's conversion
/// instructions where it has them: the same bits as `HalfToFloat`, some ten times faster.
void HalfsToFloats(std::span<const uint16_t> halves, float* out);
