#include "text/Type1FontParser.h"

#include "text/internal/Type1Decrypt.h"
#include "text/internal/Type1Encodings.h"

#include "foundation/ByteReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <unordered_map>

namespace tolbrane {

using text::detail::DecryptByte;
using text::detail::kCharStringKey;
using text::detail::kEexecKey;

static constexpr const char* kCannotOpen = "Unable to open file for reading.";
static constexpr const char* kBadFirstByte = "Invalid Type 1 font (2).";
static constexpr const char* kBadHeader = "Invalid Type 1 font (3).";
static constexpr const char* kNoOutlines = "Unable to locate font outline data.";
static constexpr const char* kDamagedFile = "Damaged Type 1 font file.";
static constexpr const char* kDamagedOutlines = "Damaged Type 1 font outline data.";

// A font file larger than this is not a Type 1 font (the largest ones are a few MB).
static constexpr uint32_t kMaxFileSize = 64u << 20;
// Subroutines nest at most 11 deep; a deeper call is ignored.
static constexpr int32_t kMaxSubrDepth = 10;
// Work limits of one glyph: subroutines may call each other many times over, so the
// bytes interpreted (not the bytes stored) are what must be bounded.
static constexpr int32_t kMaxCharStringSteps = 200000;
static constexpr int32_t kMaxGlyphPoints = 1 << 16;
// Charstring coordinates beyond this are damage; it keeps every sum and every point
// scaled by a FontMatrix (at most 100 times, see ReadFontMatrix) inside int32.
static constexpr int64_t kMaxCoordinate = int64_t(1) << 22;
static constexpr double kMaxMatrixScale = 100.0;
static constexpr double kMaxMatrixOffset = 100000.0;

static bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

/// The next white-space delimited word of text from position (moved past it).
static std::string_view NextWord(std::string_view text, size_t& position) {
    while (position < text.size() && IsSpace(uint8_t(text[position])))
        ++position;
    const size_t start = position;
    while (position < text.size() && !IsSpace(uint8_t(text[position])))
        ++position;
    return text.substr(start, position - start);
}

/// The integer at the start of a word (decimal, optional sign); false when there is none.
static bool ParseInteger(std::string_view word, int64_t& out) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+')
        ++first;
    const auto result = std::from_chars(first, last, out);
    return result.ec == std::errc() && result.ptr != first;
}

