// The segment's operations on its animation groups.

#include "anim/AnimTrackSegment.h"

#include "anim/internal/AnimReading.h"

#include "scene/Group.h"
#include "scene/Root.h"
#include "scene/SceneX.h"

#include "foundation/SystemUtilities.h"

#include <algorithm>
#include <limits>

using namespace anim::detail;

// Moves a hierarchy node directly under its scene's root. It does nothing for a null member, for a
// kind that is not a hierarchy node, without a scene or root, or when the node is there already.
// The kind check has to come before the cast to DAGNode.
static void MoveUnderRoot(SceneMember* member) {
    if (member == nullptr || !IsHierarchyNodeKind(member)) return;
    SceneX* scene = member->GetScene();
    Root* root = scene != nullptr ? scene->GetRoot() : nullptr;
    auto* node = static_cast<DAGNode*>(member);
    if (root != nullptr && node->GetParent() != root) node->SetParentByName(root->GetName());
}

// The new group starts out soft, and a null name becomes the placeholder name. The returned
// reference stays valid while the list grows, because the list holds pointers and the group itself
// does not move; it ends when the group is erased.
AnimGroup& AnimTrackSegment::AppendGroup(const char* name) {
    groups.push_back(std::make_unique<AnimGroup>(*scene, name != nullptr ? name : AnimGroup::kPlaceholderName, false));
    return *groups.back();
}

// The first group in list order that holds the object wins. outIndex is written only on a hit, so
// a caller that passes one should set it beforehand.
AnimGroup* AnimTrackSegment::FindGroupContaining(const SceneMember* object, int32_t* outIndex) {
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->HasMember(object)) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return groups[i].get();
        }
    return nullptr;
}

AnimGroup* AnimTrackSegment::FindGroupByNode(const SceneMember* node, int32_t* outIndex) {
    // A group may be without a node, and its null would match a null argument, so that case is
    // answered before the search.
    if (node == nullptr) return nullptr;
    for (size_t i = 0; i < groups.size(); ++i)
        if (groups[i]->GetGroupNode() == node) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return groups[i].get();
        }
    return nullptr;
}

bool AnimTrackSegment::IsGroupMember(const SceneMember* object) {
    return object != nullptr && FindGroupContaining(object, nullptr) != nullptr;
}

void AnimTrackSegment::EnsureGroupNodes() {
    for (auto& group : groups)
        if (group->GetGroupNode() == nullptr) group->EnsureGroupNode();
}

// The group passed in may belong to another segment, as in SyncGroupsFrom. One member is enough
// for true: it needs an inherited element here and must not already sit in one of this segment's
// groups.
bool AnimTrackSegment::GroupCanBeInherited(const AnimGroup& group) {
    for (int32_t i = 0; i < group.MemberCount(); ++i) {
        SceneMember* member = group.MemberAt(i);
        if (member == nullptr) continue;
        AnimElementCache* element = FindElementCache(elements, member, nullptr);
        if (element != nullptr && element->isInherited && !IsGroupMember(member)) return true;
    }
    return false;
}

// Takes the node's element and group out of this segment only. The scene node is not deleted here;
// DeleteEmptyGroups does that once no segment uses it. Without a group for the node nothing
// happens, not even to an element that names it.
void AnimTrackSegment::RemoveGroup(const SceneMember* node) {
    int32_t index = -1;
    if (FindGroupByNode(node, &index) == nullptr) return;
    int32_t elementIndex = -1;
    if (FindElementByGroupNode(elements, node, &elementIndex) != nullptr)
        elements.erase(elements.begin() + elementIndex);
    groups.erase(groups.begin() + index);
}

