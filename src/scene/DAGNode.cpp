/*
 * Keeps the scene hierarchy and what follows from it: world matrices, boxes, inherited flags and
 * the node lines of a scene stream. A link is held twice, as the child's parent reference and as
 * an entry in the parent's child list, and LinkUnder changes both. World matrices are worked out
 * afresh by climbing the parents, so moving a node needs no invalidation below it. SetParent
 * rewrites the local transform to hold the world placement, while a parent line links without
 * touching it and may wait for TakeParentReadLater.
 */
#include "scene/DAGNode.h"

#include "scene/Root.h"
#include "scene/SceneX.h"

#include "foundation/CommandIO.h"

#include <cstdio>
#include <cstring>

// The hierarchy is kept free of cycles, so every walk up or down ends; this bound is the
// backstop should a name taken over by another member ever close one anyway.
static constexpr int kMaxHierarchyDepth = 4096;

// The node bound to a name entry's value (values of the member name table are members).
static DAGNode* NodeOfValue(void* value) {
    // The void pointer goes back to SceneMember first; only then can dynamic_cast tell nodes from
    // other members. A null value gives null, so an unbound name needs no separate test.
    return dynamic_cast<DAGNode*>(static_cast<SceneMember*>(value));
}

DAGNode::DAGNode(SceneX& scene, int32_t kind, const char* name) : SceneMember(scene, kind, name) {
    worldMatrix.SetIdentity();
    if (kind != kKindRoot) AttachToRoot();
}

DAGNode::DAGNode(SceneX& scene, int32_t kind, const char* name, const DAGNode& templateNode)
    : SceneMember(scene, kind, name) {
    worldMatrix.SetIdentity();
    CopyNodeState(templateNode);
    if (kind != kKindRoot) AttachToRoot();
}

DAGNode::DAGNode(SceneX& scene, int32_t kind, const DAGNode& source, int32_t copyMode)
    : SceneMember(scene, kind, source, copyMode) {
    worldMatrix.SetIdentity();
    CopyNodeState(source);
    if (kind != kKindRoot) AttachToRoot();
}

DAGNode::~DAGNode() {
    if (GetParent() != nullptr) {
        // Copy the references first: re-parenting edits this node's child list.
        NameRefArray kids = children;
        // Children leave while this node still has its parent, because SetParent reads their world
        // placement through it. Going from the last to the first reverses their order: children A,
        // B, C are appended to the parent's list as C, B, A.
        for (int32_t i = kids.Count() - 1; i >= 0; --i) {
            if (DAGNode* child = NodeOfValue(kids[i].Value()); child != nullptr) child->SetParent(parent);
        }
    }
    if (DAGNode* up = GetParent(); up != nullptr) up->RemoveChild(GetNameRef());
    children.Clear();
    parent.Release();
}

void DAGNode::AttachToRoot() {
    Root* root = GetScene()->GetRoot();
    if (root != nullptr) LinkUnder(*root);
}

// Callers must rule out a cycle first, as nothing is checked here. Linking under the present
// parent is not a no-op: the node moves to the end of the child list.
void DAGNode::LinkUnder(DAGNode& newParent) {
    if (DAGNode* old = GetParent(); old != nullptr) old->RemoveChild(GetNameRef());
    newParent.children.Append(GetNameRef());
    parent.Assign(newParent.GetNameRef());
}

void DAGNode::CopyNodeState(const DAGNode& node) {
    flags = node.flags;
    transform.Assign(node.transform);
}

NodeTransform& DAGNode::GetWorldTransform(NodeTransform& out) {
    out.Assign(transform);
    out.SetMatrix(GetWorldMatrix());
    return out;
}

const Matrix4& DAGNode::GetWorldMatrix() {
    static int depth = 0;
    DAGNode* up = GetParent();
    if (up == nullptr) {
        worldMatrix = transform.GetMatrix();
        return worldMatrix;
    }
    // A root parent ends the recursion here with its local matrix taken as its world matrix, so
    // the root's own cached matrix is not refreshed on this path.
    if (up->GetKind() == kKindRoot) {
        MultiplyMatrix4(worldMatrix, transform.GetMatrix(), up->GetLocalTransform().GetMatrix());
        return worldMatrix;
    }
    if (depth >= kMaxHierarchyDepth) {
        worldMatrix = transform.GetMatrix();
        return worldMatrix;
    }
    ++depth;
    Matrix4 parentWorld = up->GetWorldMatrix();
    --depth;
    // The local matrix goes on the left. With a parent that scales by 2 and sits at x 10, a child
    // at local x 3 lands at 3 * 2 + 10 = 16; the swapped product would give 13.
    MultiplyMatrix4(worldMatrix, transform.GetMatrix(), parentWorld);
    return worldMatrix;
}

