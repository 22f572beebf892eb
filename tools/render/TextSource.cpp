#include "TextSource.h"

#include "TextScripts.h"

#include "text/CanonicalComposition.h"
#include "text/Font.h"
#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "platform/FontCatalog.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

std::string Lower(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool SameFile(const std::string& a, const std::string& b) {
    std::error_code error;
    return std::filesystem::equivalent(a, b, error) && !error;
}

constexpr size_t kTabColumns = 8;

bool LooksLikePath(const std::string& request) {
    return request.find('/') != std::string::npos || std::filesystem::is_regular_file(request);
}

}  // namespace

// A letter and the marks typed after it so far: where the letter stands in the codes and
// what it composes into with them (0 once one of them does not compose).
struct MarkRun {
    size_t at = 0;
    uint32_t composed = 0;
    size_t marks = 0;
};

// A letter whose marks all compose with it is set as the precomposed letter: the text
// model sets each mark alone where the font draws it over a small letter, so two marks
// typed apart fell on each other ("A" U+0302 U+0301 is U+1EA4). A run that does not
// compose whole stays as typed ("a" U+0303 U+0301), the marks stacked over the letter when
// its letters are built; a precomposed "a" with a tilde would have the acute drawn over
// its own tilde.
static void EndMarkRun(TextCodes& out, MarkRun& run, size_t& column) {
    const uint16_t code = run.marks > 0 && run.composed != 0 ? TextCodeOfUnicode(run.composed) : 0;
    if (code != 0) {
        out.codes.resize(run.at);
        out.codes += char16_t(code);
        column -= run.marks;
    }
    run = MarkRun{};
}

bool DecodeUtf8Text(std::string_view utf8, TextCodes& out, std::string& outError) {
    out = TextCodes{};
    // The last letter set and its marks; none (composed 0) after a break.
    MarkRun run;
    // Characters since the last break, for a tab to reach its stop.
    size_t column = 0;
    size_t i = 0;
    while (i < utf8.size()) {
        const auto lead = static_cast<unsigned char>(utf8[i]);
        uint32_t code = 0;
        size_t length = 0;
        uint32_t least = 0;
        if (lead < 0x80) {
            code = lead;
            length = 1;
        } else if ((lead & 0xE0) == 0xC0) {
            code = lead & 0x1F;
            length = 2;
            least = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            code = lead & 0x0F;
            length = 3;
            least = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            code = lead & 0x07;
            length = 4;
            least = 0x10000;
        } else {
            outError = "the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")";
            return false;
        }
        if (i + length > utf8.size()) {
            outError = "the text is not valid UTF-8 (it ends inside a character)";
            return false;
        }
        for (size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(utf8[i + k]);
            if ((next & 0xC0) != 0x80) {
                outError = "the text is not valid UTF-8 (byte " + std::to_string(i + k + 1) + ")";
                return false;
            }
            code = (code << 6) | (next & 0x3F);
        }
        if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) {
            outError = "the text is not valid UTF-8 (byte " + std::to_string(i + 1) + ")";
            return false;
        }
        i += length;
        const bool composingMark = IsComposingMark(code);
        if (!composingMark) EndMarkRun(out, run, column);
        // The line and paragraph separators break the line as a line break does.
        if (code == '\r' || code == '\n' || code == 0x2028 || code == 0x2029) {
            // "\r\n" is one break.
            if (code == '\r' && i < utf8.size() && utf8[i] == '\n') ++i;
            out.codes += char16_t(13);
            column = 0;
            continue;
        }
        // The text model has no tab stops: a tab is laid out as the spaces that reach the
        // next stop of every eight characters, as a text file's reader shows it.
        if (code == '\t') {
            do {
                out.codes += u' ';
            } while (++column % kTabColumns != 0);
            continue;
        }
        // A soft hyphen shows only where a line is broken inside its word, which the text
        // model never does.
        if (code == 0xAD) continue;
        if (code < 0x20) {
            char text[64];
            std::snprintf(text, sizeof text, "the text holds the control character U+%04X", unsigned(code));
            outError = text;
            return false;
        }
        if (out.firstUnlaid == 0 && UnlaidScriptOf(code)) out.firstUnlaid = code;
        const uint16_t textCode = TextCodeOfUnicode(code);
        if (composingMark && run.composed != 0) {
            run.composed = CanonicalCompositionOf(run.composed, code);
            ++run.marks;
        } else if (composingMark) {
            // A mark after a mark that did not compose, or after no letter.
            EndMarkRun(out, run, column);
        } else if (textCode != 0) {
            run.at = out.codes.size();
            run.composed = code;
        }
        if (textCode == 0) {
            if (std::find(out.unrepresentable.begin(), out.unrepresentable.end(), code) == out.unrepresentable.end())
                out.unrepresentable.push_back(code);
            continue;
        }
        out.codes += char16_t(textCode);
        ++column;
    }
    EndMarkRun(out, run, column);
    return true;
}

