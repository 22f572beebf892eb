#pragma once

#include "foundation/GrowArray.h"

class DravTrackManager;
class SceneMember;

/// What an undo step of the tracks holds: every track, each track's node, then the main
/// camera and the cameras the tracks move (a camera pose placed or evaluated moves its
/// camera, and a camera track made after the step goes again at its Undo).
void CollectTrackStepMembers(const DravTrackManager& tracks, GrowArray<SceneMember*>& members);

/// A whole-scene step taken before a command that may make a track: its Undo deletes the
/// track and its node again and gives back the scene's objects and tracks, the cameras the
/// tracks move and `also` (when given) as they were; its Redo all of them as they were after.
bool RecordUndoForTrackMaking(const DravTrackManager& tracks, SceneMember* also);