bool DAGNode::HitTestRay(const Point3& start, const Point3& end) {
    // The segment is brought into local space so that the test runs against an unrotated box. The
    // matrix is copied because Invert works in place and would spoil the cached one. A matrix
    // without an inverse, such as one with a zero scale, counts as a miss.
    Matrix4 inverse = GetWorldMatrix();
    if (inverse.Invert() != 0) return false;
    Point3 localStart;
    Point3 localEnd;
    TransformPoint3(localStart, inverse, start);
    TransformPoint3(localEnd, inverse, end);
    BoundingBox box;
    GetLocalBounds(box, kModePreview);
    return box.IntersectsSegment(localStart, localEnd);
}

BoundingBox& DAGNode::GetDisplayBounds(BoundingBox& out, int mode) {
    (void)mode;
    out = BoundingBox::Zero();
    return out;
}

BoundingBox& DAGNode::GetLocalBounds(BoundingBox& out, int mode) {
    (void)mode;
    out = BoundingBox::Zero();
    return out;
}

BoundingBox& DAGNode::GetWorldBounds(BoundingBox& out) {
    BoundingBox local;
    GetLocalBounds(local, kModePreview);
    out = local.Transformed(GetWorldMatrix());
    return out;
}

BoundingBox& DAGNode::BoundsAtQuality(BoundingBox& out, int mode) {
    BoundingBox local;
    GetLocalBounds(local, mode);
    out = local.Transformed(GetWorldMatrix());
    return out;
}

DAGNode* DAGNode::GetParent() const { return NodeOfValue(parent.Value()); }

DAGNode* DAGNode::GetChild(int32_t i) const {
    if (i < 0 || i >= children.Count()) return nullptr;
    return NodeOfValue(children[i].Value());
}

int32_t DAGNode::CountDescendants(int depth) const {
    int32_t count = children.Count();
    if (depth >= kMaxHierarchyDepth) return count;
    for (const NameRef& ref : children) {
        if (DAGNode* child = NodeOfValue(ref.Value()); child != nullptr) count += child->CountDescendants(depth + 1);
    }
    return count;
}

int32_t DAGNode::CountChildren(bool recursive) const {
    return recursive ? CountDescendants(0) : children.Count();
}

bool DAGNode::IsSelfOrAncestorOf(const DAGNode* node) const {
    for (int steps = 0; node != nullptr && steps <= kMaxHierarchyDepth; ++steps) {
        if (node == this) return true;
        node = node->GetParent();
    }
    return false;
}

bool DAGNode::SetParent(const NameRef& newParentRef) {
    DAGNode* target = NodeOfValue(newParentRef.Value());
    if (target == nullptr || target->GetScene() != GetScene()) return false;
    // Linking under itself or a descendant would close a cycle.
    if (IsSelfOrAncestorOf(target)) return false;
    if (GetParent() == nullptr) {
        LinkUnder(*target);
        return true;
    }
    // The world matrix must be taken before LinkUnder, after which it would already include the
    // new parent. The new local matrix is the world matrix times the inverse of the parent's:
    // world x 15 under a parent at x 10 becomes local x 5.
    Matrix4 world = GetWorldMatrix();
    LinkUnder(*target);
    Matrix4 inverseParent = target->GetWorldMatrix();
    // A singular parent (a zero scale) cannot keep the child in place; the local values
    // are then left as they are.
    if (inverseParent.Invert() != 0) return true;
    Matrix4 local;
    MultiplyMatrix4(local, world, inverseParent);
    const Matrix4& current = transform.GetMatrix();
    // Tiny differences leave the stored values exactly as they were: an offset of 0.0005 with the
    // same rotation changes nothing, one of 0.002 is written.
    if (local.RotationDistanceSquared(current) > 1e-4 ||
        Point3::Distance(local.Translation(), current.Translation()) > 0.001)
        transform.SetMatrix(local);
    return true;
}

bool DAGNode::SetParentByName(const char* name) {
    if (name == nullptr) return false;
    NameRef ref;
    NameTable& table = GetScene()->GetNameTable();
    ref.Adopt(&table, table.Intern(name, nullptr));
    return SetParent(ref);
}

void DAGNode::RemoveChild(const NameRef& child) {
    // A child is listed once. It is looked for from both ends at once: a scene deletes its
    // objects from the end of its list but re-parents them from its start, and a parent of
    // thousands of letters would otherwise compare all of them for each one that leaves.
    for (int32_t front = 0, back = children.Count() - 1; front <= back; ++front, --back) {
        // With five children the pairs compared are 0 and 4, 1 and 3, then 2 with itself. An empty
        // list skips the loop, and a child that is not listed changes nothing.
        if (children[front].Equals(child)) {
            children.RemoveAt(front);
            return;
        }
        if (children[back].Equals(child)) {
            children.RemoveAt(back);
            return;
        }
    }
}

