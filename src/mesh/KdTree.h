#pragma once

#include "foundation/Point3.h"

#include "platform/LargePages.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace mesh::detail {
struct KdBuildNode;

// The kd walk compares its plane distances with the interval's ends and chooses between
// them without branches. Where there is SSE2 the values sit in the low lane of a register,
// so that a comparison gives a mask the choice uses directly (a compiler asked to choose
// between two doubles often branches instead); elsewhere the same with the bits of doubles.
#if defined(__SSE2__)
using KdLane = __m128d;
inline KdLane KdLaneOf(double x) { return _mm_set_sd(x); }
inline double KdLaneValue(KdLane x) { return _mm_cvtsd_f64(x); }
inline KdLane KdLaneAdd(KdLane a, KdLane b) { return _mm_add_sd(a, b); }
inline KdLane KdLaneSub(KdLane a, KdLane b) { return _mm_sub_sd(a, b); }
/// All bits set where a < b, else clear.
inline KdLane KdLaneLess(KdLane a, KdLane b) { return _mm_cmplt_sd(a, b); }
/// All bits set where flag is true.
inline KdLane KdLaneMask(bool flag) {
    return _mm_castsi128_pd(_mm_cvtsi64_si128(-static_cast<int64_t>(flag)));
}
/// 1 where the mask is set, else 0.
inline int32_t KdLaneBit(KdLane mask) { return _mm_movemask_pd(mask) & 1; }
inline KdLane KdLaneOr(KdLane a, KdLane b) { return _mm_or_pd(a, b); }
inline KdLane KdLaneAnd(KdLane a, KdLane b) { return _mm_and_pd(a, b); }
/// ~a & b.
inline KdLane KdLaneAndNot(KdLane a, KdLane b) { return _mm_andnot_pd(a, b); }
/// ifSet where the mask is set, else ifClear.
inline KdLane KdLanePick(KdLane mask, KdLane ifSet, KdLane ifClear) {
    return _mm_or_pd(_mm_and_pd(mask, ifSet), _mm_andnot_pd(mask, ifClear));
}
#else
using KdLane = double;
inline KdLane KdLaneOf(double x) { return x; }
inline double KdLaneValue(KdLane x) { return x; }
inline KdLane KdLaneAdd(KdLane a, KdLane b) { return a + b; }
inline KdLane KdLaneSub(KdLane a, KdLane b) { return a - b; }
inline uint64_t KdLaneBits(KdLane x) {
    uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits;
}
inline KdLane KdLaneFromBits(uint64_t bits) {
    KdLane x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}
inline KdLane KdLaneMask(bool flag) { return KdLaneFromBits(flag ? ~uint64_t{0} : 0); }
inline KdLane KdLaneLess(KdLane a, KdLane b) { return KdLaneMask(a < b); }
inline int32_t KdLaneBit(KdLane mask) { return static_cast<int32_t>(KdLaneBits(mask) >> 63); }
inline KdLane KdLaneOr(KdLane a, KdLane b) { return KdLaneFromBits(KdLaneBits(a) | KdLaneBits(b)); }
inline KdLane KdLaneAnd(KdLane a, KdLane b) { return KdLaneFromBits(KdLaneBits(a) & KdLaneBits(b)); }
inline KdLane KdLaneAndNot(KdLane a, KdLane b) { return KdLaneFromBits(~KdLaneBits(a) & KdLaneBits(b)); }
inline KdLane KdLanePick(KdLane mask, KdLane ifSet, KdLane ifClear) {
    return KdLaneOr(KdLaneAnd(mask, ifSet), KdLaneAndNot(mask, ifClear));
}
#endif
}  // namespace mesh::detail

/// An axis-aligned box: the three minima first, then the three maxima (unlike the scene's
/// `BoundingBox`, which interleaves them).
struct KdBox {
    double lo[3] = {0.0, 0.0, 0.0};
    double hi[3] = {0.0, 0.0, 0.0};

