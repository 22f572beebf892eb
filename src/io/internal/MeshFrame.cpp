/*
 * Shared steps of mesh export and import. For export, ForEachExportMesh hands out the meshes,
 * TakeCensus counts polygons by part, PlanSections turns the counts into sections, and CopySection
 * or CopyPartTriangulated extracts the geometry. For import, CreateImportObject, ImportMesh and
 * FinishImportObject run in that order, with the mesh filled between the last two;
 * ImportGroupObject runs the whole chain. A new object is held by both the scene and the created
 * list, so giving one up goes through DropImportObject, which takes it out of both.
 */
#include "io/internal/MeshFrame.h"

#include "extrude/ObjectX.h"
#include "extrude/ProfileM.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "materials/MaterialStack.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "mesh/FaceBuilder.h"
#include "mesh/FaceTriangulation.h"
#include "mesh/ObjDB.h"
#include "mesh/PackedObjDB.h"
#include "foundation/BusyCursor.h"
#include "foundation/NameTable.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace io::detail {

PartCensus TakeCensus(const GeometryInterface& mesh, BusyCursor& cursor, int32_t& faceCounter) {
    PartCensus census;
    const int32_t count = mesh.FaceCount();
    for (int32_t i = 0; i < count; ++i) {
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        const int32_t *v = nullptr, *t = nullptr, *nrm = nullptr;
        mesh.GetFaceRefs(i, kind, part, n, v, nt, t, nn, nrm);
        // Counted before the kind test, so lines and points move the cursor too. The count carries
        // over between meshes: after 4990 elements in one mesh, the tenth of the next makes the
        // step.
        if (++faceCounter % 5000 == 0) cursor.Step(1);
        if (kind != kMeshPolygon) continue;
        if (part >= 0 && part <= 5) ++census.slots[part];
        else if (part == -1) ++census.unassigned;
    }
    return census;
}

// Slots come out in ascending order: counts {0, 3, 0, 0, 2, 0} give the sections 1 and 4, and slot
// 1 becomes the stray host if a polygon has part -1 or 6.
SectionPlan PlanSections(const PartCensus& census, const GeometryInterface& mesh) {
    SectionPlan plan;
    for (int32_t k = 0; k < 6; ++k) {
        if (census.slots[k] > 0) plan.slots.push_back(k);
    }
    if (plan.slots.empty()) {
        if (census.unassigned == 0) return plan;
        plan.empty = false;
        plan.unassignedOnly = true;
        return plan;
    }
    plan.empty = false;
    // Polygons without a slot, or with a part beyond the six slots, would otherwise
    // vanish from the file: they go with the first slot section.
    const int32_t count = mesh.FaceCount();
    // The census has no count for parts above 5, so the mesh is searched again; the first stray
    // polygon settles the answer and ends the loop.
    for (int32_t i = 0; i < count && plan.strayHost < 0; ++i) {
        int32_t kind = 0, part = 0, n = 0, nt = 0, nn = 0;
        const int32_t *v = nullptr, *t = nullptr, *nrm = nullptr;
        mesh.GetFaceRefs(i, kind, part, n, v, nt, t, nn, nrm);
        if (kind == kMeshPolygon && (part < 0 || part > 5)) plan.strayHost = plan.slots.front();
    }
    return plan;
}

// With stray host 1, slot 1 takes the parts 1, -1 and 6, while slot 4 takes part 4 only.
bool PartInSection(const SectionPlan& plan, int32_t slot, int32_t part) {
    if (part == slot) return true;
    return slot == plan.strayHost && (part < 0 || part > 5);
}

void CopySection(const PackedObjDB& source, const SectionPlan& plan, int32_t slot, PackedObjDB& target) {
    target.Clear();
    std::vector<int32_t> welded;
    for (int32_t f = 0; f < source.FaceCount(); ++f) {
        const FaceView face = PackedFaceView(source, f);
        // PackedFaceView reports a count of 0 for a face whose index range lies outside the mesh,
        // so such a face is dropped here as well.
        if (face.kind != kMeshPolygon || face.count < 3) continue;
        if (slot >= 0 && !PartInSection(plan, slot, face.part)) continue;
        welded.clear();
        for (int32_t j = 0; j < face.count; ++j) {
            const int32_t c = face.corners[j];
            // A corner out of range ends the loop early. The welded list is then shorter than the
            // face, and the comparison below leaves the whole polygon out instead of writing it
            // with a corner missing.
            if (c < 0 || c >= source.VertexCount()) break;
            const PackedVertex& v = source.vertices[c];
            welded.push_back(target.AddVertexWelded({v.px, v.py, v.pz}, {v.nx, v.ny, v.nz}, v.u, v.v));
        }
        if (int32_t(welded.size()) == face.count) target.AddFaceDirect(kMeshPolygon, 0, face.count, welded.data(), -1);
    }
    target.flags = source.flags;
    target.ClearSources();
}