static bool IsAllDigits(std::string_view word) {
    return !word.empty() &&
           std::all_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// ---- Decrypted private part -------------------------------------------------------

namespace {

/// Reads the tokens and binary strings of the decrypted part. A token ends at white
/// space, of which exactly one character is consumed: the binary data of a subroutine
/// or charstring starts right after the single space that follows its RD token.
class PlainCursor {
public:
    PlainCursor(const std::vector<uint8_t>& plain, size_t& position) : plain(plain), position(position) {}

    bool AtEnd() const { return position >= plain.size(); }
    size_t Remaining() const { return plain.size() - std::min(position, plain.size()); }

    std::string_view NextToken() {
        while (position < plain.size() && IsSpace(plain[position]))
            ++position;
        const size_t start = position;
        while (position < plain.size() && !IsSpace(plain[position]))
            ++position;
        std::string_view token(reinterpret_cast<const char*>(plain.data()) + start, position - start);
        if (position < plain.size())
            ++position;
        return token;
    }

    /// The next count bytes; false (nothing consumed) when fewer remain.
    bool TakeBytes(size_t count, const uint8_t*& out) {
        if (count > Remaining())
            return false;
        out = plain.data() + position;
        position += count;
        return true;
    }

private:
    const std::vector<uint8_t>& plain;
    size_t& position;
};

}  // namespace

// ---- Construction and entry points --------------------------------------------------

Type1FontParser::Type1FontParser(Font& font, int32_t, int32_t) : Font::Parser(font) {
    fontMatrix.SetIdentity();
    font.unitsPerEm = 1000;
}

Type1FontParser::~Type1FontParser() = default;

void Type1FontParser::Parse(const char* filePath, bool) {
    if (filePath == nullptr || *filePath == '\0') {
        ReportError(kCannotOpen);
        return;
    }
    ByteReader reader;
    reader.OpenFileChecked(filePath);
    std::vector<uint8_t> bytes;
    uint8_t chunk[1 << 16];
    while (reader.HasMore()) {
        const int n = reader.Read(chunk, int(sizeof chunk));
        if (n <= 0)
            break;
        if (bytes.size() + size_t(n) > kMaxFileSize) {
            reader.Close();
            ReportError(kDamagedFile);
            return;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
    reader.Close();
    ParseData(bytes.data(), uint32_t(bytes.size()));
}

bool Type1FontParser::ParseData(const uint8_t* data, uint32_t size) {
    if (data == nullptr || size == 0) {
        ReportError(kCannotOpen);
        return false;
    }
    font.unitsPerEm = 1000;
    font.encodingKind = 0;
    std::string clearText;
    std::vector<uint8_t> cipher;
    if (!SplitFile(data, size, clearText, cipher))
        return false;

    // The clear text opens with a comment line starting "%!".
    size_t start = 0;
    while (start < clearText.size() && IsSpace(uint8_t(clearText[start])))
        ++start;
    if (clearText.compare(start, 2, "%!") != 0) {
        ReportError(kBadHeader);
        return false;
    }
    ParseClearText(clearText);

    // Four random bytes open the encrypted part.
    if (cipher.size() < 4) {
        ReportError(kNoOutlines);
        return false;
    }
    const std::vector<uint8_t> plain = text::detail::DecryptBytes(cipher.data(), cipher.size(), kEexecKey);
    if (!ParsePrivate(plain))
        return false;
    ComposeAccentedGlyphs();
    DeliverGlyphs();
    return true;
}

// ---- File forms ---------------------------------------------------------------------

bool Type1FontParser::SplitFile(const uint8_t* data, uint32_t size, std::string& clearText,
                                std::vector<uint8_t>& cipher) {
    if (data[0] == 0x80) {
        segmentKind = kPcFormat;
        std::vector<text::detail::PfbSegment> segments;
        if (text::detail::SplitPfbSegments(data, size, segments) != text::detail::PfbResult::Ok) {
            ReportError(kDamagedFile);
            return false;
        }
        size_t i = 0;
        if (segments.empty() || segments[0].type != 1) {
            ReportError(kBadHeader);
            return false;
        }
        for (; i < segments.size() && segments[i].type == 1; ++i)
            clearText.append(reinterpret_cast<const char*>(data + segments[i].offset), segments[i].length);
        // The encrypted part may be split over several binary segments in a row.
        for (; i < segments.size() && segments[i].type == 2; ++i)
            cipher.insert(cipher.end(), data + segments[i].offset, data + segments[i].offset + segments[i].length);
        if (cipher.empty()) {
            ReportError(kNoOutlines);
            return false;
        }
        return true;
    }
    if (data[0] != '%') {
        FontParseTrace(this, "Unexpected first byte: '%c' (0x%02x).\n", data[0] >= 32 && data[0] < 127 ? data[0] : '?',
                       data[0]);
        ReportError(kBadFirstByte);
        return false;
    }
    segmentKind = kBasicPostscript;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t position = 0;
    size_t end = std::string_view::npos;
    while (position < text.size()) {
        const std::string_view word = NextWord(text, position);
        if (word.empty())
            break;
        if (word == "eexec") {
            end = position;
            break;
        }
    }
    if (end == std::string_view::npos) {
        FontParseTrace(this, "Unable to locate \"eexec\" section.\n");
        ReportError(kNoOutlines);
        return false;
    }
    clearText.assign(text.substr(0, end));
    // One line end follows "eexec"; binary cipher bytes may themselves look like white
    // space, so only that one is passed over before deciding the form.
    size_t cipherStart = end;
    if (cipherStart < size && data[cipherStart] == '\r')
        ++cipherStart;
    if (cipherStart < size && (data[cipherStart] == '\n' || data[cipherStart] == ' ' || data[cipherStart] == '\t'))
        ++cipherStart;
    size_t hexStart = cipherStart;
    while (hexStart < size && IsSpace(data[hexStart]) && data[hexStart] != 0)
        ++hexStart;
    if (text::detail::StartsWithHexDigits(data + hexStart, size - hexStart))
        cipher = text::detail::DecodeHexText(data + hexStart, size - hexStart);
    else
        cipher.assign(data + cipherStart, data + size);
    return true;
}

// ---- Clear text ---------------------------------------------------------------------

void Type1FontParser::ParseClearText(std::string_view text) {
    size_t position = 0;
    while (position < text.size()) {
        const size_t wordStart = position;
        const std::string_view word = NextWord(text, position);
        if (word.empty())
            break;
        if (word.starts_with("/FontMatrix")) {
            position = wordStart + (word.data() - (text.data() + wordStart)) + std::strlen("/FontMatrix");
            ReadFontMatrix(text, position);
        } else if (word == "/Encoding") {
            const std::string_view kind = NextWord(text, position);
            if (kind == "StandardEncoding") {
                font.encodingKind = 0;
            } else if (kind == "ISOLatin1Encoding") {
                font.encodingKind = 1;
            } else {
                ReadEncodingVector(text, position);
            }
        } else if (word == "eexec") {
            break;
        }
    }
}

void Type1FontParser::ReadFontMatrix(std::string_view text, size_t& position) {
    constexpr size_t kMaxLead = 26;
    constexpr size_t kMaxBody = 100;
    const size_t open = text.find('[', position);
    if (open == std::string_view::npos || open - position > kMaxLead)
        return;
    const size_t close = text.find(']', open);
    if (close == std::string_view::npos || close - open > kMaxBody)
        return;
    position = close + 1;
    double v[6] = {};
    size_t p = open + 1;
    for (double& value : v) {
        while (p < close && IsSpace(uint8_t(text[p])))
            ++p;
        const char* first = text.data() + p;
        const char* last = text.data() + close;
        if (first != last && *first == '+')
            ++first;
        const auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || !std::isfinite(value))
            return;
        p = size_t(result.ptr - text.data());
    }
    constexpr double kTolerance = 1e-6;
    if (std::fabs(v[0] - 0.001) < kTolerance && std::fabs(v[3] - 0.001) < kTolerance && std::fabs(v[1]) < kTolerance &&
        std::fabs(v[2]) < kTolerance && std::fabs(v[4]) < kTolerance && std::fabs(v[5]) < kTolerance) {
        hasFontMatrix = false;
        return;
    }
    // The font keeps 1000 units per em, so glyph space maps to font units by the
    // FontMatrix times 1000. A matrix that would scale by more than 100 is not a real
    // font's (charstring coordinates are integers) and is left out.
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(v[i] * 1000.0) > kMaxMatrixScale)
            return;
    }
    if (std::fabs(v[4] * 1000.0) > kMaxMatrixOffset || std::fabs(v[5] * 1000.0) > kMaxMatrixOffset)
        return;
    fontMatrix.SetZero();
    fontMatrix.m[0][0] = v[0] * 1000.0;
    fontMatrix.m[0][1] = v[1] * 1000.0;
    fontMatrix.m[1][0] = v[2] * 1000.0;
    fontMatrix.m[1][1] = v[3] * 1000.0;
    fontMatrix.m[3][0] = v[4] * 1000.0;
    fontMatrix.m[3][1] = v[5] * 1000.0;
    fontMatrix.m[3][3] = 1.0;
    hasFontMatrix = true;
}

