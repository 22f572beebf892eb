// The Set-Up Window of an instance holding a 20-letter text: the host's dialog command
// builds the frame, its panels and menus, shows it, paints it whole once and leaves with
// OK (the scene backup and the settings file included); inside one open window, bringing a
// tab to the front and back to the 3D Preview with everything painted, and one step of a
// camera drag in a 1280 × 720 view with the view drawn again (30 steps a second on one core
// of llvmpipe is the goal).
#include "SetupWindowSession.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/StandInHost.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

Drav3DPanel* ThreeDPanel() { return dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1)); }

// What the message loop does until nothing waits: messages, the idle redraw, the paints.
void RunLoopUntilIdle() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        DispatchMessageA(&m);
        RedrawAllDirtyWindowsAndFocus();
    }
    RedrawAllDirtyWindowsAndFocus();
}

int32_t ViewDraws(const Drav3DPanel& panel) {
    int32_t draws = 0;
    for (int32_t i = 0; i < panel.MultiView()->ViewCount(); ++i) draws += panel.View(i)->DrawCount();
    return draws;
}

void BM_SetupWindowOpenPaintOk(benchmark::State& state) {
    StandInHost host;
    if (!benchsupport::OpenProjectOnHost(host, benchsupport::TwentyLetters(), state)) return;
    int64_t paintedPixels = 0, drawnViews = 0;
    for (auto _ : state) {
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            std::vector<uint32_t> pixels;
            int width = 0;
            int height = 0;
            if (CaptureWindowPixels(frame.GetNativeHandle(), pixels, width, height)) paintedPixels += width * height;
            if (const Drav3DPanel* panel = ThreeDPanel())
                for (int32_t i = 0; i < panel->MultiView()->ViewCount(); ++i) drawnViews += panel->View(i)->DrawCount() > 0;
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        host.DoDialog();
    }
    state.counters["pixels"] = double(paintedPixels) / double(state.iterations());
    // Four when the window opens on the 3D Preview with its views drawn.
    state.counters["drawnViews"] = double(drawnViews) / double(state.iterations());
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_SetupWindowOpenPaintOk)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();

// One iteration: the Object List to the front, painted, then the 3D Preview with its four
// views drawn again.
void BM_SetupWindowTabSwitch(benchmark::State& state) {
    StandInHost host;
    if (!benchsupport::OpenProjectOnHost(host, benchsupport::TwentyLetters(), state)) return;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        RunLoopUntilIdle();
        for (auto _ : state) {
            frames.ShowPanel(15);
            RunLoopUntilIdle();
            frames.ShowPanel(1);
            RunLoopUntilIdle();
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    host.DoDialog();
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_SetupWindowTabSwitch)->Unit(benchmark::kMillisecond)->UseRealTime();

// A tumble drag in the 3D Preview laid out as one 1280 × 720 view: each iteration moves
// the pointer by a few pixels, as a person's drag delivers moves, and runs the loop until
// the view has drawn the new camera.
void BM_SetupWindowViewDrag(benchmark::State& state) {
    StandInHost host;
    if (!benchsupport::OpenProjectOnHost(host, benchsupport::TwentyLetters(), state)) return;
    int32_t width = 0, height = 0, draws = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Drav3DPanel* panel = ThreeDPanel();
        if (panel == nullptr) {
            state.SkipWithError("no 3D panel");
            return;
        }
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        // The window grows until its one view is 1280 × 720.
        for (int attempt = 0; attempt < 3; ++attempt) {
            RunLoopUntilIdle();
            qvRect bounds;
            panel->View(0)->GetLocalBounds(bounds);
            RECT outer;
            GetWindowRect(frame.GetNativeHandle(), &outer);
            MoveWindow(frame.GetNativeHandle(), 0, 0, (outer.right - outer.left) + 1280 - bounds.GetWidth(),
                       (outer.bottom - outer.top) + 720 - bounds.GetHeight(), TRUE);
        }
        RunLoopUntilIdle();
        qvRect bounds;
        panel->View(0)->GetLocalBounds(bounds);
        width = bounds.GetWidth();
        height = bounds.GetHeight();
        POINT centre{width / 2, height / 2};
        ClientToScreen(panel->View(0)->GetNativeHandle(), &centre);
        SimulateMouse(MouseAction::Move, centre.x, centre.y);
        SimulateMouse(MouseAction::LeftDown, centre.x, centre.y);
        RunLoopUntilIdle();
        const int32_t before = ViewDraws(*panel);
        int step = 0;
        for (auto _ : state) {
            ++step;
            SimulateMouse(MouseAction::Move, centre.x + (step % 40) * 4, centre.y + (step % 40) * 2);
            RunLoopUntilIdle();
        }
        draws = ViewDraws(*panel) - before;
        SimulateMouse(MouseAction::LeftUp, centre.x, centre.y);
        RunLoopUntilIdle();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    host.DoDialog();
    state.counters["viewWidth"] = width;
    state.counters["viewHeight"] = height;
    // One draw per step: every move is seen.
    state.counters["drawsPerStep"] = double(draws) / double(std::max<int64_t>(1, state.iterations()));
    state.counters["fps"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    host.SequenceSetdown();
    host.GlobalSetdown();
}
BENCHMARK(BM_SetupWindowViewDrag)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
