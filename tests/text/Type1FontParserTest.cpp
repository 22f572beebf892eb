#include "text/Type1FontParser.h"

#include "text/Font.h"

#include "FreeTypeReference.h"
#include "Type1TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using t1test::Bytes;
using t1test::Cs;
using tolbrane::Font;
using tolbrane::GlyphContour;
using tolbrane::GlyphPoint;
using tolbrane::GlyphRecord;
using tolbrane::Type1FontParser;

namespace {

constexpr const char* kUrwDir = tolbtest::fonts::kUrwType1Dir;

Bytes ReadFont(const std::string& name) {
    const std::string file = tolbtest::ReadWholeFile(std::string(kUrwDir) + name);
    return Bytes(file.begin(), file.end());
}

/// Parses bytes into font; returns ParseData's answer.
bool ParseInto(Font& font, const Bytes& bytes) {
    Type1FontParser parser(font);
    return parser.ParseData(bytes.data(), uint32_t(bytes.size()));
}

const GlyphRecord* RecordOfCode(const Font& font, int32_t code) {
    for (const GlyphRecord& record : font.glyphs) {
        if (record.code == code) return &record;
    }
    return nullptr;
}

const GlyphRecord* RecordNamed(const Font& font, const std::string& name) {
    for (const GlyphRecord& record : font.glyphs) {
        if (record.GlyphName() == name) return &record;
    }
    return nullptr;
}

/// FreeType's glyph at an index, unscaled (as fttest::FreeTypeFace::Load, by index).
fttest::ReferenceGlyph LoadIndex(FT_Face face, FT_UInt index) {
    fttest::ReferenceGlyph out;
    if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return out;
    const FT_Outline& outline = face->glyph->outline;
    int first = 0;
    for (int c = 0; c < outline.n_contours; ++c) {
        std::vector<fttest::OnPoint> points;
        for (int i = first; i <= outline.contours[c]; ++i) {
            if (FT_CURVE_TAG(outline.tags[i]) == FT_CURVE_TAG_ON)
                points.push_back({outline.points[i].x, outline.points[i].y});
        }
        out.contours.push_back(points);
        first = outline.contours[c] + 1;
    }
    out.advance = face->glyph->advance.x;
    out.ok = true;
    return out;
}

std::string GlyphNameOf(FT_Face face, FT_UInt index) {
    char name[128] = {};
    FT_Get_Glyph_Name(face, index, name, sizeof name);
    return name;
}

/// The on-curve points of a raw contour, in order.
std::vector<std::pair<int, int>> OnPoints(const GlyphContour& contour) {
    std::vector<std::pair<int, int>> out;
    for (const GlyphPoint& p : contour) {
        if (p.onCurve) out.push_back({p.x, p.y});
    }
    return out;
}

using PointList = std::vector<std::pair<int, int>>;

}  // namespace

// ---- Real fonts against FreeType -------------------------------------------------------

