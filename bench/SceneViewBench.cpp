// The interactive scene view: one redraw of a 1280 × 720 OpenGL view of 20 bevelled letters
// with the selection box, floor grid and light glyphs, alone and standing on a floor (on
// Mesa's llvmpipe here; 30 frames a second is the goal), and a click pick in a view of 500
// letters. The software renderer's
// draft frame of the same view (SoftwareRenderBench has more) is the reference below it.

#include "ui/views/DravSceneView.h"

#include "managers/DravObjectManager.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowInput.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

std::string Letters(size_t count) {
    const std::string words = "Tolbrane bevelled letters fly in ";
    std::string text;
    while (text.size() < count) text += words;
    text.resize(count);
    return text;
}

/// A scene of text seen through a camera that frames it, and a view on that camera.
struct ViewBenchScene {
    ViewBenchScene(size_t letters, int32_t width, int32_t height, bool floor = false) {
        ResetWindowSystem();
        scene = NewDefaultScene("bench", true);
        objects.SetScene(scene.get());
        text = objects.MakeTextObjects(Letters(letters).c_str(), "DejaVu Sans", 72.0);
        if (text != nullptr && floor) {
            // A floor under the letters, past the view's edges, as a scene set on one is seen.
            const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModeRender, false);
            ObjectP* ground = CreateFloorPrimitive(*scene, "Floor", 3000, 3000, 0);
            ground->GetLocalTransform().SetTranslate({0, box.minY - 0.5, 0});
        }
        camera = scene->FindCamera<Camera>("dflt_cam");
        if (camera == nullptr) camera = scene->GetCamera<Camera>(0);
        if (text != nullptr && camera != nullptr) {
            std::vector<DAGNode*> nodes{text};
            camera->FrameObjects(nodes, 0.1, true, false);
            scene->MakePrimarySelection(text);
        }
        top = std::make_unique<qvTabbedWindow>(qvRect(0, 0, width, height), nullptr, "bench", true, true);
        top->Create();
        view = std::make_unique<DravSceneView>(qvRect(0, 0, width, height), top.get(), 1,
                                               camera != nullptr ? camera->GetName() : "", true);
        view->SetCameraByName(scene.get(), camera != nullptr ? camera->GetName() : "");
        ViewRenderState& state = view->GetRenderState();
        state.showEditAids = state.showFloorGrid = state.showLightIcons = state.showSelection = true;
        state.outputWidth = width;
        state.outputHeight = height;
    }
    ~ViewBenchScene() {
        view.reset();
        top.reset();
        objects.SetScene(nullptr);
        ResetWindowSystem();
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    Object* text = nullptr;
    Camera* camera = nullptr;
    std::unique_ptr<qvTabbedWindow> top;
    std::unique_ptr<DravSceneView> view;
};

// Arg: 1 with the floor.
void BM_SceneViewRedraw(benchmark::State& state) {
    ViewBenchScene bench(20, 1280, 720, state.range(0) != 0);
    qvEvent paint;
    bench.view->Draw(paint);  // the first paint builds the display geometry
    for (auto _ : state) {
        bench.view->Draw(paint);
        benchmark::DoNotOptimize(bench.view->DrawCount());
    }
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SceneViewRedraw)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneViewSoftwareDraft(benchmark::State& state) {
    ViewBenchScene bench(20, 1280, 720);
    DravSceneRenderer renderer;
    ViewRenderState soft = bench.view->GetRenderState();
    DravSceneRenderer::PrepareDraftRenderState(soft, 1280, 720, 1.0);
    soft.renderMode = 1;
    soft.antiAliasLevel = 1;
    soft.renderShadows = false;
    for (auto _ : state) benchmark::DoNotOptimize(renderer.RenderSceneToImage(*bench.scene, soft));
}
BENCHMARK(BM_SceneViewSoftwareDraft)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SceneViewPick(benchmark::State& state) {
    ViewBenchScene bench(500, 800, 600);
    SceneViewController& controller = bench.view->GetController();
    benchmark::DoNotOptimize(controller.PickAt(400, 300));  // the first pick builds the ray trees
    int32_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(controller.PickAt(100 + (i * 37) % 600, 150 + (i * 53) % 300));
        ++i;
    }
}
BENCHMARK(BM_SceneViewPick)->Unit(benchmark::kMicrosecond);

}  // namespace
