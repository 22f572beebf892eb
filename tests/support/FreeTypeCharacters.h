#pragma once

// The characters a font maps, as FreeType reads them: the independent list the font tests
// and the font benchmark load their whole-font cases from.

#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdint>
#include <vector>

namespace tolbtest {

/// Every character below U+FFFF that FreeType finds in the font's map, ascending; empty when
/// FreeType cannot open the font.
inline std::vector<uint16_t> FreeTypeMappedCharacters(const char* path) {
    std::vector<uint16_t> codes;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return codes;
    if (FT_New_Face(library, path, 0, &face) == 0) {
        FT_UInt index = 0;
        for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0; c = FT_Get_Next_Char(face, c, &index)) {
            if (c < 0xFFFF) codes.push_back(uint16_t(c));
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return codes;
}

/// Whether FreeType finds a scalable outline for any character the font maps: false for a
/// font of bitmaps only (a colour emoji font), which nothing can extrude, and for a file
/// FreeType cannot open.
inline bool FreeTypeHasOutlineGlyphs(const char* path, int faceIndex) {
    bool outlines = false;
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0) return false;
    if (FT_New_Face(library, path, faceIndex, &face) == 0) {
        if (FT_IS_SCALABLE(face)) {
            FT_UInt index = 0;
            for (FT_ULong c = FT_Get_First_Char(face, &index); index != 0 && !outlines;
                 c = FT_Get_Next_Char(face, c, &index)) {
                outlines = FT_Load_Glyph(face, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP) == 0 &&
                           face->glyph->format == FT_GLYPH_FORMAT_OUTLINE && face->glyph->outline.n_points > 0;
            }
        }
        FT_Done_Face(face);
    }
    FT_Done_FreeType(library);
    return outlines;
}

}  // namespace tolbtest
