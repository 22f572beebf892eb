// Font loads, one font of each format (TrueType, OpenType CFF, Type 1): the whole font
// (every character it maps in its Basic Multilingual Plane that our font layer gives a
// glyph: a Type 1 font is read through its 256-code encoding, so its other glyphs are
// left out on both sides) and the subset a text uses (the 217 printable characters of
// code page 1252), parsed and converted to outlines by our font layer, next to FreeType
// loading and decomposing the same glyphs into stored outlines. The second argument: 0 whole
// font, 1 subset.
// Items are glyphs.

#include "text/Font.h"

#include "support/TestFontPaths.h"
#include "tests/support/FreeTypeCharacters.h"

#include <benchmark/benchmark.h>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <vector>

namespace {

const char* const kFonts[] = {
    tolbtest::fonts::kDejaVuSans,
    tolbtest::fonts::kNimbusSansOtf,
    tolbtest::fonts::kNimbusSansT1,
};
const int32_t kKinds[] = {tolbrane::Font::kTrueType, tolbrane::Font::kOpenType, tolbrane::Font::kType1};

// Unicode of the code page's 0x80 .. 0x9F (0: undefined).
constexpr uint16_t kHighCodes[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

struct Subset {
    std::vector<uint16_t> codes;    ///< code page 1252, as a text object asks our fonts
    std::vector<uint16_t> unicode;  ///< the same characters, as FreeType's map takes them
};

/// The printable characters of code page 1252.
Subset PrintableSubset() {
    Subset subset;
    for (uint16_t code = 0x21; code <= 0xFF; ++code) {
        if (code == 0x7F || code == 0xA0 || code == 0xAD) continue;
        const uint16_t character = code >= 0x80 && code <= 0x9F ? kHighCodes[code - 0x80] : code;
        if (character == 0) continue;
        subset.codes.push_back(code);
        subset.unicode.push_back(character);
    }
    return subset;
}

/// The characters of FreeTypeMappedCharacters for which our font layer loads a glyph (an outline
/// or an advance), so that both sides of the comparison do the same work.
std::vector<uint16_t> WholeFontCharacters(const char* path, int32_t kind) {
    const std::vector<uint16_t> mapped = tolbtest::FreeTypeMappedCharacters(path);
    tolbrane::CodeList codes;
    for (uint16_t c : mapped) codes.Append(c);
    tolbrane::Font font(false, kind, "", path, &codes);
    std::vector<uint16_t> loaded;
    for (uint16_t c : mapped) {
        const int32_t slot = font.SlotForCode(c, false);
        if (slot >= 0 && (font.outlines[slot].outlines.Count() > 0 || font.advances[slot] != 0.0f))
            loaded.push_back(c);
    }
    return loaded;
}

/// Whether the font is missing here, the benchmark then skipped with a message.
bool SkipMissingFont(benchmark::State& state, const char* path) {
    if (!tolbtest::fonts::Missing(path)) return false;
    state.SkipWithError("font not installed");
    return true;
}

void BM_FontToOutlines(benchmark::State& state) {
    const char* path = kFonts[state.range(0)];
    if (SkipMissingFont(state, path)) return;
    const int32_t kind = kKinds[state.range(0)];
    const std::vector<uint16_t> characters =
        state.range(1) == 0 ? WholeFontCharacters(path, kind) : PrintableSubset().codes;
    for (auto _ : state) {
        tolbrane::CodeList codes;
        for (uint16_t c : characters) codes.Append(c);
        tolbrane::Font font(false, kind, "", path, &codes);
        if (font.errorCode != 0) state.SkipWithError("font did not load");
        benchmark::DoNotOptimize(font.outlines.Data());
    }
    state.SetLabel(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}
BENCHMARK(BM_FontToOutlines)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

// FreeType's side does what a client that keeps outlines does: every glyph is decomposed
// into stored points and segment kinds (the font's own storage, like ours, rebuilt on every
// load). BM_FreeTypeLoadAndCount is the older reference, which only counted the segments and
// so did less work than our conversion; it stays for comparison with earlier figures.

/// One glyph outline as a FreeType client stores it: points and a kind per segment.
struct StoredOutline {
    enum Kind : uint8_t { kMove, kLine, kConic, kCubic };
    std::vector<FT_Vector> points;
    std::vector<uint8_t> kinds;
};

int StoreMove(const FT_Vector* to, void* user) {
    auto* outline = static_cast<StoredOutline*>(user);
    outline->kinds.push_back(StoredOutline::kMove);
    outline->points.push_back(*to);
    return 0;
}
int StoreLine(const FT_Vector* to, void* user) {
    auto* outline = static_cast<StoredOutline*>(user);
    outline->kinds.push_back(StoredOutline::kLine);
    outline->points.push_back(*to);
    return 0;
}
int StoreConic(const FT_Vector* control, const FT_Vector* to, void* user) {
    auto* outline = static_cast<StoredOutline*>(user);
    outline->kinds.push_back(StoredOutline::kConic);
    outline->points.push_back(*control);
    outline->points.push_back(*to);
    return 0;
}
int StoreCubic(const FT_Vector* control1, const FT_Vector* control2, const FT_Vector* to, void* user) {
    auto* outline = static_cast<StoredOutline*>(user);
    outline->kinds.push_back(StoredOutline::kCubic);
    outline->points.push_back(*control1);
    outline->points.push_back(*control2);
    outline->points.push_back(*to);
    return 0;
}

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

/// Loads the glyphs the benchmark's arguments name with FreeType, the face opened and
/// closed on every iteration; use(face, glyph, i) runs for each glyph i loaded.
template <typename UseGlyph>
void LoadWithFreeType(benchmark::State& state, UseGlyph use) {
    const char* path = kFonts[state.range(0)];
    if (SkipMissingFont(state, path)) return;
    const std::vector<uint16_t> characters =
        state.range(1) == 0 ? WholeFontCharacters(path, kKinds[state.range(0)]) : PrintableSubset().unicode;
    FT_Library library = nullptr;
    FT_Init_FreeType(&library);
    for (auto _ : state) {
        FT_Face face = nullptr;
        if (FT_New_Face(library, path, 0, &face) != 0) {
            state.SkipWithError("font did not load");
            break;
        }
        use.Start(characters.size());
        for (size_t i = 0; i < characters.size(); ++i) {
            if (FT_Load_Glyph(face, FT_Get_Char_Index(face, characters[i]), FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) == 0)
                use.Glyph(&face->glyph->outline, i);
        }
        use.Finish();
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    state.SetLabel(path);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(characters.size()));
}

/// Every glyph decomposed into its own stored outline.
struct StoreOutlines {
    FT_Outline_Funcs funcs = {StoreMove, StoreLine, StoreConic, StoreCubic, 0, 0};
    std::vector<StoredOutline> outlines;
    void Start(size_t glyphs) { outlines.assign(glyphs, StoredOutline()); }
    void Glyph(FT_Outline* outline, size_t i) { FT_Outline_Decompose(outline, &funcs, &outlines[i]); }
    void Finish() {
        benchmark::DoNotOptimize(outlines.data());
        outlines.clear();
        outlines.shrink_to_fit();
    }
};

/// The segments of every glyph counted, nothing kept.
struct CountSegments {
    FT_Outline_Funcs funcs = {CountMove, CountLine, CountConic, CountCubic, 0, 0};
    int segments = 0;
    void Start(size_t) { segments = 0; }
    void Glyph(FT_Outline* outline, size_t) { FT_Outline_Decompose(outline, &funcs, &segments); }
    void Finish() { benchmark::DoNotOptimize(segments); }
};

void BM_FreeTypeLoadAndDecompose(benchmark::State& state) { LoadWithFreeType(state, StoreOutlines()); }
BENCHMARK(BM_FreeTypeLoadAndDecompose)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

void BM_FreeTypeLoadAndCount(benchmark::State& state) { LoadWithFreeType(state, CountSegments()); }
BENCHMARK(BM_FreeTypeLoadAndCount)->ArgsProduct({{0, 1, 2}, {0, 1}})->Unit(benchmark::kMillisecond);

}  // namespace
