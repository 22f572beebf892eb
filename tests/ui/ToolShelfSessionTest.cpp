// The tool shelf's items that reach other panels, in a Set-Up Window session: "Transfer
// Background" through the drawing panel, "Find Loop" through the flag manager, the timeline
// and the 3D panel, the multi-view items and the offline camera.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "PanelAtEdge.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravObjectEditorPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/LightDirectionTracker.h"
#include "ui/views/SceneViewController.h"
#include "ui/views/DravSceneViewVector.h"
#include "extrude/ObjectX.h"
#include "materials/MaterialStack.h"
#include "materials/MaterialX.h"
#include "render/ImageBuffer.h"
#include "toolkit/controls/qvBackgroundChooser.h"
#include "app/DravSceneManager.h"
#include "effects/FlagCluster.h"
#include "effects/FlagUnit.h"
#include "managers/DravCameraManager.h"
#include "managers/DravFlagUnitManager.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "scene/CameraX.h"
#include "scene/LightX.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvCheckbox.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvTimeline.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"

#include <filesystem>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <iterator>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr const char* kNoBackground =
    "Make sure you have a background image loaded in the Object Drawing Panel.\r\rThen select outlines in the drawing "
    "window and try again.";

bool ClickItem(DravToolShelf& shelf, int32_t id) {
    qvEvent click;
    click.id = id;
    click.value = 0;
    return shelf.HandleEvent(click);
}

// Without a picture behind the outlines the button says what is needed and changes nothing.
TEST_F(SetupWindowSession, TransferBackgroundWithoutAPictureSaysWhatIsNeeded) {
    std::string said;
    int32_t membersBefore = -1, membersAfter = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* drawing = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(drawing, nullptr);
        membersBefore = Scene().MaterialCount() + Scene().ImageMapCount() + Scene().ImageFileCount();
        const size_t before = DefaultHeadlessUIServices().Messages().size();
        ClickItem(*drawing->ToolShelf(), 36);
        const auto& messages = DefaultHeadlessUIServices().Messages();
        if (messages.size() == before + 1) said = messages.back().text;
        membersAfter = Scene().MaterialCount() + Scene().ImageMapCount() + Scene().ImageFileCount();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(said, kNoBackground);
    EXPECT_EQ(membersAfter, membersBefore);
}

