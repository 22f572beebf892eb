/*
 * Draws one row of an animation timeline and keeps a child control for each segment of the row's
 * AnimTrack. The controls in `segments` and the segments in the track are parallel lists: most
 * structural edits change both at the same index, and SyncSegmentControls restores the match after
 * the track has changed on its own. Frames become pixels in SegmentRect, using the visible and
 * scene ranges that the track manager holds. The manager is reached through the parent control, so
 * methods that need it do nothing, or return a neutral value, when the row has no such parent.
 * Mouse input on the strip selects the row or places a pose.
 */
#include "ui/controls/DravTrackControl.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackSegmentControl.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "app/TolbraneApp.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "scene/SceneMember.h"
#include "objects/Object.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvTimeline.h"
#include "toolkit/qvEvent.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

DravTrackControl::DravTrackControl(const qvRect& frame, qvWindow* parent, const char* name, AnimTrack* track)
    : ForwardsEditCommands(frame, parent, name, 0), track(track) {
    SetSuppressClick(true);
    Create();
}

// The child controls are destroyed here, last to first, while this object is still a complete
// DravTrackControl; the base class destructor runs only afterwards.
DravTrackControl::~DravTrackControl() {
    while (!segments.empty()) segments.pop_back();
    retired.clear();
    retiredSinceFree.clear();
}

DravMultiTrackControl* DravTrackControl::MultiTrack() const { return dynamic_cast<DravMultiTrackControl*>(parent); }

// Looked up through the parent on each call, not stored. It is null when the parent is of another
// kind, so callers test the result.
DravTrackManager* DravTrackControl::Manager() const {
    DravMultiTrackControl* owner = MultiTrack();
    return owner != nullptr ? &owner->Manager() : nullptr;
}

// ---- Geometry.

qvRect DravTrackControl::SegmentRect(int32_t first, int32_t last, int32_t visibleStart, int32_t visibleEnd,
                                     int32_t sceneStart, int32_t sceneEnd) {
    qvRect local;
    GetLocalBounds(local);
    const double span = double(visibleEnd) - double(visibleStart);
    const double scene = double(sceneEnd) - double(sceneStart);
    // A one-frame scene or an empty visible range has no time axis: the mapping below would
    // divide by zero, so such a segment gets an empty rectangle.
    if (span <= 0.0 || scene <= 0.0) return qvRect(1, 1, 1, local.bottom - 1);
    // The 2 pixels leave a one-pixel border on each side, which the + 1 in the returned rectangle
    // steps over.
    const double width = double(local.GetWidth()) - 2.0;
    const auto x = [&](int32_t frame) {
        const double product = width * (double(frame) - double(visibleStart));
        // The scene length cancels out, leaving width * (frame - visibleStart) / span. With a
        // width of 200, frames 0 to 100 visible and a scene of 400, frame 25 gives 5000 / 400 * 4
        // = 50. The clamp matters for frames far outside a narrow visible range, whose position
        // might not fit an int32_t.
        const double value = std::trunc(product / scene * (scene / span));
        return int32_t(std::clamp(value, -1.0e6, 1.0e6));
    };
    const int32_t x0 = x(first);
    // `last` is inclusive, so the right edge lies where the next frame starts. At 2 pixels a
    // frame, 10 to 19 covers x 21 to 41 and a segment starting at 20 begins at 41: neighbours
    // share an edge and a one-frame segment still gets its width.
    const int32_t x1 = x(last + 1);
    return qvRect(x0 + 1, 1, x0 + 1 + (x1 - x0), 1 + (local.bottom - 2));
}

// Maps a pixel to the nearest frame, with a 2-pixel margin on each side. For a width of 204 and
// frames 0 to 100 visible, x = 52 gives 25 and x = 53 gives 25.5, rounded to 26. The result is not
// clamped: an x outside the strip gives a frame outside the visible range.
int32_t DravTrackControl::FrameAtPixel(int32_t x, int32_t visibleStart, int32_t visibleEnd) {
    qvRect local;
    GetLocalBounds(local);
    const double usable = double(local.GetWidth()) - 4.0;
    if (usable <= 0.0) return visibleStart;
    return int32_t(std::trunc((x - 2) * double(visibleEnd - visibleStart) / usable + visibleStart + 0.5));
}

// Works from the ranges passed in and so needs no manager, unlike LayOutSegment, which asks the
// manager for the current ones.
void DravTrackControl::LayOutSegments(int32_t visibleStart, int32_t visibleEnd, int32_t sceneStart,
                                      int32_t sceneEnd) {
    for (const auto& control : segments) {
        const AnimTrackSegment* segment = control->GetSegment();
        if (segment == nullptr) continue;
        control->SetFrame(SegmentRect(segment->GetFrameStart(), segment->GetFrameEnd(), visibleStart, visibleEnd,
                                      sceneStart, sceneEnd));
    }
}

