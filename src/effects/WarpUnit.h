#pragma once

#include "effects/WarpInstance.h"

#include "foundation/CommandEnabler.h"
#include "foundation/FloatColor.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

class PackedObjDB;

/// A pair of doubles stored as "%f %f".
struct WarpPair {
    double first = 0.0;
    double second = 0.0;
};

/// The warp settings record: the evaluator on which every warp runs (`ApplyWarp`), the
/// sizes of the warped area used when an instance carries no extents, the ripple and
/// custom-sphere controls used when an instance does not override them, display settings
/// that are only stored and copied, and three `WarpInstance`s of its own. Stored as a
/// "WarpUnit" block with the instances as indexed nested blocks.
class WarpUnit : public CommandEnabler {
public:
    static constexpr int kInstanceCount = 3;

    WarpUnit();
    WarpUnit(const WarpUnit& other) = default;
    WarpUnit& operator=(const WarpUnit& other) = default;
    ~WarpUnit() override = default;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "WarpUnit"; }

    /// Every field to its default; the instances become freshly constructed ones.
    void SetDefaults();
    /// A new record with every field and the three instances of other.
    static std::unique_ptr<WarpUnit> WarpUnitCopy(const WarpUnit& other);

    /// Deforms target by one instance. source is the unwarped mesh with as many vertices
    /// as target; perVertex is the chain's list of per-vertex matrices (an empty list is
    /// filled with identities; local warps compose into it). reference and object are the
    /// matrices the warp frame is built from (a local warp works in object × inverse of
    /// reference); pivot stands for the whole object when the instance moves objects
    /// rather than meshes (without a pivot such a warp does nothing). Settings that are not
    /// finite leave everything unchanged, and a vertex whose warp is not finite keeps its
    /// position. Returns 0.
    int ApplyWarp(const WarpInstance& instance, PackedObjDB& target, const PackedObjDB& source,
                  std::vector<Matrix4>& perVertex, const Matrix4& reference, const Matrix4& object,
                  const Point3* pivot) const;

    WarpInstance& Instance(int index) { return instances[size_t(index)]; }
    const WarpInstance& Instance(int index) const { return instances[size_t(index)]; }

    int32_t globLoc = 1;
    bool cullFront = false;
    bool cullBack = false;
    bool useRippleControls = false;
    int32_t numWaves = 5;
    int32_t fadeWaves = 3;
    bool clipLinesWithAlpha = false;
    bool linesOverlaySurfaces = true;
    bool linesAreGlassy = true;
    bool fillsAreGlassy = true;
    double spherifyCustomWidth = 800.0;
    double spherifyCustomHeight = 600.0;
    double zClipNear = 0.0;
    double zClipFar = 0.0;
    int32_t numMotionBlurPasses = 4;
    bool useBackAlpha = false;
    char rotOrder[4] = "xyz";
    Point3 transCenter;
    Point3 transPos;
    Point3 transRot;
    Point3 transScale{1.0, 1.0, 1.0};
    double sizeLeft = 200.0;
    double sizeRight = 200.0;
    double sizeTop = 150.0;
    double sizeBottom = 150.0;
    double draftGeometryDivisions = 0.0;
    double bestGeometryDivisions = 0.0;
    int32_t linesVisible = 0;
    int32_t lineLayout = 0;
    WarpPair lineWidth{3.0, 3.0};
    WarpPair lineSpacing{50.0, 50.0};
    WarpPair lineCenter;
    WarpPair linePhaseShift;
    double lineRotation = 0.0;
    int32_t renderingStyle = 2;
    int32_t renderingShading = 2;
    FloatColor lineUColor{0.75f, 0.75f, 1.0f, 1.0f};
    FloatColor lineVColor{0.75f, 0.75f, 1.0f, 1.0f};
    FloatColor fillColor{0.0f, 0.0f, 0.0f, 1.0f};
    double reflectivity = 0.0;
    double displacement = 0.0;
    double displacementOffset = 0.0;
    double displacementSmoothness = 0.0;
    int32_t displacementChannel = 0;
    bool displacementRemovePixels = false;
    double displacementRemoveTolerance = 0.0;
    double specularSharpness = 50.0;
    double specularBrightness = 100.0;
    bool useCompCamera = false;
    bool useCompLights = false;
    bool showLights = false;
    int32_t cameraMode = 0;
    double cameraLens = 50.0;
    double cameraTumbleLR = 0.0;
    double cameraTumbleUD = 0.0;
    double cameraDistance = 1500.0;
    Point3 cameraTarget;
    Point3 cameraEye{0.0, 0.0, 1500.0};
    double cameraRoll = 0.0;
    FloatColor light1Color{1.0f, 1.0f, 1.0f, 1.0f};
    double light1Intensity = 100.0;
    double light1Direction = 0.0;
    double light1Elevation = 0.0;
    FloatColor light2Color{0.0f, 0.0f, 0.0f, 0.0f};
    double light2Intensity = 100.0;
    double light2Direction = 0.0;
    double light2Elevation = 0.0;

private:
    friend struct WarpUnitReading;
    void RegisterCommands();

    std::array<WarpInstance, kInstanceCount> instances;
    /// Receives the block of an instance index the record does not have, so that its
    /// lines are not taken as the record's own keys.
    WarpInstance refusedInstance;
};
