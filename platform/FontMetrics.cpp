#include "platform/FontMetrics.h"

#include "text/Font.h"

#include "platform/FontCatalog.h"

#include <strings.h>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct FontMetricsFont {
    std::string filePath;
    std::string name;
    int32_t kind = 1;
    double emHeight = 12.0;   ///< requested em height in device units
    double cellHeight = 0.0;  ///< requested cell height; used instead when positive
    int32_t weight = 400;
    bool italic = false;
};

struct NativeDC {
    FontMetricsFont* current = nullptr;
};

// The installed-font list is read once: fontconfig is slow, and fonts installed while
// the host runs are not picked up by the original platform's font lists either.
static const std::vector<FontCatalogEntry>& InstalledFonts() {
    static const std::vector<FontCatalogEntry> fonts = FontCatalog::ListInstalledFonts();
    return fonts;
}

// Parsed fonts by file path and name (a collection file holds several): measuring is
// called whenever an attribute changes, and a font is read only once.
static const tolbrane::Font* LoadedFont(const FontMetricsFont& font) {
    static std::map<std::string, std::unique_ptr<tolbrane::Font>> cache;
    const std::string key = font.filePath + '\n' + font.name;
    auto found = cache.find(key);
    if (found == cache.end()) {
        auto loaded = std::make_unique<tolbrane::Font>(false, font.kind, font.name.c_str(),
                                                       font.filePath.c_str(), nullptr);
        if (loaded->errorCode != 0 || loaded->unitsPerEm <= 0) loaded.reset();
        found = cache.emplace(key, std::move(loaded)).first;
    }
    return found->second.get();
}

// Device units per em of the font as requested.
static double EmSize(const FontMetricsFont& font, const tolbrane::Font& parsed) {
    if (font.cellHeight <= 0.0) return font.emHeight;
    const double cell = double(parsed.yMax) - double(parsed.yMin);
    if (cell <= 0.0) return font.cellHeight;
    return font.cellHeight * double(parsed.unitsPerEm) / cell;
}

HDC GetDC(HWND /*window*/) { return new NativeDC; }

int ReleaseDC(HWND /*window*/, HDC context) {
    if (context == nullptr) return 0;
    delete context;
    return 1;
}

HFONT CreateFontA(int height, int /*width*/, int /*escapement*/, int /*orientation*/, int weight,
                  uint32_t italic, uint32_t /*underline*/, uint32_t /*strikeOut*/, uint32_t /*charSet*/,
                  uint32_t /*outPrecision*/, uint32_t /*clipPrecision*/, uint32_t /*quality*/,
                  uint32_t /*pitchAndFamily*/, const char* faceName) {
    if (faceName == nullptr || faceName[0] == '\0') return nullptr;
    const FontCatalogEntry* best = nullptr;
    int bestScore = 0;
    for (const FontCatalogEntry& entry : InstalledFonts()) {
        if (strcasecmp(entry.faceName.c_str(), faceName) != 0) continue;
        // Slant matters more than weight: an upright request never gets an italic.
        const int score = std::abs(entry.weight - weight) + ((entry.italic != (italic != 0)) ? 10000 : 0);
        if (best == nullptr || score < bestScore) {
            best = &entry;
            bestScore = score;
        }
    }
    if (best == nullptr) return nullptr;
    auto* font = new FontMetricsFont;
    font->filePath = best->filePath;
    font->name = best->name;
    font->kind = best->kind;
    font->weight = best->weight;
    font->italic = best->italic;
    if (height < 0)
        font->emHeight = -double(height);
    else if (height > 0)
        font->cellHeight = double(height);
    return font;
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ font) {
    if (context == nullptr) return nullptr;
    FontMetricsFont* previous = context->current;
    context->current = static_cast<FontMetricsFont*>(font);
    return previous;
}

bool GetTextMetricsA(HDC context, TEXTMETRICA* outMetrics) {
    if (context == nullptr || context->current == nullptr || outMetrics == nullptr) return false;
    const FontMetricsFont& font = *context->current;
    const tolbrane::Font* parsed = LoadedFont(font);
    if (parsed == nullptr) return false;
    const double scale = EmSize(font, *parsed) / double(parsed->unitsPerEm);
    TEXTMETRICA metrics;
    metrics.tmAscent = int32_t(std::lround(double(parsed->yMax) * scale));
    metrics.tmDescent = int32_t(std::lround(-double(parsed->yMin) * scale));
    metrics.tmHeight = metrics.tmAscent + metrics.tmDescent;
    metrics.tmMaxCharWidth = int32_t(std::lround((double(parsed->xMax) - double(parsed->xMin)) * scale));
    // The average width is that of "x", as the platform defines it for Latin fonts.
    metrics.tmAveCharWidth = int32_t(std::lround(double(parsed->Advance(120)) * EmSize(font, *parsed)));
    metrics.tmWeight = font.weight;
    metrics.tmItalic = font.italic ? 1 : 0;
    *outMetrics = metrics;
    return true;
}

bool GetCharWidth32A(HDC context, uint32_t first, uint32_t last, int32_t* widths) {
    if (context == nullptr || context->current == nullptr || widths == nullptr) return false;
    if (first > last || last > 255) return false;
    const FontMetricsFont& font = *context->current;
    const tolbrane::Font* parsed = LoadedFont(font);
    if (parsed == nullptr) return false;
    const double em = EmSize(font, *parsed);
    for (uint32_t code = first; code <= last; ++code)
        widths[code - first] = int32_t(std::lround(double(parsed->Advance(uint16_t(code))) * em));
    return true;
}

bool DeleteObject(HGDIOBJ font) {
    if (font == nullptr) return false;
    delete static_cast<FontMetricsFont*>(font);
    return true;
}
