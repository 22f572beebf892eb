/*
 * Implements an object that groups other objects by name reference and has no mesh of its own.
 * Changes, staleness checks and bounds requests walk from the cluster through its members, and the
 * visiting flag ends that walk when clusters contain one another. Refresh updates flags and the
 * change counter, while UpdateBounds refreshes first if needed and then rebuilds the cached box.
 * Material assignments go into stacks held by the cluster. WriteBody prints the cluster as text
 * lines, and the static command handlers, registered in a table shared by the instances, read such
 * lines back.
 */
#include "objects/ObjectC.h"

#include "objects/ObjectP.h"

#include "scene/SceneX.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// ---- Construction ------------------------------------------------------------------------

ObjectC::ObjectC(SceneX& scene, const char* name) : Object(scene, name) {
    SetUpCommon();
    stacks.AddDefaultFrontStack(scene);
    Object::SetHardShadingAngle(kAngleNotSet, false);
    // Dropping every bit first leaves exactly the two flags added next, whatever the steps above
    // raised. The first IsStale call then answers true at once, and the first bounds request
    // computes a box.
    ClearFlags(~0u);
    AddFlags(kUpdateRefresh | kUpdateBounds);
}

ObjectC::ObjectC(SceneX& scene, const char* name, const ObjectC& source) : Object(scene, name, source) {
    SetUpCommon();
    stacks.CopyFrom(source.stacks, GetScene(), source.GetScene());
    Object::SetHardShadingAngle(source.HardShadingAngle(), false);
    ClearFlags(~0u);
    // The copy is as stale as its source, but its box is always recomputed. The constructor with a
    // copy mode also forces a refresh.
    AddFlags(source.UpdateFlags() | kUpdateBounds);
}

ObjectC::ObjectC(SceneX& scene, const ObjectC& source, int32_t copyMode) : Object(scene, source, copyMode) {
    SetUpCommon();
    stacks.CopyFrom(source.stacks, GetScene(), source.GetScene());
    Object::SetHardShadingAngle(source.HardShadingAngle(), false);
    ClearFlags(~0u);
    AddFlags(source.UpdateFlags() | kUpdateRefresh | kUpdateBounds);
}

void ObjectC::SetUpCommon() {
    SetObjectType(kTypeC);
    // The table is static, so the first cluster built fills it and later ones find it filled.
    // During this constructor call a virtual call resolves to ObjectC's own table, even when a
    // derived object is being built.
    if (CommandTable()->Count() == 0) RegisterCommands();
    GetLocalTransform().SetTransformOrder("trs");
}

ObjectC::~ObjectC() {
    // Must be set before the loop. If A holds B and B holds A, deleting A deletes B, and B's
    // destructor then sees A marked and skips it instead of deleting it a second time.
    destroying = true;
    SceneX* scene = GetScene();
    for (int32_t i = 0; i < members.Count(); ++i) {
        Object* member = MemberObject(i);
        if (member == nullptr || member == this) continue;
        if (auto* cluster = dynamic_cast<ObjectC*>(member); cluster != nullptr && cluster->destroying) continue;
        if (scene != nullptr) member->SetParentByName(SceneX::kRootName);
        delete member;  // the scene's lists forget it in its destructor
    }
}

void ObjectC::AssignFrom(const ObjectC& source) {
    if (&source == this) return;
    CopyFrom(source);
    clusterType = source.clusterType;
    // The flags are replaced after the base copy so that they end up as the source's flags plus
    // kUpdateBounds, not a mix with the old ones.
    ClearFlags(~0u);
    AddFlags(source.UpdateFlags() | kUpdateBounds);
    stacks.CopyFrom(source.stacks, GetScene(), source.GetScene());
    Object::SetHardShadingAngle(source.HardShadingAngle(), false);
    AdvanceChangeCounter();
}

// ---- Members -------------------------------------------------------------------------------

void ObjectC::AddMember(const char* name) {
    SceneX* scene = GetScene();
    if (scene == nullptr || name == nullptr) return;
    NameTable& names = scene->GetNameTable();
    NameRef reference;
    reference.Adopt(&names, names.Intern(name, nullptr));
    members.Append(std::move(reference));
}