bool DAGNode::AllOf(uint32_t bit, bool inherit) const {
    if ((flags & bit) == 0) return false;
    if (!inherit) return true;
    const DAGNode* node = GetParent();
    // The walk stops before the root, so clearing the bit on the root does not clear it for the
    // nodes below.
    for (int steps = 0; node != nullptr && node->GetKind() != kKindRoot && steps < kMaxHierarchyDepth; ++steps) {
        if ((node->flags & bit) == 0) return false;
        node = node->GetParent();
    }
    return true;
}

bool DAGNode::AnyOf(uint32_t bit, bool inherit) const {
    if ((flags & bit) != 0) return true;
    if (!inherit) return false;
    const DAGNode* node = GetParent();
    for (int steps = 0; node != nullptr && node->GetKind() != kKindRoot && steps < kMaxHierarchyDepth; ++steps) {
        if ((node->flags & bit) != 0) return true;
        node = node->GetParent();
    }
    return false;
}

bool DAGNode::ApplySubFrameTransform(int32_t k) {
    if (k < 0 || k >= SubFrameCount()) return false;
    // The previous local transform is overwritten, not saved; applying entry 0 brings the frame's
    // own back.
    GetLocalTransform() = subFrameTransforms[static_cast<std::size_t>(k)];
    return true;
}

int DAGNode::CenterPivotOnChildren(bool flatZ) {
    if (children.Count() == 0) return -1;
    NameRefArray descendants;
    CollectDescendants(descendants, false);
    BoundingBox all;
    for (const NameRef& ref : descendants) {
        DAGNode* node = NodeOfValue(ref.Value());
        if (node == nullptr) continue;
        BoundingBox box;
        all.Union(node->GetWorldBounds(box));
    }
    if (all.IsEmpty()) return 0;
    Matrix4 inverse = GetWorldMatrix();
    if (inverse.Invert() != 0) return 0;
    Point3 centre;
    // The world centre is moved into local space: for an unrotated, unscaled node at x 10 and a
    // centre at x 14 the pivot becomes x 4. With flatZ the local z is dropped, not the world z.
    TransformPoint3(centre, inverse, all.Center());
    if (flatZ) centre.z = 0.0;
    // The matrix is saved before the origin changes and set again afterwards, so the node stays
    // where it is while its stored values are fitted to the new pivot.
    Matrix4 keep = transform.GetMatrix();
    transform.SetOrigin(centre);
    transform.SetMatrix(keep);
    return 0;
}

void DAGNode::CollectInto(NameRefArray& out, bool postOrder, int depth) const {
    if (depth >= kMaxHierarchyDepth) return;
    for (const NameRef& ref : children) {
        DAGNode* child = NodeOfValue(ref.Value());
        // For children B and D, with C under B, the order is B, C, D, or C, B, D with postOrder. A
        // reference that names no node is still appended, but not descended into.
        if (!postOrder) out.Append(ref);
        if (child != nullptr) child->CollectInto(out, postOrder, depth + 1);
        if (postOrder) out.Append(ref);
    }
}

int32_t DAGNode::CollectDescendants(NameRefArray& out, bool postOrder) const {
    CollectInto(out, postOrder, 0);
    return children.Count();
}

int DAGNode::WriteBody(CommandIO& stream) {
    int result = SceneMember::WriteBody(stream);
    struct FlagLine {
        const char* key;
        uint32_t bit;
    };
    // A flag needs both a row here and its keyword in RegisterCommands to survive writing and
    // reading.
    static constexpr FlagLine kFlagLines[] = {
        {"vis", kFlagVisible},
        {"solo", kFlagSolo},
        {"solo_ghost", kFlagSoloGhost},
        {"locked", kFlagLocked},
        {"editor_vis", kFlagEditorVisible},
        {"editor_solo", kFlagEditorSolo},
        {"editor_solo_ghost", kFlagEditorSoloGhost},
        {"open_hierarchy", kFlagOpenHierarchy},
        {"link_children", kFlagLinkChildren},
    };
    for (const FlagLine& line : kFlagLines) {
        if (stream.PrintLine("%s %d\n", line.key, HasFlags(line.bit) ? 1 : 0) != 0) result = -1;
    }
    if (transform.WriteStoredLines(stream) != 0) result = -1;
    char parentName[kNameSize] = {};
    if (DAGNode* up = GetParent(); up != nullptr) std::snprintf(parentName, sizeof parentName, "%s", up->GetName());
    EscapeQuotes(parentName);
    if (stream.PrintLine("parent \"%s\"\n", parentName) != 0) result = -1;
    return result;
}

