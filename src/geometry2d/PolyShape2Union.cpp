#include "geometry2d/PolyShape2.h"

#include "foundation/Diagnostics.h"
#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/SegmentBoxSweep.h"
#include "geometry2d/internal/SegmentPairQueue.h"
#include "geometry2d/internal/SortByDouble.h"

#include "foundation/RandomUnit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {
// Jittering normally settles in one or two passes; near contacts that keep coming back
// after this many passes are left to the crossing split, which copes with them.
constexpr int kMaxJitterPasses = 64;

/// One crossing on one edge, kept in a list per edge sorted by t.
struct EdgeCut {
    double t;
    int32_t point;
    EdgeCut* next;
};

/// Hands out EdgeCut records from chunks of 1024 and frees them all together.
class EdgeCutPool {
public:
    EdgeCut* Make(double t, int32_t point)
    {
        if (left == 0) {
            chunks.push_back(std::make_unique<EdgeCut[]>(kChunk));
            free = chunks.back().get();
            left = kChunk;
        }
        --left;
        EdgeCut* cut = free++;
        *cut = EdgeCut{t, point, nullptr};
        return cut;
    }

private:
    static constexpr int kChunk = 1024;
    std::vector<std::unique_ptr<EdgeCut[]>> chunks;
    EdgeCut* free = nullptr;
    int left = 0;
};

/// A non-vertical edge in a pass's coordinates: y = slope·x + intercept over [xMin, xMax].
struct SweepEdge {
    double xMin;
    double xMax;
    double slope;
    double intercept;
    int32_t direction;  // +1 towards decreasing x, -1 towards increasing x
    int32_t entry;
};

/// The vertices and y range of an entry's valid edge, with a little slack so that
/// rounding in the crossing test never finds a crossing between spans that do not meet.
struct EdgeSpan {
    int32_t v0;
    int32_t v1;
    double yLow;
    double yHigh;
};

}  // namespace

// Whether the y ranges of two edges come within margin of each other. A relative slack
// keeps rounding in the crossing test from ever finding a crossing that this rejects.
static bool YRangesMeet(double a0, double a1, double b0, double b1, double margin)
{
    const double aLow = std::min(a0, a1), aHigh = std::max(a0, a1);
    const double bLow = std::min(b0, b1), bHigh = std::max(b0, b1);
    const double slack = margin + 1e-9 * (1.0 + std::max({std::fabs(aLow), std::fabs(aHigh), std::fabs(bLow), std::fabs(bHigh)}));
    return aLow <= bHigh + slack && bLow <= aHigh + slack;
}

static bool SpansMeet(const EdgeSpan& a, const EdgeSpan& b, double margin)
{
    return a.yLow <= b.yHigh + margin && b.yLow <= a.yHigh + margin;
}

// The entries by vertex, those of one vertex by index (a counting sort), to outByVertex;
// starts is the sort's storage.
static void EntriesByVertex(const GrowArray<PrecEntry>& prec, std::vector<int32_t>& outByVertex,
                            std::vector<int32_t>& starts)
{
    const int32_t n = prec.Count();
    std::vector<int32_t>& byVertex = outByVertex;
    byVertex.resize(static_cast<size_t>(n));
    if (n == 0)
        return;
    int32_t low = prec[0].vertexID, high = prec[0].vertexID;
    for (const PrecEntry& entry : prec) {
        low = std::min(low, entry.vertexID);
        high = std::max(high, entry.vertexID);
    }
    starts.assign(size_t(int64_t(high) - low) + 2, 0);
    for (const PrecEntry& entry : prec)
        ++starts[size_t(int64_t(entry.vertexID) - low) + 1];
    for (size_t v = 1; v < starts.size(); ++v)
        starts[v] += starts[v - 1];
    for (int32_t i = 0; i < n; ++i)
        byVertex[size_t(starts[size_t(int64_t(prec[i].vertexID) - low)]++)] = i;
}

namespace {
/// What the jitter of a union leaves its crossing split: the split then needs no sweep of
/// its own. The pairs of edges neither of whose points moved are those the first pass's
/// sweep gave, and the queue, placed over the final ranges, gives those of the others.
struct JitterHandoff {
    bool wanted = false;  // the union asks the jitter for it
    bool valid = false;   // left by the jitter for the split
    std::vector<std::pair<int32_t, int32_t>> firstPairs;  // (earlier, later) of the first pass
    std::vector<uint8_t> moved;                           // per entry: its edge's points moved
    SegmentPairQueue* queue = nullptr;
    const PolyShape2* shape = nullptr;  // the shape the pairs were found on
};
}  // namespace

static JitterHandoff& Handoff()
{
    static thread_local JitterHandoff handoff;
    return handoff;
}

namespace {
/// Asks the jitter for its pairs for the life of one union, and forgets them however the
/// union ends: pairs left over would be taken by a later split of another shape.
class HandoffScope {
public:
    HandoffScope() { Handoff().wanted = true; }
    ~HandoffScope()
    {
        JitterHandoff& handoff = Handoff();
        handoff.wanted = false;
        handoff.valid = false;
        handoff.queue = nullptr;
        handoff.shape = nullptr;
    }
    HandoffScope(const HandoffScope&) = delete;
    HandoffScope& operator=(const HandoffScope&) = delete;
};
}  // namespace

