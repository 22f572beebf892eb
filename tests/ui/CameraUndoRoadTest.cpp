// Edit > Undo and Redo after the commands of a view's header strip that move or change the
// camera the view shows: Undo gives back exactly the project OK would have saved before the
// command, Redo exactly the one after it, with and without a camera track (where the command
// also stores the camera into the track's pose).
#include "SetupWindowFixture.h"
#include "SavedWorkText.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/DravSceneViewTopMenu.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace cameraundo {

using savedwork::SameText;
using savedwork::SavedText;
using setupinput::PumpAll;

DravSceneViewTopMenu* StripOfCamera(const char* name) {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    for (int32_t i = 0; panel != nullptr && i < 4; ++i)
        if (DravSceneView* view = panel->View(i); view != nullptr && view->GetTopMenu() != nullptr &&
                                                   std::string(view->GetCameraName()) == name)
            return view->GetTopMenu();
    return nullptr;
}

void ChooseEdit(UINT command) {
    setupinput::ClickMenuAndChoose(*GetApp()->GetFrameManager()->BarMenu(2000), command);
    PumpAll();
}

constexpr UINT kUndo = 2001, kRedo = 2002;
constexpr UINT kLowRight = 10516, kFitAll = 10522, kPortrait = 10507, kWildlife = 10509;

// The block of a saved text that begins on the line before `nameLine`, to its end line.
std::string BlockNamed(const std::string& text, const std::string& nameLine) {
    const size_t at = text.find("\n" + nameLine + "\n");
    if (at == std::string::npos) return {};
    const size_t begin = text.rfind('\n', at - 1) + 1;
    const size_t indent = text.find_first_not_of(' ', begin) - begin;
    const size_t end = text.find("\n" + std::string(indent, ' ') + "end ", at);
    return text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
}

// What the commands work on, as OK saves it: the main camera and the camera track. (Where
// the window puts the track's node among the objects is not theirs.)
std::string CameraWork() {
    const std::string text = SavedText();
    return BlockNamed(text, "   name \"dflt_cam\"") + BlockNamed(text, "   name \"Camera Track_AnimTrack\"");
}

class CameraUndoRoad : public FlyInSession<PrivateSettingsSession> {};

using Gesture = std::function<void(DravSceneViewTopMenu& strip)>;

Gesture FromMenu(bool lens, UINT command) {
    return [lens, command](DravSceneViewTopMenu& strip) {
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(lens ? *strip.LensMenu() : *strip.ViewMenu(), command));
    };
}

// A double click on the camera track's row, a fifth of the way along: a pose there.
void DoubleClickCameraRow(DravSceneViewTopMenu&) {
    DravMultiTrackControl* rows = setupinput::ShowTimelinePanel()->GetMultiTrackControl();
    DravTrackControl* row = nullptr;
    for (int32_t i = 0; i < rows->RowCount() && row == nullptr; ++i)
        if (rows->GetRow(i)->GetTrack() == GetApp()->GetTrackManager()->GetCameraTrack()) row = rows->GetRow(i);
    ASSERT_NE(row, nullptr);
    qvRect local;
    row->GetLocalBounds(local);
    const POINT at = setupinput::ScreenPoint(*row, local.GetWidth() / 5, local.GetHeight() / 2);
    DefaultHeadlessUIServices().AdvanceTickCount(1000);
    SimulateMouse(MouseAction::Move, at.x, at.y);
    for (int i = 0; i < 2; ++i) {
        SimulateMouse(MouseAction::LeftDown, at.x, at.y);
        PumpAll();
        SimulateMouse(MouseAction::LeftUp, at.x, at.y);
        PumpAll();
    }
}

