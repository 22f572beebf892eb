// The font chooser pane over the font menu and family list the text manager builds from
// fontconfig's fonts, with three favourites: navigation around the separator, type-ahead,
// the styles of a family, favourites and the splitter.

#include "ui/controls/DravFontPane.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "app/TolbraneApp.h"
#include "text/TextAttr.h"
#include "toolkit/controls/qvMenu.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

/// Fills the toolkit's menu control, as the text dialog does.
class MenuFiller : public FontMenuTarget {
public:
    // Keeps a reference to the menu and the bare owner pointer, so both must outlive the filler.
    // The owner is passed on as the parent of the sub-menus.
    MenuFiller(qvMenu& menu, qvWindow* owner) : menu(menu), owner(owner) {}
    void AddItem(const char* text, int32_t value) override { menu.AddItem(text, value); }
    void AddSeparator() override { menu.AddSeparator(); }
    // Makes a sub-menu and a filler for it. The returned reference stays good when more sub-menus
    // are added, because the vector moves its unique_ptrs and not the fillers they hold.
    FontMenuTarget& AddSubMenu(const char* text) override {
        auto* sub = new qvMenu(qvRect(0, 0, 0, 0), owner, 0, false, true);
        menu.AddSubMenu(text, sub);  // the menu owns it
        subs.push_back(std::make_unique<MenuFiller>(*sub, owner));
        return *subs.back();
    }

private:
    qvMenu& menu;
    qvWindow* owner;
    std::vector<std::unique_ptr<MenuFiller>> subs;
};

// Builds an application with three favourites, fills a real menu from its text manager and puts
// the pane over that menu. The tests depend on the rows this gives: 0 to 2 are the favourites, 3
// is the separator and the families start at 4.
class FontPaneTest : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // The services are reached through one global function, so answers and clock settings left
        // by an earlier test are dropped first.
        DefaultHeadlessUIServices().Reset();
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        SetCurrentApp(app.get());
        DravPrefs& prefs = *app->GetPrefs();
        // The row numbers in the tests hold for exactly three favourites, so stored ones are
        // cleared before the three are added.
        prefs.ClearTextAttrs();
        for (const char* face : {"DejaVu Sans Bold", "Liberation Serif", "DejaVu Serif"}) {
            TextAttr attr;
            std::snprintf(attr.Name, sizeof(attr.Name), "%s", face);
            // The "My " in front lets a test tell a favourite's row from the family of the same
            // name.
            std::snprintf(attr.DisplayName, sizeof(attr.DisplayName), "My %s", face);
            prefs.AddTextAttr(attr);
        }
        menu = std::make_unique<qvMenu>(qvRect(10, 10, 200, 30), top.get(), 33);
        MenuFiller filler(*menu, top.get());
        // The menu is filled before the pane is made over it. The filler ends with SetUp, so
        // nothing may hold on to it.
        app->GetTextManager()->BuildFontList(&filler, false);
        // The pane is handed the bare menu pointer and the address of the text manager's font
        // list, so the menu and the application must outlive it.
        pane = std::make_unique<DravFontPane>(qvRect(10, 40, 410, 240), top.get(), 34, menu.get(),
                                              &app->GetTextManager()->GetMenuFontList());
        pane->SetFavouriteCount(3, false);
        PumpAll();
        // Notices sent during the set-up are dropped, so that a test sees just those it causes
        // itself.
        top->notices.clear();
    }
    // Goes against the order of SetUp: the pane before the menu it was given, and the current
    // application is unset before the object is destroyed.
    void TearDown() override {
        pane.reset();
        menu.reset();
        SetCurrentApp(nullptr);
        app.reset();
        ControlsTest::TearDown();
    }
    // Gives the pane the focus before each key, then handles the messages, so the pane's state can
    // be checked as soon as this returns.
    void Key(int key, bool ctrl = false) {
        SetKeyboardFocusTo(pane.get());
        if (ctrl) SetKeyStateDown(VK_CONTROL, true);
        SimulateKeyStroke(key);
        PumpAll();
        if (ctrl) SetKeyStateDown(VK_CONTROL, false);
    }
    // Finds a family by its exact text, or gives -1. It starts at row 4, past the favourites and
    // the separator, so it is meant for the layout with three favourites.
    int32_t RowNamed(const char* name) const {
        for (int32_t row = 4; row < pane->RowCount(); ++row)
            if (pane->RowText(row) == name) return row;
        return -1;
    }

    std::unique_ptr<TolbraneApp> app;
    std::unique_ptr<qvMenu> menu;
    std::unique_ptr<DravFontPane> pane;
};

