#pragma once

// A person's hand in a Set-Up Window session: the mouse moved, pressed and released over the
// window's controls through the window system's input, the queued messages served, and a
// camera pointed straight at what a test looks at.

#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <algorithm>
#include <string>

namespace setupinput {

/// Serves every message waiting in the queue.
inline void PumpAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

/// Shows the timeline panel (panel 2) with its messages served: the panel, or nullptr where
/// panel 2 is not a timeline.
inline DravAnimTimelinePanel* ShowTimelinePanel() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(2);
    PumpAll();
    return dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
}

/// Shows the Object List (the third panel of the Panels menu) with its messages served: the
/// panel, or nullptr where none was made.
inline DravObjectListPanel* ShowObjectListPanel() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(frames.DockedPanelNumberAt(2));
    PumpAll();
    return dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
}

/// A point of a window (its own pixels) on the screen.
inline POINT ScreenPoint(qvWindow& window, int x, int y) {
    int sx = 0, sy = 0;
    window.GetScreenPosition(sx, sy);
    return POINT{sx + x, sy + y};
}

/// Presses and releases the left button at the screen point, long enough after the last
/// click not to make a double click.
inline void ClickAt(POINT at) {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, at.x, at.y);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    PumpAll();
}

/// A quick click as the window system hands it on: the press and the release both wait in
/// the queue before the first is served, so the release goes where the pointer was then.
inline void QuickClickAt(POINT at) {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, at.x, at.y);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    PumpAll();
}

/// Clicks the middle of a control.
inline void ClickMiddleOf(qvWindow& control) {
    qvRect local;
    control.GetLocalBounds(local);
    ClickAt(ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2));
}

/// Opens the menu with a click as a person does and chooses the command; whether the menu
/// opened at all.
inline bool ClickMenuAndChoose(qvWindow& menu, UINT command) {
    bool opened = false;
    QueueMenuScript([&opened, command](HWND) -> UINT {
        opened = true;
        return command;
    });
    ClickMiddleOf(menu);
    ClearMenuScripts();
    return opened;
}

/// Chooses the command from the menu opened with a click, then serves what the command
/// queued and lets the window's clock run on, as a person waits for the command to finish.
inline void ChooseAndSettle(qvWindow& menu, UINT command) {
    ClickMenuAndChoose(menu, command);
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
}

/// Ctrl held down over one key stroke, each message served.
inline void PressCtrl(int key) {
    SimulateKey(VK_CONTROL, true);
    PumpAll();
    SimulateKeyStroke(key);
    PumpAll();
    SimulateKey(VK_CONTROL, false);
    PumpAll();
}

/// The next text dialog gets the text typed key by key, then OK (or Cancel), each message
/// served.
inline void QueueTypingIntoTextDialog(const std::string& typed, bool accept = true) {
    QueueTextDialogScript([typed, accept](DravTextDialog& dialog) {
        for (const char key : typed) {
            SimulateKeyStroke(key);
            PumpAll();
        }
        dialog.PostNotify(accept ? DravTextDialog::kOkId : DravTextDialog::kCancelId, 0, qvEvent::kCommand);
        PumpAll();
    });
}

/// A new text as a person makes it: Ctrl+T, the text typed into its dialog, then OK (or
/// Cancel).
inline void NewTextFromCtrlT(const std::string& typed, bool accept = true) {
    QueueTypingIntoTextDialog(typed, accept);
    PressCtrl('T');
    ClearTextDialogScripts();
}

/// Presses at one screen point, moves a little and then to the other in four steps, and
/// releases there.
inline void DragBetween(POINT from, POINT to) {
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, from.x, from.y);
    SimulateMouse(MouseAction::LeftDown, from.x, from.y);
    PumpAll();
    SimulateMouse(MouseAction::Move, from.x + 1, from.y + 1);
    PumpAll();
    for (int step = 1; step <= 4; ++step) {
        SimulateMouse(MouseAction::Move, from.x + (to.x - from.x) * step / 4, from.y + (to.y - from.y) * step / 4);
        PumpAll();
    }
    SimulateMouse(MouseAction::LeftUp, to.x, to.y);
    PumpAll();
}

/// Points the camera down -z at the box's centre from 2000 units in front of it,
/// orthographic, with `span` times the box's larger side in sight.
inline void LookStraightAt(Camera& camera, const BoundingBox& box, double span) {
    const Point3 centre = box.Center();
    camera.SetMode(CameraMode::LookAt);
    camera.SetEye({centre.x, centre.y, centre.z + 2000.0});
    camera.SetTarget(centre);
    camera.SetRoll(0.0);
    camera.SetDistance(2000.0);
    camera.SetProjection(CameraProjection::Orthographic);
    camera.SetOrthoWidth(span * std::max(box.maxX - box.minX, box.maxY - box.minY));
    camera.SetClip(1.0, 5000.0);
}

}  // namespace setupinput
