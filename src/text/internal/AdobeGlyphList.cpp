/*
 * Turns a PostScript glyph name into the character it stands for, with a rank for choosing among
 * several names of one character. A suffix is cut off first, the rest is looked up in the sorted
 * glyph list, and only a name missing there is tried as a hexadecimal "uni" or "u" form. A name
 * that fits neither leaves the character 0.
 */
#include "text/internal/AdobeGlyphList.h"

#include <algorithm>

namespace text::detail {

// The hexadecimal value of digits 0-9 and A-F alone (the glyph-name rules allow no lower
// case); false for any other character or a value beyond U+10FFFF.
static bool ParseUpperHex(std::string_view digits, uint32_t& outValue) {
    uint32_t value = 0;
    for (char c : digits) {
        uint32_t digit = 0;
        if (c >= '0' && c <= '9')
            digit = uint32_t(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = uint32_t(c - 'A' + 10);
        else
            return false;
        value = value * 16 + digit;
    }
    // No overflow check is needed in the loop, since the callers pass at most six digits.
    if (value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return false;
    outValue = value;
    return true;
}

GlyphNameCharacter CharacterOfGlyphName(std::string_view glyphName) {
    GlyphNameCharacter out;
    std::string_view name = glyphName;
    // Searching from index 1 keeps a leading dot, so ".notdef" stays whole while "uni0041.alt"
    // becomes "uni0041", a variant of U+0041.
    const size_t dot = name.find('.', 1);
    if (dot != std::string_view::npos) {
        name = name.substr(0, dot);
        out.variant = true;
    }
    const AdobeGlyphName* first = kAdobeGlyphList;
    const AdobeGlyphName* last = kAdobeGlyphList + kAdobeGlyphListSize;
    // The binary search relies on the list being in byte order.
    const AdobeGlyphName* found = std::lower_bound(
        first, last, name,
        [](const AdobeGlyphName& entry, std::string_view key) { return std::string_view(entry.name) < key; });
    if (found != last && found->name == name) {
        out.unicode = found->unicode;
        out.rank = 1 + found->place;
        return out;
    }
    uint32_t value = 0;
    if ((name.size() == 7 && name.substr(0, 3) == "uni" && ParseUpperHex(name.substr(3), value)) ||
        (name.size() >= 5 && name.size() <= 7 && name[0] == 'u' && ParseUpperHex(name.substr(1), value)))
        out.unicode = value;
    return out;
}

}  // namespace text::detail
