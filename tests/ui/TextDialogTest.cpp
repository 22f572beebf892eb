// The "3D Text" dialog run by the object manager with scripted input: typing, a font and a
// size, OK building the letters on a track, Cancel, an edit keeping the animation, a nested
// opening while the dialog runs, the remembered placement, and a screenshot.

#include "ui/dialogs/DravTextDialog.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "ui/SetupWindowHooksImpl.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/controls/DravFontPane.h"
#include "ui/controls/DravTextEdit.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "extrude/ObjectX.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "text/Font.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvScrollButton.h"
#include "toolkit/controls/qvWidthMarker.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/FontCatalog.h"
#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

// Drives the text dialog from the inside: a test queues a lambda, then calls the code that opens
// the dialog, and the lambda runs against the live dialog while that call is still in progress. A
// script must therefore be queued before its opening, and results leave it through locals captured
// by reference, or through the scene, tracks and preferences read after the call returns. The
// later tests add an outer layer, where host.DoDialog runs a window script that queues the dialog
// script and then sends the menu command. A failed ASSERT inside a lambda leaves that lambda but
// not the test around it, so outer checks still run.
constexpr const char* kFont = "DejaVu Sans";

// Owns one application per test; the manager pointers are borrowed from it and die with it in
// TearDown. The helpers are public and static where they need no application, which lets the
// set-up window tests below, built on another fixture, call Type as well.
class TextDialogTest : public ControlsTest {
public:
    // Process-wide state is cleaned first, then the application is made current before Initialise
    // runs. The window hooks also go in before Initialise. A failed ASSERT here makes gtest skip
    // the test body but still call TearDown.
    void SetUp() override {
        ControlsTest::SetUp();
        // The headless services are shared by the process, so alerts, prompts and queued answers
        // of an earlier test would otherwise be found by this one.
        DefaultHeadlessUIServices().Reset();
        ClearTextDialogScripts();
        // The small-size question is asked once per process; resetting it keeps a test's outcome
        // independent of which tests ran before it.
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
    // The global pointer is cleared before the application is destroyed, so nothing reached
    // through the current application can see a dead object. The base class is torn down last,
    // mirroring SetUp.
    void TearDown() override {
        ClearTextDialogScripts();
        SetCurrentApp(nullptr);
        app.reset();
        ControlsTest::TearDown();
    }
    // Turns characters into virtual key codes. Letters share the code of their capital, so 'h' is
    // sent as 'H' without Shift and 'H' as 'H' with Shift held. Other characters go through
    // unchanged, which works for digits, space and '\r', whose virtual keys equal their ASCII
    // codes; punctuation does not fit, as '.' (0x2E) is the code of VK_DELETE.
    static void Type(const char* keys) {
        for (const char* k = keys; *k != '\0'; ++k) {
            if (*k >= 'A' && *k <= 'Z') SetKeyStateDown(VK_SHIFT, true);
            SimulateKeyStroke(*k >= 'a' && *k <= 'z' ? *k - 'a' + 'A' : *k);
            // The queue is emptied while Shift is still down, so the key is processed with the
            // modifier it was sent with.
            PumpAll();
            if (*k >= 'A' && *k <= 'Z') SetKeyStateDown(VK_SHIFT, false);
        }
    }
    // Puts text in a value field and then hands the dialog the field's command event directly, so
    // the value is applied before this returns. Callers that want the value on typed letters
    // select them first.
    static void SetField(DravTextDialog& dialog, int32_t id, const char* text) {
        dialog.ValueField(id).SetText(text);
        qvEvent notice;
        notice.kind = qvEvent::kCommand;
        notice.id = id;
        notice.value = 0;
        dialog.HandleEvent(notice);
    }
    // Posts OK and pumps until it has been dealt with. The dialog may still be open afterwards,
    // when an alert sent the user back to editing, so a script may call this twice.
    static void PressOk(DravTextDialog& dialog) {
        dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        PumpAll();
    }
    // Narrows the 16-bit character codes to char, so it suits ASCII text. The test for combining
    // marks compares the codes themselves instead.
    static std::string Text(const TextBlock& block) {
        std::string out;
        for (int32_t i = 0; i < block.CharCount(); ++i) out += char(block.chars[i]->Char);
        return out;
    }
    SceneX& Scene() { return *app->GetSceneManager()->GetScene(); }
    // Finds a new text through the selection, since accepting the dialog leaves the new object
    // selected. Callers check for null before using the result.
    TextBlock* SelectedBlock() { return TextBlock::GetTextBlockOfObject(Scene().GetFirstSelected()); }

    std::unique_ptr<TolbraneApp> app;
    DravObjectManager* objects = nullptr;
    DravTrackManager* tracks = nullptr;
};

TEST_F(TextDialogTest, TypedTextWithFontAndSizeBuildsLettersOnATrack) {
    const int32_t tracksBefore = tracks->TrackCount();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        Type("Hello World");
        // Font and size go to the selection, so the text typed so far is selected before either is
        // changed; the loop after the dialog checks that all characters took both.
        dialog.Editor().SelectAll();
        // The search also picks the row it finds: the caption checked after the pump has changed
        // to this font. A negative result means that the list has no such row.
        ASSERT_GE(dialog.FontPane().FindRow(kFont, false, true), 0);
        PumpAll();
        EXPECT_EQ(dialog.FontCaptionText(), kFont);
        SetField(dialog, DravTextDialog::kSizeFieldId, "100");
        PressOk(dialog);
    });
    // The call returns after the dialog has ended, so the script has finished and the scene can be
    // inspected at once.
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
    // "Hello World" has 11 characters, and the space gets no object, which leaves 10.
    EXPECT_EQ(letters.Count(), 10) << "one object per visible character";
    ASSERT_EQ(tracks->TrackCount(), tracksBefore + 1);
    // The lookup goes by the text object, the parent of the letters, because that is what the new
    // track carries.
    AnimTrack* track = tracks->FindTrackOfObject(objects->TextObjectOfBlock(*block));
    ASSERT_NE(track, nullptr) << "the text object is on the new track";
    EXPECT_GT(track->SegmentCount(), 0);
    EXPECT_EQ(app->GetTextManager()->LastFontUsed(), kFont) << "the next new text starts in this font";
}

