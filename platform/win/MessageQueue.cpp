/*
 * Gives each thread a message queue with timers, a quit flag and the Win32 calls that work on
 * them. PeekMessageA and GetMessageA both go through TakeMessage, which first lets the presenter
 * run and then looks for posted messages, a quit, painting and due timers in that order. Sleep and
 * TakeMessage share three atomic times, from which MessageLoopIdleSeconds works out how long the
 * loops have waited in vain. TranslateMessage and TranslateAcceleratorA turn a key message into a
 * character or a command, and a loop calls them before DispatchMessageA.
 */
#include "platform/win/Win32Windows.h"

#include "platform/win/MessageLoopWatch.h"
#include "platform/win/WindowPresentation.h"
#include "platform/win/internal/WindowRecord.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

using win::detail::Live;
using win::detail::MessageQueue;

// What an HACCEL points to; it lives from CreateAcceleratorTableA to DestroyAcceleratorTable.
struct NativeAccelTable {
    std::vector<ACCEL> entries;
};

MessageQueue& win::detail::ThreadQueue() {
    // Created on a thread's first use, so posting, timers and quitting act on the calling thread
    // alone.
    thread_local MessageQueue queue;
    return queue;
}

// Assigns a fresh queue in place, which drops posted messages, timers and a pending quit together.
void win::detail::ResetQueue() { ThreadQueue() = MessageQueue{}; }

// Removes the window's posted messages and its timers, so that neither is delivered under a handle
// no longer in use.
void win::detail::ForgetWindowMessages(HWND window) {
    MessageQueue& q = ThreadQueue();
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(), [window](const MSG& m) { return m.hwnd == window; }),
                   q.posted.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [window](const win::detail::Timer& t) { return t.window == window; }),
                   q.timers.end());
}

DWORD GetTickCount() { return GetUIServices().TickCount(); }

// When a message was last taken and when the current wait began, in steady nanoseconds.
// The loops wait by sleeping between looks at the queue; a wait continues while the sleeps
// follow each other closely and no message is taken between them. The steady clock, not
// GetTickCount: a test may freeze the services' clock.
static std::atomic<std::int64_t> lastMessageTaken{0};
// 0 until the first Sleep, which MessageLoopIdleSeconds takes as no wait at all.
static std::atomic<std::int64_t> waitBegan{0};
static std::atomic<std::int64_t> lastSleepEnded{0};
// The longest pause between two sleeps, one second, that still counts as the same wait.
static constexpr std::int64_t kWaitGapNs = 1'000'000'000;

static std::int64_t SteadyNow() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void Sleep(DWORD milliseconds) {
    const std::int64_t now = SteadyNow();
    // A new wait starts if a message was taken since the last one began, or if the program was
    // busy for over a second between sleeps. Otherwise the start is kept: a loop that sleeps 10 ms
    // at a time from second 5 and takes nothing still has 5 as its start at second 8, so the idle
    // time is 3.
    if (lastMessageTaken.load(std::memory_order_relaxed) >= waitBegan.load(std::memory_order_relaxed) ||
        now - lastSleepEnded.load(std::memory_order_relaxed) > kWaitGapNs)
        waitBegan.store(now, std::memory_order_relaxed);
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    lastSleepEnded.store(SteadyNow(), std::memory_order_relaxed);
}

double win::MessageLoopIdleSeconds() {
    const std::int64_t now = SteadyNow();
    const std::int64_t began = waitBegan.load(std::memory_order_relaxed);
    if (began == 0 || lastMessageTaken.load(std::memory_order_relaxed) >= began) return 0.0;
    // No sleep has ended for two seconds, so the loop is presumably at work rather than waiting.
    // The limit is double that in Sleep, which leaves room for the sleep in progress.
    if (now - lastSleepEnded.load(std::memory_order_relaxed) > 2 * kWaitGapNs) return 0.0;
    return static_cast<double>(now - began) / 1e9;
}

BOOL MessageBeep(UINT) {
    GetUIServices().Beep();
    return TRUE;
}

static bool IsWithin(HWND filter, HWND window) {
    // Climbs from the window through its parents, so a filter also accepts messages for the
    // windows inside it. A null or destroyed window matches no filter.
    for (HWND w = Live(window); w != nullptr; w = w->parent)
        if (w == filter) return true;
    return false;
}

