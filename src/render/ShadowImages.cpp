#include "render/ShadowImages.h"

#include "render/ScreenTileGrid.h"
#include "render/TileRenderer.h"
#include "render/ViewRenderState.h"

#include "foundation/CpuFeatures.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/Progress.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// Surfaces closer than this along the light count as one: coincident faces, or the two
// sides of a face at its rim. The surface a lookup tests compares with its own tangent
// plane, so anything wider would let a floor and the letters just above it count as one
// and the letters see a light below the floor.
static constexpr float kSurfaceSeparation = 1e-3f;

// ---- The part of the scene a view sees ---------------------------------------------------

namespace {

/// A convex solid with six faces given by its eight corners: bit 0 of the index picks the
/// x side, bit 1 the y side, bit 2 the z side (a box, or a view frustum from near to far).
struct Hexahedron {
    std::array<Point3, 8> corners;
    /// Faces as planes n . p + d >= 0 inside.
    std::array<std::array<double, 4>, 6> planes{};

    void ComputePlanes() {
        Point3 centre;
        for (const Point3& c : corners) centre = centre + c * 0.125;
        static constexpr int kFaces[6][3] = {{0, 2, 4}, {1, 3, 5}, {0, 1, 4}, {2, 3, 6}, {0, 1, 2}, {4, 5, 6}};
        for (int f = 0; f < 6; ++f) {
            const Point3& a = corners[static_cast<size_t>(kFaces[f][0])];
            const Point3 normal = Cross(corners[static_cast<size_t>(kFaces[f][1])] - a, corners[static_cast<size_t>(kFaces[f][2])] - a);
            double sign = Dot(normal, centre - a) >= 0.0 ? 1.0 : -1.0;
            planes[static_cast<size_t>(f)] = {sign * normal.x, sign * normal.y, sign * normal.z, -sign * Dot(normal, a)};
        }
    }
};

}  // namespace

// Adds the ends of the part of segment a-b inside the solid (none when it misses).
static void ClipSegmentInto(const Point3& a, const Point3& b, const Hexahedron& solid, std::vector<Point3>& out) {
    double t0 = 0.0;
    double t1 = 1.0;
    for (const auto& plane : solid.planes) {
        const double fa = plane[0] * a.x + plane[1] * a.y + plane[2] * a.z + plane[3];
        const double fb = plane[0] * b.x + plane[1] * b.y + plane[2] * b.z + plane[3];
        if (fa < 0.0 && fb < 0.0) return;
        if (fa >= 0.0 && fb >= 0.0) continue;
        const double t = fa / (fa - fb);
        if (fa < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1) return;
    }
    out.push_back(a + (b - a) * t0);
    out.push_back(a + (b - a) * t1);
}

// The corners of the meeting of two convex solids are among the ends of each one's edges
// clipped by the other.
static void AddIntersection(const Hexahedron& first, const Hexahedron& second, std::vector<Point3>& out) {
    const Hexahedron* solids[2] = {&first, &second};
    for (int s = 0; s < 2; ++s) {
        const Hexahedron& edges = *solids[s];
        const Hexahedron& clip = *solids[1 - s];
        for (int i = 0; i < 8; ++i) {
            for (int bit = 1; bit < 8; bit <<= 1) {
                if ((i & bit) != 0) continue;
                ClipSegmentInto(edges.corners[static_cast<size_t>(i)], edges.corners[static_cast<size_t>(i | bit)], clip, out);
            }
        }
    }
}

