/*
 * Checks that the frame's layout, panel states, window place and named workspaces survive being
 * written and read back, and that damaged or missing text does no harm to what was there. Most
 * tests write the manager to text in memory, sometimes splice extra lines into the frame manager's
 * block, read it back and look at the result through Frame(). Panel states come from factories
 * registered by panel number for the whole suite, so a test that removes one has to put it back.
 * The placing of the frame on the screen is tested apart, with plain numbers and no application.
 */
#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravPrefs.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/qvUIState.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

using apptest::AppFixture;

namespace {

// A panel's saved state as the panels keep theirs: a few keys of its own.
template <int Panel>
class TestPanelUIState : public qvUIState {
public:
    TestPanelUIState() {
        // The command table is shared by all instances of one Panel value, so only the first
        // constructor fills it. The handlers hold no object of their own; they cast the one being
        // read, which lets one table serve every instance. Panels 6 and 8 are separate
        // instantiations and have separate tables.
        if (Table().Count() != 0) return;
        RegisterCommand("ScrollPosition", [](CommandIO& s, CommandEnabler& o) {
            return scenetext::ReadSwitchInt(s, static_cast<TestPanelUIState&>(o).scroll);
        });
        RegisterCommand("SelectedSwatch", [](CommandIO& s, CommandEnabler& o) {
            return ReadTextValue(s, static_cast<TestPanelUIState&>(o).swatch, 255);
        });
        RegisterCommand("end", ReadBlockEnd);
    }
    // The names printed here must match those registered in the constructor, or the written block
    // could not be read back. The swatch name goes out quoted because it may itself contain spaces
    // or quotes.
    int WriteBody(CommandIO& stream) override {
        stream.PrintLine("ScrollPosition %d\n", scroll);
        PrintQuotedValue(stream, "SelectedSwatch", swatch.c_str());
        return 0;
    }
    NameTable* CommandTable() const override { return &Table(); }
    // This name appears after "begin" in the written text, where the tests look for it. Any Panel
    // other than 6 takes the second name, which suits the only other number used, 8.
    const char* ClassName() const override {
        return Panel == 6 ? "DravMaterialPanelUIState" : "DravMaterialStylePanelUIState";
    }

    int32_t scroll = 0;
    std::string swatch;

private:
    static NameTable& Table() {
        static NameTable table(NameTable::kDefaultBuckets);
        return table;
    }
};

class FrameManager : public AppFixture {
protected:
    // Runs once before the first test of the suite, so the factories are in place before any
    // application is made; a null factory takes a registration away again.
    static void SetUpTestSuite() {
        DravFrameManager::RegisterUIState(6, [] { return std::unique_ptr<qvUIState>(new TestPanelUIState<6>); });
        DravFrameManager::RegisterUIState(8, [] { return std::unique_ptr<qvUIState>(new TestPanelUIState<8>); });
    }
    static void TearDownTestSuite() {
        DravFrameManager::RegisterUIState(6, nullptr);
        DravFrameManager::RegisterUIState(8, nullptr);
    }
    // The manager is looked up on each call, so the result stays right after a test replaces app.
    DravFrameManager& Frame() { return *app->GetFrameManager(); }

    // The tree holds a single panel, which lets a test tell it from the current layout with its
    // many panels.
    static std::unique_ptr<qvFrameTree> Layout(const char* name, int32_t type, int32_t panel) {
        auto tree = std::make_unique<qvFrameTree>();
        tree->name = name;
        tree->treeType = type;
        tree->SetDefault(1, qvRect(0, 0, 400, 300));
        tree->root->panels = {panel};
        return tree;
    }
};

}  // namespace

