#pragma once

#include "scene/BoundingBox.h"
#include "scene/NodeTransform.h"
#include "scene/SceneMember.h"

#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct Ray;

/// A member placed in space and in the node hierarchy: objects, cameras, lights, groups
/// and the root. A node holds its local transform, a cached world matrix (recomputed on
/// every request), a reference to its parent and references to its children (names in
/// the scene's name table, so renames are followed) and a word of display flags.
/// Every node but the root is made a child of the scene's root at construction; the
/// hierarchy never holds a cycle (re-parenting that would close one is refused).
class DAGNode : public SceneMember {
public:
    /// Display flags. The suppressed bit is set by the track manager and never written.
    static constexpr uint32_t kFlagSuppressed = 0x2;
    static constexpr uint32_t kFlagVisible = 0x10;
    static constexpr uint32_t kFlagSolo = 0x20;
    static constexpr uint32_t kFlagSoloGhost = 0x40;
    static constexpr uint32_t kFlagLocked = 0x80;
    static constexpr uint32_t kFlagEditorVisible = 0x100;
    static constexpr uint32_t kFlagEditorSolo = 0x200;
    static constexpr uint32_t kFlagEditorSoloGhost = 0x400;
    static constexpr uint32_t kFlagOpenHierarchy = 0x1000;
    /// A selected fragment child stands for this node.
    static constexpr uint32_t kFlagLinkChildren = 0x2000;
    /// Visible, editor visible, open hierarchy: the flags of a node created by name.
    static constexpr uint32_t kDefaultFlags = 0x1110;

    /// Quality modes of the bounds queries.
    static constexpr int kModePreview = 0;
    static constexpr int kModeRender = 1;
    static constexpr int kModePreview2D = 2;

    /// A new node of the kind under the name: default flags, identity transform ("trs",
    /// "xyz"), a child of the scene's root unless it is the root (or the scene has none yet).
    DAGNode(SceneX& scene, int32_t kind, const char* name);
    /// The same with the flags and transform of `templateNode`.
    DAGNode(SceneX& scene, int32_t kind, const char* name, const DAGNode& templateNode);
    /// A copy of `source` into the scene by the copy mode (`SceneMember` copy rules), with
    /// its flags and transform.
    DAGNode(SceneX& scene, int32_t kind, const DAGNode& source, int32_t copyMode);
    /// Hands every child to this node's parent (keeping their world placement), leaves the
    /// parent's child list and drops its references.
    ~DAGNode() override;

    /// The node body: name, flag lines, transform lines and "parent".
    int WriteBody(CommandIO& stream) override;
    int32_t GetKind() const override { return kKindBareNode; }

    /// Copies the other node's flags and transform.
    virtual void CopyNodeState(const DAGNode& node);
    /// The node's own transform record, for reading and changing.
    virtual NodeTransform& GetLocalTransform() { return transform; }
    /// Fills `out` with the local transform whose matrix is replaced by the world matrix.
    virtual NodeTransform& GetWorldTransform(NodeTransform& out);
    /// Recomputes and answers the world matrix (local × parent's world; row vectors).
    /// Objects override it to add their update flag 8 after calling this one.
    virtual const Matrix4& GetWorldMatrix();
    /// Whether a segment given in world coordinates meets the node's local box.
    virtual bool HitTestRay(const Point3& start, const Point3& end);
    /// The node's box for display; the zero box here.
    virtual BoundingBox& GetDisplayBounds(BoundingBox& out, int mode);
    /// The node's box in its own coordinates; the zero box here.
    virtual BoundingBox& GetLocalBounds(BoundingBox& out, int mode);
    /// The world box of the local box's eight corners.
    virtual BoundingBox& GetWorldBounds(BoundingBox& out);
    /// Enters the node keywords in the class's command table; concrete classes call it
    /// from their constructors and then add their own keywords ("end" at least).
    virtual void RegisterCommands();

    // ---- Questions the scene asks of objects ------------------------------------------
    // The object classes answer them; every other node answers as here.

    /// Object types set by the concrete object constructors; other nodes have none.
    static constexpr int32_t kTypeNone = -1;
    static constexpr int32_t kTypeBase = 0;
    static constexpr int32_t kTypeP = 1;
    static constexpr int32_t kTypeX = 2;
    static constexpr int32_t kTypeC = 3;
    virtual int32_t ObjectType() const { return kTypeNone; }
    /// True for a primitive of a null type (a null or a group null): no geometry.
    virtual bool IsNullPrimitive() const { return false; }
    /// True for the null primitive that stands for a text block.
    virtual bool IsTextBlockNull() const { return false; }
    /// True for the object of a blank text character (a space kept as an object): it holds
    /// a place, not a shape, and centring leaves it out.
    virtual bool IsBlankTextCharacter() const { return false; }
    /// The world box at a quality mode: here `GetLocalBounds` under the world matrix.
    virtual BoundingBox& BoundsAtQuality(BoundingBox& out, int mode);
    /// The nearest hit of a scene ray on the node's render mesh at a distance not beyond
    /// inOutBest: on a hit copies it into the ray (all but the object index) and lowers
    /// inOutBest. False here: a node without a mesh is never hit.
    virtual bool IntersectSceneRay(Ray& ray, double& inOutBest) {
        (void)ray;
        (void)inOutBest;
        return false;
    }

    /// The object state-flags word (0x08 selectable by itself, 0x40 fragment, ...);
    /// nodes that are not objects have none. Read by the selection rules.
    virtual uint32_t StateFlags() const { return 0; }

    /// The node bound to the parent reference, or null.
    DAGNode* GetParent() const;
    const NameRef& GetParentRef() const { return parent; }
    /// The node bound to the i-th child reference (i below the child count), or null.
    DAGNode* GetChild(int32_t i) const;
    const NameRefArray& GetChildRefs() const { return children; }
    /// The number of child references; with recursive, of all descendants.
    int32_t CountChildren(bool recursive) const;

