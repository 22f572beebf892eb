#include "scene/UndoHistory.h"

#include "scene/SceneMember.h"
#include "scene/DAGNode.h"
#include "scene/MemberRegistry.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "scene/UndoHooks.h"

#include "foundation/CommandIO.h"
#include "foundation/Failure.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <set>
#include <string>
#include <utility>
#include <vector>

// Change codes of a restore that does not answer a member's kind.
static constexpr int kChangeNone = -1;
static constexpr int kChangeSelection = 1;
static constexpr int kChangeScene = 12;
static constexpr int kChangeSettings = 16;

// Copy modes of the snapshots (a member copy keeping references as they are, or looking
// them up in the target) and of restoring a member in place.
static constexpr int32_t kCopyModeSnapshotKeepRefs = 5;
static constexpr int32_t kCopyModeSnapshot = 3;
static constexpr int32_t kCopyModeRestore = 4;

static constexpr char kTrackSuffix[] = "_AnimTrack";

// A reference to `name` interned in `table` (unbound when the name is null).
static NameRef InternRef(NameTable& table, const char* name) {
    NameRef ref;
    if (name != nullptr) ref.Adopt(&table, table.Intern(name, nullptr));
    return ref;
}

// The census line that starts a kind's names: no member's name holds a NUL.
static std::string KindMark(int32_t kind) { return std::string(1, '\0') + std::to_string(kind); }

// The names of every member of the scene, kind by kind in list order: what a step's
// restore deletes or brings back shows in it.
static std::vector<std::string> Census(const SceneX& scene) {
    std::vector<std::string> names;
    for (int32_t kind = 0; kind <= kKindTextBlock; ++kind) {
        names.push_back(KindMark(kind));
        for (int32_t i = 0; i < scene.MemberCount(kind); ++i)
            if (const SceneMember* member = scene.MemberAt(kind, i)) names.emplace_back(member->GetName());
    }
    return names;
}

// Puts the members the census names back in its order, kind by kind; the others follow them
// in their order.
static void RestoreListOrder(SceneX& scene, const std::vector<std::string>& census) {
    int32_t kind = -1, position = 0;
    for (const std::string& name : census) {
        if (!name.empty() && name[0] == '\0') {
            kind = std::atoi(name.c_str() + 1);
            position = 0;
            continue;
        }
        SceneMember* member = kind >= 0 ? scene.FindMemberOfKind(kind, name.c_str()) : nullptr;
        if (member == nullptr) continue;
        if (scene.IndexOfMember(member, kind) != position) {
            scene.RemoveMember(member, kind);
            scene.InsertMember(member, kind, position - 1);
        }
        ++position;
    }
}

// ---- UndoRecord -----------------------------------------------------------------------

UndoRecord::UndoRecord() = default;

UndoRecord::~UndoRecord() {
    // The names may live in the snapshot's table: release them before it goes.
    names.Clear();
    snapshot.reset();
}

void UndoRecord::Clear() {
    names.Clear();
    parentNames.clear();
    census.clear();
    settings.clear();
    snapshot.reset();
}

// ---- UndoHistory: records ---------------------------------------------------------------

UndoHistory::UndoHistory() {
    records.reserve(kDefaultLimit + 1);
    Resize(kDefaultLimit);
}

UndoHistory::~UndoHistory() = default;

void UndoHistory::Resize(int32_t n) {
    if (n == limit) return;
    records.clear();
    top = 0;
    redoCount = 0;
    settledTop = 0;
    if (n <= 0) {
        limit = 0;
        return;
    }
    limit = n;
    records.reserve(size_t(n) + 1);
    for (int32_t i = 0; i <= n; ++i) records.push_back(std::make_unique<UndoRecord>());
}

void UndoHistory::ClearAll() {
    for (auto& record : records) record->Clear();
    top = 0;
    redoCount = 0;
    settledTop = 0;
}

void UndoHistory::ClearRedo() {
    for (int32_t i = 0; i < redoCount; ++i) ClearRecord(top + i);
    redoCount = 0;
}

void UndoHistory::ClearRecord(int32_t index) {
    if (index < 0 || index > limit || index >= int32_t(records.size())) return;
    records[size_t(index)]->Clear();
}

