/*
 * Builds a flag as up to nine scene members (cloth plane, four poles, four caps) from the settings
 * in a FlagUnit, and shapes the plane from the particles of a qvFlag spring simulation. Edits and
 * time changes raise update flags, which Refresh works off: it finds the members by name, reshapes
 * or replaces them, rebuilds the cloth when its size or grid differs, records and simulates, then
 * copies particles to vertices. SetDynamicsFrame picks the simulation step beforehand and leaves
 * in stepFraction the blend for that copy. Track, forces and timeline are reached through the
 * installed FlagSimulationHooks.
 */
#include "effects/FlagCluster.h"

#include "effects/FlagSimulationHooks.h"
#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"

#include "objects/ObjectP.h"
#include "materials/MaterialStack.h"
#include "mesh/PackedObjDB.h"
#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

// ---- Hooks -----------------------------------------------------------------------------------

static FlagSimulationHooks* installedHooks = nullptr;

// Falls back to a default object while nothing is installed, so callers can use the reference
// without a null check.
FlagSimulationHooks& FlagSimulationHooks::Current() {
    static FlagSimulationHooks defaults;
    return installedHooks != nullptr ? *installedHooks : defaults;
}

// Answers the hooks that were installed before, so a caller can put them back later; null brings
// back the defaults. The pointer is only borrowed, so the hooks must outlive their installation.
FlagSimulationHooks* FlagSimulationHooks::Install(FlagSimulationHooks* hooks) {
    FlagSimulationHooks* before = installedHooks;
    installedHooks = hooks;
    return before;
}

// The locks are applied before the cloth is handed over, so Refresh receives it ready to use.
std::unique_ptr<qvFlag> FlagSimulationHooks::BuildFlagCloth(FlagCluster& flag) {
    auto cloth = std::make_unique<qvFlag>(flag.Unit());
    cloth->ApplyLocks();
    return cloth;
}

// ---- Construction ---------------------------------------------------------------------------

FlagCluster::FlagCluster(SceneX& scene, const char* name) : ObjectC(scene, name) { Init(); }

// With a null source the flag keeps the unit that Init made.
FlagCluster::FlagCluster(SceneX& scene, const char* name, const FlagUnit* source) : ObjectC(scene, name) {
    Init();
    if (source != nullptr) unit->CopyFrom(*source);
}

// Init has to come first, as it makes the unit that CopyFrom fills. The source's cloth is not
// taken over: the first Refresh in a scene builds one for this flag.
FlagCluster::FlagCluster(SceneX& scene, const char* name, const FlagCluster& source)
    : ObjectC(scene, name, source) {
    Init();
    unit->CopyFrom(*source.unit);
}

FlagCluster::FlagCluster(SceneX& scene, const FlagCluster& source, int32_t copyMode)
    : ObjectC(scene, source, copyMode) {
    Init();
    unit->CopyFrom(*source.unit);
}

// The body runs before the data members are destroyed, so unit and cloth still exist while the
// hooks are told.
FlagCluster::~FlagCluster() {
    // The manager must not keep this flag (or its cloth) as the current one.
    FlagSimulationHooks::Current().FlagDestroyed(*this);
}

// Common start of each constructor. The cloth stays null here, which makes the first Refresh in a
// scene build it.
void FlagCluster::Init() {
    RegisterFlagCommands();
    SetClusterType(kClusterFlag);
    unit = std::make_unique<FlagUnit>("FlagCluster", 64, 48, 10.0);
    cloth.reset();
    stepFraction = 0.0;
    // Passed alone, this mask also raises kUpdateClothStale, see AddFlags.
    AddFlags(kUpdateSimulate);
}

// Copies settings and flags but drops the cloth, which belongs to the old settings; the next
// Refresh finds it null and builds another.
void FlagCluster::AssignFrom(const FlagCluster& source) {
    if (&source == this) return;
    ObjectC::AssignFrom(source);  // object values, stacks, crease angle, change counter
    unit->CopyFrom(*source.unit);
    cloth.reset();
    ClearFlags(~0u);
    // Calls Object's version directly, so the source's flags arrive without what the AddFlags
    // overrides would add.
    Object::AddFlags(source.UpdateFlags() | kUpdateBounds);
    SetPreviewSmoothness(source.Smoothness(kModePreview));
    SetRenderSmoothness(source.Smoothness(kModeRender));
}

