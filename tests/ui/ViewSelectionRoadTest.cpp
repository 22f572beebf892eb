// Selecting in the 3D Preview's views of the Set-Up Window as a person does it: the boxes a
// selection draws (the selected member's and, in their own colour, its children's), the
// marquee with Alt, a click on a letter, and keys typed in a view while the Material
// Editor still shows a selected shader block.
#include "SetupWindowFixture.h"
#include "SetupWindowInput.h"

#include "ui/controls/DravLayer.h"
#include "ui/controls/DravMaterialChannel.h"
#include "ui/controls/DravShaderBlock.h"
#include "ui/controls/DravLayerList.h"
#include "ui/controls/DravToolShelf.h"
#include "ui/panels/Drav3DPanel.h"
#include "ui/panels/DravFrameWindow.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/views/DravMultiSceneView.h"
#include "ui/views/DravSceneView.h"
#include "ui/views/SceneViewController.h"
#include "managers/DravFrameManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "materials/MaterialChannel.h"
#include "materials/MaterialX.h"
#include "materials/ShaderBlock.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "render/ViewRenderState.h"
#include "scene/BoundingBox.h"
#include "scene/Camera.h"
#include "scene/NodeTransform.h"
#include "text/TextBlock.h"
#include "foundation/GrowArray.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvPictureFrame.h"

#include "platform/UIServices.h"
#include "platform/win/WindowPresentation.h"
#include "platform/win/WindowInput.h"

#include "support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

using setupinput::PumpAll;

/// The 3D Preview, brought to the front, with one view of the front camera, 240 x 180 pixels, looking straight at
/// the box from 2000 units away with six times its width in sight; Object mode.
DravSceneView* OneFrontViewOf(const BoundingBox& box) {
    DravFrameManager& frames = *GetApp()->GetFrameManager();
    frames.ShowPanel(1);  // in front of the panels that share its frame
    auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
    if (panel == nullptr) return nullptr;
    panel->PostNotify(Drav3DPanel::kViewCountMenuId, 1, qvEvent::kOther);
    panel->SetViewCamera(0, "|CamFront", false);
    DravSceneView* view = panel->View(0);
    if (view == nullptr) return nullptr;
    panel->MultiView()->SetFrame(qvRect(0, 41, 240, 41 + 27 + 180));
    panel->MultiView()->Relayout();
    Camera* camera = Scene().FindCamera<Camera>("|CamFront");
    if (camera == nullptr) return nullptr;
    setupinput::LookStraightAt(*camera, box, 3.0);
    view->SetCameraByName(&Scene(), "|CamFront");
    view->GetController().SetMode(ControllerMode::Object);
    view->GetController().SetTool(ControllerTool::Track);
    return view;
}

/// The letter of the project's text "Tol" with that character.
Object* Letter(char c) { return dynamic_cast<Object*>(Scene().FindMember((std::string("TextBlock.1 ") + c).c_str())); }

Object* TextObjectOf(Object& letter) {
    TextBlock* block = nullptr;
    if (!TextBlock::IsTextCharObject(&letter, &block) || block == nullptr) return nullptr;
    return GetApp()->GetObjectManager()->TextObjectOfBlock(*block);
}

POINT ScreenPointOf(DravSceneView& view, const Point3& at) {
    const qvPoint local = view.SceneToScreen(at, nullptr);
    return setupinput::ScreenPoint(view, local.x, local.y);
}

