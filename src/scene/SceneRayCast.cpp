#include "scene/SceneRayCast.h"

#include "scene/SceneX.h"
#include "objects/Object.h"
#include "mesh/KdTree.h"
#include "mesh/PackedObjDB.h"
#include "mesh/Ray.h"

#include <limits>
#include <vector>

// Objects are culled against the segment of this many direction lengths before their own
// tree is walked.
static constexpr double kObjectSegmentLength = 1000000.0;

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

static BoundingBox ToBoundingBox(const KdBox& box) {
    return {box.lo[0], box.hi[0], box.lo[1], box.hi[1], box.lo[2], box.hi[2]};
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
        Object* object = scene.GetObject(index);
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

// Whether the ray's exclude list keeps it from hitting the object: a translucent object
// that is listed itself, or a translucent fragment whose whole object is listed.
static bool IsExcluded(const Ray& ray, const Object& object) {
    if (ray.exclude.IsEmpty() || !(object.Opacity() < 1.0)) return false;
    const bool fragment = object.HasStateFlags(Object::kStateIsFragment);
    const DAGNode* parent = fragment ? object.GetParent() : nullptr;
    for (int32_t i = 0; i < ray.exclude.Count(); ++i) {
        const auto* excluded = static_cast<const Object*>(ray.exclude[i]);
        if (excluded == nullptr) continue;
        if (excluded == &object) return true;
        if (parent != nullptr && static_cast<const DAGNode*>(excluded) == parent) return true;
    }
    return false;
}

// The nearest hit of the ray on one object, at a distance not beyond inOutBest; on a hit
// copies it into the ray and lowers inOutBest.
static bool IntersectSceneObject(SceneX& scene, Ray& ray, int32_t objectIndex, double& inOutBest) {
    Object* object = scene.GetObject(objectIndex);
    if (object == nullptr) return false;
    const KdTree* tree = object->RayTree();
    if (tree == nullptr) return false;
    if (IsExcluded(ray, *object)) return false;
    // The mesh is pulled from its port once per object, not once per face test.
    PackedObjDB* mesh = object->MeshForMode(DAGNode::kModeRender);
    if (mesh == nullptr || mesh->worldVertices.Count() < mesh->vertices.Count() ||
        mesh->worldVertexValid.Count() < mesh->vertices.Count())
        return false;

    Ray objectRay;
    objectRay.depth = 0;
    objectRay.flagA = 1;
    objectRay.distanceOnly = ray.distanceOnly;
    objectRay.flagC = ray.flagC;
    objectRay.origin = ray.origin;
    objectRay.direction = ray.direction;

    RayCastCounters& counters = RayCounters();
    ++counters.objectBoxesTested;
    // The object's world box is the box of its face boxes, which its tree keeps: asking the
    // object (a port pull and eight corner transforms) cost a sixth of every ray. Every
    // hit lies inside a face box, so the culling is as safe, and tighter for turned objects.
    if (!ToBoundingBox(tree->Bounds()).IntersectsSegment(ray.origin, ray.origin + ray.direction * kObjectSegmentLength))
        return false;
    ++counters.objectBoxesHit;

    tree->Traverse(ray.origin, ray.direction, 0.0, false, [&](int32_t face, double& distance) {
        ++counters.facesTested;
        if (!object->IntersectPreparedFace(*mesh, face, objectRay, distance)) return false;
        distance = objectRay.hitDistance;
        return true;
    });

    if (objectRay.hitObject == nullptr || objectRay.hitDistance > inOutBest) return false;
    ++counters.objectHitsAccepted;
    ray.hitDistance = objectRay.hitDistance;
    ray.hitObject = objectRay.hitObject;
    ray.hitObjectIndex = objectIndex;
    ray.hitFace = objectRay.hitFace;
    ray.hitPoint = objectRay.hitPoint;
    ray.hitNormal = objectRay.hitNormal;
    ray.hitTexCoord = objectRay.hitTexCoord;
    ray.hitGradientU = objectRay.hitGradientU;
    ray.hitGradientV = objectRay.hitGradientV;
    ray.hitScalar = objectRay.hitScalar;
    inOutBest = objectRay.hitDistance;
    return true;
}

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
