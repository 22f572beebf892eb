#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "geometry2d/InputProfile2.h"
#include "geometry2d/PolyShape2.h"

#include <cstdint>

class Geo2Interface;
class ObjectXStyle;

/// The values a face outline is built with: the face port's settings and the style kind.
/// Angles in degrees, distances in outline units.
struct FaceOutlineValues {
    /// Corners turning more than this are passed twice, so the sweep sees both directions.
    double hardShadingAngle = 0.0;
    /// Doubled convex corners this sharp or sharper are cut back (0: no cutting).
    double spikeAngle = 0.0;
    double pullBackDistance = 0.1;
    /// Grows the face (shrinks for a negative value); magnitudes up to 0.03 become +0.03.
    double frontFaceOffset = 0.0;
    /// Repair of offset rings that come too close to their source; only mode 2 exists.
    int32_t fanMode = 2;
    /// Noodles keep loops of one or two points and are never offset.
    bool noodle = false;
    /// How the profile's closed loops cover the face (the profile outline's rule).
    InputProfile2::FillRule fillRule = InputProfile2::FillRule::EvenOdd;
};

/// Offsets of at most this magnitude are replaced by it, so that every face is offset a
/// little and its corners get their doubled points.
inline constexpr double kMinFaceOffset = 0.03;
/// Polygons and loops longer than this read as empty (the fixed index-list capacity).
inline constexpr int32_t kMaxFaceLoopPoints = 4096;

/// Appends the face outline of a flattened profile to outline: one loop per usable
/// polygon (starting at its lowest, then leftmost vertex), oriented by nesting depth
/// (outer loops counterclockwise, holes clockwise), offset by the front-face offset with
/// doubled hard corners and with spikes cut back. Polygons whose normal count differs from
/// their vertex count are skipped with "missing normals on profile.". Returns 0.
int BuildFaceOutline(const FaceOutlineValues& values, const Geo2Interface& profile, PolyShape2& outline);

/// `BuildFaceOutline` with the noodle switch read from the object's style. A missing style
/// (deleted while objects still name it) builds nothing and returns 0: an empty face.
int BuildFaceOutlineForStyle(const ObjectXStyle* style, FaceOutlineValues values,
                             const Geo2Interface& profile, PolyShape2& outline);

/// Replaces the outline by its loops offset by distance (positive grows the filled
/// region), thinned of points closer than 0.01, with every corner sharper than the
/// hard-shading angle passed twice. Loops left with two points or fewer vanish. Returns 0.
int OffsetFaceLoops(PolyShape2& outline, double distance, double hardShadingAngle);

/// Offsets one closed ring by distance to the right of its direction of travel (left for
/// a negative distance): outRing gets exactly one point per ring point. Offset points that
/// come nearer than the distance to the ring are pulled back onto the nearest safe point;
/// a ring whose offset collapses entirely becomes its centroid repeated. Returns 0.
int OffsetFaceRing(const Point2Array& ring, double distance, Point2Array& outRing);
