#pragma once

#include "foundation/Point3.h"

#include <vector>

class AnimRecordText;

namespace anim::detail {

/// The number of numeric values a warp record blends.
inline constexpr int kWarpValueCount = 10;

/// Appends the warp record's ten numeric values, in stored order, as (frame, value, 0).
void PackWarpValues(const AnimRecordText& warp, double frame, std::vector<Point3>& list);
/// Sets the ten values from the second coordinates of the list; a shorter list changes nothing.
void ApplyWarpValues(AnimRecordText& warp, const std::vector<Point3>& list);

}  // namespace anim::detail
