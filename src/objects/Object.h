#pragma once

#include "objects/DisplayEdges.h"
#include "objects/InputLink.h"
#include "objects/OutputPort.h"
#include "objects/Settings.h"

#include "effects/WarpInstance.h"
#include "materials/MaterialStack.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "mesh/PackedObjDB.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class CommandIO;
struct ElementHit;
struct ElementShadingSample;
class ImageSampler;
class KdTree;
struct Ray;
class SceneX;
class qvSpringSystem;

/// The program-wide default crease angle in degrees (40 at load): new objects take it, the
/// importers weld with it and the dynamics ports rebuild normals with it.
double DefaultHardShadingAngle();
void SetDefaultHardShadingAngle(double degrees);

/// One outline edge of a part: the packed vertex indices of its two ends, in face order.
struct VertexPair {
    int32_t first = 0;
    int32_t second = 0;
    friend bool operator==(const VertexPair& a, const VertexPair& b) {
        return a.first == b.first && a.second == b.second;
    }
};
using VertexPairArray = GrowArray<VertexPair>;

/// What the drawing code gets from an object's display-geometry port: the mesh to draw
/// (the object's own mesh, or the display mesh built for the request), the outline edges
/// of every part and the outline edges of the view.
struct DisplayRecord {
    PackedObjDB displayMesh;
    /// Index = part number; parts without faces have empty lists.
    GrowArray<VertexPairArray> partEdges{10};
    DisplayEdgeSet displayEdges{0};
    /// The mesh to draw: the source mesh itself or `displayMesh`. Valid while the source
    /// port's value is unchanged.
    const PackedObjDB* meshToDraw = nullptr;

    int32_t PartCount() const { return partEdges.Count(); }
    /// The outline edges of the part; null for a part without an entry.
    const VertexPairArray* PartEdges(int32_t part) const {
        return part >= 0 && part < partEdges.Count() ? &partEdges[part] : nullptr;
    }
};

/// The abstract base of every geometric scene member (kind 1): primitives and imported
/// meshes, extrusions and clusters. It holds what they share (object type, fragment and
/// state flags, update flags, crease angle, smoothness per quality level, map scaling,
/// render caches) and fifteen ports, five per quality level, that turn the subclass's
/// final mesh into bounds, display geometry, world-space vertices and normals and texture
/// gradients (most of them made when first asked for, see `BoundsPortFor`). The subclass
/// builds the mesh, binds every "GeometryInput" of a level to its final mesh port of that
/// level in `BindPorts`, and hands settings to its ports in `Rebuild`.
///
/// Quality modes: 0 Preview, 1 Render, 2 Preview2D.
class Object : public DAGNode {
public:
    /// State-flags word. 0x01, 0x02, 0x04 are the warp objects' options.
    static constexpr uint32_t kStateWarpOptions = 0x07;
    /// The object stands on its own (clusters and deformers clear it on what they own).
    static constexpr uint32_t kStateStandsAlone = 0x08;
    /// Written by the animation evaluation each frame.
    static constexpr uint32_t kStateAnimated = 0x10;
    static constexpr uint32_t kStateHasFragments = 0x20;
    static constexpr uint32_t kStateIsFragment = 0x40;
    /// An object with fragments is animated and drawn as its fragments.
    static constexpr uint32_t kStateAnimateFragments = 0x80;
    static constexpr uint32_t kDefaultStateFlags = kStateAnimateFragments | kStateStandsAlone;

    /// Update-flags bits set by the base; the others belong to the subclasses.
    static constexpr uint32_t kUpdateGeometry = 0x01;
    static constexpr uint32_t kUpdateMaterials = 0x04;
    /// The world placement may have changed (added whenever the world matrix is asked).
    static constexpr uint32_t kUpdateWorld = 0x08;
    static constexpr uint32_t kUpdateWarps = 0x20;
    /// Put on a track since its fragments were last cut (a track that fragments its
    /// objects cuts it at the next refresh).
    static constexpr uint32_t kUpdateNeedsFragments = 0x40;

    /// Stands for "no crease angle set".
    static constexpr double kAngleNotSet = -1.0;
    static constexpr double kDefaultSecondAngle = 1.0;

    /// Displacement channels: the average of red, green and blue, or one channel.
    static constexpr int32_t kChannelAverage = 0;
    static constexpr int32_t kChannelAlpha = 4;

