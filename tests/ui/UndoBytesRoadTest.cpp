// Edit > Undo and Redo after the commands that take objects away or move them between
// layers and tracks: Undo gives back exactly the project OK would have saved before the
// command, Redo exactly the one after it.
#include "SetupWindowFixture.h"
#include "SavedWorkText.h"
#include "LayerListInput.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "scene/DAGNode.h"
#include "objects/Object.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include "support/TestSupport.h"

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace undobytes {

using setupinput::PumpAll;

using savedwork::SameText;
using savedwork::SavedText;
using savedwork::WorkText;

void PressKeys(int key, bool ctrl, bool alt) {
    if (ctrl) SimulateKey(VK_CONTROL, true);
    if (alt) SimulateKey(VK_MENU, true);
    PumpAll();
    SimulateKeyStroke(key);
    PumpAll();
    if (alt) SimulateKey(VK_MENU, false);
    if (ctrl) SimulateKey(VK_CONTROL, false);
    PumpAll();
}

// Picks the command from the menu, opened with a click as a person opens it.
void ChooseFrom(qvWindow& menu, UINT command) { setupinput::ChooseAndSettle(menu, command); }

void ChooseEdit(UINT command) { ChooseFrom(*GetApp()->GetFrameManager()->BarMenu(2000), command); }

constexpr UINT kUndo = 2001, kRedo = 2002, kCut = 2004, kCopy = 2005, kPaste = 2006, kPasteOnNewLayer = 2007,
               kDelete = 2009, kClearObjects = 2010;

// Selects the objects as a person does: a click on the first one's row in the Object List
// and a shift click on each other's, the rows of the text opened with its twirl first.
void SelectOnly(const std::vector<const char*>& names) {
    auto* panel = setupinput::ShowObjectListPanel();
    ASSERT_NE(panel, nullptr);
    DravLayerList& rows = *panel->LayerList();
    Scene().ClearSelection(true);
    for (size_t i = 0; i < names.size(); ++i) {
        auto* node = dynamic_cast<DAGNode*>(Scene().FindMember(names[i]));
        ASSERT_NE(node, nullptr) << names[i];
        // Every row above it opened.
        std::vector<DAGNode*> above;
        for (DAGNode* up = node->GetParent(); up != nullptr && up->GetKind() != kKindRoot; up = up->GetParent())
            above.insert(above.begin(), up);
        for (DAGNode* up : above) {
            DravLayer* row = rows.FindRowOfMember(up);
            ASSERT_NE(row, nullptr) << up->GetName();
            if (!up->IsOpenHierarchy(false)) ASSERT_TRUE(setupinput::ClickRowPartInView(rows, up, DravLayer::kPartTwirl)) << up->GetName();
            PumpAll();
        }
        DravLayer* row = rows.FindRowOfMember(node);
        ASSERT_NE(row, nullptr) << names[i];
        qvRect local;
        row->GetLocalBounds(local);
        if (i > 0) SetKeyStateDown(VK_SHIFT, true);
        setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 20, local.GetHeight() / 2));
        if (i > 0) SetKeyStateDown(VK_SHIFT, false);
        PumpAll();
        ASSERT_TRUE(Scene().IsInSelection(node)) << names[i];
    }
}

DravAnimTimelinePanel& Timeline() {
    GetApp()->GetFrameManager()->ShowPanel(2);
    PumpAll();
    return *dynamic_cast<DravAnimTimelinePanel*>(GetApp()->GetFrameManager()->GetPanel(2));
}

// Track Commands > Move Objects To Track > New Object Track.
void MoveToNewTrack() {
    DravAnimTimelinePanel& timeline = Timeline();
    timeline.RebuildTrackCommandsMenu();
    ChooseFrom(*timeline.TrackCommandsMenu(), DravAnimTimelinePanel::kNewObjectTrack);
}

// Track Commands > Add Camera Track.
void AddCameraTrack() {
    DravAnimTimelinePanel& timeline = Timeline();
    timeline.RebuildTrackCommandsMenu();
    ChooseFrom(*timeline.TrackCommandsMenu(), DravAnimTimelinePanel::kAddCameraTrack);
}

