/*
 * Checks a colour that holds an RGB and an HSV triple, each with its own valid flag, and a model
 * saying which of them it was made from. Reading a channel of an HSV colour fills in the RGB
 * triple on the first read, and comparison looks only at stored triples, so the order of reads and
 * checks matters in these tests. The rest covers the preset palette, the shade table and packing
 * into 32 bits.
 */
#include "foundation/qvColor.h"

#include <gtest/gtest.h>

#include <array>

using Rgb = std::array<uint16_t, 3>;

// Not a neutral read: on an HSV colour the getters convert and set the RGB flag, even through a
// const reference. Checks that expect the flag to be unset must come before this call.
static Rgb RgbOf(const qvColor& c) {
    return {c.GetRed(), c.GetGreen(), c.GetBlue()};
}

TEST(qvColorConstruct, ModelsAndFlags) {
    const qvColor rgb(0x1234, 0x5678, 0x9ABC, qvColor::kModelRGB);
    EXPECT_EQ(rgb.Model(), qvColor::kModelRGB);
    EXPECT_TRUE(rgb.IsRGBValid());
    EXPECT_FALSE(rgb.IsHSVValid());
    EXPECT_EQ(RgbOf(rgb), (Rgb{0x1234, 0x5678, 0x9ABC}));

    const qvColor hsv(0, 0xFFFF, 0xFFFF, qvColor::kModelHSV);
    EXPECT_EQ(hsv.Model(), qvColor::kModelHSV);
    EXPECT_FALSE(hsv.IsRGBValid());
    EXPECT_TRUE(hsv.IsHSVValid());
    EXPECT_EQ(RgbOf(hsv), (Rgb{0xFFFF, 0, 0}));
    EXPECT_TRUE(hsv.IsRGBValid());  // converted once, kept
    EXPECT_EQ(hsv.Model(), qvColor::kModelHSV);

    // Model 7 is neither RGB nor HSV, so no triple becomes valid and the channels read as black.
    const qvColor unknown(1, 2, 3, 7);
    EXPECT_FALSE(unknown.IsRGBValid());
    EXPECT_FALSE(unknown.IsHSVValid());
    EXPECT_EQ(RgbOf(unknown), (Rgb{0, 0, 0}));
}

