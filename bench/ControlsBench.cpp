// The toolkit's controls: a redraw of the control gallery (one of every control) and a
// value slider dragged through 100 steps with scripted mouse input.

#include "../tests/toolkit/controls/ControlGallery.h"

#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvControl.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

// Drains the thread's message queue without blocking: PeekMessageA returns false once nothing is
// queued, so messages posted by the handlers themselves are dispatched in the same call.
void PumpAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

void BM_ControlGalleryRedraw(benchmark::State& state) {
    ResetWindowSystem();
    {
        // The inner scope destroys the gallery, then its parent window, before the closing
        // ResetWindowSystem runs.
        qvTabbedWindow top(qvRect(0, 0, 960, 600), nullptr, "Gallery", true, true);
        top.Create();
        tolbtest::ControlGallery gallery(&top);
        PumpAll();
        for (auto _ : state) {
            // Marked again on each pass, so that every iteration asks for a redraw of the whole
            // tree and not just the first.
            top.MarkWindowTreeDirty();
            top.RedrawDirty(true);
            PumpAll();
        }
    }
    ResetWindowSystem();
}
BENCHMARK(BM_ControlGalleryRedraw)->Unit(benchmark::kMillisecond);

void BM_SliderDragHundredSteps(benchmark::State& state) {
    ResetWindowSystem();
    {
        qvTabbedWindow top(qvRect(0, 0, 640, 100), nullptr, "Slider", true, true);
        top.Create();
        qvSlider slider("Intensity", qvRect(10, 10, 630, 40), &top, 1, {.minimum = 0, .maximum = 1000, .value = 0});
        PumpAll();
        POINT origin{0, 0};
        // Turns the slider's client origin into screen coordinates, the base for every mouse
        // position below.
        ClientToScreen(slider.GetNativeHandle(), &origin);
        for (auto _ : state) {
            SimulateMouse(MouseAction::LeftDown, origin.x + 80, origin.y + 20);
            for (int step = 0; step < 100; ++step) {
                // Moves run from x offset 80 (step 0) to 575 (step 99); the release follows at
                // 580. Pumping and redrawing inside the loop handles each move separately.
                SimulateMouse(MouseAction::Move, origin.x + 80 + step * 5, origin.y + 20);
                PumpAll();
                top.RedrawDirty(false);
                PumpAll();
            }
            SimulateMouse(MouseAction::LeftUp, origin.x + 580, origin.y + 20);
            PumpAll();
            // Puts 1000 ticks of the headless clock between one drag and the next, whose press
            // lands on the same point.
            DefaultHeadlessUIServices().AdvanceTickCount(1000);
        }
        benchmark::DoNotOptimize(slider.GetValue());
    }
    ResetWindowSystem();
}
BENCHMARK(BM_SliderDragHundredSteps)->Unit(benchmark::kMillisecond);

}  // namespace
