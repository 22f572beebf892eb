/*
 * Implements a profile that answers with the outline of one of its children, picked by the global
 * frame number. A frame change goes through SetCurrentFrameClamped to BindPorts, which gets the
 * child from CurrentChild and points the switch ports at that child's ports of the same names.
 * Readers then pull values through the ports, or call queries such as Outline, which look the
 * child up anew. Children are held as name references and resolved at use, so one may be deleted,
 * replaced or read later than its parent. The handlers at the end rebuild a profile from the lines
 * WriteBody prints and rely on their order.
 */
#include "extrude/ProfileM.h"

#include "extrude/ProfileI.h"
#include "extrude/internal/ProfileCommands.h"

#include "scene/SceneX.h"
#include "geometry2d/InputProfile2.h"
#include "foundation/CommandIO.h"
#include "foundation/Failure.h"
#include "foundation/RandomUnit.h"
#include "foundation/SceneTextValues.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <utility>
#include <vector>

// The play position is global, so switched profiles in different scenes share one frame and one
// frame count.
int32_t ProfileCurrentFrame = 0;
int32_t ProfileTotalFrames = 30;

void SetCurrentFrameClamped(int32_t frame, SceneX* scene) {
    // A negative frame keeps the current one, yet the ports below are still rebound. The upper
    // limit is the count itself: with 30 frames, a request for 45 gives 30.
    if (frame >= 0) ProfileCurrentFrame = std::min(frame, ProfileTotalFrames);
    if (scene == nullptr) return;
    for (int32_t i = 0; i < scene->ProfileCount(); ++i) {
        // The ports remember the child they were last bound to, so a new frame reaches them
        // through this rebinding. Profiles of other kinds fail the cast and are passed over.
        if (auto* switched = dynamic_cast<ProfileM*>(scene->GetProfile(i)); switched != nullptr)
            switched->BindPorts();
    }
}

void SetTotalFrames(int32_t count) {
    ProfileTotalFrames = count;
    // The ports are not rebound here; they keep their targets until the next BindPorts, even when
    // the current frame was lowered.
    ProfileCurrentFrame = std::min(ProfileCurrentFrame, count);
}

// Play orders by code, 1 .. 8.
static const char* const kCycleOptionNames[] = {
    "PLAY_ONCE", "PLAY_THEN_HOLD", "LOOP", "PING_PONG", "RANDOMIZE", "REVERSE_PLAY_ONCE", "REVERSE_PLAY_THEN_HOLD",
    "REVERSE_LOOP",
};

const char* ProfileM::CycleOptionName(int32_t option) {
    // WriteBody relies on the null result to leave out the line for a code without a name.
    if (option < kPlayOnce || option > kReverseLoop) return nullptr;
    // Codes start at 1 and the table at 0, so code 4 reads entry 3, "PING_PONG".
    return kCycleOptionNames[option - 1];
}

int32_t ProfileM::CycleOptionFromName(const char* name) {
    if (name == nullptr) return kLoop;
    for (int32_t i = 0; i < int32_t(std::size(kCycleOptionNames)); ++i) {
        // The comparison is exact and case-sensitive. "RANDOMIZE" is entry 4 and returns 5, the
        // inverse of CycleOptionName.
        if (std::strcmp(name, kCycleOptionNames[i]) == 0) return i + 1;
    }
    return kLoop;
}

namespace {
/// Marks a profile (or port) busy for the length of a forwarded call: children that lead
/// back to it (a frame-switched profile among its own descendants) answer nothing instead
/// of recursing without end.
class ReentryGuard {
public:
    // The member order matters: `entered` must take the old value of the flag before the body sets
    // it. A nested guard on the same flag therefore finds it set and has `entered` false.
    explicit ReentryGuard(bool& flag) : flag(flag), entered(!flag) { flag = true; }
    ~ReentryGuard() {
        // A guard that did not enter leaves the flag alone; clearing it would drop the mark of the
        // outer call that is still running.
        if (entered) flag = false;
    }
    // A copy would clear the flag a second time, possibly during a later call that had set it
    // again.
    ReentryGuard(const ReentryGuard&) = delete;
    ReentryGuard& operator=(const ReentryGuard&) = delete;
    bool Entered() const { return entered; }

private:
    bool& flag;
    bool entered;
};
}  // namespace

// ---- SwitchPort --------------------------------------------------------------------

ProfileM::SwitchPort::SwitchPort(ProfileM& owner, const char* name) : OutputPort(owner, name) {}

