#pragma once

#include "ui/controls/DravLayer.h"

#include "toolkit/controls/qvDragCtl.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindowRef.h"

#include <cstdint>
#include <memory>
#include <vector>

class DAGNode;
class DravLayerList;
class DravObjectManager;
class DravTrackManager;
class SceneX;
class qvPictureButton;
class qvScrollbar;

/// The list's child that carries the rows and takes clicks and drops on the empty area.
class DravLayerHolder : public qvDragCtl {
public:
    DravLayerHolder(const qvRect& frame, qvWindow* parent, int32_t id, DravLayerList* list);

    const char* GetTypeName() const override { return "DravLayerHolder"; }
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnMouseUp(qvEvent&) override { return false; }
    bool OnMouseMove(qvEvent&) override { return false; }
    bool OnDragEnter(qvEvent& event) override;
    bool OnDragOver(qvEvent& event) override;
    bool OnDragLeave(qvEvent& event) override;
    bool OnDrop(qvEvent& event) override;
    bool CanDrag() override { return false; }

private:
    DravLayerList* list;
};

/// The hierarchical list of the object list (mode 1), the timeline strip (mode 2) and the
/// render queue (mode 3): one `DravLayer` per track with the nodes it animates nested under
/// it, or one per queue entry. It selects, expands, renames, reorders, re-parents, groups and
/// ungroups rows and edits the scene through the object and track managers. The owner hears 0
/// (selection or states changed), 1 (rows moved or grouped: put the tracks in row order with
/// `SyncTracksToRows`) and 2 (a row opened or closed).
class DravLayerList : public qvControl {
public:
    enum Mode : int32_t { kObjectList = 1, kTimelineStrip = 2, kRenderQueue = 3 };
    static constexpr int32_t kScrollBarId = 1000000;
    static constexpr int32_t kCreatePrimitiveId = 1000005;
    static constexpr int32_t kCreateTextId = 1000006;
    static constexpr int32_t kImportIllustratorId = 1000008;
    static constexpr int32_t kAddProjectId = 1000010;
    static constexpr int32_t kAddCurrentProjectId = 1000011;
    static constexpr int32_t kDeleteId = 1000012;
    static constexpr int32_t kGroupId = 1000013;
    static constexpr int32_t kUngroupId = 1000014;
    static constexpr int32_t kHolderId = 1000016;
    static constexpr int32_t kToolbarHeight = 22;
    static constexpr int32_t kNotifyChanged = 0;
    static constexpr int32_t kNotifyMoved = 1;
    static constexpr int32_t kNotifyExpanded = 2;
    /// Drop refusals of `CheckDrop`.
    enum DropRefusal : int32_t {
        kDropOk = 0, kDropOnSelected = 1, kDropLocked = 2, kDropPartOfTextBlock = 4, kDropIntoTextGroup = 5,
        kDropIntoLoop = 8, kDropWarpsHere = 9, kDropBetweenWarps = 10, kDropTracksOnlyBesideTracks = 11,
        kDropFragments = 12, kDropObjectsWithFragments = 13,
    };

    DravLayerList(const qvRect& frame, qvWindow* parent, int32_t id, int32_t mode, bool withScrollBar);
    ~DravLayerList() override;

    const char* GetTypeName() const override { return "DravLayerList"; }
    void SetFrame(const qvRect& rect) override;
    bool HandleEvent(qvEvent& event) override;
    bool Draw(qvEvent& event) override;
    bool OnMouseDown(qvEvent&) override { return true; }
    bool OnMouseUp(qvEvent&) override { return true; }
    bool OnMouseMove(qvEvent&) override { return true; }
    void OnEnter(const qvPoint& point) override;
    void OnLeave(const qvPoint& point) override;
    bool OnWheel(float dx, float dy) override;

    /// The managers the list edits through (the application's when not set).
    void SetManagers(DravObjectManager* objects, DravTrackManager* tracks);
    DravObjectManager* ObjectManager() const;
    DravTrackManager* TrackManager() const;
    SceneX* Scene() const;
    int32_t GetMode() const { return mode; }

    // Filling.
    void Clear();
    void AddMemberRows(DAGNode* node, const std::vector<DAGNode*>& nodes, bool trackRow, bool warpTrackRow,
                       bool objectOrWarpTrackRow, bool objectTrackRow, int32_t kind);
    /// Rows for every track of the track manager, in track order.
    void AddTrackRows();
    std::unique_ptr<DravLayer> CreateRow(int32_t kind);
    void AppendRow(std::unique_ptr<DravLayer> row);
    void DeleteRowAt(int32_t index);
    void RefreshRows();
    void LayOutRows();
    void UpdateScrollBar();
    void SetScrollOffset(int32_t rowsDown);
    void CommitRenames();
    void DeselectAllRows();

    // Lookups.
    int32_t RowCount() const { return int32_t(rows.size()); }
    DravLayer* RowAt(int32_t index) const;
    int32_t VisibleRowCount();
    DravLayer* VisibleRowAt(int32_t index);
    int32_t VisibleIndexOf(const DravLayer* row);
    DravLayer* RowAtFlatIndex(int32_t index);
    int32_t FlatIndexOf(const DravLayer* row);
    DravLayer* FindRowOfMember(const DAGNode* node);
    bool HasTopLevelRowFor(const DAGNode* node) const;
    DravLayer* FirstSelectedVisibleRow();
    void CollectAllLayers(std::vector<DravLayer*>& out);
    /// The row holding `row` as a child, or null for a top-level row (or an absent one).
    DravLayer* ParentRowOf(const DravLayer* row);
    qvScrollbar* ScrollBar() const { return scrollBar.get(); }
    DravLayerHolder* Holder() const { return holder.get(); }
    qvWindow* ToolbarControl(int32_t id) const;

