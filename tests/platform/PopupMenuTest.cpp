#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

class PopupMenu : public ::testing::Test {
protected:
    void SetUp() override { ResetWindowSystem(); }
    void TearDown() override {
        if (menu != nullptr) DestroyMenu(menu);
        ResetWindowSystem();
    }

    // File, with Open, a greyed Save, a separator, a checked Grid and a Recent sub-menu.
    void BuildMenu() {
        menu = CreatePopupMenu();
        HMENU recent = CreatePopupMenu();
        ASSERT_TRUE(AppendMenuA(recent, MF_STRING, 201, "first.qvp"));
        ASSERT_TRUE(AppendMenuA(recent, MF_STRING, 202, "second.qvp"));
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING, 101, "Open"));
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_GRAYED, 102, "Save"));
        ASSERT_TRUE(AppendMenuA(menu, MF_SEPARATOR, 0, nullptr));
        ASSERT_TRUE(AppendMenuA(menu, MF_STRING | MF_CHECKED, 103, "Grid"));
        ASSERT_TRUE(AppendMenuA(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), "Recent"));
    }

    // A plain visible window of its own class at the screen's top left.
    static HWND OpenWindow(const char* className, UINT classStyle, int width, int height) {
        WNDCLASSA wc;
        wc.style = classStyle;
        wc.lpfnWndProc = DefWindowProcA;
        wc.lpszClassName = className;
        RegisterClassA(&wc);
        return CreateWindowExA(0, className, "", WS_OVERLAPPED | WS_VISIBLE, 0, 0, width, height, nullptr, nullptr,
                               nullptr, nullptr);
    }

    // Serves what waits in the queue (the window under the menu paints).
    static void DispatchWaiting() {
        MSG m;
        while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&m);
    }

    HMENU menu = nullptr;
};

TEST_F(PopupMenu, ItemsKeepTheirStates) {
    BuildMenu();
    EXPECT_EQ(GetMenuItemCount(menu), 5);
    EXPECT_EQ(GetMenuItemID(menu, 0), 101u);
    EXPECT_EQ(GetMenuItemID(menu, 4), static_cast<UINT>(-1));
    EXPECT_EQ(GetMenuItemID(GetSubMenu(menu, 4), 1), 202u);
    EXPECT_EQ(CheckMenuItem(menu, 103, MF_BYCOMMAND | MF_UNCHECKED), MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 103, MF_BYCOMMAND) & MF_CHECKED, 0u);
    EXPECT_EQ(CheckMenuItem(menu, 202, MF_CHECKED), MF_UNCHECKED);  // found in the sub-menu
    EXPECT_EQ(EnableMenuItem(menu, 102, MF_ENABLED), static_cast<BOOL>(MF_GRAYED));
    EXPECT_EQ(CheckMenuItem(menu, 999, MF_CHECKED), static_cast<DWORD>(-1));
    EXPECT_EQ(EnableMenuItem(menu, 999, MF_GRAYED), -1);
    char text[8];
    EXPECT_EQ(GetMenuStringA(menu, 3, text, sizeof text, MF_BYPOSITION), 4);
    EXPECT_STREQ(text, "Grid");
    HMENU sub = GetSubMenu(menu, 4);
    ASSERT_TRUE(DestroyMenu(menu));
    menu = nullptr;
    EXPECT_FALSE(IsMenu(sub));  // the sub-menu went with its menu
}

TEST_F(PopupMenu, TrackingAnswersTheScriptedChoice) {
    BuildMenu();
    struct Case {
        const char* name;
        UINT scripted;
        UINT answer;
    };
    const Case cases[] = {
        {"plain entry", 101, 101},
        {"entry of a sub-menu", 202, 202},
        {"greyed entry cannot be chosen", 102, 0},
        {"command the menu does not offer", 555, 0},
        {"dismissed", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QueueMenuChoice(c.scripted);
        EXPECT_EQ(static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, nullptr, nullptr)), c.answer);
    }
    // Without a script and without a person the menu is dismissed at once.
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, nullptr, nullptr), 0);
    EXPECT_EQ(LiveWindowCount(), 0);  // the menu window is gone
}

