// Delete, Cut, Duplicate and Paste through the Set-Up Window's own keys and Edit commands,
// over letters, a shader block, a group, a parent with children and the last object of a
// track; each result is saved with the project and read back.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/DAGNode.h"
#include "text/TextBlock.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include <memory>
#include <string>

namespace {

enum class Pick { Letter, ShaderBlock, Group, GroupMembers, ParentWithChildren, LastOfTrack };
enum class Command { DeleteKey, Cut, Duplicate, Paste };

constexpr const char* kMaterialName = "Two Blocks";
constexpr int32_t kKeyDelete = 1046;

/// What the commands change, counted in the working scene.
struct Counts {
    int32_t objects = 0;
    int32_t chars = 0;   // characters of the text "Tol" (0 once its block is gone)
    int32_t tracks = 0;
    int32_t blocks = 0;  // colour blocks of the material in the editor
    bool operator==(const Counts&) const = default;
};

void PrintTo(const Counts& c, std::ostream* os) {
    *os << "{objects " << c.objects << ", chars " << c.chars << ", tracks " << c.tracks << ", blocks " << c.blocks
        << "}";
}

Counts CountScene() {
    SceneX& scene = Scene();
    Counts counts;
    counts.objects = scene.ObjectCount();
    for (int32_t i = 0; i < scene.TextBlockCount(); ++i) {
        TextBlock* block = scene.GetTextBlock(i);
        if (block != nullptr && block->EditorBlock() != nullptr) counts.chars += block->CharCount();
    }
    counts.tracks = GetApp()->GetTrackManager()->TrackCount();
    if (MaterialX* material = scene.FindMaterial<MaterialX>(kMaterialName))
        counts.blocks = material->Channel(0)->BlockCount();
    return counts;
}

int32_t UndoCount() {
    int32_t undo = 0, redo = 0;
    Scene().GetUndoState(undo, redo);
    return undo;
}

void Select(const std::initializer_list<const char*> names) {
    SceneX& scene = Scene();
    scene.ClearSelection(true);
    for (const char* name : names) {
        SceneMember* member = scene.FindMember(name);
        ASSERT_NE(member, nullptr) << name;
        scene.AddToSelection(member, true, false, false);
    }
}

// Sets the case's selection up in the running window.
void PrepareSelection(Pick pick, DravFrameWindow& frame) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    DravObjectManager& objects = *GetApp()->GetObjectManager();
    switch (pick) {
    case Pick::Letter: Select({"TextBlock.1 o"}); break;
    case Pick::ShaderBlock: {
        // A letter is selected too: the editor's block, not the letter, is what goes.
        auto* material = new MaterialX(Scene(), kMaterialName);  // the scene owns it
        material->SetAlwaysSaved(true);
        MaterialChannel* colour = material->Channel(0);
        colour->ForgetBlocks();
        for (int i = 0; i < 2; ++i) {
            ShaderBlock block;
            colour->AddBlock(&block);
        }
        DravMaterialStyle* style = GetApp()->GetMaterialManager()->AddStyleForMaterial(*material);
        frames.ShowPanel(6);
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        editor->SetMaterialStyle(style);
        ASSERT_NE(editor->Pane(0)->Entry(0), nullptr);
        editor->Pane(0)->Entry(0)->SelectEntry();
        ASSERT_EQ(editor->SelectionKind(), DravMaterialPanel::kRowSelected);
        Select({"TextBlock.1 o"});
        break;
    }
    case Pick::Group:
    case Pick::GroupMembers: {
        frames.ShowPanel(15);
        auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
        ASSERT_NE(list, nullptr);
        list->RebuildLayerList();
        Select({"TextBlock.1 T", "TextBlock.1 o"});
        list->RebuildLayerList();
        DAGNode* group = list->LayerList()->GroupSelected(nullptr);
        ASSERT_NE(group, nullptr);
        if (pick == Pick::Group) {
            Select({group->GetName()});
            objects.SelectionChanged(false);  // a picked node takes its descendants along
        } else {
            Select({"TextBlock.1 T", "TextBlock.1 o"});
        }
        break;
    }
    case Pick::ParentWithChildren:
        Select({"TextBlock.1"});
        objects.SelectionChanged(false);
        break;
    case Pick::LastOfTrack: {
        // Made as the object list's tool bar makes it, with nothing selected: on a track
        // of its own.
        Scene().ClearSelection(true);
        GetApp()->GetTrackManager()->SelectRowsOfSelectedObjects();
        Object* made = nullptr;
        ASSERT_EQ(objects.CreatePrimitive(&Scene(), true, int32_t(PrimitiveType::Cube), false, true, nullptr, nullptr,
                                          &made, "Lone Cube"),
                  0);
        ASSERT_NE(made, nullptr);
        Select({made->GetName()});
        break;
    }
    }
    (void)frame;
}

