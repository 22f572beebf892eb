// The object's port classes and the settings they compute with.

#include "objects/Object.h"

#include "objects/DisplayEdges.h"

#include "effects/WarpUnit.h"

#include "mesh/DisplayGeometry.h"
#include "mesh/PackedObjDB.h"
#include "scene/NodeTransform.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

// ---- Settings -------------------------------------------------------------------------

Object::DisplayGeometrySettings::DisplayGeometrySettings() { matrix.SetIdentity(); }

bool Object::DisplayGeometrySettings::Differs(const Settings& other) const {
    const auto* o = SameClass<DisplayGeometrySettings>(other);
    if (o == nullptr) return true;
    if ((flags & kForce) != 0) return true;
    if (flags != o->flags) return true;
    if ((o->flags & kCartoon) != 0) {
        if (lightDirection.DiffersFrom(o->lightDirection) || matrix.RotationDistanceSquared(o->matrix) != 0.0)
            return true;
    }
    if ((o->flags & kGrid) != 0 && gridParameters.DiffersFrom(o->gridParameters)) return true;
    if ((o->flags & kBackToFront) != 0) {
        if (matrix.RotationDistanceSquared(o->matrix) != 0.0 || eyePoint.DiffersFrom(o->eyePoint)) return true;
    }
    return false;
}

std::unique_ptr<Settings> Object::DisplayGeometrySettings::Clone() const {
    return std::make_unique<DisplayGeometrySettings>(*this);
}

Object::WorldCoordinateSettings::WorldCoordinateSettings() { worldMatrix.SetIdentity(); }

bool Object::WorldCoordinateSettings::Differs(const Settings& other) const {
    const auto* o = SameClass<WorldCoordinateSettings>(other);
    if (o == nullptr) return true;
    return hardShadingAngle != o->hardShadingAngle || !worldMatrix.Equals(o->worldMatrix);
}

std::unique_ptr<Settings> Object::WorldCoordinateSettings::Clone() const {
    return std::make_unique<WorldCoordinateSettings>(*this);
}

Object::ObjectDynSettings::ObjectDynSettings() { warpMatrix.SetIdentity(); }

bool Object::ObjectDynSettings::Differs(const Settings& other) const {
    const auto* o = SameClass<ObjectDynSettings>(other);
    if (o == nullptr) return true;
    // A displacement image may change its pixels without any notice, so a displaced
    // object is rebuilt whenever it is asked with settings.
    if (displacementImage != nullptr || o->displacementImage != nullptr) return true;
    if (warps.size() != o->warps.size()) return true;
    // Without warps the warp matrix does not matter.
    if (warps.empty()) return false;
    if (!warpMatrix.Equals(o->warpMatrix)) return true;
    for (size_t i = 0; i < warps.size(); ++i)
        if (!warps[i].Equals(o->warps[i])) return true;
    return false;
}

std::unique_ptr<Settings> Object::ObjectDynSettings::Clone() const { return std::make_unique<ObjectDynSettings>(*this); }

// Only plain records are shared: a displacement image is read anew at every rebuild, and
// warps are compared by their own rules.
bool Object::ObjectDynSettings::SameValues(const Settings& other) const {
    const auto* o = SameClass<ObjectDynSettings>(other);
    return o != nullptr && displacementImage == nullptr && o->displacementImage == nullptr && warps.empty() &&
           o->warps.empty() && restoreSource == o->restoreSource && warpMatrix.Equals(o->warpMatrix);
}

// ---- Ports ----------------------------------------------------------------------------

// The one settings record every object's warps run on; nothing changes its values.
static const WarpUnit& WarpEvaluator() {
    static const WarpUnit unit;
    return unit;
}

static Object& OwningObject(OutputPort& port) { return static_cast<Object&>(port.Owner()); }

static const PackedObjDB* SourceMesh(InputLink& link) { return static_cast<const PackedObjDB*>(link.GetSourceValue()); }

static Point3 VertexPosition(const PackedVertex& v) { return Point3{v.px, v.py, v.pz}; }

Object::BoundsPort::BoundsPort(Object& owner, const char* name)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput") {}

bool Object::BoundsPort::Compute(Settings* settings) {
    (void)settings;
    OwningObject(*this).DropKdTree();
    box.SetEmpty();
    const PackedObjDB* mesh = SourceMesh(geometryInput);
    if (mesh == nullptr) return false;
    if (mesh->VertexCount() == 0) {
        box = BoundingBox::Zero();
        return true;
    }
    for (int32_t i = mesh->vertices.Count() - 1; i >= 0; --i) box.AddPoint(VertexPosition(mesh->vertices[i]));
    return true;
}