    // ---- Settings of the object's ports ------------------------------------------------

    /// What the display-geometry port builds. Bits of `flags`:
    /// 0x01 cartoon coordinates from the light direction and matrix; 0x02 a display mesh cut
    /// along the grid of `gridParameters` (cell sizes); 0x04 part outline edges; 0x08 the
    /// view's outline edges from `edgeParameters` (one projected point per mesh vertex);
    /// 0x10 faces sorted back to front from the eye point through the matrix (else by
    /// part); 0x40 force: differs from everything, so the port recomputes once.
    class DisplayGeometrySettings : public Settings {
    public:
        static constexpr int32_t kCartoon = 0x01;
        static constexpr int32_t kGrid = 0x02;
        static constexpr int32_t kPartOutlines = 0x04;
        static constexpr int32_t kDisplayEdges = 0x08;
        static constexpr int32_t kBackToFront = 0x10;
        static constexpr int32_t kForce = 0x40;

        DisplayGeometrySettings();
        /// True when the receiver forces, the flags differ, or a value used by a bit set in
        /// `other` differs. The edge parameters are not compared.
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;

        int32_t flags = 0;
        Point3 lightDirection;
        Matrix4 matrix;
        Point3 gridParameters;
        Point3 eyePoint;
        Float3Array edgeParameters{10};
    };

    /// The world placement of world-space vertices and normals.
    class WorldCoordinateSettings : public Settings {
    public:
        WorldCoordinateSettings();
        /// The angles differ, or the matrices are not exactly equal.
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;

        Matrix4 worldMatrix;
        double hardShadingAngle = 0.0;
    };

    /// How a mesh's vertices and normals reach world space, one corner at a time: the
    /// floats the WorldVertex and WorldNormal ports hold, bit for bit, without a world copy
    /// of the whole mesh.
    struct WorldPlacement {
        /// Positions go through it as row vectors (w = 1).
        Matrix4 matrix;
        /// The rows of its inverse: a normal's world value is its dot products with them
        /// (the inverse transpose), not normalised.
        Point3 normalRows[3];

        /// The placement of a world matrix; none when the matrix cannot be inverted (a
        /// scale of 0 leaves the normals undefined).
        static std::optional<WorldPlacement> Of(const Matrix4& world);
        /// A vertex's position through `world`, as floats.
        static Float3 PlacedPosition(const Matrix4& world, const PackedVertex& vertex);
        /// A vertex's normal through the inverse rows, as floats.
        static Float3 PlacedNormal(const Point3 (&rows)[3], const PackedVertex& vertex);

        Float3 Position(const PackedVertex& vertex) const { return PlacedPosition(matrix, vertex); }
        Float3 Normal(const PackedVertex& vertex) const { return PlacedNormal(normalRows, vertex); }
    };

    /// What the dynamics port applies to the freshly built mesh.
    class ObjectDynSettings : public Settings {
    public:
        ObjectDynSettings();
        /// True when either side has a displacement image (a displaced object recomputes at
        /// every `SetSettings`), or when the warps differ: in number, or, when there are
        /// some, in the warp matrix or one instance. The restore flag is not compared.
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;
        /// Equal records without a displacement image or warps.
        bool SameValues(const Settings& other) const override;

        /// Copy the port's mesh back into an emptied source (custom meshes).
        bool restoreSource = false;
        const ImageSampler* displacementImage = nullptr;
        Matrix4 warpMatrix;
        /// Applied in order to the built mesh.
        std::vector<WarpInstance> warps;
    };

    // ---- Ports -------------------------------------------------------------------------

    /// The box of the source mesh's vertices; empty (±1e20) until computed, the zero box
    /// for a mesh without vertices. Computing drops the owner's ray tree.
    class BoundsPort : public OutputPort {
    public:
        BoundsPort(Object& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &box; }

        BoundingBox box;
        InputLink geometryInput;
    };

    /// The geometry to draw, built by the `DisplayGeometrySettings` asked for.
    class DisplayGeometryPort : public OutputPort {
    public:
        DisplayGeometryPort(Object& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &Record(); }
        void ClearResult() override;
        /// The record, made when first asked for.
        DisplayRecord& Record();

        InputLink geometryInput;

    private:
        /// Only views and line styles ask for display geometry; the objects of a long
        /// text rendered without them would each carry three empty records.
        std::unique_ptr<DisplayRecord> record;
    };

