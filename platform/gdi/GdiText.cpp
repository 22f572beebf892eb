/*
 * Finds font files for requested faces, measures text in whole pixels and blends its glyphs into a
 * device context. CreateFontA resolves a request through the installed list or fontconfig and
 * stores the outcome in a NativeFont. Measuring and drawing calls take the context's selected
 * font, turn it into a TextScale with ScaleOf, and add up rounded glyph advances from it. Drawing
 * ends in DrawGlyphLine, which moves its pen by those same advances, so drawn text is as wide as
 * measured text. FreeType faces stay in process-wide caches, and the library must be created
 * before them and destroyed after them.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/internal/GdiObjects.h"
#include "platform/gdi/internal/GdiText.h"
#include "platform/gdi/internal/Painter.h"

#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <strings.h>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <tuple>
#include <vector>

namespace gdi::detail {

// Owns one FreeType face and must be destroyed while the library still exists, because
// FT_Done_FreeType also releases the faces that belong to it.
struct FontFace {
    FT_Face face = nullptr;
    ~FontFace() {
        if (face != nullptr) FT_Done_Face(face);
    }
};

// Creates the library on first use and returns null if FreeType could not start. Callers test for
// that before they load a face.
static FT_Library Library() {
    struct Holder {
        FT_Library library = nullptr;
        Holder() {
            if (FT_Init_FreeType(&library) != 0) library = nullptr;
        }
        ~Holder() {
            if (library != nullptr) FT_Done_FreeType(library);
        }
    };
    static Holder holder;
    return holder.library;
}

using FaceCache = std::map<std::string, std::unique_ptr<FontFace>>;

// Faces by file and index, read once: text is measured whenever an attribute changes.
// The library outlives the faces.
static const FontFace* CachedFace(FaceCache& cache, const NativeFont& font) {
    FT_Library library = Library();
    const std::string key = font.filePath + '\n' + std::to_string(font.faceIndex);
    auto found = cache.find(key);
    // A file that cannot be opened is stored as a null entry, so later requests return null
    // without going to the disk again.
    if (found == cache.end()) {
        auto loaded = std::make_unique<FontFace>();
        if (FT_New_Face(library, font.filePath.c_str(), font.faceIndex, &loaded->face) != 0 ||
            loaded->face->units_per_EM == 0) {
            loaded->face = nullptr;
            loaded.reset();
        } else if (loaded->face->charmap == nullptr && loaded->face->num_charmaps > 0) {
            // FreeType selects a Unicode map by itself when it finds one. Without an active map
            // FT_Get_Char_Index finds no glyphs, so the first map in the font is taken instead.
            FT_Set_Charmap(loaded->face, loaded->face->charmaps[0]);
        }
        found = cache.emplace(key, std::move(loaded)).first;
    }
    return found->second.get();
}

// Each cache is made after the library, so that it goes first.
const FontFace* LoadFace(const NativeFont& font) {
    if (Library() == nullptr) return nullptr;
    static FaceCache cache;
    return CachedFace(cache, font);
}

// Keeps a cache separate from LoadFace's, so the same font yields a different FT_Face here, and a
// size or transform set on one does not reach the other. Library() has to run before the static
// cache is built, because statics are destroyed in reverse order.
FT_Face AntialiasedFace(const NativeFont& font) {
    if (Library() == nullptr) return nullptr;
    static FaceCache cache;
    const FontFace* face = CachedFace(cache, font);
    return face != nullptr ? face->face : nullptr;
}

// Single-byte text is the platform's Western code page; its 0x80-0x9F block differs
// from Latin-1.
static uint32_t UnicodeOf(uint8_t code) {
    static const uint16_t k80[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                     0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
    // The five zero entries are codes without a character; they are looked up as character 0, not
    // as their own value.
    if (code >= 0x80 && code < 0xA0) return k80[code - 0x80];
    return code;
}

// Returns 0 when the font has no such character. The drawing and measuring code takes glyph 0 as
// nothing to draw and no width.
static FT_UInt GlyphOf(FT_Face face, uint8_t code) {
    FT_UInt glyph = FT_Get_Char_Index(face, UnicodeOf(code));
    // Symbol fonts map their codes into the private area.
    if (glyph == 0 && face->charmap != nullptr && face->charmap->encoding == FT_ENCODING_MS_SYMBOL)
        glyph = FT_Get_Char_Index(face, 0xF000u + code);
    return glyph;
}

// Works out the em size in pixels, the pixels per font unit, and the rounded ascent and descent.
// If the face cannot be loaded the scale comes back without one, so callers must test `scale.face`
// before using the rest.
TextScale ScaleOf(const NativeFont& font) {
    TextScale scale;
    const FontFace* loaded = LoadFace(font);
    if (loaded == nullptr) return scale;
    scale.face = loaded->face;
    const double unitsPerEm = double(loaded->face->units_per_EM);
    // The platform's cell is the OS/2 table's Windows ascent and descent (what the
    // metric-compatible fonts copy); fonts without one use their bounding box.
    double ascent = double(loaded->face->bbox.yMax);
    // yMin is normally negative, below the baseline, while descent is counted as a positive
    // distance.
    double descent = -double(loaded->face->bbox.yMin);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(loaded->face, FT_SFNT_OS2));
    // FreeType marks a missing OS/2 table with version 0xFFFF. A table whose two values are both
    // zero is no use either, since the cell would have no height.
    if (os2 != nullptr && os2->version != 0xFFFFu && (os2->usWinAscent != 0 || os2->usWinDescent != 0)) {
        ascent = double(os2->usWinAscent);
        descent = double(os2->usWinDescent);
    }
    // A positive height asks for that cell, so the font's line height comes out as asked.
    double em = font.emHeight;
    if (font.cellHeight > 0.0) {
        const double cell = ascent + descent;
        // Example: a cell of 16 pixels in a font with 2048 units per em, ascent 1854 and descent
        // 434 gives em = 16 * 2048 / 2288, about 14.32. The ascent then rounds to 13 and the
        // descent to 3, which add up to 16 again.
        em = cell > 0.0 ? font.cellHeight * unitsPerEm / cell : font.cellHeight;
    }
    scale.em = em;
    scale.perUnit = em / unitsPerEm;
    scale.ascent = int32_t(std::lround(ascent * scale.perUnit));
    scale.descent = int32_t(std::lround(descent * scale.perUnit));
    return scale;
}

// Asks for the advance in font units, so the answer does not depend on the size last set on the
// shared face. Rounding is done per glyph: 1139 units at 14.32 pixels per 2048 units is 7.96, so 8
// pixels. Measuring and drawing must both use this function, or they would drift apart on long
// lines.
static int32_t AdvanceOfGlyph(const TextScale& scale, FT_UInt glyph) {
    if (glyph == 0) return 0;
    FT_Fixed advance = 0;
    if (FT_Get_Advance(scale.face, glyph, FT_LOAD_NO_SCALE, &advance) != 0) return 0;
    return int32_t(std::lround(double(advance) * scale.perUnit));
}

int32_t AdvanceOf(const TextScale& scale, uint8_t code) {
    return scale.face != nullptr ? AdvanceOfGlyph(scale, GlyphOf(scale.face, code)) : 0;
}

int32_t LineWidth(const TextScale& scale, std::string_view text) {
    int32_t width = 0;
    // The cast keeps bytes above 0x7F from turning negative where char is signed.
    for (char c : text) width += AdvanceOf(scale, uint8_t(c));
    return width;
}

// The glyphs of one line drawn as `DrawLine` draws its text's.
static void DrawGlyphLine(NativeDC& context, int32_t x, int32_t baseline, const std::vector<FT_UInt>& glyphs,
                          const TextScale& scale, int underlineIndex) {
    int32_t width = 0;
    for (FT_UInt glyph : glyphs) width += AdvanceOfGlyph(scale, glyph);
    // Glyphs may reach past their advances (italics, accents) by about a line's height.
    const int32_t reach = std::max(scale.ascent + scale.descent, 1) + 2;
    Painter painter(context, RECT{x - reach, baseline - scale.ascent - reach, x + width + reach,
                                  baseline + scale.descent + reach});
    if (!painter.CanDraw() || scale.face == nullptr) return;
    const DCState& state = context.state;
    // The background goes down before the glyphs, because their edge pixels are blended with what
    // is already there.
    if (state.backMode == OPAQUE) {
        const uint32_t back = PixelFromColorRef(state.backColor);
        for (int32_t y = baseline - scale.ascent; y < baseline + scale.descent; ++y)
            painter.ForSpan(painter.SurfaceY(y), painter.SurfaceX(x), painter.SurfaceX(x + width),
                            [back](int32_t, int32_t, uint32_t) { return back; });
    }
    FT_Face face = scale.face;
    // The face is shared with the anti-aliased text layer, which sets sizes and
    // transforms of its own.
    FT_Set_Transform(face, nullptr, nullptr);
    // Sizes are in 1/64 point, and at 72 dots per inch a point is a pixel, so an em of 12.5 pixels
    // is passed as 800. The size is set on each call because the cached face keeps the one used
    // last.
    if (FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(scale.em * 64.0)), 72, 72) != 0) return;
    const uint32_t ink = PixelFromColorRef(state.textColor);
    int32_t penX = x;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const FT_UInt glyph = glyphs[i];
        const int32_t advance = AdvanceOfGlyph(scale, glyph);
        // Only 8-bit coverage bitmaps can be blended below. A glyph that is missing, fails to load
        // or renders in another pixel mode is not drawn, but the pen still moves on by its
        // advance.
        if (glyph != 0 && FT_Load_Glyph(face, glyph, FT_LOAD_RENDER | FT_LOAD_TARGET_LIGHT) == 0 &&
            face->glyph->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            const FT_Bitmap& bitmap = face->glyph->bitmap;
            const int32_t left = penX + face->glyph->bitmap_left;
            // `bitmap_top` counts upwards from the baseline while y grows downwards, hence the
            // subtraction.
            const int32_t top = baseline - face->glyph->bitmap_top;
            for (uint32_t row = 0; row < bitmap.rows; ++row) {
                // The pitch is signed and is negative for bitmaps stored bottom up. The cast keeps
                // the product signed, where an unsigned row would make it wrap.
                const uint8_t* coverage = bitmap.buffer + ptrdiff_t(row) * bitmap.pitch;
                const int32_t sy = painter.SurfaceY(top + int32_t(row));
                const int32_t sx0 = painter.SurfaceX(left);
                painter.ForSpan(sy, sx0, sx0 + int32_t(bitmap.width), [&](int32_t sx, int32_t, uint32_t dest) {
                    // The coverage index comes from the pixel's own x, so it stays right even if
                    // the span does not start at the bitmap's left edge.
                    const uint32_t a = coverage[sx - sx0];
                    if (a == 0) return dest;
                    uint32_t out = 0;
                    for (int shift = 0; shift <= 16; shift += 8) {
                        const uint32_t d = (dest >> shift) & 0xFFu;
                        const uint32_t s = (ink >> shift) & 0xFFu;
                        // Blends one colour channel, with 127 added to round to nearest: a
                        // destination of 200 under black ink at coverage 128 becomes (200 * 127 +
                        // 127) / 255 = 100.
                        out |= ((d * (255 - a) + s * a + 127) / 255) << shift;
                    }
                    return out;
                });
            }
        }
        // Lines are drawn a glyph at a time over its advance, so the pieces of an underlined font
        // join without gaps. They sit half the descent below the baseline, but at least one pixel.
        if (int(i) == underlineIndex || context.state.font->underline) {
            const int32_t y = baseline + std::max(1, scale.descent / 2);
            painter.ForSpan(painter.SurfaceY(y), painter.SurfaceX(penX), painter.SurfaceX(penX + advance),
                            [ink](int32_t, int32_t, uint32_t) { return ink; });
        }
        penX += advance;
    }
}

// Makes one glyph entry per byte, with 0 for characters the font lacks, so that `underlineIndex`
// counts the same in the text and in the glyph list. Pass -1 to mark no character.
void DrawLine(NativeDC& context, int32_t x, int32_t baseline, std::string_view text, const TextScale& scale,
              int underlineIndex) {
    if (scale.face == nullptr) return;
    std::vector<FT_UInt> glyphs;
    glyphs.reserve(text.size());
    for (char c : text) glyphs.push_back(GlyphOf(scale.face, uint8_t(c)));
    DrawGlyphLine(context, x, baseline, glyphs, scale, underlineIndex);
}

// Looks up 16-bit units directly, without the code page and symbol font steps that GlyphOf takes
// for bytes.
void DrawLineW(NativeDC& context, int32_t x, int32_t baseline, std::u16string_view text, const TextScale& scale) {
    if (scale.face == nullptr) return;
    std::vector<FT_UInt> glyphs;
    glyphs.reserve(text.size());
    for (char16_t unit : text) glyphs.push_back(FT_Get_Char_Index(scale.face, unit));
    DrawGlyphLine(context, x, baseline, glyphs, scale, -1);
}

}  // namespace gdi::detail

using namespace gdi::detail;

// ---- Fonts -----------------------------------------------------------------------------

// The installed-font list is read once: fontconfig is slow, and fonts installed while
// the host runs are not picked up by the original platform's font lists either.
static const std::vector<FontCatalogEntry>& InstalledFonts() {
    static const std::vector<FontCatalogEntry> fonts = FontCatalog::ListInstalledFonts();
    return fonts;
}

namespace {

/// Which file and face a request for a face name, weight and slant comes to.
struct ResolvedFace {
    // Set by either way of finding a face. The fields after it describe the face that was found,
    // whose weight and slant can differ from those requested.
    bool found = false;
    std::string filePath;
    int faceIndex = 0;
    std::string familyName;
    int32_t weight = FW_NORMAL;
    bool italic = false;
};

}  // namespace

// The font fontconfig gives for a face it does not have: its substitution rules map the
// platform's core faces onto metric-compatible ones (Arial onto Liberation Sans, ...).
static bool SubstituteFont(const char* faceName, int weight, bool italic, ResolvedFace& out) {
    const std::shared_ptr<FcConfig> config = FontCatalog::Configuration();
    if (!config) return false;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    if (!pattern) return false;
    const char* family = faceName[0] != '\0' ? faceName : "sans-serif";
    FcPatternAddString(pattern.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family));
    // Fontconfig has a weight scale of its own: 400 becomes 80 and 700 becomes 200. A weight of 0
    // or less counts as normal.
    FcPatternAddInteger(pattern.get(), FC_WEIGHT, FcWeightFromOpenType(weight > 0 ? weight : FW_NORMAL));
    FcPatternAddInteger(pattern.get(), FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern.get(), FC_SCALABLE, FcTrue);
    // The configured rules and then the defaults must be applied before FcFontMatch, which expects
    // a completed pattern. The replacement of one family by another comes from these rules.
    FcConfigSubstitute(config.get(), pattern.get(), FcMatchPattern);
    FcDefaultSubstitute(pattern.get());
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(FcFontMatch(config.get(), pattern.get(), &result),
                                                                  FcPatternDestroy);
    if (!match) return false;
    FcChar8* file = nullptr;
    // Only the file is essential. Index, family, weight and slant keep their earlier values when
    // the match does not give them. The strings belong to `match`, so they are copied before it is
    // destroyed.
    if (FcPatternGetString(match.get(), FC_FILE, 0, &file) != FcResultMatch || file == nullptr) return false;
    out.filePath = reinterpret_cast<const char*>(file);
    int index = 0;
    if (FcPatternGetInteger(match.get(), FC_INDEX, 0, &index) == FcResultMatch) out.faceIndex = index;
    FcChar8* matchedFamily = nullptr;
    if (FcPatternGetString(match.get(), FC_FAMILY, 0, &matchedFamily) == FcResultMatch && matchedFamily != nullptr)
        out.familyName = reinterpret_cast<const char*>(matchedFamily);
    int matchedWeight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(match.get(), FC_WEIGHT, 0, &matchedWeight) == FcResultMatch)
        out.weight = FcWeightToOpenType(matchedWeight);
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(match.get(), FC_SLANT, 0, &slant) == FcResultMatch) out.italic = slant != FC_SLANT_ROMAN;
    return true;
}

// Searches the installed fonts for the exact name, ignoring case, and leaves the rest to
// SubstituteFont. An empty name matches no entry and so always takes the second way.
static ResolvedFace ResolveFace(const char* faceName, int weight, bool italic) {
    ResolvedFace resolved;
    const FontCatalogEntry* best = nullptr;
    int bestScore = 0;
    for (const FontCatalogEntry& entry : InstalledFonts()) {
        if (faceName[0] == '\0' || strcasecmp(entry.faceName.c_str(), faceName) != 0) continue;
        // Slant matters more than weight: an upright request never gets an italic.
        const int score = std::abs(entry.weight - weight) + ((entry.italic != italic) ? 10000 : 0);
        // For an upright 700, an upright 400 scores 300 and an italic 700 scores 10000, so the
        // upright one wins. The penalty only ranks the entries: a family with nothing but italics
        // still gives one. On equal scores the first in the list stays.
        if (best == nullptr || score < bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    if (best != nullptr) {
        resolved.found = true;
        resolved.filePath = best->filePath;
        resolved.faceIndex = best->faceIndex;
        resolved.familyName = best->faceName;
        resolved.weight = best->weight;
        resolved.italic = best->italic;
        return resolved;
    }
    resolved.found = SubstituteFont(faceName, weight, italic, resolved);
    return resolved;
}

// Every window, edit field and menu makes its fonts, mostly the same few: a face, weight and
// slant are matched once for the process (the font list is read once too), and a request that
// found nothing keeps finding nothing.
static ResolvedFace MatchedFace(const char* faceName, int weight, bool italic) {
    static std::mutex mutex;
    static std::map<std::tuple<std::string, int, bool>, ResolvedFace> cache;
    auto key = std::make_tuple(std::string(faceName), weight, italic);
    {
        const std::lock_guard<std::mutex> lock(mutex);
        if (auto found = cache.find(key); found != cache.end()) return found->second;
    }
    // The lock is not held during the slow search, so two threads may resolve the same request.
    // `emplace` then keeps the entry that came first, and both return that one.
    ResolvedFace resolved = ResolveFace(faceName, weight, italic);
    const std::lock_guard<std::mutex> lock(mutex);
    return cache.emplace(std::move(key), std::move(resolved)).first->second;
}

// "MS Sans Serif" is a bitmap face made in a few cell heights (8 to 24 points on a 96-dpi
// screen); a request takes the largest that is not taller, or the smallest, so that it never
// comes out smaller than its 8-point size.
static int RasterCellHeight(const char* faceName, int height) {
    // Other faces scale freely and keep the requested height. For this one 22 becomes 20, 10
    // becomes 13 and 50 becomes 37.
    if (strcasecmp(faceName, "MS Sans Serif") != 0) return height;
    static constexpr int kCells[] = {13, 16, 20, 24, 29, 37};
    int cell = kCells[0];
    for (int c : kCells)
        if (c <= height) cell = c;
    return cell;
}

// Returns null only when neither the list nor fontconfig gave a face; a null name is treated as an
// empty one. The new font belongs to the caller.
HFONT CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight, uint32_t italic,
                  uint32_t underline, uint32_t /*strikeOut*/, uint32_t /*charSet*/, uint32_t /*outPrecision*/,
                  uint32_t /*clipPrecision*/, uint32_t /*quality*/, uint32_t /*pitchAndFamily*/, const char* faceName) {
    if (faceName == nullptr) faceName = "";
    const ResolvedFace face = MatchedFace(faceName, weight, italic != 0);
    if (!face.found) return nullptr;
    auto font = std::make_unique<NativeFont>();
    font->filePath = face.filePath;
    font->faceIndex = face.faceIndex;
    font->familyName = face.familyName;
    font->weight = face.weight;
    font->italic = face.italic;
    font->underline = underline != 0;
    // The sign chooses the meaning: a negative height is the em size, a positive one the whole
    // cell from ascent to descent, which ScaleOf converts. With -16 the em is 16 pixels; with 16
    // the line height is. Zero sets neither field and leaves the NativeFont defaults.
    if (height < 0)
        font->emHeight = -double(height);
    else if (height > 0)
        font->cellHeight = double(RasterCellHeight(faceName, height));
    return font.release();
}

