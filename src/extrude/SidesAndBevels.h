#pragma once

#include "extrude/BevelSection.h"
#include "extrude/ObjectX.h"
#include "extrude/OutlineOffsets.h"

#include "geometry2d/PolyShape2.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"

#include <cmath>
#include <cstdint>

class ObjectXStyle;
class PackedObjDB;

/// A loop contributes at most this many points to a sweep.
inline constexpr int32_t kMaxSweepLoopPoints = 4096;

/// The working arrays of one face loop being swept: its points closed explicitly (the
/// first point repeated at the end), one 2D normal, u coordinate, 3D normal and 3D tangent
/// per point, and the loop's length.
struct SweepLoop {
    Point2Array points{64};
    Point2Array normals2d{64};
    DoubleArray u{64};
    Point3Array normals{64};
    Point3Array tangents{64};
    double length = 0.0;
    Point2 boxCentre;

    int32_t Count() const { return points.Count(); }
};

/// Fills the loop's arrays from its points (at most `kMaxSweepLoopPoints` are used). A
/// point repeated once in a row (a doubled hard corner, also across the loop's end) is
/// kept, so each copy takes its own edge's normal; further copies are dropped. A loop of
/// odd nesting depth (a hole) runs its u from 1 down to 0. -1, with the arrays empty, for
/// fewer than two distinct points or a non-finite coordinate; else 0.
int PrepareSweepLoop(const Point2* points, int32_t count, bool oddDepth, SweepLoop& out);

/// Everything a section sweep needs besides the loop and the section.
struct SweepParams {
    bool lathe = false;
    double depth = 0.0;
    /// `perimXScale` or `holeXScale`.
    double xScale = 1.0;
    /// 0 fast (rings interpolated from one offset outline), 1 complex (one offset per ring).
    int32_t mitreMethod = 0;
    double angleStart = 0.0;
    double angleEnd = 360.0;
    /// Lathe: the face's centre before it was moved to the origin, and the build axis
    /// (1 X, 2 Y, 3 Z) with its rotation.
    Point2 latheCentre;
    int32_t buildAxis = 3;
    Matrix4 axisRotation;
    /// The part's texture tiling ratio (tiles across / tiles along; 0 for no tiling), or
    /// null for no tiling anywhere.
    double (*tilingRatio)(void* context, int32_t part) = nullptr;
    void* tilingContext = nullptr;
    /// The face's other loops, which the loop's offset rings keep clear of.
    OffsetNeighbours neighbours;
    /// Where the fast mitre keeps the loop's offset outline (the loop's points, where each
    /// went, and the distance) for the loops swept after it; null keeps nothing.
    Point2Array* keptFrom = nullptr;
    Point2Array* keptTo = nullptr;
    double* keptDistance = nullptr;

    SweepParams() { axisRotation.SetIdentity(); }
    bool PartialRevolution() const { return std::fabs(angleEnd - angleStart) < 360.0; }
};

/// Scratch reused from ring to ring and loop to loop.
struct SweepScratch {
    RingArrays ring;
    /// The fast mitre's offsets of the loop: by the section's largest offset, and by its
    /// lowest where the section also runs the other way.
    Point2Array offsetOutline{64};
    Point2Array offsetOpposite{64};
    Point2Array offsetRing{64};
    /// The loop without its closing point, as it is offset.
    Point2Array openLoop{64};
    OffsetScratch offset;
    Point2Array sectionTangents{16};
};

/// The fast mitre's rings of one section along one loop: blends of the loop and its offset
/// by the section's farthest offset on the ring's side of the loop. A section that runs
/// both ways (a bevel that bulges out before it turns in) has a farthest offset each way,
/// each kept clear of the loop's other sides and of the face's other loops.
struct SectionOffsets {
    double largest = 0.0;  ///< the farthest positive offset, or 0
    double lowest = 0.0;   ///< the farthest negative offset, or 0
    /// Whether the offset by `largest` or by `lowest` gathered ring points at one place.
    bool largestGathered = false;
    bool lowestGathered = false;

    /// The offset the fast mitre keeps for the loops swept after it: the farther one.
    double Farthest() const { return -lowest > largest ? lowest : largest; }
};

