/*
 * Finds the feature points nearest to a sample and turns their distances, or the cell they lie in,
 * into a noise value. Evaluate scales the point to cell units and picks the output by kind, while
 * Search, Distance and NearestOffsets expect a point already in those units. They all end in
 * SearchCells, which visits the sample's cell and those neighbours that could still improve the
 * list, and AddCellPoints recreates each cell's points from its indices and the seed, so no points
 * are stored. Whoever calls SearchCells must set k and wantOffsets first, because it resets only
 * the values.
 */
#include "materials/noise/WorleyNoise.h"

#include "materials/noise/NoiseRandom.h"

#include <algorithm>
#include <cmath>
#include <limits>

/// The k nearest values of one search, ascending, with the vectors to their points.
struct WorleyNoise::NearestList {
    // Between 1 and kMaxNearest; the entry at k - 1 is the bound that decides which cells are
    // still visited.
    int k;
    // While false, the offsets stay uninitialised and must not be read.
    bool wantOffsets;
    double values[kMaxNearest];
    double offsets[kMaxNearest][3];
};

namespace {

// Cells are 32-bit integers. Points arrive scaled by stored cell sizes of any magnitude;
// beyond this bound (and for NaN) a cell index could not be formed, and the pattern there
// is meaningless anyway, so such coordinates are pinned.
constexpr double kCoordinateLimit = 1073741824.0;

// The limit is 2^30, which leaves room in an int for the neighbour cells one step away. NaN is
// handled separately because clamping would let it through to the integer cast.
inline double PinCoordinate(double v) {
    if (std::isnan(v)) return 0.0;
    return std::clamp(v, -kCoordinateLimit, kCoordinateLimit);
}

// The flat kind's value of a cell: a hash of its indices read like a Worley draw.
inline double CellValue(const int cell[3]) {
    // Unsigned arithmetic wraps, so negative indices are well defined. The seed is not mixed in;
    // it affects the flat kind only through the cell that SearchCells picks.
    const uint32_t h = 1579889981u * static_cast<uint32_t>(cell[1]) +
                       1222608929u * static_cast<uint32_t>(cell[0]) -
                       746234193u * static_cast<uint32_t>(cell[2]) + 12345u;
    return static_cast<double>(noise::WorleyDraw(h));
}

}  // namespace

void WorleyNoise::SetDefaults() {
    perlin.SetDefaults();
    state = 1;
    kind = kSoft;
    metric = kEuclidean;
    seed = 1;
    cellSize = 0.5f;
    minkowskiExponent = 0.5f;
    flatSamples = 1;
}

void WorleyNoise::Configure(int32_t newKind, int32_t newMetric, float newCellSize, int32_t newSeed,
                            float rings, float exponentSetting, int32_t newFlatSamples) {
    perlin.SetDefaults();
    kind = newKind;
    metric = newMetric;
    cellSize = newCellSize;
    seed = newSeed;
    flatSamples = std::min(newFlatSamples, kMaxFlatSamples);
    state = 1;
    // A setting of 4 gives 4 / 20 + 0.3 = 0.5, the same exponent as SetDefaults.
    minkowskiExponent = static_cast<float>(static_cast<double>(exponentSetting) / 20.0 + 0.3);
    // A float beyond the int range cannot be truncated; the octave count is cut by the
    // Perlin part anyway.
    const float limitedRings = std::isnan(rings) ? 0.0f : std::clamp(rings, -1.0e6f, 1.0e6f);
    // The truncated number serves as both octave count and frequency: rings = 3.7 gives 3 octaves
    // starting at frequency 3.
    const int32_t octaves = static_cast<int32_t>(limitedRings);
    perlin.Configure(1, octaves, static_cast<float>(octaves), 1.0f, 0.5f, newSeed);
}

