#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

typedef struct _FcConfig FcConfig;

/// One installed font as the application's font list needs it.
struct FontCatalogEntry {
    int32_t kind = 1;  ///< 0 Type 1, 1 TrueType outlines, 2 OpenType with CFF outlines
    std::string filePath;
    int32_t faceIndex = 0;  ///< the face's index inside a collection file
    std::string faceName;  ///< the family name a GDI font request would use
    int32_t weight = 400;  ///< GDI weight (100 thin .. 900 black)
    bool italic = false;
    std::string name;      ///< the English full name (the face a collection is read for)
    std::string altName1;  ///< the PostScript name
    std::string altName2;  ///< family and style, "Family Style"
    /// Every family name fontconfig gives the face (`faceName` among them), and those of
    /// the same face's other files that the list leaves out.
    std::vector<std::string> families;
    std::string style;    ///< the English style name ("Regular", "Bold Italic")
    int32_t width = 100;  ///< fontconfig's width: 100 normal, 75 condensed, 125 expanded
};

/// The system's installed fonts, read from fontconfig in place of the registry's list of
/// the original platform. Only files the font readers can read are listed: TrueType and
/// OpenType fonts and collections, and Type 1 fonts.
class FontCatalog {
public:
    /// Every usable installed font, sorted by name; empty when fontconfig has none.
    static std::vector<FontCatalogEntry> ListInstalledFonts();
    /// The usable faces of one font file, named as the list names them (whether or not
    /// fontconfig's configuration installs the file); empty when it holds none.
    static std::vector<FontCatalogEntry> FacesOfFile(const std::string& path);
    /// The regular face of a family among the faces that carry its name (compared without
    /// regard to case): the one fontconfig's own matching picks for the family at normal
    /// width, weight and slope. Null when no face has that family name.
    static const FontCatalogEntry* RegularFace(const std::vector<const FontCatalogEntry*>& faces,
                                               const std::string& family);
    /// fontconfig's configuration with its fonts, shared by the process: read at the first
    /// call and read again once a configuration file or font folder has changed, so a font
    /// installed while the process runs is found. Each reading is freed once no caller holds
    /// it (fontconfig's implicit configuration never is). Null when fontconfig cannot read one.
    static std::shared_ptr<FcConfig> Configuration();
};
