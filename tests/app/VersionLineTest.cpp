/*
 * Follows the version line of a project from writing through parsing to its effect on a project
 * read. ParseVersionLine gives two separate answers: it returns true for a line in an earlier
 * format, and sets valid when the line could be read at all. The project reader builds on both: an
 * unreadable line fails the read with -1, an earlier format marks the project as older, and a
 * version above the running one only brings a message.
 */
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"

#include "platform/UIServices.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <string>

using apptest::AppFixture;

TEST(VersionLine, RunningLine) {
    std::string line;
    BuildVersionLine(line);
    EXPECT_EQ(line, "3D Dravonel (Win 64-Bit) v6.1.0");
    VersionLine parsed;
    bool valid = false;
    // Feeding the line just built into the parser keeps writer and reader in agreement; false here
    // means the current format, not a failure.
    EXPECT_FALSE(ParseVersionLine(line.c_str(), parsed, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(parsed.productName, "3D Dravonel");
    EXPECT_EQ(parsed.platform, "Win");
    EXPECT_EQ(parsed.bits, "64-Bit");
    EXPECT_EQ(parsed.major, 6);
    EXPECT_EQ(parsed.minor, 1);
    EXPECT_EQ(parsed.patch, 0);
}

// Earlier lines name neither bits nor a patch number, so the parser fills in "32-Bit" and 0 and
// gives the present product name. The "-Pro" variants fold into plain Mac and Win, and a line
// without a platform reads as "Unknown".
TEST(VersionLine, EarlierFormatLines) {
    struct Case {
        const char* line;
        const char* platform;
        int32_t major;
        int32_t minor;
    } const cases[] = {
        {"Dravonel Version 1.0", "Unknown", 1, 0},
        {"Dravonel AfterEffects Mac Version 2.0", "Mac", 2, 0},
        {"Dravonel AfterEffects Mac Version 2.1", "Mac", 2, 1},
        {"Dravonel Mac Scene Format 2.5", "Mac", 2, 5},
        {"Dravonel Mac Scene Format 3.0", "Mac", 3, 0},
        {"Dravonel Mac Scene Format 4.0", "Mac", 4, 0},
        {"Dravonel Mac-Pro Scene Format 3.0", "Mac", 3, 0},
        {"Dravonel Mac-Pro Scene Format 4.0", "Mac", 4, 0},
        {"Dravonel AfterEffects WIN32 Version 2.0", "Win", 2, 0},
        {"Dravonel AfterEffects WIN32 Version 2.1", "Win", 2, 1},
        {"Dravonel WIN32 Scene Format 2.5", "Win", 2, 5},
        {"Dravonel WIN32 Scene Format 3.0", "Win", 3, 0},
        {"Dravonel WIN32 Scene Format 4.0", "Win", 4, 0},
        {"Dravonel WIN32-Pro Scene Format 3.0", "Win", 3, 0},
        {"Dravonel WIN32-Pro Scene Format 4.0", "Win", 4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        VersionLine parsed;
        bool valid = false;
        EXPECT_TRUE(ParseVersionLine(c.line, parsed, &valid));
        EXPECT_TRUE(valid);
        EXPECT_EQ(parsed.productName, "3D Dravonel");
        EXPECT_EQ(parsed.platform, c.platform);
        EXPECT_EQ(parsed.bits, "32-Bit");
        EXPECT_EQ(parsed.major, c.major);
        EXPECT_EQ(parsed.minor, c.minor);
        EXPECT_EQ(parsed.patch, 0);
    }
}

// The line has the earlier shape but a version that is not recognised. It still counts as valid,
// so callers must not take valid as a promise that the fields are filled.
TEST(VersionLine, UnknownEarlierFormatReadsWithEmptyFields) {
    VersionLine parsed;
    bool valid = false;
    EXPECT_TRUE(ParseVersionLine("Dravonel WIN32 Scene Format 9.9", parsed, &valid));
    EXPECT_TRUE(valid);
    EXPECT_EQ(parsed.productName, "");
    EXPECT_EQ(parsed.major, 0);
}

TEST(VersionLine, MalformedShapesAreErrorsNotCrashes) {
    // Many of these lines are the current format broken off a little later each time, so the text
    // ends at different stages of the parse. 99999999999 is above 2147483647, the largest int32_t,
    // and "6.1.0x" fails for what follows its last number.
    const char* const lines[] = {
        "",
        "(",
        "(Win 64-Bit) v6.1.0",
        "3D Dravonel",
        "3D Dravonel (Win 64-Bit",
        "3D Dravonel (Win 64-Bit)",
        "3D Dravonel (Win 64-Bit) ",
        "3D Dravonel (Win 64-Bit) v",
        "3D Dravonel (Win 64-Bit) v6",
        "3D Dravonel (Win 64-Bit) v6.",
        "3D Dravonel (Win 64-Bit) v6.1",
        "3D Dravonel (Win 64-Bit) v6.1.",
        "3D Dravonel (Win 64-Bit) v6.1.0x",
        "3D Dravonel (Win 64-Bit) v99999999999.1.0",
        "3D Dravonel (Win 64-Bit)x6.1.0",
        "Dravonel",
        "Dravonel ",
        "Dravonel X",
    };
    for (const char* line : lines) {
        SCOPED_TRACE(line);
        VersionLine parsed;
        // Starts as true, so the check passes only if the parser itself clears it.
        bool valid = true;
        ParseVersionLine(line, parsed, &valid);
        EXPECT_FALSE(valid);
    }
}

TEST_F(AppFixture, VersionLinesOfProjects) {
    struct Case {
        const char* line;
        int result;         // of the read
        bool older;         // olderVersionProject
        bool message;       // the newer-version message
    } const cases[] = {
        {"Dravonel WIN32 Scene Format 2.5", 0, true, false},
        {"3D Dravonel (Win 64-Bit) v7.0.0", 0, false, true},
        {"3D Dravonel (Win 64-Bit) v6.1.0", 0, false, false},
        {"(", -1, false, false},
        {"Dravonel", -1, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        // A fresh application for each case keeps the older-project mark of one from reaching the
        // next. The new one is built before the assignment destroys the old, which by then is no
        // longer current.
        app = std::make_unique<TolbraneApp>();
        app->Initialise(true);
        OpenNewScene();
        // Drops messages left by earlier steps, so the search below sees only those of the read.
        DefaultHeadlessUIServices().Reset();
        // The stream holds just the version line and the end mark, so the result depends on that
        // line alone.
        std::string text = std::string("Version \"") + c.line + "\"\n**EndOfStream**\n";
        EXPECT_EQ(apptest::ReadManagerFromMemory(Manager(), text), c.result);
        EXPECT_EQ(Manager().OlderVersionProject(), c.older);
        bool shown = false;
        for (const auto& message : DefaultHeadlessUIServices().Messages())
            shown = shown || message.text.find("newer version") != std::string::npos;
        // 7.0.0 is above the running 6.1.0: the read still returns 0 but tells the user.
        // Unreadable lines fail without this message.
        EXPECT_EQ(shown, c.message);
    }
}
