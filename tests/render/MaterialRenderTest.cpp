// The software renderer shading through the materials: the default scene with the text
// "Tolbrane" (its default style and "defaultMtl"), and a material of its own on the
// fixture's cube, rendered through the scene renderer's entry point.

#include "RenderTestSupport.h"

#include "render/DravSceneRenderer.h"
#include "render/FragmentShader.h"
#include "render/ImageBuffer.h"
#include "render/SoftwareRenderer.h"

#include "managers/DravObjectManager.h"
#include "managers/swatches/DravStyle.h"
#include "materials/MaterialX.h"
#include "foundation/Point3Unit.h"
#include "app/DefaultScene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

using namespace rendertest;

namespace {

/// The default scene with the text "Tolbrane" in DejaVu Sans standing on a floor, every
/// light casting shadows, seen from the front, above and to the left.
class TextScene : public ::testing::Test {
protected:
    void SetUp() override {
        ShadowSettings() = LightShadowSettings{};
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("Tolbrane", false);
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane", "DejaVu Sans", 72.0);
        ASSERT_NE(text, nullptr);
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ASSERT_FALSE(box.IsEmpty());
        floor = CreateFloorPrimitive(*scene, "Floor", 2000, 2000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            if (auto* light = dynamic_cast<LightX*>(scene->GetLight(i)); light != nullptr) light->SetCastsShadow(true);
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        ASSERT_NE(camera, nullptr);
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, (box.minZ + box.maxZ) / 2};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
        camera->SetAspect(double(kWidth) / kHeight);
        DravSceneRenderer::PrepareFinalRenderState(state, kWidth, kHeight, 1.0);
        state.fitFrameAspect = true;
        state.antiAliasLevel = 2;
        state.renderShadows = true;
        state.shadowMapSize = 512;
        state.unpremultiplyResult = false;
    }
    void TearDown() override {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    /// Pixels with alpha above one half.
    static int32_t Covered(const float* rgba) {
        int32_t covered = 0;
        for (int32_t i = 0; i < kWidth * kHeight; ++i) covered += rgba[i * 4 + 3] > 0.5f;
        return covered;
    }

    /// Shades a run of the floor's samples through the renderer's shader, as
    /// `ARunOfSamplesShadesAsSamplesOneAtATime` tells.
    void ShadeRunAgainstSamples();

    static constexpr int32_t kWidth = 320;
    static constexpr int32_t kHeight = 180;
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
    ObjectP* floor = nullptr;
    ViewRenderState state;
};

}  // namespace

TEST_F(TextScene, ThroughTheMaterials) {
    auto* floorMaterial = new MaterialX(*scene, "floor");  // the scene owns it
    floorMaterial->SetBaseColor(FloatColor{0.35f, 0.45f, 0.6f, 1.0f});
    const MaterialStack floorStack = Object::MakeSingleMaterialStack(*floorMaterial);
    floor->SetMaterialStackAt(0, &floorStack, true);
    floor->SyncMaterialStacks();
    DravSceneRenderer renderer;
    std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*scene, state);
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(image->GetWidth(), kWidth);
    const auto* pixels = reinterpret_cast<const float*>(image->PixelData());
    WritePng(OutputFolder() + "/tolbrane-materials.png", pixels, kWidth, kHeight);
    // The letters are not the fallback grey, and the frame is mostly covered.
    int32_t grey = 0;
    for (int32_t i = 0; i < kWidth * kHeight; ++i)
        grey += pixels[i * 4] == 0.5f && pixels[i * 4 + 1] == 0.5f && pixels[i * 4 + 2] == 0.5f;
    EXPECT_GT(Covered(pixels), kWidth * kHeight / 2);
    EXPECT_EQ(grey, 0);
}