static bool Matches(const MSG& m, HWND filter, UINT first, UINT last) {
    if (filter != nullptr && !IsWithin(filter, m.hwnd)) return false;
    // Two zeros mean no range, as in Win32.
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

static MSG MakeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    MSG m;
    m.hwnd = window;
    m.message = message;
    m.wParam = wParam;
    m.lParam = lParam;
    m.time = GetTickCount();
    // The pointer's place is fixed when the message is made. The menu loop relies on this to judge
    // a click by where it happened.
    GetCursorPos(&m.pt);
    return m;
}

// Posted messages first, then a posted quit, then painting, then timers: the order in which
// a person's input, then screen updates, then clocks are served.
static bool TakeMessageNow(MSG* out, HWND filter, UINT first, UINT last, bool remove);

static bool TakeMessage(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    const bool taken = TakeMessageNow(out, filter, first, last, remove);
    // Recording here covers every way TakeMessageNow can succeed. A look without removal is not
    // counted, so a loop that only peeks still appears to be waiting.
    if (taken && remove) lastMessageTaken.store(SteadyNow(), std::memory_order_relaxed);
    return taken;
}

static bool TakeMessageNow(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
    // Runs first, so that input the presenter brings in can be found by this same look.
    win::detail::PumpPresenter();
    MessageQueue& q = win::detail::ThreadQueue();
    for (auto it = q.posted.begin(); it != q.posted.end(); ++it) {
        if (!Matches(*it, filter, first, last)) continue;
        *out = *it;
        // Erasing invalidates the iterator, which is harmless only because the function returns at
        // once.
        if (remove) q.posted.erase(it);
        return true;
    }
    // A quit is taken whatever the window filter, but only by a range that holds it, so that
    // clearing out mouse messages cannot swallow it.
    if (q.quitPosted && ((first == 0 && last == 0) || (WM_QUIT >= first && WM_QUIT <= last))) {
        *out = MakeMessage(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
        if (remove) q.quitPosted = false;
        return true;
    }
    if (first == 0 && last == 0 ? true : (WM_PAINT >= first && WM_PAINT <= last)) {
        if (HWND paint = win::detail::FindWindowToPaint(filter)) {
            *out = MakeMessage(paint, WM_PAINT, 0, 0);
            return true;  // stays until the window's update area is validated
        }
    }
    const DWORD now = GetTickCount();
    for (win::detail::Timer& t : q.timers) {
        // The signed difference keeps working when the tick count wraps: with due at 0xFFFFFFFB
        // and now at 5 the difference is 10, so the timer is due; with the two swapped it is -10
        // and the timer waits.
        if (static_cast<int32_t>(now - t.due) < 0) continue;
        MSG m = MakeMessage(t.window, WM_TIMER, t.id, reinterpret_cast<LPARAM>(t.procedure));
        if (t.window == nullptr ? filter != nullptr : !Matches(m, filter, first, last)) continue;
        // The next period counts from now, so missed ticks merge into one. A 100 ms timer due at
        // 1000 but taken at 1350 gives one message and is next due at 1450.
        if (remove) t.due = now + t.period;
        *out = m;
        return true;
    }
    return false;
}

// Only looks at what is already queued: nothing is removed and the presenter is not run.
bool win::detail::KeyMessageWaiting() {
    for (const MSG& m : win::detail::ThreadQueue().posted)
        if (m.message >= WM_KEYDOWN && m.message <= WM_SYSCHAR) return true;
    return false;
}

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // A null window is accepted and makes a message for the thread itself, which DispatchMessageA
    // does not deliver to any window.
    if (window != nullptr && Live(window) == nullptr) return FALSE;
    win::detail::ThreadQueue().posted.push_back(MakeMessage(window, message, wParam, lParam));
    return TRUE;
}

void PostQuitMessage(int exitCode) {
    MessageQueue& q = win::detail::ThreadQueue();
    // A flag rather than a queue entry, so messages already posted are served before the quit. A
    // second call before it is taken replaces the exit code.
    q.quitPosted = true;
    q.quitCode = exitCode;
}

BOOL PeekMessageA(MSG* outMessage, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
    if (outMessage == nullptr) return FALSE;
    return TakeMessage(outMessage, window, filterMin, filterMax, (removeFlags & PM_REMOVE) != 0) ? TRUE : FALSE;
}

