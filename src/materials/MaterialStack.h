#pragma once

#include "scene/NodeTransform.h"

#include "foundation/ByteString.h"
#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Matrix4.h"
#include "foundation/NameTable.h"
#include "foundation/Point3.h"

#include <cstdint>
#include <memory>

class CommandIO;
class ImageBuffer;
class MaterialX;
class SceneMember;
class SceneX;
struct BoundingBox;
struct FloatColor;
struct ShadingSample;

/// Mapping styles of a stack item: how a surface point becomes a texture coordinate.
/// 1 and 2 use the surface's own coordinates; 3 to 15 project the object-space point.
inline constexpr int32_t kMappingUV = 1;
inline constexpr int32_t kMappingUVP = 2;
inline constexpr int32_t kMappingSpherical = 3;
inline constexpr int32_t kMappingPlanarX = 4;
inline constexpr int32_t kMappingPlanarY = 5;
inline constexpr int32_t kMappingPlanarZ = 6;
inline constexpr int32_t kMappingPlanarNX = 7;
inline constexpr int32_t kMappingPlanarNY = 8;
inline constexpr int32_t kMappingPlanarNZ = 9;
inline constexpr int32_t kMappingCylindricalX = 10;
inline constexpr int32_t kMappingCylindricalY = 11;
inline constexpr int32_t kMappingCylindricalZ = 12;
inline constexpr int32_t kMappingCubic = 13;
inline constexpr int32_t kMappingCamera = 14;
inline constexpr int32_t kMappingDrawing = 15;

/// Whether a mapping style projects the sample's point (3 to 15); the others map the
/// surface's own coordinates.
inline constexpr bool IsProjectedMapping(int32_t style) {
    return style >= kMappingSpherical && style <= kMappingDrawing;
}

/// Tiling styles: what happens to coordinates outside 0 to 1.
inline constexpr int32_t kTilingNone = 1;
inline constexpr int32_t kTilingRepeat = 2;
inline constexpr int32_t kTilingMirror = 3;
inline constexpr int32_t kTilingNoneClip = 4;

/// Bits of `MaterialStack::MappingNeeds`: which per-vertex data a stack's mapping reads.
inline constexpr uint32_t kNeedsTexCoords = 0x01;
inline constexpr uint32_t kNeedsSpherical = 0x02;
inline constexpr uint32_t kNeedsPlanar = 0x04;
inline constexpr uint32_t kNeedsCylindrical = 0x08;
inline constexpr uint32_t kNeedsCubic = 0x10;
inline constexpr uint32_t kNeedsCamera = 0x20;

/// The member name every scene gives its default material.
inline constexpr char kDefaultMaterialName[] = "defaultMtl";

/// The mapping values of one surface sample: the input coordinates and point, the copies
/// of an item's placement values, and the mapped footprint (two texture-space corners).
/// `MaterialStackItem::MapCoordinates` reads it and writes `footprint` (and may change
/// `objectPoint` in place).
struct MappingSample {
    MappingSample() { applyObjectMatrix.SetIdentity(); }

    /// Mapped (u, v, w) of the two corners; the output.
    Point3 footprint[2];
    /// The surface's own (u, v, w) of the two corners; the input of styles 1 and 2.
    Point3 surfaceFootprint[2];
    /// Take `objectPoint` through `applyObjectMatrix` first (styles 3 to 14).
    bool applySpread = false;
    double applyWidth = 100.0;
    double applyHeight = 100.0;
    /// 1 / applyWidth and 1 / applyHeight (1 for a value of 0).
    double applyWidthReciprocal = 0.01;
    double applyHeightReciprocal = 0.01;
    Point3 applyCenter;
    Matrix4 applyObjectMatrix;
    /// The sample point in the object's own space; the input of styles 3 to 15.
    Point3 objectPoint;
    /// The surface normal in the object's own space; the input of the cubic style.
    Point3 objectNormal;
};

/// Whether both corners of a surface footprint lie strictly inside the first tile, (0, 1)
/// on both axes (false for NaN): an item of the usual mapping (`UsesUnitSurfaceTiles`) then
/// hands the footprint to its material as it is, since wrapping leaves it so and no seam
/// splits it.
inline bool FootprintInsideFirstTile(const Point3& a, const Point3& b) {
    auto inside = [](double value) { return value > 0.0 && value < 1.0; };
    return inside(a.x) && inside(b.x) && inside(a.y) && inside(b.y);
}