std::vector<Point3> ViewedSceneRegion(SceneX& scene, const ViewRenderState& state, Camera& camera) {
    std::vector<Point3> points;
    ScreenTileGrid grid;
    if (!SetUpGridProjection(grid, state, camera, 1)) return points;
    const double nearDepth = std::max(grid.nearClip, 1e-6);
    const double farDepth = std::max(grid.farClip, nearDepth * 2.0);
    const Matrix4 cameraWorld = camera.GetWorldMatrix();
    Hexahedron frustum;
    for (int i = 0; i < 8; ++i) {
        const double z = (i & 4) != 0 ? farDepth : nearDepth;
        const double sx = (i & 1) != 0 ? grid.widthN : 0.0;
        const double sy = (i & 2) != 0 ? grid.heightN : 0.0;
        const double k = grid.perspective ? z / grid.focal : 1.0;
        const Point3 p{(sx - grid.widthN / 2.0) / grid.sx * k, (sy - grid.heightN / 2.0) / grid.sy * k, -z};
        TransformPoint3(frustum.corners[static_cast<size_t>(i)], cameraWorld, p);
    }
    frustum.ComputePlanes();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        if (object == nullptr || IsNullObject(object) || !object->IsDrawable()) continue;
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        if (box.IsEmpty()) continue;
        // A flat box (a floor) gets a little thickness so that its faces have normals.
        const double grow = 1e-6 * (1.0 + std::max({box.maxX - box.minX, box.maxY - box.minY, box.maxZ - box.minZ}));
        Hexahedron solid;
        for (int k = 0; k < 8; ++k) {
            solid.corners[static_cast<size_t>(k)] = {(k & 1) ? box.maxX + grow : box.minX - grow,
                                                     (k & 2) ? box.maxY + grow : box.minY - grow,
                                                     (k & 4) ? box.maxZ + grow : box.minZ - grow};
        }
        solid.ComputePlanes();
        AddIntersection(frustum, solid, points);
    }
    return points;
}

// ---- The shadow pass ----------------------------------------------------------------------

namespace {

/// The depth range a shadow pass keeps, and whether its depth planes give reciprocals.
struct DepthClip {
    double nearClip;
    double farClip;
    bool perspective;
};

/// The two sweeps' work on the columns first..last of one row of one triangle, whose depth
/// plane gives a x + by + c there: lowering `nearest` (cells from column `first` on) to
/// the depths the clip range keeps; lowering `separated` to those at least the separation
/// beyond `nearest`.
using NearestRow = void (*)(float* nearest, int32_t first, int32_t last, double a, double by, double c,
                            const DepthClip& clip);
using SeparatedRow = void (*)(const float* nearest, float* separated, int32_t first, int32_t last, double a,
                              double by, double c, const DepthClip& clip);

/// The opaque shadow pass of one tile without fragment lists. Where no surface hides what
/// lies behind it, a pixel's list holds every surface in depth order and the pass reads
/// only its first depth and the first one at least kSurfaceSeparation behind that: the
/// nearest depth, then the nearest of those at or beyond it plus the separation. Two
/// sweeps over the tile's triangles find them, covering the same pixels at the same depths
/// as `ScreenTile::RasteriseTriangle` (same spans, same planes, same clipping), so the map
/// holds what the lists would give. Scratch kept from tile to tile.
class DepthPairTile {
public:
    /// Fills the tile's nearest and separated depths; false where the lists could differ,
    /// which the caller leaves to the fragment lists: a depth plane so steep that a depth
    /// could be no number, a pass without a finite clip range, or a depth so large that the
    /// separation does not change it (where equal depths count apart).
    bool Rasterise(const ScreenTileGrid& grid, const ScreenTile& tile);
    /// The tile's row y from its first column: each pixel's nearest depth, and the nearest
    /// at least the separation beyond it (+infinity where there is none).
    const float* NearestDepths(int32_t y) const { return front.data() + Cell(x0, y); }
    const float* SeparatedDepths(int32_t y) const { return behind.data() + Cell(x0, y); }

private:
    /// A triangle's covered rows and where their column ranges start in `columns`.
    struct Rows {
        int32_t first;
        int32_t last;
        size_t at;
    };
    size_t Cell(int32_t x, int32_t y) const {
        return static_cast<size_t>(y - y0) * static_cast<size_t>(stride) + static_cast<size_t>(x - x0);
    }
    void FindRows(const ScreenTile& tile, int32_t t);
    /// The two sweeps over the tile's triangles once their rows are found, each row by the
    /// given kernel; false where the separation cannot tell a depth from the nearest.
    /// Calls sweepRow(cell of the first column, first column, last column, a, b y, c) for
    /// every row of every triangle, whose depth plane there is a x + b y + c.
    template <typename SweepRow>
    inline void ForEachRow(const ScreenTile& tile, SweepRow sweepRow) const;
    template <NearestRow kNearest, SeparatedRow kSeparated>
    inline bool SweepDepths(const ScreenTile& tile, const DepthClip& clip);
    bool SweepDepthsFourWide(const ScreenTile& tile, const DepthClip& clip);