void ObjectC::AddMember(NameRef reference) { members.Append(std::move(reference)); }

// Returns null for an index out of range, a reference without a value, or a scene member that is
// not an Object, so callers must test the result. The stored value has to point to a SceneMember,
// because the first cast does not check it.
Object* ObjectC::MemberObject(int32_t i) const {
    if (i < 0 || i >= members.Count()) return nullptr;
    auto* member = static_cast<SceneMember*>(members[i].Value());
    return dynamic_cast<Object*>(member);
}

const char* ObjectC::ClusterTypeName(int32_t type) { return type == kClusterFlag ? "Flag" : "None"; }

// The match is exact and case-sensitive: "Flag" gives kClusterFlag, while null, "flag" or other
// text falls back to kClusterNone.
int32_t ObjectC::ParseClusterType(const char* text) {
    return text != nullptr && std::strcmp(text, "Flag") == 0 ? kClusterFlag : kClusterNone;
}

// ---- Member and node operations ------------------------------------------------------------

int ObjectC::SetName(const char* name) {
    char newName[SceneMember::kNameSize];
    std::snprintf(newName, sizeof newName, "%s", name != nullptr ? name : "");
    SanitiseMemberName(newName);
    char oldName[SceneMember::kNameSize];
    // Both names are compared in their stored form, after sanitising and truncation, so a request
    // that comes out as the current name returns before any member is touched.
    std::snprintf(oldName, sizeof oldName, "%s", GetName());
    if (std::strcmp(newName, oldName) == 0) return 0;
    const size_t oldLength = std::strlen(oldName);
    for (int32_t i = 0; i < members.Count(); ++i) {
        Object* member = MemberObject(i);
        if (member == nullptr || member == this) continue;
        const char* current = member->GetName();
        if (std::strncmp(current, oldName, oldLength) == 0) {
            char renamed[SceneMember::kNameSize];
            std::snprintf(renamed, sizeof renamed, "%s%s", newName, current + oldLength);
            // The qualified call bypasses this override, so a nested cluster changes its own name
            // without passing the new prefix on to its members.
            member->SceneMember::SetName(renamed);
            continue;
        }
        // A member without the old prefix keeps its name and is reported, but the loop goes on and
        // the cluster itself is still renamed.
        char message[3 * SceneMember::kNameSize];
        std::snprintf(message, sizeof message, "\rSerious error during object rename:\r\rCurr: '%s'\rNew Prefix: '%s'",
                      current, newName);
        ShowAttentionMessage(message);
    }
    return SceneMember::SetName(newName);
}

void ObjectC::MarkChanged() {
    SetChanged(true);
    stacks.RefreshMaterials();
    // The cluster's own flag and materials are handled before this test, so in a cycle it may be
    // marked twice, but its members are walked once.
    if (visiting) return;
    visiting = true;
    for (int32_t i = 0; i < members.Count(); ++i) {
        if (Object* member = MemberObject(i); member != nullptr && member != this) member->MarkChanged();
    }
    visiting = false;
}

BoundingBox& ObjectC::GetLocalBounds(BoundingBox& out, int mode) {
    // The cached box is reused until kUpdateBounds is raised again; mode has an effect only when
    // the box is recomputed here.
    if (HasUpdateFlags(kUpdateBounds)) UpdateBounds(mode);
    out = bounds;
    return out;
}

// Returns the address of the cached box itself, not a copy, so a later UpdateBounds changes what
// the caller sees.
BoundingBox* ObjectC::PortBoundsForMode(int mode) {
    if (HasUpdateFlags(kUpdateBounds)) UpdateBounds(mode);
    return &bounds;
}

// ---- Object operations ---------------------------------------------------------------------

PackedObjDB* ObjectC::MeshForMode(int mode, uint32_t* outStamp) {
    // The refresh has to come before the stamp is read, because Refresh advances changeCounter.
    // Null is the normal result here, and a caller can still use the stamp to notice changes.
    if (IsStale(mode)) Refresh(mode);
    if (outStamp != nullptr) *outStamp = uint32_t(changeCounter);
    return nullptr;
}

Object::Gradients* ObjectC::GradientsForMode(int mode) {
    (void)mode;
    return nullptr;
}

