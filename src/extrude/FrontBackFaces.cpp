#include "extrude/FrontBackFaces.h"

#include "extrude/FaceOutline.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"

#include "extrude/internal/MeshStorage.h"

#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"
#include "geometry2d/OutlineDirection.h"
#include "geometry2d/PolyShape2.h"
#include "mesh/PackedObjDB.h"
#include "objects/Profile.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

namespace {
// Points this close are one point; collinear points this near the line go.
constexpr double kWeldTolerance = 0.001;
// Tile grid positions are clamped to this magnitude before they become integers.
constexpr double kMaxTileCount = 1 << 30;

struct Bounds2 {
    double minX = std::numeric_limits<double>::infinity();
    double maxX = -std::numeric_limits<double>::infinity();
    double minY = std::numeric_limits<double>::infinity();
    double maxY = -std::numeric_limits<double>::infinity();

    void Add(const Point2& p) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    bool IsEmpty() const { return !(minX <= maxX) || !(minY <= maxY); }
};

// One face copy on its way into the mesh.
struct FaceSide {
    int32_t vertexBase = 0;
    int32_t part = 0;
    int32_t testBit = 1;
    bool reversed = false;
    /// Added to every tile number (back tiles follow the front's).
    int32_t tileOffset = 0;
    FaceTiling tiling;
};
}  // namespace

static bool UsableTileSize(double size) { return std::isfinite(size) && size >= kMinTileSize; }

// trunc of a double into an int, clamped to the tile range so that no conversion
// overflows.
static int32_t TruncToTile(double value) {
    if (!(value > -kMaxTileCount)) return static_cast<int32_t>(-kMaxTileCount);
    if (!(value < kMaxTileCount)) return static_cast<int32_t>(kMaxTileCount);
    return static_cast<int32_t>(std::trunc(value));
}

FaceTiling FaceTiling::ForBox(bool meshing, double width, double height, double minX, double maxX,
                              double minY, double maxY) {
    FaceTiling tiling;
    tiling.meshing = meshing;
    tiling.width = width;
    tiling.height = height;
    const bool emptyBox = !(minX <= maxX) || !(minY <= maxY);
    // Counts are formed in doubles and clamped, so that a huge box over tiny tiles gives
    // large but representable tile numbers; columns * rows (and the back tiles after
    // them) stay within 32 bits.
    constexpr double kMaxColumns = 1 << 15;
    constexpr double kMaxRows = 1 << 14;
    if (!emptyBox && UsableTileSize(width)) {
        tiling.firstColumn = TruncToTile(minX / width - 0.5);
        const double columns = std::trunc(maxX / width + 0.5) - tiling.firstColumn + 1.0;
        tiling.columns = static_cast<int32_t>(std::clamp(columns, 1.0, kMaxColumns));
    }
    if (!emptyBox && UsableTileSize(height)) {
        tiling.firstRow = TruncToTile(minY / height - 0.5);
        const double rows = std::trunc(maxY / height + 0.5) - tiling.firstRow + 1.0;
        tiling.rows = static_cast<int32_t>(std::clamp(rows, 1.0, kMaxRows));
    }
    return tiling;
}

int32_t FaceTiling::TileOf(const Point2& centre) const {
    if (!meshing) return 1;
    int32_t column = 0;
    int32_t row = 0;
    if (UsableTileSize(width))
        column = TruncToTile((centre.x - static_cast<double>(firstColumn) * width) / width);
    if (UsableTileSize(height))
        row = TruncToTile((centre.y - static_cast<double>(firstRow) * height) / height);
    column = std::clamp(column, 0, columns - 1);
    row = std::clamp(row, 0, rows - 1);
    return row * columns + column + 1;
}

int32_t FaceTiling::TileCount() const { return columns * rows; }