// Index 0 is the cloth, 1 to 4 are the poles, 5 to 8 the caps; an index outside is clamped. These
// names are how the flag finds its members again, so each lookup must build them here.
void FlagCluster::MemberName(int i, char (&out)[SceneMember::kNameSize]) const {
    // A flag name too long for its suffix is cut so that the suffix always fits.
    const char* suffix = kMemberSuffixes[std::clamp(i, 0, 8)];
    // The 1 is for the "|": with a suffix of 5 characters, at most kMaxNameLength - 6 characters
    // of the flag's name are kept.
    const int room = SceneMember::kMaxNameLength - 1 - int(std::strlen(suffix));
    std::snprintf(out, sizeof out, "%.*s|%s", room, GetName(), suffix);
}

// ---- Stored form ------------------------------------------------------------------------------

int FlagCluster::WriteBody(CommandIO& stream) {
    // The unit's block is written even when the cluster's part failed; the first error is the one
    // reported.
    int result = ObjectC::WriteBody(stream);
    const int unitResult = unit->WriteBlock(stream);
    return result != 0 ? result : unitResult;
}

// One table shared by all flags, filled when the first is constructed.
NameTable* FlagCluster::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// An unchecked cast: it relies on the handlers below being registered in the flag's own table
// only.
static FlagCluster& Self(CommandEnabler& object) { return static_cast<FlagCluster&>(object); }

// Opens a nested block. For "FlagUnit" the flag's own unit becomes the stream's current object, so
// stored values go into the existing unit and no new one is made. An unknown class name fails the
// command.
static int BeginCommand(CommandIO& stream, CommandEnabler& object) {
    char className[64] = {};
    if (scenetext::ReadToken(stream, className) != kCommandOk) return kCommandFailed;
    FlagCluster& self = Self(object);
    if (std::strcmp(className, "FlagUnit") == 0) {
        stream.PushObject(&self.Unit());
        return kCommandOk;
    }
    // The stack index comes from the file: only the parts an object has (0 to 5).
    if (std::strcmp(className, "MaterialStack") == 0) return self.BeginMaterialStackBlock(stream);
    return kCommandFailed;
}

// Closes the block only when the name after "end" is the object's class name; on a mismatch
// nothing is popped and no flag is raised.
static int EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[64] = {};
    if (scenetext::ReadToken(stream, token) != kCommandOk) return kCommandFailed;
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    FlagCluster& self = Self(object);
    // The values just read may ask for other poles or another cloth, so the next Refresh has to
    // look at both.
    self.AddFlags(ObjectC::kUpdateRefresh | ObjectC::kUpdateBounds | FlagCluster::kUpdateClothStale |
                  FlagCluster::kUpdatePoles);
    if (SceneX* scene = self.GetScene(); scene != nullptr) {
        // Names are resolved at the end of the block, once its stacks have been read; without a
        // scene they stay unresolved.
        for (MaterialStack& stack : *self.MaterialStacks(true)) stack.ResolveMaterialNames(*scene);
    }
    return kCommandOk;
}

// The table is shared, so a count other than zero means an earlier flag has filled it and nothing
// is registered twice.
void FlagCluster::RegisterFlagCommands() {
    if (CommandTable()->Count() != 0) return;
    ObjectC::RegisterCommands();  // the cluster's keys, into this class's table
    RegisterCommand("begin", &::BeginCommand);
    RegisterCommand("end", &::EndCommand);
}

// ---- Update flags and scene time --------------------------------------------------------------

bool FlagCluster::IsStale(int mode) {
    // kUpdateSimulate is not tested here; it shows up through the kUpdateClothStale that AddFlags
    // raises with it.
    return ObjectC::IsStale(mode) || HasUpdateFlags(kUpdateClothStale | kUpdateRebuildCloth | kUpdatePoles);
}

