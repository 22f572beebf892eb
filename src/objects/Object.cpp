/*
 * Carries the shared behaviour of geometric scene members: creating and binding ports, storing
 * fragment and crease-angle values, copying, and the tests that place an object in the scene tree.
 * A constructor registers the fixed ports, sets defaults and, for a copy, takes over the source's
 * values. A concrete class then names its final mesh port for a level through `BindLevelInputs`;
 * ports that exist are bound at once, later ones from the recorded name. The crease-angle and
 * smoothness setters store their value before calling `Rebuild`, so that the concrete class works
 * from the new one.
 */
#include "objects/Object.h"

#include "objects/ObjectP.h"

#include "scene/PortNamePool.h"
#include "scene/SceneX.h"
#include "mesh/KdTree.h"
#include "foundation/CommandIO.h"
#include "foundation/SceneTextValues.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

static double defaultHardShadingAngle = 40.0;

double DefaultHardShadingAngle() { return defaultHardShadingAngle; }

// Existing objects keep their own angle, because `SetNewObjectDefaults` copies the default into
// the object during construction.
void SetDefaultHardShadingAngle(double degrees) { defaultHardShadingAngle = degrees; }

Object::Object(SceneX& scene, const char* name)
    : DAGNode(scene, kKindObject, name),
      boundsPorts{{*this, "PreviewBounds"}, {*this, "RenderBounds"}},
      gradientsPorts{{*this, "PreviewGradients"}, {*this, "RenderGradients"}} {
    RegisterPorts();
    SetNewObjectDefaults();
}

Object::Object(SceneX& scene, const char* name, const Object& source)
    : DAGNode(scene, kKindObject, name, source),
      boundsPorts{{*this, "PreviewBounds"}, {*this, "RenderBounds"}},
      gradientsPorts{{*this, "PreviewGradients"}, {*this, "RenderGradients"}} {
    RegisterPorts();
    // Defaults come before the copy because `CopyFrom` leaves some fields alone: the update flags
    // and the warp matrix keep what is set here.
    SetNewObjectDefaults();
    // During construction this virtual call runs `Object::CopyFrom`, not an override, so a
    // concrete class has to copy its own fields itself.
    CopyFrom(source);
}

Object::Object(SceneX& scene, const Object& source, int32_t copyMode)
    : DAGNode(scene, kKindObject, source, copyMode),
      boundsPorts{{*this, "PreviewBounds"}, {*this, "RenderBounds"}},
      gradientsPorts{{*this, "PreviewGradients"}, {*this, "RenderGradients"}} {
    RegisterPorts();
    SetNewObjectDefaults();
    CopyFrom(source);
}

Object::~Object() = default;

void Object::RegisterPorts() {
    for (BoundsPort& port : boundsPorts) AddNamedPort(&port, port.Name().CStr());
    for (GradientsPort& port : gradientsPorts) AddNamedPort(&port, port.Name().CStr());
}

// Indexed by slot, not by mode: modes 0 (Preview), 1 (Render) and 2 (Preview2D) map to slots 1, 2
// and 0.
static constexpr const char* kLevelNames[3] = {"Preview2D", "Preview", "Render"};
static constexpr const char kBoundsKind[] = "Bounds";
static constexpr const char kDisplayKind[] = "DisplayGeometry";
static constexpr const char kWorldVertexKind[] = "WorldVertex";
static constexpr const char kWorldNormalKind[] = "WorldNormal";
static constexpr const char kGradientsKind[] = "Gradients";

template <class Port>
Port& Object::PortMadeOnFirstUse(std::unique_ptr<Port>& port, int slot, const char* kind) {
    if (port != nullptr) return *port;
    // Slot 2 with "WorldVertex" gives "RenderWorldVertex", the same name that `MakePortOnFirstUse`
    // takes apart again.
    const std::string name = std::string(kLevelNames[slot]) + kind;
    port = std::make_unique<Port>(*this, name.c_str());
    AddNamedPort(port.get(), port->Name().CStr());
    // A level that is not bound yet has no name recorded; the port then stays unconnected until
    // `BindLevelInputs` reaches it.
    if (finalMeshPorts[slot] != nullptr)
        port->geometryInput.Resolve(GetNameRef(), finalMeshPorts[slot]->CStr());
    return *port;
}