int PolyShape2::Unite()
{
    if (!LinksInRange() || !VertexIdsInRange() || !PointsAreFinite())
        return -1;
    {
        HandoffScope handing;
        JitterNearContacts(0.001);
        Handoff().wanted = false;
        SplitCrossings();
    }

    // Each step of the union keeps its large lists on this thread from call to call, so
    // that their storage is not allocated, and its pages mapped and zeroed, every time.
    struct Scratch {
        IntArray codes;
        std::vector<int32_t> byVertex;
        std::vector<int32_t> starts;
    };
    static thread_local Scratch scratch;
    IntArray& codes = scratch.codes;
    ClassifyEdges(codes);
    const int32_t n = prec.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (codes[i] != 0)
            prec[i].next = -1;
    }

    // Relink at shared points: an edge that survives leaves from an entry whose incoming
    // edge was dropped; hand it to the entry on the same point whose incoming edge stays.
    const std::vector<int32_t>& byVertex = scratch.byVertex;
    EntriesByVertex(prec, scratch.byVertex, scratch.starts);
    for (size_t k = 1; k < byVertex.size(); ++k) {
        PrecEntry& a = prec[byVertex[k - 1]];
        PrecEntry& b = prec[byVertex[k]];
        if (a.vertexID != b.vertexID || a.vertexID < 0)
            continue;
        const bool aNext = a.next >= 0;
        const bool bNext = b.next >= 0;
        if (aNext && !bNext) {
            b.next = a.next;
            a.next = -1;
        } else if (!aNext && bNext) {
            a.next = b.next;
            b.next = -1;
        } else if (aNext && bNext) {
            ReportDiagnostic("vertex %d shared without merge.\n", a.vertexID);
            ReportDiagnostic("  prec[%d].vertexID = %d, .next = %d\n", byVertex[k - 1], a.vertexID, a.next);
            ReportDiagnostic("  prec[%d].vertexID = %d, .next = %d\n", byVertex[k], b.vertexID, b.next);
        }
    }
    for (PrecEntry& entry : prec) {
        if (entry.next == -1)
            entry.vertexID = -1;
    }
    RemoveCollinear(0.001);
    Compact();
    return 0;
}


// The x range of the entry's valid edge (empty when it has none), its span and the span's
// y range. A valid edge: the entry and its next are live and the next entry has a next of
// its own.
static void FillEdgeRange(const PolyShape2& shape, int32_t i, IntervalArray& ranges, std::vector<EdgeSpan>& spans,
                          IntervalArray& yRanges)
{
    const GrowArray<PrecEntry>& prec = shape.prec;
    const Point2Array& points = shape.points;
    const int32_t n = prec.Count();
    const auto live = [&](int32_t k) {
        return k >= 0 && k < n && prec[k].vertexID >= 0 && prec[k].vertexID < points.Count();
    };
    if (!live(i) || !live(prec[i].next) || prec[prec[i].next].next < 0) {
        ranges[i] = Interval{1e20, -1e20};
        yRanges[i] = Interval{1e20, -1e20};
        spans[size_t(i)] = EdgeSpan{-1, -1, 1e20, -1e20};
        return;
    }
    const int32_t v0 = prec[i].vertexID;
    const int32_t v1 = prec[prec[i].next].vertexID;
    const Point2& p0 = points[v0];
    const Point2& p1 = points[v1];
    ranges[i] = Interval{std::min(p0.x, p1.x), std::max(p0.x, p1.x)};
    const double low = std::min(p0.y, p1.y);
    const double high = std::max(p0.y, p1.y);
    const double slack = 1e-9 * (1.0 + std::max(std::fabs(low), std::fabs(high)));
    spans[size_t(i)] = EdgeSpan{v0, v1, low - slack, high + slack};
    yRanges[i] = Interval{low - slack, high + slack};
}

static void FillEdgeRanges(const PolyShape2& shape, IntervalArray& ranges, std::vector<EdgeSpan>& spans,
                           IntervalArray& yRanges)
{
    const int32_t n = shape.prec.Count();
    ranges.Resize(n);
    yRanges.Resize(n);
    spans.resize(size_t(n));
    for (int32_t i = 0; i < n; ++i)
        FillEdgeRange(shape, i, ranges, spans, yRanges);
}

// Per point, the entries whose valid edge starts or ends there: those of point p are
// edges[starts[p]] .. edges[starts[p + 1] - 1].
static void ListEdgesAtPoints(const std::vector<EdgeSpan>& spans, int32_t pointCount, std::vector<int32_t>& starts,
                              std::vector<int32_t>& edges, std::vector<int32_t>& fill)
{
    starts.assign(size_t(pointCount) + 1, 0);
    const auto count = [&](int32_t v) {
        if (v >= 0 && v < pointCount)
            ++starts[size_t(v) + 1];
    };
    for (const EdgeSpan& span : spans) {
        count(span.v0);
        if (span.v1 != span.v0)
            count(span.v1);
    }
    for (size_t p = 1; p < starts.size(); ++p)
        starts[p] += starts[p - 1];
    edges.assign(size_t(starts.back()), 0);
    fill.assign(starts.begin(), starts.end() - 1);
    const auto place = [&](int32_t v, int32_t entry) {
        if (v >= 0 && v < pointCount)
            edges[size_t(fill[size_t(v)]++)] = entry;
    };
    for (size_t i = 0; i < spans.size(); ++i) {
        place(spans[i].v0, int32_t(i));
        if (spans[i].v1 != spans[i].v0)
            place(spans[i].v1, int32_t(i));
    }
}

// An edge whose points moved in this pass, by up to drift in y: the sweeps give it with the
// edges the drift can bring near.
static void WidenMovedEdge(SegmentBoxSweep& sweep, int32_t edge, double drift)
{
    sweep.Reach(edge, drift);
}

static void WidenMovedEdge(SegmentPairQueue& queue, int32_t edge, double drift)
{
    queue.Reach(edge, drift);
}

// Whether the entry has no valid edge or its edge's x and y range is finite.
static bool RangeFinite(const IntervalArray& ranges, const IntervalArray& yRanges, int32_t i)
{
    if (!(ranges[i].min <= ranges[i].max))
        return true;
    return std::isfinite(ranges[i].min) && std::isfinite(ranges[i].max) && std::isfinite(yRanges[i].min) &&
           std::isfinite(yRanges[i].max);
}

// Whether every valid edge's x and y range is finite.
static bool RangesFinite(const IntervalArray& ranges, const IntervalArray& yRanges)
{
    for (int32_t i = 0; i < ranges.Count(); ++i) {
        if (!RangeFinite(ranges, yRanges, i))
            return false;
    }
    return true;
}

// The box sweep of the jitter and of the crossing split, shared so that the split starts
// from the order of the jitter's last sweep over nearly the same ranges.
static SegmentBoxSweep& SharedBoxSweep()
{
    static thread_local SegmentBoxSweep sweep;
    return sweep;
}

