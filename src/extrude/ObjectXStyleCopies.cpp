/*
 * Copies one extrusion style into another, within a scene or across two scenes. The copy
 * constructors and the assignments take the same path: plain values first, then the two bevel
 * references, then the four material stack lists, and BindPorts last. They differ mainly in how
 * the bevels are settled: by reference or name, by reusing a profile already in the target scene,
 * or by cloning one. TakeUnresolvedBevelsOf is a later step for bevels whose saved reference leads
 * to no profile.
 */
#include "extrude/ObjectXStyle.h"

#include "extrude/ProfileProperty.h"
#include "extrude/internal/SceneReferences.h"

#include "scene/SceneX.h"
#include "foundation/Failure.h"

#include <cstring>
#include <utility>

using extrude::detail::CopyReference;

// A stack list copied for a scene: within one scene the references are kept; into another
// scene every material is referred to by name in the target's table (a reference into
// another scene's table would outlive that scene), and the stacks forget their owner.
static void CopyStacksForScene(MaterialStackArray& target, const MaterialStackArray& source, SceneX& targetScene,
                               const SceneX* sourceScene) {
    // Only the stacks appended below are rebound; those already in the target keep their owner and
    // references. With 2 stacks present and 3 appended, the loop visits indices 2 to 4.
    const int32_t first = target.Count();
    target.AppendAll(source);
    if (&targetScene == sourceScene) return;
    NameTable& names = targetScene.GetNameTable();
    for (int32_t s = first; s < target.Count(); ++s) {
        MaterialStack& stack = target[s];
        stack.ClearOwner();
        for (int32_t i = 0; i < stack.ItemCount(); ++i) {
            MaterialStackItem* item = stack.GetItem(i);
            const char* materialName = item->MaterialName();
            // An item without a material name has nothing to look up in the target's table, so it
            // stays as AppendAll left it.
            if (materialName == nullptr || materialName[0] == '\0') continue;
            NameRef reference;
            reference.Adopt(&names, names.Intern(materialName, nullptr));
            item->SetMaterial(reference);
        }
    }
}

// Leaves out perim, hole and the stack lists, because these depend on the target scene; each
// caller settles them afterwards. Both property pointers of the source must be non-null, as they
// are dereferenced here.
void ObjectXStyle::CopyValuesFrom(const ObjectXStyle& source) {
    extrusionStyle = source.extrusionStyle;
    parts = source.parts;
    spikeAngle = source.spikeAngle;
    pullBackDistance = source.pullBackDistance;
    frontFaceOffset = source.frontFaceOffset;
    perimXScale = source.perimXScale;
    holeXScale = source.holeXScale;
    depth = source.depth;
    mitreMethod = source.mitreMethod;
    frontMtlidx = source.frontMtlidx;
    backMtlidx = source.backMtlidx;
    trackProfile = source.trackProfile;
    trackProperties = source.trackProperties;
    trackXScale = source.trackXScale;
    headCapType = source.headCapType;
    headCapScale = source.headCapScale;
    headCapOffset = source.headCapOffset;
    tailCapType = source.tailCapType;
    tailCapScale = source.tailCapScale;
    tailCapOffset = source.tailCapOffset;
    buildAxis = source.buildAxis;
    buildAngleStart = source.buildAngleStart;
    buildAngleEnd = source.buildAngleEnd;
    // The style gets its own copies, so later edits to one style's properties do not reach the
    // other. Any raw pointer to the previous property objects dangles after these two lines.
    perimProperties = std::make_unique<ProfileProperty>(*source.perimProperties);
    holeProperties = std::make_unique<ProfileProperty>(*source.holeProperties);
}

void ObjectXStyle::CopyStackListsFrom(const ObjectXStyle& source) {
    SceneX& scene = *GetScene();
    // CopyStacksForScene appends, so without this a second assignment would leave both the old and
    // the new stacks. It would also empty the source if source were this style, hence the
    // self-checks in the assignments.
    for (MaterialStackArray* list : {&materialStacks, &backMaterialStacks, &altMaterialStacks, &altBackMaterialStacks})
        list->Clear();
    CopyStacksForScene(materialStacks, source.materialStacks, scene, source.GetScene());
    CopyStacksForScene(backMaterialStacks, source.backMaterialStacks, scene, source.GetScene());
    CopyStacksForScene(altMaterialStacks, source.altMaterialStacks, scene, source.GetScene());
    CopyStacksForScene(altBackMaterialStacks, source.altBackMaterialStacks, scene, source.GetScene());
}

void extrude::detail::CopyReference(NameRef& target, const NameRef& source, SceneX& targetScene,
                                    const SceneX* sourceScene) {
    if (&targetScene == sourceScene || !source.IsBound()) {
        target.Assign(source);
        return;
    }
    NameTable& names = targetScene.GetNameTable();
    // Only the name crosses to the other scene: no member is passed along with it, and no profile
    // is cloned here.
    target.Adopt(&names, names.Intern(source.Name(), nullptr));
}

// Gives null for an unbound or unresolved reference and for a member of another kind; the kind is
// checked before the downcast, which does no check itself.
static const Profile* ResolvedProfile(const NameRef& ref) {
    auto* member = static_cast<SceneMember*>(ref.Value());
    if (member == nullptr || member->GetKind() != kKindProfile) return nullptr;
    return static_cast<const Profile*>(member);
}

