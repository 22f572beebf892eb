/*
 * Drives the window system through its Win32-style calls and checks messages, geometry, input,
 * focus and painting. Messages reach the tests by two routes: those handed to a window procedure
 * are recorded by RecordingProc in the shared log, and those waiting in the queue are collected by
 * Drain or PeekMessageA. Time is a tick count that tests advance by hand, so timers and double
 * clicks need no real waiting. The window system, the headless services and the log are global, so
 * the fixture resets them before and after a test.
 */
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include "platform/UIServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// One message as it arrived at RecordingProc. A pointer carried in lParam is kept as a bare number
// and may be stale once the message has been handled, so it must not be followed later.
struct Logged {
    HWND window;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

// Shared by all windows that use RecordingProc. Tests clear it just before the step they examine,
// so that messages from the set-up do not mix with the expected ones.
std::vector<Logged> logged;

LRESULT RecordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    // Recorded before the default processing runs, so messages sent from inside that processing
    // appear after the one that caused them.
    logged.push_back({window, message, wParam, lParam});
    return DefWindowProcA(window, message, wParam, lParam);
}

// Messages of interest only (sizes, moves and activation noise filtered when asked).
std::vector<UINT> MessagesTo(HWND window, std::initializer_list<UINT> wanted) {
    // Keeps the order of arrival and drops what is not wanted; a null window matches the messages
    // of all windows.
    std::vector<UINT> out;
    for (const Logged& l : logged)
        if ((window == nullptr || l.window == window) && std::find(wanted.begin(), wanted.end(), l.message) != wanted.end())
            out.push_back(l.message);
    return out;
}

// An invented handle used for its identity alone: classes are registered and looked up under it,
// and a lookup under a different value has to fail.
HINSTANCE const kModule = reinterpret_cast<HINSTANCE>(0x1234);

class WindowSystem : public ::testing::Test {
protected:
    void SetUp() override {
        ResetWindowSystem();
        DefaultHeadlessUIServices().Reset();
        // Starts the clock at a known non-zero value; later steps only advance it, so results do
        // not depend on the machine's speed.
        DefaultHeadlessUIServices().SetTickCount(1000);
        WNDCLASSA c;
        c.style = CS_DBLCLKS;
        c.lpfnWndProc = RecordingProc;
        c.hInstance = kModule;
        c.lpszClassName = "Recorder";
        ASSERT_NE(RegisterClassA(&c), 0);
        // Copying the first class leaves the style and the name as the only differences, so a
        // different outcome in the mouse test comes from the missing CS_DBLCLKS.
        WNDCLASSA plain = c;
        plain.style = 0;
        plain.lpszClassName = "NoDouble";
        ASSERT_NE(RegisterClassA(&plain), 0);
        logged.clear();
    }
    void TearDown() override {
        ResetWindowSystem();
        DefaultHeadlessUIServices().Reset();
        logged.clear();
    }

    // The default style has neither border nor caption, so client and window areas coincide and
    // tests can add the window's position directly to client coordinates.
    static HWND Top(int x, int y, int w, int h, DWORD style = WS_POPUP | WS_VISIBLE, const char* cls = "Recorder") {
        return CreateWindowExA(0, cls, "top", style, x, y, w, h, nullptr, nullptr, kModule, nullptr);
    }
    // For a child window the menu argument carries the control's id, hence the cast. The extra
    // style replaces WS_VISIBLE: 0 makes a hidden child, and a disabled but visible one must name
    // both flags.
    static HWND Child(HWND parent, int id, int x, int y, int w, int h, DWORD extra = WS_VISIBLE,
                      const char* cls = "Recorder") {
        return CreateWindowExA(0, cls, "child", WS_CHILD | extra, x, y, w, h, parent,
                               reinterpret_cast<HMENU>(static_cast<intptr_t>(id)), kModule, nullptr);
    }
    static std::vector<MSG> Drain() {
        std::vector<MSG> out;
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
            if (m.message == WM_PAINT) {
                // A paint message keeps coming back until its window's update area is empty.
                // Validating here ends that; otherwise this loop would never finish. The collected
                // messages are not dispatched, so no window procedure sees them.
                ValidateRect(m.hwnd, nullptr);
                continue;
            }
            out.push_back(m);
        }
        return out;
    }
};

