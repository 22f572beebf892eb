#pragma once

// Helpers shared by the track manager's tests.

#include "anim/AnimTrack.h"
#include "anim/AnimTrackSegment.h"

#include <sstream>
#include <string>

namespace tracktest {

/// "P0-29 T30-39 P40-69": the kinds and frames of a track's segments.
inline std::string Describe(const AnimTrack& track) {
    std::ostringstream out;
    for (int32_t i = 0; i < track.SegmentCount(); ++i) {
        const AnimTrackSegment& s = *track.GetSegment(i);
        out << (i > 0 ? " " : "") << (s.IsTransition() ? 'T' : 'P') << s.GetFrameStart() << '-' << s.GetFrameEnd();
    }
    return out.str();
}

}  // namespace tracktest
