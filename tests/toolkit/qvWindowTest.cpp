/*
 * Builds small window trees and checks how they answer for geometry, hit testing, redrawing, tool
 * tips, creation, child lists and keyboard focus. A window joins its parent in the constructor,
 * and Create then brings it to life, parents before children. Some trees hang from a windowless
 * root, others from a native popup, and the same queries are made of both. Results are read back
 * from the window objects, from native calls on their handles, and from logs kept outside the
 * windows: the heard events and the headless message list.
 */
#include "WindowTestSupport.h"

#include "foundation/qvColor.h"
#include "toolkit/qvSwitches.h"

#include "platform/Win32Screen.h"

#include <cstring>
#include <memory>

using tolbtest::LoggingControl;

namespace {

class Windows : public tolbtest::WindowTest {
protected:
    // The screen size is set through a free function and outlives the window objects, so the 1000
    // by 800 screen of the creation test would otherwise carry over into later tests.
    void TearDown() override {
        SetHeadlessScreenSize(1920, 1080);
        WindowTest::TearDown();
    }
};

TEST_F(Windows, WindowlessSubtreesHaveNoNativeWindows) {
    qvWindow root(qvRect(0, 0, 300, 200), nullptr, "root", true, false, false, true);
    root.Create();
    HWND host = CreateWindowExA(0, "static", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr, nullptr,
                                nullptr);
    // The host offset of 10, 20 counts only in the bounds asked for with true below.
    root.SetHostWindow(host, 10, 20);
    qvWindow child(qvRect(50, 40, 150, 100), &root, "child");
    child.Create();
    qvWindow inner(qvRect(5, 5, 25, 25), &child, "inner");
    inner.Create();
    EXPECT_TRUE(child.IsWindowless());
    EXPECT_EQ(child.GetNativeHandle(), host);  // the top window's
    EXPECT_EQ(inner.GetTopWindow(), &root);
    qvRect bounds;
    // Each level adds its parent's corner: 5 + 50 = 55 across and 5 + 40 = 45 down. With true the
    // host offset comes on top, giving 55 + 10 = 65 and 45 + 20 = 65.
    inner.GetBoundsInTopWindow(bounds, false);
    EXPECT_EQ(bounds.left, 55);
    EXPECT_EQ(bounds.top, 45);
    inner.GetBoundsInTopWindow(bounds, true);
    EXPECT_EQ(bounds.left, 65);
    EXPECT_EQ(bounds.top, 65);
    qvRect local;
    // Local bounds start at zero, so right and bottom are the child's size: 150 - 50 and 100 - 40.
    child.GetLocalBounds(local);
    EXPECT_EQ(local.right, 100);
    EXPECT_EQ(local.bottom, 60);
    EXPECT_EQ(LiveWindowCount(), 1);  // only the host
    DestroyWindow(host);
}

TEST_F(Windows, ChildAtPointPrefersTheFirstAndTheInnermost) {
    qvWindow root(qvRect(0, 0, 300, 200), nullptr, "root", true, false, false, true);
    root.Create();
    qvWindow first(qvRect(0, 0, 100, 100), &root, "first");
    qvWindow second(qvRect(50, 50, 150, 150), &root, "second");
    qvWindow firstsChild(qvRect(60, 60, 90, 90), &first, "firstsChild");
    for (qvWindow* w : {&first, &second, &firstsChild}) w->Create();
    struct Case {
        const char* name;
        int x, y;
        qvWindow* expected;
    };
    // The first two children overlap from 50 to 100 both ways. At 70, 55 the point is still above
    // the inner child, whose top is 60, so its parent answers. Right edges are exclusive: x = 100
    // is already outside a window that ends at 100.
    const Case cases[] = {
        {"overlap: first in the list", 70, 55, &first},
        {"inside a child's child", 70, 70, &firstsChild},
        {"only the second", 120, 120, &second},
        {"right edge outside", 100, 10, nullptr},
        {"nothing", 250, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(root.ChildAtPoint(c.x, c.y), c.expected);
    }
    // A hidden window is passed over together with its claim to the overlap, so the next one in
    // the list gets the point.
    first.Hide();
    EXPECT_EQ(root.ChildAtPoint(70, 55), &second);
}

TEST_F(Windows, ChildAtPointOverNativeWindows) {
    qvTabbedWindow top(qvRect(0, 0, 300, 200), nullptr, "top", true, true);
    top.Create();
    qvWindow panel(qvRect(10, 10, 200, 150), &top, "panel");
    panel.Create();
    qvWindow button(qvRect(20, 20, 60, 40), &panel, "button");
    button.Create();
    // Points are in the top window's coordinates. The button's corner lies at 10 + 20 = 30 both
    // ways, so 35, 35 is inside it. Where no child lies, the answer is null and not the top window
    // itself.
    EXPECT_EQ(top.ChildAtPoint(35, 35), &button);
    EXPECT_EQ(top.ChildAtPoint(100, 100), &panel);
    EXPECT_EQ(top.ChildAtPoint(250, 180), nullptr);
    button.Hide();
    EXPECT_EQ(top.ChildAtPoint(35, 35), &panel);
}

TEST_F(Windows, RedrawDirtyDrawsOnlyWhatIsDirtyUnlessForced) {
    qvTabbedWindow top(qvRect(0, 0, 300, 200), nullptr, "top", true, true);
    top.Create();
    LoggingControl a(qvRect(0, 0, 50, 20), &top, "a", 1);
    LoggingControl b(qvRect(0, 30, 50, 50), &top, "b", 2);
    a.Create();
    b.Create();
    // This first pass uses up the dirt left by creation. The counters are zeroed only after the
    // pump, so that the next pass starts from a clean tree.
    top.RedrawDirty(false);
    PumpAll();
    a.draws = b.draws = 0;
    top.RedrawDirty(false);
    PumpAll();
    EXPECT_EQ(a.draws + b.draws, 0);  // a clean tree draws nothing
    b.Refresh();
    top.RedrawDirty(false);
    PumpAll();
    EXPECT_EQ(a.draws, 0);
    EXPECT_EQ(b.draws, 1);
    a.draws = b.draws = 0;
    top.RedrawDirty(true);
    PumpAll();
    EXPECT_EQ(a.draws, 1);
    EXPECT_EQ(b.draws, 1);
    EXPECT_FALSE(top.IsDirty());
}

TEST_F(Windows, ToolTipsFollowTheSettingAndKeepAnUnchangedTip) {
    qvTabbedWindow top(qvRect(0, 0, 300, 200), nullptr, "top", true, true);
    top.Create();
    top.SetToolTip("Tip", false);
    HWND tip = top.GetToolTipWindow();
    ASSERT_NE(tip, nullptr);
    char text[64];
    GetWindowTextA(tip, text, sizeof text);
    EXPECT_STREQ(text, "Tip");
    // Comparing handles shows that the native tip window was kept, not destroyed and made again.
    top.SetToolTip("Tip", false);
    EXPECT_EQ(top.GetToolTipWindow(), tip);  // unchanged
    // Carriage returns in the help become line feeds, and the help is joined to the tip below a
    // ruled line.
    top.SetHelpText("Line 1\rLine 2", false);
    EXPECT_STREQ(top.GetHelpText(), "Line 1\nLine 2");
    EXPECT_STREQ(top.GetToolTip(), "Tip\r_________________________\r\rLine 1\nLine 2");
    // With the setting off, an ordinary call also takes away the tip that was there; passing true
    // overrides the setting.
    SetShowToolTips(false);
    top.SetToolTip("Other", false);
    EXPECT_EQ(top.GetToolTipWindow(), nullptr);
    EXPECT_STREQ(top.GetToolTip(), "");
    top.SetToolTip("Forced", true);
    EXPECT_NE(top.GetToolTipWindow(), nullptr);
    // Long tips are cut to 254 characters of input.
    std::string longTip(400, 'x');
    // The help goes first, since its text and the ruled line would otherwise count towards the
    // length measured below.
    top.SetHelpText("", true);
    top.SetToolTip(longTip.c_str(), true);
    EXPECT_EQ(std::strlen(top.GetToolTip()), 254u);
}

TEST_F(Windows, CreationPlacesAndBindsTheNativeWindow) {
    SetHeadlessScreenSize(1000, 800);
    qvTabbedWindow popup(qvRect(0, 0, 400, 200), nullptr, "Dialog", true, true);
    popup.Create();
    HWND handle = popup.GetNativeHandle();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(WindowObjectOf(handle), &popup);
    RECT r;
    GetWindowRect(handle, &r);
    // Centred, and a third of the free height down.
    EXPECT_EQ(r.left, (1000 - (r.right - r.left)) / 2);
    // Twice the free height over six is a third of it: a window 230 high would leave 570 free and
    // start at 190.
    EXPECT_EQ(r.top, 2 * (800 - (r.bottom - r.top)) / 6);
    // The frame describes the client area of a popup without parent.
    RECT client;
    GetClientRect(handle, &client);
    EXPECT_EQ(client.right, 400);
    EXPECT_EQ(client.bottom, 200);
    char title[32];
    GetWindowTextA(handle, title, sizeof title);
    EXPECT_STREQ(title, "Dialog");
    // A second create reports itself and makes another window.
    popup.Create();
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_EQ(DefaultHeadlessUIServices().Messages()[0].text, "Double create!");
    EXPECT_EQ(WindowObjectOf(popup.GetNativeHandle()), &popup);
    // The second create bound the popup to a new window, so the first handle is left to the test
    // to destroy.
    DestroyWindow(handle);
}

TEST_F(Windows, ChildListsAndColours) {
    qvWindow root(qvRect(0, 0, 100, 100), nullptr, "root", true, false, false, true);
    // Held by pointer so that it can be destroyed in mid-test, while its own child lives on.
    auto child = std::make_unique<qvWindow>(qvRect(0, 0, 10, 10), &root, "child");
    qvWindow grandChild(qvRect(0, 0, 5, 5), child.get(), "grandChild");
    root.AddChild(child.get());  // already there
    EXPECT_EQ(root.Children().size(), 1u);
    root.RemoveChild(&grandChild);  // not a child of root
    EXPECT_EQ(root.Children().size(), 1u);
    // With true the colour reaches down the tree, here two levels to the grandchild.
    root.SetBackgroundColor(qvColor(1), true);
    ASSERT_NE(grandChild.GetBackgroundColor(), nullptr);
    EXPECT_EQ(grandChild.GetBackgroundColor()->GetRed(), qvColor(1).GetRed());
    child.reset();  // a destroyed child leaves its parent's list
    EXPECT_TRUE(root.Children().empty());
    // The orphan's parent link is cleared, so it doesn't point at a destroyed window.
    EXPECT_EQ(grandChild.GetParent(), nullptr);
}

TEST_F(Windows, KeyboardFocusGoesThroughTheTopWindowForWindowlessTargets) {
    qvTabbedWindow top(qvRect(0, 0, 100, 100), nullptr, "top", true, true);
    top.Create();
    LoggingControl native(qvRect(0, 0, 10, 10), &top, "native", 1);
    native.Create();
    SetKeyboardFocusTo(&native);
    EXPECT_EQ(GetFocusWindow(), &native);
    // Emptied here so that the first entry afterwards comes from the focus leaving the native
    // control.
    tolbtest::HeardEvents().clear();
    SetKeyboardFocusTo(&top);
    EXPECT_EQ(GetFocusWindow(), &top);
    ASSERT_FALSE(tolbtest::HeardEvents().empty());
    EXPECT_EQ(tolbtest::HeardEvents()[0].what, "KillFocus");
    EXPECT_EQ(SetKeyboardFocusTo(nullptr), &top);  // no target: the current focus
}

}  // namespace