// Moves every point onto a grid far finer than float positions can tell apart (2^-36 of
// the largest coordinate's power of two). Edges that lie on one line up to a rounding
// step, such as a counter's side on the line of a stem's edges, then lie on it exactly,
// and the convex cut judges their points alike.
static void SnapToFineGrid(PolyShape2& copy) {
    double largest = 0.0;
    for (const Point2& p : copy.points) largest = std::max({largest, std::fabs(p.x), std::fabs(p.y)});
    if (!(largest > 0.0) || !std::isfinite(largest)) return;
    const int step = std::ilogb(largest) + 1 - 36;
    // A product with a power of two is rounded as ldexp rounds it, so while both powers are
    // normal numbers two multiplications stand in for the library calls.
    if (step > -1000 && step < 1000) {
        const double down = std::ldexp(1.0, -step);
        const double up = std::ldexp(1.0, step);
        for (Point2& p : copy.points) {
            p.x = std::nearbyint(p.x * down) * up;
            p.y = std::nearbyint(p.y * down) * up;
        }
        return;
    }
    for (Point2& p : copy.points) {
        p.x = std::ldexp(std::nearbyint(std::ldexp(p.x, -step)), step);
        p.y = std::ldexp(std::nearbyint(std::ldexp(p.y, -step)), step);
    }
}

void PrepareFaceOutlineCopy(const FrontBackValues& values, PolyShape2& copy) {
    SnapToFineGrid(copy);
    (void)copy.Weld(kWeldTolerance);
    if (!values.meshing) return;
    // A tile size that is zero, negative or not a number cuts nothing in that direction.
    const double width = UsableTileSize(values.tileWidth) ? values.tileWidth : 0.0;
    const double height = UsableTileSize(values.tileHeight) ? values.tileHeight : 0.0;
    (void)copy.SliceByGrid(width, height, 0.0, 0.0, 0);
}

static Bounds2 BoundsOf(const PolyShape2& shape) {
    Bounds2 bounds;
    for (const Point2& p : shape.points) bounds.Add(p);
    return bounds;
}

static double Fraction(double value, double low, double high) {
    const double range = high - low;
    return range > 0.0 ? (value - low) / range : 0.0;
}

// One packed vertex per point of the copy (also points no loop uses any more).
static void AddSideVertices(const PolyShape2& copy, const Bounds2& bounds, double z, float normalZ,
                            bool flipU, const Matrix4* turn, PackedObjDB& mesh) {
    // Reserve sets the exact capacity: asked for less than the mesh kept from its last
    // build, it would shrink the list only for the sides to grow it again.
    const int32_t needed = mesh.vertices.Count() + copy.points.Count();
    if (mesh.vertices.Capacity() < needed) mesh.vertices.Reserve(needed);
    for (const Point2& p : copy.points) {
        double u = Fraction(p.x, bounds.minX, bounds.maxX);
        const double v = Fraction(p.y, bounds.minY, bounds.maxY);
        if (flipU) u = 1.0 - u;
        Float3 position{static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(z)};
        Float3 normal{0.0f, 0.0f, normalZ};
        if (turn != nullptr) {
            Float3 turned;
            TransformFloat3(turned, *turn, position);
            position = turned;
            // The turn is a pure rotation: its translation row is zero.
            TransformFloat3(turned, *turn, normal);
            normal = turned;
        }
        mesh.AddPackedVertex(position, Float2{static_cast<float>(u), static_cast<float>(v)}, normal);
    }
}

// Collapses out-and-back excursions and repeated positions; fewer than three indices
// leave an empty list. Excursions are found by position, not only by index: grid cuts
// make new points on top of old ones, and a spur left in a piece would fan out into a
// triangle outside the face.
static void CleanPolygon(const PolyShape2& copy, IntArray& indices) {
    const int32_t m = indices.Count();
    for (int32_t i = 0; i < m; ++i) {
        if (copy.points[indices[i]] == copy.points[indices[(i + 2) % m]]) indices[(i + 1) % m] = indices[i];
    }
    int32_t kept = 0;
    for (int32_t j = 0; j < m; ++j) {
        if (j > 0 && copy.points[indices[j]] == copy.points[indices[kept - 1]]) continue;
        indices[kept++] = indices[j];
    }
    if (kept > 1 && copy.points[indices[kept - 1]] == copy.points[indices[0]]) --kept;
    indices.Resize(kept < 3 ? 0 : kept);
}

// A piece narrower than this is a sliver: its corners lie on one line (to the weld
// tolerance of the mesh's users, with room for float rounding).
static constexpr double kSliverWidth = 0.002;

