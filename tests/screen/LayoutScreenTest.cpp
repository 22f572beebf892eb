// The Set-Up Window's room and state as a person meets them on a real display: the room the
// factory layout gives the 3D views, the splits a person drags, the menus' check marks, the
// keys typed on the X server, and the effect's controls drawn for a screenshot. Everything is
// read from the X server's pixels and done with its mouse and keys.
#include "RealScreen.h"
#include "ScreenLayout.h"
#include "support/TestSupport.h"

#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::LayoutBottomMargin;
using tolbtest::ScreenImage;
using tolbtest::ScreenRect;
using tolbtest::SetupOnScreen;
using tolbtest::XClient;
using namespace std::chrono_literals;

// The toolkit's look: the gaps between the layout's frames (and round the layout), the
// splitters between the 3D views.
constexpr uint32_t kFrameGap = 0x2A2A2A, kViewSplitter = 0x3C3C3C;
// The bar menus' titles sit at the left of the menu bar whatever the window's size.
constexpr int kPanelsMenuX = 311, kWindowMenuX = 376;
// Menu windows: 20 pixels an entry, 9 a separator, inside a 1-pixel frame; an entry's check
// mark is drawn in its first 22 pixels.
constexpr int kEntryHeight = 20, kSeparatorHeight = 9, kCheckColumn = 22;

void StartSetup(SetupOnScreen& screen, int width = 1600, int height = 1000) {
    SetupOnScreen::Options options;
    options.text = "Tol";
    options.shotFolder = TOLB_SCREEN_SHOTS;
    options.screenWidth = width;
    options.screenHeight = height;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
}

// The splitter's longest stretch down a column: the grips drawn on it and the splitter across
// it interrupt it for a few pixels only. The row where it ends goes to `outEnd`.
int SplitterStretch(const ScreenImage& image, int x, int* outEnd = nullptr) {
    constexpr int kGrip = 12;
    int best = 0, start = -1, last = -kGrip - 1;
    for (int y = 0; y < image.height; ++y) {
        if (image.At(x, y) != kViewSplitter) continue;
        if (y - last > kGrip) start = y;
        last = y;
        if (y - start + 1 > best) {
            best = y - start + 1;
            if (outEnd != nullptr) *outEnd = y;
        }
    }
    return best;
}

// The height of the 3D views: the splitter between the left and the right views runs down
// their whole height. A band at least four pixels thick is looked for, so that a thin line
// of the splitter's grey elsewhere does not count.
int ViewsHeight(const ScreenImage& image) {
    std::vector<int> longest(size_t(std::max(image.width, 0)), 0);
    for (int x = 0; x < image.width; ++x) longest[size_t(x)] = SplitterStretch(image, x);
    int best = 0;
    for (int x = 0; x + 3 < image.width; ++x)
        best = std::max(best, *std::min_element(longest.begin() + x, longest.begin() + x + 4));
    return best;
}

// The column of that splitter and the row where it ends (the views' bottom).
std::pair<int, int> SplitterColumnAndBottom(const ScreenImage& image) {
    const int height = ViewsHeight(image);
    for (int x = 0; height > 0 && x < image.width; ++x) {
        int end = -1;
        if (SplitterStretch(image, x, &end) >= height) return {x, end};
    }
    return {-1, -1};
}

ScreenImage Settled(SetupOnScreen& screen) {
    const std::optional<ScreenImage> image = screen.GrabSettled(300ms, 120s);
    EXPECT_TRUE(image.has_value()) << "the window kept changing";
    return image ? *image : screen.Grab();
}

// The views drew once the splitter shows; then the window is left to settle.
ScreenImage ViewsShown(SetupOnScreen& screen) {
    screen.WaitForImage([](const ScreenImage& image) { return ViewsHeight(image) > 50; }, 120s);
    return Settled(screen);
}

// Drags the split over the timeline, whose layout margin is at `margin`, by `by` pixels (up
// when negative) in the middle of the window; the window once the margin followed.
ScreenImage DragTimelineSplit(SetupOnScreen& screen, int margin, int by) {
    const int middle = screen.Grab().width / 2;
    screen.PointAt(screen.Window(), middle, margin - 1);
    screen.X().Drag(screen.Window(), middle, margin - 1, middle, margin - 1 + by);
    screen.WaitForImage([&](const ScreenImage& now) { return std::abs(LayoutBottomMargin(now) - (margin + by)) <= 2; },
                        30s);
    return Settled(screen);
}

// ---- Room for the views --------------------------------------------------------------------

