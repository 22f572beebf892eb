/*
 * Checks the TrueType parser on three kinds of input: installed fonts, compared glyph by glyph
 * with FreeType; small fonts assembled in memory, whose outlines and metrics are worked out by
 * hand; and damaged fonts, for which the exact error message is expected. The in-memory tests
 * mostly follow one path: BaseFont gives a description, the test alters its glyphs, metrics or raw
 * tables, the sfnt builder turns it into bytes, ParseBytes loads them and RecordOf finds a
 * character's record. The synthetic glyphs differ in advance, and partly in contour and point
 * counts, so those numbers tell which glyph a code received. The last test loads the same bytes
 * from a file and from memory and expects equal results.
 */
#include "text/TrueTypeFontParser.h"

#include "FreeTypeReference.h"
#include "SfntBuilder.h"

#include "text/Font.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using tolbrane::CodeList;
using tolbrane::Font;
using tolbrane::GlyphRecord;
using tolbrane::TrueTypeFontParser;
using namespace sfnttest;

namespace {

using tolbtest::fonts::kDejaVuSans;
using tolbtest::fonts::kDejaVuSerif;
using tolbtest::fonts::kLiberationSans;

/// A font filled from sfnt bytes by the TrueType parser (raw glyphs kept).
std::unique_ptr<Font> ParseBytes(const std::string& bytes, const std::vector<uint16_t>* codes = nullptr) {
    auto font = std::make_unique<Font>();
    font->fileKind = Font::kTrueType;
    // The name matters for collections, where ParseData looks for the face with this full name;
    // the collection in SubsetReadInPartsMatchesTheWholeFile holds a face named "Test Font" for
    // that reason.
    std::snprintf(font->name, sizeof font->name, "Test Font");
    if (codes != nullptr) {
        CodeList list;
        for (uint16_t c : *codes) list.Append(c);
        // Preparing the list can lengthen it, so it has to come before the store is sized from
        // Count(): the codes 65, 128 and 233 become four entries.
        Font::PrepareCodeList(list);
        font->InitGlyphStore(list.Count(), &list);
    }
    // The result is dropped because the tests read errorCode and errorMessage from the font, which
    // is returned even after a failed load. Callers pass temporary strings, so the bytes may be
    // gone when the font is examined.
    TrueTypeFontParser parser(*font);
    (void)parser.ParseData(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    return font;
}

// Searches by character code, not by slot, so it works with and without a code list. The pointer
// leads into the font's own records and is valid as long as the font lives; null means that the
// font has no record for the code.
const GlyphRecord* RecordOf(const Font& font, int32_t code) {
    for (const GlyphRecord& r : font.glyphs)
        if (r.code == code) return &r;
    return nullptr;
}

// Glyphs of the synthetic fonts: 0 notdef (empty), 1 a square, 2 a triangle, 3 a
// two-contour glyph.
std::string Square() {
    // Each inner list is one contour of {x, y, on-curve} points. The parser appends the first
    // point again, so these 4 points are read back as 5.
    return SimpleGlyph({{{0, 0, true}, {500, 0, true}, {500, 500, true}, {0, 500, true}}});
}
// Three corners are read back as 4 points, which tells the triangle from the square where both
// have a single contour.
std::string Triangle() { return SimpleGlyph({{{0, 0, true}, {300, 0, true}, {150, 400, true}}}); }
std::string TwoContours() {
    // The contours have 3 and 4 points, so the glyph stores the contour ends 2 and 6. They sit at
    // bytes 10 and 12, just after the 10-byte glyph header, where the damage tests overwrite them.
    return SimpleGlyph({{{0, 0, true}, {10, 0, true}, {10, 10, true}},
                        {{20, 20, true}, {30, 20, false}, {30, 30, true}, {20, 30, true}}});
}

// Builds the four-glyph font the synthetic tests start from. Glyphs and metrics are parallel lists
// indexed by glyph number, so a test that appends a glyph appends its metrics too.
TestFont BaseFont(std::vector<CmapSubtable> cmap) {
    TestFont f;
    f.glyphs = {"", Square(), Triangle(), TwoContours()};
    // Pairs of advance and left side bearing. The advance is 500 + 100 * glyph number, so 700 in a
    // result means glyph 2, and 500 with no contours means the missing glyph.
    f.metrics = {{500, 0}, {600, 10}, {700, 20}, {800, 30}};
    f.cmap = std::move(cmap);
    return f;
}

}  // namespace

// ---- Real fonts against FreeType ------------------------------------------------------

struct RealFontCase {
    const char* path;
    // True loads the font through a list of the printable codes, false passes no list; the glyphs
    // must agree with FreeType either way.
    bool codeList;
};

TEST(TrueTypeAgainstFreeType, PrintableWindows1252Characters) {
    const RealFontCase cases[] = {
        {kDejaVuSans, false}, {kLiberationSans, false}, {kDejaVuSerif, true}, {kLiberationSans, true}};
    for (const char* path : {kDejaVuSans, kDejaVuSerif, kLiberationSans}) TOLB_REQUIRE_FONT(path);
    const std::vector<uint16_t> printable = fttest::PrintableCp1252Codes();
    for (const RealFontCase& c : cases) {
        SCOPED_TRACE(std::string(c.path) + (c.codeList ? " with code list" : ""));
        fttest::FreeTypeFace reference(c.path);
        ASSERT_TRUE(reference.Ok());
        CodeList list;
        for (uint16_t code : printable) list.Append(code);
        Font font(true, Font::kTrueType, "", c.path, c.codeList ? &list : nullptr);
        ASSERT_EQ(font.errorCode, 0) << (font.errorMessage ? font.errorMessage : "");
        EXPECT_EQ(font.unitsPerEm, int32_t(reference.Face()->units_per_EM));
        for (uint16_t code : printable) {
            SCOPED_TRACE("code " + std::to_string(code));
            const GlyphRecord* record = RecordOf(font, code);
            ASSERT_NE(record, nullptr);
            // Records are keyed by Windows-1252 code while the FreeType glyph is requested by
            // Unicode value, so the code is translated first: 128 becomes U+20AC, the euro sign.
            fttest::ExpectSameGlyph(*record, reference.Load(fttest::Cp1252ToUnicode(uint8_t(code))));
        }
    }
}

// ---- Character maps ------------------------------------------------------------------

TEST(TrueTypeCharacterMap, EachCharacterGetsItsOwnGlyph) {
    // Glyph 1 for 'A', glyph 2 for the euro sign, glyph 3 for e-acute, in three fonts
    // that differ only in their maps.
    const std::map<uint32_t, uint32_t> unicode = {{0x41, 1}, {0x20AC, 2}, {0xE9, 3}};
    // The keys are Mac OS Roman codes, while the records are asked for by Windows-1252 code. The
    // euro sign is 128 there and 219 here, so code 128 has to end at glyph 2 with advance 700.
    const std::map<uint32_t, uint32_t> macRoman = {{0x41, 1}, {219, 2}, {142, 3}};
    struct Case {
        const char* name;
        std::vector<CmapSubtable> cmap;
        int32_t code;
        int32_t expectedContours;  // 4-point square 1, triangle 1, two-contour glyph 2
        // Tells the square from the triangle, which both have one contour: 600 is glyph 1 and 700
        // is glyph 2.
        int32_t expectedAdvance;
    };
    // In the format 6 cases the range starts at 0xE8 with glyphs {2, 3}, so 0xE9 is its second
    // entry and gives glyph 3, while 65 lies before the range and gives glyph 0. Where both maps
    // are present they disagree on purpose: the Mac map sends the euro sign to glyph 3, so an
    // advance of 700 instead of 800 proves that the Unicode map answered.
    const Case cases[] = {
        {"unicode only: A", {{3, 1, CmapFormat4(unicode)}}, 65, 1, 600},
        {"unicode only: euro (cp1252 128)", {{3, 1, CmapFormat4(unicode)}}, 128, 1, 700},
        {"unicode only: e-acute (cp1252 233)", {{3, 1, CmapFormat4(unicode)}}, 233, 2, 800},
        {"mac roman only: euro is mac 219", {{1, 0, CmapFormat0(macRoman)}}, 128, 1, 700},
        {"mac roman only: e-acute is mac 142", {{1, 0, CmapFormat0(macRoman)}}, 233, 2, 800},
        // S-caron has no Mac OS Roman code: the missing glyph, not another letter.
        {"mac roman only: S-caron missing", {{1, 0, CmapFormat0(macRoman)}}, 138, 0, 500},
        // A font with both maps answers from the Unicode one, whatever their order.
        {"mac first, then unicode",
         {{1, 0, CmapFormat0({{0x41, 1}, {219, 3}})}, {3, 1, CmapFormat4(unicode)}},
         128,
         1,
         700},
        {"unicode map on platform 0", {{0, 3, CmapFormat4(unicode)}}, 233, 2, 800},
        {"unicode format 6", {{3, 1, CmapFormat6(0xE8, {2, 3})}}, 233, 2, 800},
        {"unicode format 6: code before its range", {{3, 1, CmapFormat6(0xE8, {2, 3})}}, 65, 0, 500},
        // The high-byte map of double-byte encodings (here Shift JIS), read by the raw code.
        {"format 2: a single byte", {{3, 2, CmapFormat2(0)}}, 65, 1, 600},
        {"format 2: a single byte with a delta", {{3, 2, CmapFormat2(1)}}, 66, 2, 800},
        {"format 2: a lead byte alone has no glyph", {{3, 2, CmapFormat2(0)}}, 0x81, 0, 500},
        {"format 2: a byte outside the sub-header's range", {{3, 2, CmapFormat2(0)}}, 67, 0, 500},
        // Symbol fonts keep their characters at U+F000 + code.
        {"symbol map", {{3, 0, CmapFormat4({{0xF041, 2}})}}, 65, 1, 700},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = ParseBytes(BuildTrueTypeFont(BaseFont(c.cmap)));
        ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
        const GlyphRecord* record = RecordOf(*font, c.code);
        // A code that the map lacks still has a record, filled from glyph 0, so the missing-glyph
        // cases pass this check as well. Null would mean that the code was dropped.
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->Contours().Count(), c.expectedContours);
        EXPECT_EQ(record->advanceWidth, c.expectedAdvance);
    }
}