// Expected channels from the usual hexcone formulas, worked out by hand.
TEST(qvColorConstruct, HsvToRgb) {
    struct Case {
        const char* name;
        uint16_t hue, saturation, value;
        Rgb rgb;
    };
    // Hue covers the full circle in 0 to 65535, so a third of it, 21845, is green and two thirds,
    // 43690, is blue. Both ends of the range give red.
    const Case kCases[] = {
        {"red at hue 0", 0, 0xFFFF, 0xFFFF, {0xFFFF, 0, 0}},
        {"red at hue 65535", 0xFFFF, 0xFFFF, 0xFFFF, {0xFFFF, 0, 0}},
        {"green", 21845, 0xFFFF, 0xFFFF, {0, 0xFFFF, 0}},
        {"blue", 43690, 0xFFFF, 0xFFFF, {0, 0, 0xFFFF}},
        {"grey without saturation", 12345, 0, 0x4000, {0x4000, 0x4000, 0x4000}},
        {"black", 0, 0, 0, {0, 0, 0}},
        // f = 5461 × 6 / 65535 = 32766 / 65535: green rises to 32766 in sector 0.
        {"orange", 5461, 0xFFFF, 0xFFFF, {0xFFFF, 32766, 0}},
        // Sector 3 (cyan to blue) at half value and half saturation: p = 0.25, v = 0.5.
        {"dim blue", 43690, 0x8000, 0x8000, {16384, 16384, 0x8000}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const qvColor color(c.hue, c.saturation, c.value, qvColor::kModelHSV);
        const Rgb rgb = RgbOf(color);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(rgb[i], c.rgb[i], 1) << i;  // one unit of rounding in the 16-bit channel
    }
}

TEST(qvColorConstruct, PresetPalette) {
    struct Case {
        int32_t index;
        Rgb rgb;
    };
    // Indices 30 and -1 do not fail: they give black, and the colour still counts as valid RGB.
    const Case kCases[] = {
        {0, {0xE600, 0xE600, 0xE600}}, {1, {0x8C8C, 0x8C8C, 0x8C8C}}, {6, {0, 0, 0}},
        {8, {0xEEEE, 0xEEEE, 0xEEEE}}, {12, {0x8D00, 0x8D00, 0xA900}}, {25, {0xFC00, 0, 0}},
        {27, {0, 0xFC00, 0}},          {29, {0x6D00, 0x6D00, 0x6D00}},
        {30, {0, 0, 0}},               {-1, {0, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.index);
        const qvColor color(c.index);
        EXPECT_EQ(color.Model(), qvColor::kModelRGB);
        EXPECT_TRUE(color.IsRGBValid());
        EXPECT_FALSE(color.IsHSVValid());
        EXPECT_EQ(RgbOf(color), c.rgb);
    }
    // Starting from HSV shows that a preset replaces the model and also drops the old HSV triple,
    // which would otherwise describe another colour.
    qvColor reset(0, 0x8000, 0x8000, qvColor::kModelHSV);
    reset.SetFromPreset(8);
    EXPECT_EQ(reset.Model(), qvColor::kModelRGB);
    EXPECT_FALSE(reset.IsHSVValid());
    EXPECT_EQ(RgbOf(reset), (Rgb{0xEEEE, 0xEEEE, 0xEEEE}));
}

TEST(qvColorPacked, SixteenBitChannelsOver257) {
    struct Case {
        const char* name;
        Rgb rgb;
        uint32_t packed;
    };
    // Red goes into the lowest byte and blue into the third: 0x6060 / 257 = 0x60, 0x7171 gives
    // 0x71 and 0x9191 gives 0x91, packed as 0x917160. Division drops the remainder, so 0x0100,
    // which is 256, becomes 0.
    const Case kCases[] = {
        {"track colour", {0x6060, 0x7171, 0x9191}, 0x917160},
        {"white", {0xFFFF, 0xFFFF, 0xFFFF}, 0xFFFFFF},
        {"black", {0, 0, 0}, 0},
        // 0xFF00 / 257 = 254.0: not the high byte.
        {"not the high byte", {0xFF00, 0x0100, 0x00FF}, 0x0000FE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PackedColorRef(qvColor(c.rgb[0], c.rgb[1], c.rgb[2], qvColor::kModelRGB)), c.packed);
    }
}

// The left colour's model decides which triple is compared, and nothing is converted on the way.
// The same pair can therefore differ at first and be equal after a mere read.
TEST(qvColor, EqualsComparesStoredChannelsOfItsOwnModel) {
    qvColor red(65535, 0, 0, qvColor::kModelRGB);
    qvColor redAsHsv(0, 65535, 65535, qvColor::kModelHSV);
    // The other colour is not converted: its RGB triple was never filled.
    EXPECT_FALSE(red.Equals(redAsHsv));
    EXPECT_TRUE(red.NotEquals(redAsHsv));
    redAsHsv.GetRed();  // fills its RGB triple
    EXPECT_TRUE(red.Equals(redAsHsv));
    qvColor odd(1, 2, 3, 7);
    // With an unknown model there is no triple to compare, so a colour is not even equal to
    // itself.
    EXPECT_FALSE(odd.Equals(odd));
}

TEST(qvColor, SetPresetAndShadeTable) {
    // Preset 6 is black, so a red of 0xFFFF can only have come from preset 10.
    qvColor color(6);
    color.SetPreset(10);
    EXPECT_EQ(color.GetRed(), 0xFFFF);
    EXPECT_EQ(GetShadeColorRef(0), 0x00FFFFFFu);
    EXPECT_EQ(GetShadeColorRef(16), 0x00FFCCCCu);  // red CC, green CC, blue FF
    EXPECT_EQ(GetShadeColorRef(19), 0x00993333u);
    EXPECT_EQ(GetShadeColorRef(13), 0u);
}
