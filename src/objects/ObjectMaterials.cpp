// Material stacks of objects: the stored and applied lists per part, inheritance from
// ancestor objects and the texture-coordinate mapping of freshly built meshes.

#include "objects/Object.h"

#include "objects/ObjectP.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "scene/SceneX.h"
#include "mesh/PackedObjDB.h"
#include "foundation/CommandIO.h"

#include <cmath>
#include <cstring>
#include <vector>

static bool IsMaterialPart(int32_t part) { return part >= 0 && part < Object::kMaxMaterialParts; }

// A stack whose first item refers to "defaultMtl" in the object's scene.
static MaterialStack DefaultMaterialStack(SceneX& scene) {
    NameTable& names = scene.GetNameTable();
    NameRef reference;
    reference.Adopt(&names, names.Intern(kDefaultMaterialName, nullptr));
    MaterialStack stack;
    stack.SetMaterialAt(0, reference);
    return stack;
}

MaterialStack* Object::MaterialStackAt(int32_t part, bool front) {
    if (!IsMaterialPart(part)) return nullptr;
    MaterialStackArray* list = MaterialStacks(front);
    if (list == nullptr) return nullptr;
    if (list->Count() < part + 1) {
        const MaterialStack fresh = DefaultMaterialStack(*GetScene());
        while (list->Count() < part + 1) list->Append(fresh);
    }
    return &(*list)[part];
}

MaterialStack* Object::StoredMaterialStack(int32_t part, bool front) {
    MaterialStackArray* list = MaterialStacks(front);
    return list != nullptr && part >= 0 && part < list->Count() ? &(*list)[part] : nullptr;
}

MaterialStack* Object::AppliedMaterialStackAt(int32_t part, bool front) {
    if (!IsMaterialPart(part)) return nullptr;
    MaterialStackArray* list = AppliedMaterialStacks(front);
    if (list == nullptr) return nullptr;
    if (list->Count() < part + 1) {
        const MaterialStack fresh = DefaultMaterialStack(*GetScene());
        while (list->Count() < part + 1) list->Append(fresh);
    }
    return &(*list)[part];
}

int32_t Object::MaterialStyleOfPart(int32_t part) {
    MaterialStackArray* list = AppliedMaterialStacks(true);
    if (list == nullptr || part < 0 || part >= list->Count()) return -1;
    for (int32_t style : {kStyleCartoon, kStyleWireframe, kStyleHiddenLine}) {
        if ((*list)[part].UsesMaterialStyle(style)) return style;
    }
    return -1;
}

MaterialStack* Object::MaterialStackForElement(int32_t element, bool front, bool applied) {
    const PackedObjDB* mesh = MeshForMode(1);
    if (mesh == nullptr || element < 0 || element >= mesh->FaceCount()) return nullptr;
    int32_t kind = 0, part = -1, vertexCount = 0, texCount = 0, normalCount = 0;
    const int32_t *vertices = nullptr, *texCoords = nullptr, *normals = nullptr;
    mesh->GetFaceRefs(element, kind, part, vertexCount, vertices, texCount, texCoords, normalCount, normals);
    if (!IsMaterialPart(part)) return nullptr;
    return applied ? AppliedMaterialStackAt(part, front) : MaterialStackAt(part, front);
}

// Grows the list with empty stacks up to the part and copies the stack into it. The
// stack is copied first: it may live in the very list that is about to grow.
static void PutStack(MaterialStackArray* list, int32_t part, const MaterialStack* stack) {
    if (list == nullptr || !IsMaterialPart(part)) return;
    if (stack == nullptr) {
        while (list->Count() < part + 1) list->Append(MaterialStack());
        return;
    }
    // A list long enough takes the stack by assignment. One that must grow first takes a
    // copy made before: the stack may be one of its own, moved by the growth. (Making a
    // copy looks the stack's names up in the name table again; assigning does not.)
    if (list->Count() > part) {
        (*list)[part] = *stack;
        return;
    }
    const MaterialStack copy = *stack;
    while (list->Count() < part + 1) list->Append(MaterialStack());
    (*list)[part] = copy;
}

