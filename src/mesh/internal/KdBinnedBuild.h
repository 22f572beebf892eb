#pragma once

#include "mesh/internal/KdBuild.h"

#include <cstdint>
#include <vector>

namespace mesh::detail {

/// Builds the nodes and leaf lists of a large tree. Large nodes estimate the cost of planes
/// from the items' bounds counted into bins along each axis (one pass over the items
/// instead of sorted event lists); nodes of a few items sort their events and sweep them
/// exactly, with the same cost model. Splitting stops where more nodes no longer pay: at a
/// few items, at a depth that grows with the logarithm of the item count, or where no plane
/// beats a leaf. Items spanning a plane are clipped to each side like the exact build's.
class KdBinnedBuilder {
public:
    /// Nodes of at most this many items are leaves.
    static constexpr uint32_t kLeafItems = 3;

    KdBinnedBuilder(const KdBuildSettings& settings, const std::vector<KdBox>& itemBoxes,
                    const std::vector<int32_t>& items, std::vector<KdBuildNode>& outNodes,
                    std::vector<int32_t>& outLeafItems);

    /// Builds the whole tree. Throws std::bad_alloc when memory runs out.
    void Run(const KdBox& rootBox);

private:
    /// One item's part inside the node, in floats (the tree's boxes are floats).
    struct Ref {
        float lo[3];
        float hi[3];
        uint32_t item;
    };
    using RefList = std::vector<Ref>;

    void BuildNode(int depth, int32_t node, const KdBox& box, const RefList& refs);
    void MakeLeaf(int32_t node, const RefList& refs);
    void BinAxes(const KdBox& box, const RefList& refs, double& inOutBest, KdSplit& outSplit) const;
    void Partition(const KdSplit& split, const KdBox& box, const KdBox& boxBelow, const KdBox& boxAbove,
                   const RefList& refs, RefList& outBelow, RefList& outAbove) const;
    /// The part of `item` inside `cell`; false when nothing is left but an edge or a corner.
    bool ClipRef(uint32_t item, const KdBox& cell, Ref& out) const;

    KdBuildSettings settings;
    const std::vector<KdBox>& itemBoxes;
    const std::vector<int32_t>& items;
    std::vector<KdBuildNode>& nodes;
    std::vector<int32_t>& leafItems;

    int maxDepth = 0;
    double rootArea = 0.0;
    /// The children's item lists per depth: a node reads its parent's and writes its own.
    std::vector<RefList> below;
    std::vector<RefList> above;
};

}  // namespace mesh::detail
