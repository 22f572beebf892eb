#include "geometry2d/OutlineFitter.h"

#include <benchmark/benchmark.h>

#include <cmath>

// A hand-drawn stroke: an S of `samples` points with a small deterministic wobble (an exact
// curve would let the error fall without end and measure only the iteration cap).
static Point2Array DrawnStroke(int samples) {
    Point2Array stroke;
    for (int i = 0; i < samples; ++i) {
        const double t = double(i) / (samples - 1);
        const double wobble = 0.05 * ((i * 7919) % 5 - 2);
        stroke.Append(Point2{200.0 * t + wobble, 60.0 * std::sin(2.0 * M_PI * t) - wobble});
    }
    return stroke;
}

// The bevel editor's call: tolerance 2, smoothing width 1 minus its setting (here 0.5).
static void BM_FitOutline(benchmark::State& state) {
    const Point2Array stroke = DrawnStroke(int(state.range(0)));
    for (auto _ : state) {
        FitResult result(stroke, 2.0, 0.5);
        benchmark::DoNotOptimize(result.Count());
    }
}
BENCHMARK(BM_FitOutline)->Arg(50)->Arg(200)->Unit(benchmark::kMillisecond);
