/*
 * Implements a scene object whose geometry is either built from a primitive type and three sizes
 * or held as a custom mesh. Setters store a value and call Rebuild, which packs the current values
 * into settings and hands them to the generator ports; PrimitivePort::Compute turns such settings
 * into a mesh. BindPorts decides by type which dynamics port feeds the object-level ports, so it
 * has to run again after a type change and comes before Rebuild. Text commands at the end read a
 * stored object through the same setters, and WriteBody writes the matching keys.
 */
#include "objects/ObjectP.h"

#include "objects/GeometryCmd.h"

#include "scene/SceneX.h"
#include "foundation/CommandIO.h"
#include "foundation/FilePaths.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstring>

// Indexed by the numeric value of PrimitiveType, from CUSTOM at 0 to GROUP_NULL at 13. WriteBody
// and PrimitiveTypeCommand both rely on this order, so moving an entry changes what stored scenes
// mean.
static constexpr const char* kTypeKeywords[] = {
    "CUSTOM", "SPHERE", "PLANE",    "FLOOR",    "CUBE", "SLAB", "CYLINDER",
    "CONE",   "TORUS",  "PYRAMID3", "PYRAMID4", "DISK", "NULL", "GROUP_NULL",
};
// Indexed by the file type number, 0 to 7. The bounds in FileTypeTag and the loop in
// SetFileTypeByName repeat this length and must follow it.
static constexpr const char* kFileTypeTags[] = {"QVO", "FACT", "C4D", "OBJ", "DXF", "LWO", "3DS", "FBX"};

// ---- Settings and the generator port ------------------------------------------------

bool ObjectP::PrimitiveSettings::Differs(const Settings& other) const {
    // Settings of another class count as different, so the comparison below can rely on both sides
    // having the same fields.
    const auto* o = SameClass<PrimitiveSettings>(other);
    if (o == nullptr) return true;
    // A pending force on either side counts as a change even when the values are equal. Tilings
    // and material mappings are read in Compute but not compared here, so a material change has to
    // arrive through this flag, as AssignMaterial arranges.
    if (force || o->force) return true;
    const PrimitiveMeshParams& a = mesh;
    const PrimitiveMeshParams& b = o->mesh;
    // Sizes and angle are compared exactly, without a tolerance: going from 1.0 to 1.0000001 is a
    // change and asks for a new mesh.
    return a.type != b.type || !(a.primVal1 == b.primVal1) || !(a.primVal2 == b.primVal2) ||
           !(a.primVal3 == b.primVal3) || a.segments != b.segments || a.columns != b.columns ||
           a.rows != b.rows || a.flipV != b.flipV || a.meshType != b.meshType ||
           !(hardShadingAngle == o->hardShadingAngle) || a.faceOn != b.faceOn;
}

// The copy keeps the concrete class, which Differs and Compute both test for, and carries the
// force flag along with the values.
std::unique_ptr<Settings> ObjectP::PrimitiveSettings::Clone() const {
    return std::make_unique<PrimitiveSettings>(*this);
}

// The owner has to be an ObjectP, because Compute casts Owner() back to that type without a check.
ObjectP::PrimitivePort::PrimitivePort(ObjectP& owner, const char* name) : OutputPort(owner, name) {}

// Builds the mesh in three steps: raw primitive, material mappings, then normals. Returns false
// and leaves the mesh alone when the settings are of another class.
bool ObjectP::PrimitivePort::Compute(Settings* settings) {
    auto* primitive = dynamic_cast<PrimitiveSettings*>(settings);
    if (primitive == nullptr) return false;
    auto& object = static_cast<ObjectP&>(Owner());
    // One bit for each part whose tiling lookup succeeds: parts 0 and 2 give 1 | 4 = 5. The tile
    // counts themselves are not used here. The mask has 32 bits, so kMaxMaterialParts must not
    // exceed 32.
    uint32_t uvpParts = 0;
    for (int32_t part = 0; part < kMaxMaterialParts; ++part) {
        int32_t tilesX = 1;
        int32_t tilesY = 1;
        if (object.PartTiling(part, tilesX, tilesY, false)) uvpParts |= 1u << part;
    }
    BuildPrimitiveMesh(mesh, primitive->mesh, uvpParts);
    // Works on the finished primitive, so it has to follow BuildPrimitiveMesh, which fills the
    // mesh.
    object.ApplyMaterialMappings(mesh);
    // A negative angle skips this step and keeps the normals the mesh already has; an angle of 0
    // still runs it.
    if (primitive->hardShadingAngle >= 0.0) BuildNormals(mesh, primitive->hardShadingAngle);
    // Rebuild has copied this flag into the settings of both primitive ports, so the first port to
    // compute can clear it on the object without taking the request away from the other.
    object.ClearFlags(kUpdateForceMesh);
    primitive->force = false;
    return true;
}

// ---- Construction --------------------------------------------------------------------

ObjectP::ObjectP(SceneX& scene, const char* name) : Object(scene, name) {
    // SetUpNew must come first: it adds the named ports that BindPorts then looks up.
    SetUpNew(name);
    GetLocalTransform().SetTransformOrder("trs");
    BindPorts();
    Rebuild();
}

ObjectP::ObjectP(SceneX& scene, const char* name, const PackedObjDB& mesh) : Object(scene, name) {
    SetUpNew(name);
    // The mesh goes into the custom port and its dynamics port alike, so the dynamics mesh is not
    // empty when Rebuild tests its vertex count to decide on a forced refresh.
    customGeometry.mesh.Assign(mesh);
    customGeometryDyn.Mesh().Assign(mesh);
    customGeometry.TakeNewStamp();
    GetLocalTransform().SetTransformOrder("tsr");
    BindPorts();
    Rebuild();
}

// The values of a new object: a CUSTOM object whose one front stack holds the scene's
// default material, stored and applied, with no crease angle.
void ObjectP::SetUpNew(const char* name) {
    // Adds the ports before anything else and, for the first object, fills the command table.
    SetUpPorts();
    SetOrigName(name);
    SceneX* scene = GetScene();
    assert(scene != nullptr && "a new object belongs to a scene");
    stacks.AddDefaultFrontStack(*scene);
    Object::SetHardShadingAngle(kAngleNotSet, false);
    // Clearing every bit first leaves kUpdateNewObject as the whole update state of a new object.
    ClearFlags(~0u);
    AddFlags(kUpdateNewObject);
}

