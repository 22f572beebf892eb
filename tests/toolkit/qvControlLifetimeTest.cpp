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

}  // namespace
