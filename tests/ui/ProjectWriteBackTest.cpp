// A project file edited in the Set-Up Window, as tolbrane-setup edits it: leaving with Cancel,
// after edits or a Revert, keeps the file's bytes (the scene as the host saves it is not the
// file's text byte for byte: a font's path is not kept, numbers are written in the scene's own
// precision, the window's layout and views come along), and so does OK when nothing was
// changed; OK writes every edit, also those that keep no undo step (a lens, a background).
#include "SetupWindowFixture.h"

#include "ProjectWriteBack.h"

#include "ui/dialogs/DravLensDialog.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "render/DravSceneRenderer.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <string>
#include <vector>

namespace {

using questions::AnswerAlert;
using questions::Seen;

enum class Edit { None, CutLetter, Lens, Background };
enum class Leave { Ok, Cancel, RevertThenCancel };

struct Case {
    const char* name;
    Edit edit;
    Leave leave;
    bool written;  // whether the file is written back
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

Drav3DPanel& PreviewPanel() {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    EXPECT_NE(panel, nullptr);
    return *panel;
}

// Main Camera view > lens menu > "Other...", 28, OK, as a person picks it.
bool ChooseMainCameraLens(const char* millimetres) {
    DravSceneViewTopMenu* strip = nullptr;
    for (int32_t i = 0; i < 4 && strip == nullptr; ++i)
        if (DravSceneView* view = PreviewPanel().View(i);
            view != nullptr && view->GetTopMenu() != nullptr && view->GetTopMenu()->IsMainCamera())
            strip = view->GetTopMenu();
    if (strip == nullptr) return false;
    bool chosen = false;
    QueueLensDialogScript([&](DravLensDialog& dialog) {
        dialog.Field().SetText(millimetres);
        dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
        chosen = true;
    });
    strip->PostNotify(2, DravSceneViewTopMenu::kLensOther, qvEvent::kOther);
    return chosen;
}

// The project file written with the text and the instance set up from it, as tolbrane-setup
// opens a file.
void WriteAndOpenProject(StandInHost& host, const std::string& path, const std::string& text) {
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, text));
    host.SequenceSetdown();
    host.SetSequenceBytes(FlatRecordOfProject(text));
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
}

// A session as tolbrane-setup runs it on a project file: the file opened, one edit made in
// the Set-Up Window, OK, the window's camera carried to the render and the file written back.
// `outAfter` is the file as written.
void EditThenOk(StandInHost& host, const std::string& path, Edit edit, std::string& outAfter) {
    ProjectWriteBack writeBack;
    ASSERT_TRUE(writeBack.Open(host, path, ProjectWriteBack::Judge::SetupWindow));
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        if (edit == Edit::Lens) EXPECT_TRUE(ChooseMainCameraLens("28")) << "the lens dialog did not open";
        if (edit == Edit::Background) {
            qvBackgroundChooser* chooser = PreviewPanel().BackgroundChooser();
            ASSERT_NE(chooser, nullptr);
            chooser->SetColor(0.0, 0.0, 1.0);
            chooser->PostNotify(qvBackgroundChooser::kSwatch, 0, qvEvent::kOther);  // the swatch's notice
        }
        frame.PostNotify(0, 0, qvEvent::kOther);  // OK
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    PressEffectUpdateButtons(host);
    bool written = false;
    std::string error;
    ASSERT_TRUE(writeBack.Close(host, written, error)) << error;
    ASSERT_TRUE(written);
    outAfter = tolbtest::ReadWholeFile(path);
}

// The lines of the second text that the first lacks.
std::vector<std::string> NewLines(const std::string& before, const std::string& after) {
    std::vector<std::string> old, added;
    std::istringstream in(before);
    for (std::string line; std::getline(in, line);) old.push_back(line);
    std::istringstream out(after);
    for (std::string line; std::getline(out, line);)
        if (std::find(old.begin(), old.end(), line) == old.end()) added.push_back(line);
    return added;
}

