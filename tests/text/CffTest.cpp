/*
 * Checks how CFF outlines become glyph records, with real fonts compared with FreeType and with
 * small fonts built in memory. For the built ones a test writes Type 2 charstrings, wraps them in
 * a CFF table and an OpenType font, parses that through ParseCffFont and looks a glyph up by its
 * code with RecordOf. The contours are then turned into plain point lists and compared in order
 * with the points the test lists. The damage tests take the same path but look at the error code
 * and message, or at an outline left out.
 */
#include "text/CffParser.h"

#include "FreeTypeReference.h"
#include "SfntBuilder.h"

#include "text/Font.h"
#include "text/TrueTypeFontParser.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using tolbrane::CodeList;
using tolbrane::Font;
using tolbrane::GlyphContour;
using tolbrane::GlyphRecord;
using tolbrane::TrueTypeFontParser;
using namespace sfnttest;

namespace {

// Searches the records in order and returns the first with this code, or null when the font has
// none. The pointer leads into the font's own records, so it must not be used after the font is
// gone.
const GlyphRecord* RecordOf(const Font& font, int32_t code) {
    for (const GlyphRecord& r : font.glyphs)
        if (r.code == code) return &r;
    return nullptr;
}

}  // namespace

// ---- Real fonts against FreeType ------------------------------------------------------

TEST(CffAgainstFreeType, PrintableWindows1252Characters) {
    const char* const fonts[] = {
        tolbtest::fonts::kNimbusSansOtf,
        tolbtest::fonts::kNimbusRomanItalicOtf,
        tolbtest::fonts::kC059BoldOtf,
        tolbtest::fonts::kUrwGothicBookOtf,
    };
    // Every font is asked for before the first comparison starts, so a missing one is met before
    // any glyph work.
    for (const char* path : fonts) TOLB_REQUIRE_FONT(path);
    const std::vector<uint16_t> printable = fttest::PrintableCp1252Codes();
    for (const char* path : fonts) {
        SCOPED_TRACE(path);
        fttest::FreeTypeFace reference(path);
        ASSERT_TRUE(reference.Ok());
        Font font(true, Font::kOpenType, "", path, nullptr);
        ASSERT_EQ(font.errorCode, 0) << (font.errorMessage ? font.errorMessage : "");
        for (uint16_t code : printable) {
            SCOPED_TRACE("code " + std::to_string(code));
            const GlyphRecord* record = RecordOf(font, code);
            ASSERT_NE(record, nullptr);
            // Our records are looked up by Windows-1252 code and the reference by Unicode, so the
            // code is translated first; 0x80, for instance, is the euro sign, U+20AC.
            fttest::ExpectSameGlyph(*record, reference.Load(fttest::Cp1252ToUnicode(uint8_t(code))));
        }
    }
}

// ---- Synthetic fonts ----------------------------------------------------------------

