#pragma once

#include "toolkit/qvControl.h"
#include "ui/controls/internal/EditForwarding.h"

#include "foundation/GrowArray.h"
#include "foundation/NameTable.h"

#include <cstdint>
#include <memory>
#include <vector>

class AnimTrack;
class DravMultiTrackControl;
class DravTrackManager;
class DravTrackSegmentControl;
class SceneMember;

/// One row of the timeline: the strip that shows one `AnimTrack` as a sequence of segment
/// controls, one per pose or transition, on the time axis of the multi-track control that
/// owns the rows. The i-th segment control shows the i-th segment of the track; whenever the
/// row reorders, inserts or removes controls it does the same to the track's segment list.
/// The track is borrowed (null for an empty row); the segment controls are owned.
class DravTrackControl : public controls::detail::ForwardsEditCommands<qvControl> {
public:
    DravTrackControl(const qvRect& frame, qvWindow* parent, const char* name, AnimTrack* track);
    ~DravTrackControl() override;

    const char* GetTypeName() const override { return "DravTrackControl"; }
    bool Draw(qvEvent& event) override;
    bool OnDoubleClick(qvEvent& event) override;
    bool OnMouseDown(qvEvent& event) override;
    bool OnKeyDown(qvEvent& event) override;
    void OnIdle() override;

    AnimTrack* GetTrack() const { return track; }
    /// Lets go of the track (the row then shows nothing).
    void DetachTrack() { track = nullptr; }
    DravTrackManager* Manager() const;

    // ---- Geometry.
    /// The rectangle in row coordinates of a segment covering first .. last. A visible range
    /// or scene range of no frames gives an empty rectangle at the row's left.
    qvRect SegmentRect(int32_t first, int32_t last, int32_t visibleStart, int32_t visibleEnd, int32_t sceneStart,
                       int32_t sceneEnd);
    /// The frame under a row-relative x.
    int32_t FrameAtPixel(int32_t x, int32_t visibleStart, int32_t visibleEnd);
    void LayOutSegments(int32_t visibleStart, int32_t visibleEnd, int32_t sceneStart, int32_t sceneEnd);
    /// `SegmentRect` of a range with the track manager's frame ranges.
    qvRect SegmentRectNow(int32_t first, int32_t last);
    /// The control's frame set from its segment's range again.
    void LayOutSegment(DravTrackSegmentControl& control);

    // ---- Queries (a bad index yields null, -1 or false).
    int32_t GetSegmentCount() const { return int32_t(segments.size()); }
    DravTrackSegmentControl* GetSegment(int32_t index) const;
    DravTrackSegmentControl* GetFirstSegment() const { return GetSegment(0); }
    DravTrackSegmentControl* GetLastSegment() const { return GetSegment(GetSegmentCount() - 1); }
    int32_t IndexOfSegment(const DravTrackSegmentControl* control) const;
    int32_t FirstSelectedIndex() const;
    int32_t LastSelectedIndex() const;
    int32_t SelectedSegmentCount() const;
    int32_t PrimarySelectedIndex() const;
    bool HasSelection() const;
    bool SelectionIsUniform() const;
    /// Whether first .. last is free of segments (see the source for the bounds window and
    /// the flags).
    bool IsRangeFree(int32_t first, int32_t last, int32_t lower, int32_t upper, bool includeSelected,
                     bool insideTransitionAllowed) const;
    /// The objects the track animates at the frame.
    std::vector<SceneMember*> ObjectsAtFrame(double frame) const;
    int32_t IndexOfObjectAtCurrentFrame(const SceneMember* object) const;
    bool TrackNodeInList(const NameRefArray& names) const;
    bool CoversTrackObjects(const NameRefArray& names) const;

    // ---- Selection.
    void SetSelected(bool flag);
    void SelectSegment(DravTrackSegmentControl* control, bool select, bool extend);
    void SetAllSegmentsSelected(bool flag);
    void AppendSelectedSegments(std::vector<DravTrackSegmentControl*>& out) const;

    // ---- Changes through the track manager's drag steps.
    int MoveSegmentTo(int32_t index, int32_t frame);
    int MoveSegmentEndTo(int32_t index, int32_t frame);

    // ---- Structural edits (the track's segment list follows).
    /// A control for each segment of the track (the rows' controls are made here).
    void CreateSegmentControls();
    /// Whether a sync frees the controls the last freeing sync hid (`Keep`: a sync from
    /// inside a model edit, which the edit's caller follows with a sync of its own).
    enum class RetiredControls { Free, Keep };
    /// Brings the controls in step with the track's segment list after the model changed
    /// under them: a segment keeps its control, a new one gets one, and the controls of
    /// segments that went are hidden and kept alive through the next freeing sync (one of
    /// them may be handling the event that made the change).
    void SyncSegmentControls(RetiredControls retiredControls = RetiredControls::Free);
    /// Whether the i-th control shows the i-th segment of the track for every i.
    bool InStepWithTrack() const;
    /// Inserts the control after the index (-1: at the front); the row takes it over.
    void InsertSegmentControl(std::unique_ptr<DravTrackSegmentControl> control, int32_t index);
    void DeleteSegment(int32_t index);
    void DeleteSelectedSegments();
    void DeleteAllSegments();
    void DeleteSegmentsInRange(int32_t first, int32_t last);
    void SortSegments();
    void ReverseSelectedSegments();
    void MoveStrayTransitions();
    void RefreshSegmentNames();
    void RedrawAll();
    /// The objects leave every segment's elements (transitions forget their launch order)
    /// and the track's associated objects.
    void RemoveObjects(const std::vector<SceneMember*>& objects);
    /// The track's second member list (a camera track's cameras).
    void SetCameraList(const std::vector<SceneMember*>& members);
    /// Hands the objects to the track: each gets an element in every segment (a per-segment
    /// track gets none this way), then they become the track's associated objects. With
    /// replace they first leave the segments and go to the end of every element list;
    /// without, each goes after the one before it.
    void SetObjects(const std::vector<SceneMember*>& objects, bool replace);
    /// Makes this row's track a copy of the other row's track whose references to the
    /// sources point at their copies (same positions), with segment controls made afresh;
    /// the copies become the track's objects.
    void CopyTrackFrom(DravTrackControl& other, const NameRefArray& sources, const NameRefArray& copies);
    /// The element of `object` in the segments holding the current frame moves `replacement`.
    void SetElementObjectAtCurrentFrame(const SceneMember* object, SceneMember* replacement);
    /// The element at the index in the segments holding the current frame moves the object.
    void SetElementObjectByIndex(int32_t elementIndex, SceneMember* object);
    /// Gives the object an element in the segments holding the current frame, placed after
    /// its row parent's subtree (`AnimTrackSegment::AddElement`); an object that has its
    /// element there keeps it.
    void AddObjectElement(SceneMember* object, const SceneMember* rowParent);

private:
    void SwapSegments(int32_t i, int32_t l);
    void MoveSegmentEntry(int32_t from, int32_t after);
    DravMultiTrackControl* MultiTrack() const;

    AnimTrack* track = nullptr;
    std::vector<std::unique_ptr<DravTrackSegmentControl>> segments;
    std::vector<std::unique_ptr<DravTrackSegmentControl>> retired;
    std::vector<std::unique_ptr<DravTrackSegmentControl>> retiredSinceFree;  // by keeping syncs
};
