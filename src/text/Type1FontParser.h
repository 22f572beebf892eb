#pragma once

#include "text/Font.h"

#include "foundation/Matrix4.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tolbrane {

/// One subroutine of a Type 1 font: its number and where its charstring lies in the
/// parser's subroutine bytes (decrypted once the whole private part has been read, since
/// /lenIV may come after /Subrs).
struct Type1Subr {
    int32_t number = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

/// A glyph built with seac, composed once every glyph needed has been read: the accent's side
/// bearing and offset, the base and accent codes (Adobe StandardEncoding) and the index of
/// the accented glyph in the parser's glyph list.
struct SeacRecord {
    int32_t asb = 0;
    int32_t adx = 0;
    int32_t ady = 0;
    int32_t bchar = 0;
    int32_t achar = 0;
    int32_t glyphIndex = 0;
};

/// The interpreter state of one glyph's charstring (and the subroutines it calls).
struct Type1CharStringState {
    static constexpr int kMaxOperands = 48;  ///< the format allows 24; flexes collect 17
    static constexpr int kMaxPsOperands = 24;

    GlyphStore* store = nullptr;  ///< receives the glyph's contours
    int32_t leftSideBearing = 0;  ///< charstring units
    int32_t advanceWidth = 0;
    int64_t x = 0;  ///< current point, charstring units
    int64_t y = 0;
    bool pathStarted = false;  ///< a contour is open in the record
    bool inFlex = false;
    bool ended = false;    ///< endchar or seac ran
    bool damaged = false;  ///< the charstring broke a rule of the format; the glyph is dropped
    int32_t steps = 0;     ///< bytes interpreted, subroutines included
    int32_t stack[kMaxOperands] = {};
    /// Each operand as a real number: a `div` quotient keeps its fraction here (the format
    /// defines real division), for the metrics, which are rounded to the nearest unit.
    double exact[kMaxOperands] = {};
    int32_t count = 0;
    /// Stands in for the PostScript stack between callothersubr and pop.
    int32_t psStack[kMaxPsOperands] = {};
    int32_t psCount = 0;
};

/// The `Font::Parser` for PostScript Type 1 fonts, in PFA form (".pfa": clear text, the
/// encrypted part in hexadecimal or binary) and PFB form (".pfb": the same content in
/// segments). It fills the font's glyph store with one record per character code of the
/// 8-bit text (Windows code page 1252) that the font has a glyph for, in font units of
/// 1000 per em with the FontMatrix applied; accented glyphs built with seac are composed.
/// Every length, count, index and operand from the file is checked: damaged data gives
/// the font's `errorCode` and `errorMessage`, or drops a glyph whose charstring is broken.
class Type1FontParser : public Font::Parser {
public:
    /// The two numbers a font passes along (-1, -1) are not used. Sets `unitsPerEm` 1000.
    explicit Type1FontParser(Font& font, int32_t unusedA = -1, int32_t unusedB = -1);
    ~Type1FontParser() override;

    void Parse(const char* filePath, bool deferConversion) override;
    /// Parses a PFA or PFB file image held in memory (it need only live for the call);
    /// false, with the failure in the font, when it cannot be read.
    [[nodiscard]] bool ParseData(const uint8_t* data, uint32_t size);

    static constexpr int32_t kUnknownSegments = 0;
    static constexpr int32_t kBasicPostscript = 1;  ///< PFA
    static constexpr int32_t kPcFormat = 3;         ///< PFB

    int32_t segmentKind = kUnknownSegments;
    int32_t lenIV = 4;
    bool hasFontMatrix = false;
    Matrix4 fontMatrix;  ///< glyph space to font units (the FontMatrix × 1000)
    /// The font's own encoding vector (code to glyph name); empty names for codes it
    /// leaves out. Only meaningful when the font's `encodingKind` is 2.
    std::vector<std::string> encoding;
    std::vector<Type1Subr> subrs;
    std::vector<uint8_t> subrBytes;  ///< every subroutine's charstring, one after another
    int32_t subrDepth = 0;
    std::vector<SeacRecord> pendingSeacs;

private:
    /// A glyph of the CharStrings dictionary; its name and charstring are views of the
    /// decrypted private part, its contours lie in `parsedStore` in charstring units.
    struct ParsedGlyph {
        std::string_view name;
        const uint8_t* charString = nullptr;  ///< as stored (encrypted unless lenIV is -1)
        size_t charStringLength = 0;
        int32_t firstContour = 0;
        int32_t contourCount = 0;
        int32_t leftSideBearing = 0;
        int32_t advanceWidth = 0;
        bool interpreted = false;  ///< its charstring has run (see `InterpretGlyph`)
        bool damaged = false;      ///< known once interpreted
    };

