#pragma once

#include "foundation/Point3.h"
#include "geometry2d/GeometryHelpers.h"

#include <span>

class GeometryInterface;

/// The convex six-sided region a rubber-band rectangle covers in space, from the near and
/// far points of the view rays through its four corners. A point p is inside plane k when
/// a·p.x + b·p.y + c·p.z + d <= 0.
///
/// Corners 0..3 are the near points of rays 0..3, corners 4..7 their far points. Seen from
/// the near points towards the far ones with up up, rays 0, 1, 2, 3 pass the upper-left,
/// upper-right, lower-left and lower-right corners; only then do the planes (near, far,
/// left, right, upper, lower) face inwards.
class PickVolume {
public:
    struct CornerRay {
        Point3 nearPoint;
        Point3 farPoint;
    };

    Point3 corners[8];
    PlaneEquation planes[6];

    /// All 24 plane values to 0 (every point then counts as inside); corners untouched.
    PickVolume& ClearPlanes();
    /// Corners from the four rays, then `BuildPlanes`.
    void FromCornerRays(const CornerRay rays[4]);
    /// The six planes from the current corners. Three collinear corners give the zero plane.
    void BuildPlanes();
    /// Corners and planes of other.
    void Copy(const PickVolume& other);

    /// Whether the mesh reaches into the volume: a vertex inside all six planes, or else
    /// an element whose corners see every plane's inner side and whose polygon keeps a
    /// part strictly inside after clipping. False for a null mesh or one without vertices.
    bool IntersectsMesh(const GeometryInterface* mesh) const;
    /// Whether some part of the polygon lies strictly inside all six planes (a polygon
    /// that only touches a plane does not).
    bool ClipPolygon(std::span<const Point3> polygon) const;

private:
    double PlaneValue(int k, const Point3& p) const {
        const PlaneEquation& e = planes[k];
        return e.a * p.x + e.b * p.y + e.c * p.z + e.d;
    }
};