void Type1FontParser::ReadEncodingVector(std::string_view text, size_t& position) {
    std::vector<std::string> vector(256);
    bool anyName = false;
    // Entries are "dup <code> /<name> put" (or "dup <code>/<name> put") up to the "def"
    // that ends the vector's definition.
    while (position < text.size()) {
        const size_t before = position;
        const std::string_view word = NextWord(text, position);
        if (word.empty())
            break;
        if (word == "def" || word == "eexec") {
            if (word == "eexec")
                position = before;
            break;
        }
        if (word != "dup")
            continue;
        std::string_view codeWord = NextWord(text, position);
        std::string_view nameWord;
        const size_t slash = codeWord.find('/');
        if (slash != std::string_view::npos) {
            nameWord = codeWord.substr(slash);
            codeWord = codeWord.substr(0, slash);
        } else {
            nameWord = NextWord(text, position);
        }
        if (nameWord.starts_with("/"))
            nameWord.remove_prefix(1);
        int64_t code = -1;
        // The vector has 256 codes: an entry outside them is damage, passed over.
        if (!ParseInteger(codeWord, code) || code < 0 || code > 255 || nameWord.empty()) {
            FontParseTrace(this, "## Encoding entry out of range. ## ");
            continue;
        }
        vector[size_t(code)].assign(nameWord);
        anyName = true;
    }
    if (!anyName)
        return;
    encoding = std::move(vector);
    font.encodingKind = 2;
}

