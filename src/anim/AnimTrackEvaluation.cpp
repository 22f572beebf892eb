// A track's segment look-ups, the objects it moves and its evaluation at a frame.

#include "anim/AnimTrack.h"

#include "anim/AnimPose.h"
#include "anim/internal/AnimReading.h"

#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include <algorithm>
#include <cmath>

using namespace anim::detail;

// Whole frames: the frame truncated toward zero, held in the 32-bit range.
static int32_t WholeFrame(double frame) {
    // NaN has to be caught first, since clamping lets it through, and converting NaN or an
    // out-of-range double to an integer is undefined. So 12.9 gives 12 and -0.5 gives 0.
    if (std::isnan(frame)) return 0;
    return static_cast<int32_t>(std::clamp(std::trunc(frame), -2147483648.0, 2147483647.0));
}

// Finds only a segment that really holds the frame; in a gap or outside the list the result is
// null and the index -1.
AnimTrackSegment* AnimTrack::FindSegmentAtFrame(double frame, int32_t* outIndex) const {
    const int32_t f = WholeFrame(frame);
    for (size_t i = 0; i < segments.size(); ++i)
        if (segments[i]->HoldsFrame(f)) {
            if (outIndex != nullptr) *outIndex = int32_t(i);
            return segments[i].get();
        }
    if (outIndex != nullptr) *outIndex = -1;
    return nullptr;
}

// Falls back to a neighbour when no segment holds the frame. With segments over 0 to 9 and 20 to
// 29, frame 15 gives index 0 going backward and index 1 going forward. A frame before the list
// gives the first segment whatever the direction or exclusion. The scan relies on the segments
// being in frame order.
AnimTrackSegment* AnimTrack::FindSegmentNearFrame(double frame, bool backward, int32_t* outIndex,
                                                  const AnimTrackSegment* excluded) const {
    const int32_t f = WholeFrame(frame);
    int32_t scratch = -1;
    int32_t& index = outIndex != nullptr ? *outIndex : scratch;
    index = -1;
    if (segments.empty()) return nullptr;
    if (f < segments.front()->GetFrameStart()) {
        index = 0;
        return segments.front().get();
    }
    const int32_t count = int32_t(segments.size());
    for (int32_t i = 0; i < count; ++i) {
        AnimTrackSegment* segment = segments[size_t(i)].get();
        if (segment != excluded && segment->HoldsFrame(f)) {
            index = i;
            return segment;
        }
        // The first segment to start after the frame marks the gap: the candidates are then the
        // segments before this point or, going forward, this one and those after it.
        if (segment->GetFrameStart() > f) {
            if (backward) {
                for (int32_t j = i - 1; j >= 0; --j) {
                    AnimTrackSegment* before = segments[size_t(j)].get();
                    if (before != excluded && before->GetFrameEnd() < f) {
                        index = j;
                        return before;
                    }
                }
            } else {
                for (int32_t j = i; j < count; ++j)
                    if (segments[size_t(j)].get() != excluded) {
                        index = j;
                        return segments[size_t(j)].get();
                    }
            }
            break;
        }
    }
    if (!backward) return nullptr;
    // Past the end of the list a backward search takes the last segment that is not excluded, so
    // frame 40 in the example above gives index 1. A forward search has nothing left to find and
    // has already returned null.
    for (int32_t j = count - 1; j >= 0; --j) {
        AnimTrackSegment* segment = segments[size_t(j)].get();
        if (segment == excluded) continue;
        if (segment->GetFrameEnd() < f) {
            index = j;
            return segment;
        }
        break;
    }
    return nullptr;
}

// A frame on a transition gives the segment before it, or null when the transition comes first.
// Frames before the list give the first segment, while frames in a gap or past the end give the
// last one.
AnimTrackSegment* AnimTrack::FindPoseAtFrame(double frame) const {
    if (segments.empty()) return nullptr;
    const int32_t f = WholeFrame(frame);
    if (f < segments.front()->GetFrameStart()) return segments.front().get();
    int32_t index = -1;
    AnimTrackSegment* segment = FindSegmentAtFrame(frame, &index);
    if (segment == nullptr) return segments.back().get();
    if (!segment->IsTransition()) return segment;
    return index > 0 ? segments[size_t(index - 1)].get() : nullptr;
}