/// One layer of a material stack: a material (by member name, so renames are followed)
/// with the mapping, tiling, blending and texture-transform values that apply it.
class MaterialStackItem : public CommandEnabler {
public:
    /// The default item: no material, "UVP" mapping, "Repeat" tiling, "Normal" blending,
    /// 100 × 100 projection about the origin, identity matrices.
    MaterialStackItem();
    /// The default item referring to "defaultMtl" in the scene's name table.
    explicit MaterialStackItem(SceneX& scene);
    /// Copies every field, the pending material name included.
    MaterialStackItem(const MaterialStackItem& other) = default;
    MaterialStackItem& operator=(const MaterialStackItem& other) = default;
    ~MaterialStackItem() override = default;

    /// Copies every field but the pending material name (which is emptied).
    void Assign(const MaterialStackItem& other);
    /// Same material member (or none on both sides) and equal placement, mapping,
    /// blending, transform and tiling values; the centre compares within 1e-6.
    bool Equals(const MaterialStackItem& other) const;

    /// The material member (kind 8) the reference resolves to, following renames; null
    /// when the name has no member or the member is not a material.
    SceneMember* GetMaterial() const;
    /// The material's member name; "" without a reference.
    const char* MaterialName() const { return material.Name(); }
    void SetMaterial(const NameRef& reference) { material.Assign(reference); }
    const NameRef& MaterialRef() const { return material; }

    /// Binds a pending name read from scene text to the scene's name table (interned when
    /// absent), then forgets the pending name.
    void ResolveMaterialName(SceneX& scene);
    const ByteString& PendingMaterialName() const { return pendingMaterialName; }

    void SetApplyObjectMatrix(const Matrix4& matrix) { applyObjectMatrix = matrix; }
    /// Stores the transform as entered and builds `mapTransformMatrix` and
    /// `hasMapTransform` from its translate, rotate z and scale x and y.
    void SetMapTransform(const NodeTransform& transform);
    /// The tiling counts truncated to whole numbers.
    void GetTiling(int32_t& outX, int32_t& outY) const;
    /// Repeat and Mirror tile the texture (the texture wrap mode of the drawing code).
    bool IsRepeatTiling() const { return tilingStyle == kTilingRepeat || tilingStyle == kTilingMirror; }

    /// Maps the sample's point (or its surface coordinates, for styles 1 and 2) into its
    /// `footprint` by this item's style, tiling and map transform. With `clamp`, None
    /// clamps and Mirror mirrors here; without it that is left to the texture's wrap mode.
    void MapCoordinates(MappingSample& sample, bool clamp) const;
    /// Copies this item's placement values into the sample's mapping fields.
    void FillMappingFields(MappingSample& sample) const;
    /// True when `MapCoordinates` maps a sample from its own surface coordinates alone, each
    /// axis on its own (styles 1 and 2 without a map transform): `MapSurfaceAxes` then maps
    /// points without a sample each.
    bool MapsSurfaceAxes() const { return !IsProjectedMapping(mappingStyle) && !hasMapTransform; }
    /// True when both tiling counts leave coordinates as they are (counts of 0 and 1).
    bool HasUnitTiles() const { return (tilingX == 0.0 || tilingX == 1.0) && (tilingY == 0.0 || tilingY == 1.0); }
    /// True for the usual mapping: the surface's own coordinates, repeated in tiles of one.
    bool UsesUnitSurfaceTiles() const { return MapsSurfaceAxes() && tilingStyle == kTilingRepeat && HasUnitTiles(); }
    /// Maps the surface coordinates (u in x, v in y; z is left) of the listed points in
    /// place, for an item that `MapsSurfaceAxes`, as `MapCoordinates` without clamping maps
    /// a footprint whose two corners are the point. The indices must lie in coords.
    void MapSurfaceAxes(Float3* coords, const int32_t* points, int32_t count) const;

    /// The material as a `MaterialX`, or null. The shading asks for every sample, so the
    /// answer is kept while the name gives the same member and no material was made or
    /// destroyed since; a rename, a removal or a new binding of the name is seen at once.
    MaterialX* GetMaterialX() const;
    /// The item's colour at the sample: maps it (the surface's own coordinates in bake
    /// mode), applies the tiling, and shades the material once, or once per piece where
    /// the footprint crosses a tile seam (averaged by area). Transparent black without a
    /// material.
    FloatColor Evaluate(ShadingSample& sample, bool fixedTime, int32_t styleOverride, int32_t channelMask,
                        void* const* colourArgs, bool bake) const;
    /// `Evaluate` with the item's material already resolved (what `GetMaterialX` answers
    /// now), for a caller that shades many samples through one item.
    FloatColor Evaluate(MaterialX& resolved, ShadingSample& sample, bool fixedTime, int32_t styleOverride,
                        int32_t channelMask, void* const* colourArgs, bool bake) const;
    /// An 8-bit image of one channel of the material over the unit square (width and
    /// height of at least 2; null otherwise).
    std::unique_ptr<ImageBuffer> BakeToImage(int32_t width, int32_t height, int32_t channelIndex) const;
    /// Sets object-point needs for computed mappings, then the material's needs.
    void AddRenderNeeds(ShadingSample& sample) const;
    void RefreshMaterial() const;
    /// The material names without their last "." suffix are equal.
    bool SameMaterialBaseName(const MaterialStackItem& other) const;
    bool UsesBackgroundMedia() const;
    void CollectMedia(PointerArray& list) const;
    void GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialStackItem"; }