namespace {

// Sets the kind and name by hand, then runs the parser on bytes in memory. The parser's return
// value is dropped because the tests read failure from the font's errorCode and errorMessage; the
// font comes back either way.
std::unique_ptr<Font> ParseCffFont(const std::string& bytes) {
    auto font = std::make_unique<Font>();
    font->fileKind = Font::kOpenType;
    std::snprintf(font->name, sizeof font->name, "Test");
    TrueTypeFontParser parser(*font);
    (void)parser.ParseData(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    return font;
}

// In a charstring the operands come before their operator, and moves and lines are relative to the
// pen: 100 0 rlineto draws 100 units to the right from wherever the pen stands.
const std::string kEndChar = Op(14);
const std::string kRMoveTo = Op(21);
const std::string kRLineTo = Op(5);

// A contour point as the tests write it down, in whole units; on is false for a control point of a
// cubic.
struct P {
    int x;
    int y;
    bool on;
};

// Keeps the control points and the order, for a case that checks the full cubic structure.
std::vector<P> PointsOf(const GlyphContour& contour) {
    std::vector<P> out;
    for (const auto& p : contour) out.push_back({p.x, p.y, p.onCurve});
    return out;
}

// Drops the control points, so a case can list just the ends of its segments. For a curve this
// leaves the shape between the ends unchecked.
std::vector<P> OnPointsOf(const GlyphContour& contour) {
    std::vector<P> out;
    for (const auto& p : contour)
        if (p.onCurve) out.push_back({p.x, p.y, true});
    return out;
}

// The size check leaves this helper before a shorter list could be indexed past its end; the
// calling test still goes on with its later checks.
void ExpectPoints(const std::vector<P>& actual, const std::vector<P>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        SCOPED_TRACE("point " + std::to_string(i));
        EXPECT_EQ(actual[i].x, expected[i].x);
        EXPECT_EQ(actual[i].y, expected[i].y);
        EXPECT_EQ(actual[i].on, expected[i].on);
    }
}

// A Type 2 charstring number in 16.16 fixed point.
std::string CsFixed(double v) {
    // The bits are kept as two's complement in an unsigned value, so the shifts below give the
    // right bytes for negative numbers too: 0.5 becomes 0x00008000 and -2.5 becomes 0xFFFD8000.
    const auto bits = uint32_t(int32_t(std::lround(v * 65536.0)));
    // Byte 255 announces a number of four more bytes, highest byte first, which is why the shift
    // starts at 24.
    std::string s(1, char(255));
    for (int shift = 24; shift >= 0; shift -= 8) s += char((bits >> shift) & 0xFF);
    return s;
}

// Builds the DICT entry with operator 12 7, whose six operands are the x scale, two skew terms,
// the y scale and the shifts in x and y. Both axes share one scale here, the skews are zero and
// only x is shifted.
std::string FontMatrix(const char* scale, const char* dx) {
    return DictReal(scale) + DictInt(0) + DictInt(0) + DictReal(scale) + DictReal(dx) + DictInt(0) + Esc(7);
}

}  // namespace

