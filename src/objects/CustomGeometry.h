#pragma once

#include "objects/InputLink.h"
#include "objects/Object.h"
#include "objects/OutputPort.h"
#include "objects/Settings.h"

#include "mesh/PackedObjDB.h"
#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>

class CommandIO;
class GeometryCmd;
class MaterialStack;
class SceneMember;

// The custom-mesh chain of a primitive object of type CUSTOM and the per-level element
// interpolation that the software renderer shades hits with. The object owns one
// `CustomGeometryPort` ("CustomGeometry") and one `ElementInterpPort` per level
// ("PreviewElementInterp", "RenderElementInterp").

/// What the custom-mesh port refreshes the mesh with.
class CustomGeometrySettings : public Settings {
public:
    /// True when either side forces; otherwise when the angles are not equal (a NaN always
    /// differs). Settings of another class differ.
    bool Differs(const Settings& other) const override;
    std::unique_ptr<Settings> Clone() const override;

    /// Makes the port refresh even with an unchanged angle (set by the object's `Rebuild`;
    /// the port does not clear it).
    bool force = false;
    /// Crease angle of the normal rebuild in degrees; negative keeps the mesh's normals.
    double hardShadingAngle = -1.0;
};

/// Holds the mesh of a custom object (an imported model or a mesh read from scene text).
/// The mesh lives in the port and is never built from scratch: `Compute` refreshes it in
/// place. The texture coordinates the mesh had when first seen are kept apart
/// (`baseTexCoords`), so that a mapping can be changed back and forth without losing the
/// model's own coordinates; the scene text stores those first-seen coordinates.
class CustomGeometryPort : public OutputPort {
public:
    CustomGeometryPort(SceneMember& owner, const char* name);
    ~CustomGeometryPort() override;

    /// Marks the mesh as having texture coordinates and normals, puts the first-seen
    /// texture coordinates back (when they still fit the mesh), lets the owner's material
    /// mappings compute new ones, rebuilds the normals with the settings' crease angle
    /// when it is not negative, and clears the owner's update flag 0x04 (the last two
    /// steps that need the owner only when it is an object). Always true.
    bool Compute(Settings* settings) override;
    void* Result() override { return &mesh; }
    void ClearResult() override { mesh.Clear(); }

    /// Takes the mesh's current texture coordinates as the first-seen ones, when none are
    /// kept yet (the first `Rebuild` of a custom object).
    void CaptureBaseTexCoords();
    /// True when first-seen coordinates are kept and there is one per mesh vertex.
    bool BaseTexCoordsFit() const;
    /// Writes the mesh as a "GeometryCmd" block carrying the first-seen texture
    /// coordinates; the mesh keeps its current coordinates afterwards. The block's result.
    int WriteMeshBlock(CommandIO& stream);
    /// The "begin GeometryCmd" step of the owner's reader: opens a reader over the mesh
    /// (kept until `EndGeometryBlock`) and pushes it, so that the block's lines build the
    /// mesh. 0.
    int BeginGeometryBlock(CommandIO& stream);
    /// The owner's block has ended: drops the reader and gives the port a new stamp, since
    /// the mesh was written in place.
    void EndGeometryBlock();

    /// Gives a mesh without texture coordinates spherical ones around the origin: u from
    /// the angle about the y axis, v from the height of the unit direction. A mesh that
    /// already has texture coordinates (flag bit 0) keeps them. Marks the mesh as having
    /// texture coordinates and gives the port a new stamp.
    void AssignSphericalTexCoords();

    PackedObjDB mesh;
    /// One (u, v) per mesh vertex, in vertex order; empty until captured.
    Float2Array baseTexCoords{10};
    /// The reader of a "GeometryCmd" block while the owner's block is being read.
    std::unique_ptr<GeometryCmd> pendingGeometryCmd;
};

