/*
 * Draws one segment of a track as a bevelled box on its row and turns mouse input on it into
 * selection, dragging, copying and renaming. A real press, move or release is handed to the track
 * manager, and a replayed one, marked by an x of kReplayed, does the work on the control itself.
 * The press fixes the zone (in handle, body or out handle) and the ranges before the drag; the
 * moves hand these to the manager's drag steps. The release closes gaps and rebuilds after a move,
 * or selects the segment after a plain click. Selection and primary flags are held in both the
 * control and its segment.
 */
#include "ui/controls/DravTrackSegmentControl.h"

#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"

#include "managers/DravFrameManager.h"
#include "managers/DravObjectManager.h"
#include "app/ProgramSettings.h"
#include "app/TolbraneApp.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "effects/WarpInstance.h"
#include "toolkit/controls/ControlPaint.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"

#include "platform/UIServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

// One offset for all segment controls, so the hatched frames of the selected segments shift
// together.
int32_t DravTrackSegmentControl::selectionPatternOffset = 0;

namespace {

/// The fill, light and dark colours of a segment by track type and kind.
struct SegmentColours {
    COLORREF fill;
    COLORREF light;
    COLORREF dark;
};

// Poses get the stronger fill and transitions a paler one of the same hue. A track type without a
// case of its own, object tracks included, takes the blue-grey default.
SegmentColours ColoursFor(int32_t trackType, bool pose) {
    switch (trackType) {
    case DravTrackManager::kCameraTrack:
        return pose ? SegmentColours{RGB(117, 145, 110), RGB(202, 214, 236), RGB(63, 74, 95)}
                    : SegmentColours{RGB(158, 186, 153), RGB(213, 220, 236), RGB(118, 125, 143)};
    case DravTrackManager::kWarpTrack:
        return pose ? SegmentColours{RGB(120, 88, 132), RGB(207, 185, 216), RGB(78, 58, 87)}
                    : SegmentColours{RGB(169, 145, 177), RGB(211, 195, 216), RGB(126, 108, 131)};
    case DravTrackManager::kLightTrack:  // light tracks: an amber of the same weight
        return pose ? SegmentColours{RGB(150, 126, 70), RGB(232, 220, 190), RGB(92, 76, 40)}
                    : SegmentColours{RGB(196, 178, 134), RGB(236, 228, 208), RGB(140, 126, 96)};
    default:
        return pose ? SegmentColours{RGB(96, 113, 145), RGB(202, 214, 236), RGB(63, 74, 95)}
                    : SegmentColours{RGB(159, 169, 194), RGB(213, 220, 236), RGB(118, 125, 143)};
    }
}

}  // namespace

// Takes the range and the selection flags over from the segment, so a control made afresh for an
// existing segment shows the selection the model remembers. The segment may be null; the range and
// flags are then left alone and the editor stays empty.
DravTrackSegmentControl::DravTrackSegmentControl(const qvRect& frame, DravTrackControl* row, const char* name,
                                                 int32_t id, AnimTrackSegment* segment, int32_t index, bool isPose)
    : ForwardsEditCommands(frame, row, name, id), row(row), segment(segment), isPose(isPose) {
    (void)index;
    SetSuppressClick(true);
    if (segment != nullptr) {
        pendingStart = segment->GetFrameStart();
        pendingEnd = segment->GetFrameEnd();
        selected = segment->selected;
        primary = segment->active;
    }
    // Create comes before the name editor because the editor is made as a child of this control.
    // It starts hidden and is shown on a double click.
    Create();
    nameEditor = std::make_unique<qvEditField>(qvRect(0, 0, 100, 18), this, kNameEditorId);
    nameEditor->Hide();
    if (segment != nullptr) nameEditor->SetText(segment->GetDescription());
}

// Defined here, where qvEditField is a complete type, as deleting the owned name editor needs.
DravTrackSegmentControl::~DravTrackSegmentControl() = default;

// Animation Controls shows the selected segment's frames and page: a drag or a click that
// changes them shows them again there.
static void RefreshAnimationControls() {
    // Any link of the chain may be null: without an application, frame manager or panel nothing is
    // refreshed.
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    if (qvPanelChild* panel = frames != nullptr ? frames->GetPanel(3) : nullptr) panel->Refresh(0);
}

DravTrackManager* DravTrackSegmentControl::Manager() const { return row != nullptr ? row->Manager() : nullptr; }