    // Fields, in the order of the stored record.
    ByteString pendingMaterialName;
    NameRef material;
    /// The item's mapping was fitted to an object's box: points first go through
    /// `applyObjectMatrix`.
    bool applySpread = false;
    double applyWidth = 100.0;
    double applyHeight = 100.0;
    /// The projection's centre; for the Camera style the camera's projection factors.
    Point3 applyCenter;
    Matrix4 applyObjectMatrix;
    int32_t mappingStyle = kMappingUVP;
    int32_t blendingStyle = 1;
    double blendingAmount = 1.0;
    /// `mapTransformMatrix` is not the identity.
    bool hasMapTransform = false;
    /// The texture transform as stored and entered.
    NodeTransform mapTransform{"trs", "xyz"};
    /// The transform the mapping editors work on; reset from `mapTransform`.
    NodeTransform workingMapTransform{"trs", "xyz"};
    Matrix4 mapTransformMatrix;
    int32_t tilingStyle = kTilingRepeat;
    double tilingX = 1.0;
    double tilingY = 1.0;

private:
    void RegisterCommands();

    // The last answer of GetMaterialX: the member the name gave and the material generation
    // then (0: nothing kept).
    mutable const void* resolvedMember = nullptr;
    mutable MaterialX* resolvedMaterial = nullptr;
    mutable uint64_t resolvedGeneration = 0;
};

/// The materials applied to one part of an object (or of an extrusion style), first item
/// on top. Stacks are values held in their owners' lists and written inside the owners'
/// blocks; they are not scene members.
///
/// A copy holds items of its own. Only `ShareItemsOf` lets two stacks hold one set of
/// items: the first access that may change them (any non-const item access) gives the
/// stack a set of its own again, so a change never shows in the other stack.
class MaterialStack : public CommandEnabler {
public:
    /// The largest stack index "begin MaterialStack <n>" may name: no owner has more
    /// parts, and a larger number in a file would only make the reader allocate.
    static constexpr int32_t kMaxStackIndex = 63;
    /// The most items a stack holds: more layers than any renderer composites.
    static constexpr int32_t kMaxItems = 64;

    MaterialStack();
    MaterialStack(const MaterialStack& other);
    MaterialStack& operator=(const MaterialStack& other);
    MaterialStack(MaterialStack&& other) = default;
    MaterialStack& operator=(MaterialStack&& other) = default;
    ~MaterialStack() override = default;

    /// A stack of one item referring to the material member, with mapping style "UV".
    static MaterialStack FromMaterial(const SceneMember& material);

    /// Replaces the items by copies of the other's (`MaterialStackItem::Assign`).
    void Assign(const MaterialStack& other);
    /// Becomes a copy of the other stack that holds the other's items until either changes
    /// them: for lists kept equal to another list, as a style's alternate lists are.
    void ShareItemsOf(const MaterialStack& other);
    /// Whether this stack holds the very items of the other (`ShareItemsOf`).
    bool SharesItemsWith(const MaterialStack& other) const { return items != nullptr && items == other.items; }
    /// Empties the stack (the owner stays).
    void ClearItems() { items.reset(); }
    int32_t ItemCount() const { return items != nullptr ? items->Count() : 0; }
    /// The item at the index, or null outside the stack.
    MaterialStackItem* GetItem(int32_t index);
    const MaterialStackItem* GetItem(int32_t index) const;
    MaterialStackItem* FirstItem() { return GetItem(0); }
    const MaterialStackItem* FirstItem() const { return GetItem(0); }
    MaterialStackItem& AppendDefaultItem();
    /// Appends default items until the index exists, then sets that item's material.
    /// An index outside 0 to kMaxItems - 1 changes nothing.
    void SetMaterialAt(int32_t index, const NameRef& reference);
    /// The first item's material member, or null.
    SceneMember* GetFirstMaterial() const;

