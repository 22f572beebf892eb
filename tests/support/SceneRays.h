#pragma once

#include "objects/Object.h"
#include "scene/BoundingBox.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

namespace tolbtest {

/// Brings every object of the scene up to date for ray casting, as the renderer does:
/// bounds first (computing them later would drop the ray trees), then the world caches
/// and object trees, then the scene's tree.
inline void PrepareSceneForRays(SceneX& scene) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
        Object* object = scene.GetObject(i);
        object->MeshForMode(DAGNode::kModeRender);
        object->WorldBoundingBox(DAGNode::kModePreview);
        object->WorldBoundingBox(DAGNode::kModeRender);
        BoundingBox box;
        object->BoundsAtQuality(box, DAGNode::kModeRender);
        object->PrepareForRayCasting();
    }
    ASSERT_NE(scene.RebuildKdTree(), nullptr);
}

}  // namespace tolbtest