// Shading reads the lights the renderer resolved for the frame, and only during it: a light
// hidden between two renders no longer lights the second, and showing it again gives the
// first picture back.
TEST_F(TextScene, EachFrameShadesWithTheLightsVisibleAsItBegins) {
    DravSceneRenderer renderer;
    auto render = [&] {
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*scene, state);
        EXPECT_FALSE(scene->InLightFrame()) << "the frame's lights are let go with the frame";
        EXPECT_TRUE(scene->FrameLights().empty());
        const auto* pixels = image != nullptr ? reinterpret_cast<const float*>(image->PixelData()) : nullptr;
        return pixels != nullptr ? std::vector<float>(pixels, pixels + kWidth * kHeight * 4) : std::vector<float>{};
    };
    auto brightness = [](const std::vector<float>& rgba) {
        double sum = 0.0;
        for (size_t i = 0; i < rgba.size(); i += 4) sum += rgba[i] + rgba[i + 1] + rgba[i + 2];
        return sum;
    };
    const std::vector<float> lit = render();
    ASSERT_FALSE(lit.empty());
    std::vector<bool> shown;
    for (int32_t i = 0; i < scene->LightCount(); ++i) {
        shown.push_back(scene->GetLight(i)->IsVisible(false));
        scene->GetLight(i)->SetVisible(false);
    }
    const std::vector<float> dark = render();
    ASSERT_FALSE(dark.empty());
    WritePng(OutputFolder() + "/tolbrane-lights-hidden.png", dark.data(), kWidth, kHeight);
    EXPECT_LT(brightness(dark), 0.05 * brightness(lit));
    for (int32_t i = 0; i < scene->LightCount(); ++i) scene->GetLight(i)->SetVisible(shown[size_t(i)]);
    EXPECT_TRUE(render() == lit);
}

// A stack item names its material, and every frame shades with what the name gives as it
// begins: a renamed material is followed, a removed one shades as no material at all (by
// "defaultMtl"), and a material that takes the name over, by a rename or by being made
// under it, is the one shaded.
TEST_F(TextScene, EachFrameShadesWithTheMaterialItsNameGivesThen) {
    DravSceneRenderer renderer;
    auto render = [&] {
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*scene, state);
        const auto* pixels = image != nullptr ? reinterpret_cast<const float*>(image->PixelData()) : nullptr;
        return pixels != nullptr ? std::vector<float>(pixels, pixels + kWidth * kHeight * 4) : std::vector<float>{};
    };
    auto putOnFloor = [&](const SceneMember& material) {
        const MaterialStack stack = Object::MakeSingleMaterialStack(material);
        floor->SetMaterialStackAt(0, &stack, true);
        floor->SyncMaterialStacks();
    };
    const FloatColor blueColour{0.1f, 0.2f, 0.9f, 1.0f};
    auto* red = new MaterialX(*scene, "red");  // the scene owns both
    red->SetBaseColor(FloatColor{0.9f, 0.1f, 0.1f, 1.0f});
    auto* blue = new MaterialX(*scene, "floor");
    blue->SetBaseColor(blueColour);
    Material* fallback = scene->FindMaterial("defaultMtl");
    ASSERT_NE(fallback, nullptr);

    putOnFloor(*fallback);
    const std::vector<float> plainFloor = render();
    putOnFloor(*red);
    const std::vector<float> redFloor = render();
    putOnFloor(*blue);
    const std::vector<float> blueFloor = render();
    ASSERT_FALSE(blueFloor.empty());
    ASSERT_NE(blueFloor, redFloor);
    ASSERT_NE(blueFloor, plainFloor);
    WritePng(OutputFolder() + "/tolbrane-floor-blue.png", blueFloor.data(), kWidth, kHeight);

    ASSERT_EQ(blue->SetName("ground"), 0);
    EXPECT_TRUE(render() == blueFloor) << "renamed: the item follows its material";
    delete blue;  // materials leave their scene by being destroyed
    const std::vector<float> removed = render();
    WritePng(OutputFolder() + "/tolbrane-floor-removed.png", removed.data(), kWidth, kHeight);
    EXPECT_TRUE(removed == plainFloor) << "removed: the floor shades as without a material";
    ASSERT_EQ(red->SetName("ground"), 0);
    EXPECT_TRUE(render() == redFloor) << "another material renamed to the item's name";
    delete red;
    auto* newBlue = new MaterialX(*scene, "ground");
    newBlue->SetBaseColor(blueColour);
    EXPECT_TRUE(render() == blueFloor) << "a material made under the item's name";
}

// The shader shades a run of a face's samples as it shades them one at a time, bit for
// bit, for as long as the face's kept values answer them: none before a sample of the face
// left them, and a run stops at the first sample whose footprint leaves the first tile of
// the texture, which the item maps apart.
TEST_F(TextScene, ARunOfSamplesShadesAsSamplesOneAtATime) {
    // Outside a frame, and within one, whose lights the shading takes in groups.
    for (const bool inFrame : {false, true}) {
        SCOPED_TRACE(inFrame ? "within a frame's lights" : "outside a frame");
        std::vector<LightX*> lights;
        for (int32_t i = 0; inFrame && i < scene->LightCount(); ++i) {
            LightX* light = scene->GetLight(i)->AsLightX();
            if (light == nullptr || !light->IsVisibleWithParents()) continue;
            light->UpdateLightDirection();
            light->BeginFrame();
            lights.push_back(light);
        }
        if (inFrame) scene->BeginFrameLights(lights);
        ShadeRunAgainstSamples();
        scene->EndFrameLights();
        for (LightX* light : lights) light->EndFrame();
    }
}

