#include "toolkit/controls/ControlTestSupport.h"

#include "toolkit/controls/qvSlider.h"
#include "toolkit/qvSwitches.h"

#include <cmath>

namespace tolbtest {
namespace {

class Sliders : public ControlsTest {
protected:
    void TearDown() override {
        SetRealtimeSliders(true);
        ControlsTest::TearDown();
    }
    // A 0..100 slider with an empty title: the track runs from x = 6 to 190.
    std::unique_ptr<qvSlider> Make(qvSliderSetup setup, const char* title = "") {
        auto slider = std::make_unique<qvSlider>(title, qvRect(10, 10, 210, 40), top.get(), 9, setup);
        PumpAll();
        top->notices.clear();
        return slider;
    }
};

TEST_F(Sliders, PressBesideTheThumbMovesItAtOnce) {
    auto slider = Make({.minimum = 0, .maximum = 100, .value = 0});
    ASSERT_EQ(slider->TrackLeft(), 6);
    ASSERT_EQ(slider->TrackLength(), 184);
    Press(*slider, 98, 20);  // half-way along the track
    EXPECT_NEAR(slider->GetValue(), 50.0, 0.6);
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 0}));
    Release(*slider, 98, 20);
    // With real-time notices on and Shift up, the release sends nothing more.
    EXPECT_EQ(Values(), (std::vector<int32_t>{-12345, 0}));
}

TEST_F(Sliders, DragsFollowTheRealTimeRule) {
    struct Case {
        bool realtime;
        bool shift;
        std::vector<int32_t> expected;
    } cases[] = {
        // The press lands on the thumb, so it moves nothing by itself.
        {true, false, {-12345, 0, 0}},  // every step, nothing at the release
        {true, true, {-12345, 0}},      // Shift: only the release
        {false, false, {-12345, 0}},    // off: only the release
        {false, true, {-12345, 0, 0}},  // off with Shift: every step
    };
    for (const Case& c : cases) {
        auto slider = Make({.minimum = 0, .maximum = 100, .value = 0});
        SetRealtimeSliders(c.realtime);
        SetKeyStateDown(VK_SHIFT, c.shift);
        Drag(*slider, {{6, 20}, {50, 20}, {120, 20}});
        SetKeyStateDown(VK_SHIFT, false);
        EXPECT_EQ(Values(), c.expected) << c.realtime << c.shift;
        EXPECT_NEAR(slider->GetValue(), (120 - 6) * 100.0 / 184, 0.01);
        SetRealtimeSliders(true);
    }
}

TEST_F(Sliders, DragsStayInsideTheRange) {
    auto slider = Make({.minimum = 10, .maximum = 20, .value = 15, .decimals = 1});
    Drag(*slider, {{98, 20}, {-50, 20}});
    EXPECT_EQ(slider->GetValue(), 10.0);
    Drag(*slider, {{6, 20}, {400, 20}});
    EXPECT_EQ(slider->GetValue(), 20.0);
    // A disabled slider ignores the mouse and says nothing.
    slider->Disable();
    top->notices.clear();
    Drag(*slider, {{50, 20}, {60, 20}});
    EXPECT_EQ(slider->GetValue(), 20.0);
    EXPECT_TRUE(top->notices.empty());
}

TEST_F(Sliders, DualSlidersKeepTheirOrderAndSpread) {
    // Both values at the minimum: a press picks the second thumb, so the pair separates.
    auto slider = Make({.minimum = 0, .maximum = 100, .value = 0, .dualValue = true, .secondValue = 0});
    Drag(*slider, {{6, 20}, {98, 20}});
    EXPECT_EQ(slider->GetValue(), 0.0);
    EXPECT_NEAR(slider->GetValue2(), 50.0, 0.6);
    // Dragging the first thumb past the second stops it there.
    Drag(*slider, {{6, 20}, {180, 20}});
    EXPECT_EQ(slider->GetValue(), slider->GetValue2());

    auto spread = Make({.minimum = 0, .maximum = 100, .value = 20, .dualValue = true, .secondValue = 40});
    spread->SetMaxSpread(10);
    EXPECT_EQ(spread->GetValue2(), 30.0);
}

