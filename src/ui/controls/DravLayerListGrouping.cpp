// The Group Selected and Ungroup Selected commands of the layer list.

#include "ui/controls/DravLayerList.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "objects/ObjectP.h"
#include "scene/BoundingBox.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "text/TextBlock.h"
#include "foundation/ByteString.h"
#include "toolkit/qvAlert.h"
#include "foundation/AttentionMessage.h"
#include "foundation/Matrix4.h"
#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <cstring>
#include <string>

/// The animate-by setting of a text block that animates each letter on its own.
static constexpr int32_t kAnimateByCharacter = 5;

static bool IsGroupNull(const DAGNode* node) {
    // The cast of a null pointer gives null, so a row without a member can pass its node straight
    // in and gets false.
    const auto* primitive = dynamic_cast<const ObjectP*>(node);
    return primitive != nullptr && primitive->PrimitiveType() == PrimitiveType::GroupNull;
}

// The frame number stays the same; the call is made so that the scene is evaluated again at the
// current time. Without a track manager it does nothing.
static void GoToCurrentFrame(DravTrackManager* tracks) {
    if (tracks != nullptr) tracks->GoToFrame(tracks->GetCurrentFrame(), true, false, true);
}

// Checks the selection first, then settles text blocks, records the undo step and leaves the
// actual work to GroupSelectedRows. Each refusal returns null before that step is recorded. The
// row edit guard lives until the return, so it also covers the refreshes at the end.
DAGNode* DravLayerList::GroupSelected(const char* name) {
    const RowEdit editing(*this);
    SceneX* scene = Scene();
    DravTrackManager* tracks = TrackManager();
    if (scene == nullptr || scene->SelectionCount() == 0) {
        ShowAttentionMessage("No objects are selected.\r\rSelect some objects and try again.", GetTopWindow());
        return nullptr;
    }
    // Objects without a track are passed over, so a selection mixing them with objects of one
    // track is accepted. Only two different tracks refuse the command, and without a track manager
    // the loop does not run.
    const AnimTrack* first = nullptr;
    for (int32_t i = 0; tracks != nullptr && i < scene->SelectionCount(); ++i) {
        const AnimTrack* track = tracks->FindTrackOfObject(scene->GetSelected(i));
        if (track == nullptr) continue;
        if (first == nullptr) first = track;
        if (track != first) {
            ShowAttentionMessage("You cannot group objects on different tracks.", GetTopWindow());
            return nullptr;
        }
    }
    // Letters grouped on their own: their text block goes back to animating by character
    // (after a question when it animated by larger units).
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        SceneMember* member = scene->GetSelected(i);
        TextBlock* block = nullptr;
        const auto* character = dynamic_cast<const DAGNode*>(member);
        if (character == nullptr || !TextBlock::IsTextCharObject(member, &block) || block == nullptr) continue;
        // A letter whose direct parent is selected too moves along with that parent, so it does
        // not count as grouped on its own and its block keeps its setting.
        if (character->GetParent() != nullptr && scene->IsInSelection(character->GetParent())) continue;
        const ByteString officialName = block->GetOfficialName(false);
        const std::string official(officialName.View());
        if (block->GetAnimateBy() != kAnimateByCharacter && block->GetAnimateBy() != 0) {
            const std::string question =
                "\rThis will revert " + official + " to Animate By Character.\r\rNo existing groups will be removed.";
            // Any answer but the first button leaves before the block, the rows or the scene are
            // touched.
            if (ShowAlert(GetTopWindow(), question.c_str(), "OK", "Cancel", nullptr, 0, nullptr) != 1) return nullptr;
        }
        block->SetAnimateBy(kAnimateByCharacter);
        // The block is looked up in the scene by its official name, because the track is resynced
        // through the text's object and not through the block itself.
        if (Object* textObject = scene->FindObject(official.c_str()); textObject != nullptr && tracks != nullptr)
            tracks->ResyncObjectTrack(textObject, false);
        break;
    }
    DravObjectManager* objects = ObjectManager();
    // GroupSelectedRows works from the selected rows, so when the selection grows to whole text
    // blocks the rows have to follow before it runs.
    if (objects != nullptr && objects->SelectWholeTextBlocks(true)) RefreshRows();
    RecordUndoForScene(*scene, true);
    // A null result does not end the command: the rows, the owner and the managers are still
    // brought up to date, and null is returned at the end.
    DAGNode* group = GroupSelectedRows(name);
    RefreshRows();
    LayOutRows();
    NotifyOwner(kNotifyMoved);
    GoToCurrentFrame(tracks);
    if (tracks != nullptr) tracks->StoreTransformsAtCurrentPose(true, true, false, nullptr, nullptr, false);
    if (objects != nullptr) objects->RefreshAfterEdit(true, true);
    LayOutRows();
    Redraw();
    return group;
}

