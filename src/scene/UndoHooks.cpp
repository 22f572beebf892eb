/*
 * Routes hook calls through one process-wide pointer, falling back to a shared default instance
 * that works on the given scene alone.
 */
#include "scene/UndoHooks.h"

#include "scene/SceneMember.h"
#include "scene/SceneX.h"

static UndoHooks* installedHooks = nullptr;

UndoHooks& UndoHooks::Current() {
    static UndoHooks defaults;
    return installedHooks != nullptr ? *installedHooks : defaults;
}

// Passing the answer to a later call reinstates the earlier hooks, null included.
UndoHooks* UndoHooks::Install(UndoHooks* hooks) {
    UndoHooks* previous = installedHooks;
    installedHooks = hooks;
    return previous;
}

void UndoHooks::DeselectAll(SceneX& scene) { scene.ClearSelection(true); }

// Entries already in the list stay ahead of the tracks.
void UndoHooks::CollectTracks(SceneX& scene, GrowArray<SceneMember*>& out) {
    const int32_t n = scene.MemberCount(kKindAnimTrack);
    for (int32_t i = 0; i < n; ++i) out.Append(scene.MemberAt(kKindAnimTrack, i));
}
