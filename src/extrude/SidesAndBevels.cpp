#include "extrude/SidesAndBevels.h"

#include "extrude/EndCaps.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/internal/RingNeedles.h"
#include "extrude/internal/SweepArrays.h"
#include "foundation/Diagnostics.h"

#include "objects/Profile.h"
#include "scene/NodeTransform.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/OutlineDirection.h"
#include "mesh/PackedObjDB.h"

#include <array>
#include <vector>
#include <algorithm>
#include <unordered_map>
#include <numeric>
#include <cmath>
#include <cstdint>
#include <set>
#include <utility>

using extrude::detail::CopyReusing;

static constexpr char kFallbackBevelName[] = "Basic, Flat Sides";

// ---------------------------------------------------------------------------------------
// Loops

bool ListFaceLoops(PolyShape2& face, IntArray& outFirsts, IntArray& outDepths) {
    outFirsts.Resize(0);
    outDepths.Resize(0);
    if (face.prec.IsEmpty()) return true;
    return face.ListLoops(outFirsts, outDepths, 1) == 0 && outFirsts.Count() == outDepths.Count();
}

void CollectLoopPoints(const PolyShape2& face, int32_t first, int32_t max, Point2Array& out) {
    out.Resize(0);
    const int32_t entryCount = face.prec.Count();
    int32_t at = first;
    // A walk never takes more steps than there are entries, so a broken link cannot loop.
    for (int32_t steps = 0; steps < entryCount && out.Count() < max; ++steps) {
        if (at < 0 || at >= entryCount) break;
        const int32_t vertex = face.prec[at].vertexID;
        if (vertex < 0 || vertex >= face.points.Count()) break;
        out.Append(face.points[vertex]);
        at = face.prec[at].next;
        if (at == first) break;
    }
}

int PrepareSweepLoop(const Point2* points, int32_t count, bool oddDepth, SweepLoop& out) {
    out.points.Resize(0);
    out.normals2d.Resize(0);
    out.u.Resize(0);
    out.normals.Resize(0);
    out.tangents.Resize(0);
    out.length = 0.0;
    if (!points || count < 2) return -1;
    if (count > kMaxSweepLoopPoints) count = kMaxSweepLoopPoints;

    bool distinct = false;
    for (int32_t i = 0; i < count; ++i) {
        const Point2& p = points[i];
        if (!std::isfinite(p.x) || !std::isfinite(p.y)) return -1;
        if (!(p == points[0])) distinct = true;
    }
    // A loop that never leaves its first point has no wall to sweep.
    if (!distinct) return -1;

    // A point passed twice in a row is a hard corner that the face outline doubled on
    // purpose, also across the loop's end: each copy takes the direction of its own edge,
    // so the walls meeting there keep their own normals, and the zero-length quad between
    // the copies is dropped. A third copy has no edge of its own (its normal would be
    // undefined), so only the first two of a run, counted round the loop, are kept.
    for (int32_t i = 0; i < count; ++i) {
        const Point2& p = points[i];
        const Point2& previous = points[(i + count - 1) % count];
        const Point2& beforePrevious = points[(i + count - 2) % count];
        if (count > 2 && p == previous && previous == beforePrevious) continue;
        out.points.Append(p);
    }

    OutlineVertexNormals(out.points, out.normals2d);
    out.normals2d.Append(out.normals2d[0]);
    out.points.Append(out.points[0]);
    const int32_t n = out.points.Count();

    ArcLengthFractions(out.points, true, out.u, &out.length);
    if (n == 2) {
        out.u[0] = 1.0;
        out.u[1] = 0.0;
    } else {
        if (oddDepth)
            for (double& value : out.u) value = 1.0 - value;
        out.u[n - 1] = oddDepth ? 0.0 : 1.0;
    }

    double minX = out.points[0].x, maxX = minX, minY = out.points[0].y, maxY = minY;
    out.normals.Resize(n);
    out.tangents.Resize(n);
    for (int32_t i = 0; i < n; ++i) {
        const Point2& p = out.points[i];
        minX = std::fmin(minX, p.x);
        maxX = std::fmax(maxX, p.x);
        minY = std::fmin(minY, p.y);
        maxY = std::fmax(maxY, p.y);
        const Point2& normal = out.normals2d[i];
        if (std::hypot(normal.x, normal.y) < std::sqrt(1e-5)) {
            out.normals[i] = Point3{0.0, 1.0, 0.0};
            out.tangents[i] = Point3{1.0, 0.0, 0.0};
        } else {
            out.normals[i] = Point3{normal.x, normal.y, 0.0};
            out.tangents[i] = Point3{-normal.y, normal.x, 0.0};
        }
    }
    out.boxCentre = Point2{0.5 * (minX + maxX), 0.5 * (minY + maxY)};
    return 0;
}

// ---------------------------------------------------------------------------------------
// Sections

void SectionTangents(const Point2Array& section, Point2Array& out) {
    const int32_t m = section.Count();
    out.Resize(m);
    for (int32_t k = 0; k < m; ++k) {
        double tx = 0.0, ty = 0.0;
        if (k > 0) {
            double dx = section[k].x - section[k - 1].x, dy = section[k].y - section[k - 1].y;
            const double length = std::hypot(dx, dy);
            if (length > 0.001) {
                dx /= length;
                dy /= length;
            }
            tx += dx;
            ty += dy;
        }
        if (k + 1 < m) {
            double dx = section[k + 1].x - section[k].x, dy = section[k + 1].y - section[k].y;
            const double length = std::hypot(dx, dy);
            if (length > 0.001) {
                dx /= length;
                dy /= length;
            }
            tx += dx;
            ty += dy;
        }
        const double length = std::hypot(tx, ty);
        if (length != 0.0) {
            tx /= length;
            ty /= length;
        }
        out[k] = Point2{tx, ty};
    }
}

static Point3 Position(const PackedVertex& v) { return Point3{v.px, v.py, v.pz}; }

static bool UnitDirection(const Point3& from, const Point3& to, Point3& out) {
    const double dx = to.x - from.x, dy = to.y - from.y, dz = to.z - from.z;
    const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
    if (!(length > 0.0)) return false;
    out = Point3{dx / length, dy / length, dz / length};
    return true;
}

void JoinRings(const Point2Array& ringPoints, int32_t part, int32_t firstRing, int32_t firstPrevious,
               int32_t firstCurrent, bool lastRing, RingWinding winding, PackedObjDB& mesh) {
    const int32_t n = ringPoints.Count();
    int32_t target = firstCurrent;
    if (lastRing && firstRing != firstPrevious && firstRing + n < mesh.vertices.Count()) {
        const Point3 first = Position(mesh.vertices[firstRing]);
        const Point3 current = Position(mesh.vertices[firstCurrent]);
        const double dx = current.x - first.x, dy = current.y - first.y, dz = current.z - first.z;
        if (dx * dx + dy * dy + dz * dz < 0.001) {
            // The section closes on itself: reuse the first ring when the seam is smooth,
            // so the normals there are not split.
            Point3 startDirection, endDirection;
            if (UnitDirection(first, Position(mesh.vertices[firstRing + n]), startDirection) &&
                UnitDirection(Position(mesh.vertices[firstPrevious]), current, endDirection)) {
                const double cosine = startDirection.x * endDirection.x + startDirection.y * endDirection.y +
                                      startDirection.z * endDirection.z;
                if (cosine > 0.75) target = firstRing;
            }
        }
    }
    if (winding == RingWinding::Forward)
        EmitSideQuads(ringPoints, part, firstPrevious, target, mesh);
    else
        EmitSideQuads(ringPoints, part, target, firstPrevious, mesh);
}