void TextScene::ShadeRunAgainstSamples() {
    DravSceneRenderer renderer;
    FragmentShader& shader = renderer.Shader();
    Object* object = floor;
    shader.PrepareObjects(&object, 1);
    constexpr int32_t kCount = 6;
    FragmentSample sample;
    sample.object = floor;
    sample.objectIndex = scene->IndexOfObject(floor->GetName());
    sample.element = 0;
    sample.front = true;
    sample.eye = {10.0, 400.0, 900.0};
    sample.reads = shader.SurfaceReads(*floor, 0, true);
    ASSERT_EQ(sample.reads, 0u) << "a plain floor reads nothing optional";
    Point3 positions[kCount], normals[kCount], toViewers[kCount];
    Point3 bottom[kCount + 1], top[kCount + 1];
    auto place = [&](double lastU) {
        for (int32_t k = 0; k <= kCount; ++k) {
            const double u = 0.3 + 0.01 * k;
            bottom[k] = {k == kCount - 2 ? lastU : u, 0.4, 0.0};
            top[k] = {k == kCount - 2 ? lastU : u, 0.41, 0.0};
            if (k == kCount) break;
            positions[k] = {-100.0 + 7.0 * k, -20.0, 15.0 * k};
            normals[k] = {0.0, 1.0, 0.0};
            NormalizePoint3Inline(toViewers[k], sample.eye - positions[k]);
        }
    };
    auto oneAtATime = [&](int32_t k) {
        FragmentSample one = sample;
        one.position = positions[k];
        one.normal = normals[k];
        one.toViewer = toViewers[k];
        one.cornerTexCoords[0] = bottom[k];
        one.cornerTexCoords[1] = top[k];
        one.cornerTexCoords[2] = top[k + 1];
        one.cornerTexCoords[3] = bottom[k + 1];
        return shader.Shade(one);
    };
    FloatColor run[kCount];
    place(0.5);
    EXPECT_EQ(shader.ShadeRun(sample, kCount, positions, normals, toViewers, bottom, top, run), 0)
        << "no sample of the face has left its values yet";
    (void)oneAtATime(0);
    struct Case {
        const char* name;
        double lastU;
        int32_t shaded;
    };
    // The sample before the last but one has that corner as its (n, n) corner.
    const Case kCases[] = {{"inside the first tile", 0.5, kCount}, {"a footprint past it", 1.25, kCount - 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        place(c.lastU);
        const int32_t shaded = shader.ShadeRun(sample, kCount, positions, normals, toViewers, bottom, top, run);
        EXPECT_EQ(shaded, c.shaded);
        for (int32_t k = 0; k < shaded; ++k) {
            const FloatColor expected = oneAtATime(k);
            EXPECT_GT(expected.alpha, 0.0f);
            EXPECT_EQ(std::memcmp(&run[k], &expected, sizeof expected), 0) << "sample " << k;
        }
    }
}

TEST_F(TextScene, FlatShading) {
    FlatShader shader;
    shader.colours[floor] = {0.85f, 0.85f, 0.85f, 1.0f};
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object != floor) shader.colours[object] = {0.95f, 0.7f, 0.15f, 1.0f};
    }
    TestImage image(kWidth, kHeight);
    RenderTarget target = image.Target();
    ASSERT_EQ(SoftwareRenderScene(target, *scene, state, shader, nullptr), 0);
    ASSERT_TRUE(WritePng(OutputFolder() + "/tolbrane-text.png", image.pixels.data(), kWidth, kHeight));
    EXPECT_GT(Covered(image.pixels.data()), kWidth * kHeight / 2);
}