int PolyShape2::JitterNearContacts(double tolerance)
{
    // The lists below keep their storage on this thread from call to call (see Unite).
    struct Scratch {
        IntervalArray ranges;
        IntervalArray yRanges;
        std::vector<EdgeSpan> spans;
        std::vector<int32_t> edgeStarts;
        std::vector<int32_t> edgesAtPoint;
        std::vector<int32_t> fill;
        std::vector<uint8_t> movedThisPass;
        std::vector<double> driftY;
        std::vector<int32_t> movedPoints;
        std::vector<uint8_t> isHot;
        std::vector<int32_t> hot;
        SegmentPairQueue later;
    };
    static thread_local Scratch scratch;
    IntervalArray& ranges = scratch.ranges;
    IntervalArray& yRanges = scratch.yRanges;
    std::vector<EdgeSpan>& spans = scratch.spans;
    FillEdgeRanges(*this, ranges, spans, yRanges);
    std::vector<int32_t>& edgeStarts = scratch.edgeStarts;
    std::vector<int32_t>& edgesAtPoint = scratch.edgesAtPoint;
    ListEdgesAtPoints(spans, points.Count(), edgeStarts, edgesAtPoint, scratch.fill);
    const bool finite = RangesFinite(ranges, yRanges);
    bool rangesFinite = finite;  // as things are now
    std::vector<uint8_t>& movedThisPass = scratch.movedThisPass;
    movedThisPass.assign(size_t(points.Count()), 0);
    std::vector<double>& driftY = scratch.driftY;
    driftY.assign(size_t(points.Count()), 0.0);
    std::vector<int32_t>& movedPoints = scratch.movedPoints;
    movedPoints.clear();
    std::vector<uint8_t>& isHot = scratch.isHot;
    isHot.assign(spans.size(), 0);
    std::vector<int32_t>& hot = scratch.hot;
    SegmentPairQueue& later = scratch.later;
    bool laterPlaced = false;  // later holds this call's ranges
    JitterHandoff& handoff = Handoff();
    bool handing = handoff.wanted;
    handoff.valid = false;
    handoff.firstPairs.clear();
    if (handing)
        handoff.moved.assign(spans.size(), 0);
    for (int pass = 0; pass < kMaxJitterPasses; ++pass) {
        // A pair none of whose points moved in the last pass was tested then with the same
        // points and moved nothing: after the first pass only the edges at moved points
        // ("hot") need their pairs, and only their ranges change.
        hot.clear();
        for (const int32_t point : movedPoints) {
            for (int32_t e = edgeStarts[size_t(point)]; e < edgeStarts[size_t(point) + 1]; ++e) {
                const int32_t edge = edgesAtPoint[size_t(e)];
                if (!isHot[size_t(edge)]) {
                    isHot[size_t(edge)] = 1;
                    hot.push_back(edge);
                }
            }
        }
        for (const int32_t edge : hot) {
            isHot[size_t(edge)] = 0;
            FillEdgeRange(*this, edge, ranges, spans, yRanges);
            if (handing)
                handoff.moved[size_t(edge)] = 1;
        }
        // Only the hot ranges changed.
        if (!rangesFinite) {
            rangesFinite = finite && RangesFinite(ranges, yRanges);
        } else {
            for (const int32_t edge : hot)
                rangesFinite = rangesFinite && RangeFinite(ranges, yRanges, edge);
        }
        // When much of the shape is hot, one sweep over everything is cheaper.
        const bool useQueue = pass > 0 && finite && hot.size() * 2 < spans.size() && rangesFinite;
        if (useQueue && !laterPlaced) {
            later.Reset(ranges, yRanges, tolerance);
            laterPlaced = true;
        } else if (useQueue) {
            for (const int32_t edge : hot)
                later.Move(edge);
        } else {
            laterPlaced = false;
        }
        for (const int32_t point : movedPoints)
            movedThisPass[size_t(point)] = 0;
        movedPoints.clear();
        // Pairs apart in y by more than the tolerance are skipped below while none of their
        // points has moved: the sweeps leave them out, and give the edges of a moved point
        // with every edge that meets them in x, as the test below needs.
        const auto testPair = [&](int32_t i, int32_t j, auto& sweep) {
            const EdgeSpan& a = spans[size_t(i)];
            const EdgeSpan& b = spans[size_t(j)];
            const int32_t a0 = a.v0, a1 = a.v1, b0 = b.v0, b1 = b.v1;
            if (a0 == a1 || a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1 || b0 == b1)
                return;
            // A point within tolerance of the other edge lies within tolerance of its y
            // range: pairs apart in y (letters on other lines) need no lines. The spans
            // hold until one of the four points moves.
            const bool anyMoved = movedThisPass[size_t(a0)] || movedThisPass[size_t(a1)] ||
                                  movedThisPass[size_t(b0)] || movedThisPass[size_t(b1)];
            if (anyMoved ? !YRangesMeet(points[a0].y, points[a1].y, points[b0].y, points[b1].y, tolerance)
                         : !SpansMeet(a, b, tolerance))
                return;
            const Line2 lineA(points[a0], points[a1]);
            const Line2 lineB(points[b0], points[b1]);
            const int32_t tested[4] = {b0, b1, a0, a1};
            for (int k = 0; k < 4; ++k) {
                const Line2& other = k < 2 ? lineA : lineB;
                Point2& p = points[tested[k]];
                if (!(std::fabs(other.Evaluate(p)) < tolerance))
                    continue;
                const double t = other.ParameterOf(p);
                if (!(t >= 0.0 && t <= 1.0))
                    continue;
                const double r1 = RandomUnit(0);
                p.x += (r1 - 0.5) * 2.0 * tolerance;
                const double r2 = RandomUnit(0);
                p.y += (r2 - 0.5) * 2.0 * tolerance;
                const auto at = size_t(tested[k]);
                if (!movedThisPass[at]) {
                    movedPoints.push_back(tested[k]);
                    driftY[at] = 0.0;
                }
                movedThisPass[at] = 1;
                // How far the point's y may now be from where the pass found it.
                driftY[at] += std::fabs((r2 - 0.5) * 2.0 * tolerance) + 1e-9 * (1.0 + std::fabs(p.y));
                for (int32_t e = edgeStarts[at]; e < edgeStarts[at + 1]; ++e) {
                    const int32_t edge = edgesAtPoint[size_t(e)];
                    const EdgeSpan& span = spans[size_t(edge)];
                    const auto drift = [&](int32_t v) { return movedThisPass[size_t(v)] ? driftY[size_t(v)] : 0.0; };
                    WidenMovedEdge(sweep, edge, std::max(drift(span.v0), drift(span.v1)));
                }
            }
        };
        int32_t i = 0;
        int32_t j = 0;
        if (useQueue) {
            later.Start(hot);
            while (later.NextOverlap(i, j))
                testPair(i, j, later);
        } else {
            // The hot ranges were brought up to date above; the others have not changed.
            SegmentBoxSweep& sweep = SharedBoxSweep();
            sweep.Reset(ranges, yRanges, tolerance,
                        pass > 0 ? SegmentBoxSweep::StartOrder::FromLastSweep : SegmentBoxSweep::StartOrder::Fresh);
            while (sweep.NextOverlap(i, j)) {
                if (handing && pass == 0) {
                    // Kept only while they stay few against the edges.
                    if (handoff.firstPairs.size() < 16 * spans.size() + 1024)
                        handoff.firstPairs.emplace_back(i, j);
                    else
                        handing = false;
                }
                testPair(i, j, sweep);
            }
        }
        if (movedPoints.empty()) {
            // The queue holds the final ranges when this pass used it; when the first
            // pass moved nothing, no edge moved.
            handoff.valid = handing && (useQueue || pass == 0);
            handoff.queue = &later;
            handoff.shape = this;
            return 0;
        }
    }
    return -1;
}

