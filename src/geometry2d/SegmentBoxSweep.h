#pragma once

#include "geometry2d/SegmentSweep.h"

#include "foundation/GrowArray.h"

#include <cstdint>
#include <vector>

/// The pairs of SegmentSweep over the x ranges that also come within a margin of each
/// other in y, in the order SegmentSweep gives them: by the later range's place in the
/// sweep, then by the earlier one's. Ranges that meet in x but lie apart in y (edges of
/// different text lines) are never looked at: the started ranges are kept in buckets by y.
/// A range can be widened while the sweep runs (its ends moved): from then on it is given
/// with every range that meets it in x, whatever their y. A range whose y range is empty
/// or not finite is widened from the start. Both lists are read when the sweep is made.
class SegmentBoxSweep {
public:
    /// How Reset orders the ranges: afresh, or from the last sweep's order when the same
    /// ranges have only moved a little since (the answer is the same; only its cost differs).
    enum class StartOrder { Fresh, FromLastSweep };

    /// A sweep over nothing, to be started with Reset.
    SegmentBoxSweep() = default;
    SegmentBoxSweep(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin);

    /// Starts a sweep over other lists, as a new sweep would, keeping this one's storage.
    void Reset(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin,
               StartOrder start = StartOrder::Fresh);

    /// Gives the next pair (outFirst met earlier in the sweep); 1 while there is one, then 0.
    int NextOverlap(int32_t& outFirst, int32_t& outSecond);

    /// From now on gives the range with every range that meets it in x, including later
    /// pairs of the current range.
    void Widen(int32_t index);
    /// The range's y range may have grown by up to reach since the sweep started: from now
    /// on gives it with every range that meets it in x and comes within the margin plus
    /// both ranges' reaches in y (a range not reached has none). A larger reach later adds
    /// the pairs it brings.
    void Reach(int32_t index, double reach);

private:
    /// Grows with y (multiplying by the scale keeps rounding monotonic), so the slack the
    /// scans add covers every range that can pair.
    int32_t BucketOf(double y) const
    {
        const double v = (y - bucketBase) * bucketScale;
        if (!(v > 0.0))
            return 0;
        if (v >= double(lastBucket))
            return lastBucket;
        return int32_t(v);
    }
    /// Puts a started position in the lists of the buckets its y range reaches.
    void Enter(std::vector<std::vector<int32_t>>& lists, int32_t at);
    /// Enter for a range with a finite reach.
    void EnterReached(int32_t at);
    /// Fills pending with the sweep positions of the started ranges that pair with the
    /// current one and come after position `after`, ascending.
    void Gather(int32_t after);

    /// What the scans read of a range, by its place in the sweep: ranges started close
    /// together in x sit close together in memory.
    struct Placed {
        double xMin;
        double xMax;
        double yMin;
        double yMax;
        double reach;       // as in reaches
        int32_t lowBucket;  // the bucket of yMin, once started
    };

    double margin = 0.0;
    IntArray order;                          // indices of non-empty x ranges by ascending start
    std::vector<int32_t> position;           // per index, its place in order (-1: none)
    std::vector<double> reaches;             // per index (negative: none, infinite: widened)
    std::vector<Placed> placed;              // per position in order
    std::vector<std::vector<int32_t>> buckets;  // started positions whose y range reaches the bucket
    std::vector<std::vector<int32_t>> reachedBuckets;  // the same for ranges with a finite reach
    double largestReach = 0.0;               // the largest finite reach given
    std::vector<int32_t> widenedStarted;     // started positions of ranges with an infinite reach
    std::vector<int32_t> started;            // started positions, ascending (some ended)
    double bucketBase = 0.0;
    double bucketScale = 1.0;  // buckets per unit of y
    int32_t lastBucket = 0;
    std::vector<int32_t> pending;            // positions paired with the current range
    std::vector<int32_t> merged;             // Gather's scratch for merging into pending
    size_t pendingNext = 0;
    int32_t orderPosition = 0;
    int32_t lastGiven = -1;  // position of the last range given with the current one
    bool current = false;    // pending belongs to order[orderPosition]
    bool dirty = false;      // a reach grew since pending was filled
    bool anyReached = false; // a range was entered in reachedBuckets since Reset
};