Object::BoundsPort& Object::BoundsPortFor(int mode) {
    const int slot = LevelSlot(mode);
    if (slot == 0) return PortMadeOnFirstUse(preview2DBoundsPort, slot, kBoundsKind);
    // The array holds only Preview and Render, so slots 1 and 2 become indexes 0 and 1.
    return boundsPorts[slot - 1];
}

Object::GradientsPort& Object::GradientsPortFor(int mode) {
    const int slot = LevelSlot(mode);
    if (slot == 0) return PortMadeOnFirstUse(preview2DGradientsPort, slot, kGradientsKind);
    return gradientsPorts[slot - 1];
}

Object::DisplayGeometryPort& Object::DisplayGeometryPortFor(int mode) {
    const int slot = LevelSlot(mode);
    return PortMadeOnFirstUse(displayPorts[slot], slot, kDisplayKind);
}

Object::WorldVertexPort& Object::WorldVertexPortFor(int mode) {
    const int slot = LevelSlot(mode);
    return PortMadeOnFirstUse(worldVertexPorts[slot], slot, kWorldVertexKind);
}

Object::WorldNormalPort& Object::WorldNormalPortFor(int mode) {
    const int slot = LevelSlot(mode);
    return PortMadeOnFirstUse(worldNormalPorts[slot], slot, kWorldNormalKind);
}

OutputPort* Object::MakePortOnFirstUse(std::string_view name) {
    for (int slot = 0; slot < 3; ++slot) {
        const std::string_view level = kLevelNames[slot];
        // "Preview" is a prefix of the Preview2D names too. Slot 1 would cut
        // "Preview2DWorldNormal" down to "2DWorldNormal", which is no kind, but slot 0 has already
        // matched it by then.
        if (name.substr(0, level.size()) != level) continue;
        const std::string_view kind = name.substr(level.size());
        // Bounds and gradients are tested for Preview2D only, as the Preview and Render ones are
        // registered at construction.
        if (slot == 0 && kind == kBoundsKind) return &BoundsPortFor(kModePreview2D);
        if (slot == 0 && kind == kGradientsKind) return &GradientsPortFor(kModePreview2D);
        if (kind == kDisplayKind) return &PortMadeOnFirstUse(displayPorts[slot], slot, kDisplayKind);
        if (kind == kWorldVertexKind)
            return &PortMadeOnFirstUse(worldVertexPorts[slot], slot, kWorldVertexKind);
        if (kind == kWorldNormalKind)
            return &PortMadeOnFirstUse(worldNormalPorts[slot], slot, kWorldNormalKind);
    }
    return DAGNode::MakePortOnFirstUse(name);
}

void Object::SetNewObjectDefaults() {
    cachedWorld.SetIdentity();
    cachedWorldRotation.SetIdentity();
    warpMatrix.SetIdentity();
    hardShadingAngle = DefaultHardShadingAngle();
    stateFlags = kDefaultStateFlags;
    updateFlags = 0;
    SetFlags(kFlagLinkChildren, true);
    SetFlags(kFlagOpenHierarchy, false);
}

void Object::BindLevelInputs(int mode, const char* finalMeshPortName) {
    int slot = LevelSlot(mode);
    const NameRef& self = GetNameRef();
    // Kept for `PortMadeOnFirstUse`, which binds the ports made after this call.
    finalMeshPorts[slot] = &PortNamePool::Intern(finalMeshPortName);
    // `get()` is used instead of `BoundsPortFor`, which would create the Preview2D port just to
    // bind it. Binding again to an unchanged port leaves its value intact, because
    // `InputLink::Resolve` returns early.
    BoundsPort* bounds = slot == 0 ? preview2DBoundsPort.get() : &boundsPorts[slot - 1];
    if (bounds != nullptr) bounds->geometryInput.Resolve(self, finalMeshPortName);
    if (displayPorts[slot] != nullptr) displayPorts[slot]->geometryInput.Resolve(self, finalMeshPortName);
    if (worldVertexPorts[slot] != nullptr)
        worldVertexPorts[slot]->geometryInput.Resolve(self, finalMeshPortName);
    if (worldNormalPorts[slot] != nullptr)
        worldNormalPorts[slot]->geometryInput.Resolve(self, finalMeshPortName);
    GradientsPort* gradients = slot == 0 ? preview2DGradientsPort.get() : &gradientsPorts[slot - 1];
    if (gradients != nullptr) gradients->geometryInput.Resolve(self, finalMeshPortName);
}

// ---- Stored form ----------------------------------------------------------------------

