/*
 * Checks how the camera and light layers of a host composition are carried over to a scene's
 * camera and lights. A test adds layers to a StandInHost, runs CompScene::Read, then looks at what
 * the scene holds. Light 0 collects the ambient layers, and the spot layers fill the lights from
 * index 1 on. A last table covers the pixel aspect taken from a frame.
 */
#include "host/CompCameraLights.h"
#include "host/HostSuiteCache.h"

#include "scene/Camera.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include "platform/StandInHost.h"

#include <gtest/gtest.h>

namespace {

// Makes a light layer with values in the host's scale, which the tests expect back in the scene's:
// intensity 80 becomes 0.8 and darkness 50 becomes 0.5. The diffusion of 7 comes back as a
// softness of 4.
StandInHost::Layer LightLayer(int32_t kind, float gray, double coneAngle = 0, double feather = 0) {
    StandInHost::Layer layer;
    layer.objectType = kLayerObjectLight;
    layer.lightType = kind;
    HostStreamValue color;
    color.color[0] = color.color[1] = color.color[2] = gray;
    // Alpha follows gray, so the ambient test can see it summed too: 0.2 + 0.3 = 0.5.
    color.color[3] = gray;
    layer.streams[kStreamColor] = color;
    layer.streams[kStreamIntensity].one = 80;
    layer.streams[kStreamConeAngle].one = coneAngle;
    layer.streams[kStreamConeFeather].one = feather;
    layer.streams[kStreamShadowDiffusion].one = 7;
    layer.streams[kStreamShadowDarkness].one = 50;
    layer.streams[kStreamCastsShadows].one = 1;
    return layer;
}

struct CompScene {
    CompScene() : scene(NewDefaultScene("comp", false)) {}
    HostCameraLightsResult Read(bool camera, bool lights) {
        // Declared before the suite cache and so destroyed after it: the active scope still holds
        // when the cache ends.
        StandInHost::ActiveScope active(host);
        HostSuiteCache suites(host.InData().basicSuite);
        Camera* main = scene->GetCamera<Camera>(0);
        return ReadHostCameraAndLights(suites, host.InData(), 7, *scene, main, camera, lights, -1);
    }
    LightX* Light(int32_t i) { return dynamic_cast<LightX*>(scene->GetLight(i)); }
    StandInHost host;
    std::unique_ptr<SceneX> scene;
};

TEST(CompLights, TwoAmbientLightsAddIntoLightZero) {
    CompScene comp;
    comp.host.AddLayer(LightLayer(kHostLightAmbient, 0.2f));
    comp.host.AddLayer(LightLayer(kHostLightAmbient, 0.3f));
    const HostCameraLightsResult result = comp.Read(false, true);
    EXPECT_EQ(result.error, kHostErrNone);
    EXPECT_TRUE(result.shadowsOn);
    const FloatColor& ambient = comp.Light(0)->GetColor();
    EXPECT_NEAR(ambient.red, 0.5f, 1e-6);
    EXPECT_NEAR(ambient.alpha, 0.5f, 1e-6);
    EXPECT_TRUE(comp.Light(0)->IsVisible(false));
    // Ambient lights count as taken: no headlight, every other light hidden.
    for (int32_t i = 1; i < comp.scene->LightCount(); ++i) EXPECT_FALSE(comp.Light(i)->IsVisible(false)) << i;
    // The suite cache ended together with Read, so no suite may still be held.
    EXPECT_EQ(comp.host.OpenSuites(), 0);
}

TEST(CompLights, SpotsFillLightsInOrderWithConeAndShadow) {
    CompScene comp;
    // The scene's outer angle is half the cone of 90, so 45, and a feather of 50 takes away half
    // of that, which leaves 22.5 inside.
    for (int i = 0; i < 3; ++i) comp.host.AddLayer(LightLayer(kHostLightSpot, 0.5f, 90, 50));
    StandInHost::Layer off = LightLayer(kHostLightPoint, 1.0f);
    off.flags = 0;  // video off: skipped
    comp.host.AddLayer(off);
    comp.Read(false, true);
    for (int32_t i = 1; i <= 3; ++i) {
        SCOPED_TRACE(i);
        LightX* light = comp.Light(i);
        EXPECT_EQ(light->GetLightType(), LightType::Spot);
        EXPECT_TRUE(light->IsVisible(false));
        double inner = 0, outer = 0;
        light->GetSpotAngles(AngleUnit::Degrees, inner, outer);
        EXPECT_NEAR(inner, 22.5, 1e-6);  // stored as a cosine
        EXPECT_NEAR(outer, 45.0, 1e-6);
        EXPECT_EQ(light->GetShadowSoftness(), 4);
        EXPECT_DOUBLE_EQ(light->GetShadowDarkness(), 0.5);
        EXPECT_TRUE(light->CastsShadow());
        EXPECT_DOUBLE_EQ(light->GetIntensity(), 0.8);
    }
    // Light 4 would be visible if the switched-off layer had taken a place.
    for (int32_t i = 4; i < comp.scene->LightCount(); ++i) EXPECT_FALSE(comp.Light(i)->IsVisible(false)) << i;
}

TEST(CompLights, OnlyLightSwitchedOffGivesTheHeadlight) {
    CompScene comp;
    StandInHost::Layer off = LightLayer(kHostLightPoint, 1.0f);
    off.flags = 0;
    comp.host.AddLayer(off);
    comp.Read(false, true);
    // The headlight is a point light at index 1. One layer in the composition is enough to get it,
    // even a layer that is off; the next test has no layer and gets none.
    EXPECT_TRUE(comp.Light(1)->IsVisible(false));
    EXPECT_EQ(comp.Light(1)->GetLightType(), LightType::Point);
    EXPECT_FALSE(comp.Light(0)->IsVisible(false));
}

// Without any layer the composition lights nothing: every light dark and hidden, no
// headlight and no shadows switched on.
TEST(CompLights, CompositionWithoutLayersGetsNoHeadlight) {
    CompScene comp;
    const HostCameraLightsResult result = comp.Read(false, true);
    EXPECT_EQ(result.error, kHostErrNone);
    EXPECT_FALSE(result.shadowsOn);
    for (int32_t i = 0; i < comp.scene->LightCount(); ++i) EXPECT_FALSE(comp.Light(i)->IsVisible(false)) << i;
}

TEST(CompCamera, FieldOfViewAndDepthOfField) {
    // 2 atan(w a / 2, zoom) in the host's degree factor: w = zoom gives 2 atan(0.5).
    EXPECT_NEAR(HostCameraFieldOfView(100, 1, 100), 53.13010, 1e-4);

    CompScene comp;
    StandInHost::Layer camera;
    camera.objectType = kLayerObjectCamera;
    camera.streams[kStreamZoom].one = 160;
    camera.streams[kStreamDepthOfField].one = 0;
    camera.streams[kStreamFocusDistance].one = 300;
    camera.streams[kStreamBlurLevel].one = 50;
    comp.host.SetActiveCamera(comp.host.AddLayer(camera));
    Camera* main = comp.scene->GetCamera<Camera>(0);
    // Kept to show that a read with the camera argument off leaves the mode alone.
    const CameraMode modeBefore = main->GetMode();
    // Off: only the depth of field follows the host (off here, so both values 0).
    EXPECT_TRUE(comp.Read(false, false).cameraFound);
    EXPECT_FALSE(main->GetUnsavedFlag());
    EXPECT_EQ(main->GetUnsavedValueA(), 0.0);
    EXPECT_EQ(main->GetMode(), modeBefore);

    // With depth of field on, the focus distance goes over as it is, 300, and the blur level of 50
    // as 0.5.
    comp.host.LayerAt(0).streams[kStreamDepthOfField].one = 1;
    comp.Read(true, false);
    EXPECT_TRUE(main->GetUnsavedFlag());
    EXPECT_EQ(main->GetUnsavedValueA(), 300.0);
    EXPECT_DOUBLE_EQ(main->GetUnsavedValueB(), 0.5);
    EXPECT_EQ(main->GetMode(), CameraMode::Transform);
}

}  // namespace