bool WorleyNoise::AddCellPoints(int cx, int cy, int cz, const double point[3], double density,
                                NearestList& nearest) {
    // The state depends only on the cell and the seed, so a cell yields the same points from
    // whichever neighbour it is visited.
    uint32_t cellState = static_cast<uint32_t>(cx) * 65536u + static_cast<uint32_t>(cy) * 256u +
                         static_cast<uint32_t>(cz) + static_cast<uint32_t>(seed);
    const double r0 = noise::NextWorleyDraw(cellState);
    // Interpolates from density / 2 to 2 × density and rounds. For density 3, r0 = 0 gives 2
    // points, 0.5 gives 4 (from 4.25) and 1 gives 6 (from 6.5).
    int count = static_cast<int>((1.0 - r0) * (density / 2.0) + 2.0 * density * r0 + 0.5);
    // A very low density still leaves one point per cell, so the 27 cells within reach can fill
    // even a list of kMaxNearest.
    if (count < 1) count = 1;

    const int k = nearest.k;
    bool inserted = false;
    for (int p = 0; p < count; ++p) {
        // The draws must stay in the order z, y, x after the count draw; another order would move
        // every feature point.
        const float zOffset = noise::NextWorleyDraw(cellState);
        const float yOffset = noise::NextWorleyDraw(cellState);
        const float xOffset = noise::NextWorleyDraw(cellState);
        const float fx = static_cast<float>(cx) + xOffset;
        const float fy = static_cast<float>(cy) + yOffset;
        const float fz = static_cast<float>(cz) + zOffset;
        const double dx = point[0] - fx;
        const double dy = point[1] - fy;
        const double dz = point[2] - fz;

        double distance;
        switch (metric) {
            case kEuclidean:
                // Kept squared so that it compares directly with the squared face distances in
                // SearchCells. Distance and Evaluate take the root later, and they do so for the
                // other metrics too.
                distance = dx * dx + dy * dy + dz * dz;
                break;
            case kManhattan:
                distance = std::fabs(dx) + std::fabs(dy) + std::fabs(dz);
                break;
            case kChebyshev:
                distance = std::max({static_cast<float>(std::fabs(dx)), static_cast<float>(std::fabs(dy)),
                                     static_cast<float>(std::fabs(dz))});
                break;
            // The sum of powers is stored as it is, without the closing 1/e root.
            case kMinkowski: {
                const double e = minkowskiExponent;
                distance =
                    std::pow(std::fabs(dx), e) + std::pow(std::fabs(dy), e) + std::pow(std::fabs(dz), e);
                break;
            }
            // An unknown metric makes all distances 0, so once the list is full nothing more is
            // inserted and no further cell is visited.
            default:
                distance = 0.0;
                break;
        }

        // Equal values go behind those already present, so the point found first keeps its place:
        // 4 inserted into 1, 4, 9 takes the third slot and pushes out the 9. Written with a
        // negation, the test also drops a NaN distance, which runs through to k.
        int slot = 0;
        while (slot < k && !(nearest.values[slot] > distance)) ++slot;
        if (slot == k) continue;
        // Shifting starts at the end, as going forwards would overwrite entries before they are
        // copied.
        for (int i = k - 1; i > slot; --i) {
            nearest.values[i] = nearest.values[i - 1];
            if (nearest.wantOffsets) {
                nearest.offsets[i][0] = nearest.offsets[i - 1][0];
                nearest.offsets[i][1] = nearest.offsets[i - 1][1];
                nearest.offsets[i][2] = nearest.offsets[i - 1][2];
            }
        }
        nearest.values[slot] = distance;
        if (nearest.wantOffsets) {
            // These vectors run from the sample to the feature point, opposite in sign to dx, dy
            // and dz.
            nearest.offsets[slot][0] = fx - point[0];
            nearest.offsets[slot][1] = fy - point[1];
            nearest.offsets[slot][2] = fz - point[2];
        }
        inserted = true;
    }
    return inserted;
}

void WorleyNoise::SearchCells(const double point[3], double density, NearestList& nearest, int outCell[3]) {
    double moved[3];
    int centre[3];
    double lower[3];
    double upper[3];
    for (int axis = 0; axis < 3; ++axis) {
        // The small nudge moves a coordinate lying just below a whole number into the next cell:
        // 1.99999999 lands in cell 2. Distances and offsets are measured from the nudged point as
        // well, so they agree with the chosen cell.
        moved[axis] = PinCoordinate(point[axis]) + 1e-7;
        const double floored = std::floor(moved[axis]);
        centre[axis] = static_cast<int>(floored);
        const double fraction = moved[axis] - floored;
        // Squared distances to the two faces of the cell on this axis. A fraction of 0.3 gives
        // 0.09 and 0.49, so with a k-th value of 0.2 only the lower neighbour is visited.
        lower[axis] = fraction * fraction;
        upper[axis] = (1.0 - fraction) * (1.0 - fraction);
    }
    // Infinity keeps the bound open until k points have been found, so no cell is skipped before
    // the list is full.
    for (int i = 0; i < nearest.k; ++i) nearest.values[i] = std::numeric_limits<double>::infinity();

    // A reference, so each test below sees the bound as tightened by the visits before it.
    const double& last = nearest.values[nearest.k - 1];
    outCell[0] = centre[0];
    outCell[1] = centre[1];
    outCell[2] = centre[2];
    auto visit = [&](int ox, int oy, int oz) {
        const int cx = centre[0] + ox;
        const int cy = centre[1] + oy;
        const int cz = centre[2] + oz;
        // The reported cell is the last one that changed the list at all. For k = 1 that is the
        // cell of the nearest point; for a larger k it need not hold the k-th.
        if (AddCellPoints(cx, cy, cz, moved, density, nearest)) {
            outCell[0] = cx;
            outCell[1] = cy;
            outCell[2] = cz;
        }
    };

    visit(0, 0, 0);
    // Face neighbours first: they are the likeliest to hold nearer points, which then
    // prunes the edge and corner neighbours.
    if (last > upper[0]) visit(1, 0, 0);
    if (last > lower[0]) visit(-1, 0, 0);
    if (last > upper[1]) visit(0, 1, 0);
    if (last > lower[1]) visit(0, -1, 0);
    if (last > upper[2]) visit(0, 0, 1);
    if (last > lower[2]) visit(0, 0, -1);

    auto faceDistance = [&](int axis, int offset) {
        return offset > 0 ? upper[axis] : offset < 0 ? lower[axis] : 0.0;
    };
    for (int ox = -1; ox <= 1; ++ox) {
        for (int oy = -1; oy <= 1; ++oy) {
            for (int oz = -1; oz <= 1; ++oz) {
                // The centre and face cells are already done, and visiting one again would enter
                // its points twice.
                if (std::abs(ox) + std::abs(oy) + std::abs(oz) <= 1) continue;
                // The bounds are squared lengths whatever the metric, so for the non-Euclidean
                // ones the visiting order and k can decide which points are seen.
                const double bound = faceDistance(0, ox) + faceDistance(1, oy) + faceDistance(2, oz);
                if (last > bound) visit(ox, oy, oz);
            }
        }
    }
}

