// Saving an animation preset writes a file and nothing else: what OK saves afterwards is the
// project byte for byte as before, and the undo list is as it was. A camera preset saved on a
// project without a camera track holds the camera where it stands, and applied to a fresh
// project through its menu puts the camera there.
#include "SetupWindowFixture.h"
#include "SavedWorkText.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "anim/AnimTrack.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include "support/OnScreenQuestions.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <string>
#include <vector>

namespace presetsaving {

using questions::AnswerAlert;
using questions::AnswerPrompt;
using questions::Seen;
using savedwork::SavedText;
using setupinput::ChooseAndSettle;
using setupinput::PumpAll;

constexpr UINT kLowRight = 10516;  // the Main Camera's header strip: View > Low Right

// The Set-Up Window on the project of a flying text as a person's host runs it, with its
// questions shown, and a preset library of its own.
class PresetSavingRoad : public FlyInSession<PrivateSettingsSession> {
protected:
    bool RunsAsRenderEngine() const override { return false; }
    void SetUp() override {
        setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
        SetAlertsSuppressed(false);
        FlyInSession<PrivateSettingsSession>::SetUp();
    }
    void TearDown() override {
        FlyInSession<PrivateSettingsSession>::TearDown();
        unsetenv("XDG_DOCUMENTS_DIR");
    }
    tolbtest::TempDir documents;
};

DravAnimTimelinePanel& Timeline() { return *setupinput::ShowTimelinePanel(); }

Camera& MainCamera() { return *Scene().GetCamera<Camera>(0); }

std::vector<double> CameraPose() {
    const Matrix4& m = MainCamera().GetWorldMatrix();
    std::vector<double> pose;
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) pose.push_back(m.m[r][c]);
    return pose;
}

bool SamePose(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](double x, double y) { return std::fabs(x - y) < 1e-3; });
}

// The Main Camera moved with its header strip's View > Low Right.
void MoveMainCamera() {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    DravSceneViewTopMenu* strip = nullptr;
    for (int32_t i = 0; panel != nullptr && i < 4 && strip == nullptr; ++i)
        if (DravSceneView* view = panel->View(i);
            view != nullptr && view->GetTopMenu() != nullptr && std::string(view->GetCameraName()) == "dflt_cam")
            strip = view->GetTopMenu();
    ASSERT_NE(strip, nullptr);
    ASSERT_TRUE(setupinput::ClickMenuAndChoose(*strip->ViewMenu(), kLowRight));
    PumpAll();
}

// A click on the name of the letters' track in the timeline's rows.
void PickLettersTrack() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    const AnimTrack* track = nullptr;
    for (int32_t i = 0; i < tracks.TrackCount(); ++i)
        if (tracks.GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) track = tracks.GetTrack(i);
    ASSERT_NE(track, nullptr);
    DravLayer* row = Timeline().GetMultiTrackControl()->ObjectColumn()->FindRowOfMember(track->GetTargetObject());
    ASSERT_NE(row, nullptr);
    qvRect local;
    row->GetLocalBounds(local);
    setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 20, local.GetHeight() / 2));
    PumpAll();
}

