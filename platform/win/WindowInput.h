#pragma once

#include "platform/win/Win32Windows.h"

#include <string_view>

// Input as the window system receives it: a key or the mouse changes the key state and the
// cursor and becomes messages in the queue of the thread that owns the target window, as a
// person's input would (capture, double clicks, mouse-leave notices, keys to the focus).
// The screen presenter feeds its events through here; tests script input the same way.

enum class MouseAction { Move, LeftDown, LeftUp, RightDown, RightUp };

/// Moves the cursor to the screen point and, for a button, presses or releases it. The
/// message goes to the window that has the capture, else to the enabled window under the
/// point; a press in another top-level window activates it first. Answers the window that
/// received the message, or null when none did.
HWND SimulateMouse(MouseAction action, int screenX, int screenY);
/// A wheel turn of `delta` (120 for one notch forward) at the cursor, sent to the focus.
HWND SimulateWheel(int delta);
/// Presses or releases a key (a virtual-key code); the message goes to the focus window, else
/// to the active window. Alt makes it a system key.
HWND SimulateKey(int virtualKey, bool down);
/// Presses and releases a key.
void SimulateKeyStroke(int virtualKey);
/// Text that an input method composed (or a character typed that no key gives), as UTF-16
/// units: it becomes the focus window's composition result and the window is sent
/// WM_IME_COMPOSITION with GCS_RESULTSTR. Answers the window, or null when none takes input.
HWND SimulateTextInput(std::u16string_view units);

/// Sets a key's state (also a mouse button's, VK_LBUTTON and VK_RBUTTON) without any message.
void SetKeyStateDown(int virtualKey, bool down);
/// Places the cursor without any message.
void SetCursorPosition(int screenX, int screenY);

/// Destroys every window of the calling thread, empties its queue, timers and the input
/// state, and forgets the registered classes and atoms: a clean window system for the
/// next test.
void ResetWindowSystem();
/// Number of live windows of all threads.
int LiveWindowCount();