std::string DescribeCodePoints(const std::vector<uint32_t>& codePoints) {
    std::string text;
    for (uint32_t code : codePoints) {
        char item[48];
        std::snprintf(item, sizeof item, "%sU+%04X", text.empty() ? "" : ", ", unsigned(code));
        text += item;
        // The character itself, written back as UTF-8.
        std::string utf8;
        if (code < 0x20 || (code >= 0x7F && code <= 0x9F)) continue;
        if (code < 0x80) {
            utf8 += char(code);
        } else if (code < 0x800) {
            utf8 += char(0xC0 | (code >> 6));
            utf8 += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            utf8 += char(0xE0 | (code >> 12));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        } else {
            utf8 += char(0xF0 | (code >> 18));
            utf8 += char(0x80 | ((code >> 12) & 0x3F));
            utf8 += char(0x80 | ((code >> 6) & 0x3F));
            utf8 += char(0x80 | (code & 0x3F));
        }
        text += " (" + utf8 + ")";
    }
    return text;
}

std::string DescribeUnrenderableText(const TextCodes& text) {
    if (const auto script = UnlaidScriptOf(text.firstUnlaid); text.firstUnlaid != 0 && script)
        return "the text holds " + DescribeCodePoints({text.firstUnlaid}) + " of the " + script->name +
               " script, which " + DescribeUnlaidNeeds(script->needs) +
               ": the text model sets one glyph per character from left to right";
    std::vector<uint32_t> wide, controls;
    for (uint32_t code : text.unrepresentable) (code > 0xFFFF ? wide : controls).push_back(code);
    if (!wide.empty())
        return "the text model holds characters up to U+FFFF only, not " + DescribeCodePoints(wide);
    if (!controls.empty()) return "the text holds the control character " + DescribeCodePoints(controls);
    return {};
}