static Point3 Normalized(const Point3& v) {
    const double length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    if (!(length > 0.0)) return v;
    return Point3{v.x / length, v.y / length, v.z / length};
}

static Point3 Rotate(const Matrix4& m, const Point3& v) {
    return Point3{v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]};
}

// Corners closer than this in every coordinate are one corner to the mesh's users, and a
// wall quad whose area is below this share of its longest side is a sliver between them.
static constexpr double kSliverWidth = 1e-3;

static bool SamePlace(const PackedVertex& a, const PackedVertex& b) {
    return a.px == b.px && a.py == b.py && a.pz == b.pz;
}

/// Folds the needles a collapse left in a ring of packed vertices (see `FoldNeedles`):
/// corners moved onto their neighbours' places can close a spike of the ring to less than
/// the weld tolerance, and the walls along its two sides would lie on each other.
static void FoldMeshRingNeedles(PackedVertex* ring, int32_t count) {
    (void)extrude::detail::FoldNeedles(
        count, [&](int32_t i, int32_t j) { return SamePlace(ring[i], ring[j]); },
        [&](int32_t i, int32_t j) {
            const double dx = double(ring[j].px) - ring[i].px, dy = double(ring[j].py) - ring[i].py,
                         dz = double(ring[j].pz) - ring[i].pz;
            return std::sqrt(dx * dx + dy * dy + dz * dz);
        },
        [&](int32_t i, int32_t j) {
            ring[i].px = ring[j].px;
            ring[i].py = ring[j].py;
            ring[i].pz = ring[j].pz;
        });
}

/// Whether the quad between two rings (corners a0, a1 of the previous ring, b1, b0 of the
/// current one) has corners apart but encloses next to no area: a sliver along a ring
/// edge. Corners at one place count once.
static bool IsSliver(const PackedVertex& a0, const PackedVertex& a1, const PackedVertex& b1, const PackedVertex& b0) {
    const PackedVertex* corners[4] = {&a0, &a1, &b1, &b0};
    const PackedVertex* kept[4];
    int32_t count = 0;
    for (const PackedVertex* corner : corners)
        if (count == 0 || !SamePlace(*kept[count - 1], *corner)) kept[count++] = corner;
    while (count > 1 && SamePlace(*kept[count - 1], *kept[0])) --count;
    if (count < 3) return false;
    double nx = 0.0, ny = 0.0, nz = 0.0, longest = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const PackedVertex& a = *kept[k];
        const PackedVertex& b = *kept[(k + 1) % count];
        nx += (double(a.py) - b.py) * (double(a.pz) + b.pz);
        ny += (double(a.pz) - b.pz) * (double(a.px) + b.px);
        nz += (double(a.px) - b.px) * (double(a.py) + b.py);
        const double dx = double(b.px) - a.px, dy = double(b.py) - a.py, dz = double(b.pz) - a.pz;
        longest = std::fmax(longest, dx * dx + dy * dy + dz * dz);
    }
    return 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz) < kSliverWidth * std::sqrt(longest);
}

/// Two consecutive rings that barely part where both lie at (nearly) one depth (the first
/// or last steps of a bevel that starts or ends flat, at points the offset pulled back or
/// moved along the loop) are joined by quads of next to no area. Such a quad's corners on
/// the ring offset farther (moved) take the places of the nearer ring (kept: the loop
/// itself at the front and back, where the faces meet the walls), so that the quad
/// vanishes and its neighbours close on those places; the walls part a step later, where
/// the rings are apart. Ring positions are compared as the mesh stores them. A moved ring
/// joined to the ring before it already is joined again by the caller: its quads there
/// dropped the corners its points shared at one place, which the move may part. True when
/// a point moved.
static bool CollapseSlivers(PackedObjDB& mesh, int32_t keptFirst, int32_t movedFirst, int32_t count) {
    if (count < 2) return false;
    const PackedVertex* previous = &mesh.vertices[keptFirst];
    PackedVertex* current = &mesh.vertices[movedFirst];
    // A ring closed by a copy of its first point keeps the copy on the first point.
    const bool closedByCopy = SamePlace(current[0], current[count - 1]) && SamePlace(previous[0], previous[count - 1]);
    const auto place = [&](int32_t j) {
        current[j].px = previous[j].px;
        current[j].py = previous[j].py;
        current[j].pz = previous[j].pz;
    };
    // Points of the moved ring at one place in a row (gathered by the offset) move together:
    // one left behind would keep a ring edge shorter than the weld tolerance next to its
    // moved neighbour, and a triangle without area on it toward the ring before.
    static thread_local GrowArray<int32_t> runs;
    static thread_local GrowArray<uint8_t> taken;
    runs.Resize(count);
    taken.Resize(count);
    for (int32_t j = 0; j < count; ++j) {
        runs[j] = j > 0 && SamePlace(current[j], current[j - 1]) ? runs[j - 1] : j;
        taken[j] = 0;
    }
    for (int32_t j = count - 1; j > 0 && SamePlace(current[j], current[0]) && runs[j] != 0; --j) runs[j] = 0;
    const auto take = [&](int32_t j) {
        place(j);
        taken[runs[j]] = 1;
        if (closedByCopy && (j == 0 || j == count - 1)) place(j == 0 ? count - 1 : 0);
    };
    bool moved = false;
    for (int32_t pass = 0; pass < count; ++pass) {
        bool changed = false;
        for (int32_t j = 0; j + 1 < count; ++j) {
            if (!IsSliver(previous[j], previous[j + 1], current[j + 1], current[j])) continue;
            take(j);
            take(j + 1);
            changed = true;
        }
        if (!changed) break;
        moved = true;
        // The rest of a taken run goes with it before the next pass looks again: a quad
        // between a run's member left behind and its moved neighbour is no sliver, but
        // becomes one once that member follows.
        for (int32_t j = 0; j < count; ++j)
            if (taken[runs[j]]) place(j);
    }
    if (!moved) return false;
    FoldMeshRingNeedles(current, count);
    return true;
}

/// Whether point i of a ring at one depth (count points, closed round), put at `to`, would
/// make the ring cross itself: one of its two edges passing strictly through another edge
/// of the ring. Edges without length and edges that only touch are no crossing.
static bool MoveCrossesRing(const PackedVertex* ring, int32_t count, int32_t i, const PackedVertex& to) {
    const auto at = [&](int32_t j) -> const PackedVertex& { return j == i ? to : ring[j]; };
    const auto side = [](const PackedVertex& a, const PackedVertex& b, const PackedVertex& c) {
        const double turn = (double(b.px) - a.px) * (double(c.py) - a.py) - (double(b.py) - a.py) * (double(c.px) - a.px);
        return (turn > 0.0) - (turn < 0.0);
    };
    const int32_t before = (i + count - 1) % count, after = (i + 1) % count;
    for (const int32_t start : {before, i}) {
        const PackedVertex& a = at(start);
        const PackedVertex& b = at((start + 1) % count);
        if (SamePlace(a, b)) continue;
        for (int32_t k = 0; k < count; ++k) {
            const int32_t next = (k + 1) % count;
            if (k == i || next == i || k == after || next == before) continue;
            const PackedVertex& c = ring[k];
            const PackedVertex& d = ring[next];
            if (SamePlace(c, d)) continue;
            if (side(a, b, c) * side(a, b, d) < 0 && side(c, d, a) * side(c, d, b) < 0) return true;
        }
    }
    return false;
}