TEST(TrueTypeCharacterMap, CodeListSlotsFollowTheList) {
    const std::vector<uint16_t> codes = {65, 128, 233};
    auto font = ParseBytes(
        BuildTrueTypeFont(BaseFont({{3, 1, CmapFormat4({{0x41, 1}, {0x20AC, 2}, {0xE9, 3}})}})), &codes);
    ASSERT_EQ(font->errorCode, 0);
    // The list gained 77 ("M"); every listed code has its record, in list order.
    ASSERT_EQ(font->glyphs.Count(), 4);
    const int32_t expectedCodes[] = {65, 77, 128, 233};
    // The map has no entry for 77, so slot 1 takes the 500 of glyph 0. The others go through the
    // map: 65 to glyph 1 (600), 128 to glyph 2 (700) and 233 to glyph 3 (800).
    const int32_t expectedAdvances[] = {600, 500, 700, 800};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(font->glyphs[i].code, expectedCodes[i]);
        EXPECT_EQ(font->glyphs[i].advanceWidth, expectedAdvances[i]);
    }
}

// ---- Glyph outlines and metrics --------------------------------------------------------

TEST(TrueTypeGlyphs, ContoursEndWithTheirFirstPoint) {
    auto font = ParseBytes(BuildTrueTypeFont(BaseFont({{3, 1, CmapFormat4({{0x41, 3}})}})));
    const GlyphRecord* record = RecordOf(*font, 65);
    ASSERT_NE(record, nullptr);
    ASSERT_EQ(record->Contours().Count(), 2);
    // The stored counts are one more than the 3 and 4 points in the glyph data. These are ASSERTs
    // because the lines below index up to the last point.
    ASSERT_EQ(record->Contours()[0].Count(), 4);
    ASSERT_EQ(record->Contours()[1].Count(), 5);
    const tolbrane::GlyphPoint& closing = record->Contours()[1][4];
    EXPECT_EQ(closing.x, 20);
    EXPECT_EQ(closing.y, 20);
    EXPECT_TRUE(closing.onCurve);
    // Point 1 of the second contour is (30, 20), a control point; its flag must survive next to
    // the on-curve points around it.
    EXPECT_FALSE(record->Contours()[1][1].onCurve);
}

