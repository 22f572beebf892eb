// The track manager's timeline half: keeping the rows of the multi-track control in step with
// the scene's tracks, row and segment look-ups, the timeline selection and its mirroring into
// the scene selection, the target track of new objects, and segment dragging.

#include "managers/DravTrackManager.h"
#include "managers/TrackStepMembers.h"

#include "managers/internal/ObjectPanels.h"
#include "managers/internal/SwatchPanels.h"

#include "managers/DravObjectManager.h"
#include "managers/DravPrefs.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"
#include "app/TolbraneApp.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "scene/Camera.h"
#include "scene/DAGNode.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "objects/Object.h"
#include "objects/ObjectP.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <utility>

namespace {

// Ties the timeline's rows and segment controls to the scene's tracks, carries the selection
// between the two, and turns mouse drags into new segment frames. Many look-ups use one index for
// row and track, so both must stay in the same order. Most methods accept that no timeline is open
// and then do nothing or give an empty answer. A drag starts in BeginSegmentDrag, whose zone and
// offset the later steps read. DragSegments first asks the controls how far they can go, then
// applies one merged answer, and EndSegmentDrag releases them and rebuilds the touched tracks.
constexpr uint32_t kFragmentPieceFlag = 64;
constexpr int32_t kAnimationControlsPanel = 3;
constexpr uint32_t kHasFragmentsFlag = 32;

// The timeline's rows and the Object List's both show which tracks and segments are selected.
void RedrawSelectionShown(DravMultiTrackControl& timeline) {
    timeline.RedrawRows();
    managers::detail::RedrawObjectListRows();
}

// A null member or one that is not an Object gives false, because the cast then yields null.
bool IsFragmentPiece(const SceneMember* member) {
    const Object* object = dynamic_cast<const Object*>(member);
    return object != nullptr && object->HasStateFlags(kFragmentPieceFlag);
}

/// The segment controls of every row, rows and segments in order.
template <class Visit>
void ForEachSegmentControl(const DravMultiTrackControl& timeline, Visit visit) {
    // Controls are handed out by reference while the counts are being read, so a visitor must not
    // add or remove controls. EndSegmentDrag copies its list first for that reason.
    for (int32_t i = 0; i < timeline.RowCount(); ++i) {
        DravTrackControl* row = timeline.GetRow(i);
        for (int32_t j = 0; j < row->GetSegmentCount(); ++j) visit(*row, *row->GetSegment(j));
    }
}

/// The first row for which the row query answers a segment index, with both indices.
DravTrackControl* FirstRowWithIndex(const DravMultiTrackControl* timeline, int32_t (DravTrackControl::*query)() const,
                                    int32_t* outRow, int32_t* outSegment) {
    // Both outputs are set to -1 before the search, so a missing timeline or a search without a
    // hit leaves them defined.
    if (outRow != nullptr) *outRow = -1;
    if (outSegment != nullptr) *outSegment = -1;
    for (int32_t i = 0; timeline != nullptr && i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        const int32_t index = (row->*query)();
        if (index < 0) continue;
        if (outRow != nullptr) *outRow = i;
        if (outSegment != nullptr) *outSegment = index;
        return row;
    }
    return nullptr;
}

}  // namespace

// The manager's own object manager goes before the application's. The result can be null, and
// callers test it.
DravObjectManager* DravTrackManager::TimelineObjectManager() const {
    if (objectManager != nullptr) return objectManager;
    TolbraneApp* app = GetApp();
    return app != nullptr ? app->GetObjectManager() : nullptr;
}

// Without globals the visible range reads as 0 to 300 and the setters do nothing, so the layout
// and snapping arithmetic still has a range to work with.
int32_t DravTrackManager::GetVisibleFrameStart() const {
    const AnimGlobals* globals = Globals();
    return globals != nullptr ? globals->GetVisibleFrameStart() : 0;
}

void DravTrackManager::SetVisibleFrameStart(int32_t frame) {
    if (AnimGlobals* globals = Globals()) globals->SetVisibleFrameStart(frame);
}

int32_t DravTrackManager::GetVisibleFrameEnd() const {
    const AnimGlobals* globals = Globals();
    return globals != nullptr ? globals->GetVisibleFrameEnd() : 300;
}

void DravTrackManager::SetVisibleFrameEnd(int32_t frame) {
    if (AnimGlobals* globals = Globals()) globals->SetVisibleFrameEnd(frame);
}

// ---- Row look-ups.

DravTrackControl* DravTrackManager::TrackControlAt(int32_t index) const {
    return timeline != nullptr ? timeline->GetRow(index) : nullptr;
}

// With singleRowShortcut a timeline of one row answers 0 even if nothing in that row is selected.
// Otherwise -1 means no selection or no timeline.
int32_t DravTrackManager::FirstRowWithSelection(bool singleRowShortcut) const {
    if (timeline == nullptr) return -1;
    if (singleRowShortcut && timeline->RowCount() == 1) return 0;
    for (int32_t i = 0; i < timeline->RowCount(); ++i)
        if (timeline->GetRow(i)->HasSelection()) return i;
    return -1;
}

// Searches from the bottom up, so together with FirstRowWithSelection it gives the two ends of the
// selected rows. The rows between need not be selected.
int32_t DravTrackManager::LastRowWithSelection(bool singleRowShortcut) const {
    if (timeline == nullptr) return -1;
    if (singleRowShortcut && timeline->RowCount() == 1) return 0;
    for (int32_t i = timeline->RowCount() - 1; i >= 0; --i)
        if (timeline->GetRow(i)->HasSelection()) return i;
    return -1;
}

DravTrackControl* DravTrackManager::FirstSelectedRow(int32_t* outIndex) const {
    const int32_t index = FirstRowWithSelection(false);
    if (outIndex != nullptr) *outIndex = index;
    return TrackControlAt(index);
}

int32_t DravTrackManager::IndexOfRow(const DravTrackControl* row) const {
    if (timeline == nullptr || row == nullptr) return -1;
    for (int32_t i = timeline->RowCount() - 1; i >= 0; --i)
        if (timeline->GetRow(i) == row) return i;
    return -1;
}

DravTrackControl* DravTrackManager::FindSelectedSegment(int32_t* outRow, int32_t* outSegment) const {
    return FirstRowWithIndex(timeline, &DravTrackControl::FirstSelectedIndex, outRow, outSegment);
}

// The segment index is needed here even if the caller did not ask for it, so it is taken into a
// local and passed on afterwards.
DravTrackSegmentControl* DravTrackManager::FindSelectedSegmentControl(int32_t* outRow, int32_t* outSegment) const {
    int32_t segment = -1;
    DravTrackControl* row = FindSelectedSegment(outRow, &segment);
    if (outSegment != nullptr) *outSegment = segment;
    return row != nullptr ? row->GetSegment(segment) : nullptr;
}

// Primary is a mark apart from being selected. SelectSegmentControl sees to it that a single
// control carries it, and the first row with such a mark is reported.
DravTrackControl* DravTrackManager::FindPrimarySegment(int32_t* outRow, int32_t* outSegment) const {
    return FirstRowWithIndex(timeline, &DravTrackControl::PrimarySelectedIndex, outRow, outSegment);
}

DravTrackSegmentControl* DravTrackManager::CurrentSegmentControl() const {
    int32_t segment = -1;
    DravTrackControl* row = FindPrimarySegment(nullptr, &segment);
    return row != nullptr ? row->GetSegment(segment) : nullptr;
}

DravTrackControl* DravTrackManager::FindTrackControlOfSegment(const DravTrackSegmentControl* control,
                                                              int32_t* outRow) const {
    if (outRow != nullptr) *outRow = -1;
    if (control == nullptr || timeline == nullptr) return nullptr;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (row->IndexOfSegment(control) < 0) continue;
        if (outRow != nullptr) *outRow = i;
        return row;
    }
    return nullptr;
}

// The rows are asked from the top, so if an object belongs to several tracks the first one wins.
DravTrackControl* DravTrackManager::FindTrackControlOfObject(const SceneMember* object, int32_t* outRow) const {
    if (outRow != nullptr) *outRow = -1;
    if (object == nullptr || timeline == nullptr) return nullptr;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (row->GetTrack() == nullptr || !row->GetTrack()->FindAssociatedObject(object, nullptr, -1.0)) continue;
        if (outRow != nullptr) *outRow = i;
        return row;
    }
    return nullptr;
}

// The name is looked up among the tracks and the index found is then used for the row, which holds
// only while rows and tracks are in the same order. With equal names the first track wins.
DravTrackControl* DravTrackManager::FindRowByTrackName(const char* name) const {
    if (timeline == nullptr || name == nullptr) return nullptr;
    for (int32_t i = 0; i < TrackCount(); ++i)
        if (std::strcmp(GetTrack(i)->GetDisplayName(), name) == 0) return TrackControlAt(i);
    return nullptr;
}

// Unlike FindRowByTrackName this asks each row for its own track, so the index is the row's,
// whatever the order of the scene's tracks.
int32_t DravTrackManager::IndexOfRowByTrackName(const char* name) const {
    if (timeline == nullptr || name == nullptr) return -1;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        const AnimTrack* track = timeline->GetRow(i)->GetTrack();
        if (track != nullptr && std::strcmp(track->GetDisplayName(), name) == 0) return i;
    }
    return -1;
}

// Answers only for an object track in the first row with exactly one segment; any other case gives
// null.
DravTrackSegmentControl* DravTrackManager::SoleSegmentOfFirstRow() const {
    DravTrackControl* row = TrackControlAt(0);
    if (row == nullptr || row->GetTrack() == nullptr || row->GetTrack()->GetTrackType() != kObjectTrack) return nullptr;
    return row->GetSegmentCount() == 1 ? row->GetSegment(0) : nullptr;
}