// The flag is written to the control and to the segment together. The constructor reads it back
// from the segment, so a change to the control alone would be lost when the controls are made
// again.
void DravTrackSegmentControl::SetSegmentSelected(bool flag) {
    selected = flag;
    if (segment != nullptr) segment->selected = flag;
    Redraw();
}

// Stored in the segment as `active`. No redraw is asked for here, so the frame changes between red
// and green at the next draw.
void DravTrackSegmentControl::SetPrimary(bool flag) {
    primary = flag;
    if (segment != nullptr) segment->active = flag;
}

// Sets the text without an undo step, unlike a typed description. The editor is filled from the
// segment afterwards, so it shows the text as stored and not as passed.
void DravTrackSegmentControl::SetDescription(const char* text) {
    if (segment == nullptr) return;
    segment->SetDescription(text);
    nameEditor->SetText(segment->GetDescription());
}

// Keeps the typed text and closes the editor without moving the keyboard focus. With no segment,
// or with the editor already hidden, nothing happens, so it can be called repeatedly.
void DravTrackSegmentControl::CommitNameEditor() {
    if (segment == nullptr || !IsNameEditorShown()) return;
    TakeTypedDescription();
    nameEditor->Hide();
}

// A description typed into the name editor is an edit of its track: a text that differs from
// the stored one is kept with an undo step of the tracks taken before it.
void DravTrackSegmentControl::TakeTypedDescription() {
    // Both callers have checked that there is a segment. The text is cut to 255 characters before
    // the comparison, so a 300-character text whose first 255 match the stored description counts
    // as unchanged and takes no undo step.
    const std::string typed = nameEditor->GetText().substr(0, 255);
    if (typed != segment->GetDescription()) {
        if (DravTrackManager* manager = Manager()) manager->RecordUndoForTracks();
        segment->SetDescription(typed.c_str());
    }
    nameEditor->SetText(segment->GetDescription());
}

bool DravTrackSegmentControl::IsNameEditorShown() { return !nameEditor->IsHidden(); }

// Takes the segment's present range as the range before the drag. Clearing undoRecorded makes the
// next step that moves something record a new undo step.
void DravTrackSegmentControl::ResetDragState() {
    if (segment != nullptr) {
        pendingStart = segment->GetFrameStart();
        pendingEnd = segment->GetFrameEnd();
    }
    firstSelected.Reset();
    lastSelected.Reset();
    undoRecorded = false;
}

// Takes over the other segment's content but not its place in time. Any drag state of this control
// is dropped, since it belonged to the old content.
void DravTrackSegmentControl::CopySegmentFrom(DravTrackSegmentControl& other) {
    isPose = other.isPose;
    copyDrag = false;
    dropBlocked = false;
    zone = kNoZone;
    undoRecorded = false;
    if (segment != nullptr && other.segment != nullptr) {
        // Start and length are read before InitFromType and written back after it, so the segment
        // keeps its own frames whatever the other one's range is.
        const int32_t start = segment->GetFrameStart();
        const int32_t length = segment->GetLength();
        segment->InitFromType(0, *other.segment);
        segment->SetFrameStart(start);
        segment->SetLength(length);
        nameEditor->SetText(segment->GetDescription());
    }
}

// The redraw is asked for while the control still has its old rectangle, so that the area it
// leaves is covered.
void DravTrackSegmentControl::SetFrame(const qvRect& rect) {
    Redraw();
    qvControl::SetFrame(rect);
}

// Acts on the name editor's events alone: the text is kept, the editor is hidden and the keyboard
// focus returns to the segment, so that keys reach the timeline again.
bool DravTrackSegmentControl::HandleEvent(qvEvent& event) {
    if (event.id != kNameEditorId || segment == nullptr) return false;
    TakeTypedDescription();
    if (IsNameEditorShown()) nameEditor->Hide();
    Redraw();
    SetKeyboardFocusTo(this);
    return false;
}

// ---- Drawing.

bool DravTrackSegmentControl::Draw(qvEvent&) {
    DravTrackManager* manager = Manager();
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    const int32_t trackType = track != nullptr ? track->GetTrackType() : DravTrackManager::kObjectTrack;
    // The composition's camera drives the scene camera: its track shows nothing.
    if (manager != nullptr && manager->IsHostCameraActive() && trackType == DravTrackManager::kCameraTrack) {
        if (!IsHidden()) Hide();
        return false;
    }
    ControlCanvas canvas(*this);
    if (!canvas.IsValid()) return false;
    qvRect local;
    GetLocalBounds(local);
    DrawSegment(canvas.Context(), local, trackType);
    return false;
}

