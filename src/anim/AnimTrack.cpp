/*
 * Holds one track's ordered segments, the names of the objects and cameras it works on, and its
 * visibility, solo and lock states, and copies, edits, saves and loads them. Objects are kept as
 * names interned in the track's scene and looked up when needed, so a lookup can give null. The
 * states live both in the track and on the target object, and the getters ask the object first,
 * except for a stored lock of 2. Copying goes through CopyFrom, which expects empty lists. Loading
 * goes through the registered handlers, where a begin line makes a segment and hands the stream to
 * it.
 */
#include "anim/AnimTrack.h"

#include "anim/AnimPose.h"
#include "anim/internal/AnimReading.h"
#include "anim/internal/AnimSegmentFactory.h"

#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"

#include "foundation/AFile.h"
#include "foundation/AttentionMessage.h"
#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

using namespace anim::detail;

AnimTrack::AnimTrack(SceneX& scene, const char* name, int32_t trackType)
    : SceneMember(scene, kKindAnimTrack, name), trackType(trackType) {
    RegisterCommands();
}

AnimTrack::AnimTrack(SceneX& scene, const char* name, const AnimTrack& other)
    : SceneMember(scene, kKindAnimTrack, name) {
    RegisterCommands();
    // Passing false leaves the host transform out, so a track made as a copy starts without one
    // even if its source has it.
    CopyFrom(other, false);
}

AnimTrack::AnimTrack(SceneX& scene, const AnimTrack& other, int32_t copyMode)
    : SceneMember(scene, kKindAnimTrack, other, copyMode) {
    RegisterCommands();
    CopyFrom(other, false);
}

AnimTrack::~AnimTrack() { DestroyContents(); }

