// The object drawing panel: its cameras in the scene through the Set-Up Window, and its saved
// state read back with the remembered sub-tools bounded.
#include "SetupWindowFixture.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "managers/DravFrameManager.h"
#include "scene/CameraX.h"
#include "scene/NodeTransform.h"
#include "render/ViewRenderState.h"
#include "ui/views/DravSceneViewVector.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"

#include "support/SceneTextStream.h"

#include <string>

namespace {

std::string StateText(const std::string& lines) {
    return "begin DravObjectEditorPanelUIState\n" + lines + "end DravObjectEditorPanelUIState\n";
}

TEST(ObjectEditorPanelState, RememberedSubToolsAreReadWithinTheShelf) {
    const std::string pen = ToolNameFromId(45);
    const std::string corner = ToolNameFromId(52);
    struct Case {
        const char* name;
        std::string lines;
        std::vector<int32_t> expected;
    };
    const Case kCases[] = {
        {"in order", "LastSubTool 0 \"" + pen + "\"\nLastSubTool 2 \"" + corner + "\"\n", {45, -1, 52}},
        {"a line out of order keeps the later slots", "LastSubTool 3 \"" + corner + "\"\nLastSubTool 1 \"" + pen + "\"\n",
         {-1, 45, -1, 52}},
        {"a huge slot is refused", "LastSubTool 2147483647 \"" + pen + "\"\nLastSubTool 0 \"" + corner + "\"\n", {52}},
        {"a negative slot is refused", "LastSubTool -4 \"" + pen + "\"\n", {}},
        {"an unknown name reads as Tumble", "LastSubTool 0 \"Nothing\"\n", {4}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        DravObjectEditorPanelUIState state;
        tolbtest::ReadText(state, StateText(c.lines));
        EXPECT_EQ(state.lastSubTool, c.expected);
        const std::string written = tolbtest::WriteText(state);
        DravObjectEditorPanelUIState again;
        tolbtest::ReadText(again, written);
        EXPECT_EQ(tolbtest::WriteText(again), written);
    }
}

TEST(ObjectEditorPanelState, AWrittenRecordReadsBackWithoutAFailure) {
    DravObjectEditorPanelUIState state;
    state.lastSubTool = {45};
    const std::string written = tolbtest::WriteText(state);
    DravObjectEditorPanelUIState again;
    const tolbtest::ReadOutcome outcome = tolbtest::ReadText(again, written);
    EXPECT_EQ(outcome.failures, 0) << written;
    EXPECT_TRUE(outcome.closed);
}

TEST(ObjectEditorPanelState, SchemeWordsAndInsetsRoundTrip) {
    DravObjectEditorPanelUIState state;
    tolbtest::ReadText(state, StateText("ColorScheme Default\nInsetViewLeft 0.3\nInsetViewBottom 0.8\n"
                                        "BackgroundColor 0.1 0.2 0.3 0.5\n"));
    EXPECT_EQ(state.colorScheme, 1);
    EXPECT_DOUBLE_EQ(state.insetView[0], 0.3);
    EXPECT_DOUBLE_EQ(state.insetView[3], 0.8);
    const std::string written = tolbtest::WriteText(state);
    EXPECT_NE(written.find("ColorScheme Default\n"), std::string::npos) << written;
    EXPECT_NE(written.find("InsetViewLeft 0.3\n"), std::string::npos) << written;
    EXPECT_NE(written.find("BackgroundColor 0.1 0.2 0.3 0.5\n"), std::string::npos) << written;
    DravObjectEditorPanelUIState unknown;
    tolbtest::ReadText(unknown, StateText("ColorScheme Purple\n"));
    EXPECT_EQ(unknown.colorScheme, 2) << "another word leaves the value";
}

TEST_F(SetupWindowSession, ObjectDrawingPanelMakesItsCamerasAndRestoresItsQuality) {
    bool canvasCamera = false;
    bool edgeCamera = false;
    bool pressedAfterRestore = true;
    std::vector<int32_t> savedSlots;
    double savedInset = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(panel, nullptr) << "the frame manager builds panel 14";
        canvasCamera = Scene().FindCamera("|VectorCanvasCam") != nullptr;
        edgeCamera = Scene().FindCamera("|VectorEdgeCam") != nullptr;
        DravObjectEditorPanelUIState record;
        record.viewQuality = 0;
        record.lastSubTool = {-1, 45};
        record.insetView[0] = 0.4;
        panel->RestoreUIState(&record);
        auto* quality = dynamic_cast<qvPictureButton*>(panel->ToolShelf()->FindItem(20));
        ASSERT_NE(quality, nullptr);
        pressedAfterRestore = quality->IsPressed();
        panel->SaveUIState(&record);
        savedSlots = record.lastSubTool;
        savedInset = record.insetView[0];
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(canvasCamera);
    EXPECT_TRUE(edgeCamera);
    EXPECT_FALSE(pressedAfterRestore) << "quality 0 releases the shading-mode button";
    ASSERT_GE(savedSlots.size(), 2u);
    EXPECT_EQ(savedSlots[1], 45);
    EXPECT_DOUBLE_EQ(savedInset, 0.4) << "without an edge view the record keeps its insets";
}

// The shelf drives the canvas; the canvas shows the letters (not the track nodes); the line
// colours and the background chooser are saved from the shelf and restored into it.
TEST_F(SetupWindowSession, ObjectDrawingShelfDrivesTheCanvasAndItsColoursRoundTrip) {
    int32_t canvasTool = -1;
    std::vector<std::string> shown;
    DravObjectEditorPanelUIState saved;
    int32_t menuScheme = -1;
    double chooserOpacity = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(panel, nullptr);
        DravToolShelf& shelf = *panel->ToolShelf();
        shelf.SetTool(14, -1, true);  // Pen Tools
        canvasTool = panel->Canvas()->GetTool();

        panel->Refresh(2);
        const NameRefArray& members = panel->Canvas()->ShownMembers();
        for (int32_t i = 0; i < members.Count(); ++i) shown.emplace_back(members[i].Name());

        DravObjectEditorPanelUIState record;
        record.colorScheme = 3;
        record.colorSchemeSelectedOpacity = 0.4;
        record.colorSchemeUnselectedOpacity = 0.1;
        record.backgroundColor = {0.2f, 0.4f, 0.6f, 1.0f};
        record.backgroundOpacity = 0.5;
        panel->RestoreUIState(&record);
        auto* colors = dynamic_cast<qvMenuSlider*>(shelf.FindItem(29));
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(shelf.FindItem(25));
        ASSERT_NE(colors, nullptr);
        ASSERT_NE(chooser, nullptr);
        menuScheme = colors->Menu()->GetSelectedValue(nullptr);
        chooserOpacity = chooser->GetOpacity();
        panel->SaveUIState(&saved);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(canvasTool, 14) << "the canvas takes the shelf's tool";
    EXPECT_EQ(shown, (std::vector<std::string>{"TextBlock.1 T", "TextBlock.1 o", "TextBlock.1 l"}));
    EXPECT_EQ(menuScheme, 3);
    EXPECT_NEAR(chooserOpacity, 0.5, 1e-6);
    EXPECT_EQ(saved.colorScheme, 3);
    EXPECT_NEAR(saved.colorSchemeSelectedOpacity, 0.4, 1e-6);
    EXPECT_NEAR(saved.colorSchemeUnselectedOpacity, 0.1, 1e-6);
    EXPECT_NEAR(saved.backgroundColor[1], 0.4, 1e-3);
    EXPECT_NEAR(saved.backgroundOpacity, 0.5, 1e-6);
    EXPECT_TRUE(saved.backgroundImage.empty());
}

// Where the trace picture lies and how opaque it is are saved with the panel and come back;
// a scene set up anew starts without the picture and with it back in place.
TEST_F(SetupWindowSession, ObjectDrawingPanelKeepsThePlaceOfItsTracePicture) {
    DravObjectEditorPanelUIState saved;
    Point3 restoredTranslate, restoredScale, rebuiltTranslate{1, 1, 1};
    double restoredOpacity = 0;
    std::string pathAfterRebuild = "unset";
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(panel, nullptr);
        DravSceneViewVector& canvas = *panel->Canvas();
        NodeTransform placed("trs", "xyz");
        placed.SetTranslate(Point3{30.0, -20.0, 0.0});
        placed.SetScale(Point3{2.0, 2.0, 1.0});
        canvas.GetRenderState().backgroundTransform = placed;
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(panel->ToolShelf()->FindItem(25));
        ASSERT_NE(chooser, nullptr);
        chooser->SetColor(0.2, 0.3, 0.4);
        chooser->SetOpacity(0.5);
        panel->SaveUIState(&saved);

        canvas.GetRenderState().backgroundTransform = NodeTransform("trs", "xyz");
        canvas.GetRenderState().backgroundOpacity = 1.0;
        panel->RestoreUIState(&saved);
        NodeTransform& restored = canvas.GetRenderState().backgroundTransform;
        restoredTranslate = restored.GetTranslate();
        restoredScale = restored.GetScale();
        restoredOpacity = canvas.GetRenderState().backgroundOpacity;

        panel->RebuildFromScene(0);
        rebuiltTranslate = canvas.GetRenderState().backgroundTransform.GetTranslate();
        const char* path = chooser->GetImagePath();
        pathAfterRebuild = path != nullptr ? path : "";
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(saved.backgroundImageTransform[1].x, 30.0);
    EXPECT_EQ(saved.backgroundImageTransform[1].y, -20.0);
    EXPECT_EQ(saved.backgroundImageTransform[3].x, 2.0);
    EXPECT_EQ(restoredTranslate.x, 30.0);
    EXPECT_EQ(restoredTranslate.y, -20.0);
    EXPECT_EQ(restoredScale.y, 2.0);
    EXPECT_NEAR(restoredOpacity, 0.5, 1e-6) << "the opacity the chooser had";
    EXPECT_EQ(rebuiltTranslate.x, 0.0) << "a new scene puts the picture back in place";
    EXPECT_EQ(rebuiltTranslate.y, 0.0);
    EXPECT_EQ(pathAfterRebuild, "");
    // The written record keeps the place.
    const std::string written = tolbtest::WriteText(saved);
    EXPECT_NE(written.find("BackgroundImageTransform\n\t0 0 0\n\t30 -20 0\n"), std::string::npos) << written;
}

}  // namespace