    /// Re-parents the node so that it keeps its world placement. Refused (false) when the
    /// reference names no node, names this node, or names one of its descendants.
    bool SetParent(const NameRef& newParent);
    /// `SetParent` with the member of that name in the scene's name table.
    bool SetParentByName(const char* name);
    /// Removes the child reference naming the same entry (listed once); later ones move up.
    void RemoveChild(const NameRef& child);
    /// True when `node` is this node or lies below it.
    bool IsSelfOrAncestorOf(const DAGNode* node) const;

    void SetVisible(bool on) { SetFlags(kFlagVisible, on); }
    void SetSolo(bool on) { SetFlags(kFlagSolo, on); }
    void SetSoloGhost(bool on) { SetFlags(kFlagSoloGhost, on); }
    void SetLocked(bool on) { SetFlags(kFlagLocked, on); }
    void SetOpenHierarchy(bool on) { SetFlags(kFlagOpenHierarchy, on); }
    void SetEditorVisible(bool on) { SetFlags(kFlagEditorVisible, on); }
    void SetEditorSolo(bool on) { SetFlags(kFlagEditorSolo, on); }
    void SetEditorSoloGhost(bool on) { SetFlags(kFlagEditorSoloGhost, on); }
    void SetFlags(uint32_t mask, bool on) { flags = on ? (flags | mask) : (flags & ~mask); }
    /// True when any bit of the mask is set.
    bool HasFlags(uint32_t mask) const { return (flags & mask) != 0; }
    uint32_t Flags() const { return flags; }

    /// All-of tests: the bit is set here and, with inherit, on every node up to (not
    /// including) the root.
    bool IsVisible(bool inherit) const { return AllOf(kFlagVisible, inherit); }
    bool IsEditorVisible(bool inherit) const { return AllOf(kFlagEditorVisible, inherit); }
    bool IsOpenHierarchy(bool inherit) const { return AllOf(kFlagOpenHierarchy, inherit); }
    /// Any-of tests: the bit is set here or, with inherit, on any node up to (not
    /// including) the root.
    bool IsSolo(bool inherit) const { return AnyOf(kFlagSolo, inherit); }
    bool IsSoloGhost(bool inherit) const { return AnyOf(kFlagSoloGhost, inherit); }
    bool IsLocked(bool inherit) const { return AnyOf(kFlagLocked, inherit); }
    bool IsEditorSolo(bool inherit) const { return AnyOf(kFlagEditorSolo, inherit); }
    bool IsEditorSoloGhost(bool inherit) const { return AnyOf(kFlagEditorSoloGhost, inherit); }
    bool IsVisibleWithParents() const { return IsVisible(true); }
    /// Visible with its parents and not suppressed.
    bool IsDrawable() const { return !HasFlags(kFlagSuppressed) && IsVisible(true); }

    /// Moves the origin (pivot) to the centre of the descendants' world boxes, in local
    /// coordinates (z 0 with flatZ), without moving the node. -1 without children, else 0.
    int CenterPivotOnChildren(bool flatZ);

    /// Transforms of the motion-blur sub-frames, entry 0 the frame itself, for motion that
    /// the tracks do not give; empty when the node has none. The renderers put entry k into
    /// the local transform before they draw sub-frame k.
    const std::vector<NodeTransform>& GetSubFrameTransforms() const { return subFrameTransforms; }
    void SetSubFrameTransforms(std::vector<NodeTransform> transforms) { subFrameTransforms = std::move(transforms); }
    int32_t SubFrameCount() const { return static_cast<int32_t>(subFrameTransforms.size()); }
    /// Puts sub-frame k's transform into the local transform; false (nothing changed) when
    /// the node has no entry k.
    bool ApplySubFrameTransform(int32_t k);

    /// Appends a reference to every descendant, depth-first: a node before its children,
    /// or after them with postOrder. Answers the number of direct children.
    int32_t CollectDescendants(NameRefArray& out, bool postOrder) const;

    /// Links the node under its scene's root without changing its transform, as a
    /// "parent" line does.
    void AttachToRoot();
    /// Takes the "parent" line this read met before the member it names: a node of the
    /// node's own list read later links the node under it, as the line would have had it
    /// come first. The scene's end line runs it for every node, once all are read.
    void TakeParentReadLater();

protected:
    /// The last computed world matrix, for subclasses that replace `GetWorldMatrix`.
    Matrix4& CachedWorldMatrix() { return worldMatrix; }

    /// The handler of "parent": links the node under the named node without changing
    /// its transform. An unbound name (a parent not read yet) waits for the scene's end
    /// line (TakeParentReadLater); a name bound to a member that is not a node, or to a
    /// descendant of the node, is refused (-1).
    static int ParentCommand(CommandIO& stream, CommandEnabler& object);

private:
    /// Unlinks from the current parent and links under newParent; no transform change.
    void LinkUnder(DAGNode& newParent);
    int32_t CountDescendants(int depth) const;
    bool AllOf(uint32_t bit, bool inherit) const;
    bool AnyOf(uint32_t bit, bool inherit) const;
    void CollectInto(NameRefArray& out, bool postOrder, int depth) const;

    NodeTransform transform{"trs", "xyz"};
    std::vector<NodeTransform> subFrameTransforms;
    Matrix4 worldMatrix;
    NameRef parent;
    NameRefArray children{10};
    uint32_t flags = kDefaultFlags;
    // The name of a "parent" line read before its member; empty once taken or replaced.
    std::string parentReadLater;
};

/// True for an object of type 1 (a primitive) that sits directly under the scene's root.
bool IsTopLevelPrimitive(const SceneMember* member);