// A copy under a given name takes over all meshes, the generated ones included, and starts with
// the "tsr" order.
ObjectP::ObjectP(SceneX& scene, const char* name, const ObjectP& source) : Object(scene, name, source) {
    SetUpCopy(source, false, "tsr");
}

// copyMode matters to the base class alone. Here just the custom meshes are copied; the primitive
// meshes are left to be generated from the copied type and sizes.
ObjectP::ObjectP(SceneX& scene, const ObjectP& source, int32_t copyMode) : Object(scene, source, copyMode) {
    SetUpCopy(source, true, "trs");
}

ObjectP::~ObjectP() = default;

// The body both copying constructors share; they differ in which meshes are copied and in
// the transform order the copy starts with.
void ObjectP::SetUpCopy(const ObjectP& source, bool customOnly, const char* transformOrder) {
    // The copy gets ports of its own, which must exist before meshes are copied into them and
    // links are bound.
    SetUpPorts();
    CopyValuesFrom(source);
    CopyStacksFrom(source);
    // The grid given to SetPlaneGrid is not carried into a new copy, whereas AssignFrom and
    // AssignFromScene do take it over. That is why it is kept out of CopyValuesFrom.
    planeColumns = 0;
    planeRows = 0;
    CopyMeshesFrom(source, customOnly);
    GetLocalTransform().SetTransformOrder(transformOrder);
    BindPorts();
    Rebuild();
}

// Registers the ports under the names BindPorts uses for its lookups; the strings in both places
// have to agree.
void ObjectP::SetUpPorts() {
    SetObjectType(kTypeP);
    AddNamedPort(&previewPrimitive, "PreviewPrimitive");
    AddNamedPort(&renderPrimitive, "RenderPrimitive");
    AddNamedPort(&customGeometry, "CustomGeometry");
    AddNamedPort(&previewPrimitiveDyn, "PreviewPrimitiveDyn");
    AddNamedPort(&renderPrimitiveDyn, "RenderPrimitiveDyn");
    AddNamedPort(&customGeometryDyn, "CustomGeometryDyn");
    AddNamedPort(&previewElementInterp, "PreviewElementInterp");
    AddNamedPort(&renderElementInterp, "RenderElementInterp");
    // The table is shared by all objects of this class, so the first one constructed fills it and
    // later ones find it filled.
    if (CommandTable()->Count() == 0) RegisterCommands();
}

// The values the copy constructors take over; the update flags are the source's plus the
// three that make every port recompute.
void ObjectP::CopyValuesFrom(const ObjectP& source) {
    filename = source.filename;
    fileType = source.fileType;
    // Copies the whole fixed-size buffer, terminator included; SetOrigName guarantees that there
    // is one.
    std::memcpy(origName, source.origName, sizeof origName);
    primitiveType = source.primitiveType;
    primVal1 = source.primVal1;
    primVal2 = source.primVal2;
    primVal3 = source.primVal3;
    meshType = source.meshType;
    nullType = source.nullType;
    faceOn = source.faceOn;
    ClearFlags(~0u);
    AddFlags(source.UpdateFlags() | kUpdateNewObject);
}

// Both scenes are passed on because source and copy may belong to different ones, while stacks
// refer to materials by name.
void ObjectP::CopyStacksFrom(const ObjectP& source) { stacks.CopyFrom(source.stacks, GetScene(), source.GetScene()); }

void ObjectP::AssignFrom(const ObjectP& source) {
    // Not just a shortcut: CopyValuesFrom clears this object's flags before it reads the source's,
    // so assigning an object to itself would lose them.
    if (&source == this) return;
    CopyFrom(source);
    CopyValuesFrom(source);
    CopyStacksFrom(source);
    planeColumns = source.planeColumns;
    planeRows = source.planeRows;
    CopyMeshesFrom(source, false);
    // A reader left over from an unfinished "GeometryCmd" block belongs to the mesh that was just
    // replaced, so it is dropped.
    customGeometry.pendingGeometryCmd.reset();
    BindPorts();
    Rebuild();
}

// Same steps as AssignFrom, except that the generated primitive meshes are not copied. They follow
// from the type and sizes once the ports compute again.
void ObjectP::AssignFromScene(const ObjectP& source) {
    if (&source == this) return;
    CopyFrom(source);
    CopyValuesFrom(source);
    CopyStacksFrom(source);
    planeColumns = source.planeColumns;
    planeRows = source.planeRows;
    CopyMeshesFrom(source, true);
    customGeometry.pendingGeometryCmd.reset();
    BindPorts();
    Rebuild();
}

// The copied meshes were written in place: their ports take new stamps so that every
// consumer recomputes from them. The first-seen texture coordinates are not carried; the
// copy takes them from its copied mesh at its next `Rebuild`.
static void CopyDynMesh(Object::ObjectDynPort& to, const Object::ObjectDynPort& from) {
    // A source port without a mesh of its own empties the target, so no geometry from before the
    // copy stays behind.
    const PackedObjDB* mesh = from.OwnMesh();
    to.Mesh().Assign(mesh != nullptr ? *mesh : PackedObjDB());
}

void ObjectP::CopyMeshesFrom(const ObjectP& source, bool customOnly) {
    customGeometry.mesh.Assign(source.customGeometry.mesh);
    CopyDynMesh(customGeometryDyn, source.customGeometryDyn);
    customGeometry.TakeNewStamp();
    // A custom mesh cannot be derived from other values and is copied in each case. The primitive
    // meshes can be generated again, so copying them merely spares that work.
    if (customOnly) return;
    previewPrimitive.mesh.Assign(source.previewPrimitive.mesh);
    renderPrimitive.mesh.Assign(source.renderPrimitive.mesh);
    CopyDynMesh(previewPrimitiveDyn, source.previewPrimitiveDyn);
    CopyDynMesh(renderPrimitiveDyn, source.renderPrimitiveDyn);
}

// Takes the source's meshes, update flags and crease angle, but leaves this object's type, sizes
// and material stacks as they are. Despite the name, the primitive meshes come along too.
void ObjectP::CopyCustomMeshFrom(const ObjectP& source) {
    if (&source == this) return;
    // The flags are cleared before the source's are read, which is correct only because the source
    // is known to be another object here.
    ClearFlags(~0u);
    AddFlags(source.UpdateFlags() | kUpdateMeshBounds);
    CopyMeshesFrom(source, false);
    customGeometry.pendingGeometryCmd.reset();
    // A crease angle set on the source wins. If the source has none, the object's own angle is
    // applied again, now for the copied mesh.
    const double angle = source.HardShadingAngle() != kAngleNotSet ? source.HardShadingAngle() : HardShadingAngle();
    SetHardShadingAngle(angle, true);
    BindPorts();
    Rebuild();
}

