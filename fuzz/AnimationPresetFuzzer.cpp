// Presets the user keeps in files of their own, applied to the selected track of a small
// scene (a box on an object track: pose, transition, pose); the first byte picks one:
//   0      an animation preset (".qap": the head, the main camera, a whole track)
//   1 .. 5 a segment preset: pose, pose action, transition, path action, fragmentation

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"
#include "objects/ObjectP.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"

#include "platform/UIServices.h"

#include "FuzzSupport.h"

#include <memory>
#include <string>

namespace {

using Kind = DravTrackManager::PresetKind;
constexpr Kind kSegmentKinds[] = {Kind::Pose, Kind::PoseAction, Kind::Transition, Kind::PathAction,
                                  Kind::Fragmentation};

// A scene of its own per input: whatever a preset did stays out of the next one.
struct PresetWorld {
    PresetWorld() : scene(NewDefaultScene("presets", false)) {
        objects.SetScene(scene.get());
        tracks.SetScene(scene.get());
        objects.SetTrackManager(&tracks);
        ObjectP* box = CreateCubePrimitive(*scene, "Box", 40.0, 40.0, 40.0);
        tracks.NewTrack("Object Track.1", {box}, DravTrackManager::kObjectTrack, true, true, true, false, -1, true);
        (void)tracks.InsertPose(0, 60, 89, -1, false);
        (void)tracks.InsertTransition(0, 30, 59, nullptr);
        for (int32_t row = 0; row < tracks.TrackCount(); ++row) tracks.GetTrack(row)->SetSelected(row == 0);
    }
    /// Selects the segment a preset of the kind fits: the transition, or the first pose.
    void SelectFor(Kind kind) {
        AnimTrack* track = tracks.GetTrack(0);
        const int32_t wanted = kind == Kind::Transition ? 1 : 0;
        for (int32_t i = 0; track != nullptr && i < track->SegmentCount(); ++i)
            track->GetSegment(i)->selected = i == wanted;
    }
    std::unique_ptr<SceneX> scene;
    DravObjectManager objects;
    DravTrackManager tracks;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t pick = 0;
    if (!tolbfuzz::TakePick(data, size, 6, pick)) return 0;
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        DefaultHeadlessUIServices().Reset();
        const std::string path = tolbfuzz::WriteScratchFile("preset", data, size);
        if (path.empty()) return;
        PresetWorld world;
        if (pick == 0) {
            (void)world.tracks.ApplyAnimationPreset(path.c_str());
        } else {
            const Kind kind = kSegmentKinds[pick - 1];
            world.SelectFor(kind);
            (void)world.tracks.ApplySegmentPreset(kind, 0, "fuzz", true, path.c_str());
        }
    });
}