// A new user's window on the screens people have: the 3D views take at least a third of its
// height.
TEST(LayoutScreen, TheFactoryLayoutGivesTheViewsAThirdOfTheWindow) {
    struct Screen {
        const char* name;
        int width, height;
    };
    const Screen kScreens[] = {{"1920x1080", 1920, 1080}, {"1366x768", 1366, 768}};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        SetupOnScreen screen;
        ASSERT_NO_FATAL_FAILURE(StartSetup(screen, s.width, s.height));
        const ScreenImage image = ViewsShown(screen);
        screen.Save(image, std::string("factory_layout_") + s.name);
        const int views = ViewsHeight(image);
        EXPECT_GE(3 * views, image.height) << "views " << views << " pixels of a window " << image.height << " high";
        // The window fits the screen it opened on.
        EXPECT_LE(image.height, s.height);
        EXPECT_LE(image.width, s.width);
    }
}

// The split under the views and the split above the timeline both follow the mouse: the
// views take the room the frame under them gives, and give room to the timeline and take it
// back in their share.
TEST(LayoutScreen, TheSplitsBetweenFramesAndAboveTheTimelineCanBeDragged) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
    const ScreenImage opened = ViewsShown(screen);
    const int views = ViewsHeight(opened);

    // The frame under the views: the gap between it and the views' frame, just under the
    // views, dragged 50 pixels down.
    const auto [column, bottom] = SplitterColumnAndBottom(opened);
    ASSERT_GE(column, 0);
    const int x = column - 30;
    int gap = bottom;
    while (gap < opened.height && opened.At(x, gap) != kFrameGap) ++gap;
    ASSERT_LT(gap, opened.height) << "no frame gap under the views";
    screen.PointAt(screen.Window(), x, gap + 2);
    screen.X().Drag(screen.Window(), x, gap + 2, x, gap + 52);
    // A busy program can pause between the drag's steps longer than a picture takes to
    // settle: wait for the drag's end first.
    screen.WaitForImage([&](const ScreenImage& now) { return std::abs(ViewsHeight(now) - (views + 50)) <= 3; }, 30s);
    const ScreenImage lowered = Settled(screen);
    screen.Save(lowered, "frame_split_dragged");
    const int taller = ViewsHeight(lowered);
    EXPECT_NEAR(taller, views + 50, 3) << "the split under the views did not follow the mouse";

    // The split over the timeline, 120 pixels up and back.
    const int margin = LayoutBottomMargin(lowered);
    ASSERT_GT(margin, 0) << "no layout margin over the timeline";
    const ScreenImage raised = DragTimelineSplit(screen, margin, -120);
    screen.Save(raised, "timeline_split_raised");
    EXPECT_NEAR(LayoutBottomMargin(raised), margin - 120, 2) << "the timeline's split did not follow the mouse";
    EXPECT_LT(ViewsHeight(raised), taller - 40) << "the views kept all their room";
    const ScreenImage back = DragTimelineSplit(screen, margin - 120, 120);
    screen.Save(back, "timeline_split_back");
    EXPECT_NEAR(LayoutBottomMargin(back), margin, 2);
    // The layout's splits scale with it at every step of the drag, each fit truncating: the
    // views come back to their height within a pixel a step (twelve steps each way).
    EXPECT_NEAR(ViewsHeight(back), taller, 24) << "the views did not take their room back";
}

// The timeline's rows under the split above it: the name boxes of its object column, under
// its two rows of controls and its ruler.
std::vector<ScreenRect> TimelineRows(const ScreenImage& image, int margin) {
    constexpr int kColumnLeft = 80, kColumnRight = 205, kRowsBelowMargin = 90;
    const int top = margin + kRowsBelowMargin, bottom = image.height - 20;
    return tolbtest::NameBoxRowsIn(image, ScreenRect{kColumnLeft, top, kColumnRight - kColumnLeft, bottom - top});
}

// A row's name box shown whole; the scroll bar under the rows covers half of one that is not.
constexpr int kWholeNameBox = 17;

