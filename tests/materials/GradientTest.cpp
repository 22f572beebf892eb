/*
 * Tests gradient evaluation, stop editing and the scene text form. Evaluation first wraps a
 * position, then blends the two neighbouring stops by midpoint, smoothness and colour model; the
 * expected values are exact 16-bit channels wherever the arithmetic allows. Editing works on stop
 * lists that may start unsorted, with a selection that later calls act on. Reading and writing
 * text must leave the stop order alone, and a failed read still leaves the stops it reached.
 */
#include "materials/Gradient.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Black at 0 and white at 1, linear in RGB: the grey at t is 65535 × t (truncated), so
// every wrapped position can be read back from the grey level.
Gradient BlackToWhite(double midPoint = 0.5, int32_t model = Gradient::kInterpRGB) {
    Gradient g;
    g.interpType = model;
    g.interpSmoothness = 0.0;
    ColorStop black(0.0, 0, 0, 0);
    // The midpoint belongs to the stop at the start of a span and says where between it and the
    // next stop the even mix lies.
    black.midPoint = midPoint;
    g.colorStops.Append(black);
    g.colorStops.Append(ColorStop(1.0, 65535, 65535, 65535));
    return g;
}

uint16_t GreyAt(double t) {
    // The cast must truncate as the evaluation does: 65535 × 0.75 = 49151.25 gives 49151. Rounding
    // would break cases such as 0.25, where 16383.75 has to give 16383.
    return static_cast<uint16_t>(65535.0 * t);
}

}  // namespace

