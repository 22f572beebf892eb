/*
 * Fixes the exact arithmetic of the colour blending kernels, first on FloatColor and then on
 * four-byte pixels, together with the mode names and pixel helpers. A kernel blends a source into
 * a destination in place, so the tests hand it a fresh copy of the destination and compare that
 * copy afterwards. Float results get a small tolerance, while byte results must match exactly,
 * which makes the choice between truncating and rounding part of what is checked. BlendWithMode
 * picks a float kernel by number, and other tests call the kernels directly.
 */
#include "foundation/BlendModes.h"
#include "foundation/FloatColor.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <string>

// A tolerance of 0.0 demands equality, which the tests below use where a kernel should copy or
// leave a colour and not compute it. The checks do not stop at the first failure, so one run shows
// each wrong channel.
static void ExpectColorNear(const FloatColor& actual, const FloatColor& expected, double tolerance) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

// Float results are stored in single precision.
constexpr double kFloatTolerance = 1e-6;

// Modes count from 1 while the array counts from 0, hence mode - 1. The order of the names is
// therefore the numbering itself, and moving one would change what a stored number means.
TEST(BlendModeNames, WrittenAndRead) {
    const char* const kNames[] = {"Normal",  "Screen", "Multiply",   "Overlay",    "SoftLight",
                                  "Add",     "MagicGlue1", "MagicGlue2", "MagicGlue3"};
    for (int mode = 1; mode <= 9; ++mode) {
        SCOPED_TRACE(mode);
        EXPECT_STREQ(BlendModeName(mode), kNames[mode - 1]);
        EXPECT_EQ(BlendModeFromName(kNames[mode - 1]), mode);
    }
    struct Case {
        const char* text;
        int mode;
    };
    // Reading is exact about case and spaces, with "Soft Light" accepted as a second spelling of
    // mode 5. Other text, an empty string and null all fall back to 1, Normal.
    const Case kRead[] = {{"Soft Light", 5}, {"softlight", 1}, {"screen", 1}, {"", 1}, {nullptr, 1}, {"Add ", 1}};
    for (const Case& c : kRead) {
        SCOPED_TRACE(c.text ? c.text : "(null)");
        EXPECT_EQ(BlendModeFromName(c.text), c.mode);
    }
    // 0 and 10 lie just outside the range 1 to 9 on either side.
    EXPECT_STREQ(BlendModeName(0), "Normal");
    EXPECT_STREQ(BlendModeName(10), "Normal");
}

