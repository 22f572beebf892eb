#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <cstdint>

class AnimTrack;

/// The warps a `WarpInstance` can apply.
enum class WarpStyle : int32_t {
    None = 1,
    BendFromCenter = 2,
    BendOneSide = 3,
    FoldFromCenter = 4,
    FoldOneSide = 5,
    TwistFromCenter = 6,
    TwistOneSide = 7,
    Bulge = 8,
    Hump = 9,
    Flatten = 10,
    Taper = 11,
    LinearWave = 12,
    RadialWave = 13,
    Spherify = 14,
    Spherify800x600 = 15,
    SpherifyCustom = 16,
    Adventure = 17,
};

/// The word written for a style; a value outside 1..17 gives "None".
const char* WarpStyleName(int32_t style);
/// The style of a word (exact, case included); any other word gives 1 (None).
int32_t WarpStyleFromName(const char* word);

/// One warp action: which deformation, about which axis, how strong and how far, with
/// the ripple and custom-sphere controls. Animation tracks and poses keep one each, and
/// every object keeps a list of copies that its dynamics port applies in order through
/// `WarpUnit::ApplyWarp`. Stored as a "WarpInstance" block. The four extents are run-time
/// values set from the warped objects' bounds; they are copied and compared, never
/// written.
class WarpInstance : public CommandEnabler {
public:
    static constexpr int32_t kAxisX = 1;
    static constexpr int32_t kAxisY = 2;
    static constexpr int32_t kAxisZ = 3;
    static constexpr int32_t kLocal = 1;
    static constexpr int32_t kGlobal = 2;
    /// What a warp moves: the mesh, or the whole object by the warp of its pivot.
    static constexpr int32_t kWarpGeo = 1;
    static constexpr int32_t kWarpPos = 2;
    static constexpr int32_t kWarpPosRot = 3;
    static constexpr int32_t kWarpPosRotScale = 4;
    /// How many values `AppendAnimatedValues` adds and `SetAnimatedValues` takes.
    static constexpr int32_t kAnimatedValueCount = 10;

    /// The defaults, with `OverrideWarpUnitValues` on and no target.
    WarpInstance();
    WarpInstance(const WarpInstance& other);
    WarpInstance& operator=(const WarpInstance& other) { return Assign(other); }
    ~WarpInstance() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "WarpInstance"; }

    /// Every stored field back to its default; `hasTarget` and `OverrideWarpUnitValues`
    /// keep their values, the target frame becomes 0 and both matrices the identity.
    void SetDefaults();
    /// Copies every field, the target flag, both matrices and the extents.
    WarpInstance& Assign(const WarpInstance& other);
    /// Same settings: switches and counts equal, numbers and the target matrix exactly
    /// equal, the centre within 1e-6 and the extents within 0.001.
    bool Equals(const WarpInstance& other) const;

    /// Appends (frame, value, 0) for the ten animatable values: amount, limits,
    /// smoothing, wave length, propagation, centre x, y, z, direction, rotation.
    void AppendAnimatedValues(Point3Array& values, double frame) const;
    /// Takes the ten values back from the second coordinates; fewer than ten entries
    /// change nothing.
    void SetAnimatedValues(const Point3Array& values);

    /// Fits limits, centre and the sphere sizes to the objects that the object track
    /// moves, measured with their warps cleared. A track without a node object changes
    /// nothing.
    void AutoSetValues(AnimTrack& track);

    /// Sets the target matrix and its inverse (and the target flag).
    void SetTargetMatrix(const Matrix4& matrix);
    const Matrix4& TargetMatrix() const { return warpTargetMatrix; }
    const Matrix4& TargetInverse() const { return targetInverse; }
    bool HasTarget() const { return hasTarget; }

    bool hasTarget = false;
    double warpTargetFrame = 0.0;
    int32_t style = int32_t(WarpStyle::BendFromCenter);
    int32_t axis = kAxisY;
    double amount = 25.0;
    double limits = 300.0;
    double smoothing = 0.0;
    double waveLength = 100.0;
    double propagation = 0.0;
    Point3 center;
    double direction = 0.0;
    double rotation = 0.0;
    bool overrideWarpUnitValues = true;
    int32_t globLoc = kLocal;
    int32_t whatToWarp = kWarpGeo;
    bool useRippleControls = false;
    int32_t numWaves = 5;
    int32_t fadeWaves = 3;
    double spherifyCustomWidth = 800.0;
    double spherifyCustomHeight = 600.0;
    double extentLeft = 0.0;
    double extentRight = 0.0;
    double extentTop = 0.0;
    double extentBottom = 0.0;

private:
    friend struct WarpInstanceReading;
    void RegisterCommands();

    Matrix4 warpTargetMatrix;
    Matrix4 targetInverse;
};
