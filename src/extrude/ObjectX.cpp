/*
 * Ties a face outline and a style, both held as references into the scene's name table, to sets of
 * output ports that build the faces, geometry, mesh and bounds. Slot 0 is the flat editing level,
 * slot 1 Preview and slot 2 Render. Construction enters the ports by name, fills in references and
 * values, then binds and rebuilds, and later setters follow the same pattern: store, then bind or
 * rebuild. Meshes and bounds are pulled from the ports when a caller asks for them. The stored
 * form is a list of text lines, and the command handlers at the end read them back through the
 * public setters, so loading and editing take the same path.
 */
#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"
#include "extrude/internal/SceneReferences.h"

#include "objects/ObjectP.h"
#include "objects/Profile.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "foundation/CommandIO.h"
#include "foundation/MemberNameRule.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

// ---- Construction ----------------------------------------------------------------------

// Every constructor builds the Preview and the Render level's ports (the flat editing
// level's are made on first use); the members are destroyed in the reverse order.
ObjectX::ObjectX(SceneX& scene, const char* name)
    : Object(scene, name), previewPorts(*this, 1), renderPorts(*this, 2) {
    SetUpPorts();
    // Drops whatever flags the base constructor set, so that a new object starts with
    // kUpdateNewObject alone.
    ClearFlags(~0u);
    AddFlags(kUpdateNewObject);
    BindPorts();
    Rebuild();
}

// Copy under a new name. References and values are in place before BindPorts and Rebuild, so the
// ports bind to the final face and style. Unlike the clone constructor below, it does not call
// CopyTextCharacter.
ObjectX::ObjectX(SceneX& scene, const char* name, const ObjectX& source)
    : Object(scene, name, source), previewPorts(*this, 1), renderPorts(*this, 2) {
    SetUpPorts();
    // Into another scene (the application puts objects aside in scenes of its own, which
    // outlive the working scene) the face and style are named in this scene's table.
    extrude::detail::CopyReference(face, source.face, scene, source.GetScene());
    extrude::detail::CopyReference(style, source.style, scene, source.GetScene());
    CopyMeshingValues(source);
    BindPorts();
    Rebuild();
}

// Clone whose treatment of the face and style depends on cloneMode, which CloneReferences
// receives. The order matters as in the named copy: everything the ports read is set before they
// are bound and rebuilt.
ObjectX::ObjectX(SceneX& scene, const ObjectX& source, int32_t cloneMode)
    : Object(scene, source, cloneMode), previewPorts(*this, 1), renderPorts(*this, 2) {
    SetUpPorts();
    CloneReferences(source, cloneMode);
    CopyMeshingValues(source);
    CopyTextCharacter(source);
    BindPorts();
    Rebuild();
}

ObjectX::~ObjectX() = default;

void ObjectX::SetUpPorts() {
    SetObjectType(kTypeX);
    EnterLevelPorts(previewPorts);
    EnterLevelPorts(renderPorts);
    // The command table is one static shared by every ObjectX, so an empty table means this is the
    // first object built; later ones find it filled and skip the registration.
    if (CommandTable()->Count() == 0) RegisterCommands();
}

// Enters the level's four ports under their own names. The casts are needed because a braced list
// in a range-for must have a single element type, and the four ports have different classes.
void ObjectX::EnterLevelPorts(LevelPorts& level) {
    for (OutputPort* port :
         {static_cast<OutputPort*>(&level.face), static_cast<OutputPort*>(&level.frontBack),
          static_cast<OutputPort*>(&level.geometry), static_cast<OutputPort*>(&level.dyn)})
        AddNamedPort(port, port->Name().CStr());
}

// Looks a level up without making it. The result is null for slot 0 until Level has created the
// flat level; any slot other than 1 or 2 is taken as slot 0. Use it where touching a level must
// not bring it into being, as InvalidateFaces does.
ObjectX::LevelPorts* ObjectX::MadeLevel(int slot) {
    if (slot == 1) return &previewPorts;
    if (slot == 2) return &renderPorts;
    return preview2DPorts.get();
}

