/*
 * Opens, closes, resizes and fills collapsible panes, then reads back their frames and the notices
 * that reach the owner. A pane has two heights, closed and open, and moves between them by its
 * button or by calls. Controls are made through the pane's own factories, and their notices either
 * pass up to the owner or stop at the pane, depending on whether it is boxed.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvDirection.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvTransform.h"
#include "toolkit/controls/qvTwirlyPane.h"

namespace tolbtest {
namespace {

using TwirlyPanes = ControlsTest;

// Frames are relative to the parent window, which is why a pane's contents start at 5, 15 although
// the pane itself sits at 10, 10.
qvRect FrameOf(const qvWindow& window) {
    qvRect r;
    window.GetFrame(r);
    return r;
}

TEST_F(TwirlyPanes, HeaderPaneOpensAndClosesByItsButton) {
    // The rectangle passed in gives the open size: the pane starts 15 pixels high and grows to the
    // 120 of this rectangle when opened.
    qvTwirlyPane pane(qvRect(10, 10, 210, 130), top.get(), 120, "Bevel", false, false, 0);
    pane.Show();
    PumpAll();
    EXPECT_EQ(FrameOf(pane).GetHeight(), 15);
    EXPECT_EQ(FrameOf(pane).GetWidth(), 200);
    const qvRect contents = FrameOf(*pane.Contents());
    EXPECT_EQ(contents.left, 5);
    EXPECT_EQ(contents.top, 15);
    // The contents are inset by 5 on both sides, 200 - 10 = 190. Their height is already that of
    // the open pane: 120 less the 15-pixel header and one more pixel, 104.
    EXPECT_EQ(contents.GetWidth(), 190);
    EXPECT_EQ(contents.GetHeight(), 104);
    EXPECT_FALSE(pane.IsExpanded());
    Click(*pane.TwirlButton(), 5, 5);
    EXPECT_TRUE(pane.IsExpanded());
    EXPECT_EQ(FrameOf(pane).GetHeight(), 120);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{120, 0}}));
    Click(*pane.TwirlButton(), 5, 5);
    EXPECT_FALSE(pane.IsExpanded());
    EXPECT_EQ(FrameOf(pane).GetHeight(), 15);
    // Closing notifies as opening does, one notice for each click.
    EXPECT_EQ(top->notices.size(), 2u);
    // Stacking: SetTop moves the pane, open or closed.
    pane.SetTop(50);
    EXPECT_EQ(FrameOf(pane).top, 50);
    EXPECT_EQ(FrameOf(pane).GetHeight(), 15);
}

TEST_F(TwirlyPanes, BoxedPaneAndHeights) {
    qvTwirlyPane box(qvRect(10, 150, 210, 250), top.get(), 121, "", false, true, 20);
    box.Show();
    PumpAll();
    // The last constructor argument, 20, is the closed height here, in place of the 15 of a pane
    // with a header.
    EXPECT_EQ(FrameOf(box).GetHeight(), 20);
    EXPECT_EQ(FrameOf(*box.TwirlButton()).left, 1);
    EXPECT_EQ(FrameOf(*box.TwirlButton()).top, 3);
    // Unlike those of the header pane, the contents of a closed box follow its closed height: 20
    // less one pixel above and below.
    EXPECT_EQ(FrameOf(*box.Contents()).GetHeight(), 18);
    box.Expand(false);
    EXPECT_EQ(FrameOf(box).GetHeight(), 100);
    // Once an open height is set, SetFrame no longer changes it: frames 120 and then 150 pixels
    // high both leave it at 80, whether the pane is open or closed.
    box.SetOpenHeight(80);
    box.SetFrame(qvRect(10, 150, 210, 270));
    EXPECT_EQ(box.OpenFrame().GetHeight(), 80);
    box.TwirlButton()->Release();
    box.Collapse(false);
    box.SetFrame(qvRect(10, 150, 210, 300));
    EXPECT_EQ(box.OpenFrame().GetHeight(), 80);
}

TEST_F(TwirlyPanes, AddedControlsReportThroughThePane) {
    qvTwirlyPane pane(qvRect(10, 10, 310, 200), top.get(), 122, "Sides", true, false, 0);
    pane.Show();
    qvEditField* field = pane.AddEditField(10, 10, 7, "12", 0);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(FrameOf(*field).GetWidth(), 33);
    qvButton* wide = pane.AddButton(10, 40, 8, "Reset", true);
    EXPECT_EQ(FrameOf(*wide).GetWidth(), 135);
    qvCheckbox* box = pane.AddCheckbox(10, 70, 9, "Cap", true);
    EXPECT_TRUE(box->IsChecked());
    EXPECT_EQ(pane.FindChild(8), wide);
    EXPECT_EQ(pane.FindChild(7), field);  // by its notification id
    EXPECT_EQ(pane.FindChild(99), nullptr);
    PumpAll();
    Click(*wide, 5, 5);
    // The button's notice arrives under its own id, 8, not under the pane's 122.
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{8, 0}}));
    // A boxed pane keeps its controls' notices.
    qvTwirlyPane boxed(qvRect(320, 10, 620, 200), top.get(), 123, "", true, true, 20);
    boxed.Show();
    qvButton* inner = boxed.AddButton(20, 40, 10, "Inner", false);
    PumpAll();
    top->notices.clear();
    Click(*inner, 5, 5);
    EXPECT_TRUE(top->notices.empty());
}

// The factories take a position and at most a width for transforms and knobs; the height comes
// from the control. A transform is 85 high in its flat form and 105 in its full form, and a knob
// is 135 by 40 with no size given.
TEST_F(TwirlyPanes, PictureFrameTransformAndKnobFactories) {
    qvTwirlyPane pane(qvRect(10, 10, 410, 330), top.get(), 124, "Placement", true, false, 0);
    pane.Show();
    qvPictureFrame* frame = pane.AddPictureFrame(10, 10, 40, 30, 40);
    qvTransform* flat = pane.AddTransform(10, 50, 320, 41, false, true);
    qvTransform* full = pane.AddTransform(10, 140, 390, 42, true, false);
    qvDirectionKnob* knob = pane.AddDirectionKnob(60, 10, 43, "Angle", 30.0, 90.0, true);
    ASSERT_NE(frame, nullptr);
    ASSERT_NE(flat, nullptr);
    ASSERT_NE(full, nullptr);
    ASSERT_NE(knob, nullptr);
    struct Case {
        qvWindow* control;
        int32_t width;
        int32_t height;
    } cases[] = {{frame, 40, 30}, {flat, 320, 85}, {full, 390, 105}, {knob, 135, 40}};
    for (const Case& c : cases) {
        EXPECT_EQ(FrameOf(*c.control).GetWidth(), c.width) << c.control->GetTypeName();
        EXPECT_EQ(FrameOf(*c.control).GetHeight(), c.height) << c.control->GetTypeName();
        // Each control must also be found by the id it was created with, since that is how an
        // owner reaches it later.
        EXPECT_EQ(pane.FindChild(c.control->GetId()), c.control);
    }
    EXPECT_TRUE(knob->IsArcMode());
    EXPECT_EQ(knob->GetAngle(), 30.0);
    EXPECT_EQ(knob->GetSecondAngle(), 90.0);
    EXPECT_TRUE(flat->IsTwoDimensional());
    EXPECT_FALSE(full->IsTwoDimensional());
    PumpAll();
    top->notices.clear();
    Click(*frame, 5, 5);
    // The frame's "selected" notice (value 2) is not taken for a Tab: it reaches the owner.
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{40, 1}, {40, 2}}));
    EXPECT_TRUE(frame->IsSelected());
}

}  // namespace
}  // namespace tolbtest
