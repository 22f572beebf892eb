#include "mesh/KdTree.h"

#include "FailingAllocation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

struct Triangle {
    Point3 a, b, c;
};

/// The test's own ray-triangle test (plane crossing, then same-side edge tests), so the
/// tree is checked against geometry it does not share code with. Accepts a distance t with
/// 0.001 <= t <= inOutBest, like the system's face tests.
bool HitTriangle(const Triangle& tri, const Point3& o, const Point3& d, double& inOutBest) {
    const Point3 n = Cross(tri.b - tri.a, tri.c - tri.a);
    const double denom = Dot(n, d);
    if (!(denom != 0.0)) return false;
    const double t = Dot(n, tri.a - o) / denom;
    if (!(t >= 0.001 && t <= inOutBest)) return false;
    const Point3 p = o + t * d;
    const double s0 = Dot(n, Cross(tri.b - tri.a, p - tri.a));
    const double s1 = Dot(n, Cross(tri.c - tri.b, p - tri.b));
    const double s2 = Dot(n, Cross(tri.a - tri.c, p - tri.c));
    if (!((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0))) return false;
    inOutBest = t;
    return true;
}

KdBox BoxOf(const Triangle& t) {
    KdBox box;
    for (int k = 0; k < 3; ++k) {
        box.lo[k] = std::min({t.a.Component(k), t.b.Component(k), t.c.Component(k)});
        box.hi[k] = std::max({t.a.Component(k), t.b.Component(k), t.c.Component(k)});
    }
    return box;
}

void TriangleBox(const void* user, int32_t item, KdBox& outBox) {
    outBox = BoxOf((*static_cast<const std::vector<Triangle>*>(user))[item]);
}

bool ClipTriangleBox(const void* user, int32_t item, const KdBox& clip, KdBox& inOutBox) {
    inOutBox = BoxOf((*static_cast<const std::vector<Triangle>*>(user))[item]);
    inOutBox.Intersect(clip);
    return !inOutBox.IsEmpty();
}

struct TreeFixture {
    std::vector<Triangle> tris;
    KdTree tree;

    KdBuildResult Build() {
        tree.SetUser(&tris, nullptr, 0);
        tree.SetItemCost(8.0);
        return tree.Build(static_cast<int32_t>(tris.size()), TriangleBox, ClipTriangleBox);
    }
};

struct Hit {
    int32_t item = -1;
    double t = 0.0;
};

Hit TreeNearest(const KdTree& tree, const std::vector<Triangle>& tris, const Point3& o, const Point3& d,
                double limit) {
    Hit hit;
    auto cb = [&](int32_t item, double& best) {
        if (!HitTriangle(tris[item], o, d, best)) return false;
        hit.item = item;
        hit.t = best;
        return true;
    };
    const bool any = tree.Traverse(o, d, limit > 0 ? limit : DBL_MAX, limit > 0, cb);
    EXPECT_EQ(any, hit.item >= 0);
    return hit;
}

bool TreeAny(const KdTree& tree, const std::vector<Triangle>& tris, const Point3& o, const Point3& d,
             double limit) {
    auto cb = [&](int32_t item, double& best) { return HitTriangle(tris[item], o, d, best); };
    return tree.Traverse(o, d, limit > 0 ? limit : DBL_MAX, limit > 0, cb, KdQuery::AnyHit);
}

/// Brute force, pruned only by boxes: triangles in Morton order, grouped in chunks and
/// chunk groups whose padded boxes the ray's whole line is tested against.
class Reference {
public:
    explicit Reference(const std::vector<Triangle>& triangles) : tris(triangles) {
        KdBox all = Empty();
        for (const Triangle& t : tris) all.Union(Finite(BoxOf(t)));
        std::vector<std::pair<uint64_t, int32_t>> keys;
        for (int32_t i = 0; i < static_cast<int32_t>(tris.size()); ++i) {
            const KdBox b = Finite(BoxOf(tris[i]));
            uint64_t key = 0;
            for (int k = 0; k < 3; ++k) {
                const double extent = all.hi[k] - all.lo[k];
                double c = extent > 0 ? (0.5 * (b.lo[k] + b.hi[k]) - all.lo[k]) / extent : 0.0;
                if (!std::isfinite(c)) c = 0.0;
                const auto cell = static_cast<uint64_t>(std::clamp(c, 0.0, 1.0) * 1023.0);
                for (int bit = 0; bit < 10; ++bit) key |= ((cell >> bit) & 1u) << (3 * bit + k);
            }
            keys.push_back({key, i});
        }
        std::sort(keys.begin(), keys.end());
        for (auto& k : keys) order.push_back(k.second);
        for (std::size_t start = 0; start < order.size(); start += kChunk) {
            KdBox box = Empty();
            for (std::size_t i = start; i < std::min(order.size(), start + kChunk); ++i)
                box.Union(Finite(BoxOf(tris[order[i]])));
            chunks.push_back(Pad(box));
        }
        for (std::size_t start = 0; start < chunks.size(); start += kChunk) {
            KdBox box = Empty();
            for (std::size_t i = start; i < std::min(chunks.size(), start + kChunk); ++i)
                box.Union(chunks[i]);
            groups.push_back(Pad(box));
        }
    }