// Copies against the usual direction, from the dynamics port back to the custom mesh that feeds
// it. The new stamp tells consumers that the mesh was changed in place.
void ObjectP::CommitImportedMesh() {
    customGeometry.mesh.Assign(customGeometryDyn.Mesh());
    customGeometry.TakeNewStamp();
}

// ---- Creators ------------------------------------------------------------------------

static ObjectP* CreatePrimitive(SceneX& scene, const char* name, PrimitiveType type, double v1, double v2,
                                double v3) {
    auto* object = new ObjectP(scene, name);  // the scene owns its members
    // The type is set before the sizes so that StorePrimVal applies the right coupling. A cylinder
    // of radius 2 and height 5 becomes (2, 5, 2), and a sphere of radius 3 becomes (3, 3, 3).
    object->SetPrimitiveType(type);
    object->SetPrimVal1(v1);
    object->SetPrimVal2(v2);
    object->SetPrimVal3(v3);
    object->BindPorts();
    object->Rebuild();
    return object;
}

ObjectP* CreateSpherePrimitive(SceneX& scene, const char* name, double radius) {
    return CreatePrimitive(scene, name, PrimitiveType::Sphere, radius, radius, radius);
}

ObjectP* CreateCylinderPrimitive(SceneX& scene, const char* name, double radius, double height) {
    return CreatePrimitive(scene, name, PrimitiveType::Cylinder, radius, height, radius);
}

ObjectP* CreateConePrimitive(SceneX& scene, const char* name, double radius, double height) {
    return CreatePrimitive(scene, name, PrimitiveType::Cone, radius, height, radius);
}

ObjectP* CreateCubePrimitive(SceneX& scene, const char* name, double width, double height, double depth) {
    return CreatePrimitive(scene, name, PrimitiveType::Cube, width, height, depth);
}

ObjectP* CreatePlanePrimitive(SceneX& scene, const char* name, double width, double height,
                              int32_t meshType) {
    ObjectP* object = CreatePrimitive(scene, name, PrimitiveType::Plane, width, height, width);
    // Comes after creation because CreatePrimitive takes no mesh type; the setter rebuilds, so the
    // ports receive the settings again with the new value.
    object->SetMeshType(meshType);
    return object;
}

ObjectP* CreateFloorPrimitive(SceneX& scene, const char* name, double width, double depth, int32_t meshType) {
    ObjectP* object = CreatePrimitive(scene, name, PrimitiveType::Floor, width, depth, width);
    object->SetMeshType(meshType);
    return object;
}

ObjectP* CreateNullPrimitive(SceneX& scene, const char* name, int32_t n) {
    // An n of 1 makes a GROUP_NULL and any other n a NULL. The number is stored as the null type
    // in both cases, but WriteBody writes a nullType line for a GROUP_NULL alone.
    ObjectP* object =
        CreatePrimitive(scene, name, n == 1 ? PrimitiveType::GroupNull : PrimitiveType::Null, 0.0, 0.0, 0.0);
    object->SetNullType(n);
    return object;
}

bool IsNullObject(const SceneMember* member) {
    // The cast gives null for a null member as well as for one of another class, so callers may
    // pass either.
    const auto* object = dynamic_cast<const ObjectP*>(member);
    if (object == nullptr || object->ObjectType() != Object::kTypeP) return false;
    return object->PrimitiveType() == PrimitiveType::Null ||
           object->PrimitiveType() == PrimitiveType::GroupNull;
}

bool IsTextObjectMember(const SceneMember* member) {
    // IsNullObject has to stay on the left: it has proved the class by the time the unchecked cast
    // runs.
    return IsNullObject(member) && static_cast<const ObjectP*>(member)->NullType() == ObjectP::kNullTextBlock;
}

bool ObjectP::IsNullPrimitive() const { return IsNullObject(this); }

bool ObjectP::IsTextBlockNull() const { return IsTextObjectMember(this); }

// ---- Values ----------------------------------------------------------------------------

const char* ObjectP::PrimitiveTypeKeyword(::PrimitiveType type) {
    const auto value = int32_t(type);
    // Any value outside the named primitives falls back to "CUSTOM". The limit 13 is the last
    // index of kTypeKeywords.
    if (value < 1 || value > 13) return kTypeKeywords[0];
    return kTypeKeywords[value];
}

const char* ObjectP::FileTypeTag(int32_t type) {
    if (type < 0 || type > 7) return "Unknown";
    return kFileTypeTags[type];
}

void ObjectP::SetFileTypeByName(const char* tag) {
    // Serves as the result for a null tag, for "QVO" and for any tag not in the table, which is
    // why the loop below starts at 1.
    fileType = kFileTypeQvo;
    if (tag == nullptr) return;
    // "Unknown" is what every new primitive writes: reading it as the objects-file type
    // would change the object on each save and load.
    if (std::strcmp(tag, "Unknown") == 0) {
        fileType = kFileTypeUnknown;
        return;
    }
    for (int32_t i = 1; i < 8; ++i) {
        if (std::strcmp(tag, kFileTypeTags[i]) == 0) fileType = i;
    }
}

void ObjectP::SetFileName(const char* path) { CopyPathForwardSlashes(filename, path != nullptr ? path : ""); }

void ObjectP::SetOrigName(const char* name) {
    // Cuts a name that is too long and still terminates it; null is stored as an empty name.
    std::snprintf(origName, sizeof origName, "%s", name != nullptr ? name : "");
}

// Maps flatness, where a small value means fine, to smoothness, where a large value means fine.
// The curve has three pieces and jumps at 1: just below it gives about 15, and 1 itself gives 10.
double ObjectP::FlatnessToSmoothness(double flatness, bool render) {
    const double fallback = render ? 50.0 : 20.0;
    if (!std::isfinite(flatness)) return fallback;
    double smoothness = 0.0;
    if (flatness >= 5.0) {
        // Falls in a straight line: 5 gives about 5.56, 7.3 gives about 3 and 10 gives 0. Beyond
        // 10 the result is negative and the fallback below takes over.
        smoothness = (10.0 - flatness) * 1.1111111;
    } else if (flatness >= 1.0) {
        smoothness = 10.0;
    } else {
        // Grows with the reciprocal: 0.5 gives 1 and so about 17.2, 0.1 gives 9 and so about 35.
        const float inverse = 1.0f / float(flatness) - 1.0f;
        smoothness = double(inverse) * 2.222222 + 15.0;
    }
    // This test must precede the finite check, so that negative infinity gives the fallback and
    // not the finest segment count. A flatness of 12 gives about -2.2 and ends here.
    if (smoothness < 0.0) return fallback;
    // A flatness of 0 (or one too small for a float) asks for infinite smoothness: give the
    // finest segment count instead, a value that can be written and read back.
    if (!std::isfinite(smoothness)) return double(kMaxPrimitiveSegments);
    return smoothness;
}

