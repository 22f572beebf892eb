#include "geometry2d/internal/SegmentPairQueue.h"

#include <algorithm>
#include <cmath>
#include <limits>

// Cells along one axis: about twice the average extent, no thinner than rounding allows.
static double CellSize(double extentSum, int32_t count, double low, double high, double margin)
{
    const double size = 2.0 * extentSum / count + 2.0 * margin;
    return std::max(size, 1e-9 * std::max(std::fabs(low), std::fabs(high)));
}

static int32_t CellCount(double low, double high, double size)
{
    const double span = high - low;
    if (!(span > 0.0) || !std::isfinite(span) || !(size > 0.0) || !std::isfinite(size))
        return 1;
    return int32_t(std::min(span / size, 1e6)) + 1;
}

SegmentPairQueue::SegmentPairQueue(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin)
{
    Reset(xRanges, yRanges, margin);
}

void SegmentPairQueue::Reset(const IntervalArray& xRanges, const IntervalArray& yRanges, double margin)
{
    this->xRanges = &xRanges;
    this->yRanges = &yRanges;
    this->margin = margin;
    baseX = 0.0;
    baseY = 0.0;
    cellWidth = 1.0;
    cellHeight = 1.0;
    columns = 1;
    rows = 1;
    widenedList.clear();
    largestReach = 0.0;
    initial.clear();
    initialNext = 0;
    queue = {};
    last = Pair{};
    haveLast = false;
    const int32_t n = xRanges.Count();
    boxes.assign(size_t(n), CellBox{1, 0, 1, 0});
    reaches.assign(size_t(n), -1.0);
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0, xSum = 0.0, ySum = 0.0;
    int32_t count = 0;
    for (int32_t i = 0; i < n; ++i) {
        if (!Placed(i))
            continue;
        const Interval& x = xRanges[i];
        const Interval& y = yRanges[i];
        x0 = count == 0 ? x.min : std::min(x0, x.min);
        x1 = count == 0 ? x.max : std::max(x1, x.max);
        y0 = count == 0 ? y.min : std::min(y0, y.min);
        y1 = count == 0 ? y.max : std::max(y1, y.max);
        xSum += x.max - x.min;
        ySum += y.max - y.min;
        ++count;
    }
    if (count > 0) {
        baseX = x0;
        baseY = y0;
        cellWidth = CellSize(xSum, count, x0, x1, 0.0);
        cellHeight = CellSize(ySum, count, y0, y1, margin);
        columns = CellCount(x0, x1, cellWidth);
        rows = CellCount(y0, y1, cellHeight);
        // At most about one cell per two ranges: building the cells is most of the cost.
        const double cellsPerRange = double(columns) * double(rows) / (0.5 * count);
        if (cellsPerRange > 1.0) {
            const double grow = std::sqrt(cellsPerRange);
            cellWidth *= grow;
            cellHeight *= grow;
            columns = CellCount(x0, x1, cellWidth);
            rows = CellCount(y0, y1, cellHeight);
        }
    }
    cellsPerX = 1.0 / cellWidth;
    cellsPerY = 1.0 / cellHeight;
    for (int32_t i = 0; i < n; ++i) {
        if (Placed(i))
            boxes[size_t(i)] = CellsOf(i);
    }
    // Ranges seldom move more than a few margins in all the rounds, and finds seldom reach
    // more than a few margins further: lists that allow for more stay valid to the end.
    nearSlack = 128.0 * margin;
    nearExtra = 32.0 * margin;
    NewEpoch();
    cells.Build(size_t(columns) * size_t(rows), [&](auto&& add) {
        for (int32_t i = 0; i < n; ++i) {
            const CellBox& box = boxes[size_t(i)];
            for (int32_t cy = box.y0; cy <= box.y1; ++cy) {
                for (int32_t cx = box.x0; cx <= box.x1; ++cx)
                    add(size_t(cy) * size_t(columns) + size_t(cx), i);
            }
        }
    });
    // Whole columns are seldom asked for: their lists wait for the first scan that needs them.
    columnsBuilt = false;
}

