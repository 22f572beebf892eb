// Motion path profiles and what path actions add at a point of the way.

#include "anim/AnimPath.h"
#include "anim/AnimPathAction.h"

#include "scene/CameraX.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include "foundation/RandomUnit.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// The rotation matrix of Euler angles ("xyz"), to compare rotations whatever their angles
// (the angle code works with a single-precision degree factor).
Matrix4 Rotation(const Point3& angles) {
    Matrix4 m;
    m.SetEulerRotation(angles.x, angles.y, angles.z, "xyz");
    return m;
}

// Compares the upper 3 x 3 matrix entries, so different angle triples for one rotation pass: (180,
// 0, 180) and (0, 180, 0) give the same matrix.
void ExpectSameRotation(const Point3& actual, const Point3& expected) {
    const Matrix4 a = Rotation(actual), b = Rotation(expected);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(a.m[r][c], b.m[r][c], 1e-6) << r << "," << c;
}

// The transition form of one evaluation with fresh stores.
struct Blend {
    // The returned stores point into this object, so a Blend must outlive each Evaluate call that
    // is given them.
    Point3 blendStart, followStart, blendEnd;
    uint8_t started = 0;
    AnimPathAction::Stores Stores() {
        AnimPathAction::Stores s;
        s.blendStart = &blendStart;
        s.followStart = &followStart;
        s.blendEnd = &blendEnd;
        s.blendStarted = &started;
        return s;
    }
};

}  // namespace

// Between 10 and 30 over five elements, element 1 gets 10 + 20 * 1/4 = 15 when even and 30 - 20 *
// 1/4 = 25 when reversed. Two point goes by i % 2, so element 3 gets 30 and element 4 gets 10;
// three point goes by i % 3, so element 4 lands on the middle value 20. A single element and a
// negative index both give the first value, which also keeps n - 1 = 0 from dividing.
TEST(AnimPath, StyleValues) {
    struct Case {
        int32_t style;
        int32_t i, n;
        double expected;
    };
    // With no drawn order to look an element up in, the random style falls back to the first
    // value.
    const std::vector<int32_t> none;
    const Case kCases[] = {
        {AnimPath::kSame, 3, 5, 10.0},      {AnimPath::kEven, 1, 5, 15.0},       {AnimPath::kReverse, 1, 5, 25.0},
        {AnimPath::kTwoPoint, 0, 5, 10.0},  {AnimPath::kTwoPoint, 3, 5, 30.0},   {AnimPath::kTwoPoint, 4, 5, 10.0},
        {AnimPath::kThreePoint, 4, 5, 20.0}, {AnimPath::kThreePoint, 2, 5, 30.0}, {AnimPath::kEven, 0, 1, 10.0},
        {AnimPath::kEven, -1, 5, 10.0},     {AnimPath::kRandom, 2, 5, 10.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << AnimPath::StyleWord(c.style) << " " << c.i << "/" << c.n);
        EXPECT_DOUBLE_EQ(AnimPath::StyleValue(c.style, none, 10.0, 30.0, c.i, c.n), c.expected);
    }
    // A word that names no style reads as kSame.
    EXPECT_EQ(AnimPath::StyleFromWord("sideways"), AnimPath::kSame);
    EXPECT_EQ(AnimPath::StyleFromWord("three_point"), AnimPath::kThreePoint);
}

// A copied path holds its shape values in single precision, as a read one does, whatever
// precision the source held them in.
TEST(AnimPath, AssignRoundsTheShapeValuesToSinglePrecision) {
    AnimPath source;
    double AnimPath::*const kFields[] = {&AnimPath::bowAmount,      &AnimPath::bowAmount2,   &AnimPath::bowCenter,
                                         &AnimPath::bowDirection,   &AnimPath::bowDirection2, &AnimPath::startOvershoot,
                                         &AnimPath::endOvershoot,   &AnimPath::startPinch,   &AnimPath::endPinch,
                                         &AnimPath::twist};
    double value = 0.1;  // no value has a single-precision twin
    for (double AnimPath::*field : kFields) {
        source.*field = value;
        // The fields hold 0.1, 1.1 up to 9.1, all different, so a field copied into its neighbour
        // would show.
        value += 1.0;
    }
    AnimPath copy;
    copy.Assign(source);
    for (double AnimPath::*field : kFields) {
        SCOPED_TRACE(source.*field);
        EXPECT_EQ(copy.*field, static_cast<double>(static_cast<float>(source.*field)));
        // Proves that the source value really changes when rounded; otherwise a plain copy would
        // pass the check above as well.
        EXPECT_NE(copy.*field, source.*field);
    }
}