TEST_F(WindowSystem, CreationAndDestructionSendTheirMessagesInOrder) {
    HWND top = Top(10, 10, 200, 100);
    HWND child = Child(top, 7, 5, 5, 50, 20);
    ASSERT_NE(child, nullptr);
    // The procedure must already hear WM_NCCREATE and WM_CREATE while CreateWindowExA is still
    // running, with size and position following once the window exists.
    EXPECT_EQ(MessagesTo(child, {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}),
              (std::vector<UINT>{WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE}));
    EXPECT_EQ(GetParent(child), top);
    EXPECT_EQ(GetWindowLongPtrA(child, GWLP_ID), 7);
    logged.clear();
    EXPECT_TRUE(DestroyWindow(top));
    // The parent hears of its destruction first, the children end first.
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : logged)
        if (l.message == WM_DESTROY || l.message == WM_NCDESTROY) order.emplace_back(l.window, l.message);
    // WM_DESTROY travels from parent to child and WM_NCDESTROY back from child to parent, so a
    // parent can still reach its children while it handles WM_DESTROY.
    const std::vector<std::pair<HWND, UINT>> expected = {
        {top, WM_DESTROY}, {child, WM_DESTROY}, {child, WM_NCDESTROY}, {top, WM_NCDESTROY}};
    EXPECT_EQ(order, expected);
    EXPECT_FALSE(IsWindow(top));
    EXPECT_FALSE(IsWindow(child));
    // A stale handle is refused, not followed.
    EXPECT_FALSE(ShowWindow(child, SW_SHOW));
    EXPECT_FALSE(PostMessageA(top, WM_USER, 0, 0));
    EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(WindowSystem, RefusedCreationsLeaveNoWindow) {
    // Two separate reasons for refusal: a class name nobody registered, and a WS_CHILD window
    // without a parent. The live count shows that neither leaves a half-made window behind.
    EXPECT_EQ(CreateWindowExA(0, "Unknown", "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, kModule, nullptr), nullptr);
    EXPECT_EQ(CreateWindowExA(0, "Recorder", "", WS_CHILD, 0, 0, 1, 1, nullptr, nullptr, kModule, nullptr), nullptr);
    EXPECT_EQ(LiveWindowCount(), 0);
}

TEST_F(WindowSystem, ClassesAndAtomsCountTheirUsers) {
    WNDCLASSA info;
    EXPECT_TRUE(GetClassInfoA(kModule, "recorder", &info));  // names ignore case
    EXPECT_FALSE(GetClassInfoA(reinterpret_cast<HINSTANCE>(0x99), "Recorder", &info));
    EXPECT_TRUE(GetClassInfoA(nullptr, "tooltips_class32", &info));  // the system's own
    const ATOM a = GlobalAddAtomA("Name");
    EXPECT_EQ(GlobalAddAtomA("NAME"), a);
    // The name was added twice, so the first delete only lowers its count and the name can still
    // be found. The second delete removes it. A return of 0 means success in both cases.
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("Name"), a);
    EXPECT_EQ(GlobalDeleteAtom(a), 0);
    EXPECT_EQ(GlobalFindAtomA("Name"), 0);
    HWND w = Top(0, 0, 10, 10);
    EXPECT_FALSE(UnregisterClassA("Recorder", kModule));  // in use
    DestroyWindow(w);
    // With its last window destroyed the class is free, so the same call that was refused above
    // now succeeds.
    EXPECT_TRUE(UnregisterClassA("Recorder", kModule));
}

TEST_F(WindowSystem, GeometryOfFramesAndPointMapping) {
    struct Case {
        const char* name;
        DWORD style;
        DWORD exStyle;
        RECT client;
        POINT clientOrigin;
    };
    // The caption and thick frame case loses 4 pixels on each side and 20 more on top: 200 - 8 =
    // 192 wide, 100 - 28 = 72 high, with the client origin at 100 + 4 and 50 + 24. The modal frame
    // takes 3 pixels a side and the border 1.
    const Case cases[] = {
        {"bare popup", WS_POPUP, 0, {0, 0, 200, 100}, {100, 50}},
        {"caption and thick frame", WS_POPUP | WS_CAPTION | WS_THICKFRAME, 0, {0, 0, 192, 72}, {104, 74}},
        {"modal frame", WS_POPUP, WS_EX_DLGMODALFRAME, {0, 0, 194, 94}, {103, 53}},
        {"border", WS_POPUP | WS_BORDER, 0, {0, 0, 198, 98}, {101, 51}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HWND w = CreateWindowExA(c.exStyle, "Recorder", "", c.style, 100, 50, 200, 100, nullptr, nullptr, kModule,
                                 nullptr);
        RECT client;
        GetClientRect(w, &client);
        EXPECT_EQ(client.right, c.client.right);
        EXPECT_EQ(client.bottom, c.client.bottom);
        POINT p{0, 0};
        ClientToScreen(w, &p);
        EXPECT_EQ(p.x, c.clientOrigin.x);
        EXPECT_EQ(p.y, c.clientOrigin.y);
        // The reverse direction: growing the client area by the frame of the same styles must lead
        // back to the 200 by 100 the window was created with.
        RECT adjusted{0, 0, client.right, client.bottom};
        AdjustWindowRectEx(&adjusted, c.style, FALSE, c.exStyle);
        EXPECT_EQ(adjusted.right - adjusted.left, 200);
        EXPECT_EQ(adjusted.bottom - adjusted.top, 100);
        DestroyWindow(w);
    }
    HWND top = Top(100, 50, 300, 200);
    HWND child = Child(top, 1, 20, 30, 100, 50, WS_VISIBLE | WS_BORDER);
    HWND grandChild = Child(child, 2, 5, 6, 10, 10);
    POINT p{1, 2};
    MapWindowPoints(grandChild, top, &p, 1);
    EXPECT_EQ(p.x, 1 + 5 + 1 + 20);  // the child's border shifts its client area
    EXPECT_EQ(p.y, 2 + 6 + 1 + 30);
    RECT r;
    GetWindowRect(grandChild, &r);
    EXPECT_EQ(r.left, 100 + 20 + 1 + 5);
    // SWP_NOSIZE makes the two zeros for the size ignored. The child moves 20 to the right, and
    // the grandchild's screen position follows from 126 to 146 although nothing was called on it.
    SetWindowPos(child, nullptr, 40, 60, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    GetWindowRect(grandChild, &r);
    EXPECT_EQ(r.left, 100 + 40 + 1 + 5);
    EXPECT_EQ(r.right - r.left, 10);
}

TEST_F(WindowSystem, ChildWindowFromPointExSkipsWhatItIsAsked) {
    HWND top = Top(0, 0, 200, 200);
    // The three siblings cover the same square, and the one created first lies on top. The flags
    // therefore decide how far down the search goes: past the hidden one, then past the disabled
    // one.
    HWND hidden = Child(top, 1, 0, 0, 50, 50, 0);
    HWND disabled = Child(top, 2, 0, 0, 50, 50, WS_VISIBLE | WS_DISABLED);
    HWND plain = Child(top, 3, 0, 0, 50, 50);
    struct Case {
        const char* name;
        POINT point;
        UINT flags;
        HWND expected;
    };
    // Rectangles exclude their right and bottom edges: x 50 is already outside a child 50 wide,
    // and x 200 is outside the parent, where the answer is null instead of the parent itself.
    const Case cases[] = {
        {"all: the topmost child", {10, 10}, CWP_ALL, hidden},
        {"skip invisible", {10, 10}, CWP_SKIPINVISIBLE, disabled},
        {"skip invisible and disabled", {10, 10}, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED, plain},
        {"right edge is outside a child", {50, 10}, CWP_ALL, top},
        {"no child there", {100, 100}, CWP_ALL, top},
        {"outside the parent", {200, 10}, CWP_ALL, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ChildWindowFromPointEx(top, c.point, c.flags), c.expected);
    }
    // Bringing a child to the top changes who is found first.
    BringWindowToTop(plain);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{10, 10}, CWP_ALL), plain);
    EXPECT_EQ(WindowFromPoint(POINT{10, 10}), plain);
}

// A group box made before the controls it frames lies above them; the mouse goes through it
// to them, and only its empty part is the box's own.
TEST_F(WindowSystem, AGroupBoxLetsTheMouseThroughToTheControlsItFrames) {
    HWND top = Top(100, 100, 300, 200);
    HWND group = CreateWindowExA(0, "BUTTON", "Group", WS_CHILD | WS_VISIBLE | BS_GROUPBOX, 10, 10, 200, 150, top,
                                 nullptr, kModule, nullptr);
    ASSERT_NE(group, nullptr);
    HWND inside = Child(top, 1, 20, 30, 100, 20);
    HWND hiddenInside = Child(top, 2, 20, 100, 100, 20, 0);
    HWND disabledInside = Child(top, 3, 20, 130, 100, 20, WS_VISIBLE | WS_DISABLED);
    HWND across = Child(top, 4, 150, 30, 100, 20);  // half in the box, half out
    // Creating and showing windows may have queued messages; they are removed first so that the
    // presses below start from an empty queue.
    Drain();
    struct Case {
        const char* name;
        POINT point;  // in the top window
        HWND expected;
    };
    // In these coordinates the box spans x 10 to 210 and the last control x 150 to 250. So (180,
    // 40) lies in both, while (230, 40) lies in the control alone.
    const Case cases[] = {
        {"a control in the box", {50, 40}, inside},
        {"the box's empty part", {50, 70}, group},
        {"a hidden control in the box", {50, 110}, group},
        {"a disabled control in the box", {50, 140}, group},
        {"the part of a control inside the box", {180, 40}, across},
        {"the part of a control outside it", {230, 40}, across},
        {"outside the box", {250, 180}, top},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowFromPoint(POINT{100 + c.point.x, 100 + c.point.y}), c.expected);
        const HWND pressed = SimulateMouse(MouseAction::LeftDown, 100 + c.point.x, 100 + c.point.y);
        SimulateMouse(MouseAction::LeftUp, 100 + c.point.x, 100 + c.point.y);
        // Moves the clock well beyond the double-click time, so a press is judged apart from the
        // one in the previous case.
        DefaultHeadlessUIServices().AdvanceTickCount(1000);
        Drain();
        EXPECT_EQ(pressed, c.expected);
    }
    // The box gives way to siblings the flags admit. CWP_ALL finds even the hidden control, and
    // without CWP_SKIPDISABLED the disabled one is found, whereas the mouse stopped at the box in
    // both places.
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{50, 40}, CWP_SKIPINVISIBLE), inside);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{50, 110}, CWP_ALL), hiddenInside);
    EXPECT_EQ(ChildWindowFromPointEx(top, POINT{50, 140}, CWP_SKIPINVISIBLE), disabledInside);
}