BOOL GetMessageA(MSG* outMessage, HWND window, UINT filterMin, UINT filterMax) {
    // The error value -1 is not FALSE, so a loop that tests only for nonzero would carry on after
    // it.
    if (outMessage == nullptr || (window != nullptr && Live(window) == nullptr)) return -1;
    while (!TakeMessage(outMessage, window, filterMin, filterMax, true)) Sleep(1);
    return outMessage->message == WM_QUIT ? FALSE : TRUE;
}

// The punctuation keys of a US layout: the key, its character and its character with Shift.
struct PunctuationKey {
    int key;
    char plain, shifted;
};
static constexpr PunctuationKey kPunctuationKeys[] = {
    {VK_OEM_MINUS, '-', '_'}, {VK_OEM_PERIOD, '.', '>'}, {VK_OEM_COMMA, ',', '<'}, {VK_OEM_1, ';', ':'},
    {VK_OEM_PLUS, '=', '+'},  {VK_OEM_2, '/', '?'},      {VK_OEM_3, '`', '~'},     {VK_OEM_4, '[', '{'},
    {VK_OEM_5, '\\', '|'},   {VK_OEM_6, ']', '}'},      {VK_OEM_7, '\'', '"'}};

// The character a key gives with the present Shift, Ctrl and Caps Lock state (a US layout);
// 0 when the key gives none.
static int CharacterOfKey(int key) {
    // GetKeyState is negative while a key is down; for Caps Lock the low bit tells whether it is
    // switched on.
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0;
    if (key >= 'A' && key <= 'Z') {
        // Ctrl with a letter gives a control character: Ctrl+C is 67 - 65 + 1 = 3.
        if (control) return key - 'A' + 1;
        // Shift or Caps Lock alone gives a capital, and both together cancel out. Adding 32 makes
        // the small letter, 65 to 97.
        return (shift != caps) ? key : key + 32;
    }
    if (control) return 0;
    // The string is indexed by the digit, so it starts with the character above 0: Shift+2 picks
    // index 2, '@'.
    if (key >= '0' && key <= '9') return shift ? ")!@#$%^&*("[key - '0'] : key;
    if (key >= VK_NUMPAD0 && key <= VK_NUMPAD0 + 9) return '0' + key - VK_NUMPAD0;
    for (const PunctuationKey& p : kPunctuationKeys)
        if (p.key == key) return shift ? p.shifted : p.plain;
    switch (key) {
    case VK_SPACE:
        return ' ';
    case VK_RETURN:
        return '\r';
    case VK_BACK:
        return '\b';
    case VK_TAB:
        return '\t';
    case VK_ESCAPE:
        return 27;
    case VK_MULTIPLY:
        return '*';
    case VK_ADD:
        return '+';
    case VK_SUBTRACT:
        return '-';
    case VK_DECIMAL:
        return '.';
    case VK_DIVIDE:
        return '/';
    default:
        return 0;
    }
}

BOOL TranslateMessage(const MSG* message) {
    if (message == nullptr || (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN)) return FALSE;
    const int character = CharacterOfKey(static_cast<int>(message->wParam));
    // Keys without a character, such as the arrows, queue nothing.
    if (character == 0) return FALSE;
    // The character comes next, before anything queued after the key.
    MSG m = MakeMessage(message->hwnd, message->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR,
                        static_cast<WPARAM>(character), message->lParam);
    win::detail::ThreadQueue().posted.push_front(m);
    return TRUE;
}

LRESULT DispatchMessageA(const MSG* message) {
    if (message == nullptr) return 0;
    // A timer with a procedure carries it in lParam and is called directly. This comes before the
    // window check because such a timer may have no window.
    if (message->message == WM_TIMER && message->lParam != 0) {
        auto procedure = reinterpret_cast<TIMERPROC>(message->lParam);
        procedure(message->hwnd, WM_TIMER, message->wParam, GetTickCount());
        return 0;
    }
    // The window may have been destroyed between taking the message and dispatching it.
    if (Live(message->hwnd) == nullptr) return 0;
    return SendMessageA(message->hwnd, message->message, message->wParam, message->lParam);
}