// -1 stands for no value yet, and stays if no control has a segment. Segments at 10 to 19 and 30
// to 49 give 10 and 49, both inclusive.
void DravTrackManager::GetSegmentsExtent(int32_t& outFirst, int32_t& outLast) const {
    outFirst = -1;
    outLast = -1;
    if (timeline == nullptr) return;
    ForEachSegmentControl(*timeline, [&](DravTrackControl&, DravTrackSegmentControl& control) {
        const AnimTrackSegment* segment = control.GetSegment();
        if (segment == nullptr) return;
        if (outFirst < 0 || segment->GetFrameStart() < outFirst) outFirst = segment->GetFrameStart();
        if (outLast < 0 || segment->GetFrameEnd() > outLast) outLast = segment->GetFrameEnd();
    });
}

// Works like GetSegmentsExtent but over the selected controls only. The range is the hull of the
// selection: unselected segments and gaps inside it are covered too.
void DravTrackManager::GetSelectedFrameRange(int32_t& outFirst, int32_t& outLast) const {
    outFirst = -1;
    outLast = -1;
    std::vector<DravTrackSegmentControl*> selected;
    CollectSelectedSegments(selected);
    for (const DravTrackSegmentControl* control : selected) {
        const AnimTrackSegment* segment = control->GetSegment();
        if (segment == nullptr) continue;
        if (outFirst < 0 || segment->GetFrameStart() < outFirst) outFirst = segment->GetFrameStart();
        if (outLast < 0 || segment->GetFrameEnd() > outLast) outLast = segment->GetFrameEnd();
    }
}

void DravTrackManager::CollectSelectedSegments(std::vector<DravTrackSegmentControl*>& out) const {
    // Earlier contents are dropped even if there is no timeline, so the caller gets only the
    // current selection.
    out.clear();
    for (int32_t i = 0; timeline != nullptr && i < timeline->RowCount(); ++i)
        timeline->GetRow(i)->AppendSelectedSegments(out);
}

std::string DravTrackManager::SegmentParentName(const AnimTrackSegment& segment) const {
    return segment.ParentNodeRef().Name();
}

// The result is never below the scene's frame end. Only the last segment of each track is looked
// at, which relies on the segments being in time order: a frame end of 100 and a last segment
// ending at 140 give 140.
int32_t DravTrackManager::GetAnimationEnd() const {
    int32_t end = GetFrameEnd();
    if (timeline == nullptr) return end;
    for (int32_t i = 0; i < timeline->RowCount() && i < TrackCount(); ++i) {
        const AnimTrack* track = GetTrack(i);
        if (track->SegmentCount() > 0) end = std::max(end, track->GetSegment(track->SegmentCount() - 1)->GetFrameEnd());
    }
    return end;
}

DravTrackSegmentControl* DravTrackManager::SegmentControlAt(DravTrackControl* row, int32_t index) const {
    return row != nullptr ? row->GetSegment(index) : nullptr;
}

int32_t DravTrackManager::IndexOfSegmentControl(DravTrackControl* row, const DravTrackSegmentControl* control) const {
    return row != nullptr ? row->IndexOfSegment(control) : -1;
}

int32_t DravTrackManager::FirstSelectedSegment(DravTrackControl* row) const {
    return row != nullptr ? row->FirstSelectedIndex() : -1;
}

int32_t DravTrackManager::LastSelectedSegment(DravTrackControl* row) const {
    return row != nullptr ? row->LastSelectedIndex() : -1;
}

int DravTrackManager::MoveRowSegmentTo(DravTrackControl* row, int32_t index, int32_t frame) {
    if (row == nullptr) return -1;
    row->MoveSegmentTo(index, frame);
    return 0;
}

int DravTrackManager::MoveRowSegmentEndTo(DravTrackControl* row, int32_t index, int32_t frame) {
    if (row == nullptr) return -1;
    row->MoveSegmentEndTo(index, frame);
    return 0;
}

bool DravTrackManager::RemoveObjectsFromRow(const std::vector<SceneMember*>& objects, DravTrackControl* row) {
    if (row == nullptr) return false;
    row->RemoveObjects(objects);
    return true;
}

// A missing row or track reads as 1, the one state in which SelectObjectsOfSelectedRows takes a
// row's objects.
int32_t DravTrackManager::RowLockState(const DravTrackControl* row) const {
    const AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    return track != nullptr ? track->GetLockState() : 1;
}

// ---- Row content.

int DravTrackManager::ShowFirstPoseFrom(DravTrackControl* row, int32_t frame) {
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (track == nullptr || track->GetTrackType() != kObjectTrack) return 0;
    // The search starts from the segment found looking back from frame and then hops over
    // transitions: one at 10 with length 10 leads to frame 20. A transition of length 0 would lead
    // back to its own start, so the guard limits the hops by the number of segments.
    AnimTrackSegment* segment = track->FindSegmentNearFrame(frame, true);
    for (int32_t guard = 0; segment != nullptr && segment->IsTransition() && guard <= track->SegmentCount(); ++guard)
        segment = track->FindSegmentAtFrame(segment->GetFrameStart() + segment->GetLength());
    if (segment != nullptr && !segment->IsTransition())
        track->EvaluateAtFrame(segment->GetFrameStart(), true, false, false, false);
    return 0;
}

int DravTrackManager::ClearRowRange(DravTrackControl* row, int32_t first, int32_t last) {
    if (row == nullptr) return -1;
    // The pose is shown before the range is deleted, while it still exists, so the objects are
    // left standing in a pose of the track.
    ShowFirstPoseFrom(row, first);
    row->DeleteSegmentsInRange(first, last);
    return 0;
}

void DravTrackManager::SelectAllSegments(int32_t rowIndex, bool select) {
    if (timeline == nullptr) return;
    // Each row is cleared first, so nothing selected earlier is left over outside the rows asked
    // for.
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        row->SelectSegment(nullptr, false, false);
        if (select) row->SetSelected(false);
    }
    if (rowIndex == -1) {
        for (int32_t i = 0; i < timeline->RowCount(); ++i) timeline->GetRow(i)->SetAllSegmentsSelected(select);
    } else if (DravTrackControl* row = TrackControlAt(rowIndex)) {
        row->SetAllSegmentsSelected(true);
    }
    timeline->RefreshAllSegmentNames();
    RedrawSelectionShown(*timeline);
}

// With a row given only its segments are deselected, but the tracks of all rows lose their
// selected mark. With null the segments of all rows are cleared as well.
void DravTrackManager::DeselectAllSegments(DravTrackControl* row) {
    if (timeline == nullptr) return;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* each = timeline->GetRow(i);
        if (each->GetTrack() != nullptr) each->GetTrack()->SetSelected(false);
        if (row != nullptr && each != row) continue;
        for (int32_t j = 0; j < each->GetSegmentCount(); ++j) {
            each->GetSegment(j)->SetPrimary(false);
            each->GetSegment(j)->SetSegmentSelected(false);
        }
    }
}

void DravTrackManager::CommitAllNameEditors() {
    if (timeline == nullptr) return;
    ForEachSegmentControl(*timeline, [](DravTrackControl&, DravTrackSegmentControl& c) { c.CommitNameEditor(); });
}

// Orders the objects by row, and within one row by their place in the scene. Objects without a row
// count as -1 and come first, so rows 2, none, 0 become none, 0, 2. Each comparison searches rows
// or scene again, so the cost grows fast with the length of the list.
void DravTrackManager::SortObjectsByTrackOrder(std::vector<SceneMember*>& objects) const {
    const auto rowOf = [&](const SceneMember* member) {
        int32_t index = -1;
        FindTrackControlOfObject(member, &index);
        return index;
    };
    const auto sceneIndex = [&](const SceneMember* member) {
        for (int32_t i = 0; scene != nullptr && i < scene->ObjectCount(); ++i)
            if (scene->GetObject(i) == member) return i;
        return -1;
    };
    const size_t n = objects.size();
    for (size_t i = 1; i < n; ++i)
        for (size_t j = 0; j < i; ++j)
            if (rowOf(objects[i]) < rowOf(objects[j])) std::swap(objects[i], objects[j]);
    // The second pass swaps only objects of the same row, so the order by row made above stays
    // intact.
    for (size_t j = 1; j < n; ++j)
        for (size_t k = 0; k < j; ++k)
            if (rowOf(objects[j]) == rowOf(objects[k]) && sceneIndex(objects[j]) < sceneIndex(objects[k]))
                std::swap(objects[j], objects[k]);
}

void DravTrackManager::ResyncObjectTrack(SceneMember* object, bool regroup) {
    // The element must follow even while no timeline is open: evaluating the track hands the
    // element's mode back to the object, which would undo the change.
    DravTrackControl* row = FindTrackControlOfObject(object, nullptr);
    // If no row holds the object, its track is looked up directly; an object without a track is
    // left alone.
    AnimTrack* track = row != nullptr ? row->GetTrack() : FindTrackOfObject(object);
    if (track != nullptr) track->RegroupTextObject(object, GetCurrentFrame(), regroup);
}

void DravTrackManager::MoveRows(int32_t from, int32_t to, bool placeAfter, bool recordUndo) {
    if (timeline != nullptr) timeline->MoveRow(from, to, placeAfter, recordUndo);
}

