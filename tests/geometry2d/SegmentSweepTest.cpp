/*
 * Checks the sweep that lists overlapping ranges, and the ordering by start that can also be asked
 * for alone, against slow but plain reference answers. Sweep gathers the pairs into a set, so the
 * tests don't depend on the order in which they come. The generated lists use fixed seeds and are
 * the same in each run. SweepOrder is compared with std::stable_sort, and ReorderAfterSmallMoves
 * is in turn compared with a fresh SweepOrder.
 */
#include "geometry2d/SegmentSweep.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using Pairs = std::set<std::pair<int32_t, int32_t>>;

// Every pair the sweep gives, checked to start with the earlier range.
Pairs Sweep(const IntervalArray& ranges)
{
    Pairs pairs;
    SegmentSweep sweep(ranges);
    int32_t a = -1;
    int32_t b = -1;
    while (sweep.NextOverlap(a, b)) {
        EXPECT_LE(ranges[a].min, ranges[b].min);
        // Stored smaller index first, so a pair given as (a, b) and later as (b, a) is caught as a
        // repeat too.
        EXPECT_TRUE(pairs.insert({std::min(a, b), std::max(a, b)}).second) << "pair given twice";
    }
    return pairs;
}

IntervalArray Ranges(std::initializer_list<Interval> list)
{
    IntervalArray ranges;
    for (const Interval& r : list)
        ranges.Append(r);
    return ranges;
}

}  // namespace

TEST(SegmentSweep, SmallCases)
{
    struct Case {
        const char* name;
        IntervalArray ranges;
        Pairs expected;
    };
    // Ranges are closed: {0, 1} and {1, 2} share the value 1, while {3, 4} starts after 2. In the
    // last row all three ranges hold the value 2, even {2, 2}, which is a single point, so every
    // pair is expected.
    const Case cases[] = {
        {"one range", Ranges({{0, 1}}), {}},
        {"touching ends count, gaps do not", Ranges({{0, 1}, {1, 2}, {3, 4}}), {{0, 1}}},
        {"nested", Ranges({{0, 10}, {2, 3}, {4, 5}}), {{0, 1}, {0, 2}}},
        {"empty ranges overlap nothing", Ranges({{1e20, -1e20}, {0, 5}, {1e20, -1e20}}), {}},
        {"not a number overlaps nothing", Ranges({{std::nan(""), 1}, {0, 5}}), {}},
        {"equal starts", Ranges({{2, 3}, {2, 4}, {2, 2}}), {{0, 1}, {0, 2}, {1, 2}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Sweep(c.ranges), c.expected);
    }
}

TEST(SegmentSweep, AgreesWithAllPairsAndRestarts)
{
    IntervalArray ranges;
    uint32_t state = 12345;
    const auto next = [&state] {
        // Unsigned arithmetic wraps, so the sequence is well defined. The result lies between 0
        // and 99.99 in steps of 0.01.
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    for (int i = 0; i < 300; ++i) {
        const double start = next();
        // Lengths stay below 5 while starts spread over almost 100, so a range meets only some of
        // the others.
        ranges.Append(Interval{start, start + next() / 20.0});
    }
    Pairs expected;
    for (int32_t i = 0; i < ranges.Count(); ++i) {
        for (int32_t j = i + 1; j < ranges.Count(); ++j) {
            if (ranges[i].min <= ranges[j].max && ranges[j].min <= ranges[i].max)
                expected.insert({i, j});
        }
    }
    // Guards the test itself: with few overlaps the comparison would prove little.
    ASSERT_GT(expected.size(), 100u);
    EXPECT_EQ(Sweep(ranges), expected);

    SegmentSweep sweep(ranges);
    int32_t a = 0, b = 0;
    size_t first = 0;
    while (sweep.NextOverlap(a, b))
        ++first;
    // The first pass has run to its end, so an equal second count shows that Restart brings back
    // the whole sweep.
    sweep.Restart();
    size_t second = 0;
    while (sweep.NextOverlap(a, b))
        ++second;
    EXPECT_EQ(first, expected.size());
    EXPECT_EQ(second, expected.size());
}

// The order agrees with a comparison sort of the starts, equal starts by index, for lists
// short and long (the long ones are sorted another way): starts with many ties, both signs,
// both zeros, huge and infinite values, and empty or NaN ranges left out.
TEST(SegmentSweep, SweepOrderAgreesWithComparisonSort)
{
    const double special[] = {0.0, -0.0, 1.0, -1.0, 1e-300, -1e-300, 1e300, -1e300, HUGE_VAL, -HUGE_VAL, 2.5, 2.5};
    for (const int count : {7, 300, 5000}) {
        SCOPED_TRACE(count);
        IntervalArray ranges;
        uint32_t state = 777u + uint32_t(count);
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            const uint32_t pick = state >> 8;
            double start = double(int32_t(pick % 2001) - 1000) / 8.0;  // many equal starts
            if (pick % 5 == 0)
                start = special[(pick / 5) % std::size(special)];
            Interval range{start, start + 1.0};
            // Empty because min lies above max. A NaN min makes the <= test below false as well,
            // so both kinds drop out of the expected list. An infinite start stays in: infinity +
            // 1 is still infinity, and min <= max holds.
            if (pick % 17 == 0)
                range = Interval{1e20, -1e20};
            if (pick % 23 == 0)
                range.min = std::nan("");
            ranges.Append(range);
        }
        std::vector<int32_t> expected;
        for (int32_t i = 0; i < ranges.Count(); ++i) {
            if (ranges[i].min <= ranges[i].max)
                expected.push_back(i);
        }
        // The indexes were pushed in rising order, so a stable sort leaves equal starts, -0.0 and
        // 0.0 among them, in index order. NaN starts are already out; they would break the strict
        // ordering the sort needs.
        std::stable_sort(expected.begin(), expected.end(),
                         [&](int32_t a, int32_t b) { return ranges[a].min < ranges[b].min; });
        IntArray order;
        SegmentSweep::SweepOrder(ranges, order);
        EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), expected);
    }
}

