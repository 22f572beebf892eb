#include "extrude/FaceOutline.h"

#include "extrude/ExtrusionHelpers.h"
#include "extrude/ObjectXStyle.h"

#include "extrude/internal/SharpRightTurn.h"

#include "foundation/Diagnostics.h"
#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "geometry2d/Geo2Interface.h"
#include "geometry2d/PolyShape2.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <utility>
#include <vector>

namespace {
// Degrees to radians as the face and bevel geometry has always converted them.
constexpr double kDegreesToRadians = 0.01745329278;
// 30 degrees: a turn this sharp toward the offset side, next to a doubled point, is offset
// along one edge only, so the doubled pair does not shoot out to a far mitre point.
constexpr double kSharpTurn = 0.5235987833333333;
// Points nearer than this count as the same place in the ring offsetter and the thinning.
constexpr double kSamePlace = 0.01;
// Edges this straight (cosine of the turn) are offset along their normal, not mitred.
constexpr double kStraightCosine = 0.9999;
// Offset lines meeting at less than this (|normal . direction|) count as parallel.
constexpr double kParallel = 1e-5;
// A run of pulled-back points wider than this many ring edges is left as it was: the
// nearest safe point is then too far from the run to stand for all of it.
constexpr int32_t kMaxFanSpan = 5;
// MergeSharedVertices tolerance: points this close are one point.
constexpr double kMergeTolerance = 0.001;
// A corner whose mitre point would lie farther than this many offsets from it is bevelled
// instead. Only an outline that runs back almost along its own line has so sharp a tip (the
// sharpest tips of font letters mitre within a few offsets); mitred, its face would run far
// out along the fold.
constexpr double kMitreLimit = 40.0;
}  // namespace

static double Dot(const Point2& a, const Point2& b) { return a.x * b.x + a.y * b.y; }
static double Cross(const Point2& a, const Point2& b) { return a.x * b.y - a.y * b.x; }

// Whether the turn whose sine and cosine are cross and dot is sharper than kSharpTurn to
// the right.
static bool TurnsSharplyRight(double cross, double dot) {
    static const extrude::detail::SharpRightTurn sharp(kSharpTurn);
    return sharp(cross, dot);
}

static Point2 Minus(const Point2& a, const Point2& b) { return Point2{a.x - b.x, a.y - b.y}; }
static double DistanceSquared(const Point2& a, const Point2& b) {
    const Point2 d = Minus(a, b);
    return Dot(d, d);
}
static Point2 RightNormal(const Point2& unit) { return Point2{unit.y, -unit.x}; }
static Point2 MoveBy(const Point2& p, double d, const Point2& direction) {
    return Point2{p.x + d * direction.x, p.y + d * direction.y};
}
static int32_t Wrap(int32_t i, int32_t n) {
    // Most callers step one or two places past either end: no division for those.
    if (i >= 0 && i < n) return i;
    if (i < 0 && i >= -n) return i + n;
    if (i >= n && i - n < n) return i - n;
    const int32_t r = i % n;
    return r < 0 ? r + n : r;
}

// -----------------------------------------------------------------------------------------
// BuildFaceOutline

// The vertex with the least y, then the lesser x; ties keep the first.
static int32_t LowestVertex(const Geo2Interface& profile, const IntArray& vertexIndices) {
    int32_t best = 0;
    for (int32_t k = 1; k < vertexIndices.Count(); ++k) {
        const Point2& p = profile.Vertex(vertexIndices[k]);
        const Point2& b = profile.Vertex(vertexIndices[best]);
        if (p.y < b.y || (p.y == b.y && p.x < b.x)) best = k;
    }
    return best;
}

// One edge of the loops being checked for contact, with its box.
struct LoopEdge {
    double minX;
    double maxX;
    double minY;
    double maxY;
    int32_t loop;
    int32_t index;
};

