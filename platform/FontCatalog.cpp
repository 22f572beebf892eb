#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>
#include <set>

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

/// The English full name of a face: of several (fontconfig may list a collection's other
/// face's name first), the one that starts with the face's own family name.
static std::string EnglishFullName(FcPattern* pattern, const std::string& family) {
    std::string first;
    for (int i = 0;; ++i) {
        FcChar8* value = nullptr;
        if (FcPatternGetString(pattern, FC_FULLNAME, i, &value) != FcResultMatch) break;
        if (StringOf(pattern, FC_FULLNAMELANG, i).rfind("en", 0) != 0) continue;
        const std::string name = reinterpret_cast<const char*>(value);
        if (!family.empty() && name.rfind(family, 0) == 0) return name;
        if (first.empty()) first = name;
    }
    return first.empty() ? StringOf(pattern, FC_FULLNAME) : first;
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
        entry.name = EnglishFullName(font, entry.faceName);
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
    // One face may be installed more than once: as OpenType and as Type 1 (the same
    // family shipped in both forms), or as copies in two folders. A name must lead to one
    // file, so the face keeps one entry: its OpenType or TrueType file before a Type 1
    // file, then the first by path. Faces are the same when their full or PostScript
    // names are.
    std::sort(entries.begin(), entries.end(), [](const FontCatalogEntry& a, const FontCatalogEntry& b) {
        if ((a.kind == 0) != (b.kind == 0)) return b.kind == 0;
        return a.filePath != b.filePath ? a.filePath < b.filePath : a.faceIndex < b.faceIndex;
    });
    std::vector<FontCatalogEntry> kept;
    std::set<std::string> taken;
    for (FontCatalogEntry& entry : entries) {
        if (taken.count(entry.name) != 0 || (!entry.altName1.empty() && taken.count(entry.altName1) != 0)) continue;
        taken.insert(entry.name);
        if (!entry.altName1.empty()) taken.insert(entry.altName1);
        kept.push_back(std::move(entry));
    }
    std::sort(kept.begin(), kept.end(), [](const FontCatalogEntry& a, const FontCatalogEntry& b) {
        return a.name != b.name ? a.name < b.name : a.filePath < b.filePath;
    });
    return kept;
}
