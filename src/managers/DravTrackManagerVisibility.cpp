// What the tracks' visibility, solo and lock states show of each object, and the order of
// a track's elements.

#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "objects/Object.h"

#include <algorithm>

int32_t DravTrackManager::SoloStateOfObject(const SceneMember* object) const {
    const AnimTrack* track = FindTrackOfObject(object);
    return track != nullptr ? track->GetSoloState() : 1;
}

int32_t DravTrackManager::LockStateOfObject(const SceneMember* object) const {
    const AnimTrack* track = FindTrackOfObject(object);
    return track != nullptr ? track->GetLockState() : 1;
}

bool DravTrackManager::AnyTrackSoloed(bool* outGhost) const {
    bool any = false, ghost = false;
    for (int32_t i = 0; i < TrackCount(); ++i) {
        const int32_t state = GetTrack(i)->GetSoloState();
        ghost = ghost || state == 2;
        any = any || state == 0 || state == 2;
    }
    if (outGhost != nullptr) *outGhost = ghost;
    return any;
}

bool DravTrackManager::IsObjectSoloShown(const SceneMember* object) const {
    if (object == nullptr || !IsHierarchyNodeKind(object) || !static_cast<const DAGNode*>(object)->IsVisibleWithParents())
        return false;
    const AnimTrack* track = FindTrackOfObject(object);
    if (track != nullptr && track->IsHidden() != 0) return false;
    bool ghost = false;
    if (!AnyTrackSoloed(&ghost) || ghost) return true;
    return track != nullptr && track->GetSoloState() != 1;
}

bool DravTrackManager::IsObjectDisplayed(const SceneMember* object) const {
    if (object == nullptr) return false;
    const AnimTrack* track = FindTrackOfObject(object);
    if (track != nullptr && track->IsHidden() != 0) return false;
    if (object->GetKind() == kKindObject && static_cast<const Object*>(object)->Opacity() <= 0.0) return false;
    if (AnyTrackSoloed(nullptr) && (track == nullptr || track->GetSoloState() == 1)) return false;
    return true;
}

int32_t DravTrackManager::FlagHiddenObjectsForRender() {
    if (scene == nullptr) return 0;
    const bool soloed = AnyTrackSoloed(nullptr);
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr) continue;
        object->SetFlags(DAGNode::kFlagSuppressed, false);
        const AnimTrack* track = FindTrackOfObject(object);
        const bool hidden = track != nullptr && track->IsHidden() != 0;
        const bool soloedAway = soloed && track != nullptr && track->GetSoloState() == 1;
        if (hidden || soloedAway) object->SetFlags(DAGNode::kFlagSuppressed, true);
    }
    return scene->ObjectCount();
}

int DravTrackManager::MoveTrackElement(int32_t trackIndex, int32_t from, int32_t to) {
    AnimTrack* track = GetTrack(trackIndex);
    if (track == nullptr) return -1;
    const double frame = GetCurrentFrame();
    std::vector<SceneMember*> list = track->CollectAssociatedObjects(frame, false);
    if (from < 0 || from >= int32_t(list.size())) return -1;
    to = std::clamp(to, 0, int32_t(list.size()) - 1);
    SceneMember* moved = list[size_t(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moved);
    if (track->GetAnimType() == AnimTrack::kPerSegment) {
        if (AnimTrackSegment* segment = track->FindSegmentNearFrame(frame, true); segment != nullptr)
            segment->MoveElement(from, to);
    } else {
        for (AnimTrackSegment* segment : track->SegmentList()) segment->MoveElement(from, to);
    }
    track->SetAssociatedObjects(list);
    return 0;
}

void DravTrackManager::ResyncObjectChildren(const SceneMember* object) {
    if (AnimTrack* track = FindTrackOfObject(object); track != nullptr) track->RebuildChildAssociations(object);
}
