// Editing a track's segment list: inserting poses and transitions, letting element lists
// run down the list, rebuilding, and applying one element change to the segments concerned.

#include "anim/AnimTrack.h"

#include "anim/AnimPose.h"
#include "anim/AnimTransition.h"
#include "anim/internal/AnimReading.h"

#include "scene/DAGNode.h"
#include "scene/Group.h"
#include "scene/SceneX.h"
#include "objects/Object.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace anim::detail;

// Edits the ordered list of poses and transitions that makes up a track and keeps the neighbours
// of an edited segment consistent with it. An insertion first frees its frame range, then fills
// the new segment with elements copied from a neighbour or built from the given objects. Element
// and group changes can then run down the list, each segment taking from the one before it. Most
// edits only mark segments as changed; the update and rebuild methods evaluate them, poses ahead
// of the transitions that join them. Edits to single elements pick their segments by frame, and
// several finish by taking the track's associated objects afresh from a segment's elements.
static std::unique_ptr<AnimTrackSegment> NewSegmentOfType(SceneX& scene, const AnimTrack& track, bool transition) {
    if (transition) return std::make_unique<AnimTransition>(scene, &track);
    return std::make_unique<AnimPose>(scene, &track);
}

// Returns the index of the new segment, or -1 when nothing is inserted. Frame ranges include both
// ends, so a segment's length is last - first + 1. The work goes in three steps: carve the range
// out of a segment that covers it entirely, clip what remains against the next segment, then
// create and fill the new segment. The split outputs are set only when the carving leaves a piece
// on each side.
int32_t AnimTrack::InsertSegment(const std::vector<SceneMember*>& objects, const std::vector<SceneMember*>& cameras,
                                 int32_t type, int32_t first, int32_t last, AnimTrackSegment** outSplit,
                                 int32_t* outSplitIndex) {
    if (outSplit != nullptr) *outSplit = nullptr;
    if (outSplitIndex != nullptr) *outSplitIndex = -1;
    if (last < first) return -1;
    SceneX& home = *GetScene();
    int32_t held = -1;
    // The segment holding the first frame is noted before any carving, because trimming can leave
    // that frame in no segment at all. The index is used later to find the transitions beside a
    // pose that was cut.
    FindSegmentAtFrame(first, &held);

    int32_t sIndex = -1;
    AnimTrackSegment* S = FindSegmentNearFrame(first, true, &sIndex);
    AnimTrackSegment* E = FindSegmentAtFrame(last);
    if (E == nullptr)
        for (auto& segment : segments)
            if (segment->GetFrameStart() > last) {
                E = segment.get();
                break;
            }
    // S may be merely the nearest segment and E may start after the range, so being the same
    // segment is not enough: the bounds are tested too. With S over 0 to 9, inserting 0 to 9
    // removes it, 0 to 3 leaves 4 to 9, and 6 to 9 leaves 0 to 5.
    if (S != nullptr && S == E && S->GetFrameStart() <= first && S->GetFrameEnd() >= last) {
        const int32_t end = S->GetFrameEnd();
        if (S->GetFrameStart() == first && end == last) {
            // A segment over exactly the range gives way to the new one: an empty segment
            // would hold no frame.
            segments.erase(segments.begin() + sIndex);
            if (held == sIndex) held = -1;
        } else if (S->GetFrameStart() == first) {
            // The moved part ends where the segment ended, so it cannot run into the next.
            S->SetFrameStart(last + 1);
            S->SetLength(end - last);
            S->SetChanged(true);
        } else if (end == last) {
            S->SetLength(first - S->GetFrameStart());
            S->SetChanged(true);
        } else {
            // The range lies strictly inside S, so S keeps the front and a copy of the same type
            // takes the back. Inserting 3 to 5 into 0 to 9 gives S a length of 3 (0 to 2) and the
            // copy a start of 6 and a length of 9 - 5 = 4 (6 to 9). The end was read beforehand
            // because shortening S changes it.
            std::unique_ptr<AnimTrackSegment> copy = NewSegmentOfType(home, *this, S->IsTransition());
            copy->InitFromType(1, *S);
            S->SetLength(first - S->GetFrameStart());
            copy->SetFrameStart(last + 1);
            copy->SetLength(end - last);
            S->SetChanged(true);
            copy->SetChanged(true);
            // Placing the copy straight after S keeps the list in frame order, which the look-ups
            // by frame rely on. The track owns the copy; the caller only gets a pointer to it.
            AnimTrackSegment& inserted = InsertSegmentAt(std::move(copy), sIndex + 1);
            if (outSplit != nullptr) *outSplit = &inserted;
            if (outSplitIndex != nullptr) *outSplitIndex = sIndex + 1;
        }
    }

    // The neighbours are looked up again because the carving may have moved, removed or added
    // segments. For a frame ahead of the whole list this look-up answers with the first segment,
    // so P can also lie after the new range.
    AnimTrackSegment* P = FindSegmentNearFrame(first - 1, true);
    int32_t K = -1;
    // N is the segment that holds the first frame or else the next one to start after it, and K is
    // the place the new segment will take, the end of the list when there is no N.
    AnimTrackSegment* N = FindSegmentAtFrame(first, &K);
    if (N == nullptr)
        for (size_t i = 0; i < segments.size(); ++i)
            if (segments[i]->GetFrameStart() > first) {
                N = segments[i].get();
                K = int32_t(i);
                break;
            }
    if (N != nullptr)
        last = std::min(last, N->GetFrameStart() - 1);
    else
        K = SegmentCount();
    // A range whose first frame another segment holds leaves no frame: nothing is inserted.
    if (last < first) return -1;

    const bool transition = type == kTransitionSegment;
    std::unique_ptr<AnimTrackSegment> fresh = NewSegmentOfType(home, *this, transition);
    fresh->SetFrameStart(first);
    fresh->SetLength(last - first + 1);
    fresh->SetChanged(true);
    auto inheritAll = [](AnimTrackSegment& segment) {
        for (auto& element : segment.GetElementCaches()) element->SetInherited(segment, true);
    };
    if (transition) {
        // A transition starts out with the elements of a neighbouring segment, P for preference,
        // and only on an empty stretch of list are they created from the given objects.
        if (P != nullptr) {
            fresh->CopyElementsFromSegment(*P);
        } else if (N != nullptr) {
            fresh->CopyElementsFromSegment(*N);
            inheritAll(*N);
            fresh->EnsureGroupNodes();
        } else {
            fresh->CreateElementCaches(objects);
        }
    } else {
        // Cutting into a segment changes what the transitions on either side of it have to join,
        // so they are marked for evaluation. This runs before the new pose enters the list, while
        // held still counts in the list as carved; after a removal held is -1 and nothing is
        // marked.
        for (int32_t neighbour : {held - 1, held + 1})
            if (AnimTrackSegment* segment = GetSegment(neighbour); held >= 0 && segment != nullptr && segment->IsTransition())
                segment->SetChanged(true);
        auto& pose = static_cast<AnimPose&>(*fresh);
        // An empty object list rules out copying from either neighbour, so the pose is then built
        // from the cameras alone.
        if (P != nullptr && !objects.empty()) {
            pose.CopyElementsFrom(*P);
        } else if (N != nullptr && !objects.empty()) {
            pose.CopyElementsFrom(*N);
            inheritAll(*N);
        } else {
            pose.CreateElementCaches(objects);
            if (!cameras.empty()) {
                // Camera elements are built in a list of their own and moved to the end, so that
                // they follow the object elements.
                AnimElementList cameraElements;
                pose.CreateCameraElementCachesIn(cameras, cameraElements);
                for (auto& element : cameraElements) pose.GetElementCaches().push_back(std::move(element));
            }
        }
        // The capture comes after the elements are in place, since it is they that receive the
        // scene's state.
        pose.CaptureFromScene();
    }
    inheritAll(*fresh);
    InsertSegmentAt(std::move(fresh), K);
    return K;
}