// The pointer refers to the font's own string, so it is good only while the font exists and its
// path is unchanged.
const char* GetFontFilePath(HFONT font) { return font != nullptr ? font->filePath.c_str() : nullptr; }

// ---- Measuring -------------------------------------------------------------------------

static const NativeFont* CurrentFont(HDC context) {
    return context != nullptr ? context->state.font : nullptr;
}

BOOL GetTextMetricsA(HDC context, TEXTMETRICA* outMetrics) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || outMetrics == nullptr) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    const FT_Face face = scale.face;
    TEXTMETRICA metrics;
    metrics.tmAscent = scale.ascent;
    metrics.tmDescent = scale.descent;
    metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
    // Internal leading is the part of the cell beyond the em: with a height of 16 and an em of
    // 14.32 it is 16 - 14 = 2. It is held at 0 for fonts whose cell is smaller than their em.
    metrics.tmInternalLeading = std::max(0, metrics.tmHeight - int32_t(std::lround(scale.em)));
    metrics.tmMaxCharWidth =
        int32_t(std::lround((double(face->bbox.xMax) - double(face->bbox.xMin)) * scale.perUnit));
    // The average width is that of "x", as the platform defines it for Latin fonts.
    metrics.tmAveCharWidth = AdvanceOf(scale, 'x');
    metrics.tmWeight = font->weight;
    metrics.tmItalic = font->italic ? 1 : 0;
    *outMetrics = metrics;
    return 1;
}

