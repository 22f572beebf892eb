// The swatch bins of the Set-Up Window: the material library saved into a library folder of
// the test's own and loaded back into the bin, which shows one rendered swatch per material;
// clicks select, the menu deletes.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/dialogs/DravPrefsDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravLightingStylePanel.h"
#include "ui/panels/DravMaterialStylePanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "app/swatches/SwatchFolders.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "render/ImageBuffer.h"
#include "materials/MaterialX.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/MemberNames.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvPicture.h"
#include "foundation/FloatColor.h"
#include "foundation/Folders.h"
#include "foundation/PathString.h"

#include "platform/UIServices.h"
#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"
#include "platform/win/WindowPresentation.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <set>
#include <string>
#include <vector>

namespace {

// A Set-Up Window session whose user library lies in a folder of the test's own, run as a
// person's Set-Up Window runs: libraries load their media and missing pictures are asked for.
class SwatchBinSession : public SetupWindowSession {
protected:
    // The badge test relies on this: it asserts that the scene manager is not quiet before it
    // presses the badge and waits for a question.
    bool RunsAsRenderEngine() const override { return false; }
    void SetUp() override {
        // Set before the base class starts the session, so that the documents folder already lies
        // in the test's own directory when the libraries are first looked for. The last argument
        // replaces a value the environment may already have.
        setenv("XDG_DOCUMENTS_DIR", library.File("Documents").c_str(), 1);
        SetupWindowSession::SetUp();
    }
    void TearDown() override {
        // The session ends first, while the variable still points at the test's folder; anything
        // written or looked up during the tear-down then stays in there.
        SetupWindowSession::TearDown();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    static std::string Screenshot(const char* name) {
        return (std::filesystem::temp_directory_path() / name).string();
    }
    // GoogleTest makes a new fixture object for each test, so no library is shared between tests.
    // As a member it outlives TearDown, which still needs the folder.
    tolbtest::TempDir library;
};

// Handles whatever is waiting in the thread's message queue and returns once it is empty;
// PeekMessage does not block as GetMessage would. Tests call it after simulated input, so that the
// controls have reacted before a result is read.
void PumpMessages() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

StyleList& MaterialBin() { return GetApp()->GetMaterialManager()->Styles(); }

// Materials of the working scene put into the bin and written into the library.
void WriteMaterialLibrary(const std::vector<std::pair<const char*, FloatColor>>& materials) {
    // The colour is set before the style is made from the material. Swatches added with -2, -2
    // come out in the order of adding, which the tests' lists of names count on.
    for (const auto& [name, colour] : materials) {
        auto* material = new MaterialX(Scene(), name);
        material->SetBaseColor(colour);
        MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
    }
    // One call after the loop writes the library for all the materials. The tests look for the
    // swatch files only after this.
    GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
}

// Reads the panel's swatch controls and not the StyleList behind them, so it tells what the bin
// shows. A test that changes the list directly calls Refresh on the panel before it trusts these
// names.
std::vector<std::string> ShownNames(DravMaterialStylePanel& panel) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < panel.Bin().SwatchCount(); ++i)
        names.emplace_back(panel.Bin().Swatch(i)->HeldStyle()->GetName());
    return names;
}

TEST_F(SwatchBinSession, TheMaterialBinShowsTheLibraryItLoadsBack) {
    std::vector<std::string> shown;
    std::vector<int32_t> ids;
    int32_t selectedAfterClicks = -1;
    // thumbnailsRendered starts true because the loop only ever turns it off. An empty bin would
    // leave it true, but the comparison of the names catches that.
    bool filesWritten = false, thumbnailsRendered = true, saved = false;
    const std::string path = Screenshot("tolbrane-material-bin.png");
    // The script runs later, inside host.DoDialog(), while the window is open. It writes to the
    // locals above by reference, and the test compares them after the window has closed. The same
    // pattern carries the other tests.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}},
                              {"Moss", FloatColor{0.3f, 0.6f, 0.2f, 1.0f}},
                              {"Sky", FloatColor{0.35f, 0.55f, 0.9f, 1.0f}},
                              {"Sand", FloatColor{0.85f, 0.75f, 0.5f, 1.0f}},
                              {"Plum", FloatColor{0.5f, 0.2f, 0.5f, 1.0f}},
                              {"Steel", FloatColor{0.6f, 0.62f, 0.65f, 1.0f}}});
        PathString file;
        // Checked before the libraries are unloaded, so that the swatches shown later can be
        // traced to files that were really there.
        filesWritten = BuildSwatchFilePath(SwatchKind::Material, "Moss", file) && std::filesystem::exists(file.CStr());
        // Gone from the bin, then back from the files.
        GetApp()->GetSceneManager()->UnloadSwatchLibraries();
        GetApp()->GetSceneManager()->LoadSwatchLibraries(true);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        // Panels are fetched by number and the cast gives null if number 8 is another kind of
        // panel, so the assertion stops the script before the pointer is used.
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        shown = ShownNames(*panel);
        for (int32_t i = 0; i < panel->Bin().SwatchCount(); ++i) {
            ids.push_back(panel->Bin().Swatch(i)->GetId());
            thumbnailsRendered = thumbnailsRendered && panel->Bin().Swatch(i)->HeldStyle()->Thumbnail() != nullptr;
        }
        // A click selects, a Shift-click adds.
        panel->PostNotify(ids.at(1), 0, qvEvent::kOther);
        // PostNotify has no argument for modifier keys, so the Shift click is an event filled in
        // by hand. The plain click selected swatch 1 and this one adds swatch 3, which makes the
        // expected count of 2.
        qvEvent shiftClick;
        shiftClick.id = ids.at(3);
        shiftClick.value = 0;
        shiftClick.shift = true;
        panel->HandleEvent(shiftClick);
        selectedAfterClicks = MaterialBin().SelectedCount();
        saved = SaveWindowScreenshot(panel->GetNativeHandle(), path);
        // Posting 1 is Cancel and lets DoDialog return. Everything that needs the panel or its
        // window, the screenshot included, has to come before it.
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(filesWritten);
    EXPECT_EQ(shown, (std::vector<std::string>{"Brick", "Moss", "Sky", "Sand", "Plum", "Steel"}));
    // Swatch ids run on from 11200 in bin order: swatch 0 has 11200 and swatch 5 has 11205.
    EXPECT_EQ(ids, (std::vector<int32_t>{11200, 11201, 11202, 11203, 11204, 11205}));
    EXPECT_TRUE(thumbnailsRendered);
    EXPECT_EQ(selectedAfterClicks, 2);
    EXPECT_TRUE(saved) << path;
}