/// Where a ring gathered into one place along a run of its points (the offset pulled a
/// run back to one safe point) is joined to a ring whose points there spread, the quads are
/// a fan of triangles from that place to the spread ring, a copy of the loop's stretch
/// shrunk toward it. An edge of the stretch that points at the gathered place gives a
/// triangle whose corners lie on one line: a sliver without area. Of such a triangle's two
/// spread corners the one nearer the gathered place moves onto the farther one, so that the
/// triangle vanishes and its neighbours close on the farther corner. Only the spread ring
/// moves: the gathered one is the apex of every triangle of the fan. True when a point
/// moved.
static bool CollapseFanSlivers(PackedObjDB& mesh, int32_t gatheredFirst, int32_t spreadFirst, int32_t count) {
    if (count < 2) return false;
    const PackedVertex* gathered = &mesh.vertices[gatheredFirst];
    PackedVertex* spread = &mesh.vertices[spreadFirst];
    // A ring closed by a copy of its first point keeps the copy on the first point.
    const bool closedByCopy = SamePlace(spread[0], spread[count - 1]) && SamePlace(gathered[0], gathered[count - 1]);
    const auto distance2 = [](const PackedVertex& a, const PackedVertex& b) {
        const double dx = double(a.px) - b.px, dy = double(a.py) - b.py, dz = double(a.pz) - b.pz;
        return dx * dx + dy * dy + dz * dz;
    };
    const auto place = [&](int32_t to, int32_t from) {
        spread[to].px = spread[from].px;
        spread[to].py = spread[from].py;
        spread[to].pz = spread[from].pz;
    };
    bool moved = false;
    for (int32_t pass = 0; pass < count; ++pass) {
        bool changed = false;
        for (int32_t j = 0; j + 1 < count; ++j) {
            if (!SamePlace(gathered[j], gathered[j + 1]) || SamePlace(spread[j], spread[j + 1])) continue;
            if (!IsSliver(gathered[j], gathered[j + 1], spread[j + 1], spread[j])) continue;
            const bool firstNearer = distance2(spread[j], gathered[j]) < distance2(spread[j + 1], gathered[j]);
            const int32_t near = firstNearer ? j : j + 1;
            const int32_t far = firstNearer ? j + 1 : j;
            // Where the spread ring's stretch is narrower than the move, the moved corner
            // could pass its neighbour's edge: the ring would cross itself, and its walls
            // each other. The triangle stays then: its short side stands the height of the
            // step between the two rings.
            if (MoveCrossesRing(spread, count, near, spread[far])) continue;
            place(near, far);
            if (closedByCopy && (near == 0 || near == count - 1)) place(near == 0 ? count - 1 : 0, near);
            changed = true;
        }
        if (!changed) break;
        moved = true;
    }
    if (moved) FoldMeshRingNeedles(spread, count);
    return moved;
}

// Offsets a loop whose last point repeats its first. Offset as it is, the closing copy
// would give the start corner a zero-length edge on one side, so that a sharp start corner
// were cut from one copy to the other while the loop's other corners are mitred; the loop
// is offset once round instead, and the ring is closed with its first point.
void OffsetSweepLoop(const Point2Array& points, double distance, const OffsetNeighbours& neighbours,
                     SweepScratch& scratch, Point2Array& out) {
    const int32_t n = points.Count();
    if (n < 3 || !(points[n - 1] == points[0])) {
        OffsetOutline(points, distance, out, &scratch.offset, &neighbours);
        return;
    }
    CopyReusing(scratch.openLoop, points);
    scratch.openLoop.RemoveLast();
    OffsetOutline(scratch.openLoop, distance, out, &scratch.offset, &neighbours);
    const Point2 first = out[0];
    out.Append(first);
}

static bool GathersPoints(const Point2Array& ring) {
    for (int32_t j = 1; j < ring.Count(); ++j)
        if (ring[j] == ring[j - 1]) return true;
    return false;
}

void OffsetSectionExtremes(const SweepLoop& loop, const BevelSection& section, const SweepParams& params,
                           SweepScratch& scratch, SectionOffsets& out) {
    out = SectionOffsets{};
    for (const Point2& p : section.points) {
        const double t = params.depth * p.x * params.xScale;
        out.largest = std::fmax(out.largest, t);
        out.lowest = std::fmin(out.lowest, t);
    }
    if (out.largest != 0.0) {
        OffsetSweepLoop(loop.points, out.largest, params.neighbours, scratch, scratch.offsetOutline);
        out.largestGathered = GathersPoints(scratch.offsetOutline);
    }
    if (out.lowest != 0.0) {
        OffsetSweepLoop(loop.points, out.lowest, params.neighbours, scratch, scratch.offsetOpposite);
        out.lowestGathered = GathersPoints(scratch.offsetOpposite);
    }
}

// The most quads that join two rings of a swept loop of `ringPoints` points (its closing
// copy of the first included). A whole ring closes on itself, so the quad from its last
// point back to its first joins two copies of one point and is dropped; a partial
// revolution's cut adds at most six points and leaves the ring open.
static int64_t RingQuadLimit(int64_t ringPoints, bool partial) { return partial ? ringPoints + 6 : ringPoints - 1; }