TEST_F(Sliders, RangeHandleDragsBothValuesAndKeepsTheirDistance) {
    auto slider = Make({.minimum = 0, .maximum = 100, .value = 20, .dualValue = true, .independentValues = true,
                        .secondValue = 40, .rangeDrag = true});
    const int mx = (slider->ValueToPixel(1) + slider->ValueToPixel(2)) / 2;
    Drag(*slider, {{mx, 20}, {mx - 300, 20}});
    EXPECT_EQ(slider->GetValue(), 0.0);
    // The press settles both thumbs on whole pixels; the distance is kept from there.
    EXPECT_NEAR(slider->GetValue2(), 20.0, 0.6);
}

TEST_F(Sliders, LogarithmicMappingIsOneMonotonicCurveWithinTheRange) {
    auto slider = Make({.minimum = 0, .maximum = 100, .value = 10, .logarithmic = true, .middleValue = 0.0});
    // The middle value (a tenth of the range) sits at the middle of the track.
    EXPECT_NEAR(slider->ValueToFraction(10.0), 0.5, 1e-9);
    EXPECT_NEAR(slider->ValueToFraction(5.0), 0.25, 1e-9);
    EXPECT_EQ(slider->ValueToFraction(100.0), 1.0);
    // Drawing and dragging are inverse to each other and never move backwards.
    double previousValue = -1.0;
    for (int i = 0; i <= 1000; ++i) {
        const double f = i / 1000.0;
        const double v = slider->FractionToValue(f);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 100.0);
        EXPECT_GT(v, previousValue) << f;
        EXPECT_NEAR(slider->ValueToFraction(v), f, 1e-9);
        previousValue = v;
    }
    // Small values below 1.0 can be reached (no floor at 1.0).
    EXPECT_NEAR(slider->FractionToValue(0.02), 0.4, 1e-9);
    // A drag to the right end gives the maximum; one left of the middle just under 10.
    Drag(*slider, {{20, 20}, {190, 20}});
    EXPECT_NEAR(slider->GetValue(), 100.0, 1e-9);
    Drag(*slider, {{190, 20}, {97, 20}});
    EXPECT_LT(slider->GetValue(), 10.0);
    EXPECT_GT(slider->GetValue(), 9.5);
    // On a fractional range values below 1.0 are kept.
    auto small = Make({.minimum = 0, .maximum = 2, .value = 0.5, .decimals = 2, .logarithmic = true,
                       .middleValue = 0.5});
    Drag(*small, {{20, 20}, {98, 20}});
    EXPECT_NEAR(small->GetValue(), 0.5, 0.01);
}

TEST_F(Sliders, SettersAndGeometry) {
    auto slider = Make({.minimum = 0, .maximum = 100, .value = 50});
    slider->SetRange(60, 80, 0);
    EXPECT_EQ(slider->GetValue(), 60.0);
    slider->SetMaximum(50);
    EXPECT_EQ(slider->GetValue(), 50.0);
    EXPECT_EQ(slider->GetRange(), -10.0);
    // A slider under 8 pixels high keeps its track 6 pixels from each end.
    qvSlider thin("", qvRect(0, 100, 100, 106), top.get(), 3, {.minimum = 0, .maximum = 1});
    EXPECT_EQ(thin.TrackLeft(), 6);
    EXPECT_EQ(thin.TrackRight(), 94);
    // Snapping pulls a value within 3 of the snap value onto it.
    slider.reset();
    auto snapping = Make({.minimum = 0, .maximum = 184, .value = 0});
    snapping->SetSnapValue(100);
    Drag(*snapping, {{6, 20}, {104, 20}});
    EXPECT_EQ(snapping->GetValue(), 100.0);
}

}  // namespace
}  // namespace tolbtest