TEST_F(FrameManager, BlockWithLayoutAndPanelStatesRoundTrips) {
    OpenNewScene();
    Frame().MakeCurrentLayout(qvRect(4, 4, 996, 596));
    Frame().CurrentLayout()->threeDViewType = 4;
    static_cast<TestPanelUIState<6>*>(Frame().GetUIState(6))->scroll = 120;
    // The quotes inside the name make the round trip depend on the writer and the reader agreeing
    // about escaping.
    static_cast<TestPanelUIState<8>*>(Frame().GetUIState(8))->swatch = "Gold \"Bright\"";
    Frame().StoreWindowLocation(10, 20, 800, 600);
    std::string first = apptest::WriteManagerToMemory(Manager());
    ASSERT_NE(first.find("begin DravMaterialStylePanelUIState"), std::string::npos);
    EXPECT_EQ(first.find("PanelLocation"), std::string::npos);  // the frame is closed

    // A fresh application holds nothing from the first one, so whatever is found after the reading
    // came from the text.
    app = std::make_unique<TolbraneApp>();
    app->Initialise(true);
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), first), 0);
    EXPECT_EQ(static_cast<TestPanelUIState<6>*>(Frame().GetUIState(6))->scroll, 120);
    ASSERT_NE(Frame().CurrentLayout(), nullptr);
    EXPECT_EQ(Frame().CurrentLayout()->root->panels.size(), 17u);
    int32_t left = 0, top = 0, width = 0, height = 0;
    Frame().GetWindowLocation(left, top, width, height);
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
    // Comparing the whole text also covers what is not checked one by one, such as the swatch name
    // with its quotes.
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), first);
}

// The settings file saved by a program with a panel (the Set-Up Window's) is read by a
// program without it: the panel's record is passed over, the records after it still apply
// and the new project opens. A damaged line stops the reading but not the opening.
TEST_F(FrameManager, SettingsWithRecordsOfAbsentPanelsOrDamagedLinesStillOpen) {
    OpenNewScene();
    static_cast<TestPanelUIState<6>*>(Frame().GetUIState(6))->scroll = 120;
    static_cast<TestPanelUIState<8>*>(Frame().GetUIState(8))->swatch = "Gold";
    ASSERT_EQ(Manager().SavePrefs(), 0);
    const std::string saved = ReadFile(SettingsPath());
    // Panel 6 must be written before panel 8: only then does the value read for 8 show that the
    // reader got past the record it did not know.
    ASSERT_LT(saved.find("begin DravMaterialPanelUIState"), saved.find("begin DravMaterialStylePanelUIState"));

    DravFrameManager::RegisterUIState(6, nullptr);
    app = std::make_unique<TolbraneApp>();
    app->Initialise(true);
    // The factory is put back for the tests that follow. The application already made keeps
    // working without panel 6, as the next line checks.
    DravFrameManager::RegisterUIState(6, [] { return std::unique_ptr<qvUIState>(new TestPanelUIState<6>); });
    ASSERT_EQ(Frame().GetUIState(6), nullptr);
    EXPECT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0);
    EXPECT_EQ(static_cast<TestPanelUIState<8>*>(Frame().GetUIState(8))->swatch, "Gold");

    ASSERT_TRUE(tolbtest::WriteWholeFile(SettingsPath(), "RecentProject \"/p/a.qvp\"\nRenderSize 12\n"));
    EXPECT_EQ(Manager().OpenProject(nullptr, false, true, false, true, true, false), 0);
    // The recent project stands before the damaged line, so it has been applied by the time
    // reading stops.
    ASSERT_EQ(app->GetPrefs()->GetRecentSceneCount(), 1);
}

