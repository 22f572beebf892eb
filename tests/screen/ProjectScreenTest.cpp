// A project a person opens in the Set-Up Window on a real X display, edits or not, and leaves
// with OK or Cancel: what the file holds afterwards, and what a render of it shows.
#include "RealScreen.h"
#include "ScreenLayout.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#ifndef TOLB_SCREEN_SHOTS
#define TOLB_SCREEN_SHOTS "screenshots"
#endif

namespace {

using tolbtest::ScreenImage;
using tolbtest::SetupOnScreen;
using namespace std::chrono_literals;

// The OK and Cancel buttons at the left of the menu bar.
constexpr int kOkX = 35, kCancelX = 100, kBarY = 12;

enum class Edit { None, NewText };

struct Row {
    const char* name;
    Edit edit;
    int buttonX;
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

class ProjectOnScreen : public ::testing::TestWithParam<Row> {};

// A project tolbrane-render saved is opened; the person makes a new text (Ctrl+T, "Rise",
// the dialog's OK) or nothing, and leaves with the window's OK or Cancel. Only OK after an
// edit writes the file, which then holds the new text beside the first one and the camera
// as they were, and renders; otherwise the file keeps its bytes.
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
    ASSERT_TRUE(screen.WaitForImage(showsLetters, 120s).first) << "the views never drew";

    if (row.edit == Edit::NewText) {
        screen.PointAt(screen.Window(), 900, 10);
        screen.X().Key("t", {"Control_L"});
        const std::optional<tolbtest::XClient::WindowInfo> dialog = screen.WaitForOtherWindow(60s);
        ASSERT_TRUE(dialog.has_value()) << "the text dialog did not open";
        ASSERT_TRUE(screen.GrabSettled(dialog->id, 300ms, 60s).has_value());
        for (const char* key : {"R", "i", "s", "e"}) screen.X().Key(key, std::string(key) == "R"
                                                                          ? std::vector<std::string>{"Shift_L"}
                                                                          : std::vector<std::string>{});
        if (const std::optional<ScreenImage> typed = screen.GrabSettled(dialog->id, 300ms, 30s))
            screen.Save(*typed, "project_new_text_dialog");
        // Its OK button, at the top right.
        screen.PointAt(dialog->id, dialog->rect.width - 45, 15);
        screen.X().Click(dialog->id, dialog->rect.width - 45, 15);
        ASSERT_TRUE(screen.WaitForWindowGone(dialog->id, 60s)) << "the text dialog stayed";
        if (const std::optional<ScreenImage> after = screen.GrabSettled()) screen.Save(*after, "project_new_text");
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
    ASSERT_FALSE(saved == made) << "the new text was not saved";
    EXPECT_FALSE(MemberBlock(saved, "TextBlock.2").empty()) << "the new text's block";
    for (const char* letter : {"R", "i", "s", "e"})
        EXPECT_FALSE(MemberBlock(saved, std::string("TextBlock.2 ") + letter).empty()) << "the letter " << letter;
    // The first text and the camera are as they were (the camera's aspect is the view's
    // while the window shows it; a render takes the frame's).
    EXPECT_EQ(MemberBlock(saved, "TextBlock.1"), MemberBlock(made, "TextBlock.1"));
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
    std::filesystem::copy_file(frame, std::string(TOLB_SCREEN_SHOTS) + "/project_reopened_render.png",
                               std::filesystem::copy_options::overwrite_existing, ignored);
    EXPECT_GT(std::filesystem::file_size(frame, ignored), 1000u);
}

const Row kRows[] = {
    {"OK untouched", Edit::None, kOkX},
    {"Cancel untouched", Edit::None, kCancelX},
    {"OK after a new text", Edit::NewText, kOkX},
};

INSTANTIATE_TEST_SUITE_P(Leaving, ProjectOnScreen, ::testing::ValuesIn(kRows));

}  // namespace