// Like the backward search, but with the first segment as a last resort, so the result is null
// only for an empty list. Callers must not assume that the segment holds the frame.
AnimTrackSegment* AnimTrack::SegmentForFrame(double frame, int32_t* outIndex) const {
    int32_t index = -1;
    AnimTrackSegment* segment = FindSegmentNearFrame(frame, true, &index, nullptr);
    if (segment == nullptr && !segments.empty()) {
        segment = segments.front().get();
        index = 0;
    }
    if (outIndex != nullptr) *outIndex = segment != nullptr ? index : -1;
    return segment;
}

// For a per-segment track the scope is the one segment chosen for the frame; for other types the
// frame is ignored and the whole list is returned.
std::vector<AnimTrackSegment*> AnimTrack::SegmentsInScope(double frame) const {
    if (animType == kPerSegment) {
        AnimTrackSegment* segment = SegmentForFrame(frame);
        return segment != nullptr ? std::vector<AnimTrackSegment*>{segment} : std::vector<AnimTrackSegment*>{};
    }
    return SegmentList();
}

// Has two sources. The association list is returned as it stands, including null entries, so
// positions match it. For a per-segment track the objects come from the elements instead, without
// nulls or repeats, either from the segment at the frame or, for a negative frame, from the whole
// list.
std::vector<SceneMember*> AnimTrack::CollectAssociatedObjects(double frame, bool forceAssociated) const {
    std::vector<SceneMember*> out;
    if (forceAssociated || animType != kPerSegment) {
        for (int32_t i = 0; i < associatedObject.Count(); ++i) out.push_back(MemberOf(associatedObject[i]));
        return out;
    }
    std::vector<AnimTrackSegment*> chosen;
    if (frame >= 0.0) {
        if (AnimTrackSegment* segment = SegmentForFrame(frame); segment != nullptr) chosen.push_back(segment);
    } else {
        chosen = SegmentList();
    }
    for (AnimTrackSegment* segment : chosen)
        for (auto& element : segment->GetElementCaches()) {
            SceneMember* member = element->GetObjectMember();
            if (member != nullptr && std::find(out.begin(), out.end(), member) == out.end()) out.push_back(member);
        }
    return out;
}

// The target object counts as found but has no position, so it gives true with an index of -1.
// Callers have to test the return value, not the index.
bool AnimTrack::FindAssociatedObject(const SceneMember* object, int32_t* outIndex, double frame) const {
    if (object != nullptr && object == GetTargetObject()) {
        if (outIndex != nullptr) *outIndex = -1;
        return true;
    }
    const int32_t index = IndexOfCollectedObject(object, frame);
    if (outIndex != nullptr) *outIndex = index;
    return index >= 0;
}

int32_t AnimTrack::IndexOfCollectedObject(const SceneMember* object, double frame) const {
    // The collected list may contain null entries, so a null object is turned away before it could
    // match one of them.
    if (object == nullptr) return -1;
    const std::vector<SceneMember*> collected = CollectAssociatedObjects(frame, false);
    for (size_t i = 0; i < collected.size(); ++i)
        if (collected[i] == object) return int32_t(i);
    return -1;
}

// The inverse of a matrix; a singular matrix (the all-zero parent matrix of a segment that
// was never given one, say) counts as the identity.
static Matrix4 InverseOrIdentity(const Matrix4& matrix) {
    Matrix4 inverse = matrix;
    if (inverse.Invert() != 0) inverse.SetIdentity();
    // An inversion that reports success can still overflow for a nearly singular matrix, so the
    // values themselves are checked.
    for (int i = 0; i < 16; ++i)
        if (!std::isfinite(inverse.Data()[i])) {
            inverse.SetIdentity();
            break;
        }
    return inverse;
}