/// Offsets the loop by the section's farthest offsets into `scratch.offsetOutline` and
/// `scratch.offsetOpposite`.
void OffsetSectionExtremes(const SweepLoop& loop, const BevelSection& section, const SweepParams& params,
                           SweepScratch& scratch, SectionOffsets& out);

/// Point j of the fast mitre's ring at the offset t (not 0), of `OffsetSectionExtremes`.
inline Point2 BlendedRingPoint(const SweepLoop& loop, const SweepScratch& scratch, const SectionOffsets& offsets,
                               double t, int32_t j) {
    const bool positive = t > 0.0;
    const double extreme = positive ? offsets.largest : offsets.lowest;
    const Point2& o = positive ? scratch.offsetOutline[j] : scratch.offsetOpposite[j];
    const Point2& p = loop.points[j];
    const double f = extreme != 0.0 ? t / extreme : 0.0;
    return Point2{(1.0 - f) * p.x + f * o.x, (1.0 - f) * p.y + f * o.y};
}

/// Per section point, the unit direction of the section there (mean of the unit incoming
/// and outgoing segment directions).
void SectionTangents(const Point2Array& section, Point2Array& out);

/// Joins the previous ring (from firstPrevious) to the current one (from firstCurrent);
/// on the section's last ring, when it returns onto the first ring (from firstRing)
/// smoothly, the faces reuse the first ring's vertices instead. Reversed winds the faces
/// the other way round.
enum class RingWinding { Forward, Reversed };
void JoinRings(const Point2Array& ringPoints, int32_t part, int32_t firstRing, int32_t firstPrevious,
               int32_t firstCurrent, bool lastRing, RingWinding winding, PackedObjDB& mesh);

/// The loops of a face outline with their nesting depths, oriented (outer loops
/// counter-clockwise, holes clockwise). False for a malformed outline.
bool ListFaceLoops(PolyShape2& face, IntArray& outFirsts, IntArray& outDepths);
/// The points of the loop through entry first, at most max, each entry visited once.
void CollectLoopPoints(const PolyShape2& face, int32_t first, int32_t max, Point2Array& out);

/// Offsets a loop whose last point repeats its first once round, closing the ring with its
/// first point (offset as it is, the closing copy would cut the start corner); any other
/// loop is offset as it is.
void OffsetSweepLoop(const Point2Array& points, double distance, const OffsetNeighbours& neighbours,
                     SweepScratch& scratch, Point2Array& out);

/// The bevel sections of one pass (the perimeter's, or the hole's), each emptied and
/// prepared; a style without the profile gets the fallback bevel first. False when a hole
/// section cannot be prepared ("bad hole path.").
bool PrepareSweepSections(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                          ObjectXStyle& style, bool perimeter, bool lathe, BevelSectionArray& sections);

/// The working lists of a walk over a face's loops and their bevel sections. Every letter of
/// a text is walked, so each walker keeps one set on its thread from letter to letter.
struct SweepWorkingLists {
    IntArray firsts;
    IntArray depths;
    SweepLoop loop;
    SweepScratch scratch;
    Point2ArrayList loops{8};
    BevelSectionArray sections{10};
    /// Per loop and section of a pass, the offset outline the fast mitre swept it toward.
    Point2ArrayList keptFrom{8};
    Point2ArrayList keptTo{8};
    DoubleArray keptDistances{8};
    GrowArray<NeighbourRing> neighbourRings{8};
};

/// Sweeps one bevel section along one prepared loop, appending one ring of packed vertices
/// per section point and the quads between consecutive rings. False when a partial
/// revolution empties the rings (nothing is added then).
bool SweepSection(const SweepLoop& loop, const BevelSection& section, const SweepParams& params,
                  SweepScratch& scratch, PackedObjDB& mesh);

/// Appends the side walls, bevels and (lathe) end caps of the extruded object to the
/// port's mesh, which already holds its front and back faces. The first face outline is
/// used. False after "bad hole path." (a hole section that cannot be prepared); what was
/// added so far stays.
bool BuildSidesAndBevels(ObjectX::GeometryPort& port, const ObjectX::GeometrySettings& settings,
                         const GrowArray<PolyShape2>& faces);