// Works in three stages: it creates the group and places it in the scene, rebuilds the rows to
// match, then stores the result in the current pose. It keeps raw row pointers throughout, so it
// needs the caller's RowEdit to stop a manager refresh from replacing the rows.
DAGNode* DravLayerList::GroupSelectedRows(const char* name) {
    SceneX* scene = Scene();
    DravObjectManager* objects = ObjectManager();
    std::vector<DravLayer*> selected;
    CollectSelectedRows(selected, false);
    selected.erase(std::remove_if(selected.begin(), selected.end(), [](DravLayer* r) { return r->IsTrackRow(); }),
                   selected.end());
    // The first selected row decides where the group goes: under that row's parent, whatever
    // parents the other rows have. A top-level row has no parent row, which ends in the beep
    // below.
    DravLayer* oldParentRow = selected.empty() ? nullptr : ParentRowOf(selected.front());
    if (scene == nullptr || objects == nullptr || scene->SelectionCount() == 0 || oldParentRow == nullptr) {
        Beep();
        return nullptr;
    }
    std::vector<DAGNode*> members;
    for (DravLayer* row : selected) {
        row->SetSelectedFlag(false);
        if (DAGNode* node = row->GetMember()) members.push_back(node);
    }
    DAGNode* oldParent = oldParentRow->GetMember();
    // Noted while the first row is still attached; once DetachRows has taken it out, its place
    // could no longer be asked for.
    const int32_t oldIndex = oldParentRow->IndexOfChild(selected.front());
    GoToCurrentFrame(TrackManager());
    DeselectAllRows();
    scene->ClearSelection(false);
    if (!members.empty()) scene->AddToSelection(members.front(), false, false, false);

    Object* created = nullptr;
    objects->CreatePrimitive(scene, true, int32_t(PrimitiveType::GroupNull), false, false, nullptr, nullptr, &created,
                             nullptr);
    auto* group = dynamic_cast<DAGNode*>(created);
    // A failed creation leaves `created` null, and the cast then gives null as well.
    if (group == nullptr || oldParent == nullptr) {
        Beep();
        return nullptr;
    }
    // The group sits at the centre of the members' combined bounds, in the old parent's
    // frame; every member keeps its place in the world.
    BoundingBox bounds;
    for (DAGNode* node : members) {
        BoundingBox box;
        node->GetWorldBounds(box);
        // Members with empty bounds are left out of the union. When all are empty, the group keeps
        // the position it was created with.
        if (!box.IsEmpty()) bounds.Union(box);
    }
    // The parent comes first because the translation set below is relative to it. For example,
    // with an unrotated, unscaled parent at (4, 0, 0) and bounds centred on (10, 0, 0), the group
    // gets the local position (6, 0, 0).
    ReparentNode(group, oldParent);
    if (!bounds.IsEmpty()) {
        Matrix4 toParent;
        toParent.AssignInverse(oldParent->GetWorldMatrix());
        Point3 centre;
        TransformPoint3(centre, toParent, bounds.Center());
        group->GetLocalTransform().SetTranslate(centre);
    }
    // The pose under the time marker holds the new group where it was placed: moving the
    // members evaluates the poses again.
    if (DravTrackManager* tracks = TrackManager()) {
        std::vector<SceneMember*> placed{group};
        tracks->StoreTransformsAtCurrentPose(false, true, false, &placed, nullptr, false);
    }
    for (DAGNode* node : members) ReparentNode(node, group);
    if (!members.empty()) {
        // Moves the group in the scene's object list to just before the first member. It is taken
        // out first so that the index found counts a list without it; if the member is not found,
        // the index equals the count and the group goes to the end.
        scene->RemoveMember(group, kKindObject);
        int32_t firstIndex = 0;
        while (firstIndex < scene->MemberCount(kKindObject) && scene->MemberAt(kKindObject, firstIndex) != members[0])
            ++firstIndex;
        scene->InsertMember(group, kKindObject, firstIndex);
    }
    if (name != nullptr) {
        // The buffer has the fixed size of a member name: "Arm" gives "Arm Group", and a longer
        // name is cut to fit with its terminator kept. A name already taken is made unique in the
        // buffer before the rename.
        char groupName[SceneMember::kNameSize] = {};
        std::snprintf(groupName, sizeof groupName, "%s Group", name);
        if (scene->FindMember(groupName) != nullptr) scene->MakeUniqueName(groupName);
        scene->RenameMember(group, groupName);
    }

    // Rows: the group's row takes the first member's place and holds the members' rows.
    if (DravLayer* stray = FindRowOfMember(group)) {
        std::vector<std::unique_ptr<DravLayer>> dropped;
        DetachRows({stray}, dropped);
    }
    // `moved` owns the rows between leaving their old parents and entering the group, so the
    // pointers in `selected` stay valid.
    std::vector<std::unique_ptr<DravLayer>> moved;
    DetachRows(selected, moved);
    auto groupRow = CreateRow(oldParentRow->GetKind());
    groupRow->SetMember(group);
    // Taken before the row is moved into its parent, because `groupRow` is null afterwards.
    DravLayer* groupRaw = groupRow.get();
    oldParentRow->InsertChild(std::move(groupRow), oldIndex);
    for (auto& row : moved) {
        row->SetSelectedFlag(true);
        groupRaw->AddChild(std::move(row), -1, false);
    }
    groupRaw->SetSelectedFlag(true);
    // A group made without a name opens to show its members; a named one starts closed.
    groupRaw->SetExpanded(name == nullptr);
    // The scene selection was cut down to the first member before the group was created. It is
    // rebuilt here to match the flags just set on the rows: the group and all its members.
    scene->ClearSelection(false);
    scene->AddToSelection(group, false, false, false);
    for (DAGNode* node : members) scene->AddToSelection(node, false, false, false);
    // The pose under the time marker takes the new hierarchy, so evaluating keeps it; the
    // group turns about its own origin, the middle of what it holds.
    if (DravTrackManager* tracks = TrackManager()) {
        std::vector<SceneMember*> stored(members.begin(), members.end());
        stored.push_back(group);
        tracks->StoreTransformsAtCurrentPose(false, true, false, &stored, nullptr, false);
        if (auto* groupObject = dynamic_cast<Object*>(group)) {
            NameRefArray descendants;
            group->CollectDescendants(descendants, false);
            tracks->SetElementPivot(groupObject, Point3{}, &descendants, true);
        }
    }
    GoToCurrentFrame(TrackManager());
    return group;
}