static int Side(const Point2& p, const Point2& q, const Point2& r) {
    const double cross = (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
    const double scale = std::fabs(q.x - p.x) + std::fabs(q.y - p.y) + std::fabs(r.x - p.x) + std::fabs(r.y - p.y);
    const double tolerance = 1e-12 * scale * scale;
    return cross > tolerance ? 1 : (cross < -tolerance ? -1 : 0);
}

static bool Between(double a, double b, double v) { return std::min(a, b) <= v && v <= std::max(a, b); }

// Whether segments ab and cd meet; touching counts only when touchCounts is set.
static bool SegmentsMeet(const Point2& a, const Point2& b, const Point2& c, const Point2& d, bool touchCounts) {
    const int s1 = Side(a, b, c);
    const int s2 = Side(a, b, d);
    const int s3 = Side(c, d, a);
    const int s4 = Side(c, d, b);
    if (s1 * s2 < 0 && s3 * s4 < 0) return true;
    if (!touchCounts) return false;
    if (s1 * s2 > 0 || s3 * s4 > 0) return false;
    const auto onSegment = [](const Point2& p, const Point2& q, const Point2& r) {
        return Between(p.x, q.x, r.x) && Between(p.y, q.y, r.y);
    };
    return (s1 == 0 && onSegment(a, b, c)) || (s2 == 0 && onSegment(a, b, d)) || (s3 == 0 && onSegment(c, d, a)) ||
           (s4 == 0 && onSegment(c, d, b)) || (s1 * s2 < 0 && s3 * s4 == 0) || (s3 * s4 < 0 && s1 * s2 == 0);
}

// Whether segments ab and cd lie on one line and share a stretch of it: an outline that
// folds back runs along itself there, so the two edges bound no area between them.
static bool SegmentsOverlap(const Point2& a, const Point2& b, const Point2& c, const Point2& d) {
    if (Side(a, b, c) != 0 || Side(a, b, d) != 0) return false;
    const Point2 along{b.x - a.x, b.y - a.y};
    const double length2 = along.x * along.x + along.y * along.y;
    if (!(length2 > 0.0)) return false;
    const double tc = ((c.x - a.x) * along.x + (c.y - a.y) * along.y) / length2;
    const double td = ((d.x - a.x) * along.x + (d.y - a.y) * along.y) / length2;
    return std::min(std::max(tc, td), 1.0) - std::max(std::min(tc, td), 0.0) > 1e-9;
}

// Sets loop `index` of the list to a copy of `loop`, reusing the storage a loop left in that
// slot from an earlier face (the list is emptied with `resize`, never cleared, by its owner).
static void SetLoop(std::vector<Point2Array>& loops, size_t index, const Point2Array& loop) {
    if (index == loops.size()) loops.emplace_back();
    loops[index].Assign(loop);
}

// Whether the closed boxes of any two loops overlap (loops with a point that is not a
// number count as meeting everything).
static bool AnyLoopBoxesMeet(const std::vector<Point2Array>& loops) {
    struct Box {
        double minX, maxX, minY, maxY;
    };
    static thread_local std::vector<Box> boxes;
    boxes.clear();
    for (const Point2Array& loop : loops) {
        if (loop.IsEmpty()) continue;
        Box box{loop[0].x, loop[0].x, loop[0].y, loop[0].y};
        for (const Point2& p : loop) {
            if (!std::isfinite(p.x) || !std::isfinite(p.y)) return true;
            box.minX = std::min(box.minX, p.x);
            box.maxX = std::max(box.maxX, p.x);
            box.minY = std::min(box.minY, p.y);
            box.maxY = std::max(box.maxY, p.y);
        }
        for (const Box& other : boxes) {
            if (!(other.maxX < box.minX || box.maxX < other.minX || other.maxY < box.minY || box.maxY < other.minY))
                return true;
        }
        boxes.push_back(box);
    }
    return false;
}

// Marks the loops whose edges cross or touch another loop's, or (with selfCrossingCounts)
// cross their own.
static bool MarkLoopsInContact(const std::vector<Point2Array>& loops, std::vector<uint8_t>& inContact,
                               bool selfCrossingCounts) {
    inContact.assign(loops.size(), 0);
    // One loop that may not cross itself has nothing to meet.
    if (loops.size() < 2 && !selfCrossingCounts) return false;
    // Edges can only meet where their loops' boxes do: loops that may not cross themselves
    // and whose boxes all lie apart (the dots and strokes of many letters) meet nothing.
    if (!selfCrossingCounts && !AnyLoopBoxesMeet(loops)) return false;
    static thread_local std::vector<LoopEdge> edges;
    edges.clear();
    for (size_t l = 0; l < loops.size(); ++l) {
        const Point2Array& loop = loops[l];
        for (int32_t i = 0; i < loop.Count(); ++i) {
            const Point2& a = loop[i];
            const Point2& b = loop[i + 1 < loop.Count() ? i + 1 : 0];
            if (a == b) continue;
            edges.push_back(
                {std::min(a.x, b.x), std::max(a.x, b.x), std::min(a.y, b.y), std::max(a.y, b.y), int32_t(l), i});
        }
    }
    std::sort(edges.begin(), edges.end(), [](const LoopEdge& e, const LoopEdge& f) { return e.minX < f.minX; });
    bool any = false;
    // An edge's first and second point (the last edge of a loop closes it).
    const auto start = [&loops](const LoopEdge& edge) -> const Point2& {
        return loops[size_t(edge.loop)][edge.index];
    };
    const auto end = [&loops](const LoopEdge& edge) -> const Point2& {
        const Point2Array& loop = loops[size_t(edge.loop)];
        return loop[edge.index + 1 < loop.Count() ? edge.index + 1 : 0];
    };
    const size_t edgeCount = edges.size();
    for (size_t i = 0; i < edgeCount; ++i) {
        const LoopEdge& e = edges[i];
        for (size_t j = i + 1; j < edgeCount && edges[j].minX <= e.maxX; ++j) {
            const LoopEdge& f = edges[j];
            // Edges whose y ranges miss each other are passed over before their points are
            // read: nearly every pair the sweep meets is one of them.
            if (f.maxY < e.minY || e.maxY < f.minY) continue;
            // Neighbours along one loop share their ends; only a crossing counts there.
            if (e.loop == f.loop && !selfCrossingCounts) continue;
            const Point2& a = start(e);
            const Point2& b = end(e);
            const Point2& c = start(f);
            const Point2& d = end(f);
            // Segments of one loop with a common end never cross: the side test of that end
            // is exactly zero. They may still run back along each other, where the outline
            // folds back on itself; so may any two edges of one loop. The region such a loop
            // fills is its union: its own offsets would turn about the fold's end and run
            // far out along it.
            const bool sameLoop = e.loop == f.loop;
            if (sameLoop && (a == c || a == d || b == c || b == d) && !SegmentsOverlap(a, b, c, d)) continue;
            if (!SegmentsMeet(a, b, c, d, !sameLoop) && !(sameLoop && SegmentsOverlap(a, b, c, d))) continue;
            inContact[size_t(e.loop)] = 1;
            inContact[size_t(f.loop)] = 1;
            any = true;
        }
    }
    return any;
}

// Which loops go to the union when some of them overlap or touch.
enum class UnionScope {
    LoopsInContact,  ///< only those: the others keep their points as they are
    WholeSet,        ///< all: the loops around a contact add their windings to it
};

// Replaces the loops that overlap or touch by the outline of the region they fill by the
// non-zero rule, as fonts fill their contours. With UnionScope::LoopsInContact the loops
// without contact stay as they are; that is right only where no other loop winds around
// the contact (a letter grown into the rim of the ring around it would otherwise be united
// with that rim alone, and the counter between them would come out filled).
// Returns whether it united any.
static bool UniteOverlappingLoops(std::vector<Point2Array>& loops, bool selfCrossingCounts, UnionScope scope) {
    static thread_local std::vector<uint8_t> inContact;
    if (!MarkLoopsInContact(loops, inContact, selfCrossingCounts)) return false;
    if (scope == UnionScope::WholeSet) std::fill(inContact.begin(), inContact.end(), uint8_t(1));
    double largest = 1.0;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (inContact[l] == 0) continue;
        for (const Point2& p : loops[l]) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    }
    // Clipper works on integers: the largest coordinate maps to about 2^30, where its
    // faster arithmetic still holds.
    const double scale = double(1 << 30) / largest;
    ClipperLib::Paths paths;
    std::vector<Point2Array> kept;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (inContact[l] == 0) {
            kept.push_back(loops[l]);
            continue;
        }
        ClipperLib::Path path;
        path.reserve(size_t(loops[l].Count()));
        for (const Point2& p : loops[l])
            path.push_back({ClipperLib::cInt(std::llround(p.x * scale)), ClipperLib::cInt(std::llround(p.y * scale))});
        paths.push_back(std::move(path));
    }
    ClipperLib::Clipper clipper;
    clipper.StrictlySimple(true);
    ClipperLib::Paths united;
    // The clipper throws on a coordinate past its range; the loops then stay as they are,
    // like loops it cannot unite.
    try {
        clipper.AddPaths(paths, ClipperLib::ptSubject, true);
        if (!clipper.Execute(ClipperLib::ctUnion, united, ClipperLib::pftNonZero, ClipperLib::pftNonZero))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    for (const ClipperLib::Path& path : united) {
        if (path.size() < 3) continue;
        // Each loop starts at its lowest, then leftmost point, as the profile's loops do.
        size_t start = 0;
        for (size_t k = 1; k < path.size(); ++k) {
            if (path[k].Y < path[start].Y || (path[k].Y == path[start].Y && path[k].X < path[start].X)) start = k;
        }
        Point2Array loop;
        for (size_t k = 0; k < path.size(); ++k) {
            const ClipperLib::IntPoint& p = path[(start + k) % path.size()];
            loop.Append(Point2{double(p.X) / scale, double(p.Y) / scale});
        }
        kept.push_back(std::move(loop));
    }
    loops = std::move(kept);
    return true;
}

