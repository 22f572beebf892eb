// What a person sets in the Set-Up Window is what the host saves and renders: a lens chosen
// in a view's lens menu, through OK, the saved record and a render of it.
#include "SetupWindowFixture.h"
#include "WindowDrag.h"

#include "ProjectWriteBack.h"

#include "ui/dialogs/DravLensDialog.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/controls/DravLayerList.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include "platform/win/WindowInput.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The value of a key in the block of the named member of a saved record's text.
std::string MemberValue(const std::vector<uint8_t>& record, const std::string& member, const std::string& key) {
    const std::string text(record.begin(), record.end());
    const size_t named = text.find("name \"" + member + "\"");
    if (named == std::string::npos) return {};
    const size_t end = text.find("\n  end ", named);
    std::istringstream lines(text.substr(named, end - named));
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string first, value;
        if (words >> first && first == key && std::getline(words >> std::ws, value)) return value;
    }
    return {};
}

// Main Camera view > lens menu > "Other...", 28, OK; then OK the window and the effects
// window's update buttons (which carry the Set-Up Window's camera to the render, and which
// tolbrane-setup presses for the person): the main camera keeps 28 mm in what the host
// saves, again after the host sets the instance up from it, and the render frames the
// text wider.
TEST_F(SetupWindowSession, ALensSetInAViewSurvivesOkReloadAndRender) {
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    const double before = OutputCoverage(host);
    bool chosen = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(panel, nullptr);
        DravSceneViewTopMenu* strip = nullptr;
        for (int32_t i = 0; i < 4 && strip == nullptr; ++i)
            if (DravSceneView* view = panel->View(i); view != nullptr && view->GetTopMenu() != nullptr &&
                                                        view->GetTopMenu()->IsMainCamera())
                strip = view->GetTopMenu();
        ASSERT_NE(strip, nullptr) << "no view shows the main camera";
        QueueLensDialogScript([&](DravLensDialog& dialog) {
            dialog.Field().SetText("28");
            dialog.PostNotify(DravLensDialog::kOkId, 0, qvEvent::kCommand);
            chosen = true;
        });
        // The lens menu's "Other..." as a person picks it.
        strip->PostNotify(2, DravSceneViewTopMenu::kLensOther, qvEvent::kOther);
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(chosen) << "the lens dialog did not open";
    PressEffectUpdateButtons(host);
    const std::vector<uint8_t> saved = FlattenAndReload();
    EXPECT_EQ(MemberValue(saved, "dflt_cam", "lens"), "28.000000");
    const std::vector<uint8_t> again = FlattenAndReload();
    EXPECT_EQ(MemberValue(again, "dflt_cam", "lens"), "28.000000");
    ASSERT_EQ(host.RenderFrame(0), kHostErrNone);
    // A shorter lens shows more around the text: the letters cover less of the frame.
    EXPECT_LT(OutputCoverage(host), before * 0.9) << "before " << before;
}

// The scene's background colour, which the 3D panel's colour swatch keeps in 16 bits, is
// the same after every save: sessions left with OK, each after an edit.
TEST_F(SetupWindowSession, TheBackgroundColourIsStableAcrossSaves) {
    std::vector<std::string> colours;
    for (int session = 0; session < 3; ++session) {
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
            ASSERT_NE(panel, nullptr);
            // An edit: the first view's lens, Wide Angle and then Normal again.
            if (DravSceneViewTopMenu* strip = panel->View(0)->GetTopMenu()) {
                strip->PostNotify(2, 10505, qvEvent::kOther);
                strip->PostNotify(2, 10506, qvEvent::kOther);
            }
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        const std::vector<uint8_t> saved = FlattenAndReload();
        const std::string text(saved.begin(), saved.end());
        const size_t at = text.find("\n BackgroundColor ");
        ASSERT_NE(at, std::string::npos);
        colours.push_back(text.substr(at + 1, text.find('\n', at + 1) - at - 1));
    }
    EXPECT_EQ(colours[1], colours[0]);
    EXPECT_EQ(colours[2], colours[0]);
}

}  // namespace

namespace {

// Object > Create 3D Text: the new text gets a row of its own in the timeline and in the
// Object List, in the session that made it and after the host sets the instance up again.
TEST_F(SetupWindowSession, ANewTextGetsItsRowInTheTimelineAndTheObjectList) {
    std::vector<std::string> texts, tracked, listed;
    const auto look = [&] {
        SceneX& scene = Scene();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
        texts.clear(), tracked.clear(), listed.clear();
        for (int32_t i = 0; i < scene.ObjectCount(); ++i) {
            Object* object = scene.GetObject(i);
            if (TextBlock::GetTextBlockOfObject(object) == nullptr || TextBlock::IsTextCharObject(object)) continue;
            texts.push_back(object->GetName());
            if (tracks.FindTrackOfObject(object) != nullptr) tracked.push_back(object->GetName());
            if (list != nullptr && list->LayerList()->FindRowOfMember(object) != nullptr) listed.push_back(object->GetName());
        }
    };
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        GetApp()->GetFrameManager()->ShowPanel(15);
        QueueTextDialogScript([](DravTextDialog& dialog) {
            SimulateKeyStroke('N');
            uitest::PumpWindowMessages();
            dialog.PostNotify(DravTextDialog::kOkId, 0, qvEvent::kCommand);
        });
        frame.PostNotify(3000, 3003, qvEvent::kOther);  // Object > Create 3D Text
        ClearTextDialogScripts();
        if (auto* list = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15))) list->Refresh(2);
        look();
        frame.PostNotify(0, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(texts.size(), 2u) << "the text and the new one";
    EXPECT_EQ(tracked, texts);
    EXPECT_EQ(listed, texts);
}

}  // namespace