// Marks typed after their letter (an input method's or a pasted text's decomposed form)
// are built as the precomposed letter, mark after mark, so two marks over one letter stack
// as the font draws them instead of falling on each other; a mark no letter takes stays.
TEST_F(TextDialogTest, MarksTypedAfterTheirLetterBuildThePrecomposedLetter) {
    struct Case {
        const char* name;
        const char* letter;
        std::u16string marks;
        std::vector<uint16_t> built;  ///< the text block's character codes
    };
    // In the first case A with U+0302 gives U+00C2, and that with U+0301 gives U+1EA4, so three
    // inputs become one code. In the last case a with U+0303 alone would have a precomposed form,
    // U+00E3, but no single code holds both marks, so the expected result keeps all three codes
    // rather than composing halfway.
    const Case kCases[] = {
        {"circumflex and acute", "A", u"\u0302\u0301", {0x1EA4}},
        {"acute", "e", u"\u0301", {0xE9}},
        {"no precomposed form", "q", u"\u0301", {'q', 0x0301}},
        {"marks that do not compose whole", "a", u"\u0303\u0301", {'a', 0x0303, 0x0301}},
    };
    // The cases share one application, so earlier texts stay in the scene; the selection is what
    // leads to the newest one.
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        QueueTextDialogScript([&c](DravTextDialog& dialog) {
            Type(c.letter);
            for (char16_t mark : c.marks) {
                // Combining marks have no virtual key, so they arrive as text input, one mark per
                // call, as they would when typed one after the other.
                SimulateTextInput(std::u16string(1, mark));
                PumpAll();
            }
            ASSERT_GE(dialog.FontPane().FindRow(kFont, false, true), 0);
            PumpAll();
            PressOk(dialog);
        });
        EXPECT_EQ(objects->CreateTextObject(nullptr, false, 0), 0);
        TextBlock* block = SelectedBlock();
        ASSERT_NE(block, nullptr);
        std::vector<uint16_t> codes;
        for (int32_t i = 0; i < block->CharCount(); ++i) codes.push_back(block->chars[size_t(i)]->Char);
        EXPECT_EQ(codes, c.built);
        PointerArray letters;
        objects->CollectIndexedCharObjects(*block, letters);
        // A mark that stays separate gets a letter object of its own, so the "q" case expects two
        // objects and the "A" case one.
        EXPECT_EQ(letters.Count(), int32_t(c.built.size())) << "one letter object per character";
    }
}