void DravTrackSegmentControl::DrawSegment(HDC dc, const qvRect& r, int32_t trackType) {
    if (r.left < 0 && r.right < 0) return;
    const SegmentColours colours = ColoursFor(trackType, isPose);
    // The fill goes down first and the edges over it: light at the top and left, dark at the right
    // and bottom. The dark edges come last and win where they meet the light ones.
    FillBox(dc, r.left, r.top, r.right, r.bottom, colours.fill);
    FillBox(dc, r.left, r.top, r.right, r.top + 2, colours.light);
    FillBox(dc, r.left, r.top + 2, r.left + 1, r.bottom, colours.light);
    FillBox(dc, r.right - 1, r.top, r.right, r.bottom, colours.dark);
    if (r.right > r.left && r.bottom > r.top) FillBox(dc, r.left + 1, r.bottom - 2, r.right, r.bottom, colours.dark);

    if (dropBlocked) {
        const int cx = int(r.left + r.GetWidth() * 0.5);
        const int cy = int(r.top + r.GetHeight() * 0.5);
        // A diamond with a slash, centred in the segment. It is drawn twice, the second time one
        // pixel up and to the left in another colour, so the first copy shows as an edge beneath
        // it.
        const auto sign = [&](int dx, COLORREF colour) {
            const int left = cx - 5 + dx, top = cy - 4 + dx, right = cx + 5 + dx, bottom = cy + 6 + dx;
            PenPath(dc, colour,
                    {{left + 5, top}, {right, top + 5}, {left + 5, bottom}, {left, top + 5}, {left + 5, top}}, 2);
            PenPath(dc, colour, {{left + 2, bottom - 1 + (dx < 0 ? -1 : 0)}, {right - 3, top + 2 + (dx < 0 ? -1 : 0)}},
                    2);
        };
        sign(0, PresetRef(isPose ? 8 : 6));
        sign(-1, PresetRef(isPose ? 4 : 8));
    }

    if (selected && r.right > r.left && r.bottom > r.top) {
        // A hatched frame whose pattern moves with the shared selection offset.
        const COLORREF ink = primary ? RGB(255, 0, 0) : RGB(0, 168, 47);
        const int w = r.GetWidth(), h = r.GetHeight();
        const int perimeter = 2 * (w + h);
        // Walks the border clockwise, one pixel per step. With w = 10 and h = 4 there are 28
        // steps: 0 to 9 along the top, 10 to 13 down the right, 14 to 23 back along the bottom and
        // 24 to 27 up the left. Corners are visited twice, but the colour depends on x + y alone,
        // so both visits agree.
        for (int i = 0; i < perimeter; ++i) {
            int x = 0, y = 0;
            if (i < w) { x = r.left + i; y = r.top; }
            else if (i < w + h) { x = r.right - 1; y = r.top + (i - w); }
            else if (i < 2 * w + h) { x = r.right - 1 - (i - w - h); y = r.bottom - 1; }
            else { x = r.left; y = r.bottom - 1 - (i - 2 * w - h); }
            // Every fourth pixel along an edge is white. Raising the offset by one moves the white
            // pixels by one, which makes the frame appear to run.
            const bool white = ((x + y + selectionPatternOffset) & 3) == 0;
            SetPixel(dc, x, y, white ? RGB(255, 255, 255) : ink);
        }
    }

    if (segment != nullptr && segment->GetDescription()[0] != '\0') DrawDescription(dc, r);

    // The frame a warp takes its shape at, when it lies in this segment.
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    WarpInstance* warp = track != nullptr && trackType == DravTrackManager::kWarpTrack ? track->GetWarpInstance() : nullptr;
    if (warp != nullptr && segment != nullptr && segment->GetLength() > 0) {
        const double frame = warp->warpTargetFrame;
        if (frame >= segment->GetFrameStart() && frame <= segment->GetFrameEnd()) {
            // The frame's share of the segment's length is scaled to the width: for a segment
            // starting at 10 with length 20, drawn 100 pixels wide, frame 15 gives 25. The check
            // for a positive length above keeps this from dividing by zero.
            const int h = int((frame - segment->GetFrameStart()) * r.GetWidth() / segment->GetLength());
            const int half = r.GetHeight() / 2;
            PenPath(dc, RGB(255, 255, 0), {{r.left + h, r.bottom}, {r.left + h, r.bottom - half}});
            PenPath(dc, RGB(92, 92, 92), {{r.left + h + 1, r.bottom}, {r.left + h + 1, r.bottom - half - 1}});
        }
    }
}

