// The timeline panel's commands: the ruler, zoom, transport, Start and Duration, timebase,
// poses and the Track Commands menu.
#include "ui/panels/DravAnimTimelinePanel.h"

#include "ui/panels/internal/PanelServices.h"

#include "ui/panels/DravAnimControlPanel.h"
#include "ui/panels/DravObjectListPanel.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPathAction.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "managers/TrackStepMembers.h"
#include "app/TolbraneApp.h"
#include "effects/WarpInstance.h"
#include "text/TextBlock.h"
#include "objects/Object.h"
#include "render/ViewRenderState.h"
#include "scene/Root.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "toolkit/controls/qvTimeline.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <string>

using namespace panels::detail;

// Turns control events into edits of the scene's tracks and timing. HandleCommand picks the
// handler by the event's id. Frame commands first move the ruler and then have the scene follow
// it, so the ruler leads: RulerFrameChanged copies its frame, work area and visible range into the
// track manager and the AnimGlobals. Where a handler takes its own undo step, it does so before it
// changes what the step covers. Track menu commands that are carried out end in AfterTrackCommand,
// which rebuilds the tracks before the rows and the other panels read them.
static constexpr const char* kSelectTrackFirst = "\rFirst select a track, then use this command.";
static constexpr const char* kCannotPlacePose = "\rYou cannot place a pose here.";

// Takes no step when there is no AnimGlobals, so callers need not test for it first. It has to run
// before the timing is changed, or the step would hold the new values.
static void RecordTimingUndo() {
    if (AnimGlobals* globals = Timing()) RecordUndoForMember(*globals, true);
}

static void RecordTracksUndo(DravTrackManager& tracks) { tracks.RecordUndoForTracks(); }

// Without a track manager or a multi-track control every command is dropped here. Several handlers
// below use multiTrack without testing it and rely on this check.
bool DravAnimTimelinePanel::HandleCommand(qvEvent& event) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr || multiTrack == nullptr) return false;
    qvTimeline& ruler = *multiTrack->Ruler();
    switch (event.id) {
        case kZoomInId:
        case kZoomOutId:
            // The step comes before the ruler zooms about its current frame, as the new range is
            // copied to the track manager right after.
            RecordTimingUndo();
            if (event.id == kZoomInId)
                ruler.ZoomIn(ruler.GetCurrentFrame());
            else
                ruler.ZoomOut(ruler.GetCurrentFrame());
            // The ruler has worked out the new visible range by now. The track manager gets a copy
            // of both ends before SyncTimelineRange runs.
            tracks->SetVisibleFrameStart(ruler.GetVisibleStart());
            tracks->SetVisibleFrameEnd(ruler.GetVisibleEnd());
            tracks->SyncTimelineRange(nullptr);
            multiTrack->MarkDirty();
            break;
        case kZoomToSelectionId: {
            RecordTimingUndo();
            // Shift shows the whole timeline. The same happens when no frame range is selected,
            // because first then stays at -1.
            const bool whole = event.shift;
            int32_t first = -1;
            int32_t last = -1;
            if (!whole) tracks->GetSelectedFrameRange(first, last);
            // The visible end lies one frame past the last selected one: a selection of frames 30
            // to 59 is shown as 30 to 60.
            if (whole || first < 0)
                ruler.SetVisibleRange(ruler.GetStartFrame(), ruler.GetEndFrame());
            else
                ruler.SetVisibleRange(first, last + 1);
            tracks->SetVisibleFrameStart(ruler.GetVisibleStart());
            tracks->SetVisibleFrameEnd(ruler.GetVisibleEnd());
            GoToRulerFrame();
            tracks->SyncTimelineRange(nullptr);
            multiTrack->MarkDirty();
            break;
        }
        case kRulerId:
            // The frame is applied for every ruler report, but only a value above 0 also redraws
            // the track rows.
            RulerFrameChanged(event.value > 0);
            break;
        case DravMultiTrackControl::kFrameFieldId:
            // A report sent before the change is passed over, since the field does not hold the
            // new entry yet.
            if (event.value != qvControl::kBeforeChangeValue) EnterCurrentFrame();
            break;
        case kStartFieldId:
        case kDurationFieldId:
            if (event.value != qvControl::kBeforeChangeValue) ApplyStartAndDuration();
            break;
        case kTimebaseId:
            ChangeTimebase(event.value);
            break;
        case kFirstFrameId:
            ruler.SetCurrentFrame(ruler.GetStartFrame());
            GoToRulerFrame();
            break;
        case kPreviousFrameId:
            // Stepping back stops at frame 0: from frame 0 the ruler is given 0 again, not -1.
            ruler.SetCurrentFrame(std::max(0, ruler.GetCurrentFrame() - 1));
            GoToRulerFrame();
            break;
        case kNextFrameId:
            ruler.SetCurrentFrame(ruler.GetCurrentFrame() + 1);
            GoToRulerFrame();
            break;
        case kLastFrameId:
            ruler.SetCurrentFrame(ruler.GetEndFrame());
            GoToRulerFrame();
            break;
        case kLoopNoPauseId:
            // The two loop buttons exclude each other. Pressing one releases the other, while a
            // second press on the same button only releases it, so both can be up and playback
            // then has no loop mode chosen.
            loopNoPauseButton->TogglePressed();
            if (loopNoPauseButton->IsPressed()) loopPauseButton->Release();
            break;
        case kLoopPauseId:
            loopPauseButton->TogglePressed();
            if (loopPauseButton->IsPressed()) loopNoPauseButton->Release();
            break;
        case kMotionPathsId:
            motionPathsButton->TogglePressed();
            // The button keeps its new state even when there is no render state to take the style.
            if (ViewRenderState* state = RendererState()) state->motionPathStyle = motionPathsButton->IsPressed() ? 3 : 4;
            RefreshPanel(1, 1);
            break;
        case kPlayStopId:
        case kPlayWorkAreaId:
            // Both buttons start playback through one method, which tells them apart by the
            // command id.
            StartPlayback(event.id);
            break;
        case kAddPoseId:
            AddPose(event.value);
            break;
        case kAddTransitionId:
            AddTransition();
            break;
        case kSetStartId:
            SetAsStartingPosition();
            break;
        case kReverseArchId:
            ReverseArchDirection();
            break;
        case kHorizontalScrollId:
            ScrollVisibleRange(event);
            break;
        case kVerticalScrollId:
            ScrollRows(event);
            break;
        case kConvertTrackId:
            ConvertSelectedTrack();
            break;
        case kSetWarpTargetId:
            SetWarpTarget();
            break;
        case kTrackCommandsId:
            // Neither a report sent before the change nor one without a value carries a choice, so
            // neither may reach the track commands.
            if (event.value != qvControl::kBeforeChangeValue && event.value != qvEvent::kNoValue)
                HandleTrackCommand(event.value);
            break;
        case kObjectAnimationsId:
        case kCameraAnimationsId: {
            const bool isCamera = event.id == kCameraAnimationsId;
            // The step covers the whole scene and is taken on the report that precedes the menu's
            // change, while the scene is still untouched. The event then goes on to
            // HandlePresetMenu whatever its value.
            if (event.value == qvControl::kBeforeChangeValue)
                if (SceneX* scene = CurrentScene()) RecordUndoForScene(*scene, true);
            HandlePresetMenu(event, isCamera);
            break;
        }
        case kObjectTryId:
        case kCameraTryId:
            // With Alt held, the button steps back through the presets instead of forward.
            TryPreset(event.id == kCameraTryId, event.alt);
            break;
        default:
            break;
    }
    return false;
}

