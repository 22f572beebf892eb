#include "geometry2d/SegmentBoxSweep.h"

#include "geometry2d/internal/SegmentPairQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

namespace {

using PairList = std::vector<std::pair<int32_t, int32_t>>;

bool MeetInY(const Interval& a, const Interval& b, double margin)
{
    return a.min <= b.max + margin && b.min <= a.max + margin;
}

// Widens a range after every fifth pair given (when widenEvery is set), chosen from the pair.
int32_t WidenChoice(int32_t first, int32_t second, int32_t count)
{
    return (first * 31 + second * 7) % count;
}

// SegmentSweep's pairs that meet in y or involve a widened range, widening as the box sweep
// is told to below.
PairList Expected(const IntervalArray& xs, const IntervalArray& ys, double margin, bool widenEvery)
{
    PairList pairs;
    std::set<int32_t> widened;
    for (int32_t i = 0; i < ys.Count(); ++i) {
        if (!(ys[i].min <= ys[i].max) || !std::isfinite(ys[i].min) || !std::isfinite(ys[i].max))
            widened.insert(i);
    }
    SegmentSweep sweep(xs);
    int32_t a = 0, b = 0;
    while (sweep.NextOverlap(a, b)) {
        if (!widened.count(a) && !widened.count(b) && !MeetInY(ys[a], ys[b], margin))
            continue;
        pairs.emplace_back(a, b);
        if (widenEvery && pairs.size() % 5 == 0)
            widened.insert(WidenChoice(a, b, xs.Count()));
    }
    return pairs;
}

// The box sweep's pairs that involve a hot or widened range, widening the same way.
PairList ExpectedHot(const IntervalArray& xs, const IntervalArray& ys, double margin, const std::vector<int32_t>& hot)
{
    PairList pairs;
    std::set<int32_t> involved(hot.begin(), hot.end());
    SegmentBoxSweep sweep(xs, ys, margin);
    int32_t a = 0, b = 0;
    while (sweep.NextOverlap(a, b)) {
        if (!involved.count(a) && !involved.count(b))
            continue;
        pairs.emplace_back(a, b);
        if (pairs.size() % 5 == 0) {
            const int32_t chosen = WidenChoice(a, b, xs.Count());
            sweep.Widen(chosen);
            involved.insert(chosen);
        }
    }
    return pairs;
}

PairList GivenHot(SegmentPairQueue& queue, const IntervalArray& xs, const std::vector<int32_t>& hot)
{
    PairList pairs;
    queue.Start(hot);
    int32_t a = 0, b = 0;
    while (queue.NextOverlap(a, b)) {
        pairs.emplace_back(a, b);
        if (pairs.size() % 5 == 0)
            queue.Widen(WidenChoice(a, b, xs.Count()));
    }
    return pairs;
}

PairList Drain(SegmentBoxSweep& sweep, int32_t count, bool widenEvery)
{
    PairList pairs;
    int32_t a = 0, b = 0;
    while (sweep.NextOverlap(a, b)) {
        pairs.emplace_back(a, b);
        if (widenEvery && pairs.size() % 5 == 0)
            sweep.Widen(WidenChoice(a, b, count));
    }
    return pairs;
}

PairList Given(const IntervalArray& xs, const IntervalArray& ys, double margin, bool widenEvery)
{
    SegmentBoxSweep sweep(xs, ys, margin);
    return Drain(sweep, xs.Count(), widenEvery);
}

}  // namespace