// The widths of the codes first..last (at most `highest`), each code's glyph by `glyphOf`.
template <typename GlyphOfCode>
static BOOL CharWidths(HDC context, uint32_t first, uint32_t last, uint32_t highest, int32_t* widths,
                       GlyphOfCode glyphOf) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || widths == nullptr) return 0;
    // Refuses the whole range rather than cutting it short. The caller's array must hold last -
    // first + 1 widths, with the one for `first` at index 0.
    if (first > last || last > highest) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    for (uint32_t code = first; code <= last; ++code) widths[code - first] = AdvanceOfGlyph(scale, glyphOf(scale.face, code));
    return 1;
}

BOOL GetCharWidth32A(HDC context, uint32_t first, uint32_t last, int32_t* widths) {
    return CharWidths(context, first, last, 255, widths,
                      [](FT_Face face, uint32_t code) { return GlyphOf(face, uint8_t(code)); });
}

BOOL GetCharWidth32W(HDC context, uint32_t first, uint32_t last, int32_t* widths) {
    return CharWidths(context, first, last, 0xFFFF, widths,
                      [](FT_Face face, uint32_t code) { return FT_Get_Char_Index(face, code); });
}

// A negative length means the text runs up to its terminating 0; otherwise exactly `length` bytes
// are taken and no terminator is needed.
static std::string_view TextOf(const char* text, int length) {
    if (text == nullptr) return {};
    return length < 0 ? std::string_view(text) : std::string_view(text, size_t(length));
}