// Like MadeLevel, but creates the flat editing level on demand. The new level is stored first,
// then its ports are entered, bound and, if there is a style, rebuilt, the same sequence the
// constructors follow for the other two. Later calls return the same object, so the reference
// stays good as long as preview2DPorts is not replaced.
ObjectX::LevelPorts& ObjectX::Level(int slot) {
    if (LevelPorts* level = MadeLevel(slot); level != nullptr) return *level;
    preview2DPorts = std::make_unique<LevelPorts>(*this, 0);
    EnterLevelPorts(*preview2DPorts);
    BindLevel(0);
    if (const ObjectXStyle* s = Style(); s != nullptr) RebuildLevel(*s, 0);
    return *preview2DPorts;
}

void ObjectX::CopyMeshingValues(const ObjectX& source) {
    meshingOn = source.meshingOn;
    draftTileResolution = source.draftTileResolution;
    bestTileResolution = source.bestTileResolution;
    draftEdgeMeshing = source.draftEdgeMeshing;
    bestEdgeMeshing = source.bestEdgeMeshing;
    fanMode = source.fanMode;
    // Reset, not copied: the copy must not hold on to an interpolation that belongs to the source.
    elementInterp = nullptr;
}

// ---- References --------------------------------------------------------------------------

// The member a reference resolves to; null when unbound or when the member was deleted
// (its name entry then carries no value).
static SceneMember* MemberOf(const NameRef& ref) { return static_cast<SceneMember*>(ref.Value()); }

// Null when the reference is unbound, when its member was deleted, and also when the name now
// belongs to a member of another kind, since the cast then fails. Callers have to test the result
// each time, because it is resolved anew on every call.
Profile* ObjectX::FaceProfile() const { return dynamic_cast<Profile*>(MemberOf(face)); }

// Null in the same cases as FaceProfile, so an object can name a style and still have none.
ObjectXStyle* ObjectX::Style() const { return dynamic_cast<ObjectXStyle*>(MemberOf(style)); }

// Interns the name in the scene's name table (so a name without a member still refers to
// whatever later takes it) into the reference.
static void ReferToName(SceneX* scene, NameRef& ref, const char* name) {
    // Without a scene there is no name table to intern into, so the reference is left as it was.
    if (scene == nullptr) return;
    ref.Adopt(&scene->GetNameTable(), InternRuledName(scene->GetNameTable(), name));
}

int ObjectX::SetFace(const char* name) {
    NameRef reference;
    ReferToName(GetScene(), reference, name);
    return SetFace(std::move(reference));
}

// Replaces the face, normalizes the handles of its outline if it resolves to a profile that has
// one, and only then binds the ports. Without a scene the passed reference is dropped and the
// current face stays. It does not call Rebuild itself, unlike SetStyle, and returns 0 in all
// cases.
int ObjectX::SetFace(NameRef reference) {
    if (GetScene() != nullptr) face = std::move(reference);
    if (Profile* profile = FaceProfile(); profile != nullptr) {
        if (InputProfile2* outline = profile->Outline(); outline != nullptr) outline->NormalizeHandles();
    }
    BindPorts();
    return 0;
}

int ObjectX::SetStyle(const char* name) {
    NameRef reference;
    ReferToName(GetScene(), reference, name);
    return SetStyle(std::move(reference));
}

// Sets the style and makes sure that, within a scene, the object never stays on a name without a
// member: such a name is replaced by kDefaultStyleName. For example, a wanted name that nothing
// carries yet is assigned if the old style resolved, then found to have no member, and the default
// name takes its place.
int ObjectX::SetStyle(NameRef wanted) {
    SceneX* scene = GetScene();
    if (scene != nullptr) {
        // Compares the members, not the names, so setting the style the object already has keeps
        // the cached faces. Two references that both resolve to nothing also count as equal.
        if (MemberOf(wanted) != MemberOf(style)) {
            style.Assign(wanted);
            InvalidateFaces();
        }
        if (MemberOf(style) == nullptr) ReferToName(scene, style, kDefaultStyleName);
    }
    BindPorts();
    Rebuild();
    return 0;
}

// The kind is stored in the style, not in the object, so other objects with the same style see the
// change too. The face results dropped here are those of this object alone, and without a style
// there is no place to store the kind.
void ObjectX::SetExtrusionStyle(int32_t kind) {
    if (ObjectXStyle* s = Style(); s != nullptr) s->SetExtrusionStyle(kind);
    InvalidateFaces();
}

