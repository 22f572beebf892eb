// A person's longer sessions in the Set-Up Window on a real X display: panels closed and
// opened again before the Object List is used, and a new text made from the Object menu,
// each looked at through the X server's pixels and worked with its mouse.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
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

constexpr int kMainView = 0;

void StartSetup(SetupOnScreen& screen, const std::string& text) {
    SetupOnScreen::Options options;
    options.text = text;
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
}

// The middle of the tinted pixels of a part: where the letters are.
std::optional<std::pair<int, int>> TintedCentre(const ScreenImage& image, const ScreenRect& part) {
    long sumX = 0, sumY = 0, count = 0;
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x)
            if (tolbtest::Tinted(image.At(x, y))) sumX += x, sumY += y, ++count;
    if (count < 40) return std::nullopt;
    return std::make_pair(int(sumX / count), int(sumY / count));
}

// The Object List's rows in a frame: the bands of its rows' light name boxes, top to bottom,
// each as the box's rectangle.
std::vector<ScreenRect> ListRowsIn(const ScreenImage& image, const ScreenRect& frame) {
    constexpr uint32_t kNameBox = 0xEEEEEE;
    std::vector<ScreenRect> rows;
    int top = -1, left = 0, right = 0;
    for (int y = frame.y; y < frame.y + frame.height; ++y) {
        // The longest run of the name box's colour on the row.
        int best = 0, bestLeft = 0, run = 0;
        for (int x = frame.x; x < frame.x + frame.width; ++x) {
            run = image.At(x, y) == kNameBox ? run + 1 : 0;
            if (run > best) best = run, bestLeft = x - run + 1;
        }
        const bool inRow = best >= 60;
        if (inRow && top < 0) top = y, left = bestLeft, right = bestLeft + best;
        if (!inRow && top >= 0) {
            if (y - top >= 10 && y - top <= 30) rows.push_back({left, top, right - left, y - top});
            top = -1;
        }
    }
    return rows;
}

// The Object List's rows: those of the topmost frame that shows rows (the timeline under
// the frames shows rows of its own).
std::vector<ScreenRect> ObjectListRows(const ScreenImage& image) {
    for (const ScreenRect& frame : tolbtest::FramesOf(image))
        if (std::vector<ScreenRect> rows = ListRowsIn(image, frame); rows.size() >= 2) return rows;
    return {};
}

// The session of the crash that lost a person's work: every Panels menu entry in turn, the
// 3D Preview again, the text dragged in the front view, clicks in the views, then a letter's
// row clicked in the Object List. The program lives on and the letter is selected.
TEST(SessionScreen, ALetterRowClickedAfterPanelsWereClosedAndOpened) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen, "Tolbrane"));
    std::vector<ScreenRect> views;
    const auto showsLetters = [&](const ScreenImage& image) {
        views = tolbtest::ViewsOf(image);
        return tolbtest::ViewsShowLetters(image, views);
    };
    ASSERT_TRUE(screen.WaitForImage(showsLetters, 120s).first) << "the views never drew";
    for (int entry = 0; entry < int(std::size(tolbtest::kMenuPanels)); ++entry) {
        SCOPED_TRACE(entry);
        const bool chosen = screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, entry);
        if (!chosen) screen.Save(screen.Grab(), "session_panels_entry_" + std::to_string(entry));
        ASSERT_TRUE(chosen) << screen.Program().Log();
    }
    screen.Save(screen.Grab(), "session_panels_each");
    ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, tolbtest::MenuEntryOfPanel(1)));
    const auto [shown, image] = screen.WaitForImage(showsLetters, 60s);
    screen.Save(image, "session_3d_preview_again");
    ASSERT_TRUE(shown) << tolbtest::TintedPerView(image, views);

    const ScreenRect front = views[tolbtest::kFrontView];
    const auto text = TintedCentre(image, front);
    ASSERT_TRUE(text.has_value());
    screen.PointAt(screen.Window(), text->first, text->second);
    screen.X().Drag(screen.Window(), text->first, text->second, text->first + 30, text->second);
    const int emptyX = front.x + 12, emptyY = front.y + front.height - 12;
    screen.PointAt(screen.Window(), emptyX, emptyY);
    screen.X().Click(screen.Window(), emptyX, emptyY);
    screen.X().Click(screen.Window(), emptyX + 20, emptyY);
    const ScreenRect main = views[kMainView];
    screen.PointAt(screen.Window(), main.x + 12, main.y + main.height - 12);
    screen.X().Click(screen.Window(), main.x + 12, main.y + main.height - 12);
    if (const std::optional<ScreenImage> clicked = screen.GrabSettled()) screen.Save(*clicked, "session_after_clicks");

    ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, tolbtest::MenuEntryOfPanel(15)));
    const std::optional<ScreenImage> list = screen.GrabSettled();
    ASSERT_TRUE(list.has_value());
    screen.Save(*list, "session_object_list");
    const std::vector<ScreenRect> rows = ObjectListRows(*list);
    ASSERT_GE(rows.size(), 2u) << "no Object List rows found";
    // The text's row opens with its twirl, left of its name.
    const ScreenRect textRow = rows[1];
    screen.PointAt(screen.Window(), textRow.x - 8, textRow.y + textRow.height / 2);
    screen.X().Click(screen.Window(), textRow.x - 8, textRow.y + textRow.height / 2);
    const std::optional<ScreenImage> opened = screen.GrabSettled();
    ASSERT_TRUE(opened.has_value());
    screen.Save(*opened, "session_text_opened");
    const std::vector<ScreenRect> letters = ObjectListRows(*opened);
    ASSERT_GE(letters.size(), 4u) << "the text's letters are not listed";
    // The last letter row the list shows.
    const ScreenRect letter = letters.back();
    const int x = letter.x + letter.width / 2, y = letter.y + letter.height / 2;
    screen.PointAt(screen.Window(), x, y);
    screen.X().Click(screen.Window(), x, y);
    // A selected row's name box turns red.
    const auto [selected, after] = screen.WaitForImage(
        [&](const ScreenImage& image) {
            return image.Count(letter, [](uint32_t p) { return tolbtest::Red(p) > tolbtest::Green(p) + 60; }) >
                   letter.width * letter.height / 2;
        },
        30s);
    screen.Save(after, "session_letter_clicked");
    ASSERT_TRUE(screen.Program().Running()) << screen.Program().Log();
    EXPECT_TRUE(selected) << "the letter's row is not selected";
    // The program goes on working: the Panels menu still answers.
    ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, tolbtest::MenuEntryOfPanel(15)));
    EXPECT_TRUE(screen.Program().Running()) << screen.Program().Log();
}

}  // namespace
