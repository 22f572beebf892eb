#pragma once

#include "mesh/KdTree.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cstdint>
#include <memory>
#include <vector>

namespace mesh::detail {

/// Below this the cost of a split does not beat a leaf: one traversal step is 1.
inline constexpr double kLeafThreshold = 1.0000001;
/// The layout adds at most a line of padding to the build's nodes.
inline constexpr std::size_t kMaxBuildNodes = KdNode::kMaxNodeIndex - 16;

/// The largest float not above `value`, a finite double within the float range. Written
/// without branches: about half of all values fall between two floats, so a branch on it
/// guesses wrong every other time.
inline float FloatBelow(double value) {
    const float nearest = static_cast<float>(value);
    const auto bits = std::bit_cast<uint32_t>(nearest);
    // One step towards minus infinity: a float's magnitude grows with its bit pattern, and
    // from either zero the step goes to the smallest negative float.
    const bool negativeOrZero = (bits >> 31) != 0 || bits == 0;
    const uint32_t stepped = negativeOrZero ? (bits | 0x80000000u) + 1u : bits - 1u;
    // A mask rather than a choice, which the compiler would make a branch again.
    const uint32_t step = 0u - static_cast<uint32_t>(static_cast<double>(nearest) > value);
    return std::bit_cast<float>((stepped & step) | (bits & ~step));
}

/// The smallest float not below `value`, a finite double within the float range.
inline float FloatAbove(double value) {
    const float nearest = static_cast<float>(value);
    const auto bits = std::bit_cast<uint32_t>(nearest);
    const bool positiveOrZero = (bits >> 31) == 0 || bits == 0x80000000u;
    const uint32_t stepped = positiveOrZero ? (bits & 0x7fffffffu) + 1u : bits - 1u;
    const uint32_t step = 0u - static_cast<uint32_t>(static_cast<double>(nearest) < value);
    return std::bit_cast<float>((stepped & step) | (bits & ~step));
}

/// The nearest single-precision values outside the box (clamped to the float range), so
/// every event position - and every split plane - is a float.
inline void RoundOutwardToFloat(const KdBox& box, float outLo[3], float outHi[3]) {
    for (int k = 0; k < 3; ++k) {
        outLo[k] =
            FloatBelow(std::clamp(box.lo[k], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
        outHi[k] =
            FloatAbove(std::clamp(box.hi[k], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX)));
    }
}

/// Widens the box to the nearest single-precision values outside it.
inline void RoundOutwardToFloat(KdBox& box) {
    float lo[3], hi[3];
    RoundOutwardToFloat(box, lo, hi);
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = lo[k];
        box.hi[k] = hi[k];
    }
}

/// One boundary of an item's box along one axis. Ordered by position, then type (end
/// before planar before start), then item.
struct KdEvent {
    enum : uint32_t { kEnd = 0, kPlanar = 1, kStart = 2 };
    double position;
    uint32_t item;
    uint32_t type;
};
static_assert(sizeof(KdEvent) == 16, "events are streamed through the sweep");

inline bool operator<(const KdEvent& a, const KdEvent& b) {
    if (a.position != b.position) return a.position < b.position;
    if (a.type != b.type) return a.type < b.type;
    return a.item < b.item;
}

/// A sorted event list inside the build's event block: planars + 2 x pairs events.
struct KdEventList {
    KdEvent* first = nullptr;
    uint32_t pairs = 0;
    uint32_t planars = 0;

    uint32_t Length() const { return planars + 2 * pairs; }
    uint32_t ItemCount() const { return planars + pairs; }
};

/// The cheapest plane a sweep found.
struct KdSplit {
    int axis = -1;
    double position = 0.0;
    /// Index in the axis list of the first event that lies on the side above.
    uint32_t eventIndex = 0;
    uint32_t countBelow = 0;
    uint32_t countAbove = 0;
    double costBelow = 0.0;
    double costAbove = 0.0;
};

/// A node as the build makes it, in depth-first order with explicit children; the tree
/// lays them out for traversal afterwards (`KdNode`).
struct KdBuildNode {
    /// 0, 1, 2: split across x, y, z; KdNode::kLeaf: a leaf.
    uint32_t kind = KdNode::kLeaf;
    float split = 0.0f;
    /// -1 when that side is empty.
    int32_t below = -1;
    int32_t above = -1;
    /// A leaf's items: [firstItem, firstItem + itemCount) of the leaf item list.
    uint32_t firstItem = 0;
    uint32_t itemCount = 0;
};

/// The build's large arrays (see `LargePageAllocator`).
using KdBoxList = std::vector<KdBox, KdBuildAllocator<KdBox>>;
using KdItemList = std::vector<int32_t, KdBuildAllocator<int32_t>>;
using KdBuildNodeList = std::vector<KdBuildNode, KdBuildAllocator<KdBuildNode>>;

/// What a build needs from its tree.
struct KdBuildSettings {
    double areaPenalty;
    double itemCost;
    int maxDepth;
    const void* user;
    KdClipCallback clip;
    /// May be null: the build then clips each side on its own.
    KdSplitCallback split;
    /// The binned build's leaves are tested 2^leafGroupShift items at a time (0: one by
    /// one), and cost what their groups do.
    int leafGroupShift = 0;
};

/// Builds the nodes and leaf lists of one tree from the item boxes. The event block holds
/// per axis the initial list (two events per item) followed by `budget` events per item
/// for the lists that nested builds write behind their parent's; running out of that
/// room is reported, never overrun.
class KdBuilder {
public:
    KdBuilder(const KdBuildSettings& settings, const KdBoxList& itemBoxes, const KdItemList& items, int budget,
              KdBuildNodeList& outNodes, KdItemList& outLeafItems);

    /// False when the event storage ran out (the outputs are then incomplete). Throws
    /// std::bad_alloc when the event block cannot be had.
    bool Run(const KdBox& rootBox);

private:
    bool BuildNode(int depth, int32_t node, const KdBox& box, double cost, KdEventList lists[3],
                   int64_t budget);
    void MakeLeaf(int32_t node, const KdEventList& xList);
    void SweepAxis(int axis, const KdBox& box, double cost, const KdEventList& list, double& inOutBest,
                   KdSplit& outSplit) const;
    /// Clips the items of `side` that span the plane to the child's box, into
    /// `outClipped`; an item left with nothing (or only an edge or a corner) loses the side.
    void ClipToChild(uint8_t side, const KdEventList& list, const KdBox& childBox, std::vector<KdBox>& outClipped);
    /// One pass over a parent list: writes the list of the side built first behind the
    /// parent's and filters the other side's in place, each event moved to its item's
    /// clipped box, then restores each list's order.
    void SplitList(int axis, bool aboveFirst, const KdEventList& list, KdEventList& outFirst,
                   KdEventList& outOther);

    KdBuildSettings settings;
    const KdBoxList& itemBoxes;
    const KdItemList& items;
    int budgetPerItem;
    KdBuildNodeList& nodes;
    KdItemList& leafItems;

    std::unique_ptr<KdEvent[]> events;
    std::size_t axisCapacity = 0;
    /// Boxes of the items spanning the plane, cut to the child below and to the one above.
    std::vector<KdBox> clippedBelow;
    std::vector<KdBox> clippedAbove;
    std::vector<uint8_t> sides;
    /// Events whose position or type the clipping changed, per side; merged back in order.
    std::vector<KdEvent> movedBelow;
    std::vector<KdEvent> movedAbove;
    double rootArea = 0.0;
};

}  // namespace mesh::detail