// On a 1366x768 screen the timeline shows the rows of two texts' tracks (the second made with
// Object > Create 3D Text) whole over its scroll bar, and the split above it dragged up gives
// it that room more.
TEST(LayoutScreen, OnASmallScreenTheTimelineShowsItsRowsWholeAndItsSplitGivesItRoom) {
    constexpr int kObjectMenuX = 250;
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen, 1366, 768));
    const int margin = LayoutBottomMargin(ViewsShown(screen));
    ASSERT_GT(margin, 0) << "no layout margin over the timeline";
    ASSERT_TRUE(screen.ChooseMenuEntry(kObjectMenuX, 0)) << "the Object menu did not open";
    std::string error;
    ASSERT_TRUE(screen.TypeIntoTextDialogAndOk("N", error)) << error;
    const auto [twoTracks, opened] =
        screen.WaitForImage([&](const ScreenImage& image) { return TimelineRows(image, margin).size() >= 2; }, 60s);
    screen.Save(opened, "timeline_on_1366x768");
    ASSERT_TRUE(twoTracks) << "the new text's track has no row in the timeline";
    ASSERT_EQ(LayoutBottomMargin(opened), margin);
    const auto wholeRows = [&](const ScreenImage& image, int over) {
        std::string heights;
        int whole = 0;
        for (const ScreenRect& row : TimelineRows(image, over)) {
            heights += std::to_string(row.height) + " ";
            whole += row.height >= kWholeNameBox ? 1 : 0;
        }
        return std::make_pair(whole, heights);
    };
    const auto [shown, heights] = wholeRows(opened, margin);
    EXPECT_EQ(shown, 2) << "the two tracks' rows whole; name boxes " << heights;

    const ScreenImage raised = DragTimelineSplit(screen, margin, -100);
    screen.Save(raised, "timeline_on_1366x768_raised");
    const int raisedMargin = LayoutBottomMargin(raised);
    // A loaded machine may drop the drag's last steps: the timeline grew with it all the same.
    EXPECT_LT(raisedMargin, margin - 80) << "the timeline's split did not follow the mouse";
    EXPECT_EQ(wholeRows(raised, raisedMargin).first, 2) << "the rows stay whole under the raised split";
}

// ---- Animation Controls --------------------------------------------------------------------

// The lines Animation Controls draws down its pages: between the cells of an "Easy" page a
// line 46 pixels long of the cell line's dark grey beside one of its light grey; between the
// column and the page of the "Advanced" set bars 221 long of the divider's grey.
constexpr uint32_t kCellLineDark = 0x999999, kCellLineLight = 0x666666, kPageDivider = 0x757575;
constexpr int kCellLineLength = 46, kPageDividerLength = 221;
// The first cell line of an "Easy" page lies 150 pixels into the panel, 18 under its top;
// "Advanced" is a check box at 83, 1 of the panel, 75 by 16.
constexpr int kFirstCellLineX = 150, kCellLineY = 18, kAdvancedX = 83 + 60, kAdvancedY = 9;
// An object's pose in the timeline.
constexpr uint32_t kPoseBar = 0x607191;

struct RunDown {
    int x, y, length;
};

// The runs down the columns of the part of pixels for which the test holds, at least
// `shortest` long, left to right.
std::vector<RunDown> RunsDown(const ScreenImage& image, const ScreenRect& part, int shortest,
                              const std::function<bool(int, int)>& test) {
    std::vector<RunDown> runs;
    for (int x = std::max(part.x, 0); x < std::min(part.x + part.width, image.width); ++x)
        for (int y = std::max(part.y, 0), end = std::min(part.y + part.height, image.height); y < end;) {
            int length = 0;
            while (y + length < end && test(x, y + length)) ++length;
            if (length >= shortest) runs.push_back({x, y, length});
            y += std::max(length, 1);
        }
    return runs;
}

// The cell lines of an "Easy" page above the row y.
std::vector<RunDown> CellLines(const ScreenImage& image, int above) {
    return RunsDown(image, {0, 0, image.width - 1, above}, 8, [&](int x, int y) {
        return image.At(x, y) == kCellLineDark && image.At(x + 1, y) == kCellLineLight;
    });
}

// The longest bar of the "Advanced" page's divider grey above the row y; 0 when none.
int LongestPageDivider(const ScreenImage& image, int above) {
    int longest = 0;
    for (const RunDown& run : RunsDown(image, {0, 0, image.width, above}, 8,
                                       [&](int x, int y) { return image.At(x, y) == kPageDivider; }))
        longest = std::max(longest, run.length);
    return longest;
}

// The frame of the layout that holds the point; empty when none does.
ScreenRect FrameAt(const ScreenImage& image, int x, int y) {
    for (const ScreenRect& frame : tolbtest::FramesOf(image))
        if (frame.Contains(x, y)) return frame;
    return {};
}