void RunCommand(Command command, DravFrameWindow& frame) {
    switch (command) {
    case Command::DeleteKey: {
        qvEvent key;
        key.kind = qvEvent::kKeyDown;
        key.keyCode = kKeyDelete;
        frame.OnKeyDown(key);
        break;
    }
    case Command::Cut: frame.PostNotify(2000, 2004, qvEvent::kOther); break;
    case Command::Duplicate: frame.PostNotify(2000, 2014, qvEvent::kOther); break;
    case Command::Paste:
        frame.PostNotify(2000, 2005, qvEvent::kOther);  // Copy
        frame.PostNotify(2000, 2006, qvEvent::kOther);
        break;
    }
}

struct Case {
    const char* name;
    Pick pick;
    Command command;
    Counts change;       // after minus before
    int32_t undoSteps;   // recorded by the command
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class EditCommandsSession : public SetupWindowSession, public ::testing::WithParamInterface<Case> {};

TEST_P(EditCommandsSession, ChangeTheSceneAsOneStepThatSurvivesTheReload) {
    const Case& c = GetParam();
    Counts before, after, reloaded;
    int32_t undoBefore = 0, undoAfter = 0;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        // OK keeps the edits: the host then stores the project.
        const std::unique_ptr<DravFrameWindow, void (*)(DravFrameWindow*)> done(
            &frame, [](DravFrameWindow* f) { f->PostNotify(0, 0, qvEvent::kOther); });
        PrepareSelection(c.pick, frame);
        before = CountScene();
        undoBefore = UndoCount();
        RunCommand(c.command, frame);
        after = CountScene();
        undoAfter = UndoCount();
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    FlattenAndReload();
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        reloaded = CountScene();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    Counts change{after.objects - before.objects, after.chars - before.chars, after.tracks - before.tracks,
                  after.blocks - before.blocks};
    EXPECT_EQ(change, c.change) << "before " << ::testing::PrintToString(before);
    EXPECT_EQ(undoAfter - undoBefore, c.undoSteps);
    EXPECT_EQ(reloaded, after) << "the project keeps what the command made";
}

// The same commands given as a person gives them (the key, the Edit menu with the mouse), the
// window left to finish each one: Edit > Undo, once for each step the command took, gives the
// scene back as it was, and Edit > Redo the scene the command made.
TEST_P(EditCommandsSession, UndoneAfterTheWindowFinishedTheCommand) {
    const Case& c = GetParam();
    Counts before, after, undone, redone;
    int32_t steps = -1;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        qvWindow& edit = *GetApp()->GetFrameManager()->BarMenu(2000);
        const auto chooseEdit = [&](UINT command) {
            ASSERT_TRUE(setupinput::ClickMenuAndChoose(edit, command));
            setupinput::PumpAll();
        };
        PrepareSelection(c.pick, frame);
        setupinput::PumpAll();
        before = CountScene();
        const int32_t undoBefore = UndoCount();
        switch (c.command) {
        case Command::DeleteKey:
            SetFocus(frame.GetNativeHandle());
            SimulateKeyStroke(VK_DELETE);
            setupinput::PumpAll();
            break;
        case Command::Cut: chooseEdit(2004); break;
        case Command::Duplicate: chooseEdit(2014); break;
        case Command::Paste:
            chooseEdit(2005);
            chooseEdit(2006);
            break;
        }
        after = CountScene();
        steps = UndoCount() - undoBefore;
        for (int32_t i = 0; i < steps; ++i) chooseEdit(2001);
        undone = CountScene();
        for (int32_t i = 0; i < steps; ++i) chooseEdit(2002);
        redone = CountScene();
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    DefaultHeadlessUIServices().RunClockOn();
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    // A block pasted over its own copy changes nothing: the window keeps no step for it.
    const bool changesNothing = c.pick == Pick::ShaderBlock && c.command == Command::Paste;
    EXPECT_EQ(steps, changesNothing ? 0 : c.undoSteps);
    EXPECT_EQ(undone, before) << "after " << ::testing::PrintToString(after);
    EXPECT_EQ(redone, after);
}

// Counts by hand from the commands' rules: a letter deleted or cut leaves its text block; a
// block deleted in the Material Editor leaves the selected letter alone; Cut never takes blocks.
const Case kCases[] = {
    {"delete a letter", Pick::Letter, Command::DeleteKey, {-1, -1, 0, 0}, 1},
    {"cut a letter", Pick::Letter, Command::Cut, {-1, -1, 0, 0}, 1},
    {"delete a shader block", Pick::ShaderBlock, Command::DeleteKey, {0, 0, 0, -1}, 1},
    {"cut a shader block", Pick::ShaderBlock, Command::Cut, {0, 0, 0, 0}, 0},
    // The new row and the settings pasted into it are a step each, as the editor records them.
    {"duplicate a shader block", Pick::ShaderBlock, Command::Duplicate, {0, 0, 0, 1}, 2},
    // A block pasted on a selected row replaces that row's block.
    {"paste a shader block", Pick::ShaderBlock, Command::Paste, {0, 0, 0, 0}, 1},
    // Grouping letters groups their whole text: the group goes with the text, its letters
    // and block, and the track it leaves empty (the track's node included).
    {"delete a group", Pick::Group, Command::DeleteKey, {-6, -3, -1, 0}, 1},
    {"cut a group", Pick::Group, Command::Cut, {-6, -3, -1, 0}, 1},
    {"delete letters inside a group", Pick::GroupMembers, Command::DeleteKey, {-2, -2, 0, 0}, 1},
    // The text object goes with its letters, its block and the track it was alone on.
    {"delete a parent with children", Pick::ParentWithChildren, Command::DeleteKey, {-5, -3, -1, 0}, 1},
    {"cut a parent with children", Pick::ParentWithChildren, Command::Cut, {-5, -3, -1, 0}, 1},
    {"delete the last object of a track", Pick::LastOfTrack, Command::DeleteKey, {-2, 0, -1, 0}, 1},
    {"cut the last object of a track", Pick::LastOfTrack, Command::Cut, {-2, 0, -1, 0}, 1},
    // A letter copied is its whole text: Duplicate and Paste put the copy on the track of
    // the selected letter, the target row, as they do a lone object's copy.
    {"duplicate a letter", Pick::Letter, Command::Duplicate, {4, 3, 0, 0}, 1},
    {"paste a letter", Pick::Letter, Command::Paste, {4, 3, 0, 0}, 1},
    {"duplicate the last object of a track", Pick::LastOfTrack, Command::Duplicate, {1, 0, 0, 0}, 1},
    {"paste the last object of a track", Pick::LastOfTrack, Command::Paste, {1, 0, 0, 0}, 1},
    // A text object copied brings its letters and a block of its own.
    {"duplicate a parent with children", Pick::ParentWithChildren, Command::Duplicate, {4, 3, 0, 0}, 1},
    {"paste a parent with children", Pick::ParentWithChildren, Command::Paste, {4, 3, 0, 0}, 1},
    // The group's copy holds a copy of the text it groups.
    {"duplicate a group", Pick::Group, Command::Duplicate, {5, 3, 0, 0}, 1},
    {"paste a group", Pick::Group, Command::Paste, {5, 3, 0, 0}, 1},
};

INSTANTIATE_TEST_SUITE_P(Table, EditCommandsSession, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             std::string name = info.param.name;
                             for (char& ch : name)
                                 if (ch == ' ') ch = '_';
                             return name;
                         });

}  // namespace
