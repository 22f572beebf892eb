/*
 * Exercises pop-up menus from the click that opens them to the notice that reaches the parent,
 * along with their item records, labels, keys and drawing. A pop-up holds up its caller until
 * something is chosen, so a test queues the answer first and then clicks; the queued choice or
 * script is taken while the pop-up is open. Items are addressed in two ways, by position in the
 * menu, separators included, or by value, and many checks depend on which of the two a call takes.
 * The parent's notices pair the control's id with the chosen value.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvDeferredNotices.h"

#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include <string>

namespace tolbtest {
namespace {

class Menus : public ControlsTest {
protected:
    // A queued answer that was not used would be taken by the first pop-up of a later test, so the
    // queue is emptied before the window goes.
    void TearDown() override {
        ClearMenuScripts();
        ControlsTest::TearDown();
    }
    // Builds a menu with "Red" at index 0, a separator at index 1 and "Blue" at index 2, and
    // selects Red. Each menu made here has the id 60, so notices from two of them look alike.
    std::unique_ptr<qvMenu> MakeColours() {
        auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 60);
        menu->AddItem("Red", 1);
        menu->AddSeparator();
        menu->AddItem("Blue", 2);
        menu->SelectValue(1);
        PumpAll();
        return menu;
    }
    // Calls the key handler directly, without focus or the message queue, so the code is the
    // toolkit's own event code and not a virtual key.
    static void KeyTo(qvMenu& menu, int32_t code) {
        qvEvent e;
        e.kind = qvEvent::kKeyDown;
        e.keyCode = code;
        menu.OnKeyDown(e);
    }
};

TEST_F(Menus, ItemRecordsAreReachableFromTheFirstItem) {
    auto menu = MakeColours();
    struct Case {
        int32_t index;
        bool exists;
        int32_t value;
    } cases[] = {{-1, false, 0}, {0, true, 1}, {1, true, 9999}, {2, true, 2}, {3, false, 0}};
    // A separator takes up an index and has the value 9999. The indexes -1 and 3 lie just outside
    // the three records and give null and false.
    for (const Case& c : cases) {
        qvMenuItemRecord* record = menu->ItemRecordAt(c.index);
        ASSERT_EQ(record != nullptr, c.exists) << c.index;
        if (record != nullptr) {
            EXPECT_EQ(record->value, c.value) << c.index;
        }
        // Enabling by index reaches the same record and never touches a missing one.
        EXPECT_EQ(menu->SetItemRecordFlag(c.index, false), c.exists) << c.index;
    }
    // The loop disabled every record. IsItemEnabled takes a value while SetItemRecordFlag takes an
    // index, so 1 here and 0 below both mean "Red".
    EXPECT_FALSE(menu->IsItemEnabled(1));
    EXPECT_TRUE(menu->SetItemRecordFlag(0, true));
    EXPECT_TRUE(menu->IsItemEnabled(1));
    ASSERT_NE(menu->SetItemMarksAt(0, true, false, false), nullptr);
    EXPECT_TRUE(menu->FindItemRecord(1)->bold);
}

TEST_F(Menus, ChoicesByScriptNotifyTheValue) {
    auto menu = MakeColours();
    // Queued before the click, because the click opens the pop-up and does not return until a
    // choice is made.
    QueueMenuChoice(2);
    Click(*menu, 20, 10);
    EXPECT_EQ(menu->GetSelectedValue(), 2);
    EXPECT_EQ(menu->LabelText(), "Blue");
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{60, 2}}));
    // A dismissed pop-up sends nothing and keeps the choice.
    top->notices.clear();
    QueueMenuChoice(0);
    Click(*menu, 20, 10);
    EXPECT_TRUE(top->notices.empty());
    EXPECT_EQ(menu->GetSelectedValue(), 2);
    // The pop-up checks the selected item.
    HMENU popup = menu->BuildPopupMenu(menu->GetSelectedValue(), true, true);
    EXPECT_EQ(GetMenuState(popup, 2, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // Position 1 is the separator, whereas command 1 in the line above is "Red".
    EXPECT_NE(GetMenuState(popup, 1, MF_BYPOSITION) & MF_SEPARATOR, 0u);
    // BuildPopupMenu hands the pop-up to its caller, who has to destroy it.
    DestroyMenu(popup);
}

// A menu that notes, for each notice it sends, whether its press was being handled.
class PressWatchingMenu : public qvMenu {
public:
    using qvMenu::qvMenu;
    // The flag spans the whole base handler, pop-up included, so a notice sent from inside it is
    // recorded as true.
    bool OnMouseDown(qvEvent& event) override {
        inPress = true;
        const bool result = qvMenu::OnMouseDown(event);
        inPress = false;
        return result;
    }
    void NotifyParent(int32_t value, int32_t kind) override {
        // Recorded before the notice is passed on, while the flag still tells where the call came
        // from.
        sentDuringPress.push_back(inPress);
        qvMenu::NotifyParent(value, kind);
    }
    bool inPress = false;
    std::vector<bool> sentDuringPress;
};

// The command chosen from the pop-up reaches the parent once the press that opened it has
// been handled, as a button's click does, so what it starts (a prompt, a dialog) runs from a
// quiet window; a menu destroyed before that tells nothing.
TEST_F(Menus, AChosenCommandReachesTheParentAfterThePress) {
    auto menu = std::make_unique<PressWatchingMenu>(qvRect(10, 10, 130, 30), top.get(), 65);
    menu->AddItem("Save Preset...", 7);
    PumpAll();
    QueueMenuChoice(7);
    Click(*menu, 20, 10);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{65, 7}}));
    // Exactly one notice went out, and the press handler had already returned by then.
    EXPECT_EQ(menu->sentDuringPress, std::vector<bool>{false});

    // Put off before its wake-up message is served, the notice waits for it ...
    top->notices.clear();
    NotifyParentLater(*menu, 7, qvEvent::kOther);
    EXPECT_TRUE(top->notices.empty());
    PumpAll();
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{65, 7}}));
    // ... and goes with its menu.
    top->notices.clear();
    NotifyParentLater(*menu, 7, qvEvent::kOther);
    // Destroys the menu while its notice is still waiting, so the pump below has nothing to
    // deliver.
    menu.reset();
    PumpAll();
    EXPECT_TRUE(top->notices.empty());
}

// A bar menu clicked leaves the keyboard where it was, with a control that had it, and to
// the window where nothing had it: an arrow key or a letter pressed afterwards for the
// window's shortcuts neither steps through the menu's commands nor runs one.
TEST_F(Menus, ABarMenuLeavesTheKeyboardToTheWindow) {
    auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 66);
    menu->SetMenuBarStyle();
    menu->AddItem("Undo", 1);
    menu->AddItem("Redo", 2);
    menu->AddItem("Clear", 3);
    auto other = MakeColours();
    for (qvWindow* keyboard : {static_cast<qvWindow*>(nullptr), static_cast<qvWindow*>(other.get())}) {
        SCOPED_TRACE(keyboard == nullptr ? "nothing had the keyboard" : "a control had it");
        // Both rounds set the focus explicitly, so the second does not depend on what the first
        // left behind.
        if (keyboard == nullptr) SetFocus(nullptr);
        else SetKeyboardFocusTo(keyboard);
        top->notices.clear();
        QueueMenuChoice(2);
        Click(*menu, 20, 10);
        PumpAll();
        EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{66, 2}}));
        if (keyboard != nullptr) EXPECT_EQ(GetFocusWindow(), keyboard);
        EXPECT_NE(GetFocusWindow(), menu.get());
        top->notices.clear();
        // The arrows would step through the commands, and C would find "Clear" by its first letter
        // if the menu had the keyboard.
        for (const int key : {VK_LEFT, VK_DOWN, int('C')}) {
            SimulateKeyStroke(key);
            PumpAll();
        }
        // Only notices with id 66 count, since in the second round the other menu has the keyboard
        // and may answer the keys itself.
        for (const NotifyRecorder::Notice& notice : top->notices)
            EXPECT_NE(notice.id, 66) << "a key ran the menu's command " << notice.value;
    }
}

TEST_F(Menus, ArrowKeysSkipSeparatorsAndStopAtTheEnds) {
    auto menu = MakeColours();
    KeyTo(*menu, 1040);
    EXPECT_EQ(menu->GetSelectedValue(), 2);
    EXPECT_EQ(Values(), (std::vector<int32_t>{2}));
    // Blue is the last item, so the second press changes nothing and sends no further notice.
    KeyTo(*menu, 1040);
    EXPECT_EQ(Values(), (std::vector<int32_t>{2}));
    KeyTo(*menu, 1038);
    EXPECT_EQ(menu->GetSelectedValue(), 1);
    // A disabled item is stepped over.
    menu->AddItem("Green", 3);
    menu->EnableItem(2, false);
    // With "Blue" disabled, the step from "Red" passes both the separator and "Blue" and lands on
    // "Green".
    KeyTo(*menu, 1039);
    EXPECT_EQ(menu->GetSelectedValue(), 3);
}

TEST_F(Menus, TypeAheadSelectsByText) {
    auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 61);
    menu->AddItem("B", 5);
    menu->AddItem("Blue", 2);
    menu->SelectValue(2);
    // The match ignores case and moves from "Blue" to "B", which starts with the same letter.
    KeyTo(*menu, 'b');
    EXPECT_EQ(menu->GetSelectedValue(), 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{5}));
    auto colours = MakeColours();
    colours->SelectValue(2);
    top->notices.clear();
    // "Blue" is the only match here and is already selected, so there is no change to report.
    KeyTo(*colours, 'b');
    EXPECT_EQ(colours->GetSelectedValue(), 2);
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(Menus, SubMenusTitlesAndLabels) {
    auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 62);
    menu->AddItem("Metal:Chrome", 1);
    auto* size = new qvMenu(qvRect(0, 0, 0, 0), top.get(), 0, false, true);
    size->AddItem("Small", 6);
    size->AddItem("Large", 7);
    menu->AddSubMenu("Size", size);
    // The label shows only the part after the colon: "Metal:Chrome" reads "Chrome".
    EXPECT_EQ(menu->LabelText(), "Chrome");
    // A sub-menu item is found by its menu's title followed by its own text, in any case, and the
    // call returns the item's value.
    EXPECT_EQ(menu->SelectText("size large", true, false), 7);
    EXPECT_EQ(menu->LabelText(), "Large");
    EXPECT_EQ(menu->GetSelectedValue(), 7);
    HMENU popup = menu->BuildPopupMenu(menu->GetSelectedValue(), true, true);
    char text[64] = {};
    GetMenuStringA(popup, 1, text, sizeof text, MF_BYPOSITION);
    // A sub-menu's entry in the pop-up has '>' before its title.
    EXPECT_STREQ(text, ">Size");
    EXPECT_EQ(GetMenuState(GetSubMenu(popup, 1), 7, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    DestroyMenu(popup);
    // A value no item has falls back to the first item.
    menu->SelectValue(99);
    EXPECT_EQ(menu->GetSelectedValue(), 1);
    menu->SetTitle("Material", true, true);
    // The title stands in for the selected item's text until the next selection, which puts the
    // item's text back.
    EXPECT_EQ(menu->LabelText(), "Material");
    menu->SelectValue(7);
    EXPECT_EQ(menu->LabelText(), "Large");
    // Choosing from the sub-menu by script.
    QueueMenuChoice(6);
    Click(*menu, 20, 10);
    EXPECT_EQ(menu->GetSelectedValue(), 6);
    EXPECT_EQ(top->notices.back().value, 6);
}

TEST_F(Menus, LongItemTextsAndTitlesAreKeptWhole) {
    auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 63);
    // 600 characters exceed the usual fixed buffers, so a text that is cut on the way in or out
    // shows up as a difference.
    const std::string name(600, 'q');
    menu->AddItem(name.c_str(), 4);
    std::string out;
    ASSERT_TRUE(menu->GetTextOfValue(4, out));
    EXPECT_EQ(out, name);
    // This call takes the index 0, while GetTextOfValue above takes the value 4. Both mean the
    // same item.
    menu->SetItemText(0, (name + "r").c_str());
    ASSERT_TRUE(menu->GetItemText(0, out));
    EXPECT_EQ(out.size(), 601u);
    menu->SetTitle(name.c_str(), true, false);
    EXPECT_EQ(menu->LabelText(), name);
}

TEST_F(Menus, MultiCheckTogglesEachChoice) {
    auto menu = std::make_unique<qvMenu>(qvRect(10, 10, 130, 30), top.get(), 64);
    menu->SetMultiCheck(true);
    menu->AddItem("X", 1);
    menu->AddItem("Y", 2);
    for (int round = 0; round < 2; ++round) {
        QueueMenuChoice(2);
        Click(*menu, 20, 10);
        // GetItemFlag takes an index, so 1 means "Y", whose value is 2. The first choice sets its
        // flag and the second clears it.
        EXPECT_EQ(menu->GetItemFlag(1), round == 0);
    }
    menu->Clear();
    menu->AddItem("X", 1);
    menu->AddItem("Y", 2);
    menu->SetItemFlag(1, true);
    // The value 1 is passed as selected, yet only "Y" is checked: with multi-check the marks
    // follow the item flags and not the selection.
    HMENU popup = menu->BuildPopupMenu(1, true, true);
    EXPECT_EQ(GetMenuState(popup, 2, MF_BYCOMMAND) & MF_CHECKED, MF_CHECKED);
    EXPECT_EQ(GetMenuState(popup, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    DestroyMenu(popup);
}

TEST_F(Menus, MenuSliderReportsItsChildren) {
    qvMenuSlider compound(qvRect(10, 100, 210, 131), top.get(), 70, 0, 100, 50, true, true);
    compound.Menu()->AddItem("One", 1);
    PumpAll();
    QueueMenuChoice(1);
    Click(*compound.Menu(), 20, 8);
    // The parent sees the compound's id 70, and the value tells which child was used.
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{70, qvMenuSlider::kMenuId}}));
    top->notices.clear();
    Drag(*compound.BottomSlider(), {{100, 3}, {150, 3}});
    ASSERT_FALSE(top->notices.empty());
    EXPECT_EQ(top->notices.front().value, -12345);
    EXPECT_EQ(top->notices.back().value, qvMenuSlider::kBottomSliderId);
    // False reads the bottom slider and true the top one, which keeps its starting 50.
    EXPECT_GT(compound.GetSliderValue(false), 50.0);
    EXPECT_EQ(compound.GetSliderValue(true), 50.0);
}

TEST_F(Menus, OwnerDrawnEntriesAreMeasuredAndDrawnByTheMenu) {
    auto menu = MakeColours();  // "Red" 1 (selected), "---", "Blue" 2
    HMENU popup = CreatePopupMenu();
    // The entries carry no text, only a value as their id. Windows asks the window given to
    // TrackPopupMenu to measure and draw such entries, so the menu must find each text by its id.
    for (UINT id : {1u, 9999u, 2u}) AppendMenuA(popup, MF_OWNERDRAW, id, nullptr);
    AppendMenuA(popup, MF_STRING, 77, "Plain");
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    // Runs while the pop-up is on screen, the only time its pixels can be read, and then chooses
    // 2. The buffers are captured by reference and filled before TrackPopupMenu returns.
    QueueMenuScript([&](HWND menuWindow) {
        CaptureWindowPixels(menuWindow, pixels, width, height);
        return 2u;
    });
    POINT at{0, 0};
    ClientToScreen(menu->GetNativeHandle(), &at);
    EXPECT_EQ(TrackPopupMenu(popup, TPM_RETURNCMD, at.x, at.y, 0, menu->GetNativeHandle(), nullptr), 2);
    DestroyMenu(popup);

    // Each owner-drawn entry is as high as its text in the measuring font; the plain one 20.
    HFONT measuring = CreateFontA(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, ANTIALIASED_QUALITY, 0,
                                  "MS Sans Serif");
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, measuring);
    SIZE text{};
    GetTextExtentPoint32A(dc, "Red", 3, &text);
    // A font must not be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    DeleteObject(measuring);
    ASSERT_GT(text.cy, 0);
    // The 2 is a one-pixel border above and below. With a text height of 14 the window is 2 + 42 +
    // 20 = 64 high.
    ASSERT_EQ(height, 2 + 3 * text.cy + 20);
    // Counts the pixels whose lowest byte is below 0x60. The right and bottom edges are not
    // included, and top is a row here, not the fixture's window.
    const auto darkIn = [&](int left, int right, int top, int bottom) {
        int count = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if ((pixels[size_t(y) * size_t(width) + size_t(x)] & 0xFFu) < 0x60u) ++count;
        return count;
    };
    // The selected value carries the bullet left of its text, the other entry none; the
    // "---" entry is a line through its middle.
    const int red = 1;
    const int separator = 1 + text.cy;
    const int blue = 1 + 2 * text.cy;
    EXPECT_GT(darkIn(1, 9, red, red + text.cy), 0);
    EXPECT_EQ(darkIn(1, 9, blue, blue + text.cy), 0);
    EXPECT_GT(darkIn(12, 30, blue, blue + text.cy), 0);  // "Blue"
    // The range from 2 to width - 2 holds width - 4 pixels, so every one of them must be dark.
    EXPECT_GE(darkIn(2, width - 2, separator + text.cy / 2, separator + text.cy / 2 + 1), width - 4);
}

}  // namespace
}  // namespace tolbtest