    /// 2 (dx dy + dy dz + dz dx).
    double SurfaceArea() const;
    /// Raises each minimum and lowers each maximum to other's.
    void Intersect(const KdBox& other) {
        for (int k = 0; k < 3; ++k) {
            if (other.lo[k] > lo[k]) lo[k] = other.lo[k];
            if (other.hi[k] < hi[k]) hi[k] = other.hi[k];
        }
    }
    /// Lowers each minimum and raises each maximum to other's.
    void Union(const KdBox& other) {
        for (int k = 0; k < 3; ++k) {
            if (other.lo[k] < lo[k]) lo[k] = other.lo[k];
            if (other.hi[k] > hi[k]) hi[k] = other.hi[k];
        }
    }
    /// True when no minimum exceeds its maximum (a flat box is not empty).
    bool IsEmpty() const { return lo[0] > hi[0] || lo[1] > hi[1] || lo[2] > hi[2]; }
    /// True when all six values are finite numbers.
    bool IsFinite() const;

    /// Slab test of a ray given per axis as origin, sign of the direction (-1, 0, +1) and
    /// inverse direction component. A zero component needs the origin inside that slab.
    /// True when the ray's line meets the box; outEnter/outExit are the parameters where it
    /// enters and leaves, outEnterAxis/outExitAxis the axes that set them (-1 when only
    /// parallel slabs bound the interval, which is then the whole line).
    bool ClipRay(const double origin[3], const int signs[3], const double inverse[3], double& outEnter,
                 int& outEnterAxis, double& outExit, int& outExitAxis) const;
};

/// One node of the flat node array, 8 bytes so that eight share a cache line. The two
/// children of a split node lie side by side (below first), so a node stores one child
/// index; the nodes are grouped so that a node and the top levels of its subtree share a
/// cache line, and a ray descending a few levels reads one line. A split node keeps its
/// plane, a leaf a range of the tree's item list. Split planes are single-precision
/// values: the build rounds every box outwards to floats, so each plane it can choose is
/// one exactly.
struct KdNode {
    static constexpr uint32_t kLeaf = 3;
    static constexpr uint32_t kHasBelow = 4;
    static constexpr uint32_t kHasAbove = 8;
    static constexpr int kChildShift = 4;
    /// Largest child index the packed field holds.
    static constexpr uint32_t kMaxNodeIndex = (1u << (32 - kChildShift)) - 1;
    static constexpr int kCountShift = 2;

    union {
        float split;
        /// A leaf of one item holds the item itself here (one memory read less per
        /// leaf, and most leaves hold one); a longer leaf its first entry in the list.
        uint32_t firstItem;
    };
    /// Bits 0-1: kind (0, 1, 2 split across x, y, z; 3 leaf). A split node then has the
    /// flags above and, from bit 4, the index of its first child (the one below when it
    /// exists, the one above right after it); a leaf has its item count from bit 2.
    uint32_t bits;

    uint32_t Kind() const { return bits & 3u; }
    bool IsLeaf() const { return Kind() == kLeaf; }
    /// The split coordinate, read whatever the node holds: the walk works out a child's plane
    /// distance before it knows the child's kind and drops a leaf's. Copied bytewise, since a
    /// leaf last wrote `firstItem`.
    float SplitBits() const {
        float value;
        std::memcpy(&value, this, sizeof value);
        return value;
    }
    uint32_t ItemCount() const { return bits >> kCountShift; }
    /// Child on the side of smaller coordinates; -1 when that side is empty. (self, the
    /// node's own index, is not needed by this layout and kept for callers.)
    /// Both are worked out without a branch: a quarter of the split nodes have one child,
    /// too many to guess which.
    int32_t Below(int32_t /*self*/ = 0) const { return FirstChild() | (FlagBit(kHasBelow) - 1); }
    /// Child on the side of larger coordinates; -1 when that side is empty.
    int32_t Above(int32_t /*self*/ = 0) const {
        return (FirstChild() + FlagBit(kHasBelow)) | (FlagBit(kHasAbove) - 1);
    }
    /// 1 when the flag (a single bit) is set, else 0; arithmetic, so never a branch.
    int32_t FlagBit(uint32_t flag) const { return static_cast<int32_t>((bits & flag) / flag); }
    int32_t FirstChild() const { return static_cast<int32_t>(bits >> kChildShift); }