// A new text whose face is not installed (the one remembered from another computer, or the
// attributes' own default) is built in the face the font list puts in its place: the font
// field names that face, not the missing one. The dialog opens again at the size it had.
TEST_F(TextDialogTest, TheFontFieldNamesTheFaceInUseAndTheSizeIsKept) {
    constexpr const char* kMissing = "No Such Face Anywhere";
    app->GetTextManager()->SetLastFontUsed(kMissing);
    std::vector<std::string> captions;
    std::vector<std::pair<LONG, LONG>> sizes;
    // Both openings end in Cancel, so the size has to be remembered even when no text is made. The
    // first opening supplies the reference values, the second the comparison.
    for (int opening = 0; opening < 2; ++opening) {
        QueueTextDialogScript([&](DravTextDialog& dialog) {
            captions.push_back(dialog.FontCaptionText());
            RECT client{};
            // A client rectangle starts at 0,0, so right and bottom are its width and height.
            GetClientRect(dialog.GetNativeHandle(), &client);
            sizes.emplace_back(client.right, client.bottom);
            dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
        });
        objects->CreateTextObject(nullptr, false, 0);
    }
    ASSERT_EQ(captions.size(), 2u);
    // The expected face comes from the same lookup the attributes use, not from a fixed name,
    // because the substitute depends on the fonts of the machine running the test.
    const FontCatalogEntry* used = TextAttr::FontEntry(TextAttr::FindFont(kMissing));
    ASSERT_NE(used, nullptr);
    EXPECT_NE(captions[0], kMissing);
    EXPECT_EQ(captions[0], used->name) << "the face the letters are built in";
    ASSERT_EQ(sizes.size(), 2u);
    EXPECT_EQ(sizes[1], sizes[0]) << "the second opening has the first one's size";
}

// Scripts are taken in the order queued: the first run cancels, the second returns without
// pressing a button and must end like a Cancel. Both runs are compared with the counts taken
// before the first, so a leftover from either would show.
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
    // Builds the text without the dialog, which gives a known object, track and set of poses to
    // compare with after the edit.
    Object* textObject = objects->MakeTextObjects("Tol", kFont, 72.0);
    ASSERT_NE(textObject, nullptr);
    AnimTrack* track = tracks->FindTrackOfObject(textObject);
    ASSERT_NE(track, nullptr);
    const int32_t segments = track->SegmentCount();
    const int32_t trackCount = tracks->TrackCount();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        EXPECT_EQ(Text(*dialog.Editor().GetTextBlock()), "Tol") << "the dialog opens on the object's text";
        // Places an empty selection behind the third character, so the typed "o" is appended and
        // "Tol" becomes "Tolo".
        dialog.Editor().Select(3, 0);
        Type("o");
        PressOk(dialog);
    });
    ASSERT_TRUE(objects->EditTextOfObject(*textObject));
    // The block is fetched from the object again after the edit instead of reusing one obtained
    // earlier.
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
    // The outer script is running inside the open dialog when it asks for the second one. The
    // inner script would set the flag if a second dialog opened, so the flag staying false shows
    // that none did.
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        EXPECT_TRUE(objects->IsTextDialogOpen());
        Type("H");
        QueueTextDialogScript([&](DravTextDialog&) { nestedOpened = true; });
        // The request reports success even though it opens nothing.
        EXPECT_TRUE(objects->EditTextOfObject(*other));
        // The inner script was never taken and would still be waiting in the queue; clearing it
        // keeps it from being handed to a later opening.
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
    // Compares addresses, not values: the scene manager and the text manager must hand out the
    // same record, so a change through one is seen through the other.
    EXPECT_EQ(&app->GetSceneManager()->TextDialog(), &text.DialogPlacement()) << "one record";
    // The position lies left of the screen and far below it, and the width of 600 is under the
    // minimum of 970. Opening has to correct all three, and the getters below read back the
    // corrected record.
    text.SetTextDialogPos(-500, 100000);
    text.SetTextDialogSize(600, 400);
    // An empty script is enough, because opening and closing the dialog already writes the
    // adjusted placement back.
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
        // The alert comes up while OK is being handled, so its answer has to be waiting before the
        // button is pressed.
        DefaultHeadlessUIServices().QueueAlertAnswer(2);  // "Edit"
        PressOk(dialog);
        // Read between the two OKs: the first was answered with "Edit", so the dialog must not
        // count as accepted yet. No second answer is queued, as the second OK is not questioned.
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
        // Brings pending drawing onto the window first, so that the picture shows the typed text
        // and the current field values.
        dialog.RedrawDirty(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-test-output";
        std::filesystem::create_directories(folder);
        const std::string path = (folder / "text_dialog.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(dialog.GetNativeHandle(), path));
        std::printf("text dialog screenshot: %s\n", path.c_str());
    });
    // The script presses no button, so the dialog ends without making a text; the picture and the
    // field checks are the purpose here.
    objects->CreateTextObject(nullptr, false, 0);
}

