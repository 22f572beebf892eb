#include "WindowTestSupport.h"

#include <memory>

using tolbtest::HeardEvent;
using tolbtest::HeardEvents;
using tolbtest::LoggingControl;

namespace {

class Events : public tolbtest::WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        top = std::make_unique<qvTabbedWindow>(qvRect(100, 100, 500, 400), nullptr, "Top", true, true);
        top->Create();
        a = std::make_unique<LoggingControl>(qvRect(10, 10, 110, 40), top.get(), "a", 11);
        a->Create();
        b = std::make_unique<LoggingControl>(qvRect(10, 50, 110, 80), top.get(), "b", 12);
        b->Create();
        PumpAll();
        HeardEvents().clear();
    }
    void TearDown() override {
        b.reset();
        a.reset();
        top.reset();
        WindowTest::TearDown();
    }
    // Screen point of a client point of the top window.
    POINT Screen(int x, int y) const {
        POINT p{x, y};
        ClientToScreen(top->GetNativeHandle(), &p);
        return p;
    }
    void Click(int x, int y) {
        const POINT p = Screen(x, y);
        SimulateMouse(MouseAction::LeftDown, p.x, p.y);
        PumpAll();
        SimulateMouse(MouseAction::LeftUp, p.x, p.y);
        PumpAll();
    }
    std::vector<std::string> Heard(const char* what) const {
        std::vector<std::string> out;
        for (const HeardEvent& h : HeardEvents())
            if (h.what == what) out.push_back(h.window);
        return out;
    }

    std::unique_ptr<qvTabbedWindow> top;
    std::unique_ptr<LoggingControl> a;
    std::unique_ptr<LoggingControl> b;
};

TEST_F(Events, KeysAreRemappedAsHandlersExpect) {
    struct Case {
        const char* name;
        int key;
        std::vector<int> held;
        std::vector<int32_t> codes;  // key codes of the key-down events heard
    };
    const Case cases[] = {
        {"tab: the key, then its typed character", VK_TAB, {}, {1009, 9}},
        {"left arrow", VK_LEFT, {}, {1037}},
        {"delete", VK_DELETE, {}, {1046}},
        {"page down", VK_NEXT, {}, {1034}},
        {"digit without ctrl: the typed character", '5', {}, {53}},
        {"digit with ctrl", '5', {VK_CONTROL}, {1053}},
        {"keypad star with ctrl", VK_MULTIPLY, {VK_CONTROL}, {1106}},
        {"letter: the typed character", 'Q', {}, {'q'}},
        {"ctrl+letter: the lower-case letter", 'A', {VK_CONTROL}, {'a'}},
        {"shift alone: nothing", VK_SHIFT, {}, {}},
    };
    SetKeyboardFocusTo(a.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HeardEvents().clear();
        for (int k : c.held) SetKeyStateDown(k, true);
        SimulateKeyStroke(c.key);
        PumpAll();
        for (int k : c.held) SetKeyStateDown(k, false);
        std::vector<int32_t> codes;
        for (const HeardEvent& h : HeardEvents())
            if (h.what == "KeyDown") codes.push_back(h.keyCode);
        EXPECT_EQ(codes, c.codes);
    }
}

TEST_F(Events, ClicksDoubleClicksAndCaptureReachTheControl) {
    Click(20, 20);
    // Press and release on the control: a click notification to the parent.
    std::vector<HeardEvent> expected = {
        {"a", "MouseDown", qvEvent::kMouseDown, 0, 11, qvEvent::kNoValue, 10, 10},
        {"a", "SetFocus"},
        {"a", "MouseUp", qvEvent::kMouseUp, 0, 11, qvEvent::kNoValue, 10, 10},
    };
    EXPECT_EQ(HeardEvents(), expected);
    EXPECT_EQ(GetFocusWindow(), a.get());
    // A second press soon after on the same spot is a double click: value 1, then 0 on release.
    HeardEvents().clear();
    Click(20, 20);
    EXPECT_EQ(Heard("DoubleClick"), (std::vector<std::string>{"a"}));
    // Pressing on a control, dragging outside and releasing: the capture brings the release
    // to the control, which sends no click.
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    HeardEvents().clear();
    const POINT inside = Screen(20, 20);
    const POINT outside = Screen(300, 300);
    // (Input is routed when it happens: each step is pumped before the next, as a person's is.)
    SimulateMouse(MouseAction::LeftDown, inside.x, inside.y);
    PumpAll();
    SimulateMouse(MouseAction::Move, outside.x, outside.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, outside.x, outside.y);
    PumpAll();
    EXPECT_EQ(Heard("MouseUp"), (std::vector<std::string>{"a"}));
    EXPECT_FALSE(a->IsHighlighted());
    EXPECT_EQ(GetCapture(), nullptr);
}