namespace {
/// A pair of edges that cross, and the crossing's place on the earlier one.
struct Crossing {
    SegmentPairQueue::Pair pair;
    double t;
};
}  // namespace

int PolyShape2::SplitCrossings()
{
    const int32_t n = prec.Count();
    // The lists below keep their storage on this thread from call to call (see Unite).
    struct Scratch {
        IntervalArray ranges;
        IntervalArray yRanges;
        std::vector<EdgeSpan> spans;
        std::vector<EdgeCut*> cuts;
        std::vector<SegmentPairQueue::Pair> pairs;
        std::vector<SegmentPairQueue::Pair> found;
        std::vector<Crossing> crossed;
    };
    static thread_local Scratch scratch;
    IntervalArray& ranges = scratch.ranges;
    IntervalArray& yRanges = scratch.yRanges;
    std::vector<EdgeSpan>& spans = scratch.spans;
    FillEdgeRanges(*this, ranges, spans, yRanges);
    EdgeCutPool pool;
    std::vector<EdgeCut*>& cuts = scratch.cuts;
    cuts.assign(static_cast<size_t>(n), nullptr);
    // The crossing of the pair (i met earlier in the sweep), if any: its place on edge i.
    const auto crossingOf = [&](int32_t i, int32_t j, double& outT) {
        const EdgeSpan& a = spans[size_t(i)];
        const EdgeSpan& b = spans[size_t(j)];
        const int32_t a0 = a.v0, a1 = a.v1, b0 = b.v0, b1 = b.v1;
        if (a0 == a1 || a0 == b0 || a0 == b1 || a1 == b0 || a1 == b1 || b0 == b1)
            return false;
        if (!SpansMeet(a, b, 0.0))
            return false;
        const Line2 lineA(points[a0], points[a1]);
        const Line2 lineB(points[b0], points[b1]);
        return lineA.IntersectSegment(lineB, &outT);
    };
    // Crossings are split in the sweep's order: the new points are numbered by it, and
    // equal places on an edge keep it.
    const auto split = [&](int32_t i, int32_t j, double t) {
        const EdgeSpan& a = spans[size_t(i)];
        const EdgeSpan& b = spans[size_t(j)];
        const Line2 lineA(points[a.v0], points[a.v1]);
        const Line2 lineB(points[b.v0], points[b.v1]);
        const Point2 crossing = lineA.PointAt(t);
        const int32_t f = AppendPointOnEdge(crossing, a.v0, a.v1, t);
        InsertSortedByKey(cuts[size_t(i)], pool.Make(t, f), &EdgeCut::t);
        InsertSortedByKey(cuts[size_t(j)], pool.Make(lineB.ParameterOf(crossing), f), &EdgeCut::t);
    };
    JitterHandoff& handoff = Handoff();
    // Pairs the jitter left for another shape, or for other entries, are not this split's.
    const bool fromJitter = handoff.valid && handoff.shape == this && handoff.moved.size() == size_t(n);
    handoff.valid = false;
    if (fromJitter) {
        // The sweep's pairs: those of unmoved edges as the first pass found them (their
        // ranges are the same), those of moved edges from the queue, each once.
        std::vector<SegmentPairQueue::Pair>& pairs = scratch.pairs;
        pairs.clear();
        const std::vector<uint8_t>& moved = handoff.moved;
        for (const auto& [i, j] : handoff.firstPairs) {
            if (!moved[size_t(i)] && !moved[size_t(j)])
                pairs.push_back(SegmentPairQueue::Pair{ranges[j].min, j, ranges[i].min, i});
        }
        std::vector<SegmentPairQueue::Pair>& found = scratch.found;
        for (int32_t e = 0; e < n; ++e) {
            if (!moved[size_t(e)])
                continue;
            found.clear();
            handoff.queue->PairsWithin(e, 0.0, found);
            for (const SegmentPairQueue::Pair& pair : found) {
                const int32_t other = pair.later == e ? pair.earlier : pair.later;
                if (!moved[size_t(other)] || other < e)
                    pairs.push_back(pair);
            }
        }
        std::vector<Crossing>& crossed = scratch.crossed;
        crossed.clear();
        for (const SegmentPairQueue::Pair& pair : pairs) {
            double t = 0.0;
            if (crossingOf(pair.earlier, pair.later, t))
                crossed.push_back(Crossing{pair, t});
        }
        // The pairs are unique: ordering them as the sweep orders pairs gives its order.
        std::sort(crossed.begin(), crossed.end(), [](const Crossing& a, const Crossing& b) { return b.pair > a.pair; });
        for (const Crossing& crossing : crossed)
            split(crossing.pair.earlier, crossing.pair.later, crossing.t);
    } else {
        // After the jitter the ranges are those of its last sweep, moved a little.
        SegmentBoxSweep& sweep = SharedBoxSweep();
        sweep.Reset(ranges, yRanges, 0.0, SegmentBoxSweep::StartOrder::FromLastSweep);
        int32_t i = 0;
        int32_t j = 0;
        double t = 0.0;
        while (sweep.NextOverlap(i, j)) {
            if (crossingOf(i, j, t))
                split(i, j, t);
        }
    }
    for (int32_t k = 0; k < n; ++k) {
        int32_t current = k;
        for (const EdgeCut* cut = cuts[size_t(k)]; cut; cut = cut->next) {
            const int32_t added = prec.Append(PrecEntry{cut->point, prec[current].next});
            prec[current].next = added;
            current = added;
        }
    }
    return 0;
}

