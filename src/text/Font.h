#pragma once

#include "foundation/ByteString.h"
#include "foundation/CommandEnabler.h"
#include "foundation/GrowArray.h"
#include "foundation/SlotPool.h"
#include "geometry2d/InputProfile2.h"

#include <cstdint>
#include <string_view>

class CommandIO;
class NameTable;

namespace tolbrane {

/// One point of a raw glyph contour, in font units (y up).
struct GlyphPoint {
    int32_t x = 0;
    int32_t y = 0;
    bool onCurve = true;  ///< false: a control point
};

/// A raw contour in outline order, seen in the glyph store that holds it (valid until the
/// store changes); every contour delivered by a parser returns to its first point
/// (TrueType repeats it, CFF and Type 1 close with an explicit segment).
class GlyphContour {
public:
    GlyphContour() = default;
    GlyphContour(const GlyphPoint* points, int32_t count) : points(points), count(count) {}

    int32_t Count() const { return count; }
    bool IsEmpty() const { return count == 0; }
    const GlyphPoint& operator[](int32_t i) const { return points[i]; }
    const GlyphPoint& Last() const { return points[count - 1]; }
    const GlyphPoint* begin() const { return points; }
    const GlyphPoint* end() const { return points + count; }

private:
    const GlyphPoint* points = nullptr;
    int32_t count = 0;
};

/// The raw contours and glyph names of a load, flat: every point in one array, where each
/// contour ends in another and the names in one text, so that reading a glyph allocates
/// nothing of its own (the arrays grow by a share of their size).
class GlyphStore {
public:
    /// The most points a store takes (768 MB of them): a reader refuses the glyph that
    /// would go beyond, which keeps every count inside int32 whatever a file asks for.
    static constexpr int32_t kMaxPoints = 1 << 26;

    /// True when count more points would go beyond kMaxPoints.
    bool WouldOverflow(int64_t count) const { return points.Count() + count > kMaxPoints; }
    int32_t ContourCount() const { return contourEnds.Count(); }
    int32_t PointCount() const { return points.Count(); }
    int32_t ContourStart(int32_t c) const { return c > 0 ? contourEnds[c - 1] : 0; }
    GlyphContour Contour(int32_t c) const {
        const int32_t start = ContourStart(c);
        return GlyphContour(points.Data() + start, contourEnds[c] - start);
    }
    /// Points of the last contour; the store must hold a contour.
    int32_t LastContourCount() const { return points.Count() - ContourStart(ContourCount() - 1); }
    GlyphPoint& LastContourPoint(int32_t i) { return points[ContourStart(ContourCount() - 1) + i]; }

    /// Starts an empty contour after the last one.
    void StartContour() { contourEnds.Append(points.Count()); }
    /// Appends a point to the last contour; the store must hold a contour.
    void AddPoint(const GlyphPoint& p) {
        points.Append(p);
        contourEnds.Last() = points.Count();
    }
    /// Appends n points to the last contour and returns the first of them, for the caller
    /// to write every field of each before the store is read (a reader that decodes
    /// straight into the store); the store must hold a contour. Reserve first, or the
    /// slots come from growing the array.
    GlyphPoint* AddPointSlots(int32_t n) {
        const int32_t start = points.Count();
        points.Resize(start + n);
        contourEnds.Last() = points.Count();
        return points.Data() + start;
    }
    /// Appends copies of count contours of from (this store too) from contour first, each
    /// point moved by (dx, dy); the caller keeps the sums inside int32.
    void AppendContours(const GlyphStore& from, int32_t first, int32_t count, int32_t dx = 0, int32_t dy = 0);
    /// Drops the contours from contour c on, with their points.
    void Truncate(int32_t c);
    /// The point at index i of the whole store (for a reader that moves its points).
    GlyphPoint& Point(int32_t i) { return points[i]; }

    /// Appends a glyph name to the name text; its start there.
    int32_t AddName(const char* name, int32_t length);
    std::string_view Name(int32_t start, int32_t length) const {
        return length > 0 ? std::string_view(names.Data() + start, size_t(length)) : std::string_view();
    }

