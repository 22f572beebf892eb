#include "mesh/internal/KdBinnedBuild.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstddef>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif

namespace mesh::detail {

/// The cost of testing an item against a ray, in traversal steps, as this tree's walk and
/// the system's triangle tests measure: more makes deeper trees that rays walk slower.
static constexpr double kItemCost = 2.0;
/// The costs of a leaf tested a group of items at a time, in traversal steps, as the
/// system's four-lane triangle test measures: reaching a leaf that holds anything costs
/// about a step (the call, the first read of its triangles, the guess of its loop's end),
/// and each group after that less than half of one, since a leaf's groups lie in one run
/// of memory that is read ahead and tested one group while the next arrives. A leaf costs
/// its groups, so that planes are chosen, and nodes split, only where they spare rays
/// whole groups; the cost of reaching it keeps rays from visiting many small leaves.
static constexpr double kLeafVisitCost = 1.0;
static constexpr double kGroupCost = 0.4;

// Inline: the sweeps ask it for every plane they cost (out of line it was a fortieth of
// the build).
inline double KdBinnedBuilder::LeafCost(uint32_t count) const {
    if (settings.leafGroupShift == 0) return kItemCost * count;
    if (count == 0) return 0.0;
    const uint32_t groups = (count >> settings.leafGroupShift) +
                            ((count & ((1u << settings.leafGroupShift) - 1)) != 0 ? 1u : 0u);
    return kLeafVisitCost + kGroupCost * groups;
}
/// The deepest node of a tree of n items: kDepthBase + kDepthPerDoubling log2(n), at most
/// the tree's own limit. Deeper nodes only add traversal steps to rays that reach them.
static constexpr double kDepthBase = 8.0;
static constexpr double kDepthPerDoubling = 1.3;

KdBinnedBuilder::KdBinnedBuilder(const KdBuildSettings& buildSettings, RefList& itemRefs,
                                 KdBuildNodeList& outNodes, KdItemList& outLeafItems)
    : settings(buildSettings), nodes(outNodes), leafItems(outLeafItems) {
    refs.swap(itemRefs);
}

void KdBinnedBuilder::Run(const KdBox& rootBox) {
    const std::size_t itemCount = refs.size();
    rootArea = rootBox.SurfaceArea();
    const double n = static_cast<double>(std::max<std::size_t>(itemCount, 1));
    maxDepth = std::min(settings.maxDepth, static_cast<int>(kDepthBase + kDepthPerDoubling * std::log2(n)));
    refs.reserve(ListCapacity(itemCount));
    aboveScratch.clear();
    aboveScratch.reserve(itemCount);
    nodes.clear();
    leafItems.clear();
    nodes.reserve(6 * itemCount);
    leafItems.reserve(7 * itemCount);
    nodes.push_back(KdBuildNode{});
    BuildNode(0, 0, rootBox, 0);
}

void KdBinnedBuilder::MakeLeaf(int32_t node, std::size_t first) {
    KdBuildNode& leaf = nodes[node];
    leaf.kind = KdNode::kLeaf;
    leaf.firstItem = static_cast<uint32_t>(leafItems.size());
    leaf.itemCount = static_cast<uint32_t>(refs.size() - first);
    for (std::size_t i = first; i < refs.size(); ++i) leafItems.push_back(static_cast<int32_t>(refs[i].item));
    refs.resize(first);
}

#if defined(__SSE2__)
/// The floats next outwards of the two doubles of `values`, in the two low lanes, as
/// FloatBelow gives them for the lanes set in `down` and FloatAbove for the others.
static __m128 RoundPairOutward(__m128d values, __m128d down) {
    const __m128 nearest = _mm_cvtpd_ps(values);
    const __m128d back = _mm_cvtps_pd(nearest);
    // A step where the nearest float lies on the wrong side of the value.
    const __m128d wrong = _mm_or_pd(_mm_and_pd(down, _mm_cmpgt_pd(back, values)),
                                    _mm_andnot_pd(down, _mm_cmplt_pd(back, values)));
    // The 64-bit masks as 32-bit ones in the two low lanes.
    const __m128i step = _mm_shuffle_epi32(_mm_castpd_si128(wrong), _MM_SHUFFLE(3, 3, 2, 0));
    const __m128i signBit = _mm_set1_epi32(INT32_MIN);
    const __m128i one = _mm_set1_epi32(1);
    const __m128i towards =
        _mm_and_si128(_mm_shuffle_epi32(_mm_castpd_si128(down), _MM_SHUFFLE(3, 3, 2, 0)), signBit);
    const __m128i bits = _mm_castps_si128(nearest);
    const __m128i magnitude = _mm_andnot_si128(signBit, bits);
    // A float on the side the step goes to, or a zero, grows away from zero with its bit
    // pattern; the others shrink towards it (see FloatBelow).
    const __m128i grows = _mm_or_si128(_mm_cmpeq_epi32(_mm_and_si128(bits, signBit), towards),
                                       _mm_cmpeq_epi32(magnitude, _mm_setzero_si128()));
    const __m128i grown = _mm_add_epi32(_mm_or_si128(magnitude, towards), one);
    const __m128i shrunk = _mm_sub_epi32(bits, one);
    const __m128i stepped = _mm_or_si128(_mm_and_si128(grows, grown), _mm_andnot_si128(grows, shrunk));
    return _mm_castsi128_ps(_mm_or_si128(_mm_and_si128(step, stepped), _mm_andnot_si128(step, bits)));
}
#endif

/// The box of an item's part inside `cell` as a reference's bounds: cut to the cell, then
/// widened to floats (the cell's bounds are floats, so the widening never leaves it). False
/// when nothing is left but an edge or a corner: touching the cell there is not being in it.
static bool PartInCell(const KdBox& box, const KdBox& cell, KdBinnedBuilder::Ref& out) {
#if defined(__SSE2__)
    static_assert(offsetof(KdBinnedBuilder::Ref, hi) == 3 * sizeof(float),
                  "the bounds are six floats in a row");
    float* const outBounds = out.lo;
    // The six values as three pairs, (lo0, lo1), (lo2, hi0), (hi1, hi2), each worked out
    // as the loop below does: it runs for both parts of every item a plane crosses.
    const __m128d lows = _mm_max_pd(_mm_loadu_pd(cell.lo), _mm_loadu_pd(box.lo));
    const __m128d cellMiddle = _mm_loadu_pd(cell.lo + 2);
    const __m128d boxMiddle = _mm_loadu_pd(box.lo + 2);
    const __m128d middle = _mm_move_sd(_mm_min_pd(cellMiddle, boxMiddle), _mm_max_pd(cellMiddle, boxMiddle));
    const __m128d highs = _mm_min_pd(_mm_loadu_pd(cell.hi + 1), _mm_loadu_pd(box.hi + 1));
    const __m128d firstHighs = _mm_shuffle_pd(middle, highs, 1);
    const int apart = _mm_movemask_pd(_mm_cmpnle_pd(lows, firstHighs)) |
                      (_mm_movemask_pd(_mm_cmpnle_sd(middle, _mm_unpackhi_pd(highs, highs))) & 1);
    const __m128d allDown = _mm_castsi128_pd(_mm_set1_epi32(-1));
    const __m128d firstDown = _mm_castsi128_pd(_mm_set_epi32(0, 0, -1, -1));
    const __m128 first = _mm_movelh_ps(RoundPairOutward(lows, allDown), RoundPairOutward(middle, firstDown));
    const __m128 last = RoundPairOutward(highs, _mm_setzero_pd());
    _mm_storeu_ps(outBounds, first);
    _mm_storel_pi(reinterpret_cast<__m64*>(outBounds + 4), last);
    // (hi0, hi0, hi1, hi2) against (lo0, lo0, lo1, lo2): lanes 1 to 3 tell the solid axes.
    const __m128 maxima = _mm_shuffle_ps(first, last, _MM_SHUFFLE(1, 0, 3, 3));
    const __m128 minima = _mm_shuffle_ps(first, first, _MM_SHUFFLE(2, 1, 0, 0));
    const int solid = (_mm_movemask_ps(_mm_cmpgt_ps(maxima, minima)) >> 1) & 7;
    return apart == 0 && (solid & (solid - 1)) != 0;
#else
    int flatAxes = 0;
    bool apart = false;
    for (int k = 0; k < 3; ++k) {
        const double lo = std::max(box.lo[k], cell.lo[k]);
        const double hi = std::min(box.hi[k], cell.hi[k]);
        apart |= !(lo <= hi);
        // Clamped, so that the conversions below always see a value in the float range
        // (the answer is dropped when the bounds were apart or not numbers).
        const float down = FloatBelow(apart ? cell.lo[k] : lo);
        const float up = FloatAbove(apart ? cell.hi[k] : hi);
        flatAxes += up > down ? 0 : 1;
        out.lo[k] = down;
        out.hi[k] = up;
    }
    return !apart && flatAxes < 2;
#endif
}

KdBinnedBuilder::CutParts KdBinnedBuilder::CutRef(const Ref& ref, int axis, const KdBox& boxBelow,
                                                  const KdBox& boxAbove) const {
    const auto item = static_cast<int32_t>(ref.item);
    KdBox within;
#if defined(__SSE2__)
    // Written two values at a time: the callbacks copy the box in such pairs, and a pair
    // read from two separate stores waits until they reach the cache.
    static_assert(sizeof(KdBox) == 6 * sizeof(double) && offsetof(KdBox, hi) == 3 * sizeof(double),
                  "a box is six doubles, minima first");
    const __m128 bounds = _mm_loadu_ps(ref.lo);
    const __m128 lastTwo = _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(ref.hi + 1)));
    _mm_storeu_pd(within.lo, _mm_cvtps_pd(bounds));
    _mm_storeu_pd(within.lo + 2, _mm_cvtps_pd(_mm_movehl_ps(bounds, bounds)));
    _mm_storeu_pd(within.hi + 1, _mm_cvtps_pd(lastTwo));