TEST(TrueTypeGlyphs, RepeatFlagsAndShortCoordinates) {
    // One contour of four points; one flag byte (on-curve, x and y short and positive,
    // repeat) with a repeat count of 3, then the deltas (10,0) (0,10) (5,5) (1,2).
    std::string g;
    // The glyph is written by hand in file order: contour count 1, four bounding box values, last
    // point index 3 (four points), instruction length 0, then flags and coordinates.
    PutU16(g, 1);
    // The bounding box stays all zero although the points reach (16, 17); the expected points
    // follow from the deltas alone.
    for (int i = 0; i < 4; ++i) PutU16(g, 0);
    PutU16(g, 3);
    PutU16(g, 0);
    PutU8(g, 0x01 | 0x02 | 0x04 | 0x10 | 0x20 | 0x08);
    // The repeat count is the number of further points the flag covers, so one flag and a count of
    // 3 serve 1 + 3 = 4 points.
    PutU8(g, 3);
    // All x deltas come before all y deltas, one byte each because of the short flags.
    for (int x : {10, 0, 5, 1}) PutU8(g, x);
    for (int y : {0, 10, 5, 2}) PutU8(g, y);
    TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 1}})}});
    f.glyphs[1] = g;
    auto font = ParseBytes(BuildTrueTypeFont(f));
    ASSERT_EQ(font->errorCode, 0);
    const GlyphRecord* record = RecordOf(*font, 65);
    ASSERT_EQ(record->Contours().Count(), 1);
    // Running sums of the deltas from (0, 0): x goes 10, 10, 15, 16 and y goes 0, 10, 15, 17. The
    // fifth entry is the first point again, which closes the contour.
    const int expected[][2] = {{10, 0}, {10, 10}, {15, 15}, {16, 17}, {10, 0}};
    ASSERT_EQ(record->Contours()[0].Count(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(record->Contours()[0][i].x, expected[i][0]);
        EXPECT_EQ(record->Contours()[0][i].y, expected[i][1]);
        EXPECT_TRUE(record->Contours()[0][i].onCurve);
    }
}