// Draws the description in black inside a small margin, shortened with "..." when it is too wide.
// A box with no width left draws nothing. The caller has checked that there is a segment.
void DravTrackSegmentControl::DrawDescription(HDC dc, const qvRect& r) const {
    RECT box{r.left + 8, r.top + 3, r.right - 5, r.bottom};
    const int available = int(box.right - box.left);
    if (available <= 0) return;
    HFONT font = CreateKindFont(0);
    const HGDIOBJ old = SelectObject(dc, font);
    const auto widthOf = [&](const std::string& text) {
        SIZE size{0, 0};
        GetTextExtentPoint32A(dc, text.c_str(), int(text.size()), &size);
        return int(size.cx);
    };
    const auto cut = [](const std::string& text, size_t length) {
        std::string out(text, 0, length);
        out.append("...");
        return out;
    };
    std::string text = segment->GetDescription();
    if (widthOf(text) > available) {
        // The longest start of the text that fits with "..." after it (a binary search: the
        // widths of the starts grow with their length).
        size_t low = 0, high = text.size();
        while (low < high) {
            // Rounding up is what ends the loop: with low = 3 and high = 4, rounding down would
            // give mid = 3 and leave low where it is forever.
            const size_t mid = (low + high + 1) / 2;
            if (widthOf(cut(text, mid)) <= available)
                low = mid;
            else
                high = mid - 1;
        }
        // When not even one character fits, low is 0 and the text is just "...". If that is too
        // wide as well, nothing is drawn.
        text = cut(text, low);
        if (widthOf(text) > available) text.clear();
    }
    if (!text.empty()) {
        SetTextColor(dc, RGB(0, 0, 0));
        SetBkMode(dc, TRANSPARENT);
        DrawTextA(dc, text.c_str(), int(text.size()), &box, DT_LEFT | DT_WORDBREAK);
    }
    // The old font goes back into the context first, because GDI does not allow a font to be
    // deleted while it is selected.
    SelectObject(dc, old);
    DeleteObject(font);
}

// ---- Mouse.

int32_t DravTrackSegmentControl::ComputeZone(int32_t x, bool alt) {
    qvRect local;
    GetLocalBounds(local);
    const int32_t width = local.GetWidth();
    const int32_t g = GrabWidth(width);
    if (!alt) {
        if (x < g) return kInHandle;
        if (x < width - g) return kBody;
        return kOutHandle;
    }
    // Alt: the handles act on the selection of every row; the nearer end of it decides.
    DravTrackManager* manager = Manager();
    // Start values outside the expected frames, so the first selected segment found replaces both.
    // This control's own row takes part even when nothing in it is selected.
    int32_t low = 100000, high = -1;
    std::vector<DravTrackControl*> taking;
    for (int32_t i = 0; manager != nullptr; ++i) {
        DravTrackControl* other = manager->TrackControlAt(i);
        if (other == nullptr) break;
        if (other != row && !other->HasSelection()) continue;
        taking.push_back(other);
        if (DravTrackSegmentControl* first = other->GetSegment(other->FirstSelectedIndex()))
            low = std::min(low, first->segment->GetFrameStart());
        if (DravTrackSegmentControl* last = other->GetSegment(other->LastSelectedIndex()))
            high = std::max(high, last->segment->GetFrameEnd());
    }
    for (DravTrackControl* other : taking) {
        const int32_t first = other->FirstSelectedIndex(), last = other->LastSelectedIndex();
        for (int32_t j = first; j >= 0 && j <= last; ++j) {
            DravTrackSegmentControl* control = other->GetSegment(j);
            if (control == nullptr || !control->selected) continue;
            control->selectionStart = low;
            control->selectionEnd = high;
        }
    }
    selectionStart = low;
    selectionEnd = high;
    // The handle is chosen by the half of the selection the grabbed edge lies in. For a selection
    // from 10 to 50 the middle is 30: the left edge of a segment starting at 12 acts as the in
    // handle, while the left edge of one starting at 40 acts as the out handle.
    const int32_t mid = int32_t((high - low) * 0.5 + low);
    if (x < g) return segment->GetFrameStart() < mid ? kInHandle : kOutHandle;
    if (x >= width - g) return segment->GetFrameEnd() < mid ? kInHandle : kOutHandle;
    return kBody;
}