// On the screens people have, the object's pose clicked in the timeline brings up its "Easy"
// page in Animation Controls under the views whole, every cell line its full length.
// "Advanced" then asks more room than the frame has: the split above it dragged up gives it
// that room, and the page shows whole; the split above the timeline dragged down gives the
// layout room, of which Animation Controls gets its share and keeps its page whole.
TEST(LayoutScreen, AnimationControlsShowTheirPagesWholeAndTheSplitsGiveThemRoom) {
    struct Screen {
        const char* name;
        int width, height;
    };
    const Screen kScreens[] = {{"1366x768", 1366, 768}, {"1920x1080", 1920, 1080}};
    for (const Screen& s : kScreens) {
        SCOPED_TRACE(s.name);
        SetupOnScreen screen;
        ASSERT_NO_FATAL_FAILURE(StartSetup(screen, s.width, s.height));
        const ScreenImage opened = ViewsShown(screen);
        const int margin = LayoutBottomMargin(opened);
        ASSERT_GT(margin, 0);
        // The pose's bar: the first run of its colour under the layout.
        std::optional<std::pair<int, int>> pose;
        for (int y = margin; y < opened.height && !pose; ++y)
            for (int x = 0; x + 20 < opened.width && !pose; ++x)
                if (opened.At(x, y) == kPoseBar && opened.At(x + 20, y) == kPoseBar) pose = {x + 10, y + 4};
        ASSERT_TRUE(pose.has_value()) << "no pose in the timeline";
        screen.PointAt(screen.Window(), pose->first, pose->second);
        screen.X().Click(screen.Window(), pose->first, pose->second);
        const auto [shown, easy] = screen.WaitForImage(
            [&](const ScreenImage& image) { return CellLines(image, margin).size() >= 5; }, 30s);
        screen.Save(easy, std::string("animation_controls_easy_") + s.name);
        ASSERT_TRUE(shown) << "the pose's page did not come up";
        const std::vector<RunDown> lines = CellLines(easy, margin);
        for (const RunDown& line : lines)
            EXPECT_EQ(line.length, kCellLineLength) << "the cell line at " << line.x << ", " << line.y << " is cut";
        // The panel's corner, from its first cell line.
        const int panelX = lines.front().x - kFirstCellLineX, panelY = lines.front().y - kCellLineY;
        const ScreenRect frame = FrameAt(easy, panelX + 10, panelY + 10);
        ASSERT_GT(frame.height, 0) << "no frame round Animation Controls";

        screen.PointAt(screen.Window(), panelX + kAdvancedX, panelY + kAdvancedY);
        screen.X().Click(screen.Window(), panelX + kAdvancedX, panelY + kAdvancedY);
        const auto [full, advanced] = screen.WaitForImage(
            [&](const ScreenImage& image) { return LongestPageDivider(image, margin) > 20; }, 30s);
        screen.Save(advanced, std::string("animation_controls_advanced_") + s.name);
        ASSERT_TRUE(full) << "Advanced brought up no page";
        const int cut = LongestPageDivider(advanced, margin);
        ASSERT_LT(cut, kPageDividerLength) << "the frame had room for the whole page already";

        // The split above the frame, dragged up by what the page lacks and a few pixels more.
        const int x = panelX + 40, by = -(kPageDividerLength - cut + 8);
        screen.PointAt(screen.Window(), x, frame.y - 2);
        screen.X().Drag(screen.Window(), x, frame.y - 2, x, frame.y - 2 + by);
        const auto [raised, taller] = screen.WaitForImage(
            [&](const ScreenImage& image) { return LongestPageDivider(image, margin) == kPageDividerLength; }, 30s);
        const ScreenImage settled = Settled(screen);
        screen.Save(settled, std::string("animation_controls_raised_") + s.name);
        EXPECT_TRUE(raised) << "the dragged split left the page cut: its divider " << LongestPageDivider(settled, margin)
                            << " pixels long";
        const ScreenRect grown = FrameAt(settled, panelX + 10, frame.y + frame.height - 10);
        EXPECT_NEAR(grown.height, frame.height - by, 3) << "the frame did not follow the mouse";

        // The split above the timeline, 30 pixels down: the layout grows by 30, the frame by
        // its share of the layout.
        const ScreenImage lowered = DragTimelineSplit(screen, margin, 30);
        screen.Save(lowered, std::string("animation_controls_timeline_lowered_") + s.name);
        const ScreenRect after = FrameAt(lowered, panelX + 10, grown.y + grown.height - 10);
        // The split between the views' frame and Animation Controls' scales with the layout.
        const ScreenRect views = FrameAt(settled, panelX + 10, grown.y - 10);
        const double share = double(grown.height) / double(grown.y + grown.height - views.y);
        // Each step of the drag fits the layout anew and truncates the views' side: they may
        // lose a pixel a step to Animation Controls, but both grow.
        const ScreenRect viewsAfter = FrameAt(lowered, panelX + 10, views.y + 10);
        EXPECT_GE(after.height - grown.height, int(30 * share) - 1) << "Animation Controls took less than its share";
        EXPECT_GT(viewsAfter.height, views.height) << "the views took none of the room";
        EXPECT_EQ(LongestPageDivider(lowered, margin + 30), kPageDividerLength);
    }
}