// Whether the piece (twice its area given) is narrower than `kSliverWidth` across its
// longest side.
static bool IsSliver(const PolyShape2& copy, const int32_t* ids, int32_t m, double twiceArea) {
    double longest = 0.0;
    for (int32_t j = 0; j < m; ++j) {
        const Point2& a = copy.points[ids[j]];
        const Point2& b = copy.points[ids[j + 1 < m ? j + 1 : 0]];
        longest = std::fmax(longest, (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y));
    }
    return twiceArea * twiceArea < kSliverWidth * kSliverWidth * longest;
}

// The convex pieces of one face copy, cleaned, in the order they were cut: piece k holds
// the vertex ids vertexIds[starts[k]] .. vertexIds[starts[k + 1] - 1].
struct FacePieces {
    IntArray vertexIds;
    IntArray starts;
    Point2Array centres;
    int32_t slivers = 0;  ///< pieces narrower than `kSliverWidth`

    void Clear() {
        vertexIds.Resize(0);
        starts.Resize(0);
        centres.Resize(0);
        starts.Append(0);
        slivers = 0;
    }
    int32_t Count() const { return centres.Count(); }
};

// The convex pieces (whole loops once that stops working) of a copy whose point grid is
// built. linkLimit bounds the links bridging may add.
static void CollectConvexPieces(PolyShape2& copy, int32_t linkLimit, IntArray& indices, FacePieces& pieces) {
    pieces.Clear();
    const Bounds2 bounds = BoundsOf(copy);
    const double spanSquared = copy.points.IsEmpty() ? 0.0
                                                     : (bounds.maxX - bounds.minX) * (bounds.maxX - bounds.minX) +
                                                           (bounds.maxY - bounds.minY) * (bounds.maxY - bounds.minY);
    while (copy.prec.Count() <= linkLimit) {
        if (copy.NextConvexPiece(indices, kMaxFaceLoopPoints) != 1 || indices.Count() == 0) {
            if (copy.NextLoop(indices, kMaxFaceLoopPoints) == 0 || indices.Count() == 0) break;
        }
        bool inRange = true;
        for (int32_t index : indices) inRange = inRange && index >= 0 && index < copy.points.Count();
        if (!inRange) continue;
        CleanPolygon(copy, indices);
        const int32_t m = indices.Count();
        if (m < 3) continue;
        Point2 centre;
        // Twice the area, for the sliver test: no side is longer than the copy's span, so
        // only a piece of less area than that span's sliver needs its sides measured.
        double area = 0.0;
        const Point2* previous = &copy.points[indices[m - 1]];
        for (int32_t index : indices) {
            const Point2& p = copy.points[index];
            centre.x += p.x;
            centre.y += p.y;
            area += previous->x * p.y - p.x * previous->y;
            previous = &p;
        }
        if (area * area < kSliverWidth * kSliverWidth * spanSquared && IsSliver(copy, indices.Data(), m, area))
            ++pieces.slivers;
        centre.x /= m;
        centre.y /= m;
        pieces.vertexIds.AppendN(indices.Data(), m);
        pieces.starts.Append(pieces.vertexIds.Count());
        pieces.centres.Append(centre);
    }
}