void Object::SetMaterialStackAt(int32_t part, const MaterialStack* stack, bool front) {
    PutStack(MaterialStacks(front), part, stack);
}

void Object::SetAppliedMaterialStackAt(int32_t part, const MaterialStack* stack, bool front) {
    PutStack(AppliedMaterialStacks(front), part, stack);
}

void Object::WarpsChanged() {
    if (!warps.empty()) AddFlags(kUpdateWarps);
    Rebuild();
    BindPorts();
}

int Object::SyncMaterialStacks() {
    if (MaterialStackArray* stored = MaterialStacks(true); stored != nullptr) {
        const int32_t parts = stored->Count();
        for (int32_t part = 0; part < parts; ++part) SetAppliedMaterialStackAt(part, MaterialStackAt(part, true), true);
    }
    MaterialStackArray* storedBack = MaterialStacks(false);
    MaterialStackArray* appliedBack = AppliedMaterialStacks(false);
    if (storedBack != nullptr && appliedBack != nullptr && storedBack != appliedBack) {
        for (int32_t part = 0; part < storedBack->Count(); ++part) {
            while (appliedBack->Count() < part + 1) appliedBack->Append(MaterialStack());
            (*appliedBack)[part] = (*storedBack)[part];
        }
    }
    AddFlags(kUpdateMaterials);
    AddFlags(kUpdateGeometry);
    Rebuild();
    BindPorts();
    return 0;
}

void Object::ResetMappingTransforms() {
    MaterialStackArray* stored = MaterialStacks(true);
    if (stored == nullptr) return;
    for (MaterialStack& stack : *stored) {
        if (MaterialStackItem* first = stack.FirstItem(); first != nullptr)
            first->workingMapTransform.Assign(first->mapTransform);
    }
}

int Object::FitMaterialMappings() {
    BoundingBox box;
    if (!IsNullObject(this) && IsActivePiece()) box = WorldBoundingBox(kModePreview);
    const Point3 centre = box.Center();
    if (MaterialStackArray* stored = MaterialStacks(true); stored != nullptr) {
        const Matrix4 world = GetWorldMatrix();
        for (MaterialStack& stack : *stored) {
            MaterialStackItem* first = stack.FirstItem();
            if (first == nullptr) continue;
            int32_t width = 0;
            int32_t height = 0;
            PlanarMappingExtent(first->mappingStyle, box, width, height);
            first->applySpread = true;
            if (first->mappingStyle != kMappingCamera) first->applyObjectMatrix = world;
            first->applyWidth = width;
            first->applyHeight = height;
            first->applyCenter = centre;
        }
        if (MaterialStackArray* applied = AppliedMaterialStacks(true); applied != nullptr && applied != stored)
            applied->Assign(*stored);
    }
    return SyncMaterialStacks();
}

bool Object::UsesGeometricMapping() {
    MaterialStackArray* stored = MaterialStacks(true);
    if (stored == nullptr) return false;
    for (const MaterialStack& stack : *stored) {
        const MaterialStackItem* first = stack.FirstItem();
        if (first == nullptr) continue;
        if (first->mappingStyle != kMappingUV && first->mappingStyle != kMappingUVP) return true;
        if (first->hasMapTransform) return true;
        if (first->tilingStyle == kTilingRepeat || first->tilingStyle == kTilingMirror) return true;
    }
    return false;
}

int32_t Object::MaxStackDepth() {
    int32_t depth = 1;
    for (bool front : {true, false}) {
        const MaterialStackArray* list = MaterialStacks(front);
        if (list == nullptr) continue;
        for (const MaterialStack& stack : *list) depth = stack.ItemCount() > depth ? stack.ItemCount() : depth;
    }
    return depth;
}

bool Object::PartTiling(int32_t part, int32_t& outX, int32_t& outY, bool force) {
    outX = 1;
    outY = 1;
    const MaterialStackArray* stored = MaterialStacks(true);
    if (stored == nullptr || part < 0 || part >= stored->Count()) return false;
    const MaterialStackItem* first = (*stored)[part].FirstItem();
    if (first == nullptr) return false;
    return force || first->mappingStyle == kMappingUVP;
}

