#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstddef>
#include <cstdint>

class DAGNode;
class Object;
class SceneMember;
class SceneX;

// Numbered selection sets and the placement operations the editors apply to sets and
// objects. A set is a member directly below the scene's root named "Default Set" (set 0)
// or "Set " followed by its number; its children are the set's members.

/// Set numbers run from 0 to kSelectionSetLimit - 1.
inline constexpr int32_t kSelectionSetLimit = 16;

/// Whether a centring keeps the centre's height (only x and y are moved to 0).
enum class FlattenZ : bool { No = false, Yes = true };

/// Writes the set's name into `out` (cut to fit `outSize` bytes, always terminated):
/// "Default Set" for 0, else "Set " and the number in decimal.
void FormatSetName(int32_t setNumber, char* out, size_t outSize);

/// Re-centres the pivot of the set's object on its hierarchy. -1 for a number outside
/// 0 to 15 or when the scene has no object of the set's name, else 0.
int RecentreSet(SceneX& scene, int32_t setNumber);
/// Re-centres the pivot of every selected set that is an object (sets that are not
/// objects are left alone), then lets the track manager store the moved transforms. 0.
int RecentreSelectedSets(SceneX& scene);

/// The node's pivot (`origin`) in world coordinates.
Point3 ObjectCenterWorld(DAGNode& node);
/// Moves the node so that its pivot lands on the world point (its translate changes).
void MoveOriginToWorldPoint(DAGNode& node, const Point3& worldPoint);

/// Moves the object with everything below it so that the centre of their world boxes
/// lies on the world origin (with FlattenZ::Yes only x and y move). The descendants
/// follow through the hierarchy; shapes are unchanged.
void CenterHierarchyAtOrigin(Object& object, FlattenZ flatten);
/// Moves the listed objects so that the centre of the world boxes of the objects and of
/// everything below them lies on the world origin. An object listed below another
/// listed object moves with it, not twice.
void CenterObjectsAtOrigin(const GrowArray<Object*>& objects, FlattenZ flatten);

/// True for a member of kind 1 (an object).
bool IsObject(const SceneMember* member);
/// Re-centres the object's pivot on its hierarchy; -1 for none, else 0.
int RecentreObjectPivot(Object* object);
/// The centre of the union of the objects' world boxes at Preview quality; nodes that
/// are not objects and null objects (no geometry) count for nothing. (0, 0, 0) when
/// nothing counts.
Point3 NodesCenter(const GrowArray<DAGNode*>& nodes);
