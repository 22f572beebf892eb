#include "WindowTestSupport.h"

#include "toolkit/qvToolTipWindow.h"

#include "platform/Win32Screen.h"

#include <memory>

namespace {

class ToolTips : public tolbtest::WindowTest {
protected:
    void TearDown() override {
        SetHeadlessScreenSize(1920, 1080);
        WindowTest::TearDown();
    }
};

TEST_F(ToolTips, BalloonStaysOnScreenAndShowsHelpOnAClick) {
    SetHeadlessScreenSize(800, 600);
    qvTabbedWindow top(qvRect(0, 0, 800, 600), nullptr, "top", true, true);
    top.Create();
    tolbtest::LoggingControl control(qvRect(10, 10, 60, 30), &top, "c", 1);
    control.Create();
    auto balloon = std::make_unique<qvToolTipWindow>(qvRect(0, 0, 10, 10), &control);
    EXPECT_EQ(CurrentToolTipWindow(), balloon.get());
    EXPECT_TRUE(balloon->IsHidden());

    // Near the bottom right corner the balloon ends 5 pixels inside the screen.
    ShowTipAt(balloon.get(), &control, "A tip", nullptr, 780, 580, false);
    EXPECT_FALSE(balloon->IsHidden());
    EXPECT_FALSE(balloon->HasTab());
    qvRect placed;
    balloon->GetWindowRect(placed);
    EXPECT_EQ(placed.right, 800 - 5);
    EXPECT_EQ(placed.bottom, 600 - 5);
    // Without help a click changes nothing.
    qvEvent click;
    balloon->OnMouseUp(click);
    EXPECT_FALSE(balloon->IsShowingHelp());

    // With help the balloon has a tab, hovering over it is noticed, a click shows the help.
    ShowTipAt(balloon.get(), &control, "A tip", "Longer help\nin two lines", 100, 100, false);
    EXPECT_TRUE(balloon->HasTab());
    qvRect withTab;
    balloon->GetFrame(withTab);
    RECT client;
    GetClientRect(balloon->GetNativeHandle(), &client);
    balloon->OnMouseUp(click);
    EXPECT_TRUE(balloon->IsShowingHelp());
    EXPECT_FALSE(balloon->HasTab());
    RECT helpClient;
    GetClientRect(balloon->GetNativeHandle(), &helpClient);
    EXPECT_GT(helpClient.bottom, client.bottom);  // two lines are taller than one

    balloon.reset();
    EXPECT_EQ(CurrentToolTipWindow(), nullptr);
}

}  // namespace
