#include "toolkit/qvEvent.h"

#include "toolkit/qvCommandHandlers.h"
#include "toolkit/qvDeferredNotices.h"
#include "toolkit/qvMessageLoop.h"
#include "toolkit/qvWindow.h"

#include <cstring>
#include <strings.h>

static int16_t lastMouseX = 0;
static int16_t lastMouseY = 0;

qvPoint LastMousePosition() { return qvPoint(lastMouseX, lastMouseY); }

qvWindow* WindowObjectOf(HWND window) {
    if (window == nullptr) return nullptr;
    return static_cast<qvWindow*>(GetPropA(window, qvWindow::kPropertyName));
}

static bool IsButtonWindow(HWND window) {
    char name[64];
    return GetClassNameA(window, name, sizeof name) > 0 && strcasecmp(name, "button") == 0;
}

static void FillCommand(qvEvent& event) {
    event.kind = qvEvent::kCommand;
    event.id = LOWORD(event.wParam);
    // Bit 27 marks a value posted in place of a control handle.
    if (event.lParam & (LPARAM(1) << 27)) {
        event.value = static_cast<int32_t>(event.lParam & ((LPARAM(1) << 27) - 1));
        return;
    }
    const HWND source = reinterpret_cast<HWND>(event.lParam);
    switch (HIWORD(event.wParam)) {
    case 0:
        if (IsButtonWindow(source) && event.window != nullptr) {
            qvWindow* top = event.window->GetTopWindow();
            if (top != nullptr) SetFocus(top->GetNativeHandle());
        }
        event.value = static_cast<int32_t>(event.lParam & ((LPARAM(1) << 27) - 1));
        break;
    case 1:
        // The value of the menu control that sent it; nothing when it is no toolkit window.
        break;
    case 3:
    case 7:
    case 8:
    case 9:
        event.kind = qvEvent::kIgnored;
        break;
    default:
        break;
    }
}

static void FillScroll(qvEvent& event) {
    qvWindow* bar = WindowObjectOf(reinterpret_cast<HWND>(event.lParam));
    if (bar == nullptr) {
        event.kind = qvEvent::kIgnored;
        return;
    }
    event.id = bar->GetId();
    switch (static_cast<int>(LOWORD(event.wParam))) {
    case SB_LINEUP:
        event.kind = qvEvent::kScrollLineUp;
        break;
    case SB_LINEDOWN:
        event.kind = qvEvent::kScrollLineDown;
        break;
    case SB_PAGEUP:
        event.kind = qvEvent::kScrollPageUp;
        break;
    case SB_PAGEDOWN:
        event.kind = qvEvent::kScrollPageDown;
        break;
    case SB_THUMBPOSITION:
        event.kind = qvEvent::kScrollThumb;
        event.value = HIWORD(event.wParam);
        break;
    default:
        break;
    }
}

qvEvent::qvEvent(qvWindow* forWindow, UINT msg, WPARAM w, LPARAM l)
    : window(forWindow), message(msg), wParam(w), lParam(l) {
    alt = GetAsyncKeyState(VK_MENU) < 0;
    control = GetAsyncKeyState(VK_CONTROL) < 0;
    shift = GetAsyncKeyState(VK_SHIFT) < 0;
    if (window != nullptr) id = window->GetId();
    if (msg == WM_MOUSEMOVE || msg == WM_LBUTTONDOWN || msg == WM_LBUTTONUP) {
        lastMouseX = static_cast<int16_t>(GET_X_LPARAM(l));
        lastMouseY = static_cast<int16_t>(GET_Y_LPARAM(l));
    }
    position.Set(lastMouseX, lastMouseY);
    switch (msg) {
    case WM_CREATE:
        kind = kCreate;
        break;
    case WM_DESTROY:
        kind = kDestroy;
        break;
    case WM_SIZE:
        kind = kSize;
        break;
    case WM_KILLFOCUS:
        kind = kFocusLost;
        break;
    case WM_PAINT:
        kind = kPaint;
        break;
    case WM_ERASEBKGND:
        kind = kEraseBackground;
        break;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        kind = kKeyDown;
        keyCode = static_cast<int32_t>(w);
        break;
    case WM_KEYUP:
        kind = kKeyUp;
        keyCode = static_cast<int32_t>(w);
        break;
    case WM_COMMAND:
        FillCommand(*this);
        break;
    case WM_HSCROLL:
    case WM_VSCROLL:
        FillScroll(*this);
        break;
    case WM_MOUSEMOVE:
        kind = kMouseMove;
        if (window != nullptr) {
            TRACKMOUSEEVENT track;
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = window->GetNativeHandle();
            track.dwHoverTime = HOVER_DEFAULT;
            _TrackMouseEvent(&track);
        }
        break;
    case WM_LBUTTONDOWN:
        kind = kMouseDown;
        break;
    case WM_LBUTTONUP:
        kind = kMouseUp;
        break;
    case WM_LBUTTONDBLCLK:
        kind = kDoubleClick;
        break;
    case WM_MOUSEWHEEL:
        kind = window != nullptr ? kWheel : kIgnored;
        break;
    case WM_MOUSELEAVE:
        kind = kMouseLeave;
        break;
    case kNotifyMessage:
        kind = kCommand;
        id = LOWORD(w);
        value = static_cast<int32_t>(l);
        break;
    default:
        break;
    }
}