#else
    for (int k = 0; k < 3; ++k) {
        within.lo[k] = ref.lo[k];
        within.hi[k] = ref.hi[k];
    }
#endif
    CutParts parts;
    parts.below.item = ref.item;
    parts.above.item = ref.item;
    if (settings.split != nullptr) {
        // The reference lies inside the node's cell, so its part in a child's cell is its
        // part on that side of the plane.
        const KdSplitParts split = settings.split(settings.user, item, within, axis, boxBelow.hi[axis]);
        parts.hasBelow = split.hasBelow && PartInCell(split.below, boxBelow, parts.below);
        parts.hasAbove = split.hasAbove && PartInCell(split.above, boxAbove, parts.above);
        return parts;
    }
    KdBox box = within;
    parts.hasBelow =
        settings.clip(settings.user, item, boxBelow, box) && PartInCell(box, boxBelow, parts.below);
    box = within;
    parts.hasAbove =
        settings.clip(settings.user, item, boxAbove, box) && PartInCell(box, boxAbove, parts.above);
    return parts;
}

namespace {
/// The surface-area cost of planes across one axis of a node, the estimate the exact
/// sweep makes, from the item counts on each side.
struct PlaneCost {
    double lo = 0.0;
    double length = 0.0;
    double inverseLength = 0.0;
    double sideFactor = 0.0;
    double crossSection = 0.0;
    double inverseArea = 0.0;