UINT_PTR SetTimer(HWND window, UINT_PTR id, UINT milliseconds, TIMERPROC procedure) {
    if (window != nullptr && Live(window) == nullptr) return 0;
    MessageQueue& q = win::detail::ThreadQueue();
    milliseconds = std::max<UINT>(milliseconds, 10);  // the system's shortest period
    // Without a window the caller's id is ignored and a new one is made; the caller needs the
    // returned value for KillTimer.
    if (window == nullptr) id = q.nextTimerId++;
    for (win::detail::Timer& t : q.timers) {
        // Setting a window's timer again under the same id restarts it with the new period and
        // procedure instead of adding a second one.
        if (t.window == window && t.id == id) {
            t.period = milliseconds;
            t.due = GetTickCount() + milliseconds;
            t.procedure = procedure;
            return window != nullptr ? 1 : id;
        }
    }
    q.timers.push_back({window, id, milliseconds, GetTickCount() + milliseconds, procedure});
    return window != nullptr ? 1 : id;
}

BOOL KillTimer(HWND window, UINT_PTR id) {
    MessageQueue& q = win::detail::ThreadQueue();
    // Kept to tell whether a timer was really removed; dropping a pending message alone does not
    // make the result TRUE.
    const auto before = q.timers.size();
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const win::detail::Timer& t) { return t.window == window && t.id == id; }),
                   q.timers.end());
    // A killed timer's pending WM_TIMER goes too.
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                  [&](const MSG& m) {
                                      return m.message == WM_TIMER && m.hwnd == window && m.wParam == id;
                                  }),
                   q.posted.end());
    return q.timers.size() != before ? TRUE : FALSE;
}

HACCEL CreateAcceleratorTableA(const ACCEL* entries, int count) {
    if (entries == nullptr || count < 1) return nullptr;
    auto* table = new NativeAccelTable;
    // The entries are copied, so the caller's array may go away afterwards.
    table->entries.assign(entries, entries + count);
    return table;
}

BOOL DestroyAcceleratorTable(HACCEL table) {
    delete table;
    return TRUE;
}

// A result of 1 means the key was used up as a command, and the loop should then neither translate
// nor dispatch it.
int TranslateAcceleratorA(HWND window, HACCEL table, MSG* message) {
    if (table == nullptr || message == nullptr || Live(window) == nullptr) return 0;
    if (message->message != WM_KEYDOWN && message->message != WM_SYSKEYDOWN) return 0;
    const bool shift = GetKeyState(VK_SHIFT) < 0;
    const bool control = GetKeyState(VK_CONTROL) < 0;
    const bool alt = GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : table->entries) {
        // Only entries given as virtual keys are compared; entries given as characters are passed
        // over.
        if (!(a.fVirt & FVIRTKEY) || a.key != message->wParam) continue;
        // The modifiers must match exactly, so an entry for Ctrl+S does not fire on Ctrl+Shift+S.
        if (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != control ||
            ((a.fVirt & FALT) != 0) != alt)
            continue;
        // Sent rather than posted, so the command has been handled before this returns. The high
        // word 1 marks an accelerator, where a menu's command has 0.
        SendMessageA(window, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// The MDI client here has no window menu, so no key is an MDI system key.
BOOL TranslateMDISysAccel(HWND, MSG*) { return FALSE; }

// Hands the pixels of changed windows to the presenter and then lets it pump input. It runs on
// every look at the queue, so a thread that stops looking also stops updating its windows.
void win::detail::PumpPresenter() {
    WindowPresenter* presenter = GetWindowPresenter();
    if (presenter == nullptr) return;
    // Painting marks a window for presenting; drawing outside painting is caught up with
    // every tenth of a second.
    static auto lastFullPresent = std::chrono::steady_clock::now();
    const auto now = std::chrono::steady_clock::now();
    const bool presentAll = now - lastFullPresent > std::chrono::milliseconds(100);
    if (presentAll) lastFullPresent = now;
    for (HWND top : ThreadTopLevelWindows()) {
        // Hidden windows and windows without a surface are skipped with their mark left set, so
        // they are presented once they can be.
        if (!(top->presentPending || presentAll) || !(top->style & WS_VISIBLE) || top->surface == nullptr) continue;
        top->presentPending = false;
        PixelSurface& s = *top->surface;
        if (!s.Empty()) presenter->PresentPixels(top, s.pixels, s.width, s.height);
    }
    presenter->PumpInput();
}