    Hit Nearest(const Point3& o, const Point3& d, double limit) const {
        Hit hit;
        double best = limit > 0 ? limit : DBL_MAX;
        for (std::size_t g = 0; g < groups.size(); ++g) {
            if (!LineMeets(groups[g], o, d)) continue;
            for (std::size_t c = g * kChunk; c < std::min(chunks.size(), (g + 1) * kChunk); ++c) {
                if (!LineMeets(chunks[c], o, d)) continue;
                for (std::size_t i = c * kChunk; i < std::min(order.size(), (c + 1) * kChunk); ++i) {
                    if (HitTriangle(tris[order[i]], o, d, best)) hit = {order[i], best};
                }
            }
        }
        return hit;
    }

private:
    static constexpr std::size_t kChunk = 32;
    static KdBox Empty() {
        KdBox b;
        for (int k = 0; k < 3; ++k) {
            b.lo[k] = DBL_MAX;
            b.hi[k] = -DBL_MAX;
        }
        return b;
    }
    static KdBox Finite(const KdBox& b) { return b.IsFinite() ? b : Empty(); }
    static KdBox Pad(KdBox b) {
        for (int k = 0; k < 3; ++k) {
            b.lo[k] -= 1e-9 + 1e-9 * std::fabs(b.lo[k]);
            b.hi[k] += 1e-9 + 1e-9 * std::fabs(b.hi[k]);
        }
        return b;
    }
    static bool LineMeets(const KdBox& b, const Point3& o, const Point3& d) {
        double t0 = -DBL_MAX, t1 = DBL_MAX;
        for (int k = 0; k < 3; ++k) {
            const double dk = d.Component(k), ok = o.Component(k);
            if (dk == 0.0) {
                if (ok < b.lo[k] || ok > b.hi[k]) return false;
                continue;
            }
            double a = (b.lo[k] - ok) / dk, c = (b.hi[k] - ok) / dk;
            if (a > c) std::swap(a, c);
            t0 = std::max(t0, a);
            t1 = std::min(t1, c);
        }
        return t0 <= t1;
    }

    const std::vector<Triangle>& tris;
    std::vector<int32_t> order;
    std::vector<KdBox> chunks;
    std::vector<KdBox> groups;
};

std::vector<Triangle> RandomTriangles(int count, double size, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> unit(0.0, 1.0), offset(-size, size);
    std::vector<Triangle> tris(static_cast<std::size_t>(count));
    for (Triangle& t : tris) {
        const Point3 c{unit(rng), unit(rng), unit(rng)};
        t.a = c + Point3{offset(rng), offset(rng), offset(rng)};
        t.b = c + Point3{offset(rng), offset(rng), offset(rng)};
        t.c = c + Point3{offset(rng), offset(rng), offset(rng)};
    }
    return tris;
}

struct TestRay {
    Point3 origin;
    Point3 direction;
    double limit;
};

std::vector<TestRay> RandomRays(int count, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> place(-0.5, 1.5), limit(0.0, 2.0);
    std::normal_distribution<double> dir(0.0, 1.0);
    std::vector<TestRay> rays(static_cast<std::size_t>(count));
    for (std::size_t i = 0; i < rays.size(); ++i) {
        TestRay& r = rays[i];
        r.origin = {place(rng), place(rng), place(rng)};
        r.direction = {dir(rng), dir(rng), dir(rng)};
        // Every fourth ray has a limit; some directions are not of unit length.
        r.limit = i % 4 == 3 ? limit(rng) : 0.0;
    }
    return rays;
}

void ExpectSameAsReference(const TreeFixture& f, const std::vector<TestRay>& rays, int* outHits = nullptr) {
    const Reference ref(f.tris);
    int hits = 0, mismatches = 0;
    for (std::size_t i = 0; i < rays.size(); ++i) {
        const TestRay& r = rays[i];
        const Hit expected = ref.Nearest(r.origin, r.direction, r.limit);
        const Hit got = TreeNearest(f.tree, f.tris, r.origin, r.direction, r.limit);
        const bool any = TreeAny(f.tree, f.tris, r.origin, r.direction, r.limit);
        if (expected.item >= 0) ++hits;
        // Two items hit at exactly the same distance (a shared edge) are both right.
        double again = DBL_MAX;
        const bool same =
            got.item == expected.item ||
            (got.item >= 0 && expected.item >= 0 && got.t == expected.t &&
             HitTriangle(f.tris[got.item], r.origin, r.direction, again) && again == expected.t);
        if ((!same || any != (expected.item >= 0)) && ++mismatches <= 5) {
            ADD_FAILURE() << "ray " << i << " (" << r.origin.x << " " << r.origin.y << " " << r.origin.z
                          << ") (" << r.direction.x << " " << r.direction.y << " " << r.direction.z
                          << ") limit " << r.limit << ": tree item " << got.item << " t " << got.t << ", any "
                          << any << "; reference item " << expected.item << " t " << expected.t;
        }
    }
    EXPECT_EQ(mismatches, 0);
    if (outHits) *outHits = hits;
}

TEST(KdBox, SurfaceAreaAndBoxOperations) {
    KdBox box{{0, 0, 0}, {1, 2, 3}};
    EXPECT_DOUBLE_EQ(box.SurfaceArea(), 2.0 * (2 + 6 + 3));
    KdBox other{{0.5, -1, 1}, {4, 1, 2}};
    KdBox cut = box;
    cut.Intersect(other);
    EXPECT_EQ(cut.lo[0], 0.5);
    EXPECT_EQ(cut.hi[1], 1.0);
    EXPECT_EQ(cut.lo[2], 1.0);
    EXPECT_EQ(cut.hi[2], 2.0);
    KdBox all = box;
    all.Union(other);
    EXPECT_EQ(all.lo[1], -1.0);
    EXPECT_EQ(all.hi[0], 4.0);
    KdBox apart{{5, 5, 5}, {6, 6, 6}};
    apart.Intersect(box);
    EXPECT_TRUE(apart.IsEmpty());
}

