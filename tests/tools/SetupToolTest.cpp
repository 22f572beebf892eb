// tolbrane-setup as a new user starts it: a fresh home, an install that holds the factory
// content beside the module, and no display (the window is drawn off screen and left with OK).
#include "support/FactoryInstall.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {
namespace fs = std::filesystem;

using tolbtest::ShellQuoted;

// A session that cannot go on without an answer (a file dialog off screen) would wait for
// ever: the time limit turns it into a failure.
// `options` go before the screenshot's ("--effect-controls" draws the effect's controls).
tolbtest::ShellRun RunSetup(const std::string& environment, const std::string& project, const std::string& screenshot,
                            const std::string& options = "") {
    return tolbtest::RunShell("env " + environment + " timeout 300 " + ShellQuoted(TOLB_SETUP_TOOL) + " " + options +
                              " --driver offscreen --screenshot " + ShellQuoted(screenshot) + " " +
                              ShellQuoted(project) + " 2>&1");
}

size_t FilesUnder(const fs::path& folder, const std::string& extension) {
    size_t count = 0;
    std::error_code error;
    for (fs::recursive_directory_iterator it(folder, error), end; !error && it != end; it.increment(error))
        count += it->is_regular_file() && it->path().extension() == extension ? 1 : 0;
    return count;
}

}  // namespace

// The effect runs inside tolbrane-setup, yet its first set-up fills the new user's
// libraries from the install before the project is opened: the demo project finds the
// pictures its materials name in them instead of stopping at a dialog that asks for each.
TEST(SetupTool, OnAFreshHomeTheDemoOpensWithTheFactoryLibraries) {
    tolbtest::TempDir dir;
    {
        tolbtest::FactoryInstall install;
        fs::copy(install.Folder(), dir.File("install"), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    }
    fs::create_directories(dir.File("home"));
    const std::string home = dir.File("home");
    const std::string environment = "-u XDG_DOCUMENTS_DIR -u DISPLAY -u WAYLAND_DISPLAY HOME=" + ShellQuoted(home) +
                                    " XDG_DATA_HOME=" + ShellQuoted(home + "/.local/share") +
                                    " XDG_CONFIG_HOME=" + ShellQuoted(home + "/.config") +
                                    " TOLBRANE_EFFECT_MODULE=" + ShellQuoted(dir.File("install/Tolbrane3D.so"));
    // A copy: leaving with OK may write the scene back.
    const std::string project = dir.File("demo.qvp");
    fs::copy_file(TOLB_DEMO_PROJECT, project);
    const tolbtest::ShellRun run = RunSetup(environment, project, dir.File("window.png"));
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_TRUE(fs::exists(dir.File("window.png"))) << run.output;
    const fs::path library = fs::path(home) / "Documents/Tolbrane/3D Dravonel Zoruzod AE 6";
    EXPECT_GE(FilesUnder(library / "Tolbrane Swatches", ".qvm"), 24u);
    EXPECT_GE(FilesUnder(library / "Tolbrane Maps", ".png"), 1u);
    EXPECT_GE(FilesUnder(library / "Tolbrane Environments", ".png"), 1u);
}

// A project opened and left with OK while the person changed nothing keeps its bytes, OK
// after OK: the project the demo was made from (written by the window itself) and one that
// tolbrane-render saved, which the window has never laid out. So does one whose effect
// controls were drawn (their preview shows the main camera at its own shape, and the host's
// parameters hold the lights' colours in 8 bits). A project that does not exist yet is made.
TEST(SetupTool, OkWithNothingChangedLeavesTheProjectsBytes) {
    tolbtest::TempDir dir;
    fs::create_directories(dir.File("home"));
    const std::string home = dir.File("home");
    const std::string environment = "-u XDG_DOCUMENTS_DIR -u DISPLAY -u WAYLAND_DISPLAY HOME=" + ShellQuoted(home) +
                                    " XDG_DATA_HOME=" + ShellQuoted(home + "/.local/share") +
                                    " XDG_CONFIG_HOME=" + ShellQuoted(home + "/.config");
    const tolbtest::ShellRun made = tolbtest::RunShell(
        "env " + environment + " " + ShellQuoted(TOLB_RENDER_TOOL) + " --text Hi --frames 0 --resolution 64x36 --output " +
        ShellQuoted(dir.File("out")) + " --save-project " + ShellQuoted(dir.File("rendered.qvp")) + " 2>&1");
    ASSERT_EQ(made.exitCode, 0) << made.output;
    fs::copy_file(TOLB_DEMO_PROJECT, dir.File("demo.qvp"));
    for (const char* name : {"rendered.qvp", "demo.qvp"}) {
        SCOPED_TRACE(name);
        const std::string project = dir.File(name);
        const std::string bytes = tolbtest::ReadWholeFile(project);
        for (const char* options : {"--effect-controls", "", "", ""}) {
            SCOPED_TRACE(options);
            const tolbtest::ShellRun run = RunSetup(environment, project, dir.File("window.png"), options);
            ASSERT_EQ(run.exitCode, 0) << run.output;
            EXPECT_TRUE(tolbtest::ReadWholeFile(project) == bytes) << "the project was written again";
        }
    }
    const tolbtest::ShellRun fresh = RunSetup(environment, dir.File("new.qvp"), dir.File("window.png"));
    ASSERT_EQ(fresh.exitCode, 0) << fresh.output;
    EXPECT_NE(tolbtest::ReadWholeFile(dir.File("new.qvp")).find("begin DravSceneManager"), std::string::npos);
}