// Twice the signed area of a closed loop: positive counterclockwise.
static double DoubleLoopArea(const Point2Array& loop) {
    double sum = 0.0;
    for (int32_t i = 0; i < loop.Count(); ++i) {
        const Point2& a = loop[i];
        const Point2& b = loop[i + 1 < loop.Count() ? i + 1 : 0];
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Whether p lies inside the closed loop (crossings of the ray toward +x).
static bool LoopHolds(const Point2Array& loop, const Point2& p) {
    bool inside = false;
    for (int32_t i = 0, j = loop.Count() - 1; i < loop.Count(); j = i++) {
        const Point2& a = loop[i];
        const Point2& b = loop[j];
        if ((a.y > p.y) == (b.y > p.y)) continue;
        const double x = a.x + (p.y - a.y) * (b.x - a.x) / (b.y - a.y);
        if (p.x < x) inside = !inside;
    }
    return inside;
}

// For loops that neither cross nor touch: drops each loop whose two sides the non-zero
// rule fills alike (a contour nested inside another that runs the same way, as some fonts
// draw a degree sign's disc), so that nesting parity over the loops left covers what the
// non-zero rule covers.
static void KeepNonZeroBoundaries(std::vector<Point2Array>& loops) {
    if (loops.size() < 2) return;
    struct LoopInfo {
        double minX, maxX, minY, maxY;
        int32_t direction;  ///< +1 counterclockwise, -1 clockwise, 0 no area
    };
    static thread_local std::vector<LoopInfo> info;
    static thread_local std::vector<uint8_t> keep;
    info.clear();
    for (const Point2Array& loop : loops) {
        LoopInfo each{1e300, -1e300, 1e300, -1e300, 0};
        for (const Point2& p : loop) {
            each.minX = std::min(each.minX, p.x);
            each.maxX = std::max(each.maxX, p.x);
            each.minY = std::min(each.minY, p.y);
            each.maxY = std::max(each.maxY, p.y);
        }
        const double area = DoubleLoopArea(loop);
        each.direction = area > 0.0 ? 1 : (area < 0.0 ? -1 : 0);
        info.push_back(each);
    }
    keep.assign(loops.size(), 1);
    bool dropAny = false;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (loops[l].IsEmpty()) continue;
        // The winding number just outside loop l: the directions of the loops around it.
        int32_t outside = 0;
        for (size_t m = 0; m < loops.size(); ++m) {
            const LoopInfo& a = info[l];
            const LoopInfo& b = info[m];
            if (m == l || a.minX < b.minX || a.maxX > b.maxX || a.minY < b.minY || a.maxY > b.maxY) continue;
            if (LoopHolds(loops[m], loops[l][0])) outside += b.direction;
        }
        const int32_t inside = outside + info[l].direction;
        if ((outside == 0) == (inside == 0)) {
            keep[l] = 0;
            dropAny = true;
        }
    }
    if (!dropAny) return;
    size_t kept = 0;
    for (size_t l = 0; l < loops.size(); ++l) {
        if (keep[l] == 0) continue;
        if (kept != l) std::swap(loops[kept], loops[l]);
        ++kept;
    }
    loops.resize(kept);
}

int BuildFaceOutline(const FaceOutlineValues& values, const Geo2Interface& profile, PolyShape2& outline) {
    // Every letter of a text passes through here: the working lists keep their storage on
    // this thread from face to face.
    struct Scratch {
        std::vector<Point2Array> loops;
        IntArray vertexIndices;
        IntArray texCoordIndices;
        IntArray normalIndices;
        Point2Array loop;
    };
    static thread_local Scratch scratch;
    std::vector<Point2Array>& loops = scratch.loops;
    IntArray& vertexIndices = scratch.vertexIndices;
    IntArray& texCoordIndices = scratch.texCoordIndices;
    IntArray& normalIndices = scratch.normalIndices;
    Point2Array& loop = scratch.loop;
    size_t loopCount = 0;
    const int32_t vertexCount = profile.VertexCount();
    for (int32_t i = 0; i < profile.PolygonCount(); ++i) {
        int32_t kind = 0;
        int32_t part = 0;
        profile.GetPolygon(i, kind, part, vertexIndices, texCoordIndices, normalIndices);
        // The index lists have a fixed capacity; a longer polygon reads as empty.
        if (vertexIndices.Count() > kMaxFaceLoopPoints) vertexIndices.Resize(0);
        if (normalIndices.Count() > kMaxFaceLoopPoints) normalIndices.Resize(0);
        const int32_t n = vertexIndices.Count();
        if (!values.noodle && n < 3) continue;
        if (normalIndices.Count() != n) {
            ReportDiagnostic("missing normals on profile.\n");
            continue;
        }
        // A noodle may keep one- and two-point paths, but a loop needs a point.
        if (n == 0) continue;
        bool indicesValid = true;
        for (int32_t index : vertexIndices) indicesValid = indicesValid && index >= 0 && index < vertexCount;
        if (!indicesValid) continue;

        const int32_t start = LowestVertex(profile, vertexIndices);
        loop.Resize(0);
        for (int32_t k = 0; k < n; ++k) loop.Append(profile.Vertex(vertexIndices[(start + k) % n]));
        SetLoop(loops, loopCount++, loop);
    }
    loops.resize(loopCount);
    if (!values.noodle) {
        if (values.fillRule == InputProfile2::FillRule::NonZero) {
            // The union's loops already bound what the rule fills.
            if (!UniteOverlappingLoops(loops, true, UnionScope::WholeSet)) KeepNonZeroBoundaries(loops);
        } else {
            (void)UniteOverlappingLoops(loops, true, UnionScope::LoopsInContact);
        }
    }
    for (const Point2Array& each : loops) outline.AddLoop(each);
    if (outline.prec.Count() == 0) return 0;

    (void)outline.OrientLoops();
    if (!values.noodle) {
        // Every face is offset at least a little, outward, so that its corners get their
        // doubled points even when the style asks for no offset.
        double distance = values.frontFaceOffset;
        if (!(std::fabs(distance) > kMinFaceOffset)) distance = kMinFaceOffset;
        OffsetFaceLoops(outline, distance, values.hardShadingAngle);
    }
    if (values.spikeAngle != 0.0) (void)outline.BevelSharpCorners(values.spikeAngle, values.pullBackDistance);
    return 0;
}

int BuildFaceOutlineForStyle(const ObjectXStyle* style, FaceOutlineValues values,
                             const Geo2Interface& profile, PolyShape2& outline) {
    if (style == nullptr) return 0;
    values.noodle = style->IsNoodle();
    return BuildFaceOutline(values, profile, outline);
}

// -----------------------------------------------------------------------------------------
// OffsetFaceLoops

// The point indices along the links from start, each link taken once, at most max.
static void TakeLoopPoints(const PolyShape2& outline, int32_t start, GrowArray<uint8_t>& used, IntArray& out,
                           int32_t max) {
    out.Resize(0);
    int32_t at = start;
    while (out.Count() < max && at >= 0 && at < outline.prec.Count() && used[at] == 0) {
        used[at] = 1;
        const int32_t vertex = outline.prec[at].vertexID;
        if (vertex < 0 || vertex >= outline.points.Count()) break;
        out.Append(vertex);
        at = outline.prec[at].next;
    }
}

// Keeps the first point and every point more than kSamePlace from the last kept one; a
// last point that closes back onto the first goes.
static void ThinRing(const Point2Array& ring, Point2Array& out) {
    out.Resize(0);
    if (ring.Count() == 0) return;
    constexpr double kSamePlaceSquared = kSamePlace * kSamePlace;
    out.Append(ring[0]);
    for (int32_t i = 1; i < ring.Count(); ++i) {
        if (DistanceSquared(ring[i], out.Last()) > kSamePlaceSquared) out.Append(ring[i]);
    }
    if (out.Count() > 1 && DistanceSquared(out.Last(), out[0]) < kSamePlaceSquared) out.RemoveLast();
}

// Every corner that turns by more than the hard-shading angle gets a second link to its
// point, so the sweep sees the incoming and the outgoing direction separately there.
static void DoubleHardCorners(PolyShape2& outline, double hardShadingAngle) {
    const double limit = std::cos(std::max(hardShadingAngle, 0.0) * kDegreesToRadians);
    const int32_t linkCount = outline.prec.Count();
    const auto live = [&outline](int32_t i) {
        return i >= 0 && i < outline.prec.Count() && outline.prec[i].vertexID >= 0 &&
               outline.prec[i].vertexID < outline.points.Count();
    };
    for (int32_t l = 0; l < linkCount; ++l) {
        if (!live(l)) continue;
        const int32_t successor = outline.prec[l].next;
        if (!live(successor)) continue;
        const int32_t after = outline.prec[successor].next;
        if (!live(after)) continue;
        const Point2& a = outline.points[outline.prec[l].vertexID];
        const Point2& b = outline.points[outline.prec[successor].vertexID];
        const Point2& c = outline.points[outline.prec[after].vertexID];
        const double lengthIn = std::sqrt(DistanceSquared(b, a));
        const double lengthOut = std::sqrt(DistanceSquared(c, b));
        if (lengthIn < 1e-4 || lengthOut < 1e-4) continue;
        const Point2 u{(b.x - a.x) / lengthIn, (b.y - a.y) / lengthIn};
        const Point2 w{(c.x - b.x) / lengthOut, (c.y - b.y) / lengthOut};
        if (!(Dot(u, w) < limit)) continue;
        const int32_t doubled = outline.prec.Append(PrecEntry{outline.prec[successor].vertexID, successor});
        outline.prec[l].next = doubled;
    }
}

static void BevelLongMitres(const Point2Array& ring, double d, const Point2Array& moved, Point2Array& out);

int OffsetFaceLoops(PolyShape2& outline, double distance, double hardShadingAngle) {
    // Every letter of a text passes through here: the working lists keep their storage on
    // this thread from face to face.
    struct Scratch {
        IntArray firsts;
        IntArray depths;
        GrowArray<uint8_t> used;
        IntArray loopPoints;
        Point2Array ring;
        Point2Array moved;
        Point2Array bevelled;
        Point2Array thinned;
        std::vector<Point2Array> offsetLoops;
        PolyShape2 offset;
    };
    static thread_local Scratch scratch;
    IntArray& firsts = scratch.firsts;
    IntArray& depths = scratch.depths;
    if (outline.ListLoops(firsts, depths, 1) != 0) {
        // A malformed set has no loops to offset.
        outline.ClearLists();
        return 0;
    }
    GrowArray<uint8_t>& used = scratch.used;
    used.Resize(outline.prec.Count());
    std::fill(used.begin(), used.end(), uint8_t(0));
    IntArray& loopPoints = scratch.loopPoints;
    Point2Array& ring = scratch.ring;
    Point2Array& moved = scratch.moved;
    Point2Array& bevelled = scratch.bevelled;
    Point2Array& thinned = scratch.thinned;
    std::vector<Point2Array>& offsetLoops = scratch.offsetLoops;
    size_t loopCount = 0;
    for (int32_t first : firsts) {
        TakeLoopPoints(outline, first, used, loopPoints, kMaxFaceLoopPoints);
        ring.Resize(0);
        for (int32_t vertex : loopPoints) ring.Append(outline.points[vertex]);
        OffsetFaceRing(ring, distance, moved);
        BevelLongMitres(ring, distance, moved, bevelled);
        ThinRing(bevelled, thinned);
        if (thinned.Count() > 2) SetLoop(offsetLoops, loopCount++, thinned);
    }
    offsetLoops.resize(loopCount);
    // Loops that only touched at a corner, or lay closer than twice the distance, overlap
    // once grown: the region they fill together is one piece of face. So do two parts of
    // one loop across a gap narrower than that (the rim of a registered sign closing on its
    // letter), and the offsets of the edges either side of a short step the contour takes
    // back (an italic's stem meeting its arm), which cross each other: the walls swept
    // along the loop would pass through each other there.
    (void)UniteOverlappingLoops(offsetLoops, true, UnionScope::WholeSet);
    PolyShape2& offset = scratch.offset;
    offset.ClearLists();
    for (const Point2Array& each : offsetLoops) offset.AddLoop(each);
    // Merge points that offsetting brought together and drop the straight-through points it
    // left, so that corners are judged by their real neighbours.
    (void)offset.Weld(kMergeTolerance);
    (void)offset.RemoveCollinear(kMergeTolerance);
    offset.Compact();
    DoubleHardCorners(offset, hardShadingAngle);

    // The outline takes the offset's lists; the scratch keeps the outline's storage.
    outline.ClearLists();
    std::swap(outline.prec, offset.prec);
    std::swap(outline.points, offset.points);
    return 0;
}

// -----------------------------------------------------------------------------------------
// OffsetFaceRing

namespace {
// The edges before and after one ring point, skipping edges of zero length.
struct PointEdges {
    bool found = false;
    Point2 previousStart;
    Point2 previousEnd;
    Point2 nextStart;
    Point2 nextEnd;
    Point2 a;  // unit direction of the previous edge
    Point2 b;  // unit direction of the next edge
};
}  // namespace

static PointEdges EdgesAt(const Point2Array& ring, int32_t i) {
    PointEdges edges;
    const int32_t n = ring.Count();
    bool previous = false;
    for (int32_t k = 0; k < n && !previous; ++k) {
        const Point2& from = ring[Wrap(i - 1 - k, n)];
        const Point2& to = ring[Wrap(i - k, n)];
        if (from == to) continue;
        edges.previousStart = from;
        edges.previousEnd = to;
        previous = true;
    }
    bool next = false;
    for (int32_t k = 0; k < n && !next; ++k) {
        const Point2& from = ring[Wrap(i + k, n)];
        const Point2& to = ring[Wrap(i + k + 1, n)];
        if (from == to) continue;
        edges.nextStart = from;
        edges.nextEnd = to;
        next = true;
    }
    if (!previous || !next) return edges;
    const Point2 a = Minus(edges.previousEnd, edges.previousStart);
    const Point2 b = Minus(edges.nextEnd, edges.nextStart);
    const double la = std::sqrt(Dot(a, a));
    const double lb = std::sqrt(Dot(b, b));
    if (!(la > 0.0) || !(lb > 0.0)) return edges;
    edges.a = Point2{a.x / la, a.y / la};
    edges.b = Point2{b.x / lb, b.y / lb};
    edges.found = true;
    return edges;
}

// Where the two edges, each moved by d to its right, meet; false when they count as
// parallel, with the moved start of the next edge in outPoint.
static bool MeetMovedEdges(const PointEdges& edges, double d, Point2& outPoint) {
    const Point2 movedPrevious = MoveBy(edges.previousStart, d, RightNormal(edges.a));
    const Point2 movedNext = MoveBy(edges.nextStart, d, RightNormal(edges.b));
    const Point2 direction = Minus(edges.previousEnd, edges.previousStart);
    const Point2 normal = RightNormal(edges.b);
    const double denominator = Dot(normal, direction);
    if (std::fabs(denominator) < kParallel) {
        outPoint = movedNext;
        return false;
    }
    const double t = Dot(normal, Minus(movedNext, movedPrevious)) / denominator;
    outPoint = MoveBy(movedPrevious, t, direction);
    return true;
}

static Point2 OffsetPoint(const Point2Array& ring, int32_t i, double d) {
    const int32_t n = ring.Count();
    const PointEdges edges = EdgesAt(ring, i);
    const Point2& p = ring[i];
    if (!edges.found) return p;
    // A left turn (positive cross product) never turns toward the offset side: the arc
    // tangent is taken only where it can decide.
    const double cross = Cross(edges.a, edges.b);
    // A doubled corner that turns toward the offset side moves each copy along its own
    // edge, which crosses the two copies over; only an outward offset is followed by the
    // repair that pulls such points back, so an inward offset (d < 0) takes the mitre point
    // of the general rule for both copies instead.
    const bool sharpTowardOffset = d >= 0.0 && !(cross > 0.0) && TurnsSharplyRight(cross, Dot(edges.a, edges.b));
    if (sharpTowardOffset) {
        constexpr double kSamePlaceSquared = kSamePlace * kSamePlace;
        if (DistanceSquared(ring[Wrap(i - 1, n)], p) < kSamePlaceSquared)
            return MoveBy(p, d, RightNormal(edges.b));
        if (DistanceSquared(ring[Wrap(i + 1, n)], p) < kSamePlaceSquared)
            return MoveBy(p, d, RightNormal(edges.a));
    }
    if (Dot(edges.a, edges.b) > kStraightCosine) return MoveBy(edges.nextStart, d, RightNormal(edges.b));
    Point2 meeting;
    (void)MeetMovedEdges(edges, d, meeting);
    return meeting;
}

// Pulls back the offset points that came nearer than the distance to the ring: each run
// of such points collapses onto the last safe point on the way to it.
static void RepairCloseRuns(const Point2Array& ring, double d, Point2Array& out) {
    const int32_t n = ring.Count();
    const double r = 0.999 * d;
    // Every ring of every letter is repaired here: the flags keep their storage on this
    // thread from ring to ring.
    struct Scratch {
        GrowArray<uint8_t> tooClose;
        GrowArray<uint8_t> middleClose;
    };
    static thread_local Scratch scratch;
    GrowArray<uint8_t>& tooClose = scratch.tooClose;
    tooClose.Resize(n);
    const RingEdgeIndex nearRing(ring, r);
    const auto isTooClose = [&](const Point2& p) {
        int32_t edge = 0;
        return d > 0.0 && nearRing.FirstNearEdge(p, edge);
    };
    for (int32_t i = 0; i < n; ++i) tooClose[i] = isTooClose(out[i]) ? 1 : 0;
    // A corner that turns toward the offset side has its true offset at the meeting point
    // of its moved edges, nearer than any point the pull-back below could reach along a
    // long edge; take it wherever it keeps its distance from the ring.
    for (int32_t i = 0; i < n && d > 0.0; ++i) {
        if (tooClose[i] == 0) continue;
        const PointEdges edges = EdgesAt(ring, i);
        if (!edges.found || !(Cross(edges.a, edges.b) < 0.0) || Dot(edges.a, edges.b) > kStraightCosine) continue;
        Point2 meeting;
        if (!MeetMovedEdges(edges, d, meeting) || isTooClose(meeting)) continue;
        out[i] = meeting;
        tooClose[i] = 0;
    }

    int32_t c = -1;
    for (int32_t i = 0; i < n && c < 0; ++i) {
        if (tooClose[i] == 0) c = i;
    }
    if (c < 0) {
        // Every point came too close. A doubled right-turning corner may still have a
        // safe mitre point: both copies go there.
        const double sinMinus10 = std::sin(-10.0 * kDegreesToRadians);
        constexpr double kSamePlaceSquared = kSamePlace * kSamePlace;
        for (int32_t j = 0; j < n; ++j) {
            const PointEdges edges = EdgesAt(ring, j);
            if (!edges.found) continue;
            if (!(Cross(edges.a, edges.b) < sinMinus10)) continue;
            const int32_t following = Wrap(j + 1, n);
            if (!(DistanceSquared(ring[following], ring[j]) < kSamePlaceSquared)) continue;
            if (Dot(edges.a, edges.b) > kStraightCosine) continue;
            Point2 meeting;
            if (!MeetMovedEdges(edges, d, meeting) || isTooClose(meeting)) continue;
            out[j] = meeting;
            out[following] = meeting;
            tooClose[j] = 0;
            tooClose[following] = 0;
            c = j;
        }
    }
    if (c < 0) {
        Point2 centroid;
        for (const Point2& p : ring) {
            centroid.x += p.x;
            centroid.y += p.y;
        }
        centroid.x /= n;
        centroid.y /= n;
        for (int32_t i = 0; i < n; ++i) out[i] = centroid;
        return;
    }

    GrowArray<uint8_t>& middleClose = scratch.middleClose;
    middleClose.Resize(n);
    std::fill(middleClose.begin(), middleClose.end(), uint8_t(0));
    for (int32_t i = 0; i < n; ++i) {
        const int32_t j = Wrap(i + 1, n);
        if (tooClose[i] == 0 || tooClose[j] == 0) continue;
        const Point2 middle{(out[i].x + out[j].x) / 2.0, (out[i].y + out[j].y) / 2.0};
        middleClose[i] = isTooClose(middle) ? 1 : 0;
    }

    int32_t g = c;
    for (int32_t step = c; step < c + n; ++step) {
        const int32_t e = Wrap(step, n);
        if (tooClose[e] == 0) continue;
        const int32_t q = Wrap(e - 1, n);
        Point2 start = out[q];
        if (tooClose[q] != 0) {
            if (middleClose[q] != 0) continue;
            start = Point2{(out[q].x + out[e].x) / 2.0, (out[q].y + out[e].y) / 2.0};
        }
        // The bisection works to a fraction of the segment: with a long segment and a small
        // offset the near stretch can lie wholly inside its last step, so that it finds no
        // edge and the run would be judged against a stale one. The edge that the
        // too-close point itself is near stands in for it.
        int32_t nearEdge = -1;
        if (nearRing.FirstNearEdge(out[e], nearEdge)) g = nearEdge + 1;
        const Point2 safe = BisectToRing(start, out[e], nearRing, g);
        int32_t f = step + 1;
        while (f < step + n && tooClose[Wrap(f, n)] != 0 && middleClose[Wrap(f - 1, n)] != 0) ++f;
        const int32_t gm = Wrap(g, n);
        const int32_t difference = std::abs(Wrap(f, n) - gm) % n;
        if (difference > kMaxFanSpan) continue;
        for (int32_t k = step; k < f; ++k) out[Wrap(k, n)] = safe;
        step = f - 1;
    }
}

int OffsetFaceRing(const Point2Array& ring, double distance, Point2Array& outRing) {
    const int32_t n = ring.Count();
    outRing.Resize(n);
    for (int32_t i = 0; i < n; ++i) outRing[i] = OffsetPoint(ring, i, distance);
    if (n > 0) RepairCloseRuns(ring, distance, outRing);
    return 0;
}

// Replaces each offset point that mitres a corner turning away from the offset side
// farther than kMitreLimit offsets out by the bevel across it: the corner moved by the
// offset along each of its edges' normals.
static void BevelLongMitres(const Point2Array& ring, double d, const Point2Array& moved, Point2Array& out) {
    const double limitSquared = kMitreLimit * kMitreLimit * d * d;
    out.Resize(0);
    for (int32_t i = 0; i < ring.Count(); ++i) {
        if (!(DistanceSquared(moved[i], ring[i]) > limitSquared) || !(moved[i] == OffsetPoint(ring, i, d))) {
            out.Append(moved[i]);
            continue;
        }
        const PointEdges edges = EdgesAt(ring, i);
        if (!edges.found || !(Cross(edges.a, edges.b) * d > 0.0)) {
            out.Append(moved[i]);
            continue;
        }
        out.Append(MoveBy(ring[i], d, RightNormal(edges.a)));
        out.Append(MoveBy(ring[i], d, RightNormal(edges.b)));
    }
}