    bool Set(int axis, const KdBox& box) {
        lo = box.lo[axis];
        length = box.hi[axis] - lo;
        if (!(length > 0.0)) return false;
        inverseLength = 1.0 / length;
        const int a1 = (axis + 1) % 3;
        const int a2 = (axis + 2) % 3;
        const double e1 = box.hi[a1] - box.lo[a1];
        const double e2 = box.hi[a2] - box.lo[a2];
        sideFactor = 2.0 * length * (e1 + e2);
        crossSection = e1 * e2;
        const double area = 2.0 * crossSection + sideFactor;
        if (!(area > 0.0)) return false;
        inverseArea = 1.0 / area;
        return true;
    }
    /// The cost of the plane at `position` with children whose leaves would cost costBelow
    /// and costAbove.
    double Of(double position, double costBelow, double costAbove) const {
        const double c = (position - lo) * inverseLength;
        return 1.0 + ((sideFactor * c + 2.0 * crossSection) * costBelow +
                      (sideFactor * (1.0 - c) + 2.0 * crossSection) * costAbove) *
                         inverseArea;
    }
};
}  // namespace

void KdBinnedBuilder::BinAxes(const KdBox& box, const Ref* list, std::size_t count, double& inOutBest,
                              KdSplit& outSplit) {
    // One pass over the items fills the bins of all three axes.
    const int bins = count < static_cast<std::size_t>(kBinsPerAxis) ? kSmallBins : kBinsPerAxis;
    float lo[3];
    float binScale[3];
    for (int k = 0; k < 3; ++k) {
        const double length = box.hi[k] - box.lo[k];
        lo[k] = static_cast<float>(box.lo[k]);
        const auto scale = static_cast<float>(bins / length);
        binScale[k] = length > 0.0 && std::isfinite(scale) ? scale : 0.0f;
    }
    // Written so that a NaN lands in the first bin: casting one to int is undefined.
    const auto binOf = [bins](float offset) {
        return offset > 0.0f ? (offset < static_cast<float>(bins - 1) ? static_cast<int>(offset) : bins - 1) : 0;
    };
    float tightLo[3] = {FLT_MAX, FLT_MAX, FLT_MAX};
    float tightHi[3] = {-FLT_MAX, -FLT_MAX, -FLT_MAX};
#if defined(__SSE2__)
    // The three axes at once, lane by lane the same arithmetic as binOf below: max with 0
    // first (a NaN gives 0, as there), then min with the last bin, then truncation. The
    // fourth lane reads the next field of the record and is never used.
    static_assert(offsetof(Ref, hi) == 3 * sizeof(float) && sizeof(Ref) >= 7 * sizeof(float),
                  "a reference's bounds are read four floats at a time");
    (void)binOf;
    const __m128 nodeLo = _mm_setr_ps(lo[0], lo[1], lo[2], 0.0f);
    const __m128 scale = _mm_setr_ps(binScale[0], binScale[1], binScale[2], 0.0f);
    const __m128 zero = _mm_setzero_ps();
    const __m128 lastBin = _mm_set1_ps(static_cast<float>(bins - 1));
    __m128 lows = _mm_set1_ps(FLT_MAX);
    __m128 highs = _mm_set1_ps(-FLT_MAX);
    alignas(16) int32_t startBin[4];
    alignas(16) int32_t endBin[4];
    for (std::size_t i = 0; i < count; ++i) {
        const float* bounds = list[i].lo;
        const __m128 a = _mm_loadu_ps(bounds);
        const __m128 b = _mm_loadu_ps(bounds + 3);
        lows = _mm_min_ps(a, lows);
        highs = _mm_max_ps(b, highs);
        const __m128 startOffset = _mm_mul_ps(_mm_sub_ps(a, nodeLo), scale);
        const __m128 endOffset = _mm_mul_ps(_mm_sub_ps(b, nodeLo), scale);
        _mm_store_si128(reinterpret_cast<__m128i*>(startBin),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(startOffset, zero), lastBin)));
        _mm_store_si128(reinterpret_cast<__m128i*>(endBin),
                        _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(endOffset, zero), lastBin)));
        for (int k = 0; k < 3; ++k) {
            ++binStarts[k][startBin[k]];
            ++binEnds[k][endBin[k]];
        }
    }
    alignas(16) float lowLanes[4];
    alignas(16) float highLanes[4];
    _mm_store_ps(lowLanes, lows);
    _mm_store_ps(highLanes, highs);
    for (int k = 0; k < 3; ++k) {
        tightLo[k] = lowLanes[k];
        tightHi[k] = highLanes[k];
    }