// Gathers what a track edit can change: first the tracks, then their target objects, then the
// cameras. The members are only appended, so what the caller's array already holds stays.
void CollectTrackStepMembers(const DravTrackManager& manager, GrowArray<SceneMember*>& members) {
    SceneX* scene = manager.Scene();
    if (scene == nullptr) return;
    std::vector<AnimTrack*> tracks;
    manager.CollectTracks(tracks);
    for (AnimTrack* track : tracks) members.Append(track);
    for (AnimTrack* track : tracks)
        if (Object* node = track->GetTargetObject()) members.Append(node);
    // A camera pose placed or evaluated moves its camera: the step takes it back with the
    // tracks (a new camera track's first pose, say).
    std::vector<SceneMember*> cameras;
    // Several tracks can list the same camera, and the scene's first camera may be among them too,
    // so each is entered once. Null cameras are passed over.
    const auto addCamera = [&](SceneMember* camera) {
        if (camera == nullptr || std::find(cameras.begin(), cameras.end(), camera) != cameras.end()) return;
        cameras.push_back(camera);
        members.Append(camera);
    };
    addCamera(scene->GetCamera<Camera>(0));
    for (AnimTrack* track : tracks)
        for (SceneMember* camera : track->GetCameraList()) addCamera(camera);
}

// Records a scene step that also covers the tracks' cameras and, if given, one more member. The
// result is false without a scene, else what the undo history answers.
bool RecordUndoForTrackMaking(const DravTrackManager& manager, SceneMember* also) {
    SceneX* scene = manager.Scene();
    if (scene == nullptr) return false;
    GrowArray<SceneMember*> whole{10}, tracked{10}, members{10};
    CollectSceneMembers(*scene, whole);
    CollectTrackStepMembers(manager, tracked);
    int32_t k = 0;
    // The list is split at its first null entry so the extra members land before it. A, B, null, C
    // becomes A, B, the cameras, the extra member, null, C.
    for (; k < whole.Count() && whole[k] != nullptr; ++k) members.Append(whole[k]);
    // Only cameras are taken from the track members; the tracks and their target objects are left
    // out here.
    for (SceneMember* member : tracked)
        if (member->GetKind() == kKindCamera) members.Append(member);
    if (also != nullptr) members.Append(also);
    for (; k < whole.Count(); ++k) members.Append(whole[k]);  // the end of the copies, then the selection
    return scene->GetUndoHistory().RecordMembers(members, UndoRecord::kTypeScene, true, false);
}

void DravTrackManager::RecordUndoForTracks() const {
    if (scene == nullptr) return;
    GrowArray<SceneMember*> members;
    CollectTrackStepMembers(*this, members);
    RecordUndoForMembers(members, false);
}

// ---- Refresh.

void DravTrackManager::RefreshTrackControl(DravTrackControl* row) {
    if (timeline == nullptr) return;
    if (row != nullptr)
        row->RefreshSegmentNames();
    else
        timeline->RefreshAllSegmentNames();
    timeline->RedrawRows();
}

void DravTrackManager::DeleteSelectedSegmentsAsStep() {
    // Without a timeline this finds nothing either, so the whole step needs an open timeline with
    // a selected segment.
    if (FindSelectedSegment(nullptr, nullptr) == nullptr) return;
    // A refused deletion changes nothing, so it leaves the undo list alone.
    if (TrackWithOnlyATransitionSelected() == nullptr) RecordUndoForTracks();
    // The undo step is recorded before this call because it has to hold the tracks as they were.
    // Afterwards the tracks are rebuilt first and the rows second, since the rows are made from
    // the tracks.
    DeleteSelectedSegments(true);
    RebuildTracks();
    if (timeline == nullptr) return;
    timeline->RebuildFromTracks();
    SyncTimelineRange(nullptr);
    timeline->RedrawRows();
}

void DravTrackManager::RebuildTimeline() {
    if (timeline != nullptr) timeline->Rebuild();
}

void DravTrackManager::SyncTimelineRange(DravTrackControl* row) {
    if (timeline == nullptr) return;
    // A single row is laid out even without a scene, while laying out all rows needs one.
    if (row != nullptr) {
        row->LayOutSegments(GetVisibleFrameStart(), GetVisibleFrameEnd(), GetFrameStart(), GetFrameEnd());
        return;
    }
    if (scene == nullptr) return;
    timeline->LayOutRows(GetVisibleFrameStart(), GetVisibleFrameEnd(), GetFrameStart(), GetFrameEnd());
}

void DravTrackManager::RefreshAfterSceneChange(bool destroy) {
    // An open timeline takes care of the rows and is told whether to destroy. Only without one,
    // and only if destroy is set, are the tracks removed by hand below.
    if (timeline != nullptr) {
        timeline->RemoveAllRows(destroy);
        timeline->LayOut(false);
        return;
    }
    if (!destroy || scene == nullptr) return;
    // Going from the last track to the first keeps the lower indices valid while tracks are
    // removed.
    for (int32_t i = TrackCount() - 1; i >= 0; --i) {
        AnimTrack* track = GetTrack(i);
        // The target object is deleted first, because it can only be reached through the track.
        if (SceneMember* node = track->GetTargetObject()) scene->DeleteMember(node);
        // The scene gives up the track and hands it back, so it has to be deleted here. Without
        // that it would leak.
        if (SceneMember* removed = scene->RemoveAnimTrackByName(track->GetName())) delete removed;
    }
}

void DravTrackManager::RefreshAfterSceneChangeKeepSelection(bool destroy) {
    if (scene == nullptr) {
        RefreshAfterSceneChange(destroy);
        return;
    }
    // Name references are kept in place of pointers, since the refresh can delete selected
    // members. A name that no longer leads to a member is skipped when the selection is put back.
    std::vector<NameRef> names;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) names.push_back(scene->GetSelected(i)->GetNameRef());
    // The selection is emptied before the refresh so that it holds no member the refresh deletes.
    scene->ClearSelection(false);
    RefreshAfterSceneChange(destroy);
    for (const NameRef& name : names)
        if (SceneMember* member = static_cast<SceneMember*>(name.Value())) scene->AddToSelection(member, true, false, false);
}

// Remembers segments by track and segment index and objects by name, not by pointer, so the
// snapshot can still be applied when the members have been replaced in between.
void DravTrackManager::SaveSelectionSnapshot() {
    selectionSnapshot.primaryRow = -1;
    selectionSnapshot.primarySegment = -1;
    FindPrimarySegment(&selectionSnapshot.primaryRow, &selectionSnapshot.primarySegment);
    // There is one list per track, even for a track without segments, because
    // RestoreSelectionSnapshot compares the number of lists with the number of tracks.
    selectionSnapshot.segmentFlags.assign(size_t(TrackCount()), {});
    for (int32_t i = 0; i < TrackCount(); ++i) {
        const AnimTrack* track = GetTrack(i);
        for (int32_t j = 0; j < track->SegmentCount(); ++j)
            selectionSnapshot.segmentFlags[size_t(i)].push_back(track->GetSegment(j)->selected ? 1 : 0);
    }
    selectionSnapshot.objects.clear();
    for (int32_t i = 0; scene != nullptr && i < scene->SelectionCount(); ++i) {
        SceneMember* member = scene->GetSelected(i);
        // Pieces of a fragmented object are left out. On restoring, the object they belong to
        // selects its group members again.
        if (!IsFragmentPiece(member)) selectionSnapshot.objects.emplace_back(member->GetName());
    }
}

void DravTrackManager::RestoreSelectionSnapshot(bool refresh3D) {
    // The snapshot is taken out and replaced by an empty one, so each save serves one restore.
    const SelectionSnapshot taken = std::exchange(selectionSnapshot, SelectionSnapshot{});
    // If the number of tracks has changed, the indices no longer fit and the present selection is
    // left untouched.
    if (scene == nullptr || size_t(TrackCount()) != taken.segmentFlags.size()) return;
    ClearRowSelections();
    for (int32_t i = 0; i < TrackCount(); ++i) {
        const std::vector<uint8_t>& flags = taken.segmentFlags[size_t(i)];
        AnimTrack* track = GetTrack(i);
        // A differing number of segments ends the restoring of segments here. Tracks already done
        // keep their flags, and the objects below are still restored.
        if (size_t(track->SegmentCount()) != flags.size()) break;
        DravTrackControl* row = TrackControlAt(i);
        for (int32_t j = 0; j < track->SegmentCount(); ++j) {
            DravTrackSegmentControl* control = row != nullptr ? row->GetSegment(j) : nullptr;
            // Without a control the flag goes straight into the segment. With one it goes through
            // the control, which can also carry the primary mark.
            if (control == nullptr) {
                track->GetSegment(j)->selected = flags[size_t(j)] != 0;
                continue;
            }
            control->SetSegmentSelected(flags[size_t(j)] != 0);
            if (i == taken.primaryRow && j == taken.primarySegment) control->SetPrimary(true);
        }
    }
    scene->ClearSelection(false);
    DravObjectManager* objects = TimelineObjectManager();
    for (const std::string& name : taken.objects) {
        SceneMember* member = scene->FindMember(name.c_str());
        // Objects that are gone or renamed are skipped; the others are still selected.
        if (member == nullptr) continue;
        scene->AddToSelection(member, true, false, false);
        const Object* object = dynamic_cast<const Object*>(member);
        if (objects != nullptr && object != nullptr && object->HasStateFlags(kHasFragmentsFlag))
            objects->SelectGroupMembers(dynamic_cast<DAGNode*>(member), false);
    }
    RefreshTrackControl(nullptr);
    for (int32_t panel : {3, 15, 14}) managers::detail::RefreshPanel(panel, 0);
    if (refresh3D) managers::detail::RefreshPanel(1, 1);
}

// The primary marks go as well, so a caller that wants to keep the primary segment must ask for it
// beforehand, as SelectRowsOfSelectedObjects does.
void DravTrackManager::ClearRowSelections() {
    if (timeline == nullptr) return;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (row->GetTrack() != nullptr) row->GetTrack()->SetSelected(false);
        for (int32_t j = 0; j < row->GetSegmentCount(); ++j) {
            row->GetSegment(j)->SetPrimary(false);
            row->GetSegment(j)->SetSegmentSelected(false);
        }
    }
}

