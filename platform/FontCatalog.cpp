#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>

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

/// The list's entry of one face fontconfig describes; false for a file the font readers
/// cannot read.
static bool EntryOfPattern(FcPattern* font, FontCatalogEntry& entry) {
    entry.filePath = StringOf(font, FC_FILE);
    const std::string extension = LowerExtension(entry.filePath);
    const std::string format = StringOf(font, FC_FONTFORMAT);
    if (extension == ".pfa" || extension == ".pfb" || extension == ".t1")
        entry.kind = 0;
    else if (extension == ".ttf" || extension == ".otf" || extension == ".ttc")
        // The outline kind, not the extension, decides how outlines are converted.
        entry.kind = format == "CFF" ? 2 : 1;
    else
        return false;
    entry.faceName = EnglishString(font, FC_FAMILY, FC_FAMILYLANG);
    entry.style = EnglishString(font, FC_STYLE, FC_STYLELANG);
    entry.name = EnglishFullName(font, entry.faceName);
    entry.altName1 = StringOf(font, FC_POSTSCRIPT_NAME);
    entry.altName2 = entry.style.empty() ? entry.faceName : entry.faceName + " " + entry.style;
    if (entry.name.empty()) entry.name = entry.altName2;
    for (int i = 0;; ++i) {
        FcChar8* family = nullptr;
        if (FcPatternGetString(font, FC_FAMILY, i, &family) != FcResultMatch || family == nullptr) break;
        entry.families.emplace_back(reinterpret_cast<const char*>(family));
    }
    int weight = FC_WEIGHT_REGULAR;
    if (FcPatternGetInteger(font, FC_WEIGHT, 0, &weight) == FcResultMatch)
        entry.weight = FcWeightToOpenType(weight);
    int width = FC_WIDTH_NORMAL;
    if (FcPatternGetInteger(font, FC_WIDTH, 0, &width) == FcResultMatch) entry.width = width;
    int faceIndex = 0;
    if (FcPatternGetInteger(font, FC_INDEX, 0, &faceIndex) == FcResultMatch) entry.faceIndex = faceIndex;
    int slant = FC_SLANT_ROMAN;
    if (FcPatternGetInteger(font, FC_SLANT, 0, &slant) == FcResultMatch)
        entry.italic = slant != FC_SLANT_ROMAN;
    return !entry.filePath.empty() && !entry.name.empty();
}

std::shared_ptr<FcConfig> FontCatalog::Configuration() {
    // Reading the configuration parses every file of it, which is slow, and some fontconfig
    // versions keep a little of each parse for good: it is read once, not at every request.
    static std::mutex mutex;
    static std::shared_ptr<FcConfig> config;
    std::lock_guard<std::mutex> lock(mutex);
    if (config && FcConfigUptoDate(config.get()) == FcFalse) config.reset();
    if (!config)
        if (FcConfig* read = FcInitLoadConfigAndFonts(); read != nullptr) config.reset(read, FcConfigDestroy);
    return config;
}

std::vector<FontCatalogEntry> FontCatalog::ListInstalledFonts() {
    std::vector<FontCatalogEntry> entries;
    const std::shared_ptr<FcConfig> config = Configuration();
    if (!config) return entries;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> pattern(FcPatternCreate(), FcPatternDestroy);
    std::unique_ptr<FcObjectSet, decltype(&FcObjectSetDestroy)> objects(
        FcObjectSetBuild(FC_FILE, FC_FAMILY, FC_FAMILYLANG, FC_STYLE, FC_STYLELANG, FC_FULLNAME,
                         FC_FULLNAMELANG, FC_POSTSCRIPT_NAME, FC_WEIGHT, FC_WIDTH, FC_SLANT, FC_FONTFORMAT,
                         FC_INDEX, nullptr),
        FcObjectSetDestroy);
    if (!pattern || !objects) return entries;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> fonts(
        FcFontList(config.get(), pattern.get(), objects.get()), FcFontSetDestroy);
    if (!fonts) return entries;
    for (int i = 0; i < fonts->nfont; ++i) {
        FontCatalogEntry entry;
        if (EntryOfPattern(fonts->fonts[i], entry)) entries.push_back(std::move(entry));
    }
    // One face may be installed more than once: as OpenType and as Type 1 (the same
    // family shipped in both forms), or as copies in two folders. A name must lead to one
    // file, so the face keeps one entry: its OpenType or TrueType file before a Type 1
    // file, then the first by path. Faces are the same when their full or PostScript
    // names are. The entry kept answers to the family names of the files left out too.
    std::sort(entries.begin(), entries.end(), [](const FontCatalogEntry& a, const FontCatalogEntry& b) {
        if ((a.kind == 0) != (b.kind == 0)) return b.kind == 0;
        return a.filePath != b.filePath ? a.filePath < b.filePath : a.faceIndex < b.faceIndex;
    });
    std::vector<FontCatalogEntry> kept;
    std::map<std::string, size_t> taken;  // a full or PostScript name, to the entry kept for it
    for (FontCatalogEntry& entry : entries) {
        auto owner = taken.find(entry.name);
        if (owner == taken.end() && !entry.altName1.empty()) owner = taken.find(entry.altName1);
        if (owner != taken.end()) {
            std::vector<std::string>& families = kept[owner->second].families;
            for (std::string& family : entry.families)
                if (std::find(families.begin(), families.end(), family) == families.end())
                    families.push_back(std::move(family));
            continue;
        }
        taken.emplace(entry.name, kept.size());
        if (!entry.altName1.empty()) taken.emplace(entry.altName1, kept.size());
        kept.push_back(std::move(entry));
    }
    std::sort(kept.begin(), kept.end(), [](const FontCatalogEntry& a, const FontCatalogEntry& b) {
        return a.name != b.name ? a.name < b.name : a.filePath < b.filePath;
    });
    return kept;
}

