// The default scene with the text "Tolbrane" in DejaVu Sans, rendered by the software
// renderer and written as a picture: extruded, bevelled, lit letters casting shadows on
// a floor.

#include "RenderTestSupport.h"

#include "render/SoftwareRenderer.h"

#include "managers/DravObjectManager.h"
#include "scene/DefaultScene.h"

#include <gtest/gtest.h>

using namespace rendertest;

TEST(TextRender, DefaultSceneWithText) {
    ShadowSettings() = LightShadowSettings{};
    ShadowSettings().renderShadows = true;
    std::unique_ptr<SceneX> scene = NewDefaultScene("Tolbrane", false);
    DravObjectManager manager;
    manager.SetScene(scene.get());
    Object* text = manager.MakeTextObjects("Tolbrane", "DejaVu Sans", 72.0);
    ASSERT_NE(text, nullptr);
    BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
    ASSERT_FALSE(box.IsEmpty());
    ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 2000, 2000, 0);
    floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
    // The user's shadow switch on the visible lights.
    for (int32_t i = 0; i < scene->LightCount(); ++i) {
        if (auto* light = dynamic_cast<LightX*>(scene->GetLight(i)); light != nullptr) light->SetCastsShadow(true);
    }

    // Look at the text from the front, above and to the left, far enough to see it whole.
    CameraX* camera = scene->FindCamera("dflt_cam");
    ASSERT_NE(camera, nullptr);
    const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
    const double span = box.maxX - box.minX;
    camera->SetMode(CameraMode::LookAt);
    camera->SetTarget(centre);
    camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
    camera->SetAspect(480.0 / 270.0);

    FlatShader shader;
    shader.colours[floor] = {0.85f, 0.85f, 0.85f, 1.0f};
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object != floor) shader.colours[object] = {0.95f, 0.7f, 0.15f, 1.0f};
    }
    ViewRenderState state;
    state.isFinal = true;
    state.viewportWidth = state.outputWidth = 480;
    state.viewportHeight = state.outputHeight = 270;
    state.fitFrameAspect = true;
    state.antiAliasLevel = 2;
    state.renderShadows = true;
    state.shadowMapSize = 768;
    TestImage image(480, 270);
    RenderTarget target = image.Target();
    ASSERT_EQ(SoftwareRenderScene(target, *scene, state, shader, nullptr), 0);
    manager.SetScene(nullptr);
    ASSERT_TRUE(WritePng(OutputFolder() + "/tolbrane-text.png", image.pixels.data(), 480, 270));

    int32_t covered = 0;
    for (size_t i = 3; i < image.pixels.size(); i += 4) covered += image.pixels[i] > 0.5f;
    EXPECT_GT(covered, 480 * 270 / 4);
    ShadowSettings() = LightShadowSettings{};
}