// Null means that the object does not cycle: it is of another type, or its face profile is missing
// or not a ProfileM.
static ProfileM* CyclingProfile(Object& object) {
    if (object.ObjectType() != Object::kTypeX) return nullptr;
    auto* extruded = dynamic_cast<ObjectX*>(&object);
    return extruded != nullptr ? dynamic_cast<ProfileM*>(extruded->FaceProfile()) : nullptr;
}

// The same item is reused for each frame of a cycling object, so a visitor that needs it after its
// call must copy it.
void ForEachExportMesh(const PointerArray& objects, int quality,
                       const std::function<void(const ExportMesh&)>& visit) {
    for (int32_t i = 0; i < objects.Count(); ++i) {
        auto* object = static_cast<Object*>(objects[i]);
        if (object == nullptr) continue;
        ExportMesh item;
        item.object = object;
        if (CyclingProfile(*object) == nullptr) {
            item.mesh = object->MeshForMode(quality);
            if (item.mesh != nullptr && item.mesh->FaceCount() > 0) visit(item);
            continue;
        }
        // The current frame is state shared outside this function. It has to be set before each
        // MeshForMode call, which fetches the mesh for that frame, and is put back after the loop
        // so that an export leaves the scene on the frame it had.
        const int32_t remembered = ProfileCurrentFrame;
        const int32_t frames = ProfileTotalFrames;
        SceneX* scene = object->GetScene();
        item.frameCount = frames;
        for (int32_t f = 0; f < frames; ++f) {
            SetCurrentFrameClamped(f, scene);
            item.frame = f;
            item.mesh = object->MeshForMode(quality);
            if (item.mesh != nullptr && item.mesh->FaceCount() > 0) visit(item);
        }
        SetCurrentFrameClamped(remembered, scene);
    }
}

// Frames count from 0 inside and from 1 in names: frame 2 gives "Drav Export-Frm3", or "Wing-Frame
// 3" in OBJ style for an object called Wing. A frame of -1 adds no suffix.
std::string UnassignedSectionName(const ExportMesh& item, bool objStyle) {
    std::string name = objStyle ? item.object->GetName() : "Drav Export";
    if (item.frame >= 0) name += (objStyle ? "-Frame " : "-Frm") + std::to_string(item.frame + 1);
    return name;
}

// Slots are also written from 1: object Wing, frame 2, slot 0 and the section word "-Part" give
// "Wing-Frm3-Part1".
std::string SlotSectionName(const ExportMesh& item, int32_t slot, const char* sectionWord) {
    std::string name = item.object->GetName();
    if (item.frame >= 0) name += "-Frm" + std::to_string(item.frame + 1);
    name += sectionWord;
    name += std::to_string(slot + 1);
    return name;
}

// A part without a stack of its own wears the default material; asking gives it none.
SceneMember* SlotMaterial(Object& object, int32_t slot) {
    if (MaterialStack* stack = object.StoredMaterialStack(slot, true)) return stack->GetFirstMaterial();
    SceneX* scene = object.GetScene();
    // The default is looked up only for a valid slot of an object in a scene; otherwise the result
    // is null, and callers must expect that.
    return slot >= 0 && slot < Object::kMaxMaterialParts && scene != nullptr
               ? scene->FindMaterial<SceneMember>(kDefaultMaterialName)
               : nullptr;
}

const char* SlotMaterialName(Object& object, int32_t slot) {
    SceneMember* material = SlotMaterial(object, slot);
    return material != nullptr ? material->GetName() : nullptr;
}

bool IsExtrudedObject(const Object& object) { return object.ObjectType() == Object::kTypeX; }

// The corners point into the mesh's own index array, so a view must not be used after that array
// changes. The corner values are not checked here; CopySection tests each against the vertex
// count.
FaceView PackedFaceView(const PackedObjDB& mesh, int32_t i) {
    FaceView view;
    const PackedFace* face = mesh.FaceAt(i);
    if (face == nullptr) return view;
    view.kind = face->kind;
    view.part = face->part;
    // The sum is made in 64 bits because a large first index plus the count could overflow 32. A
    // face that fails keeps its kind and part but has no corners.
    if (face->first < 0 || int64_t(face->first) + face->count > mesh.indices.Count()) return view;
    view.count = face->count;
    view.corners = mesh.indices.Data() + face->first;
    return view;
}