void AnimTrack::DestroyContents() {
    warp.reset();
    // The group nodes of the track's animation groups go with it; their members return to
    // the scene's root.
    std::vector<SceneMember*> nodes;
    for (auto& segment : segments)
        for (auto& group : segment->GetGroups()) {
            SceneMember* node = group->GetGroupNode();
            // Groups in several segments can share one node, so each node is collected once;
            // otherwise it would be deleted twice below.
            if (node != nullptr && std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
        }
    for (auto node = nodes.rbegin(); node != nodes.rend(); ++node) {
        // All segments are searched, because each may have its own group for this node, and the
        // members have to leave every one of them before the node is deleted.
        for (auto& segment : segments)
            if (AnimGroup* group = segment->FindGroupByNode(*node, nullptr); group != nullptr) group->MoveMembersToRoot();
        if (SceneX* owner = (*node)->GetScene(); owner != nullptr) owner->DeleteMember(*node);
    }
    while (!segments.empty()) segments.pop_back();
    associatedObject.Clear();
    trackCameras.Clear();
    trackNode.Release();
}

void AnimTrack::CopySegmentsFrom(const AnimTrack& other) {
    // A segment that yields no copy is left out, so this list can end up shorter than the
    // source's.
    for (const auto& segment : other.segments)
        if (auto copy = CopySegmentForTrack(*this, *segment); copy != nullptr) AppendSegment(std::move(copy));
}

// Appends to the object, camera and segment lists without clearing them, so the caller must start
// with empty ones, as the constructors do and Assign arranges.
void AnimTrack::CopyFrom(const AnimTrack& other, bool withHost) {
    trackType = other.trackType;
    selected = other.selected;
    // The name is interned again in this track's scene, since the source may belong to another
    // one.
    trackNode = InternName(*GetScene(), other.trackNode.Name());
    // Interning gives a reference even for an unbound source, so the unbound state has to be
    // restored by hand.
    if (!other.trackNode.IsBound()) trackNode.Release();
    vis = other.vis;
    solo = other.solo;
    lock = other.lock;
    animType = other.animType;
    if (withHost) {
        hasHostTransform = other.hasHostTransform;
        hostTransform = other.hostTransform;
    }
    for (int32_t i = 0; i < other.associatedObject.Count(); ++i)
        associatedObject.Append(InternName(*GetScene(), other.associatedObject[i].Name()));
    for (int32_t i = 0; i < other.trackCameras.Count(); ++i)
        trackCameras.Append(InternName(*GetScene(), other.trackCameras[i].Name()));
    if (other.warp != nullptr) warp = std::make_unique<WarpInstance>(*other.warp);
    CopySegmentsFrom(other);
    // A copy of a track (undo snapshots and what they restore, merged scenes) keeps its
    // poses' seeds as they were, unset ones included, where copying a pose's settings
    // draws new ones.
    for (int32_t i = 0; i < SegmentCount() && i < other.SegmentCount(); ++i) {
        auto* pose = dynamic_cast<AnimPose*>(GetSegment(i));
        const auto* source = dynamic_cast<AnimPose*>(other.GetSegment(i));
        if (pose == nullptr || source == nullptr) continue;
        AnimPoseSettings& mine = pose->GetSettings();
        const AnimPoseSettings& theirs = const_cast<AnimPose*>(source)->GetSettings();
        mine.shuffleSeed = theirs.shuffleSeed;
        mine.distributeSeed = theirs.distributeSeed;
        mine.randomizeSeed = theirs.randomizeSeed;
    }
}

void AnimTrack::Assign(const AnimTrack& other) {
    // Clearing the lists below would destroy the source if a track were assigned to itself.
    if (this == &other) return;
    if (other.warp != nullptr) {
        if (warp == nullptr) warp = std::make_unique<WarpInstance>();
        *warp = *other.warp;
    }
    segments.clear();
    associatedObject.Clear();
    trackCameras.Clear();
    // The track's own warp record is set aside while CopyFrom runs. If the source has a record,
    // CopyFrom makes a new one; if it has none, the old record is put back, so assigning never
    // takes a warp away.
    std::unique_ptr<WarpInstance> keptWarp = std::move(warp);
    CopyFrom(other, true);
    if (warp == nullptr) warp = std::move(keptWarp);
}

void AnimTrack::MarkChanged() {
    SetChanged(true);
    // Only a per-segment track passes the change on to its element objects; for a per-track one
    // the flag on the track is all that is set.
    if (animType != kPerSegment) return;
    for (auto& segment : segments) segment->TouchElementObjects();
}

// Target node.

void AnimTrack::SetTargetNode(const NameRef& reference) {
    if (!reference.IsBound()) {
        trackNode.Release();
        return;
    }
    // The name is stored without checking that such an object exists; GetTargetObject does that at
    // each lookup.
    trackNode = InternName(*GetScene(), reference.Name());
}

Object* AnimTrack::GetTargetObject() const {
    SceneMember* member = MemberOf(trackNode);
    // The kind is tested before the cast, so a name that resolves to some other kind of member
    // counts as no target.
    return member != nullptr && member->GetKind() == kKindObject ? static_cast<Object*>(member) : nullptr;
}

const char* AnimTrack::GetDisplayName() const {
    const Object* target = GetTargetObject();
    return target != nullptr ? target->GetName() : GetName();
}

void AnimTrack::RenameWithTarget(const char* name) {
    Object* target = GetTargetObject();
    if (target == nullptr) {
        SetName(name);
        return;
    }
    target->SetName(name);
    // Renaming to "Cube" names the object "Cube" and the track "Cube_AnimTrack"; GetDisplayName
    // still shows "Cube", as it takes the target's name. Without a target the track gets the plain
    // name.
    std::string trackName = name != nullptr ? name : "";
    trackName += "_AnimTrack";
    SetName(trackName.c_str());
}

// States.

int32_t AnimTrack::IsHidden() const {
    // The object's live visibility wins over the stored value, so a change made directly on the
    // object shows up here. As in vis, 0 means shown and 1 hidden.
    const Object* target = GetTargetObject();
    if (target == nullptr) return vis;
    return target->IsVisible(true) ? 0 : 1;
}

void AnimTrack::SetVisState(int32_t value) {
    vis = value;
    if (Object* target = GetTargetObject(); target != nullptr) target->SetVisible(value == 0);
}

int32_t AnimTrack::GetSoloState() const {
    const Object* target = GetTargetObject();
    if (target == nullptr) return solo;
    // Ghost is tested before solo because SetSoloState(2) turns the object's solo flag off and its
    // ghost flag on; tested the other way round, that state would read back as 1.
    if (target->IsSoloGhost(true)) return 2;
    return target->IsSolo(true) ? 0 : 1;
}

void AnimTrack::SetSoloState(int32_t value) {
    solo = value;
    if (Object* target = GetTargetObject(); target != nullptr) {
        target->SetSolo(value == 0);
        target->SetSoloGhost(value == 2);
    }
}

int32_t AnimTrack::GetLockState() const {
    // A stored 2 is answered before the object is asked, since the object's flag can only tell 0
    // from 1.
    if (lock == 2) return 2;
    const Object* target = GetTargetObject();
    if (target == nullptr) return lock;
    return target->IsLocked(true) ? 0 : 1;
}

void AnimTrack::SetLockState(int32_t value) {
    lock = value;
    // Only 1 unlocks the object; both 0 and 2 lock it.
    if (Object* target = GetTargetObject(); target != nullptr) target->SetLocked(value != 1);
}

// Lists.

static int32_t IndexOfName(const NameRefArray& list, const NameRef& name) {
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list[i].Equals(name)) return i;
    return -1;
}