void UndoHistory::SwapRecords(int32_t i, int32_t j) {
    const auto n = int32_t(records.size());
    if (i < 0 || j < 0 || i >= n || j >= n) return;
    std::swap(records[size_t(i)], records[size_t(j)]);
}

void UndoHistory::SetRecord(int32_t index, int32_t type, std::unique_ptr<SceneX> snapshot) {
    if (index < 0 || index >= int32_t(records.size())) return;
    UndoRecord& record = *records[size_t(index)];
    record.type = type;
    record.snapshot = std::move(snapshot);
}

int32_t UndoHistory::PrepareSlot() {
    if (limit <= 0) return -1;
    ClearRedo();
    if (top >= limit) {
        // Full: the oldest step goes, the others move down, its emptied record is reused.
        ClearRecord(0);
        std::unique_ptr<UndoRecord> oldest = std::move(records[0]);
        for (int32_t i = 1; i < limit; ++i) records[size_t(i - 1)] = std::move(records[size_t(i)]);
        records[size_t(limit - 1)] = std::move(oldest);
        --top;
        if (settledTop > 0) --settledTop;
    }
    settledTop = std::min(settledTop, top);
    return top;
}

const UndoRecord* UndoHistory::RecordAt(int32_t index) const {
    if (index < 0 || index >= int32_t(records.size())) return nullptr;
    return records[size_t(index)].get();
}

int32_t UndoHistory::TargetSlot(bool push) {
    if (limit <= 0) return -1;
    const int32_t slot = push ? PrepareSlot() : limit;
    ClearRecord(slot);
    return slot;
}

bool UndoHistory::Finish(bool ok, bool push) {
    if (!ok) {
        ClearAll();
        return false;
    }
    if (push) ++top;
    return true;
}

bool UndoHistory::RecordMembers(const GrowArray<SceneMember*>& members, int32_t type, bool push,
                                bool copyFlag) {
    const int32_t slot = TargetSlot(push);
    if (slot < 0) return false;
    return Finish(FillMembers(slot, members, type, copyFlag), push);
}

bool UndoHistory::RecordMember(SceneMember& member, int32_t type, bool push, bool copyFlag) {
    GrowArray<SceneMember*> one{1};
    one.Append(&member);
    return RecordMembers(one, type, push, copyFlag);
}

bool UndoHistory::RecordSelection(SceneX& scene, int32_t type, bool push) {
    const int32_t slot = TargetSlot(push);
    if (slot < 0) return false;
    return Finish(FillSelection(slot, scene, type), push);
}

bool UndoHistory::RecordRename(const char* firstName, const char* secondName, int32_t type, bool push) {
    const int32_t slot = TargetSlot(push);
    if (slot < 0) return false;
    return Finish(FillRename(slot, firstName, secondName, type), push);
}