void FlagCluster::AddFlags(uint32_t mask) {
    ObjectC::AddFlags(mask);
    // An exact comparison, not a bit test: kUpdateSimulate combined with other bits does not raise
    // kUpdateClothStale by itself.
    if (mask == kUpdateSimulate) ObjectC::AddFlags(kUpdateClothStale);
}

// Simulation steps beyond this are not asked for: a huge frame or slow-motion factor
// would otherwise overflow the step count (and take forever to reach).
static constexpr double kMaxSimulationStep = 1e7;

// Null until a Refresh has built the cloth. The pointer is borrowed and ends with the next rebuild
// or AssignFrom, so it should not be kept.
const qvSpringSystem* FlagCluster::SpringSystem() const { return cloth.get(); }

// Moves the existing cloth to the step for a scene frame; without a cloth it does nothing. Only
// kUpdateClothStale is raised, not kUpdateSimulate, so the next Refresh copies particles again
// without recording the track anew.
void FlagCluster::SetDynamicsFrame(double frame, bool active) {
    if (cloth == nullptr) return;
    if (!active) {
        // A cloth already at step 0 needs no rewind and must not make the flag stale each time.
        if (cloth->CurrentFrame() == 0) return;
        cloth->AdvanceTo(0, false, false);
        ObjectC::AddFlags(kUpdateClothStale);
        return;
    }
    // With sloMo 0.5 and 20 pre-roll frames, frame 11 gives 5.5 + 20 + 1 = 26.5: step 26 and a
    // stepFraction of 0.5.
    double t = frame * unit->sloMo + unit->preRollFrames + 1.0;
    // Has to come before the clamp, which lets NaN through; converting NaN to int32_t below would
    // be undefined.
    if (!std::isfinite(t)) t = 0.0;
    t = std::clamp(t, 0.0, kMaxSimulationStep);
    const double step = std::trunc(t);
    stepFraction = t - step;
    if (double(cloth->CurrentFrame()) == t) return;
    cloth->AdvanceTo(int32_t(step), false, true);
    ObjectC::AddFlags(kUpdateClothStale);
}

// ---- Members -----------------------------------------------------------------------------------

int32_t FlagCluster::PartOfMember(const SceneMember* member, int32_t fallback) const {
    if (member == nullptr) return fallback;
    char name[SceneMember::kNameSize];
    for (int i = 0; i < 9; ++i) {
        MemberName(i, name);
        if (std::strcmp(member->GetName(), name) != 0) continue;
        // Part 0 is the cloth, 1 the poles, 2 the caps. Refresh hands out the material stacks by
        // the same mapping, so the two must change together.
        return i == 0 ? 0 : (i <= 4 ? 1 : 2);
    }
    return fallback;
}

// Sets the material on the flag's own part as well as on the members: Refresh copies the flag's
// stacks onto the members, so a change made to a member alone would be lost. Any part other than 1
// or 2 is treated as the cloth.
void FlagCluster::AssignMaterialToPart(int32_t part, const char* materialName, bool front) {
    SceneX* scene = GetScene();
    if (scene == nullptr) return;
    char name[SceneMember::kNameSize];
    if (part == 1 || part == 2) {
        // Poles are members 1 to 4, caps 5 to 8.
        const int first = part == 1 ? 1 : 5;
        for (int i = first; i < first + 4; ++i) {
            MemberName(i, name);
            auto* member = scene->FindObject<ObjectP>(name);
            if (member == nullptr) continue;
            AssignMaterial(part, materialName, true);
            for (int32_t p = 0; p < kMaxMaterialParts; ++p) member->AssignMaterial(p, materialName, front);
        }
        return;
    }
    MemberName(0, name);
    if (auto* plane = scene->FindObject<ObjectP>(name); plane != nullptr) {
        AssignMaterial(0, materialName, true);
        plane->AssignMaterial(0, materialName, front);
    }
}

