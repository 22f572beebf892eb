/*
 * Keeps a set of 2D loops as a table of linked entries: each `prec` entry names a vertex in
 * `points` and the entry that follows it, with -1 as the mark for a deleted vertex or a chain's
 * end. Editing steps such as Weld only relink or mark entries, and Compact later rebuilds the
 * lists without the dropped ones. FindLoops gathers starts and boxes, from which NestLoops works
 * out how deeply loops lie inside each other and can fix their direction. TakeLoop and NextLoop
 * read loops out destructively and share one process-wide resume point, so two readings must not
 * be interleaved.
 */
#include "geometry2d/PolyShape2.h"

#include "foundation/Diagnostics.h"
#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/SegmentSweep.h"
#include "geometry2d/internal/Bounds2.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

namespace {
// Where a loop longer than one TakeLoop/NextLoop request continues. One per process: the
// users consume one polygon set at a time.
struct ResumePoint {
    // Nonzero when the last TakeLoop filled its whole request, so the next NextLoop goes on from
    // `entry` instead of scanning for a new loop.
    int flag = 0;
    int32_t entry = -1;
};
ResumePoint gResume;

// Longest walk of loopContainsPoint and ListLoops.
constexpr int32_t kMaxLoopWalk = 10000;
}  // namespace

// Leaves the grid and its links as they were; Reset clears those as well.
void PolyShape2::ClearLists()
{
    prec.Resize(0);
    points.Resize(0);
    companions.Resize(0);
    ResetPieceState();
}

void PolyShape2::Reset()
{
    ClearLists();
    grid.Reset();
    // PointGrid2::Reset empties the lists and bounds but keeps the cell counts and scales, so they
    // are zeroed here.
    grid.columns = 0;
    grid.rows = 0;
    grid.scaleX = 0.0;
    grid.scaleY = 0.0;
    gridLinks.Resize(0);
    gridEntryCount = 0;
}

// Appends the points with one entry each, every entry linked to the slot after it, then turns the
// last link back to the first. With 5 entries present, a triangle becomes 5 -> 6 -> 7 -> 5; a
// single point links to itself. Companions are not extended here, so their count can fall behind
// that of the points.
void PolyShape2::AddLoop(const Point2Array& loop)
{
    const int32_t n = loop.Count();
    if (n == 0)
        return;
    const int32_t base = prec.Count();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t vertex = points.Append(loop[i]);
        prec.Append(PrecEntry{vertex, base + i + 1});
    }
    prec.Last().next = base;
}

// Records the whole walk before changing a link, so a broken loop returns -1 with the table
// untouched. The entry stays a member of its loop, which keeps start lists valid after a reversal.
int PolyShape2::ReverseLoop(int32_t entry)
{
    if (!IsEntry(entry))
        return -1;
    // Loops are reversed for every letter: one walk list per thread keeps its storage.
    static thread_local IntArray walk;
    walk.Resize(0);
    int32_t at = entry;
    // A closed loop has at most one entry per table slot; a longer walk is a cycle that
    // does not pass through entry.
    const int32_t limit = prec.Count();
    do {
        walk.Append(at);
        at = prec[at].next;
        if (!IsEntry(at) || walk.Count() > limit)
            return -1;
    } while (at != entry);
    // Each entry now leads to the one walked before it: 0 -> 1 -> 2 -> 0 gives walk 0, 1, 2 and
    // becomes 0 -> 2 -> 1 -> 0.
    for (int32_t k = 1; k < walk.Count(); ++k)
        prec[walk[k]].next = walk[k - 1];
    prec[entry].next = walk.Last();
    return 0;
}

// Reads up to max vertex ids and deletes each entry as it goes. Those marks also end the walk:
// back at the first entry, its vertexID is already -1. The links stay, so a partly read loop can
// be resumed.
int PolyShape2::TakeLoop(int32_t entry, IntArray& out, int32_t max)
{
    out.Resize(0);
    int32_t at = entry;
    while (out.Count() < max) {
        if (!IsEntry(at) || prec[at].vertexID == -1)
            break;
        out.Append(prec[at].vertexID);
        prec[at].vertexID = -1;
        at = prec[at].next;
    }
    // A full request cannot tell whether the loop is finished. Reading a closed loop of 4 with max
    // 4 still sets the flag, and the following NextLoop then returns 1 with an empty list and
    // clears it; with max 3 that second call delivers the last vertex.
    if (out.Count() >= max) {
        gResume.flag = 1;
        gResume.entry = at;
    } else {
        gResume.flag = 0;
    }
    return 1;
}