// Every printable character of the 8-bit text shows the glyph FreeType gives its Unicode
// character: same glyph name, contours, on-curve points and advance, in each file form.
TEST(Type1RealFonts, EveryWindowsCharacterMatchesFreeType) {
    TOLB_REQUIRE_FONT(kUrwDir);
    enum Form { Pfb, PfbSplit, PfaUpper, PfaLower, BinaryPfa };
    struct Case {
        const char* file;
        Form form;
    };
    // Every text font of the package, the file forms taken in turn.
    const Case cases[] = {
        {"C059-BdIta.t1", Pfb},
        {"C059-Bold.t1", PfaUpper},
        {"C059-Italic.t1", PfaLower},
        {"C059-Roman.t1", PfbSplit},
        {"NimbusMonoPS-Bold.t1", BinaryPfa},
        {"NimbusMonoPS-BoldItalic.t1", Pfb},
        {"NimbusMonoPS-Italic.t1", PfaUpper},
        {"NimbusMonoPS-Regular.t1", PfaLower},
        {"NimbusRoman-Bold.t1", PfbSplit},
        {"NimbusRoman-BoldItalic.t1", BinaryPfa},
        {"NimbusRoman-Italic.t1", Pfb},
        {"NimbusRoman-Regular.t1", PfaUpper},
        {"NimbusSans-Bold.t1", PfaLower},
        {"NimbusSans-BoldItalic.t1", PfbSplit},
        {"NimbusSans-Italic.t1", BinaryPfa},
        {"NimbusSans-Regular.t1", Pfb},
        {"NimbusSansNarrow-Bold.t1", PfaUpper},
        {"NimbusSansNarrow-BoldOblique.t1", PfaLower},
        {"NimbusSansNarrow-Oblique.t1", PfbSplit},
        {"NimbusSansNarrow-Regular.t1", BinaryPfa},
        {"P052-Bold.t1", Pfb},
        {"P052-BoldItalic.t1", PfaUpper},
        {"P052-Italic.t1", PfaLower},
        {"P052-Roman.t1", PfbSplit},
        {"URWBookman-Demi.t1", BinaryPfa},
        {"URWBookman-DemiItalic.t1", Pfb},
        {"URWBookman-Light.t1", PfaUpper},
        {"URWBookman-LightItalic.t1", PfaLower},
        {"URWGothic-Book.t1", PfbSplit},
        {"URWGothic-BookOblique.t1", BinaryPfa},
        {"URWGothic-Demi.t1", Pfb},
        {"URWGothic-DemiOblique.t1", PfaUpper},
        {"Z003-MediumItalic.t1", PfaLower},
    };
    const std::vector<uint16_t> codes = fttest::PrintableCp1252Codes();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " form " + std::to_string(int(c.form)));
        const Bytes file = ReadFont(c.file);
        ASSERT_FALSE(file.empty()) << "fonts-urw-base35 is installed by build.sh";
        t1test::Parts parts;
        ASSERT_TRUE(t1test::SplitBinaryFont(std::string(file.begin(), file.end()), parts));
        Bytes bytes;
        switch (c.form) {
            case Pfb:
                bytes = t1test::ToPfb(parts);
                break;
            case PfbSplit:
                bytes = t1test::ToPfb(parts, 5);
                break;
            case PfaUpper:
                bytes = t1test::ToPfa(parts, true);
                break;
            case PfaLower:
                bytes = t1test::ToPfa(parts, false);
                break;
            case BinaryPfa:
                bytes = file;
                break;
        }
        Font font;
        ASSERT_TRUE(ParseInto(font, bytes));
        EXPECT_EQ(font.errorCode, 0);
        EXPECT_EQ(font.unitsPerEm, 1000);
        EXPECT_EQ(font.encodingKind, 0);

        fttest::FreeTypeFace reference(std::string(kUrwDir) + c.file);
        ASSERT_TRUE(reference.Ok());
        for (uint16_t code : codes) {
            SCOPED_TRACE("code " + std::to_string(code));
            const FT_UInt index = FT_Get_Char_Index(reference.Face(), fttest::Cp1252ToUnicode(uint8_t(code)));
            const GlyphRecord* ours = RecordOfCode(font, code);
            if (index == 0) {
                EXPECT_EQ(ours, nullptr);
                continue;
            }
            ASSERT_NE(ours, nullptr);
            EXPECT_EQ(ours->GlyphName(), GlyphNameOf(reference.Face(), index));
            fttest::ExpectSameGlyph(*ours, LoadIndex(reference.Face(), index));
        }
    }
}

// A font with its own character set (Dingbats) keeps its codes: each code shows the glyph
// the font's encoding vector puts there, as FreeType's font-specific charmap gives it.
TEST(Type1RealFonts, FontSpecificEncodingKeepsTheFontsCodes) {
    TOLB_REQUIRE_FONT(kUrwDir);
    for (const char* name : {"D050000L.t1", "StandardSymbolsPS.t1"}) {
        SCOPED_TRACE(name);
        const Bytes file = ReadFont(name);
        ASSERT_FALSE(file.empty());
        Font font;
        ASSERT_TRUE(ParseInto(font, file));
        EXPECT_EQ(font.encodingKind, 2);
        fttest::FreeTypeFace reference(std::string(kUrwDir) + name);
        ASSERT_TRUE(reference.Ok());
        ASSERT_EQ(FT_Select_Charmap(reference.Face(), FT_ENCODING_ADOBE_CUSTOM), 0);
        int matched = 0;
        for (int32_t code = 0; code < 256; ++code) {
            SCOPED_TRACE("code " + std::to_string(code));
            const FT_UInt index = FT_Get_Char_Index(reference.Face(), FT_ULong(code));
            const GlyphRecord* ours = RecordOfCode(font, code);
            if (index == 0) {
                EXPECT_EQ(ours, nullptr);
                continue;
            }
            ASSERT_NE(ours, nullptr);
            EXPECT_EQ(ours->GlyphName(), GlyphNameOf(reference.Face(), index));
            fttest::ExpectSameGlyph(*ours, LoadIndex(reference.Face(), index));
            ++matched;
        }
        EXPECT_GT(matched, 150);
    }
}

// ---- Charstrings, by hand --------------------------------------------------------------