// A second text made with Ctrl+T, typed into the text dialog.
void AddSecondText() { setupinput::NewTextFromCtrlT("RISE"); }

// The track of the name picked with a click on its row in the timeline, then the command of
// Track Commands (a question answered Yes).
void TrackCommandOn(const char* name, UINT command) {
    DravAnimTimelinePanel& timeline = Timeline();
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    const AnimTrack* track = nullptr;
    for (int32_t i = 0; i < tracks.TrackCount(); ++i)
        if (std::string(tracks.GetTrack(i)->GetName()) == name) track = tracks.GetTrack(i);
    ASSERT_NE(track, nullptr) << name;
    DravLayer* row = timeline.GetMultiTrackControl()->ObjectColumn()->FindRowOfMember(track->GetTargetObject());
    ASSERT_NE(row, nullptr) << name;
    qvRect local;
    row->GetLocalBounds(local);
    setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 20, local.GetHeight() / 2));
    PumpAll();
    timeline.RebuildTrackCommandsMenu();
    ChooseFrom(*timeline.TrackCommandsMenu(), command);
}

// The Object List's delete button, clicked.
void DeleteFromObjectList() {
    auto* panel = dynamic_cast<DravObjectListPanel*>(GetApp()->GetFrameManager()->GetPanel(15));
    ASSERT_NE(panel, nullptr);
    setupinput::ClickMiddleOf(*panel->LayerList()->ToolbarControl(DravLayerList::kDeleteId));
    PumpAll();
}

// What OK would save before the command, after it, after Edit > Undo and after Edit > Redo.
struct UndoTexts {
    std::string before, after, undone, redone;
};

UndoTexts AroundUndoAndRedo(const std::function<void()>& command) {
    UndoTexts texts;
    texts.before = WorkText(SavedText());
    command();
    texts.after = WorkText(SavedText());
    ChooseEdit(kUndo);
    texts.undone = WorkText(SavedText());
    ChooseEdit(kRedo);
    texts.redone = WorkText(SavedText());
    return texts;
}

class UndoBytesRoad : public FlyInSession<PrivateSettingsSession> {};

