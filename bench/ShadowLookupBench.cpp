// Soft shadow lookups on a 256 × 256 shadow image holding a square caster over a floor, at
// shadow softnesses 4 (taps a texel apart) and 6 (taps between texels): lookups on a grid
// over the caster's edge, where the taps must be tested. Items are lookups.

#include "render/ShadowMap.h"

#include "app/DefaultScene.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

void BM_SoftShadowLookup(benchmark::State& state) {
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", true);
    LightX* light = nullptr;
    for (int32_t i = 0; light == nullptr && i < scene->LightCount(); ++i) {
        auto* candidate = dynamic_cast<LightX*>(scene->GetLight(i));
        if (candidate != nullptr && candidate->GetLightType() == LightType::Directional) light = candidate;
    }
    if (light == nullptr) {
        state.SkipWithError("no directional light");
        return;
    }
    light->SetShadowSoftness(static_cast<int32_t>(state.range(0)));
    constexpr int32_t kSide = 256;
    ShadowMap map(*light, kSide, kSide, -1, false);
    for (int32_t y = 0; y < kSide; ++y) {
        for (int32_t x = 0; x < kSide; ++x) {
            float* pixel = map.PixelAt(x, y);
            const bool caster = x >= 64 && x < 192 && y >= 64 && y < 192;
            pixel[0] = caster ? 10.0f : 20.0f;
            pixel[1] = pixel[0];
            pixel[3] = 1.0f;
            map.WidenPixelBounds(x, y);
        }
    }
    map.SummariseDepths();
    int64_t lookups = 0;
    for (auto _ : state) {
        double total = 0.0;
        for (double y = 40.25; y < 216.0; y += 1.5) {
            for (double x = 56.5; x < 72.0; x += 0.75, ++lookups)
                total += map.ShadowFactorOnSurface(x, y, 15.0, 0.01, -0.02);
        }
        benchmark::DoNotOptimize(total);
    }
    state.SetItemsProcessed(lookups);
}
BENCHMARK(BM_SoftShadowLookup)->Arg(4)->Arg(6)->Unit(benchmark::kMicrosecond);

}  // namespace
