#pragma once

#include "toolkit/qvWindow.h"

#include "platform/StandInHost.h"

#include <cstdint>

/// The stand-in host's effect controls on the screen: a window that shows one custom-UI
/// parameter of the effect (the "Scene Preview", where the effect draws its effects
/// window), draws it through the host's draw events and hands it the mouse, so that a
/// person on this platform can use the effects window and its button that opens the
/// Set-Up Window. The host must outlive the window.
class EffectControlsWindow : public qvWindow {
public:
    /// Space round the parameter's area, as the host's controls panel leaves it.
    static constexpr int32_t kMargin = 12;

    /// A window at (x, y) holding an area of width × height for parameter `paramIndex`.
    EffectControlsWindow(StandInHost& host, int32_t paramIndex, int32_t x, int32_t y, int32_t width, int32_t height);

    const char* GetTypeName() const override { return "EffectControlsWindow"; }
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseMove(qvEvent& event) override;
    bool OnMouseUp(qvEvent& event) override;
    /// Closing the window ends the loop that shows it (only while one runs: a quit left
    /// behind would end the next loop at once).
    bool OnDestroy(qvEvent& event) override;
    /// The window manager's close (its close box, WM_DELETE_WINDOW) ends that loop too.
    bool OnOtherMessage(qvEvent& event) override;
    void SetLoopRunning(bool running) { loopRunning = running; }

    /// The pixels of the last draw (BGRA, the window's client size).
    const StandInCanvasImage& Canvas() const { return canvas; }
    /// Asks the effect to draw its area into the canvas; the host's result.
    HostError DrawParameter();
    /// A press (and its release with `release`) at a point of the window's client area.
    HostError Press(int32_t x, int32_t y);
    HostError Release(int32_t x, int32_t y);

private:
    HostError Send(int32_t type, int32_t x, int32_t y, bool last);

    StandInHost& host;
    int32_t paramIndex;
    int32_t areaWidth;
    int32_t areaHeight;
    bool pressed = false;
    bool loopRunning = false;
    StandInCanvasImage canvas{0, 0, {}};
};