TEST_F(FontPaneTest, RowsAreTheMenusItemsWithTheSeparatorAfterTheFavourites) {
    ASSERT_GT(pane->RowCount(), 5);
    EXPECT_EQ(pane->RowText(0), "My DejaVu Sans Bold");
    EXPECT_EQ(pane->RowText(3), "---");
    // An index one past the last row gives a placeholder text.
    EXPECT_EQ(pane->RowText(pane->RowCount()), "<unknown font>");
    EXPECT_EQ(pane->GetSelectedName(), "multiple selected");
    // SelectByIndex counts from 1, so 0 names no row and the selection stays empty.
    pane->SelectByIndex(0);
    EXPECT_EQ(pane->GetSelectedIndex(), -1);
}

TEST_F(FontPaneTest, ArrowsSkipTheSeparator) {
    pane->SelectByIndex(3);  // the third favourite, row 2
    ASSERT_EQ(pane->FocusRow(), 2);
    Key(VK_DOWN);
    EXPECT_EQ(pane->FocusRow(), 4);
    Key(VK_UP);
    EXPECT_EQ(pane->FocusRow(), 2);
    EXPECT_EQ(pane->SelectedRow(), 2) << "a move commits the focus";
    EXPECT_EQ(Values().back(), 2) << "a favourite reports its index";
}

TEST_F(FontPaneTest, TypeAheadFindsAFamilyAndListsItsStyles) {
    Key('D');
    Key('E');
    Key('J');
    const int32_t row = pane->FocusRow();
    ASSERT_GE(row, 4) << "the favourites are skipped";
    EXPECT_EQ(pane->RowText(row).rfind("DejaVu", 0), 0u);
    EXPECT_EQ(pane->TypedText(), "dej");
    // A family reports -1, where a favourite reports its own index.
    EXPECT_EQ(Values().back(), -1);
    // The family of DejaVu Sans lists the family itself and its styles.
    const int32_t sans = RowNamed("DejaVu Sans");
    ASSERT_GE(sans, 0);
    ASSERT_GE(pane->StyleRowCount(sans), 2);
    std::vector<std::string> styles;
    for (int32_t s = 0; s < pane->StyleRowCount(sans); ++s) styles.push_back(pane->StyleText(sans, s));
    EXPECT_NE(std::find(styles.begin(), styles.end(), "Bold"), styles.end());

    // After a pause of over a second the typed text starts afresh.
    DefaultHeadlessUIServices().AdvanceTickCount(1500);
    pane->OnIdle();
    EXPECT_EQ(pane->TypedText(), "");
    Key('L');
    Key('I');
    EXPECT_EQ(pane->RowText(pane->FocusRow()).rfind("Liberation", 0), 0u);
    EXPECT_EQ(pane->GetSelectedName().rfind("Liberation", 0), 0u);
    // The menu's values count from 1 and the pane's index from 0.
    EXPECT_EQ(menu->GetSelectedValue(), pane->GetSelectedIndex() + 1) << "the menu follows";
}

TEST_F(FontPaneTest, FavouritesAndTheirDeletion) {
    // Favourites are numbered from 1 here: 9 is ignored with three of them, and 2 selects row 1.
    pane->SelectFavourite(9);
    EXPECT_EQ(pane->SelectedRow(), -1) << "beyond the favourite count";
    pane->SelectFavourite(2);
    EXPECT_EQ(pane->SelectedRow(), 1);
    // The answer is queued before the key, because the deletion asks while the key is handled.
    // "No" must leave the three favourites alone.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);  // "No"
    Key(VK_DELETE);
    EXPECT_EQ(app->GetPrefs()->GetTextAttrCount(), 3);
    DefaultHeadlessUIServices().QueueAlertAnswer(1);  // "Yes"
    Key(VK_DELETE);
    EXPECT_EQ(app->GetPrefs()->GetTextAttrCount(), 2);
    // Looked for anywhere in the list, as the change of selection may report further values after
    // it.
    EXPECT_NE(std::find(Values().begin(), Values().end(), DravFontPane::kNotifyFavouriteDeleted), Values().end());
    // The selected row was "My Liberation Serif"; with it gone, the selection goes to the family,
    // whose name has no "My ".
    EXPECT_EQ(pane->GetSelectedName(), "Liberation Serif") << "the family of the deleted favourite";
}