// The side controls of the dialog reach the built text: an alignment button (clicked), a
// stepper with Shift (its large step), the width marker (the block's wrap width).
TEST_F(TextDialogTest, AlignmentStepperAndWidthMarkerReachTheBuiltText) {
    QueueTextDialogScript([this](DravTextDialog& dialog) {
        EXPECT_EQ(dialog.AlignmentIndex(), 1) << "a new text opens centred";
        Type("Hi");
        dialog.Editor().SelectAll();
        qvRect r;
        dialog.AlignButton(2).GetFrame(r);
        Click(dialog, r.left + 12, r.top + 6);  // "Align Right"
        // Checks the whole group, since pressing one alignment must also release the one that was
        // down before, here index 1.
        for (int32_t i = 0; i < DravTextDialog::kAlignmentCount; ++i)
            EXPECT_EQ(dialog.AlignButton(i).IsPressed(), i == 2) << i;
        dialog.Stepper(DravTextDialog::kSizeFieldId).GetFrame(r);
        SetKeyStateDown(VK_SHIFT, true);
        // The size starts at 72, so the large step gives 76; the plain click on the lower half
        // then takes it down to 75, the size expected in the built text.
        Click(dialog, r.left + 7, r.top + 4);  // the upper half: +4 with Shift
        SetKeyStateDown(VK_SHIFT, false);
        EXPECT_EQ(dialog.ValueField(DravTextDialog::kSizeFieldId).GetText(), "76");
        dialog.Stepper(DravTextDialog::kSizeFieldId).GetFrame(r);
        Click(dialog, r.left + 7, r.bottom - 3);  // the lower half: -1
        EXPECT_EQ(dialog.ValueField(DravTextDialog::kSizeFieldId).GetText(), "75");
        // Setting the marker's value does not tell the dialog, so the command that a drag would
        // cause is posted after it. The wrap width is read right away, without pumping, so the
        // command must have taken effect by then.
        dialog.WidthMarker().SetValue(300);
        dialog.PostNotify(DravTextDialog::kWidthMarkerId, 0, qvEvent::kCommand);
        EXPECT_EQ(dialog.Editor().GetWrapWidth(), 300);
        PressOk(dialog);
    });
    objects->CreateTextObject(nullptr, false, 0);
    TextBlock* block = SelectedBlock();
    ASSERT_NE(block, nullptr);
    // The editor's wrap width of 300 becomes the maximum width of the built block, so lines break
    // in the scene where they broke in the dialog.
    EXPECT_EQ(block->GetMaxWidth(), 300);
    for (int32_t i = 0; i < block->CharCount(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(block->CharAttr(i)->Alignment, 2);
        EXPECT_EQ(block->CharAttr(i)->Size, 75.0);
    }
}

// A selection over lines of different alignments presses no button; a line of one presses
// its own.
TEST_F(TextDialogTest, AlignmentButtonsFollowTheSelection) {
    QueueTextDialogScript([](DravTextDialog& dialog) {
        // The return key counts as a character: A is 0, b is 1, the break is 2, C is 3 and d is 4,
        // five in all. The selections below use these positions.
        Type("Ab\rCd");
        dialog.Editor().Select(0, 1);
        // The alignment ids follow one another from the left button on, so an offset of 4 names
        // the button with index 4. One selected character is enough to align its whole line.
        dialog.PostNotify(DravTextDialog::kAlignLeftId + 4, 0, qvEvent::kCommand);  // "Justify all lines"
        struct Case {
            const char* name;
            int32_t start, length;
            int32_t pressed;  // -1: none
        };
        // With the caret behind A the first line shows its own alignment, 4. Selecting d shows 1,
        // the centring a new text opens with. Selecting all five characters spans both alignments,
        // and -1 matches no button index, so the loop then expects every button to be up.
        const Case cases[] = {{"first line", 1, 0, 4}, {"second line", 4, 1, 1}, {"both lines", 0, 5, -1}};
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            dialog.Editor().Select(c.start, c.length);
            // The selection was set by code, so the side controls are brought up to date by hand
            // before the buttons are read.
            dialog.UpdateFromSelection();
            for (int32_t i = 0; i < DravTextDialog::kAlignmentCount; ++i)
                EXPECT_EQ(dialog.AlignButton(i).IsPressed(), i == c.pressed) << i;
        }
    });
    objects->CreateTextObject(nullptr, false, 0);
}

