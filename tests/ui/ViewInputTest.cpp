// A scene view driven by its tool shelf, scripted keys and the mouse: the letter keys choose
// tools and modes, Space with Ctrl and Alt calls up temporary camera tools, Alt turns Zoom
// into Zoom Out, F and f frame the shown members, the 5-pixel press zone, and the tweak
// warning on the first object drag.

#include "TimelineWorld.h"
#include "ViewTestSupport.h"

#include "ui/SetupWindowHooksImpl.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/controls/DravTextEdit.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/views/SceneViewController.h"

#include "managers/DravObjectManager.h"
#include "scene/BoundingBox.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"

#include "scene/NodeTransform.h"
#include "toolkit/qvMessageLoop.h"

#include "platform/win/Win32Windows.h"

#include <memory>
#include <string>

using namespace viewtest;

namespace {

constexpr int kW = 200;
constexpr int kH = 150;

class ViewInput : public ViewFixture {
protected:
    void SetUp() override {
        ViewFixture::SetUp();
        FrontCamera("|CamFront", true, 400.0);
        left = Cube("Left", 40, {-150, 0, 0});
        right = Cube("Right", 40, {150, 0, 0});
        MakeView("|CamFront");
    }
    void TearDown() override {
        for (int key : {VK_SPACE, VK_CONTROL, VK_MENU, VK_SHIFT}) SetKeyStateDown(key, false);
        view.reset();
        shelf.reset();
        ViewFixture::TearDown();
    }
    void MakeView(const char* camera) {
        view.reset();
        shelf = std::make_unique<DravToolShelf>(qvRect(0, 0, 600, 36), top.get(), 77, false, 0, 0, false);
        for (int32_t id : {0, 1, 3, 4, 5, 6, 8, 11, 13, 9}) shelf->AddTool(id, false);
        view = std::make_unique<DravSceneView>(qvRect(20, 40, 20 + kW, 40 + kH), top.get(), 1, camera, false);
        view->SetCameraByName(&Scene(), camera);
        view->SetToolShelf(shelf.get());
        shelf->AddSceneView(view.get());
        shelf->SetMode(0);
        shelf->SetTool(4, -1, true);
        view->UpdateToolsForCamera();
        SetKeyboardFocusTo(view.get());
    }
    // A key as a person types it: Shift and Ctrl held around the stroke when asked.
    void Type(int virtualKey, bool shift = false, bool ctrl = false) {
        if (shift) SetKeyStateDown(VK_SHIFT, true);
        if (ctrl) SetKeyStateDown(VK_CONTROL, true);
        SimulateKeyStroke(virtualKey);
        Pump();
        if (shift) SetKeyStateDown(VK_SHIFT, false);
        if (ctrl) SetKeyStateDown(VK_CONTROL, false);
    }