bool ObjectC::IsStale(int mode) {
    if (HasUpdateFlags(kUpdateRefresh)) return true;
    // The last refresh was for the other main level.
    const bool notPreview = HasUpdateFlags(kUpdateNotPreview);
    // After Refresh(kModeRender) the flag is set, so a render query passes this test and a preview
    // query is stale. After Refresh(kModePreview) it is the other way round.
    if (mode == kModeRender ? !notPreview : notPreview) return true;
    // A cycle of clusters answers "up to date" on the second visit instead of recursing.
    if (visiting) return false;
    visiting = true;
    bool stale = false;
    for (int32_t i = 0; i < members.Count() && !stale; ++i) {
        Object* member = MemberObject(i);
        // A reference without an object counts as stale, so the cluster keeps reporting stale
        // until that reference resolves. The loop stops at the first stale member.
        stale = member == nullptr || (member != this && member->IsStale(mode));
    }
    visiting = false;
    return stale;
}

// Touches only this cluster's flags and counter and does not visit members; UpdateBounds is what
// reaches them. The box is flagged as outdated because a refresh may follow a change in a member.
int ObjectC::Refresh(int mode) {
    ClearFlags(kUpdateRefresh);
    AddFlags(kUpdateBounds | kUpdateRefreshed);
    if (mode != kModePreview) {
        AddFlags(kUpdateNotPreview);
    } else {
        ClearFlags(kUpdateNotPreview);
    }
    AdvanceChangeCounter();
    return 0;
}

// The box is the union of the members' boxes taken into this cluster's frame through each
// member's own transform. A member without extent (an empty box), or a cluster without
// members, adds nothing: its box stays empty rather than spanning the whole space.
int ObjectC::UpdateBounds(int mode) {
    // This check must run before visiting is set, since IsStale answers false without looking at
    // the members while that flag is up.
    if (IsStale(mode)) {
        if (const int result = Refresh(mode); result != 0) return result;
    }
    // On a second visit within a cycle the old box and the flag stay untouched, so the caller
    // reads the bounds from the last finished pass.
    if (visiting) return 0;
    visiting = true;
    BoundingBox box;
    for (int32_t i = 0; i < members.Count(); ++i) {
        Object* member = MemberObject(i);
        if (member == nullptr || member == this) continue;
        member->UpdateBounds(mode);
        BoundingBox memberBox;
        member->GetLocalBounds(memberBox, mode);
        // For example, a member box spanning 0 to 2 on x, moved by 5, becomes 5 to 7; joined with
        // another spanning -1 to 1, the result spans -1 to 7.
        box.Union(memberBox.Transformed(member->GetLocalTransform().GetMatrix()));
    }
    visiting = false;
    // The box is built in a local and stored at the end, so a cyclic reader does not see a
    // half-built union. The flag is cleared last because Refresh above raises it.
    bounds = box;
    ClearFlags(kUpdateBounds);
    return 0;
}

// ---- Material stacks -----------------------------------------------------------------------

void ObjectC::AssignMaterial(int32_t part, const char* materialName, bool front) {
    SceneX* scene = GetScene();
    SceneMember* material = scene != nullptr && materialName != nullptr
                                ? scene->FindMemberOfKind(kKindMaterial, materialName)
                                : nullptr;
    // An unknown or null name, or no scene, leaves the current stack in place, yet the ports are
    // still bound and the object rebuilt.
    if (material != nullptr) {
        const MaterialStack single = MakeSingleMaterialStack(*material);
        SetMaterialStackAt(part, &single, front);
    }
    BindPorts();
    Rebuild();
}

void ObjectC::ResetMaterials() {
    for (int32_t i = 0; i < stacks.Stored(true).Count(); ++i) AssignMaterial(i, kDefaultMaterialName, true);
    for (int32_t i = 0; i < stacks.Stored(false).Count(); ++i) AssignMaterial(i, kDefaultMaterialName, false);
}

void ObjectC::CollectMaterialNames(NameRefArray& out, bool front) const {
    stacks.CollectMaterialNames(out, front);
}