// ---- Menus that show their state -------------------------------------------------------------

// Whether the entry at `index` of a menu window shows a check mark (dark pixels in its check
// column), with `separators` separators above it.
bool EntryChecked(const ScreenImage& menu, int index, int separators = 0) {
    const int top = 1 + index * kEntryHeight + separators * kSeparatorHeight;
    const ScreenRect check{1, top + 2, kCheckColumn - 2, kEntryHeight - 4};
    return menu.Count(check, [](uint32_t p) { return tolbtest::Red(p) < 100; }) >= 6;
}

// Opens a bar menu, grabs it once it is drawn, and closes it by choosing the entry at
// `choose` (counted from 0, no separators above it) or, with -1, with Escape.
std::optional<ScreenImage> LookIntoMenu(SetupOnScreen& screen, int barX, const std::string& shot, int choose = -1) {
    // Two presses at the same pixel soon after each other are a double click, which opens no
    // menu: each opening presses a few pixels beside the one before, as a hand does.
    static int opening = 0;
    const int x = barX - 4 + 4 * (opening++ % 3);
    screen.PointAt(screen.Window(), x, 10);
    screen.X().Click(screen.Window(), x, 10);
    const std::optional<XClient::WindowInfo> menu = screen.WaitForOtherWindow(60s);
    if (!menu) return std::nullopt;
    const std::optional<ScreenImage> picture = screen.GrabSettled(menu->id, 300ms, 30s);
    if (picture) screen.Save(*picture, shot);
    if (choose < 0) {
        screen.X().Key("Escape");
    } else {
        const int y = 1 + choose * kEntryHeight + kEntryHeight / 2;
        screen.PointAt(menu->id, menu->rect.width / 2, y);
        screen.X().Click(menu->id, menu->rect.width / 2, y);
    }
    EXPECT_TRUE(screen.WaitForWindowGone(menu->id, 60s)) << "the menu stayed open";
    return picture;
}

// The Panels menu ticks every panel the layout holds; choosing the ticked "3D Preview" takes
// the views out and its tick with them, choosing it again brings both back. The Window menu
// ticks the Set-Up Window and, apart, the timeline.
TEST(LayoutScreen, TheMenusCheckWhatTheWindowShows) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
    const int views = ViewsHeight(ViewsShown(screen));
    constexpr int k3DPreview = 1, kPanelsEntries = 15;
    std::optional<ScreenImage> panels = LookIntoMenu(screen, kPanelsMenuX, "panels_menu_all_shown");
    ASSERT_TRUE(panels.has_value()) << "the Panels menu did not open";
    ASSERT_GE(panels->height, kPanelsEntries * kEntryHeight);
    for (int entry = 0; entry < kPanelsEntries; ++entry)
        EXPECT_TRUE(EntryChecked(*panels, entry)) << "entry " << entry << " of a panel the layout holds";

    ASSERT_TRUE(LookIntoMenu(screen, kPanelsMenuX, "panels_menu_choosing_views", k3DPreview).has_value());
    const auto [gone, without] =
        screen.WaitForImage([&](const ScreenImage& image) { return ViewsHeight(image) < views / 2; }, 30s);
    screen.Save(without, "views_taken_out");
    EXPECT_TRUE(gone) << "the views stayed";
    panels = LookIntoMenu(screen, kPanelsMenuX, "panels_menu_without_views");
    ASSERT_TRUE(panels.has_value());
    EXPECT_FALSE(EntryChecked(*panels, k3DPreview)) << "the views are gone, their entry still ticked";
    EXPECT_TRUE(EntryChecked(*panels, 0)) << "the other entries keep their ticks";

    ASSERT_TRUE(LookIntoMenu(screen, kPanelsMenuX, "panels_menu_choosing_views_again", k3DPreview).has_value());
    EXPECT_TRUE(
        screen.WaitForImage([&](const ScreenImage& image) { return ViewsHeight(image) >= views - 4; }, 60s).first)
        << "the views did not come back";
    panels = LookIntoMenu(screen, kPanelsMenuX, "panels_menu_views_back");
    ASSERT_TRUE(panels.has_value());
    EXPECT_TRUE(EntryChecked(*panels, k3DPreview));

    // The Window menu: the Set-Up Window, a separator, no other window, a separator and the
    // timeline.
    const std::optional<ScreenImage> window = LookIntoMenu(screen, kWindowMenuX, "window_menu");
    ASSERT_TRUE(window.has_value()) << "the Window menu did not open";
    EXPECT_TRUE(EntryChecked(*window, 0)) << "the Set-Up Window has the focus";
    EXPECT_TRUE(EntryChecked(*window, 1, 2)) << "the timeline is shown";
}