// Mode 5 keeps the reference, or just its name in another scene. Mode 2 clones even when the name
// is taken. For the other modes a free name means a clone, while a taken one means the existing
// member, except in mode 0, which shares the source's profile within one scene and goes through
// CloneMember into another.
void ObjectXStyle::SettleProfileRef(NameRef& target, const NameRef& sourceRef, const ObjectXStyle& source,
                                    int32_t copyMode) {
    SceneX& scene = *GetScene();
    if (copyMode == 5) {
        CopyReference(target, sourceRef, scene, source.GetScene());
        return;
    }
    const Profile* profile = ResolvedProfile(sourceRef);
    // The target keeps what it had: nothing in a new style, but its former bevel in an assignment.
    // TakeUnresolvedBevelsOf can replace that one afterwards.
    if (profile == nullptr) return;
    SceneMember* existing = scene.FindMember(profile->GetName());
    if (existing != nullptr && copyMode != 2) {
        if (copyMode != 0) {
            target.Assign(existing->GetNameRef());
            return;
        }
        if (&scene == source.GetScene()) {
            target.Assign(sourceRef);
            return;
        }
        // Mode 0 into another scene: a profile of the same class takes the source's
        // contents; one of another class stays, and a clone arrives beside it.
    }
    SceneMember* clone = scene.CloneMember(*profile, existing != nullptr && copyMode != 2 ? 0 : copyMode);
    if (clone == nullptr) RaiseFailure();
    target.Assign(clone->GetNameRef());
}

// Clones no profile: in another scene the bevels are carried over by name alone.
ObjectXStyle::ObjectXStyle(SceneX& scene, const char* name, const ObjectXStyle& source)
    : SceneMember(scene, kKindObjectStyle, name),
      perimProperties(std::make_unique<ProfileProperty>()),
      holeProperties(std::make_unique<ProfileProperty>()),
      previewPerimeter(*this, "PreviewFlattenedPerimeterProfile"),
      renderPerimeter(*this, "RenderFlattenedPerimeterProfile"),
      previewHole(*this, "PreviewFlattenedHoleProfile"),
      renderHole(*this, "RenderFlattenedHoleProfile") {
    SetUpPorts();
    CopyValuesFrom(source);
    CopyReference(perim, source.perim, scene, source.GetScene());
    CopyReference(hole, source.hole, scene, source.GetScene());
    CopyStackListsFrom(source);
    // Has to come last, since it resolves the port inputs from the perim and hole set above.
    BindPorts();
}

// Unlike the constructor above, this one may add cloned profiles to the scene, depending on
// copyMode.
ObjectXStyle::ObjectXStyle(SceneX& scene, const ObjectXStyle& source, int32_t copyMode)
    : SceneMember(scene, kKindObjectStyle, source, copyMode),
      perimProperties(std::make_unique<ProfileProperty>()),
      holeProperties(std::make_unique<ProfileProperty>()),
      previewPerimeter(*this, "PreviewFlattenedPerimeterProfile"),
      renderPerimeter(*this, "RenderFlattenedPerimeterProfile"),
      previewHole(*this, "PreviewFlattenedHoleProfile"),
      renderHole(*this, "RenderFlattenedHoleProfile") {
    SetUpPorts();
    CopyValuesFrom(source);
    SettleProfileRef(perim, source.perim, source, copyMode);
    SettleProfileRef(hole, source.hole, source, copyMode);
    CopyStackListsFrom(source);
    BindPorts();
}

// Settles the bevels in mode 0. It does not call Rebuild, so objects using this style are not
// rebuilt by this method.
void ObjectXStyle::AssignFrom(const ObjectXStyle& source) {
    if (this == &source) return;
    CopyValuesFrom(source);
    SettleProfileRef(perim, source.perim, source, 0);
    SettleProfileRef(hole, source.hole, source, 0);
    CopyStackListsFrom(source);
    BindPorts();
}

// A member already in the scene under the profile's name is used as it stands, where AssignFrom
// may pass the source's profile through CloneMember. A clone is made only when the name is not
// found.
void ObjectXStyle::AssignFromLinked(const ObjectXStyle& source) {
    if (this == &source) return;
    CopyValuesFrom(source);
    SceneX& scene = *GetScene();
    for (auto [target, from] : {std::pair{&perim, &source.perim}, std::pair{&hole, &source.hole}}) {
        const Profile* profile = ResolvedProfile(*from);
        if (profile == nullptr) continue;
        SceneMember* existing = scene.FindMember(profile->GetName());
        if (existing == nullptr) existing = scene.CloneMember(*profile, kCopyUniqueName);
        if (existing == nullptr) RaiseFailure();
        target->Assign(existing->GetNameRef());
    }
    CopyStackListsFrom(source);
    BindPorts();
}

// Meant to run after a copy from saved: a bevel that resolves there is skipped, and for the others
// this style takes over the saved name, or none.
void ObjectXStyle::TakeUnresolvedBevelsOf(const ObjectXStyle& saved) {
    bool changed = false;
    for (auto [target, from] : {std::pair{&perim, &saved.perim}, std::pair{&hole, &saved.hole}}) {
        if (ResolvedProfile(*from) != nullptr) continue;  // the copy settled it
        // None saved, or a name kept without its profile (a copy that keeps references).
        const char* name = from->IsBound() ? from->Name() : "";
        const char* current = target->IsBound() ? target->Name() : "";
        // Equal names, including two unbound references, need no work. If neither bevel changes,
        // the ports are not bound again and no object is rebuilt.
        if (std::strcmp(name, current) == 0) continue;
        ReferToName(*target, name);
        changed = true;
    }
    if (!changed) return;
    // Binding comes before the rebuild so that the ports already point at the new bevels when the
    // objects are rebuilt.
    BindPorts();
    Rebuild();
}
