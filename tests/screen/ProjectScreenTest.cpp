// A project a person opens in the Set-Up Window on a real X display, edits or not, and leaves
// with OK or Cancel: what the file holds afterwards, and what a render of it shows.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include "support/TestSupport.h"

#include "io/ImageFileIO.h"
#include "render/ImageBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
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
using tolbtest::SetupOnScreen;
using tolbtest::kObjectAnimationsX;
using tolbtest::kPresetMenusBelowMargin;
using namespace std::chrono_literals;

// The OK and Cancel buttons at the left of the menu bar.
constexpr int kOkX = 35, kCancelX = 100, kBarY = 12;

enum class Edit { None, NewText, SwatchDrop, Preset };

// The Main Camera's view: the second of the four, at the top right.
constexpr int kMainCameraView = 1;

struct Row {
    const char* name;
    Edit edit;
    int buttonX;
    int dropView = kMainCameraView;  // the view a swatch is dropped in
};

void PrintTo(const Row& row, std::ostream* os) { *os << row.name; }

// The block of the member of that name, from its "name" line to its end line; empty when
// the text has none.
std::string MemberBlock(const std::string& text, const std::string& member) {
    const size_t named = text.find("name \"" + member + "\"\n");
    if (named == std::string::npos) return {};
    return text.substr(named, text.find("\n  end ", named) - named);
}

// The lines of a camera's block but its aspect.
std::vector<std::string> CameraLines(const std::string& block) {
    std::vector<std::string> lines;
    std::istringstream in(block);
    for (std::string line; std::getline(in, line);)
        if (line.find("aspect ") == std::string::npos) lines.push_back(line);
    return lines;
}

// Two lines with the same words, their numbers equal within the writer's last digit.
bool SameLine(const std::string& a, const std::string& b) {
    std::istringstream left(a), right(b);
    std::string x, y;
    while (left >> x) {
        if (!(right >> y)) return false;
        if (x == y) continue;
        char* endX = nullptr;
        char* endY = nullptr;
        const double u = std::strtod(x.c_str(), &endX), v = std::strtod(y.c_str(), &endY);
        if (*endX != '\0' || *endY != '\0' || std::abs(u - v) > 1e-5 * std::max(1.0, std::abs(u))) return false;
    }
    return !(right >> y);
}