// Works in two ways, chosen by name. If this segment already has a group on the scene group of
// that name, that group is recentred and the object list is ignored; otherwise a new group is
// built from the objects and gets its own element. The result can be null, so callers have to
// check it.
AnimGroup* AnimTrackSegment::CreateAnimGroup(SceneX& targetScene, const char* name,
                                             const std::vector<SceneMember*>& objects, bool hard) {
    SceneMember* node = targetScene.FindGroup(name != nullptr ? name : "");
    // A list holding just one group makes no group within a group. It only sets the hard flag of
    // the segment's group with the given name, and returns null if there is none.
    if (objects.size() == 1 && objects.front() != nullptr && objects.front()->GetKind() == kKindGroup) {
        AnimGroup* existing = FindGroupByNode(node, nullptr);
        if (existing != nullptr) existing->hard = hard;
        Beep();
        changed = true;
        return existing;
    }
    changed = true;
    AnimGroup* result = node != nullptr ? FindGroupByNode(node, nullptr) : nullptr;
    const bool isNew = result == nullptr;
    std::unique_ptr<AnimGroup> made;
    // The new group's element goes before its first member's element, wherever that is
    // (a fixed start of 1000 left it short of members further down long lists).
    int32_t position = std::numeric_limits<int32_t>::max();
    if (isNew) {
        made = std::make_unique<AnimGroup>(targetScene, name, hard);
        MoveUnderRoot(made->GetGroupNode());
        auto addObject = [&](SceneMember* object) {
            made->AddMember(object);
            // Keeps the lowest element index among the members: with members at 6 and 3 the
            // group's element goes in at 3. A member without an element leaves the position as it
            // is.
            int32_t e = -1;
            if (FindElementCache(elements, object, &e) != nullptr && e < position) position = e;
        };
        for (SceneMember* entry : objects) {
            if (entry == nullptr) continue;
            if (entry->GetKind() == kKindObject) {
                addObject(entry);
            } else if (entry->GetKind() == kKindGroup) {
                auto* groupNode = static_cast<DAGNode*>(entry);
                // A group in the list is flattened: its child objects become members, while
                // children of other kinds, such as an inner group, are passed over.
                for (int32_t c = 0; c < groupNode->CountChildren(false); ++c) {
                    DAGNode* child = groupNode->GetChild(c);
                    if (child != nullptr && child->GetKind() == kKindObject) addObject(child);
                }
            }
        }
        // The node was created together with the group, so it has to be taken out of the scene
        // again when no member was found. The segment's lists are still untouched at this point.
        if (made->MemberCount() == 0) {
            targetScene.DeleteMember(made->GetGroupNode());
            return nullptr;
        }
        const std::vector<SceneMember*> newMembers = made->GetMembers();
        // The members leave their former groups so that an object is not held by two groups of the
        // segment. The new group is not in the list yet and therefore keeps them.
        for (auto& group : groups) group->RemoveMembersAndReparent(newMembers);
        result = made.get();
    }
    // Recentring has to start from the segment's stored start transforms, not from whatever frame
    // was last applied to the live ones.
    for (auto& element : elements) element->LiveTransform().Assign(element->StartTransform());
    result->Recenter(true);
    // For an existing group only the live transforms have been updated. Storing them as start
    // transforms is left to the caller, as RecenterAnimGroups does.
    if (!isNew) return result;

    auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
    cache->SetInherited(*this, false);
    cache->isAnimated = true;
    cache->SetObject(nullptr);
    cache->SetGroup(result->GetGroupNode());
    // If no member has an element, position still holds the largest int32_t, and the group's
    // element goes to the end of the list.
    if (position < 0 || position > int32_t(elements.size())) position = int32_t(elements.size());
    elements.insert(elements.begin() + position, std::move(cache));
    // Moving the pointer does not move the group, so result stays valid.
    groups.push_back(std::move(made));
    ReattachElementObjects();
    SceneMember* groupNode = result->GetGroupNode();
    for (auto& element : elements) {
        const bool forNode = groupNode != nullptr && element->GetGroupMember() == groupNode;
        AnimGroup* holder = FindGroupContaining(element->GetObjectMember(), nullptr);
        const bool inGroup = holder != nullptr && holder->GetGroupNode() == groupNode;
        // Recentring concerns the node and its members, so only their elements store the live
        // transform as their new start; the others keep theirs.
        if (forNode || inGroup) element->SetStartTransform(element->LiveTransform());
    }
    return result;
}

void AnimTrackSegment::RecenterAnimGroups() {
    for (size_t i = 0; i < groups.size(); ++i) {
        AnimGroup& group = *groups[i];
        SceneMember* node = group.GetGroupNode();
        if (node == nullptr || node->GetScene() == nullptr) continue;
        // With the group's own name and an empty list, CreateAnimGroup finds the existing group
        // and recentres it instead of building one.
        CreateAnimGroup(*node->GetScene(), node->GetName(), {}, group.hard);
    }
    ReattachElementObjects();
    for (auto& element : elements) element->SetStartTransform(element->LiveTransform());
}

