#include "geometry2d/PolyShape2.h"

#include "foundation/Diagnostics.h"
#include "platform/UIServices.h"

#include <algorithm>
#include <cmath>

namespace {
// One call may take this long before it gives up (the users then take whole loops).
constexpr uint32_t kTimeLimitMs = 1000;
// A walk keeps at most this many edge lines; longer pieces are cut there.
constexpr int32_t kMaxEdgeLines = 256;
// Candidates this close (squared) to a fan triangle's corner do not intrude.
constexpr double kCornerClearance = 0.001;
// The walk reads the clock once in this many of its steps.
constexpr int32_t kStepsPerClockRead = 32;
}  // namespace

int PolyShape2::BuildPointGrid()
{
    gridLinks.Resize(0);
    if (gridLinks.Capacity() < prec.Count())
        gridLinks.Reserve(prec.Count());
    // The points are only read by the grid build: one list per thread serves every build.
    static thread_local Point2Array gridPoints;
    gridPoints.Resize(0);
    if (gridPoints.Capacity() < prec.Count())
        gridPoints.Reserve(prec.Count());
    for (int32_t i = 0; i < prec.Count(); ++i) {
        if (prec[i].next < 0 || prec[i].vertexID < 0 || !HasPoint(i))
            continue;
        gridLinks.Append(i);
        gridPoints.Append(PointOf(i));
    }
    grid.Build(gridPoints, 50, 50);
    ResetPieceState();
    gridEntryCount = prec.Count();
    return 0;
}

void PolyShape2::ResetPieceState()
{
    firstLiveHint = 0;
    failedWalkNext.Resize(0);
    failedWalkNextNext.Resize(0);
    bridgeCopy.Resize(0);
}

// The live entry whose next is b: found by walking b's loop (a closed loop leads back to
// b's predecessor) and, when that walk fails, by the table scan.
int32_t PolyShape2::FindPredecessor(int32_t b) const
{
    int32_t at = b;
    for (int32_t steps = 0; steps <= prec.Count(); ++steps) {
        if (!IsEntry(at) || prec[at].vertexID < 0)
            break;
        const int32_t next = prec[at].next;
        if (next == b)
            return at;
        at = next;
    }
    for (int32_t i = 0; i < prec.Count(); ++i) {
        if (prec[i].vertexID >= 0 && prec[i].next == b)
            return i;
    }
    return -1;
}

int PolyShape2::Bridge(int32_t a, int32_t b)
{
    if (!IsEntry(a) || !IsEntry(b))
        return -1;
    const int32_t p = FindPredecessor(b);
    if (p < 0)
        return -1;
    const int32_t m = prec[a].next;
    const int32_t a2 = prec.Append(PrecEntry{prec[a].vertexID, m});
    prec[a].next = b;
    const int32_t b2 = prec.Append(PrecEntry{prec[b].vertexID, a2});
    prec[p].next = b2;
    if (bridgeCopy.Count() < prec.Count()) {
        const int32_t old = bridgeCopy.Count();
        bridgeCopy.Resize(prec.Count());
        std::fill(bridgeCopy.begin() + old, bridgeCopy.end(), -1);
    }
    // Each entry is bridged from once at most before it is consumed; a second bridge
    // chains through the first copy.
    const auto remember = [this](int32_t original, int32_t copy) {
        while (bridgeCopy[original] >= 0)
            original = bridgeCopy[original];
        bridgeCopy[original] = copy;
    };
    remember(a, a2);
    remember(b, b2);
    return 0;
}

void PolyShape2::RememberFailedWalk(int32_t start, int32_t next, int32_t nextNext)
{
    if (failedWalkNext.Count() < prec.Count()) {
        const int32_t old = failedWalkNext.Count();
        failedWalkNext.Resize(prec.Count());
        failedWalkNextNext.Resize(prec.Count());
        std::fill(failedWalkNext.begin() + old, failedWalkNext.end(), -1);
        std::fill(failedWalkNextNext.begin() + old, failedWalkNextNext.end(), -1);
    }
    failedWalkNext[start] = next;
    failedWalkNextNext[start] = nextNext;
}

inline bool PolyShape2::WalkIsKnownToFail(int32_t start) const
{
    if (start >= failedWalkNext.Count() || failedWalkNext[start] < 0)
        return false;
    const int32_t next = prec[start].next;
    if (next != failedWalkNext[start] || next == start || !HasPoint(next))
        return false;
    const int32_t nextNext = prec[next].next;
    return nextNext == failedWalkNextNext[start] && nextNext != start && HasPoint(nextNext) && HasPoint(start);
}