    /// The source mesh's vertex positions through the world matrix, as floats.
    class WorldVertexPort : public OutputPort {
    public:
        WorldVertexPort(Object& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &points; }
        void ClearResult() override { points.Clear(); }

        Float3Array points{10};
        InputLink geometryInput;
    };

    /// The source mesh's normals through the inverse transpose of the world matrix (not
    /// normalised), as floats. Fails for a singular world matrix.
    class WorldNormalPort : public OutputPort {
    public:
        WorldNormalPort(Object& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &normals; }
        void ClearResult() override { normals.Clear(); }

        Float3Array normals{10};
        InputLink geometryInput;
    };

    /// Unit u and v gradients of the texture coordinates, one pair per texture
    /// coordinate of the source mesh (bump mapping).
    struct Gradients {
        Float3Array u{10};
        Float3Array v{10};
    };
    class GradientsPort : public OutputPort {
    public:
        GradientsPort(Object& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return &gradients; }
        void ClearResult() override;

        Gradients gradients;
        InputLink geometryInput;
    };

    /// Whether a final-mesh port without warps to apply hands on its built mesh itself
    /// (`Borrow`) or a copy of it (`Copy`, for classes that write into the final mesh or
    /// restore their built mesh from it).
    enum class DynPassing { Copy, Borrow };

    /// The level's final mesh: the freshly built mesh of the concrete class's port bound
    /// to "GeometryInput", after displacement, warps and normals. Constructed and named by
    /// the concrete classes, one per level, and given `ObjectDynSettings` in `Rebuild`.
    /// A borrowing port's value is the built mesh itself while no warp applies: valid
    /// while the source port's value is unchanged, like the display record's mesh.
    class ObjectDynPort : public OutputPort {
    public:
        ObjectDynPort(Object& owner, const char* name, DynPassing passing = DynPassing::Copy);
        bool Compute(Settings* settings) override;
        void* Result() override { return result != nullptr ? result : &Mesh(); }
        void ClearResult() override;
        /// The port's own mesh: the warped copy (or, copying, the copy) of the built
        /// mesh. Made when first asked for: a borrowing port without warps never needs it.
        PackedObjDB& Mesh();
        /// The port's own mesh, or null while it has none.
        const PackedObjDB* OwnMesh() const { return mesh.get(); }

        InputLink geometryInput;

    private:
        DynPassing passing;
        std::unique_ptr<PackedObjDB> mesh;
        /// `mesh`, or the borrowed built mesh; null while neither exists.
        PackedObjDB* result = nullptr;
    };

    // ---- Construction ------------------------------------------------------------------

    /// A new object under the name, a child of the root, with the defaults of a new
    /// object and its Preview and Render bounds and gradient ports registered.
    Object(SceneX& scene, const char* name);
    /// A copy of `source` under a new name: the source's node state and the values
    /// `CopyFrom` copies.
    Object(SceneX& scene, const char* name, const Object& source);
    /// A copy of `source` into the scene by the copy mode (`SceneMember` rules).
    Object(SceneX& scene, const Object& source, int32_t copyMode);
    ~Object() override;

    // ---- Stored form -------------------------------------------------------------------

    /// The node body, then the fragment lines and "hardShadingAngle".
    int WriteBody(CommandIO& stream) override;
    /// The node keywords and "has_fragments", "is_fragment", "animate_fragments",
    /// "num_fragments", "fragment_index". "hardShadingAngle" is each concrete class's.
    void RegisterCommands() override;

    int32_t GetKind() const override { return kKindObject; }
    /// The node's world matrix; adds `kUpdateWorld`.
    const Matrix4& GetWorldMatrix() override;
    /// The local box at the mode's quality level.
    BoundingBox& GetDisplayBounds(BoundingBox& out, int mode) override;
    /// The box of the level's mesh in the object's own frame.
    BoundingBox& GetLocalBounds(BoundingBox& out, int mode) override = 0;
    uint32_t StateFlags() const override { return stateFlags; }

    // ---- Object operations -------------------------------------------------------------