// Refuses before anything changes, so a refusal leaves no undo step. With `recordUndo` false no
// step is taken here, and the caller has to provide one if it wants the change undoable.
void DravLayerList::UngroupSelected(bool recordUndo) {
    const RowEdit editing(*this);
    SceneX* scene = Scene();
    if (scene == nullptr || scene->SelectionCount() == 0) {
        ShowAttentionMessage("No objects are selected.\r\rSelect some objects and try again.", GetTopWindow());
        return;
    }
    // A letter belongs to its text object: only the whole text (object and letters) can
    // leave a group.
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        auto* character = dynamic_cast<DAGNode*>(scene->GetSelected(i));
        if (character == nullptr || !TextBlock::IsTextCharObject(character)) continue;
        DAGNode* parent = character->GetParent();
        DAGNode* grandparent = parent != nullptr ? parent->GetParent() : nullptr;
        // Both levels above the letter must exist and be selected. A letter whose parent is
        // selected but whose grandparent is not refuses the whole command, not just that letter.
        if (parent == nullptr || !scene->IsInSelection(parent) || grandparent == nullptr ||
            !scene->IsInSelection(grandparent)) {
            ShowAttentionMessage("\rYou cannot ungroup text objects.", GetTopWindow());
            return;
        }
    }
    if (recordUndo) RecordUndoForScene(*scene, true);
    UngroupSelectedRows();
    RefreshRows();
    LayOutRows();
    NotifyOwner(kNotifyMoved);
    if (DravObjectManager* objects = ObjectManager()) {
        objects->RefreshAfterEdit(true, true);
        objects->SelectionChanged(false);
    }
    LayOutRows();
    Redraw();
}