// Measures a single line: tabs and line ends get no special treatment here. A null text is
// accepted only with length 0 and gives width 0 with the normal height.
BOOL GetTextExtentPoint32A(HDC context, const char* text, int length, SIZE* outSize) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || outSize == nullptr || (text == nullptr && length != 0)) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    outSize->cx = LineWidth(scale, TextOf(text, length));
    outSize->cy = scale.ascent + scale.descent;
    return 1;
}

// Tab stops every 8 average character widths, or at the given positions (the last one's
// spacing repeating when it is the only one).
static int32_t NextTab(int32_t x, int32_t average, int tabCount, const int* tabStops) {
    int32_t spacing = 8 * std::max(average, 1);
    if (tabCount == 1 && tabStops != nullptr && tabStops[0] > 0) spacing = tabStops[0];
    if (tabCount > 1 && tabStops != nullptr)
        for (int i = 0; i < tabCount; ++i)
            if (tabStops[i] > x) return tabStops[i];
    // The result always lies beyond x, so a tab at a stop moves on to the next. With an average
    // width of 7 the spacing is 56: x = 0 goes to 56 and x = 56 to 112. Text past the last of
    // several given stops also uses this default spacing.
    return (x / spacing + 1) * spacing;
}

DWORD GetTabbedTextExtentA(HDC context, const char* text, int length, int tabCount, const int* tabStops) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    const int32_t average = AdvanceOf(scale, 'x');
    int32_t x = 0;
    for (char c : TextOf(text, length))
        x = c == '\t' ? NextTab(x, average, tabCount, tabStops) : x + AdvanceOf(scale, uint8_t(c));
    const int32_t height = scale.ascent + scale.descent;
    // Packs the height into the high word and the width into the low one, each capped at 0xFFFF so
    // that a wide line cannot spill into the height. Width 100 and height 16 give 0x00100064.
    // Failure returns 0.
    return (DWORD(std::min(height, 0xFFFF)) << 16) | DWORD(std::min(x, 0xFFFF));
}

