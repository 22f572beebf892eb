#include "extrude/ExtrusionHelpers.h"

#include "geometry2d/Line2.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

// Edges this short have no usable direction: their distance test would be noise.
static constexpr double kMinEdgeLengthSquared = 0.001;
static constexpr double kBisectionTolerance = 0.001;

// Distances within this fraction of r (plus the rounding allowance below) are measured
// exactly; the rest are decided from squared values, without a square root or division.
static constexpr double kCloseCallFraction = 1e-9;
// Radii outside this range are always measured exactly: squaring them could leave the
// range of doubles.
static constexpr double kMinQuickRadius = 1e-100;
static constexpr double kMaxQuickRadius = 1e100;

// Whether `distance < r` holds for the distance that `exact` measures, deciding from the
// squared distance where that is clear. The squared distance is given as squared / divisor
// (each up to a relative error of a few units in the last place); it and `allowance` (the
// absolute error `exact` may make) are compared against r grown and shrunk well beyond
// both errors.
template <typename Exact>
static bool CloserThan(double squared, double divisor, double allowance, double r, const Exact& exact) {
    if (r >= kMinQuickRadius && r <= kMaxQuickRadius) {
        const double slack = kCloseCallFraction * r + 2.0 * allowance;
        const double below = r - slack;
        const double above = r + slack;
        if (below > 0.0 && squared < below * below * divisor) return true;
        if (squared > above * above * divisor) return false;
    }
    return exact() < r;
}

// The distance test of `RingPointNearEdge` for a point inside the edge's box grown by r.
static bool NearEdgeInGrownBox(const Point2& point, const Point2& a, const Point2& b, double r) {
    // The projection parameter as `Line2::ParameterOf` forms it; the line's implicit form
    // (a square root and two divisions) is only needed when the foot lies on the edge.
    const double dirX = b.x - a.x;
    const double dirY = b.y - a.y;
    const double lengthSquared = dirX * dirX + dirY * dirY;
    if (lengthSquared < kMinEdgeLengthSquared) return false;
    const double t = ((point.x - a.x) * dirX + (point.y - a.y) * dirY) / lengthSquared;
    // Every test below is decided as the exact measure (hypot, or the line's implicit form)
    // decides it: only distances far from r skip that measure.
    if (t < 0.0 || t > 1.0) {
        const Point2& end = t < 0.0 ? a : b;
        const double dx = point.x - end.x;
        const double dy = point.y - end.y;
        return CloserThan(dx * dx + dy * dy, 1.0, 0.0, r, [&] { return std::hypot(dx, dy); });
    }
    // The implicit form cancels terms as large as the coordinates: its error is a few
    // units in the last place of their sum, far below the allowance taken here.
    const double cross = dirX * (point.y - a.y) - dirY * (point.x - a.x);
    const double allowance =
        1e-12 * (std::fabs(point.x) + std::fabs(point.y) + std::fabs(a.x) + std::fabs(a.y) + std::fabs(b.x) + std::fabs(b.y));
    return CloserThan(cross * cross, lengthSquared, allowance, r,
                      [&] { return std::fabs(Line2(a, b).Evaluate(point)); });
}

bool RingPointNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t edge) {
    const int32_t n = ring.Count();
    if (n == 0 || edge < 0 || edge >= n) return false;
    const Point2& a = ring[edge];
    const Point2& b = ring[edge + 1 < n ? edge + 1 : 0];
    if (point.x < std::min(a.x, b.x) - r || point.x > std::max(a.x, b.x) + r) return false;
    if (point.y < std::min(a.y, b.y) - r || point.y > std::max(a.y, b.y) + r) return false;
    return NearEdgeInGrownBox(point, a, b, r);
}

bool RingFirstNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t& outEdge) {
    for (int32_t i = 0; i < ring.Count(); ++i) {
        if (!RingPointNearEdge(point, ring, r, i)) continue;
        outEdge = i;
        return true;
    }
    return false;
}

// A grid of about one cell per edge, at most this many cells a side.
static constexpr int32_t kMaxIndexSide = 64;
// Rings this short are searched edge by edge: the grid would cost more than it saves.
static constexpr int32_t kMinIndexedEdges = 16;
// Grown boxes that together cover more cells than this many per edge make the grid no
// faster than the plain search.
static constexpr int64_t kMaxCellsPerEdge = 16;