void ObjectP::SetPrimitiveType(::PrimitiveType type) {
    primitiveType = type;
    // Links are re-targeted before Rebuild because the new type may need the other dynamics port.
    // The sizes stay as they are; coupling them to the new type is left to ReapplyPrimValCoupling
    // or the next size setter.
    BindPorts();
    Rebuild();
}

// Stores one size value and applies the coupling of the type: a sphere's three radii stay
// equal to primVal1, and the depth of a cylinder, cone or pyramid stays equal to its width.
void ObjectP::StorePrimVal(int index, double value) {
    // The index must be 0, 1 or 2 and is not checked. The value is stored first and may then be
    // overwritten: on a sphere of radius 3, storing 7 at index 1 still ends as (3, 3, 3).
    double* values[3] = {&primVal1, &primVal2, &primVal3};
    *values[index] = value;
    switch (primitiveType) {
        case ::PrimitiveType::Sphere:
            primVal2 = primVal1;
            primVal3 = primVal1;
            break;
        case ::PrimitiveType::Cylinder:
        case ::PrimitiveType::Cone:
        case ::PrimitiveType::Pyramid3:
        case ::PrimitiveType::Pyramid4:
            primVal3 = primVal1;
            break;
        default:
            break;
    }
}

void ObjectP::SetPrimVal1(double value) {
    StorePrimVal(0, value);
    Rebuild();
}

void ObjectP::SetPrimVal2(double value) {
    StorePrimVal(1, value);
    Rebuild();
}

void ObjectP::SetPrimVal3(double value) {
    StorePrimVal(2, value);
    Rebuild();
}

void ObjectP::ReapplyPrimValCoupling() {
    switch (primitiveType) {
        case ::PrimitiveType::Sphere:
        case ::PrimitiveType::Cylinder:
        case ::PrimitiveType::Cone:
        case ::PrimitiveType::Pyramid3:
        case ::PrimitiveType::Pyramid4:
            // Storing primVal1 onto itself changes nothing there but runs the coupling. A cube of
            // (1, 2, 3) turned into a cone becomes (1, 2, 1).
            StorePrimVal(0, primVal1);
            Rebuild();
            break;
        default:
            break;
    }
}

void ObjectP::SetFaceOn(int i, bool on) {
    // An index outside 0 to 5 changes no face, though Rebuild still runs; FaceOn reports such an
    // index as on.
    if (i >= 0 && i < 6) faceOn[size_t(i)] = on ? 1 : 0;
    Rebuild();
}

bool ObjectP::FaceOn(int i) const {
    if (i < 0 || i >= 6) return true;
    return faceOn[size_t(i)] != 0;
}

void ObjectP::SetMeshType(int32_t value) {
    meshType = value;
    Rebuild();
}

void ObjectP::SetNullType(int32_t value) {
    nullType = value;
    Rebuild();
}

void ObjectP::SetPlaneGrid(int32_t columns, int32_t rows) {
    planeColumns = columns;
    planeRows = rows;
    Rebuild();
}

// ---- Ports -------------------------------------------------------------------------------

// The links are looked up again on every call, so a change between primitive and CUSTOM
// re-targets the object ports at once. The Preview2D ports stay unbound: every mode-2
// request is answered by the Preview or Render chain through `QualityForMode`.
void ObjectP::BindPorts() {
    // First link of each chain: generator port to its own dynamics port. These three do not depend
    // on the type.
    previewPrimitiveDyn.geometryInput.Resolve(*this, "PreviewPrimitive");
    renderPrimitiveDyn.geometryInput.Resolve(*this, "RenderPrimitive");
    customGeometryDyn.geometryInput.Resolve(*this, "CustomGeometry");
    // A custom object has one mesh for both levels, so preview and render consumers read the same
    // dynamics port.
    const bool custom = primitiveType == ::PrimitiveType::Custom;
    const char* preview = custom ? "CustomGeometryDyn" : "PreviewPrimitiveDyn";
    const char* render = custom ? "CustomGeometryDyn" : "RenderPrimitiveDyn";
    BindLevelInputs(kModePreview, preview);
    previewElementInterp.geometryInput.Resolve(*this, preview);
    BindLevelInputs(kModeRender, render);
    renderElementInterp.geometryInput.Resolve(*this, render);
    // The interpolation ports also need world-space data of their own level. These names are not
    // among the ports SetUpPorts adds.
    previewElementInterp.worldVerticesInput.Resolve(*this, "PreviewWorldVertex");
    previewElementInterp.worldNormalsInput.Resolve(*this, "PreviewWorldNormal");
    previewElementInterp.gradientsInput.Resolve(*this, "PreviewGradients");
    renderElementInterp.worldVerticesInput.Resolve(*this, "RenderWorldVertex");
    renderElementInterp.worldNormalsInput.Resolve(*this, "RenderWorldNormal");
    renderElementInterp.gradientsInput.Resolve(*this, "RenderGradients");
}

