#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace text::detail {

/// One single-character entry of the Adobe Glyph List.
struct AdobeGlyphName {
    const char* name;
    uint32_t unicode;
    int32_t place;  ///< the entry's place in the list
};

/// The list's single-character entries sorted by name (byte order); generated at build time
/// from the list Debian's python3-fonttools carries.
extern const AdobeGlyphName kAdobeGlyphList[];
extern const size_t kAdobeGlyphListSize;

/// The character a PostScript glyph name stands for, by the rules Adobe publishes with the
/// glyph list: the part before the first "." (not a leading one) is the name, a
/// suffix after it marks a variant of the character; the name is an entry of the list,
/// "uniXXXX" (four upper-case hexadecimal digits) or "uXXXX" to "uXXXXXX" (four to six),
/// never a surrogate nor above U+10FFFF. A name of several characters (a ligature, joined
/// by "_" or "uniXXXXYYYY") stands for none.
struct GlyphNameCharacter {
    uint32_t unicode = 0;  ///< 0: the name stands for no single character
    bool variant = false;  ///< the name has a suffix
    /// Among names of one character, the lower is preferred: a "uni" or "u" name (0)
    /// before the list's names, which follow in the list's order (1 + their place).
    int32_t rank = 0;
};
GlyphNameCharacter CharacterOfGlyphName(std::string_view glyphName);

}  // namespace text::detail
