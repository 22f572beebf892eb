#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

namespace geometry2d::detail {

/// Removes n elements from start by assigning the later ones down (a span reaching past
/// the end is cut; an empty or outside span does nothing). With shrink the storage is
/// cut to the new count.
template <class T>
void RemoveSpan(GrowArray<T>& list, int32_t start, int32_t n, bool shrink) {
    const int32_t count = list.Count();
    if (start < 0 || n <= 0 || start >= count) return;
    if (n > count - start) n = count - start;
    for (int32_t i = start + n; i < count; ++i) list[i - n] = list[i];
    list.Resize(count - n);
    if (shrink) list.Reserve(count - n);
}

}  // namespace geometry2d::detail
