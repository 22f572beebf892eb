// The dataflow side of the extruded object: its settings records, how its ports link to
// the face profile, the style and each other, and the computes of its face and geometry
// ports. The front/back compute lives with the front and back face builder.

#include "extrude/ObjectX.h"

#include "extrude/FaceOutline.h"
#include "extrude/ObjectXStyle.h"
#include "extrude/SidesAndBevels.h"

#include "extrude/internal/MeshStorage.h"

#include "objects/Profile.h"
#include "geometry2d/Shape2DB.h"

#include <climits>
#include <cmath>
#include <string>
#include <utility>

static constexpr const char* kLevelPrefix[3] = {"Preview2D", "Preview", "Render"};
// Differences of tile resolutions below this are rounding, not a new request.
static constexpr double kTileTolerance = 1e-6;

// Doubles differ when unequal or unordered, so a NaN always asks for a recompute.
static bool DoubleDiffers(double a, double b) { return !(a == b); }

static bool Point2Differs(const Point2& a, const Point2& b) {
    return !(std::fabs(a.x - b.x) < kTileTolerance) || !(std::fabs(a.y - b.y) < kTileTolerance);
}

// The curve tolerance of a smoothness: 10 / smoothness, 10 for a smoothness of 0 or less.
static double ToleranceOf(double smoothness) { return smoothness <= 0.0 ? 10.0 : 10.0 / smoothness; }

// The segment count of a smoothness: truncated, at least 1. Values outside the 32-bit range
// are clamped rather than converted (the conversion would be undefined).
static int32_t SegmentsOf(double smoothness) {
    if (!(smoothness >= 1.0)) return 1;
    if (smoothness >= double(INT32_MAX)) return INT32_MAX;
    return int32_t(smoothness);
}

static std::string LevelName(int slot, const char* suffix) { return std::string(kLevelPrefix[slot]) + suffix; }

// ---- Settings ---------------------------------------------------------------------------

bool ObjectX::FaceSettings::Differs(const Settings& other) const {
    const auto* o = SameClass<FaceSettings>(other);
    if (o == nullptr) return true;
    return DoubleDiffers(hardShadingAngle, o->hardShadingAngle) || DoubleDiffers(tolerance, o->tolerance) ||
           DoubleDiffers(spikeAngle, o->spikeAngle) || DoubleDiffers(pullBackDistance, o->pullBackDistance) ||
           DoubleDiffers(frontFaceOffset, o->frontFaceOffset) || fanMode != o->fanMode || noodle != o->noodle ||
           segmentCount != o->segmentCount;
}

std::unique_ptr<Settings> ObjectX::FaceSettings::Clone() const { return std::make_unique<FaceSettings>(*this); }

bool ObjectX::FaceSettings::SameValues(const Settings& other) const {
    const auto* o = SameClass<FaceSettings>(other);
    return o != nullptr && *this == *o;
}

// Only what a face that is on reads can make the faces differ: a change of the back depth
// does not rebuild a mesh that has no back face.
bool ObjectX::FrontBackGeometrySettings::Differs(const Settings& other) const {
    const auto* o = SameClass<FrontBackGeometrySettings>(other);
    if (o == nullptr) return true;
    const int32_t faces = parts & (kPartFront | kPartBack);
    if (faces != (o->parts & (kPartFront | kPartBack))) return true;
    if (faces != 0 && (meshingOn != o->meshingOn || Point2Differs(tileResolution, o->tileResolution))) return true;
    if ((faces & kPartFront) != 0 &&
        (frontMtlIdx != o->frontMtlIdx || DoubleDiffers(headCapOffset, o->headCapOffset)))
        return true;
    if ((faces & kPartBack) != 0 && (backMtlIdx != o->backMtlIdx || hasBack != o->hasBack ||
                                      DoubleDiffers(depth, o->depth) || DoubleDiffers(tailCapOffset, o->tailCapOffset)))
        return true;
    return DoubleDiffers(buildAngleStart, o->buildAngleStart) || DoubleDiffers(buildAngleEnd, o->buildAngleEnd) ||
           buildAxis != o->buildAxis;
}

