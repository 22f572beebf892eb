#include "extrude/OutlineOffsets.h"

#include "extrude/ExtrusionHelpers.h"
#include "extrude/internal/RingNeedles.h"
#include "extrude/internal/SharpRightTurn.h"
#include "extrude/internal/SweepArrays.h"

#include "geometry2d/GeometryHelpers.h"
#include "geometry2d/Line2.h"
#include "mesh/PackedObjDB.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

static constexpr double kPi = 3.14159265358979323846;

using extrude::detail::kNeedleWidth;

void RingArrays::Clear() {
    loop.Resize(0);
    ring.Resize(0);
    u.Resize(0);
    normals.Resize(0);
    tangents.Resize(0);
}

static double Length(double x, double y) { return std::sqrt(x * x + y * y); }

void OutlineVertexNormals(const Point2Array& outline, Point2Array& outNormals) {
    const int32_t n = outline.Count();
    outNormals.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const Point2& p = outline[i];
        const Point2& prev = outline[(i + n - 1) % n];
        const Point2& next = outline[(i + 1) % n];
        double inX = p.x - prev.x, inY = p.y - prev.y;
        double outX = next.x - p.x, outY = next.y - p.y;
        const double inLength = Length(inX, inY);
        const double outLength = Length(outX, outY);
        if (inLength > 0.001) {
            inX /= inLength;
            inY /= inLength;
        }
        if (outLength > 0.001) {
            outX /= outLength;
            outY /= outLength;
        }
        double tx = inX + outX, ty = inY + outY;
        const double sumLength = Length(tx, ty);
        if (sumLength != 0.0 && std::isfinite(sumLength)) {
            tx /= sumLength;
            ty /= sumLength;
        }
        outNormals[i] = Point2{ty, -tx};
    }
}

int ArcLengthFractions(const Point2Array& outline, bool closed, DoubleArray& outValues, double* outTotal) {
    const int32_t n = outline.Count();
    outValues.Resize(n);
    double total = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        if (i > 0) total += Length(outline[i].x - outline[i - 1].x, outline[i].y - outline[i - 1].y);
        outValues[i] = total;
    }
    if (closed && n > 0) total += Length(outline[0].x - outline[n - 1].x, outline[0].y - outline[n - 1].y);
    if (outTotal) *outTotal = total;
    if (!(total > 0.0) || !std::isfinite(total)) return -1;
    for (int32_t i = 0; i < n; ++i) outValues[i] /= total;
    return 0;
}

// ---------------------------------------------------------------------------------------
// Offsetting

static bool SamePoint(const Point2& a, const Point2& b) { return a.x == b.x && a.y == b.y; }

/// The neighbours of point i that span the edges of nonzero length ending and starting at
/// i (coincident points skipped). False when every point coincides with p_i.
static bool EdgeNeighbours(const Point2Array& outline, int32_t i, int32_t& outPrev, int32_t& outNext) {
    const int32_t n = outline.Count();
    const Point2& p = outline[i];
    int32_t prev = -1, next = -1;
    for (int32_t step = 1; step < n; ++step) {
        const int32_t j = i - step >= 0 ? i - step : i - step + n;
        if (!SamePoint(outline[j], p)) {
            prev = j;
            break;
        }
    }
    for (int32_t step = 1; step < n; ++step) {
        const int32_t j = i + step < n ? i + step : i + step - n;
        if (!SamePoint(outline[j], p)) {
            next = j;
            break;
        }
    }
    outPrev = prev;
    outNext = next;
    return prev >= 0 && next >= 0;
}

static Point2 MoveRight(const Point2& p, const Line2& line, double distance) {
    return Point2{p.x - line.a * distance, p.y - line.b * distance};
}

/// The two edges of nonzero length meeting at point i, with the unit cross and dot
/// products of their directions. False when every point coincides with p_i.
struct CornerEdges {
    Line2 previous;
    Line2 next;
    double cross = 0.0;
    double dot = 0.0;
};

static bool EdgesAtCorner(const Point2Array& outline, int32_t i, CornerEdges& out) {
    int32_t prevIndex = 0, nextIndex = 0;
    if (!EdgeNeighbours(outline, i, prevIndex, nextIndex)) return false;
    const Point2& p = outline[i];
    out.previous = Line2(outline[prevIndex], p);
    out.next = Line2(p, outline[nextIndex]);
    const double prevLength = out.previous.Length(), nextLength = out.next.Length();
    const double d0x = out.previous.dirX / prevLength, d0y = out.previous.dirY / prevLength;
    const double d1x = out.next.dirX / nextLength, d1y = out.next.dirY / nextLength;
    out.cross = d0x * d1y - d0y * d1x;
    out.dot = d0x * d1x + d0y * d1y;
    return true;
}

/// Where the corner's two edges meet once each is moved by distance to its right; false
/// for edges running (nearly) straight on or lines that do not meet.
static bool MeetMovedEdges(const CornerEdges& edges, double distance, Point2& outPoint) {
    if (edges.dot > 0.9999) return false;
    return edges.previous.Offset(-distance).IntersectLine(edges.next.Offset(-distance), outPoint);
}

static Point2 MitrePoint(const Point2Array& outline, int32_t i, double distance) {
    const int32_t n = outline.Count();
    const Point2& p = outline[i];
    CornerEdges edges;
    if (!EdgesAtCorner(outline, i, edges)) return p;
    // Only a right turn (a cross product not above zero) can be this sharp; the arc
    // tangent is taken only there.
    static const extrude::detail::SharpRightTurn sharp(30.0 * kPi / 180.0);
    if (!(edges.cross > 0.0) && sharp(edges.cross, edges.dot)) {
        // A concave corner next to a tiny edge: the mitre of the tiny edge's line would
        // shoot far away, so only the longer neighbour decides the direction.
        const Point2& before = outline[(i + n - 1) % n];
        const Point2& after = outline[(i + 1) % n];
        if (Length(p.x - before.x, p.y - before.y) < 0.01) return MoveRight(p, edges.next, distance);
        if (Length(after.x - p.x, after.y - p.y) < 0.01) return MoveRight(p, edges.previous, distance);
    }
    Point2 meet;
    if (MeetMovedEdges(edges, distance, meet)) return meet;
    return MoveRight(p, edges.next, distance);
}

/// When every point came too close, a concave corner split into two points less than 0.01
/// apart may still give one safe mitre for both.
static void RescueCorners(const Point2Array& outline, double distance, const RingEdgeIndex& nearOutline,
                          Point2Array& out, GrowArray<uint8_t>& tooClose) {
    const int32_t n = outline.Count();
    const double limit = std::sin(-10.0 * kPi / 180.0);
    for (int32_t i = 0; i < n; ++i) {
        CornerEdges edges;
        if (!EdgesAtCorner(outline, i, edges)) continue;
        const Point2& p = outline[i];
        const Point2& after = outline[(i + 1) % n];
        if (!(edges.cross < limit) || !(Length(after.x - p.x, after.y - p.y) < 0.01)) continue;
        Point2 meet;
        if (!MeetMovedEdges(edges, distance, meet)) continue;
        int32_t edge = 0;
        if (nearOutline.FirstNearEdge(meet, edge)) continue;
        out[i] = meet;
        out[(i + 1) % n] = meet;
        tooClose[i] = 0;
        tooClose[(i + 1) % n] = 0;
    }
}

/// Whether the point lies at most the distance (and a little) from both edges of the
/// corner, measured to the segments: then it is on the offset of both, not beyond their
/// ends.
static bool OnBothMovedEdges(const Point2& point, const CornerEdges& edges, double distance) {
    const double limit = 1.001 * distance;
    return DistanceToSegment2(point, edges.previous.PointAt(0.0), edges.previous.PointAt(1.0), nullptr) <= limit &&
           DistanceToSegment2(point, edges.next.PointAt(0.0), edges.next.PointAt(1.0), nullptr) <= limit;
}

