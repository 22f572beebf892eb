#pragma once

#include "objects/CustomGeometry.h"
#include "objects/InputLink.h"
#include "objects/Object.h"
#include "objects/OutputPort.h"
#include "objects/Settings.h"

#include "geometry2d/PolyShape2.h"
#include "materials/MaterialStack.h"
#include "mesh/BuiltMeshPool.h"
#include "mesh/PackedObjDB.h"
#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"
#include "foundation/Point2.h"

#include <cstdint>
#include <memory>

class CommandIO;
class NameTable;
class ObjectXStyle;
class Profile;
class ProfileGeometry;
class ProfileT;
class SceneX;
class TextBlock;
class TextChar;

/// The value of an element-interpolation port: the level's mesh after dynamics, its world
/// vertices and normals and its texture gradients, all borrowed from other ports' caches.
using ElementInterpData = ElementInterpValue;
/// The renderer's description of one ray hit (element, fan triangle, side, needs).
using TriangleHit = ElementHit;
/// What the object fills for one hit before the material shades it.
using TriangleShadingRecord = ElementShadingSample;

/// The scene object that turns an outline into a solid (object type 2, class "ObjectX").
/// It names a face profile and an extrusion style (`ObjectXStyle`) through the scene's
/// name table, keeps the meshing values, and owns fifteen ports, five per quality level
/// (Preview2D, Preview, Render): the face outline, the front and back faces, the whole
/// extruded mesh, the mesh after dynamics and the element interpolation for the renderer
/// (the last made when first asked for, as are all the ports of the flat editing level,
/// Preview2D, which a render never reads).
///
/// Every change of a value ends with `BindPorts` and/or `Rebuild`; `Rebuild` hands each
/// port a fresh settings record and only ports whose settings differ (or whose inputs are
/// newer) recompute on the next pull. A missing face or style is never an error: the object
/// then has no geometry and the accessors answer null or their defaults.
///
/// The object keeps no material stacks of its own: it hands out its style's lists.
/// Quality modes: 0 Preview, 1 Render, 2 Preview2D.
class ObjectX : public Object {
public:
    /// The outline clean-up mode every extruded object hands its builders.
    static constexpr int32_t kDefaultFanMode = 2;
    /// Update flags of a new object (1, 2 and 4); 4 means a material assignment changed.
    static constexpr uint32_t kUpdateNewObject = 0x07;
    static constexpr uint32_t kUpdateMaterialsChanged = 0x04;
    /// Style parts mask bits.
    static constexpr int32_t kPartFront = 1;
    static constexpr int32_t kPartBack = 2;
    static constexpr int32_t kPartPerimeter = 4;
    static constexpr int32_t kPartHole = 8;
    /// Style kinds and cap type (`ObjectXStyle` codes).
    static constexpr int32_t kStyleExtrude = 0;
    static constexpr int32_t kStyleNoodle = 1;
    static constexpr int32_t kStyleLathe = 2;
    static constexpr int32_t kCapFlat = 2;
    /// The style a name without a member falls back to.
    static constexpr char kDefaultStyleName[] = "defaultObjXStyle";

    // ---- Settings records --------------------------------------------------------------

    /// What a face port builds its face outline with.
    class FaceSettings : public Settings {
    public:
        /// Any field differs (doubles unequal or unordered).
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;
        /// Every field equal.
        bool SameValues(const Settings& other) const override;
        bool operator==(const FaceSettings&) const = default;

        double hardShadingAngle = 0.0;
        double tolerance = 0.1;
        double spikeAngle = 0.0;
        double pullBackDistance = 0.1;
        double frontFaceOffset = 0.0;
        int32_t fanMode = kDefaultFanMode;
        bool noodle = false;
        int32_t segmentCount = 1;
    };

    /// What a front/back port builds the two faces with.
    class FrontBackGeometrySettings : public Settings {
    public:
        /// Compares only what the parts that are on use (see the comparisons in the .cpp).
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;
        /// Every field equal.
        bool SameValues(const Settings& other) const override;
        bool operator==(const FrontBackGeometrySettings&) const = default;

