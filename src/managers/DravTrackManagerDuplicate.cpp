// Track duplication, putting single and loose objects on tracks, and keeping fragments'
// elements in step with the object they were cut from.

#include "managers/DravTrackManager.h"

#include "managers/DravObjectManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "scene/MemberNames.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <vector>

// Duplicates selected object and warp tracks as new rows, gathers loose objects onto a track of
// their own, and passes per-segment transforms between an object and its fragments. Duplication
// first gets a fresh track, from a paste for object tracks or from NewTrack for warp tracks, then
// fills it with the source's contents and points its references at the new objects. Copies stay at
// the end of the track list until all are made, so the row numbers taken at the start hold
// throughout the loop. The scene's selection is used up on the way and set to the copies at the
// end.
void DravTrackManager::SetObjectManager(DravObjectManager* manager) { objectManager = manager; }

// A manager that was set explicitly wins. The application's manager is accepted only if it works
// on this same scene, so edits can't land in another one. Callers have to handle null.
DravObjectManager* DravTrackManager::ObjectManager() const {
    if (objectManager != nullptr) return objectManager;
    TolbraneApp* app = GetApp();
    DravObjectManager* fromApp = app != nullptr ? app->GetObjectManager() : nullptr;
    return fromApp != nullptr && fromApp->Scene() == scene ? fromApp : nullptr;
}

// A null member, or one that is not a DAGNode, fails the cast and counts as not top-level.
static bool IsTopLevel(const SceneMember* member) {
    const auto* node = dynamic_cast<const DAGNode*>(member);
    return node != nullptr && node->GetParent() != nullptr && node->GetParent()->GetKind() == kKindRoot;
}

// The track's objects at the frame that are not top-level (its node left out).
static std::vector<SceneMember*> TrackObjectsBelowNode(const AnimTrack& track, double frame) {
    // Duplicates are dropped but first-seen order is kept, because the lists from a source and its
    // copy are later handed over together as old and new references.
    std::vector<SceneMember*> out;
    for (SceneMember* object : track.CollectAssociatedObjects(frame, false))
        if (object != nullptr && !IsTopLevel(object) && std::find(out.begin(), out.end(), object) == out.end())
            out.push_back(object);
    return out;
}

// The node's reference comes first when there is one, then the objects in their given order.
static NameRefArray RefsOf(const Object* node, const std::vector<SceneMember*>& objects) {
    NameRefArray refs;
    if (node != nullptr) refs.Append(node->GetNameRef());
    for (SceneMember* object : objects) refs.Append(object->GetNameRef());
    return refs;
}

