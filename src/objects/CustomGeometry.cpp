/*
 * Keeps a custom object's mesh refreshed in place, reads and writes it as a scene block, and turns
 * ray hits on a level's mesh into shading samples. CustomGeometryPort restores the first-seen
 * texture coordinates, then applies mappings and the optional normal rebuild. For rendering,
 * PushWorldSettings hands the placement to the world links and then pulls ElementInterpPort, whose
 * Compute gathers borrowed pointers into one value. FillElementShadingSample reads that value for
 * each hit, places just the three corners involved, and may pull the gradients at that point.
 */
#include "objects/CustomGeometry.h"

#include "objects/GeometryCmd.h"

#include "scene/SceneMember.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"

#include <cmath>
#include <cstring>
#include <optional>

// ---------------------------------------------------------------------------------------
// CustomGeometrySettings

bool CustomGeometrySettings::Differs(const Settings& other) const {
    const CustomGeometrySettings* o = SameClass<CustomGeometrySettings>(other);
    if (o == nullptr || force || o->force) return true;
    return !(hardShadingAngle == o->hardShadingAngle);
}

std::unique_ptr<Settings> CustomGeometrySettings::Clone() const {
    return std::make_unique<CustomGeometrySettings>(*this);
}

// ---------------------------------------------------------------------------------------
// CustomGeometryPort

// The update flag that asks a custom object to refresh its mesh.
static constexpr uint32_t kUpdateRefreshMesh = 0x04;

CustomGeometryPort::CustomGeometryPort(SceneMember& owner, const char* name) : OutputPort(owner, name) {}

// Defined here because destroying the unique_ptr needs the complete GeometryCmd, which the header
// only forward-declares.
CustomGeometryPort::~CustomGeometryPort() = default;

int CustomGeometryPort::BeginGeometryBlock(CommandIO& stream) {
    pendingGeometryCmd = std::make_unique<GeometryCmd>(&mesh);
    // The stream gets a raw pointer while the port keeps ownership, so EndGeometryBlock must not
    // run before the block has been read.
    stream.PushObject(pendingGeometryCmd.get());
    return kCommandOk;
}

void CustomGeometryPort::EndGeometryBlock() {
    pendingGeometryCmd.reset();
    TakeNewStamp();
}

bool CustomGeometryPort::BaseTexCoordsFit() const {
    // An empty capture never fits, not even a mesh without vertices, where both counts would be 0.
    return !baseTexCoords.IsEmpty() && baseTexCoords.Count() == mesh.vertices.Count();
}

void CustomGeometryPort::CaptureBaseTexCoords() {
    // Later calls must not overwrite the capture, since by then the vertices may hold mapped
    // coordinates. A mesh without vertices leaves the list empty, so a later call can still
    // capture.
    if (!baseTexCoords.IsEmpty()) return;
    const int32_t n = mesh.vertices.Count();
    baseTexCoords.Reserve(n);
    for (int32_t i = 0; i < n; ++i) baseTexCoords.Append(Float2{mesh.vertices[i].u, mesh.vertices[i].v});
}

// Writes pairs into the texture coordinates of the mesh's vertices, one per vertex.
static void PutTexCoords(PackedObjDB& mesh, const Float2Array& pairs) {
    assert(pairs.Count() == mesh.vertices.Count() && "one pair per vertex");
    for (int32_t i = 0; i < pairs.Count(); ++i) {
        mesh.vertices[i].u = pairs[i].x;
        mesh.vertices[i].v = pairs[i].y;
    }
}

bool CustomGeometryPort::Compute(Settings* settings) {
    // Assigned rather than or-ed, so each refresh clears any other flag bit on the mesh.
    mesh.flags = PackedObjDB::kHasTexCoords | PackedObjDB::kHasNormals;
    // This has to come before the mappings: they then start from the model's own coordinates
    // instead of the output of the previous refresh.
    if (BaseTexCoordsFit()) PutTexCoords(mesh, baseTexCoords);
    auto* object = dynamic_cast<Object*>(&Owner());
    if (object != nullptr) object->ApplyMaterialMappings(mesh);
    const auto* custom = static_cast<const CustomGeometrySettings*>(settings);
    // Null settings, a negative angle and a NaN all fail this test and leave the normals as they
    // are.
    if (custom != nullptr && custom->hardShadingAngle >= 0.0) BuildNormals(mesh, custom->hardShadingAngle);
    if (object != nullptr) object->ClearFlags(kUpdateRefreshMesh);
    return true;
}

