#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

static std::string LowerExtension(const std::string& path) {
    const size_t dot = path.rfind('.');
    if (dot == std::string::npos) return std::string();
    std::string extension = path.substr(dot);
    for (char& c : extension) c = char(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

static std::string StringOf(FcPattern* pattern, const char* object, int index = 0) {
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, index, &value) != FcResultMatch || value == nullptr)
        return std::string();
    return reinterpret_cast<const char*>(value);
}

/// The value of a multi-language name object whose language list says "en", else the
/// first value.
static std::string EnglishString(FcPattern* pattern, const char* object, const char* langObject) {
    for (int i = 0;; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, object, i, &value) != FcResultMatch) break;
        const std::string lang = StringOf(pattern, langObject, i);
        if (lang.rfind("en", 0) == 0) return reinterpret_cast<const char*>(value);
    }
    return StringOf(pattern, object);
}

std::vector<FontCatalogEntry> FontCatalog::ListInstalledFonts() {
    std::vector<FontCatalogEntry> entries;
    // A configuration of our own, freed when done, rather than fontconfig's process-wide one.
    std::unique_ptr<FcConfig, decltype(&FcConfigDestroy)> config(FcInitLoadConfigAndFonts(), FcConfigDestroy);
    if (!config) return entries;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
                         FC_FULLNAMELANG, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_SLANT, FC_FONTFORMAT, FC_INDEX,
                         nullptr),
        FcObjectSetDestroy);
    if (!pattern || !objects) return entries;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts) return entries;
    for (int i = 0; i < fonts->nfont; ++i) {
        FcPattern* font = fonts->fonts[i];
        FontCatalogEntry entry;
        entry.filePath = StringOf(font, FC_FILE);
        const std::string extension = LowerExtension(entry.filePath);
        const std::string format = StringOf(font, FC_FONTFORMAT);
        if (extension == ".pfa" || extension == ".pfb" || extension == ".t1")
            entry.kind = 0;
        else if (extension == ".ttf" || extension == ".otf" || extension == ".ttc")
            // The outline kind, not the extension, decides how outlines are converted.
            entry.kind = format == "CFF" ? 2 : 1;
        else
            continue;
        entry.faceName = EnglishString(font, FC_FAMILY, FC_FAMILYLANG);
        const std::string style = EnglishString(font, FC_STYLE, FC_STYLELANG);
        entry.name = EnglishString(font, FC_FULLNAME, FC_FULLNAMELANG);
        entry.altName1 = StringOf(font, FC_POSTSCRIPT_NAME);
        entry.altName2 = style.empty() ? entry.faceName : entry.faceName + " " + style;
        if (entry.name.empty()) entry.name = entry.altName2;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
            entry.weight = FcWeightToOpenType(weight);
        int faceIndex = 0;
        if (FcPatternGetInteger(font, FC_INDEX, 0, &faceIndex) == FcResultMatch) entry.faceIndex = faceIndex;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
            entry.italic = slant != FC_SLANT_ROMAN;
        if (entry.filePath.empty() || entry.name.empty()) continue;
        entries.push_back(std::move(entry));
    }
    std::sort(entries.begin(), entries.end(), [](const FontCatalogEntry& a, const FontCatalogEntry& b) {
        return a.name != b.name ? a.name < b.name : a.filePath < b.filePath;
    });
    return entries;
}