TEST(GradientEvaluation, WrapModes) {
    const Gradient g = BlackToWhite();
    struct Case {
        const char* name;
        double x;
        double offset;
        int32_t wrap;
        uint16_t grey;
    };
    // The offset is subtracted after clamping: -3 clamps to 0, less 0.25 is -0.25, which wraps to
    // 0.75. Wrap 0 ignores the offset, so 0.6 stays 0.6. In repeat mode, 1 and 2 stop just short
    // of the end (0.9999), while -1 reaches full white. A position that is not a number ends on
    // the last stop, and an infinite offset gives black.
    const Case kCases[] = {
        {"repeat at 0", 0.0, 0.0, 1, 0},
        {"repeat at 1 shows the end", 1.0, 0.0, 1, GreyAt(0.9999)},
        {"repeat at 2 shows the end", 2.0, 0.0, 1, GreyAt(0.9999)},
        {"repeat below 0", -0.25, 0.0, 1, GreyAt(0.75)},
        {"repeat at -1 is the end", -1.0, 0.0, 1, 65535},
        {"repeat with offset", 0.5, 0.25, 1, GreyAt(0.25)},
        {"mirror forwards", 0.25, 0.0, 2, GreyAt(0.25)},
        {"mirror backwards", 1.25, 0.0, 2, GreyAt(0.75)},
        {"mirror below -1", -1.25, 0.0, 2, GreyAt(0.75)},
        {"mirror just below 0", -0.25, 0.0, 2, GreyAt(0.25)},
        {"clamp below, then offset", -3.0, 0.25, 3, GreyAt(0.75)},
        {"clamp above", 7.0, 0.0, 3, 65535},
        {"inside only, inside", 0.5, 0.0, 4, GreyAt(0.5)},
        {"inside only, outside", 1.5, 0.0, 4, 0},
        {"no wrap", 0.6, 0.3, 0, GreyAt(0.6)},
        {"position not a number", std::nan(""), 0.0, 0, 65535},
        {"infinite offset", 0.5, INFINITY, 3, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const qvColor color = g.EvaluateStops(g.colorStops, c.x, false, c.offset, c.wrap);
        EXPECT_EQ(color.GetRed(), c.grey);
        EXPECT_EQ(color.GetBlue(), c.grey);
    }
}

TEST(GradientEvaluation, MidpointsSmoothnessAndModels) {
    struct Case {
        const char* name;
        Gradient gradient;
        double x;
        uint16_t red, green, blue;
        // Allowed difference per channel in 16-bit units; 0 demands an exact match.
        int tolerance;
    };
    Gradient redGreen;
    redGreen.interpSmoothness = 0.0;
    redGreen.colorStops.Append(ColorStop(0.0, 65535, 0, 0));
    redGreen.colorStops.Append(ColorStop(1.0, 0, 65535, 0));
    Gradient redGreenRgb = redGreen;
    redGreenRgb.interpType = Gradient::kInterpRGB;
    // The plain mean of red and green is (32767, 32767, 0); this model lifts it to full
    // brightness, (65535, 65535, 0).
    Gradient redGreenSpecial = redGreen;
    redGreenSpecial.interpType = Gradient::kInterpSpecialRGB;
    // Red (hue 0) to blue (hue 2/3): HSV goes through green, not round through magenta.
    Gradient redBlueHsv;
    redBlueHsv.interpType = Gradient::kInterpHSV;
    redBlueHsv.interpSmoothness = 0.0;
    redBlueHsv.colorStops.Append(ColorStop(0.0, 65535, 0, 0));
    redBlueHsv.colorStops.Append(ColorStop(1.0, 0, 0, 65535));
    Gradient smooth = BlackToWhite();
    smooth.interpSmoothness = 1.0;
    // With one stop there is no span to blend, so positions on both sides of 0.4 give its colour.
    Gradient single;
    single.colorStops.Append(ColorStop(0.4, 100, 200, 300));

    // Each side of the midpoint covers half of the blend. With midpoint 0.25, position 0.625 is
    // (0.625 - 0.25) / 0.75 = 0.5 of the way through the upper half, so the blend is 0.75 and the
    // grey 49151.
    const Case kCases[] = {
        {"midpoint 0.25 at the midpoint", BlackToWhite(0.25), 0.25, 32767, 32767, 32767, 0},
        // Halfway between the mean (32767.5) and white.
        {"midpoint 0.25 beyond it", BlackToWhite(0.25), 0.625, 49151, 49151, 49151, 0},
        {"midpoint 0.25 before it", BlackToWhite(0.25), 0.125, 16383, 16383, 16383, 0},
        {"RGB middle darkens", redGreenRgb, 0.5, 32767, 32767, 0, 0},
        // The mean's hue (1/6 of the circle) falls between two 16-bit hue steps, so its
        // trip through HSV may lose a few units.
        {"Special RGB keeps brightness", redGreenSpecial, 0.5, 65535, 65535, 0, 4},
        {"HSV through green", redBlueHsv, 0.5, 0, 65535, 0, 4},
        // f = 0.25: smooth step 3f² - 2f³ = 0.15625, then twice that of the mean.
        {"smooth step", smooth, 0.25, 10239, 10239, 10239, 0},
        {"one stop before", single, 0.1, 100, 200, 300, 0},
        {"one stop after", single, 0.9, 100, 200, 300, 0},
        {"empty list is white", Gradient(), 0.5, 65535, 65535, 65535, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const qvColor color = c.gradient.EvaluateStops(c.gradient.colorStops, c.x, false, 0.0, 0);
        EXPECT_NEAR(color.GetRed(), c.red, c.tolerance);
        EXPECT_NEAR(color.GetGreen(), c.green, c.tolerance);
        EXPECT_NEAR(color.GetBlue(), c.blue, c.tolerance);
    }
}

TEST(GradientEvaluation, OpacityAndFloats) {
    Gradient g = BlackToWhite();
    // Opacity runs against the colour ramp, from opaque at 0 to transparent at 1, so a mix-up of
    // the two lists would show in the values: at 0.25 the opacity is 0.75.
    g.opacityStops.Append(ColorStop(0.0, 65535, 65535, 65535));
    g.opacityStops.Append(ColorStop(1.0, 0, 0, 0));
    EXPECT_TRUE(g.HasOpacityVariation());

    FloatColor out{};
    g.EvaluateFloat(0.5, out, 0.0, 0);
    EXPECT_FLOAT_EQ(out.red, GreyAt(0.5) / 65535.0f);
    // Opacity is interpolated in RGB even in an HSV gradient.
    g.interpType = Gradient::kInterpHSV;
    float opacity = 0.0f;
    g.EvaluateOpacity(0.25, opacity, 0.0, 0);
    EXPECT_FLOAT_EQ(opacity, GreyAt(0.75) / 65535.0f);
    // Outside 0..1 with wrap 4 nothing shows, whatever the stops.
    g.EvaluateOpacity(-0.5, opacity, 0.0, 4);
    EXPECT_EQ(opacity, 0.0f);

    uint8_t bytes[4] = {};
    // Back to RGB after the HSV step above, so that the colour bytes come from the plain ramp. At
    // position 1 the colour is white and the fourth byte, the opacity, is 0.
    g.interpType = Gradient::kInterpRGB;
    g.EvaluateBytes(1.0, bytes, 0.0, 0);
    EXPECT_EQ(bytes[0], 255);
    EXPECT_EQ(bytes[3], 0);
}

TEST(GradientEvaluation, DirectionAngles) {
    struct Case {
        double x, y, degrees;
    };
    // Angles start at -y and grow through +x. The length does not matter: (-2, -2) is 45 degrees
    // from -y on the negative x side, hence 360 - 45 = 315. The zero vector gives 90.
    const Case kCases[] = {{0, -1, 0}, {1, 0, 90}, {0, 1, 180}, {-1, 0, 270}, {0, 0, 90}, {1, -1, 45}, {-2, -2, 315}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_NEAR(DirectionAngleDegrees(c.x, c.y), c.degrees, 1e-6);  // arccos in doubles
    }
}

TEST(GradientEditing, SortingSelectionAndNudges) {
    Gradient g;
    // Append keeps the order of the calls, so the list is deliberately unsorted until AddColorStop
    // runs.
    g.colorStops.Append(ColorStop(0.8, 1, 1, 1));
    g.colorStops.Append(ColorStop(0.2, 2, 2, 2));
    // Adding sorts the whole list and answers the added stop.
    ColorStop* added = g.AddColorStop(ColorStop(0.5, 3, 3, 3));
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(added->position, 0.5);
    ASSERT_EQ(g.colorStops.Count(), 3);
    EXPECT_EQ(g.colorStops[0].position, 0.2);
    EXPECT_EQ(g.colorStops[2].position, 0.8);

    // The result is the stop's index after re-sorting: replacing 0.2 by 0.9 leaves 0.5, 0.8, 0.9,
    // so the new stop is at 2. An index outside the list gives -1.
    EXPECT_EQ(g.ReplaceColorStop(0, ColorStop(0.9, 4, 4, 4)), 2);
    EXPECT_EQ(g.ReplaceColorStop(7, ColorStop()), -1);

    g.SelectColorStop(0, false);
    // With true the stop joins the selection; with false it replaces it.
    g.SelectColorStop(2, true);
    EXPECT_EQ(g.SelectedColorStopIndices().Count(), 2);
    g.SelectOpacityStop(0, false);  // without extend the colour selection goes
    EXPECT_EQ(g.FirstSelectedColorStop(), -1);

    // Hue turns round in 257 steps; channels clamp.
    ColorStop extra(0.0, 0, 0, 0);
    extra.color.SetHSV(0, 65535, 65535);
    // No colour stop is selected at this point, so the call acts on the extra stop alone. Going
    // down from hue 0 comes round to the top of the range.
    g.AdjustSelectedColorStops(4, -1.0, &extra);
    EXPECT_EQ(extra.color.GetHue(), 65535);
    // 65000 is only 535 below the limit, so ten steps up pass it and the channel stays at 65535.
    ColorStop bright(0.0, 65000, 0, 0);
    g.AdjustSelectedColorStops(1, 10.0, &bright);
    EXPECT_EQ(bright.color.GetRed(), 65535);

    g.SelectColorStop(1, false);
    // The list grows from 3 to 4 stops, yet one stop is selected afterwards, not the original and
    // its copy together.
    ColorStop* duplicate = g.DuplicateSelectedColorStops();
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(g.colorStops.Count(), 4);
    EXPECT_EQ(g.SelectedColorStopIndices().Count(), 1);
}

TEST(GradientSceneText, RoundTripKeepsFileOrder) {
    Gradient g;
    g.type = Gradient::kTriangle;
    g.interpType = Gradient::kInterpColorWheel;
    g.interpSmoothness = 0.25;
    g.colorStops.Append(ColorStop(0.75, 10, 20, 30));
    ColorStop hsv(0.25, 0, 0, 0);
    hsv.color.SetHSV(1000, 2000, 3000);
    // Positions, midpoint and smoothness are binary fractions, so they survive the trip through
    // decimal text exactly.
    hsv.midPoint = 0.125;
    g.colorStops.Append(hsv);
    g.opacityStops.Append(ColorStop(0.5, 65535, 65535, 65535));

    const std::string text = tolbtest::WriteText(tolbtest::kDepthIndented, g);
    EXPECT_NE(text.find("begin OpacityStop"), std::string::npos);
    EXPECT_NE(text.find("HSVColor 1000 2000 3000"), std::string::npos);
    Gradient back;
    ASSERT_EQ(tolbtest::ReadBlockInto(text, back), 0);
    EXPECT_TRUE(back.Equals(g));
    // Read in file order, not sorted.
    ASSERT_EQ(back.colorStops.Count(), 2);
    EXPECT_EQ(back.colorStops[0].position, 0.75);
    // Writing the copy again must give identical text, which also covers whatever Equals might not
    // compare.
    EXPECT_EQ(tolbtest::WriteText(tolbtest::kDepthIndented, back), text);
}

TEST(GradientSceneText, BadLinesFailAndKeepWhatWasRead) {
    struct Case {
        const char* name;
        const char* text;
        int result;
        int32_t stops;
    };
    // A stop counts once its block has been entered: the short colour line fails the read, but its
    // stop stays in the list.
    const Case kCases[] = {
        {"unknown child", "begin Gradient\nbegin Foo\nend Gradient\n", -1, 0},
        {"wrong end", "begin Gradient\nbegin ColorStop\nend ColorStop\nend Other\n", -1, 1},
        {"short colour", "begin Gradient\nbegin ColorStop\nRGBColor 1 2\nend ColorStop\nend Gradient\n", -1, 1},
        // Channels beyond 16 bits are held at the limits instead of wrapping round.
        {"wide channels", "begin Gradient\nbegin ColorStop\nRGBColor 70000 -5 3.9\nend ColorStop\nend Gradient\n", 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Gradient g;
        EXPECT_EQ(tolbtest::ReadBlockInto(c.text, g), c.result);
        EXPECT_EQ(g.colorStops.Count(), c.stops);
    }
    Gradient wide;
    // Index 3 is the "wide channels" case, so the order of kCases matters here. 70000 is held at
    // 65535, -5 at 0, and 3.9 loses its fraction.
    ASSERT_EQ(tolbtest::ReadBlockInto(kCases[3].text, wide), 0);
    EXPECT_EQ(wide.colorStops[0].color.GetRed(), 65535);
    EXPECT_EQ(wide.colorStops[0].color.GetGreen(), 0);
    EXPECT_EQ(wide.colorStops[0].color.GetBlue(), 3);
}