int CustomGeometryPort::WriteMeshBlock(CommandIO& stream) {
    // The stored mesh carries the first-seen coordinates; the mesh in memory keeps the
    // mapped ones.
    Float2Array current{10};
    const bool substitute = BaseTexCoordsFit();
    if (substitute) {
        // The mapped coordinates are saved before the first-seen ones overwrite them, as the
        // vertices are the only place that holds them.
        current.Reserve(mesh.vertices.Count());
        for (const PackedVertex& v : mesh.vertices) current.Append(Float2{v.u, v.v});
        PutTexCoords(mesh, baseTexCoords);
    }
    GeometryCmd block(&mesh);
    const int result = block.WriteBlock(stream);
    // The restore runs whatever result the write gave. The fit is checked again because
    // PutTexCoords needs one pair per vertex, and the saved list is as long as the first-seen one.
    if (substitute && BaseTexCoordsFit()) PutTexCoords(mesh, current);
    return result;
}

void CustomGeometryPort::AssignSphericalTexCoords() {
    // Texture coordinates are bit 0 of the flags; the normals' bit says nothing about them.
    if ((mesh.flags & PackedObjDB::kHasTexCoords) != 0) return;
    // The system's value of pi; u at the -z pole is therefore a hair above 0.
    constexpr double kPi = 3.1415927;
    for (PackedVertex& vertex : mesh.vertices) {
        const Point3 d = PackedObjDB::NormalizeFloat3(Float3{vertex.px, vertex.py, vertex.pz});
        Point3 h;
        NormalizePoint3(h, Point3{d.x, 0.0, d.z});
        // The acos spans only half a turn from +z, so the sign of x picks the half of the u range.
        // A vertex on +z gets u = 0.5, one on +x has t of about 0.5 and gets 0.75, and one on -x
        // gets 0.25. The seam, where u jumps between about 1 and 0, lies at -z.
        const double t = std::acos(h.z) / kPi;
        const double u = d.x > 0.0 ? 0.5 + 0.5 * t : 0.5 - 0.5 * t;
        // Maps the height from -1..1 to 0..1: y = -1 gives 0, y = 0 gives 0.5 and y = 1 gives 1.
        const double v = 1.0 - (1.0 - d.y) * 0.5;
        vertex.u = float(u);
        vertex.v = float(v);
    }
    mesh.flags |= PackedObjDB::kHasTexCoords;
    TakeNewStamp();
}

// ---------------------------------------------------------------------------------------
// ElementInterpPort

ElementInterpPort::ElementInterpPort(SceneMember& owner, const char* name)
    : OutputPort(owner, name),
      geometryInput(*this, "GeometryInput"),
      worldVerticesInput(*this, "WorldVerticesInput"),
      worldNormalsInput(*this, "WorldNormalsInput"),
      gradientsInput(*this, "GradientsInput") {}

bool ElementInterpPort::Compute(Settings* /*settings*/) {
    value.object = &Owner();
    value.mesh = static_cast<PackedObjDB*>(geometryInput.GetSourceValue());
    // Cleared first, so that a refresh that finds no placement or gradients does not leave the
    // previous pointers in the value.
    value.world = nullptr;
    value.gradients = nullptr;
    value.gradientsInput = &gradientsInput;
    // The world ports are not pulled: their arrays would be the mesh placed whole, held for
    // the frame; the placement they would have been computed with is enough.
    const auto* world = dynamic_cast<const Object::WorldCoordinateSettings*>(worldVerticesInput.RequiredSettings());
    // Both links must be connected although the matrix is read from the vertex link alone;
    // PushWorldSettings gives the two the same settings.
    if (world != nullptr && worldVerticesInput.IsConnected() && worldNormalsInput.IsConnected()) {
        if (const std::optional<Object::WorldPlacement> placed = Object::WorldPlacement::Of(world->worldMatrix)) {
            // Copied into the port's member because the value keeps a pointer to it after this
            // call, when the local optional is gone.
            placement = *placed;
            value.world = &placement;
        }
    }
    if (OutputPort* source = gradientsInput.Source(); source != nullptr)
        value.gradients = static_cast<Object::Gradients*>(source->Result());
    // Missing gradients fail the whole port, even for hits that would not ask for them.
    return value.mesh != nullptr && value.world != nullptr && value.gradients != nullptr;
}