    /// Builds world-coordinate settings for the level and pushes them into the ports; the
    /// concrete classes do it.
    virtual void PushWorldSettings(int mode) { (void)mode; }
    /// Fills the renderer's shading sample for a hit on the level last pushed; -1 here (no
    /// geometry to shade).
    virtual int SetUpShadingSample(ElementHit& hit, ElementShadingSample& sample) {
        (void)hit;
        (void)sample;
        return -1;
    }
    /// Copies the values an object copy takes over (see the copy constructors): node
    /// state, displacement, render caches but the ray tree, crease angles, material
    /// inheritance, smoothness, map scale and offset, primitive option, opacity and state
    /// flags. Fragment counts, update flags, warps, stacks and port values are not copied.
    virtual void CopyFrom(const Object& source);
    /// Stores the crease angle; with `rebuildNormals`, rebuilds the Preview mesh's normals
    /// with it (when that mesh exists). Then `Rebuild` and `AddFlags(kUpdateGeometry)`.
    /// Answers the Preview mesh with `rebuildNormals`, else null.
    virtual PackedObjDB* SetHardShadingAngle(double degrees, bool rebuildNormals);
    /// Renames the text-character object after a text block's group null; nothing here.
    virtual void RenameTextCharacter(const char* newName) { (void)newName; }
    /// Selects every point of the object's outline (an extruded object's face profile);
    /// objects without an outline have nothing to select.
    virtual void SelectOutlinePoints() {}
    virtual bool HasAllFaces() const = 0;
    /// The mode when its level is up to date; else Render when that one is (and the mode
    /// is not Render); else Preview.
    virtual int UsableQuality(int mode);
    /// The level's final mesh, or null; its port's stamp through `outStamp`.
    virtual PackedObjDB* MeshForMode(int mode, uint32_t* outStamp = nullptr) = 0;
    /// The level's texture gradients, or null.
    virtual Gradients* GradientsForMode(int mode) = 0;

    virtual bool MapScalingOn() const { return mapScalingOn; }
    virtual void SetMapScalingOn(bool on) { mapScalingOn = on; }
    virtual const Point3& MapScale() const { return mapScale; }
    virtual void SetMapScale(const Point3& scale) { mapScale = scale; }
    virtual const Point3& MapOffset() const { return mapOffset; }
    virtual void SetMapOffset(const Point3& offset) { mapOffset = offset; }
    /// x divided by the map scale's x (unless its magnitude is below 1e-5) minus the
    /// offset's x, when map scaling is on; x unchanged otherwise.
    virtual double MapX(double x) const;
    virtual double MapY(double y) const;
    virtual bool InheritsMaterials() const { return inheritMaterials; }
    virtual void SetInheritsMaterials(bool on) { inheritMaterials = on; }
    /// The material part that a descendant's part stands for; the part itself here.
    virtual int32_t MapDescendantPart(const Object* descendant, int32_t part) const {
        (void)descendant;
        return part;
    }
    /// True when the level's final mesh port is not up to date.
    /// Scene time reaches the object's dynamics: objects with a simulation step it to the
    /// frame, or reset it to frame 0 when `active` is false. Nothing for plain objects.
    virtual void SetDynamicsFrame(double frame, bool active) {
        (void)frame;
        (void)active;
    }
    /// The particles and springs of the object's simulation, which the views mark on a
    /// selected object; null for objects without one.
    virtual const qvSpringSystem* SpringSystem() const { return nullptr; }
    virtual bool IsStale(int mode) = 0;
    /// Pulls the level's final mesh; nothing here. 0.
    virtual int Refresh(int mode) {
        (void)mode;
        return 0;
    }
    /// Recomputes stored bounds (clusters); 0 here.
    virtual int UpdateBounds(int mode) {
        (void)mode;
        return 0;
    }
    /// The value of the level's Bounds port, or null.
    virtual BoundingBox* PortBoundsForMode(int mode) = 0;
    /// `GetLocalBounds` at mode 0 into `out`, which it answers.
    virtual BoundingBox& PreviewLocalBounds(BoundingBox& out) { return GetLocalBounds(out, kModePreview); }
    /// The level actually used for a requested mode; the mode itself here.
    virtual int QualityForMode(int mode) const { return mode; }
    /// The level's display record (mode 0 Preview, 2 Preview2D, else Render), after
    /// handing it the settings when given; null when it cannot be computed.
    virtual DisplayRecord* DisplayGeometryForMode(int mode, const DisplayGeometrySettings* settings = nullptr);