    int32_t x0 = 0;
    int32_t y0 = 0;
    int32_t stride = 0;
    std::vector<float> front;
    std::vector<float> behind;
    std::vector<Rows> rows;
    std::vector<int32_t> columns;
    std::vector<double> spanLeft;
    std::vector<double> spanRight;
};

}  // namespace

void DepthPairTile::FindRows(const ScreenTile& tile, int32_t t) {
    const ScreenTile::RowRange covered = tile.FindSpans(tile.Triangle(t), spanLeft.data(), spanRight.data());
    rows.push_back({covered.first, covered.last, columns.size()});
    for (int32_t r = covered.first; r <= covered.last; ++r) {
        const auto [first, last] = tile.SpanColumns(spanLeft[static_cast<size_t>(r - tile.y0)],
                                                    spanRight[static_cast<size_t>(r - tile.y0)]);
        columns.push_back(first);
        columns.push_back(last);
    }
}

// The depth the lists' rasteriser gives column `col` of a row whose plane part is `by`
// (plane a x + b y + c, its reciprocal in perspective).
[[gnu::always_inline]] static inline float ColumnDepth(double a, double by, double c, int32_t col,
                                                       bool perspective) {
    double value = a * (col + 0.5) + by + c;
    if (perspective) value = 1.0 / value;
    return static_cast<float>(value);
}

[[gnu::always_inline]] static inline bool WithinClip(float depth, const DepthClip& clip) {
    return !(depth < clip.nearClip) & !(depth > clip.farClip);
}

// Branch-free, so that the compiler can take several pixels at once.
static void SweepNearestRow(float* nearest, int32_t first, int32_t last, double a, double by, double c,
                            const DepthClip& clip) {
    for (int32_t col = first, k = 0; col <= last; ++col, ++k) {
        const float depth = ColumnDepth(a, by, c, col, clip.perspective);
        nearest[k] = (WithinClip(depth, clip) & (depth < nearest[k])) ? depth : nearest[k];
    }
}

static void SweepSeparatedRow(const float* nearest, float* separated, int32_t first, int32_t last, double a,
                              double by, double c, const DepthClip& clip) {
    for (int32_t col = first, k = 0; col <= last; ++col, ++k) {
        const float depth = ColumnDepth(a, by, c, col, clip.perspective);
        const bool beyond = depth >= nearest[k] + kSurfaceSeparation;
        separated[k] = (WithinClip(depth, clip) & beyond & (depth < separated[k])) ? depth : separated[k];
    }
}

#if defined(__SSE2__)
// The rows four columns at a time in four-wide double registers: the depths from the same
// operations (column centres count up by whole numbers, exactly), narrowed to floats and
// compared as `ColumnDepth` and `WithinClip` do; the rest of a row as above.
namespace {

struct FourColumns {
    __m128 depth;
    __m128 inside;
};

/// A row's plane a x + by + c and the centres of the next four columns it gives depths of.
struct FourColumnWalk {
    __m256d a;
    __m256d by;
    __m256d c;
    __m256d centres;
};

}  // namespace

__attribute__((target("avx"), always_inline)) static inline FourColumnWalk StartFourWide(int32_t first, double a,
                                                                                        double by, double c) {
    const double centre = first + 0.5;
    return {_mm256_set1_pd(a), _mm256_set1_pd(by), _mm256_set1_pd(c),
            _mm256_setr_pd(centre, centre + 1.0, centre + 2.0, centre + 3.0)};
}

// The walk's next four columns: their depths and clip tests.
__attribute__((target("avx"), always_inline)) static inline FourColumns NextFourColumns(FourColumnWalk& walk,
                                                                                       const DepthClip& clip) {
    __m256d value = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(walk.a, walk.centres), walk.by), walk.c);
    if (clip.perspective) value = _mm256_div_pd(_mm256_set1_pd(1.0), value);
    walk.centres = _mm256_add_pd(walk.centres, _mm256_set1_pd(4.0));
    const __m128 depth = _mm256_cvtpd_ps(value);
    const __m256d wide = _mm256_cvtps_pd(depth);
    const __m256d inside = _mm256_and_pd(_mm256_cmp_pd(wide, _mm256_set1_pd(clip.nearClip), _CMP_NLT_UQ),
                                         _mm256_cmp_pd(wide, _mm256_set1_pd(clip.farClip), _CMP_NGT_UQ));
    // Each lane's 64-bit mask narrowed to 32 bits.
    const __m128 low = _mm_castpd_ps(_mm256_castpd256_pd128(inside));
    const __m128 high = _mm_castpd_ps(_mm256_extractf128_pd(inside, 1));
    return {depth, _mm_shuffle_ps(low, high, _MM_SHUFFLE(2, 0, 2, 0))};
}

