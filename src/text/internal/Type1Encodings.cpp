/*
 * Maps character codes to glyph names through a fixed table for Adobe StandardEncoding. The table
 * starts at code 32, so its order is the mapping: adding or removing an entry shifts the name of
 * every later code.
 */
#include "text/internal/Type1Encodings.h"

namespace text::detail {

// Adobe StandardEncoding, codes 32 to 255 (Adobe Type 1 Font Format, appendix 2 / the
// PostScript Language Reference, appendix E); empty strings are unencoded codes.
static constexpr const char* kAdobeStandard[224] = {
    "space", "exclam", "quotedbl", "numbersign", "dollar", "percent", "ampersand", "quoteright", "parenleft",
    "parenright", "asterisk", "plus", "comma", "hyphen", "period", "slash", "zero", "one", "two", "three",
    "four", "five", "six", "seven", "eight", "nine", "colon", "semicolon", "less", "equal", "greater",
    "question", "at", "A", "B", "C", "D", "E", "F", "G", "H", "I", "J", "K", "L", "M", "N", "O", "P", "Q",
    "R", "S", "T", "U", "V", "W", "X", "Y", "Z", "bracketleft", "backslash", "bracketright", "asciicircum",
    "underscore", "quoteleft", "a", "b", "c", "d", "e", "f", "g", "h", "i", "j", "k", "l", "m", "n", "o", "p",
    "q", "r", "s", "t", "u", "v", "w", "x", "y", "z", "braceleft", "bar", "braceright", "asciitilde", "",
    // 128-159
    "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "", "", "",
    // 160-191
    "", "exclamdown", "cent", "sterling", "fraction", "yen", "florin", "section", "currency", "quotesingle",
    "quotedblleft", "guillemotleft", "guilsinglleft", "guilsinglright", "fi", "fl", "", "endash", "dagger",
    "daggerdbl", "periodcentered", "", "paragraph", "bullet", "quotesinglbase", "quotedblbase",
    "quotedblright", "guillemotright", "ellipsis", "perthousand", "", "questiondown",
    // 192-223
    "", "grave", "acute", "circumflex", "tilde", "macron", "breve", "dotaccent", "dieresis", "", "ring",
    "cedilla", "", "hungarumlaut", "ogonek", "caron", "emdash", "", "", "", "", "", "", "", "", "", "", "",
    "", "", "", "",
    // 224-255
    "", "AE", "", "ordfeminine", "", "", "", "", "Lslash", "Oslash", "OE", "ordmasculine", "", "", "", "", "",
    "ae", "", "", "", "dotlessi", "", "", "lslash", "oslash", "oe", "germandbls", "", "", "", ""};

// The view refers to a string literal, so it stays valid for the whole run and needs no copy.
// Names follow Adobe's encoding rather than ASCII in places: code 39 is "quoteright", while
// "quotesingle" sits at 169.
std::string_view AdobeStandardGlyphName(int32_t code) {
    // Codes may come straight from font data, so negative and too large ones are accepted here and
    // give an empty view, as unencoded codes do.
    if (code < 32 || code > 255) return {};
    // Code 65 reads entry 33, "A". Unencoded codes need an explicit "" in the table, since an
    // omitted entry would be a null pointer, from which no view may be built.
    return kAdobeStandard[code - 32];
}

}  // namespace text::detail