        bool meshingOn = false;
        Point2 tileResolution{25.0, 25.0};
        /// Bit 0 front face, bit 1 back face (after the cap mask).
        int32_t parts = kPartFront;
        bool hasBack = false;
        double depth = 0.0;
        int32_t frontMtlIdx = 0;
        int32_t backMtlIdx = 0;
        double headCapOffset = 0.0;
        double tailCapOffset = 0.0;
        double buildAngleStart = 0.0;
        double buildAngleEnd = 360.0;
        int32_t buildAxis = 3;
    };

    /// What a geometry port builds the sides, bevels and caps with.
    class GeometrySettings : public Settings {
    public:
        /// Always true when either side carries `materialsChanged`; else any field differs
        /// (tile resolution by 1e-6 or more, doubles unequal or unordered).
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;
        /// Every field equal and no material change to force.
        bool SameValues(const Settings& other) const override;
        bool operator==(const GeometrySettings&) const = default;

        bool materialsChanged = false;
        Point2 tileResolution{25.0, 25.0};
        double edgeMeshing = 10.0;
        bool meshingOn = false;
        int32_t fanMode = kDefaultFanMode;
        double hardShadingAngle = 0.0;
        int32_t parts = kPartFront;
        /// Preview2D: add two loose vertices at the corners of the shape's anchor box.
        bool boxCorners = false;
        bool hasDepth = false;
        double depth = 0.0;
        double perimXScale = 1.0;
        double holeXScale = 1.0;
        int32_t mitreMethod = 0;
        double tolerance = 0.1;
        int32_t headCapType = kCapFlat;
        double headCapScale = 50.0;
        double headCapOffset = 0.0;
        int32_t tailCapType = kCapFlat;
        double tailCapScale = 50.0;
        double tailCapOffset = 0.0;
        bool closedFace = true;
        int32_t buildAxis = 3;
        double buildAngleStart = 0.0;
        double buildAngleEnd = 360.0;
        int32_t frontMtlIdx = 0;
        int32_t backMtlIdx = 0;
    };

    // ---- Ports -------------------------------------------------------------------------

    /// The inset face outline of one level: exactly one `PolyShape2` after a compute
    /// (outer loops counter-clockwise, holes clockwise). Input "FlattenedProfileInput".
    class FacePort : public OutputPort {
    public:
        FacePort(ObjectX& owner, const char* name);
        /// Pulls the face profile's flattening and builds the face outline from it; an
        /// empty outline when the input gives nothing. False only when the builder fails.
        bool Compute(Settings* settings) override;
        void* Result() override { return &faces; }
        /// Sets the number of outlines to 0.
        void ClearResult() override { faces.Resize(0); }
        /// Gives the outline's storage up once the level's mesh is built from it.
        bool FreeResult() override;

        GrowArray<PolyShape2> faces{10};
        InputLink flattenedProfileInput;
    };

    /// The front and back faces of one level. Input "FaceInput".
    class FrontBackGeometryPort : public OutputPort {
    public:
        FrontBackGeometryPort(ObjectX& owner, const char* name);
        /// Built with the front and back face builder (in FrontBackFaces.cpp).
        bool Compute(Settings* settings) override;
        void* Result() override { return &Mesh(); }
        void ClearResult() override {
            if (mesh != nullptr) mesh->Clear();
        }
        bool FreeResult() override;

        /// The faces, made on first use: a level that is never built holds no mesh record.
        PackedObjDB& Mesh();

        std::unique_ptr<PackedObjDB> mesh;
        InputLink faceInput;
    };

    /// The whole extruded mesh of one level: the front/back mesh with the sides, bevels
    /// and caps appended. Inputs in this order: "FlattenedHoleProfileInput",
    /// "FlattenedPerimeterProfileInput", "FaceInput", "FrontBackGeometryInput".
    class GeometryPort : public OutputPort {
    public:
        GeometryPort(ObjectX& owner, const char* name);
        /// False, with an empty mesh, when the face or the front/back input gives nothing.
        bool Compute(Settings* settings) override;
        void* Result() override { return &Mesh(); }
        void ClearResult() override;

        /// The owner as an extruded object.
        ObjectX& OwnerObject() const;
        /// The mesh, made on first use: a level that is never built holds no mesh record.
        /// Readers must not change it: at the Preview and Render levels the finished mesh
        /// borrows its index pool, elements, normal map and mapped lists from
        /// `BuiltMeshPool`, shared with every object whose mesh has them alike (the letters
        /// of one glyph in one style).
        PackedObjDB& Mesh();