// Runs in one of two modes. With parentFollow only the target object moves, carried along by the
// segment's parent; otherwise the track's objects are put under the target and the segment is
// applied to them. Nothing happens without segments or a visible target, and the return value is 0
// on each path.
int AnimTrack::EvaluateAtFrame(double frame, bool useStart, bool applyTweak, bool parentFollow, bool skipHost) {
    AnimTrackSegment* segment = SegmentForFrame(frame);
    if (segment == nullptr) return 0;
    Object* target = GetTargetObject();
    if (target == nullptr || !target->IsVisible(true)) return 0;

    if (parentFollow) {
        Object* parent = segment->GetParentObject();
        if (parent == nullptr) return 0;
        Matrix4 follow;
        follow.SetIdentity();
        // The motion to follow is the parent's world matrix relative to the matrix stored in the
        // segment: a stored shift of 2 in x and a present one of 5 give a shift of 3. Before the
        // first segment starts, the motion stays the identity.
        if (WholeFrame(frame) >= segments.front()->GetFrameStart())
            MultiplyMatrix4(follow, InverseOrIdentity(segment->GetParentMatrix()), parent->GetWorldMatrix());
        Matrix4 local;
        MultiplyMatrix4(local, target->GetWorldMatrix(), follow);
        target->GetLocalTransform().SetMatrix(local);
        return 0;
    }

    // The track's objects hang under its node; one already inside the node's tree (a letter
    // under its text, a letter in a group) stays where it is: only a pose puts its objects
    // back under their own parents, and a transition would leave it under the node.
    const std::vector<SceneMember*> collected = CollectAssociatedObjects(-1.0, false);
    for (SceneMember* member : collected) {
        // The target may be among its own objects and must not be made its own parent.
        if (member == nullptr || member == target || !IsHierarchyNodeKind(member)) continue;
        auto* node = static_cast<DAGNode*>(member);
        if (!target->IsSelfOrAncestorOf(node)) node->SetParentByName(target->GetName());
    }
    // A local transform is relative to the parent, so the parents are settled before the segment
    // is applied.
    segment->ApplyAtFrame(frame, useStart, applyTweak);
    // The host transform replaces what the segment just gave the first object, so it has to come
    // afterwards. It is left out when start transforms are wanted.
    if (!skipHost && hasHostTransform && !useStart && !collected.empty() && collected.front() != nullptr &&
        IsHierarchyNodeKind(collected.front()))
        static_cast<DAGNode*>(collected.front())->GetLocalTransform().SetMatrix(hostTransform.GetMatrix());
    // The track keeps a copy of the segment's warp, created on first need. A segment without a
    // warp leaves the track's present one alone.
    if (WarpInstance* segmentWarp = segment->GetWarpInstance(); segmentWarp != nullptr) {
        if (warp == nullptr) warp = std::make_unique<WarpInstance>();
        *warp = *segmentWarp;
    }
    return 0;
}

void AnimTrack::ApplyWarpInstance(const WarpInstance& instance, bool keepShape) {
    // The instance may be the track's own warp, in which case there is nothing to copy. A track
    // without a warp does not gain one here, though its poses still receive the settings.
    if (warp != nullptr && warp.get() != &instance) *warp = instance;
    std::vector<AnimTrackSegment*> list = SegmentList();
    for (AnimTrackSegment* segment : list)
        if (auto* pose = dynamic_cast<AnimPose*>(segment); pose != nullptr) pose->SetWarpSettings(instance, keepShape);
    // Transitions depend on the poses around them, so they are evaluated by force once all poses
    // have the new settings.
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->IsTransition()) list[i]->Evaluate(list, int32_t(i), true);
}

// Transitions are left out: only movement stored in a pose counts.
bool AnimTrack::AnyPoseHasMovement() const {
    for (const auto& segment : segments)
        if (!segment->IsTransition() && segment->HasMovement()) return true;
    return false;
}

// Compares with the neutral transform, 0 for translation and rotation but 1 for scale. Differences
// below the threshold count as rounding, so a scale of 1.0000005 is still untweaked.
static bool IsTweaked(NodeTransform& tweak) {
    const float threshold = 1e-6f;
    const Point3 t = tweak.GetTranslate(), r = tweak.GetRotate(), s = tweak.GetScale();
    for (double v : {t.x, t.y, t.z, r.x, r.y, r.z})
        if (std::fabs(v) >= threshold) return true;
    for (double v : {s.x, s.y, s.z})
        if (std::fabs(v - 1.0) >= threshold) return true;
    return false;
}

// Objects that are neither the target nor collected from the track are ignored, and one tweaked
// element in one pose is enough.
bool AnimTrack::HasTweaks(const std::vector<SceneMember*>& objects) const {
    const std::vector<SceneMember*> collected = CollectAssociatedObjects(-1.0, false);
    for (SceneMember* object : objects) {
        if (object == nullptr) continue;
        const bool ours = object == GetTargetObject() ||
                          std::find(collected.begin(), collected.end(), object) != collected.end();
        if (!ours) continue;
        for (const auto& segment : segments) {
            if (segment->IsTransition()) continue;
            AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr);
            if (element != nullptr && IsTweaked(element->TweakTransform())) return true;
        }
    }
    return false;
}

