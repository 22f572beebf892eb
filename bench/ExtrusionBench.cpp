#include "extrude/ObjectX.h"

#include "extrude/ObjectXStyle.h"
#include "extrude/ProfileT.h"

#include "geometry2d/InputProfile2.h"
#include "mesh/PackedObjDB.h"
#include "scene/DAGNode.h"
#include "scene/DefaultScene.h"
#include "scene/SceneX.h"
#include "text/Font.h"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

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
    tolbrane::CodeList codes;
    for (uint16_t code = kFirst; code <= kLast; ++code) codes.Append(code);
    tolbrane::Font font(false, tolbrane::Font::kTrueType, "DejaVu Sans",
                        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", &codes);
    if (font.errorCode != 0) {
        state.SkipWithError("DejaVu Sans could not be read");
        return;
    }
    std::unique_ptr<SceneX> scene = NewDefaultScene("bench", true);
    std::vector<ProfileT*> glyphs;
    std::vector<ObjectX*> objects;
    for (uint16_t code = kFirst; code <= kLast; ++code) {
        InputProfile2 outline = font.GlyphOutline(code);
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