TEST_F(Events, ParentHearsClicksAsCommands) {
    struct Recorder : qvTabbedWindow {
        using qvTabbedWindow::qvTabbedWindow;
        bool HandleEvent(qvEvent& e) override {
            commands.emplace_back(e.id, e.value);
            return qvTabbedWindow::HandleEvent(e);
        }
        std::vector<std::pair<int32_t, int32_t>> commands;
    };
    Recorder parent(qvRect(0, 0, 200, 200), nullptr, "P", true, true);
    parent.Create();
    LoggingControl child(qvRect(0, 0, 50, 50), &parent, "c", 42);
    child.Create();
    PumpAll();
    POINT p{5, 5};
    ClientToScreen(parent.GetNativeHandle(), &p);
    SimulateMouse(MouseAction::LeftDown, p.x, p.y);
    SimulateMouse(MouseAction::LeftUp, p.x, p.y);
    PumpAll();
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int32_t, int32_t>>{{42, 0}}));
    // A disabled control still tracks the mouse but reports nothing.
    child.Disable();
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::LeftDown, p.x, p.y);
    SimulateMouse(MouseAction::LeftUp, p.x, p.y);
    PumpAll();
    EXPECT_EQ(parent.commands.size(), 1u);
    // Commands with id 0 never reach the handler; posted ones carry their value.
    parent.commands.clear();
    PostMessageA(parent.GetNativeHandle(), WM_COMMAND, MAKEWPARAM(0, 0), 0);
    PostMessageA(parent.GetNativeHandle(), qvEvent::kNotifyMessage, 7, 99);
    PumpAll();
    EXPECT_EQ(parent.commands, (std::vector<std::pair<int32_t, int32_t>>{{7, 99}}));
}

TEST_F(Events, WheelAndMouseLeave) {
    SetKeyboardFocusTo(a.get());
    SimulateWheel(120);
    PumpAll();
    ASSERT_EQ(Heard("Wheel").size(), 1u);
    EXPECT_EQ(HeardEvents().back().y, -1);  // one notch forward: OnWheel(0, -1)

    // Leave notices: without a button the control hears a move at -100, -100.
    struct Mover : qvWindow {
        using qvWindow::qvWindow;
        bool OnMouseMove(qvEvent& e) override {
            moves.push_back(e.position);
            return false;
        }
        std::vector<qvPoint> moves;
    };
    Mover mover(qvRect(200, 10, 260, 60), top.get(), "m");
    mover.Create();
    PumpAll();
    const POINT in = Screen(210, 20);
    const POINT out = Screen(300, 200);
    SimulateMouse(MouseAction::Move, in.x, in.y);
    PumpAll();
    SimulateMouse(MouseAction::Move, out.x, out.y);
    PumpAll();
    ASSERT_EQ(mover.moves.size(), 2u);
    EXPECT_EQ(mover.moves[1].x, -100);
    EXPECT_EQ(mover.moves[1].y, -100);
    // With a button held the leave reaches no handler.
    SimulateMouse(MouseAction::Move, in.x, in.y);
    PumpAll();
    SetKeyStateDown(VK_LBUTTON, true);
    SimulateMouse(MouseAction::Move, out.x, out.y);
    PumpAll();
    EXPECT_EQ(mover.moves.size(), 3u);
    SetKeyStateDown(VK_LBUTTON, false);
}

TEST_F(Events, SpecialMessagesAndUnboundWindows) {
    int32_t result = 1;
    // Alt+Space is swallowed; a hidden window's paint draws nothing and is unhandled.
    EXPECT_FALSE(DispatchWindowEvent(top.get(), WM_SYSCOMMAND, SC_KEYMENU, 32, result));
    b->Hide();
    b->draws = 0;
    EXPECT_TRUE(DispatchWindowEvent(b.get(), WM_PAINT, 0, 0, result));
    EXPECT_EQ(b->draws, 0);
    b->Show();
    EXPECT_TRUE(DispatchWindowEvent(b.get(), WM_PAINT, 0, 0, result));
    EXPECT_EQ(b->draws, 1);
    // No window: unhandled, nothing called.
    EXPECT_TRUE(DispatchWindowEvent(nullptr, WM_LBUTTONDOWN, 0, 0, result));
    // A size before Create has finished does not reach OnSize.
    struct Sizer : qvWindow {
        using qvWindow::qvWindow;
        bool OnSize(qvEvent&) override {
            ++sizes;
            return false;
        }
        int sizes = 0;
    };
    Sizer sizer(qvRect(0, 0, 10, 10), top.get(), "s");
    EXPECT_TRUE(DispatchWindowEvent(&sizer, WM_SIZE, 0, 0, result));
    sizer.Create();  // the creation's own size message comes before the created flag
    EXPECT_EQ(sizer.sizes, 0);
    EXPECT_FALSE(DispatchWindowEvent(&sizer, WM_SIZE, 0, 0, result));
    EXPECT_EQ(sizer.sizes, 1);
    // Scroll messages from a window that is no toolkit window are ignored.
    EXPECT_TRUE(DispatchWindowEvent(top.get(), WM_VSCROLL, SB_LINEDOWN, 0, result));
    qvEvent scroll(top.get(), WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 17),
                   reinterpret_cast<LPARAM>(a->GetNativeHandle()));
    EXPECT_EQ(scroll.kind, qvEvent::kScrollThumb);
    EXPECT_EQ(scroll.id, 11);
    EXPECT_EQ(scroll.value, 17);
}