void AnimTrack::SetAssociatedObjects(const std::vector<SceneMember*>& members) {
    associatedObject.Clear();
    // A null member becomes an empty reference instead of being skipped, so the entries keep the
    // positions of the given list.
    for (SceneMember* member : members)
        associatedObject.Append(member != nullptr ? InternName(*GetScene(), member->GetName()) : NameRef());
    EnsureTargetFirst();
}

// Adds members next to the anchor, or at the end when the anchor is null or not listed. Null
// members and names already on the list are skipped, so existing entries are not moved by the
// insertion itself.
void AnimTrack::InsertAssociatedObjects(const std::vector<SceneMember*>& members, const SceneMember* anchor,
                                        bool after) {
    int32_t position = -1;
    int32_t anchorIndex = -1;
    if (anchor != nullptr) anchorIndex = IndexOfName(associatedObject, anchor->GetNameRef());
    if (anchorIndex >= 0) {
        position = anchorIndex;
        const bool isTarget = anchor == GetTargetObject();
        const SceneMember* firstParent = nullptr;
        if (!members.empty() && members.front() != nullptr && IsHierarchyNodeKind(members.front()))
            firstParent = static_cast<DAGNode*>(members.front())->GetParent();
        // New members go past the anchor's children rather than between them, unless the first one
        // is itself a child of the anchor. In the list T, A, A1, A2, B with anchor A at 1 and two
        // children, position becomes 3 and the new name lands before B. After the target, they
        // follow it directly.
        if (!isTarget && after && firstParent != anchor && IsHierarchyNodeKind(anchor))
            position = anchorIndex + static_cast<const DAGNode*>(anchor)->CountChildren(true);
        // Children of the anchor need not all be on this track, so the count can point past the
        // end of the list.
        position = std::min(position, associatedObject.Count() - 1);
    }
    for (SceneMember* member : members) {
        if (member == nullptr) continue;
        NameRef name = InternName(*GetScene(), member->GetName());
        if (IndexOfName(associatedObject, name) >= 0) continue;
        if (anchorIndex < 0) {
            associatedObject.Append(name);
        } else if (after) {
            associatedObject.InsertAfter(position, name);
            // Moving on after each insertion keeps several members in their given order.
            ++position;
        } else {
            // Each insertion pushes the anchor back by one, so it is looked up again. Putting X
            // and then Y before A thus gives X, Y, A. An anchor at index 0 gives -1, which inserts
            // at the front.
            const int32_t at = IndexOfName(associatedObject, anchor->GetNameRef());
            associatedObject.InsertAfter(std::max(at, 0) - 1, name);
        }
    }
    // This also undoes an insertion in front of the target, which has to stay first.
    EnsureTargetFirst();
}