// Hands the current values to the ports and builds no primitive mesh itself; that is the work of
// PrimitivePort::Compute. Every setter here that changes a value the mesh depends on has to end in
// this call.
void ObjectP::Rebuild() {
    ObjectDynSettings dynamics;
    dynamics.displacementImage = DisplacementImage();
    dynamics.warpMatrix = WarpMatrix();
    dynamics.warps = Warps();
    // The same settings object serves three ports, so the flag has to be off for the two primitive
    // ports before it is switched on for the custom one.
    dynamics.restoreSource = false;
    previewPrimitiveDyn.SetSettings(dynamics);
    renderPrimitiveDyn.SetSettings(dynamics);
    // An imported mesh is written into the custom dynamics port; with the restore flag
    // that port copies it back into the emptied custom mesh.
    dynamics.restoreSource = true;
    customGeometryDyn.SetSettings(dynamics);
    if (primitiveType == ::PrimitiveType::Custom) {
        CustomGeometrySettings custom;
        // An empty dynamics mesh forces a refresh even without the flag, so that the custom port
        // is not skipped while nothing has come through yet.
        custom.force = HasUpdateFlags(kUpdateForceMesh) || customGeometryDyn.Mesh().VertexCount() == 0;
        // Has to run before the test below, which checks whether there are first-seen coordinates
        // to start from.
        customGeometry.CaptureBaseTexCoords();
        // A geometric mapping computes texture coordinates from positions that may have
        // changed: refresh whenever first-seen coordinates are there to start from.
        if (!customGeometry.baseTexCoords.IsEmpty() && UsesGeometricMapping()) custom.force = true;
        custom.hardShadingAngle = HardShadingAngle();
        customGeometry.SetSettings(custom);
        // Ends here for a custom object, so the primitive ports keep the settings they last had.
        return;
    }

    PrimitiveSettings settings;
    // Must be read before either port computes, because Compute clears the flag on the object.
    settings.force = HasUpdateFlags(kUpdateForceMesh);
    settings.mesh.type = primitiveType;
    settings.mesh.primVal1 = primVal1;
    settings.mesh.primVal2 = primVal2;
    settings.mesh.primVal3 = primVal3;
    settings.mesh.segments = PrimitiveSegmentsFromSmoothness(Smoothness(QualityForMode(kModePreview)));
    settings.mesh.columns = planeColumns;
    settings.mesh.rows = planeRows;
    settings.mesh.flipV = PrimitiveOption();
    settings.mesh.meshType = meshType;
    settings.mesh.faceOn = faceOn;
    settings.hardShadingAngle = HardShadingAngle();
    previewPrimitive.SetSettings(settings);
    // Render settings differ from the preview ones in the segment count alone, so both levels
    // share type, sizes, faces and angle.
    settings.mesh.segments = PrimitiveSegmentsFromSmoothness(Smoothness(QualityForMode(kModeRender)));
    renderPrimitive.SetSettings(settings);
}

int ObjectP::QualityForMode(int mode) const {
    // A custom object has a single level, so each mode is answered as preview; for a primitive the
    // mode passes through unchanged.
    return primitiveType == ::PrimitiveType::Custom ? kModePreview : mode;
}

void ObjectP::PushWorldSettings(int mode) {
    WorldCoordinateSettings world;
    world.worldMatrix = GetWorldMatrix();
    world.hardShadingAngle = HardShadingAngle();
    ElementInterpPort& port = QualityForMode(mode) != kModePreview ? renderElementInterp : previewElementInterp;
    // Remembered for SetUpShadingSample, which reads it for each hit. This call therefore has to
    // come before shading, and the last mode pushed decides which level is sampled.
    currentElementInterp = port.PushWorldSettings(world);
}

int ObjectP::SetUpShadingSample(ElementHit& hit, ElementShadingSample& sample) {
    const bool back = hit.backFacing != 0;
    // This local hides the member of the same name: it holds the applied stacks for the side that
    // was hit.
    MaterialStackArray* stacks = AppliedMaterialStacks(!back);
    // A back-facing hit on an object without back stacks is shaded with the front ones.
    if (back && stacks->IsEmpty()) stacks = AppliedMaterialStacks(true);
    MaterialStack* stack = nullptr;
    if (!stacks->IsEmpty()) {
        // The part is looked up by the side that was hit, even if the front stacks stand in for
        // missing back ones. A part of -1 or one past the last stack leaves the sample without a
        // material.
        const int32_t part = ElementPart(hit.element, !back, kModeRender);
        if (part >= 0 && part < stacks->Count()) stack = &(*stacks)[part];
    }
    // The hit's needs word comes filled from the caller: the stack has no way yet to ask
    // its materials' shaders what they read.
    sample.materialStack = stack;
    // Without an earlier PushWorldSettings there is nothing to interpolate. The sample then gets
    // its object, side, needs and stack, and -1 tells the caller that the rest was not filled.
    if (currentElementInterp == nullptr) {
        sample.object = this;
        sample.backFacing = back ? 1 : 0;
        sample.needs = hit.renderNeeds;
        return -1;
    }
    return FillElementShadingSample(*currentElementInterp, hit, sample);
}

Object::ObjectDynPort* ObjectP::DynPortFor(int mode) {
    if (primitiveType == ::PrimitiveType::Custom) return &customGeometryDyn;
    return QualityForMode(mode) != kModePreview ? &renderPrimitiveDyn : &previewPrimitiveDyn;
}

Object::ObjectDynPort* ObjectP::DynPortForMode(bool render) {
    if (primitiveType == ::PrimitiveType::Custom) return &customGeometryDyn;
    return render ? &renderPrimitiveDyn : &previewPrimitiveDyn;
}

PackedObjDB* ObjectP::MeshForMode(int mode, uint32_t* outStamp) {
    // Null objects have no geometry. In this case outStamp is not written, so the caller must not
    // read it without checking the mesh.
    if (primitiveType == ::PrimitiveType::Null || primitiveType == ::PrimitiveType::GroupNull) return nullptr;
    ObjectDynPort* port = DynPortFor(mode);
    if (port == nullptr) return nullptr;
    auto* mesh = port->GetAs<PackedObjDB>();
    // Read after GetAs, because asking for the mesh may recompute it and the stamp has to belong
    // to the mesh returned.
    if (outStamp != nullptr) *outStamp = port->Stamp();
    return mesh;
}

bool ObjectP::IsStale(int mode) {
    // A custom mesh is refreshed in place and never waits for a rebuild.
    if (primitiveType == ::PrimitiveType::Custom) return false;
    // Asks the port for its state without fetching, so the test itself starts no computation;
    // Refresh does the fetching.
    ObjectDynPort* port = DynPortFor(mode);
    return port != nullptr && !port->IsUpToDate();
}

int ObjectP::Refresh(int mode) {
    if (ObjectDynPort* port = DynPortFor(mode); port != nullptr) port->Get();
    return 0;
}

BoundingBox* ObjectP::PortBoundsForMode(int mode) {
    // Any mode other than kModeRender is answered with the preview bounds.
    BoundsPort& port = BoundsPortFor(QualityForMode(mode) == kModeRender ? kModeRender : kModePreview);
    return port.GetAs<BoundingBox>();
}

BoundingBox& ObjectP::GetLocalBounds(BoundingBox& out, int mode) {
    if (const BoundingBox* box = PortBoundsForMode(mode); box != nullptr) {
        out = *box;
        return out;
    }
    // Without a box the result shrinks to the object's translation: at (1, 2, 3) it is 1,1, 2,2,
    // 3,3. Callers thus get a usable box of zero size.
    const Point3& at = GetLocalTransform().GetTranslate();
    out = BoundingBox{at.x, at.x, at.y, at.y, at.z, at.z};
    return out;
}