// The scroll bars cover what the editor cannot show: a wide wrap width gives a horizontal
// range in steps of 10 pixels, typed lines below the bottom scroll the caret into view.
TEST_F(TextDialogTest, ScrollBarsFollowTheTextAndTheCaret) {
    QueueTextDialogScript([](DravTextDialog& dialog) {
        qvRect editorFrame;
        dialog.Editor().GetFrame(editorFrame);
        const int32_t editorWidth = editorFrame.right - editorFrame.left;
        EXPECT_EQ(dialog.HorizontalScroll().GetMaximum(), 0) << "the default wrap width fits";
        EXPECT_EQ(dialog.VerticalScroll().GetMaximum(), 0);
        dialog.WidthMarker().SetValue(3000);
        dialog.PostNotify(DravTextDialog::kWidthMarkerId, 0, qvEvent::kCommand);
        // The hidden width plus 6 pixels is divided into steps of 10, and the added 9 rounds up so
        // the last part can be reached. With an editor 700 wide, 2306 pixels remain, and 2315 / 10
        // gives 231 steps.
        EXPECT_EQ(dialog.HorizontalScroll().GetMaximum(), (3000 - editorWidth + 6 + 9) / 10);
        qvEvent page;
        page.kind = qvEvent::kScrollPageDown;
        page.id = DravTextDialog::kHorizontalScrollId;
        dialog.HandleEvent(page);
        EXPECT_EQ(dialog.HorizontalScroll().GetPosition(), 25) << "a page is 25 steps";
        // The marker is placed in window coordinates: 25 steps of 10 pixels move it from 3000 to
        // 2750.
        EXPECT_EQ(dialog.WidthMarker().MarkerX(), 3000 - 250) << "the marker scrolls with the text";
        // Eight returns leave the caret on an empty ninth line, past the bottom of the editor, so
        // the view has to follow it down.
        for (int line = 0; line < 8; ++line) Type("Line\r");
        EXPECT_GT(dialog.VerticalScroll().GetMaximum(), 0);
        EXPECT_GT(dialog.VerticalScroll().GetPosition(), 0) << "the caret on the last line is in view";
        int32_t x = 0, y = 0, h = 0;
        dialog.Editor().GetCaret(x, y, h);
        // The caret is reported in text coordinates, without scrolling. One vertical step is 20
        // pixels, so subtracting position times 20 gives the place where it is seen, which must
        // lie within the editor's height.
        const int32_t shownY = y - dialog.VerticalScroll().GetPosition() * 20;
        EXPECT_GE(shownY, 0);
        EXPECT_LT(shownY, editorFrame.bottom - editorFrame.top);
    });
    objects->CreateTextObject(nullptr, false, 0);
}

