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

// The Object List's frame: the topmost that shows rows (the timeline under the frames
// shows rows of its own).
std::optional<ScreenRect> ObjectListFrame(const ScreenImage& image) {
    for (const ScreenRect& frame : tolbtest::FramesOf(image))
        if (tolbtest::NameBoxRowsIn(image, frame).size() >= 2) return frame;
    return std::nullopt;
}

std::vector<ScreenRect> ObjectListRows(const ScreenImage& image) {
    const std::optional<ScreenRect> frame = ObjectListFrame(image);
    return frame ? tolbtest::NameBoxRowsIn(image, *frame) : std::vector<ScreenRect>{};
}

// The timeline's rows, at the left of the window under the frames.
std::vector<ScreenRect> TimelineRows(const ScreenImage& image) {
    const std::optional<ScreenRect> frame = ObjectListFrame(image);
    if (!frame) return {};
    const int top = frame->y + frame->height;
    return tolbtest::NameBoxRowsIn(image, {0, top, std::min(image.width, 300), image.height - top});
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
        // The pointer rests on the menu bar's empty end between choices: over a control
        // it would raise a help balloon, taken for a menu by the next choice.
        screen.PointAt(screen.Window(), 900, 10);
        ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, entry)) << screen.Program().Log();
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
    // A busy machine can settle on a picture of the panel before its rows are drawn.
    const auto [listShown, list] =
        screen.WaitForImage([](const ScreenImage& now) { return ObjectListRows(now).size() >= 2; }, 60s);
    screen.Save(list, "session_object_list");
    ASSERT_TRUE(listShown) << "no Object List rows found";
    // The text's row opens with its twirl, left of its name, in the Object List; the
    // timeline's column keeps the track's one row beside its lane.
    const size_t timelineRows = TimelineRows(list).size();
    EXPECT_EQ(timelineRows, 1u) << "one track";
    const std::vector<ScreenRect> rows = ObjectListRows(list);
    ASSERT_GE(rows.size(), 2u) << "no Object List rows found";
    const ScreenRect textRow = rows.back();  // under the track's (the View Sets buttons may lie above)
    const int textX = textRow.x - 8, textY = textRow.y + textRow.height / 2;
    screen.PointAt(screen.Window(), textX, textY);
    screen.X().Click(screen.Window(), textX, textY);
    // On a busy machine the list may settle once before the letters' rows are drawn.
    const auto [listed, opened] =
        screen.WaitForImage([](const ScreenImage& image) { return ObjectListRows(image).size() >= 4; }, 30s);
    screen.Save(opened, "session_text_opened");
    const std::vector<ScreenRect> letters = ObjectListRows(opened);
    ASSERT_GE(letters.size(), 4u) << "the text's letters are not listed; clicked " << textX << ", " << textY;
    EXPECT_EQ(TimelineRows(opened).size(), timelineRows) << "the timeline's column lists the text's letters";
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

namespace {

// Object > Create 3D Text, a letter typed, OK: the new text gets a row of its own, which
// the Object List shows beside the first text's.
TEST(SessionScreen, ANewTextFromTheObjectMenuGetsItsRow) {
    constexpr int kObjectMenuX = 250;
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen, "Tol"));
    const auto showsLetters = [](const ScreenImage& image) {
        return tolbtest::ViewsShowLetters(image, tolbtest::ViewsOf(image));
    };
    ASSERT_TRUE(screen.WaitForImage(showsLetters, 120s).first) << "the views never drew";
    const tolbtest::OpenedLayout layout = tolbtest::OpenedLayout::Read(
        screen.HomeFolder() + "/.local/share/Tolbrane/Tolbrane 3D Dravonel Zoruzod 6 Prefs");
    const int objectList = tolbtest::MenuEntryOfPanel(15);
    // The Panels menu closes a panel in front: it only brings the list forward.
    if (!layout.InFront(objectList)) ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, objectList));
    const std::optional<ScreenImage> before = screen.GrabSettled();
    ASSERT_TRUE(before.has_value());
    screen.Save(*before, "session_before_new_text");
    const size_t rowsBefore = ObjectListRows(*before).size();
    ASSERT_GE(rowsBefore, 2u) << "the first text's rows";

    ASSERT_TRUE(screen.ChooseMenuEntry(kObjectMenuX, 0)) << "the Object menu did not open";
    const std::optional<tolbtest::XClient::WindowInfo> dialog = screen.WaitForOtherWindow(60s);
    ASSERT_TRUE(dialog.has_value()) << "the text dialog did not open";
    ASSERT_TRUE(screen.GrabSettled(dialog->id, 300ms, 60s).has_value());
    screen.X().Key("N");
    if (const std::optional<ScreenImage> typed = screen.GrabSettled(dialog->id, 300ms, 30s))
        screen.Save(*typed, "session_text_dialog");
    // Its OK button, at the top right.
    screen.PointAt(dialog->id, dialog->rect.width - 45, 15);
    screen.X().Click(dialog->id, dialog->rect.width - 45, 15);
    ASSERT_TRUE(screen.WaitForWindowGone(dialog->id, 60s)) << "the text dialog stayed";
    const auto [added, after] = screen.WaitForImage(
        [&](const ScreenImage& image) { return ObjectListRows(image).size() > rowsBefore; }, 60s);
    screen.Save(after, "session_new_text_row");
    // A track row and a text row more.
    EXPECT_TRUE(added) << ObjectListRows(after).size() << " rows, " << rowsBefore << " before";
    EXPECT_EQ(ObjectListRows(after).size(), rowsBefore + 2);
}