Object::Gradients* ObjectP::GradientsForMode(int mode) {
    return GradientsPortFor(QualityForMode(mode) != kModePreview ? kModeRender : kModePreview)
        .GetAs<Gradients>();
}

int32_t ObjectP::ElementPart(int32_t element, bool frontSet, int mode) {
    ObjectDynPort* port = DynPortFor(mode);
    if (port == nullptr) return -1;
    // Reads the result the port holds now and does not ask for a new one, so the element index has
    // to refer to the mesh last computed. An element without a face gives -1.
    const PackedFace* face = static_cast<const PackedObjDB*>(port->Result())->FaceAt(element);
    if (face == nullptr) return -1;
    return frontSet ? face->part : face->basePart;
}

PackedObjDB* ObjectP::SetHardShadingAngle(double degrees, bool rebuildNormals) {
    Object::SetHardShadingAngle(degrees, rebuildNormals);
    // Fetches the preview mesh after the angle has been set, which can make the port compute; for
    // null objects the return value is nullptr.
    return MeshForMode(kModePreview);
}

bool ObjectP::HasAllFaces() const {
    // Looks at the first count switches, since each type uses its own number of them. A cylinder
    // has 3, so switching off the fourth leaves it complete.
    auto allOn = [this](int count) {
        for (int i = 0; i < count; ++i) {
            if (faceOn[size_t(i)] == 0) return false;
        }
        return true;
    };
    switch (primitiveType) {
        case ::PrimitiveType::Cube:
        case ::PrimitiveType::Slab:
            return allOn(6);
        case ::PrimitiveType::Cylinder:
            return allOn(3);
        case ::PrimitiveType::Cone:
            return allOn(2);
        case ::PrimitiveType::Pyramid3:
            return allOn(4);
        case ::PrimitiveType::Pyramid4:
            return allOn(5);
        default:
            return true;
    }
}

int ObjectP::SetName(const char* name) {
    const int result = Object::SetName(name);
    if (primitiveType != ::PrimitiveType::Null && primitiveType != ::PrimitiveType::GroupNull) return result;
    if (nullType != kNullTextBlock) return result;
    // The group null of a text block: its character objects are named after it.
    for (int32_t i = 0; i < GetChildRefs().Count(); ++i) {
        // Children that are not Objects are passed over.
        if (auto* child = dynamic_cast<Object*>(GetChild(i)); child != nullptr)
            child->RenameTextCharacter(name);
    }
    return result;
}

// ---- Material stacks -----------------------------------------------------------------------

void ObjectP::MarkChanged() {
    SetChanged(true);
    stacks.RefreshMaterials();
}

void ObjectP::AssignMaterial(int32_t part, const char* materialName, bool front) {
    SceneX* scene = GetScene();
    // A missing scene, a null name or an unknown material leaves the stacks untouched; the rebuild
    // below runs all the same.
    SceneMember* material = scene != nullptr && materialName != nullptr
                                ? scene->FindMemberOfKind(kKindMaterial, materialName)
                                : nullptr;
    if (material != nullptr) {
        MaterialStack* stack = MaterialStackAt(part, front);
        if (stack != nullptr) {
            // An existing stack has just its first entry replaced, so further layers stay.
            stack->SetMaterialAt(0, material->GetNameRef());
        } else {
            const MaterialStack single = MakeSingleMaterialStack(*material);
            SetMaterialStackAt(part, &single, front);
            // Looked up again because the part may still have no stack; the applied set is updated
            // only from one that is really stored.
            stack = MaterialStackAt(part, front);
        }
        if (stack != nullptr) SetAppliedMaterialStackAt(part, stack, front);
    }
    // The primitive settings do not include materials, so without this flag they would compare
    // equal and the mesh would keep its old mappings.
    AddFlags(kUpdateForceMesh);
    BindPorts();
    Rebuild();
    if (!HasStateFlags(kStateIsFragment)) SetHardShadingAngle(HardShadingAngle(), true);
}

void ObjectP::ResetMaterials() {
    // Goes through AssignMaterial, so entries after the first in each stack survive, and nothing
    // is replaced if the scene lacks the default material.
    for (int32_t i = 0; i < stacks.Stored(true).Count(); ++i) AssignMaterial(i, kDefaultMaterialName, true);
    for (int32_t i = 0; i < stacks.Stored(false).Count(); ++i) AssignMaterial(i, kDefaultMaterialName, false);
}

void ObjectP::CollectMaterialNames(NameRefArray& out, bool front) const {
    stacks.CollectMaterialNames(out, front);
}

bool ObjectP::SameMaterials(int aspect, const Object& other) const {
    // Answers for aspect 1 between two objects of this type; any other question is reported as not
    // the same.
    if (other.ObjectType() != kTypeP || aspect != 1) return false;
    const auto* primitive = dynamic_cast<const ObjectP*>(&other);
    if (primitive == nullptr) return false;
    return stacks.SameStored(primitive->stacks);
}

MaterialStack* ObjectP::MaterialStackForElement(int32_t element, bool front, int mode) {
    if (stacks.Stored(front).IsEmpty()) return nullptr;
    return stacks.StoredForPart(ElementPart(element, front, QualityForMode(mode)), front);
}

// ---- Stored form ---------------------------------------------------------------------------