bool ObjectC::SameMaterials(int aspect, const Object& other) const {
    // Only aspect 1 can compare equal; any other aspect, or another object type, gives false
    // before the stacks are looked at.
    if (other.ObjectType() != kTypeC || aspect != 1) return false;
    const auto* cluster = dynamic_cast<const ObjectC*>(&other);
    if (cluster == nullptr) return false;
    return stacks.SameStored(cluster->stacks);
}

MaterialStack* ObjectC::MaterialStackForElement(int32_t element, bool front, int mode) {
    if (stacks.Stored(front).IsEmpty()) return nullptr;
    // ElementPart answers 0 for every element, so the whole cluster uses the stack for part 0 of
    // the requested side. A side with no stored stacks gives null.
    return stacks.StoredForPart(ElementPart(element, front, QualityForMode(mode)), front);
}

int32_t ObjectC::ElementPart(int32_t element, bool front, int mode) const {
    (void)element;
    (void)front;
    (void)mode;
    return 0;
}

// ---- Stored form ---------------------------------------------------------------------------

int ObjectC::WriteBody(CommandIO& stream) {
    int result = Object::WriteBody(stream);
    int lines = 0;
    lines |= stream.PrintLine("clusterType \"%s\"\n", ClusterTypeName(clusterType));
    lines |= stream.PrintLine("selected %d\n", IsSelected() ? 1 : 0);
    lines |= stream.PrintLine("smoothnessPreview %f\n", Smoothness(kModePreview));
    lines |= stream.PrintLine("smoothnessRender %f\n", Smoothness(kModeRender));
    if (lines != 0 && result == 0) result = -1;
    result = stacks.WriteFrontBlocks(stream, result);
    for (const NameRef& member : members) {
        // Escaping works on a copy, so the name in the table stays as it is. Members are written
        // by name alone, which also covers references that have no object yet.
        char escaped[SceneMember::kNameSize];
        std::snprintf(escaped, sizeof escaped, "%s", member.Name());
        EscapeQuotes(escaped);
        if (stream.PrintLine("object \"%s\"\n", escaped) != 0 && result == 0) result = -1;
    }
    return result;
}

NameTable* ObjectC::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// The cast is unchecked, so the handlers below may run only on an ObjectC or a class derived from
// it.
static ObjectC& Self(CommandEnabler& object) { return static_cast<ObjectC&>(object); }

using scenetext::ReadFiniteDouble;

// The cluster reads back the stack blocks it writes; any other nested block fails and is
// passed over.
static int BeginCommand(CommandIO& stream, CommandEnabler& object) {
    char className[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(className, sizeof className) != kCommandOk) return kCommandFailed;
    className[sizeof className - 1] = '\0';
    if (std::strcmp(className, "MaterialStack") == 0) return Self(object).BeginMaterialStackBlock(stream);
    stream.SkipBlock();
    return kCommandFailed;
}

static int EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // A closing name that differs from the object's class fails before the pop, leaving the
    // stream's current object unchanged.
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    ObjectC& self = Self(object);
    if (SceneX* scene = self.GetScene(); scene != nullptr) {
        // Names in the front stacks are resolved when the block closes, after its nested stack
        // blocks have been read.
        for (MaterialStack& stack : *self.MaterialStacks(true)) stack.ResolveMaterialNames(*scene);
    }
    self.AddFlags(ObjectC::kUpdateBounds);
    return kCommandOk;
}

static int ClusterTypeCommand(CommandIO& stream, CommandEnabler& object) {
    char token[CommandIO::kTokenSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    Self(object).SetClusterType(ObjectC::ParseClusterType(token));
    return kCommandOk;
}

static int HardShadingAngleCommand(CommandIO& stream, CommandEnabler& object) {
    double angle = 0.0;
    if (ReadFiniteDouble(stream, angle) != kCommandOk) return kCommandFailed;
    Self(object).SetHardShadingAngle(angle, false);
    return kCommandOk;
}

// The bit is a template argument because the table takes plain function pointers, which cannot
// carry a value. Each bit therefore gets its own handler.
template <uint32_t Bit>
static int StateSwitchCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Self(object).SetStateFlags(Bit, value != 0);
    return kCommandOk;
}

