#pragma once

#include <cstdint>
#include <type_traits>

/// Seeded lattice gradient noise (a permutation of 1024 lattice cells per period, random
/// unit gradients, the quintic fade 6t^5 - 15t^4 + 10t^3) with a fractal octave sum.
///
/// A plain value record: it owns no heap memory and is copied byte for byte, tables
/// included, so two generators with equal fields give bit-identical values. The tables
/// are built lazily by the first noise call after `SetDefaults` or `Configure`; that call
/// writes them, so a generator is evaluated from one thread until it has been built.
/// All arithmetic is single precision.
class PerlinNoise {
public:
    /// Lattice cells per period along each axis.
    static constexpr int kTableSize = 1024;
    /// The tables hold a copy of their first entries after the end, so that perm[i + b]
    /// with i, b below 1024 needs no second mask.
    static constexpr int kTableEntries = 2 * kTableSize + 2;
    /// The most octaves a sum takes. Stored scenes hold the octave count as an arbitrary
    /// number; far beyond this the octaves are finer than a float can resolve and only
    /// cost time per sample.
    static constexpr int kMaxOctaves = 64;

    uint32_t state;
    /// How `Sum2` adds octaves: 1 signed, 2 or 3 absolute values, anything else nothing.
    int32_t kind;
    int32_t octaves;
    float frequency;
    float amplitude;
    float persistence;
    /// Always 1 / persistence after `Configure`.
    float lacunarity;
    int32_t seed;
    int32_t perm[kTableEntries];
    float g3[kTableEntries][3];
    float g2[kTableEntries][2];
    float g1[kTableEntries];
    bool tablesStale;

    /// Kind 1, 3 octaves, frequency 1, amplitude 1, persistence 0.5, lacunarity 2, seed 1,
    /// tables stale. A default-constructed generator holds these values.
    PerlinNoise() { SetDefaults(); }

    void SetDefaults();
    /// Stores the values (octaves cut to `kMaxOctaves`), lacunarity = 1 / persistence,
    /// and marks the tables stale.
    void Configure(int32_t kind, int32_t octaves, float frequency, float amplitude, float persistence,
                   int32_t seed);

    /// One octave in one dimension, within ±1/2.
    float Noise1(float x);
    /// One octave in two dimensions, within ±√2/2; 0 at every lattice point.
    float Noise2(const float point[2]);
    /// One octave in three dimensions, within ±√3/2; 0 at every lattice point.
    float Noise3(const float point[3]);
    /// Octave sum in two dimensions by `kind`. The point is left scaled by frequency ×
    /// lacunarity^octaves, so pass a scratch copy. 0 with no octaves.
    float Sum2(float point[2]);
    /// Signed octave sum in three dimensions (`kind` is not read); the point is scaled
    /// as by `Sum2`.
    float Sum3(float point[3]);

private:
    void BuildTables();
    void EnsureTables() {
        if (tablesStale) BuildTables();
    }
};

static_assert(std::is_trivially_copyable_v<PerlinNoise>, "noise generators are copied byte for byte");
