#include "extrude/SidesAndBevels.h"

#include "mesh/PackedObjDB.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

// One glyph-sized loop (a wavy ring of 200 points) swept with a rounded bevel of 12
// points, as a text object does for every character on every change.
static void BM_SweepRoundedBevel(benchmark::State& state) {
    const int32_t mitre = static_cast<int32_t>(state.range(0));
    std::vector<Point2> points;
    for (int i = 0; i < 200; ++i) {
        const double a = 2.0 * M_PI * i / 200;
        const double r = 40.0 + 4.0 * std::sin(6.0 * a);
        points.push_back({r * std::cos(a), r * std::sin(a)});
    }
    SweepLoop loop;
    PrepareSweepLoop(points.data(), static_cast<int32_t>(points.size()), false, loop);
    BevelSection section;
    for (int k = 0; k <= 10; ++k) {
        const double a = 0.5 * M_PI * k / 10;
        section.Append(Point2{0.05 * std::sin(a), 0.05 * (1.0 - std::cos(a))}, 1.0 - k / 20.0, 0);
    }
    section.Append(Point2{0.05, 1.0}, 0.0, 0);
    SweepParams params;
    params.depth = 10.0;
    params.mitreMethod = mitre;
    SweepScratch scratch;
    PackedObjDB mesh;
    for (auto _ : state) {
        mesh.vertices.Resize(0);
        mesh.indices.Resize(0);
        mesh.faces.Resize(0);
        SweepSection(loop, section, params, scratch, mesh);
        benchmark::DoNotOptimize(mesh.vertices.Data());
    }
}
BENCHMARK(BM_SweepRoundedBevel)->Arg(0)->Arg(1);