TEST(TrueTypeGlyphs, CompositeScaledAndMoved) {
    // Glyph 4: glyph 1 (the 500-unit square) at half size (F2Dot14 0x2000) moved by
    // (100, 0), then glyph 2 unscaled moved by (0, 50).
    TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 4}})}});
    // Each entry is glyph, x offset, y offset and an optional scale. 0x2000 is 0.5 because F2Dot14
    // has 14 fraction bits, which makes 0x4000 equal to 1.
    f.glyphs.push_back(CompositeGlyph({{1, 100, 0, 0x2000}, {2, 0, 50}}));
    f.metrics.push_back({900, 5});
    auto font = ParseBytes(BuildTrueTypeFont(f));
    ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
    const GlyphRecord* record = RecordOf(*font, 65);
    ASSERT_EQ(record->Contours().Count(), 2);
    // The scale applies to the points and not to the offset: the corner (500, 500) becomes 500 *
    // 0.5 + 100 = 350 and 500 * 0.5 + 0 = 250.
    const int square[][2] = {{100, 0}, {350, 0}, {350, 250}, {100, 250}, {100, 0}};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(record->Contours()[0][i].x, square[i][0]);
        EXPECT_EQ(record->Contours()[0][i].y, square[i][1]);
    }
    // The components keep their order, so contour 1 is the triangle. Its top (150, 400) moved by
    // (0, 50) is (150, 450).
    EXPECT_EQ(record->Contours()[1][2].x, 150);
    EXPECT_EQ(record->Contours()[1][2].y, 450);
    // The advance is the composite's own 900, not the 600 or 700 of its components.
    EXPECT_EQ(record->advanceWidth, 900);
}

// A TrueType contour that starts on the curve is converted straight into its final
// curves; other contours, and those of OpenType fonts, go through the general conversion.
// Both must give the same outline, bit for bit. Each glyph below is converted as TrueType
// and again as OpenType, whose conversion differs only in keeping a run of two control
// points cubic where it could be one (none of the runs below can), and the two outlines
// are compared field by field; the curve counts are worked out by hand.
TEST(TrueTypeGlyphs, ContoursStartingOnTheCurveConvertAsTheGeneralConversion) {
    struct Case {
        const char* name;
        std::vector<Contour> contours;
        std::vector<int32_t> curves;  ///< per contour
    };
    // The hand counts follow one rule: a run of straight segments is one curve, and each control
    // point adds one. In "three control points" the three give 3 curves, and the closing line from
    // (100, 0) to the start makes 4. In "control points close the contour" the first line is 1 and
    // the three control points leading back to the start are 3.
    const Case kCases[] = {
        {"lines only", {{{0, 0, true}, {500, 0, true}, {500, 500, true}, {0, 500, true}}}, {1}},
        {"one control point", {{{0, 0, true}, {50, 100, false}, {100, 0, true}, {50, -20, true}}}, {2}},
        {"three control points", {{{0, 0, true}, {10, 50, false}, {50, 80, false}, {90, 50, false}, {100, 0, true}}},
         {4}},
        {"two control points after a line",
         {{{0, 0, true}, {10, 0, true}, {20, 10, false}, {30, 10, false}, {40, 0, true}}},
         {4}},
        {"control points close the contour",
         {{{0, 0, true}, {100, 0, true}, {120, 50, false}, {100, 100, false}, {50, 120, false}}},
         {4}},
        {"only control points but the start",
         {{{0, 0, true}, {100, 0, false}, {100, 100, false}, {0, 100, false}}},
         {3}},
        {"a lone point", {{{7, 7, true}}}, {1}},
        {"two contours, one starting off the curve",
         {{{0, 0, true}, {10, 20, false}, {20, 0, true}}, {{50, 50, false}, {60, 40, true}, {70, 50, true}}},
         {2, 2}},
    };
    auto convert = [](const std::string& glyph, int32_t kind) {
        TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 1}})}});
        f.glyphs[1] = glyph;
        auto font = ParseBytes(BuildTrueTypeFont(f));
        // The kind changes after parsing and before conversion, so both fonts hold the same raw
        // points and differ just in the conversion that ConvertGlyphs chooses.
        font->fileKind = kind;
        // EXPECT rather than ASSERT, because a fatal assertion needs a function that returns void
        // and this lambda returns the font.
        EXPECT_EQ(font->ConvertGlyphs(), 0);
        return font;
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string glyph = SimpleGlyph(c.contours);
        const auto direct = convert(glyph, Font::kTrueType);
        const auto general = convert(glyph, Font::kOpenType);
        const InputProfile2& got = direct->GlyphOutline(65);
        const InputProfile2& want = general->GlyphOutline(65);
        ASSERT_EQ(got.outlines.Count(), static_cast<int32_t>(c.curves.size()));
        // Both sides must match the hand-made count as well as each other, so an error common to
        // both conversions would still show. The equal counts also keep the indexing below within
        // range.
        ASSERT_EQ(want.outlines.Count(), got.outlines.Count());
        for (int32_t o = 0; o < got.outlines.Count(); ++o) {
            SCOPED_TRACE("contour " + std::to_string(o));
            EXPECT_EQ(got.outlines[o].closed, want.outlines[o].closed);
            const Curve2Array& gotCurves = got.outlines[o].curves;
            const Curve2Array& wantCurves = want.outlines[o].curves;
            ASSERT_EQ(gotCurves.Count(), c.curves[size_t(o)]);
            ASSERT_EQ(wantCurves.Count(), gotCurves.Count());
            for (int32_t k = 0; k < gotCurves.Count(); ++k) {
                SCOPED_TRACE("curve " + std::to_string(k));
                const Curve2& a = gotCurves[k];
                const Curve2& b = wantCurves[k];
                EXPECT_EQ(a.flags, b.flags);
                EXPECT_EQ(a.type, b.type);
                EXPECT_EQ(a.length, b.length);
                ASSERT_EQ(a.PointCount(), b.PointCount());
                for (int32_t i = 0; i < a.PointCount(); ++i) {
                    const CurvePoint& p = a.PointAt(i);
                    const CurvePoint& q = b.PointAt(i);
                    // Compared with ==, without a tolerance, since the two conversions must agree
                    // exactly and not just closely.
                    EXPECT_TRUE(p.x == q.x && p.y == q.y && p.pType == q.pType && p.selected == q.selected &&
                                p.pCornerType == q.pCornerType && p.pCornerRadius == q.pCornerRadius &&
                                p.pPointTightness == q.pPointTightness)
                        << "point " << i;
                }
            }
        }
    }
}

