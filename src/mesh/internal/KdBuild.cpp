#include "mesh/internal/KdBuild.h"

#include <algorithm>
#include <cassert>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace mesh::detail {

static constexpr uint8_t kSideBelow = 1;
static constexpr uint8_t kSideAbove = 2;
/// The item spans the split plane: only such items change when cut to a child's box.
static constexpr uint8_t kStraddles = 4;

KdBuilder::KdBuilder(const KdBuildSettings& buildSettings, const KdBoxList& boxes, const KdItemList& keptItems,
                     int budget, KdBuildNodeList& outNodes, KdItemList& outLeafItems)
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
    clippedBelow.assign(itemBoxes.size(), KdBox{});
    clippedAbove.assign(itemBoxes.size(), KdBox{});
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
    nodes.push_back(KdBuildNode{});
    const double cost = settings.itemCost * static_cast<double>(n);
    return BuildNode(0, 0, rootBox, cost, lists,
                     static_cast<int64_t>(budgetPerItem) * static_cast<int64_t>(n));
}

void KdBuilder::MakeLeaf(int32_t node, const KdEventList& xList) {
    const auto first = static_cast<uint32_t>(leafItems.size());
    nodes[node].kind = KdNode::kLeaf;
    nodes[node].firstItem = first;
    nodes[node].itemCount = xList.ItemCount();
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
        // The list is sorted, so the events at one position come as ends, planars, starts:
        // one counting pass over them gives all three.
        uint32_t byType[3] = {0, 0, 0};
        uint32_t j = i;
        do {
            ++byType[ev[j].type];
            ++j;
        } while (j < n && ev[j].position == position);
        const uint32_t ends = byType[KdEvent::kEnd];
        const uint32_t planars = byType[KdEvent::kPlanar];
        const uint32_t starts = byType[KdEvent::kStart];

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
        i = j;
    }
}

