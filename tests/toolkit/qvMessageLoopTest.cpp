/*
 * Drives the main loop, the modal loop and the pump with scripted windows that react to commands
 * posted to them. A command is queued first and a loop then started; the handler runs inside that
 * loop, where it may open a nested loop or ask the current one to quit. The quit request is what
 * lets each scripted loop return, so a handler that misses it leaves the test hanging. Loop state,
 * focus and key state are shared between windows, which is why the fixture resets the loop state
 * before each test.
 */
#include "WindowTestSupport.h"

#include <functional>
#include <memory>

namespace {

// A top-level window whose command handler runs a scripted action.
class ScriptedWindow : public qvTabbedWindow {
public:
    // Creating the window here gives it a native handle at once, so Post can be used directly
    // after construction. Each window is 200 pixels wide, so x values 0 and 300 give 0 to 200 and
    // 300 to 500, which do not overlap.
    ScriptedWindow(const char* name, int x)
        : qvTabbedWindow(qvRect(x, 100, x + 200, 300), nullptr, name, true, true) {
        Create();
    }
    // The id is recorded before the action runs, because the action may enter a nested loop and
    // return much later.
    bool HandleEvent(qvEvent& e) override {
        commands.push_back(e.id);
        if (onCommand) onCommand(e.id);
        return false;
    }
    bool OnMouseDown(qvEvent&) override {
        ++presses;
        return false;
    }
    void OnIdle() override { ++idles; }
    // Posting only queues the message, so a command can be set up before the loop that will
    // dispatch it. The id travels in WPARAM and comes back as the event's id in HandleEvent.
    void Post(int32_t id) { PostMessageA(GetNativeHandle(), qvEvent::kNotifyMessage, static_cast<WPARAM>(id), 0); }

    std::vector<int32_t> commands;
    std::function<void(int32_t)> onCommand;
    int presses = 0;
    int idles = 0;
};

class Loops : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // Modal state left by an earlier test must not carry over into the depth and
        // current-window checks.
        ResetMessageLoopState();
    }
};

TEST_F(Loops, QuitInsideAModalLoopEndsOnlyThatLoop) {
    ScriptedWindow main("main", 0);
    ScriptedWindow dialog("dialog", 300);
    std::vector<int32_t> order;
    dialog.onCommand = [&](int32_t id) {
        order.push_back(id);
        if (id == 2) QuitMessageLoop();
    };
    // Command 1 runs the dialog's loop from inside this handler. Command 2 ends that loop, control
    // returns here, and command 3 is posted to the main loop, which must still be running to
    // dispatch it. That gives the order 1, 2, 3.
    main.onCommand = [&](int32_t id) {
        order.push_back(id);
        if (id == 1) {
            // Queued before the modal loop starts, so the loop finds the command that will end it.
            dialog.Post(2);
            RunModalLoop(&dialog);
            EXPECT_EQ(ModalDepth(), 0);
            EXPECT_EQ(CurrentModalWindow(), &main);
            main.Post(3);
        }
        if (id == 3) QuitMessageLoop();  // depth 0: ends the main loop through WM_QUIT
    };
    main.Post(1);
    RunMainLoop(&main);
    EXPECT_EQ(order, (std::vector<int32_t>{1, 2, 3}));
    EXPECT_EQ(CurrentModalWindow(), nullptr);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(m.message, WM_QUIT);  // the quit was consumed
        // WM_PAINT stays in the queue while the window has an invalid region, even with PM_REMOVE.
        // Without validating, this loop would fetch the same paint message for ever.
        ValidateRect(m.hwnd, nullptr);
    }
}

TEST_F(Loops, NestedModalWindowsLeaveOnlyTheOuterOneEnabled) {
    ScriptedWindow main("main", 0);
    ScriptedWindow outer("outer", 300);
    HWND mainHandle = main.GetNativeHandle();
    HWND outerHandle = outer.GetNativeHandle();
    HWND innerHandle = nullptr;
    bool innerSawOnlyItself = false;
    bool outerSawOnlyItselfAfter = false;
    outer.onCommand = [&](int32_t id) {
        if (id != 1) return;
        // The inner dialog is made while the outer one runs, as dialogs are.
        ScriptedWindow inner("inner", 600);
        innerHandle = inner.GetNativeHandle();
        inner.onCommand = [&](int32_t) {
            innerSawOnlyItself =
                IsWindowEnabled(innerHandle) && !IsWindowEnabled(outerHandle) && !IsWindowEnabled(mainHandle);
            QuitMessageLoop();
        };
        inner.Post(9);
        RunModalLoop(&inner);
        // The inner window still exists here, as it is destroyed only when this handler returns,
        // so its handle can still be queried.
        outerSawOnlyItselfAfter =
            IsWindowEnabled(outerHandle) && !IsWindowEnabled(innerHandle) && !IsWindowEnabled(mainHandle);
        // Ends the outer loop; the earlier call in the inner handler ended only the inner one.
        QuitMessageLoop();
    };
    outer.Post(1);
    RunModalLoop(&outer);
    EXPECT_TRUE(innerSawOnlyItself);
    EXPECT_TRUE(outerSawOnlyItselfAfter);
    // After the last modal loop every window is enabled again.
    EXPECT_TRUE(IsWindowEnabled(mainHandle));
    EXPECT_TRUE(IsWindowEnabled(outerHandle));
}

