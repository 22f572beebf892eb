#pragma once

#include "foundation/GrowArray.h"

#include <algorithm>

namespace extrude::detail {

/// Copies src into dst keeping dst's storage when it is large enough. (Assignment of a
/// GrowArray reallocates whenever the target's capacity does not exceed the source's
/// length, which would allocate once per ring.)
template <typename T>
void CopyReusing(GrowArray<T>& dst, const GrowArray<T>& src) {
    dst.Resize(src.Count());
    std::copy(src.begin(), src.end(), dst.begin());
}

/// Keeps count elements starting at first (wrapping around the end), in place.
template <typename T>
void KeepCyclicRange(GrowArray<T>& array, int32_t first, int32_t count) {
    std::rotate(array.begin(), array.begin() + first, array.end());
    array.Resize(count);
}

}  // namespace extrude::detail