// The lanes of the four columns from the next one whose offset is at most `remaining`: a
// row's last group of four may reach past its end, into cells that it then leaves as they
// are (the tile's depth rows keep spare cells after the last).
__attribute__((target("avx"), always_inline)) static inline __m128 ColumnsUpTo(int32_t remaining) {
    return _mm_castsi128_ps(_mm_cmpgt_epi32(_mm_set1_epi32(remaining + 1), _mm_setr_epi32(0, 1, 2, 3)));
}

__attribute__((target("avx"))) static void SweepNearestRowFourWide(float* nearest, int32_t first, int32_t last,
                                                                   double a, double by, double c,
                                                                   const DepthClip& clip) {
    FourColumnWalk walk = StartFourWide(first, a, by, c);
    for (int32_t k = 0; first + k <= last; k += 4) {
        const FourColumns columns = NextFourColumns(walk, clip);
        const __m128 stored = _mm_loadu_ps(nearest + k);
        const __m128 take = _mm_and_ps(_mm_and_ps(columns.inside, _mm_cmplt_ps(columns.depth, stored)),
                                       ColumnsUpTo(last - first - k));
        _mm_storeu_ps(nearest + k, _mm_blendv_ps(stored, columns.depth, take));
    }
}

__attribute__((target("avx"))) static void SweepSeparatedRowFourWide(const float* nearest, float* separated,
                                                                     int32_t first, int32_t last, double a,
                                                                     double by, double c, const DepthClip& clip) {
    FourColumnWalk walk = StartFourWide(first, a, by, c);
    const __m128 separation = _mm_set1_ps(kSurfaceSeparation);
    for (int32_t k = 0; first + k <= last; k += 4) {
        const FourColumns columns = NextFourColumns(walk, clip);
        const __m128 beyond = _mm_cmpge_ps(columns.depth, _mm_add_ps(_mm_loadu_ps(nearest + k), separation));
        const __m128 stored = _mm_loadu_ps(separated + k);
        const __m128 take = _mm_and_ps(_mm_and_ps(columns.inside, beyond),
                                       _mm_and_ps(_mm_cmplt_ps(columns.depth, stored), ColumnsUpTo(last - first - k)));
        _mm_storeu_ps(separated + k, _mm_blendv_ps(stored, columns.depth, take));
    }
}
#endif

// The lists pass over the head and take the first record at or beyond front plus the
// separation; where the sum equals front, a record equal to it would count, which a
// nearest-beyond search cannot tell from the head itself. Whether no nearest depth is so.
static bool SeparationTellsApart(const std::vector<float>& nearest) {
    constexpr float kNone = std::numeric_limits<float>::infinity();
    const size_t count = nearest.size();
    size_t k = 0;
#if defined(__SSE2__)
    const __m128 none = _mm_set1_ps(kNone);
    const __m128 separation = _mm_set1_ps(kSurfaceSeparation);
    __m128 merged = _mm_setzero_ps();
    for (; k + 3 < count; k += 4) {
        const __m128 depth = _mm_loadu_ps(nearest.data() + k);
        merged = _mm_or_ps(merged, _mm_and_ps(_mm_cmpneq_ps(depth, none),
                                              _mm_cmple_ps(_mm_add_ps(depth, separation), depth)));
    }
    if (_mm_movemask_ps(merged) != 0) return false;
#endif
    for (; k < count; ++k) {
        if (nearest[k] != kNone && nearest[k] + kSurfaceSeparation <= nearest[k]) return false;
    }
    return true;
}

template <typename SweepRow>
[[gnu::always_inline]] inline void DepthPairTile::ForEachRow(const ScreenTile& tile, SweepRow sweepRow) const {
    for (int32_t t = 0; t < tile.TriangleCount(); ++t) {
        const double* plane = tile.Face(t).depthPlane;
        const Rows& span = rows[static_cast<size_t>(t)];
        const int32_t* range = columns.data() + span.at;
        for (int32_t r = span.first; r <= span.last; ++r, range += 2) {
            if (range[0] > range[1]) continue;
            sweepRow(Cell(range[0], r), range[0], range[1], plane[0], plane[1] * (r + 0.5), plane[2]);
        }
    }
}

