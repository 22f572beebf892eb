/*
 * Manages a transition's settings: gives them defaults, copies them between transitions and
 * carries them to and from scene text. CopySegment and AssignSegment both rebuild groups and
 * elements in this transition's scene first and call AssignFrom afterwards, because AssignFrom
 * fits the launch order to the number of elements it finds. Reading runs through commands
 * registered by the constructor: a "begin" line passes the stream on to a base block or to one of
 * the parameter records, and the "end" line completes the records. The per-element working lists
 * are not copied along with the settings.
 */
#include "anim/AnimTransition.h"

#include "anim/internal/AnimReading.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstring>

using namespace anim::detail;

AnimTransition::AnimTransition(SceneX& scene, const AnimTrack* track) : AnimTrackSegment(scene, track) {
    smoothing.Reset();
    path.ResetDefaults();
    sequence.Reset();
    pathAction.Reset();
    vis.Reset();
    RegisterCommands();
}

AnimTransition::~AnimTransition() = default;

// One table serves all transitions. That works because the command functions capture nothing and
// are handed the object they act on.
NameTable* AnimTransition::CommandTable() const {
    static NameTable table(NameTable::kDefaultBuckets);
    return &table;
}

void AnimTransition::CreateElementCaches(const std::vector<SceneMember*>& objects) {
    CreateElementCachesIn(objects, elements);
}

void AnimTransition::CreateCameraElementCaches(const std::vector<SceneMember*>& members) {
    CreateCameraElementCachesIn(members, elements);
}

void AnimTransition::SetSmoothingParams(const AnimSmoothingParams& value) {
    smoothing.startSmooth = value.startSmooth;
    smoothing.endSmooth = value.endSmooth;
}

void AnimTransition::SetSequenceParams(const AnimSequenceParams& value) {
    // Field by field: the record's command table registration is not part of its value.
    sequence.minimizeRotations = value.minimizeRotations;
    sequence.blendingRange = value.blendingRange;
    sequence.launchType = value.launchType;
    sequence.launchSeed = value.launchSeed;
    sequence.overlap = value.overlap;
    sequence.fragOverlapCheck = value.fragOverlapCheck;
    sequence.fragOverlap = value.fragOverlap;
    sequence.startGaps = value.startGaps;
    sequence.endGaps = value.endGaps;
    sequence.clumps = value.clumps;
    sequence.startEase = value.startEase;
    sequence.endEase = value.endEase;
    sequence.easeAmount = value.easeAmount;
}

// Copies settings only: frame range, groups and elements stay as they are. The elements must be in
// place before the call, since their count decides how the launch order is fitted.
void AnimTransition::AssignFrom(const AnimTransition& other) {
    if (this == &other) return;
    SetDescription(other.description);
    selected = other.selected;
    active = other.active;
    doAutoSmooth = other.doAutoSmooth;
    SetSmoothingParams(other.smoothing);
    path.Assign(other.path);
    SetSequenceParams(other.sequence);
    pathAction.CopyFrom(other.pathAction);
    vis.Assign(other.vis);

    const size_t f = elements.size();
    launchOrder.resize(f, 0);
    // The name is interned again in this scene, because the other transition may live in a
    // different one.
    parentNode = InternName(*scene, other.parentNode.IsBound() ? other.parentNode.Name() : "");
    parentMatrix = other.parentMatrix;
    parentNodeFlag = other.parentNodeFlag;
    fragmentation = other.fragmentation;
    SetDescription(other.description);

    const size_t e = other.launchOrder.size();
    if (e == f) {
        launchOrder = other.launchOrder;
    } else if (e < f) {
        // Missing positions are filled with their own index: {2, 0, 1} fitted to five elements
        // becomes {2, 0, 1, 3, 4}.
        for (size_t j = 0; j < f; ++j) launchOrder[j] = j < e ? other.launchOrder[j] : int32_t(j);
    } else {
        // Entries naming elements this transition does not have are dropped.
        size_t j = 0;
        // For two elements, {3, 1, 0} becomes {1, 0}: the 3 is dropped and the rest moves up in
        // the same order.
        for (int32_t entry : other.launchOrder)
            if (entry >= 0 && size_t(entry) < f && j < f) launchOrder[j++] = entry;
    }
}

// Takes over everything, including the frame range and the selected, active and changed flags. The
// other transition must not be this one, as the groups and elements are cleared before they are
// read; InitFromType rules that case out.
void AnimTransition::CopySegment(const AnimTransition& other) {
    SetDescription(other.description);
    changed = other.changed;
    frameStart = other.frameStart;
    length = other.length;
    groups.clear();
    for (const auto& group : other.groups) {
        auto copy = std::make_unique<AnimGroup>(*scene, group->GroupNameRef().Name(), group->hard);
        copy->Assign(*group);
        groups.push_back(std::move(copy));
    }
    elements.clear();
    for (const auto& element : other.elements) AppendElement().CopyFromOtherScene(*element);
    AssignFrom(other);
    // The elements are the other's one for one, so its launch order fits them as it is: a
    // launch order that leaves out the track's node is not padded (that would list an
    // object twice).
    launchOrder = other.launchOrder;
}

// The mode is ignored. A source that is not a transition leaves the settings alone, but the
// segment is marked changed all the same.
void AnimTransition::InitFromType(int32_t, AnimTrackSegment& source) {
    if (auto* transition = dynamic_cast<AnimTransition*>(&source); transition != nullptr && transition != this)
        CopySegment(*transition);
    changed = true;
}

