#include "scene/SceneRayCast.h"

#include "scene/DAGNode.h"
#include "scene/SceneX.h"

#include "mesh/KdTree.h"
#include "mesh/Ray.h"

#include <limits>
#include <numeric>
#include <vector>

static KdBox ToKdBox(const BoundingBox& box) {
    KdBox out;
    if (box.IsEmpty()) {
        // An empty box has no finite extent the tree could file; the tree leaves such
        // items out.
        const double infinity = std::numeric_limits<double>::infinity();
        out.lo[0] = out.lo[1] = out.lo[2] = infinity;
        out.hi[0] = out.hi[1] = out.hi[2] = -infinity;
        return out;
    }
    out.lo[0] = box.minX;
    out.lo[1] = box.minY;
    out.lo[2] = box.minZ;
    out.hi[0] = box.maxX;
    out.hi[1] = box.maxY;
    out.hi[2] = box.maxZ;
    return out;
}

// During the build the tree's user is the list of the objects' world boxes, taken once:
// the clip callback asks for a box many times per object.
static void SceneObjectBox(const void* user, int32_t item, KdBox& outBox) {
    const auto& boxes = *static_cast<const std::vector<KdBox>*>(user);
    outBox = boxes[static_cast<size_t>(item)];
}

static bool ClipSceneObjectBox(const void* user, int32_t item, const KdBox& clip, KdBox& inOutBox) {
    SceneObjectBox(user, item, inOutBox);
    inOutBox.Intersect(clip);
    return !inOutBox.IsEmpty();
}

std::unique_ptr<KdTree> BuildSceneKdTree(SceneX& scene, std::span<const int32_t> objectIndices) {
    if (objectIndices.empty()) return nullptr;
    std::vector<int32_t> indices;
    std::vector<KdBox> boxes;
    indices.reserve(objectIndices.size());
    boxes.reserve(objectIndices.size());
    for (const int32_t index : objectIndices) {
        auto* object = static_cast<DAGNode*>(scene.MemberAt(kKindObject, index));
        if (object == nullptr) continue;
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        indices.push_back(index);
        boxes.push_back(ToKdBox(box));
    }
    if (indices.empty()) return nullptr;

    auto tree = std::make_unique<KdTree>();
    const auto count = static_cast<int32_t>(indices.size());
    tree->SetUser(&boxes, indices.data(), count);
    tree->SetItemCost(8.0);
    // Every outcome answers every ray; a fallback only costs speed.
    const KdBuildResult result = tree->Build(count, &SceneObjectBox, &ClipSceneObjectBox);
    (void)result;
    // The boxes die with this call; the scene owns the finished tree.
    tree->SetUser(&scene, indices.data(), count);
    return tree;
}

static bool IntersectSceneObject(SceneX& scene, Ray& ray, int32_t objectIndex, double& inOutBest) {
    auto* node = static_cast<DAGNode*>(scene.MemberAt(kKindObject, objectIndex));
    if (node == nullptr || !node->IntersectSceneRay(ray, inOutBest)) return false;
    ray.hitObjectIndex = objectIndex;
    return true;
}

KdTree* SceneX::RebuildKdTree(std::span<const int32_t> objectIndices) {
    // The old tree goes first: it may be large, and the new one takes its place.
    kdTree.reset();
    kdTree.reset(BuildSceneKdTree(*this, objectIndices).release());
    return kdTree.get();
}

KdTree* SceneX::RebuildKdTree() {
    std::vector<int32_t> all(static_cast<size_t>(ObjectCount()));
    std::iota(all.begin(), all.end(), 0);
    return RebuildKdTree(all);
}

void SceneX::DropKdTree() { kdTree.reset(); }

void SceneX::KdTreeDeleter::operator()(KdTree* tree) const { delete tree; }

bool Ray::CastThroughScene(SceneX& scene, double maxDistance) {
    if (depth > MaxRayDepth()) return false;
    const KdTree* tree = scene.GetKdTree();
    if (tree == nullptr) return false;
    tree->Traverse(origin, direction, maxDistance, maxDistance > 0.0, [&](int32_t objectIndex, double& best) {
        return IntersectSceneObject(scene, *this, objectIndex, best);
    });
    RayCastCounters& counters = RayCounters();
    ++counters.sceneRays;
    if (hitObject != nullptr) ++counters.sceneHits;
    return hitObject != nullptr;
}
