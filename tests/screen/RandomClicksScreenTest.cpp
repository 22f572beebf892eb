// A person clicking about the Set-Up Window with no plan: frames' tabs and pages, the
// timeline's rows, the views and the menu bar, each menu or dialog that opens closed again
// with Escape. The program lives through it and its log holds no sanitizer report.
//
// The run is short by default; TOLB_RANDOM_CLICK_SECONDS makes it longer (a run of ten
// minutes: TOLB_RANDOM_CLICK_SECONDS=600) and TOLB_RANDOM_CLICK_SEED picks another sequence.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <random>
#include <string>
#include <vector>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using namespace std::chrono_literals;
using tolbtest::ScreenImage;
using tolbtest::ScreenRect;
using tolbtest::SetupOnScreen;
using tolbtest::XClient;

long EnvNumber(const char* name, long fallback) {
    const char* text = std::getenv(name);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    return end != nullptr && *end == '\0' && value > 0 ? value : fallback;
}

// What a sanitizer writes when it finds a fault.
bool HasSanitizerReport(const std::string& log) {
    return log.find("runtime error:") != std::string::npos || log.find("ERROR: AddressSanitizer") != std::string::npos ||
           log.find("ERROR: LeakSanitizer") != std::string::npos;
}

// The menu bar's titles, File to Help; the OK and Cancel buttons left of them are left alone,
// since they end the session.
constexpr int kMenuTitles[] = {153, 200, 250, 311, 376, 446};
constexpr int kMenuBarY = 10;

struct Click {
    int x = 0, y = 0;
    bool twice = false;
    const char* where = "";
};

class RandomHand {
public:
    explicit RandomHand(unsigned seed) : random(seed) {}

    int Below(int n) { return n <= 1 ? 0 : std::uniform_int_distribution<int>(0, n - 1)(random); }

    // A point in the window: mostly in the layout's frames (a third of those on their tabs)
    // and in the bottom fifth where the timeline's rows are, now and then on a menu title.
    Click Pick(const ScreenImage& image) {
        Click click;
        click.twice = Below(10) == 0;
        const int choice = Below(20);
        const std::vector<ScreenRect> frames = tolbtest::FramesOf(image);
        if (choice < 3) {
            click.x = kMenuTitles[Below(int(std::size(kMenuTitles)))] + Below(9) - 4;
            click.y = kMenuBarY;
            click.where = "menu bar";
        } else if (choice < 7 || frames.empty()) {
            // The timeline along the bottom: its rows' names, ruler and segments.
            click.x = 4 + Below(image.width - 8);
            click.y = image.height - 1 - Below(image.height / 5);
            click.where = "timeline";
        } else {
            const ScreenRect& frame = frames[size_t(Below(int(frames.size())))];
            const int strip = std::max(tolbtest::TabStripHeight(image), 4);
            const bool onTabs = Below(3) == 0;
            click.x = frame.x + 2 + Below(std::max(frame.width - 4, 1));
            click.y = onTabs ? frame.y + 1 + Below(strip - 2) : frame.y + strip + Below(std::max(frame.height - strip, 1));
            click.where = onTabs ? "tabs" : "frame";
        }
        return click;
    }

private:
    std::mt19937 random;
};

// Closes whatever the click opened (menus, dialogs, prompts, alerts) with Escape, a few times
// at most: a dialog may open another.
bool EscapeOtherWindows(SetupOnScreen& screen) {
    for (int round = 0; round < 6; ++round) {
        const std::optional<XClient::WindowInfo> other = screen.WaitForOtherWindow(round == 0 ? 400ms : 1500ms);
        if (!other) return true;
        screen.X().Key("Escape");
        if (!screen.WaitForWindowGone(other->id, 5s)) {
            // A dialog Escape does not close (a help page): its window is closed as a window
            // manager would, with the Escape above it having done nothing.
            screen.X().Key("Escape");
            screen.WaitForWindowGone(other->id, 5s);
        }
    }
    return !screen.WaitForOtherWindow(300ms).has_value();
}

TEST(RandomClicksScreen, TheWindowLivesThroughRandomClicksWithoutASanitizerReport) {
    const long seconds = EnvNumber("TOLB_RANDOM_CLICK_SECONDS", 45);
    const unsigned seed = unsigned(EnvNumber("TOLB_RANDOM_CLICK_SEED", 81));
    SetupOnScreen screen;
    SetupOnScreen::Options options;
    options.text = "Hello 3D";
    options.shotFolder = TOLB_SCREEN_SHOTS;
    options.screenWidth = 1366;
    options.screenHeight = 768;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
    ASSERT_TRUE(screen.WaitForImage(
                          [](const ScreenImage& image) {
                              return tolbtest::ViewsShowLetters(image, tolbtest::ViewsOf(image));
                          },
                          120s)
                    .first)
        << "the views never drew";

    RandomHand hand(seed);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    int clicks = 0;
    std::string last = "none";
    while (std::chrono::steady_clock::now() < end) {
        const ScreenImage image = screen.Grab();
        ASSERT_FALSE(image.Empty()) << "the window is gone after " << clicks << " clicks, the last " << last << "\n"
                                    << screen.Program().Log();
        const Click click = hand.Pick(image);
        last = std::string(click.where) + " at " + std::to_string(click.x) + ", " + std::to_string(click.y);
        screen.PointAt(screen.Window(), click.x, click.y);
        screen.X().Click(screen.Window(), click.x, click.y);
        if (click.twice) screen.X().Click(screen.Window(), click.x, click.y);
        ++clicks;
        ASSERT_TRUE(EscapeOtherWindows(screen)) << "a window stayed open after " << last;
        ASSERT_TRUE(screen.Program().Running())
            << "the program ended after " << clicks << " clicks, the last " << last << "\n"
            << screen.Program().Log();
        ASSERT_FALSE(HasSanitizerReport(screen.Program().Log())) << "after " << last << "\n" << screen.Program().Log();
    }
    screen.Save(screen.Grab(), "random_clicks_end");
    EXPECT_GT(clicks, 0);
    EXPECT_FALSE(HasSanitizerReport(screen.Program().Log())) << screen.Program().Log();
}

}  // namespace