static int SelectedCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    ObjectC& self = Self(object);
    // A value of 0 is accepted but does not deselect the object.
    if (value != 0 && self.GetScene() != nullptr) self.GetScene()->AddToSelection(&self, false, false, false);
    return kCommandOk;
}

// Expects the part number first and then the name, and assigns to the front side. The name is
// adjusted in place before the lookup, against the scene's name table if there is a scene.
static int MaterialCommand(CommandIO& stream, CommandEnabler& object) {
    int part = 0;
    char name[SceneMember::kNameSize] = {};
    if (stream.ReadSwitch(&part) != kCommandOk) return kCommandFailed;
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[sizeof name - 1] = '\0';
    if (SceneX* scene = Self(object).GetScene(); scene != nullptr)
        ResolveReferenceName(scene->GetNameTable(), name, KindBit(kKindMaterial));
    else
        SanitiseMemberName(name);
    Self(object).AssignMaterial(part, name, true);
    return kCommandOk;
}

template <int Mode>
static int FlatnessCommand(CommandIO& stream, CommandEnabler& object) {
    double flatness = 0.0;
    if (ReadFiniteDouble(stream, flatness) != kCommandOk) return kCommandFailed;
    // Flatness is converted on reading, with a mode-dependent conversion, so both spellings end in
    // the same smoothness setting. WriteBody prints the smoothness form.
    const double smoothness = ObjectP::FlatnessToSmoothness(flatness, Mode == DAGNode::kModeRender);
    if constexpr (Mode == DAGNode::kModeRender) {
        Self(object).SetRenderSmoothness(smoothness);
    } else {
        Self(object).SetPreviewSmoothness(smoothness);
    }
    return kCommandOk;
}

template <int Mode>
static int SmoothnessCommand(CommandIO& stream, CommandEnabler& object) {
    double smoothness = 0.0;
    if (ReadFiniteDouble(stream, smoothness) != kCommandOk) return kCommandFailed;
    if constexpr (Mode == DAGNode::kModeRender) {
        Self(object).SetRenderSmoothness(smoothness);
    } else {
        Self(object).SetPreviewSmoothness(smoothness);
    }
    return kCommandOk;
}

static int MemberCommand(CommandIO& stream, CommandEnabler& object) {
    char name[SceneMember::kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[sizeof name - 1] = '\0';
    // The objects are read after their groups: the reference waits for its member's name.
    if (SceneX* scene = Self(object).GetScene(); scene != nullptr)
        Self(object).AddMember(MemberReference(scene->GetNameTable(), name));
    return kCommandOk;
}

void ObjectC::RegisterCommands() {
    Object::RegisterCommands();
    RegisterCommand("begin", &::BeginCommand);
    RegisterCommand("end", &::EndCommand);
    RegisterCommand("clusterType", &::ClusterTypeCommand);
    RegisterCommand("hardShadingAngle", &::HardShadingAngleCommand);
    RegisterCommand("hasFragments", &::StateSwitchCommand<kStateHasFragments>);
    RegisterCommand("isFragment", &::StateSwitchCommand<kStateIsFragment>);
    // These keys go to handlers inherited from Object, so their values do not reach the
    // cluster-specific functions above.
    for (const char* key : {"animateFragments", "mapAutoFit", "mapRepeatX", "mapRepeatY", "mapMirrorX",
                            "mapMirrorY", "mapProportional"}) {
        RegisterCommand(key, &Object::IgnoredSwitchCommand);
    }
    RegisterCommand("mapType", &Object::IgnoredTokenCommand);
    for (const char* key : {"mapScale", "mapPosition", "mapRotation"})
        RegisterCommand(key, &Object::IgnoredPointCommand);
    RegisterCommand("selected", &::SelectedCommand);
    RegisterCommand("material", &::MaterialCommand);
    // Preview and render share one template per command, and the mode given here selects which of
    // the two settings is written.
    RegisterCommand("flatPreview", &::FlatnessCommand<kModePreview>);
    RegisterCommand("flatRender", &::FlatnessCommand<kModeRender>);
    RegisterCommand("smoothnessPreview", &::SmoothnessCommand<kModePreview>);
    RegisterCommand("smoothnessRender", &::SmoothnessCommand<kModeRender>);
    RegisterCommand("object", &::MemberCommand);
}