void AnimTrack::FlagObjectsForUpdate() {
    // Names that do not resolve, or that resolve to something other than an Object, give null from
    // the cast and are passed over.
    for (const NameRef& ref : associatedObject)
        if (auto* object = dynamic_cast<Object*>(static_cast<SceneMember*>(ref.Value()))) object->AddFlags(Object::kUpdateWarps);
}

void AnimTrack::EnsureTargetFirst() {
    Object* target = GetTargetObject();
    if (target == nullptr) return;
    if (associatedObject.Count() > 0 && MemberOf(associatedObject[0]) == target) return;
    // Listed further down (an object put on the track before it), the node moves to the
    // front rather than being listed twice: a read lists a member once.
    for (int32_t i = associatedObject.Count() - 1; i > 0; --i)
        if (MemberOf(associatedObject[i]) == target) associatedObject.RemoveAt(i);
    // Every later entry of the target is gone by now, so A, T, B becomes T, A, B. The loop above
    // runs backwards so that a removal does not shift the entries still to be checked.
    associatedObject.InsertAfter(-1, RefTo(target));
}

void AnimTrack::RemoveAssociatedObjectAt(int32_t index) {
    if (index >= 0 && index < associatedObject.Count()) associatedObject.RemoveAt(index);
}

void AnimTrack::SetCameraList(const std::vector<SceneMember*>& members) {
    trackCameras.Clear();
    for (SceneMember* member : members)
        trackCameras.Append(member != nullptr ? InternName(*GetScene(), member->GetName()) : NameRef());
}

std::vector<SceneMember*> AnimTrack::GetCameraList() const {
    std::vector<SceneMember*> out;
    // Names are resolved at each call, and one that does not resolve leaves a null entry, so
    // callers must test each pointer.
    for (int32_t i = 0; i < trackCameras.Count(); ++i) out.push_back(MemberOf(trackCameras[i]));
    return out;
}

// Segments.

AnimTrackSegment* AnimTrack::GetSegment(int32_t index) const {
    if (index < 0 || index >= int32_t(segments.size())) return nullptr;
    return segments[size_t(index)].get();
}

std::vector<AnimTrackSegment*> AnimTrack::SegmentList() const {
    std::vector<AnimTrackSegment*> out;
    out.reserve(segments.size());
    for (const auto& segment : segments) out.push_back(segment.get());
    return out;
}

void AnimTrack::DeselectAllSegments() {
    for (auto& segment : segments) segment->selected = false;
}

AnimPose& AnimTrack::AppendPose() {
    // The downcast holds because AppendSegment returns the very segment it was given.
    return static_cast<AnimPose&>(AppendSegment(std::make_unique<AnimPose>(*GetScene(), this)));
}

AnimTrackSegment& AnimTrack::AppendSegment(std::unique_ptr<AnimTrackSegment> segment) {
    segments.push_back(std::move(segment));
    // The reference outlives later growth of the list: the vector moves only the owning pointers,
    // not the segments they point to.
    return *segments.back();
}

AnimTrackSegment& AnimTrack::InsertSegmentAt(std::unique_ptr<AnimTrackSegment> segment, int32_t index) {
    // An index below 0 inserts at the front and one beyond the end appends, so insertion never
    // fails for its index.
    const size_t at = size_t(std::clamp<int32_t>(index, 0, int32_t(segments.size())));
    return **segments.insert(segments.begin() + std::ptrdiff_t(at), std::move(segment));
}