TEST_F(FrameManager, LocationLines) {
    OpenNewScene();
    std::string text = apptest::WriteManagerToMemory(Manager());
    // The lines go in just before the block's end, so they are read as part of it and after the
    // lines the writer put there.
    text.insert(text.find(" end DravFrameManager"),
                "  PanelLocation 3  -1 0.2 0.5 1\n  PanelLocation 4  0.1 0.2 0.5 1\n  PanelLocation 40  0 0 1 1\n"
                "  WindowLocation 10 20 810 620\n");
    ASSERT_EQ(apptest::ReadManagerFromMemory(Manager(), text), 0);
    // The line for panel 3 starts with a negative number and leaves the place at zeros, while
    // panel 4 is taken as given. The line for panel 40 must not make the reading fail.
    EXPECT_EQ(Frame().PanelLocation(3), (std::array<double, 4>{0, 0, 0, 0}));
    EXPECT_EQ(Frame().PanelLocation(4), (std::array<double, 4>{0.1, 0.2, 0.5, 1}));
    int32_t left = 0, top = 0, width = 0, height = 0;
    Frame().GetWindowLocation(left, top, width, height);
    EXPECT_EQ(left, 10);
    EXPECT_EQ(top, 20);
    // The line gives edges, not sizes: 810 - 10 is 800 and 620 - 20 is 600.
    EXPECT_EQ(width, 800);
    EXPECT_EQ(height, 600);
}

// Damaged location lines read without overflow: a size beyond 32 bits is kept at the limit
// (the frame's building takes it for a damaged place), a number with letters after it is
// a bad value, and the block still writes.
TEST_F(FrameManager, DamagedLocationLinesReadSafely) {
    struct Case {
        const char* name;
        const char* lines;
        int32_t width, height;
    };
    // In the first case 2000000000 - (-2000000000) is 4000000000, above the 32-bit limit, so the
    // width is held at INT32_MAX while the height is 1 - 0. In the second, -2147483648 -
    // 2147483647 falls below the range and gives INT32_MIN. In the third, 810x is refused and the
    // stored 1745 by 880 stays.
    const Case cases[] = {
        {"edges two billion either side", "  WindowLocation -2000000000 0 2000000000 1\n", INT32_MAX, 1},
        {"edges at both limits", "  WindowLocation 2147483647 2147483647 -2147483648 -2147483648\n", INT32_MIN,
         INT32_MIN},
        {"a location with letters after a number", "  WindowLocation 10 20 810x 620\n", 1745, 880},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenNewScene();
        // Gives the frame a known place to fall back on when the inserted line is refused.
        Frame().StoreWindowLocation(25, 25, 1745, 880);
        std::string text = apptest::WriteManagerToMemory(Manager());
        const size_t end = text.find(" end DravFrameManager");
        ASSERT_NE(end, std::string::npos);
        text.insert(end, c.lines);
        (void)apptest::ReadManagerFromMemory(Manager(), text);
        // The result of the reading is deliberately dropped, since a bad value may be answered as
        // a failure; what matters is the place kept afterwards.
        int32_t left = 0, top = 0, width = 0, height = 0;
        Frame().GetWindowLocation(left, top, width, height);
        EXPECT_EQ(width, c.width);
        EXPECT_EQ(height, c.height);
        EXPECT_NE(apptest::WriteManagerToMemory(Manager()).find("WindowLocation"), std::string::npos);
    }
}

