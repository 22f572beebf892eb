// A Type 1 font names its glyphs; a character finds its glyph by the rules Adobe publishes
// with its glyph list (the list's names, "uniXXXX", "uXXXX" to "uXXXXXX", suffixes
// after a dot marking variants). FreeType reads the same names by the same rules, so
// every character its character map gives a glyph is the same glyph here.

#include "text/Font.h"
#include "text/TextChar.h"

#include "Type1TestFonts.h"
#include "support/TestFonts.h"
#include "support/TestSupport.h"
#include "text/FreeTypeReference.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

/// Every installed Type 1 file fontconfig lists, and TeX's Latin Modern Type 1 files.
std::vector<std::string> Type1Files() {
    std::vector<std::string> files;
    FILE* list = ::popen("fc-list ':fontformat=Type 1' file", "r");
    if (list != nullptr) {
        char line[1024];
        while (std::fgets(line, sizeof line, list) != nullptr) {
            std::string file = line;
            file = file.substr(0, file.find(':'));
            if (!file.empty()) files.push_back(file);
        }
        ::pclose(list);
    }
    if (!tolbtest::fonts::Missing(tolbtest::fonts::kLmRoman10Pfb)) {
        const std::filesystem::path folder =
            std::filesystem::path(tolbtest::fonts::kLmRoman10Pfb).parent_path();
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".pfb") files.push_back(entry.path().string());
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace

// The name rules one by one, in a font whose glyphs tell themselves apart by their
// advances: which glyph each character takes, or none.
TEST(Type1GlyphNames, NameRulesTable) {
    struct Glyph {
        const char* name;
        int advance;
    };
    const Glyph kGlyphs[] = {
        {"uni0416", 410},       // "uni" and four upper-case digits
        {"u1E9E", 420},         // "u" and four to six digits
        {"uni00e9", 425},       // lower-case digits name nothing
        {"f_i", 426},           // ligatures name no single character
        {"uni00660069", 427},   //
        {"A.swash", 430},       // a variant, without a plain glyph
        {"B", 440},             // a plain glyph before its variant
        {"B.alt", 441},         //
        {"Tcommaaccent", 450},  // two names the list gives one character: the list's order
        {"Tcedilla", 451},      //
        {"Gcedilla", 460},      // a "uni" name before a name of the list
        {"uni0122", 461},       //
        {"afii10017", 470},     // Cyrillic by the list's numbers
        {"partialdiff", 480},   //
        {"Omega", 490},         // the Ohm sign, lent to the Greek capital
    };
    struct Case {
        uint32_t character;
        int advance;  // 0: no glyph
    };
    const Case kCases[] = {
        {0x0416, 410}, {0x1E9E, 420}, {0x00E9, 0},   {'f', 0},      {'A', 430},
        {'B', 440},    {0x0162, 451}, {0x021A, 450}, {0x0122, 461}, {0x0410, 470},
        {0x2202, 480}, {0x2126, 490}, {0x03A9, 490},
    };
    t1test::FontSpec spec;
    for (const Glyph& g : kGlyphs)
        spec.glyphs.push_back(
            {g.name, t1test::Cs("0 " + std::to_string(g.advance) +
                                " hsbw 0 0 rmoveto 100 hlineto 100 vlineto closepath endchar")});
    const t1test::Bytes pfb = t1test::ToPfb(t1test::Build(spec));
    tolbtest::TempDir dir;
    const std::string path = dir.File("names.pfb");
    ASSERT_TRUE(tolbtest::WriteWholeFile(path, std::string(pfb.begin(), pfb.end())));
    tolbrane::CodeList codes;
    for (const Case& c : kCases) codes.Append(TextCodeOfUnicode(c.character));
    std::sort(codes.begin(), codes.end());
    tolbrane::Font font(true, tolbrane::Font::kType1, "names", path.c_str(), &codes);
    ASSERT_EQ(font.errorCode, 0);
    for (const Case& c : kCases) {
        char trace[16];
        std::snprintf(trace, sizeof trace, "U+%04X", unsigned(c.character));
        SCOPED_TRACE(trace);
        const tolbrane::GlyphRecord* record = nullptr;
        for (const tolbrane::GlyphRecord& r : font.glyphs)
            if (uint32_t(r.code) == TextCodeOfUnicode(c.character)) record = &r;
        if (c.advance == 0) {
            EXPECT_EQ(record, nullptr);
            continue;
        }
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->advanceWidth, c.advance);
    }
}

