// The questions of the Set-Up Window reach the person: every alert and prompt comes as the
// toolkit's dialog, centred over the window that asks, and what the person answers acts. The
// desktop services fail the test when a question reaches them directly, so nothing here can
// be answered without being shown.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "WindowDrag.h"

#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "app/DravSceneManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravObjectStyleManager.h"
#include "managers/swatches/StyleList.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "objects/Object.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Menus.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <string>
#include <vector>

namespace {

using questions::AnswerAlert;
using questions::AnswerPrompt;
using questions::Seen;

// The Set-Up Window as a person's host runs it, with its questions (a render engine's is quiet),
// on settings and libraries of its own, as on a first run.
class PersonsSession : public PrivateSettingsSession {
protected:
    bool RunsAsRenderEngine() const override { return false; }
    void SetUp() override {
        SetAlertsSuppressed(false);
        PrivateSettingsSession::SetUp();
    }
};

/// A documents folder of the test's own while it lives.
struct DocumentsFolder {
    DocumentsFolder() { setenv("XDG_DOCUMENTS_DIR", folder.File("Documents").c_str(), 1); }
    ~DocumentsFolder() { unsetenv("XDG_DOCUMENTS_DIR"); }
    tolbtest::TempDir folder;
};

constexpr const char* kClearQuestion =
    "\rAre you sure you want to clear the contents of this scene? This cannot be undone.";

// File > New Scene asks before the scene is cleared: No keeps every object, Yes clears them.
TEST_F(PersonsSession, NewSceneAsksBeforeItClearsTheScene) {
    OnScreenQuestionsOnly onScreen;
    Seen declined, accepted;
    int32_t before = 0, afterNo = 0, afterYes = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        before = Scene().ObjectCount();
        AnswerAlert(2, declined);
        frame.PostNotify(1000, 1001, qvEvent::kOther);  // File > New Scene, "No"
        afterNo = Scene().ObjectCount();
        AnswerAlert(1, accepted);
        frame.PostNotify(1000, 1001, qvEvent::kOther);  // "Yes"
        afterYes = Scene().ObjectCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(declined.shown);
    EXPECT_EQ(declined.message, kClearQuestion);
    EXPECT_EQ(declined.buttons[0], "Yes");
    EXPECT_EQ(declined.buttons[1], "No");
    EXPECT_TRUE(declined.owned) << "the Set-Up Window owns the question";
    EXPECT_TRUE(declined.centred);
    EXPECT_EQ(afterNo, before);
    ASSERT_TRUE(accepted.shown);
    EXPECT_LT(afterYes, before);
}

// Revert asks before it reads the saved project again; "No" leaves the edits alone.
TEST_F(PersonsSession, RevertAsksBeforeItDiscardsTheEdits) {
    OnScreenQuestionsOnly onScreen;
    Seen seen;
    int32_t before = 0, after = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        before = Scene().ObjectCount();
        AnswerAlert(2, seen);
        GetApp()->DoFileCommand(1010);
        after = Scene().ObjectCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(seen.shown);
    EXPECT_EQ(seen.message,
              "\rAre you sure you want to revert to the last saved scene?\r\rAny unsaved changes will be lost.");
    EXPECT_TRUE(seen.centred);
    EXPECT_EQ(after, before);
}

// The name prompts take what the person types: a new object style, a view set and an
// animation preset category are stored under it, and Cancel stores nothing.
TEST_F(PersonsSession, NamePromptsTakeTheTypedName) {
    const DocumentsFolder documents;  // the preset library's home
    OnScreenQuestionsOnly onScreen;
    Seen styleSeen, cancelSeen, viewSetSeen, categorySeen;
    bool styleStored = false, cancelledStored = true;
    std::string viewSetTip;
    std::vector<std::string> categories;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        SceneX& scene = Scene();
        scene.ClearSelection(true);
        scene.SelectOnly(scene.FindObject("TextBlock.1 T"), true);
        GetApp()->GetObjectManager()->SelectionChanged(true);
        frames.ShowPanel(5);
        auto* styles = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
        ASSERT_NE(styles, nullptr);
        StyleList& list = GetApp()->GetObjectStyleManager()->Styles();
        const int32_t stylesBefore = list.Count();
        AnswerPrompt(nullptr, cancelSeen);
        styles->HandleBinCommand(DravObjectStylePanel::kSaveStyle, false, false, false);
        cancelledStored = list.Count() != stylesBefore;
        AnswerPrompt("Chrome Bevel", styleSeen);
        styles->HandleBinCommand(DravObjectStylePanel::kSaveStyle, false, false, false);
        styleStored = list.FindByName("Chrome Bevel") != nullptr;

        frames.ShowPanel(15);
        auto* objects = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(objects, nullptr);
        objects->Refresh(2);
        AnswerPrompt("Letters only", viewSetSeen);
        objects->PostNotify(DravObjectListPanel::kFirstViewSetId, 0, qvEvent::kOther);
        viewSetTip = objects->ViewSetButton(0)->GetToolTip();

        frames.ShowPanel(2);
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
        ASSERT_NE(timeline, nullptr);
        AnswerPrompt("Moves", categorySeen);
        timeline->PostNotify(DravAnimTimelinePanel::kObjectAnimationsId, DravAnimTimelinePanel::kSaveIntoCategory,
                             qvEvent::kOther);  // "New Preset Category..."
        categories = timeline->PresetCategories();
        // OK: Cancel would first ask whether to throw the edits away.
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(cancelSeen.shown);
    EXPECT_FALSE(cancelledStored) << "Cancel stores no style";
    ASSERT_TRUE(styleSeen.shown);
    EXPECT_EQ(styleSeen.message, "Enter Object Style Name:");
    EXPECT_TRUE(styleSeen.centred);
    EXPECT_TRUE(styleStored);
    ASSERT_TRUE(viewSetSeen.shown);
    EXPECT_EQ(viewSetSeen.message, "Set View Set Name:");
    EXPECT_NE(viewSetTip.find("Letters only"), std::string::npos) << viewSetTip;
    ASSERT_TRUE(categorySeen.shown);
    EXPECT_EQ(categorySeen.message, "Enter Category Name:");
    EXPECT_EQ(categories, std::vector<std::string>{"Moves"});
}

// The prompts started from menus a person opens with the mouse: the Object Style Swatches'
// "Save Object Style" and Camera Animations' "Save Preset..." run once their menu has closed,
// ask through their dialog and store the typed name.
TEST_F(PersonsSession, NamePromptsFromMenusOpenedWithTheMouseTakeTheTypedName) {
    const DocumentsFolder documents;  // the preset library's home
    OnScreenQuestionsOnly onScreen;
    Seen styleSeen, presetSeen;
    bool styleStored = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        SceneX& scene = Scene();
        scene.SelectOnly(scene.FindObject("TextBlock.1 T"), true);
        GetApp()->GetObjectManager()->SelectionChanged(true);
        frames.ShowPanel(5);
        auto* styles = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
        ASSERT_NE(styles, nullptr);
        uitest::PumpWindowMessages();
        AnswerPrompt("Chrome Bevel", styleSeen);
        QueueMenuChoice(DravObjectStylePanel::kSaveStyle);
        setupinput::ClickMiddleOf(styles->Bin().Menu());
        styleStored = GetApp()->GetObjectStyleManager()->Styles().FindByName("Chrome Bevel") != nullptr;

        frames.ShowPanel(2);
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
        ASSERT_NE(timeline, nullptr);
        uitest::PumpWindowMessages();
        AnswerPrompt("Orbit", presetSeen);
        QueueMenuChoice(DravAnimTimelinePanel::kSavePreset);
        setupinput::ClickMiddleOf(*timeline->CameraAnimationsMenu());
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(styleSeen.shown) << "Save Object Style asked nothing";
    EXPECT_EQ(styleSeen.message, "Enter Object Style Name:");
    EXPECT_TRUE(styleStored);
    ASSERT_TRUE(presetSeen.shown) << "Save Preset... asked nothing";
    EXPECT_EQ(presetSeen.message, "Enter Preset Name:");
    bool presetStored = false;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(documents.folder.File("Documents"), error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        presetStored = presetStored || (it->path().filename() == "Orbit" &&
                                        it->path().parent_path().filename() == "Camera Animations");
    EXPECT_TRUE(presetStored) << "no camera preset \"Orbit\" in the library";
}

// File > Open Project tells which fonts of the project are not installed, in one alert for all
// its texts: the count, at most three names and "..." after them. Either answer opens the
// project, and the texts keep their fonts' names for when the fonts are installed. A project
// whose fonts are all installed opens without the alert.
TEST_F(PersonsSession, OpeningAProjectNamesItsFontsThatAreNotInstalled) {
    struct Case {
        std::vector<std::string> fonts;  // a letter added in each
        int answer;                      // the alert's button pressed
        const char* expected;            // the alert's text; null: none
    };
    const Case cases[] = {
        {{}, 1, nullptr},
        {{"Nowhere Sans"}, 2,
         "\rUnable to find 1 font. A substitute will be used.\rMissing fonts:\r  - Nowhere Sans\r"},
        {{"Gone A", "Gone B", "Gone A", "Gone C", "Gone D", "Gone E"}, 1,
         "\rUnable to find 5 fonts. A substitute will be used.\rMissing fonts:\r  - Gone A\r  - Gone B\r"
         "  - Gone C\r    ..."},
    };
    const tolbtest::TempDir folder;
    const std::filesystem::path shots = std::filesystem::temp_directory_path() / "tolbrane-test-output";
    std::filesystem::create_directories(shots);
    OnScreenQuestionsOnly onScreen;
    std::string installedFont;
    for (size_t c = 0; c < std::size(cases); ++c) {
        const Case& test = cases[c];
        SCOPED_TRACE(c);
        const std::string path = (folder.Path() / ("fonts" + std::to_string(c) + ".qvp")).string();
        Seen clearSeen, fontsSeen;
        std::string projectAfter, lastFontAfter;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            TextBlock* block = TextBlock::GetTextBlockOfObject(Scene().FindObject("TextBlock.1 T"));
            ASSERT_NE(block, nullptr);
            ASSERT_GT(block->CharCount(), 0);
            // The letters an earlier case added go back to the text's own font.
            if (installedFont.empty()) installedFont = block->CharAttr(0)->Name;
            for (const auto& attr : block->attrs)
                std::snprintf(attr->Name, sizeof attr->Name, "%s", installedFont.c_str());
            for (const std::string& font : test.fonts) {
                TextAttr attr(*block->CharAttr(block->CharCount() - 1));
                std::snprintf(attr.Name, sizeof attr.Name, "%s", font.c_str());
                block->InsertChar(block->CharCount(), 'x', &attr, true);
            }
            ASSERT_EQ(GetApp()->GetSceneManager()->SaveProject(path.c_str(), false), 0);
            AnswerAlert(1, clearSeen);  // "Are you sure you want to clear ...": Yes
            QueueDialogScript([&path](HWND dialog) {
                SetDlgItemTextA(dialog, kFileNameFieldId, path.c_str());
                ClickDialogButton(dialog, IDOK);
            });
            AnswerAlert(test.answer, fontsSeen, (shots / ("missing_fonts_" + std::to_string(c) + ".png")).string());
            frame.PostNotify(1000, 1002, qvEvent::kOther);  // File > Open Project...
            ClearDialogScripts();
            projectAfter = GetApp()->ProjectPath();
            const TextBlock* opened = TextBlock::GetTextBlockOfObject(Scene().FindObject("TextBlock.1 T"));
            if (opened != nullptr && opened->CharCount() > 0)
                lastFontAfter = opened->CharAttr(opened->CharCount() - 1)->Name;
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(clearSeen.shown);
        EXPECT_EQ(projectAfter, path) << "the project was not opened";
        if (test.expected == nullptr) {
            EXPECT_FALSE(fontsSeen.shown) << fontsSeen.message;
            continue;
        }
        ASSERT_TRUE(fontsSeen.shown);
        EXPECT_EQ(fontsSeen.message, test.expected);
        EXPECT_EQ(fontsSeen.buttons[0], "OK");
        EXPECT_EQ(fontsSeen.buttons[1], "Cancel");
        EXPECT_TRUE(fontsSeen.centred);
        EXPECT_TRUE(fontsSeen.shot);
        EXPECT_EQ(lastFontAfter, test.fonts.back()) << "the text lost its font's name";
    }
}

}  // namespace