// The objects of a segment's elements, in order (null for elements without one).
static std::vector<SceneMember*> ElementObjects(AnimTrackSegment& segment) {
    std::vector<SceneMember*> out;
    for (auto& element : segment.GetElementCaches()) out.push_back(element->GetObjectMember());
    return out;
}

// Passing -1 starts at segment 1, just as 0 does, because segment 0 has no predecessor to copy
// from; anything lower does nothing. Each segment is compared with the one before it, which has
// already been updated, so a change travels down the list. The run ends at the first segment whose
// objects already match in the same order, and later segments are not looked at.
void AnimTrack::PropagateElements(int32_t index) {
    const int32_t from = index == -1 ? 1 : index + 1;
    if (from < 1) return;
    for (int32_t i = from; i < SegmentCount(); ++i) {
        AnimTrackSegment& segment = *segments[size_t(i)];
        AnimTrackSegment& before = *segments[size_t(i - 1)];
        if (ElementObjects(segment) == ElementObjects(before)) break;
        segment.UpdateElementCaches(before);
        segment.SetChanged(true);
    }
}

// Starts after the given index, at segment 1 at the earliest, and stops at the first segment that
// reports nothing to synchronise. The result is true if at least one segment changed.
bool AnimTrack::PropagateGroups(int32_t index) {
    bool changed = false;
    for (int32_t i = std::max(index + 1, 1); i < SegmentCount(); ++i) {
        if (!segments[size_t(i)]->SyncGroupsFrom(*segments[size_t(i - 1)])) break;
        changed = true;
    }
    return changed;
}