std::unique_ptr<Settings> ObjectX::FrontBackGeometrySettings::Clone() const {
    return std::make_unique<FrontBackGeometrySettings>(*this);
}

bool ObjectX::FrontBackGeometrySettings::SameValues(const Settings& other) const {
    const auto* o = SameClass<FrontBackGeometrySettings>(other);
    return o != nullptr && *this == *o;
}

bool ObjectX::GeometrySettings::Differs(const Settings& other) const {
    const auto* o = SameClass<GeometrySettings>(other);
    if (o == nullptr) return true;
    if (materialsChanged || o->materialsChanged) return true;
    if (Point2Differs(tileResolution, o->tileResolution)) return true;
    return DoubleDiffers(edgeMeshing, o->edgeMeshing) || meshingOn != o->meshingOn || fanMode != o->fanMode ||
           DoubleDiffers(hardShadingAngle, o->hardShadingAngle) || parts != o->parts ||
           boxCorners != o->boxCorners || hasDepth != o->hasDepth || DoubleDiffers(depth, o->depth) ||
           DoubleDiffers(perimXScale, o->perimXScale) || DoubleDiffers(holeXScale, o->holeXScale) ||
           mitreMethod != o->mitreMethod || DoubleDiffers(tolerance, o->tolerance) ||
           headCapType != o->headCapType || DoubleDiffers(headCapScale, o->headCapScale) ||
           DoubleDiffers(headCapOffset, o->headCapOffset) || tailCapType != o->tailCapType ||
           DoubleDiffers(tailCapScale, o->tailCapScale) || DoubleDiffers(tailCapOffset, o->tailCapOffset) ||
           closedFace != o->closedFace || buildAxis != o->buildAxis ||
           DoubleDiffers(buildAngleStart, o->buildAngleStart) || DoubleDiffers(buildAngleEnd, o->buildAngleEnd) ||
           frontMtlIdx != o->frontMtlIdx || backMtlIdx != o->backMtlIdx;
}

std::unique_ptr<Settings> ObjectX::GeometrySettings::Clone() const {
    return std::make_unique<GeometrySettings>(*this);
}

bool ObjectX::GeometrySettings::SameValues(const Settings& other) const {
    const auto* o = SameClass<GeometrySettings>(other);
    return o != nullptr && *this == *o;
}

// ---- Ports ------------------------------------------------------------------------------

ObjectX::FacePort::FacePort(ObjectX& owner, const char* name)
    : OutputPort(owner, name), flattenedProfileInput(*this, "FlattenedProfileInput") {}

ObjectX::FrontBackGeometryPort::FrontBackGeometryPort(ObjectX& owner, const char* name)
    : OutputPort(owner, name), faceInput(*this, "FaceInput") {}

ObjectX::GeometryPort::GeometryPort(ObjectX& owner, const char* name)
    : OutputPort(owner, name),
      flattenedHoleProfileInput(*this, "FlattenedHoleProfileInput"),
      flattenedPerimeterProfileInput(*this, "FlattenedPerimeterProfileInput"),
      faceInput(*this, "FaceInput"),
      frontBackGeometryInput(*this, "FrontBackGeometryInput") {}

ObjectX& ObjectX::GeometryPort::OwnerObject() const { return static_cast<ObjectX&>(Owner()); }

static constexpr const char* kFaceNames[3] = {"Preview2DFace", "PreviewFace", "RenderFace"};
static constexpr const char* kFrontBackNames[3] = {"Preview2DFrontBackGeometry", "PreviewFrontBackGeometry",
                                                   "RenderFrontBackGeometry"};