TEST(KdBox, ClipRayTable) {
    struct Case {
        const char* name;
        Point3 o, d;
        bool hit;
        double enter, exit;
        // The axes whose slabs set the interval's ends (the first of equal ones).
        int enterAxis, exitAxis;
    };
    const Case kCases[] = {
        {"through x", {-1, 0.5, 0.5}, {1, 0, 0}, true, 1.0, 2.0, 0, 0},
        {"reversed", {2, 0.5, 0.5}, {-2, 0, 0}, true, 0.5, 1.0, 0, 0},
        {"diagonal", {-1, -1, -1}, {1, 1, 1}, true, 1.0, 2.0, 0, 0},
        {"starts inside", {0.5, 0.5, 0.5}, {0, 0, 1}, true, -0.5, 0.5, 2, 2},
        {"in through y going down, out through z", {0.5, 1.5, 0.5}, {0, -1, 0.5}, true, 0.5, 1.0, 1, 2},
        {"in through z going down, out through x", {0.2, 0.5, 1.2}, {0.5, 0, -0.4}, true, 0.5, 1.6, 2, 0},
        {"parallel outside slab", {-1, 1.5, 0.5}, {1, 0, 0}, false, 0, 0, -1, -1},
        {"misses corner", {-1, 0.5, 0.5}, {1, 2, 0}, false, 0, 0, -1, -1},
        {"grazes face", {-1, 1.0, 0.5}, {1, 0, 0}, true, 1.0, 2.0, 0, 0},
        // Aimed at the edge x = 0, y = 1: the y slab's exit rounds an ulp before the x slab's entry.
        {"through an edge", {-0.404939263446916, -0.51255926730022328, 0.5}, {0.404939263446916, 1.5125592673002233, 0},
         true, 1.0, 1.0, 0, 1},
    };
    const KdBox box{{0, 0, 0}, {1, 1, 1}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const double o[3] = {c.o.x, c.o.y, c.o.z};
        const double d[3] = {c.d.x, c.d.y, c.d.z};
        int signs[3];
        double inv[3];
        for (int k = 0; k < 3; ++k) {
            signs[k] = d[k] > 0 ? 1 : (d[k] < 0 ? -1 : 0);
            inv[k] = signs[k] ? 1.0 / d[k] : 0.0;
        }
        double enter, exit;
        int enterAxis, exitAxis;
        ASSERT_EQ(box.ClipRay(o, signs, inv, enter, enterAxis, exit, exitAxis), c.hit);
        if (!c.hit) continue;
        EXPECT_DOUBLE_EQ(enter, c.enter);
        EXPECT_DOUBLE_EQ(exit, c.exit);
        EXPECT_EQ(enterAxis, c.enterAxis);
        EXPECT_EQ(exitAxis, c.exitAxis);
    }
}

TEST(KdTreeBuild, OneItemIsOneLeafOverItsBox) {
    TreeFixture f;
    f.tris = {{{0, 0, 0}, {1, 0, 0}, {0, 2, 3}}};
    EXPECT_EQ(f.Build(), KdBuildResult::Built);
    ASSERT_EQ(f.tree.Nodes().size(), 1u);
    EXPECT_TRUE(f.tree.Nodes()[0].IsLeaf());
    EXPECT_EQ(f.tree.Nodes()[0].ItemCount(), 1u);
    EXPECT_EQ(f.tree.Bounds().hi[1], 2.0);
    EXPECT_EQ(f.tree.Bounds().hi[2], 3.0);
}