void SegmentPairQueue::BuildColumns()
{
    const auto n = int32_t(boxes.size());
    columnLists.Build(size_t(columns), [&](auto&& add) {
        for (int32_t i = 0; i < n; ++i) {
            for (int32_t cx = boxes[size_t(i)].x0; cx <= boxes[size_t(i)].x1; ++cx)
                add(size_t(cx), i);
        }
    });
    columnsBuilt = true;
}

template <typename Visit>
void SegmentPairQueue::PackedLists::Build(size_t count, Visit&& visit)
{
    starts.assign(count + 1, 0);
    visit([this](size_t list, int32_t) { ++starts[list + 1]; });
    for (size_t l = 1; l <= count; ++l)
        starts[l] += starts[l - 1];
    entries.resize(size_t(starts[count]));
    fill.assign(starts.begin(), starts.end() - 1);
    visit([&](size_t list, int32_t index) { entries[size_t(fill[list]++)] = index; });
    hasExtras.assign(count, 0);
    extras.clear();
}

void SegmentPairQueue::PackedLists::Add(size_t list, int32_t index)
{
    extras[list].push_back(index);
    hasExtras[list] = 1;
}

void SegmentPairQueue::PackedLists::Remove(size_t list, int32_t index)
{
    for (int32_t k = starts[list]; k < starts[list + 1]; ++k) {
        if (entries[size_t(k)] == index) {
            entries[size_t(k)] = -1;
            return;
        }
    }
    if (!hasExtras[list])
        return;
    std::vector<int32_t>& extra = extras[list];
    const auto found = std::find(extra.begin(), extra.end(), index);
    if (found == extra.end())
        return;
    *found = extra.back();
    extra.pop_back();
}

template <typename Each>
void SegmentPairQueue::PackedLists::ForEach(size_t list, Each&& each) const
{
    for (int32_t k = starts[list]; k < starts[list + 1]; ++k) {
        if (entries[size_t(k)] >= 0)
            each(entries[size_t(k)]);
    }
    if (!hasExtras[list])
        return;
    for (const int32_t index : extras.find(list)->second)
        each(index);
}

void SegmentPairQueue::Place(int32_t index)
{
    if (!Placed(index))
        return;
    const CellBox box = CellsOf(index);
    boxes[size_t(index)] = box;
    for (int32_t cx = box.x0; cx <= box.x1; ++cx) {
        if (columnsBuilt)
            columnLists.Add(size_t(cx), index);
        for (int32_t cy = box.y0; cy <= box.y1; ++cy)
            cells.Add(size_t(cy) * size_t(columns) + size_t(cx), index);
    }
}

void SegmentPairQueue::Remove(int32_t index)
{
    const CellBox box = boxes[size_t(index)];
    for (int32_t cx = box.x0; cx <= box.x1; ++cx) {
        if (columnsBuilt)
            columnLists.Remove(size_t(cx), index);
        for (int32_t cy = box.y0; cy <= box.y1; ++cy)
            cells.Remove(size_t(cy) * size_t(columns) + size_t(cx), index);
    }
    boxes[size_t(index)] = CellBox{1, 0, 1, 0};
}

void SegmentPairQueue::NewEpoch()
{
    nearStart.assign(boxes.size(), -1);
    nearCount.resize(boxes.size());
    near.clear();
    epochX = *xRanges;
    epochY = *yRanges;
    drift = 0.0;
}

void SegmentPairQueue::Move(int32_t index)
{
    if (index < 0 || index >= int32_t(boxes.size()))
        return;
    const Interval& x = (*xRanges)[index];
    const Interval& y = (*yRanges)[index];
    const Interval& ex = epochX[index];
    const Interval& ey = epochY[index];
    const bool wasPlaced = ex.min <= ex.max && ey.min <= ey.max;
    const double moved = wasPlaced != Placed(index)
                             ? std::numeric_limits<double>::infinity()
                             : std::max({std::fabs(x.min - ex.min), std::fabs(x.max - ex.max), std::fabs(y.min - ey.min),
                                         std::fabs(y.max - ey.max)});
    // A range whose ends moved by d changes its distance to another by at most 2 d since
    // a list was made (both moved since the epoch), 4 d for the pair: an eighth of the
    // slack leaves room for rounding.
    if (nearSlack > 0.0) {
        if (!(moved <= drift))
            drift = moved;
        if (!(drift <= 0.125 * nearSlack))
            NewEpoch();
    }
    // The lists hold indices and the ranges are read afresh: a range that stays in the
    // same cells (most do, moved a little) needs no change.
    if (Placed(index) && boxes[size_t(index)] == CellsOf(index))
        return;
    Remove(index);
    Place(index);
}