// Gives each sliver piece to the piece across its longest side. Nearly collinear outline
// points (a serif's foot a hair out of line) make the cut leave pieces without area: as
// polygons of the mesh they are zero-area triangles, and their long side lies along the
// neighbour's edge without sharing its corners, so welded they load an edge with more
// than two faces. The neighbour takes the sliver's other corners into that side instead,
// and starts at the corner after the side, so that a fan of its corners from the first
// one makes no triangle on that line either. A sliver without such a neighbour (its long
// side on the outline) stays. A neighbour takes one sliver a round; slivers in line along
// one of its sides (edges of two loops on one line, a stem's inner side between two
// counters) go in over further rounds, each starting the neighbour at a corner off the
// line. True when a sliver was merged.
static bool MergeSliversOnce(const PolyShape2& copy, FacePieces& pieces) {
    const int32_t count = pieces.Count();
    const auto ids = [&](int32_t k) { return pieces.vertexIds.Data() + pieces.starts[k]; };
    const auto size = [&](int32_t k) { return pieces.starts[k + 1] - pieces.starts[k]; };
    // Per piece: the longest side of a sliver (-1 for a piece with area), the piece that
    // takes a sliver in and the side (after which the sliver's corners go) it takes it at.
    static thread_local IntArray sliverSide, takenBy, takes, takesAt;
    sliverSide.Resize(count);
    takenBy.Resize(count);
    takes.Resize(count);
    takesAt.Resize(count);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t m = size(k);
        const int32_t* corners = ids(k);
        double area = 0.0, longest = 0.0;
        int32_t side = -1;
        for (int32_t j = 0; j < m; ++j) {
            const Point2& a = copy.points[corners[j]];
            const Point2& b = copy.points[corners[j + 1 < m ? j + 1 : 0]];
            area += a.x * b.y - b.x * a.y;
            const double length = (b.x - a.x) * (b.x - a.x) + (b.y - a.y) * (b.y - a.y);
            if (length > longest) {
                longest = length;
                side = j;
            }
        }
        sliverSide[k] = area * area < kSliverWidth * kSliverWidth * longest ? side : -1;
        takenBy[k] = takes[k] = -1;
    }
    bool any = false;
    for (int32_t k = 0; k < count; ++k) {
        if (sliverSide[k] < 0) continue;
        const int32_t m = size(k);
        const Point2& a = copy.points[ids(k)[sliverSide[k]]];
        const Point2& b = copy.points[ids(k)[(sliverSide[k] + 1) % m]];
        for (int32_t other = 0; other < count && takenBy[k] < 0; ++other) {
            if (sliverSide[other] >= 0 || takes[other] >= 0) continue;
            const int32_t r = size(other);
            const int32_t* corners = ids(other);
            for (int32_t e = 0; e < r; ++e) {
                if (!(copy.points[corners[e]] == b) || !(copy.points[corners[e + 1 < r ? e + 1 : 0]] == a)) continue;
                takenBy[k] = other;
                takes[other] = k;
                takesAt[other] = e;
                any = true;
                break;
            }
        }
    }
    if (!any) return false;
    static thread_local FacePieces merged;
    merged.Clear();
    for (int32_t k = 0; k < count; ++k) {
        if (takenBy[k] >= 0) continue;
        const int32_t r = size(k);
        const int32_t* corners = ids(k);
        if (takes[k] < 0) {
            merged.vertexIds.AppendN(corners, r);
        } else {
            // The piece from the corner after its side's far end round to the side's near
            // end, then the sliver's corners from the one after that end round to the far.
            const int32_t e = takesAt[k];
            const int32_t start = merged.vertexIds.Count();
            for (int32_t j = 2; j <= r; ++j) merged.vertexIds.Append(corners[(e + j) % r]);
            const int32_t sliver = takes[k];
            const int32_t m = size(sliver);
            for (int32_t j = 2; j <= m; ++j) merged.vertexIds.Append(ids(sliver)[(sliverSide[sliver] + j) % m]);
            // Corners after the side that lie in line with it (the outline running on
            // straight, or a sliver an earlier round put there) move to the end, so that
            // the fan's first corner is off the line.
            const Point2& a = copy.points[corners[(e + 1) % r]];
            const Point2& b = copy.points[corners[e]];
            const double length = std::hypot(b.x - a.x, b.y - a.y);
            int32_t inLine = 0;
            while (inLine + 3 < merged.vertexIds.Count() - start && length > 0.0) {
                const Point2& p = copy.points[merged.vertexIds[start + inLine]];
                if (std::fabs((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) >= kSliverWidth * length) break;
                ++inLine;
            }
            int32_t* placed = merged.vertexIds.Data() + start;
            std::rotate(placed, placed + inLine, merged.vertexIds.Data() + merged.vertexIds.Count());
        }
        merged.starts.Append(merged.vertexIds.Count());
        merged.centres.Append(pieces.centres[k]);
    }
    std::swap(pieces, merged);
    return true;
}

static void MergeSlivers(const PolyShape2& copy, FacePieces& pieces) {
    // Each round merges at least one of the slivers the cut left.
    const int32_t slivers = pieces.slivers;
    int32_t round = 0;
    while (round++ < slivers && MergeSliversOnce(copy, pieces)) continue;
}

