#pragma once

#include <cstdint>

namespace text::detail {

/// The Unicode character of a code of the 8-bit text (Windows code page 1252). Codes
/// below 128 and from 160 to 255 are Unicode already; the five codes that page leaves
/// unassigned (129, 141, 143, 144, 157) and codes above 255 are returned unchanged.
uint32_t Windows1252ToUnicode(uint32_t code);

/// The code page 1252 code (128 to 159) of one of the characters that page puts there,
/// or -1.
int32_t UnicodeToWindows1252(uint32_t unicode);

/// The Mac OS Roman code of a Unicode character, or -1 when that character set lacks it.
int32_t UnicodeToMacRoman(uint32_t unicode);

}  // namespace text::detail