// Marks the face port of each existing level dirty and discards its result. The flat level is
// skipped if it was never made, so invalidating does not create it.
void ObjectX::InvalidateFaces() {
    for (int slot = 0; slot < 3; ++slot) {
        LevelPorts* level = MadeLevel(slot);
        if (level == nullptr) continue;
        level->face.SetDirty();
        level->face.ClearResult();
    }
}

bool ObjectX::IsLathe() const {
    const ObjectXStyle* s = Style();
    return s != nullptr && s->IsLathe();
}

bool ObjectX::IsNoodle() const {
    const ObjectXStyle* s = Style();
    return s != nullptr && s->IsNoodle();
}

// The outline that gives the object its shape. For a lathe the two profiles swap roles: the
// style's perimeter profile is the shape and the face is the section, which SectionProfile
// returns. Null when the profile in question is missing.
Profile* ObjectX::ShapeProfile() const {
    if (!IsLathe()) return FaceProfile();
    // Style() needs no test here, because IsLathe is true only when there is a style.
    return Style()->PerimProfile();
}

Profile* ObjectX::SectionProfile() const {
    if (IsLathe()) return FaceProfile();
    const ObjectXStyle* s = Style();
    return s != nullptr ? s->PerimProfile() : nullptr;
}

// Returns the flattened shape outline for the flat view, creating that level if needed. The two
// flags take effect for a lathe only; for other kinds the face port's own flattened input is
// returned as it is set up.
ProfileGeometry* ObjectX::Preview2DShapeOutline(bool applyPointModifications, bool applyMirror) {
    if (IsLathe()) {
        ObjectXStyle::FlattenedProfileSettings settings;
        const double smoothness = Smoothness(kModePreview2D);
        // A higher smoothness gives a finer tolerance: 2 gives 5, 0.5 gives 20. Zero or less falls
        // back to 10, which avoids dividing by zero.
        settings.curveTolerance = smoothness <= 0.0 ? 10.0 : 10.0 / smoothness;
        settings.smoothingAngle = HardShadingAngle();
        settings.applyPointModifications = applyPointModifications;
        settings.applyMirror = applyMirror;
        settings.runUpward = true;
        InputLink& link = Level(0).geometry.flattenedPerimeterProfileInput;
        // The settings go onto the link before the value is pulled, so that the outline fetched in
        // the next step is the one asked for.
        link.SetRequiredSettings(settings);
        return static_cast<ProfileGeometry*>(link.GetSourceValue());
    }
    return static_cast<ProfileGeometry*>(Level(0).face.flattenedProfileInput.GetSourceValue());
}

ProfileT* ObjectX::TextCharProfile() const { return dynamic_cast<ProfileT*>(FaceProfile()); }

// Finds the text character this object stands for, through the face profile's text block and
// index. Null when the face is not a ProfileT, when there is no block, or when the index lies
// outside it. The block keeps ownership of the character, so the pointer must not be deleted or
// kept past it.
TextChar* ObjectX::Character() const {
    const ProfileT* profile = TextCharProfile();
    if (profile == nullptr) return nullptr;
    const TextBlock* block = profile->TextBlock();
    const int32_t index = profile->CharIndex();
    if (block == nullptr || index < 0 || index >= block->CharCount()) return nullptr;
    return block->chars[size_t(index)].get();
}

// False for an object that is no text character at all, so a false result does not prove there is
// a visible letter.
bool ObjectX::IsBlankTextCharacter() const {
    const TextChar* character = Character();
    return character != nullptr && character->IsBlank();
}

void ObjectX::SelectOutlinePoints() {
    Profile* profile = FaceProfile();
    if (profile == nullptr) return;
    PointerArray points;
    profile->SelectPoints(points, false);
}

// Accepts null, since a dynamic_cast of a null pointer gives null and the answer is then false.
bool IsTextCharObject(const SceneMember* member) {
    const auto* object = dynamic_cast<const ObjectX*>(member);
    return object != nullptr && object->TextCharProfile() != nullptr;
}

