// Camera drags, the Zoom tool and the light drag of the view controller: what a drag by a
// known distance does to each camera mode, the limits, and the empty scene.

#include "ViewTestSupport.h"

#include "ui/views/SceneViewController.h"

#include "scene/BoundingBox.h"
#include "scene/CameraX.h"
#include "scene/Light.h"
#include "scene/NodeTransform.h"

#include <cmath>

using namespace viewtest;

namespace {

constexpr int kW = 200;
constexpr int kH = 150;

class ViewCamera : public ViewFixture {
protected:
    /// A controller on the user camera, 200 × 150 pixels (y down: bottom 150, top 0).
    SceneViewController& Controller(CameraMode mode, bool orthographic) {
        camera = &FrontCamera("|CamAlt1", orthographic, 400.0);
        camera->SetMode(mode);
        if (mode == CameraMode::Orbit || mode == CameraMode::Handheld) {
            camera->SetTarget({0, 0, 0});
            camera->SetDistance(1000.0);
            camera->SetTumbleLeftRight(0.0);
            camera->SetTumbleUpDown(0.0);
        }
        camera->SetAspect(double(kW) / kH);
        controller = std::make_unique<SceneViewController>(nullptr, camera, ViewRect(0, kW, kH, 0), false);
        controller->SetMode(ControllerMode::Camera);
        return *controller;
    }
    void DragBy(ControllerTool tool, double dx, double dy, bool ctrl = false, bool alt = false) {
        controller->SetTool(tool);
        controller->MouseDown(100, 75, false, ctrl, alt);
        controller->MouseDrag(100 + dx, 75 + dy, false, ctrl, false, alt, false);
        controller->MouseUp(false, nullptr, alt);
    }

