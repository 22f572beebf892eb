#include "render/ScreenTile.h"

#include "render/ScreenTileGrid.h"

#include "foundation/CpuFeatures.h"

#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

// The integer part of v, held inside [lo, hi] before conversion: spans start at ±1e20 and
// corners may be huge, so the double is clamped first.
[[gnu::always_inline]] static inline int32_t FloorClamped(double v, int32_t lo, int32_t hi) {
    if (!(v > static_cast<double>(lo))) return lo;
    if (!(v < static_cast<double>(hi))) return hi;
    // floor(v), from the truncation: one below it where that rounded a negative v up.
    const int32_t truncated = static_cast<int32_t>(v);
    return truncated - (static_cast<double>(truncated) > v ? 1 : 0);
}

bool EdgeCapsule::Contains(double x, double y) const {
    const double along = (x - sx) * dx + (y - sy) * dy;
    if (along < -r || along > length + r) return false;
    const double across = (x - sx) * (-dy) + (y - sy) * dx;
    if (std::fabs(across) > r) return false;
    if (along >= 0.0 && along <= length) return true;
    const double room = r * r - across * across;
    return along * along <= room || (along - length) * (along - length) <= room;
}

bool CapsuleMissesPolygon(const EdgeCapsule& capsule, const double* xs, const double* ys, int32_t count) {
    if (count <= 0) return true;
    bool before = true, after = true, below = true, above = true;
    for (int32_t i = 0; i < count; ++i) {
        const double along = (xs[i] - capsule.sx) * capsule.dx + (ys[i] - capsule.sy) * capsule.dy;
        const double across = (xs[i] - capsule.sx) * (-capsule.dy) + (ys[i] - capsule.sy) * capsule.dx;
        before = before && along < -capsule.r;
        after = after && along > capsule.length + capsule.r;
        below = below && across < -capsule.r;
        above = above && across > capsule.r;
    }
    return before || after || below || above;
}

int32_t BucketedTriangleStore::Add(const ScreenTriangle& triangle, const FaceRecord& face) {
    assert(count < INT32_MAX && "a triangle index fits");
    const size_t block = static_cast<size_t>(count >> kBlockBits);
    if (block == blocks.size()) blocks.emplace_back().reserve(kBlockSize);
    blocks[block].push_back({triangle, face});
    return count++;
}

void BucketedTriangleStore::Clear() {
    blocks.clear();
    blocks.shrink_to_fit();
    count = 0;
}

ScreenTile::ScreenTile(ScreenTileGrid& grid, int32_t x0, int32_t x1, int32_t y0, int32_t y1)
    : x0(x0), x1(x1), y0(y0), y1(y1), grid(&grid), store(&grid.triangleStore) {}

void ScreenTile::AddTriangle(const ScreenTriangle& triangle, const FaceRecord& face, const AttributePlanes* attributes,
                             int32_t styleIndex, int32_t edgeFirst, int32_t edgeCount) {
    AddStoredTriangle(store->Add(triangle, face), attributes, styleIndex, edgeFirst, edgeCount);
}

void ScreenTile::AddStoredTriangle(int32_t stored, const AttributePlanes* attributes, int32_t styleIndex,
                                   int32_t edgeFirst, int32_t edgeCount) {
    const int32_t t = TriangleCount();
    entries.push_back(stored);
    if (styleIndex >= 0) lineEdges.push_back({t, {styleIndex, edgeFirst, edgeCount}});
    // Shadow passes read no planes; a camera pass's are nearly always the ones the
    // corners give, bit for bit, and are worked out again when the tile is prepared.
    if (grid->shadowPass) return;
    const AttributePlanes given = attributes != nullptr ? *attributes : AttributePlanes{};
    AttributePlanes derived;
    if (!DerivePlanes(t, derived) || std::memcmp(&derived, &given, sizeof given) != 0)
        keptPlanes.push_back({t, given});
}

ScreenTile::TriangleEdges ScreenTile::EdgesOf(int32_t t) const {
    const auto at = std::lower_bound(lineEdges.begin(), lineEdges.end(), t,
                                     [](const Sparse<TriangleEdges>& e, int32_t key) { return e.triangle < key; });
    return at != lineEdges.end() && at->triangle == t ? at->value : TriangleEdges{};
}

bool ScreenTile::DerivePlanes(int32_t t, AttributePlanes& out) const {
    const BucketedTriangle& stored = Bucketed(t);
    const ScreenTriangle& tri = stored.triangle;
    const ScreenPoint p0{tri.x[0], tri.y[0], 0.0};
    const ScreenPoint p1{tri.x[1], tri.y[1], 0.0};
    const ScreenPoint p2{tri.x[2], tri.y[2], 0.0};
    return ComputeAttributePlanes(p0, p1, p2, grid->perspective ? stored.face.depthPlane : nullptr,
                                  out);
}

void ScreenTile::PreparePlanes() {
    const size_t count = entries.size();
    planes.resize(count);
    auto kept = keptPlanes.begin();
    for (size_t t = 0; t < count; ++t) {
        PreparedPlanes& prepared = planes[t];
        std::memcpy(prepared.depth, Bucketed(static_cast<int32_t>(t)).face.depthPlane, sizeof prepared.depth);
        // Shadow passes read no attribute planes.
        if (grid->shadowPass) {
            prepared.attributes = AttributePlanes{};
        } else if (kept != keptPlanes.end() && kept->triangle == static_cast<int32_t>(t)) {
            prepared.attributes = (kept++)->value;
        } else if (!DerivePlanes(static_cast<int32_t>(t), prepared.attributes)) {
            prepared.attributes = AttributePlanes{};
        }
    }
}

inline int32_t ScreenTile::NewRecord(const FragmentRecord& kind, float depth, int32_t next) {
    work->records.push_back(kind);
    work->records.back().depth = depth;
    work->records.back().next = next;
    return static_cast<int32_t>(work->records.size() - 1);
}

inline void ScreenTile::SetRecord(int32_t index, const FragmentRecord& kind, float depth, int32_t next) {
    FragmentRecord& record = work->records[index];
    record = kind;
    record.depth = depth;
    record.next = next;
}

void ScreenTile::Prepare(FragmentScratch* shared) {
    work = shared != nullptr ? shared : &ownScratch;
    const size_t cells = static_cast<size_t>(x1 - x0 + 1) * static_cast<size_t>(y1 - y0 + 1);
    // The heads the tile before wrote fall below the new base; the heads are cleared only
    // when the base would grow too large.
    const int64_t base = int64_t{work->headBase} + static_cast<int64_t>(work->records.size());
    if (base > INT32_MAX / 2) {
        work->heads.assign(cells, -1);
        work->headBase = 0;
    } else {
        if (work->heads.size() < cells) work->heads.resize(cells, -1);
        work->headBase = static_cast<int32_t>(base);
    }
    // The first record of every list sits at its subpixel's index; shrinking keeps those
    // slots' memory, and the marks say which of them hold a list.
    work->records.reserve(cells + cells / 4);
    work->records.resize(cells);
    // Triangle indices name other planes in another tile.
    work->rightCorners = FragmentScratch::SharedCorners{};
    work->spanLeft.assign(static_cast<size_t>(y1 - y0 + 1), 1e20);
    work->spanRight.assign(static_cast<size_t>(y1 - y0 + 1), -1e20);
    PreparePlanes();
    for (int32_t t = 0; t < TriangleCount(); ++t) RasteriseTriangle(t);
}

#if defined(__SSE2__)
namespace {
/// The codes and links of four records side by side, one a lane.
struct RecordWords {
    __m128i codes;
    __m128i links;
};
}  // namespace

