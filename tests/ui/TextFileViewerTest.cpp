// The text file viewer: wrapping at 70 characters, reading every kind of line end, saving
// the lines (and saying so when it cannot), and the object statistics reaching it from the
// Set-Up Window's keys.

#include "ui/dialogs/DravTextFileViewer.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "SetupWindowFixture.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/SetupWindowHooks.h"
#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tolbtest {
namespace {

namespace fs = std::filesystem;

// Each case gives the sizes of the pieces in order; joining the pieces must restore the input
// exactly, so the blank at a cut is kept and becomes the first character of the next piece.
TEST(WrapViewerLine, CutsAtTheLastBlankOrAtColumn70) {
    std::string blanks;
    for (int i = 0; i < 15; ++i) blanks += "aaaaaaaaa ";  // 150 characters, a blank every 10
    struct Case {
        const char* name;
        std::string line;
        std::vector<size_t> sizes;
        bool restBeginsWithBlank;
    };
    // In the first case blanks stand at indexes 9, 19 and so on up to 149. The first cut falls
    // before the blank at 69, leaving 69 characters. The second piece runs from 69 to 138, a full
    // 70, and the blank at 139 opens the last 11. An empty line still yields one piece, of size 0.
    const Case cases[] = {
        {"blanks every 10", blanks, {69, 70, 11}, true},
        {"no blank", std::string(100, 'x'), {70, 30}, false},
        {"exactly 70", std::string(70, 'y'), {70}, false},
        {"empty", "", {0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<std::string> pieces = WrapViewerLine(c.line);
        // A wrong count has to stop the test here, because the loop indexes the expected sizes by
        // piece number.
        ASSERT_EQ(pieces.size(), c.sizes.size());
        std::string joined;
        for (size_t i = 0; i < pieces.size(); ++i) {
            EXPECT_EQ(pieces[i].size(), c.sizes[i]) << i;
            // The first piece follows no cut, so only the later ones are checked for a leading
            // blank.
            if (i > 0) {
                EXPECT_EQ(pieces[i][0] == ' ', c.restBeginsWithBlank) << i;
            }
            joined += pieces[i];
        }
        EXPECT_EQ(joined, c.line) << "nothing is lost";
    }
}

/// The save dialog answers with a fixed path and records what it was asked.
class SaveChooser : public SetupWindowHooks {
public:
    bool ChooseFileToSave(const char*, int32_t fileType, const char* proposedPath, std::string& outPath) override {
        askedType = fileType;
        // A std::string must not be assigned from a null pointer, so null is recorded as an empty
        // proposal.
        proposed = proposedPath != nullptr ? proposedPath : "";
        outPath = answer;
        return !answer.empty();
    }
    std::string answer;
    std::string proposed;
    int32_t askedType = 0;
};

// Gives each test a folder of its own and a current app whose save dialog is the scripted chooser.
// Tests set the chooser's answer before they post the Save command.
class TextFileViewerTest : public ControlsTest {
public:
    void SetUp() override {
        ControlsTest::SetUp();
        DefaultHeadlessUIServices().Reset();
        // The process id keeps test processes that run at the same time out of each other's
        // folder.
        folder = fs::temp_directory_path() / ("tolbrane-viewer-" + std::to_string(::getpid()));
        fs::create_directories(folder);
        app = std::make_unique<TolbraneApp>();
        auto hooks = std::make_unique<SaveChooser>();
        // The raw pointer is taken before the move, which leaves the unique_ptr empty.
        chooser = hooks.get();
        app->SetSetupWindowHooks(std::move(hooks));
        SetCurrentApp(app.get());
    }
    void TearDown() override {
        // The current app is cleared before the object it points to is destroyed.
        SetCurrentApp(nullptr);
        app.reset();
        fs::remove_all(folder);
        ControlsTest::TearDown();
    }
    std::string Write(const char* name, const std::string& bytes) {
        const fs::path path = folder / name;
        // Binary mode keeps the line ends as given. The temporary stream closes at the end of this
        // statement, so the file is complete before its path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path.string();
    }
    static std::string Read(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    fs::path folder;
    std::unique_ptr<TolbraneApp> app;
    SaveChooser* chooser = nullptr;
};

// Line feeds, carriage returns and their pairs each end one line; an empty line shows as a
// blank; Save writes the lines with line feeds whatever the file had.
TEST_F(TextFileViewerTest, ReadsEveryLineEndAndSavesWithLineFeeds) {
    struct Case {
        const char* name;
        std::string bytes;
    };
    const Case cases[] = {
        {"line feeds", "one\n\ntwo\n"},
        {"carriage returns", "one\r\rtwo\r"},
        {"pairs", "one\r\n\r\ntwo\r\n"},
        {"pairs, no last end", "one\r\n\r\ntwo"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DravTextFileViewer viewer(qvRect(0, 0, 600, 400), nullptr, "Stats", Write("in.txt", c.bytes).c_str());
        // A line end closes a line and does not open another, so all four inputs give three lines,
        // with or without a last end.
        EXPECT_EQ(viewer.Lines(), (std::vector<std::string>{"one", " ", "two"}));
        chooser->answer = (folder / "out.txt").string();
        viewer.PostNotify(DravTextFileViewer::kSaveId, 0, qvEvent::kCommand);
        // Nothing is pumped in between, so the save must be finished when PostNotify returns.
        EXPECT_EQ(chooser->askedType, 31) << "Text File (.txt)";
        EXPECT_EQ(chooser->proposed, "track dump");
        EXPECT_EQ(Read(folder / "out.txt"), "one\n \ntwo\n");
    }
    DravTextFileViewer missing(qvRect(0, 0, 600, 400), nullptr, "Stats", (folder / "none.txt").string().c_str());
    EXPECT_TRUE(missing.Lines().empty());
}

TEST_F(TextFileViewerTest, ASaveThatFailsSaysSo) {
    DravTextFileViewer viewer(qvRect(0, 0, 600, 400), nullptr, "Stats", Write("in.txt", "text\n").c_str());
    // The parent folder does not exist, so the file cannot be created.
    chooser->answer = (folder / "no-such-folder" / "out.txt").string();
    viewer.PostNotify(DravTextFileViewer::kSaveId, 0, qvEvent::kCommand);
    ASSERT_EQ(DefaultHeadlessUIServices().Messages().size(), 1u);
    EXPECT_NE(DefaultHeadlessUIServices().Messages()[0].text.find("Unable to save"), std::string::npos);
    EXPECT_FALSE(fs::exists(chooser->answer));
}

TEST_F(TextFileViewerTest, Screenshot) {
    std::string text;
    for (int i = 0; i < 30; ++i)
        text += "Line " + std::to_string(i) + ": vertices 1024, elements 512, bounds -1.5 0.25 3.75 to 2.5 1.75 4.5 "
                "(a long line wraps at a blank)\n";
    const std::string path = Write("stats.txt", text);
    // The script has to be queued before RunTextFileViewer, which hands it the viewer.
    QueueTextFileViewerScript([](DravTextFileViewer& viewer) {
        viewer.RedrawDirty(true);
        const fs::path out = fs::temp_directory_path() / "tolbrane-test-output";
        fs::create_directories(out);
        const std::string png = (out / "text_file_viewer.png").string();
        ASSERT_TRUE(SaveWindowScreenshot(viewer.GetNativeHandle(), png));
        std::printf("text file viewer screenshot: %s\n", png.c_str());
    });
    RunTextFileViewer("Object Stats", path.c_str());
}

// Ctrl+Shift+P in the Set-Up Window shows the selected object's statistics in the viewer,
// which the Close button ends.
TEST_F(SetupWindowSession, ObjectStatsOpenTheTextFileViewer) {
    // Both are copied out inside the viewer's script, to be checked after the dialog has ended.
    std::string title;
    std::vector<std::string> lines;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        Object* object = Scene().GetObject(0);
        ASSERT_NE(object, nullptr);
        Scene().SelectOnly(object, true);
        // Queued ahead of the key press, since the viewer opens while OnKeyDown handles it.
        QueueTextFileViewerScript([&](DravTextFileViewer& viewer) {
            title = viewer.GetTitle();
            lines = viewer.Lines();
            viewer.PostNotify(DravTextFileViewer::kCloseId, 0, qvEvent::kCommand);
        });
        qvEvent key;
        key.kind = qvEvent::kKeyDown;
        key.control = true;
        key.shift = true;
        key.keyCode = 'P';
        frame.OnKeyDown(key);
        // If the key opened no viewer, the script would still be queued, holding references to
        // this test's locals.
        ClearTextFileViewerScripts();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(title, "Object Stats");
    // Without this check the loop below would pass on an empty list.
    EXPECT_FALSE(lines.empty());
    for (const std::string& line : lines) EXPECT_LE(line.size(), DravTextFileViewer::kWrapColumn);
}

}  // namespace
}  // namespace tolbtest