int Object::WriteBody(CommandIO& stream) {
    int result = DAGNode::WriteBody(stream);
    int lines = 0;
    // The whole object takes precedence: with both bits set, only the has_fragments pair is
    // written. With neither, no fragment line appears.
    if (HasStateFlags(kStateHasFragments)) {
        lines |= stream.PrintLine("has_fragments %d\n", 1);
        lines |= stream.PrintLine("num_fragments %d\n", numFragments);
    } else if (HasStateFlags(kStateIsFragment)) {
        lines |= stream.PrintLine("is_fragment %d\n", 1);
        lines |= stream.PrintLine("fragment_index %d\n", fragmentIndex);
    }
    // Any negative angle counts as "not set" and is written as exactly -1.0, even -0.5.
    if (hardShadingAngle < 0.0)
        lines |= stream.PrintLine("hardShadingAngle -1.0\n");
    else
        lines |= stream.PrintLine("hardShadingAngle %lf\n", hardShadingAngle);
    // A failure code from the base body is kept; a failed line here only turns a 0 into -1.
    if (lines != 0 && result == 0) result = -1;
    return result;
}

using scenetext::ReadWholeInt;

int Object::FragmentSwitchCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    // Only this bit changes. A new object's flags 0x88 become 0xA8 for a value of 1, and as the
    // animate bit is set by default, `IsActivePiece` then answers false for the whole object.
    static_cast<Object&>(object).SetStateFlags(kStateHasFragments, value != 0);
    return kCommandOk;
}

int Object::IsFragmentCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    static_cast<Object&>(object).SetStateFlags(kStateIsFragment, value != 0);
    return kCommandOk;
}

// "animate_fragments" is read and ignored: a loaded object keeps the default (set).
int Object::IgnoredSwitchCommand(CommandIO& stream, CommandEnabler& object) {
    (void)object;
    int value = 0;
    return stream.ReadSwitch(&value) == kCommandOk ? kCommandOk : kCommandFailed;
}

int Object::IgnoredTokenCommand(CommandIO& stream, CommandEnabler& object) {
    (void)object;
    char token[CommandIO::kTokenSize];
    return stream.NextToken(token, sizeof token) == kCommandOk ? kCommandOk : kCommandFailed;
}

int Object::IgnoredPointCommand(CommandIO& stream, CommandEnabler& object) {
    (void)object;
    double values[3];
    return stream.ReadPoint3(values) == kCommandOk ? kCommandOk : kCommandFailed;
}

// Fragment counts and indexes are never negative; a negative value in a file is refused
// so that the fracture code never sees it.
int Object::NumFragmentsCommand(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    // Parsed into a local first, so a refused line leaves the stored count as it was.
    if (ReadWholeInt(stream, value) != kCommandOk || value < 0) return kCommandFailed;
    static_cast<Object&>(object).numFragments = value;
    return kCommandOk;
}

int Object::FragmentIndexCommand(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk || value < 0) return kCommandFailed;
    static_cast<Object&>(object).fragmentIndex = value;
    return kCommandOk;
}

void Object::RegisterCommands() {
    DAGNode::RegisterCommands();
    RegisterCommand("has_fragments", &FragmentSwitchCommand);
    RegisterCommand("is_fragment", &IsFragmentCommand);
    RegisterCommand("animate_fragments", &IgnoredSwitchCommand);
    RegisterCommand("num_fragments", &NumFragmentsCommand);
    RegisterCommand("fragment_index", &FragmentIndexCommand);
}

// ---- Node operations ------------------------------------------------------------------

const Matrix4& Object::GetWorldMatrix() {
    const Matrix4& world = DAGNode::GetWorldMatrix();
    // Set on each call, whether or not the matrix changed, so even a caller that only reads the
    // placement marks the object.
    AddFlags(kUpdateWorld);
    return world;
}

BoundingBox& Object::GetDisplayBounds(BoundingBox& out, int mode) { return GetLocalBounds(out, QualityForMode(mode)); }

// ---- Object operations ----------------------------------------------------------------

