#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>
#include <string>

class Object;
class SceneMember;
class SceneX;

/// The scene graph's calls out to the editing managers, track editing and the timeline
/// panel, which live above the model and must not be included by it. The application
/// installs its implementation once those subsystems exist; until then (and in a scene
/// used on its own) the base class answers with the scene-only behaviour each default
/// documents. Undo and redo, the selection-set operations and picking all go through
/// the installed hooks.
class UndoHooks {
public:
    virtual ~UndoHooks() = default;

    /// The hooks in force: the installed ones, else a process-wide instance of this class.
    static UndoHooks& Current();
    /// Installs the hooks (not owned; they must outlive their use); null restores the
    /// defaults. Answers the hooks installed before.
    static UndoHooks* Install(UndoHooks* hooks);

    /// Stops the timeline's playback before undo or redo restores; nothing by default.
    virtual void StopTimelinePlayback() {}
    /// Clears the scene's selection and forgets the manager's current object; by default
    /// only the scene's selection is cleared.
    virtual void DeselectAll(SceneX& scene);
    /// Whether a track manager exists (picking then asks it which objects it shows).
    virtual bool HasTrackManager() const { return false; }
    /// Appends every animation track of the scene (the track manager's collection without
    /// the animated objects); by default the scene's own track list in order.
    virtual void CollectTracks(SceneX& scene, GrowArray<SceneMember*>& out);
    /// Refreshes the timeline after a scene change; with `reresolve` the tracks look up
    /// their objects again. Nothing by default.
    virtual void RefreshAfterSceneChange(bool reresolve) { (void)reresolve; }
    /// Whether the object is shown under the tracks' visibility and solo states; asked
    /// only when `HasTrackManager`. True by default.
    virtual bool IsObjectDisplayed(const Object& object) {
        (void)object;
        return true;
    }
    /// Writes the moved objects' transforms into the pose under the time marker; nothing
    /// by default.
    virtual void StoreTransformsAtCurrentPose() {}
    /// The scene's settings that live outside its members (how its background looks, the
    /// wind), as text a settings step keeps; empty by default (nothing to keep).
    virtual std::string SceneSettings(SceneX& scene) {
        (void)scene;
        return {};
    }
    /// Puts back settings `SceneSettings` gave; nothing by default.
    virtual void RestoreSceneSettings(SceneX& scene, const std::string& settings) {
        (void)scene;
        (void)settings;
    }
    /// Renames an animation track's target node to `newName` and the track after it
    /// (the name followed by "_AnimTrack"). Answers false when it did not rename (the
    /// default, while no animation model is installed); the caller then renames the node.
    virtual bool RenameTrackWithTarget(SceneMember& track, const char* newName) {
        (void)track;
        (void)newName;
        return false;
    }
};