// Whole part of a scaled offset clamped to 0 .. limit - 1; not decreasing in the offset,
// so a value inside a box lands in a cell the box covers.
static int32_t ClampedCell(double scaled, int32_t limit) {
    if (!(scaled >= 0.0)) return 0;
    if (scaled >= double(limit - 1)) return limit - 1;
    return static_cast<int32_t>(scaled);
}

inline int32_t RingEdgeIndex::ColumnOf(double x) const { return ClampedCell((x - minX) * scaleX, columns); }
inline int32_t RingEdgeIndex::RowOf(double y) const { return ClampedCell((y - minY) * scaleY, rows); }

// An index alive while another is made finds the spares without the first one's lists:
// each index owns its lists while it lives.
std::vector<RingEdgeIndex::Lists>& RingEdgeIndex::SpareLists() {
    static thread_local std::vector<Lists> spares;
    return spares;
}

RingEdgeIndex::~RingEdgeIndex() {
    // Keeping the lists for the next index saves allocations; without room to keep them
    // they are simply freed (a destructor must not throw).
    try {
        SpareLists().push_back(std::move(lists));
    } catch (const std::bad_alloc&) {
    }
}

RingEdgeIndex::RingEdgeIndex(const Point2Array& ring, double r) : ring(ring), r(r) {
    std::vector<Lists>& spares = SpareLists();
    if (!spares.empty()) {
        lists = std::move(spares.back());
        spares.pop_back();
    }
    IntArray& cellStarts = lists.cellStarts;
    IntArray& edges = lists.edges;
    GrowArray<GrownBox>& boxes = lists.boxes;
    const int32_t n = ring.Count();
    if (n < kMinIndexedEdges || !std::isfinite(r)) return;
    // The grown boxes exactly as `RingPointNearEdge` tests them.
    boxes.Resize(n);
    double lowX = 0.0, highX = 0.0, lowY = 0.0, highY = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2& a = ring[i];
        const Point2& b = ring[i + 1 < n ? i + 1 : 0];
        const double x0 = std::min(a.x, b.x) - r;
        const double x1 = std::max(a.x, b.x) + r;
        const double y0 = std::min(a.y, b.y) - r;
        const double y1 = std::max(a.y, b.y) + r;
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1)) return;
        boxes[i] = GrownBox{x0, x1, y0, y1};
        lowX = i == 0 ? x0 : std::min(lowX, x0);
        highX = i == 0 ? x1 : std::max(highX, x1);
        lowY = i == 0 ? y0 : std::min(lowY, y0);
        highY = i == 0 ? y1 : std::max(highY, y1);
    }
    const int32_t side = std::clamp(static_cast<int32_t>(std::sqrt(double(n))), 1, kMaxIndexSide);
    columns = side;
    rows = side;
    minX = lowX;
    minY = lowY;
    scaleX = highX > lowX ? columns / (highX - lowX) : 0.0;
    scaleY = highY > lowY ? rows / (highY - lowY) : 0.0;

    const int32_t cellCount = columns * rows;
    cellStarts.Resize(cellCount + 1);
    std::fill(cellStarts.begin(), cellStarts.end(), 0);
    // Each edge's cell range, kept for the fill below (a ring is indexed for every loop of
    // every letter: the list keeps its storage on this thread).
    struct CellRange {
        int32_t c0, c1, r0, r1;
    };
    static thread_local GrowArray<CellRange> ranges;
    ranges.Resize(n);
    int64_t total = 0;
    for (int32_t i = 0; i < n; ++i) {
        const GrownBox& box = boxes[i];
        const int32_t c0 = ColumnOf(box.minX), c1 = ColumnOf(box.maxX);
        const int32_t r0 = RowOf(box.minY), r1 = RowOf(box.maxY);
        ranges[i] = CellRange{c0, c1, r0, r1};
        total += int64_t(c1 - c0 + 1) * (r1 - r0 + 1);
        if (total > kMaxCellsPerEdge * n) {
            columns = 0;
            return;
        }
        for (int32_t row = r0; row <= r1; ++row)
            for (int32_t column = c0; column <= c1; ++column) ++cellStarts[column + row * columns];
    }
    // Each cell's count becomes its end; filling from the last edge down then moves every
    // cell's entry back to its start and leaves the edges ascending within the cell.
    for (int32_t c = 1; c < cellCount; ++c) cellStarts[c] += cellStarts[c - 1];
    cellStarts[cellCount] = cellStarts[cellCount - 1];
    edges.Resize(cellStarts[cellCount]);
    for (int32_t i = n - 1; i >= 0; --i) {
        const CellRange& range = ranges[i];
        for (int32_t row = range.r0; row <= range.r1; ++row)
            for (int32_t column = range.c0; column <= range.c1; ++column)
                edges[--cellStarts[column + row * columns]] = i;
    }
}