// With a picture chosen in the drawing panel's shelf (fitted to the canvas) and a letter
// selected, the shelf's button and the canvas's "." key each map the picture onto it as a
// new planar material of its own.
TEST_F(SetupWindowSession, TransferBackgroundMapsTheChosenPictureOntoTheSelectedLetter) {
    const std::string path =
        (std::filesystem::temp_directory_path() / ("tolbrane-trace-" + std::to_string(getpid()) + ".png")).string();
    ImageBuffer picture(40, 30, kPixelFloat);
    ASSERT_EQ(picture.SaveToFile(path.c_str(), false), 0);
    std::vector<std::string> materials;
    int32_t style = -1;
    double fittedWidth = 0;
    bool said = true;
    std::pair<int32_t, int32_t> canvasTool;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* drawing = dynamic_cast<DravObjectEditorPanel*>(GetApp()->GetFrameManager()->GetPanel(14));
        ASSERT_NE(drawing, nullptr);
        DravToolShelf& shelf = *drawing->ToolShelf();
        auto* chooser = dynamic_cast<qvBackgroundChooser*>(shelf.FindItem(25));
        ASSERT_NE(chooser, nullptr);
        chooser->SetImage(path.c_str(), nullptr);
        chooser->SetImageShown(true);
        qvEvent chosen;
        chosen.id = 25;
        chosen.value = 2;  // a newly chosen picture is fitted
        shelf.HandleEvent(chosen);
        NodeTransform placed = drawing->Canvas()->TraceImageTransform();
        fittedWidth = placed.GetScale().x * 40.0;
        // The shelf's tool is the canvas's editing tool.
        shelf.SetTool(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect, true);
        canvasTool = {drawing->Canvas()->GetEditorTool(), drawing->Canvas()->GetEditorSubTool()};

        auto* letter = dynamic_cast<ObjectX*>(Scene().FindObject("TextBlock.1 T"));
        ASSERT_NE(letter, nullptr);
        Scene().ClearSelection(false);
        Scene().AddToSelection(letter, false, false, false);
        const size_t before = DefaultHeadlessUIServices().Messages().size();
        ClickItem(shelf, 36);
        qvEvent period;
        period.keyCode = VK_OEM_PERIOD;
        drawing->Canvas()->OnKeyDown(period);
        said = DefaultHeadlessUIServices().Messages().size() != before;
        for (const char* name : {"Trace Material.1", "Trace Material.2", "Trace Material.3"})
            if (Scene().FindMaterial<MaterialX>(name) != nullptr) materials.emplace_back(name);
        if (MaterialStack* stack = letter->MaterialStackAt(0, true)) {
            style = stack->FirstItem()->mappingStyle;
            materials.emplace_back(stack->FirstItem()->MaterialName());
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    std::filesystem::remove(path);
    EXPECT_NEAR(fittedWidth, 200.0, 1e-9);
    EXPECT_EQ(canvasTool, std::make_pair(DravSceneViewVector::kToolArrow, DravSceneViewVector::kSubToolPathSelect));
    EXPECT_FALSE(said) << "no message when the transfer is done";
    EXPECT_EQ(materials, (std::vector<std::string>{"Trace Material.1", "Trace Material.2", "Trace Material.2"}))
        << "one from the button, one from the key; the letter wears the last";
    EXPECT_EQ(style, kMappingPlanarZ);
}

// "Find Loop" finds the frame at which the flag's cloth comes back closest to frame 0,
// reports it and moves the timeline there; without a flag it only beeps.
TEST_F(SetupWindowSession, FindLoopReportsTheFlagsLoopFrameAndMovesTheTimeline) {
    std::string withoutFlag = "unset", report;
    int32_t rulerFrame = -1;
    size_t messagesWithoutFlag = 99;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* view3D = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(view3D, nullptr);
        DravToolShelf& shelf = *view3D->ToolShelf();
        const size_t before = DefaultHeadlessUIServices().Messages().size();
        withoutFlag = shelf.FindFlagLoop(false);
        messagesWithoutFlag = DefaultHeadlessUIServices().Messages().size() - before;

        auto* flag = new FlagCluster(Scene(), "Flag.1");  // the scene owns it
        flag->Unit().nu = flag->Unit().nv = 6;
        flag->Refresh(0);
        ClickItem(shelf, 37);
        const auto& messages = DefaultHeadlessUIServices().Messages();
        if (messages.size() > before) report = messages.back().text;
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        if (timeline != nullptr && timeline->GetMultiTrackControl() != nullptr)
            rulerFrame = int32_t(timeline->GetMultiTrackControl()->Ruler()->GetCurrentFrame());
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(withoutFlag, "");
    EXPECT_EQ(messagesWithoutFlag, 0u);
    ASSERT_EQ(report.rfind("Loop Frame: ", 0), 0u) << report;
    EXPECT_NE(report.find("\r\rLoop Timecode: "), std::string::npos) << report;
    EXPECT_NE(report.find("\r\rBest Value: "), std::string::npos) << report;
    const int32_t found = std::atoi(report.c_str() + std::strlen("Loop Frame: "));
    EXPECT_GT(found, 0) << "frame 0 is the reference, not a candidate";
    EXPECT_EQ(rulerFrame, found);
}

// Items 30 to 32 act on the multi-view the shelf is given: the layout menus choose its
// layout, the object-axes box reaches the controller of every view, hidden ones too.
TEST_F(SetupWindowSession, ShelfLayoutMenusAndObjectAxesBoxReachTheMultiView) {
    int32_t layout = -1;
    std::vector<bool> axes, axesCleared;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* view3D = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(view3D, nullptr);
        DravToolShelf& shelf = *view3D->ToolShelf();
        DravMultiSceneView& views = *view3D->MultiView();
        shelf.SetMultiSceneView(&views);
        qvEvent choose;
        choose.id = 30;
        choose.value = 2;  // "Two Views Vertical"
        shelf.HandleEvent(choose);
        layout = views.GetLayout();
        auto* box = dynamic_cast<qvCheckbox*>(shelf.FindItem(32));
        ASSERT_NE(box, nullptr);
        for (bool on : {true, false}) {
            if (on)
                box->Check();
            else
                box->Uncheck();
            ClickItem(shelf, 32);
            for (int32_t i = 0; i < views.ViewCount(); ++i)
                (on ? axes : axesCleared).push_back(views.GetView(i)->GetController().GetDragUsingObjectAxes());
        }
        shelf.SetMultiSceneView(nullptr);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_EQ(layout, 2);
    EXPECT_EQ(axes, std::vector<bool>(4, true));
    EXPECT_EQ(axesCleared, std::vector<bool>(4, false));
}

// Item 35: switched on, the offline camera keeps the main camera's place while a person
// moves it; switched off, the kept place comes back, and on again the offline one. The
// camera is locked, so that the camera track does not put it back at each frame.
TEST_F(SetupWindowSession, OfflineCameraKeepsAndBringsBackTheMainCamera) {
    Point3 online{}, afterOff{}, afterOnAgain{};
    bool flagOn = false, flagOff = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* view3D = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
        ASSERT_NE(view3D, nullptr);
        DravToolShelf& shelf = *view3D->ToolShelf();
        if (shelf.FindItem(35) == nullptr) shelf.AddTool(35, false);
        auto* box = dynamic_cast<qvCheckbox*>(shelf.FindItem(35));
        ASSERT_NE(box, nullptr);
        ASSERT_GT(Scene().CameraCount(), 0);
        CameraX* camera = Scene().GetCamera(0);
        DravSceneManager& scenes = *GetApp()->GetSceneManager();
        GetApp()->GetCameraManager()->SetCameraLocked(true);
        online = camera->GetEye();
        box->Check();
        ClickItem(shelf, 35);
        flagOn = scenes.IsOfflineCamera();
        camera->SetEye(online + Point3{100.0, 0.0, 0.0});
        box->Uncheck();
        ClickItem(shelf, 35);
        flagOff = scenes.IsOfflineCamera();
        afterOff = camera->GetEye();
        box->Check();
        ClickItem(shelf, 35);
        afterOnAgain = camera->GetEye();
        box->Uncheck();
        ClickItem(shelf, 35);
        GetApp()->GetCameraManager()->SetCameraLocked(false);
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(flagOn);
    EXPECT_FALSE(flagOff);
    EXPECT_DOUBLE_EQ(afterOff.x, online.x);
    EXPECT_DOUBLE_EQ(afterOnAgain.x, online.x + 100.0);
}

// Item 35 also turns the Light Editor's viewer to look from where the main camera stands,
// each time it is switched: on (the camera where it is) and off (the camera back at its
// kept place).
TEST_F(SetupWindowSession, OfflineCameraTurnsTheLightEditorsViewerWithTheCamera) {
    Point3 expected[2] = {}, seen[2] = {};
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(9);
        auto* lights = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
        ASSERT_NE(lights, nullptr);
        ASSERT_NE(lights->Viewer().Tracker(), nullptr);
        auto* view3D = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_NE(view3D, nullptr);
        DravToolShelf& shelf = *view3D->ToolShelf();
        if (shelf.FindItem(35) == nullptr) shelf.AddTool(35, false);
        auto* box = dynamic_cast<qvCheckbox*>(shelf.FindItem(35));
        ASSERT_NE(box, nullptr);
        CameraX* camera = Scene().GetCamera(0);
        CameraX* viewerCamera = Scene().FindCamera("lighting_cam");
        ASSERT_NE(viewerCamera, nullptr);
        ASSERT_NE(camera->GetMode(), CameraMode::Transform);
        GetApp()->GetCameraManager()->SetCameraLocked(true);
        const auto lookingFrom = [](const CameraX& c) {
            Point3 direction;
            NormalizePoint3(direction, c.GetEye() - c.GetTarget());
            return direction * 9.0;
        };
        // Each time the viewer looked from elsewhere before.
        viewerCamera->SetEye(Point3{0.0, 0.0, -9.0});
        camera->SetEye(camera->GetTarget() + Point3{400.0, 0.0, 0.0});
        box->Check();
        ClickItem(shelf, 35);
        expected[0] = lookingFrom(*camera);
        seen[0] = viewerCamera->GetEye();
        camera->SetEye(camera->GetTarget() + Point3{0.0, 400.0, 0.0});
        viewerCamera->SetEye(Point3{0.0, 0.0, -9.0});
        box->Uncheck();
        ClickItem(shelf, 35);
        expected[1] = lookingFrom(*camera);
        seen[1] = viewerCamera->GetEye();
        GetApp()->GetCameraManager()->SetCameraLocked(false);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NEAR(seen[i].x, expected[i].x, 1e-6);
        EXPECT_NEAR(seen[i].y, expected[i].y, 1e-6);
        EXPECT_NEAR(seen[i].z, expected[i].z, 1e-6);
    }
    EXPECT_NEAR(expected[0].x, 9.0, 1e-6) << "the camera stood on the x axis of its target";
    EXPECT_NEAR(expected[1].x, 9.0, 1e-6) << "switched off, the camera is back where it was kept";
}

