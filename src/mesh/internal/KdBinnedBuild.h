#pragma once

#include "mesh/internal/KdBuild.h"

#include <cstddef>
#include <cstdint>
#include <new>
#include <utility>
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
    /// Nodes of at most this many items are leaves: rays test a leaf's triangles four at
    /// a time, and leaves of up to 8 made a tree of more nodes, about 1.5 times as slow to
    /// build and slower to walk (the extra node steps cost more than the saved tests).
    static constexpr uint32_t kLeafItems = 16;
    /// Bins per axis of a large node; a node of fewer items than that has kSmallBins.
    static constexpr int kBinsPerAxis = 32;
    static constexpr int kSmallBins = 8;

    /// One item's part inside a node, in floats (the tree's boxes are floats).
    struct Ref {
        float lo[3];
        float hi[3];
        uint32_t item;
    };
    /// The scratch lists are sized before they are written; their records are left
    /// uninitialised until then (zeroing them was a tenth of the build).
    template <typename T>
    struct UninitialisedAllocator : KdBuildAllocator<T> {
        template <typename U>
        struct rebind {
            using other = UninitialisedAllocator<U>;
        };
        UninitialisedAllocator() = default;
        template <typename U>
        UninitialisedAllocator(const UninitialisedAllocator<U>&) {}
        template <typename U>
        void construct(U* place) noexcept {
            ::new (static_cast<void*>(place)) U;
        }
        template <typename U, typename... Args>
        void construct(U* place, Args&&... args) {
            ::new (static_cast<void*>(place)) U(std::forward<Args>(args)...);
        }
    };
    using RefList = std::vector<Ref, UninitialisedAllocator<Ref>>;

    /// Room for the lists of a build over `items` items, to reserve in the list handed in
    /// before filling it: items cut by planes are listed on both sides, so the pending
    /// lists add up to a few times the item count (the list grows past that where it must).
    static std::size_t ListCapacity(std::size_t items) { return 3 * items + 64; }

    /// `itemRefs` holds the box of every item in the tree (rounded outwards to floats), and
    /// is taken over by the build; the item order decides the order within leaves.
    KdBinnedBuilder(const KdBuildSettings& settings, RefList& itemRefs, KdBuildNodeList& outNodes,
                    KdItemList& outLeafItems);

    /// Builds the whole tree over the cell rootBox, which holds every item. Throws
    /// std::bad_alloc when memory runs out.
    void Run(const KdBox& rootBox);

private:
    /// Builds the node whose items are refs[first, refs.size()): the top of the stack. On
    /// return the stack is cut back to `first`.
    void BuildNode(int depth, int32_t node, const KdBox& box, std::size_t first);
    void MakeLeaf(int32_t node, std::size_t first);
    /// Counts the node's items into the bins, then sweeps them, leaving them empty.
    void BinAxes(const KdBox& box, const Ref* list, std::size_t count, double& inOutBest, KdSplit& outSplit);
    /// Replaces the node's items at the top of the stack by the lists of its two children:
    /// the items above first, then the ones below. Gives the length of the list above.
    std::size_t Partition(const KdSplit& split, const KdBox& box, const KdBox& boxBelow,
                          const KdBox& boxAbove, std::size_t first, std::size_t& outBelowCount);
    struct CutParts {
        Ref below;
        Ref above;
        bool hasBelow = false;
        bool hasAbove = false;
    };
    /// The parts of a reference that the plane across `axis` crosses inside the node's
    /// children; a side is missing where nothing is left but an edge or a corner.
    CutParts CutRef(const Ref& ref, int axis, const KdBox& boxBelow, const KdBox& boxAbove) const;

    /// The cost of testing a leaf of `count` items against a ray, in traversal steps.
    double LeafCost(uint32_t count) const;

    KdBuildSettings settings;
    KdBuildNodeList& nodes;
    KdItemList& leafItems;

    /// Per axis, the items whose box starts and ends in each bin; empty between nodes.
    uint32_t binStarts[3][kBinsPerAxis] = {};
    uint32_t binEnds[3][kBinsPerAxis] = {};
    int maxDepth = 0;
    double rootArea = 0.0;

    /// Every pending node's items, one list after the other; the node being built owns the
    /// top list, the siblings waiting to be built own the ones below it. No list is
    /// allocated per node.
    RefList refs;
    /// The items above a plane while the node's list is split (copied back at once).
    RefList aboveScratch;
};

}  // namespace mesh::detail
