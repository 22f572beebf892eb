// The renderer's motion snapshot through the application's track manager: a sub-frame is
// rendered afresh when an object moves or when a warped object may have changed its shape
// in place, and not when nothing changed.
#include "AppTestSupport.h"

#include "app/TrackFrameSource.h"
#include "managers/DravTrackManager.h"
#include "effects/WarpInstance.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

namespace apptest {
namespace {

class TrackFrameSourceTest : public AppFixture {};

TEST_F(TrackFrameSourceTest, WarpedObjectsCountAsMovedAndStillScenesDoNot) {
    OpenNewScene();
    SceneX& scene = *Manager().GetScene();
    ObjectP* cube = CreateCubePrimitive(scene, "Box", 200, 20, 20);  // owned by the scene
    ASSERT_NE(cube, nullptr);
    TrackFrameSource frames(Manager(), *app->GetTrackManager());
    frames.TakeMotionSnapshot();
    EXPECT_FALSE(frames.TakeMotionSnapshot()) << "nothing changed";

    NodeTransform& local = cube->GetLocalTransform();
    local.SetTranslate(local.GetTranslate() + Point3{5.0, 0.0, 0.0});
    EXPECT_TRUE(frames.TakeMotionSnapshot()) << "the box moved";
    EXPECT_FALSE(frames.TakeMotionSnapshot());

    WarpInstance bend;
    bend.amount = 40;
    cube->AddWarp(bend);
    EXPECT_TRUE(frames.TakeMotionSnapshot()) << "a warp may bend the box at every sub-frame";
    EXPECT_TRUE(frames.TakeMotionSnapshot());
}

}  // namespace
}  // namespace apptest