// Swatches clicked in the bin as a person clicks them: a click selects the swatch alone, a
// click with Shift held adds it to the selection, and a second Shift click takes it out.
TEST_F(SwatchBinSession, AClickWithShiftHeldAddsTheSwatchToTheSelection) {
    struct Click {
        int32_t swatch;
        bool shift;
        std::vector<std::string> selected;  // afterwards
    };
    const Click kClicks[] = {{0, false, {"Brick"}},
                             {2, true, {"Brick", "Sky"}},
                             {1, false, {"Moss"}},
                             {2, true, {"Moss", "Sky"}},
                             {2, true, {"Moss"}}};
    // One list of names for each click, in bin order and not in the order of clicking. The third
    // click shows that a plain click drops the earlier selection: Brick and Sky go, Moss alone is
    // left.
    std::vector<std::vector<std::string>> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(8);
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}},
                              {"Moss", FloatColor{0.3f, 0.6f, 0.2f, 1.0f}},
                              {"Sky", FloatColor{0.35f, 0.55f, 0.9f, 1.0f}}});
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(GetApp()->GetFrameManager()->GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        PumpMessages();
        ASSERT_EQ(ShownNames(*panel), (std::vector<std::string>{"Brick", "Moss", "Sky"}));
        for (const Click& click : kClicks) {
            // The Shift state is set just before the click and released right after it, so neither
            // the next plain click nor a later test sees the key held.
            SetKeyStateDown(VK_SHIFT, click.shift);
            setupinput::ClickMiddleOf(*panel->Bin().Swatch(click.swatch));
            SetKeyStateDown(VK_SHIFT, false);
            std::vector<std::string> selected;
            for (int32_t i = 0; i < panel->Bin().SwatchCount(); ++i)
                if (panel->Bin().Swatch(i)->HeldStyle()->GetSelectState() != 0)
                    selected.emplace_back(panel->Bin().Swatch(i)->HeldStyle()->GetName());
            seen.push_back(selected);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // A failed assertion inside the script only leaves the script. Without this check a short or
    // empty list would pass the loop below with few or no comparisons.
    ASSERT_EQ(seen.size(), std::size(kClicks));
    for (size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], kClicks[i].selected) << "after click " << i + 1;
}

// A swatch dragged to the bottom edge of its bin scrolls the bin down a row at a time (not
// faster than every 100 milliseconds), and back up at the top edge of the first row.
TEST_F(SwatchBinSession, DraggingASwatchToTheBinsEdgeScrollsTheBin) {
    // The positions start at -1, which no scroll bar position read here should equal, so a script
    // that stops early cannot meet the expectations by chance.
    int32_t maximum = 0, atBottom = -1, tooSoon = -1, afterPause = -1, atTop = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        for (int i = 0; i < 40; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "Shade %d", i);
            auto* material = new MaterialX(Scene(), name);  // the scene owns it
            // Red runs from 0 for the first swatch to 39/40 = 0.975 for the last, so every swatch
            // has a colour of its own.
            material->SetBaseColor(FloatColor{float(i) / 40.0f, 0.5f, 0.5f, 1.0f});
            MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
        }
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        // A short bin, so that most rows lie out of sight.
        qvRect place;
        panel->GetFrame(place);
        panel->SetFrame(qvRect(place.left, place.top, place.left + 260, place.top + 180));
        // The bin is laid out again for the smaller frame before the scroll bar's maximum is read.
        panel->Refresh(1);
        qvScrollbar& bar = panel->Bin().Scrollbar();
        maximum = bar.GetMaximum();
        // The drag scrolls down twice, from 0 to 1 and then to 2, so a maximum of 1 would stop the
        // second step.
        ASSERT_GT(maximum, 1) << "more rows than the bin shows";
        DravSwatchControl& first = *panel->Bin().Swatch(0);
        int sx = 0, sy = 0, bx = 0, by = 0;
        first.GetScreenPosition(sx, sy);
        bar.GetScreenPosition(bx, by);
        qvRect barBounds;
        bar.GetLocalBounds(barBounds);
        // The scroll bar's height stands for the height of the bin: the target lies 5 pixels above
        // its lower end. The column is 30 pixels into the first swatch, so the press lands on that
        // swatch.
        const int x = sx + 30, bottom = by + barBounds.GetHeight() - 5;
        HeadlessUIServices& ui = DefaultHeadlessUIServices();
        // The clock is moved on by hand. A full second puts any earlier scrolling well outside the
        // 100 millisecond limit before the drag begins.
        ui.AdvanceTickCount(1000);
        SimulateMouse(MouseAction::Move, x, sy + 30);
        SimulateMouse(MouseAction::LeftDown, x, sy + 30);
        PumpMessages();
        // Four moves make a drag out of the press. If the way down is 120 pixels, they end 30, 60,
        // 90 and 120 pixels below the press, so only the last one reaches the edge and one row is
        // scrolled.
        for (int step = 1; step <= 4; ++step) {
            SimulateMouse(MouseAction::Move, x, sy + 30 + (bottom - sy - 30) * step / 4);
            PumpMessages();
        }
        atBottom = bar.GetPosition();
        // One pixel sideways gives the bin a new move at the edge while the clock stands still, so
        // the time limit has to hold the scrolling back.
        SimulateMouse(MouseAction::Move, x + 1, bottom);
        PumpMessages();
        tooSoon = bar.GetPosition();
        // 150 milliseconds are more than the limit of 100, so the next move at the edge may scroll
        // again.
        ui.AdvanceTickCount(150);
        SimulateMouse(MouseAction::Move, x + 2, bottom);
        PumpMessages();
        afterPause = bar.GetPosition();
        // Up to the top edge of the first visible row.
        int tx = 0, ty = 0;
        panel->Bin().Swatch(0)->GetScreenPosition(tx, ty);
        int px = 0, py = 0;
        // The top edge is measured on the parent that holds the swatches, not on a swatch, and the
        // pointer goes 3 pixels below it. The clock is moved on once more, or the limit would
        // block this step too.
        first.GetParent()->GetScreenPosition(px, py);
        ui.AdvanceTickCount(150);
        SimulateMouse(MouseAction::Move, x, py + 3);
        PumpMessages();
        // Read before the button is released, so the value shows the scrolling done by the drag
        // and nothing the drop may do.
        atTop = bar.GetPosition();
        SimulateMouse(MouseAction::LeftUp, x, py + 3);
        PumpMessages();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(atBottom, 1) << "the first move to the edge scrolls a row";
    EXPECT_EQ(tooSoon, atBottom) << "not again within 100 milliseconds";
    EXPECT_EQ(afterPause, atBottom + 1);
    EXPECT_EQ(atTop, afterPause - 1);
}

