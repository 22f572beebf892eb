// A project file edited in the Set-Up Window, as tolbrane-setup edits it: leaving with Cancel,
// after edits or a Revert, keeps the file's bytes (the scene as the host saves it is not the
// file's text byte for byte: a font's path is not kept, numbers are written in the scene's own
// precision, the window's layout and views come along); OK writes the edits.
#include "SetupWindowFixture.h"

#include "ProjectWriteBack.h"

#include "ui/panels/DravFrameWindow.h"
#include "objects/Object.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using questions::AnswerAlert;
using questions::Seen;

enum class Edit { None, CutLetter };
enum class Leave { Ok, Cancel, RevertThenCancel };

struct Case {
    const char* name;
    Edit edit;
    Leave leave;
    bool written;  // whether the file is written back
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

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
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, fileText));
        host.SequenceSetdown();
        host.SetSequenceBytes(FlatRecordOfProject(fileText));
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        ASSERT_TRUE(writeBack.Open(host, path));
    }

    tolbtest::TempDir folder;
    std::string path;
    std::string fileText;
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
        switch (c.leave) {
        case Leave::Ok: frame.PostNotify(0, 0, qvEvent::kOther); break;
        case Leave::Cancel:
            // Cancel asks before it throws the edits away when there are any.
            if (c.edit != Edit::None) AnswerAlert(1, cancelQuestion);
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
    if (c.edit == Edit::CutLetter) EXPECT_TRUE(letterCut);
    if (c.leave == Leave::Cancel && c.edit != Edit::None) EXPECT_TRUE(cancelQuestion.shown);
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
    {"Cancel without an edit", Edit::None, Leave::Cancel, false},
    {"Cancel after a cut", Edit::CutLetter, Leave::Cancel, false},
    {"Revert after a cut, then Cancel", Edit::CutLetter, Leave::RevertThenCancel, false},
    {"OK after a cut", Edit::CutLetter, Leave::Ok, true},
};

INSTANTIATE_TEST_SUITE_P(Leaving, ProjectWriteBackSession, ::testing::ValuesIn(kCases));

}  // namespace