template <NearestRow kNearest, SeparatedRow kSeparated>
[[gnu::always_inline]] inline bool DepthPairTile::SweepDepths(const ScreenTile& tile, const DepthClip& clip) {
    ForEachRow(tile, [&](size_t cell, int32_t first, int32_t last, double a, double by, double c) {
        kNearest(front.data() + cell, first, last, a, by, c, clip);
    });
    if (!SeparationTellsApart(front)) return false;
    ForEachRow(tile, [&](size_t cell, int32_t first, int32_t last, double a, double by, double c) {
        kSeparated(front.data() + cell, behind.data() + cell, first, last, a, by, c, clip);
    });
    return true;
}

#if defined(__SSE2__)
__attribute__((target("avx"))) bool DepthPairTile::SweepDepthsFourWide(const ScreenTile& tile,
                                                                       const DepthClip& clip) {
    return SweepDepths<SweepNearestRowFourWide, SweepSeparatedRowFourWide>(tile, clip);
}

static const bool kFourWideDoubles = CpuHasAvx();
#endif

bool DepthPairTile::Rasterise(const ScreenTileGrid& grid, const ScreenTile& tile) {
    // Every depth that passes a finite clip range is a finite number: +infinity then marks
    // a pixel nothing covers, and a perspective plane's zero (whose reciprocal the lists
    // skip) gives an infinity the range clips.
    const DepthClip clip{grid.nearClip, grid.farClip, grid.perspective};
    if (!(clip.farClip > 0.0) || !std::isfinite(clip.farClip) || !std::isfinite(clip.nearClip)) return false;
    x0 = tile.x0;
    y0 = tile.y0;
    stride = tile.x1 - tile.x0 + 1;
    const size_t cells = static_cast<size_t>(stride) * static_cast<size_t>(tile.y1 - tile.y0 + 1);
    constexpr float kNone = std::numeric_limits<float>::infinity();
    // Spare cells after the last, which a row's last group of four columns may reach.
    front.assign(cells + 3, kNone);
    behind.assign(cells + 3, kNone);
    spanLeft.resize(static_cast<size_t>(tile.y1 - tile.y0 + 1));
    spanRight.resize(spanLeft.size());
    rows.clear();
    columns.clear();
    for (int32_t t = 0; t < tile.TriangleCount(); ++t) {
        // Planes within this bound cannot overflow over a tile's coordinates: no depth is
        // then a sum of opposite infinities.
        const double* plane = tile.Face(t).depthPlane;
        if (!(std::max({std::fabs(plane[0]), std::fabs(plane[1]), std::fabs(plane[2])}) < 1e300)) return false;
        FindRows(tile, t);
    }
#if defined(__SSE2__)
    if (kFourWideDoubles) return SweepDepthsFourWide(tile, clip);
#endif
    return SweepDepths<SweepNearestRow, SweepSeparatedRow>(tile, clip);
}