// A command of the Main Camera's header strip, chosen from its menu, on the project of a
// flying text, with and without a camera track (where it also stores the camera into the
// track's pose under the time marker), and a pose put on the camera track: Edit > Undo gives
// back the camera and the track as OK would have saved them before, Redo as after.
TEST_F(CameraUndoRoad, UndoAndRedoGiveBackTheCameraAndItsTrack) {
    struct Case {
        const char* name;
        bool cameraTrack;
        UINT lensFirst;  // a lens command given first (0: none)
        Gesture command;
    };
    const Case kCases[] = {
        {"View > Low Right", false, 0, FromMenu(false, kLowRight)},
        {"View > Low Right, with a camera track", true, 0, FromMenu(false, kLowRight)},
        {"View > Fit All after a longer lens, with a camera track", true, kWildlife, FromMenu(false, kFitAll)},
        {"Lens > Portrait, with a camera track", true, 0, FromMenu(true, kPortrait)},
        {"a double click on the camera track's row", true, 0, DoubleClickCameraRow},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            if (c.cameraTrack) {
                auto* timeline = setupinput::ShowTimelinePanel();
                ASSERT_NE(timeline, nullptr);
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
                ASSERT_NE(GetApp()->GetTrackManager()->GetCameraTrack(), nullptr);
            }
            DravSceneViewTopMenu* strip = StripOfCamera("dflt_cam");
            ASSERT_NE(strip, nullptr);
            if (c.lensFirst != 0) ASSERT_TRUE(setupinput::ClickMenuAndChoose(*strip->LensMenu(), c.lensFirst));
            PumpAll();
            before = CameraWork();
            c.command(*strip);
            PumpAll();
            after = CameraWork();
            ChooseEdit(kUndo);
            undone = CameraWork();
            ChooseEdit(kRedo);
            redone = CameraWork();
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(after != before) << "the command changes the camera or its track";
        EXPECT_TRUE(SameText(before, undone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
        // The next case starts from the flying text again.
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// A view command on the Main Camera stores it into the camera track's pose, which holds its
// view as the pose's lines give it back. Edit > Undo of a later edit (a sphere made with
// Ctrl+P) evaluates the track again: the camera stays where the view command left it.
TEST_F(CameraUndoRoad, ACameraStoredIntoItsPoseStaysPutAtTheNextUndo) {
    std::string before, undone;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* timeline = setupinput::ShowTimelinePanel();
        ASSERT_NE(timeline, nullptr);
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
        DravSceneViewTopMenu* strip = StripOfCamera("dflt_cam");
        ASSERT_NE(strip, nullptr);
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(*strip->ViewMenu(), kLowRight));
        PumpAll();
        before = CameraWork();
        const int32_t objects = Scene().ObjectCount();
        SimulateKey(VK_CONTROL, true);
        PumpAll();
        SimulateKeyStroke('P');
        PumpAll();
        SimulateKey(VK_CONTROL, false);
        PumpAll();
        ASSERT_GT(Scene().ObjectCount(), objects) << "Ctrl+P makes a sphere";
        ChooseEdit(kUndo);
        undone = CameraWork();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(SameText(before, undone));
}

}  // namespace cameraundo

namespace cameraundo {

// The first view of the 3D Preview panel that shows `camera`.
DravSceneView* ViewOfCamera(const char* camera) {
    auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
    for (int32_t i = 0; panel != nullptr && i < 4; ++i)
        if (DravSceneView* view = panel->View(i); view != nullptr && std::string(view->GetCameraName()) == camera)
            return view;
    return nullptr;
}

// A camera's block as OK saves it, with the camera track's block; without the camera's shape,
// which a view gives it while it shows it. A view's own camera ("|CamTop") is placed by its
// aiming values alone: its node lines follow from them, written as read until a view draws it
// (which places it), so they are left out of it too.
std::string ViewCameraWork(const char* camera) {
    const std::string text = SavedText();
    const std::string block = BlockNamed(text, std::string("   name \"") + camera + "\"");
    const bool viewsOwn = camera[0] == '|';
    std::string out;
    std::istringstream lines(block);
    for (std::string line; std::getline(lines, line);) {
        const bool derived = line.find(" aspect ") != std::string::npos ||
                             (viewsOwn && (line.find(" translate ") == 2 || line.find(" rotate ") == 2));
        if (!derived) out += line + "\n";
    }
    return out + BlockNamed(text, "   name \"Camera Track_AnimTrack\"");
}

// A gesture in a scene view with a camera tool of the 3D Preview's shelf, or a command of the
// view's header strip, moves the camera that view shows, a view's own camera or the Main
// Camera with its track: one undo step (the Zoom tool's drag took one at its first step and
// another at the release), which Edit > Undo gives back exactly and Redo again.
TEST_F(CameraUndoRoad, ACameraGestureInAViewIsOneStepThatUndoAndRedoGiveBack) {
    constexpr int32_t kTrackTool = 6, kZoomTool = 9;
    enum class Hand { Drag, Click, ViewMenu };
    struct Case {
        const char* name;
        const char* camera;
        int32_t cameraType;  // its entry in a view header's camera menu
        int32_t tool;
        Hand hand;
    };
    const Case kCases[] = {
        {"Zoom tool, drag in the Top view", "|CamTop", 8, kZoomTool, Hand::Drag},
        {"Zoom tool, click in the Top view", "|CamTop", 8, kZoomTool, Hand::Click},
        {"Track tool, drag in the Top view", "|CamTop", 8, kTrackTool, Hand::Drag},
        {"Zoom tool, drag in the Main Camera's view", "dflt_cam", 1, kZoomTool, Hand::Drag},
        {"Track tool, drag in the Main Camera's view", "dflt_cam", 1, kTrackTool, Hand::Drag},
        {"View > Low Right of the User Camera 1 view", "|CamAlt1", 2, kTrackTool, Hand::ViewMenu},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone;
        int32_t steps = -1;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            auto* timeline = setupinput::ShowTimelinePanel();
            ASSERT_NE(timeline, nullptr);
            ASSERT_TRUE(setupinput::ClickMenuAndChoose(*timeline->TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack));
            auto* panel = dynamic_cast<Drav3DPanel*>(GetApp()->GetFrameManager()->GetPanel(1));
            ASSERT_NE(panel, nullptr);
            DravSceneView* view = ViewOfCamera(c.camera);
            for (int32_t i = 3; view == nullptr && i >= 0; --i) {
                // A view of another camera than the Main Camera's is given the camera by its
                // header's camera menu.
                DravSceneView* other = panel->View(i);
                if (other == nullptr || other->GetTopMenu() == nullptr || std::string(other->GetCameraName()) == "dflt_cam")
                    continue;
                DravSceneViewTopMenu* strip = other->GetTopMenu();
                ASSERT_TRUE(setupinput::ClickMenuAndChoose(*strip->CameraMenu(), UINT(c.cameraType)));
                PumpAll();
                view = ViewOfCamera(c.camera);
            }
            ASSERT_NE(view, nullptr);
            constexpr int32_t kCameraMode = 0;
            setupinput::ClickMiddleOf(*panel->ToolShelf()->FindItem(kCameraMode));
            setupinput::ClickMiddleOf(*panel->ToolShelf()->FindItem(c.tool));
            PumpAll();
            before = ViewCameraWork(c.camera);
            int32_t undoBefore = 0, redo = 0;
            Scene().GetUndoState(undoBefore, redo);
            qvRect local;
            view->GetLocalBounds(local);
            const POINT from = setupinput::ScreenPoint(*view, local.GetWidth() / 2, local.GetHeight() / 2);
            switch (c.hand) {
                case Hand::Drag:
                    setupinput::DragBetween(from, POINT{from.x + local.GetWidth() / 5, from.y + local.GetHeight() / 6});
                    break;
                case Hand::Click: setupinput::ClickAt(from); break;
                case Hand::ViewMenu:
                    ASSERT_NE(view->GetTopMenu(), nullptr);
                    ASSERT_TRUE(setupinput::ClickMenuAndChoose(*view->GetTopMenu()->ViewMenu(), kLowRight));
                    break;
            }
            PumpAll();
            int32_t undoAfter = 0;
            Scene().GetUndoState(undoAfter, redo);
            steps = undoAfter - undoBefore;
            after = ViewCameraWork(c.camera);
            ChooseEdit(kUndo);
            undone = ViewCameraWork(c.camera);
            ChooseEdit(kRedo);
            redone = ViewCameraWork(c.camera);
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_FALSE(before.empty());
        EXPECT_TRUE(after != before) << "the gesture moves the camera";
        EXPECT_EQ(steps, 1);
        EXPECT_TRUE(SameText(before, undone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

}  // namespace cameraundo
