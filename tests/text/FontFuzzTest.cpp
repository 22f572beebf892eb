// Damaged copies of each kind of font: every cut and every flipped byte must give an
// error or a sane result, never a crash (the tests run under ASan and UBSan), and no
// load may take long. Seeds are fixed, so every run tries the same copies.

#include "text/Font.h"
#include "text/TrueTypeFontParser.h"

#include "SfntBuilder.h"

#include "support/TestSupport.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <string>

using tolbrane::Font;
using tolbrane::TrueTypeFontParser;
using namespace sfnttest;

namespace {

// Far above what any of these fonts needs even under the sanitizers; a hang or a
// runaway composite or subroutine chain would pass it.
constexpr double kMaxSecondsPerLoad = 2.0;

struct LoadOutcome {
    int32_t errorCode = 0;
    double seconds = 0;
};

LoadOutcome Load(const std::string& bytes, int32_t kind, const char* name = "Test Font") {
    const double start = tolbtest::ThreadSeconds();
    Font font;
    font.fileKind = kind;
    std::snprintf(font.name, sizeof font.name, "%s", name);
    {
        TrueTypeFontParser parser(font);
        (void)parser.ParseData(reinterpret_cast<const uint8_t*>(bytes.data()), uint32_t(bytes.size()));
    }
    LoadOutcome outcome;
    outcome.errorCode = font.errorCode;
    // Whatever a damaged font delivered must also survive the outline conversion.
    font.ConvertGlyphs();
    outcome.seconds = tolbtest::ThreadSeconds() - start;
    return outcome;
}

/// The end of the last table the directory lists: every shorter copy lacks data. A
/// collection's tables end with the file (its faces are built back to back).
size_t TablesEnd(const std::string& bytes) {
    if (bytes.compare(0, 4, "ttcf") == 0) return bytes.size() - 3;
    const auto u32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    const uint32_t tables = (uint32_t(uint8_t(bytes[4])) << 8) | uint8_t(bytes[5]);
    size_t end = 12 + 16 * size_t(tables);
    for (uint32_t i = 0; i < tables; ++i)
        end = std::max<size_t>(end, size_t(u32(12 + 16 * i + 8)) + u32(12 + 16 * i + 12));
    return end;
}

std::string SyntheticTrueType() {
    TestFont f;
    f.glyphs = {"", SimpleGlyph({{{0, 0, true}, {500, 0, false}, {500, 500, true}, {0, 500, false}}}),
                SimpleGlyph({{{0, 0, true}, {300, 0, true}, {150, 400, true}},
                             {{10, 10, false}, {20, 10, false}, {15, 20, true}}}),
                CompositeGlyph({{1, 100, 0, 0x2000}, {2, 0, 50}})};
    f.metrics = {{500, 0}, {600, 10}, {700, 20}, {800, 30}};
    f.cmap = {{1, 0, CmapFormat0({{65, 1}, {66, 2}, {67, 3}})},
              {3, 1, CmapFormat4({{0x41, 1}, {0x42, 2}, {0x43, 3}})}};
    return BuildTrueTypeFont(f);
}

std::string SyntheticCff() {
    const std::string body = Cs(10) + Cs(20) + Op(1) + Cs(1) + Cs(2) + Op(19) + std::string("\xC0", 1) +
                             Cs(0) + Cs(0) + Op(21) + Cs(-107) + Op(10) + Cs(-106) + Op(29) + Cs(10) +
                             Cs(10) + Cs(10) + Cs(5) + Cs(10) + Cs(10) + Cs(10) + Cs(-15) + Cs(10) + Esc(36) +
                             Op(14);
    CffSpec spec(
        {Op(14), body}, {Cs(5) + Cs(5) + Op(5) + Op(11), Cs(1) + Cs(2) + Cs(3) + Cs(4) + Op(31) + Op(11)},
        {Cs(100) + Cs(0) + Op(5) + Op(11)},
        DictReal("0.001") + DictInt(0) + DictInt(0) + DictReal("0.001") + DictInt(0) + DictInt(0) + Esc(7));
    return BuildCffFont(BuildCff(spec), 2);
}

std::string SyntheticCid() {
    CffSpec spec;
    const std::string callLocal = Cs(0) + Cs(0) + Op(21) + Cs(-107) + Op(10) + Op(14);
    spec.charStrings = {Op(14), callLocal, callLocal};
    spec.fdLocalSubrs = {{Cs(100) + Cs(0) + Op(5) + Op(11)}, {Cs(0) + Cs(100) + Op(5) + Op(11)}};
    std::string fdSelect;
    PutU8(fdSelect, 3);
    PutU16(fdSelect, 2);
    PutU16(fdSelect, 0);
    PutU8(fdSelect, 0);
    PutU16(fdSelect, 2);
    PutU8(fdSelect, 1);
    PutU16(fdSelect, 3);
    spec.fdSelect = fdSelect;
    return BuildCffFont(BuildCff(spec), 3);
}

struct FontKind {
    const char* name;
    std::string bytes;
    int32_t kind;
};

std::string SyntheticCollection() {
    TestFont other;
    other.glyphs = {"", SimpleGlyph({{{0, 0, true}, {300, 0, true}, {150, 400, true}}})};
    other.metrics = {{500, 0}, {600, 10}};
    other.cmap = {{3, 1, CmapFormat4({{0x41, 1}})}};
    other.fullName = "Other";
    return BuildCollection({BuildTrueTypeFont(other), SyntheticTrueType()});
}

std::vector<FontKind> SyntheticFonts() {
    return {{"TrueType with a composite", SyntheticTrueType(), Font::kTrueType},
            {"TrueType collection", SyntheticCollection(), Font::kTrueType},
            {"CFF with subroutines", SyntheticCff(), Font::kOpenType},
            {"CID-keyed CFF", SyntheticCid(), Font::kOpenType}};
}

// The installed ones of the real fonts.
std::vector<FontKind> RealFonts() {
    std::vector<FontKind> fonts;
    if (!tolbtest::fonts::Missing(tolbtest::fonts::kDejaVuSans))
        fonts.push_back({"DejaVu Sans", tolbtest::ReadWholeFile(tolbtest::fonts::kDejaVuSans), Font::kTrueType});
    if (!tolbtest::fonts::Missing(tolbtest::fonts::kNimbusSansOtf))
        fonts.push_back({"Nimbus Sans", tolbtest::ReadWholeFile(tolbtest::fonts::kNimbusSansOtf), Font::kOpenType});
    return fonts;
}

}  // namespace