// The parent must already belong to a scene: the assert is compiled out when NDEBUG is set, and
// the pointer is then dereferenced as it is.
SceneX& ParentScene(SceneMember& parent) {
    SceneX* scene = parent.GetScene();
    assert(scene != nullptr && "an import parent belongs to a scene");
    return *scene;
}

// The name is cut to the buffer before the lookup, so the test for a clash sees the same text that
// the object will get.
std::string UniqueImportName(SceneX& scene, const char* name, bool dotAfterDigit) {
    char buffer[Scene::kNameBufferSize] = {};
    std::snprintf(buffer, sizeof buffer, "%s", name != nullptr ? name : "");
    if (scene.GetNameTable().Contains(buffer, true, false) == 0) return buffer;
    const size_t length = std::strlen(buffer);
    // Room is needed for the dot and the terminator. A taken "Part7" becomes "Part7." before
    // MakeUniqueName works on it; a name that fills the buffer goes on without the dot.
    if (dotAfterDigit && length > 0 && length + 1 < sizeof buffer &&
        std::isdigit(static_cast<unsigned char>(buffer[length - 1])) != 0) {
        buffer[length] = '.';
        buffer[length + 1] = '\0';
    }
    scene.MakeUniqueName(buffer);
    return buffer;
}

ObjectP* CreateImportObject(SceneMember& parent, const char* groupName, const char* origName, const char* path,
                            PointerArray& created) {
    SceneX& scene = ParentScene(parent);
    const std::string name = UniqueImportName(scene, groupName, false);
    auto* object = new ObjectP(scene, name.c_str());  // the scene owns its members
    // The scene name may have been changed to make it unique, so the name given by the file is
    // stored separately.
    object->SetOrigName(origName);
    object->SetParentByName(parent.GetName());
    object->SetFileName(path);
    created.Append(object);
    return object;
}

// After a null result the object is already deleted, and the caller must not touch it again.
PackedObjDB* ImportMesh(ObjectP* object, PointerArray& created) {
    PackedObjDB* target = object->MeshForMode(1);
    if (target == nullptr) {
        DropImportObject(object, created);
        return nullptr;
    }
    target->Clear();
    return target;
}

void DropImportObject(ObjectP* object, PointerArray& created) {
    // Only the last entry is compared, so an object has to be dropped before the next one is
    // appended. It leaves the list before the scene deletes it, so the list keeps no dangling
    // pointer.
    if (created.Count() > 0 && created.Last() == object) created.RemoveLast();
    if (SceneX* scene = object->GetScene(); scene != nullptr) scene->DeleteMember(object);
}

// One usable normal is enough. The limit is a length of about 0.032: (0, 0, 0.03) squares to
// 0.0009 and does not count, (0, 0, 0.04) squares to 0.0016 and does.
bool MeshHasNormals(const PackedObjDB& mesh) {
    for (const PackedVertex& v : mesh.vertices) {
        if (double(v.nx) * v.nx + double(v.ny) * v.ny + double(v.nz) * v.nz > 0.001) return true;
    }
    return false;
}

