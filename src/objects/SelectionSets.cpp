/*
 * Names selection sets and moves nodes or their pivots, either to bring a group's centre to the
 * world origin or to re-centre sets. The centring functions gather nodes with their descendants,
 * unite the world boxes of the real shapes among them and shift only the top nodes through
 * ShiftNodeInWorld, since descendants follow their parents. The set functions find a set by the
 * name FormatSetName builds, or recognise it in the selection with IsNumberedSet, which parses
 * that same form.
 */
#include "objects/SelectionSets.h"

#include "scene/DAGNode.h"
#include "scene/SceneMember.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include <charconv>
#include <cstdio>
#include <cstring>

static constexpr char kSetPrefix[] = "Set ";

void FormatSetName(int32_t setNumber, char* out, size_t outSize) {
    if (out == nullptr || outSize == 0) return;
    // 0 gives "Default Set" and 3 gives "Set 3"; a buffer that is too small gets a cut but
    // terminated name.
    if (setNumber == 0)
        std::snprintf(out, outSize, "Default Set");
    else
        std::snprintf(out, outSize, "%s%d", kSetPrefix, static_cast<int>(setNumber));
}

// A set in the object manager's sense: directly below the root and named "Set " followed
// by a number above 0 (the default set does not count).
static bool IsNumberedSet(const SceneMember* member) {
    if (member == nullptr || !IsHierarchyNodeKind(member)) return false;
    const DAGNode* parent = static_cast<const DAGNode*>(member)->GetParent();
    if (parent == nullptr || !IsRootNode(parent)) return false;
    const char* name = member->GetName();
    // sizeof counts the terminating zero, so one is taken off to leave the four characters of "Set
    // ".
    const size_t prefixLength = sizeof kSetPrefix - 1;
    if (std::strncmp(name, kSetPrefix, prefixLength) != 0) return false;
    const char* digits = name + prefixLength;
    const char* end = digits + std::strlen(digits);
    int32_t number = 0;
    auto [rest, error] = std::from_chars(digits, end, number);
    // The whole rest of the name must be one number: "Set 12" passes, while "Set ", "Set 12b",
    // "Set 0", "Set -3" and a number too large for int32_t fail.
    return error == std::errc() && rest == end && rest != digits && number > 0;
}

static bool IsGeometryObject(const DAGNode* node) {
    // The kind is checked first because the cast to Object relies on it.
    return node != nullptr && node->GetKind() == kKindObject && !IsNullObject(node) &&
           !static_cast<const Object*>(node)->IsBlankTextCharacter();
}

// Union of the world boxes of the objects among the nodes (blank text characters hold a
// place, not a shape).
static BoundingBox UnionOfWorldBoxes(const GrowArray<DAGNode*>& nodes) {
    BoundingBox all;
    for (DAGNode* node : nodes) {
        if (!IsGeometryObject(node)) continue;
        BoundingBox box;
        static_cast<Object*>(node)->BoundsAtQuality(box, DAGNode::kModePreview);
        all.Union(box);
    }
    return all;
}

// Adds the nodes below the given one; callers append the node itself. References without a value,
// or to something outside the hierarchy, are dropped.
static void AppendDescendants(DAGNode& node, GrowArray<DAGNode*>& out) {
    NameRefArray references{10};
    node.CollectDescendants(references, false);
    for (const NameRef& reference : references) {
        auto* member = static_cast<SceneMember*>(reference.Value());
        if (member != nullptr && IsHierarchyNodeKind(member)) out.Append(static_cast<DAGNode*>(member));
    }
}

// Measures just the listed nodes, not their descendants, and gives (0, 0, 0) when no shape is
// among them.
Point3 NodesCenter(const GrowArray<DAGNode*>& nodes) {
    const BoundingBox all = UnionOfWorldBoxes(nodes);
    return all.IsEmpty() ? Point3{} : all.Center();
}

// Gives the node the local matrix that puts it where its world matrix moved by -centre
// would be: (world · T(-centre)) · inverse(parent's world).
static void ShiftNodeInWorld(DAGNode& node, const Point3& centre) {
    Matrix4 shift;
    shift.SetTranslation(-centre.x, -centre.y, -centre.z);
    Matrix4 moved;
    MultiplyMatrix4(moved, node.GetWorldMatrix(), shift);
    Matrix4 parentInverse;
    // Stays the identity for a node without a parent, whose local matrix is then the moved world
    // matrix.
    parentInverse.SetIdentity();
    if (DAGNode* parent = node.GetParent(); parent != nullptr) {
        parentInverse.AssignInverse(parent->GetWorldMatrix());
    }
    Matrix4 local;
    // With unrotated, unscaled nodes, a centre at x = 5, the node at 7 and its parent at 4, the
    // node moves to 2 in the world and its local x becomes -2.
    MultiplyMatrix4(local, moved, parentInverse);
    node.GetLocalTransform().SetMatrix(local);
}

