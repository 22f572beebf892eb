// Edits given through the timeline and the Animation Controls, each as a person gives it (a
// parent chosen from a segment's parent menu, a description typed into a segment's name
// field): each is an undo step, so that Edit > Undo gives back exactly the project OK would
// have saved before it and Redo the one after it.
#include "SavedWorkText.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <functional>
#include <string>

namespace editsteps {

using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using savedwork::SameText;
using savedwork::SavedText;
using savedwork::WorkText;

constexpr UINT kUndo = 2001, kRedo = 2002;

void ChooseEdit(UINT command) { setupinput::ChooseAndSettle(*GetApp()->GetFrameManager()->BarMenu(2000), command); }

DravAnimControlPanel& Controls() {
    return *dynamic_cast<DravAnimControlPanel*>(GetApp()->GetFrameManager()->GetPanel(3));
}

/// Opens the timeline and the Animation Controls (the full set, where the parent menus are)
/// and answers the timeline row of the letters' track (its pose, transition and pose).
DravTrackControl* LetterRow() {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(2);
    frames.ShowPanel(3);
    PumpAll();
    Controls().PostNotify(2, 0, qvEvent::kOther);  // "Advanced"
    PumpAll();
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
    if (timeline == nullptr) return nullptr;
    DravMultiTrackControl& rows = *timeline->GetMultiTrackControl();
    for (int32_t r = 0; r < rows.RowCount(); ++r)
        if (rows.GetRow(r)->GetTrack()->SegmentCount() == 3) return rows.GetRow(r);
    return nullptr;
}

/// A click on the letters' segment, then the entry of that segment's parent menu (a pose's
/// or a transition's) chosen with the mouse.
void ChooseParentOf(int32_t segment, int32_t menuId, UINT entry) {
    DravTrackControl* row = LetterRow();
    ASSERT_NE(row, nullptr);
    ClickMiddleOf(*row->GetSegment(segment));
    qvWindow* menu = Controls().Control(menuId);
    ASSERT_NE(menu, nullptr);
    ASSERT_FALSE(menu->IsHidden()) << "the parent menu is in sight";
    setupinput::ChooseAndSettle(*menu, entry);
}

/// A double click on the letters' segment opens its name field; the text is typed there and
/// taken with Return.
void TypeDescriptionOf(int32_t segment, const std::string& text) {
    DravTrackControl* row = LetterRow();
    ASSERT_NE(row, nullptr);
    DravTrackSegmentControl& control = *row->GetSegment(segment);
    qvRect local;
    control.GetLocalBounds(local);
    const POINT middle = setupinput::ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2);
    setupinput::ClickAt(middle);
    SimulateMouse(MouseAction::LeftDown, middle.x, middle.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, middle.x, middle.y);
    PumpAll();
    ASSERT_TRUE(control.IsNameEditorShown()) << "the double click opens the name field";
    for (const char c : text) SimulateKeyStroke(c);
    PumpAll();
    SimulateKeyStroke(VK_RETURN);
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_FALSE(control.IsNameEditorShown());
}

/// The person's work as OK saves it, with the scene evaluated at the time marker's frame.
std::string Saved() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    tracks.GoToFrame(tracks.GetCurrentFrame(), true, false, true);
    return WorkText(SavedText());
}

using EditStepRoad = FlyInSession<PrivateSettingsSession>;

// Each edit on the flying text's letters track: the project changes, Edit > Undo gives back
// the bytes from before it and Redo the bytes from after it.
TEST_F(EditStepRoad, EachEditIsUndoneAndRedoneExactly) {
    constexpr int32_t kPoseParent = 10074, kTransitionParent = 10075;
    constexpr UINT kNoParent = 1, kFirstNode = 3;  // the sphere's node is the first after Camera
    struct Case {
        const char* name;
        std::function<void()> before;  // what the case starts from
        std::function<void()> edit;
    };
    const auto sphere = [] { setupinput::PressCtrl('P'); };  // a sphere on a track of its own
    const Case kCases[] = {
        {"the first pose's parent menu: the sphere", sphere, [] { ChooseParentOf(0, kPoseParent, kFirstNode); }},
        {"the transition's parent menu: the sphere", sphere, [] { ChooseParentOf(1, kTransitionParent, kFirstNode); }},
        {"the last pose's parent menu back to No Parent",
         [sphere] {
             sphere();
             ChooseParentOf(2, kPoseParent, kFirstNode);
         },
         [] { ChooseParentOf(2, kPoseParent, kNoParent); }},
        {"a pose's description typed", [] {}, [] { TypeDescriptionOf(0, "12"); }},
        {"a transition's description typed over another", [] { TypeDescriptionOf(1, "12"); },
         [] { TypeDescriptionOf(1, "345"); }},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            c.before();
            before = Saved();
            c.edit();
            after = Saved();
            ChooseEdit(kUndo);
            undone = Saved();
            ChooseEdit(kRedo);
            redone = Saved();
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_FALSE(SameText(before, after)) << "the edit changes the project";
        EXPECT_TRUE(SameText(before, undone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
        // The next case starts from the flying text again.
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

}  // namespace editsteps