int ObjectP::WriteBody(CommandIO& stream) {
    // The first error is kept: a failure in the base part is not replaced by a later one, and
    // writing goes on after it. Line results are merged with |= and become -1 if any is non-zero.
    int result = Object::WriteBody(stream);
    int lines = 0;
    lines |= scenetext::PrintQuoted(stream, "filename", filename.CStr());
    lines |= stream.PrintLine("fileType \"%s\"\n", FileTypeTag(fileType));
    lines |= scenetext::PrintQuoted(stream, "origName", origName);
    lines |= stream.PrintLine("selected %d\n", IsSelected() ? 1 : 0);
    // Written ahead of the sizes so that, on reading, the type is known when the size commands
    // apply its coupling.
    lines |= stream.PrintLine("primitiveType %s\n", PrimitiveTypeKeyword(primitiveType));
    if (primitiveType == ::PrimitiveType::GroupNull && (nullType == kNull3D || nullType == kNullTextBlock)) {
        lines |= stream.PrintLine("nullType %s\n", nullType == kNull3D ? "3D" : "TEXTBLOCK");
    }
    // %f keeps six decimals, so 0.1234567 is stored as 0.123457.
    lines |= stream.PrintLine("primVal1 %f\n", primVal1);
    lines |= stream.PrintLine("primVal2 %f\n", primVal2);
    lines |= stream.PrintLine("primVal3 %f\n", primVal3);
    for (int i = 0; i < 6; ++i) {
        char key[16];
        // Keys count from 1 and the array from 0: index 0 is written as faceOn1, which matches the
        // registered commands.
        std::snprintf(key, sizeof key, "faceOn%d", i + 1);
        lines |= stream.PrintLine("%s %d\n", key, faceOn[size_t(i)] != 0 ? 1 : 0);
    }
    lines |= stream.PrintLine("smoothnessPreview %f\n", Smoothness(kModePreview));
    lines |= stream.PrintLine("smoothnessRender %f\n", Smoothness(kModeRender));
    if (lines != 0 && result == 0) result = -1;
    result = stacks.WriteFrontBlocks(stream, result);
    // Only a custom object needs its mesh stored; a primitive is generated again from the values
    // above.
    if (primitiveType == ::PrimitiveType::Custom) {
        const int meshResult = customGeometry.WriteMeshBlock(stream);
        if (meshResult != 0 && result == 0) result = meshResult;
    }
    return result;
}

NameTable* ObjectP::CommandTable() const {
    // Created on the first call and then shared by all objects of this class; SetUpPorts relies on
    // it starting empty.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

static ObjectP& Self(CommandEnabler& object) { return static_cast<ObjectP&>(object); }

using scenetext::ReadFiniteDouble;

// A "GeometryCmd" block builds the custom mesh in place; its reader stays with the mesh
// port until this object's block ends.
static int BeginCommand(CommandIO& stream, CommandEnabler& object) {
    char className[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(className, sizeof className) != kCommandOk) return kCommandFailed;
    className[sizeof className - 1] = '\0';
    if (std::strcmp(className, "GeometryCmd") == 0) return Self(object).CustomGeometry().BeginGeometryBlock(stream);
    if (std::strcmp(className, "MaterialStack") == 0) return Self(object).BeginMaterialStackBlock(stream);
    // Skipping the unknown block puts the stream behind it, so its inner lines are not taken for
    // this object's commands.
    stream.SkipBlock();
    return kCommandFailed;
}

static int EndCommand(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // The class name after "end" must be this one; on a mismatch nothing is popped and the object
    // is left as it is.
    if (std::strcmp(token, "ObjectP") != 0) return kCommandFailed;
    stream.PopObject();
    ObjectP& self = Self(object);
    // The block's end order matters: the mesh reader is finished first, then front stack names are
    // resolved, and Rebuild sees both results.
    self.CustomGeometry().EndGeometryBlock();
    if (SceneX* scene = self.GetScene(); scene != nullptr) {
        for (MaterialStack& stack : *self.MaterialStacks(true)) stack.ResolveMaterialNames(*scene);
    }
    self.Rebuild();
    return kCommandOk;
}

static int SelectedCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    ObjectP& self = Self(object);
    // A value of 0 does not deselect; it just adds nothing to the selection.
    if (value != 0 && self.GetScene() != nullptr) self.GetScene()->AddToSelection(&self, false, false, false);
    return kCommandOk;
}

// "material" and "backMaterial" of older scenes: a part and a material name. A material
// the scene holds becomes the part's whole stack.
template <bool Front>
static int MaterialCommand(CommandIO& stream, CommandEnabler& object) {
    int part = 0;
    char name[SceneMember::kNameSize] = {};
    if (stream.ReadSwitch(&part) != kCommandOk) return kCommandFailed;
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[sizeof name - 1] = '\0';
    ObjectP& self = Self(object);
    SceneX* scene = self.GetScene();
    // Comes before AssignMaterial, which looks the material up by the name as it stands in the
    // buffer.
    if (scene != nullptr)
        ResolveReferenceName(scene->GetNameTable(), name, KindBit(kKindMaterial));
    else
        SanitiseMemberName(name);
    // On an existing stack this replaces the first entry only, so the steps below put a
    // single-material stack over the whole entry. The range check covers a part for which no stack
    // was stored.
    self.AssignMaterial(part, name, Front);
    SceneMember* material = scene != nullptr ? scene->FindMemberOfKind(kKindMaterial, name) : nullptr;
    MaterialStackArray* stacks = self.MaterialStacks(Front);
    if (material != nullptr && part >= 0 && part < stacks->Count()) {
        (*stacks)[part] = Object::MakeSingleMaterialStack(*material);
    }
    return kCommandOk;
}

static int FileNameCommand(CommandIO& stream, CommandEnabler& object) {
    char path[kPathBufferSize] = {};
    if (stream.NextToken(path, sizeof path) != kCommandOk) return kCommandFailed;
    path[sizeof path - 1] = '\0';
    Self(object).SetFileName(path);
    return kCommandOk;
}

static int FileTypeCommand(CommandIO& stream, CommandEnabler& object) {
    char tag[CommandIO::kTokenSize] = {};
    if (stream.NextToken(tag, sizeof tag) != kCommandOk) return kCommandFailed;
    tag[sizeof tag - 1] = '\0';
    Self(object).SetFileTypeByName(tag);
    return kCommandOk;
}

static int OrigNameCommand(CommandIO& stream, CommandEnabler& object) {
    char name[SceneMember::kNameSize] = {};
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    name[sizeof name - 1] = '\0';
    Self(object).SetOrigName(name);
    return kCommandOk;
}

static int HardShadingAngleCommand(CommandIO& stream, CommandEnabler& object) {
    double angle = 0.0;
    if (ReadFiniteDouble(stream, angle) != kCommandOk) return kCommandFailed;
    ObjectP& self = Self(object);
    // Calls the base version on purpose: the override in this class would also fetch the preview
    // mesh in the middle of loading. Rebuild then passes the angle to the ports.
    self.Object::SetHardShadingAngle(angle, false);
    self.Rebuild();
    return kCommandOk;
}

// The flag is a template argument because the command table takes plain functions; each flag gets
// its own instance.
template <uint32_t Bit>
static int StateSwitchCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Self(object).SetStateFlags(Bit, value != 0);
    return kCommandOk;
}