TEST(KdTreeBuild, SeparateClustersAreSplitAndEveryItemIsReachable) {
    TreeFixture f;
    f.tris = RandomTriangles(200, 0.01, 7);
    // A second cluster far along x makes the empty space between worth cutting away.
    std::vector<Triangle> far = RandomTriangles(200, 0.01, 8);
    for (Triangle& t : far) {
        t.a.x += 10;
        t.b.x += 10;
        t.c.x += 10;
    }
    f.tris.insert(f.tris.end(), far.begin(), far.end());
    EXPECT_EQ(f.Build(), KdBuildResult::Built);
    double nearMax = -DBL_MAX, farMin = DBL_MAX;
    for (std::size_t i = 0; i < f.tris.size(); ++i) {
        const KdBox b = BoxOf(f.tris[i]);
        if (i < 200) {
            nearMax = std::max(nearMax, b.hi[0]);
        } else {
            farMin = std::min(farMin, b.lo[0]);
        }
    }
    const KdNode& root = f.tree.Nodes()[0];
    ASSERT_FALSE(root.IsLeaf());
    EXPECT_EQ(root.Kind(), 0u);
    EXPECT_GE(root.split, nearMax);
    EXPECT_LE(root.split, farMin);
    // Each item appears in some leaf.
    std::vector<bool> seen(f.tris.size(), false);
    for (const KdNode& n : f.tree.Nodes()) {
        if (!n.IsLeaf()) continue;
        for (uint32_t i = 0; i < n.ItemCount(); ++i) seen[f.tree.LeafItems(n)[i]] = true;
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
}

TEST(KdTreeBuild, LayoutReachesEveryNodeOnceAndKeepsChildrenInRange) {
    // The traversal layout is made after the build; a wrong index there would send rays
    // into padding or into another subtree.
    TreeFixture f;
    f.tris = RandomTriangles(20000, 0.02, 77);
    ASSERT_EQ(f.Build(), KdBuildResult::Built);
    const std::vector<KdNode>& nodes = f.tree.Nodes();
    std::vector<int> visits(nodes.size(), 0);
    std::vector<int32_t> pending{0};
    std::size_t reached = 0, itemsAtLeaves = 0;
    while (!pending.empty()) {
        const int32_t i = pending.back();
        pending.pop_back();
        ASSERT_GE(i, 0);
        ASSERT_LT(static_cast<std::size_t>(i), nodes.size());
        ++visits[i];
        ++reached;
        const KdNode& n = nodes[i];
        if (n.IsLeaf()) {
            itemsAtLeaves += n.ItemCount();
            continue;
        }
        const int32_t below = n.Below(i), above = n.Above(i);
        ASSERT_TRUE(below >= 0 || above >= 0);
        if (below >= 0 && above >= 0) {
            EXPECT_EQ(above, below + 1);
        }
        for (int32_t child : {below, above})
            if (child >= 0) pending.push_back(child);
    }
    EXPECT_EQ(std::count_if(visits.begin(), visits.end(), [](int v) { return v > 1; }), 0);
    // Only the alignment padding in front of the first cache line is unreached.
    EXPECT_LE(nodes.size() - reached, 8u);
    EXPECT_GE(itemsAtLeaves, f.tris.size());
}

TEST(KdTreeBuild, TreesListingEveryLeafsItemsHoldTheSameLeaves) {
    // An owner that lays out data in the order of the leaf item list needs every leaf,
    // single-item ones too, to be a range of it, holding what the leaf holds otherwise.
    struct Case {
        const char* name;
        int triangles;
    };
    int singleLeaves = 0;
    for (const Case& c : {Case{"exact build", 500}, Case{"binned build", 5000}}) {
        SCOPED_TRACE(c.name);
        std::vector<Triangle> tris = RandomTriangles(c.triangles, 0.02, 31);
        std::vector<int32_t> remap(tris.size());
        for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<int32_t>(3 * i + 1);
        KdTree inNode, listed;
        for (KdTree* tree : {&inNode, &listed}) {
            tree->SetUser(&tris, remap.data(), static_cast<int32_t>(remap.size()));
            tree->SetItemCost(8.0);
        }
        listed.SetLeafItems(KdLeafItems::AllInList);
        ASSERT_EQ(inNode.Build(c.triangles, TriangleBox, ClipTriangleBox), KdBuildResult::Built);
        ASSERT_EQ(listed.Build(c.triangles, TriangleBox, ClipTriangleBox), KdBuildResult::Built);
        // A mode set after a build is for the next one: the built trees answer by their own.
        inNode.SetLeafItems(KdLeafItems::AllInList);
        listed.SetLeafItems(KdLeafItems::InNodeWhenSingle);
        // Both trees are walked side by side (their padding in front of the first cache
        // line may differ, so the node numbers do).
        const std::vector<int32_t>& list = listed.LeafItemList();
        std::vector<std::pair<int32_t, int32_t>> pending{{0, 0}};
        while (!pending.empty()) {
            const auto [ia, ib] = pending.back();
            pending.pop_back();
            const KdNode& a = inNode.Nodes()[ia];
            const KdNode& b = listed.Nodes()[ib];
            ASSERT_EQ(a.IsLeaf(), b.IsLeaf());
            if (!b.IsLeaf()) {
                ASSERT_EQ(a.Below() < 0, b.Below() < 0);
                ASSERT_EQ(a.Above() < 0, b.Above() < 0);
                if (a.Below() >= 0) pending.push_back({a.Below(), b.Below()});
                if (a.Above() >= 0) pending.push_back({a.Above(), b.Above()});
                continue;
            }
            ASSERT_EQ(a.ItemCount(), b.ItemCount());
            ASSERT_LE(KdTree::LeafStart(b) + b.ItemCount(), list.size());
            if (b.ItemCount() == 1) ++singleLeaves;
            const std::vector<int32_t> expected(inNode.LeafItems(a), inNode.LeafItems(a) + a.ItemCount());
            const std::vector<int32_t> inList(list.begin() + KdTree::LeafStart(b),
                                              list.begin() + KdTree::LeafStart(b) + b.ItemCount());
            EXPECT_EQ(inList, expected);
            EXPECT_EQ(std::vector<int32_t>(listed.LeafItems(b), listed.LeafItems(b) + b.ItemCount()), expected);
        }
    }
    EXPECT_GT(singleLeaves, 0) << "the cases must have leaves of one item";
}

/// Every non-empty leaf of the tree, walked from the root (below first): its position in
/// the tree's leaf item list and its items.
std::vector<std::pair<uint32_t, std::vector<int32_t>>> ListedLeaves(const KdTree& tree) {
    std::vector<std::pair<uint32_t, std::vector<int32_t>>> leaves;
    std::vector<int32_t> pending{0};
    while (!pending.empty()) {
        const KdNode& node = tree.Nodes()[pending.back()];
        pending.pop_back();
        if (!node.IsLeaf()) {
            if (node.Above() >= 0) pending.push_back(node.Above());
            if (node.Below() >= 0) pending.push_back(node.Below());
        } else if (node.ItemCount() > 0) {
            leaves.push_back({KdTree::LeafStart(node),
                              std::vector<int32_t>(tree.LeafItems(node), tree.LeafItems(node) + node.ItemCount())});
        }
    }
    return leaves;
}

TEST(KdTreeBuild, AlignedLeafListsStartEveryLeafOnAGroup) {
    // An owner that lays out its data for a leaf in groups finds each leaf at a group's
    // start, and the gaps hold no item. The tree holds the same leaves as one listing them
    // leaf after leaf, except where the binned build costs leaves by their groups of a
    // power of two: it chooses other leaves then, but loses no item.
    struct Case {
        const char* name;
        int triangles;
        uint32_t alignment;
        bool sameLeaves;
    };
    const Case kCases[] = {{"exact build, 4", 500, 4, true},
                           {"binned build, 4", 5000, 4, false},
                           {"binned build, 3", 5000, 3, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<Triangle> tris = RandomTriangles(c.triangles, 0.02, 31);
        std::vector<int32_t> remap(tris.size());
        for (std::size_t i = 0; i < remap.size(); ++i) remap[i] = static_cast<int32_t>(3 * i + 1);
        KdTree packed, aligned;
        for (KdTree* tree : {&packed, &aligned}) {
            tree->SetUser(&tris, remap.data(), static_cast<int32_t>(remap.size()));
            tree->SetItemCost(8.0);
            tree->SetLeafItems(KdLeafItems::AllInList);
        }
        aligned.SetLeafListAlignment(c.alignment);
        ASSERT_EQ(packed.Build(c.triangles, TriangleBox, ClipTriangleBox), KdBuildResult::Built);
        ASSERT_EQ(aligned.Build(c.triangles, TriangleBox, ClipTriangleBox), KdBuildResult::Built);
        const auto packedLeaves = ListedLeaves(packed);
        const auto alignedLeaves = ListedLeaves(aligned);
        if (c.sameLeaves) {
            ASSERT_EQ(alignedLeaves.size(), packedLeaves.size());
        }
        const std::vector<int32_t>& list = aligned.LeafItemList();
        std::vector<bool> inLeaf(list.size(), false);
        std::size_t listed = 0;
        for (std::size_t k = 0; k < alignedLeaves.size(); ++k) {
            const auto& [start, items] = alignedLeaves[k];
            if (c.sameLeaves) {
                EXPECT_EQ(items, packedLeaves[k].second);
            }
            EXPECT_EQ(start % c.alignment, 0u);
            ASSERT_LE(start + items.size(), list.size());
            for (std::size_t e = start; e < start + items.size(); ++e) inLeaf[e] = true;
            listed += items.size();
        }
        std::size_t gaps = 0;
        for (std::size_t e = 0; e < list.size(); ++e) {
            if (inLeaf[e]) continue;
            EXPECT_EQ(list[e], -1) << "at " << e;
            ++gaps;
        }
        EXPECT_EQ(list.size() - gaps, listed);
        if (c.sameLeaves) {
            EXPECT_EQ(listed, packed.LeafItemList().size());
        }
        // Every item that reaches a leaf of one tree reaches a leaf of the other.
        auto itemsOf = [](const std::vector<int32_t>& items) {
            std::vector<int32_t> distinct;
            for (const int32_t item : items) {
                if (item >= 0) distinct.push_back(item);
            }
            std::sort(distinct.begin(), distinct.end());
            distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
            return distinct;
        };
        EXPECT_EQ(itemsOf(list), itemsOf(packed.LeafItemList()));
    }
}

TEST(KdTreeBuild, RemapListNamesTheOwnersItems) {
    TreeFixture f;
    f.tris = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{5, 0, 0}, {6, 0, 0}, {5, 1, 0}}};
    const int32_t remap[] = {40, 17};
    f.tree.SetUser(&f.tris, remap, 2);
    f.tree.SetItemCost(8.0);
    (void)f.tree.Build(2, TriangleBox, ClipTriangleBox);
    std::vector<int32_t> reported;
    auto cb = [&](int32_t item, double&) {
        reported.push_back(item);
        return false;
    };
    f.tree.Traverse({5.2, 0.2, -1}, {0, 0, 1}, 0, false, cb);
    ASSERT_FALSE(reported.empty());
    for (int32_t item : reported) EXPECT_TRUE(item == 40 || item == 17);
    EXPECT_NE(std::find(reported.begin(), reported.end(), 17), reported.end());
}

