// The selection operations of SceneX: the ordered selection and the rules that make it
// follow the model's structure (parts stand for their selectable object, the characters
// of a linked text stand for its text object, fragments of a node with link children
// stand for that node).

#include "scene/SceneX.h"

#include "scene/DAGNode.h"
#include "scene/MemberRegistry.h"

// Selection notices go to objects only.
static void NotifySelected(SceneMember* member, bool notify) {
    if (member != nullptr && member->GetKind() == kKindObject) member->OnSelected(notify);
}

static void NotifyDeselected(SceneMember* member) {
    if (member != nullptr && member->GetKind() == kKindObject) member->OnDeselected(true);
}

static constexpr uint32_t kStateSelectable = 0x08;
static constexpr uint32_t kStateFragment = 0x40;
// A bound on walks up the hierarchy (which holds no cycles).
static constexpr int kMaxWalk = 4096;

static bool promotionSwitch = true;

void SceneX::SetSelectionPromotion(bool on) { promotionSwitch = on; }

bool SceneX::SelectionPromotion() { return promotionSwitch; }

SceneMember* SceneX::GetSelected(int32_t index) const {
    if (index < 0 || index >= selection.Count()) return nullptr;
    return selection[index];
}

bool SceneX::IsInSelection(const SceneMember* member) const {
    for (SceneMember* selected : selection) {
        if (selected == member) return true;
    }
    return false;
}

// The position of the member in the selection, or -1.
static int32_t SelectionIndex(const GrowArray<SceneMember*>& selection, const SceneMember* member) {
    for (int32_t i = 0; i < selection.Count(); ++i) {
        if (selection[i] == member) return i;
    }
    return -1;
}

void SceneX::ForgetSelected(const SceneMember* member) {
    for (int32_t i = selection.Count() - 1; i >= 0; --i) {
        if (selection[i] == member) selection.RemoveAt(i);
    }
}

SceneMember* SceneX::SelectableAncestor(SceneMember* member) const {
    if (member == nullptr || member->GetKind() != kKindObject) return member;
    auto* node = dynamic_cast<DAGNode*>(member);
    for (int steps = 0; node != nullptr && steps < kMaxWalk; ++steps) {
        if (node->GetKind() != kKindObject) break;
        if ((node->StateFlags() & kStateSelectable) != 0) return node;
        node = node->GetParent();
    }
    return member;
}

void SceneX::SelectOnly(SceneMember* member, bool notify) {
    SceneMember* target = SelectableAncestor(member);
    for (SceneMember* selected : selection) NotifyDeselected(selected);
    selection.Clear();
    if (target != nullptr) {
        selection.Append(target);
        NotifySelected(target, notify);
    }
    if (promotionSwitch) PromoteLinkedSelection();
}

void SceneX::ToggleSelection(SceneMember* member, bool notify) {
    SceneMember* target = SelectableAncestor(member);
    if (target == nullptr) return;
    int32_t index = SelectionIndex(selection, target);
    if (index >= 0) {
        NotifyDeselected(target);
        selection.RemoveAt(index);
        return;
    }
    selection.Append(target);
    NotifySelected(target, notify);
    if (promotionSwitch) PromoteLinkedSelection();
}

void SceneX::AddToSelection(SceneMember* member, bool notify, bool useAncestor, bool promote) {
    if (useAncestor) member = SelectableAncestor(member);
    if (member != nullptr && !IsInSelection(member)) {
        selection.Append(member);
        NotifySelected(member, notify);
    }
    if (promote && promotionSwitch) PromoteLinkedSelection();
}

void SceneX::MakePrimarySelection(SceneMember* member) {
    SceneMember* target = SelectableAncestor(member);
    int32_t index = SelectionIndex(selection, target);
    if (index < 0) {
        // SelectOnly promotes.
        SelectOnly(target, true);
        return;
    }
    selection.RemoveAt(index);
    selection.InsertAfter(-1, target);
    if (promotionSwitch) PromoteLinkedSelection();
}

void SceneX::ClearSelection(bool notify) {
    if (notify) {
        for (SceneMember* selected : selection) NotifyDeselected(selected);
    }
    selection.Clear();
}