/// A corner that turns toward the offset side has its true offset where its two moved
/// edges meet. A copy of a doubled sharp corner, moved along its own edge only, comes too
/// close to the other edge; the meeting point stands for it where it keeps its distance
/// from the outline and lies on both moved edges (a meeting point beyond their ends would
/// stick out of the offset as a spike). Otherwise the pull-back below would judge the
/// corner by midpoints of such moved copies, and on a thin loop could merge a whole edge
/// into one point, leaving a ring of two points whose walls lie on each other.
static void TakeSafeMitres(const Point2Array& outline, double distance, const RingEdgeIndex& nearOutline,
                           Point2Array& out, GrowArray<uint8_t>& tooClose) {
    const int32_t n = outline.Count();
    for (int32_t i = 0; i < n; ++i) {
        if (!tooClose[i]) continue;
        CornerEdges edges;
        if (!EdgesAtCorner(outline, i, edges) || !(edges.cross < 0.0)) continue;
        Point2 meet;
        if (!MeetMovedEdges(edges, distance, meet) || !OnBothMovedEdges(meet, edges, distance)) continue;
        int32_t edge = 0;
        if (nearOutline.FirstNearEdge(meet, edge)) continue;
        out[i] = meet;
        tooClose[i] = 0;
    }
}

// How much nearer an offset point must stay to the point it left than to another loop:
// stopping a little short of the midline leaves a gap between two rings that meet there.
static constexpr double kMidlineMargin = 1.05;

/// Whether the point lies strictly to the right of every edge of the outline (the side a
/// positive offset moves it to); edges too short to count for the too-close test are
/// passed over.
static bool OnRightOfEveryEdge(const Point2Array& outline, const Point2& point) {
    const int32_t n = outline.Count();
    for (int32_t i = 0; i < n; ++i) {
        const Point2& a = outline[i];
        const Point2& b = outline[i + 1 < n ? i + 1 : 0];
        const double dx = b.x - a.x, dy = b.y - a.y;
        if (dx * dx + dy * dy < 0.001) continue;
        if (!(dx * (point.y - a.y) - dy * (point.x - a.x) < 0.0)) return false;
    }
    return true;
}

static double Cross(const Point2& o, const Point2& a, const Point2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

/// Whether the segments cross at a point inside both (touching, or sharing an end, is not
/// crossing).
static bool SegmentsCross(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1) {
    const double c0 = Cross(a0, a1, b0), c1 = Cross(a0, a1, b1);
    const double c2 = Cross(b0, b1, a0), c3 = Cross(b0, b1, a1);
    return ((c0 > 0.0 && c1 < 0.0) || (c0 < 0.0 && c1 > 0.0)) && ((c2 > 0.0 && c3 < 0.0) || (c2 < 0.0 && c3 > 0.0));
}

/// Whether the ring, going from one offset point to the other, runs the way the outline
/// runs from the first outline point to the second (or stays in place).
static bool KeepsDirection(const Point2& from, const Point2& to, const Point2& offsetFrom, const Point2& offsetTo) {
    return (offsetTo.x - offsetFrom.x) * (to.x - from.x) + (offsetTo.y - offsetFrom.y) * (to.y - from.y) >= 0.0;
}

/// Whether the way from point i of the outline to the target crosses no edge of the outline.
static bool ClearWay(const Point2Array& outline, int32_t i, const Point2& target) {
    const int32_t n = outline.Count();
    const Point2& from = outline[i];
    const double minX = std::fmin(from.x, target.x), maxX = std::fmax(from.x, target.x);
    const double minY = std::fmin(from.y, target.y), maxY = std::fmax(from.y, target.y);
    for (int32_t j = 0; j < n; ++j) {
        const int32_t following = j + 1 < n ? j + 1 : 0;
        const Point2& a = outline[j];
        const Point2& b = outline[following];
        if ((a.x < minX && b.x < minX) || (a.x > maxX && b.x > maxX) || (a.y < minY && b.y < minY) ||
            (a.y > maxY && b.y > maxY))
            continue;
        if (j == i || following == i) continue;
        if (SegmentsCross(from, target, a, b)) return false;
    }
    return true;
}

/// Moves offset point i back along its way from its outline point to the farthest share of
/// the way at which it still lies that share of the distance clear of the outline: where
/// the ways from two sides of a thin part of the loop meet.
static void StopInTheMiddle(const Point2Array& outline, int32_t i, double distance, const RingEdgeIndex& nearOutline,
                            Point2Array& out) {
    const Point2& from = outline[i];
    const Point2 to = out[i];
    double lo = 0.0, hi = 1.0;
    while (hi - lo > 0.001) {
        const double f = 0.5 * (lo + hi);
        const Point2 probe{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)};
        if (nearOutline.NearerThan(probe, 0.999 * f * distance))
            hi = f;
        else
            lo = f;
    }
    // Short of the middle by the margin, so that the two sides keep a gap between them.
    lo /= kMidlineMargin;
    out[i] = Point2{from.x + lo * (to.x - from.x), from.y + lo * (to.y - from.y)};
}

/// Whether the ring runs against the outline along every edge of it that has a length:
/// the offsets of the loop's sides met and passed each other, every one, and the ring is
/// the loop turned inside out.
static bool RunsAgainstEveryEdge(const Point2Array& outline, const Point2Array& ring) {
    const int32_t n = outline.Count();
    int32_t against = 0;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = i + 1 < n ? i + 1 : 0;
        if (SamePoint(outline[i], outline[j])) continue;
        if (KeepsDirection(outline[i], outline[j], ring[i], ring[j])) return false;
        ++against;
    }
    return against >= 3;
}