/// The triangle's box cut to both the entry box and the clip box: the tightest answer the
/// box alone allows.
bool ClipTriangleBoxWithin(const void* user, int32_t item, const KdBox& clip, KdBox& inOutBox) {
    const KdBox within = inOutBox;
    inOutBox = BoxOf((*static_cast<const std::vector<Triangle>*>(user))[item]);
    inOutBox.Intersect(within);
    inOutBox.Intersect(clip);
    return !inOutBox.IsEmpty();
}

/// Both sides at once, each as ClipTriangleBoxWithin gives it for `within` cut at the plane.
KdSplitParts SplitTriangleBox(const void* user, int32_t item, const KdBox& within, int axis, double plane) {
    KdSplitParts parts;
    KdBox below = within;
    below.hi[axis] = plane;
    KdBox above = within;
    above.lo[axis] = plane;
    parts.below = within;
    parts.hasBelow = ClipTriangleBoxWithin(user, item, below, parts.below);
    parts.above = within;
    parts.hasAbove = ClipTriangleBoxWithin(user, item, above, parts.above);
    return parts;
}

TEST(KdTreeBuild, SplitCallbackBuildsTheTreeOfTheClipCallback) {
    // A large tree cuts the items a plane crosses with the split callback when it has one;
    // given the same answers it must choose the same planes and list the same items.
    std::vector<Triangle> tris = RandomTriangles(2 * KdTree::kBinnedBuildFrom, 0.08, 17);
    KdTree clipped, split;
    for (KdTree* tree : {&clipped, &split}) tree->SetUser(&tris, nullptr, 0);
    const auto count = static_cast<int32_t>(tris.size());
    ASSERT_EQ(clipped.Build(count, TriangleBox, ClipTriangleBoxWithin), KdBuildResult::Built);
    ASSERT_EQ(split.Build(count, TriangleBox, ClipTriangleBoxWithin, SplitTriangleBox), KdBuildResult::Built);
    // Walked side by side: where the nodes lie in the arrays depends on the alignment of
    // the node array, the tree does not.
    int listed = 0;
    std::vector<std::pair<int32_t, int32_t>> pending{{0, 0}};
    while (!pending.empty()) {
        const auto [i, j] = pending.back();
        pending.pop_back();
        const KdNode& a = clipped.Nodes()[i];
        const KdNode& b = split.Nodes()[j];
        ASSERT_EQ(a.Kind(), b.Kind()) << "node " << i;
        if (a.IsLeaf()) {
            ASSERT_EQ(a.ItemCount(), b.ItemCount()) << "node " << i;
            EXPECT_TRUE(
                std::equal(clipped.LeafItems(a), clipped.LeafItems(a) + a.ItemCount(), split.LeafItems(b)));
            listed += static_cast<int>(a.ItemCount());
            continue;
        }
        ASSERT_EQ(a.split, b.split) << "node " << i;
        ASSERT_EQ(a.Below() >= 0, b.Below() >= 0) << "node " << i;
        ASSERT_EQ(a.Above() >= 0, b.Above() >= 0) << "node " << i;
        if (a.Below() >= 0) pending.push_back({a.Below(), b.Below()});
        if (a.Above() >= 0) pending.push_back({a.Above(), b.Above()});
    }
    // Items listed in several leaves: planes crossed items, so the callbacks were used.
    EXPECT_GT(listed, count);
}

