// Repairs of the element lists of scenes written by earlier versions, run after a scene
// was loaded: element groups become null objects, text-block elements start at rest.

#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimGroup.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/ObjectP.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

int DravTrackManager::UpgradeGroupedElements() {
    if (scene == nullptr) return 0;
    SceneX& sc = *scene;
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack& track = *GetTrack(t);
        if (track.GetTrackType() != kObjectTrack) continue;
        int32_t animType = track.GetAnimType();
        bool compared = animType != AnimTrack::kPerTrack;
        const std::vector<AnimTrackSegment*> segments = track.SegmentList();
        for (size_t s = 0; s < segments.size(); ++s) {
            AnimTrackSegment& segment = *segments[s];
            SceneMember* anchor = track.GetTargetObject();
            for (auto& element : segment.GetElementCaches()) {
                SceneMember* groupMember = element->GetGroupMember();
                if (groupMember == nullptr) {
                    if (SceneMember* object = element->GetObjectMember(); object != nullptr) anchor = object;
                    continue;
                }
                AnimGroup* group = segment.FindGroupByNode(groupMember, nullptr);
                const std::vector<SceneMember*> members =
                    group != nullptr ? group->GetMembers() : std::vector<SceneMember*>{};
                char name[256];
                std::snprintf(name, sizeof name, "Updated %s", groupMember->GetName());
                Object* null = sc.FindObject(name);
                if (null == nullptr) null = CreateNullPrimitive(sc, name, 0);
                // The null stands just before the group's first member in the object list.
                if (!members.empty() && members.front() != nullptr) {
                    sc.RemoveMember(null, kKindObject);
                    sc.InsertObject(null, sc.IndexOfObjectPointer(members.front()) - 1);
                }
                const bool hard = group != nullptr && group->hard;
                element->SetObject(null);
                element->SetGroup(nullptr);
                element->SetParent(nullptr);
                element->groupType = hard ? AnimElementCache::kGroupHard : AnimElementCache::kGroupSoft;
                SceneMember* first = !members.empty() ? members.front() : anchor;
                if (!track.FindAssociatedObject(null, nullptr, -1.0)) track.InsertAssociatedObjects({null}, first, true);
                anchor = first;
                for (SceneMember* member : members) {
                    if (member == nullptr) continue;
                    if (AnimElementCache* own = AnimTrackSegment::FindElementCache(segment.GetElementCaches(), member,
                                                                                   nullptr);
                        own != nullptr)
                        own->SetParent(null);
                    if (auto* node = dynamic_cast<DAGNode*>(member); node != nullptr) node->SetParentByName(name);
                }
            }
            segment.GetGroups().clear();
            segment.SetChanged(true);
            // A per-track track whose segments list different objects animates per segment.
            if (compared || s == 0) continue;
            AnimElementList& previous = segments[s - 1]->GetElementCaches();
            AnimElementList& current = segment.GetElementCaches();
            bool differs = previous.size() != current.size();
            for (size_t e = 0; !differs && e < current.size(); ++e)
                differs = previous[e]->GetObjectMember() != current[e]->GetObjectMember();
            if (differs) {
                animType = AnimTrack::kPerSegment;
                compared = true;
            }
        }
        track.SetAnimType(animType);
    }
    return 0;
}

int DravTrackManager::AddMissingPoseElements() {
    if (scene == nullptr || setMode) return 0;
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack& track = *GetTrack(t);
        // A per-segment track's poses may hold different objects on purpose.
        if (track.GetTrackType() != kObjectTrack || track.GetAnimType() != AnimTrack::kPerTrack) continue;
        const std::vector<SceneMember*> objects = track.CollectAssociatedObjects(-1.0, false);
        for (AnimTrackSegment* segment : track.SegmentList())
            if (!segment->IsTransition()) segment->AddMissingElementCaches(objects);
        // A record made here for an object under the root is read back as one without a
        // parent, which the next load hangs under the track's node: so does this one.
        HangParentlessElementsUnderNode(track);
    }
    return 0;
}

int DravTrackManager::ResetTextBlockElements() {
    if (scene == nullptr || setMode) return 0;
    for (int32_t t = 0; t < TrackCount(); ++t)
        for (AnimTrackSegment* segment : GetTrack(t)->SegmentList())
            for (auto& element : segment->GetElementCaches()) {
                if (!IsTextObjectMember(element->GetObjectMember())) continue;
                NodeTransform identity("trs", "xyz");
                element->SetStartTransform(identity);
                NodeTransform tweak("trs", "xyz");
                element->SetTweakTransform(tweak);
            }
    return 0;
}