// Whatever the stored place and screen size, the frame opens on the screen and no larger
// than it; a place taken on a real screen of another size scales with the screen.
TEST(FramePlace, StoredPlacesFitTheScreen) {
    struct Case {
        const char* name;
        int32_t left, top, width, height, origWidth, origHeight;
        qvRect expected;
    };
    // The inputs are a corner and a size, the expected rectangle is edges: 25 + 1745 is 1770 and
    // 25 + 880 is 905. From a 3840 by 2160 screen everything halves, so left 100 becomes 50, width
    // 2000 becomes 1000 and the right edge is 1050. A top of -50 with height 600 keeps its bottom
    // at 550 and loses the part above the screen.
    const Case cases[] = {
        {"as stored", 25, 25, 1745, 880, 1920, 1080, qvRect(25, 25, 1770, 905)},
        {"from a screen twice as large", 100, 100, 2000, 1000, 3840, 2160, qvRect(50, 50, 1050, 550)},
        {"a one-pixel stored screen is not scaled", 25, 25, 800, 600, 1, 1, qvRect(25, 25, 825, 625)},
        {"10000 x 10000", 0, 0, 10000, 10000, 1920, 1080, qvRect(0, 0, 1920, 1080)},
        {"100000 x 100000", 0, 0, 100000, 100000, 1920, 1080, qvRect(0, 0, 1920, 1080)},
        {"2e9 x 2e9", 0, 0, 2000000000, 2000000000, 1920, 1080, qvRect(0, 0, 1920, 1080)},
        {"a far place gets the default", 2000000000, 0, 800, 600, 1920, 1080, qvRect(25, 25, 1770, 905)},
        {"a tiny window gets the default", 0, 0, 10, 10, 1920, 1080, qvRect(25, 25, 1770, 905)},
        {"a negative top becomes 0", 10, -50, 800, 600, 1920, 1080, qvRect(10, 0, 810, 550)},
        {"a huge stored screen", 25, 25, 800, 600, INT32_MAX, INT32_MAX, qvRect(25, 25, 825, 625)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const qvRect place = DravFrameManager::FramePlaceOnScreen(c.left, c.top, c.width, c.height, c.origWidth,
                                                                  c.origHeight, 1920, 1080);
        EXPECT_EQ(place.left, c.expected.left);
        EXPECT_EQ(place.top, c.expected.top);
        EXPECT_EQ(place.right, c.expected.right);
        EXPECT_EQ(place.bottom, c.expected.bottom);
        EXPECT_LE(place.GetWidth(), 1920);
        EXPECT_LE(place.GetHeight(), 1080);
    }
}

// The text of a button workspace block; an empty name makes an unassigned slot.
static std::string ButtonBlock(const std::string& name, bool withRoot) {
    std::string text = "begin qvFrameTree\n Name \"" + name + "\"\n TreeType \"Button\"\n";
    if (withRoot) text += " begin qvFrameTreeNode\n  FrameRect 0 0 10 10\n  Panel 1\n end qvFrameTreeNode\n";
    return text + "end qvFrameTree\n";
}

TEST_F(FrameManager, ButtonSlotsKeepTheirPlaces) {
    std::string path;
    DravFrameManager::WorkspaceFilePath(2, path);
    // Slots 1 and 3 assigned, slot 2 between them empty, slot 0 named but without a layout.
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, ButtonBlock("No Layout", false) + ButtonBlock("One", true) +
                                                   ButtonBlock("", true) + ButtonBlock("Three", true)));
    ASSERT_EQ(Frame().LoadWorkspaceFolder(2), 0);
    // There are eight slots although the file holds four blocks; the rest are null.
    ASSERT_EQ(Frame().ButtonSlotCount(), 8);
    EXPECT_EQ(Frame().ButtonWorkspace(0), nullptr);
    ASSERT_NE(Frame().ButtonWorkspace(1), nullptr);
    EXPECT_EQ(Frame().ButtonWorkspace(1)->name, "One");
    EXPECT_EQ(Frame().ButtonWorkspace(2), nullptr);
    ASSERT_NE(Frame().ButtonWorkspace(3), nullptr);
    for (int32_t slot = 4; slot < 8; ++slot) EXPECT_EQ(Frame().ButtonWorkspace(slot), nullptr);

    // The first save turns the handwritten text into the writer's own form. Only that form is
    // compared with the second save. Slot 2 must be written as an empty place, or Three would move
    // down into it.
    ASSERT_EQ(Frame().SaveWorkspaceFolder(2), 0);
    std::string saved = ReadFile(path);
    ASSERT_EQ(Frame().LoadWorkspaceFolder(2), 0);
    EXPECT_EQ(Frame().ButtonWorkspace(2), nullptr);
    EXPECT_EQ(Frame().ButtonWorkspace(3)->name, "Three");
    ASSERT_EQ(Frame().SaveWorkspaceFolder(2), 0);
    EXPECT_EQ(ReadFile(path), saved);
}