// ---- Keys from the X server ------------------------------------------------------------------

bool CentredOver(const ScreenRect& dialog, const ScreenRect& window) {
    return std::abs((dialog.x + dialog.width / 2) - (window.x + window.width / 2)) <= 2 &&
           std::abs((dialog.y + dialog.height / 2) - (window.y + window.height / 2)) <= 2;
}

// Ctrl+T opens the text dialog over the middle of the window, also once a dialog has come
// and gone and a view was clicked; the backquote over the views makes the 3D Preview fill the
// layout and a second one brings the layout back.
TEST(LayoutScreen, CtrlTAndTheBackquoteWorkAsTypedOnTheDisplay) {
    SetupOnScreen screen;
    ASSERT_NO_FATAL_FAILURE(StartSetup(screen));
    const ScreenImage opened = ViewsShown(screen);
    const std::optional<ScreenRect> window = screen.X().RectOf(screen.Window());
    ASSERT_TRUE(window.has_value());
    const auto [column, bottom] = SplitterColumnAndBottom(opened);
    ASSERT_GE(column, 0) << "no views";
    const int viewX = column - 60, viewY = bottom - 30;  // in the lower left view

    for (const char* round : {"first", "after a dialog and a click in a view"}) {
        SCOPED_TRACE(round);
        screen.PointAt(screen.Window(), viewX, viewY);
        if (std::string(round) != "first") screen.X().Click(screen.Window(), viewX, viewY);
        screen.X().Key("t", {"Control_L"});
        const std::optional<XClient::WindowInfo> dialog = screen.WaitForOtherWindow(30s);
        ASSERT_TRUE(dialog.has_value()) << "Ctrl+T opened no dialog";
        const std::optional<ScreenImage> picture = screen.GrabSettled(dialog->id, 300ms, 30s);
        if (picture) screen.Save(*picture, "text_dialog_from_ctrl_t");
        const std::optional<ScreenRect> placed = screen.X().RectOf(dialog->id);
        ASSERT_TRUE(placed.has_value());
        EXPECT_TRUE(CentredOver(*placed, *window)) << "the text dialog opened at " << placed->x << ", " << placed->y;
        screen.X().Key("Escape");
        ASSERT_TRUE(screen.WaitForWindowGone(dialog->id)) << "Escape left the dialog open";
    }

    // Where the dialog stood the window draws its views again once it has read the exposure;
    // a grab before then still holds the dialog's pixels over the splitter.
    const int views = ViewsHeight(opened);
    EXPECT_TRUE(
        screen.WaitForImage([&](const ScreenImage& image) { return std::abs(ViewsHeight(image) - views) <= 2; }, 60s)
            .first)
        << "the views did not show again where the dialog stood";
    Settled(screen);
    screen.PointAt(screen.Window(), viewX, viewY);
    screen.X().Key("grave");
    EXPECT_TRUE(
        screen.WaitForImage([&](const ScreenImage& image) { return ViewsHeight(image) > views + 40; }, 30s).first);
    const ScreenImage zoomed = Settled(screen);
    screen.Save(zoomed, "backquote_zoomed");
    EXPECT_GT(ViewsHeight(zoomed), views + 40) << "the 3D Preview did not fill the layout";
    screen.PointAt(screen.Window(), viewX, viewY);
    screen.X().Key("grave");
    EXPECT_TRUE(
        screen.WaitForImage([&](const ScreenImage& image) { return std::abs(ViewsHeight(image) - views) <= 2; }, 30s)
            .first);
    const ScreenImage restored = Settled(screen);
    screen.Save(restored, "backquote_restored");
    EXPECT_NEAR(ViewsHeight(restored), views, 2) << "the layout did not come back";
}

// ---- The effect's controls ---------------------------------------------------------------------