template <typename Visit>
void SegmentPairQueue::ScanCells(double xLow, double xHigh, double yLow, double yHigh, Visit&& visit)
{
    // Cells grow with the coordinate, so a range meeting the box in x has its last column
    // at or after the box's first and its first at or before the box's last. A range in
    // several cells or columns is taken from the first of them the box reaches.
    const int32_t x0 = CellX(xLow);
    const int32_t x1 = CellX(xHigh);
    const int32_t y0 = CellY(yLow);
    const int32_t y1 = CellY(yHigh);
    const bool wholeColumns = y0 == 0 && y1 == rows - 1;
    if (wholeColumns && !columnsBuilt)
        BuildColumns();
    for (int32_t cx = x0; cx <= x1; ++cx) {
        if (wholeColumns) {
            columnLists.ForEach(size_t(cx), [&](int32_t other) {
                if (std::max(boxes[size_t(other)].x0, x0) == cx)
                    visit(other);
            });
            continue;
        }
        for (int32_t cy = y0; cy <= y1; ++cy) {
            cells.ForEach(size_t(cy) * size_t(columns) + size_t(cx), [&](int32_t other) {
                const CellBox& box = boxes[size_t(other)];
                if (std::max(box.x0, x0) == cx && std::max(box.y0, y0) == cy)
                    visit(other);
            });
        }
    }
}

void SegmentPairQueue::ListNear(int32_t index)
{
    const IntervalArray& xs = *xRanges;
    const IntervalArray& ys = *yRanges;
    const Interval& x = xs[index];
    const Interval& y = ys[index];
    // A little more than the slack covers the rounding of the tests against far-off
    // coordinates.
    const double slack =
        nearSlack + 1e-9 * (1.0 + std::fabs(x.min) + std::fabs(x.max) + std::fabs(y.min) + std::fabs(y.max));
    const double reach = margin + nearExtra + slack;
    const double xLow = x.min - slack, xHigh = x.max + slack;
    const double yLow = y.min - reach, yHigh = y.max + reach;
    nearStart[size_t(index)] = int32_t(near.size());
    ScanCells(xLow, xHigh, yLow, yHigh, [&](int32_t other) {
        const Interval& ox = xs[other];
        const Interval& oy = ys[other];
        if (other != index && ox.min <= xHigh && xLow <= ox.max && oy.min <= yHigh && yLow <= oy.max)
            near.push_back(other);
    });
    nearCount[size_t(index)] = int32_t(near.size()) - nearStart[size_t(index)];
}

template <typename Out>
void SegmentPairQueue::FindPairs(int32_t index, double extra, const Pair* after, Out&& out)
{
    if (!Placed(index))
        return;
    const IntervalArray& xs = *xRanges;
    const IntervalArray& ys = *yRanges;
    const Interval& x = xs[index];
    const Interval& y = ys[index];
    const double yMargin = margin + extra;
    const auto consider = [&](int32_t other) {
        const Interval& ox = xs[other];
        if (other == index || !(ox.min <= x.max && x.min <= ox.max))
            return;
        const Interval& oy = ys[other];
        if (!(oy.min <= y.max + yMargin && y.min <= oy.max + yMargin))
            return;
        // The sweep meets equal starts by index.
        const bool first = x.min < ox.min || (x.min == ox.min && index < other);
        const Pair pair = first ? Pair{ox.min, other, x.min, index} : Pair{x.min, index, ox.min, other};
        if (!after || pair > *after)
            out(pair);
    };
    if (nearSlack > 0.0 && extra <= nearExtra) {
        if (nearStart[size_t(index)] < 0)
            ListNear(index);
        const int32_t* list = near.data() + nearStart[size_t(index)];
        for (int32_t k = 0; k < nearCount[size_t(index)]; ++k)
            consider(list[k]);
        return;
    }
    // The test above adds the margin on the other side: a little slack covers its rounding.
    const double slack = 1e-9 * (1.0 + std::fabs(y.min) + std::fabs(y.max) + yMargin);
    ScanCells(x.min, x.max, y.min - yMargin - slack, y.max + yMargin + slack, consider);
}

