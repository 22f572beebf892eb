// The 3D panel's views in the Set-Up Window on the stand-in host: the panel's tool shelf
// drives every view, keys typed in a view reach the shelf, Space held in a view tells the
// timeline, and Esc empties the selection.

#include "SetupWindowFixture.h"

#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewVector.h"
#include "ui/views/SceneViewController.h"
#include "managers/DravFrameManager.h"
#include "objects/Object.h"
#include "render/ImageBuffer.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"

#include "platform/win/WindowInput.h"

#include "support/TestSupport.h"

#include <string>

namespace {

void PumpAll() {
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&m);
        DispatchMessageA(&m);
    }
}

TEST_F(SetupWindowSession, The3DPanelsViewsFollowItsShelfAndTheirKeys) {
    int32_t shelfModeAfterO = -1, shelfToolAfterD = -1;
    ControllerMode viewMode = ControllerMode::Camera;
    ControllerTool viewTool = ControllerTool::Track;
    uint32_t spaceHeld = 0, spaceAfterRelease = 0;
    int32_t selectedBefore = -1, selectedAfterEsc = -1;
    bool haveTimeline = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(panel, nullptr);
        GetApp()->GetFrameManager()->ShowPanel(1);
        DravSceneView* view = panel->View(1);
        ASSERT_NE(view, nullptr);
        SetKeyboardFocusTo(view);
        SimulateKeyStroke('O');
        PumpAll();
        shelfModeAfterO = panel->ToolShelf()->GetMode();
        SimulateKeyStroke('D');
        PumpAll();
        shelfToolAfterD = panel->ToolShelf()->GetTool();
        // Every view's controller follows the shelf, not only the one typed in.
        viewMode = panel->View(2)->GetController().GetMode();
        viewTool = panel->View(2)->GetController().GetTool();

        // Space down and up without a drag leaves the timeline's space tick set.
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        haveTimeline = timeline != nullptr;
        if (timeline != nullptr) {
            SetKeyboardFocusTo(view);
            SimulateKey(VK_SPACE, true);
            PumpAll();
            spaceHeld = timeline->GetSpaceHeld();
            SimulateKey(VK_SPACE, false);
            PumpAll();
            spaceAfterRelease = timeline->GetSpaceHeld();
        }

        Scene().ClearSelection(false);
        for (int32_t i = 0; i < Scene().ObjectCount(); ++i) Scene().AddToSelection(Scene().GetObject(i), false, false, false);
        selectedBefore = Scene().SelectionCount();
        SetKeyboardFocusTo(view);
        SimulateKeyStroke(VK_ESCAPE);
        PumpAll();
        selectedAfterEsc = Scene().SelectionCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(shelfModeAfterO, 1);
    EXPECT_EQ(shelfToolAfterD, 8);
    EXPECT_EQ(viewMode, ControllerMode::Object);
    EXPECT_EQ(viewTool, ControllerTool::Dolly);
    ASSERT_TRUE(haveTimeline);
    EXPECT_NE(spaceHeld, 0u);
    EXPECT_NE(spaceAfterRelease, 0u) << "no drag in between: the tick stays";
    EXPECT_GT(selectedBefore, 0);
    EXPECT_EQ(selectedAfterEsc, 0);
}