TEST_F(Loops, ClicksQueuedBeforeAModalLoopNeverReachIt) {
    ScriptedWindow dialog("dialog", 300);
    tolbtest::WindowTest::PumpAll();
    POINT p{10, 10};
    // The simulated mouse takes screen coordinates, so the client point is converted first.
    ClientToScreen(dialog.GetNativeHandle(), &p);
    SimulateMouse(MouseAction::LeftDown, p.x, p.y);
    SimulateMouse(MouseAction::LeftUp, p.x, p.y);
    dialog.onCommand = [](int32_t) { QuitMessageLoop(); };
    // The command is queued before the loop just like the clicks, yet it must arrive. This shows
    // that only the mouse input is discarded, not the whole queue.
    dialog.Post(5);
    RunModalLoop(&dialog);
    EXPECT_EQ(dialog.presses, 0);
    EXPECT_EQ(dialog.commands, (std::vector<int32_t>{5}));
}

TEST_F(Loops, AQuitPostedInsideAModalLoopEndsItAndIsConsumed) {
    ScriptedWindow dialog("dialog", 300);
    // No command is posted, so the quit message alone has to end the loop.
    PostQuitMessage(0);
    RunModalLoop(&dialog);
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        EXPECT_NE(m.message, WM_QUIT);
        ValidateRect(m.hwnd, nullptr);
    }
    EXPECT_EQ(ModalDepth(), 0);
}

TEST_F(Loops, IdlePassesRedrawDirtyTreesAndRunTheFocusIdle) {
    ScriptedWindow main("main", 0);
    tolbtest::LoggingControl control(qvRect(0, 0, 50, 20), &main, "c", 3);
    control.Create();
    ScriptedWindow floating("floating", 400);
    tolbtest::LoggingControl floatingControl(qvRect(0, 0, 50, 20), &floating, "f", 4);
    floatingControl.Create();
    // The floating window has no parent, so it is not part of the main window's tree and is listed
    // separately for redrawing.
    RedrawWindowList().push_back(&floating);
    SetKeyboardFocusTo(&main);
    main.onCommand = [&](int32_t) {
        // Both controls are made dirty in the same command that asks to quit, so their redraw has
        // to happen before RunMainLoop returns.
        control.Refresh();
        floatingControl.Refresh();
        QuitMessageLoop();
    };
    main.Post(1);
    // Drawing done during creation is discarded, so the counts cover the loop alone.
    control.draws = floatingControl.draws = 0;
    RunMainLoop(&main);
    EXPECT_GE(control.draws, 1);
    EXPECT_GE(floatingControl.draws, 1);
    EXPECT_GE(main.idles, 1);
    EXPECT_FALSE(control.IsDirty());
}

TEST_F(Loops, PumpUntilMouseOrCommandLeavesWhatEndsItForTheLoop) {
    ScriptedWindow main("main", 0);
    ScriptedWindow other("other", 400);
    tolbtest::WindowTest::PumpAll();
    struct Case {
        const char* name;
        std::function<void()> queue;
        UINT waiting;  // the message still queued afterwards (0: none)
        int dispatchedCommands;
    };
    const Case cases[] = {
        {"a command stays queued", [&] { PostMessageA(main.GetNativeHandle(), WM_COMMAND, 7, 0); }, WM_COMMAND, 0},
        {"a quit stays queued", [&] { PostQuitMessage(0); }, WM_QUIT, 0},
        {"a close stays queued", [&] { PostMessageA(main.GetNativeHandle(), WM_CLOSE, 0, 0); }, WM_CLOSE, 0},
        {"messages before a command are dispatched",
         [&] {
             main.Post(4);
             PostMessageA(main.GetNativeHandle(), WM_COMMAND, 7, 0);
         },
         WM_COMMAND, 1},
        {"a click on another window ends the pump and is dropped",
         [&] {
             // The click is queued ahead of command 4, so the pump stops before dispatching the
             // command. The click is gone afterwards and the notify message is the first one left,
             // with no command recorded.
             PostMessageA(other.GetNativeHandle(), WM_LBUTTONDOWN, 0, 0);
             main.Post(4);
         },
         qvEvent::kNotifyMessage, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The window is shared by all cases, so commands from the previous row must be cleared.
        main.commands.clear();
        c.queue();
        PumpUntilMouseOrCommand(&main);
        EXPECT_EQ(static_cast<int>(main.commands.size()), c.dispatchedCommands);
        MSG m;
        ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, c.waiting);
        // Empties the queue so that leftovers cannot end the pump of the next case early.
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        }
    }
    // A click on the window itself is dispatched.
    PostMessageA(main.GetNativeHandle(), WM_LBUTTONDOWN, 0, 0);
    PumpUntilMouseOrCommand(&main);
    // Presses are not cleared between cases, so 1 also shows that no earlier case delivered a
    // click to this window.
    EXPECT_EQ(main.presses, 1);
}

