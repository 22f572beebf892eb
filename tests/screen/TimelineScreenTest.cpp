// The timeline and Animation Controls of the Set-Up Window as a person meets them on a real
// X display: a click on a pose, then on a transition, in the timeline brings up the page of
// that segment in Animation Controls.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::ScreenImage;
using tolbtest::ScreenRect;
using tolbtest::SetupOnScreen;
using tolbtest::kCameraAnimationsX;
using tolbtest::kObjectAnimationsX;
using tolbtest::kPresetMenusBelowMargin;
using namespace std::chrono_literals;

/// The text of a project whose letters fly in over frames 30..59, as tolbrane-render saves
/// it; empty, with the program's output in `outError`, when it fails.
std::string FlyInProject(std::string& outError) {
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / "tolbrane-timeline-screen";
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "fly-in.qvp").string();
    std::filesystem::remove(path);
    tolbtest::ChildProcess render;
    if (!render.Start({TOLB_RENDER_TOOL, "--text", "Tol", "--fly-in", "30-59", "--frames", "0-0", "--resolution",
                       "64x36", "--output", folder.string(), "--save-project", path},
                      {"HOME=" + folder.string()}, (folder / "render.log").string(), outError))
        return {};
    const std::optional<int> code = render.WaitForExit(120s);
    if (!code || *code != 0) {
        outError = "tolbrane-render failed: " + render.Log();
        return {};
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The Object menu's title on the menu bar.
constexpr int kObjectMenuX = 250;

// The colours of an object pose and of an object transition: their bars in the timeline
// and the title of their page in Animation Controls' full set.
constexpr uint32_t kPoseColour = 0x607191, kTransitionColour = 0x9FA9C2;

/// The first run of the colour along the row at or after x; empty when there is none.
ScreenRect RunOf(const ScreenImage& image, int y, uint32_t colour, int x = 0) {
    while (x < image.width && image.At(x, y) != colour) ++x;
    int end = x;
    while (end < image.width && image.At(end, y) == colour) ++end;
    return {x, y, end - x, end > x ? 1 : 0};
}

/// The bars of the timeline's first track of an object: on the first row of the window's
/// lower half that shows a pose and, after it, a transition, the two runs.
struct TrackBars {
    ScreenRect pose, transition;
};

std::optional<TrackBars> FindTrackBars(const ScreenImage& image) {
    for (int y = image.height / 2; y < image.height; ++y) {
        const ScreenRect pose = RunOf(image, y, kPoseColour);
        if (pose.width < 20) continue;
        const ScreenRect transition = RunOf(image, y, kTransitionColour, pose.x + pose.width);
        if (transition.width >= 20 && transition.x - (pose.x + pose.width) <= 3) return TrackBars{pose, transition};
    }
    return std::nullopt;
}

/// The bounding box of the pixels that differ between two pictures of the window, from the
/// row fromY down to above the row y; empty when none does.
ScreenRect ChangedAbove(const ScreenImage& before, const ScreenImage& after, int y, int fromY) {
    int left = after.width, right = -1, top = after.height, bottom = -1;
    for (int row = std::max(0, fromY); row < y && row < after.height; ++row)
        for (int x = 0; x < after.width; ++x) {
            if (before.At(x, row) == after.At(x, row)) continue;
            left = std::min(left, x), right = std::max(right, x);
            top = std::min(top, row), bottom = std::max(bottom, row);
        }
    if (right < 0) return {};
    return {left, top, right - left + 1, bottom - top + 1};
}

int ChangedIn(const ScreenImage& a, const ScreenImage& b, const ScreenRect& part) {
    int changed = 0;
    for (int y = part.y; y < part.y + part.height; ++y)
        for (int x = part.x; x < part.x + part.width; ++x) changed += a.At(x, y) != b.At(x, y) ? 1 : 0;
    return changed;
}

/// The white check circles of the strip, left to right: the centres of the runs of white
/// pixels on the strip's rows, each circle taken once.
std::vector<std::pair<int, int>> WhiteCircles(const ScreenImage& image, const ScreenRect& strip) {
    std::vector<std::pair<int, int>> found;
    for (int x = strip.x; x < strip.x + strip.width; ++x) {
        int top = -1, bottom = -1;
        for (int y = strip.y; y < strip.y + strip.height; ++y)
            if (image.At(x, y) == 0xFFFFFF) {
                if (top < 0) top = y;
                bottom = y;
            }
        if (top < 0 || bottom - top > 14) continue;
        // A circle is a few columns wide; its middle column is kept.
        if (!found.empty() && x - found.back().first <= 12) {
            if (bottom - top >= found.back().second) found.back() = {x, bottom - top};
            continue;
        }
        found.push_back({x, bottom - top});
    }
    return found;
}

// The letters of "Tol" fly in: a pose, a transition, then their layout pose. A click on the
// pose in the timeline brings up its page in Animation Controls, a click on the transition
// the transition's page. In the full set ("Advanced") the page's title wears the colour of
// its segment's kind, which is read from the window's pixels. A new text made then joins
// the clicked track and gets its row in the Object List.
TEST(TimelineScreen, APoseThenATransitionClickedInTheTimelineShowTheirPages) {
    std::string error;
    const std::string project = FlyInProject(error);
    ASSERT_FALSE(project.empty()) << error;
    SetupOnScreen screen;
    SetupOnScreen::Options options;
    options.projectText = project;
    options.shotFolder = TOLB_SCREEN_SHOTS;
    ASSERT_TRUE(screen.Start(options, error)) << error;
    const std::optional<ScreenImage> opened = screen.GrabSettled();
    ASSERT_TRUE(opened.has_value()) << "the window kept changing";
    screen.Save(*opened, "timeline_opened");
    const std::optional<TrackBars> bars = FindTrackBars(*opened);
    ASSERT_TRUE(bars.has_value()) << "no track with a pose and a transition in the timeline";
    // Clicks inside a bar, away from its ends (which are handles to drag).
    const auto click = [&](const ScreenRect& bar, const char* name) {
        const int x = bar.x + bar.width / 2, y = bar.y + 6;
        screen.PointAt(screen.Window(), x, y);
        screen.X().Click(screen.Window(), x, y);
        const std::optional<ScreenImage> after = screen.GrabSettled(500ms, 60s);
        EXPECT_TRUE(after.has_value()) << "the window kept changing after the click on the " << name;
        const ScreenImage image = after ? *after : screen.Grab();
        screen.Save(image, name);
        return image;
    };
    // The timeline's rows and their ruler lie above the bars: everything the pages change
    // lies higher still.
    const int pagesEnd = bars->pose.y - 60;

    // Easy: the pose, then the transition, each shows a page of its own.
    const ScreenImage pose = click(bars->pose, "timeline_pose_easy");
    // The page lies right above the timeline; the Object List's rows higher up change too (they
    // show the clicked track's selection), so only the band over the timeline is searched.
    constexpr int kPageBand = 300;
    const ScreenRect page = ChangedAbove(*opened, pose, pagesEnd, pagesEnd - kPageBand);
    ASSERT_GT(page.width * page.height, 2000) << "the pose brought up no page";
    const ScreenImage transition = click(bars->transition, "timeline_transition_easy");
    EXPECT_GT(ChangedIn(pose, transition, page), 500) << "the transition shows another page";
    EXPECT_EQ(ChangedIn(pose, click(bars->pose, "timeline_pose_easy_again"), page), 0)
        << "the pose's page comes back as it was";

    // "Advanced": the check circle right of "Easy", over the page's left half.
    const ScreenRect strip{page.x, std::max(0, page.y - 40), page.width / 2, 40};
    const std::vector<std::pair<int, int>> circles = WhiteCircles(pose, strip);
    ASSERT_GE(circles.size(), 2u) << "no Easy and Advanced check circles above the page";
    const int circleX = circles[1].first;
    int circleY = strip.y;
    while (circleY < strip.y + strip.height && pose.At(circleX, circleY) != 0xFFFFFF) ++circleY;
    screen.PointAt(screen.Window(), circleX, circleY + circles[1].second / 2);
    screen.X().Click(screen.Window(), circleX, circleY + circles[1].second / 2);
    ASSERT_TRUE(screen.GrabSettled(500ms, 60s).has_value());

    // The area of Animation Controls: from the check circles down to the timeline, as wide
    // as the page.
    const ScreenRect area{page.x, strip.y, page.width, pagesEnd - strip.y};
    struct Step {
        const char* name;
        bool onPose;
    };
    const Step steps[] = {{"timeline_pose_advanced", true},
                          {"timeline_transition_advanced", false},
                          {"timeline_pose_advanced_again", true}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const auto titles = [&](const ScreenImage& image) {
            return std::pair(image.Count(area, [](uint32_t p) { return p == kPoseColour; }),
                             image.Count(area, [](uint32_t p) { return p == kTransitionColour; }));
        };
        const auto showsItsPage = [&](const ScreenImage& image) {
            const auto [pose, transition] = titles(image);
            return step.onPose ? pose > 200 && transition < 20 : transition > 200 && pose < 20;
        };
        // A slow machine may still be drawing the page when the window first rests.
        ScreenImage image = click(step.onPose ? bars->pose : bars->transition, step.name);
        if (!showsItsPage(image)) {
            image = screen.WaitForImage(showsItsPage, 30s).second;
            screen.Save(image, step.name);
        }
        const auto [poseTitle, transitionTitle] = titles(image);
        EXPECT_GT(step.onPose ? poseTitle : transitionTitle, 200);
        EXPECT_LT(step.onPose ? transitionTitle : poseTitle, 20);
    }

    // The text opened with the twirl left of its name in the Object List, one of its letters
    // clicked there, then Object > Create 3D Text: the new text joins the letter's track,
    // and the Object List shows its row under that track.
    const tolbtest::OpenedLayout layout = tolbtest::OpenedLayout::Read(
        screen.HomeFolder() + "/.local/share/Tolbrane/Tolbrane 3D Dravonel Zoruzod 6 Prefs");
    const int objectList = tolbtest::MenuEntryOfPanel(15);
    if (!layout.InFront(objectList)) ASSERT_TRUE(screen.ChooseMenuEntry(tolbtest::kPanelsMenuX, objectList));
    const std::optional<ScreenImage> listed = screen.GrabSettled(500ms, 60s);
    ASSERT_TRUE(listed.has_value());
    const std::vector<ScreenRect> trackAndText = tolbtest::RowsOfObjectList(*listed);
    ASSERT_EQ(trackAndText.size(), 2u) << "the track's and the text's rows";
    const ScreenRect textRow = trackAndText[1];
    screen.PointAt(screen.Window(), textRow.x - 8, textRow.y + textRow.height / 2);
    screen.X().Click(screen.Window(), textRow.x - 8, textRow.y + textRow.height / 2);
    const auto [textOpened, withLetters] = screen.WaitForImage(
        [&](const ScreenImage& image) { return tolbtest::RowsOfObjectList(image).size() > 2; }, 30s);
    screen.Save(withLetters, "timeline_text_opened_in_the_list");
    EXPECT_TRUE(textOpened) << "the twirl did not open the text";
    const std::vector<ScreenRect> rows = tolbtest::RowsOfObjectList(withLetters);
    ASSERT_EQ(rows.size(), 5u) << "the track, the text and its three letters";
    const ScreenRect letter = rows.back();
    screen.PointAt(screen.Window(), letter.x + letter.width / 2, letter.y + letter.height / 2);
    screen.X().Click(screen.Window(), letter.x + letter.width / 2, letter.y + letter.height / 2);
    ASSERT_TRUE(screen.GrabSettled(500ms, 60s).has_value());

    ASSERT_TRUE(screen.ChooseMenuEntry(kObjectMenuX, 0)) << "the Object menu did not open";
    ASSERT_TRUE(screen.TypeIntoTextDialogAndOk("N", error)) << error;
    const auto [added, after] = screen.WaitForImage(
        [&](const ScreenImage& image) { return tolbtest::RowsOfObjectList(image).size() > rows.size(); },
        60s);
    screen.Save(after, "timeline_new_text_on_the_letters_track");
    EXPECT_TRUE(added) << "the new text has no row in the Object List";
    EXPECT_EQ(tolbtest::RowsOfObjectList(after).size(), rows.size() + 1)
        << "the new text's row on the same track";
}

// A menu window's entries are 20 pixels high, its separators 9, inside a 1-pixel frame.
constexpr int kMenuEntryHeight = 20, kMenuSeparatorHeight = 9;

// A file of that name anywhere under the folder.
bool FileUnder(const std::string& folder, const std::string& name) {
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
        if (it->path().filename() == name && it->is_regular_file(error)) return true;
    return false;
}

// A click on "Object Animations" opens its menu and leaves it open for a choice, whatever
// entry lies under the pointer; Escape closes it. "Save Preset..." chosen from "Camera
// Animations" asks for the name in a prompt that draws its field and answers the keys, and
// then whether to save the whole track in a question that draws and answers too: the name
// typed and Return to each store the preset in the library.
TEST(TimelineScreen, PresetMenusWaitForAChoiceAndTheirPromptAsksAndStores) {
    SetupOnScreen screen;
    SetupOnScreen::Options options;
    options.text = "Hi";
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
    const auto [drawn, opened] = screen.WaitForImage(
        [](const ScreenImage& image) { return tolbtest::ViewsShowLetters(image, tolbtest::ViewsOf(image)); }, 120s);
    ASSERT_TRUE(drawn) << "the views never drew";
    const int margin = tolbtest::LayoutBottomMargin(opened);
    ASSERT_GT(margin, 0);
    const int menusY = margin + kPresetMenusBelowMargin;

    screen.PointAt(screen.Window(), kObjectAnimationsX, menusY);
    screen.X().Click(screen.Window(), kObjectAnimationsX, menusY);
    const std::optional<tolbtest::XClient::WindowInfo> presets = screen.WaitForOtherWindow(30s);
    ASSERT_TRUE(presets.has_value()) << "Object Animations did not open";
    if (const std::optional<ScreenImage> menu = screen.GrabSettled(presets->id, 300ms, 30s))
        screen.Save(*menu, "object_animations_after_a_click");
    EXPECT_FALSE(screen.WaitForWindowGone(presets->id, 2s)) << "the click chose an entry of the menu";
    screen.X().Key("Escape");
    ASSERT_TRUE(screen.WaitForWindowGone(presets->id, 30s)) << "Escape left the menu open";

    screen.PointAt(screen.Window(), kCameraAnimationsX, menusY);
    screen.X().Click(screen.Window(), kCameraAnimationsX, menusY);
    const std::optional<tolbtest::XClient::WindowInfo> camera = screen.WaitForOtherWindow(30s);
    ASSERT_TRUE(camera.has_value()) << "Camera Animations did not open";
    ASSERT_TRUE(screen.GrabSettled(camera->id, 300ms, 30s).has_value());
    // "Add Camera Pose", a separator, "Save Preset...".
    const int saveY = 1 + kMenuEntryHeight + kMenuSeparatorHeight + kMenuEntryHeight / 2;
    screen.PointAt(camera->id, camera->rect.width / 2, saveY);
    screen.X().Click(camera->id, camera->rect.width / 2, saveY);
    ASSERT_TRUE(screen.WaitForWindowGone(camera->id, 30s)) << "the menu stayed open";
    const std::optional<tolbtest::XClient::WindowInfo> prompt = screen.WaitForOtherWindow(30s);
    ASSERT_TRUE(prompt.has_value()) << "Save Preset... asked nothing";
    const std::optional<ScreenImage> asked = screen.GrabSettled(prompt->id, 300ms, 30s);
    ASSERT_TRUE(asked.has_value());
    screen.Save(*asked, "camera_preset_prompt");
    // The prompt shows its white name field with the proposed name selected in it, and its
    // buttons' dark labels: more than an empty grey box.
    const ScreenRect whole{0, 0, asked->width, asked->height};
    EXPECT_GT(asked->Count(whole, [](uint32_t p) { return p == 0xFFFFFF; }), 200) << "no name field";
    EXPECT_GT(asked->Count(whole, [](uint32_t p) { return tolbtest::Red(p) < 60 && tolbtest::Blue(p) < 60; }), 30)
        << "no prompt or labels";
    for (const char* key : {"o", "r", "b", "i", "t"}) screen.X().Key(key);
    screen.X().Key("Return");
    ASSERT_TRUE(screen.WaitForWindowGone(prompt->id, 30s)) << "Return left the prompt open";
    // Then the question whether to save the whole track, right after the prompt: it too is
    // drawn and takes Return ("Track").
    const std::optional<tolbtest::XClient::WindowInfo> question = screen.WaitForOtherWindow(30s);
    ASSERT_TRUE(question.has_value()) << "no question about the track";
    const std::optional<ScreenImage> questionShown = screen.GrabSettled(question->id, 300ms, 30s);
    ASSERT_TRUE(questionShown.has_value());
    screen.Save(*questionShown, "camera_preset_question");
    const ScreenRect all{0, 0, questionShown->width, questionShown->height};
    EXPECT_GT(questionShown->Count(all, [](uint32_t p) { return tolbtest::Red(p) < 60 && tolbtest::Blue(p) < 60; }),
              30)
        << "an empty box";
    screen.X().Key("Return");
    ASSERT_TRUE(screen.WaitForWindowGone(question->id, 30s)) << "Return left the question open";
    EXPECT_TRUE(tolbtest::WaitUntil([&] { return FileUnder(screen.HomeFolder(), "orbit"); }, 30s))
        << "no preset \"orbit\" in the library";
    EXPECT_TRUE(screen.Program().Running()) << screen.Program().Log();
}

}  // namespace