namespace {
/// Sums of values at places, by prefix.
class BucketSums {
public:
    void Reset(size_t count) { sums.assign(count + 1, 0); }
    void Add(size_t place, int32_t value)
    {
        for (size_t i = place + 1; i < sums.size(); i += i & (~i + 1))
            sums[i] += value;
    }
    /// The sum over places below count.
    int32_t Prefix(size_t count) const
    {
        int32_t total = 0;
        for (size_t i = count; i > 0; i -= i & (~i + 1))
            total += sums[i];
        return total;
    }

private:
    std::vector<int32_t> sums;
};

constexpr int32_t kEventStart = 0;
constexpr int32_t kEventEnd = 1;
constexpr int32_t kEventQuery = 2;
// An edge whose y values reach over more buckets than this is counted one by one.
constexpr int32_t kMaxEdgeBuckets = 64;
}  // namespace

// The y values an edge's line gives anywhere over its x range, rounding included.
static void EdgeYBounds(const SweepEdge& edge, double& outLow, double& outHigh)
{
    const double y0 = edge.slope * edge.xMin + edge.intercept;
    const double y1 = edge.slope * edge.xMax + edge.intercept;
    const double rounding =
        1e-9 * (std::fabs(edge.slope) * std::max(std::fabs(edge.xMin), std::fabs(edge.xMax)) + std::fabs(edge.intercept)) +
        1e-300;
    outLow = std::min(y0, y1) - rounding;
    outHigh = std::max(y0, y1) + rounding;
}

// The code of an edge from the winding sums of the edges above and below it at its query
// point: 0 keeps the edge (winding 0 on one side, +1 on the other).
static int32_t EdgeCode(int32_t above, int32_t below, int32_t direction)
{
    if (above != 0 && below == 0)
        return direction == 1 ? -1 : 0;
    if (above != 0)
        return direction == -1 ? -below : above;
    return direction == -1 ? -1 : 0;
}

// Adds another edge that covers the query's x to the sums above or below the query point
// (x, y) on edge query.
static void CountEdge(const SweepEdge& query, double x, double y, const SweepEdge& other, int32_t& above,
                      int32_t& below)
{
    if (!(other.xMin <= x && x < other.xMax))
        return;
    const double yb = other.slope * x + other.intercept;
    // Coincident edges (a shared stretch of two loops) do not count each other.
    if (std::fabs(yb - y) < 0.001 && std::fabs(other.slope - query.slope) < 0.001 &&
        std::fabs(other.intercept - query.intercept) < 0.001)
        return;
    if (yb > y)
        above += other.direction;
    else
        below += other.direction;
}

// Per entry, the loop (cycle of valid edges) it starts an edge of, to outLoopOf (-1: no
// valid edge); the number of loops, or -1 when the valid edges do not close into cycles
// (an edge whose next entry has no valid edge, or an entry reached from two).
static int32_t LabelLoops(const GrowArray<PrecEntry>& prec, const std::vector<uint8_t>& valid,
                          std::vector<int32_t>& outLoopOf)
{
    const int32_t n = prec.Count();
    outLoopOf.assign(size_t(n), -1);
    // Reached from a valid edge: -2 while unlabelled. Every valid entry reached once and
    // leading to a valid entry makes next a permutation of the valid entries: cycles.
    for (int32_t k = 0; k < n; ++k) {
        if (!valid[size_t(k)])
            continue;
        const int32_t next = prec[k].next;
        if (!valid[size_t(next)] || outLoopOf[size_t(next)] != -1)
            return -1;
        outLoopOf[size_t(next)] = -2;
    }
    int32_t loops = 0;
    for (int32_t k = 0; k < n; ++k) {
        if (outLoopOf[size_t(k)] != -2)
            continue;
        for (int32_t at = k; outLoopOf[size_t(at)] == -2; at = prec[at].next)
            outLoopOf[size_t(at)] = loops;
        ++loops;
    }
    return loops;
}

namespace {
/// The box of a loop's edges in a classification pass: x range and y bounds.
struct LoopBox {
    double xMin = 1e300;
    double xMax = -1e300;
    double yLow = 1e300;
    double yHigh = -1e300;
    int32_t root = 0;  // union-find parent among loops
};

/// Storage of the grouped counting, kept between calls.
struct GroupScratch {
    std::vector<LoopBox> boxes;
    std::vector<int32_t> byStart;
    std::vector<int32_t> open;
    std::vector<int32_t> groupOf;       // per loop, its group (-1: no edges in the pass)
    std::vector<int32_t> recordGroup;   // per record
    std::vector<int32_t> activeStart;   // per group, where its active list begins in active
    std::vector<int32_t> activeCount;   // per group
    std::vector<int32_t> active;        // records started by the sweep, by group
};

// A group's active edges are scanned at every query of the group: past this size the
// buckets are cheaper.
constexpr int32_t kMaxGroupEdges = 4096;
}  // namespace

static int32_t FindRoot(std::vector<LoopBox>& boxes, int32_t loop)
{
    while (boxes[size_t(loop)].root != loop) {
        boxes[size_t(loop)].root = boxes[size_t(boxes[size_t(loop)].root)].root;
        loop = boxes[size_t(loop)].root;
    }
    return loop;
}