// The option items of each panel's shelf reach the panel's own views: the background chooser
// the 3D panel's four views, the camera-view menu the object list's preview, the line-colour
// control the drawing panel's canvas.
TEST_F(SetupWindowSession, ShelfOptionItemsReachThePanelsViews) {
    tolbtest::TempDir dir;
    ImageBuffer blue(16, 12, kPixelFloat);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 16; ++x) blue.SetPixel(x, y, FloatColor{0.1f, 0.2f, 0.9f, 1.0f});
    const std::string image = dir.File("backdrop.png");
    ASSERT_EQ(blue.SaveToFile(image.c_str(), false), 0);
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(panel, nullptr);
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(panel->ToolShelf()->FindItem(25));
        ASSERT_NE(chooser, nullptr);
        chooser->SetColor(0.25, 0.5, 0.75);
        chooser->SetOpacity(0.5);
        chooser->SetImage(image.c_str(), nullptr);
        chooser->SetImageShown(true);
        panel->ToolShelf()->PostNotify(25, 0, qvEvent::kOther);
        for (int32_t i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            DravSceneView& view = *panel->View(i);
            float rgba[4] = {};
            view.GetBackgroundColor(rgba);
            EXPECT_NEAR(rgba[0], 0.25f, 1e-4);
            EXPECT_NEAR(rgba[2], 0.75f, 1e-4);
            EXPECT_NEAR(view.GetRenderState().backgroundOpacity, 0.5, 1e-4);
            EXPECT_TRUE(view.GetRenderState().useBackgroundMedia);
            ASSERT_NE(view.GetBackgroundImagePath(), nullptr);
            EXPECT_EQ(std::string(view.GetBackgroundImagePath()), image) << "the image of the view's own camera";
        }

        // "Front" and "Back" of the object list's views menu turn the preview's camera about.
        frames.ShowPanel(15);
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(list, nullptr);
        ASSERT_NE(list->ToolShelf(), nullptr);
        Camera* camera = list->Preview()->ViewCamera();
        ASSERT_NE(camera, nullptr) << "the preview names its camera to the shelf";
        const auto eye = [&] { return NodeTransform(camera->GetLocalTransform()).GetTranslate(); };
        list->ToolShelf()->PostNotify(28, 10512, qvEvent::kOther);
        const Point3 first = eye();
        list->ToolShelf()->PostNotify(28, 10513, qvEvent::kOther);
        const Point3 second = eye();
        EXPECT_FALSE(first.x == second.x && first.y == second.y && first.z == second.z) << "two presets, two places";

        // The drawing panel's line colours: opacities from the sliders, the dark scheme and
        // its grid from the menu.
        frames.ShowPanel(14);
        auto* editor = dynamic_cast<DravObjectEditorPanel*>(frames.GetPanel(14));
        ASSERT_NE(editor, nullptr);
        auto* colors = dynamic_cast<qvMenuSlider*>(editor->ToolShelf()->FindItem(29));
        ASSERT_NE(colors, nullptr);
        colors->SetSliderValue(40, true);
        colors->SetSliderValue(10, false);
        editor->ToolShelf()->PostNotify(29, qvMenuSlider::kTopSliderId, qvEvent::kOther);
        editor->ToolShelf()->PostNotify(29, qvMenuSlider::kBottomSliderId, qvEvent::kOther);
        const ViewRenderState& canvas = editor->Canvas()->GetRenderState();
        EXPECT_DOUBLE_EQ(canvas.vectorSelectedOpacity, 0.4);
        EXPECT_DOUBLE_EQ(canvas.vectorOpacity, 0.1);
        for (const auto& [value, grid] : {std::pair{3, true}, std::pair{101, false}}) {
            colors->Menu()->SelectValue(value);
            editor->ToolShelf()->PostNotify(29, qvMenuSlider::kMenuId, qvEvent::kOther);
            EXPECT_EQ(editor->Canvas()->GetColorScheme(), 3) << value;
            EXPECT_EQ(canvas.showEditorGrid, grid) << value;
            EXPECT_NEAR(canvas.backgroundColor.red, 0.1f, 1e-6) << "dark";
        }
        // The chooser and the sliders show what the canvas took from the dark scheme.
        auto* editorChooser = dynamic_cast<qvBackgroundChooser*>(editor->ToolShelf()->FindItem(25));
        ASSERT_NE(editorChooser, nullptr);
        EXPECT_NEAR(editorChooser->GetColorAndOpacity()[0], 0.1f, 1e-3);
        EXPECT_NEAR(colors->GetSliderValue(true), 50.0, 1e-3);
        EXPECT_NEAR(colors->GetSliderValue(false), 17.0, 1e-3);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// After an object drag in a 3D panel view the object list's preview frames the objects