// The bands of letters down a view: runs of rows that show tinted pixels, apart when at
// least a few rows without any lie between them.
int LetterBands(const ScreenImage& image, const ScreenRect& view) {
    constexpr int kBandGap = 4;
    int bands = 0, quiet = kBandGap;
    for (int y = view.y; y < view.y + view.height; ++y) {
        const bool tinted = image.Count({view.x, y, view.width, 1}, tolbtest::Tinted) >= 3;
        if (tinted && quiet >= kBandGap) ++bands;
        quiet = tinted ? 0 : quiet + 1;
    }
    return bands;
}

// Ctrl+T over the front view, a letter typed, OK: the new text stands under the first one,
// not on it. Shift+F then fits both texts in the view, which shows them as two bands.
TEST(SessionScreen, ANewTextFromCtrlTStandsUnderTheFirst) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen, "Tol"));
    const auto [drawn, opened] = screen.WaitForImage(
        [](const ScreenImage& image) { return tolbtest::ViewsShowLetters(image, tolbtest::ViewsOf(image)); }, 120s);
    ASSERT_TRUE(drawn) << "the views never drew";
    const std::vector<ScreenRect> views = tolbtest::ViewsOf(opened);
    ASSERT_EQ(views.size(), size_t(tolbtest::kViewCount));
    const ScreenRect front = views[tolbtest::kFrontView];
    const int x = front.x + 10, y = front.y + front.height - 10;

    screen.PointAt(screen.Window(), x, y);
    screen.X().Key("t", {"Control_L"});
    std::string error;
    ASSERT_TRUE(screen.TypeIntoTextDialogAndOk("N", error)) << "after Ctrl+T: " << error;
    ASSERT_TRUE(screen.GrabSettled(500ms, 60s).has_value());

    screen.PointAt(screen.Window(), x, y);
    screen.X().Key("F", {"Shift_L"});
    const auto [apart, fitted] = screen.WaitForImage(
        [&](const ScreenImage& image) { return LetterBands(image, front) == 2; }, 30s);
    screen.Save(fitted, "session_new_text_under_the_first");
    EXPECT_TRUE(apart) << LetterBands(fitted, front) << " bands of letters in the front view";
}

}  // namespace

namespace {

// Runs tolbrane-render in the home with the arguments; the exit code, or nothing when it
// does not end.
std::optional<int> RenderInHome(const std::string& home, const std::vector<std::string>& arguments,
                                std::string& outLog) {
    std::vector<std::string> argv = {TOLB_RENDER_TOOL};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    tolbtest::ChildProcess render;
    std::string error;
    if (!render.Start(argv, {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share"}, home + "/../render.log",
                      error)) {
        outLog = error;
        return std::nullopt;
    }
    const std::optional<int> code = render.WaitForExit(300s);
    outLog = render.Log();
    return code;
}

// A new user's first render of a text without a style, then one with the factory style
// "Shiny Red": both work, and the Set-Up Window opened next shows the factory swatches in
// its bin (a first render used to leave the swatch libraries empty for good).
TEST(SessionScreen, AfterAFirstRenderTheBinsShowTheFactorySwatches) {
    SetupOnScreen screen;
    SetupOnScreen::Options options;
    options.text = "Tol";
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string renders;
    options.beforeStart = [&renders](const std::string& home, std::string& outError) {
        const std::string out = home + "/../renders";
        for (const std::vector<std::string>& job :
             {std::vector<std::string>{"--text", "Hi", "--frames", "0", "--output", out, "--name", "plain"},
              std::vector<std::string>{"--text", "Hi", "--frames", "0", "--output", out, "--name", "red", "--style",
                                       "Shiny Red"}}) {
            std::string log;
            const std::optional<int> code = RenderInHome(home, job, log);
            renders += log;
            if (code != 0) {
                outError = "tolbrane-render " + job.back() + " failed:\n" + log;
                return false;
            }
        }
        return true;
    };
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
    std::vector<ScreenRect> views;
    const auto showsLetters = [&](const ScreenImage& image) {
        views = tolbtest::ViewsOf(image);
        return tolbtest::ViewsShowLetters(image, views);
    };
    ASSERT_TRUE(screen.WaitForImage(showsLetters, 120s).first) << "the views never drew";
    const tolbtest::OpenedLayout layout = tolbtest::OpenedLayout::Read(
        screen.HomeFolder() + "/.local/share/Tolbrane/Tolbrane 3D Dravonel Zoruzod 6 Prefs");
    constexpr int kMaterialSwatches = 9;
    if (!layout.InFront(kMaterialSwatches))
        ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, kMaterialSwatches));
    screen.PointAt(screen.Window(), 900, 10);
    const std::optional<ScreenImage> image = screen.GrabSettled();
    ASSERT_TRUE(image.has_value());
    screen.Save(*image, "session_bins_after_first_render");
    // The swatches' coloured balls: a frame beside the views' that is a tenth tinted (an
    // empty bin is grey).
    int mostTinted = 0;
    for (const ScreenRect& frame : tolbtest::FramesOf(*image)) {
        const bool holdsView = std::any_of(views.begin(), views.end(), [&](const ScreenRect& view) {
            return frame.Contains(view.x + view.width / 2, view.y + view.height / 2);
        });
        if (!holdsView) mostTinted = std::max(mostTinted, tolbtest::TintedIn(*image, frame) * 100 / (frame.width * frame.height));
    }
    EXPECT_GE(mostTinted, 10) << "per cent of the most coloured frame; the renders said:\n" << renders;
}

}  // namespace