// The light chosen in the Light Editor's menu is the one a drag in a 3D view turns in Light
// mode (the L key); choosing another light there moves the drags to it.
TEST_F(SetupWindowSession, AViewDragTurnsTheLightChosenInTheLightEditor) {
    const int32_t kChosen[] = {2, 1};
    std::vector<std::vector<double>> turned;  // per choice: each light's change of y rotation
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(1, 0, qvEvent::kOther); });
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        // The Light Editor on a frame of its own at the right, beside 3D Preview.
        const PanelAtRightEdge placed(frame, 9);
        ASSERT_TRUE(placed.placed);
        frames.ShowPanel(1);
        setupinput::PumpAll();
        auto* lights = dynamic_cast<DravLightPanel*>(frames.GetPanel(9));
        auto* view3D = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
        ASSERT_TRUE(lights != nullptr && view3D != nullptr);
        ASSERT_TRUE(frames.IsPanelShown(9) && frames.IsPanelShown(1));
        ASSERT_GE(Scene().LightCount(), 3);
        DravSceneView* view = view3D->View(0);
        ASSERT_NE(view, nullptr);
        const auto key = [&frame](int32_t code) {
            qvEvent event;
            event.kind = qvEvent::kKeyDown;
            event.keyCode = code;
            frame.OnKeyDown(event);
        };
        // Whether the point shows the view (not a panel laid over it).
        const auto ShowsView = [&view](POINT at) {
            for (HWND hit = WindowFromPoint(at); hit != nullptr; hit = GetParent(hit))
                if (hit == view->GetNativeHandle()) return true;
            return false;
        };
        key('l');  // Light mode
        for (const int32_t chosen : kChosen) {
            QueueMenuChoice(UINT(DravLightPanel::kFirstLightValue + chosen));
            setupinput::ClickMiddleOf(lights->LightMenu());
            EXPECT_EQ(lights->SelectedIndex(), chosen);
            std::vector<double> before;
            for (int32_t i = 0; i < Scene().LightCount(); ++i)
                before.push_back(Scene().GetLight<LightX>(i)->GetLocalTransform().GetRotate().y);
            // A point of the view that no other panel covers, with room to its right.
            qvRect bounds;
            view->GetLocalBounds(bounds);
            POINT from{-1, -1};
            for (int y = 20; y < bounds.GetHeight() - 20 && from.x < 0; y += 20)
                for (int x = 20; x < bounds.GetWidth() - 100 && from.x < 0; x += 20)
                    if (ShowsView(setupinput::ScreenPoint(*view, x, y)) && ShowsView(setupinput::ScreenPoint(*view, x + 60, y)))
                        from = setupinput::ScreenPoint(*view, x, y);
            ASSERT_GE(from.x, 0) << "the 3D view is covered";
            setupinput::DragBetween(from, POINT{from.x + 60, from.y});
            std::vector<double> change;
            for (int32_t i = 0; i < Scene().LightCount(); ++i)
                change.push_back(Scene().GetLight<LightX>(i)->GetLocalTransform().GetRotate().y - before[size_t(i)]);
            turned.push_back(change);
        }
        key('c');  // back to Camera mode for the sessions after
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(turned.size(), std::size(kChosen));
    for (size_t c = 0; c < turned.size(); ++c) {
        SCOPED_TRACE(kChosen[c]);
        for (size_t i = 0; i < turned[c].size(); ++i) {
            if (int32_t(i) == kChosen[c])
                EXPECT_GT(std::abs(turned[c][i]), 1.0) << "the chosen light did not turn";
            else
                EXPECT_EQ(turned[c][i], 0.0) << "light " << i << " turned";
        }
    }
}

}  // namespace
