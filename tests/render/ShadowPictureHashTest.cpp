// Software renders of bevelled letters over a floor with shadows, recorded by the hash of
// their float pixels: the shadow passes and lookups may get faster, never different. The
// table covers the shadow kinds and settings; its hashes were recorded once from the
// renderer before the shadow passes were rewritten. The full-size frames of the benchmark
// are a disabled case (minutes under the sanitizers), run by hand in a release build.

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/SoftwareRenderer.h"

#include "managers/DravObjectManager.h"
#include "app/DefaultScene.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

using namespace rendertest;

namespace {

struct PictureCase {
    const char* name;
    int32_t width;
    int32_t height;
    int32_t level;
    /// Shadow-casting directional lights of the default rig, in its order.
    int32_t shadowLights;
    /// 0 keeps the rig's softness.
    int32_t softness;
    int32_t mapSize;
    bool spot;
    bool transparent;
    bool rayTraced;
    uint64_t hash;
};

/// The text "Tolbrane renders 3D." of the default style on a floor, lit by the default
/// rig, seen from the front, above and to the left.
struct LetterFloorScene {
    explicit LetterFloorScene(const PictureCase& c) {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        ShadowSettings().rayTraceShadows = c.rayTraced;
        ShadowSettings().shadowsHaveTransparency = c.transparent;
        scene = NewDefaultScene("hash", true);
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane renders 3D.", "DejaVu Sans", 72.0);
        if (text == nullptr) return;
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        const double span = box.maxX - box.minX;
        int32_t shadowing = 0;
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            auto* light = dynamic_cast<LightX*>(scene->GetLight(i));
            if (light == nullptr || light->GetLightType() != LightType::Directional || !light->IsVisibleWithParents()) continue;
            light->SetCastsShadow(shadowing < c.shadowLights);
            if (c.softness > 0) light->SetShadowSoftness(c.softness);
            if (c.spot && shadowing == 0) {
                light->SetType(LightType::Spot);
                light->SetMode(CameraMode::LookAt);
                light->SetEye(centre + Point3{-0.3 * span, 0.9 * span, 0.6 * span});
                light->SetTarget(centre);
                light->SetSpotAngles(20.0, 40.0);
            }
            shadowing += 1;
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
        ready = true;
    }
    ~LetterFloorScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    bool ready = false;
};

// Renders the case through the material shading and checks its hash; a differing picture
// is written as PNG for a look.
void CheckPicture(const PictureCase& c) {
    SCOPED_TRACE(c.name);
    LetterFloorScene letters(c);
    ASSERT_TRUE(letters.ready);
    DravSceneRenderer renderer;
    ViewRenderState view;
    view.isFinal = true;
    view.viewportWidth = view.outputWidth = c.width;
    view.viewportHeight = view.outputHeight = c.height;
    view.fitFrameAspect = true;
    view.antiAliasLevel = c.level;
    view.renderShadows = true;
    view.rayTraceShadows = c.rayTraced;
    view.shadowMapSize = c.mapSize;
    TestImage image(c.width, c.height);
    RenderTarget target = image.Target();
    ASSERT_EQ(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr), 0);
    tolbtest::ByteHash hash;
    hash.AddBytes(image.pixels.data(), image.pixels.size() * sizeof(float));
    if (hash.Value() == c.hash) return;
    const std::string file = OutputFolder() + "/shadow_hash_" + c.name + ".png";
    WritePng(file, image.pixels.data(), c.width, c.height);
    ADD_FAILURE() << "picture hash 0x" << std::hex << hash.Value() << ", recorded 0x" << c.hash << " (" << file << ")";
}

// clang-format off
const PictureCase kCases[] = {
    // name               w     h     lvl lights soft map   spot   transp rays
    {"level3",            320,  180,  3,  2,     0,   1024, false, false, false, 0x4196ce715e993b9aull},
    {"level1",            480,  270,  1,  2,     0,   1024, false, false, false, 0x4befce3e15156fffull},
    {"hard",              320,  180,  2,  2,     1,   1024, false, false, false, 0x1d2f718eba1bb664ull},
    {"softness12",        320,  180,  2,  2,     12,  1024, false, false, false, 0x0b5804f8d3137604ull},
    {"threeLights",       320,  180,  2,  3,     0,   1024, false, false, false, 0xbf3a451530d14b90ull},
    {"spot",              320,  180,  2,  2,     0,   1024, true,  false, false, 0x1bf7575233aa2352ull},
    {"transparent",       320,  180,  2,  2,     0,   1024, false, true,  false, 0xf9ba7a367cfae9e4ull},
    {"map2048",           320,  180,  2,  2,     0,   2048, false, false, false, 0x73ba6b9cbd3c5d8full},
    {"rayTraced",         320,  180,  1,  2,     0,   1024, false, false, true,  0x3651dee6fc3dbce5ull},
};
const PictureCase kFullSizeCases[] = {
    {"bench1080p",        1920, 1080, 3,  2,     0,   1024, false, false, false, 0xc9ebc5a187068a7cull},
    {"bench720p",         1280, 720,  1,  2,     0,   1024, false, false, false, 0x2def61d41f2a7f98ull},
};
// clang-format on

}  // namespace

TEST(ShadowPictureHash, MatchesTheRecordedPictures) {
    for (const PictureCase& c : kCases) CheckPicture(c);
}

TEST(ShadowPictureHash, DISABLED_MatchesTheRecordedBenchmarkFrames) {
    for (const PictureCase& c : kFullSizeCases) CheckPicture(c);
}
