// What a bend adds to every move of scene time: the guide lines of the views, for
// "Hello" under one bend track (about 200 guide segments), and a final frame laid over
// a background picture of another size (area-sampled per pixel).
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/DravSceneRenderer.h"
#include "render/TileRenderer.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "materials/ImageMap.h"
#include "render/ImageBuffer.h"
#include "scene/SceneX.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// An application made current, with its working scene.
struct CurrentApp {
    // The application is initialised before it is made current, and the scene basics are set up
    // only after that.
    CurrentApp() {
        app.Initialise(false);
        SetCurrentApp(&app);
        app.GetSceneManager()->EnsureSceneBasics();
    }
    // The body runs before the member is destroyed, so the current pointer is cleared while the
    // application still exists and never dangles.
    ~CurrentApp() { SetCurrentApp(nullptr); }
    TolbraneApp app;
};

void BM_WarpGuides(benchmark::State& state) {
    CurrentApp current;
    TolbraneApp& app = current.app;
    DravSceneManager& manager = *app.GetSceneManager();
    DravTrackManager& tracks = *app.GetTrackManager();
    app.GetObjectManager()->MakeTextObjects("Hello", "DejaVu Sans", 72.0);
    tracks.NewTrack("Bend", {}, DravTrackManager::kWarpTrack, true, false, true, false, 0, true);
    // The new track is looked up as the last one, which relies on NewTrack having appended it.
    AnimTrack* bend = tracks.GetTrack(tracks.TrackCount() - 1);
    WarpInstance warp;
    warp.axis = WarpInstance::kAxisY;
    warp.amount = 90.0;
    bend->GetSegment(0)->SetWarpInstance(warp);
    // Evaluates the scene once with the warp in place, before the clock starts, so the loop
    // measures only the building of the guides at that same frame.
    tracks.GoToFrame(1, true, false, true);
    for (auto _ : state) {
        tracks.BuildWarpGuides(1);
        benchmark::DoNotOptimize(manager.GetRenderer().state.warpGuides.Count());
    }
    // Colours are stored per end point, two to a guide segment, so 400 colours count as 200 items.
    // The count is read after the loop and stands for every iteration.
    state.SetItemsProcessed(int64_t(state.iterations()) * manager.GetRenderer().state.warpGuideColors.Count() / 2);
}
BENCHMARK(BM_WarpGuides)->Unit(benchmark::kMicrosecond);

void BM_CompositeOverBackgroundPicture(benchmark::State& state) {
    CurrentApp current;
    DravSceneManager& manager = *current.app.GetSceneManager();
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-bench-background.png").string();
    {
        // Half the target's width and height, so one picture pixel covers four target pixels. The
        // block frees the buffer once the file is written, and a result other than 0 from the save
        // ends the benchmark with an error.
        ImageBuffer picture(320, 180, kPixelFloat);
        picture.Fill(FloatColor{0.2f, 0.5f, 0.3f, 1.0f});
        if (picture.SaveToFile(path.c_str(), false) != 0) return state.SkipWithError("the picture could not be written");
    }
    auto* map = new ImageMap(*manager.GetScene(), DravSceneManager::kBackgroundMapName);  // the scene owns it
    map->SetImagePath(path.c_str());
    ViewRenderState renderState;
    renderState.useBackgroundMedia = true;
    // The reference assigned here is given back by the Release after the loop, while the scene
    // that owns the map is still alive.
    renderState.backgroundImageMap.Assign(map->GetNameRef());
    constexpr int32_t kWidth = 640, kHeight = 360;
    // Four floats per pixel, 921,600 in all. The render target only borrows this memory, so the
    // vector must outlive the loop and keep its size.
    std::vector<float> pixels(size_t(kWidth) * kHeight * 4, 0.0f);
    for (auto _ : state) {
        RenderTarget target;
        target.pixels = pixels.data();
        target.width = kWidth;
        target.height = kHeight;
        DravSceneRenderer::CompositeOverBackground(target, renderState);
        benchmark::DoNotOptimize(pixels.data());
    }
    // Items are target pixels, 230,400 per iteration. The cast comes first so that the whole
    // product is computed in 64 bits.
    state.SetItemsProcessed(int64_t(state.iterations()) * kWidth * kHeight);
    renderState.backgroundImageMap.Release();
    std::filesystem::remove(path);
}
BENCHMARK(BM_CompositeOverBackgroundPicture)->Unit(benchmark::kMillisecond);

}  // namespace
