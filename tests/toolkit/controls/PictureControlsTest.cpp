/*
 * Drives a selectable picture frame and a picture slider with mouse input, then compares the
 * control's state with the notices its parent window recorded. The recorded notices pile up in the
 * shared top window, so a test clears them before a step whose notices it wants to judge alone.
 * Mouse points are relative to the control, not to the window. The real-time setting lives outside
 * the sliders, so the fixture puts it back after a test.
 */
#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvPictureFrame.h"
#include "toolkit/controls/qvPictureSlider.h"
#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvSwitches.h"
#include "toolkit/qvPicture.h"

namespace tolbtest {
namespace {

class PictureControls : public ControlsTest {
protected:
    // Runs even when a test stops at a failed assertion, so a case that turned real-time notices
    // off cannot change what later tests hear.
    void TearDown() override {
        SetRealtimeSliders(true);
        ControlsTest::TearDown();
    }
};

TEST_F(PictureControls, FrameSelectsOnClickAndNotifiesAroundIt) {
    qvPictureFrame frame(qvRect(10, 10, 70, 60), top.get(), 31);
    PumpAll();
    ASSERT_NE(frame.Picture(), nullptr);
    EXPECT_EQ(frame.Picture()->GetWidth(), 60);
    EXPECT_EQ(frame.Picture()->GetHeight(), 50);
    EXPECT_EQ(frame.RingCount(), 1);
    top->notices.clear();
    Click(frame, 5, 5);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 2}));
    EXPECT_TRUE(frame.IsSelected());
    // A selected frame of width 1 draws three red rings.
    EXPECT_EQ(frame.RingCount(), 3);

    // A double click reports 0, then selects again.
    top->notices.clear();
    // The handler is called directly with a default event, so the result does not depend on
    // double-click timing or on a pointer position.
    qvEvent event;
    frame.OnDoubleClick(event);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, 1, 2}));

    // SetSelected notifies only when asked to.
    top->notices.clear();
    frame.SetSelected(false, false);
    EXPECT_FALSE(frame.IsSelected());
    EXPECT_TRUE(top->notices.empty());
    // A requested notice from code is a single 0, whereas a click sends 1 and 2.
    frame.SetSelected(true, true);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0}));

    // Not selectable: clicks and selection requests are ignored.
    frame.SetSelected(false, false);
    // The frame is deselected first; otherwise IsSelected() could be true from before and would
    // not show that the request was ignored.
    frame.SetSelectable(false);
    top->notices.clear();
    Click(frame, 5, 5);
    frame.SetSelected(true, true);
    EXPECT_FALSE(frame.IsSelected());
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(PictureControls, FrameKeepsItsOwnCopyOfThePicture) {
    qvPictureFrame frame(qvRect(10, 10, 40, 40), top.get(), 32);
    PumpAll();
    {
        // The inner scope destroys the source before the frame draws, so a frame that had only
        // kept the pointer would read a dead object.
        qvPicture source(12, 8, 24);
        source.FillRGB(1.0, 0.0, 0.0);
        frame.SetPicture(&source);
    }
    ASSERT_NE(frame.Picture(), nullptr);
    EXPECT_EQ(frame.Picture()->GetWidth(), 12);
    EXPECT_EQ(frame.Picture()->GetHeight(), 8);
    PumpAll();  // draws the copy after the source is gone
}

// Handle position is the track's left end plus the value's share of 99 pixels, with the fraction
// dropped: 50 gives 5 + 49.5, so 54, and 100 gives 104. Values outside the range are held at the
// track ends, so 500 stops at 105, one pixel past the position for 100.
TEST_F(PictureControls, SliderHandleGeometry) {
    qvPictureSlider slider(qvRect(10, 10, 120, 40), top.get(), 33, 0.0, 100.0, 0.0);
    PumpAll();
    EXPECT_EQ(slider.TrackLength(), 99);
    EXPECT_EQ(slider.TrackLeft(), 5);
    EXPECT_EQ(slider.TrackRight(), 105);
    struct Case {
        double value;
        int32_t handleX;
    } cases[] = {{0.0, 5}, {100.0, 104}, {50.0, 54}, {-20.0, 5}, {500.0, 105}};
    for (const Case& c : cases) {
        slider.SetValue(c.value);
        EXPECT_EQ(slider.HandleX(), c.handleX) << c.value;
        EXPECT_EQ(slider.HandleLeft(), c.handleX - 6);
        EXPECT_EQ(slider.HandleRight(), c.handleX + 6);
    }
    EXPECT_EQ(slider.HandleTip(), 5);
}