bool UndoHistory::RecordSettings(SceneX& scene, int32_t type, bool push) {
    const int32_t slot = TargetSlot(push);
    if (slot < 0) return false;
    bool ok = true;
    try {
        UndoRecord& record = *records[size_t(slot)];
        record.type = type;
        record.settings = UndoHooks::Current().SceneSettings(scene);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    return Finish(ok, push);
}

bool UndoHistory::CopyRecord(const UndoRecord& record, SceneX& live, int32_t type, bool push, bool copyFlag) {
    const int32_t slot = TargetSlot(push);
    if (slot < 0) return false;
    return Finish(FillCopy(slot, record, live, type, copyFlag), push);
}

// The Fill helpers answer false when memory ran out (allocation or the system's failure
// raised by a member copy); the record is then left empty.

bool UndoHistory::FillMembers(int32_t slot, const GrowArray<SceneMember*>& members, int32_t type,
                              bool copyFlag) {
    UndoRecord& record = *records[size_t(slot)];
    try {
        SetRecord(slot, type, std::make_unique<SceneX>());
        record.copyFlag = copyFlag;
        SceneX& snapshot = *record.snapshot;
        const int32_t mode = copyFlag ? kCopyModeSnapshotKeepRefs : kCopyModeSnapshot;
        if (members.Count() > 0 && members[0] != nullptr && members[0]->GetScene() != nullptr)
            record.census = Census(*members[0]->GetScene());
        bool copying = true;
        for (SceneMember* member : members) {
            if (member == nullptr) {
                copying = false;
                record.names.Append(NameRef());
                continue;
            }
            if (copying && member->GetKind() == kKindProfile && snapshot.FindMember(member->GetName()) != nullptr) {
                // An object copied before brought its profile along under the same name.
                record.parentNames.emplace_back("");
            } else if (copying) {
                snapshot.CloneMember(*member, mode);
                // Copies stand under the snapshot's root: the parent is noted by name.
                const auto* node = dynamic_cast<const DAGNode*>(member);
                const DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
                record.parentNames.emplace_back(parent != nullptr ? parent->GetName() : "");
            }
            record.names.Append(InternRef(snapshot.GetNameTable(), member->GetName()));
        }
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const SystemFailure&) {
    }
    record.Clear();
    return false;
}

bool UndoHistory::FillSelection(int32_t slot, SceneX& scene, int32_t type) {
    UndoRecord& record = *records[size_t(slot)];
    try {
        SetRecord(slot, type, nullptr);
        for (int32_t i = 0; i < scene.SelectionCount(); ++i) {
            SceneMember* member = scene.GetSelected(i);
            if (member != nullptr) record.names.Append(InternRef(scene.GetNameTable(), member->GetName()));
        }
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const SystemFailure&) {
    }
    record.Clear();
    return false;
}

bool UndoHistory::FillRename(int32_t slot, const char* firstName, const char* secondName, int32_t type) {
    UndoRecord& record = *records[size_t(slot)];
    try {
        SetRecord(slot, type, std::make_unique<SceneX>());
        NameTable& table = record.snapshot->GetNameTable();
        record.names.Append(InternRef(table, firstName != nullptr ? firstName : ""));
        record.names.Append(InternRef(table, secondName != nullptr ? secondName : ""));
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const SystemFailure&) {
    }
    record.Clear();
    return false;
}

bool UndoHistory::FillCopy(int32_t slot, const UndoRecord& source, SceneX& live, int32_t type,
                           bool copyFlag) {
    UndoRecord& record = *records[size_t(slot)];
    try {
        SetRecord(slot, type, std::make_unique<SceneX>());
        record.copyFlag = copyFlag;
        SceneX& snapshot = *record.snapshot;
        if (source.snapshot != nullptr)
            snapshot.MergeScene(*source.snapshot, MergeResolver(), &live, copyFlag);
        for (const NameRef& name : source.names)
            record.names.Append(name.IsBound() ? InternRef(snapshot.GetNameTable(), name.Name()) : NameRef());
        return true;
    } catch (const std::bad_alloc&) {
    } catch (const SystemFailure&) {
    }
    record.Clear();
    return false;
}

bool UndoHistory::KeepSpare() {
    if (limit <= 0 || records[size_t(limit)]->IsEmpty()) return false;
    const int32_t slot = PrepareSlot();
    SwapRecords(slot, limit);
    ClearRecord(limit);
    ++top;
    return true;
}

// ---- UndoHistory: restoring -------------------------------------------------------------

// Puts a member back into the selection exactly as the step recorded it: a letter stays a
// letter (a click would take its text and every letter with it).
static void SelectAsRecorded(SceneX& scene, SceneMember& member) {
    if (!scene.IsInSelection(&member)) scene.AddToSelection(&member, true, false, false);
}

int UndoHistory::Undo(SceneX& scene) { return Restore(scene, Direction::Undo); }

int UndoHistory::Redo(SceneX& scene) { return Restore(scene, Direction::Redo); }

void UndoHistory::FinishRestore(Direction direction) {
    // The restored step's slot takes its inverse, which now belongs to the other side.
    ClearRecord(top);
    SwapRecords(top, limit);
    if (direction == Direction::Undo)
        ++redoCount;
    else
        ++top;
    // An inverse holds the state before the restore: it is no new step to settle.
    settledTop = top;
}

void UndoHistory::Consume(Direction direction) {
    if (direction == Direction::Undo)
        --top;
    else
        --redoCount;
}

// A scene record of the scene into its history, without asking for the history twice.
// A scene record of the scene as it is now; with `alike`, also the members that record holds
// beside the scene's own (a camera, the time settings), so that a step's inverse gives back
// all the step gave back.
static bool RecordScene(UndoHistory& history, SceneX& scene, int32_t type, bool push,
                        const UndoRecord* alike = nullptr) {
    GrowArray<SceneMember*> members{10};
    try {
        CollectSceneMembers(scene, members);
        if (alike != nullptr) {
            int32_t end = 0;
            while (end < members.Count() && members[end] != nullptr) ++end;
            std::set<std::string> listed;
            for (int32_t k = 0; k < end; ++k) listed.insert(members[k]->GetName());
            GrowArray<SceneMember*> extra{2};
            for (int32_t k = 0; k < alike->names.Count() && alike->names[k].IsBound(); ++k)
                if (SceneMember* member = scene.FindMember(alike->names[k].Name());
                    member != nullptr && listed.insert(member->GetName()).second)
                    extra.Append(member);
            GrowArray<SceneMember*> all{10};
            for (int32_t k = 0; k < members.Count(); ++k) {
                if (k == end)
                    for (SceneMember* member : extra) all.Append(member);
                all.Append(members[k]);
            }
            members = std::move(all);
        }
    } catch (const std::bad_alloc&) {
        history.ClearAll();
        return false;
    } catch (const SystemFailure&) {
        history.ClearAll();
        return false;
    }
    return history.RecordMembers(members, type, push, false);
}

int UndoHistory::Restore(SceneX& scene, Direction direction) {
    UndoHooks::Current().StopTimelinePlayback();
    if (direction == Direction::Undo ? top <= 0 : redoCount <= 0) return kChangeNone;

    // Remembered by reference, so a member renamed by the step is still found.
    NameRefArray selected{10};
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) {
        if (SceneMember* member = scene.GetSelected(i); member != nullptr)
            selected.Append(member->GetNameRef());
    }

    const int32_t index = direction == Direction::Undo ? top - 1 : top;
    // The record object stays where it is while its slot is swapped below.
    UndoRecord& record = *records[size_t(index)];
    const int32_t type = record.type;

    // The inverse goes into the spare record first; when that fails for lack of memory the
    // history is gone and nothing is restored.
    bool inverseOk = true;
    switch (type) {
        case UndoRecord::kTypeScene:
        case UndoRecord::kTypeSceneAlt:
            inverseOk = RecordScene(*this, scene, type, false, &record);
            break;
        case UndoRecord::kTypeSelection:
            inverseOk = RecordSelection(scene, type, false);
            break;
        case UndoRecord::kTypeMembers:
            // Redo keeps its inverse with plain copies whatever the step was made with.
            inverseOk =
                CopyRecord(record, scene, type, false, direction == Direction::Undo && record.copyFlag);
            break;
        case UndoRecord::kTypeRename:
            inverseOk = record.names.Count() >= 2 &&
                        RecordRename(record.names[1].Name(), record.names[0].Name(), type, false);
            break;
        case UndoRecord::kTypeSettings:
            inverseOk = RecordSettings(scene, type, false);
            break;
        default:
            break;
    }
    if (!inverseOk) return kChangeNone;

    Consume(direction);
    // Restoring copies members: a copy that cannot be built raises the system's failure.
    // The step is then spent, and the history must stay consistent on the way out.
    struct SlotSwap {
        UndoHistory& history;
        Direction direction;
        ~SlotSwap() { history.FinishRestore(direction); }
    } swapOnExit{*this, direction};
    int code = kChangeNone;
    switch (type) {
        case UndoRecord::kTypeScene:
        case UndoRecord::kTypeSceneAlt:
            code = RestoreScene(scene, record);
            break;
        case UndoRecord::kTypeSelection:
            code = RestoreSelection(scene, record);
            break;
        case UndoRecord::kTypeMembers:
            code = RestoreMembers(scene, record);
            break;
        case UndoRecord::kTypeRename:
            code = RestoreRename(scene, record);
            break;
        case UndoRecord::kTypeSettings:
            code = RestoreSettings(scene, record);
            break;
        default:
            break;
    }

    // A rename or an unknown step leaves the selection as it was, on the members that remain.
    if (type == UndoRecord::kTypeRename || type == UndoRecord::kTypeSettings || type < UndoRecord::kTypeScene ||
        type > UndoRecord::kTypeSettings) {
        scene.ClearSelection(true);
        for (const NameRef& ref : selected) {
            SceneMember* member = scene.FindMember(ref.Name());
            if (member != nullptr) SelectAsRecorded(scene, *member);
        }
    }
    return code;
}

