// Edit > Undo and Redo after the Material Editor's own controls, clicked as a person clicks
// them: each gesture is one undo step, Undo gives back exactly the project OK would have
// saved before it and Redo exactly the one after it, and a click that changes nothing
// leaves the undo list alone.
#include "SetupWindowFixture.h"
#include "SavedWorkText.h"
#include "SetupWindowInput.h"
#include "LayerListInput.h"

#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/dialogs/DravTextDialog.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravMaterialStylePanel.h"
#include "ui/panels/internal/SwatchBin.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/panels/DravObjectStylePanel.h"
#include "ui/controls/DravLayer.h"
#include "ui/controls/DravLayerList.h"
#include "app/TolbraneApp.h"
#include "managers/DravFrameManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "materials/MaterialX.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/Win32Menus.h"
#include "platform/win/Win32Windows.h"
#include "platform/win/WindowInput.h"

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace materialundo {

using savedwork::SameText;
using savedwork::SavedText;
using savedwork::WorkText;
using setupinput::PressCtrl;
using setupinput::PumpAll;

void ChooseFrom(qvWindow& menu, UINT command) { setupinput::ChooseAndSettle(menu, command); }

constexpr UINT kUndo = 2001, kRedo = 2002, kMaterialEditor = 4007;

void ChooseEdit(UINT command) { ChooseFrom(*GetApp()->GetFrameManager()->BarMenu(2000), command); }

int32_t UndoDepth() {
    int32_t undo = 0, redo = 0;
    Scene().GetUndoState(undo, redo);
    return undo;
}

qvWindow* ChildWithId(qvWindow& parent, int32_t id) {
    struct Search {
        int32_t id;
        qvWindow* found;
    } search{id, nullptr};
    parent.ForEachChild(
        [](qvWindow* child, void* data) {
            auto& s = *static_cast<Search*>(data);
            if (s.found == nullptr && child != nullptr && child->GetId() == s.id) s.found = child;
        },
        &search);
    return search.found;
}

DravMaterialPanel& Editor() {
    return *dynamic_cast<DravMaterialPanel*>(GetApp()->GetFrameManager()->GetPanel(6));
}

// A control of a channel's pane: the pane's own, or with `entry` >= 0 one of that block
// row's.
qvWindow& PaneControl(int32_t channel, int32_t id, int32_t entry = -1) {
    DravMaterialPanel& editor = Editor();
    DravMaterialChannel& pane = *editor.Pane(channel);
    qvWindow* holder = pane.Contents();
    if (entry >= 0) holder = pane.Entry(entry);
    qvWindow* control = holder != nullptr ? ChildWithId(*holder, id) : nullptr;
    EXPECT_NE(control, nullptr) << "channel " << channel << " control " << id << " entry " << entry;
    return control != nullptr ? *control : static_cast<qvWindow&>(pane);
}

// Clicks the middle of the control, with Shift held when asked.
void Click(qvWindow& control, bool shift = false) {
    if (shift) SetKeyStateDown(VK_SHIFT, true);
    setupinput::ClickMiddleOf(control);
    if (shift) SetKeyStateDown(VK_SHIFT, false);
    PumpAll();
    DefaultHeadlessUIServices().RunClockOn();
}

class MaterialEditorUndo : public FlyInSession<PrivateSettingsSession> {
protected:
    // The flying text with a second text made with Ctrl+T, every letter selected, and the
    // Material Editor opened from the Panels menu.
    static void OpenEditorBesideTwoTexts() {
        setupinput::NewTextFromCtrlT("RISE");
        PressCtrl('A');
        // The window reopens with the panels it had; the menu entry shows or hides the panel.
        qvPanelChild* shown = GetApp()->GetFrameManager()->GetPanel(6);
        if (shown == nullptr || !IsWindowVisible(shown->GetNativeHandle()))
            ChooseFrom(*GetApp()->GetFrameManager()->BarMenu(4000), kMaterialEditor);
        ASSERT_TRUE(IsWindowVisible(Editor().GetNativeHandle()));
    }
};

// Each control of the editor's panes the sweep of the window found wanting, clicked once, and
// the commands of the editor's menu that show another material:
// one undo step, and Undo and Redo give back the bytes. The text blocks and the objects'
// order stay as they are (a material's Undo once laid the texts out again), a block added
// to the reflectivity channel reads back as written, and a check box's two notices make
// one step.
TEST_F(MaterialEditorUndo, EachPaneControlIsOneStepThatUndoesAndRedoesExactly) {
    struct Case {
        const char* name;
        std::function<void()> prepare;  // clicks made before the one checked
        std::function<void()> gesture;
    };
    const auto add = [](int32_t channel) { return [channel] { Click(PaneControl(channel, DravMaterialChannel::kAddButtonId)); }; };
    const Case kCases[] = {
        {"Color: the Base Color box", nullptr, [] { Click(PaneControl(0, 100)); }},
        {"Specular: the add button", nullptr, add(1)},
        {"Reflectivity: the add button", nullptr, add(4)},
        {"Reflectivity: the thumbnail of an empty stack, shift click", nullptr,
         [] { Click(PaneControl(4, DravMaterialChannel::kThumbnailId), true); }},
        {"Reflectivity: a block's on box", add(4), [] { Click(PaneControl(4, DravShaderBlock::kActiveBox, 0)); }},
        {"Specular: a block's rgb invert button", add(1), [] { Click(PaneControl(1, DravShaderBlock::kRgbInvert, 0)); }},
        {"Bump: a block's delete button", add(2), [] { Click(PaneControl(2, DravShaderBlock::kDelete, 0)); }},
        {"Color: the dropper, then a sample from the swatch", nullptr,
         [] {
             Click(PaneControl(0, 102));
             Click(Editor().Swatch());
         }},
        // The editor's menu shows another material: OK saves that one instead.
        {"the menu: Duplicate Material", nullptr, [] { ChooseFrom(Editor().CommandMenu(), 2); }},
        {"the menu: New Material", nullptr, [] { ChooseFrom(Editor().CommandMenu(), 1); }},
        {"a swatch of the Material Swatches bin double clicked",
         [] {
             ChooseFrom(Editor().CommandMenu(), 3);  // Save Material To Bin
             ChooseFrom(Editor().CommandMenu(), 1);
         },
         [] {
             GetApp()->GetFrameManager()->ShowPanel(8);  // Material Swatches
             PumpAll();
             auto* bin = dynamic_cast<DravMaterialStylePanel*>(GetApp()->GetFrameManager()->GetPanel(8));
             ASSERT_NE(bin, nullptr);
             ASSERT_GT(bin->Bin().SwatchCount(), 0);
             setupinput::DoubleClickMiddleOf(*bin->Bin().Swatch(0));
             DefaultHeadlessUIServices().RunClockOn();
         }},
    };
    const std::vector<uint8_t> start = FlattenAndReload();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string before, after, undone, redone, shownBefore, shownUndone;
        int32_t depthBefore = 0, depthAfter = 0;
        const auto shown = [] { return std::string(Editor().CurrentStyle()->GetMaterial()->GetName()); };
        QueueSetupWindowScript([&](DravFrameWindow& frame) {
            OpenEditorBesideTwoTexts();
            if (c.prepare) c.prepare();
            before = WorkText(SavedText());
            shownBefore = shown();
            depthBefore = UndoDepth();
            c.gesture();
            after = WorkText(SavedText());
            depthAfter = UndoDepth();
            ChooseEdit(kUndo);
            undone = WorkText(SavedText());
            shownUndone = shown();
            ChooseEdit(kRedo);
            redone = WorkText(SavedText());
            frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
        });
        DefaultHeadlessUIServices().RunClockOn();
        ASSERT_EQ(host.DoDialog(), kHostErrNone);
        ASSERT_TRUE(after != before) << "the click changes the material";
        EXPECT_EQ(depthAfter, depthBefore + 1) << "one undo step";
        EXPECT_TRUE(SameText(before, undone)) << "Edit > Undo";
        EXPECT_EQ(shownUndone, shownBefore) << "the editor shows the material it showed";
        EXPECT_TRUE(SameText(after, redone)) << "Edit > Redo";
        ASSERT_EQ(host.SequenceFlatten(), kHostErrNone);
        host.SetSequenceBytes(start);
        ASSERT_EQ(host.SequenceResetup(), kHostErrNone);
    }
}