TEST_F(PopupMenu, ChoiceWithoutReturnCommandIsPostedToTheOwner) {
    BuildMenu();
    HWND owner = OpenWindow("menu owner", 0, 200, 200);
    QueueMenuChoice(103);
    EXPECT_TRUE(TrackPopupMenu(menu, TPM_LEFTALIGN, 10, 10, 0, owner, nullptr));
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, owner, WM_COMMAND, WM_COMMAND, PM_REMOVE));
    EXPECT_EQ(LOWORD(m.wParam), 103);
}

// The press that opens a menu comes from a person's click on a menu bar; its release and the
// moves after it may still wait in the queue when the menu opens. Each is taken where it
// happened: a release on the bar chooses nothing, even when the pointer has since reached an
// entry; and the click that opened the menu never makes a double click with the next press.
TEST_F(PopupMenu, QueuedClicksCountWhereTheyHappened) {
    BuildMenu();
    HWND bar = OpenWindow("menu bar", CS_DBLCLKS, 400, 300);
    // The menu opens at (100, 100): its first entry, "Open", lies from y 101 to 121.
    const POINT onBar{50, 10}, onOpen{150, 111};
    SimulateMouse(MouseAction::LeftDown, onBar.x, onBar.y);
    MSG m;
    ASSERT_TRUE(PeekMessageA(&m, bar, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN);
    SimulateMouse(MouseAction::LeftUp, onBar.x, onBar.y);
    SimulateMouse(MouseAction::Move, onOpen.x, onOpen.y);
    EXPECT_EQ(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, bar, nullptr), 0);

    SimulateMouse(MouseAction::LeftDown, onBar.x, onBar.y);
    ASSERT_TRUE(PeekMessageA(&m, bar, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, PM_REMOVE));
    EXPECT_EQ(m.message, WM_LBUTTONDOWN) << "the press after a menu was taken for a double click";
}

// A person's hand at the screen while a menu is tracked: each time the window system takes
// the screen's input, the next of the steps is done; then a press at `away` (outside the
// menu) dismisses it.
class StepsPresenter : public WindowPresenter {
public:
    StepsPresenter(std::vector<std::function<void()>> hand, POINT outside) : steps(std::move(hand)), away(outside) {}
    void TopWindowChanged(HWND, WindowChange) override {}
    void PresentPixels(HWND, const uint32_t*, int, int) override {}
    void PumpInput() override {
        if (next < steps.size()) {
            steps[next++]();
        } else {
            SimulateMouse(MouseAction::LeftUp, away.x, away.y);
            SimulateMouse(MouseAction::LeftDown, away.x, away.y);
        }
    }

private:
    std::vector<std::function<void()>> steps;
    size_t next = 0;
    POINT away;
};