qvRect DravTrackControl::SegmentRectNow(int32_t first, int32_t last) {
    DravTrackManager* manager = Manager();
    if (manager == nullptr) return qvRect();
    return SegmentRect(first, last, manager->GetVisibleFrameStart(), manager->GetVisibleFrameEnd(),
                       manager->GetFrameStart(), manager->GetFrameEnd());
}

void DravTrackControl::LayOutSegment(DravTrackSegmentControl& control) {
    const AnimTrackSegment* segment = control.GetSegment();
    if (segment == nullptr) return;
    control.SetFrame(SegmentRectNow(segment->GetFrameStart(), segment->GetFrameEnd()));
}

// ---- Queries.

DravTrackSegmentControl* DravTrackControl::GetSegment(int32_t index) const {
    // A bad index, including the -1 that the searches below return, gives null. MoveSegmentTo and
    // MoveSegmentEndTo use this as their bounds check.
    if (index < 0 || index >= GetSegmentCount()) return nullptr;
    return segments[size_t(index)].get();
}

int32_t DravTrackControl::IndexOfSegment(const DravTrackSegmentControl* control) const {
    for (int32_t i = 0; i < GetSegmentCount(); ++i)
        if (segments[size_t(i)].get() == control) return i;
    return -1;
}

// Indices follow list order, and unselected segments may lie between the first and the last
// selected one.
int32_t DravTrackControl::FirstSelectedIndex() const {
    for (int32_t i = 0; i < GetSegmentCount(); ++i)
        if (segments[size_t(i)]->IsSelected()) return i;
    return -1;
}

int32_t DravTrackControl::LastSelectedIndex() const {
    for (int32_t i = GetSegmentCount() - 1; i >= 0; --i)
        if (segments[size_t(i)]->IsSelected()) return i;
    return -1;
}

int32_t DravTrackControl::SelectedSegmentCount() const {
    return int32_t(std::count_if(segments.begin(), segments.end(), [](const auto& c) { return c->IsSelected(); }));
}

// A primary flag on a segment that is not selected is ignored.
int32_t DravTrackControl::PrimarySelectedIndex() const {
    for (int32_t i = 0; i < GetSegmentCount(); ++i)
        if (segments[size_t(i)]->IsSelected() && segments[size_t(i)]->IsPrimary()) return i;
    return -1;
}

bool DravTrackControl::HasSelection() const {
    return FirstSelectedIndex() >= 0 || (track != nullptr && track->IsSelected());
}

// Compares just the two ends of the selection: true when both are poses or neither is. No
// selection counts as uniform, a single selected segment does not.
bool DravTrackControl::SelectionIsUniform() const {
    const int32_t first = FirstSelectedIndex();
    if (first < 0) return true;
    const int32_t last = LastSelectedIndex();
    if (first == last) return false;
    return GetSegment(first)->IsPose() == GetSegment(last)->IsPose();
}

// Tells whether the inclusive frames first..last can be used. A negative `lower` or `upper` means
// that bound is not given. A range that lies within the given bounds is free at once, without a
// look at the segments.
bool DravTrackControl::IsRangeFree(int32_t first, int32_t last, int32_t lower, int32_t upper, bool includeSelected,
                                   bool insideTransitionAllowed) const {
    const bool hasLower = lower >= 0, hasUpper = upper >= 0;
    if (hasLower && hasUpper && first >= lower && last <= upper) return true;
    if (hasLower && !hasUpper && first >= lower) return true;
    if (!hasLower && hasUpper && last <= upper) return true;
    for (int32_t i = GetSegmentCount() - 1; i >= 0; --i) {
        const DravTrackSegmentControl& control = *segments[size_t(i)];
        const AnimTrackSegment* segment = control.GetSegment();
        if (segment == nullptr) continue;
        // A transition that holds the whole range settles the answer, so segments before it in the
        // list are not looked at. The test comes before the selection test, so a selected
        // transition counts here too.
        if (insideTransitionAllowed && segment->IsTransition() && !control.copyDrag &&
            segment->GetFrameStart() <= first && segment->GetFrameEnd() >= last)
            return true;
        if (!includeSelected && control.IsSelected()) continue;
        // During a copy drag the control counts at its pending frames instead of those its segment
        // still has.
        const int32_t start = control.copyDrag ? control.pendingStart : segment->GetFrameStart();
        const int32_t end = control.copyDrag ? control.pendingEnd : segment->GetFrameEnd();
        // Both ends are inclusive: against a segment at 10 to 20, the range 20 to 25 is taken and
        // 21 to 25 is free.
        if (start <= last && end >= first) return false;
    }
    return true;
}

