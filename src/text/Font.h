#pragma once

#include "foundation/ByteString.h"
#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "geometry2d/InputProfile2.h"

#include <cstdint>

class CommandIO;
class NameTable;

namespace tolbrane {

/// One point of a raw glyph contour, in font units (y up).
struct GlyphPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool onCurve = true;  ///< false: a control point
};

/// A raw contour in outline order; every contour delivered by a parser returns to its
/// first point (TrueType repeats it, CFF and Type 1 close with an explicit segment).
using GlyphContour = GrowArray<GlyphPoint>;

/// A raw glyph as a parser delivers it: code, name (Type 1 only), contours and the
/// horizontal metrics in font units.
struct GlyphRecord {
    int32_t code = 0;
    ByteString glyphName;
    GrowArray<GlyphContour> contours{4};
    int32_t leftSideBearing = 0;
    int32_t advanceWidth = 0;
};

/// Character codes of a font's slots.
using CodeList = GrowArray<uint16_t>;

/// One font of a text block: the outlines of the characters the block uses, measured in
/// ems, with each character's advance width and left side bearing. A font file is read
/// by one parser per format (`Font::Parser`), which fills the raw glyph store; the font
/// then turns the raw glyphs into outlines.
///
/// Character codes are those of the 8-bit text (Windows code page 1252). The parsers give
/// each code the glyph of its own character, so the slots are keyed by those codes too.
/// A failed load leaves `errorCode` 1 with `errorMessage`, and no outlines.
class Font : public CommandEnabler {
public:
    /// Base of the font-file readers: made by the font for one load, run once, deleted.
    class Parser {
    public:
        explicit Parser(Font& font) : font(font) {}
        virtual ~Parser() = default;
        Parser(const Parser&) = delete;
        Parser& operator=(const Parser&) = delete;

        /// Reads the file into the font's glyph store; failures are reported through the
        /// font's `errorCode` and `errorMessage`.
        virtual void Parse(const char* filePath, bool deferConversion) = 0;

    protected:
        /// Records a failure in the font (the first one wins) and traces it.
        void ReportError(const char* message);

        Font& font;  ///< not owned: the font owns the parser
    };

    static constexpr int32_t kType1 = 0;
    static constexpr int32_t kTrueType = 1;
    static constexpr int32_t kOpenType = 2;
    static constexpr int32_t kNoReader = 3;
    static constexpr int32_t kNameSize = 256;

    int32_t infoA = 0;
    int32_t infoB = 0;
    int32_t fileKind = kNoReader;
    char name[kNameSize] = {};
    char filePath[kNameSize] = {};
    int32_t encodingKind = 0;  ///< Type 1: 0 StandardEncoding, 1 ISOLatin1Encoding, 2 own vector
    int32_t yMax = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;
    int32_t xMin = 0;
    int32_t unitsPerEm = 2048;
    GrowArray<GlyphRecord> glyphs{256, 10};
    int32_t errorCode = 0;
    const char* errorMessage = nullptr;  ///< static text, not owned
    bool hasCodeList = false;
    CodeList codes;
    GrowArray<InputProfile2> outlines;
    GrowArray<float> advances;
    GrowArray<float> leftSideBearings;

    /// 256 empty slots, no reader, no file.
    Font();
    /// Loads the font file with the reader of fileKind. When codeList is given it is
    /// prepared in place (made to hold 77, "M") and the font keeps only those codes;
    /// otherwise it has slots for the codes 0 to 255. Unless deferConversion, the raw
    /// glyphs are converted to outlines at once.
    Font(bool deferConversion, int32_t fileKind, const char* fontName, const char* fontFilePath,
         CodeList* codeList);
    ~Font() override = default;
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    /// Copies everything but the raw glyphs (this font's are freed) and the error text.
    void Assign(const Font& other);

    // Stored-text interface: the "fontName" and "fontInfo" lines.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "Font"; }

    /// The outline of the code's slot; slot 0's when the code has none.
    const InputProfile2& GlyphOutline(uint16_t code) const;
    /// Advance width in ems; 0 when the code has no slot.
    float Advance(uint16_t code) const;
    /// Left side bearing in ems; 0 when the code has no slot.
    float LeftSideBearing(uint16_t code) const;
    /// The slot of a code, or -1. The store keeps the text's own codes, so mapHigh (kept
    /// for callers that ask for the 8-bit mapping) changes nothing.
    int32_t SlotForCode(uint16_t code, bool mapHigh) const;
    /// The first raw glyph of that code, or null.
    GlyphRecord* FindGlyph(int32_t code);

    /// Converts the raw glyphs into the slots' outlines and frees them; 0, or -1 (nothing
    /// changed) when a reader reported a failure.
    int ConvertGlyphs();

    /// Empty slots: n outlines, advances and side bearings; with codeList, a copy of it.
    void InitGlyphStore(int32_t n, const CodeList* codeList);

    static bool IsType1FontFile(const char* fileName);
    static bool IsTrueTypeFontFile(const char* fileName);
    /// From the last "." (inclusive) to the end; empty without a ".".
    static ByteString FontFileExtension(const char* fileName);

    /// Makes the code list hold 77 ("M"), inserted in ascending place when missing.
    static void PrepareCodeList(CodeList& codeList);

private:
    void ConvertGlyph(const GlyphRecord& record, float scale, InputProfile2& outline) const;
};

/// The module-wide switch of the parsers' diagnostic trace; off.
extern bool fontParseTraceOn;
/// Formats a trace line (printf style, at most 1023 characters) to the standard error
/// stream while `fontParseTraceOn` is set.
void FontParseTrace(const Font::Parser* parser, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace tolbrane