// A replayed press only prepares the drag state. A real one remembers the keys, checks the lock,
// settles the selection and then starts the drag through the manager.
bool DravTrackSegmentControl::OnMouseDown(qvEvent& event) {
    DravTrackManager* manager = Manager();
    if (manager == nullptr || segment == nullptr) return false;
    if (event.position.x == kReplayed) {
        SetUpDrag();
        return false;
    }
    SetKeyboardFocusTo(this);
    // The keys are remembered because later steps go by them: Alt counts as it was at the press
    // for the whole drag, while the moves also pass on the current state of Shift.
    shiftDown = event.shift;
    altDown = event.alt;
    ctrlDown = event.control;
    DravTrackControl* owner = manager->FindTrackControlOfSegment(this, nullptr);
    if (owner == nullptr) return false;
    // Lock state 1 is the one that lets a track be edited; the move, release and double-click
    // handlers make the same test.
    if (owner->GetTrack() == nullptr || owner->GetTrack()->GetLockState() != 1) {
        GetUIServices().Beep();
        return false;
    }
    // Ctrl selects the row, not the segment, and starts no drag. ctrlDown stays set so that the
    // moves that follow do not drag either; the release clears it.
    if (ctrlDown) {
        manager->SelectTrackRow(owner, shiftDown, true);
        manager->SelectObjectsOfSelectedRows(nullptr);
        return false;
    }
    const bool onlySelectedRow = owner->GetTrack()->IsSelected() &&
                                 manager->FirstRowWithSelection(false) == manager->LastRowWithSelection(false);
    // Pressing an unselected segment without Shift drops the selection of objects and rows first,
    // unless this row is selected and is the only one with a selection.
    if (!selected && !shiftDown && !onlySelectedRow) {
        if (DravObjectManager* objects = manager->TimelineObjectManager())
            objects->DeselectAll();
        manager->SelectTrackRow(nullptr, false, false);
    }
    dragCorrection = 0;
    pressedFlag = true;
    manager->CollectSnapFrames(int32_t(manager->GetCurrentFrame()), true, segment->selected, this);
    pressX = event.position.x;
    // BeginSegmentDrag is given the zone, so it has to be worked out first. With Alt this also
    // sets the selection ends in the controls.
    zone = ComputeZone(event.position.x, altDown);
    manager->BeginSegmentDrag(event, this, zone, shiftDown, altDown);
    return false;
}