// Cuts the copy into convex pieces (whole loops once that stops working). The point grid's
// storage (thousands of cells) passes from copy to copy on this thread instead of being
// allocated and zeroed afresh for each; the grid build sets every field it reads.
static void CutConvexPieces(PolyShape2& copy, int32_t linkLimit, FacePieces& pieces) {
    struct Scratch {
        PointGrid2 grid;
        IntArray gridLinks;
        IntArray indices;
    };
    static thread_local Scratch scratch;
    copy.grid = std::move(scratch.grid);
    copy.gridLinks = std::move(scratch.gridLinks);
    (void)copy.BuildPointGrid();
    CollectConvexPieces(copy, linkLimit, scratch.indices, pieces);
    MergeSlivers(copy, pieces);
    scratch.grid = std::move(copy.grid);
    scratch.gridLinks = std::move(copy.gridLinks);
}

// Appends every piece as a polygon of the side (none when the side's part bit is clear).
static void EmitSidePolygons(const FacePieces& pieces, const FaceSide& side, int32_t parts, PackedObjDB& mesh) {
    if ((parts & side.testBit) == 0) return;
    static thread_local IntArray packed;
    for (int32_t k = 0; k < pieces.Count(); ++k) {
        const int32_t first = pieces.starts[k];
        const int32_t m = pieces.starts[k + 1] - first;
        const int32_t* ids = pieces.vertexIds.Data() + first;
        const int32_t tile = side.tiling.TileOf(pieces.centres[k]) + side.tileOffset;
        packed.Resize(m);
        for (int32_t j = 0; j < m; ++j) packed[j] = (side.reversed ? ids[m - 1 - j] : ids[j]) + side.vertexBase;
        (void)mesh.AddPolygonDirect(m, packed.Data(), side.part, side.part, tile);
    }
}

// True when both copies hold the same points and links: cleaning and cutting give them
// the same outlines and convex pieces, so the second need not go through either.
static bool SameLoops(const PolyShape2& a, const PolyShape2& b) {
    if (a.points.Count() != b.points.Count() || a.prec.Count() != b.prec.Count()) return false;
    for (int32_t i = 0; i < a.points.Count(); ++i)
        if (!(a.points[i] == b.points[i])) return false;
    for (int32_t i = 0; i < a.prec.Count(); ++i)
        if (a.prec[i].vertexID != b.prec[i].vertexID || a.prec[i].next != b.prec[i].next) return false;
    return true;
}

// Squeezes u or v about 0.5 so that a "UVP" texture of n by m tiles keeps its aspect on a
// face of aspect `aspect`.
static void CorrectAspect(double aspect, int32_t n, int32_t m, int32_t first, int32_t end,
                          PackedObjDB& mesh) {
    if (n <= 0 || m <= 0) return;
    const double ratio = aspect / (static_cast<double>(n) / m);
    if (!std::isfinite(ratio) || !(ratio > 0.0)) return;
    for (int32_t i = first; i < end && i < mesh.vertices.Count(); ++i) {
        PackedVertex& vertex = mesh.vertices[i];
        if (ratio < 1.0) {
            vertex.u = static_cast<float>((vertex.u - 0.5) * ratio + 0.5);
        } else {
            vertex.v = static_cast<float>((vertex.v - 0.5) / ratio + 0.5);
        }
    }
}