// One source over one opaque destination with straight colours; every expected value
// worked out by hand from the kernels' formulas (sa = 0.5, da = 1).
TEST(FloatBlendModes, StraightOverOpaqueDestination) {
    const FloatColor source = {0.8f, 0.4f, 0.2f, 0.5f};
    // Blue is already at 1 to try the upper limit: add would otherwise give 1 + 0.5 × 0.2 = 1.1.
    // Green at 0.6 takes the lighter branch of overlay, 1 - 2 × 0.6 × 0.4 = 0.52.
    const FloatColor destination = {0.5f, 0.6f, 1.0f, 1.0f};
    struct Case {
        int mode;
        FloatColor expected;
    };
    // Where a row names B, that is the blended colour before it is mixed in by the source alpha:
    // for overlay, red is 0.5 × 0.5 + 0.8 × 0.5 = 0.65. The combined modes feed each result into
    // the next step. Mode 8 takes red from 0.5 to 0.7 by screen, to 0.79 by overlay and to 0.711
    // by multiply, so swapping steps changes the numbers.
    const Case kCases[] = {
        {1, {0.65f, 0.5f, 0.6f, 1}},               // D × 0.5 + S × 0.5
        {2, {0.7f, 0.68f, 1.0f, 1}},               // 1 - (1 - D)(1 - 0.5 S)
        {3, {0.45f, 0.42f, 0.6f, 1}},              // 0.5 S D + 0.5 D
        {4, {0.65f, 0.56f, 1.0f, 1}},              // B = (0.8, 0.52, 1)
        {5, {0.5621320f, 0.576f, 1.0f, 1}},        // B = (√0.5 × 0.6 + 0.2, 0.552, 1)
        {6, {0.9f, 0.8f, 1.0f, 1}},                // D + 0.5 S, limited to 1
        {7, {0.63f, 0.476f, 0.6f, 1}},             // screen, then multiply
        {8, {0.711f, 0.4536f, 0.6f, 1}},           // screen, overlay, multiply
        {9, {0.67f, 0.536f, 0.64f, 1}},            // multiply, then screen
        {12, {0.65f, 0.5f, 0.6f, 1}},              // unknown modes blend as Normal
        {0, {0.65f, 0.5f, 0.6f, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        FloatColor d = destination;
        source.BlendWithMode(c.mode, d, true);
        ExpectColorNear(d, c.expected, kFloatTolerance);
    }
}

TEST(FloatBlendModes, TranslucentDestinationAndPremultiplied) {
    const FloatColor source = {0.8f, 0.4f, 0.2f, 0.5f};
    // Multiply into alpha 0.5: step 2 gives (0.45, 0.42, 0.6), alpha 0.75, then
    // D × 0.5 + S × 0.25 = (0.425, 0.31, 0.35), divided by 0.75.
    FloatColor d = {0.5f, 0.6f, 1.0f, 0.5f};
    // The new alpha is 0.5 + 0.5 × 0.5 = 0.75. The source's 0.25 is its alpha times the half that
    // the destination leaves uncovered, and the division by 0.75 turns the sum back into a
    // straight colour.
    source.BlendMultiply(d, true);
    ExpectColorNear(d, {0.425f / 0.75f, 0.31f / 0.75f, 0.35f / 0.75f, 0.75f}, kFloatTolerance);

    // Premultiplied add: plain sums, each limited to 1, alpha 0.9 + 0.5 limited to 1.
    const FloatColor premultiplied = {0.4f, 0.2f, 0.1f, 0.5f};
    // The premultiplied source is the straight one above times its alpha of 0.5. Blue would reach
    // 1.05 and alpha 1.4 without the limit.
    FloatColor sum = {0.5f, 0.6f, 0.95f, 0.9f};
    BlendAdd(premultiplied, sum, false);
    ExpectColorNear(sum, {0.9f, 0.8f, 1.0f, 1.0f}, kFloatTolerance);

    // Premultiplied over: D × 0.5 + S.
    FloatColor over = {0.2f, 0.2f, 0.2f, 0.4f};
    BlendOver(premultiplied, over, false, false);
    // Alpha follows the same rule as the colours: 0.4 × 0.5 + 0.5 = 0.7.
    ExpectColorNear(over, {0.5f, 0.3f, 0.2f, 0.7f}, kFloatTolerance);
}

TEST(FloatBlendModes, TransparentCases) {
    const FloatColor source = {0.8f, 0.4f, 0.2f, 0.5f};
    // The 0.3 left under a zero alpha is deliberate: the kernels in the table must ignore it and
    // give the source unchanged.
    const FloatColor empty = {0.3f, 0.3f, 0.3f, 0.0f};
    struct Case {
        const char* name;
        int mode;
    };
    const Case kCopying[] = {{"multiply", 3}, {"overlay", 4}, {"soft light", 5}, {"add", 6}};
    for (const Case& c : kCopying) {
        for (bool straight : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (straight ? " straight" : " premultiplied"));
            FloatColor d = empty;
            source.BlendWithMode(c.mode, d, straight);
            ExpectColorNear(d, source, 0.0);
        }
    }
    // Screen has no such case: premultiplied, 1 - (1 - 0.3)(1 - S).
    FloatColor screened = empty;
    BlendScreen(source, screened, false);
    // Here the colour under the zero alpha does count: red is 1 - 0.7 × 0.2 = 0.86, where a copy
    // would have given 0.8.
    ExpectColorNear(screened, {0.86f, 0.58f, 0.44f, 0.5f}, kFloatTolerance);

    // White makes a slip visible: in the premultiplied case a plain sum would push all three
    // colours to 1, so a source alpha of 0 must leave the destination as it was.
    const FloatColor clear = {1, 1, 1, 0};
    for (bool straight : {true, false}) {
        SCOPED_TRACE(straight ? "straight" : "premultiplied");
        const FloatColor before = {0.1f, 0.2f, 0.3f, 0.6f};
        FloatColor over = before;
        BlendOver(clear, over, straight, straight);
        ExpectColorNear(over, before, 0.0);
        FloatColor added = before;
        BlendAdd(clear, added, straight);
        ExpectColorNear(added, before, 0.0);
    }

    const FloatColor opaque = {0.9f, 0.1f, 0.4f, 1.0f};
    FloatColor under = {0.2f, 0.7f, 0.3f, 0.35f};
    // An opaque source replaces colour and alpha exactly, with no trace of the destination's 0.35.
    BlendOver(opaque, under, true, true);
    ExpectColorNear(under, opaque, 0.0);
}

TEST(FloatBlendModes, PremultipliedAddStaysWithinOne) {
    const float kValues[] = {0.0f, 0.3f, 0.7f, 1.0f};
    for (float s : kValues) {
        for (float d : kValues) {
            for (float sa : {0.2f, 1.0f}) {
                for (float da : {0.5f, 1.0f}) {
                    // Colours are multiplied by their alpha to make proper premultiplied pixels.
                    // All three channels get the same value, so checking red covers green and
                    // blue. Unlimited, 0.7 over 0.7 with both alphas at 1 would reach 1.4.
                    FloatColor dest = {d * da, d * da, d * da, da};
                    BlendAdd({s * sa, s * sa, s * sa, sa}, dest, false);
                    ASSERT_LE(dest.red, 1.0f);
                    ASSERT_LE(dest.alpha, 1.0f);
                }
            }
        }
    }
}

TEST(FloatBlendModes, ThreeChannelKernels) {
    const FloatColor source = {0.8f, 0.4f, 0.2f, 0.5f};
    struct Case {
        const char* name;
        // The destination is three bare floats with no alpha, so only the source alpha weighs the
        // mix.
        void (*kernel)(const FloatColor&, float*, bool);
        std::array<float, 3> expected;
    };
    // Linear light is not limited before it is mixed. Red gives 2 × 0.8 + 0.5 - 1 = 1.1, and 1.1 ×
    // 0.5 + 0.5 × 0.5 = 0.8; cutting 1.1 to 1 first would give 0.75.
    const Case kCases[] = {
        {"linear light", BlendLinearLight3, {0.8f, 0.5f, 0.7f}},  // (2S + D - 1) × 0.5 + D × 0.5
        {"lighten", BlendLighten3, {0.65f, 0.6f, 1.0f}},          // only red is lighter
        {"darken", BlendDarken3, {0.5f, 0.5f, 0.6f}},             // green and blue
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        float d[3] = {0.5f, 0.6f, 1.0f};
        c.kernel(source, d, true);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(d[i], c.expected[i], kFloatTolerance) << i;
    }
}

// --- 8-bit kernels (source RGBA, destination ARGB unless named) -------------------------

using Pixel = std::array<uint8_t, 4>;

TEST(ByteBlendModes, Table) {
    struct Case {
        const char* name;
        void (*kernel)(const uint8_t*, uint8_t*);
        Pixel source;
        Pixel destination;
        Pixel expected;
    };
    // Rounding differs between kernels and the rows hold each to its own: screen cuts 221.57 to
    // 221, while overlay takes 156.86 up to 157. Linear light leaves the destination alpha alone,
    // here 77, even under an opaque source. For "multiply empty" the whole source is copied,
    // including its alpha of 7. In the last three rows the destination is RGBA, so its alpha is
    // the fourth byte and not the first.
    const Case kCases[] = {
        {"over opaque", BlendOverBytes, {200, 100, 50, 255}, {255, 10, 20, 30}, {255, 200, 100, 50}},
        // sa = 128/255: 10 × 127/255 + 200 × 128/255 = 105.37 → 105, and so on.
        {"over half", BlendOverBytes, {200, 100, 50, 128}, {255, 10, 20, 30}, {255, 105, 60, 40}},
        {"over empty copies in ARGB order", BlendOverBytes, {200, 100, 50, 128}, {0, 1, 2, 3}, {128, 200, 100, 50}},
        {"over clear source", BlendOverBytes, {200, 100, 50, 0}, {90, 1, 2, 3}, {90, 1, 2, 3}},
        {"behind opaque", BlendBehindBytes, {200, 100, 50, 255}, {255, 10, 20, 30}, {255, 10, 20, 30}},
        // 255 - 155 × (255 - S) / 255, truncated.
        {"screen", BlendScreenBytes, {200, 100, 50, 255}, {255, 100, 100, 100}, {255, 221, 160, 130}},
        // S × D / 255, truncated: 78.4, 39.2, 19.6.
        {"multiply", BlendMultiplyBytes, {200, 100, 50, 255}, {255, 100, 100, 100}, {255, 78, 39, 19}},
        {"multiply empty", BlendMultiplyBytes, {200, 100, 50, 7}, {0, 100, 100, 100}, {7, 200, 100, 50}},
        // D + S × 128/255: 150.2, 125.1, 200.4.
        {"add", BlendAddBytes, {100, 50, 200, 128}, {255, 100, 100, 100}, {255, 150, 125, 200}},
        {"add saturates", BlendAddBytes, {255, 255, 255, 255}, {255, 200, 1, 0}, {255, 255, 255, 255}},
        // L = 2S + D - 255 limited to 0..255.
        {"linear light", BlendLinearLightBytes, {200, 100, 50, 255}, {77, 100, 100, 100}, {77, 245, 45, 0}},
        {"lighten", BlendLightenBytes, {200, 100, 50, 255}, {255, 100, 100, 100}, {255, 200, 100, 100}},
        {"darken", BlendDarkenBytes, {200, 100, 50, 255}, {255, 100, 100, 100}, {255, 100, 100, 50}},
        // Overlay with D ≤ 128: 2 S D / 255 = 156.86, 78.43, 39.2 → rounded.
        {"overlay dark", BlendOverlayBytes, {200, 100, 50, 255}, {255, 100, 100, 100}, {255, 157, 78, 39}},
        // Overlay with D > 128: 255 - 2 (255 - S)(255 - D) / 255 = 255 - 2 × 55 × 55 / 255 = 231.27.
        {"overlay light", BlendOverlayBytes, {200, 200, 200, 255}, {255, 200, 200, 200}, {255, 231, 231, 231}},
        {"over rgba", BlendOverRgba, {200, 100, 50, 128}, {10, 20, 30, 255}, {105, 60, 40, 255}},
        {"over argb to rgba", BlendOverArgbToRgba, {128, 200, 100, 50}, {10, 20, 30, 255}, {105, 60, 40, 255}},
        {"behind rgba into empty", BlendBehindRgba, {1, 2, 3, 4}, {9, 9, 9, 0}, {1, 2, 3, 4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixel d = c.destination;
        c.kernel(c.source.data(), d.data());
        EXPECT_EQ(d, c.expected);
    }
}

TEST(ByteBlendModes, Helpers) {
    // Zero gives 0 and not infinity, so multiplying by the table entry stays finite for an alpha
    // of 0. Index 511 lies above 510, the largest sum of two bytes.
    EXPECT_EQ(ReciprocalTable(0), 0.0);
    EXPECT_EQ(ReciprocalTable(4), 0.25);
    EXPECT_DOUBLE_EQ(ReciprocalTable(511), 1.0 / 511);

    struct Case {
        const char* name;
        Pixel argb;
        Pixel expected;
    };
    // For half alpha, 64 × 1.9921875 = 127.5 gives 127 and 32 gives 63.75, cut to 63. In the last
    // row the factor is 255/100, so 200 would become 510 and is held at 255.
    const Case kCases[] = {
        // × 255/128 = 1.9921875, truncated.
        {"half alpha", {128, 64, 32, 128}, {128, 127, 63, 255}},
        {"opaque unchanged", {255, 64, 32, 128}, {255, 64, 32, 128}},
        {"clear unchanged", {0, 64, 32, 128}, {0, 64, 32, 128}},
        // Colour above alpha (not a premultiplied pixel): limited to 255, not wrapped.
        {"colour above alpha", {100, 200, 100, 50}, {100, 255, 255, 127}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Pixel argb = c.argb;
        UnpremultiplyArgbBytes(argb.data());
        EXPECT_EQ(argb, c.expected);
        // This is the same pixel with alpha moved from first to last, so both orders are held to
        // one set of expected values.
        Pixel rgba = {c.argb[1], c.argb[2], c.argb[3], c.argb[0]};
        UnpremultiplyRgbaBytes(rgba.data());
        // The extra parentheses keep the commas inside the braces from being taken as separators
        // of macro arguments.
        EXPECT_EQ(rgba, (Pixel{c.expected[1], c.expected[2], c.expected[3], c.expected[0]}));
    }

    const Pixel half = {200, 0, 0, 128};   // premultiplied red 100.4
    const Pixel full = {100, 0, 0, 255};   // premultiplied red 100
    // The raw reds are 100 apart, but once multiplied by alpha they differ by only 0.4, which lies
    // between the two limits tried. The alphas, 128 and 255, are not compared, or the first call
    // would be true.
    EXPECT_FALSE(BytesDifferPremultiplied(half.data(), full.data(), 1.0));
    EXPECT_TRUE(BytesDifferPremultiplied(half.data(), full.data(), 0.3));

    Pixel copy = {0, 0, 0, 0};
    // The destination comes first here, the other way round from the blending kernels.
    CopyPixelBytes(copy.data(), half.data());
    EXPECT_EQ(copy, half);
}