// Null entries are dropped, so positions in this list, which IndexOfObjectAtCurrentFrame returns,
// can be lower than those in the track's own list.
std::vector<SceneMember*> DravTrackControl::ObjectsAtFrame(double frame) const {
    if (track == nullptr) return {};
    std::vector<SceneMember*> out = track->CollectAssociatedObjects(frame, false);
    out.erase(std::remove(out.begin(), out.end(), nullptr), out.end());
    return out;
}

int32_t DravTrackControl::IndexOfObjectAtCurrentFrame(const SceneMember* object) const {
    DravTrackManager* manager = Manager();
    if (manager == nullptr) return -1;
    const std::vector<SceneMember*> objects = ObjectsAtFrame(manager->GetCurrentFrame());
    const auto it = std::find(objects.begin(), objects.end(), object);
    return it == objects.end() ? -1 : int32_t(it - objects.begin());
}

// A track without a target object is answered first; otherwise an empty name reference would match
// the null target.
bool DravTrackControl::TrackNodeInList(const NameRefArray& names) const {
    const SceneMember* node = track != nullptr ? track->GetTargetObject() : nullptr;
    if (node == nullptr) return false;
    for (int32_t i = 0; i < names.Count(); ++i)
        if (names[i].Value() == node) return true;
    return false;
}

// True when the names account for as many objects as the track has at the current frame. Each
// matching entry is counted, so the names must hold no duplicates.
bool DravTrackControl::CoversTrackObjects(const NameRefArray& names) const {
    DravTrackManager* manager = Manager();
    if (track == nullptr || manager == nullptr) return false;
    const std::vector<SceneMember*> objects = track->CollectAssociatedObjects(manager->GetCurrentFrame(), false);
    const SceneMember* node = track->GetTargetObject();
    int32_t matches = 0;
    bool nodeMatched = false;
    for (int32_t i = 0; i < names.Count(); ++i) {
        const SceneMember* member = static_cast<const SceneMember*>(names[i].Value());
        if (member == nullptr || std::find(objects.begin(), objects.end(), member) == objects.end()) continue;
        ++matches;
        nodeMatched = nodeMatched || member == node;
    }
    // The target object counts as covered even when the names leave it out: with three objects and
    // only the two others named, 2 + 1 matches 3.
    if (!nodeMatched) ++matches;
    return matches == int32_t(objects.size());
}

// ---- Selection.

void DravTrackControl::SetSelected(bool flag) {
    // Deselecting the track also clears its segments; selecting it leaves their state as it was.
    if (track != nullptr) track->SetSelected(flag);
    if (!flag)
        for (const auto& control : segments) control->SetSegmentSelected(false);
}

// Without `extend`, this control alone takes the new state. With it, the selection is treated as
// one run from the first to the last selected index, which is grown or trimmed. A null control
// with `select` false clears the row.
void DravTrackControl::SelectSegment(DravTrackSegmentControl* control, bool select, bool extend) {
    if (control == nullptr && select) return;
    // The run's ends must be read before the loop below clears the flags, because trimming needs
    // the old range.
    int32_t first = FirstSelectedIndex();
    int32_t last = LastSelectedIndex();
    if (!extend || !select)
        for (const auto& c : segments) c->SetSegmentSelected(false);
    if (control == nullptr) return;
    if (!extend) {
        control->SetSegmentSelected(select);
        return;
    }
    int32_t j = std::max(IndexOfSegment(control), 0);
    bool state = select;
    if (first < 0) {
        first = last = j;
    } else if (select) {
        // Fills everything between: with 2 to 5 selected, extending to 7 selects 2 to 7.
        first = std::min(first, j);
        last = std::max(last, j);
    } else if (last > first) {
        // Shift-click on a selected run trims it at that segment.
        if (j != first)
            last = j - 1;
        else
            first = j + 1;
        // The whole run was cleared above, so what is left of it has to be selected again. From 2
        // to 5, deselecting 4 leaves 2 to 3, and deselecting 2 leaves 3 to 5.
        state = true;
    } else {
        first = last = j;
        state = false;
    }
    for (int32_t i = first; i <= last; ++i)
        if (DravTrackSegmentControl* c = GetSegment(i)) c->SetSegmentSelected(state);
}

// Goes through the manager for each segment instead of setting the flags directly, so without a
// manager nothing changes.
void DravTrackControl::SetAllSegmentsSelected(bool flag) {
    DravTrackManager* manager = Manager();
    if (manager == nullptr) return;
    for (const auto& control : segments) manager->SelectSegmentControl(control.get(), flag, flag, true);
}

// Adds to `out` without clearing it, so one list can gather the selection of several rows. The
// pointers stay owned by the row.
void DravTrackControl::AppendSelectedSegments(std::vector<DravTrackSegmentControl*>& out) const {
    for (const auto& control : segments)
        if (control->IsSelected()) out.push_back(control.get());
}