int UndoHistory::RestoreScene(SceneX& scene, UndoRecord& record) {
    UndoHooks& hooks = UndoHooks::Current();
    hooks.DeselectAll(scene);
    hooks.RefreshAfterSceneChange(true);
    const int32_t count = record.names.Count();
    int32_t copied = 0;
    while (copied < count && record.names[copied].IsBound()) ++copied;
    // The record holds every object, text block and track the scene had: those made since
    // (copies a duplicate made, say) go.
    if (record.snapshot != nullptr) {
        std::set<std::string> kept;
        for (int32_t k = 0; k < copied; ++k) kept.insert(record.names[k].Name());
        GrowArray<SceneMember*> live{10};
        CollectSceneMembers(scene, live);
        // Profiles go last, once no object made since is built from them.
        std::vector<std::string> added, addedProfiles;
        for (int32_t k = live.Count() - 1; k >= 0; --k) {
            if (live[k] == nullptr || kept.count(live[k]->GetName()) != 0) continue;
            (live[k]->GetKind() == kKindProfile ? addedProfiles : added).emplace_back(live[k]->GetName());
        }
        added.insert(added.end(), addedProfiles.begin(), addedProfiles.end());
        for (const std::string& name : added)
            if (SceneMember* member = scene.FindMember(name.c_str()); member != nullptr && kept.count(name) == 0)
                scene.DeleteMember(member);
    }
    // The copied members: each overwrites the live member of its name in place, or comes
    // back when it was deleted. A live member of that name but of another class is not
    // overwritten (the clone then arrives beside it under a unique name).
    int32_t i = 0;
    for (; i < copied; ++i) {
        SceneMember* saved =
            record.snapshot != nullptr ? record.snapshot->FindMember(record.names[i].Name()) : nullptr;
        if (saved == nullptr) continue;
        scene.CloneMember(*saved, kCopyModeRestore);
    }
    // A node that came back before its parent did hangs under the root: it goes back under
    // its parent, with its own transform as it was.
    for (int32_t k = 0; k < copied && size_t(k) < record.parentNames.size(); ++k) {
        auto* node = dynamic_cast<DAGNode*>(scene.FindMember(record.names[k].Name()));
        const std::string& parentName = record.parentNames[size_t(k)];
        if (node == nullptr || parentName.empty()) continue;
        auto* parent = dynamic_cast<DAGNode*>(scene.FindMember(parentName.c_str()));
        if (parent == nullptr || node->GetParent() == parent || parent->GetKind() == kKindRoot) continue;
        const NodeTransform own = node->GetLocalTransform();
        if (node->SetParent(parent->GetNameRef())) node->GetLocalTransform() = own;
    }
    // Every list of the scene stands as it stood when the step was taken (a member that came
    // back was appended, one put back under its parent may have moved, and the styles and
    // materials the copies brought along were appended to theirs): a project writes each list
    // in its order. Members made since stay after the others.
    RestoreListOrder(scene, record.census);
    // The members that were selected, each as it stood (the selection was cleared above).
    for (++i; i < count; ++i) {
        SceneMember* member = scene.FindMember(record.names[i].Name());
        if (member != nullptr) SelectAsRecorded(scene, *member);
    }
    return kChangeScene;
}