int BuildFrontBackFaces(const FrontBackValues& values, PolyShape2 front, PolyShape2 back,
                        const Point2Array& capStarts, const Point2Array& capEnds,
                        const PartTilingQuery& tiling, PackedObjDB& mesh) {
    if (values.buildAngleStart == values.buildAngleEnd) return 0;
    if (values.extrusionStyle == kExtrusionNoodle) return 0;
    const bool lathe = values.extrusionStyle == kExtrusionLathe;
    const bool latheCaps = lathe && values.hasBack;

    struct Pair {
        PolyShape2 front;
        PolyShape2 back;
        double zFront = 0.0;
        double zBack = 0.0;
    };
    GrowArray<Pair> pairs;
    Matrix4 turn;
    turn.SetIdentity();
    const Matrix4* turnOrNull = nullptr;
    if (latheCaps) {
        if (values.buildAxis == kBuildAxisX || values.buildAxis == kBuildAxisY) {
            if (values.buildAxis == kBuildAxisX) {
                turn.SetEulerRotation(0.0, 90.0, 0.0, nullptr);
            } else {
                turn.SetEulerRotation(-90.0, 0.0, 0.0, nullptr);
            }
            turnOrNull = &turn;
        }
        const int32_t count = std::min(capStarts.Count(), capEnds.Count());
        for (int32_t k = 0; k < count; ++k) {
            Pair& pair = pairs[pairs.AddSlot()];
            Point3 centre;
            pair.front = front;
            pair.front.FitToBox(centre, capStarts[k].x, false);
            pair.back = values.backIsFront ? front : back;
            pair.back.FitToBox(centre, capEnds[k].x, false);
            pair.zFront = capStarts[k].y;
            pair.zBack = values.depth > 0.0 ? capEnds[k].y : -values.depth / 2.0;
        }
    } else {
        Pair& pair = pairs[pairs.AddSlot()];
        pair.front = std::move(front);
        pair.back = std::move(back);
        pair.zFront = values.depth / 2.0;
        pair.zBack = -values.depth / 2.0;
    }

    Bounds2 frontBounds;
    int32_t firstFrontVertex = -1;
    GrowArray<int32_t> frontRanges;  // begin, end pairs of front vertex ranges
    GrowArray<int32_t> backRanges;
    for (Pair& pair : pairs) {
        // The back is usually the front's own copy (one face serves both sides): the front
        // then stands for it, and its convex pieces are the front's, reversed.
        const bool backRepeatsFront =
            values.hasBack && ((values.backIsFront && !latheCaps) || SameLoops(pair.front, pair.back));
        for (PolyShape2* copy : {&pair.front, &pair.back}) {
            if (copy == &pair.back && backRepeatsFront) continue;
            (void)copy->RemoveCollinear(kWeldTolerance);
            if (std::fabs(values.buildAngleStart - values.buildAngleEnd) < 360.0)
                (void)copy->CutSector(values.buildAngleStart, values.buildAngleEnd);
        }
        const PolyShape2& backShape = backRepeatsFront ? pair.front : pair.back;
        const Bounds2 pairFront = BoundsOf(pair.front);
        if (!pairFront.IsEmpty()) {
            frontBounds.Add(Point2{pairFront.minX, pairFront.minY});
            frontBounds.Add(Point2{pairFront.maxX, pairFront.maxY});
        }
        const Bounds2 backBounds = BoundsOf(backShape);

        FaceSide frontSide;
        frontSide.vertexBase = mesh.vertices.Count();
        if (firstFrontVertex < 0) firstFrontVertex = frontSide.vertexBase;
        // Lathe caps close the swept body, whose sides face outward: the cap at the path's
        // start faces down the axis and the one at its end faces up it.
        const float frontNormalZ = latheCaps ? -1.0f : 1.0f;
        AddSideVertices(pair.front, frontBounds, pair.zFront, frontNormalZ, lathe,
                        latheCaps ? turnOrNull : nullptr, mesh);
        frontRanges.Append(frontSide.vertexBase);
        frontRanges.Append(mesh.vertices.Count());

        FaceSide backSide;
        backSide.vertexBase = mesh.vertices.Count();
        if (values.hasBack) {
            AddSideVertices(backShape, backBounds, pair.zBack, -frontNormalZ, !lathe,
                            latheCaps ? turnOrNull : nullptr, mesh);
            backRanges.Append(backSide.vertexBase);
            backRanges.Append(mesh.vertices.Count());
        }

        // Bridging adds links; three times the front's links is more than any sound set
        // needs and stops a damaged one from growing without end.
        const int32_t linkLimit = 3 * pair.front.prec.Count();
        frontSide.part = values.frontMtlIdx;
        frontSide.testBit = latheCaps ? 2 : 1;
        frontSide.reversed = latheCaps;
        frontSide.tiling =
            FaceTiling::ForBox(values.meshing, values.tileWidth, values.tileHeight, frontBounds.minX,
                               frontBounds.maxX, frontBounds.minY, frontBounds.maxY);
        static thread_local FacePieces pieces;
        CutConvexPieces(pair.front, linkLimit, pieces);
        EmitSidePolygons(pieces, frontSide, values.parts, mesh);
        if (values.hasBack) {
            backSide.part = values.backMtlIdx;
            backSide.testBit = latheCaps ? 1 : 2;
            backSide.reversed = !latheCaps;
            backSide.tiling =
                FaceTiling::ForBox(values.meshing, values.tileWidth, values.tileHeight, backBounds.minX,
                                   backBounds.maxX, backBounds.minY, backBounds.maxY);
            backSide.tileOffset = backSide.tiling.TileCount();
            if (!backRepeatsFront) CutConvexPieces(pair.back, linkLimit, pieces);
            EmitSidePolygons(pieces, backSide, values.parts, mesh);
        }
    }

    if (lathe || !tiling || frontBounds.IsEmpty()) return 0;
    const double width = frontBounds.maxX - frontBounds.minX;
    const double height = frontBounds.maxY - frontBounds.minY;
    const double aspect = width == 0.0 || !(height > 0.0) ? 1.0 : width / height;
    int32_t n = 1;
    int32_t m = 1;
    if (tiling(values.frontMtlIdx, n, m)) {
        for (int32_t k = 0; k + 1 < frontRanges.Count(); k += 2)
            CorrectAspect(aspect, n, m, frontRanges[k], frontRanges[k + 1], mesh);
    }
    if (values.hasBack && values.backMtlIdx != values.frontMtlIdx && tiling(values.backMtlIdx, n, m)) {
        for (int32_t k = 0; k + 1 < backRanges.Count(); k += 2)
            CorrectAspect(aspect, n, m, backRanges[k], backRanges[k + 1], mesh);
    }
    return 0;
}

