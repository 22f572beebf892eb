#include "geometry2d/DicePolygon.h"

#include <cassert>
#include <cmath>

// Corners closer than this (squared) are one corner: cuts through a vertex would otherwise
// leave slivers of zero length.
constexpr double kSameCornerSquared = 0.001;

static double SquaredDistance(const Point3& a, const Point3& b) {
    const Point3 d = a - b;
    return Dot(d, d);
}

static Point3 Lerp(const Point3& a, const Point3& b, double t) {
    return a + (b - a) * t;
}

void DicePolygon::StartPieceOf(const DicePolygon& source) {
    tags[0] = source.tags[0];
    tags[1] = source.tags[1];
    positions.Resize(0);
    texCoords.Resize(0);
    normals.Resize(0);
}

void DicePolygon::AppendVertex(const DicePolygon& source, int32_t i) {
    const Point3& position = source.positions[i];
    if (PointCount() > 0 && SquaredDistance(positions.Last(), position) < kSameCornerSquared)
        return;
    positions.Append(position);
    if (source.HasTexCoords())
        texCoords.Append(source.texCoords[i]);
    if (source.HasNormals())
        normals.Append(source.normals[i]);
}

void DicePolygon::AppendCrossing(const DicePolygon& source, int32_t i, double value, int axis) {
    const int32_t next = (i + 1) % source.PointCount();
    const Point3& from = source.positions[i];
    const Point3& to = source.positions[next];
    const double extent = to.Component(axis) - from.Component(axis);
    if (extent == 0.0)
        return;
    const double t = (value - from.Component(axis)) / extent;
    const Point3 position = Lerp(from, to, t);
    if (PointCount() > 0 && SquaredDistance(positions.Last(), position) < kSameCornerSquared)
        return;
    positions.Append(position);
    if (source.HasTexCoords())
        texCoords.Append(Lerp(source.texCoords[i], source.texCoords[next], t));
    if (source.HasNormals()) {
        Point3 normal = Lerp(source.normals[i], source.normals[next], t);
        NormalizePoint3(normal, normal);
        normals.Append(normal);
    }
}

/// Drops a closing corner that repeats the first (within the corner tolerance).
static void DropClosingCorner(DicePolygon& polygon) {
    const int32_t n = polygon.PointCount();
    if (SquaredDistance(polygon.positions[n - 1], polygon.positions[0]) >= kSameCornerSquared)
        return;
    const bool hadTexCoords = polygon.HasTexCoords();
    const bool hadNormals = polygon.HasNormals();
    polygon.positions.RemoveLast();
    if (hadTexCoords)
        polygon.texCoords.RemoveLast();
    if (hadNormals)
        polygon.normals.RemoveLast();
}

void DicePolygonByGrid(int depth, DicePolygon& polygon, const Point3& cellSize, const Point3& origin,
                       DiceCallback callback, void* user) {
    assert(depth >= 0 && depth <= 2 && "the grid has three axes");
    if (polygon.PointCount() < 3)
        return;
    DropClosingCorner(polygon);
    const int32_t n = polygon.PointCount();
    if (n < 3)
        return;

    const double size = cellSize.Component(depth);
    if (size == 0.0) {
        if (depth == 2)
            callback(user, polygon);
        else
            DicePolygonByGrid(depth + 1, polygon, cellSize, origin, callback, user);
        return;
    }

    const double base = origin.Component(depth);
    double minimum = polygon.positions[0].Component(depth);
    double maximum = minimum;
    for (int32_t i = 1; i < n; ++i) {
        const double value = polygon.positions[i].Component(depth);
        minimum = std::fmin(minimum, value);
        maximum = std::fmax(maximum, value);
    }
    // The range starts one cell early; cells outside the polygon yield no piece. Kept in
    // doubles so that a far-away polygon cannot overflow an integer cell index.
    const double firstCell = std::trunc((minimum - base) / size - 1.0);
    const double lastCell = std::trunc((maximum - base) / size);
    // A cell size too small for the coordinates (or coordinates that are not finite) gives
    // no countable range; walking it would never end.
    if (!std::isfinite(firstCell) || !std::isfinite(lastCell) || lastCell - firstCell + 1.0 == lastCell - firstCell)
        return;

    // One piece buffer per level, reused for every cell. A slab piece takes at most two
    // points per edge of the polygon, so this capacity is never outgrown.
    DicePolygon piece;
    piece.positions.Reserve(2 * n + 2);
    if (polygon.HasTexCoords())
        piece.texCoords.Reserve(2 * n + 2);
    if (polygon.HasNormals())
        piece.normals.Reserve(2 * n + 2);

    for (double cell = firstCell; cell <= lastCell; cell += 1.0) {
        const double lower = cell * size + base;
        const double upper = lower + size;
        piece.StartPieceOf(polygon);
        for (int32_t i = 0; i < n; ++i) {
            const int32_t previous = i == 0 ? n - 1 : i - 1;
            const double a = polygon.positions[previous].Component(depth);
            const double b = polygon.positions[i].Component(depth);
            if (a < lower) {
                if (b >= lower) {
                    piece.AppendCrossing(polygon, previous, lower, depth);
                    if (b >= upper)
                        piece.AppendCrossing(polygon, previous, upper, depth);
                }
            } else if (a < upper) {
                piece.AppendVertex(polygon, previous);
                if (b >= upper)
                    piece.AppendCrossing(polygon, previous, upper, depth);
                else if (b < lower)
                    piece.AppendCrossing(polygon, previous, lower, depth);
            } else if (b < upper) {
                piece.AppendCrossing(polygon, previous, upper, depth);
                if (b < lower)
                    piece.AppendCrossing(polygon, previous, lower, depth);
            }
        }
        if (piece.PointCount() <= 2)
            continue;
        if (depth == 2)
            callback(user, piece);
        else
            DicePolygonByGrid(depth + 1, piece, cellSize, origin, callback, user);
    }
}