// A valid index marks and evaluates that segment alone, and only there does forced reach Evaluate.
// An index of -1 sweeps the whole list, and other values do nothing.
void AnimTrack::UpdateSegments(int32_t index, bool forced) {
    std::vector<AnimTrackSegment*> list = SegmentList();
    if (index >= 0 && index < int32_t(list.size())) {
        list[size_t(index)]->SetChanged(true);
        list[size_t(index)]->Evaluate(list, index, forced);
        return;
    }
    if (index != -1) return;
    for (size_t i = 0; i < list.size(); ++i) {
        AnimTrackSegment& segment = *list[i];
        AnimTrackSegment* next = i + 1 < list.size() ? list[i + 1] : nullptr;
        // A changed pose passes its mark to the transition after it, and a transition picks up the
        // mark of the pose after it. The second check happens on the transition's turn, before
        // that following pose is evaluated. Unchanged poses are skipped here.
        if (!segment.IsTransition()) {
            if (!segment.IsChanged()) continue;
            if (next != nullptr && next->IsTransition()) next->SetChanged(true);
            segment.Evaluate(list, int32_t(i), false);
        } else if (next != nullptr && !next->IsTransition() && next->IsChanged()) {
            segment.SetChanged(true);
        }
    }
    // The transitions are evaluated only now, when the changed poses on both sides have been
    // brought up to date.
    for (size_t i = 0; i < list.size(); ++i) list[i]->Evaluate(list, int32_t(i), false);
}

void AnimTrack::RebuildSegments() {
    std::vector<AnimTrackSegment*> list = SegmentList();
    for (AnimTrackSegment* segment : list) segment->SetChanged(true);
    // A transition runs from the pose before it to the pose after it as those poses lay
    // out their letters: the poses are built first.
    for (bool transitions : {false, true})
        for (size_t i = 0; i < list.size(); ++i)
            if (list[i]->IsTransition() == transitions) list[i]->Evaluate(list, int32_t(i), true);
}

// Gives each segment its own copy of the parameters. Nothing is marked as changed here, so
// evaluating the segments is left to the caller.
void AnimTrack::SetFragmentationParams(const FragmentationParams& params) {
    for (auto& segment : segments) segment->GetFragmentationParams() = params;
}

// A null parent stands for the track's target object. Which segments are touched depends on the
// track's type: the one at the frame, or the whole list.
void AnimTrack::SetElementParent(int32_t elementIndex, const SceneMember* parent, double frame) {
    const SceneMember* chosen = parent != nullptr ? parent : GetTargetObject();
    for (AnimTrackSegment* segment : SegmentsInScope(frame)) segment->SetElementParent(elementIndex, chosen);
}

void AnimTrack::SetElementParentFor(const SceneMember* object, const SceneMember* parent, double frame) {
    const int32_t index = IndexOfCollectedObject(object, frame);
    if (index == -1) return;
    SetElementParent(index, parent, frame);
}

// A frame of exactly -1 means all segments; other frames select a single segment whatever the
// track's type, unlike the neighbouring methods that go through SegmentsInScope.
void AnimTrack::SetElementAnimated(const SceneMember* object, double frame, bool flag) {
    std::vector<AnimTrackSegment*> chosen;
    if (frame == -1.0)
        chosen = SegmentList();
    else if (AnimTrackSegment* segment = SegmentForFrame(frame); segment != nullptr)
        chosen.push_back(segment);
    for (AnimTrackSegment* segment : chosen) segment->SetElementAnimated(object, flag);
}

void AnimTrack::UpdateElementGroupType(const SceneMember* object, double frame) {
    for (AnimTrackSegment* segment : SegmentsInScope(frame)) segment->UpdateElementGroupType(object);
}

// A segment's reference frame: a pose's first frame, for a transition the last frame of
// the segment before it.
static double ReferenceFrame(const std::vector<AnimTrackSegment*>& list, AnimTrackSegment* segment) {
    if (!segment->IsTransition()) return segment->GetFrameStart();
    for (size_t i = 1; i < list.size(); ++i)
        if (list[i] == segment) return list[i - 1]->GetFrameEnd();
    // A transition at the head of the list has no segment before it, so its own first frame
    // serves.
    return segment->GetFrameStart();
}