// Groups the records by loops whose boxes come near each other, to scratch.recordGroup; the
// number of groups, or -1 when a group has too many edges. An edge of a loop outside a
// query's group either does not cover the query's x (boxes apart in x) or lies more than
// gap above or below the query point (apart in y); a closed loop's edges over one x then
// sum to zero on that side, so counting the group alone gives the same sums.
static int32_t GroupRecords(const std::vector<SweepEdge>& edges, const std::vector<double>& lows,
                            const std::vector<double>& highs, const std::vector<int32_t>& loopOf, int32_t loopCount,
                            double gap, GroupScratch& scratch)
{
    std::vector<LoopBox>& boxes = scratch.boxes;
    boxes.assign(size_t(loopCount), LoopBox{});
    for (size_t r = 0; r < edges.size(); ++r) {
        LoopBox& box = boxes[size_t(loopOf[size_t(edges[r].entry)])];
        box.xMin = std::min(box.xMin, edges[r].xMin);
        box.xMax = std::max(box.xMax, edges[r].xMax);
        box.yLow = std::min(box.yLow, lows[r]);
        box.yHigh = std::max(box.yHigh, highs[r]);
    }
    std::vector<int32_t>& byStart = scratch.byStart;
    byStart.clear();
    for (int32_t loop = 0; loop < loopCount; ++loop) {
        boxes[size_t(loop)].root = loop;
        if (boxes[size_t(loop)].xMin <= boxes[size_t(loop)].xMax)
            byStart.push_back(loop);
    }
    std::sort(byStart.begin(), byStart.end(), [&boxes](int32_t a, int32_t b) {
        return boxes[size_t(a)].xMin < boxes[size_t(b)].xMin;
    });
    // Loops whose boxes meet in x (ends included) and come within gap in y join.
    std::vector<int32_t>& open = scratch.open;
    open.clear();
    for (const int32_t loop : byStart) {
        const LoopBox& box = boxes[size_t(loop)];
        size_t kept = 0;
        for (const int32_t other : open) {
            const LoopBox& near = boxes[size_t(other)];
            if (near.xMax < box.xMin)
                continue;
            open[kept++] = other;
            if (near.yLow <= box.yHigh + gap && box.yLow <= near.yHigh + gap)
                boxes[size_t(FindRoot(boxes, other))].root = FindRoot(boxes, loop);
        }
        open.resize(kept);
        open.push_back(loop);
    }
    // Groups numbered by their roots, then each loop's group, then each record's.
    std::vector<int32_t>& groupOf = scratch.groupOf;
    groupOf.assign(size_t(loopCount), -1);
    std::vector<int32_t>& activeCount = scratch.activeCount;
    activeCount.clear();
    for (const int32_t loop : byStart) {
        const int32_t root = FindRoot(boxes, loop);
        if (root == loop) {
            groupOf[size_t(loop)] = int32_t(activeCount.size());
            activeCount.push_back(0);
        }
    }
    for (const int32_t loop : byStart)
        groupOf[size_t(loop)] = groupOf[size_t(FindRoot(boxes, loop))];
    std::vector<int32_t>& recordGroup = scratch.recordGroup;
    recordGroup.resize(edges.size());
    for (size_t r = 0; r < edges.size(); ++r) {
        const int32_t group = groupOf[size_t(loopOf[size_t(edges[r].entry)])];
        recordGroup[r] = group;
        if (++activeCount[size_t(group)] > kMaxGroupEdges)
            return -1;
    }
    // Each group's active list has room for all its edges.
    const size_t groups = activeCount.size();
    scratch.activeStart.resize(groups);
    int32_t start = 0;
    for (size_t g = 0; g < groups; ++g) {
        scratch.activeStart[g] = start;
        start += activeCount[g];
        activeCount[g] = 0;
    }
    scratch.active.resize(size_t(start));
    return int32_t(groups);
}

