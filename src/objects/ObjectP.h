#pragma once

#include "objects/CustomGeometry.h"
#include "objects/Object.h"
#include "objects/OutputPort.h"
#include "objects/PartMaterialStacks.h"
#include "objects/PrimitiveMeshes.h"
#include "objects/Settings.h"

#include "mesh/PackedObjDB.h"
#include "foundation/NameTable.h"
#include "foundation/PathString.h"

#include <array>
#include <cstdint>
#include <memory>

class CommandIO;
class NameTable;
class SceneX;

/// The object kind for everything that is not extruded from an outline (object type 1,
/// class "ObjectP"): the built-in primitives (sphere, plane, floor, cube, slab, cylinder,
/// cone, torus, pyramids, disk), the nulls that only group or mark a place (NULL,
/// GROUP_NULL) and imported meshes (CUSTOM).
///
/// A primitive's mesh is generated per quality level by a `PrimitivePort` ("PreviewPrimitive",
/// "RenderPrimitive", differing only in the segment count) and passed through a dynamics
/// port ("PreviewPrimitiveDyn", "RenderPrimitiveDyn") that the object ports read. The
/// setters store a value and end with `Rebuild`, so the next pull recomputes exactly what
/// changed. Sizes are coupled by type: a sphere keeps primVal2 = primVal3 = primVal1, and
/// a cylinder, cone or pyramid keeps primVal3 = primVal1.
///
/// A CUSTOM object keeps its mesh in one "CustomGeometry" port, followed by one dynamics
/// port ("CustomGeometryDyn") that serves every quality level; the mesh is stored in the
/// object's scene text as a "GeometryCmd" block. Two element-interpolation ports
/// ("PreviewElementInterp", "RenderElementInterp") gather what the software renderer needs
/// to shade a hit on the object.
///
/// Material stacks are kept per part for the front and back faces (stored and applied
/// lists); only the stored front list is written.
class ObjectP : public Object {
public:
    /// `fileType` values; anything else is written as "Unknown".
    static constexpr int32_t kFileTypeQvo = 0;
    static constexpr int32_t kFileTypeUnknown = 8;
    /// `nullType` values.
    static constexpr int32_t kNull3D = 0;
    static constexpr int32_t kNullTextBlock = 1;
    /// Update-flags bits of a primitive: 0x04 forces the next mesh build.
    static constexpr uint32_t kUpdateForceMesh = 0x04;
    /// Copies raise it so that anything that caches the object's box computes it again.
    static constexpr uint32_t kUpdateMeshBounds = 0x02;
    static constexpr uint32_t kUpdateNewObject = 0x01 | 0x02 | 0x04;

    /// What a `PrimitivePort` builds from: the mesh parameters, the crease angle of a
    /// normal rebuild (negative: keep the generated normals) and a force flag.
    class PrimitiveSettings : public Settings {
    public:
        /// True when either side forces, else at the first differing value (doubles with
        /// `==`, so a NaN always differs).
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;

        PrimitiveMeshParams mesh;
        double hardShadingAngle = -1.0;
        bool force = false;
    };

    /// Generates the primitive's mesh for one quality level. No inputs.
    class PrimitivePort : public OutputPort {
    public:
        PrimitivePort(ObjectP& owner, const char* name);
        /// Builds the mesh from scratch, rebuilds its normals when the settings carry a
        /// crease angle of 0 or more, clears the owner's force flag; always true.
        bool Compute(Settings* settings) override;
        void* Result() override { return &mesh; }
        void ClearResult() override { mesh.Clear(); }

        PackedObjDB mesh;
    };

    /// A new CUSTOM object under the name: primVal1 200, all faces on, file type 8,
    /// crease angle -1 (keep generated normals), update flags 1, 2 and 4.
    ObjectP(SceneX& scene, const char* name);
    /// A copy of another ObjectP under a new name (transform order "tsr"); the primitive
    /// meshes are copied, the plane column and row counts are not.
    ObjectP(SceneX& scene, const char* name, const ObjectP& source);
    /// A copy of an ObjectP of another scene by the copy mode; the primitive meshes are
    /// built again in the new scene.
    ObjectP(SceneX& scene, const ObjectP& source, int32_t copyMode);
    /// A new CUSTOM object under the name holding a copy of the mesh (a fracture fragment);
    /// the other values are those of a new object, transform order "tsr".
    ObjectP(SceneX& scene, const char* name, const PackedObjDB& mesh);
    ~ObjectP() override;

    // ---- Stored form -------------------------------------------------------------------

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ObjectP"; }
    void RegisterCommands() override;

    // ---- Member and node operations ----------------------------------------------------

    /// Renames the member; a text block's group null also renames the character objects
    /// under it.
    int SetName(const char* name) override;
    /// Marks the member changed and lets every stack refresh its materials' media.
    void MarkChanged() override;
    void BindPorts() override;
    void Rebuild() override;
    /// The box of the level's mesh (RenderBounds only for quality 1); without a mesh, a
    /// box of size zero at the node's translation.
    BoundingBox& GetLocalBounds(BoundingBox& out, int mode) override;
    /// `IsNullObject` and `IsTextObjectMember` of this primitive.
    bool IsNullPrimitive() const override;
    bool IsTextBlockNull() const override;