int DravTrackManager::AddMissingTrackNodes() {
    if (scene == nullptr) return 0;
    SceneX& sc = *scene;
    const double frame = GetCurrentFrame();
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack& track = *GetTrack(t);
        if (track.GetTargetObject() == nullptr) {
            std::vector<SceneMember*> objects;
            for (SceneMember* object : track.CollectAssociatedObjects(frame, false))
                if (object != nullptr) objects.push_back(object);
            SceneMember* anchor = objects.empty() ? nullptr : objects.front();
            const std::string name = track.GetName();
            const std::string trackName = name + "_AnimTrack";
            sc.RenameMember(&track, trackName.c_str());
            const int32_t states[3] = {track.IsHidden(), track.GetSoloState(), track.GetLockState()};
            // The node takes the track's old name, when the track gave it up and nothing else
            // holds it (a track whose new name another track held keeps its own): a name two
            // members held would be renamed at the next read.
            char nodeName[SceneMember::kNameSize];
            std::snprintf(nodeName, sizeof nodeName, "%s", name.c_str());
            if (sc.FindMember(nodeName) != nullptr) sc.MakeUniqueName(nodeName);
            ObjectP* node = CreateNullPrimitive(sc, nodeName, 0);
            node->SetVisible(states[0] == 0);
            node->SetSolo(states[1] == 0);
            node->SetSoloGhost(states[1] == 2);
            node->SetLocked(states[2] == 0);
            // The node stands just before the track's first object.
            const int32_t at = anchor != nullptr ? sc.IndexOfObjectPointer(anchor) : 0;
            sc.RemoveMember(node, kKindObject);
            sc.InsertObject(node, at - 1);
            track.SetTargetNode(node->GetNameRef());
            node->SetOpenHierarchy(true);
            track.EnsureTargetFirst();
            // Taking the node in evaluates the track's poses, each leaving the objects it
            // holds where it puts them. The pose of the current frame alone places the
            // objects once the scene is read, as at the next read, which finds the node
            // written: an object no pose of the current frame holds stays where it was read.
            std::vector<std::pair<DAGNode*, NodeTransform>> placed;
            for (AnimTrackSegment* segment : track.SegmentList())
                for (auto& element : segment->GetElementCaches())
                    if (auto* object = dynamic_cast<DAGNode*>(element->GetObjectMember()); object != nullptr)
                        placed.emplace_back(object, object->GetLocalTransform());
            PutObjectsOnTrack(t, {node}, anchor, false, true);
            for (auto& [object, transform] : placed) object->GetLocalTransform().Assign(transform);
        }
        HangParentlessElementsUnderNode(track);
    }
    return 0;
}

void DravTrackManager::HangParentlessElementsUnderNodes() {
    if (scene == nullptr) return;
    for (int32_t t = 0; t < TrackCount(); ++t) HangParentlessElementsUnderNode(*GetTrack(t));
}

// Whether the track's list of objects holds the member.
static bool IsListedOn(const AnimTrack& track, const SceneMember& member) {
    for (const NameRef& ref : track.AssociatedObjects())
        if (ref.Equals(member.GetNameRef())) return true;
    return false;
}

// Whether the member is an object other than a text object, right under the scene's root.
static bool IsGroupUnderTheRoot(const SceneMember& member) {
    const auto* node = dynamic_cast<const DAGNode*>(&member);
    return node != nullptr && !IsTextObjectMember(&member) && IsRootNode(node->GetParent());
}

void DravTrackManager::HangParentlessElementsUnderNode(AnimTrack& track) {
    Object* node = track.GetTargetObject();
    if (node == nullptr) return;
    for (AnimTrackSegment* segment : track.SegmentList())
        for (auto& element : segment->GetElementCaches()) {
            SceneMember* parent = element->GetParentMember();
            auto* object = dynamic_cast<DAGNode*>(element->GetObjectMember());
            if (object == nullptr || object == node) continue;
            // A record names the node its element hangs under as it was written: a camera,
            // a light or a group is where the user put the element, and keeps it.
            // A parent object off the track (the object a letter hung under before the read
            // gave its track a node) holds the element no more: the track took it under its
            // node, and the next read would take that parent onto the track too. A group off
            // the track right under the scene's root (a set group made over the text) is
            // where the user put the element, and keeps it.
            if (parent != nullptr && IsHierarchyNodeKind(parent) && parent->GetKind() != kKindObject) continue;
            if (parent != nullptr && parent->GetKind() == kKindObject &&
                (parent == node || IsListedOn(track, *parent) || IsGroupUnderTheRoot(*parent)))
                continue;
            object->SetParent(node->GetNameRef());
            element->SetParent(node);
        }
}
