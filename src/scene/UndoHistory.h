#pragma once

#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SceneMember;
class SceneX;

/// One step of the undo history: a private snapshot scene with copies of the members an
/// edit is about to change, and the names that say what to restore. Types: 0 and 1 a
/// whole-scene record, 2 a selection record, 3 a members record, 4 a rename record, 5 a
/// settings record (what the scene holds outside its members, see `UndoHooks::SceneSettings`).
class UndoRecord {
public:
    static constexpr int32_t kTypeScene = 0;
    static constexpr int32_t kTypeSceneAlt = 1;
    static constexpr int32_t kTypeSelection = 2;
    static constexpr int32_t kTypeMembers = 3;
    static constexpr int32_t kTypeRename = 4;
    static constexpr int32_t kTypeSettings = 5;

    /// An empty record: type 3, no snapshot, no names.
    UndoRecord();
    ~UndoRecord();
    UndoRecord(const UndoRecord&) = delete;
    UndoRecord& operator=(const UndoRecord&) = delete;

    /// Releases the names and deletes the snapshot; the type stays.
    void Clear();
    bool IsEmpty() const { return snapshot == nullptr && names.Count() == 0 && settings.empty(); }

    int32_t type = kTypeMembers;
    /// The snapshot's copies were made with copy mode 5 (references kept) rather than 3.
    bool copyFlag = false;
    /// The private scene holding the copies; none for a selection record.
    std::unique_ptr<SceneX> snapshot;
    /// Scene records: the copied members' names, one unbound reference, then the names of
    /// the members that were selected. Selection records: the selected names (interned in
    /// the live scene's table). Members records: the members' names. Rename records: the
    /// name before and the name after.
    NameRefArray names{10};
    /// The parents' names of the copied members, in their order ("" for a member that is
    /// no node or stands alone); the copies themselves stand under the snapshot's root.
    std::vector<std::string> parentNames;
    /// Members records and scene records: the names of every member the scene held when
    /// the step was taken, kind by kind (what tells a step that changed nothing).
    std::vector<std::string> census;
    /// Settings records: the scene's settings as `UndoHooks::SceneSettings` wrote them.
    std::string settings;
};

/// The snapshot undo history of one scene: `Limit()` records for undo and redo plus one
/// spare record in which undo and redo build the inverse of the step they restore.
/// Records below `Top()` can be undone (the newest at Top() - 1); the `RedoCount()`
/// records from Top() on can be redone (the next one at Top()). A pushed record discards
/// every redo record, and the oldest record once the history is full.
///
/// Running out of memory while recording clears the whole history; the edit goes on.
class UndoHistory {
public:
    static constexpr int32_t kDefaultLimit = 30;

    /// An empty history of `kDefaultLimit` records.
    UndoHistory();
    ~UndoHistory();
    UndoHistory(const UndoHistory&) = delete;
    UndoHistory& operator=(const UndoHistory&) = delete;

    /// Discards every record and keeps `n` steps from now on; nothing when n equals the
    /// limit. With n <= 0 the history keeps nothing and ignores every record request.
    void Resize(int32_t n);
    /// Empties every record; top and redo count become 0.
    void ClearAll();
    /// Empties the redo records; redo count becomes 0.
    void ClearRedo();
    /// Empties the record at index 0 to limit (the spare); other indexes are ignored.
    void ClearRecord(int32_t index);
    void SwapRecords(int32_t i, int32_t j);
    /// Fills a record's type and snapshot (the record takes the snapshot over).
    void SetRecord(int32_t index, int32_t type, std::unique_ptr<SceneX> snapshot);
    /// Makes room for a pushed record and answers its index (top), or -1 when the history
    /// keeps nothing. Discards the redo records and, when full, the oldest record.
    int32_t PrepareSlot();

    // Recording. With push the record becomes the newest undo step; without it the spare
    // record receives it (undo and redo build their inverse records that way). Each
    // answers whether it recorded.

    /// A record of type 0, 1 or 3: copies of the members before the first null entry
    /// (copy mode 5 with copyFlag, else 3) and a name for every entry.
    bool RecordMembers(const GrowArray<SceneMember*>& members, int32_t type, bool push, bool copyFlag);
    bool RecordMember(SceneMember& member, int32_t type, bool push, bool copyFlag);
    /// A selection record of the scene's current selection.
    bool RecordSelection(SceneX& scene, int32_t type, bool push);
    /// A rename record: the name before and the name after.
    bool RecordRename(const char* firstName, const char* secondName, int32_t type, bool push);
    /// A settings record of the scene's settings as they are now.
    bool RecordSettings(SceneX& scene, int32_t type, bool push);
    /// The inverse of a members record: the current state, taken from the live scene, of
    /// the members the record holds (the record's own copy where the live scene has no
    /// member of that name).
    bool CopyRecord(const UndoRecord& record, SceneX& live, int32_t type, bool push, bool copyFlag);

    /// Makes the spare record, filled by a request without push, the newest undo step (the
    /// redo records go, as for any pushed record). An edit that may end changing nothing
    /// records into the spare first and keeps it once it did change something, so that a
    /// cancelled edit leaves the undo and redo lists as they were. False when the spare is
    /// empty or the history keeps nothing.
    bool KeepSpare();

