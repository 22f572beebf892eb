#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "app/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include "support/TestFontPaths.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// The printable ASCII characters of DejaVu Sans; null (the benchmark skipped) when the
// font is not installed or cannot be read.
static std::unique_ptr<tolbrane::Font> AsciiFont(benchmark::State& state) {
    if (tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans)) {
        state.SkipWithError("DejaVu Sans not installed");
        return nullptr;
    }
    tolbrane::CodeList codes;
    for (uint16_t code = 32; code < 127; ++code) codes.Append(code);
    auto font = std::make_unique<tolbrane::Font>(false, tolbrane::Font::kTrueType, "DejaVu Sans",
                                                 tolbtest::fonts::kDejaVuSans, &codes);
    if (font->errorCode == 0) return font;
    state.SkipWithError("DejaVu Sans could not be read");
    return nullptr;
}

// A line of text: the 95 printable ASCII characters of DejaVu Sans, each a character
// object of a new scene's default style (its library bevel, depth 8), at the default text
// size. Every iteration marks every glyph's outline changed and pulls its mesh again, as
// an edit of the text does: flattening, face outline, front and back faces, sides and
// bevel. Counters: "glyph" rate and "s/glyph" (shown with an SI prefix, m = milliseconds).
static void BM_ExtrudeAsciiGlyphs(benchmark::State& state) {
    const int mode = static_cast<int>(state.range(0));
    constexpr uint16_t kFirst = 32;
    constexpr uint16_t kLast = 126;
    constexpr double kTextSize = 72.0;
    const std::unique_ptr<tolbrane::Font> font = AsciiFont(state);
    if (font == nullptr) return;
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", true);
    std::vector<ProfileT*> glyphs;
    std::vector<ObjectX*> objects;
    for (uint16_t code = kFirst; code <= kLast; ++code) {
        InputProfile2 outline = font->GlyphOutline(code);
        outline.Scale(kTextSize, kTextSize);
        const std::string name = "glyph" + std::to_string(code);
        auto* glyph = new ProfileT(*scene, name.c_str(), nullptr, 0);  // the scene owns it
        glyph->SetOutline(outline);
        auto* object =
            new ObjectX(*scene, ("character" + std::to_string(code)).c_str());  // the scene owns it
        object->SetFace(name.c_str());
        object->SetStyle(ObjectX::kDefaultStyleName);
        glyphs.push_back(glyph);
        objects.push_back(object);
    }
    int64_t faces = 0;
    for (auto _ : state) {
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i]->OutlineChanged();
            const PackedObjDB* mesh = objects[i]->MeshForMode(mode);
            if (mesh != nullptr) faces += mesh->faces.Count();
            benchmark::DoNotOptimize(mesh);
        }
    }
    const double perIteration = static_cast<double>(glyphs.size());
    state.counters["glyph"] = benchmark::Counter(perIteration, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["s/glyph"] = benchmark::Counter(
        perIteration, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["faces/glyph"] =
        benchmark::Counter(static_cast<double>(faces) / perIteration, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_ExtrudeAsciiGlyphs)
    ->ArgName("mode")
    ->Arg(DAGNode::kModePreview)
    ->Arg(DAGNode::kModeRender)
    ->Unit(benchmark::kMillisecond);

// A paragraph of 500 letters (spaces not counted), each a character object of the default
// style, re-extruded at Render quality as retyping the text does: the time per iteration
// is the time the whole paragraph takes.
static void BM_ExtrudeParagraph500(benchmark::State& state) {
    constexpr double kTextSize = 72.0;
    const char* text = "Sphinx of black quartz, judge my vow; The five boxing wizards jump quickly. ";
    const std::unique_ptr<tolbrane::Font> font = AsciiFont(state);
    if (font == nullptr) return;
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", true);
    std::vector<ProfileT*> glyphs;
    std::vector<ObjectX*> objects;
    for (size_t i = 0; objects.size() < 500; i = (i + 1) % std::strlen(text)) {
        const auto code = uint16_t(uint8_t(text[i]));
        if (code == ' ') continue;
        InputProfile2 outline = font->GlyphOutline(code);
        outline.Scale(kTextSize, kTextSize);
        const std::string name = "glyph" + std::to_string(objects.size());
        auto* glyph = new ProfileT(*scene, name.c_str(), nullptr, 0);  // the scene owns it
        glyph->SetOutline(outline);
        auto* object = new ObjectX(*scene, ("character" + std::to_string(objects.size())).c_str());
        object->SetFace(name.c_str());
        object->SetStyle(ObjectX::kDefaultStyleName);
        glyphs.push_back(glyph);
        objects.push_back(object);
    }
    for (auto _ : state) {
        for (size_t i = 0; i < glyphs.size(); ++i) {
            glyphs[i]->OutlineChanged();
            benchmark::DoNotOptimize(objects[i]->MeshForMode(DAGNode::kModeRender));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs.size()));
}
BENCHMARK(BM_ExtrudeParagraph500)->Unit(benchmark::kMillisecond);
