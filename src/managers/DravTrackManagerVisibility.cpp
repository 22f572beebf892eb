// What the tracks' visibility, solo and lock states show of each object, and the order of
// a track's elements.

#include "managers/DravTrackManager.h"

#include "ui/controls/DravMultiTrackControl.h"

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "scene/DAGNode.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "ui/controls/DravMultiTrackControl.h"

#include "foundation/AttentionMessage.h"
#include "toolkit/qvAlert.h"

#include <algorithm>
#include <unordered_set>
#include <vector>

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

bool DravTrackManager::AnyObjectTrackHidden() const {
    for (int32_t i = 0; i < TrackCount(); ++i) {
        const AnimTrack* track = GetTrack(i);
        if (track->GetTrackType() == kObjectTrack && track->IsHidden() != 0) return true;
    }
    return false;
}

bool DravTrackManager::IsObjectSoloShown(const SceneMember* object) const {
    if (object == nullptr || !IsHierarchyNodeKind(object) || !static_cast<const DAGNode*>(object)->IsVisibleWithParents())
        return false;
    bool ghost = false;
    const bool soloed = AnyTrackSoloed(&ghost);
    // Finding an object's track walks the members of every track, which over a long text
    // asked once per letter costs the square of the letters: it is looked up only when a
    // track state can hide the object.
    if ((!soloed || ghost) && !AnyObjectTrackHidden()) return true;
    const AnimTrack* track = FindTrackOfObject(object);
    if (track != nullptr && track->IsHidden() != 0) return false;
    if (!soloed || ghost) return true;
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

// Each object track's objects (as `AnimTrack::FindAssociatedObject` finds them over all
// frames), by track index; empty for the other tracks.
static std::vector<std::unordered_set<const SceneMember*>> ObjectsOfTracks(const DravTrackManager& tracks) {
    std::vector<std::unordered_set<const SceneMember*>> out(size_t(std::max(tracks.TrackCount(), 0)));
    for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
        const AnimTrack* track = tracks.GetTrack(i);
        if (track->GetTrackType() != DravTrackManager::kObjectTrack) continue;
        const std::vector<SceneMember*> members = track->CollectAssociatedObjects(-1.0, false);
        out[size_t(i)].insert(members.begin(), members.end());
    }
    return out;
}

// `DravTrackManager::FindTrackOfObject` over the tracks' objects collected once.
static const AnimTrack* TrackOfObject(const DravTrackManager& tracks,
                                      const std::vector<std::unordered_set<const SceneMember*>>& objectsOfTracks,
                                      const Object& object) {
    for (const DAGNode* node = &object; node != nullptr && node->GetKind() == kKindObject; node = node->GetParent()) {
        for (int32_t i = 0; i < tracks.TrackCount(); ++i) {
            const AnimTrack* track = tracks.GetTrack(i);
            if (track->GetTrackType() != DravTrackManager::kObjectTrack) continue;
            if (track->GetTargetObject() == node || objectsOfTracks[size_t(i)].count(node) != 0) return track;
        }
    }
    return nullptr;
}

int32_t DravTrackManager::FlagHiddenObjectsForRender() {
    if (scene == nullptr) return 0;
    const bool soloed = AnyTrackSoloed(nullptr);
    // Asking each track for its objects once per object of the scene would collect every
    // track's whole list as often as there are objects: thousands of letters took seconds.
    const std::vector<std::unordered_set<const SceneMember*>> objectsOfTracks = ObjectsOfTracks(*this);
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr) continue;
        object->SetFlags(DAGNode::kFlagSuppressed, false);
        const AnimTrack* track = TrackOfObject(*this, objectsOfTracks, *object);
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

// ---- Deleting tracks ---------------------------------------------------------------------------

static const char kDeleteObjectTracksQuestion[] =
    "\rAre you sure you want to delete the selected tracks and the objects in them?";
static const char kDeleteCameraTrackQuestion[] = "\rAre you sure you want to delete this camera track?";
static const char kDeleteWarpTrackQuestion[] = "\rAre you sure you want to delete this warp track?";

// The timeline's rows hold the deleted tracks' segments: they are made again at once, so
// that no later layout or playback tick reaches a freed segment.
static void DropDeletedTrackRows(DravMultiTrackControl* timeline) {
    if (timeline != nullptr) timeline->RebuildFromTracks();
}

int DravTrackManager::DeleteTracks(int32_t row, bool force, bool ask) {
    if (scene == nullptr || TrackCount() == 0) return 0;
    if (row >= TrackCount()) return 0;  // a row that is not there names no track, never "every track"
    std::vector<int32_t> rows;
    bool anySelection = false, warpRun = false, asked = false;
    for (int32_t r = 0; r < TrackCount(); ++r) {
        AnimTrack& track = *GetTrack(r);
        const int32_t type = track.GetTrackType();
        const bool selected = TrackHasSelection(track);
        anySelection = anySelection || selected;
        bool listed = false;
        if (type == kWarpTrack && warpRun) listed = true;
        if (type != kWarpTrack) warpRun = false;
        if (selected && type == kObjectTrack) warpRun = true;
        if ((row < 0 && selected) || r == row) {
            listed = true;
            const char* question = nullptr;
            if (type == kObjectTrack && (row < 0 || !track.CollectAssociatedObjects(-1.0, true).empty()))
                question = kDeleteObjectTracksQuestion;
            else if (type == kCameraTrack)
                question = kDeleteCameraTrackQuestion;
            else if (type == kWarpTrack)
                question = kDeleteWarpTrackQuestion;
            if (ask && !asked && question != nullptr) {
                asked = true;
                if (!AlertsSuppressed() && ShowAlert(nullptr, question, "Yes", "No", nullptr, 0, "") == 2)
                    return 0;
            }
        }
        if (listed) rows.push_back(r);
    }
    if (rows.empty() || !(anySelection || force)) return 0;
    scene->ClearSelection(false);
    if (row >= 0 && timeline != nullptr) {
        // The row alone, through the timeline: its first pose from the current frame on is
        // applied before its node and track go.
        timeline->DeleteRow(TrackControlAt(row));
        return 0;
    }
    if (row >= 0) {
        // The row alone: its node goes (its children move up to the node's parent), the
        // track's other objects stay in the scene.
        AnimTrack* track = GetTrack(row);
        Object* node = track->GetTargetObject();
        scene->DeleteMember(track);
        if (node != nullptr) scene->DeleteMember(node);
        DropDeletedTrackRows(timeline);
        return 0;
    }
    std::vector<SceneMember*> doomed;
    const auto addOnce = [&](SceneMember* member) {
        if (member != nullptr && std::find(doomed.begin(), doomed.end(), member) == doomed.end())
            doomed.push_back(member);
    };
    std::vector<AnimTrack*> listedTracks;
    for (int32_t r : rows) listedTracks.push_back(GetTrack(r));
    for (auto it = listedTracks.rbegin(); it != listedTracks.rend(); ++it) {
        addOnce((*it)->GetTargetObject());
        for (SceneMember* object : (*it)->CollectAssociatedObjects(-1.0, true)) addOnce(object);
        scene->DeleteMember(*it);
    }
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it) scene->DeleteMember(*it);
    // The outlines and styles only the deleted objects used go with them, as the next read
    // would drop them.
    scene->MarkListsChanged(1, true);
    DropDeletedTrackRows(timeline);
    return 0;
}
