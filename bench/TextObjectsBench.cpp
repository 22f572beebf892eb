// 3D text of a 500-character paragraph: the layout alone, and the whole road from typed
// text to one extruded object per letter (layout, fonts, outlines, objects and their
// pivots, which mesh every letter). Items are characters.

#include "managers/DravObjectManager.h"
#include "managers/DravTrackManager.h"

#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "text/TextChar.h"
#include "text/TextLayout.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

std::string Paragraph(size_t length) {
    const std::string words = "The quick brown fox jumps over the lazy dog while five wizards box. ";
    std::string text;
    while (text.size() < length) text += words;
    text.resize(length);
    return text;
}

void BM_LayOutTextBlock(benchmark::State& state) {
    const std::string text = Paragraph(size_t(state.range(0)));
    SceneX scene;
    auto* block = new TextBlock(scene, "bench Block");  // the scene owns it
    TextAttr* attr = block->AddAttr();
    std::snprintf(attr->Name, sizeof attr->Name, "DejaVu Sans");
    attr->Index = TextAttr::FindFont(attr->Name);
    attr->UpdateGdiFont();
    for (char c : text) {
        TextChar* character = block->AddChar();
        character->Char = uint8_t(c);
    }
    const TextAttr defaultAttr;
    for (auto _ : state) {
        LayOutTextBlock(*block, block->lines, block->MaxWidth, defaultAttr);
        benchmark::DoNotOptimize(block->lines.Count());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(BM_LayOutTextBlock)->Arg(500)->Unit(benchmark::kMillisecond);

// Typed text to letters in a new scene, with or without the bevel library.
void MakeTextObjectsInNewScenes(benchmark::State& state, bool withBevel) {
    const std::string text = Paragraph(size_t(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        std::unique_ptr<SceneX> scene = NewDefaultScene("bench", withBevel);
        DravObjectManager manager;
        manager.SetScene(scene.get());
        state.ResumeTiming();
        benchmark::DoNotOptimize(manager.MakeTextObjects(text.c_str(), "DejaVu Sans", 72.0));
        state.PauseTiming();
        manager.SetScene(nullptr);
        scene.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_MakeTextObjects(benchmark::State& state) { MakeTextObjectsInNewScenes(state, false); }
BENCHMARK(BM_MakeTextObjects)->Arg(500)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same road from 100 to 20,000 letters in a scene made as the application makes it
// (with the bevel library): the time per letter stays flat, since naming a letter no
// longer searches every name of the scene.
void BM_MakeTextObjectsLetters(benchmark::State& state) { MakeTextObjectsInNewScenes(state, true); }
BENCHMARK(BM_MakeTextObjectsLetters)->Arg(100)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond)->Iterations(1);

// Scene time for the same paragraph on one track of two poses: every call evaluates
// the track at a new frame (alternating between the poses).
void BM_GoToFrame(benchmark::State& state) {
    const std::string text = Paragraph(size_t(state.range(0)));
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", false);
    DravObjectManager objects;
    DravTrackManager tracks;
    objects.SetScene(scene.get());
    tracks.SetScene(scene.get());
    objects.SetTrackManager(&tracks);
    objects.MakeTextObjects(text.c_str(), "DejaVu Sans", 72.0);
    tracks.AddPose(0, 30, 30);
    double frame = 0.0;
    for (auto _ : state) {
        frame = frame == 10.0 ? 40.0 : 10.0;
        tracks.GoToFrame(frame, true, false, true);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
    objects.SetScene(nullptr);
}
BENCHMARK(BM_GoToFrame)->Arg(500)->Unit(benchmark::kMillisecond);

}  // namespace