// Writes pixels of a row of the context's tile (prepared, with its fragment lists) from
// its lists, up to lastColumn; with transparent shadows each pixel's first shaded surface
// and its alpha. Returns the first and last column with a midpoint depth (-1 for none).
static std::pair<int32_t, int32_t> WriteListedRow(TileShadingContext& context, PointerArray& exclusion, ShadowMap& map,
                                                  int32_t row, int32_t lastColumn, bool transparent) {
    ScreenTile& tile = *context.tile;
    int32_t depthFirst = -1;
    int32_t depthLast = -1;
    for (int32_t x = tile.x0; x <= lastColumn; ++x) {
        float* pixel = map.PixelAt(x, row);
        float depth = 0.0f;
        float lone = 0.0f;
        float alpha = 1.0f;
        const int32_t head = tile.HeadAt(x, row);
        int32_t code = -1;
        if (transparent) {
            const int32_t root = tile.GatherPixel(x, row, context.nodes);
            if (root >= 0) {
                double holdout = 0.0;
                bool shaded = false;
                exclusion.Resize(0);
                alpha = ShadeFragmentTree(context, root, holdout, shaded, &code, 0, exclusion).alpha;
            }
        }
        int32_t first = head;
        if (transparent) {
            while (first >= 0 && tile.Record(first).code != code) first = tile.Record(first).next;
            if (first < 0 || tile.Record(first).next < 0) {
                pixel[0] = pixel[1] = pixel[2] = pixel[3] = 0.0f;
                continue;
            }
        }
        // The first surface's depth goes to green: whatever lies behind it is shadowed, also
        // where the light sees it alone (an open floor lit from below) or where the second
        // surface lies far behind what a lookup at a silhouette tests.
        if (first >= 0 && !transparent) lone = tile.Record(first).depth;
        if (first >= 0 && tile.Record(first).next >= 0) {
            const float front = tile.Record(first).depth;
            depth = transparent ? front + 1.0f : 0.0f;
            for (int32_t r = tile.Record(first).next; r >= 0; r = tile.Record(r).next) {
                if (tile.Record(r).depth >= front + kSurfaceSeparation) {
                    depth = (front + tile.Record(r).depth) / 2.0f;
                    break;
                }
            }
        }
        pixel[0] = depth;
        pixel[1] = lone;
        pixel[2] = 0.0f;
        pixel[3] = alpha;
        if (alpha < 1.0f) map.SetPartialAlpha();
        if (depth > 0.0f) {
            if (depthFirst < 0) depthFirst = x;
            depthLast = x;
        }
    }
    return {depthFirst, depthLast};
}

// Two 64-bit hashes, each word mixed into both by different multipliers and shifts, fed
// the bits of doubles: a pass's triangles summed up in 16 bytes instead of 72 a triangle,
// which a long text's shadow pass held beside its grid and its map through the frame.
namespace {
struct InputsDigest {
    uint64_t a = 0x9E3779B97F4A7C15u;
    uint64_t b = 0xC2B2AE3D27D4EB4Fu;
    void Add(const double* values, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            uint64_t word = 0;
            std::memcpy(&word, values + i, sizeof word);
            a = (a ^ word) * 0xFF51AFD7ED558CCDu;
            a ^= a >> 33;
            b = (b + word) * 0xC4CEB9FE1A85EC53u;
            b ^= b >> 29;
        }
    }
};
}  // namespace

// What an opaque pass without fragment lists renders the map from, to be compared bit for
// bit: the map's size and filter (which its summary and the pad of its written bounds
// follow), the grid's size and clip range, and the digest of every non-empty tile's
// triangles, their corners and depth planes (all the depth sweeps read). Passes with the
// same inputs write the same pixels and summary.
static std::vector<double> DepthPassInputs(const ScreenTileGrid& grid, const ShadowMap& map) {
    static_assert(sizeof(ScreenTriangle) == 6 * sizeof(double), "a triangle is its six coordinates");
    std::vector<double> inputs{static_cast<double>(map.GetWidth()),
                               static_cast<double>(map.GetHeight()),
                               static_cast<double>(map.FilterSize()),
                               map.FilterStep(),
                               map.FilterReach(),
                               map.SoftStep(),
                               static_cast<double>(map.SoftWeights().size()),
                               static_cast<double>(grid.widthN),
                               static_cast<double>(grid.heightN),
                               grid.nearClip,
                               grid.farClip,
                               grid.perspective ? 1.0 : 0.0,
                               static_cast<double>(grid.AllTileCount())};
    InputsDigest digest;
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        const int32_t index = grid.nonEmpty[static_cast<size_t>(i)];
        const ScreenTile& tile = *grid.TileAt(index);
        const int32_t triangles = tile.TriangleCount();
        const double counts[2] = {static_cast<double>(index), static_cast<double>(triangles)};
        digest.Add(counts, 2);
        // Each triangle's corners and depth plane.
        for (int32_t t = 0; t < triangles; ++t) {
            const BucketedTriangle& bucketed = tile.Bucketed(t);
            double values[9];
            std::memcpy(values, &bucketed.triangle, sizeof(ScreenTriangle));
            std::memcpy(values + 6, bucketed.face.depthPlane, 3 * sizeof(double));
            digest.Add(values, 9);
        }
    }
    // The digest's bits, kept in doubles as they are (compared bit for bit, never as numbers).
    double words[2];
    std::memcpy(&words[0], &digest.a, sizeof digest.a);
    std::memcpy(&words[1], &digest.b, sizeof digest.b);
    inputs.insert(inputs.end(), std::begin(words), std::end(words));
    return inputs;
}