TEST_F(WindowSystem, QueueServesPostedThenQuitThenPaintThenTimers) {
    HWND w = Top(0, 0, 50, 50);
    Drain();
    // The sources are set up in nearly the reverse of the order in which they must be served, so a
    // queue that simply kept the order of the calls would fail.
    SetTimer(w, 5, 100, nullptr);
    InvalidateRect(w, nullptr, FALSE);
    PostQuitMessage(3);
    PostMessageA(w, WM_USER + 1, 1, 2);
    PostMessageA(w, WM_USER + 2, 0, 0);
    DefaultHeadlessUIServices().AdvanceTickCount(150);
    MSG m;
    std::vector<UINT> order;
    // The limit of five ends the loop even if a message kept being offered again. Validating the
    // window takes its paint message out of the running, so that the timer gets its turn.
    for (int i = 0; i < 5 && PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE); ++i) {
        order.push_back(m.message);
        if (m.message == WM_PAINT) ValidateRect(m.hwnd, nullptr);
        if (m.message == WM_QUIT) {
            EXPECT_EQ(m.wParam, 3u);
        }
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_QUIT, WM_PAINT, WM_TIMER}));
    // The timer is due again only after its period.
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DefaultHeadlessUIServices().AdvanceTickCount(100);
    // PM_NOREMOVE only looks, so the tick is still pending when the timer is killed; the empty
    // queue afterwards shows that killing a timer also withdraws a tick already due.
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, WM_TIMER);
    EXPECT_TRUE(KillTimer(w, 5));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    // Filters by window and range; GetMessage answers 0 for the quit.
    PostMessageA(w, WM_USER, 0, 0);
    PostMessageA(nullptr, WM_USER + 3, 0, 0);
    // The range lets this message overtake the WM_USER posted before it, which stays queued. It
    // was posted without a window, so it arrives with a null handle.
    EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_USER + 3, WM_USER + 3, PM_REMOVE));
    EXPECT_EQ(m.hwnd, nullptr);
    // The quit is requested while WM_USER still waits. GetMessageA has to hand out that message
    // first and report the quit, as FALSE, only in the next call.
    PostQuitMessage(0);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), TRUE);
    EXPECT_EQ(m.message, WM_USER);
    EXPECT_EQ(GetMessageA(&m, nullptr, 0, 0), FALSE);
}

