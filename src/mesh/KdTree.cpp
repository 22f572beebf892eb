#include "mesh/KdTree.h"

#include "mesh/internal/KdBinnedBuild.h"
#include "mesh/internal/KdBuild.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <new>

double KdBox::SurfaceArea() const {
    const double dx = hi[0] - lo[0];
    const double dy = hi[1] - lo[1];
    const double dz = hi[2] - lo[2];
    return 2.0 * (dx * dy + dy * dz + dz * dx);
}

bool KdBox::IsFinite() const {
    for (int k = 0; k < 3; ++k) {
        if (!std::isfinite(lo[k]) || !std::isfinite(hi[k])) return false;
    }
    return true;
}

KdTree::KdTree() { nodes.reserve(10); }

void KdTree::SetUser(const void* owner, const int32_t* remapList, int32_t count) {
    user = owner;
    remap.clear();
    if (remapList != nullptr && count > 0) remap.assign(remapList, remapList + count);
}

void KdTree::Clear() {
    remap.clear();
    remap.shrink_to_fit();
    nodes.clear();
    nodes.shrink_to_fit();
    leafItems.clear();
    leafItems.shrink_to_fit();
    itemCount = 0;
    bounds = KdBox{};
    boundsMagnitude = 0.0;
}

bool KdTree::BuildWithBudget(KdClipCallback clipCallback, int budget, const BoxList& itemBoxes, const ItemList& kept,
                             BuildNodeList& built, ItemList& builtItems) {
    const mesh::detail::KdBuildSettings settings{areaPenalty, itemCostValue, kMaxDepth,
                                                 user,        clipCallback,  nullptr};
    mesh::detail::KdBuilder builder(settings, itemBoxes, kept, budget, built, builtItems);
    return builder.Run(bounds);
}

int KdTree::LeafGroupShift() const {
    const uint32_t group = leafItemsWhere == KdLeafItems::AllInList ? leafListAlignment : 1;
    return (group & (group - 1)) == 0 ? std::countr_zero(group) : 0;
}

/// Nodes per cache line.
static constexpr std::size_t kLineNodes = 64 / sizeof(KdNode);

KdNode KdTree::MakeLeafNode(const int32_t* items, uint32_t count) {
    if (count == 1 && builtLeafItems == KdLeafItems::InNodeWhenSingle)
        return KdNode::Leaf(static_cast<uint32_t>(Remapped(items[0])), 1);
    const auto first = static_cast<uint32_t>(leafItems.size());
    for (uint32_t i = 0; i < count; ++i) leafItems.push_back(Remapped(items[i]));
    return KdNode::Leaf(first, count);
}