// `tolbrane-setup --effect-controls --screenshot` draws the "Scene Preview" with the text in
// its view and ends, with no question waiting for a click, without a display and on one.
TEST(LayoutScreen, TheEffectControlsScreenshotEndsWithTheScenePreviewDrawn) {
    struct Row {
        const char* name;
        bool display;
    };
    const Row kRows[] = {{"offscreen driver", false}, {"X display", true}};
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        std::string folder = (std::filesystem::temp_directory_path() / "tolbcontrols-XXXXXX").string();
        ASSERT_NE(::mkdtemp(folder.data()), nullptr);
        std::string error;
        std::unique_ptr<tolbtest::XvfbServer> server;
        if (row.display) {
            server = tolbtest::XvfbServer::Start(1280, 800, error);
            ASSERT_NE(server, nullptr) << error;
        }
        const std::string shot = folder + "/controls.png";
        std::vector<std::string> arguments = {TOLB_SETUP_TOOL, "--effect-controls", "--text", "Tol",
                                              "--screenshot", shot, folder + "/project.qvp"};
        if (!row.display) arguments.insert(arguments.begin() + 1, {"--driver", "offscreen"});
        const std::vector<std::string> environment = {
            "DISPLAY=" + (server != nullptr ? server->DisplayName() : std::string()),
            std::string("SDL_VIDEODRIVER=") + (row.display ? "x11" : ""), "HOME=" + folder,
            "XDG_DATA_HOME=" + folder + "/.local/share", "XDG_CONFIG_HOME=" + folder + "/.config"};
        tolbtest::ChildProcess program;
        ASSERT_TRUE(program.Start(arguments, environment, folder + "/log.txt", error)) << error;
        // A sanitizer build on a busy two-core machine takes most of a minute.
        const std::optional<int> code = program.WaitForExit(120s);
        const std::string log = program.Log();
        ASSERT_TRUE(code.has_value()) << "still running after 120 s:\n" << log;
        EXPECT_EQ(*code, 0) << log;
        EXPECT_EQ(log.find("tolbrane-setup: message:"), std::string::npos) << "a message came up:\n" << log;
        EXPECT_EQ(log.find("tolbrane-setup: alert"), std::string::npos) << "a question came up:\n" << log;
        ImageBuffer image;
        ASSERT_EQ(LoadImageFile(image, shot.c_str()), 0) << "no screenshot";
        ScreenImage picture;
        picture.width = image.GetWidth();
        picture.height = image.GetHeight();
        for (int y = picture.height - 1; y >= 0; --y)  // the file's top is the image's last row
            for (int x = 0; x < picture.width; ++x) {
                const FloatColor c = image.GetPixel(x, y);
                const auto byte = [](float v) { return uint32_t(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
                picture.pixels.push_back(byte(c.red) << 16 | byte(c.green) << 8 | byte(c.blue));
            }
        std::error_code copyError;
        std::filesystem::copy_file(shot,
                                   std::string(TOLB_SCREEN_SHOTS) + "/effect_controls_" +
                                       (row.display ? "x11" : "offscreen") + ".png",
                                   std::filesystem::copy_options::overwrite_existing, copyError);
        // The compact view lies 9 by 4 pixels into the preview, which the controls put 12
        // pixels in: its letters are darker than its light background.
        const ScreenRect view{12 + 9, 12 + 4, 360, 200};
        const int letters = picture.Count(view, [](uint32_t p) { return tolbtest::Green(p) < 170; });
        EXPECT_GT(letters, 400) << "the Scene Preview shows no text";
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
}

// The effect's controls shown for a person on an X display and closed as a window manager
// closes a window (WM_DELETE_WINDOW): tolbrane-setup ends. The project keeps its bytes when
// nothing was done in them, and takes the camera a drag in their preview turned.
struct ControlsCloseRow {
    const char* name;
    bool dragInPreview;
};

class ClosingEffectControls : public ::testing::TestWithParam<ControlsCloseRow> {};

// The line of the project's first camera that starts with the word.
std::string CameraLine(const std::string& project, const std::string& word) {
    const size_t camera = project.find("begin CameraX");
    const size_t at = camera == std::string::npos ? camera : project.find(" " + word + " ", camera);
    return at == std::string::npos ? std::string() : project.substr(at, project.find('\n', at) - at);
}

TEST_P(ClosingEffectControls, EndsTheProgramAndKeepsTheProjectUnlessItChanged) {
    const ControlsCloseRow& row = GetParam();
    std::string folder = (std::filesystem::temp_directory_path() / "tolbcontrols-XXXXXX").string();
    ASSERT_NE(::mkdtemp(folder.data()), nullptr);
    const std::vector<std::string> home = {"HOME=" + folder, "XDG_DATA_HOME=" + folder + "/.local/share",
                                           "XDG_CONFIG_HOME=" + folder + "/.config"};
    const std::string project = folder + "/project.qvp";
    std::string error;
    {
        tolbtest::ChildProcess render;
        ASSERT_TRUE(render.Start({TOLB_RENDER_TOOL, "--text", "Tol", "--frames", "0", "--resolution", "64x36",
                                  "--output", folder + "/frames", "--save-project", project},
                                 home, folder + "/render.log", error))
            << error;
        ASSERT_EQ(render.WaitForExit(300s), 0) << render.Log();
    }
    ASSERT_TRUE(std::filesystem::exists(project));
    const std::string before = tolbtest::ReadWholeFile(project);
    std::unique_ptr<tolbtest::XvfbServer> server = tolbtest::XvfbServer::Start(1280, 800, error);
    ASSERT_NE(server, nullptr) << error;
    std::unique_ptr<XClient> client = XClient::Connect(server->DisplayName(), error);
    ASSERT_NE(client, nullptr) << error;
    std::vector<std::string> environment = home;
    environment.insert(environment.end(), {"DISPLAY=" + server->DisplayName(), "SDL_VIDEODRIVER=x11"});
    tolbtest::ChildProcess program;
    ASSERT_TRUE(program.Start({TOLB_SETUP_TOOL, "--effect-controls", project}, environment, folder + "/setup.log",
                              error))
        << error;
    std::vector<XClient::WindowInfo> windows;
    ASSERT_TRUE(tolbtest::WaitUntil(
        [&] {
            windows = client->WindowsOf(program.Pid());
            return !windows.empty() || !program.Running();
        },
        90s, 100ms));
    ASSERT_FALSE(windows.empty()) << "the effect's controls never showed:\n" << program.Log();
    // The preview's view lies 9 by 4 pixels into it, 12 into the controls. It shows the
    // text (letters darker than its light background) before the close, as a person sees it,
    // and the program then waits for the person.
    const ScreenRect view{12 + 9, 12 + 4, 360, 200};
    ScreenImage shown;
    ASSERT_TRUE(tolbtest::WaitUntil(
        [&] {
            shown = client->Grab(windows[0].id);
            return !shown.Empty() && shown.Count(view, [](uint32_t p) { return tolbtest::Green(p) < 170; }) > 400 &&
                   shown.Count(view, [](uint32_t p) { return tolbtest::Green(p) > 200; }) > 360 * 200 / 2;
        },
        120s))
        << "the preview never showed the text:\n" << program.Log();
    ASSERT_TRUE(tolbtest::WaitUntil([&] { return program.Sleeping(); }, 30s, 20ms));
    if (row.dragInPreview) {
        // The drag across the view's middle tumbles the main camera.
        client->Drag(windows[0].id, view.x + 120, view.y + 100, view.x + 240, view.y + 110, 16);
        client->Sync();
        ASSERT_TRUE(tolbtest::WaitUntil([&] { return client->Grab(windows[0].id) != shown; }, 30s))
            << "the preview never turned:\n" << program.Log();
    }
    client->CloseWindow(windows[0].id);
    const std::optional<int> code = program.WaitForExit(60s);
    ASSERT_TRUE(code.has_value()) << "tolbrane-setup went on after its window closed:\n" << program.Log();
    EXPECT_EQ(*code, 0) << program.Log();
    const std::string after = tolbtest::ReadWholeFile(project);
    if (row.dragInPreview) {
        EXPECT_NE(CameraLine(after, "tumble-left-right"), CameraLine(before, "tumble-left-right"))
            << "the turned camera was not saved";
        EXPECT_EQ(CameraLine(after, "lens"), CameraLine(before, "lens"));
        EXPECT_EQ(CameraLine(after, "aspect"), CameraLine(before, "aspect")) << "the preview's shape was saved";
    } else {
        EXPECT_TRUE(after == before) << "the project was written again";
    }
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
}

const ControlsCloseRow kControlsCloseRows[] = {
    {"Untouched", false},
    {"AfterADragInThePreview", true},
};

INSTANTIATE_TEST_SUITE_P(Closing, ClosingEffectControls, ::testing::ValuesIn(kControlsCloseRows),
                         [](const ::testing::TestParamInfo<ControlsCloseRow>& info) { return info.param.name; });

}  // namespace
