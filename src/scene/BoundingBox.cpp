/*
 * Grows axis-aligned boxes from points and other boxes, carries them through a matrix and tests
 * them against a segment. Growing needs no case for the first point, because the bounds of an
 * empty box lose every comparison with ordinary coordinates.
 */
#include "scene/BoundingBox.h"

#include "foundation/Matrix4.h"

#include <algorithm>

void BoundingBox::AddPoint(const Point3& p) {
    minX = std::min(minX, p.x);
    maxX = std::max(maxX, p.x);
    minY = std::min(minY, p.y);
    maxY = std::max(maxY, p.y);
    minZ = std::min(minZ, p.z);
    maxZ = std::max(maxZ, p.z);
}

void BoundingBox::Union(const BoundingBox& other) {
    minX = std::min(minX, other.minX);
    maxX = std::max(maxX, other.maxX);
    minY = std::min(minY, other.minY);
    maxY = std::max(maxY, other.maxY);
    minZ = std::min(minZ, other.minZ);
    maxZ = std::max(maxZ, other.maxZ);
}

Point3 BoundingBox::Corner(int index) const {
    // Index 5 has bits 0 and 2 set and gives max x, min y, max z.
    return {(index & 1) ? maxX : minX, (index & 2) ? maxY : minY, (index & 4) ? maxZ : minZ};
}

BoundingBox BoundingBox::Transformed(const Matrix4& matrix) const {
    BoundingBox result;
    // The inverted bounds must not reach the loop: their corners lie at plus and minus 1e20 and
    // would yield a huge box instead of an empty one.
    if (IsEmpty()) return result;
    for (int i = 0; i < 8; ++i) {
        Point3 p;
        TransformPoint3(p, matrix, Corner(i));
        result.AddPoint(p);
    }
    return result;
}

// One axis of the slab test. The reciprocal is taken once, as the interval formula is
// written with it; the first axis also clamps the interval to the segment's [0, 1].
static bool ClipAxis(double lo, double hi, double start, double end, bool first, double& tEnter,
                     double& tExit) {
    double d = end - start;
    // A segment that does not move along this axis cannot be divided by d; it passes if it lies
    // between the two planes, and leaves the interval alone.
    if (d == 0.0) {
        if (start < lo || start > hi) return false;
        if (first) {
            tEnter = 0.0;
            tExit = 1.0;
        }
        return true;
    }
    double inverse = 1.0 / d;
    double t1 = std::min((lo - start) * inverse, 1e20);
    t1 = std::max(t1, -1e20);
    double t2 = (hi - start) * inverse;
    if (first) {
        // The smaller t is the entry whichever way the segment runs: from -1 to 3 through the slab
        // 0 to 1, it enters at 0.25 and leaves at 0.5.
        tEnter = std::max(std::min(t1, t2), 0.0);
        tExit = std::min(std::max(t1, t2), 1.0);
    } else {
        tEnter = std::max(tEnter, std::min(t1, t2));
        tExit = std::min(tExit, std::max(t1, t2));
    }
    return tExit >= tEnter;
}

bool BoundingBox::IntersectsSegment(const Point3& start, const Point3& end) const {
    double tEnter = 0.0;
    double tExit = 1.0;
    // The x axis must come first, since it sets the interval that y and z only narrow.
    return ClipAxis(minX, maxX, start.x, end.x, true, tEnter, tExit) &&
           ClipAxis(minY, maxY, start.y, end.y, false, tEnter, tExit) &&
           ClipAxis(minZ, maxZ, start.z, end.z, false, tEnter, tExit);
}