#else
    for (std::size_t i = 0; i < count; ++i) {
        const Ref& ref = list[i];
        for (int k = 0; k < 3; ++k) {
            const float a = ref.lo[k];
            const float b = ref.hi[k];
            tightLo[k] = std::min(tightLo[k], a);
            tightHi[k] = std::max(tightHi[k], b);
            ++binStarts[k][binOf((a - lo[k]) * binScale[k])];
            ++binEnds[k][binOf((b - lo[k]) * binScale[k])];
        }
    }
#endif
    const auto n = static_cast<uint32_t>(count);
    for (int axis = 0; axis < 3; ++axis) {
        uint32_t* const starts = binStarts[axis];
        uint32_t* const ends = binEnds[axis];
        PlaneCost plane;
        if (!plane.Set(axis, box)) {
            std::fill_n(starts, bins, 0u);
            std::fill_n(ends, bins, 0u);
            continue;
        }
        const double axisLo = box.lo[axis];
        const double axisHi = box.hi[axis];
        auto consider = [&](double position, uint32_t countBelow, uint32_t countAbove) {
            if (!(position > axisLo && position < axisHi)) return;
            const double costBelow = LeafCost(countBelow);
            const double costAbove = LeafCost(countAbove);
            const double splitCost = plane.Of(position, costBelow, costAbove);
            if (!(splitCost < inOutBest)) return;
            inOutBest = splitCost;
            outSplit.axis = axis;
            outSplit.position = position;
            outSplit.countBelow = countBelow;
            outSplit.countAbove = countAbove;
            outSplit.costBelow = costBelow;
            outSplit.costAbove = costAbove;
        };
        // Planes at the items' outer bounds cut the node's empty space away exactly.
        consider(tightLo[axis], 0, n);
        // The planes between bins are compared by the variable part of their cost, the
        // area below times the cost of the items below plus the area above times the cost
        // of the items above; the plane i bins up has i / bins of the node below it, so
        // the areas step evenly. Only the best of them is costed in full.
        const double areaStep = plane.sideFactor / bins;
        const double bothCaps = 2.0 * plane.crossSection;
        double bestVariable = (inOutBest - 1.0) / plane.inverseArea;
        int bestBin = 0;
        uint32_t bestBelow = 0, bestAbove = 0;
        uint32_t startedBelow = 0;
        uint32_t endedBelow = 0;
        for (int i = 1; i < bins; ++i) {
            startedBelow += starts[i - 1];
            endedBelow += ends[i - 1];
            // The bins are emptied as they are read, ready for the next node: clearing them
            // before the count took string stores whose start cost more than a small node's
            // whole count.
            starts[i - 1] = 0;
            ends[i - 1] = 0;
            const double areaBelow = bothCaps + areaStep * i;
            const double areaAbove = bothCaps + plane.sideFactor - areaStep * i;
            const uint32_t countAbove = n - endedBelow;
            const double variable = areaBelow * LeafCost(startedBelow) + areaAbove * LeafCost(countAbove);
            // Chosen without a branch: where the costs stop falling differs from node to
            // node, so a branch would guess wrong there on every axis.
            const bool better = variable < bestVariable;
            bestVariable = better ? variable : bestVariable;
            bestBin = better ? i : bestBin;
            bestBelow = better ? startedBelow : bestBelow;
            bestAbove = better ? countAbove : bestAbove;
        }
        starts[bins - 1] = 0;
        ends[bins - 1] = 0;
        // Planes are floats, as every plane of the tree.
        if (bestBin > 0) consider(static_cast<float>(axisLo + plane.length / bins * bestBin), bestBelow, bestAbove);
        consider(tightHi[axis], n, 0);
    }
}