// Each case gives glyph 1 a charstring and lists the points of its first contour, the return to
// the start included. The pen keeps its fractions and only the points are rounded: 5 to the right
// of -2.5 is 2.5, which gives 3, whereas adding 5 to the rounded -3 would give 2.
TEST(CffCharStrings, Outlines) {
    struct Case {
        const char* name;
        CffSpec spec;
        // The FontMatrix is multiplied by this. With 1000 units, a scale of 0.002 doubles the
        // coordinates and a shift of 0.01 adds 10, so x = 100 becomes 210; with 2048 units,
        // 0.00048828125 gives a factor of exactly 1.
        uint16_t unitsPerEm;
        // False in the one case that also checks where a line's control points lie: the first on
        // its start, the second on its end.
        bool onPointsOnly;
        std::vector<P> expected;  // contour 0 of glyph 1 ('A')
    };
    // Two lines, right 100 and then up 100, with no move of its own: the case puts one in front.
    // The third side back to the start comes from the parser closing the contour.
    const std::string square = Cs(100) + Cs(0) + kRLineTo + Cs(0) + Cs(100) + kRLineTo + kEndChar;
    // Stems are pairs of operands: 8 before hstem make 4 and 10 before hintmask make 5 more, so 9
    // stems need 2 mask bytes, which must be passed over before 5 6 rmoveto is read. Subroutine
    // numbers are stored less a bias, 107 for a small INDEX, so -107 means 0. In hflex1 the first
    // curve ends at (30, 15) and the second falls by 15 again, to (60, 0). A pen back at 0.5 -
    // 1/65536 would round to 0, yet the contour must end on its start at 1.
    const Case cases[] = {
        {"a line is a cubic with its controls on its ends, closed back to the start",
         {{kEndChar, Cs(0) + Cs(0) + kRMoveTo + Cs(100) + Cs(0) + kRLineTo + kEndChar}},
         1000,
         false,
         {{0, 0, true},
          {0, 0, false},
          {100, 0, false},
          {100, 0, true},
          {100, 0, false},
          {0, 0, false},
          {0, 0, true}}},
        {"the width before rmoveto is dropped",
         {{kEndChar, Cs(50) + Cs(10) + Cs(20) + kRMoveTo + Cs(100) + Cs(0) + kRLineTo + kEndChar}},
         1000,
         true,
         {{10, 20, true}, {110, 20, true}, {10, 20, true}}},
        {"a FontMatrix scales every point and translates it once",
         {{kEndChar, Cs(100) + Cs(0) + kRMoveTo + square}, {}, {}, FontMatrix("0.002", "0.01")},
         1000,
         true,
         {{210, 0, true}, {410, 0, true}, {410, 200, true}, {210, 0, true}}},
        {"a FontMatrix of 1 / unitsPerEm leaves font units alone",
         {{kEndChar, Cs(100) + Cs(0) + kRMoveTo + square}, {}, {}, FontMatrix("0.00048828125", "0")},
         2048,
         true,
         {{100, 0, true}, {200, 0, true}, {200, 100, true}, {100, 0, true}}},
        {"hintmask bytes follow the count of all stems, implicit ones included",
         {{kEndChar, Cs(10) + Cs(20) + Cs(30) + Cs(40) + Cs(50) + Cs(60) + Cs(70) + Cs(80) + Op(1) + Cs(1) +
                         Cs(2) + Cs(3) + Cs(4) + Cs(5) + Cs(6) + Cs(7) + Cs(8) + Cs(9) + Cs(10) + Op(19) +
                         std::string("\xFF\x80", 2) + Cs(5) + Cs(6) + kRMoveTo + Cs(7) + Cs(0) + kRLineTo +
                         kEndChar}},
         1000,
         true,
         {{5, 6, true}, {12, 6, true}, {5, 6, true}}},
        {"callsubr -107 calls local subroutine 0",
         {{kEndChar, Cs(0) + Cs(0) + kRMoveTo + Cs(-107) + Op(10) + kEndChar},
          {},
          {Cs(100) + Cs(0) + kRLineTo + Op(11)}},
         1000,
         true,
         {{0, 0, true}, {100, 0, true}, {0, 0, true}}},
        {"callgsubr -107 calls global subroutine 0",
         {{kEndChar, Cs(0) + Cs(0) + kRMoveTo + Cs(-107) + Op(29) + kEndChar},
          {Cs(0) + Cs(40) + kRLineTo + Op(11)}},
         1000,
         true,
         {{0, 0, true}, {0, 40, true}, {0, 0, true}}},
        {"hflex1 ends at its starting height",
         {{kEndChar, Cs(0) + Cs(0) + kRMoveTo + Cs(10) + Cs(10) + Cs(10) + Cs(5) + Cs(10) + Cs(10) + Cs(10) +
                         Cs(-15) + Cs(10) + Esc(36) + kEndChar}},
         1000,
         true,
         {{0, 0, true}, {30, 15, true}, {60, 0, true}, {0, 0, true}}},
        {"a pen back at its start but for a fraction ends on the start point",
         {{kEndChar, CsFixed(0.5) + Cs(0) + kRMoveTo + Cs(100) + Cs(0) + kRLineTo + CsFixed(-100.0 - 1.0 / 65536) +
                         Cs(0) + kRLineTo + kEndChar}},
         1000,
         true,
         {{1, 0, true}, {101, 0, true}, {1, 0, true}}},
        {"halves round away from zero on both sides of the axes",
         {{kEndChar, CsFixed(-2.5) + CsFixed(2.5) + kRMoveTo + CsFixed(5) + Cs(0) + kRLineTo + Cs(0) + CsFixed(-5) +
                         kRLineTo + kEndChar}},
         1000,
         true,
         {{-3, 3, true}, {3, 3, true}, {3, -3, true}, {-3, 3, true}}},
        {"endchar in a subroutine ends the glyph",
         {{kEndChar, Cs(0) + Cs(0) + kRMoveTo + Cs(-107) + Op(10) + Cs(0) + Cs(100) + kRLineTo + kEndChar},
          {},
          {Cs(100) + Cs(0) + kRLineTo + kEndChar}},
         1000,
         true,
         {{0, 0, true}, {100, 0, true}, {0, 0, true}}},
        {"a contour ending on its start gets no closing segment",
         {{kEndChar,
           Cs(0) + Cs(0) + kRMoveTo + Cs(100) + Cs(0) + kRLineTo + Cs(-100) + Cs(0) + kRLineTo + kEndChar}},
         1000,
         true,
         {{0, 0, true}, {100, 0, true}, {0, 0, true}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The 2 is the glyph count given to the font and equals the number of charstrings; a
        // larger one asks for a glyph that has no charstring, which ReportedAsErrors does on
        // purpose.
        auto font = ParseCffFont(BuildCffFont(BuildCff(c.spec), 2, c.unitsPerEm));
        ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
        const GlyphRecord* record = RecordOf(*font, 65);
        ASSERT_NE(record, nullptr);
        ASSERT_GE(record->Contours().Count(), 1);
        ExpectPoints(c.onPointsOnly ? OnPointsOf(record->Contours()[0]) : PointsOf(record->Contours()[0]),
                     c.expected);
        // The advance is the same in every case, so neither the width operand 50 in a charstring
        // nor a FontMatrix may change it.
        EXPECT_EQ(record->advanceWidth, 510);
    }
}

// A moveto that draws nothing before the next moveto or the glyph's end leaves no contour
// of one point, and its point stays out of the font's box, as FreeType reads it.
TEST(CffCharStrings, MovesThatDrawNothingLeaveNoContour) {
    struct Case {
        const char* name;
        std::string charString;
        std::vector<std::vector<P>> contours;  // on-curve points, the closing one included
    };
    // Leaving out a lone move's point must not undo the move, since the next one is relative to
    // it: 1500 -900 and then -1490 910 put the pen at (10, 10). Closing a contour does not move
    // the pen either: after the line to (10, 0), the move 5 5 starts the second contour at (15,
    // 5), not at (5, 5).
    const Case cases[] = {
        {"two moves in a row",
         Cs(0) + Cs(0) + kRMoveTo + Cs(10) + Cs(10) + kRMoveTo + Cs(10) + Cs(0) + kRLineTo + kEndChar,
         {{{10, 10, true}, {20, 10, true}, {10, 10, true}}}},
        {"a move far out, then one back",
         Cs(1500) + Cs(-900) + kRMoveTo + Cs(-1490) + Cs(910) + kRMoveTo + Cs(10) + Cs(0) + kRLineTo + kEndChar,
         {{{10, 10, true}, {20, 10, true}, {10, 10, true}}}},
        {"a move before the end",
         Cs(0) + Cs(0) + kRMoveTo + Cs(10) + Cs(0) + kRLineTo + Cs(1500) + Cs(1500) + kRMoveTo + kEndChar,
         {{{0, 0, true}, {10, 0, true}, {0, 0, true}}}},
        {"a path after a move keeps its start",
         Cs(0) + Cs(0) + kRMoveTo + Cs(10) + Cs(0) + kRLineTo + Cs(5) + Cs(5) + kRMoveTo + Cs(0) + Cs(10) +
             kRLineTo + kEndChar,
         {{{0, 0, true}, {10, 0, true}, {0, 0, true}}, {{15, 5, true}, {15, 15, true}, {15, 5, true}}}},
        {"nothing but moves", Cs(10) + Cs(10) + kRMoveTo + Cs(10) + Cs(10) + kRMoveTo + kEndChar, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = ParseCffFont(BuildCffFont(BuildCff({{kEndChar, c.charString}}), 2));
        ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
        const GlyphRecord* record = RecordOf(*font, 65);
        ASSERT_NE(record, nullptr);
        // Must hold before the loop, which indexes the record's contours by the expected count.
        ASSERT_EQ(record->Contours().Count(), int32_t(c.contours.size()));
        for (size_t k = 0; k < c.contours.size(); ++k) {
            SCOPED_TRACE("contour " + std::to_string(k));
            ExpectPoints(OnPointsOf(record->Contours()[int32_t(k)]), c.contours[k]);
        }
        // The head table's box: no glyph point lies outside it.
        EXPECT_EQ(font->xMax, 1000);
        // The lone moves reach y = -900 in one case and y = 1500 in another, both beyond these
        // limits, so a box that took them in would show here.
        EXPECT_EQ(font->yMax, 900);
        EXPECT_EQ(font->yMin, -200);
    }
}

// A real font's glyph drawn after a lone moveto: FreeMono Bold's n-ary product sign.
TEST(CffAgainstFreeType, LoneMovesOfARealGlyph) {
    const char* path = tolbtest::fonts::kFreeMonoBoldOtf;
    TOLB_REQUIRE_FONT(path);
    constexpr uint16_t kProduct = 0x220F;
    fttest::FreeTypeFace reference(path);
    ASSERT_TRUE(reference.Ok());
    // The font is asked for this one character by its Unicode value, so the same number serves for
    // our record and for the reference, with no translation from Windows-1252.
    CodeList codes;
    codes.Append(kProduct);
    Font font(true, Font::kOpenType, "", path, &codes);
    ASSERT_EQ(font.errorCode, 0) << (font.errorMessage ? font.errorMessage : "");
    const GlyphRecord* record = RecordOf(font, kProduct);
    ASSERT_NE(record, nullptr);
    const fttest::ReferenceGlyph expected = reference.Load(kProduct);
    fttest::ExpectSameGlyph(*record, expected);
    // The limits start reversed so that the first point sets both. Comparing the widths of the two
    // extents shows a stray point left or right of the outline; our side runs over the control
    // points as well.
    long ourLeft = LONG_MAX, ourRight = LONG_MIN, left = LONG_MAX, right = LONG_MIN;
    for (const GlyphContour& contour : record->Contours())
        for (const auto& p : contour) ourLeft = std::min<long>(ourLeft, p.x), ourRight = std::max<long>(ourRight, p.x);
    for (const auto& contour : expected.contours)
        for (const fttest::OnPoint& p : contour) left = std::min(left, p.x), right = std::max(right, p.x);
    EXPECT_EQ(ourRight - ourLeft, right - left);
}

TEST(CffCharStrings, CidFontsTakeSubroutinesFromTheGlyphsFontDict) {
    // Glyphs 0 and 1 use font DICT 0, glyph 2 font DICT 1; both DICTs have a subroutine 0
    // drawing a different line.
    CffSpec spec;
    // Glyphs 1 and 2 get the very same bytes, so a difference between their outlines can come only
    // from the font DICT whose subroutine 0 was called.
    const std::string callLocal = Cs(0) + Cs(0) + kRMoveTo + Cs(-107) + Op(10) + kEndChar;
    spec.charStrings = {kEndChar, callLocal, callLocal};
    spec.fdLocalSubrs = {{Cs(100) + Cs(0) + kRLineTo + Op(11)}, {Cs(0) + Cs(100) + kRLineTo + Op(11)}};
    std::string fdSelect;
    // FDSelect format 3 lists ranges by their first glyph: 2 ranges, from glyph 0 with DICT 0 and
    // from glyph 2 with DICT 1, then the end mark 3, one past the last glyph. Glyph 1 has no entry
    // of its own and takes DICT 0 from the range it falls in.
    PutU8(fdSelect, 3);
    PutU16(fdSelect, 2);
    PutU16(fdSelect, 0);
    PutU8(fdSelect, 0);
    PutU16(fdSelect, 2);
    PutU8(fdSelect, 1);
    PutU16(fdSelect, 3);
    spec.fdSelect = fdSelect;
    auto font = ParseCffFont(BuildCffFont(BuildCff(spec), 3));
    ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
    ExpectPoints(OnPointsOf(RecordOf(*font, 65)->Contours()[0]),
                 {{0, 0, true}, {100, 0, true}, {0, 0, true}});
    ExpectPoints(OnPointsOf(RecordOf(*font, 66)->Contours()[0]),
                 {{0, 0, true}, {0, 100, true}, {0, 0, true}});
}

// One damaged charstring among readable ones is refused alone: its code gets no outline,
// the other codes keep theirs and the font loads.
TEST(CffDamage, DamagedGlyphIsRefusedAlone) {
    const std::string square = Cs(0) + Cs(0) + kRMoveTo + Cs(100) + Cs(0) + kRLineTo + Cs(0) + Cs(100) + kRLineTo + kEndChar;
    // rlineto takes its operands in pairs, so the lone 5 is the damage; the move before it is well
    // formed.
    const std::string oneOperand = Cs(0) + Cs(0) + kRMoveTo + Cs(5) + kRLineTo + kEndChar;
    auto font = ParseCffFont(BuildCffFont(BuildCff(CffSpec{{kEndChar, square, oneOperand}}), 3));
    ASSERT_EQ(font->errorCode, 0) << font->errorMessage;
    EXPECT_EQ(RecordOf(*font, 65)->Contours().Count(), 1);
    // The refused code still has a record; only its contours are missing.
    ASSERT_NE(RecordOf(*font, 66), nullptr);
    EXPECT_EQ(RecordOf(*font, 66)->Contours().Count(), 0);
}

// In the cases that expect the glyph message no other glyph has an outline to keep, unlike in
// DamagedGlyphIsRefusedAlone, and the damage is reported for the whole font.
TEST(CffDamage, ReportedAsErrors) {
    // This message belongs to faults met in running or finding a charstring, the next one to
    // faults in the structure of the table around them.
    const char* const kBadGlyph = "Damaged CFF glyph outline.";
    const char* const kBadTable = "Damaged 'CFF ' table.";
    const std::string start = Cs(0) + Cs(0) + kRMoveTo;
    // Puts the charstring under test at glyph 1, behind a glyph 0 that ends at once.
    auto glyph = [](const std::string& charString) { return CffSpec{{kEndChar, charString}}; };
    std::string stackOverflow;
    // A Type 2 operand stack holds 48 numbers, so the 49th is the first that does not fit.
    for (int i = 0; i < 49; ++i) stackOverflow += Cs(1);
    std::string badFdSelect;
    PutU8(badFdSelect, 3);
    // One range from glyph 0 up to the end mark 2 covers both glyphs, which leaves the DICT number
    // as the damage.
    PutU16(badFdSelect, 1);
    PutU16(badFdSelect, 0);
    PutU8(badFdSelect, 5);  // font DICT 5 of 1
    PutU16(badFdSelect, 2);
    struct Case {
        const char* name;
        // Called in the loop below, so each font is built under its own case's trace. The lambdas
        // refer to this test's locals and must not outlive it.
        std::function<std::string()> build;
        const char* message;
    };
    // The numbers sit just past a limit. The transient array has entries 0 to 31, so a put at 32
    // is the first outside. A number starting with byte 28 needs two more bytes, 247 one more and
    // 255 four more, and each string stops one byte short. One stem before hintmask calls for one
    // mask byte, and the charstring has already ended there.
    const Case cases[] = {
        {"subroutine number past the INDEX",
         [&] {
             // With the bias of 107, -100 means subroutine 7, while the INDEX set below holds only
             // subroutine 0.
             CffSpec s = glyph(start + Cs(-100) + Op(10) + kEndChar);
             s.localSubrs = {Op(11)};
             return BuildCffFont(BuildCff(s), 2);
         },
         kBadGlyph},
        {"callsubr without local subroutines",
         [&] { return BuildCffFont(BuildCff(glyph(start + Cs(-107) + Op(10))), 2); }, kBadGlyph},
        {"subroutine calling itself",
         [&] {
             CffSpec s = glyph(start + Cs(-107) + Op(10) + kEndChar);
             // Subroutine 0 calls subroutine 0 before it can reach its return, so only a limit on
             // the nesting of calls ends the run.
             s.localSubrs = {Cs(-107) + Op(10) + Op(11)};
             return BuildCffFont(BuildCff(s), 2);
         },
         kBadGlyph},
        {"49 operands", [&] { return BuildCffFont(BuildCff(glyph(stackOverflow + kEndChar)), 2); },
         kBadGlyph},
        {"put outside the transient array",
         [&] { return BuildCffFont(BuildCff(glyph(Cs(1) + Cs(32) + Esc(20) + kEndChar)), 2); }, kBadGlyph},
        {"get below the transient array",
         [&] { return BuildCffFont(BuildCff(glyph(Cs(-1) + Esc(21) + kEndChar)), 2); }, kBadGlyph},
        {"rlineto with one operand",
         [&] { return BuildCffFont(BuildCff(glyph(start + Cs(5) + kRLineTo)), 2); }, kBadGlyph},
        {"rrcurveto with five operands",
         [&] {
             return BuildCffFont(BuildCff(glyph(start + Cs(1) + Cs(2) + Cs(3) + Cs(4) + Cs(5) + Op(8))), 2);
         },
         kBadGlyph},
        {"add on an empty stack", [&] { return BuildCffFont(BuildCff(glyph(Esc(10) + kEndChar)), 2); },
         kBadGlyph},
        {"number cut short",
         [&] { return BuildCffFont(BuildCff(glyph(start + std::string("\x1C\x01", 2))), 2); }, kBadGlyph},
        {"two-byte number cut short",
         [&] { return BuildCffFont(BuildCff(glyph(start + std::string("\xF7", 1))), 2); }, kBadGlyph},
        {"16.16 number cut short",
         [&] { return BuildCffFont(BuildCff(glyph(start + std::string("\xFF\x00\x01\x00", 4))), 2); }, kBadGlyph},
        {"escape byte at the end", [&] { return BuildCffFont(BuildCff(glyph(start + Op(12))), 2); }, kBadGlyph},
        {"hintmask bytes past the charstring",
         [&] { return BuildCffFont(BuildCff(glyph(Cs(10) + Cs(20) + Op(1) + Op(19))), 2); }, kBadGlyph},
        {"glyph beyond the CharStrings INDEX", [&] { return BuildCffFont(BuildCff(glyph(kEndChar)), 3); },
         kBadGlyph},
        {"truncated table",
         [&] {
             std::string cff = BuildCff(glyph(start + Cs(5) + Cs(5) + kRLineTo + kEndChar));
             // The charstring itself is well formed; the cut is made in the finished table, before
             // the font is built around it, so the table's message is expected and not the
             // glyph's.
             return BuildCffFont(cff.substr(0, cff.size() - 6), 2);
         },
         kBadTable},
        {"FDSelect naming a font DICT that does not exist",
         [&] {
             CffSpec s = glyph(kEndChar);
             // One empty list of subroutines stands for one font DICT, so 0 is the only number
             // FDSelect may name.
             s.fdLocalSubrs = {{}};
             s.fdSelect = badFdSelect;
             return BuildCffFont(BuildCff(s), 2);
         },
         kBadTable},
        {"FDSelect of an unknown format",
         [&] {
             CffSpec s = glyph(kEndChar);
             s.fdLocalSubrs = {{}};
             // The first byte is the format, and CFF defines 0 and 3 but not 1. The length is
             // passed because the text would otherwise end at its first zero byte.
             s.fdSelect = std::string("\x01\x00\x00", 3);
             return BuildCffFont(BuildCff(s), 2);
         },
         kBadTable},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto font = ParseCffFont(c.build());
        // Both kinds of damage give the same code, so only the message tells them apart.
        EXPECT_EQ(font->errorCode, 1);
        ASSERT_NE(font->errorMessage, nullptr);
        EXPECT_STREQ(font->errorMessage, c.message);
    }
}