namespace {

/// A font of one glyph "A" with the program; the raw record (charstring units).
struct OneGlyph {
    Font font;
    const GlyphRecord* record = nullptr;
    bool ok = false;
};

void ParseOneGlyph(OneGlyph& out, const std::string& program, t1test::FontSpec spec = {}) {
    spec.glyphs.push_back({"A", Cs(program)});
    out.ok = ParseInto(out.font, t1test::ToPfb(t1test::Build(spec)));
    out.record = RecordOfCode(out.font, 'A');
}

}  // namespace

TEST(Type1CharStrings, NumbersMetricsAndOutlines) {
    struct Case {
        const char* name;
        std::string program;
        int lsb;
        int advance;
        std::vector<PointList> contours;  // on-curve points, each contour back at its start
    };
    const Case cases[] = {
        // div is real division; metrics round to the nearest unit (428.57 gives 429).
        {"div quotient advance rounds", "50 3000 7 div hsbw endchar", 50, 429, {}},
        {"div quotient just below a whole unit", "86 2500 9 div hsbw endchar", 86, 278, {}},
        {"div quotient as side bearing", "7 2 div 500 hsbw endchar", 4, 500, {}},
        {"div of a quotient", "0 1000 3 div 2 div hsbw endchar", 0, 167, {}},
        {"five-byte number", "0 1200 hsbw endchar", 0, 1200, {}},
        {"negative two-byte and five-byte numbers", "-300 -2000 -1 div hsbw endchar", -300, 2000, {}},
        {"sbw sets the side bearing point",
         "30 40 700 0 sbw 0 0 rmoveto 0 100 rlineto 100 0 rlineto closepath endchar",
         30,
         700,
         {{{30, 40}, {30, 140}, {130, 140}, {30, 40}}}},
        {"square of lines from the side bearing point",
         "100 600 hsbw 0 0 rmoveto 500 hlineto 500 vlineto -500 hlineto closepath endchar",
         100,
         600,
         {{{100, 0}, {600, 0}, {600, 500}, {100, 500}, {100, 0}}}},
        {"curves: rrcurveto, vhcurveto, hvcurveto",
         "0 500 hsbw 10 20 rmoveto 10 0 20 10 0 30 rrcurveto 40 10 10 10 vhcurveto 5 5 5 5 hvcurveto "
         "closepath "
         "endchar",
         0,
         500,
         {{{10, 20}, {40, 60}, {60, 110}, {70, 120}, {10, 20}}}},
        {"closepath keeps the current point for the next move",
         "0 500 hsbw 100 0 rmoveto 100 vlineto closepath 50 0 rmoveto 100 hlineto closepath endchar",
         0,
         500,
         {{{100, 0}, {100, 100}, {100, 0}}, {{150, 100}, {250, 100}, {150, 100}}}},
        {"a move without closepath starts a new contour",
         "0 500 hsbw 0 0 rmoveto 100 hlineto 100 vlineto 0 200 rmoveto -100 hlineto endchar",
         0,
         500,
         {{{0, 0}, {100, 0}, {100, 100}, {0, 0}}, {{100, 300}, {0, 300}, {100, 300}}}},
        {"a move alone draws nothing", "0 500 hsbw 100 100 rmoveto closepath endchar", 0, 500, {}},
        {"setcurrentpoint is absolute",
         "0 500 hsbw 0 0 rmoveto 400 400 setcurrentpoint 10 hlineto endchar",
         0,
         500,
         {{{400, 400}, {410, 400}, {400, 400}}}},
        {"hint commands take their operands",
         "0 500 hsbw 0 20 hstem 0 20 vstem 1 2 3 4 5 6 hstem3 dotsection 0 0 rmoveto 10 vlineto endchar",
         0,
         500,
         {{{0, 0}, {0, 10}, {0, 0}}}},
        // Hint replacement: 4 1 3 callothersubr pop callsubr calls subroutine 4 (a stem hint).
        {"othersubr arguments come back through pop",
         "0 500 hsbw 4 1 3 callothersubr pop callsubr 0 0 rmoveto 10 hlineto endchar",
         0,
         500,
         {{{0, 0}, {10, 0}, {0, 0}}}},
        // Flex: the reference point, six curve points, height and end point.
        {"flex draws its two curves",
         "0 1000 hsbw 100 100 rmoveto 1 callsubr 150 0 rmoveto 2 callsubr -100 20 rmoveto 2 callsubr "
         "50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr "
         "50 -20 rmoveto 2 callsubr 50 400 100 0 callsubr closepath endchar",
         0,
         1000,
         {{{100, 100}, {250, 120}, {400, 100}, {100, 100}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t1test::FontSpec spec;
        spec.subrs.push_back(Cs("0 20 hstem return"));
        OneGlyph glyph;
        ParseOneGlyph(glyph, c.program, spec);
        ASSERT_TRUE(glyph.ok);
        ASSERT_NE(glyph.record, nullptr);
        EXPECT_EQ(glyph.record->leftSideBearing, c.lsb);
        EXPECT_EQ(glyph.record->advanceWidth, c.advance);
        ASSERT_EQ(glyph.record->Contours().Count(), int32_t(c.contours.size()));
        for (size_t i = 0; i < c.contours.size(); ++i)
            EXPECT_EQ(OnPoints(glyph.record->Contours()[int32_t(i)]), c.contours[i]) << "contour " << i;
    }
}

// Straight segments arrive as cubics whose control points lie on their ends; the closing
// segment is explicit.
TEST(Type1CharStrings, LinesAreCubicsWithControlPointsOnTheirEnds) {
    OneGlyph glyph;
    ParseOneGlyph(glyph, "0 500 hsbw 10 20 rmoveto 100 hlineto 50 vlineto closepath endchar");
    ASSERT_NE(glyph.record, nullptr);
    ASSERT_EQ(glyph.record->Contours().Count(), 1);
    const GlyphContour& contour = glyph.record->Contours()[0];
    const std::vector<GlyphPoint> expected = {
        {10, 20, true},   {10, 20, false}, {110, 20, false}, {110, 20, true}, {110, 20, false},
        {110, 70, false}, {110, 70, true}, {110, 70, false}, {10, 20, false}, {10, 20, true}};
    ASSERT_EQ(contour.Count(), int32_t(expected.size()));
    for (int32_t i = 0; i < contour.Count(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(contour[i].x, expected[size_t(i)].x);
        EXPECT_EQ(contour[i].y, expected[size_t(i)].y);
        EXPECT_EQ(contour[i].onCurve, expected[size_t(i)].onCurve);
    }
}

// Subroutines nest at most 11 deep: in a chain of 12 calls, each drawing one line, the
// innermost call is ignored.
TEST(Type1CharStrings, SubroutineNestingIsBounded) {
    t1test::FontSpec spec;
    for (int k = 4; k < 4 + 12; ++k)
        spec.subrs.push_back(Cs("0 100 rlineto " + std::to_string(k + 1) + " callsubr return"));
    spec.subrs.push_back(Cs("return"));
    OneGlyph glyph;
    ParseOneGlyph(glyph, "0 500 hsbw 0 0 rmoveto 4 callsubr closepath endchar", spec);
    ASSERT_NE(glyph.record, nullptr);
    ASSERT_EQ(glyph.record->Contours().Count(), 1);
    const PointList on = OnPoints(glyph.record->Contours()[0]);
    ASSERT_EQ(on.size(), 13u);  // start, 11 line ends, the closing point
    EXPECT_EQ(on[11], std::make_pair(0, 1100));
}

// A charstring that breaks the format loses its glyph, not the font; work is bounded.
TEST(Type1CharStrings, BrokenCharstringDropsOnlyItsGlyph) {
    struct Case {
        const char* name;
        std::string program;
        std::vector<Bytes> extraSubrs;
    };
    // Subroutines 4.. each call the next one 20 times: 20^10 calls unless work is bounded.
    std::vector<Bytes> fanOut;
    for (int k = 4; k < 14; ++k) {
        std::string body;
        for (int i = 0; i < 20; ++i) body += std::to_string(k + 1) + " callsubr ";
        fanOut.push_back(Cs(body + "return"));
    }
    fanOut.push_back(Cs("0 1 rlineto return"));
    std::vector<Bytes> endless = {Cs("4 callsubr 4 callsubr return")};
    std::string manyOperands;
    for (int i = 0; i < 60; ++i) manyOperands += " 1";
    const Case cases[] = {
        {"operand stack underflow", "0 500 hsbw 0 0 rmoveto rlineto endchar", {}},
        {"operand stack overflow", "0 500 hsbw" + manyOperands + " endchar", {}},
        {"callsubr without a number", "0 500 hsbw callsubr endchar", {}},
        {"callothersubr count beyond the stack", "0 500 hsbw 1 2 9 3 callothersubr endchar", {}},
        {"coordinates out of range",
         "0 500 hsbw 0 0 rmoveto 2000000000 0 rlineto 2000000000 0 rlineto endchar",
         {}},
        {"subroutine fan-out", "0 500 hsbw 0 0 rmoveto 4 callsubr closepath endchar", fanOut},
        {"recursion", "0 500 hsbw 0 0 rmoveto 4 callsubr endchar", endless},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t1test::FontSpec spec;
        spec.subrs.insert(spec.subrs.end(), c.extraSubrs.begin(), c.extraSubrs.end());
        spec.glyphs.push_back({"A", Cs(c.program)});
        spec.glyphs.push_back({"B", Cs("0 600 hsbw 0 0 rmoveto 10 hlineto closepath endchar")});
        Font font;
        ASSERT_TRUE(ParseInto(font, t1test::ToPfb(t1test::Build(spec))));
        EXPECT_EQ(font.errorCode, 0);
        EXPECT_EQ(RecordOfCode(font, 'A'), nullptr);
        ASSERT_NE(RecordOfCode(font, 'B'), nullptr);
        EXPECT_EQ(RecordOfCode(font, 'B')->advanceWidth, 600);
    }
}

// Charstrings stored without encryption (/lenIV -1) are read as they are.
TEST(Type1CharStrings, UnencryptedCharstrings) {
    t1test::FontSpec spec;
    spec.lenIV = -1;
    OneGlyph glyph;
    ParseOneGlyph(glyph, "20 500 hsbw 0 0 rmoveto 100 vlineto closepath endchar", spec);
    ASSERT_NE(glyph.record, nullptr);
    EXPECT_EQ(glyph.record->advanceWidth, 500);
    ASSERT_EQ(glyph.record->Contours().Count(), 1);
    EXPECT_EQ(OnPoints(glyph.record->Contours()[0]), (PointList{{20, 0}, {20, 100}, {20, 0}}));
}

// ---- Synthetic fonts against FreeType --------------------------------------------------

// seac, flex, sbw and unclosed paths as FreeType draws them.
TEST(Type1SyntheticFonts, MatchFreeType) {
    t1test::FontSpec spec;
    spec.glyphs = {
        {"A", Cs("20 600 hsbw 0 0 rmoveto 300 700 rlineto 300 -700 rlineto closepath endchar")},
        {"grave", Cs("50 300 hsbw 0 600 rmoveto 100 0 rlineto -60 100 rlineto closepath endchar")},
        // Base A (65), accent grave (193 in StandardEncoding), accent's asb 50.
        {"Agrave", Cs("20 600 hsbw 50 100 200 65 193 seac")},
        {"B",
         Cs("0 1000 hsbw 100 100 rmoveto 1 callsubr 150 0 rmoveto 2 callsubr -100 20 rmoveto 2 callsubr "
            "50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr "
            "50 -20 rmoveto 2 callsubr 50 400 100 0 callsubr 0 300 rlineto closepath endchar")},
        {"C",
         Cs("0 500 hsbw 0 0 rmoveto 100 hlineto 100 vlineto 0 200 rmoveto -100 hlineto -50 vlineto endchar")},
        {"D", Cs("30 40 700 0 sbw 0 0 rmoveto 0 100 rlineto 100 0 rlineto closepath endchar")},
    };
    const t1test::Parts parts = t1test::Build(spec);
    const Bytes pfb = t1test::ToPfb(parts);
    tolbtest::TempDir dir;
    const std::string path = dir.File("synthetic.pfb");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, std::string(pfb.begin(), pfb.end())));
    fttest::FreeTypeFace reference(path);
    ASSERT_TRUE(reference.Ok());
    Font font;
    ASSERT_TRUE(ParseInto(font, pfb));
    for (const char* name : {"A", "grave", "Agrave", "B", "C", "D"}) {
        SCOPED_TRACE(name);
        const FT_UInt index = FT_Get_Name_Index(reference.Face(), name);
        ASSERT_NE(index, 0u);
        const GlyphRecord* ours = RecordNamed(font, name);
        ASSERT_NE(ours, nullptr);
        fttest::ExpectSameGlyph(*ours, LoadIndex(reference.Face(), index));
    }
    // By hand: the accent moves by adx - asb + the glyph's own side bearing.
    const GlyphRecord* agrave = RecordOfCode(font, 192);
    ASSERT_NE(agrave, nullptr);
    ASSERT_EQ(agrave->Contours().Count(), 2);
    EXPECT_EQ(OnPoints(agrave->Contours()[1]), (PointList{{120, 800}, {220, 800}, {160, 900}, {120, 800}}));
}

// ---- FontMatrix ------------------------------------------------------------------------

// Points, side bearing and advance all go through the FontMatrix (times 1000, the font's
// units per em); relative moves are not offset again by its translation.
TEST(Type1FontMatrix, TransformsPointsAndMetricsConsistently) {
    struct Case {
        const char* name;
        const char* matrix;
        int lsb;
        int advance;
        PointList first;
        PointList second;
    };
    const std::string program =
        "100 600 hsbw 0 0 rmoveto 500 hlineto 500 vlineto -500 hlineto closepath "
        "100 100 rmoveto 100 hlineto closepath endchar";
    const Case cases[] = {
        {"identity",
         "[0.001 0 0 0.001 0 0]",
         100,
         600,
         {{100, 0}, {600, 0}, {600, 500}, {100, 500}, {100, 0}},
         {{200, 600}, {300, 600}, {200, 600}}},
        {"scale 2 with offset (10, 20)",
         "[0.002 0 0 0.002 0.01 0.02]",
         210,
         1200,
         {{210, 20}, {1210, 20}, {1210, 1020}, {210, 1020}, {210, 20}},
         {{410, 1220}, {610, 1220}, {410, 1220}}},
        {"slant: x + y / 2",
         "[0.001 0 0.0005 0.001 0 0]",
         100,
         600,
         {{100, 0}, {600, 0}, {850, 500}, {350, 500}, {100, 0}},
         {{500, 600}, {600, 600}, {500, 600}}},
        {"half size",
         "[0.0005 0 0 0.0005 0 0]",
         50,
         300,
         {{50, 0}, {300, 0}, {300, 250}, {50, 250}, {50, 0}},
         {{100, 300}, {150, 300}, {100, 300}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t1test::FontSpec spec;
        spec.fontMatrix = c.matrix;
        OneGlyph glyph;
        ParseOneGlyph(glyph, program, spec);
        ASSERT_NE(glyph.record, nullptr);
        EXPECT_EQ(glyph.record->leftSideBearing, c.lsb);
        EXPECT_EQ(glyph.record->advanceWidth, c.advance);
        ASSERT_EQ(glyph.record->Contours().Count(), 2);
        EXPECT_EQ(OnPoints(glyph.record->Contours()[0]), c.first);
        EXPECT_EQ(OnPoints(glyph.record->Contours()[1]), c.second);
        EXPECT_EQ(glyph.font.unitsPerEm, 1000);
    }
}

// ---- Character codes -------------------------------------------------------------------

namespace {

t1test::Glyph Box(const char* name, int advance) {
    return {name, Cs("0 " + std::to_string(advance) + " hsbw 0 0 rmoveto 10 hlineto closepath endchar")};
}

struct CodeGlyph {
    int code;
    const char* glyph;  // nullptr: no record
};

template <typename Rows>
void ExpectCodesGiveGlyphs(const Font& font, const Rows& rows) {
    for (const CodeGlyph& row : rows) {
        SCOPED_TRACE(row.code);
        const GlyphRecord* record = RecordOfCode(font, row.code);
        if (row.glyph == nullptr) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->GlyphName(), row.glyph);
    }
}

/// A font of box glyphs of those names (advances 100, 101, ...), parsed with a code list of
/// the rows' codes when asked, gives each row's code the glyph of the row's name.
void ExpectGlyphsOfCodes(const std::vector<const char*>& glyphs, bool codeList, const std::vector<CodeGlyph>& rows) {
    t1test::FontSpec spec;
    int advance = 100;
    for (const char* name : glyphs) spec.glyphs.push_back(Box(name, advance++));
    Font font;
    if (codeList) {
        tolbrane::CodeList codes;
        for (const CodeGlyph& row : rows) codes.Append(uint16_t(row.code));
        font.InitGlyphStore(codes.Count(), &codes);
    }
    ASSERT_TRUE(ParseInto(font, t1test::ToPfb(t1test::Build(spec))));
    ExpectCodesGiveGlyphs(font, rows);
}

}  // namespace

// Each character of Windows-1252 gets the glyph of its own name: the apostrophe and the
// typographic quotes are different glyphs, accented letters are found by name, and the
// no-break space and soft hyphen fall back to space and hyphen.
TEST(Type1Codes, WindowsCharactersByGlyphName) {
    struct Case {
        const char* name;
        std::vector<const char*> glyphs;
        std::vector<CodeGlyph> rows;
    };
    const Case cases[] = {
        {"every quote of its own",
         {"quoteright", "quotesingle", "quoteleft", "grave", "eacute", "udieresis", "Ydieresis", "Euro",
          "space", "hyphen", "Zcaron", "zcaron", "brokenbar"},
         {{39, "quotesingle"},
          {146, "quoteright"},
          {96, "grave"},
          {145, "quoteleft"},
          {233, "eacute"},
          {252, "udieresis"},
          {159, "Ydieresis"},
          {128, "Euro"},
          {32, "space"},
          {160, "space"},
          {45, "hyphen"},
          {173, "hyphen"},
          {142, "Zcaron"},
          {158, "zcaron"},
          {166, "brokenbar"},
          {65, nullptr},
          {129, nullptr}}},
        {"old fonts without quotesingle and grave",
         {"quoteright", "quoteleft", "uni00A0", "space"},
         {{39, "quoteright"},
          {146, "quoteright"},
          {96, "quoteleft"},
          {145, "quoteleft"},
          {160, "uni00A0"},
          {32, "space"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectGlyphsOfCodes(c.glyphs, false, c.rows);
    }
}

// Characters above 255 that a text asks for (through the code list) take the glyph of
// their "uniXXXX" name, else of their glyph-list name or its older spelling; a character
// whose names the font lacks gets no glyph, and without a code list nothing beyond the
// encoding is delivered.
TEST(Type1Codes, CharactersBeyondTheEncodingByName) {
    struct Case {
        const char* name;
        std::vector<const char*> glyphs;
        bool codeList;
        std::vector<CodeGlyph> rows;
    };
    const Case cases[] = {
        {"Latin, Greek and Cyrillic names",
         {"A", "Lslash", "Kappa", "Omega", "afii10024", "uni0416", "Dslash"},
         true,
         {{'A', "A"},
          {0x141, "Lslash"},
          {0x39A, "Kappa"},
          {0x3A9, "Omega"},
          {0x416, "uni0416"},
          {0x110, "Dslash"},
          {0x1EC7, nullptr},
          {0x4E2D, nullptr}}},
        {"Cyrillic by its afii number", {"afii10024", "afii10071"}, true, {{0x416, "afii10024"}, {0x451, "afii10071"}}},
        {"no code list", {"A", "Lslash"}, false, {{'A', "A"}, {0x141, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectGlyphsOfCodes(c.glyphs, c.codeList, c.rows);
    }
}

// A font's own encoding vector: a text font (letters under their own names) is still read
// by glyph names; a font with its own character set keeps the vector's codes. Entries
// outside 0-255 are passed over; "dup 32/space put" and "dup 32 /space put" are equal.
TEST(Type1Codes, OwnEncodingVectors) {
    using Row = CodeGlyph;
    struct Case {
        const char* name;
        std::string vector;
        std::vector<Row> rows;
    };
    const Case cases[] = {
        {"symbol font",
         "256 array\n0 1 255 {1 index exch /.notdef put} for\ndup 32/space put\ndup 65 /alpha put\n"
         "dup 300 /beta put\ndup -1 /beta put\ndup 66 /beta put\ndup 233 /eacute put\nreadonly def",
         {{32, "space"}, {65, "alpha"}, {66, "beta"}, {233, "eacute"}, {67, nullptr}}},
        {"text font in a Mac-like layout",
         "256 array\ndup 32 /space put\ndup 65 /A put\ndup 142 /eacute put\ndup 213 /quoteright "
         "put\nreadonly def",
         {{32, "space"}, {65, "A"}, {233, "eacute"}, {146, "quoteright"}, {142, nullptr}, {213, nullptr}}},
        // A math italic: letters as themselves, digits under names of their own, Greek at
        // the codes of accented letters. Only a variant of the code's own character
        // ("zero.oldstyle") stands for it; another character's glyph is no glyph.
        {"text font with its own digit names",
         "256 array\ndup 48 /zero.oldstyle put\ndup 49 /oneoldstyle put\ndup 65 /A put\n"
         "dup 50 /alpha put\ndup 232 /beta put\nreadonly def",
         {{48, "zero.oldstyle"}, {49, nullptr}, {65, "A"}, {50, nullptr}, {51, nullptr}, {232, nullptr}}},
        // A Central European text font: its vector puts the Polish letters where code page
        // 1252 has superscripts, which it lacks.
        {"text font with another code page's letters",
         "256 array\ndup 65 /A put\ndup 179 /lslash put\ndup 185 /aogonek put\nreadonly def",
         {{65, "A"}, {179, nullptr}, {185, nullptr}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        t1test::FontSpec spec;
        spec.encoding = c.vector;
        for (const char* name : {"space", "alpha", "beta", "A", "eacute", "quoteright", "zero.oldstyle", "oneoldstyle",
                                 "lslash", "aogonek"})
            spec.glyphs.push_back(Box(name, 100));
        Font font;
        ASSERT_TRUE(ParseInto(font, t1test::ToPfb(t1test::Build(spec))));
        EXPECT_EQ(font.encodingKind, 2);
        ExpectCodesGiveGlyphs(font, c.rows);
    }
}

// ---- File forms and errors -------------------------------------------------------------

TEST(Type1Files, DamagedFilesGiveTheirErrors) {
    t1test::FontSpec spec;
    spec.glyphs.push_back(Box("A", 500));
    const t1test::Parts parts = t1test::Build(spec);
    const Bytes pfb = t1test::ToPfb(parts);
    const std::string clear = parts.clear;

    Bytes longSegment = pfb;
    longSegment[2] = 0xFF;  // the first segment claims more bytes than the file holds
    longSegment[5] = 0x7F;
    Bytes badType = pfb;
    badType[1] = 7;
    // Cut inside the charstring of "A", the last glyph.
    const Bytes plain = t1test::PrivatePlain(spec);
    const std::string plainText(plain.begin(), plain.end());
    t1test::Parts cutParts = parts;
    cutParts.cipher.resize(plainText.find("/A ") + 10);
    cutParts.trailer.clear();
    const Bytes cutPfa = t1test::ToPfa(cutParts, true);
    t1test::Parts noCipher = parts;
    noCipher.cipher.clear();

    struct Case {
        const char* name;
        Bytes bytes;
        const char* message;
    };
    const Case cases[] = {
        {"empty", {}, "Unable to open file for reading."},
        {"unknown first byte", {'x', 'y', 'z'}, "Invalid Type 1 font (2)."},
        {"no %! line", Bytes{'%', 'a', 'b', '\n', 'e', 'e', 'x', 'e', 'c', '\n', 1, 2, 3, 4, 5},
         "Invalid Type 1 font (3)."},
        {"no eexec", Bytes(clear.begin(), clear.begin() + 60), "Unable to locate font outline data."},
        {"PFB without a binary segment", t1test::ToPfb(noCipher), "Unable to locate font outline data."},
        {"PFB segment longer than the file", longSegment, "Damaged Type 1 font file."},
        {"PFB segment of unknown type", badType, "Damaged Type 1 font file."},
        {"PFA cut inside the glyphs", cutPfa, "Damaged Type 1 font outline data."},
        {"PFB cut inside the glyphs", t1test::ToPfb(cutParts), "Damaged Type 1 font outline data."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Font font;
        EXPECT_FALSE(ParseInto(font, c.bytes));
        EXPECT_EQ(font.errorCode, 1);
        ASSERT_NE(font.errorMessage, nullptr);
        EXPECT_STREQ(font.errorMessage, c.message);
    }

    Font missing;
    Type1FontParser parser(missing);
    parser.Parse("/nonexistent/folder/font.pfb", false);
    EXPECT_EQ(missing.errorCode, 1);
    EXPECT_STREQ(missing.errorMessage, "Unable to open file for reading.");
}

// Upper- and lower-case hexadecimal, binary PFA and PFB (one or several binary segments)
// give the same glyphs.
TEST(Type1Files, AllFormsReadAlike) {
    t1test::FontSpec spec;
    spec.glyphs = {Box("A", 500), Box("eacute", 510)};
    const t1test::Parts parts = t1test::Build(spec);
    const Bytes forms[] = {t1test::ToPfb(parts), t1test::ToPfb(parts, 3), t1test::ToPfa(parts, true),
                           t1test::ToPfa(parts, false), t1test::ToBinaryPfa(parts)};
    for (const Bytes& bytes : forms) {
        Font font;
        ASSERT_TRUE(ParseInto(font, bytes));
        ASSERT_EQ(font.glyphs.Count(), 2);
        EXPECT_EQ(RecordOfCode(font, 65)->advanceWidth, 500);
        EXPECT_EQ(RecordOfCode(font, 233)->advanceWidth, 510);
    }
}

// ---- Through the font ------------------------------------------------------------------

// A Type 1 font loaded by the font shows each 8-bit character's own glyph: é is not
// empty and ü is not Ÿ, with or without a code list.
TEST(Type1ThroughFont, EachCharacterShowsItsOwnGlyph) {
    TOLB_REQUIRE_FONT(kUrwDir);
    const std::string path = std::string(kUrwDir) + "NimbusSans-Regular.t1";
    fttest::FreeTypeFace reference(path);
    ASSERT_TRUE(reference.Ok());
    const uint16_t codes[] = {233, 252, 159, 128, 39, 146, 96, 145, 65, 160, 173};
    for (bool withList : {false, true}) {
        SCOPED_TRACE(withList ? "with a code list" : "all codes");
        tolbrane::CodeList list;
        for (uint16_t code : codes) list.Append(code);
        std::sort(list.begin(), list.end());
        Font font(false, Font::kType1, "Nimbus Sans", path.c_str(), withList ? &list : nullptr);
        ASSERT_EQ(font.errorCode, 0);
        for (uint16_t code : codes) {
            SCOPED_TRACE(code);
            const fttest::ReferenceGlyph expected = reference.Load(fttest::Cp1252ToUnicode(uint8_t(code)));
            ASSERT_TRUE(expected.ok);
            // Advances are stored as floats in ems: exact to float precision.
            EXPECT_NEAR(font.Advance(code), expected.advance / 1000.0, 1e-6);
            EXPECT_EQ(font.GlyphOutline(code).outlines.Count(), int32_t(expected.contours.size()));
        }
    }
}
