// The undo list as a person sees it in the Set-Up Window: a command that ends changing
// nothing leaves the undo and redo lists as they were, and one that changes the project takes
// one step that Edit > Undo gives back.
#include "SavedWorkText.h"
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"
#include "TimelineWorld.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/DravSceneView.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimGlobals.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvTimeline.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "support/SceneTextStream.h"
#include "support/TestSupport.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <cstdlib>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

struct UndoState {
    int32_t undo = 0, redo = 0;
    bool operator==(const UndoState& other) const { return undo == other.undo && redo == other.redo; }
};

UndoState UndoStateNow() {
    UndoState state;
    Scene().GetUndoState(state.undo, state.redo);
    return state;
}

using setupinput::PressCtrl;

// Selects the row of the first object track (the text's), as a click on it does: the row, or
// -1 (a failure) where there is none.
int32_t SelectFirstObjectTrackRow() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    int32_t row = -1;
    for (int32_t i = 0; i < tracks.TrackCount() && row < 0; ++i)
        if (tracks.GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) row = i;
    EXPECT_GE(row, 0) << "an object track";
    if (row >= 0) tracks.SelectTrackRow(tracks.TrackControlAt(row), false, false);
    return row;
}

// A command of a menu of the bar (1000 File, 2000 Edit), picked with the mouse.
void ChooseFromBar(int32_t menu, UINT command) {
    qvWindow& edit = *GetApp()->GetFrameManager()->BarMenu(menu);
    RECT r{};
    GetWindowRect(edit.GetNativeHandle(), &r);
    QueueMenuChoice(command);
    setupinput::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ClearMenuScripts();
    PumpAll();
    // The click froze the clock; the text dialog's script starts on a timer.
    DefaultHeadlessUIServices().RunClockOn();
}

void ChooseEdit(UINT command) { ChooseFromBar(2000, command); }

constexpr UINT kEditUndo = 2001, kEditRedo = 2002;

using setupinput::NewTextFromCtrlT;

class UndoListSession : public FlyInSession<PrivateSettingsSession> {};

// A step undone waits on the redo list; a new text cancelled in its dialog must leave it
// there (and take no step of its own), while a new text accepted takes one step.
TEST_F(UndoListSession, ANewTextCancelledLeavesTheUndoAndRedoListsAlone) {
    struct Case {
        const char* name;
        bool accept;
        UndoState expected;  // after the second text, from one step undone and waiting
        bool secondStands;   // the second text is in the scene afterwards
    };
    const Case kCases[] = {{"cancelled", false, {0, 1}, false}, {"accepted", true, {1, 0}, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UndoState afterFirst, afterUndo, afterSecond;
        int32_t textsAtFirst = -1, textsWithOne = -1, textsAfterSecond = -1, textsAfterRedo = -1;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            textsAtFirst = Scene().TextBlockCount();
            NewTextFromCtrlT("RISE", true);
            textsWithOne = Scene().TextBlockCount();
            afterFirst = UndoStateNow();
            ChooseEdit(kEditUndo);
            afterUndo = UndoStateNow();
            NewTextFromCtrlT("GONE", c.accept);
            afterSecond = UndoStateNow();
            textsAfterSecond = Scene().TextBlockCount();
            if (!c.accept) {
                // The step still waiting brings the first new text back.
                ChooseEdit(kEditRedo);
                textsAfterRedo = Scene().TextBlockCount();
            }
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_EQ(afterFirst.undo, 1) << "the first new text takes one step";
        EXPECT_TRUE((afterUndo == UndoState{0, 1}));
        EXPECT_EQ(afterSecond.undo, c.expected.undo);
        EXPECT_EQ(afterSecond.redo, c.expected.redo);
        EXPECT_GT(textsWithOne, textsAtFirst);
        EXPECT_EQ(textsAfterSecond, c.secondStands ? textsWithOne : textsAtFirst);
        if (!c.accept) EXPECT_EQ(textsAfterRedo, textsWithOne) << "Redo brings the first new text back";
    }
}

}  // namespace

