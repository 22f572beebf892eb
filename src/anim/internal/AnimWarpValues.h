#pragma once

#include "foundation/Point3.h"

#include <vector>

class WarpInstance;

namespace anim::detail {

/// Appends the warp's ten animatable values, in stored order, as (frame, value, 0).
void PackWarpValues(const WarpInstance& warp, double frame, std::vector<Point3>& list);
/// Sets the ten values from the second coordinates of the list; a shorter list changes nothing.
void ApplyWarpValues(WarpInstance& warp, const std::vector<Point3>& list);

}  // namespace anim::detail