bool SweepSection(const SweepLoop& loop, const BevelSection& section, const SweepParams& params,
                  SweepScratch& scratch, PackedObjDB& mesh) {
    const int32_t m = section.Count();
    const int32_t loopCount = loop.Count();
    if (m == 0 || loopCount < 2) return true;
    if (section.v.Count() != m || section.materials.Count() != m) return true;

    const Point2& s0 = section.points[0];
    const Point2& sLast = section.points[m - 1];
    const double closeX = sLast.x - s0.x, closeY = sLast.y - s0.y;
    const bool closedSection = closeX * closeX + closeY * closeY < 0.001;
    Point2 sectionCentre;
    if (closedSection) {
        for (const Point2& p : section.points) {
            sectionCentre.x += p.x;
            sectionCentre.y += p.y;
        }
        sectionCentre.x /= m;
        sectionCentre.y /= m;
    }
    SectionTangents(section.points, scratch.sectionTangents);

    const double a = params.xScale;
    const double depth = params.depth;
    const bool lathe = params.lathe;
    const bool partial = params.PartialRevolution();

    SectionOffsets offsets;
    if (params.mitreMethod == 0 && !lathe) {
        OffsetSectionExtremes(loop, section, params, scratch, offsets);
        const double kept = offsets.Farthest();
        if (kept != 0.0 && params.keptFrom != nullptr && params.keptTo != nullptr && params.keptDistance != nullptr) {
            CopyReusing(*params.keptFrom, loop.points);
            CopyReusing(*params.keptTo, kept > 0.0 ? scratch.offsetOutline : scratch.offsetOpposite);
            *params.keptDistance = kept;
        }
    }

    // A lathe's rings run upward along z, the other styles' toward the back: wind the
    // lathe's quads the other way round so that both face out of the solid.
    const RingWinding winding = lathe ? RingWinding::Reversed : RingWinding::Forward;
    // Room for the whole section at once (a partial revolution's cut adds at most six
    // entries per ring), and for the quads that join its rings (four corners each), unless
    // the pass made room already. Reserve sets the
    // exact capacity, so only grow, and with headroom.
    const int64_t ringCount = static_cast<int64_t>(loopCount) + (partial ? 6 : 0);
    const int64_t needed = static_cast<int64_t>(mesh.vertices.Count()) + static_cast<int64_t>(m) * ringCount;
    if (needed < INT32_MAX / 2 && mesh.vertices.Capacity() < needed)
        mesh.vertices.ReserveUnfilled(static_cast<int32_t>(needed + needed / 2));
    const int64_t faceCount =
        static_cast<int64_t>(mesh.faces.Count()) + static_cast<int64_t>(m - 1) * RingQuadLimit(loopCount, partial);
    if (faceCount < INT32_MAX / 8 && mesh.faces.Capacity() < faceCount) {
        mesh.faces.Reserve(static_cast<int32_t>(faceCount + faceCount / 2));
        const int64_t cornerCount = static_cast<int64_t>(mesh.indices.Count()) + 4 * (faceCount - mesh.faces.Count());
        if (mesh.indices.Capacity() < cornerCount)
            mesh.indices.ReserveUnfilled(static_cast<int32_t>(cornerCount + cornerCount / 2));
    }
    const int32_t firstRing = mesh.vertices.Count();
    int32_t previousFirst = -1;
    int32_t previousCount = -1;
    double previousOffset = 0.0;
    double previousZ = 0.0;
    // Per ring: where it starts, its offset and depth, and where the faces of its join to
    // the ring before start, with their part, so that joins can be made again once a ring's
    // points moved.
    static thread_local GrowArray<int32_t> ringFirsts, joinFaces, joinIndices, joinParts;
    static thread_local GrowArray<double> ringOffsets, ringDepths;
    for (GrowArray<int32_t>* list : {&ringFirsts, &joinFaces, &joinIndices, &joinParts}) list->Resize(m);
    ringOffsets.Resize(m);
    ringDepths.Resize(m);
    // Whether the previous ring's points moved, and whether it holds points the offset
    // gathered at one place: only then can the next ring's slivers and fans need a look.
    bool previousRingMoved = false;
    bool previousGathered = false;
    RingArrays& ring = scratch.ring;
    for (int32_t k = 0; k < m; ++k) {
        const Point2& s = section.points[k];
        const double r = lathe ? s.x / 100.0 : 1.0;
        const double z = lathe ? s.y : depth * 0.5 - depth * s.y;
        const double t = lathe ? 0.0 : depth * s.x * a;
        const double v = lathe ? 1.0 - section.v[k] : section.v[k];

        // Only a partial revolution cuts the loop's own lists; a whole one reads the loop's.
        if (partial) {
            CopyReusing(ring.loop, loop.points);
            CopyReusing(ring.u, loop.u);
            CopyReusing(ring.normals, loop.normals);
            CopyReusing(ring.tangents, loop.tangents);
        }
        if (t == 0.0) {
            CopyReusing(ring.ring, loop.points);
        } else if (params.mitreMethod != 0) {
            OffsetSweepLoop(loop.points, t, params.neighbours, scratch, ring.ring);
        } else {
            ring.ring.Resize(loopCount);
            for (int32_t j = 0; j < loopCount; ++j) ring.ring[j] = BlendedRingPoint(loop, scratch, offsets, t, j);
            FoldRingNeedles(ring.ring);
        }
        if (partial && ring.Count() > 2) {
            CutRingToAngleRange(closedSection, params.angleStart, params.angleEnd, ring);
            if (ring.Count() == 0) return false;
        }
        const int32_t count = ring.Count();
        const Point2Array& ringLoop = partial ? ring.loop : loop.points;
        const DoubleArray& ringU = partial ? ring.u : loop.u;
        const Point3Array& ringNormals = partial ? ring.normals : loop.normals;
        const Point3Array& ringTangents = partial ? ring.tangents : loop.tangents;

        const int32_t segmentMaterial = section.materials[k > 0 ? k - 1 : 0];
        double q = depth != 0.0 ? loop.length / depth : (loop.length > 0.0 ? INFINITY : 0.0);
        double ratio = params.tilingRatio ? params.tilingRatio(params.tilingContext, segmentMaterial) : 0.0;
        q = (q > 0.0 && ratio > 0.0) ? q / ratio : 0.0;

        const Point2& direction = scratch.sectionTangents[k];
        const int32_t first = mesh.vertices.Count();
        for (int32_t j = 0; j < count; ++j) {
            Point3 position;
            const bool cutEnd = partial && (j == 0 || j == count - 1);
            if (cutEnd && closedSection) {
                // The cut face of a closed section closes through the section's centre.
                const Point2& p = ringLoop[j];
                if (lathe)
                    position = Point3{p.x * sectionCentre.x / 100.0, p.y * sectionCentre.x / 100.0, sectionCentre.y};
                else
                    position = Point3{p.x, p.y, depth * 0.5 - depth * sectionCentre.y};
            } else {
                position = Point3{ring.ring[j].x * r, ring.ring[j].y * r, z};
            }
            if (lathe) {
                position.x += params.latheCentre.x;
                position.y += params.latheCentre.y;
                if (params.buildAxis != 3) position = Rotate(params.axisRotation, position);
            }

            double u = ringU[j];
            double vv = v;
            if (!lathe && q != 0.0 && q != 1.0) {
                if (q < 1.0)
                    u = (u - 0.5) * q + 0.5;
                else
                    vv = (vv - 0.5) / q + 0.5;
            }

            const Point3& n = ringNormals[j];
            Point3 normal;
            if (partial && (j <= 1 || j >= count - 2)) {
                normal = n;
            } else {
                const Point3 d{-a * direction.x * n.x, -a * direction.x * n.y, -a * direction.x * n.z + direction.y};
                normal = Normalized(Cross(ringTangents[j], d));
            }
            if (lathe) {
                // The lathe's z runs with the section's y (not against it, as the depth
                // does), so the axial part of the bevel normal changes sign.
                normal.z = -normal.z;
                if (params.buildAxis != 3) normal = Rotate(params.axisRotation, normal);
            }
            mesh.AddPackedVertex(
                Float3{static_cast<float>(position.x), static_cast<float>(position.y), static_cast<float>(position.z)},
                Float2{static_cast<float>(u), static_cast<float>(vv)},
                Float3{static_cast<float>(normal.x), static_cast<float>(normal.y), static_cast<float>(normal.z)});
        }

        bool previousMoved = false;
        bool currentMoved = false;
        bool gathered = false;
        // A blended ring gathers points where it is a gathered offset itself, and short of
        // it too where folding a needle of the blend put neighbours at one place.
        if (t != 0.0)
            for (int32_t j = 1; j < count && !gathered; ++j) gathered = ring.ring[j] == ring.ring[j - 1];
        // Only rings at (nearly) one depth can be joined by slivers: rings apart, or a ring
        // that repeats the previous one (for a hard edge) where the previous one's points
        // moved below.
        if (k > 0 && previousCount == count && !partial && !lathe && std::fabs(z - previousZ) < kSliverWidth) {
            if (t == previousOffset) {
                if (previousRingMoved) currentMoved = CollapseSlivers(mesh, previousFirst, first, count);
            } else if (std::fabs(t) < std::fabs(previousOffset)) {
                previousMoved = CollapseSlivers(mesh, first, previousFirst, count);
            } else {
                currentMoved = CollapseSlivers(mesh, previousFirst, first, count);
            }
        }
        // A fan from a ring gathered by the offset: the spread ring's points move. The
        // loop itself is neither: the front or back meets it, and its points doubled at a
        // hard corner fan out to the mitre's two offsets on purpose.
        if (k > 0 && previousCount == count && !partial && !lathe && t != 0.0 && previousOffset != 0.0) {
            if (previousGathered) currentMoved = CollapseFanSlivers(mesh, previousFirst, first, count) || currentMoved;
            if (gathered) previousMoved = CollapseFanSlivers(mesh, first, previousFirst, count) || previousMoved;
        }
        previousRingMoved = currentMoved;
        previousGathered = gathered;
        // The previous ring was joined to the one before it already. Rings before it at its
        // depth (a repeat for a hard edge, a flat step) move after it where their quads to
        // it became slivers, and the joins from the first ring that moved on are made
        // again on the moved points.
        if (previousMoved) {
            // A moved ring may also have gathered points that were apart, making a fan of
            // slivers toward the ring before it, whose spread points then move in turn.
            const auto movesRingBefore = [&](int32_t r) {
                if (ringOffsets[r - 1] == 0.0) return false;
                if (std::fabs(ringDepths[r - 1] - ringDepths[r]) < kSliverWidth &&
                    std::fabs(ringOffsets[r - 1]) >= std::fabs(ringOffsets[r]) &&
                    CollapseSlivers(mesh, ringFirsts[r], ringFirsts[r - 1], count))
                    return true;
                return CollapseFanSlivers(mesh, ringFirsts[r], ringFirsts[r - 1], count);
            };
            int32_t lowest = k - 1;
            while (lowest > 0 && movesRingBefore(lowest)) --lowest;
            const int32_t from = lowest > 0 ? lowest : 1;
            if (from < k && joinFaces[from] >= 0) {
                mesh.faces.Resize(joinFaces[from]);
                mesh.indices.Resize(joinIndices[from]);
                for (int32_t r = from; r < k; ++r)
                    JoinRings(ringLoop, joinParts[r], firstRing, ringFirsts[r - 1], ringFirsts[r], false, winding, mesh);
            }
        }
        previousOffset = t;
        previousZ = z;
        ringFirsts[k] = first;
        ringOffsets[k] = t;
        ringDepths[k] = z;
        joinFaces[k] = -1;
        // Whether the ring closes is the loop's property, not the offset's: a loop that
        // starts at a doubled corner gets two different ring points there (each copy moved
        // along its own edge), and the quad between them still belongs to the wall. After a
        // partial-revolution cut the loop copy is open too, so the cut ends stay unjoined.
        if (k > 0 && previousCount == count) {
            joinFaces[k] = mesh.faces.Count();
            joinIndices[k] = mesh.indices.Count();
            joinParts[k] = segmentMaterial;
            JoinRings(ringLoop, segmentMaterial, firstRing, previousFirst, first, k == m - 1, winding, mesh);
        }
        previousFirst = first;
        previousCount = count;
    }
    return true;
}