        std::unique_ptr<PackedObjDB> mesh;
        /// Keeps the borrowed lists alive.
        BuiltMeshPool::Handle sharedLists;
        InputLink flattenedHoleProfileInput;
        InputLink flattenedPerimeterProfileInput;
        InputLink faceInput;
        InputLink frontBackGeometryInput;
    };

    /// Gathers the level's mesh after dynamics, world placement and gradients
    /// ("GeometryInput", "WorldVerticesInput", "WorldNormalsInput", "GradientsInput").
    using ElementInterpPort = ::ElementInterpPort;

    // ---- Construction ------------------------------------------------------------------

    /// A new object: both references unset, default meshing values, update flags 7; then
    /// `BindPorts` and `Rebuild`. Creators set the face and style afterwards.
    ObjectX(SceneX& scene, const char* name);
    /// A copy under a new name sharing the source's face and style (naming them in its own
    /// scene's table when the source stands in another scene).
    ObjectX(SceneX& scene, const char* name, const ObjectX& source);
    /// A copy into a (possibly different) scene by the clone mode (0 merge by name,
    /// 2 new copies, 3 copy the face and link the style, 5 keep or drop the references,
    /// others link by name).
    ObjectX(SceneX& scene, const ObjectX& source, int32_t cloneMode);
    /// Releases the references; never deletes the face profile or the style.
    ~ObjectX() override;

    // ---- Stored form -------------------------------------------------------------------

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ObjectX"; }
    void RegisterCommands() override;

    // ---- Member and node operations ----------------------------------------------------

    /// Stores the state, then passes it to the face profile and the style unless they are
    /// always saved.
    void SetState(uint8_t value) override;
    /// Sets the changed flag and marks the face profile and the style.
    void MarkChanged() override;
    void BindPorts() override;
    void Rebuild() override;
    /// The level's Bounds port box; without one, a point box at the node's translation.
    BoundingBox& GetLocalBounds(BoundingBox& out, int mode) override;
    /// The box `GetLocalBounds` answers, taken from the points the level's mesh would be
    /// built from (the face's points at the front and back depths, each bevel ring) without
    /// building it. A level whose box is already up to date, and the shapes whose points
    /// need more than that (lathe, noodle, partial turns, warps), answer `GetLocalBounds`.
    BoundingBox& LocalBoundsWithoutMesh(BoundingBox& out, int mode) override;

    // ---- Object operations -------------------------------------------------------------

    Gradients* GradientsForMode(int mode) override;
    /// Makes the world placement the required settings of the level's element
    /// interpolation, pulls it and keeps it for `FillTriangleSample`.
    void PushWorldSettings(int mode) override;
    /// The renderer's entry point: `FillTriangleSample`.
    int SetUpShadingSample(ElementHit& hit, ElementShadingSample& sample) override;
    /// Stores the angle, then `Rebuild` (no immediate normal rebuild). Null.
    PackedObjDB* SetHardShadingAngle(double degrees, bool rebuildNormals) override;
    /// Renames the object after its character (text-character objects only).
    void RenameTextCharacter(const char* newName) override;
    /// True when the style builds all four parts; true without a style.
    bool HasAllFaces() const override;
    PackedObjDB* MeshForMode(int mode, uint32_t* outStamp = nullptr) override;
    bool IsStale(int mode) override;
    BoundingBox* PortBoundsForMode(int mode) override;
    /// Stores the value (always), then `Rebuild`.
    void SetPreviewSmoothness(double value) override;
    void SetRenderSmoothness(double value) override;

    // ---- Material stacks (the style's lists) ---------------------------------------------

