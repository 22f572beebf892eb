#pragma once

#include "objects/InputLink.h"
#include "objects/OutputPort.h"
#include "objects/Profile.h"
#include "objects/Settings.h"

#include "scene/SceneMember.h"
#include "materials/MaterialStack.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <string_view>

class CommandIO;
class ProfileProperty;
class SceneX;
class MaterialIntervalRow;

/// Extrusion kinds (`ObjectXStyle::extrusionStyle`).
inline constexpr int32_t kExtrusionPlain = 0;
inline constexpr int32_t kExtrusionNoodle = 1;
inline constexpr int32_t kExtrusionLathe = 2;

/// Bits of `ObjectXStyle::parts`.
inline constexpr uint16_t kPartFront = 1;
inline constexpr uint16_t kPartBack = 2;
inline constexpr uint16_t kPartPerimeter = 4;
inline constexpr uint16_t kPartHole = 8;
inline constexpr uint16_t kAllParts = 15;

/// End-cap types of a lathe's head and tail.
inline constexpr int32_t kCapNone = 1;
inline constexpr int32_t kCapFlat = 2;
inline constexpr int32_t kCapBeveled = 3;
inline constexpr int32_t kCapPointed = 4;
inline constexpr int32_t kCapRounded = 5;
inline constexpr int32_t kCapDomed = 6;
inline constexpr int32_t kCapNotchedHead = 7;
inline constexpr int32_t kCapNotchedTail = 8;

/// Lathe axes (`ObjectXStyle::buildAxis`).
inline constexpr int32_t kBuildAxisX = 1;
inline constexpr int32_t kBuildAxisY = 2;
inline constexpr int32_t kBuildAxisZ = 3;

/// The kind's name as written ("ExtrusionDrav" for every unknown code) and the kind of a
/// name as read ("ExtrusionDravLong" reads as a lathe; unknown names as a plain extrusion).
const char* ExtrusionStyleName(int32_t kind);
int32_t ParseExtrusionStyle(const char* name);
/// The cap type's name ("None" outside 2..8) and the type of a name (exact case; 1 for
/// every name outside the table).
const char* CapTypeName(int32_t type);
int32_t ParseCapType(const char* name);

/// The extrusion style (kind 2) shared by extruded objects: how a face outline becomes a
/// solid (plain, noodle or lathe), which parts are built, the perimeter and hole bevel
/// profiles with their material intervals, depth, scales, offsets, mitre method, end caps,
/// lathe axis and angles, and the material stacks indexed by material index. Objects name
/// their style by reference; every change of a style ends in `Rebuild`, which rebuilds the
/// objects that use it. The scene owns its styles.
class ObjectXStyle : public SceneMember {
public:
    /// The extrusion depth of a style made without one to copy.
    static constexpr double kDefaultDepth = 8.0;

    /// The settings of the flattened bevel-profile ports; the objects fill them, the style
    /// only reads them.
    class FlattenedProfileSettings : public Settings {
    public:
        /// True when any field differs; a NaN in either double always differs.
        bool Differs(const Settings& other) const override;
        std::unique_ptr<Settings> Clone() const override;
        /// Every field equal.
        bool SameValues(const Settings& other) const override;
        bool operator==(const FlattenedProfileSettings&) const = default;

        double curveTolerance = 0.0;
        /// Degrees: joints turning less than this share one vertex.
        double smoothingAngle = 0.0;
        bool applyPointModifications = false;
        bool applyMirror = false;
        /// Reverse every outline whose first anchor lies above its last before flattening.
        bool runUpward = false;
    };

    /// The flattened outline of one bevel profile at one quality level, pulled from the
    /// profile's "Profile" port. No result (null) when the profile is missing or its
    /// flattening fails; the next pull tries again. Readers must not change the value: a
    /// finished flattening is held once for every style port that makes one alike (every
    /// letter of a text has a style of its own, all with the same bevel).
    class FlattenedProfilePort : public OutputPort {
    public:
        FlattenedProfilePort(ObjectXStyle& owner, const char* name);
        bool Compute(Settings* settings) override;
        void* Result() override { return shared != nullptr ? shared.get() : &geometry; }