static inline RecordWords FourRecordWords(const FragmentRecord* records) {
    static_assert(offsetof(FragmentRecord, code) == 0 && offsetof(FragmentRecord, next) == 8,
                  "a record's code is its first word, its link its third");
    const auto* at = reinterpret_cast<const __m128i*>(records);
    // Each record's words: code, depth, link, opacity.
    const __m128i r0 = _mm_loadu_si128(at), r1 = _mm_loadu_si128(at + 1);
    const __m128i r2 = _mm_loadu_si128(at + 2), r3 = _mm_loadu_si128(at + 3);
    const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
    return {_mm_unpacklo_epi64(low01, low23), _mm_unpacklo_epi64(high01, high23)};
}
#endif

void ScreenTile::InsertAt(int32_t cell, const FragmentRecord& kind, float depth) {
    if (grid->farClip > 0.0 && (depth < grid->nearClip || depth > grid->farClip)) return;
    assert(cell >= 0 && static_cast<size_t>(cell) < work->heads.size() && "fragment inside its tile");
    int32_t& mark = work->heads[static_cast<size_t>(cell)];
    if (mark < work->headBase) {
        mark = work->headBase;
        SetRecord(cell, kind, depth, -1);
        return;
    }
    LinkBehindHead(cell, kind, depth);
}

void ScreenTile::LinkBehindHead(int32_t cell, const FragmentRecord& kind, float depth) {
    FragmentRecord& head = work->records[static_cast<size_t>(cell)];
    if (depth < head.depth) {
        if (kind.opaque != 0) {
            SetRecord(cell, kind, depth, -1);
            return;
        }
        // The head stays in its subpixel's slot: the old front moves behind it.
        const FragmentRecord front = head;
        const int32_t moved = NewRecord(front, front.depth, front.next);
        SetRecord(cell, kind, depth, moved);
        return;
    }
    if (head.opaque != 0) return;
    int32_t previous = cell;
    int32_t current = head.next;
    while (current >= 0) {
        if (depth < work->records[current].depth) {
            if (kind.opaque != 0) {
                SetRecord(current, kind, depth, -1);
                return;
            }
            const int32_t added = NewRecord(kind, depth, current);
            work->records[previous].next = added;
            return;
        }
        if (work->records[current].opaque != 0) return;
        previous = current;
        current = work->records[current].next;
    }
    const int32_t added = NewRecord(kind, depth, -1);
    work->records[previous].next = added;
}

namespace {
/// A triangle's edges as its span rows meet them: each edge that is not level, in corner
/// order, from its lower end (xa, ya) with its slope, and the tile rows whose centre line
/// it crosses.
struct SpanEdges {
    int32_t count = 0;
    double xa[3], ya[3], slope[3];
    int32_t first[3], last[3];
};
}  // namespace

// The tile rows y0..y1 whose centre lines the triangle's corners span (first > last for
// none) and, when there are any, its edges over them.
static ScreenTile::RowRange SpanRows(const ScreenTriangle& tri, int32_t y0, int32_t y1, SpanEdges& edges) {
    const double ymin = std::min({tri.y[0], tri.y[1], tri.y[2]});
    const double ymax = std::max({tri.y[0], tri.y[1], tri.y[2]});
    const int32_t ylo = std::max(y0, FloorClamped(ymin + 0.5, y0 - 1, y1 + 1));
    const int32_t yhi = std::min(y1, FloorClamped(ymax - 0.5, y0 - 1, y1 + 1));
    if (ylo > yhi) return {};
    for (int e = 0; e < 3; ++e) {
        double xa = tri.x[e], ya = tri.y[e];
        double xb = tri.x[(e + 1) % 3], yb = tri.y[(e + 1) % 3];
        if (ya == yb) continue;
        if (ya > yb) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const int32_t k = edges.count++;
        edges.xa[k] = xa;
        edges.ya[k] = ya;
        edges.slope[k] = (xb - xa) / (yb - ya);
        edges.first[k] = std::max(ylo, FloorClamped(ya + 0.5, y0 - 1, y1 + 1));
        edges.last[k] = std::min(yhi, FloorClamped(yb - 0.5, y0 - 1, y1 + 1));
    }
    return {ylo, yhi};
}

// Where edge k of `edges` crosses the centre line of row r.
static inline double EdgeAtRow(const SpanEdges& edges, int32_t k, int32_t r) {
    return edges.xa[k] + (r + 0.5 - edges.ya[k]) * edges.slope[k];
}

ScreenTile::RowRange ScreenTile::FindSpans(const ScreenTriangle& tri, double* spanLeft, double* spanRight) const {
    SpanEdges edges;
    const RowRange rows = SpanRows(tri, y0, y1, edges);
    for (int32_t r = rows.first; r <= rows.last; ++r) {
        spanLeft[r - y0] = 1e20;
        spanRight[r - y0] = -1e20;
    }
    for (int32_t k = 0; k < edges.count; ++k) {
        for (int32_t r = edges.first[k]; r <= edges.last[k]; ++r) {
            const double x = EdgeAtRow(edges, k, r);
            spanLeft[r - y0] = std::min(spanLeft[r - y0], x);
            spanRight[r - y0] = std::max(spanRight[r - y0], x);
        }
    }
    return rows;
}

// `ScreenTile::SpanColumns` for a tile of columns x0..x1; always inlined, so that the
// rasteriser's four-wide rows take it without a call (which spills its vector registers).
[[gnu::always_inline]] static inline std::pair<int32_t, int32_t> ColumnsInSpan(double left, double right,
                                                                               int32_t x0, int32_t x1) {
    return {std::max(x0, FloorClamped(left + 0.5, x0 - 1, x1 + 1)), std::min(x1, FloorClamped(right - 0.5, x0 - 1, x1 + 1))};
}

std::pair<int32_t, int32_t> ScreenTile::SpanColumns(double left, double right) const {
    return ColumnsInSpan(left, right, x0, x1);
}

bool ScreenTile::CoversSubpixelCentre(const ScreenTriangle& triangle) const {
    // Row by row, each row's span as `FindSpans` finds it (its edges met in the same
    // order), up to the first row whose span holds a subpixel centre.
    SpanEdges edges;
    const RowRange rows = SpanRows(triangle, y0, y1, edges);
    for (int32_t r = rows.first; r <= rows.last; ++r) {
        double left = 1e20, right = -1e20;
        for (int32_t k = 0; k < edges.count; ++k) {
            if (r < edges.first[k] || r > edges.last[k]) continue;
            const double x = EdgeAtRow(edges, k, r);
            left = std::min(left, x);
            right = std::max(right, x);
        }
        const auto [first, last] = ColumnsInSpan(left, right, x0, x1);
        if (first <= last) return true;
    }
    return false;
}

namespace {
/// How a span's depths are taken: reciprocals of the plane's values in perspective views,
/// and kept between the clip distances when there is a far clip.
struct SpanView {
    bool perspective;
    bool clipped;
    double nearClip;
    double farClip;
};
}  // namespace

// The depth at the centre of subpixel column x of the plane a * x + rowDepth + c (added in
// that order); false where the subpixel takes no fragment: its plane value is 0
// (perspective views, where the depth is the value's reciprocal) or, with a far clip, its
// depth lies outside the clip distances (a depth that is not a number is kept).
static inline bool SpanDepth(double a, double rowDepth, double c, int32_t x, const SpanView& view, float& outDepth) {
    const double value = a * (x + 0.5) + rowDepth + c;
    if (view.perspective && value == 0.0) return false;
    outDepth = static_cast<float>(view.perspective ? 1.0 / value : value);
    return !(view.clipped && (outDepth < view.nearClip || outDepth > view.farClip));
}

#if defined(__SSE2__)
// Starts the lists of four cells side by side with the face's fragments at four depths:
// their marks, and each record whole, its code and depth, then the link and opacity.
[[gnu::always_inline]] static inline void StartFourLists(int32_t* marks, FragmentRecord* records,
                                                         __m128i baseLanes, __m128 codes, __m128 depth,
                                                         __m128i backs) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(marks), baseLanes);
    const __m128i fronts01 = _mm_castps_si128(_mm_unpacklo_ps(codes, depth));
    const __m128i fronts23 = _mm_castps_si128(_mm_unpackhi_ps(codes, depth));
    auto* at = reinterpret_cast<__m128i*>(records);
    _mm_storeu_si128(at, _mm_unpacklo_epi64(fronts01, backs));
    _mm_storeu_si128(at + 1, _mm_unpackhi_epi64(fronts01, backs));
    _mm_storeu_si128(at + 2, _mm_unpacklo_epi64(fronts23, backs));
    _mm_storeu_si128(at + 3, _mm_unpackhi_epi64(fronts23, backs));
}

