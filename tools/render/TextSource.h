#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontCatalogEntry;

/// The characters of a typed text as the text model holds them (`TextCodeOfUnicode`):
/// code page 1252 up to 255, the character itself above; a line break as code 13.
struct TextCodes {
    std::u16string codes;
    /// Characters the text model cannot hold (beyond U+FFFF, C1 controls), left out.
    std::vector<uint32_t> unrepresentable;
    /// The first character of a script the text model cannot lay out (`UnlaidScriptOf`);
    /// 0 when there is none.
    uint32_t firstUnlaid = 0;
};

/// Decodes UTF-8 text into the text model's codes: "\n", "\r\n" and "\r" become line
/// breaks. False with a message for invalid UTF-8 (a bad or overlong sequence, a
/// surrogate, a code point above U+10FFFF) or a control character.
bool DecodeUtf8Text(std::string_view utf8, TextCodes& out, std::string& outError);

/// "U+00E9 (é)" lists for messages: each code point, and the character itself when
/// printable.
std::string DescribeCodePoints(const std::vector<uint32_t>& codePoints);

/// Why the text cannot be rendered as the text model holds it: the first character of a
/// script it cannot lay out, with the script and what the script needs, or the characters
/// it cannot hold (above U+FFFF, C1 controls); empty when there is none.
std::string DescribeUnrenderableText(const TextCodes& text);

/// Text as XML character data, for a fontconfig configuration file.
std::string XmlEscaped(std::string_view text);

/// The lines of a fontconfig configuration that make a font file named by its path the
/// face its names lead to, so that the file itself is read: its folder is scanned, every
/// other face with one of its full or PostScript names is left out (an installed copy, the
/// same face installed as OpenType), and the file is taken even where the system's
/// configuration leaves it out (as Debian's does for TeX's Type 1 editions of faces it
/// installs as OpenType). Only the folder's line when the file holds no usable face.
std::string FontFileConfig(const std::string& path);

/// The installed font a request names: a file path, a full name, a PostScript name,
/// "Family Style" or any family name fontconfig gives a face (its regular face, as
/// fontconfig matches it), compared without regard to case. Null with a message naming
/// near matches when there is none.
const FontCatalogEntry* FindInstalledFont(const std::string& request, std::string& outError);

/// The code points of the text that the font has no glyph for: those its file does not
/// map (read with FreeType) and those the text model's own reading of it leaves without
/// an outline or advance; empty when every character has one.
std::vector<uint32_t> MissingGlyphs(const FontCatalogEntry& font, std::u16string_view codes);

/// Every usable font, one per line: full name, family, style, PostScript name and file.
std::string ListFonts();
