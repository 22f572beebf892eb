#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>

/// What an element does while it moves or holds a pose: spin, tumble, wander, follow the
/// way, face the camera, or (in poses) roll and crawl like a title, within a part of its
/// segment's time. One per pose and per transition.
class AnimPathAction : public CommandEnabler {
public:
    /// Action type codes (the stored form uses the words of `ActionTypeWord`).
    enum ActionType : int32_t {
        kNone = 10156,
        kPitch = 10157,
        kSpin = 10158,
        kTwirl = 10159,
        kFreeTumble = 10160,
        kFollow2D = 10161,
        kFollow3D = 10162,
        kFollow3DTwirl = 10163,
        kFaceCamera = 10164,
        kPathWander = 10178,
        kPathFreeWander = 10179,
        kPathFreeWanderTumble = 10180,
        kPathFreeWanderTumble2 = 10181,
        kPoseNone = 10282,
        kPoseTitleRollUp = 10283,
        kPoseTitleRollDown = 10284,
        kPoseTitleCrawlRight = 10285,
        kPoseTitleCrawlLeft = 10286,
        kPosePitch = 10287,
        kPoseSpin = 10288,
        kPoseTwirl = 10289,
        kPoseFreeTumble = 10290,
        kPoseWander = 10291,
        kPoseFreeWander = 10292,
        kPoseFreeWanderTumble = 10293,
        kPoseFreeWanderTumble2 = 10294,
    };
    enum FaceValue : int32_t { kFront = 10172, kBack = 10173, kTop = 10174, kBottom = 10175, kLeft = 10176, kRight = 10177 };

    AnimPathAction();

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "AnimPathAction"; }

    /// Back to the defaults; the seed and the common centre keep their values.
    void Reset();
    /// Takes over an action set in the panels: a seed of 0 is not copied, and a resulting
    /// seed of 1 is replaced by a fresh one; the common centre is not copied.
    void CopyFrom(const AnimPathAction& other);
    /// Whether the action is off: type None or PoseNone, or an end not after its start.
    bool IsOff() const;

    /// The word of an action type ("None" for codes outside the table), and back (None
    /// for unknown words).
    static const char* ActionTypeWord(int32_t code);
    static int32_t ActionTypeFromWord(const char* word);
    /// The angle brought into [0, 360).
    static double WrapAngle(double degrees);

    double blendingRange = 0.25;
    int32_t actionType = kNone;
    uint32_t randomSeed = 0;
    double startTime = 0.0;
    double endTime = 100.0;
    double amount[7] = {0, 0, 0, 0, 0, 0, 0};  ///< amount1 .. amount7
    Point3 commonCenter;
    bool useCommonCenter = false;
    int32_t faceValue = kFront;

private:
    void RegisterCommands();
};