// ---------------------------------------------------------------------------------------
// The builder

static double PartTilingRatio(void* context, int32_t part) {
    int32_t across = 1, along = 1;
    if (!static_cast<Object*>(context)->PartTiling(part, across, along, false)) return 0.0;
    if (along == 0) return 0.0;
    return static_cast<double>(across) / along;
}

bool PrepareSweepSections(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                          ObjectXStyle& style, bool perimeter, bool lathe, BevelSectionArray& sections) {
    Profile* profile = perimeter ? style.PerimProfile() : style.HoleProfile();
    if (!profile) {
        if (perimeter)
            style.SetPerimProfile(kFallbackBevelName);
        else
            style.SetHoleProfile(kFallbackBevelName);
        profile = perimeter ? style.PerimProfile() : style.HoleProfile();
    }
    const InputProfile2* outlines = profile ? profile->Outline() : nullptr;
    const int32_t count = outlines ? outlines->outlines.Count() : 0;
    // Sections kept from the last sweep keep their storage: each is emptied as it is
    // prepared.
    sections.Resize(count);
    const double xScale = perimeter ? settings.perimXScale : settings.holeXScale;
    for (int32_t i = 0; i < count; ++i) {
        const int result = PrepareBevelSection(port, settings, perimeter, i, sections[i], xScale, lathe);
        if (result < 0 && !perimeter) {
            ReportDiagnostic("bad hole path.\n");
            return false;
        }
    }
    return true;
}

static void PullBevelInputs(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings) {
    RequestBevelFlattening(port, settings, false);
    port.flattenedPerimeterProfileInput.GetSourceValue();
    port.flattenedHoleProfileInput.GetSourceValue();
}

static void BuildLatheCaps(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                           const PolyShape2& face, ObjectXStyle& style, const Point2& centre) {
    Profile* profile = style.PerimProfile();
    InputProfile2* outlines = profile ? profile->Outline() : nullptr;
    if (!outlines) return;
    Point2Array heads, tails;
    if (CollectOpenPathEnds(outlines, heads, tails) != 0) return;
    const int32_t count = heads.Count() < tails.Count() ? heads.Count() : tails.Count();
    for (int32_t i = 0; i < count; ++i) {
        // The sweep mirrors a profile drawn left of the axis, so the caps take its radius
        // as a size.
        const double headScale = std::fabs(heads[i].x) / 100.0;
        const double tailScale = std::fabs(tails[i].x) / 100.0;
        NodeTransform head("trs", "xyz");
        head.SetTranslate(Point3{centre.x, centre.y, heads[i].y});
        head.SetScale(Point3{headScale, headScale, 1.0});
        NodeTransform tail("trs", "xyz");
        tail.SetTranslate(Point3{centre.x, centre.y, tails[i].y});
        tail.SetScale(Point3{tailScale, tailScale, 1.0});
        BuildEndCap(port, settings, face, CapEnd::Head, &head);
        BuildEndCap(port, settings, face, CapEnd::Tail, &tail);
    }
}

// Makes room at once for every ring and quad of one pass's loops and sections, so that
// the mesh (which starts as a copy of the front and back) is not regrown loop by loop. A
// loop sweeps at most one ring point more than its collected points (the closing one) and
// a partial revolution's cut six more; a section of m points joins m - 1 pairs of rings.
// The vertices and the index pool are written as they are added, so their new room is
// not cleared first.
static void ReserveForPass(const Point2ArrayList& loops, const IntArray& depths, bool outer, bool partial,
                           const BevelSectionArray& sections, PackedObjDB& mesh) {
    int64_t sectionPoints = 0;
    int64_t sectionJoins = 0;
    for (const BevelSection& section : sections) {
        sectionPoints += section.Count();
        if (section.Count() > 1) sectionJoins += section.Count() - 1;
    }
    const int64_t cutEntries = partial ? 6 : 0;
    int64_t ringPoints = 0;
    int64_t ringQuads = 0;
    for (int32_t i = 0; i < loops.Count() && i < depths.Count(); ++i) {
        if ((depths[i] == 0) != outer) continue;
        const int64_t points = loops[i].Count() < kMaxSweepLoopPoints ? loops[i].Count() : kMaxSweepLoopPoints;
        ringPoints += points + 1 + cutEntries;
        ringQuads += RingQuadLimit(points + 1, partial);
    }
    const int64_t vertexCount = mesh.vertices.Count() + sectionPoints * ringPoints;
    const int64_t faceCount = mesh.faces.Count() + sectionJoins * ringQuads;
    const int64_t cornerCount = mesh.indices.Count() + 4 * sectionJoins * ringQuads;
    if (cornerCount >= INT32_MAX / 2 || vertexCount >= INT32_MAX / 2) return;
    if (mesh.vertices.Capacity() < vertexCount) mesh.vertices.ReserveUnfilled(static_cast<int32_t>(vertexCount));
    if (mesh.faces.Capacity() < faceCount) mesh.faces.Reserve(static_cast<int32_t>(faceCount));
    if (mesh.indices.Capacity() < cornerCount) mesh.indices.ReserveUnfilled(static_cast<int32_t>(cornerCount));
}

