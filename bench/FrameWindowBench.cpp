// The docked frame window redrawn whole with 200 controls in its panels, and a control's
// text label drawn and measured through the toolkit's devices (the platform's own text
// calls, in GdiTextBench, are the reference below them).

#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvFrameTree.h"
#include "toolkit/qvFrameWindow.h"
#include "toolkit/qvPanel.h"

#include "../tools/frame_window/SideBySideLayout.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

namespace {

constexpr const char* kLabel = "Bevel Depth: 12.5%";

// A labelled control drawn as the toolkit's controls draw: off screen, then copied.
class LabelControl : public qvControl {
public:
    LabelControl(const qvRect& rect, qvWindow* parent, const char* text, int32_t id)
        : qvControl(rect, parent, text, id) {
        Create();
    }
    // Draws background, outline and title into the offscreen device, then copies the result
    // across. CopyTo must stay last, since nothing drawn into the offscreen device after it
    // reaches the paint device.
    bool Draw(qvEvent&) override {
        qvPaintDevice paint(this);
        qvOffscreenDevice device(this);
        qvRect local;
        GetLocalBounds(local);
        device.FillRect(local, qvBrush(0xD000, 0xD000, 0xD000));
        device.DrawRectOutline(local);
        qvFont font(0);
        font.Select(device);
        device.DrawText(GetTitle(), qvRect(4, 2, local.right - 4, local.bottom), 0);
        device.CopyTo(paint);
        return false;
    }
};

class ControlsContent : public qvPanelChild {
public:
    ControlsContent(qvWindow* panel, int32_t count, int32_t firstId)
        : qvPanelChild(qvRect(0, 0, 10, 10), panel, "content") {
        Create();
        // Places the controls four to a row, 110 apart across and 20 apart down. For i = 5 the
        // column is 1 and the row is 1, giving the rectangle (114, 24, 218, 42). With 100 controls
        // there are 25 rows, the last one ending at y = 502.
        for (int32_t i = 0; i < count; ++i) {
            char text[32];
            std::snprintf(text, sizeof text, "Value %d", firstId + i);
            controls.push_back(std::make_unique<LabelControl>(
                qvRect(4 + (i % 4) * 110, 4 + (i / 4) * 20, 4 + (i % 4) * 110 + 104, 4 + (i / 4) * 20 + 18), this, text,
                firstId + i));
        }
    }
    void RebuildFromScene(int32_t) override {}
    void Refresh(int32_t) override {}
    // Owns the controls. As a member of the derived class it is destroyed before the qvPanelChild
    // base, so the child controls go before the window they were given as parent.
    std::vector<std::unique_ptr<LabelControl>> controls;
};

// The panel map is declared before the window, so the window is destroyed first, while the panels
// it was handed still exist.
void BM_FrameWindowFullRedraw(benchmark::State& state) {
    std::map<int32_t, std::unique_ptr<qvPanel>> panels;
    qvFrameWindow window(qvRect(0, 0, 1000, 700), nullptr, "bench", false, nullptr);
    // Builds the panel for a number on first request and returns the same one afterwards. The map
    // keeps ownership and the window gets a raw pointer.
    window.SetPanelSource([&](int32_t number) -> qvPanel* {
        auto& panel = panels[number];
        if (panel == nullptr) {
            panel = std::make_unique<qvPanel>(qvRect(0, 0, 100, 100), window.LayoutArea(), "Controls", number);
            // The first id is number * 100, so panel 0 holds ids 0 to 99 and panel 1 holds 100 to
            // 199 without overlap.
            panel->AttachChild(new ControlsContent(panel.get(), 100, number * 100));
        }
        return panel.get();
    });
    // Two frames side by side, 100 controls in each.
    qvFrameTree layout;
    const qvRect area = window.GetLayoutRect();
    const int32_t split = area.GetWidth() / 2;
    MakeSideBySideLayout(layout, area, split, 0, 1);
    // Applied before the loop, so the time covers redrawing and not setting up the layout.
    window.ApplyWorkspace(layout);
    for (auto _ : state) window.RedrawDirty(true);
    state.counters["controls"] = 200;
}
BENCHMARK(BM_FrameWindowFullRedraw)->Unit(benchmark::kMillisecond);

void BM_DeviceLabelMeasure(benchmark::State& state) {
    PixelSurface surface(200, 24);
    HDC dc = CreateSurfaceDC(&surface);
    qvDevice device(dc);
    qvFont font(0);
    font.Select(device);
    for (auto _ : state) benchmark::DoNotOptimize(device.MeasureTextWidth(kLabel));
    font.Deselect();
    // The context goes only after the font has been deselected from it, and before the surface it
    // was created on leaves scope.
    DeleteDC(dc);
}
BENCHMARK(BM_DeviceLabelMeasure);

void BM_DeviceLabelDraw(benchmark::State& state) {
    PixelSurface surface(200, 24);
    HDC dc = CreateSurfaceDC(&surface);
    qvDevice device(dc);
    qvFont font(0);
    font.Select(device);
    // The surface is not cleared between passes, so the time is that of the text call alone and
    // each label lands on top of the last.
    for (auto _ : state) device.DrawText(kLabel, qvRect(0, 0, 200, 24), 0);
    font.Deselect();
    DeleteDC(dc);
}
BENCHMARK(BM_DeviceLabelDraw);

}  // namespace