TEST_F(WindowSystem, DestroyedWindowsLoseTheirQueuedMessagesAndTimers) {
    HWND w = Top(0, 0, 50, 50);
    Drain();
    PostMessageA(w, WM_USER, 0, 0);
    SetTimer(w, 1, 10, nullptr);
    DestroyWindow(w);
    // The clock passes the timer's 10 ms period ten times over, so a timer that had outlived its
    // window would show up in the peek below.
    DefaultHeadlessUIServices().AdvanceTickCount(100);
    MSG m;
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowSystem, TimerProceduresRunOnDispatch) {
    // Static because a lambda can be passed as a plain function pointer only if it captures
    // nothing. It is set to 0 separately so that running the test again in the same process starts
    // afresh.
    static int calls = 0;
    calls = 0;
    // Without a window the given id is not used; the system picks one, and this returned value is
    // what KillTimer needs later.
    const UINT_PTR id = SetTimer(nullptr, 0, 50, [](HWND, UINT, UINT_PTR, DWORD) { ++calls; });
    EXPECT_NE(id, 0u);
    DefaultHeadlessUIServices().AdvanceTickCount(60);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    DispatchMessageA(&m);
    EXPECT_EQ(calls, 1);
    KillTimer(nullptr, id);
}

TEST_F(WindowSystem, TranslateMessageTypesCharactersOfTheKeys) {
    HWND w = Top(0, 0, 50, 50);
    Drain();
    struct Case {
        const char* name;
        int key;
        std::vector<int> held;
        int character;  // 0: none
    };
    const Case cases[] = {
        {"letter", 'A', {}, 'a'},
        {"shifted letter", 'A', {VK_SHIFT}, 'A'},
        {"control letter", 'C', {VK_CONTROL}, 3},
        {"digit", '5', {}, '5'},
        {"control digit types nothing", '5', {VK_CONTROL}, 0},
        {"shifted digit", '1', {VK_SHIFT}, '!'},
        {"keypad star", VK_MULTIPLY, {}, '*'},
        {"arrow types nothing", VK_LEFT, {}, 0},
        {"return", VK_RETURN, {}, '\r'},
        // The frame window's zoom key, and punctuation a person types into a text.
        {"backquote", VK_OEM_3, {}, '`'},
        {"shifted backquote", VK_OEM_3, {VK_SHIFT}, '~'},
        {"control backquote types nothing", VK_OEM_3, {VK_CONTROL}, 0},
        {"semicolon", VK_OEM_1, {}, ';'},
        {"colon", VK_OEM_1, {VK_SHIFT}, ':'},
        {"equals", VK_OEM_PLUS, {}, '='},
        {"slash", VK_OEM_2, {}, '/'},
        {"question mark", VK_OEM_2, {VK_SHIFT}, '?'},
        {"left bracket", VK_OEM_4, {}, '['},
        {"backslash", VK_OEM_5, {}, '\\'},
        {"right brace", VK_OEM_6, {VK_SHIFT}, '}'},
        {"quote", VK_OEM_7, {}, '\''},
        {"double quote", VK_OEM_7, {VK_SHIFT}, '"'},
        {"comma", VK_OEM_COMMA, {}, ','},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Key states are global, so the held keys are released at the end of the pass; otherwise
        // Shift from one case would change the next.
        for (int k : c.held) SetKeyStateDown(k, true);
        MSG key;
        key.hwnd = w;
        key.message = WM_KEYDOWN;
        key.wParam = static_cast<WPARAM>(c.key);
        // The key message is built by hand and never queued, so a character found in the queue can
        // only come from this call. The return value must agree with whether there is one.
        EXPECT_EQ(TranslateMessage(&key) != FALSE, c.character != 0);
        MSG m;
        if (c.character != 0) {
            ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
            EXPECT_EQ(m.message, WM_CHAR);
            EXPECT_EQ(static_cast<int>(m.wParam), c.character);
        }
        EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        for (int k : c.held) SetKeyStateDown(k, false);
    }
    // Caps Lock toggles with each press.
    SetKeyStateDown(VK_CAPITAL, true);
    // The release must leave the toggle switched on: the letter typed next is a capital although
    // Shift is not held.
    SetKeyStateDown(VK_CAPITAL, false);
    MSG key;
    key.hwnd = w;
    key.message = WM_KEYDOWN;
    key.wParam = 'B';
    TranslateMessage(&key);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.wParam, static_cast<WPARAM>('B'));
}