class ProjectWriteBackSession : public SetupWindowSession, public ::testing::WithParamInterface<Case> {
protected:
    bool RunsAsRenderEngine() const override { return false; }
    void SetUp() override {
        SetAlertsSuppressed(false);
        SetupWindowSession::SetUp();
        // The project file as tolbrane-setup opens it: the text's scene with its font's path.
        RenderJob job;
        job.text = "Tol";
        std::string error;
        ASSERT_TRUE(BuildProjectText(job, fileText, error)) << error;
        ASSERT_NE(fileText.find("fontInfo \"/"), std::string::npos) << "the file names its font's path";
        path = folder.File("edited.qvp");
        ASSERT_NO_FATAL_FAILURE(WriteAndOpenProject(host, path, fileText));
        ASSERT_TRUE(writeBack.Open(host, path, ProjectWriteBack::Judge::SetupWindow));
        ASSERT_TRUE(SaveInstanceProjectText(host, opened));
    }

    tolbtest::TempDir folder;
    std::string path;
    std::string fileText;
    // The scene as the host saved it when the session began.
    std::string opened;
    ProjectWriteBack writeBack;
};

TEST_P(ProjectWriteBackSession, TheFileChangesOnlyWithTheScene) {
    const Case& c = GetParam();
    OnScreenQuestionsOnly onScreen;
    Seen cancelQuestion, revertQuestion;
    bool letterCut = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        if (c.edit == Edit::CutLetter) {
            SceneX& scene = Scene();
            scene.ClearSelection(true);
            scene.AddToSelection(scene.FindMember("TextBlock.1 o"), true, false, false);
            frame.PostNotify(2000, 2004, qvEvent::kOther);  // Edit > Cut
            letterCut = Scene().FindMember("TextBlock.1 o") == nullptr;
        }
        if (c.edit == Edit::Lens) EXPECT_TRUE(ChooseMainCameraLens("28")) << "the lens dialog did not open";
        if (c.edit == Edit::Background) {
            // The tool shelf's background swatch turned blue, as its colour dialog leaves it.
            qvBackgroundChooser* chooser = PreviewPanel().BackgroundChooser();
            ASSERT_NE(chooser, nullptr);
            chooser->SetColor(0.0, 0.0, 1.0);
            PreviewPanel().PostNotify(Drav3DPanel::kToolShelfId, 0, qvEvent::kOther);
        }
        switch (c.leave) {
        case Leave::Ok: frame.PostNotify(0, 0, qvEvent::kOther); break;
        case Leave::Cancel:
            // Cancel asks before it throws away edits it can undo (a cut, a lens).
            if (c.edit == Edit::CutLetter || c.edit == Edit::Lens) AnswerAlert(1, cancelQuestion);
            frame.PostNotify(1, 0, qvEvent::kOther);
            break;
        case Leave::RevertThenCancel:
            AnswerAlert(1, revertQuestion);
            frame.PostNotify(1000, 1010, qvEvent::kOther);  // File > Revert, "Yes"
            if (Scene().FindMember("TextBlock.1 o") == nullptr) AnswerAlert(1, cancelQuestion);
            frame.PostNotify(1, 0, qvEvent::kOther);
            break;
        }
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // tolbrane-setup carries the window's camera to the render after OK.
    if (c.leave == Leave::Ok) PressEffectUpdateButtons(host);
    if (c.edit == Edit::CutLetter) EXPECT_TRUE(letterCut);
    if (c.leave == Leave::Cancel && (c.edit == Edit::CutLetter || c.edit == Edit::Lens)) EXPECT_TRUE(cancelQuestion.shown);
    if (c.leave == Leave::RevertThenCancel) EXPECT_TRUE(revertQuestion.shown);

    bool written = false;
    std::string error;
    ASSERT_TRUE(writeBack.Close(host, written, error)) << error;
    EXPECT_EQ(written, c.written);
    const std::string after = tolbtest::ReadWholeFile(path);
    if (!c.written) {
        EXPECT_TRUE(after == fileText) << "the file's bytes are kept";
        return;
    }
    std::string why;
    EXPECT_TRUE(CheckProjectText(after, why)) << why;
    // The edit is in the file: the main camera's lens, the scene's background colour.
    const std::vector<std::string> added = NewLines(opened, after);
    const auto addedHas = [&](const std::string& line) {
        return std::find(added.begin(), added.end(), line) != added.end();
    };
    if (c.edit == Edit::Lens) {
        const size_t camera = after.find("name \"dflt_cam\"");
        ASSERT_NE(camera, std::string::npos);
        const std::string block = after.substr(camera, after.find(" end ", camera) - camera);
        EXPECT_NE(block.find("lens 28.000000\n"), std::string::npos) << block;
        EXPECT_TRUE(addedHas("   lens 28.000000")) << block;
    }
    if (c.edit == Edit::Background) EXPECT_TRUE(addedHas(" BackgroundColor 0 0 1"));
    if (c.edit != Edit::CutLetter) return;
    // The written project opens again with the edit in it.
    host.SequenceSetdown();
    host.SetSequenceBytes(FlatRecordOfProject(after));
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    bool letterBack = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        letterBack = Scene().FindMember("TextBlock.1 o") != nullptr;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_FALSE(letterBack);
}