int BuildFrontBackFacesForStyle(const ObjectXStyle* style, FrontBackValues values, PolyShape2 front,
                                PolyShape2 back, const PartTilingQuery& tiling, PackedObjDB& mesh) {
    if (style == nullptr) return 0;
    values.extrusionStyle = style->extrusionStyle;
    Point2Array starts;
    Point2Array ends;
    if (style->IsLathe() && values.hasBack) {
        Profile* perimeter = style->PerimProfile();
        if (perimeter == nullptr) return 0;
        (void)CollectOpenPathEnds(perimeter->Outline(), starts, ends);
    }
    return BuildFrontBackFaces(values, std::move(front), std::move(back), starts, ends, tiling, mesh);
}

PackedObjDB& ObjectX::FrontBackGeometryPort::Mesh() {
    if (mesh == nullptr) mesh = std::make_unique<PackedObjDB>();
    return *mesh;
}

bool ObjectX::FrontBackGeometryPort::FreeResult() {
    mesh.reset();
    return true;
}

bool ObjectX::FrontBackGeometryPort::Compute(Settings* settings) {
    PackedObjDB& built = Mesh();
    built.Clear();
    const FrontBackGeometrySettings defaults;
    const auto* s = dynamic_cast<const FrontBackGeometrySettings*>(settings);
    if (s == nullptr) s = &defaults;
    if ((s->parts & (kPartFront | kPartBack)) != 0) {
        // The link may name any port in a scene file; only a face port's value is a list
        // of face outlines.
        if (dynamic_cast<FacePort*>(faceInput.Source()) == nullptr) return false;
        const auto* faces = static_cast<const GrowArray<PolyShape2>*>(faceInput.GetSourceValue());
        if (faces == nullptr) return false;
        if (faces->Count() > 0) {
            PolyShape2 front = (*faces)[0];
            FrontBackValues values;
            values.meshing = s->meshingOn;
            values.tileWidth = s->tileResolution.x;
            values.tileHeight = s->tileResolution.y;
            values.parts = s->parts;
            values.hasBack = s->hasBack;
            values.depth = s->depth;
            values.frontMtlIdx = s->frontMtlIdx;
            values.backMtlIdx = s->backMtlIdx;
            values.buildAngleStart = s->buildAngleStart;
            values.buildAngleEnd = s->buildAngleEnd;
            values.buildAxis = s->buildAxis;
            PrepareFaceOutlineCopy(values, front);
            // One face serves both sides: its readied copy is the back's too, without a
            // second copy of it.
            PolyShape2 back;
            if (faces->Count() > 1) {
                back = faces->Last();
                PrepareFaceOutlineCopy(values, back);
            } else {
                values.backIsFront = true;
            }
            auto& owner = static_cast<ObjectX&>(Owner());
            const PartTilingQuery tiling = [&owner](int32_t part, int32_t& outX, int32_t& outY) {
                return owner.PartTiling(part, outX, outY, false);
            };
            (void)BuildFrontBackFacesForStyle(owner.Style(), values, std::move(front), std::move(back), tiling, built);
        }
    }
    extrude::detail::TrimBuiltMesh(built);
    return true;
}