// Line and page events move relative to the first shown row, while the thumb gives the row itself.
// Other kinds of event leave the rows alone. No limit is applied here: from row 0 a line up asks
// ScrollRowsTo for row -1.
void DravAnimTimelinePanel::ScrollRows(const qvEvent& event) {
    if (multiTrack == nullptr) return;
    int32_t first = multiTrack->FirstVisibleRow();
    // A page is the number of rows that fit, but at least 1, so that a page click still moves when
    // the panel is too low for a whole row.
    const int32_t page = std::max(1, multiTrack->RowCapacity(-1));
    switch (event.kind) {
        case qvEvent::kScrollLineDown: first += 1; break;
        case qvEvent::kScrollLineUp: first -= 1; break;
        case qvEvent::kScrollPageDown: first += page; break;
        case qvEvent::kScrollPageUp: first -= page; break;
        case qvEvent::kScrollThumb:
        case qvEvent::kScrollAltThumb: first = event.value; break;
        default: return;
    }
    multiTrack->ScrollRowsTo(first, false);
}

// Both ends move by the same amount, so the number of visible frames stays as it was. The new
// range is worked out in local values and written to the track manager and the ruler only when the
// event counts as a move.
void DravAnimTimelinePanel::ScrollVisibleRange(const qvEvent& event) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    int32_t first = tracks->GetVisibleFrameStart(), last = tracks->GetVisibleFrameEnd();
    // The limit is the end of the animation plus two seconds of frames, rounded to the nearest
    // frame. At 30 frames per second with the end at 300 it is 360.
    const auto limit = int32_t(2.0 * tracks->GetFramesPerSecond() + tracks->GetAnimationEnd() + 0.5);
    const int32_t span = last - first;
    bool moved = true;
    switch (event.kind) {
        // The test reads the range before it is shifted. At the limit the shifted values are
        // simply not used.
        case qvEvent::kScrollLineDown: moved = last < limit; first += 1; last += 1; break;
        case qvEvent::kScrollLineUp: moved = first >= 1; first -= 1; last -= 1; break;
        case qvEvent::kScrollPageDown: {
            // The page is one visible span, cut to what is left before the limit. With 100 to 200
            // visible and a limit of 250 the page is 50, giving 150 to 250. The outer maximum
            // keeps a range that already reaches past the limit from jumping back.
            const int32_t page = std::max(0, std::min(span, limit - last));
            first += page;
            last += page;
            break;
        }
        case qvEvent::kScrollPageUp: {
            // The page is cut so that the range stops at frame 0 with its span intact: 30 to 130
            // moves by 30 and becomes 0 to 100.
            const int32_t page = std::min(span, first);
            first -= page;
            last -= page;
            break;
        }
        case qvEvent::kScrollThumb:
        case qvEvent::kScrollAltThumb:
            // The thumb reports the first visible frame itself. The end is derived from it, so
            // dragging never zooms.
            first = std::max(0, event.value);
            last = first + span;
            break;
        default: moved = false; break;
    }
    if (moved) {
        RecordTimingUndo();
        tracks->SetVisibleFrameStart(first);
        tracks->SetVisibleFrameEnd(last);
        multiTrack->Ruler()->SetVisibleRange(first, last);
        tracks->SyncTimelineRange(nullptr);
        multiTrack->MarkDirty();
    }
    // This runs whether or not the range moved, so the scroll bars agree with the range even after
    // a step that was refused at an end.
    multiTrack->UpdateScrollRanges();
}

