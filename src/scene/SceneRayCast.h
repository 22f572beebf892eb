#pragma once

#include <cstdint>
#include <memory>
#include <span>

class KdTree;
class SceneX;

/// The kd-tree over the listed scene objects (indices in the scene's object list) that
/// `Ray::CastThroughScene` walks: item i of the tree is object objectIndices[i], bounded
/// by its world box at the Render level. Null for an empty list. Indices that name no
/// object are left out. The scene keeps the tree (`SceneX::RebuildKdTree`).
std::unique_ptr<KdTree> BuildSceneKdTree(SceneX& scene, std::span<const int32_t> objectIndices);