TEST(AnimPath, PreparedProfilePoints) {
    struct Case {
        const char* name;
        double bowAmount, bowCenter, startOvershoot;
        Point2 p1, p2;
    };
    const double kHigh = 0.75 - 0.25 + 0.9682458365518543 + 0.25;  // bow 100: y of both handles
    // The sum above is 1.7182458. Bow centre slides one handle along x: 100 takes the first from 0
    // to 1, -100 takes the second from 1 to 0. Start overshoot scales only the first handle's y,
    // by 1 - overshoot / 100, which gives 0 at 100 and -kHigh at 200.
    const Case kCases[] = {
        {"bow 0", 0.0, 0.0, 0.0, {0.2182458, 0.0}, {0.7817542, 0.0}},
        {"bow 100", 100.0, 0.0, 0.0, {0.0, kHigh}, {1.0, kHigh}},
        {"centre 100", 100.0, 100.0, 0.0, {1.0, kHigh}, {1.0, kHigh}},
        {"centre -100", 100.0, -100.0, 0.0, {0.0, kHigh}, {0.0, kHigh}},
        {"overshoot 100", 100.0, 0.0, 100.0, {0.0, 0.0}, {1.0, kHigh}},
        {"overshoot 200", 100.0, 0.0, 200.0, {0.0, -kHigh}, {1.0, kHigh}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        AnimPath path;
        path.bowAmount = c.bowAmount;
        path.bowCenter = c.bowCenter;
        path.startOvershoot = c.startOvershoot;
        // The profile is built here from the shape values, so they must be set first and Profile()
        // read afterwards.
        path.Prepare(0, 1, false);
        const Curve2& profile = path.Profile();
        // Stops the case here on a wrong count, since the checks below index points 1 to 3.
        ASSERT_EQ(profile.PointCount(), 4);
        EXPECT_NEAR(profile.PointAt(1).x, c.p1.x, 1e-6);
        EXPECT_NEAR(profile.PointAt(1).y, c.p1.y, 1e-5);
        EXPECT_NEAR(profile.PointAt(2).x, c.p2.x, 1e-6);
        EXPECT_NEAR(profile.PointAt(2).y, c.p2.y, 1e-5);
        EXPECT_DOUBLE_EQ(profile.PointAt(3).x, 1.0);
    }
}

TEST(AnimPath, RandomStyleDrawsItsSeedOnceAndReversedDirectionTurnsThePointOnly) {
    AnimPath path;
    path.bowAmountStyle = AnimPath::kRandom;
    path.Prepare(0, 6, false);
    const uint32_t seed = path.bowAmountStyleSeed;
    EXPECT_NE(seed, 0u) << "a seed is drawn and stored";
    const std::vector<int32_t> order = path.amountOrder;
    // Another element of the same six: a new seed or order here would make the elements disagree
    // on who gets which value.
    path.Prepare(3, 6, false);
    EXPECT_EQ(path.bowAmountStyleSeed, seed);
    EXPECT_EQ(path.amountOrder, order);

    AnimPath bowed;
    bowed.bowAmount = 100.0;
    bowed.bowDirection = 90.0;
    bowed.Prepare(0, 1, false);
    Point3 up, forward, upReversed, forwardReversed;
    const Point3 p = bowed.Evaluate(0.5, 0, 1, &up, &forward, false, 1.0, false, 1.0);
    // Same call as above but for the eighth argument, which reverses the direction. With a bow
    // direction of 90 the bow shows in z, so only the sign of z may change.
    const Point3 q = bowed.Evaluate(0.5, 0, 1, &upReversed, &forwardReversed, false, 1.0, true, 1.0);
    EXPECT_NEAR(p.z, -q.z, 1e-9) << "the bow turns the other way about the way";
    EXPECT_NEAR(up.z, upReversed.z, 1e-12) << "the frame keeps the stored direction";
    EXPECT_NEAR(forward.x, forwardReversed.x, 1e-12);
}

// A spin of whole turns ends in the rotation it began with, so it needs no blend to meet the end.
// 540 degrees stops half a turn away and has to be eased into the end rotation.
TEST(AnimPathAction, SpinBlendsOutUnlessWholeTurns) {
    struct Case {
        double amount;
        double p;
        double expectedAngle;  ///< about y, degrees
    };
    // blendingRange 0.25: the blend out starts at p = 0.75 with k = 1 - (1 - p) / 0.25.
    const double k = 1.0 - 0.2 * 4.0;
    // Smoothstep of k = 0.2: e = 0.12 - 0.016 = 0.104, so the middle case expects 72 * 0.896 =
    // 64.512 degrees.
    const double e = 3 * k * k - 2 * k * k * k;
    const Case kCases[] = {
        {720.0, 0.95, 0.95 * 720.0},     // whole turns: no end blend
        {540.0, 0.8, 72.0 * (1.0 - e)},  // 432 (72) blended towards the end rotation 0
        {540.0, 0.5, 270.0},             // before the blend
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.amount << " at " << c.p);
        AnimPathAction action;
        action.actionType = AnimPathAction::kSpin;
        action.amount[0] = c.amount;
        NodeTransform start("trs", "xyz"), end("trs", "xyz"), base("trs", "xyz");
        AnimPathAction::Frame frame;
        frame.start = &start;
        frame.end = &end;
        // Made anew for each case, so the blend starts from the rotation reached at this p and not
        // from one stored by an earlier case.
        Blend blend;
        NodeTransform T("trs", "xyz");
        action.Evaluate(T, nullptr, c.p, c.p, 0, false, false, base, base, frame, blend.Stores());
        ExpectSameRotation(T.GetRotate(), {0.0, c.expectedAngle, 0.0});
        // The flag follows p alone: it is set for the 720 degree case too, although its angle is
        // not blended.
        EXPECT_EQ(blend.started, c.p >= 0.75 ? 1 : 0);
    }
}

