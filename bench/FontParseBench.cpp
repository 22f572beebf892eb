// Whole-font loads: every character a font maps (its Basic Multilingual Plane) parsed
// and converted to outlines by our font layer, next to FreeType loading and decomposing
// the same glyphs. Items are glyphs.

#include "text/Font.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

namespace {

const char* const kFonts[] = {
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    "/usr/share/fonts/opentype/urw-base35/NimbusSans-Regular.otf",
};
const int32_t kKinds[] = {tolbrane::Font::kTrueType, tolbrane::Font::kOpenType};

/// The characters below U+FFFF that the font maps, ascending (from FreeType's map).
std::vector<uint16_t> MappedCharacters(const char* path) {
    std::vector<uint16_t> codes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return codes;
    if (FT_New_Face(library, path, 0, &face) == 0) {
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0;
             c = FT_Get_Next_Char(face, c, &index)) {
            if (c < 0xFFFF) codes.push_back(uint16_t(c));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return codes;
}

void BM_FontToOutlines(benchmark::State& state) {
    const char* path = kFonts[state.range(0)];
    const std::vector<uint16_t> characters = MappedCharacters(path);
    for (auto _ : state) {
        tolbrane::CodeList codes;
        for (uint16_t c : characters) codes.Append(c);
        tolbrane::Font font(false, kKinds[state.range(0)], "", path, &codes);
        if (font.errorCode != 0) state.SkipWithError("font did not load");
        benchmark::DoNotOptimize(font.outlines.Data());
    }
    state.SetLabel(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}
BENCHMARK(BM_FontToOutlines)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

int CountMove(const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
int CountLine(const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
int CountConic(const FT_Vector*, const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}
int CountCubic(const FT_Vector*, const FT_Vector*, const FT_Vector*, void* user) {
    ++*static_cast<int*>(user);
    return 0;
}

void BM_FreeTypeLoadAndDecompose(benchmark::State& state) {
    const char* path = kFonts[state.range(0)];
    const std::vector<uint16_t> characters = MappedCharacters(path);
    FT_Outline_Funcs funcs = {CountMove, CountLine, CountConic, CountCubic, 0, 0};
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    for (auto _ : state) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, 0, &face) != 0) {
            state.SkipWithError("font did not load");
            break;
        }
        int segments = 0;
        for (uint16_t c : characters) {
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, c), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                FT_Outline_Decompose(&face->glyph->outline, &funcs, &segments);
        }
        benchmark::DoNotOptimize(segments);
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    state.SetLabel(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}
BENCHMARK(BM_FreeTypeLoadAndDecompose)->DenseRange(0, 1)->Unit(benchmark::kMillisecond);

}  // namespace
