// The switches of the rows in the Object List and in the timeline's object column (shown,
// locked, soloed and ghosted, in the scene and in the drawing window) and the Object List's
// View Set buttons, clicked and double clicked as a person does: each gesture is one undo
// step, Edit > Undo gives back exactly the project OK would have saved before it, and Redo
// the one after it.
#include "SetupWindowFixture.h"
#include "SavedWorkText.h"
#include "LayerListInput.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/panels/DravAnimTimelinePanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravObjectListPanel.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/Object.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <functional>
#include <string>
#include <vector>

namespace rowswitchundo {

using savedwork::SameText;
using savedwork::SavedText;
using savedwork::WorkText;
using setupinput::ClickAt;
using setupinput::ClickMiddleOf;
using setupinput::PumpAll;
using setupinput::RowPart;
using setupinput::ScreenPoint;

constexpr int32_t kTimelinePanel = 2;
constexpr int32_t kObjectListPanel = 15;
constexpr UINT kEditMenu = 2000, kUndo = 2001, kRedo = 2002;

template <typename PanelT>
PanelT& Shown(int32_t number) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(number);
    PumpAll();
    return *dynamic_cast<PanelT*>(frames.GetPanel(number));
}

// Picks the command from the Edit menu, opened with a click as a person opens it.
void ChooseEdit(UINT command) {
    QueueMenuChoice(command);
    qvWindow& menu = *GetApp()->GetFrameManager()->BarMenu(kEditMenu);
    RECT r{};
    GetWindowRect(menu.GetNativeHandle(), &r);
    ClickAt(POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    ClearMenuScripts();
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
}

// A click, then a second press and release at the same place soon after: the window system
// makes the second press a double click.
void DoubleClickMiddleOf(qvWindow& control) {
    qvRect local;
    control.GetLocalBounds(local);
    const POINT at = ScreenPoint(control, local.GetWidth() / 2, local.GetHeight() / 2);
    ClickAt(at);
    DefaultHeadlessUIServices().AdvanceTickCount(50);
    SimulateMouse(MouseAction::LeftDown, at.x, at.y);
    PumpAll();
    SimulateMouse(MouseAction::LeftUp, at.x, at.y);
    PumpAll();
}

// The node of the fly-in letters' track (its row heads the letters' rows).
DAGNode* LettersNode() {
    DravTrackManager& tracks = *GetApp()->GetTrackManager();
    for (int32_t i = 0; i < tracks.TrackCount(); ++i)
        if (tracks.GetTrack(i)->SegmentCount() == 3) return tracks.GetTrack(i)->GetTargetObject();
    return nullptr;
}

// Undo rebuilds the rows, and the window then keeps the scene's objects in the rows' order:
// a switch clicked and undone first, so that a case compares projects in that order.
void SettleRowOrder(DravLayerList& list, DAGNode& node) {
    DravLayer* row = list.FindRowOfMember(&node);
    if (row == nullptr) return;
    ClickMiddleOf(*RowPart(*row, DravLayer::kPartVisible));
    ChooseEdit(kUndo);
}

// The switch states of every object but the one, by name.
std::string OtherStates(const DAGNode* node) {
    constexpr uint32_t kSwitches = DAGNode::kFlagVisible | DAGNode::kFlagSolo | DAGNode::kFlagSoloGhost |
                                   DAGNode::kFlagLocked | DAGNode::kFlagEditorVisible | DAGNode::kFlagEditorSolo |
                                   DAGNode::kFlagEditorSoloGhost;
    std::string states;
    for (int32_t i = 0; i < Scene().ObjectCount(); ++i) {
        const Object* object = Scene().GetObject(i);
        if (object == node) continue;
        states += std::string(object->GetName()) + " " + std::to_string(object->Flags() & kSwitches) + "\n";
    }
    return states;
}

int32_t UndoDepth() {
    int32_t undo = 0, redo = 0;
    Scene().GetUndoState(undo, redo);
    return undo;
}

// What OK would save before a gesture, after it, after Edit > Undo and after Edit > Redo,
// how many undo steps it took and the states of the other objects before and after it.
struct Undone {
    std::string before, after, undone, redone;
    std::string othersBefore, othersAfter;
    uint32_t flagsAfter = 0;  // the letters' node's
    int32_t steps = 0;
};

class RowSwitchUndo : public FlyInSession<PrivateSettingsSession> {
protected:
    // A session on the project as it was at the start: `prepare` readies the gesture's
    // control (null on failure), which a click or a double click then presses.
    Undone Press(const std::vector<uint8_t>& start, const std::function<qvWindow*(DAGNode&)>& prepare, bool twice) {
        Undone seen;
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            DAGNode* node = LettersNode();
            ASSERT_NE(node, nullptr);
            qvWindow* control = prepare(*node);
            ASSERT_NE(control, nullptr);
            seen.before = WorkText(SavedText());
            seen.othersBefore = OtherStates(node);
            const int32_t depth = UndoDepth();
            if (twice) DoubleClickMiddleOf(*control);
            else ClickMiddleOf(*control);
            seen.after = WorkText(SavedText());
            seen.othersAfter = OtherStates(node);
            seen.flagsAfter = node->Flags();
            seen.steps = UndoDepth() - depth;
            ChooseEdit(kUndo);
            seen.undone = WorkText(SavedText());
            ChooseEdit(kRedo);
            seen.redone = WorkText(SavedText());
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        EXPECT_EQ(host.DoDialog(), kHostErrNone);
        // The next case starts from the project as it was.
        EXPECT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        EXPECT_EQ(host.SequenceResetup(), kHostErrNone);
        return seen;
    }
};

void ExpectOneExactStep(const Undone& seen) {
    ASSERT_NE(seen.after, seen.before) << "the gesture changes the project";
    EXPECT_EQ(seen.steps, 1) << "one undo step";
    EXPECT_TRUE(SameText(seen.before, seen.undone)) << "Edit > Undo";
    EXPECT_TRUE(SameText(seen.after, seen.redone)) << "Edit > Redo";
}

// Each switch of the letters' row, by a click and by a double click, in the Object List and
// in the timeline's object column: the row's node alone changes.
TEST_F(RowSwitchUndo, ARowSwitchIsOneStepThatUndoAndRedoGiveBackExactly) {
    enum class Place { ObjectList, Timeline };
    struct Case {
        const char* name;
        Place place;
        int32_t part;
    };
    const Case kCases[] = {
        {"Object List: shown", Place::ObjectList, DravLayer::kPartVisible},
        {"Object List: locked", Place::ObjectList, DravLayer::kPartLock},
        {"Object List: shown in the drawing window", Place::ObjectList, DravLayer::kPartEditorVisible},
        {"Object List: solo and ghost in the drawing window", Place::ObjectList, DravLayer::kPartEditorSolo},
        {"timeline: shown", Place::Timeline, DravLayer::kPartVisible},
        {"timeline: locked", Place::Timeline, DravLayer::kPartLock},
        {"timeline: solo and ghost", Place::Timeline, DravLayer::kPartSolo},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        for (const bool twice : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (twice ? ", double click" : ", click"));
            const Undone seen = Press(
                start,
                [&c](DAGNode& node) -> qvWindow* {
                    DravLayerList& list =
                        c.place == Place::ObjectList
                            ? *Shown<DravObjectListPanel>(kObjectListPanel).LayerList()
                            : *Shown<DravAnimTimelinePanel>(kTimelinePanel).GetMultiTrackControl()->ObjectColumn();
                    SettleRowOrder(list, node);
                    DravLayer* row = list.FindRowOfMember(&node);
                    return row != nullptr ? RowPart(*row, c.part) : nullptr;
                },
                twice);
            ExpectOneExactStep(seen);
            EXPECT_EQ(seen.othersAfter, seen.othersBefore) << "the other rows keep their states";
        }
    }
}