bool ProfileM::SwitchPort::Compute(Settings*) { return false; }

// The stored pointer may be stale, so it is compared with what the member's port table holds now
// and is not dereferenced here. The other methods take their port from this check instead of using
// `target` directly.
OutputPort* ProfileM::SwitchPort::Target() const {
    if (target == nullptr) return nullptr;
    const auto* member = static_cast<const SceneMember*>(targetMember.Value());
    // The child may have been deleted (its name entry then has no member) or replaced.
    if (member == nullptr || member->FindEnteredPort(Name().CStr()) != target) return nullptr;
    return target;
}

void ProfileM::SwitchPort::SetTarget(OutputPort* port) {
    target = port;
    if (port == nullptr) {
        targetMember.Release();
        return;
    }
    // The owner's name reference is kept beside the pointer, so Target can ask for the member that
    // bears the name at the time of use.
    targetMember.Assign(port->Owner().GetNameRef());
}

bool ProfileM::SwitchPort::IsUpToDate() {
    OutputPort* current = Target();
    // Without a target, or when a chain of ports leads back here, there is nothing to fetch, so
    // the port counts as up to date.
    if (current == nullptr || forwarding) return true;
    ReentryGuard guard(forwarding);
    // Another reader may have pulled the target since. If 7 was noted here and the target now has
    // stamp 9, this port is outdated although the target itself is current.
    if (current->Stamp() != forwardedStamp) return false;
    return current->IsUpToDate();
}

void* ProfileM::SwitchPort::Forward(OutputPort& current) {
    // The value is fetched before the stamp is read, because Get can recompute the target and so
    // change its stamp. If 7 was noted and the target comes back with 8, then 8 is noted and this
    // port takes a new stamp; a second Get that still finds 8 leaves the stamp as it is.
    void* value = current.Get();
    if (current.Stamp() != forwardedStamp) {
        forwardedStamp = current.Stamp();
        TakeNewStamp();
    }
    return value;
}

bool ProfileM::SwitchPort::HasUnconnectedInput() const {
    OutputPort* current = Target();
    // A port without a target reports an unconnected input, and so does one reached again through
    // a cycle.
    if (current == nullptr || forwarding) return true;
    ReentryGuard guard(forwarding);
    return current->HasUnconnectedInput();
}

void ProfileM::SwitchPort::SetSettings(const Settings& settings) {
    // The base call comes before the target check so that the settings are kept even when no child
    // is shown; BindPorts hands them to the next target.
    OutputPort::SetSettings(settings);
    OutputPort* current = Target();
    if (current == nullptr || forwarding) return;
    ReentryGuard guard(forwarding);
    current->SetSettings(settings);
}

void* ProfileM::SwitchPort::GetWith(const Settings& settings) {
    OutputPort* current = Target();
    if (current == nullptr || forwarding) return nullptr;
    ReentryGuard guard(forwarding);
    // These settings go to the target without being stored in this port, so a later rebinding
    // still passes on those given through SetSettings.
    current->SetSettings(settings);
    return Forward(*current);
}

void* ProfileM::SwitchPort::Get() {
    OutputPort* current = Target();
    if (current == nullptr || forwarding) return nullptr;
    ReentryGuard guard(forwarding);
    return Forward(*current);
}

// ---- Construction ------------------------------------------------------------------