int DravTrackManager::DuplicateSelectedTrack() {
    if (scene == nullptr) return -1;
    SceneX& sc = *scene;
    int32_t topLevel = 0;
    for (int32_t i = 0; i < sc.SelectionCount(); ++i) topLevel += IsTopLevel(sc.GetSelected(i)) ? 1 : 0;
    // Refusing here leaves the scene untouched, as the undo record is only made afterwards.
    if (topLevel >= 2) {
        ShowAttentionMessage("You cannot duplicate more than one Track at a time.\rSelect a single Track and try again.");
        return -1;
    }
    RecordUndoForScene(sc, true);
    DravObjectManager* objects = ObjectManager();

    // A row has a selection when its track or a segment is selected or its node is.
    const int32_t rowCount = TrackCount();
    // Tracks and their selection state are captured up front: the loop below clears the scene
    // selection and appends tracks, so a later row whose node alone was selected would no longer
    // be recognised.
    std::vector<AnimTrack*> rows;
    std::vector<bool> hadSelection;
    for (int32_t r = 0; r < rowCount; ++r) {
        AnimTrack* track = GetTrack(r);
        rows.push_back(track);
        Object* node = track->GetTargetObject();
        hadSelection.push_back(TrackHasSelection(*track) || (node != nullptr && sc.IsInSelection(node)));
    }

    const double frame = GetCurrentFrame();
    std::vector<AnimTrack*> made;
    std::vector<int32_t> targets;
    // Set once an object track has been copied. While it holds, warp tracks further down are
    // copied too, even unselected ones, until an unselected object track ends the run.
    bool run = false;
    int32_t warpCopies = 0;
    int32_t objectTarget = 0;
    for (int32_t r = 0; r < rowCount; ++r) {
        AnimTrack& source = *rows[size_t(r)];
        const int32_t type = source.GetTrackType();
        const bool processed = hadSelection[size_t(r)] || (run && type == kWarpTrack);
        if (!processed) {
            if (type == kObjectTrack) {
                run = false;
                warpCopies = 0;
            }
            continue;
        }
        if (type == kCameraTrack || type == kLightTrack) {
            ShowAttentionMessage("\rOnly Object Tracks and Warp Tracks may be duplicated.");
            continue;
        }
        const std::vector<SceneMember*> oldObjects = TrackObjectsBelowNode(source, frame);
        std::vector<SceneMember*> newObjects;
        AnimTrack* copy = nullptr;
        int32_t target = 0;
        if (type == kWarpTrack) {
            char name[SceneMember::kNameSize];
            MakeUniqueMemberName(sc, source.GetDisplayName(), name, nullptr);
            NewTrack(name, {}, kWarpTrack, true, true, true, true, -1, true);
            copy = GetTrack(TrackCount() - 1);
            copy->RenameWithTarget(name);
            // Within a run the warp copies line up behind the object copy. With a selected object
            // track in row 0, warps in rows 1 and 2 and an object track in row 3, the object copy
            // gets target 3 and the warp copies 4 and 5. Outside a run the copy goes right below
            // its source.
            target = run ? objectTarget + ++warpCopies : r + 1;
        } else {
            if (objects == nullptr) continue;
            sc.ClearSelection(true);
            PointerArray selection;
            for (SceneMember* object : oldObjects) {
                sc.AddToSelection(object, true, false, false);
                selection.Append(object);
            }
            const int32_t before = TrackCount();
            PointerArray pasted;
            objects->CopyPasteObjects(selection, nullptr, pasted, false);
            // Without this check the last track would be an existing one, and Assign would
            // overwrite it.
            if (TrackCount() == before) continue;  // nothing was pasted
            copy = GetTrack(TrackCount() - 1);
            newObjects = TrackObjectsBelowNode(*copy, frame);
            // Steps over the warp tracks directly below the source so that the copy doesn't come
            // between them and it.
            target = r + 1;
            while (target < rowCount && rows[size_t(target)]->GetTrackType() == kWarpTrack) ++target;
            objectTarget = target;
            warpCopies = 0;
            run = true;
        }
        // Both reference lists and the copy's node are read before Assign brings in the source's
        // contents. The node is then put back, and the references are remapped from the old
        // objects to the new.
        const NameRefArray oldRefs = RefsOf(source.GetTargetObject(), oldObjects);
        const NameRefArray newRefs = RefsOf(copy->GetTargetObject(), newObjects);
        const NameRef node = copy->TargetNodeRef();
        copy->Assign(source);
        copy->SetTargetNode(node);
        copy->RemapReferences(source, oldRefs, newRefs);
        copy->SetSelected(false);
        copy->DeselectAllSegments();
        made.push_back(copy);
        targets.push_back(target);
    }

    // The copies were appended in the order made; each goes to its place in the row
    // numbering before the moves.
    for (size_t k = 0; k < made.size(); ++k) {
        sc.RemoveMember(made[k], kKindAnimTrack);
        sc.InsertAnimTrack(made[k], targets[k] - 1);
    }
    RebuildTracks();
    RemoveEmptyTracks(false);
    GoToFrame(-1.0, false, false, true);

    for (int32_t i = 0; i < TrackCount(); ++i) GetTrack(i)->SetSelected(false);
    sc.ClearSelection(true);
    for (AnimTrack* copy : made) {
        // RemoveEmptyTracks may have taken a copy away, so the pointer is looked up in the track
        // list before it is used.
        if (IndexOfTrack(copy) < 0) continue;
        copy->SetSelected(true);
        for (SceneMember* object : TrackObjectsBelowNode(*copy, frame)) sc.AddToSelection(object, true, false, false);
    }
    // The manager can be null here if only warp tracks were copied, since object tracks are
    // skipped without one.
    if (objects != nullptr) {
        objects->RefreshAfterEdit(true, true);
        objects->SelectionChanged(false);
    }
    return 0;
}