// "Add Font To Favorites": the proposed name is font-size, numbered past a favourite of that
// name; an existing favourite's name asks to replace it; a font's name asks for another. A
// font name of the longest kind still gives a name that fits a favourite's record.
TEST_F(TextDialogTest, FavouritesAreNamedReplacedAndBounded) {
    DravPrefs& prefs = *app->GetPrefs();
    // Starts from an empty list, so the counts below speak for the favourites made here.
    prefs.ClearTextAttrs();
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        ASSERT_GE(dialog.FontPane().FindRow(kFont, false, true), 0);
        PumpAll();
        // The name prompt is answered while the command is handled, so the answer is queued first;
        // the prompt's own proposal is recorded and can be checked afterwards.
        ui.QueueTextAnswer(std::string(kFont) + "-72");
        dialog.PostNotify(DravTextDialog::kAddFavouriteId, 0, qvEvent::kCommand);
        ASSERT_FALSE(ui.Prompts().empty());
        EXPECT_EQ(ui.Prompts().back().defaultText, std::string(kFont) + "-72");
        EXPECT_EQ(ui.Prompts().back().prompt, "Give this favorite a name:");
        ASSERT_EQ(prefs.GetTextAttrCount(), 1);
        EXPECT_STREQ(prefs.GetTextAttr(0)->DisplayName, (std::string(kFont) + "-72").c_str());
        EXPECT_EQ(dialog.FontPane().GetFavouriteCount(), 1) << "the pane lists the new favourite";

        // The same name again: the proposal is numbered; the person types the taken name and
        // replaces the favourite with a size of 90.
        SetField(dialog, DravTextDialog::kSizeFieldId, "90");
        ui.QueueTextAnswer(std::string(kFont) + "-72");
        ui.QueueAlertAnswer(1);  // "Replace"
        dialog.PostNotify(DravTextDialog::kAddFavouriteId, 0, qvEvent::kCommand);
        // The proposal follows the new size and so ends in -90. What collides is the typed name,
        // which still ends in -72.
        EXPECT_EQ(ui.Prompts().back().defaultText, std::string(kFont) + "-90");
        ASSERT_FALSE(ui.Alerts().empty());
        EXPECT_NE(ui.Alerts().back().message.find("This favorite already exists"), std::string::npos);
        // Replacing keeps the count at one and changes the record in place, with the size now 90.
        ASSERT_EQ(prefs.GetTextAttrCount(), 1);
        EXPECT_EQ(prefs.GetTextAttr(0)->Size, 90.0);

        // A font's name is refused; Cancel at the second alert ends the command.
        ui.QueueTextAnswer(kFont);
        ui.QueueAlertAnswer(2);
        dialog.PostNotify(DravTextDialog::kAddFavouriteId, 0, qvEvent::kCommand);
        EXPECT_NE(ui.Alerts().back().message.find("already exists as a font name"), std::string::npos);
        EXPECT_EQ(prefs.GetTextAttrCount(), 1);
        PressOk(dialog);
    });
    objects->CreateTextObject(nullptr, false, 0);

    // A favourite of the proposed name numbers the next proposal.
    TextAttr taken;
    std::snprintf(taken.Name, sizeof taken.Name, "%s", kFont);
    std::snprintf(taken.DisplayName, sizeof taken.DisplayName, "%s-72", kFont);
    prefs.ClearTextAttrs();
    prefs.AddTextAttr(taken);
    // Makes the next dialog open in this font at size 72, so its natural proposal is the name just
    // taken and has to become "-72 1".
    app->GetTextManager()->SetLastFontUsed(kFont);
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        // The prompt is cancelled, so no favourite is added; the final count of one is the record
        // put in above.
        ui.QueueTextCancel();
        dialog.PostNotify(DravTextDialog::kAddFavouriteId, 0, qvEvent::kCommand);
        EXPECT_EQ(ui.Prompts().back().defaultText, std::string(kFont) + "-72 1");
    });
    objects->CreateTextObject(nullptr, false, 0);

    // A font name of 255 characters with "-72" behind it would come to 258. The proposal must stay
    // within 255 and still end in the size, so at most 252 characters are left for the font.
    const std::string longName(255, 'W');
    app->GetTextManager()->SetLastFontUsed(longName.c_str());
    QueueTextDialogScript([&](DravTextDialog& dialog) {
        ui.QueueTextCancel();
        dialog.PostNotify(DravTextDialog::kAddFavouriteId, 0, qvEvent::kCommand);
        const std::string& proposed = ui.Prompts().back().defaultText;
        EXPECT_LE(proposed.size(), 255u);
        EXPECT_EQ(proposed.substr(proposed.size() - 3), "-72") << "the size is kept, the font name cut";
    });
    objects->CreateTextObject(nullptr, false, 0);
    EXPECT_EQ(prefs.GetTextAttrCount(), 1);
}