namespace {
/// A primitive shape that a pole or cap member should have.
struct Shape {
    PrimitiveType type = PrimitiveType::Custom;  // Custom: no member
    // The meaning depends on the type: for a cylinder v1 is the radius and v2 the length, for a
    // plane or cube they are full side lengths, and a sphere is made from v1 alone.
    double v1 = 0.0, v2 = 0.0, v3 = 0.0;
    int32_t meshType = 0;
    Point3 translate;
    Point3 rotate;
};
}  // namespace

// Gives the member the shape: an existing primitive of the same type is resized, one of
// another type is deleted and made again. Answers the member, or null for no shape.
static ObjectP* ShapeMember(SceneX& scene, Object*& existing, const char* name, const Shape& shape) {
    // A member of that name that is not an ObjectP gives null here and is replaced like one of the
    // wrong type.
    auto* current = dynamic_cast<ObjectP*>(existing);
    if (existing != nullptr && (current == nullptr || current->PrimitiveType() != shape.type ||
                                shape.type == PrimitiveType::Custom)) {
        scene.DeleteMember(existing);
        // `existing` is the caller's slot in `found`; left set, Refresh would go on to use a
        // deleted member.
        existing = nullptr;
        current = nullptr;
    }
    if (shape.type == PrimitiveType::Custom) return nullptr;
    if (current != nullptr) {
        current->SetPrimVal1(shape.v1);
        current->SetPrimVal2(shape.v2);
        current->SetPrimVal3(shape.v3);
    } else {
        switch (shape.type) {
            case PrimitiveType::Cylinder: current = CreateCylinderPrimitive(scene, name, shape.v1, shape.v2); break;
            case PrimitiveType::Plane: current = CreatePlanePrimitive(scene, name, shape.v1, shape.v2, shape.meshType); break;
            case PrimitiveType::Sphere: current = CreateSpherePrimitive(scene, name, shape.v1); break;
            default: current = CreateCubePrimitive(scene, name, shape.v1, shape.v2, shape.v3); break;
        }
        existing = current;
    }
    // Set for resized and new members alike, since a changed lock edge moves a pole even when its
    // size stays the same.
    NodeTransform transform("trs", "xyz");
    transform.SetTranslate(shape.translate);
    transform.SetRotate(shape.rotate);
    current->GetLocalTransform() = transform;
    return current;
}

