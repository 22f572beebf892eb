// The scene views' view menu as the camera manager fills it, and the profile camera's aspect.
#include "managers/DravCameraManager.h"
#include "scene/CameraX.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"

#include "AppTestSupport.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
using apptest::AppFixture;

class CameraViewMenu : public AppFixture {
protected:
    void SetUp() override {
        AppFixture::SetUp();
        // The window system is reset before and after each test so that no window state passes
        // from one to the next.
        ResetWindowSystem();
        OpenNewScene();
    }
    void TearDown() override {
        ResetWindowSystem();
        AppFixture::TearDown();
    }
    DravCameraManager& Cameras() { return *app->GetCameraManager(); }
    // The menu's items as (text, value); a separator's value is not looked at (-1).
    static void ExpectItems(qvMenu& menu, const std::vector<std::pair<std::string, int32_t>>& expected) {
        // An ASSERT in here ends only this helper, not the test that called it.
        ASSERT_EQ(menu.GetItemCount(), static_cast<int32_t>(expected.size()));
        for (int32_t i = 0; i < menu.GetItemCount(); ++i) {
            std::string text;
            ASSERT_TRUE(menu.GetItemText(i, text));
            const auto& [wantText, wantValue] = expected[static_cast<size_t>(i)];
            EXPECT_EQ(text, wantText) << "item " << i;
            int32_t found = 0;
            // Only items with a real value are looked up, and the lookup must answer the item's
            // own position, so a value used twice would show.
            if (wantValue >= 0) {
                EXPECT_EQ(menu.FindItemByValue(wantValue, found), i) << wantText;
            }
        }
    }
};

// The ten presets start every form of the menu, with values running from 10512 to 10521 in menu
// order.
const std::vector<std::pair<std::string, int32_t>> kPresets = {
    {"Front", 10512},    {"Back", 10513},     {"High Right", 10514}, {"High Left", 10515}, {"Low Right", 10516},
    {"Low Left", 10517}, {"Right", 10518},    {"Left", 10519},       {"Top", 10520},       {"Bottom", 10521}};
}  // namespace

TEST_F(CameraViewMenu, FullAndShortFormsWithAndWithoutSavedViews) {
    qvMenu menu(qvRect(0, 0, 120, 18), nullptr, 5);
    // Takes a copy of the presets and adds the items expected after them.
    auto with = [](std::vector<std::pair<std::string, int32_t>> tail) {
        auto items = kPresets;
        items.insert(items.end(), tail.begin(), tail.end());
        return items;
    };

    // Only the current-view record: no saved views and no extra separator.
    Cameras().GetCurrentView();
    Cameras().FillViewMenu(menu, true);
    ExpectItems(menu, with({{"---", -1}, {"Fit All", 10522}, {"Fit Selected", 10523}, {"Save View...", 10524}}));

    Cameras().SaveCurrentView("Close", nullptr);
    Cameras().SaveCurrentView("Far", nullptr);
    Cameras().FillViewMenu(menu, true);
    // The menu is filled a second time without being emptied first, so filling must replace the
    // old items. Saved views take values from 10526 up in the order they were saved.
    ExpectItems(menu, with({{"---", -1},
                            {"Close", 10526},
                            {"Far", 10527},
                            {"---", -1},
                            {"Fit All", 10522},
                            {"Fit Selected", 10523},
                            {"Save View...", 10524}}));

    // The short form lists no saved views and ends with one fitting entry.
    Cameras().FillViewMenu(menu, false);
    // Here Fit All carries 10523, the value that Fit Selected has in the full form.
    ExpectItems(menu, with({{"---", -1}, {"Fit All", 10523}}));
}

TEST_F(CameraViewMenu, ProfileCameraAspect) {
    CameraX* profile = Manager().GetScene()->FindCamera("profile_cam");
    ASSERT_NE(profile, nullptr);
    // The aspect is width over height, so 300 by 400 gives 0.75. A zero in either place gives 1.0,
    // which avoids a division by zero.
    const struct {
        int32_t width;
        int32_t height;
        double aspect;
    } kCases[] = {{400, 200, 2.0}, {200, 0, 1.0}, {0, 300, 1.0}, {300, 400, 0.75}};
    for (const auto& c : kCases) {
        Cameras().SetProfileCameraAspect(c.width, c.height, false);
        EXPECT_DOUBLE_EQ(profile->GetAspect(), c.aspect) << c.width << " x " << c.height;
    }
}