TEST_F(FrameManager, SavingWorkspacesReplacesByName) {
    Frame().ClearWorkspaces();
    Frame().MakeCurrentLayout(qvRect(0, 0, 500, 400));
    Frame().AddUserWorkspace(Layout("First", qvFrameTree::kUser, 1));
    Frame().AddUserWorkspace(Layout("Second", qvFrameTree::kUser, 2));
    Frame().AddUserWorkspace(Layout("Third", qvFrameTree::kUser, 3));
    // The entry is replaced where it stands: the count stays 3 and the index stays 1. Its only
    // panel was 2, so finding panel 16 shows that the current layout took its place.
    ASSERT_EQ(Frame().SaveWorkspace("Second", false), 0);
    ASSERT_EQ(Frame().UserWorkspaceCount(), 3);
    EXPECT_EQ(Frame().UserWorkspace(1)->name, "Second");
    EXPECT_TRUE(Frame().UserWorkspace(1)->ContainsPanel(16));  // now the current layout
    // A system workspace under a user workspace's name takes it out of the user list.
    ASSERT_EQ(Frame().SaveWorkspace("Third", true), 0);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 2);
    int32_t index = -1;
    EXPECT_TRUE(Frame().FindSystemWorkspace("Third", &index));
    EXPECT_FALSE(Frame().FindSystemWorkspace("third", nullptr));
    // The folders read back as written.
    ASSERT_EQ(Frame().SaveWorkspaceFolder(1), 0);
    Frame().ClearWorkspaces();
    // Folder 0 is not saved explicitly in this test, so its one workspace must have been written
    // by SaveWorkspace("Third", true).
    ASSERT_EQ(Frame().LoadWorkspaceFolder(0), 0);
    ASSERT_EQ(Frame().LoadWorkspaceFolder(1), 0);
    EXPECT_EQ(Frame().SystemWorkspaceCount(), 1);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 2);
    // The queued answer is used up by the first deletion and declines it. The second finds no
    // queued answer and goes through.
    DefaultHeadlessUIServices().QueueAlertAnswer(2);
    Frame().DeleteUserWorkspace(0);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 2);
    Frame().DeleteUserWorkspace(0);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 1);
}

TEST_F(FrameManager, MissingOrDamagedWorkspaceFiles) {
    EXPECT_NE(Frame().LoadWorkspaceFolder(1), 0);
    EXPECT_EQ(Frame().UserWorkspaceCount(), 0);
    std::string path;
    DravFrameManager::WorkspaceFilePath(1, path);
    std::string good = ButtonBlock("A", true);
    good.replace(good.find("Button"), 6, "User");
    // Cuts the block at 0, 7, 14 characters and so on and adds an unknown block after the cut. The
    // answer of the load is ignored; the count may never pass 1, so repeated loads must not pile
    // up either.
    for (size_t length = 0; length <= good.size(); length += 7) {
        SCOPED_TRACE(length);
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, good.substr(0, length) + "\nbegin Nonsense\n"));
        Frame().LoadWorkspaceFolder(1);
        EXPECT_LE(Frame().UserWorkspaceCount(), 1);
    }
}

TEST_F(FrameManager, SceneBackupRestoresTheSceneAfterCancel) {
    // Opened as the Set-Up Window does, with the panels rebuilt (the lens follows its type).
    ASSERT_EQ(Manager().OpenProject(nullptr, true, true, false, true, true, false), 0);
    std::string before = apptest::WriteManagerToMemory(Manager());
    Frame().SaveSceneBackup();
    ASSERT_TRUE(Frame().HasSceneBackup());
    new TextBlock(*Manager().GetScene(), "Added After Opening");  // the scene owns it
    // Restoring uses up the backup and brings back the earlier scene, so the scene is fetched
    // again below instead of being held across the call.
    Frame().RestoreSceneFromBackup();
    EXPECT_FALSE(Frame().HasSceneBackup());
    EXPECT_EQ(Manager().GetScene()->FindTextBlock("Added After Opening"), nullptr);
    EXPECT_EQ(apptest::WriteManagerToMemory(Manager()), before);
}
