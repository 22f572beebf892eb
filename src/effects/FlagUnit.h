#pragma once

#include "scene/NodeTransform.h"
#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/Point3.h"

#include <cstdint>

class CommandIO;
class NameTable;

/// The settings of one waving cloth flag: cloth size and resolution, the spring
/// constants, how the cloth is pinned, the pole and its caps, the simulation's timing,
/// and at run time the per-frame forces and placements that the flag object records
/// before it simulates (never stored, never copied). Stored as the "FlagUnit" block of
/// its flag object; enumerations are written as words, an unknown word reads as the
/// field's default. Sizes are scene units; `width` and `height` are whole numbers.
class FlagUnit : public CommandEnabler {
public:
    // lockEdge values.
    static constexpr int32_t kLockNone = 1, kLockLeft = 2, kLockRight = 3, kLockTop = 4, kLockBottom = 5,
                             kLockLeftRight = 6, kLockTopBottom = 7, kLockAll = 8, kLockCentre = 9;
    // lockPoints values.
    static constexpr int32_t kPointsNone = 1, kPointsEdge = 2, kPointsCorners = 3, kPointsCornersOneCenter = 4,
                             kPointsCornersTwoCenters = 5, kPointsTwoCenters = 6;
    // flagpoleType values.
    static constexpr int32_t kPoleNone = 1, kPoleCylinder = 2, kPolePlane = 3, kPoleCube = 4;
    // Cap styles.
    static constexpr int32_t kCapNone = 1, kCapBall = 2, kCapCube = 3;
    // selfCollision values.
    static constexpr int32_t kCollisionNone = 1, kCollisionFast = 2, kCollisionAccurate = 3;

    /// Largest particle count across or down. Every cached state is a copy of all
    /// particles, so a grid read from a file is bounded well below what 32-bit counts
    /// would allow.
    static constexpr int32_t kMaxGridPoints = 200;
    /// Largest cloth width or height kept from a file.
    static constexpr double kMaxSize = 1e6;
    /// Largest relaxation pass count and pre-roll kept from a file: more would hang.
    static constexpr int32_t kMaxAccuracySteps = 1000;
    static constexpr int32_t kMaxPreRollFrames = 100000;

    /// Defaults for a cloth of the size (truncated to whole numbers) and scale.
    FlagUnit(const char* unitName, double unitWidth, double unitHeight, double scale);
    ~FlagUnit() override = default;
    FlagUnit(const FlagUnit&) = delete;
    FlagUnit& operator=(const FlagUnit&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "FlagUnit"; }

    /// Every field of the other unit but the records.
    void CopyFrom(const FlagUnit& other);
    void SetFlagNudge(const Point3& nudge) { flagNudge = nudge; }
    /// Empties the five record arrays (their storage stays).
    void ClearRecords();
    void SetName(const char* text);

    char name[256] = {};
    double width = 0.0;
    double height = 0.0;
    double scaleX = 1.0;
    double scaleY = 1.0;
    int32_t nu = 21;
    int32_t nv = 21;
    int32_t meshType = 1;
    double mass = 1.0;
    double edgeMassPercent = 90.0;
    double stretch = 1.0;
    double bend = 1.0;
    double shear = 1.0;
    double airFriction = 5.0;
    Point3 defaultWindDirection;
    double defaultWindSpeed = 11.0;
    Point3 defaultGravity{0.0, -9.8, 0.0};
    int32_t lockEdge = kLockLeft;
    int32_t lockPoints = kPointsCornersOneCenter;
    double preRollTime = 4.0;
    int32_t preRollFrames = 120;
    double frameRate = 30.0;
    double timeStep = 1.0 / 30.0;
    int32_t accuracySteps = 7;
    int32_t selfCollision = kCollisionNone;
    int32_t motionBlurPasses = 8;
    double sloMo = 1.0;
    double windVariation = 0.0;
    uint8_t useLocalForces = 0;
    NodeTransform placement{"trs", "xyz"};
    Point3 flagNudge;
    Point3 poleOffset;
    uint8_t recordedInWorldSpace = 1;
    int32_t recordIndex = 0;
    char flagpoleName[256] = {};
    int32_t flagpoleNameIndex = -1;
    uint8_t showFlagpole = 1;
    int32_t flagpoleType = kPoleCylinder;
    double flagpoleLength = 0.0;
    double flagpoleRadius = 0.0;
    uint8_t showFlagpoleCap = 1;
    int32_t flagpoleTopCapStyle = kCapBall;
    double flagpoleTopCapScale = 2.0;
    int32_t flagpoleBottomCapStyle = kCapNone;
    double flagpoleBottomCapScale = 2.0;
    uint32_t speedGeneratorSeed = 0;
    int32_t speedGeneratorType = 0;

    GrowArray<double> windSpeedRecord{10};
    Point3Array windDirectionRecord{10};
    Point3Array gravityRecord{10};
    GrowArray<NodeTransform> placementRecord{10};
    Point3Array nudgeRecord{10};

    // The words of the enumerations, as written and read.
    static const char* LockEdgeWord(int32_t value);
    static int32_t ParseLockEdge(const char* word);
    static const char* LockPointsWord(int32_t value);
    static int32_t ParseLockPoints(const char* word);
    static const char* PoleTypeWord(int32_t value);
    static int32_t ParsePoleType(const char* word);
    static const char* CapStyleWord(int32_t value);
    static int32_t ParseCapStyle(const char* word);
    static const char* SelfCollisionWord(int32_t value);
    static int32_t ParseSelfCollision(const char* word);

private:
    void SetDefaults(double unitWidth, double unitHeight, double scale);
    void RegisterCommands();
};