void KdBuilder::ClipToChild(uint8_t side, const KdEventList& list, const KdBox& childBox,
                            std::vector<KdBox>& clipped) {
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

/// The event e of an item spanning the plane, moved to the item's clipped box along the
/// list's axis. False when the event goes (an end event of an item now flat there).
static bool MoveEvent(const KdEvent& e, const KdBox& box, int axis, KdEventList& out, KdEvent& changed) {
    changed = e;
    const bool solid = box.lo[axis] < box.hi[axis];
    if (e.type == KdEvent::kStart) {
        changed.position = box.lo[axis];
        if (solid) {
            ++out.pairs;
        } else {
            changed.type = KdEvent::kPlanar;
            ++out.planars;
        }
        return true;
    }
    if (e.type == KdEvent::kEnd) {
        if (!solid) return false;
        changed.position = box.hi[axis];
        return true;
    }
    ++out.planars;
    return true;
}

/// Merges the sorted `moved` events into the `kept` sorted events at dest, from the back
/// (dest has room for both).
static void MergeMoved(KdEvent* dest, std::size_t kept, std::vector<KdEvent>& moved) {
    if (moved.empty()) return;
    std::sort(moved.begin(), moved.end());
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

void KdBuilder::SplitList(int axis, bool aboveFirst, const KdEventList& list, KdEventList& outFirst,
                          KdEventList& outOther) {
    // The other side's list is written in place: its write index never passes the read
    // index. The first side's goes behind the parent's, which is left whole until read.
    const uint32_t n = list.Length();
    const uint8_t firstSide = aboveFirst ? kSideAbove : kSideBelow;
    KdEvent* const source = list.first;
    KdEvent* const firstDest = list.first + n;
    KdEvent* const otherDest = list.first;
    const std::vector<KdBox>& firstClipped = aboveFirst ? clippedAbove : clippedBelow;
    const std::vector<KdBox>& otherClipped = aboveFirst ? clippedBelow : clippedAbove;
    std::vector<KdEvent>& firstMoved = aboveFirst ? movedAbove : movedBelow;
    std::vector<KdEvent>& otherMoved = aboveFirst ? movedBelow : movedAbove;
    firstMoved.clear();
    otherMoved.clear();
    outFirst = KdEventList{firstDest, 0, 0};
    outOther = KdEventList{otherDest, 0, 0};
    uint32_t keptFirst = 0, keptOther = 0;
    const uint8_t* sideOf = sides.data();
    for (uint32_t i = 0; i < n; ++i) {
        const KdEvent e = source[i];
        const uint8_t itemSides = sideOf[e.item];
        if (!(itemSides & kStraddles)) {
            // Wholly on one side: the event keeps its place.
            const uint32_t pair = e.type == KdEvent::kStart ? 1u : 0u;
            const uint32_t planar = e.type == KdEvent::kPlanar ? 1u : 0u;
            if (itemSides & firstSide) {
                firstDest[keptFirst++] = e;
                outFirst.pairs += pair;
                outFirst.planars += planar;
            } else if (itemSides != 0) {
                otherDest[keptOther++] = e;
                outOther.pairs += pair;
                outOther.planars += planar;
            }
            continue;
        }
        KdEvent changed;
        if ((itemSides & firstSide) && MoveEvent(e, firstClipped[e.item], axis, outFirst, changed)) {
            // Events that kept their place stay in order; the moved ones are sorted apart
            // and merged back, which is cheaper than sorting the whole list again.
            if (changed.position == e.position && changed.type == e.type) {
                firstDest[keptFirst++] = e;
            } else {
                firstMoved.push_back(changed);
            }
        }
        if ((itemSides & ~firstSide & (kSideBelow | kSideAbove)) &&
            MoveEvent(e, otherClipped[e.item], axis, outOther, changed)) {
            if (changed.position == e.position && changed.type == e.type) {
                otherDest[keptOther++] = e;
            } else {
                otherMoved.push_back(changed);
            }
        }
    }
    MergeMoved(firstDest, keptFirst, firstMoved);
    MergeMoved(otherDest, keptOther, otherMoved);
    assert(outFirst.Length() == keptFirst + firstMoved.size() && "first side list length");
    assert(outOther.Length() == keptOther + otherMoved.size() && "other side list length");
}

bool KdBuilder::BuildNode(int depth, int32_t node, const KdBox& box, double cost, KdEventList lists[3],
                          int64_t budget) {
    const double area = box.SurfaceArea();
    const double threshold = area > 0.0 ? cost - (rootArea / area) * settings.areaPenalty : 0.0;
    // The packed child index bounds the node count; past it the tree simply stops splitting.
    if (!(threshold > kLeafThreshold) || depth >= settings.maxDepth || nodes.size() + 2 > kMaxBuildNodes) {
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
    const KdBuildNode child;

    KdBox boxBelow = box;
    boxBelow.hi[axis] = split.position;
    KdBox boxAbove = box;
    boxAbove.lo[axis] = split.position;

    if (split.countBelow == 0 || split.countAbove == 0) {
        // The plane only cuts away empty space: one child, same items.
        const bool keepAbove = split.countBelow == 0;
        nodes[node].kind = static_cast<uint32_t>(axis);
        (keepAbove ? nodes[node].above : nodes[node].below) = node + 1;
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
    const KdBox& firstBox = aboveFirst ? boxAbove : boxBelow;
    const KdBox& otherBox = aboveFirst ? boxBelow : boxAbove;
    const uint32_t firstCount = aboveFirst ? split.countAbove : split.countBelow;

    const int64_t firstBudget = budget - 2 * static_cast<int64_t>(firstCount);
    if (firstBudget < 0) return false;

    ClipToChild(kSideBelow, axisList, boxBelow, clippedBelow);
    ClipToChild(kSideAbove, axisList, boxAbove, clippedAbove);
    KdEventList firstLists[3];
    KdEventList otherLists[3];
    for (int k = 0; k < 3; ++k) {
        assert(lists[k].first + lists[k].Length() + 2 * firstCount <= events.get() + (k + 1) * axisCapacity &&
               "nested lists within the block");
        SplitList(k, aboveFirst, lists[k], firstLists[k], otherLists[k]);
    }
    const double firstCost = settings.itemCost * firstLists[0].ItemCount();
    const double otherCost = settings.itemCost * otherLists[0].ItemCount();

    nodes[node].kind = static_cast<uint32_t>(axis);
    (aboveFirst ? nodes[node].above : nodes[node].below) = node + 1;
    nodes.push_back(child);
    if (!BuildNode(depth + 1, node + 1, firstBox, firstCost, firstLists, firstBudget)) return false;
    const auto otherNode = static_cast<int32_t>(nodes.size());
    (aboveFirst ? nodes[node].below : nodes[node].above) = otherNode;
    nodes.push_back(child);
    return BuildNode(depth + 1, otherNode, otherBox, otherCost, otherLists, budget);
}

}  // namespace mesh::detail