    static KdNode Leaf(uint32_t first, uint32_t count) {
        KdNode node;
        node.firstItem = first;
        node.bits = kLeaf | (count << kCountShift);
        return node;
    }
    static KdNode Split(uint32_t axis, float plane, bool hasBelow, bool hasAbove, uint32_t firstChild) {
        KdNode node;
        node.split = plane;
        node.bits = axis | (hasBelow ? kHasBelow : 0u) | (hasAbove ? kHasAbove : 0u) | (firstChild << kChildShift);
        return node;
    }
};
static_assert(sizeof(KdNode) == 8, "kd nodes are packed for the traversal loop");

/// How a build ended. Every outcome leaves a usable tree; only `Built` is the tree the
/// cost model asked for within the default event storage.
enum class [[nodiscard]] KdBuildResult{
    /// Built within the event storage.
    Built,
    /// The event storage overflowed; the tree was built again with more storage.
    BuiltWithLargerStorage,
    /// Storage could not be had; the tree is one leaf holding every item, so every
    /// ray tests every item (slow, but nothing is missed).
    SingleLeaf,
};

/// The build's own arrays, freed when it ends: large pages from 128 KB on, so that
/// building a tree of a few thousand items does not fault page by page either.
template <typename T>
using KdBuildAllocator = LargePageAllocator<T, kLargePageBlock / 8>;

/// Whether a traversal looks for the nearest accepted hit or stops at the first one.
enum class KdQuery { Nearest, AnyHit };

/// Where a leaf of one item keeps it: in the node (one memory read less per such leaf) or,
/// like every longer leaf, in the tree's item list, so that every leaf is a range of that
/// list and an owner may lay out data of its own in the list's order.
enum class KdLeafItems { InNodeWhenSingle, AllInList };

/// The box of item `item` of the owner `user`.
using KdBoxCallback = void (*)(const void* user, int32_t item, KdBox& outBox);
/// The part of item `item` inside `clip`: inOutBox holds on entry a box around the item's
/// part inside a cell that contains `clip` (the item's own box, or the box a previous clip
/// gave for the parent cell) and receives the box of the item's part inside `clip` (at
/// most the two boxes' common part; tighter when the callback knows the item's shape; an
/// answer from the item's own box cut to `clip` is looser but also right). False when
/// nothing is left.
using KdClipCallback = bool (*)(const void* user, int32_t item, const KdBox& clip, KdBox& inOutBox);

/// The parts of an item on the two sides of a split plane, as `KdSplitCallback` gives them.
struct KdSplitParts {
    KdBox below;
    KdBox above;
    /// False for a side that nothing of the item reaches.
    bool hasBelow = false;
    bool hasAbove = false;
};
/// The parts of item `item` inside `within` on either side of the plane where coordinate
/// `axis` equals `plane`: the clip callback's answers for `within` cut at the plane, with
/// `within` (a box around the item's part in a cell the plane crosses) as the entry box
/// of both, in one look at the item. Optional: a tree without it clips twice.
using KdSplitCallback = KdSplitParts (*)(const void* user, int32_t item, const KdBox& within, int axis,
                                         double plane);

/// A kd-tree over items the tree knows only through their boxes: split planes are chosen
/// by a surface-area cost model over sorted event lists (one sort per axis, then linear
/// passes per level), or for large trees over the items' bounds counted into bins (see
/// `kBinnedBuildFrom`). Built once; traversed by rays front to back without allocating.
/// One thread builds and uses a tree.
class KdTree {
public:
    /// Deepest node; a node at this depth is a leaf whatever its cost.
    static constexpr int kMaxDepth = 100;
    /// Trees of at least this many items are built from binned cost estimates with the
    /// binned build's own leaf costs, and stop splitting at leaves of a few groups (several
    /// times faster to build, and no slower to walk); smaller ones sweep sorted event lists
    /// exactly with the item cost set here. Both answer every ray alike.
    static constexpr int32_t kBinnedBuildFrom = 2048;
    /// Events a build may nest per item and axis beyond the two of the initial lists.
    static constexpr int kDefaultEventBudget = 6;