// ---- Drawing ---------------------------------------------------------------------------

// Where a line of the width starts and its baseline, by the context's text alignment.
static void AlignLine(HDC context, const TextScale& scale, int x, int y, int32_t width, int32_t& left,
                      int32_t& baseline) {
    const UINT align = context->state.textAlign;
    left = x;
    // TA_CENTER contains the bit of TA_RIGHT, and TA_BASELINE that of TA_BOTTOM. The wider values
    // must therefore be compared in full and tested first, or centred text would be taken as
    // right-aligned.
    if ((align & TA_CENTER) == TA_CENTER)
        left = x - width / 2;
    else if (align & TA_RIGHT)
        left = x - width;
    baseline = y + scale.ascent;
    if ((align & TA_BASELINE) == TA_BASELINE)
        baseline = y;
    else if (align & TA_BOTTOM)
        baseline = y - scale.descent;
}

// Needs an explicit length; unlike TextOutA, it refuses a negative one. The width is measured with
// the same lookup DrawLineW uses, so that alignment fits what is drawn.
BOOL TextOutW(HDC context, int x, int y, const WCHAR* text, int length) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || text == nullptr || length < 0) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    const std::u16string_view line(text, size_t(length));
    int32_t width = 0;
    for (char16_t unit : line) width += AdvanceOfGlyph(scale, FT_Get_Char_Index(scale.face, unit));
    int32_t left = 0, baseline = 0;
    AlignLine(context, scale, x, y, width, left, baseline);
    DrawLineW(*context, left, baseline, line, scale);
    return 1;
}

