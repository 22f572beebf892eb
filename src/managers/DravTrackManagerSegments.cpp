// The track manager's segment editing: inserting poses and transitions, deleting,
// clearing, flipping, closing gaps, and storing moved transforms into poses.

#include "managers/DravTrackManager.h"

#include "anim/AnimElementCache.h"
#include "anim/AnimGlobals.h"
#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"
#include "scene/NodeTransform.h"
#include "scene/SceneX.h"
#include "objects/Object.h"
#include "ui/controls/DravMultiTrackControl.h"
#include "ui/controls/DravTrackControl.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <cstdio>
#include <string>

// Edits the segment lists of the tracks and then brings the timeline's rows and the shown frame
// back in line. Both kinds of insertion end in InsertSegment, and deletion goes on to
// FixSegmentGaps, which itself inserts transitions where poses lie apart. What is selected is read
// afresh from the segments' own flags, since indices shift with each insertion or removal. Segment
// controls point at segments, so after a deletion the timeline is rebuilt before anything else
// walks its rows. Storing transforms works on the pose at or nearest the current frame and
// rebuilds the tracks once the rows have been captured.
static const char kTransitionOnlyMessage[] = "\rBefore deleting, you must select more than just a transition in track: %s";
static const char kFlipMessage[] =
    "\rThe selected segments cannot be flipped.\r\rMake sure that the selection starts and ends with segments of the "
    "same type.";
static const char kCameraAtPosesMessage[] =
    "\rCamera positions can only be adjusted at Poses. Move the Time Marker over the Pose you want to change, then "
    "make adjustments.";
static const char kObjectsAtPosesMessage[] =
    "\rObject positions can only be adjusted at Poses. Move the Time Marker over the Pose you want to change, then "
    "make adjustments.";

// The timeline's row of the track follows an edit of the track's segments, so that a
// segment made here is drawn and takes the mouse at once. A control whose segment went
// stays hidden and alive: it may be the one handling the event that made the edit.
static void ShowEditedSegments(DravMultiTrackControl* timeline, const AnimTrack& track) {
    if (timeline == nullptr) return;
    for (int32_t i = 0; i < timeline->RowCount(); ++i)
        if (DravTrackControl* row = timeline->GetRow(i); row->GetTrack() == &track)
            row->SyncSegmentControls(DravTrackControl::RetiredControls::Keep);
}

// The indices come out in ascending order. Callers rely on that: front and back are the ends of
// the selection, and deletion walks the list backwards.
static std::vector<int32_t> SelectedIndices(const AnimTrack& track) {
    std::vector<int32_t> out;
    for (int32_t i = 0; i < track.SegmentCount(); ++i)
        if (track.GetSegment(i)->selected) out.push_back(i);
    return out;
}

// The segment at the frame; else, on a track with segments, the nearest one before it, else
// the nearest after it.
static AnimTrackSegment* SegmentAtOrNear(AnimTrack& track, double frame, int32_t* outIndex) {
    if (AnimTrackSegment* segment = track.FindSegmentAtFrame(frame, outIndex); segment != nullptr) return segment;
    if (AnimTrackSegment* before = track.FindSegmentNearFrame(frame, true, outIndex); before != nullptr) return before;
    return track.FindSegmentNearFrame(frame, false, outIndex);
}

// Null entries are dropped here and the order of the rest is kept, so callers can use the members
// without testing them.
static std::vector<SceneMember*> ObjectsAtFrame(AnimTrack& track, double frame) {
    std::vector<SceneMember*> objects = track.CollectAssociatedObjects(frame, false);
    objects.erase(std::remove(objects.begin(), objects.end(), nullptr), objects.end());
    return objects;
}

// The template's values go into a fresh segment of the same kind.
static void CopyTemplate(AnimTrackSegment& target, AnimTrackSegment* source) {
    // A missing source, the target itself or a segment of the other kind is silently ignored. The
    // test on the kind is also what makes the casts below valid.
    if (source == nullptr || source == &target || source->IsTransition() != target.IsTransition()) return;
    if (target.IsTransition())
        static_cast<AnimTransition&>(target).AssignFrom(static_cast<AnimTransition&>(*source));
    else
        static_cast<AnimPose&>(target).AssignFrom(static_cast<AnimPose&>(*source));
}

// copyFrom is a segment index within the same row. It is turned into a pointer before the
// insertion, because inserting can shift the indices.
int DravTrackManager::InsertPose(int32_t row, int32_t start, int32_t end, int32_t copyFrom, bool select) {
    AnimTrack* track = GetTrack(row);
    AnimTrackSegment* source = track != nullptr ? track->GetSegment(copyFrom) : nullptr;
    return InsertSegment(row, AnimTrack::kPoseSegment, start, end, source, select, false, nullptr);
}