/// The most corners of a wall polygon the welding passes below look at.
static constexpr int32_t kMostWallCorners = 16;

/// Whether two corners weld into one: closer than the sliver width in every coordinate.
static bool WeldsTo(const PackedVertex& v, const PackedVertex& w) {
    return std::fabs(double(v.px) - w.px) <= kSliverWidth && std::fabs(double(v.py) - w.py) <= kSliverWidth &&
           std::fabs(double(v.pz) - w.pz) <= kSliverWidth;
}

/// A wall polygon as the weld sees it: one corner of each run of corners that weld into one
/// (the last run joins the first), with its area and its longest and shortest sides (each
/// from corner k to the next, the first of equals).
struct WeldedPolygon {
    int32_t corners[kMostWallCorners];
    int32_t count = 0;
    double area = 0.0;
    double longest = 0.0;
    double shortest = INFINITY;
    int32_t longAt = -1;
    int32_t shortAt = -1;
};

/// The polygon of `face` as the weld sees it; a count below 3 for one that collapses, or
/// one of fewer than 3 or more than `kMostWallCorners` corners.
static WeldedPolygon WeldPolygon(const PackedObjDB& mesh, const PackedFace& face) {
    WeldedPolygon out;
    if (face.count < 3 || face.count > kMostWallCorners) return out;
    const int32_t* corners = mesh.indices.Data() + face.first;
    int32_t& count = out.count;
    for (int32_t k = 0; k < face.count; ++k)
        if (count == 0 || !WeldsTo(mesh.vertices[out.corners[count - 1]], mesh.vertices[corners[k]]))
            out.corners[count++] = corners[k];
    while (count > 1 && WeldsTo(mesh.vertices[out.corners[count - 1]], mesh.vertices[out.corners[0]])) --count;
    if (count < 3) return out;
    double nx = 0.0, ny = 0.0, nz = 0.0;
    for (int32_t k = 0; k < count; ++k) {
        const PackedVertex& a = mesh.vertices[out.corners[k]];
        const PackedVertex& b = mesh.vertices[out.corners[(k + 1) % count]];
        nx += (double(a.py) - b.py) * (double(a.pz) + b.pz);
        ny += (double(a.pz) - b.pz) * (double(a.px) + b.px);
        nz += (double(a.px) - b.px) * (double(a.py) + b.py);
        const double dx = double(b.px) - a.px, dy = double(b.py) - a.py, dz = double(b.pz) - a.pz;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (length > out.longest) {
            out.longest = length;
            out.longAt = k;
        }
        if (length < out.shortest) {
            out.shortest = length;
            out.shortAt = k;
        }
    }
    out.area = 0.5 * std::sqrt(nx * nx + ny * ny + nz * nz);
    return out;
}

/// Whether a polygon's corners, welded as the mesh's users weld them (corners closer than
/// the sliver width in every coordinate are one), leave fewer than three in a row: the
/// polygon collapses to a line or a point, and its edges would lie on its neighbours'.
static bool CollapsesWhenWelded(const PackedObjDB& mesh, const PackedFace& face) {
    if (face.count < 3 || face.count > kMostWallCorners) return false;
    const int32_t* corners = mesh.indices.Data() + face.first;
    int32_t ids[kMostWallCorners];
    for (int32_t k = 0; k < face.count; ++k) {
        ids[k] = k;
        for (int32_t j = 0; j < k; ++j) {
            if (!WeldsTo(mesh.vertices[corners[k]], mesh.vertices[corners[j]])) continue;
            ids[k] = ids[j];
            break;
        }
    }
    int32_t kept[kMostWallCorners];
    int32_t count = 0;
    for (int32_t k = 0; k < face.count; ++k)
        if (count == 0 || kept[count - 1] != ids[k]) kept[count++] = ids[k];
    while (count > 1 && kept[count - 1] == kept[0]) --count;
    return count < 3;
}

/// Drops the polygons from `first` on that collapse when welded (see above): slivers
/// narrower than the weld tolerance along a ring edge, or specks of it, that the joins of
/// rings a hair apart leave. Their neighbours meet along the collapsed polygon's line.
static void DropCollapsedPolygons(PackedObjDB& mesh, int32_t first) {
    int32_t kept = first;
    for (int32_t f = first; f < mesh.faces.Count(); ++f) {
        if (CollapsesWhenWelded(mesh, mesh.faces[f])) continue;
        if (kept != f) mesh.faces[kept] = std::move(mesh.faces[f]);
        ++kept;
    }
    mesh.faces.Resize(kept);
}

/// Welds the short side of each needle among the walls from `firstFace` on: a polygon whose
/// corners, welded as the mesh's users weld them, stay three or more apart but lie within
/// the weld tolerance of one line. Two ring points a hair over the tolerance apart (two
/// runs the offset gathered next to each other, a ring edge pulled back nearly to nothing)
/// and the ring next to them, where that edge is shorter still, make such a needle along
/// the wall. Every wall point at one end of the short side moves onto the other, so that
/// the needle closes to a line (dropped with the collapsed polygons) and its neighbours
/// close on the one place. Points in the planes of the front and back (those of the
/// vertices before `firstVertex`), where the faces meet the walls, stay: the other end
/// moves instead, or neither.
static void WeldNeedleSides(PackedObjDB& mesh, int32_t firstFace, int32_t firstVertex) {
    constexpr int32_t kRounds = 8;
    constexpr double kShortSide = 2.5 * kSliverWidth;
    using Place = std::array<float, 3>;
    const auto placeOf = [&](int32_t v) {
        const PackedVertex& p = mesh.vertices[v];
        return Place{p.px, p.py, p.pz};
    };
    // The planes of the front and back, listed once a needle is found.
    std::set<float> facePlanes;
    bool planesListed = false;
    const auto onFace = [&](int32_t v) {
        if (!planesListed) {
            for (int32_t i = 0; i < firstVertex && i < mesh.vertices.Count(); ++i) facePlanes.insert(mesh.vertices[i].pz);
            planesListed = true;
        }
        for (const float z : facePlanes)
            if (std::fabs(double(mesh.vertices[v].pz) - z) <= kSliverWidth) return true;
        return false;
    };
    for (int32_t round = 0; round < kRounds; ++round) {
        bool moved = false;
        for (int32_t f = firstFace; f < mesh.faces.Count(); ++f) {
            const PackedFace& face = mesh.faces[f];
            if (face.count < 3 || face.count > 4) continue;
            const WeldedPolygon polygon = WeldPolygon(mesh, face);
            if (polygon.count < 3) continue;
            // Narrower than the weld tolerance across its longest side (with room for
            // float rounding), and a side short enough to weld.
            if (polygon.area >= 0.6 * kSliverWidth * polygon.longest) continue;
            if (polygon.shortest > kShortSide) continue;
            const int32_t* kept = polygon.corners;
            const int32_t count = polygon.count;
            const int32_t shortAt = polygon.shortAt;
            int32_t keep = kept[shortAt];
            int32_t gone = kept[(shortAt + 1) % count];
            if (onFace(gone)) std::swap(keep, gone);
            if (onFace(gone)) continue;
            const Place from = placeOf(gone);
            const PackedVertex& to = mesh.vertices[keep];
            const float px = to.px, py = to.py, pz = to.pz;
            for (int32_t v = firstVertex; v < mesh.vertices.Count(); ++v) {
                if (placeOf(v) != from) continue;
                mesh.vertices[v].px = px;
                mesh.vertices[v].py = py;
                mesh.vertices[v].pz = pz;
            }
            moved = true;
        }
        if (!moved) break;
    }
}

