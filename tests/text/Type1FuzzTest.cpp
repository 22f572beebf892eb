#include "text/Type1FontParser.h"

#include "text/Font.h"

#include "Type1TestFonts.h"
#include "support/TestSupport.h"
#include "support/TestFonts.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <random>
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

// Points of a parsed font stay within what a FontMatrix (at most 100 times) can make of
// the coordinates a charstring may reach.
constexpr long kMaxPointMagnitude = 100L * (1L << 22) + 100000L;

struct Outcome {
    bool ok = false;
    int32_t errorCode = 0;
};

/// Parses bytes and checks that what came out is sane.
Outcome ParseAndCheck(const Bytes& bytes) {
    Font font;
    Type1FontParser parser(font);
    Outcome outcome;
    const auto start = std::chrono::steady_clock::now();
    outcome.ok = parser.ParseData(bytes.data(), uint32_t(bytes.size()));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // A few milliseconds normally; seconds would mean unbounded work.
    EXPECT_LT(seconds, 5.0);
    outcome.errorCode = font.errorCode;
    EXPECT_EQ(outcome.ok, font.errorCode == 0);
    if (!outcome.ok) {
        EXPECT_NE(font.errorMessage, nullptr);
        return outcome;
    }
    EXPECT_LE(font.glyphs.Count(), 256);
    for (const GlyphRecord& record : font.glyphs) {
        EXPECT_GE(record.code, 0);
        EXPECT_LE(record.code, 255);
        for (const GlyphContour& contour : record.Contours()) {
            for (const GlyphPoint& p : contour) {
                if (std::labs(p.x) > kMaxPointMagnitude || std::labs(p.y) > kMaxPointMagnitude) {
                    ADD_FAILURE() << "point out of range in glyph " << record.GlyphName();
                    return outcome;
                }
            }
        }
    }
    return outcome;
}

/// A small font that exercises subroutines, hint replacement, flex, seac and div.
t1test::FontSpec RichSpec() {
    t1test::FontSpec spec;
    spec.subrs.push_back(Cs("0 20 hstem 10 30 vstem return"));
    spec.subrs.push_back(Cs("100 0 rlineto 5 callsubr return"));
    spec.subrs.push_back(Cs("0 100 rlineto return"));
    spec.glyphs = {
        {"A", Cs("20 600 hsbw 4 1 3 callothersubr pop callsubr 0 0 rmoveto 300 700 rlineto 300 -700 rlineto "
                 "closepath 100 100 rmoveto 5 callsubr closepath endchar")},
        {"grave", Cs("50 300 hsbw 0 600 rmoveto 100 0 rlineto -60 100 rlineto closepath endchar")},
        {"Agrave", Cs("20 600 hsbw 50 100 200 65 193 seac")},
        {"B",
         Cs("0 1000 hsbw 100 100 rmoveto 1 callsubr 150 0 rmoveto 2 callsubr -100 20 rmoveto 2 callsubr "
            "50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr 50 0 rmoveto 2 callsubr "
            "50 -20 rmoveto 2 callsubr 50 400 100 0 callsubr 0 300 rlineto closepath endchar")},
        {"C", Cs("30 40 1400 0 sbw 0 0 rmoveto 10 0 20 10 0 30 rrcurveto 40 10 10 10 vhcurveto "
                 "5 5 5 5 hvcurveto 3000 7 div 0 rlineto closepath endchar")},
    };
    return spec;
}

/// Where the charstring of the last glyph ends in the eexec part (cipher byte index).
size_t LastGlyphEnd(const t1test::FontSpec& spec) {
    const Bytes plain = t1test::PrivatePlain(spec);
    const std::string text(plain.begin(), plain.end());
    return text.rfind(" ND\nend\nend");
}

void FlipBits(Bytes& bytes, std::mt19937& random) {
    const int flips = 1 + int(random() % 8);
    for (int i = 0; i < flips; ++i) {
        const size_t at = random() % bytes.size();
        bytes[at] ^= uint8_t(1u << (random() % 8));
    }
}

}  // namespace

