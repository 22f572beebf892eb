// The Set-Up Window of an instance holding a 20-letter text: the host's dialog command
// builds the frame, its panels and menus, shows it, paints it whole once and leaves with
// OK (the scene backup and the settings file included).
#include "SetupWindowSession.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravFrameWindow.h"
#include "toolkit/qvEvent.h"

#include "platform/StandInHost.h"
#include "platform/win/WindowPresentation.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_SetupWindowOpenPaintOk(benchmark::State& state) {
    StandInHost host;
    if (!benchsupport::OpenProjectOnHost(host, benchsupport::TwentyLetters(), state)) return;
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