int DravTrackManager::InsertTransition(int32_t row, int32_t start, int32_t end, AnimTrackSegment* templateSegment) {
    return InsertSegment(row, AnimTrack::kTransitionSegment, start, end, nullptr, false, false, templateSegment);
}

// Frames are inclusive, so 10 to 19 is ten frames. The result is 0, or -1 for an unknown row, a
// reversed range, a pose that would land on a pose, or a refusal by the track. templateSegment is
// copied whenever its kind fits, while copyFrom is used only on tracks other than camera tracks
// and only without keepDescription.
int DravTrackManager::InsertSegment(int32_t row, int32_t kind, int32_t start, int32_t end, AnimTrackSegment* copyFrom,
                                    bool select, bool keepDescription, AnimTrackSegment* templateSegment) {
    AnimTrack* track = GetTrack(row);
    if (track == nullptr || end < start) return -1;
    const bool pose = kind == AnimTrack::kPoseSegment;
    if (pose) {
        // A pose goes into free frames or inside one transition, never onto a pose.
        const AnimTrackSegment* there = track->FindSegmentAtFrame(start);
        // With a transition at 10 to 29, a pose at 15 to 20 passes, but one at 15 to 35 is refused
        // because it would reach past the transition's end.
        if (there != nullptr && !(there->IsTransition() && there->GetFrameStart() <= start && there->GetFrameEnd() >= end))
            return -1;
    }
    // A segment given to copy from must outlive the insertion: remember it by position.
    const std::vector<AnimTrackSegment*> before = track->SegmentList();
    // The pointer is looked up in the list taken before the insertion and again in the one taken
    // after it, so its values are read only if the track still holds that segment.
    const bool copyKnown = copyFrom != nullptr && std::find(before.begin(), before.end(), copyFrom) != before.end();
    // The objects are those of the current frame, not of start. FixSegmentGaps therefore moves the
    // current frame into a gap before it inserts there.
    const std::vector<SceneMember*> objects = ObjectsAtFrame(*track, GetCurrentFrame());
    const int32_t index =
        track->InsertSegment(objects, track->GetCameraList(), pose ? AnimTrack::kPoseSegment : AnimTrack::kTransitionSegment,
                             start, end);
    if (index < 0) return -1;
    AnimTrackSegment& segment = *track->GetSegment(index);
    if (pose && track->GetWarpInstance() != nullptr) segment.SetWarpInstance(*track->GetWarpInstance());
    CopyTemplate(segment, templateSegment);
    const std::vector<AnimTrackSegment*> after = track->SegmentList();
    if (copyKnown && std::find(after.begin(), after.end(), copyFrom) != after.end() &&
        track->GetTrackType() != kCameraTrack && !keepDescription) {
        CopyTemplate(segment, copyFrom);
        segment.SetChanged(true);
        segment.SetDescription("");
        track->UpdateSegments(-1);
        // The track is evaluated before the store call below, because that call captures the
        // objects where they stand at that moment.
        track->EvaluateAtFrame(start, false, false, false, false);
        if (pose) StoreTransformsAtCurrentPose(true, true, true, nullptr, nullptr, false);
    }
    track->UpdateSegments(-1);
    // The store call above can leave the scene at the current frame, so the track is evaluated at
    // start once more. Without a copy this is the first evaluation of the new segment.
    track->EvaluateAtFrame(start, false, false, false, false);
    if (select) {
        // Only this track's other segments lose their selection; other tracks keep theirs.
        for (AnimTrackSegment* other : track->SegmentList()) other->selected = false;
        segment.selected = true;
    }
    ShowEditedSegments(GetTimeline(), *track);
    return 0;
}

// One track with a lone transition selected is enough to refuse the whole deletion, even if other
// tracks have poses selected. DeleteSelectedSegmentsAsStep asks the same question to decide
// whether to record an undo step.
AnimTrack* DravTrackManager::TrackWithOnlyATransitionSelected() const {
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const std::vector<int32_t> selected = SelectedIndices(track);
        if (selected.size() == 1 && track.GetSegment(selected.front())->IsTransition()) return &track;
    }
    return nullptr;
}

