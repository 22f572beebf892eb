#pragma once

#include <cstdint>

namespace extrude::detail {

/// Ring points closer than this are one point to the mesh's users (welding, smoothing): a
/// spike whose two sides come this close is a needle with no width.
inline constexpr double kNeedleWidth = 0.002;

/// Folds the needles of a closed ring of n points, whatever holds its points: a point or a
/// run of points at one place whose ring neighbours lie within the needle width of each
/// other is a spike of no width; the run moves onto the neighbour before it. A needle
/// inside a needle folds in turn, so a ring running back and forth between two places
/// folds into one. samePlace(i, j) tells whether points i and j lie at one place,
/// apart(i, j) how far apart they are, and moveTo(i, j) puts point i where point j is.
/// Rings of fewer than three points are left as they are. True when a point moved.
template <typename SamePlace, typename Apart, typename MoveTo>
bool FoldNeedles(int32_t n, const SamePlace& samePlace, const Apart& apart, const MoveTo& moveTo) {
    if (n < 3) return false;
    bool moved = false;
    for (int32_t pass = 0; pass < n; ++pass) {
        bool folded = false;
        for (int32_t i = 0; i < n;) {
            int32_t count = 1;
            while (count < n && samePlace((i + count) % n, i)) ++count;
            if (count == n) return moved;
            const int32_t before = (i + n - 1) % n;
            const int32_t after = (i + count) % n;
            if (!samePlace(before, i) && apart(before, after) <= kNeedleWidth) {
                for (int32_t k = 0; k < count; ++k) moveTo((i + k) % n, before);
                folded = true;
            }
            i += count;
        }
        if (!folded) return moved;
        moved = true;
    }
    return moved;
}

}  // namespace extrude::detail