TEST_F(SwatchBinSession, DeletingSelectedMaterialsAsksAndRemovesTheirFiles) {
    std::vector<std::string> afterNo, afterYes;
    // Each flag starts as the opposite of what is expected, so a script that never gets this far
    // fails the test.
    bool mossFile = true, brickFile = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}},
                              {"Moss", FloatColor{0.3f, 0.6f, 0.2f, 1.0f}}});
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        // Selected through the list and not by a click; the command below works on the selection,
        // whichever way it was made.
        MaterialBin().ClickSelect(MaterialBin().FindByName("Moss"), false);
        // The answer has to be queued before the command, which asks while it runs. Answer 2 is
        // "No" and answer 1, queued further down, is "Yes".
        DefaultHeadlessUIServices().QueueAlertAnswer(2);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterNo = ShownNames(*panel);
        DefaultHeadlessUIServices().QueueAlertAnswer(1);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterYes = ShownNames(*panel);
        PathString file;
        // False when no path can be built as well as when the file is gone. Brick goes through the
        // same call and must give true, which shows that the paths themselves are right.
        mossFile = BuildSwatchFilePath(SwatchKind::Material, "Moss", file) && std::filesystem::exists(file.CStr());
        brickFile = BuildSwatchFilePath(SwatchKind::Material, "Brick", file) && std::filesystem::exists(file.CStr());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Brick", "Moss"})) << "\"No\" keeps them";
    EXPECT_EQ(afterYes, (std::vector<std::string>{"Brick"}));
    EXPECT_FALSE(mossFile);
    EXPECT_TRUE(brickFile);
}

// On the screen "delete from disk" is the toolkit's alert over the bin: "No" keeps the swatch
// and its file, "Yes" deletes both.
TEST_F(SwatchBinSession, DeletingFromDiskIsAskedOnTheScreen) {
    // A scoped object: while it lives the questions come up as windows on the screen, so the
    // answers are given through the questions helpers and not through QueueAlertAnswer.
    OnScreenQuestionsOnly onScreen;
    // AnswerAlert fills these in when the alert appears, inside DoDialog. They are declared out
    // here so that they outlive the script and can be checked afterwards.
    questions::Seen declined, accepted;
    bool fileAfterNo = false, fileAfterYes = true;
    std::vector<std::string> afterNo, afterYes;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}}});
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
        ASSERT_NE(panel, nullptr);
        panel->Refresh(1);
        MaterialBin().ClickSelect(MaterialBin().FindByName("Brick"), false);
        PathString file;
        ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "Brick", file));
        // Arranged before the command, because the command returns only after the alert has been
        // answered; the names and the file are read straight after it.
        questions::AnswerAlert(2, declined);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterNo = ShownNames(*panel);
        fileAfterNo = std::filesystem::exists(file.CStr());
        questions::AnswerAlert(1, accepted);
        panel->HandleBinCommand(DravMaterialStylePanel::kDeleteSelected, false, false);
        afterYes = ShownNames(*panel);
        fileAfterYes = std::filesystem::exists(file.CStr());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Asserted first, since the message and the position mean nothing if no alert was shown.
    ASSERT_TRUE(declined.shown);
    EXPECT_NE(declined.message.find("This will also delete them from the disk."), std::string::npos)
        << declined.message;
    EXPECT_TRUE(declined.centred);
    EXPECT_EQ(afterNo, (std::vector<std::string>{"Brick"}));
    EXPECT_TRUE(fileAfterNo);
    ASSERT_TRUE(accepted.shown);
    EXPECT_TRUE(afterYes.empty());
    EXPECT_FALSE(fileAfterYes);
}