    /// The style's `materialStacks` (front) or `backMaterialStacks`; null without a style.
    MaterialStackArray* MaterialStacks(bool front) override;
    /// The style's alternate lists; null without a style.
    MaterialStackArray* AppliedMaterialStacks(bool front) override;
    MaterialStackArray* AltMaterialStacks(bool front) { return AppliedMaterialStacks(front); }
    /// The base upkeep, then forces the front/back and geometry ports to recompute once.
    int SyncMaterialStacks() override;
    /// Assigns through the style, mirrors the stack into the alternate list, sets update
    /// flag 4, `BindPorts`, `Rebuild`. Nothing without a style.
    void AssignMaterial(int32_t part, const char* materialName, bool front);
    /// Every stack of the style's two lists gets "defaultMtl"; the style rebuilds.
    void ResetMaterials();
    /// Appends a reference to the material of every item of every stack of the list.
    void CollectMaterials(NameRefArray& out, bool front) const;
    /// The stack of the list that shades the element at the mode's level, or null.
    MaterialStack* MaterialStackForElement(int32_t element, bool front, int mode);
    /// The element's first (front) or second part number in the mode's cached mesh after
    /// dynamics (no recompute); -1 outside the mesh.
    int32_t ElementPart(int32_t element, bool front, int mode);
    /// The stack of the alternate lists that shades a hit on the element (back side falls
    /// back to the front list when the back list is empty); null without one.
    MaterialStack* SampleStackForElement(int32_t element, bool backSide);
    /// Fills the record for a hit on the level last pushed. 0, or -1 when nothing was
    /// pushed, the data has no world placement, or the hit names no triangle of the mesh.
    int FillTriangleSample(TriangleHit& hit, TriangleShadingRecord& record);
    /// The interpolation data the last `PushWorldSettings` fetched, or null.
    ElementInterpData* CurrentElementInterp() const { return elementInterp; }

    /// Kind 0: the same face; kind 1: the same style or styles with equal stacks.
    bool SharesSetting(int kind, const ObjectX& other) const;

    // ---- References ----------------------------------------------------------------------

    /// The resolved face profile, or null.
    Profile* FaceProfile() const;
    /// The resolved style, or null.
    ObjectXStyle* Style() const;
    const NameRef& FaceRef() const { return face; }
    const NameRef& StyleRef() const { return style; }
    /// Points the face at the member of that name (interned, so a name without a member
    /// stays unresolved), normalises its handles, `BindPorts`. 0.
    int SetFace(const char* name);
    /// As SetFace, with the reference a read made (it may name a member not read yet).
    int SetFace(NameRef reference);
    /// Points the style at the member of that name ("defaultObjXStyle" when it resolves
    /// to nothing), invalidating the face ports when the member changes; `BindPorts`,
    /// `Rebuild`. 0.
    int SetStyle(const char* name);
    /// As SetStyle, with the reference a read made.
    int SetStyle(NameRef reference);
    /// Sets the style's kind and invalidates the three face ports.
    void SetExtrusionStyle(int32_t kind);
    /// Sets the three face ports dirty and empties their results.
    void InvalidateFaces();
    bool IsLathe() const;
    bool IsNoodle() const;
    /// The outline that defines the shape: the style's perimeter profile for a lathe, else
    /// the face profile.
    Profile* ShapeProfile() const;
    /// The other outline: the face profile for a lathe, else the perimeter profile.
    Profile* SectionProfile() const;
    /// The Preview2D flattened outline of the shape profile, or null.
    ProfileGeometry* Preview2DShapeOutline(bool applyPointModifications, bool applyMirror);
    /// True when the shape profile has no first outline with points (a blank character
    /// never lacks one).
    bool LacksOutline();
    /// The Preview local bounds; a character's x range becomes 0 .. its width.
    BoundingBox& LayoutBounds(BoundingBox& out);
    /// A character's standing box and pivot; `Object::GroundedBounds` for anything else
    /// or with `plain`.
    void StandingBox(BoundingBox& outBox, Point3& outPivot, bool plain);

    // ---- Copying and editing -------------------------------------------------------------

    /// Scene merge in clone mode 0 into an object of the same name.
    void AssignFrom(const ObjectX& source);
    /// Scene merge in the other clone modes.
    void AssignFromLinked(const ObjectX& source);
    /// Turns an extrusion into a lathe (the face becomes the lathe outline) or back.
    void ToggleLathe(const char* bevelProfileName);
    /// Detaches a text character: a `ProfileI` copy of its outline becomes the face and
    /// the object is renamed "Converted ...". 0 and nothing for other objects.
    int ConvertToOutline();
    void ClearFaceSelection();
    void ClearFacePointSelection(bool flag);
    void ToggleOutlineSelection(bool invert);