int PolyShape2::NextLoop(IntArray& out, int32_t max)
{
    int32_t start = -1;
    if (gResume.flag) {
        if (gResume.entry < 0) {
            out.Resize(0);
            return 0;
        }
        start = gResume.entry;
    } else {
        // Entries already read carry -1, so the first live one belongs to a loop not yet taken.
        // Each new loop scans from the front again.
        for (int32_t i = 0; i < prec.Count(); ++i) {
            if (prec[i].vertexID != -1) {
                start = i;
                break;
            }
        }
        if (start < 0) {
            out.Resize(0);
            return 0;
        }
    }
    return TakeLoop(start, out, max);
}

// Counts where the loop's edges cross the horizontal line through location, separately to its
// right and left. Inside means both counts are odd. In the square (0,0), (2,0), (2,2), (0,2), the
// location (1,1) gets one crossing at x = 2 and one at x = 0, so the result is 1. The counts are
// written out even when the result is -1.
int PolyShape2::LoopContains(int32_t entry, const Point2& location, int32_t maxEdges, int32_t* outRight,
                             int32_t* outLeft) const
{
    int32_t right = 0;
    int32_t left = 0;
    if (HasPoint(entry)) {
        int32_t from = entry;
        for (int32_t edges = 0; edges < maxEdges; ++edges) {
            const int32_t to = prec[from].next;
            if (!HasPoint(to))
                break;
            const Point2& a = PointOf(from);
            const Point2& b = PointOf(to);
            // Horizontal edges are skipped, which also keeps the division below from having a zero
            // divisor.
            if (a.y != b.y) {
                const double low = std::min(a.y, b.y);
                const double high = std::max(a.y, b.y);
                // The upper end is excluded so that a vertex shared by two rising edges counts
                // once, not twice.
                if (location.y >= low && location.y < high) {
                    const double t = (location.y - a.y) / (b.y - a.y);
                    const double x = (1.0 - t) * a.x + t * b.x;
                    // A crossing exactly at location counts as left. In the square above, (0,1) on
                    // the left side is therefore inside, while (2,1) on the right side has two
                    // left crossings and is outside.
                    if (x > location.x)
                        ++right;
                    else
                        ++left;
                }
            }
            if (to == entry)
                break;
            from = to;
        }
    }
    if (outRight)
        *outRight = right;
    if (outLeft)
        *outLeft = left;
    // A closed loop crosses a line an even number of times, so an odd total means the walk stopped
    // early, at a broken link or at maxEdges.
    if ((right + left) % 2 != 0)
        return -1;
    return (right % 2 == 1 && left % 2 == 1) ? 1 : 0;
}

// Gives a plain yes or no: an index out of range and an odd crossing total both count as outside,
// the latter after a diagnostic.
int PolyShape2::loopContainsPoint(int32_t entry, int32_t pointIndex) const
{
    if (pointIndex < 0 || pointIndex >= points.Count())
        return 0;
    int32_t right = 0;
    int32_t left = 0;
    const int inside = LoopContains(entry, points[pointIndex], kMaxLoopWalk, &right, &left);
    if (inside < 0) {
        ReportDiagnostic("PolyShape2::loopContainsPoint exception:\n");
        ReportDiagnostic("right_crossings %d left_crossings %d\n", right, left);
        return 0;
    }
    return inside;
}

// Returns 1 for clockwise with y pointing up, 0 for counterclockwise or no area, and -1 for an
// open or broken loop.
int PolyShape2::IsClockwise(int32_t entry) const
{
    if (!HasPoint(entry) || prec[entry].next < 0)
        return -1;
    double sum = 0.0;
    int32_t from = entry;
    // Every entry of a closed loop is visited once; more steps mean a broken loop.
    for (int32_t steps = 0; steps <= prec.Count(); ++steps) {
        const int32_t to = prec[from].next;
        if (!HasPoint(to))
            return -1;
        const Point2& a = PointOf(from);
        const Point2& b = PointOf(to);
        // The sum is minus twice the signed area. The square (0,0), (2,0), (2,2), (0,2) adds 0,
        // -4, -4 and 0, so -8 reads as counterclockwise.
        sum += a.y * b.x - a.x * b.y;
        if (to == entry)
            return sum > 0.0 ? 1 : 0;
        from = to;
    }
    return -1;
}

