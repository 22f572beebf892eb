#include "geometry2d/SegmentBoxSweep.h"

#include <algorithm>
#include <cmath>
#include <limits>

SegmentBoxSweep::SegmentBoxSweep(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin)
{
    Reset(xRanges, yRanges, margin);
}

void SegmentBoxSweep::Reset(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin,
                            StartOrder start)
{
    this->margin = margin;
    largestReach = 0.0;
    widenedStarted.clear();
    started.clear();
    pending.clear();
    pendingNext = 0;
    orderPosition = 0;
    lastGiven = -1;
    current = false;
    dirty = false;
    anyReached = false;
    const int32_t n = xRanges.Count();
    if (start == StartOrder::FromLastSweep)
        SegmentSweep::ReorderAfterSmallMoves(xRanges, order);
    else
        SegmentSweep::SweepOrder(xRanges, order);
    position.assign(size_t(n), -1);
    reaches.assign(size_t(n), -1.0);

    // Buckets about four times as tall as the average range (a range then seldom lies in
    // more than two, and glyph edges are mostly short with a few tall ones), at most two
    // per range, and never so thin against the coordinates that rounding could move a value
    // by a whole bucket.
    double low = 0.0, high = 0.0, extents = 0.0;
    int32_t counted = 0;
    placed.resize(size_t(order.Count()));
    for (int32_t k = 0; k < order.Count(); ++k) {
        const int32_t i = order[k];
        position[size_t(i)] = k;
        const Interval& y = yRanges[i];
        placed[size_t(k)] = Placed{xRanges[i].min, xRanges[i].max, y.min, y.max, -1.0, 0};
        if (!(y.min <= y.max) || !std::isfinite(y.min) || !std::isfinite(y.max)) {
            reaches[size_t(i)] = std::numeric_limits<double>::infinity();
            placed[size_t(k)].reach = reaches[size_t(i)];
            continue;
        }
        low = counted == 0 ? y.min : std::min(low, y.min);
        high = counted == 0 ? y.max : std::max(high, y.max);
        extents += y.max - y.min;
        ++counted;
    }
    const double span = high - low;
    size_t count = 1;
    bucketScale = 1.0;
    if (counted > 0 && span > 0.0 && std::isfinite(span)) {
        const double bucketHeight = std::max({4.0 * extents / counted + 2.0 * margin, span / (2.0 * counted),
                                              1e-9 * std::max(std::fabs(low), std::fabs(high))});
        if (bucketHeight > 0.0 && std::isfinite(bucketHeight)) {
            count = size_t(span / bucketHeight) + 1;
            bucketScale = 1.0 / bucketHeight;
        }
    }
    bucketBase = low;
    lastBucket = int32_t(count) - 1;
    // The lists of a bucket keep their storage from sweep to sweep.
    buckets.resize(count);
    reachedBuckets.resize(count);
    for (size_t b = 0; b < count; ++b) {
        buckets[b].clear();
        reachedBuckets[b].clear();
    }
}

void SegmentBoxSweep::Widen(int32_t index)
{
    Reach(index, std::numeric_limits<double>::infinity());
}

void SegmentBoxSweep::Reach(int32_t index, double reach)
{
    if (index < 0 || index >= int32_t(reaches.size()) || !(reach > reaches[size_t(index)]))
        return;
    const int32_t at = position[size_t(index)];
    const bool wasReached = reaches[size_t(index)] >= 0.0;
    // Growing in steps keeps a point that moves again and again from asking every time.
    reaches[size_t(index)] = std::max({reach, 2.0 * reaches[size_t(index)], 4.0 * margin});
    dirty = true;
    if (!std::isinf(reaches[size_t(index)]))
        largestReach = std::max(largestReach, reaches[size_t(index)]);
    if (at < 0)
        return;
    placed[size_t(at)].reach = reaches[size_t(index)];
    // Ranges not started yet join their lists when they start.
    if (at >= orderPosition)
        return;
    if (std::isinf(reaches[size_t(index)]))
        widenedStarted.push_back(at);
    else if (!wasReached)
        EnterReached(at);
}

void SegmentBoxSweep::EnterReached(int32_t at)
{
    anyReached = true;
    Enter(reachedBuckets, at);
}

void SegmentBoxSweep::Enter(std::vector<std::vector<int32_t>>& lists, int32_t at)
{
    Placed& range = placed[size_t(at)];
    const int32_t low = BucketOf(range.yMin);
    const int32_t high = BucketOf(range.yMax);
    range.lowBucket = low;
    for (int32_t b = low; b <= high; ++b)
        lists[size_t(b)].push_back(at);
}