TEST_F(PictureControls, SliderEmptyRangeDoesNotDivideByZero) {
    qvPictureSlider slider(qvRect(10, 10, 120, 40), top.get(), 34, 7.0, 7.0, 7.0);
    // Only 8 pixels wide, less than the 11 that the 110-pixel slider above loses between its width
    // and its track length. The drag must still leave a value within 0 to 10.
    qvPictureSlider narrow(qvRect(10, 50, 18, 80), top.get(), 35, 0.0, 10.0, 5.0);
    PumpAll();
    EXPECT_EQ(slider.HandleX(), slider.TrackLeft());
    Drag(slider, {{50, 5}, {80, 5}});
    EXPECT_EQ(slider.GetValue(), 7.0);
    Drag(narrow, {{2, 5}, {6, 5}});
    EXPECT_GE(narrow.GetValue(), 0.0);
    EXPECT_LE(narrow.GetValue(), 10.0);
}

TEST_F(PictureControls, SliderDragsReportByTheRealTimeSetting) {
    struct Case {
        bool realtime;
        std::vector<int32_t> notices;
    } cases[] = {
        // Press beside the handle: the value jumps to the pointer, then follows the drag.
        {true, {-12345, 0, 0, 0}},
        {false, {-12345, 0}},
    };
    // Both cases make the same drag. With real-time notices, the jump and the two moves each give
    // a 0 after the -12345 of the press; without them the whole drag gives one 0.
    for (const Case& c : cases) {
        SetRealtimeSliders(c.realtime);
        qvPictureSlider slider(qvRect(10, 10, 120, 40), top.get(), 36, 0.0, 99.0, 0.0);
        PumpAll();
        top->notices.clear();
        // 200 lies beyond the 110-pixel control, so the value must stop at the maximum.
        Drag(slider, {{50, 5}, {60, 5}, {200, 5}});
        EXPECT_EQ(Values(), c.notices) << c.realtime;
        EXPECT_DOUBLE_EQ(slider.GetValue(), 99.0);
        EXPECT_FALSE(slider.IsDraggingHandle());
    }
}

TEST_F(PictureControls, SliderGrabbedHandleKeepsItsOffset) {
    // The range of 99 equals the track length, so one pixel is one unit and the expected values
    // can be read straight from the distances.
    qvPictureSlider slider(qvRect(10, 10, 120, 40), top.get(), 37, 0.0, 99.0, 50.0);
    PumpAll();
    const int32_t x = slider.HandleX();
    top->notices.clear();
    // Pressing on the handle (2 px right of its centre) and releasing without moving
    // changes nothing and reports only the press.
    Click(slider, x + 2, 5);
    EXPECT_DOUBLE_EQ(slider.GetValue(), 50.0);
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345}));
    // Moving it 10 px moves the value by 10 track pixels.
    top->notices.clear();
    // The grab point stays 2 pixels right of the centre, so the value goes from 50 to 60, not 62.
    Drag(slider, {{x + 2, 5}, {x + 12, 5}});
    EXPECT_DOUBLE_EQ(slider.GetValue(), 60.0);
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 0}));
}

TEST_F(PictureControls, SliderLimitsFollowTheRange) {
    qvPictureSlider slider(qvRect(10, 10, 120, 40), top.get(), 38, 0.0, 100.0, 10.0);
    PumpAll();
    slider.SetMinimum(20.0);
    EXPECT_EQ(slider.GetValue(), 20.0);
    EXPECT_EQ(slider.GetInitialValue(), 20.0);
    // A maximum below the minimum is accepted: the value follows it down to 15 and the range
    // becomes 15 - 20 = -5.
    slider.SetMaximum(15.0);
    EXPECT_EQ(slider.GetValue(), 15.0);
    EXPECT_EQ(slider.GetRange(), -5.0);
    // A disabled slider ignores the mouse.
    slider.SetMinimum(0.0);
    slider.SetMaximum(100.0);
    slider.SetValue(30.0);
    slider.Disable();
    top->notices.clear();
    Drag(slider, {{90, 5}, {100, 5}});
    EXPECT_EQ(slider.GetValue(), 30.0);
    EXPECT_TRUE(top->notices.empty());
}

}  // namespace
}  // namespace tolbtest
