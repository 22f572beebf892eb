// The timeline strip: a full redraw of 50 tracks of 10 segments each (rows, segment bars
// with their descriptions, the ruler).

#include "../tests/ui/TimelineWorld.h"

#include "platform/win/WindowInput.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void BM_TimelineRedrawFiftyTracks(benchmark::State& state) {
    ResetWindowSystem();
    {
        // Ten segments a track: poses of 20 frames with transitions of 10 between them.
        std::string spans;
        for (int i = 0; i < 10; ++i) {
            const int start = i * 30;
            spans += (i % 2 == 0 ? "P" : "T") + std::to_string(start) + "-" + std::to_string(start + 29) + " ";
        }
        tolbtest::TimelineWorld world(std::vector<std::string>(50, spans), false, qvRect(0, 0, 1000, 1060));
        world.tracks.SetFrameEnd(300);
        world.tracks.SetVisibleFrameEnd(300);
        world.tracks.SyncTimelineRange(nullptr);
        for (int r = 0; r < 50; ++r)
            for (int i = 0; i < 10; ++i) world.Segment(r, i).SetDescription("Segment description");
        PumpMessages();
        for (auto _ : state) {
            world.window->MarkWindowTreeDirty();
            world.window->RedrawDirty(true);
            PumpMessages();
        }
    }
    ResetWindowSystem();
}
BENCHMARK(BM_TimelineRedrawFiftyTracks)->Unit(benchmark::kMillisecond);

}  // namespace