    /// The update-flags word (named apart from the node's display flags).
    virtual uint32_t UpdateFlags() const { return updateFlags; }
    virtual bool HasUpdateFlags(uint32_t mask) const { return (updateFlags & mask) != 0; }
    virtual void AddFlags(uint32_t mask) { updateFlags |= mask; }
    virtual void ClearFlags(uint32_t mask) { updateFlags &= ~mask; }

    /// Copies the Preview smoothness into the Preview2D one.
    virtual void ResetPreview2DSmoothness();
    /// A new value becomes the Preview and the Preview2D smoothness, then `Rebuild`.
    virtual void SetPreviewSmoothness(double value);
    /// A new value becomes the Render smoothness, then `Rebuild`.
    virtual void SetRenderSmoothness(double value);

    /// The material style of the stack that shades a part (2 cartoon, 5 wireframe,
    /// 6 hidden line), or -1 when the part has none; read by the display geometry.
    /// Answered from the applied front stacks; -1 while an object has none.
    virtual int32_t MaterialStyleOfPart(int32_t part);

    // ---- Material stacks and mapping ---------------------------------------------------

    /// Material parts run 0 to 5; faces without material carry part -1.
    static constexpr int32_t kMaxMaterialParts = 6;

    /// The stored stacks of the front (true) or back (false) set, indexed by part: what
    /// the user assigned and what the concrete class writes. Null for a class that keeps
    /// no material stacks.
    virtual MaterialStackArray* MaterialStacks(bool front) {
        (void)front;
        return nullptr;
    }
    /// The applied copies of the set that drawing and rendering read; null as above.
    virtual MaterialStackArray* AppliedMaterialStacks(bool front) {
        (void)front;
        return nullptr;
    }
    /// Copies the stored stacks into the applied lists, then flags 0x04 and 0x01,
    /// `Rebuild` and `BindPorts`. 0.
    virtual int SyncMaterialStacks();
    /// Resets the working map transform of every front first item to the stored one.
    virtual void ResetMappingTransforms();
    /// Fits every front first item's projection to the object's Preview world box and
    /// world matrix, copies the stored front list to the applied one and syncs.
    virtual int FitMaterialMappings();
    /// Some front first item maps by projection, has a map transform or tiles by
    /// Repeat or Mirror.
    virtual bool UsesGeometricMapping();

    /// The stored stack of the part, creating missing parts (each with "defaultMtl");
    /// null for a part outside 0 to 5 or a class without stacks.
    MaterialStack* MaterialStackAt(int32_t part, bool front);
    /// The same over the applied list.
    MaterialStack* AppliedMaterialStackAt(int32_t part, bool front);
    /// The stored stack of the part where the list holds one, else null; never adds a
    /// stack. What only reads an object's stacks asks this, so that reading leaves the
    /// object (and what it saves) as it was.
    MaterialStack* StoredMaterialStack(int32_t part, bool front);
    /// Grows the stored list with empty stacks up to the part, then copies the stack
    /// (when given) into it. Parts outside 0 to 5 are refused.
    void SetMaterialStackAt(int32_t part, const MaterialStack* stack, bool front);
    void SetAppliedMaterialStackAt(int32_t part, const MaterialStack* stack, bool front);
    /// The stack that shades element (face) `element` of the Render mesh: the stack of
    /// the face's material part, from the applied (or stored) list of the front (or
    /// back) set. Null for a face without part or outside the mesh.
    MaterialStack* MaterialStackForElement(int32_t element, bool front, bool applied);
    /// The most items of any stored stack of both sets, at least 1.
    int32_t MaxStackDepth();
    /// Both counts 1; true when the part's first item exists and (unless forced) maps
    /// by "UVP".
    bool PartTiling(int32_t part, int32_t& outX, int32_t& outY, bool force);
    /// A one-item stack of the material with mapping "UV".
    static MaterialStack MakeSingleMaterialStack(const SceneMember& material);
    /// Gives a freshly built mesh its per-part mapped texture coordinates from the front
    /// stacks (inherited from ancestors where the object inherits materials), records the
    /// effective stacks in the applied front list and repairs seams of wrapping styles.
    /// False when it left the mesh as it was (no elements, no stacks).
    bool ApplyMaterialMappings(PackedObjDB& mesh);
    /// The "begin MaterialStack <n>" step of a concrete class's reader (after the class
    /// word): empties stored front stack n (0 to 5) and pushes it; -1 for any other n.
    int BeginMaterialStackBlock(CommandIO& stream);