/// True when some point was pulled back from where the corner rules put it.
static bool OffsetClearOfOwnRing(const Point2Array& outline, double distance, Point2Array& outOutline,
                                 OffsetScratch& work) {
    const int32_t n = outline.Count();
    outOutline.Resize(n);
    if (n == 0) return false;
    for (int32_t i = 0; i < n; ++i) outOutline[i] = MitrePoint(outline, i, distance);
    if (!(distance > 0.0)) return false;
    extrude::detail::CopyReusing(work.mitres, outOutline);

    GrowArray<uint8_t>& tooClose = work.tooClose;
    GrowArray<uint8_t>& closePair = work.closePair;
    tooClose.Resize(n);
    closePair.Resize(n);

    const RingEdgeIndex nearOutline(outline, 0.999 * distance);
    int32_t edge = 0;
    int32_t clearCount = 0;
    for (int32_t i = 0; i < n; ++i) tooClose[i] = nearOutline.FirstNearEdge(outOutline[i], edge) ? 1 : 0;
    TakeSafeMitres(outline, distance, nearOutline, outOutline, tooClose);
    for (int32_t i = 0; i < n; ++i)
        if (!tooClose[i]) ++clearCount;
    if (clearCount == 0) {
        RescueCorners(outline, distance, nearOutline, outOutline, tooClose);
        for (int32_t i = 0; i < n; ++i)
            if (!tooClose[i]) ++clearCount;
    }
    // A ring whose every point keeps clear of the outline may still have passed where the
    // loop's sides meet (a small triangular counter offset far past the circle that fits
    // in it comes out whole on the far side of its sides' meeting point): nothing of the
    // offset survives there either.
    const bool insideOut = clearCount == n && RunsAgainstEveryEdge(outline, outOutline);
    if (clearCount == 0 || insideOut) {
        // Nothing of the offset survives: the ring shrinks toward the outline's centroid
        // where that lies on the offset side of every edge, so that each ring blended
        // toward it is a smaller copy of the loop inside the loop. A loop wrapped round something
        // else (the thin counter of an @ round its a) has its centroid on the far side of
        // some of its edges: gathered there, its rings would be swept across the letter
        // the wrong way round. Each point then goes only as far as it keeps its distance
        // from the outline, which stops it in the middle of the loop.
        Point2 centroid;
        for (const Point2& p : outline) {
            centroid.x += p.x;
            centroid.y += p.y;
        }
        centroid.x /= n;
        centroid.y /= n;
        if (!OnRightOfEveryEdge(outline, centroid)) {
            for (int32_t i = 0; i < n; ++i) StopInTheMiddle(outline, i, distance, nearOutline, outOutline);
            return true;
        }
        // Each point stops short of the centroid by the margin, as points stopped in the
        // middle do: gathered into the one place, the ring would close the counter, and a
        // bevel that turns back out further along would open it again behind a sealed
        // pocket of air, a piece of the mesh apart from the letter.
        for (int32_t i = 0; i < n; ++i) {
            const Point2& p = outline[i];
            outOutline[i] = Point2{p.x + (centroid.x - p.x) / kMidlineMargin, p.y + (centroid.y - p.y) / kMidlineMargin};
        }
        return true;
    }
    if (clearCount == n) return false;

    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        closePair[i] = 0;
        if (!tooClose[i] || !tooClose[j]) continue;
        const Point2 mid{0.5 * (outOutline[i].x + outOutline[j].x), 0.5 * (outOutline[i].y + outOutline[j].y)};
        closePair[i] = nearOutline.FirstNearEdge(mid, edge) ? 1 : 0;
    }

    int32_t first = 0;
    while (tooClose[first]) ++first;
    int32_t reference = first;
    // Walk once around from the first clear point; each run of too-close points is pulled
    // back to the last clear position on the way from its clear neighbour.
    int32_t walk = first + 1;
    const int32_t walkEnd = first + n;
    while (walk < walkEnd) {
        const int32_t c = walk % n;
        if (!tooClose[c]) {
            ++walk;
            continue;
        }
        const int32_t pred = (c + n - 1) % n;
        if (tooClose[pred] && closePair[pred]) {
            ++walk;
            continue;
        }
        Point2 start = outOutline[pred];
        if (tooClose[pred]) start = Point2{0.5 * (start.x + outOutline[c].x), 0.5 * (start.y + outOutline[c].y)};
        // The bisection works to a fraction of the segment, so on a long segment and a
        // small offset it may find no edge at all; the edge that the too-close point itself
        // is near then stands in for it.
        int32_t nearEdge = -1;
        if (nearOutline.FirstNearEdge(outOutline[c], nearEdge)) reference = nearEdge + 1;
        const Point2 target = BisectToRing(start, outOutline[c], nearOutline, reference);
        int32_t runEnd = walk;
        while (runEnd + 1 < walkEnd && tooClose[(runEnd + 1) % n] && closePair[runEnd % n]) ++runEnd;
        const int32_t next = runEnd + 1;
        // The walk index runs past n on its way round; compare positions on the ring.
        const int32_t spread = std::abs(runEnd % n - reference % n) % n;
        // A run whose safe point lies more than five edges away keeps its points: that point
        // is then too far from the run to stand for all of it.
        if (spread <= 5) {
            // The safe point gathers a fan at a concave corner or at the end of a narrowing
            // notch. A run along a curved channel narrower than twice the distance (a
            // spiral's inner turn) would be gathered at its mouth, round the bend or far
            // along the run's own edges: the ways there cross the outline, or the ring
            // runs back from the safe point to the run's next neighbour, and the rings
            // blended toward it would be swept across the letter the wrong way round. The
            // run's points then stop in the middle of the channel instead.
            const int32_t first = walk % n, last = runEnd % n, after = next % n;
            bool gather = KeepsDirection(outline[pred], outline[last], outOutline[pred], target) &&
                          KeepsDirection(outline[first], outline[after], target, outOutline[after]);
            for (int32_t k = walk; k <= runEnd && gather; ++k) gather = ClearWay(outline, k % n, target);
            for (int32_t k = walk; k <= runEnd; ++k) {
                if (gather)
                    outOutline[k % n] = target;
                else
                    StopInTheMiddle(outline, k % n, distance, nearOutline, outOutline);
            }
        }
        walk = next;
    }
    return true;
}

/// How far along the way from an outline point to its offset point the offset may go and
/// stay nearer (by the margin) to where it started than to the loop, and the needle width
/// farther from the loop than it went, so that two loops offset toward each other across a
/// hairline gap keep their rings that far apart: 1 when the whole way is clear.
static double FractionShortOfLoop(const Point2& from, const Point2& to, const RingEdgeIndex& loop) {
    const double travel = kMidlineMargin * Length(to.x - from.x, to.y - from.y);
    if (!(travel > 0.0) || !loop.NearerThan(to, travel + kNeedleWidth)) return 1.0;
    double lo = 0.0, hi = 1.0;
    while (hi - lo > 0.001) {
        const double f = 0.5 * (lo + hi);
        const Point2 probe{from.x + f * (to.x - from.x), from.y + f * (to.y - from.y)};
        if (loop.NearerThan(probe, f * travel + kNeedleWidth))
            hi = f;
        else
            lo = f;
    }
    return lo;
}

static bool InTriangle(const Point2& p, const Point2& a, const Point2& b, const Point2& c) {
    const double d0 = Cross(a, b, p), d1 = Cross(b, c, p), d2 = Cross(c, a, p);
    return (d0 > 0.0 && d1 > 0.0 && d2 > 0.0) || (d0 < 0.0 && d1 < 0.0 && d2 < 0.0);
}

/// A corner of another loop that an edge would pass on its way out, or come nearer to than
/// the edge travelled (a long edge facing another loop's, whose own ends stay clear of it):
/// both ends of the edge stop where the edge is half way to the corner, short of the
/// midline by the margin. The edge is followed for twice (and the margin) its way, so the
/// share at which it would reach the corner is the limit itself.
static void LimitBandsAtCorners(const Point2Array& outline, const Point2Array& out, const Point2Array& corners,
                                DoubleArray& limits) {
    const int32_t n = outline.Count();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = (i + 1) % n;
        const Point2 &p0 = outline[i], &p1 = outline[j];
        constexpr double kReach = 2.0 * kMidlineMargin;
        const Point2 o0{p0.x + kReach * (out[i].x - p0.x), p0.y + kReach * (out[i].y - p0.y)};
        const Point2 o1{p1.x + kReach * (out[j].x - p1.x), p1.y + kReach * (out[j].y - p1.y)};
        const double minX = std::fmin(std::fmin(p0.x, p1.x), std::fmin(o0.x, o1.x));
        const double maxX = std::fmax(std::fmax(p0.x, p1.x), std::fmax(o0.x, o1.x));
        const double minY = std::fmin(std::fmin(p0.y, p1.y), std::fmin(o0.y, o1.y));
        const double maxY = std::fmax(std::fmax(p0.y, p1.y), std::fmax(o0.y, o1.y));
        // The corners are sorted by x: only those in the band's column are looked at.
        const Point2* first = std::lower_bound(corners.begin(), corners.end(), minX,
                                               [](const Point2& c, double x) { return c.x < x; });
        for (const Point2* at = first; at != corners.end() && at->x <= maxX; ++at) {
            const Point2& corner = *at;
            if (corner.y < minY || corner.y > maxY) continue;
            if (!InTriangle(corner, p0, p1, o1) && !InTriangle(corner, p0, o1, o0)) continue;
            // The share of the way at which the moving edge reaches the corner: the side of
            // the edge the corner lies on changes there.
            const auto side = [&](double f) {
                const Point2 a{p0.x + f * (o0.x - p0.x), p0.y + f * (o0.y - p0.y)};
                const Point2 b{p1.x + f * (o1.x - p1.x), p1.y + f * (o1.y - p1.y)};
                return Cross(a, b, corner) > 0.0;
            };
            const bool startSide = side(0.0);
            double lo = 0.0, hi = 1.0;
            while (hi - lo > 0.001) {
                const double f = 0.5 * (lo + hi);
                if (side(f) == startSide)
                    lo = f;
                else
                    hi = f;
            }
            limits[i] = std::fmin(limits[i], lo);
            limits[j] = std::fmin(limits[j], lo);
        }
    }
}

