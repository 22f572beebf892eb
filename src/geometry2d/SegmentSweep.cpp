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
