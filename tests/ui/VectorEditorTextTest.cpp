// The vector editor's Text tool through the view's window, with the text dialog answered
// by a script: a click makes 3D text there (sub-tool 62) or adds the typed letters as
// selected outlines of the one selected vector object (63); a click on an outline selects
// its object instead; without exactly one selected object the tool says why.

#include "VectorEditorFixture.h"

#include "ui/views/DravSceneViewVector.h"

#include "app/DravSceneManager.h"
#include "extrude/ObjectX.h"
#include "geometry2d/CompositeCurve2.h"
#include "geometry2d/Curve2.h"
#include "geometry2d/InputProfile2.h"
#include "managers/DravObjectManager.h"
#include "objects/Profile.h"
#include "text/TextBlock.h"
#include "ui/SetupWindowHooksImpl.h"
#include "ui/controls/DravFontPane.h"
#include "ui/controls/DravTextEdit.h"
#include "ui/dialogs/DravTextDialog.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowInput.h"

#include <memory>
#include <string>
#include <vector>

using namespace viewtest;

namespace {

using V = DravSceneViewVector;

// Tests queue the dialog's answer with QueueTyping first and then click, because the click runs
// the modal dialog to its end before returning. dialogRuns then tells whether the dialog opened at
// all.
class VectorEditorText : public VectorEditorFixture {
protected:
    void SetUp() override {
        VectorEditorFixture::SetUp();
        app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
        ClearTextDialogScripts();
    }
    // Some tests expect no dialog and leave their script unrun. A script holds a pointer to this
    // fixture, so the queue is emptied before the fixture goes away.
    void TearDown() override {
        ClearTextDialogScripts();
        VectorEditorFixture::TearDown();
    }
    // A click whose modal dialog runs its script: the clock runs (a frozen one never lets
    // the dialog's script timer fire).
    void ClickWithDialog(int x, int y) {
        // Callers pass view pixels, while the simulated mouse works in screen pixels, so the
        // view's own screen position is added to every event.
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        // Messages and beeps read after the click are counted from here, so what an earlier click
        // left does not add to them.
        DefaultHeadlessUIServices().Reset();
        SimulateMouse(MouseAction::Move, sx + x, sy + y);
        SimulateMouse(MouseAction::LeftDown, sx + x, sy + y);
        // The press is handled before the release is sent; the tool can act on each of them
        // separately.
        Pump();
        SimulateMouse(MouseAction::LeftUp, sx + x, sy + y);
        Pump();
    }
    // The dialog's answer: the text typed in a 20-point DejaVu Sans, then OK.
    void QueueTyping(const char* text) {
        // The count restarts with every queued script, so a test that queues several reads the
        // runs of the last one alone.
        dialogRuns = 0;
        // The script runs later, inside the dialog, and keeps only the pointer to the text. The
        // characters must live until then, as the string literals passed by the tests do.
        QueueTextDialogScript([this, text](DravTextDialog& dialog) {
            ++dialogRuns;
            for (const char* k = text; *k != '\0'; ++k) {
                const bool upper = *k >= 'A' && *k <= 'Z';
                if (upper) SetKeyStateDown(VK_SHIFT, true);
                // A key stroke carries a virtual key code, which for a letter is its capital's
                // ASCII code; Shift alone makes the case. For "Hi", H goes out as 'H' with Shift
                // down, and i as 'i' - 'a' + 'A' = 'I' without it. Other characters pass
                // unchanged, which suits digits and spaces but not punctuation.
                SimulateKeyStroke(*k >= 'a' && *k <= 'z' ? *k - 'a' + 'A' : *k);
                // The stroke has to be processed while Shift is still down, or a capital could
                // arrive as a small letter.
                Pump();
                if (upper) SetKeyStateDown(VK_SHIFT, false);
            }
            dialog.Editor().SelectAll();
            dialog.FontPane().FindRow("DejaVu Sans", false, true);
            Pump();
            dialog.ValueField(DravTextDialog::kSizeFieldId).SetText("20");
            // The field's text was set from code, not typed, so the script itself hands the dialog
            // the command that names the size field.
            qvEvent notice;
            notice.kind = qvEvent::kCommand;
            notice.id = DravTextDialog::kSizeFieldId;
            dialog.HandleEvent(notice);
            // OK is posted, not handled on the spot, and the Pump after it delivers it while the
            // script is still running.
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
            Pump();
        });
    }
    InputProfile2& Outlines(ObjectX& object) { return *object.ShapeProfile()->Outline(); }
    int dialogRuns = 0;
};

TEST_F(VectorEditorText, OutlineSubToolAddsTheLettersToTheSelectedObject) {
    DrawSquare();
    ObjectX* object = view->EditedObject();
    ASSERT_NE(object, nullptr);
    // The old count also serves as a dividing index: outlines below it were there before the
    // click, those from it on are the letters.
    const int32_t before = Outlines(*object).outlines.Count();
    view->SetEditorTool(V::kToolText, V::kSubToolTextOutline);
    QueueTyping("IO");
    // Scene x is the pixel's x less 150, and scene y is 100 less the pixel's y, since y grows
    // upwards in the scene: 270 - 150 = 120 and 100 - 180 = -80.
    ClickWithDialog(270, 180);  // scene (120, -80), away from the square and its box
    EXPECT_EQ(dialogRuns, 1);

    const InputProfile2& outlines = Outlines(*object);
    ASSERT_GE(outlines.outlines.Count(), before + 3) << "I, and O with its hole";
    EXPECT_EQ(Scene().GetFirstSelected(), object) << "the object is still the selection";
    EXPECT_EQ(Scene().SelectionCount(), 1);
    EXPECT_EQ(view->EditedObject(), object);
    Bounds letters;
    for (int32_t i = 0; i < outlines.outlines.Count(); ++i) {
        const CompositeCurve2& outline = outlines.outlines[i];
        const bool added = i >= before;
        // Checked in both directions: the new letters must be selected and the older outlines must
        // not be.
        EXPECT_EQ(outline.selected != 0, added) << i;
        if (!added) continue;
        for (const Curve2& curve : outline.curves)
            for (int32_t k = 0; k < curve.PointCount(); ++k) EXPECT_NE(curve.PointAt(k).selected, 0) << i;
        const Bounds b = BoundsOf(outline);
        letters.minX = std::min(letters.minX, b.minX), letters.maxX = std::max(letters.maxX, b.maxX);
        letters.minY = std::min(letters.minY, b.minY), letters.maxY = std::max(letters.maxY, b.maxY);
    }
    // 20-point letters laid out from the click.
    EXPECT_NEAR(letters.minX, 120.0, 10.0);
    // The limits are loose because the exact extents depend on the font: the letters must be over
    // 10 units wide and end before x = 180, with their middle between y = -110 and -50.
    EXPECT_GT(letters.maxX - letters.minX, 10.0);
    EXPECT_LT(letters.maxX, 120.0 + 60.0);
    EXPECT_NEAR((letters.minY + letters.maxY) / 2, -80.0, 30.0);
    EXPECT_EQ(Scene().TextBlockCount(), 0) << "no text object stays behind";
    EXPECT_TRUE(view->BoxShown());
}

TEST_F(VectorEditorText, BlockSubToolMakesTextObjectsWithNothingSelected) {
    view->DeselectAll();
    // The outlines selected in the view and the objects selected in the scene are separate
    // selections, so both are emptied.
    Scene().ClearSelection(true);
    view->SetEditorTool(V::kToolText, V::kSubToolTextBlock);
    QueueTyping("Hi");
    ClickWithDialog(250, 50);  // scene (100, 50)
    EXPECT_EQ(dialogRuns, 1);
    TextBlock* block = nullptr;
    // Blocks without an editor text are passed over; if several have one, the last is taken.
    for (int32_t i = 0; i < Scene().TextBlockCount(); ++i)
        if (auto* b = dynamic_cast<TextBlock*>(Scene().MemberAt(kKindTextBlock, i)); b != nullptr && b->HasEditorTextBlock())
            block = b;
    ASSERT_NE(block, nullptr) << "a new text";
    EXPECT_EQ(block->CharCount(), 2);
    PointerArray letters;
    app->GetObjectManager()->CollectIndexedCharObjects(*block, letters);
    ASSERT_EQ(letters.Count(), 2);
    const BoundingBox box = static_cast<ObjectX*>(letters[0])->WorldBoundingBox(DAGNode::kModePreview);
    EXPECT_NEAR(box.minX, 100.0, 12.0) << "the first letter starts at the click";
    EXPECT_NEAR((box.minY + box.maxY) / 2, 50.0, 30.0);
}

// A double click at the object level with a letter of a text block first in the selection
// opens the block's text again; at the path level, or with no letter selected, it opens
// nothing.
TEST_F(VectorEditorText, DoubleClickOnASelectedLetterEditsItsText) {
    view->DeselectAll();
    view->SetEditorTool(V::kToolText, V::kSubToolTextBlock);
    QueueTyping("Hi");
    ClickWithDialog(250, 50);
    ASSERT_EQ(dialogRuns, 1);
    TextBlock* block = nullptr;
    for (int32_t i = 0; i < Scene().TextBlockCount(); ++i)
        if (auto* b = dynamic_cast<TextBlock*>(Scene().MemberAt(kKindTextBlock, i)); b != nullptr && b->HasEditorTextBlock())
            block = b;
    ASSERT_NE(block, nullptr);
    PointerArray letters;
    app->GetObjectManager()->CollectIndexedCharObjects(*block, letters);
    ASSERT_EQ(letters.Count(), 2);
    struct Case {
        const char* name;
        int32_t subTool;
        bool letterSelected;
        int runs;
    };
    // The first case meets both conditions, and each of the others takes one away, so a failure
    // shows which condition was ignored.
    const Case cases[] = {{"object level, letter selected", V::kSubToolObjectSelect, true, 1},
                          {"path level", V::kSubToolPathSelect, true, 0},
                          {"nothing selected", V::kSubToolObjectSelect, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->SetEditorTool(V::kToolArrow, c.subTool);
        Scene().ClearSelection(false);
        // The second letter is used, which shows that the selected letter need not be the first of
        // its text.
        if (c.letterSelected) Scene().AddToSelection(static_cast<SceneMember*>(letters[1]), false, false, false);
        QueueTyping("Ho");
        DefaultHeadlessUIServices().Reset();  // the dialog's script runs on a running clock
        qvEvent event;
        // This is scene (-130, -90), far from the text near (100, 50): the selection decides what
        // opens, not what lies under the pointer.
        event.position = qvPoint(20, 190);
        view->OnDoubleClick(event);
        EXPECT_EQ(dialogRuns, c.runs);
        // A script that no dialog used would otherwise still be queued in the next case.
        ClearTextDialogScripts();
    }
}

TEST_F(VectorEditorText, ClickOnAnOutlineSelectsItsObject) {
    DrawSquare();
    ShowDrawnObjects();
    ObjectX* object = view->EditedObject();
    Click(*view, 280, 190);  // Path Selection on empty space: no outline selected
    ASSERT_TRUE(view->SelectedOutlines().empty());
    const int32_t before = Outlines(*object).outlines.Count();
    view->SetEditorTool(V::kToolText, V::kSubToolTextOutline);
    // Queued although no dialog is expected: should one open, the script closes it and the count
    // reports it, instead of the test waiting in a modal loop.
    QueueTyping("X");
    ClickWithDialog(100, 100);  // on the square's left edge
    EXPECT_EQ(dialogRuns, 0) << "no text dialog";
    EXPECT_EQ(Outlines(*object).outlines.Count(), before);
    EXPECT_EQ(view->SelectedOutlines().size(), size_t(before)) << "every outline of the object";
    EXPECT_TRUE(view->BoxShown());
}

TEST_F(VectorEditorText, WithoutExactlyOneSelectedObjectTheToolSaysWhy) {
    struct Case {
        const char* name;
        int objects;     // vector objects drawn
        int selected;    // of them selected in the scene
        int32_t subTool;
        const char* message;  // null: none
        int beeps;
    };
    // The case without objects has to stay first, because the loop does not remove what earlier
    // cases drew.
    const Case cases[] = {
        // The press beeps; the release still says why nothing happens.
        {"view without objects", 0, 0, V::kSubToolTextOutline,
         "\rNo editable objects are selected. Select an object and try again.", 1},
        {"none selected", 1, 0, V::kSubToolTextOutline,
         "\rNo editable objects are selected. Select an object and try again.", 0},
        {"two selected", 2, 2, V::kSubToolTextOutline,
         "\rToo many objects are selected. Select a single object and try again.", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view->DeselectAll();
        std::vector<ObjectX*> drawn;
        for (int i = 0; i < c.objects; ++i) {
            // Triangles 40 pixels wide at a step of 60 leave a gap of 20: the first spans x 20 to
            // 60, the second 80 to 120.
            const int x = 20 + 60 * i;
            DrawWithPen({{x, 20}, {x + 40, 20}, {x + 40, 40}, {x, 20}});
            // The edited object is read right after each drawing, while it is still the one just
            // drawn.
            drawn.push_back(view->EditedObject());
        }
        ShowDrawnObjects();
        view->SetEditorTool(V::kToolArrow, V::kSubToolPathSelect);
        Click(*view, 280, 190);  // on empty space: no outline selected
        Scene().ClearSelection(true);
        for (int i = 0; i < c.selected; ++i) Scene().AddToSelection(drawn[size_t(i)], true, false, false);
        view->SetEditorTool(V::kToolText, c.subTool);
        const int32_t outlinesBefore = drawn.empty() ? 0 : Outlines(*drawn[0]).outlines.Count();
        // Alerts are let through for this one click so that the message can be recorded. They are
        // suppressed again before the checks, since a failed ASSERT leaves the test at once.
        SetAlertsSuppressed(false);
        QueueTyping("Z");
        ClickWithDialog(250, 180);
        SetAlertsSuppressed(true);
        ClearTextDialogScripts();
        const auto& messages = DefaultHeadlessUIServices().Messages();
        if (c.message != nullptr) {
            ASSERT_EQ(messages.size(), 1u);
            EXPECT_EQ(messages[0].text, c.message);
            EXPECT_EQ(messages[0].caption, "Attention !");
        } else {
            EXPECT_TRUE(messages.empty());
        }
        EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), c.beeps);
        EXPECT_EQ(dialogRuns, 0) << "no text dialog";
        // The first case draws nothing, so it has no outlines to compare.
        if (!drawn.empty()) {
            EXPECT_EQ(Outlines(*drawn[0]).outlines.Count(), outlinesBefore);
        }
    }
}

}  // namespace