ElementInterpValue* ElementInterpPort::PushWorldSettings(const Object::WorldCoordinateSettings& settings) {
    // The settings must be in place before GetValue, because Compute takes the placement from the
    // vertex link's required settings.
    worldVerticesInput.SetRequiredSettings(settings);
    worldNormalsInput.SetRequiredSettings(settings);
    return static_cast<ElementInterpValue*>(GetValue());
}

// ---------------------------------------------------------------------------------------
// Shading samples

static Float3 Minus(const Float3& a, const Float3& b) { return Float3{a.x - b.x, a.y - b.y, a.z - b.z}; }
static Float3 Negated(const Float3& a) { return Float3{-a.x, -a.y, -a.z}; }

static CornerTriple TripleOf(const Float3& a, const Float3& b, const Float3& c) {
    // With a = 5, b = 3 and c = 1 in one component, the triple holds 4, 2 and 1; s = 1, t = 0 then
    // gives 1 + 4 = 5, the value at a.
    return CornerTriple{Minus(a, c), Minus(b, c), c};
}

static CornerTriple Negated(const CornerTriple& t) {
    // The interpolation is linear in the three parts, so negating each one negates the value at
    // every point of the triangle.
    return CornerTriple{Negated(t.aMinusC), Negated(t.bMinusC), Negated(t.c)};
}

// The same flat normal at all three corners: the unit normal of the triangle's edges in
// single precision, left as it is when the triangle has no area.
static CornerTriple FlatNormal(const CornerTriple& positions) {
    const Float3& e1 = positions.aMinusC;
    const Float3& e2 = positions.bMinusC;
    // Both differences are edges leaving corner c. Edges (1, 0, 0) and (0, 1, 0) give (0, 0, 1),
    // and swapping a and b would flip the direction.
    const Float3 cross{e1.y * e2.z - e1.z * e2.y, e1.z * e2.x - e1.x * e2.z, e1.x * e2.y - e1.y * e2.x};
    const Point3 unit = PackedObjDB::NormalizeFloat3(cross);
    const Float3 n{float(unit.x), float(unit.y), float(unit.z)};
    return CornerTriple{n, n, n};
}

static Float3 PositionOf(const PackedVertex& v) { return Float3{v.px, v.py, v.pz}; }
static Float3 NormalOf(const PackedVertex& v) { return Float3{v.nx, v.ny, v.nz}; }
static Float3 TexCoordOf(const PackedVertex& v) { return Float3{v.u, v.v, 0.0f}; }

static double VertexValueAt(const PackedObjDB& mesh, int32_t i) {
    // The entries are 64-bit words that hold doubles.
    double value = 0.0;
    static_assert(sizeof(void*) == sizeof(double), "per-vertex values are stored as 64-bit words");
    // Copying the bytes reads the stored double without a pointer cast that would break the
    // aliasing rules.
    std::memcpy(&value, &mesh.auxPointers[i], sizeof value);
    return value;
}