/// What the software renderer needs to shade hits on one level of an object. The mesh and
/// gradients are borrowed from the ports' values and stay valid while those are not
/// recomputed; the placement is the port's own.
struct ElementInterpValue {
    SceneMember* object = nullptr;
    /// The level's final mesh.
    PackedObjDB* mesh = nullptr;
    /// How the mesh's corners reach world space; null when the frame's placement gives no
    /// world normals. A hit's corners are placed as it is shaded: a long text has millions
    /// of vertices, and a world copy of every object's mesh would be held for the frame.
    const Object::WorldPlacement* world = nullptr;
    /// The u and v texture gradients per packed vertex: the Gradients port's value as it
    /// stands, brought up to date through `gradientsInput` (when set) once a hit asks for
    /// them, so that only objects whose materials bend normals compute them.
    Object::Gradients* gradients = nullptr;
    InputLink* gradientsInput = nullptr;
};

/// Gathers the level's final mesh, world placement and gradients from its inputs
/// "GeometryInput", "WorldVerticesInput", "WorldNormalsInput" and "GradientsInput" (the
/// object binds them to the level's dynamics, WorldVertex, WorldNormal and Gradients ports).
/// The world links carry the frame's placement; the world-space corners themselves are
/// worked out per hit (`FillElementShadingSample`), the same values those ports give.
/// No settings of its own.
class ElementInterpPort : public OutputPort {
public:
    ElementInterpPort(SceneMember& owner, const char* name);

    /// True when every input is bound, the mesh is delivered and the placement pushed into
    /// the world links can be inverted.
    bool Compute(Settings* settings) override;
    void* Result() override { return &value; }

    /// Hands the frame's world placement to the world-vertex and world-normal inputs and
    /// brings the whole chain up to date now; the value, or null when an input delivers
    /// nothing (the renderer then does not shade the object).
    ElementInterpValue* PushWorldSettings(const Object::WorldCoordinateSettings& settings);

    ElementInterpValue value;
    Object::WorldPlacement placement;
    InputLink geometryInput;
    InputLink worldVerticesInput;
    InputLink worldNormalsInput;
    InputLink gradientsInput;
};

/// The renderer's record of one ray hit on an element of an object's mesh.
struct ElementHit {
    /// Bits of `renderNeeds`, filled by the material stack that shades the hit.
    static constexpr uint32_t kNeedsTexCoords = 0x1;
    static constexpr uint32_t kNeedsGradients = 0x2;

    int32_t element = 0;
    /// Triangle i of the element's fan: corners 0, i + 1 and i + 2.
    int32_t triangle = 0;
    /// Non-zero for a back-facing hit.
    int32_t backFacing = 0;
    uint32_t renderNeeds = 0;
};

/// One value at the three corners A, B, C of a hit triangle, stored so that the value at
/// barycentric (s, t) is c + s · aMinusC + t · bMinusC.
struct CornerTriple {
    Float3 aMinusC;
    Float3 bMinusC;
    Float3 c;
};

/// What the object hands the renderer for one hit before the material shades it.
struct ElementShadingSample {
    CornerTriple worldPosition;
    CornerTriple worldNormal;
    CornerTriple objectPosition;
    CornerTriple objectNormal;
    uint8_t backFacing = 0;
    /// (u, v, 0) of the corners.
    CornerTriple texture;
    CornerTriple uGradient;
    CornerTriple vGradient;
    /// sA - sC, sB - sC, sC of the mesh's per-vertex values; -1.0 first when it has none.
    double vertexValue[3] = {-1.0, 0.0, 0.0};
    uint32_t needs = 0;
    const MaterialStack* materialStack = nullptr;
    SceneMember* object = nullptr;
};

/// Fills the geometric part of a shading sample from the element interpolation of the
/// hit's level: corner positions and normals in world and object space (a flat normal
/// when the mesh has none, negated for a back-facing hit), texture coordinates and
/// gradients when the hit's needs ask for them and the mesh has texture coordinates, and
/// the per-vertex values. The object, back-facing byte and needs are copied from the value
/// and the hit; the material stack is the caller's. Returns 0, or -1 (the geometric fields
/// left as they were) when the value has no world placement or the hit does not name a
/// triangle whose corners all of its lists cover.
int FillElementShadingSample(const ElementInterpValue& value, const ElementHit& hit, ElementShadingSample& sample);