    /// Same number of items, pairwise equal.
    bool Equals(const MaterialStack& other) const;
    /// The first item's material exists and is named "defaultMtl".
    bool HasDefaultMaterial() const;
    /// More than one item, or one item whose material exists and is not its scene's
    /// "defaultMtl": the stack carries a choice of its own.
    bool IsCustomized() const;
    /// Over the items that have a material: `kNeeds...` bits of their mapping styles.
    uint32_t MappingNeeds() const;
    /// Appends a reference to every item's material (items without one are skipped).
    void CollectMaterials(NameRefArray& out) const;
    /// Lets every item's material refresh its media (marks it changed).
    void RefreshMaterials();
    /// Binds every item's pending material name in the scene.
    void ResolveMaterialNames(SceneX& scene);

    bool SameMaterialBaseNames(const MaterialStack& other) const;
    bool UsesMaterial(const SceneMember* material) const;
    /// Some item's material has the style.
    bool UsesMaterialStyle(int32_t style) const;
    /// The first item's material with the style, or null.
    MaterialX* FindMaterialWithStyle(int32_t style) const;
    /// The first item whose material may be transparent or whose amount is below 1.
    bool NeedsBlending(bool checkRefraction, bool* outRefracts) const;
    /// Clears the sample's needs and evaluate-all flag, then lets every item add its own.
    void GetRenderNeeds(ShadingSample& sample) const;
    bool UsesBackgroundMedia() const;
    void CollectMedia(PointerArray& list) const;
    /// Both 0, then raised to the largest native resolution over the stack's materials.
    void GrowToChannelResolution(int32_t& width, int32_t& height, int32_t channelIndex) const;
    /// Rebuilds this stack as a copy of the source with its materials carried into the
    /// target scene by the copy mode ("defaultMtl" is never duplicated).
    void CopyToScene(SceneX& target, const MaterialStack& source, int32_t copyMode);
    /// The composite of every item at the sample, the first item on top.
    FloatColor EvaluateAt(ShadingSample& sample, bool fixedTime, int32_t styleOverride, int32_t channelMask) const;
    /// An 8-bit image of the composite over the unit square (null below 2 × 2).
    std::unique_ptr<ImageBuffer> BakeToImage(int32_t width, int32_t height) const;

    /// The object the stack was last taken from (by the mapping of freshly built meshes),
    /// or null.
    SceneMember* Owner() const;
    void SetOwner(const SceneMember* member);
    void ClearOwner() { owner.Release(); }

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "MaterialStack"; }

private:
    using ItemList = GrowArray<MaterialStackItem>;

    void RegisterCommands();
    /// The items to read (an empty list when there are none).
    const ItemList& Items() const;
    /// The items to change: a list of this stack's own, made or unshared first.
    ItemList& OwnItems();

    /// Null while the stack is empty; shared only through `ShareItemsOf`.
    std::shared_ptr<ItemList> items;
    NameRef owner;
};

/// A list of stacks indexed by part; copying copies every stack element by element.
using MaterialStackArray = GrowArray<MaterialStack>;

/// The "begin MaterialStack <n>" step of an owner's reader, after the class name: reads
/// n, appends empty stacks until index n exists, empties stack n and pushes it on the
/// stream. Refused (-1, nothing changed) when n is not a whole number from 0 to maxIndex
/// (at most `MaterialStack::kMaxStackIndex`).
int BeginMaterialStackBlock(CommandIO& stream, MaterialStackArray& stacks, int32_t maxIndex);

/// The width and height (truncated to whole numbers) of a style's projection of the box;
/// both 0 for styles without a projection plane. The caller sets both to 0 first.
void PlanarMappingExtent(int32_t style, const BoundingBox& box, int32_t& outWidth, int32_t& outHeight);

/// A first-order approximation of atan2(y, x) in radians, from -π to π.
double FastAtan2(double y, double x);
/// The arcsine of x (-1 to 1) from a table of 1001 entries, interpolated linearly.
double TableArcSine(double x);
/// Spherical texture coordinates of a unit direction (+y is v = 1).
void SphericalUV(const Point3& direction, double& outU, double& outV);

/// The name of a mapping style as written ("UV" for numbers outside 2 to 15), and the
/// style of a word as read (exact case; unknown words give "UVP").
const char* MappingStyleName(int32_t style);
int32_t MappingStyleFromName(const char* word);
/// The name of a tiling style as written ("Repeat" for unknown numbers), and back
/// (unknown words give Repeat).
const char* TilingStyleName(int32_t style);
int32_t TilingStyleFromName(const char* word);

/// Brings a footprint's corners into the unit tile: a point wraps into 0 to 1 (0 and 1
/// stay as they are); a footprint moves both corners by the same whole number, so that
/// its lower corner lies in the tile and its extent is kept (it may reach past 1).
void WrapFootprint(Point3 (&corners)[2]);
