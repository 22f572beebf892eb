/*
 * Times single evaluations of a ShaderBlock holding a ShaderColor, a ShaderGradient, or blurred
 * gradients in both its RGB and alpha slots. Each benchmark builds its own block and hands it to
 * RunBlock, so the cases share one sample walk and differ only in the block's set-up.
 */
#include "materials/ShaderBlock.h"
#include "materials/ShaderColor.h"
#include "materials/ShaderGradient.h"

#include <benchmark/benchmark.h>

// One sample of a block per iteration, walking across the texture.
static void RunBlock(benchmark::State& state, ShaderBlock& block) {
    FloatColor out{};
    double u = 0.0;
    for (auto _ : state) {
        u += 0.001;
        // With steps of 0.001, u starts over after about 1000 iterations; the other coordinate
        // stays at 0.5.
        if (u > 1.0)
            u = 0.0;
        block.evaluateShaderBlock(out, false, u, 0.5, u + 0.001, 0.501, 0.0, false, false, false);
        benchmark::DoNotOptimize(out);
    }
}

static void BM_ShaderBlockColor(benchmark::State& state) {
    ShaderBlock block;
    block.SetRgbShader(std::make_unique<ShaderColor>());
    RunBlock(state, block);
}
BENCHMARK(BM_ShaderBlockColor);

static void BM_ShaderBlockGradient(benchmark::State& state) {
    ShaderBlock block;
    block.SetRgbShader(std::make_unique<ShaderGradient>());
    RunBlock(state, block);
}
BENCHMARK(BM_ShaderBlockGradient);

// Blur 2: 5 x 5 taps per sample.
static void BM_ShaderBlockGradientBlurred(benchmark::State& state) {
    ShaderBlock block;
    block.SetRgbShader(std::make_unique<ShaderGradient>());
    block.SetAlphaShader(std::make_unique<ShaderGradient>());
    block.SetRgbBlur(2.0);
    RunBlock(state, block);
}
BENCHMARK(BM_ShaderBlockGradientBlurred);