// Works out the wanted shape of all eight poles and caps first, then applies them. x and y are the
// cloth's offset from Refresh, added to each place so that poles and caps stay at its edges;
// `found` is updated in place.
void FlagCluster::UpdatePolesAndCaps(SceneX& scene, Object* (&found)[9], double x, double y) {
    const FlagUnit& u = *unit;
    const double W = std::trunc(u.width), H = std::trunc(u.height);
    const double r = u.flagpoleRadius, L = u.flagpoleLength;
    const int32_t edge = u.lockEdge;
    auto on = [edge](std::initializer_list<int32_t> edges) {
        return std::find(edges.begin(), edges.end(), edge) != edges.end();
    };

    Shape poles[4];
    const bool allSides = edge == FlagUnit::kLockAll;
    // Poles are in the order left, right, top, bottom. Edges 2 to 5 want one pole each in that
    // order, 6 wants left and right, 7 top and bottom, 8 all four.
    const bool poleWanted[4] = {on({2, 6, 8}), on({3, 6, 8}), on({4, 7, 8}), on({5, 7, 8})};
    const Point3 poleAt[4] = {{-W / 2 - r + x, y, 0}, {W / 2 + r + x, y, 0}, {x, H / 2 + r + y, 0},
                              {x, -H / 2 - r + y, 0}};
    for (int k = 0; k < 4; ++k) {
        if (u.showFlagpole == 0 || !poleWanted[k]) continue;
        // Locked on all sides, the poles form a frame, so they take the cloth's height or width
        // and flagpoleLength is not used.
        const double length = allSides ? (k < 2 ? H : W) : L;
        Shape& s = poles[k];
        s.translate = poleAt[k];
        // Top and bottom poles are made upright like the others and turned to lie along x.
        if (k >= 2) s.rotate = {0, 0, 90};
        // An unknown pole type leaves the shape Custom, which means no pole.
        switch (u.flagpoleType) {
            case FlagUnit::kPoleCylinder: s.type = PrimitiveType::Cylinder, s.v1 = r, s.v2 = length, s.v3 = r; break;
            case FlagUnit::kPolePlane: s.type = PrimitiveType::Plane, s.v1 = 2 * r, s.v2 = length, s.v3 = 2 * r; break;
            case FlagUnit::kPoleCube: s.type = PrimitiveType::Cube, s.v1 = 2 * r, s.v2 = length, s.v3 = 2 * r; break;
            default: break;
        }
    }

    // Caps: the style and size (upper T, lower B) and place of each of the four.
    struct CapPlace {
        bool wanted = false;
        bool upper = true;
        double cx = 0.0, cy = 0.0;
    };
    CapPlace caps[4];
    // On upright poles, caps 0 and 1 are the upper ends of the left and right pole, 2 and 3 their
    // lower ends.
    if (edge == 2 || edge == 6) {
        caps[0] = {true, true, -W / 2 - r + x, L / 2 + y};
        caps[2] = {true, false, -W / 2 - r + x, -L / 2 + y};
    }
    if (edge == 3 || edge == 6) {
        caps[1] = {true, true, W / 2 + r + x, L / 2 + y};
        caps[3] = {true, false, W / 2 + r + x, -L / 2 + y};
    }
    // On a lying pole the left end counts as the upper one: turning by 90 degrees about z brings
    // the pole's top to -x.
    if (edge == 4 || edge == 7) {
        caps[0] = {true, true, x - L / 2, H / 2 + r + y};
        caps[1] = {true, false, x + L / 2, H / 2 + r + y};
    }
    if (edge == 5 || edge == 7) {
        caps[2] = {true, true, x - L / 2, -H / 2 - r + y};
        caps[3] = {true, false, x + L / 2, -H / 2 - r + y};
    }
    // At the four corners of the frame each cap takes the top style and scale; the bottom settings
    // are not used.
    if (allSides) {
        caps[0] = {true, true, -W / 2 - r + x, H / 2 + r + y};
        caps[1] = {true, true, W / 2 + r + x, H / 2 + r + y};
        caps[2] = {true, true, -W / 2 - r + x, -H / 2 - r + y};
        caps[3] = {true, true, W / 2 + r + x, -H / 2 - r + y};
    }
    Shape capShapes[4];
    for (int k = 0; k < 4; ++k) {
        if (u.showFlagpoleCap == 0 || !caps[k].wanted) continue;
        const int32_t style = caps[k].upper ? u.flagpoleTopCapStyle : u.flagpoleBottomCapStyle;
        // Cap sizes follow the pole radius: scale 1.5 on a radius of 2 gives 3, so a ball of
        // radius 3 or a cube with sides of 6.
        const double size = (caps[k].upper ? u.flagpoleTopCapScale : u.flagpoleBottomCapScale) * r;
        Shape& s = capShapes[k];
        s.translate = {caps[k].cx, caps[k].cy, 0};
        if (style == FlagUnit::kCapBall) s.type = PrimitiveType::Sphere, s.v1 = s.v2 = s.v3 = size;
        if (style == FlagUnit::kCapCube) s.type = PrimitiveType::Cube, s.v1 = s.v2 = s.v3 = 2 * size;
    }

    char name[SceneMember::kNameSize];
    // Unwanted poles and caps are passed on too: their Custom shape is what deletes members left
    // from earlier settings.
    for (int k = 0; k < 4; ++k) {
        MemberName(1 + k, name);
        ShapeMember(scene, found[1 + k], name, poles[k]);
        MemberName(5 + k, name);
        ShapeMember(scene, found[5 + k], name, capShapes[k]);
    }
}

// ---- Refresh -------------------------------------------------------------------------------------

