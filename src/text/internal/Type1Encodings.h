#pragma once

#include <cstdint>
#include <string_view>

namespace text::detail {

/// The glyph name at a code of Adobe's StandardEncoding (the encoding that seac's base and
/// accent codes refer to), or an empty view for a code it leaves empty or outside 0-255.
std::string_view AdobeStandardGlyphName(int32_t code);

/// The glyph names that show the character of a code of Windows code page 1252, most
/// preferred first, as one space-separated list (for example "uni00A0 nbspace space" for
/// the no-break space): the Adobe Glyph List name, its "uniXXXX" form where fonts use it,
/// and a look-alike that older fonts offer instead. Empty for codes the code page leaves
/// unassigned, control codes and codes outside 0-255.
std::string_view Windows1252GlyphNames(int32_t code);

/// The Adobe Glyph List names of a character above U+00FF that Type 1 fonts name their
/// glyphs by (Latin Extended, Greek, Cyrillic and a few signs), most preferred first, as
/// one space-separated list; the "uniXXXX" form is not listed. Empty for a character the
/// list does not hold.
std::string_view UnicodeGlyphNames(uint32_t unicode);

}  // namespace text::detail
