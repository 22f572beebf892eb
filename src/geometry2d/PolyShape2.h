#pragma once

#include "geometry2d/Line2.h"
#include "geometry2d/PointGrid2.h"

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"
#include "foundation/Point3.h"

#include <cstdint>

/// One occurrence of a vertex in a loop: the vertex and the edge to the point of `next`.
/// A `vertexID` of -1 marks a deleted entry; a `next` of -1 ends an open chain.
struct PrecEntry {
    int32_t vertexID;
    int32_t next;
};

using ByteArray = GrowArray<uint8_t>;

/// A set of closed polygon loops over one shared point list, the working form of flat
/// outlines while faces are built. Loops are cycles of `prec` entries linked by `next`, so
/// they can be relinked, split and joined in place. Orientation: y up; filled regions lie
/// on the left of a loop's direction (outer loops counterclockwise, holes clockwise).
///
/// The entry and point lists are public because the face builders read and edit them;
/// operations check every link they follow, so a malformed set (links out of range, walks
/// that never return to their start) gives an error result rather than a hang or a read
/// out of bounds.
class PolyShape2 {
public:
    PointGrid2 grid;       // bucket grid of the live entries' points, filled by BuildPointGrid
    IntArray gridLinks{10};  // per grid item, the entry whose point the grid holds
    GrowArray<PrecEntry> prec{20};
    Point2Array points{20};
    /// Empty, or one value per point; interpolated alongside points made on edges.
    Point2Array companions{20};
    // --- Loops, containment, orientation, welding ---

    /// Empties entries, points and companions; storage and grid stay.
    void ClearLists();
    /// Makes the shape what a new one is, its grid emptied too, with every list keeping its
    /// storage for the next build.
    void Reset();
    /// Appends the points as one closed loop after the existing entries.
    void AddLoop(const Point2Array& loop);
    /// Reverses the loop through entry. 0, or -1 (nothing changed) when the walk from entry
    /// does not come back to it.
    int ReverseLoop(int32_t entry);
    /// Moves up to max vertices of the loop from entry into out (deleting their entries);
    /// a longer loop is continued by the next NextLoop. Returns 1.
    int TakeLoop(int32_t entry, IntArray& out, int32_t max);
    /// As TakeLoop from where the last call stopped, else from the lowest live entry;
    /// 0 when nothing is left.
    int NextLoop(IntArray& out, int32_t max);
    /// 1 when the point (an index into points) lies inside the loop through entry. An odd
    /// crossing count (a broken loop) is reported as a diagnostic and gives 0.
    int loopContainsPoint(int32_t entry, int32_t pointIndex) const;
    /// 1 when the loop through entry has negative area, 0 when not, -1 when it is broken
    /// (an entry naming no point, an open end or a walk that never returns to entry).
    int IsClockwise(int32_t entry) const;
    /// Outer loops counterclockwise, holes clockwise. 0, or -1 (nothing changed) for a
    /// malformed set.
    int OrientLoops();
    /// Every loop's start entry and nesting depth (0 for outer boundaries); orients them
    /// as OrientLoops does when orient is non-zero. 0, or -1 for a malformed set.
    int ListLoops(IntArray& firsts, IntArray& depths, int orient);
    /// Entries whose points lie within tolerance share one point; repeated vertices this
    /// makes are removed. 0, or -1 (nothing changed) when an entry names no point or the
    /// links do not form separate loops and chains (a link out of range or to a deleted
    /// entry, or two entries leading to one).
    int Weld(double tolerance);
    /// Drops deleted entries and unreferenced points and renumbers.
    void Compact();
    /// Scales all points so the larger side of their box becomes 2 x halfSize, about the
    /// box's middle (centred: the middle also moves to the origin). Returns the middle.
    Point3 FitToBox(Point3& outCentre, double halfSize, bool centred);
    /// True when every entry's `next` is below the entry count.
    bool LinksInRange() const;
    /// Every loop as a point list. 0, or -1 when a loop runs into a deleted entry.
    int ExtractLoops(Point2ArrayList& out) const;

    // --- Union ---

    /// Replaces the loops by the outline of the region they cover (winding number +1).
    /// 0, or -1 (nothing changed) for a malformed set or points that are not finite.
    int Unite();
    /// Moves edge end points lying within tolerance of another edge by a small random
    /// offset, pass after pass. 0, or -1 when the points still touch after the pass limit.
    int JitterNearContacts(double tolerance);
    /// Splits crossing edges at a shared new point. Returns 0.
    int SplitCrossings();
    /// Per entry: 0 for an edge between winding 0 and +1, -999 for no valid edge, another
    /// value for an edge to drop. Returns 0.
    int ClassifyEdges(IntArray& outCodes);
    /// Deletes vertices within tolerance of the line through their neighbours. Returns 0.
    int RemoveCollinear(double tolerance);

    // --- Convex pieces ---

    /// Fills the point grid from the live entries (50 x 50 cells). Returns 0.
    int BuildPointGrid();
    /// Cuts the next convex piece off a loop: 1 with the vertex ids in out, 0 when no entry
    /// is left or a second has passed, -1 when a walk meets a deleted entry or a link that
    /// cannot be followed (the remaining loops can still be taken with NextLoop).
    int NextConvexPiece(IntArray& out, int32_t maxVertices);
    /// Joins entries a and b by a diagonal walked once each way. 0, or -1 when no live
    /// entry leads to b (nothing changes).
    int Bridge(int32_t a, int32_t b);