void KdTree::LayOut(const BuildNodeList& built, const ItemList& builtItems) {
    // Children go in pairs. A treelet starts with one pair and takes in the pairs of its
    // nodes' children, breadth first, while they fit in the cache line it started in;
    // the pairs that do not fit start treelets of their own. Only the very first line is
    // padded, to align the lines with the array.
    nodes.clear();
    leafItems.clear();
    // With every item in the list, the build's list is taken whole (remapped) and the
    // leaves keep their ranges of it.
    const bool allInList = builtLeafItems == KdLeafItems::AllInList;
    // Aligned leaves are copied one by one, in the build's order, each after the gap that
    // brings it to a multiple of the alignment; alignedFirst keeps where each went.
    const uint32_t alignment = allInList ? leafListAlignment : 1;
    std::vector<uint32_t> alignedFirst;
    if (alignment > 1) {
        std::size_t listed = 0;
        for (const mesh::detail::KdBuildNode& b : built) {
            if (b.kind == KdNode::kLeaf && b.itemCount > 0) listed += alignment - 1 + b.itemCount;
        }
        leafItems.reserve(listed);
        alignedFirst.resize(built.size(), 0);
        for (std::size_t i = 0; i < built.size(); ++i) {
            const mesh::detail::KdBuildNode& b = built[i];
            if (b.kind != KdNode::kLeaf || b.itemCount == 0) continue;
            leafItems.resize((leafItems.size() + alignment - 1) / alignment * alignment, -1);
            alignedFirst[i] = static_cast<uint32_t>(leafItems.size());
            for (uint32_t k = 0; k < b.itemCount; ++k) leafItems.push_back(Remapped(builtItems[b.firstItem + k]));
        }
    } else if (allInList && remap.empty()) {
        leafItems.assign(builtItems.begin(), builtItems.end());
    } else if (allInList) {
        leafItems.resize(builtItems.size());
        for (std::size_t i = 0; i < builtItems.size(); ++i) leafItems[i] = Remapped(builtItems[i]);
    } else {
        std::size_t listed = 0;
        for (const mesh::detail::KdBuildNode& b : built) {
            if (b.kind == KdNode::kLeaf && b.itemCount != 1) listed += b.itemCount;
        }
        leafItems.reserve(listed);
    }
    // The leaf node of the built node at the index.
    auto leafOf = [&](std::size_t index) {
        const mesh::detail::KdBuildNode& b = built[index];
        if (alignment > 1) return KdNode::Leaf(alignedFirst[index], b.itemCount);
        if (allInList) return KdNode::Leaf(b.firstItem, b.itemCount);
        return MakeLeafNode(builtItems.data() + b.firstItem, b.itemCount);
    };
    const mesh::detail::KdBuildNode& top = built[0];
    if (top.kind == KdNode::kLeaf) {
        nodes.push_back(leafOf(0));
        return;
    }
    // Reserved once, so the array does not move and the alignment holds.
    nodes.reserve(built.size() + kLineNodes);
    nodes.push_back(KdNode{});
    const auto address = reinterpret_cast<std::uintptr_t>(nodes.data());
    std::size_t lineStart = ((64 - address % 64) % 64) / sizeof(KdNode);
    if (lineStart == 0) lineStart = kLineNodes;
    // Padding: empty leaves no node refers to.
    while (nodes.size() < lineStart) nodes.push_back(KdNode::Leaf(0, 0));

    ItemList newIndex(built.size(), -1);
    newIndex[0] = 0;
    auto place = [&](int32_t old) {
        const mesh::detail::KdBuildNode& b = built[old];
        newIndex[old] = static_cast<int32_t>(nodes.size());
        nodes.push_back(b.kind == KdNode::kLeaf ? leafOf(static_cast<std::size_t>(old)) : KdNode{});
    };
    auto setSplit = [&](int32_t old, uint32_t firstChild) {
        const mesh::detail::KdBuildNode& b = built[old];
        nodes[newIndex[old]] = KdNode::Split(b.kind, b.split, b.below >= 0, b.above >= 0, firstChild);
    };

    std::vector<int32_t> pending{0};
    std::vector<int32_t> treelet;
    while (!pending.empty()) {
        const int32_t root = pending.back();
        pending.pop_back();
        const std::size_t line = (nodes.size() - lineStart) / kLineNodes;
        treelet.clear();
        treelet.push_back(root);
        for (std::size_t k = 0; k < treelet.size(); ++k) {
            const int32_t old = treelet[k];
            const mesh::detail::KdBuildNode& b = built[old];
            const std::size_t pairSize = (b.below >= 0 ? 1 : 0) + (b.above >= 0 ? 1 : 0);
            const std::size_t lastLine = (nodes.size() + pairSize - 1 - lineStart) / kLineNodes;
            if (k > 0 && lastLine != line) {
                pending.push_back(old);
                continue;
            }
            setSplit(old, static_cast<uint32_t>(nodes.size()));
            for (const int32_t child : {b.below, b.above}) {
                if (child < 0) continue;
                place(child);
                if (built[child].kind != KdNode::kLeaf) treelet.push_back(child);
            }
        }
    }
    assert(nodes.size() <= KdNode::kMaxNodeIndex && "child indices fit the packed field");
}

void KdTree::MakeSingleLeaf(const ItemList& kept) {
    nodes.clear();
    leafItems.clear();
    nodes.push_back(MakeLeafNode(kept.data(), static_cast<uint32_t>(kept.size())));
}