// The menu opens on the press of a click over a control that may lie under the menu's
// entries (a pop-up near the screen's bottom opens upwards, over it): the click's release
// where the menu opened chooses nothing, and the menu waits for a choice. A press dragged
// into the menu and released on an entry chooses it, as does a later click on an entry.
TEST_F(PopupMenu, TheClickThatOpensAMenuLeavesItOpenForAChoice) {
    BuildMenu();
    OpenWindow("under the menu", 0, 400, 300);
    // The menu opens at (100, 100): "Open" lies from y 101 to 121, "Grid" from 150 to 170.
    const POINT onOpen{150, 111}, onGrid{150, 160}, beside{60, 111}, away{20, 280};
    struct Case {
        const char* name;
        POINT press;                           // the press that opens the menu
        std::vector<std::function<void()>> hand;  // what follows it while the menu is open
        UINT chosen;
    };
    const auto move = [](POINT p) { return [p] { SimulateMouse(MouseAction::Move, p.x, p.y); }; };
    const auto down = [](POINT p) { return [p] { SimulateMouse(MouseAction::LeftDown, p.x, p.y); }; };
    const auto up = [](POINT p) { return [p] { SimulateMouse(MouseAction::LeftUp, p.x, p.y); }; };
    const auto idle = [] {};
    const Case cases[] = {
        {"a click, then nothing", onOpen, {idle, up(onOpen), idle, idle, idle}, 0},
        {"a click, a tremble, then nothing", onOpen, {move({151, 112}), up({152, 112}), idle, idle}, 0},
        {"a click, then a click on Grid", onOpen, {up(onOpen), move(onGrid), down(onGrid), up(onGrid)}, 103},
        {"a press dragged onto Grid", beside, {move(onOpen), move(onGrid), up(onGrid)}, 103},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulateMouse(MouseAction::Move, c.press.x, c.press.y);
        SimulateMouse(MouseAction::LeftDown, c.press.x, c.press.y);
        DispatchWaiting();
        StepsPresenter hand(c.hand, away);
        SetWindowPresenter(&hand);
        const UINT chosen = static_cast<UINT>(TrackPopupMenu(menu, TPM_RETURNCMD, 100, 100, 0, nullptr, nullptr));
        SetWindowPresenter(nullptr);
        EXPECT_EQ(chosen, c.chosen);
        SimulateMouse(MouseAction::LeftUp, c.press.x, c.press.y);
        DispatchWaiting();
    }
}

TEST_F(PopupMenu, MenuWindowIsOnScreenWhileTracked) {
    BuildMenu();
    const std::string path = (std::filesystem::temp_directory_path() / "tolbrane-popup-menu.png").string();
    RECT frame{};
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    QueueMenuScript([&](HWND menuWindow) -> UINT {
        char className[16];
        GetClassNameA(menuWindow, className, sizeof className);
        EXPECT_STREQ(className, kMenuWindowClass);
        EXPECT_TRUE(IsWindowVisible(menuWindow));
        GetWindowRect(menuWindow, &frame);
        EXPECT_TRUE(CaptureWindowPixels(menuWindow, pixels, width, height));
        EXPECT_TRUE(SaveWindowScreenshot(menuWindow, path));
        return 0;
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, 300, 200, 0, nullptr, nullptr);
    EXPECT_EQ(frame.left, 300);
    EXPECT_EQ(frame.top, 200);
    // Five entries: four text rows and a separator, with a frame.
    EXPECT_EQ(height, 4 * 20 + 9 + 2);
    ASSERT_EQ(static_cast<int>(pixels.size()), width * height);
    // Text was drawn: some dark pixels in the first entry's row, grey ones in the greyed row.
    auto rowHas = [&](int top, int bottom, auto test) {
        for (int y = top; y < bottom; ++y)
            for (int x = 20; x < width - 20; ++x)
                if (test(pixels[size_t(y * width + x)])) return true;
        return false;
    };
    EXPECT_TRUE(rowHas(1, 21, [](uint32_t p) { return (p & 0xFF) < 80; }));
    EXPECT_FALSE(rowHas(21, 41, [](uint32_t p) { return (p & 0xFF) < 80; }));
    EXPECT_TRUE(std::filesystem::exists(path));
}

TEST_F(PopupMenu, MenuNearTheScreenEdgeStaysOnScreen) {
    BuildMenu();
    RECT frame{};
    QueueMenuScript([&](HWND menuWindow) -> UINT {
        GetWindowRect(menuWindow, &frame);
        return 0;
    });
    TrackPopupMenu(menu, TPM_RETURNCMD, GetSystemMetrics(SM_CXSCREEN) - 5, GetSystemMetrics(SM_CYSCREEN) - 5, 0,
                   nullptr, nullptr);
    EXPECT_LE(frame.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_LE(frame.bottom, GetSystemMetrics(SM_CYSCREEN));
}

}  // namespace
