#include "mesh/internal/KdBuild.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>

namespace mesh::detail {

/// Below this the cost of a split does not beat a leaf: one traversal step is 1.
static constexpr double kLeafThreshold = 1.0000001;
static constexpr uint8_t kSideBelow = 1;
static constexpr uint8_t kSideAbove = 2;
/// The item spans the split plane: only such items change when cut to a child's box.
static constexpr uint8_t kStraddles = 4;

void RoundOutwardToFloat(KdBox& box)
{
    for (int k = 0; k < 3; ++k) {
        const double lo = std::clamp(box.lo[k], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
        const double hi = std::clamp(box.hi[k], -static_cast<double>(FLT_MAX), static_cast<double>(FLT_MAX));
        float down = static_cast<float>(lo);
        if (static_cast<double>(down) > lo) down = std::nextafter(down, -FLT_MAX);
        float up = static_cast<float>(hi);
        if (static_cast<double>(up) < hi) up = std::nextafter(up, FLT_MAX);
        box.lo[k] = down;
        box.hi[k] = up;
    }
}

KdBuilder::KdBuilder(const KdBuildSettings& buildSettings, const std::vector<KdBox>& boxes,
                     const std::vector<int32_t>& keptItems, int budget, std::vector<KdNode>& outNodes,
                     std::vector<int32_t>& outLeafItems)
    : settings(buildSettings),
      itemBoxes(boxes),
      items(keptItems),
      budgetPerItem(budget),
      nodes(outNodes),
      leafItems(outLeafItems) {}

bool KdBuilder::Run(const KdBox& rootBox) {
    const std::size_t n = items.size();
    axisCapacity = (2 + static_cast<std::size_t>(budgetPerItem)) * n;
    // Left uninitialised: nested lists rarely use much of their budget, so most of the
    // block is never touched.
    events = std::make_unique_for_overwrite<KdEvent[]>(3 * axisCapacity);
    clipped.assign(itemBoxes.size(), KdBox{});
    sides.assign(itemBoxes.size(), 0);
    rootArea = rootBox.SurfaceArea();

    KdEventList lists[3];
    for (int axis = 0; axis < 3; ++axis) {
        KdEventList& list = lists[axis];
        list.first = events.get() + axis * axisCapacity;
        KdEvent* out = list.first;
        for (int32_t item : items) {
            const KdBox& box = itemBoxes[item];
            const auto id = static_cast<uint32_t>(item);
            if (box.lo[axis] != box.hi[axis]) {
                *out++ = {box.lo[axis], id, KdEvent::kStart};
                *out++ = {box.hi[axis], id, KdEvent::kEnd};
                ++list.pairs;
            } else {
                *out++ = {box.lo[axis], id, KdEvent::kPlanar};
                ++list.planars;
            }
        }
        std::sort(list.first, out);
    }

    nodes.clear();
    leafItems.clear();
    nodes.push_back(KdNode::Leaf(0, 0));
    const double cost = settings.itemCost * static_cast<double>(n);
    return BuildNode(0, 0, rootBox, cost, lists,
                     static_cast<int64_t>(budgetPerItem) * static_cast<int64_t>(n));
}

void KdBuilder::MakeLeaf(int32_t node, const KdEventList& xList) {
    const auto first = static_cast<uint32_t>(leafItems.size());
    nodes[node] = KdNode::Leaf(first, xList.ItemCount());
    const uint32_t length = xList.Length();
    for (uint32_t i = 0; i < length; ++i) {
        const KdEvent& e = xList.first[i];
        if (e.type != KdEvent::kEnd) leafItems.push_back(static_cast<int32_t>(e.item));
    }
    assert(leafItems.size() - first == xList.ItemCount() && "one start or planar event per item");
}

void KdBuilder::SweepAxis(int axis, const KdBox& box, double cost, const KdEventList& list, double& inOutBest,
                          KdSplit& outSplit) const {
    const double lo = box.lo[axis];
    const double hi = box.hi[axis];
    if (!(hi > lo)) return;
    const int a1 = (axis + 1) % 3;
    const int a2 = (axis + 2) % 3;
    const double e1 = box.hi[a1] - box.lo[a1];
    const double e2 = box.hi[a2] - box.lo[a2];
    const double length = hi - lo;
    const double sideFactor = 2.0 * length * (e1 + e2);
    const double crossSection = e1 * e2;
    const double area = 2.0 * crossSection + sideFactor;
    if (!(area > 0.0)) return;
    const double inverseArea = 1.0 / area;
    const double middle = 0.5 * (lo + hi);
    const double itemCost = settings.itemCost;

    uint32_t countBelow = 0;
    uint32_t countAbove = list.ItemCount();
    double costBelow = 0.0;
    double costAbove = cost;
    const uint32_t n = list.Length();
    const KdEvent* ev = list.first;
    uint32_t i = 0;
    while (i < n) {
        const double position = ev[i].position;
        uint32_t ends = 0, planars = 0, starts = 0;
        while (i + ends < n && ev[i + ends].position == position && ev[i + ends].type == KdEvent::kEnd)
            ++ends;
        uint32_t j = i + ends;
        while (j + planars < n && ev[j + planars].position == position &&
               ev[j + planars].type == KdEvent::kPlanar)
            ++planars;
        j += planars;
        while (j + starts < n && ev[j + starts].position == position &&
               ev[j + starts].type == KdEvent::kStart)
            ++starts;

        // Items lying in the plane go to the smaller half of the node.
        const bool planarsBelow = position <= middle;
        countAbove -= ends;
        costAbove -= ends * itemCost;
        if (planarsBelow) {
            countAbove -= planars;
            costAbove -= planars * itemCost;
            countBelow += planars;
            costBelow += planars * itemCost;
        }

        const double c = (position - lo) / length;
        const double splitCost = 1.0 + ((sideFactor * c + 2.0 * crossSection) * costBelow +
                                        (sideFactor * (1.0 - c) + 2.0 * crossSection) * costAbove) *
                                           inverseArea;
        if (splitCost < inOutBest) {
            inOutBest = splitCost;
            outSplit.axis = axis;
            outSplit.position = position;
            outSplit.eventIndex = i + ends + (planarsBelow ? planars : 0);
            outSplit.countBelow = countBelow;
            outSplit.countAbove = countAbove;
            outSplit.costBelow = costBelow;
            outSplit.costAbove = costAbove;
        }

        countBelow += starts;
        costBelow += starts * itemCost;
        if (!planarsBelow) {
            // Past this plane the planar items lie wholly below it.
            countBelow += planars;
            costBelow += planars * itemCost;
            countAbove -= planars;
            costAbove -= planars * itemCost;
        }
        i += ends + planars + starts;
    }
}

void KdBuilder::ClipToChild(uint8_t side, const KdEventList& list, const KdBox& childBox) {
    // An item wholly on one side keeps its part of the parent's box in the child, so only
    // the items spanning the plane are clipped again.
    const uint32_t n = list.Length();
    const uint32_t visitAt = side == kSideBelow ? KdEvent::kStart : KdEvent::kEnd;
    for (uint32_t i = 0; i < n; ++i) {
        const KdEvent& e = list.first[i];
        if (e.type != visitAt && e.type != KdEvent::kPlanar) continue;
        const uint8_t itemSides = sides[e.item];
        if (!(itemSides & side) || !(itemSides & kStraddles)) continue;
        KdBox& box = clipped[e.item];
        box = itemBoxes[e.item];
        bool kept = settings.clip(settings.user, static_cast<int32_t>(e.item), childBox, box);
        if (kept) {
            // Still inside the child: its bounds are floats, so widening cannot cross them.
            RoundOutwardToFloat(box);
            int flatAxes = 0;
            for (int k = 0; k < 3; ++k) {
                if (!(box.hi[k] > box.lo[k])) ++flatAxes;
            }
            // Touching the child only along an edge or at a corner is not being in it.
            kept = flatAxes < 2;
        }
        if (!kept) sides[e.item] &= static_cast<uint8_t>(~side);
    }
}

KdEventList KdBuilder::FilterList(uint8_t side, int axis, const KdEventList& list, KdEvent* dest) {
    KdEventList out;
    out.first = dest;
    moved.clear();
    const uint32_t n = list.Length();
    uint32_t kept = 0;
    for (uint32_t i = 0; i < n; ++i) {
        KdEvent e = list.first[i];
        const uint8_t itemSides = sides[e.item];
        if (!(itemSides & side)) continue;
        if (!(itemSides & kStraddles)) {
            dest[kept++] = e;
            if (e.type == KdEvent::kStart) ++out.pairs;
            if (e.type == KdEvent::kPlanar) ++out.planars;
            continue;
        }
        const KdBox& box = clipped[e.item];
        const bool solid = box.lo[axis] < box.hi[axis];
        KdEvent changed = e;
        if (e.type == KdEvent::kStart) {
            changed.position = box.lo[axis];
            if (solid) {
                ++out.pairs;
            } else {
                changed.type = KdEvent::kPlanar;
                ++out.planars;
            }
        } else if (e.type == KdEvent::kEnd) {
            if (!solid) continue;
            changed.position = box.hi[axis];
        } else {
            ++out.planars;
        }
        // Events that kept their place stay in order; the moved ones are sorted apart and
        // merged back, which is cheaper than sorting the whole list again.
        if (changed.position == e.position && changed.type == e.type) {
            dest[kept++] = e;
        } else {
            moved.push_back(changed);
        }
    }
    if (!moved.empty()) {
        std::sort(moved.begin(), moved.end());
        // Merge from the back: the kept events are already at the front of dest.
        std::size_t a = kept;
        std::size_t b = moved.size();
        std::size_t w = kept + moved.size();
        while (b > 0) {
            if (a > 0 && moved[b - 1] < dest[a - 1]) {
                dest[--w] = dest[--a];
            } else {
                dest[--w] = moved[--b];
            }
        }
    }
    assert(out.Length() == kept + moved.size() && "filtered list length");
    return out;
}

bool KdBuilder::BuildNode(int depth, int32_t node, const KdBox& box, double cost, KdEventList lists[3],
                          int64_t budget) {
    const double area = box.SurfaceArea();
    const double threshold = area > 0.0 ? cost - (rootArea / area) * settings.areaPenalty : 0.0;
    // The packed child index bounds the node count; past it the tree simply stops splitting.
    if (!(threshold > kLeafThreshold) || depth >= settings.maxDepth || nodes.size() + 2 > KdNode::kMaxNodeIndex) {
        MakeLeaf(node, lists[0]);
        return true;
    }

    double best = threshold;
    KdSplit split;
    for (int axis = 0; axis < 3; ++axis) SweepAxis(axis, box, cost, lists[axis], best, split);
    if (split.axis < 0) {
        MakeLeaf(node, lists[0]);
        return true;
    }

    const int axis = split.axis;
    const auto plane = static_cast<float>(split.position);
    assert(static_cast<double>(plane) == split.position && "event positions are floats");
    nodes[node].split = plane;
    assert(nodes.size() == static_cast<std::size_t>(node) + 1 && "a node's first child follows it");
    const KdNode child = KdNode::Leaf(0, 0);

    KdBox boxBelow = box;
    boxBelow.hi[axis] = split.position;
    KdBox boxAbove = box;
    boxAbove.lo[axis] = split.position;

    if (split.countBelow == 0 || split.countAbove == 0) {
        // The plane only cuts away empty space: one child, same items.
        const bool keepAbove = split.countBelow == 0;
        nodes[node].bits = static_cast<uint32_t>(axis) | (keepAbove ? KdNode::kHasAbove : KdNode::kHasBelow);
        nodes.push_back(child);
        return BuildNode(depth + 1, node + 1, keepAbove ? boxAbove : boxBelow, cost, lists, budget);
    }

    // Classify every item by the chosen axis's list: an item spanning the plane gets both bits.
    const KdEventList& axisList = lists[axis];
    const uint32_t length = axisList.Length();
    for (uint32_t i = 0; i < length; ++i) {
        const KdEvent& e = axisList.first[i];
        if (i < split.eventIndex) {
            sides[e.item] = kSideBelow;
        } else if (e.type == KdEvent::kEnd) {
            if (sides[e.item] & kSideBelow) sides[e.item] |= kSideAbove | kStraddles;
        } else {
            sides[e.item] = kSideAbove;
        }
    }

    // The smaller side gets fresh lists behind its parent's; the larger one reuses the
    // parent's in place, so nested storage along any chain stays within the budget.
    const bool aboveFirst = split.countAbove <= split.countBelow;
    const uint8_t firstSide = aboveFirst ? kSideAbove : kSideBelow;
    const uint8_t otherSide = aboveFirst ? kSideBelow : kSideAbove;
    const KdBox& firstBox = aboveFirst ? boxAbove : boxBelow;
    const KdBox& otherBox = aboveFirst ? boxBelow : boxAbove;
    const uint32_t firstCount = aboveFirst ? split.countAbove : split.countBelow;

    const int64_t firstBudget = budget - 2 * static_cast<int64_t>(firstCount);
    if (firstBudget < 0) return false;

    KdEventList firstLists[3];
    ClipToChild(firstSide, axisList, firstBox);
    for (int k = 0; k < 3; ++k) {
        KdEvent* dest = lists[k].first + lists[k].Length();
        assert(dest + 2 * firstCount <= events.get() + (k + 1) * axisCapacity &&
               "nested lists within the block");
        firstLists[k] = FilterList(firstSide, k, lists[k], dest);
    }
    const double firstCost = settings.itemCost * firstLists[0].ItemCount();

    KdEventList otherLists[3];
    ClipToChild(otherSide, axisList, otherBox);
    for (int k = 0; k < 3; ++k) otherLists[k] = FilterList(otherSide, k, lists[k], lists[k].first);
    const double otherCost = settings.itemCost * otherLists[0].ItemCount();

    const uint32_t flags = static_cast<uint32_t>(axis) | KdNode::kHasBelow | KdNode::kHasAbove |
                           (aboveFirst ? KdNode::kAboveIsNext : 0u);
    nodes[node].bits = flags;
    nodes.push_back(child);
    if (!BuildNode(depth + 1, node + 1, firstBox, firstCost, firstLists, firstBudget)) return false;
    const auto otherNode = static_cast<int32_t>(nodes.size());
    nodes[node].bits = flags | (static_cast<uint32_t>(otherNode) << KdNode::kChildShift);
    nodes.push_back(child);
    return BuildNode(depth + 1, otherNode, otherBox, otherCost, otherLists, budget);
}

}  // namespace mesh::detail