int DravTrackManager::DeleteSelectedSegments(bool undoableRepose) {
    (void)undoableRepose;  // the undo step belongs to the timeline's add-pose command
    if (const AnimTrack* track = TrackWithOnlyATransitionSelected()) {
        char text[512];
        std::snprintf(text, sizeof text, kTransitionOnlyMessage, track->GetDisplayName());
        ShowAttentionMessage(text);
        // A refusal returns 0 just as a finished deletion does, so the result does not tell a
        // caller whether anything went.
        return 0;
    }
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const std::vector<int32_t> selected = SelectedIndices(track);
        if (selected.empty()) continue;
        if (track.GetTrackType() == kObjectTrack) {
            // The objects take the first pose from the selection on before it goes.
            for (int32_t i = selected.front(); i < track.SegmentCount(); ++i) {
                // The search runs from the first selected segment and stops at the first pose,
                // selected or not. With segments 1 and 3 selected and 1 a transition, pose 2 is
                // applied.
                AnimTrackSegment* segment = track.GetSegment(i);
                if (segment->IsTransition()) continue;
                segment->ApplyAtFrame(segment->GetFrameStart(), false, false);
                break;
            }
        }
        // Removal goes from the back so that the remaining indices stay valid: with 2 and 4
        // selected, 4 goes first and 2 still names the same segment.
        for (auto it = selected.rbegin(); it != selected.rend(); ++it) track.RemoveSegment(*it);
    }
    // The rows' segment controls point at the segments just freed: they go with them before
    // anything can reach them (a click, a redraw, the gap closing below).
    RebuildTimeline();
    FixSegmentGaps();
    const double frame = GetCurrentFrame();
    // The fresh pose lasts one second, but at least one frame. At 30 frames per second and frame
    // 100 it covers 100 to 129.
    const auto length = int32_t(std::max(1.0, GetFramesPerSecond()));
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        if (track.SegmentCount() > 0) continue;
        // An emptied track gets a fresh pose at the time position.
        InsertPose(row, int32_t(frame), int32_t(frame) + length - 1, -1, false);
    }
    RebuildTimeline();
    GoToFrame(frame, true, false, true);
    return 0;
}

// A valid row clears that track; any other value, such as -1, clears each track that has a
// selection. Clearing goes through the normal deletion, so an emptied track ends up with a fresh
// pose.
int DravTrackManager::ClearSelectedTracks(int32_t row) {
    // The rows are gathered first because the loop below overwrites the selected flags they are
    // found by.
    std::vector<int32_t> rows;
    if (row >= 0 && row < TrackCount()) {
        rows.push_back(row);
    } else {
        for (int32_t r = 0; r < TrackCount(); ++r)
            if (!SelectedIndices(*GetTrack(r)).empty()) rows.push_back(r);
    }
    for (int32_t r : rows) {
        for (int32_t other = 0; other < TrackCount(); ++other)
            for (AnimTrackSegment* segment : GetTrack(other)->SegmentList()) segment->selected = other == r;
        DeleteSelectedSegments(false);
    }
    return 0;
}

// Each track with a selection needs at least two selected segments, the first and last of one
// kind. All tracks are tested before any is changed, so a refusal leaves everything as it was.
int DravTrackManager::FlipSelectedSegments() {
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const std::vector<int32_t> selected = SelectedIndices(track);
        if (selected.empty()) continue;
        const bool uniform = selected.size() > 1 && track.GetSegment(selected.front())->IsTransition() ==
                                                        track.GetSegment(selected.back())->IsTransition();
        if (!uniform) {
            ShowAttentionMessage(kFlipMessage);
            return -1;
        }
    }
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const std::vector<int32_t> selected = SelectedIndices(track);
        if (selected.size() < 2) continue;
        // The run from the first to the last selected segment is mirrored in time: the
        // first frame stays, each segment keeps its length and the gaps are mirrored too.
        const int32_t first = selected.front(), last = selected.back();
        const int32_t runStart = track.GetSegment(first)->GetFrameStart();
        const int32_t runEnd = track.GetSegment(last)->GetFrameEnd();
        // Unselected segments inside the run are mirrored too. For 0 to 9, 10 to 14 and 15 to 34
        // the sum of the ends is 34, so the last starts at 34 - 34 = 0, the middle at 34 - 14 = 20
        // and the first at 34 - 9 = 25.
        for (int32_t i = last; i >= first; --i) {
            AnimTrackSegment* segment = track.GetSegment(i);
            const int32_t newStart = runStart + runEnd - segment->GetFrameEnd();
            segment->SetFrameStart(newStart);
            segment->SetChanged(true);
        }
        // The new starts now descend along the list, so the run is reversed to put the segments
        // back in time order.
        track.ReverseSegments(first, last);
        RebuildTracks(&track);
    }
    GoToFrame(GetCurrentFrame(), true, false, true);
    return 0;
}