// The Adobe Glyph List gives both "Xcedilla" and "Xcommaaccent" to these characters, and
// fonts that carry both draw a cedilla under the first and a comma under the second;
// FreeType takes either, here the glyph of the character's own name ("... WITH CEDILLA").
// Every other character is FreeType's glyph, in every installed Type 1 font that names
// its glyphs for text (symbol and dingbat fonts lay out their own codes). CI reads every
// third file; TOLB_FONT_SWEEP=all reads every one.
TEST(Type1GlyphNames, EveryCharacterIsFreeTypesGlyph) {
    const char* sweep = std::getenv("TOLB_FONT_SWEEP");
    const bool all = sweep != nullptr && std::string(sweep) == "all";
    const std::vector<std::string> files = Type1Files();
    if (files.empty()) GTEST_SKIP() << "no Type 1 font is installed";
    const uint32_t kCedillaLetters[] = {0x0122, 0x0123, 0x0136, 0x0137, 0x013B, 0x013C,
                                        0x0145, 0x0146, 0x0156, 0x0157, 0x0162, 0x0163};
    int compared = 0;
    for (size_t f = 0; f < files.size(); ++f) {
        if (!all && f % 3 != 0) continue;
        const std::string& file = files[f];
        SCOPED_TRACE(file);
        fttest::FreeTypeFace reference(file);
        ASSERT_TRUE(reference.Ok());
        if (FT_Select_Charmap(reference.Face(), FT_ENCODING_UNICODE) != 0 ||
            FT_Get_Char_Index(reference.Face(), 'A') == 0)
            continue;
        // The characters FreeType's map gives a glyph that the text model holds.
        tolbrane::CodeList codes;
        std::vector<uint32_t> characters;
        FT_UInt glyph = 0;
        for (FT_ULong c = FT_Get_First_Char(reference.Face(), &glyph); glyph != 0;
             c = FT_Get_Next_Char(reference.Face(), c, &glyph)) {
            const uint16_t code = TextCodeOfUnicode(uint32_t(c));
            if (c <= 0x20 || code == 0 || UnicodeOfTextCode(code) != c) continue;
            codes.Append(code);
            characters.push_back(uint32_t(c));
        }
        tolbrane::Font model(true, tolbrane::Font::kType1, "sweep", file.c_str(), &codes);
        ASSERT_EQ(model.errorCode, 0);
        for (uint32_t c : characters) {
            char trace[16];
            std::snprintf(trace, sizeof trace, "U+%04X", unsigned(c));
            SCOPED_TRACE(trace);
            const tolbrane::GlyphRecord* ours = nullptr;
            for (const tolbrane::GlyphRecord& r : model.glyphs)
                if (uint32_t(r.code) == TextCodeOfUnicode(c)) ours = &r;
            ASSERT_NE(ours, nullptr);
            char name[128] = "";
            FT_Get_Glyph_Name(reference.Face(), FT_Get_Char_Index(reference.Face(), c), name, sizeof name);
            if (std::find(std::begin(kCedillaLetters), std::end(kCedillaLetters), c) !=
                    std::end(kCedillaLetters) &&
                std::string(ours->GlyphName()) != name) {
                EXPECT_NE(ours->GlyphName().find("cedilla"), std::string_view::npos);
                continue;
            }
            EXPECT_EQ(ours->GlyphName(), name);
            fttest::ExpectSameGlyph(*ours, reference.Load(c));
            ++compared;
        }
    }
    EXPECT_GT(compared, 1000);
}