// Every prefix that stops before the last glyph's data is an error, in both file forms.
TEST(Type1Fuzz, EveryTruncatedPrefixIsAnError) {
    const t1test::FontSpec spec = RichSpec();
    const t1test::Parts parts = t1test::Build(spec);
    ASSERT_TRUE(ParseAndCheck(t1test::ToPfb(parts)).ok);
    const size_t glyphEnd = LastGlyphEnd(spec);
    ASSERT_NE(glyphEnd, std::string::npos);

    const Bytes pfb = t1test::ToPfb(parts);
    // The binary segment ends after both headers, the clear text and the cipher.
    const size_t pfbGlyphEnd = 6 + parts.clear.size() + 6 + glyphEnd;
    for (size_t length = 0; length < pfbGlyphEnd; ++length) {
        SCOPED_TRACE("PFB prefix " + std::to_string(length));
        EXPECT_EQ(ParseAndCheck(Bytes(pfb.begin(), pfb.begin() + long(length))).errorCode, 1);
    }
    // Hexadecimal: two digits a byte, a line end after every 32 bytes.
    const Bytes pfa = t1test::ToPfa(parts, true);
    const size_t pfaGlyphEnd = parts.clear.size() + 2 * glyphEnd + glyphEnd / 32;
    for (size_t length = 0; length < pfaGlyphEnd; ++length) {
        SCOPED_TRACE("PFA prefix " + std::to_string(length));
        EXPECT_EQ(ParseAndCheck(Bytes(pfa.begin(), pfa.begin() + long(length))).errorCode, 1);
    }
    // The rest (the end of the private part and the trailer) may be cut without harm.
    for (size_t length = pfaGlyphEnd; length <= pfa.size(); ++length)
        ParseAndCheck(Bytes(pfa.begin(), pfa.begin() + long(length)));
}

// Flipped bits anywhere give an error or a sane font, in bounded time (fixed seed).
TEST(Type1Fuzz, FlippedBitsNeverCrash) {
    std::mt19937 random(20261213u);
    const t1test::Parts parts = t1test::Build(RichSpec());
    const Bytes seeds[] = {t1test::ToPfb(parts), t1test::ToPfa(parts, false), t1test::ToBinaryPfa(parts)};
    int failures = 0;
    for (const Bytes& seed : seeds) {
        for (int round = 0; round < 700; ++round) {
            Bytes bytes = seed;
            FlipBits(bytes, random);
            failures += ParseAndCheck(bytes).ok ? 0 : 1;
        }
    }
    // Both outcomes occur: the flips reach the structure and the charstrings alike.
    EXPECT_GT(failures, 0);
    EXPECT_LT(failures, 3 * 700);
}

// The same on a real font, converted to PFB, cut at spread-out points and bit-flipped.
TEST(Type1Fuzz, RealFontCutsAndFlips) {
    TOLB_REQUIRE_FONT(tolbtest::fonts::kStandardSymbolsT1);
    const std::string file = tolbtest::ReadWholeFile(tolbtest::fonts::kStandardSymbolsT1);
    ASSERT_FALSE(file.empty()) << "fonts-urw-base35 is installed by build.sh";
    t1test::Parts parts;
    ASSERT_TRUE(t1test::SplitBinaryFont(file, parts));
    const Bytes pfb = t1test::ToPfb(parts);
    ASSERT_TRUE(ParseAndCheck(pfb).ok);
    // Any cut inside the binary segment leaves the segment short of its length.
    const size_t binaryEnd = 6 + parts.clear.size() + 6 + parts.cipher.size();
    for (size_t length = 0; length < binaryEnd; length += 97) {
        SCOPED_TRACE("prefix " + std::to_string(length));
        EXPECT_EQ(ParseAndCheck(Bytes(pfb.begin(), pfb.begin() + long(length))).errorCode, 1);
    }
    std::mt19937 random(7u);
    for (int round = 0; round < 400; ++round) {
        Bytes bytes = pfb;
        FlipBits(bytes, random);
        ParseAndCheck(bytes);
    }
}