static int PrimitiveTypeCommand(CommandIO& stream, CommandEnabler& object) {
    char keyword[CommandIO::kTokenSize] = {};
    if (stream.NextToken(keyword, sizeof keyword) != kCommandOk) return kCommandFailed;
    keyword[sizeof keyword - 1] = '\0';
    ObjectP& self = Self(object);
    // "CUSTOM" is only written: an object becomes custom through its mesh, never by key.
    for (int32_t type = 1; type <= 13; ++type) {
        if (std::strcmp(keyword, kTypeKeywords[type]) != 0) continue;
        self.SetPrimitiveType(PrimitiveType(type));
        return kCommandOk;
    }
    // An unknown keyword, "CUSTOM" included, keeps the current type and is still reported as read.
    self.Rebuild();
    return kCommandOk;
}

static int NullTypeCommand(CommandIO& stream, CommandEnabler& object) {
    char keyword[CommandIO::kTokenSize] = {};
    if (stream.NextToken(keyword, sizeof keyword) != kCommandOk) return kCommandFailed;
    keyword[sizeof keyword - 1] = '\0';
    ObjectP& self = Self(object);
    if (std::strcmp(keyword, "3D") == 0) {
        self.SetNullType(ObjectP::kNull3D);
    } else if (std::strcmp(keyword, "TEXTBLOCK") == 0) {
        self.SetNullType(ObjectP::kNullTextBlock);
    } else {
        // Other keywords leave the null type as it was and do not fail the load.
        self.Rebuild();
    }
    return kCommandOk;
}

// Index counts from 1 like the keys. The setters couple by the type known at this moment, so for a
// sphere a primVal2 line read after the type has no lasting effect.
template <int Index>
static int PrimValCommand(CommandIO& stream, CommandEnabler& object) {
    double value = 0.0;
    if (ReadFiniteDouble(stream, value) != kCommandOk) return kCommandFailed;
    ObjectP& self = Self(object);
    if constexpr (Index == 1) self.SetPrimVal1(value);
    if constexpr (Index == 2) self.SetPrimVal2(value);
    if constexpr (Index == 3) self.SetPrimVal3(value);
    return kCommandOk;
}

template <int Face>
static int FaceOnCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Self(object).SetFaceOn(Face, value != 0);
    return kCommandOk;
}

template <int Mode>
static int FlatnessCommand(CommandIO& stream, CommandEnabler& object) {
    double flatness = 0.0;
    if (ReadFiniteDouble(stream, flatness) != kCommandOk) return kCommandFailed;
    ObjectP& self = Self(object);
    // The value is converted once and kept as smoothness, so an object read with flatPreview is
    // written back with smoothnessPreview. The mode also picks the fallback, 50 for render and 20
    // for preview.
    const double smoothness = ObjectP::FlatnessToSmoothness(flatness, Mode == DAGNode::kModeRender);
    if constexpr (Mode == DAGNode::kModeRender) {
        self.SetRenderSmoothness(smoothness);
    } else {
        self.SetPreviewSmoothness(smoothness);
    }
    self.Rebuild();
    return kCommandOk;
}

// Stores the value as read; Rebuild later turns it into a segment count.
template <int Mode>
static int SmoothnessCommand(CommandIO& stream, CommandEnabler& object) {
    double smoothness = 0.0;
    if (ReadFiniteDouble(stream, smoothness) != kCommandOk) return kCommandFailed;
    ObjectP& self = Self(object);
    if constexpr (Mode == DAGNode::kModeRender) {
        self.SetRenderSmoothness(smoothness);
    } else {
        self.SetPreviewSmoothness(smoothness);
    }
    self.Rebuild();
    return kCommandOk;
}

static int MeshTypeCommand(CommandIO& stream, CommandEnabler& object) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    Self(object).SetMeshType(value);
    return kCommandOk;
}

void ObjectP::RegisterCommands() {
    Object::RegisterCommands();
    // The leading :: selects the functions of this file even if a base class has a member with the
    // same name.
    RegisterCommand("begin", &::BeginCommand);
    RegisterCommand("end", &::EndCommand);
    RegisterCommand("selected", &::SelectedCommand);
    RegisterCommand("material", &::MaterialCommand<true>);
    RegisterCommand("backMaterial", &::MaterialCommand<false>);
    RegisterCommand("filename", &::FileNameCommand);
    RegisterCommand("fileType", &::FileTypeCommand);
    RegisterCommand("origName", &::OrigNameCommand);
    RegisterCommand("hardShadingAngle", &::HardShadingAngleCommand);
    RegisterCommand("hasFragments", &::StateSwitchCommand<kStateHasFragments>);
    RegisterCommand("isFragment", &::StateSwitchCommand<kStateIsFragment>);
    // These keys are accepted so that scenes holding them still load, but their values are not
    // kept. Each group uses the handler for its kind of value: switch, token or point.
    for (const char* key : {"animateFragments", "mapAutoFit", "mapRepeatX", "mapRepeatY", "mapMirrorX",
                            "mapMirrorY", "mapProportional"}) {
        RegisterCommand(key, &Object::IgnoredSwitchCommand);
    }
    RegisterCommand("mapType", &Object::IgnoredTokenCommand);
    for (const char* key : {"mapScale", "mapPosition", "mapRotation"})
        RegisterCommand(key, &Object::IgnoredPointCommand);
    RegisterCommand("primitiveType", &::PrimitiveTypeCommand);
    RegisterCommand("nullType", &::NullTypeCommand);
    RegisterCommand("primVal1", &::PrimValCommand<1>);
    RegisterCommand("primVal2", &::PrimValCommand<2>);
    RegisterCommand("primVal3", &::PrimValCommand<3>);
    RegisterCommand("faceOn1", &::FaceOnCommand<0>);
    RegisterCommand("faceOn2", &::FaceOnCommand<1>);
    RegisterCommand("faceOn3", &::FaceOnCommand<2>);
    RegisterCommand("faceOn4", &::FaceOnCommand<3>);
    RegisterCommand("faceOn5", &::FaceOnCommand<4>);
    RegisterCommand("faceOn6", &::FaceOnCommand<5>);
    // The flat and smoothness keys set the same two values, so if a scene has both, the later line
    // wins.
    RegisterCommand("flatPreview", &::FlatnessCommand<kModePreview>);
    RegisterCommand("flatRender", &::FlatnessCommand<kModeRender>);
    RegisterCommand("smoothnessPreview", &::SmoothnessCommand<kModePreview>);
    RegisterCommand("smoothnessRender", &::SmoothnessCommand<kModeRender>);
    RegisterCommand("meshType", &::MeshTypeCommand);
}
