#pragma once

#include "geometry2d/Line2.h"

#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

/// A 2D partitioning tree of line segments with a nearest-segment query. Each node splits
/// the plane by its segment's line; segments that straddle a node's line are split there.
class SegmentTree2 {
public:
    struct Node {
        Line2 line;     // through the segment's two ends
        int32_t id;     // the caller's number for the segment
        int32_t front;  // child on the positive side, -1 for none
        int32_t back;   // child on the non-positive side, -1 for none
    };

    GrowArray<Node> nodes{10};

    /// Stores the segment p..q under the caller's id. A node shorter than sqrt(0.001) does
    /// not split what passes it: such segments continue under its front child.
    void Insert(int32_t id, const Point2& p, const Point2& q);

    /// The id of the segment nearest to point within radius; false when none is that near.
    bool Nearest(const Point2& point, double radius, int32_t& outId) const;
};
