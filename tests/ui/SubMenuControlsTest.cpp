// The Set-Up Window shows each menu as one closed control; a sub-menu opens only from its
// item in the menu's pop-up. A sub-menu's own control, which would show the last entry chosen
// from it (a command menu's last command, not a value), is never among what the window shows.
// A menu of commands tells itself apart from a menu of values: its label is the last command
// chosen, no setting.
#include "SetupWindowFixture.h"

#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/win/Win32Windows.h"

#include <gtest/gtest.h>

#include <algorithm>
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

// Menus by an entry they offer, and whether they are menus of commands.
struct MenuKind {
    const char* entry;
    bool command;
};

const MenuKind kMenuKinds[] = {
    {"Pyramid (4)", true},    // the Object List's new primitives
    {"Orthographic", false},  // a view's lens
};

TEST_F(SubMenuControls, CommandMenusAreToldFromValueMenus) {
    std::vector<std::string> wrong;
    std::vector<std::string> found;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const auto look = [&] {
            std::vector<qvWindow*> windows;
            CollectWindows(frame, windows);
            for (const MenuKind& kind : kMenuKinds) {
                for (qvWindow* window : windows) {
                    auto* menu = dynamic_cast<qvMenu*>(window);
                    if (menu == nullptr || !IsWindowVisible(menu->GetNativeHandle())) continue;
                    bool offers = false;
                    for (int32_t i = 0; i < menu->GetItemCount() && !offers; ++i) {
                        std::string item;
                        offers = menu->GetItemText(i, item) && item == kind.entry;
                    }
                    if (!offers) continue;
                    found.push_back(kind.entry);
                    if (menu->IsCommandMenu() != kind.command) wrong.push_back(kind.entry);
                }
            }
        };
        look();
        // The Object List, by its place in the Panels menu.
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(frames.DockedPanelNumberAt(2));
        look();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (const MenuKind& kind : kMenuKinds)
        EXPECT_NE(std::find(found.begin(), found.end(), kind.entry), found.end()) << "no shown menu offers " << kind.entry;
    EXPECT_TRUE(wrong.empty()) << "menus of the wrong kind: " << ::testing::PrintToString(wrong);
}

}  // namespace
