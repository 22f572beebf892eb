/*
 * Widens 16-bit floats to 32-bit by rearranging their bits, or eight at a time where the processor
 * supports it.
 */
#include "render/HalfFloat.h"

#include "foundation/CpuFeatures.h"

#include <bit>
#include <cstddef>

#include <immintrin.h>

float HalfToFloat(uint16_t half) {
    const uint32_t sign = uint32_t(half & 0x8000u) << 16;
    const uint32_t exponent = (half >> 10) & 0x1Fu;
    const uint32_t mantissa = half & 0x3FFu;
    if (exponent == 0x1F) {
        // Setting the top mantissa bit makes a NaN quiet while keeping its payload; infinity has a
        // zero mantissa and stays infinity.
        const uint32_t quiet = mantissa != 0 ? 0x00400000u : 0u;
        return std::bit_cast<float>(sign | 0x7F800000u | quiet | (mantissa << 13));
    }
    // Rebiases the exponent from 15 to 127: 0x3C00 has exponent 15, which becomes 127, giving 1.0.
    if (exponent != 0) return std::bit_cast<float>(sign | ((exponent + 112u) << 23) | (mantissa << 13));
    // Zero and the subnormals: mantissa × 2^-24, exact in a float.
    return std::bit_cast<float>(sign | std::bit_cast<uint32_t>(float(mantissa) * 0x1p-24f));
}

// Must run only after the processor check, since these instructions fault elsewhere. The scalar
// loop takes the last one to seven values.
__attribute__((target("avx,f16c"))) static void ConvertWithF16C(const uint16_t* in, float* out, size_t count) {
    size_t i = 0;
    for (; i + 8 <= count; i += 8)
        _mm256_storeu_ps(out + i, _mm256_cvtph_ps(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i))));
    for (; i < count; ++i) out[i] = HalfToFloat(in[i]);
}

void HalfsToFloats(std::span<const uint16_t> halves, float* out) {
    static const bool f16c = CpuHasF16C();
    if (f16c) {
        ConvertWithF16C(halves.data(), out, halves.size());
        return;
    }
    for (size_t i = 0; i < halves.size(); ++i) out[i] = HalfToFloat(halves[i]);
}