    // ---- Object operations -------------------------------------------------------------

    PackedObjDB* SetHardShadingAngle(double degrees, bool rebuildNormals) override;
    bool HasAllFaces() const override;
    /// Null for NULL and GROUP_NULL; CUSTOM answers its one mesh for every mode.
    PackedObjDB* MeshForMode(int mode, uint32_t* outStamp = nullptr) override;
    Gradients* GradientsForMode(int mode) override;
    bool IsStale(int mode) override;
    int Refresh(int mode) override;
    BoundingBox* PortBoundsForMode(int mode) override;
    /// The mode for primitives; 0 for CUSTOM.
    int QualityForMode(int mode) const override;

    // ---- Rendering -----------------------------------------------------------------------

    /// Hands the frame's world matrix and crease angle to the level's element
    /// interpolation and brings it up to date; `CurrentElementInterp` answers it afterwards
    /// (null when the object cannot be shaded).
    void PushWorldSettings(int mode) override;
    /// Fills the sample for a hit on the level last pushed: the material stack that shades
    /// it (the applied back stacks for a back-facing hit, the front ones when there are no
    /// back stacks), then the geometric values for the needs the hit carries. 0, or -1
    /// when nothing was pushed or the value has no world placement.
    int SetUpShadingSample(ElementHit& hit, ElementShadingSample& sample) override;
    ElementInterpValue* CurrentElementInterp() const { return currentElementInterp; }

    // ---- Material stacks ---------------------------------------------------------------

    MaterialStackArray* MaterialStacks(bool front) override { return &stacks.Stored(front); }
    MaterialStackArray* AppliedMaterialStacks(bool front) override { return &stacks.Applied(front); }
    /// Makes the scene's material of that name layer 0 of the part's stored stack (parts
    /// 0 to 5) and of its applied copy; a name the scene lacks changes no stack. Either
    /// way forces a mesh rebuild, and (unless a fragment) rebuilds the Preview normals.
    void AssignMaterial(int32_t part, const char* materialName, bool front);
    /// "defaultMtl" for every part of both sets.
    void ResetMaterials();
    /// Appends a reference to the material of every item of every stack of the set.
    void CollectMaterialNames(NameRefArray& out, bool front) const;
    /// For aspect 1 (materials) and another ObjectP: both sets pairwise equal, where a
    /// stack without a counterpart holds only the default material.
    bool SameMaterials(int aspect, const Object& other) const;
    /// The stored stack of the set that shades the element at the mode's level, or null.
    MaterialStack* MaterialStackForElement(int32_t element, bool front, int mode);

    // ---- Primitive values --------------------------------------------------------------

    ::PrimitiveType PrimitiveType() const { return primitiveType; }
    /// Stores the type, rebinds the ports and rebuilds.
    void SetPrimitiveType(::PrimitiveType type);
    double PrimVal1() const { return primVal1; }
    double PrimVal2() const { return primVal2; }
    double PrimVal3() const { return primVal3; }
    /// Store with the coupling of the type, then `Rebuild`.
    void SetPrimVal1(double value);
    void SetPrimVal2(double value);
    void SetPrimVal3(double value);
    /// Applies the coupling of the type to the stored values; `Rebuild` when it has one.
    void ReapplyPrimValCoupling();
    /// i from 0 (faceOn1) to 5 (faceOn6); other indices only rebuild / answer true.
    void SetFaceOn(int i, bool on);
    bool FaceOn(int i) const;
    int32_t MeshType() const { return meshType; }
    void SetMeshType(int32_t value);
    int32_t NullType() const { return nullType; }
    void SetNullType(int32_t value);
    /// PLANE and FLOOR column and row counts; 0 (or less) uses the segment count.
    int32_t PlaneColumns() const { return planeColumns; }
    int32_t PlaneRows() const { return planeRows; }
    void SetPlaneGrid(int32_t columns, int32_t rows);

    // ---- Source of an imported mesh ----------------------------------------------------

    const char* FileName() const { return filename.CStr(); }
    /// Stores the path in the forward-slash form, cut to 259 characters.
    void SetFileName(const char* path);
    int32_t FileType() const { return fileType; }
    void SetFileType(int32_t type) { fileType = type; }
    /// "FACT" 1, "C4D" 2, "OBJ" 3, "DXF" 4, "LWO" 5, "3DS" 6, "FBX" 7, "Unknown" 8,
    /// anything else 0.
    void SetFileTypeByName(const char* tag);
    /// The tag written for the file type ("Unknown" outside 0 .. 7).
    static const char* FileTypeTag(int32_t type);
    const char* OrigName() const { return origName; }
    /// Stores the name cut to 255 characters.
    void SetOrigName(const char* name);

