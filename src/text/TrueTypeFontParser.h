#pragma once

#include "text/Font.h"

#include "foundation/GrowArray.h"

#include <cstdint>
#include <vector>

namespace text::detail {
class FontData;
class PartialFontFile;
}

namespace tolbrane {

/// Where one glyph's data lies in the 'glyf' table: byte offset and length. A negative
/// length marks a damaged 'loca' entry (found out only when the glyph is needed).
struct GlyphLocation {
    int32_t offset = 0;
    int32_t length = 0;
};

/// One entry of the sfnt table directory.
struct SfntTableRecord {
    char tag[4] = {};
    uint32_t offset = 0;  ///< from the start of the file
    uint32_t length = 0;
};

/// The reader of sfnt files: TrueType (".ttf") and OpenType (".otf") fonts and TrueType
/// collections (".ttc"), with 'glyf' outlines read here and "CFF " outlines read by
/// `CffParser`. It fills the font's glyph store with one record per character slot, sets
/// `unitsPerEm` and the bounding box, and reports damaged or missing data through the
/// font's `errorCode` and `errorMessage`. Every length, offset, count and index from the
/// file is checked against the data before use.
class TrueTypeFontParser : public Font::Parser {
public:
    /// The two numbers a font passes along (-1, -1) are not used.
    explicit TrueTypeFontParser(Font& font, int32_t unusedA = -1, int32_t unusedB = -1);
    ~TrueTypeFontParser() override;

    void Parse(const char* filePath, bool deferConversion) override;
    /// Parses an sfnt file image held in memory (it need only live for the call); false,
    /// with the failure in the font, when the data cannot be read.
    [[nodiscard]] bool ParseData(const uint8_t* data, uint32_t size);

    int32_t glyphCount = 0;    ///< 'maxp' numGlyphs
    int32_t hMetricCount = 0;  ///< 'hhea' numberOfHMetrics
    int32_t longLoca = 1;      ///< 'head' indexToLocFormat != 0
    /// The 'loca' table, checked to hold an entry per glyph and one more, in the file's
    /// data while the glyphs are read; entries are read only for the glyphs needed (a
    /// text's few hundred of a large font's thousands).
    const uint8_t* locaBytes = nullptr;
    uint32_t glyfLength = 0;  ///< the bound of every 'loca' entry
    /// Where glyph g lies in 'glyf'; length -1 for a glyph outside the font or an entry
    /// that runs backwards or past 'glyf' (an error only for a glyph that is needed).
    GlyphLocation LocationOf(int32_t g) const;
    /// Glyph index of each slot: slot i is code i, or the i-th code of the font's list.
    IntArray charToGlyph;

    /// The font being filled (for `CffParser`).
    Font& TargetFont() { return font; }
    /// Records a failure in the font (for `CffParser`).
    void Fail(const char* message) { ReportError(message); }

private:
    bool ParseSfnt(text::detail::FontData& file);
    bool ChooseCollectionFace(text::detail::FontData& file);
    const SfntTableRecord* FindTable(const char* tag) const;
    /// The reader of a table; false (reported) when the table is missing.
    bool OpenTable(const text::detail::FontData& file, const char* tag, text::detail::FontData& out);
    bool ReadNameTable(text::detail::FontData& table);
    bool ReadMaxp(text::detail::FontData& table);
    bool ReadCmap(text::detail::FontData& table);
    bool ReadHead(text::detail::FontData& table);
    bool ReadHhea(text::detail::FontData& table);
    bool ReadLoca(text::detail::FontData& table, uint32_t glyfLength);
    bool ReadGlyf(text::detail::FontData& table);
    bool ReadHmtx(text::detail::FontData& table);

    GrowArray<SfntTableRecord> tables;
    int32_t firstRecord = 0;  ///< index in the font's glyphs of this parse's first record
    /// The file being parsed when only its parts in use are read (glyphs are fetched
    /// before they are read); null when the whole image is in memory.
    text::detail::PartialFontFile* partialFile = nullptr;
};

}  // namespace tolbrane