TEST_F(FontPaneTest, FavouriteCountChangesKeepTheFamily) {
    // This call also selects the row it finds, which the next two lines read back.
    ASSERT_GE(pane->FindRow("DejaVu Serif", false, true), 4);
    const std::string name = pane->GetSelectedName();
    const int32_t row = pane->SelectedRow();
    struct Case {
        int count;
        int shift;
    };
    // 3 -> 2 favourites: one row up; 2 -> 0: the separator goes too; 0 -> 3: back.
    for (const Case c : {Case{2, -1}, Case{0, -4}, Case{3, 0}}) {
        SCOPED_TRACE(c.count);
        pane->SetFavouriteCount(c.count, true);
        // The row was taken with three favourites, so each shift counts from there and not from
        // the case before. With none left, three rows and the separator are gone, which makes -4.
        EXPECT_EQ(pane->SelectedRow(), row + c.shift);
    }
    EXPECT_EQ(pane->GetSelectedName(), name);
}

TEST_F(FontPaneTest, ClickOnTheSeparatorKeepsTheFocus) {
    pane->SelectByIndex(2);
    ASSERT_EQ(pane->FocusRow(), 1);
    // Row 3 is the separator; rows are 20 pixels high from the top of the family column.
    Click(*pane, 300, 3 * 20 + 5);
    EXPECT_EQ(pane->FocusRow(), 1);
    // 4 * 20 + 5 is 85, five pixels into row 4, the first family. Here the click moves the focus
    // and commits it.
    Click(*pane, 300, 4 * 20 + 5);
    EXPECT_EQ(pane->FocusRow(), 4);
    EXPECT_EQ(pane->SelectedRow(), 4);
}

TEST_F(FontPaneTest, SplitterKeepsRoomForBothColumns) {
    struct Case {
        int to;
        int splitter;
    };
    // The pane is 400 pixels wide. A drag to 10 stops at 66 and one to 390 stops at 400 - 76 =
    // 324, while 200 lies between the limits and is taken as it is.
    for (const Case c : {Case{10, 66}, Case{390, 400 - 76}, Case{200, 200}}) {
        SCOPED_TRACE(c.to);
        // The splitter is gripped two pixels in, and the same two are added to the target, so they
        // cancel out. Each case starts from where the last one left the splitter.
        Press(*pane, pane->SplitterX() + 2, 10);
        MoveTo(*pane, c.to + 2, 10);
        Release(*pane, c.to + 2, 10);
        EXPECT_EQ(pane->SplitterX(), c.splitter);
    }
}

TEST_F(FontPaneTest, DrawsFamiliesAndStyles) {
    pane->FindRow("DejaVu Sans Bold", false, true);
    SetKeyboardFocusTo(pane.get());
    pane->ScrollIntoView(false);
    // The pane is drawn before its pixels are read, so the capture shows the row selected above.
    top->RedrawDirty(false);
    std::vector<uint32_t> pixels;
    int width = 0, height = 0;
    ASSERT_TRUE(CaptureWindowPixels(pane->GetNativeHandle(), pixels, width, height));
    // A minimum and not an exact count, since the text drawn over the marked rows takes some of
    // their pixels.
    EXPECT_GT(std::count(pixels.begin(), pixels.end(), 0x7F7FFFu), 400) << "the committed family and style";
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    // Does nothing if the folder is already there from an earlier run.
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "font_pane.png").string();
    ASSERT_TRUE(SaveWindowScreenshot(pane->GetNativeHandle(), path));
    std::printf("font pane screenshot: %s\n", path.c_str());
}

}  // namespace
}  // namespace tolbtest