int UndoHistory::RestoreSettings(SceneX& scene, UndoRecord& record) {
    UndoHooks::Current().RestoreSceneSettings(scene, record.settings);
    return kChangeSettings;
}

int UndoHistory::RestoreSelection(SceneX& scene, UndoRecord& record) {
    UndoHooks::Current().DeselectAll(scene);
    for (const NameRef& ref : record.names) {
        SceneMember* member = scene.FindMember(ref.Name());
        if (member != nullptr) SelectAsRecorded(scene, *member);
    }
    return kChangeSelection;
}

int UndoHistory::RestoreMembers(SceneX& scene, UndoRecord& record) {
    if (record.snapshot == nullptr) return kChangeNone;
    // Every copy overwrites the live member of its name and class in place; merging
    // never writes into a member of another class.
    const MergeResolver replace = [](SceneMember*, SceneMember*) { return kMergeReplace; };
    scene.MergeScene(*record.snapshot, replace, nullptr, record.copyFlag);
    // The restoring copy keeps a style's bevel where the saved one finds no profile (right
    // for a merge that replaces); undo brings back exactly what was saved.
    for (int32_t i = 0; i < record.snapshot->MemberCount(kKindObjectStyle); ++i) {
        SceneMember* saved = record.snapshot->MemberAt(kKindObjectStyle, i);
        SceneMember* live = saved != nullptr ? scene.FindMember(saved->GetName()) : nullptr;
        if (live != nullptr) scene::TakeUnresolvedReferencesOf(*live, *saved);
    }
    if (record.names.Count() == 0) return kChangeNone;
    SceneMember* first = scene.FindMember(record.names[0].Name());
    return first != nullptr ? first->GetKind() : kChangeNone;
}