/// Welds the chains among the wall points from `firstVertex` on: places within the weld
/// tolerance of one another in a row whose ends lie farther apart. A weld that joins places
/// through a third makes them one, and the walls close; one that welds two points at a time
/// keeps two or three places, and sees a wall edge from the first to the last pass the
/// middle one by (a T-junction). Every point of a short chain moves onto one place of it (a
/// point of the front or back, where the faces meet the walls, when it holds one; it stays
/// when it holds points of two places there), so that every edge meets its neighbours'
/// points however the mesh is welded.
static void WeldPointChains(PackedObjDB& mesh, int32_t firstVertex) {
    constexpr double kLongestChain = 2.5 * kSliverWidth;
    const int32_t n = mesh.vertices.Count();
    if (firstVertex >= n) return;
    std::vector<int32_t> order(static_cast<size_t>(n));
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&](int32_t a, int32_t b) { return mesh.vertices[a].px < mesh.vertices[b].px; });
    std::vector<int32_t> parent(static_cast<size_t>(n));
    std::iota(parent.begin(), parent.end(), 0);
    const auto root = [&](int32_t i) {
        while (parent[size_t(i)] != i) i = parent[size_t(i)] = parent[size_t(parent[size_t(i)])];
        return i;
    };
    bool anyChain = false;
    for (size_t k = 0; k < order.size(); ++k) {
        const PackedVertex& v = mesh.vertices[order[k]];
        for (size_t j = k + 1; j < order.size(); ++j) {
            const PackedVertex& w = mesh.vertices[order[j]];
            if (double(w.px) - v.px > kSliverWidth) break;
            if (std::fabs(double(v.py) - w.py) > kSliverWidth || std::fabs(double(v.pz) - w.pz) > kSliverWidth) continue;
            const int32_t a = root(order[k]), b = root(order[j]);
            if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            anyChain = anyChain || v.px != w.px || v.py != w.py || v.pz != w.pz;
        }
    }
    if (!anyChain) return;
    // The extent of each group; only groups wider than the tolerance are chains.
    struct Extent {
        float lo[3] = {INFINITY, INFINITY, INFINITY};
        float hi[3] = {-INFINITY, -INFINITY, -INFINITY};
        int32_t anchor = -1;  ///< a point of the front or back
        bool anchors = false;  ///< points of two places there
    };
    std::unordered_map<int32_t, Extent> extents;
    for (int32_t i = 0; i < n; ++i) {
        const int32_t r = root(i);
        Extent& e = extents[r];
        const PackedVertex& v = mesh.vertices[i];
        const float p[3] = {v.px, v.py, v.pz};
        for (int c = 0; c < 3; ++c) {
            e.lo[c] = std::fmin(e.lo[c], p[c]);
            e.hi[c] = std::fmax(e.hi[c], p[c]);
        }
        if (i < firstVertex) {
            if (e.anchor >= 0) {
                const PackedVertex& a = mesh.vertices[e.anchor];
                e.anchors = e.anchors || a.px != v.px || a.py != v.py || a.pz != v.pz;
            } else {
                e.anchor = i;
            }
        }
    }
    for (int32_t i = firstVertex; i < n; ++i) {
        const auto found = extents.find(root(i));
        if (found == extents.end()) continue;
        const Extent& e = found->second;
        double wide = 0.0;
        for (int c = 0; c < 3; ++c) wide = std::fmax(wide, double(e.hi[c]) - e.lo[c]);
        if (wide <= kSliverWidth || wide > kLongestChain || e.anchors) continue;
        const int32_t to = e.anchor >= 0 ? e.anchor : root(i);
        if (to == i) continue;
        const PackedVertex& target = mesh.vertices[to];
        mesh.vertices[i].px = target.px;
        mesh.vertices[i].py = target.py;
        mesh.vertices[i].pz = target.pz;
    }
}

/// Merges each wall polygon from `firstFace` on that stays without area once welded into
/// the wall across its longest side. Such a sliver is left where a run of ring points the
/// offset gathered at one place meets an edge that points straight at that place and whose
/// ends cannot move: points of the front or back, where the faces meet the walls. No weld
/// closes it, as its short sides are long; but its corners lie along its longest side, so
/// the wall across that side takes them into its own outline there (the edge the sliver
/// shares with the face stays an edge of the walls) and the sliver goes.
static void MergeSliverPolygons(PackedObjDB& mesh, int32_t firstFace) {
    std::vector<uint8_t> merged;
    for (int32_t f = firstFace; f < mesh.faces.Count(); ++f) {
        const WeldedPolygon polygon = WeldPolygon(mesh, mesh.faces[f]);
        // Narrower than the weld tolerance across its longest side (with room for float
        // rounding).
        if (polygon.count < 3 || polygon.area >= 0.6 * kSliverWidth * polygon.longest) continue;
        const int32_t* kept = polygon.corners;
        const int32_t count = polygon.count;
        const int32_t longAt = polygon.longAt;
        // The longest side runs from `from` to `to`; the other corners, from `to` round to
        // `from`, must all lie beside it, between its ends.
        const int32_t from = kept[longAt], to = kept[(longAt + 1) % count];
        const PackedVertex& p = mesh.vertices[from];
        const double ax = double(mesh.vertices[to].px) - p.px, ay = double(mesh.vertices[to].py) - p.py,
                     az = double(mesh.vertices[to].pz) - p.pz;
        const double squared = polygon.longest * polygon.longest;
        bool beside = true;
        for (int32_t k = 2; k < count && beside; ++k) {
            const PackedVertex& c = mesh.vertices[kept[(longAt + k) % count]];
            const double along = (double(c.px) - p.px) * ax + (double(c.py) - p.py) * ay + (double(c.pz) - p.pz) * az;
            beside = along > 0.0 && along < squared;
        }
        if (!beside) continue;
        // The one other wall that runs along that side the other way.
        if (merged.empty()) merged.assign(size_t(mesh.faces.Count()), 0);
        int32_t across = -1, acrossAt = -1;
        bool unique = true;
        for (int32_t g = firstFace; g < mesh.faces.Count() && unique; ++g) {
            const PackedFace& wall = mesh.faces[g];
            if (g == f || merged[size_t(g)] || wall.count < 3) continue;
            const int32_t* corners = mesh.indices.Data() + wall.first;
            for (int32_t k = 0; k < wall.count; ++k) {
                if (!WeldsTo(mesh.vertices[corners[k]], mesh.vertices[to]) ||
                    !WeldsTo(mesh.vertices[corners[(k + 1) % wall.count]], mesh.vertices[from]))
                    continue;
                unique = across < 0;
                across = g;
                acrossAt = k;
                break;
            }
        }
        if (!unique || across < 0 || mesh.faces[across].count + count - 2 > kMostWallCorners) continue;
        // The wall's outline from the corner after the shared side round to its start, the
        // sliver's corners between, and the shared side's end: a fan from the first corner
        // keeps off the sliver's line. Walls are triangles and quads: the fan's first
        // triangles go to walls of their own until four corners are left.
        const int32_t wallCount = mesh.faces[across].count;
        const int32_t wallFirst = mesh.faces[across].first;
        int32_t outline[2 * kMostWallCorners];
        int32_t corners = 0;
        for (int32_t k = 2; k <= wallCount; ++k) outline[corners++] = mesh.indices[wallFirst + (acrossAt + k) % wallCount];
        for (int32_t k = 2; k < count; ++k) outline[corners++] = kept[(longAt + k) % count];
        outline[corners++] = mesh.indices[wallFirst + (acrossAt + 1) % wallCount];
        const auto emit = [&](PackedFace& wall, const int32_t* list, int32_t n) {
            wall.first = mesh.indices.Count();
            wall.count = uint16_t(n);
            for (int32_t k = 0; k < n; ++k) mesh.indices.Append(list[k]);
        };
        int32_t start = 0;
        for (; corners - start > 4; ++start) {
            PackedFace piece = mesh.faces[across];
            const int32_t triangle[3] = {outline[0], outline[start + 1], outline[start + 2]};
            emit(piece, triangle, 3);
            mesh.faces.Append(std::move(piece));
            merged.push_back(0);
        }
        outline[start] = outline[0];
        emit(mesh.faces[across], outline + start, corners - start);
        merged[size_t(f)] = 1;
    }
    if (merged.empty()) return;
    int32_t keptFaces = firstFace;
    for (int32_t f = firstFace; f < mesh.faces.Count(); ++f) {
        if (merged[size_t(f)]) continue;
        if (keptFaces != f) mesh.faces[keptFaces] = std::move(mesh.faces[f]);
        ++keptFaces;
    }
    mesh.faces.Resize(keptFaces);
}

