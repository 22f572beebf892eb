/*
 * Checks the scene text value readers on short texts served by a TextStream. The two table tests
 * give each reader a fresh stream and a target preset to a marker value, so a refused text must
 * show in the result and leave the marker in place. The last test draws different kinds of values
 * from one stream, so its reads must stay in the order of the tokens.
 */
#include "foundation/SceneTextValues.h"

#include "foundation/CommandIO.h"

#include "support/SceneTextStream.h"

#include <gtest/gtest.h>

#include <cstring>

using tolbtest::TextStream;

// Each reader either takes the value or fails and leaves the target as it was; the next
// token is never half-consumed into the target.
TEST(SceneTextReaders, NumbersTable) {
    struct Case {
        const char* text;
        bool ok;
        double expected;
    };
    // The marker 7.0 is no row's valid value. "1e999" is a well-formed number but lies past the
    // largest double, about 1.8e308, so it is refused like "inf".
    const Case kCases[] = {
        {"1.5", true, 1.5},   {"-2e3", true, -2000.0}, {"nan", false, 7.0}, {"inf", false, 7.0},
        {"-inf", false, 7.0}, {"1e999", false, 7.0},   {"abc", false, 7.0}, {"", false, 7.0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        TextStream stream(c.text);
        double value = 7.0;
        EXPECT_EQ(scenetext::ReadFiniteDouble(stream, value) == kCommandOk, c.ok);
        EXPECT_EQ(value, c.expected);
    }
}

TEST(SceneTextReaders, WholeIntegersAndSwitchesTable) {
    struct Case {
        const char* text;
        bool wholeOk;
        int32_t whole;
        bool switchOk;
        int32_t switchValue;
    };
    // "99999999999" is all digits but exceeds the 32-bit maximum of 2147483647. The words "on" and
    // "off" pass as switches and fail as integers.
    const Case kCases[] = {
        // Both must fill the token: a number with other characters after it is a damaged
        // value ("OrigScreenSize 192ion 25" is no screen of 192 pixels).
        {"12", true, 12, true, 12},    {"-3", true, -3, true, -3},      {"12x", false, 99, false, 99},
        {"1.5", false, 99, false, 99}, {"on", false, 99, true, 1},      {"off", false, 99, true, 0},
        {"", false, 99, false, 99},    {"99999999999", false, 99, false, 99}, {"192ion", false, 99, false, 99},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        int32_t whole = 99;
        TextStream wholeStream(c.text);
        EXPECT_EQ(scenetext::ReadWholeInt(wholeStream, whole) == kCommandOk, c.wholeOk);
        EXPECT_EQ(whole, c.whole);

        int32_t switchValue = 99;
        TextStream switchStream(c.text);
        EXPECT_EQ(scenetext::ReadSwitchInt(switchStream, switchValue) == kCommandOk, c.switchOk);
        EXPECT_EQ(switchValue, c.switchValue);
    }
}

TEST(SceneTextReaders, FlagsPointsAndTokens) {
    // The tokens are used up as on, 0, 5, then 1 2 3 for the point, 4 nan for the failing one, 6 1
    // 2 for the triple, and the two names.
    TextStream stream("on 0 5 1 2 3 4 nan 6 1 2 \"a long name\" abcdefgh");
    bool flag = false;
    ASSERT_EQ(scenetext::ReadSwitchFlag(stream, flag), kCommandOk);
    EXPECT_TRUE(flag);
    uint8_t byte = 9;
    ASSERT_EQ(scenetext::ReadSwitchByte(stream, byte), kCommandOk);
    EXPECT_EQ(byte, 0);
    ASSERT_EQ(scenetext::ReadSwitchByte(stream, byte), kCommandOk);
    EXPECT_EQ(byte, 1) << "any non-zero switch is stored as 1";

    Point3 p{};
    ASSERT_EQ(scenetext::ReadFinitePoint3(stream, p), kCommandOk);
    EXPECT_EQ(p.x, 1.0);
    EXPECT_EQ(p.z, 3.0);
    Point2 q{-1.0, -1.0};
    EXPECT_EQ(scenetext::ReadFinitePoint2(stream, q), kCommandFailed) << "a NaN coordinate fails";
    // The 4 was valid and read first, so x staying -1 shows that nothing is stored until both
    // coordinates have passed.
    EXPECT_EQ(q.x, -1.0) << "a failed point leaves the target untouched";

    double triple[3] = {};
    ASSERT_EQ(scenetext::ReadFiniteTriple(stream, triple), kCommandOk);
    // Starting at 6 shows that the failed point consumed both of its tokens.
    EXPECT_EQ(triple[0], 6.0);

    char name[32];
    ASSERT_EQ(scenetext::ReadToken(stream, name), kCommandOk);
    EXPECT_STREQ(name, "a long name");
    char shortName[4];
    ASSERT_EQ(scenetext::ReadToken(stream, shortName), kCommandOk);
    EXPECT_EQ(std::strlen(shortName), 3u) << "a long token is cut and terminated";
    // The cut token was consumed whole: its tail "defgh" does not come back as another token.
    EXPECT_EQ(scenetext::ReadToken(stream, name), kCommandFailed);
}