// Makes the scene follow the ruler. Callers set the ruler first, since nothing here moves its
// marker. The scene is placed at the frame before the other panels are refreshed, so they draw the
// new positions.
void DravAnimTimelinePanel::RulerFrameChanged(bool redrawRows) {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr) return;
    qvTimeline& ruler = *multiTrack->Ruler();
    const int32_t frame = ruler.GetCurrentFrame();
    // The scene stands as its animation places it at the marker's frame: letters in flight
    // in a transition, a pose with its own layout and action (not the segments' starts).
    tracks->GoToFrame(frame, true, false, true);
    // The marker and the timing fields are brought up to date for every report, also when the rows
    // are not redrawn.
    ruler.MarkDirty();
    ShowTimingFields();
    // A drag of a work area handle is one step, taken as the handle first moves.
    const int32_t target = ruler.GetDragTarget();
    // The comparison has to come before the two setters below, which make the ruler and the scene
    // equal.
    const bool workAreaMoves =
        ruler.GetWorkStart() != globals->GetWorkFrameStart() || ruler.GetWorkEnd() != globals->GetWorkFrameEnd();
    // One mouse press gives one step however many reports the drag sends. If press 7 moves a
    // handle, its first report records and stores 7, and later reports of press 7 find the same
    // number and record nothing. A drag of something other than a work area handle takes no step
    // here.
    if (workAreaMoves && ruler.IsMouseDown() && (target == qvTimeline::kWorkStart || target == qvTimeline::kWorkEnd) &&
        ruler.PressCount() != workAreaStepPress) {
        RecordTimingUndo();
        workAreaStepPress = ruler.PressCount();
    }
    globals->SetWorkFrameStart(ruler.GetWorkStart());
    globals->SetWorkFrameEnd(ruler.GetWorkEnd());
    // The ruler can also have changed its visible range, so it is copied back when it differs from
    // the track manager's.
    if (ruler.GetVisibleStart() != tracks->GetVisibleFrameStart() ||
        ruler.GetVisibleEnd() != tracks->GetVisibleFrameEnd()) {
        tracks->SetVisibleFrameStart(ruler.GetVisibleStart());
        tracks->SetVisibleFrameEnd(ruler.GetVisibleEnd());
        tracks->SyncTimelineRange(nullptr);
    }
    if (redrawRows) multiTrack->MarkDirty();
    tracks->SyncTimelineRange(nullptr);
    RefreshPanel(1, 1);
    RefreshPanel(14, 1);
    // The Light Editor's ball is lit as the main camera sees it, and the camera may be
    // animated.
    if (OpenPanel(9) != nullptr && OpenPanel(1) != nullptr) RefreshPanel(9, 1);
}

// Reads the field in the way it is displayed, as a plain frame number or as a timecode. A negative
// frame becomes 0. The ruler is set first because RulerFrameChanged takes the frame from it.
void DravAnimTimelinePanel::EnterCurrentFrame() {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    qvEditField* field = multiTrack->FrameField();
    if (tracks == nullptr || globals == nullptr || field == nullptr) return;
    const int32_t frame =
        globals->GetDisplayAsFrames() ? field->GetInt() : tracks->ParseTimecode(field->GetText().c_str());
    multiTrack->Ruler()->SetCurrentFrame(std::max(0, frame));
    RulerFrameChanged(true);
}

// Reads both fields in the current display format, checks them and only then changes the scene and
// the ruler.
void DravAnimTimelinePanel::ApplyStartAndDuration() {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr) return;
    // The visible range is remembered here and written back after the new start and end are set,
    // so that editing the timeline's length does not change which part of it is in view.
    const int32_t visibleStart = tracks->GetVisibleFrameStart();
    const int32_t visibleEnd = tracks->GetVisibleFrameEnd();
    int32_t first = 0;
    int32_t duration = 0;
    if (globals->GetDisplayAsFrames()) {
        first = startField->GetInt();
        duration = durationField->GetInt();
    } else {
        first = tracks->ParseTimecode(startField->GetText().c_str());
        duration = tracks->ParseTimecode(durationField->GetText().c_str());
    }
    // A timeline cannot end before it starts: the fields go back to the scene's values.
    if (duration < 0 || first < 0) {
        ShowTimingFields();
        return;
    }
    // Fields shown again (the timebase changed, Return in an unchanged field) change nothing
    // and take no step.
    if (first != tracks->GetFrameStart() || first + duration != tracks->GetFrameEnd()) RecordTimingUndo();
    // The second field holds a length, not an end frame. Start 30 with duration 90 ends at 120, so
    // changing only the start moves the end along with it.
    tracks->SetFrameStart(first);
    tracks->SetFrameEnd(first + duration);
    ShowTimingFields();
    qvTimeline& ruler = *multiTrack->Ruler();
    // The ruler must have its new ends before its work area is read back below, as that is where
    // the trimmed work area comes from.
    ruler.SetStartFrame(first);
    ruler.SetEndFrame(first + duration);
    // The work area stays inside the new range, in the scene as on the ruler, within this
    // step (not at the ruler's next report, which would change the scene after the step).
    globals->SetWorkFrameStart(ruler.GetWorkStart());
    globals->SetWorkFrameEnd(ruler.GetWorkEnd());
    tracks->SetVisibleFrameStart(visibleStart);
    tracks->SetVisibleFrameEnd(visibleEnd);
    ruler.SetVisibleRange(visibleStart, visibleEnd);
    tracks->SyncTimelineRange(nullptr);
    multiTrack->MarkDirty();
}