// Which of four cells side by side (their marks from `marks` on) hold no list this tile
// (bits 0 to 3).
[[gnu::always_inline]] static inline int FreshLanes(const int32_t* marks, __m128i baseLanes) {
    const __m128i lanes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(marks));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmplt_epi32(lanes, baseLanes)));
}

namespace {
/// A face's span rows as the rasteriser writes them four subpixels at a time: the rows
/// (`FindSpans`' spans of the tile), the depth plane, the clip distances as the floats the
/// depths compare with, the face's record words and where the tile's lists are (how depths
/// are taken and whether they are clipped is the pass's choice, `FreshQuadsFor`).
struct QuadRows {
    const ScreenTile* tile;
    const double* spanLeft;
    const double* spanRight;
    int32_t lastRow;
    int32_t rowCells;
    /// The depth plane a x + b y + c.
    double a, b, c;
    float nearFloat;
    float farFloat;
    int32_t code;
    uint64_t back;
    int32_t base;
    int32_t* marks;
    FragmentRecord* records;
};

/// Where a pass over a face's rows goes on: a row, and a column of it or the row's start.
struct QuadCursor {
    static constexpr int32_t kRowStart = INT32_MIN;
    int32_t row;
    int32_t x = kRowStart;
};

/// The quads of subpixels a four-wide pass leaves to be placed one by one: each one's first
/// cell, which of its subpixels take no fragment (bits 0 to 3; also those past its row's
/// span) and their depths.
struct LeftQuads {
    static constexpr int32_t kMax = 32;
    int32_t count = 0;
    int32_t cell[kMax];
    int dropped[kMax];
    alignas(16) float depths[kMax][4];
};
}  // namespace

// Which of four cells whose lists have begun (bits 0 to 3) start with an opaque fragment
// not behind `depth`: a fragment at that depth would be dropped there, as `place` drops it.
__attribute__((target("avx"), always_inline)) static inline int OpaqueFrontsNotBehind(
    const FragmentRecord* records, __m128 depth) {
    const auto* at = reinterpret_cast<const __m128i*>(records);
    // Each record's words: code, depth, link, opacity (its first byte; the rest may hold
    // whatever a copied record's padding held).
    const __m128i r0 = _mm_loadu_si128(at), r1 = _mm_loadu_si128(at + 1);
    const __m128i r2 = _mm_loadu_si128(at + 2), r3 = _mm_loadu_si128(at + 3);
    const __m128i low01 = _mm_unpacklo_epi32(r0, r1), low23 = _mm_unpacklo_epi32(r2, r3);
    const __m128i high01 = _mm_unpackhi_epi32(r0, r1), high23 = _mm_unpackhi_epi32(r2, r3);
    const __m128 fronts = _mm_castsi128_ps(_mm_unpackhi_epi64(low01, low23));
    const __m128i opacity = _mm_and_si128(_mm_unpackhi_epi64(high01, high23), _mm_set1_epi32(0xff));
    // Not dropped: in front (a NaN on either side is not), or behind a front that is not opaque.
    const __m128 kept = _mm_or_ps(_mm_cmplt_ps(depth, fronts),
                                  _mm_castsi128_ps(_mm_cmpeq_epi32(opacity, _mm_setzero_si128())));
    return ~_mm_movemask_ps(kept) & 0xf;
}

// Four subpixels' depths from their depth plane values (`SpanDepth`'s operations, the clip
// as the floats), and which of them take no fragment (bits 0 to 3).
template <bool kPerspective, bool kClipped>
__attribute__((target("avx"), always_inline)) static inline __m128 QuadDepths(__m256d value, __m128 nearFloats,
                                                                             __m128 farFloats, int& dropped) {
    __m128 depth;
    dropped = 0;
    if constexpr (kPerspective) {
        depth = _mm256_cvtpd_ps(_mm256_div_pd(_mm256_set1_pd(1.0), value));
        dropped = _mm256_movemask_pd(_mm256_cmp_pd(value, _mm256_setzero_pd(), _CMP_EQ_OQ));
    } else {
        depth = _mm256_cvtpd_ps(value);
    }
    if constexpr (kClipped)
        dropped |= _mm_movemask_ps(_mm_or_ps(_mm_cmplt_ps(depth, nearFloats), _mm_cmpgt_ps(depth, farFloats)));
    return depth;
}

// The face's quads from the cursor on, row after row, while `left` has room: four
// subpixels' depths in one set of lanes (`QuadDepths`), and where all four take a fragment
// that starts their cells' lists, four marks and four whole records; where none of the
// four takes a fragment or each that does lies behind the opaque front of its cell's list
// (the floor behind the letters), nothing; the other quads, and a row's last quad where
// its span ends inside it, go to `left`. The face's quads are in cells apart, so the ones
// left may be placed after the others. Returns whether the rows are done; otherwise the
// cursor says where to go on (the quad `left` had no room for).
template <bool kPerspective, bool kClipped>
__attribute__((target("avx"))) static bool FreshQuadsFourWide(const QuadRows& rows, QuadCursor& at,
                                                              LeftQuads& left) {
    const __m256d av = _mm256_set1_pd(rows.a), cv = _mm256_set1_pd(rows.c);
    const __m256d four = _mm256_set1_pd(4.0);
    const __m128 codes = _mm_castsi128_ps(_mm_set1_epi32(rows.code));
    const __m128i baseLanes = _mm_set1_epi32(rows.base);
    const __m128 nearFloats = _mm_set1_ps(rows.nearFloat), farFloats = _mm_set1_ps(rows.farFloat);
    const __m128i backs = _mm_set1_epi64x(static_cast<long long>(rows.back));
    // In locals: the stores below may alias anything, which would reload the rows' fields.
    int32_t* const marks = rows.marks;
    FragmentRecord* const records = rows.records;
    const ScreenTile& tile = *rows.tile;
    int32_t leftCount = left.count;
    for (; at.row <= rows.lastRow; ++at.row, at.x = QuadCursor::kRowStart) {
        const int32_t r = at.row;
        const auto [first, last] =
            ColumnsInSpan(rows.spanLeft[r - tile.y0], rows.spanRight[r - tile.y0], tile.x0, tile.x1);
        // The row's part of the depth plane, added in the same order as a * x + b * y + c.
        const __m256d rowv = _mm256_set1_pd(rows.b * (r + 0.5));
        const int32_t rowStart = (r - tile.y0) * rows.rowCells - tile.x0;
        int32_t x = at.x == QuadCursor::kRowStart ? first : at.x;
        // The subpixel centres x + 0.5, exact in doubles.
        __m256d centres = _mm256_setr_pd(x + 0.5, x + 1.5, x + 2.5, x + 3.5);
        for (; x <= last; x += 4, centres = _mm256_add_pd(centres, four)) {
            const __m256d value = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(av, centres), rowv), cv);
            int dropped;
            const __m128 depth = QuadDepths<kPerspective, kClipped>(value, nearFloats, farFloats, dropped);
            const int32_t cell = rowStart + x;
            if (x + 3 <= last) {
                const int fresh = FreshLanes(marks + cell, baseLanes);
                if (dropped == 0 && fresh == 0xf) {
                    StartFourLists(marks + cell, records + cell, baseLanes, codes, depth, backs);
                    continue;
                }
                if (fresh == 0 && (dropped | OpaqueFrontsNotBehind(records + cell, depth)) == 0xf) continue;
            } else {
                // The subpixels past the span's end take nothing.
                dropped |= 0xf & ~((1 << (last - x + 1)) - 1);
            }
            if (leftCount == LeftQuads::kMax) {
                at.x = x;
                left.count = leftCount;
                return false;
            }
            left.cell[leftCount] = cell;
            left.dropped[leftCount] = dropped;
            _mm_store_ps(left.depths[leftCount], depth);
            ++leftCount;
        }
    }
    left.count = leftCount;
    return true;
}

