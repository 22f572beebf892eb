#include "WindowTestSupport.h"

#include <memory>

namespace {

class ControlLifetime : public tolbtest::WindowTest {};

TEST_F(ControlLifetime, NativeChildWindowsCarryTheControlId) {
    qvWindow top(qvRect(0, 0, 200, 100), nullptr, "top", true, true);
    top.Create();
    qvControl control(qvRect(10, 10, 50, 30), &top, "control", 4321);
    control.Create();
    ASSERT_FALSE(control.IsWindowless());
    EXPECT_EQ(GetWindowLongPtrA(control.GetNativeHandle(), GWLP_ID), 4321);
}

TEST_F(ControlLifetime, DestroyedControlsLeaveTheTabOrder) {
    qvTabbedWindow parent(qvRect(0, 0, 200, 100), nullptr, "parent", true, true);
    parent.Create();
    auto first = std::make_unique<tolbtest::LoggingControl>(qvRect(0, 0, 50, 20), &parent, "first", 1);
    // The second control refuses the focus, so Tab from it goes on through the list.
    tolbtest::LoggingControl second(qvRect(0, 30, 50, 50), &parent, "second", 2, false);
    first->Create();
    second.Create();
    parent.AddToTabOrder(first.get());
    parent.AddToTabOrder(&second);
    first.reset();
    // Tab from the second control comes round to it again without reaching the dead one.
    tolbtest::HeardEvents().clear();
    qvEvent tab;
    tab.id = 2;
    tab.value = qvControl::kTabValue;
    EXPECT_TRUE(parent.HandleEvent(tab));
    ASSERT_FALSE(tolbtest::HeardEvents().empty());
    EXPECT_EQ(tolbtest::HeardEvents().back().window, "second");
}

// What keeps a window beyond one call keeps it through a reference, which the window's
// destruction clears: every copy, in any order of making, and only those of that window.
TEST_F(ControlLifetime, ReferencesTurnNullWhenTheirWindowIsDestroyed) {
    qvWindow top(qvRect(0, 0, 200, 100), nullptr, "top", true, true);
    top.Create();
    auto doomed = std::make_unique<qvControl>(qvRect(10, 10, 50, 30), &top, "doomed", 1);
    qvControl kept(qvRect(60, 10, 100, 30), &top, "kept", 2);
    qvWindowRef first(doomed.get());
    qvWindowRef second(&kept);
    qvWindowRef copy(first);
    qvWindowRef moved;
    moved = first;
    qvWindowRef reset(doomed.get());
    reset.Reset(&kept);
    {
        // A reference that ends before the window leaves the others intact.
        qvWindowRef shortLived(doomed.get());
    }
    doomed.reset();
    EXPECT_EQ(first.Get(), nullptr);
    EXPECT_EQ(copy.Get(), nullptr);
    EXPECT_EQ(moved.Get(), nullptr);
    EXPECT_EQ(second.Get(), &kept);
    EXPECT_EQ(reset.Get(), &kept);
    // A reference made again to a live window follows it.
    first.Reset(&kept);
    EXPECT_EQ(first.As<qvControl>(), &kept);
}

}  // namespace