// The box sweep gives exactly the interval sweep's pairs that meet in y, in its order; a
// widened range from the moment it is widened gives all its pairs, later ones of the current
// range included; ranges with empty or NaN y ranges, on lines far apart, or all in one place.
TEST(SegmentBoxSweep, GivesTheIntervalSweepsPairsThatMeetInY)
{
    uint32_t state = 2024;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    struct Case {
        const char* name;
        int lines;          // rows of ranges, 1000 apart in y
        double yScale;      // height of the ranges
        double margin;
        int oddEvery;       // every so many ranges gets an empty or NaN y range (0: none)
    };
    const Case cases[] = {
        {"one line", 1, 5.0, 0.001, 0},
        {"ten lines overlapping in x", 10, 5.0, 0.0, 0},
        {"margin larger than the gaps", 4, 0.5, 3.0, 0},
        {"flat ranges, all at one y", 1, 0.0, 0.0, 0},
        {"empty and NaN y ranges", 3, 5.0, 0.001, 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IntervalArray xs;
        IntervalArray ys;
        for (int i = 0; i < 400; ++i) {
            const double x = next();
            xs.Append(Interval{x, x + next() / 30.0});
            const double y = (i % c.lines) * 1000.0 + next() / 10.0 * c.yScale;
            ys.Append(Interval{y, y + next() / 20.0 * c.yScale});
            if (c.oddEvery && i % c.oddEvery == 0)
                ys[i] = (i / c.oddEvery) % 2 ? Interval{1e20, -1e20} : Interval{std::nan(""), y};
        }
        for (const bool widen : {false, true}) {
            const PairList expected = Expected(xs, ys, c.margin, widen);
            ASSERT_GT(expected.size(), 20u);
            EXPECT_EQ(Given(xs, ys, c.margin, widen), expected) << (widen ? "widening" : "");
        }
    }
}

// Rounds over ranges of which a few move between rounds: the pair queue gives exactly the
// box sweep's pairs that involve a hot range or one widened during the round, in its order:
// with new hot ranges each round and random moves, one far outside the others; with moves
// far and wide that also take hot ranges and put one range onto a hot one; and with small
// moves of ranges near the same hot ranges round after round (the ranges the queue found
// near a hot range in one round serve the next).
TEST(SegmentPairQueue, GivesTheBoxSweepsPairsOfHotRanges)
{
    struct Case {
        const char* name;
        int rounds;
        double farShift;    // the first move of a round (0: none)
        double shiftScale;  // of the other moves
        bool sameHot;       // the same hot ranges every round
        bool movesHot;      // every third move is of a hot range; with farShift one range
                            // also jumps onto a hot one
        size_t minPairs;    // a round gives more pairs than this
    };
    const Case cases[] = {
        {"random moves, one far outside", 4, 5000.0, 1.0, false, false, 20},
        {"moves far and wide", 6, 5000.0, 1.0, false, true, 10},
        {"small moves near the same hot ranges", 6, 0.0, 0.5, true, true, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t state = 77;
        const auto next = [&state] {
            state = state * 1103515245u + 12345u;
            return double((state >> 8) % 10000) / 100.0;
        };
        IntervalArray xs;
        IntervalArray ys;
        for (int i = 0; i < 500; ++i) {
            const double x = next();
            xs.Append(Interval{x, x + next() / 30.0});
            const double y = (i % 5) * 300.0 + next() / 4.0;
            ys.Append(Interval{y, y + next() / 20.0});
        }
        xs[7] = Interval{1e20, -1e20};  // no edge
        ys[7] = Interval{1e20, -1e20};
        const double margin = 0.5;
        SegmentPairQueue queue(xs, ys, margin);
        std::vector<int32_t> hot;
        for (int round = 0; round < c.rounds; ++round) {
            SCOPED_TRACE(round);
            if (round == 0 || !c.sameHot) {
                hot.clear();
                for (int k = 0; k < 40; ++k)
                    hot.push_back(int32_t(next() * 5.0) % xs.Count());
                hot.push_back(7);
            }
            const PairList expected = ExpectedHot(xs, ys, margin, hot);
            ASSERT_GT(expected.size(), c.minPairs);
            EXPECT_EQ(GivenHot(queue, xs, hot), expected);
            // Some ranges move before the next round.
            for (int k = 0; k < 30; ++k) {
                const bool movesHot = c.movesHot && k % 3 == 0;
                const int32_t i = movesHot ? hot[size_t(k) % hot.size()] : int32_t(next() * 5.0) % xs.Count();
                if (i == 7)
                    continue;
                if (k == 1 && c.movesHot && c.farShift != 0.0 && hot[0] != 7) {
                    xs[i] = xs[hot[0]];
                    ys[i] = ys[hot[0]];
                    queue.Move(i);
                    continue;
                }
                const double shift = k == 0 && c.farShift != 0.0 ? c.farShift : (next() / 10.0 - 5.0) * c.shiftScale;
                xs[i] = Interval{xs[i].min + shift, xs[i].max + shift};
                ys[i] = Interval{ys[i].min - shift, ys[i].max - shift + next() / 50.0 * c.shiftScale};
                queue.Move(i);
            }
        }
    }
}

// Between rounds the queue lists a range's pairs within a y margin (at most its own) as a
// brute-force look at every other range finds them: ranges that meet it in x, ends
// included, whose y ranges come within the margin, the one the sweep meets first as the
// earlier; on a new queue, after a round with small moves (from the ranges listed near
// each one) and after a far move; an empty range and an index out of range give nothing.
TEST(SegmentPairQueue, PairsWithinGivesEveryPairWithinTheMargin)
{
    uint32_t state = 31;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    IntervalArray xs;
    IntervalArray ys;
    for (int i = 0; i < 300; ++i) {
        // Starts on a coarse grid, so that equal starts and touching ends occur.
        const double x = std::floor(next()) * 0.5;
        xs.Append(Interval{x, x + std::floor(next() / 20.0) * 0.5});
        const double y = (i % 3) * 200.0 + next() / 5.0;
        ys.Append(Interval{y, y + next() / 25.0});
    }
    xs[11] = Interval{1e20, -1e20};  // no edge
    ys[11] = Interval{1e20, -1e20};
    const double margin = 0.5;
    struct Key {
        int32_t earlier;
        int32_t later;
        double earlierStart;
        double laterStart;
        auto operator<=>(const Key&) const = default;
    };
    const auto bruteForce = [&](int32_t index, double yMargin) {
        std::vector<Key> keys;
        const Interval& x = xs[index];
        if (!(x.min <= x.max))
            return keys;
        for (int32_t other = 0; other < xs.Count(); ++other) {
            const Interval& ox = xs[other];
            if (other == index || !(ox.min <= ox.max) || ox.max < x.min || x.max < ox.min)
                continue;
            if (!MeetInY(ys[index], ys[other], yMargin))
                continue;
            const bool first = x.min < ox.min || (x.min == ox.min && index < other);
            keys.push_back(first ? Key{index, other, x.min, ox.min} : Key{other, index, ox.min, x.min});
        }
        std::sort(keys.begin(), keys.end());
        return keys;
    };
    SegmentPairQueue queue(xs, ys, margin);
    const auto check = [&] {
        size_t total = 0;
        for (const double yMargin : {0.0, 0.2, margin, 2.0 * margin}) {
            SCOPED_TRACE(yMargin);
            for (int32_t index = 0; index < xs.Count(); ++index) {
                std::vector<SegmentPairQueue::Pair> found;
                queue.PairsWithin(index, yMargin, found);
                std::vector<Key> keys;
                for (const SegmentPairQueue::Pair& pair : found)
                    keys.push_back(Key{pair.earlier, pair.later, pair.earlierStart, pair.laterStart});
                std::sort(keys.begin(), keys.end());
                ASSERT_EQ(keys, bruteForce(index, std::min(yMargin, margin))) << "range " << index;
                total += keys.size();
            }
        }
        EXPECT_GT(total, 1000u);
        std::vector<SegmentPairQueue::Pair> none;
        queue.PairsWithin(-1, margin, none);
        queue.PairsWithin(xs.Count(), margin, none);
        EXPECT_TRUE(none.empty());
    };
    const auto moveSome = [&](double farShift) {
        for (int k = 0; k < 20; ++k) {
            const int32_t i = int32_t(next() * 3.0) % xs.Count();
            if (i == 11)
                continue;
            const double shift = k == 0 && farShift != 0.0 ? farShift : (next() / 100.0 - 0.5) * 0.1;
            xs[i] = Interval{xs[i].min + shift, xs[i].max + shift};
            ys[i] = Interval{ys[i].min + shift, ys[i].max + shift};
            queue.Move(i);
        }
    };
    std::vector<int32_t> hot;
    for (int32_t i = 0; i < xs.Count(); i += 4)
        hot.push_back(i);
    {
        SCOPED_TRACE("new queue");
        check();
    }
    {
        SCOPED_TRACE("after a round and small moves");
        queue.Start(hot);
        int32_t a = 0, b = 0;
        while (queue.NextOverlap(a, b)) {
        }
        moveSome(0.0);
        check();
    }
    {
        SCOPED_TRACE("after a far move");
        moveSome(3000.0);
        check();
    }
}

namespace {

// Runs a sweep (or queue) that is told after every third pair that a range chosen from the
// pair has grown in y by a reach, and checks what it gives against SegmentSweep's pairs: in
// their order, each once, and every pair a near-contact test could accept at that moment,
// those that meet in y within the margin plus both ranges' reaches so far (or, with hot
// ranges, only those involving a hot or reached range).
template <typename Sweep>
void CheckReaches(Sweep& sweep, const IntervalArray& xs, const IntervalArray& ys, double margin,
                  const std::set<int32_t>* hot)
{
    const auto reachOf = [](int32_t first, int32_t second) { return 0.05 * ((first + second) % 7); };
    PairList given;
    int32_t a = 0, b = 0;
    while (sweep.NextOverlap(a, b)) {
        given.emplace_back(a, b);
        if (given.size() % 3 == 0)
            sweep.Reach(WidenChoice(a, b, xs.Count()), reachOf(a, b));
    }
    std::vector<double> reaches(size_t(xs.Count()), 0.0);
    size_t next = 0;
    size_t required = 0;
    SegmentSweep reference(xs);
    while (reference.NextOverlap(a, b)) {
        const bool reached = reaches[size_t(a)] > 0.0 || reaches[size_t(b)] > 0.0;
        const bool involved = !hot || hot->count(a) || hot->count(b);
        const double reach = margin + (reached ? reaches[size_t(a)] + reaches[size_t(b)] : 0.0);
        const bool must = (involved || reached) && MeetInY(ys[a], ys[b], reach);
        if (next < given.size() && given[next] == std::make_pair(a, b)) {
            ++next;
            if (next % 3 == 0) {
                double& r = reaches[size_t(WidenChoice(a, b, xs.Count()))];
                r = std::max(r, reachOf(a, b));
            }
        } else {
            EXPECT_FALSE(must) << "pair " << a << ", " << b << " left out";
        }
        required += must;
    }
    EXPECT_EQ(next, given.size()) << "pairs given out of order, twice or not overlapping in x";
    EXPECT_GT(required, 50u);
}

}  // namespace

TEST(SegmentBoxSweep, ReachedRangesGiveEveryPairTheirGrowthCanBringNear)
{
    uint32_t state = 99;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    IntervalArray xs;
    IntervalArray ys;
    for (int i = 0; i < 600; ++i) {
        const double x = next();
        xs.Append(Interval{x, x + next() / 30.0});
        const double y = (i % 4) * 100.0 + next() / 10.0;
        ys.Append(Interval{y, y + next() / 50.0});
    }
    const double margin = 0.01;
    {
        SCOPED_TRACE("box sweep");
        SegmentBoxSweep sweep(xs, ys, margin);
        CheckReaches(sweep, xs, ys, margin, nullptr);
    }
    {
        SCOPED_TRACE("pair queue");
        std::set<int32_t> hot;
        std::vector<int32_t> hotList;
        for (int32_t i = 0; i < xs.Count(); i += 3) {
            hot.insert(i);
            hotList.push_back(i);
        }
        SegmentPairQueue queue(xs, ys, margin);
        queue.Start(hotList);
        CheckReaches(queue, xs, ys, margin, &hot);
    }
}

// A sweep or queue started again on other lists gives exactly what a new one gives, whatever
// its last use left behind: widened and reached ranges, pairs not yet given, more buckets or
// cells than the new lists need.
TEST(SegmentBoxSweep, ResetGivesWhatANewSweepGives)
{
    uint32_t state = 4711;
    const auto next = [&state] {
        state = state * 1103515245u + 12345u;
        return double((state >> 8) % 10000) / 100.0;
    };
    // Every fiftieth range reaches to the end, so that widened ranges are still open when
    // the sweep is reset.
    const auto fill = [&](int count, int lines, IntervalArray& xs, IntervalArray& ys) {
        for (int i = 0; i < count; ++i) {
            const double x = next();
            xs.Append(Interval{x, i % 50 == 0 ? 200.0 : x + next() / 30.0});
            const double y = (i % lines) * 200.0 + next() / 4.0;
            ys.Append(Interval{y, y + next() / 20.0});
        }
    };
    IntervalArray firstXs, firstYs, xs, ys;
    fill(600, 6, firstXs, firstYs);
    fill(200, 1, xs, ys);
    const double margin = 0.01;

    SegmentBoxSweep sweep(firstXs, firstYs, 0.5);
    int32_t a = 0, b = 0;
    for (int k = 0; k < 300 && sweep.NextOverlap(a, b); ++k) {
        if (k % 4 == 0)
            sweep.Reach(WidenChoice(a, b, firstXs.Count()), 3.0);
        if (k % 9 == 0)
            sweep.Widen(50 * (k % 12));
    }
    sweep.Reset(xs, ys, margin);
    const PairList expected = Given(xs, ys, margin, true);
    ASSERT_GT(expected.size(), 20u);
    EXPECT_EQ(Drain(sweep, xs.Count(), true), expected);

    SegmentPairQueue queue(firstXs, firstYs, 0.5);
    std::vector<int32_t> firstHot;
    for (int k = 0; k < 60; ++k)
        firstHot.push_back(int32_t(next() * 6.0) % firstXs.Count());
    queue.Start(firstHot);
    for (int k = 0; k < 100 && queue.NextOverlap(a, b); ++k) {
        if (k % 4 == 0)
            queue.Reach(WidenChoice(a, b, firstXs.Count()), 3.0);
    }
    queue.Reset(xs, ys, margin);
    SegmentPairQueue fresh(xs, ys, margin);
    std::vector<int32_t> hot;
    for (int k = 0; k < 30; ++k)
        hot.push_back(int32_t(next() * 2.0) % xs.Count());
    const PairList expectedHot = GivenHot(fresh, xs, hot);
    ASSERT_GT(expectedHot.size(), 20u);
    EXPECT_EQ(GivenHot(queue, xs, hot), expectedHot);
}
