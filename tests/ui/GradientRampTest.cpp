#include "ui/controls/DravGradient.h"
#include "ui/controls/RenderGradientPicture.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "materials/Gradient.h"
#include "toolkit/qvPicture.h"

#include "platform/win/Win32CommonDialogs.h"
#include "platform/win/Win32Dialogs.h"
#include "platform/win/Win32Edit.h"

#include <cstdint>
#include <memory>

namespace tolbtest {
namespace {

// Bytes of a 32-bit picture pixel as (red, green, blue, alpha).
struct Rgba {
    int r, g, b, a;
    bool operator==(const Rgba&) const = default;
};
Rgba PixelOf(const qvPicture& picture, int x, int y) {
    const uint8_t* p = picture.PixelAddress(x, y);
    return {p[2], p[1], p[0], p[3]};
}

Gradient WhiteToBlack() {
    Gradient g;
    g.SetWhiteToBlack();
    return g;
}

TEST(RenderGradientPicture, LinearRampCheckerAndShapes) {
    const Gradient ramp = WhiteToBlack();
    // Linear at angle 0: column 0 is position 0 (white), the last column position 1 (black).
    auto linear = RenderGradientPicture(ramp, 65, 8, Gradient::kLinear, 0, 1.0, true, false, true, false, 1);
    EXPECT_EQ(PixelOf(*linear, 0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(PixelOf(*linear, 64, 7), (Rgba{0, 0, 0, 255}));
    EXPECT_EQ(PixelOf(*linear, 32, 0), PixelOf(*linear, 32, 7));  // every row as the first
    EXPECT_NEAR(PixelOf(*linear, 32, 3).r, 128, 2);

    // Shapes above 5 are transparent: only the checkerboard shows, light square top left.
    auto none = RenderGradientPicture(ramp, 8, 8, 9, 0, 1.0, true, false, true, false, 1);
    EXPECT_EQ(PixelOf(*none, 0, 0), (Rgba{209, 209, 209, 255}));
    EXPECT_EQ(PixelOf(*none, 4, 0), (Rgba{145, 145, 145, 255}));
    EXPECT_EQ(PixelOf(*none, 4, 4), (Rgba{209, 209, 209, 255}));
    // Without the opaque flag the alpha byte says the pixel is transparent.
    auto clear = RenderGradientPicture(ramp, 8, 8, 9, 0, 1.0, false, false, false, false, 1);
    EXPECT_EQ(PixelOf(*clear, 3, 3).a, 0);

    // A border paints the edge black and opaque.
    auto framed = RenderGradientPicture(ramp, 10, 10, Gradient::kCircle, 0, 1.0, false, true, false, false, 4);
    EXPECT_EQ(PixelOf(*framed, 0, 5), (Rgba{0, 0, 0, 255}));
    // A circle is white at its centre.
    EXPECT_GT(PixelOf(*framed, 5, 5).r, 200);

    // Radial at scale 0.5 covers half the sweep; the other half is transparent.
    auto radial = RenderGradientPicture(ramp, 40, 40, Gradient::kRadial, 0, 0.5, false, false, false, false, 1);
    int transparent = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) transparent += PixelOf(*radial, x, y).a == 0;
    EXPECT_NEAR(transparent, 800, 60);
}

class GradientRamp : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        gradient.SetWhiteToBlack();
        ramp = std::make_unique<DravGradient>(qvRect(3, 194, 529, 291), top.get(), 20, &gradient);
        PumpAll();
    }
    void TearDown() override {
        ramp.reset();
        ControlsTest::TearDown();
    }
    int ColorY() const { return ramp->RampTop() - 5; }  // in the colour creation row, above the ramp
    int MarkerY() const { return 24; }                   // on the colour markers

