#pragma once

#include "geometry2d/SegmentSweep.h"

#include "geometry2d/internal/SortByDouble.h"

#include "foundation/GrowArray.h"

#include <cstdint>
#include <queue>
#include <unordered_map>
#include <vector>

/// For rounds over ranges of which only a few change between rounds: gives, in
/// SegmentBoxSweep's order, those of its pairs that involve a hot range (named at the
/// start of the round) or a range widened during the round, without sweeping the others.
/// The started ranges are kept in a grid of cells by x and y; the lists are borrowed, and a
/// range whose x or y range changes between rounds must be moved. Every range's y range
/// must be finite.
class SegmentPairQueue {
public:
    /// A queue over nothing, to be started with Reset.
    SegmentPairQueue() = default;
    SegmentPairQueue(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin);

    /// Places other lists' ranges as a new queue would, keeping this one's storage.
    void Reset(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin);

    /// Places the range again after its x or y range changed.
    void Move(int32_t index);
    /// Starts a round with the pairs of the hot ranges; widened ranges are forgotten.
    void Start(const std::vector<int32_t>& hot);
    /// Gives the next pair (outFirst met earlier in the sweep); 1 while there is one, then 0.
    int NextOverlap(int32_t& outFirst, int32_t& outSecond);
    /// From now on gives the range with every range that meets it in x, as SegmentBoxSweep
    /// does.
    void Widen(int32_t index);
    /// The range's y range may have grown by up to reach since the round started: from now
    /// on gives it with every range that meets it in x and whose y range comes within the
    /// margin plus reach plus the largest reach given in the round. A larger reach later
    /// adds the pairs it brings.
    void Reach(int32_t index, double reach);

    /// A pair in sweep order: by the later range's start and index, then the earlier's.
    struct Pair {
        double laterStart;
        int32_t later;
        double earlierStart;
        int32_t earlier;
        bool operator>(const Pair& other) const
        {
            if (laterStart != other.laterStart)
                return laterStart > other.laterStart;
            if (later != other.later)
                return later > other.later;
            if (earlierStart != other.earlierStart)
                return earlierStart > other.earlierStart;
            return earlier > other.earlier;
        }
        bool operator==(const Pair& other) const { return later == other.later && earlier == other.earlier; }
    };
    /// Every pair of the range with a range that meets it in x and comes within yMargin
    /// (at most the margin) in y, to out in no particular order; between rounds.
    void PairsWithin(int32_t index, double yMargin, std::vector<Pair>& out);

private:
    /// Lists of range indices packed in one array, filled once; a range placed again later
    /// goes to a list of extras (few ranges move to other cells between rounds).
    struct PackedLists {
        std::vector<int32_t> starts;   // list l: entries[starts[l]] .. entries[starts[l + 1] - 1]
        std::vector<int32_t> entries;  // -1: taken out
        std::vector<uint8_t> hasExtras;
        std::unordered_map<size_t, std::vector<int32_t>> extras;
        std::vector<int32_t> fill;  // used while building

        /// visit(add) calls add(list, index) for every entry, the same way each time.
        template <typename Visit>
        void Build(size_t count, Visit&& visit);
        void Add(size_t list, int32_t index);
        void Remove(size_t list, int32_t index);
        template <typename Each>
        void ForEach(size_t list, Each&& each) const;
    };
    struct CellBox {
        int32_t x0, x1, y0, y1;
        bool operator==(const CellBox&) const = default;
    };

    bool Placed(int32_t index) const
    {
        const Interval& x = (*xRanges)[index];
        return x.min <= x.max && (*yRanges)[index].min <= (*yRanges)[index].max;
    }
    /// Grows with the value (multiplying keeps rounding monotonic), clamped to the grid.
    static int32_t CellOf(double value, double base, double cellsPerUnit, int32_t count)
    {
        const double v = (value - base) * cellsPerUnit;
        if (!(v > 0.0))
            return 0;
        if (v >= double(count - 1))
            return count - 1;
        return int32_t(v);
    }
    int32_t CellX(double x) const { return CellOf(x, baseX, cellsPerX, columns); }
    int32_t CellY(double y) const { return CellOf(y, baseY, cellsPerY, rows); }
    CellBox CellsOf(int32_t index) const
    {
        return CellBox{CellX((*xRanges)[index].min), CellX((*xRanges)[index].max), CellY((*yRanges)[index].min),
                       CellY((*yRanges)[index].max)};
    }
    void Place(int32_t index);
    void Remove(int32_t index);
    /// Calls visit(other) once for every placed range in the cells of the box, and perhaps
    /// for others.
    template <typename Visit>
    void ScanCells(double xLow, double xHigh, double yLow, double yHigh, Visit&& visit);
    void BuildColumns();
    /// The pairs of the range with the ranges that meet it in x and come within the margin
    /// plus extra in y, those after `after` in sweep order, to out.
    template <typename Out>
    void FindPairs(int32_t index, double extra, const Pair* after, Out&& out);
    /// Lists the ranges near the range for later finds (see nearStart).
    void ListNear(int32_t index);
    /// Forgets the near lists and takes the ranges as they are now as the epoch.
    void NewEpoch();
    /// Sorts the initial pairs in sweep order.
    void SortInitial();

    const IntervalArray* xRanges = nullptr;
    const IntervalArray* yRanges = nullptr;
    double margin = 0.0;
    double baseX = 0.0, baseY = 0.0, cellWidth = 1.0, cellHeight = 1.0;
    double cellsPerX = 1.0, cellsPerY = 1.0;  // the cell sizes' inverses
    int32_t columns = 1, rows = 1;
    PackedLists cells;        // row-major
    PackedLists columnLists;  // per column of cells, the ranges in it
    bool columnsBuilt = false;  // columnLists holds the placed ranges
    std::vector<CellBox> boxes;               // per index, the cells it is in (x0 > x1: none)
    std::vector<double> reaches;  // per index, its reach in this round (negative: none)
    // The ranges near a range, listed when a find first asks for them: later rounds look at
    // those few instead of scanning cells. A list holds every range that came within
    // nearSlack in x and the margin plus nearExtra plus nearSlack in y when it was made;
    // while no range has moved more than an eighth of nearSlack from where it was at the
    // epoch, it holds every range a find with an extra up to nearExtra can give.
    std::vector<int32_t> nearStart;  // per index, where its list begins in near (-1: none)
    std::vector<int32_t> nearCount;  // per index
    std::vector<int32_t> near;
    IntervalArray epochX, epochY;  // per index, its ranges at the epoch
    double nearSlack = 0.0;        // 0: no lists
    double nearExtra = 0.0;
    double drift = 0.0;  // the largest move of a range's ends since the epoch
    std::vector<int32_t> widenedList;
    double largestReach = 0.0;
    std::vector<Pair> initial;  // the hot ranges' pairs, sorted
    std::vector<Pair> sortedInitial;
    geometry2d::detail::DoublePlaceScratch sortScratch;
    std::vector<uint8_t> isHot;  // per index, while Start runs
    size_t initialNext = 0;
    std::priority_queue<Pair, std::vector<Pair>, std::greater<Pair>> queue;  // widened ranges' pairs
    Pair last{};
    bool haveLast = false;
};