// Without children the given point becomes the pivot. With children the pivot is the centre of
// their joint bounds, measured for each segment at its reference frame, and their start transforms
// are then read again under the new pivot. The scene is left as the last evaluation placed it.
void AnimTrack::SetElementPivot(const SceneMember* object, const Point3& point, const NameRefArray* children,
                                double frame) {
    const std::vector<AnimTrackSegment*> all = SegmentList();
    for (AnimTrackSegment* segment : SegmentsInScope(frame)) {
        Point3 pivot = point;
        const double reference = ReferenceFrame(all, segment);
        std::vector<Object*> listed;
        if (children != nullptr) {
            // Bounds are measured with tweaks applied, so the centre is that of the objects as
            // they are shown.
            EvaluateAtFrame(reference, true, true, false, false);
            for (int32_t i = 0; i < children->Count(); ++i) {
                SceneMember* member = MemberOf((*children)[i]);
                if (member == nullptr || member->GetKind() != kKindObject || IsTextObject(member)) continue;
                listed.push_back(static_cast<Object*>(member));
            }
            BoundingBox box;
            for (Object* child : listed) {
                BoundingBox bounds;
                box.Union(child->BoundsAtQuality(bounds, DAGNode::kModePreview));
            }
            // With no measurable child the box stays empty and the caller's point is kept.
            if (!box.IsEmpty()) pivot = box.Center();
        }
        segment->SetElementPivot(object, pivot, children);
        if (children == nullptr) continue;
        // This second evaluation leaves the tweaks out: they are stored apart in the element, and
        // would be counted twice if they were folded into the start transform.
        EvaluateAtFrame(reference, true, false, false, false);
        for (Object* child : listed)
            if (AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), child, nullptr);
                element != nullptr) {
                NodeTransform local = child->GetLocalTransform();
                element->SetStartTransform(local);
            }
    }
}

// Takes the objects out of both places that list them, the segments' elements and the track's
// associated objects.
void AnimTrack::RemoveObjects(const std::vector<SceneMember*>& objects) {
    // Only a segment that lost elements is built again: the launch order of a transition
    // whose elements all stay is the one it plays and saves (an order cleared but not built
    // again would be saved empty and built afresh at the next read).
    for (auto& segment : segments) {
        const size_t before = segment->GetElementCaches().size();
        segment->RemoveElementsOfObjects(objects);
        if (segment->GetElementCaches().size() == before) continue;
        if (auto* transition = dynamic_cast<AnimTransition*>(segment.get()); transition != nullptr)
            transition->ClearLaunchOrder();
        segment->SetChanged(true);
    }
    // Walking backwards keeps the indices still to be visited valid after a removal.
    for (int32_t i = associatedObject.Count() - 1; i >= 0; --i) {
        SceneMember* member = MemberOf(associatedObject[i]);
        if (member != nullptr && std::find(objects.begin(), objects.end(), member) != objects.end())
            associatedObject.RemoveAt(i);
    }
}

// Replaces the children listed for a node by its present children, placed right after the node's
// own entry. With the list A, B, c1, D and B now holding c1 and c2, c1 is dropped first, B is
// found at 1, and the result is A, B, c1, c2, D.
void AnimTrack::RebuildChildAssociations(const SceneMember* object) {
    if (object == nullptr || !IsHierarchyNodeKind(object)) return;
    const auto* node = static_cast<const DAGNode*>(object);
    for (int32_t i = associatedObject.Count() - 1; i >= 0; --i) {
        SceneMember* member = MemberOf(associatedObject[i]);
        if (member != nullptr && IsHierarchyNodeKind(member) && static_cast<DAGNode*>(member)->GetParent() == node)
            associatedObject.RemoveAt(i);
    }
    // The search follows the removals because they shift positions. A node that is not listed
    // leaves the position at 0, so its children go after the first entry.
    int32_t position = 0;
    for (int32_t i = associatedObject.Count() - 1; i >= 0; --i)
        if (MemberOf(associatedObject[i]) == object) {
            position = i;
            break;
        }
    std::vector<SceneMember*> listed;
    for (int32_t i = 0; i < associatedObject.Count(); ++i) listed.push_back(MemberOf(associatedObject[i]));
    std::vector<SceneMember*> children;
    for (int32_t c = 0; c < node->CountChildren(false); ++c)
        if (DAGNode* child = node->GetChild(c); child != nullptr) children.push_back(child);
    // The limit matters for an empty list, where position + 1 would lie past the end.
    const size_t at = std::min(listed.size(), size_t(position) + 1);
    listed.insert(listed.begin() + std::ptrdiff_t(at), children.begin(), children.end());
    associatedObject.Clear();
    // Entries that no longer resolve to a member are put back as empty references, so the list
    // keeps its length and order.
    for (SceneMember* member : listed)
        associatedObject.Append(member != nullptr ? InternName(*GetScene(), member->GetName()) : NameRef());
    for (auto& segment : segments) segment->RebuildChildElements(object);
}

