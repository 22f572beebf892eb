// The gradient render of a 512 x 512 frame: a linear two-stop ramp (the corner samples are
// shared through the row buffers and agree, so no pixel is refined) and a radial one with
// growing rings (many pixels refined on the finer grid), in full and draft quality.

#include "managers/GradientRender.h"
#include "materials/Gradient.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

void BM_RenderGradient512(benchmark::State& state) {
    constexpr int32_t kSide = 512;
    Gradient gradient;
    gradient.type = static_cast<int32_t>(state.range(0));
    gradient.colorStops.Append(ColorStop(0.0, 0, 0, 0));
    gradient.colorStops.Append(ColorStop(1.0, 65535, 40000, 20000));
    GradientRenderSettings settings;
    settings.centreX = settings.centreY = kSide / 2.0;
    settings.size = 90;
    if (gradient.type == 3) settings.ringGrowthPercent = 120;
    const bool draft = state.range(1) != 0;
    std::vector<FloatColor> source(size_t(kSide) * kSide, FloatColor{0.2f, 0.3f, 0.4f, 1.0f});
    std::vector<FloatColor> out(source.size());
    for (auto _ : state) {
        RenderGradient(gradient, settings, source.data(), 0, out.data(), 0, kSide, kSide, 1.0, draft, false, nullptr);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetItemsProcessed(state.iterations() * kSide * kSide);
}
BENCHMARK(BM_RenderGradient512)
    ->ArgNames({"type", "draft"})
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({3, 0})
    ->Unit(benchmark::kMillisecond);

}  // namespace