TEST_F(WindowSystem, MouseInputFollowsCaptureDoubleClicksAndLeaves) {
    // On screen the left child covers x 100 to 200 and the right one x 200 to 300. The point (110,
    // 120) is therefore (10, 20) inside the left child.
    HWND top = Top(100, 100, 200, 200);
    HWND left = Child(top, 1, 0, 0, 100, 200);
    HWND right = Child(top, 2, 100, 0, 100, 200, WS_VISIBLE, "NoDouble");
    Drain();
    // Two quick presses in a window whose class asks for double clicks.
    EXPECT_EQ(SimulateMouse(MouseAction::LeftDown, 110, 120), left);
    SimulateMouse(MouseAction::LeftUp, 110, 120);
    DefaultHeadlessUIServices().AdvanceTickCount(100);
    // One pixel away and 100 ms later still counts as the same spot and a quick second press. The
    // double click replaces the second button-down message, so four messages arrive in all.
    SimulateMouse(MouseAction::LeftDown, 111, 121);
    SimulateMouse(MouseAction::LeftUp, 111, 121);
    std::vector<MSG> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].message, WM_LBUTTONDOWN);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 10);
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), 20);
    EXPECT_EQ(got[0].wParam & MK_LBUTTON, MK_LBUTTON);
    EXPECT_EQ(got[2].message, WM_LBUTTONDBLCLK);
    // Too slow, or a class without double clicks: two presses.
    for (POINT at : {POINT{110, 120}, POINT{250, 120}}) {
        SimulateMouse(MouseAction::LeftDown, at.x, at.y);
        SimulateMouse(MouseAction::LeftUp, at.x, at.y);
        // The first point tries a class with double clicks but waits 600 ms, the second waits only
        // 10 ms in a class without them. Both must give an ordinary second press, each for its own
        // reason.
        DefaultHeadlessUIServices().AdvanceTickCount(at.x == 110 ? 600 : 10);
        SimulateMouse(MouseAction::LeftDown, at.x, at.y);
        got = Drain();
        ASSERT_EQ(got.size(), 3u);
        EXPECT_EQ(got[2].message, WM_LBUTTONDOWN);
        SimulateMouse(MouseAction::LeftUp, at.x, at.y);
        Drain();
    }
    // With the capture, moves outside still reach the capturing window, in its coordinates.
    SetCapture(left);
    EXPECT_EQ(SimulateMouse(MouseAction::Move, 260, 90), left);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(got[0].lParam), 160);
    // The point lies above the window, whose origin is (100, 100), so y is 90 - 100 = -10. The
    // signed macro is needed here, as LOWORD or HIWORD would give a large positive number.
    EXPECT_EQ(GET_Y_LPARAM(got[0].lParam), -10);
    ReleaseCapture();
    // A tracked window hears when the cursor leaves it.
    SimulateMouse(MouseAction::Move, 150, 150);
    Drain();
    TRACKMOUSEEVENT track;
    track.dwFlags = TME_LEAVE;
    track.hwndTrack = left;
    EXPECT_TRUE(_TrackMouseEvent(&track));
    SimulateMouse(MouseAction::Move, 160, 150);
    // A move within the window brings just the move itself and keeps the tracking alive for the
    // step that follows.
    EXPECT_TRUE(Drain().size() == 1);
    SimulateMouse(MouseAction::Move, 250, 150);
    got = Drain();
    // Crossing to the neighbour queues two messages in a fixed order: the leave for the old
    // window, then the move for the new one.
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].message, WM_MOUSELEAVE);
    EXPECT_EQ(got[0].hwnd, left);
    EXPECT_EQ(got[1].hwnd, right);
}