    KdTree();
    KdTree(const KdTree&) = delete;
    KdTree& operator=(const KdTree&) = delete;
    ~KdTree() = default;

    /// The owner handed to every callback and, optionally, a remap list: item i then
    /// stands for the owner's number remap[i] in traversal callbacks. The list is copied.
    void SetUser(const void* user, const int32_t* remap, int32_t count);
    /// The cost of every item for the exact build's cost model (8.0 in the system's trees).
    void SetItemCost(double cost) { itemCostValue = cost; }
    /// Nested event storage per item and axis; the default fits nearly every input, and a
    /// build that runs out retries with more.
    void SetEventBudget(int perItem) { eventBudget = perItem < 0 ? 0 : perItem; }
    /// Where the next build puts the items of single-item leaves.
    void SetLeafItems(KdLeafItems where) { leafItemsWhere = where; }
    /// With `KdLeafItems::AllInList`, the next build starts each leaf's range of the item
    /// list at a multiple of `entries` (1: leaf after leaf); the gaps between leaves hold
    /// -1. An owner that lays out data of its own in the list's order, `entries` to a
    /// group, then finds every leaf at the start of a group. Such an owner tests a leaf a
    /// group at a time, so the build of a large tree costs a leaf by its groups, not by
    /// its items, when `entries` is a power of two.
    void SetLeafListAlignment(uint32_t entries) { leafListAlignment = entries < 1 ? 1 : entries; }

    /// Builds the tree over items 0 .. count-1. Items whose box is empty or not finite
    /// are left out (no ray can hit them); boxes are widened to single precision and
    /// coordinates beyond its range are held at its largest value. When the event storage runs out the tree
    /// is built again with more; when even that fails it becomes one leaf of all items. The failure is
    /// written to standard error once per build and told by the result.
    /// splitCallback, when given, cuts the items a plane crosses in the builds of large trees.
    KdBuildResult Build(int32_t count, KdBoxCallback boxCallback, KdClipCallback clipCallback,
                        KdSplitCallback splitCallback = nullptr);
    /// Frees the nodes, the item lists and the remap list.
    void Clear();

    bool IsEmpty() const { return nodes.empty(); }
    int32_t ItemCount() const { return itemCount; }
    const KdBox& Bounds() const { return bounds; }
    const std::vector<KdNode>& Nodes() const { return nodes; }
    /// Item numbers of a leaf (already remapped); valid while the node is.
    const int32_t* LeafItems(const KdNode& leaf) const {
        // Signed and unsigned forms of one integer type may alias.
        if (leaf.ItemCount() == 1 && builtLeafItems == KdLeafItems::InNodeWhenSingle)
            return reinterpret_cast<const int32_t*>(&leaf.firstItem);
        return leafItems.data() + leaf.firstItem;
    }
    /// Every leaf's items, leaf after leaf (remapped). With `KdLeafItems::AllInList` a leaf
    /// holds the range starting at `LeafStart` of its `ItemCount` entries (the ranges may
    /// be apart, see `SetLeafListAlignment`).
    const std::vector<int32_t>& LeafItemList() const { return leafItems; }
    /// The position of a leaf's first item in `LeafItemList` (with `KdLeafItems::AllInList`).
    static uint32_t LeafStart(const KdNode& leaf) { return leaf.firstItem; }

    /// Walks the leaves the ray reaches, front to back. For every item of each leaf it
    /// calls hit(itemNumber, inOutDistance): inOutDistance holds the best distance so far
    /// (or `limit`, or the largest double); the callback returns true for a hit it
    /// accepts and writes its distance. Distances are multiples of the direction's length.
    /// hasLimit: hits beyond `limit` are not wanted. Nearest: the walk ends when every
    /// node left starts beyond the best hit; AnyHit: at the first accepted hit.
    /// Returns whether any hit was accepted. A ray that is not finite hits nothing.
    template <typename HitFn>
    bool Traverse(const Point3& origin, const Point3& direction, double limit, bool hasLimit, HitFn&& hit,
                  KdQuery query = KdQuery::Nearest) const;
    /// As `Traverse`, but calls hitLeaf(leaf, inOutDistance) once for each non-empty leaf
    /// reached, with the same distance rules; the callback tests the leaf's items itself
    /// (in list order, so that it answers as `Traverse` would) and returns true when it
    /// accepted a hit. AnyHit ends the walk at the first leaf that accepts one.
    template <typename LeafFn>
    bool TraverseLeaves(const Point3& origin, const Point3& direction, double limit, bool hasLimit,
                        LeafFn&& hitLeaf, KdQuery query = KdQuery::Nearest) const;

