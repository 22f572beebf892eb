// The "3D Text" dialog run by the object manager with scripted input: typing, a font and a
// size, OK building the letters on a track, Cancel, an edit keeping the animation, a nested
// opening while the dialog runs, the remembered placement, and a screenshot.

#include "ui/dialogs/DravTextDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "SetupWindowFixture.h"
#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/controls/DravFontPane.h"
#include "ui/controls/DravTextEdit.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTextManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "extrude/ObjectX.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

namespace tolbtest {
namespace {

constexpr const char* kFont = "DejaVu Sans";

class TextDialogTest : public ControlsTest {
public:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();
        ClearTextDialogScripts();
        DravTextDialog::ResetSizeWarning();
        app = std::make_unique<TolbraneApp>();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
        SetCurrentApp(app.get());
        ASSERT_TRUE(app->Initialise(true));
        app->GetSceneManager()->EnsureSceneBasics();
        ASSERT_NE(app->GetSceneManager()->GetScene(), nullptr);
        objects = app->GetObjectManager();
        tracks = app->GetTrackManager();
        ASSERT_NE(objects, nullptr);
    }
    void TearDown() override {
        ClearTextDialogScripts();
        SetCurrentApp(nullptr);
        app.reset();
        ControlsTest::TearDown();
    }
    static void Type(const char* keys) {
        for (const char* k = keys; *k != '\0'; ++k) {
            if (*k >= 'A' && *k <= 'Z') SetKeyStateDown(VK_SHIFT, true);
            SimulateKeyStroke(*k >= 'a' && *k <= 'z' ? *k - 'a' + 'A' : *k);
            PumpAll();
            if (*k >= 'A' && *k <= 'Z') SetKeyStateDown(VK_SHIFT, false);
        }
    }
    static void SetField(DravTextDialog& dialog, int32_t id, const char* text) {
        dialog.ValueField(id).SetText(text);
        qvEvent notice;
        notice.kind = qvEvent::kCommand;
        notice.id = id;
        notice.value = 0;
        dialog.HandleEvent(notice);
    }
    static void PressOk(DravTextDialog& dialog) {
        dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        PumpAll();
    }
    static std::string Text(const TextBlock& block) {
        std::string out;
        for (int32_t i = 0; i < block.CharCount(); ++i) out += char(block.chars[i]->Char);
        return out;
    }
    SceneX& Scene() { return *app->GetSceneManager()->GetScene(); }
    TextBlock* SelectedBlock() { return TextBlock::GetTextBlockOfObject(Scene().GetFirstSelected()); }

    std::unique_ptr<TolbraneApp> app;
    DravObjectManager* objects = nullptr;
    DravTrackManager* tracks = nullptr;
};

TEST_F(TextDialogTest, TypedTextWithFontAndSizeBuildsLettersOnATrack) {
    const int32_t tracksBefore = tracks->TrackCount();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        Type("Hello World");
        dialog.Editor().SelectAll();
        ASSERT_GE(dialog.FontPane().FindRow(kFont, false, true), 0);
        PumpAll();
        EXPECT_EQ(dialog.FontCaptionText(), kFont);
        SetField(dialog, DravTextDialog::kSizeFieldId, "100");
        PressOk(dialog);
    });
    EXPECT_EQ(objects->CreateTextObject(nullptr, false, 0), 0);
    EXPECT_FALSE(objects->IsTextDialogOpen());

    TextBlock* block = SelectedBlock();
    ASSERT_NE(block, nullptr) << "the new text object is selected";
    EXPECT_EQ(Text(*block), "Hello World");
    for (int32_t i = 0; i < block->CharCount(); ++i) {
        EXPECT_EQ(block->CharAttr(i)->Size, 100.0);
        EXPECT_STREQ(block->CharAttr(i)->Name, kFont);
    }
    PointerArray letters;
    objects->CollectIndexedCharObjects(*block, letters);
    EXPECT_EQ(letters.Count(), 10) << "one object per visible character";
    ASSERT_EQ(tracks->TrackCount(), tracksBefore + 1);
    AnimTrack* track = tracks->FindTrackOfObject(objects->TextObjectOfBlock(*block));
    ASSERT_NE(track, nullptr) << "the text object is on the new track";
    EXPECT_GT(track->SegmentCount(), 0);
    EXPECT_EQ(app->GetTextManager()->LastFontUsed(), kFont) << "the next new text starts in this font";
}

