#include "materials/noise/PerlinNoise.h"

#include "materials/noise/NoiseRandom.h"

#include <cmath>

namespace {

/// Where one coordinate falls on the lattice: the two cell indices and the offsets from
/// the cell's two corners.
struct LatticeAxis {
    int b0;
    int b1;
    float r0;
    float r1;
};

// The lattice offset keeps ordinary negative coordinates positive before truncation.
constexpr float kLatticeOffset = 4096.0f;
// From 2^24 on every float is a whole number, so the fraction is 0 whatever the cell.
constexpr float kWholeFloats = 16777216.0f;

inline LatticeAxis SetUpAxis(float coordinate) {
    float t = coordinate + kLatticeOffset;
    // Coordinates come from stored sizes and stretches of any magnitude; a float beyond
    // the int range (or NaN) cannot be truncated to a cell index. Such values are whole
    // numbers anyway, so only their cell within one period matters.
    if (!(std::fabs(t) < kWholeFloats))
        t = std::isfinite(t) ? std::fmod(t, static_cast<float>(PerlinNoise::kTableSize)) : 0.0f;
    const int i = static_cast<int>(t);
    LatticeAxis axis;
    axis.b0 = i & (PerlinNoise::kTableSize - 1);
    axis.b1 = (axis.b0 + 1) & (PerlinNoise::kTableSize - 1);
    axis.r0 = t - static_cast<float>(i);
    axis.r1 = axis.r0 - 1.0f;
    return axis;
}

inline float Fade(float t) { return t * t * t * (t * (t * 6.0f - 15.0f) + 10.0f); }

inline float Lerp(float t, float a, float b) { return a + t * (b - a); }

// A gradient whose draws are all 0 cannot be normalised; it stays the zero vector and
// its corner adds nothing.
template <int N>
void Normalize(float* v) {
    float lengthSquared = 0.0f;
    for (int c = 0; c < N; ++c) lengthSquared += v[c] * v[c];
    if (lengthSquared <= 0.0f) return;
    const float inverse = 1.0f / std::sqrt(lengthSquared);
    for (int c = 0; c < N; ++c) v[c] *= inverse;
}

}  // namespace

void PerlinNoise::SetDefaults() {
    state = 1;
    kind = 1;
    octaves = 3;
    frequency = 1.0f;
    amplitude = 1.0f;
    persistence = 0.5f;
    lacunarity = 2.0f;
    seed = 1;
    tablesStale = true;
}

void PerlinNoise::Configure(int32_t newKind, int32_t newOctaves, float newFrequency, float newAmplitude,
                            float newPersistence, int32_t newSeed) {
    kind = newKind;
    octaves = newOctaves < kMaxOctaves ? newOctaves : kMaxOctaves;
    frequency = newFrequency;
    amplitude = newAmplitude;
    persistence = newPersistence;
    lacunarity = static_cast<float>(1.0 / static_cast<double>(newPersistence));
    seed = newSeed;
    tablesStale = true;
}

void PerlinNoise::BuildTables() {
    tablesStale = false;
    state = static_cast<uint32_t>(seed);
    auto draw = [this]() {
        state = noise::StepRandom(state);
        return noise::PerlinDraw(state);
    };
    // The draw order (g1, g2 x, g2 y, g3 x, g3 y, g3 z per index) is part of every
    // stored scene's look.
    for (int i = 0; i < kTableSize; ++i) {
        perm[i] = i;
        g1[i] = draw();
        g2[i][0] = draw();
        g2[i][1] = draw();
        Normalize<2>(g2[i]);
        g3[i][0] = draw();
        g3[i][1] = draw();
        g3[i][2] = draw();
        Normalize<3>(g3[i]);
    }
    for (int j = kTableSize - 1; j > 0; --j) {
        const int moving = perm[j];
        state = noise::StepRandom(state);
        const int r = static_cast<int>((state >> 16) & (kTableSize - 1));
        perm[j] = perm[r];
        perm[r] = moving;
    }
    for (int i = 0; i < kTableSize + 2; ++i) {
        perm[kTableSize + i] = perm[i];
        g1[kTableSize + i] = g1[i];
        g2[kTableSize + i][0] = g2[i][0];
        g2[kTableSize + i][1] = g2[i][1];
        g3[kTableSize + i][0] = g3[i][0];
        g3[kTableSize + i][1] = g3[i][1];
        g3[kTableSize + i][2] = g3[i][2];
    }
}

