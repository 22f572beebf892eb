// The scene-motion check the motion-blur renderer asks before each sub-frame: whether the
// camera or any object moved since the last check.

#include "managers/DravTrackManager.h"

#include "anim/AnimGlobals.h"
#include "objects/Object.h"
#include "objects/ObjectC.h"
#include "scene/DAGNode.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include <vector>

// An object that warps or simulates changes its shape in place: it always counts as moved.
static bool ChangesInPlace(const Object& object) {
    if (!object.Warps().empty()) return true;
    const auto* cluster = dynamic_cast<const ObjectC*>(&object);
    return cluster != nullptr && cluster->ClusterType() == 1;
}

void DravTrackManager::CheckSceneMotion() {
    if (scene == nullptr) return;
    SceneX& sc = *scene;
    auto* camera = sc.GetCamera<DAGNode>(0);
    const size_t count = size_t(sc.ObjectCount()) + 1;
    bool moved = true;
    if (!motionTransforms.empty() && motionTransforms.size() == count) {
        moved = camera != nullptr && !motionTransforms[0].NearlyEqual(camera->GetLocalTransform(), true, 0.1);
        for (int32_t i = 0; !moved && i < sc.ObjectCount(); ++i) {
            Object* object = sc.GetObject(i);
            moved = object == nullptr || ChangesInPlace(*object) ||
                    !motionTransforms[size_t(i) + 1].NearlyEqual(object->GetLocalTransform(), true, 0.1);
        }
    }
    sceneMoved = moved;
    motionTransforms.assign(count, NodeTransform("trs", "xyz"));
    if (camera != nullptr) motionTransforms[0] = camera->GetLocalTransform();
    for (int32_t i = 0; i < sc.ObjectCount(); ++i)
        if (Object* object = sc.GetObject(i); object != nullptr) motionTransforms[size_t(i) + 1] = object->GetLocalTransform();
    motionCheckFrame = GetCurrentFrame();
}