int FlagCluster::Refresh(int mode) {
    FlagSimulationHooks& hooks = FlagSimulationHooks::Current();
    // No flag is current while this one is being changed; the last step makes it current again,
    // with its cloth. Without a scene it stays cleared.
    hooks.SetCurrentFlag(nullptr, nullptr);
    SceneX* scene = GetScene();
    if (scene == nullptr) return ObjectC::Refresh(mode);

    bool rebuild = false;
    // A missing cloth counts as a rebuild request, and a new cloth has to be simulated before its
    // particles are of use.
    if (HasUpdateFlags(kUpdateRebuildCloth) || cloth == nullptr) {
        rebuild = true;
        AddFlags(kUpdateSimulate);
    }
    // The members are built with the flag at identity. The saved transform is needed again for the
    // particle copy and is put back at the end.
    const NodeTransform saved = GetLocalTransform();
    GetLocalTransform() = NodeTransform("trs", "xyz");

    Object* found[9] = {};
    char name[SceneMember::kNameSize];
    for (int i = 0; i < 9; ++i) {
        MemberName(i, name);
        found[i] = scene->FindObject(name);
        // The flag must not become its own member, or it could be deleted or parented to itself
        // below.
        if (found[i] == this) found[i] = nullptr;
    }

    FlagUnit& u = *unit;
    const double W = std::trunc(u.width), H = std::trunc(u.height);
    const double r = u.flagpoleRadius, p = u.poleOffset.y;
    double x = 0.0, y = 0.0;
    // Shifts the cloth so that the pole of a single locked edge stands on the flag's origin: with
    // W = 100 and r = 2, a left lock gives x = 52, and the left pole lands at -50 - 2 + 52 = 0.
    // The pole offset moves things along the pole.
    switch (u.lockEdge) {
        case FlagUnit::kLockLeft: x = W / 2 + r, y = p; break;
        case FlagUnit::kLockRight: x = -(W / 2 + r), y = p; break;
        case FlagUnit::kLockTop: x = p, y = -H / 2 - r; break;
        case FlagUnit::kLockBottom: x = p, y = H / 2 + r; break;
        case FlagUnit::kLockLeftRight: x = 0, y = p; break;
        case FlagUnit::kLockTopBottom: x = p, y = 0; break;
        default: break;
    }

    // The cloth plane, made again when its face pattern is not the unit's.
    auto* plane = dynamic_cast<ObjectP*>(found[0]);
    if (found[0] != nullptr &&
        (plane == nullptr || plane->PrimitiveType() != PrimitiveType::Plane || plane->MeshType() != u.meshType)) {
        scene->DeleteMember(found[0]);
        found[0] = plane = nullptr;
    }
    if (plane == nullptr) {
        MemberName(0, name);
        plane = CreatePlanePrimitive(*scene, name, W, H, u.meshType);
        found[0] = plane;
    }

    // Compared exactly with the size kept in the cloth, so rounding differently here would rebuild
    // it at each Refresh. A width of 64.9 scaled by 0.5 gives 64, then 32.
    const double builtW = std::trunc(W * u.scaleX), builtH = std::trunc(H * u.scaleY);
    // The cloth's grid as it builds it (at least 2 x 2, bounded above).
    const int32_t columns = std::clamp(u.nu, 2, FlagUnit::kMaxGridPoints);
    const int32_t rows = std::clamp(u.nv, 2, FlagUnit::kMaxGridPoints);
    if (rebuild) {
        // The plane counts faces, the cloth points: 10 columns of points make 9 faces. This lets
        // each particle drive one vertex.
        plane->SetPlaneGrid(columns - 1, rows - 1);
        plane->SetPrimitiveOption(true);
        plane->Rebuild();
    } else {
        // Without an explicit request, a new size or grid in the unit still forces a new cloth.
        rebuild = cloth == nullptr || double(cloth->builtWidth) != builtW || double(cloth->builtHeight) != builtH ||
                  cloth->columns != columns || cloth->rows != rows;
    }
    if (rebuild) {
        cloth.reset();
        // The hooks see this flag as current during the build, but with no cloth, as the old one
        // is already gone.
        hooks.SetCurrentFlag(this, nullptr);
        cloth = hooks.BuildFlagCloth(*this);
        hooks.SetCurrentFlag(nullptr, nullptr);
    }
    NodeTransform clothTransform("trs", "xyz");
    clothTransform.SetTranslate({x, y, 0.0});
    plane->GetLocalTransform() = clothTransform;

    UpdatePolesAndCaps(*scene, found, x, y);

    // Every remaining member hangs under the flag and takes its part's stacks.
    for (int i = 0; i < 9; ++i) {
        Object* member = found[i];
        if (member == nullptr) continue;
        member->SetParentByName(GetName());
        member->SetStateFlags(kStateStandsAlone, false);
        const int32_t part = i == 0 ? 0 : (i <= 4 ? 1 : 2);
        const MaterialStack* stack = MaterialStackAt(part, true);
        // The cloth takes its stack in slot 0 only; poles and caps take theirs in each slot, so
        // all their surfaces look the same.
        if (i == 0) {
            member->SetMaterialStackAt(0, stack, true);
        } else {
            for (int32_t q = 0; q < kMaxMaterialParts; ++q) member->SetMaterialStackAt(q, stack, true);
        }
        member->SyncMaterialStacks();
    }
    // Listed afresh from `found`, so deleted poles and caps drop out and the order stays cloth,
    // poles, caps.
    ClearMembers();
    for (int i = 0; i < 9; ++i) {
        if (found[i] == nullptr) continue;
        MemberName(i, name);
        AddMember(name);
    }
    // kUpdateSimulate is left standing on purpose: it is tested further down, after the members
    // are refreshed.
    ClearFlags(kUpdateRebuildCloth | kUpdateClothStale | kUpdatePoles);

    const int32_t q = scene->IndexOfObjectPointer(this);
    int32_t placed = 0;
    for (int i = 0; i < 9; ++i) {
        Object* member = found[i];
        if (member == nullptr) continue;
        member->SetPreviewSmoothness(Smoothness(kModePreview));
        member->SetRenderSmoothness(Smoothness(kModeRender));
        if (member->IsStale(mode)) member->Refresh(mode);
        // Put back only when it was really taken out, so no member is listed twice. The count is
        // read after the removal, which keeps the clamped index within the shortened list.
        if (q >= 0 && scene->RemoveObjectByName(member->GetName()) != nullptr)
            scene->InsertObject(member, std::clamp(q + placed, 0, scene->ObjectCount()));
        member->SetParentByName(GetName());
        ++placed;
    }
    ObjectC::Refresh(mode);

    if (HasUpdateFlags(kUpdateSimulate) && cloth != nullptr) RecordAndSimulate();
    ClearFlags(kUpdateSimulate);

    // Comes after the simulation, which changes the particles. The saved matrix is used because
    // the flag's own transform is identity by now, or that of the last recorded frame.
    NodeTransform savedCopy = saved;
    CopyParticlesToCloth(*plane, mode, savedCopy.GetMatrix());

    ClearFlags(kUpdateSimulate);
    ObjectC::AddFlags(kUpdateBounds);
    AdvanceChangeCounter();
    // Undoes both the identity set above and the transforms that recording left behind.
    GetLocalTransform() = saved;
    hooks.SetCurrentFlag(this, cloth.get());
    return 0;
}

