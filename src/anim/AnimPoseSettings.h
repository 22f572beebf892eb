#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>

/// The layout settings of one pose: start at centre, spread, shuffle, distribution shape and
/// its parameters, random offset, common move, local and global scale and rotation. Angles
/// in degrees, scales and spreads in percent, lengths in scene units. Embedded in its pose.
class AnimPoseSettings : public CommandEnabler {
public:
    /// Distribution shapes (the command numbers of the pose panel's menu items).
    enum DistributeType : int32_t {
        kNone = 10205,
        kHorizontalLine = 10206,
        kVerticalLine = 10207,
        kDepthLine = 10235,
        kCircleX = 10212,
        kCircleY = 10213,
        kCircleZ = 10214,
        kFilledCircleX = 10216,
        kFilledCircleY = 10217,
        kFilledCircleZ = 10218,
        kSquareX = 10220,
        kSquareY = 10221,
        kSquareZ = 10222,
        kFilledSquareX = 10224,
        kFilledSquareY = 10225,
        kFilledSquareZ = 10226,
        kSphereVolume = 10228,
        kSphereShell = 10229,
        kPushOut = 10230,
        kSpreadOnGround = 10231,
        kSpreadOnWall = 10232,
        kCylinder = 10234,
    };
    enum BendAxis : int32_t { kXAxis = 10242, kYAxis = 10243 };
    enum Face : int32_t {
        kTop = 10244,
        kTopConstrained = 10245,
        kBottom = 10246,
        kBottomConstrained = 10247,
        kFront = 10248,
        kFrontConstrained = 10249,
        kBack = 10250,
        kBackConstrained = 10251,
        kLeft = 10252,
        kLeftConstrained = 10253,
        kRight = 10254,
        kRightConstrained = 10255,
    };
    /// A distributeParam2b at or below this is "not set".
    static constexpr double kUnsetAngle = -10000.0;

    AnimPoseSettings();

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimPoseSettings"; }

    void Reset();
    /// Copies every field; seeds of 0 in the source become fresh seeds, and a source type of
    /// 0 or below leaves this type unchanged.
    void AssignFrom(const AnimPoseSettings& source);

    static const char* DistributeWord(int32_t type);

    /// The end of the angle range: distributeParam2b, or when that is not set a full turn
    /// from distributeParam2 (its start less 360 when the start is above 0, else plus 360).
    double EndAngle() const;
    /// Gives an unset distributeParam2b the end a read of the record gives it (EndAngle).
    /// Done where a record has been read and wherever a pose may come without one, so
    /// that the pose lays out and saves what the next read makes of it.
    void CompleteUnsetAngle() { distributeParam2b = EndAngle(); }

    bool moveToCenter = false;
    double spread = 0.0;
    bool spreadXYZ[3] = {true, false, false};
    int32_t shuffleSeed = 0;
    int32_t shuffleType = 0;
    int32_t distributeSeed = 0;
    int32_t distributeType = kNone;
    double distributeSize = 50.0;
    double distributeParam1 = 50.0;
    double distributeParam2 = 0.0;
    double distributeParam2b = kUnsetAngle;
    int32_t distributeMenu1 = kXAxis;
    int32_t distributeMenu2 = kFront;
    bool distributeCheck1 = true;
    int32_t randomizeSeed = 0;
    double randomizeDistance = 0.0;
    bool randomizeXYZ[3] = {true, true, true};
    bool moveXYZ = false;
    double moveDistance = 0.0;
    Point3 moveDirection;
    Point3 moveDirectionVector{0.0, 0.0, -1.0};
    Point3 localScale{100.0, 100.0, 100.0};
    Point3 globalScale{100.0, 100.0, 100.0};
    Point3 globalCenterRotation;
    Point3 localCenterRotation;

private:
    void RegisterCommands();
};