int UndoHistory::RestoreRename(SceneX& scene, UndoRecord& record) {
    UndoHooks& hooks = UndoHooks::Current();
    hooks.DeselectAll(scene);
    if (record.names.Count() < 2) return kChangeNone;
    const char* firstName = record.names[0].Name();
    SceneMember* member = scene.FindMember(record.names[1].Name());
    if (member == nullptr) return kChangeNone;
    const int code = member->GetKind();

    // A top-level primitive renames through its track, which renames it too.
    if (IsTopLevelPrimitive(member)) {
        char trackName[SceneMember::kNameSize * 2];
        std::snprintf(trackName, sizeof trackName, "%s%s", member->GetName(), kTrackSuffix);
        SceneMember* track = scene.FindMemberOfKind(kKindAnimTrack, trackName);
        if (track != nullptr && hooks.RenameTrackWithTarget(*track, firstName)) return code;
    }
    // The old name may have been taken since; two members never share a name.
    scene.RenameMember(member, firstName);
    return code;
}

// ---- UndoHistory: settling ---------------------------------------------------------------

namespace {

// Gathers the text a member writes, as a project saves it.
class TextGatherer : public CommandIO {
public:
    TextGatherer() : CommandIO(nullptr, 0) {}
    int WriteLine() override {
        text += LineBuffer();
        return 0;
    }
    int WriteBytes(const void* bytes, int count) override {
        text.append(static_cast<const char*>(bytes), size_t(std::max(count, 0)));
        return 0;
    }
    bool HasInput() override { return false; }
    int BytePosition() override { return 0; }
    int NextToken(char*, int) override { return kCommandEndOfInput; }
    int ReadBytes(void*, int) override { return kCommandEndOfInput; }