/// Moves every offset point back to its limit share of the way from its outline point.
/// Points the pull-back onto the own ring gathered into one (a fan at a concave corner, a
/// run along a thin stroke) move back together, to the nearest limit among them: each
/// member the same share of its own way, so that the run becomes a copy of its stretch of
/// the outline shrunk toward the gathered point, which runs the way the outline runs.
/// Taken as one point to the limiting member's stop instead, a run whose members came from
/// far apart would put all of them where only that member's way leads: the members far
/// from it jump across the stroke or past another loop, and the ring folds there.
static void MoveToLimits(const Point2Array& outline, const DoubleArray& limits, Point2Array& out) {
    const int32_t n = outline.Count();
    int32_t start = 0;
    while (start < n && SamePoint(out[(start + n - 1) % n], out[start])) ++start;
    if (start == n) start = 0;
    for (int32_t done = 0; done < n;) {
        const int32_t first = (start + done) % n;
        const Point2 gathered = out[first];
        int32_t count = 1;
        while (count < n - done && SamePoint(out[(first + count) % n], gathered)) ++count;
        done += count;
        double stop = 1.0;
        for (int32_t member = 0; member < count; ++member) stop = std::fmin(stop, limits[(first + member) % n]);
        if (!(stop < 1.0)) continue;
        for (int32_t member = 0; member < count; ++member) {
            const int32_t i = (first + member) % n;
            out[i] = Point2{outline[i].x + stop * (gathered.x - outline[i].x),
                            outline[i].y + stop * (gathered.y - outline[i].y)};
        }
    }
}

/// Pulls each offset point back along its way from its outline point until it is nearer
/// to that point than to any other loop of the face (by the margin). A point past a loop
/// it crossed is nearer to that loop than to where it started, so every point that went
/// too far is found from where it ended; the way back is bisected like the pull-back onto
/// the own ring.
static bool StopShortOfNeighbours(const Point2Array& outline, const OffsetNeighbours& neighbours,
                                  OffsetScratch& work, Point2Array& out) {
    DoubleArray& limits = work.limits;
    const int32_t n = outline.Count();
    limits.Resize(n);
    for (double& limit : limits) limit = 1.0;
    double reach = 0.0;
    double minX = 0.0, maxX = 0.0, minY = 0.0, maxY = 0.0;
    for (int32_t i = 0; i < n; ++i) {
        const Point2& p = outline[i];
        const Point2& o = out[i];
        reach = std::fmax(reach, Length(o.x - p.x, o.y - p.y));
        minX = i == 0 ? std::fmin(p.x, o.x) : std::fmin(minX, std::fmin(p.x, o.x));
        maxX = i == 0 ? std::fmax(p.x, o.x) : std::fmax(maxX, std::fmax(p.x, o.x));
        minY = i == 0 ? std::fmin(p.y, o.y) : std::fmin(minY, std::fmin(p.y, o.y));
        maxY = i == 0 ? std::fmax(p.y, o.y) : std::fmax(maxY, std::fmax(p.y, o.y));
    }
    // Each point also keeps half the needle width from the midline.
    reach = reach * kMidlineMargin + kNeedleWidth;
    if (!(reach > kNeedleWidth) || !std::isfinite(reach)) return false;
    const Point2ArrayList& loops = *neighbours.loops;
    for (int32_t k = 0; k < loops.Count(); ++k) {
        const Point2Array& loop = loops[k];
        if (k == neighbours.own || loop.Count() < 2) continue;
        // A loop farther than any point travelled cannot stop one.
        double loopMinX = loop[0].x, loopMaxX = loopMinX, loopMinY = loop[0].y, loopMaxY = loopMinY;
        for (const Point2& q : loop) {
            loopMinX = std::fmin(loopMinX, q.x);
            loopMaxX = std::fmax(loopMaxX, q.x);
            loopMinY = std::fmin(loopMinY, q.y);
            loopMaxY = std::fmax(loopMaxY, q.y);
        }
        if (loopMinX > maxX + reach || loopMaxX < minX - reach || loopMinY > maxY + reach || loopMaxY < minY - reach)
            continue;
        const RingEdgeIndex nearLoop(loop, reach);
        for (int32_t i = 0; i < n; ++i) limits[i] = std::fmin(limits[i], FractionShortOfLoop(outline[i], out[i], nearLoop));
        Point2Array& corners = work.corners;
        extrude::detail::CopyReusing(corners, loop);
        std::sort(corners.begin(), corners.end(), [](const Point2& a, const Point2& b) { return a.x < b.x; });
        LimitBandsAtCorners(outline, out, corners, limits);
    }
    MoveToLimits(outline, limits, out);
    for (const double limit : limits)
        if (limit < 1.0) return true;
    return false;
}

/// Whether two ring edges lie on one line over a stretch of it, with no end in common: the
/// walls swept along them would lie on each other. Two serifs whose tops are in line, moved
/// toward each other across the gap between them, overlap so without ever crossing.
static bool EdgesOverlapInLine(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1) {
    if (SamePoint(a0, b0) || SamePoint(a0, b1) || SamePoint(a1, b0) || SamePoint(a1, b1)) return false;
    const double dx = a1.x - a0.x, dy = a1.y - a0.y;
    const double length2 = dx * dx + dy * dy;
    if (!(length2 > 0.0)) return false;
    const double inLine = 1e-9 * length2;
    if (!(std::fabs(Cross(a0, a1, b0)) <= inLine) || !(std::fabs(Cross(a0, a1, b1)) <= inLine)) return false;
    const double t0 = ((b0.x - a0.x) * dx + (b0.y - a0.y) * dy) / length2;
    const double t1 = ((b1.x - a0.x) * dx + (b1.y - a0.y) * dy) / length2;
    return std::fmin(1.0, std::fmax(t0, t1)) - std::fmax(0.0, std::fmin(t0, t1)) > 1e-9;
}

/// Whether two ring edges pass through each other: they cross, or overlap in line.
static bool EdgesMeet(const Point2& a0, const Point2& a1, const Point2& b0, const Point2& b1) {
    return SegmentsCross(a0, a1, b0, b1) || EdgesOverlapInLine(a0, a1, b0, b1);
}

/// A ring edge on its way out: its ends move in step from (from0, from1) on the outline at
/// share 0 to (to0, to1) at share 1. An edge of the face that stays where it is moves to
/// where it starts.
struct MovingEdge {
    Point2 from0, from1, to0, to1;

    Point2 At(const Point2& from, const Point2& to, double share) const {
        return Point2{from.x + share * (to.x - from.x), from.y + share * (to.y - from.y)};
    }
    Point2 Start(double share) const { return At(from0, to0, share); }
    Point2 End(double share) const { return At(from1, to1, share); }
};

/// Appends the shares strictly between 0 and 1 at which the moving point (from -> to)
/// lies on the line of the moving edge: the roots of the cross product of the edge's
/// direction and the way from its start to the point, a quadratic in the share.
static void AddLineShares(const Point2& from, const Point2& to, const MovingEdge& edge, double* shares,
                          int32_t& count) {
    const double u0x = edge.from1.x - edge.from0.x, u0y = edge.from1.y - edge.from0.y;
    const double u1x = (edge.to1.x - edge.to0.x) - u0x, u1y = (edge.to1.y - edge.to0.y) - u0y;
    const double w0x = from.x - edge.from0.x, w0y = from.y - edge.from0.y;
    const double w1x = (to.x - edge.to0.x) - w0x, w1y = (to.y - edge.to0.y) - w0y;
    const double c = u0x * w0y - u0y * w0x;
    const double b = u0x * w1y - u0y * w1x + u1x * w0y - u1y * w0x;
    const double a = u1x * w1y - u1y * w1x;
    const auto add = [&](double f) {
        if (f > 0.0 && f < 1.0 && std::isfinite(f)) shares[count++] = f;
    };
    const double scale = std::fabs(a) + std::fabs(b) + std::fabs(c);
    if (!(scale > 0.0)) return;
    if (std::fabs(a) <= 1e-12 * scale) {
        if (b != 0.0) add(-c / b);
        return;
    }
    const double discriminant = b * b - 4.0 * a * c;
    if (discriminant < 0.0) return;
    // The root of the larger magnitude first, the other from the product of the roots,
    // which keeps both exact when b dominates.
    const double q = -0.5 * (b + std::copysign(std::sqrt(discriminant), b));
    if (q == 0.0) {
        add(0.0);
        return;
    }
    add(q / a);
    add(c / q);
}