TEST_F(WindowSystem, DisabledWindowsHearNoInput) {
    HWND top = Top(0, 0, 100, 100);
    HWND child = Child(top, 1, 0, 0, 50, 50, WS_VISIBLE | WS_DISABLED);
    Drain();
    // A disabled child is passed over: its parent gets the press.
    EXPECT_EQ(SimulateMouse(MouseAction::LeftDown, 10, 10), top);
    SimulateMouse(MouseAction::LeftUp, 10, 10);
    Drain();
    EnableWindow(child, TRUE);
    EnableWindow(top, FALSE);
    // With the top window disabled there is nobody to pass the press to: no window is returned,
    // nothing is queued and a beep sounds. A count of exactly 1 also shows that the earlier press,
    // which the parent took, was silent.
    EXPECT_EQ(SimulateMouse(MouseAction::LeftDown, 10, 10), nullptr);
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), 1);
    EXPECT_TRUE(Drain().empty());
}

TEST_F(WindowSystem, FocusAndActivationMessagesComeInOrder) {
    HWND first = Top(0, 0, 100, 100);
    HWND second = Top(200, 0, 100, 100);
    EXPECT_EQ(GetActiveWindow(), second);  // a shown window is activated
    HWND edit = Child(first, 1, 0, 0, 50, 20);
    logged.clear();
    // The child belongs to the window that is not active, so this one call must switch the active
    // window as well as move the focus.
    SetFocus(edit);
    EXPECT_EQ(GetActiveWindow(), first);
    EXPECT_EQ(GetFocus(), edit);
    std::vector<std::pair<HWND, UINT>> order;
    for (const Logged& l : logged)
        if (l.message == WM_ACTIVATE || l.message == WM_SETFOCUS || l.message == WM_KILLFOCUS)
            order.emplace_back(l.window, l.message);
    // Activating a window focuses it, then the focus moves on to the child.
    const std::vector<std::pair<HWND, UINT>> expected = {{second, WM_ACTIVATE},  {first, WM_ACTIVATE},
                                                         {second, WM_KILLFOCUS}, {first, WM_SETFOCUS},
                                                         {first, WM_KILLFOCUS},  {edit, WM_SETFOCUS}};
    EXPECT_EQ(order, expected);
    // Keys go to the focus; hiding the focus leaves none.
    EXPECT_EQ(SimulateKey('X', true), edit);
    ShowWindow(edit, SW_HIDE);
    EXPECT_EQ(GetFocus(), nullptr);
    // Destroying the active window activates its owner.
    HWND owned = CreateWindowExA(0, "Recorder", "", WS_POPUP | WS_VISIBLE, 0, 0, 10, 10, first, nullptr, kModule,
                                 nullptr);
    EXPECT_EQ(GetActiveWindow(), owned);
    DestroyWindow(owned);
    EXPECT_EQ(GetActiveWindow(), first);
    // Destroying the owner takes its owned windows with it.
    HWND owned2 = CreateWindowExA(0, "Recorder", "", WS_POPUP, 0, 0, 10, 10, first, nullptr, kModule, nullptr);
    DestroyWindow(first);
    EXPECT_FALSE(IsWindow(owned2));
}

