// The track manager's pose editing past the plain store: re-parenting an object in every
// pose, the per-pose flag and element mode, the element pivots (one object, a text's
// letters, the selection), transforms written into every pose, and objects rebuilt after
// edits (their fragments cut again).

#include "managers/DravTrackManager.h"

#include "managers/DravObjectManager.h"
#include "ui/controls/DravTrackControl.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGroup.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "text/TextBlock.h"
#include "toolkit/qvMessageLoop.h"
#include "foundation/Matrix4.h"

#include <algorithm>
#include <string>
#include <vector>

namespace {

/// The centre of the member's display bounds (each axis' midpoint); false when it has none.
bool DisplayCentre(SceneMember* member, Point3& out) {
    // The cast gives null for a null member as well as for one that is no DAGNode, so callers may
    // pass either. On every false return `out` is left as it was.
    auto* node = dynamic_cast<DAGNode*>(member);
    if (node == nullptr) return false;
    BoundingBox box;
    node->GetDisplayBounds(box, 2);
    if (box.IsEmpty()) return false;
    out = box.Center();
    return true;
}

}  // namespace

// With a timeline present the answer comes from the object's row control, so an object without a
// row yields null here even if some track holds it. Only without a timeline are the tracks
// searched directly.
AnimTrack* DravTrackManager::TrackOfObjectRow(const SceneMember* object) const {
    if (object == nullptr) return nullptr;
    if (GetTimeline() == nullptr) return FindTrackOfObject(object);
    DravTrackControl* row = FindTrackControlOfObject(object, nullptr);
    return row != nullptr ? row->GetTrack() : nullptr;
}

// Works in two passes over the track's poses: the first records world placements under the old
// parent, the second turns them into local transforms under the new one. Returns -1, before
// anything has changed, when the object has no track or no parent node can be found.
int DravTrackManager::ReparentAcrossPoses(Object* newParent, Object* object) {
    AnimTrack* track = object != nullptr ? FindTrackOfObject(object) : nullptr;
    if (track == nullptr) return -1;
    // The object and its descendants are stored together at each pose of the second pass.
    std::vector<SceneMember*> list{object};
    NameRefArray below;
    object->CollectDescendants(below, false);
    for (const NameRef& ref : below)
        if (auto* member = static_cast<SceneMember*>(ref.Value()); member != nullptr) list.push_back(member);
    // A null parent means the scene root for the matrices below, while SetObjectParentInPoses
    // receives the null itself and falls back to the track's target object.
    DAGNode* parentNode = newParent;
    if (parentNode == nullptr && scene != nullptr) parentNode = scene->GetRoot();
    if (parentNode == nullptr) return -1;
    const double frameBefore = GetCurrentFrame();
    // Where the object stands in the world at each pose, under the hierarchy it has now:
    // once the poses name the new parent, evaluating them no longer shows it.
    std::vector<std::pair<AnimTrackSegment*, Matrix4>> placements;
    // This pass must finish for every pose before the parent is switched. Transitions are left out
    // of it, and so out of the second pass too.
    for (AnimTrackSegment* segment : track->SegmentList()) {
        if (segment->IsTransition()) continue;
        GoToFrame(segment->GetFrameStart(), true, false, true);
        placements.emplace_back(segment, object->GetWorldMatrix());
    }
    // The poses name the new parent: applying one puts the object there again.
    SetObjectParentInPoses(*track, object, newParent);
    for (const auto& [segment, world] : placements) {
        GoToFrame(segment->GetFrameStart(), true, false, true);
        if (object->GetParent() != parentNode) object->SetParent(parentNode->GetNameRef());
        // Read afresh at each pose, because the parent may itself stand elsewhere there. The local
        // matrix is the recorded world matrix times the parent's inverse: with a parent merely
        // shifted 10 along x and an object recorded at x 15, the local x becomes 5.
        Matrix4 toParent = parentNode->GetWorldMatrix();
        // A parent scaled to nothing cannot hold the placement; the pose keeps its values.
        if (toParent.Invert() == 0) {
            Matrix4 local;
            MultiplyMatrix4(local, world, toParent);
            object->GetLocalTransform().SetMatrix(local);
        }
        // Stores at the current pose, so it depends on the GoToFrame at the top of this loop.
        StoreTransformsAtCurrentPose(false, true, false, &list, nullptr, false);
    }
    GoToFrame(frameBefore, true, false, true);
    return 0;
}

// A null parent stands for the track's target object. Transitions are visited as well as poses,
// and a segment holding no element for the object is passed over.
void DravTrackManager::SetObjectParentInPoses(AnimTrack& track, const SceneMember* object, const SceneMember* parent) {
    const SceneMember* chosen = parent != nullptr ? parent : track.GetTargetObject();
    for (AnimTrackSegment* segment : track.SegmentList())
        if (AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr))
            element->SetParent(chosen);
}

void DravTrackManager::SetObjectPoseFlag(Object* object, bool value, bool rebuild) {
    AnimTrack* track = TrackOfObjectRow(object);
    if (track == nullptr) return;
    // With Shift held the track receives -1.0 in place of a frame, so the current frame plays no
    // part in the change.
    track->SetElementAnimated(object, IsShiftKeyDown() ? -1.0 : GetCurrentFrame(), value);
    if (rebuild) RebuildTrack(track, -1);
}

void DravTrackManager::StoreElementMode(Object* object) {
    AnimTrack* track = TrackOfObjectRow(object);
    if (track == nullptr) return;
    track->UpdateElementGroupType(object, GetCurrentFrame());
    RebuildTracks(track);
}