// True when a segment's parent object is the other track's target or one of its objects. This is
// more than a query: on a match all segments of this track are marked as changed, since what they
// follow may move. Only direct parents are checked.
bool AnimTrack::DependsOnTrack(const AnimTrack& other) {
    const std::vector<SceneMember*> theirs = other.CollectAssociatedObjects(-1.0, false);
    const Object* theirTarget = other.GetTargetObject();
    for (const auto& segment : segments) {
        Object* parent = segment->GetParentObject();
        if (parent == nullptr) continue;
        if (parent == theirTarget || std::find(theirs.begin(), theirs.end(), parent) != theirs.end()) {
            for (auto& each : segments) each->SetChanged(true);
            return true;
        }
    }
    return false;
}

// Builds a transform from the centre of the objects' joint bounds and the average of their
// rotations and scales. The track is evaluated first, so the call moves the scene to the given
// frame.
Matrix4 AnimTrack::CenterTransform(double frame) {
    EvaluateAtFrame(frame, false, false, false, false);
    const std::vector<SceneMember*> collected = CollectAssociatedObjects(frame, false);
    NodeTransform result("trs", "xyz");
    BoundingBox box;
    Point3 rotateSum, scaleSum{1.0, 1.0, 1.0};
    int32_t n = 0;
    for (SceneMember* member : collected) {
        if (member == nullptr || member->GetKind() != kKindObject) continue;
        auto* object = static_cast<Object*>(member);
        // Flagged before the bounds are measured, and before the check below, so nested objects
        // are flagged too.
        object->AddFlags(Object::kUpdateWarps);
        // Nested objects are skipped so that they do not weigh on the averages; their bounds come
        // in through the descendants of the object above them.
        if (!object->IsTopLevelForAnimation(false)) continue;
        NameRefArray descendants{10};
        object->CollectDescendants(descendants, false);
        for (int32_t d = 0; d < descendants.Count(); ++d) {
            SceneMember* descendant = MemberOf(descendants[d]);
            if (descendant == nullptr || descendant->GetKind() != kKindObject) continue;
            BoundingBox bounds;
            box.Union(static_cast<Object*>(descendant)->BoundsAtQuality(bounds, DAGNode::kModePreview));
        }
        NodeTransform world = NodeTransform::FromMatrix(object->GetWorldMatrix(), Point3{}, "trs", "xyz");
        // A text object contributes only its descendants' bounds, not a box of its own.
        if (!IsTextObject(object)) {
            BoundingBox own;
            box.Union(object->BoundsAtQuality(own, DAGNode::kModePreview));
        }
        rotateSum = rotateSum + world.GetRotate();
        scaleSum = scaleSum + world.GetScale();
        ++n;
    }
    if (n > 0) {
        result.SetRotate(rotateSum * (1.0 / n));
        // The sum started at 1 on each axis, which is taken off before dividing: scales of 2 and 4
        // add up to 7, and (7 - 1) / 2 gives 3.
        result.SetScale((scaleSum - Point3{1.0, 1.0, 1.0}) * (1.0 / n));
    }
    result.SetTranslate(box.IsEmpty() ? Point3{} : box.Center());
    return result.GetMatrix();
}

void AnimTrack::FlagObjectsWarpChanged() {
    for (SceneMember* member : CollectAssociatedObjects(-1.0, false))
        if (member != nullptr && member->GetKind() == kKindObject) static_cast<Object*>(member)->AddFlags(Object::kUpdateWarps);
}

// The look-up can return the first segment for a frame before its start, so the start is tested as
// well. Such a frame, or a segment without a parent object, gives the identity.
Matrix4 AnimTrack::ParentMatrixAtFrame(double frame) const {
    Matrix4 result;
    result.SetIdentity();
    AnimTrackSegment* segment = SegmentForFrame(frame);
    if (segment != nullptr && WholeFrame(frame) >= segment->GetFrameStart() && segment->GetParentObject() != nullptr)
        result = segment->GetParentMatrix();
    return result;
}

// Covers the objects of all segments. Objects already directly under the root are left alone, and
// without a root nothing is done.
void AnimTrack::ReparentObjectsToRoot() {
    Root* root = GetScene()->GetRoot();
    if (root == nullptr) return;
    for (SceneMember* member : CollectAssociatedObjects(-1.0, false))
        if (member != nullptr && IsHierarchyNodeKind(member) && static_cast<DAGNode*>(member)->GetParent() != root)
            static_cast<DAGNode*>(member)->SetParentByName(root->GetName());
}
