// Tracks of older scenes brought to the current animation format, the numbered sets of
// the set mode turned into track contents, and the timeline's rows made again from the
// scene's tracks after a scene was loaded or replaced.

#include "managers/DravTrackManager.h"

#include "managers/internal/UserQuestions.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/NodeTransform.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include <cstdio>
#include <utility>
#include <vector>

namespace {

// Segments written before version 4 keep extruded objects' depth in their origins.
constexpr int32_t kLastOldFormat = 3;

void AppendUnique(std::vector<SceneMember*>& list, SceneMember* member) {
    if (member == nullptr) return;
    for (SceneMember* known : list)
        if (known == member) return;
    list.push_back(member);
}

}  // namespace

bool DravTrackManager::ConfirmTrackConversion(int32_t row) {
    if (scene == nullptr) return true;
    if (row < 0) {
        // The only row, or else the first with a selection.
        if (TrackCount() == 1) {
            row = 0;
        } else {
            for (int32_t i = 0; i < TrackCount() && row < 0; ++i)
                if (TrackHasSelection(*GetTrack(i))) row = i;
        }
    }
    AnimTrack* track = GetTrack(row);
    if (track == nullptr || track->GetTrackType() != kObjectTrack) return true;
    // A track without segments counts as old: its format is that of its first segment.
    const int32_t format = track->SegmentCount() > 0 ? track->GetSegment(0)->VersionMajor() : 0;
    if (format > kLastOldFormat) return true;
    char message[512];
    std::snprintf(message, sizeof message,
                  "\rThis operation requires track '%s' to be converted to the new animation format.\rConversion may "
                  "cause slight changes in position.",
                  track->GetName());
    if (managers::detail::AskUser(message, "Convert", "Cancel", nullptr) == 2) return false;
    ConvertTrackToNewFormat(track);
    return true;
}

int DravTrackManager::ConvertTrackToNewFormat(AnimTrack* track) {
    if (scene == nullptr) return 0;
    // The objects whose depth moved from their own transforms into the poses.
    std::vector<SceneMember*> moved;
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack* candidate = GetTrack(t);
        if (track != nullptr && candidate != track) continue;
        for (AnimTrackSegment* segment : candidate->SegmentList()) {
            if (segment->VersionMajor() <= kLastOldFormat)
                for (auto& element : segment->GetElementCaches()) {
                    Object* object = element->GetObject();
                    if (object != nullptr && object->ObjectType() == Object::kTypeX) AppendUnique(moved, object);
                }
            segment->ConvertToCurrentVersion();
            segment->SetChanged(true);
        }
    }
    if (!moved.empty()) {
        // The objects show the converted poses before the pose under the current frame
        // takes their transforms.
        RebuildTracks(track);
        GoToFrame(-1.0, true, false, true);
        StoreTransformsAtCurrentPose(false, true, false, &moved, nullptr, true);
    }
    RebuildTracks();
    return 0;
}

int DravTrackManager::ConvertGroupsToTracks() {
    if (scene == nullptr || !setMode) return 0;
    SceneX& sc = *scene;
    Root* root = sc.GetRoot();
    // The children of groups 17 and above join group 0.
    std::vector<SceneMember*> carried;
    for (int32_t n = sc.GroupCount() - 1; n >= 0; --n) {
        Group* group = sc.GetGroup(n);
        if (group == nullptr) continue;
        group->GetLocalTransform() = NodeTransform("trs", "xyz");
        std::vector<SceneMember*> children;
        for (int32_t i = 0; i < group->GetChildRefs().Count(); ++i) AppendUnique(children, group->GetChild(i));
        if (n < kSetCount) {
            if (n == 0) children.insert(children.end(), carried.begin(), carried.end());
            if (AnimTrack* track = GetTrack(n); track != nullptr && !children.empty()) {
                if (Object* node = track->GetTargetObject(); node != nullptr)
                    for (SceneMember* child : children)
                        if (auto* asNode = dynamic_cast<DAGNode*>(child); asNode != nullptr)
                            asNode->SetParent(node->GetNameRef());
                PutObjectsOnTrack(n, children, nullptr, true, true);
            }
        } else {
            for (SceneMember* child : children) {
                carried.push_back(child);
                if (auto* asNode = dynamic_cast<DAGNode*>(child); asNode != nullptr && root != nullptr)
                    asNode->SetParent(root->GetNameRef());
            }
        }
        sc.DeleteMember(group);
    }
    return 0;
}

int DravTrackManager::BuildTimelineFromScene() {
    if (timeline == nullptr) return -1;
    if (scene == nullptr) return 0;
    SceneX& sc = *scene;
    timeline->RemoveAllRows(false);
    // The scene's object list follows the tracks' order, and every segment's elements
    // follow the order of its track's objects.
    int32_t position = 0;
    for (int32_t t = 0; t < TrackCount(); ++t) {
        AnimTrack& track = *GetTrack(t);
        if (track.GetTrackType() != kObjectTrack) continue;
        std::vector<SceneMember*> members;
        const NameRefArray& associated = track.AssociatedObjects();
        for (int32_t i = 0; i < associated.Count(); ++i) {
            auto* object = static_cast<SceneMember*>(associated[i].Value());
            if (object == nullptr || object->GetKind() != kKindObject) continue;
            members.push_back(object);
            if (sc.IndexOfObjectPointer(object) != position) {
                sc.RemoveMember(object, kKindObject);
                sc.InsertObject(static_cast<Object*>(object), position - 1);
            }
            ++position;
        }
        for (AnimTrackSegment* segment : track.SegmentList()) {
            const std::vector<SceneMember*> order =
                track.GetAnimType() == AnimTrack::kPerSegment
                    ? track.CollectAssociatedObjects(segment->GetFrameStart(), false)
                    : members;
            int32_t at = 0;
            for (SceneMember* object : order) {
                if (AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr) == nullptr) continue;
                segment->MoveElementOfObject(object, at++);
            }
            segment->EnsureGroupNodes();
        }
    }
    timeline->RebuildFromTracks();
    // Each row and segment control shows the selection its track and segments kept.
    for (int32_t r = 0; r < timeline->RowCount(); ++r) {
        DravTrackControl* row = timeline->GetRow(r);
        AnimTrack* track = row->GetTrack();
        if (track == nullptr) continue;
        // Deselecting a row deselects its segments: their stored flags are read first.
        std::vector<std::pair<bool, bool>> flags;
        for (int32_t s = 0; s < row->GetSegmentCount(); ++s) {
            const AnimTrackSegment* segment = row->GetSegment(s)->GetSegment();
            flags.emplace_back(segment != nullptr && segment->selected, segment != nullptr && segment->active);
        }
        row->SetSelected(track->IsSelected());
        for (int32_t s = 0; s < row->GetSegmentCount(); ++s) {
            DravTrackSegmentControl* control = row->GetSegment(s);
            control->SetSegmentSelected(flags[size_t(s)].first);
            control->SetPrimary(flags[size_t(s)].second);
        }
    }
    RebuildTracks();
    return 0;
}
