#pragma once

#include "objects/Object.h"
#include "objects/PartMaterialStacks.h"

#include "scene/BoundingBox.h"
#include "foundation/NameTable.h"

#include <cstdint>

class CommandIO;
class SceneX;

/// A cluster (object type 3, class "ObjectC"): an object without a mesh of its own that
/// stands for a list of member objects as one unit. Its box is the union of its members'
/// boxes in its frame, it is stale while any member is, renaming it renames the members
/// whose names begin with its name, and deleting it deletes its members.
///
/// Members are name references in the scene's member name table: they follow renames and
/// may name an object that does not exist yet. The cluster keeps material stacks like
/// every object, so that material assignments made on it are stored with it; only the
/// stored front list is written.
///
/// Update-flags bits: 0x01 must be refreshed, 0x02 the box must be recomputed, 0x08 set by
/// every refresh, 0x10 last refreshed at a level other than Preview.
class ObjectC : public Object {
public:
    static constexpr uint32_t kUpdateRefresh = 0x01;
    static constexpr uint32_t kUpdateBounds = 0x02;
    static constexpr uint32_t kUpdateRefreshed = 0x08;
    static constexpr uint32_t kUpdateNotPreview = 0x10;

    /// Cluster types.
    static constexpr int32_t kClusterNone = 0;
    static constexpr int32_t kClusterFlag = 1;

    /// A new cluster under the name: no members, an empty box, one front stack holding the
    /// scene's default material (stored and applied), update flags 0x01 and 0x02.
    ObjectC(SceneX& scene, const char* name);
    /// A copy of another cluster of the same scene under a new name: its stacks and crease
    /// angle, not its members.
    ObjectC(SceneX& scene, const char* name, const ObjectC& source);
    /// A copy of a cluster of another scene by the copy mode; the stacks' materials are
    /// bound by name in this scene. Members are not copied.
    ObjectC(SceneX& scene, const ObjectC& source, int32_t copyMode);
    /// Moves every member object that still exists under the scene's root and deletes it.
    ~ObjectC() override;

    /// Makes this cluster equal to another (members excepted).
    void AssignFrom(const ObjectC& source);

    // ---- Stored form -------------------------------------------------------------------

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ObjectC"; }
    void RegisterCommands() override;

    // ---- Member and node operations ----------------------------------------------------

    /// Renames the cluster and every member whose name begins with the cluster's old name
    /// (the prefix is replaced). A member named otherwise is reported and keeps its name.
    int SetName(const char* name) override;
    /// Marks the cluster changed, refreshes its stacks' media and marks its members.
    void MarkChanged() override;
    /// The union of the members' boxes in the cluster's frame, recomputed first when
    /// update flag 0x02 is set. Empty for a cluster whose members have no extent.
    BoundingBox& GetLocalBounds(BoundingBox& out, int mode) override;

    // ---- Object operations -------------------------------------------------------------

    bool HasAllFaces() const override { return true; }
    /// No mesh: null. Refreshes a stale level first; the change counter through `outStamp`.
    PackedObjDB* MeshForMode(int mode, uint32_t* outStamp = nullptr) override;
    /// No mesh, no gradients: null.
    Gradients* GradientsForMode(int mode) override;
    /// True when the cluster must be refreshed for the level, or a member reference names
    /// no object, or a member is stale.
    bool IsStale(int mode) override;
    /// Marks the cluster refreshed at the level and its box outdated. 0.
    int Refresh(int mode) override;
    /// Recomputes the box from the members (refreshing a stale level first). 0.
    int UpdateBounds(int mode) override;
    /// The stored box after `GetLocalBounds`.
    BoundingBox* PortBoundsForMode(int mode) override;

    // ---- Material stacks ---------------------------------------------------------------

    MaterialStackArray* MaterialStacks(bool front) override { return &stacks.Stored(front); }
    MaterialStackArray* AppliedMaterialStacks(bool front) override { return &stacks.Applied(front); }
    /// Makes the part's stored stack (parts 0 to 5) a one-item stack of the scene's
    /// material of that name; a name the scene lacks changes nothing.
    void AssignMaterial(int32_t part, const char* materialName, bool front);
    /// "defaultMtl" for every part of both stored lists.
    void ResetMaterials();
    /// Appends a reference to the material of every item of every stored stack of the set.
    void CollectMaterialNames(NameRefArray& out, bool front) const;
    /// For aspect 1 (materials) and another cluster: both stored sets pairwise equal, where
    /// a stack without a counterpart holds only the default material.
    bool SameMaterials(int aspect, const Object& other) const;
    /// The stored stack of part 0 of the set (every element of a cluster is part 0), or
    /// null when the set has none.
    MaterialStack* MaterialStackForElement(int32_t element, bool front, int mode);
    /// 0 for every element.
    int32_t ElementPart(int32_t element, bool front, int mode) const;

    // ---- Members -----------------------------------------------------------------------

    /// Appends a reference to the name (entered in the scene's name table when no member
    /// holds it yet).
    void AddMember(const char* name);
    /// Appends the reference a read made (it may name a member not read yet).
    void AddMember(NameRef reference);
    const NameRefArray& MemberList() const { return members; }
    /// Empties the member list (the member objects stay in the scene).
    void ClearMembers() { members.Clear(); }
    /// The object member i names now, or null (outside the list, or no such object).
    Object* MemberObject(int32_t i) const;

    int32_t ClusterType() const { return clusterType; }
    void SetClusterType(int32_t type) { clusterType = type; }
    /// "Flag" for type 1, else "None".
    static const char* ClusterTypeName(int32_t type);
    /// 1 for exactly "Flag", else 0.
    static int32_t ParseClusterType(const char* text);
    /// Advanced by every refresh; starts at 1.
    int32_t ChangeCounter() const { return changeCounter; }

protected:
    void AdvanceChangeCounter() { changeCounter = changeCounter == -1 ? 1 : changeCounter + 1; }

private:
    void SetUpCommon();

    BoundingBox bounds;
    NameRefArray members{10};
    int32_t clusterType = kClusterNone;
    PartMaterialStacks stacks;
    int32_t changeCounter = 1;
    /// Set while a walk over the members is under way: scene text may make a cluster its
    /// own member, directly or through another cluster, and such a walk must end.
    mutable bool visiting = false;
    /// Set while the destructor deletes the members, so that a cycle does not delete this
    /// cluster again.
    bool destroying = false;
};