// ---- Timeline selection.

DravTrackControl* DravTrackManager::SelectTrackRow(DravTrackControl* row, bool extend, bool selectObjects) {
    if (timeline == nullptr) return nullptr;
    // A name being typed in the object column is taken before the selection moves on.
    timeline->PostNotify(DravMultiTrackControl::kObjectColumnButtonId, -1, qvEvent::kCommand);
    // The present ends of the selection are read before the loop below changes the rows.
    const int32_t c = FirstRowWithSelection(false);
    const int32_t d = LastRowWithSelection(false);
    const int32_t e = IndexOfRow(row);
    // Extending stretches the range from the old selection to the new row. With rows 1 to 2
    // selected, row 4 gives 1 to 4 and row 0 gives 0 to 2. A row inside the old range leaves the
    // range as it was, and without extend only the new row is left.
    const int32_t s = extend && c < e ? std::max(c, 0) : e;
    const int32_t t = extend && e < d ? d : e;
    DravObjectManager* objects = TimelineObjectManager();
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        DravTrackControl* each = timeline->GetRow(i);
        // An unknown or null row has index -1, so no row counts as inside and all of them are
        // deselected.
        const bool inside = i >= s && i <= t && e >= 0;
        each->SetSelected(inside);
        if (!inside || !selectObjects || each->GetTrack() == nullptr || scene == nullptr) continue;
        Object* node = each->GetTrack()->GetTargetObject();
        if (node == nullptr) continue;
        // The first row of the range replaces the scene selection and the following ones add to
        // it, so objects selected earlier do not linger.
        if (!extend || i == s) {
            scene->SelectOnly(node, true);
        } else {
            scene->AddToSelection(node, true, false, false);
        }
        if (objects != nullptr) objects->SelectionChanged(true);
    }
    GoToFrame(GetCurrentFrame(), true, false, true);
    timeline->RefreshAllSegmentNames();
    RedrawSelectionShown(*timeline);
    return row;
}

void DravTrackManager::SelectSegmentControl(DravTrackSegmentControl* control, bool selectRow, bool extend,
                                            bool refreshPanel) {
    if (timeline == nullptr) return;
    DravTrackControl* row = FindTrackControlOfSegment(control, nullptr);
    // The condition amounts to clearing if the control has no row, or if a row is selected without
    // extending. An extending click, or one that leaves the row alone, keeps what is selected.
    if (row == nullptr || !(!selectRow || extend)) ClearRowSelections();
    if (row != nullptr) {
        // The old primary is looked up after the possible clearing. A plain click has wiped it by
        // then, so the new control becomes primary; with extend it is still found and can keep its
        // mark.
        DravTrackSegmentControl* remembered = nullptr;
        ForEachSegmentControl(*timeline, [&](DravTrackControl&, DravTrackSegmentControl& each) {
            if (remembered == nullptr && each.IsPrimary()) remembered = &each;
        });
        row->SelectSegment(control, selectRow, extend);
        if (selectRow) SelectTrackRow(row, extend, false);
        // Selecting may have marked other controls, so all but the new one lose the primary mark
        // before it is handed out below.
        ForEachSegmentControl(*timeline, [&](DravTrackControl&, DravTrackSegmentControl& each) {
            if (&each != control && each.IsPrimary()) each.SetPrimary(false);
        });
        if (remembered == nullptr) {
            // No control was primary before, so the one just selected takes the mark.
            control->SetPrimary(true);
        } else if (remembered->IsSelected()) {
            // While the old primary is still selected it stays primary and the newly added control
            // does not take over.
            control->SetPrimary(false);
            remembered->SetPrimary(true);
        } else {
            // The old primary was deselected by this click. The mark goes to the first selected
            // segment of the clicked row, since the clicked control may itself be deselected now.
            remembered->SetPrimary(false);
            control->SetPrimary(false);
            if (DravTrackSegmentControl* first = row->GetSegment(row->FirstSelectedIndex())) first->SetPrimary(true);
        }
    }
    RedrawSelectionShown(*timeline);
    // Animation Controls shows the page of the segment now selected: a page left from the
    // previous segment would write its values into this one at the next edit.
    if (refreshPanel) managers::detail::RefreshPanel(kAnimationControlsPanel, 0);
}

// ---- Selection mirroring and the target track.

int DravTrackManager::SelectRowsOfSelectedObjects() {
    if (timeline == nullptr || scene == nullptr) return 0;
    // The primary segment is noted before the marks are cleared, so it can be given back below.
    DravTrackSegmentControl* remembered = CurrentSegmentControl();
    ClearRowSelections();
    DravTrackSegmentControl* firstSelected = nullptr;
    bool rememberedFound = false;
    const double frame = GetCurrentFrame();
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
        SceneMember* member = scene->GetSelected(i);
        if (member->GetKind() == kKindGroup) {
            // A group is represented by its first child when its row is looked up; an empty group
            // is skipped.
            const DAGNode* group = dynamic_cast<const DAGNode*>(member);
            member = group != nullptr ? group->GetChild(0) : nullptr;
            if (member == nullptr) continue;
        }
        DravTrackControl* row = FindTrackControlOfObject(member, nullptr);
        if (row == nullptr) continue;
        // The track is marked even if it has no segment at the current frame, in which case no
        // segment gets selected.
        row->GetTrack()->SetSelected(true);
        int32_t index = -1;
        if (row->GetTrack()->FindSegmentAtFrame(frame, &index) == nullptr) continue;
        DravTrackSegmentControl* control = row->GetSegment(index);
        if (control == nullptr) continue;
        control->SetSegmentSelected(true);
        if (firstSelected == nullptr) firstSelected = control;
        if (control == remembered) rememberedFound = true;
    }
    // The former primary keeps its mark if its segment was selected again, else the first selected
    // segment takes it. If nothing was selected, the former one gets it back although it is not
    // selected, so a current segment remains.
    if (rememberedFound)
        remembered->SetPrimary(true);
    else if (firstSelected != nullptr)
        firstSelected->SetPrimary(true);
    else if (remembered != nullptr)
        remembered->SetPrimary(true);
    RefreshTrackControl(nullptr);
    return 0;
}

// Replaces the object selection by the objects that the selected rows hold at the current frame.
// Without an object manager or a scene the old selection stays.
int DravTrackManager::SelectObjectsOfSelectedRows(SceneMember* primary) {
    DravObjectManager* objects = TimelineObjectManager();
    if (objects == nullptr || scene == nullptr) return 0;
    objects->DeselectAll();
    for (int32_t i = timeline != nullptr ? timeline->RowCount() - 1 : -1; i >= 0; --i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (!row->HasSelection()) continue;
        // Rows whose lock state is not 1 contribute no objects.
        if (row->GetTrack()->GetLockState() != 1) continue;
        for (SceneMember* member : row->ObjectsAtFrame(GetCurrentFrame()))
            if (!scene->IsInSelection(member)) scene->AddToSelection(member, true, false, false);
    }
    // The primary object is set only after the rows' objects are in, so that none of the additions
    // comes after it.
    if (primary != nullptr) scene->MakePrimarySelection(primary);
    objects->SelectionChanged(true);
    return 0;
}

int DravTrackManager::DeselectObjectsOfTrack(AnimTrack* track) {
    if (timeline == nullptr || scene == nullptr || track == nullptr) return 0;
    for (int32_t i = timeline->RowCount() - 1; i >= 0; --i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (row->GetTrack() != track) continue;
        // The call toggles, so only members now in the selection are passed to it; others would be
        // selected by it.
        for (SceneMember* member : row->ObjectsAtFrame(GetCurrentFrame()))
            if (scene->IsInSelection(member)) scene->ToggleSelection(member, true);
    }
    return 0;
}

// Only direct children of the track's target object count, so nested parts are passed over and the
// last match in the track's order wins. The result is null if there is no track, no target object
// or no such child.
Object* DravTrackManager::LastElementUnderTrackNode(int32_t trackIndex) const {
    const AnimTrack* track = GetTrack(trackIndex);
    if (track == nullptr) return nullptr;
    const Object* node = track->GetTargetObject();
    Object* last = nullptr;
    for (SceneMember* member : track->CollectAssociatedObjects(GetCurrentFrame(), false)) {
        Object* object = dynamic_cast<Object*>(member);
        if (object != nullptr && node != nullptr && object->GetParent() == node) last = object;
    }
    return last;
}

