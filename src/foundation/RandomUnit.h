#pragma once

#include <cstdint>

/// A pseudo-random number from 0 to 1 (single precision; 1.0 itself is possible) from Knuth's
/// subtractive generator, modulus 10^9. A non-zero seed always gives the same number; seed 0
/// continues the chain from the previous call. One process-wide state, not reentrant.
float RandomUnit(std::int32_t seed);