// On false the object has been deleted and taken off the list. The decision to keep normals comes
// from the vertices themselves; hadNormals only sets the flag.
bool FinishImportObject(ObjectP* object, PointerArray& created, double creaseAngle, PivotRule pivot,
                        bool hadTexCoords, bool hadNormals) {
    PackedObjDB* mesh = object->MeshForMode(1);
    if (mesh == nullptr || mesh->FaceCount() == 0 || mesh->VertexCount() == 0) {
        DropImportObject(object, created);
        return false;
    }
    // This must be asked before BuildNormals, which would fill in normals and make the mesh look
    // as if the file had supplied them.
    const bool keepNormals = MeshHasNormals(*mesh);
    if (!keepNormals) BuildNormals(*mesh, creaseAngle);
    if (hadTexCoords) mesh->flags |= PackedObjDB::kHasTexCoords;
    if (hadNormals) mesh->flags |= PackedObjDB::kHasNormals;
    mesh->ClearSources();
    object->CommitImportedMesh();
    // The stored angle says whether later rebuilds keep the file's normals (-1) or weld
    // with the angle; the normals just built are not built again.
    object->SetHardShadingAngle(keepNormals ? -1.0 : creaseAngle, false);
    if (pivot == PivotRule::BoundsCentre) {
        BoundingBox box;
        object->BoundsAtQuality(box, 1);
        // A box with its minimum above its maximum holds nothing, and its centre would be
        // meaningless.
        if (box.minX <= box.maxX) {
            NodeTransform& transform = object->GetLocalTransform();
            // The matrix is saved before the origin moves and set again afterwards, so that only
            // the pivot changes. A box from 2 to 6 in x puts the origin at 4.
            const Matrix4 before = transform.GetMatrix();
            transform.SetOrigin({(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2});
            transform.SetMatrix(before);
        }
    }
    return true;
}

void ImportGroupObject(SceneMember& parent, const std::string& groupName, int32_t& unnamed, const char* path,
                       PointerArray& created, const std::function<void(PackedObjDB&)>& fill,
                       const std::string& material, double creaseAngle, bool hadTexCoords) {
    std::string name = groupName;
    if (name.empty()) name = "Object " + std::to_string(unnamed);
    // Named groups advance the counter too: starting at 1, the groups "", "Body" and "" become
    // "Object 1", "Body" and "Object 3".
    ++unnamed;
    ObjectP* object = CreateImportObject(parent, name.c_str(), name.c_str(), path, created);
    PackedObjDB* target = ImportMesh(object, created);
    if (target == nullptr) return;
    fill(*target);
    target->ClearSources();
    object->CommitImportedMesh();
    // The name is the file's: a material the scene held under it before the import is the
    // one assigned.
    if (!material.empty()) object->AssignMaterial(0, material.c_str(), true);
    // Passing false for hadNormals leaves the flag unset, yet normals stored by the fill are still
    // found and kept.
    FinishImportObject(object, created, creaseAngle, PivotRule::BoundsCentre, hadTexCoords, false);
}

void CopyPartTriangulated(const PackedObjDB& source, int32_t part, PackedObjDB& target) {
    // The part's polygons over the source's packed vertices, cut into convex pieces in
    // their own planes first: a fan from a corner that does not see every other corner of
    // a concave polygon turns triangles over and reaches outside it. A convex piece fans
    // safely from any corner.
    ObjDB polygons;
    // Every vertex is added, used or not, so that corner numbers in the polygons and in their
    // pieces remain indices into the source.
    for (int32_t i = 0; i < source.VertexCount(); ++i) polygons.AddVertex(source.Vertex(i));
    IntArray corners{16};
    IntArray valid{16};
    for (int32_t i = 0; i < source.FaceCount(); ++i) {
        int32_t kind = 0, facePart = 0;
        corners.Clear();
        source.GetFaceIndices(i, kind, facePart, corners);
        if (kind != kMeshPolygon || facePart != part) continue;
        valid.Clear();
        // Unlike in CopySection, a bad corner is left out by itself and the polygon survives if
        // three corners remain.
        for (const int32_t c : corners)
            if (c >= 0 && c < source.VertexCount()) valid.Append(c);
        if (valid.Count() < 3) continue;
        polygons.AddFace(kMeshPolygon, 0, valid.Count(), valid.Data(), 0, nullptr, 0, nullptr, -1);
    }
    ObjDB pieces;
    (void)TriangulateMeshFaces(polygons, pieces);

    // Source lists of the target: one entry per packed vertex of the source that a copied
    // piece uses, in order of first use.
    std::vector<int32_t> remap(size_t(source.VertexCount()), -1);
    for (int32_t i = 0; i < pieces.FaceCount(); ++i) {
        int32_t kind = 0, piecePart = 0, n = 0, nt = 0, nn = 0;
        const int32_t *v = nullptr, *t = nullptr, *m = nullptr;
        pieces.GetFaceRefs(i, kind, piecePart, n, v, nt, t, nn, m);
        corners.Clear();
        for (int32_t k = 0; k < n; ++k) {
            const int32_t c = v[k];
            // Position, texture coordinate and normal are added together, and one index then
            // serves all three lists in AddFace. The target's lists must therefore be equally long
            // on entry; it is not cleared here.
            if (remap[size_t(c)] < 0) {
                const PackedVertex& packed = source.vertices[c];
                remap[size_t(c)] = target.AddVertex({packed.px, packed.py, packed.pz});
                target.AddTexCoord({packed.u, packed.v, 0.0});
                target.AddNormal({packed.nx, packed.ny, packed.nz});
            }
            corners.Append(remap[size_t(c)]);
        }
        // A piece with corners 0, 1, 2, 3 gives the triangles 0 1 2 and 0 2 3, which keep its
        // winding.
        for (int32_t j = 1; j + 1 < corners.Count(); ++j) {
            const int32_t tri[3] = {corners[0], corners[j], corners[j + 1]};
            target.AddFace(kMeshPolygon, 0, 3, tri, 3, tri, 3, tri, -1);
        }
    }
}

// The size includes the terminator: 32 leaves 31 bytes. A size of 0 means no cut, and a null name
// gives an empty text.
std::string CutName(const char* name, size_t size) {
    std::string text = name != nullptr ? name : "";
    if (size > 0 && text.size() > size - 1) text.resize(size - 1);
    return text;
}

}  // namespace io::detail
