#pragma once

#include "foundation/CommandEnabler.h"
#include "foundation/Point3.h"

#include <cstdint>

class NodeTransform;
class SceneX;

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
    /// Each angle brought into [0, 360).
    static Point3 WrapAngles(const Point3& angles);
    /// Each angle of value moved by 360 towards the reference when they lie more than 180 apart.
    static Point3 AnglesToward(Point3 value, const Point3& reference);

    /// The per-element stores a transition keeps for its action between frames; all null
    /// (pose mode) for a pose, which may give `rotatesAboutCentre` alone.
    struct Stores {
        Point3* blendStart = nullptr;  ///< rotation when the blend out began; null selects pose mode
        Point3* followStart = nullptr; ///< rotation the follow types blend in from
        Point3* blendEnd = nullptr;    ///< rotation the blend out ends at
        uint8_t* blendStarted = nullptr;
        int32_t* rotatesAboutCentre = nullptr;
    };
    /// The inputs of one evaluation besides the fractions.
    struct Frame {
        NodeTransform* start = nullptr;     ///< rotation at the start of the way
        NodeTransform* end = nullptr;       ///< rotation at its end (null: zero)
        NodeTransform* pathFrame = nullptr; ///< maps the way's local frame into the scene
        Point3 up{0.0, 1.0, 0.0};           ///< the way's unit normal (local frame)
        Point3 forward{0.0, 0.0, 1.0};      ///< the way's unit tangent (local frame)
    };
    /// Writes into T what the action adds for an element at path progress p and action
    /// progress a (elapsed seconds for the title rolls of a pose): a rotation in degrees
    /// (order "xyz") and for some types an offset. T starts as a copy of base; centreSource
    /// gives the position the common centre is taken relative to. The scene gives the
    /// first camera for "FaceCamera" (without a camera the rotation is left as base has it).
    void Evaluate(NodeTransform& T, SceneX* scene, double p, double a, int32_t elementIndex, bool aboutCentre,
                  bool centreRelative, const NodeTransform& centreSource, const NodeTransform& base,
                  const Frame& frame, const Stores& stores) const;
    /// The evaluator of data before version 4: one fraction for path and action.
    void EvaluateLegacy(NodeTransform& T, SceneX* scene, double x, int32_t elementIndex, bool aboutCentre,
                        bool centreRelative, const NodeTransform& centreSource, const NodeTransform& base,
                        const Frame& frame, const Stores& stores) const;
    /// Euler angles ("xyz") that turn an element to face along the way: the way's frame
    /// (up × forward, up, forward) through pathFrame, chosen by `faceValue`, with
    /// rollFraction × rollAmount added about z.
    Point3 FaceAngles(NodeTransform& T, NodeTransform& pathFrame, const Point3& up, const Point3& forward,
                      double rollFraction, double rollAmount) const;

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