static constexpr const char* kGeometryNames[3] = {"Preview2DGeometry", "PreviewGeometry", "RenderGeometry"};
static constexpr const char* kDynNames[3] = {"Preview2DDynGeometry", "PreviewDynGeometry",
                                             "RenderDynGeometry"};

ObjectX::LevelPorts::LevelPorts(ObjectX& owner, int slot)
    : face(owner, kFaceNames[slot]),
      frontBack(owner, kFrontBackNames[slot]),
      geometry(owner, kGeometryNames[slot]),
      dyn(owner, kDynNames[slot], DynPassing::Borrow) {}

bool ObjectX::FacePort::Compute(Settings* settings) {
    // One outline: the list's first growth would make room for ten, each a whole shape.
    if (faces.Capacity() == 0) faces.Reserve(1);
    faces.Resize(1);
    // Emptied in place: a new shape would give up the lists' storage on every build.
    faces[0].Reset();
    // The face name may be taken by a member that is not a profile: only a profile's
    // flattening is a `ProfileGeometry`.
    const OutputPort* port = flattenedProfileInput.Source();
    if (port == nullptr || port->Owner().GetKind() != kKindProfile) return true;  // no face: an empty face
    const auto* source = static_cast<const ProfileGeometry*>(flattenedProfileInput.GetSourceValue());
    if (source == nullptr) return true;

    const FaceSettings defaults;
    const auto* face = dynamic_cast<const FaceSettings*>(settings);
    if (face == nullptr) face = &defaults;
    FaceOutlineValues values;
    values.hardShadingAngle = face->hardShadingAngle;
    values.spikeAngle = face->spikeAngle;
    values.pullBackDistance = face->pullBackDistance;
    values.frontFaceOffset = face->frontFaceOffset;
    values.fanMode = face->fanMode;
    values.noodle = face->noodle;
    // A glyph's outline keeps the rule its font fills it by.
    if (const InputProfile2* outline = static_cast<Profile&>(port->Owner()).Outline())
        values.fillRule = outline->fillRule;
    const auto& owner = static_cast<const ObjectX&>(Owner());
    return BuildFaceOutlineForStyle(owner.Style(), values, *source, faces[0]) >= 0;
}

bool ObjectX::FacePort::FreeResult() {
    faces = GrowArray<PolyShape2>(10);
    return true;
}

static void AppendLooseVertex(PackedObjDB& mesh, double x, double y) {
    mesh.vertices.Append(PackedVertex{0.0f, 0.0f, 0.0f, 0.0f, 0.0f, float(x), float(y), 0.0f});
}

PackedObjDB& ObjectX::GeometryPort::Mesh() {
    if (mesh == nullptr) mesh = std::make_unique<PackedObjDB>();
    return *mesh;
}

void ObjectX::GeometryPort::ClearResult() {
    if (mesh == nullptr) return;
    BuiltMeshPool::ReturnLists(*mesh);
    sharedLists.reset();
    mesh->Clear();
}

