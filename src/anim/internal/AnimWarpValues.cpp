/*
 * Moves a warp's animatable values to and from a vector, using a temporary Point3Array because the
 * warp's calls take that type.
 */
#include "anim/internal/AnimWarpValues.h"

#include "effects/WarpInstance.h"

namespace anim::detail {

void PackWarpValues(const WarpInstance& warp, double frame, std::vector<Point3>& list) {
    Point3Array values;
    warp.AppendAnimatedValues(values, frame);
    // Existing entries stay, so repeated calls accumulate.
    for (int i = 0; i < values.Count(); ++i) list.push_back(values[i]);
}

void ApplyWarpValues(WarpInstance& warp, const std::vector<Point3>& list) {
    Point3Array values;
    for (const Point3& value : list) values.Append(value);
    warp.SetAnimatedValues(values);
}

}  // namespace anim::detail
