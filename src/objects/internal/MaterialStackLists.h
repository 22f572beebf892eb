#pragma once

#include "materials/MaterialStack.h"

class SceneX;

namespace objects::detail {

/// Makes `target` a copy of `source`. When the two lists belong to different scenes, every
/// item's material is bound again by name in `targetScene` (a reference into another
/// scene's name table means nothing here) and the stacks forget their owner, which
/// belongs to the other scene.
void CopyStackList(MaterialStackArray& target, const MaterialStackArray& source, SceneX* targetScene,
                   const SceneX* sourceScene);

/// Pairwise equal stacks over the longer list, where a stack without a counterpart holds
/// only the default material.
bool SameStackLists(const MaterialStackArray& a, const MaterialStackArray& b);

}  // namespace objects::detail