// Picking in a view follows the text's link: while "Tol" is linked a letter stands for its
// text (a click or a marquee on the T selects the text, the text object first); unlinked
// with the link button of its row in the Object List, a click or a marquee takes the T
// alone, and Alt with a marquee adds the T's text object. Alt with a click picks the T's
// whole timeline row: every object its track animates.
TEST_F(PrivateSettingsSession, ClicksAndMarqueesOnALetterFollowTheTextsLink) {
    enum class Gesture { Click, Marquee };
    enum class Expect { TextFirst, LetterAlone, LetterAndText, TrackRow };
    struct Case {
        const char* name;
        bool linked;
        Gesture gesture;
        bool alt;
        Expect expect;
    };
    const Case cases[] = {
        {"linked, click", true, Gesture::Click, false, Expect::TextFirst},
        {"linked, marquee", true, Gesture::Marquee, false, Expect::TextFirst},
        {"unlinked, click", false, Gesture::Click, false, Expect::LetterAlone},
        {"unlinked, marquee", false, Gesture::Marquee, false, Expect::LetterAlone},
        {"unlinked, Alt marquee", false, Gesture::Marquee, true, Expect::LetterAndText},
        {"unlinked, Alt click", false, Gesture::Click, true, Expect::TrackRow},
    };
    struct Seen {
        std::vector<SceneMember*> selection;
        int32_t linkState = -1;
    };
    std::vector<Seen> seen;
    Object* letter = nullptr;
    Object* text = nullptr;
    std::vector<SceneMember*> letters;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        letter = Letter('T');
        ASSERT_NE(letter, nullptr);
        text = TextObjectOf(*letter);
        ASSERT_NE(text, nullptr);
        TextBlock* block = TextBlock::GetTextBlockOfObject(text);
        ASSERT_NE(block, nullptr);
        PointerArray chars;
        block->CollectCharObjects(chars);
        for (void* c : chars) letters.push_back(static_cast<SceneMember*>(c));
        BoundingBox box;
        letter->GetWorldBounds(box);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            const bool linked = block->IsLinked != 2;
            if (linked != c.linked) {
                // The link button sits 80 pixels from the right end of the text's row.
                frames.ShowPanel(15);
                auto* list = dynamic_cast<DravObjectListPanel*>(frames.GetPanel(15));
                ASSERT_NE(list, nullptr);
                list->RebuildLayerList();
                DravLayer* row = list->LayerList()->FindRowOfMember(text);
                ASSERT_NE(row, nullptr);
                qvRect bounds;
                row->GetLocalBounds(bounds);
                setupinput::ClickAt(setupinput::ScreenPoint(*row, bounds.right - 70, 10));
            }
            DravSceneView* view = OneFrontViewOf(box);
            ASSERT_NE(view, nullptr);
            auto* panel = dynamic_cast<Drav3DPanel*>(frames.GetPanel(1));
            ASSERT_NE(panel, nullptr);
            // The stem of the T lies under the middle of its box. The marquee takes the top of
            // the T's bar, across its outline: the o beside it is lower.
            const POINT stem = ScreenPointOf(*view, box.Center());
            const double h = box.maxY - box.minY, w = box.maxX - box.minX;
            const POINT barLeft = ScreenPointOf(*view, Point3{box.minX + 0.3 * w, box.maxY + 0.05 * h, box.maxZ});
            const POINT barRight = ScreenPointOf(*view, Point3{box.maxX - 0.3 * w, box.maxY - 0.1 * h, box.maxZ});
            Scene().ClearSelection(true);
            panel->ToolShelf()->SetMode(1);                                        // Object
            panel->ToolShelf()->SetTool(c.gesture == Gesture::Click ? 6 : 13, -1, true);  // Move or Arrow
            if (c.alt) SetKeyStateDown(VK_MENU, true);
            if (c.gesture == Gesture::Click)
                setupinput::ClickAt(stem);
            else
                setupinput::DragBetween(barLeft, barRight);
            if (c.alt) SetKeyStateDown(VK_MENU, false);
            Seen s;
            for (int32_t i = 0; i < Scene().SelectionCount(); ++i) s.selection.push_back(Scene().GetSelected(i));
            s.linkState = block->IsLinked;
            seen.push_back(s);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), std::size(cases));
    const auto has = [](const std::vector<SceneMember*>& list, const SceneMember* m) {
        return std::find(list.begin(), list.end(), m) != list.end();
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        const std::vector<SceneMember*>& got = seen[i].selection;
        SCOPED_TRACE(c.name);
        EXPECT_EQ(seen[i].linkState != 2, c.linked) << "the link button switched the text";
        ASSERT_FALSE(got.empty());
        switch (c.expect) {
        case Expect::TextFirst:
            EXPECT_EQ(got[0], text);
            for (SceneMember* m : letters) EXPECT_TRUE(has(got, m)) << m->GetName();
            break;
        case Expect::LetterAlone:
            EXPECT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0], letter);
            break;
        case Expect::LetterAndText:
            EXPECT_EQ(got.size(), 2u);
            EXPECT_TRUE(has(got, letter));
            EXPECT_TRUE(has(got, text));
            break;
        case Expect::TrackRow:
            EXPECT_EQ(got[0], letter) << "the clicked letter stays first";
            for (SceneMember* m : letters) EXPECT_TRUE(has(got, m)) << m->GetName();
            break;
        }
    }
}