bool ObjectX::GeometryPort::Compute(Settings* settings) {
    PackedObjDB& built = Mesh();
    // The lists borrowed from the pool are never written: the build starts on lists of its
    // own.
    BuiltMeshPool::ReturnLists(built);
    sharedLists.reset();
    GeometrySettings defaults;
    auto* geometry = dynamic_cast<GeometrySettings*>(settings);
    if (geometry == nullptr) geometry = &defaults;
    // The next Rebuild differs again only when a new material assignment sets flag 4. The
    // record may be shared with other ports (every new letter's carries the flag): the port
    // takes one without the flag instead of writing it.
    if (geometry->materialsChanged) {
        GeometrySettings cleared = *geometry;
        cleared.materialsChanged = false;
        AdoptSettings(cleared);
        geometry = static_cast<GeometrySettings*>(CachedSettings());
    }
    // The storage stays from build to build: retyping rebuilds meshes of about the same size.
    // The copy of the front and back below replaces every list Clear empties but the source
    // lists: only those are emptied here, so the old elements are passed over once, not twice.
    built.ClearSources();

    ObjectX& object = OwnerObject();
    auto* faces = static_cast<GrowArray<PolyShape2>*>(faceInput.GetSourceValue());
    const auto* frontBack = static_cast<const PackedObjDB*>(frontBackGeometryInput.GetSourceValue());
    object.ClearFlags(kUpdateMaterialsChanged);
    if (faces == nullptr || frontBack == nullptr) {
        // Every welded build empties the process-wide weld table before it returns, so
        // emptying it again after the inputs were computed loses no other mesh's entries.
        built.Clear();
        return false;
    }

    // The copy of the front and back would give up the storage of the mapped lists, which
    // the mapping below rebuilds: they are kept aside for it.
    TexCoordArrayList mappedLists = std::move(built.partTexCoords);
    built.Assign(*frontBack);
    BuildSidesAndBevels(*this, *geometry, *faces);
    built.flags |= PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;

    // Two loose corner vertices keep the flat editing view framed on the whole outline.
    if (geometry->boxCorners) {
        if (Profile* shape = object.ShapeProfile(); shape != nullptr) {
            PolygonBox box;
            shape->PointBounds(box, true);
            if (box.minX <= box.maxX && box.minY <= box.maxY) {
                if (box.maxX - box.minX <= 0.0 || box.maxY - box.minY <= 0.0) {
                    AppendLooseVertex(built, box.minX - 2.0, box.minY - 2.0);
                    AppendLooseVertex(built, box.maxX + 2.0, box.maxY + 2.0);
                } else {
                    AppendLooseVertex(built, box.minX, box.minY);
                    AppendLooseVertex(built, box.maxX, box.maxY);
                }
            }
        }
    }
    if (built.partTexCoords.IsEmpty()) std::swap(built.partTexCoords, mappedLists);
    // Without a mapping the mesh keeps the front and back's lists, as the copy made them.
    if (!object.ApplyMaterialMappings(built)) built.partTexCoords.Assign(frontBack->partTexCoords);
    extrude::detail::TrimBuiltMesh(built);
    object.ReleaseBuildInputs(*this);
    // The letters of a text repeat a few glyphs in one style: what their meshes have alike
    // is held once. The flat editing level keeps its own.
    if (this != &object.previewPorts.geometry && this != &object.renderPorts.geometry) return true;
    sharedLists = BuiltMeshPool::ShareLists(built);
    return true;
}

// The front and back faces are the first elements of the built mesh, and the face's
// flattened outline and the face outline made from it live on in the mesh's walls: a text
// would keep them once more for every letter. They are built again when asked for. The flat editing level keeps its own,
// which the profile editor reads as it draws.
void ObjectX::ReleaseBuildInputs(GeometryPort& port) {
    if (&port != &previewPorts.geometry && &port != &renderPorts.geometry) return;
    if (OutputPort* frontBack = port.frontBackGeometryInput.Source(); frontBack != nullptr) frontBack->ReleaseValue();
    auto* face = dynamic_cast<FacePort*>(port.faceInput.Source());
    if (face == nullptr) return;
    if (OutputPort* outline = face->flattenedProfileInput.Source(); outline != nullptr) outline->ReleaseValue();
    face->ReleaseValue();
}

// ---- Binding and settings -----------------------------------------------------------------

void ObjectX::BindPorts() {
    for (int slot = 0; slot < 3; ++slot) {
        if (MadeLevel(slot) != nullptr) BindLevel(slot);
        const int mode = slot == 0 ? kModePreview2D : (slot == 1 ? kModePreview : kModeRender);
        BindLevelInputs(mode, kDynNames[slot]);
    }
    for (int slot = 0; slot < 3; ++slot)
        if (elementInterpPorts[slot] != nullptr) BindElementInterp(slot);
}