void SegmentPairQueue::PairsWithin(int32_t index, double yMargin, std::vector<Pair>& out)
{
    if (index < 0 || index >= int32_t(boxes.size()))
        return;
    FindPairs(index, std::min(yMargin, margin) - margin, nullptr, [&out](const Pair& pair) { out.push_back(pair); });
}

void SegmentPairQueue::Start(const std::vector<int32_t>& hot)
{
    for (const int32_t index : widenedList)
        reaches[size_t(index)] = -1.0;
    widenedList.clear();
    largestReach = 0.0;
    queue = {};
    haveLast = false;
    initial.clear();
    initialNext = 0;
    // A pair of two hot ranges is found from both: it is kept from the one with the
    // larger index only.
    isHot.resize(boxes.size());
    for (const int32_t index : hot) {
        if (index >= 0 && index < int32_t(boxes.size()))
            isHot[size_t(index)] = 1;
    }
    for (const int32_t index : hot) {
        if (index < 0 || index >= int32_t(boxes.size()))
            continue;
        FindPairs(index, 0.0, nullptr, [this, index](const Pair& pair) {
            const int32_t other = pair.later == index ? pair.earlier : pair.later;
            if (!isHot[size_t(other)] || other < index)
                initial.push_back(pair);
        });
    }
    for (const int32_t index : hot) {
        if (index >= 0 && index < int32_t(boxes.size()))
            isHot[size_t(index)] = 0;
    }
    SortInitial();
}

void SegmentPairQueue::SortInitial()
{
    const auto before = [](const Pair& a, const Pair& b) { return b > a; };
    const size_t count = initial.size();
    if (count < 1024) {
        std::sort(initial.begin(), initial.end(), before);
        return;
    }
    // By the later range's start in linear time, then each run of one start (the pairs of
    // one later range, mostly) by the whole order.
    const geometry2d::detail::KeyedPlace* order = geometry2d::detail::StablePlacesByDouble(
        count, [this](size_t place) { return initial[place].laterStart; }, sortScratch);
    sortedInitial.resize(count);
    for (size_t k = 0; k < count; ++k)
        sortedInitial[k] = initial[order[k].place];
    for (size_t begin = 0; begin < count;) {
        size_t end = begin + 1;
        while (end < count && sortedInitial[end].laterStart == sortedInitial[begin].laterStart)
            ++end;
        if (end - begin > 1)
            std::sort(sortedInitial.begin() + ptrdiff_t(begin), sortedInitial.begin() + ptrdiff_t(end), before);
        begin = end;
    }
    initial.swap(sortedInitial);
}

void SegmentPairQueue::Widen(int32_t index)
{
    Reach(index, std::numeric_limits<double>::infinity());
}

void SegmentPairQueue::Reach(int32_t index, double reach)
{
    if (index < 0 || index >= int32_t(reaches.size()) || !(reach > reaches[size_t(index)]))
        return;
    if (reaches[size_t(index)] < 0.0)
        widenedList.push_back(index);
    // Growing in steps keeps a point that moves again and again from asking every time.
    const double grown = std::max({reach, 2.0 * reaches[size_t(index)], 4.0 * margin});
    reaches[size_t(index)] = grown;
    largestReach = std::max(largestReach, grown);
    FindPairs(index, grown + largestReach, haveLast ? &last : nullptr, [this](const Pair& pair) { queue.push(pair); });
}

int SegmentPairQueue::NextOverlap(int32_t& outFirst, int32_t& outSecond)
{
    for (;;) {
        const bool fromInitial = initialNext < initial.size();
        if (!fromInitial && queue.empty())
            return 0;
        Pair pair;
        if (fromInitial && (queue.empty() || queue.top() > initial[initialNext])) {
            pair = initial[initialNext++];
        } else {
            pair = queue.top();
            queue.pop();
        }
        // A pair found from both its ranges comes out twice in a row.
        if (haveLast && pair == last)
            continue;
        last = pair;
        haveLast = true;
        outFirst = pair.earlier;
        outSecond = pair.later;
        return 1;
    }
}