TEST(MaterialRender, CubeMaterialAndFailures) {
    CubeScene fixture;
    auto* red = new MaterialX(fixture.scene, "red");  // the scene owns it
    red->SetBaseColor(FloatColor{0.9f, 0.05f, 0.05f, 1.0f});
    const MaterialStack stack = Object::MakeSingleMaterialStack(*red);
    for (int32_t part = 0; part < Object::kMaxMaterialParts; ++part) fixture.cube->SetMaterialStackAt(part, &stack, true);
    fixture.cube->SyncMaterialStacks();

    DravSceneRenderer renderer;
    ViewRenderState state = fixture.State(160, 120, 2);
    std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(fixture.scene, state);
    ASSERT_NE(image, nullptr);
    WritePng(OutputFolder() + "/cube-material.png", reinterpret_cast<const float*>(image->PixelData()), 160, 120);
    // The cube's top is red; the ground, which has no material, is the fallback grey.
    const FloatColor top = image->GetPixel(80, 41);
    EXPECT_GT(top.red, 0.3f);
    EXPECT_GT(top.red, 4.0f * top.green) << top.red << " " << top.green;
    const FloatColor ground = image->GetPixel(20, 100);
    EXPECT_EQ(ground.red, 0.5f);
    EXPECT_EQ(ground.alpha, 1.0f);

    struct Case {
        const char* name;
        double width;
        double height;
    };
    const Case failures[] = {{"zero-size image", 0, 120}, {"negative size", -5, -5}, {"NaN size", std::nan(""), 10}};
    for (const Case& c : failures) {
        SCOPED_TRACE(c.name);
        ViewRenderState bad = fixture.State(160, 120, 2);
        bad.viewportWidth = c.width;
        bad.viewportHeight = c.height;
        EXPECT_EQ(renderer.RenderSceneToImage(fixture.scene, bad), nullptr);
    }
    // A draft render goes through OpenGL and shades the cube's material there too.
    ViewRenderState draft = fixture.State(160, 120, 1);
    draft.isFinal = false;
    draft.renderMode = 2;
    std::unique_ptr<ImageBuffer> drafted = renderer.RenderSceneToImage(fixture.scene, draft);
    ASSERT_NE(drafted, nullptr);
    EXPECT_EQ(draft.renderMode, 2);
    EXPECT_GT(drafted->GetPixel(80, 41).red, 4.0f * drafted->GetPixel(80, 41).green);
    // A final render always takes the software renderer.
    draft.isFinal = true;
    EXPECT_NE(renderer.RenderSceneToImage(fixture.scene, draft), nullptr);
    EXPECT_EQ(draft.renderMode, 1);
}

// The swatch preview scene as a material thumbnail renders it: a mirror ball inside the
// environment sphere, whose preview grid (white lines on grey) the ball mirrors; without
// the environment's material the ball mirrors nothing and stays nearly black.
TEST(MaterialRender, SwatchPreviewBallMirrorsTheEnvironmentGrid) {
    std::unique_ptr<SceneX> preview = NewMaterialPreviewScene("renderBalls", nullptr, true);
    auto* ball = preview->FindMaterial<MaterialX>("ballMtl");
    ASSERT_NE(ball, nullptr);
    ball->SetBaseColor(FloatColor{0.05f, 0.05f, 0.05f, 1.0f});
    ball->SetReflectivityAmount(1.0);
    ball->ReflectivityChannel(true)->raytraceAmount = 1.0;
    ball->BuildReflectionRays(4);
    constexpr int32_t kSize = 120;
    ViewRenderState state;
    DravSceneRenderer::PrepareThumbnailState(state, kSize, kSize);
    const std::unique_ptr<ImageBuffer> image = RenderThumbnailScene(*preview, state);
    ASSERT_NE(image, nullptr);
    WritePng(OutputFolder() + "/swatch-preview-mirror.png", reinterpret_cast<const float*>(image->PixelData()), kSize,
             kSize);
    // Over the ball's inner disc: the grid's lines are bright, its fill a mid grey.
    int32_t lines = 0, fill = 0, inside = 0;
    for (int32_t y = 0; y < kSize; ++y) {
        for (int32_t x = 0; x < kSize; ++x) {
            const double dx = x + 0.5 - kSize / 2.0, dy = y + 0.5 - kSize / 2.0;
            if (dx * dx + dy * dy > 0.35 * kSize * 0.35 * kSize) continue;
            ++inside;
            const FloatColor c = image->GetPixel(x, y);
            const float luminance = (c.red + c.green + c.blue) / 3.0f;
            lines += luminance > 0.5f;
            fill += luminance > 0.15f && luminance <= 0.5f;
        }
    }
    EXPECT_GT(lines, inside / 50) << "of " << inside;
    EXPECT_GT(fill, inside / 10) << "of " << inside;
}
