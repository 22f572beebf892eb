#pragma once

// A box on an object track (pose, transition, pose) in a scene of its own, the track
// selected: presets are applied to it and saved from it by the tests and the preset fuzz
// harness, a new world for every preset so that nothing of one stays for the next.

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "app/DefaultScene.h"
#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "objects/ObjectP.h"
#include "scene/SceneX.h"

#include <memory>

namespace tolbtest {

struct PresetWorld {
    using Kind = DravTrackManager::PresetKind;
    PresetWorld() : scene(NewDefaultScene("presets", false)) {
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        ObjectP* box = CreateCubePrimitive(*scene, "Box", 40.0, 40.0, 40.0);
        tracks.NewTrack("Object Track.1", {box}, DravTrackManager::kObjectTrack, true, true, true, false, -1, true);
        // A segment that is not made shows as a preset that is not saved.
        (void)tracks.InsertPose(0, 60, 89, -1, false);
        (void)tracks.InsertTransition(0, 30, 59, nullptr);
        for (int32_t row = 0; row < tracks.TrackCount(); ++row) tracks.GetTrack(row)->SetSelected(row == 0);
    }
    /// Selects the segment a preset of the kind goes into: the transition, or the first pose.
    void SelectFor(Kind kind) {
        AnimTrack* track = tracks.GetTrack(0);
        const int32_t wanted = kind == Kind::Transition || kind == Kind::PathAction ? 1 : 0;
        for (int32_t i = 0; track != nullptr && i < track->SegmentCount(); ++i)
            track->GetSegment(i)->selected = i == wanted;
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

}  // namespace tolbtest