const Case kCases[] = {
    {"OK without an edit", Edit::None, Leave::Ok, false},
    {"OK after a lens", Edit::Lens, Leave::Ok, true},
    {"OK after a background colour", Edit::Background, Leave::Ok, true},
    {"Cancel without an edit", Edit::None, Leave::Cancel, false},
    {"Cancel after a lens", Edit::Lens, Leave::Cancel, false},
    {"Cancel after a cut", Edit::CutLetter, Leave::Cancel, false},
    {"Revert after a cut, then Cancel", Edit::CutLetter, Leave::RevertThenCancel, false},
    {"OK after a cut", Edit::CutLetter, Leave::Ok, true},
};

INSTANTIATE_TEST_SUITE_P(Leaving, ProjectWriteBackSession, ::testing::ValuesIn(kCases));

// ---- OK writes the edit and nothing else ---------------------------------------------------------

struct OneEdit {
    const char* name;
    Edit edit;
    bool flyIn;  // the letters fly in: a track with poses and a transition
    // The first words of the lines the edit changes; every other line of the file is kept.
    std::vector<std::string> changed;
};

void PrintTo(const OneEdit& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

std::string FirstWord(const std::string& line) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    return word;
}

// A project made by tolbrane-render, opened in the Set-Up Window as tolbrane-setup opens a
// file, one edit and OK: the file differs from what tolbrane-render wrote only in the edit's
// lines. The window's own records (its layout, its panels' states, the cameras of its views
// and drawing window, the views' first framing) and the scene writer's own way of writing
// (precision, fonts, pictures) stay out of the file. The file then opens with the edit and
// renders.
class FileKeptByOk : public SetupWindowSession, public ::testing::WithParamInterface<OneEdit> {
protected:
    bool RunsAsRenderEngine() const override { return false; }
};

TEST_P(FileKeptByOk, OkAfterOneEditChangesOnlyItsLines) {
    const OneEdit& c = GetParam();
    RenderJob job;
    job.text = "Tol";
    if (c.flyIn) {
        job.flyIn = true;
        job.flyInStart = 30;
        job.flyInLength = 30;
    }
    std::string fileText, error;
    ASSERT_TRUE(BuildProjectText(job, fileText, error)) << error;
    tolbtest::TempDir folder;
    const std::string path = folder.File("made.qvp");
    ASSERT_NO_FATAL_FAILURE(WriteAndOpenProject(host, path, fileText));
    // A frame where the letters stand in the picture (once landed, when they fly in).
    const int32_t frame = c.flyIn ? 60 : 0;
    ASSERT_EQ(host.RenderFrame(frame), kHostErrNone);
    ASSERT_GT(OutputCoverage(host), 0.0) << "the project renders its letters";
    std::string after;
    ASSERT_NO_FATAL_FAILURE(EditThenOk(host, path, c.edit, after));
    // The instance goes on with the scene it was left with.
    ASSERT_EQ(host.RenderFrame(frame), kHostErrNone) << "the instance renders after the write-back";
    EXPECT_GT(OutputCoverage(host), 0.0);
    const std::vector<std::string> old = LinesOf(fileText), now = LinesOf(after);
    ASSERT_EQ(now.size(), old.size()) << "the edit changes lines in place";
    int changedLines = 0;
    for (size_t i = 0; i < old.size(); ++i) {
        if (old[i] == now[i]) continue;
        ++changedLines;
        EXPECT_NE(std::find(c.changed.begin(), c.changed.end(), FirstWord(now[i])), c.changed.end())
            << "line " << i + 1 << ": " << old[i] << " -> " << now[i];
    }
    EXPECT_GT(changedLines, 0) << "the edit is in the file";

    // The file opens with the edit and renders.
    host.SequenceSetdown();
    host.SetSequenceBytes(FlatRecordOfProject(after));
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    double lens = 0.0;
    std::array<float, 3> background{};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        if (const Camera* camera = Scene().GetCamera<Camera>(0)) lens = camera->GetLens();
        const StateColor& colour = GetApp()->GetSceneManager()->GetRenderer().state.backgroundColor;
        background = {colour.red, colour.green, colour.blue};
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    if (c.edit == Edit::Lens) EXPECT_NEAR(lens, 28.0, 1e-9);
    if (c.edit == Edit::Background) EXPECT_EQ(background, (std::array<float, 3>{0.0f, 0.0f, 1.0f}));
    ASSERT_EQ(host.RenderFrame(frame), kHostErrNone);
    EXPECT_GT(OutputCoverage(host), 0.0) << "the written project renders its letters";
}