/// The share at which two ring edges first pass through each other on their way out (cross,
/// or overlap in line), or 2 when they do not before the end. They can start to only where
/// an end of one comes onto the other's line; between two such shares whether they meet
/// does not change, so one look inside each stretch settles it. They do not meet at share 0.
static double FirstMeetingShare(const MovingEdge& a, const MovingEdge& b) {
    double shares[9];
    int32_t count = 0;
    AddLineShares(a.from0, a.to0, b, shares, count);
    AddLineShares(a.from1, a.to1, b, shares, count);
    AddLineShares(b.from0, b.to0, a, shares, count);
    AddLineShares(b.from1, b.to1, a, shares, count);
    // At most eight shares: sorted in place.
    for (int32_t k = 1; k < count; ++k)
        for (int32_t j = k; j > 0 && shares[j] < shares[j - 1]; --j) std::swap(shares[j], shares[j - 1]);
    double previous = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const double share = shares[k];
        if (share <= previous) continue;
        const double mid = 0.5 * (previous + share);
        if (EdgesMeet(a.Start(mid), a.End(mid), b.Start(mid), b.End(mid))) return previous;
        previous = share;
    }
    return EdgesMeet(a.Start(1.0), a.End(1.0), b.Start(1.0), b.End(1.0)) ? previous : 2.0;
}

/// The edges the ring must not cross on its way out, sorted by their least x: the offset
/// outline's own and those of the other loops, where their boxes meet the box the ring
/// sweeps, and the edges of the other loops' rings offset by the same distance, moving out
/// with it. The widest one's width goes to outWidest.
static void CollectStandingEdges(const Point2Array& outline, const Point2Array& out, double distance,
                                 const OffsetNeighbours* neighbours, OffsetScratch& work, double& outWidest) {
    GrowArray<OffsetScratch::StandingEdge>& standing = work.standing;
    standing.Resize(0);
    outWidest = 0.0;
    const int32_t n = outline.Count();
    double minX = outline[0].x, maxX = minX, minY = outline[0].y, maxY = minY;
    for (int32_t i = 0; i < n; ++i) {
        minX = std::min(minX, std::min(outline[i].x, out[i].x));
        maxX = std::max(maxX, std::max(outline[i].x, out[i].x));
        minY = std::min(minY, std::min(outline[i].y, out[i].y));
        maxY = std::max(maxY, std::max(outline[i].y, out[i].y));
    }
    const auto add = [&](const Point2Array& loop, const Point2Array* to, int32_t ownFirst) {
        const int32_t count = loop.Count();
        for (int32_t i = 0; i < count; ++i) {
            const int32_t j = i + 1 < count ? i + 1 : 0;
            const Point2& a = loop[i];
            const Point2& b = loop[j];
            const Point2& toA = to != nullptr ? (*to)[i] : a;
            const Point2& toB = to != nullptr ? (*to)[j] : b;
            if (SamePoint(a, b) && SamePoint(toA, toB)) continue;
            OffsetScratch::StandingEdge edge{a,
                                             b,
                                             toA,
                                             toB,
                                             std::min(std::min(a.x, b.x), std::min(toA.x, toB.x)),
                                             std::max(std::max(a.x, b.x), std::max(toA.x, toB.x)),
                                             std::min(std::min(a.y, b.y), std::min(toA.y, toB.y)),
                                             std::max(std::max(a.y, b.y), std::max(toA.y, toB.y)),
                                             ownFirst >= 0 ? i : -1,
                                             to != nullptr};
            if (edge.lowX > maxX || edge.highX < minX || edge.lowY > maxY || edge.highY < minY) continue;
            outWidest = std::max(outWidest, edge.highX - edge.lowX);
            standing.Append(edge);
        }
    };
    add(outline, nullptr, 0);
    if (neighbours != nullptr && neighbours->loops != nullptr) {
        const Point2ArrayList& loops = *neighbours->loops;
        for (int32_t k = 0; k < loops.Count(); ++k)
            if (k != neighbours->own) add(loops[k], nullptr, -1);
    }
    if (neighbours != nullptr) {
        for (int32_t k = 0; k < neighbours->ringCount; ++k) {
            const NeighbourRing& ring = neighbours->rings[k];
            if (ring.distance != distance || ring.from == nullptr || ring.to == nullptr ||
                ring.from->Count() != ring.to->Count())
                continue;
            add(*ring.from, ring.to, -1);
        }
    }
    std::sort(standing.begin(), standing.end(),
              [](const OffsetScratch::StandingEdge& a, const OffsetScratch::StandingEdge& b) { return a.lowX < b.lowX; });
}

/// The share of its way out at which point i's way first reaches the segment a -> b, or 1
/// when it does not cross it.
static double WayCrossingShare(const Point2& from, const Point2& to, const Point2& a, const Point2& b) {
    if (!SegmentsCross(from, to, a, b)) return 1.0;
    const double ex = b.x - a.x, ey = b.y - a.y;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const double denominator = dx * ey - dy * ex;
    if (denominator == 0.0) return 1.0;
    const double t = ((a.x - from.x) * ey - (a.y - from.y) * ex) / denominator;
    return std::fmin(1.0, std::fmax(0.0, t));
}

// A neighbour's way ending nearer than this to the line of a held point's way folds the
// ring too little for the walls beside it to pass through each other: ten needle widths.
static constexpr double kFoldWidth = 10.0 * kNeedleWidth;

/// The share of its way at which ring point `other` crosses the way of its neighbour
/// `held` carried on past where `held` was held back (as far again as it went), or 1. A
/// point held back short of its corner's offset (the closed end of a narrow notch between
/// two feet, whose mitre reaches down past them; the tip of a thin spike) leaves the line
/// of its way free, and the neighbour's way may cross it just beyond the held point: the
/// ring edge between the two then turns over the place the held point stopped, and the
/// walls swept between two of the rings blended toward it fold across each other there (a
/// quad whose sides cross, or whose fan of triangles runs outside it), though no two ring
/// edges cross and neither way crosses the other. A neighbour ending a hair across the
/// line is let be.
static double CrossedBeyondHeldPoint(const Point2Array& outline, const Point2Array& out, const Point2Array& mitres,
                                     int32_t held, int32_t other) {
    if (mitres.Count() != out.Count()) return 1.0;
    const Point2& from = outline[held];
    const Point2& stop = out[held];
    if (SamePoint(stop, from) || SamePoint(stop, mitres[held])) return 1.0;
    const double way = Length(stop.x - from.x, stop.y - from.y);
    if (!(std::fabs(Cross(from, stop, out[other])) > kFoldWidth * way)) return 1.0;
    const Point2 beyond{stop.x + (stop.x - from.x), stop.y + (stop.y - from.y)};
    return WayCrossingShare(outline[other], out[other], stop, beyond);
}

// Rounds of the pull-back of crossing ring edges: each moves the ends that crossed, and two
// parts of a ring facing each other across a channel may cross again, a little nearer
// their loop, a few times before they settle.
static constexpr int kUncrossRounds = 12;