KdBuildResult KdTree::Build(int32_t count, KdBoxCallback boxCallback, KdClipCallback clipCallback,
                            KdSplitCallback splitCallback) {
    nodes.clear();
    leafItems.clear();
    bounds = KdBox{};
    boundsMagnitude = 0.0;
    builtLeafItems = leafItemsWhere;
    itemCount = count > 0 ? count : 0;
    if (itemCount == 0 || boxCallback == nullptr || clipCallback == nullptr) return KdBuildResult::Built;

    // The kept items' boxes go straight into the list the binned build of a large tree
    // works on; the exact build of a small one gets them by item afterwards.
    // When there is no room for them, the items and their bounds are still gathered, for
    // the one leaf of them all.
    using Builder = mesh::detail::KdBinnedBuilder;
    KdBuildResult result = KdBuildResult::Built;
    Builder::RefList keptRefs;
    ItemList kept;
    try {
        keptRefs.reserve(Builder::ListCapacity(static_cast<std::size_t>(itemCount)));
        kept.reserve(static_cast<std::size_t>(itemCount));
    } catch (const std::bad_alloc&) {
        std::fputs("KdTree construction: Failed to allocate memory.\n", stderr);
        result = KdBuildResult::SingleLeaf;
        Builder::RefList().swap(keptRefs);
        ItemList().swap(kept);
    }
    bool haveBounds = false;
    for (int32_t i = 0; i < itemCount; ++i) {
        KdBox box;
        boxCallback(user, i, box);
        // A box with a NaN or infinite value would poison every area and comparison of
        // the cost model; no ray can hit such an item anyway.
        if (!box.IsFinite() || box.IsEmpty()) continue;
        kept.push_back(i);
        Builder::Ref ref;
        mesh::detail::RoundOutwardToFloat(box, ref.lo, ref.hi);
        ref.item = static_cast<uint32_t>(i);
        if (result == KdBuildResult::Built) keptRefs.push_back(ref);
        for (int k = 0; k < 3; ++k) {
            bounds.lo[k] = haveBounds ? std::min(bounds.lo[k], static_cast<double>(ref.lo[k])) : ref.lo[k];
            bounds.hi[k] = haveBounds ? std::max(bounds.hi[k], static_cast<double>(ref.hi[k])) : ref.hi[k];
        }
        haveBounds = true;
    }
    for (int k = 0; k < 3; ++k)
        boundsMagnitude = std::max({boundsMagnitude, std::fabs(bounds.lo[k]), std::fabs(bounds.hi[k])});
    if (kept.empty()) return result;

    BuildNodeList built;
    ItemList builtItems;
    if (result == KdBuildResult::Built) {
        try {
            if (kept.size() >= static_cast<std::size_t>(kBinnedBuildFrom)) {
                const mesh::detail::KdBuildSettings settings{
                    areaPenalty, itemCostValue, kMaxDepth, user, clipCallback, splitCallback, LeafGroupShift()};
                Builder builder(settings, keptRefs, built, builtItems);
                builder.Run(bounds);
            } else {
                BoxList itemBoxes(static_cast<std::size_t>(itemCount));
                for (const Builder::Ref& ref : keptRefs) {
                    KdBox& box = itemBoxes[ref.item];
                    for (int k = 0; k < 3; ++k) {
                        box.lo[k] = ref.lo[k];
                        box.hi[k] = ref.hi[k];
                    }
                }
                if (!BuildWithBudget(clipCallback, eventBudget, itemBoxes, kept, built, builtItems)) {
                    // Told once per build; the retry below keeps the owner hittable either way.
                    std::fputs("KdTree: Memory overflow. Need to increase storage multiplier.\n", stderr);
                    result = KdBuildResult::BuiltWithLargerStorage;
                    if (!BuildWithBudget(clipCallback, 4 * eventBudget + 12, itemBoxes, kept, built,
                                         builtItems)) {
                        result = KdBuildResult::SingleLeaf;
                    }
                }
            }
        } catch (const std::bad_alloc&) {
            if (result == KdBuildResult::Built)
                std::fputs("KdTree construction: Failed to allocate memory.\n", stderr);
            result = KdBuildResult::SingleLeaf;
        }
    }
    if (result != KdBuildResult::SingleLeaf) {
        // Laying the tree out takes its node array whole; without room for it the one leaf,
        // which needs far less, still serves every ray.
        try {
            LayOut(built, builtItems);
            return result;
        } catch (const std::bad_alloc&) {
            if (result == KdBuildResult::Built)
                std::fputs("KdTree construction: Failed to allocate memory.\n", stderr);
            result = KdBuildResult::SingleLeaf;
        }
    }
    MakeSingleLeaf(kept);
    return result;
}

void KdTree::PrintStatistics(std::FILE* out) const {
    long nodeCount = 0, leafCount = 0, emptyLeaves = 0, itemsAtLeaves = 0, maxDepth = 0;
    double depthSum = 0.0, leafDepthSum = 0.0;
    if (!nodes.empty()) {
        struct Entry {
            int32_t node;
            long depth;
        };
        std::vector<Entry> pending{{0, 0}};
        while (!pending.empty()) {
            const Entry e = pending.back();
            pending.pop_back();
            ++nodeCount;
            depthSum += static_cast<double>(e.depth);
            maxDepth = std::max(maxDepth, e.depth);
            const KdNode& node = nodes[e.node];
            if (node.IsLeaf()) {
                ++leafCount;
                leafDepthSum += static_cast<double>(e.depth);
                itemsAtLeaves += static_cast<long>(node.ItemCount());
                continue;
            }
            for (int32_t child : {node.Below(e.node), node.Above(e.node)}) {
                if (child >= 0) {
                    pending.push_back({child, e.depth + 1});
                } else {
                    // A missing child counts as an empty leaf one level down.
                    ++nodeCount;
                    ++leafCount;
                    ++emptyLeaves;
                    depthSum += static_cast<double>(e.depth + 1);
                    leafDepthSum += static_cast<double>(e.depth + 1);
                    maxDepth = std::max(maxDepth, e.depth + 1);
                }
            }
        }
    }
    const double perLeaf =
        leafCount > 0 ? static_cast<double>(itemsAtLeaves) / static_cast<double>(leafCount) : 0.0;
    const double meanDepth = nodeCount > 0 ? depthSum / static_cast<double>(nodeCount) : 0.0;
    const double meanLeafDepth = leafCount > 0 ? leafDepthSum / static_cast<double>(leafCount) : 0.0;
    std::fprintf(out, "KdTree statistics:\n");
    std::fprintf(out, "       Number of objects: %ld.\n", static_cast<long>(itemCount));
    std::fprintf(out, "       Number of nodes: %ld.\n", nodeCount);
    std::fprintf(out, "       Number of leaves: %ld.\n", leafCount);
    std::fprintf(out, "       Number of empty leaves: %ld.\n", emptyLeaves);
    std::fprintf(out, "       Objects at leaves:  Total number is %ld.  Average per leaf: %.5lf.\n",
                 itemsAtLeaves, perLeaf);
    std::fprintf(out, "       Depth: %ld.\n", maxDepth);
    std::fprintf(out, "       Mean depths: All nodes, %.5lf.  Leaf nodes, %.5lf.\n", meanDepth,
                 meanLeafDepth);
}