    bool SplitFile(const uint8_t* data, uint32_t size, std::string& clearText, std::vector<uint8_t>& cipher);
    void ParseClearText(std::string_view text);
    void ReadFontMatrix(std::string_view text, size_t& position);
    void ReadEncodingVector(std::string_view text, size_t& position);
    bool ParsePrivate(const std::vector<uint8_t>& plain);
    bool ReadSubrs(const std::vector<uint8_t>& plain, size_t& position);
    bool ReadCharStrings(const std::vector<uint8_t>& plain, size_t& position);
    int32_t CharStringStart() const { return lenIV < 0 ? 0 : lenIV; }

    /// Interprets one decrypted charstring from byte start into state's record, in
    /// charstring units (the FontMatrix is applied when the glyphs are delivered).
    void RunCharString(const uint8_t* bytes, size_t size, int32_t start, Type1CharStringState& state);
    void Execute(Type1CharStringState& state, int32_t op, int32_t op2);
    void CallSubr(Type1CharStringState& state);
    void FinishFlex(Type1CharStringState& state);
    void MoveTo(Type1CharStringState& state, int64_t dx, int64_t dy);
    void LineTo(Type1CharStringState& state, int64_t dx, int64_t dy);
    void CurveTo(Type1CharStringState& state, int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2, int64_t dx3,
                 int64_t dy3);
    void AddPoint(Type1CharStringState& state, bool onCurve);
    void ClosePath(Type1CharStringState& state);

    static int64_t GlyphPointCount(const GlyphStore& store, const ParsedGlyph& glyph);
    /// Runs glyph i's charstring into the parsed store unless it has run: only the glyphs
    /// the font delivers and their seac parts are interpreted.
    void InterpretGlyph(int32_t i);
    void ComposeAccentedGlyphs();
    /// The glyph of that name, interpreted, or -1 (none, or damaged).
    int32_t FindParsedGlyph(std::string_view name);
    bool IsFontSpecificEncoding() const;
    void DeliverGlyphs();
    /// Fills `glyphsByCharacter` from the parsed glyphs' names.
    void IndexGlyphsByCharacter();
    /// The glyph of a character by the names that stand for it (the Adobe Glyph List's
    /// rules), interpreted, or -1; `encoded` is the glyph the font's own encoding vector
    /// puts at the character's code, preferred among variants of the character.
    int32_t FindGlyphOfCharacter(uint32_t unicode, std::string_view encoded);
    /// Copies parsed glyph index into the font as the glyph of code.
    void DeliverGlyph(int32_t code, int32_t index);
    GlyphPoint TransformPoint(const GlyphPoint& p) const;

    std::vector<ParsedGlyph> parsed;
    GlyphStore parsedStore;                  ///< the parsed glyphs' contours
    std::vector<uint8_t> charStringScratch;  ///< the charstring being run, decrypted
    std::vector<int32_t> subrIndex;  ///< subroutine number to index in subrs, -1 for none
    /// (name, index in parsed) of every glyph, by name; the first glyph of a name first.
    std::vector<std::pair<std::string_view, int32_t>> glyphByName;
    /// A glyph whose name stands for a character, with the name's preference.
    struct CharacterGlyph {
        uint32_t unicode = 0;
        bool variant = false;
        int32_t rank = 0;
        int32_t index = 0;  ///< in parsed
    };
    /// Every glyph whose name stands for one character, by character, the preferred first.
    std::vector<CharacterGlyph> glyphsByCharacter;
};

}  // namespace tolbrane