BOOL TextOutA(HDC context, int x, int y, const char* text, int length) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || (text == nullptr && length != 0)) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    const std::string_view line = TextOf(text, length);
    int32_t left = 0, baseline = 0;
    AlignLine(context, scale, x, y, LineWidth(scale, line), left, baseline);
    DrawLine(*context, left, baseline, line, scale, -1);
    return 1;
}

namespace {

struct TextLine {
    std::string text;
    int underline = -1;  ///< index of the character a "&" marked
    int32_t width = 0;
};

}  // namespace

// Splits the text into the lines DrawTextA shows: at line ends (unless single line) and,
// with word breaks, at blanks where the next word would pass the width.
static std::vector<TextLine> BreakLines(std::string_view text, UINT format, int32_t maxWidth, const TextScale& scale) {
    // "&" prefixes first: "&&" is one "&", "&x" underlines x.
    std::string plain;
    // Positions are counted in `plain`, after the prefixes are gone: "&File && Edit" becomes "File
    // & Edit" with position 0 marked. A lone "&" at the end is dropped.
    std::vector<int> marked;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && (format & DT_NOPREFIX) == 0) {
            if (i + 1 < text.size() && text[i + 1] != '&') marked.push_back(int(plain.size()));
            if (i + 1 < text.size()) ++i;
            else continue;
        }
        plain.push_back(text[i]);
    }
    const int32_t average = AdvanceOf(scale, 'x');
    auto widthOf = [&](std::string_view s) {
        int32_t x = 0;
        for (char c : s)
            x = (c == '\t' && (format & DT_EXPANDTABS)) ? NextTab(x, average, 0, nullptr) : x + AdvanceOf(scale, uint8_t(c));
        return x;
    };
    std::vector<TextLine> lines;
    auto emit = [&](size_t begin, size_t end) {
        TextLine line;
        line.text = plain.substr(begin, end - begin);
        // Turns positions in the whole text into positions in this line. If several marks fall
        // into one line, the last one is kept.
        for (int m : marked)
            if (size_t(m) >= begin && size_t(m) < end) line.underline = int(size_t(m) - begin);
        line.width = widthOf(line.text);
        lines.push_back(std::move(line));
    };
    const bool single = (format & DT_SINGLELINE) != 0;
    size_t start = 0;
    // The comparison includes the end, so an empty text still gives one empty line.
    while (start <= plain.size()) {
        size_t end = single ? plain.size() : plain.find_first_of("\r\n", start);
        if (end == std::string::npos) end = plain.size();
        // One paragraph [start, end), broken at blanks when asked.
        size_t lineStart = start;
        // Greedy filling: words are added while the line fits, and `lastBreak` remembers the last
        // blank that did. With 10 pixels a character and a width of 80, "one two three" reaches 70
        // after "two" and 130 after "three", so it breaks after "two". The width is measured anew
        // from the line's start because tabs depend on position.
        if ((format & DT_WORDBREAK) != 0 && !single) {
            size_t lastBreak = std::string::npos;  // a blank where the line may end
            size_t i = start;
            for (;;) {
                size_t wordEnd = plain.find(' ', i);
                if (wordEnd == std::string::npos || wordEnd > end) wordEnd = end;
                const int32_t width = widthOf(std::string_view(plain).substr(lineStart, wordEnd - lineStart));
                // Without an earlier blank there is nowhere to break, so a word wider than the
                // limit stays whole and runs past it. This also guarantees progress, as a new line
                // must take in a word before it can break again.
                if (width > maxWidth && lastBreak != std::string::npos) {
                    emit(lineStart, lastBreak);
                    lineStart = lastBreak;
                    while (lineStart < end && plain[lineStart] == ' ') ++lineStart;
                    lastBreak = std::string::npos;
                    i = lineStart;
                    continue;
                }
                if (wordEnd >= end) break;
                lastBreak = wordEnd;
                i = wordEnd + 1;
            }
        }
        emit(lineStart, end);
        if (end >= plain.size()) break;
        // A carriage return followed by a line feed counts as one line end, not as an empty line
        // between two.
        start = end + ((plain[end] == '\r' && end + 1 < plain.size() && plain[end + 1] == '\n') ? 2 : 1);
    }
    return lines;
}