TEST(KdTreeQuery, HundredThousandRandomTrianglesMatchBruteForce) {
    TreeFixture f;
    f.tris = RandomTriangles(100000, 0.01, 1234);
    ASSERT_EQ(f.Build(), KdBuildResult::Built);
    EXPECT_GT(f.tree.Nodes().size(), 1000u);
    // A large tree stops splitting at a few items per leaf: the cost model alone made about
    // fifteen nodes per item, most of them empty leaves, slow to build and to walk.
    EXPECT_LT(f.tree.Nodes().size(), 6 * f.tris.size());
    int hits = 0;
    ExpectSameAsReference(f, RandomRays(20000, 99), &hits);
    // Both outcomes must be well represented for the comparison to mean something.
    EXPECT_GT(hits, 2000);
    EXPECT_LT(hits, 18000);
}

TEST(KdTreeQuery, DegenerateInputsNeverCrashAndStillAgree) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    struct Case {
        const char* name;
        std::vector<Triangle> extra;
    };
    const Case kCases[] = {
        {"NaN corners", {{{nan, 0, 0}, {1, 1, 1}, {0, 1, 0}}, {{0.5, 0.5, 0.5}, {nan, nan, nan}, {0, 0, 0}}}},
        {"infinite corner", {{{-inf, 0.5, 0.5}, {1, 1, 1}, {0, 1, 0}}}},
        {"zero area: one point", {{{0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}, {0.3, 0.3, 0.3}}}},
        {"zero area: collinear",
         {{{0, 0, 0}, {0.5, 0.5, 0.5}, {1, 1, 1}}, {{0.2, 0.4, 0.4}, {0.8, 0.4, 0.4}, {0.5, 0.4, 0.4}}}},
    };
    // Both builds: the exact sweep of small trees and the binned one of large trees.
    for (const int count : {2000, 2 * KdTree::kBinnedBuildFrom}) {
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(count) + " items");
            TreeFixture f;
            f.tris = RandomTriangles(count, 0.05, 5);
            f.tris.insert(f.tris.end(), c.extra.begin(), c.extra.end());
            (void)f.Build();
            ExpectSameAsReference(f, RandomRays(3000, 6));
        }
    }

    SCOPED_TRACE("only bad items, and no items at all");
    TreeFixture onlyBad;
    onlyBad.tris = {{{nan, 0, 0}, {1, 1, 1}, {0, 1, 0}}};
    EXPECT_EQ(onlyBad.Build(), KdBuildResult::Built);
    EXPECT_FALSE(TreeAny(onlyBad.tree, onlyBad.tris, {0.5, 0.5, -1}, {0, 0, 1}, 0));
    TreeFixture empty;
    EXPECT_EQ(empty.Build(), KdBuildResult::Built);
    EXPECT_TRUE(empty.tree.IsEmpty());
    EXPECT_FALSE(TreeAny(empty.tree, empty.tris, {0, 0, 0}, {1, 0, 0}, 0));

    SCOPED_TRACE("rays that are not numbers");
    TreeFixture f;
    f.tris = RandomTriangles(500, 0.05, 9);
    (void)f.Build();
    EXPECT_FALSE(TreeAny(f.tree, f.tris, {nan, 0.5, 0.5}, {1, 0, 0}, 0));
    EXPECT_FALSE(TreeAny(f.tree, f.tris, {0.5, 0.5, -1}, {0, nan, 1}, 0));
    EXPECT_FALSE(TreeAny(f.tree, f.tris, {0.5, 0.5, -1}, {0, 0, 0}, 0));
}