// Switches the ruler, the fields and the animation controls panel between frame numbers and
// timecode. Any value but the two menu values returns before anything changes, and picking the
// format already in use takes no undo step.
void DravAnimTimelinePanel::ChangeTimebase(int32_t value) {
    DravTrackManager* tracks = Tracks();
    AnimGlobals* globals = Timing();
    if (tracks == nullptr || globals == nullptr) return;
    if (value != kShowTimeCode && value != kShowFrames) return;
    qvTimeline& ruler = *multiTrack->Ruler();
    const bool frames = value == kShowFrames;
    ruler.SetShowFrameNumbers(frames);
    // The old format is read before it is overwritten. It decides both whether a step is taken and
    // whether the other panel has to convert its range.
    const bool wasFrames = globals->GetDisplayAsFrames();
    // The step is taken once the menu's choice is known, before the timing changes.
    if (frames != wasFrames) RecordTimingUndo();
    globals->SetDisplayAsFrames(frames);
    ShowTimingFields();
    // Animation Controls shows its Start and End the same way.
    if (auto* controls = dynamic_cast<DravAnimControlPanel*>(OpenPanel(3)); controls != nullptr && wasFrames != frames) {
        if (frames)
            controls->ShowRangeAsFrames();
        else
            controls->ShowRangeAsTimecode();
    }
    // This report comes back through HandleCommand to ApplyStartAndDuration. The fields were just
    // rewritten in the new format, so they are read in the same format they show.
    PostNotify(kDurationFieldId, 0, qvEvent::kOther);
    globals->SetWorkFrameStart(globals->GetWorkFrameStart());
    globals->SetWorkFrameEnd(globals->GetWorkFrameEnd());
    // Here the scene leads and the ruler follows, the reverse of RulerFrameChanged.
    ruler.SetWorkStart(globals->GetWorkFrameStart());
    ruler.SetWorkEnd(globals->GetWorkFrameEnd());
    ruler.SetFramesPerSecond(PlaybackRate(tracks->GetFramesPerSecond()));
    tracks->FixSegmentGaps();
    RefreshPanel(3, 0);
    RefreshPanel(1, 1);
}

// Adds a pose at the marker on the first row with a selection. The end frame is worked out first,
// then InsertPose has the last word on whether the pose fits. A value of 5 leaves out the final
// refresh and the return to the ruler's frame.
void DravAnimTimelinePanel::AddPose(int32_t value) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    if (value == 0 || value == 5) RecordTracksUndo(*tracks);
    const int32_t row = tracks->FirstRowWithSelection(false);
    AnimTrack* track = row >= 0 ? tracks->GetTrack(row) : nullptr;
    if (track == nullptr) {
        ShowAttentionMessage(kSelectTrackFirst);
        return;
    }
    const int32_t e = multiTrack->Ruler()->GetCurrentFrame();
    const double fps = PlaybackRate(tracks->GetFramesPerSecond());
    // The proposed end gives the pose one second, counting both ends: at 30 frames per second a
    // pose at frame 60 gets 89. The track manager then settles the end for this type of track.
    const int32_t last = tracks->LastFrameOfNewPose(track->GetTrackType(), e, int32_t(fps + e + 0.5 - 1.0));
    const AnimTrackSegment* before = track->FindSegmentNearFrame(e - 1, true);
    // A marker within an existing pose, its last frame included, is refused. With a pose from 30
    // to 59 a marker at 45 is turned down, while one at 60 goes on. Transitions are let through,
    // as they can be split.
    if (before != nullptr && !before->IsTransition() && e >= before->GetFrameStart() && e <= before->GetFrameEnd()) {
        ShowAttentionMessage(kCannotPlacePose);
        return;
    }
    // A marker inside a transition splits it with the new pose, which ends with the
    // transition at the latest: a second on for an object track, one frame on for the others.
    const AnimTrackSegment* at = track->FindSegmentAtFrame(e);
    const bool inTransition = at != nullptr && at->IsTransition();
    int32_t end = last;
    // At 30 frames per second in a transition that ends at 100, an object pose at 60 ends at 91,
    // and one at 80 would reach 111 and is cut to 100. On other tracks a pose at 60 ends at 61.
    if (inTransition) {
        const int32_t transitionEnd = at->GetFrameEnd();
        if (track->GetTrackType() != DravTrackManager::kObjectTrack)
            end = std::min(transitionEnd, e + 1);
        else
            end = e + 1 + fps > transitionEnd ? transitionEnd : int32_t(e + 1 + fps);
    }
    // A negative result means no pose was inserted, so the timeline is left without a rebuild.
    if (tracks->InsertPose(row, e, end, -1, false) < 0) {
        ShowAttentionMessage(kCannotPlacePose);
        return;
    }
    tracks->RebuildTimeline();
    tracks->FixSegmentGaps();
    // Splitting a transition changes the segments around the new pose as well, so the track is
    // rebuilt as a whole. The row controls are refreshed here, which is why the block below skips
    // that call in this case.
    if (inTransition) {
        tracks->RefreshTrackControl(nullptr);
        tracks->RebuildTracks(track);
    }
    if (value != 5) {
        if (!inTransition) tracks->RefreshTrackControl(nullptr);
        GoToRulerFrame();
    }
}