// Lays out and draws text in the rectangle and returns the height of its lines, or 0 on failure.
// Position comes from the format flags alone; the context's text alignment, which TextOutA
// follows, is not consulted.
int DrawTextA(HDC context, const char* text, int length, RECT* rect, UINT format) {
    const NativeFont* font = CurrentFont(context);
    if (font == nullptr || rect == nullptr || (text == nullptr && length != 0)) return 0;
    const TextScale scale = ScaleOf(*font);
    if (scale.face == nullptr) return 0;
    const int32_t lineHeight = scale.ascent + scale.descent;
    const std::vector<TextLine> lines = BreakLines(TextOf(text, length), format, rect->right - rect->left, scale);
    const int32_t height = lineHeight * int32_t(lines.size());
    // Measuring only: nothing is drawn and the context is left alone. The incoming right edge
    // still matters, since it set the width for word breaks above; afterwards right and bottom are
    // moved to fit the text.
    if (format & DT_CALCRECT) {
        int32_t widest = 0;
        for (const TextLine& line : lines) widest = std::max(widest, line.width);
        rect->right = rect->left + widest;
        rect->bottom = rect->top + height;
        return height;
    }
    int32_t top = rect->top;
    // Vertical alignment applies to a single line only, as on the platform.
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    // The clip is narrowed for this text only. Saving before and restoring after the loop gives
    // the caller its old clip back, so no return may be added in between.
    const int saved = SaveDC(context);
    if ((format & DT_NOCLIP) == 0) IntersectClipRect(context, rect->left, rect->top, rect->right, rect->bottom);
    for (const TextLine& line : lines) {
        int32_t left = rect->left;
        if (format & DT_CENTER)
            left = rect->left + (rect->right - rect->left - line.width) / 2;
        else if (format & DT_RIGHT)
            left = rect->right - line.width;
        DrawLine(*context, left, top + scale.ascent, line.text, scale, line.underline);
        top += lineHeight;
    }
    RestoreDC(context, saved);
    return height;
}