    // Drag and drop, grouping.
    void DropSelectedRows(DravLayer* target, bool above, bool into, bool group);
    void CollectSelectedRows(std::vector<DravLayer*>& out, bool intoSelected);
    void AdjustDropTarget(DravLayer*& target, bool& above, bool& into);
    int32_t CheckDrop(const std::vector<DravLayer*>& moving, const DravLayer* target, bool above, bool into);
    void DetachRows(const std::vector<DravLayer*>& moving, std::vector<std::unique_ptr<DravLayer>>& out);
    void InsertRows(std::vector<std::unique_ptr<DravLayer>>& moving, DravLayer* target, bool above, bool into);
    std::string MakeUniqueGroupName() const;
    /// Puts the selected objects of one track under a new GROUP_NULL at the centre of their
    /// bounds (named "<name> Group" when a name is given); the new group, or null.
    DAGNode* GroupSelected(const char* name);
    DAGNode* GroupSelectedRows(const char* name);
    /// Moves the selected rows up one level and deletes GROUP_NULL groups left empty.
    void UngroupSelected(bool recordUndo);
    void UngroupSelectedRows();
    /// Puts the track manager's tracks in the order of the top-level rows.
    void SyncTracksToRows();
    /// Deletes rows whose nodes are gone and that have no children; true when any went.
    bool RemoveEmptyLayers();
    /// While the list rearranges its own rows (grouping, ungrouping, a drop, the clean-up)
    /// it holds rows across calls into the object manager: the manager's refresh then
    /// leaves the rows to the list instead of building them anew.
    bool IsEditingRows() const { return rowEdits > 0; }

    /// Puts the node under the parent in the scene and in every pose of its track, so that
    /// evaluating the track keeps the new hierarchy.
    void ReparentNode(DAGNode* node, DAGNode* newParent);

    /// Asks the timeline, when open, for a new object track from the selected objects (its
    /// "New Object Track"); nothing for Sets or outside the object list.
    void RequestNewObjectTrack();
    /// The object manager's refresh after a row was dropped; the list keeps its rows, which
    /// the drop is still using.
    void RefreshAfterRowDrop();

    /// Notifies the owner (`NotifyParent` with the list's id).
    void NotifyOwner(int32_t value) { NotifyParent(value, qvEvent::kOther); }

    /// A switch (a row's state button, or a view set applied to the rows) is about to change
    /// the states of nodes: one undo step of the scene, with the tracks rebuilt for them,
    /// before the change. The second press of a double click on a row's switch belongs to
    /// the gesture of its first click, whose step holds the state from before both: it takes
    /// no step of its own.
    void RecordSwitchStep(const qvWindow* control);
    /// The row's switch takes the second press of a double click, from that press to its
    /// release (null: none does).
    void SetSecondPress(qvWindow* control) { secondPress.Reset(control); }
    bool InSecondPress(const qvWindow* control) const { return control != nullptr && secondPress.Get() == control; }

    /// Lets a row go: at once, or, while a row of the list handles its own event, hidden
    /// and kept until that event is over (see RowEventScope).
    void DiscardRow(std::unique_ptr<DravLayer> row);

    /// Held by a row while it handles its own event (a press, a release, a key, a button
    /// of its own): what the row tells the list and its owner may rebuild the rows, this one
    /// with them, and the row goes on with its handling on itself, so rows the list lets go
    /// meanwhile are destroyed only once the outermost scope ends. Harmless when the list
    /// itself goes first.
    class RowEventScope {
    public:
        explicit RowEventScope(DravLayerList* list);
        ~RowEventScope();
        RowEventScope(const RowEventScope&) = delete;
        RowEventScope& operator=(const RowEventScope&) = delete;

    private:
        qvWindowRef list;
    };

private:
    void CreateToolbar();
    void PlaceToolbar();
    void HandleRowEvent(qvEvent& event);
    void HandleToolbarEvent(qvEvent& event);
    void HandleHolderEvent(qvEvent& event);
    void ApplyToSelectedRows(DravLayer& source, int32_t part);
    void ApplyAcrossRows(DravLayer& source, int32_t part, int32_t distance);
    void MoveByKey(DravLayer& row, bool up, const qvEvent& key);
    void DeleteSelection(bool silent);
    void HandleDrop(DravLayer& target, bool control);
    int32_t ScrollPosition() const;
    int32_t ListHeight() const;

    /// Counts the list's own row edits under way (see IsEditingRows).
    class RowEdit {
    public:
        explicit RowEdit(DravLayerList& owner) : list(owner) { ++list.rowEdits; }
        ~RowEdit() { --list.rowEdits; }
        RowEdit(const RowEdit&) = delete;
        RowEdit& operator=(const RowEdit&) = delete;

    private:
        DravLayerList& list;
    };

    int32_t mode = kObjectList;
    int32_t rowEdits = 0;
    /// The switch a double click's second press is on (see SetSecondPress).
    qvWindowRef secondPress;
    /// Row events under way (RowEventScope) and the rows let go during them.
    int32_t rowEvents = 0;
    std::vector<std::unique_ptr<DravLayer>> retiredRows;
    bool hasToolbar = false;
    int32_t scrollOffset = 0;
    std::vector<std::unique_ptr<DravLayer>> rows;
    std::unique_ptr<qvScrollbar> scrollBar;
    std::unique_ptr<DravLayerHolder> holder;
    std::vector<std::unique_ptr<qvControl>> toolbar;
    DravObjectManager* objectManager = nullptr;
    DravTrackManager* trackManager = nullptr;
};
