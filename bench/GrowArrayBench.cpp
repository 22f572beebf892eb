/*
 * Times appending n elements one by one to the project's growable arrays and to std::vector, with
 * 32-bit integers and with points of two doubles. Except in the reuse case, the container is
 * created inside the timed loop, so growth from a small start and the final release are both
 * counted. Taking the data pointer through DoNotOptimize keeps the appends from being optimised
 * away. Items processed is iterations times n, which makes rates comparable between sizes.
 */
#include "foundation/GrowArray.h"
#include "foundation/Point2.h"

#include <benchmark/benchmark.h>

#include <vector>

static void BM_GrowArrayAppendInt(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        IntArray a(10);
        for (int32_t i = 0; i < n; ++i) a.Append(i);
        benchmark::DoNotOptimize(a.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GrowArrayAppendInt)->Arg(100)->Arg(10000)->Arg(1000000);

static void BM_StdVectorPushBackInt(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        // No reserve call here, so the vector's reallocations are part of the result.
        std::vector<int32_t> v;
        for (int32_t i = 0; i < n; ++i) v.push_back(i);
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorPushBackInt)->Arg(100)->Arg(10000)->Arg(1000000);

static void BM_GrowArrayAppendPoint2(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        Point2Array a(10);
        for (int32_t i = 0; i < n; ++i) a.Append({double(i), double(-i)});
        benchmark::DoNotOptimize(a.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GrowArrayAppendPoint2)->Arg(100)->Arg(10000)->Arg(1000000);

/// Reused scratch: the count drops to 0 and the storage stays, as per-frame code does.
static void BM_GrowArrayAppendReused(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    // Lives outside the loop, so only the first pass has to grow to n points.
    Point2Array a(10);
    for (auto _ : state) {
        a.Resize(0);
        for (int32_t i = 0; i < n; ++i) a.Append({double(i), 1.0});
        benchmark::DoNotOptimize(a.Data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_GrowArrayAppendReused)->Arg(10000);

static void BM_StdVectorPushBackPoint2(benchmark::State& state) {
    const int32_t n = int32_t(state.range(0));
    for (auto _ : state) {
        std::vector<Point2> v;
        // Uses the same values as BM_GrowArrayAppendPoint2, so the two differ only in the
        // container.
        for (int32_t i = 0; i < n; ++i) v.push_back({double(i), double(-i)});
        benchmark::DoNotOptimize(v.data());
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_StdVectorPushBackPoint2)->Arg(100)->Arg(10000)->Arg(1000000);