// Camera Animations > "Save Preset..." and Object Animations > "Save Preset Into..." > a
// category (the letters' track picked in the timeline), with and without a camera track, the
// name typed into the prompt and "Track" answered: the preset is listed, OK would save the
// project byte for byte as before, and the undo list keeps its steps (also when the history
// is set to keep none). The camera preset applied to the fresh project through its menu puts
// the Main Camera where it stood.
TEST_F(PresetSavingRoad, SavingAPresetLeavesTheProjectAlone) {
    struct Case {
        const char* name;
        bool camera;       // the camera kind; else the object kind
        bool cameraTrack;  // Track Commands > Add Camera Track first
        bool keepsNoSteps = false;  // the undo history set to keep no steps
    };
    const Case kCases[] = {
        {"Camera Animations > Save Preset... without a camera track", true, false},
        {"Camera Animations > Save Preset... with a camera track", true, true},
        {"Camera Animations > Save Preset... without a camera track, keeping no undo steps", true, false, true},
        {"Object Animations > Save Preset Into... without a camera track", false, false},
        {"Object Animations > Save Preset Into... with a camera track", false, true},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (size_t i = 0; i < std::size(kCases); ++i) {
        const Case& c = kCases[i];
        SCOPED_TRACE(c.name);
        const std::string presetName = "Preset " + std::to_string(i);
        OnScreenQuestionsOnly onScreen;
        Seen category, prompt, whole;
        std::string before, after;
        int32_t topBefore = -1, topAfter = -2, redoBefore = -1, redoAfter = -2, limitBefore = -1, limitAfter = -2;
        bool trackBefore = false, trackAfter = true;
        std::vector<double> pose, fresh;
        bool listed = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravAnimTimelinePanel& timeline = Timeline();
            if (c.cameraTrack) ChooseAndSettle(*timeline.TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack);
            MoveMainCamera();
            if (!c.camera) PickLettersTrack();
            if (!c.camera && timeline.PresetCategories().empty()) {
                AnswerPrompt("Moves", category);
                ChooseAndSettle(*timeline.ObjectAnimationsMenu(), DravAnimTimelinePanel::kSaveIntoCategory);
                ASSERT_TRUE(category.shown);
            }
            if (c.keepsNoSteps) GetApp()->GetSceneManager()->SetUndoLimit(0);
            PumpAll();
            const UndoHistory& history = Scene().GetUndoHistory();
            before = SavedText();
            topBefore = history.Top();
            redoBefore = history.RedoCount();
            limitBefore = history.Limit();
            trackBefore = GetApp()->GetTrackManager()->GetCameraTrack() != nullptr;
            pose = CameraPose();
            AnswerPrompt(presetName.c_str(), prompt);
            AnswerAlert(1, whole);  // "Save the entire track or just the selected segments?": Track
            if (c.camera)
                ChooseAndSettle(*timeline.CameraAnimationsMenu(), DravAnimTimelinePanel::kSavePreset);
            else
                ChooseAndSettle(*timeline.ObjectAnimationsMenu(), DravAnimTimelinePanel::kSaveIntoCategory + 1);
            after = SavedText();
            topAfter = history.Top();
            redoAfter = history.RedoCount();
            limitAfter = history.Limit();
            trackAfter = GetApp()->GetTrackManager()->GetCameraTrack() != nullptr;
            const std::vector<std::string>& names = timeline.PresetNames(c.camera);
            const std::string entry = c.camera ? presetName : "Moves/" + presetName;
            listed = std::find(names.begin(), names.end(), entry) != names.end();
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK: Cancel would ask about the edits made first
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(prompt.shown) << "the name prompt";
        EXPECT_EQ(prompt.message, "Enter Preset Name:");
        ASSERT_TRUE(whole.shown) << "the question whether to save the whole track";
        ASSERT_TRUE(listed) << "the preset is not listed";
        EXPECT_EQ(trackAfter, trackBefore) << "the camera track";
        EXPECT_TRUE(after == before) << "OK would save another project";
        EXPECT_EQ(topAfter, topBefore) << "undo steps";
        EXPECT_EQ(redoAfter, redoBefore) << "redo steps";
        EXPECT_EQ(limitAfter, limitBefore) << "how many steps the history keeps";

        // The fresh project: the camera preset applied through its menu. The live instance
        // is set down first (replacing its bytes alone would leave the whole instance behind).
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        if (!c.camera) continue;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravAnimTimelinePanel& timeline = Timeline();
            fresh = CameraPose();
            const std::vector<std::string>& names = timeline.PresetNames(true);
            const auto it = std::find(names.begin(), names.end(), presetName);
            ASSERT_NE(it, names.end());
            ChooseAndSettle(*timeline.CameraAnimationsMenu(),
                            UINT(DravAnimTimelinePanel::kApplyPreset + int32_t(it - names.begin())));
            timeline.StopPlayback();
            PumpAll();
            ASSERT_NE(GetApp()->GetTrackManager()->GetCameraTrack(), nullptr);
            EXPECT_FALSE(SamePose(fresh, pose)) << "the fresh project's camera stands elsewhere";
            EXPECT_TRUE(SamePose(CameraPose(), pose)) << "the preset puts the camera where it stood";
            frame.PostNotify(0, 0, qvEvent::kOther);  // OK
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

}  // namespace presetsaving