    // --- Sharp corners ---

    /// Cuts off every doubled convex corner whose interior angle is at most angleDegrees,
    /// distance back and forward along its edges. Returns 0, or -1 when the loops cannot
    /// be extracted (nothing changed).
    int BevelSharpCorners(double angleDegrees, double distance);

    // --- Cutting ---

    /// Cuts every loop along the line so that each resulting loop lies on one side. 0, or -1
    /// when the crossings do not pair up (the inserted vertices stay).
    int CutAlongLine(const Line2& line);
    /// Inserts a vertex wherever an edge crosses the line. Returns 0.
    int InsertLineCrossings(const Line2& line);
    /// Applies vertical lines every spacingX and horizontal ones every spacingY through the
    /// origin (a spacing not above 0 gives no lines). 0, or -1 when a cut fails or a spacing
    /// would give more than kMaxGridLines lines.
    int SliceByGrid(double spacingX, double spacingY, double originX, double originY, int insertOnly);
    /// Cuts every loop to the sector from bearing startAngle to endAngle (degrees, clockwise
    /// from +y) about the middle of the point box; loops around the middle are closed
    /// through it. Returns 0, or -1 for a malformed loop (left as it was).
    int CutSector(double startAngle, double endAngle);
    /// Inserts a vertex wherever the ray from centre at the bearing crosses an edge of the
    /// loop through entry (away from its ends); each new entry gets a set flag in visited.
    /// Returns the number of vertices inserted.
    int SplitAtRay(int32_t entry, double bearing, const Point2& centre, ByteArray& visited);

    static constexpr int32_t kMaxGridLines = 100000;
    /// Bridges may add this many entries after BuildPointGrid before convex pieces stop
    /// bridging.
    static constexpr int32_t kMaxBridgeEntries = 10240;

private:
    /// Entries below this index are known deleted (set by NextConvexPiece; reset by
    /// BuildPointGrid, ClearLists and Compact), so that each piece does not rescan the
    /// consumed front of the table.
    int32_t firstLiveHint = 0;
    /// The entry count when the grid was built; bridging is bounded relative to it.
    int32_t gridEntryCount = 0;
    /// Per start entry, the two entries after it when its walk last ended with two
    /// vertices because the third turned the wrong way or was collinear (-1: none). That
    /// walk ends the same way while the three stay linked, so later calls skip it instead
    /// of retrying every such start for every piece. Reset with the hint.
    IntArray failedWalkNext;
    IntArray failedWalkNextNext;
    /// Per entry, the copy that a bridge made of it (-1: none). The grid holds the entries
    /// of its build; when a piece consumes one of them, a copy may still keep its point in
    /// the loops, and the pieces must still see that point. Reset with the hint.
    IntArray bridgeCopy;

    bool BridgeIsClear(const Point2& p, const Point2& q) const;
    bool IsEntry(int32_t i) const { return i >= 0 && i < prec.Count(); }
    bool HasPoint(int32_t i) const { return IsEntry(i) && prec[i].vertexID >= 0 && prec[i].vertexID < points.Count(); }
    const Point2& PointOf(int32_t i) const { return points[prec[i].vertexID]; }
    bool HasValidEdge(int32_t i) const;
    bool PointsAreFinite() const;
    bool VertexIdsInRange() const;
    /// True when every live entry's `next` is -1 or within the table and no entry is the
    /// `next` of two live ones, so no walk runs into another loop.
    bool LinksFormChains() const;
    int32_t AppendPointOnEdge(const Point2& point, int32_t fromVertex, int32_t toVertex, double t);
    /// Parity test of a location against the loop through entry, walking at most maxEdges
    /// edges: 1 inside, 0 outside, -1 when the crossing counts disagree (a broken loop).
    int LoopContains(int32_t entry, const Point2& location, int32_t maxEdges, int32_t* outRight,
                     int32_t* outLeft) const;
    int32_t FindPredecessor(int32_t b) const;
    void ResetPieceState();
    void RememberFailedWalk(int32_t start, int32_t next, int32_t nextNext);
    bool WalkIsKnownToFail(int32_t start) const;
    bool WalkStillLinked(const IntArray& walk) const;
    int FindLoops(IntArray& starts, GrowArray<double>& boxes, int32_t walkLimit) const;
    void NestLoops(const IntArray& firsts, const GrowArray<double>& boxes, IntArray& depths, int orient);
};

/// True when positions i and i + 1 of the loop (cyclic) are a doubled, convex corner of
/// the filled region with an interior angle whose cosine is at least limit. Flagged
/// positions are ignored. When both outputs are given they receive the corner point moved
/// cutDistance back along the incoming and forward along the outgoing edge. A neighbour
/// that coincides with the corner gives false (no direction).
bool IsSharpCorner(const Point2Array& loop, const IntArray& flags, int32_t i, double limit, double cutDistance,
                   Point2* outFirst, Point2* outSecond);