// Two clicks on a solo and ghost switch, a second apart, are two gestures: the second takes
// a step of its own, which Undo takes back to the state the first click left.
TEST_F(RowSwitchUndo, ASecondClickOnASwitchIsAStepOfItsOwn) {
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const int32_t part : {DravLayer::kPartEditorSolo, DravLayer::kPartVisible}) {
        SCOPED_TRACE(part == DravLayer::kPartVisible ? "shown" : "solo and ghost in the drawing window");
        bool firstChanged = false;
        const Undone seen = Press(
            start,
            [&](DAGNode& node) -> qvWindow* {
                DravLayerList& list = *Shown<DravObjectListPanel>(kObjectListPanel).LayerList();
                SettleRowOrder(list, node);
                DravLayer* row = list.FindRowOfMember(&node);
                qvWindow* button = row != nullptr ? RowPart(*row, part) : nullptr;
                if (button == nullptr) return nullptr;
                const uint32_t flags = node.Flags();
                ClickMiddleOf(*button);
                firstChanged = node.Flags() != flags;
                return button;
            },
            false);
        EXPECT_TRUE(firstChanged) << "the first click";
        ExpectOneExactStep(seen);
    }
}

// A View Set stored while the letters show, the letters hidden with their row's switch, then
// the set applied with its button, by a click and by a double click: the letters show again
// in one undo step, which Undo and Redo give back exactly.
TEST_F(RowSwitchUndo, AViewSetAppliedIsOneStepThatUndoAndRedoGiveBackExactly) {
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const bool twice : {false, true}) {
        SCOPED_TRACE(twice ? "double click" : "click");
        bool hidden = false;
        const Undone seen = Press(
            start,
            [&hidden](DAGNode& node) -> qvWindow* {
                auto& panel = Shown<DravObjectListPanel>(kObjectListPanel);
                DravLayerList& list = *panel.LayerList();
                SettleRowOrder(list, node);
                DefaultHeadlessUIServices().QueueTextAnswer("Letters shown");
                ClickMiddleOf(*panel.ViewSetButton(0));
                DravLayer* row = list.FindRowOfMember(&node);
                if (panel.ViewSetAt(0) == nullptr || row == nullptr) return nullptr;
                ClickMiddleOf(*RowPart(*row, DravLayer::kPartVisible));
                hidden = !node.HasFlags(DAGNode::kFlagVisible);
                return panel.ViewSetButton(0);
            },
            twice);
        EXPECT_TRUE(hidden) << "the row's switch hid the letters";
        ExpectOneExactStep(seen);
        EXPECT_TRUE(seen.flagsAfter & DAGNode::kFlagVisible) << "the set shows the letters again";
    }
}

