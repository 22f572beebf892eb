#pragma once

// The four-wide (AVX) lanes of `DirectionalLightLanes`, inline for callers compiled for AVX
// that run only where the processor has it.

#include "scene/LightX.h"

#if defined(__SSE2__)
#include <immintrin.h>

#include <cstring>

/// The rows of a `DirectionalLightLanes`' lights.
using DirectionalLaneRows = double[DirectionalLightLanes::kRows][DirectionalLightLanes::kLanes];

// The set lanes of each row are loaded; the others read as zeros without being touched.
struct DirectionalSetLanes {
    __m256i set;
    __m256d x, y, z, intensity;
};

__attribute__((target("avx"))) inline DirectionalSetLanes LoadDirectionalLanes(
    const DirectionalLaneRows& lights, int32_t count) {
    alignas(32) static constexpr int64_t
        kSetLanes[DirectionalLightLanes::kLanes + 1][DirectionalLightLanes::kLanes] = {
            {0, 0, 0, 0}, {-1, 0, 0, 0}, {-1, -1, 0, 0}, {-1, -1, -1, 0}, {-1, -1, -1, -1}};
    DirectionalSetLanes lanes;
    lanes.set = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSetLanes[count]));
    lanes.x = _mm256_maskload_pd(lights[DirectionalLightLanes::kX], lanes.set);
    lanes.y = _mm256_maskload_pd(lights[DirectionalLightLanes::kY], lanes.set);
    lanes.z = _mm256_maskload_pd(lights[DirectionalLightLanes::kZ], lanes.set);
    lanes.intensity = _mm256_maskload_pd(lights[DirectionalLightLanes::kIntensity], lanes.set);
    return lanes;
}

__attribute__((target("avx"))) inline void DirectionalHighlightsFourWide(
    const DirectionalLaneRows& lights, int32_t count, const Point3& toViewer, const Point3& unitNormal,
    double exponent, DirectionalLightLanes::Terms& out) {
    const DirectionalSetLanes l = LoadDirectionalLanes(lights, count);
    const __m256d zero = _mm256_setzero_pd();
    // The halfway vector's length as `HalfwayLength` gives it: 1 where the sum of squares is
    // not above zero. The choice is made with bit masks: GCC splits a blend of these into
    // branches per lane.
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d hx = _mm256_add_pd(_mm256_set1_pd(toViewer.x), l.x);
    const __m256d hy = _mm256_add_pd(_mm256_set1_pd(toViewer.y), l.y);
    const __m256d hz = _mm256_add_pd(_mm256_set1_pd(toViewer.z), l.z);
    const __m256d sum =
        _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(hx, hx), _mm256_mul_pd(hy, hy)), _mm256_mul_pd(hz, hz));
    const __m256d positive = _mm256_cmp_pd(sum, zero, _CMP_GT_OQ);
    const __m256d length =
        _mm256_or_pd(_mm256_and_pd(positive, _mm256_sqrt_pd(sum)), _mm256_andnot_pd(positive, one));
    const __m256d d = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(unitNormal.x), hx),
                                                  _mm256_mul_pd(_mm256_set1_pd(unitNormal.y), hy)),
                                    _mm256_mul_pd(_mm256_set1_pd(unitNormal.z), hz));
    // A lane whose d is not above zero has no highlight; a NaN goes on, as in the scalar code.
    const __m256d lit = _mm256_and_pd(_mm256_cmp_pd(d, zero, _CMP_NLE_UQ), _mm256_castsi256_pd(l.set));
    const __m256d n = _mm256_set1_pd(exponent);
    const __m256d denominator =
        _mm256_add_pd(_mm256_mul_pd(n, length), _mm256_mul_pd(_mm256_sub_pd(one, n), d));
    const __m256d highlight = _mm256_div_pd(_mm256_mul_pd(l.intensity, d), denominator);
    _mm256_storeu_pd(out.highlight, _mm256_and_pd(lit, highlight));
    out.lit = static_cast<uint32_t>(_mm256_movemask_pd(lit));
}

// Inline in the caller's AVX loop, with the highlights: `AtKeepingNormal`'s values.
[[gnu::always_inline]] __attribute__((target("avx"))) inline DirectionalLightLanes::Terms
DirectionalLightLanes::AtKeepingNormalFourWide(const Point3& normal, const Point3* toViewer,
                                               double exponent) const {
    // One record returned on every path, so that it is built in the caller's place.
    Terms terms;
    if (width != Width::Four || toViewer == nullptr) {
        terms = AtKeepingNormal(normal, toViewer, exponent);
        return terms;
    }
    if (!IsKeptNormal(normal)) KeepNormal(normal);
    std::memcpy(terms.diffuse, keptDiffuse, sizeof terms.diffuse);
    DirectionalHighlightsFourWide(lights, count, *toViewer, keptUnitNormal, exponent, terms);
    return terms;
}
#endif
