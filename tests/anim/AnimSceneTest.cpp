// A whole scene with animation: stored text round trip and evaluation at a frame.

#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"

#include "scene/SceneX.h"
#include "objects/ObjectP.h"

#include "foundation/RandomUnit.h"

#include "AnimTestSupport.h"
#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

using namespace animtest;

namespace {

constexpr int32_t kSeed = 77;

// Globals at 29.97 frames per second, a text null "T" holding cubes "A" (x = -10) and
// "B" (x = +10), and a track with one pose over 0 .. 30: spread 100 % on x, random offset
// up to 10 with a seed, fade on.
void BuildScene(SceneX& scene) {
    auto& globals = *static_cast<AnimGlobals*>(scene.GetAnimGlobals());
    globals.SetFramesPerSecond(29.97f);
    ObjectP* text = MakeTextNull(scene, "T");
    ObjectP* a = MakeCube(scene, "A", -10.0);
    ObjectP* b = MakeCube(scene, "B", 10.0);
    AnimTrack* track = MakeTrackWithPose(scene, text, {a, b}, 0, 30);
    auto& pose = static_cast<AnimPose&>(*track->GetSegment(0));
    AnimPoseSettings settings;
    settings.spread = 100.0;
    settings.spreadXYZ[0] = true;
    settings.randomizeDistance = 10.0;
    settings.randomizeSeed = kSeed;
    settings.shuffleSeed = 5;
    settings.distributeSeed = 6;
    settings.distributeParam2b = 360.0;  // as the pose panel sets it; reading completes an unset angle
    pose.GetSettings() = settings;
    AnimVis fade;
    fade.visType = AnimVis::kFadeOn;
    pose.SetVisibility(fade);
}

// The random offset of layout element i, as the layout draws it.
Point3 RandomOffset(int32_t i, double distance) {
    RandomUnit(kSeed + 1 + i);
    const double r1 = RandomUnit(0), r2 = RandomUnit(0), r3 = RandomUnit(0);
    return Point3{2 * distance * r1 - distance, 2 * distance * r2 - distance, 2 * distance * r3 - distance};
}

}  // namespace

TEST(AnimScene, TextRoundTripIsByteIdentical) {
    SceneX scene;
    BuildScene(scene);
    const std::string first = SceneText(scene);
    EXPECT_NE(first.find("framesPerSecond 29.969999"), std::string::npos);
    EXPECT_NE(first.find("begin AnimTrack"), std::string::npos);
    EXPECT_NE(first.find("begin AnimPose"), std::string::npos);

    SceneX read;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(read, first);
    EXPECT_EQ(outcome.failures, 0) << outcome.message;
    ASSERT_EQ(read.AnimTrackCount(), 1);
    EXPECT_EQ(SceneText(read), first);
}

TEST(AnimScene, FrameFifteenMovesAndFades) {
    SceneX written;
    BuildScene(written);
    SceneX scene;
    ASSERT_EQ(tolbtest::ReadText(scene, SceneText(written)).failures, 0);
    AnimTrack* track = scene.GetAnimTrack(0);
    ASSERT_NE(track, nullptr);
    RebuildAll(*track);
    track->EvaluateAtFrame(15.0, false, false, false, false);

    // Spread 100 % doubles each pivot's distance from the pair's centre (0): A to -20 and
    // B to +20; the random offsets follow in layout order.
    const Point3 expectedA = Point3{-20.0, 0.0, 0.0} + RandomOffset(0, 10.0);
    const Point3 expectedB = Point3{20.0, 0.0, 0.0} + RandomOffset(1, 10.0);
    for (const auto& [name, expected] : {std::pair{"A", expectedA}, std::pair{"B", expectedB}}) {
        SCOPED_TRACE(name);
        auto* object = scene.FindObject<ObjectP>(name);
        ASSERT_NE(object, nullptr);
        const Point3 t = object->GetLocalTransform().GetTranslate();
        EXPECT_NEAR(t.x, expected.x, 1e-9);
        EXPECT_NEAR(t.y, expected.y, 1e-9);
        EXPECT_NEAR(t.z, expected.z, 1e-9);
        EXPECT_DOUBLE_EQ(object->Opacity(), 0.5);
        EXPECT_EQ(object->GetParent(), scene.FindObject("T"));
    }
}