static NameTable& ProfileMCommands() {
    // One table serves all profiles of this class. As a function-local static it is made at first
    // use and does not depend on the order in which static objects are initialised.
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* ProfileM::CommandTable() const { return &ProfileMCommands(); }

static void RegisterProfileMCommands(ProfileM& profile);

ProfileM::ProfileM(SceneX& scene, const char* name)
    : Profile(scene, name),
      profilePort(*this, "Profile"),
      preview2DFlat(*this, "Preview2DFlattenedProfile"),
      previewFlat(*this, "PreviewFlattenedProfile"),
      renderFlat(*this, "RenderFlattenedProfile"),
      preview2DBounds(*this, "Preview2DBounds"),
      previewBounds(*this, "PreviewBounds"),
      renderBounds(*this, "RenderBounds") {
    // No children exist yet, so the binding inside SetUp finds none and leaves the ports without
    // targets.
    SetUp();
}

// A reference to the name in the scene's name table, bound to nothing new.
static NameRef ReferenceByName(SceneX& scene, const char* name);

ProfileM::ProfileM(SceneX& scene, const char* name, const ProfileM& source) : ProfileM(scene, name) {
    // References into another scene's table would outlive that scene: name the same
    // members in this one.
    const bool sameScene = source.GetScene() == &scene;
    for (const NameRef& child : source.children)
        children.Append(sameScene ? child : ReferenceByName(scene, child.Name()));
    startFrame = source.startFrame;
    showBeforeStart = source.showBeforeStart;
    changeCounter = source.changeCounter;
    cycleOption = source.cycleOption;
    randomSeed = source.randomSeed;
    // The constructor delegated to has already bound the ports, but against an empty list. They
    // must be bound again now that the children and play values are in place.
    BindPorts();
}

static NameRef ReferenceByName(SceneX& scene, const char* name) {
    NameTable& table = scene.GetNameTable();
    NameRef ref;
    ref.Adopt(&table, table.Intern(name, nullptr));
    return ref;
}

// The member's own name in its scene, as a reference.
static NameRef ReferenceTo(const SceneMember& member) { return NameRef(member.GetNameRef()); }

// Stands in for a child whose reference no longer resolves, so the copy keeps the same number of
// children and the indexes still match.
static constexpr char kDefaultProfileName[] = "defaultProfileI";
// Under this mode a child is cloned even when the scene already has a member of its name.
static constexpr int32_t kCopyModeNewClone = 2;
// Under this mode the references are copied without resolving them, so unresolved children stay as
// they are.
static constexpr int32_t kCopyModeKeepReferences = 5;

// A copy of the child in the scene by the mode; children are copied as `ProfileI`s, and
// profiles of other kinds through the scene's copy table. Throws when none can be made.
static SceneMember* CloneChild(SceneX& scene, const SceneMember& child, int32_t mode) {
    if (const auto* plain = dynamic_cast<const ProfileI*>(&child); plain != nullptr)
        return new ProfileI(scene, *plain, mode);  // the scene owns it
    SceneMember* copy = scene.CloneMember(child, mode);
    if (copy == nullptr) RaiseFailure();
    return copy;
}

// For a resolved child whose name exists in the scene, the mode decides. Mode 2 clones it.
// kCopyKeepName keeps the reference within one scene, and in another scene overwrites a ProfileI
// with the child's data if the child is one too. The remaining modes, apart from 5, reference the
// existing member unchanged. A child whose name is not found in the scene is cloned.
ProfileM::ProfileM(SceneX& scene, const ProfileM& source, int32_t copyMode)
    : Profile(scene, source, copyMode),
      profilePort(*this, "Profile"),
      preview2DFlat(*this, "Preview2DFlattenedProfile"),
      previewFlat(*this, "PreviewFlattenedProfile"),
      renderFlat(*this, "RenderFlattenedProfile"),
      preview2DBounds(*this, "Preview2DBounds"),
      previewBounds(*this, "PreviewBounds"),
      renderBounds(*this, "RenderBounds") {
    startFrame = source.startFrame;
    showBeforeStart = source.showBeforeStart;
    changeCounter = source.changeCounter;
    cycleOption = source.cycleOption;
    randomSeed = source.randomSeed;
    const bool sameScene = source.GetScene() == &scene;
    for (const NameRef& ref : source.children) {
        if (copyMode == kCopyModeKeepReferences) {
            // A reference into another scene's table would outlive that scene: name the
            // same member in this one.
            children.Append(sameScene ? ref : ReferenceByName(scene, ref.Name()));
            continue;
        }
        const auto* child = static_cast<const SceneMember*>(ref.Value());
        if (child == nullptr) {
            children.Append(ReferenceByName(scene, kDefaultProfileName));
            continue;
        }
        SceneMember* existing = scene.FindMember(child->GetName());
        if (existing != nullptr && copyMode != kCopyModeNewClone) {
            if (copyMode != kCopyKeepName) {
                children.Append(ReferenceTo(*existing));
                continue;
            }
            if (sameScene) {
                children.Append(ref);
                continue;
            }
            // Data can be carried over only between two ProfileI objects. For other pairs the code
            // falls through and makes a clone under a free name.
            auto* target = dynamic_cast<ProfileI*>(existing);
            const auto* from = dynamic_cast<const ProfileI*>(child);
            if (target != nullptr && from != nullptr) {
                target->AssignFrom(*from);
                children.Append(ReferenceTo(*target));
                continue;
            }
        }
        // A same-named member of another class keeps its name: the clone gets a free one.
        const int32_t mode = existing != nullptr && copyMode == kCopyKeepName ? kCopyUniqueName : copyMode;
        children.Append(ReferenceTo(*CloneChild(scene, *child, mode)));
    }
    // Must come last: it binds the ports, which needs the children and play values set above.
    SetUp();
}

ProfileM::~ProfileM() { ClearChildren(); }

void ProfileM::SetUp() {
    // The commands go into the table shared by the class, so they are registered once, by the
    // first profile made. The instance is needed only because RegisterCommand is a member
    // function.
    static const bool registered = (RegisterProfileMCommands(*this), true);
    (void)registered;
    SwitchPort* ports[] = {&profilePort,     &preview2DFlat, &previewFlat, &renderFlat,
                           &preview2DBounds, &previewBounds, &renderBounds};
    // Each port is entered under its own name, the key by which FindNamedPort and FindEnteredPort
    // look it up. This lets a switched profile be the child of another one.
    for (SwitchPort* port : ports) AddNamedPort(port, port->Name().CStr());
    BindPorts();
}

void ProfileM::AssignChildren(const ProfileM& source, bool linked) {
    SceneX& scene = *GetScene();
    // Build the new list first: the source may be this profile.
    NameRefArray rebuilt{4};
    for (const NameRef& ref : source.children) {
        const auto* child = static_cast<const SceneMember*>(ref.Value());
        if (child == nullptr) {
            rebuilt.Append(ReferenceByName(scene, kDefaultProfileName));
            continue;
        }
        SceneMember* existing = scene.FindMember(child->GetName());
        // A linked copy points at the existing member and leaves its data alone; the unlinked path
        // below may overwrite it.
        if (existing != nullptr && linked) {
            rebuilt.Append(ReferenceTo(*existing));
            continue;
        }
        auto* target = dynamic_cast<ProfileI*>(existing);
        const auto* from = dynamic_cast<const ProfileI*>(child);
        if (target != nullptr && (from != nullptr || target == child)) {
            if (from != nullptr) target->AssignFrom(*from);
            rebuilt.Append(ReferenceTo(*target));
            continue;
        }
        // A linked copy gets here only when the name was not found, and its clone takes the
        // unique-name mode. An unlinked one keeps the child's name if that is free, and otherwise
        // gets a new name because the existing member could not be overwritten.
        const int32_t mode = linked || existing != nullptr ? kCopyUniqueName : kCopyKeepName;
        rebuilt.Append(ReferenceTo(*CloneChild(scene, *child, mode)));
    }
    ClearChildren();
    for (const NameRef& ref : rebuilt) children.Append(ref);
    for (NameRef& ref : rebuilt) ref.Release();
    rebuilt.Resize(0);
}

void ProfileM::AssignFrom(const ProfileM& source) {
    startFrame = source.startFrame;
    changeCounter = source.changeCounter;
    cycleOption = source.cycleOption;
    randomSeed = source.randomSeed;
    lastShownIndex = source.lastShownIndex;
    randomOrder.Resize(0);  // made for the old seed
    AssignChildren(source, false);
}

void ProfileM::AssignFromLinked(const ProfileM& source) {
    startFrame = source.startFrame;
    changeCounter = source.changeCounter;
    cycleOption = source.cycleOption;
    randomSeed = source.randomSeed;
    lastShownIndex = source.lastShownIndex;
    // The order depends on the seed, the hold and the number of children, all of which may change
    // here. The next RANDOMIZE lookup builds a new one.
    randomOrder.Resize(0);
    AssignChildren(source, true);
}

// ---- Settings ----------------------------------------------------------------------

int ProfileM::SetStartFrame(int32_t frame) {
    // The limit is the frame count at the time of the call. With 30 frames, 29 is accepted, while
    // 30 returns -1 and leaves `startFrame` as it was.
    if (frame < 0 || frame >= ProfileTotalFrames) return -1;
    startFrame = frame;
    return 0;
}

void ProfileM::SetChangeCounter(int32_t count) {
    changeCounter = count;
    if (cycleOption == kRandomize) {
        // The old order must be emptied first, since BuildRandomOrder returns at once when it
        // finds entries.
        randomOrder.Resize(0);
        BuildRandomOrder();
    }
}

void ProfileM::SetRandomSeed(int32_t seed) {
    randomSeed = seed;
    // The new order is not built here but at the next lookup under RANDOMIZE.
    randomOrder.Resize(0);
}

// ---- Children ----------------------------------------------------------------------

Profile* ProfileM::ChildAt(int32_t index) const {
    // ChildIndexForFrame returns -1 for no child, which ends here as null.
    if (index < 0 || index >= children.Count()) return nullptr;
    auto* member = static_cast<SceneMember*>(children[index].Value());
    // The kind test is what makes the static_cast below valid. A profile listed as its own child
    // is refused here; longer cycles are stopped by the busy and forwarding flags.
    if (member == nullptr || member == this || member->GetKind() != kKindProfile) return nullptr;
    return static_cast<Profile*>(member);
}

void ProfileM::AddChild(Profile& profile) {
    NameTable& table = GetScene()->GetNameTable();
    NameRef ref;
    ref.Adopt(&table, table.Intern(profile.GetName(), &profile));
    children.Append(ref);
}

void ProfileM::AddChildByName(const char* name) {
    children.Append(ReferenceByName(*GetScene(), name != nullptr ? name : ""));
}

void ProfileM::AddChild(NameRef reference) { children.Append(std::move(reference)); }

void ProfileM::ClearChildren() {
    for (NameRef& ref : children) ref.Release();
    children.Resize(0);
}

// ---- Choosing the child ------------------------------------------------------------

// Knuth's generator gives 1.0 now and then; such a pick, or an index beyond the
// children, is drawn again like a repeat.
static constexpr int32_t kMaxDrawsPerPick = 10000;

// Fills the order block by block. A block is a random permutation of the children with each pick
// repeated for the hold. With 3 children and a hold of 2, the picks 2, 0, 1 append 2, 2, 0, 0, 1,
// 1, and 30 frames take five such blocks. So each child is shown once before any child returns in
// the next block.
void ProfileM::BuildRandomOrder() {
    if (randomOrder.Count() > 0) return;
    const int32_t n = children.Count();
    // A hold below one frame is taken as one frame, as in `ChildIndexForFrame`.
    const int32_t h = std::max(changeCounter, 1);
    if (n < 1) return;  // no order can be built
    const int64_t frames = std::min<int64_t>(ProfileTotalFrames, kMaxRandomOrderFrames);
    // The product is taken in 64 bits because a large hold times the number of children can exceed
    // 32 bits.
    const int64_t blockLength = int64_t(n) * h;
    (void)RandomUnit(int32_t(uint32_t(randomSeed) + 1u));
    std::vector<int32_t> picks;
    picks.reserve(size_t(n));
    // Blocks are written whole, so the order can be longer than the frame count: 4 children held
    // for 4 frames make blocks of 16, and 30 frames give 32 entries. A frame count of 0 or less
    // leaves the order empty.
    for (int64_t blockStart = 0; blockStart < frames; blockStart += blockLength) {
        picks.clear();
        for (int32_t k = 0; k < n; ++k) {
            int32_t pick = -1;
            for (int32_t draw = 0; draw < kMaxDrawsPerPick; ++draw) {
                const float u = RandomUnit(0);
                // Scales the draw to an index by cutting off the fraction: with 4 children 0.6
                // gives 2, while 1.0 gives 4 and is rejected below.
                const auto candidate = int32_t(u * float(n));
                if (candidate < 0 || candidate >= n) continue;
                if (std::find(picks.begin(), picks.end(), candidate) != picks.end()) continue;
                pick = candidate;
                break;
            }
            // A generator that keeps repeating itself still gives a permutation.
            for (int32_t c = 0; pick < 0 && c < n; ++c) {
                // Takes the lowest child not yet used in this block; the loop ends once `pick` is
                // set.
                if (std::find(picks.begin(), picks.end(), c) == picks.end()) pick = c;
            }
            picks.push_back(pick);
            // The cap is applied per pick, since one long hold could pass it alone. With a hold of
            // 2000000 the first pick fills all 1048576 entries and the later picks add none.
            const int64_t room = int64_t(kMaxRandomOrderFrames) - randomOrder.Count();
            const int64_t repeat = std::min<int64_t>(h, std::max<int64_t>(room, 0));
            for (int64_t r = 0; r < repeat; ++r) randomOrder.Append(pick);
        }
    }
}

// Turns the frames since the start into hold steps, splits the steps into passes over the
// children, and lets the play order map pass and position to an index. Before the start frame
// `showBeforeStart` decides whether the first child of the order or none is shown.
int32_t ProfileM::ChildIndexForFrame() {
    const int32_t n = children.Count();
    if (n == 0) return -1;
    // A hold of 0 frames (or fewer) cannot be divided by: each child then holds one frame.
    const int64_t h = std::max(changeCounter, 1);
    const int64_t frame = ProfileCurrentFrame;
    const bool reverse = cycleOption == kReversePlayOnce || cycleOption == kReversePlayThenHold ||
                         cycleOption == kReverseLoop;
    // Looks the frame up in the order, building it on first use. With 30 entries, frame 35 reads
    // entry 5.
    auto randomEntry = [this](int64_t f) -> int32_t {
        BuildRandomOrder();
        const int32_t count = randomOrder.Count();
        if (count == 0 || f < 0) return -1;
        // The order covers the frame count it was built for; later frames repeat it.
        return randomOrder[int32_t(f % count)];
    };
    int64_t index = -1;
    if (frame >= startFrame) {
        // With 3 children, a hold of 2 and start frame 4, frame 13 gives q = 9 / 2 = 4, so c = 1
        // and r = 1: the second pass, at its second child. LOOP then shows child 1, PLAY_ONCE
        // shows none and PLAY_THEN_HOLD stays on child 2.
        const int64_t q = (frame - startFrame) / h;
        // Ping-pong over a single child has no way back: it just shows that child.
        const int64_t m = cycleOption == kPingPong ? std::max(n - 1, 1) : n;
        const int64_t c = q / m;
        const int64_t r = q % m;
        switch (cycleOption) {
            case kPlayOnce: index = c == 0 ? r : -1; break;
            case kPlayThenHold: index = c == 0 ? r : n - 1; break;
            case kLoop: index = r; break;
            // A pass is one child short so that the turning points are not shown twice. With 3
            // children, steps 0 to 4 give 0, 1, 2, 1, 0; step 3 has c = 1 and r = 1, hence 3 - 1 -
            // 1 = 1.
            case kPingPong: index = n == 1 ? 0 : (c % 2 == 0 ? r : n - 1 - r); break;
            // The order is indexed by the absolute frame and not by the frames since the start.
            case kRandomize: index = randomEntry(frame); break;
            case kReversePlayOnce: index = c == 0 ? n - 1 - r : -1; break;
            case kReversePlayThenHold: index = c == 0 ? n - 1 - r : 0; break;
            case kReverseLoop: index = n - 1 - r; break;
            default: index = -1; break;
        }
    } else if (showBeforeStart != 0) {
        // Uses the entry of the start frame, so the child shown while waiting is the one play
        // begins with.
        if (cycleOption == kRandomize)
            index = randomEntry(startFrame);
        else
            index = reverse ? n - 1 : 0;
    }
    // Also catches a random entry that lies beyond the present number of children.
    return index >= 0 && index < n ? int32_t(index) : -1;
}

Profile* ProfileM::CurrentChild() {
    const int32_t index = ChildIndexForFrame();
    Profile* child = ChildAt(index);
    if (child != nullptr && index != lastShownIndex) {
        // Noted before the call: if the child leads back to this profile, the index already counts
        // as shown and the change is not announced again.
        lastShownIndex = index;
        child->OutlineChanged();  // the newly shown outline counts as changed
    }
    // Also records -1 when no child is shown, so a child that returns after such a gap counts as
    // newly shown.
    lastShownIndex = index;
    return child;
}

const char* ProfileM::CurrentFileName() {
    // The cast of a null child gives null, so "no child" and "not a ProfileI" share one test.
    auto* child = dynamic_cast<ProfileI*>(CurrentChild());
    return child != nullptr ? child->FileName() : nullptr;
}

void ProfileM::SetCurrentFileName(const char* name) {
    if (auto* child = dynamic_cast<ProfileI*>(CurrentChild()); child != nullptr) child->SetFileName(name);
}

ProfileM::SwitchPort& ProfileM::PortNamed(const char* name) {
    SwitchPort* ports[] = {&profilePort,     &preview2DFlat, &previewFlat, &renderFlat,
                           &preview2DBounds, &previewBounds, &renderBounds};
    for (SwitchPort* port : ports) {
        if (std::strcmp(port->Name().CStr(), name) == 0) return *port;
    }
    return profilePort;
}

void ProfileM::BindPorts() {
    // CurrentChild may call OutlineChanged on the child, which can lead back here through a cycle;
    // the inner call then leaves the ports alone.
    ReentryGuard guard(busy);
    if (!guard.Entered()) return;
    static const char* const kOrder[] = {"Profile",      "RenderFlattenedProfile", "PreviewFlattenedProfile",
                                         "Preview2DFlattenedProfile", "RenderBounds", "PreviewBounds",
                                         "Preview2DBounds"};
    Profile* child = CurrentChild();
    for (const char* name : kOrder) {
        SwitchPort& port = PortNamed(name);
        if (child == nullptr) {
            // Tests whether a target was ever set, not whether it still lives, so a port whose
            // child was deleted is cleared and stamped once. A port that had none keeps its stamp,
            // and its readers see no change.
            if (!port.HasTarget()) continue;
            port.SetTarget(nullptr);
            port.TakeNewStamp();
            continue;
        }
        OutputPort* found = child->FindNamedPort(name);
        // An unchanged target keeps the port's stamp, so rebinding on a frame that shows the same
        // child does not make readers recompute.
        if (found == port.Target()) continue;
        port.SetTarget(found);
        // The new child's port has not seen the settings this port was given earlier, so they are
        // passed on before readers are told of the change.
        if (port.CachedSettings() != nullptr && found != nullptr) found->SetSettings(*port.CachedSettings());
        port.TakeNewStamp();
    }
}

// ---- Outline queries ---------------------------------------------------------------

void ProfileM::MarkChanged() {
    SetChanged(true);
    for (int32_t i = 0; i < children.Count(); ++i) {
        auto* member = static_cast<SceneMember*>(children[i].Value());
        // The flag set above and this test end cycles: if A holds B and B holds A, B finds A
        // already changed and stops. A child that is already marked is not descended into again.
        if (member != nullptr && member != this && !member->IsChanged()) member->MarkChanged();
    }
}

uint32_t ProfileM::OutlineStamp() {
    ReentryGuard guard(busy);
    // A cycle gives stamp 0, the same answer as having no child.
    if (!guard.Entered()) return 0;
    Profile* child = CurrentChild();
    return child != nullptr ? child->OutlineStamp() : 0;
}

bool ProfileM::OutlineChanged() {
    ReentryGuard guard(busy);
    if (!guard.Entered()) return false;
    const bool changed = Profile::OutlineChanged();
    // The child's own result is dropped; the caller gets that of the base call.
    if (Profile* child = CurrentChild(); child != nullptr) child->OutlineChanged();
    return changed;
}

InputProfile2* ProfileM::Outline() {
    ReentryGuard guard(busy);
    if (!guard.Entered()) return nullptr;
    Profile* child = CurrentChild();
    // This is the child's own outline, so changes made through the pointer are changes to the
    // child.
    return child != nullptr ? child->Outline() : nullptr;
}

ProfileGeometry* ProfileM::FlattenedByTolerance(bool applyPointModifications, bool applyMirror, bool runUpward,
                                                double tolerance, double angle, uint32_t* outStamp) {
    ReentryGuard guard(busy);
    if (!guard.Entered()) return nullptr;
    Profile* child = CurrentChild();
    // `outStamp` is not written on this path, so callers must check the result before they read
    // it.
    if (child == nullptr) return nullptr;
    return child->FlattenedByTolerance(applyPointModifications, applyMirror, runUpward, tolerance, angle, outStamp);
}

ProfileGeometry* ProfileM::FlattenedBySegments(bool applyPointModifications, bool applyMirror, int32_t segmentCount,
                                               double angle, bool segmentOption, uint32_t* outStamp) {
    ReentryGuard guard(busy);
    if (!guard.Entered()) return nullptr;
    Profile* child = CurrentChild();
    if (child == nullptr) return nullptr;
    return child->FlattenedBySegments(applyPointModifications, applyMirror, segmentCount, angle, segmentOption,
                                      outStamp);
}

PolygonBox& ProfileM::Bounds2D(PolygonBox& out) {
    ReentryGuard guard(busy);
    // A cycle is treated like a missing child, so `out` is filled on that path too.
    Profile* child = guard.Entered() ? CurrentChild() : nullptr;
    if (child == nullptr) {
        out = PolygonBox{0.0, 0.0, 0.0, 0.0};
        return out;
    }
    return child->Bounds2D(out);
}

ProfileGeometry* ProfileM::FlattenedForMode(int mode) {
    SwitchPort& port = mode == 0 ? previewFlat : mode == 2 ? preview2DFlat : renderFlat;
    // Goes through the port and not the child, so the port's stamp follows the value and its
    // forwarding flag guards against cycles.
    return static_cast<ProfileGeometry*>(port.Get());
}

// ---- Scene-command text ------------------------------------------------------------

// Quotes in a name are escaped: the readers turn a backslash and a quote back into it.
static void WriteQuotedLine(CommandIO& stream, const char* key, const char* value) {
    // Works on a copy because the escaping is done in place; snprintf cuts a longer value to fit
    // and ends it with a zero.
    char escaped[SceneMember::kNameSize];
    std::snprintf(escaped, sizeof escaped, "%s", value);
    EscapeQuotes(escaped);
    stream.PrintLine("%s \"%s\"\n", key, escaped);
}

int ProfileM::WriteBody(CommandIO& stream) {
    const int result = SceneMember::WriteBody(stream);
    // Must be written before "totalFrames". For a start of 40 in 60 frames, the reader first
    // raises the count to 41 so that 40 is accepted, then sets it to 60.
    stream.PrintLine("startFrame %d\n", startFrame);
    stream.PrintLine("totalFrames %d\n", ProfileTotalFrames);
    stream.PrintLine("changeCounter %d\n", changeCounter);
    if (const char* option = CycleOptionName(cycleOption); option != nullptr)
        stream.PrintLine("cycleOption \"%s\"\n", option);
    stream.PrintLine("randomSeed %d\n", randomSeed);
    stream.PrintLine("showBeforeStart %d\n", showBeforeStart);
    for (const NameRef& child : children) {
        const auto* member = static_cast<const SceneMember*>(child.Value());
        // An unresolved child still gets a line, so the children after it keep their indexes.
        WriteQuotedLine(stream, "profileName", member != nullptr ? member->GetName() : "");
    }
    return result;
}

// The cast holds because these handlers are entered in the table that ProfileM::CommandTable
// returns.
static ProfileM& AsProfile(CommandEnabler& object) { return static_cast<ProfileM&>(object); }

using scenetext::ReadWholeInt;

static int HandleProfileName(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // The reference may name a profile that is read later, so nothing is resolved here; BindPorts
    // finds the child once it exists.
    AsProfile(object).AddChild(
        MemberReference(AsProfile(object).GetScene()->GetNameTable(), token, KindBit(kKindProfile)));
    return kCommandOk;
}

static int HandleStartFrame(CommandIO& stream, CommandEnabler& object) {
    int32_t d = 0;
    if (ReadWholeInt(stream, d) != kCommandOk) return kCommandFailed;
    // The frame count is raised to reach the start frame; "totalFrames" follows and sets
    // the saved count.
    if (d == INT32_MAX) return kCommandOk;
    // SetStartFrame refuses a frame at or beyond the count, hence one more than the start frame.
    SetTotalFrames(d + 1);
    if (d >= 0) (void)AsProfile(object).SetStartFrame(d);
    return kCommandOk;
}

static int HandleTotalFrames(CommandIO& stream, CommandEnabler&) {
    int32_t count = 0;
    if (ReadWholeInt(stream, count) != kCommandOk) return kCommandFailed;
    // The count is global, so reading one profile sets it for the others as well, and the last
    // line read wins.
    SetTotalFrames(count);
    return kCommandOk;
}

static int HandleShowBeforeStart(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    AsProfile(object).SetShowBeforeStart(value);
    return kCommandOk;
}

static int HandleChangeCounter(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    AsProfile(object).SetChangeCounter(value);
    return kCommandOk;
}

static int HandleCycleOption(CommandIO& stream, CommandEnabler& object) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    // An unknown name is not an error; it selects LOOP.
    AsProfile(object).SetCycleOption(ProfileM::CycleOptionFromName(token));
    return kCommandOk;
}