// Fills the gap around the marker with a transition. No frame range is asked for: the neighbouring
// segments give it.
void DravAnimTimelinePanel::AddTransition() {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    const int32_t row = tracks->FirstRowWithSelection(false);
    if (row < 0) {
        // With objects selected but no track, the command ends quietly. The message appears only
        // when the scene has no selection either.
        if (scene->SelectionCount() == 0) ShowAttentionMessage(kSelectTrackFirst);
        return;
    }
    const AnimTrack& track = *tracks->GetTrack(row);
    const int32_t frame = multiTrack->Ruler()->GetCurrentFrame();
    const AnimTrackSegment* before = track.FindSegmentNearFrame(frame - 1, true);
    const AnimTrackSegment* after = track.FindSegmentNearFrame(frame, false);
    // There must be a different segment on each side. A marker inside a single segment finds that
    // segment both ways, and a marker before the first or after the last finds only one.
    if (before == nullptr || after == nullptr || before == after) return;
    // The transition takes exactly the frames between its neighbours: with one segment ending at
    // 59 and the next starting at 90 it runs from 60 to 89.
    tracks->InsertTransition(row, before->GetFrameEnd() + 1, after->GetFrameStart() - 1, nullptr);
    tracks->RefreshTrackControl(nullptr);
}

// The pose a pose command works on: the primary selected segment, or the only segment of a
// first row that is an object track; null when there is none.
static AnimTrackSegment* PoseForCommand(DravTrackManager& tracks, int32_t& outRow, int32_t& outIndex) {
    // The row and index are meaningful only when a segment is returned. The segment may be a
    // transition, so a caller that needs a pose has to test its type.
    if (tracks.FindPrimarySegment(&outRow, &outIndex) != nullptr) return tracks.GetTrack(outRow)->GetSegment(outIndex);
    outRow = 0;
    outIndex = 0;
    AnimTrack* first = tracks.TrackCount() > 0 ? tracks.GetTrack(0) : nullptr;
    // The first row stands in only when it holds a single segment, so there is no doubt about
    // which one is meant.
    if (first == nullptr || first->GetTrackType() != DravTrackManager::kObjectTrack || first->SegmentCount() != 1)
        return nullptr;
    return first->GetSegment(0);
}

void DravAnimTimelinePanel::SetAsStartingPosition() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    RecordTracksUndo(*tracks);
    int32_t row = -1;
    int32_t index = -1;
    AnimTrackSegment* segment = PoseForCommand(*tracks, row, index);
    // The cast turns both cases, nothing found and a transition found, into null, so one message
    // serves both.
    auto* pose = dynamic_cast<AnimPose*>(segment);
    if (pose == nullptr) {
        ShowAttentionMessage("\rPlease select a Pose and try again.");
        return;
    }
    // The objects start where the pose now holds them, so the pose's own layout (a Move,
    // a spread) goes back to its defaults or it would carry them off a second time.
    pose->CaptureStartTransforms();
    pose->ResetActions();
    pose->GetPathAction().Reset();
    pose->ResetTweaks();
    RefreshPanel(3, 0);
    // The track is rebuilt from the changed pose before the frame is shown again, so the scene is
    // placed from the new data.
    tracks->RebuildTrack(tracks->GetTrack(row), index);
    GoToFrame(multiTrack->Ruler()->GetCurrentFrame(), true);
    RefreshPanel(1, 1);
}

// Works only on the primary selected segment, with no fallback to the first row. The segment must
// be a transition and at least one of its objects must be selected.
void DravAnimTimelinePanel::ReverseArchDirection() {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    RecordTracksUndo(*tracks);
    int32_t row = -1;
    int32_t index = -1;
    AnimTrackSegment* segment =
        tracks->FindPrimarySegment(&row, &index) != nullptr ? tracks->GetTrack(row)->GetSegment(index) : nullptr;
    bool toggled = false;
    if (scene->SelectionCount() > 0 && segment != nullptr && segment->IsTransition()) {
        // Each selected object has its own flag turned over, so objects whose arches differed
        // before still differ afterwards. Entries without an object are passed over.
        for (auto& element : segment->GetElementCaches()) {
            const Object* object = element->GetObject();
            if (object == nullptr || !object->IsSelected()) continue;
            element->reverseArch = !element->reverseArch;
            toggled = true;
        }
    }
    if (!toggled) {
        ShowAttentionMessage("\rPlease select a Transition and some objects associated with that Transition.");
        return;
    }
    tracks->RebuildTrack(tracks->GetTrack(row), index);
    GoToFrame(multiTrack->Ruler()->GetCurrentFrame(), true);
    RefreshPanel(1, 1);
}