// Works towards tracks in which transitions stand only between poses and fill the frames between
// them: poses at 0 to 9 and 20 to 29 get a transition at 10 to 19. The current frame is moved
// along the way and put back at the end.
bool DravTrackManager::FixSegmentGaps() {
    AnimGlobals* globals = Globals();
    const double remembered = GetCurrentFrame();
    bool changed = false;
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const auto isPose = [&track](int32_t i) {
            const AnimTrackSegment* s = track.GetSegment(i);
            return s != nullptr && !s->IsTransition();
        };
        // A transition into the gap between two poses, from the frame after the first.
        const auto bridge = [&](int32_t i) {
            AnimTrackSegment* pose = track.GetSegment(i);
            AnimTrackSegment* next = track.GetSegment(i + 1);
            const int32_t from = pose->GetFrameEnd() + 1, to = next->GetFrameStart() - 1;
            // Touching poses leave nothing to fill: with 0 to 9 and 10 to 19, from is 10 and to is
            // 9.
            if (to < from) return false;
            if (globals != nullptr) globals->SetCurrentFrame(from);
            return InsertTransition(row, from, to, nullptr) == 0;
        };
        // Pass 1: poses with a gap between them get a transition.
        for (int32_t i = 0; i + 1 < track.SegmentCount(); ++i)
            if (isPose(i) && isPose(i + 1) && bridge(i)) changed = true;
        // Pass 2: the transitions between the poses.
        bool poseSeen = false;
        // The index advances only when a segment stays; after a removal the same index already
        // names the next one.
        for (int32_t i = 0; i < track.SegmentCount();) {
            AnimTrackSegment* segment = track.GetSegment(i);
            AnimTrackSegment* next = track.GetSegment(i + 1);
            if (segment->IsTransition()) {
                // A transition goes if no pose precedes it, if nothing follows it, or if it has no
                // frame.
                if (!poseSeen || next == nullptr || segment->GetLength() < 1) {
                    track.RemoveSegment(i);
                    changed = true;
                    continue;  // the same position again
                }
                // The transition is stretched or cut to end right before its follower. One at 10
                // to 15 before a segment starting at 20 becomes 10 to 19.
                const int32_t end = next->GetFrameStart() - 1;
                if (segment->GetFrameEnd() != end) {
                    segment->SetLength(end - segment->GetFrameStart() + 1);
                    segment->SetChanged(true);
                    if (segment->GetLength() < 1) {
                        track.RemoveSegment(i);
                        changed = true;
                        continue;
                    }
                }
                ++i;
                continue;
            }
            poseSeen = true;
            if (next != nullptr && next->IsTransition()) {
                AnimTrackSegment* second = track.GetSegment(i + 2);
                if (second != nullptr && second->IsTransition()) {
                    // Two transitions in a row become one.
                    const int32_t lastFrame = second->GetFrameEnd();
                    // The second transition's last frame is read before this removal, after which
                    // the segment must not be touched. 10 to 14 and 15 to 19 become 10 to 19.
                    track.RemoveSegment(i + 2);
                    next->SetLength(lastFrame - next->GetFrameStart() + 1);
                    next->SetChanged(true);
                    changed = true;
                }
                const int32_t from = segment->GetFrameEnd() + 1;
                // The start is pulled to the frame after the pose while the end stays: behind a
                // pose ending at 9, 12 to 19 becomes 10 to 19. If that leaves no frame, the next
                // turn of the loop drops the transition.
                if (next->GetFrameStart() != from) {
                    const int32_t lastFrame = next->GetFrameEnd();
                    next->SetFrameStart(from);
                    next->SetLength(lastFrame - from + 1);
                    next->SetChanged(true);
                }
            } else if (next != nullptr && bridge(i)) {
                changed = true;
            }
            ++i;
        }
        // Pass 3: no transition at the end.
        while (track.SegmentCount() > 0 && track.GetSegment(track.SegmentCount() - 1)->IsTransition()) {
            track.RemoveSegment(track.SegmentCount() - 1);
            changed = true;
        }
        if (track.SegmentCount() > 0) {
            // The first segment may be a different one after the passes, and the track takes its
            // fragmentation parameters from whichever is first now.
            const FragmentationParams params = track.GetSegment(0)->GetFragmentationParams();
            track.SetFragmentationParams(params);
        }
    }
    if (globals != nullptr) globals->SetCurrentFrame(remembered);
    for (int32_t row = 0; changed && row < TrackCount(); ++row) ShowEditedSegments(GetTimeline(), *GetTrack(row));
    return changed;
}