TEST_F(TextDialogTest, CancelAndAScriptThatLeavesTheDialogOpenChangeNothing) {
    const int32_t tracksBefore = tracks->TrackCount();
    const int32_t membersBefore = Scene().ObjectCount();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        Type("Gone");
        dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
    });
    QueueTextDialogScript([](DravTextDialog&) { Type("Left open"); });
    for (int run = 0; run < 2; ++run) {
        objects->CreateTextObject(nullptr, false, 0);
        EXPECT_EQ(tracks->TrackCount(), tracksBefore) << run;
        EXPECT_EQ(Scene().ObjectCount(), membersBefore) << run << ": no empty text block is left behind";
    }
}

TEST_F(TextDialogTest, EditingATextKeepsItsTrackAndPoses) {
    Object* textObject = objects->MakeTextObjects("Tol", kFont, 72.0);
    ASSERT_NE(textObject, nullptr);
    AnimTrack* track = tracks->FindTrackOfObject(textObject);
    ASSERT_NE(track, nullptr);
    const int32_t segments = track->SegmentCount();
    const int32_t trackCount = tracks->TrackCount();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        EXPECT_EQ(Text(*dialog.Editor().GetTextBlock()), "Tol") << "the dialog opens on the object's text";
        dialog.Editor().Select(3, 0);
        Type("o");
        PressOk(dialog);
    });
    ASSERT_TRUE(objects->EditTextOfObject(*textObject));
    TextBlock* block = TextBlock::GetTextBlockOfObject(textObject);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Text(*block), "Tolo");
    EXPECT_EQ(tracks->TrackCount(), trackCount);
    EXPECT_EQ(tracks->FindTrackOfObject(textObject), track) << "the text stays on its track";
    EXPECT_EQ(track->SegmentCount(), segments) << "its poses stay";
    PointerArray letters;
    objects->CollectIndexedCharObjects(*block, letters);
    EXPECT_EQ(letters.Count(), 4);
}

// A double click on a text object behind the running dialog asks for a second dialog: the
// running one keeps its block and goes on working.
TEST_F(TextDialogTest, NestedOpeningLeavesTheRunningDialogAlone) {
    Object* other = objects->MakeTextObjects("Abc", kFont, 72.0);
    ASSERT_NE(other, nullptr);
    bool nestedOpened = false;
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        EXPECT_TRUE(objects->IsTextDialogOpen());
        Type("H");
        QueueTextDialogScript([&](DravTextDialog&) { nestedOpened = true; });
        EXPECT_TRUE(objects->EditTextOfObject(*other));
        ClearTextDialogScripts();
        Type("i");
        EXPECT_EQ(Text(*dialog.Editor().GetTextBlock()), "Hi") << "the running dialog still takes keys";
        PressOk(dialog);
    });
    objects->CreateTextObject(nullptr, false, 0);
    EXPECT_FALSE(nestedOpened);
    TextBlock* block = SelectedBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(Text(*block), "Hi");
    EXPECT_EQ(Text(*TextBlock::GetTextBlockOfObject(other)), "Abc");
}

TEST_F(TextDialogTest, PlacementIsOneRecordBroughtOnScreenAndAtLeast970Wide) {
    DravTextManager& text = *app->GetTextManager();
    EXPECT_EQ(&app->GetSceneManager()->TextDialog(), &text.DialogPlacement()) << "one record";
    text.SetTextDialogPos(-500, 100000);
    text.SetTextDialogSize(600, 400);
    QueueTextDialogScript([](DravTextDialog&) {});
    objects->CreateTextObject(nullptr, false, 0);
    int32_t x = 0, y = 0, w = 0, h = 0;
    text.GetTextDialogPos(x, y);
    text.GetTextDialogSize(w, h);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    EXPECT_GE(w, 970);
    EXPECT_LE(y + h, GetSystemMetrics(SM_CYSCREEN));
}

