/*
 * Checks the colour arithmetic of FloatColor: conversion to and from bytes, premultiplied and
 * straight alpha, compositing, interpolation and blending into a packed pixel. Most tests walk a
 * table of named cases and compare results with values worked out by hand, so a change in scaling,
 * rounding or channel order shows up as a wrong number. Operations that change the colour in place
 * run on a copy of the table entry. The tests share no state and can run in any order.
 */
#include "foundation/FloatColor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// The tolerance applies to each channel separately, and 0.0 demands exact equality. Failures are
// reported at these lines whatever the caller, so callers that loop over a table set SCOPED_TRACE
// to identify the case.
static void ExpectColorNear(const FloatColor& actual, const FloatColor& expected, double tolerance) {
    EXPECT_NEAR(actual.red, expected.red, tolerance);
    EXPECT_NEAR(actual.green, expected.green, tolerance);
    EXPECT_NEAR(actual.blue, expected.blue, tolerance);
    EXPECT_NEAR(actual.alpha, expected.alpha, tolerance);
}

TEST(FloatColorBytes, FromBytesUsesTheStoredFactor) {
    const uint8_t rgba[4] = {0, 128, 255, 1};
    FloatColor c;
    c.FromBytes(rgba);
    EXPECT_EQ(c.red, 0.0f);
    EXPECT_NEAR(c.green, 0.50196, 1e-5);
    // 255 × 0.00392157 lands just above 1.
    EXPECT_GT(c.blue, 1.0f);
    EXPECT_NEAR(c.blue, 1.0000002, 1e-7);
    EXPECT_NEAR(c.alpha, 1.0 / 255, 1e-7);

    const uint8_t argb[4] = {255, 0, 128, 1};
    FloatColor d;
    d.FromArgbBytes(argb);
    EXPECT_EQ(d.red, 0.0f);
    EXPECT_EQ(d.green, c.green);
    // Exact equality holds because both channels come from byte 255 through the same factor, so an
    // alpha read from bytes also ends slightly above 1.
    EXPECT_EQ(d.alpha, c.blue);

    const uint8_t rgb[3] = {255, 0, 128};
    FloatColor e;
    e.FromRgbBytes(rgb);
    // With no alpha byte to read, alpha is exactly 1, not the slightly larger value that byte 255
    // would give.
    EXPECT_EQ(e.alpha, 1.0f);
    EXPECT_EQ(e.blue, c.green);
}