// Stores where things stand into the pose at or nearest the current frame. A given object list
// decides first, then useTrackObjects, and otherwise the scene selection. A locked camera ends the
// call when the camera moved, even if objects moved as well; in set mode moved objects are handled
// by UpdatePosesAtCurrentFrame.
int DravTrackManager::StoreTransformsAtCurrentPose(bool cameraMoved, bool objectsMoved, bool useTrackObjects,
                                                   const std::vector<SceneMember*>* objects,
                                                   std::vector<NodeTransform>* transforms, bool report) {
    if (scene == nullptr) return 0;
    if (cameraMoved && CameraLocked()) return 0;
    if (objectsMoved && setMode) return UpdatePosesAtCurrentFrame();
    const double frame = GetCurrentFrame();
    std::vector<SceneMember*> selection;
    for (int32_t i = 0; i < scene->SelectionCount(); ++i) selection.push_back(scene->GetSelected(i));
    // The poses stored into are noted here and rebuilt after the loop, so each row captures the
    // scene as it stood before any rebuild.
    std::vector<std::pair<AnimTrack*, int32_t>> stored;
    bool reported = false;
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrack& track = *GetTrack(row);
        const int32_t type = track.GetTrackType();
        bool takesPart = false;
        if (type == kObjectTrack) {
            if (objectsMoved) {
                if (objects != nullptr) {
                    // An object track takes part if at least one of the given objects belongs to
                    // it; null entries are passed over.
                    for (SceneMember* member : *objects)
                        takesPart = takesPart || (member != nullptr && FindTrackOfObject(member) == &track);
                } else if (useTrackObjects) {
                    takesPart = true;
                } else {
                    for (SceneMember* member : selection)
                        takesPart = takesPart || (member != nullptr && FindTrackOfObject(member) == &track);
                }
            }
        } else if (type == kCameraTrack) {
            takesPart = cameraMoved;
        } else if (type == kLightTrack) {
            takesPart = true;
        }
        if (!takesPart) continue;
        int32_t index = -1;
        AnimTrackSegment* segment = SegmentAtOrNear(track, frame, &index);
        if (segment != nullptr && !segment->IsTransition()) {
            // With nothing selected, no list and no wish for the track's own objects there is
            // nothing to store, so the row is left alone.
            if (type != kCameraTrack && selection.empty() && objects == nullptr && !useTrackObjects) continue;
            std::vector<SceneMember*> list;
            if (objects != nullptr)
                list = *objects;
            else if (!useTrackObjects)
                list = selection;
            else if (type == kCameraTrack)
                for (int32_t i = 0; i < scene->CameraCount(); ++i) list.push_back(scene->GetCamera<SceneMember>(i));
            else
                list = ObjectsAtFrame(track, frame);
            segment->CaptureElementTransforms(frame, list, transforms, poseStoreFlag != 0);
            // A whole object whose fragments are animated follows what they store.
            for (const auto& element : segment->GetElementCaches()) {
                Object* object = element->GetObject();
                if (object != nullptr &&
                    object->HasStateFlags(Object::kStateHasFragments) &&
                    object->HasStateFlags(Object::kStateAnimateFragments))
                    SyncFragmentTransforms(object, true);
            }
            stored.emplace_back(&track, index);
            continue;
        }
        // Reached when the time lies on a transition. The message is shown once per call at most,
        // and tracks without segments do not raise it.
        if (!report || reported || track.SegmentCount() == 0) continue;
        reported = true;
        if (cameraMoved && !objectsMoved) {
            ShowAttentionMessage(kCameraAtPosesMessage);
            break;
        }
        ShowAttentionMessage(kObjectsAtPosesMessage);
    }
    for (const auto& [track, index] : stored) RebuildTrack(track, index);
    GoToFrame(frame, true, false, true);
    return 0;
}

// The cast gives null for a transition or a track without segments, so only poses capture. All
// tracks are rebuilt once, after the last capture.
int DravTrackManager::UpdatePosesAtCurrentFrame() {
    const double frame = GetCurrentFrame();
    for (int32_t row = 0; row < TrackCount(); ++row) {
        AnimTrackSegment* segment = SegmentAtOrNear(*GetTrack(row), frame, nullptr);
        if (auto* pose = dynamic_cast<AnimPose*>(segment)) pose->CaptureMovedStartTransforms(frame);
    }
    RebuildTracks();
    GoToFrame(frame, true, false, true);
    return 0;
}