// Tells whether there is nothing to build a shape from. A blank text character, such as a space,
// is meant to have no outline and so does not count as lacking one. Otherwise only the first curve
// of the first outline is examined, and for a lathe that outline comes from the style's perimeter
// profile.
bool ObjectX::LacksOutline() {
    if (const TextChar* character = Character(); character != nullptr && character->IsBlank()) return false;
    Profile* shape = ShapeProfile();
    if (shape == nullptr) return true;
    const InputProfile2* outline = shape->Outline();
    if (outline == nullptr || outline->outlines.Count() == 0) return true;
    const CompositeCurve2& first = outline->outlines[0];
    return first.curves.Count() == 0 || first.curves[0].PointCount() <= 0;
}

// ---- Values -------------------------------------------------------------------------------

void ObjectX::SetMeshingOn(bool on) {
    // Stored before Rebuild, so the rebuild works with the new value. This setter and the four
    // after it do not compare with the old value: setting the same one again still rebuilds.
    meshingOn = on;
    Rebuild();
}

void ObjectX::SetDraftTileResolution(const Point2& value) {
    draftTileResolution = value;
    Rebuild();
}

void ObjectX::SetBestTileResolution(const Point2& value) {
    bestTileResolution = value;
    Rebuild();
}

void ObjectX::SetDraftEdgeMeshing(double value) {
    draftEdgeMeshing = value;
    Rebuild();
}

void ObjectX::SetBestEdgeMeshing(double value) {
    bestEdgeMeshing = value;
    Rebuild();
}

double ObjectX::FlatnessToSmoothness(double flatness, bool render) {
    return ObjectP::FlatnessToSmoothness(flatness, render);
}

// ---- Member and object operations ---------------------------------------------------------

void ObjectX::SetState(uint8_t value) {
    Object::SetState(value);
    // The state spreads to the face and the style, except to those that are always saved, whose
    // state must not follow that of one object using them.
    if (Profile* profile = FaceProfile(); profile != nullptr && !profile->IsAlwaysSaved()) profile->SetState(value);
    if (ObjectXStyle* s = Style(); s != nullptr && !s->IsAlwaysSaved()) s->SetState(value);
}

// Passes the change on to the face and the style as well, here without the exception that SetState
// makes for members that are always saved.
void ObjectX::MarkChanged() {
    SetChanged(true);
    if (Profile* profile = FaceProfile(); profile != nullptr) profile->MarkChanged();
    if (ObjectXStyle* s = Style(); s != nullptr) s->MarkChanged();
}

BoundingBox& ObjectX::GetLocalBounds(BoundingBox& out, int mode) {
    if (const BoundingBox* box = PortBoundsForMode(mode); box != nullptr) {
        out = *box;
        return out;
    }
    // With no bounds from the port, the box shrinks to a point at the object's translation. At (1,
    // 2, 3) it becomes x 1 to 1, y 2 to 2, z 3 to 3, so callers get zero sizes and not unset
    // numbers.
    const Point3& at = GetLocalTransform().GetTranslate();
    out = BoundingBox{at.x, at.x, at.y, at.y, at.z, at.z};
    return out;
}

BoundingBox* ObjectX::PortBoundsForMode(int mode) { return BoundsPortFor(mode).GetAs<BoundingBox>(); }

Object::Gradients* ObjectX::GradientsForMode(int mode) { return GradientsPortFor(mode).GetAs<Gradients>(); }

PackedObjDB* ObjectX::SetHardShadingAngle(double degrees, bool rebuildNormals) {
    (void)rebuildNormals;  // the ports rebuild the normals at their next pull
    Object::SetHardShadingAngle(degrees, false);
    // No mesh is made here, so there is none to return; MeshForMode delivers it later.
    return nullptr;
}

// True when the style has all four part flags set. The mask ignores further bits, so extra flags
// do not change the answer. An object without a style counts as having all faces.
bool ObjectX::HasAllFaces() const {
    const ObjectXStyle* s = Style();
    if (s == nullptr) return true;
    const int32_t all = kPartFront | kPartBack | kPartPerimeter | kPartHole;
    return (int32_t(s->PartFlags()) & all) == all;
}

PackedObjDB* ObjectX::MeshForMode(int mode, uint32_t* outStamp) {
    ObjectDynPort& port = DynPortFor(mode);
    auto* mesh = port.GetAs<PackedObjDB>();
    // Read after the mesh is pulled, because the pull may rebuild it. A stamp taken earlier could
    // belong to the previous mesh, and a caller comparing stamps would be misled.
    if (outStamp != nullptr) *outStamp = port.Stamp();
    return mesh;
}