// The submenus belong to this menu, so both pointers are fetched again after it is cleared and
// refilled.
void DravAnimTimelinePanel::RebuildTrackCommandsMenu() {
    DravTrackManager* tracks = Tracks();
    trackCommandsMenu->Clear();
    trackCommandsMenu->AddItem(UiText(286, "Add Camera Track"), kAddCameraTrack);
    trackCommandsMenu->AddItem("Add Warp Track", kAddWarpTrack);
    trackCommandsMenu->AddItem(UiText(290, "Duplicate Track"), kDuplicateTrack);
    trackCommandsMenu->AddItem(UiText(292, "Delete Track"), kDeleteTrack);
    trackCommandsMenu->AddSeparator();
    trackCommandsMenu->AddItem(UiText(291, "Reset Track"), kResetTrack);
    moveToTrackMenu = AddSubMenu(*trackCommandsMenu, UiText(288, "Move Objects To Track"));
    selectSegmentsMenu = AddSubMenu(*trackCommandsMenu, UiText(293, "Select All Segments"));
    trackCommandsMenu->AddItem(UiText(295, "Flip Selected Segments"), kFlipSegments);
    const int32_t rows = multiTrack != nullptr ? multiTrack->RowCount() : 0;
    // A track's row is coded into the item's value, so the menu must be rebuilt whenever rows are
    // added, removed or reordered. For rows of object, camera and object tracks the move items get
    // 11000 and 11002, and the select items 12000 to 12002. HandleTrackCommand subtracts the base
    // again.
    for (int32_t i = 0; tracks != nullptr && i < rows && i < tracks->TrackCount(); ++i) {
        const AnimTrack* track = tracks->GetTrack(i);
        if (track->GetTrackType() == DravTrackManager::kObjectTrack) moveToTrackMenu->AddItem(track->GetName(), 11000 + i);
        selectSegmentsMenu->AddItem(track->GetName(), 12000 + i);
    }
    moveToTrackMenu->AddSeparator();
    moveToTrackMenu->AddItem(UiText(289, "New Object Track"), kNewObjectTrack);
    selectSegmentsMenu->AddSeparator();
    selectSegmentsMenu->AddItem(UiText(294, "All Tracks"), kSelectAllTracks);
}

// A case that breaks goes on to AfterTrackCommand and its full rebuild. A case that returns skips
// it, as a refused move or an unknown value does.
void DravAnimTimelinePanel::HandleTrackCommand(int32_t value) {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return;
    switch (value) {
        case kAddCameraTrack:
            if (tracks->GetCameraTrack() != nullptr) {
                ShowAttentionMessage("\rOnly one camera track is allowed.");
                break;
            }
            // Undo takes the track and its node away again and puts the camera back. A preset
            // command that makes the track for its preset took that step already.
            if (!scene->GetUndoHistory().HasUnsettled()) RecordUndoForTrackMaking(*tracks, nullptr);
            // Its first pose holds the camera where it stands, so the track animates from the start.
            tracks->NewTrack("Camera Track", {}, DravTrackManager::kCameraTrack, true, true, true, false, -1, true);
            break;
        case kAddWarpTrack:
            AddWarpTrack();
            break;
        case kDuplicateTrack:
            tracks->DuplicateSelectedTrack();
            break;
        case kResetTrack: {
            // The row is looked for before the undo step is taken, so the command leaves no step
            // behind when no track is selected.
            const int32_t row = tracks->FirstRowWithSelection(true);
            if (row < 0) {
                ShowAttentionMessage("No Tracks are selected.\r\rSelect a Track and try again.");
                break;
            }
            RecordUndoForScene(*scene, true);
            ResetSelectedTracks(row);
            break;
        }
        case kNewObjectTrack:
            if (!MoveObjectsToTrack(-1)) return;
            break;
        case kDeleteTrack:
            // Every selected track goes, with the warp tracks that follow it and the objects
            // in them.
            RecordUndoForSceneType1(*scene, true);
            // The order matters from here on: the tracks go first, then the objects left without
            // one, then the lists and rows are rebuilt, and the change of selection is reported
            // last, when nothing deleted is still listed.
            tracks->DeleteTracks(-1, false, true);
            // A text whose letters went with their track takes its text block along, as every
            // other deletion does (the next edit's tidying would drop it otherwise).
            if (DravObjectManager* objects = GetApp()->GetObjectManager()) objects->DeleteUntrackedObjects();
            if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(15))) list->RebuildLayerList();
            RebuildTrackRows();
            if (DravObjectManager* objects = GetApp()->GetObjectManager()) objects->SelectionChanged(false);
            break;
        case kSelectAllTracks:
            RecordTracksUndo(*tracks);
            // Row -1 stands for all tracks. The numbered items further down pass a single row
            // instead.
            tracks->SelectAllSegments(-1, true);
            break;
        case kFlipSegments:
            RecordTracksUndo(*tracks);
            tracks->FlipSelectedSegments();
            break;
        default:
            // The upper bound is the present number of tracks. With three tracks, 11002 moves
            // objects to row 2, while 11003 matches neither range and returns.
            if (value >= 11000 && value < 11000 + tracks->TrackCount()) {
                if (!MoveObjectsToTrack(value - 11000)) return;
                break;
            }
            if (value >= 12000 && value < 12000 + tracks->TrackCount()) {
                RecordTracksUndo(*tracks);
                tracks->SelectAllSegments(value - 12000, true);
                break;
            }
            return;
    }
    AfterTrackCommand();
}