/// Where two edges of the offset ring cross (two parts of the loop facing each other
/// across a gap narrower than twice the distance, whose points each stayed clear of the
/// outline), the ends of both edges stop short of where the edges would meet, so that the
/// walls from the two sides do not pass through each other. The ring is checked all the way
/// out: a sweep blends its inner rings between the outline and this ring, and two edges of
/// a narrow notch may pass each other on the way and part again at the end. A point whose
/// way crosses the way of a neighbour held back, carried on past the neighbour's stop,
/// stops short of it too. With
/// checkStanding, likewise a ring edge, or a point's way out, that meets an edge of the
/// face's loops (a gathered run's chord cutting across a bend of its own loop or a
/// neighbouring counter) or of another loop's ring offset by the same distance (two loops'
/// rings meeting in the gap between them) stops short of it: the walls swept there would
/// pass through the letter. A ring that crosses nothing is left as it is. A few rounds
/// settle the crossings that moving ends make anew.
static bool UncrossRing(const Point2Array& outline, double distance, const OffsetNeighbours* neighbours,
                        bool checkStanding, OffsetScratch& work, Point2Array& out) {
    const int32_t n = outline.Count();
    if (n < 4) return false;
    DoubleArray& limits = work.limits;
    IntArray& order = work.edgeOrder;
    GrowArray<OffsetScratch::Box>& boxes = work.boxes;
    limits.Resize(n);
    order.Resize(n);
    boxes.Resize(n);
    const auto moving = [&](int32_t e) {
        const int32_t f = e + 1 < n ? e + 1 : 0;
        return MovingEdge{outline[e], outline[f], out[e], out[f]};
    };
    double widest = 0.0;
    if (checkStanding)
        CollectStandingEdges(outline, out, distance, neighbours, work, widest);
    else
        work.standing.Resize(0);
    const GrowArray<OffsetScratch::StandingEdge>& standing = work.standing;
    for (int round = 0; round < kUncrossRounds; ++round) {
        // The box an edge sweeps on its way out holds both of its ends on the outline and
        // on the ring: a blend of the two stays inside it.
        for (int32_t e = 0; e < n; ++e) {
            const int32_t f = e + 1 < n ? e + 1 : 0;
            boxes[e] = OffsetScratch::Box{std::min(std::min(outline[e].x, outline[f].x), std::min(out[e].x, out[f].x)),
                                          std::max(std::max(outline[e].x, outline[f].x), std::max(out[e].x, out[f].x)),
                                          std::min(std::min(outline[e].y, outline[f].y), std::min(out[e].y, out[f].y)),
                                          std::max(std::max(outline[e].y, outline[f].y), std::max(out[e].y, out[f].y))};
            order[e] = e;
        }
        std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return boxes[a].lowX < boxes[b].lowX; });
        for (double& limit : limits) limit = 1.0;
        bool crossed = false;
        for (int32_t k = 0; k < n; ++k) {
            const int32_t a = order[k];
            const int32_t a1 = a + 1 < n ? a + 1 : 0;
            const OffsetScratch::Box& box = boxes[a];
            // The ways of the edge's two ends cross: the edge would sweep over the band it
            // swept already, and the wall quads between its rings would fold over each
            // other (seen where two rings lie at one depth, a flat step at the back, as a
            // piece of the back facing into the solid). The end that comes to the crossing
            // later stops short of it; the other end passed it and goes on. They can cross
            // only where the second way's ends lie on either side of the first's line: that
            // much is asked of every edge, the rest only then.
            const double before = Cross(outline[a], out[a], outline[a1]),
                         after = Cross(outline[a], out[a], out[a1]);
            const double aShare = (before > 0.0 && after < 0.0) || (before < 0.0 && after > 0.0)
                                      ? WayCrossingShare(outline[a], out[a], outline[a1], out[a1])
                                      : 1.0;
            if (aShare < 1.0) {
                const double a1Share = WayCrossingShare(outline[a1], out[a1], outline[a], out[a]);
                const int32_t later = aShare >= a1Share ? a : a1;
                crossed = true;
                limits[later] = std::min(limits[later], std::max(aShare, a1Share) / kMidlineMargin);
            }
            // Either end's way crossing the other's carried on past where it was held.
            for (const auto& [held, other] : {std::pair{a, a1}, std::pair{a1, a}}) {
                const double share = CrossedBeyondHeldPoint(outline, out, work.mitres, held, other);
                if (!(share < 1.0)) continue;
                crossed = true;
                limits[other] = std::min(limits[other], share / kMidlineMargin);
            }
            for (int32_t m = k + 1; m < n && boxes[order[m]].lowX <= box.highX; ++m) {
                const int32_t b = order[m];
                const int32_t b1 = b + 1 < n ? b + 1 : 0;
                // Edges meeting at a point of the ring only touch there.
                if (b == a1 || a == b1) continue;
                if (boxes[b].lowY > box.highY || boxes[b].highY < box.lowY) continue;
                const double share = FirstMeetingShare(moving(a), moving(b));
                if (share > 1.0) continue;
                crossed = true;
                const double limit = share / kMidlineMargin;
                for (const int32_t i : {a, a1, b, b1}) limits[i] = std::min(limits[i], limit);
            }
            if (standing.IsEmpty() || (SamePoint(outline[a], out[a]) && SamePoint(outline[a1], out[a1]))) continue;
            // The standing edges in the moving edge's column.
            const OffsetScratch::StandingEdge* first =
                std::lower_bound(standing.begin(), standing.end(), box.lowX - widest,
                                 [](const OffsetScratch::StandingEdge& e, double x) { return e.lowX < x; });
            for (const OffsetScratch::StandingEdge* edge = first; edge != standing.end() && edge->lowX <= box.highX;
                 ++edge) {
                if (edge->highX < box.lowX || edge->lowY > box.highY || edge->highY < box.lowY) continue;
                // The outline's edges at the moving edge's ends start where it starts.
                if (edge->own >= 0 && (edge->own == a || edge->own == a1 || edge->own == (a + n - 1) % n)) continue;
                const double share = FirstMeetingShare(moving(a), MovingEdge{edge->a, edge->b, edge->toA, edge->toB});
                if (share <= 1.0) {
                    crossed = true;
                    limits[a] = std::min(limits[a], share / kMidlineMargin);
                    limits[a1] = std::min(limits[a1], share / kMidlineMargin);
                }
                // The way of the edge's first point; each point is the first of one edge.
                if (edge->moves || edge->own == (a + n - 1) % n || edge->own == a) continue;
                const double wayShare = WayCrossingShare(outline[a], out[a], edge->a, edge->b);
                if (wayShare < 1.0) {
                    crossed = true;
                    limits[a] = std::min(limits[a], wayShare / kMidlineMargin);
                }
            }
        }
        if (!crossed) return round > 0;
        MoveToLimits(outline, limits, out);
    }
    return true;
}

void FoldRingNeedles(Point2Array& out) {
    (void)extrude::detail::FoldNeedles(
        out.Count(), [&](int32_t i, int32_t j) { return SamePoint(out[i], out[j]); },
        [&](int32_t i, int32_t j) { return Length(out[j].x - out[i].x, out[j].y - out[i].y); },
        [&](int32_t i, int32_t j) { out[i] = out[j]; });
}


/// Where two parts of the ring that are not neighbours come to (nearly) one place (offsets
/// from either side of a thin gap stopping at its middle, gathered at one safe point, or
/// the offsets of a bend that come round onto each other), the walls swept along them
/// would share an edge: the ring pinches. Both parts stop
/// short of it by the margin, a gathered run as one.
static void SeparatePinches(const Point2Array& outline, OffsetScratch& work, Point2Array& out) {
    const int32_t n = outline.Count();
    if (n < 4 || work.mitres.Count() != n) return;
    DoubleArray& limits = work.limits;
    GrowArray<int32_t>& runs = work.runs;
    limits.Resize(n);
    runs.Resize(n);
    // Points gathered at one place in a row are one point of the ring: each is numbered
    // with the run it belongs to.
    int32_t run = 0;
    for (int32_t i = 0; i < n; ++i) {
        limits[i] = 1.0;
        if (i > 0 && !SamePoint(out[i], out[i - 1])) ++run;
        runs[i] = run;
    }
    for (int32_t i = 0; i < n && SamePoint(out[i], out[n - 1]); ++i) runs[i] = run;
    // Whether the ring, from i on to j, stays within the needle width of i's place: then
    // the two are one place of the ring, not two parts meeting.
    const auto onePlace = [&](int32_t i, int32_t j) {
        for (int32_t k = (i + 1) % n; k != j; k = (k + 1) % n)
            if (Length(out[k].x - out[i].x, out[k].y - out[i].y) > kNeedleWidth) return false;
        return true;
    };
    bool pinched = false;
    // Points in x order: only those within the needle width in x of each other are compared.
    IntArray& order = work.edgeOrder;
    order.Resize(n);
    for (int32_t i = 0; i < n; ++i) order[i] = i;
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return out[a].x < out[b].x; });
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = order[k];
        for (int32_t m = k + 1; m < n && out[order[m]].x - out[i].x <= kNeedleWidth; ++m) {
            const int32_t j = order[m];
            if (runs[i] == runs[j] || std::fabs(out[j].y - out[i].y) > kNeedleWidth) continue;
            if (Length(out[j].x - out[i].x, out[j].y - out[i].y) > kNeedleWidth) continue;
            if (onePlace(i, j) || onePlace(j, i)) continue;
            pinched = true;
            limits[i] = limits[j] = 1.0 / kMidlineMargin;
        }
    }
    if (pinched) MoveToLimits(outline, limits, out);
}