std::size_t KdBinnedBuilder::Partition(const KdSplit& split, const KdBox& box, const KdBox& boxBelow,
                                       const KdBox& boxAbove, std::size_t first, std::size_t& outBelowCount) {
    const int axis = split.axis;
    const auto plane = static_cast<float>(split.position);
    // Items lying in the plane go to the smaller half of the node, as the sweep counts them.
    const bool planarBelow = split.position <= 0.5 * (box.lo[axis] + box.hi[axis]);
    const std::size_t end = refs.size();
    const std::size_t count = end - first;
    // The items below are written behind the node's list and the items above into the
    // scratch list, each list sized first for every item going its way: the loop stores
    // each item to both and advances only the lists it belongs to, so the side an item
    // takes costs no branch (the sides are about as predictable as coin tosses).
    refs.resize(end + count);
    aboveScratch.resize(count);
    Ref* const data = refs.data();
    Ref* below = data + end;
    Ref* above = aboveScratch.data();
    for (std::size_t i = first; i < end; ++i) {
        const Ref& ref = data[i];
        const float a = ref.lo[axis];
        const float b = ref.hi[axis];
        if (a < plane && b > plane) {
            const CutParts parts = CutRef(ref, axis, boxBelow, boxAbove);
            if (parts.hasBelow) *below++ = parts.below;
            if (parts.hasAbove) *above++ = parts.above;
            continue;
        }
        const bool inPlane = a == b && a == plane;
        const bool goesBelow = inPlane ? planarBelow : b <= plane;
        // Copied straight from the list: a copy of the record on the stack was read back
        // in pieces that straddled its two stores, which stalled every item.
        std::memcpy(below, &ref, sizeof(Ref));
        std::memcpy(above, &ref, sizeof(Ref));
        below += goesBelow ? 1 : 0;
        above += goesBelow ? 0 : 1;
    }
    // [first, end) becomes the list above followed by the list below; the list below moves
    // down to make room, which never overlaps it wrongly (the list above is at most as long
    // as the node's).
    const auto belowCount = static_cast<std::size_t>(below - (data + end));
    const auto aboveCount = static_cast<std::size_t>(above - aboveScratch.data());
    outBelowCount = belowCount;
    // Nothing on either side: the node's list stays as it is.
    if (belowCount == 0 && aboveCount == 0) {
        refs.resize(end);
        return 0;
    }
    if (belowCount > 0) std::memmove(data + first + aboveCount, data + end, belowCount * sizeof(Ref));
    if (aboveCount > 0) std::memcpy(data + first, aboveScratch.data(), aboveCount * sizeof(Ref));
    refs.resize(first + aboveCount + belowCount);
    return aboveCount;
}