// `FreshQuadsFourWide` for a view's depths and clip.
using FreshQuadsPass = bool (*)(const QuadRows&, QuadCursor&, LeftQuads&);
static FreshQuadsPass FreshQuadsFor(bool perspective, bool clipped) {
    if (perspective) return clipped ? &FreshQuadsFourWide<true, true> : &FreshQuadsFourWide<true, false>;
    return clipped ? &FreshQuadsFourWide<false, true> : &FreshQuadsFourWide<false, false>;
}

static const bool kFourWideDepths = CpuHasAvx();
#endif

void ScreenTile::RasteriseTriangle(int32_t t) {
    const BucketedTriangle& stored = Bucketed(t);
    const FaceRecord& face = stored.face;
    const RowRange rows = FindSpans(stored.triangle, work->spanLeft.data(), work->spanRight.data());
    const int32_t ylo = rows.first;
    const int32_t yhi = rows.last;
    const TriangleEdges edges = EdgesOf(t);
    const EdgeStyle* style = edges.style >= 0 ? &grid->edgeStyles[static_cast<size_t>(edges.style)] : nullptr;
    const bool useEdges = style != nullptr && (style->wireframe || style->hiddenLine || style->hiddenFill);
    // A line reaches past the face it lies on, also past a face too thin to cover a sample.
    if (useEdges) {
        RasteriseWithEdges(t, rows, *style, edges.first, edges.count);
        return;
    }
    if (ylo > yhi) return;

    FragmentRecord faceFragment;
    faceFragment.code = t;
    faceFragment.opaque = (face.flags & FaceRecord::kOpaque) != 0 ? 1 : 0;

    const SpanView view{grid->perspective, grid->farClip > 0.0, grid->nearClip, grid->farClip};
    const double a = face.depthPlane[0], b = face.depthPlane[1], c = face.depthPlane[2];
    const int32_t rowCells = x1 - x0 + 1;
    const int32_t base = work->headBase;
    // The face's record as two words: code and depth, then link and opacity.
    static_assert(offsetof(FragmentRecord, code) == 0 && offsetof(FragmentRecord, depth) == 4 &&
                      offsetof(FragmentRecord, next) == 8,
                  "a record starts with its code and depth, then its link");
    static_assert(offsetof(FragmentRecord, opaque) == 12, "the opacity follows the link");
    unsigned char backBytes[8] = {};
    const int32_t noNext = -1;
    std::memcpy(backBytes, &noNext, sizeof noNext);
    backBytes[offsetof(FragmentRecord, opaque) - 8] = faceFragment.opaque;
    uint64_t back = 0;
    std::memcpy(&back, backBytes, sizeof back);
    // The clip distances as floats that a float depth compares with as with the doubles: a
    // float lies below the near distance exactly when it lies below the least float not
    // below it, and above the far one when above the greatest float not above it.
    float nearFloat = static_cast<float>(view.nearClip);
    if (static_cast<double>(nearFloat) < view.nearClip) nearFloat = std::nextafter(nearFloat, HUGE_VALF);
    float farFloat = static_cast<float>(view.farClip);
    if (static_cast<double>(farFloat) > view.farClip) farFloat = std::nextafter(farFloat, -HUGE_VALF);
    // The tile's arrays in locals: a record's byte field may alias anything, which
    // would reload them after every store.
    int32_t* marks = work->heads.data();
    FragmentRecord* records = work->records.data();
    // The record a fragment starts its cell's list with is written whole: `writeFront`
    // writes its code and depth, then its link and opacity follow.
    auto place = [&](int32_t cell, float depth, auto writeFront) {
        assert(cell >= 0 && static_cast<size_t>(cell) < work->heads.size() && "fragment inside its tile");
        if (marks[cell] < base) {
            marks[cell] = base;
            auto* bytes = reinterpret_cast<unsigned char*>(records + cell);
            writeFront(bytes);
            std::memcpy(bytes + sizeof(uint64_t), &back, sizeof back);
            return;
        }
        // A face behind an opaque one drops here (the floor behind the letters),
        // without the call and the registers it costs.
        if (!(depth < records[cell].depth) && records[cell].opaque != 0) return;
        LinkBehindHead(cell, faceFragment, depth);
        records = work->records.data();  // the pool may have grown
    };
#if defined(__SSE2__)
    // Places a quad's subpixels that take a fragment one by one, as below.
    const auto placeQuad = [&](int32_t cell, int dropped, const float* depths) {
        for (int32_t k = 0; k < 4; ++k) {
            if ((dropped & (1 << k)) != 0) continue;
            const float d = depths[k];
            place(cell + k, d, [&](unsigned char* to) {
                std::memcpy(to, &faceFragment.code, sizeof faceFragment.code);
                std::memcpy(to + offsetof(FragmentRecord, depth), &d, sizeof d);
            });
        }
    };
    if (kFourWideDepths) {
        // Every row in one pass, the quads it leaves placed after it.
        QuadRows quads{this,
                       work->spanLeft.data(),
                       work->spanRight.data(),
                       yhi,
                       rowCells,
                       a,
                       b,
                       c,
                       nearFloat,
                       farFloat,
                       faceFragment.code,
                       back,
                       base,
                       marks,
                       records};
        const FreshQuadsPass freshQuads = FreshQuadsFor(view.perspective, view.clipped);
        for (QuadCursor at{ylo};;) {
            LeftQuads left;
            quads.records = records;
            const bool done = freshQuads(quads, at, left);
            for (int32_t q = 0; q < left.count; ++q) placeQuad(left.cell[q], left.dropped[q], left.depths[q]);
            if (done) return;
        }
    }
#endif
    for (int32_t r = ylo; r <= yhi; ++r) {
        const auto [cFirst, cLast] = SpanColumns(work->spanLeft[r - y0], work->spanRight[r - y0]);
        const double yc = r + 0.5;
        // The row's part of the depth plane, added in the same order as a * x + b * y + c.
        const double rowDepth = b * yc;
        const int32_t rowStart = (r - y0) * rowCells - x0;
        // Most faces draw their interior alone, and most of their fragments start a list:
        // that case is taken here, four or two subpixels at a time where SSE2 is there (their
        // depths worked out in lanes, with the same operations as `SpanDepth`).
        int32_t x = cFirst;
#if defined(__SSE2__)
        const __m128d av = _mm_set1_pd(a), rowv = _mm_set1_pd(rowDepth), cv = _mm_set1_pd(c);
        const __m128d one = _mm_set1_pd(1.0), two = _mm_set1_pd(2.0), four = _mm_set1_pd(4.0),
                      zero = _mm_setzero_pd();
        const __m128d nearv = _mm_set1_pd(view.nearClip), farv = _mm_set1_pd(view.farClip);
        const __m128 codes = _mm_castsi128_ps(_mm_set1_epi32(faceFragment.code));
        // Two subpixels' depths as `SpanDepth` gives them, and which of them take no
        // fragment (bits 0 and 1).
        const auto depthPair = [&](__m128d centres, __m128& outDepth, bool clip) {
            const __m128d value = _mm_add_pd(_mm_add_pd(_mm_mul_pd(av, centres), rowv), cv);
            outDepth = _mm_cvtpd_ps(view.perspective ? _mm_div_pd(one, value) : value);
            __m128d dropped = view.perspective ? _mm_cmpeq_pd(value, zero) : zero;
            if (clip) {
                const __m128d wide = _mm_cvtps_pd(outDepth);
                dropped = _mm_or_pd(dropped, _mm_or_pd(_mm_cmplt_pd(wide, nearv), _mm_cmpgt_pd(wide, farv)));
            }
            return _mm_movemask_pd(dropped);
        };
        // Four subpixels at a time where all four take a fragment that starts their cell's
        // list (most of a face's): four marks and four whole records, each record its code
        // and depth, then the link and opacity.
        const __m128i baseLanes = _mm_set1_epi32(base);
        const __m128 nearFloats = _mm_set1_ps(nearFloat), farFloats = _mm_set1_ps(farFloat);
        const __m128i backs = _mm_set1_epi64x(static_cast<long long>(back));
        __m128d centres = _mm_setr_pd(x + 0.5, x + 1.5);
        for (; x + 3 <= cLast; x += 4, centres = _mm_add_pd(centres, four)) {
            __m128 low, high;
            const int droppedLow = depthPair(centres, low, false);
            int dropped = droppedLow | depthPair(_mm_add_pd(centres, two), high, false) << 2;
            const __m128 depth = _mm_movelh_ps(low, high);
            if (view.clipped)
                dropped |= _mm_movemask_ps(
                    _mm_or_ps(_mm_cmplt_ps(depth, nearFloats), _mm_cmpgt_ps(depth, farFloats)));
            const int32_t cell = rowStart + x;
            const int fresh = FreshLanes(marks + cell, baseLanes);
            if (dropped == 0 && fresh == 0xf) {
                StartFourLists(marks + cell, records + cell, baseLanes, codes, depth, backs);
                continue;
            }
            alignas(16) float depths[4];
            _mm_store_ps(depths, depth);
            placeQuad(cell, dropped, depths);
        }
        for (; x + 1 <= cLast; x += 2, centres = _mm_add_pd(centres, two)) {
            __m128 depth;
            const int mask = depthPair(centres, depth, view.clipped);
            const int32_t cell = rowStart + x;
            // Code and depth of each subpixel side by side: the first pair in the low half.
            const __m128 fronts = _mm_unpacklo_ps(codes, depth);
            if ((mask & 1) == 0)
                place(cell, _mm_cvtss_f32(depth),
                      [fronts](unsigned char* to) { _mm_storel_pi(reinterpret_cast<__m64*>(to), fronts); });
            if ((mask & 2) == 0)
                place(cell + 1, _mm_cvtss_f32(_mm_shuffle_ps(depth, depth, 1)),
                      [fronts](unsigned char* to) { _mm_storeh_pi(reinterpret_cast<__m64*>(to), fronts); });
        }
#endif
        for (; x <= cLast; ++x) {
            float depth = 0.0f;
            if (!SpanDepth(a, rowDepth, c, x, view, depth)) continue;
            place(rowStart + x, depth, [&](unsigned char* to) {
                std::memcpy(to, &faceFragment.code, sizeof faceFragment.code);
                std::memcpy(to + offsetof(FragmentRecord, depth), &depth, sizeof depth);
            });
        }
    }
}