int PolyShape2::ClassifyEdges(IntArray& outCodes)
{
    const int32_t n = prec.Count();
    outCodes.Resize(n);
    std::fill(outCodes.begin(), outCodes.end(), -999);
    // The lists below keep their storage on this thread from call to call (see Unite).
    struct Scratch {
        std::vector<SweepEdge> edges;
        std::vector<SweepEdge> turned;
        std::vector<double> eventX;           // per event, its x
        std::vector<int32_t> queryRecords;    // per query event, its record
        geometry2d::detail::DoublePlaceScratch eventScratch;
        std::vector<double> lows, highs;            // per record, its y bounds
        std::vector<uint8_t> ended;
        std::vector<int32_t> firstBucket;           // per record (-1: counted one by one)
        std::vector<int32_t> lastBucket;
        std::vector<std::vector<int32_t>> buckets;  // started records by y bounds
        std::vector<int32_t> loose;                 // started records counted one by one
        BucketSums aboveSums, belowSums;
        std::vector<uint8_t> valid;   // per entry, whether it has a valid edge
        std::vector<int32_t> loopOf;  // per entry, its loop
        GroupScratch groups;
    };
    static thread_local Scratch scratch;
    std::vector<SweepEdge>& upright = scratch.edges;
    std::vector<double>& eventX = scratch.eventX;
    std::vector<int32_t>& queryRecords = scratch.queryRecords;
    std::vector<double>& lows = scratch.lows;
    std::vector<double>& highs = scratch.highs;
    std::vector<uint8_t>& ended = scratch.ended;
    std::vector<int32_t>& firstBucket = scratch.firstBucket;
    std::vector<int32_t>& lastBucket = scratch.lastBucket;
    std::vector<std::vector<int32_t>>& buckets = scratch.buckets;
    std::vector<int32_t>& loose = scratch.loose;
    BucketSums& aboveSums = scratch.aboveSums;
    BucketSums& belowSums = scratch.belowSums;
    upright.reserve(size_t(n));
    eventX.reserve(3 * size_t(n));
    std::vector<uint8_t>& valid = scratch.valid;
    valid.resize(size_t(n));
    for (int32_t k = 0; k < n; ++k)
        valid[size_t(k)] = HasValidEdge(k) ? 1 : 0;
    const int32_t loopCount = LabelLoops(prec, valid, scratch.loopOf);
    // Both passes' edges in one walk over the entries: the second pass sees the points
    // turned a quarter, (x, y) to (-y, x), and queries the steep edges across.
    std::vector<SweepEdge>& turned = scratch.turned;
    upright.clear();
    turned.clear();
    turned.reserve(size_t(n));
    bool allFinite = true;  // every valid edge's points
    const auto addEdge = [](std::vector<SweepEdge>& list, const Point2& s, const Point2& e, int32_t entry) {
        if (s.x == e.x)
            return;
        const double slope = (e.y - s.y) / (e.x - s.x);
        list.push_back(SweepEdge{std::min(s.x, e.x), std::max(s.x, e.x), slope, s.y - slope * s.x, s.x > e.x ? 1 : -1,
                                 entry});
    };
    for (int32_t k = 0; k < n; ++k) {
        if (!valid[size_t(k)])
            continue;
        const Point2& s = PointOf(k);
        const Point2& e = PointOf(prec[k].next);
        if (!std::isfinite(s.x) || !std::isfinite(s.y) || !std::isfinite(e.x) || !std::isfinite(e.y)) {
            allFinite = false;
            continue;
        }
        addEdge(upright, s, e, k);
        addEdge(turned, Point2{-s.y, s.x}, Point2{-e.y, e.x}, k);
    }
    for (int pass = 0; pass < 2; ++pass) {
        const std::vector<SweepEdge>& edges = pass == 0 ? upright : turned;
        const size_t count = edges.size();
        // Each edge's y bounds. An edge far above or below a query point counts in the sums
        // by bucket (or not at all when its loops are apart); those near it one by one.
        lows.resize(count);
        highs.resize(count);
        bool finite = true;
        double low = 0.0, high = 0.0, extents = 0.0;
        for (size_t r = 0; r < count; ++r) {
            EdgeYBounds(edges[r], lows[r], highs[r]);
            if (!std::isfinite(lows[r]) || !std::isfinite(highs[r])) {
                finite = false;
                continue;
            }
            low = r == 0 ? lows[r] : std::min(low, lows[r]);
            high = r == 0 ? highs[r] : std::max(high, highs[r]);
            extents += highs[r] - lows[r];
        }
        // Loops apart from the others are counted with their near neighbours alone (see
        // GroupRecords): a query looks only at the few edges of its own letters over its x,
        // and drops those that end at or before it, so the sweep needs no end events.
        GroupScratch& groups = scratch.groups;
        const double gap = 0.004 + 1e-8 * std::max(std::fabs(low), std::fabs(high));
        const bool grouped = finite && allFinite && loopCount >= 0 &&
                             GroupRecords(edges, lows, highs, scratch.loopOf, loopCount, gap, groups) >= 0;
        const size_t endCount = grouped ? 0 : count;

        // Starts, then ends, then queries, each by record: sorted by x alone, keeping that
        // order at equal x. At one x the edges starting there count and those ending there
        // do not: the edges counted at a query are those with xMin <= x < xMax. Only the
        // events' places are sorted; a place tells the event (see eventAt below).
        eventX.clear();
        queryRecords.clear();
        for (size_t r = 0; r < count; ++r)
            eventX.push_back(edges[r].xMin);
        for (size_t r = 0; r < endCount; ++r)
            eventX.push_back(edges[r].xMax);
        for (size_t r = 0; r < count; ++r) {
            const SweepEdge& edge = edges[r];
            const bool query = pass == 0 ? std::fabs(edge.slope) <= 1.0 : outCodes[edge.entry] == -999;
            if (query) {
                eventX.push_back((edge.xMin + edge.xMax) * 0.5);
                queryRecords.push_back(static_cast<int32_t>(r));
            }
        }
        const size_t eventCount = eventX.size();
        const geometry2d::detail::KeyedPlace* order = geometry2d::detail::StablePlacesByDouble(
            eventCount, [&eventX](size_t place) { return eventX[place]; }, scratch.eventScratch);
        struct Event {
            int32_t kind;
            int32_t record;
        };
        const auto eventAt = [&](size_t place) {
            if (place < count)
                return Event{kEventStart, int32_t(place)};
            if (place < count + endCount)
                return Event{kEventEnd, int32_t(place - count)};
            return Event{kEventQuery, queryRecords[place - count - endCount]};
        };

        if (grouped) {
            for (size_t k = 0; k < eventCount; ++k) {
                const Event event = eventAt(order[k].place);
                const int32_t record = event.record;
                const auto group = size_t(groups.recordGroup[size_t(record)]);
                int32_t* list = groups.active.data() + groups.activeStart[group];
                int32_t& listCount = groups.activeCount[group];
                if (event.kind == kEventStart) {
                    list[listCount++] = record;
                    continue;
                }
                const SweepEdge& edge = edges[size_t(record)];
                const double x = (edge.xMin + edge.xMax) * 0.5;
                const double y = edge.slope * x + edge.intercept;
                int32_t above = 0;
                int32_t below = 0;
                for (int32_t at = 0; at < listCount;) {
                    const int32_t other = list[at];
                    const SweepEdge& otherEdge = edges[size_t(other)];
                    // Queries come by ascending x: an edge ending here covers no later one.
                    if (otherEdge.xMax <= x) {
                        list[at] = list[--listCount];
                        continue;
                    }
                    if (other != record)
                        CountEdge(edge, x, y, otherEdge, above, below);
                    ++at;
                }
                outCodes[edge.entry] = EdgeCode(above, below, edge.direction);
            }
            continue;
        }
        firstBucket.assign(count, -1);
        // Buckets about four times as tall as the average edge: a tall edge is listed in
        // every bucket it reaches, and glyph edges are mostly short with a few tall ones.
        int32_t activeSum = 0;
        double bucketScale = 1.0;  // buckets per unit of y
        size_t bucketCount = 1;
        const double span = high - low;
        if (finite && count > 0 && span > 0.0 && std::isfinite(span)) {
            const double bucketHeight = std::max({4.0 * extents / double(count) + 0.004, span / (2.0 * double(count)),
                                                  1e-9 * std::max(std::fabs(low), std::fabs(high))});
            if (bucketHeight > 0.0 && std::isfinite(bucketHeight)) {
                bucketCount = size_t(span / bucketHeight) + 1;
                bucketScale = 1.0 / bucketHeight;
            }
        }
        const auto bucketOf = [&](double y) {
            const double v = (y - low) * bucketScale;
            const auto last = int32_t(bucketCount) - 1;
            if (!(v > 0.0))
                return 0;
            if (v >= double(last))
                return last;
            return int32_t(v);
        };
        // A bucket's list keeps its storage too.
        buckets.resize(bucketCount);
        for (std::vector<int32_t>& bucket : buckets)
            bucket.clear();
        aboveSums.Reset(bucketCount);
        belowSums.Reset(bucketCount);
        lastBucket.assign(count, -1);
        loose.clear();
        ended.assign(count, 0);

        for (size_t k = 0; k < eventCount; ++k) {
            const Event event = eventAt(order[k].place);
            const int32_t record = event.record;
            const SweepEdge& edge = edges[size_t(record)];
            if (event.kind == kEventStart) {
                const int32_t first = finite ? bucketOf(lows[size_t(record)]) : 0;
                const int32_t last = finite ? bucketOf(highs[size_t(record)]) : 0;
                if (!finite || last - first >= kMaxEdgeBuckets) {
                    loose.push_back(record);
                    continue;
                }
                firstBucket[size_t(record)] = first;
                lastBucket[size_t(record)] = last;
                for (int32_t b = first; b <= last; ++b)
                    buckets[size_t(b)].push_back(record);
                aboveSums.Add(size_t(first), edge.direction);
                belowSums.Add(size_t(last), edge.direction);
                activeSum += edge.direction;
                continue;
            }
            if (event.kind == kEventEnd) {
                ended[size_t(record)] = 1;
                if (firstBucket[size_t(record)] < 0)
                    continue;
                aboveSums.Add(size_t(firstBucket[size_t(record)]), -edge.direction);
                belowSums.Add(size_t(lastBucket[size_t(record)]), -edge.direction);
                activeSum -= edge.direction;
                continue;
            }
            const double x = (edge.xMin + edge.xMax) * 0.5;  // the query's key
            const double y = edge.slope * x + edge.intercept;
            int32_t above = 0;
            int32_t below = 0;
            const auto countOne = [&](int32_t other) {
                if (other != record)
                    CountEdge(edge, x, y, edges[size_t(other)], above, below);
            };
            // Drops ended records from a list while counting the others that pass.
            const auto countList = [&](std::vector<int32_t>& list, auto&& wanted) {
                for (size_t k = 0; k < list.size();) {
                    const int32_t other = list[k];
                    if (ended[size_t(other)]) {
                        list[k] = list.back();
                        list.pop_back();
                        continue;
                    }
                    if (wanted(other))
                        countOne(other);
                    ++k;
                }
            };
            countList(loose, [](int32_t) { return true; });
            if (finite && std::isfinite(y)) {
                // An edge whose bounds lie in buckets wholly above those reaching more than
                // twice the coincidence distance from y is there surely above y and not
                // coincident (bucketOf only grows with y); below alike. Those count by
                // bucket; the others are looked at one by one.
                const double reach = 0.002 + 1e-9 * std::fabs(y);
                const int32_t first = bucketOf(y - reach);
                const int32_t last = bucketOf(y + reach);
                above += activeSum - aboveSums.Prefix(size_t(last) + 1);
                below += belowSums.Prefix(size_t(first));
                for (int32_t b = first; b <= last; ++b) {
                    countList(buckets[size_t(b)],
                              [&](int32_t other) { return std::max(firstBucket[size_t(other)], first) == b; });
                }
            } else {
                for (std::vector<int32_t>& bucket : buckets) {
                    countList(bucket, [&](int32_t other) { return firstBucket[size_t(other)] == &bucket - buckets.data(); });
                }
            }
            outCodes[edge.entry] = EdgeCode(above, below, edge.direction);
        }
    }
    return 0;
}

