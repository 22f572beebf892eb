#include "effects/FlagUnit.h"
#include "effects/qvFlag.h"

#include <benchmark/benchmark.h>

// One simulation step of a 40 x 40 cloth pinned on its left edge, after a second of
// waving so that the springs are working; the argument is the self-collision mode
// (1 none, 2 fast, 3 accurate).
static void BM_ClothFlagStep40x40(benchmark::State& state) {
    FlagUnit unit("Bench", 64, 48, 1.0);
    unit.nu = 40;
    unit.nv = 40;
    unit.selfCollision = int32_t(state.range(0));
    qvFlag flag(unit);
    flag.ApplyLocks();
    flag.maxSnapshots = 0;  // the cache's copies are not part of a step
    flag.AdvanceTo(30, false, true);
    int32_t frame = flag.CurrentFrame();
    for (auto _ : state) {
        flag.AdvanceTo(++frame, false, true);
        benchmark::DoNotOptimize(flag.particles[0].position);
    }
    state.SetItemsProcessed(state.iterations() * flag.particles.Count());
}
BENCHMARK(BM_ClothFlagStep40x40)->Arg(1)->Arg(2)->Arg(3)->Unit(benchmark::kMicrosecond);