// Calls the window's operation for the event's kind; true when the message is unhandled.
static bool CallHandler(qvWindow& window, qvEvent& event) {
    switch (event.kind) {
    case qvEvent::kMouseUp:
        return window.OnMouseUp(event);
    case qvEvent::kMouseDown:
        return window.OnMouseDown(event);
    case qvEvent::kMouseMove:
        return window.OnMouseMove(event);
    case qvEvent::kMouseLeave:
        // A window that holds the mouse gets its moves wherever the pointer goes, and the
        // button state may already be that of a release still in the queue: a leave is no
        // move at (-100, -100) for it, which would jerk a drag to the window's corner.
        if (IsMouseButtonDown() || (window.GetNativeHandle() != nullptr && GetCapture() == window.GetNativeHandle()))
            return true;
        event.position.Set(-100, -100);
        return window.OnMouseMove(event);
    case qvEvent::kDoubleClick:
        return window.OnDoubleClick(event);
    case qvEvent::kCommand:
        if (event.id <= 0) return true;
        return window.HandleEvent(event);
    case qvEvent::kPaint:
        if (!window.IsHidden()) window.Draw(event);
        return true;
    case qvEvent::kEraseBackground:
        return false;
    case qvEvent::kDestroy:
        return window.OnDestroy(event);
    case qvEvent::kSize:
        if (!window.IsCreated()) return true;
        return window.OnSize(event);
    case qvEvent::kKeyDown:
        return window.OnKeyDown(event);
    case qvEvent::kKeyUp:
        return window.OnKeyUp(event);
    case qvEvent::kCreate:
        return window.OnCreate(event);
    case qvEvent::kScrollLineDown:
    case qvEvent::kScrollLineUp:
    case qvEvent::kScrollPageDown:
    case qvEvent::kScrollPageUp:
    case qvEvent::kScrollThumb:
        return window.HandleEvent(event);
    case qvEvent::kWheel:
        return window.OnWheel(0.0f, -static_cast<float>(GET_WHEEL_DELTA_WPARAM(event.wParam)) / 120.0f);
    case qvEvent::kFocusLost:
        window.OnKillFocus();
        return false;
    case qvEvent::kOther:
        if (event.message == WM_SYSCOMMAND && (event.wParam & 0xFFF0) == SC_KEYMENU && event.lParam == 32)
            return false;  // Alt+Space: no system menu
        return window.OnOtherMessage(event);
    default:
        return true;
    }
}

bool DispatchWindowEvent(qvWindow* window, UINT message, WPARAM wParam, LPARAM lParam, int32_t& inOutResult) {
    if (window == nullptr) return true;
    qvEvent event(window, message, wParam, lParam);
    event.result = inOutResult;
    const bool unhandled = CallHandler(*window, event);
    inOutResult = event.result;
    return unhandled;
}

static bool IsRemappedKey(WPARAM key) {
    switch (key) {
    case VK_TAB:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
    case VK_DELETE:
        return true;
    default:
        return false;
    }
}

static bool IsDigitKey(WPARAM key) { return key >= '0' && key <= '9'; }

// Ctrl+comma types no character, yet the window's shortcut for the preferences is the comma
// with Ctrl: the key arrives as the comma itself.
static bool IsControlComma(WPARAM key) { return key == static_cast<WPARAM>(VK_OEM_COMMA) && IsControlKeyDown(); }

static void RecordActivation(qvWindow* object, WPARAM wParam, LPARAM lParam, bool bringToTop, HWND window) {
    SetActiveWindowObject(nullptr, nullptr);
    const bool activated = LOWORD(wParam) != WA_INACTIVE;
    if (activated && bringToTop) BringWindowToTop(window);
    if (activated || lParam != 0) SetActiveWindowObject(object, nullptr);
}

// ---- Where a command begins and ends -----------------------------------------------------