// Reordering the last order after the ranges changed gives a fresh sort's order, whether
// the change is small (the cheap path) or not (an emptied or filled range, far moves, an
// order left over from another list).
TEST(SegmentSweep, ReorderAfterSmallMovesAgreesWithFreshOrder)
{
    const auto build = [](int count, uint32_t seed) {
        IntervalArray ranges;
        uint32_t state = seed;
        for (int i = 0; i < count; ++i) {
            state = state * 1103515245u + 12345u;
            const double start = double(int32_t((state >> 8) % 401) - 200) / 4.0;  // many equal starts
            ranges.Append(Interval{start, start + 1.0});
        }
        return ranges;
    };
    struct Case {
        const char* name;
        void (*change)(IntervalArray& ranges);
    };
    const Case cases[] = {
        {"nothing moved", [](IntervalArray&) {}},
        {"every range nudged by a little",
         [](IntervalArray& ranges) {
             // Moves a start by at most 0.006. Different starts lie at least 0.25 apart, so only
             // ranges that were tied can change places.
             for (int32_t i = 0; i < ranges.Count(); ++i)
                 ranges[i].min += ((i * 7919) % 13 - 6) * 1e-3;
         }},
        {"a range emptied", [](IntervalArray& ranges) { ranges[5] = Interval{1e20, -1e20}; }},
        {"a NaN start", [](IntervalArray& ranges) { ranges[9].min = std::nan(""); }},
        {"ranges moved far",
         [](IntervalArray& ranges) {
             // Reverses the order and also empties ranges: one from -10 to -9 becomes min 10, max
             // -9, and must leave the order.
             for (int32_t i = 0; i < ranges.Count(); ++i)
                 ranges[i].min = -ranges[i].min;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalArray ranges = build(3000, 99u);
        IntArray order;
        SegmentSweep::SweepOrder(ranges, order);
        c.change(ranges);
        IntArray expected;
        SegmentSweep::SweepOrder(ranges, expected);
        SegmentSweep::ReorderAfterSmallMoves(ranges, order);
        EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), std::vector<int32_t>(expected.begin(), expected.end()));
    }
    // An order made for another, shorter list, and one whose emptied range is filled again.
    IntervalArray ranges = build(500, 7u);
    IntArray expected;
    SegmentSweep::SweepOrder(ranges, expected);
    IntArray other;
    // This order has at most 200 entries, so it lacks the indexes 200 to 499 that the result must
    // hold.
    SegmentSweep::SweepOrder(build(200, 8u), other);
    SegmentSweep::ReorderAfterSmallMoves(ranges, other);
    EXPECT_EQ(std::vector<int32_t>(other.begin(), other.end()), std::vector<int32_t>(expected.begin(), expected.end()));
    const Interval kept = ranges[3];
    ranges[3] = Interval{1e20, -1e20};
    IntArray order;
    SegmentSweep::SweepOrder(ranges, order);
    ranges[3] = kept;
    // The order was made while range 3 was empty, so index 3 has to be added. The ranges are again
    // those that expected was made from.
    SegmentSweep::ReorderAfterSmallMoves(ranges, order);
    EXPECT_EQ(std::vector<int32_t>(order.begin(), order.end()), std::vector<int32_t>(expected.begin(), expected.end()));
}