// ---- Moves through the drag steps.

int DravTrackControl::MoveSegmentTo(int32_t index, int32_t frame) {
    // Runs the manager's drag step with the segment's present range as the starting point. The
    // result is -1 for a bad index or a missing manager and otherwise 0, whether or not the
    // segment ended up at `frame`.
    DravTrackSegmentControl* control = GetSegment(index);
    DravTrackManager* manager = Manager();
    if (control == nullptr || manager == nullptr) return -1;
    AnimTrackSegment* segment = control->GetSegment();
    if (segment->GetFrameStart() == frame) return 0;
    int32_t value = 0;
    manager->DragSegmentIn(control, segment->GetFrameStart(), segment->GetFrameEnd(), -1, -1, true, true, 0, frame,
                           false, false, value);
    return 0;
}

int DravTrackControl::MoveSegmentEndTo(int32_t index, int32_t frame) {
    // The counterpart for the end frame, through DragSegmentOut, with the same return values.
    DravTrackSegmentControl* control = GetSegment(index);
    DravTrackManager* manager = Manager();
    if (control == nullptr || manager == nullptr) return -1;
    AnimTrackSegment* segment = control->GetSegment();
    if (segment->GetFrameEnd() == frame) return 0;
    int32_t value = 0;
    manager->DragSegmentOut(control, segment->GetFrameStart(), segment->GetFrameEnd(), -1, -1, true, true, 0, frame,
                            false, false, value);
    return 0;
}

// ---- Structural edits.

void DravTrackControl::CreateSegmentControls() {
    // Destroys all present controls first, so pointers to them are invalid after this call.
    // SyncSegmentControls is the gentler way, keeping the controls whose segments remain.
    segments.clear();
    if (track == nullptr) return;
    for (int32_t i = 0; i < track->SegmentCount(); ++i) {
        AnimTrackSegment* segment = track->GetSegment(i);
        auto control = std::make_unique<DravTrackSegmentControl>(SegmentRectNow(segment->GetFrameStart(),
                                                                                segment->GetFrameEnd()),
                                                                 this, "Segment", 0, segment, i,
                                                                 !segment->IsTransition());
        segments.push_back(std::move(control));
    }
}

// Compares which segments there are and their order, not their frames. A sync after a mere change
// of frames therefore finds the lists in step and lays nothing out.
bool DravTrackControl::InStepWithTrack() const {
    if (track == nullptr) return segments.empty();
    if (GetSegmentCount() != track->SegmentCount()) return false;
    for (int32_t j = 0; j < GetSegmentCount(); ++j)
        if (segments[size_t(j)]->GetSegment() != track->GetSegment(j)) return false;
    return true;
}

// Matches the controls to the track's segments, reusing those whose segment is still there.
// Controls left over are hidden and kept for a while instead of being destroyed, so a call that is
// running inside one of them returns to a live object.
void DravTrackControl::SyncSegmentControls(RetiredControls retiredControls) {
    // Controls a keeping sync hid live through this freeing sync, as if it had hidden them.
    if (retiredControls == RetiredControls::Free) {
        // The assignment destroys the controls retired by the previous freeing sync. One hidden by
        // a keeping sync moves into `retired` at the next freeing sync and is destroyed at the one
        // after. This happens before the test below, so controls are released even when the lists
        // are in step.
        retired = std::move(retiredSinceFree);
        retiredSinceFree.clear();
    }
    if (InStepWithTrack()) return;
    std::vector<std::unique_ptr<DravTrackSegmentControl>> next;
    for (int32_t i = 0; track != nullptr && i < track->SegmentCount(); ++i) {
        AnimTrackSegment* segment = track->GetSegment(i);
        // Only the address is compared, as a leftover control's segment may already be gone. The
        // null test is needed because controls matched earlier in this loop have been moved out,
        // leaving empty entries.
        auto kept = std::find_if(segments.begin(), segments.end(),
                                 [&](const auto& c) { return c != nullptr && c->GetSegment() == segment; });
        if (kept != segments.end()) {
            next.push_back(std::move(*kept));
            continue;
        }
        next.push_back(std::make_unique<DravTrackSegmentControl>(
            SegmentRectNow(segment->GetFrameStart(), segment->GetFrameEnd()), this, "Segment", 0, segment, i,
            !segment->IsTransition()));
    }
    // What is still in `segments` at this point has no segment in the track any more.
    auto& hidden = retiredControls == RetiredControls::Free ? retired : retiredSinceFree;
    for (auto& gone : segments) {
        if (gone == nullptr) continue;
        gone->Hide();
        hidden.push_back(std::move(gone));
    }
    segments = std::move(next);
    // Kept controls are laid out as well, because their segments may have moved since the last
    // layout.
    for (const auto& control : segments) LayOutSegment(*control);
}

