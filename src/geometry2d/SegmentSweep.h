#pragma once

#include "foundation/GrowArray.h"

/// A closed range [min, max]; an empty range has min 1e20 and max -1e20.
struct Interval {
    double min;
    double max;
};

using IntervalArray = GrowArray<Interval>;

/// Reports every pair of overlapping ranges of an interval list (ends included), each pair
/// once, the one that starts earlier first. The sweep borrows the list: it must stay
/// unchanged while the sweep is in use. Empty ranges (and ranges with a NaN end) overlap
/// nothing.
class SegmentSweep {
public:
    explicit SegmentSweep(const IntervalArray& intervals);

    /// Gives the next overlapping pair (outFirst started earlier and was met first in the
    /// sweep); 1 while there is one, then 0.
    int NextOverlap(int32_t& outFirst, int32_t& outSecond);

    /// Starts the sweep again from the first range.
    void Restart();

    /// The indices of the non-empty ranges by ascending start (equal starts by index): the
    /// order in which the sweep meets them.
    static void SweepOrder(const IntervalArray& intervals, IntArray& outOrder);
    /// Gives SweepOrder's answer starting from its answer for the same list before the
    /// ranges moved a little: an insertion sort, far cheaper than a fresh sort when few
    /// neighbours swap. Any other start (other ranges emptied or filled, ranges moved far)
    /// falls back to a fresh sort.
    static void ReorderAfterSmallMoves(const IntervalArray& intervals, IntArray& inOutOrder);

private:
    const IntervalArray* intervals;
    IntArray order;   // indices of non-empty ranges by ascending start
    IntArray active;  // ranges started and not yet known to have ended
    int32_t orderPosition = 0;
    int32_t activePosition = 0;
};