// The first row is reset without asking its control, because the caller has already found it
// selected. Other rows need a control that reports a selection.
void DravAnimTimelinePanel::ResetSelectedTracks(int32_t firstRow) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) {
        const DravTrackControl* row = tracks->TrackControlAt(i);
        if (i != firstRow && (row == nullptr || !row->HasSelection())) continue;
        std::vector<AnimTrackSegment*> segments = tracks->GetTrack(i)->SegmentList();
        // Going from front to back passes the first segment's groups down the whole track: the
        // third segment copies from the second after that one was updated. A track with fewer than
        // two segments is left unchanged.
        for (size_t k = 1; k < segments.size(); ++k) segments[k]->SyncGroupsFrom(*segments[k - 1]);
    }
}

// Checks the selection first, then widens it to a list of objects without duplicates, and only
// then records the undo step and moves them. A false result tells HandleTrackCommand to skip its
// rebuild.
bool DravAnimTimelinePanel::MoveObjectsToTrack(int32_t row) {
    DravTrackManager* tracks = Tracks();
    SceneX* scene = CurrentScene();
    if (tracks == nullptr || scene == nullptr) return false;
    PointerArray selection;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) selection.Append(scene->GetSelected(i));
    // The fragmentation check applies only to a new track. A move to an existing row does not make
    // it.
    if (row < 0) {
        for (void* entry : selection) {
            const AnimTrack* track = tracks->FindTrackOfObject(static_cast<SceneMember*>(entry));
            if (track != nullptr && track->FirstSegmentFlag()) {
                ShowAttentionMessage("\rFragmented objects cannot be moved to a new track.\r\r"
                                     "Turn off Fragmentation before using this command.");
                return false;
            }
        }
    }
    // Track nodes (top-level objects) and children of selected objects do not count.
    bool anyMovable = false;
    // One movable object is enough to go on. If a track node and its child are both selected, the
    // node fails because its parent is the root and the child fails because its parent is
    // selected, so the command is refused.
    for (void* entry : selection) {
        auto* node = dynamic_cast<DAGNode*>(static_cast<SceneMember*>(entry));
        DAGNode* parent = node != nullptr ? node->GetParent() : nullptr;
        if (node != nullptr && parent != nullptr && parent != static_cast<DAGNode*>(scene->GetRoot()) && !scene->IsInSelection(parent))
            anyMovable = true;
    }
    if (!anyMovable) {
        ShowAttentionMessage("\rFirst select some (non-track) objects, then use this command.");
        return false;
    }
    PointerArray expanded;
    ExpandSelectionToObjects(expanded, selection, false);
    const DravObjectManager* objectManager = GetApp() != nullptr ? GetApp()->GetObjectManager() : nullptr;
    std::vector<SceneMember*> objects;
    for (void* entry : expanded) {
        auto* member = static_cast<SceneMember*>(entry);
        // Widening the selection can list an object twice, for instance through two selected
        // ancestors. Only its first entry is kept.
        if (std::find(objects.begin(), objects.end(), member) != objects.end()) continue;
        TextBlock* block = nullptr;
        // A character may move only together with its whole text, so its text object has to be
        // selected too. If that object cannot be found, the move is refused.
        if (TextBlock::IsTextCharObject(member, &block) && block != nullptr) {
            const Object* textObject = objectManager != nullptr ? objectManager->TextObjectOfBlock(*block) : nullptr;
            if (textObject == nullptr || !scene->IsInSelection(textObject)) {
                ShowAttentionMessage("\rIndividual text objects cannot be moved to other tracks.");
                return false;
            }
        }
        objects.push_back(member);
    }
    RecordUndoForScene(*scene, true);
    tracks->SortObjectsByTrackOrder(objects);
    // The selection may be cleared only now, as the checks above still ask the scene what is
    // selected.
    scene->ClearSelection(false);
    // Only an existing row can need conversion. A new track skips the question.
    if (row >= 0 && !tracks->ConfirmTrackConversion(row)) return false;
    NameRefArray names;
    for (SceneMember* member : objects) names.Append(member->GetNameRef());
    if (tracks->ConfirmTrackRemoval(row, names, true)) {
        // Empty tracks are removed last, when the moved objects have left their old ones. Removing
        // them can shift the rows, so the row number must not be used after this.
        tracks->PutObjectsOnTrack(row, objects, nullptr, false, false);
        tracks->ResetAllTracks();
        tracks->RemoveEmptyTracks(false);
    }
    // The objects stand in the scene in the Object List's order at once (a new track's node
    // before its objects), not only once the list is next built again.
    if (auto* list = dynamic_cast<DravObjectListPanel*>(OpenPanel(15))) list->RebuildLayerList();
    return true;
}

// Takes no undo step, which is what the question tells the user. Any answer but 1 leaves the track
// alone.
void DravAnimTimelinePanel::ConvertSelectedTrack() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    const int32_t row = tracks->FirstRowWithSelection(true);
    if (row < 0) {
        ShowAttentionMessage("\rPlease select an object track first.");
        return;
    }
    if (ShowAlert(this, "\rAre you sure you want to convert this track?\rThis cannot be undone.", "Yes", "Cancel",
                  nullptr, 0, "") != 1)
        return;
    tracks->ConvertTrackToNewFormat(tracks->GetTrack(row));
    // The segment controls are synchronised after the conversion, so that they show the track's
    // new segments.
    if (DravTrackControl* control = tracks->TrackControlAt(row)) control->SyncSegmentControls();
    RefreshPanel(3, 0);
    GoToFrame(int32_t(tracks->GetCurrentFrame()), false);
}