/// Axis-aligned unit squares (two triangles each) on the faces of a grid of cells: every
/// item is flat along one axis, and rays run along the axes exactly in the grid planes.
std::vector<Triangle> AxisAlignedGrid(int cells) {
    std::vector<Triangle> tris;
    std::mt19937 rng(3);
    for (int i = 0; i < cells; ++i) {
        for (int j = 0; j < cells; ++j) {
            for (int k = 0; k < cells; ++k) {
                if (rng() % 3 != 0) continue;
                const double x = i, y = j, z = k;
                const int axis = static_cast<int>(rng() % 3);
                Point3 p{x, y, z}, u, v;
                if (axis == 0) {
                    u = {0, 1, 0};
                    v = {0, 0, 1};
                } else if (axis == 1) {
                    u = {1, 0, 0};
                    v = {0, 0, 1};
                } else {
                    u = {1, 0, 0};
                    v = {0, 1, 0};
                }
                tris.push_back({p, p + u, p + u + v});
                tris.push_back({p, p + u + v, p + v});
            }
        }
    }
    return tris;
}

// Rays lying in split planes push a sibling with the same interval; ending the walk at the
// first entry beyond the best hit then skipped nearer hits in that sibling (this grid found
// 72 such rays before the walk learnt to skip only the entry).
TEST(KdTreeQuery, AxisRaysThroughFlatItemsAndSplitPlanes) {
    // 12 cells a side make a tree of the exact build, 20 one of the binned build.
    for (const int cells : {12, 20}) {
    SCOPED_TRACE(std::to_string(cells) + " cells a side");
    TreeFixture f;
    f.tris = AxisAlignedGrid(cells);
    ASSERT_EQ(f.Build(), KdBuildResult::Built);
    std::vector<TestRay> rays;
    std::mt19937 rng(17);
    for (int n = 0; n < 4000; ++n) {
        // Origins on grid lines, cell centres and in between; directions along one axis,
        // in a coordinate plane, or parallel to the faces.
        const double choices[] = {0.0, 0.5, 1.0, 3.0, 3.25, 6.0, 11.5, 12.0};
        Point3 o{choices[rng() % 8] + (rng() % 2 ? 0.0 : 0.5) - 1.0, choices[rng() % 8], choices[rng() % 8]};
        Point3 d;
        const int axis = static_cast<int>(rng() % 3);
        d.Component(axis) = rng() % 2 ? 1.0 : -1.0;
        if (rng() % 3 == 0) d.Component((axis + 1) % 3) = 0.5;
        o.Component(axis) = d.Component(axis) > 0 ? -1.0 : cells + 1.0;
        rays.push_back({o, d, rng() % 5 == 0 ? 6.0 : 0.0});
    }
    int hits = 0;
    ExpectSameAsReference(f, rays, &hits);
    EXPECT_GT(hits, 1000);
    }
}