// Records what the drag steps measure against: the range before the drag, the neighbours' ranges
// and the first and last selected segments. It relies on zone, shiftDown and altDown being set
// already.
void DravTrackSegmentControl::SetUpDrag() {
    qvEvent press;
    qvControl::OnMouseDown(press);
    firstSelected.Reset();
    lastSelected.Reset();
    undoRecorded = false;
    pendingStart = segment->GetFrameStart();
    pendingEnd = segment->GetFrameEnd();
    AnimTrack* track = row->GetTrack();
    if (track == nullptr) return;
    // A range of -1 to -1 stands for no segment at that index, as when the selection begins with
    // the row's first segment.
    const auto rangeOf = [&](int32_t index, int32_t& outStart, int32_t& outEnd) {
        DravTrackSegmentControl* control = row->GetSegment(index);
        outStart = control != nullptr ? control->segment->GetFrameStart() : -1;
        outEnd = control != nullptr ? control->segment->GetFrameEnd() : -1;
    };
    if (zone == kInHandle || zone == kOutHandle) {
        const bool in = zone == kInHandle;
        const AnimTrackSegment* neighbour =
            track->FindSegmentNearFrame(in ? pendingStart : pendingEnd, in, nullptr, segment);
        // An edge normally takes its neighbour along. It lets go only when a pose is dragged with
        // Shift and the segment on that side is a pose too; next to a transition, or with no
        // neighbour, it stays attached.
        keepAttached = !(isPose && neighbour != nullptr && !neighbour->IsTransition() && shiftDown);
        if (!altDown) return;
        const int32_t first = row->FirstSelectedIndex(), last = row->LastSelectedIndex();
        if (first < 0 || last < 0) {
            zone = kNoZone;
            return;
        }
        // An Alt drag changes the whole selection, so each selected control of the row takes its
        // range before the drag afresh, not just the one pressed.
        for (int32_t j = first; j <= last; ++j)
            if (DravTrackSegmentControl* control = row->GetSegment(j); control != nullptr && control->selected)
                control->ResetDragState();
        if (in)
            rangeOf(first - 1, prevStart, prevEnd);
        else
            rangeOf(last + 1, nextStart, nextEnd);
        return;
    }
    if (zone != kBody) return;
    firstSelectedIndex = row->FirstSelectedIndex();
    lastSelectedIndex = row->LastSelectedIndex();
    firstSelected.Reset(row->GetSegment(firstSelectedIndex));
    lastSelected.Reset(row->GetSegment(lastSelectedIndex));
    // An Alt drag of the body makes a copy. It starts out blocked, and as long as dropBlocked
    // stays set the release puts the segment back without copying.
    copyDrag = dropBlocked = altDown;
    // When the pressed segment is not selected, or the row has no selection, the drag covers this
    // segment alone.
    if (!firstSelected || !lastSelected || !selected) {
        firstSelectedIndex = lastSelectedIndex = row->IndexOfSegment(this);
        firstSelected.Reset(this);
        lastSelected.Reset(this);
    }
    for (int32_t j = firstSelectedIndex; j >= 0 && j <= lastSelectedIndex; ++j) {
        DravTrackSegmentControl* control = row->GetSegment(j);
        control->copyDrag = copyDrag;
        control->dropBlocked = dropBlocked;
    }
    const AnimTrackSegment* firstSegment = firstSelected.As<DravTrackSegmentControl>()->segment;
    const AnimTrackSegment* lastSegment = lastSelected.As<DravTrackSegmentControl>()->segment;
    const AnimTrackSegment* p =
        track->FindSegmentNearFrame(firstSegment->GetFrameStart(), true, nullptr, firstSegment);
    const AnimTrackSegment* n =
        track->FindSegmentNearFrame(lastSegment->GetFrameEnd(), false, nullptr, lastSegment);
    // Adjacent means no free frame in between: with the first segment starting at 20, a previous
    // one ending at 19 is adjacent and one ending at 18 is not.
    prevAdjacent = p != nullptr && p->GetFrameEnd() == firstSegment->GetFrameStart() - 1;
    prevStart = p != nullptr ? p->GetFrameStart() : -1;
    prevEnd = p != nullptr ? p->GetFrameEnd() : -1;
    nextAdjacent = n != nullptr && n->GetFrameStart() == lastSegment->GetFrameEnd() + 1;
    nextStart = n != nullptr ? n->GetFrameStart() : -1;
    nextEnd = n != nullptr ? n->GetFrameEnd() : -1;
}

// Three cases: a real move during a drag goes to the manager, a real move without one only sets
// the cursor, and a replayed move carries out a drag step.
bool DravTrackSegmentControl::OnMouseMove(qvEvent& event) {
    DravTrackManager* manager = Manager();
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (manager == nullptr || segment == nullptr || track == nullptr || track->GetLockState() != 1 || ctrlDown) {
        qvControl::OnMouseMove(event);
        return false;
    }
    if (event.position.x != kReplayed && IsMouseDown() && zone != kNoZone) {
        manager->DragSegments(event, this, zone, event.shift, altDown);
        AutoScroll();
        return false;
    }
    if (event.position.x != kReplayed) {
        qvControl::OnMouseMove(event);
        qvRect local;
        GetLocalBounds(local);
        const int32_t g = GrabWidth(local.GetWidth());
        // The same edges as in ComputeZone, so the cursor changes exactly where a press would take
        // a handle.
        const bool edge = IsHighlighted() && (event.position.x < g || event.position.x >= local.GetWidth() - g);
        GetUIServices().SetCursor(edge ? 217 : -1);
        return false;
    }
    ReplayedMove(event);
    return false;
}

