#pragma once

// Scene-wide services beside the scene's lists: the centre of a set of objects,
// refreshing profile outlines and collecting members into one list. (The kd-tree for ray
// queries is `SceneX::RebuildKdTree` / `SceneX::DropKdTree`.)

#include "scene/BoundingBox.h"
#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <span>

class Object;
class SceneX;

/// The centre of the union of the objects' world boxes at the Preview level
/// (`Object::BoundsAtQuality` at mode 0, found without building meshes where an object
/// can: `Object::BoundsWithoutMesh`); null entries are skipped. The union goes to
/// outBox when one is given. No objects (or only empty boxes): (0, 0, 0) and the empty box.
Point3 ComputeNodesCenter(std::span<Object* const> objects, BoundingBox* outBox = nullptr);

/// Lets every profile of class "ProfileI", "ProfileL" or "ProfileT" refresh its outline
/// (`Profile::OutlineChanged`).
void RefreshProfileOutlines(SceneX& scene);

/// Empties every object's warp list and lets each object react (`Object::ClearWarps`,
/// `Object::WarpsChanged`).
void ClearAllWarps(SceneX& scene);

/// Appends every text block of the scene (`SceneMember*`, borrowed) to the list.
void AppendTextBlocksTo(const SceneX& scene, PointerArray& list);
/// Appends every animation track, object, object style and material of the scene, in that
/// order (`SceneMember*`, borrowed).
void AppendMembersTo(const SceneX& scene, PointerArray& list);