    /// Makes room for so many more points and contours.
    void Reserve(int32_t morePoints, int32_t moreContours);
    /// Empties the store and frees its arrays.
    void Clear();

private:
    GrowArray<GlyphPoint> points{1024};
    GrowArray<int32_t> contourEnds{256};  ///< one past each contour's last point
    GrowArray<char> names{1024};
};

/// The contours of one raw glyph: a run of a glyph store's contours.
class GlyphContours {
public:
    class Iterator {
    public:
        Iterator(const GlyphStore* store, int32_t c) : store(store), c(c) {}
        GlyphContour operator*() const { return store->Contour(c); }
        Iterator& operator++() {
            ++c;
            return *this;
        }
        bool operator!=(const Iterator& other) const { return c != other.c; }

    private:
        const GlyphStore* store;
        int32_t c;
    };

    GlyphContours(const GlyphStore* store, int32_t first, int32_t count)
        : store(store), first(first), count(count) {}
    int32_t Count() const { return count; }
    GlyphContour operator[](int32_t i) const { return store->Contour(first + i); }
    Iterator begin() const { return Iterator(store, first); }
    Iterator end() const { return Iterator(store, first + count); }

private:
    const GlyphStore* store;
    int32_t first;
    int32_t count;
};

/// A raw glyph as a parser delivers it: code, name (Type 1 only), contours and the
/// horizontal metrics in font units. Its contours and name lie in a glyph store (the
/// font's), which must outlive it.
struct GlyphRecord {
    int32_t code = 0;
    int32_t leftSideBearing = 0;
    int32_t advanceWidth = 0;
    const GlyphStore* store = nullptr;
    int32_t firstContour = 0;  ///< in the store
    int32_t contourCount = 0;
    int32_t nameStart = 0;  ///< in the store's name text
    int32_t nameLength = 0;

    GlyphContours Contours() const { return GlyphContours(store, firstContour, contourCount); }
    std::string_view GlyphName() const {
        return store != nullptr ? store->Name(nameStart, nameLength) : std::string_view();
    }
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
    /// The path a "fontInfo" line was read with. `filePath` stays empty (a font read back
    /// is reloaded from the font list by its name); this path is written again while the
    /// font has none of its own, so that saving what was read keeps the line.
    char readFilePath[kNameSize] = {};
    int32_t encodingKind = 0;  ///< Type 1: 0 StandardEncoding, 1 ISOLatin1Encoding, 2 own vector
    int32_t yMax = 0;
    int32_t yMin = 0;
    int32_t xMax = 0;
    int32_t xMin = 0;
    int32_t unitsPerEm = 2048;
    GrowArray<GlyphRecord> glyphs{256, 10};
    /// The raw glyphs' contours and names.
    GlyphStore glyphStore;
    int32_t errorCode = 0;
    const char* errorMessage = nullptr;  ///< static text, not owned
    bool hasCodeList = false;
    CodeList codes;

private:
    // The storage that the outlines' lists borrow (see `ConvertGlyphs`), side by side in
    // a few blocks that go in one go; declared before the outlines so that it outlives them.
    SlotPool<CompositeCurve2> outlinePool;
    SlotPool<Curve2> curvePool;
    SlotPool<CurvePoint> pointPool;

public:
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
    /// Whether the code has a glyph: a slot whose glyph the reader delivered. A TrueType or
    /// OpenType reading with a code list delivers one for every code (the font's .notdef
    /// for a character it lacks, an empty glyph where its data is damaged); otherwise a
    /// delivered glyph has an outline or an advance (a combining mark has no advance, a
    /// space no outline).
    bool HasGlyph(uint16_t code) const;
    /// The first raw glyph of that code, or null.
    GlyphRecord* FindGlyph(int32_t code);
    /// Appends a raw glyph of the code whose contours are the glyph store's contourCount
    /// contours from firstContour.
    GlyphRecord& AddGlyph(int32_t code, int32_t firstContour, int32_t contourCount);

    /// Converts the raw glyphs into the slots' outlines and frees them; 0, or -1 (nothing
    /// changed) when a reader reported a failure. The outline, curve and point lists it
    /// makes borrow their slots from the font, so a copy of an outline has to be taken
    /// to keep it beyond the font or beyond the next conversion.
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
    void ConvertGlyph(const GlyphRecord& record, float scale, InputProfile2& outline);
    /// Empties every slot's outline and frees the storage the outlines borrowed.
    void ReleaseOutlineStorage();
};

/// The module-wide switch of the parsers' diagnostic trace; off.
extern bool fontParseTraceOn;
/// Formats a trace line (printf style, at most 1023 characters) to the standard error
/// stream while `fontParseTraceOn` is set.
void FontParseTrace(const Font::Parser* parser, const char* format, ...)
    __attribute__((format(printf, 2, 3)));

}  // namespace tolbrane