// A material swatch whose picture is gone shows the badge; a press on it asks what to do:
// Repair lets the user locate the picture and the swatch then names it (its file too),
// Delete takes the swatch and its file away, Cancel leaves it as it was.
TEST_F(SwatchBinSession, TheMissingPictureBadgeRepairsOrDeletesTheSwatch) {
    struct Case {
        const char* name;
        int32_t answer;  // 1 Repair, 2 Delete, 3 Cancel
        bool shown, missing, file;
    };
    // After "delete" the missing column is true although there is no swatch left: the check below
    // counts an absent style as missing. "cancel" expects the same three values the swatch had
    // before the press.
    const Case kCases[] = {
        {"repair", 1, true, false, true},
        {"delete", 2, false, true, false},
        {"cancel", 3, true, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string gone = library.File(std::string("gone/") + c.name + ".png");
        const std::string located = library.File(std::string("here/") + c.name + ".png");
        {
            // Only the picture at the "here" path is written. The "gone" path is never created, so
            // the material names a file that does not exist. SaveToFile gives 0 on success.
            ImageBuffer image(4, 4, kPixelFloat);
            image.Fill(FloatColor{0.6f, 0.3f, 0.1f, 1.0f});
            std::filesystem::create_directories(std::filesystem::path(located).parent_path());
            ASSERT_EQ(image.SaveToFile(located.c_str(), false), 0);
        }
        bool badgeBefore = false, shown = false, missingAfter = false, fileAfter = false, locating = false;
        std::string written, asked;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            auto* map = new ImageMap(Scene(), "rustMap");  // the scene owns it
            map->SetImagePath(gone.c_str());
            auto* material = new MaterialX(Scene(), "Rust");  // the scene owns it
            // The material refers to its map by name, so this string has to match the name the
            // ImageMap was made with.
            material->SetChannelMap(0, "rustMap", 0.0, true, true);
            MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
            GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            frames.ShowPanel(8);
            auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8));
            ASSERT_NE(panel, nullptr);
            panel->Refresh(1);
            ASSERT_EQ(ShownNames(*panel), std::vector<std::string>{"Rust"});
            DravSwatchControl& swatch = *panel->Bin().Swatch(0);
            // QueryContent is true for a style whose picture cannot be found, and that is the
            // state the badge shows.
            badgeBefore = swatch.HeldStyle()->QueryContent();
            qvRect bounds;
            swatch.GetLocalBounds(bounds);
            HeadlessUIServices& ui = DefaultHeadlessUIServices();
            ui.QueueAlertAnswer(c.answer);
            // Only Repair goes on to a file dialog. Queued in the other two cases, the script
            // would stay waiting and could answer some later dialog.
            if (c.answer == 1) {
                QueueDialogScript([&](HWND dialog) {
                    locating = true;
                    SetDlgItemTextA(dialog, kFileNameFieldId, located.c_str());
                    ClickDialogButton(dialog, IDOK);
                });
            }
            // A press on the badge, at the cell's bottom-left corner.
            POINT badge{3, bounds.GetHeight() - 3};
            // The point is 3 pixels in from the left and 3 up from the bottom of the swatch's
            // client area. SimulateMouse works in screen coordinates, so it is converted first.
            ClientToScreen(swatch.GetNativeHandle(), &badge);
            ASSERT_FALSE(GetApp()->GetSceneManager()->IsQuiet()) << "a person at the window is asked";
            // SimulateMouse returns the window that took the press. Comparing it with the swatch
            // shows that nothing lies over the badge.
            EXPECT_EQ(SimulateMouse(MouseAction::LeftDown, badge.x, badge.y), swatch.GetNativeHandle());
            PumpMessages();
            SimulateMouse(MouseAction::LeftUp, badge.x, badge.y);
            PumpMessages();
            // The last alert is the one the press raised. Without any alert the text stays empty
            // and the comparison below fails.
            if (!ui.Alerts().empty()) asked = ui.Alerts().back().message;

            shown = ShownNames(*panel) == std::vector<std::string>{"Rust"};
            DravStyle* rust = MaterialBin().FindByName("Rust");
            // The state is asked of the style in the list and not of the swatch control, which
            // need not exist any more after Delete.
            missingAfter = rust == nullptr || rust->QueryContent();
            PathString file;
            fileAfter = BuildSwatchFilePath(SwatchKind::Material, "Rust", file) && std::filesystem::exists(file.CStr());
            // Read now, because the clearing up below deletes the file.
            if (fileAfter) written = tolbtest::ReadWholeFile(file.CStr());
            // The next case starts from an empty bin.
            if (rust != nullptr) {
                // The three cases share one library folder, so a Rust left over would turn up in
                // the next one. DeleteStyles works on the selection, which is therefore narrowed
                // to this swatch first.
                MaterialBin().DeselectAll();
                MaterialBin().SelectOnly(rust);
                GetApp()->GetMaterialManager()->DeleteStyles(true, true);
            }
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_TRUE(badgeBefore);
        EXPECT_EQ(asked,
                  "\rThis Material is missing one or more texture maps.\r\rDo you want to Repair the problem, Delete "
                  "the swatch, or deal with it later?");
        EXPECT_EQ(locating, c.answer == 1) << "Repair asks where the picture is";
        EXPECT_EQ(shown, c.shown);
        EXPECT_EQ(missingAfter, c.missing);
        EXPECT_EQ(fileAfter, c.file);
        // After Repair the file has to name the located picture, after Cancel still the missing
        // one. After Delete there is no file to look into.
        if (c.answer != 2) {
            const std::string& named = c.answer == 1 ? located : gone;
            EXPECT_NE(written.find(named), std::string::npos) << written;
        }
    }
}

