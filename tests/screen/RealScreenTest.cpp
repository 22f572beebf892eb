// The Set-Up Window as a person meets it: tolbrane-setup on an X display of the test's own,
// looked at through the X server's pixels and worked with the X server's mouse and keys.
#include "RealScreen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::ScreenImage;
using tolbtest::ScreenRect;
using tolbtest::SetupOnScreen;
using namespace std::chrono_literals;

/// Starts the window on a project of the text; fails the test when it does not come up.
void StartSetup(SetupOnScreen& screen, const std::string& text = "Tol") {
    SetupOnScreen::Options options;
    options.text = text;
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
}

// The X window starts black; a window painted by the program has no black band across its
// top (the menu bar and the tabs).
bool MenuBarPainted(const ScreenImage& image) {
    const ScreenRect bar{0, 0, image.width, std::min(60, image.height)};
    return image.Count(bar, [](uint32_t p) { return p == 0; }) < bar.width * bar.height / 10;
}

TEST(RealScreen, TheWindowOpensPainted) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
    const auto [painted, first] = screen.WaitForImage(MenuBarPainted);
    screen.Save(first, "opened_first");
    ASSERT_TRUE(painted) << "the window's menu bar never showed (" << first.width << " x " << first.height << ")\n"
                         << screen.Program().Log();
    const std::optional<ScreenImage> opened = screen.GrabSettled();
    ASSERT_TRUE(opened.has_value()) << "the window kept changing";
    screen.Save(*opened, "opened");
    EXPECT_TRUE(MenuBarPainted(*opened));
}

// Without a display the program says so and ends at once, instead of running a window no
// one can see.
TEST(RealScreen, WithoutADisplayTheProgramEndsAtOnceWithAClearMessage) {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolbnodisplay-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    tolbtest::ChildProcess program;
    std::string error;
    const auto start = std::chrono::steady_clock::now();
    ASSERT_TRUE(program.Start({TOLB_SETUP_TOOL, pattern + "/project.qvp"},
                              {"DISPLAY=", "WAYLAND_DISPLAY=", "HOME=" + pattern}, pattern + "/log.txt", error))
        << error;
    const std::optional<int> code = program.WaitForExit(20s);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const std::string log = program.Log();
    std::filesystem::remove_all(pattern);
    ASSERT_TRUE(code.has_value()) << "still running without a display";
    EXPECT_NE(*code, 0);
    // The work it does is measured, and the time taken only loosely: the machine may be busy.
    EXPECT_LT(program.CpuSeconds(), 5.0);
    EXPECT_LT(seconds, 20.0);
    EXPECT_NE(log.find("no display"), std::string::npos) << log;
    EXPECT_EQ(log.find("XDG_RUNTIME_DIR"), std::string::npos) << "no complaint of a display probe: " << log;
}

// A terminal's Ctrl+C and a session's SIGTERM end the program while its window is open.
TEST(RealScreen, SigtermAndSigintEndTheProgram) {
    for (const int signal : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(signal == SIGTERM ? "SIGTERM" : "SIGINT");
        SetupOnScreen screen;
        ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
        screen.Program().Signal(signal);
        const std::optional<int> code = screen.Program().WaitForExit(5s);
        EXPECT_TRUE(code.has_value()) << "still running 5 s after the signal";
    }
}

}  // namespace