// The control goes right after position `index`: -1 puts it first, and an index past the end
// appends it. Only the control list changes, so the track must get the segment at the same place
// for the lists to stay parallel.
void DravTrackControl::InsertSegmentControl(std::unique_ptr<DravTrackSegmentControl> control, int32_t index) {
    const int32_t at = std::clamp(index + 1, 0, GetSegmentCount());
    segments.insert(segments.begin() + at, std::move(control));
}

// Removes the entry from both lists. The control is destroyed at once, not retired as in
// SyncSegmentControls, so no pointer to it may be used afterwards.
void DravTrackControl::DeleteSegment(int32_t index) {
    if (index < 0 || index >= GetSegmentCount()) return;
    if (track != nullptr) track->RemoveSegment(index);
    segments.erase(segments.begin() + index);
}

void DravTrackControl::DeleteSelectedSegments() {
    // Runs backwards so that an erase does not shift the indices still to be visited; the next two
    // methods do the same.
    for (int32_t i = GetSegmentCount() - 1; i >= 0; --i)
        if (segments[size_t(i)]->IsSelected()) DeleteSegment(i);
}

void DravTrackControl::DeleteAllSegments() {
    for (int32_t i = GetSegmentCount() - 1; i >= 0; --i) DeleteSegment(i);
}

void DravTrackControl::DeleteSegmentsInRange(int32_t first, int32_t last) {
    for (int32_t i = GetSegmentCount() - 1; i >= 0; --i) {
        const AnimTrackSegment* s = segments[size_t(i)]->GetSegment();
        const int32_t start = s->GetFrameStart(), end = s->GetFrameEnd();
        // A segment that only partly meets the inclusive range is deleted whole. For 10 to 20,
        // segments at 5 to 10 and 18 to 25 go by the first two tests, one at 5 to 30 by the third,
        // and one at 21 to 30 stays.
        const bool meets = (start >= first && start <= last) || (end >= first && end <= last) ||
                           (start <= first && end >= last);
        if (meets) DeleteSegment(i);
    }
}

// Changes the order in both lists but no frames. The indices are not checked.
void DravTrackControl::SwapSegments(int32_t i, int32_t l) {
    std::swap(segments[size_t(i)], segments[size_t(l)]);
    if (track != nullptr) track->SwapSegments(i, l);
}

void DravTrackControl::SortSegments() {
    const int32_t count = GetSegmentCount();
    for (int32_t i = 0; i + 1 < count; ++i) {
        for (int32_t l = i + 1; l < count; ++l) {
            // Both segments are read anew on each turn, because a swap changes which one stands at
            // i.
            const AnimTrackSegment* a = segments[size_t(i)]->GetSegment();
            const AnimTrackSegment* b = segments[size_t(l)]->GetSegment();
            const bool before = b->GetFrameStart() < a->GetFrameStart();
            const bool same = b->GetFrameStart() == a->GetFrameStart() && b->GetFrameEnd() == a->GetFrameEnd();
            // A segment that starts within `a` moves in front of it although it starts later: with
            // `a` at 10 to 30, one at 15 to 20 goes first. One that starts exactly on the end
            // frame of `a` stays behind it.
            const bool inside = b->GetFrameStart() >= a->GetFrameStart() && b->GetFrameStart() < a->GetFrameEnd();
            if (before || same || inside) SwapSegments(i, l);
        }
    }
}

// Reverses everything from the first to the last selected segment, unselected ones in between
// included, and then places them end to end.
void DravTrackControl::ReverseSelectedSegments() {
    const int32_t first = FirstSelectedIndex(), last = LastSelectedIndex();
    if (first < 0 || track == nullptr) return;
    // Read before the reversal, since afterwards another segment stands at `first`.
    int32_t c = segments[size_t(first)]->GetSegment()->GetFrameStart();
    track->ReverseSegments(first, last);
    std::reverse(segments.begin() + first, segments.begin() + last + 1);
    for (int32_t i = first; i <= last; ++i) {
        AnimTrackSegment* segment = track->GetSegment(i);
        segment->SetFrameStart(c);
        // Gaps inside the run are closed. Segments of length 5 and 10, the first starting at 20,
        // become the longer one at 20 and the shorter one at 30.
        c += segment->GetLength();
    }
    SortSegments();
}