bool ObjectX::IsStale(int mode) { return !DynPortFor(mode).IsUpToDate(); }

void ObjectX::SetPreviewSmoothness(double value) {
    Object::SetPreviewSmoothness(value);
    Rebuild();
}

void ObjectX::SetRenderSmoothness(double value) {
    Object::SetRenderSmoothness(value);
    Rebuild();
}

// The preview bounds, but for a text character the x range runs from 0 to the character's width,
// so letters are spaced by that width and not by the extent of their shapes. The y and z ranges
// are unchanged.
BoundingBox& ObjectX::LayoutBounds(BoundingBox& out) {
    GetLocalBounds(out, kModePreview);
    if (const TextChar* character = Character(); character != nullptr) {
        out.minX = 0.0;
        out.maxX = character->CharWidth;
    }
    return out;
}

void ObjectX::StandingBox(BoundingBox& outBox, Point3& outPivot, bool plain) {
    const TextChar* character = Character();
    if (plain || character == nullptr) {
        GroundedBounds(outBox, outPivot);
        return;
    }
    BoundingBox local;
    GetLocalBounds(local, kModePreview);
    outPivot = Point3{(local.minX + local.maxX) / 2.0, (local.minY + local.maxY) / 2.0, (local.minZ + local.maxZ) / 2.0};
    const double width = character->CharWidth;
    // A character without width gets a fixed box, 1 wide, 0.5 high and 1 deep, so that the result
    // is never empty. The pivot keeps the centre of the local bounds computed above.
    if (width == 0.0) {
        outBox = BoundingBox{-0.5, 0.5, 0.0, 0.5, -0.5, 0.5};
        return;
    }
    const double baseY = character->CharBaseY;
    const double shift = character->CharBaseShift;
    const double height = local.maxY - local.minY;
    const double depth = local.maxZ - local.minZ;
    // When both y limits are 0 there is no height to place against the base line, so the offset
    // stays 0.
    const double top = (local.minY != 0.0 || local.maxY != 0.0) ? local.minY - baseY : 0.0;
    // Half the extent of the shape lies left of the origin, while the right side is the
    // character's width plus this value. The box is therefore centred only if the width equals the
    // extent.
    const double left = -(local.maxX - local.minX) / 2.0;
    outPivot = Point3{0.0, height / 2.0 + shift, 0.0};
    outBox = BoundingBox{left, width + left, top, height + top + shift, -depth / 2.0, depth / 2.0};
}

// Kind 0 compares the faces by reference. Kind 1 compares the styles by reference first and then
// by content through EqualPart, so two separate but matching styles count as shared. Any other
// kind gives false.
bool ObjectX::SharesSetting(int kind, const ObjectX& other) const {
    if (kind == 0) return face.Equals(other.face);
    if (kind != 1) return false;
    if (style.Equals(other.style)) return true;
    const ObjectXStyle* mine = Style();
    const ObjectXStyle* theirs = other.Style();
    return mine != nullptr && theirs != nullptr && mine->EqualPart(4, *theirs);
}

// ---- Stored form ----------------------------------------------------------------------------

// The name of a reference, quotes escaped, for a "face" or "style" line.
static void EscapedName(const NameRef& ref, char (&out)[SceneMember::kNameSize]) {
    // Longer names are cut to the buffer, which snprintf always terminates; the quotes are then
    // escaped in place.
    std::snprintf(out, sizeof out, "%s", ref.Name());
    EscapeQuotes(out);
}