TEST(AnimPathAction, OffActionsAndFaceCameraWithoutCamera) {
    SceneX scene;
    NodeTransform base("trs", "xyz");
    // Values away from the identity, so that keeping the base can be told from leaving the
    // transform untouched.
    base.SetTranslate(Point3{5.0, 6.0, 7.0});
    base.SetRotate(Point3{10.0, 20.0, 30.0});
    NodeTransform start = base, end("trs", "xyz");
    AnimPathAction::Frame frame;
    frame.start = &start;
    frame.end = &end;

    AnimPathAction face;
    face.actionType = AnimPathAction::kFaceCamera;
    Blend blend;
    NodeTransform T("trs", "xyz");
    face.Evaluate(T, &scene, 0.5, 0.5, 0, false, false, base, base, frame, blend.Stores());
    EXPECT_TRUE(T.Equals(base)) << "no camera to face: the rotation stays";

    // Creating the camera with the scene is enough for the next Evaluate to find it; the scene
    // owns it.
    auto* camera = new CameraX(scene, "cam");
    NodeTransform faced("trs", "xyz");
    face.Evaluate(faced, &scene, 0.5, 0.5, 0, false, false, base, base, frame, blend.Stores());
    // The element's z axis points from the element to the camera.
    NodeTransform& eye = camera->GetLocalTransform();
    Point3 toCamera;
    NormalizePoint3(toCamera, eye.GetTranslate() + eye.GetOrigin() - base.GetTranslate());
    Point3 zAxis;
    TransformPoint3(zAxis, Rotation(faced.GetRotate()), Point3{0.0, 0.0, 1.0});
    // Both vectors have unit length, so 1 means the same direction; an element facing away would
    // give -1.
    EXPECT_NEAR(Dot(zAxis, toCamera), 1.0, 1e-6);

    AnimPathAction off;
    off.actionType = AnimPathAction::kSpin;
    // An empty time range turns the action off.
    off.startTime = off.endTime = 50.0;
    NodeTransform kept("trs", "xyz");
    off.Evaluate(kept, &scene, 0.5, 0.5, 0, false, false, base, base, frame, blend.Stores());
    EXPECT_TRUE(kept.Equals(base)) << "transition mode keeps the base";
    NodeTransform pose("trs", "xyz");
    // Empty stores select the pose mode, filled ones the transition mode.
    off.Evaluate(pose, &scene, 0.5, 0.5, 0, false, false, base, base, frame, AnimPathAction::Stores{});
    EXPECT_TRUE(pose.Equals(NodeTransform("trs", "xyz"))) << "pose mode gives the identity";
}

TEST(AnimPathAction, FaceAnglesByFace) {
    struct Case {
        int32_t face;
        Point3 expected;
    };
    const Case kCases[] = {
        {AnimPathAction::kFront, {0.0, 0.0, 0.0}},
        {AnimPathAction::kBack, {0.0, 180.0, 0.0}},
    };
    for (const Case& c : kCases) {
        AnimPathAction action;
        action.faceValue = c.face;
        NodeTransform T("trs", "xyz"), frame("trs", "xyz");
        // Up and forward lie along y and z, so the only turn left is that of the chosen face.
        ExpectSameRotation(action.FaceAngles(T, frame, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}, 0.0, 0.0), c.expected);
    }
}

TEST(AnimPathAction, FreeTumbleRepeatsItsTurnsForASeed) {
    AnimPathAction action;
    action.actionType = AnimPathAction::kPoseFreeTumble;
    action.amount[0] = 90.0;
    action.randomSeed = 7;
    NodeTransform base("trs", "xyz");
    AnimPathAction::Frame frame;
    frame.start = &base;
    NodeTransform first("trs", "xyz"), second("trs", "xyz");
    action.Evaluate(first, nullptr, 1.0, 1.0, 2, false, false, base, base, frame, {});
    action.Evaluate(second, nullptr, 1.0, 1.0, 2, false, false, base, base, frame, {});
    EXPECT_TRUE(first.Equals(second));
    // Seed 7 + element 2 + 1 restarts the generator with 10.
    RandomUnit(10);
    // An argument of 0 draws the next number without restarting. The generator is shared, so both
    // Evaluate calls must be done before the restart above.
    const double h1 = RandomUnit(0);
    // Maps the draw from 0..1 to -90..90 degrees: 0.25 would give 45 - 90 = -45.
    EXPECT_NEAR(first.GetRotate().x, 2 * 90.0 * h1 - 90.0, 1e-4);
}
