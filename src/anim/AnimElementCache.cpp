/*
 * Holds what one animated element needs during playback: references to its object, group, camera
 * and parent, its start and tweak transforms, and a list of computed poses. References are kept as
 * names and resolved to scene members on use, so each getter may return null. Text commands fill a
 * record line by line through handlers that receive the element as an argument, and the end line
 * finishes the depth conversion for versions up to 3. Setters and the pose methods then serve the
 * evaluation, and WriteBody prints the same keys back, undoing that conversion so that a save
 * matches what was read.
 */
#include "anim/AnimElementCache.h"

#include "anim/AnimGroup.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "anim/internal/AnimReading.h"

#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "extrude/ObjectX.h"
#include "extrude/ObjectXStyle.h"
#include "text/TextBlock.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

using namespace anim::detail;

bool IsTextObject(const SceneMember* member) { return IsTextObjectMember(member); }

AnimElementCache::AnimElementCache(SceneX& scene, int32_t versionMajor, int32_t versionMinor)
    : scene(&scene), animVersionMajor(versionMajor), animVersionMinor(versionMinor) {
    RegisterCommands();
}

// The four references are assigned in the body, not in the initialiser list. ownTransform is not
// copied, so a copy without a scene node makes its own fallback transform on first use in
// LiveTransform.
AnimElementCache::AnimElementCache(const AnimElementCache& other)
    : CommandEnabler(other),
      isInherited(other.isInherited),
      isAnimated(other.isAnimated),
      parentIsText(other.parentIsText),
      cameraCache(other.cameraCache),
      tweakCameraCacheUsed(other.tweakCameraCacheUsed),
      tweakCameraCache(other.tweakCameraCache),
      groupType(other.groupType),
      animateBy(other.animateBy),
      animateFragmentsBy(other.animateFragmentsBy),
      reverseArch(other.reverseArch),
      scene(other.scene),
      animVersionMajor(other.animVersionMajor),
      animVersionMinor(other.animVersionMinor),
      startTransform(other.startTransform),
      legacyDepthShift(other.legacyDepthShift),
      legacyDepthCompleted(other.legacyDepthCompleted),
      poseTransforms(other.poseTransforms),
      tweakTransform(other.tweakTransform),
      motionTrace(other.motionTrace) {
    parent.Assign(other.parent);
    group.Assign(other.group);
    object.Assign(other.object);
    camera.Assign(other.camera);
}