        /// The flattening while it is being made, or what a failed one left.
        ProfileGeometry geometry;
        /// The finished flattening, possibly held by other ports too; null while none.
        std::shared_ptr<ProfileGeometry> shared;
        InputLink profileInput;
    };

    /// Material stacks reachable by `MaterialStackAt`: indices 0 to 5.
    static constexpr int32_t kMaxDirectStackIndex = 5;
    /// Largest index a stack list takes from scene text or `PutMaterialStack`: a larger
    /// number in a file would only make the list allocate.
    static constexpr int32_t kMaxStackIndex = MaterialStack::kMaxStackIndex;
    /// Stacks each list holds after `ResetToDefaults`.
    static constexpr int32_t kDefaultStackCount = 6;

    /// A style of that name with the defaults, the six ports and the default stacks. Every
    /// creator passes `kAllParts`.
    ObjectXStyle(SceneX& scene, const char* name, int32_t parts);
    /// CopyConstruct: a copy under a new name in the scene (references kept as they are).
    ObjectXStyle(SceneX& scene, const char* name, const ObjectXStyle& source);
    /// CloneConstruct: a copy into the scene by the copy mode; bevel profiles are settled
    /// by the profile rule (reused, overwritten or cloned). Throws the failure exception
    /// when a needed profile clone cannot be made.
    ObjectXStyle(SceneX& scene, const ObjectXStyle& source, int32_t copyMode);
    ~ObjectXStyle() override;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "ObjectXStyle"; }
    int32_t GetKind() const override { return kKindObjectStyle; }
    bool EqualValues(const SceneMember& other) const override;
    void MarkChanged() override;
    /// Links the perimeter ports to `perim` and the hole ports to `hole`; a lathe sets its
    /// perimeter profile's "mirror" flag.
    void BindPorts() override;
    /// Rebuilds every extruded object of the scene whose style this is.
    void Rebuild() override;

    // Queries.
    bool IsExtrude() const { return extrusionStyle == kExtrusionPlain; }
    bool IsNoodle() const { return extrusionStyle == kExtrusionNoodle; }
    bool IsLathe() const { return extrusionStyle == kExtrusionLathe; }
    /// The profile `perim` resolves to, or null.
    Profile* PerimProfile() const;
    /// `PerimProfile` while `trackProfile` is on, else the profile `hole` resolves to.
    Profile* HoleProfile() const;
    /// The perimeter property row of that key, or null.
    MaterialIntervalRow* PerimProperty(int32_t row) const;
    /// The hole row: from the perimeter list while `trackProperties` is on.
    MaterialIntervalRow* HoleProperty(int32_t row) const;
    int32_t FrontMtlIdx() const { return frontMtlidx; }
    int32_t BackMtlIdx() const { return backMtlidx; }
    int32_t MitreMethod() const { return mitreMethod; }
    uint16_t PartFlags() const { return parts; }
    ProfileProperty& PerimProperties() const { return *perimProperties; }
    ProfileProperty& HoleProperties() const { return *holeProperties; }
    /// The resolved names of the references ("" when unresolved).
    const char* PerimName() const;
    const char* HoleName() const;

    // Setters: each ends in `Rebuild` unless said otherwise.
    /// No rebuild.
    void SetExtrusionStyle(int32_t kind) { extrusionStyle = kind; }
    void SetPartFlag(bool on, uint16_t mask);
    void SetDepth(double value);
    void SetSpikeAngle(double value);
    void SetPullBackDistance(double value);
    void SetFrontFaceOffset(double value);
    void SetHeadCapType(int32_t type);
    void SetHeadCapScale(double value);
    void SetHeadCapOffset(double value);
    void SetTailCapType(int32_t type);
    void SetTailCapScale(double value);
    void SetTailCapOffset(double value);
    void SetBuildAxis(int32_t axis);
    void SetBuildAngleStart(double degrees);
    void SetBuildAngleEnd(double degrees);
    void SetFrontMtlIdx(int32_t index);
    void SetBackMtlIdx(int32_t index);
    /// Nothing at all (not even a rebuild) when `m` is the current method.
    void SetMitreMethod(int32_t m);
    void SetPerimXScale(double x);
    /// Ignored while `trackXScale` is on; rebuilds in both cases.
    void SetHoleXScale(double x);
    void SetTrackXScale(bool on);
    /// Refers to the member of that name in the scene's name table (followed through
    /// renames); then `BindPorts` and `Rebuild`.
    void SetPerimProfile(const char* name);
    void SetHoleProfile(const char* name);
    /// As above, with the reference a read made (it may name a profile not read yet).
    void SetPerimProfile(NameRef reference);
    void SetHoleProfile(NameRef reference);
    void SetTrackProfile(bool on);
    void SetTrackProperties(bool on);
    /// Whether the hole outlines take the perimeter's material intervals.
    bool TrackProperties() const { return trackProperties != 0; }
    /// Gives the row (all rows of the profile's outlines for a negative row) a copy of the
    /// intervals, takes new stamps on the three perimeter ports and rebuilds. 0.
    int SetPerimPropertyRows(int32_t row, const MaterialIntervalRow& intervals);
    int SetHolePropertyRows(int32_t row, const MaterialIntervalRow& intervals);
    /// Adds rows up to the profile's outline count; no rebuild.
    void ExtendPerimProperties();
    void ExtendHoleProperties();
    /// Everything but the kind and the references back to the defaults; no rebuild.
    void ResetToDefaults();
    /// A profile view's hook when it takes up a style; nothing to do.
    void ProfileViewAttached() {}

    // Comparisons.
    /// Aspect 0 perimeter reference, 1 effective hole reference, 2 perimeter properties,
    /// 3 effective hole properties, 4 material stacks; false for any other aspect.
    bool EqualPart(int32_t aspect, const ObjectXStyle& other) const;

    // Material stacks. Lists: true the front side, false the back side.
    MaterialStackArray& MaterialStacks(bool front) { return front ? materialStacks : backMaterialStacks; }
    const MaterialStackArray& MaterialStacks(bool front) const { return front ? materialStacks : backMaterialStacks; }
    MaterialStackArray& AltMaterialStacks(bool front) { return front ? altMaterialStacks : altBackMaterialStacks; }
    const MaterialStackArray& AltMaterialStacks(bool front) const {
        return front ? altMaterialStacks : altBackMaterialStacks;
    }
    /// Null outside 0..5; else the list grows (added stacks naming "defaultMtl") until it
    /// holds the index.
    MaterialStack* MaterialStackAt(int32_t index, bool front);
    MaterialStack* AltMaterialStackAt(int32_t index, bool front);
    /// The stack of the index where the list holds one, else null; never adds a stack (for
    /// what only reads the style).
    MaterialStack* StoredMaterialStack(int32_t index, bool front);
    /// The list grows with empty stacks until it holds the index; the stack there becomes
    /// a copy. An index outside 0..kMaxStackIndex changes nothing (false).
    bool PutMaterialStack(int32_t index, const MaterialStack& stack, bool front);
    bool PutAltMaterialStack(int32_t index, const MaterialStack& stack, bool front);
    /// Puts the named material into the stacks of the index; then rebuilds. A name no
    /// material bears changes no stack.
    void AssignMaterial(int32_t index, const char* materialName, bool front);
    void ResetMaterials();
    /// Rebuilds the alternate lists from the saved ones: the alternate front list a copy of
    /// `materialStacks`, the alternate back list a copy of `backMaterialStacks`.
    void DeriveAltMaterialStacks();
    /// Every material of the front list, by reference, in stack order.
    NameRefArray CollectMaterials(bool front) const;

    /// The flattened perimeter (hole) profile under adaptive flattening with these values:
    /// the first of the Preview, Render and Preview2D ports that already holds them, else
    /// the Preview port recomputed with them. Null when there is no profile.
    ProfileGeometry* FlattenedPerimeterWith(double curveTolerance, double smoothingAngle);
    ProfileGeometry* FlattenedHoleWith(double curveTolerance, double smoothingAngle);

    /// The ports by level: 0 Preview, 1 Render, 2 Preview2D. The Preview2D ports are made
    /// when first asked for, here or by name: only the flat editing level reads them, and
    /// every letter of a text has a style of its own.
    FlattenedProfilePort& PerimeterPort(int mode);
    FlattenedProfilePort& HolePort(int mode);

    /// Takes the values of another style (profiles by the profile rule, copy mode 0).
    void AssignFrom(const ObjectXStyle& source);
    /// The same, but the bevel profiles are linked by name (cloned with mode 1 when absent).
    void AssignFromLinked(const ObjectXStyle& source);
    /// After a copy from a saved style (undo): where the saved style's bevel reference finds
    /// no profile, which the copies above skip, this style takes it as saved: none when
    /// the saved one is empty, else the saved name.
    void TakeUnresolvedBevelsOf(const ObjectXStyle& saved);

    // Fields (declaration order of the stored record).
    int32_t extrusionStyle = kExtrusionPlain;
    NameRef perim;
    NameRef hole;
    int32_t frontMtlidx = 0;
    int32_t backMtlidx = 0;
    std::unique_ptr<ProfileProperty> perimProperties;
    std::unique_ptr<ProfileProperty> holeProperties;
    MaterialStackArray materialStacks;
    MaterialStackArray backMaterialStacks;
    MaterialStackArray altMaterialStacks;
    MaterialStackArray altBackMaterialStacks;
    uint16_t parts = kAllParts;
    int32_t mitreMethod = 0;
    double spikeAngle = 0.0;
    double pullBackDistance = 0.1;
    double frontFaceOffset = 0.0;
    double perimXScale = 1.0;
    double holeXScale = 1.0;
    double depth = kDefaultDepth;
    uint8_t trackProfile = 1;
    uint8_t trackProperties = 1;
    uint8_t trackXScale = 1;
    int32_t headCapType = kCapFlat;
    double headCapScale = 50.0;
    double headCapOffset = 0.0;
    int32_t tailCapType = kCapFlat;
    double tailCapScale = 50.0;
    double tailCapOffset = 0.0;
    int32_t buildAxis = kBuildAxisZ;
    double buildAngleStart = 0.0;
    double buildAngleEnd = 360.0;
    /// Reader state: set between "begin backMaterialStacks" and its "end", while
    /// "begin MaterialStack" lines fill `backMaterialStacks`.
    bool readingBackStacks = false;

