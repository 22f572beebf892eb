#pragma once

#include "platform/win/Win32Windows.h"

#include <cstdint>
#include <vector>

class qvWindow;

/// The main and modal message loops, the idle redraw of dirty window trees, and the key and
/// mouse-button queries the whole program uses. One thread runs all of it.

void SetMessageLoopAccelerators(HWND frameWindow, HWND mdiClient, HACCEL table);
HWND GetAcceleratorFrameWindow();
HWND GetMdiClientWindow();

/// Runs until the window is closed (a quit message or `QuitMessageLoop` at depth 0).
intptr_t RunMainLoop(qvWindow* window);
/// Runs a modal loop for the window: every other top-level window of the thread is disabled
/// until `QuitMessageLoop` ends it.
intptr_t RunModalLoop(qvWindow* window);
/// Ends the innermost running loop.
void QuitMessageLoop();
bool DisableThreadWindowsForModal(HWND window, bool pop);

qvWindow* CurrentModalWindow();
void SetCurrentModalWindow(qvWindow* window);
int32_t ModalDepth();

/// Further window trees (the application's floating windows) that every idle pass redraws.
std::vector<qvWindow*>& RedrawWindowList();
void RemoveFromRedrawWindowList(qvWindow* window);
void RedrawAllDirtyWindows();
void RedrawAllDirtyWindowsAndFocus();

/// Keeps the interface alive during a long operation: dispatches waiting messages until a
/// command, close or destroy, or a mouse message for another window, which ends the pump.
/// What ended it stays in the queue (a quit too) for the loop that runs it.
void PumpUntilMouseOrCommand(qvWindow* window);

/// Forgets the loops' process-wide state (modal stack, quit flag, auto-repeat timers, the
/// redraw list), as at start-up.
void ResetMessageLoopState();

/// The innermost window under a point of the window's top-window coordinates.
qvWindow* FindDeepestWindowAt(qvWindow* window, int32_t x, int32_t y);

bool IsMouseButtonDown();
bool IsShiftKeyDown();
bool IsAltKeyDown();
bool IsControlKeyDown();
bool IsControlModifierDown();
bool IsSpaceKeyDown();
bool IsEscapeKeyDown();
bool IsCapsLockDown();
