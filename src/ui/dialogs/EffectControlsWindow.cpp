/*
 * Turns painting and mouse input into host events for a single parameter and shows what the host
 * draws. Every event goes through Send, which describes the area in client coordinates, inset by
 * the margin. Drawing fills the shared canvas first and then copies it to the screen. A press
 * starts a drag that lasts until the release, and each of these steps asks for a redraw so that
 * the effect's changes appear.
 */
#include "ui/dialogs/EffectControlsWindow.h"

#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvPicture.h"

#include <algorithm>
#include <cstring>

// The grey of the host's controls panel round the parameter's area.
static constexpr uint8_t kPanelGrey = 0xD4;

EffectControlsWindow::EffectControlsWindow(StandInHost& host, int32_t paramIndex, int32_t x, int32_t y, int32_t width,
                                           int32_t height)
    : qvWindow(qvRect(x, y, x + width + 2 * kMargin, y + height + 2 * kMargin), nullptr, "Effect Controls", true,
               true),
      host(host),
      paramIndex(paramIndex),
      areaWidth(width),
      areaHeight(height) {
    Create();
}

HostError EffectControlsWindow::Send(int32_t type, int32_t x, int32_t y, bool last) {
    HostEventExtra event;
    // Only a draw event carries the canvas; mouse events have no context.
    event.context = type == kEventDraw ? &canvas : nullptr;
    event.eType = type;
    event.effectWin.index = paramIndex;
    // An area of 200 by 100 becomes the rectangle 12, 12, 212, 112. Mouse points are not shifted
    // by the margin, so they compare directly with it.
    event.effectWin.currentFrame = {kMargin, kMargin, kMargin + areaWidth, kMargin + areaHeight};
    event.doClick.h = x;
    event.doClick.v = y;
    event.doClick.lastTime = last ? 1 : 0;
    return host.Event(event);
}

HostError EffectControlsWindow::DrawParameter() {
    qvRect bounds;
    GetLocalBounds(bounds);
    // The canvas never gets smaller than the area with its margins, even in a smaller window: 200
    // by 100 needs at least 224 by 124.
    canvas.width = std::max(bounds.GetWidth(), 2 * kMargin + areaWidth);
    canvas.height = std::max(bounds.GetHeight(), 2 * kMargin + areaHeight);
    // Refilled before each draw, so nothing of the previous picture remains where the effect does
    // not paint.
    canvas.bgra.assign(size_t(canvas.width) * size_t(canvas.height) * 4, kPanelGrey);
    return Send(kEventDraw, 0, 0, false);
}

bool EffectControlsWindow::Draw(qvEvent&) {
    if (DrawParameter() != kHostErrNone || canvas.width <= 0 || canvas.height <= 0) return false;
    qvPicture picture(canvas.width, canvas.height, 32);
    // Copies row by row, asking the picture for each row's address, so its row layout need not
    // match the canvas.
    for (int32_t y = 0; y < canvas.height; ++y) {
        uint8_t* row = picture.PixelAddress(0, y);
        if (row == nullptr) continue;
        std::memcpy(row, &canvas.bgra[size_t(y) * size_t(canvas.width) * 4], size_t(canvas.width) * 4);
    }
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) picture.Draw(device, 0, 0, 0);
    return false;
}

HostError EffectControlsWindow::Press(int32_t x, int32_t y) {
    // Set before the event goes out, so a move handled during the click already counts as a drag.
    pressed = true;
    const HostError result = Send(kEventClick, x, y, false);
    RequestRedraw();
    return result;
}

HostError EffectControlsWindow::Release(int32_t x, int32_t y) {
    pressed = false;
    // The release is sent as a last drag, marked by lastTime, not as an event type of its own.
    const HostError result = Send(kEventDrag, x, y, true);
    RequestRedraw();
    return result;
}

bool EffectControlsWindow::OnMouseDown(qvEvent& event) {
    Press(event.position.x, event.position.y);
    return false;
}

bool EffectControlsWindow::OnMouseMove(qvEvent& event) {
    // Without a press the move is not sent to the host.
    if (!pressed) return true;
    Send(kEventDrag, event.position.x, event.position.y, false);
    RequestRedraw();
    return false;
}

bool EffectControlsWindow::OnMouseUp(qvEvent& event) {
    if (pressed) Release(event.position.x, event.position.y);
    return false;
}

bool EffectControlsWindow::OnDestroy(qvEvent&) {
    // Whoever runs the loop must keep loopRunning up to date through SetLoopRunning.
    if (loopRunning) QuitMessageLoop();
    return false;
}

bool EffectControlsWindow::OnOtherMessage(qvEvent& event) {
    if (event.message != WM_CLOSE) return true;
    // The window goes as the close asks; the loop that shows it must end with it, or the
    // program would wait on with nothing on the screen.
    if (loopRunning) QuitMessageLoop();
    return true;
}