void SceneX::BringToFrontOfSelection(SceneMember* object) {
    int32_t index = SelectionIndex(selection, object);
    if (index == 0) return;
    if (index < 0) {
        // Not selected itself: its selectable ancestor goes first, moved there when it is
        // selected already, so that the selection holds it once.
        object = SelectableAncestor(object);
        if (object == nullptr) return;
        index = SelectionIndex(selection, object);
        if (index == 0) return;
    }
    if (index > 0) selection.RemoveAt(index);
    selection.InsertAfter(-1, object);
}

void SceneX::PromoteInto(SceneMember* replacement) {
    NameRefArray gathered;
    gathered.Append(replacement->GetNameRef());
    if (auto* node = dynamic_cast<DAGNode*>(replacement); node != nullptr) node->CollectDescendants(gathered, false);
    for (const NameRef& ref : gathered) {
        auto* member = static_cast<SceneMember*>(ref.Value());
        if (member == nullptr || IsInSelection(member)) continue;
        selection.Append(member);
        NotifyDeselected(member);
        NotifySelected(member, true);
    }
}

// For the object of one character of a text: the text object standing for it when the
// text is linked, else null (the character stays selected on its own). `isCharacter`
// tells whether the member is such an object at all.
static SceneMember* LinkedTextObjectOf(const SceneX& scene, SceneMember* member, bool& isCharacter) {
    SceneMember* block = nullptr;
    int32_t index = 0;
    isCharacter = scene::FindTextCharacter(member, block, index);
    if (!isCharacter || block == nullptr || !scene::IsTextBlockLinked(*block)) return nullptr;
    char name[SceneMember::kNameSize];
    scene::TextObjectNameOf(*block).CopyTo(name, sizeof name);
    return scene.FindObject<SceneMember>(name);
}

// For a fragment of a node with link children: that node, else null.
static SceneMember* LinkedHolderOf(SceneMember* member) {
    if (member->GetKind() != kKindObject) return nullptr;
    auto* node = dynamic_cast<DAGNode*>(member);
    if (node == nullptr || (node->StateFlags() & kStateFragment) == 0) return nullptr;
    DAGNode* holder = node->GetParent();
    if (holder == nullptr || !holder->HasFlags(DAGNode::kFlagLinkChildren)) return nullptr;
    return holder;
}

bool SceneX::PromoteLinkedSelection() {
    bool isCharacter = false;
    SceneMember* frontText = selection.Count() > 0 ? LinkedTextObjectOf(*this, selection[0], isCharacter) : nullptr;
    bool changed = false;
    for (int32_t i = 0; i < selection.Count(); ++i) {
        SceneMember* selected = selection[i];
        SceneMember* replacement = LinkedTextObjectOf(*this, selected, isCharacter);
        if (!isCharacter) replacement = LinkedHolderOf(selected);
        if (replacement == nullptr || IsInSelection(replacement)) continue;
        selection.RemoveAt(i);
        changed = true;
        PromoteInto(replacement);
        // The member that moved into position i is not examined in this pass.
    }
    if (frontText != nullptr) BringToFrontOfSelection(frontText);
    return changed;
}

void SceneX::DeleteSelection(bool all) {
    // Members are listed by name reference: a member deleted as a group's child frees its
    // name, so a second mention of it (it was selected too) finds nothing to delete.
    NameRefArray doomed;
    for (SceneMember* selected : selection) {
        auto* node = dynamic_cast<DAGNode*>(selected);
        if (node != nullptr && selected->GetKind() == kKindObject &&
            (all || (node->GetParent() != nullptr && node->GetParent()->GetKind() == kKindRoot))) {
            NameRefArray below;
            node->CollectDescendants(below, true);
            for (const NameRef& ref : below) {
                auto* member = static_cast<SceneMember*>(ref.Value());
                if (member != nullptr && !IsInSelection(member)) doomed.Append(ref);
            }
        }
        doomed.Append(selected->GetNameRef());
    }
    for (int32_t i = doomed.Count() - 1; i >= 0; --i) {
        auto* member = static_cast<SceneMember*>(doomed[i].Value());
        if (member == nullptr) continue;
        if (member->GetKind() == kKindGroup) {
            auto* group = static_cast<DAGNode*>(member);
            NameRefArray kids = group->GetChildRefs();
            for (int32_t k = kids.Count() - 1; k >= 0; --k) DeleteMember(static_cast<SceneMember*>(kids[k].Value()));
        } else if (member->GetKind() == kKindObject) {
            DeleteMember(member);
        }
    }
    selection.Clear();
}