    Gradient gradient;
    std::unique_ptr<DravGradient> ramp;
};

TEST_F(GradientRamp, ClickCreatesStopWithTheRampColourAndNotifiesOnce) {
    const int x = ramp->MarkerX(0.5);
    const double t = ramp->PositionFromX(x);
    Click(*ramp, x, ColorY());
    ASSERT_EQ(gradient.colorStops.Count(), 3);
    const ColorStop& made = gradient.colorStops[1];
    EXPECT_DOUBLE_EQ(made.position, t);
    EXPECT_NEAR(made.color.GetRed(), 65535 * (1 - t), 300);  // the grey the ramp shows there
    EXPECT_TRUE(made.selected);
    EXPECT_TRUE(ramp->HasCurrentColorStop());
    EXPECT_EQ(Values(), (std::vector<int32_t>{DravGradient::kNotifyEdited}));
}

TEST_F(GradientRamp, DragMovesTearsOffAndBringsBackStops) {
    // The white stop at 0 is dragged to 0.25: the first move notifies 1, then 0s.
    const int from = ramp->MarkerX(0.0);
    const int to = 12 + (ramp->RampTop() > 0 ? (526 - 24) / 4 : 0);
    Drag(*ramp, {{from, MarkerY()}, {(from + to) / 2, MarkerY()}, {to, MarkerY()}});
    ASSERT_EQ(gradient.colorStops.Count(), 2);
    EXPECT_NEAR(gradient.colorStops[0].position, 0.25, 0.01);
    EXPECT_EQ(gradient.colorStops[0].color.GetRed(), 65535);
    ASSERT_GE(Values().size(), 3u);
    EXPECT_EQ(Values().front(), DravGradient::kNotifyDragStart);
    EXPECT_EQ(Values().back(), DravGradient::kNotifyEdited);

    // Dragged far above the row, the stop is removed; back in the row it returns.
    const int black = ramp->MarkerX(1.0);
    Press(*ramp, black, MarkerY());
    MoveTo(*ramp, black - 20, 0);
    EXPECT_EQ(gradient.colorStops.Count(), 1);
    MoveTo(*ramp, black - 40, ramp->RampTop() - 8);
    EXPECT_EQ(gradient.colorStops.Count(), 2);
    Release(*ramp, black - 40, ramp->RampTop() - 8);
    EXPECT_NEAR(gradient.colorStops[1].position, ramp->PositionFromX(black - 40), 0.01);
    EXPECT_EQ(gradient.colorStops[1].color.GetRed(), 0);
}

TEST_F(GradientRamp, AltDragDuplicatesOrStretchesTheSelection) {
    // Two selected stops: Alt-dragging one duplicates both; the copies stay behind.
    gradient.SelectColorStop(0, false);
    gradient.SelectColorStop(1, true);
    SetKeyStateDown(VK_MENU, true);
    const int from = ramp->MarkerX(0.0);
    Drag(*ramp, {{from, MarkerY()}, {from + 20, MarkerY()}, {from + 50, MarkerY()}});
    ASSERT_EQ(gradient.colorStops.Count(), 4);
    EXPECT_DOUBLE_EQ(gradient.colorStops[0].position, 0.0);
    EXPECT_DOUBLE_EQ(gradient.colorStops.Last().position, 1.0);
    EXPECT_NEAR(gradient.colorStops[1].position, ramp->PositionFromX(from + 50), 0.01);

    // Three stops selected, the leftmost dragged: the selection stretches about the rightmost.
    gradient.SetWhiteToBlack();
    gradient.AddColorStop(ColorStop(0.5, 0, 65535, 0));
    ramp->SelectAllStops();
    gradient.opacityStops[0].selected = false;
    const int left = ramp->MarkerX(0.0);
    const int to = ramp->MarkerX(0.5);
    Drag(*ramp, {{left, MarkerY()}, {left + 30, MarkerY()}, {to, MarkerY()}});
    SetKeyStateDown(VK_MENU, false);
    ASSERT_EQ(gradient.colorStops.Count(), 3);
    EXPECT_NEAR(gradient.colorStops[0].position, ramp->PositionFromX(to), 1e-9);
    EXPECT_NEAR(gradient.colorStops[1].position, 0.75, 0.01);  // halfway between, as before
    EXPECT_DOUBLE_EQ(gradient.colorStops[2].position, 1.0);
}

TEST_F(GradientRamp, KeyboardOperations) {
    // The selection moves as a block and stops at either end.
    ramp->SelectAllStops();
    ramp->NudgeSelectedRight(0.01, true);
    ramp->NudgeSelectedLeft(0.01, false);
    EXPECT_DOUBLE_EQ(gradient.colorStops[0].position, 0.0);
    EXPECT_DOUBLE_EQ(gradient.colorStops[1].position, 1.0);
    gradient.SelectColorStop(1, false);
    ramp->NudgeSelectedLeft(0.01, true);  // ten steps
    EXPECT_NEAR(gradient.colorStops[1].position, 0.9, 1e-12);
    ramp->FlipStops();
    EXPECT_NEAR(gradient.colorStops[0].position, 0.1, 1e-12);
    ramp->FlipStops();
    EXPECT_NEAR(gradient.colorStops[1].position, 0.9, 1e-12);

    gradient.SelectColorStop(1, false);
    ramp->SelectNextStop();  // wraps to the first colour stop
    EXPECT_TRUE(gradient.colorStops[0].selected);
    EXPECT_FALSE(gradient.colorStops[1].selected);
}

// Deleting every stop would leave a gradient with nothing to evaluate; one stop of each list
// stays.
TEST_F(GradientRamp, DeleteSelectedStopsKeepsOneStopOfEachList) {
    struct Case {
        const char* name;
        bool selectAll;
        int colorsLeft, opacitiesLeft;
    };
    const Case cases[] = {{"everything selected", true, 1, 1}, {"one colour stop", false, 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        gradient.SetWhiteToBlack();
        if (c.selectAll) ramp->SelectAllStops();
        else gradient.SelectColorStop(0, false);
        ramp->DeleteSelectedStops();
        EXPECT_EQ(gradient.colorStops.Count(), c.colorsLeft);
        EXPECT_EQ(gradient.opacityStops.Count(), c.opacitiesLeft);
        FloatColor colour{};
        gradient.EvaluateFloat(0.5, colour, 0.0, Gradient::kWrapClamp);
        EXPECT_FLOAT_EQ(colour.alpha, 1.0f);
    }
}

// The colour chooser answers bytes; 255 must become 65535 (full white), not 0xFF00.
TEST_F(GradientRamp, ChosenColourUsesTheFullSixteenBitRange) {
    gradient.colorStops[1].color = qvColor(0x2000, 0x2000, 0x2000, qvColor::kModelRGB);
    QueueDialogScript([](HWND dialog) {
        for (int id : {kColorRedId, kColorGreenId, kColorBlueId}) {
            SetDlgItemTextA(dialog, id, "255");
            SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, EN_CHANGE), 0);
        }
        ClickDialogButton(dialog, IDOK);
    });
    const int x = ramp->MarkerX(1.0);
    for (int i = 0; i < 2; ++i) {  // two quick clicks: a double click
        Press(*ramp, x, MarkerY());
        Release(*ramp, x, MarkerY());
    }
    EXPECT_EQ(gradient.colorStops[1].color.GetRed(), 65535);
    EXPECT_EQ(gradient.colorStops[1].color.GetBlue(), 65535);
}

}  // namespace
}  // namespace tolbtest