std::optional<Object::WorldPlacement> Object::WorldPlacement::Of(const Matrix4& world) {
    Matrix4 inverse = world;
    if (inverse.Invert() != 0) return std::nullopt;
    WorldPlacement placement;
    placement.matrix = world;
    for (int row = 0; row < 3; ++row) placement.normalRows[row] = inverse.Row(row);
    return placement;
}

Float3 Object::WorldPlacement::PlacedPosition(const Matrix4& world, const PackedVertex& vertex) {
    Point3 p;
    TransformPoint3(p, world, VertexPosition(vertex));
    return Float3{float(p.x), float(p.y), float(p.z)};
}

Float3 Object::WorldPlacement::PlacedNormal(const Point3 (&rows)[3], const PackedVertex& vertex) {
    const Point3 normal{vertex.nx, vertex.ny, vertex.nz};
    return Float3{float(Dot(rows[0], normal)), float(Dot(rows[1], normal)), float(Dot(rows[2], normal))};
}

Object::WorldVertexPort::WorldVertexPort(Object& owner, const char* name)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput") {}

// The world placement comes from the settings the element-interpolation links push in;
// without them there is no placement to compute with.
bool Object::WorldVertexPort::Compute(Settings* settings) {
    const auto* world = dynamic_cast<const WorldCoordinateSettings*>(settings);
    const PackedObjDB* mesh = SourceMesh(geometryInput);
    if (mesh == nullptr || world == nullptr) return false;
    const int32_t n = mesh->VertexCount();
    points.Resize(n);
    for (int32_t i = 0; i < n; ++i) points[i] = WorldPlacement::PlacedPosition(world->worldMatrix, mesh->vertices[i]);
    return true;
}

Object::WorldNormalPort::WorldNormalPort(Object& owner, const char* name)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput") {}

bool Object::WorldNormalPort::Compute(Settings* settings) {
    const auto* world = dynamic_cast<const WorldCoordinateSettings*>(settings);
    const PackedObjDB* mesh = SourceMesh(geometryInput);
    if (mesh == nullptr || world == nullptr) return false;
    // Normals go through the inverse transpose: with row vectors, the dot products of the
    // inverse's rows with the normal. A singular placement (scale 0) has no normals.
    const std::optional<WorldPlacement> placement = WorldPlacement::Of(world->worldMatrix);
    if (!placement) return false;
    const int32_t n = mesh->NormalCount();
    normals.Resize(n);
    for (int32_t i = 0; i < n; ++i) normals[i] = placement->Normal(mesh->vertices[i]);
    return true;
}

Object::GradientsPort::GradientsPort(Object& owner, const char* name)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput") {}

void Object::GradientsPort::ClearResult() {
    gradients.u.Clear();
    gradients.v.Clear();
}

// Adds vector to entry i of the list when i names one.
static void AddTo(Float3Array& list, int32_t i, const Point3& vector) {
    if (i < 0 || i >= list.Count()) return;
    Float3& entry = list[i];
    entry.x += float(vector.x);
    entry.y += float(vector.y);
    entry.z += float(vector.z);
}

static void NormaliseEntries(Float3Array& list) {
    for (Float3& entry : list) {
        double length = std::sqrt(double(entry.x) * entry.x + double(entry.y) * entry.y + double(entry.z) * entry.z);
        if (!(length > 0.0)) continue;
        entry = Float3{float(entry.x / length), float(entry.y / length), float(entry.z / length)};
    }
}

// True when every corner of the polygon lies on the line through its neighbours.
static bool AllCornersStraight(const std::vector<Point3>& p) {
    const size_t n = p.size();
    for (size_t i = 0; i < n; ++i) {
        const Point3& prev = p[(i + n - 1) % n];
        const Point3& next = p[(i + 1) % n];
        Point3 c = Cross(p[i] - prev, next - p[i]);
        if (Dot(c, c) > 1e-5) return false;
    }
    return true;
}