// Either output may be null. The value is raw, so it is still squared for the Euclidean metric,
// and outOffsets receives 3 doubles for each entry of the clamped k, which means k = 0 still
// writes 3.
void WorleyNoise::Search(const double point[3], double density, int k, double* outValue, double* outOffsets) {
    NearestList nearest;
    nearest.k = std::clamp(k, 1, kMaxNearest);
    nearest.wantOffsets = outOffsets != nullptr;
    int cell[3];
    SearchCells(point, density, nearest, cell);
    if (outValue != nullptr) *outValue = kind == kFlat ? CellValue(cell) : nearest.values[nearest.k - 1];
    if (outOffsets != nullptr) {
        for (int i = 0; i < nearest.k; ++i) {
            outOffsets[3 * i] = nearest.offsets[i][0];
            outOffsets[3 * i + 1] = nearest.offsets[i][1];
            outOffsets[3 * i + 2] = nearest.offsets[i][2];
        }
    }
}

double WorleyNoise::Distance(const double point[3], int k, double density) {
    double value = 0.0;
    Search(point, density, k, &value, nullptr);
    return kind == kFlat ? value : std::sqrt(value);
}

double* WorleyNoise::NearestOffsets(const double point[3], int k, double density, double* outOffsets) {
    Search(point, density, k, nullptr, outOffsets);
    return outOffsets;
}

double WorleyNoise::FlatValue(const double point[3]) {
    NearestList nearest;
    nearest.k = 1;
    nearest.wantOffsets = false;
    int cell[3];
    // One nearest point is enough to name the cell, and samples whose nearest points share a cell
    // get the same value.
    SearchCells(point, kDensity, nearest, cell);
    return CellValue(cell);
}

float WorleyNoise::Evaluate(double point[3]) {
    point[0] /= cellSize;
    point[1] /= cellSize;
    point[2] /= cellSize;

    NearestList nearest;
    nearest.wantOffsets = false;
    int cell[3];
    switch (kind) {
        case kSoft:
            nearest.k = 1;
            SearchCells(point, kDensity, nearest, cell);
            return static_cast<float>(std::sqrt(nearest.values[0]));
        case kHard: {
            nearest.k = 2;
            SearchCells(point, kDensity, nearest, cell);
            const double second = nearest.values[1];
            // The squared Euclidean prune is exact, so the nearest value of this search is
            // the one a search for one value finds; other metrics prune differently.
            if (metric != kEuclidean) {
                nearest.k = 1;
                SearchCells(point, kDensity, nearest, cell);
            }
            return static_cast<float>(std::sqrt(second) - std::sqrt(nearest.values[0]));
        }
        case kRings: {
            nearest.k = 1;
            SearchCells(point, kDensity, nearest, cell);
            const float f = static_cast<float>(std::sqrt(nearest.values[0]));
            // The distance is used for both coordinates, so the noise is read along a diagonal and
            // depends on the distance alone, which forms the rings.
            float ringPoint[2] = {f, f};
            // With rings below 1 there are no octaves, the sum is 0 and the result is a constant
            // 0.5.
            return static_cast<float>((static_cast<double>(perlin.Sum2(ringPoint)) + 1.0) * 0.5);
        }
        case kFlat: {
            const int m = flatSamples;
            if (m <= 1) return static_cast<float>(FlatValue(point));
            double sum = 0.0;
            // Covers exactly m steps for odd and even counts: m = 5 runs from -2 to 2, m = 4 from
            // -1 to 2. The steps of 0.005 are in cell units, as the point is already divided, and
            // the cost is m × m full searches.
            for (int i = -((m - 1) / 2); i <= m / 2; ++i) {
                for (int j = -((m - 1) / 2); j <= m / 2; ++j) {
                    const double sample[3] = {point[0] + static_cast<float>(0.005f * static_cast<float>(j)),
                                              point[1] + static_cast<float>(0.005f * static_cast<float>(i)),
                                              point[2]};
                    sum += FlatValue(sample);
                }
            }
            return static_cast<float>(sum / (static_cast<double>(m) * m));
        }
        default:
            return 0.0f;
    }
}