// The previews box opens as the preferences say, and a click on it is saved with them; Ctrl+1
// in the editor picks the first favourite, whose size the next letter takes.
TEST_F(TextDialogTest, PreviewsFollowThePreferencesAndCtrlDigitsPickFavourites) {
    DravPrefs& prefs = *app->GetPrefs();
    prefs.ClearTextAttrs();
    TextAttr favourite;
    std::snprintf(favourite.Name, sizeof favourite.Name, "%s", kFont);
    std::snprintf(favourite.DisplayName, sizeof favourite.DisplayName, "Big");
    favourite.Size = 144;
    prefs.AddTextAttr(favourite);
    for (const bool shown : {false, true}) {
        SCOPED_TRACE(shown);
        // Set anew in each round, because the click in the previous round changed the preference.
        prefs.showNativeFonts = shown;
        // Each variable starts with the opposite of what is expected later, so a script that never
        // ran would fail the checks instead of passing them by accident.
        bool boxAtOpen = !shown, paneAtOpen = !shown, boxAfterClick = shown, paneAfterClick = shown;
        double sizeAfterCtrl1 = 0;
        int32_t rowAfterCtrl1 = -1;
        QueueTextDialogScript([&](DravTextDialog& dialog) {
            boxAtOpen = dialog.FontPreviewsBox().IsChecked();
            paneAtOpen = dialog.FontPane().PreviewsFonts();
            {  // a click on the box
                // The point is given relative to the box and converted to screen coordinates,
                // which the simulated mouse works in.
                const POINT at = setupinput::ScreenPoint(dialog.FontPreviewsBox(), 6, 8);
                SimulateMouse(MouseAction::LeftDown, at.x, at.y);
                PumpAll();
                SimulateMouse(MouseAction::LeftUp, at.x, at.y);
                PumpAll();
            }
            boxAfterClick = dialog.FontPreviewsBox().IsChecked();
            paneAfterClick = dialog.FontPane().PreviewsFonts();
            // The click went to the checkbox, so the focus is put on the editor explicitly before
            // the shortcut is typed there.
            SetKeyboardFocusTo(&dialog.Editor());
            SetKeyStateDown(VK_CONTROL, true);
            SimulateKeyStroke('1');
            PumpAll();
            SetKeyStateDown(VK_CONTROL, false);
            rowAfterCtrl1 = dialog.FontPane().GetSelectedIndex();
            sizeAfterCtrl1 = dialog.Editor().CurrentAttr().Size;
            // The dialog is cancelled on purpose: the previews setting must be kept although no
            // text is made.
            dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
            PumpAll();
        });
        objects->CreateTextObject(nullptr, false, 0);
        EXPECT_EQ(boxAtOpen, shown);
        EXPECT_EQ(paneAtOpen, shown);
        EXPECT_EQ(boxAfterClick, !shown);
        EXPECT_EQ(paneAfterClick, !shown);
        EXPECT_EQ(prefs.showNativeFonts, !shown) << "the preferences take the click";
        std::string path, name;
        DravSceneManager::SettingsFilePath(path, name);
        const std::string saved = ReadWholeFile(path);
        // The file holds the state after the click, the reverse of the one at opening, so a round
        // that started with previews shown looks for "ShowNativeFonts 0".
        EXPECT_NE(saved.find(std::string("ShowNativeFonts ") + (shown ? "0" : "1")), std::string::npos)
            << "and are saved: " << path;
        EXPECT_EQ(rowAfterCtrl1, 0) << "the pane shows the favourite";
        EXPECT_EQ(sizeAfterCtrl1, 144.0) << "the editor writes with the favourite";
    }
}

// Opening on a text whose fonts are not installed names them once, bytes above 127 blanked;
// substitution gives the text the default font.
TEST_F(TextDialogTest, MissingFontsAreNamedAndSubstituted) {
    Object* textObject = objects->MakeTextObjects("Ab", kFont, 72.0);
    ASSERT_NE(textObject, nullptr);
    TextBlock* block = TextBlock::GetTextBlockOfObject(textObject);
    ASSERT_NE(block, nullptr);
    ASSERT_FALSE(block->fonts.empty());
    // Gives the block a font name that no catalogue is expected to hold, with one byte above 127
    // to exercise the blanking in the notice.
    std::snprintf(block->fonts[0]->name, sizeof block->fonts[0]->name, "Gone\xE9 Face");
    // A block can have a separate editor block holding the text as typed. The attribute names are
    // changed there when it exists, otherwise in the block itself, so the dialog opens on the
    // missing font.
    TextBlock* typed = block->EditorBlock() != nullptr ? block->EditorBlock() : block;
    for (int32_t i = 0; i < typed->AttrCount(); ++i)
        std::snprintf(typed->attrs[size_t(i)]->Name, sizeof typed->attrs[size_t(i)]->Name, "Gone\xE9 Face");
    HeadlessUIServices& ui = DefaultHeadlessUIServices();
    QueueTextDialogScript([](DravTextDialog& dialog) {
        // A default-constructed attribute carries the default font's name, which makes this check
        // independent of what that font is called.
        EXPECT_STREQ(dialog.CurrentAttr().Name, TextAttr().Name) << "the opened text's fonts are substituted";
        const TextBlock& text = *dialog.Editor().GetTextBlock();
        for (int32_t i = 0; i < text.AttrCount(); ++i) EXPECT_STREQ(text.attrs[size_t(i)]->Name, TextAttr().Name);
    });
    objects->EditTextOfObject(*textObject);
    int notices = 0;
    for (const HeadlessUIServices::Message& m : ui.Messages()) {
        const size_t at = m.text.find("Missing fonts: ");
        if (at == std::string::npos) continue;
        ++notices;
        // The label "Missing fonts: " is 15 characters long, so this is the rest of the message.
        // The byte 0xE9 has become a space, hence two spaces in a row, and nothing follows the
        // name, so it was listed once.
        EXPECT_EQ(m.text.substr(at + 15), "Gone  Face");
        // A reverse search limited to position 0 tests whether the message begins with this
        // sentence.
        EXPECT_EQ(m.text.rfind("This text uses fonts that are not available on this computer.", 0), 0u);
    }
    EXPECT_EQ(notices, 1);
}

