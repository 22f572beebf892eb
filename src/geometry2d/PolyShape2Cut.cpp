#include "geometry2d/PolyShape2.h"

#include "foundation/Diagnostics.h"
#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/SegmentIntersection2.h"
#include "geometry2d/internal/Bounds2.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
/// One crossing site of a cut: the first of two entries on the crossing point and the
/// crossing's parameter along the cutting line.
struct LineCut {
    int32_t entry;
    double parameter;
};

// Crossings this close to an edge's end reuse the end vertex instead of adding a point.
constexpr double kEndParameter = 0.001;
// Bearings this close (degrees) to a sector edge count as lying on it.
constexpr double kOnRay = 0.001;
// Rays are segments of this length from the centre.
constexpr double kRayLength = 10000.0;
// Degrees to radians with the system's value of pi.
constexpr double kRadiansPerDegree = 3.1415927 / 180.0;
}  // namespace

int PolyShape2::CutAlongLine(const Line2& line)
{
    const int32_t examined = prec.Count();
    std::vector<LineCut> leaving;
    std::vector<LineCut> entering;
    for (int32_t k = 0; k < examined; ++k) {
        if (!HasPoint(k) || !HasPoint(prec[k].next))
            continue;
        const int32_t oldNext = prec[k].next;
        const Point2 start = PointOf(k);
        const Point2 end = PointOf(oldNext);
        const double f = line.Evaluate(start);
        const double g = line.Evaluate(end);
        if ((f > 0.0) == (g > 0.0))
            continue;
        const double o = f / (f - g);
        const Point2 crossing{(1.0 - o) * start.x + o * end.x, (1.0 - o) * start.y + o * end.y};
        int32_t site;
        if (o < kEndParameter) {
            site = prec.Append(PrecEntry{prec[k].vertexID, k});
            for (int32_t e = 0; e < site; ++e) {
                if (prec[e].next == k)
                    prec[e].next = site;
            }
        } else if (o > 1.0 - kEndParameter) {
            site = prec.Append(PrecEntry{prec[oldNext].vertexID, oldNext});
            prec[k].next = site;
        } else {
            const int32_t point = AppendPointOnEdge(crossing, prec[k].vertexID, prec[oldNext].vertexID, o);
            site = prec.Append(PrecEntry{point, prec.Count() + 1});
            prec.Append(PrecEntry{point, oldNext});
            prec[k].next = site;
        }
        const LineCut cut{site, line.ParameterOf(crossing)};
        if (f > g)
            leaving.push_back(cut);
        else
            entering.push_back(cut);
    }
    if (leaving.empty() && entering.empty())
        return 0;
    if (leaving.size() != entering.size()) {
        ReportDiagnostic("exception:  number of cuts sites differs in 2d clip.\n");
        return -1;
    }
    const auto byParameter = [](const LineCut& a, const LineCut& b) { return CompareSecondDoubles(&a, &b) < 0; };
    std::sort(leaving.begin(), leaving.end(), byParameter);
    std::sort(entering.begin(), entering.end(), byParameter);
    for (size_t i = 0; i < leaving.size(); ++i)
        std::swap(prec[leaving[i].entry].next, prec[entering[i].entry].next);
    return 0;
}

int PolyShape2::InsertLineCrossings(const Line2& line)
{
    const int32_t examined = prec.Count();
    for (int32_t k = 0; k < examined; ++k) {
        if (!HasPoint(k) || !HasPoint(prec[k].next))
            continue;
        const int32_t oldNext = prec[k].next;
        const Point2 start = PointOf(k);
        const Point2 end = PointOf(oldNext);
        const double f = line.Evaluate(start);
        const double g = line.Evaluate(end);
        if ((f > 0.0) == (g > 0.0))
            continue;
        const double o = f / (f - g);
        if (o < kEndParameter || o > 1.0 - kEndParameter)
            continue;
        const Point2 crossing{(1.0 - o) * start.x + o * end.x, (1.0 - o) * start.y + o * end.y};
        const int32_t point = AppendPointOnEdge(crossing, prec[k].vertexID, prec[oldNext].vertexID, o);
        prec[k].next = prec.Append(PrecEntry{point, oldNext});
    }
    return 0;
}