NameTable* AnimElementCache::CommandTable() const {
    // One table serves all instances, so the handlers can keep no state of one element. They
    // capture nothing and reach the element through their CommandEnabler argument.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// Copying.

void AnimElementCache::CopyValues(const AnimElementCache& other) {
    // The part shared by AssignFrom and CopyFromOtherScene. References, versions, legacy depth
    // state and poses are left to those callers, since the references are transferred differently
    // in each.
    isInherited = other.isInherited;
    isAnimated = other.isAnimated;
    cameraCache = other.cameraCache;
    tweakCameraCache = other.tweakCameraCache;
    tweakCameraCacheUsed = other.tweakCameraCacheUsed;
    reverseArch = other.reverseArch;
    groupType = other.groupType;
    animateBy = other.animateBy;
    animateFragmentsBy = other.animateFragmentsBy;
    startTransform = other.startTransform;
    tweakTransform = other.tweakTransform;
}

// Takes the references over as they are, while CopyFromOtherScene looks the names up again. The
// scene pointer of this element stays unchanged.
void AnimElementCache::AssignFrom(const AnimElementCache& other) {
    if (this == &other) return;
    animVersionMajor = other.animVersionMajor;
    animVersionMinor = other.animVersionMinor;
    parent.Assign(other.parent);
    group.Assign(other.group);
    object.Assign(other.object);
    camera.Assign(other.camera);
    CopyValues(other);
    legacyDepthShift = other.legacyDepthShift;
    legacyDepthCompleted = other.legacyDepthCompleted;
    poseTransforms = other.poseTransforms;
}

// The names are interned in this element's own scene, so the references resolve to the members of
// the same name here and not to those of the source scene. The scene pointer must therefore be set
// already.
void AnimElementCache::CopyFromOtherScene(const AnimElementCache& other) {
    animVersionMajor = other.animVersionMajor;
    animVersionMinor = other.animVersionMinor;
    parent = InternName(*scene, other.parent.Name());
    group = InternName(*scene, other.group.Name());
    object = InternName(*scene, other.object.Name());
    camera = InternName(*scene, other.camera.Name());
    CopyValues(other);
    legacyDepthShift = other.legacyDepthShift;
    legacyDepthCompleted = other.legacyDepthCompleted;
    poseTransforms = other.poseTransforms;
}

void AnimElementCache::RemapReferences(AnimTrack* fromTrack, AnimTrack* toTrack, const NameRefArray& oldObjects,
                                       const NameRefArray& newObjects, const std::vector<AnimGroup*>& oldGroups,
                                       const std::vector<std::string>& newGroupNames) {
    // The object decides first; the group is remapped only when no object resolves. Old and new
    // lists are parallel, and the shorter one bounds the loop, so an entry without a partner
    // leaves the reference as it was.
    if (MemberOf(object) != nullptr) {
        for (int32_t k = 0; k < oldObjects.Count() && k < newObjects.Count(); ++k) {
            if (object.Equals(oldObjects[k])) {
                object.Assign(newObjects[k]);
                // Stopping at the first match keeps a replacement from being replaced again. With
                // the pairs A to B and B to A, an element on A becomes B at k = 0; without the
                // break, k = 1 would turn it back into A.
                break;
            }
        }
    } else if (MemberOf(group) != nullptr) {
        for (size_t k = 0; k < oldGroups.size() && k < newGroupNames.size(); ++k) {
            if (oldGroups[k] != nullptr && group.Equals(oldGroups[k]->GroupNameRef())) {
                // The new groups are given by name only, so the reference is made by interning the
                // name and does not need the group node to be at hand.
                group = InternName(*scene, newGroupNames[k].c_str());
                break;
            }
        }
    }
    SceneMember* parentMember = MemberOf(parent);
    // A parent that no longer resolves is dropped, so the stale name cannot later bind to an
    // unrelated member that happens to carry it.
    if (parentMember == nullptr) {
        parent.Release();
        return;
    }
    // The old track's target maps to the new track's target before the object lists are searched.
    // A parent that is neither the target nor listed keeps its reference.
    if (fromTrack != nullptr && toTrack != nullptr && parentMember == fromTrack->GetTargetObject()) {
        parent = RefTo(toTrack->GetTargetObject());
        return;
    }
    for (int32_t k = 0; k < oldObjects.Count() && k < newObjects.Count(); ++k) {
        if (parent.Equals(oldObjects[k])) {
            parent.Assign(newObjects[k]);
            return;
        }
    }
}

// References.

void AnimElementCache::SetObject(const SceneMember* member) {
    object = RefTo(member);
    // A record whose object changes to its parent (a record read with a second object line)
    // hangs under the root, as a parent line naming its own object is read.
    if (member != nullptr && MemberOf(parent) == member) {
        parent = RefTo(scene->GetRoot());
        parentIsText = false;
    }
}
void AnimElementCache::SetGroup(const SceneMember* member) { group = RefTo(member); }
void AnimElementCache::SetCamera(const SceneMember* member) { camera = RefTo(member); }

// An element cannot hang under itself, so naming its own object as parent puts it under the root.
// The test needs the object to be set first, which is the order WriteBody uses; SetObject makes
// the same correction for the opposite order. The text flag is cleared up front so that the early
// return leaves it false.
void AnimElementCache::SetParent(const SceneMember* newParent) {
    parentIsText = false;
    if (newParent != nullptr && newParent == MemberOf(object)) {
        parent = RefTo(scene->GetRoot());
        return;
    }
    parent = RefTo(newParent);
    parentIsText = newParent != nullptr && IsTextObject(newParent);
}

SceneMember* AnimElementCache::GetObjectMember() const { return MemberOf(object); }

// The kind is checked before the cast, so a reference that resolves to another kind of member
// gives null here, although GetObjectMember still returns that member.
Object* AnimElementCache::GetObject() const {
    SceneMember* member = MemberOf(object);
    return member != nullptr && member->GetKind() == kKindObject ? static_cast<Object*>(member) : nullptr;
}

SceneMember* AnimElementCache::GetGroupMember() const { return MemberOf(group); }
SceneMember* AnimElementCache::GetParentMember() const { return MemberOf(parent); }

Camera* AnimElementCache::GetCamera() const {
    SceneMember* member = MemberOf(camera);
    return member != nullptr && member->GetKind() == kKindCamera ? static_cast<Camera*>(member) : nullptr;
}

// Transforms.

static DAGNode* NodeOf(SceneMember* member) {
    // The kind test is what makes the static_cast valid; null and members outside the hierarchy
    // both give null.
    return member != nullptr && IsHierarchyNodeKind(member) ? static_cast<DAGNode*>(member) : nullptr;
}

// Returns a reference into the scene node itself, so writing through it moves the node. The object
// wins over the camera and the camera over the group. With no node to use, a private transform is
// created on first need, so callers get a usable reference in every case.
NodeTransform& AnimElementCache::LiveTransform() {
    if (DAGNode* node = NodeOf(MemberOf(object)); node != nullptr) return node->GetLocalTransform();
    if (DAGNode* node = NodeOf(MemberOf(camera)); node != nullptr) return node->GetLocalTransform();
    if (DAGNode* node = NodeOf(MemberOf(group)); node != nullptr) return node->GetLocalTransform();
    if (ownTransform == nullptr) ownTransform = std::make_unique<NodeTransform>();
    return *ownTransform;
}

void AnimElementCache::SetStartTransform(NodeTransform& t) {
    startTransform.Assign(t);
    // Poses computed from the former start are dropped with it. Until new ones are appended,
    // FirstPoseTransform and PushToObject fall back to the new start transform.
    poseTransforms.clear();
    poseTransforms.shrink_to_fit();
}

void AnimElementCache::SetTweakTransform(NodeTransform& t) {
    tweakTransform.Assign(t);
    // Records of version 4 and older have no tweak origin: it is neither applied nor read
    // back, so none is kept.
    if (animVersionMajor <= 4) tweakTransform.SetOrigin(Point3{});
}

// Origin, translation and rotation are added, while scale is multiplied, so a neutral tweak has
// zeros in the first three and ones in the scale. A scale of 2 with a tweak of 1.5 gives 3, and
// RemoveTweak divides 3 by 1.5 to get 2 back.
void AnimElementCache::ApplyTweak(NodeTransform& t) {
    if (animVersionMajor > 4) t.SetOrigin(t.GetOrigin() + tweakTransform.GetOrigin());
    t.SetTranslate(t.GetTranslate() + tweakTransform.GetTranslate());
    t.SetRotate(t.GetRotate() + tweakTransform.GetRotate());
    const Point3 scale = t.GetScale();
    const Point3 tweakScale = tweakTransform.GetScale();
    t.SetScale(Point3{scale.x * tweakScale.x, scale.y * tweakScale.y, scale.z * tweakScale.z});
}

// Leaves the result in the first argument. Origin, translation and rotation are subtracted and
// scale is divided, the reverse of the way ApplyTweak combines them.
void AnimElementCache::TransformDifference(NodeTransform& a, NodeTransform& b) {
    a.SetOrigin(a.GetOrigin() - b.GetOrigin());
    a.SetTranslate(a.GetTranslate() - b.GetTranslate());
    a.SetRotate(a.GetRotate() - b.GetRotate());
    const Point3 divisor = b.GetScale();
    // One axis close to zero is enough to leave the scale of all three axes undivided, which
    // avoids huge or infinite values. The other parts have been subtracted by then and stay so.
    if (std::fabs(divisor.x) < 1e-5 || std::fabs(divisor.y) < 1e-5 || std::fabs(divisor.z) < 1e-5) return;
    const Point3 scale = a.GetScale();
    a.SetScale(Point3{scale.x / divisor.x, scale.y / divisor.y, scale.z / divisor.z});
}

void AnimElementCache::RemoveTweak(NodeTransform& t) { TransformDifference(t, tweakTransform); }

// Returns the index of the new pose, which PoseTransformAt accepts until the list is cleared.
// Appending may move the storage, so pointers and references to earlier poses must not be held
// across this call.
int32_t AnimElementCache::AppendPoseTransform(const NodeTransform& t) {
    poseTransforms.push_back(t);
    return int32_t(poseTransforms.size()) - 1;
}

void AnimElementCache::ClearPoseTransforms() {
    poseTransforms.clear();
    poseTransforms.shrink_to_fit();
}

NodeTransform& AnimElementCache::FirstPoseTransform() {
    return poseTransforms.empty() ? startTransform : poseTransforms.front();
}

// Unlike FirstPoseTransform, this does not fall back to the start transform: an empty list gives
// null, which the caller has to check.
NodeTransform* AnimElementCache::LastPoseTransform() {
    return poseTransforms.empty() ? nullptr : &poseTransforms.back();
}

NodeTransform* AnimElementCache::PoseTransformAt(int32_t index) {
    if (index < 0 || index >= int32_t(poseTransforms.size())) return nullptr;
    return &poseTransforms[size_t(index)];
}

// Passes the element's flags on to the object and returns the transform to use; the transform
// itself is not written to the object here. Text with a block gets its animate-by unit, while
// other objects get the fragment flag and the group type.
NodeTransform& AnimElementCache::PushToObject(int32_t index) {
    if (SceneMember* member = MemberOf(object); member != nullptr && member->GetKind() == kKindObject) {
        auto* target = static_cast<Object*>(member);
        TextBlock* block = IsTextObject(member) ? TextBlock::GetTextBlockOfObject(member) : nullptr;
        if (block != nullptr) {
            block->SetAnimateBy(animateBy);
        } else {
            target->SetStateFlags(Object::kStateAnimateFragments, animateFragmentsBy == kByFragment);
            target->SetGroupType(groupType);
        }
        target->SetStateFlags(Object::kStateAnimated, isAnimated);
    }
    // A negative index means the start transform, and so does any index while no poses exist. An
    // index past the end is held at the last pose: with three poses, index 7 returns pose 2.
    // PoseTransformAt returns null in those cases instead.
    if (index < 0 || poseTransforms.empty()) return startTransform;
    return poseTransforms[size_t(std::min<int32_t>(index, int32_t(poseTransforms.size()) - 1))];
}

bool AnimElementCache::IsTopLevel(bool fragmentsApart) const {
    const Object* target = GetObject();
    return target != nullptr && target->IsTopLevelForAnimation(fragmentsApart);
}

// Climbs from the recorded parent through the live parents of the nodes and stops with false at
// the root or at a member outside the hierarchy. An element that is top level itself is answered
// at once.
bool AnimElementCache::HasMovingAncestor() const {
    if (IsTopLevel(false)) return false;
    SceneMember* member = GetParentMember();
    // The walk is bounded: a broken hierarchy must not hang the evaluation.
    for (int depth = 0; member != nullptr && depth < 4096; ++depth) {
        if (!IsHierarchyNodeKind(member)) return false;
        auto* node = static_cast<DAGNode*>(member);
        if (IsRootNode(node)) return false;
        if (member->GetKind() == kKindObject) {
            const auto* object = static_cast<const Object*>(member);
            // A top-level ancestor counts only when its group type is not soft. A soft one is
            // passed over and the climb goes on, so a harder ancestor above it can still give
            // true.
            if (object->IsTopLevelForAnimation(false) && object->GetGroupType() != kGroupSoft) return true;
        }
        member = node->GetParent();
    }
    return false;
}

void AnimElementCache::CopyStartOriginToLive() { LiveTransform().SetOrigin(startTransform.GetOrigin()); }

// Flags.

bool AnimElementCache::SyncAnimated(const AnimElementCache& other) {
    // Compared before the assignment, since afterwards the two flags are equal and the caller
    // could not learn that anything changed.
    const bool changed = isAnimated != other.isAnimated;
    isAnimated = other.isAnimated;
    return changed;
}

// Sets the flag here and then passes it down through the members of this element's group, as far
// as the segment has element caches for them. An element without a group in this segment ends the
// descent.
void AnimElementCache::SetInherited(AnimTrackSegment& segment, bool value) {
    isInherited = value;
    SceneMember* node = MemberOf(group);
    if (node == nullptr) return;
    AnimGroup* animGroup = segment.FindGroupByNode(node, nullptr);
    if (animGroup == nullptr) return;
    // Groups never contain their own node, but a file could make one member list name the
    // node of a group that holds this one: a depth bound keeps the recursion finite.
    static int depth = 0;
    // The counter is shared by all nested calls. A call beyond the bound has already set its own
    // flag and only skips its members. It returns before the increment, so each increment still
    // meets its decrement below and the counter is back at zero after the outermost call.
    if (depth > 64) return;
    ++depth;
    for (int32_t i = 0; i < animGroup->MemberCount(); ++i) {
        SceneMember* member = animGroup->MemberAt(i);
        if (member == nullptr) continue;
        AnimElementCache* element = AnimTrackSegment::FindElementCache(segment.GetElementCaches(), member, nullptr);
        if (element != nullptr && element != this) element->SetInherited(segment, value);
    }
    --depth;
}

const Point3* AnimElementCache::TracePoint(int32_t i) const {
    if (i < 0 || i >= int32_t(motionTrace.size())) return nullptr;
    return &motionTrace[size_t(i)];
}

// Appends a fixed layout that ApplyValues reads by position, so the two must change together. A
// camera gives six points, with single numbers carried in x and the rest zero; an object gives
// four. An element with only a group adds nothing, although LiveTransform could reach its node.
void AnimElementCache::PackValues(std::vector<Point3>& list) {
    if (Camera* target = GetCamera(); target != nullptr) {
        list.push_back(target->GetEye());
        list.push_back(target->GetTarget());
        list.push_back(Point3{target->GetDistance(), 0.0, 0.0});
        list.push_back(Point3{target->GetTumbleLeftRight(), 0.0, 0.0});
        list.push_back(Point3{target->GetTumbleUpDown(), 0.0, 0.0});
        list.push_back(Point3{target->GetRoll(), 0.0, 0.0});
        return;
    }
    if (GetObjectMember() == nullptr) return;
    NodeTransform& live = LiveTransform();
    list.push_back(live.GetOrigin());
    list.push_back(live.GetTranslate());
    list.push_back(live.GetRotate());
    list.push_back(live.GetScale());
}

// Reads from the front of the list, so the values of this element must start at index 0. A list
// that is too short changes nothing at all, rather than applying part of a view or transform;
// further entries are ignored.
void AnimElementCache::ApplyValues(const std::vector<Point3>& list) {
    if (Camera* target = GetCamera(); target != nullptr) {
        if (list.size() < 6) return;
        target->SetEye(list[0]);
        target->SetTarget(list[1]);
        target->SetDistance(list[2].x);
        target->SetTumbleLeftRight(list[3].x);
        target->SetTumbleUpDown(list[4].x);
        target->SetRoll(list[5].x);
        return;
    }
    if (GetObjectMember() == nullptr || list.size() < 4) return;
    NodeTransform& live = LiveTransform();
    live.SetOrigin(list[0]);
    live.SetTranslate(list[1]);
    live.SetRotate(list[2]);
    live.SetScale(list[3]);
}

// Scene text.

static const char* const kGroupTypeWords[] = {"", "HARD", "SOFT"};
// The position is the stored value: WriteBody prints the word at index animateBy, and the
// animateBy handler turns a matching word back into its index. Reordering the words would change
// the meaning of saved records. Slot 0 stands for no choice and is not written.
static const char* const kAnimateByWords[] = {"", "BLOCK", "PARAGRAPH", "LINE", "WORD", "CHARACTER"};

static int PrintCameraState(CommandIO& stream, const char* key, const CameraState& state) {
    return stream.PrintLine("%s  %g %g %g  %g %g %g  %g %g %g %g\n", key, state.eye.x, state.eye.y, state.eye.z,
                            state.target.x, state.target.y, state.target.z, state.distance, state.tumbleLeftRight,
                            state.tumbleUpDown, state.roll);
}

// The point with a negative zero made positive: the lines write "0" for either zero, so a
// value that comes out as -0 on one evaluation and 0 on the next saves the same.
static Point3 WithoutNegativeZero(const Point3& p) { return Point3{p.x + 0.0, p.y + 0.0, p.z + 0.0}; }

// Writes only the lines inside the record, without its begin and end. Failures are collected
// rather than returned at once, so later lines are still attempted and the result is -1 if one of
// them failed. The object line comes before the parent line because SetParent compares against the
// object.
int AnimElementCache::WriteBody(CommandIO& stream) {
    int failed = 0;
    failed |= stream.PrintLine("isInherited \"%s\"\n", isInherited ? "true" : "false");
    failed |= stream.PrintLine("isAnimated \"%s\"\n", isAnimated ? "true" : "false");
    if (groupType == kGroupHard || groupType == kGroupSoft)
        failed |= stream.PrintLine("groupType %s\n", kGroupTypeWords[groupType]);
    if (animateBy >= kByBlock && animateBy <= kByCharacter)
        failed |= stream.PrintLine("animateBy %s\n", kAnimateByWords[animateBy]);
    // The fragment choice is written only for an object that has fragments, so for other objects
    // it does not pass through a save.
    if (const Object* target = GetObject(); target != nullptr && target->HasStateFlags(Object::kStateHasFragments)) {
        if (animateFragmentsBy == kByObject) failed |= stream.PrintLine("animateFragmentsBy OBJECT\n");
        if (animateFragmentsBy == kByFragment) failed |= stream.PrintLine("animateFragmentsBy FRAGMENT\n");
    }
    if (SceneMember* member = MemberOf(group); member != nullptr)
        failed |= stream.PrintLine("group \"%s\"\n", member->GetName());
    // In a non-zero stream mode, object, camera and parent are written as scene list indexes
    // instead of names. The group line keeps its name in either mode.
    const bool preset = stream.Mode() != 0;
    if (SceneMember* member = MemberOf(object); member != nullptr) {
        if (preset)
            failed |= stream.PrintLine("object \"%d\"\n", scene->IndexOfObjectPointer(member));
        else
            failed |= stream.PrintLine("object \"%s\"\n", member->GetName());
    }
    if (SceneMember* member = MemberOf(camera); member != nullptr) {
        if (preset)
            failed |= stream.PrintLine("camera \"%d\"\n", scene->IndexOfMember(member, kKindCamera));
        else
            failed |= stream.PrintLine("camera \"%s\"\n", member->GetName());
    }
    if (SceneMember* member = MemberOf(parent); member != nullptr) {
        if (preset)
            failed |= stream.PrintLine("parent \"%d\"\n", scene->IndexOfObjectPointer(member));
        else
            failed |= stream.PrintLine("parent \"%s\"\n", member->GetName());
    }
    Point3 t = startTransform.GetTranslate();
    const Point3 r = WithoutNegativeZero(startTransform.GetRotate());
    const Point3 s = WithoutNegativeZero(startTransform.GetScale());
    Point3 o = startTransform.GetOrigin();
    // Puts back the half depth that CompleteLegacyDepth moved from translate to origin, working on
    // local copies so that the live transform is untouched. With a shift of 12.5, a held translate
    // z of 87.5 and origin z of 12.5 are written as 100 and 0.
    if (animVersionMajor <= 3) {
        t.z += legacyDepthShift;
        o.z -= legacyDepthShift;
    }
    t = WithoutNegativeZero(t);
    o = WithoutNegativeZero(o);
    failed |= stream.PrintLine("startTranslate %g %g %g\n", t.x, t.y, t.z);
    failed |= stream.PrintLine("startRotate %g %g %g\n", r.x, r.y, r.z);
    failed |= scenetext::PrintToken(stream, "startRotateOrder", startTransform.GetRotateOrder());
    failed |= stream.PrintLine("startScale %g %g %g\n", s.x, s.y, s.z);
    failed |= stream.PrintLine("startOrigin %g %g %g\n", o.x, o.y, o.z);
    const Point3 tt = WithoutNegativeZero(tweakTransform.GetTranslate());
    const Point3 tr = WithoutNegativeZero(tweakTransform.GetRotate());
    const Point3 ts = WithoutNegativeZero(tweakTransform.GetScale());
    const Point3 to = WithoutNegativeZero(tweakTransform.GetOrigin());
    failed |= stream.PrintLine("tweakTranslate %g %g %g\n", tt.x, tt.y, tt.z);
    failed |= stream.PrintLine("tweakRotate %g %g %g\n", tr.x, tr.y, tr.z);
    failed |= stream.PrintLine("tweakScale %g %g %g\n", ts.x, ts.y, ts.z);
    failed |= stream.PrintLine("tweakOrigin %g %g %g\n", to.x, to.y, to.z);
    failed |= PrintCameraState(stream, "cameraCache", cameraCache);
    failed |= stream.PrintLine("tweakCameraCacheUsed %d\n", tweakCameraCacheUsed ? 1 : 0);
    failed |= PrintCameraState(stream, "tweakCameraCache", tweakCameraCache);
    failed |= stream.PrintLine("reverseArch %d\n", reverseArch ? 1 : 0);
    return failed != 0 ? -1 : 0;
}

static AnimElementCache& Cache(CommandEnabler& object) { return static_cast<AnimElementCache&>(object); }

// All ten numbers are read before the first is stored, so a short or malformed line leaves the old
// view whole. Their order must match PrintCameraState.
static bool ReadCameraState(CommandIO& stream, CameraState& state) {
    double values[10];
    for (double& value : values)
        if (stream.ReadDouble(&value) != kCommandOk) return false;
    state.eye = Point3{values[0], values[1], values[2]};
    state.target = Point3{values[3], values[4], values[5]};
    state.distance = values[6];
    state.tumbleLeftRight = values[7];
    state.tumbleUpDown = values[8];
    state.roll = values[9];
    return true;
}

enum class TransformPart { Translate, Rotate, Scale, Origin };

// The value as the record writes it ("%g", six significant digits). A transform read with
// more digits is taken as its save will give it back: the object it places takes the same
// value at this read as at the next, so the save does not change at the first reopen.
static double AsRecordWritesIt(double value) {
    // For example, 123.456789 becomes the text 123.457 and is read back as 123.457. Doing it a
    // second time gives the same value, so repeated saves do not drift.
    char text[32];
    std::snprintf(text, sizeof text, "%g", value);
    return std::strtod(text, nullptr);
}

static void HoldViewAsWritten(CameraState& state) {
    for (Point3* p : {&state.eye, &state.target}) *p = Point3{AsRecordWritesIt(p->x), AsRecordWritesIt(p->y), AsRecordWritesIt(p->z)};
    for (double* v : {&state.distance, &state.tumbleLeftRight, &state.tumbleUpDown, &state.roll}) *v = AsRecordWritesIt(*v);
}

// The cameraCache and tweakCameraCache handlers store the numbers with all their digits, unlike
// the transform lines. This brings both views to the precision a save keeps.
void AnimElementCache::HoldCameraViewsAsWritten() {
    HoldViewAsWritten(cameraCache);
    HoldViewAsWritten(tweakCameraCache);
}

// Each combination of transform and part becomes a plain function that can be registered directly.
// A line whose point cannot be read still reports success and leaves the transform as it was, so
// one bad line does not end the record.
template <bool Tweak, TransformPart Part>
static int TransformCommand(CommandIO& stream, CommandEnabler& object) {
    AnimElementCache& cache = Cache(object);
    NodeTransform& t = Tweak ? cache.TweakTransform() : cache.StartTransform();
    double xyz[3];
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandOk;
    Point3 value{AsRecordWritesIt(xyz[0]), AsRecordWritesIt(xyz[1]), AsRecordWritesIt(xyz[2])};
    switch (Part) {
        case TransformPart::Translate: t.SetTranslate(value); break;
        case TransformPart::Rotate: t.SetRotate(value); break;
        case TransformPart::Scale: t.SetScale(value); break;
        case TransformPart::Origin:
            if (Tweak) {
                // Older data had no tweak origin of its own.
                if (cache.VersionMajor() <= 4) value = Point3{};
                t.SetOrigin(value);
                break;
            }
            t.SetOrigin(value);
            break;
    }
    return kCommandOk;
}

// Half the depth of the extruded object's style (of the default style when it has none),
// as old data kept it in the start translate's z; false when the depth is not usable.
static bool LegacyDepthOf(const ObjectX& extruded, double& half) {
    const ObjectXStyle* style = extruded.Style();
    const double depth = style != nullptr ? style->depth : ObjectXStyle::kDefaultDepth;
    // The finite test comes first because NaN compares false with the limit and would pass it. The
    // limit keeps the value within the range of int32_t for the conversion below.
    if (!std::isfinite(depth) || std::fabs(depth) >= 1e9) return false;
    // The depth is cut to a whole number before it is halved: 25.0 gives 12.5, and 7.9 becomes 7
    // and gives 3.5.
    half = double(int32_t(depth)) * 0.5;
    return true;
}

void AnimElementCache::CompleteLegacyDepth() {
    // The move may happen only once; a second run would take the half depth off the translate
    // again.
    if (animVersionMajor > 3 || legacyDepthCompleted) return;
    // An extruded object whose style the file lacks is given a fresh default style once the
    // scene is read; its depth is the one the next read finds. A record not yet naming an
    // extruded object may still be given one by a later line.
    auto* extruded = dynamic_cast<ObjectX*>(GetObject());
    if (extruded == nullptr) return;
    // Set before the depth is examined, so an unusable depth also counts as done and leaves the
    // start transform and the shift unchanged.
    legacyDepthCompleted = true;
    double d = 0.0;
    if (!LegacyDepthOf(*extruded, d)) return;
    // The object's own origin and translate are cleared, leaving the placement along these to the
    // start transform.
    NodeTransform& own = extruded->GetLocalTransform();
    own.SetOrigin(Point3{});
    own.SetTranslate(Point3{});
    const Point3 translate = startTransform.GetTranslate();
    const Point3 origin = startTransform.GetOrigin();
    // The half depth goes from translate z to origin z, so their sum stays the same: 100 and 0
    // with a half depth of 12.5 become 87.5 and 12.5. The amount is remembered below for WriteBody
    // to reverse.
    startTransform.SetTranslate(Point3{translate.x, translate.y, translate.z - d});
    startTransform.SetOrigin(Point3{origin.x, origin.y, origin.z + d});
    legacyDepthShift = d;
}

// Records the shift without touching the start transform, so WriteBody still writes z values moved
// by the half depth. Marking the conversion as done keeps a later CompleteLegacyDepth from moving
// them here.
void AnimElementCache::KeepLegacyDepth() {
    if (animVersionMajor > 3) return;
    legacyDepthCompleted = true;
    double d = 0.0;
    if (auto* extruded = dynamic_cast<ObjectX*>(GetObject()); extruded != nullptr && LegacyDepthOf(*extruded, d))
        legacyDepthShift = d;
}

// Finds the member a reference line names: by name, or by list index in the preset form.
static SceneMember* FindListedMember(CommandIO& stream, SceneX& scene, int32_t kind, const char* name) {
    (void)stream;
    return scene.FindMemberOfKind(kind, name);
}

void AnimElementCache::RegisterCommands() {
    RegisterCommand("isAnimated", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        // Any word other than "false" switches the flag on; only a line without a readable word
        // leaves it alone.
        if (ReadWord(stream, word, sizeof word)) Cache(object).isAnimated = std::strcmp(word, "false") != 0;
        return kCommandOk;
    });
    RegisterCommand("isInherited", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        if (ReadWord(stream, word, sizeof word)) Cache(object).isInherited = std::strcmp(word, "false") != 0;
        return kCommandOk;
    });
    RegisterCommand("groupType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        // An unknown word resets the type to none, and so does the animateBy handler below. The
        // animateFragmentsBy handler differs: it keeps the former choice when the word is neither
        // of its two.
        Cache(object).groupType = std::strcmp(word, "SOFT") == 0 ? kGroupSoft : (std::strcmp(word, "HARD") == 0 ? kGroupHard : kGroupNone);
        return kCommandOk;
    });
    RegisterCommand("animateBy", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        int32_t value = kByNone;
        for (int32_t i = 1; i <= 5; ++i)
            if (std::strcmp(word, kAnimateByWords[i]) == 0) value = i;
        Cache(object).animateBy = value;
        return kCommandOk;
    });
    RegisterCommand("animateFragmentsBy", [](CommandIO& stream, CommandEnabler& object) {
        // Written for fractured objects; kept on reading, so the choice survives a reload.
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        if (std::strcmp(word, "OBJECT") == 0) Cache(object).animateFragmentsBy = kByObject;
        if (std::strcmp(word, "FRAGMENT") == 0) Cache(object).animateFragmentsBy = kByFragment;
        return kCommandOk;
    });
    RegisterCommand("group", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimElementCache& cache = Cache(object);
        if (!ReadMemberName(stream, cache.GetScene(), name)) return kCommandOk;
        // A name that matches no group is passed over, and an earlier group reference stays in
        // place.
        if (SceneMember* node = cache.GetScene().FindMemberOfKind(kKindGroup, name); node != nullptr)
            cache.SetGroup(node);
        return kCommandOk;
    });
    RegisterCommand("object", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimElementCache& cache = Cache(object);
        if (!ReadMemberName(stream, cache.GetScene(), name)) return kCommandOk;
        SceneX& scene = cache.GetScene();
        SceneMember* member = FindListedMember(stream, scene, kKindObject, name);
        if (member == nullptr) {
            // No object is made under a name the scene keeps for its own members: the save
            // would leave it out.
            if (stream.Mode() == 0 || name[0] == '\0' || SceneMember::IsInternalName(name) ||
                scene.FindMember(name) != nullptr)
                return kCommandOk;
            member = new ObjectP(scene, name);
        }
        cache.SetObject(member);
        return kCommandOk;
    });
    RegisterCommand("camera", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimElementCache& cache = Cache(object);
        if (!ReadMemberName(stream, cache.GetScene(), name)) return kCommandOk;
        SceneX& scene = cache.GetScene();
        SceneMember* member = FindListedMember(stream, scene, kKindCamera, name);
        if (member == nullptr) {
            if (stream.Mode() == 0) return kCommandOk;
            // In a non-zero mode an unknown camera is replaced by the first one in the scene. A
            // scene without cameras may give null here, hence the test that follows.
            member = scene.MemberAt(kKindCamera, 0);
        }
        if (member != nullptr) cache.SetCamera(member);
        return kCommandOk;
    });
    RegisterCommand("parent", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimElementCache& cache = Cache(object);
        if (!ReadMemberName(stream, cache.GetScene(), name)) return kCommandOk;
        SceneX& scene = cache.GetScene();
        // Objects are searched first, so an object is preferred over a member of another kind
        // found by the same name.
        SceneMember* member = scene.FindMemberOfKind(kKindObject, name);
        // The record names the node its element hangs under as it was written: an object
        // mostly, but a group, light or camera too, or the scene's root for an element right
        // under it. A name read as no parent would put the element under the root at the
        // next pose, not where the saved scene held it.
        if (SceneMember* named = member == nullptr ? scene.FindMember(name) : nullptr;
            IsHierarchyNodeKind(named) || IsRootNode(named))
            member = named;
        // Going through SetParent applies the test against the element's own object and keeps
        // parentIsText in step. An unresolved name leaves the former parent.
        if (member != nullptr) cache.SetParent(member);
        return kCommandOk;
    });
    RegisterCommand("startTranslate", &TransformCommand<false, TransformPart::Translate>);
    RegisterCommand("startRotate", &TransformCommand<false, TransformPart::Rotate>);
    RegisterCommand("startRotateOrder", [](CommandIO& stream, CommandEnabler& object) {
        char word[8];
        // The buffer holds seven characters and the terminator. An empty word is skipped, so the
        // order already set remains.
        if (ReadWord(stream, word, sizeof word) && word[0] != '\0') Cache(object).StartTransform().SetRotateOrder(word);
        return kCommandOk;
    });
    RegisterCommand("startScale", &TransformCommand<false, TransformPart::Scale>);
    RegisterCommand("startOrigin", &TransformCommand<false, TransformPart::Origin>);
    RegisterCommand("tweakTranslate", &TransformCommand<true, TransformPart::Translate>);
    RegisterCommand("tweakRotate", &TransformCommand<true, TransformPart::Rotate>);
    RegisterCommand("tweakScale", &TransformCommand<true, TransformPart::Scale>);
    RegisterCommand("tweakOrigin", &TransformCommand<true, TransformPart::Origin>);
    RegisterCommand("cameraCache", [](CommandIO& stream, CommandEnabler& object) {
        ReadCameraState(stream, Cache(object).cameraCache);
        return kCommandOk;
    });
    RegisterCommand("tweakCameraCacheUsed", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) Cache(object).tweakCameraCacheUsed = value != 0;
        return kCommandOk;
    });
    RegisterCommand("tweakCameraCache", [](CommandIO& stream, CommandEnabler& object) {
        ReadCameraState(stream, Cache(object).tweakCameraCache);
        return kCommandOk;
    });
    RegisterCommand("reverseArch", [](CommandIO& stream, CommandEnabler& object) {
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) Cache(object).reverseArch = value != 0;
        return kCommandOk;
    });
    // A record holds no nested blocks: the word after begin is taken off the stream and the
    // command reports failure.
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler&) {
        char word[65];
        ReadWord(stream, word, sizeof word);
        return kCommandFailed;
    });
    // Only the record's own end line completes it: an end line of another block, read
    // while the record is open, is refused and leaves it open for the lines that follow
    // (a later object line may still change what it completes with).
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        const int result = ReadEndOf(stream, "AnimElementCache");
        // The conversion waits for the end line because it needs the object, startTranslate and
        // startOrigin together, and the handlers accept those lines in any order. Run earlier, its
        // result would be overwritten by a later transform line.
        if (result == kCommandOk) Cache(object).CompleteLegacyDepth();
        return result;
    });
}