void Object::CopyFrom(const Object& source) {
    // Copying an object onto itself would needlessly lose its ray tree below.
    if (&source == this) return;
    CopyNodeState(source);
    // Only the pointer is copied: both objects then refer to one image, which neither of them
    // owns.
    displacementImage = source.displacementImage;
    displacementScale = source.displacementScale;
    displacementOffset = source.displacementOffset;
    displacementChannel = source.displacementChannel;
    // The old tree belongs to this object's former state, and the source's tree has a single owner
    // and cannot be shared.
    rayTree.reset();
    worldIsIdentity = source.worldIsIdentity;
    worldIsScaled = source.worldIsScaled;
    cachedWorld = source.cachedWorld;
    cachedWorldRotation = source.cachedWorldRotation;
    faceBoxes.Assign(source.faceBoxes);
    secondFaceBoxes.Assign(source.secondFaceBoxes);
    hardShadingAngle = source.hardShadingAngle;
    secondAngle = source.secondAngle;
    inheritMaterials = source.inheritMaterials;
    for (int i = 0; i < 3; ++i) smoothness[i] = source.smoothness[i];
    mapScale = source.mapScale;
    mapOffset = source.mapOffset;
    primitiveOption = source.primitiveOption;
    opacity = source.opacity;
    // The fragment bits come along, but the count and index do not: a newly constructed copy of
    // fragment 5 is flagged as a fragment with index 0 until `SetFragmentIndex` is called.
    stateFlags = source.stateFlags;
}

PackedObjDB* Object::SetHardShadingAngle(double degrees, bool rebuildNormals) {
    hardShadingAngle = degrees;
    if (rebuildNormals) {
        if (PackedObjDB* mesh = MeshForMode(kModePreview); mesh != nullptr) BuildNormals(*mesh, degrees);
    }
    Rebuild();
    AddFlags(kUpdateGeometry);
    // Fetched again so that the caller gets the mesh as it stands after `Rebuild`.
    return rebuildNormals ? MeshForMode(kModePreview) : nullptr;
}

int Object::UsableQuality(int mode) {
    if (!IsStale(mode)) return mode;
    if (mode != kModeRender && !IsStale(kModeRender)) return kModeRender;
    // The last resort is not checked, so this level may itself be stale. With mode 2 stale, the
    // answer is 1 if Render is fresh, else 0.
    return kModePreview;
}

double Object::MapX(double x) const {
    if (!mapScalingOn) return x;
    // A scale near zero would blow the quotient up, so x is then left undivided, though the offset
    // still applies. With x 3 and offset 0.5, scale 2 gives 1.0 and scale 0 gives 2.5.
    double scaled = std::fabs(mapScale.x) < 1e-5 ? x : x / mapScale.x;
    return scaled - mapOffset.x;
}

double Object::MapY(double y) const {
    if (!mapScalingOn) return y;
    double scaled = std::fabs(mapScale.y) < 1e-5 ? y : y / mapScale.y;
    return scaled - mapOffset.y;
}

DisplayRecord* Object::DisplayGeometryForMode(int mode, const DisplayGeometrySettings* settings) {
    DisplayGeometryPort& port = DisplayGeometryPortFor(mode);
    // Settings go in before the value is pulled, since they decide what the port computes; with
    // null, the port keeps those it already holds.
    if (settings != nullptr) port.SetSettings(*settings);
    return static_cast<DisplayRecord*>(port.GetValue());
}

void Object::ResetPreview2DSmoothness() {
    smoothness[0] = smoothness[1];
    if (std::isnan(smoothness[0])) Rebuild();
}

void Object::SetPreviewSmoothness(double value) {
    // Only the Preview value is compared. With the initial 100 (Preview2D) and 20 (Preview),
    // setting 20 returns here and leaves Preview2D at 100, while setting 30 makes both 30.
    if (value == smoothness[1]) return;
    smoothness[1] = value;
    smoothness[0] = value;
    Rebuild();
}

void Object::SetRenderSmoothness(double value) {
    if (value == smoothness[2]) return;
    smoothness[2] = value;
    Rebuild();
}

double Object::Smoothness(int mode) const {
    // `LevelSlot` would send an unknown mode to Render; here it has to fall through to Preview.
    if (mode == kModePreview2D) return smoothness[0];
    if (mode == kModeRender) return smoothness[2];
    return smoothness[1];
}

bool Object::IsActivePiece() const {
    if (HasStateFlags(kStateIsFragment)) {
        // A fragment is judged by its parent's animate bit, not its own, so all pieces of one
        // object switch together. A fragment without a parent is not active.
        const DAGNode* parent = GetParent();
        return parent != nullptr && (parent->StateFlags() & kStateAnimateFragments) != 0;
    }
    // Both bits are needed to retire the whole object: 0x88 and 0x28 are active, 0xA8 is not,
    // because its fragments stand in for it.
    return !((stateFlags & kStateHasFragments) != 0 && (stateFlags & kStateAnimateFragments) != 0);
}

