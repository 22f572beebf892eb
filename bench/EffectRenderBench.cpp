// Frames through the effect module as a host renders them: one 1280×720 frame of 3D text
// (the stand-in host's smart render, the effect's output copy included), and the render
// command's whole job of a few frames written as PNG files.
#include "RenderJob.h"

#include "platform/StandInHost.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include <sys/resource.h>

namespace {

RenderJob BenchJob() {
    RenderJob job;
    job.modulePath = TOLB_EFFECT_MODULE;
    job.text = "Tolbrane";
    job.width = 1280;
    job.height = 720;
    job.orbitDegrees = 60;
    job.outputFolder = (std::filesystem::temp_directory_path() / "tolbrane-bench-frames").string();
    return job;
}

// Frames per second of the effect's render at 1280×720: an instance set up once renders
// four frames of a camera move; the counter takes the frames' own times (render and
// output copy), the iteration time includes the set-up.
void BM_EffectRender1280x720(benchmark::State& state) {
    RenderJob job = BenchJob();
    job.lastFrame = 3;
    std::string error;
    double frameSeconds = 0;
    int64_t frames = 0;
    for (auto _ : state) {
        StandInHost host;
        if (!host.LoadModule(job.modulePath, error) ||
            !RunRenderJobOnHost(host, job, false,
                                [&](int32_t, int32_t, int32_t, double seconds) {
                                    frameSeconds += seconds;
                                    ++frames;
                                },
                                error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["frames/s"] = frameSeconds > 0 ? double(frames) / frameSeconds : 0.0;
}
BENCHMARK(BM_EffectRender1280x720)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The render command's job: scene made, effect set up, four 1280×720 frames rendered and
// written as PNG files.
void BM_RenderCommandJob(benchmark::State& state) {
    RenderJob job = BenchJob();
    job.lastFrame = 3;
    std::string error;
    for (auto _ : state) {
        if (!RunRenderJob(job, nullptr, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.counters["frames/s"] =
        benchmark::Counter(double(state.iterations()) * (job.lastFrame + 1), benchmark::Counter::kIsRate);
    std::error_code ignored;
    std::filesystem::remove_all(job.outputFolder, ignored);
}
BENCHMARK(BM_RenderCommandJob)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

// A long text from the typed characters to its first frame: the scene made (layout, fonts,
// one extruded object per letter), handed to the effect, which reads it and renders one
// 640x360 frame. Items are letters; the counter gives the process's peak memory, which
// should grow in proportion to the letters.
void BM_TextToFirstFrame(benchmark::State& state) {
    RenderJob job = BenchJob();
    job.width = 640;
    job.height = 360;
    job.orbitDegrees = 0;
    job.text.clear();
    const std::string words = "The quick brown fox jumps over the lazy dog while five wizards box. ";
    for (int64_t line = 0; int64_t(job.text.size()) < state.range(0); ++line) {
        if (line > 0) job.text += '\n';
        job.text += words;
    }
    job.text.resize(size_t(state.range(0)));
    std::string error;
    for (auto _ : state) {
        StandInHost host;
        if (!host.LoadModule(job.modulePath, error) || !RunRenderJobOnHost(host, job, false, nullptr, error)) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["peak MB"] = double(usage.ru_maxrss) / 1024.0;
}
BENCHMARK(BM_TextToFirstFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