    std::string text;
};

std::string WrittenText(SceneMember& member) {
    TextGatherer gatherer;
    member.WriteBlock(gatherer);
    return gatherer.text;
}

std::string ParentNameOf(const SceneMember& member) {
    const auto* node = dynamic_cast<const DAGNode*>(&member);
    const DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
    return parent != nullptr ? parent->GetName() : "";
}

int32_t CopiedCount(const UndoRecord& record) {
    int32_t copied = 0;
    while (copied < record.names.Count() && record.names[copied].IsBound()) ++copied;
    return copied;
}

// Whether two scenes hold the same members, writing the same text.
bool SameMembers(const SceneX& a, const SceneX& b) {
    for (int32_t kind = 0; kind <= kKindTextBlock; ++kind) {
        if (a.MemberCount(kind) != b.MemberCount(kind)) return false;
        for (int32_t i = 0; i < a.MemberCount(kind); ++i) {
            SceneMember* one = a.MemberAt(kind, i);
            SceneMember* other = b.MemberAt(kind, i);
            if (one == nullptr || other == nullptr) {
                if (one != other) return false;
                continue;
            }
            if (std::strcmp(one->GetName(), other->GetName()) != 0 || std::strcmp(one->ClassName(), other->ClassName()) != 0)
                return false;
            if (WrittenText(*one) != WrittenText(*other)) return false;
        }
    }
    return true;
}

// Whether restoring the step would change nothing in the scene: the scene holds the members
// it held when the step was taken, and the members the step copied, copied again now the
// same way into a scene of their own, write the same text as the step's copies (and so does
// whatever each copy brought along) and stand under the same parents.
bool RestoresNothing(const UndoRecord& record, SceneX& live) {
    if (record.type == UndoRecord::kTypeRename)
        return record.names.Count() >= 2 && std::strcmp(record.names[0].Name(), record.names[1].Name()) == 0;
    if (record.type == UndoRecord::kTypeSettings) return UndoHooks::Current().SceneSettings(live) == record.settings;
    if (record.type == UndoRecord::kTypeSelection || record.snapshot == nullptr) return false;
    if (record.census.empty() || Census(live) != record.census) return false;
    const int32_t copied = CopiedCount(record);
    SceneX copies;
    const int32_t mode = record.copyFlag ? kCopyModeSnapshotKeepRefs : kCopyModeSnapshot;
    for (int32_t k = 0; k < copied; ++k) {
        SceneMember* member = live.FindMember(record.names[k].Name());
        if (member == nullptr) return false;
        if (size_t(k) < record.parentNames.size() && ParentNameOf(*member) != record.parentNames[size_t(k)]) return false;
        // An object copied before brought its profile along, as when the step was taken.
        if (member->GetKind() == kKindProfile && copies.FindMember(member->GetName()) != nullptr) continue;
        copies.CloneMember(*member, mode);
    }
    // The copies themselves, also those of members no list holds (the timeline's globals).
    for (int32_t k = 0; k < copied; ++k) {
        SceneMember* before = record.snapshot->FindMember(record.names[k].Name());
        SceneMember* now = copies.FindMember(record.names[k].Name());
        if (before == nullptr || now == nullptr || std::strcmp(before->ClassName(), now->ClassName()) != 0) return false;
        if (WrittenText(*before) != WrittenText(*now)) return false;
    }
    return SameMembers(*record.snapshot, copies);
}

// Whether two steps would restore the same: of one type, naming the same members (and the
// same selection) under the same parents, taken while the scene held the same members, their
// copies writing the same text. Once the newer is undone, the older would restore nothing.
bool RestoresTheSame(const UndoRecord& newer, const UndoRecord& older) {
    if (newer.type != older.type || newer.copyFlag != older.copyFlag) return false;
    if (newer.type == UndoRecord::kTypeSettings) return newer.settings == older.settings;
    if (newer.names.Count() != older.names.Count()) return false;
    for (int32_t k = 0; k < newer.names.Count(); ++k) {
        const NameRef& one = newer.names[k];
        const NameRef& other = older.names[k];
        if (one.IsBound() != other.IsBound()) return false;
        if (one.IsBound() && std::strcmp(one.Name(), other.Name()) != 0) return false;
    }
    if (newer.type == UndoRecord::kTypeSelection || newer.type == UndoRecord::kTypeRename) return true;
    if (newer.snapshot == nullptr || older.snapshot == nullptr) return false;
    if (newer.parentNames != older.parentNames || newer.census != older.census) return false;
    for (int32_t k = 0; k < CopiedCount(newer); ++k) {
        SceneMember* one = newer.snapshot->FindMember(newer.names[k].Name());
        SceneMember* other = older.snapshot->FindMember(older.names[k].Name());
        if (one == nullptr || other == nullptr) {
            if (one != other) return false;
            continue;
        }
        if (std::strcmp(one->ClassName(), other->ClassName()) != 0 || WrittenText(*one) != WrittenText(*other))
            return false;
    }
    return SameMembers(*newer.snapshot, *older.snapshot);
}

}  // namespace

int32_t UndoHistory::SettleUnchanged(SceneX& scene) {
    int32_t dropped = 0;
    while (top > settledTop && top > 0) {
        bool unchanged = false;
        try {
            // A gesture may take its step again before anything changed (a drag's step at a
            // step that moved nothing, then at the release): the older step gives the scene
            // back as the newer does, and one of them is enough.
            const UndoRecord& newest = *records[size_t(top - 1)];
            unchanged = RestoresNothing(newest, scene) ||
                        (top - 1 > settledTop && RestoresTheSame(newest, *records[size_t(top - 2)]));
        } catch (const std::bad_alloc&) {
        } catch (const SystemFailure&) {
        }
        if (!unchanged) break;
        // The step is the newest, and no redo record stands above it (a pushed step cleared
        // them).
        --top;
        ClearRecord(top);
        ++dropped;
    }
    settledTop = top;
    return dropped;
}

// ---- Scene-level entry points -----------------------------------------------------------