// Looks for the track that new objects go to. With a timeline the order is the row of the first
// selected object, then, if preferred, the first selected row that is not a camera track, then the
// default group in set mode. outObject receives the object to go by, or null.
DravTrackControl* DravTrackManager::FindTargetTrack(int32_t* outRow, Object** outObject, bool preferSelectedRow,
                                                    bool walkUp) {
    if (outObject != nullptr) *outObject = nullptr;
    if (timeline == nullptr) {
        // Without a timeline the returned row is always null and the answer lies in the outputs.
        // Outside set mode outRow is not written at all, so the caller must give it a value first.
        if (!setMode || scene == nullptr) return nullptr;
        for (int32_t i = 0; i < scene->SelectionCount(); ++i) {
            int32_t number = -1;
            // The first selected group whose set number can be read decides; other selected
            // members are passed over.
            if (scene->GetSelected(i)->GetKind() != kKindGroup ||
                !DravObjectManager::ParseSetNumber(scene->GetSelected(i), number))
                continue;
            if (outRow != nullptr) *outRow = number;
            if (outObject != nullptr) *outObject = dynamic_cast<Object*>(scene->GetSelected(i));
            return nullptr;
        }
        const TolbraneApp* app = GetApp();
        // The default group comes from the preferences, or is 0 if there is no application or no
        // preferences.
        const int32_t group = app != nullptr && app->GetPrefs() != nullptr ? app->GetPrefs()->defaultGroup : 0;
        if (outRow != nullptr) *outRow = group;
        if (outObject != nullptr) *outObject = LastElementUnderTrackNode(group);
        return nullptr;
    }
    if (scene != nullptr && scene->SelectionCount() > 0) {
        SceneMember* first = scene->GetSelected(0);
        int32_t index = -1;
        DravTrackControl* row = FindTrackControlOfObject(first, &index);
        if (row != nullptr && row->GetTrack()->GetTrackType() == kObjectTrack) {
            Object* object = dynamic_cast<Object*>(first);
            DAGNode* node = dynamic_cast<DAGNode*>(first);
            const DAGNode* root = scene->GetRoot();
            // A selected member directly under the root that has children stands for the whole
            // track, so its last element is taken instead of the member itself.
            if (node != nullptr && node->GetParent() == root && node->CountChildren(false) > 0) {
                object = LastElementUnderTrackNode(index);
            } else if (walkUp && node != nullptr) {
                const bool piece = IsFragmentPiece(first);
                // The walk ends at the nearest parent that is a text object or, for a fragment
                // piece, one that has fragments. Without such a parent the selected object itself
                // is the answer.
                for (DAGNode* parent = node->GetParent(); parent != nullptr && parent != root;
                     parent = parent->GetParent()) {
                    Object* candidate = dynamic_cast<Object*>(parent);
                    if (candidate == nullptr) continue;
                    if (IsTextObjectMember(candidate) || (piece && candidate->HasStateFlags(kHasFragmentsFlag))) {
                        object = candidate;
                        break;
                    }
                }
            }
            if (outRow != nullptr) *outRow = index;
            if (outObject != nullptr) *outObject = object;
            return row;
        }
    }
    // A row chosen by its selection names no object, so outObject stays null as set at the start.
    if (preferSelectedRow) {
        for (int32_t i = 0; i < timeline->RowCount(); ++i) {
            DravTrackControl* row = timeline->GetRow(i);
            if (!row->HasSelection() || row->GetTrack() == nullptr || row->GetTrack()->GetTrackType() == kCameraTrack)
                continue;
            if (outRow != nullptr) *outRow = i;
            return row;
        }
    }
    if (setMode) {
        const TolbraneApp* app = GetApp();
        const int32_t group = app != nullptr && app->GetPrefs() != nullptr ? app->GetPrefs()->defaultGroup : 0;
        if (outRow != nullptr) *outRow = group;
        if (outObject != nullptr) *outObject = LastElementUnderTrackNode(group);
        return TrackControlAt(group);
    }
    if (outRow != nullptr) *outRow = -1;
    return nullptr;
}

bool DravTrackManager::ConfirmTrackRemoval(int32_t skipRow, const NameRefArray& names, bool ask) {
    // Without a timeline or in set mode nothing is asked and the removal may go on.
    if (timeline == nullptr || setMode) return true;
    for (int32_t i = 0; i < timeline->RowCount(); ++i) {
        if (i == skipRow) continue;
        DravTrackControl* row = timeline->GetRow(i);
        AnimTrack* track = row->GetTrack();
        if (track == nullptr) continue;
        // An object track counts as removed if the names cover its objects; a track of any kind
        // does if its own target object is in the list.
        const bool empties = (track->GetTrackType() == kObjectTrack && row->CoversTrackObjects(names)) ||
                             row->TrackNodeInList(names);
        // With ask off no question comes up and the result is true.
        if (!empties || !ask) continue;
        const Object* node = track->GetTargetObject();
        char message[512];
        std::snprintf(message, sizeof(message), "\rThis operation will remove the track:\r'%s'\r\rContinue?",
                      node != nullptr ? node->GetName() : track->GetDisplayName());
        // Each affected track is asked about in turn, and the first answer other than Yes stops
        // the whole operation.
        if (ShowAlert(nullptr, message, "Yes", "No", nullptr, 0, kAttentionCaption) != 1) return false;
    }
    return true;
}

// ---- Segment dragging.

int32_t DravTrackManager::SnapFrame(int32_t frame) const {
    // A frame snaps within a fiftieth of the visible range. With 0 to 300 shown that is less than
    // 6 frames, so 100 snaps to 104 but not to 106.
    int32_t window = (GetVisibleFrameEnd() - GetVisibleFrameStart()) / 50;
    int32_t result = frame;
    for (int32_t candidate : snapFrames) {
        const int32_t distance = std::abs(candidate - frame);
        if (distance >= window) continue;
        result = candidate;
        // Narrowing the window to the distance just found leaves only closer candidates, so the
        // nearest wins and, at equal distance, the one listed first.
        window = distance;
        if (distance == 0) break;
    }
    return result;
}

void DravTrackManager::CollectSnapFrames(int32_t frame, bool includeFrame, bool selectedOnly,
                                         DravTrackSegmentControl* exclude) {
    // The list is emptied first, so a missing timeline or a close zoom leaves nothing to snap to.
    snapFrames.clear();
    if (timeline == nullptr) return;
    // Fewer than 50 frames shown: every frame is a pixel or more apart, so nothing snaps.
    if ((GetVisibleFrameEnd() - GetVisibleFrameStart()) / 50 == 0) return;
    if (includeFrame) snapFrames.push_back(frame);
    snapFrames.push_back(GetFrameStart());
    snapFrames.push_back(GetFrameEnd());
    const auto append = [&](int32_t value) {
        // Only a repeat of the frame added last is dropped; the same frame may appear again
        // further apart, which does no harm to SnapFrame.
        if (snapFrames.empty() || snapFrames.back() != value) snapFrames.push_back(value);
    };
    // The ends of the other segments; a segment that moves with the selection, or whose
    // start a selected segment before it moves, gives no frame.
    for (int32_t r = 0; r < timeline->RowCount(); ++r) {
        DravTrackControl& row = *timeline->GetRow(r);
        const int32_t count = row.GetSegmentCount();
        for (int32_t i = 0; i < count; ++i) {
            DravTrackSegmentControl* control = row.GetSegment(i);
            const AnimTrackSegment* segment = control != nullptr ? control->GetSegment() : nullptr;
            if (control == exclude || segment == nullptr) continue;
            const DravTrackSegmentControl* previous = i > 0 ? row.GetSegment(i - 1) : nullptr;
            const bool moving = control->IsSelected() || (previous != nullptr && previous->IsSelected());
            if (!selectedOnly || !moving) append(segment->GetFrameStart());
            // Inner segments give only their start. The last one also gives the frame after its
            // end, which is a boundary like a start: for a last segment ending at 49 that is 50.
            if (i == count - 1 && !(selectedOnly && control->IsSelected())) append(segment->GetFrameEnd() + 1);
        }
    }
}

void DravTrackManager::LayOutRowSegment(DravTrackSegmentControl& control) {
    if (DravTrackControl* row = control.Row()) row->LayOutSegment(control);
}

int DravTrackManager::BeginSegmentDrag(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift,
                                       bool alt) {
    (void)shift;
    segmentDragMode = zone;
    // The pressed x is noted here because the event's x is overwritten right below. DragSegments
    // measures its distance from this value.
    segmentDragOffset = event.position.x;
    DravTrackControl* pressedRow = FindTrackControlOfSegment(control, nullptr);
    event.position.x = DravTrackSegmentControl::kReplayed;
    CommitAllNameEditors();
    // Several rows take part only in zone 3 or, with Alt, in any zone but 0. DragSegments and
    // EndSegmentDrag decide by the same rule from the stored zone, so the three have to agree.
    if (timeline != nullptr && pressedRow != nullptr && (zone == 3 || (zone != 0 && alt))) {
        ForEachSegmentControl(*timeline, [&](DravTrackControl&, DravTrackSegmentControl& each) {
            // Selected controls other than the pressed one drop what an earlier drag left in them
            // before this drag sets them up.
            if (&each != control && each.IsSelected()) each.ResetDragState();
        });
        for (int32_t i = 0; i < timeline->RowCount(); ++i) {
            DravTrackControl* row = timeline->GetRow(i);
            if (row == pressedRow || !row->HasSelection()) continue;
            // Each other row is represented by its first selected control, the same one
            // DragSegments picks later.
            DravTrackSegmentControl* first = row->GetSegment(row->FirstSelectedIndex());
            if (first == nullptr) continue;
            // These controls were not pressed themselves, so the zone and modifier keys are handed
            // to them before they see the event.
            first->zone = zone;
            first->shiftDown = control->shiftDown;
            first->altDown = control->altDown;
            first->OnMouseDown(event);
        }
    }
    control->OnMouseDown(event);
    return 0;
}

