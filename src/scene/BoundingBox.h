#pragma once

#include "foundation/Point3.h"

class Matrix4;

/// An axis-aligned box of six doubles in the order minimum x, maximum x, minimum y,
/// maximum y, minimum z, maximum z (the scene's and the packed meshes' order). The empty
/// box has every minimum at 1e20 and every maximum at -1e20, so that taking the minimum
/// and maximum with any point gives that point.
struct BoundingBox {
    static constexpr double kEmptyMin = 1e20;
    static constexpr double kEmptyMax = -1e20;

    double minX = kEmptyMin;
    double maxX = kEmptyMax;
    double minY = kEmptyMin;
    double maxY = kEmptyMax;
    double minZ = kEmptyMin;
    double maxZ = kEmptyMax;

    /// The box of all six bounds 0 (the default node box).
    static BoundingBox Zero() { return {0.0, 0.0, 0.0, 0.0, 0.0, 0.0}; }

    void SetEmpty() { *this = BoundingBox(); }
    /// True when a minimum exceeds its maximum (a flat box is not empty).
    bool IsEmpty() const { return minX > maxX || minY > maxY || minZ > maxZ; }

    /// Widens the box to hold the point.
    void AddPoint(const Point3& p);
    /// Widens the box to hold the other box (an empty other changes nothing).
    void Union(const BoundingBox& other);
    /// The middle of the box on each axis.
    Point3 Center() const { return {(minX + maxX) * 0.5, (minY + maxY) * 0.5, (minZ + maxZ) * 0.5}; }
    /// The corner of index 0..7: bit 0 picks max x, bit 1 max y, bit 2 max z.
    Point3 Corner(int index) const;
    /// The box of this box's eight corners taken through the matrix (row vectors, w = 1);
    /// the empty box stays empty.
    BoundingBox Transformed(const Matrix4& matrix) const;

    /// Slab test: whether the segment from start to end (t in [0, 1]) meets the box.
    /// Boundaries count as inside.
    bool IntersectsSegment(const Point3& start, const Point3& end) const;
};