namespace {

// File > New Scene and Edit > Clear Scene (answered Yes) start a new project in place of the
// old one; OK then keeps the new project as any other, and the window opens on it again.
TEST_F(UndoListSession, OKAfterANewProjectKeepsIt) {
    struct Case {
        const char* name;
        int32_t menu;
        UINT command;
    };
    const Case kCases[] = {{"File > New Scene", 1000, 1001}, {"Edit > Clear Scene", 2000, 2011}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string saved, reopened;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            ChooseFromBar(c.menu, c.command);
            saved = std::to_string(Scene().ObjectCount());
            frame.PostNotify(0, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        EXPECT_EQ(host.DoDialog(), kHostErrNone);
        FlattenAndReload();
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            reopened = std::to_string(Scene().ObjectCount());
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        EXPECT_EQ(host.DoDialog(), kHostErrNone);
        EXPECT_EQ(reopened, saved) << "the window opens on the new project";
    }
}

}  // namespace

namespace {

// The switches of an Object List row (shown, locked, shown in the drawing window) are the
// person's edits: each click takes one undo step that Edit > Undo gives back and Redo again.
TEST_F(UndoListSession, ARowSwitchIsOneUndoStep) {
    struct Case {
        const char* name;
        int32_t part;
        uint32_t flag;
    };
    const Case kCases[] = {{"shown", DravLayer::kPartVisible, DAGNode::kFlagVisible},
                           {"locked", DravLayer::kPartLock, DAGNode::kFlagLocked},
                           {"shown in the drawing window", DravLayer::kPartEditorVisible, DAGNode::kFlagEditorVisible}};
    struct Seen {
        bool clicked = false, before = false, after = false, undone = false, redone = false;
        int32_t steps = -1;
    };
    std::vector<Seen> seen(std::size(kCases));
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = setupinput::ShowObjectListPanel();
        ASSERT_NE(panel, nullptr);
        for (size_t i = 0; i < std::size(kCases); ++i) {
            const Case& c = kCases[i];
            Seen& s = seen[i];
            panel->Refresh(2);
            PumpAll();
            // The first row whose switch a click at its centre reaches.
            DravLayerList& list = *panel->LayerList();
            DAGNode* node = nullptr;
            qvWindow* button = nullptr;
            for (int32_t r = 0; r < list.VisibleRowCount() && button == nullptr; ++r) {
                DravLayer* row = list.VisibleRowAt(r);
                if (row == nullptr || row->GetMember() == nullptr) continue;
                std::pair<int32_t, qvWindow*> wanted{c.part, nullptr};
                row->ForEachChild(
                    [](qvWindow* child, void* data) {
                        auto& found = *static_cast<std::pair<int32_t, qvWindow*>*>(data);
                        if (found.second == nullptr && child->GetId() % 16 == found.first) found.second = child;
                    },
                    &wanted);
                if (wanted.second == nullptr) continue;
                RECT box{};
                GetWindowRect(wanted.second->GetNativeHandle(), &box);
                if (WindowFromPoint(POINT{(box.left + box.right) / 2, (box.top + box.bottom) / 2}) !=
                    wanted.second->GetNativeHandle())
                    continue;
                node = row->GetMember();
                button = wanted.second;
            }
            if (button == nullptr) continue;
            s.before = node->HasFlags(c.flag);
            const UndoState start = UndoStateNow();
            RECT r{};
            GetWindowRect(button->GetNativeHandle(), &r);
            setupinput::ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
            DefaultHeadlessUIServices().RunClockOn();
            s.clicked = true;
            s.after = node->HasFlags(c.flag);
            s.steps = UndoStateNow().undo - start.undo;
            ChooseEdit(kEditUndo);
            s.undone = node->HasFlags(c.flag);
            ChooseEdit(kEditRedo);
            s.redone = node->HasFlags(c.flag);
            ChooseEdit(kEditUndo);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    for (size_t i = 0; i < std::size(kCases); ++i) {
        SCOPED_TRACE(kCases[i].name);
        const Seen& s = seen[i];
        ASSERT_TRUE(s.clicked) << "the row shows the switch";
        EXPECT_NE(s.after, s.before) << "the click turns the switch";
        EXPECT_EQ(s.steps, 1);
        EXPECT_EQ(s.undone, s.before) << "Edit > Undo gives the switch back";
        EXPECT_EQ(s.redone, s.after) << "Edit > Redo turns it again";
    }
}

}  // namespace

namespace {

// Every member of the scene as the project writes it.
std::string SceneBytes() {
    SceneX& scene = Scene();
    const bool all = scene.WriteAll();
    scene.SetWriteAll(true);
    const std::string text = tolbtest::WriteText(scene);
    scene.SetWriteAll(all);
    return text;
}

// The scene's texts as the project writes them, with the fonts their letters take.
std::string TextBlockBytes() {
    std::string text;
    for (int32_t i = 0; i < Scene().TextBlockCount(); ++i)
        if (SceneMember* block = Scene().MemberAt(kKindTextBlock, i)) text += tolbtest::WriteText(*block);
    return text;
}

using savedwork::SameText;

// The command of a menu's entry whose own text starts with `text` (0 when it offers none).
UINT CommandOf(qvMenu& menu, const std::string& text) {
    HMENU popup = menu.BuildPopupMenu(menu.GetSelectedValue(), true, false);
    UINT found = 0;
    std::vector<HMENU> open{popup};
    while (!open.empty() && found == 0) {
        HMENU at = open.back();
        open.pop_back();
        for (int i = 0; at != nullptr && i < GetMenuItemCount(at) && found == 0; ++i) {
            if (HMENU sub = GetSubMenu(at, i)) {
                open.push_back(sub);
                continue;
            }
            char entry[256] = {};
            GetMenuStringA(at, UINT(i), entry, sizeof entry, MF_BYPOSITION);
            if (std::string(entry).rfind(text, 0) == 0) found = GetMenuItemID(at, i);
        }
    }
    if (popup != nullptr) DestroyMenu(popup);
    return found;
}

// The scene's timing: its frames, work area and how the timeline counts.
AnimGlobals& SceneTiming() { return *static_cast<AnimGlobals*>(Scene().GetAnimGlobals()); }

// Picks an entry of the timeline's Track Commands menu with the mouse.
void ChooseTrackCommand(UINT command) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(frames.GetPanel(2));
    ASSERT_NE(timeline, nullptr);
    qvMenu* menu = timeline->TrackCommandsMenu();
    ASSERT_NE(menu, nullptr);
    ASSERT_TRUE(setupinput::ClickMenuAndChoose(*menu, command));
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
}

// A command that ends changing nothing (a paste with nothing to paste, a zoom that shows what
// is shown) leaves the undo list as it was: the next Edit >
// Undo takes back the change before it, and is never a step that does nothing.
TEST_F(UndoListSession, ACommandThatChangesNothingLeavesTheUndoListAlone) {
    struct Case {
        const char* name;
        std::function<void()> give;  // given once to set the stage, then once more
        std::function<void()> prepare = [] {};  // what stands before the command, as the person left it
    };
    const auto zoomToSelection = [] {
        auto* timeline = dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
        ASSERT_NE(timeline, nullptr);
        std::pair<int32_t, qvWindow*> button{DravAnimTimelinePanel::kZoomToSelectionId, nullptr};
        timeline->GetMultiTrackControl()->ForEachChild(
            [](qvWindow* child, void* data) {
                auto& wanted = *static_cast<std::pair<int32_t, qvWindow*>*>(data);
                if (child->GetId() == wanted.first) wanted.second = child;
            },
            &button);
        ASSERT_NE(button.second, nullptr);
        setupinput::ClickMiddleOf(*button.second);
    };
    // The text's track row selected, its poses in step: Reset Track has nothing to do.
    const auto selectTextTrack = [] {
        ASSERT_GE(SelectFirstObjectTrackRow(), 0);
        PumpAll();
    };
    const auto shiftAltRight = [] {
        SimulateKey(VK_SHIFT, true);
        SimulateKey(VK_MENU, true);
        PumpAll();
        SimulateKeyStroke(VK_RIGHT);
        PumpAll();
        SimulateKey(VK_MENU, false);
        SimulateKey(VK_SHIFT, false);
        PumpAll();
    };
    // The commands below take a step of the whole scene, letters and their outlines with it,
    // before they find nothing to do.
    const Case kCases[] = {
        {"Edit > Paste with nothing to paste", [] { ChooseEdit(2006); }},
        {"the timeline's zoom to selection", zoomToSelection},
        {"Edit > Paste On New Layer with nothing to paste", [] { ChooseEdit(2007); }},
        {"Ctrl+D with nothing selected", [] { PressCtrl('D'); }},
        {"Shift+Alt+Right with no pose selected", shiftAltRight},
        {"Track Commands > Reset Track of a track in step",
         [] { ChooseTrackCommand(DravAnimTimelinePanel::kResetTrack); }, selectTextTrack},
        {"Import Illustrator File..., cancelled", [] { ChooseFromBar(3000, 3009); }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after;
        UndoState withTrack, afterCommand, afterUndo;
        bool trackAfterUndo = true;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DravFrameManager& frames = *GetApp()->GetFrameManager();
            frames.ShowPanel(2);  // the timeline
            PumpAll();
            Scene().ClearSelection(true);
            GetApp()->GetTrackManager()->SelectAllSegments(-1, false);
            c.prepare();
            c.give();
            // A change first: one step that Edit > Undo must reach.
            ChooseTrackCommand(DravAnimTimelinePanel::kAddCameraTrack);
            ASSERT_NE(GetApp()->GetTrackManager()->GetCameraTrack(), nullptr);
            Scene().ClearSelection(true);
            GetApp()->GetTrackManager()->SelectAllSegments(-1, false);
            c.prepare();
            PumpAll();
            withTrack = UndoStateNow();
            before = SceneBytes();
            c.give();
            after = SceneBytes();
            afterCommand = UndoStateNow();
            ChooseEdit(kEditUndo);
            afterUndo = UndoStateNow();
            trackAfterUndo = GetApp()->GetTrackManager()->GetCameraTrack() != nullptr;
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(SameText(before, after)) << "the command changes nothing here";
        EXPECT_EQ(afterCommand.undo, withTrack.undo) << "and takes no undo step";
        EXPECT_FALSE(trackAfterUndo) << "Edit > Undo takes back the camera track added before";
        EXPECT_EQ(afterUndo.undo, withTrack.undo - 1);
    }
}

// A drag in the Object List's preview turns the preview's own camera, which the project keeps
// only for the window: it takes no undo step, and the next Edit > Undo takes back the change
// before it.
TEST_F(UndoListSession, TurningTheObjectListsPreviewTakesNoStep) {
    UndoState withTrack, afterDrag;
    std::string cameraBefore, cameraAfter;
    bool trackAfterUndo = true;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(2);  // the timeline
        PumpAll();
        ChooseTrackCommand(DravAnimTimelinePanel::kAddCameraTrack);
        ASSERT_NE(GetApp()->GetTrackManager()->GetCameraTrack(), nullptr);
        auto* panel = setupinput::ShowObjectListPanel();
        ASSERT_NE(panel, nullptr);
        withTrack = UndoStateNow();
        Camera* camera = Scene().FindCamera<Camera>("|ObjectPreviewCam");
        ASSERT_NE(camera, nullptr);
        cameraBefore = tolbtest::WriteText(*camera);
        qvRect local;
        panel->Preview()->GetLocalBounds(local);
        const int x = local.GetWidth() / 2, y = local.GetHeight() / 2;
        setupinput::DragBetween(setupinput::ScreenPoint(*panel->Preview(), x, y),
                                setupinput::ScreenPoint(*panel->Preview(), x + 40, y + 20));
        DefaultHeadlessUIServices().RunClockOn();
        cameraAfter = tolbtest::WriteText(*camera);
        afterDrag = UndoStateNow();
        ChooseEdit(kEditUndo);
        trackAfterUndo = GetApp()->GetTrackManager()->GetCameraTrack() != nullptr;
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_NE(cameraAfter, cameraBefore) << "the drag turned the preview";
    EXPECT_EQ(afterDrag.undo, withTrack.undo) << "and took no undo step";
    EXPECT_FALSE(trackAfterUndo) << "Edit > Undo takes back the camera track added before";
}

// An animation preset chosen from the Object Animations menu with the mouse replaces the
// track's segments: the step it took stays once the window has finished the command (its
// playback included), and Edit > Undo gives the segments back, Redo the preset's.
TEST_F(UndoListSession, APresetAppliedFromItsMenuIsUndone) {
    tolbtest::TempDir documents;
    const char* kept = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string keptDocuments = kept != nullptr ? kept : "";
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    std::string before, after, undone, redone;
    std::pair<int32_t, int32_t> workBefore, workAfter, workUndone;
    UndoState beforeState, afterState;
    bool chosen = false;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* timeline = setupinput::ShowTimelinePanel();
        ASSERT_NE(timeline, nullptr);
        DravTrackManager& tracks = *GetApp()->GetTrackManager();
        const int32_t row = SelectFirstObjectTrackRow();
        ASSERT_GE(row, 0);
        HeadlessUIServices& ui = DefaultHeadlessUIServices();
        const auto choose = [&](int32_t value) {
            timeline->PostNotify(DravAnimTimelinePanel::kObjectAnimationsId, value, qvEvent::kOther);
        };
        ui.QueueTextAnswer("Moves");
        choose(DravAnimTimelinePanel::kSaveIntoCategory);
        ui.QueueTextAnswer("Kept");
        choose(DravAnimTimelinePanel::kSaveIntoCategory + 1);
        // The track is given other segments, which the preset then replaces.
        tolbtest::ReplaceSegments(Scene(), *tracks.GetTrack(row), "P0-9 T10-19 P20-29");
        tracks.RebuildTracks();
        timeline->RebuildTrackRows();
        tracks.SelectTrackRow(tracks.TrackControlAt(row), false, false);
        PumpAll();
        before = tolbtest::DescribeSegments(*tracks.GetTrack(row));
        const auto workArea = [&] {
            const AnimGlobals& timing = SceneTiming();
            return std::make_pair(timing.GetWorkFrameStart(), timing.GetWorkFrameEnd());
        };
        workBefore = workArea();
        beforeState = UndoStateNow();
        timeline->RebuildPresetMenus();
        qvMenu& menu = *timeline->ObjectAnimationsMenu();
        UINT command = CommandOf(menu, "Kept");
        if (command == 0) command = CommandOf(menu, "Moves/Kept");

        chosen = command != 0 && setupinput::ClickMenuAndChoose(menu, command);
        PumpAll();
        DefaultHeadlessUIServices().RunClockOn();
        PumpAll();
        timeline->StopPlayback();
        PumpAll();
        after = tolbtest::DescribeSegments(*tracks.GetTrack(row));
        workAfter = workArea();
        afterState = UndoStateNow();
        ChooseEdit(kEditUndo);
        undone = tolbtest::DescribeSegments(*tracks.GetTrack(row));
        workUndone = workArea();
        ChooseEdit(kEditRedo);
        redone = tolbtest::DescribeSegments(*tracks.GetTrack(row));
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    if (keptDocuments.empty())
        unsetenv("XDG_DOCUMENTS_DIR");
    else
        setenv("XDG_DOCUMENTS_DIR", keptDocuments.c_str(), 1);
    ASSERT_TRUE(chosen) << "the menu offers the preset";
    ASSERT_NE(after, before) << "the preset replaces the segments";
    EXPECT_EQ(afterState.undo, beforeState.undo + 1);
    EXPECT_EQ(undone, before) << "Edit > Undo";
    EXPECT_EQ(redone, after) << "Edit > Redo";
    EXPECT_NE(workAfter, workBefore) << "the preset sets the work area to its segments";
    EXPECT_EQ(workUndone, workBefore) << "Edit > Undo gives the work area back with the segments";
}

// The timeline's timing settings, changed with the timeline's own controls, are one step
// each: Edit > Undo gives back the timing's bytes from before, Edit > Redo those after.
TEST_F(UndoListSession, TheTimelinesTimingSettingsAreOneUndoStepEach) {
    struct Case {
        const char* name;
        void (*give)(DravAnimTimelinePanel& timeline);
    };
    const Case kCases[] = {
        {"the timebase menu's other entry",
         [](DravAnimTimelinePanel& timeline) {
             qvMenu& menu = *timeline.TimebaseMenu();
             const bool frames = SceneTiming().GetDisplayAsFrames();
             const UINT command = CommandOf(menu, frames ? "Show Time Code" : "Show Frames");
             ASSERT_NE(command, 0u);
             ASSERT_TRUE(setupinput::ClickMenuAndChoose(menu, command));
             PumpAll();
         }},
        {"the work area's end dragged on the ruler",
         [](DravAnimTimelinePanel& timeline) {
             qvTimeline& ruler = *timeline.GetMultiTrackControl()->Ruler();
             const int32_t end = ruler.GetWorkEnd();
             ASSERT_GT(std::abs(end - ruler.GetCurrentFrame()), 20) << "the current frame stands clear of the handle";
             const int32_t left = ruler.RulerArea().left;
             setupinput::DragBetween(setupinput::ScreenPoint(ruler, left + ruler.FrameToPixel(end) - 2, 5),
                                     setupinput::ScreenPoint(ruler, left + ruler.FrameToPixel(end + 40) - 2, 5));
             PumpAll();
         }},
        // A first frame past the work area's end: the work area moves into the new range.
        {"a first frame typed into Start",
         [](DravAnimTimelinePanel& timeline) {
             ASSERT_LT(SceneTiming().GetWorkFrameEnd(), 40) << "the work area ends before the typed start";
             setupinput::ClickMiddleOf(*timeline.StartField());
             for (const int key : {int('4'), int('0'), int(VK_RETURN)}) SimulateKeyStroke(key);
             PumpAll();
             EXPECT_EQ(SceneTiming().GetFrameStart(), 40);
             EXPECT_GE(SceneTiming().GetWorkFrameEnd(), SceneTiming().GetWorkFrameStart()) << "the work area is a range";
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone;
        UndoState beforeState, afterState;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            auto* timeline = setupinput::ShowTimelinePanel();
            ASSERT_NE(timeline, nullptr);
            timeline->GoToFrame(150, true);
            PumpAll();
            AnimGlobals& timing = SceneTiming();
            before = tolbtest::WriteText(timing);
            beforeState = UndoStateNow();
            c.give(*timeline);
            after = tolbtest::WriteText(timing);
            afterState = UndoStateNow();
            ChooseEdit(kEditUndo);
            undone = tolbtest::WriteText(SceneTiming());
            ChooseEdit(kEditRedo);
            redone = tolbtest::WriteText(SceneTiming());
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_NE(after, before) << "the control changes the timing";
        EXPECT_EQ(afterState.undo, beforeState.undo + 1);
        EXPECT_TRUE(SameText(before, undone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
    }
}

// A new object from the Objects menu is one step: Edit > Undo gives back the texts exactly as
// they stood (the font each attribute names among them) and Redo exactly the scene with the
// object.
TEST_F(UndoListSession, UndoAndRedoOfANewPrimitiveGiveBackTheTextsAndTheSceneExactly) {
    for (const char* primitive : {"Sphere", "Plane (Floor)", "Cube"}) {
        SCOPED_TRACE(primitive);
        std::string textsBefore, after, textsUndone, redone;
        bool chosen = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            qvMenu& objects = *static_cast<qvMenu*>(GetApp()->GetFrameManager()->BarMenu(3000));
            const UINT command = CommandOf(objects, primitive);
            chosen = command != 0;
            if (chosen) {
                textsBefore = TextBlockBytes();
                ChooseFromBar(3000, command);
                after = SceneBytes();
                ChooseEdit(kEditUndo);
                textsUndone = TextBlockBytes();
                ChooseEdit(kEditRedo);
                redone = SceneBytes();
            }
            frame.PostNotify(1, 0, qvEvent::kOther);
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(chosen) << "the Objects menu offers it";
        ASSERT_FALSE(textsBefore.empty());
        EXPECT_TRUE(SameText(textsBefore, textsUndone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
    }
}

}  // namespace