int ObjectX::WriteBody(CommandIO& stream) {
    int result = Object::WriteBody(stream);
    char name[SceneMember::kNameSize];
    int lines = 0;
    EscapedName(face, name);
    lines |= stream.PrintLine("face \"%s\"\n", name);
    // An object read without a style has none; a "style" line naming nothing would give
    // it the default style on the next load.
    EscapedName(style, name);
    // A name another kind of member took (a name line read into the wrong block) holds no
    // style: the object is saved with the default style the next read gives it.
    if (MemberOf(style) != nullptr && Style() == nullptr) std::snprintf(name, sizeof name, "%s", kDefaultStyleName);
    // Left out when the name is empty, which keeps an object without a style as it is across a
    // save and load.
    if (name[0] != '\0') lines |= stream.PrintLine("style \"%s\"\n", name);
    lines |= stream.PrintLine("smoothnessPreview %f\n", Smoothness(kModePreview));
    lines |= stream.PrintLine("smoothnessRender %f\n", Smoothness(kModeRender));
    lines |= stream.PrintLine("selected %d\n", IsSelected() ? 1 : 0);
    lines |= stream.PrintLine("meshingOn %d\n", meshingOn ? 1 : 0);
    lines |= stream.PrintLine("draftTileResolution %f %f\n", draftTileResolution.x, draftTileResolution.y);
    lines |= stream.PrintLine("bestTileResolution %f %f\n", bestTileResolution.x, bestTileResolution.y);
    lines |= stream.PrintLine("draftEdgeMeshing %f\n", draftEdgeMeshing);
    lines |= stream.PrintLine("bestEdgeMeshing %f\n", bestEdgeMeshing);
    // Results of the single lines are collected with OR, so one failure does not stop the others
    // from being written. A failure becomes -1 only if the base class reported none, which keeps
    // its own error code.
    if (lines != 0 && result == 0) result = -1;
    return result;
}

NameTable* ObjectX::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// The cast is unchecked. It holds because these handlers are entered in ObjectX's own command
// table, so do not register them for another class.
static ObjectX& Self(CommandEnabler& object) { return static_cast<ObjectX&>(object); }

// Every value feeds the builders: a line whose value is missing, malformed or not finite
// (NaN or infinity would reach tolerances and segment counts) fails and changes nothing.
using scenetext::ReadFiniteDouble;
using scenetext::ReadFinitePoint2;
using scenetext::ReadToken;

static int HardShadingAngleCommand(CommandIO& stream, CommandEnabler& object) {
    double angle = 0.0;
    if (ReadFiniteDouble(stream, angle) != kCommandOk) return kCommandFailed;
    Self(object).SetHardShadingAngle(angle, false);
    return kCommandOk;
}

// A face or style line names the member of its kind as the text wrote it: the read may
// rename that member (also when a member of another kind was written with its name), and
// a face's profile is read after the object.
static int ReadMemberReference(CommandIO& stream, ObjectX& object, NameRef& reference, int32_t kind) {
    char name[SceneMember::kNameSize] = {};
    if (ReadToken(stream, name) != kCommandOk) return kCommandFailed;
    // Without a scene the name is still read, which moves the stream past it, but the reference
    // stays empty, and SetFace and SetStyle then leave the current one alone.
    if (SceneX* scene = object.GetScene(); scene != nullptr)
        reference = MemberReference(scene->GetNameTable(), name, KindBit(kind));
    return kCommandOk;
}

static int FaceCommand(CommandIO& stream, CommandEnabler& object) {
    NameRef reference;
    if (ReadMemberReference(stream, Self(object), reference, kKindProfile) != kCommandOk) return kCommandFailed;
    return Self(object).SetFace(std::move(reference));
}

static int StyleCommand(CommandIO& stream, CommandEnabler& object) {
    NameRef reference;
    if (ReadMemberReference(stream, Self(object), reference, kKindObjectStyle) != kCommandOk) return kCommandFailed;
    return Self(object).SetStyle(std::move(reference));
}

// Reads a flatness and stores it as a smoothness, through the same setters as SmoothnessCommand.
// WriteBody writes only the smoothness form, so an object read this way is saved with the other
// key. The mode is a template parameter because the registered handlers receive nothing but the
// stream and the object.
template <int Mode>
static int FlatnessCommand(CommandIO& stream, CommandEnabler& object) {
    double flatness = 0.0;
    if (ReadFiniteDouble(stream, flatness) != kCommandOk) return kCommandFailed;
    const double smoothness = ObjectX::FlatnessToSmoothness(flatness, Mode == DAGNode::kModeRender);
    if constexpr (Mode == DAGNode::kModeRender)
        Self(object).SetRenderSmoothness(smoothness);
    else
        Self(object).SetPreviewSmoothness(smoothness);
    return kCommandOk;
}

