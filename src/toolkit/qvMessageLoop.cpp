/*
 * Pumps the thread's Windows messages for the main window and for nested modal windows, redrawing
 * dirty windows between messages and when idle. The loops share file-wide state: the current modal
 * window, the modal depth, the quit flag and a stack of the windows left enabled. RunModalLoop
 * saves the previous modal window, disables the others and puts both back on the way out, so modal
 * loops nest like function calls.
 */
#include "toolkit/qvMessageLoop.h"

#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include <algorithm>

static HWND acceleratorFrameWindow = nullptr;
static HWND mdiClientWindow = nullptr;
static HACCEL acceleratorTable = nullptr;
static qvWindow* currentModalWindow = nullptr;
static int32_t modalDepth = 0;
static bool quitFlag = false;
static std::vector<HWND> modalWindowStack;
static std::vector<qvWindow*> redrawWindowList;
static DWORD afterMessageTimer = 0;
static bool afterMessageTimerSet = false;
static DWORD idleTimer = 0;
static bool idleTimerSet = false;

void SetMessageLoopAccelerators(HWND frameWindow, HWND mdiClient, HACCEL table) {
    acceleratorFrameWindow = frameWindow;
    mdiClientWindow = mdiClient;
    acceleratorTable = table;
}

HWND GetAcceleratorFrameWindow() { return acceleratorFrameWindow; }

HWND GetMdiClientWindow() { return mdiClientWindow; }

qvWindow* CurrentModalWindow() { return currentModalWindow; }

void SetCurrentModalWindow(qvWindow* window) { currentModalWindow = window; }

int32_t ModalDepth() { return modalDepth; }

std::vector<qvWindow*>& RedrawWindowList() { return redrawWindowList; }

// Drops every entry for the window, duplicates too. A window must leave the list before it is
// destroyed, since each redraw pass calls through these pointers.
void RemoveFromRedrawWindowList(qvWindow* window) {
    redrawWindowList.erase(std::remove(redrawWindowList.begin(), redrawWindowList.end(), window),
                           redrawWindowList.end());
}

// The accelerator handles stay as they were. The timer values need no reset, since a cleared flag
// makes AutoRepeatStep start them afresh.
void ResetMessageLoopState() {
    currentModalWindow = nullptr;
    modalDepth = 0;
    quitFlag = false;
    modalWindowStack.clear();
    redrawWindowList.clear();
    afterMessageTimerSet = idleTimerSet = false;
}

// With no modal loop running, a quit message is posted and takes its turn in the queue. Inside
// one, the flag ends only the innermost loop, which clears it on exit: at depth 2 the loop at
// depth 1 carries on.
void QuitMessageLoop() {
    if (modalDepth == 0)
        PostQuitMessage(0);
    else
        quitFlag = true;
}

void RedrawAllDirtyWindows() {
    if (currentModalWindow != nullptr) currentModalWindow->RedrawDirty(false);
    // Iterates over a copy, because a redraw may add or remove list entries and so invalidate
    // iterators into the live list.
    const std::vector<qvWindow*> list = redrawWindowList;
    for (qvWindow* window : list) window->RedrawDirty(false);
}

void RedrawAllDirtyWindowsAndFocus() {
    if (qvWindow* focus = GetFocusWindow()) focus->RunIdle();
    RedrawAllDirtyWindows();
}

namespace {
struct EnableRecord {
    HWND except = nullptr;
    BOOL enable = FALSE;
};
}  // namespace

static BOOL EnableWindowExceptProc(HWND window, LPARAM data) {
    const auto* record = reinterpret_cast<const EnableRecord*>(data);
    if (window != record->except && IsWindow(window)) EnableWindow(window, record->enable);
    return TRUE;
}

static void EnableAllBut(HWND except, BOOL enable) {
    EnableRecord record{except, enable};
    EnumThreadWindows(GetCurrentThreadId(), EnableWindowExceptProc, reinterpret_cast<LPARAM>(&record));
}

// Push leaves only the given window enabled; a null handle leaves none. Pop enables the rest, then
// restores the state of the modal window below. With A and then B pushed, popping B leaves the
// stack holding A, enables A and disables all others, B included. Popping the last entry leaves
// the thread's other windows enabled.
bool DisableThreadWindowsForModal(HWND window, bool pop) {
    if (!pop) {
        modalWindowStack.push_back(window);
        EnableAllBut(window, FALSE);
        return true;
    }
    EnableAllBut(window, TRUE);
    if (!modalWindowStack.empty()) modalWindowStack.pop_back();
    if (!modalWindowStack.empty()) {
        EnableWindow(modalWindowStack.back(), TRUE);
        EnableAllBut(modalWindowStack.back(), FALSE);
    }
    return true;
}

// The window that has the focus, when it wants repeated mouse moves while idle.
static qvWindow* AutoRepeatFocusWindow() {
    qvWindow* focus = GetFocusWindow();
    return focus != nullptr && focus->IsAutoRepeatMouse() ? focus : nullptr;
}

static void PostCursorMove(HWND target) {
    POINT cursor;
    GetCursorPos(&cursor);
    ScreenToClient(target, &cursor);
    PostMessageA(target, WM_MOUSEMOVE, 0, MAKELPARAM(cursor.x, cursor.y));
}

