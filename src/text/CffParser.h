#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>
#include <vector>

namespace text::detail {
class FontData;
}

namespace tolbrane {

class GlyphStore;
struct GlyphPoint;
class TrueTypeFontParser;

/// One INDEX of a CFF table: count + 1 offsets and where its data start, checked so
/// that every object lies inside the table.
struct CffIndex {
    uint32_t count = 0;
    uint32_t dataBase = 0;  ///< table offset of the first data byte
    std::vector<uint32_t> offsets;

    /// Table offset and length of object i (i < count).
    uint32_t Start(uint32_t i) const { return dataBase + offsets[i] - 1; }
    uint32_t Length(uint32_t i) const { return offsets[i + 1] - offsets[i]; }
};

/// What the parser keeps of a Top DICT or of a font DICT of the FDArray (offsets are
/// from the start of the CFF table).
struct CffTopDict {
    int32_t charstringType = 2;
    double fontMatrix[6] = {0.001, 0, 0, 0.001, 0, 0};
    bool hasFontMatrix = false;
    uint32_t charStrings = 0;
    uint32_t privateSize = 0;
    uint32_t privateOffset = 0;
    bool hasPrivate = false;
    bool isCid = false;
    uint32_t fdSelect = 0;
    uint32_t fdArray = 0;
};

/// The Private DICT values used: the local subroutines' offset (0 = none) and widths.
struct CffPrivateInfo {
    uint32_t subrs = 0;
    int32_t defaultWidthX = 0;
    int32_t nominalWidthX = 0;
};

/// A range of glyphs of a CID-keyed font that share one font DICT.
struct CffFdRange {
    int32_t firstGlyph = 0;
    int32_t fd = 0;
};

/// The reader of an OpenType font's "CFF " table (Type 2 charstrings) for the TrueType
/// parser, which makes it for one load: the glyph store receives one record per
/// character slot with cubic contours in font units. Advances come from 'hmtx'. Every
/// INDEX, DICT, offset, subroutine number, stack access and charstring byte is checked;
/// damaged data is reported through the font and ends the load.
class CffParser {
public:
    explicit CffParser(TrueTypeFontParser& owner);
    ~CffParser();
    CffParser(const CffParser&) = delete;
    CffParser& operator=(const CffParser&) = delete;

    /// Reads everything up to the glyphs from the table; false (reported) when the font
    /// cannot be drawn.
    bool ReadFontSetup(const text::detail::FontData& table);
    /// One glyph record per slot of the owner's map; false (reported) at a damaged glyph.
    bool ReadAllGlyphs();

    struct CharStringState;

private:
    bool ReadIndex(text::detail::FontData& d, CffIndex& out);
    bool ReadTopDict(uint32_t offset, uint32_t length, bool topLevel, CffTopDict& out);
    bool ReadPrivateDict(uint32_t offset, uint32_t length, CffPrivateInfo& out);
    bool ReadSubrIndexAt(uint32_t offset, CffIndex& out);
    bool ReadFdSelect(uint32_t offset, uint32_t glyphs, uint32_t fdCount);
    /// Runs a glyph's charstring, appending its contours to the store; false when it is
    /// damaged (what it appended stays, for the caller to drop).
    bool ReadGlyph(int32_t glyph, GlyphStore& store);
    bool RunCharString(uint32_t start, uint32_t length, int depth, CharStringState& state);
    /// The path operators, from the pen's position; false when a point cannot be stored.
    bool MoveTo(double dx, double dy, CharStringState& state);
    bool LineTo(double dx, double dy, CharStringState& state);
    bool CurveTo(const double (&d)[6], CharStringState& state);
    /// Starts a contour at the pen for a segment drawn without a moveto.
    bool StartSegment(CharStringState& state);
    void CloseContour(CharStringState& state);
    /// The point of (x, y) in font units, rounded, into p (the pen, and the font's bounds,
    /// take it); false when it cannot be stored, or count more points would not fit.
    bool Place(double x, double y, int count, CharStringState& state, GlyphPoint& p);
    bool Emit(double x, double y, bool onCurve, CharStringState& state);
    /// Stores the point placed last once more (the pen has not moved since).
    bool EmitPenAgain(bool onCurve, CharStringState& state);
    const CffIndex* LocalSubrsFor(int32_t glyph) const;

    TrueTypeFontParser& owner;
    const uint8_t* tableBytes = nullptr;
    uint32_t tableSize = 0;
    CffTopDict topDict;
    CffPrivateInfo privateInfo;
    CffIndex charStrings;
    CffIndex globalSubrs;
    CffIndex localSubrs;
    bool hasLocalSubrs = false;
    std::vector<CffIndex> fdSubrs;  ///< per font DICT of a CID-keyed font
    std::vector<bool> fdHasSubrs;
    std::vector<CffFdRange> fdRanges;  ///< ends with (glyph count, -1)
    /// Charstring units to font units: x' = m[0] x + m[2] y + m[4], y' = m[1] x + m[3] y
    /// + m[5]; unused while `transformPoints` is false.
    double transform[6] = {1, 0, 0, 1, 0, 0};
    bool transformPoints = false;
    /// The font's bounds while the glyphs are read, written back at the end.
    struct Bounds {
        int32_t xMin = 0, yMin = 0, xMax = 0, yMax = 0;
    } bounds;
};

}  // namespace tolbrane