// Recordings longer than this are cut: every recorded frame holds a transform.
static constexpr int32_t kMaxRecordedFrames = 1000000;

// Plays the flag's track over the frame range, records placement and forces for each frame, then
// lets the cloth rebuild its simulation. It overwrites the flag's local transform, so Refresh must
// save and restore it.
void FlagCluster::RecordAndSimulate() {
    FlagSimulationHooks& hooks = FlagSimulationHooks::Current();
    FlagUnit& u = *unit;
    const int32_t row = hooks.FindTrackRow(*this);
    // A flag without a track row has nothing to record: the cloth is placed by the unit's own
    // placement and not simulated.
    if (row < 0) {
        cloth->ClearSnapshots();
        cloth->SetPlacement(u.placement.GetMatrix(), u.flagNudge);
        return;
    }
    const double remembered = std::trunc(hooks.CurrentFrame());
    u.ClearRecords();
    cloth->ClearSnapshots();
    int32_t first = 0, last = 0;
    hooks.FrameRange(first, last);
    // Added in 64 bits, since a first frame near the int32_t limit would overflow. The range is
    // half-open: 0 to 30 records frames 0 to 29.
    last = int32_t(std::min<int64_t>(last, int64_t(first) + kMaxRecordedFrames));
    for (int32_t f = first; f < last; ++f) {
        // Leaves the track's placement for frame f in the flag's local transform, which is read
        // next.
        hooks.EvaluateRowAt(row, f);
        NodeTransform& transform = GetLocalTransform();
        const Matrix4 matrix = transform.GetMatrix();
        const Point3 nudge = u.flagNudge * u.scaleX;
        // The first frame fixes the space of the whole simulation: the flag's own space with local
        // forces, world space otherwise. CopyParticlesToCloth tests the same setting to know
        // whether to convert back.
        if (f == first) {
            if (u.useLocalForces != 0) {
                Matrix4 identity;
                identity.SetIdentity();
                cloth->SetPlacement(identity, nudge);
                u.recordedInWorldSpace = 0;
            } else {
                cloth->SetPlacement(matrix, nudge);
                u.recordedInWorldSpace = 1;
            }
        }
        const FlagSimulationHooks::Forces forces = hooks.ForcesAtFrame(f);
        Point3 direction = qvSpringSystem::WindDirectionFromAngles(forces.windDirAngle + 180.0, forces.windDirElevation);
        direction.z = -direction.z;
        // Each frame adds one entry to each of the five records, so the same index means the same
        // frame in all of them.
        u.windSpeedRecord.Append(forces.windSpeed);
        u.windDirectionRecord.Append(direction);
        // Gravity is given as a positive amount and recorded as a pull along -y: 9.8 becomes (0,
        // -9.8, 0).
        u.gravityRecord.Append({0.0, -forces.gravity, 0.0});
        u.placementRecord.Append(transform);
        u.nudgeRecord.Append(nudge);
    }
    // Needs the complete records, so it follows the loop. With simulation off no pre-roll is asked
    // for.
    cloth->Rebuild(hooks.SimulationOn() ? u.preRollFrames : 0);
    hooks.GoToFrame(remembered);
}