// Whether the segment from p to q crosses no live edge of the outline; edges that only
// touch it (at p, at q, or along it) do not count.
bool PolyShape2::BridgeIsClear(const Point2& p, const Point2& q) const
{
    const auto side = [](const Point2& a, const Point2& b, const Point2& c) {
        const double cross = (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
        return cross > 0.0 ? 1 : (cross < 0.0 ? -1 : 0);
    };
    for (int32_t i = 0; i < prec.Count(); ++i) {
        if (!HasPoint(i) || !HasPoint(prec[i].next))
            continue;
        const Point2& e = PointOf(i);
        const Point2& f = PointOf(prec[i].next);
        if (side(p, q, e) * side(p, q, f) < 0 && side(e, f, p) * side(e, f, q) < 0)
            return false;
    }
    return true;
}

// Whether each entry of the walk still links to the one after it.
bool PolyShape2::WalkStillLinked(const IntArray& walk) const
{
    for (int32_t k = 0; k + 1 < walk.Count(); ++k) {
        if (prec[walk[k]].next != walk[k + 1])
            return false;
    }
    return true;
}

int PolyShape2::NextConvexPiece(IntArray& out, int32_t maxVertices)
{
    // The clock is read once in every few steps (piece starts, skipped entries and fan
    // tests), the first read marking the call's start: a read costs more than a step, and
    // most calls end before the first.
    UIServices* services = nullptr;
    uint32_t startTicks = 0;
    int32_t stepsSinceClock = 0;
    const auto timeIsUp = [&services, &startTicks, &stepsSinceClock] {
        if (++stepsSinceClock < kStepsPerClockRead)
            return false;
        stepsSinceClock = 0;
        if (services == nullptr) {
            services = &GetUIServices();
            startTicks = services->TickCount();
            return false;
        }
        return static_cast<uint32_t>(services->TickCount() - startTicks) > kTimeLimitMs;
    };
    const int32_t bridgeLimit = std::max(gridEntryCount, 0) + kMaxBridgeEntries;

    // A face is cut into dozens of pieces, one call each: the working lists keep their
    // storage on this thread from call to call.
    struct Scratch {
        IntArray walk;
        GrowArray<Line2> lines;
        GrowArray<PointGrid2::Span> candidates;
    };
    static thread_local Scratch scratch;
    IntArray& walk = scratch.walk;
    GrowArray<Line2>& lines = scratch.lines;
    GrowArray<PointGrid2::Span>& candidates = scratch.candidates;
    int32_t s = std::clamp(firstLiveHint, 0, prec.Count());
    bool atFirstStart = true;
    for (;;) {
        // Find the start entry.
        if (timeIsUp())
            return 0;
        for (; s < prec.Count(); ++s) {
            if (prec[s].vertexID != -1) {
                if (atFirstStart) {
                    firstLiveHint = s;
                    atFirstStart = false;
                }
                if (!WalkIsKnownToFail(s))
                    break;
            }
            if (timeIsUp())
                return 0;
        }
        if (atFirstStart) {
            firstLiveHint = s;
            atFirstStart = false;
        }
        if (s >= prec.Count())
            return 0;
        if (!HasPoint(s))
            return -1;

        int32_t finish = 0;  // number of walk entries that make the piece
        bool geometricEnd = false;  // the walk ended on the turn or area of its newest vertex
        bool restart = true;
        while (restart) {
            restart = false;
            geometricEnd = false;
            walk.Resize(0);
            lines.Resize(0);
            walk.Append(s);
            const Point2 a = PointOf(s);
            double boxMinX = a.x, boxMaxX = a.x, boxMinY = a.y, boxMaxY = a.y;
            for (;;) {
                const int32_t last = walk.Last();
                const int32_t current = prec[last].next;
                if (current == s) {
                    finish = walk.Count();
                    break;
                }
                if (!HasPoint(current)) {
                    ReportDiagnostic("ASSERTION: prec list contains deleted entry.\n");
                    return -1;
                }
                walk.Append(current);
                const Point2 d = PointOf(current);
                const Point2 p = PointOf(last);
                boxMinX = std::min(boxMinX, d.x);
                boxMaxX = std::max(boxMaxX, d.x);
                boxMinY = std::min(boxMinY, d.y);
                boxMaxY = std::max(boxMaxY, d.y);

                bool convex = true;
                for (const Line2& line : lines) {
                    if (!line.IsOnPositiveSide(d)) {
                        convex = false;
                        break;
                    }
                }
                if (!convex) {
                    finish = walk.Count() - 1;
                    geometricEnd = true;
                    break;
                }

                if (!(d == p) && walk.Count() > 2) {
                    // Each fan test is a step of the clock's schedule: a test takes
                    // microseconds.
                    if (timeIsUp()) {
                        finish = walk.Count();
                        break;
                    }
                    const double cross = (a.x - d.x) * (p.y - d.y) - (a.y - d.y) * (p.x - d.x);
                    if (std::fabs(cross) / 2.0 == 0.0) {
                        finish = walk.Count() - 1;
                        geometricEnd = true;
                        break;
                    }
                    // The triangle's lines are made for the first candidate clear of its corners.
                    Line2 ap, pd, da;
                    bool haveLines = false;
                    grid.QuerySpans(std::min({a.x, p.x, d.x}), std::max({a.x, p.x, d.x}), std::min({a.y, p.y, d.y}),
                                    std::max({a.y, p.y, d.y}), candidates);
                    const Line2& lastEdge = lines.Last();
                    int32_t best = -1;
                    double bestValue = 0.0;
                    for (int32_t k = 0, spanEnd = 0, spanIndex = 0;; ++k) {
                        if (k >= spanEnd) {
                            if (spanIndex >= candidates.Count())
                                break;
                            k = candidates[spanIndex].first;
                            spanEnd = candidates[spanIndex++].end;
                        }
                        // The grid's copy of the point is the entry's point (pieces and
                        // bridges never move a point, and a bridge's copy of an entry names
                        // the same one), so the geometric tests come first: most candidates
                        // lie outside the triangle, and their entries are never looked up.
                        const Point2& q = grid.itemPoints[k];
                        if (q.x < boxMinX || q.x > boxMaxX || q.y < boxMinY || q.y > boxMaxY)
                            continue;
                        // Most candidates in the box are the triangle's own corners (and
                        // their doubled copies): the clearance test turns them away before
                        // the triangle's lines (a square root and two divisions each) are
                        // made. The tests only read q, so their order does not change
                        // which candidates pass.
                        const auto farFrom = [&q](const Point2& corner) {
                            const double dx = q.x - corner.x;
                            const double dy = q.y - corner.y;
                            return dx * dx + dy * dy >= kCornerClearance;
                        };
                        if (!farFrom(p) || !farFrom(d) || !farFrom(a))
                            continue;
                        if (!haveLines) {
                            ap.Set(a, p);
                            pd.Set(p, d);
                            da.Set(d, a);
                            haveLines = true;
                        }
                        if (!ap.IsOnPositiveSide(q) || !pd.IsOnPositiveSide(q) || !da.IsOnPositiveSide(q))
                            continue;
                        const int32_t item = grid.items[k];
                        if (item < 0 || item >= gridLinks.Count())
                            continue;
                        int32_t entry = gridLinks[item];
                        // A consumed entry may live on in a bridge's copy of it.
                        while (!HasPoint(entry) && entry < bridgeCopy.Count() && bridgeCopy[entry] >= 0)
                            entry = bridgeCopy[entry];
                        if (!HasPoint(entry))
                            continue;
                        // The intruder nearest the line AP of those the bridge from P
                        // reaches without crossing the outline: an edge running into the
                        // triangle from A (a notch at A) can pass between P and the nearest.
                        const double value = lastEdge.Evaluate(q);
                        if ((best < 0 || value < bestValue) && BridgeIsClear(p, q)) {
                            best = entry;
                            bestValue = value;
                        }
                    }
                    if (best >= 0) {
                        // A bridge that would pass the entry bound is not made: the walk
                        // ends before D, which keeps the intruder out of the piece.
                        if (prec.Count() + 2 > bridgeLimit) {
                            finish = walk.Count() - 1;
                            break;
                        }
                        if (Bridge(last, best) != 0)
                            return -1;
                        // The walk goes on from P into the bridge. Its part up to P is
                        // walked again only when the bridge relinked an entry of it: the
                        // bridge only adds edges, so no fan triangle of that part (each
                        // found free of reachable intruders) can gain one.
                        walk.Resize(walk.Count() - 1);
                        if (!WalkStillLinked(walk)) {
                            restart = true;
                            break;
                        }
                        boxMinX = boxMaxX = a.x;
                        boxMinY = boxMaxY = a.y;
                        for (int32_t k = 1; k < walk.Count(); ++k) {
                            const Point2 w = PointOf(walk[k]);
                            boxMinX = std::min(boxMinX, w.x);
                            boxMaxX = std::max(boxMaxX, w.x);
                            boxMinY = std::min(boxMinY, w.y);
                            boxMaxY = std::max(boxMaxY, w.y);
                        }
                        continue;
                    }
                }

                if (prec[current].next == s || walk.Count() >= maxVertices) {
                    finish = walk.Count();
                    break;
                }
                lines.Append(Line2(p, d));
                if (lines.Count() > kMaxEdgeLines) {
                    finish = walk.Count() - 1;
                    break;
                }
            }
        }

        if (finish == 2) {
            const int32_t first = walk[0];
            const int32_t second = walk[1];
            if (prec[first].next == second && prec[second].next == first) {
                prec[first].vertexID = -1;
                prec[second].vertexID = -1;
            } else if (geometricEnd) {
                RememberFailedWalk(first, second, walk[2]);
            }
            ++s;
            continue;
        }
        out.Resize(0);
        for (int32_t k = 0; k < finish; ++k)
            out.Append(prec[walk[k]].vertexID);
        const int32_t first = walk[0];
        const int32_t lastKept = walk[finish - 1];
        if (prec[lastKept].next == first) {
            for (int32_t k = 0; k < finish; ++k)
                prec[walk[k]].vertexID = -1;
        } else {
            prec[first].next = lastKept;
            for (int32_t k = 1; k < finish - 1; ++k)
                prec[walk[k]].vertexID = -1;
        }
        return 1;
    }
}
