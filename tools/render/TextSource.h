#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct FontCatalogEntry;

/// The characters of a typed text as the text model holds them: 8-bit codes of Windows
/// code page 1252, a line break as code 13.
struct TextCodes {
    std::string codes;
    /// Characters the text model cannot hold (no code of the code page), left out.
    std::vector<uint32_t> unrepresentable;
};

/// Decodes UTF-8 text into the text model's codes: "\n", "\r\n" and "\r" become line
/// breaks. False with a message for invalid UTF-8 (a bad or overlong sequence, a
/// surrogate, a code point above U+10FFFF) or a control character.
bool DecodeUtf8Text(std::string_view utf8, TextCodes& out, std::string& outError);

/// The Unicode character of a text-model code.
uint32_t UnicodeOfTextCode(uint8_t code);

/// "U+00E9 (é)" lists for messages: each code point, and the character itself when
/// printable.
std::string DescribeCodePoints(const std::vector<uint32_t>& codePoints);

/// Makes a font file usable by name in this process (the application's font list and the
/// effect's alike). Must run before the font list is first read. False with a message
/// when the file is missing or fontconfig cannot read it.
bool AddFontFile(const std::string& path, std::string& outError);

/// The installed font a request names: a file path, a full name, a PostScript name,
/// "Family Style" or a family name (its regular face first), compared without regard to
/// case. Null with a message naming near matches when there is none.
const FontCatalogEntry* FindInstalledFont(const std::string& request, std::string& outError);

/// The code points of the text that the font file has no glyph for (read with FreeType);
/// empty when every character has one or the file cannot be opened.
std::vector<uint32_t> MissingGlyphs(const FontCatalogEntry& font, std::string_view codes);

/// Every usable font, one per line: full name, family, style, PostScript name and file.
std::string ListFonts();