// Renders frame 0 of the project at 320x180 into the folder; the frame's file, empty when
// the render failed (its output in `outLog`).
std::string RenderProject(const std::string& home, const std::string& project, const std::string& folder,
                          std::string& outLog) {
    tolbtest::ChildProcess render;
    if (!render.Start({TOLB_RENDER_TOOL, "--project", project, "--frames", "0", "--resolution", "320x180", "--output",
                       folder, "--name", "reopened"},
                      {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share"}, folder + "/render.log", outLog))
        return {};
    const std::optional<int> code = render.WaitForExit(300s);
    outLog = render.Log();
    return code == 0 ? folder + "/reopened_0000.png" : std::string();
}

// The centre of the pixels of the part for which the test holds; nothing without any.
std::optional<std::pair<int, int>> CentreOf(const ScreenImage& image, const tolbtest::ScreenRect& part,
                                            const std::function<bool(uint32_t)>& test) {
    long long sumX = 0, sumY = 0, count = 0;
    for (int y = std::max(part.y, 0); y < std::min(part.y + part.height, image.height); ++y)
        for (int x = std::max(part.x, 0); x < std::min(part.x + part.width, image.width); ++x)
            if (test(image.At(x, y))) {
                sumX += x;
                sumY += y;
                ++count;
            }
    if (count == 0) return std::nullopt;
    return std::make_pair(int(sumX / count), int(sumY / count));
}

// The pixel of the part for which the test holds (given its place) that is nearest the point;
// nothing without any.
std::optional<std::pair<int, int>> NearestTo(const ScreenImage& image, const tolbtest::ScreenRect& part,
                                             const std::function<bool(int, int)>& test, std::pair<int, int> point) {
    std::optional<std::pair<int, int>> nearest;
    long long best = 0;
    for (int y = std::max(part.y, 0); y < std::min(part.y + part.height, image.height); ++y)
        for (int x = std::max(part.x, 0); x < std::min(part.x + part.width, image.width); ++x) {
            const long long dx = x - point.first, dy = y - point.second, distance = dx * dx + dy * dy;
            if (test(x, y) && (!nearest || distance < best)) {
                nearest = std::make_pair(x, y);
                best = distance;
            }
        }
    return nearest;
}

// The text's animation: its track's block.
std::string TrackBlock(const std::string& text) {
    const size_t begin = text.find("begin AnimTrack\n");
    return begin == std::string::npos ? std::string() : text.substr(begin, text.find("\n  end AnimTrack", begin) - begin);
}

// A strong red: the red ball of the Material Swatches bin, a text that wears it.
bool StrongRed(uint32_t p) { return tolbtest::Red(p) > 150 && tolbtest::Green(p) < 70 && tolbtest::Blue(p) < 70; }

// The colour most of the part shows.
uint32_t CommonestColour(const ScreenImage& image, const tolbtest::ScreenRect& part) {
    std::map<uint32_t, int> counts;
    for (int y = std::max(part.y, 0); y < std::min(part.y + part.height, image.height); ++y)
        for (int x = std::max(part.x, 0); x < std::min(part.x + part.width, image.width); ++x) ++counts[image.At(x, y)];
    uint32_t commonest = 0;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most) most = count, commonest = colour;
    return commonest;
}

// Whether every pixel within `reach` of x, y passes the test.
bool AllAround(const ScreenImage& image, int x, int y, int reach, const std::function<bool(uint32_t)>& test) {
    for (int dy = -reach; dy <= reach; ++dy)
        for (int dx = -reach; dx <= reach; ++dx) {
            const int px = x + dx, py = y + dy;
            if (px < 0 || py < 0 || px >= image.width || py >= image.height || !test(image.At(px, py))) return false;
        }
    return true;
}

// The timeline panel's "Object Animations" menu (ScreenLayout.h): its window's entries are
// 20 pixels high, its separators 9, inside a 1-pixel frame. Three pose entries, a separator,
// four preset commands, a separator, then the presets: "Entrances/Rise" is the ninth of them.
constexpr int kRiseEntryY = 1 + 3 * 20 + 9 + 4 * 20 + 9 + 8 * 20 + 20 / 2;

class ProjectOnScreen : public ::testing::TestWithParam<Row> {};

// A project tolbrane-render saved is opened; the person makes a new text (Ctrl+T, "Rise",
// the dialog's OK), drops the red material swatch on a letter, applies the "Rise" preset
// from the timeline's "Object Animations" menu, or does nothing, and leaves with the
// window's OK or Cancel. Only OK after an edit writes the file, which then holds the edit
// with the camera as it was, and renders; otherwise the file keeps its bytes.
TEST_P(ProjectOnScreen, OkKeepsTheEditsAndNothingElseChangesTheFile) {
    const Row& row = GetParam();
    SetupOnScreen screen;
    SetupOnScreen::Options options;
    options.shotFolder = TOLB_SCREEN_SHOTS;
    std::string made;
    options.beforeStart = [&](const std::string& home, std::string& outError) {
        tolbtest::ChildProcess render;
        if (!render.Start({TOLB_RENDER_TOOL, "--text", "Hello 3D", "--frames", "0", "--resolution", "64x36", "--output",
                           home + "/../frames", "--save-project", home + "/../project.qvp"},
                          {"HOME=" + home, "XDG_DATA_HOME=" + home + "/.local/share"}, home + "/../made.log", outError))
            return false;
        const std::optional<int> code = render.WaitForExit(300s);
        made = tolbtest::ReadWholeFile(home + "/../project.qvp");
        if (code == 0 && !made.empty()) return true;
        outError = "tolbrane-render failed: " + render.Log();
        return false;
    };
    std::string error;
    ASSERT_TRUE(screen.Start(options, error)) << error;
    const auto showsLetters = [](const ScreenImage& image) {
        return tolbtest::ViewsShowLetters(image, tolbtest::ViewsOf(image));
    };
    const auto [drawn, opened] = screen.WaitForImage(showsLetters, 120s);
    ASSERT_TRUE(drawn) << "the views never drew";

    if (row.edit == Edit::NewText) {
        screen.PointAt(screen.Window(), 900, 10);
        screen.X().Key("t", {"Control_L"});
        ASSERT_TRUE(screen.TypeIntoTextDialogAndOk("Rise", error, "project_new_text_dialog")) << error;
        if (const std::optional<ScreenImage> after = screen.GrabSettled()) screen.Save(*after, "project_new_text");
    } else if (row.edit == Edit::SwatchDrop) {
        // The red ball of the Material Swatches bin (the factory layout shows it beside the
        // views) dragged onto the text's letters in the row's view.
        const ScreenImage& picture = opened;  // (a lambda cannot take a structured binding)
        const std::vector<tolbtest::ScreenRect> views = tolbtest::ViewsOf(picture);
        ASSERT_EQ(views.size(), size_t(tolbtest::kViewCount));
        const tolbtest::ScreenRect target = views[size_t(row.dropView)];
        int viewsRight = 0;
        for (const tolbtest::ScreenRect& view : views) viewsRight = std::max(viewsRight, view.x + view.width);
        const tolbtest::ScreenRect bins{viewsRight, 0, opened.width - viewsRight, opened.height / 2};
        // The first red ball: the red pixels round the topmost, leftmost one.
        const std::optional<std::pair<int, int>> first =
            NearestTo(opened, bins, [&](int x, int y) { return StrongRed(picture.At(x, y)); }, {bins.x, bins.y});
        ASSERT_TRUE(first.has_value()) << "no red swatch in the bin";
        const std::optional<std::pair<int, int>> ball =
            CentreOf(opened, {first->first - 20, first->second - 20, 40, 40}, StrongRed);
        ASSERT_TRUE(ball.has_value());
        // A pixel inside a letter, near the middle of the text. The lights tint the letters
        // all over in the Main Camera's view; the Front view looks straight at their faces,
        // which show the grey of their material, tinted only along their edges (where the
        // view's pixel and the ray through it may fall either side of the edge): there the
        // drop aims at a face, away from the view's backdrop by a few pixels all round.
        const std::optional<std::pair<int, int>> middle = CentreOf(opened, target, tolbtest::Tinted);
        ASSERT_TRUE(middle.has_value());
        const uint32_t backdrop = CommonestColour(opened, target);
        const std::optional<std::pair<int, int>> letters = NearestTo(
            opened, target,
            [&](int x, int y) {
                if (row.dropView == kMainCameraView) return tolbtest::Tinted(picture.At(x, y));
                return AllAround(picture, x, y, 3, [&](uint32_t p) { return p != backdrop; });
            },
            *middle);
        ASSERT_TRUE(letters.has_value());
        // (The view marks the camera's target with a red dot of a few pixels.)
        ASSERT_LT(opened.Count(target, StrongRed), 50) << "the text is red already";
        screen.PointAt(screen.Window(), ball->first, ball->second);
        screen.X().Drag(screen.Window(), ball->first, ball->second, letters->first, letters->second, 24);
        const auto [red, dropped] = screen.WaitForImage(
            [&](const ScreenImage& image) { return image.Count(target, StrongRed) > 200; }, 60s);
        screen.Save(dropped, "project_swatch_dropped");
        ASSERT_TRUE(red) << "the dropped swatch did not colour the text";
    } else if (row.edit == Edit::Preset) {
        // A click on "Object Animations" opens its menu; a click on "Entrances/Rise" in it
        // applies the preset.
        const int margin = tolbtest::LayoutBottomMargin(opened);
        ASSERT_GT(margin, 0);
        screen.PointAt(screen.Window(), kObjectAnimationsX, margin + kPresetMenusBelowMargin);
        screen.X().Click(screen.Window(), kObjectAnimationsX, margin + kPresetMenusBelowMargin);
        const std::optional<tolbtest::XClient::WindowInfo> presets = screen.WaitForOtherWindow(30s);
        ASSERT_TRUE(presets.has_value()) << "Object Animations did not open";
        const std::optional<ScreenImage> menu = screen.GrabSettled(presets->id, 300ms, 30s);
        ASSERT_TRUE(menu.has_value());
        screen.Save(*menu, "project_object_animations");
        screen.PointAt(presets->id, presets->rect.width / 2, kRiseEntryY);
        screen.X().Click(presets->id, presets->rect.width / 2, kRiseEntryY);
        ASSERT_TRUE(screen.WaitForWindowGone(presets->id, 30s)) << "the menu stayed open";
        // Applying it plays the animation once; the window waits for the person again.
        if (const std::optional<ScreenImage> after = screen.GrabSettled(500ms, 120s))
            screen.Save(*after, "project_preset_applied");
    }
    screen.PointAt(screen.Window(), row.buttonX, kBarY);
    screen.X().Click(screen.Window(), row.buttonX, kBarY);
    const std::optional<int> code = screen.Program().WaitForExit(120s);
    ASSERT_TRUE(code.has_value()) << "tolbrane-setup went on after " << row.name << ":\n" << screen.Program().Log();
    ASSERT_EQ(*code, 0) << screen.Program().Log();

    const std::string saved = tolbtest::ReadWholeFile(screen.ProjectPath());
    if (row.edit == Edit::None) {
        EXPECT_TRUE(saved == made) << "the untouched project was written";
        return;
    }
    ASSERT_FALSE(saved == made) << "the edit was not saved";
    if (row.edit == Edit::NewText) {
        EXPECT_FALSE(MemberBlock(saved, "TextBlock.2").empty()) << "the new text's block";
        for (const char* letter : {"R", "i", "s", "e"})
            EXPECT_FALSE(MemberBlock(saved, std::string("TextBlock.2 ") + letter).empty()) << "the letter " << letter;
        // The first text is as it was.
        EXPECT_EQ(MemberBlock(saved, "TextBlock.1"), MemberBlock(made, "TextBlock.1"));
    } else {
        // The one text stays the only one.
        EXPECT_TRUE(MemberBlock(saved, "TextBlock.2").empty());
        EXPECT_FALSE(MemberBlock(saved, "TextBlock.1").empty());
    }
    if (row.edit == Edit::Preset)
        EXPECT_NE(TrackBlock(saved), TrackBlock(made)) << "the track kept no preset";
    // The camera is as it was (its aspect is the view's while the window shows it; a
    // render takes the frame's).
    const std::vector<std::string> camera = CameraLines(MemberBlock(saved, "dflt_cam"));
    const std::vector<std::string> madeCamera = CameraLines(MemberBlock(made, "dflt_cam"));
    ASSERT_FALSE(camera.empty());
    ASSERT_EQ(camera.size(), madeCamera.size());
    for (size_t i = 0; i < camera.size(); ++i) EXPECT_TRUE(SameLine(camera[i], madeCamera[i])) << camera[i] << " was " << madeCamera[i];

    const std::string frames = screen.HomeFolder() + "/../reopened";
    std::filesystem::create_directories(frames);
    std::string log;
    const std::string frame = RenderProject(screen.HomeFolder(), screen.ProjectPath(), frames, log);
    ASSERT_FALSE(frame.empty()) << log;
    std::error_code ignored;
    std::string shot = std::string("project_render_") + row.name;
    std::replace(shot.begin(), shot.end(), ' ', '_');
    std::filesystem::copy_file(frame, std::string(TOLB_SCREEN_SHOTS) + "/" + shot + ".png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    EXPECT_GT(std::filesystem::file_size(frame, ignored), 1000u);
    // The render shows the dropped material's red on a letter, and no red without a drop.
    ImageBuffer picture;
    ASSERT_EQ(LoadImageFile(picture, frame.c_str()), 0);
    int red = 0;
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const FloatColor c = picture.GetPixel(x, y);
            red += c.red > 0.4f && c.green < 0.2f && c.blue < 0.2f ? 1 : 0;
        }
    if (row.edit == Edit::SwatchDrop)
        EXPECT_GT(red, 100) << "the saved project renders no red letter";
    else
        EXPECT_LT(red, 20) << "red letters without a drop";
}

const Row kRows[] = {
    {"OK untouched", Edit::None, kOkX},
    {"Cancel untouched", Edit::None, kCancelX},
    {"OK after a new text", Edit::NewText, kOkX},
    {"OK after a swatch drop", Edit::SwatchDrop, kOkX},
    {"OK after a swatch drop in the Front view", Edit::SwatchDrop, kOkX, tolbtest::kFrontView},
    {"OK after a preset", Edit::Preset, kOkX},
};

INSTANTIATE_TEST_SUITE_P(Leaving, ProjectOnScreen, ::testing::ValuesIn(kRows));

}  // namespace