bool RingEdgeIndex::FirstNearEdge(const Point2& point, int32_t& outEdge) const {
    if (columns == 0 || !std::isfinite(point.x) || !std::isfinite(point.y))
        return RingFirstNearEdge(point, ring, r, outEdge);
    const IntArray& cellStarts = lists.cellStarts;
    const IntArray& edges = lists.edges;
    const GrowArray<GrownBox>& boxes = lists.boxes;
    const int32_t cell = ColumnOf(point.x) + RowOf(point.y) * columns;
    const int32_t n = ring.Count();
    for (int32_t k = cellStarts[cell]; k < cellStarts[cell + 1]; ++k) {
        // Most edges of a cell are passed over on the box `RingPointNearEdge` opens with,
        // kept here as it computes it; an edge inside goes straight to the distance test.
        const int32_t edge = edges[k];
        const GrownBox& box = boxes[edge];
        if (point.x < box.minX || point.x > box.maxX || point.y < box.minY || point.y > box.maxY) continue;
        if (!NearEdgeInGrownBox(point, ring[edge], ring[edge + 1 < n ? edge + 1 : 0], r)) continue;
        outEdge = edge;
        return true;
    }
    return false;
}

bool RingEdgeIndex::NearerThan(const Point2& point, double radius) const {
    const int32_t n = ring.Count();
    // The grid holds every edge in the cells its box grown by r covers, so it answers any
    // smaller radius too.
    if (columns == 0 || !(radius <= r) || !std::isfinite(point.x) || !std::isfinite(point.y)) {
        for (int32_t i = 0; i < n; ++i)
            if (RingPointNearEdge(point, ring, radius, i)) return true;
        return false;
    }
    const IntArray& cellStarts = lists.cellStarts;
    const IntArray& edges = lists.edges;
    const int32_t cell = ColumnOf(point.x) + RowOf(point.y) * columns;
    for (int32_t k = cellStarts[cell]; k < cellStarts[cell + 1]; ++k)
        if (RingPointNearEdge(point, ring, radius, edges[k])) return true;
    return false;
}

Point2 BisectToRing(const Point2& a, const Point2& b, const Point2Array& ring, double r, int32_t& inOutEdge) {
    return BisectToRing(a, b, RingEdgeIndex(ring, r), inOutEdge);
}

Point2 BisectToRing(const Point2& a, const Point2& b, const RingEdgeIndex& index, int32_t& inOutEdge) {
    const Point2Array& ring = index.Ring();
    const double r = index.Distance();
    double lo = 0.0;
    double hi = 1.0;
    int32_t cached = -1;
    while (hi - lo > kBisectionTolerance) {
        const double f = (lo + hi) / 2.0;
        const Point2 p{(1.0 - f) * a.x + f * b.x, (1.0 - f) * a.y + f * b.y};
        // The edge that stopped the last probe usually stops the next one too.
        if (cached >= 0 && RingPointNearEdge(p, ring, r, cached)) {
            hi = f;
            continue;
        }
        int32_t found = -1;
        if (index.FirstNearEdge(p, found)) {
            cached = found;
            inOutEdge = found + 1;
            hi = f;
        } else {
            lo = f;
        }
    }
    return Point2{(1.0 - lo) * a.x + lo * b.x, (1.0 - lo) * a.y + lo * b.y};
}