void SegmentBoxSweep::Gather(int32_t after)
{
    const Placed& range = placed[size_t(orderPosition)];
    const double start = range.xMin;
    pending.clear();
    pendingNext = 0;
    // A range that ends before the current one starts meets no later range either: it
    // leaves the list being scanned.
    const auto scan = [&](std::vector<int32_t>& list, auto&& wanted) {
        for (size_t k = 0; k < list.size();) {
            const int32_t at = list[k];
            if (placed[size_t(at)].xMax < start) {
                list[k] = list.back();
                list.pop_back();
                continue;
            }
            if (at > after && wanted(placed[size_t(at)]))
                pending.push_back(at);
            ++k;
        }
    };
    const double currentReach = std::max(range.reach, 0.0);
    if (std::isinf(currentReach)) {
        // Every started range; this list is kept in sweep order.
        size_t kept = 0;
        for (const int32_t at : started) {
            if (placed[size_t(at)].xMax < start)
                continue;
            started[kept++] = at;
            if (at > after)
                pending.push_back(at);
        }
        started.resize(kept);
        return;
    }
    const double reach = margin + currentReach;
    // Buckets grow with y; the test below adds the reach on the other side, and a little
    // slack covers its rounding.
    const double slack = 1e-9 * (1.0 + std::fabs(range.yMin) + std::fabs(range.yMax) + reach);
    const int32_t first = BucketOf(range.yMin - reach - slack);
    const int32_t last = BucketOf(range.yMax + reach + slack);
    for (int32_t b = first; b <= last; ++b) {
        scan(buckets[size_t(b)], [&](const Placed& other) {
            // A range in several buckets is taken from the first of them the query reaches;
            // reached ones come from their own list.
            if (other.reach >= 0.0 || std::max(other.lowBucket, first) != b)
                return false;
            return other.yMin <= range.yMax + reach && range.yMin <= other.yMax + reach;
        });
    }
    scan(widenedStarted, [](const Placed&) { return true; });
    if (pending.size() > 1)
        std::sort(pending.begin(), pending.end());
    if (!anyReached)
        return;
    // Reached ranges lie in buckets by their own y range and may come nearer by their reach.
    const size_t unreached = pending.size();
    const double reachedSlack = 1e-9 * (1.0 + std::fabs(range.yMin) + std::fabs(range.yMax) + reach + largestReach);
    const int32_t reachedFirst = BucketOf(range.yMin - reach - largestReach - reachedSlack);
    const int32_t reachedLast = BucketOf(range.yMax + reach + largestReach + reachedSlack);
    for (int32_t b = reachedFirst; b <= reachedLast; ++b) {
        scan(reachedBuckets[size_t(b)], [&](const Placed& other) {
            if (std::isinf(other.reach) || std::max(other.lowBucket, reachedFirst) != b)
                return false;
            return other.yMin <= range.yMax + reach + other.reach && range.yMin <= other.yMax + reach + other.reach;
        });
    }
    if (unreached == pending.size())
        return;
    std::sort(pending.begin() + ptrdiff_t(unreached), pending.end());
    if (unreached == 0)
        return;
    // Merged into a list kept for it: an in-place merge would allocate a buffer every time.
    merged.resize(pending.size());
    std::merge(pending.begin(), pending.begin() + ptrdiff_t(unreached), pending.begin() + ptrdiff_t(unreached),
               pending.end(), merged.begin());
    pending.swap(merged);
}

int SegmentBoxSweep::NextOverlap(int32_t& outFirst, int32_t& outSecond)
{
    while (orderPosition < order.Count()) {
        if (!current) {
            Gather(-1);
            current = true;
            dirty = false;
            lastGiven = -1;
        } else if (dirty) {
            Gather(lastGiven);
            dirty = false;
        }
        if (pendingNext < pending.size()) {
            lastGiven = pending[pendingNext++];
            outFirst = order[lastGiven];
            outSecond = order[orderPosition];
            return 1;
        }
        // The current range starts: it joins the buckets its y range reaches.
        const double reach = placed[size_t(orderPosition)].reach;
        started.push_back(orderPosition);
        if (std::isinf(reach))
            widenedStarted.push_back(orderPosition);
        else if (reach >= 0.0)
            EnterReached(orderPosition);
        else
            Enter(buckets, orderPosition);
        ++orderPosition;
        current = false;
    }
    return 0;
}
