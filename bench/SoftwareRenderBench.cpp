// The software renderer on a frame of 20 bevelled letters (DejaVu Sans, default style) with
// two shadow-casting lights: 1920 × 1080 at anti-alias level 3 and 1280 × 720 at level 1,
// and the 720p frame's shadow passes alone; next to it the OpenGL draft frame of the same
// scene (Mesa's llvmpipe, anti-aliased by multisampling; LP_NUM_THREADS sets its threads).
// Items are output pixels.

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/ShadowImages.h"
#include "render/SoftwareRenderer.h"
#include "render/TileRenderer.h"

#include "managers/DravObjectManager.h"
#include "objects/ObjectP.h"
#include "scene/CameraX.h"
#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

struct LetterScene {
    LetterScene() {
        ShadowSettings().renderShadows = true;
        scene = NewDefaultScene("bench", true);  // the default style with its bevel
        manager.SetScene(scene.get());
        Object* text = manager.MakeTextObjects("Tolbrane renders 3D.", "DejaVu Sans", 72.0);
        const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
        ObjectP* floor = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
        floor->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        // Two shadow-casting lights.
        int32_t shadowing = 0;
        for (int32_t i = 0; i < scene->LightCount(); ++i) {
            auto* light = dynamic_cast<LightX*>(scene->GetLight(i));
            if (light == nullptr || light->GetLightType() != LightType::Directional || !light->IsVisibleWithParents()) continue;
            light->SetCastsShadow(shadowing < 2);
            shadowing += 1;
        }
        CameraX* camera = scene->FindCamera("dflt_cam");
        const Point3 centre{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0};
        const double span = box.maxX - box.minX;
        camera->SetMode(CameraMode::LookAt);
        camera->SetTarget(centre);
        camera->SetEye(centre + Point3{-0.25 * span, 0.5 * span, 1.15 * span});
    }
    ~LetterScene() {
        manager.SetScene(nullptr);
        ShadowSettings() = LightShadowSettings{};
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager manager;
};

void BM_SoftwareRenderFrame(benchmark::State& state) {
    LetterScene letters;
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    DravSceneRenderer renderer;
    ViewRenderState view;
    view.isFinal = true;
    view.viewportWidth = view.outputWidth = width;
    view.viewportHeight = view.outputHeight = height;
    view.fitFrameAspect = true;
    view.antiAliasLevel = static_cast<int32_t>(state.range(2));
    view.renderShadows = true;
    std::vector<float> pixels(static_cast<size_t>(width) * height * 4u);
    RenderTarget target;
    target.pixels = pixels.data();
    target.width = width;
    target.height = height;
    // The first frame builds the letters' meshes, their ray tree and the shader's tables:
    // timed apart, so that the iterations time the steady frames of an animation (a frame
    // of a second or more gets few iterations, and one first frame among them moves the
    // median).
    {
        const auto start = std::chrono::steady_clock::now();
        if (SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr) != 0) {
            state.SkipWithError("the software render failed");
            return;
        }
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        state.counters["first_frame_ms"] = took.count();
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(SoftwareRenderScene(target, *letters.scene, view, renderer.Shader(), nullptr));
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_SoftwareRenderFrame)->Args({1920, 1080, 3})->Args({1280, 720, 1})->Unit(benchmark::kMillisecond);

// The shadow passes of that frame alone: the two lights' 1024 × 1024 depth images of what
// the 1280 × 720 view sees, with their summaries. Items are shadow-image pixels.
void BM_SoftwareShadowPasses(benchmark::State& state) {
    LetterScene letters;
    DravSceneRenderer renderer;
    ViewRenderState view;
    view.isFinal = true;
    view.viewportWidth = view.outputWidth = 1280;
    view.viewportHeight = view.outputHeight = 720;
    view.fitFrameAspect = true;
    view.renderShadows = true;
    Camera* camera = FindRenderCamera(*letters.scene, view);
    if (camera == nullptr || PrepareVisibleObjects(*letters.scene, view, false, renderer.Shader()) != 0) {
        state.SkipWithError("the scene did not prepare");
        return;
    }
    std::vector<LightX*> lights;
    for (int32_t i = 0; i < letters.scene->LightCount(); ++i) {
        auto* light = dynamic_cast<LightX*>(letters.scene->GetLight(i));
        if (light == nullptr || !light->IsVisibleWithParents() || !light->CastsShadow()) continue;
        light->UpdateLightDirection();
        lights.push_back(light);
    }
    int64_t pixels = 0;
    for (auto _ : state) {
        for (LightX* light : lights) {
            bool aborted = false;
            const std::unique_ptr<ShadowMap> map =
                RenderLightShadowImage(*letters.scene, *light, view, renderer.Shader(), aborted, camera);
            if (map == nullptr || aborted) {
                state.SkipWithError("the light's shadow map did not render");
                return;
            }
            benchmark::DoNotOptimize(map->PixelAt(0, 0));
            pixels += int64_t(map->GetWidth()) * map->GetHeight();
        }
    }
    state.SetItemsProcessed(pixels);
}
BENCHMARK(BM_SoftwareShadowPasses)->Unit(benchmark::kMillisecond);

void BM_GLDraftFrame(benchmark::State& state) {
    LetterScene letters;
    const int32_t width = static_cast<int32_t>(state.range(0));
    const int32_t height = static_cast<int32_t>(state.range(1));
    DravSceneRenderer renderer;
    ViewRenderState view;
    DravSceneRenderer::PrepareDraftRenderState(view, width, height, 1.0);
    view.renderMode = 2;
    view.cameraName.AssignCString("dflt_cam");
    view.outputWidth = width;
    view.outputHeight = height;
    view.fitFrameAspect = true;
    view.antiAliasLevel = static_cast<int32_t>(state.range(2));
    view.renderShadows = true;
    view.unpremultiplyResult = false;
    // The first frame makes the context, targets and program: timed apart, so that the
    // iterations time the steady frames of a view or an animation.
    {
        ViewRenderState frame = view;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<ImageBuffer> first = renderer.RenderSceneToImage(*letters.scene, frame);
        const std::chrono::duration<double, std::milli> took = std::chrono::steady_clock::now() - start;
        if (first == nullptr) {
            state.SkipWithError("the OpenGL render failed");
            return;
        }
        state.counters["first_frame_ms"] = took.count();
    }
    for (auto _ : state) {
        ViewRenderState frame = view;
        std::unique_ptr<ImageBuffer> image = renderer.RenderSceneToImage(*letters.scene, frame);
        if (image == nullptr) {
            state.SkipWithError("the OpenGL render failed");
            break;
        }
        benchmark::DoNotOptimize(image->PixelData());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * width * height);
}
BENCHMARK(BM_GLDraftFrame)->Args({1920, 1080, 3})->Args({1920, 1080, 1})->Args({1280, 720, 1})->Unit(benchmark::kMillisecond);

}  // namespace
