/*
 * Drives spin buttons, caption-edits, picture buttons and drag controls with simulated mouse
 * input, and checks their state and what the top window hears. The controls are children of the
 * fixture's top, which records notices in order, so comparing the full list also shows that
 * nothing extra was sent. Notices pile up during a test: a step either clears them first or
 * compares the whole history. Target and Swatch are the two ends of a drag, and Target logs the
 * calls it gets and answers whether it accepts.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvScrollButton.h"

#include <string>

namespace tolbtest {
namespace {

using Buttons = ControlsTest;

// The button is 17 high, so y 2 and the middle row 8 step up while y 12 steps down. The last four
// constructor numbers are the plain steps up and down, then the Shift steps: 5 becomes 5 + 1 = 6,
// 5 - 1 = 4, or 5 + 10 = 15 with Shift.
TEST_F(Buttons, SpinButtonStepsItsField) {
    qvEditField field(qvRect(10, 10, 60, 27), top.get(), 80, true);
    qvScrollButton spin(qvRect(60, 10, 74, 27), top.get(), 10080, &field, 1, -1, 10, -10);
    PumpAll();
    struct Case {
        const char* text;
        int y;
        bool shift;
        const char* after;
        bool notifies;
    } cases[] = {
        {"5", 2, false, "6", true},        // upper half
        {"5", 8, false, "6", true},        // the middle line counts as the upper half
        {"5", 12, false, "4", true},       // lower half
        {"5", 2, true, "15", true},        // Shift step
        {"(12.5)", 2, false, "13.5", true},  // a value in parentheses becomes plain first
        {"mixed", 2, false, "mixed", false},  // a word ignores presses
    };
    for (const Case& c : cases) {
        field.SetText(c.text);
        top->notices.clear();
        SetKeyStateDown(VK_SHIFT, c.shift);
        Click(spin, 7, c.y);
        SetKeyStateDown(VK_SHIFT, false);
        EXPECT_EQ(field.GetText(), c.after) << c.text << " at " << c.y;
        if (c.notifies) {
            // The notices carry 80, the field's id, and not 10080, the spin button's own. Their
            // order counts, with 0 last.
            EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{80, -12345}, {80, 1}, {80, 0}})) << c.text;
        } else {
            EXPECT_TRUE(top->notices.empty()) << c.text;
        }
        EXPECT_FALSE(spin.IsUpPressed() || spin.IsDownPressed());
    }
}

// The position given is that of the field. The caption above it starts at 100 - 14 = 86; the one
// beside it starts 50 to the left, at 100 - 50 = 50, and 2 lower, at 202. The spin button follows
// the 40 wide field at 100 + 40 = 140.
TEST_F(Buttons, CaptionEditPlacesItsParts) {
    qvCapEd above(top.get(), 90, "Depth", true, 100, 100, 60, 2.5, 1, 10, 40, true);
    qvCapEd beside(top.get(), 91, "Size", false, 100, 200, 50, 7, 1, 10, 40, true);
    qvRect r;
    above.GetCaption()->GetFrame(r);
    EXPECT_EQ(r.top, 86);
    beside.GetCaption()->GetFrame(r);
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 202);
    above.GetSpinButton()->GetFrame(r);
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(above.GetField()->GetText(), "2.5");
    // MoveParts places the caption 18 above the field, at 100 - 18 = 82, where construction gave
    // 86 for the same position.
    above.MoveParts(100, 100);
    above.GetCaption()->GetFrame(r);
    EXPECT_EQ(r.top, 82);
    // The spin button reports with the caption-edit's id.
    PumpAll();
    Click(*beside.GetSpinButton(), 7, 2);
    EXPECT_EQ(beside.GetField()->GetText(), "8");
    EXPECT_EQ(top->notices.back(), (NotifyRecorder::Notice{91, 0}));
    // Disabling reaches all three parts.
    above.Disable();
    EXPECT_TRUE(above.GetField()->IsDisabled());
    EXPECT_TRUE(above.GetSpinButton()->IsDisabled());
}

TEST_F(Buttons, PictureButtonClicksAndToggles) {
    qvPictureButton button(qvRect(10, 10, 50, 40), top.get(), 81);
    PumpAll();
    Click(button, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
    // With the aux flag set, a click sends -12345 ahead of the usual 0. The first 0 in the
    // expected list is still the one from the click before.
    button.SetAuxFlag(true);
    Click(button, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, -12345, 0}));
    // Released outside: nothing.
    top->notices.clear();
    Press(button, 5, 5);
    MoveTo(button, 300, 300);
    Release(button, 300, 300);
    EXPECT_TRUE(top->notices.empty());
    // Notify on press: the notice goes out at the press and none at the release.
    button.SetAuxFlag(false);
    button.SetNotifyOnPress(true);
    // Press and Release leave the frozen clock as it is, unlike Click, so it is moved on by hand.
    // Otherwise this press could pair with the earlier one as a double click.
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    Press(button, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
    Release(button, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
    // Toggling.
    button.TogglePressed();
    EXPECT_TRUE(button.IsPressed());
    button.TogglePressed();
    EXPECT_FALSE(button.IsPressed());
    // A 20 x 20 picture in a 40 x 30 button is centred, moved by the offset.
    EXPECT_EQ(button.PicturePosition(20, 20).x, 10);
    // Down: (30 - 20) / 2 = 5, as (40 - 20) / 2 = 10 across. The offset of 3 below then gives 10 +
    // 3 = 13.
    EXPECT_EQ(button.PicturePosition(20, 20).y, 5);
    qvPictureButton shifted(qvRect(10, 50, 50, 80), top.get(), 82, 0, 3, 0);
    EXPECT_EQ(shifted.PicturePosition(20, 20).x, 13);
}

// A slot of -1 means that no picture is set at all. A state without a picture of its own falls
// back to the normal one, and once a disabled picture exists it is chosen even though Press came
// before.
TEST_F(Buttons, PictureChoiceFollowsTheState) {
    qvPictureButton button(qvRect(10, 10, 50, 40), top.get(), 83);
    EXPECT_EQ(button.StatePictureSlot(), -1);
    button.SetNormalPicture(1080);
    // Only a normal picture: it shows in every state, also disabled.
    EXPECT_EQ(button.StatePictureSlot(), qvPictureButton::kNormal);
    button.Disable();
    EXPECT_EQ(button.StatePictureSlot(), qvPictureButton::kNormal);
    button.Enable();
    button.SetPressedPicture(1081);
    button.Press();
    EXPECT_EQ(button.StatePictureSlot(), qvPictureButton::kPressed);
    button.SetDisabledPicture(1082);
    button.Disable();
    EXPECT_EQ(button.StatePictureSlot(), qvPictureButton::kDisabled);
}

// The notice goes out even when the mouse button is let go far outside, and the release leaves the
// state at 0. AdvanceState runs 0, 1, 2, 0, but keeps a state outside that cycle, such as 7.
TEST_F(Buttons, TriPictureButtonReportsAnyReleaseAndCyclesItsState) {
    qvTriPictureButton button(qvRect(10, 10, 30, 30), top.get(), 85);
    PumpAll();
    Press(button, 5, 5);
    MoveTo(button, 300, 300);
    Release(button, 300, 300);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
    EXPECT_EQ(button.GetState(), 0);
    std::vector<int32_t> states;
    for (int i = 0; i < 4; ++i) {
        button.AdvanceState();
        states.push_back(button.GetState());
    }
    EXPECT_EQ(states, (std::vector<int32_t>{1, 2, 0, 1}));
    button.SetState(7);
    button.AdvanceState();
    EXPECT_EQ(button.GetState(), 7);
    button.SetNormalPicture(1087);
    EXPECT_EQ(button.StatePicture(), button.NormalPicture());  // state 7 falls back to normal
}

// A drop target that accepts what it is given and logs the calls.
struct Target : qvControl {
    Target(qvWindow* parent, const qvRect& frame, bool accepts)
        : qvControl(frame, parent, "target", 0), accepts(accepts) {
        // Runs in the constructor body, when accepts and calls are already built, so a call that
        // arrives during creation finds them ready.
        Create();
    }
    bool OnDragEnter(qvEvent&) override {
        calls.push_back("enter");
        return accepts;
    }
    bool OnDragLeave(qvEvent&) override {
        calls.push_back("leave");
        return false;
    }
    bool OnDragOver(qvEvent&) override {
        calls.push_back("over");
        // The kind is noted during the call, because the test looks at it after the drag has
        // ended; -1 stands for no source.
        sourceKind = CurrentDragSource() != nullptr ? CurrentDragSource()->GetDragKind() : -1;
        return false;
    }
    bool OnDrop(qvEvent&) override {
        calls.push_back("drop");
        return false;
    }
    bool accepts;
    int32_t sourceKind = -1;
    std::vector<std::string> calls;
};

struct Swatch : qvDragCtl {
    Swatch(qvWindow* parent, int32_t kind, const qvRect& frame = qvRect(10, 10, 40, 30))
        : qvDragCtl(frame, parent, "swatch", 84, kind) {
        Create();
    }
};

// Path points are local to the swatch at (10, 10). So (100, 15) is (110, 25) in the top window,
// inside A, and (200, 15) is (210, 25), inside B, while (60, 10) lies over neither.
TEST_F(Buttons, DragsDropOnAcceptingTargets) {
    Swatch swatch(top.get(), 7);
    Target a(top.get(), qvRect(100, 10, 150, 60), true);
    Target b(top.get(), qvRect(200, 10, 250, 60), false);
    PumpAll();
    // A press and release at one point is a click, no target call.
    Click(swatch, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));
    EXPECT_TRUE(a.calls.empty());
    // Dragging onto A and releasing there drops.
    top->notices.clear();
    Drag(swatch, {{5, 5}, {60, 10}, {100, 15}});
    EXPECT_EQ(a.calls, (std::vector<std::string>{"enter", "over", "drop"}));
    EXPECT_EQ(a.sourceKind, 7);
    EXPECT_TRUE(top->notices.empty());
    // From A to refusing B: A hears leave, B enter and nothing more; nothing is dropped.
    a.calls.clear();
    Drag(swatch, {{5, 5}, {100, 15}, {200, 15}});
    EXPECT_EQ(a.calls, (std::vector<std::string>{"enter", "over", "leave"}));
    EXPECT_EQ(b.calls, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(CurrentDragData, nullptr);
}

TEST_F(Buttons, ShortDragsAreClicksAndKindZeroNeverDrags) {
    Swatch swatch(top.get(), 7);
    Target a(top.get(), qvRect(10, 10, 40, 30), true);  // under the swatch itself
    PumpAll();
    // The pointer travels 4 pixels each way, too short for a drop. Just the drop is ruled out
    // here; enter or over calls would still pass.
    Drag(swatch, {{5, 5}, {7, 7}, {9, 9}});
    EXPECT_TRUE(std::find(a.calls.begin(), a.calls.end(), "drop") == a.calls.end()) << ::testing::PrintToString(a.calls);
    Swatch plain(top.get(), 0, qvRect(10, 100, 40, 120));
    Target far(top.get(), qvRect(300, 300, 350, 350), true);
    PumpAll();
    Drag(plain, {{5, 5}, {300, 300}});
    EXPECT_TRUE(far.calls.empty());
}

}  // namespace
}  // namespace tolbtest