TEST_F(Events, TabOrderMovesTheFocus) {
    LoggingControl c(qvRect(10, 90, 110, 120), top.get(), "c", 13, false);
    c.Create();
    LoggingControl d(qvRect(10, 130, 110, 160), top.get(), "d", 14);
    d.Create();
    for (qvControl* control : {static_cast<qvControl*>(a.get()), static_cast<qvControl*>(b.get()),
                               static_cast<qvControl*>(&c), static_cast<qvControl*>(&d)})
        EXPECT_EQ(top->AddToTabOrder(control), 0);
    EXPECT_EQ(top->AddToTabOrder(a.get()), -1);  // the same ids again
    EXPECT_EQ(top->AddToTabOrder(nullptr), -1);
    b->Disable();
    struct Case {
        const char* name;
        int32_t source;
        bool shift;
        std::vector<std::string> offered;
        bool found;
    };
    const Case cases[] = {
        // From a: a itself first (an edit field that has the focus declines), then on.
        {"forward from a", 11, false, {"a"}, true},
        {"backward from a wraps to the last", 11, true, {"a"}, true},
        {"forward from c skips the refusing and the disabled", 13, false, {"c", "d"}, true},
        {"backward from d", 14, true, {"d"}, true},
        {"unknown source moves nothing", 99, false, {}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        HeardEvents().clear();
        qvEvent tab;
        tab.id = k.source;
        tab.value = qvControl::kTabValue;
        tab.shift = k.shift;
        EXPECT_EQ(top->HandleEvent(tab), k.found);
        std::vector<std::string> offered;
        for (const HeardEvent& h : HeardEvents())
            if (h.what == "OfferedForward" || h.what == "OfferedBackward") offered.push_back(h.window);
        EXPECT_EQ(offered, k.offered);
    }
    // A control that declines makes the search go round: backward from a with a declining
    // reaches d, the last.
    a->acceptsFocus = false;
    HeardEvents().clear();
    qvEvent tab;
    tab.id = 11;
    tab.value = qvControl::kTabValue;
    tab.shift = true;
    top->HandleEvent(tab);
    std::vector<std::string> offered;
    for (const HeardEvent& h : HeardEvents())
        if (h.what == "OfferedBackward") offered.push_back(h.window);
    EXPECT_EQ(offered, (std::vector<std::string>{"a", "d"}));
    // Other values are not Tab: answered false at once.
    qvEvent other;
    other.value = 0;
    EXPECT_FALSE(top->HandleEvent(other));
}

TEST_F(Events, HoverMessagesReportEnteringAndLeaving) {
    struct Parent : qvTabbedWindow {
        using qvTabbedWindow::qvTabbedWindow;
        bool HandleEvent(qvEvent& e) override {
            values.push_back(e.value);
            return false;
        }
        std::vector<int32_t> values;
    };
    Parent parent(qvRect(0, 0, 200, 200), nullptr, "P", true, true);
    parent.Create();
    LoggingControl child(qvRect(10, 10, 60, 60), &parent, "h", 5);
    child.Create();
    child.SetHoverMessage("Over");
    EXPECT_TRUE(child.GetHoverNotify());
    PumpAll();
    POINT in{20, 20};
    POINT out{150, 150};
    ClientToScreen(parent.GetNativeHandle(), &in);
    ClientToScreen(parent.GetNativeHandle(), &out);
    SimulateMouse(MouseAction::Move, in.x, in.y);
    PumpAll();
    EXPECT_TRUE(child.IsHovering());
    EXPECT_EQ(GetCapture(), child.GetNativeHandle());  // hover tracking holds the mouse
    SimulateMouse(MouseAction::Move, out.x, out.y);
    PumpAll();
    EXPECT_FALSE(child.IsHovering());
    EXPECT_EQ(parent.values, (std::vector<int32_t>{12345, 12345}));
    child.SetHoverMessage(nullptr);
    EXPECT_FALSE(child.GetHoverNotify());
}

}  // namespace