void DravTrackControl::MoveSegmentEntry(int32_t from, int32_t after) {
    // Takes the entry out of both lists and puts it back right after position `after`
    // (counted before the removal).
    std::unique_ptr<DravTrackSegmentControl> control = std::move(segments[size_t(from)]);
    segments.erase(segments.begin() + from);
    std::unique_ptr<AnimTrackSegment> segment = track->TakeSegment(from);
    // When the entry came from at or before `after`, its removal has shifted that position down by
    // one. Moving 0 after 3 inserts at 3, and moving 5 after 2 also inserts at 3.
    const int32_t at = std::clamp(after + 1 - (from <= after ? 1 : 0), 0, GetSegmentCount());
    segments.insert(segments.begin() + at, std::move(control));
    track->InsertSegmentAt(std::move(segment), at);
}

// A selected transition at the very start or end of the row has a pose on one side at most. It is
// moved between the first two poses that are direct neighbours and made to fill the space between
// them; without such a pair it stays where it is.
void DravTrackControl::MoveStrayTransitions() {
    if (track == nullptr || GetSegmentCount() <= 2) return;
    const auto isPoseAt = [&](int32_t i) { return !segments[size_t(i)]->GetSegment()->IsTransition(); };
    DravTrackSegmentControl* firstControl = segments.front().get();
    if (firstControl->IsSelected() && !isPoseAt(0)) {
        for (int32_t j = 1; j + 1 < GetSegmentCount(); ++j) {
            if (!isPoseAt(j) || !isPoseAt(j + 1)) continue;
            MoveSegmentEntry(0, j);  // now between the poses at j - 1 and j
            AnimTrackSegment* moved = segments[size_t(j)]->GetSegment();
            const AnimTrackSegment* previous = segments[size_t(j - 1)]->GetSegment();
            const AnimTrackSegment* next = segments[size_t(j + 1)]->GetSegment();
            // The transition starts on the last frame of the pose before it and ends just before
            // the next pose starts. A pose at 10 with length 5 and a next pose at 20 give a start
            // of 14 and a length of 6, that is frames 14 to 19.
            moved->SetFrameStart(previous->GetFrameStart() + previous->GetLength() - 1);
            moved->SetLength(next->GetFrameStart() - moved->GetFrameStart());
            break;
        }
    }
    if (GetSegmentCount() < 3) return;
    const int32_t lastIndex = GetSegmentCount() - 1;
    DravTrackSegmentControl* lastControl = segments.back().get();
    if (lastControl->IsSelected() && !isPoseAt(lastIndex)) {
        // The search also starts at the front, so the trailing transition takes the earliest pair
        // still open, after the leading one may have filled a pair. The bound keeps the transition
        // itself out of the pairs tested.
        for (int32_t i = 0; i + 1 < lastIndex; ++i) {
            if (!isPoseAt(i) || !isPoseAt(i + 1)) continue;
            MoveSegmentEntry(lastIndex, i);  // now at i + 1, between the poses at i and i + 2
            AnimTrackSegment* moved = segments[size_t(i + 1)]->GetSegment();
            const AnimTrackSegment* previous = segments[size_t(i)]->GetSegment();
            const AnimTrackSegment* next = segments[size_t(i + 2)]->GetSegment();
            moved->SetFrameStart(previous->GetFrameStart() + previous->GetLength() - 1);
            moved->SetLength(next->GetFrameStart() - moved->GetFrameStart());
            break;
        }
    }
}

void DravTrackControl::RefreshSegmentNames() {
    for (const auto& control : segments) {
        const AnimTrackSegment* segment = control->GetSegment();
        if (segment == nullptr) continue;
        char text[AnimTrackSegment::kDescriptionSize] = {};
        // A longer description is cut to fit and is still terminated.
        std::snprintf(text, sizeof(text), "%.255s", segment->GetDescription());
        control->SetDescription(text);
    }
}

void DravTrackControl::RemoveObjects(const std::vector<SceneMember*>& objects) {
    if (track != nullptr) track->RemoveObjects(objects);
}

void DravTrackControl::SetCameraList(const std::vector<SceneMember*>& members) {
    if (track != nullptr) track->SetCameraList(members);
}

void DravTrackControl::SetObjects(const std::vector<SceneMember*>& objects, bool replace) {
    if (track == nullptr) return;
    // Must come before the adding below, or it would take the new elements out again.
    if (replace) RemoveObjects(objects);
    if (track->GetAnimType() != AnimTrack::kPerSegment) {
        for (int32_t s = 0; s < track->SegmentCount(); ++s) {
            AnimTrackSegment* segment = track->GetSegment(s);
            const SceneMember* previous = nullptr;
            for (SceneMember* object : objects) {
                // Without `replace`, each object is passed with the one before it in the list: A
                // with none, B with A, C with B. With `replace`, none gets a predecessor.
                segment->AddElement(object, replace ? nullptr : previous, true, false);
                previous = object;
            }
        }
    }
    track->SetAssociatedObjects(objects);
}