// Each command on the project of a flying text (and a sphere made with Ctrl+P where the case
// says so), given through the Edit menu or the timeline's Track Commands with the objects
// picked in the Object List: Edit > Undo gives back exactly what OK would have saved before
// it, and Redo what it would have saved after it.
TEST_F(UndoBytesRoad, UndoAndRedoGiveBackTheProjectExactly) {
    struct Case {
        const char* name;
        bool sphere;  // a sphere made with Ctrl+P first
        std::vector<const char*> selected;
        std::function<void()> command;
        bool redo;  // whether Redo is checked
        std::function<void()> setup = nullptr;  // what the project gets first, through the window
    };
    const auto copyThenPaste = [](UINT paste) {
        return [paste] {
            ChooseEdit(kCopy);
            ChooseEdit(paste);
        };
    };
    const Case kCases[] = {
        {"Edit > Cut of a letter", false, {"TextBlock.1 T"}, [] { ChooseEdit(kCut); }, true},
        {"Edit > Delete of a letter", false, {"TextBlock.1 o"}, [] { ChooseEdit(kDelete); }, true},
        {"Edit > Paste On New Layer of a letter", false, {"TextBlock.1 T"}, copyThenPaste(kPasteOnNewLayer), true},
        {"Edit > Clear Objects", true, {"Primitive.1"}, [] { ChooseEdit(kClearObjects); }, true},
        {"Edit > Cut of a sphere", true, {"Primitive.1"}, [] { ChooseEdit(kCut); }, true},
        {"Edit > Delete of a sphere", true, {"Primitive.1"}, [] { ChooseEdit(kDelete); }, true},
        {"Edit > Paste On New Layer of a sphere", true, {"Primitive.1"}, copyThenPaste(kPasteOnNewLayer), true},
        {"Track Commands > Move Objects To Track > New Object Track", true, {"Primitive.1"}, [] { MoveToNewTrack(); }, true},
        {"the Object List's delete button of a letter", false, {"TextBlock.1 l"}, [] { DeleteFromObjectList(); }, true},
        // The whole text: the objects come back in the order they were listed in.
        {"Edit > Cut of the text", false, {"TextBlock.1"}, [] { ChooseEdit(kCut); }, true},
        {"Ctrl+D of the text", false, {"TextBlock.1"}, [] { PressKeys('D', true, false); }, true},
        {"Edit > Paste of the text", false, {"TextBlock.1"}, copyThenPaste(kPaste), true},
        {"Edit > Paste On New Layer of the text", false, {"TextBlock.1"}, copyThenPaste(kPasteOnNewLayer), true},
        // Two texts and a camera track: the text blocks and the tracks come back in the
        // order the project listed them in.
        {"Edit > Clear Objects with a second text", false, {"TextBlock.1 T"}, [] { ChooseEdit(kClearObjects); }, true,
         [] { AddSecondText(); }},
        {"Edit > Clear Objects with a camera track", false, {"TextBlock.1 T"}, [] { ChooseEdit(kClearObjects); }, true,
         [] { AddCameraTrack(); }},
        {"Track Commands > Add Camera Track", false, {"TextBlock.1 T"}, [] { AddCameraTrack(); }, true},
        {"Track Commands > Delete Track of the camera track", false, {"TextBlock.1 T"},
         [] { TrackCommandOn("Camera Track_AnimTrack", DravAnimTimelinePanel::kDeleteTrack); }, true, [] { AddCameraTrack(); }},
        {"Track Commands > Delete Track of the letters' track", false, {"TextBlock.1 T"},
         [] { TrackCommandOn("Object Track.1_AnimTrack", DravAnimTimelinePanel::kDeleteTrack); }, true, [] { AddCameraTrack(); }},
        {"Track Commands > Duplicate Track of the letters' track", false, {"TextBlock.1 T"},
         [] { TrackCommandOn("Object Track.1_AnimTrack", DravAnimTimelinePanel::kDuplicateTrack); }, true,
         [] { AddCameraTrack(); }},
        {"Track Commands > Delete Track of the first text's track", false, {"TextBlock.1 T"},
         [] { TrackCommandOn("Object Track.1_AnimTrack", DravAnimTimelinePanel::kDeleteTrack); }, true, [] { AddSecondText(); }},
        // The camera track's own row: its track goes with it, and comes back in its place.
        {"the Object List's delete button of the camera track's row", false, {"Camera Track"},
         [] { DeleteFromObjectList(); }, true, [] { AddCameraTrack(); }},
        {"Edit > Delete of the camera track's row", false, {"Camera Track"}, [] { ChooseEdit(kDelete); }, true,
         [] { AddCameraTrack(); }},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        UndoTexts texts;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            if (c.setup) c.setup();
            if (c.sphere) PressKeys('P', true, false);
            SelectOnly(c.selected);
            texts = AroundUndoAndRedo(c.command);
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_NE(texts.after, texts.before) << "the command changes the project";
        EXPECT_TRUE(SameText(texts.before, texts.undone)) << "Edit > Undo";
        if (c.redo) EXPECT_TRUE(SameText(texts.after, texts.redone)) << "Edit > Redo";
        // The next case starts from the flying text again.
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// Camera Animations on a project without a camera track: applying a camera preset (its menu
// item, Append Preset, the camera TRY button) makes the camera track the preset goes into.
// Edit > Undo takes that track away with what the preset brought, in one step, and Redo
// brings both back.
TEST_F(UndoBytesRoad, ACameraPresetThatMakesItsTrackIsUndoneInOneStep) {
    using Panel = DravAnimTimelinePanel;
    tolbtest::TempDir documents;  // the preset library's home
    const char* kept = std::getenv("XDG_DOCUMENTS_DIR");
    const std::string keptDocuments = kept != nullptr ? kept : "";
    setenv("XDG_DOCUMENTS_DIR", documents.File("Documents").c_str(), 1);
    struct Case {
        const char* name;
        std::function<void(Panel&)> command;
    };
    const Case kCases[] = {
        {"Camera Animations > the preset", [](Panel& t) { ChooseFrom(*t.CameraAnimationsMenu(), Panel::kApplyPreset); }},
        {"Camera Animations > Append Preset > the preset",
         [](Panel& t) { ChooseFrom(*t.CameraAnimationsMenu(), Panel::kAppendPreset); }},
        {"Camera Animations > Add Camera Pose",
         [](Panel& t) { ChooseFrom(*t.CameraAnimationsMenu(), Panel::kAddPoseId); }},
        {"the camera TRY button",
         [](Panel& t) {
             for (qvWindow* child : t.Children())
                 if (child->GetId() == Panel::kCameraTryId) setupinput::ClickMiddleOf(*child);
             PumpAll();
             DefaultHeadlessUIServices().RunClockOn();
         }},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    // The preset: a new camera track saved whole; the project goes on without the track.
    size_t presets = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        AddCameraTrack();
        DefaultHeadlessUIServices().QueueTextAnswer("Orbit");
        DefaultHeadlessUIServices().QueueAlertAnswer(1);  // the entire track
        ChooseFrom(*Timeline().CameraAnimationsMenu(), Panel::kSavePreset);
        presets = Timeline().PresetNames(true).size();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(presets, 1u);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The instance the last case left live is set down before the stored project is set
        // up again (replacing its bytes alone would leave the whole instance behind).
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
        UndoTexts texts;
        bool madeTrack = false;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            Panel& timeline = Timeline();
            texts = AroundUndoAndRedo([&] {
                c.command(timeline);
                timeline.StopPlayback();
                madeTrack = GetApp()->GetTrackManager()->GetCameraTrack() != nullptr;
            });
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(madeTrack) << "the preset made a camera track";
        EXPECT_TRUE(SameText(texts.before, texts.undone)) << "Edit > Undo";
        EXPECT_TRUE(SameText(texts.after, texts.redone)) << "Edit > Redo";
    }
    if (kept != nullptr)
        setenv("XDG_DOCUMENTS_DIR", keptDocuments.c_str(), 1);
    else
        unsetenv("XDG_DOCUMENTS_DIR");
}

// A click on the text's row shows its materials in the docks; showing them must not give
// the text's letters material stacks they did not have, which OK would then save.
TEST_F(UndoBytesRoad, PickingATextLeavesTheProjectAlone) {
    std::string before, after;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        before = WorkText(SavedText());
        SelectOnly({"TextBlock.1"});
        after = WorkText(SavedText());
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(SameText(before, after));
}

// The twirls of the Object List show and hide rows: a click on one, closing or opening the
// rows under a track or a text, changes nothing OK would save.
TEST_F(UndoBytesRoad, TwirlsInTheObjectListLeaveTheProjectAlone) {
    const char* const kRows[] = {"TextBlock.1", "Object Track.1"};
    std::vector<std::string> changed;
    std::string before;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto* panel = setupinput::ShowObjectListPanel();
        ASSERT_NE(panel, nullptr);
        before = WorkText(SavedText());
        for (const char* name : kRows) {
            auto* node = dynamic_cast<DAGNode*>(Scene().FindMember(name));
            ASSERT_NE(node, nullptr) << name;
            for (int click = 0; click < 2; ++click) {  // closed and opened again, or the other way
                const bool open = node->IsOpenHierarchy(false);
                ASSERT_TRUE(setupinput::ClickRowPartInView(*panel->LayerList(), node, DravLayer::kPartTwirl)) << name;
                PumpAll();
                panel->OnIdle();  // the message loop's idle pass, where the list answers the twirl
                EXPECT_NE(node->IsOpenHierarchy(false), open) << name << ": the twirl turned";
                if (!SameText(before, WorkText(SavedText()))) changed.push_back(std::string(name) + (open ? " closed" : " opened"));
            }
        }
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_FALSE(before.empty());
    EXPECT_TRUE(changed.empty()) << changed.front();
}

}  // namespace undobytes
