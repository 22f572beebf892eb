#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

/// A sample of a drawn polyline: its position and s, the arc length from the first point
/// of the array that holds it. New storage holds zeros.
struct PolylinePoint {
    double x = 0.0;
    double y = 0.0;
    double s = 0.0;
};

/// A polyline whose points carry their arc length. Every operation that makes a new
/// polyline measures s again along the new points, so s of point 0 is 0 and s never falls.
class PolylinePointArray : public GrowArray<PolylinePoint> {
public:
    explicit PolylinePointArray(int32_t growStep = kDefaultGrowStep) : GrowArray<PolylinePoint>(growStep) {}

    /// s of point 0 becomes 0, s of point i that of point i - 1 plus the distance between them.
    void ComputeArcLengths();
    /// Appends (x, y) with s = 0 as the first point, else the last point's s plus the
    /// distance to it.
    void AppendWithLength(double x, double y);
    /// Length 0; the storage stays for reuse.
    void Clear() { Resize(0); }

    /// A copy with the same points and s values.
    PolylinePointArray CopyPolyline() const;
    /// Points first..last inclusive (clamped to the array), s copied.
    PolylinePointArray CopyRange(int32_t first, int32_t last) const;
    /// Points first..last inclusive with s measured again from 0.
    PolylinePointArray SubPolyline(int32_t first, int32_t last) const;

    /// The first point, then each point farther than minDistance (strictly) from the last
    /// point kept; a point at exactly minDistance is dropped.
    static PolylinePointArray DecimateByDistance(const Point2Array& points, double minDistance);

    /// The midpoint inserted between each two neighbours (2n - 1 points); 0 or 1 points copied.
    PolylinePointArray MidpointRefine() const;
    /// A point inserted between each two neighbours (2n - 1 points), halfway in arc length
    /// along the polynomial in s through the neighbouring samples: the cubic through the four
    /// around an inner gap, the quadratic through the first or last three at the ends.
    /// Two points or fewer are refined by midpoints; where the interpolation is singular
    /// (neighbours with the same s) the midpoint is inserted.
    PolylinePointArray CurveRefine() const;
    /// Ends kept, every interior point i replaced by the mean position of the polyline over
    /// the arc-length window [s_i - width/2, s_i + width/2]. A width that is not positive
    /// leaves the points where they are; 0 or 1 points are copied.
    PolylinePointArray WindowSmooth(double width) const;
    /// The exact mean position of the polyline over the arc-length window [lo, hi], walking
    /// the segments out from segment `start`. The window is clamped to [0, last s] in place;
    /// a clamped window of no length gives point 0 (the origin for an empty polyline).
    Point2 WindowAverage(int32_t start, double& lo, double& hi) const;
    /// From index start, the index of a local maximum of (x, y) · direction, found by
    /// stepping backwards while the previous point is strictly higher, else forwards.
    /// -1 for an empty polyline.
    int32_t ExtremeInDirection(int32_t start, const Point2& direction) const;
};