void ScreenTile::RasteriseWithEdges(int32_t t, RowRange rows, const EdgeStyle& style, int32_t edgeFirst,
                                    int32_t edgeCount) {
    const BucketedTriangle& stored = Bucketed(t);
    const FaceRecord& face = stored.face;
    const ScreenTriangle& tri = stored.triangle;
    const bool drawInterior = !(style.wireframe && !style.hiddenLine && !style.hiddenFill);
    FragmentRecord faceFragment;
    faceFragment.code = t;
    faceFragment.opaque = (face.flags & FaceRecord::kOpaque) != 0 ? 1 : 0;
    FragmentRecord fillFragment = faceFragment;
    fillFragment.code = style.hiddenFill ? -t - 2 : -1;
    fillFragment.opaque = 1;

    const EdgeCapsule* capsules = grid->edgeCapsules.data() + edgeFirst;
    const bool perspective = grid->perspective;
    const double a = face.depthPlane[0], b = face.depthPlane[1], c = face.depthPlane[2];
    // The face's box widened by the lines' half width: the cells a capsule of it may cover.
    const double pad = edgeCount > 0 ? style.halfWidth : 0.0;
    const double xmin = std::min({tri.x[0], tri.x[1], tri.x[2]}) - pad;
    const double xmax = std::max({tri.x[0], tri.x[1], tri.x[2]}) + pad;
    const double ymin = std::min({tri.y[0], tri.y[1], tri.y[2]}) - pad;
    const double ymax = std::max({tri.y[0], tri.y[1], tri.y[2]}) + pad;
    const int32_t rowLow = std::max(y0, FloorClamped(ymin + 0.5, y0 - 1, y1 + 1));
    const int32_t rowHigh = std::min(y1, FloorClamped(ymax - 0.5, y0 - 1, y1 + 1));
    const int32_t columnLow = std::max(x0, FloorClamped(xmin + 0.5, x0 - 1, x1 + 1));
    const int32_t columnHigh = std::min(x1, FloorClamped(xmax - 0.5, x0 - 1, x1 + 1));
    const int32_t rowCells = x1 - x0 + 1;
    for (int32_t r = rowLow; r <= rowHigh; ++r) {
        const double yc = r + 0.5;
        const double rowDepth = b * yc;
        const int32_t rowStart = (r - y0) * rowCells - x0;
        std::pair<int32_t, int32_t> span{1, 0};
        if (r >= rows.first && r <= rows.last) span = SpanColumns(work->spanLeft[r - y0], work->spanRight[r - y0]);
        for (int32_t col = columnLow; col <= columnHigh; ++col) {
            const double xc = col + 0.5;
            const bool inside = col >= span.first && col <= span.second;
            const EdgeCapsule* line = nullptr;
            for (int32_t k = 0; k < edgeCount && line == nullptr; ++k)
                if (capsules[k].Contains(xc, yc)) line = &capsules[k];
            const bool onEdge = line != nullptr;
            if (!onEdge && !(inside && drawInterior)) continue;
            double depth = a * xc + rowDepth + c;
            // A line lies at the depth of its nearest point: the face's plane carried across
            // the line runs far in front of it where the eye grazes the face (a wall seen
            // nearly edge-on), and a neighbour's edge across a bend leaves that plane; the
            // hidden edge showed through the face in front of it.
            if (onEdge && line->hasDepths) {
                const double along =
                    std::clamp((xc - line->sx) * line->dx + (yc - line->sy) * line->dy, 0.0, line->length);
                depth = line->startDepth + (line->endDepth - line->startDepth) * (along / line->length);
            }
            if (perspective) {
                // Past the face the plane may run behind the eye: nothing to draw there.
                if (depth == 0.0 || (!inside && !(depth > 0.0))) continue;
                depth = 1.0 / depth;
            }
            InsertAt(rowStart + col, onEdge ? faceFragment : fillFragment, static_cast<float>(depth));
        }
    }
}

void ScreenTile::InsertFragment(int32_t x, int32_t y, const FragmentRecord& fragment) {
    assert(x >= x0 && x <= x1 && y >= y0 && y <= y1 && "fragment inside its tile");
    InsertAt(CellIndex(x, y), fragment, fragment.depth);
}

bool ScreenTile::IsUniformPixel(int32_t px, int32_t py, int32_t& outCode) const {
    const int32_t n = grid->antiAliasLevel;
    const int32_t originX = px * n;
    const int32_t originY = py * n;
    if (!(originX >= x0 && originX + n - 1 <= x1 && originY >= y0 && originY + n - 1 <= y1)) return false;
    const int32_t firstCell = CellIndex(originX, originY);
    const int32_t rowCells = x1 - x0 + 1;
    const int32_t code = work->records[static_cast<size_t>(firstCell)].code;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t rowStart = firstCell + i * rowCells;
        for (int32_t j = 0; j < n; ++j) {
            if (!CellHoldsOnly(rowStart + j, code)) return false;
        }
    }
    outCode = code;
    return true;
}