// Returns -1 for a source that is not a transition, and 0 when the copy is done or the source is
// this transition. Unlike CopySegment it keeps its own frame range.
int AnimTransition::AssignSegment(AnimTrackSegment& source) {
    auto* other = dynamic_cast<AnimTransition*>(&source);
    if (other == nullptr) return -1;
    if (other == this) return 0;
    groups.clear();
    for (const auto& group : other->groups) {
        auto copy = std::make_unique<AnimGroup>(*scene, group->GroupNameRef().Name(), group->hard);
        copy->Assign(*group);
        groups.push_back(std::move(copy));
    }
    elements.clear();
    for (const auto& element : other->elements) AppendElement().CopyFromOtherScene(*element);
    AssignFrom(*other);
    // AssignFrom has just copied these two flags from the source, so they can be cleared only
    // after it.
    selected = false;
    active = false;
    changed = true;
    return 0;
}

// doAutoSmooth, the frame range, the groups and the elements themselves are kept.
void AnimTransition::ResetToDefaults() {
    smoothing.Reset();
    path.ResetDefaults();
    sequence.Reset();
    pathAction.Reset();
    vis.Reset();
    smoothCurves.clear();
    launchOrder.clear();
    for (auto& element : elements) element->reverseArch = false;
}

bool AnimTransition::ToggleReverseArch(const std::vector<SceneMember*>& objects) {
    bool flipped = false;
    // The loop runs over the elements rather than the given list, so an object listed twice is
    // still flipped once and not flipped back.
    for (auto& element : elements) {
        SceneMember* member = element->GetObjectMember();
        if (member == nullptr) continue;
        if (std::find(objects.begin(), objects.end(), member) == objects.end()) continue;
        element->reverseArch = !element->reverseArch;
        flipped = true;
    }
    return flipped;
}

void AnimTransition::ClearLaunchOrder() {
    launchOrder.clear();
    // clear() alone keeps the capacity; this asks for the memory to be released as well.
    launchOrder.shrink_to_fit();
}

void AnimTransition::ReverseLaunchOrder() { std::reverse(launchOrder.begin(), launchOrder.end()); }

// Scene text.

int AnimTransition::WriteBody(CommandIO& stream) {
    // A failure does not stop the writing. The remaining parts still go out, and the failure is
    // reported as -1 at the end.
    int failed = AnimTrackSegment::WriteBody(stream) != 0 ? 1 : 0;
    if (path.WriteBlock(stream) != 0) failed = 1;
    // One line per entry, in list order, because the reader appends the entries as they come. An
    // empty order writes nothing.
    for (int32_t entry : launchOrder) failed |= stream.PrintLine("launchOrder %d\n", entry);
    failed |= stream.PrintLine("doAutoSmooth %d\n", doAutoSmooth ? 1 : 0);
    if (smoothing.WriteBlock(stream) != 0) failed = 1;
    if (sequence.WriteBlock(stream) != 0) failed = 1;
    // A transition that carries a warp writes no path action and no visibility block.
    if (warpCurrent == nullptr) {
        if (pathAction.WriteBlock(stream) != 0) failed = 1;
        if (vis.WriteBlock(stream) != 0) failed = 1;
    }
    return failed != 0 ? -1 : 0;
}

// The cast is unchecked, so these commands may only be run on an AnimTransition.
static AnimTransition& TransitionOf(CommandEnabler& object) { return static_cast<AnimTransition&>(object); }

void AnimTransition::RegisterCommands() {
    RegisterBaseCommands();
    // If the value cannot be read, no entry is added, but the command still reports success so
    // that reading goes on. doAutoSmooth does the same and keeps its former value.
    RegisterCommand("launchOrder", [](CommandIO& stream, CommandEnabler& object) {
        AnimTransition& transition = TransitionOf(object);
        int value = 0;
        // The entry is kept as read; the rebuild checks it against the element list.
        if (stream.ReadSwitch(&value) == kCommandOk) transition.launchOrder.push_back(value);
        transition.changed = true;
        return kCommandOk;
    });
    RegisterCommand("doAutoSmooth", [](CommandIO& stream, CommandEnabler& object) {
        AnimTransition& transition = TransitionOf(object);
        int value = 0;
        if (stream.ReadSwitch(&value) == kCommandOk) transition.doAutoSmooth = value != 0;
        transition.changed = true;
        return kCommandOk;
    });
    RegisterCommand("begin", [](CommandIO& stream, CommandEnabler& object) {
        AnimTransition& transition = TransitionOf(object);
        char className[64];
        if (!ReadWord(stream, className, sizeof className)) return kCommandFailed;
        const int base = transition.BeginBaseBlock(stream, className);
        // A result of -2 means the base class did not take the block, so the transition's own
        // records are tried. Any other result is final.
        if (base != -2) return base;
        CommandEnabler* record = nullptr;
        if (std::strcmp(className, "AnimPath") == 0) record = &transition.path;
        else if (std::strcmp(className, "AnimSequenceParams") == 0) record = &transition.sequence;
        else if (std::strcmp(className, "AnimSmoothingParams") == 0) record = &transition.smoothing;
        else if (std::strcmp(className, "AnimPathAction") == 0) record = &transition.pathAction;
        else if (std::strcmp(className, "AnimVis") == 0) record = &transition.vis;
        // A block name that matches no record makes the command fail.
        if (record == nullptr) return kCommandFailed;
        stream.PushObject(record);
        return kCommandOk;
    });
    RegisterCommand("end", [](CommandIO& stream, CommandEnabler& object) {
        // A record cut short before its end line gets what that line gives.
        const int result = ReadEndOf(stream, "AnimTransition");
        if (result == kCommandOk) TransitionOf(object).CompleteReadRecords();
        return result;
    });
}
