#include "managers/DravUndoHooks.h"

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "anim/AnimTrack.h"
#include "app/TolbraneApp.h"
#include "objects/Object.h"
#include "scene/SceneX.h"

#include <vector>

// The current application's track manager, when it works on the scene (any scene when
// none is given).
static DravTrackManager* Tracks(const SceneX* scene = nullptr) {
    TolbraneApp* app = GetApp();
    DravTrackManager* tracks = app != nullptr ? app->GetTrackManager() : nullptr;
    if (tracks == nullptr || tracks->Scene() == nullptr) return nullptr;
    return scene == nullptr || tracks->Scene() == scene ? tracks : nullptr;
}

void DravUndoHooks::Install() {
    static DravUndoHooks hooks;
    UndoHooks::Install(&hooks);
}

void DravUndoHooks::DeselectAll(SceneX& scene) {
    TolbraneApp* app = GetApp();
    DravObjectManager* objects = app != nullptr ? app->GetObjectManager() : nullptr;
    if (objects != nullptr && objects->Scene() == &scene)
        objects->DeselectAll();
    else
        UndoHooks::DeselectAll(scene);
}

bool DravUndoHooks::HasTrackManager() const { return Tracks() != nullptr; }

void DravUndoHooks::CollectTracks(SceneX& scene, GrowArray<SceneMember*>& out) {
    DravTrackManager* tracks = Tracks(&scene);
    if (tracks == nullptr) {
        UndoHooks::CollectTracks(scene, out);
        return;
    }
    std::vector<AnimTrack*> list;
    tracks->CollectTracks(list);
    for (AnimTrack* track : list) out.Append(track);
}

void DravUndoHooks::RefreshAfterSceneChange(bool /*reresolve*/) {
    DravTrackManager* tracks = Tracks();
    if (tracks == nullptr) return;
    tracks->RebuildTracks();
    tracks->GoToFrame(-1.0, true, false, true);
}

bool DravUndoHooks::IsObjectDisplayed(const Object& object) {
    DravTrackManager* tracks = Tracks(object.GetScene());
    return tracks == nullptr || tracks->IsObjectDisplayed(&object);
}

void DravUndoHooks::StoreTransformsAtCurrentPose() {
    if (DravTrackManager* tracks = Tracks(); tracks != nullptr)
        tracks->StoreTransformsAtCurrentPose(false, true, false, nullptr, nullptr, false);
}

bool DravUndoHooks::RenameTrackWithTarget(SceneMember& track, const char* newName) {
    auto* animTrack = dynamic_cast<AnimTrack*>(&track);
    if (animTrack == nullptr || newName == nullptr) return false;
    animTrack->RenameWithTarget(newName);
    return true;
}