// Finds the loops for OrientLoops and ListLoops: starts in scan order and each loop's box
// (minimum x, maximum x, minimum y, maximum y, four doubles per loop). A walk ends on
// returning to its start, at a `next` of -1, or after walkLimit entries; a walk that meets
// an entry already taken, a deleted entry or a link out of range makes the set malformed.
int PolyShape2::FindLoops(IntArray& starts, GrowArray<double>& boxes, int32_t walkLimit) const
{
    starts.Resize(0);
    boxes.Resize(0);
    const int32_t n = prec.Count();
    // The flags live only through this call, which calls nothing that finds loops: one
    // list per thread serves every call instead of a fresh one per shape.
    static thread_local ByteArray taken;
    taken.Resize(n);
    std::fill(taken.begin(), taken.end(), uint8_t{0});
    for (int32_t s = 0; s < n; ++s) {
        if (prec[s].vertexID < 0 || taken[s])
            continue;
        if (!HasPoint(s))
            return -1;
        double box[4] = {1e20, -1e20, 1e20, -1e20};
        int32_t at = s;
        int32_t walked = 0;
        for (;;) {
            taken[at] = 1;
            const Point2& p = PointOf(at);
            box[0] = std::min(box[0], p.x);
            box[1] = std::max(box[1], p.x);
            box[2] = std::min(box[2], p.y);
            box[3] = std::max(box[3], p.y);
            ++walked;
            const int32_t next = prec[at].next;
            // Stopping at walkLimit leaves the rest of the loop untaken. With a limit of 10000, a
            // loop of 10001 entries linked in index order leaves its last entry, whose own walk
            // meets the taken start and returns -1.
            if (next == s || next == -1 || walked >= walkLimit)
                break;
            // An open chain must be reached at its head first: for 1 -> 0 -> -1 the scan takes
            // entry 0 alone, then the walk from 1 runs into it and fails.
            if (!HasPoint(next) || taken[next])
                return -1;
            at = next;
        }
        starts.Append(s);
        boxes.AppendN(box, 4);
    }
    return 0;
}

// Depth is the number of other loops found to contain a loop: an outline, a hole in it and an
// island in the hole get 0, 1 and 2. boxes must hold four values per entry of firsts, in the same
// order.
void PolyShape2::NestLoops(const IntArray& firsts, const GrowArray<double>& boxes, IntArray& depths, int orient)
{
    const int32_t loopCount = firsts.Count();
    depths.Resize(loopCount);
    std::fill(depths.begin(), depths.end(), 0);

    // Smaller boxes first: a loop can only lie inside loops with larger boxes.
    std::vector<int32_t> order(static_cast<size_t>(loopCount));
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&boxes](int32_t l, int32_t m) {
        return CompareBoxAreas(&boxes[4 * l], &boxes[4 * m]) < 0;
    });
    for (size_t li = 0; li < order.size(); ++li) {
        const int32_t l = order[li];
        const double* lb = &boxes[4 * l];
        for (size_t mi = li + 1; mi < order.size(); ++mi) {
            const int32_t m = order[mi];
            const double* mb = &boxes[4 * m];
            // The cheap box test comes first, since the crossing count walks the whole larger
            // loop.
            if (lb[0] < mb[0] || lb[1] > mb[1] || lb[2] < mb[2] || lb[3] > mb[3])
                continue;
            // One vertex stands for the whole loop, which holds as long as loops do not cross each
            // other.
            if (loopContainsPoint(firsts[m], prec[firsts[l]].vertexID) == 1)
                ++depths[l];
        }
    }
    if (!orient)
        return;
    for (int32_t l = 0; l < loopCount; ++l) {
        const int clockwise = IsClockwise(firsts[l]);
        const bool even = depths[l] % 2 == 0;
        // Even depths end up counterclockwise and odd depths clockwise. A result of -1 from
        // IsClockwise matches neither case, so open chains are left alone.
        if ((clockwise == 1 && even) || (clockwise == 0 && !even))
            ReverseLoop(firsts[l]);
    }
}

int PolyShape2::ListLoops(IntArray& firsts, IntArray& depths, int orient)
{
    GrowArray<double> boxes;
    if (FindLoops(firsts, boxes, kMaxLoopWalk) != 0) {
        firsts.Resize(0);
        depths.Resize(0);
        return -1;
    }
    NestLoops(firsts, boxes, depths, orient);
    return 0;
}

int PolyShape2::OrientLoops()
{
    IntArray firsts;
    IntArray depths;
    GrowArray<double> boxes;
    // Unlike ListLoops, each loop is followed to its end; the table size still bounds it.
    if (FindLoops(firsts, boxes, prec.Count() + 1) != 0)
        return -1;
    NestLoops(firsts, boxes, depths, 1);
    return 0;
}