// Brings the inherited groups in line with the previous segment in two passes. The first walks the
// previous segment's elements and updates or adds groups and animated flags; the second drops
// inherited groups that the previous segment no longer has. Returns whether anything was added,
// changed or dropped.
bool AnimTrackSegment::SyncGroupsFrom(AnimTrackSegment& previous) {
    bool result = false;
    for (auto& element : elements) element->LiveTransform().Assign(element->StartTransform());
    for (size_t i = 0; i < previous.elements.size(); ++i) {
        AnimElementCache& q = *previous.elements[i];
        SceneMember* node = q.GetGroupMember();
        if (node != nullptr) {
            AnimGroup* g = previous.FindGroupByNode(node, nullptr);
            AnimGroup* h = FindGroupByNode(node, nullptr);
            if (h != nullptr) {
                AnimElementCache* f = FindElementByGroupNode(elements, node, nullptr);
                // Only an inherited group follows the previous segment. One created in this
                // segment has an element that is not inherited and keeps its own members.
                if (f != nullptr && f->isInherited) {
                    h->hard = !IsTransition();
                    if (g != nullptr && g->MemberCount() != h->MemberCount()) {
                        h->SetMembers(g->GetMembers());
                        result = true;
                    }
                    if (f->SyncAnimated(q)) result = true;
                }
                continue;
            }
            if (g == nullptr || !GroupCanBeInherited(*g)) continue;
            result = true;
            SceneMember* gNode = g->GetGroupNode();
            SceneX& home = gNode != nullptr && gNode->GetScene() != nullptr ? *gNode->GetScene() : *scene;
            auto group = std::make_unique<AnimGroup>(home, gNode != nullptr ? gNode->GetName() : nullptr, g->hard);
            group->Assign(*g);
            MoveUnderRoot(group->GetGroupNode());
            group->hard = !IsTransition();
            // The reference is taken before the pointer is moved into the list, and stays good
            // afterwards because the group itself does not move.
            AnimGroup& added = *group;
            groups.push_back(std::move(group));
            auto cache = std::make_unique<AnimElementCache>(*scene, animVersionMajor, animVersionMinor);
            cache->SetInherited(*this, true);
            cache->isAnimated = q.isAnimated;
            cache->SetObject(nullptr);
            cache->SetGroup(added.GetGroupNode());
            added.Recenter(true);
            NodeTransform& start = q.StartTransform();
            const Point3 t = start.GetTranslate();
            const Point3 o = start.GetOrigin();
            SceneMember* addedNode = added.GetGroupNode();
            if (addedNode != nullptr && IsHierarchyNodeKind(addedNode)) {
                NodeTransform& nodeTransform = static_cast<DAGNode*>(addedNode)->GetLocalTransform();
                // Read before the next line replaces the origin, since the translation below needs
                // the recentred value.
                const Point3 c = nodeTransform.GetOrigin();
                nodeTransform.SetOrigin(o);
                // With a recentred origin of 5 on one axis, a previous origin of 2 and a previous
                // translation of 1, the translation becomes 5 - (1 + 2) = 2.
                nodeTransform.SetTranslate(c - (t + o));
                cache->SetStartTransform(nodeTransform);
            }
            cache->SetParent(q.GetParentMember());
            // The element takes the same index as in the previous segment, or the end if this list
            // is shorter: index 7 in a list of 5 becomes 5.
            const size_t position = std::min(i, elements.size());
            elements.insert(elements.begin() + std::ptrdiff_t(position), std::move(cache));
            continue;
        }
        if (SceneMember* object = q.GetObjectMember(); object != nullptr) {
            AnimElementCache* own = FindElementCache(elements, object, nullptr);
            if (own != nullptr && own->isInherited && own->SyncAnimated(q)) result = true;
        }
    }
    // Runs backwards so that erasing an element does not shift those still to be visited.
    for (int32_t i = int32_t(elements.size()) - 1; i >= 0; --i) {
        AnimElementCache& element = *elements[size_t(i)];
        SceneMember* node = element.GetGroupMember();
        if (node == nullptr || !element.isInherited) continue;
        if (previous.FindGroupByNode(node, nullptr) != nullptr) continue;
        int32_t groupIndex = -1;
        AnimGroup* own = FindGroupByNode(node, &groupIndex);
        if (own == nullptr) continue;
        // The members are moved out while the group still exists to list them.
        own->MoveMembersToRoot();
        groups.erase(groups.begin() + groupIndex);
        elements.erase(elements.begin() + i);
        result = true;
    }
    for (auto& group : groups)
        if (GroupCanBeInherited(*group)) group->hard = !IsTransition();
    if (result) changed = true;
    return result;
}

// Looks at this segment's groups and removes those that have no members in any segment from index
// on. The scene node goes too, but only if no segment in the whole list, earlier ones included,
// still has a group on it.
void AnimTrackSegment::DeleteEmptyGroups(std::vector<AnimTrackSegment*>& segments, int32_t index) {
    if (index < 0) return;
    for (int32_t gi = int32_t(groups.size()) - 1; gi >= 0; --gi) {
        // RemoveGroup below can shorten this very list, so the index is tested again on each turn.
        if (gi >= int32_t(groups.size())) continue;
        SceneMember* node = groups[size_t(gi)]->GetGroupNode();
        bool keep = false;
        for (size_t s = size_t(index); s < segments.size() && !keep; ++s) {
            AnimGroup* group = segments[s]->FindGroupByNode(node, nullptr);
            keep = group != nullptr && group->MemberCount() > 0;
        }
        // A group without a node is left alone, because the lookups go by node and could not find
        // it in the other segments.
        if (keep || node == nullptr) continue;
        for (size_t s = size_t(index); s < segments.size(); ++s) segments[s]->RemoveGroup(node);
        bool stillUsed = false;
        for (AnimTrackSegment* segment : segments)
            if (segment->FindGroupByNode(node, nullptr) != nullptr) stillUsed = true;
        if (stillUsed) continue;
        int32_t elementIndex = -1;
        // RemoveGroup leaves a segment alone when it has no group for the node, so an element
        // still naming the node is removed here, before the node is deleted.
        if (FindElementByGroupNode(elements, node, &elementIndex) != nullptr)
            elements.erase(elements.begin() + elementIndex);
        if (IsHierarchyNodeKind(node)) {
            auto* groupNode = static_cast<DAGNode*>(node);
            // The children move to the root before their parent is deleted. Counting down keeps
            // the remaining indices right as each child leaves.
            for (int32_t c = groupNode->CountChildren(false) - 1; c >= 0; --c) MoveUnderRoot(groupNode->GetChild(c));
        }
        if (node->GetScene() != nullptr) node->GetScene()->DeleteMember(node);
    }
}