int DravTrackManager::DragSegments(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift,
                                   bool alt) {
    (void)zone;
    (void)shift;
    // The value is the distance from the press plus the control's correction: pressed at 200, now
    // at 230 with no correction, it is 30.
    event.value = event.position.x + control->dragCorrection - segmentDragOffset;
    event.position.x = DravTrackSegmentControl::kReplayed;
    // A drag that concerns a single control needs no merging, so it gets the move at once.
    if (segmentDragMode != 3 && !(segmentDragMode != 0 && alt)) {
        event.id = 0;
        control->OnMouseMove(event);
        return 0;
    }
    DravTrackControl* pressedRow = FindTrackControlOfSegment(control, nullptr);
    std::vector<DravTrackSegmentControl*> taking;
    for (int32_t i = 0; timeline != nullptr && i < timeline->RowCount(); ++i) {
        DravTrackControl* row = timeline->GetRow(i);
        if (row == pressedRow) {
            taking.push_back(control);
        } else if (row->HasSelection()) {
            if (DravTrackSegmentControl* first = row->GetSegment(row->FirstSelectedIndex())) taking.push_back(first);
        }
    }
    // If the pressed control is no longer selected, the other rows are released with value 0 and
    // only the pressed control goes on.
    if (!control->IsSelected()) {
        qvEvent release = event;
        release.value = 0;
        for (DravTrackSegmentControl* each : taking)
            if (each != control) each->OnMouseUp(release);
        taking.erase(std::remove_if(taking.begin(), taking.end(), [&](auto* c) { return c != control; }),
                     taking.end());
    }
    // Every row answers how far it can follow; all then move by the most restrictive answer.
    bool answered = false;
    int32_t merged = 0;
    for (DravTrackSegmentControl* each : taking) {
        // The id field carries the question in and the answer out. If it comes back unchanged,
        // that control has no limit to report and is left out of the merging.
        event.id = kAskValue;
        each->OnMouseMove(event);
        const int32_t answer = event.id;
        if (!answered) {
            if (answer == kAskValue) continue;
            merged = answer;
            answered = true;
        } else if (answer == kAskValue) {
            continue;
        } else if (merged >= 0 ? (answer >= 0 && answer < merged) : answer >= merged) {
            merged = answer;
        }
    }
    for (DravTrackSegmentControl* each : taking) {
        // The merged value is set again for each control, since a control can write into the same
        // event. If none answered, it is 0.
        event.id = merged;
        each->OnMouseMove(event);
    }
    // When copies are dragged, one blocked drop blocks all of them, so the copies are dropped
    // together or not at all.
    if (alt && timeline != nullptr) {
        bool blocked = false;
        ForEachSegmentControl(*timeline, [&](DravTrackControl&, DravTrackSegmentControl& each) {
            blocked = blocked || (each.copyDrag && each.dropBlocked);
        });
        if (blocked) {
            ForEachSegmentControl(*timeline, [](DravTrackControl&, DravTrackSegmentControl& each) {
                if (each.copyDrag) each.dropBlocked = true;
            });
            timeline->RedrawRows();
        }
    }
    return 0;
}

int DravTrackManager::EndSegmentDrag(qvEvent& event, DravTrackSegmentControl* control, int32_t zone, bool shift,
                                     bool alt) {
    (void)zone;
    (void)shift;
    event.position.x = DravTrackSegmentControl::kReplayed;
    event.position.y = 0;
    DravTrackControl* pressedRow = FindTrackControlOfSegment(control, nullptr);
    bool moved = false;
    std::vector<DravTrackControl*> touchedRows;
    if (timeline != nullptr && pressedRow != nullptr && (segmentDragMode == 3 || (segmentDragMode != 0 && alt))) {
        // The rows are listed before the first release, because releasing a control can change
        // what is selected.
        std::vector<DravTrackControl*> rowsWithSelection;
        for (int32_t i = 0; i < timeline->RowCount(); ++i) {
            DravTrackControl* row = timeline->GetRow(i);
            if (row != pressedRow && row->FirstSelectedIndex() >= 0) rowsWithSelection.push_back(row);
        }
        for (int32_t i = 0; i < timeline->RowCount(); ++i) {
            DravTrackControl* row = timeline->GetRow(i);
            const bool isPressed = row == pressedRow;
            if (!isPressed && std::find(rowsWithSelection.begin(), rowsWithSelection.end(), row) == rowsWithSelection.end())
                continue;
            // The value tells the controls whether their row is the pressed one: 1 for it, 0 for
            // the others.
            event.value = isPressed ? 1 : 0;
            if (isPressed) {
                row->MoveStrayTransitions();
                for (int32_t j = 0; alt && j < row->GetSegmentCount(); ++j) {
                    DravTrackSegmentControl* each = row->GetSegment(j);
                    AnimTrackSegment* segment = each->GetSegment();
                    if (!each->copyDrag || segment == nullptr) continue;
                    // In a copy drag the segment itself has been moved. Its place now becomes the
                    // drop range and it returns to where it started: one at 10 to 19 dragged to 40
                    // to 49 gets the drop range 40 to 49 and stands at 10 to 19 again.
                    each->dropStart = segment->GetFrameStart();
                    each->dropEnd = segment->GetFrameEnd();
                    segment->SetFrameStart(each->pendingStart);
                    segment->SetLength(each->pendingEnd - each->pendingStart + 1);
                }
            }
            // The releases may add copies to the row: walk the controls as they were.
            std::vector<DravTrackSegmentControl*> controls;
            for (int32_t j = 0; j < row->GetSegmentCount(); ++j) controls.push_back(row->GetSegment(j));
            for (DravTrackSegmentControl* each : controls) {
                // The flag is read before the release, which may reset it.
                moved = moved || each->undoRecorded;
                each->OnMouseUp(event);
            }
            // Moved segments may have passed others, so the row is put in order before its track
            // is rebuilt.
            row->SortSegments();
            touchedRows.push_back(row);
        }
    } else {
        moved = control->undoRecorded;
        event.value = 1;
        control->OnMouseUp(event);
        if (pressedRow != nullptr) touchedRows.push_back(pressedRow);
    }
    // A click without movement recorded no undo step and needs no rebuilding. Otherwise only the
    // rows that took part are rebuilt, followed by one refresh of the frame.
    if (moved) {
        for (DravTrackControl* row : touchedRows) RebuildTracks(row->GetTrack());
        GoToFrame(GetCurrentFrame(), true, false, true);
    }
    return 0;
}

int DravTrackManager::CommitSegmentCopy(DravTrackControl* row, DravTrackSegmentControl* control, bool flag) {
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    AnimTrackSegment* segment = control != nullptr ? control->GetSegment() : nullptr;
    if (track == nullptr || segment == nullptr) return 0;
    // The original goes back to its own frames before the copy is inserted, so that it does not
    // occupy the drop range itself.
    segment->SetFrameStart(control->pendingStart);
    segment->SetLength(control->pendingEnd - control->pendingStart + 1);
    const std::vector<AnimTrackSegment*> before = track->SegmentList();
    const int32_t rowIndex = IndexOfTrack(track);
    // If the insertion is refused, the original stays where it was put back and no control is
    // added.
    if (InsertSegment(rowIndex, segment->IsTransition() ? 1 : 0, control->dropStart, control->dropEnd, segment, flag,
                      false, nullptr) != 0)
        return 0;
    // The new segment gets a control at its place in the row; the others keep theirs.
    const std::vector<AnimTrackSegment*> after = track->SegmentList();
    for (int32_t i = 0; i < int32_t(after.size()); ++i) {
        // New segments are recognised by not being in the list taken before the insertion, so more
        // than one would be handled as well. Going upwards, the controls before each index already
        // match the segments.
        if (std::find(before.begin(), before.end(), after[size_t(i)]) != before.end()) continue;
        auto copy = std::make_unique<DravTrackSegmentControl>(
            row->SegmentRectNow(after[size_t(i)]->GetFrameStart(), after[size_t(i)]->GetFrameEnd()), row, "Segment", 0,
            after[size_t(i)], i, !after[size_t(i)]->IsTransition());
        row->InsertSegmentControl(std::move(copy), i - 1);
    }
    for (int32_t j = 0; j < row->GetSegmentCount(); ++j) {
        DravTrackSegmentControl* each = row->GetSegment(j);
        // InsertSegment changes the selected flags on the segments directly, so controls that
        // disagree are brought in line here.
        if (each->GetSegment() != nullptr && each->IsSelected() != each->GetSegment()->selected)
            each->SetSegmentSelected(each->GetSegment()->selected);
    }
    return 0;
}

namespace {

/// What an Alt handle drag did to a row's selected run.
struct ScaledRun {
    int32_t firstNewStart = 0;
    int32_t lastNewEnd = 0;
    // The last scaled segment's end from before the drag. DragSegmentOut compares it with the next
    // segment's start to tell whether the two touched.
    int32_t lastPendingEnd = 0;
};

/// The selected segments of first .. last scaled in time by u about the fixed frame, from
/// the frames they covered when the drag began; a segment that touched its predecessor then
/// starts right after the predecessor's new end, and none is left without a frame.
ScaledRun ScaleSelectedRun(DravTrackControl& row, int32_t first, int32_t last, int32_t fixed, double u) {
    ScaledRun run;
    int32_t previousNewEnd = 0, previousPendingEnd = 0;
    bool anyBefore = false;
    // The result is cut to a whole frame, so neighbours scaled separately could drift apart by a
    // frame.
    const auto scaled = [&](int32_t frame) { return int32_t(fixed + (frame - fixed) * u); };
    for (int32_t j = first; j <= last; ++j) {
        DravTrackSegmentControl* each = row.GetSegment(j);
        if (!each->IsSelected()) continue;
        int32_t newStart = scaled(each->pendingStart);
        // With factor 1.5 about frame 0, 0 to 9 becomes 0 to 13. The touching segment 10 to 19
        // would start at 15, but is set to 14 and ends at 28, so no gap opens.
        if (anyBefore && previousPendingEnd == each->pendingStart - 1) newStart = previousNewEnd + 1;
        // A strong reduction can put the scaled end before the start; the segment then keeps one
        // frame.
        const int32_t newEnd = std::max(newStart, scaled(each->pendingEnd));
        each->GetSegment()->SetFrameStart(newStart);
        each->GetSegment()->SetLength(newEnd - newStart + 1);
        row.LayOutSegment(*each);
        if (!anyBefore) run.firstNewStart = newStart;
        anyBefore = true;
        previousNewEnd = run.lastNewEnd = newEnd;
        previousPendingEnd = run.lastPendingEnd = each->pendingEnd;
    }
    return run;
}

/// Whether the time marker lies within 5 pixels of the row-relative x.
bool MarkerNear(DravTrackControl& row, int32_t x, double current, int32_t visibleStart, int32_t visibleEnd) {
    return current >= row.FrameAtPixel(x - 5, visibleStart, visibleEnd) &&
           current <= row.FrameAtPixel(x + 5, visibleStart, visibleEnd);
}

}  // namespace