int FillElementShadingSample(const ElementInterpValue& value, const ElementHit& hit, ElementShadingSample& sample) {
    // These three fields are set before any check, so they are filled even when the result is -1.
    sample.object = value.object;
    sample.backFacing = hit.backFacing != 0 ? 1 : 0;
    sample.needs = hit.renderNeeds;
    if (value.world == nullptr || value.mesh == nullptr) return -1;
    const PackedObjDB& mesh = *value.mesh;

    // The hit names a fan triangle of one element; every list read below must cover its
    // three corners.
    const PackedFace* face = mesh.FaceAt(hit.element);
    // An element of n corners has n - 2 fan triangles: with 4 corners, triangle 1 passes (3 >= 4
    // is false) and triangle 2 is refused. The sum is taken in 64 bits so that a huge triangle
    // number cannot overflow.
    if (face == nullptr || hit.triangle < 0 || int64_t(hit.triangle) + 2 >= face->count) return -1;
    if (face->first < 0 || int64_t(face->first) + face->count > mesh.indices.Count()) return -1;
    const int32_t* corners = mesh.indices.Data() + face->first;
    const int32_t ia = corners[0];
    const int32_t ib = corners[hit.triangle + 1];
    const int32_t ic = corners[hit.triangle + 2];
    // Also used for the gradient and per-vertex value lists, whose lengths may differ from the
    // vertex count.
    auto covers = [&](int32_t count) {
        return ia >= 0 && ib >= 0 && ic >= 0 && ia < count && ib < count && ic < count;
    };
    // The last check that can fail; the geometric fields are written only after it, which keeps
    // them untouched on -1.
    if (!covers(mesh.vertices.Count())) return -1;
    const bool hasNormals = (mesh.flags & PackedObjDB::kHasNormals) != 0;

    const PackedVertex& a = mesh.vertices[ia];
    const PackedVertex& b = mesh.vertices[ib];
    const PackedVertex& c = mesh.vertices[ic];
    const Object::WorldPlacement& world = *value.world;
    sample.worldPosition = TripleOf(world.Position(a), world.Position(b), world.Position(c));
    sample.objectPosition = TripleOf(PositionOf(a), PositionOf(b), PositionOf(c));

    if (hasNormals) {
        sample.worldNormal = TripleOf(world.Normal(a), world.Normal(b), world.Normal(c));
        sample.objectNormal = TripleOf(NormalOf(a), NormalOf(b), NormalOf(c));
    } else {
        sample.worldNormal = FlatNormal(sample.worldPosition);
        sample.objectNormal = FlatNormal(sample.objectPosition);
    }
    // Done after both branches, so stored and computed normals are flipped alike.
    if (sample.backFacing != 0) {
        sample.worldNormal = Negated(sample.worldNormal);
        sample.objectNormal = Negated(sample.objectNormal);
    }

    const bool hasTexCoords = (mesh.flags & PackedObjDB::kHasTexCoords) != 0;
    // Zeroed first, so a sample reused from an earlier hit does not carry over coordinates this
    // hit did not ask for.
    sample.texture = CornerTriple{};
    if ((hit.renderNeeds & ElementHit::kNeedsTexCoords) != 0 && hasTexCoords)
        sample.texture = TripleOf(TexCoordOf(a), TexCoordOf(b), TexCoordOf(c));

    sample.uGradient = CornerTriple{};
    sample.vGradient = CornerTriple{};
    const bool wantsGradients = (hit.renderNeeds & ElementHit::kNeedsGradients) != 0 && hasTexCoords;
    const Object::Gradients* gradients = value.gradients;
    // Gradients are computed for the first hit that asks for them (the renderer asks
    // before it freezes the ports, for the objects whose materials read them).
    if (wantsGradients && value.gradientsInput != nullptr)
        gradients = static_cast<const Object::Gradients*>(value.gradientsInput->GetSourceValue());
    // Lists that miss a corner leave both gradients at zero; the hit still succeeds.
    if (wantsGradients && gradients != nullptr && covers(gradients->u.Count()) && covers(gradients->v.Count())) {
        sample.uGradient = TripleOf(gradients->u[ia], gradients->u[ib], gradients->u[ic]);
        sample.vGradient = TripleOf(gradients->v[ia], gradients->v[ib], gradients->v[ic]);
    }

    if (!mesh.auxPointers.IsEmpty() && covers(mesh.auxPointers.Count())) {
        const double sc = VertexValueAt(mesh, ic);
        sample.vertexValue[0] = VertexValueAt(mesh, ia) - sc;
        sample.vertexValue[1] = VertexValueAt(mesh, ib) - sc;
        sample.vertexValue[2] = sc;
    } else {
        // Only the first entry is written as the mark for no values; the other two keep what the
        // sample held.
        sample.vertexValue[0] = -1.0;
    }
    return 0;
}