#if defined(__SSE2__)
// Whether four cells' marks say that their lists begin this tile (the marks from `at` on).
__attribute__((target("avx"), always_inline)) static inline bool FourLive(const int32_t* at, __m128i baseBelow) {
    const __m128i marks = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
    return _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpgt_epi32(marks, baseBelow))) == 0xf;
}

// Four records' words (from `at` on), two records a register, each made to differ from
// `wanted` where they hold it, ORed together lane by lane.
__attribute__((target("avx"), always_inline)) static inline __m256 FourDiffer(const FragmentRecord* at,
                                                                             __m256 wanted) {
    const auto* words = reinterpret_cast<const float*>(at);
    return _mm256_or_ps(_mm256_xor_ps(_mm256_loadu_ps(words), wanted),
                        _mm256_xor_ps(_mm256_loadu_ps(words + 8), wanted));
}

// How many of the first cells, at most `limit`, hold only `code`, as `CellHoldsOnly` tests
// each (`marks` and `records` from the first cell on). Eight cells take one test: a record
// holds the code alone when its code word equals it and its link's sign bit is set, so the
// records' words, each made to differ from those wanted, are ORed together and the bits
// that matter tested once; four, then one at a time, find where a block that fails stops.
__attribute__((target("avx"), always_inline)) static inline int32_t CellsHoldingOnlyAvx(
    const int32_t* marks, const FragmentRecord* records, int32_t base, int32_t code, int32_t limit) {
    static_assert(offsetof(FragmentRecord, code) == 0 && offsetof(FragmentRecord, next) == 8 &&
                      sizeof(FragmentRecord) == 16,
                  "a record's code is its first word, its link its third");
    const __m256 wanted = _mm256_castsi256_ps(_mm256_setr_epi32(code, 0, INT32_MIN, 0, code, 0, INT32_MIN, 0));
    const __m256i tested = _mm256_setr_epi32(-1, 0, INT32_MIN, 0, -1, 0, INT32_MIN, 0);
    const __m128i baseBelow = _mm_set1_epi32(base - 1);
    int32_t count = 0;
    for (; count + 8 <= limit; count += 8) {
        const __m256 differ = _mm256_or_ps(FourDiffer(records + count, wanted), FourDiffer(records + count + 4, wanted));
        if (!(FourLive(marks + count, baseBelow) && FourLive(marks + count + 4, baseBelow)) ||
            !_mm256_testz_si256(_mm256_castps_si256(differ), tested))
            break;
    }
    if (count + 4 <= limit && FourLive(marks + count, baseBelow) &&
        _mm256_testz_si256(_mm256_castps_si256(FourDiffer(records + count, wanted)), tested))
        count += 4;
    for (; count < limit; ++count) {
        const FragmentRecord& record = records[count];
        if (!(marks[count] >= base && record.next < 0 && record.code == code)) break;
    }
    return count;
}

// `UniformRun`'s walk over the n rows of cells from the run's first cell, `cells` of them
// at most in a row: the cells of whole pixels every row holds only `code` in, 0 where the
// first pixel does not.
__attribute__((target("avx"))) static int32_t WholePixelCellsAvx(const int32_t* marks, const FragmentRecord* records,
                                                                 int32_t rowCells, int32_t n, int32_t cells,
                                                                 int32_t base, int32_t code) {
    for (int32_t i = 0; i < n; ++i) {
        const int32_t reached = CellsHoldingOnlyAvx(marks + i * rowCells, records + i * rowCells, base, code, cells);
        if (reached < n) return 0;
        cells = reached - reached % n;
    }
    return cells;
}

static const bool kEightWideHolding = CpuHasAvx();
#endif

int32_t ScreenTile::HoldingOnly(int32_t cell, int32_t limit, int32_t code) const {
    int32_t count = 0;
#if defined(__SSE2__)
    // Four cells at a time, as `CellHoldsOnly` tests each: a list this tile, one record
    // long, of the code.
    const int32_t* heads = work->heads.data();
    const FragmentRecord* records = work->records.data();
    const __m128i baseBelow = _mm_set1_epi32(work->headBase - 1);
    const __m128i codes = _mm_set1_epi32(code);
    for (; count + 4 <= limit; count += 4) {
        const size_t at = static_cast<size_t>(cell + count);
        const RecordWords words = FourRecordWords(records + at);
        const __m128i live = _mm_cmpgt_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(heads + at)), baseBelow);
        const __m128i alone = _mm_cmplt_epi32(words.links, _mm_setzero_si128());
        const __m128i holds = _mm_and_si128(_mm_and_si128(live, alone), _mm_cmpeq_epi32(words.codes, codes));
        const int lanes = _mm_movemask_ps(_mm_castsi128_ps(holds));
        if (lanes != 0xf) return count + std::countr_one(static_cast<unsigned>(lanes));
    }
#endif
    while (count < limit && CellHoldsOnly(cell + count, code)) ++count;
    return count;
}

int32_t ScreenTile::UniformRun(int32_t px, int32_t py, int32_t maxCount, int32_t& outCode) const {
    const int32_t n = grid->antiAliasLevel;
    const int32_t originX = px * n;
    const int32_t originY = py * n;
    if (maxCount <= 0 || !(originX >= x0 && originX + n - 1 <= x1 && originY >= y0 && originY + n - 1 <= y1))
        return 0;
    // Each pixel of the run holds only the code of the first cell in every cell of its n
    // rows (`IsUniformPixel`): each row of cells is walked once, as far as whole pixels
    // reached in the rows before it; the first pixel is uniform when every row reaches past
    // its cells.
    maxCount = std::min(maxCount, (x1 - originX + 1) / n);
    const int32_t rowCells = x1 - x0 + 1;
    const int32_t firstCell = CellIndex(originX, originY);
    const int32_t code = work->records[static_cast<size_t>(firstCell)].code;
    int32_t cells = maxCount * n;
#if defined(__SSE2__)
    if (kEightWideHolding) {
        cells = WholePixelCellsAvx(work->heads.data() + firstCell, work->records.data() + firstCell, rowCells, n,
                                   cells, work->headBase, code);
        if (cells == 0) return 0;
        outCode = code;
        return cells / n;
    }
#endif
    for (int32_t i = 0; i < n; ++i) {
        const int32_t reached = HoldingOnly(firstCell + i * rowCells, cells, code);
        if (reached < n) return 0;
        cells = reached - reached % n;
    }
    outCode = code;
    return cells / n;
}

int32_t ScreenTile::GatherPixel(int32_t px, int32_t py, std::vector<FragmentNode>& nodes) {
    const int32_t n = grid->antiAliasLevel;
    const int32_t originX = px * n;
    const int32_t originY = py * n;
    // Most pixels see one surface in every subpixel and nothing behind it: one node, found
    // from the subpixels' first records alone.
    if (int32_t code = 0; IsUniformPixel(px, py, code)) {
        const double mean = (n - 1) / 2.0;
        // The first node's slot is reused as it stands: FillNode writes every field, and
        // a fresh node would be zeroed first for nothing.
        if (nodes.empty()) {
            nodes.emplace_back();
        } else {
            nodes.resize(1);
        }
        FillNode(nodes[0], code, originX, originY, mean, mean, 1.0);
        return 0;
    }
    return GatherMixedPixel(px, py, nodes);
}

int32_t ScreenTile::GatherMixedPixel(int32_t px, int32_t py, std::vector<FragmentNode>& nodes) {
    const int32_t n = grid->antiAliasLevel;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    const int32_t originX = px * n;
    const int32_t originY = py * n;
    nodes.clear();
    if (const int32_t root = GatherShallowPixel(originX, originY, nodes); root != kNotShallow) return root;

    work->scratchHeads.resize(count);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t x = originX + j;
            const int32_t y = originY + i;
            const int32_t head = (x >= x0 && x <= x1 && y >= y0 && y <= y1) ? HeadOf(CellIndex(x, y)) : -1;
            work->scratchHeads[static_cast<size_t>(i * n + j)] = head;
            size_t length = 0;
            for (int32_t r = head; r >= 0; r = work->records[r].next) {
                if (++length == kMaxListLength) {
                    work->records[r].next = -1;
                    break;
                }
            }
        }
    }
    return BuildFragmentTree(originX, originY, 0, nodes);
}