// Makes this track a copy of the other one while keeping its own target node, and redirects
// references from the sources to the copies. A track is not copied onto itself.
void DravTrackControl::CopyTrackFrom(DravTrackControl& other, const NameRefArray& sources,
                                     const NameRefArray& copies) {
    if (track == nullptr || other.track == nullptr || track == other.track) return;
    // The controls go first, because they point at segments that the assignment below replaces.
    segments.clear();
    // Saved here because Assign overwrites it; it is put back right after.
    const NameRef node = track->TargetNodeRef();
    track->Assign(*other.track);
    track->SetTargetNode(node);
    track->RemapReferences(*other.track, sources, copies);
    CreateSegmentControls();  // each control takes the selected and primary flags its segment stores
    std::vector<SceneMember*> members;
    for (int32_t i = 0; i < copies.Count(); ++i)
        if (auto* member = static_cast<SceneMember*>(copies[i].Value())) members.push_back(member);
    SetObjects(members, false);
}

void DravTrackControl::SetElementObjectAtCurrentFrame(const SceneMember* object, SceneMember* replacement) {
    DravTrackManager* manager = Manager();
    if (track == nullptr || manager == nullptr || object == nullptr) return;
    // Only segments in scope at the current frame are changed; those elsewhere keep their object.
    for (AnimTrackSegment* segment : track->SegmentsInScope(manager->GetCurrentFrame()))
        if (AnimElementCache* element = AnimTrackSegment::FindElementCache(segment->GetElementCaches(), object, nullptr))
            element->SetObject(replacement);
}

void DravTrackControl::SetElementObjectByIndex(int32_t elementIndex, SceneMember* object) {
    DravTrackManager* manager = Manager();
    if (track == nullptr || manager == nullptr || elementIndex < 0) return;
    for (AnimTrackSegment* segment : track->SegmentsInScope(manager->GetCurrentFrame())) {
        AnimElementList& elements = segment->GetElementCaches();
        // The index counts within each segment's own element list, so a segment with a shorter
        // list is skipped.
        if (size_t(elementIndex) < elements.size()) elements[size_t(elementIndex)]->SetObject(object);
    }
}

void DravTrackControl::AddObjectElement(SceneMember* object, const SceneMember* rowParent) {
    DravTrackManager* manager = Manager();
    if (track == nullptr || manager == nullptr || object == nullptr) return;
    for (AnimTrackSegment* segment : track->SegmentsInScope(manager->GetCurrentFrame())) {
        const size_t before = segment->GetElementCaches().size();
        segment->AddElement(object, rowParent, true, false);
        // The element count shows whether anything was added; a segment whose list did not grow is
        // not marked as changed.
        if (segment->GetElementCaches().size() != before) segment->SetChanged(true);
    }
}

void DravTrackControl::RedrawAll() {
    // Draw fills the whole strip, so the segments lying on it are redrawn after it.
    Redraw();
    for (const auto& control : segments) control->Redraw();
}

// ---- Drawing and events.

bool DravTrackControl::Draw(qvEvent&) {
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    HDC dc = canvas.Context();
    qvRect r;
    GetLocalBounds(r);
    // Lock state 1 is the normal, editable state, which a row without a track is drawn in as well.
    // State 2 is drawn as disabled and never highlighted.
    const int32_t lockState = track != nullptr ? track->GetLockState() : 1;
    const bool highlighted = lockState != 2 && (FirstSelectedIndex() >= 0 || (track != nullptr && track->IsSelected()));
    FrameBox(dc, r.left, r.top, r.right, r.bottom, RGB(0, 0, 0));
    FillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, highlighted ? RGB(192, 167, 167) : RGB(204, 204, 204));
    PenPath(dc, RGB(100, 100, 100), {{1, r.top}, {r.right - 2, r.top}});
    const COLORREF edge = highlighted ? RGB(128, 128, 128) : RGB(220, 220, 220);
    PenPath(dc, edge, {{r.left + 2, r.bottom - 2}, {r.right - 2, r.bottom - 2}, {r.right - 2, r.top + 1}});

    DravTrackManager* manager = Manager();
    WarpInstance* warp =
        track != nullptr && track->GetTrackType() == DravTrackManager::kWarpTrack ? track->GetWarpInstance() : nullptr;
    if (warp != nullptr && manager != nullptr) {
        const int32_t a = manager->GetVisibleFrameStart(), b = manager->GetVisibleFrameEnd();
        const double frame = warp->warpTargetFrame;
        // No visible span, no axis to place the marker on.
        if (b > a && frame >= a && frame <= b) {
            // Places the warp's target frame in the visible range: with frames 0 to 100 visible
            // and a strip 200 wide, frame 25 lies at x = 50. The marker is a yellow line with a
            // grey one to its right, in the lower half of the strip.
            const int x = int((frame - a) * r.GetWidth() / double(b - a));
            const int half = r.GetHeight() / 2;
            PenPath(dc, RGB(255, 255, 0), {{x - 1, r.bottom - 2}, {x - 1, half - 2}});
            PenPath(dc, RGB(92, 92, 92), {{x, r.bottom - 2}, {x, half - 1}});
        }
    }

    if (lockState == 2) {
        FillBox(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, PresetRef(2));
        // Each line leans right by the strip's height, so the first starts that far left of the
        // edge; otherwise the left corner would stay without hatching.
        for (int x = r.left + 1 - r.GetHeight(); x < r.right; x += 6)
            PenPath(dc, RGB(255, 200, 200), {{x, r.bottom - 1}, {x + r.GetHeight(), r.top + 1}});
        RECT box{r.left, r.top + 3, r.right, r.bottom + 3};
        DrawLabel(dc, "The camera track is disabled because the 'Use Comp Camera' feature is turned on.", box, 0,
                  RGB(0, 0, 0), DT_CENTER | DT_VCENTER | DT_WORDBREAK);
        return false;
    }
    for (const auto& control : segments) {
        const AnimTrackSegment* segment = control->GetSegment();
        if (!control->copyDrag || segment == nullptr || segment->GetLength() == 0) continue;
        // A copy drag leaves the dragged segment where it was: show it there too.
        const bool blocked = control->dropBlocked;
        // Cleared for this one drawing and put back right after, so the control's own flag is
        // unchanged by painting.
        control->dropBlocked = false;
        control->DrawSegment(dc, SegmentRectNow(control->pendingStart, control->pendingEnd),
                             track != nullptr ? track->GetTrackType() : 0);
        control->dropBlocked = blocked;
    }
    return false;
}