void CenterHierarchyAtOrigin(Object& object, FlattenZ flatten) {
    GrowArray<DAGNode*> nodes{10};
    nodes.Append(&object);
    AppendDescendants(object, nodes);
    const BoundingBox all = UnionOfWorldBoxes(nodes);
    if (all.IsEmpty()) return;
    Point3 centre = all.Center();
    // Zeroing the centre's z removes the shift along z, so the object keeps its height: a centre
    // of (3, 4, 5) shifts by (-3, -4, 0).
    if (flatten == FlattenZ::Yes) centre.z = 0.0;
    ShiftNodeInWorld(object, centre);
}

// Whether a strict ancestor of the node is among the objects.
static bool HasListedAncestor(const DAGNode& node, const GrowArray<Object*>& objects) {
    for (Object* other : objects) {
        // The node itself is excluded because IsSelfOrAncestorOf also accepts it, and it would
        // otherwise count as its own ancestor.
        if (other != nullptr && other != &node && other->IsSelfOrAncestorOf(&node)) return true;
    }
    return false;
}

void CenterObjectsAtOrigin(const GrowArray<Object*>& objects, FlattenZ flatten) {
    GrowArray<DAGNode*> nodes{10};
    for (Object* object : objects) {
        if (object == nullptr) continue;
        nodes.Append(object);
        AppendDescendants(*object, nodes);
    }
    for (DAGNode* node : nodes) {
        BoundingBox refreshed;
        // The box is discarded; the call counts only for what it leaves in the node, so it comes
        // before the union is taken.
        node->GetLocalBounds(refreshed, DAGNode::kModePreview);
    }
    const BoundingBox all = UnionOfWorldBoxes(nodes);
    if (all.IsEmpty()) return;
    Point3 centre = all.Center();
    if (flatten == FlattenZ::Yes) centre.z = 0.0;
    // A listed descendant of a listed object already moves with it.
    GrowArray<Object*> movers{10};
    for (Object* object : objects) {
        // An object listed twice is kept once, as a second shift would move it by twice the
        // centre. No mover lies below another, so shifting one does not change the parent matrix
        // another relies on.
        if (object != nullptr && !HasListedAncestor(*object, objects)) movers.AppendUnique(object);
    }
    for (Object* object : movers) ShiftNodeInWorld(*object, centre);
}

Point3 ObjectCenterWorld(DAGNode& node) {
    const Point3 origin = node.GetLocalTransform().GetOrigin();
    Point3 world;
    // The origin is read from the local transform and carried to world space by the node's world
    // matrix.
    TransformPoint3(world, node.GetWorldMatrix(), origin);
    return world;
}

void MoveOriginToWorldPoint(DAGNode& node, const Point3& worldPoint) {
    const Point3 offset = worldPoint - ObjectCenterWorld(node);
    NodeTransform& transform = node.GetLocalTransform();
    const Point3 translate = transform.GetTranslate();
    transform.SetTranslate(translate + offset);
}

bool IsObject(const SceneMember* member) { return member != nullptr && member->GetKind() == kKindObject; }

int RecentreObjectPivot(Object* object) {
    if (object == nullptr) return -1;
    object->CentrePivot(nullptr);
    return 0;
}

int RecentreSet(SceneX& scene, int32_t setNumber) {
    // Valid numbers run from 0, the default set, to one below the limit; a bad number and a
    // missing set both return -1.
    if (setNumber < 0 || setNumber >= kSelectionSetLimit) return -1;
    char name[SceneMember::kNameSize];
    FormatSetName(setNumber, name, sizeof name);
    Object* set = scene.FindObject(name);
    if (set == nullptr) return -1;
    set->CentrePivot(nullptr);
    return 0;
}

int RecentreSelectedSets(SceneX& scene) {
    // A copy: re-centring may notify the selection's listeners.
    GrowArray<SceneMember*> selected{10};
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) selected.Append(scene.GetSelected(i));
    for (SceneMember* member : selected) {
        // Both tests are needed: a numbered set may be any hierarchy node, but the cast requires
        // an object.
        if (!IsNumberedSet(member) || !IsObject(member)) continue;
        static_cast<Object*>(member)->CentrePivot(nullptr);
    }
    UndoHooks& hooks = UndoHooks::Current();
    // Stored once, after the last pivot has changed, so the transforms include every re-centred
    // set. This runs even when no selected member qualified.
    if (hooks.HasTrackManager()) hooks.StoreTransformsAtCurrentPose();
    return 0;
}
