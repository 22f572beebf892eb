#pragma once

// FreeType as the reference reader: the glyph of a character in font units, its
// contours' on-curve points and its advance, and the Unicode value of a Windows-1252
// byte from the C library's iconv (both independent of the code under test).

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <gtest/gtest.h>

#include "text/Font.h"

#include <iconv.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace fttest {

struct OnPoint {
    long x;
    long y;
};

struct ReferenceGlyph {
    bool ok = false;
    std::vector<std::vector<OnPoint>> contours;  ///< on-curve points of each contour
    long advance = 0;
};

class FreeTypeFace {
public:
    explicit FreeTypeFace(const std::string& path, long faceIndex = 0) {
        if (FT_Init_FreeType(&library) == 0) ok = FT_New_Face(library, path.c_str(), faceIndex, &face) == 0;
    }
    ~FreeTypeFace() {
        if (face != nullptr) FT_Done_Face(face);
        if (library != nullptr) FT_Done_FreeType(library);
    }
    FreeTypeFace(const FreeTypeFace&) = delete;
    FreeTypeFace& operator=(const FreeTypeFace&) = delete;

    bool Ok() const { return ok; }
    FT_Face Face() const { return face; }

    /// The glyph of a Unicode character (glyph 0 when the font lacks it), unscaled.
    ReferenceGlyph Load(uint32_t unicode) const {
        ReferenceGlyph out;
        const FT_UInt index = FT_Get_Char_Index(face, unicode);
        if (FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING) != 0) return out;
        const FT_Outline& outline = face->glyph->outline;
        int first = 0;
        for (int c = 0; c < outline.n_contours; ++c) {
            std::vector<OnPoint> points;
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

private:
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    bool ok = false;
};

/// The Unicode value of a Windows-1252 byte, or 0 for a byte the code page leaves
/// unassigned.
inline uint32_t Cp1252ToUnicode(uint8_t byte) {
    iconv_t cd = iconv_open("UTF-32LE", "CP1252");
    if (cd == iconv_t(-1)) return 0;
    char in[1] = {char(byte)};
    char outBytes[4] = {};
    char* inPtr = in;
    char* outPtr = outBytes;
    size_t inLeft = 1, outLeft = 4;
    const size_t result = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    iconv_close(cd);
    if (result == size_t(-1) || outLeft != 0) return 0;
    return uint32_t(uint8_t(outBytes[0])) | uint32_t(uint8_t(outBytes[1])) << 8 |
           uint32_t(uint8_t(outBytes[2])) << 16 | uint32_t(uint8_t(outBytes[3])) << 24;
}

/// The printable codes of Windows-1252 that it assigns: 32 to 126 and 128 to 255.
inline std::vector<uint16_t> PrintableCp1252Codes() {
    std::vector<uint16_t> codes;
    for (uint32_t c = 32; c < 256; ++c) {
        if (c == 127) continue;
        if (Cp1252ToUnicode(uint8_t(c)) != 0) codes.push_back(uint16_t(c));
    }
    return codes;
}

/// Checks a raw glyph record of ours against FreeType's glyph: the same number of
/// contours, the same on-curve points in order within one font unit (our contours end
/// on their first point again; FreeType's do not repeat it), and the same advance.
inline void ExpectSameGlyph(const tolbrane::GlyphRecord& ours, const ReferenceGlyph& reference) {
    ASSERT_TRUE(reference.ok);
    EXPECT_EQ(ours.advanceWidth, reference.advance);
    ASSERT_EQ(ours.Contours().Count(), int32_t(reference.contours.size()));
    for (int32_t c = 0; c < ours.Contours().Count(); ++c) {
        const tolbrane::GlyphContour& contour = ours.Contours()[c];
        std::vector<OnPoint> on;
        for (const tolbrane::GlyphPoint& p : contour) {
            if (p.onCurve) on.push_back({p.x, p.y});
        }
        if (contour.Count() > 1 && on.size() > 1 && contour.Last().x == contour[0].x &&
            contour.Last().y == contour[0].y && contour.Last().onCurve)
            on.pop_back();
        const std::vector<OnPoint>& expected = reference.contours[size_t(c)];
        ASSERT_EQ(on.size(), expected.size()) << "contour " << c;
        for (size_t i = 0; i < on.size(); ++i) {
            EXPECT_LE(std::labs(on[i].x - expected[i].x), 1) << "contour " << c << " point " << i;
            EXPECT_LE(std::labs(on[i].y - expected[i].y), 1) << "contour " << c << " point " << i;
        }
    }
}

}  // namespace fttest