template <int Mode>
static int SmoothnessCommand(CommandIO& stream, CommandEnabler& object) {
    double smoothness = 0.0;
    if (ReadFiniteDouble(stream, smoothness) != kCommandOk) return kCommandFailed;
    if constexpr (Mode == DAGNode::kModeRender)
        Self(object).SetRenderSmoothness(smoothness);
    else
        Self(object).SetPreviewSmoothness(smoothness);
    return kCommandOk;
}

static int SelectedCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    ObjectX& self = Self(object);
    // Only a nonzero value acts: 0 does not take the object out of the selection.
    if (value != 0 && self.GetScene() != nullptr) self.GetScene()->AddToSelection(&self, false, false, false);
    return kCommandOk;
}

static int MeshingOnCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Self(object).SetMeshingOn(value != 0);
    return kCommandOk;
}

template <bool Best>
static int TileResolutionCommand(CommandIO& stream, CommandEnabler& object) {
    Point2 value;
    if (ReadFinitePoint2(stream, value) != kCommandOk) return kCommandFailed;
    if constexpr (Best)
        Self(object).SetBestTileResolution(value);
    else
        Self(object).SetDraftTileResolution(value);
    return kCommandOk;
}

template <bool Best>
static int EdgeMeshingCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
    if constexpr (Best)
        Self(object).SetBestEdgeMeshing(value);
    else
        Self(object).SetDraftEdgeMeshing(value);
    return kCommandOk;
}

// Closes the object's block. The token after "end" must be ObjectX; anything else fails before
// PopObject, so the object stays current on the stream.
static int EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    // Ensures a terminator for the strcmp below, even if the token filled the buffer.
    token[sizeof token - 1] = '\0';
    if (std::strcmp(token, "ObjectX") != 0) return kCommandFailed;
    stream.PopObject();
    ObjectX& self = Self(object);
    SceneX* scene = self.GetScene();
    ObjectXStyle* s = self.Style();
    if (scene != nullptr && s != nullptr) {
        // Done at the end of the block, when the style line has been read and the object has its
        // final style. Without a scene or a style there is nothing to resolve.
        for (MaterialStack& stack : s->MaterialStacks(true)) stack.ResolveMaterialNames(*scene);
    }
    return kCommandOk;
}

void ObjectX::RegisterCommands() {
    Object::RegisterCommands();
    // The kind belongs to the style, so the object takes no value from this key, and WriteBody
    // does not write it.
    RegisterCommand("extrusionStyle", &Object::IgnoredTokenCommand);
    RegisterCommand("hardShadingAngle", &::HardShadingAngleCommand);
    // The leading :: picks the free functions of this file over any class member with the same
    // name.
    RegisterCommand("face", &::FaceCommand);
    RegisterCommand("style", &::StyleCommand);
    RegisterCommand("flatPreview", &::FlatnessCommand<kModePreview>);
    RegisterCommand("flatRender", &::FlatnessCommand<kModeRender>);
    RegisterCommand("smoothnessPreview", &::SmoothnessCommand<kModePreview>);
    RegisterCommand("smoothnessRender", &::SmoothnessCommand<kModeRender>);
    RegisterCommand("selected", &::SelectedCommand);
    RegisterCommand("meshingOn", &::MeshingOnCommand);
    RegisterCommand("draftTileResolution", &::TileResolutionCommand<false>);
    RegisterCommand("bestTileResolution", &::TileResolutionCommand<true>);
    RegisterCommand("draftEdgeMeshing", &::EdgeMeshingCommand<false>);
    RegisterCommand("bestEdgeMeshing", &::EdgeMeshingCommand<true>);
    RegisterCommand("mapAutoFit", &Object::IgnoredSwitchCommand);
    RegisterCommand("mapType", &Object::IgnoredTokenCommand);
    // The mapping keys go to the base class's handlers, grouped by the form of their value:
    // switch, token or point. WriteBody above writes none of them.
    for (const char* key : {"mapScale", "mapPosition", "mapRotation"})
        RegisterCommand(key, &Object::IgnoredPointCommand);
    for (const char* key : {"mapRepeatX", "mapRepeatY", "mapMirrorX", "mapMirrorY", "mapProportional"})
        RegisterCommand(key, &Object::IgnoredSwitchCommand);
    RegisterCommand("end", &::EndCommand);
}