// Rays aimed exactly at vertices, which lie on the tree's split planes: the walk's plane
// distances and the face test's own distance are rounded differently, so a limit equal to
// the hit distance (or one ulp around it), or a very short direction, must not make the
// walk skip the cell that holds the nearest face.
TEST(KdTreeQuery, RaysAtVerticesOnSplitPlanesMatchEveryFace) {
    struct Case {
        const char* name;
        int count;
        double scale;
    };
    // Direction = (vertex - origin) x scale: the hit lies at 1 / scale.
    const Case kCases[] = {
        {"exact build, unit directions", 600, 1.0},
        {"exact build, odd scale", 600, 0.37},
        {"exact build, tiny directions", 600, 1e-9},
        {"binned build, unit directions", KdTree::kBinnedBuildFrom + 512, 1.0},
        {"binned build, tiny directions", KdTree::kBinnedBuildFrom + 512, 1e-9},
        {"binned build, tiny power of two", KdTree::kBinnedBuildFrom + 512, std::ldexp(1.0, -30)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        // Small triangles with corners on a grid of sixteenths of the unit cube, so that
        // the planes the build picks pass through vertices.
        std::mt19937 rng(41);
        auto gridPoint = [&] { return static_cast<double>(rng() % 17) / 16.0; };
        for (int i = 0; i < c.count; ++i) {
            const Point3 a{gridPoint(), gridPoint(), gridPoint()};
            auto near = [&] {
                Point3 p = a;
                for (int k = 0; k < 3; ++k) p.Component(k) += static_cast<double>(static_cast<int>(rng() % 5) - 2) / 16.0;
                return p;
            };
            f.tris.push_back({a, near(), near()});
        }
        ASSERT_NE(f.Build(), KdBuildResult::SingleLeaf);
        std::uniform_real_distribution<double> place(-0.5, 1.5);
        int mismatches = 0, hits = 0;
        for (int n = 0; n < 1000; ++n) {
            const Triangle& target = f.tris[rng() % f.tris.size()];
            const Point3 v = n % 3 == 0 ? target.a : (n % 3 == 1 ? target.b : target.c);
            const Point3 o{place(rng), place(rng), place(rng)};
            const Point3 d = (v - o) * c.scale;
            // Every face, without the tree: no limit first, then limits at the hit and one
            // ulp either side of it.
            auto everyFace = [&](double limit) {
                Hit hit;
                double best = limit > 0 ? limit : DBL_MAX;
                for (int32_t i = 0; i < static_cast<int32_t>(f.tris.size()); ++i) {
                    if (HitTriangle(f.tris[i], o, d, best)) hit = {i, best};
                }
                return hit;
            };
            const Hit free = everyFace(0);
            if (free.item < 0) continue;
            ++hits;
            for (const double limit : {0.0, free.t, std::nextafter(free.t, 0.0), std::nextafter(free.t, DBL_MAX)}) {
                const Hit expected = limit == 0.0 ? free : everyFace(limit);
                const Hit got = TreeNearest(f.tree, f.tris, o, d, limit);
                const bool any = TreeAny(f.tree, f.tris, o, d, limit);
                // A face hit at exactly the same distance is as right as the one found.
                const bool same = got.item == expected.item || (got.item >= 0 && expected.item >= 0 && got.t == expected.t);
                if ((!same || any != (expected.item >= 0)) && ++mismatches <= 5) {
                    ADD_FAILURE() << "ray " << n << " limit " << limit << ": tree item " << got.item << " t "
                                  << got.t << ", any " << any << "; every face item " << expected.item << " t "
                                  << expected.t;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(hits, 500);
    }
}

TEST(KdTreeQuery, RayInsideTheTreeStartsAtItsOrigin) {
    TreeFixture f;
    f.tris = {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}},
              {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}},
              {{0, 0, 4}, {1, 0, 4}, {0, 1, 4}}};
    (void)f.Build();
    struct Case {
        const char* name;
        Point3 o, d;
        double limit;
        int32_t item;
        double t;
    };
    const Case kCases[] = {
        {"from between, up", {0.2, 0.2, 1}, {0, 0, 1}, 0, 1, 1.0},
        {"from between, down", {0.2, 0.2, 3}, {0, 0, -1}, 0, 1, 1.0},
        {"half-length direction", {0.2, 0.2, 3}, {0, 0, 0.5}, 0, 2, 2.0},
        {"limit short of the hit", {0.2, 0.2, 1}, {0, 0, 1}, 0.9, -1, 0},
        {"limit exactly at the hit", {0.2, 0.2, 1}, {0, 0, 1}, 1.0, 1, 1.0},
        {"starts on a face: too close", {0.2, 0.2, 2}, {0, 0, 1}, 0, 2, 2.0},
        {"in the plane of the faces", {-1, 0.2, 2}, {1, 0, 0}, 0, -1, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const Hit h = TreeNearest(f.tree, f.tris, c.o, c.d, c.limit);
        EXPECT_EQ(h.item, c.item);
        if (c.item >= 0) {
            EXPECT_DOUBLE_EQ(h.t, c.t);
        }
    }
}

TEST(KdTreeBuild, StorageOverflowRebuildsAndIsReportedOnce) {
    TreeFixture f;
    // The event storage belongs to the exact build of trees below the binned build's size.
    f.tris = RandomTriangles(KdTree::kBinnedBuildFrom - 48, 0.05, 21);
    f.tree.SetEventBudget(0);
    testing::internal::CaptureStderr();
    const KdBuildResult result = f.Build();
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(result, KdBuildResult::BuiltWithLargerStorage);
    const std::string message = "KdTree: Memory overflow. Need to increase storage multiplier.\n";
    EXPECT_EQ(err, message);
    EXPECT_GT(f.tree.Nodes().size(), 100u);
    int hits = 0;
    ExpectSameAsReference(f, RandomRays(5000, 22), &hits);
    EXPECT_GT(hits, 500);
}

TEST(KdTreeBuild, NoRoomForTheFirstListsEndsAsOneLeaf) {
    struct Case {
        const char* name;
        int count;
        long failing;  // the allocation of the build that fails, counted from 1
    };
    // The build first takes room for the items' boxes, then for the item list.
    const Case kCases[] = {
        {"exact build, box list", 300, 1},
        {"exact build, item list", 300, 2},
        {"binned build, box list", KdTree::kBinnedBuildFrom + 100, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TreeFixture f;
        f.tris = RandomTriangles(c.count, 0.05, 23);
        testing::internal::CaptureStderr();
        KdBuildResult result = KdBuildResult::Built;
        bool failed = false;
        {
            FailingAllocation failing(c.failing);
            EXPECT_NO_THROW(result = f.Build());
            failed = failing.Failed();
        }
        EXPECT_EQ(testing::internal::GetCapturedStderr(), "KdTree construction: Failed to allocate memory.\n");
        ASSERT_TRUE(failed);
        EXPECT_EQ(result, KdBuildResult::SingleLeaf);
        ASSERT_EQ(f.tree.Nodes().size(), 1u);
        EXPECT_EQ(f.tree.Nodes()[0].ItemCount(), static_cast<uint32_t>(c.count));
        int hits = 0;
        ExpectSameAsReference(f, RandomRays(2000, 24), &hits);
        EXPECT_GT(hits, 20);
    }
}

TEST(KdTreeBuild, RunningOutOfMemoryAnywhereLeavesAUsableTree) {
    // Whichever single allocation of a build fails (the event lists, the binned build's
    // lists, the laid-out nodes), the build ends without throwing and its tree answers
    // rays as testing every item does.
    const std::vector<TestRay> rays = RandomRays(300, 25);
    for (int count : {300, KdTree::kBinnedBuildFrom + 100}) {
        SCOPED_TRACE(count);
        const std::vector<Triangle> tris = RandomTriangles(count, 0.05, 23);
        for (long failing = 1;; ++failing) {
            SCOPED_TRACE(failing);
            TreeFixture f;
            f.tris = tris;
            testing::internal::CaptureStderr();
            bool failed = false;
            {
                FailingAllocation fail(failing);
                EXPECT_NO_THROW((void)f.Build());
                failed = fail.Failed();
            }
            testing::internal::GetCapturedStderr();
            if (!failed) break;  // the build made fewer allocations: every one has failed once
            ExpectSameAsReference(f, rays);
            if (::testing::Test::HasFailure()) return;
        }
    }
}

}  // namespace
