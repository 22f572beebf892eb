// The Set-Up Window shows each menu as one closed control; a sub-menu opens only from its
// item in the menu's pop-up. A sub-menu's own control, which would show the last entry chosen
// from it (a command menu's last command, not a value), is never among what the window shows.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/win/Win32Windows.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

void CollectWindows(qvWindow& window, std::vector<qvWindow*>& out) {
    out.push_back(&window);
    std::vector<qvWindow*> children;
    window.ForEachChild([](qvWindow* child, void* data) { static_cast<std::vector<qvWindow*>*>(data)->push_back(child); },
                        &children);
    for (qvWindow* child : children) CollectWindows(*child, out);
}

using SubMenuControls = SetupWindowSession;

TEST_F(SubMenuControls, NoSubMenuShowsAControlOfItsOwn) {
    int menus = 0, subMenus = 0;
    std::vector<std::string> shown;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        std::vector<qvWindow*> windows;
        CollectWindows(frame, windows);
        for (qvWindow* window : windows) {
            auto* menu = dynamic_cast<qvMenu*>(window);
            if (menu == nullptr || !IsWindowVisible(menu->GetNativeHandle())) continue;
            ++menus;
            for (int32_t i = 0; i < menu->GetItemCount(); ++i) {
                qvMenu* sub = menu->GetSubMenu(i);
                if (sub == nullptr) continue;
                ++subMenus;
                if (IsWindowVisible(sub->GetNativeHandle())) {
                    std::string item;
                    menu->GetItemText(i, item);
                    shown.push_back(item + " (showing \"" + sub->LabelText() + "\")");
                }
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_GT(menus, 0);
    EXPECT_GT(subMenus, 0) << "the window's menus hold sub-menus";
    EXPECT_TRUE(shown.empty()) << "sub-menus shown as controls: " << ::testing::PrintToString(shown);
}

}  // namespace