// Moves the start of a segment, or with scale that of the whole selected run. A negative frame
// means the target comes from pixelDelta, otherwise frame is the target itself. If inOutValue is
// kAskValue, the call only answers and changes no segment.
int DravTrackManager::DragSegmentIn(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd,
                                    int32_t previousStart, int32_t previousEnd, bool keepAttached, bool push,
                                    int32_t pixelDelta, int32_t frame, bool snap, bool scale, int32_t& inOutValue) {
    (void)previousStart;
    DravTrackControl* row = FindTrackControlOfSegment(control, nullptr);
    if (row == nullptr || control->GetSegment() == nullptr) return -1;
    AnimTrackSegment* segment = control->GetSegment();
    const int32_t visibleStart = GetVisibleFrameStart(), visibleEnd = GetVisibleFrameEnd();
    const bool pixelDrag = frame < 0;
    const int32_t lowest = clampToRange ? GetFrameStart() : 0;
    if (scale) {
        const int32_t first = row->FirstSelectedIndex(), last = row->LastSelectedIndex();
        if (first < 0) return 0;
        const int32_t S = control->selectionStart, T = control->selectionEnd;
        const double span = double(T - S + 1);
        double u = 1.0;
        if (inOutValue != kAskValue) {
            u = inOutValue / 100000.0;
        } else {
            const qvRect rect = row->SegmentRectNow(S, T);
            int32_t A = row->FrameAtPixel(rect.left + pixelDelta, visibleStart, visibleEnd);
            const DravTrackSegmentControl* before = row->GetSegment(first - 1);
            // The run may push into the segment before it but leaves that one a frame. Without
            // such a segment the lowest allowed frame is the limit.
            A = std::max(A, before != nullptr ? before->GetSegment()->GetFrameStart() + 1 : lowest);
            // Keeps more frames than there are segments in the run: for segments 2 to 4 the start
            // can go no further than the end minus 3, which leaves four frames.
            A = std::min(A, T + first - last - 1);
            u = (T - A + 1) / span;
            // The factor travels as a whole number in hundred-thousandths. A run of 10 to 29 whose
            // start is pulled to 0 covers 30 frames where it had 20, so the factor is 1.5 and the
            // answer 150000.
            inOutValue = int32_t(u * 100000.0);
            return 0;
        }
        const int32_t firstNewStart = ScaleSelectedRun(*row, first, last, T, u).firstNewStart;
        if (DravTrackSegmentControl* before = row->GetSegment(first - 1)) {
            AnimTrackSegment* p = before->GetSegment();
            const bool touched = previousEnd == row->GetSegment(first)->pendingStart - 1;
            // A neighbour that touched the run stays attached and grows or shrinks with it; one
            // that did not is cut only where the run would cover it. If it ended at 9 before a run
            // from 10 and the run now starts at 5, it ends at 4.
            const int32_t end = touched ? firstNewStart - 1 : std::min(previousEnd, firstNewStart - 1);
            p->SetLength(std::max(0, end - p->GetFrameStart() + 1));
            LayOutRowSegment(*before);
        }
        RefreshTrackControl(nullptr);
        return 0;
    }
    if (inOutValue == kAskValue) {
        inOutValue = 0;  // a handle drag of one row has no answer to merge
        return 0;
    }
    // The start as the previous move left it. The neighbour still stands as that move left it too,
    // so this is what tells whether the two touch.
    const int32_t remembered = segment->GetFrameStart();
    // Each move starts from the frames held when the drag began, so rounding does not add up over
    // many moves.
    segment->SetFrameStart(pendingStart);
    segment->SetLength(pendingEnd - pendingStart + 1);
    const qvRect rect = row->SegmentRectNow(pendingStart, pendingEnd);
    int32_t target = pixelDrag ? row->FrameAtPixel(rect.left + pixelDelta, visibleStart, visibleEnd) : frame;
    if (snap) target = SnapFrame(target);
    // Within reach of the time marker its frame replaces the one found by snapping.
    if (pixelDrag && MarkerNear(*row, rect.left + pixelDelta, GetCurrentFrame(), visibleStart, visibleEnd))
        target = int32_t(GetCurrentFrame());
    int32_t E = 0;
    if (pixelDrag) {
        // The start may go one past the end, which leaves a transition with no frame. A pose stops
        // at its last frame and so keeps one: ending at 19, it can start at 19 but not at 20.
        E = std::max(std::min(target, pendingEnd + 1), lowest);
        if (!segment->IsTransition()) E = std::min(E, pendingEnd);
    } else {
        E = std::min(target, pendingEnd);
    }
    const int32_t index = row->IndexOfSegment(control);
    if (DravTrackSegmentControl* previous = row->GetSegment(index - 1)) {
        AnimTrackSegment* p = previous->GetSegment();
        // The neighbour follows if it was attached and should stay so, or if it is pushed and in
        // the way. It then ends right before the new start; a pose keeps at least one frame, a
        // transition may shrink to none.
        if ((keepAttached && p->GetFrameEnd() == remembered - 1) || (push && p->GetFrameEnd() >= E)) {
            E = std::max(E, p->IsTransition() ? p->GetFrameStart() : p->GetFrameStart() + 1);
            p->SetLength(E - p->GetFrameStart());
            LayOutRowSegment(*previous);
        } else {
            // A neighbour that does not give way is a stop: the start can come no nearer than the
            // frame after its end.
            E = std::max(E, p->GetFrameEnd() + 1);
        }
    }
    segment->SetFrameStart(E);
    // The end of the segment stays where it was, only its length changes with the new start.
    segment->SetLength(pendingEnd - E + 1);
    LayOutRowSegment(*control);
    RefreshTrackControl(nullptr);
    return 0;
}

// The counterpart of DragSegmentIn for the end of a segment or of the selected run. The start
// stays fixed and the next segment is the one that follows, is pushed or stops the drag.
int DravTrackManager::DragSegmentOut(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd,
                                     int32_t nextStart, int32_t nextEnd, bool keepAttached, bool push,
                                     int32_t pixelDelta, int32_t frame, bool snap, bool scale, int32_t& inOutValue) {
    (void)nextEnd;
    DravTrackControl* row = FindTrackControlOfSegment(control, nullptr);
    if (row == nullptr || control->GetSegment() == nullptr) return -1;
    AnimTrackSegment* segment = control->GetSegment();
    const int32_t visibleStart = GetVisibleFrameStart(), visibleEnd = GetVisibleFrameEnd();
    const bool pixelDrag = frame < 0;
    if (scale) {
        const int32_t first = row->FirstSelectedIndex(), last = row->LastSelectedIndex();
        if (first < 0) return 0;
        const int32_t S = control->selectionStart, T = control->selectionEnd;
        const double span = double(T - S + 1);
        double u = 1.0;
        if (inOutValue != kAskValue) {
            u = inOutValue / 100000.0;
        } else {
            const qvRect rect = row->SegmentRectNow(S, T);
            // The right edge belongs to the frame after the last one, so one is taken off to get
            // an inclusive end.
            int32_t A = row->FrameAtPixel(rect.right + pixelDelta, visibleStart, visibleEnd) - 1;
            const DravTrackSegmentControl* after = row->GetSegment(last + 1);
            // The segment after the run keeps at least one frame. Without one, the limit is the
            // scene's end if clamping is on, otherwise a number large enough not to matter.
            A = std::min(A, after != nullptr ? after->GetSegment()->GetFrameEnd() - 1
                                             : (clampToRange ? GetFrameEnd() - 1 : 1000000));
            // Leaves one frame for each segment of the run: for segments 2 to 4 the end lies at
            // least two frames after the start.
            A = std::max(A, S + last - first);
            u = (A - S + 1) / span;
            inOutValue = int32_t(u * 100000.0);
            return 0;
        }
        const ScaledRun run = ScaleSelectedRun(*row, first, last, S, u);
        const int32_t lastNewEnd = run.lastNewEnd, lastPendingEnd = run.lastPendingEnd;
        if (DravTrackSegmentControl* after = row->GetSegment(last + 1)) {
            AnimTrackSegment* n = after->GetSegment();
            const int32_t end = n->GetFrameEnd();
            const bool touched = nextStart == lastPendingEnd + 1;
            // A segment that did not touch the run keeps clear of its new end.
            const int32_t start = touched ? lastNewEnd + 1 : std::max(n->GetFrameStart(), lastNewEnd + 1);
            n->SetFrameStart(start);
            // The follower keeps its end and takes up the change in its start; if the run has gone
            // past that end, it is left with length 0.
            n->SetLength(std::max(0, end - start + 1));
            LayOutRowSegment(*after);
        }
        RefreshTrackControl(nullptr);
        return 0;
    }
    if (inOutValue == kAskValue) {
        inOutValue = 0;
        return 0;
    }
    // The end is read before the segment is reset, because the next segment still stands as the
    // last move left it.
    const int32_t rememberedEnd = segment->GetFrameEnd();
    segment->SetFrameStart(pendingStart);
    segment->SetLength(pendingEnd - pendingStart + 1);
    const qvRect rect = row->SegmentRectNow(pendingStart, pendingEnd);
    int32_t target = pixelDrag ? row->FrameAtPixel(rect.right + pixelDelta, visibleStart, visibleEnd) : frame;
    if (snap) target = SnapFrame(target);
    // The target is the boundary after the segment, so its last frame is one less. The lower limit
    // allows a length of 0.
    int32_t t = std::max(pendingStart - 1, target - 1);
    if (clampToRange) t = std::min(t, GetFrameEnd() - 1);
    if (pixelDrag && MarkerNear(*row, rect.right + pixelDelta, GetCurrentFrame(), visibleStart, visibleEnd))
        t = int32_t(GetCurrentFrame()) - 1;
    // A pose keeps at least its first frame, whatever the target or the marker asked for; only a
    // transition may shrink to nothing.
    if (!segment->IsTransition()) t = std::max(t, pendingStart);
    const int32_t index = row->IndexOfSegment(control);
    if (DravTrackSegmentControl* next = row->GetSegment(index + 1)) {
        AnimTrackSegment* n = next->GetSegment();
        if ((keepAttached && n->GetFrameStart() == rememberedEnd + 1) || (push && t >= n->GetFrameStart())) {
            const int32_t end = n->GetFrameEnd();
            // With a next segment at 20 to 29, a pose there limits the end to 28 and keeps frame
            // 29, while a transition may be used up completely with an end at 29.
            t = std::min(t, n->IsTransition() ? end : end - 1);
            n->SetFrameStart(t + 1);
            n->SetLength(end - t);
            LayOutRowSegment(*next);
        } else {
            // A next segment that neither follows nor is pushed stops the drag at the frame before
            // its start.
            t = std::min(t, n->GetFrameStart() - 1);
        }
    }
    segment->SetFrameStart(pendingStart);
    segment->SetLength(std::max(0, t - pendingStart + 1));
    LayOutRowSegment(*control);
    RefreshTrackControl(nullptr);
    return 0;
}