int32_t ScreenTile::GatherShallowPixel(int32_t originX, int32_t originY, std::vector<FragmentNode>& nodes) {
    const int32_t n = grid->antiAliasLevel;
    if (!(originX >= x0 && originX + n - 1 <= x1 && originY >= y0 && originY + n - 1 <= y1))
        return kNotShallow;
    // The codes in the order the subpixels first show them, with the subpixels each covers
    // and the sums of their rows and columns.
    int32_t codes[2] = {0, 0};
    int32_t covered[2] = {0, 0};
    double sumI[2] = {0.0, 0.0}, sumJ[2] = {0.0, 0.0};
    int32_t distinct = 0;
    const int32_t rowCells = x1 - x0 + 1;
    const int32_t firstCell = CellIndex(originX, originY);
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const int32_t cell = firstCell + i * rowCells + j;
            if (HeadOf(cell) < 0) continue;
            const FragmentRecord& head = work->records[static_cast<size_t>(cell)];
            if (head.next >= 0) return kNotShallow;
            int32_t k = 0;
            if (distinct == 0 || head.code == codes[0]) {
                k = 0;
            } else if (distinct == 1 || head.code == codes[1]) {
                k = 1;
            } else {
                return kNotShallow;
            }
            codes[k] = head.code;
            distinct = std::max(distinct, k + 1);
            ++covered[k];
            sumI[k] += i;
            sumJ[k] += j;
        }
    }
    if (distinct == 0) return -1;
    // `BuildFragmentTree`'s nodes: the first code's node filled first, the second's (the
    // rest of the pixel) appended before it.
    const double count = static_cast<double>(n) * static_cast<double>(n);
    FragmentNode first;
    FillNode(first, codes[0], originX, originY, sumJ[0] / covered[0], sumI[0] / covered[0],
             covered[0] / count);
    if (distinct == 2) {
        nodes.emplace_back();
        FillNode(nodes.back(), codes[1], originX, originY, sumJ[1] / covered[1], sumI[1] / covered[1],
                 covered[1] / count);
        first.other = 0;
    }
    nodes.push_back(first);
    return static_cast<int32_t>(nodes.size() - 1);
}

// The weights of the planes' first and second corner at screen point (x, y).
static inline void PlaneWeights(const AttributePlanes& p, const double* depth, bool perspective, double x, double y,
                                double& outU, double& outV) {
    outU = p.a[0] * x + p.a[1] * y + p.a[2];
    outV = p.b[0] * x + p.b[1] * y + p.b[2];
    if (perspective) {
        const double w = depth[0] * x + depth[1] * y + depth[2];
        if (w != 0.0) {
            outU /= w;
            outV /= w;
        }
    }
}

#if defined(__SSE2__)
// `PlaneWeightsAlongRow` four points at a time; returns where it stopped.
__attribute__((target("avx"))) static int32_t PlaneWeightsFourWide(const AttributePlanes& p,
                                                                   const double* depth, bool perspective,
                                                                   const double* xs, double y, int32_t count,
                                                                   double* outU, double* outV) {
    const __m256d a0 = _mm256_set1_pd(p.a[0]), a2 = _mm256_set1_pd(p.a[2]);
    const __m256d b0 = _mm256_set1_pd(p.b[0]), b2 = _mm256_set1_pd(p.b[2]);
    const __m256d u1 = _mm256_set1_pd(p.a[1] * y), v1 = _mm256_set1_pd(p.b[1] * y);
    const __m256d d0 = _mm256_set1_pd(perspective ? depth[0] : 0.0),
                  d2 = _mm256_set1_pd(perspective ? depth[2] : 0.0);
    const __m256d w1 = _mm256_set1_pd(perspective ? depth[1] * y : 0.0);
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
    int32_t k = 0;
    for (; k + 4 <= count; k += 4) {
        const __m256d x = _mm256_loadu_pd(xs + k);
        __m256d u = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(a0, x), u1), a2);
        __m256d v = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(b0, x), v1), b2);
        if (perspective) {
            const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(d0, x), w1), d2);
            // As below: a lane whose plane is 0 keeps its sum.
            const __m256d nonZero = _mm256_cmp_pd(w, zero, _CMP_NEQ_UQ);
            const __m256d divisor = _mm256_or_pd(_mm256_and_pd(nonZero, w), _mm256_andnot_pd(nonZero, one));
            u = _mm256_div_pd(u, divisor);
            v = _mm256_div_pd(v, divisor);
        }
        _mm256_storeu_pd(outU + k, u);
        _mm256_storeu_pd(outV + k, v);
    }
    return k;
}

// The weights at a pixel's four corners (left, bottom), (left, top), (right, top) and
// (right, bottom) in one set of lanes, with `PlaneWeights`' operations in each.
__attribute__((target("avx"))) static void CornerWeightsFourWide(const AttributePlanes& p,
                                                                 const double* depth, bool perspective,
                                                                 double left, double bottom, double right,
                                                                 double top, double* outU, double* outV) {
    const __m256d x = _mm256_setr_pd(left, left, right, right);
    const __m256d y = _mm256_setr_pd(bottom, top, top, bottom);
    __m256d u = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.a[0]), x), _mm256_mul_pd(_mm256_set1_pd(p.a[1]), y)),
        _mm256_set1_pd(p.a[2]));
    __m256d v = _mm256_add_pd(
        _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(p.b[0]), x), _mm256_mul_pd(_mm256_set1_pd(p.b[1]), y)),
        _mm256_set1_pd(p.b[2]));
    if (perspective) {
        const __m256d w = _mm256_add_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(depth[0]), x),
                                                      _mm256_mul_pd(_mm256_set1_pd(depth[1]), y)),
                                        _mm256_set1_pd(depth[2]));
        const __m256d nonZero = _mm256_cmp_pd(w, _mm256_setzero_pd(), _CMP_NEQ_UQ);
        const __m256d divisor =
            _mm256_or_pd(_mm256_and_pd(nonZero, w), _mm256_andnot_pd(nonZero, _mm256_set1_pd(1.0)));
        u = _mm256_div_pd(u, divisor);
        v = _mm256_div_pd(v, divisor);
    }
    _mm256_storeu_pd(outU, u);
    _mm256_storeu_pd(outV, v);
}

static const bool kFourWidePlanes = CpuHasAvx();
#endif

// The weights at count points (xs[k], y) into outU and outV: PlaneWeights' arithmetic, four
// or two points at a time where AVX or SSE2 is there (the same operations in each lane, so
// the same values). Where AVX is there, the last block of four is worked out whole: xs
// holds points up to `PixelRunWeights::WholeBlocks(count)`, and outU and outV have room
// for them.
static void PlaneWeightsAlongRow(const AttributePlanes& p, const double* depth, bool perspective, const double* xs,
                                 double y, int32_t count, double* outU, double* outV) {
    int32_t k = 0;
#if defined(__SSE2__)
    if (kFourWidePlanes) {
        PlaneWeightsFourWide(p, depth, perspective, xs, y, PixelRunWeights::WholeBlocks(count), outU, outV);
        return;
    }
    const double rowU = p.a[1] * y;
    const double rowV = p.b[1] * y;
    const double rowW = perspective ? depth[1] * y : 0.0;
    const __m128d a0 = _mm_set1_pd(p.a[0]), a2 = _mm_set1_pd(p.a[2]), b0 = _mm_set1_pd(p.b[0]), b2 = _mm_set1_pd(p.b[2]);
    const __m128d u1 = _mm_set1_pd(rowU), v1 = _mm_set1_pd(rowV);
    const __m128d d0 = _mm_set1_pd(perspective ? depth[0] : 0.0), d2 = _mm_set1_pd(perspective ? depth[2] : 0.0);
    const __m128d w1 = _mm_set1_pd(rowW), zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0);
    for (; k + 2 <= count; k += 2) {
        const __m128d x = _mm_loadu_pd(xs + k);
        __m128d u = _mm_add_pd(_mm_add_pd(_mm_mul_pd(a0, x), u1), a2);
        __m128d v = _mm_add_pd(_mm_add_pd(_mm_mul_pd(b0, x), v1), b2);
        if (perspective) {
            const __m128d w = _mm_add_pd(_mm_add_pd(_mm_mul_pd(d0, x), w1), d2);
            // A lane whose plane is 0 keeps its sum: sums are never signalling NaNs, so
            // dividing them by 1 gives them back bit for bit.
            const __m128d nonZero = _mm_cmpneq_pd(w, zero);
            const __m128d divisor = _mm_or_pd(_mm_and_pd(nonZero, w), _mm_andnot_pd(nonZero, one));
            u = _mm_div_pd(u, divisor);
            v = _mm_div_pd(v, divisor);
        }
        _mm_storeu_pd(outU + k, u);
        _mm_storeu_pd(outV + k, v);
    }