    // ---- Bounds, picking and ray casting ------------------------------------------------

    /// A maximum distance at or above this means "no limit" to `IntersectFace`.
    static constexpr double kNoMaxDistance = 1e6;

    /// The level's Bounds port box under the world matrix (empty without one).
    BoundingBox WorldBoundingBox(int mode);
    /// `GetLocalBounds` under the world matrix; a null object's translation is first
    /// moved by the node's origin.
    BoundingBox& BoundsAtQuality(BoundingBox& out, int mode) override;
    /// `BoundsAtQuality` through `LocalBoundsWithoutMesh`: the same box, found without
    /// building the level's mesh where the object can tell it from its outline and style.
    BoundingBox& BoundsWithoutMesh(BoundingBox& out, int mode);
    /// The box `GetLocalBounds` answers at the level. An object that can tell it without
    /// building the level's mesh overrides this; here it is `GetLocalBounds` itself.
    virtual BoundingBox& LocalBoundsWithoutMesh(BoundingBox& out, int mode) { return GetLocalBounds(out, mode); }
    /// `GetLocalBounds` under the node's local matrix: the box in the parent's frame.
    BoundingBox ParentFrameBounds(int mode);
    /// The world boxes of the visible subtree computed as if this node had the identity
    /// transform (or `matrix`); empty for a hidden object.
    BoundingBox LocalTreeBounds(int mode, bool childrenOnly, const Matrix4* matrix = nullptr);
    /// The world boxes of what is drawn in the visible subtree (fragments or their
    /// whole, by the fragment flags).
    BoundingBox DrawnTreeBounds(int mode, bool childrenOnly);
    /// The subtree's box centred on x and z and standing on y = 0, and its middle point.
    virtual void GroundedBounds(BoundingBox& outBox, Point3& outPoint);
    /// Moves the pivot to the centre of the listed nodes' boxes (all descendants when
    /// null) and, with a list, makes them children of this object.
    virtual void CentrePivot(const NameRefArray* nodes);

    /// Picks by a segment (world space unless `objectSpace`): improves inOutT (0 to 1
    /// along the segment) with the nearest face crossed and answers whether a face was
    /// hit; a null object or a mesh without faces is hit by its box (face -1).
    bool IntersectSegment(const Point3& start, const Point3& end, int32_t& outFace, double& inOutT,
                          Point3* outPoint, Point3* outTexCoord, Point3* outNormal, bool objectSpace,
                          bool preview2D);
    bool SegmentHitsObject(const Point3& start, const Point3& end, bool objectSpace);
    /// Whether the Preview mesh meets the volume of the eight corners (rubber band).
    bool IntersectsVolume(const Point3 (&corners)[8], bool objectSpace);

    /// Caches the world matrices and their inverses and rotations for ray casting.
    void PrepareRenderMatrices();
    /// World-space vertices and face boxes of the Render mesh and the ray tree over them.
    void PrepareForRayCasting();
    /// Builds the ray tree over the Render mesh's face boxes (none without faces).
    void BuildKdTree();
    /// Tests the ray against face f of the Render mesh (world space, after
    /// `PrepareForRayCasting`); on a hit writes the distance, object, face and, unless
    /// the ray wants the distance only, the surface values.
    bool IntersectFace(int32_t face, Ray& ray, double maxDistance = kNoMaxDistance);
    /// The same against the Render mesh fetched once by the caller (`MeshForMode`).
    bool IntersectFace(PackedObjDB& renderMesh, int32_t face, Ray& ray, double maxDistance = kNoMaxDistance);
    /// The same when the caller has checked that the mesh's world cache covers its
    /// vertices (the inner loop of a ray walking the object's tree).
    bool IntersectPreparedFace(PackedObjDB& renderMesh, int32_t face, Ray& ray, double maxDistance = kNoMaxDistance);
    /// Walks the object's ray tree (after `PrepareForRayCasting`); a translucent object
    /// (or fragment of one) on the ray's exclude list is not hit.
    bool IntersectSceneRay(Ray& ray, double& inOutBest) override;

    // ---- Non-virtual helpers -----------------------------------------------------------