MaterialStack Object::MakeSingleMaterialStack(const SceneMember& material) {
    return MaterialStack::FromMaterial(material);
}

int Object::BeginMaterialStackBlock(CommandIO& stream) {
    MaterialStackArray* stored = MaterialStacks(true);
    if (stored == nullptr) return kCommandFailed;
    return ::BeginMaterialStackBlock(stream, *stored, kMaxMaterialParts - 1);
}

// ---- Mapping of freshly built meshes -------------------------------------------------------

namespace {
/// What one part of the mesh is mapped with: a copy of its effective stack (the object's
/// own or an ancestor's), whether that stack came from an ancestor and the matrix that
/// takes this object's coordinates into that ancestor's frame.
struct PartMapping {
    bool hasStack = false;
    MaterialStack stack;
    /// The stack's mapping needs, asked once per build rather than once per element.
    uint32_t needs = 0;
    /// The sample every vertex of the part is mapped with: the first item's mapping fields
    /// are filled once; the vertex sets the footprints and object point (the only fields
    /// mapping rewrites) and, when asked for, the normal.
    MappingSample sample;
    bool inherited = false;
    Matrix4 relative;
    /// The first item maps each corner's own u and v (`MaterialStackItem::MapsSurfaceAxes`):
    /// the corners to map are gathered in `surfacePoints` and mapped together.
    bool surfaceAxes = false;
    IntArray surfacePoints;
};
}  // namespace

// The bits of the mapping needs that ask for per-corner positions, and those whose
// wrapping coordinates need the seam repair.
static constexpr uint32_t kPositionNeeds = kNeedsSpherical | kNeedsPlanar | kNeedsCylindrical | kNeedsCubic | kNeedsCamera;
static constexpr uint32_t kSeamNeeds = kNeedsSpherical | kNeedsCylindrical | kNeedsCubic;

// The corners of face f as packed vertex indices, or an empty span when the face's range
// lies outside the index pool or names a vertex the mesh does not have.
static bool FaceCorners(const PackedObjDB& mesh, int32_t f, const int32_t*& outCorners, int32_t& outCount) {
    const PackedFace& face = mesh.faces[f];
    const int32_t count = face.count;
    if (face.first < 0 || count <= 0 || face.first > mesh.indices.Count() - count) return false;
    const int32_t* corners = mesh.indices.Data() + face.first;
    for (int32_t k = 0; k < count; ++k) {
        if (corners[k] < 0 || corners[k] >= mesh.vertices.Count()) return false;
    }
    outCorners = corners;
    outCount = count;
    return true;
}

// u values exactly 0 on a seam take a neighbour's u; then a face spanning the wrap
// (values near 0 and near 1) is moved to one side by adding 1 to its low values.
static void RepairSeams(PackedObjDB& mesh, int32_t partCount) {
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const int32_t part = mesh.faces[f].part;
        if (part < 0 || part >= partCount) continue;
        const int32_t* corners = nullptr;
        int32_t n = 0;
        if (!FaceCorners(mesh, f, corners, n)) continue;
        Float3Array& coords = mesh.partTexCoords[part];
        if (coords.Count() < mesh.vertices.Count()) continue;
        for (int32_t k = 0; k < n; ++k) {
            Float3& corner = coords[corners[k]];
            if (corner.x != 0.0f) continue;
            if (k == n - 1) {
                const Float3& firstCorner = coords[corners[0]];
                corner.x = firstCorner.x != 0.0f || n < 2 ? firstCorner.x : coords[corners[1]].x;
                continue;
            }
            const Float3& next = coords[corners[k + 1]];
            if (next.y != corner.y && next.x != 0.0f) {
                corner.x = next.x;
                continue;
            }
            corner.x = coords[corners[(k + n - 1) % n]].x;
        }
        bool lowU = false, highU = false, lowV = false, highV = false;
        for (int32_t k = 0; k < n; ++k) {
            const Float3& corner = coords[corners[k]];
            lowU = lowU || corner.x < 0.15f;
            highU = highU || corner.x >= 0.85f;
            lowV = lowV || corner.y < 0.15f;
            highV = highV || corner.y >= 0.85f;
        }
        for (int32_t k = 0; k < n; ++k) {
            Float3& corner = coords[corners[k]];
            if (lowU && highU && corner.x < 0.5f) corner.x += 1.0f;
            if (lowV && highV && corner.y < 0.5f) corner.y += 1.0f;
        }
    }
}