float PerlinNoise::Noise1(float x) {
    EnsureTables();
    const LatticeAxis ax = SetUpAxis(x);
    const float u = ax.r0 * g1[perm[ax.b0]];
    const float v = ax.r1 * g1[perm[ax.b1]];
    return u + Fade(ax.r0) * (v - u);
}

float PerlinNoise::Noise2(const float point[2]) {
    EnsureTables();
    const LatticeAxis ax = SetUpAxis(point[0]);
    const LatticeAxis ay = SetUpAxis(point[1]);
    const int i = perm[ax.b0];
    const int j = perm[ax.b1];
    const float* q00 = g2[perm[i + ay.b0]];
    const float* q10 = g2[perm[j + ay.b0]];
    const float* q01 = g2[perm[i + ay.b1]];
    const float* q11 = g2[perm[j + ay.b1]];
    const float sx = Fade(ax.r0);
    const float sy = Fade(ay.r0);
    const float a = Lerp(sx, ax.r0 * q00[0] + ay.r0 * q00[1], ax.r1 * q10[0] + ay.r0 * q10[1]);
    const float b = Lerp(sx, ax.r0 * q01[0] + ay.r1 * q01[1], ax.r1 * q11[0] + ay.r1 * q11[1]);
    return Lerp(sy, a, b);
}

float PerlinNoise::Noise3(const float point[3]) {
    EnsureTables();
    const LatticeAxis ax = SetUpAxis(point[0]);
    const LatticeAxis ay = SetUpAxis(point[1]);
    const LatticeAxis az = SetUpAxis(point[2]);
    const int i = perm[ax.b0];
    const int j = perm[ax.b1];
    const int b00 = perm[i + ay.b0];
    const int b10 = perm[j + ay.b0];
    const int b01 = perm[i + ay.b1];
    const int b11 = perm[j + ay.b1];
    const float sx = Fade(ax.r0);
    const float sy = Fade(ay.r0);
    const float sz = Fade(az.r0);
    auto dot = [](const float* g, float rx, float ry, float rz) { return rx * g[0] + ry * g[1] + rz * g[2]; };

    float a = Lerp(sx, dot(g3[b00 + az.b0], ax.r0, ay.r0, az.r0), dot(g3[b10 + az.b0], ax.r1, ay.r0, az.r0));
    float b = Lerp(sx, dot(g3[b01 + az.b0], ax.r0, ay.r1, az.r0), dot(g3[b11 + az.b0], ax.r1, ay.r1, az.r0));
    const float c = Lerp(sy, a, b);
    a = Lerp(sx, dot(g3[b00 + az.b1], ax.r0, ay.r0, az.r1), dot(g3[b10 + az.b1], ax.r1, ay.r0, az.r1));
    b = Lerp(sx, dot(g3[b01 + az.b1], ax.r0, ay.r1, az.r1), dot(g3[b11 + az.b1], ax.r1, ay.r1, az.r1));
    const float d = Lerp(sy, a, b);
    return Lerp(sz, c, d);
}

float PerlinNoise::Sum2(float point[2]) {
    point[0] *= frequency;
    point[1] *= frequency;
    float weight = amplitude;
    float sum = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        const float n = Noise2(point);
        if (kind == 1)
            sum += n * weight;
        else if (kind == 2 || kind == 3)
            sum += std::fabs(n) * weight;
        point[0] *= lacunarity;
        point[1] *= lacunarity;
        weight *= persistence;
    }
    return sum;
}

float PerlinNoise::Sum3(float point[3]) {
    point[0] *= frequency;
    point[1] *= frequency;
    point[2] *= frequency;
    float weight = amplitude;
    float sum = 0.0f;
    for (int octave = 0; octave < octaves; ++octave) {
        sum += Noise3(point) * weight;
        point[0] *= lacunarity;
        point[1] *= lacunarity;
        point[2] *= lacunarity;
        weight *= persistence;
    }
    return sum;
}
