// Frames through the effect module as a host renders them: one 1280×720 frame of 3D text
// (the stand-in host's smart render, the effect's output copy included), and the render
// command's whole job of a few frames written as PNG files.
#include "RenderJob.h"

#include "platform/StandInHost.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include <malloc.h>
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

// A field of /proc/self/status in kilobytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
double StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(field) + ":";
    while (std::getline(status, line))
        if (line.compare(0, key.size(), key) == 0) return std::strtod(line.c_str() + key.size(), nullptr);
    return 0.0;
}

// Starts the process's peak resident size over from its present size, so that one run's
// peak is measured apart from the runs before it; false where the system cannot.
bool ResetPeakMemory() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
    clear.flush();
    return bool(clear);
}

// A text of lines of words holding exactly `letters` letters: spaces and line breaks, which
// make no letter, come on top.
std::string TextOfLetters(int64_t letters) {
    const std::string words = "The quick brown fox jumps over the lazy dog while five wizards box. ";
    std::string text;
    int64_t made = 0;
    while (made < letters) {
        if (!text.empty()) text += '\n';
        for (char c : words) {
            if (made == letters) break;
            text += c;
            made += c != ' ';
        }
    }
    return text;
}

// A long text from the typed characters to its first frame: the scene made (layout, fonts,
// one extruded object per letter), handed to the effect, which reads it and renders one
// 1280x720 frame (at 640x360 the letters of 5,000 would be too small to read). The argument and the items are letters (spaces and line breaks are not
// counted). The counters give the run's peak memory and what it took above the memory the
// process held before, per letter: the second should stay the same from 500 to 5,000
// letters, as memory grows in proportion to the letters.
void BM_TextToFirstFrame(benchmark::State& state) {
    RenderJob job = BenchJob();
    job.width = 1280;
    job.height = 720;
    job.orbitDegrees = 0;
    job.text = TextOfLetters(state.range(0));
    std::string error;
    // What the runs before freed goes back to the system first, or this run would reuse it
    // unseen.
    malloc_trim(0);
    const bool peakReset = ResetPeakMemory();
    const double residentBefore = StatusKilobytes("VmRSS");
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
    const double peak = peakReset ? StatusKilobytes("VmHWM") : double(usage.ru_maxrss);
    state.counters["peak MB"] = peak / 1024.0;
    if (peakReset)
        state.counters["KB per letter"] = std::max(0.0, peak - residentBefore) / double(state.range(0));
}
BENCHMARK(BM_TextToFirstFrame)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

}  // namespace