intptr_t RunMainLoop(qvWindow* window) {
    currentModalWindow = window;
    if (quitFlag) {
        currentModalWindow = nullptr;
        return 0;
    }
    MSG message;
    while (!quitFlag) {
        // Peeking first keeps GetMessageA from blocking on an empty queue, so the idle branch
        // below gets its turn.
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            GetMessageA(&message, nullptr, 0, 0);
            if (message.message == WM_QUIT) {
                RedrawAllDirtyWindowsAndFocus();
                break;
            }
            if (mdiClientWindow != nullptr) {
                // A keystroke taken as an accelerator must not be dispatched as well, so these
                // tests come before TranslateMessage.
                if (TranslateMDISysAccel(mdiClientWindow, &message)) continue;
                if (acceleratorTable != nullptr &&
                    TranslateAcceleratorA(acceleratorFrameWindow, acceleratorTable, &message))
                    continue;
            }
            TranslateMessage(&message);
            DispatchMessageA(&message);
            RedrawAllDirtyWindowsAndFocus();
            continue;
        }
        if (qvWindow* repeat = AutoRepeatFocusWindow()) {
            qvWindow* top = repeat->GetTopWindow();
            if (top != nullptr && top->GetNativeHandle() != nullptr) PostCursorMove(top->GetNativeHandle());
        }
        RedrawAllDirtyWindowsAndFocus();
        Sleep(1);
    }
    currentModalWindow = nullptr;
    return static_cast<intptr_t>(message.wParam);
}

// While a button is held over a window that asked for it, a mouse move every 100 ms.
static void AutoRepeatStep(DWORD& timer, bool& timerSet) {
    if (!IsMouseButtonDown()) return;
    qvWindow* repeat = AutoRepeatFocusWindow();
    if (repeat == nullptr) return;
    const DWORD now = GetTickCount();
    if (!timerSet) {
        timer = now;
        timerSet = true;
    }
    // The first call only starts the timer: started at 1000, it posts a move at 1101 at the
    // earliest. The unsigned difference stays right when the tick count wraps to 0.
    if (now - timer <= 100) return;
    timer = now;
    if (HWND target = repeat->GetNativeHandle()) PostCursorMove(target);
}

intptr_t RunModalLoop(qvWindow* window) {
    qvWindow* previous = currentModalWindow;
    ReleaseCapture();
    const HWND handle = window != nullptr ? window->GetNativeHandle() : nullptr;
    DisableThreadWindowsForModal(handle, false);
    currentModalWindow = window;
    BringWindowToTop(handle);
    MSG message;
    // Throws away mouse input queued before the modal window came up, so that old clicks don't act
    // on it.
    while (PeekMessageA(&message, nullptr, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) {
    }
    ++modalDepth;
    while (!quitFlag) {
        if (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!GetMessageA(&message, nullptr, 0, 0)) break;
            TranslateMessage(&message);
            DispatchMessageA(&message);
            AutoRepeatStep(afterMessageTimer, afterMessageTimerSet);
            // A handler may just have ended the loop; its windows then get no further redraw from
            // here.
            if (quitFlag) break;
            RedrawAllDirtyWindowsAndFocus();
            continue;
        }
        AutoRepeatStep(idleTimer, idleTimerSet);
        if (quitFlag) break;
        RedrawAllDirtyWindowsAndFocus();
        Sleep(30);
    }
    // The previous window has to be enabled again before SetActiveWindow below can usefully hand
    // it the activation.
    DisableThreadWindowsForModal(handle, true);
    --modalDepth;
    // Cleared here, or the quit meant for this loop would end the enclosing one too.
    quitFlag = false;
    currentModalWindow = previous;
    if (previous != nullptr) SetActiveWindow(previous->GetNativeHandle());
    ReleaseCapture();
    return static_cast<intptr_t>(message.wParam);
}

static bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }

void PumpUntilMouseOrCommand(qvWindow* window) {
    const HWND own = window != nullptr ? window->GetNativeHandle() : nullptr;
    MSG message;
    // An empty queue ends the pump as well, so the long operation gets control back without
    // waiting for input.
    while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
        // A quit, command, close or destroy belongs to the loop that runs this: it stays
        // queued for it (the pump only ends).
        if (message.message == WM_QUIT || message.message == WM_COMMAND || message.message == WM_CLOSE ||
            message.message == WM_DESTROY)
            return;
        GetMessageA(&message, nullptr, 0, 0);
        if (IsMouseMessage(message.message) && (window == nullptr || message.hwnd != own)) return;
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

qvWindow* FindDeepestWindowAt(qvWindow* window, int32_t x, int32_t y) {
    if (window == nullptr) return nullptr;
    qvWindow* found = window;
    for (;;) {
        // The same x and y go down to each level unchanged. The descent stops at a window that
        // answers null or itself.
        qvWindow* next = found->ChildAtPoint(x, y);
        if (next == nullptr || next == found) return found;
        found = next;
    }
}

// The top bit of the SHORT result means the key is down now, which makes it negative. This asks
// the keyboard state directly, not the message being handled.
static bool KeyHeld(int key) { return GetAsyncKeyState(key) < 0; }

bool IsMouseButtonDown() { return KeyHeld(VK_LBUTTON) || KeyHeld(VK_RBUTTON); }
bool IsShiftKeyDown() { return KeyHeld(VK_SHIFT); }
bool IsAltKeyDown() { return KeyHeld(VK_MENU); }
bool IsControlKeyDown() { return KeyHeld(VK_CONTROL); }
bool IsControlModifierDown() { return KeyHeld(VK_CONTROL); }
bool IsSpaceKeyDown() { return KeyHeld(VK_SPACE); }
bool IsEscapeKeyDown() { return KeyHeld(VK_ESCAPE); }
// True while the key is held, not while the lock is on.
bool IsCapsLockDown() { return KeyHeld(VK_CAPITAL); }
