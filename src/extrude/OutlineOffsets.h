#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"

#include <cstdint>

class PackedObjDB;

using DoubleArray = GrowArray<double>;

/// The parallel arrays of one ring that a partial revolution cuts together: the face
/// loop's points, the ring's (offset) points, the u coordinates and the 3D normals and
/// tangents. Every array holds one entry per ring point.
struct RingArrays {
    Point2Array loop{20};
    Point2Array ring{20};
    DoubleArray u{20};
    Point3Array normals{20};
    Point3Array tangents{20};

    int32_t Count() const { return ring.Count(); }
    void Clear();
};

/// Another loop's offset ring: the points of the loop as it was offset and where each
/// went, by the distance.
struct NeighbourRing {
    const Point2Array* from = nullptr;
    const Point2Array* to = nullptr;
    double distance = 0.0;
};

/// Scratch of `OffsetOutline`, kept by the caller so that sweeping many rings does not
/// allocate per ring.
struct OffsetScratch {
    GrowArray<uint8_t> tooClose{20};
    GrowArray<uint8_t> closePair{20};
    DoubleArray limits{20};
    GrowArray<int32_t> edgeOrder{20};
    GrowArray<int32_t> runs{20};
    Point2Array mitres{20};  ///< the offset points as the corner rules put them
    Point2Array corners{20};
    /// Edges near the ring's way out which it must not cross: of the face's loops, where
    /// they stay (a, b at every share), and of the other loops' rings moving out with it
    /// (from a, b at share 0 to toA, toB at share 1).
    struct StandingEdge {
        Point2 a, b, toA, toB;
        double lowX, highX, lowY, highY;
        int32_t own;  ///< the edge's number in the offset outline, or -1 for another loop's
        bool moves;
    };
    GrowArray<StandingEdge> standing{20};
    /// The box each ring edge sweeps on its way out.
    struct Box {
        double lowX, highX, lowY, highY;
    };
    GrowArray<Box> boxes{20};
    /// A negative offset's loop run the other way round, its ring, and the other loops'
    /// rings seen from that side.
    Point2Array reversed{20};
    Point2Array reversedRing{20};
    GrowArray<NeighbourRing> reversedRings{4};
};

/// The other loops of the face that an offset loop must not run into (a counter, an accent,
/// a touching contour): `loops` minus the one at `own`; and the rings of other loops
/// offset already, which a ring offset by the same distance keeps clear of all the way
/// out (the sweep blends the rings of every loop between the loop and its ring alike).
struct OffsetNeighbours {
    const Point2ArrayList* loops = nullptr;
    int32_t own = -1;
    const NeighbourRing* rings = nullptr;
    int32_t ringCount = 0;
};

/// One normal per point of the closed outline: the mean of the unit incoming and outgoing
/// edge directions turned a quarter turn clockwise, so that it points away from the filled
/// region of a correctly oriented loop. A point with no usable direction gets (0, 0).
void OutlineVertexNormals(const Point2Array& outline, Point2Array& outNormals);

/// The cumulative arc length of each point divided by the total (which includes the
/// closing edge when closed is set). 0, or -1 when the total is not positive or not
/// finite; the values then stay unnormalised.
int ArcLengthFractions(const Point2Array& outline, bool closed, DoubleArray& outValues, double* outTotal = nullptr);

/// The outline moved by distance along its outward (right-hand) normals, with mitred
/// corners; the points that end up nearer than the distance to the outline are pulled back
/// onto the nearest safe position, and, given the face's other loops, each point stops on
/// its way out before the midline between its own loop and the nearest other loop, so that
/// two loops offset toward each other do not cross. A negative distance moves the outline
/// to its left by the same rules, as the loop run the other way round. The output has as
/// many points as the input. Returns 0. An outline with no usable edge is copied unchanged.
int OffsetOutline(const Point2Array& outline, double distance, Point2Array& outOutline,
                  OffsetScratch* scratch = nullptr, const OffsetNeighbours* neighbours = nullptr);

/// Folds the needles of a closed ring back into it: a point or a run of equal points
/// whose ring neighbours lie (nearly) at one place is a spike of no width, along whose two
/// sides the walls would lie on each other, so that their edges belong to four faces. The
/// run moves onto the neighbour before it; a needle inside a needle folds in turn, so a
/// ring running back and forth between two places folds into one. Rings of fewer than
/// three points are left as they are. `OffsetOutline` folds its rings; a
/// sweep that blends rings from offsets folds its blends, where a run the offset gathered
/// into one point comes back as a shrunken copy of the loop's own spikes.
void FoldRingNeedles(Point2Array& ring);

/// Inserts one vertex where the ray from centre at the angle (degrees, clockwise from +y)
/// crosses an edge of the loop, interpolating all five arrays. Returns 0.
int InsertRayCrossing(double angle, const Point2& centre, RingArrays& arrays);

/// Keeps the part of the ring between the start and end angles (degrees, clockwise from +y
/// about the centre of the loop's box) and closes the cut ends (see the implementation).
/// 0 after a cut; -1 when nothing could be cut (equal angles empty the arrays).
int CutRingToAngleRange(bool sectionClosed, double startAngle, double endAngle, RingArrays& arrays);

/// Joins two consecutive rings of packed vertices (previous from firstPrevious, current
/// from firstCurrent, one vertex per ring point) with quads of the part number; corners at
/// the same position are merged and faces of fewer than three corners dropped. Returns 0.
int EmitSideQuads(const Point2Array& ringPoints, int32_t part, int32_t firstPrevious, int32_t firstCurrent,
                  PackedObjDB& mesh);