// The road a person takes: the host opens the Set-Up Window, Object > Create 3D Text opens
// the dialog, the typed text comes back as letters on a track of the window's scene.
TEST_F(SetupWindowSession, CreateTextFromTheObjectMenu) {
    std::string built;
    bool onTrack = false;
    // Queued before DoDialog, which runs the window and, inside it, this script. The dialog script
    // is nested one level deeper and is taken when the menu command opens the dialog.
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        QueueTextDialogScript([](DravTextDialog& dialog) {
            TextDialogTest::Type("Hi");
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        // The command runs the whole dialog before it returns, so the selection read below is
        // already the new text.
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        // Drops a script that was not taken, in case the command opened no dialog.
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

// Until a text was made in the dialog, a new text starts in the font of the text the scene
// already has; afterwards in the font last used in the dialog.
TEST_F(SetupWindowSession, ANewTextStartsInTheScenesFontUntilTheDialogWasUsed) {
    std::string sceneFont;
    std::vector<std::string> started;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravTextManager& text = *GetApp()->GetTextManager();
        // Takes the font of the last character in the first block that has text; empty blocks are
        // passed over.
        for (int32_t i = 0; i < Scene().TextBlockCount() && sceneFont.empty(); ++i)
            if (const TextBlock* block = Scene().GetTextBlock(i); block->CharCount() > 0)
                sceneFont = block->CharAttr(block->CharCount() - 1)->Name;
        for (const char* lastUsed : {"", "DejaVu Serif"}) {
            text.SetLastFontUsed(lastUsed);
            QueueTextDialogScript([&](DravTextDialog& dialog) {
                started.push_back(dialog.CurrentAttr().Name);
                // Cancelling keeps the scene as it was, so the second pass starts from the same
                // texts as the first.
                dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
            });
            frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
            ClearTextDialogScripts();
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Without a font found in the scene, the comparison below would have nothing meaningful to
    // expect.
    ASSERT_FALSE(sceneFont.empty());
    // The order matters: the scene's font first, then the remembered font, which takes precedence
    // once it is set.
    EXPECT_EQ(started, (std::vector<std::string>{sceneFont, "DejaVu Serif"}));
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
        // Stops at the first object that is a letter of a text; the scene the session opens with
        // has to contain one.
        for (int32_t i = 0; i < Scene().ObjectCount() && letter == nullptr; ++i)
            if (TextBlock::IsTextCharObject(Scene().GetObject(i))) letter = Scene().GetObject(i);
        ASSERT_NE(letter, nullptr);
        // The target track and the track count are noted before the dialog opens, so the new text
        // can be compared with the state it found.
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
            // Joining an existing track must not flatten the new text: its first letter still has
            // the text object as parent.
            letterUnderText = first != nullptr && first->GetParent() == text;
        }
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // Guards the checks below, which would hold trivially if the script had not run: both counts
    // would be -1 and both track pointers null.
    ASSERT_NE(targetTrack, nullptr);
    EXPECT_EQ(tracksAfter, tracksBefore);
    EXPECT_EQ(newTextTrack, targetTrack);
    EXPECT_TRUE(letterUnderText) << "the letters stay under their text object";
}

}  // namespace
}  // namespace tolbtest