    int32_t ObjectType() const override { return objectType; }
    /// True when any of the bits is set.
    bool HasStateFlags(uint32_t bits) const { return (stateFlags & bits) != 0; }
    void SetStateFlags(uint32_t bits, bool on) { stateFlags = on ? (stateFlags | bits) : (stateFlags & ~bits); }
    /// Whether the object is drawn, bounded and deformed: a fragment when its parent
    /// animates fragments; any other object unless it has fragments and animates them.
    bool IsActivePiece() const;
    /// True for an object of type 1 that sits directly under the scene's root.
    static bool IsTopLevelObject(const SceneMember* member);
    /// Whether the object, stepping over the wrappers it lives in (the whole object of a
    /// fragment, a text block's null, a cluster), sits directly under a node that is
    /// directly under the scene's root: the node of the track that animates it.
    /// With `fragmentsApart` fragments never count; without it, pieces that are not
    /// active do not.
    bool IsTopLevelForAnimation(bool fragmentsApart) const;

    double HardShadingAngle() const { return hardShadingAngle; }
    double SecondAngle() const { return secondAngle; }
    /// The smoothness used by builders at the mode's level (0 Preview, 1 Render,
    /// 2 Preview2D); Preview for an unknown mode.
    double Smoothness(int mode) const;

    int32_t NumFragments() const { return numFragments; }
    void SetNumFragments(int32_t n) { numFragments = n; }
    int32_t FragmentIndex() const { return fragmentIndex; }
    void SetFragmentIndex(int32_t i) { fragmentIndex = i; }

    const ImageSampler* DisplacementImage() const { return displacementImage; }
    void SetDisplacement(const ImageSampler* image, double scale, double offset, int32_t channel);
    double DisplacementScale() const { return displacementScale; }
    double DisplacementOffset() const { return displacementOffset; }
    int32_t DisplacementChannel() const { return displacementChannel; }

    const Matrix4& WarpMatrix() const { return warpMatrix; }
    /// The matrix the object's warps are applied relative to (the warp frame's reference).
    void SetWarpMatrix(const Matrix4& matrix) { warpMatrix = matrix; }
    /// The warps that deform the object, applied in order by its dynamics ports.
    const std::vector<WarpInstance>& Warps() const { return warps; }
    void ClearWarps() { warps.clear(); }
    /// Appends a copy of the instance.
    void AddWarp(const WarpInstance& instance) { warps.push_back(instance); }
    /// Tells the object that its warps changed: with warps it flags `kUpdateWarps`; then
    /// its settings go to its ports again and the ports are bound again.
    void WarpsChanged();
    bool DisplayRefreshRequest() const { return displayRefreshRequest; }
    void SetDisplayRefreshRequest(bool on) { displayRefreshRequest = on; }
    bool PrimitiveOption() const { return primitiveOption; }
    void SetPrimitiveOption(bool on) { primitiveOption = on; }
    double Opacity() const { return opacity; }
    void SetOpacity(double value) { opacity = value; }
    int32_t AnimationState() const { return animationState; }
    void SetAnimationState(int32_t value) { animationState = value; }
    /// The group type the animation gives the object: 0 none, 1 hard, 2 soft.
    int32_t GetGroupType() const { return groupType; }
    void SetGroupType(int32_t value) { groupType = value; }

    /// The object's ray tree (built by the render preparation), or null.
    KdTree* RayTree() const { return rayTree.get(); }
    void SetRayTree(std::unique_ptr<KdTree> tree);
    /// Drops the ray tree with the Render mesh's world-space cache and face triangle
    /// lists, and the face boxes: the geometry they were built from is about to change.
    void DropKdTree();
    GrowArray<BoundingBox>& FaceBoxes() { return faceBoxes; }
    bool WorldIsIdentity() const { return worldIsIdentity; }
    /// The world matrix the ray tree and world caches were prepared for.
    const Matrix4& RayTreeWorldMatrix() const { return cachedWorld; }
    bool WorldIsScaled() const { return worldIsScaled; }