void ObjectX::BindLevel(int slot) {
    LevelPorts& level = *MadeLevel(slot);
    const NameRef& self = GetNameRef();
    level.dyn.geometryInput.Resolve(self, kGeometryNames[slot]);
    ObjectXStyle* currentStyle = Style();
    if (slot == 0 && currentStyle != nullptr && currentStyle->IsLathe())
        level.face.flattenedProfileInput.Resolve(currentStyle->perim, "Preview2DFlattenedProfile");
    else
        level.face.flattenedProfileInput.Resolve(face, LevelName(slot, "FlattenedProfile").c_str());
    level.frontBack.faceInput.Resolve(self, kFaceNames[slot]);
    GeometryPort& geometry = level.geometry;
    geometry.frontBackGeometryInput.Resolve(self, kFrontBackNames[slot]);
    geometry.faceInput.Resolve(self, kFaceNames[slot]);
    geometry.flattenedPerimeterProfileInput.Resolve(style,
                                                    LevelName(slot, "FlattenedPerimeterProfile").c_str());
    geometry.flattenedHoleProfileInput.Resolve(style, LevelName(slot, "FlattenedHoleProfile").c_str());
}

void ObjectX::BindElementInterp(int slot) {
    const NameRef& self = GetNameRef();
    ElementInterpPort& interp = *elementInterpPorts[slot];
    interp.geometryInput.Resolve(self, LevelName(slot, "DynGeometry").c_str());
    interp.worldVerticesInput.Resolve(self, LevelName(slot, "WorldVertex").c_str());
    interp.worldNormalsInput.Resolve(self, LevelName(slot, "WorldNormal").c_str());
    interp.gradientsInput.Resolve(self, LevelName(slot, "Gradients").c_str());
}

ObjectX::ElementInterpPort& ObjectX::ElementInterpPortFor(int mode) {
    const int slot = Slot(mode);
    std::unique_ptr<ElementInterpPort>& port = elementInterpPorts[slot];
    if (port == nullptr) {
        port = std::make_unique<ElementInterpPort>(*this, LevelName(slot, "ElementInterp").c_str());
        AddNamedPort(port.get(), port->Name().CStr());
        BindElementInterp(slot);
    }
    return *port;
}

OutputPort* ObjectX::MakePortOnFirstUse(std::string_view name) {
    if (name == kFaceNames[0]) return &Level(0).face;
    if (name == kFrontBackNames[0]) return &Level(0).frontBack;
    if (name == kGeometryNames[0]) return &Level(0).geometry;
    if (name == kDynNames[0]) return &Level(0).dyn;
    for (int slot = 0; slot < 3; ++slot)
        if (name == LevelName(slot, "ElementInterp"))
            return &ElementInterpPortFor(slot == 0 ? kModePreview2D
                                                   : (slot == 1 ? kModePreview : kModeRender));
    return Object::MakePortOnFirstUse(name);
}

void ObjectX::Rebuild() {
    const ObjectXStyle* s = Style();
    if (s == nullptr) return;
    for (int slot = 0; slot < 3; ++slot)
        if (MadeLevel(slot) != nullptr) RebuildLevel(*s, slot);
}