TEST_F(Loops, AutoRepeatPostsMovesWhileTheButtonIsHeld) {
    // Each idle turn of the modal loop runs the focus window's idle work, which moves the
    // frozen clock on by 30 ms; the control records when the synthetic moves arrive.
    struct Repeater : tolbtest::LoggingControl {
        using LoggingControl::LoggingControl;
        // This is what makes time pass during the loop. At 30 ms a turn the elapsed time goes 30,
        // 60, 90, 120, so 120 is the first value above 100.
        void OnIdle() override { DefaultHeadlessUIServices().AdvanceTickCount(30); }
        bool OnMouseMove(qvEvent&) override {
            ticks.push_back(GetTickCount());
            if (ticks.size() == 2) QuitMessageLoop();
            return false;
        }
        std::vector<DWORD> ticks;
    };
    ScriptedWindow dialog("dialog", 300);
    Repeater repeater(qvRect(0, 0, 50, 50), &dialog, "r", 1);
    repeater.Create();
    tolbtest::WindowTest::PumpAll();
    repeater.SetAutoRepeatMouse(true);
    // The idle work goes to the focus window; without focus here the clock would stand still and
    // no move would come due.
    SetKeyboardFocusTo(&repeater);
    SetKeyStateDown(VK_LBUTTON, true);
    const DWORD start = GetTickCount();
    RunModalLoop(&dialog);
    // Released before the assertion below, which leaves the test at once on failure and would keep
    // the button held.
    SetKeyStateDown(VK_LBUTTON, false);
    ASSERT_EQ(repeater.ticks.size(), 2u);
    EXPECT_GT(repeater.ticks[0] - start, 100u);  // the first more than 100 ms after the timer started
    EXPECT_GT(repeater.ticks[1] - repeater.ticks[0], 100u);
}

TEST_F(Loops, FindDeepestWindowAtDescendsWindowlessChildren) {
    qvWindow root(qvRect(0, 0, 200, 200), nullptr, "root", true, false, false, true);
    root.Create();
    qvWindow panel(qvRect(50, 50, 150, 150), &root, "panel");
    panel.Create();
    qvWindow button(qvRect(10, 10, 30, 30), &panel, "button");
    button.Create();
    EXPECT_TRUE(button.IsWindowless());  // inherited from the top window
    // Child rectangles are relative to their parent: 65 - 50 = 15 inside the panel, which lies
    // within the button's 10 to 30. The point 100 becomes 50 and misses the button.
    EXPECT_EQ(FindDeepestWindowAt(&root, 65, 65), &button);
    EXPECT_EQ(FindDeepestWindowAt(&root, 100, 100), &panel);
    EXPECT_EQ(FindDeepestWindowAt(&root, 5, 5), &root);  // outside every child
    EXPECT_EQ(FindDeepestWindowAt(nullptr, 5, 5), nullptr);
}

TEST_F(Loops, KeyQueriesReadTheKeyState) {
    struct Case {
        int key;
        bool (*query)();
    };
    const Case cases[] = {{VK_SHIFT, IsShiftKeyDown},       {VK_MENU, IsAltKeyDown},
                          {VK_CONTROL, IsControlKeyDown},   {VK_CONTROL, IsControlModifierDown},
                          {VK_SPACE, IsSpaceKeyDown},       {VK_ESCAPE, IsEscapeKeyDown},
                          {VK_LBUTTON, IsMouseButtonDown},  {VK_RBUTTON, IsMouseButtonDown}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        // Each key must read as up before it is pressed. For the two mouse rows this also proves
        // that the left button's release was seen before the right one is tried.
        EXPECT_FALSE(c.query());
        SetKeyStateDown(c.key, true);
        EXPECT_TRUE(c.query());
        SetKeyStateDown(c.key, false);
    }
}

}  // namespace