// True for the styles whose projection reads the item's width and height (the planar,
// cylindrical, cubic and drawing ones); the others never look at the size.
static bool MappingReadsSize(int32_t style) {
    return (style >= kMappingPlanarX && style <= kMappingCubic) || style == kMappingDrawing;
}

bool Object::ApplyMaterialMappings(PackedObjDB& mesh) {
    if (mesh.faces.Count() == 0) return false;
    MaterialStackArray* stored = MaterialStacks(true);
    if (stored == nullptr) return false;
    SceneX* scene = GetScene();
    const int32_t partCount = stored->Count();
    const int32_t vertexCount = mesh.vertices.Count();

    // One list per part, at the part's index. Lists left by an earlier build of the same
    // mesh are overwritten whole (their storage serves again) rather than appended after,
    // which would shift every part; lists beyond the parts are dropped.
    if (mesh.partTexCoords.Count() > partCount) mesh.partTexCoords.Resize(partCount);
    std::vector<PartMapping> parts(static_cast<size_t>(partCount));
    const bool parentSelected = GetParent() != nullptr && scene != nullptr && scene->IsInSelection(GetParent());

    for (int32_t i = 0; i < partCount; ++i) {
        MaterialStack* stack = MaterialStackAt(i, true);
        Object* owner = this;
        const int32_t listIndex = i;
        if (listIndex == mesh.partTexCoords.Count()) mesh.partTexCoords.Append(Float3Array{10});

        if (InheritsMaterials()) {
            for (DAGNode* parent = owner->GetParent(); parent != nullptr; parent = owner->GetParent()) {
                if (parent->GetKind() != kKindObject || IsRootNode(parent)) break;
                if (stack == nullptr || stack->IsCustomized()) break;
                owner = static_cast<Object*>(parent);
                stack = owner->MaterialStackAt(i, true);
                if (!owner->InheritsMaterials()) break;
            }
        }
        PartMapping& mapping = parts[static_cast<size_t>(i)];
        if (owner != this) {
            mapping.inherited = true;
            Matrix4 inverseOwner;
            inverseOwner.AssignInverse(owner->GetWorldMatrix());
            MultiplyMatrix4(mapping.relative, GetWorldMatrix(), inverseOwner);
        }
        if (stack != nullptr) {
            stack->SetOwner(owner);
            SetAppliedMaterialStackAt(i, stack, true);
        }

        Float3Array& coords = mesh.partTexCoords[listIndex];
        coords.Reserve(vertexCount);
        coords.Resize(vertexCount);
        // One pass over plain arrays: appending would store the list's count per vertex.
        const PackedVertex* vertices = mesh.vertices.Data();
        Float3* texCoords = coords.Data();
        for (int32_t v = 0; v < vertexCount; ++v) texCoords[v] = Float3{vertices[v].u, vertices[v].v, 0.0f};

        if (stack != nullptr && !HasStateFlags(kStateIsFragment) && parentSelected) {
            MaterialStackItem* first = stack->FirstItem();
            // Only where the projection reads the size: writing one into a style that never
            // reads it would change the saved item with whatever the letters were last built
            // under, and nothing else.
            if (first != nullptr && !first->applySpread && MappingReadsSize(first->mappingStyle)) {
                BoundingBox box;
                for (const PackedVertex& vertex : mesh.vertices) box.AddPoint(Point3{vertex.px, vertex.py, vertex.pz});
                int32_t width = 0;
                int32_t height = 0;
                PlanarMappingExtent(first->mappingStyle, box, width, height);
                const int32_t larger = width > height ? width : height;
                first->applyWidth = larger;
                first->applyHeight = larger;
            }
        }
        if (stack != nullptr) {
            mapping.hasStack = true;
            mapping.stack = *stack;
            mapping.needs = mapping.stack.MappingNeeds();
            if (const MaterialStackItem* first = mapping.stack.FirstItem(); first != nullptr) {
                first->FillMappingFields(mapping.sample);
                mapping.surfaceAxes = first->MapsSurfaceAxes();
                if (mapping.surfaceAxes) mapping.surfacePoints.Reserve(vertexCount);
            }
        }
    }

    bool repairSeams = false;
    std::vector<uint8_t> mapped(static_cast<size_t>(vertexCount), 0);
    for (int32_t f = 0; f < mesh.faces.Count(); ++f) {
        const int32_t part = mesh.faces[f].part;
        if (part < 0 || part >= partCount) continue;
        PartMapping& mapping = parts[static_cast<size_t>(part)];
        const MaterialStackItem* first = mapping.hasStack ? mapping.stack.FirstItem() : nullptr;
        if (first == nullptr) continue;
        const int32_t* corners = nullptr;
        int32_t n = 0;
        if (!FaceCorners(mesh, f, corners, n)) continue;

        const uint32_t needs = mapping.needs;
        const bool wantsPosition = (needs & kNeedsTexCoords) == 0 && (needs & kPositionNeeds) != 0;
        const bool wantsNormal = (needs & kNeedsTexCoords) == 0 && (needs & kNeedsCubic) != 0;
        if ((needs & kNeedsTexCoords) == 0 && (needs & kSeamNeeds) != 0) repairSeams = true;

        Float3Array& coords = mesh.partTexCoords[part];
        if (mapping.surfaceAxes) {
            // Mapped after the walk, all of the part's corners in one call.
            for (int32_t k = 0; k < n; ++k) {
                const int32_t v = corners[k];
                if (mapped[static_cast<size_t>(v)] != 0) continue;
                mapped[static_cast<size_t>(v)] = 1;
                mapping.surfacePoints.Append(v);
            }
            continue;
        }
        for (int32_t k = 0; k < n; ++k) {
            const int32_t v = corners[k];
            if (mapped[static_cast<size_t>(v)] != 0) continue;
            mapped[static_cast<size_t>(v)] = 1;
            const PackedVertex& vertex = mesh.vertices[v];

            MappingSample& sample = mapping.sample;
            const Point3 texCoord{coords[v].x, coords[v].y, coords[v].z};
            sample.surfaceFootprint[0] = sample.surfaceFootprint[1] = texCoord;
            sample.footprint[0] = sample.footprint[1] = texCoord;
            sample.objectPoint = Point3{};
            if (wantsPosition) {
                sample.objectPoint = Point3{vertex.px, vertex.py, vertex.pz};
                if (mapping.inherited) {
                    Point3 moved;
                    TransformPoint3(moved, mapping.relative, sample.objectPoint);
                    sample.objectPoint = moved;
                }
            }
            if (wantsNormal) sample.objectNormal = Point3{vertex.nx, vertex.ny, vertex.nz};
            first->MapCoordinates(sample, false);
            // The two corners went in equal and come back equal. Taking x and y from
            // different corners keeps the two reads apart, so each is served by the store
            // that wrote it; one wide read of a corner's x and y (what the compiler makes of
            // adjacent reads) waits for both stores to reach the cache, on every vertex.
            coords[v].x = static_cast<float>(sample.footprint[0].x);
            coords[v].y = static_cast<float>(sample.footprint[1].y);
        }
    }

    for (int32_t part = 0; part < partCount; ++part) {
        const PartMapping& mapping = parts[static_cast<size_t>(part)];
        if (!mapping.surfaceAxes) continue;
        mapping.stack.FirstItem()->MapSurfaceAxes(mesh.partTexCoords[part].Data(), mapping.surfacePoints.Data(),
                                                  mapping.surfacePoints.Count());
    }

    if (repairSeams) RepairSeams(mesh, partCount);
    return true;
}
