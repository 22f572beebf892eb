/*
 * Checks an attribute run and a single character of a text block through the text they write and
 * read, and through the values derived from their fields. WriteText gives an object's text;
 * ReadText feeds lines to an object and reports how many failed and whether its own end line
 * closed it. Round trips compare the second text with the first, which also covers fields that
 * Equals leaves out. The font tests compare the measured values with what FreeType reads from the
 * same font.
 */
#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "foundation/CommandIO.h"

#include "FreeTypeReference.h"
#include "support/SceneTextStream.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>
#include <ft2build.h>
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <cstring>
#include <string>

namespace {

using tolbtest::ReadText;
using tolbtest::WriteText;

using tolbtest::fonts::kDejaVuSans;

TEST(TextAttr, NewAttributeWritesItsDefaults) {
    TextAttr attr;
    // The whole text is compared, so field order and number format count too: real values carry
    // six decimals, while Index, Alignment and EmWidth are whole numbers.
    const std::string expected =
        "begin TextAttr\n"
        " DisplayName \"\"\n"
        " Name \"Times New Roman\"\n"
        " Index 0\n"
        " Alignment 0\n"
        " Size 72.000000\n"
        " Leading -1000.000000\n"
        " Spacing 0.000000\n"
        " WidthScale 100.000000\n"
        " HeightScale 100.000000\n"
        " BaseShift 0.000000\n"
        " Kerning 0.000000\n"
        " EmWidth 72\n"
        "end TextAttr\n";
    EXPECT_EQ(WriteText(attr), expected);
}

TEST(TextAttr, EqualityIgnoresDisplayNameIndexAndEmWidth) {
    struct Case {
        const char* name;
        void (*change)(TextAttr&);
        bool equal;
    };
    // The size row takes the next double above 72, which shows that sizes are compared exactly,
    // with no tolerance.
    const Case kCases[] = {
        {"display name", [](TextAttr& a) { std::strcpy(a.DisplayName, "Favourite"); }, true},
        {"em width", [](TextAttr& a) { a.EmWidth = 10; }, true},
        {"index", [](TextAttr& a) { a.Index = 7; }, true},
        {"size by a hair", [](TextAttr& a) { a.Size = std::nextafter(72.0, 100.0); }, false},
        {"font name", [](TextAttr& a) { std::strcpy(a.Name, "Arial"); }, false},
        {"alignment", [](TextAttr& a) { a.Alignment = 2; }, false},
        {"kerning", [](TextAttr& a) { a.Kerning = 0.5; }, false},
        {"base shift", [](TextAttr& a) { a.BaseShift = -1; }, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextAttr a;
        TextAttr b;
        // Only b is changed, and both directions are compared, so equality has to be symmetric for
        // each field.
        c.change(b);
        EXPECT_EQ(a.Equals(b), c.equal);
        EXPECT_EQ(b.Equals(a), c.equal);
    }
}

TEST(TextAttr, LeadingAutomaticAndExplicit) {
    TextAttr attr;
    attr.Size = 50;
    // The default Leading of -1000 means automatic: 1.2 times the size, so 50 gives 60. The
    // display form marks it by a minus sign; an explicit leading comes back unchanged from both
    // calls.
    EXPECT_DOUBLE_EQ(attr.EffectiveLeading(), 60.0);
    EXPECT_DOUBLE_EQ(attr.LeadingForDisplay(), -60.0);
    attr.Leading = 40;
    EXPECT_DOUBLE_EQ(attr.EffectiveLeading(), 40.0);
    EXPECT_DOUBLE_EQ(attr.LeadingForDisplay(), 40.0);
}

TEST(TextAttr, ReadBackGivesTheSameText) {
    TextAttr attr;
    std::strcpy(attr.DisplayName, "Title big");
    std::strcpy(attr.Name, "DejaVu Sans");
    attr.Alignment = 1;
    attr.Size = 36.5;
    attr.Leading = 44;
    attr.Spacing = 1.25;
    attr.WidthScale = 80;
    attr.BaseShift = -3;
    attr.EmWidth = 40;
    const std::string text = WriteText(attr);
    TextAttr copy;
    const auto outcome = ReadText(copy, text);
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_TRUE(outcome.closed);
    EXPECT_TRUE(copy.Equals(attr));
    // Equals ignores DisplayName and EmWidth, so only this comparison shows that they were read
    // back.
    EXPECT_EQ(WriteText(copy), text);
}

TEST(TextAttr, ReadingFaults) {
    struct Case {
        const char* name;
        std::string text;
        int failures;
        bool closed;
    };
    // A value that does not parse costs one failure, but reading goes on to the end line and
    // closes the object. An end line naming another class fails and leaves the object open.
    const Case kCases[] = {
        {"end of another class", "Size 10\nend TextChar\n", 1, false},
        {"size not a number", "Size big\nend TextAttr\n", 1, true},
        {"index with trailing text", "Index 3x\nend TextAttr\n", 1, true},
        {"index beyond 32 bits", "Index 99999999999\nend TextAttr\n", 1, true},
        {"good", "Index 3\nend TextAttr\n", 0, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextAttr attr;
        const auto outcome = ReadText(attr, c.text);
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_EQ(outcome.closed, c.closed);
    }
}

TEST(TextAttr, LongNamesAreCutToTheField) {
    // The name is given once in quotes and once without; either way 400 characters are cut to the
    // first 255, and the cut does not count as a failure.
    const std::string longName(400, 'n');
    TextAttr attr;
    const auto outcome =
        ReadText(attr, "Name \"" + longName + "\"\nDisplayName " + longName + "\nend TextAttr\n");
    EXPECT_EQ(outcome.failures, 0);
    EXPECT_EQ(std::string(attr.Name), longName.substr(0, 255));
    EXPECT_EQ(std::string(attr.DisplayName), longName.substr(0, 255));
}

// The measuring font comes from the installed DejaVu Sans; the expected values are
// FreeType's reading of the same file, scaled to the em of the requested size.
TEST(TextAttr, MetricsComeFromTheInstalledFont) {
    TOLB_REQUIRE_FONT(kDejaVuSans);
    fttest::FreeTypeFace face(kDejaVuSans);
    ASSERT_TRUE(face.Ok());
    // Held as a double so that the divisions below keep their fraction. An advance of half the em,
    // for example, gives 50 at size 100.
    const double upem = face.Face()->units_per_EM;
    const fttest::ReferenceGlyph m = face.Load('M');
    ASSERT_TRUE(m.ok);

    TextAttr attr;
    std::strcpy(attr.Name, "DejaVu Sans");
    attr.Size = 100;
    EXPECT_EQ(attr.GetEmWidth(), std::lround(double(m.advance) / upem * 100.0));
    ASSERT_NE(attr.GdiFont(), nullptr);
    // The platform's text metrics take the cell from the OS/2 table's Windows ascent and
    // descent.
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face.Face(), FT_SFNT_OS2));
    // FreeType returns null for a font without this table, so the check must come before the
    // fields are read.
    ASSERT_NE(os2, nullptr);
    EXPECT_EQ(attr.Ascent(), std::lround(double(os2->usWinAscent) / upem * 100.0));
    EXPECT_EQ(attr.Descent(), std::lround(double(os2->usWinDescent) / upem * 100.0));
}

TEST(TextAttr, AbsurdSizesGetNoMeasuringFont) {
    // Too large, too far below zero, and not a number: each must leave the font pointer null and
    // the em width 0.
    const double kSizes[] = {1e300, -1e300, std::nan("")};
    for (double size : kSizes) {
        SCOPED_TRACE(size);
        TextAttr attr;
        std::strcpy(attr.Name, "DejaVu Sans");
        attr.Size = size;
        attr.UpdateGdiFont();
        EXPECT_EQ(attr.GdiFont(), nullptr);
        EXPECT_EQ(attr.GetEmWidth(), 0);
    }
}

TEST(TextChar, DefaultsAndReading) {
    TextChar fresh;
    EXPECT_EQ(fresh.OrigIndex, -1);
    EXPECT_TRUE(fresh.isNew);
    EXPECT_EQ(fresh.ProfileScale[0], 1.0);
    EXPECT_EQ(fresh.ProfileScale[1], 1.0);
    EXPECT_EQ(fresh.ProfileScale[2], 1.0);

    struct Case {
        const char* name;
        const char* text;
        uint16_t code;
        int failures;
    };
    // Codes keep their low 16 bits: 65601 is 65536 + 65 and reads as 65. A code that is not a
    // number leaves 0 and counts one failure.
    const Case kCases[] = {
        {"letter", "Char 65\nend TextChar\n", 65, 0},
        {"kept in 16 bits", "Char 65601\nend TextChar\n", 65, 0},
        {"not a number", "Char A\nend TextChar\n", 0, 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        TextChar ch;
        const auto outcome = ReadText(ch, c.text);
        EXPECT_EQ(ch.Char, c.code);
        EXPECT_EQ(outcome.failures, c.failures);
        EXPECT_TRUE(outcome.closed);
    }
}

TEST(TextChar, WriteReadWrite) {
    TextChar ch;
    ch.Char = 233;
    ch.AttrIndex = 2;
    ch.CharPosX = 10.5;
    ch.CharPosY = -20.25;
    ch.CharWidth = 33;
    ch.CharBaseY = 4;
    ch.CharBaseShift = -1.5;
    ch.OrigIndex = 7;
    ch.ProfileOffset[2] = 0.25;
    ch.ProfileScale[0] = 2;
    const std::string text = WriteText(ch);
    // Only the first factor was changed, so the others show their default of 1. These numbers are
    // written in short form, without the fixed decimals of an attribute.
    EXPECT_NE(text.find(" ProfileScale 2 1 1\n"), std::string::npos);
    TextChar copy;
    EXPECT_EQ(ReadText(copy, text).failures, 0);
    EXPECT_EQ(WriteText(copy), text);
}

TEST(TextChar, BlankCodes) {
    // The range runs past 255 to cover codes wider than a byte. Tab (9) is not a blank here.
    for (uint32_t code = 0; code < 300; ++code) {
        SCOPED_TRACE(code);
        EXPECT_EQ(IsTextBlankChar(code), code == 1 || code == 10 || code == 13 || code == 32);
    }
}

}  // namespace
