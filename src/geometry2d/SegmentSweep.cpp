#include "geometry2d/SegmentSweep.h"

#include "geometry2d/internal/SortByDouble.h"

#include <algorithm>

SegmentSweep::SegmentSweep(const IntervalArray& intervals) : intervals(&intervals)
{
    SweepOrder(intervals, order);
}

void SegmentSweep::SweepOrder(const IntervalArray& intervals, IntArray& outOrder)
{
    const int32_t n = intervals.Count();
    outOrder.Resize(0);
    if (outOrder.Capacity() < n)
        outOrder.Reserve(n);
    for (int32_t i = 0; i < n; ++i) {
        const Interval& range = intervals[i];
        // NaN compares false both ways: `min <= max` keeps it out, and keeps the sort's
        // ordering strict.
        if (range.min <= range.max)
            outOrder.Append(i);
    }
    // Equal starts keep ascending index.
    // The sort's storage is kept between calls on this thread: the sweeps of the union
    // order tens of thousands of ranges several times per call.
    static thread_local geometry2d::detail::DoubleSortScratch<int32_t> scratch;
    geometry2d::detail::StableSortByDouble(outOrder.begin(), size_t(outOrder.Count()),
                                           [&intervals](int32_t i) { return intervals[i].min; }, scratch);
}

void SegmentSweep::ReorderAfterSmallMoves(const IntervalArray& intervals, IntArray& inOutOrder)
{
    const int32_t n = intervals.Count();
    const int32_t count = inOutOrder.Count();
    // The old order must hold exactly the non-empty ranges: its indices are distinct, so
    // equal counts with every index in range and non-empty settle it.
    int32_t nonEmpty = 0;
    for (int32_t i = 0; i < n; ++i)
        nonEmpty += intervals[i].min <= intervals[i].max ? 1 : 0;
    bool usable = nonEmpty == count;
    for (int32_t k = 0; usable && k < count; ++k) {
        const int32_t i = inOutOrder[k];
        usable = i >= 0 && i < n && intervals[i].min <= intervals[i].max;
    }
    if (!usable)
        return SweepOrder(intervals, inOutOrder);
    // SweepOrder's answer is the order by (start, index), a strict total order.
    const auto before = [&intervals](int32_t a, int32_t b) {
        return intervals[a].min < intervals[b].min || (intervals[a].min == intervals[b].min && a < b);
    };
    // Past this many steps the ranges moved far: a fresh sort costs less.
    int64_t budget = 8 * int64_t(count) + 64;
    for (int32_t k = 1; k < count; ++k) {
        const int32_t index = inOutOrder[k];
        int32_t at = k;
        for (; at > 0 && before(index, inOutOrder[at - 1]); --at)
            inOutOrder[at] = inOutOrder[at - 1];
        inOutOrder[at] = index;
        budget -= k - at;
        if (budget < 0)
            return SweepOrder(intervals, inOutOrder);
    }
}

int SegmentSweep::NextOverlap(int32_t& outFirst, int32_t& outSecond)
{
    const IntervalArray& ranges = *intervals;
    while (orderPosition < order.Count()) {
        const int32_t current = order[orderPosition];
        const Interval& cur = ranges[current];
        while (activePosition < active.Count()) {
            const int32_t earlier = active[activePosition];
            const Interval& other = ranges[earlier];
            if (other.max < cur.min) {
                // Later ranges start no earlier than cur, so this one overlaps none of them.
                active.RemoveAt(activePosition);
                continue;
            }
            ++activePosition;
            if (other.min <= cur.max) {
                outFirst = earlier;
                outSecond = current;
                return 1;
            }
        }
        active.Append(current);
        ++orderPosition;
        activePosition = 0;
    }
    return 0;
}

void SegmentSweep::Restart()
{
    active.Resize(0);
    orderPosition = 0;
    activePosition = 0;
}