/// Distance from p to the segment a -> b.
static double SegmentDistance(const Point2& p, const Point2& a, const Point2& b) {
    const double dx = b.x - a.x, dy = b.y - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    double t = lengthSquared > 0.0 ? ((p.x - a.x) * dx + (p.y - a.y) * dy) / lengthSquared : 0.0;
    t = std::clamp(t, 0.0, 1.0);
    return Length(p.x - (a.x + t * dx), p.y - (a.y + t * dy));
}

// A spike of a ring whose shorter side ends nearer than this to its longer side is too
// thin to keep: a few needle widths.
static constexpr double kThinSpikeWidth = 2.5 * kNeedleWidth;

/// Folds the thin spikes of a ring pulled back inside a narrow tip of its loop. Where the
/// offsets of the tip's two sides stopped at different shares of their ways (one side held
/// back next to the loop, the other let go nearly across to it), the ring runs up the tip
/// along one side and back again a few thousandths beside itself. The walls swept from the
/// two sides to such a spike twist past each other and pass through each other, though no
/// two ring edges cross. The spike's tip (a run at one place, as a doubled hard corner
/// leaves it) moves onto the end of its shorter side, so that the ring goes from the
/// longer side's end straight there; a spike of real width stays.
static void FoldThinSpikes(Point2Array& out) {
    const int32_t n = out.Count();
    if (n < 4) return;
    for (int32_t pass = 0; pass < n; ++pass) {
        bool folded = false;
        for (int32_t i = 0; i < n;) {
            int32_t count = 1;
            while (count < n && SamePoint(out[(i + count) % n], out[i])) ++count;
            if (count >= n - 1) return;
            const int32_t before = (i + n - 1) % n, after = (i + count) % n;
            const Point2 p = out[i], b = out[before], a = out[after];
            i += count;
            if (SamePoint(p, b) || SamePoint(a, b)) continue;
            // The spike turns back: both sides leave the tip the same way.
            if ((b.x - p.x) * (a.x - p.x) + (b.y - p.y) * (a.y - p.y) <= 0.0) continue;
            const bool afterShorter = Length(a.x - p.x, a.y - p.y) <= Length(b.x - p.x, b.y - p.y);
            const Point2& near = afterShorter ? a : b;
            if (SegmentDistance(near, p, afterShorter ? b : a) > kThinSpikeWidth) continue;
            for (int32_t k = i - count; k < i; ++k) out[k % n] = near;
            folded = true;
        }
        if (!folded) return;
    }
}

static bool OffsetToTheRight(const Point2Array& outline, double distance, Point2Array& outOutline,
                             OffsetScratch& work, const OffsetNeighbours* neighbours);

/// A negative offset: the loop run the other way round, offset by the distance's size to
/// its right, which is the loop's left, and the ring read back in the loop's order. Walls
/// that bulge out of a letter before its bevel turns in would otherwise cross where two of
/// the face's loops, or two sides of one, lie closer than twice the bulge. Where nothing
/// had to be pulled back, the ring is the loop's corners mitred as they always were (a
/// hard corner's two copies cut straight across).
static void OffsetToTheLeft(const Point2Array& outline, double distance, Point2Array& outOutline,
                            OffsetScratch& work, const OffsetNeighbours* neighbours) {
    const int32_t n = outline.Count();
    work.reversed.Resize(n);
    for (int32_t i = 0; i < n; ++i) work.reversed[i] = outline[n - 1 - i];
    // The other loops' rings offset by this distance, as seen from the reversed loop.
    OffsetNeighbours turned;
    if (neighbours != nullptr) {
        turned = *neighbours;
        work.reversedRings.Resize(neighbours->rings != nullptr ? neighbours->ringCount : 0);
        for (int32_t k = 0; k < work.reversedRings.Count(); ++k) {
            work.reversedRings[k] = neighbours->rings[k];
            work.reversedRings[k].distance = -neighbours->rings[k].distance;
        }
        turned.rings = work.reversedRings.Data();
        turned.ringCount = work.reversedRings.Count();
    }
    const bool pulledBack =
        OffsetToTheRight(work.reversed, -distance, work.reversedRing, work, neighbours != nullptr ? &turned : nullptr);
    outOutline.Resize(n);
    for (int32_t i = 0; i < n; ++i)
        outOutline[i] = pulledBack ? work.reversedRing[n - 1 - i] : MitrePoint(outline, i, distance);
}

int OffsetOutline(const Point2Array& outline, double distance, Point2Array& outOutline, OffsetScratch* scratch,
                  const OffsetNeighbours* neighbours) {
    OffsetScratch localScratch;
    OffsetScratch& work = scratch ? *scratch : localScratch;
    if (distance < 0.0 && outline.Count() > 0)
        OffsetToTheLeft(outline, distance, outOutline, work, neighbours);
    else
        OffsetToTheRight(outline, distance, outOutline, work, neighbours);
    return 0;
}

/// True when some point was pulled back from where the corner rules put it.
static bool OffsetToTheRight(const Point2Array& outline, double distance, Point2Array& outOutline,
                             OffsetScratch& work, const OffsetNeighbours* neighbours) {
    bool pulledBack = OffsetClearOfOwnRing(outline, distance, outOutline, work);
    if (!(distance > 0.0)) return pulledBack;
    if (neighbours != nullptr && neighbours->loops != nullptr && outline.Count() > 0)
        pulledBack = StopShortOfNeighbours(outline, *neighbours, work, outOutline) || pulledBack;
    // Edges can cross with every point clear of the outline (two serif corners reaching
    // past each other), so every ring is checked against itself. A ring whose points all
    // kept their corners' offsets keeps each of them clear of its own loop and nearer to it
    // than to any other: only one pulled back somewhere is checked against the face's
    // loops and the rings offset before it.
    pulledBack = UncrossRing(outline, distance, neighbours, pulledBack, work, outOutline) || pulledBack;
    // A ring pulled back nowhere keeps every point the distance clear of its loop, which
    // keeps its parts apart. Where one was pulled back, points pulled back and also points
    // at their corners' offsets (two sides of a bend whose offsets come round to meet) can
    // come onto another part of the ring.
    if (pulledBack) SeparatePinches(outline, work, outOutline);
    FoldRingNeedles(outOutline);
    if (pulledBack) FoldThinSpikes(outOutline);
    return pulledBack;
}

// ---------------------------------------------------------------------------------------
// Partial revolutions

/// Polar angle in degrees of the direction from centre, clockwise from +y, in [0, 360).
static double PolarAngle(const Point2& p, const Point2& centre) {
    const double dx = p.x - centre.x, dy = p.y - centre.y;
    const double length = Length(dx, dy);
    if (!(length > 0.0)) return 0.0;
    double c = dy / length;
    if (c > 1.0) c = 1.0;
    if (c < -1.0) c = -1.0;
    const double a = std::acos(c) * 180.0 / kPi;
    return dx >= 0.0 ? a : 360.0 - a;
}

/// Angles near 0 and near 360 name the same direction.
static bool SameAngle(double a, double b) {
    const double d = std::fabs(a - b);
    return d < 0.001 || 360.0 - d < 0.001;
}

static void InsertAt(RingArrays& arrays, int32_t position, int32_t from, int32_t to, double t) {
    const Point2 la = arrays.loop[from], lb = arrays.loop[to];
    const Point2 ra = arrays.ring[from], rb = arrays.ring[to];
    const double ua = arrays.u[from], ub = arrays.u[to];
    const Point3 na = arrays.normals[from], nb = arrays.normals[to];
    const Point3 ta = arrays.tangents[from], tb = arrays.tangents[to];
    auto mix2 = [t](const Point2& a, const Point2& b) { return Point2{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}; };
    auto mix3 = [t](const Point3& a, const Point3& b) {
        return Point3{a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z)};
    };
    arrays.loop.InsertAfter(position - 1, mix2(la, lb));
    arrays.ring.InsertAfter(position - 1, mix2(ra, rb));
    arrays.u.InsertAfter(position - 1, ua + t * (ub - ua));
    arrays.normals.InsertAfter(position - 1, mix3(na, nb));
    arrays.tangents.InsertAfter(position - 1, mix3(ta, tb));
}