    /// The object's ports of a level (mode 0 Preview, 1 Render, 2 Preview2D; any other
    /// mode gives Render).
    /// The display, world-vertex and world-normal ports, and the bounds and gradient ports of
    /// the flat editing level (Preview2D), are made when first asked for, here or by name: a
    /// render reads few of them, and a text holds thousands of objects. The Preview and
    /// Render bounds and gradient ports are always there, as ray casting reads the gradients
    /// from many threads.
    BoundsPort& BoundsPortFor(int mode);
    DisplayGeometryPort& DisplayGeometryPortFor(int mode);
    WorldVertexPort& WorldVertexPortFor(int mode);
    WorldNormalPort& WorldNormalPortFor(int mode);
    GradientsPort& GradientsPortFor(int mode);

protected:
    void SetObjectType(int32_t type) { objectType = type; }
    /// Resolves the five "GeometryInput" links of a level to the member's port of that
    /// name (the concrete classes' `BindPorts` helper).
    void BindLevelInputs(int mode, const char* finalMeshPortName);
    /// Makes the object's ports that are made on first use, when `name` is one of them.
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

    /// The render preparation's caches (world flags and matrices). Ray casting works in
    /// world space on the mesh's world cache, so no inverse is kept: every object of a
    /// text would carry them unread.
    bool worldIsIdentity = false;
    bool worldIsScaled = false;
    Matrix4 cachedWorld;
    Matrix4 cachedWorldRotation;

    /// Keys of older scenes that are read (a switch, a token or a point) and ignored.
    static int IgnoredSwitchCommand(CommandIO& stream, CommandEnabler& object);
    static int IgnoredTokenCommand(CommandIO& stream, CommandEnabler& object);
    static int IgnoredPointCommand(CommandIO& stream, CommandEnabler& object);

private:
    /// Port slots run Preview2D, Preview, Render (their construction order).
    static int LevelSlot(int mode) { return mode == kModePreview2D ? 0 : (mode == kModePreview ? 1 : 2); }
    void RegisterPorts();
    void SetNewObjectDefaults();
    /// The level's port held in `port`, made, entered under the level's name of the kind
    /// and bound to the level's final mesh first when it does not exist yet.
    template <class Port>
    Port& PortMadeOnFirstUse(std::unique_ptr<Port>& port, int slot, const char* kind);

    static int FragmentSwitchCommand(CommandIO& stream, CommandEnabler& object);
    static int IsFragmentCommand(CommandIO& stream, CommandEnabler& object);
    static int NumFragmentsCommand(CommandIO& stream, CommandEnabler& object);
    static int FragmentIndexCommand(CommandIO& stream, CommandEnabler& object);

    int32_t objectType = kTypeBase;
    int32_t numFragments = 0;
    int32_t fragmentIndex = 0;
    const ImageSampler* displacementImage = nullptr;
    double displacementScale = 0.0;
    double displacementOffset = 0.0;
    int32_t displacementChannel = kChannelAverage;
    std::unique_ptr<KdTree> rayTree;
    GrowArray<BoundingBox> faceBoxes{10};
    /// Kept and copied; nothing fills it.
    GrowArray<BoundingBox> secondFaceBoxes{10};
    Matrix4 warpMatrix;
    std::vector<WarpInstance> warps;
    bool inheritMaterials = false;
    bool displayRefreshRequest = false;
    double hardShadingAngle;
    double secondAngle = kDefaultSecondAngle;
    /// Preview2D, Preview, Render.
    double smoothness[3] = {100.0, 20.0, 50.0};
    bool mapScalingOn = false;
    Point3 mapScale{1.0, 1.0, 1.0};
    Point3 mapOffset{0.0, 0.0, 0.0};
    bool primitiveOption = false;
    uint32_t stateFlags = kDefaultStateFlags;
    int32_t groupType = 0;
    double opacity = 1.0;
    int32_t animationState = 0;
    uint32_t updateFlags = 0;

    /// The port each level's "GeometryInput" links read (`BindLevelInputs`), for the ports
    /// made later; null before the level is bound.
    const ByteString* finalMeshPorts[3] = {};
    // Each kind Preview2D, Preview, Render (the Preview2D bounds and gradients apart, made
    // on first use); destroyed in the reverse order.
    std::unique_ptr<BoundsPort> preview2DBoundsPort;
    BoundsPort boundsPorts[2];
    std::unique_ptr<DisplayGeometryPort> displayPorts[3];
    std::unique_ptr<WorldVertexPort> worldVertexPorts[3];
    std::unique_ptr<WorldNormalPort> worldNormalPorts[3];
    std::unique_ptr<GradientsPort> preview2DGradientsPort;
    GradientsPort gradientsPorts[2];
};
