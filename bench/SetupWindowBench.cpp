// The Set-Up Window of an instance holding a 20-letter text: the host's dialog command
// builds the frame, its panels and menus, shows it, paints it whole once and leaves with
// OK (the scene backup and the settings file included).
#include "RenderJob.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravFrameWindow.h"
#include "host/EffectMain.h"
#include "toolkit/qvEvent.h"

#include "platform/StandInHost.h"
#include "platform/win/WindowPresentation.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_SetupWindowOpenPaintOk(benchmark::State& state) {
    StandInHost host;
    host.UseEntry(&EffectMain);
    host.SetLayerSize(640, 360);
    host.SetTiming(1, 30, 30);
    RenderJob job;
    job.text = "ABCDEFGHIJKLMNOPQRST";  // 20 letters
    std::string project;
    std::string error;
    if (host.GlobalSetup() != kHostErrNone || host.ParamsSetup() != kHostErrNone ||
        !BuildProjectText(job, project, error)) {
        state.SkipWithError(error.empty() ? "the effect did not set up" : error.c_str());
        return;
    }
    host.SetSequenceBytes(FlatRecordOfProject(project));
    if (host.SequenceResetup() != kHostErrNone) {
        state.SkipWithError("the project was not read");
        return;
    }
    int64_t paintedPixels = 0;
    for (auto _ : state) {
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            std::vector<uint32_t> pixels;
            int width = 0;
            int height = 0;
            if (CaptureWindowPixels(frame.GetNativeHandle(), pixels, width, height)) paintedPixels += width * height;
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        host.DoDialog();
    }
    state.counters["pixels"] = double(paintedPixels) / double(state.iterations());
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_SetupWindowOpenPaintOk)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

}  // namespace