// A View Set stored while the letters' row is open, the row closed with its twirl, then the
// set applied: the row opens again, which is the list's view as the twirl is, and the undo
// list stays as it was.
TEST_F(RowSwitchUndo, AViewSetThatOnlyOpensRowsTakesNoStep) {
    bool closed = false, reopened = false;
    int32_t steps = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        auto& panel = Shown<DravObjectListPanel>(kObjectListPanel);
        DravLayerList& list = *panel.LayerList();
        DAGNode* node = LettersNode();
        ASSERT_NE(node, nullptr);
        DravLayer* row = list.FindRowOfMember(node);
        ASSERT_NE(row, nullptr);
        if (!row->IsExpanded()) ClickMiddleOf(*RowPart(*row, DravLayer::kPartTwirl));
        DefaultHeadlessUIServices().QueueTextAnswer("Letters open");
        ClickMiddleOf(*panel.ViewSetButton(0));
        ASSERT_NE(panel.ViewSetAt(0), nullptr);
        row = list.FindRowOfMember(node);
        ASSERT_NE(row, nullptr);
        ClickMiddleOf(*RowPart(*row, DravLayer::kPartTwirl));
        closed = !row->IsExpanded();
        const int32_t depth = UndoDepth();
        ClickMiddleOf(*panel.ViewSetButton(0));
        steps = UndoDepth() - depth;
        row = list.FindRowOfMember(node);
        reopened = row != nullptr && row->IsExpanded();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(closed) << "the twirl closed the row";
    EXPECT_TRUE(reopened) << "the set opened it again";
    EXPECT_EQ(steps, 0);
}

}  // namespace rowswitchundo