std::vector<FontCatalogEntry> FontCatalog::FacesOfFile(const std::string& path) {
    std::vector<FontCatalogEntry> faces;
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontSetCreate(), FcFontSetDestroy);
    if (!set) return faces;
    int count = 0;
    // Every face of the file (a collection's too), as fontconfig's scan of a folder gives them.
    (void)FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(path.c_str()), unsigned(-1), nullptr, &count,
                             set.get());
    for (int i = 0; i < set->nfont; ++i) {
        FontCatalogEntry entry;
        if (EntryOfPattern(set->fonts[i], entry)) faces.push_back(std::move(entry));
    }
    return faces;
}

static bool EqualsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

/// The face fontconfig matches for a request among candidates, described by what its
/// matching weighs for a family request (family, style, slope, weight, width); null when
/// fontconfig cannot say.
static const FontCatalogEntry* MatchAmong(FcConfig* config,
                                          const std::vector<const FontCatalogEntry*>& candidates,
                                          FcPattern* request) {
    std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontSetCreate(), FcFontSetDestroy);
    if (!set) return nullptr;
    for (size_t i = 0; i < candidates.size(); ++i) {
        const FontCatalogEntry& face = *candidates[i];
        FcPattern* pattern = FcPatternCreate();
        if (pattern == nullptr) return nullptr;
        for (const std::string& name : face.families)
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
        FcPatternAddString(pattern, FC_STYLE, reinterpret_cast<const FcChar8*>(face.style.c_str()));
        FcPatternAddInteger(pattern, FC_SLANT, face.italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
        FcPatternAddDouble(pattern, FC_WEIGHT, FcWeightFromOpenTypeDouble(double(face.weight)));
        FcPatternAddInteger(pattern, FC_WIDTH, face.width);
        // The candidate's place, to know it again in the match.
        FcPatternAddInteger(pattern, FC_INDEX, int(i));
        if (FcFontSetAdd(set.get(), pattern) != FcTrue) {
            FcPatternDestroy(pattern);
            return nullptr;
        }
    }
    FcFontSet* sets[] = {set.get()};
    FcResult result = FcResultNoMatch;
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> match(
        FcFontSetMatch(config, sets, 1, request, &result), FcPatternDestroy);
    int chosen = 0;
    if (!match || FcPatternGetInteger(match.get(), FC_INDEX, 0, &chosen) != FcResultMatch || chosen < 0 ||
        size_t(chosen) >= candidates.size())
        return nullptr;
    return candidates[size_t(chosen)];
}

const FontCatalogEntry* FontCatalog::RegularFace(const std::vector<const FontCatalogEntry*>& faces,
                                                 const std::string& family) {
    std::vector<const FontCatalogEntry*> candidates;
    for (const FontCatalogEntry* face : faces)
        for (const std::string& name : face->families)
            if (EqualsIgnoringCase(name, family)) {
                candidates.push_back(face);
                break;
            }
    if (candidates.size() <= 1) return candidates.empty() ? nullptr : candidates.front();
    // fontconfig's own choice among these faces alone, for the family asked for as any
    // program asks for it by name: the configuration's and the defaults' substitutions
    // give the normal slope, weight and width.
    const std::shared_ptr<FcConfig> config = Configuration();
    std::unique_ptr<FcPattern, decltype(&FcPatternDestroy)> request(FcPatternCreate(), FcPatternDestroy);
    if (!config || !request) return candidates.front();
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcConfigSubstitute(config.get(), request.get(), FcMatchPattern);
    FcDefaultSubstitute(request.get());
    const FontCatalogEntry* best = MatchAmong(config.get(), candidates, request.get());
    if (best == nullptr) return candidates.front();
    // Faces that claim the same slope, weight and width (a family whose bold face says it is
    // of regular weight) are told apart by their style's name, the regular one asked for.
    std::vector<const FontCatalogEntry*> ties;
    for (const FontCatalogEntry* face : candidates)
        if (face->italic == best->italic && face->weight == best->weight && face->width == best->width)
            ties.push_back(face);
    if (ties.size() <= 1) return best;
    FcPatternAddString(request.get(), FC_STYLE, reinterpret_cast<const FcChar8*>("Regular"));
    const FontCatalogEntry* regular = MatchAmong(config.get(), ties, request.get());
    return regular != nullptr ? regular : best;
}
