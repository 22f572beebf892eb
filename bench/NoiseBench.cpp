/*
 * Times noise and shader evaluations over one shared set of sample points. RunSamples owns the
 * timed loop and the points; each benchmark builds and configures its noise or shader first, so
 * setup stays out of the measurement, then hands over a body that makes one evaluation per point.
 * The shader benchmarks go through SampleShader, which adds the shader's argument list and a
 * footprint.
 */
#include "materials/ShaderGrid.h"
#include "materials/ShaderNoisePerlin.h"
#include "materials/ShaderNoiseWorley.h"
#include "materials/noise/PerlinNoise.h"
#include "materials/noise/WorleyNoise.h"

#include <benchmark/benchmark.h>

#include <memory>

// Samples per second of each noise and the grid shader: one item is one sample, taken
// along a diagonal scan line the way a renderer walks a tile.

namespace {

constexpr int kSamplesPerIteration = 1024;

// Calls body(u, v) 1024 times per benchmark iteration, with the same points each time. The body
// must pass its result to DoNotOptimize, or the compiler may drop the work being timed.
template <typename Body>
void RunSamples(benchmark::State& state, Body&& body) {
    for (auto _ : state) {
        for (int i = 0; i < kSamplesPerIteration; ++i) {
            // u runs from 0 up to but not including 1, while v falls from 1 to about 0.63. At i =
            // 512 the point is (0.5, 0.815).
            const double u = i * (1.0 / kSamplesPerIteration);
            body(u, 1.0 - 0.37 * u);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamplesPerIteration);
}

}  // namespace

static void BM_PerlinNoise2(benchmark::State& state) {
    auto perlin = std::make_unique<PerlinNoise>();
    RunSamples(state, [&](double u, double v) {
        // Spreads the scan line over 17 units instead of one: u = 0.5 becomes 8.5 and v = 0.815
        // becomes 13.855.
        const float p[2] = {static_cast<float>(u * 17.0), static_cast<float>(v * 17.0)};
        benchmark::DoNotOptimize(perlin->Noise2(p));
    });
}
BENCHMARK(BM_PerlinNoise2);

static void BM_PerlinNoise3(benchmark::State& state) {
    auto perlin = std::make_unique<PerlinNoise>();
    RunSamples(state, [&](double u, double v) {
        const float p[3] = {static_cast<float>(u * 17.0), static_cast<float>(v * 17.0), 0.5f};
        benchmark::DoNotOptimize(perlin->Noise3(p));
    });
}
BENCHMARK(BM_PerlinNoise3);

// The octave sum with the shader's default five octaves.
static void BM_PerlinSum2FiveOctaves(benchmark::State& state) {
    auto perlin = std::make_unique<PerlinNoise>();
    perlin->Configure(1, 5, 5.0f, 1.0f, 0.5f, 50);
    RunSamples(state, [&](double u, double v) {
        float p[2] = {static_cast<float>(u), static_cast<float>(v)};
        benchmark::DoNotOptimize(perlin->Sum2(p));
    });
}
BENCHMARK(BM_PerlinSum2FiveOctaves);

// Worley kinds 1 "Soft", 2 "Hard", 3 "Rings", 4 "Flat" (one sample) with the Euclidean metric.
static void BM_WorleyEvaluate(benchmark::State& state) {
    auto worley = std::make_unique<WorleyNoise>();
    worley->Configure(static_cast<int32_t>(state.range(0)), WorleyNoise::kEuclidean, 0.2f, 50, 5.0f, 5.0f, 1);
    RunSamples(state, [&](double u, double v) {
        double p[3] = {u, v, 0.0};
        benchmark::DoNotOptimize(worley->Evaluate(p));
    });
}
BENCHMARK(BM_WorleyEvaluate)->DenseRange(1, 4);

// Worley "Soft" under metrics 2 "Manhattan", 3 "Chebyshev", 4 "Minkovsky".
static void BM_WorleyMetric(benchmark::State& state) {
    auto worley = std::make_unique<WorleyNoise>();
    worley->Configure(WorleyNoise::kSoft, static_cast<int32_t>(state.range(0)), 0.2f, 50, 5.0f, 5.0f, 1);
    RunSamples(state, [&](double u, double v) {
        double p[3] = {u, v, 0.0};
        benchmark::DoNotOptimize(worley->Evaluate(p));
    });
}
BENCHMARK(BM_WorleyMetric)->DenseRange(2, 4);

// Evaluates the shader over a square from (u, v) to (u + footprint, v + footprint). A footprint of
// exactly 0 collapses it to a point and makes the last argument true.
template <typename ShaderType>
static void SampleShader(benchmark::State& state, ShaderType& shader, double footprint) {
    RunSamples(state, [&](double u, double v) {
        FloatColor out;
        shader.Evaluate(out, false, u, v, u + footprint, v + footprint, 0.0, footprint == 0.0);
        benchmark::DoNotOptimize(out);
    });
}

static void BM_ShaderNoisePerlin(benchmark::State& state) {
    auto shader = std::make_unique<ShaderNoisePerlin>();
    SampleShader(state, *shader, 0.0);
}
BENCHMARK(BM_ShaderNoisePerlin);

static void BM_ShaderNoiseWorley(benchmark::State& state) {
    auto shader = std::make_unique<ShaderNoiseWorley>();
    SampleShader(state, *shader, 0.0);
}
BENCHMARK(BM_ShaderNoiseWorley);

// Grid styles 1 "GridPaper" .. 4 "RadialTriangles" over a footprint of one 512th.
static void BM_ShaderGrid(benchmark::State& state) {
    auto shader = std::make_unique<ShaderGrid>();
    // Starts from the shader's own record, so the fields not set here keep their values when it is
    // handed back.
    GridPreset g = shader->GetRecord();
    g.style = static_cast<int32_t>(state.range(0));
    g.LineRotation = 15.0;
    shader->SetFromRecord(g);
    // The scan step is 1/1024, so a footprint of 1/512 is two steps wide and neighbouring samples
    // overlap.
    SampleShader(state, *shader, 1.0 / 512.0);
}
BENCHMARK(BM_ShaderGrid)->DenseRange(1, 4);
