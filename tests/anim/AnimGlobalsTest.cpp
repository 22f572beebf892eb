/*
 * Checks the conversion between frame numbers and timecode text, the rules of the setters, and how
 * keys are read from text. Conversions are compared with a separate double-precision calculation
 * over a long range of frames, then with fixed values for short, malformed and overlong input. The
 * remaining tests follow when the globals count as set, which decides whether they are written
 * with the scene, and what a bad frame rate leaves behind. Every test takes the globals from a
 * scene of its own, so no setting carries over.
 */
#include "anim/AnimGlobals.h"

#include "scene/SceneX.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

// The returned reference belongs to the scene's globals, so the scene has to outlive it.
AnimGlobals& GlobalsOf(SceneX& scene) { return *static_cast<AnimGlobals*>(scene.GetAnimGlobals()); }

// Copies the text into a std::string, so that EXPECT_EQ compares characters rather than the
// addresses of buffers.
std::string Timecode(const AnimGlobals& globals, int32_t frames, bool forceHours = false) {
    char text[AnimGlobals::kTimecodeSize];
    globals.FrameToTimecode(frames, text, sizeof text, forceHours);
    return text;
}

// Whether a quotient lies so near a whole number that single and double precision may
// round it apart (only possible at fractional rates).
bool NearWhole(double value, bool fractionalRate) {
    // The distance is checked on both sides: 2.9995 and 3.0005 both count as near 3. At whole
    // rates the answer is false, so no frame is skipped there.
    const double slack = value - std::floor(value);
    return fractionalRate && (slack < 1e-3 || slack > 1.0 - 1e-3);
}

// The same format computed apart, in double precision from the seconds: h:mm:ss:ff with
// the frame digit the whole frames left over. Answers false near a digit boundary.
bool ReferenceTimecode(double fps, int32_t frames, std::string& out) {
    const bool fractional = fps != std::floor(fps);
    const double seconds = frames / fps;
    // The added 1e-9 lifts a quotient that rounding left just below a whole number. At 30 frames
    // per second, frame 1830 gives 0 hours, 1 minute with 30 frames left, 1 second and 0 frames,
    // hence "0:01:01:00".
    const double hours = std::floor(seconds / 3600.0 + 1e-9);
    double rest = frames - hours * 3600.0 * fps;
    const double minutes = std::floor(rest / (60.0 * fps) + 1e-9);
    if (NearWhole(seconds / 3600.0, fractional) || NearWhole(rest / (60.0 * fps), fractional)) return false;
    rest -= minutes * 60.0 * fps;
    const double secs = std::floor(rest / fps + 1e-9);
    if (NearWhole(rest / fps, fractional)) return false;
    rest -= secs * fps;
    const double digit = std::floor(rest + 1e-9);
    if (NearWhole(rest, fractional)) return false;
    char text[64];
    std::snprintf(text, sizeof text, "%d:%02d:%02d:%02d", int(hours), int(minutes), int(secs), int(digit));
    out = text;
    return true;
}

}  // namespace

TEST(AnimGlobals, TimecodeTablesAgainstReference) {
    for (float fps : {24.0f, 25.0f, 30.0f, 29.97f}) {
        SCOPED_TRACE(fps);
        SceneX scene;
        AnimGlobals& globals = GlobalsOf(scene);
        globals.SetFramesPerSecond(fps);
        int compared = 0;
        // A step of 37 shares no factor with 24, 25 or 30, so the samples run through every frame
        // digit instead of hitting the same few.
        for (int32_t frame = 0; frame <= 120000; frame += 37) {
            std::string expected;
            if (!ReferenceTimecode(double(fps), frame, expected)) continue;
            ++compared;
            // Hours are forced because the reference writes them even when they are 0.
            const std::string text = Timecode(globals, frame, true);
            ASSERT_EQ(text, expected) << "frame " << frame;
            // Back again: the reference sum of the fields, rounded to a whole frame.
            int h = 0, m = 0, s = 0, f = 0;
            ASSERT_EQ(std::sscanf(text.c_str(), "%d:%d:%d:%d", &h, &m, &s, &f), 4);
            const double back = std::trunc(f + s * double(fps) + m * 60.0 * double(fps) + h * 3600.0 * double(fps) + 0.5);
            // One frame of tolerance is needed at 29.97, where the text keeps only whole frames
            // and the fraction is lost on the way back.
            ASSERT_NEAR(globals.TimecodeToFrame(text.c_str()), back, 1.0) << text;
        }
        // The loop visits 3244 frames. The lower bound makes sure that frames skipped near a digit
        // boundary do not leave the comparison almost empty.
        EXPECT_GT(compared, 2500);
    }
}