    ObjectP* left = nullptr;
    ObjectP* right = nullptr;
    std::unique_ptr<DravToolShelf> shelf;
    std::unique_ptr<DravSceneView> view;
};

TEST_F(ViewInput, LetterKeysChooseTheShelfsToolsAndModes) {
    struct Step {
        int key;
        bool ctrl;
        int32_t mode, tool;  // the shelf's afterwards
        ControllerMode controllerMode;
    };
    // Scale is offered in Object mode only, so O comes before S.
    const Step steps[] = {
        {'R', false, 0, 5, ControllerMode::Camera},  {'M', false, 0, 6, ControllerMode::Camera},
        {'D', false, 0, 8, ControllerMode::Camera},  {'V', false, 0, 13, ControllerMode::Camera},
        {'Z', false, 0, 9, ControllerMode::Camera},  {'T', false, 0, 4, ControllerMode::Camera},
        {'O', false, 1, 4, ControllerMode::Object},  {'S', false, 1, 11, ControllerMode::Object},
        {'L', false, 3, 11, ControllerMode::Light},  {'C', false, 0, 11, ControllerMode::Camera},
        {'D', true, 0, 11, ControllerMode::Camera},  // Ctrl+D is the parent's
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(char(s.key));
        Type(s.key, false, s.ctrl);
        EXPECT_EQ(shelf->GetMode(), s.mode);
        EXPECT_EQ(shelf->GetTool(), s.tool);
        EXPECT_EQ(view->GetTool(), s.tool) << "the view mirrors the shelf";
        EXPECT_EQ(view->GetController().GetMode(), s.controllerMode);
    }
}

TEST_F(ViewInput, FFramesEveryShownMemberAndLowerCaseFTheSelection) {
    view->SetShownMembers({left, right}, false);
    Scene().AddToSelection(left, false, false, false);
    Camera& camera = *view->GetController().GetCamera();
    Type('F', true);
    const double all = camera.GetOrthoWidth();
    EXPECT_GT(all, 300.0) << "both cubes, 340 units apart";
    Type('F');
    const double selected = camera.GetOrthoWidth();
    EXPECT_LT(selected, 100.0) << "the selected 40-unit cube";
    EXPECT_NEAR(camera.GetWorldMatrix().Translation().x, -150.0, 1.0);
}

TEST_F(ViewInput, SpaceCallsUpATemporaryCameraToolThatEndsWithThePress) {
    struct Case {
        const char* camera;
        bool ctrl, alt;
        int32_t shelfTool;
        ControllerTool controllerTool;
    };
    // The front view is fixed: it offers no turning, so Alt alone tracks and Ctrl+Alt dollies.
    const Case cases[] = {
        {"dflt_cam", false, false, 6, ControllerTool::Track}, {"dflt_cam", true, false, 8, ControllerTool::Dolly},
        {"dflt_cam", false, true, 4, ControllerTool::Tumble}, {"dflt_cam", true, true, 5, ControllerTool::Roll},
        {"|CamFront", false, true, 6, ControllerTool::Track},  {"|CamFront", true, true, 8, ControllerTool::Dolly},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.camera) + (c.ctrl ? " ctrl" : "") + (c.alt ? " alt" : ""));
        MakeView(c.camera);
        Type('O');  // Object mode, Tumble
        ASSERT_EQ(view->GetController().GetMode(), ControllerMode::Object);
        SetKeyStateDown(VK_SPACE, true);
        SetKeyStateDown(VK_CONTROL, c.ctrl);
        SetKeyStateDown(VK_MENU, c.alt);
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        SimulateMouse(MouseAction::Move, sx + 100, sy + 20);
        SimulateMouse(MouseAction::LeftDown, sx + 100, sy + 20);
        Pump();
        EXPECT_TRUE(view->IsTemporaryToolActive());
        EXPECT_EQ(view->GetTool(), c.shelfTool);
        EXPECT_EQ(view->GetController().GetMode(), ControllerMode::Camera);
        EXPECT_EQ(view->GetController().GetTool(), c.controllerTool);
        EXPECT_EQ(shelf->GetTool(), 4) << "the shelf keeps its own tool";
        SimulateMouse(MouseAction::LeftUp, sx + 100, sy + 20);
        Pump();
        for (int key : {VK_SPACE, VK_CONTROL, VK_MENU}) SetKeyStateDown(key, false);
        // The press's end gives back the mode and tool, and the view's tool is the shelf's again.
        EXPECT_FALSE(view->IsTemporaryToolActive());
        EXPECT_EQ(view->GetController().GetMode(), ControllerMode::Object);
        EXPECT_EQ(view->GetController().GetTool(), ControllerTool::Tumble);
        EXPECT_EQ(view->GetTool(), 4);
    }
}

TEST_F(ViewInput, SpaceHeldInTheIdlePassAndAltOverZoom) {
    // Space alone, found by the idle pass, tracks until it goes up.
    SetKeyStateDown(VK_SPACE, true);
    view->OnIdle();
    EXPECT_EQ(view->GetTool(), 6);
    EXPECT_EQ(view->GetController().GetTool(), ControllerTool::Track);
    SetKeyStateDown(VK_SPACE, false);
    view->OnIdle();
    EXPECT_FALSE(view->IsTemporaryToolActive());
    EXPECT_EQ(view->GetTool(), 4);
    EXPECT_EQ(view->GetController().GetTool(), ControllerTool::Tumble);
    EXPECT_EQ(shelf->CursorResource(), 762) << "the Tumble cursor again";

    // Alt turns Zoom into Zoom Out while it is held.
    Type('Z');
    SetKeyStateDown(VK_MENU, true);
    view->OnIdle();
    EXPECT_TRUE(view->IsAltZoomOut());
    EXPECT_EQ(view->GetTool(), 10);
    EXPECT_EQ(shelf->CursorResource(), 765);
    SetKeyStateDown(VK_MENU, false);
    view->OnIdle();
    EXPECT_FALSE(view->IsAltZoomOut());
    EXPECT_EQ(view->GetTool(), 9);
    EXPECT_EQ(shelf->CursorResource(), 764);
}

TEST_F(ViewInput, ADragLeavesThePressZoneOnlyBeyondFivePixelsBothWays) {
    struct Case {
        int dx, dy;
        bool moved;
    };
    const Case cases[] = {{100, 0, false}, {0, 60, false}, {5, 5, false}, {6, 6, true}, {-6, 40, true}};
    for (const Case& c : cases) {
        Drag(*view, 100, 75, 100 + c.dx, 75 + c.dy);
        EXPECT_EQ(view->HasDragMoved(), c.moved) << c.dx << "," << c.dy;
    }
}

TEST_F(ViewInput, TheFirstObjectDragWarnsOfTweaksOnceAndMovesNothing) {
    app->GetPrefs()->alertAboutTweaks = true;
    Type('O');
    Type('M');
    Scene().AddToSelection(left, false, false, false);
    const Point3 start = left->GetLocalTransform().GetTranslate();
    // The left cube covers view pixels 20..30 across; the view shows 2 units a pixel.
    Drag(*view, 25, 75, 55, 75);
    EXPECT_EQ(left->GetLocalTransform().GetTranslate().x, start.x) << "the warning ends the press";
    Drag(*view, 25, 75, 55, 75);
    EXPECT_NEAR(left->GetLocalTransform().GetTranslate().x, start.x + 60.0, 1.0) << "warned only once";
}