// Gives the selected warp track the position of the object track it follows, at the current frame.
// It ends without a message when the first selected row is not a warp track or has no warp.
void DravAnimTimelinePanel::SetWarpTarget() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    const int32_t row = tracks->FirstRowWithSelection(true);
    AnimTrack* warpTrack = row >= 0 ? tracks->GetTrack(row) : nullptr;
    WarpInstance* warp = warpTrack != nullptr && warpTrack->GetTrackType() == DravTrackManager::kWarpTrack
                             ? warpTrack->GetWarpInstance()
                             : nullptr;
    if (warp == nullptr) return;
    AnimTrack* objectTrack = nullptr;
    // Searches upward from the warp track for the nearest object track, passing over other warp
    // tracks. With object tracks in rows 0 and 1 and warp tracks in rows 2 and 3, a selection of
    // row 3 finds row 1.
    for (int32_t i = row - 1; i >= 0 && objectTrack == nullptr; --i)
        if (tracks->GetTrack(i)->GetTrackType() == DravTrackManager::kObjectTrack) objectTrack = tracks->GetTrack(i);
    if (objectTrack == nullptr) return;
    const double now = tracks->GetCurrentFrame();
    // The scene is placed at the frame before the matrix is read below, otherwise the target could
    // come from another moment.
    tracks->GoToFrame(now, true, false, true);
    for (SceneMember* member : objectTrack->CollectAssociatedObjects(now, false))
        if (auto* object = dynamic_cast<Object*>(member)) object->WarpsChanged();
    // The warp takes the object track as it stands at this frame.
    Object* node = objectTrack->GetTargetObject();
    Matrix4 target;
    // If the object track has no target object, the identity matrix serves as the target.
    target.SetIdentity();
    if (node != nullptr) target = node->GetWorldMatrix();
    const auto take = [&](WarpInstance& record) {
        record.warpTargetFrame = now;
        record.SetTargetMatrix(target);
    };
    take(*warp);
    // The track's own warp and the warps of its segments all get the same frame and matrix, so the
    // target does not change from one segment to the next. Segments without a warp are skipped.
    for (AnimTrackSegment* segment : warpTrack->SegmentList())
        if (WarpInstance* record = segment->GetWarpInstance()) take(*record);
    // The tracks are rebuilt with the new target before the scene is placed again at the same
    // frame, and the panel is refreshed last.
    tracks->RebuildTracks();
    tracks->GoToFrame(now, true, true, true);
    Refresh(0);
}

// A warp track bends the objects of the object track above it: it goes after the selected
// track, or after the warp tracks that already follow a selected object track.
void DravAnimTimelinePanel::AddWarpTrack() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    int32_t selected = -1;
    bool objectTrackAbove = false;
    // Stops at the first selected track. By then objectTrackAbove tells whether an object track
    // lies in the rows before it, which is what a warp track or camera track needs to be accepted
    // as the selection.
    for (int32_t i = 0; i < tracks->TrackCount() && selected < 0; ++i) {
        const AnimTrack* track = tracks->GetTrack(i);
        if (track->IsSelected())
            selected = i;
        else
            objectTrackAbove = objectTrackAbove || track->GetTrackType() == DravTrackManager::kObjectTrack;
    }
    const bool onObjectTrack =
        selected >= 0 && tracks->GetTrack(selected)->GetTrackType() == DravTrackManager::kObjectTrack;
    if (selected < 0 || (!onObjectTrack && !objectTrackAbove)) {
        ShowAttentionMessage("\rWarp Tracks are added to Object Tracks.\r\rSelect an Object Track and try again.");
        return;
    }
    RecordTracksUndo(*tracks);
    int32_t after = selected;
    // With an object track selected in row 0 and warp tracks in rows 1 and 2, the new track goes
    // after row 2. With the warp track in row 1 selected, it goes directly after that one.
    if (onObjectTrack)
        while (after + 1 < tracks->TrackCount() &&
               tracks->GetTrack(after + 1)->GetTrackType() == DravTrackManager::kWarpTrack)
            ++after;
    tracks->NewTrack("Warp Track.1", {}, DravTrackManager::kWarpTrack, true, true, true, false, after, true);
    // The new track becomes the only selected one, since SetWarpTarget works on the first row with
    // a selection.
    for (int32_t i = 0; i < tracks->TrackCount(); ++i) tracks->GetTrack(i)->SetSelected(i == after + 1);
    RebuildTrackRows();
    // The notification comes back through HandleCommand and calls SetWarpTarget, so a new warp
    // track starts with a target from the object track above it.
    PostNotify(kSetWarpTargetId, 0, qvEvent::kCommand);
}

// The tracks are rebuilt first, then the rows made from them, then the frame is shown and the
// controls are filled. The other panels come last, so they read the finished state.
void DravAnimTimelinePanel::AfterTrackCommand() {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    tracks->RebuildTracks();
    RebuildTrackRows();
    // The frame comes from the track manager, not from the ruler, and its fraction is cut off:
    // 41.7 becomes 41.
    GoToFrame(int32_t(tracks->GetCurrentFrame()), false);
    RefreshFromScene(true);
    RefreshPanel(15, 0);
    RefreshPanel(1, 0);
    RefreshPanel(4, 0);
    RefreshPanel(3, 0);
}