protected:
    OutputPort* MakePortOnFirstUse(std::string_view name) override;

private:
    void SetUpPorts();
    /// The Preview2D port held in `port`, made, entered and bound to the profile first when
    /// it does not exist yet.
    FlattenedProfilePort& Preview2DPort(std::unique_ptr<FlattenedProfilePort>& port, const char* name,
                                        const NameRef& profile);
    void CopyValuesFrom(const ObjectXStyle& source);
    /// Interns the name in this scene's name table (bound to nothing new) into `ref`.
    void ReferToName(NameRef& ref, const char* name);
    /// The profile rule of the copies for one reference.
    void SettleProfileRef(NameRef& target, const NameRef& sourceRef, const ObjectXStyle& source, int32_t copyMode);
    /// The stacks of the four source lists, copied for this style's scene.
    void CopyStackListsFrom(const ObjectXStyle& source);
    ProfileGeometry* FlattenedWith(FlattenedProfilePort* const ports[3], double curveTolerance,
                                   double smoothingAngle);

    FlattenedProfilePort previewPerimeter;
    FlattenedProfilePort renderPerimeter;
    FlattenedProfilePort previewHole;
    FlattenedProfilePort renderHole;
    std::unique_ptr<FlattenedProfilePort> preview2DPerimeter;
    std::unique_ptr<FlattenedProfilePort> preview2DHole;
};