// Merges vertices within tolerance by giving both entries the lower vertex id, then deletes
// entries that repeat their predecessor's vertex. The points list is not changed; Compact drops
// what is no longer used. With a tolerance of 0 the merging is skipped, but repeated ids are still
// collapsed.
int PolyShape2::Weld(double tolerance)
{
    // The collapse below removes an entry by relinking a single predecessor, so no entry may have
    // two live ones leading to it.
    if (!VertexIdsInRange() || !LinksFormChains())
        return -1;
    const int32_t n = prec.Count();
    IntervalArray ranges;
    ranges.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        if (prec[i].vertexID < 0) {
            // An inverted range keeps the slot, so that range indices stay equal to entry indices.
            ranges[i] = Interval{1e20, -1e20};
            continue;
        }
        const double x = PointOf(i).x;
        ranges[i] = Interval{x - tolerance, x + tolerance};
    }
    if (tolerance > 0.0) {
        SegmentSweep sweep(ranges);
        int32_t i = 0;
        int32_t j = 0;
        while (sweep.NextOverlap(i, j)) {
            const Point2& p = PointOf(i);
            const Point2& q = PointOf(j);
            const double dx = p.x - q.x;
            const double dy = p.y - q.y;
            // The ranges cover x only, so overlapping pairs can still be far apart in y.
            if (std::sqrt(dx * dx + dy * dy) > tolerance)
                continue;
            const int32_t lower = std::min(prec[i].vertexID, prec[j].vertexID);
            prec[i].vertexID = lower;
            prec[j].vertexID = lower;
        }
    }
    // Every change deletes a live entry, so the passes end after at most n changes.
    for (bool changed = true; changed;) {
        changed = false;
        for (int32_t i = 0; i < n; ++i) {
            while (prec[i].vertexID >= 0) {
                const int32_t next = prec[i].next;
                if (!IsEntry(next) || prec[next].vertexID != prec[i].vertexID)
                    break;
                prec[i].next = prec[next].next;
                prec[next].vertexID = -1;
                // The loop has shrunk to one entry linked to itself, which bounds nothing. For 0
                // -> 1 -> 0 with equal ids, entry 1 goes first and then entry 0.
                if (prec[i].next == i)
                    prec[i].vertexID = -1;
                changed = true;
            }
        }
    }
    return 0;
}

// Drops entries without a point or a next entry and renumbers the rest in order; a link to a
// dropped entry becomes -1. Companions survive only if there was one per point, otherwise their
// list ends up empty.
void PolyShape2::Compact()
{
    const int32_t n = prec.Count();
    // Both maps are written before they are read and live only through this call: one
    // pair per thread keeps its storage from shape to shape.
    static thread_local IntArray newIndex;
    static thread_local IntArray lastCopy;
    newIndex.Resize(n);
    int32_t kept = 0;
    for (int32_t i = 0; i < n; ++i) {
        const bool keep = HasPoint(i) && prec[i].next >= 0;
        newIndex[i] = keep ? kept++ : -1;
    }
    const bool withCompanions = companions.Count() == points.Count();
    lastCopy.Resize(points.Count());
    Point2Array newPoints(kept, 20);
    Point2Array newCompanions(withCompanions ? kept : 0, 20);
    for (int32_t i = 0; i < n; ++i) {
        if (newIndex[i] < 0)
            continue;
        const int32_t vertex = prec[i].vertexID;
        // A vertex is copied once per kept entry using it, and the last copy wins. Two entries on
        // vertex 5, copied to 0 and 1, both refer to 1 afterwards and so still share their vertex.
        lastCopy[vertex] = newPoints.Append(points[vertex]);
        if (withCompanions)
            newCompanions.Append(companions[vertex]);
    }
    GrowArray<PrecEntry> newPrec(kept, 20);
    for (int32_t i = 0; i < n; ++i) {
        if (newIndex[i] < 0)
            continue;
        const int32_t next = prec[i].next;
        newPrec.Append(PrecEntry{lastCopy[prec[i].vertexID], IsEntry(next) ? newIndex[next] : -1});
    }
    ResetPieceState();
    prec = std::move(newPrec);
    points = std::move(newPoints);
    companions = std::move(newCompanions);
}

