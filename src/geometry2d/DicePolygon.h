#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>

/// One planar 3D polygon, or a piece cut from one, with optional per-corner texture
/// coordinates and normals. The lists run in parallel (entry i of each belongs to corner
/// i); an attribute list is carried only when it has one entry per corner, and an empty
/// list means the polygon has no attribute of that kind. The lists grow with the polygon:
/// there is no corner limit.
class DicePolygon {
public:
    /// Two caller tags, copied unchanged to every piece cut from the polygon.
    int32_t tags[2] = {0, 0};
    Point3Array positions;
    Point3Array texCoords;
    Point3Array normals;

    int32_t PointCount() const { return positions.Count(); }
    bool HasTexCoords() const { return texCoords.Count() > 0 && texCoords.Count() == positions.Count(); }
    bool HasNormals() const { return normals.Count() > 0 && normals.Count() == positions.Count(); }

    /// Appends corner i of source (with its attributes when source has them), unless this
    /// piece's last position lies within a squared distance of 0.001 of it.
    void AppendVertex(const DicePolygon& source, int32_t i);
    /// Appends the point where the edge from corner i to corner (i + 1) mod count of source
    /// reaches `value` on the axis (0 x, 1 y, 2 z): position and texture coordinate are
    /// interpolated linearly, the normal too and then made unit. Nothing is appended when
    /// the edge has no extent on the axis or the point lies within a squared distance of
    /// 0.001 of this piece's last position.
    void AppendCrossing(const DicePolygon& source, int32_t i, double value, int axis);

    /// Empties the three lists (keeping their storage) and takes source's tags.
    void StartPieceOf(const DicePolygon& source);
};

/// Receives one piece of a diced polygon; the piece is valid only during the call.
using DiceCallback = void (*)(void* user, const DicePolygon& piece);

/// Cuts polygon into the pieces that fall into the cells of an axis-aligned grid and hands
/// each piece of three or more corners to callback, in cell order along x, then y, then z.
/// Cell k of an axis spans origin + k × size to origin + (k + 1) × size; an axis whose
/// cell size is 0 is not cut. Call with depth 0; deeper levels recurse with 1 (y) and
/// 2 (z). The polygon loses a closing corner that repeats its first one.
void DicePolygonByGrid(int depth, DicePolygon& polygon, const Point3& cellSize, const Point3& origin,
                       DiceCallback callback, void* user);
