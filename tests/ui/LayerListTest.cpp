/*
 * Drives a layer list with simulated mouse and key input and with direct calls, then checks that
 * its rows, the scene's hierarchy and selection, and the tracks agree. The LayerList fixture
 * points an object manager, a track manager and the list at one scene; tests look up nodes and
 * rows by name through it. Rows are built from the tracks, so a test that makes text or tracks
 * directly calls Rebuild before it looks for their rows. Alert answers are queued with the
 * headless UI services before the call that asks. The last tests need no scene: they check the
 * length of indented names and a list used as a render queue.
 */
#include "ui/controls/DravLayerList.h"

#include "toolkit/controls/ControlTestSupport.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "app/RenderItemUnit.h"
#include "anim/AnimTrack.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/qvScrollbar.h"
#include "toolkit/qvEvent.h"
#include "foundation/Matrix4.h"
#include "foundation/Point3.h"

#include "platform/UIServices.h"
#include "platform/win/WindowInput.h"

#include <memory>
#include <string>

namespace tolbtest {
namespace {

// One object track "Shapes" holding the cubes A, B and C, and a second track "Other" with D;
// the object list shows them nested under their tracks.
class LayerList : public ControlsTest {
protected:
    // Builds from the bottom up: the scene, the managers that work on it, the tracks with their
    // cubes, and last the list that reads the tracks. The managers need their scene before
    // NewTrack can be called, and the list needs its managers before Rebuild can add rows.
    void SetUp() override {
        ControlsTest::SetUp();
        scene = NewDefaultScene("layers", false);
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        std::vector<SceneMember*> shapes;
        for (const char* name : {"A", "B", "C"}) shapes.push_back(CreateCubePrimitive(*scene, name, 10, 10, 10));
        tracks.NewTrack("Shapes", shapes, DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
        tracks.NewTrack("Other", {CreateCubePrimitive(*scene, "D", 10, 10, 10)}, DravTrackManager::kObjectTrack, true,
                        false, true, false, -1, true);
        // Each test starts with nothing selected, so the selection counts it checks come from its
        // own steps.
        scene->ClearSelection(false);
        list = std::make_unique<DravLayerList>(qvRect(10, 10, 330, 410), top.get(), 7, DravLayerList::kObjectList, true);
        list->SetManagers(&objects, &tracks);
        Rebuild();
    }
    // Goes against the order of SetUp: rows refer to scene nodes and the list was made on the base
    // fixture's window, so the list goes first, then the scene, then what the base fixture set up.
    void TearDown() override {
        list.reset();
        scene.reset();
        ControlsTest::TearDown();
    }
    // Makes the rows again from the tracks as they are now, then lays them out and pumps the
    // messages so that clicks find them in place. Clear drops the old rows: fetch row references
    // after this call and keep none across it.
    void Rebuild() {
        list->Clear();
        list->AddTrackRows();
        list->RefreshRows();
        list->LayOutRows();
        PumpAll();
    }
    // Finds the row by way of the scene: the name gives the member, the member gives the row. The
    // name must belong to a member that has a row in the list. Names also work for tracks, since a
    // track's node carries the track's name, as "Shapes" does.
    DravLayer& RowOf(const char* name) {
        DravLayer* row = list->FindRowOfMember(static_cast<DAGNode*>(scene->FindMember(name)));
        EXPECT_NE(row, nullptr) << name;
        return *row;
    }
    // Null when the scene has no member of that name, which tests use to check that a group was
    // deleted.
    DAGNode* Node(const char* name) { return static_cast<DAGNode*>(scene->FindMember(name)); }
    // An x inside the name area, measured from its left edge because that edge moves with the
    // row's depth. A press left of it would clear the selection instead.
    int NameX(DravLayer& row) { return row.NameAreaLeft() + 30; }
    // Presses on the row's name and drags it over the middle of the target's name; the
    // screen point to release at.
    POINT DragOver(DravLayer& row, DravLayer& target) {
        // The end point is taken before the press, while nothing is being dragged. The move then
        // goes in two steps, first by (3, 4) pixels inside the row and then to the target. The
        // button is still down on return, so the caller can check the drop mark and must send
        // LeftUp itself at the returned point.
        const POINT to = ScreenPoint(target, NameX(target), 10);
        Press(row, NameX(row), 10);
        MoveTo(row, NameX(row) + 3, 14);
        SimulateMouse(MouseAction::Move, to.x, to.y);
        PumpAll();
        return to;
    }

    // The list is declared last, so it is also destroyed first, before the managers and the scene
    // it was given.
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
    std::unique_ptr<DravLayerList> list;
};

TEST_F(LayerList, RowsMirrorTracksAndTheirObjects) {
    ASSERT_EQ(list->RowCount(), 2);
    EXPECT_EQ(list->RowAt(0)->DisplayName(), "Shapes");
    EXPECT_EQ(list->RowAt(0)->ChildCount(), 3);
    EXPECT_EQ(list->RowAt(0)->ChildAt(1)->DisplayName(), "B");
    // Two track rows and four cubes, all expanded. The flat order is Shapes 0, A 1, B 2, C 3,
    // Other 4, D 5, from which the id and the flat index below follow.
    EXPECT_EQ(list->VisibleRowCount(), 6);
    // Each row takes a block of 16 ids in the flat order.
    EXPECT_EQ(RowOf("C").GetId(), 3 * 16);
    EXPECT_EQ(list->RowAtFlatIndex(4), list->RowAt(1));
}

TEST_F(LayerList, NodesSkippingALevelHangUnderTheDeepestRow) {
    // The chain is now Shapes, C, B, but the members handed over below leave C out. B has no row
    // for its parent, so it must land under Shapes, the nearest ancestor that has one.
    Node("B")->SetParent(Node("C")->GetNameRef());
    list->Clear();
    list->AddMemberRows(Node("Shapes"), {Node("Shapes"), Node("B")}, true, false, true, true,
                        DravLayer::kObjectListRow);
    ASSERT_EQ(list->RowCount(), 1);
    ASSERT_EQ(list->RowAt(0)->ChildCount(), 1);
    EXPECT_EQ(list->RowAt(0)->ChildAt(0)->GetMember(), Node("B"));
}

TEST_F(LayerList, ClicksSelectRowsAndTheirNodes) {
    // One click has to change two things: the node's selection in the scene and the selected state
    // of its row.
    Click(RowOf("B"), NameX(RowOf("B")), 10);
    EXPECT_TRUE(scene->IsInSelection(Node("B")));
    EXPECT_TRUE(RowOf("B").IsSelected());
    // A plain click on another row makes it the only selection.
    Click(RowOf("C"), NameX(RowOf("C")), 10);
    EXPECT_FALSE(scene->IsInSelection(Node("B")));
    EXPECT_TRUE(scene->IsInSelection(Node("C")));
    // Down and Up move the selection to the row shown below or above.
    Click(RowOf("B"), NameX(RowOf("B")), 10);
    // B is at flat index 2 and C at 3, so Down goes from B to C and Up comes back. The selection
    // moves and does not grow, which is why both nodes are checked.
    SimulateKeyStroke(VK_DOWN);
    PumpAll();
    EXPECT_TRUE(scene->IsInSelection(Node("C")));
    EXPECT_FALSE(scene->IsInSelection(Node("B")));
    SimulateKeyStroke(VK_UP);
    PumpAll();
    EXPECT_TRUE(scene->IsInSelection(Node("B")));
    // A press left of the name area clears the selection and selects nothing.
    Click(RowOf("A"), 46, 10);  // the indent left of the name
    EXPECT_EQ(scene->SelectionCount(), 0);
}

TEST_F(LayerList, DraggingRowsOntoAnotherRowGroupsThem) {
    // B dropped into the middle of C becomes C's child, in the scene and in the list.
    Click(RowOf("B"), NameX(RowOf("B")), 10);
    DravLayer& c = RowOf("C");
    const POINT to = DragOver(RowOf("B"), c);
    // Has to be checked before the button is released, while the drag is still hovering. The
    // pointer is at y 10, the middle of the row, which means into the row and not beside it.
    EXPECT_TRUE(c.IsDropInto());
    SimulateMouse(MouseAction::LeftUp, to.x, to.y);
    PumpAll();
    EXPECT_EQ(Node("B")->GetParent(), Node("C"));
    EXPECT_EQ(RowOf("C").ChildCount(), 1);
    EXPECT_EQ(list->ParentRowOf(&RowOf("B")), &RowOf("C"));
    // Only A and C are left directly under Shapes; B now counts as a child of C's row.
    EXPECT_EQ(list->RowAt(0)->ChildCount(), 2);
    // The track keeps the new hierarchy when the scene is evaluated again.
    tracks.GoToFrame(tracks.GetCurrentFrame(), true, false, true);
    EXPECT_EQ(Node("B")->GetParent(), Node("C"));
}

TEST_F(LayerList, ADropClearsAwayTracksLeftMovingNothing) {
    // A track without objects still has a node of its own. Nothing below touches it, so its
    // removal can only come from the drop of B onto C.
    tracks.NewTrack("Empty", {}, DravTrackManager::kObjectTrack, true, false, true, false, -1, true);
    ASSERT_EQ(tracks.TrackCount(), 3);
    Rebuild();
    Click(RowOf("B"), NameX(RowOf("B")), 10);
    const POINT to = DragOver(RowOf("B"), RowOf("C"));
    SimulateMouse(MouseAction::LeftUp, to.x, to.y);
    PumpAll();
    EXPECT_EQ(Node("B")->GetParent(), Node("C"));
    EXPECT_EQ(tracks.TrackCount(), 2) << "the track that moved nothing but its node went";
    // The remaining count of 2 is Shapes and Other. B has a new parent but stays on the first
    // track, since C is on that track too.
    EXPECT_EQ(tracks.FindTrackOfObject(Node("B")), tracks.GetTrack(0));
}

TEST_F(LayerList, ControlDropWrapsTheRowsInANewGroup) {
    Click(RowOf("A"), NameX(RowOf("A")), 10);
    RowOf("B").SetSelected(true, true);
    // The arguments after the target row are above, into and wrap in a new group. With the last
    // one true, A and B go into a new group and the group goes into C; with it false, the rows
    // would go into C directly.
    list->DropSelectedRows(&RowOf("C"), false, true, true);
    DAGNode* group = Node("Group.1");
    ASSERT_NE(group, nullptr);
    EXPECT_EQ(group->GetParent(), Node("C"));
    EXPECT_EQ(Node("A")->GetParent(), group);
    EXPECT_EQ(Node("B")->GetParent(), group);
    // "Group.1" is now in the scene, so the next free number is 2.
    EXPECT_EQ(list->MakeUniqueGroupName(), "Group.2");
}

TEST_F(LayerList, RefusedDrops) {
    struct Case {
        const char* name;
        const char* moving;
        const char* target;
        bool into;
        int32_t code;
    };
    // CheckDrop takes the moving rows, the target row, above and into, and answers with a code.
    // Nothing is dropped here, so the cases do not affect each other.
    const Case cases[] = {
        {"a track into an object", "Shapes", "D", true, DravLayerList::kDropTracksOnlyBesideTracks},
        {"an object into itself", "A", "A", true, DravLayerList::kDropIntoLoop},
        {"beside another object", "A", "D", false, DravLayerList::kDropOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DravLayer*> moving{&RowOf(c.moving)};
        EXPECT_EQ(list->CheckDrop(moving, &RowOf(c.target), false, c.into), c.code);
    }
    // The same move of A beside D was allowed in the last case above, so the lock alone causes the
    // refusal.
    RowOf("A").SetLocked(true);
    std::vector<DravLayer*> locked{&RowOf("A")};
    EXPECT_EQ(list->CheckDrop(locked, &RowOf("D"), false, false), DravLayerList::kDropLocked);
}

TEST_F(LayerList, TextFragmentAndWarpTrackRefusals) {
    Object* text = objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // The text arrives on a track of its own, the third, after Shapes and Other.
    ASSERT_EQ(tracks.TrackCount(), 3);
    // Names are kept and not rows, because Rebuild below replaces the rows.
    const std::string textName = text->GetName();
    const std::string letter = static_cast<const SceneMember*>(text->GetChildRefs()[0].Value())->GetName();
    // The flags are set by hand, so no object has to be broken up: B counts as a fragment and A as
    // an object that has fragments.
    static_cast<Object*>(Node("B"))->SetStateFlags(Object::kStateIsFragment, true);
    static_cast<Object*>(Node("A"))->SetStateFlags(Object::kStateHasFragments, true);
    scene->ClearSelection(false);
    Rebuild();
    struct Case {
        const char* name;
        std::vector<std::string> moving;
        std::string target;
        bool above, into;
        int32_t code;
    };
    // A fragment must keep its parent. Beside C, B would still be under Shapes, so that is
    // allowed; beside D it would go under Other, and into C it would go under C, so both are
    // refused. An object with fragments is held to its track instead: A may go beside C but not
    // beside D. A letter may not leave its text, while the whole text object may move.
    const Case cases[] = {
        {"a letter above its text object", {letter}, textName, true, false, DravLayerList::kDropPartOfTextBlock},
        {"a letter out of its text block", {letter}, "D", false, false, DravLayerList::kDropPartOfTextBlock},
        {"a cube into a letter", {"C"}, letter, false, true, DravLayerList::kDropIntoTextGroup},
        {"the whole text object beside a cube", {textName}, "D", false, false, DravLayerList::kDropOk},
        {"a fragment under another parent", {"B"}, "D", false, false, DravLayerList::kDropFragments},
        {"a fragment into a sibling", {"B"}, "C", false, true, DravLayerList::kDropFragments},
        {"a fragment beside a sibling", {"B"}, "C", false, false, DravLayerList::kDropOk},
        {"fragments' object to another track", {"A"}, "D", false, false, DravLayerList::kDropObjectsWithFragments},
        {"fragments' object on its track", {"A"}, "C", false, false, DravLayerList::kDropOk},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<DravLayer*> moving;
        for (const std::string& name : c.moving) moving.push_back(&RowOf(name.c_str()));
        EXPECT_EQ(list->CheckDrop(moving, &RowOf(c.target.c_str()), c.above, c.into), c.code);
    }

    // Track rows: Shapes, Other, the text's track. Warp tracks go below object or warp tracks;
    // no other track goes between two warp tracks.
    DravLayer& shapes = *list->RowAt(0);
    DravLayer& other = *list->RowAt(1);
    DravLayer& third = *list->RowAt(2);
    // The order is now Shapes, Other as a warp track, and a third track that is neither an object
    // track nor a warp track. Other may therefore go above the first track or below Shapes, but
    // not below the third.
    other.SetWarpTrack(true);
    third.SetTrackFlags(true, false, false);  // as a camera or light track
    EXPECT_EQ(list->CheckDrop({&other}, &third, false, false), DravLayerList::kDropWarpsHere);
    EXPECT_EQ(list->CheckDrop({&other}, &shapes, true, false), DravLayerList::kDropOk) << "above the first track";
    EXPECT_EQ(list->CheckDrop({&other}, &shapes, false, false), DravLayerList::kDropOk);
    // The third track becomes a warp track as well, so Other and the third are two warp tracks in
    // a row. Below Other, Shapes would come between them and is refused; below the third it comes
    // after both and is allowed.
    third.SetTrackFlags(true, true, false);
    third.SetWarpTrack(true);
    EXPECT_EQ(list->CheckDrop({&shapes}, &other, false, false), DravLayerList::kDropBetweenWarps);
    EXPECT_EQ(list->CheckDrop({&shapes}, &third, false, false), DravLayerList::kDropOk) << "after the last warp";
}

TEST_F(LayerList, SelectAllChildrenAndLinkButtons) {
    Object* text = objects.MakeTextObjects("Hi", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    // Gives A a link button without real fragments, for the last part of the test.
    static_cast<Object*>(Node("A"))->SetStateFlags(Object::kStateHasFragments, true);
    scene->ClearSelection(false);
    Rebuild();
    // The buttons sit right of the name: "Select All Children" at right - 60, the link
    // button at right - 80; a click goes to the button under the pointer.
    const auto clickAt = [&](DravLayer& row, int fromRight) {
        // The number passed in is the distance of the button's left edge from the row's right
        // edge; the added 10 puts the click inside the button. With 60, the click lands 50 pixels
        // from the right edge.
        qvRect bounds;
        row.GetLocalBounds(bounds);
        Click(row, bounds.right - fromRight + 10, 10);
        DefaultHeadlessUIServices().AdvanceTickCount(1000);  // no double click
    };
    DravLayer& shapes = RowOf("Shapes");
    // A plain row such as D has two buttons. Having children adds Select All Children, and being
    // linkable adds the link button. So Shapes has 2 + 1 = 3, the text has 2 + 1 + 1 = 4, and A,
    // which has fragments but no children, has 2 + 1 = 3.
    EXPECT_EQ(shapes.RightButtonCount(), 3) << "a node with children shows Select All Children";
    EXPECT_EQ(RowOf("D").RightButtonCount(), 2);
    clickAt(shapes, 60);
    for (const char* name : {"A", "B", "C"}) EXPECT_TRUE(scene->IsInSelection(Node(name))) << name;
    EXPECT_FALSE(scene->IsInSelection(Node("D")));

    // A text object's link button switches its block between linked and unlinked.
    TextBlock* block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    DravLayer& textRow = RowOf(text->GetName());
    EXPECT_EQ(textRow.RightButtonCount(), 4);
    clickAt(textRow, 80);
    EXPECT_EQ(block->IsLinked, 2) << "a block never set counts as linked: the click unlinks it";
    // Unlinked, a letter is selected on its own; linking the text again selects it whole,
    // its text object first.
    PointerArray letters;
    // "Hi" gives two letters. The second is used, so that finding the text object at the front of
    // the selection later cannot be confused with the first letter.
    block->CollectCharObjects(letters);
    ASSERT_EQ(letters.Count(), 2);
    auto* letter = static_cast<SceneMember*>(letters[1]);
    scene->SelectOnly(letter, true);
    EXPECT_EQ(scene->SelectionCount(), 1);
    clickAt(RowOf(text->GetName()), 80);
    EXPECT_EQ(block->IsLinked, 1);
    EXPECT_EQ(scene->GetSelected(0), text);
    EXPECT_TRUE(scene->IsInSelection(letter));
    scene->SelectOnly(letter, true);
    EXPECT_EQ(scene->GetSelected(0), text) << "a letter of a linked text stands for the text";
    // The text object and its two letters.
    EXPECT_EQ(scene->SelectionCount(), 3);
    scene->ClearSelection(true);

    // An object with fragments links them through its node's flag.
    DravLayer& a = RowOf("A");
    EXPECT_EQ(a.RightButtonCount(), 3);
    // The state is read first, so the check holds whichever way the flag starts. The first click
    // must turn it over and the second must bring it back. The link button stays at right - 80
    // even though A has no Select All Children button.
    const bool linked = Node("A")->HasFlags(DAGNode::kFlagLinkChildren);
    clickAt(a, 80);
    EXPECT_EQ(Node("A")->HasFlags(DAGNode::kFlagLinkChildren), !linked);
    clickAt(RowOf("A"), 80);
    EXPECT_EQ(Node("A")->HasFlags(DAGNode::kFlagLinkChildren), linked);
}

TEST_F(LayerList, GroupingLettersRevertsTheirBlockToAnimateByCharacter) {
    Object* text = objects.MakeTextObjects("Hey", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    TextBlock* block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    auto& ui = DefaultHeadlessUIServices();
    // Cancel has to come first: it leaves the letters directly under the text, where the second
    // pass looks for them again. After OK they would be inside a group.
    for (const int answer : {2, 1}) {  // "Cancel", then "OK"
        SCOPED_TRACE(answer);
        // Set again in each pass, so that both start from a mode that has to be given up before
        // letters can be grouped.
        block->SetAnimateBy(4);  // by word
        scene->ClearSelection(false);
        Rebuild();
        for (int i = 0; i < 2; ++i) {
            auto* letter = static_cast<DAGNode*>(text->GetChildRefs()[i].Value());
            RowOf(letter->GetName()).SetSelected(true, true);
        }
        // Earlier alerts stay in the list, so the check is for exactly one more. Its count is
        // asserted before the last message is read.
        const size_t alerts = ui.Alerts().size();
        ui.QueueAlertAnswer(answer);
        DAGNode* group = list->GroupSelected(nullptr);
        ASSERT_EQ(ui.Alerts().size(), alerts + 1);
        EXPECT_NE(ui.Alerts().back().message.find("to Animate By Character."), std::string::npos);
        if (answer == 2) {
            EXPECT_EQ(group, nullptr);
            EXPECT_EQ(block->GetAnimateBy(), 4) << "cancelled: nothing changes";
        } else {
            EXPECT_NE(group, nullptr);
            // Agreeing to the message changes the block from mode 4 to mode 5 and lets the
            // grouping go ahead.
            EXPECT_EQ(block->GetAnimateBy(), 5);
        }
    }
}

TEST_F(LayerList, StateButtonsSetNodeFlags) {
    DravLayer& a = RowOf("A");
    // The state buttons are at the left end of the row, 20 pixels apart, and each click turns its
    // flag over: the cube starts visible and unlocked.
    Click(a, 5, 10);  // the visibility button
    EXPECT_FALSE(Node("A")->HasFlags(DAGNode::kFlagVisible));
    Click(a, 25, 10);  // the lock button
    EXPECT_TRUE(Node("A")->HasFlags(DAGNode::kFlagLocked));
    a.SetSolo(true, true);  // ghost wins
    // The two solo flags exclude each other. Asking for solo with ghost sets only the ghost flag.
    EXPECT_TRUE(Node("A")->HasFlags(DAGNode::kFlagSoloGhost));
    EXPECT_FALSE(Node("A")->HasFlags(DAGNode::kFlagSolo));
}

TEST_F(LayerList, ParentMenuListsATracksNodesByDepth) {
    // C holds B: the track's sub-menu lists A, C and B one level deeper.
    RowOf("B").SetSelected(true, true);
    // The last argument is false, so B goes straight into C and no group is made.
    list->DropSelectedRows(&RowOf("C"), false, true, false);
    qvMenu menu(qvRect(0, 0, 143, 18), top.get(), 90);
    int32_t counter = 0;
    list->RowAt(0)->AddToParentMenu(menu, 0, counter);
    // Counts the nodes listed: A, C and B. The track is the one item in the menu itself, and D is
    // missing because it belongs to the other track.
    EXPECT_EQ(counter, 3);
    ASSERT_EQ(menu.GetItemCount(), 1);
    qvMenu* sub = menu.GetSubMenu(0);
    ASSERT_NE(sub, nullptr);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < sub->GetItemCount(); ++i) {
        std::string text;
        sub->GetItemText(i, text);
        texts.push_back(text);
    }
    // Each level below the track's own nodes is indented by three spaces. C comes before B because
    // a parent is listed ahead of its children.
    EXPECT_EQ(texts, (std::vector<std::string>{"A", "C", "   B"}));
}

TEST_F(LayerList, RowsDroppedIntoATrackMoveTheirObjectsOntoIt) {
    RowOf("D").SetSelected(true, true);
    list->DropSelectedRows(list->RowAt(0), false, true, false);
    // Makes the tracks follow the rows: D's row is under Shapes, so D has to move from the track
    // Other to the track Shapes.
    list->SyncTracksToRows();
    EXPECT_EQ(tracks.FindTrackOfObject(Node("D")), tracks.GetTrack(0));
    EXPECT_EQ(Node("D")->GetParent(), Node("Shapes"));
    // Evaluating the frame again sets parents from the tracks. If D had only been given a new
    // parent in the scene, it would not stay under Shapes here.
    tracks.GoToFrame(tracks.GetCurrentFrame(), true, false, true);
    EXPECT_EQ(Node("D")->GetParent(), Node("Shapes"));
    // Reordered top-level rows reorder the tracks.
    std::vector<DravLayer*> second{list->RowAt(1)};
    // Owns the detached rows until InsertRows puts them back. While "Other" is out, row 0 is still
    // "Shapes", and it is inserted above that row and not into it.
    std::vector<std::unique_ptr<DravLayer>> moved;
    list->DetachRows(second, moved);
    list->InsertRows(moved, list->RowAt(0), true, false);
    list->SyncTracksToRows();
    EXPECT_STREQ(tracks.GetTrack(0)->GetDisplayName(), "Other");
}

TEST_F(LayerList, ScrollRangeFollowsTheShownRows) {
    list->SetFrame(qvRect(10, 10, 330, 232));  // 200 pixels of rows
    // Twenty rows without a member join the six of the fixture, for 26 in all. Only their number
    // matters here.
    for (int i = 0; i < 20; ++i) list->AddMemberRows(nullptr, {}, false, false, true, true, DravLayer::kObjectListRow);
    list->LayOutRows();
    ASSERT_EQ(list->VisibleRowCount(), 26);
    // The view holds 10 rows of 20 pixels, so the first row in view can go from 0 to 26 - 10 = 16.
    // At 16 the view ends with row 25, the last.
    EXPECT_EQ(list->ScrollBar()->GetMaximum(), 16);
    EXPECT_EQ(list->ScrollBar()->GetPageSize(), 10);
    // Only the rows in the view are shown; scrolled down, the last ones are.
    EXPECT_FALSE(list->VisibleRowAt(0)->IsHidden());
    EXPECT_TRUE(list->VisibleRowAt(25)->IsHidden());
    list->ScrollBar()->SetPosition(16);
    // Which rows are hidden is settled by the layout, so it is run again after the bar has moved.
    list->LayOutRows();
    EXPECT_TRUE(list->VisibleRowAt(0)->IsHidden());
    EXPECT_FALSE(list->VisibleRowAt(25)->IsHidden());
}

TEST_F(LayerList, GroupAndUngroupSelected) {
    // A is moved in the scene and then stored in the pose. Without the second step the move would
    // not be part of the track, and evaluating the track would put A back.
    Node("A")->GetLocalTransform().SetTranslate({100, 0, 0});
    std::vector<SceneMember*> movedA{Node("A")};
    tracks.StoreTransformsAtCurrentPose(false, true, false, &movedA, nullptr, false);
    RowOf("A").SetSelected(true, true);
    RowOf("B").SetSelected(true, true);
    DAGNode* group = list->GroupSelected("Logo");
    ASSERT_NE(group, nullptr);
    // The given name gets " Group" added. With a null name, as in other tests, the list picks the
    // name itself.
    EXPECT_STREQ(group->GetName(), "Logo Group");
    EXPECT_EQ(group->GetParent(), Node("Shapes"));
    EXPECT_EQ(Node("A")->GetParent(), group);
    EXPECT_EQ(Node("B")->GetParent(), group);
    // The group's origin is the middle of the two cubes; A stays where it was in the world.
    EXPECT_NEAR(group->GetWorldMatrix().m[3][0], 50.0, 1e-9);
    EXPECT_NEAR(Node("A")->GetWorldMatrix().m[3][0], 100.0, 1e-9);
    DravLayer& groupRow = RowOf("Logo Group");
    EXPECT_EQ(list->ParentRowOf(&groupRow), list->RowAt(0));
    // The group's row takes the first place under Shapes, where A was, and C follows it.
    EXPECT_EQ(list->RowAt(0)->ChildAt(0), &groupRow);
    EXPECT_EQ(groupRow.ChildCount(), 2);

    // Ungrouping one member moves it up a level; the group keeps the other.
    list->DeselectAllRows();
    RowOf("A").SetSelected(true, true);
    list->UngroupSelected(true);
    EXPECT_EQ(Node("A")->GetParent(), Node("Shapes"));
    EXPECT_NEAR(Node("A")->GetWorldMatrix().m[3][0], 100.0, 1e-9);
    ASSERT_NE(Node("Logo Group"), nullptr);
    // Ungrouping the last member deletes the empty group without asking.
    list->DeselectAllRows();
    RowOf("B").SetSelected(true, true);
    list->UngroupSelected(true);
    EXPECT_EQ(Node("B")->GetParent(), Node("Shapes"));
    EXPECT_EQ(Node("Logo Group"), nullptr);
    EXPECT_EQ(list->FindRowOfMember(group), nullptr);
    EXPECT_TRUE(DefaultHeadlessUIServices().Alerts().empty());
}

// Ungroup Selected on a group's row (the toolbar's button) moves its members up a level,
// deletes the emptied group and leaves the members selected.
TEST_F(LayerList, UngroupingAGroupLeavesItsMembersSelected) {
    RowOf("A").SetSelected(true, true);
    RowOf("B").SetSelected(true, true);
    DAGNode* group = list->GroupSelected(nullptr);
    ASSERT_NE(group, nullptr);
    // A copy of the name, because the group is deleted below and its name is still needed to check
    // that it is gone.
    const std::string groupName = group->GetName();
    // Starts over from an empty selection, so that the click below selects the group alone and the
    // toolbar button acts on the group and not on A and B.
    list->DeselectAllRows();
    Click(RowOf(groupName.c_str()), NameX(RowOf(groupName.c_str())), 10);
    ASSERT_TRUE(scene->IsInSelection(group));
    qvWindow* ungroup = list->ToolbarControl(DravLayerList::kUngroupId);
    ASSERT_NE(ungroup, nullptr);
    Click(*ungroup, 12, 11);
    EXPECT_EQ(Node(groupName.c_str()), nullptr);
    EXPECT_EQ(Node("A")->GetParent(), Node("Shapes"));
    EXPECT_EQ(Node("B")->GetParent(), Node("Shapes"));
    EXPECT_TRUE(scene->IsInSelection(Node("A")));
    EXPECT_TRUE(scene->IsInSelection(Node("B")));
    // C was never in the group, so it must not be swept into the selection.
    EXPECT_FALSE(scene->IsInSelection(Node("C")));
    EXPECT_TRUE(RowOf("A").IsSelected());
}

// A sits at (0, 50) in the pose over frames 0..29 and at (20, 50) in the pose from frame
// 40; C sits at x 100. Moving A under C, or grouping A with B, at frame 0 keeps A where it
// is in the world in both poses.
enum class HierarchyEdit { DropIntoC, GroupWithB };

// Adds the hierarchy edit as a parameter, so the same placement check runs once for a drop and
// once for a grouping.
class LayerListPoses : public LayerList, public ::testing::WithParamInterface<HierarchyEdit> {};

TEST_P(LayerListPoses, EveryPoseKeepsTheWorldPlacement) {
    // Gives the first track its second pose, over frames 40 to 69. Frames 30 to 39 lie between the
    // two poses.
    ASSERT_EQ(tracks.InsertPose(0, 40, 69, 0, false), 0);
    struct Pose {
        double frame;
        Point3 a;
    };
    // These are both the positions stored and the world positions expected after the edit. A
    // differs between the poses, so a correction worked out for one pose and used for both would
    // show.
    const Pose kPoses[] = {{0.0, {0.0, 50.0, 0.0}}, {40.0, {20.0, 50.0, 0.0}}};
    std::vector<SceneMember*> placed{Node("A"), Node("C")};
    for (const Pose& pose : kPoses) {
        // The frame is set before the cubes are placed: evaluating it loads that pose's transforms
        // and would overwrite a placement made earlier, and the store below writes to the pose at
        // the current frame.
        tracks.GoToFrame(pose.frame, true, false, true);
        Node("A")->GetLocalTransform().SetTranslate(pose.a);
        Node("C")->GetLocalTransform().SetTranslate({100.0, 0.0, 0.0});
        ASSERT_EQ(tracks.StoreTransformsAtCurrentPose(false, true, false, &placed, nullptr, false), 0);
    }
    // The edit is made at frame 0, so the pose at frame 40 has to be corrected without being the
    // current one.
    tracks.GoToFrame(0.0, true, false, true);
    Rebuild();
    Click(RowOf("A"), NameX(RowOf("A")), 10);
    if (GetParam() == HierarchyEdit::DropIntoC) {
        const POINT to = DragOver(RowOf("A"), RowOf("C"));
        SimulateMouse(MouseAction::LeftUp, to.x, to.y);
        PumpAll();
        ASSERT_EQ(Node("A")->GetParent(), Node("C"));
    } else {
        RowOf("B").SetSelected(true, true);
        ASSERT_NE(list->GroupSelected(nullptr), nullptr);
        // Makes sure the grouping really changed A's parent; otherwise the unchanged world
        // position would prove nothing.
        ASSERT_NE(Node("A")->GetParent(), Node("Shapes"));
    }
    // Under C at x 100, A needs a local x of 0 - 100 = -100 in the first pose and 20 - 100 = -80
    // in the second to stay at 0 and 20 in the world. Each pose is evaluated afresh, so the stored
    // transforms are what is checked.
    for (const Pose& pose : kPoses) {
        SCOPED_TRACE(pose.frame);
        tracks.GoToFrame(pose.frame, true, false, true);
        const Matrix4& world = Node("A")->GetWorldMatrix();
        // Matrices composed and inverted once: far below a thousandth of a unit.
        EXPECT_NEAR(world.m[3][0], pose.a.x, 1e-6);
        EXPECT_NEAR(world.m[3][1], pose.a.y, 1e-6);
        EXPECT_NEAR(world.m[3][2], pose.a.z, 1e-6);
    }
}

INSTANTIATE_TEST_SUITE_P(Edits, LayerListPoses,
                         ::testing::Values(HierarchyEdit::DropIntoC, HierarchyEdit::GroupWithB));

TEST_F(LayerList, UngroupingALetterIsRefusedWithItsMessage) {
    Object* text = objects.MakeTextObjects("Hey", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    scene->ClearSelection(false);
    Rebuild();
    auto* letter = static_cast<DAGNode*>(text->GetChildRefs()[0].Value());
    ASSERT_NE(letter, nullptr);
    RowOf(letter->GetName()).SetSelected(true, true);
    auto& ui = DefaultHeadlessUIServices();
    // Counted first, so that the check finds exactly the one message this call adds.
    const size_t before = ui.Messages().size();
    list->UngroupSelected(true);
    ASSERT_EQ(ui.Messages().size(), before + 1);
    EXPECT_EQ(ui.Messages().back().text, "\rYou cannot ungroup text objects.");
    EXPECT_EQ(letter->GetParent(), text) << "the letter stays in its text";
}

// The list's Delete is the object manager's: a letter leaves its text block, and the
// whole delete is one undo step.
TEST_F(LayerList, DeletingALetterTakesItOutOfItsTextInOneUndoStep) {
    Object* text = objects.MakeTextObjects("Hey", "Liberation Serif", 72.0);
    ASSERT_NE(text, nullptr);
    TextBlock* block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    // Read before the delete, as the count to compare with afterwards.
    const int32_t chars = block->CharCount();
    scene->ClearSelection(false);
    Rebuild();
    auto* letter = static_cast<DAGNode*>(text->GetChildRefs()[1].Value());
    // A copy, since the letter's object goes away with the delete and its name is looked up after
    // that.
    const std::string name = letter->GetName();
    // Walks from the letter's row up to the track's row and opens each one. A single closed
    // ancestor would be enough to keep the letter from being shown.
    for (DravLayer* row = list->ParentRowOf(&RowOf(name.c_str())); row != nullptr; row = list->ParentRowOf(row))
        row->SetExpanded(true);  // the delete acts on rows that are shown
    list->LayOutRows();
    RowOf(name.c_str()).SetSelected(true, true);
    int32_t undoBefore = 0, undoAfter = 0, redo = 0;
    scene->GetUndoState(undoBefore, redo);
    // Queued first, because the delete asks for confirmation before it returns.
    DefaultHeadlessUIServices().QueueAlertAnswer(1);  // "Yes"
    list->PostNotify(DravLayerList::kDeleteId, 0, qvEvent::kOther);
    scene->GetUndoState(undoAfter, redo);
    EXPECT_EQ(scene->FindMember(name.c_str()), nullptr);
    // Fetched again from the text object, so the check does not depend on the block pointer taken
    // before the delete.
    block = TextBlock::GetTextBlockOfObject(text);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(block->CharCount(), chars - 1);
    // One more step and not several, although the delete removes the object and changes the text
    // block as well.
    EXPECT_EQ(undoAfter, undoBefore + 1);
}

// Pins down the length of the indented name: three characters for each level, plus the name cut to
// 255. Both parts are bounded, so no level or name can make the result grow without limit.
TEST(IndentName, IsBoundedByLevelAndNameLength) {
    const std::string longName(600, 'x');
    struct Case {
        const char* name;
        const char* text;
        int32_t level;
        size_t length;
    };
    // Two levels give 2 * 3 + 4 = 10, and the long name gives 3 + 255 = 258. A negative level
    // counts as 0, and a null name counts as empty, which leaves only the indent of 3.
    const Case cases[] = {
        {"top level", "Cube", 0, 4},
        {"two levels", "Cube", 2, 10},
        {"name cut to 255", longName.c_str(), 1, 258},
        {"levels capped", "Cube", 100000, 3 * DravLayer::kMaxIndentLevels + 4},
        {"negative level", "Cube", -5, 4},
        {"no name", nullptr, 1, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndentName(c.text, c.level).size(), c.length);
    }
}

}  // namespace
}  // namespace tolbtest

namespace tolbtest {
namespace {

using RenderQueue = ControlsTest;

// Makes a PNG entry with its present status and the status it last finished with; a click on the
// row's icon switches between those two. The last part of the output path, "frames", is what the
// row shows in brackets. A variable index of -1 adds nothing to the row's name, while 3 adds
// "(3)".
std::unique_ptr<RenderItemUnit> Entry(int32_t status, int32_t completed, int32_t variableIndex) {
    auto item = std::make_unique<RenderItemUnit>();
    item->renderStatus = status;
    item->completedRenderStatus = completed;
    item->outputPath = "/renders/out/frames";
    item->outputType = RenderItemUnit::kTypePNG;
    item->variableIndex = variableIndex;
    return item;
}

TEST_F(RenderQueue, RowsShowTheirEntriesAndToggleTheStatus) {
    DravLayerList queue(qvRect(10, 10, 410, 210), top.get(), 8, DravLayerList::kRenderQueue, false);
    // Each pair is the present status and the finished one. The first entry is done; the second is
    // queued again after an error.
    const std::pair<int32_t, int32_t> entries[] = {{RenderItemUnit::kRenderedOK, RenderItemUnit::kRenderedOK},
                                                   {RenderItemUnit::kNotRendered, RenderItemUnit::kRenderedError}};
    for (size_t i = 0; i < std::size(entries); ++i) {
        auto row = queue.CreateRow(DravLayer::kRenderRow);
        row->SetRenderItem(Entry(entries[i].first, entries[i].second, i == 0 ? -1 : 3));
        row->Rename(i == 0 ? "Logo" : "Titles");
        row->SetDepth(1);
        // The list owns the row from here on, so the test reaches it through RowAt afterwards.
        queue.AppendRow(std::move(row));
    }
    queue.LayOutRows();
    PumpAll();
    EXPECT_EQ(queue.RowAt(0)->DisplayName(), "Logo    [frames_0000.png]");
    EXPECT_EQ(queue.RowAt(1)->DisplayName(), "Titles    [frames_0000.png]    (3)");

    // Clicking the done icon queues the entry again; clicking the queued icon gives back
    // the status it finished with.
    for (int32_t expected : {int32_t(RenderItemUnit::kNotRendered), int32_t(RenderItemUnit::kRenderedOK)}) {
        Click(*queue.RowAt(0), 5, 10);
        EXPECT_EQ(queue.RowAt(0)->GetRenderItem()->renderStatus, expected);
    }
    // This entry starts out queued, so a single click is enough to bring back the error it
    // finished with.
    Click(*queue.RowAt(1), 5, 10);
    EXPECT_EQ(queue.RowAt(1)->GetRenderItem()->renderStatus, RenderItemUnit::kRenderedError);

    // Deleting with nothing selected beeps; a silent delete of a selected row asks nothing.
    const int beeps = DefaultHeadlessUIServices().BeepCount();
    qvEvent remove;
    remove.kind = qvEvent::kCommand;
    remove.id = DravLayerList::kDeleteId;
    // Asks for the silent delete. The same event is sent twice: first with nothing selected, then
    // with the second row selected.
    remove.value = 1;
    queue.HandleEvent(remove);
    EXPECT_EQ(DefaultHeadlessUIServices().BeepCount(), beeps + 1);
    queue.RowAt(1)->SetSelected(true, false);
    // Selecting the row also marks its entry.
    EXPECT_TRUE(queue.RowAt(1)->GetRenderItem()->selected);
    queue.HandleEvent(remove);
    // Only the selected row is gone, and the queue still has "Logo" as its first row.
    ASSERT_EQ(queue.RowCount(), 1);
    EXPECT_EQ(queue.RowAt(0)->DisplayName(), "Logo    [frames_0000.png]");
    EXPECT_TRUE(DefaultHeadlessUIServices().Alerts().empty());
}

}  // namespace
}  // namespace tolbtest