// The walls, bevels and caps of `BuildSidesAndBevels`.
static bool BuildSweptFaces(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                            const GrowArray<PolyShape2>& faces) {
    ObjectX& object = port.OwnerObject();
    ObjectXStyle* style = object.Style();
    const bool noodle = style->IsNoodle();
    const bool lathe = style->IsLathe();
    PackedObjDB& mesh = port.Mesh();

    PolyShape2 face = faces[0];
    Point2 centre;
    const bool anySides = (settings.parts & (kPartPerimeter | kPartHole)) != 0;
    if (!anySides) {
        PullBevelInputs(port, settings);
    } else {
        SweepParams params;
        params.lathe = lathe;
        params.depth = settings.depth;
        params.mitreMethod = settings.mitreMethod;
        params.angleStart = settings.buildAngleStart;
        params.angleEnd = settings.buildAngleEnd;
        params.buildAxis = settings.buildAxis;
        params.tilingRatio = PartTilingRatio;
        params.tilingContext = &object;
        if (lathe) {
            Point3 middle;
            face.FitToBox(middle, 100.0, true);
            centre = Point2{middle.x, middle.y};
            params.latheCentre = centre;
            if (settings.buildAxis == 1)
                params.axisRotation.SetEulerRotation(0.0, 90.0, 0.0, nullptr);
            else if (settings.buildAxis == 2)
                params.axisRotation.SetEulerRotation(-90.0, 0.0, 0.0, nullptr);
        }
        if (settings.meshingOn) (void)face.SliceByGrid(settings.tileResolution.x, settings.tileResolution.y, 0.0, 0.0, 1);

        // Every letter of a text is swept here: the working lists keep their storage on
        // this thread from object to object. Nothing below builds another object's mesh.
        static thread_local SweepWorkingLists working;
        IntArray& firsts = working.firsts;
        IntArray& depths = working.depths;
        if (!ListFaceLoops(face, firsts, depths)) {
            firsts.Resize(0);
            depths.Resize(0);
        }
        BevelSectionArray& sections = working.sections;
        SweepLoop& loop = working.loop;
        SweepScratch& scratch = working.scratch;
        // Every loop's points, so that each loop's offsets can keep clear of the others.
        Point2ArrayList& loops = working.loops;
        loops.Resize(firsts.Count());
        for (int32_t i = 0; i < firsts.Count(); ++i) CollectLoopPoints(face, firsts[i], kMaxSweepLoopPoints, loops[i]);
        params.neighbours.loops = &loops;
        for (int pass = 0; pass < 2; ++pass) {
            if (noodle) {
                PullBevelInputs(port, settings);
                continue;
            }
            const bool perimeterSections = pass == 0 || lathe;
            if (!PrepareSweepSections(port, settings, *style, perimeterSections, lathe, sections)) return false;
            const int32_t partBit = pass == 0 ? kPartPerimeter : kPartHole;
            if ((settings.parts & partBit) == 0) continue;
            params.xScale = pass == 0 ? settings.perimXScale : settings.holeXScale;
            ReserveForPass(loops, depths, pass == 0, params.PartialRevolution(), sections, mesh);
            // The offset outlines of the pass's loops swept so far, per loop and section:
            // a loop's rings keep clear of those of the same section and distance.
            const int32_t sectionCount = sections.Count();
            const int32_t kept = firsts.Count() * sectionCount;
            working.keptFrom.Resize(kept);
            working.keptTo.Resize(kept);
            working.keptDistances.Resize(kept);
            for (double& distance : working.keptDistances) distance = 0.0;
            for (int32_t i = 0; i < firsts.Count(); ++i) {
                const bool outer = depths[i] == 0;
                if (outer != (pass == 0)) continue;
                const Point2Array& loopPoints = loops[i];
                if (PrepareSweepLoop(loopPoints.Data(), loopPoints.Count(), depths[i] % 2 == 1, loop) != 0) continue;
                params.neighbours.own = i;
                for (int32_t s = 0; s < sectionCount; ++s) {
                    GrowArray<NeighbourRing>& rings = working.neighbourRings;
                    rings.Resize(0);
                    for (int32_t j = 0; j < firsts.Count(); ++j) {
                        const int32_t at = j * sectionCount + s;
                        if (j == i || working.keptDistances[at] == 0.0) continue;
                        rings.Append(NeighbourRing{&working.keptFrom[at], &working.keptTo[at], working.keptDistances[at]});
                    }
                    params.neighbours.rings = rings.Data();
                    params.neighbours.ringCount = rings.Count();
                    const int32_t at = i * sectionCount + s;
                    params.keptFrom = &working.keptFrom[at];
                    params.keptTo = &working.keptTo[at];
                    params.keptDistance = &working.keptDistances[at];
                    SweepSection(loop, sections[s], params, scratch, mesh);
                }
            }
            params.neighbours.rings = nullptr;
            params.neighbours.ringCount = 0;
            params.keptFrom = nullptr;
            params.keptTo = nullptr;
            params.keptDistance = nullptr;
        }
    }

    if (!settings.hasDepth) return true;
    if (lathe) {
        if (!anySides) {
            PolyShape2 scaled = faces[0];
            Point3 middle;
            scaled.FitToBox(middle, 100.0, true);
            centre = Point2{middle.x, middle.y};
        }
        BuildLatheCaps(port, settings, faces[0], *style, centre);
    } else if (noodle) {
        BuildEndCap(port, settings, faces[0], CapEnd::Head, nullptr);
        BuildEndCap(port, settings, faces[0], CapEnd::Tail, nullptr);
    }
    return true;
}

bool BuildSidesAndBevels(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                         const GrowArray<PolyShape2>& faces) {
    ObjectX& object = port.OwnerObject();
    ObjectXStyle* style = object.Style();
    if (!style || faces.IsEmpty()) return true;
    PackedObjDB& mesh = port.Mesh();
    const int32_t firstSwept = mesh.faces.Count();
    const int32_t firstSweptVertex = mesh.vertices.Count();
    const bool built = BuildSweptFaces(port, settings, faces);
    if (!style->IsLathe() && !style->IsNoodle()) {
        WeldNeedleSides(mesh, firstSwept, firstSweptVertex);
        WeldPointChains(mesh, firstSweptVertex);
    }
    DropCollapsedPolygons(mesh, firstSwept);
    if (!style->IsLathe() && !style->IsNoodle()) MergeSliverPolygons(mesh, firstSwept);
    return built;
}