void ObjectX::RebuildLevel(const ObjectXStyle& s, int slot) {
    LevelPorts& level = *MadeLevel(slot);
    const bool flat = slot == 0;
    const double angle = HardShadingAngle();
    // Preview2D builds with the Preview smoothness.
    const double smoothness = Smoothness(slot == 2 ? kModeRender : kModePreview);
    const double tolerance = flat ? 0.1 : ToleranceOf(smoothness);
    const int32_t segments = SegmentsOf(smoothness);
    const bool lathe = s.IsLathe();
    const bool noodle = s.IsNoodle();
    const bool hasDepth = lathe || noodle || s.depth > 0.0;

    FaceSettings faceSettings;
    faceSettings.hardShadingAngle = angle;
    faceSettings.tolerance = tolerance;
    faceSettings.spikeAngle = s.spikeAngle;
    faceSettings.pullBackDistance = s.pullBackDistance;
    faceSettings.frontFaceOffset = flat ? 0.0 : s.frontFaceOffset;
    faceSettings.fanMode = fanMode;
    faceSettings.noodle = noodle;
    faceSettings.segmentCount = segments;
    level.face.SetSettings(faceSettings);

    Profile::FlattenedProfileSettings flattening;
    flattening.tolerance = tolerance;
    flattening.angle = angle;
    flattening.applyPointModifications = true;
    flattening.applyMirror = flat && lathe;
    flattening.runUpward = false;
    flattening.minimumArea = 0.0;
    flattening.segmentMode = noodle ? 1 : 0;
    flattening.segmentCount = segments;
    flattening.segmentOption = false;
    flattening.boundingCorners = false;
    level.face.flattenedProfileInput.SetRequiredSettings(flattening);

    // A cap that is not flat replaces the face at its end of the path.
    int32_t capMask = ~0;
    if (s.headCapType != kCapFlat) capMask &= ~kPartBack;
    if (s.tailCapType != kCapFlat) capMask &= ~kPartFront;
    FrontBackGeometrySettings frontBack;
    frontBack.meshingOn = meshingOn;
    frontBack.tileResolution = slot == 2 ? bestTileResolution : draftTileResolution;
    frontBack.parts = flat ? kPartFront : (int32_t(s.parts) & capMask);
    frontBack.hasBack = !flat && hasDepth;
    frontBack.depth = flat ? 0.0 : s.depth;
    frontBack.frontMtlIdx = s.frontMtlidx;
    frontBack.backMtlIdx = s.backMtlidx;
    frontBack.headCapOffset = s.headCapOffset;
    frontBack.tailCapOffset = s.tailCapOffset;
    frontBack.buildAngleStart = flat ? 0.0 : s.buildAngleStart;
    frontBack.buildAngleEnd = flat ? 360.0 : s.buildAngleEnd;
    frontBack.buildAxis = flat ? 3 : s.buildAxis;
    level.frontBack.SetSettings(frontBack);

    GeometrySettings geometry;
    geometry.materialsChanged = !flat && HasUpdateFlags(kUpdateMaterialsChanged);
    geometry.tileResolution = slot == 2 ? bestTileResolution : draftTileResolution;
    geometry.edgeMeshing = slot == 2 ? bestEdgeMeshing : draftEdgeMeshing;
    geometry.meshingOn = meshingOn;
    geometry.fanMode = fanMode;
    geometry.hardShadingAngle = angle;
    geometry.parts = flat ? kPartFront : int32_t(s.parts);
    geometry.boxCorners = flat;
    geometry.hasDepth = !flat && hasDepth;
    geometry.depth = flat ? 0.0 : s.depth;
    geometry.perimXScale = s.perimXScale;
    geometry.holeXScale = s.holeXScale;
    geometry.mitreMethod = s.mitreMethod;
    geometry.tolerance = tolerance;
    geometry.headCapType = s.headCapType;
    geometry.headCapScale = s.headCapScale;
    geometry.headCapOffset = s.headCapOffset;
    geometry.tailCapType = s.tailCapType;
    geometry.tailCapScale = s.tailCapScale;
    geometry.tailCapOffset = s.tailCapOffset;
    geometry.closedFace = true;
    geometry.buildAxis = flat ? 3 : s.buildAxis;
    geometry.buildAngleStart = s.buildAngleStart;
    geometry.buildAngleEnd = s.buildAngleEnd;
    geometry.frontMtlIdx = s.frontMtlidx;
    geometry.backMtlIdx = s.backMtlidx;
    level.geometry.SetSettings(geometry);

    ObjectDynSettings dynamics;
    dynamics.displacementImage = DisplacementImage();
    dynamics.warpMatrix = WarpMatrix();
    dynamics.warps = Warps();
    level.dyn.SetSettings(dynamics);
}