// Moves the selected run as a whole. Asked with kAskValue it answers with the shift in frames and
// moves nothing; called with a shift it applies it to the run and adjusts the neighbours.
int DravTrackManager::DragSegmentBody(DravTrackSegmentControl* control, int32_t pendingStart, int32_t pendingEnd,
                                      DravTrackSegmentControl* first, int32_t firstIndex, DravTrackSegmentControl* last,
                                      int32_t lastIndex, int32_t pixelDelta, bool& previousAdjacent,
                                      int32_t previousStart, int32_t previousEnd, bool& nextAdjacent, int32_t nextStart,
                                      int32_t nextEnd, bool snap, bool alt, int32_t& inOutValue) {
    DravTrackControl* row = FindTrackControlOfSegment(control, nullptr);
    if (row == nullptr || first == nullptr || last == nullptr) return -1;
    const int32_t visibleStart = GetVisibleFrameStart(), visibleEnd = GetVisibleFrameEnd();
    const int32_t length = pendingEnd - pendingStart + 1;
    // The distances from the grabbed segment to the ends of the run. For a run of 10 to 39 grabbed
    // at 20 to 29 both are 10, and they turn limits of the run into limits of the grabbed segment.
    const int32_t o = pendingStart - first->pendingStart;
    const int32_t r = last->pendingEnd - pendingEnd;
    const bool hasPrevious = previousStart >= 0;
    const bool hasNext = nextStart >= 0;
    // Once the run has jumped over a neighbour and the row was sorted, the given indices no longer
    // name the neighbours, so none is used then.
    const bool unchanged = row->IndexOfSegment(first) == firstIndex;
    DravTrackSegmentControl* previous = unchanged ? row->GetSegment(firstIndex - 1) : nullptr;
    DravTrackSegmentControl* next = unchanged ? row->GetSegment(lastIndex + 1) : nullptr;
    const bool previousIsPose = previous != nullptr && previous->IsPose();
    const bool nextIsPose = next != nullptr && next->IsPose();
    // One value is the shift the mouse asks for, the other the shift the neighbours allow. Both
    // stay 0 if the mouse has not moved.
    int32_t u = 0;
    int32_t t = 0;
    const bool answered = inOutValue != kAskValue;
    if (answered) {
        u = inOutValue;
    } else if (pixelDelta < 0) {
        const qvRect rect = row->SegmentRectNow(pendingStart, pendingEnd);
        u = row->FrameAtPixel(rect.left + pixelDelta, visibleStart, visibleEnd);
        if (snap) u = SnapFrame(u);
        // The whole run has to stay at or after the lowest frame, so the grabbed segment keeps its
        // distance from the run's start.
        u = std::max(u, clampToRange ? GetFrameStart() + o : o);
        int32_t c = u;
        if (hasPrevious) {
            // An adjacent neighbour can be squeezed back to its start, with one frame kept for a
            // pose: behind a pose at 0 to 9 the run can start at 1. Otherwise the limit is taken
            // from the neighbour's end.
            if (previousAdjacent && unchanged)
                c = std::max(u, previousStart + o + (previousIsPose ? 1 : 0));
            else
                c = std::max(u, previousEnd + o + (previousIsPose ? 1 : 0));
        }
        if (hasNext) c = std::min(c, nextAdjacent && unchanged ? nextStart - r : nextStart - length - r - 1);
        t = c - pendingStart;
        u = u - pendingStart;
    } else if (pixelDelta > 0) {
        const qvRect rect = row->SegmentRectNow(pendingStart, pendingEnd);
        int32_t v = row->FrameAtPixel(rect.right + pixelDelta, visibleStart, visibleEnd) - 1;
        if (snap) v = SnapFrame(v - length) + length - 1;
        // The run's last frame stays before the scene's end, so the segments after the grabbed one
        // are allowed for.
        if (clampToRange) v = std::min(v, GetFrameEnd() - 1 - r);
        int32_t c = v;
        if (hasNext) {
            if (nextAdjacent && unchanged)
                c = std::min(v, nextIsPose ? nextEnd - 1 - r : nextEnd - r);
            else
                c = std::min(v, nextIsPose ? nextStart - r - 1 : nextStart - r);
        }
        if (hasPrevious)
            c = std::max(c, previousAdjacent && unchanged ? previousEnd + o : length + previousEnd + o + 1);
        t = c - pendingEnd;
        u = v - pendingEnd;
    }
    const int32_t newFirst = first->pendingStart + u;
    const int32_t newLast = last->pendingEnd + u;
    // The full shift is the answer if the run fits there, which lets it jump over a neighbour into
    // free frames. Otherwise the limited shift is taken.
    if (!answered) {
        if (alt) {
            // A copy drag is not held back by other segments. It only marks the run as blocked
            // while the place is taken.
            const bool blocked = !row->IsRangeFree(newFirst, newLast, -1, -1, false, true);
            for (int32_t j = row->IndexOfSegment(first); j >= 0 && j <= row->IndexOfSegment(last); ++j)
                row->GetSegment(j)->dropBlocked = blocked;
        } else if (!hasNext && u > 0) {
            u = t;
        } else if (!hasPrevious && u < 0) {
            u = t;
        } else if (!row->IsRangeFree(newFirst, newLast,
                                     hasPrevious ? (previousAdjacent ? previousStart : previousEnd + 1) : -1,
                                     hasNext ? (nextAdjacent ? nextEnd : nextStart - 1) : -1, false, false)) {
            // A touching neighbour gives way (it is shortened); one that did not touch keeps
            // its frames, so only the gap before it counts as free.
            u = t;
        }
        inOutValue = u;
        return 0;
    }
    // Apply: the run moves by u frames, lengths kept.
    const int32_t runFirst = row->IndexOfSegment(first), runLast = row->IndexOfSegment(last);
    for (int32_t j = runFirst; j >= 0 && j <= runLast; ++j) {
        DravTrackSegmentControl* each = row->GetSegment(j);
        // The frames from the start of the drag are the base, so repeated moves do not add up.
        each->GetSegment()->SetFrameStart(each->pendingStart + u);
        each->GetSegment()->SetLength(each->pendingEnd - each->pendingStart + 1);
        LayOutRowSegment(*each);
    }
    const int32_t movedFirst = first->pendingStart + u, movedLast = last->pendingEnd + u;
    // The run has jumped if it lies wholly beyond a neighbour: past a next segment at 40 to 49
    // once it starts at 50 or later.
    const bool jumped = (hasNext && movedFirst > nextEnd) || (hasPrevious && movedLast < previousStart);
    if (jumped && !alt) {
        // Earlier moves may have shortened the neighbours the run touched. As it no longer presses
        // on them, they get back the frames they had at the start of the drag.
        if (previous != nullptr && previousAdjacent) {
            previous->GetSegment()->SetFrameStart(previousStart);
            previous->GetSegment()->SetLength(previousEnd - previousStart + 1);
            LayOutRowSegment(*previous);
        }
        if (next != nullptr && nextAdjacent) {
            next->GetSegment()->SetFrameStart(nextStart);
            next->GetSegment()->SetLength(nextEnd - nextStart + 1);
            LayOutRowSegment(*next);
        }
        row->SortSegments();
    } else if (!alt) {
        if (previous != nullptr && previousAdjacent) {
            // A touching neighbour stays attached: the one before is cut or stretched to end right
            // before the run.
            previous->GetSegment()->SetLength(std::max(0, movedFirst - previous->GetSegment()->GetFrameStart()));
            LayOutRowSegment(*previous);
        }
        if (next != nullptr && nextAdjacent) {
            // The one after starts right behind the run and keeps its end. With a next segment at
            // 40 to 49 and the run ending at 44, it starts at 45 and has 5 frames.
            next->GetSegment()->SetFrameStart(movedLast + 1);
            next->GetSegment()->SetLength(std::max(0, nextEnd - movedLast));
            LayOutRowSegment(*next);
        }
    }
    RefreshTrackControl(nullptr);
    return 0;
}