int InsertRayCrossing(double angle, const Point2& centre, RingArrays& arrays) {
    const int32_t n = arrays.loop.Count();
    if (n < 2) return 0;
    const double radians = angle * kPi / 180.0;
    const double rx = 10000.0 * std::sin(radians), ry = 10000.0 * std::cos(radians);
    // Edges from the last one back, then the closing edge.
    for (int32_t k = n - 1; k >= 0; --k) {
        const int32_t from = k == 0 ? n - 1 : k - 1;
        const int32_t to = k;
        const Point2& a = arrays.loop[from];
        const Point2& b = arrays.loop[to];
        const double ex = b.x - a.x, ey = b.y - a.y;
        if (!(Length(ex, ey) >= 1e-4)) continue;
        const double denominator = ex * ry - ey * rx;
        if (denominator == 0.0) continue;
        const double wx = centre.x - a.x, wy = centre.y - a.y;
        const double t = (wx * ry - wy * rx) / denominator;   // along the edge
        const double s = (wx * ey - wy * ex) / denominator;   // along the ray
        if (!(s >= 0.0 && s <= 1.0)) continue;
        if (!(t > 0.001 && t < 0.999)) continue;
        InsertAt(arrays, k == 0 ? 0 : k, from, to, t);
        return 0;
    }
    return 0;
}

static void KeepIndices(RingArrays& arrays, int32_t first, int32_t count) {
    using extrude::detail::KeepCyclicRange;
    KeepCyclicRange(arrays.loop, first, count);
    KeepCyclicRange(arrays.ring, first, count);
    KeepCyclicRange(arrays.u, first, count);
    KeepCyclicRange(arrays.normals, first, count);
    KeepCyclicRange(arrays.tangents, first, count);
}

static void InsertCopy(RingArrays& arrays, int32_t position, int32_t source, const Point3& normal,
                       const Point3& tangent) {
    const Point2 loopPoint = arrays.loop[source], ringPoint = arrays.ring[source];
    const double u = arrays.u[source];
    arrays.loop.InsertAfter(position - 1, loopPoint);
    arrays.ring.InsertAfter(position - 1, ringPoint);
    arrays.u.InsertAfter(position - 1, u);
    arrays.normals.InsertAfter(position - 1, normal);
    arrays.tangents.InsertAfter(position - 1, tangent);
}

int CutRingToAngleRange(bool sectionClosed, double startAngle, double endAngle, RingArrays& arrays) {
    if (startAngle == endAngle) {
        arrays.Clear();
        return -1;
    }
    if (arrays.Count() < 2 || !std::isfinite(startAngle) || !std::isfinite(endAngle)) return -1;
    const bool ascending = startAngle <= endAngle;

    double minX = arrays.loop[0].x, maxX = minX, minY = arrays.loop[0].y, maxY = minY;
    for (const Point2& p : arrays.loop) {
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
    }
    const Point2 centre{0.5 * (minX + maxX), 0.5 * (minY + maxY)};
    double start = std::fmod(startAngle, 360.0);
    if (start < 0.0) start += 360.0;
    double end = std::fmod(endAngle, 360.0);
    if (end < 0.0) end += 360.0;
    InsertRayCrossing(start, centre, arrays);
    InsertRayCrossing(end, centre, arrays);

    const int32_t n = arrays.Count();
    const double angle0 = PolarAngle(arrays.loop[0], centre);
    double later = 0.0;
    for (int32_t i = 1; i < n; ++i) {
        const double a = PolarAngle(arrays.loop[i], centre);
        if (std::fabs(a - angle0) > 10.0) {
            later = a;
            break;
        }
    }
    const bool increasing = later >= angle0;
    const bool forward = increasing == ascending;
    int32_t startVertex = -1, endVertex = -1;
    for (int32_t k = 0; k < n; ++k) {
        const int32_t i = forward ? k : (n - k) % n;
        const double a = PolarAngle(arrays.loop[i], centre);
        if (SameAngle(a, start)) startVertex = i;
        if (endVertex < 0 && SameAngle(a, end)) endVertex = i;
    }
    if (startVertex < 0 || endVertex < 0) return -1;

    // Keep the arc from the start vertex to the end vertex in walking order, stored in the
    // ring's own direction.
    if (forward) {
        const int32_t count = (endVertex - startVertex + n) % n + 1;
        KeepIndices(arrays, startVertex, count);
    } else {
        const int32_t count = (startVertex - endVertex + n) % n + 1;
        KeepIndices(arrays, endVertex, count);
    }

    const Point2 first = arrays.ring[0];
    const Point2 last = arrays.ring.Last();
    double d0x = centre.x - first.x, d0y = centre.y - first.y;
    double d1x = last.x - centre.x, d1y = last.y - centre.y;
    const double l0 = Length(d0x, d0y), l1 = Length(d1x, d1y);
    if (l0 > 0.0) {
        d0x /= l0;
        d0y /= l0;
    }
    if (l1 > 0.0) {
        d1x /= l1;
        d1y /= l1;
    }
    const Point3 frontNormal{-d0y, d0x, 0.0}, frontTangent{d0x, d0y, 0.0};
    const Point3 backNormal{-d1y, d1x, 0.0}, backTangent{d1x, d1y, 0.0};
    InsertCopy(arrays, 0, 0, frontNormal, frontTangent);
    InsertCopy(arrays, 0, 0, frontNormal, frontTangent);
    const int32_t lastIndex = arrays.Count() - 1;
    InsertCopy(arrays, lastIndex + 1, lastIndex, backNormal, backTangent);
    InsertCopy(arrays, lastIndex + 2, lastIndex, backNormal, backTangent);
    if (!sectionClosed) {
        // The outermost copies become the centre, so the cut face closes through it.
        arrays.loop[0] = centre;
        arrays.ring[0] = centre;
        arrays.loop.Last() = centre;
        arrays.ring.Last() = centre;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------
// Faces between rings

static bool SamePosition(const PackedVertex& a, const PackedVertex& b) {
    return std::fabs(a.px - b.px) < 1e-6f && std::fabs(a.py - b.py) < 1e-6f && std::fabs(a.pz - b.pz) < 1e-6f;
}

int EmitSideQuads(const Point2Array& ringPoints, int32_t part, int32_t firstPrevious, int32_t firstCurrent,
                  PackedObjDB& mesh) {
    const int32_t n = ringPoints.Count();
    if (n < 2) return 0;
    const int32_t vertexCount = mesh.vertices.Count();
    if (firstPrevious < 0 || firstCurrent < 0 || firstPrevious > vertexCount - n || firstCurrent > vertexCount - n)
        return 0;
    const Point2& head = ringPoints[0];
    const Point2& tail = ringPoints[n - 1];
    const bool closedRing = std::fabs(head.x - tail.x) < 1e-6 && std::fabs(head.y - tail.y) < 1e-6;
    const int32_t quadCount = closedRing ? n : n - 1;
    for (int32_t j = 1; j <= quadCount; ++j) {
        const int32_t next = j < n ? j : 0;
        const int32_t candidates[4] = {firstCurrent + j - 1, firstCurrent + next, firstPrevious + next,
                                       firstPrevious + j - 1};
        int32_t kept[4];
        int32_t keptCount = 0;
        for (int32_t c = 0; c < 4; ++c) {
            const PackedVertex& v = mesh.vertices[candidates[c]];
            if (keptCount > 0 && SamePosition(v, mesh.vertices[kept[keptCount - 1]])) continue;
            kept[keptCount++] = candidates[c];
        }
        // Closing back onto the first corner: a corner equal to it at the end would leave
        // a face with fewer distinct corners than it claims (a zero-area sliver).
        while (keptCount > 1 && SamePosition(mesh.vertices[kept[keptCount - 1]], mesh.vertices[kept[0]])) --keptCount;
        if (keptCount < 3) continue;
        mesh.AddPolygonDirect(keptCount, kept, part, part, -1);
    }
    return 0;
}