// A shader block selected in the Material Editor keeps its hold on Delete and the clipboard
// keys only until the pointer enters a 3D view: typed in the view, they act on the scene's
// selected object and leave the material's blocks alone.
TEST_F(PrivateSettingsSession, KeysInAViewActOnTheObjectsOnceThePointerEntersIt) {
    struct Case {
        const char* name;
        std::vector<std::pair<int, bool>> keys;  // key, with Ctrl
        int objectChange;
    };
    const std::vector<Case> cases = {
        {"Ctrl+D", {{'D', true}}, +1},
        {"Ctrl+C, Ctrl+V", {{'C', true}, {'V', true}}, +1},
        {"Delete", {{VK_DELETE, false}}, -1},
    };
    struct Seen {
        int32_t kindBefore = -1, kindInView = -1;
        int32_t objectsBefore = 0, objectsAfter = 0, blocksBefore = 0, blocksAfter = 0;
    };
    std::vector<Seen> seen;
    QueueSetupWindowScript([&](DravFrameWindow& frame) {
        DravFrameManager& frames = *GetApp()->GetFrameManager();
        frames.ShowPanel(4);  // Object Controls deletes what a view's Delete asks for
        frames.ShowPanel(6);
        PumpAll();
        auto* editor = dynamic_cast<DravMaterialPanel*>(frames.GetPanel(6));
        ASSERT_NE(editor, nullptr);
        auto* material = new MaterialX(Scene(), "Two Blocks");
        MaterialChannel& colour = *material->Channel(0);
        colour.ForgetBlocks();
        for (int32_t i = 0; i < 2; ++i) {
            ShaderBlock block;
            colour.AddBlock(&block);
        }
        editor->SetMaterialStyle(GetApp()->GetMaterialManager()->AddStyleForMaterial(*material));
        ASSERT_EQ(editor->Pane(0)->EntryCount(), 2) << "the editor shows the material's two colour blocks";
        Object* box = nullptr;
        ASSERT_EQ(GetApp()->GetObjectManager()->CreatePrimitive(&Scene(), true, 4, true, false, nullptr, nullptr, &box,
                                                                 "Box"),
                  0);
        ASSERT_NE(box, nullptr);
        BoundingBox bounds;
        box->GetWorldBounds(bounds);
        // The 3D Preview comes to the front of the frame it shares with the editor; the
        // editor stays open behind it.
        DravSceneView* view = OneFrontViewOf(bounds);
        ASSERT_NE(view, nullptr);
        ASSERT_EQ(frames.GetPanel(6), editor);
        const POINT inside = ScreenPointOf(*view, bounds.Center());
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name);
            Seen s;
            // The pointer rests outside the view while the block is picked in the editor.
            SimulateMouse(MouseAction::Move, inside.x, inside.y - 400);
            PumpAll();
            Object* selected = Scene().FindObject("Box");
            ASSERT_NE(selected, nullptr);
            Scene().SelectOnly(selected, true);
            editor->DeselectAllBlocks();
            editor->Pane(0)->Entry(1)->CombinedThumbnail()->SetSelected(true, false);
            s.kindBefore = editor->SelectionKind();
            s.objectsBefore = Scene().ObjectCount();
            s.blocksBefore = colour.BlockCount();
            // Into the view, then the keys.
            SimulateMouse(MouseAction::Move, inside.x, inside.y);
            PumpAll();
            s.kindInView = editor->SelectionKind();
            DefaultHeadlessUIServices().QueueAlertAnswer(1);  // a delete may ask first
            for (const auto& [key, ctrl] : c.keys) {
                if (ctrl) SimulateKey(VK_CONTROL, true);
                SimulateKeyStroke(key);
                PumpAll();
                if (ctrl) SimulateKey(VK_CONTROL, false);
                PumpAll();
            }
            s.objectsAfter = Scene().ObjectCount();
            s.blocksAfter = colour.BlockCount();
            seen.push_back(s);
        }
        frame.PostNotify(1, 0, qvEvent::kOther);
    });
    ASSERT_EQ(host.DoDialog(), kHostErrNone);
    ASSERT_EQ(seen.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        EXPECT_EQ(seen[i].kindBefore, 2) << "a block row is selected in the editor";
        EXPECT_EQ(seen[i].kindInView, 0) << "entering the view let go of it";
        EXPECT_EQ(seen[i].blocksAfter, seen[i].blocksBefore);
        // A deleted box may take its emptied track's node with it; a copy may come with one.
        const int change = seen[i].objectsAfter - seen[i].objectsBefore;
        EXPECT_EQ(change > 0 ? 1 : change < 0 ? -1 : 0, cases[i].objectChange) << change;
    }
}

}  // namespace