    /// The final mesh port of a primitive's level ("RenderPrimitiveDyn" with the flag, else
    /// "PreviewPrimitiveDyn"); "CustomGeometryDyn" for CUSTOM.
    ObjectDynPort* DynPortForMode(bool render);
    /// The custom mesh port (its mesh, first-seen texture coordinates and block reader).
    CustomGeometryPort& CustomGeometry() { return customGeometry; }
    /// After an importer wrote a part into the mode-1 mesh: that mesh becomes the stored
    /// custom mesh.
    void CommitImportedMesh();
    /// Spherical texture coordinates for an imported mesh that has none (see
    /// `CustomGeometryPort::AssignSphericalTexCoords`).
    void AssignSphericalTexCoords() { customGeometry.AssignSphericalTexCoords(); }
    /// Takes over another object's meshes (all six mesh ports) and crease angle (unless
    /// the other's is unset), then rebinds and rebuilds.
    void CopyCustomMeshFrom(const ObjectP& source);
    /// Makes this object equal to another ObjectP of the same scene, meshes included.
    void AssignFrom(const ObjectP& source);
    /// The same for a source in another scene; the primitive meshes are built again.
    void AssignFromScene(const ObjectP& source);
    /// The front (part) or back (part2) material part of element i of the mode's final mesh
    /// as last computed; -1 without a mesh or outside its elements.
    int32_t ElementPart(int32_t element, bool frontSet, int mode);

    /// The scene-text keyword of a type ("CUSTOM" for 0 and anything outside 1 .. 13).
    static const char* PrimitiveTypeKeyword(::PrimitiveType type);
    /// The smoothness of an older flatness value ("flatPreview", "flatRender"; `render`
    /// picks the default that replaces a negative result). Always finite.
    static double FlatnessToSmoothness(double flatness, bool render);

private:
    void SetUpNew(const char* name);
    void SetUpCopy(const ObjectP& source, bool customOnly, const char* transformOrder);
    void SetUpPorts();
    void CopyValuesFrom(const ObjectP& source);
    /// The four stack lists copied from an object of this scene, or rebound by material
    /// name in this scene for a source of another scene.
    void CopyStacksFrom(const ObjectP& source);
    /// The level's final mesh port for the mode (the one custom chain for CUSTOM).
    ObjectDynPort* DynPortFor(int mode);
    /// Copies the meshes of the six mesh ports; `customOnly` copies the custom two.
    void CopyMeshesFrom(const ObjectP& source, bool customOnly);
    void StorePrimVal(int index, double value);

    PathString filename;
    int32_t fileType = kFileTypeUnknown;
    char origName[256] = {};
    ::PrimitiveType primitiveType = ::PrimitiveType::Custom;
    double primVal1 = 200.0;
    double primVal2 = 0.0;
    double primVal3 = 0.0;
    int32_t meshType = 0;
    int32_t nullType = kNull3D;
    std::array<uint8_t, 6> faceOn{1, 1, 1, 1, 1, 1};
    int32_t planeColumns = 0;
    int32_t planeRows = 0;
    PartMaterialStacks stacks;

    // Constructed in this order after the object's own ports.
    PrimitivePort previewPrimitive{*this, "PreviewPrimitive"};
    PrimitivePort renderPrimitive{*this, "RenderPrimitive"};
    CustomGeometryPort customGeometry{*this, "CustomGeometry"};
    ObjectDynPort previewPrimitiveDyn{*this, "PreviewPrimitiveDyn"};
    ObjectDynPort renderPrimitiveDyn{*this, "RenderPrimitiveDyn"};
    ObjectDynPort customGeometryDyn{*this, "CustomGeometryDyn"};
    ElementInterpPort previewElementInterp{*this, "PreviewElementInterp"};
    ElementInterpPort renderElementInterp{*this, "RenderElementInterp"};
    /// The value last pulled by `PushWorldSettings`; not owned.
    ElementInterpValue* currentElementInterp = nullptr;
};

/// Creators: each makes an `ObjectP` of the type under the name (owned by the scene),
/// applies the size values in the order primVal1, primVal2, primVal3 (so the coupling of
/// the type holds) and answers it.
ObjectP* CreateSpherePrimitive(SceneX& scene, const char* name, double radius);
ObjectP* CreateCylinderPrimitive(SceneX& scene, const char* name, double radius, double height);
ObjectP* CreateConePrimitive(SceneX& scene, const char* name, double radius, double height);
ObjectP* CreateCubePrimitive(SceneX& scene, const char* name, double width, double height, double depth);
ObjectP* CreatePlanePrimitive(SceneX& scene, const char* name, double width, double height, int32_t meshType);
ObjectP* CreateFloorPrimitive(SceneX& scene, const char* name, double width, double depth, int32_t meshType);
/// GROUP_NULL when n is 1 (the group null of a text block), else NULL; null type n.
ObjectP* CreateNullPrimitive(SceneX& scene, const char* name, int32_t n);

/// True for an object of type 1 whose primitive type is NULL or GROUP_NULL (null allowed):
/// such nulls carry no geometry.
bool IsNullObject(const SceneMember* member);
/// `IsNullObject` and the null type of a text block.
bool IsTextObjectMember(const SceneMember* member);