void AnimTrack::RemoveSegment(int32_t index) {
    if (index < 0 || index >= int32_t(segments.size())) return;
    segments.erase(segments.begin() + index);
}

void AnimTrack::ReverseSegments(int32_t first, int32_t last) {
    if (first < 0 || last >= int32_t(segments.size()) || last <= first) return;
    // Both ends are included, hence the + 1: first 1 and last 3 turn a, b, c, d, e into a, d, c,
    // b, e. A range that is out of bounds or holds a single segment is left alone.
    std::reverse(segments.begin() + first, segments.begin() + last + 1);
}

void AnimTrack::SwapSegments(int32_t a, int32_t b) {
    const int32_t count = int32_t(segments.size());
    if (a < 0 || b < 0 || a >= count || b >= count || a == b) return;
    std::swap(segments[size_t(a)], segments[size_t(b)]);
}

std::unique_ptr<AnimTrackSegment> AnimTrack::TakeSegment(int32_t index) {
    if (index < 0 || index >= int32_t(segments.size())) return nullptr;
    // Ownership moves out before the slot is erased; erasing first would destroy the segment, as
    // RemoveSegment does.
    std::unique_ptr<AnimTrackSegment> out = std::move(segments[size_t(index)]);
    segments.erase(segments.begin() + index);
    return out;
}

bool AnimTrack::FirstSegmentFlag() const {
    // The first segment answers for the whole track, and a track without segments answers false.
    return !segments.empty() && segments.front()->GetFragmentationParams().enabled;
}

int32_t AnimTrack::FirstSegmentVersion() const { return segments.empty() ? 0 : segments.front()->VersionMajor(); }

int32_t AnimTrack::FirstSegmentMinorVersion() const {
    return segments.empty() ? 0 : segments.front()->VersionMinor();
}

void AnimTrack::SetWarpInstance(std::unique_ptr<WarpInstance> instance) {
    warp = std::move(instance);
    // Null is allowed and simply drops the current record.
    if (warp != nullptr) warp->hasTarget = true;
}

void AnimTrack::SetHostTransform(const NodeTransform& transform) {
    hostTransform = transform;
    hasHostTransform = true;
}

// Diagnostics.

std::string AnimTrack::ListSegments() const {
    std::string text;
    char line[128];
    for (size_t i = 0; i < segments.size(); ++i) {
        const AnimTrackSegment& segment = *segments[i];
        // Only the numbers and the fixed words go through the buffer; group names have no set
        // length and are added to the string directly. A line reads like "[0] Pose (0, 30)
        // [g1,g2]".
        std::snprintf(line, sizeof line, "[%d] %s (%d, %d) ", int(i), segment.IsTransition() ? "Trans" : "Pose",
                      segment.GetFrameStart(), segment.GetFrameEnd());
        text += line;
        text += " [";
        auto& groups = const_cast<AnimTrackSegment&>(segment).GetGroups();
        for (size_t g = 0; g < groups.size(); ++g) {
            if (g > 0) text += ",";
            text += groups[g]->GroupNameRef().Name();
        }
        text += "]\r";
    }
    ShowAttentionMessage(text.c_str());
    return text;
}

void AnimTrack::DumpObjectLists(AFile& file, double frame) {
    auto write = [&file](const std::string& text) { file.Write(text.data(), int(text.size())); };
    const std::string dashes = "-------------------------\n\n";
    write("Scene Object List:\n");
    write(dashes);
    SceneX& scene = *GetScene();
    for (int32_t i = 0; i < scene.ObjectCount(); ++i)
        if (SceneMember* object = scene.MemberAt(kKindObject, i); object != nullptr)
            write(std::string(object->GetName()) + "\n");
    write(dashes);
    write("Track Object List:\n");
    write(dashes);
    // The list may hold null for names that do not resolve, so each entry is tested before its
    // name is written.
    for (SceneMember* object : CollectAssociatedObjects(frame, false))
        if (object != nullptr) write(std::string(object->GetName()) + "\n");
    write(dashes);
    if (AnimTrackSegment* segment = SegmentForFrame(frame); segment != nullptr) segment->Dump(file);
}

