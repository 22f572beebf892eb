// Recorded hashes of whole software-rendered frames: 20 bevelled letters of the default style
// over a floor, shaded through their materials, under several shadow set-ups. Speed work on
// the rasteriser, the fragment lists, the shading and the shadow images must give the same
// float image, bit for bit; a changed hash means a changed picture (look at the PNG the row
// writes before recording a new value).

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/SoftwareRenderer.h"

#include "managers/DravObjectManager.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"
#include "app/DefaultScene.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

/// The frame benchmark's scene: the default style's letters with their bevel, a floor under
/// them and the default lights, of which the first two directional ones cast shadows.
struct LetterFloorScene {
    LetterFloorScene() {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("identity", true);
        manager.SetScene(scene.get());
        text = manager.MakeTextObjects("Tolbrane renders 3D.", "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            LightX* light = scene->GetLight(i)->AsLightX();
            if (light == nullptr || light->GetLightType() != LightType::Directional || !light->IsVisibleWithParents())
                continue;
            light->SetCastsShadow(shadowing.size() < 2);
            shadowing.push_back(light);
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        centre = {(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
    }
    ~LetterFloorScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }

    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    Object* text = nullptr;
    /// The scene's shown directional lights, the shadow casters first.
    std::vector<LightX*> shadowing;
    Point3 centre;
    double span = 0.0;
};

struct FrameCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t level;
    std::function<void(LetterFloorScene&, ViewRenderState&)> setUp;
    uint64_t hash;
};

void NoChange(LetterFloorScene&, ViewRenderState&) {}

void Softness(LetterFloorScene& s, int32_t softness) {
    for (LightX* light : s.shadowing) light->SetShadowSoftness(softness);
}

const FrameCase kFrames[] = {
    {"benchmark 720p level 1", 1280, 720, 1, NoChange, 0x2def61d41f2a7f98ull},
    {"benchmark 540p level 3", 960, 540, 3, NoChange, 0xefeef1af2d6a8a8bull},
    {"hard shadows", 480, 270, 3, [](LetterFloorScene& s, ViewRenderState&) { Softness(s, 1); }, 0x7b3900007a6a3279ull},
    {"softness 12", 480, 270, 3, [](LetterFloorScene& s, ViewRenderState&) { Softness(s, 12); }, 0x129eb97e27b71517ull},
    {"three shadow lights", 480, 270, 3,
     [](LetterFloorScene& s, ViewRenderState&) {
         for (LightX* light : s.shadowing) light->SetCastsShadow(true);
     },
     0x9d22f0e102cff24full},
    {"spot light", 480, 270, 3,
     [](LetterFloorScene& s, ViewRenderState&) {
         LightX* spot = s.shadowing[1];
         spot->SetType(LightType::Spot);
         spot->SetSpotAngles(20.0, 30.0);
         spot->SetMode(CameraMode::LookAt);
         spot->SetTarget(s.centre);
         spot->SetEye(s.centre + Point3{0.3 * s.span, 1.2 * s.span, 0.8 * s.span});
     },
     0xb46784693f9a8139ull},
    {"transparent letters and shadows", 480, 270, 3,
     [](LetterFloorScene& s, ViewRenderState&) {
         ShadowSettings().shadowsHaveTransparency = true;
         for (int32_t i = 0; i < s.scene->ObjectCount(); i += 3) s.scene->GetObject(i)->SetOpacity(0.5);
     },
     0x9efaefa5a6f3b0e9ull},
    {"2048 shadow map", 480, 270, 2, [](LetterFloorScene&, ViewRenderState& view) { view.shadowMapSize = 2048; }, 0xbb26633ac099abc3ull},
    {"ray-traced shadows", 240, 135, 1,
     [](LetterFloorScene&, ViewRenderState&) { ShadowSettings().rayTraceShadows = true; }, 0x9ab700a97f363e76ull},
};

TEST(SoftwareFrameIdentity, FramesMatchTheirRecordedHashes) {
    for (const FrameCase& c : kFrames) {
        SCOPED_TRACE(c.name);
        LetterFloorScene letters;
        ASSERT_NE(letters.text, nullptr);
        ASSERT_GE(letters.shadowing.size(), 3u);
        DravSceneRenderer renderer;
        ViewRenderState view;
        view.isFinal = true;
        view.viewportWidth = view.outputWidth = c.width;
        view.viewportHeight = view.outputHeight = c.height;
        view.fitFrameAspect = true;
        view.antiAliasLevel = c.level;
        view.renderShadows = true;
        c.setUp(letters, view);

        TestImage image(c.width, c.height);
        RenderTarget target = image.Target();
        ASSERT_EQ(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr), 0);
        tolbtest::ByteHash hash;
        hash.AddBytes(image.pixels.data(), image.pixels.size() * sizeof(float));
        std::string file = c.name;
        for (char& ch : file) ch = ch == ' ' ? '-' : ch;
        EXPECT_TRUE(WritePng(OutputFolder() + "/identity-" + file + ".png", image.pixels.data(), c.width, c.height));
        char text[32];
        std::snprintf(text, sizeof text, "0x%016" PRIx64, hash.Value());
        EXPECT_EQ(hash.Value(), c.hash) << "hash " << text;
    }
}

}  // namespace