// An afterIndex outside the list falls back to the last object and its subtree. With 5 objects,
// afterIndex 2 anchors at object 2 and keeps the caller's afterSubtree, while 9 anchors at object
// 4 with afterSubtree true. If neither index is usable, as with -1 for both, no anchor is passed.
int DravTrackManager::PutObjectOnTrackAt(Object* object, int32_t objectIndex, int32_t trackIndex, int32_t afterIndex,
                                         bool afterSubtree) {
    if (scene == nullptr || object == nullptr) return 0;
    const int32_t count = scene->ObjectCount();
    Object* after = afterIndex >= 0 && afterIndex < count ? scene->GetObject(afterIndex) : nullptr;
    if (count > 0 && after == nullptr) {
        after = scene->GetObject(count - 1);
        afterSubtree = true;
    }
    const bool anchored = (objectIndex >= 0 && objectIndex < count) || afterIndex >= 0;
    return PutObjectsOnTrack(trackIndex, {object}, anchored ? after : nullptr, anchored ? afterSubtree : true, false);
}

// Takes objects flagged as standing alone that are neither on a track nor a track's node. No track
// is made when none are found.
int DravTrackManager::PutLooseObjectsOnTrack() {
    if (scene == nullptr) return 0;
    std::vector<SceneMember*> loose;
    for (int32_t i = 0; i < scene->ObjectCount(); ++i) {
        Object* object = scene->GetObject(i);
        if (object == nullptr || !object->HasStateFlags(Object::kStateStandsAlone)) continue;
        if (FindTrackOfObject(object) != nullptr || IsTopLevelTrackNode(object)) continue;
        loose.push_back(object);
    }
    if (!loose.empty()) NewTrack("Object Track.1", loose, kObjectTrack, true, true, true, true, -1, true);
    return 0;
}

// Expects a non-null member, since null would equal the target of a track that has no target
// object.
bool DravTrackManager::IsTopLevelTrackNode(const SceneMember* member) const {
    for (int32_t i = 0; i < TrackCount(); ++i)
        if (GetTrack(i)->GetTargetObject() == member) return true;
    return false;
}

// Works on each non-transition segment in which the object has an element. By default the object's
// pose is pushed to the fragments; with fromFragments a tweak is taken back to the object instead.
void DravTrackManager::SyncFragmentTransforms(Object* object, bool fromFragments) {
    if (object == nullptr) return;
    AnimTrack* track = FindTrackOfObject(object);
    if (track == nullptr) return;
    std::vector<Object*> fragments;
    for (int32_t i = 0; i < object->GetChildRefs().Count(); ++i) {
        auto* child = dynamic_cast<Object*>(object->GetChild(i));
        if (child != nullptr && child->GetParent() == object && child->HasStateFlags(Object::kStateIsFragment))
            fragments.push_back(child);
    }
    for (AnimTrackSegment* segment : track->SegmentList()) {
        if (segment->IsTransition()) continue;
        AnimElementList& list = segment->GetElementCaches();
        AnimElementCache* own = AnimTrackSegment::FindElementCache(list, object, nullptr);
        if (own == nullptr) continue;
        if (fromFragments) {
            AnimElementCache* first = nullptr;
            for (Object* fragment : fragments)
                if ((first = AnimTrackSegment::FindElementCache(list, fragment, nullptr)) != nullptr) break;
            if (first == nullptr) continue;
            auto* firstChild = dynamic_cast<Object*>(object->GetChild(0));
            AnimElementCache* childElement =
                firstChild != nullptr ? AnimTrackSegment::FindElementCache(list, firstChild, nullptr) : nullptr;
            if (childElement != nullptr) own->SetTweakTransform(childElement->TweakTransform());
            continue;
        }
        // The object's start transform and tweak are merged into one, so each fragment's start
        // transform carries both.
        NodeTransform combined = own->StartTransform();
        own->ApplyTweak(combined);
        const Matrix4 matrix = combined.GetMatrix();
        for (Object* fragment : fragments) {
            AnimElementCache* element = AnimTrackSegment::FindElementCache(list, fragment, nullptr);
            if (element == nullptr) continue;
            // A fragment keeps its own origin, so the translation has to be worked out again as
            // the distance the combined matrix moves that origin. If the matrix sends origin
            // (2,0,0) to (7,0,0), the translation becomes (5,0,0).
            const Point3 origin = element->StartTransform().GetOrigin();
            NodeTransform start = combined;
            start.SetOrigin(origin);
            Point3 moved;
            TransformPoint3(moved, matrix, origin);
            start.SetTranslate(Point3{moved.x - origin.x, moved.y - origin.y, moved.z - origin.z});
            element->SetStartTransform(start);
        }
        segment->SetChanged(true);
    }
}