    /// Writes the tree's node, leaf and depth statistics to `out`.
    void PrintStatistics(std::FILE* out) const;

private:
    /// A node left for later: its index, bits and plane distance, and the interval the ray
    /// spends in it with the walk's slack applied.
    struct ToVisit {
        int32_t node;
        uint32_t bits;
        double t;
        double lo;
        double hi;
    };
    /// A pending entry is a sibling of a node on the current path, so the depth bounds it.
    static constexpr int kStackSize = kMaxDepth + 4;

    /// The build's arrays: large, written once, freed when the build ends.
    using BoxList = std::vector<KdBox, KdBuildAllocator<KdBox>>;
    using ItemList = std::vector<int32_t, KdBuildAllocator<int32_t>>;
    using BuildNodeList = std::vector<mesh::detail::KdBuildNode, KdBuildAllocator<mesh::detail::KdBuildNode>>;

    bool BuildWithBudget(KdClipCallback clipCallback, int budget, const BoxList& itemBoxes, const ItemList& kept,
                         BuildNodeList& built, ItemList& builtItems);
    void MakeSingleLeaf(const ItemList& kept);
    /// Turns the build's depth-first nodes and their item lists into the traversal layout:
    /// remapped items, a leaf of one item holding it in the node.
    void LayOut(const BuildNodeList& built, const ItemList& builtItems);
    /// The owner's number of the build's item `item`.
    int32_t Remapped(int32_t item) const {
        return item >= 0 && item < static_cast<int32_t>(remap.size()) ? remap[item] : item;
    }
    KdNode MakeLeafNode(const int32_t* items, uint32_t count);
    /// log2 of the items a ray tests at once in a leaf of the next build (0: one by one).
    int LeafGroupShift() const;

    int32_t itemCount = 0;
    const void* user = nullptr;
    std::vector<int32_t> remap;
    std::vector<KdNode> nodes;
    /// Every leaf's items, leaf after leaf.
    std::vector<int32_t> leafItems;
    KdBox bounds;
    /// The largest magnitude of the bounds' coordinates, which every ray's slack starts from.
    double boundsMagnitude = 0.0;
    double areaPenalty = 4e-6;
    double itemCostValue = 2.0;
    int eventBudget = kDefaultEventBudget;
    KdLeafItems leafItemsWhere = KdLeafItems::InNodeWhenSingle;
    uint32_t leafListAlignment = 1;
    /// Where the current tree keeps single items: a later SetLeafItems is for the next build.
    KdLeafItems builtLeafItems = KdLeafItems::InNodeWhenSingle;
};