// A material swatch whose picture has moved into the library's maps: opening the window
// loads the libraries, finds the picture there without asking, writes the swatch's file with
// the new place, and the bin shows the swatch without the missing-picture badge.
TEST_F(SwatchBinSession, OpeningTheWindowFindsASwatchsMovedPicture) {
    const std::string original = library.File("old/rust.png");
    std::filesystem::create_directories(std::filesystem::path(original).parent_path());
    auto writePicture = [](const std::string& path) {
        ImageBuffer image(4, 4, kPixelFloat);
        image.Fill(FloatColor{0.6f, 0.3f, 0.1f, 1.0f});
        return image.SaveToFile(path.c_str(), false) == 0;
    };
    // The picture has to be there when the swatch is saved, so that the first session starts with
    // a whole material and the loss comes only afterwards.
    ASSERT_TRUE(writePicture(original));
    // Declared outside both scripts: the first session fills in the path, and the file is read
    // after each of the two.
    PathString swatchFile;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* map = new ImageMap(Scene(), "rustMap");  // the scene owns it
        map->SetImagePath(original.c_str());
        auto* material = new MaterialX(Scene(), "Rust");  // the scene owns it
        material->SetChannelMap(0, "rustMap", 0.0, true, true);
        MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
        GetApp()->GetSceneManager()->WriteMaterialSwatchIndex(nullptr, false);
        EXPECT_TRUE(BuildSwatchFilePath(SwatchKind::Material, "Rust", swatchFile));
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel: the scene forgets the material
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Makes sure the file starts out naming the old place. Otherwise the check at the end that
    // this path is gone would prove nothing.
    ASSERT_NE(tolbtest::ReadWholeFile(swatchFile.CStr()).find(original), std::string::npos);

    PathString maps;
    // The documents folder was redirected in SetUp, so the maps folder made here lies in the
    // test's own directory.
    GetDocumentsFolder(maps, kProductFolderName, "Tolbrane Maps", FolderCreation::Create);
    std::filesystem::create_directories(maps.CStr());
    // The file keeps its name, rust.png, and only its folder changes, so the search has a name to
    // go by.
    const std::string moved = std::string(maps.CStr()) + "/rust.png";
    ASSERT_TRUE(writePicture(moved));
    // With the old picture still in place the stored path would be good and nothing would have to
    // be searched for.
    std::filesystem::remove(original);

    bool found = false, badge = true;
    size_t alerts = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // The libraries have been loaded by the time the script runs, so a question raised by the
        // loading would already be counted here.
        alerts = DefaultHeadlessUIServices().Alerts().size();
        DravStyle* rust = MaterialBin().FindByName("Rust");
        found = rust != nullptr;
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(8);
        if (auto* panel = dynamic_cast<DravMaterialStylePanel*>(frames.GetPanel(8)); panel != nullptr && found) {
            panel->Refresh(1);
            // Any number of swatches other than one counts as a badge. Together with the starting
            // value of true, the test passes only for a single swatch that was looked at and found
            // whole.
            badge = panel->Bin().SwatchCount() != 1 || panel->Bin().Swatch(0)->HeldStyle()->QueryContent();
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(found) << "the library gave the swatch back";
    EXPECT_EQ(alerts, 0u) << "nobody was asked";
    EXPECT_FALSE(badge);
    const std::string written = tolbtest::ReadWholeFile(swatchFile.CStr());
    EXPECT_NE(written.find(moved), std::string::npos) << written;
    // The old path must be replaced and not merely joined by the new one.
    EXPECT_EQ(written.find(original), std::string::npos);
}

// Restore in the preferences reads the libraries again at once: the material bin then shows
// what the library holds (nothing was restored here, so no file changed).
TEST_F(SwatchBinSession, RestoringInThePreferencesReloadsTheSwatchBins) {
    std::vector<std::string> before, after;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        WriteMaterialLibrary({{"Brick", FloatColor{0.7f, 0.25f, 0.15f, 1.0f}}});
        auto* moss = new MaterialX(Scene(), "Moss");  // in the bin only, never saved
        MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *moss, 1), -2, -2);
        // Only placed styles are collected: a style can stay in the list without having a place in
        // the grid, and it would then not be seen in the bin.
        for (int32_t i = 0; i < MaterialBin().Count(); ++i)
            if (MaterialBin().At(i)->IsPlaced()) before.emplace_back(MaterialBin().At(i)->GetName());
        // Queued before the menu command further down, which opens the preferences and returns
        // after they have closed.
        QueuePrefsDialogScript([](DravPrefsDialog& dialog) {
            // With all four boxes cleared Restore has nothing to put back, so any change in the
            // bin comes from reading the library again.
            for (int32_t id : {DravPrefsDialog::kRestoreSwatchesId, DravPrefsDialog::kRestoreWorkspacesId,
                               DravPrefsDialog::kRestoreGradientsId, DravPrefsDialog::kRestorePrefsId})
                dialog.Box(id).Uncheck();
            // Restore asks before it acts, so its answer is queued first. OK is posted last
            // because it closes the dialog.
            DefaultHeadlessUIServices().QueueAlertAnswer(1);
            dialog.PostNotify(DravPrefsDialog::kRestoreId, 0, qvEvent::kCommand);
            dialog.PostNotify(DravPrefsDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(6000, 1016, qvEvent::kOther);  // Help > Preferences...
        ClearPrefsDialogScripts();
        for (int32_t i = 0; i < MaterialBin().Count(); ++i)
            if (MaterialBin().At(i)->IsPlaced()) after.emplace_back(MaterialBin().At(i)->GetName());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Moss has to be in the bin beforehand, or its absence afterwards would say nothing about the
    // reload. Brick was written to the library and has to come back.
    EXPECT_NE(std::find(before.begin(), before.end(), "Moss"), before.end());
    EXPECT_EQ(std::find(after.begin(), after.end(), "Moss"), after.end()) << "the bin was read again";
    EXPECT_NE(std::find(after.begin(), after.end(), "Brick"), after.end());
}

}  // namespace

namespace {

// The Light Editor: the menu names the lights by their state, the ambient light cannot be
// turned, and a drag in the viewer turns the selected light.
TEST_F(SwatchBinSession, TheLightEditorsViewerTurnsTheSelectedLight) {
    std::vector<std::string> entries;
    bool ambientDrag = true, ambientShadows = true, saved = false;
    Point3 before, after;
    std::string entryAfterOff, commandsTitle;
    const std::string path = Screenshot("tolbrane-light-panel.png");
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(9);
        auto* panel = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
        ASSERT_NE(panel, nullptr);
        // The test uses light 0, the ambient one, and lights 1 and 2, which it turns and switches
        // off.
        ASSERT_GE(Scene().LightCount(), 3);
        for (int32_t i = 0; i < 3; ++i) {
            std::string text;
            // A light's value in the menu is kFirstLightValue plus its index in the scene, so the
            // third entry belongs to light 2.
            panel->LightMenu().GetTextOfValue(DravLightPanel::kFirstLightValue + i, text);
            entries.push_back(text);
        }
        // Posting the menu's id with a light's value stands for choosing that entry. The viewer
        // and the shadows box are read right after it, before another light is chosen.
        panel->PostNotify(DravLightPanel::kLightMenuId, DravLightPanel::kFirstLightValue, qvEvent::kOther);
        ambientDrag = panel->Viewer().IsDragEnabled();
        ambientShadows = !panel->ShadowsBox().IsDisabled();

        panel->PostNotify(DravLightPanel::kLightMenuId, DravLightPanel::kFirstLightValue + 1, qvEvent::kOther);
        LightX* light = panel->CurrentLight();
        ASSERT_NE(light, nullptr);
        // Read before the drag; the expected angles are reckoned from this rotation and not from
        // zero.
        before = light->GetLocalTransform().GetRotate();
        commandsTitle = panel->CommandsMenu().LabelText();
        // Straight down over the whole viewer, then right over half of it.
        DravLightingViewer& viewer = panel->Viewer();
        qvRect bounds;
        viewer.GetLocalBounds(bounds);
        const int w = bounds.GetWidth(), h = bounds.GetHeight();
        int sx = 0, sy = 0;
        viewer.GetScreenPosition(sx, sy);
        // The press is on the viewer's top pixel row, 10 pixels in. The moves then go half-way
        // down, and on to the last row while moving (w - 1) / 2 to the right, so both angles
        // change in one drag.
        SimulateMouse(MouseAction::Move, sx + 10, sy);
        SimulateMouse(MouseAction::LeftDown, sx + 10, sy);
        PumpMessages();
        SimulateMouse(MouseAction::Move, sx + 10, sy + h / 2);
        SimulateMouse(MouseAction::Move, sx + 10 + (w - 1) / 2, sy + h - 1);
        PumpMessages();
        SimulateMouse(MouseAction::LeftUp, sx + 10 + (w - 1) / 2, sy + h - 1);
        PumpMessages();
        after = light->GetLocalTransform().GetRotate();
        saved = SaveWindowScreenshot(panel->GetNativeHandle(), path);

        panel->PostNotify(DravLightPanel::kLightMenuId, DravLightPanel::kFirstLightValue + 2, qvEvent::kOther);
        // The flag is changed on the scene's light behind the panel's back, so the menu entries
        // have to be named again before the text can say OFF.
        Scene().GetLight(2)->SetFlags(DAGNode::kFlagVisible, false);
        panel->NameLightMenuItems();
        panel->LightMenu().GetTextOfValue(DravLightPanel::kFirstLightValue + 2, entryAfterOff);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0], "Ambient");
    // rfind with position 0 can only match at the very start, so this tests the beginning of the
    // entry and leaves open what follows "(ON".
    EXPECT_EQ(entries[1].rfind("Light 1 (ON", 0), 0u) << entries[1];
    EXPECT_FALSE(ambientDrag);
    EXPECT_FALSE(ambientShadows);
    // The full height is worth 180 degrees, but the angle stops at 90. A light that starts at -30
    // would reach 150 and is held at 90; only one starting below -90 would end short of the stop.
    EXPECT_NEAR(after.x, std::min(90.0, before.x + 180.0), 1e-6) << "down over the whole height, stopped at 90";
    // Half the width is worth 180 degrees, and whole pixels make it inexact. In a viewer 200
    // pixels wide (200 - 1) / 2 is 99 pixels, about 178.2 degrees, well within the 3.5 allowed.
    EXPECT_NEAR(after.y - before.y, 180.0, 3.5) << "right over half the width";
    EXPECT_EQ(entryAfterOff, "Light 2 (OFF)");
    EXPECT_EQ(commandsTitle, "Light Commands...") << "the commands menu shows its title, not an entry";
    EXPECT_TRUE(saved) << path;
}

}  // namespace