bool Object::GradientsPort::Compute(Settings* settings) {
    (void)settings;
    const PackedObjDB* mesh = SourceMesh(geometryInput);
    if (mesh == nullptr) return false;
    const int32_t count = mesh->TexCoordCount();
    gradients.u.Resize(count);
    gradients.v.Resize(count);
    for (int32_t i = 0; i < count; ++i) gradients.u[i] = gradients.v[i] = Float3{};
    if (count == 0) return true;

    IntArray corners(10);
    std::vector<Point3> positions;
    for (int32_t f = 0; f < mesh->FaceCount(); ++f) {
        int32_t kind = 0;
        int32_t part = 0;
        corners.Resize(0);
        mesh->GetFaceIndices(f, kind, part, corners);
        const int32_t n = corners.Count();
        if (n < 3) continue;
        positions.resize(size_t(n));
        for (int32_t k = 0; k < n; ++k) positions[size_t(k)] = mesh->Vertex(corners[k]);
        if (AllCornersStraight(positions)) continue;
        for (int32_t i = 0; i + 2 < n; ++i) {
            const int32_t i0 = corners[0];
            const int32_t i1 = corners[i + 1];
            const int32_t i2 = corners[i + 2];
            const Point3 e1 = positions[size_t(i + 1)] - positions[0];
            const Point3 e2 = positions[size_t(i + 2)] - positions[0];
            const Point3 normal = Cross(e1, e2);
            const double lengthSquared = Dot(normal, normal);
            if (!(lengthSquared > 0.0) || std::sqrt(lengthSquared) < 1e-5) continue;
            // Rows e1, e2, normal: the solution of M g = (b1, b2, 0) by Cramer's rule.
            const double det = Dot(e1, Cross(e2, normal));
            if (det == 0.0) continue;
            const Point3 c1 = Cross(e2, normal) * (1.0 / det);
            const Point3 c2 = Cross(normal, e1) * (1.0 / det);
            const Point3 t0 = mesh->TexCoord(i0);
            const Point3 t1 = mesh->TexCoord(i1);
            const Point3 t2 = mesh->TexCoord(i2);
            const Point3 gu = c1 * (t1.x - t0.x) + c2 * (t2.x - t0.x);
            const Point3 gv = c1 * (t1.y - t0.y) + c2 * (t2.y - t0.y);
            for (int32_t corner : {i0, i1, i2}) {
                AddTo(gradients.u, corner, gu);
                AddTo(gradients.v, corner, gv);
            }
        }
    }
    NormaliseEntries(gradients.u);
    NormaliseEntries(gradients.v);
    return true;
}

Object::DisplayGeometryPort::DisplayGeometryPort(Object& owner, const char* name)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput") {}

DisplayRecord& Object::DisplayGeometryPort::Record() {
    if (record == nullptr) record = std::make_unique<DisplayRecord>();
    return *record;
}

void Object::DisplayGeometryPort::ClearResult() {
    if (record == nullptr) return;
    record->partEdges.Clear();
    record->displayEdges.Clear();
    record->displayMesh.Clear();
    record->meshToDraw = nullptr;
}

// The boundary of a set of faces: each face edge (c, d) cancels one earlier (d, c), else
// it is appended. The earliest matching edge is the one removed, and the survivors keep
// their order. A map of live positions per directed edge keeps this linear in the edges.
static void AppendBoundaryEdges(VertexPairArray& out, const PackedObjDB& mesh, const std::vector<int32_t>& faces) {
    auto key = [](int32_t a, int32_t b) { return (uint64_t(uint32_t(a)) << 32) | uint32_t(b); };
    std::vector<VertexPair> edges;
    std::vector<bool> alive;
    std::unordered_map<uint64_t, std::vector<size_t>> open;  // positions still alive, oldest first
    IntArray corners(10);
    for (int32_t f : faces) {
        int32_t kind = 0;
        int32_t part = 0;
        corners.Resize(0);
        mesh.GetFaceIndices(f, kind, part, corners);
        const int32_t n = corners.Count();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t c = corners[(k + n - 1) % n];
            const int32_t d = corners[k];
            auto reverse = open.find(key(d, c));
            if (reverse != open.end() && !reverse->second.empty()) {
                alive[reverse->second.front()] = false;
                reverse->second.erase(reverse->second.begin());
                continue;
            }
            open[key(c, d)].push_back(edges.size());
            edges.push_back(VertexPair{c, d});
            alive.push_back(true);
        }
    }
    for (size_t i = 0; i < edges.size(); ++i) {
        if (alive[i]) out.Append(edges[i]);
    }
}

static void CollectPartOutlines(DisplayRecord& record, const PackedObjDB& mesh) {
    std::vector<std::pair<int32_t, int32_t>> byPart;  // (part, face)
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const int32_t part = mesh.faces[f].part;
        // Only real parts have an entry; other negative numbers would index before the list.
        if (part < 0) continue;
        byPart.emplace_back(part, f);
    }
    std::stable_sort(byPart.begin(), byPart.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> faces;
    for (size_t i = 0; i < byPart.size();) {
        const int32_t part = byPart[i].first;
        faces.clear();
        for (; i < byPart.size() && byPart[i].first == part; ++i) faces.push_back(byPart[i].second);
        if (record.partEdges.Count() < part + 1) record.partEdges.Resize(part + 1);
        AppendBoundaryEdges(record.partEdges[part], mesh, faces);
    }
}