TEST(FloatColorBytes, ToBytesTruncatesAndClamps) {
    struct Case {
        const char* name;
        float in;
        uint8_t out;
    };
    // The expected bytes follow from scaling by 256, truncating and limiting to 255: 0.5 gives
    // 128, 0.999 gives 255.74 and so 255, 0.0039 gives 0.998 and so 0. Converting an out-of-range
    // or NaN float to an integer is undefined in C++, so the limits have to apply before the
    // conversion.
    const Case kCases[] = {
        {"one", 1.0f, 255},
        {"just below one", 0.999f, 255},
        {"half", 0.5f, 128},
        {"zero", 0.0f, 0},
        {"negative", -0.1f, 0},
        {"above one", 2.0f, 255},
        {"one 256th", 1.0f / 256, 1},
        {"just below one 256th", 0.0039f, 0},
        {"huge", 1e30f, 255},
        {"not a number", std::numeric_limits<float>::quiet_NaN(), 0},
        {"infinite", std::numeric_limits<float>::infinity(), 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The tested value sits in both red and alpha, with green 0 and blue 1, so a swapped
        // channel order shows up in the byte positions below.
        const FloatColor color = {c.in, 0.0f, 1.0f, c.in};
        // No case expects 9, so a checked byte that was never written fails.
        uint8_t rgba[4] = {9, 9, 9, 9};
        color.ToBytes(rgba);
        EXPECT_EQ(rgba[0], c.out);
        EXPECT_EQ(rgba[1], 0);
        EXPECT_EQ(rgba[2], 255);
        EXPECT_EQ(rgba[3], c.out);
        uint8_t argb[4] = {9, 9, 9, 9};
        color.ToArgbBytes(argb);
        EXPECT_EQ(argb[0], c.out);
        EXPECT_EQ(argb[1], c.out);
        EXPECT_EQ(argb[3], 255);
        const float rgb[3] = {c.in, 1.0f, 0.0f};
        uint8_t bytes[3] = {9, 9, 9};
        ColorToRgbBytes(rgb, bytes);
        EXPECT_EQ(bytes[0], c.out);
        EXPECT_EQ(bytes[1], 255);
    }
}

// Reading multiplies by about 1/255 and writing by 256, so b comes back as roughly b + b/255
// before truncation: 254 becomes 254.996 and yields 254. Only 255 reaches 256, and the upper limit
// brings it back.
TEST(FloatColorBytes, EveryByteSurvivesTheRoundTrip) {
    for (int b = 0; b < 256; ++b) {
        const uint8_t in[4] = {static_cast<uint8_t>(b), static_cast<uint8_t>(255 - b), 0, 255};
        FloatColor c;
        c.FromBytes(in);
        uint8_t out[4];
        c.ToBytes(out);
        ASSERT_EQ(out[0], b);
        ASSERT_EQ(out[1], 255 - b);
    }
}

TEST(FloatColorAlpha, PremultiplyAndUnpremultiply) {
    FloatColor c = {0.5f, 0.25f, 1.0f, 0.5f};
    c.Premultiply();
    ExpectColorNear(c, {0.25f, 0.125f, 0.5f, 0.5f}, 0.0);
    c.Unpremultiply();
    ExpectColorNear(c, {0.5f, 0.25f, 1.0f, 0.5f}, 1e-7);

    struct Case {
        const char* name;
        FloatColor color;
    };
    // Alpha 0 has no inverse, so the colour must stay as it is. Above 1 there is no division
    // either: 0.3 at alpha 1.5 stays 0.3 instead of becoming 0.2.
    const Case kUnchanged[] = {{"alpha 0", {0.3f, 0.6f, 0.9f, 0.0f}},
                               {"alpha 1", {0.3f, 0.6f, 0.9f, 1.0f}},
                               {"alpha above 1", {0.3f, 0.6f, 0.9f, 1.5f}}};
    for (const Case& u : kUnchanged) {
        SCOPED_TRACE(u.name);
        FloatColor copy = u.color;
        copy.Unpremultiply();
        ExpectColorNear(copy, u.color, 0.0);
    }
    FloatColor opaque = {0.3f, 0.6f, 0.9f, 1.0f};
    opaque.Premultiply();
    ExpectColorNear(opaque, {0.3f, 0.6f, 0.9f, 1.0f}, 0.0);
}

TEST(FloatColorAlpha, AccumulateBehind) {
    struct Case {
        const char* name;
        bool straight;
        FloatColor front;
        FloatColor back;
        FloatColor expected;
    };
    // The front keeps its full weight and the back fills the remaining 1 - alpha, so an opaque
    // front hides it. In the straight case over an opaque back, front and back each weigh 0.5,
    // giving (0.5, 0, 0.5) at alpha 1.
    const Case kCases[] = {
        // k = 0.6 of the back colour is added.
        {"premultiplied", false, {0.2f, 0, 0, 0.4f}, {0, 0.5f, 0, 0.5f}, {0.2f, 0.3f, 0, 0.7f}},
        {"premultiplied opaque front", false, {0.2f, 0, 0, 1}, {0, 1, 1, 1}, {0.2f, 0, 0, 1}},
        {"straight to opaque", true, {1, 0, 0, 0.5f}, {0, 0, 1, 1}, {0.5f, 0, 0.5f, 1}},
        // alpha 0.75; colour (0.5, 0, 0.25) / 0.75.
        {"straight translucent", true, {1, 0, 0, 0.5f}, {0, 0, 1, 0.5f}, {2.0f / 3, 0, 1.0f / 3, 0.75f}},
        {"straight opaque front", true, {0.1f, 0.2f, 0.3f, 1}, {1, 1, 1, 1}, {0.1f, 0.2f, 0.3f, 1}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FloatColor color = c.front;
        if (c.straight)
            color.AccumulateBehindStraight(c.back);
        else
            color.AccumulateBehind(c.back);
        ExpectColorNear(color, c.expected, 1e-6);
    }
}

TEST(FloatColorCompare, LerpAndPremultipliedDifference) {
    const FloatColor a = {0, 1, 0.5f, 1};
    const FloatColor b = {1, 0, 0.5f, 0};
    FloatColor mid;
    // The result goes to the first argument, and the factor counts from a towards b: green falls
    // from 1 to 0.75. Swapped ends would give 0.25.
    a.Lerp(mid, b, 0.25);
    ExpectColorNear(mid, {0.25f, 0.75f, 0.5f, 0.75f}, 1e-7);

    // Premultiplied both are (0.25, 0, 0): equal although their straight colours differ.
    const FloatColor half = {0.5f, 0, 0, 0.5f};
    const FloatColor quarter = {1, 0, 0, 0.25f};
    // The alphas, 0.5 and 0.25, differ by far more than the tolerance, so this also fixes that
    // alpha itself is not compared.
    EXPECT_FALSE(half.DiffersPremultiplied(quarter, 1e-6));
    const FloatColor brighter = {0.7f, 0, 0, 0.5f};  // differs by 0.1 premultiplied
    EXPECT_TRUE(half.DiffersPremultiplied(brighter, 0.1 - 1e-6));
    EXPECT_FALSE(half.DiffersPremultiplied(brighter, 0.1 + 1e-6));
}

TEST(FloatColorOverBytes, StraightAndPremultiplied) {
    struct Case {
        const char* name;
        FloatColor source;
        bool straight;
        uint8_t before[4];  // ARGB
        uint8_t after[4];
    };
    // Blending scales by 255 and truncates, so half red gives 127 here where ToBytes gives 128.
    // The first two cases are the same colour in straight and premultiplied form and must agree.
    // In the over-bright case 4 × 255 = 1020 would wrap to 252 without a limit.
    const Case kCases[] = {
        // red: 0.5 × 255 × 1 = 127.5 → 127; blue: 200 × 1 × 0.5 = 100; alpha 127.5 + 127.5.
        {"straight half red", {1, 0, 0, 0.5f}, true, {255, 0, 0, 200}, {255, 127, 0, 100}},
        // premultiplied: red 0 × 0.5 + 0.5 × 255 = 127.5 → 127; blue 200 × 0.5.
        {"premultiplied", {0.5f, 0, 0, 0.5f}, false, {255, 0, 0, 200}, {255, 127, 0, 100}},
        {"transparent source", {1, 1, 1, 0}, true, {10, 20, 30, 40}, {10, 20, 30, 40}},
        // A source brighter than 1 must not wrap around in the byte.
        {"over-bright", {4, 0, 0, 1}, true, {255, 0, 0, 0}, {255, 255, 0, 0}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint8_t pixel[4] = {c.before[0], c.before[1], c.before[2], c.before[3]};
        c.source.BlendOverBytes(pixel, c.straight, true);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(pixel[i], c.after[i]) << i;
    }
}
