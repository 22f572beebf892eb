#pragma once

// A person's drag with the mouse from one window to another, for the tests that drag
// swatches onto views.

#include "toolkit/qvWindow.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

namespace uitest {

inline void PumpWindowMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

/// Presses on one window and releases on another (window pixels), moving in steps; with
/// `alt` the Alt key is held throughout.
inline void DragBetween(qvWindow& from, int x0, int y0, qvWindow& to, int x1, int y1, bool alt = false) {
    int fx = 0, fy = 0, tx = 0, ty = 0;
    from.GetScreenPosition(fx, fy);
    to.GetScreenPosition(tx, ty);
    if (alt) SetKeyStateDown(VK_MENU, true);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, fx + x0, fy + y0);
    SimulateMouse(MouseAction::LeftDown, fx + x0, fy + y0);
    PumpWindowMessages();
    for (int step = 1; step <= 4; ++step)
        SimulateMouse(MouseAction::Move, fx + x0 + (tx + x1 - fx - x0) * step / 4,
                      fy + y0 + (ty + y1 - fy - y0) * step / 4);
    PumpWindowMessages();
    SimulateMouse(MouseAction::LeftUp, tx + x1, ty + y1);
    PumpWindowMessages();
    if (alt) SetKeyStateDown(VK_MENU, false);
}

}  // namespace uitest