std::string XmlEscaped(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

std::string FontFileConfig(const std::string& path) {
    const std::filesystem::path file = std::filesystem::absolute(path).lexically_normal();
    std::string conf = "  <dir>" + XmlEscaped(file.parent_path().string()) + "</dir>\n";
    const std::vector<FontCatalogEntry> faces = FontCatalog::FacesOfFile(file.string());
    if (faces.empty()) return conf;
    // The list keeps one file per face, found by full and PostScript names alike; a face
    // elsewhere that shares either name with one of the file's would be kept instead.
    std::vector<std::string> names;
    for (const FontCatalogEntry& face : faces)
        for (const std::string* name : {&face.name, &face.altName1})
            if (!name->empty() && std::find(names.begin(), names.end(), *name) == names.end())
                names.push_back(*name);
    // Taken by its path (fontconfig checks the file's path and its description apart, and
    // a configuration may leave out either way).
    conf += "  <selectfont>\n    <acceptfont>\n      <glob>" + XmlEscaped(file.string()) + "</glob>\n";
    conf += "      <pattern><patelt name=\"" FC_FILE "\"><string>" + XmlEscaped(file.string()) +
            "</string></patelt></pattern>\n    </acceptfont>\n";
    conf += "    <rejectfont>\n";
    for (const std::string& name : names)
        for (const char* object : {FC_FULLNAME, FC_POSTSCRIPT_NAME})
            conf += std::string("      <pattern><patelt name=\"") + object + "\"><string>" +
                    XmlEscaped(name) + "</string></patelt></pattern>\n";
    conf += "    </rejectfont>\n  </selectfont>\n";
    return conf;
}

const FontCatalogEntry* FindInstalledFont(const std::string& request, std::string& outError) {
    const int32_t count = TextAttr::FontCount();
    auto entry = [](int32_t i) { return TextAttr::FontEntry(i); };
    if (LooksLikePath(request)) {
        for (int32_t i = 0; i < count; ++i)
            if (SameFile(entry(i)->filePath, request)) return entry(i);
        outError = "the font file " + request + " holds no font that can be used";
        return nullptr;
    }
    const std::string wanted = Lower(request);
    // Full, PostScript and "Family Style" names name one face.
    for (int32_t i = 0; i < count; ++i) {
        const FontCatalogEntry* e = entry(i);
        if (Lower(e->name) == wanted || Lower(e->altName1) == wanted || Lower(e->altName2) == wanted) return e;
    }
    // A family name: the face fontconfig picks for it.
    std::vector<const FontCatalogEntry*> all;
    all.reserve(size_t(count));
    for (int32_t i = 0; i < count; ++i) all.push_back(entry(i));
    if (const FontCatalogEntry* regular = FontCatalog::RegularFace(all, request)) return regular;
    std::string near;
    for (int32_t i = 0; i < count && near.size() < 200; ++i) {
        const FontCatalogEntry* e = entry(i);
        if (Lower(e->name).find(wanted) == std::string::npos && Lower(e->faceName).find(wanted) == std::string::npos)
            continue;
        near += (near.empty() ? "" : ", ") + e->name;
    }
    outError = "no installed font is named \"" + request + "\"" +
               (near.empty() ? " (--list-fonts lists them)" : " (near: " + near + ")");
    return nullptr;
}

std::vector<uint32_t> MissingGlyphs(const FontCatalogEntry& font, std::u16string_view codes) {
    std::vector<uint16_t> asked;
    for (char16_t code : codes)
        if (!IsTextBlankChar(code) && code != '\t' && std::find(asked.begin(), asked.end(), code) == asked.end())
            asked.push_back(code);
    std::sort(asked.begin(), asked.end());
    // The file's own map. A TrueType reading gives an unmapped code the font's .notdef
    // glyph, so the map decides.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    const bool opened =
        FT_Init_FreeType(&library) == 0 && FT_New_Face(library, font.filePath.c_str(), font.faceIndex, &face) == 0;
    std::vector<bool> lacking(asked.size(), false);
    for (size_t i = 0; i < asked.size(); ++i)
        lacking[i] = opened && FT_Get_Char_Index(face, UnicodeOfTextCode(asked[i])) == 0;
    if (face != nullptr) FT_Done_Face(face);
    if (library != nullptr) FT_Done_FreeType(library);
    // The text model's own reading: a Type 1 font holds the codes up to 255 that its
    // encoding gives a glyph and the characters above them it names, and a file FreeType
    // cannot open leaves the reading to say.
    if (font.kind == tolbrane::Font::kType1 || !opened) {
        tolbrane::CodeList list;
        for (uint16_t code : asked) list.Append(code);
        tolbrane::Font model(false, font.kind, font.name.c_str(), font.filePath.c_str(), &list);
        for (size_t i = 0; i < asked.size(); ++i)
            if (model.errorCode != 0 || !model.HasGlyph(asked[i])) lacking[i] = true;
    }
    std::vector<uint32_t> missing;
    for (size_t i = 0; i < asked.size(); ++i)
        if (lacking[i]) missing.push_back(UnicodeOfTextCode(asked[i]));
    return missing;
}

std::string ListFonts() {
    std::string text;
    for (int32_t i = 0; i < TextAttr::FontCount(); ++i) {
        const FontCatalogEntry* e = TextAttr::FontEntry(i);
        std::string style = e->altName2;
        if (style.rfind(e->faceName, 0) == 0) style = style.substr(std::min(style.size(), e->faceName.size() + 1));
        text += e->name + "\t" + e->faceName + "\t" + style + "\t" + e->altName1 + "\t" + e->filePath + "\n";
    }
    return text;
}