TEST_F(ViewInput, AltWithTheArrowsStepsTheTimelinesSegmentSelection) {
    DravTrackManager& tracks = *app->GetTrackManager();
    ASSERT_EQ(tracks.NewTrack("Steps", {}, DravTrackManager::kObjectTrack, true, false, false, false, -1, false), 0);
    AnimTrack* track = tracks.GetTrack(tracks.TrackCount() - 1);
    ASSERT_NE(track, nullptr);
    tolbtest::ReplaceSegments(Scene(), *track, "P0-29 T30-39 P40-69");
    tracks.RebuildTracks();
    DravMultiTrackControl timeline("Tracks", qvRect(0, 200, 600, 300), top.get(), 0, tracks);
    timeline.RebuildFromTracks();
    timeline.LayOut(false);
    const int32_t row = timeline.RowCount() - 1;
    tracks.SelectSegmentControl(timeline.GetRow(row)->GetSegment(0), true, false, true);
    SetKeyboardFocusTo(view.get());
    auto selected = [&] {
        std::string marks;
        for (int32_t i = 0; i < timeline.GetRow(row)->GetSegmentCount(); ++i)
            marks += timeline.GetRow(row)->GetSegment(i)->IsSelected() ? '*' : '-';
        return marks;
    };
    struct Step {
        int key;
        bool shift;
        const char* marks;
    };
    const Step steps[] = {
        {VK_RIGHT, false, "-*-"}, {VK_DOWN, false, "--*"}, {VK_RIGHT, false, "--*"},  // no segment after the last
        {VK_LEFT, false, "-*-"},  {VK_UP, true, "**-"},
    };
    for (const Step& s : steps) {
        SetKeyStateDown(VK_MENU, true);
        Type(s.key, s.shift);
        SetKeyStateDown(VK_MENU, false);
        EXPECT_EQ(selected(), s.marks) << s.key;
    }
    // Without Alt an arrow nudges the selection instead.
    Type(VK_RIGHT);
    EXPECT_EQ(selected(), "**-");
}

// A double click on a letter of a text opens the text dialog on that text; a double click
// on an object that is not text opens nothing. The dialog's script needs a running clock
// (the fixture's frozen one would never let the script's timer fire).
TEST_F(ViewInput, ADoubleClickOnATextOpensTheTextDialog) {
    app->SetSetupWindowHooks(std::make_unique<SetupWindowHooksImpl>());
    Object* text = app->GetObjectManager()->MakeTextObjects("Tol", "DejaVu Sans", 72.0);
    ASSERT_NE(text, nullptr);
    // Put the text's middle at the view's middle.
    const BoundingBox box = text->DrawnTreeBounds(DAGNode::kModePreview, false);
    ASSERT_FALSE(box.IsEmpty());
    NodeTransform& place = text->GetLocalTransform();
    place.SetTranslate(place.GetTranslate() - Point3{(box.minX + box.maxX) / 2, (box.minY + box.maxY) / 2, 0.0});
    shelf->SetMode(1);
    shelf->SetTool(13, -1, true);
    HeadlessUIServices running;
    SetUIServices(&running);
    const auto doubleClick = [&](int x, int y) {
        int sx = 0, sy = 0;
        view->GetScreenPosition(sx, sy);
        for (int press = 0; press < 2; ++press) {
            SimulateMouse(MouseAction::Move, sx + x, sy + y);
            SimulateMouse(MouseAction::LeftDown, sx + x, sy + y);
            SimulateMouse(MouseAction::LeftUp, sx + x, sy + y);
        }
        Pump();
    };
    struct Case {
        const char* name;
        int x, y;
        const char* dialogText;  // null: no dialog
    };
    const Case cases[] = {
        {"a letter of the text", kW / 2, kH / 2, "Tol"},
        {"the cube on the right", kW / 2 + 75, kH / 2, nullptr},
        {"empty space", kW / 2, 10, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string seen;
        bool opened = false;
        QueueTextDialogScript([&](DravTextDialog& dialog) {
            opened = true;
            const TextBlock* block = dialog.Editor().GetTextBlock();
            for (int32_t i = 0; block != nullptr && i < block->CharCount(); ++i) seen += char(block->chars[i]->Char);
            dialog.PostNotify(DravTextDialog::kCancelId, 0, qvEvent::kCommand);
        });
        doubleClick(c.x, c.y);
        EXPECT_EQ(opened, c.dialogText != nullptr);
        EXPECT_EQ(seen, c.dialogText != nullptr ? c.dialogText : "");
        EXPECT_FALSE(app->GetObjectManager()->IsTextDialogOpen());
        ClearTextDialogScripts();
    }
    SetUIServices(nullptr);
}

}  // namespace