void KdBinnedBuilder::BuildNode(int depth, int32_t node, const KdBox& box, std::size_t first) {
    const std::size_t count = refs.size() - first;
    const double cost = LeafCost(static_cast<uint32_t>(count));
    const double area = box.SurfaceArea();
    const double threshold = area > 0.0 ? cost - (rootArea / area) * settings.areaPenalty : 0.0;
    // The packed child index bounds the node count; past it the tree simply stops splitting.
    if (count <= kLeafItems || !(threshold > kLeafThreshold) || depth >= maxDepth ||
        nodes.size() + 2 > kMaxBuildNodes) {
        MakeLeaf(node, first);
        return;
    }
    double best = threshold;
    KdSplit split;
    BinAxes(box, refs.data() + first, count, best, split);
    if (split.axis < 0) {
        MakeLeaf(node, first);
        return;
    }

    const int axis = split.axis;
    const auto plane = static_cast<float>(split.position);
    assert(static_cast<double>(plane) == split.position && "planes are floats");
    KdBox boxBelow = box;
    boxBelow.hi[axis] = split.position;
    KdBox boxAbove = box;
    boxAbove.lo[axis] = split.position;
    std::size_t belowCount = 0;
    const std::size_t aboveCount = Partition(split, box, boxBelow, boxAbove, first, belowCount);
    if (belowCount == 0 && aboveCount == 0) {
        // The clipping found no item in either cell; keep them all rather than lose one.
        MakeLeaf(node, first);
        return;
    }

    nodes[node].kind = static_cast<uint32_t>(axis);
    nodes[node].split = plane;
    if (belowCount == 0 || aboveCount == 0) {
        // The plane only cuts away empty space: one child, same items.
        const bool keepAbove = belowCount == 0;
        (keepAbove ? nodes[node].above : nodes[node].below) = node + 1;
        nodes.push_back(KdBuildNode{});
        BuildNode(depth + 1, node + 1, keepAbove ? boxAbove : boxBelow, first);
        return;
    }
    // The list below lies on top: it is built first, then the one above comes to the top.
    nodes[node].below = node + 1;
    nodes.push_back(KdBuildNode{});
    BuildNode(depth + 1, node + 1, boxBelow, first + aboveCount);
    const auto aboveNode = static_cast<int32_t>(nodes.size());
    nodes[node].above = aboveNode;
    nodes.push_back(KdBuildNode{});
    BuildNode(depth + 1, aboveNode, boxAbove, first);
}

}  // namespace mesh::detail