// Carries out one drag step on this control. The event's value holds the distance in frames; its
// id is handed to the manager as a value it may change and is written back, so the sender can read
// the answer.
void DravTrackSegmentControl::ReplayedMove(qvEvent& event) {
    DravTrackManager* manager = Manager();
    const int32_t delta = event.value;
    if (IsMouseDown() && delta != 0 && !undoRecorded) {
        // The first step of a drag that moves something keeps the tracks as they were.
        manager->RecordUndoForTracks();
        undoRecorded = true;
    }
    int32_t inOut = event.id;
    switch (zone) {
    case kInHandle:
    case kOutHandle: {
        const bool in = zone == kInHandle;
        const bool asking = inOut == DravTrackManager::kAskValue;
        if (in)
            manager->DragSegmentIn(this, pendingStart, pendingEnd, prevStart, prevEnd, keepAttached, false, delta, -1,
                                   event.shift, altDown, inOut);
        else
            manager->DragSegmentOut(this, pendingStart, pendingEnd, nextStart, nextEnd, keepAttached, false, delta,
                                    -1, event.shift, altDown, inOut);
        event.id = inOut;
        GetUIServices().SetCursor(217);
        // A step that only asks for a value must not go on to close gaps, which would change the
        // track.
        if (asking) break;
        // A pose Shift-dragged away from a neighbouring pose leaves a gap that gets a
        // transition at once; the handle then pushes that transition, and detaches again
        // when the neighbour is still a pose.
        if (shiftDown && isPose && manager->FixSegmentGaps()) {
            manager->RebuildTimeline();
            keepAttached = true;
            // The index is looked up after the rebuild, since a transition put in before this pose
            // moves it along, for example from 1 to 2.
            const int32_t index = row->IndexOfSegment(this);
            const DravTrackSegmentControl* neighbour = row->GetSegment(in ? index - 1 : index + 1);
            if (index >= 0 && neighbour != nullptr && neighbour->isPose) keepAttached = false;
        }
        break;
    }
    case kBody:
        manager->DragSegmentBody(this, pendingStart, pendingEnd, firstSelected.As<DravTrackSegmentControl>(),
                                 firstSelectedIndex, lastSelected.As<DravTrackSegmentControl>(),
                                 lastSelectedIndex, delta, prevAdjacent, prevStart, prevEnd, nextAdjacent,
                                 nextStart, nextEnd, event.shift, altDown, inOut);
        event.id = inOut;
        GetUIServices().SetCursor(-1);
        break;
    default:
        return;
    }
    if (delta != 0) RefreshAnimationControls();
}

// Shifts the visible range, without changing its length, so that the dragged segment stays in
// view. With frames 0 to 100 visible and a segment at 90 to 110, the range becomes 10 to 110.
void DravTrackSegmentControl::AutoScroll() {
    DravTrackManager* manager = Manager();
    const int32_t a = manager->GetVisibleFrameStart(), b = manager->GetVisibleFrameEnd();
    const int32_t s = segment->GetFrameStart(), e = segment->GetFrameEnd();
    int32_t d = 0;
    // A segment too long for the visible range does not scroll to its end. The test of the start
    // comes second and wins, so the start is brought into view when both ends lie outside.
    if (e > b && segment->GetLength() - 1 < b - a) d = e - b;
    if (s < a) d = s - a;
    if (d == 0) return;
    manager->SetVisibleFrameStart(a + d);
    manager->SetVisibleFrameEnd(b + d);
    manager->SyncTimelineRange(nullptr);
    if (DravMultiTrackControl* timeline = manager->GetTimeline()) timeline->UpdateScrollRanges();
}

bool DravTrackSegmentControl::OnMouseUp(qvEvent& event) {
    DravTrackManager* manager = Manager();
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (manager == nullptr || track == nullptr || track->GetLockState() != 1) {
        qvControl::OnMouseUp(event);
        return false;
    }
    // Ends a Ctrl press, which selected a row and began no drag, so none of the drag's release
    // steps run.
    if (ctrlDown && event.position.x != kReplayed) {
        ctrlDown = false;
        manager->RefreshTrackControl(nullptr);
        RefreshAnimationControls();
        qvControl::OnMouseUp(event);
        return false;
    }
    if (event.position.x == kReplayed)
        ReplayedRelease(event);
    else
        RealRelease(event);
    return false;
}