// again, while its auto-fit is on; with the shelf's "Auto-Fit" box cleared it stays.
TEST_F(PrivateSettingsSession, AnObjectDragRefitsTheObjectListPreviewWhileAutoFitIsOn) {
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(1);
        frames.ShowPanel(15);
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(panel, nullptr);
        ASSERT_NE(list, nullptr);
        list->Refresh(0);
        Camera* camera = list->Preview()->ViewCamera();
        ASSERT_NE(camera, nullptr);
        ASSERT_TRUE(list->Preview()->GetAutoFit()) << "the preview starts fitting";
        const auto eye = [&] { return NodeTransform(camera->GetLocalTransform()).GetTranslate(); };
        panel->ToolShelf()->SetMode(1);
        DravSceneView& view = *panel->View(1);
        // A drag of the pointer across the view: press, moves beyond the press zone, release.
        const auto drag = [&] {
            qvRect bounds;
            view.GetBoundsInTopWindow(bounds, false);
            const int32_t dx = view.IsWindowless() ? bounds.left : 0, dy = view.IsWindowless() ? bounds.top : 0;
            qvEvent event;
            event.position = qvPoint(dx + 10, dy + 10);
            view.OnMouseDown(event);
            for (int step = 1; step <= 3; ++step) {
                event.position = qvPoint(dx + 10 + 8 * step, dy + 10 + 8 * step);
                view.OnMouseMove(event);
            }
            view.OnMouseUp(event);
        };
        struct Case {
            bool autoFit;
            bool moves;
        };
        for (const Case c : {Case{true, true}, Case{false, false}}) {
            SCOPED_TRACE(c.autoFit);
            auto* box = dynamic_cast<qvCheckbox*>(list->ToolShelf()->FindItem(34));
            ASSERT_NE(box, nullptr);
            if (c.autoFit != box->IsChecked()) {
                if (c.autoFit)
                    box->Check();
                else
                    box->Uncheck();
                list->ToolShelf()->PostNotify(34, 0, qvEvent::kOther);
            }
            EXPECT_EQ(list->Preview()->GetAutoFit(), c.autoFit);
            // The objects move far off to one side: a fitted preview follows them.
            for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
                auto* object = Scene().GetObject(i);
                if (object->GetParent() != nullptr && dynamic_cast<Object*>(object->GetParent()) != nullptr) continue;
                NodeTransform& place = object->GetLocalTransform();
                place.SetTranslate(place.GetTranslate() + Point3{3000.0, 0.0, 0.0});
            }
            const Point3 before = eye();
            drag();
            EXPECT_TRUE(view.HasDragMoved());
            const Point3 after = eye();
            EXPECT_EQ(after.x != before.x || after.y != before.y || after.z != before.z, c.moves);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
}

// A click on a letter in one of the 3D Preview's views selects the letter (with its text)
// and, in the timeline, the row of the track that animates it; a click beside the text
// clears both. The view needs its size and a camera that sees the letter: the panel's
// views have neither before the window is laid out on a screen.
TEST_F(SetupWindowSession, AClickOnALetterInAViewSelectsItsTimelineRow) {
    bool letterSelected = false, rowSelected = false, rowSelectedAfterMiss = true;
    int32_t selectionAfterMiss = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(panel, nullptr);
        frames.ShowPanel(1);
        panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
        panel->SetViewCamera(0, "|CamFront", false);
        DravSceneView* view = panel->View(0);
        ASSERT_NE(view, nullptr);
        view->SetFrame(qvRect(0, 27, 240, 27 + 180));
        auto* letter = dynamic_cast<Object*>(Scene().FindMember("TextBlock.1 T"));
        ASSERT_NE(letter, nullptr);
        DravTrackControl* row = tracks.FindTrackControlOfObject(letter, nullptr);
        ASSERT_NE(row, nullptr);
        // The front view looks straight at the letter, the text filling a third of it.
        BoundingBox box;
        letter->GetWorldBounds(box);
        const Point3 centre = box.Center();
        Camera* camera = Scene().FindCamera<Camera>("|CamFront");
        ASSERT_NE(camera, nullptr);
        camera->SetMode(CameraMode::LookAt);
        camera->SetEye({centre.x, centre.y, centre.z + 2000.0});
        camera->SetTarget(centre);
        camera->SetRoll(0.0);
        camera->SetDistance(2000.0);
        camera->SetProjection(CameraProjection::Orthographic);
        camera->SetOrthoWidth(6.0 * (box.maxX - box.minX));
        camera->SetClip(1.0, 5000.0);
        view->SetCameraByName(&Scene(), "|CamFront");
        view->GetController().SetMode(ControllerMode::Object);
        view->GetController().SetTool(ControllerTool::Track);
        Scene().ClearSelection(true);
        tracks.SelectRowsOfSelectedObjects();

        // The stem of the T lies under the middle of its box.
        const qvPoint at = view->SceneToScreen(centre, nullptr);
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        auto click = [&](int x, int y) {
            DefaultHeadlessUIServices().AdvanceTickCount(1000);  // no double click
            SimulateMouse(MouseAction::Move, sx + x, sy + y);
            SimulateMouse(MouseAction::LeftDown, sx + x, sy + y);
            PumpAll();
            SimulateMouse(MouseAction::LeftUp, sx + x, sy + y);
            PumpAll();
        };
        click(at.x, at.y);
        letterSelected = Scene().IsInSelection(letter);
        rowSelected = row->GetTrack()->IsSelected();
        click(4, 4);
        selectionAfterMiss = Scene().SelectionCount();
        rowSelectedAfterMiss = row->GetTrack()->IsSelected();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(letterSelected);
    EXPECT_TRUE(rowSelected) << "the timeline shows the picked letter's track";
    EXPECT_EQ(selectionAfterMiss, 0);
    EXPECT_FALSE(rowSelectedAfterMiss);
}

}  // namespace