    Camera* camera = nullptr;
    std::unique_ptr<SceneViewController> controller;
};

TEST_F(ViewCamera, TumbleRollAndTrackFollowThePointer) {
    SceneViewController& c = Controller(CameraMode::Orbit, false);
    // A full view width turns an orbiting camera by 200 degrees; up by the view height tilts it.
    c.SetTool(ControllerTool::Tumble);
    c.MouseDown(0, 75, false, false, false);
    c.MouseDrag(kW, 75 - kH / 2.0, false, false, false, false, false);
    EXPECT_NEAR(camera->GetTumbleLeftRight(), -200.0, 1e-9);
    EXPECT_NEAR(camera->GetTumbleUpDown(), 100.0, 1e-9);
    c.MouseDrag(0, 75, false, false, false, false, false);  // back: the start angles exactly
    c.MouseUp(false, nullptr, false);
    EXPECT_EQ(camera->GetTumbleLeftRight(), 0.0);
    EXPECT_EQ(camera->GetTumbleUpDown(), 0.0);

    // Ctrl swaps Tumble for Roll: 200 degrees per view width.
    DragBy(ControllerTool::Tumble, kW / 2.0, 0, true);
    EXPECT_NEAR(camera->GetRoll(), 100.0, 1e-9);
    camera->SetRoll(0.0);

    // Track of an orbiting camera: a drag across the view width moves the target by the
    // visible width at the target.
    const double visible = 1000.0 * camera->GetAperture() / camera->GetLens();
    DragBy(ControllerTool::Track, kW, 0);
    EXPECT_NEAR(camera->GetTarget().x, -visible, 1e-6);

    // A fixed (orthographic side) view tracks where it would tumble.
    Controller(CameraMode::LookAt, true).SetFixedView(true);
    DragBy(ControllerTool::Tumble, kW / 2.0, 0);
    EXPECT_NE(camera->GetEye().x, 0.0);
    EXPECT_NEAR(camera->GetEye().x, camera->GetTarget().x, 1e-9);
}

TEST_F(ViewCamera, DollyKeepsItsLimitsAndZoomGoesBackAndForth) {
    Controller(CameraMode::Orbit, true);
    // Up by the view height: e^-2 in an orbit; far up: never below the limits.
    DragBy(ControllerTool::Dolly, 0, -kH);
    EXPECT_NEAR(camera->GetDistance(), 1000.0 * std::exp(-2.0), 1e-6);
    EXPECT_NEAR(camera->GetOrthoWidth(), 400.0 * std::exp(-2.0), 1e-6);
    DragBy(ControllerTool::Dolly, 0, -100.0 * kH);
    EXPECT_EQ(camera->GetDistance(), 1.0);
    EXPECT_EQ(camera->GetOrthoWidth(), 2.0);

    // Zoom in then out at the same point of an orthographic camera gives back width and place.
    Controller(CameraMode::LookAt, true);
    const Point3 eye = camera->GetEye();
    for (bool out : {false, true}) {
        controller->SetTool(ControllerTool::Zoom);
        controller->MouseDown(150, 40, false, false, out);
        controller->MouseUp(false, nullptr, out);
    }
    EXPECT_NEAR(camera->GetOrthoWidth(), 400.0, 1e-9);
    EXPECT_NEAR(camera->GetEye().x, eye.x, 1e-9);
    EXPECT_NEAR(camera->GetEye().y, eye.y, 1e-9);

    // A perspective camera at or inside its lens distance does not zoom in, but zooms out.
    Controller(CameraMode::LookAt, false);
    camera->SetDistance(camera->GetLens());
    controller->SetTool(ControllerTool::Zoom);
    controller->MouseDown(100, 75, false, false, false);
    controller->MouseUp(false, nullptr, false);
    EXPECT_EQ(camera->GetEye().z, 1000.0);
    controller->MouseDown(100, 75, false, false, true);
    controller->MouseUp(false, nullptr, true);
    EXPECT_GT(camera->GetEye().z, 1000.0);
}

TEST(ViewCameraEmptyScene, HandheldMovesStayInProportion) {
    // A scene without objects or lights has an empty box (its extents are the empty
    // markers): the moves fall back to the camera's own distance.
    SceneX scene;
    CameraX camera(scene, "cam");
    BoundingBox box;
    ASSERT_TRUE(scene.GetSceneBounds(box).IsEmpty());
    for (CameraMode mode : {CameraMode::Handheld, CameraMode::LookAt}) {
        camera.SetMode(mode);
        camera.SetEye({0, 0, 1000});
        camera.SetTarget({0, 0, 0});
        camera.SetAspect(double(kW) / kH);
        SceneViewController c(nullptr, &camera, ViewRect(0, kW, kH, 0), false);
        c.SetMode(ControllerMode::Camera);
        for (ControllerTool tool : {ControllerTool::Track, ControllerTool::Dolly}) {
            camera.SetEye({0, 0, 1000});
            camera.SetTarget({0, 0, 0});
            c.SetTool(tool);
            c.MouseDown(100, 75, false, false, false);
            c.MouseDrag(150, 40, false, false, false, false, false);
            c.MouseUp(false, nullptr, false);
            const double moved = Point3::Distance(camera.GetEye(), Point3{0, 0, 1000});
            EXPECT_GT(moved, 1.0) << int(mode) << " " << int(tool);
            EXPECT_LT(moved, 2000.0) << int(mode) << " " << int(tool);
        }
    }
}

TEST_F(ViewCamera, ALightDragTurnsTheLight) {
    SceneViewController& c = Controller(CameraMode::LookAt, false);
    int32_t index = 0;
    while (index < Scene().LightCount() && Scene().GetLight(index)->GetLightType() == LightType::Ambient) ++index;
    ASSERT_LT(index, Scene().LightCount());
    Light* light = Scene().GetLight(index);
    light->SetVisible(true);
    c.SetActiveLight(index);
    ASSERT_EQ(c.GetLightTracker()->GetLight(), light);
    light->SetMode(CameraMode::Transform);
    light->GetLocalTransform().SetRotate({0, 10, 0});
    c.SetMode(ControllerMode::Light);
    // Half the width: 180 degrees of azimuth; up by 40 % of the height: 72 degrees up, and
    // far up stops at -90.
    c.MouseDown(100, 75, false, false, false);
    c.MouseDrag(200, 15, false, false, false, false, false);
    EXPECT_NEAR(light->GetLocalTransform().GetRotate().y, 190.0, 1e-9);
    EXPECT_NEAR(light->GetLocalTransform().GetRotate().x, -72.0, 1e-9);
    c.MouseDrag(100, -500, false, false, false, false, false);
    EXPECT_EQ(light->GetLocalTransform().GetRotate().x, -90.0);
    c.MouseUp(false, nullptr, false);

    // A hidden light ignores the drag.
    light->SetVisible(false);
    light->GetLocalTransform().SetRotate({0, 0, 0});
    c.MouseDown(100, 75, false, false, false);
    c.MouseDrag(200, 15, false, false, false, false, false);
    c.MouseUp(false, nullptr, false);
    EXPECT_EQ(light->GetLocalTransform().GetRotate().y, 0.0);
}

}  // namespace