// Whether r lies within tolerance of the line through q and p, as Line2 measures it. Most
// corners are far from straight: a cross product without the root settles those first.
static bool NearlyStraight(const Point2& q, const Point2& r, const Point2& p, double tolerance)
{
    const double dirX = p.x - q.x;
    const double dirY = p.y - q.y;
    const double lengthSquared = dirX * dirX + dirY * dirY;
    if (lengthSquared > 1e-5 && tolerance >= 0.0) {
        // |cross| / length is the distance; the slack covers the rounding of both ways
        // of measuring it (the cross product's grows with the coordinates squared), and
        // (u + v)^2 <= 2 u^2 + 2 v^2 keeps the test free of the root.
        const double cross = dirX * (r.y - q.y) - dirY * (r.x - q.x);
        const double size = 1.0 + std::max({std::fabs(q.x), std::fabs(q.y), std::fabs(r.x), std::fabs(r.y),
                                            std::fabs(p.x), std::fabs(p.y)});
        const double reach = tolerance + 1e-13 * size;
        const double crossSlack = 1e-14 * size * size;
        if (cross * cross > 2.0 * (reach * reach * lengthSquared + crossSlack * crossSlack))
            return false;
    }
    const Line2 line(q, p);
    return std::fabs(line.Evaluate(r)) < tolerance;
}

int PolyShape2::RemoveCollinear(double tolerance)
{
    const int32_t n = prec.Count();
    const auto isLiveLinked = [this, n](int32_t i) { return HasPoint(i) && prec[i].next >= 0 && prec[i].next < n; };
    // Each entry's predecessor, when no entry has two: a pass after the first then looks
    // only at the entries whose next two changed since they were last looked at (the
    // others would find what they found then). Otherwise every pass looks at every entry.
    static thread_local std::vector<int32_t> before;
    static thread_local std::vector<uint8_t> dirty;
    before.assign(size_t(n), -1);
    dirty.assign(size_t(n), 1);
    bool tracked = true;
    for (int32_t q = 0; q < n && tracked; ++q) {
        if (!isLiveLinked(q))
            continue;
        int32_t& previous = before[size_t(prec[q].next)];
        tracked = previous < 0;
        previous = q;
    }
    // Every change deletes at least one entry, so the passes end.
    for (bool changed = true; changed && n > 0;) {
        changed = false;
        for (int32_t q = 0; q < n; ++q) {
            if (tracked && !dirty[size_t(q)])
                continue;
            dirty[size_t(q)] = 0;
            if (!isLiveLinked(q))
                continue;
            const int32_t r = prec[q].next;
            if (!isLiveLinked(r))
                continue;
            const int32_t p = prec[r].next;
            if (!isLiveLinked(p))
                continue;
            if (!NearlyStraight(PointOf(q), PointOf(r), PointOf(p), tolerance))
                continue;
            prec[q].next = prec[r].next;
            prec[r] = PrecEntry{-1, -1};
            if (prec[p].next == q) {
                prec[q] = PrecEntry{-1, -1};
                prec[p] = PrecEntry{-1, -1};
            }
            changed = true;
            // The next two of q and of its predecessor changed.
            before[size_t(p)] = q;
            dirty[size_t(q)] = 1;
            if (before[size_t(q)] >= 0)
                dirty[size_t(before[size_t(q)])] = 1;
        }
    }
    return 0;
}