bool DravTrackControl::OnMouseDown(qvEvent& event) {
    DravTrackManager* manager = Manager();
    if (manager == nullptr || track == nullptr) return false;
    // Any lock state other than 1 refuses the click with a beep before a selection is touched.
    if (track->GetLockState() != 1) {
        GetUIServices().Beep();
        return false;
    }
    DravObjectManager* objects = manager->TimelineObjectManager();
    // True when this row is the only one with a selection. A plain click on it then leaves the
    // selected objects alone instead of clearing everything first.
    const bool onlySelected =
        track->IsSelected() && manager->FirstRowWithSelection(false) == manager->LastRowWithSelection(false);
    if (!event.shift && !onlySelected) {
        if (objects != nullptr) objects->DeselectAll();
        manager->SelectTrackRow(nullptr, false, false);
    }
    manager->SelectTrackRow(this, event.shift, false);
    // A click on the strip selects the row itself, so segment selections are dropped.
    manager->SelectAllSegments(-1, false);
    // Has to follow SelectTrackRow, since it works from the rows selected by then.
    if (event.alt) manager->SelectObjectsOfSelectedRows(nullptr);
    if (objects != nullptr) objects->SelectionChanged(false);
    manager->RefreshTrackControl(nullptr);
    return false;
}

bool DravTrackControl::OnDoubleClick(qvEvent& event) {
    DravMultiTrackControl* owner = MultiTrack();
    if (track == nullptr || track->GetLockState() != 1 || owner == nullptr) {
        GetUIServices().Beep();
    } else {
        // A double click on the strip puts a pose at the frame clicked, as one undo step.
        owner->SetTimeMarkerNear(*this, event.position.x);
        // Recorded before the pose is requested, so that undoing leads back to the row without it.
        if (DravTrackManager* manager = Manager()) manager->RecordUndoForTracks();
        owner->RequestPlacePose();
    }
    // Reached on both branches, so the base class does its mouse-up handling even when the double
    // click was refused.
    qvControl::OnMouseUp(event);
    return false;
}

// Keys are handled by the parent; without one the method returns true.
bool DravTrackControl::OnKeyDown(qvEvent& event) { return parent != nullptr ? parent->OnKeyDown(event) : true; }

void DravTrackControl::OnIdle() {
    // Static, so all rows share one timer, as they share the pattern offset.
    static uint32_t lastTick = 0;
    const uint32_t now = GetUIServices().TickCount();
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFFFF0 to 0x20 it is
    // 48, still under 50.
    if (now - lastTick < 50) return;
    bool any = false;
    for (const auto& control : segments) {
        if (!control->IsSelected()) continue;
        // Adding 32766 modulo 32767 steps the offset back by one without going negative: 5 becomes
        // 4, and 0 becomes 32766. It moves once per pass, however many segments are selected.
        if (!any) DravTrackSegmentControl::selectionPatternOffset = (DravTrackSegmentControl::selectionPatternOffset + 32766) % 32767;
        any = true;
        control->Redraw();
    }
    // The time is kept only when something was redrawn, so a row without a selection does not
    // delay the others.
    if (any) lastTick = now;
}