static CommandHandlers commandHandlers;
static int32_t messageDepth = 0;
// A command began (input or a notice reached a window) and has not ended yet.
static bool commandOpen = false;

CommandHandlers SetCommandHandlers(CommandHandlers handlers) {
    const CommandHandlers before = commandHandlers;
    commandHandlers = handlers;
    commandOpen = false;
    return before;
}

// Whether a message may end a command: input, a command, a scroll or a notice the toolkit
// posted. A window moved, sized, shown, focused, drawn, made or torn down ends none: a
// command under way sends those itself, and its change may come after them.
static bool MayEndCommand(UINT message) {
    switch (message) {
    case WM_KEYDOWN:
    case WM_KEYUP:
    case WM_CHAR:
    case WM_SYSKEYDOWN:
    case WM_SYSKEYUP:
    case WM_SYSCHAR:
    case WM_COMMAND:
    case WM_SYSCOMMAND:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_LBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_LBUTTONDBLCLK:
    case WM_RBUTTONDOWN:
    case WM_RBUTTONUP:
    case WM_RBUTTONDBLCLK:
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        return true;
    default:
        return message >= WM_USER;
    }
}

// A message the toolkit posts to itself to look again for a command's end: a native
// control (a push button) notifies while it still holds the mouse, and other messages may
// be waiting; the end comes once they are handled.
static constexpr UINT kCommandEndMessage = WM_APP + 102;
static bool commandEndPosted = false;

// Whether input, a command or a control's notice waits in the queue (timers and drawing do
// not hold a command open).
static bool CommandMessagesWait() {
    MSG waiting;
    return PeekMessageA(&waiting, nullptr, WM_KEYDOWN, WM_COMMAND, PM_NOREMOVE) ||
           PeekMessageA(&waiting, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_NOREMOVE) ||
           PeekMessageA(&waiting, nullptr, WM_USER, 0xFFFF, PM_NOREMOVE);
}

// Counts the messages being handled; the outermost one, once handled, may end a command.
class MessageScope {
public:
    MessageScope(HWND window, UINT message) : window(window), message(message) {
        if (message == kCommandEndMessage) commandEndPosted = false;
        // What was done before the command began (outside any message) is no part of it.
        if (messageDepth++ == 0 && !commandOpen && MayEndCommand(message)) {
            commandOpen = true;
            if (commandHandlers.begin != nullptr) commandHandlers.begin();
        }
    }
    ~MessageScope() {
        if (--messageDepth != 0 || !commandOpen || !MayEndCommand(message)) return;
        // A drag ends with its button's release, which comes here again.
        if (IsMouseButtonDown()) return;
        const bool messagesWait = CommandMessagesWait();
        if (GetCapture() != nullptr || messagesWait) {
            // Controls post their notices (before a change, the change, after it), and a
            // push button lets the mouse go after it notified: the command ends after them.
            // Once: the messages after it look again themselves.
            if (message != kCommandEndMessage && !commandEndPosted && IsWindow(window))
                commandEndPosted = PostMessageA(window, kCommandEndMessage, 0, 0) != FALSE;
            return;
        }
        commandOpen = false;
        if (commandHandlers.end != nullptr) commandHandlers.end();
    }
    MessageScope(const MessageScope&) = delete;
    MessageScope& operator=(const MessageScope&) = delete;

private:
    HWND window;
    UINT message;
};

static LRESULT MainWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
static LRESULT MdiChildWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

LRESULT MainWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageScope scope(window, message);
    if (message == kCommandEndMessage) return 0;
    return MainWindowMessage(window, message, wParam, lParam);
}

LRESULT MdiChildWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MessageScope scope(window, message);
    if (message == kCommandEndMessage) return 0;
    return MdiChildWindowMessage(window, message, wParam, lParam);
}