// Turns particle positions into the plane's vertices for one mode; without a mesh or a cloth the
// plane stays as it is.
void FlagCluster::CopyParticlesToCloth(ObjectP& plane, int mode, const Matrix4& savedMatrix) {
    PackedObjDB* mesh = plane.MeshForMode(mode);
    if (mesh == nullptr || cloth == nullptr) return;
    Matrix4 inverse;
    inverse.AssignInverse(savedMatrix);
    const double scale = unit->scaleX;
    // The cloth is simulated at its scaled size, so this takes the scale out again: at scale 2 a
    // particle at 10 becomes a vertex at 5. A zero or non-finite scale counts as 1.
    const double s = std::isfinite(scale) && scale != 0.0 ? 1.0 / scale : 1.0;
    const double t = stepFraction;
    // The smaller count keeps both arrays in range should mesh and cloth differ in size.
    const int32_t count = std::min(cloth->particles.Count(), mesh->VertexCount());
    for (int32_t i = 0; i < count; ++i) {
        const qvParticle& particle = cloth->particles[i];
        Point3 at;
        // Blends the last two steps by stepFraction: at 0.25, a particle going from 4 to 8 is
        // drawn at 5.
        if (t <= 0.0)
            at = particle.previous;
        else if (t >= 1.0)
            at = particle.position;
        else
            at = particle.previous * (1.0 - t) + particle.position * t;
        // World-space particles are brought into the flag's space, because the flag's transform is
        // applied to the plane again when it is shown.
        if (unit->useLocalForces == 0) TransformPoint3(at, inverse, at);
        mesh->SetVertexPosition(i, at * s);
    }
    // Normals depend on the vertices just moved, so they are built after the loop, and the new
    // stamp is taken only when both are final.
    BuildNormals(*mesh, 180.0);
    if (Object::ObjectDynPort* port = plane.DynPortForMode(mode == kModeRender); port != nullptr) port->TakeNewStamp();
}
