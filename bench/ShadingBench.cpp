/*
 * Times material shading, rectangle averaging and PNG loading. The two shading cases run the same
 * samples through SampleAt and ShadeAll, so the gap between them is the cost of the image map.
 * Pictures come from WritePicture, and a benchmark whose picture could not be written is skipped.
 * The image-map case also installs a media cache and shader media globally, and has to withdraw
 * them before it returns.
 */
#include "materials/ImageFile.h"
#include "materials/ImageMap.h"
#include "materials/MaterialX.h"
#include "materials/ShadingSample.h"

#include "render/ImageBuffer.h"
#include "render/ImageSampler.h"
#include "render/MediaCache.h"
#include "render/SceneShaderMedia.h"
#include "scene/LightX.h"
#include "scene/SceneX.h"

#include "io/ImageFileIO.h"

#include <FreeImage.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <random>
#include <string>

// Shading samples per second of a Standard material under one directional light, plain
// and with an image map in its colour channel; summed-area look-ups per second; the load
// of a 1920 × 1080 PNG through our glue next to FreeImage's load alone.

namespace {

constexpr int kSamples = 1024;

ShadingSample SampleAt(int i) {
    ShadingSample sample;
    // Samples sit at the middle of their step: i = 0 gives about 0.0005 and i = 1023 about 0.9995,
    // so u never reaches 0 or 1.
    const double u = (i + 0.5) / kSamples;
    sample.point = {u * 100.0, 20.0, 0.0};
    sample.normal = {0.0, 0.0, 1.0};
    sample.eye = {50.0, 50.0, 300.0};
    sample.footprint[0] = {u, 0.3, 0.0};
    // The second footprint point lies half a sample step, 0.5 / 1024, from the first in both
    // directions.
    sample.footprint[1] = {u + 0.5 / kSamples, 0.3 + 0.5 / kSamples, 0.0};
    return sample;
}

void ShadeAll(benchmark::State& state, MaterialX& material) {
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            // Built afresh for each call, so the set-up of the sample is part of the measured
            // time.
            ShadingSample sample = SampleAt(i);
            benchmark::DoNotOptimize(material.ShadeSample(sample, false, -1, 0, 0, nullptr, false));
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

std::string TempFile(const char* name) { return std::string("/tmp/tolbrane_bench_") + name; }

std::string WritePicture(const char* name, int w, int h) {
    const std::string path = TempFile(name);
    ImageBuffer image(w, h, kPixelFloat);
    // The fixed seed gives the same blue-channel noise on every run, over red and green ramps.
    std::mt19937 random(5);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.SetPixel(x, y, FloatColor{float(x) / w, float(y) / h, float(random() % 256) / 255.0f, 1.0f});
    return image.SaveToFile(path.c_str(), false) == 0 ? path : std::string();  // empty: not written
}

}  // namespace

static void BM_ShadeSampleStandard(benchmark::State& state) {
    SceneX scene;
    auto* light = new LightX(scene, "sun");  // the scene owns it
    light->SetType(LightType::Directional);
    light->UpdateLightDirection();
    auto* material = new MaterialX(scene, "m");  // the scene owns it
    ShadeAll(state, *material);
}
BENCHMARK(BM_ShadeSampleStandard);

static void BM_ShadeSampleImageMap(benchmark::State& state) {
    const std::string path = WritePicture("shade.png", 512, 512);
    if (path.empty()) return state.SkipWithError("the picture could not be written");
    SceneX scene;
    MediaCache cache;
    // The cache and media are locals registered by address, so both registrations must be cleared
    // before this function ends.
    SetMediaCache(&cache);
    SceneShaderMedia media(&cache);
    media.SetCurrentScene(&scene);
    SetShaderMedia(&media);
    auto* light = new LightX(scene, "sun");  // the scene owns it
    light->SetType(LightType::Directional);
    light->UpdateLightDirection();
    auto* map = new ImageMap(scene, "map");  // the scene owns it
    map->SetImagePath(path.c_str());
    auto* material = new MaterialX(scene, "m");  // the scene owns it
    // The channel refers to the map by name, which must match the ImageMap created above.
    material->SetChannelMap(0, "map", 0.0, true, true);
    ShadeAll(state, *material);
    // The image files are deleted while the cache is still installed, and the cache is withdrawn
    // last. The loop relies on each deletion taking the file off the scene's list; otherwise the
    // count would never reach 0.
    SetShaderMedia(nullptr);
    while (scene.ImageFileCount() > 0) delete scene.GetImageFile(0);
    SetMediaCache(nullptr);
    std::remove(path.c_str());
}
BENCHMARK(BM_ShadeSampleImageMap);

static void BM_SummedAreaLookups(benchmark::State& state) {
    auto image = std::make_unique<ImageBuffer>(1024, 1024, kPixelFloat);
    image->Fill(FloatColor{0.5f, 0.25f, 0.75f, 1.0f});
    ImageSampler sampler(image.get(), nullptr, false, false);
    for (auto _ : state) {
        for (int i = 0; i < kSamples; ++i) {
            // The rectangles stay inside the 1024-pixel image: x runs from 0 to about 1012.8 and y
            // from 1000 down to about 7.7, before adding 3.5 and 2.25.
            const double x = i * 0.99, y = 1000.0 - i * 0.97;
            FloatColor out;
            sampler.AverageRect(x, y, x + 3.5, y + 2.25, out);
            benchmark::DoNotOptimize(out);
        }
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_SummedAreaLookups);

static const std::string& FullHdPng() {
    // Written once, on the first call, so both load benchmarks read the same file; a failed write
    // is remembered as an empty path.
    static const std::string path = WritePicture("fullhd.png", 1920, 1080);
    return path;
}

static void BM_LoadPng1920x1080_Ours(benchmark::State& state) {
    const std::string& path = FullHdPng();
    if (path.empty()) return state.SkipWithError("the picture could not be written");
    for (auto _ : state) {
        ImageBuffer image;
        benchmark::DoNotOptimize(LoadImageFile(image, path.c_str()));
    }
}
BENCHMARK(BM_LoadPng1920x1080_Ours)->Unit(benchmark::kMillisecond);

static void BM_LoadPng1920x1080_FreeImageAlone(benchmark::State& state) {
    const std::string& path = FullHdPng();
    if (path.empty()) return state.SkipWithError("the picture could not be written");
    for (auto _ : state) {
        FIBITMAP* bitmap = FreeImage_Load(FIF_PNG, path.c_str(), 0);
        benchmark::DoNotOptimize(bitmap);
        // Unloading is timed too, matching the other benchmark, whose ImageBuffer is destroyed in
        // every iteration.
        FreeImage_Unload(bitmap);
    }
}
BENCHMARK(BM_LoadPng1920x1080_FreeImageAlone)->Unit(benchmark::kMillisecond);