void DravTrackSegmentControl::RealRelease(qvEvent& event) {
    DravTrackManager* manager = Manager();
    const int32_t releaseX = event.position.x;  // the replayed releases overwrite the event
    manager->EndSegmentDrag(event, this, zone, shiftDown, altDown);
    bool moved = false;
    // undoRecorded tells whether a control moved. These fields may be cleared only after
    // EndSegmentDrag, because the replayed release reads undoRecorded and zone to tell a click
    // from a drag.
    for (int32_t i = 0;; ++i) {
        DravTrackControl* other = manager->TrackControlAt(i);
        if (other == nullptr) break;
        for (int32_t j = 0; j < other->GetSegmentCount(); ++j) {
            DravTrackSegmentControl* control = other->GetSegment(j);
            moved = moved || control->undoRecorded;
            control->undoRecorded = false;
            control->zone = kNoZone;
            control->pressX = 0;
        }
        if (moved) other->SortSegments();
    }
    pressedFlag = false;
    DravMultiTrackControl* timeline = manager->GetTimeline();
    if (altDown && !moved && timeline != nullptr) {
        // Alt-click on a transition splits it with a new pose at the frame clicked.
        timeline->SetTimeMarkerNear(*row, releaseX + frame.left);
        // Three frames are the fewest that can hold a pose with a frame of transition on either
        // side. Anything shorter, or a pose, gets a beep.
        if (segment != nullptr && segment->IsTransition() && segment->GetLength() >= 3) {
            timeline->RequestPlacePose();
            manager->FixSegmentGaps();
            manager->RebuildTracks(row->GetTrack());
        } else {
            GetUIServices().Beep();
        }
    }
    if (timeline != nullptr) timeline->UpdateScrollRanges();
    if (moved) {
        // The gaps are closed in the model before the tracks and then the rows are rebuilt, so
        // that the rows pick up the segments this adds or removes.
        manager->SyncTimelineRange(nullptr);
        manager->FixSegmentGaps();
        manager->RebuildTracks();
        // Closing gaps adds and removes segments in the model: the rows follow. This control
        // stays alive even when its segment went (its row keeps it hidden until the next sync).
        manager->RebuildTimeline();
        manager->SyncTimelineRange(nullptr);
        manager->RefreshTrackControl(nullptr);
        RefreshAnimationControls();
    }
    if (DravObjectManager* objects = manager->TimelineObjectManager()) objects->SelectionChanged(false);
}

void DravTrackSegmentControl::ReplayedRelease(qvEvent& event) {
    DravTrackManager* manager = Manager();
    qvControl::OnMouseUp(event);
    if (copyDrag) {
        if (!dropBlocked) manager->CommitSegmentCopy(row, this, true);
        // The dragged original returns to its range before the drag, whether or not a copy was
        // made. The end frame is inclusive, hence the + 1: 10 to 19 gives a length of 10.
        segment->SetFrameStart(pendingStart);
        segment->SetLength(pendingEnd - pendingStart + 1);
        row->LayOutSegment(*this);
    }
    copyDrag = false;
    dropBlocked = false;
    // From here on it is a click. A control that moved, an event value other than 1 or a press
    // without a zone leaves the selection as it is.
    if (undoRecorded || event.value != 1 || zone == kNoZone) return;
    // Shift on a segment that is already selected takes it out of the selection; any other click
    // selects it.
    manager->SelectSegmentControl(this, !(selected && shiftDown), shiftDown, true);
    if (GetProgramSettings().timelineSync && selected && primary && manager->GetTimeline() != nullptr)
        manager->GetTimeline()->SetTimeMarker(segment->GetFrameStart());
}

// Opens the name editor over the segment, filled with the stored description. The selection is
// cleared first, and a locked track only beeps.
bool DravTrackSegmentControl::OnDoubleClick(qvEvent& event) {
    DravTrackManager* manager = Manager();
    AnimTrack* track = row != nullptr ? row->GetTrack() : nullptr;
    if (manager == nullptr || track == nullptr || track->GetLockState() != 1) {
        GetUIServices().Beep();
        qvControl::OnMouseUp(event);
        return false;
    }
    manager->DeselectAllSegments(nullptr);
    manager->RefreshTrackControl(nullptr);
    RefreshAnimationControls();
    qvRect local;
    GetLocalBounds(local);
    // The press is ended here, before the focus goes to the editor, so the segment is not left in
    // a pressed state while the user types.
    qvControl::OnMouseUp(event);
    nameEditor->SetFrame(qvRect(local.left + 5, local.top + 1, local.right - 5, local.top + 17));
    nameEditor->SetText(segment->GetDescription());
    nameEditor->Show();
    SetKeyboardFocusTo(nameEditor.get());
    nameEditor->Redraw();
    return false;
}

