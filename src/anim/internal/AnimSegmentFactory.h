#pragma once

#include <memory>

class AnimTrack;
class AnimTrackSegment;

namespace anim::detail {

/// A new segment of the class named in a track's "begin" line, for the track's scene; null
/// for a class that is not a segment class.
std::unique_ptr<AnimTrackSegment> MakeSegment(AnimTrack& track, const char* className);
/// A copy of a segment (of any scene) made for the track, names interned in its scene.
std::unique_ptr<AnimTrackSegment> CopySegmentForTrack(AnimTrack& track, AnimTrackSegment& source);

}  // namespace anim::detail