TEST(AnimGlobals, TimecodeEdgeCases) {
    SceneX scene;
    AnimGlobals& globals = GlobalsOf(scene);
    struct Case {
        int32_t frames;
        bool forceHours;
        const char* text;
    };
    // Values for 30 frames per second, the rate of fresh globals. 45 frames are 1 second and 15
    // frames; minutes and hours appear only once reached, unless hours are forced. 107999 is one
    // frame short of the hour.
    const Case kToText[] = {{0, false, "00:00"},        {45, false, "01:15"},        {1830, false, "01:01:00"},
                            {108000, false, "1:00:00:00"}, {107999, false, "59:59:29"}, {45, true, "0:00:01:15"}};
    for (const Case& c : kToText) {
        SCOPED_TRACE(c.frames);
        EXPECT_EQ(Timecode(globals, c.frames, c.forceHours), c.text);
    }
    struct Back {
        const char* text;
        int32_t frames;
    };
    // Digits without separators are split in pairs from the right: "115" is 1:15, or 45 frames,
    // and "1234" is 12 * 30 + 34 = 394. An empty field counts as 0, so "1::2" is 1800 + 0 + 2 =
    // 1802.
    const Back kToFrames[] = {{"115", 45}, {"1234", 394}, {"1:02:03:04", 111694}, {"1::2", 1802}, {":12", 12}, {"", 0}};
    for (const Back& c : kToFrames) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(globals.TimecodeToFrame(c.text), c.frames);
    }
    // Fractional rates reach the hour on time: 29.97 frames per second make 107892 frames an hour.
    globals.SetFramesPerSecond(29.97f);
    EXPECT_EQ(Timecode(globals, 107892), "1:00:00:00");
    // 59 minutes take 106093.8 frames and 59 seconds 1768.23, which leaves 28.97; the fraction is
    // dropped and 28 is shown.
    EXPECT_EQ(Timecode(globals, 107891), "59:59:28");
}

TEST(AnimGlobals, BoundedTimecodeText) {
    SceneX scene;
    AnimGlobals& globals = GlobalsOf(scene);
    const std::string longText(500, '9');
    const std::string longFields = "999999999999999999999:99999999999999999999:1:2";
    for (const std::string& text : {longText, longFields, std::string(200, ':'), std::string("12:ab:34")}) {
        SCOPED_TRACE(text.substr(0, 20));
        const int32_t frames = globals.TimecodeToFrame(text.c_str());
        // Only the sign matters here: numbers too large for an int32_t must not wrap around to a
        // negative frame.
        EXPECT_GE(frames, 0);
    }
    // Every character that is not a digit separates fields: "12" is a fifth field here.
    EXPECT_EQ(globals.TimecodeToFrame("12:ab:34"), 34);
}

TEST(AnimGlobals, SettersAndWorkStart) {
    SceneX scene;
    AnimGlobals& globals = GlobalsOf(scene);
    EXPECT_FALSE(globals.HasValuesSet());
    EXPECT_EQ(tolbtest::WriteText(scene).find("AnimGlobals"), std::string::npos);
    globals.SetFrameStart(10);
    // Until it is set itself, the work start follows the frame start. After SetWorkFrameStart(5),
    // a later change of the frame start leaves it at 5.
    EXPECT_EQ(globals.GetWorkFrameStart(), 10);
    EXPECT_TRUE(globals.HasValuesSet());
    globals.SetWorkFrameStart(5);
    globals.SetFrameStart(20);
    EXPECT_EQ(globals.GetWorkFrameStart(), 5);
    EXPECT_NE(tolbtest::WriteText(scene).find("begin AnimGlobals"), std::string::npos);
    // A rate of 0 or below would divide the conversions by zero.
    globals.SetFramesPerSecond(0.0f);
    globals.SetFramesPerSecond(-5.0f);
    // Both calls are ignored and the rate stays at the 30 it started with.
    EXPECT_EQ(globals.GetFramesPerSecond(), 30.0f);
}

TEST(AnimGlobals, ReadingKeys) {
    struct Case {
        const char* label;
        const char* text;
        float fps;
        bool displayAsFrames;
        int32_t passes;
        bool refused = false;  ///< the rate's line fails the read
    };
    // A switch accepts any non-zero number and a count accepts "on" as 1. A bad rate leaves 30 in
    // place, and the keys after it are still read, as the 4 passes in the negative case show.
    const Case kCases[] = {
        {"switches", "displayAsFrames 7\nmotionBlurPasses on\nend AnimGlobals\n", 30.0f, true, 1},
        {"rate", "framesPerSecond 29.97\nend AnimGlobals\n", 29.97f, false, 1},
        {"zero rate refused", "framesPerSecond 0\nend AnimGlobals\n", 30.0f, false, 1},
        {"negative rate refused", "framesPerSecond -12\nmotionBlurPasses 4\nend AnimGlobals\n", 30.0f, false, 4},
        {"unreadable rate", "framesPerSecond fast\nend AnimGlobals\n", 30.0f, false, 1},
        {"rate its six decimals save as 0", "framesPerSecond 1e-7\nend AnimGlobals\n", 30.0f, false, 1, true},
        {"rate past what a timeline shows", "framesPerSecond 4294967295\nend AnimGlobals\n", 30.0f, false, 1, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        SceneX scene;
        AnimGlobals& globals = GlobalsOf(scene);
        const tolbtest::ReadOutcome outcome = tolbtest::ReadText(globals, c.text);
        EXPECT_EQ(globals.GetFramesPerSecond(), c.fps);
        EXPECT_EQ(globals.GetDisplayAsFrames(), c.displayAsFrames);
        EXPECT_EQ(globals.GetMotionBlurPasses(), c.passes);
        EXPECT_EQ(outcome.failures, c.refused ? 1 : 0);
        // A rate of 0, a negative one or a word is dropped without a failure, and the globals
        // still count as set. The two refused rates report one failure and leave them unset.
        EXPECT_EQ(globals.HasValuesSet(), !c.refused);
    }
}
