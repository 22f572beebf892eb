#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <cstdint>
#include <vector>

// Proximity tests of the two outline offsetters: an offset point that came nearer to the
// ring it was offset from than the offset distance is pulled back along its path. A ring
// is a closed list of n points; edge i runs from point i to point (i + 1) mod n.

/// Whether edge `edge` of the ring lies strictly nearer than `r` to the point. Edges whose
/// squared length is below 0.001 never count; an edge number outside the ring is false.
bool RingPointNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t edge);

/// Whether any edge of the ring lies nearer than `r` to the point; the first such edge's
/// number goes to `outEdge` (left unchanged when there is none).
bool RingFirstNearEdge(const Point2& point, const Point2Array& ring, double r, int32_t& outEdge);

/// The edges of one ring bucketed in a grid by their boxes grown by `r`, so that the
/// search for the first edge nearer than `r` to a point looks only at the edges whose
/// grown box holds it. Its answers equal `RingFirstNearEdge`'s on the same ring and `r`
/// (a short ring, a ring or distance that is not finite, or one whose grown boxes would
/// fill the grid many times over, is searched edge by edge). The ring must outlive the
/// index and stay unchanged.
class RingEdgeIndex {
public:
    RingEdgeIndex(const Point2Array& ring, double r);
    /// Gives its lists back to the thread's spares, for the next index to fill.
    ~RingEdgeIndex();
    RingEdgeIndex(const RingEdgeIndex&) = delete;
    RingEdgeIndex& operator=(const RingEdgeIndex&) = delete;

    const Point2Array& Ring() const { return ring; }
    double Distance() const { return r; }
    /// `RingFirstNearEdge` (point, Ring(), Distance(), outEdge).
    bool FirstNearEdge(const Point2& point, int32_t& outEdge) const;
    /// Whether any edge of the ring lies strictly nearer than `radius` to the point. Any
    /// radius is answered; one up to `Distance()` through the grid.
    bool NearerThan(const Point2& point, double radius) const;

private:
    int32_t ColumnOf(double x) const;
    int32_t RowOf(double y) const;

    const Point2Array& ring;
    double r;
    int32_t columns = 0;  ///< 0: no grid, every edge is tried
    int32_t rows = 0;
    double minX = 0.0;
    double minY = 0.0;
    double scaleX = 0.0;
    double scaleY = 0.0;
    /// An edge's box grown by r, computed as `RingPointNearEdge` computes it, so that a
    /// point outside it is passed over without reading the ring.
    struct GrownBox {
        double minX, maxX, minY, maxY;
    };
    /// The lists of one index. Every loop of every letter is indexed: an index takes the
    /// lists a finished one left on this thread rather than allocating its own.
    struct Lists {
        IntArray cellStarts;  ///< cell c's edges are edges[cellStarts[c] .. cellStarts[c + 1])
        IntArray edges;       ///< ascending within each cell
        GrowArray<GrownBox> boxes;  ///< per edge
    };
    Lists lists;
    /// The lists of finished indexes on this thread.
    static std::vector<Lists>& SpareLists();
};

/// The last point of segment a -> b (a taken to be clear of the ring, b near it) that is
/// not nearer than `r` to the ring, found by bisection to 0.001 of the segment.
/// `inOutEdge` becomes one more than the number of the last edge the full search found
/// near; it keeps its value when that search never found one.
Point2 BisectToRing(const Point2& a, const Point2& b, const Point2Array& ring, double r, int32_t& inOutEdge);
/// The same search with the ring and distance of an index.
Point2 BisectToRing(const Point2& a, const Point2& b, const RingEdgeIndex& index, int32_t& inOutEdge);