// Scene text.

NameTable* AnimTrack::CommandTable() const {
    // Shared by all tracks; the state a handler changes comes in through its object argument.
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

// Writes every part even after a failure and reports it at the end. A state value without a word,
// such as a lock of 2, gets no line. The stored states are written, not the target's live ones
// that the getters return.
int AnimTrack::WriteBody(CommandIO& stream) {
    int failed = SceneMember::WriteBody(stream) != 0 ? 1 : 0;
    // The order has to follow TrackType, because the type is used as the index.
    static const char* const kTypes[] = {"object", "camera", "light", "warp"};
    if (trackType >= 0 && trackType <= 3) failed |= stream.PrintLine("trackType \"%s\"\n", kTypes[trackType]);
    if (vis == 0 || vis == 1) failed |= stream.PrintLine("vis \"%s\"\n", vis == 0 ? "on" : "off");
    static const char* const kSolo[] = {"on", "off", "ghost"};
    if (solo >= 0 && solo <= 2) failed |= stream.PrintLine("solo \"%s\"\n", kSolo[solo]);
    if (lock == 0 || lock == 1) failed |= stream.PrintLine("lock \"%s\"\n", lock == 0 ? "on" : "off");
    if (animType == kPerTrack || animType == kPerSegment)
        failed |= stream.PrintLine("animType \"%s\"\n", animType == kPerTrack ? "per_track" : "per_segment");
    const SceneMember* target = MemberOf(trackNode);
    // The target comes before the objects because the associatedObject handler checks trackNode
    // when it reads each name.
    failed |= stream.PrintLine("trackNode \"%s\"\n", target != nullptr ? target->GetName() : "");
    for (int32_t i = 0; i < associatedObject.Count(); ++i) {
        const SceneMember* member = MemberOf(associatedObject[i]);
        failed |= stream.PrintLine("associatedObject \"%s\"\n", member != nullptr ? member->GetName() : "");
    }
    for (auto& segment : segments)
        if (segment->WriteBlock(stream) != 0) failed = 1;
    return failed != 0 ? -1 : 0;
}

// The handlers are registered by AnimTrack itself, so the object they are given is an AnimTrack
// and the cast needs no check.
static AnimTrack& TrackOf(CommandEnabler& object) { return static_cast<AnimTrack&>(object); }

int AnimTrack::BeginCommand(CommandIO& stream, CommandEnabler& object) {
    AnimTrack& track = TrackOf(object);
    char className[64];
    if (!ReadWord(stream, className, sizeof className)) return kCommandFailed;
    std::unique_ptr<AnimTrackSegment> segment = MakeSegment(track, className);
    if (segment == nullptr) return kCommandFailed;
    // A transition runs from the pose before it: a track never starts with one (editing
    // removes such a transition), and one read first has no pose to start from, so each
    // read would settle its letters elsewhere. The text is refused.
    if (segment->IsTransition() && track.SegmentCount() == 0) {
        CommandEnabler::RefuseRead();
        return kCommandFailed;
    }
    // Segment blocks without a version line are data of version 3.
    segment->SetVersion(3, 0);
    // The track takes ownership first, and the stream then gets a plain pointer, so the lines that
    // follow go to the new segment.
    AnimTrackSegment& added = track.AppendSegment(std::move(segment));
    stream.PushObject(&added);
    return kCommandOk;
}

void AnimTrack::RegisterCommands() {
    RegisterNameCommand();
    RegisterCommand("begin", &BeginCommand);
    RegisterCommand("trackType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        // A word that matches none of the tests below leaves the type at object.
        int32_t type = kObjectTrack;
        if (std::strcmp(word, "camera") == 0) type = kCameraTrack;
        if (std::strcmp(word, "warp") == 0) type = kWarpTrack;
        if (std::strcmp(word, "light") == 0) type = kLightTrack;
        TrackOf(object).trackType = type;
        return kCommandOk;
    });
    RegisterCommand("trackNode", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimTrack& track = TrackOf(object);
        if (!ReadMemberName(stream, *track.GetScene(), name)) return kCommandOk;
        // An unknown name, or one of another kind of member, leaves the target as it was and does
        // not fail the read.
        if (SceneMember* member = track.GetScene()->FindMemberOfKind(kKindObject, name); member != nullptr)
            track.trackNode = RefTo(member);
        return kCommandOk;
    });
    RegisterCommand("associatedObject", [](CommandIO& stream, CommandEnabler& object) {
        char name[SceneMember::kNameSize];
        AnimTrack& track = TrackOf(object);
        if (!ReadMemberName(stream, *track.GetScene(), name)) return kCommandOk;
        SceneX& scene = *track.GetScene();
        SceneMember* member = scene.FindMemberOfKind(kKindObject, name);
        if (member == nullptr) {
            // A missing object is created only when the stream's mode is not 0, the name is not
            // empty and no other kind of member holds it; otherwise the line is ignored.
            if (stream.Mode() == 0 || name[0] == '\0' || scene.FindMember(name) != nullptr) return kCommandOk;
            member = new ObjectP(scene, name);
        }
        // An object goes on one track: a second track listing it (a track block doubled)
        // leaves it to the first, which would otherwise take it back at the next read. A
        // track's own node stays its own.
        for (int32_t i = 0; i < scene.AnimTrackCount() && MemberOf(track.trackNode) != member; ++i) {
            const AnimTrack* other = scene.GetAnimTrack(i);
            if (other != nullptr && other != &track && IndexOfName(other->associatedObject, member->GetNameRef()) >= 0)
                return kCommandOk;
        }
        // With no anchor the object is appended, and a repeated line for the same object adds
        // nothing. The target, if already read, is moved to the front.
        track.InsertAssociatedObjects({member}, nullptr, true);
        return kCommandOk;
    });
    RegisterCommand("vis", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        AnimTrack& track = TrackOf(object);
        track.vis = std::strcmp(word, "off") == 0 ? 1 : 0;
        // The object is touched only if trackNode has been read already. WriteBody puts the states
        // before it, so a new track reading that text sets only its own value here, and likewise
        // for solo and lock.
        if (Object* target = track.GetTargetObject(); target != nullptr) target->SetVisible(track.vis == 0);
        return kCommandOk;
    });
    RegisterCommand("solo", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        AnimTrack& track = TrackOf(object);
        // A word other than "off" or "ghost" turns solo on, while a track whose text has no solo
        // line keeps its default of 1, off.
        track.solo = std::strcmp(word, "off") == 0 ? 1 : (std::strcmp(word, "ghost") == 0 ? 2 : 0);
        if (Object* target = track.GetTargetObject(); target != nullptr) {
            target->SetSolo(track.solo == 0);
            target->SetSoloGhost(track.solo == 2);
        }
        return kCommandOk;
    });
    RegisterCommand("lock", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        AnimTrack& track = TrackOf(object);
        track.lock = std::strcmp(word, "off") == 0 ? 1 : 0;
        if (Object* target = track.GetTargetObject(); target != nullptr) target->SetLocked(track.lock == 0);
        return kCommandOk;
    });
    RegisterCommand("animType", [](CommandIO& stream, CommandEnabler& object) {
        char word[CommandIO::kTokenSize];
        ReadWord(stream, word, sizeof word);
        // Any word but "per_segment" selects the per-track type.
        TrackOf(object).animType = std::strcmp(word, "per_segment") == 0 ? kPerSegment : kPerTrack;
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler&) { return ReadEndOf(stream, "AnimTrack"); });
}