static int HandleRandomSeed(CommandIO& stream, CommandEnabler& object) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    AsProfile(object).SetRandomSeed(value);
    return kCommandOk;
}

static int HandleEnd(CommandIO& stream, CommandEnabler& object) {
    ProfileM& profile = AsProfile(object);
    // The outline belongs to the child shown at the current frame. There may be none yet, for
    // instance when the child is read after this block.
    if (InputProfile2* outline = profile.Outline(); outline != nullptr) outline->NormalizeHandles();
    return extrude::detail::ReadBlockEnd(stream, profile.ClassName());
}

// These keys must match those WriteBody prints, or saved play values and children would not be
// read back.
static void RegisterProfileMCommands(ProfileM& profile) {
    profile.RegisterCommand("name", &SceneMember::NameCommand);
    profile.RegisterCommand("profileName", HandleProfileName);
    profile.RegisterCommand("startFrame", HandleStartFrame);
    profile.RegisterCommand("totalFrames", HandleTotalFrames);
    profile.RegisterCommand("showBeforeStart", HandleShowBeforeStart);
    profile.RegisterCommand("changeCounter", HandleChangeCounter);
    profile.RegisterCommand("cycleOption", HandleCycleOption);
    profile.RegisterCommand("randomSeed", HandleRandomSeed);
    profile.RegisterCommand("end", HandleEnd);
}
