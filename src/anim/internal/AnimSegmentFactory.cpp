/*
 * Builds poses and transitions for a track, chosen by class name for a new segment and by runtime
 * type for a copy; either way the segment is constructed in the track's scene and the caller owns
 * it.
 */
#include "anim/internal/AnimSegmentFactory.h"

#include "anim/AnimPose.h"
#include "anim/AnimTrack.h"
#include "anim/AnimTransition.h"

#include <cstring>

namespace anim::detail {

std::unique_ptr<AnimTrackSegment> MakeSegment(AnimTrack& track, const char* className) {
    if (std::strcmp(className, "AnimPose") == 0) return std::make_unique<AnimPose>(*track.GetScene(), &track);
    if (std::strcmp(className, "AnimTransition") == 0)
        return std::make_unique<AnimTransition>(*track.GetScene(), &track);
    // The comparison is exact and case-sensitive, so "animPose" ends here too.
    return nullptr;
}

std::unique_ptr<AnimTrackSegment> CopySegmentForTrack(AnimTrack& track, AnimTrackSegment& source) {
    if (auto* pose = dynamic_cast<AnimPose*>(&source); pose != nullptr) {
        auto copy = std::make_unique<AnimPose>(*track.GetScene(), &track);
        copy->CopyFromOtherScene(*pose);
        return copy;
    }
    if (auto* transition = dynamic_cast<AnimTransition*>(&source); transition != nullptr) {
        auto copy = std::make_unique<AnimTransition>(*track.GetScene(), &track);
        copy->CopySegment(*transition);
        return copy;
    }
    // A source of neither class gives null, so a new segment class needs a branch here and in
    // MakeSegment.
    return nullptr;
}

}  // namespace anim::detail
