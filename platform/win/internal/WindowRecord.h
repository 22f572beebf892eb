#pragma once

#include "platform/gdi/PixelSurface.h"
#include "platform/win/Win32Windows.h"

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace win::detail {
/// What a system control class keeps for each of its windows (an edit field's caret,
/// selection and undo text); freed with the window.
struct ClassState {
    virtual ~ClassState() = default;
};
}  // namespace win::detail

/// One native window: class, styles, text, properties, place in the tree and on the screen,
/// update area and, for a top-level window, the pixels of its client area (children draw into
/// their top window's pixels at their own place).
struct NativeWindow {
    std::string className;
    UINT classStyle = 0;
    WNDPROC procedure = nullptr;
    HINSTANCE module = nullptr;
    DWORD style = 0;
    DWORD exStyle = 0;
    std::string text;
    LONG_PTR id = 0;
    LONG_PTR userData = 0;
    LONG_PTR messageResult = 0;
    DWORD thread = 0;
    HWND parent = nullptr;  ///< for WS_CHILD windows
    HWND owner = nullptr;   ///< for top-level windows
    std::vector<HWND> children;  ///< z-order, topmost first
    RECT rect;  ///< window rectangle: parent's client coordinates for children, screen otherwise
    std::vector<std::pair<std::string, HANDLE>> properties;
    bool hasUpdate = false;  ///< the update area (kept as its bounding rectangle) is not empty
    RECT update;             ///< client coordinates
    bool erasePending = false;
    bool presentPending = false;  ///< painted since the presenter last saw it (top-level)
    std::unique_ptr<PixelSurface> surface;  ///< top-level windows only
    std::unique_ptr<win::detail::ClassState> classState;  ///< the system control class's own record
    std::u16string compositionResult;  ///< the input method's last result string (UTF-16)
};

namespace win::detail {

/// The per-thread message queue: posted messages, a posted quit, timers.
struct Timer {
    HWND window = nullptr;
    UINT_PTR id = 0;
    UINT period = 0;
    DWORD due = 0;
    TIMERPROC procedure = nullptr;
};

struct MessageQueue {
    std::deque<MSG> posted;
    bool quitPosted = false;
    int quitCode = 0;
    std::vector<Timer> timers;
    UINT_PTR nextTimerId = 1;
};

MessageQueue& ThreadQueue();
/// Whether a key or character message waits in the calling thread's queue.
bool KeyMessageWaiting();
/// The live window or null (handles are checked against the table of live windows).
NativeWindow* Live(HWND window);
/// Every live top-level window of the calling thread, topmost first.
std::vector<HWND> ThreadTopLevelWindows();
/// Thickness of the non-client area on each side (left, top, right, bottom).
RECT NonClientInsets(DWORD style, DWORD exStyle);
/// The client area's top left on the screen.
POINT ClientOriginOnScreen(const NativeWindow& window);
/// The window that should get the next WM_PAINT (a visible window with an update area,
/// parents before children), or null.
HWND FindWindowToPaint(HWND filter);
/// Drops queued messages and timers of a destroyed window.
void ForgetWindowMessages(HWND window);
/// Forgets everything the input state holds about a destroyed window.
void ForgetWindowInput(HWND window);
/// Forgets the last press, so the next press is never taken as the second half of a double
/// click (a menu's own loop took the presses between them).
void ForgetLastPress();
void ResetInputState();
void ResetQueue();
/// Forgets queued menu scripts.
void ResetMenus();
/// Empties the clipboard.
void ResetClipboard();
/// Forgets queued dialog scripts.
void ResetDialogs();
/// Window procedures of the system's control classes.
LRESULT EditWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ButtonWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT StaticWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT ListBoxWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
/// Keeps a top-level window's pixels the size of its client area.
void SyncSurfaceSize(NativeWindow& window);
/// Hands painted top-level windows to the presenter (if any) and asks it for input that
/// arrived, turning it into messages.
void PumpPresenter();
/// Where a window draws: its top window's pixels, its client origin there and the part it
/// may draw into (its client area inside every ancestor's; empty while hidden). False for
/// an unknown window or one whose top window has no pixels.
bool DrawTargetOf(HWND window, PixelSurface*& outSurface, POINT& outOrigin, RECT& outBounds);
/// Lets the drawing layer find windows' pixels (once, before the first window exists).
void InstallDrawTargetHook();
/// Sends WM_PAINT to every window (inside `filter` when given) that waits for it.
void PaintPending(HWND filter);

}  // namespace win::detail