// Scales all points about their box centre so that the longer side becomes 2 * halfSize. A 4 x 2
// box with halfSize 1 is scaled by 0.5 to 2 x 1. The result is moved to the origin when centred,
// otherwise it keeps its centre; outCentre receives the centre from before scaling.
Point3 PolyShape2::FitToBox(Point3& outCentre, double halfSize, bool centred)
{
    geometry2d::detail::Bounds2 box;
    for (const Point2& p : points)
        box.Add(p);
    const double side = std::max(box.maxX - box.minX, box.maxY - box.minY);
    const double cx = (box.minX + box.maxX) * 0.5;
    const double cy = (box.minY + box.maxY) * 0.5;
    // A side this close to zero would give a huge factor, so the division is left out.
    const double scale = std::fabs(side) < 1e-5 ? 2.0 * halfSize : 2.0 * halfSize / side;
    for (Point2& p : points) {
        p.x = (p.x - cx) * scale;
        p.y = (p.y - cy) * scale;
        if (!centred) {
            p.x += cx;
            p.y += cy;
        }
    }
    outCentre = Point3{cx, cy, 0.0};
    return outCentre;
}

// Checks the upper bound only: negative links pass, as -1 is a regular chain end.
bool PolyShape2::LinksInRange() const
{
    for (const PrecEntry& entry : prec) {
        if (entry.next >= prec.Count())
            return false;
    }
    return true;
}

// Copies the loops out without changing the table. On -1, out may still hold the loops gathered
// before the broken one.
int PolyShape2::ExtractLoops(Point2ArrayList& out) const
{
    out.Resize(0);
    const int32_t n = prec.Count();
    ByteArray visited;
    visited.Resize(n);
    std::fill(visited.begin(), visited.end(), uint8_t{0});
    for (int32_t i = 0; i < n; ++i) {
        if (visited[i])
            continue;
        visited[i] = 1;
        if (prec[i].vertexID < 0 || prec[i].next < 0)
            continue;
        if (!HasPoint(i))
            return -1;
        Point2Array loop;
        loop.Append(PointOf(i));
        int32_t at = prec[i].next;
        while (at != -1) {
            if (!IsEntry(at))
                return -1;
            // Normally this is the loop's own start. Unlike in FindLoops, meeting any visited
            // entry ends the loop instead of failing.
            if (visited[at])
                break;
            if (!HasPoint(at))
                return -1;
            loop.Append(PointOf(at));
            visited[at] = 1;
            at = prec[at].next;
        }
        out.Append(loop);
    }
    return 0;
}

bool PolyShape2::HasValidEdge(int32_t i) const
{
    if (!HasPoint(i))
        return false;
    const int32_t next = prec[i].next;
    // The far end needs a next entry too, matching Compact, which drops entries without one.
    return HasPoint(next) && prec[next].next >= 0;
}

bool PolyShape2::PointsAreFinite() const
{
    for (const Point2& p : points) {
        if (!std::isfinite(p.x) || !std::isfinite(p.y))
            return false;
    }
    return true;
}

bool PolyShape2::VertexIdsInRange() const
{
    for (const PrecEntry& entry : prec) {
        if (entry.vertexID >= points.Count() || entry.vertexID < -1)
            return false;
    }
    return true;
}

// Checks that each entry is led to by at most one live entry: with 0 -> 2 and 1 -> 2 the second
// link finds the flag set and fails. A link to a deleted entry is accepted.
bool PolyShape2::LinksFormChains() const
{
    const int32_t n = prec.Count();
    // As in FindLoops, one flag list per thread serves every check.
    static thread_local ByteArray led;
    led.Resize(n);
    std::fill(led.begin(), led.end(), uint8_t{0});
    for (const PrecEntry& entry : prec) {
        if (entry.vertexID < 0 || entry.next == -1)
            continue;
        if (!IsEntry(entry.next) || led[entry.next])
            return false;
        led[entry.next] = 1;
    }
    return true;
}

// Adds a point without linking it into any loop; that is left to the caller, who gets its index.
// The vertex indices must not be negative, as only their upper bound is tested.
int32_t PolyShape2::AppendPointOnEdge(const Point2& point, int32_t fromVertex, int32_t toVertex, double t)
{
    const bool withCompanions = companions.Count() > 0;
    const int32_t index = points.Append(point);
    // When companions are in use, one is appended even if an end has none, then as zero, so that
    // the list grows along with the points. At t = 0.25 between (0,0) and (4,8) it is (1,2).
    if (withCompanions) {
        Point2 value{};
        if (fromVertex < companions.Count() && toVertex < companions.Count()) {
            const Point2 a = companions[fromVertex];
            const Point2 b = companions[toVertex];
            value = Point2{(1.0 - t) * a.x + t * b.x, (1.0 - t) * a.y + t * b.y};
        }
        companions.Append(value);
    }
    return index;
}