TEST(FontFuzz, TheFontsThemselvesLoad) {
    for (const FontKind& f : SyntheticFonts()) {
        SCOPED_TRACE(f.name);
        EXPECT_EQ(Load(f.bytes, f.kind).errorCode, 0);
    }
    for (const FontKind& f : RealFonts()) {
        SCOPED_TRACE(f.name);
        ASSERT_FALSE(f.bytes.empty());
        EXPECT_EQ(Load(f.bytes, f.kind).errorCode, 0);
    }
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    TOLB_REQUIRE_FONT(tolbtest::fonts::kNimbusSansOtf);
}

TEST(FontFuzz, EveryCutOfASmallFontIsAnError) {
    for (const FontKind& f : SyntheticFonts()) {
        SCOPED_TRACE(f.name);
        const size_t end = TablesEnd(f.bytes);
        for (size_t n = 0; n < end; ++n) {
            const LoadOutcome outcome = Load(f.bytes.substr(0, n), f.kind);
            ASSERT_EQ(outcome.errorCode, 1) << "cut at " << n;
        }
    }
}

TEST(FontFuzz, CutsOfRealFontsAreErrors) {
    for (const FontKind& f : RealFonts()) {
        SCOPED_TRACE(f.name);
        const size_t end = TablesEnd(f.bytes);
        for (size_t k = 0; k < 48; ++k) {
            const size_t n = end * k / 48 + k;  // spread over the file, never aligned alike
            if (n >= end) continue;
            const LoadOutcome outcome = Load(f.bytes.substr(0, n), f.kind);
            EXPECT_EQ(outcome.errorCode, 1) << "cut at " << n;
            EXPECT_LT(outcome.seconds, kMaxSecondsPerLoad);
        }
    }
}