bool Object::IsTopLevelObject(const SceneMember* member) { return IsTopLevelPrimitive(member); }

// The object of type `type` that the node is, or null.
static const Object* ObjectOfType(const DAGNode* node, int32_t type) {
    // The kind test must come first: it is what makes the downcast below valid.
    if (node == nullptr || node->GetKind() != kKindObject) return nullptr;
    const auto* object = static_cast<const Object*>(node);
    return object->ObjectType() == type ? object : nullptr;
}

bool Object::IsTopLevelForAnimation(bool fragmentsApart) const {
    if (objectType == kTypeC || IsTextObjectMember(this)) return false;
    // With `fragmentsApart` only fragments drop out here; otherwise it is whichever of the whole
    // object and its fragments is currently not in use.
    if (fragmentsApart ? HasStateFlags(kStateIsFragment) : !IsActivePiece()) return false;
    const DAGNode* parent = GetParent();
    // The holder is the whole object: the parent for a fragment, the object itself otherwise.
    const DAGNode* holder = HasStateFlags(kStateIsFragment) ? parent : this;
    int steps = 1;
    if (!fragmentsApart && holder != nullptr && (holder->StateFlags() & kStateHasFragments) != 0 &&
        (holder->StateFlags() & kStateAnimateFragments) != 0) {
        // An active piece gets here only as a fragment, which has its whole object to step over:
        // fragment, whole, track node makes two steps.
        steps = 2;
        const DAGNode* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
        if (grandparent != nullptr) {
            // The whole object may have a wrapper of its own. A text object's node or a `kTypeC`
            // parent adds a third step; any other `kTypeP` parent is taken as the track's node and
            // adds none.
            if (ObjectOfType(grandparent, kTypeP) != nullptr)
                steps = IsTextObjectMember(grandparent) ? 3 : 2;
            else if (ObjectOfType(grandparent, kTypeC) != nullptr)
                ++steps;
        }
    }
    // Covers an object directly below a text object's node: one step to that node, a second to the
    // track's node.
    if (ObjectOfType(parent, kTypeP) != nullptr && IsTextObjectMember(parent)) ++steps;
    // Animated objects hang under their track's node, which sits under the root: walk
    // `steps` parents up and ask whether that node is directly under the root.
    const DAGNode* node = this;
    for (int i = 0; i < steps; ++i) {
        node = node->GetParent();
        // The chain ended too early, so the object hangs higher in the tree than its wrappers call
        // for.
        if (node == nullptr) return false;
    }
    const DAGNode* above = node->GetParent();
    return above != nullptr && above->GetKind() == kKindRoot;
}

void Object::SetDisplacement(const ImageSampler* image, double scale, double offset, int32_t channel) {
    // Values are only stored, with no `Rebuild` and no update flag, so nothing is recomputed by
    // this call. The image must outlive its use here, as the object holds a bare pointer.
    displacementImage = image;
    displacementScale = scale;
    displacementOffset = offset;
    displacementChannel = channel;
}

// Takes ownership and destroys any earlier tree, but leaves the mesh caches and face boxes alone,
// unlike `DropKdTree`.
void Object::SetRayTree(std::unique_ptr<KdTree> tree) { rayTree = std::move(tree); }

void Object::DropKdTree() {
    if (rayTree != nullptr) {
        rayTree.reset();
        // The Render mesh's world-space cache and triangle lists were made for the tree.
        // The mesh is reached through the Render bounds input, so nothing is recomputed.
        if (OutputPort* source = BoundsPortFor(kModeRender).geometryInput.Source(); source != nullptr) {
            // `Result` hands over the value the port holds, whereas `GetSourceValue` could start a
            // computation in the middle of this teardown.
            auto* mesh = static_cast<PackedObjDB*>(source->Result());
            mesh->worldVertices.Resize(0);
            // The valid marks go together with the vertices they describe, so no mark is left for
            // a vertex that is gone.
            mesh->worldVertexValid.Resize(0);
            mesh->ClearFaceTriangles();
        }
    }
    // Outside the test on purpose: face boxes can be present without a tree and are stale just the
    // same.
    faceBoxes.Resize(0);
}