const OneEdit kOneEdits[] = {
    {"a background colour", Edit::Background, false, {"BackgroundColor"}},
    {"a background colour, letters flying in", Edit::Background, true, {"BackgroundColor"}},
    {"a lens typed under Other", Edit::Lens, true, {"lens", "lens-type", "Lens-type"}},
};

INSTANTIATE_TEST_SUITE_P(MadeByTheRenderTool, FileKeptByOk, ::testing::ValuesIn(kOneEdits));

// A file that gives the background twice, as a project put together by hand may: the reader
// keeps the last. OK after a new background writes a file that opens with the colour the
// window closed with, whether or not the edit lands on the line the reader keeps.
struct TwiceGiven {
    const char* name;
    const char* first;  // a line given before the render tool's, or none
    bool againAfter;    // the render tool's line given again after the line that follows it
};

void PrintTo(const TwiceGiven& c, std::ostream* os) { *os << c.name; }

class FileGivingALineTwice : public SetupWindowSession, public ::testing::WithParamInterface<TwiceGiven> {
protected:
    bool RunsAsRenderEngine() const override { return false; }
};

TEST_P(FileGivingALineTwice, OkWritesAFileThatOpensWithTheEdit) {
    RenderJob job;
    job.text = "Tol";
    std::string made, error;
    ASSERT_TRUE(BuildProjectText(job, made, error)) << error;
    const size_t at = made.find("BackgroundColor ");
    ASSERT_NE(at, std::string::npos);
    const size_t lineStart = made.rfind('\n', at) + 1;
    const std::string indent = made.substr(lineStart, at - lineStart);
    const std::string ownLine = made.substr(lineStart, made.find('\n', at) + 1 - lineStart);
    const size_t nextEnd = made.find('\n', lineStart + ownLine.size()) + 1;
    const std::string first = *GetParam().first != '\0' ? indent + GetParam().first + "\n" : "";
    const std::string again = GetParam().againAfter ? ownLine : "";
    const std::string fileText = made.substr(0, lineStart) + first + made.substr(lineStart, nextEnd - lineStart) + again +
                                 made.substr(nextEnd);
    tolbtest::TempDir folder;
    const std::string path = folder.File("twice.qvp");
    ASSERT_NO_FATAL_FAILURE(WriteAndOpenProject(host, path, fileText));
    std::string after;
    ASSERT_NO_FATAL_FAILURE(EditThenOk(host, path, Edit::Background, after));
    if (!GetParam().againAfter) {
        // The edit placed among the file's own lines: all but the background's are kept.
        const auto others = [](const std::string& text) {
            std::vector<std::string> kept;
            for (const std::string& line : LinesOf(text))
                if (FirstWord(line) != "BackgroundColor") kept.push_back(line);
            return kept;
        };
        EXPECT_EQ(others(after), others(fileText));
    }

    host.SequenceSetdown();
    host.SetSequenceBytes(FlatRecordOfProject(after));
    ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    std::array<float, 3> background{};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const StateColor& colour = GetApp()->GetSceneManager()->GetRenderer().state.backgroundColor;
        background = {colour.red, colour.green, colour.blue};
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(background, (std::array<float, 3>{0.0f, 0.0f, 1.0f})) << "the reopened file shows the colour chosen";
}

const TwiceGiven kTwiceGiven[] = {
    // The edit is placed on the first of the two: the file is written whole instead.
    {"the same line again after the next", "", true},
    // The edit is placed on the line the reader keeps: the file keeps its own lines.
    {"an earlier colour first", "BackgroundColor 1 1 0", false},
};

INSTANTIATE_TEST_SUITE_P(HandMade, FileGivingALineTwice, ::testing::ValuesIn(kTwiceGiven));

}  // namespace