// Moves the selected rows up one level; a GROUP_NULL left without children is deleted.
void DravLayerList::UngroupSelectedRows() {
    SceneX* scene = Scene();
    if (scene == nullptr) return;
    GoToCurrentFrame(TrackManager());
    std::vector<DravLayer*> selected;
    CollectSelectedRows(selected, true);
    // Keeps only the topmost selected rows. If a group and a row inside it are both selected, the
    // group alone is handled; otherwise the inner row would be moved up a second time.
    selected.erase(std::remove_if(selected.begin(), selected.end(),
                                  [&](DravLayer* r) {
                                      return std::any_of(selected.begin(), selected.end(), [r](DravLayer* other) {
                                          return other != r && other->HasDescendant(r);
                                      });
                                  }),
                   selected.end());
    // What lies below the rows ungrouped is selected again once the emptied groups are gone.
    std::vector<DravLayer*> below;
    for (DravLayer* row : selected)
        for (int32_t c = 0; c < row->ChildCount(); ++c) row->ChildAt(c)->CollectFlat(below);
    // References are kept in place of node pointers because nodes are deleted before they are
    // used; each one is checked for null then.
    std::vector<NameRef> reselect;
    for (DravLayer* row : below)
        if (DAGNode* node = row->GetMember()) reselect.push_back(node->GetNameRef());
    bool skippedTrack = false;
    std::vector<DAGNode*> emptied;
    std::vector<SceneMember*> moved;
    // There are two cases. A row without children moves itself up beside its parent; a row with
    // children stays and hands them to its parent. With group G under track T holding A and B,
    // selecting A moves A into T and leaves B in G, while selecting G moves both into T and
    // empties G.
    for (auto it = selected.rbegin(); it != selected.rend(); ++it) {
        DravLayer* row = *it;
        // A track row is skipped without stopping the rest; the beep at the end reports it.
        if (row->IsTrackRow()) {
            skippedTrack = true;
            continue;
        }
        DravLayer* parentRow = ParentRowOf(row);
        if (parentRow == nullptr) continue;
        if (row->ChildCount() == 0) {
            if (parentRow->IsTrackRow()) continue;  // nothing leaves a track this way
            DravLayer* grandRow = ParentRowOf(parentRow);
            if (grandRow == nullptr || grandRow->GetMember() == nullptr) continue;
            if (DAGNode* node = row->GetMember()) {
                ReparentNode(node, grandRow->GetMember());
                moved.push_back(node);
            }
            // The row is owned by `taken` between the two parents; dropping it there would destroy
            // the row.
            std::unique_ptr<DravLayer> taken = parentRow->RemoveFromTree(row);
            grandRow->AddChild(std::move(taken), grandRow->IndexOfChild(parentRow), false);
            // The parent is marked only when its last child has just left, and only if it is a
            // GROUP_NULL; any other object stays without children.
            if (parentRow->ChildCount() == 0 && IsGroupNull(parentRow->GetMember()))
                emptied.push_back(parentRow->GetMember());
            continue;
        }
        DAGNode* target = parentRow->GetMember();
        const int32_t at = parentRow->IndexOfChild(row);
        // Walking backwards while inserting at one fixed index keeps the order. With `at` 1 and
        // children A, B, C, inserting C, then B, then A at 1 gives A, B, C from index 1 on, with
        // the old row behind them.
        for (int32_t c = row->ChildCount() - 1; c >= 0; --c) {
            DravLayer* child = row->ChildAt(c);
            if (DAGNode* node = child->GetMember(); node != nullptr && target != nullptr) {
                ReparentNode(node, target);
                moved.push_back(node);
            }
            std::unique_ptr<DravLayer> taken = row->RemoveFromTree(child);
            parentRow->AddChild(std::move(taken), at, false);
        }
        // The loop above has taken every child, so no count is needed here.
        if (IsGroupNull(row->GetMember())) emptied.push_back(row->GetMember());
    }
    if (DravTrackManager* tracks = TrackManager(); tracks != nullptr && !moved.empty())
        tracks->StoreTransformsAtCurrentPose(false, true, false, &moved, nullptr, false);
    if (!emptied.empty()) {
        RefreshRows();
        // DeleteSelection works on the selection, so it must hold the emptied groups and nothing
        // else; objects just moved out of them would be deleted too if they were still selected.
        scene->ClearSelection(false);
        for (DAGNode* node : emptied) scene->AddToSelection(node, false, false, false);
        std::vector<SceneMember*> members(emptied.begin(), emptied.end());
        // The groups leave their tracks and lose their rows before they are deleted, so that
        // neither goes on pointing at a deleted node.
        if (DravTrackManager* tracks = TrackManager()) tracks->DetachObjectsFromTracks(members);
        for (DAGNode* node : emptied) {
            if (DravLayer* row = FindRowOfMember(node)) {
                std::vector<std::unique_ptr<DravLayer>> gone;
                DetachRows({row}, gone);
            }
        }
        scene->DeleteSelection(false);
        for (const NameRef& ref : reselect)
            if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr && !scene->IsInSelection(member))
                scene->AddToSelection(member, false, false, false);
    }
    if (skippedTrack) Beep();
    GoToCurrentFrame(TrackManager());
}