namespace {

// The motion-graphics host reports square pixels for video frames: the frame size gives
// the composition camera's pixel aspect there, and only there.
TEST(CompCamera, MotionHostFramesTakeTheirAspectFromTheFrameSize) {
    constexpr uint32_t kMotn = 0x4D4F544E, kOther = 0x46584745;
    struct Case {
        uint32_t host;
        int32_t width, height, num;
        uint32_t den;
        double aspect;
    };
    // On the motion host the frame size replaces a reported 1/1, but a reported 9/10 is kept as
    // 0.9. A denominator of 0 gives no usable ratio, so the frame size decides there too: 0.91 for
    // 720x486. A frame of 1920x1080 stays at 1.
    const Case kCases[] = {
        {kMotn, 720, 486, 1, 1, 0.91}, {kMotn, 720, 576, 1, 1, 1.09},  {kMotn, 1920, 1080, 1, 1, 1.0},
        {kMotn, 720, 486, 9, 10, 0.9}, {kOther, 720, 486, 1, 1, 1.0},  {kMotn, 720, 486, 1, 0, 0.91},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " host " << c.host);
        HostInData in;
        in.applId = c.host;
        in.width = c.width;
        in.height = c.height;
        in.pixelAspectRatio = {c.num, c.den};
        EXPECT_DOUBLE_EQ(CompFramePixelAspect(in), c.aspect);
    }
}

}  // namespace
