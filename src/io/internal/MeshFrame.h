#pragma once

#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class BusyCursor;
class GeometryInterface;
class Matrix4;
class Object;
class ObjectP;
class PackedObjDB;
class SceneMember;
class SceneX;

namespace io::detail {

// ---- Export ----------------------------------------------------------------------------

/// Polygons per material slot 0 .. 5 and without a slot (part -1).
struct PartCensus {
    int32_t slots[6] = {};
    int32_t unassigned = 0;
};

/// Counts the polygons of the mesh by part. The face counter runs over a whole export and
/// steps the cursor every 5000 elements.
PartCensus TakeCensus(const GeometryInterface& mesh, BusyCursor& cursor, int32_t& faceCounter);

/// What the writer emits for one mesh: nothing, the whole mesh as one unassigned section,
/// or one section per listed slot. Polygons that belong to no written section (no slot or
/// a part above 5 next to slotted ones) join the first slot section, with its material, so
/// no polygon is lost from an export.
struct SectionPlan {
    bool empty = true;
    bool unassignedOnly = false;
    std::vector<int32_t> slots;
    /// The slot that also takes the stray polygons; -1 when there are none.
    int32_t strayHost = -1;
};
SectionPlan PlanSections(const PartCensus& census, const GeometryInterface& mesh);

/// True when the element's part belongs to the section of slot k under the plan.
bool PartInSection(const SectionPlan& plan, int32_t slot, int32_t part);

/// The polygons of one section (slot -1: every polygon) with their corners welded by value
/// into target, which is emptied first. Lines, points and polygons of fewer than three
/// corners are left out.
void CopySection(const PackedObjDB& source, const SectionPlan& plan, int32_t slot, PackedObjDB& target);

/// One mesh that an export writes: the object, its mesh at the quality and the cycling
/// frame (-1 for an object that does not cycle).
struct ExportMesh {
    Object* object = nullptr;
    PackedObjDB* mesh = nullptr;
    int32_t frame = -1;
    int32_t frameCount = 1;
};

/// Walks the objects in order and, for a layer-cycling extruded object, every cycling
/// frame (restored afterwards). Meshes that are null or without elements are skipped.
void ForEachExportMesh(const PointerArray& objects, int quality,
                       const std::function<void(const ExportMesh&)>& visit);

/// The section names of the export frame: the unassigned section ("Drav Export" or the
/// object's name for OBJ, with the frame suffix) and the slot sections.
std::string UnassignedSectionName(const ExportMesh& item, bool objStyle);
std::string SlotSectionName(const ExportMesh& item, int32_t slot, const char* sectionWord);

/// The first material of the object's stack for the slot (created with "defaultMtl" when
/// missing); null when the object keeps no stacks.
SceneMember* SlotMaterial(Object& object, int32_t slot);
const char* SlotMaterialName(Object& object, int32_t slot);
bool IsExtrudedObject(const Object& object);

/// One element of a packed mesh, read without the corner limit of `GetFace`.
struct FaceView {
    int32_t kind = -1;
    int32_t part = -1;
    int32_t count = 0;
    const int32_t* corners = nullptr;
};
FaceView PackedFaceView(const PackedObjDB& mesh, int32_t i);

/// Per-format colour and shading values of a material.
struct MaterialValues {
    float red = 0.0f;
    float green = 0.0f;
    float blue = 0.0f;
    float alpha = 1.0f;
    double sharpness = 50.0;
    double brightness = 0.0;
    double transparency = 0.0;
    double reflectivity = 0.0;
};
/// The values of the named material of the scene; defaults when it has none.
MaterialValues MaterialValuesOf(SceneX* scene, const char* name);

// ---- Import ----------------------------------------------------------------------------

/// The scene of the parent member, into which a reader creates its objects.
SceneX& ParentScene(SceneMember& parent);

/// Copies the name into a name buffer and, when the scene already holds it, makes it unique
/// (with "." appended first when asked and the name ends in a digit).
std::string UniqueImportName(SceneX& scene, const char* name, bool dotAfterDigit);

/// A new custom-geometry object for a group: unique name, "origName", parent, "filename";
/// appended to the created list.
ObjectP* CreateImportObject(SceneMember& parent, const char* groupName, const char* origName, const char* path,
                            PointerArray& created);

/// The new object's mode-1 mesh, emptied for filling; null (and the object dropped) when
/// it has none.
PackedObjDB* ImportMesh(ObjectP* object, PointerArray& created);

/// Drops the object from the end of the created list and from its scene.
void DropImportObject(ObjectP* object, PointerArray& created);

/// True when some packed vertex carries a normal of squared length above 0.001.
bool MeshHasNormals(const PackedObjDB& mesh);

/// Where an import places the pivot of a finished object.
enum class PivotRule { None, BoundsCentre };

/// The common end of an imported object: its mesh (mode 1) must have elements and
/// vertices, else the object is dropped (false). Normals are kept (angle -1) when the
/// mesh has them, else built with the crease angle; the pivot moves by the rule; flags are
/// set from the given counts; the mesh becomes the stored custom mesh.
bool FinishImportObject(ObjectP* object, PointerArray& created, double creaseAngle, PivotRule pivot,
                        bool hadTexCoords, bool hadNormals);

/// One object of a chunked reader's group and material: named after the group ("Object
/// %d" with the unnamed counter, which every call advances, when the group has no name),
/// its mode-1 mesh filled by `fill`, given the material when named and held by the scene,
/// then finished as `FinishImportObject` says (bounds-centre pivot).
void ImportGroupObject(SceneMember& parent, const std::string& groupName, int32_t& unnamed, const char* path,
                       PointerArray& created, const std::function<void(PackedObjDB&)>& fill,
                       const std::string& material, double creaseAngle, bool hadTexCoords);

/// Copies the polygons of the part of source (as part 0) into target as triangles that lie
/// in each polygon and keep its side (concave polygons are cut into convex pieces in their
/// own planes first); the positions, texture coordinates and normals they use come along.
void CopyPartTriangulated(const PackedObjDB& source, int32_t part, PackedObjDB& target);

/// Cuts a name that a file gave to a field of `size` bytes (size - 1 characters).
std::string CutName(const char* name, size_t size);

/// A name a reader met; material records can be made for it.
void CreateImportMaterial(SceneX& scene, const char* name, const MaterialValues& values);

}  // namespace io::detail