TEST_F(TextDialogTest, SmallSizeWarnsOnceAndEditKeepsTheDialogOpen) {
    bool stillOpen = false;
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        Type("Small");
        dialog.Editor().SelectAll();
        SetField(dialog, DravTextDialog::kSizeFieldId, "50");
        DefaultHeadlessUIServices().QueueAlertAnswer(2);  // "Edit"
        PressOk(dialog);
        stillOpen = !dialog.Accepted();
        PressOk(dialog);  // asked once a process: this OK applies
    });
    objects->CreateTextObject(nullptr, false, 0);
    EXPECT_TRUE(stillOpen);
    TextBlock* block = SelectedBlock();
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->CharAttr(0)->Size, 50.0);
}

TEST_F(TextDialogTest, Screenshot) {
    QueueTextDialogScript([](DravTextDialog& dialog) {
        Type("Hello World");
        EXPECT_EQ(dialog.ValueField(16).GetText(), "(86)") << "automatic leading at 72";
        EXPECT_EQ(dialog.ValueField(DravTextDialog::kSizeFieldId).GetText(), "72");
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "text_dialog.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
        std::printf("text dialog screenshot: %s\n", path.c_str());
    });
    objects->CreateTextObject(nullptr, false, 0);
}

// The road a person takes: the host opens the Set-Up Window, Object > Create 3D Text opens
// the dialog, the typed text comes back as letters on a track of the window's scene.
TEST_F(SetupWindowSession, CreateTextFromTheObjectMenu) {
    std::string built;
    bool onTrack = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        QueueTextDialogScript([](DravTextDialog& dialog) {
            TextDialogTest::Type("Hi");
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        ClearTextDialogScripts();
        TolbraneApp& app = *GetApp();
        SceneMember* selected = Scene().GetFirstSelected();
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(selected); block != nullptr) {
            for (int32_t i = 0; i < block->CharCount(); ++i) built += char(block->chars[i]->Char);
            onTrack = app.GetTrackManager()->FindTrackOfObject(app.GetObjectManager()->TextObjectOfBlock(*block)) !=
                      nullptr;
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(built, "Hi");
    EXPECT_TRUE(onTrack);
}

// With a letter of a text selected, a new text joins that text's track after it instead of
// making a track of its own.
TEST_F(SetupWindowSession, NewTextJoinsTheTrackOfTheSelectedText) {
    int32_t tracksBefore = -1, tracksAfter = -1;
    AnimTrack* targetTrack = nullptr;
    AnimTrack* newTextTrack = nullptr;
    bool letterUnderText = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        TolbraneApp& app = *GetApp();
        DravTrackManager& tracks = *app.GetTrackManager();
        SceneMember* letter = nullptr;
        for (int32_t i = 0; i < Scene().ObjectCount() && letter == nullptr; ++i)
            if (TextBlock::IsTextCharObject(Scene().GetObject(i))) letter = Scene().GetObject(i);
        ASSERT_NE(letter, nullptr);
        targetTrack = tracks.FindTrackOfObject(letter);
        Scene().SelectOnly(letter, true);
        tracksBefore = tracks.TrackCount();
        QueueTextDialogScript([](DravTextDialog& dialog) {
            TextDialogTest::Type("Hi");
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        ClearTextDialogScripts();
        tracksAfter = tracks.TrackCount();
        if (TextBlock* block = TextBlock::GetTextBlockOfObject(Scene().GetFirstSelected()); block != nullptr) {
            Object* text = app.GetObjectManager()->TextObjectOfBlock(*block);
            newTextTrack = tracks.FindTrackOfObject(text);
            Object* first = app.GetObjectManager()->FirstCharObjectOfTextBlock(*block);
            letterUnderText = first != nullptr && first->GetParent() == text;
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_NE(targetTrack, nullptr);
    EXPECT_EQ(tracksAfter, tracksBefore);
    EXPECT_EQ(newTextTrack, targetTrack);
    EXPECT_TRUE(letterUnderText) << "the letters stay under their text object";
}

}  // namespace
}  // namespace tolbtest