// The first and last grid index of a range, or false when the spacing would give more
// lines than a face can sensibly be cut into (the spacing comes from scene settings).
static bool GridRange(double low, double high, double origin, double spacing, int64_t& outFirst, int64_t& outLast)
{
    const double first = std::trunc((low - origin) / spacing);
    const double last = std::trunc((high - origin) / spacing);
    if (!std::isfinite(first) || !std::isfinite(last) || last - first >= PolyShape2::kMaxGridLines)
        return false;
    outFirst = static_cast<int64_t>(first);
    outLast = static_cast<int64_t>(last);
    return true;
}

int PolyShape2::SliceByGrid(double spacingX, double spacingY, double originX, double originY, int insertOnly)
{
    geometry2d::detail::Bounds2 box;
    for (int32_t i = 0; i < prec.Count(); ++i) {
        if (HasPoint(i))
            box.Add(PointOf(i));
    }
    if (box.minX > box.maxX)
        return 0;
    std::vector<Line2> lines;
    int64_t first = 0;
    int64_t last = 0;
    if (spacingX > 0.0) {
        if (!GridRange(box.minX, box.maxX, originX, spacingX, first, last))
            return -1;
        for (int64_t i = first; i <= last; ++i) {
            const double x = double(i) * spacingX + originX;
            lines.emplace_back(Point2{x, 0.0}, Point2{x, 1.0});
        }
    }
    if (spacingY > 0.0) {
        if (!GridRange(box.minY, box.maxY, originY, spacingY, first, last))
            return -1;
        for (int64_t j = first; j <= last; ++j) {
            const double y = double(j) * spacingY + originY;
            lines.emplace_back(Point2{0.0, y}, Point2{1.0, y});
        }
    }
    for (const Line2& line : lines) {
        if (insertOnly) {
            InsertLineCrossings(line);
            continue;
        }
        if (CutAlongLine(line) != 0)
            return -1;
    }
    return 0;
}

int PolyShape2::SplitAtRay(int32_t entry, double bearing, const Point2& centre, ByteArray& visited)
{
    if (!HasPoint(entry))
        return 0;
    const double radians = bearing * kRadiansPerDegree;
    const Point2 rayEnd{centre.x + kRayLength * std::sin(radians), centre.y + kRayLength * std::cos(radians)};
    int32_t inserted = 0;
    int32_t at = entry;
    // A closed loop is walked once; each split adds one edge to it.
    const int64_t stepLimit = 2 * int64_t(prec.Count()) + 2;
    for (int64_t steps = 0; steps < stepLimit; ++steps) {
        const int32_t next = prec[at].next;
        if (!HasPoint(next))
            break;
        const Point2 p = PointOf(at);
        const Point2 q = PointOf(next);
        Point2 crossing;
        const double length = std::hypot(q.x - p.x, q.y - p.y);
        if (length >= 0.0001 && SegmentIntersection2(p, q, centre, rayEnd, crossing)) {
            const double r = std::hypot(crossing.x - p.x, crossing.y - p.y) / length;
            if (r > kEndParameter && r < 1.0 - kEndParameter) {
                const int32_t point = points.Append(crossing);
                const int32_t added = prec.Append(PrecEntry{point, next});
                prec[at].next = added;
                visited.Append(1);
                ++inserted;
                at = added;
                continue;
            }
        }
        if (next == entry)
            break;
        at = next;
    }
    return inserted;
}