// Makes the segment at the frame the model for the whole track: the others take over its elements,
// and the associated objects are then read from it.
void AnimTrack::AdoptSegmentElements(double frame) {
    AnimTrackSegment* chosen = SegmentForFrame(frame);
    if (chosen == nullptr) return;
    for (auto& segment : segments)
        if (segment.get() != chosen) segment->UpdateElementCaches(*chosen);
    SetAssociatedObjects(ElementObjects(*chosen));
}

void AnimTrack::RegroupTextObject(SceneMember* object, double frame, bool regroup) {
    std::vector<AnimTrackSegment*> scope = SegmentsInScope(frame);
    if (scope.empty()) return;
    AnimTrackSegment::RegroupTextObject(object, scope, regroup);
    // Regrouping can change which objects the elements stand for, so the association list is taken
    // again from the first segment in scope.
    SetAssociatedObjects(ElementObjects(*scope.front()));
}

// The state flag is read only from members of the object kind; others are animated as a whole
// object.
void AnimTrack::UpdateFragmentMode(const SceneMember* object, double frame) {
    std::vector<AnimTrackSegment*> scope = SegmentsInScope(frame);
    if (scope.empty() || object == nullptr) return;
    const bool byFragment = object->GetKind() == kKindObject &&
                            static_cast<const Object*>(object)->HasStateFlags(Object::kStateAnimateFragments);
    for (AnimTrackSegment* segment : scope)
        if (AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr);
            element != nullptr)
            element->animateFragmentsBy = byFragment ? AnimElementCache::kByFragment : AnimElementCache::kByObject;
    SetAssociatedObjects(ElementObjects(*scope.front()));
}

// The position of the first entry of the list that names the member, or -1.
static int32_t PositionOf(const NameRefArray& list, const SceneMember* member) {
    if (member == nullptr) return -1;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (MemberOf(list[i]) == member) return i;
    return -1;
}

// Fills this track from the one passed in. The two object lists run in parallel, entry j of the
// old list being replaced by entry j of the new one, and segments are paired by index, so both
// tracks need the same segments in the same order.
void AnimTrack::RemapReferences(AnimTrack& duplicated, const NameRefArray& oldObjects, const NameRefArray& newObjects) {
    auto remapped = [&](const NameRef& reference) -> NameRef {
        const int32_t j = PositionOf(oldObjects, MemberOf(reference));
        // A reference outside the lists, or without a counterpart in a shorter new list, is kept
        // as it is.
        if (j < 0 || j >= newObjects.Count()) return reference;
        return InternName(*GetScene(), newObjects[j].Name());
    };
    trackNode = remapped(trackNode);
    for (int32_t i = 0; i < associatedObject.Count(); ++i) associatedObject[i] = remapped(associatedObject[i]);

    std::vector<AnimGroup*> groups;
    std::vector<SceneMember*> nodes;
    for (int32_t s = 0; s < duplicated.SegmentCount(); ++s)
        for (auto& group : duplicated.GetSegment(s)->GetGroups()) {
            SceneMember* node = group->GetGroupNode();
            // Segments may share a group node, so each node is taken once; otherwise it would get
            // several new groups.
            if (node == nullptr || std::find(nodes.begin(), nodes.end(), node) != nodes.end()) continue;
            nodes.push_back(node);
            groups.push_back(group.get());
        }
    std::vector<std::string> names;
    for (AnimGroup* group : groups) {
        char name[SceneMember::kNameSize];
        std::snprintf(name, sizeof name, "%s", group->GroupNameRef().Name());
        // The name is made unique in place, so the buffer has the full size of a member name.
        // Names are stored in step with the groups, so that entry k of one belongs to entry k of
        // the other when the segments are assigned.
        GetScene()->MakeUniqueName(name);
        new Group(*GetScene(), name);
        names.emplace_back(name);
    }
    for (int32_t i = 0; i < SegmentCount(); ++i)
        segments[size_t(i)]->AssignFromOtherScene(&duplicated, this, duplicated.GetSegment(i), oldObjects, newObjects,
                                                   groups, names);
    if (warp != nullptr && duplicated.warp != nullptr) *warp = *duplicated.warp;
}