TEST(FontFuzz, EveryChangedByteOfASmallFontIsSurvived) {
    for (const FontKind& f : SyntheticFonts()) {
        SCOPED_TRACE(f.name);
        for (size_t at = 0; at < f.bytes.size(); ++at) {
            for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(uint8_t(f.bytes[at]) ^ 0x55),
                                  uint8_t(uint8_t(f.bytes[at]) + 1)}) {
                std::string copy = f.bytes;
                copy[at] = char(value);
                const LoadOutcome outcome = Load(copy, f.kind);
                ASSERT_TRUE(outcome.errorCode == 0 || outcome.errorCode == 1);
                ASSERT_LT(outcome.seconds, kMaxSecondsPerLoad) << "byte " << at;
            }
        }
    }
}

TEST(FontFuzz, FlippedBitsInRealFontsAreSurvived) {
    std::mt19937 random(20261213);
    for (const FontKind& f : RealFonts()) {
        SCOPED_TRACE(f.name);
        const size_t end = TablesEnd(f.bytes);
        for (int round = 0; round < 150; ++round) {
            std::string copy = f.bytes;
            const int flips = 1 + int(random() % 8);
            for (int i = 0; i < flips; ++i) {
                // Half the flips land in the first 16 KB, where the directory and the
                // small tables usually are; the rest anywhere in the tables.
                const size_t span = (random() % 2 == 0) ? std::min<size_t>(end, 16384) : end;
                copy[random() % span] ^= char(1u << (random() % 8));
            }
            const LoadOutcome outcome = Load(copy, f.kind);
            ASSERT_TRUE(outcome.errorCode == 0 || outcome.errorCode == 1);
            ASSERT_LT(outcome.seconds, kMaxSecondsPerLoad) << "round " << round;
        }
    }
}

namespace {

// Where the directory puts a table: offset and length, or {0, 0} when it has none.
std::pair<size_t, size_t> TableSpan(const std::string& bytes, const char* tag) {
    const auto u32 = [&](size_t at) {
        return (uint32_t(uint8_t(bytes[at])) << 24) | (uint32_t(uint8_t(bytes[at + 1])) << 16) |
               (uint32_t(uint8_t(bytes[at + 2])) << 8) | uint8_t(bytes[at + 3]);
    };
    const uint32_t tables = (uint32_t(uint8_t(bytes[4])) << 8) | uint8_t(bytes[5]);
    for (uint32_t i = 0; i < tables; ++i) {
        const size_t entry = 12 + 16 * size_t(i);
        if (bytes.compare(entry, 4, tag) == 0) return {u32(entry + 8), u32(entry + 12)};
    }
    return {0, 0};
}

}  // namespace

// Random bytes over part of the glyph data, its index or the character map of a real font,
// loaded from a file as the application loads fonts: the load reports an error or keeps
// what it can read (always, when only glyph data is hit), and every outline can be asked for.
TEST(FontFuzz, RandomBytesInGlyphTablesOfARealFontAreSurvived) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kDejaVuSans);
    const std::string original = tolbtest::ReadWholeFile(tolbtest::fonts::kDejaVuSans);
    ASSERT_FALSE(original.empty());
    tolbtest::TempDir dir;
    std::mt19937 random(20261214);
    for (const char* tag : {"glyf", "loca", "cmap"}) {
        const auto [offset, length] = TableSpan(original, tag);
        ASSERT_GT(length, 16u) << tag;
        for (int round = 0; round < 12; ++round) {
            SCOPED_TRACE(std::string(tag) + " round " + std::to_string(round));
            std::string copy = original;
            // A run of random bytes somewhere in the table, from a few bytes to a quarter of it.
            const size_t runLength = 4 + random() % std::max<size_t>(1, length / 4);
            const size_t start = offset + random() % (length - std::min(length - 1, runLength));
            for (size_t i = start; i < std::min(start + runLength, offset + length); ++i) copy[i] = char(random());
            const std::string file = dir.File("damaged.ttf");
            ASSERT_TRUE(tolbtest::WriteWholeFile(file, copy));
            const double begin = tolbtest::ThreadSeconds();
            Font font(false, Font::kTrueType, "Damaged", file.c_str(), nullptr);
            EXPECT_TRUE(font.errorCode == 0 || font.errorCode == 1);
            // Damaged glyph data costs the glyphs it hits, not the font.
            if (std::string(tag) == "glyf") {
                EXPECT_EQ(font.errorCode, 0) << font.errorMessage;
            }
            for (uint16_t code = 0; code < 256; ++code) (void)font.GlyphOutline(code);
            EXPECT_LT(tolbtest::ThreadSeconds() - begin, kMaxSecondsPerLoad);
        }
    }
}