namespace {

// A bin of more than 200 object styles keeps the ids of its swatches, names and
// descriptions apart, and a name typed into a field goes to its style whole.
TEST_F(SwatchBinSession, TheObjectStyleBinKeepsItsIdsApartAndTakesWholeNames) {
    // Swatches 0 to 205, so that the indices used below, 201 and 205, both lie past the 200th
    // swatch.
    constexpr int32_t kStyles = 206;
    bool disjoint = true;
    std::string renamed, described, otherName;
    // The two texts differ in length and letter, so a cut-off text or one that lands in the wrong
    // field shows up in the comparison.
    const std::string longName(200, 'N');
    const std::string longText(250, 'd');
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        StyleList& list = GetApp()->GetObjectStyleManager()->Styles();
        // One thumbnail is rendered; the other records copy it.
        auto* first = new DravObjectStyle(&Scene(), *new ObjectXStyle(Scene(), "Style 0", 15), 1, false);
        list.AddAt(first, -2, -2);
        for (int32_t i = 1; i < kStyles; ++i)
            list.AddAt(new DravObjectStyle(&Scene(), *first, ("Style " + std::to_string(i)).c_str(), 2), -2, -2);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(5);
        auto* panel = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
        ASSERT_NE(panel, nullptr);
        // Names are switched on before the name and description fields are used.
        panel->HandleBinCommand(DravObjectStylePanel::kShowNames, false, false, false);
        panels::detail::SwatchBin& bin = panel->Bin();
        ASSERT_EQ(bin.SwatchCount(), kStyles);
        std::set<int32_t> ids;
        // insert reports false for an id that is already in the set. It stands to the left of &&,
        // so it still runs after a first clash and all 3 * 206 = 618 ids are entered.
        for (int32_t i = 0; i < kStyles; ++i)
            for (int32_t id : {bin.SwatchId(i), bin.NameId(i), bin.DescriptionId(i)}) disjoint = ids.insert(id).second && disjoint;
        // The name field of swatch 205 renames style 205 and no other.
        bin.NameField(205)->SetText(longName.c_str());
        // SetText only changes the field. The notice with the field's id makes the panel take the
        // text over, and the panel has to work out from that id which style is meant.
        panel->PostNotify(bin.NameId(205), 0, qvEvent::kOther);
        renamed = bin.Swatch(205)->HeldStyle()->GetName();
        // Swatch 0 is the witness: an id past the 200th read as belonging to another swatch could
        // rename a style near the start.
        otherName = bin.Swatch(0)->HeldStyle()->GetName();
        bin.DescriptionField(201)->SetText(longText.c_str());
        panel->PostNotify(bin.DescriptionId(201), 0, qvEvent::kOther);
        // The cast is sound because this test filled the list with DravObjectStyle objects alone.
        described = static_cast<DravObjectStyle*>(bin.Swatch(201)->HeldStyle())->Description();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(disjoint);
    EXPECT_EQ(renamed, longName);
    EXPECT_EQ(otherName, "Style 0");
    EXPECT_EQ(described, longText);
}

// The object-style bin's menu chosen with the mouse while a key is held down. Save Object
// Style stores the primary letter's style under the typed name; with Ctrl the swatch renders
// with its own scene, which its file keeps. Apply Object Style gives the selected letters one
// new copy of the selected swatch's style, or with Alt links them to that style itself.
TEST_F(SwatchBinSession, SaveWithCtrlAndApplyWithAltChosenFromTheObjectStyleMenu) {
    struct SaveCase {
        const char* letter;
        const char* name;
        bool control;
    };
    // Each save starts from a different letter and uses a name of its own, so the two results can
    // be looked up separately in the list and on the disk.
    const SaveCase kSaves[] = {{"TextBlock.1 T", "Plain Save", false}, {"TextBlock.1 o", "Own Scene", true}};
    struct ApplyCase {
        bool alt;
        bool linked;  // the letters take the swatch's own style
    };
    const ApplyCase kApplies[] = {{false, false}, {true, true}};
    OnScreenQuestionsOnly onScreen;
    // Each list gets one entry per step. Their lengths are compared with the tables afterwards,
    // which tells a script that stopped half-way from one that finished.
    std::vector<bool> asked, stored, defaultScene;
    std::vector<std::pair<bool, bool>> applied;  // letters share one style, it is the swatch's
    bool unlinked = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // The steps; a failed one leaves the rest out and the window is closed all the same.
        [&] {
            DravObjectManager& objects = *GetApp()->GetObjectManager();
            StyleList& list = GetApp()->GetObjectStyleManager()->Styles();
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            frames.ShowPanel(5);
            auto* panel = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
            ASSERT_NE(panel, nullptr);
            PumpMessages();
            const auto letter = [](const char* name) { return dynamic_cast<ObjectX*>(Scene().FindObject(name)); };
            const auto select = [&](std::initializer_list<const char*> names) {
                Scene().ClearSelection(true);
                for (const char* name : names) Scene().AddToSelection(letter(name), true, false, false);
                // The selection is changed in the scene itself, so the object manager is told once
                // at the end, after all the letters have been added.
                objects.SelectionChanged(true);
            };
            // The menu chosen with the key held as a person holds it, released afterwards.
            const auto choose = [&](int32_t command, int key) {
                // A key of 0 means none. The key goes down and its messages are handled before the
                // menu is opened, and it comes up only after the choice, so the command sees it
                // held.
                if (key != 0) SimulateKey(key, true);
                PumpMessages();
                const bool opened = setupinput::ClickMenuAndChoose(panel->Bin().Menu(), command);
                if (key != 0) SimulateKey(key, false);
                PumpMessages();
                return opened;
            };
            ASSERT_NE(letter("TextBlock.1 l"), nullptr);
            // Each letter on a style of its own first, so each save below asks for a name.
            select({"TextBlock.1 T", "TextBlock.1 o", "TextBlock.1 l"});
            ASSERT_TRUE(choose(DravObjectStylePanel::kUnlinkStyle, 0));
            // Two letters with different styles show that Unlink took effect; otherwise both saves
            // would start from one shared style.
            unlinked = letter("TextBlock.1 T")->Style() != letter("TextBlock.1 o")->Style();
            for (const SaveCase& c : kSaves) {
                select({c.letter});
                questions::Seen seen;
                // The prompt comes up while the command runs, so the name to type is arranged
                // beforehand.
                questions::AnswerPrompt(c.name, seen);
                ASSERT_TRUE(choose(DravObjectStylePanel::kSaveStyle, c.control ? VK_CONTROL : 0));
                // If the prompt never came, its answer would still be queued and would be typed
                // into the next one. seen.shown then records that nothing was asked.
                ClearDialogScripts();
                asked.push_back(seen.shown);
                auto* style = dynamic_cast<DravObjectStyle*>(list.FindByName(c.name));
                stored.push_back(style != nullptr);
                defaultScene.push_back(style != nullptr && style->UseDefaultScene());
            }
            // The plain save serves as the swatch for both applies. It is looked up once, and its
            // pointer is used to find the control in the bin.
            auto* swatch = dynamic_cast<DravObjectStyle*>(list.FindByName("Plain Save"));
            ASSERT_NE(swatch, nullptr);
            for (const ApplyCase& c : kApplies) {
                // The swatch clicked, then the two other letters selected.
                for (int32_t i = 0; i < panel->Bin().SwatchCount(); ++i)
                    if (panel->Bin().Swatch(i)->HeldStyle() == swatch) setupinput::ClickMiddleOf(*panel->Bin().Swatch(i));
                // Apply takes the selected swatch, so a click that missed has to stop the test
                // here and not look like a wrong style later.
                ASSERT_EQ(list.FirstSelected(), swatch);
                select({"TextBlock.1 o", "TextBlock.1 l"});
                // VK_MENU is the Alt key in Windows' naming.
                ASSERT_TRUE(choose(DravObjectStylePanel::kApplyStyle, c.alt ? VK_MENU : 0));
                const ObjectXStyle* first = letter("TextBlock.1 o")->Style();
                // The first value compares the two letters with each other, the second compares
                // one of them with the swatch's own style. The plain apply should give true and
                // false, the one with Alt true and true.
                applied.emplace_back(first == letter("TextBlock.1 l")->Style(), first == swatch->GetStyledObject());
            }
        }();
        // Outside the inner lambda on purpose: a failed ASSERT returns from that lambda only, so
        // this line still runs and DoDialog can end.
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK: Cancel would ask about the edits
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(unlinked);
    ASSERT_EQ(stored.size(), std::size(kSaves));
    for (size_t i = 0; i < stored.size(); ++i) {
        const SaveCase& c = kSaves[i];
        SCOPED_TRACE(c.control ? "Save with Ctrl" : "Save");
        EXPECT_TRUE(asked[i]);
        ASSERT_TRUE(stored[i]);
        // The style in memory and its file have to agree: the plain save uses the default scene
        // and writes "UseDefaultScene 1", the one with Ctrl writes 0.
        EXPECT_EQ(defaultScene[i], !c.control);
        PathString file;
        ASSERT_TRUE(BuildSwatchFilePath(SwatchKind::ObjectStyle, c.name, file));
        std::ifstream in(file.CStr(), std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        EXPECT_NE(text.str().find(c.control ? "UseDefaultScene 0" : "UseDefaultScene 1"), std::string::npos)
            << file.CStr();
    }
    ASSERT_EQ(applied.size(), std::size(kApplies));
    for (size_t i = 0; i < applied.size(); ++i) {
        SCOPED_TRACE(kApplies[i].alt ? "Apply with Alt" : "Apply");
        EXPECT_TRUE(applied[i].first) << "the selected letters share one style";
        EXPECT_EQ(applied[i].second, kApplies[i].linked);
    }
}

// Clear Bin chosen from the lighting-style bin's menu with the mouse: it empties that bin; with
// Alt held while choosing, every bin (here the material bin too).
TEST_F(SwatchBinSession, ClearBinChosenWithAltHeldEmptiesEveryBin) {
    struct Case {
        bool alt;
        int32_t materialsLeft;
    };
    const Case kCases[] = {{false, 1}, {true, 0}};
    // Each round adds one lighting style and one material before it clears. The first leaves "Bin
    // Red 1" in place, so the second has two materials to remove before it can reach 0.
    std::vector<std::pair<int32_t, int32_t>> left;  // lighting styles, placed materials
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        StyleList& list = GetApp()->GetLightingStyleManager()->Styles();
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(11);
        auto* panel = dynamic_cast<DravLightingStylePanel*>(frames.GetPanel(11));
        ASSERT_NE(panel, nullptr);
        for (const Case& c : kCases) {
            list.AddAt(new DravLightingStyle(&Scene(), &Scene()), -2, -2);
            // A name of its own each time: a material made under a name the scene holds already
            // is not the scene's, and the bin would keep a copy of it.
            MaterialBin().AddAt(
                new DravMaterialStyle(&Scene(), *new MaterialX(Scene(), c.alt ? "Bin Red 2" : "Bin Red 1"), 1), -2, -2);
            panel->Refresh(1);
            PumpMessages();
            // Clearing asks first. The answer is queued in each round because every answer serves
            // one question.
            DefaultHeadlessUIServices().QueueAlertAnswer(1);
            // Alt is set for the menu choice alone and released before the assertion, so a menu
            // that failed to open does not leave the key held.
            SetKeyStateDown(VK_MENU, c.alt);
            const bool opened = setupinput::ClickMenuAndChoose(panel->Bin().Menu(), DravLightingStylePanel::kClearBin);
            SetKeyStateDown(VK_MENU, false);
            ASSERT_TRUE(opened);
            // Counts the materials that have a row in the grid. Count() would also include a
            // material that stays listed after leaving its bin.
            int32_t materials = 0;
            for (int32_t i = 0; i < MaterialBin().Count(); ++i)
                if (MaterialBin().At(i)->GetRow() >= 0) ++materials;
            left.emplace_back(list.Count(), materials);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(left.size(), std::size(kCases));
    for (size_t i = 0; i < left.size(); ++i) {
        SCOPED_TRACE(kCases[i].alt ? "with Alt" : "without Alt");
        EXPECT_EQ(left[i].first, 0);
        EXPECT_EQ(left[i].second, kCases[i].materialsLeft);
    }
}

// The lighting-style bin shares the bins' field edits and menu commands: its name and
// description fields reach their style, Duplicate copies the selected style, and Clear
// Bin with Alt empties every bin.
TEST_F(SwatchBinSession, TheLightingStyleBinEditsDuplicatesAndClearsEveryBin) {
    std::string renamed, described;
    int32_t afterDuplicate = 0, lightingLeft = -1, materialsLeft = -1;
    bool shot = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        StyleList& list = GetApp()->GetLightingStyleManager()->Styles();
        auto* first = new DravLightingStyle(&Scene(), &Scene());
        list.AddAt(first, -2, -2);
        // Made as a copy of the first under another name, so the bin has two swatches and the
        // edits below can be aimed at the second.
        list.AddAt(new DravLightingStyle(&Scene(), *first, "Rig B", 2), -2, -2);
        auto* material = new MaterialX(Scene(), "Bin Red");
        MaterialBin().AddAt(new DravMaterialStyle(&Scene(), *material, 1), -2, -2);
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(11);
        auto* panel = dynamic_cast<DravLightingStylePanel*>(frames.GetPanel(11));
        ASSERT_NE(panel, nullptr);
        panels::detail::SwatchBin& bin = panel->Bin();
        // No Refresh is needed here: the styles were added before the panel was shown. The count
        // is asserted because index 1 is used from here on.
        ASSERT_EQ(bin.SwatchCount(), 2);
        bin.NameField(1)->SetText("Sunset Rig");
        // As in the object-style bin, the text reaches the style only through the notice with the
        // field's id.
        panel->PostNotify(bin.NameId(1), 0, qvEvent::kOther);
        renamed = bin.Swatch(1)->HeldStyle()->GetName();
        bin.DescriptionField(1)->SetText("Warm key, cool rim");
        panel->PostNotify(bin.DescriptionId(1), 0, qvEvent::kOther);
        described = static_cast<DravLightingStyle*>(bin.Swatch(1)->HeldStyle())->Description();
        panel->PostNotify(bin.SwatchId(1), 0, qvEvent::kOther);  // selects it
        PumpMessages();
        shot = SaveWindowScreenshot(panel->GetNativeHandle(), Screenshot("tolbrane-lighting-bin.png"));
        // Duplicate works on the selection, which the notice above set to swatch 1. One selected
        // style takes the list from 2 to 3.
        panel->HandleBinCommand(DravLightingStylePanel::kDuplicate, false, false);
        afterDuplicate = list.Count();
        // The material needs a place in the grid before the clearing, or the zero counted at the
        // end would prove nothing.
        ASSERT_GE(MaterialBin().At(MaterialBin().Count() - 1)->GetRow(), 0) << "the material sits in its bin";
        DefaultHeadlessUIServices().QueueAlertAnswer(1);
        // The last argument stands for Alt held during the command; here it is passed directly and
        // no key is pressed.
        panel->HandleBinCommand(DravLightingStylePanel::kClearBin, false, true);
        lightingLeft = list.Count();
        // The count starts at -1 and is set to 0 only here, so a script that stopped earlier
        // cannot pass for an emptied bin.
        materialsLeft = 0;  // a material the editor shows stays listed but leaves the grid
        for (int32_t i = 0; i < MaterialBin().Count(); ++i)
            if (MaterialBin().At(i)->GetRow() >= 0) ++materialsLeft;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(shot);
    EXPECT_EQ(renamed, "Sunset Rig");
    EXPECT_EQ(described, "Warm key, cool rim");
    EXPECT_EQ(afterDuplicate, 3);
    EXPECT_EQ(lightingLeft, 0);
    EXPECT_EQ(materialsLeft, 0) << "Alt clears the other bins too";
}

}  // namespace
