/*
 * Answers a renderer's questions about time, motion and visibility by passing them to the track
 * manager. Each call first goes through Tracks, which points the shared track manager at the scene
 * manager's present scene, so a scene replaced between two calls is picked up. Without a scene the
 * answers are neutral: frame 0, 30 frames per second, objects shown and none ghosted. Only the
 * motion snapshot is kept from one call to the next.
 */
#include "app/TrackFrameSource.h"

#include "app/DravSceneManager.h"

#include "managers/DravTrackManager.h"
#include "objects/Object.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"

#include <cstring>

DravTrackManager* TrackFrameSource::Tracks() {
    tracks.SetScene(manager.GetScene());
    return tracks.Scene() != nullptr ? &tracks : nullptr;
}

double TrackFrameSource::GetCurrentFrame() { return Tracks() != nullptr ? tracks.GetCurrentFrame() : 0.0; }

void TrackFrameSource::GoToFrame(double frame) {
    if (Tracks() != nullptr) tracks.GoToFrame(frame, true, false, true);
}

double TrackFrameSource::GetFramesPerSecond() { return Tracks() != nullptr ? tracks.GetFramesPerSecond() : 30.0; }

bool TrackFrameSource::TakeMotionSnapshot() {
    SceneX* scene = manager.GetScene();
    std::vector<Matrix4> now;
    if (scene != nullptr) {
        if (Camera* camera = scene->GetCamera<Camera>(0); camera != nullptr) now.push_back(camera->GetWorldMatrix());
        for (int32_t i = 0; i < scene->ObjectCount(); ++i)
            if (Object* object = scene->GetObject(i); object != nullptr) now.push_back(object->GetWorldMatrix());
    }
    // The matrices are compared byte by byte and in order, camera first. A first snapshot with
    // anything in it counts as motion because the stored list is still empty; two empty lists do
    // not.
    const bool moved = now.size() != snapshot.size() ||
                       (!now.empty() && std::memcmp(now.data(), snapshot.data(), now.size() * sizeof(Matrix4)) != 0);
    snapshot = std::move(now);
    // The track manager's motion check also counts objects that change their shape in
    // place (warps, simulations), whose matrices stay as they were.
    if (Tracks() == nullptr) return moved;
    // The check runs even when the matrices have already shown motion, so the track manager sees
    // every snapshot.
    tracks.CheckSceneMotion();
    return moved || tracks.SceneMoved();
}

bool TrackFrameSource::Animates(const SceneX& scene) { return &scene == manager.GetScene(); }

void TrackFrameSource::MarkAnimatedObjects() {
    if (Tracks() != nullptr) tracks.FlagHiddenObjectsForRender();
}

bool TrackFrameSource::IsObjectShown(Object& object) {
    return Tracks() == nullptr || tracks.IsObjectSoloShown(object);
}

bool TrackFrameSource::IsObjectGhosted(Object& object) {
    return Tracks() != nullptr && tracks.AnyTrackSoloed(nullptr) && tracks.SoloStateOfObject(&object) == 1;
}