static bool SameInputs(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Renders the map's pixels of the grid's band: clears and summarises its empty tiles, then
// writes the rows of its other tiles from their depths (`pairs`), or from their fragment
// lists where the depths do not make them, which empties `inputs`. -1 when the progress
// service asked to stop.
static int RenderShadowBand(ScreenTileGrid& grid, ShadowMap& map, TileShadingContext& context, PointerArray& exclusion,
                            DepthPairTile& pairs, bool depthsOnly, bool transparent, std::vector<double>& inputs) {
    const int32_t width = map.GetWidth();
    const int32_t height = map.GetHeight();
    // The image is not cleared beforehand: the tiles with triangles write each of their
    // pixels below, the empty ones are cleared here. Each tile is summarised as soon as it
    // is written (tiles start on summary block corners). Tiles lie column after column.
    const int32_t lastRow = std::min(grid.bandLastRow, grid.rows - 1);
    for (int32_t t = 0; t < grid.AllTileCount(); ++t) {
        const ScreenTile* tile = grid.TileAt(t);
        const int32_t row = t % std::max(grid.rows, 1);
        if (tile == nullptr || !tile->IsEmpty() || row < grid.bandFirstRow || row > lastRow) continue;
        const int32_t x1 = std::min(tile->x1, width - 1);
        const int32_t y1 = std::min(tile->y1, height - 1);
        map.ClearRect(tile->x0, x1, tile->y0, y1);
        map.SummariseRect(tile->x0, x1, tile->y0, y1);
    }
    for (int32_t i = 0; i < grid.TileCount(); ++i) {
        const auto [done, total] = grid.PassProgress(i);
        ScreenTile* listed = nullptr;
        if (!depthsOnly || !pairs.Rasterise(grid, *grid.TileAt(grid.nonEmpty[static_cast<size_t>(i)]))) {
            // Rendered from more than the triangles' depths.
            inputs.clear();
            listed = &grid.TakeTile(i);
            context.tile = listed;
            if (transparent) context.PrepareTriangles();
        }
        const ScreenTile& tile = *grid.TileAt(grid.nonEmpty[static_cast<size_t>(i)]);
        for (int32_t row = tile.y0; row <= std::min(tile.y1, height - 1); ++row) {
            if (ReportProgress(done, total) != 0) return -1;
            // The row's first and last pixel with a depth, for the written bounds.
            const int32_t lastColumn = std::min(tile.x1, width - 1);
            const auto [depthFirst, depthLast] =
                listed == nullptr ? map.WriteDepthRow(row, tile.x0, lastColumn, pairs.NearestDepths(row),
                                                      pairs.SeparatedDepths(row))
                                  : WriteListedRow(context, exclusion, map, row, lastColumn, transparent);
            if (depthFirst >= 0) {
                map.WidenPixelBounds(depthFirst, row);
                map.WidenPixelBounds(depthLast, row);
            }
        }
        // The depth rows summarised themselves as they were written.
        if (listed != nullptr)
            map.SummariseRect(tile.x0, std::min(tile.x1, width - 1), tile.y0, std::min(tile.y1, height - 1));
        grid.ReleaseTile(i);
        if (ReportProgress(done, total) != 0) return -1;
    }
    return 0;
}

// One shadow pass: the light camera's grid, rasterised at one sample per pixel; every
// pixel gets the midpoint depth of its first two surfaces. A map made without its image
// (`ShadowMap::ImageStart::Deferred`) takes over what `kept` rendered when the pass's inputs
// are the ones it was rendered from, and otherwise gets its image here.
static int RenderShadowJob(SceneX& scene, ShadowMap& map, const ViewRenderState& callerState, FragmentShader& shader,
                           ShadowMap::Rendered kept) {
    ViewRenderState state;
    state.isFinal = true;
    // The map's own size: a soft map may be smaller than the state asks.
    state.viewportWidth = state.outputWidth = map.GetWidth();
    state.viewportHeight = state.outputHeight = map.GetHeight();
    state.antiAliasLevel = 1;
    state.partialTransparency = false;
    state.cropEnabled = false;
    state.occlusionMode = callerState.occlusionMode;
    state.occlusionRayCount = callerState.occlusionRayCount;
    state.occlusionDistance = callerState.occlusionDistance;
    state.occlusionDarkness = callerState.occlusionDarkness;
    const bool transparent = ShadowSettings().shadowsHaveTransparency;

    const int32_t width = map.GetWidth();
    const int32_t height = map.GetHeight();
    ScreenTileGrid grid;
    // Opaque shadows of a scene of many faces are bucketed and rendered band by band of
    // tile rows, as the camera pass is. Transparent ones shade each tile's lists, for which
    // the shader is prepared with every object the pass projects at once.
    if (!transparent) grid.bandCount = PassBandCount(scene, state);
    PointerArray projected{10};
    if (map.LightCamera() == nullptr ||
        !BuildScreenTiles(grid, scene, state, *map.LightCamera(), !transparent, shader, &projected)) {
        kept = {};
        map.MakeImage();
        map.ClearRect(0, width - 1, 0, height - 1);
        return 0;
    }
    shader.PrepareObjects(reinterpret_cast<Object* const*>(projected.Data()), projected.Count());
    // Opaque shadows need only depths: without edge-drawing materials, whose faces cover
    // what their outlines say, and without opacity flags (an opaque face in a list cuts off
    // what lies behind it, which the depth sweeps do not model), a tile's depths come
    // without fragment lists.
    const bool depthsOnly = !transparent && grid.edgeStyles.empty() && !grid.transparencyFlags;
    // A pass in several bands holds one band's triangles at a time: what it renders from is
    // known only once it has rendered, too late to take a kept map over, so it keeps none.
    const bool banded = grid.bandLastRow < grid.rows - 1;
    map.SetRenderedInBands(banded);
    std::vector<double> inputs;
    if (depthsOnly && !banded) {
        inputs = DepthPassInputs(grid, map);
        if (kept.HasImage() && SameInputs(inputs, kept.passInputs)) {
            map.AdoptRendered(std::move(kept));
            return ReportProgress(grid.TileCount(), grid.TileCount()) != 0 ? -1 : 0;
        }
    }
    // Its images go back to the spares, which the map's are taken from.
    kept = {};
    map.MakeImage();
    map.BeginSummary();
    TileShadingContext context;
    context.scene = &scene;
    context.state = &state;
    context.shader = &shader;
    context.eye = map.LightCamera()->GetWorldMatrix().Translation();
    context.shadowPass = true;
    PointerArray exclusion{10};
    DepthPairTile pairs;
    do {
        if (RenderShadowBand(grid, map, context, exclusion, pairs, depthsOnly, transparent, inputs) != 0) {
            map.DiscardSummary();
            return -1;
        }
    } while (BucketNextBand(grid, scene, state, shader));
    map.FinishSummary();
    const double pad = std::max(map.FilterSize() * map.FilterStep(), std::ceil(map.FilterReach()) + 1.0);
    if (map.pixelBounds[0] <= map.pixelBounds[1]) {
        map.pixelBounds[0] -= pad;
        map.pixelBounds[1] += pad;
        map.pixelBounds[2] -= pad;
        map.pixelBounds[3] += pad;
    }
    map.SetPassInputs(std::move(inputs));
    return 0;
}

std::unique_ptr<ShadowMap> RenderLightShadowImage(SceneX& scene, LightX& light, const ViewRenderState& state,
                                                  FragmentShader& shader, bool& aborted, Camera* view) {
    aborted = false;
    const LightType type = light.GetLightType();
    if (type != LightType::Directional && type != LightType::Spot) return nullptr;
    const int32_t side = std::clamp(state.shadowMapSize, 1, 4096);
    std::unique_ptr<ShadowMap> map;
    {
        // The corners of every object's box a view sees (megabytes for a long text) go once
        // the map has been aimed, before its pass.
        std::vector<Point3> focus;
        if (view != nullptr) focus = ViewedSceneRegion(scene, state, *view);
        map = std::make_unique<ShadowMap>(light, side, side, -1, false, focus, ShadowMap::ImageStart::Deferred);
    }
    aborted = RenderShadowJob(scene, *map, state, shader, ShadowMap::TakeKept(light)) != 0;
    return map;
}