inline bool KdBox::ClipRay(const double origin[3], const int signs[3], const double inverse[3], double& outEnter,
                    int& outEnterAxis, double& outExit, int& outExitAxis) const {
    namespace kd = mesh::detail;
    outEnter = -DBL_MAX;
    outExit = DBL_MAX;
    outEnterAxis = -1;
    outExitAxis = -1;
    kd::KdLane enter = kd::KdLaneOf(outEnter);
    kd::KdLane exit = kd::KdLaneOf(outExit);
    int enterAxis = -1, exitAxis = -1;
    for (int k = 0; k < 3; ++k) {
        if (signs[k] == 0) {
            if (origin[k] < lo[k] || origin[k] > hi[k]) return false;
            continue;
        }
        // Both planes' distances, the near and far one then picked by the direction's sign,
        // and the interval narrowed, without branches: which way a ray goes, and which slab
        // it enters last, are as good as random from ray to ray.
        const kd::KdLane towardsHi = kd::KdLaneMask(signs[k] > 0);
        const kd::KdLane atLo = kd::KdLaneOf((lo[k] - origin[k]) * inverse[k]);
        const kd::KdLane atHi = kd::KdLaneOf((hi[k] - origin[k]) * inverse[k]);
        const kd::KdLane tNear = kd::KdLanePick(towardsHi, atLo, atHi);
        const kd::KdLane tFar = kd::KdLanePick(towardsHi, atHi, atLo);
        const kd::KdLane later = kd::KdLaneLess(enter, tNear);
        const kd::KdLane sooner = kd::KdLaneLess(tFar, exit);
        const int32_t laterFlag = -static_cast<int32_t>(kd::KdLaneValue(enter) < kd::KdLaneValue(tNear));
        const int32_t soonerFlag = -static_cast<int32_t>(kd::KdLaneValue(tFar) < kd::KdLaneValue(exit));
        enterAxis ^= (enterAxis ^ k) & laterFlag;
        exitAxis ^= (exitAxis ^ k) & soonerFlag;
        enter = kd::KdLanePick(later, tNear, enter);
        exit = kd::KdLanePick(sooner, tFar, exit);
    }
    outEnter = kd::KdLaneValue(enter);
    outExit = kd::KdLaneValue(exit);
    outEnterAxis = enterAxis;
    outExitAxis = exitAxis;
    // A ray through an edge or corner of the box enters and leaves at one distance, which
    // the two rounded quotients may put in either order (each is within three roundings):
    // it touches the box.
    if (outExit < outEnter && outEnter - outExit <= 8.0 * DBL_EPSILON * std::fabs(outEnter)) outExit = outEnter;
    return !(outExit < outEnter);
}

// Inlined into each caller, so the callback's captures stay in registers instead of being
// read through the closure at every item.
template <typename HitFn>
inline __attribute__((always_inline)) bool KdTree::Traverse(const Point3& origin, const Point3& direction,
                                                            double limit, bool hasLimit, HitFn&& hit,
                                                            KdQuery query) const {
    auto hitLeaf = [&](const KdNode& leaf, double& inOutDistance) {
        const int32_t* items = LeafItems(leaf);
        const uint32_t count = leaf.ItemCount();
        bool accepted = false;
        for (uint32_t i = 0; i < count; ++i) {
            // A callback that rejects an item may have written its distance anyway.
            double distance = inOutDistance;
            if (!hit(items[i], distance)) continue;
            inOutDistance = distance;
            accepted = true;
            if (query == KdQuery::AnyHit) break;
        }
        return accepted;
    };
    return TraverseLeaves(origin, direction, limit, hasLimit, hitLeaf, query);
}

