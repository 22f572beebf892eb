/*
 * Keeps the state of keys, buttons and cursor, and turns simulated input into window messages.
 * Mouse and key functions update the shared record first, then choose a window, check that it
 * accepts input and post the message, so the window reacts when its queue is read; text is sent at
 * once instead. The mouse goes to the capture window or else the one under the cursor, while keys
 * and the wheel try the focus window first.
 */
#include "platform/win/WindowInput.h"

#include "platform/win/internal/WindowRecord.h"

#include "platform/UIServices.h"

#include <array>
#include <cstdlib>

using win::detail::Live;

namespace {
struct InputState {
    std::array<bool, 256> keys{};
    bool capsLockOn = false;
    POINT cursor;
    HWND leaveTracked = nullptr;
    HWND lastDownWindow = nullptr;
    UINT lastDownMessage = 0;
    DWORD lastDownTime = 0;
    POINT lastDownPoint;
};
}  // namespace

static InputState input;

void win::detail::ResetInputState() { input = InputState{}; }

// Handles are pointers to window records, so a window that goes away must be dropped here, or a
// later one at the same address could take over its tracking or complete its double click.
void win::detail::ForgetWindowInput(HWND window) {
    if (input.leaveTracked == window) input.leaveTracked = nullptr;
    if (input.lastDownWindow == window) input.lastDownWindow = nullptr;
}

void win::detail::ForgetLastPress() { input.lastDownWindow = nullptr; }

// Either source is enough: clearing the table entry doesn't release a key that the UI services
// still report as held.
static bool KeyDown(int virtualKey) {
    if (virtualKey < 0 || virtualKey > 255) return false;
    return input.keys[static_cast<size_t>(virtualKey)] || GetUIServices().IsKeyDown(virtualKey);
}

int16_t GetAsyncKeyState(int virtualKey) { return KeyDown(virtualKey) ? static_cast<int16_t>(0x8000) : 0; }

int16_t GetKeyState(int virtualKey) {
    int16_t state = GetAsyncKeyState(virtualKey);
    if (virtualKey == VK_CAPITAL && input.capsLockOn) state = static_cast<int16_t>(state | 1);
    return state;
}