bool Object::DisplayGeometryPort::Compute(Settings* settings) {
    const PackedObjDB* source = SourceMesh(geometryInput);
    if (source == nullptr) return false;
    ClearResult();
    auto* s = dynamic_cast<DisplayGeometrySettings*>(settings);
    // The port's own copy loses the force bit, so the next equal request is not forced.
    if (s != nullptr) s->flags &= ~DisplayGeometrySettings::kForce;
    const int32_t flags = s != nullptr ? s->flags : 0;
    DisplayRecord& record = Record();
    if (flags == 0) {
        record.meshToDraw = source;
        return true;
    }
    Object& object = OwningObject(*this);
    PartStyleQuery partStyle = [&object](int32_t part) { return object.MaterialStyleOfPart(part); };
    PackedObjDB& display = record.displayMesh;
    if ((flags & DisplayGeometrySettings::kGrid) != 0) {
        BuildDisplayMesh(display, *source, s->gridParameters, Point3{0.0, 0.0, 0.0}, partStyle, nullptr, nullptr);
    } else {
        display.vertices.Assign(source->vertices);
        display.faces.Assign(source->faces);
        display.indices.Assign(source->indices);
        display.flags = source->flags;
    }
    if ((flags & DisplayGeometrySettings::kPartOutlines) != 0) CollectPartOutlines(record, display);
    if ((flags & DisplayGeometrySettings::kDisplayEdges) != 0) {
        ExtractDisplayEdges(record.displayEdges, *source,
                            std::span<const Float3>(s->edgeParameters.Data(), size_t(s->edgeParameters.Count())));
    }
    if ((flags & DisplayGeometrySettings::kCartoon) != 0)
        ApplyCartoonTexCoords(display, partStyle, s->lightDirection, s->matrix);
    if ((flags & DisplayGeometrySettings::kBackToFront) != 0)
        SortFacesBackToFront(display, s->eyePoint, s->matrix);
    else
        display.SortFacesByPart();
    record.meshToDraw = &display;
    return true;
}

Object::ObjectDynPort::ObjectDynPort(Object& owner, const char* name, DynPassing passing)
    : OutputPort(owner, name), geometryInput(*this, "GeometryInput"), passing(passing) {}

PackedObjDB& Object::ObjectDynPort::Mesh() {
    if (mesh == nullptr) mesh = std::make_unique<PackedObjDB>();
    return *mesh;
}

void Object::ObjectDynPort::ClearResult() {
    if (mesh != nullptr) mesh->Clear();
    result = mesh.get();
}

bool Object::ObjectDynPort::Compute(Settings* settings) {
    auto* source = static_cast<PackedObjDB*>(geometryInput.GetSourceValue());
    if (source == nullptr) return false;
    const auto* s = dynamic_cast<const ObjectDynSettings*>(settings);
    Object& object = OwningObject(*this);
    const bool warped = s != nullptr && !s->warps.empty() && object.IsActivePiece();
    // Nothing changes the built mesh: a copy of it would only double every letter's
    // memory, so its readers read it where it is.
    if (passing == DynPassing::Borrow && !warped) {
        mesh.reset();  // a copy no longer handed out gives its storage back
        result = source;
        return true;
    }
    PackedObjDB& mesh = Mesh();
    result = &mesh;
    // A custom mesh whose built mesh was emptied gets this port's last mesh back.
    if (s != nullptr && s->restoreSource && source->VertexCount() == 0 && mesh.VertexCount() > 0)
        source->Assign(mesh);
    else
        mesh.Assign(*source);
    // Displacement sampling joins with the image sampler. Without a deformation the
    // copied normals stay.
    if (!warped) return true;
    const PackedObjDB input(mesh);
    NodeTransform& local = object.GetLocalTransform();
    const Point3 pivot = local.GetTranslate() + local.GetOrigin();
    const Matrix4 world = object.GetWorldMatrix();
    std::vector<Matrix4> perVertex;
    for (const WarpInstance& warp : s->warps)
        WarpEvaluator().ApplyWarp(warp, mesh, input, perVertex, s->warpMatrix, world, &pivot);
    BuildNormals(mesh, DefaultHardShadingAngle());
    return true;
}