TEST_F(WindowSystem, UpdateAreasGrowAndPaintingValidatesThem) {
    HWND top = Top(0, 0, 100, 100);
    HWND hidden = Child(top, 1, 0, 0, 10, 10, 0);
    Drain();
    RECT r{10, 10, 20, 20};
    InvalidateRect(top, &r, FALSE);
    RECT r2{50, 5, 60, 15};
    InvalidateRect(top, &r2, FALSE);
    RECT update;
    // The update area is kept as one rectangle around both parts, (10, 5) to (60, 20). It also
    // includes the stretch between them, which nobody invalidated.
    EXPECT_TRUE(GetUpdateRect(top, &update, FALSE));
    EXPECT_EQ(update.left, 10);
    EXPECT_EQ(update.top, 5);
    EXPECT_EQ(update.right, 60);
    EXPECT_EQ(update.bottom, 20);
    // Outside the client area nothing is added.
    RECT outside{200, 200, 300, 300};
    InvalidateRect(hidden, nullptr, FALSE);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_PAINT);
    EXPECT_EQ(m.hwnd, top);  // a hidden window is not painted
    DispatchMessageA(&m);    // the default processing validates
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
    // The rectangle lies wholly beyond the 100 by 100 client area. It is tried only after the
    // paint has emptied the update area, so any leftover would be due to this call.
    InvalidateRect(top, &outside, FALSE);
    EXPECT_FALSE(GetUpdateRect(top, &update, FALSE));
    EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(WindowSystem, PropertiesTextsAndLongValues) {
    HWND w = Top(0, 0, 10, 10);
    int object = 0;
    EXPECT_TRUE(SetPropA(w, "QVPROP", &object));
    EXPECT_EQ(GetPropA(w, "QVPROP"), &object);
    EXPECT_EQ(RemovePropA(w, "QVPROP"), &object);
    EXPECT_EQ(GetPropA(w, "QVPROP"), nullptr);
    SetWindowTextA(w, "Hello");
    char buffer[4];
    // Four bytes hold three characters and the closing zero, so the text is cut, and the returned
    // length counts the copied characters without the zero.
    EXPECT_EQ(GetWindowTextA(w, buffer, sizeof buffer), 3);
    EXPECT_STREQ(buffer, "Hel");
    char name[64];
    GetClassNameA(w, name, sizeof name);
    // The class was registered as "Recorder", but its name is reported in lower case, so a
    // comparison with the reported name must allow for that.
    EXPECT_STREQ(name, "recorder");
    // A replaced procedure sees the messages; the old one can still be called.
    static int seen = 0;
    seen = 0;
    // The plus sign turns the lambda into a function pointer, which the cast to LONG_PTR needs.
    // The call returns the previous procedure, the only link back to it after the replacement.
    auto old = reinterpret_cast<WNDPROC>(SetWindowLongPtrA(
        w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(+[](HWND h, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            ++seen;
            return DefWindowProcA(h, msg, wp, lp);
        })));
    EXPECT_EQ(old, RecordingProc);
    SendMessageA(w, WM_USER, 0, 0);
    EXPECT_EQ(seen, 1);
}

TEST_F(WindowSystem, AcceleratorsTurnKeysIntoCommands) {
    HWND w = Top(0, 0, 10, 10);
    ACCEL entries[] = {{FVIRTKEY | FCONTROL, 'S', 77}};
    HACCEL table = CreateAcceleratorTableA(entries, 1);
    MSG key;
    key.hwnd = w;
    key.message = WM_KEYDOWN;
    key.wParam = 'S';
    // The entry demands Control together with S. The bare key is left untranslated, and the 0
    // tells a message loop to go on processing it.
    EXPECT_EQ(TranslateAcceleratorA(w, table, &key), 0);  // Ctrl not held
    SetKeyStateDown(VK_CONTROL, true);
    logged.clear();
    EXPECT_EQ(TranslateAcceleratorA(w, table, &key), 1);
    ASSERT_FALSE(logged.empty());
    // The command is found in the log without any dispatching, so it was sent straight to the
    // window procedure during the call and not queued. Its low word carries the entry's command,
    // 77.
    EXPECT_EQ(logged.back().message, WM_COMMAND);
    EXPECT_EQ(LOWORD(logged.back().wParam), 77);
    DestroyAcceleratorTable(table);
}

}  // namespace
