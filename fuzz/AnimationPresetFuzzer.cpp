// Presets the user keeps in files of their own, applied to the selected track of a small
// scene (a box on an object track: pose, transition, pose); the first byte picks one:
//   0      an animation preset (".qap": the head, the main camera, a whole track)
//   1 .. 5 a segment preset: pose, pose action, transition, path action, fragmentation

#include "managers/DravTrackManager.h"

#include "platform/UIServices.h"

#include "FuzzSupport.h"
#include "tests/support/PresetWorld.h"

#include <memory>
#include <string>

namespace {

using Kind = DravTrackManager::PresetKind;
constexpr Kind kSegmentKinds[] = {Kind::Pose, Kind::PoseAction, Kind::Transition, Kind::PathAction,
                                  Kind::Fragmentation};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    uint8_t pick = 0;
    if (!tolbfuzz::TakePick(data, size, 6, pick)) return 0;
    return tolbfuzz::AtCommandBoundary([&] {
        tolbfuzz::InstallHost();
        DefaultHeadlessUIServices().Reset();
        const std::string path = tolbfuzz::WriteScratchFile("preset", data, size);
        if (path.empty()) return;
        tolbtest::PresetWorld world;
        if (pick == 0) {
            (void)world.tracks.ApplyAnimationPreset(path.c_str());
        } else {
            const Kind kind = kSegmentKinds[pick - 1];
            world.SelectFor(kind);
            (void)world.tracks.ApplySegmentPreset(kind, 0, "fuzz", true, path.c_str());
        }
    });
}
