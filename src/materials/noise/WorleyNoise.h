#pragma once

#include "materials/noise/PerlinNoise.h"

#include <cstdint>
#include <type_traits>

/// Seeded cellular noise: 2 to 6 feature points scattered per unit cube, the k nearest
/// distances under one of four metrics, and four ways (`kind`) of turning them into a value.
/// A plain value record like `PerlinNoise`, whose complete copy it holds for the ring
/// pattern; copied byte for byte.
class WorleyNoise {
public:
    /// The most nearest values one search keeps.
    static constexpr int kMaxNearest = 10;
    /// The most samples per axis of the flat kind. Stored scenes hold the count as an
    /// arbitrary integer and each sample is a full search, so beyond this a stored value
    /// would stall every pixel (the editor offers 1 to 5).
    static constexpr int kMaxFlatSamples = 16;
    /// Feature-point density every evaluation uses (2 to 6 points per cell).
    static constexpr double kDensity = 3.0;

    /// Nearest distance, second nearest minus nearest, Perlin rings of the nearest
    /// distance, one random value per cell.
    enum Kind : int32_t { kSoft = 1, kHard = 2, kRings = 3, kFlat = 4 };
    /// Distance metrics; "Minkovsky" is the stored spelling of Minkowski.
    enum Metric : int32_t { kEuclidean = 1, kManhattan = 2, kChebyshev = 3, kMinkowski = 4 };

    PerlinNoise perlin;
    /// A spare generator state; nothing in the evaluation reads it.
    uint32_t state;
    int32_t kind;
    int32_t metric;
    /// Size of one cell in the coordinates passed in.
    float cellSize;
    int32_t seed;
    float minkowskiExponent;
    /// Samples per axis of the flat kind (1 = one sample).
    int32_t flatSamples;

    WorleyNoise() { SetDefaults(); }

    /// Perlin part at its defaults, kind 1, metric 1, seed 1, cell size 0.5, Minkowski
    /// exponent 0.5, one flat sample.
    void SetDefaults();
    /// Stores the values (flatSamples cut to `kMaxFlatSamples`); the Minkowski exponent is
    /// exponentSetting / 20 + 0.3; the Perlin part gets kind 1, octaves and frequency
    /// = rings truncated, amplitude 1, persistence 0.5 and the seed.
    void Configure(int32_t kind, int32_t metric, float cellSize, int32_t seed, float rings,
                   float exponentSetting, int32_t flatSamples);

    /// The value of `kind` at the point; the point is divided by `cellSize` in place.
    float Evaluate(double point[3]);

    /// Fills the k nearest (1 to `kMaxNearest`, clamped) feature values around the point:
    /// optionally the k-th value (the supplying cell's value for the flat kind) and the
    /// vectors from the point to the k nearest feature points (k × 3 doubles).
    void Search(const double point[3], double density, int k, double* outValue, double* outOffsets);
    /// The k-th nearest distance (square root applied), or the cell value for the flat kind.
    double Distance(const double point[3], int k, double density);
    /// The vectors from the point to its k nearest feature points; returns outOffsets.
    double* NearestOffsets(const double point[3], int k, double density, double* outOffsets);

private:
    struct NearestList;
    bool AddCellPoints(int cx, int cy, int cz, const double point[3], double density, NearestList& nearest);
    /// The k-nearest search proper; returns the k-th value before the flat kind's
    /// replacement and reports the supplying cell.
    void SearchCells(const double point[3], double density, NearestList& nearest, int outCell[3]);
    double FlatValue(const double point[3]);
};

static_assert(std::is_trivially_copyable_v<WorleyNoise>, "noise generators are copied byte for byte");