// Cuts the fragments of the given objects again and rebuilds their tracks, once per track rather
// than once per object. The selection is saved before and restored after. Null entries are
// tolerated, and objects without fragments only have their flag cleared.
void DravTrackManager::RebuildObjects(const std::vector<Object*>& objects) {
    SaveSelectionSnapshot();
    for (Object* object : objects)
        if (object != nullptr) object->ClearFlags(Object::kUpdateNeedsFragments);
    // The fragmented objects, grouped by their track in the order first met.
    std::vector<std::pair<AnimTrack*, PointerArray>> byTrack;
    for (Object* object : objects) {
        if (object == nullptr || !object->HasStateFlags(Object::kStateHasFragments)) continue;
        AnimTrack* track = FindTrackOfObject(object);
        // Objects A, B and C on tracks T1, T2 and T1 give two entries: T1 with A and C, then T2
        // with B. Objects for which no track is found share one entry under null.
        auto it = std::find_if(byTrack.begin(), byTrack.end(), [&](const auto& entry) { return entry.first == track; });
        if (it == byTrack.end()) it = byTrack.insert(byTrack.end(), {track, PointerArray()});
        it->second.Append(object);
    }
    DravObjectManager* manager = ObjectManager();
    for (auto& [track, list] : byTrack) {
        if (manager != nullptr) manager->UpdateFragmentedObjects(list, false);
        // Any member could stand for the list, since all share one track. The first is certain to
        // exist, because an entry is created only when an object is about to be appended. The
        // rebuild follows the cutting of the fragments.
        RebuildTrackOfObject(static_cast<Object*>(list[0]));
    }
    RestoreSelectionSnapshot(false);
}

// Sets the pivot at the current frame. Callers that move several pivots pass false for `rebuild`
// and rebuild once afterwards, as CentreSelectedPivots does.
void DravTrackManager::SetElementPivot(Object* object, const Point3& point, const NameRefArray* children,
                                       bool rebuild) {
    AnimTrack* track = object != nullptr ? FindTrackOfObject(object) : nullptr;
    if (track == nullptr) return;
    track->SetElementPivot(object, point, children, GetCurrentFrame());
    if (rebuild) RebuildTracks(track);
}

void DravTrackManager::CentreTextPivots(const TextBlock& block) { SyncTextBlockRow(block); }

// Without `rebase` nothing happens. With it, the transform becomes the start transform in every
// pose that holds the object, and `resetPose` decides whether the tweak is reset too.
void DravTrackManager::UpdateElementPoses(const SceneMember* object, const NodeTransform& transform, bool rebase,
                                          bool resetPose) {
    if (rebase) SetObjectTransformInPoses(object, transform, true, false, false, resetPose);
}

// Finds the text object by the block's official name, then its track, and moves each letter's
// pivot to the centre of its display bounds. A letter without bounds keeps its pivot, and the
// track is rebuilt once after the last letter.
void DravTrackManager::SyncTextBlockRow(const TextBlock& block) {
    if (scene == nullptr) return;
    Object* text = scene->FindObject(std::string(block.GetOfficialName(false).View()).c_str());
    AnimTrack* track = text != nullptr ? FindTrackOfObject(text) : nullptr;
    if (track == nullptr) return;
    PointerArray letters;
    block.CollectCharObjectsChecked(letters);
    for (void* entry : letters) {
        auto* letter = static_cast<Object*>(entry);
        Point3 centre;
        if (letter != nullptr && DisplayCentre(letter, centre))
            track->SetElementPivot(letter, centre, nullptr, GetCurrentFrame());
    }
    RebuildTracks(track);
}

void DravTrackManager::CentreSelectedPivots() {
    if (scene == nullptr) return;
    std::vector<SceneMember*> selection;
    // The selection is copied first, so the loop below does not depend on the scene's list staying
    // unchanged while pivots are set.
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) selection.push_back(scene->GetSelected(i));
    for (SceneMember* member : selection) {
        auto* object = dynamic_cast<Object*>(member);
        Point3 centre;
        // Text objects are skipped here; their pivots are set letter by letter in
        // SyncTextBlockRow.
        if (object == nullptr || IsTextObjectMember(object) || !DisplayCentre(object, centre)) continue;
        SetElementPivot(object, centre, nullptr, false);
    }
    RebuildTracks();
}

// Covers every track, not just the first one holding the object. `asTweak` wins over `asStart`,
// and `resetTweak` counts only together with `asStart`. With neither mode set no transform is
// written, yet the poses found are still marked changed. The result is 0 even when no pose holds
// the object.
int DravTrackManager::SetObjectTransformInPoses(const SceneMember* object, const NodeTransform& transform, bool asStart,
                                                bool recentreGroup, bool asTweak, bool resetTweak) {
    for (int32_t i = 0; i < TrackCount(); ++i) {
        for (AnimTrackSegment* segment : GetTrack(i)->SegmentList()) {
            if (segment->IsTransition()) continue;
            AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr);
            if (element == nullptr) continue;
            if (element->GetCamera() != nullptr) element->tweakCameraCacheUsed = false;
            // Each element gets its own copy, so nothing done to it can reach the caller's
            // transform or the next pose.
            NodeTransform value = transform;
            if (asTweak) {
                element->SetTweakTransform(value);
            } else if (asStart) {
                element->SetStartTransform(value);
                if (resetTweak) {
                    // Otherwise a tweak stored earlier would remain alongside the new start
                    // transform.
                    NodeTransform identity("trs", "xyz");
                    element->SetTweakTransform(identity);
                }
            }
            if (recentreGroup)
                if (AnimGroup* group = segment->FindGroupContaining(object, nullptr)) group->Recenter(true);
            segment->SetChanged(true);
        }
    }
    return 0;
}