void CollectSceneMembers(SceneX& scene, GrowArray<SceneMember*>& out) {
    for (int32_t i = 0; i < scene.ObjectCount(); ++i) out.Append(scene.MemberAt(kKindObject, i));
    for (int32_t i = 0; i < scene.TextBlockCount(); ++i) out.Append(scene.MemberAt(kKindTextBlock, i));
    UndoHooks::Current().CollectTracks(scene, out);
    // What the objects are built from: the outlines of the letters and drawn shapes, and the
    // bevels. An edit that takes objects away or lays a text out again takes or replaces them.
    for (int32_t i = 0; i < scene.MemberCount(kKindProfile); ++i) out.Append(scene.MemberAt(kKindProfile, i));
    out.Append(nullptr);
    for (int32_t i = 0; i < scene.SelectionCount(); ++i) out.Append(scene.GetSelected(i));
}

bool RecordUndoForScene(SceneX& scene, bool push) {
    return RecordScene(scene.GetUndoHistory(), scene, UndoRecord::kTypeScene, push);
}

bool RecordUndoForSceneType1(SceneX& scene, bool push) {
    return RecordScene(scene.GetUndoHistory(), scene, UndoRecord::kTypeSceneAlt, push);
}

bool RecordUndoForMembers(const GrowArray<SceneMember*>& members, bool copyFlag) {
    if (members.Count() == 0 || members[0] == nullptr) return false;
    SceneX* scene = members[0]->GetScene();
    if (scene == nullptr) return false;
    return scene->GetUndoHistory().RecordMembers(members, UndoRecord::kTypeMembers, true, copyFlag);
}

bool RecordUndoForMember(SceneMember& member, bool copyFlag) {
    SceneX* scene = member.GetScene();
    if (scene == nullptr) return false;
    return scene->GetUndoHistory().RecordMember(member, UndoRecord::kTypeMembers, true, copyFlag);
}

bool RecordUndoForCamera(SceneMember& camera) {
    SceneX* scene = camera.GetScene();
    if (scene == nullptr) return false;
    GrowArray<SceneMember*> list(10);
    UndoHooks::Current().CollectTracks(*scene, list);
    list.Append(&camera);
    return RecordUndoForMembers(list, false);
}

bool RecordUndoForSelection(SceneX& scene) {
    return scene.GetUndoHistory().RecordSelection(scene, UndoRecord::kTypeSelection, true);
}

bool RecordUndoForSettings(SceneX& scene) {
    return scene.GetUndoHistory().RecordSettings(scene, UndoRecord::kTypeSettings, true);
}

bool RecordPendingUndoForScene(SceneX& scene) {
    return RecordScene(scene.GetUndoHistory(), scene, UndoRecord::kTypeScene, false);
}

int32_t SettleUndo(SceneX& scene) { return scene.GetUndoHistory().SettleUnchanged(scene); }

void KeepUndoSteps(SceneX& scene) { scene.GetUndoHistory().KeepAll(); }

bool SettlePendingUndo(SceneX& scene, bool changed) {
    UndoHistory& history = scene.GetUndoHistory();
    if (changed) return history.KeepSpare();
    history.ClearRecord(history.Limit());
    return false;
}

// ---- SceneX's undo operations ------------------------------------------------------------

void UndoHistoryDeleter::operator()(UndoHistory* history) const { delete history; }

UndoHistory& SceneX::GetUndoHistory() {
    if (undoHistory == nullptr) undoHistory.reset(new UndoHistory());
    return *undoHistory;
}

bool SceneX::RecordUndoForRename(const char* firstName, const char* secondName) {
    return GetUndoHistory().RecordRename(firstName, secondName, UndoRecord::kTypeRename, true);
}

int SceneX::Undo() { return GetUndoHistory().Undo(*this); }


int SceneX::Redo() { return GetUndoHistory().Redo(*this); }

void SceneX::GetUndoState(int32_t& outUndoCount, int32_t& outRedoCount) const {
    outUndoCount = undoHistory != nullptr ? undoHistory->Top() : 0;
    outRedoCount = undoHistory != nullptr ? undoHistory->RedoCount() : 0;
}

void SceneX::SetUndoLimit(int32_t n) { GetUndoHistory().Resize(n); }

void SceneX::ClearUndoHistory() {
    if (undoHistory != nullptr) undoHistory->ClearAll();
}