// A click that only begins the dropper's pick changes nothing, and so takes no undo step;
// Escape then ends the pick with the project as it was.
TEST_F(MaterialEditorUndo, StartingTheDroppersPickTakesNoStep) {
    std::string before, picking, after;
    int32_t depthBefore = 0, depthPicking = 0, depthAfter = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        OpenEditorBesideTwoTexts();
        before = WorkText(SavedText());
        depthBefore = UndoDepth();
        Click(PaneControl(0, 102));
        picking = WorkText(SavedText());
        depthPicking = UndoDepth();
        SimulateKeyStroke(VK_ESCAPE);
        PumpAll();
        after = WorkText(SavedText());
        depthAfter = UndoDepth();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(SameText(before, picking));
    EXPECT_EQ(depthPicking, depthBefore);
    EXPECT_TRUE(SameText(before, after));
    EXPECT_EQ(depthAfter, depthBefore);
}

// The editor's material saved into the Materials bin is a swatch of the library from then
// on, which no letter wears: an edit of it changes nothing OK saves, and takes no undo step.
TEST_F(MaterialEditorUndo, AnEditOfABinSwatchNothingWearsTakesNoStep) {
    constexpr UINT kSaveMaterialToBin = 3;
    std::string before, after;
    int32_t depthBefore = 0, depthAfter = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        OpenEditorBesideTwoTexts();
        ASSERT_TRUE(setupinput::ClickMenuAndChoose(Editor().CommandMenu(), kSaveMaterialToBin));
        PumpAll();
        ASSERT_NE(Editor().CurrentStyle(), nullptr);
        ASSERT_TRUE(Editor().CurrentStyle()->IsPlaced()) << "the material stands in the bin";
        before = WorkText(SavedText());
        depthBefore = UndoDepth();
        Click(PaneControl(0, 100));  // the Base Color box
        after = WorkText(SavedText());
        depthAfter = UndoDepth();
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    EXPECT_TRUE(SameText(before, after)) << "the swatch is no part of the project";
    EXPECT_EQ(depthAfter, depthBefore) << "no undo step";
}

