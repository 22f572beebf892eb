#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvTimeline.h"
#include "toolkit/controls/qvWidthMarker.h"

#include <cstdint>

namespace tolbtest {
namespace {

using Timeline = ControlsTest;

// The ruler area of a 600-pixel ruler is 588 pixels wide (5 in on the left, 7 on the right).
std::unique_ptr<qvTimeline> MakeRuler(qvWindow* parent, qvTimelineSetup setup) {
    return std::make_unique<qvTimeline>("Time", qvRect(10, 10, 610, 40), parent, 10016, setup);
}

TEST_F(Timeline, TimeCodesAtCommonFrameRates) {
    struct Case {
        double fps;
        int32_t frame;
        bool forceHours;
        const char* text;
    } cases[] = {
        {30, 0, false, "00:00"},
        {30, 95, false, "03:05"},
        {30, 1805, false, "01:00:05"},
        {30, 108005, false, "1:00:00:05"},
        {30, 95, true, "0:00:03:05"},
        {30, -95, false, "-03:05"},
        // The most negative frame has no positive twin in 32 bits.
        {30, INT32_MIN, false, "-19884:06:28:08"},
        {25, 24, false, "00:24"},
        {25, 25, false, "01:00"},
        {25, 1500, false, "01:00:00"},
        {25, 90000, false, "1:00:00:00"},
        {25, 90000 * 2 + 1, false, "2:00:00:01"},
        {24, 23, false, "00:23"},
        {24, 1441, false, "01:00:01"},
        {24, 86400, false, "1:00:00:00"},
        {29.97, 29, false, "00:29"},
        {29.97, 30, false, "01:00"},
        {29.97, 1799, false, "01:00:00"},
        {29.97, 107892, false, "1:00:00:00"},
        {29.97, 107893, false, "1:00:00:01"},
        {23.976, 86314, false, "1:00:00:00"},
        {23.976, 86315, false, "1:00:00:01"},
    };
    auto ruler = MakeRuler(top.get(), {});
    for (const Case& c : cases) {
        ruler->SetFramesPerSecond(c.fps);
        EXPECT_EQ(ruler->TimeCodeText(c.frame, c.forceHours), c.text) << c.fps << " fps, frame " << c.frame;
    }
}

TEST_F(Timeline, TickStepsFollowTheLabelSlots) {
    auto ruler = MakeRuler(top.get(), {.end = 300, .workEnd = 300, .visibleEnd = 300});
    ASSERT_EQ(ruler->RulerArea().GetWidth(), 588);
    ruler->SetShowFrameNumbers(true);
    EXPECT_EQ(ruler->TickStep(588, 40), 25);
    ruler->SetShowFrameNumbers(false);
    EXPECT_EQ(ruler->TickStep(588, 40), 30);
    ruler->SetFramesPerSecond(25);
    EXPECT_EQ(ruler->TickStep(588, 40), 25);
    // A ruler narrower than a label (or a label of no width) still gets a step.
    EXPECT_EQ(ruler->TickStep(10, 40), 750);  // 30 seconds at 25 fps
    EXPECT_EQ(ruler->TickStep(0, 40), 750);
    EXPECT_GE(ruler->TickStep(588, 0), 1);
    // Far beyond the largest step the ruler keeps the largest one.
    ruler->SetVisibleRange(0, 2000000000);
    EXPECT_EQ(ruler->TickStep(1, 40), 25 * 108000);
}

// The default timeline's ruler is about 1500 pixels wide and shows ten seconds: labels every
// few frames ran into each other there. Each zoom must label ticks whose labels stand clear of
// one another, starting at the first step after the view's start.
TEST_F(Timeline, TickLabelsNeverOverlapAtAnyZoom) {
    struct Case {
        int32_t width;
        int32_t visibleStart;
        int32_t visibleEnd;
        bool frameNumbers;
        double fps;
    } cases[] = {
        {1540, 0, 300, false, 30}, {1540, 0, 300, true, 30},     {1540, 0, 150, false, 30},
        {1540, 0, 37, false, 30},  {1540, 0, 37, true, 30},      {1540, 120, 420, false, 25},
        {1540, 0, 3000, true, 30}, {1540, 0, 108000, false, 30}, {600, 0, 300, false, 29.97},
        {600, 0, 1300, true, 24},  {300, 7, 61, false, 30},      {120, 0, 300, false, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " px, " << c.visibleStart << ".." << c.visibleEnd
                                        << (c.frameNumbers ? " frames" : " time codes"));
        auto ruler = std::make_unique<qvTimeline>("Time", qvRect(10, 10, 10 + c.width, 40), top.get(), 10016,
                                                  qvTimelineSetup{.end = 200000,
                                                                  .workEnd = 200000,
                                                                  .visibleStart = c.visibleStart,
                                                                  .visibleEnd = c.visibleEnd,
                                                                  .showFrameNumbers = c.frameNumbers,
                                                                  .framesPerSecond = c.fps});
        const std::vector<qvTimeline::Tick> ticks = ruler->Ticks(nullptr);
        ASSERT_FALSE(ticks.empty());
        const int32_t step = ticks.size() > 1 ? ticks[1].frame - ticks[0].frame : ticks[0].frame;
        EXPECT_EQ(ticks.front().frame, (c.visibleStart / step + 1) * step);
        EXPECT_TRUE(ticks.front().labelled || c.width < 200);
        const qvRect area = ruler->RulerArea();
        int32_t previousRight = area.left;
        size_t labelled = 0;
        for (const qvTimeline::Tick& tick : ticks) {
            if (!tick.labelled) continue;
            ++labelled;
            EXPECT_GT(tick.label.left, previousRight) << "label " << tick.text << " at frame " << tick.frame;
            EXPECT_LT(tick.label.right, area.right);
            previousRight = tick.label.right;
        }
        // Labels are spaced by the step, not thinned out: only the last may fall off the edge.
        EXPECT_GE(labelled + 1, ticks.size());
    }
}

TEST_F(Timeline, PressesMoveHandlesAndNotify) {
    auto ruler = MakeRuler(top.get(), {.end = 300, .workStart = 30, .workEnd = 200, .visibleEnd = 300,
                                       .showFrameNumbers = true, .bounded = true});
    PumpAll();
    // A press away from every handle moves the current frame there at once.
    const int x150 = 5 + ruler->FrameToPixel(150);
    Click(*ruler, x150, 25);
    EXPECT_EQ(ruler->GetCurrentFrame(), 150);
    EXPECT_EQ(Values(), (std::vector<int32_t>{0, 0}));  // the step, then the release's click
    EXPECT_FALSE(TimelineScrubbing);
    // Dragging the work start's flag moves it, not the current frame.
    const int x30 = 5 + ruler->FrameToPixel(30);
    Drag(*ruler, {{x30 + 3, 8}, {x30 + 3 + ruler->FrameToPixel(20), 8}});
    EXPECT_NEAR(ruler->GetWorkStart(), 50, 1);
    EXPECT_EQ(ruler->GetCurrentFrame(), 150);
    // The work end cannot pass the end frame.
    const int x200 = 5 + ruler->FrameToPixel(200);
    Drag(*ruler, {{x200 - 2, 8}, {x200 + 400, 8}});
    EXPECT_EQ(ruler->GetWorkEnd(), 300);
}

TEST_F(Timeline, ZoomingAndEqualWorkHandles) {
    auto ruler = MakeRuler(top.get(), {.current = 100, .end = 300, .workStart = 0, .workEnd = 0, .visibleEnd = 300});
    // Work start and end equal at the view's left edge: a press picks the end handle.
    EXPECT_EQ(ruler->PickHandle(3), qvTimeline::kWorkEnd);
    ruler->SetVisibleRange(100, 110);
    ruler->ZoomIn(105);
    EXPECT_EQ(ruler->GetVisibleStart(), 100);
    EXPECT_EQ(ruler->GetVisibleEnd(), 110);
    ruler->SetVisibleRange(0, 100);
    ruler->ZoomIn(50);
    EXPECT_EQ(ruler->GetVisibleStart(), 25);
    EXPECT_EQ(ruler->GetVisibleEnd(), 75);
    ruler->ZoomOut(50);
    EXPECT_EQ(ruler->GetVisibleStart(), 0);
    EXPECT_EQ(ruler->GetVisibleEnd(), 100);
}

using WidthMarker = ControlsTest;

TEST_F(WidthMarker, PressesDragsAndShift) {
    qvWidthMarker marker(qvRect(0, 0, 400, 12), top.get(), 4, 10, 300, 100);
    PumpAll();
    // A press beyond the maximum notifies 1, then the step clamps it and notifies 0.
    Press(marker, 350, 5);
    EXPECT_EQ(marker.GetValue(), 300.0);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 0}));
    MoveTo(marker, 120, 5);
    Release(marker, 120, 5);
    EXPECT_EQ(marker.GetValue(), 120.0);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 0, 0, 0}));
    // A drag released with Shift sends no final notice.
    top->notices.clear();
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    Press(marker, 50, 5);
    MoveTo(marker, 60, 5);
    SetKeyStateDown(VK_SHIFT, true);
    Release(marker, 60, 5);
    SetKeyStateDown(VK_SHIFT, false);
    EXPECT_EQ(Values(), (std::vector<int32_t>{1, 0, 0}));
    marker.SetOffset(100);
    marker.SetValue(250);
    EXPECT_EQ(marker.MarkerX(), 150);
}

}  // namespace
}  // namespace tolbtest