    /// Restores the newest undo step into the scene and keeps its inverse for redo.
    /// Answers a change code: -1 when nothing was undone, else what changed (the kind
    /// code of the restored member, 1 for a selection, 12 for a whole scene).
    int Undo(SceneX& scene);
    /// Re-applies the most recently undone step; the change code as `Undo`.
    int Redo(SceneX& scene);

    /// Called once a command has ended: the steps it added that would restore nothing
    /// (every member they hold writes as the live member does, in the same place) leave
    /// the history, newest first, so that Undo never does nothing. A step that would
    /// restore anything stays, and so does every step below it. Answers how many went.
    int32_t SettleUnchanged(SceneX& scene);
    /// Whether steps were added since the last settling.
    bool HasUnsettled() const { return top > settledTop; }
    /// Takes every step there is as settled: the next settling looks only at later ones.
    void KeepAll() { settledTop = top; }
    /// Takes the newest step back into the command under way, as if this command had taken
    /// it (a double click's second press goes on with its first click): the settling at the
    /// command's end looks at it again, and an edit that takes one step per command takes none.
    void ReopenNewest() {
        if (top > 0 && settledTop >= top) settledTop = top - 1;
    }

    int32_t Limit() const { return limit; }
    int32_t Top() const { return top; }
    int32_t RedoCount() const { return redoCount; }
    /// The record at index 0 to limit (the spare), or null.
    const UndoRecord* RecordAt(int32_t index) const;

private:
    enum class Direction { Undo, Redo };

    /// The index a record request writes to (cleared), or -1 when nothing is recorded.
    int32_t TargetSlot(bool push);
    bool FillMembers(int32_t slot, const GrowArray<SceneMember*>& members, int32_t type, bool copyFlag);
    bool FillSelection(int32_t slot, SceneX& scene, int32_t type);
    bool FillRename(int32_t slot, const char* firstName, const char* secondName, int32_t type);
    bool FillCopy(int32_t slot, const UndoRecord& record, SceneX& live, int32_t type, bool copyFlag);
    /// Common tail of every record request: top rises for a pushed record; a failed
    /// record (out of memory) clears the history.
    bool Finish(bool ok, bool push);
    int Restore(SceneX& scene, Direction direction);
    int RestoreScene(SceneX& scene, UndoRecord& record);
    int RestoreSelection(SceneX& scene, UndoRecord& record);
    int RestoreMembers(SceneX& scene, UndoRecord& record);
    int RestoreRename(SceneX& scene, UndoRecord& record);
    int RestoreSettings(SceneX& scene, UndoRecord& record);
    /// Steps the side the record came from down by one (top for undo, redo count for redo).
    void Consume(Direction direction);
    /// Puts the inverse in the restored step's slot and moves it to the other side.
    void FinishRestore(Direction direction);

    std::vector<std::unique_ptr<UndoRecord>> records;
    int32_t limit = -1;
    int32_t top = 0;
    int32_t redoCount = 0;
    /// The steps below this index were settled (or restored by undo or redo).
    int32_t settledTop = 0;
};

/// Fills the list with every object of the scene (list order), every text block, every
/// animation track, one null entry, then every selected member in selection order.
void CollectSceneMembers(SceneX& scene, GrowArray<SceneMember*>& out);

// The entry points the editing code calls before it changes a scene. Each answers whether
// a step was recorded.

/// A whole-scene record (type 0) of the scene's objects, text blocks and tracks.
bool RecordUndoForScene(SceneX& scene, bool push);
/// The same with type 1.
bool RecordUndoForSceneType1(SceneX& scene, bool push);
/// A pushed members record in the history of the first member's scene (nothing for an
/// empty list). Null entries end the copied part of the list.
bool RecordUndoForMembers(const GrowArray<SceneMember*>& members, bool copyFlag);
bool RecordUndoForMember(SceneMember& member, bool copyFlag);
/// A pushed members record taken before a command moves a camera or changes its lens: every
/// animation track, then the camera. A command on the main camera also stores it into the
/// camera track's pose under the time marker, and the scene takes the camera from there again
/// after an undo; the step gives back both.
bool RecordUndoForCamera(SceneMember& camera);
/// A pushed selection record of the scene.
bool RecordUndoForSelection(SceneX& scene);
/// A pushed settings record: the scene's settings outside its members (the background's
/// look, the wind) as they are before an edit changes them. Undo answers change code 16.
bool RecordUndoForSettings(SceneX& scene);
/// A whole-scene record (type 0) kept aside for an edit that may end changing nothing (a
/// dialog the person may cancel): `SettlePendingUndo` then keeps it or drops it.
bool RecordPendingUndoForScene(SceneX& scene);
/// Drops the steps the last command added that would restore nothing (see
/// `UndoHistory::SettleUnchanged`); answers how many went.
int32_t SettleUndo(SceneX& scene);
/// Takes the scene's steps so far as settled (a command begins: what came before it stays).
void KeepUndoSteps(SceneX& scene);
/// The record kept aside becomes the scene's newest undo step when the edit changed the
/// scene, else it goes; answers whether a step was added.
bool SettlePendingUndo(SceneX& scene, bool changed);