    /// The face profile as a text-character profile, or null.
    ProfileT* TextCharProfile() const;
    /// The character of a text-character object, or null.
    TextChar* Character() const;
    bool IsBlankTextCharacter() const override;
    /// Selects every outline of the face profile with all its points.
    void SelectOutlinePoints() override;

    // ---- Values --------------------------------------------------------------------------

    bool MeshingOn() const { return meshingOn; }
    void SetMeshingOn(bool on);
    const Point2& DraftTileResolution() const { return draftTileResolution; }
    const Point2& BestTileResolution() const { return bestTileResolution; }
    void SetDraftTileResolution(const Point2& value);
    void SetBestTileResolution(const Point2& value);
    double DraftEdgeMeshing() const { return draftEdgeMeshing; }
    double BestEdgeMeshing() const { return bestEdgeMeshing; }
    void SetDraftEdgeMeshing(double value);
    void SetBestEdgeMeshing(double value);
    int32_t FanMode() const { return fanMode; }

    /// The smoothness of an older flatness value ("flatPreview", "flatRender").
    static double FlatnessToSmoothness(double flatness, bool render);

    // ---- Port access ---------------------------------------------------------------------

    /// The Preview2D ports are made, entered, bound and given their settings when first
    /// asked for, here or by name.
    FacePort& FacePortFor(int mode) { return Level(Slot(mode)).face; }
    FrontBackGeometryPort& FrontBackPortFor(int mode) { return Level(Slot(mode)).frontBack; }
    GeometryPort& GeometryPortFor(int mode) { return Level(Slot(mode)).geometry; }
    ObjectDynPort& DynPortFor(int mode) { return Level(Slot(mode)).dyn; }
    /// Made when first asked for, here or by name: a render reads one level's.
    ElementInterpPort& ElementInterpPortFor(int mode);

    /// Port slots run Preview2D, Preview, Render; any other mode is Render.
    static int Slot(int mode) { return mode == kModePreview2D ? 0 : (mode == kModePreview ? 1 : 2); }

protected:
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

private:
    /// The face, front/back, geometry and dynamics ports of one level, named after it.
    struct LevelPorts {
        LevelPorts(ObjectX& owner, int slot);

        FacePort face;
        FrontBackGeometryPort frontBack;
        GeometryPort geometry;
        ObjectDynPort dyn;
    };

    /// The level's ports; the Preview2D ones are made on first use.
    LevelPorts& Level(int slot);
    /// The level's ports, or null while the Preview2D ones are not made.
    LevelPorts* MadeLevel(int slot);
    void SetUpPorts();
    void EnterLevelPorts(LevelPorts& level);
    /// Resolves the inputs of the level's face, front/back, geometry and dynamics ports.
    void BindLevel(int slot);
    /// Hands the level's ports and their face input the settings of the style's values.
    void RebuildLevel(const ObjectXStyle& s, int slot);
    /// Resolves the inputs of the level's element interpolation.
    void BindElementInterp(int slot);
    void CopyMeshingValues(const ObjectX& source);
    /// The face and style of a copy into a scene by the clone mode.
    void CloneReferences(const ObjectX& source, int32_t cloneMode);
    void CopyTextCharacter(const ObjectX& source);
    /// Releases the intermediate values a level's geometry port has just built from.
    void ReleaseBuildInputs(GeometryPort& port);

    bool meshingOn = false;
    Point2 draftTileResolution{25.0, 25.0};
    Point2 bestTileResolution{15.0, 15.0};
    double draftEdgeMeshing = 10.0;
    double bestEdgeMeshing = 5.0;
    NameRef face;
    NameRef style;
    int32_t fanMode = kDefaultFanMode;

    // Constructed in this order, destroyed in the reverse order. A render reads the
    // Preview level's bounds (framing) and the Render level; the flat editing level is
    // made when the editor or a tool asks for it, as each of a long text's letters would
    // otherwise carry its ports and settings unread.
    LevelPorts previewPorts;
    LevelPorts renderPorts;
    std::unique_ptr<LevelPorts> preview2DPorts;
    /// Preview2D, Preview, Render.
    std::unique_ptr<ElementInterpPort> elementInterpPorts[3];
    /// The value the last `PushWorldSettings` fetched; not owned.
    ElementInterpData* elementInterp = nullptr;
};

/// True for an extruded object whose face profile is a text-character profile.
bool IsTextCharObject(const SceneMember* member);