// Three codes, 65, 97 and 192, lead to glyph 2. Checking each record catches a loader that fills
// in the first code to reach a glyph and leaves the others empty.
TEST(TrueTypeGlyphs, CharactersSharingAGlyphShareItsMetrics) {
    auto font =
        ParseBytes(BuildTrueTypeFont(BaseFont({{3, 1, CmapFormat4({{0x41, 2}, {0x61, 2}, {0xC0, 2}})}})));
    ASSERT_EQ(font->errorCode, 0);
    for (int32_t code : {65, 97, 192}) {
        SCOPED_TRACE(code);
        const GlyphRecord* record = RecordOf(*font, code);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->advanceWidth, 700);
        EXPECT_EQ(record->leftSideBearing, 20);
        EXPECT_EQ(record->Contours().Count(), 1);
    }
}

TEST(TrueTypeGlyphs, SpaceWithoutAdvanceBorrowsTheCarriageReturns) {
    TestFont f = BaseFont({{3, 1, CmapFormat4({{0x20, 1}, {0x0D, 2}})}});
    // Glyph 1, used for the space, gets advance 0, while glyph 2, used for code 13, keeps 700. The
    // space must therefore report 700.
    f.metrics[1] = {0, 0};
    auto font = ParseBytes(BuildTrueTypeFont(f));
    EXPECT_EQ(RecordOf(*font, 32)->advanceWidth, 700);
}

// ---- Damaged fonts -----------------------------------------------------------------