template <typename LeafFn>
inline __attribute__((always_inline)) bool KdTree::TraverseLeaves(const Point3& origin, const Point3& direction,
                                                                  double limit, bool hasLimit, LeafFn&& hitLeaf,
                                                                  KdQuery query) const {
    if (nodes.empty()) return false;
    // Indexed by a node's kind: the fourth entries, for leaves, make their plane distance
    // a harmless value that is never used.
    const double o[4] = {origin.x, origin.y, origin.z, 0.0};
    const double d[3] = {direction.x, direction.y, direction.z};
    int signs[3];
    double inverse[4] = {0.0, 0.0, 0.0, 0.0};
    // 1 where the ray goes towards smaller coordinates: the child above is the near one
    // (picked without a branch).
    int32_t nearIsAbove[3];
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(o[k]) || !std::isfinite(d[k])) return false;
        // Worked out without a branch on the sign, which is as good as random from ray to
        // ray; a zero component is rare.
        signs[k] = static_cast<int>(d[k] > 0.0) - static_cast<int>(d[k] < 0.0);
        inverse[k] = signs[k] != 0 ? 1.0 / d[k] : 0.0;
        nearIsAbove[k] = static_cast<int32_t>(d[k] < 0.0);
    }
    // The plane distances below and the caller's own face test round differently: a face
    // touching a cell at a vertex on a split plane, or hit exactly at the limit, may have a
    // distance a few ulps of the coordinates outside the cell's interval. Every comparison
    // of a distance with an interval end therefore allows this slack, so a cell that may
    // hold the answer is always visited; the face test alone decides the hits. A distance
    // is at most the coordinates' size over the direction's largest component.
    double scale = boundsMagnitude, reach = 0.0;
    for (int k = 0; k < 3; ++k) {
        scale = std::max(scale, std::fabs(o[k]));
        reach = std::max(reach, std::fabs(d[k]));
    }
    const double slack = reach > 0.0 ? 1024.0 * DBL_EPSILON * (scale / reach) : 0.0;
    double tEnter, tExit;
    int enterAxis, exitAxis;
    if (!bounds.ClipRay(o, signs, inverse, tEnter, enterAxis, tExit, exitAxis) || tExit < -slack) return false;
    double tMin = tEnter > 0.0 ? tEnter : 0.0;
    double tMax = tExit;
    if (hasLimit && limit < tMax) {
        tMax = limit;
        if (limit < tMin - slack) return false;
    }

    double best = limit;
    bool haveBest = hasLimit;
    bool anyHit = false;
    bool ambiguous = false;
    ToVisit stack[kStackSize];
    int top = 0;
    const KdNode* nodeArray = nodes.data();
    // The distance along the ray to the plane of the split node at the index, whose kind is
    // given (a leaf's distance is a harmless value that is never used).
    auto planeDistance = [&](int32_t index, uint32_t kind) {
        return (static_cast<double>(nodeArray[index].SplitBits()) - o[kind]) * inverse[kind];
    };
    // Which side a ray takes is as good as random from node to node, so the walk decides
    // without branches (a mispredicted one costs more than the whole decision). So that a
    // decision need not wait for the next node's memory and arithmetic, a node's children
    // are read and their plane distances worked out while the node itself is decided: the
    // decision then picks the near or the far child's index, bits and distance by one
    // comparison of the plane with the interval's start. The interval's ends are held with
    // the slack applied (lo = tMin - slack, hi = tMax + slack). A pushed sibling keeps its
    // bits and distance, so a pop reads nothing of the tree.
    namespace kd = mesh::detail;
    const kd::KdLane slackLane = kd::KdLaneOf(slack);
    int32_t current = 0;
    uint32_t bits = nodeArray[0].bits;
    kd::KdLane t = kd::KdLaneOf(planeDistance(0, bits & 3u));
    kd::KdLane lo = kd::KdLaneOf(tMin - slack);
    kd::KdLane hi = kd::KdLaneOf(tMax + slack);

    for (;;) {
        const uint32_t axis = bits & 3u;
        if (axis == KdNode::kLeaf) {
            double distance = haveBest ? best : DBL_MAX;
            // The callback gets the tree's own node, which outlives the walk.
            if ((bits >> KdNode::kCountShift) > 0 && hitLeaf(nodeArray[current], distance)) {
                best = distance;
                haveBest = true;
                anyHit = true;
                if (query == KdQuery::AnyHit) return true;
            }
        } else {
            // The children lie side by side, the one below first (a split node has at
            // least one).
            const int32_t first = static_cast<int32_t>(bits >> KdNode::kChildShift);
            const int32_t hasBelow = static_cast<int32_t>(bits >> 2) & 1;
            const int32_t hasAbove = static_cast<int32_t>(bits >> 3) & 1;
            assert((hasBelow | hasAbove) && "a split node has a child");
            const int32_t pair = hasBelow & hasAbove;
            bool advance;
            if (signs[axis] == 0) {
                // A ray inside the plane belongs to both sides; the sibling gets the same
                // interval, which breaks the front-to-back order of the stack.
                const double split = static_cast<double>(nodeArray[current].split);
                const double start = o[axis];
                int32_t goAbove = start > split ? 1 : 0;
                if (start == split) {
                    goAbove = hasBelow ^ 1;
                    if (pair) {
                        assert(top < kStackSize && "kd traversal stack bounded by the depth");
                        const uint32_t aboveBits = nodeArray[first + 1].bits;
                        stack[top++] = {first + 1, aboveBits, planeDistance(first + 1, aboveBits & 3u),
                                        kd::KdLaneValue(lo), kd::KdLaneValue(hi)};
                        ambiguous = true;
                    }
                }
                advance = (goAbove ? hasAbove : hasBelow) != 0;
                current = first + (goAbove & pair);
                bits = nodeArray[current].bits;
                t = kd::KdLaneOf(planeDistance(current, bits & 3u));
            } else {
                // The near child, or the only child when there is no near one, and the far
                // one (the same when there is one child); worked out from the node alone.
                const int32_t nearAbove = nearIsAbove[axis];
                const int32_t nearExists = hasBelow ^ ((hasBelow ^ hasAbove) & nearAbove);
                const int32_t farExists = hasBelow ^ hasAbove ^ nearExists;
                const int32_t nearIndex = first + (pair & nearAbove);
                const int32_t farIndex = first + (pair & (nearAbove ^ 1));
                const uint32_t nearBits = nodeArray[nearIndex].bits;
                const uint32_t farBits = nodeArray[farIndex].bits;
                // Both children's own children are asked for now, a step before the walk
                // may need them (of a leaf, a node near the root: harmless).
                __builtin_prefetch(nodeArray + (nearBits >> KdNode::kChildShift));
                __builtin_prefetch(nodeArray + (farBits >> KdNode::kChildShift));
                const double nearT = planeDistance(nearIndex, nearBits & 3u);
                const double farT = planeDistance(farIndex, farBits & 3u);
                // The far child alone when the plane lies before the interval, the near
                // one alone when after it; else the near one up to the plane with the far
                // one pushed, or the far one from the plane when there is no near child.
                const kd::KdLane farOnly = kd::KdLaneLess(t, lo);
                const kd::KdLane both =
                    kd::KdLaneAndNot(kd::KdLaneOr(farOnly, kd::KdLaneLess(hi, t)), kd::KdLaneMask(true));
                const int32_t farOnlyBit = kd::KdLaneBit(farOnly);
                const int32_t bothBit = kd::KdLaneBit(both);
                const int32_t farOnlyFlag = -farOnlyBit;
                // Between the two ends there is always a child to go to.
                advance = ((farOnlyBit & farExists) | (~farOnlyBit & (bothBit | nearExists))) != 0;
                // Written always, kept only when pushed.
                assert(top < kStackSize && "kd traversal stack bounded by the depth");
                const kd::KdLane fromPlane = kd::KdLaneSub(t, slackLane);
                stack[top] = {farIndex, farBits, farT, kd::KdLaneValue(fromPlane), kd::KdLaneValue(hi)};
                top += bothBit & pair;
                const kd::KdLane nearMask = kd::KdLaneMask(nearExists != 0);
                hi = kd::KdLanePick(kd::KdLaneAnd(both, nearMask), kd::KdLaneAdd(t, slackLane), hi);
                lo = kd::KdLanePick(kd::KdLaneAndNot(nearMask, both), fromPlane, lo);
                current = nearIndex ^ ((nearIndex ^ farIndex) & farOnlyFlag);
                bits = nearBits ^ ((nearBits ^ farBits) & static_cast<uint32_t>(farOnlyFlag));
                t = kd::KdLanePick(farOnly, kd::KdLaneOf(farT), kd::KdLaneOf(nearT));
            }
            if (advance) continue;
        }
        if (top == 0) break;
        const ToVisit& entry = stack[--top];
        if (haveBest && best < entry.lo) {
            // Entries lie front to back on the stack, so nothing left can beat the best hit
            // - unless a ray in a split plane pushed a sibling with an earlier interval:
            // then only this entry is skipped.
            if (!ambiguous) break;
            continue;
        }
        current = entry.node;
        bits = entry.bits;
        t = kd::KdLaneOf(entry.t);
        lo = kd::KdLaneOf(entry.lo);
        hi = kd::KdLaneOf(entry.hi);
    }
    return anyHit;
}