// Opens the Object List rows of the node's parents, outermost first.
void OpenRowsAbove(DravLayerList& rows, DAGNode& node) {
    DAGNode* parent = node.GetParent();
    if (parent == nullptr || parent->GetKind() == kKindRoot) return;
    OpenRowsAbove(rows, *parent);
    if (!parent->IsOpenHierarchy(false)) EXPECT_TRUE(setupinput::ClickRowPartInView(rows, parent, DravLayer::kPartTwirl));
    PumpAll();
}

// Picks the member by a click on its row in the Object List.
void PickInObjectList(const char* name) {
    auto* node = dynamic_cast<DAGNode*>(Scene().FindMember(name));
    ASSERT_NE(node, nullptr) << name;
    auto* panel = setupinput::ShowObjectListPanel();
    ASSERT_NE(panel, nullptr);
    OpenRowsAbove(*panel->LayerList(), *node);
    DravLayer* row = panel->LayerList()->FindRowOfMember(node);
    ASSERT_NE(row, nullptr) << name;
    qvRect local;
    row->GetLocalBounds(local);
    setupinput::ClickAt(setupinput::ScreenPoint(*row, row->NameAreaLeft() + 20, local.GetHeight() / 2));
    PumpAll();
    ASSERT_TRUE(Scene().IsInSelection(node)) << name;
}

qvMenu* MenuOf(qvWindow& panel) {
    qvMenu* found = nullptr;
    panel.ForEachChild(
        [](qvWindow* child, void* data) {
            auto*& menu = *static_cast<qvMenu**>(data);
            if (menu == nullptr) menu = dynamic_cast<qvMenu*>(child);
        },
        &found);
    return found;
}

size_t CountLines(const std::string& text, const std::string& start) {
    std::istringstream in(text);
    size_t count = 0;
    for (std::string line; std::getline(in, line);)
        if (line.find_first_not_of(' ') != std::string::npos && line.compare(line.find_first_not_of(' '), start.size(), start) == 0)
            ++count;
    return count;
}

// A letter's style saved into the Object Style Swatches bin stays the letter's own member;
// a Material Editor edit then draws the bin's swatches again, reading which materials their
// styles use. That read gives the style no material stacks it did not have: what OK saves
// holds as many stacks as before.
TEST_F(MaterialEditorUndo, AnEditBesideTheObjectStyleSwatchesGivesNoStyleNewStacks) {
    std::string before, after;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        PickInObjectList("TextBlock.1 T");
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(frames.DockedPanelNumberAt(5));  // Object Style Swatches
        PumpAll();
        auto* bin = dynamic_cast<DravObjectStylePanel*>(frames.GetPanel(5));
        ASSERT_NE(bin, nullptr);
        qvMenu* menu = MenuOf(*bin);
        ASSERT_NE(menu, nullptr);
        DefaultHeadlessUIServices().QueueTextAnswer("Kept Letter");
        ChooseFrom(*menu, DravObjectStylePanel::kSaveStyle);
        frames.ShowPanel(6);  // the Material Editor beside the bin
        PumpAll();
        before = WorkText(SavedText());
        Click(PaneControl(0, 100));  // Base Color
        after = WorkText(SavedText());
        frame.PostNotify(1, 0, qvEvent::kOther);  // Cancel
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_TRUE(after != before) << "the click changes the material";
    EXPECT_GT(CountLines(before, "begin MaterialStack "), 0u);
    EXPECT_EQ(CountLines(after, "begin MaterialStack "), CountLines(before, "begin MaterialStack "));
}

}  // namespace materialundo