#endif
    for (; k < count; ++k) PlaneWeights(p, depth, perspective, xs[k], y, outU[k], outV[k]);
}

void ScreenTile::FillRunWeights(int32_t code, int32_t px, int32_t py, int32_t count, PixelRunWeights& out) const {
    assert(code >= 0 && code < TriangleCount() && "a triangle of the tile");
    assert(count > 0 && count <= PixelRunWeights::kMaxPixels && "a run that fits");
    if (count <= 0) return;
    const int32_t n = grid->antiAliasLevel;
    const PreparedPlanes& prepared = planes[static_cast<size_t>(code)];
    const AttributePlanes& p = prepared.attributes;
    const double* depth = prepared.depth;
    const bool perspective = grid->perspective;
    // The points are FillNode's for a uniform pixel: the mean subpixel centre, and whole
    // subpixel coordinates at the corners, exact as doubles (a pixel's right edge is the
    // same point as its neighbour's left one).
    const double mean = (n - 1) / 2.0;
    const int32_t originY = py * n;
    // Points past the run's end fill the last block of four (`PlaneWeightsAlongRow`).
    double xs[PixelRunWeights::kMaxPoints];
    for (int32_t k = 0; k < PixelRunWeights::WholeBlocks(count); ++k) xs[k] = (px + k) * n + mean + 0.5;
    PlaneWeightsAlongRow(p, depth, perspective, xs, originY + mean + 0.5, count, out.centreU, out.centreV);
    for (int32_t k = 0; k < PixelRunWeights::WholeBlocks(count + 1); ++k) xs[k] = (px + k) * n;
    PlaneWeightsAlongRow(p, depth, perspective, xs, originY, count + 1, out.bottomU, out.bottomV);
    PlaneWeightsAlongRow(p, depth, perspective, xs, originY + static_cast<double>(n), count + 1, out.topU, out.topV);
}

void ScreenTile::FillNode(FragmentNode& node, int32_t code, int32_t originX, int32_t originY, double meanJ, double meanI,
                          double weight) {
    node.code = code;
    node.weight = weight;
    node.other = -1;
    node.behind = -1;
    if (code < 0 || code >= TriangleCount()) {
        node.u = node.v = 0.0;
        for (int c = 0; c < 4; ++c) node.cornerU[c] = node.cornerV[c] = 0.0;
        return;
    }
    const int32_t n = grid->antiAliasLevel;
    const PreparedPlanes& prepared = planes[static_cast<size_t>(code)];
    const AttributePlanes& p = prepared.attributes;
    const double* depth = prepared.depth;
    const bool perspective = grid->perspective;
    auto weights = [&](double x, double y, double& outU, double& outV) {
        PlaneWeights(p, depth, perspective, x, y, outU, outV);
    };
    const double left = originX;
    const double bottom = originY;
    const double right = originX + static_cast<double>(n);
    const double top = originY + static_cast<double>(n);
    weights(originX + meanJ + 0.5, originY + meanI + 0.5, node.u, node.v);
    // Corners (0, 0), (0, n), (n, n), (n, 0) of the pixel; the first two are the last two of
    // the pixel to the left when it was the same triangle's (the same points, so the same
    // values).
#if defined(__SSE2__)
    if (kFourWidePlanes) {
        // All four in one set of lanes, for less than the two a shared pair leaves.
        CornerWeightsFourWide(p, depth, perspective, left, bottom, right, top, node.cornerU, node.cornerV);
        return;
    }
#endif
    FragmentScratch::SharedCorners& shared = work->rightCorners;
    if (shared.code == code && shared.originX == originX && shared.originY == originY) {
        node.cornerU[0] = shared.u[1];
        node.cornerV[0] = shared.v[1];
        node.cornerU[1] = shared.u[0];
        node.cornerV[1] = shared.v[0];
    } else {
        weights(left, bottom, node.cornerU[0], node.cornerV[0]);
        weights(left, top, node.cornerU[1], node.cornerV[1]);
    }
    weights(right, top, node.cornerU[2], node.cornerV[2]);
    weights(right, bottom, node.cornerU[3], node.cornerV[3]);
    shared.code = code;
    shared.originX = originX + n;
    shared.originY = originY;
    shared.u[0] = node.cornerU[2];
    shared.v[0] = node.cornerV[2];
    shared.u[1] = node.cornerU[3];
    shared.v[1] = node.cornerV[3];
}

int32_t ScreenTile::BuildFragmentTree(int32_t originX, int32_t originY, size_t headsAt, std::vector<FragmentNode>& nodes) {
    const int32_t n = grid->antiAliasLevel;
    const size_t count = static_cast<size_t>(n) * static_cast<size_t>(n);
    int32_t code = 0;
    bool found = false;
    for (size_t k = 0; k < count && !found; ++k) {
        const int32_t head = work->scratchHeads[headsAt + k];
        if (head >= 0) {
            code = work->records[head].code;
            found = true;
        }
    }
    if (!found) return -1;

    // The other-lists and behind-lists of this level follow in the scratch list; indices,
    // not pointers, since deeper levels grow it.
    const size_t otherAt = work->scratchHeads.size();
    const size_t behindAt = otherAt + count;
    work->scratchHeads.resize(behindAt + count, -1);
    int32_t covered = 0;
    double sumI = 0.0, sumJ = 0.0;
    bool anyOther = false, anyBehind = false;
    for (int32_t i = 0; i < n; ++i) {
        for (int32_t j = 0; j < n; ++j) {
            const size_t k = static_cast<size_t>(i * n + j);
            const int32_t head = work->scratchHeads[headsAt + k];
            work->scratchHeads[otherAt + k] = -1;
            work->scratchHeads[behindAt + k] = -1;
            if (head < 0) continue;
            if (work->records[head].code == code) {
                ++covered;
                sumI += i;
                sumJ += j;
                work->scratchHeads[behindAt + k] = work->records[head].next;
                anyBehind = anyBehind || work->records[head].next >= 0;
            } else {
                work->scratchHeads[otherAt + k] = head;
                anyOther = true;
            }
        }
    }

    FragmentNode node;
    FillNode(node, code, originX, originY, covered > 0 ? sumJ / covered : 0.0, covered > 0 ? sumI / covered : 0.0,
             static_cast<double>(covered) / static_cast<double>(count));
    const int32_t other = anyOther ? BuildFragmentTree(originX, originY, otherAt, nodes) : -1;
    const int32_t behind = anyBehind ? BuildFragmentTree(originX, originY, behindAt, nodes) : -1;
    node.other = other;
    node.behind = behind;
    work->scratchHeads.resize(otherAt);
    nodes.push_back(node);
    return static_cast<int32_t>(nodes.size() - 1);
}
