#pragma once

#include <cstdint>

/// The one random-number step behind every noise table and feature point. Its exact
/// arithmetic is part of stored scenes: a scene keeps only seeds, so the same step must
/// give the same look in every version.
namespace noise {

/// state × 1103515245 + 12345, modulo 2^32.
constexpr uint32_t StepRandom(uint32_t state) { return state * 1103515245u + 12345u; }

/// The Perlin draw of a stepped state: a multiple of 1/1024 in [-1, 1023/1024].
constexpr float PerlinDraw(uint32_t state) {
    return static_cast<float>(static_cast<int>((state >> 16) & 2047u) - 1024) / 1024.0f;
}

/// The Worley draw of a stepped state: the state read as a signed word, divided by 65536
/// rounding toward zero, its low 15 bits over 32767, in [0, 1]. For a negative state that
/// is not a multiple of 65536 this is one more (mod 2^15) than an unsigned shift would give.
constexpr float WorleyDraw(uint32_t state) {
    const int32_t quotient = static_cast<int32_t>(state) / 65536;
    // Multiplying by the reciprocal gives the same float as dividing by 32767.0 for every
    // one of the 32768 possible values (checked by the noise tests), without a division
    // in the feature-point loop.
    constexpr double kInverse = 1.0 / 32767.0;
    return static_cast<float>(static_cast<double>(quotient & 32767) * kInverse);
}

/// Steps the state in place and returns the Worley draw of the new state.
inline float NextWorleyDraw(uint32_t& state) {
    state = StepRandom(state);
    return WorleyDraw(state);
}

}  // namespace noise
