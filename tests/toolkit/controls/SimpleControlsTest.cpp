/*
 * Covers the small controls: button, checkbox and radio button, divider, caption and an empty
 * placeholder. The interactive ones are pressed and released at points relative to themselves, and
 * the parent's recorded notices, pairs of control id and value, show what they reported. The
 * others are checked through their getters for derived colours, rectangles and font kinds.
 * Recorded notices add up over a test, so they are cleared between steps that are compared
 * separately.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvButton.h"
#include "toolkit/controls/qvCaption.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvDivider.h"
#include "foundation/qvColor.h"

#include <string>

namespace tolbtest {
namespace {

using SimpleControls = ControlsTest;

TEST_F(SimpleControls, ButtonClicksAndDoubleClicksReportClicks) {
    qvButton button(qvRect(10, 10, 90, 30), top.get(), "Apply", 3);
    PumpAll();
    Click(button, 5, 5);
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{3, 0}}));
    // A release outside the button is no click.
    top->notices.clear();
    // The press lands inside the 80 by 20 button and the release far outside, so the place of the
    // release decides whether this is a click.
    Press(button, 5, 5);
    MoveTo(button, 200, 200);
    Release(button, 200, 200);
    EXPECT_TRUE(top->notices.empty());
    // A disabled button reports nothing.
    button.Disable();
    Click(button, 5, 5);
    EXPECT_TRUE(top->notices.empty());
}

// Each channel is scaled by three quarters: 0x8000 becomes 0x6000. A button built without a face
// colour has no pressed colour either, and the getter returns null.
TEST_F(SimpleControls, ButtonPressedFaceIsThreeQuartersOfTheFace) {
    const qvColor face(0x8000, 0x8000, 0x8000, qvColor::kModelRGB);
    qvButton coloured(qvRect(0, 0, 60, 20), top.get(), "A", 1, false, &face);
    ASSERT_NE(coloured.GetPressedFaceColor(), nullptr);
    EXPECT_EQ(coloured.GetPressedFaceColor()->GetRed(), 0x6000);
    qvButton plain(qvRect(0, 30, 60, 50), top.get(), "B", 2);
    EXPECT_EQ(plain.GetPressedFaceColor(), nullptr);
    plain.SetLabel("Renamed");
    EXPECT_STREQ(plain.GetTitle(), "Renamed");
}

TEST_F(SimpleControls, CheckboxTogglesAndReportsBeforeAndAfter) {
    qvCheckbox box(qvRect(10, 10, 150, 30), top.get(), "Show grid", 7);
    PumpAll();
    EXPECT_EQ(box.GetBox().top, 4);
    EXPECT_EQ(box.GetBox().bottom, 17);
    Click(box, 6, 10);
    EXPECT_TRUE(box.IsChecked());
    // Both notices belong to a completed click. The abandoned press below sends neither, so -12345
    // is not sent on the press as it is by the sliders.
    EXPECT_EQ(top->notices, (std::vector<NotifyRecorder::Notice>{{7, -12345}, {7, 0}}));
    // Releasing outside changes nothing and sends nothing.
    top->notices.clear();
    Press(box, 6, 10);
    MoveTo(box, 300, 300);
    Release(box, 300, 300);
    EXPECT_TRUE(box.IsChecked());
    EXPECT_TRUE(top->notices.empty());
    // Check and Uncheck notify nothing.
    box.Uncheck();
    EXPECT_FALSE(box.IsChecked());
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(SimpleControls, CheckedRadioButtonStaysCheckedAndSilent) {
    qvCheckbox radio(qvRect(10, 40, 150, 60), top.get(), "Perspective", 8, true, true);
    // Checked from code before the click, so the click meets a button that is already on; it must
    // neither turn it off nor notify.
    radio.Check();
    PumpAll();
    Click(radio, 6, 10);
    EXPECT_TRUE(radio.IsChecked());
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(SimpleControls, CheckboxBoxOnTheRightAndLongLabels) {
    // The last argument puts the box on the right: it is 13 pixels wide, so it starts at 100 - 13
    // = 87, and the label ends 2 pixels before it.
    qvCheckbox box(qvRect(0, 0, 100, 20), top.get(), "", 1, false);
    EXPECT_EQ(box.GetBox().left, 87);
    EXPECT_EQ(box.GetLabelRect().right, 85);
    // A label of any length is kept whole.
    const std::string longLabel(400, 'x');
    box.SetLabel(longLabel.c_str());
    EXPECT_EQ(std::string(box.GetLabel()), longLabel);
    // The constructor takes its label by a separate route from SetLabel, so the long text is tried
    // there too.
    qvCheckbox built(qvRect(0, 30, 100, 50), top.get(), longLabel.c_str(), 2);
    EXPECT_EQ(std::string(built.GetLabel()).size(), 400u);
}

// The second shade is two thirds of the colour when darker and one and a half times when lighter:
// 0x6666 gives 0x4444 or 0x9999.
TEST_F(SimpleControls, DividerShadesAndCaptionFontKinds) {
    const qvColor grey(0x6666, 0x6666, 0x6666, qvColor::kModelRGB);
    struct Case {
        bool darker;
        uint16_t second;
    } cases[] = {{true, 0x4444}, {false, 0x9999}};
    for (const Case& c : cases) {
        qvDivider divider(qvRect(0, 0, 40, 2), top.get(), grey, c.darker);
        EXPECT_EQ(divider.GetSecondColor()->GetRed(), c.second) << c.darker;
    }
    // A light colour is held at full scale.
    const qvColor light(0xF000, 0x2000, 0x0000, qvColor::kModelRGB);
    // Channels are limited one by one: 0xF000 * 1.5 exceeds 16 bits and is held at 0xFFFF, while
    // 0x2000 still becomes 0x3000.
    qvDivider bright(qvRect(0, 0, 40, 2), top.get(), light, false);
    EXPECT_EQ(bright.GetSecondColor()->GetRed(), 0xFFFF);
    EXPECT_EQ(bright.GetSecondColor()->GetGreen(), 0x3000);

    qvCaption caption(qvRect(0, 0, 80, 14), top.get(), "Depth", 1);
    // The getter returns one more than the kind passed in, so 1 reads as 2 and 2 as 3. The
    // rejected 3 would have read as 4.
    EXPECT_EQ(caption.GetFontKind(), 2);
    caption.SetFontKind(2);
    EXPECT_EQ(caption.GetFontKind(), 3);
    caption.SetFontKind(3);  // not a caption kind
    EXPECT_EQ(caption.GetFontKind(), 3);
}

TEST_F(SimpleControls, EmptyPlaceholderHandsTheMouseToItsParent) {
    // A parent that records the position of each press it is handed, so the test can check the
    // coordinates as well as the delivery.
    struct Holder : qvControl {
        Holder(qvWindow* parent) : qvControl(qvRect(20, 20, 220, 120), parent, "holder", 5) { Create(); }
        bool OnMouseDown(qvEvent& e) override {
            presses.push_back(e.position);
            return false;
        }
        std::vector<qvPoint> presses;
    } holder(top.get());
    // Declared after its parent and so destroyed before it. Its corner is at (30, 40) within the
    // holder, so a click at (2, 3) must arrive there as (32, 43).
    qvEmpty empty(qvRect(30, 40, 80, 60), &holder);
    PumpAll();
    Click(empty, 2, 3);
    ASSERT_EQ(holder.presses.size(), 1u);
    EXPECT_EQ(holder.presses[0].x, 32);
    EXPECT_EQ(holder.presses[0].y, 43);
}

}  // namespace
}  // namespace tolbtest