int PolyShape2::CutSector(double startAngle, double endAngle)
{
    const double t = NormalizeAngleDegrees(startAngle);
    const double u = NormalizeAngleDegrees(endAngle);
    const double sweep = endAngle - startAngle;
    const bool upward = endAngle >= startAngle;
    ByteArray visited;
    visited.Resize(prec.Count());
    std::fill(visited.begin(), visited.end(), uint8_t{0});
    bool malformed = false;

    // The centre is the middle of the box of all points. Points added on the way lie on
    // edges or at the centre, inside the box, so it is taken once.
    geometry2d::detail::Bounds2 box;
    for (const Point2& p : points)
        box.Add(p);
    const Point2 centre{(box.minX + box.maxX) * 0.5, (box.minY + box.maxY) * 0.5};

    // Flags are only ever set and new entries come flagged, so the search for the next
    // unvisited entry resumes where the last one was found.
    int32_t scan = 0;
    for (;;) {
        while (visited.Count() < prec.Count())
            visited.Append(1);
        int32_t e = -1;
        for (; scan < prec.Count(); ++scan) {
            if (prec[scan].vertexID >= 0 && !visited[scan]) {
                e = scan;
                break;
            }
        }
        if (e < 0)
            return malformed ? -1 : 0;

        // Flag the loop; a loop that does not close is left as it is.
        bool closed = false;
        for (int32_t at = e, steps = 0; steps <= prec.Count(); ++steps) {
            visited[at] = 1;
            const int32_t next = prec[at].next;
            if (next == e) {
                closed = true;
                break;
            }
            if (!HasPoint(next) || visited[next])
                break;
            at = next;
        }
        if (!closed || !HasPoint(e)) {
            malformed = true;
            continue;
        }

        // Only a loop that winds around the centre is closed through it; the others are
        // cut by the rays alone.
        const bool aroundCentre = LoopContains(e, centre, prec.Count() + 1, nullptr, nullptr) == 1;

        SplitAtRay(e, t, centre, visited);
        SplitAtRay(e, u, centre, visited);
        const auto bearingOf = [this, &centre](int32_t entry) { return BearingDegrees(PointOf(entry), centre); };
        const int32_t stepLimit = prec.Count() + 1;

        // Direction of travel about the centre, from the first vertex that turns more than
        // 10 degrees away from the start; a loop that never does (a small loop far from the
        // centre) takes the direction of its orientation.
        bool ascending = IsClockwise(e) == 1;
        {
            const double b0 = bearingOf(e);
            int32_t at = prec[e].next;
            for (int32_t steps = 0; steps < stepLimit && at != e && HasPoint(at); ++steps) {
                double turn = NormalizeAngleDegrees(bearingOf(at) - b0);
                if (turn > 180.0)
                    turn -= 360.0;
                if (std::fabs(turn) > 10.0) {
                    ascending = turn > 0.0;
                    break;
                }
                at = prec[at].next;
            }
        }

        // Trim: drop every vertex outside the sector, linking past it.
        int32_t previous = e;
        int32_t last = -1;
        for (int32_t at = prec[e].next, steps = 0; steps < stepLimit; ++steps) {
            if (!HasPoint(at))
                break;
            const int32_t next = prec[at].next;
            if (AngleInSweep(bearingOf(at), t, u, sweep)) {
                previous = at;
                last = at;
            } else {
                prec[at].vertexID = -1;
                prec[previous].next = next;
            }
            if (at == e)
                break;
            at = next;
        }
        if (last < 0 || !HasPoint(last))
            continue;

        // A loop that does not wind around the centre is done: its runs outside the sector
        // were replaced by chords along the rays. Consecutive vertices on one ray are part
        // of its outline there.
        if (!aroundCentre)
            continue;

        // Two consecutive vertices on one ray: the second is redundant.
        const auto onRay = [&](int32_t entry, double ray) { return AngleDistanceDegrees(bearingOf(entry), ray) < kOnRay; };
        int32_t stoppedAt = last;
        for (int32_t at = last, steps = 0; steps < stepLimit; ++steps) {
            stoppedAt = at;
            const int32_t next = prec[at].next;
            if (next == last || !HasPoint(next))
                break;
            if ((onRay(at, t) && onRay(next, t)) || (onRay(at, u) && onRay(next, u))) {
                prec[at].next = prec[next].next;
                prec[next].vertexID = -1;
                continue;
            }
            at = next;
        }

        const double closingRay = upward != ascending ? t : u;
        for (int32_t at = stoppedAt, steps = 0; steps < stepLimit; ++steps) {
            if (!HasPoint(at))
                break;
            if (onRay(at, closingRay)) {
                const int32_t point = points.Append(centre);
                prec[at].next = prec.Append(PrecEntry{point, prec[at].next});
                visited.Append(1);
                break;
            }
            at = prec[at].next;
            if (at == stoppedAt)
                break;
        }
    }
}