static LRESULT MainWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int32_t result = 1;
    qvWindow* object = WindowObjectOf(window);
    switch (message) {
    case WM_MOVING:
    case WM_MOUSEACTIVATE:
        break;
    case WM_ACTIVATE:
        RecordActivation(object, wParam, lParam, true, window);
        break;
    case WM_IME_COMPOSITION: {
        // A result of one UTF-16 unit is taken as the character typed; a longer one goes to
        // the default, which posts each unit as a character of its own.
        HIMC context = ImmGetContext(window);
        char16_t unit = 0;
        const bool single = context != nullptr && (lParam & GCS_RESULTSTR) != 0 &&
                            ImmGetCompositionStringW(context, DWORD(GCS_RESULTSTR), &unit, sizeof unit) == 2;
        if (context != nullptr) ImmReleaseContext(window, context);
        if (!single) return DefWindowProcA(window, message, wParam, lParam);
        wParam = qvEvent::TypedCharacterKey(static_cast<WPARAM>(unit));
        message = WM_KEYDOWN;
        break;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (IsRemappedKey(wParam) || ((IsDigitKey(wParam) || wParam == static_cast<WPARAM>(VK_MULTIPLY)) &&
                                      IsControlKeyDown())) {
            wParam += 1000;
            break;
        }
        // Ctrl+Enter types no character: the key itself arrives, as 13 with Ctrl held.
        if (wParam == static_cast<WPARAM>(VK_RETURN) && IsControlKeyDown()) break;
        if (IsControlComma(wParam)) {
            wParam = ',';
            message = WM_KEYDOWN;
            break;
        }
        return DefWindowProcA(window, message, wParam, lParam);
    case WM_CHAR:
        if (IsControlKeyDown() && wParam >= 1 && wParam <= 26) wParam += 96;
        wParam = qvEvent::TypedCharacterKey(wParam);
        message = WM_KEYDOWN;
        break;
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        if (create != nullptr && create->lpCreateParams != nullptr) {
            SetPropA(window, qvWindow::kPropertyName, create->lpCreateParams);
            object = static_cast<qvWindow*>(create->lpCreateParams);
        }
        break;
    }
    case kDeferredNoticesMessage:
        RunDeferredNotices();
        return 0;
    case WM_DESTROY:
    case WM_NCDESTROY:
        if (object != nullptr) {
            RemovePropA(window, qvWindow::kPropertyName);
            // The object must not keep a handle that a later window may reuse.
            if (!object->IsWindowless() && object->GetNativeHandle() == window) object->SetNativeHandle(nullptr);
        }
        return DefWindowProcA(window, message, wParam, lParam);
    default:
        break;
    }
    if (object != nullptr && !DispatchWindowEvent(object, message, wParam, lParam, result)) return result;
    return DefWindowProcA(window, message, wParam, lParam);
}

static bool IsMdiLetterControl(WPARAM code) {
    switch (code) {
    case 1:
    case 3:
    case 5:
    case 6:
    case 9:
    case 12:
    case 14:
    case 15:
    case 16:
    case 20:
    case 22:
    case 24:
    case 25:
    case 26:
        return true;
    default:
        return false;
    }
}

static LRESULT MdiChildWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    int32_t result = 1;
    qvWindow* object = WindowObjectOf(window);
    switch (message) {
    case kDeferredNoticesMessage:
        RunDeferredNotices();
        return 0;
    case WM_KEYDOWN:
        if (!IsRemappedKey(wParam) && !IsDigitKey(wParam)) return DefMDIChildProcA(window, message, wParam, lParam);
        wParam += 1000;
        break;
    case WM_CHAR:
        if (IsMdiLetterControl(wParam)) wParam += 96;
        wParam = qvEvent::TypedCharacterKey(wParam);
        message = WM_KEYDOWN;
        break;
    case WM_LBUTTONUP:
        if (object != nullptr) {
            qvWindow* top = object->GetTopWindow();
            if (top != nullptr) PostMessageA(top->GetNativeHandle(), WM_LBUTTONDOWN, wParam, lParam);
        }
        break;
    case WM_CREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTA*>(lParam);
        const auto* mdi = create != nullptr ? static_cast<const MDICREATESTRUCTA*>(create->lpCreateParams) : nullptr;
        if (mdi != nullptr && mdi->lParam != 0) {
            SetPropA(window, qvWindow::kPropertyName, reinterpret_cast<HANDLE>(mdi->lParam));
            object = reinterpret_cast<qvWindow*>(mdi->lParam);
        }
        break;
    }
    case WM_ACTIVATE:
        RecordActivation(object, wParam, lParam, false, window);
        break;
    case WM_MDIACTIVATE:
        SetActiveWindowObject(nullptr, nullptr);
        if ((LOWORD(wParam) != 0 || lParam != 0) && object != nullptr && object->GetParent() == nullptr)
            SetActiveWindowObject(object, nullptr);
        break;
    default:
        break;
    }
    if (object == nullptr) return DefMDIChildProcA(window, message, wParam, lParam);
    if (!IsWindowEnabled(window)) return 1;
    if ((message == WM_KEYDOWN || message == WM_KEYUP || message == WM_SYSKEYUP) &&
        !IsWindowVisible(GetAcceleratorFrameWindow()))
        return DefMDIChildProcA(window, message, wParam, lParam);
    if (!DispatchWindowEvent(object, message, wParam, lParam, result)) return result;
    return DefMDIChildProcA(window, message, wParam, lParam);
}