// Handlers of the node keywords. A value that cannot be read fails the line and leaves
// the field as it was.
template <NodeTransform::StoredKey Key>
static int TransformCommand(CommandIO& stream, CommandEnabler& object) {
    auto& node = static_cast<DAGNode&>(object);
    return node.GetLocalTransform().ReadStoredValue(stream, Key) == 0 ? kCommandOk : kCommandFailed;
}

// A handler is given only the stream and the object, so the bit is a template argument and each
// keyword gets a function of its own.
template <uint32_t Bit>
static int FlagCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    static_cast<DAGNode&>(object).SetFlags(Bit, value != 0);
    return kCommandOk;
}

int DAGNode::ParentCommand(CommandIO& stream, CommandEnabler& object) {
    auto& node = static_cast<DAGNode&>(object);
    char name[kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[kNameSize - 1] = '\0';
    node.parentReadLater.clear();
    const std::string written = name;
    // A parent that is not read yet (also when another member of this read holds the name
    // the rule makes of it) leaves the node where it is until the scene's end line.
    if (!ResolveReferenceName(node.GetScene()->GetNameTable(), name)) {
        node.parentReadLater = written;
        return kCommandOk;
    }
    SceneMember* member = node.GetScene()->FindMember(name);
    if (member == nullptr) node.parentReadLater = written;
    // A line naming the node itself is passed over without failing. The present parent is skipped
    // too, since linking again would move the node to the end of the child list.
    if (member == nullptr || member == &node || member == node.GetParent()) return kCommandOk;
    auto* target = dynamic_cast<DAGNode*>(member);
    if (target == nullptr || node.IsSelfOrAncestorOf(target)) return kCommandFailed;
    // LinkUnder and not SetParent: the stored transform is already in the parent's space.
    // SetParent would turn a stored x 5 into -5 when moving from an identity root to a parent at x
    // 10.
    node.LinkUnder(*target);
    return kCommandOk;
}

void DAGNode::TakeParentReadLater() {
    if (parentReadLater.empty()) return;
    char name[kNameSize];
    std::snprintf(name, sizeof name, "%s", parentReadLater.c_str());
    // Cleared before the lookup, so the name gets one try; if it fails, the node keeps its present
    // parent.
    parentReadLater.clear();
    SceneX* scene = GetScene();
    if (scene == nullptr || !ResolveReferenceName(scene->GetNameTable(), name)) return;
    // A parent of a kind written after the node's own is taken too: the node's transform
    // is in that parent's space. The scene's read then hangs such nodes under the root,
    // except under a light (SceneX::HangNodesWrittenBeforeTheirParents).
    auto* target = dynamic_cast<DAGNode*>(scene->FindMember(name));
    if (target == nullptr || target == this || target == GetParent()) return;
    if (IsSelfOrAncestorOf(target)) return;
    LinkUnder(*target);
}

// Concrete constructors must make this call, not the DAGNode ones: while a base is under
// construction, CommandTable does not reach the override that names the class's own table.
void DAGNode::RegisterCommands() {
    using Key = NodeTransform::StoredKey;
    RegisterCommand("name", &NameCommand);
    RegisterCommand("translate", &TransformCommand<Key::Translate>);
    RegisterCommand("rotate", &TransformCommand<Key::Rotate>);
    RegisterCommand("rotateOrder", &TransformCommand<Key::RotateOrder>);
    RegisterCommand("scale", &TransformCommand<Key::Scale>);
    RegisterCommand("origin", &TransformCommand<Key::Origin>);
    RegisterCommand("parent", &ParentCommand);
    // Two keywords set the same flag; WriteBody writes only vis, so enabled is accepted on reading
    // alone.
    RegisterCommand("enabled", &FlagCommand<kFlagVisible>);
    RegisterCommand("vis", &FlagCommand<kFlagVisible>);
    RegisterCommand("solo", &FlagCommand<kFlagSolo>);
    RegisterCommand("solo_ghost", &FlagCommand<kFlagSoloGhost>);
    RegisterCommand("locked", &FlagCommand<kFlagLocked>);
    RegisterCommand("editor_vis", &FlagCommand<kFlagEditorVisible>);
    RegisterCommand("editor_solo", &FlagCommand<kFlagEditorSolo>);
    RegisterCommand("editor_solo_ghost", &FlagCommand<kFlagEditorSoloGhost>);
    RegisterCommand("open_hierarchy", &FlagCommand<kFlagOpenHierarchy>);
    RegisterCommand("link_children", &FlagCommand<kFlagLinkChildren>);
}

bool IsTopLevelPrimitive(const SceneMember* member) {
    if (member == nullptr || member->GetKind() != kKindObject) return false;
    // The kind test above is what makes this unchecked cast valid.
    const auto* node = static_cast<const DAGNode*>(member);
    if (node->ObjectType() != DAGNode::kTypeP) return false;
    const DAGNode* parent = node->GetParent();
    return parent != nullptr && parent->GetKind() == kKindRoot;
}