TEST(TrueTypeDamage, ReportedAsErrors) {
    struct Case {
        const char* name;
        // A function rather than finished bytes, so each font is built inside its own trace scope.
        std::function<std::string()> build;
        const char* message;
    };
    // Maps 'A' alone, to the given glyph. With one mapped character, damage to its glyph leaves
    // nothing readable and the whole load fails; DamagedGlyphIsRefusedAlone covers the case where
    // another mapped glyph is sound.
    const auto unicodeA = [](uint32_t glyph) {
        return std::vector<CmapSubtable>{{3, 1, CmapFormat4({{0x41, glyph}})}};
    };
    const Case cases[] = {
        {"empty file", [] { return std::string(); }, "Unable to open file for reading."},
        {"not an sfnt", [] { return std::string("%!PS-AdobeFont-1.0: Test\n"); },
         "Not a TrueType or OpenType font."},
        {"missing head",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             t.erase("head");
             return BuildSfnt(0x00010000, t);
         },
         "Font table 'head' is missing."},
        {"table past the end of the file",
         [&] {
             std::string bytes = BuildTrueTypeFont(BaseFont(unicodeA(1)));
             // The directory is left as built, so cutting 8 bytes leaves a table that reaches past
             // the end of the data.
             return bytes.substr(0, bytes.size() - 8);
         },
         "Damaged font table directory."},
        {"cmap subtable offset outside the table",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // Byte 8 is the offset field of the first encoding record: a 4-byte table header,
             // then platform and encoding at 2 bytes each. With one record the subtable itself
             // starts at 4 + 8 = 12, the base used in the next two cases.
             SetU32(t["cmap"], 8, 0x7FFFFFF0);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'cmap' table."},
        {"format 4 shorter than its segments",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // Format 4 takes 16 bytes plus 8 for each segment, so even one segment needs 24 and a
             // length of 20 cannot hold it.
             SetU16(t["cmap"], 12 + 2, 20);  // length of the subtable
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'cmap' table."},
        {"format 4 with a huge segment count",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // The field holds twice the segment count, so 0xFFFE claims 32767 segments, or 16 + 8
             // * 32767 = 262152 bytes, far more than the table has.
             SetU16(t["cmap"], 12 + 6, 0xFFFE);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'cmap' table."},
        {"contour ends that do not increase",
         [&] {
             TestFont f = BaseFont(unicodeA(3));
             // The ends 2 and 6 become 2 and 2, so the second contour would have no points.
             SetU16(f.glyphs[3], 10, 2);
             SetU16(f.glyphs[3], 12, 2);
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"flags repeated past the last point",
         [&] {
             std::string g;
             PutU16(g, 1);
             for (int i = 0; i < 4; ++i) PutU16(g, 0);
             PutU16(g, 1);
             PutU16(g, 0);
             PutU8(g, 0x01 | 0x08);
             // The last point index is 1, so there are two points, but the flag with 200 repeats
             // covers 201.
             PutU8(g, 200);
             TestFont f = BaseFont(unicodeA(1));
             f.glyphs[1] = g;
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"coordinates cut short",
         [&] {
             TestFont f = BaseFont(unicodeA(1));
             // The glyph is cut before the font is built, so the file's structure is made for the
             // shortened glyph and the fault lies in the outline alone.
             f.glyphs[1].resize(f.glyphs[1].size() - 3);
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"composite that contains itself",
         [&] {
             TestFont f = BaseFont(unicodeA(4));
             // Component 1 is sound, so the failure has to come from the second one, which leads
             // back to glyph 4 itself.
             f.glyphs.push_back(CompositeGlyph({{1, 0, 0}, {4, 10, 0}}));
             f.metrics.push_back({100, 0});
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"composites that contain each other",
         [&] {
             TestFont f = BaseFont(unicodeA(4));
             // Glyph 4 contains 5 and 5 contains 4. Comparing a component with its direct parent
             // would miss this loop; it shows when the whole chain is considered.
             f.glyphs.push_back(CompositeGlyph({{5, 0, 0}}));
             f.glyphs.push_back(CompositeGlyph({{4, 0, 0}}));
             f.metrics.push_back({100, 0});
             f.metrics.push_back({100, 0});
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"composite matching a point that does not exist",
         [&] {
             TestFont f = BaseFont(unicodeA(4));
             std::string g = CompositeGlyph({{1, 0, 0}, {2, 0, 0}});
             // Second component: point matching (no ARGS_ARE_XY_VALUES), points 40 and 0.
             SetU16(g, 10 + 8, 0x0001);
             // Components start after the 10-byte header and take 8 bytes each here: flags, glyph
             // number and two 16-bit arguments. The second starts at 18 and its first argument is
             // at 22. Point 40 is asked for, but the square placed before it has just 4 points.
             SetU16(g, 10 + 12, 40);
             f.glyphs.push_back(g);
             f.metrics.push_back({100, 0});
             return BuildTrueTypeFont(f);
         },
         "Damaged glyph outline."},
        {"loca running backwards for a used glyph",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(2)));
             // Entries are 4 bytes, so byte 12 is entry 3, the end of glyph 2. Glyph 2 starts
             // after the square's data, which is longer than 4 bytes, so its end now lies before
             // its start.
             SetU32(t["loca"], 12, 4);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged glyph outline."},
        {"loca shorter than the glyph count",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // Four glyphs need five 4-byte entries, 20 bytes in all; 8 bytes hold two.
             t["loca"].resize(8);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'loca' table."},
        {"hmtx shorter than its long metrics",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // A long metric is 4 bytes, advance and bearing, so 6 bytes break off inside the
             // second one.
             t["hmtx"].resize(6);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'hmtx' table."},
        {"units per em of 0",
         [&] {
             auto t = TrueTypeTables(BaseFont(unicodeA(1)));
             // Units per em is at byte 18 of 'head', after four 4-byte fields and the 2-byte
             // flags. Coordinates cannot be scaled by an em of 0.
             SetU16(t["head"], 18, 0);
             return BuildSfnt(0x00010000, t);
         },
         "Damaged 'head' table."},
        {"no character map we can read",
         [&] {
             // A complete format 12 subtable with no groups: its length of 16 is exactly the
             // header. Nothing in it is damaged, so the expected message speaks of no usable map
             // and not of a damaged 'cmap'.
             std::string format12;
             PutU16(format12, 12);
             PutU16(format12, 0);
             PutU32(format12, 16);
             PutU32(format12, 0);
             PutU32(format12, 0);
             return BuildTrueTypeFont(BaseFont({{3, 10, format12}}));
         },
         "No usable character map in the font."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = ParseBytes(c.build());
        EXPECT_EQ(font->errorCode, 1);
        ASSERT_NE(font->errorMessage, nullptr);
        // The text is compared in full, so rewording a message in the parser means changing the
        // table above as well.
        EXPECT_STREQ(font->errorMessage, c.message);
        // A failed load converts nothing.
        EXPECT_EQ(font->ConvertGlyphs(), -1);
    }
}

// One damaged glyph among readable ones is refused alone: its code gets no outline, the
// other codes keep theirs and the font loads.
TEST(TrueTypeDamage, DamagedGlyphIsRefusedAlone) {
    TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 1}, {0x42, 3}})}});
    SetU16(f.glyphs[3], 10, 2);  // contour ends 2, 2: they do not increase
    SetU16(f.glyphs[3], 12, 2);
    auto font = ParseBytes(BuildTrueTypeFont(f));
    ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
    EXPECT_EQ(RecordOf(*font, 65)->Contours().Count(), 1);
    ASSERT_NE(RecordOf(*font, 66), nullptr);
    EXPECT_EQ(RecordOf(*font, 66)->Contours().Count(), 0);
    // The advance comes from 'hmtx' and not from the outline, so the refused glyph still keeps its
    // 800.
    EXPECT_EQ(RecordOf(*font, 66)->advanceWidth, 800);
}

// An absent 'hmtx' is tolerated and leaves the outline readable, unlike one that is present but
// cut short, which ReportedAsErrors expects to fail the load.
TEST(TrueTypeDamage, MissingHmtxLeavesAdvancesAtZero) {
    auto t = TrueTypeTables(BaseFont({{3, 1, CmapFormat4({{0x41, 1}})}}));
    t.erase("hmtx");
    auto font = ParseBytes(BuildSfnt(0x00010000, t));
    EXPECT_EQ(font->errorCode, 0);
    EXPECT_EQ(RecordOf(*font, 65)->advanceWidth, 0);
    EXPECT_EQ(RecordOf(*font, 65)->Contours().Count(), 1);
}

// ---- Collections -------------------------------------------------------------------

TEST(TrueTypeCollection, FaceChosenByFullName) {
    // Two faces: "Test" (glyph 1 for 'A') and "Test Medium" (glyph 2 for 'A').
    TestFont first = BaseFont({{3, 1, CmapFormat4({{0x41, 1}})}});
    first.fullName = "Test";
    TestFont second = BaseFont({{3, 1, CmapFormat4({{0x41, 2}})}});
    second.fullName = "Test ExtraBold";
    // A face whose full names list another language before English.
    TestFont third = BaseFont({{3, 1, CmapFormat4({{0x41, 2}})}});
    third.fullName = "Test TC";
    // Asking for "Local Test" must fail although this face carries that name, while "Test TC" must
    // find it; so the search has to go by the English name even when it is not listed first.
    third.localName = "Local Test";
    const std::string ttc =
        BuildCollection({BuildTrueTypeFont(first), BuildTrueTypeFont(second), BuildTrueTypeFont(third)});

    struct Case {
        const char* wanted;
        int32_t contours;  // glyph 1: one square; glyph 2: one triangle (3 + 1 points)
        int32_t points;
        bool found;
    };
    const Case cases[] = {{"Test", 1, 5, true},
                          {"Test Bold", 1, 4, true},
                          {"Test TC", 1, 4, true},
                          {"Local Test", 0, 0, false},
                          {"Other", 0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted);
        // The font is set up here rather than by ParseBytes because the wanted name changes with
        // each case and ParseData's own result is checked.
        auto font = std::make_unique<Font>();
        font->fileKind = Font::kTrueType;
        std::snprintf(font->name, sizeof font->name, "%s", c.wanted);
        TrueTypeFontParser parser(*font);
        EXPECT_EQ(parser.ParseData(reinterpret_cast<const uint8_t*>(ttc.data()), uint32_t(ttc.size())),
                  c.found);
        if (!c.found) {
            EXPECT_STREQ(font->errorMessage, "No font of that name in the font collection.");
            continue;
        }
        const GlyphRecord* record = RecordOf(*font, 65);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->Contours().Count(), c.contours);
        EXPECT_EQ(record->Contours()[0].Count(), c.points);
    }
}

TEST(TrueTypeDamage, OnlyTheMapThatIsReadMustBeSound) {
    // A format 0 subtable cut to 100 bytes (it needs 262).
    std::string cutFormat0 = CmapFormat0({{0x41, 2}});
    // The length field is set to the new size, so the subtable agrees with itself and is refused
    // for being shorter than a 6-byte header and 256 glyph numbers.
    SetU16(cutFormat0, 2, 100);
    cutFormat0.resize(100);
    const std::string unicode = CmapFormat4({{0x41, 1}});
    struct Case {
        const char* name;
        std::vector<CmapSubtable> cmap;
        int32_t errorCode;
    };
    // The Unicode map is chosen first and the Mac one is then not examined, so its damage does no
    // harm. In the second case the chosen map is the damaged one, and the load must fail rather
    // than fall back to the sound Mac map.
    const Case cases[] = {
        {"damaged mac map next to a sound unicode map", {{1, 0, cutFormat0}, {3, 1, unicode}}, 0},
        {"damaged unicode map next to a sound mac map",
         {{0, 3, cutFormat0}, {1, 0, CmapFormat0({{0x41, 1}})}},
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = ParseBytes(BuildTrueTypeFont(BaseFont(c.cmap)));
        EXPECT_EQ(font->errorCode, c.errorCode);
        if (c.errorCode == 0) {
            // Five points are the square, glyph 1 of the Unicode map. The damaged Mac map names
            // glyph 2, whose triangle would give 4.
            EXPECT_EQ(RecordOf(*font, 65)->Contours()[0].Count(), 5);
        }
    }
}

// ---- Reading a text's subset from a file -----------------------------------------------

// A text's subset is read from the file in parts (the tables in use and the glyphs it
// needs); the font must come out as it does from the whole file in memory, including the
// components of composites that lie far from the glyphs asked for, damaged glyphs and
// files the partial reading leaves to the whole one (collections, truncated files).
TEST(TrueTypeFile, SubsetReadInPartsMatchesTheWholeFile) {
    // Padding after a glyph's data belongs to its 'loca' range and keeps the next glyph
    // far from it in the file.
    const std::string farAway(20000, '\0');
    const auto composite = [&] {
        // 'A' is composite glyph 4, built from glyphs 1 and 3, which no character maps to. A
        // partial reader learns that it needs them from the composite's own data.
        TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 4}, {0x42, 2}})}});
        // The padding after glyphs 1 and 3 puts at least 20000 bytes between glyph 1 and the
        // composite's other parts, and again between glyph 3 and the composite, so one read around
        // the requested glyphs would not reach them.
        f.glyphs[1] += farAway;
        f.glyphs[3] += farAway;
        f.glyphs.push_back(CompositeGlyph({{1, 100, 0, 0x2000}, {3, 0, 50}}));
        f.metrics.push_back({900, 5});
        // Needed when this font is wrapped in a collection, where the face is found by the name
        // that both loads ask for.
        f.fullName = "Test Font";
        return BuildTrueTypeFont(f);
    };
    const auto damagedGlyph = [&] {
        TestFont f = BaseFont({{3, 1, CmapFormat4({{0x41, 1}, {0x42, 3}})}});
        SetU16(f.glyphs[3], 10, 2);
        SetU16(f.glyphs[3], 12, 2);
        return BuildTrueTypeFont(f);
    };
    const auto truncated = [&] {
        const std::string whole = composite();
        // Half the file is gone but the directory still describes all of it. The test requires the
        // same error code and message from both routes and does not fix which ones.
        return whole.substr(0, whole.size() / 2);
    };
    const auto collection = [&] { return BuildCollection({composite()}); };
    struct Case {
        const char* name;
        std::function<std::string()> build;
    };
    const Case kCases[] = {
        {"composite with far components", composite},
        {"damaged glyph", damagedGlyph},
        {"truncated file", truncated},
        {"collection", collection},
    };
    // 0x43 is in neither map, so the record of an unmapped character is compared as well.
    const std::vector<uint16_t> codes = {0x41, 0x42, 0x43};
    tolbtest::TempDir dir;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string bytes = c.build();
        const std::string path = dir.File("subset.ttf");
        ASSERT_TRUE(tolbtest::WriteWholeFile(path, bytes));
        // This list is passed as it is, while ParseBytes prepares its own. Records are matched by
        // code below, so their slots do not count.
        CodeList list;
        for (uint16_t code : codes) list.Append(code);
        const Font fromFile(true, Font::kTrueType, "Test Font", path.c_str(), &list);
        const auto inMemory = ParseBytes(bytes, &codes);
        ASSERT_EQ(fromFile.errorCode, inMemory->errorCode);
        if (inMemory->errorCode != 0) {
            EXPECT_STREQ(fromFile.errorMessage, inMemory->errorMessage);
            // After a failed load the outlines are not compared; equal errors are the whole
            // result.
            continue;
        }
        for (uint16_t code : codes) {
            SCOPED_TRACE(code);
            const GlyphRecord* expected = RecordOf(*inMemory, code);
            const GlyphRecord* actual = RecordOf(fromFile, code);
            ASSERT_NE(expected, nullptr);
            ASSERT_NE(actual, nullptr);
            EXPECT_EQ(actual->advanceWidth, expected->advanceWidth);
            // The contour and point counts are ASSERTs because the loops run to the expected
            // counts while indexing the actual record.
            ASSERT_EQ(actual->Contours().Count(), expected->Contours().Count());
            for (int32_t k = 0; k < expected->Contours().Count(); ++k) {
                ASSERT_EQ(actual->Contours()[k].Count(), expected->Contours()[k].Count());
                for (int32_t i = 0; i < expected->Contours()[k].Count(); ++i) {
                    EXPECT_EQ(actual->Contours()[k][i].x, expected->Contours()[k][i].x);
                    EXPECT_EQ(actual->Contours()[k][i].y, expected->Contours()[k][i].y);
                    EXPECT_EQ(actual->Contours()[k][i].onCurve, expected->Contours()[k][i].onCurve);
                }
            }
        }
    }
}