BOOL GetCursorPos(POINT* outPoint) {
    if (outPoint == nullptr) return FALSE;
    *outPoint = input.cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y) {
    input.cursor = POINT{x, y};
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

void SetKeyStateDown(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return;
    // Caps Lock flips on the change from up to down, so repeated downs of a held key count once.
    // The test needs the old table entry and must come before it is overwritten.
    if (virtualKey == VK_CAPITAL && down && !input.keys[VK_CAPITAL]) input.capsLockOn = !input.capsLockOn;
    input.keys[static_cast<size_t>(virtualKey)] = down;
}

void SetCursorPosition(int screenX, int screenY) { input.cursor = POINT{screenX, screenY}; }

BOOL _TrackMouseEvent(TRACKMOUSEEVENT* request) {
    if (request == nullptr) return FALSE;
    if (request->dwFlags & TME_CANCEL) {
        if (input.leaveTracked == request->hwndTrack) input.leaveTracked = nullptr;
        return TRUE;
    }
    if (!(request->dwFlags & TME_LEAVE) || Live(request->hwndTrack) == nullptr) return FALSE;
    // A window that the cursor is not over hears at once that it was left.
    if (WindowFromPoint(input.cursor) != request->hwndTrack) {
        PostMessageA(request->hwndTrack, WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    // Replaces a window tracked earlier, which then gets no WM_MOUSELEAVE.
    input.leaveTracked = request->hwndTrack;
    return TRUE;
}

static WPARAM MouseKeyFlags() {
    WPARAM flags = 0;
    if (KeyDown(VK_LBUTTON)) flags |= MK_LBUTTON;
    if (KeyDown(VK_RBUTTON)) flags |= MK_RBUTTON;
    if (KeyDown(VK_SHIFT)) flags |= MK_SHIFT;
    if (KeyDown(VK_CONTROL)) flags |= MK_CONTROL;
    return flags;
}

// A disabled ancestor blocks its children too. A handle that Live rejects skips the loop, so the
// final lookup is what refuses it.
static bool AcceptsInput(HWND window) {
    for (HWND w = Live(window); w != nullptr; w = w->parent)
        if (w->style & WS_DISABLED) return false;
    return Live(window) != nullptr;
}

// A second press of the same button in the same window, soon and near enough, is a double
// click when the window's class asks for double clicks.
static UINT PressMessage(HWND target, UINT down, UINT doubleClick, POINT client) {
    const DWORD now = GetTickCount();
    // After a press at (10, 10), one at (12, 8) within 500 ms is a double click, but one at (13,
    // 10) isn't. The unsigned subtraction stays right when the tick count wraps.
    const bool isDouble = input.lastDownWindow == target && input.lastDownMessage == down &&
                          (target->classStyle & CS_DBLCLKS) && now - input.lastDownTime <= GetDoubleClickTime() &&
                          std::abs(client.x - input.lastDownPoint.x) <= 2 &&
                          std::abs(client.y - input.lastDownPoint.y) <= 2;
    if (isDouble) {
        // Forgetting the press makes a third quick one a plain press, not a second double click.
        input.lastDownWindow = nullptr;
        return doubleClick;
    }
    input.lastDownWindow = target;
    input.lastDownMessage = down;
    input.lastDownTime = now;
    input.lastDownPoint = client;
    return down;
}

HWND SimulateMouse(MouseAction action, int screenX, int screenY) {
    input.cursor = POINT{screenX, screenY};
    // The button state changes before the message is built, so MouseKeyFlags includes MK_LBUTTON
    // for a left press. The change stays even when no window accepts the input.
    switch (action) {
    case MouseAction::LeftDown:
        input.keys[VK_LBUTTON] = true;
        break;
    case MouseAction::LeftUp:
        input.keys[VK_LBUTTON] = false;
        break;
    case MouseAction::RightDown:
        input.keys[VK_RBUTTON] = true;
        break;
    case MouseAction::RightUp:
        input.keys[VK_RBUTTON] = false;
        break;
    case MouseAction::Move:
        break;
    }
    const HWND under = WindowFromPoint(input.cursor);
    // Follows the window under the cursor even during a capture, and notifies the tracked one
    // once.
    if (input.leaveTracked != nullptr && input.leaveTracked != under) {
        PostMessageA(input.leaveTracked, WM_MOUSELEAVE, 0, 0);
        input.leaveTracked = nullptr;
    }
    const HWND target = GetCapture() != nullptr ? GetCapture() : under;
    if (!AcceptsInput(target)) {
        if (action == MouseAction::LeftDown || action == MouseAction::RightDown) MessageBeep(MB_OK);
        return nullptr;
    }
    POINT client = input.cursor;
    ScreenToClient(target, &client);
    UINT message = WM_MOUSEMOVE;
    const bool press = action == MouseAction::LeftDown || action == MouseAction::RightDown;
    if (press) {
        const HWND top = GetAncestorTopLevel(target);
        // The target can refuse activation by answering 3, but the press is posted either way.
        // Handlers run inside these calls and may destroy the target, hence the Live check that
        // follows.
        if (top != GetActiveWindow() &&
            SendMessageA(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top), 0) != 3 /* no activate */)
            SetActiveWindow(top);
        if (Live(target) == nullptr) return nullptr;
    }
    switch (action) {
    case MouseAction::LeftDown:
        message = PressMessage(target, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, client);
        break;
    case MouseAction::RightDown:
        message = PressMessage(target, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, client);
        break;
    case MouseAction::LeftUp:
        message = WM_LBUTTONUP;
        break;
    case MouseAction::RightUp:
        message = WM_RBUTTONUP;
        break;
    case MouseAction::Move:
        break;
    }
    PostMessageA(target, message, MouseKeyFlags(), MAKELPARAM(client.x, client.y));
    return target;
}

HWND SimulateWheel(int delta) {
    HWND target = GetFocus() != nullptr ? GetFocus() : WindowFromPoint(input.cursor);
    if (!AcceptsInput(target)) return nullptr;
    // The position stays in screen coordinates, unlike the client coordinates that SimulateMouse
    // posts.
    PostMessageA(target, WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeyFlags()), delta),
                 MAKELPARAM(input.cursor.x, input.cursor.y));
    return target;
}

HWND SimulateKey(int virtualKey, bool down) {
    if (virtualKey < 0 || virtualKey > 255) return nullptr;
    const bool wasDown = input.keys[static_cast<size_t>(virtualKey)];
    SetKeyStateDown(virtualKey, down);
    const HWND target = GetFocus() != nullptr ? GetFocus() : GetActiveWindow();
    if (!AcceptsInput(target)) return nullptr;
    // Alt without Ctrl makes a system key. When Alt itself is released the table already shows it
    // up, so the comparison with virtualKey is what still yields WM_SYSKEYUP.
    const bool system = (KeyDown(VK_MENU) || virtualKey == VK_MENU) && !KeyDown(VK_CONTROL);
    const UINT message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    // Releasing a held key without Alt gives 1 | 1u << 30 | 1u << 31 = 0xC0000001: one repeat,
    // down before, now up. Bit 29 marks Alt.
    uint32_t flags = 1;  // repeat count
    if (KeyDown(VK_MENU)) flags |= 1u << 29;
    if (wasDown) flags |= 1u << 30;
    if (!down) flags |= 1u << 31;
    PostMessageA(target, message, static_cast<WPARAM>(virtualKey), static_cast<LPARAM>(flags));
    return target;
}

HWND SimulateTextInput(std::u16string_view units) {
    const HWND target = GetFocus() != nullptr ? GetFocus() : GetActiveWindow();
    NativeWindow* w = Live(target);
    if (!AcceptsInput(target) || w == nullptr || units.empty()) return nullptr;
    // The handler asks for the text while SendMessageA runs, so the window's record must hold it
    // first.
    w->compositionResult.assign(units);
    SendMessageA(target, WM_IME_COMPOSITION, static_cast<WPARAM>(units.back()), GCS_RESULTSTR);
    return target;
}

// Both messages are queued before the window handles either, so by then the key table already
// shows the key up.
void SimulateKeyStroke(int virtualKey) {
    SimulateKey(virtualKey, true);
    SimulateKey(virtualKey, false);
}
