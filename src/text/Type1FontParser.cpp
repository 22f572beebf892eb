#include "text/Type1FontParser.h"

#include "text/internal/AdobeGlyphList.h"
#include "text/internal/CharStringNumbers.h"
#include "text/internal/CharacterMaps.h"
#include "text/internal/FontFileBytes.h"
#include "text/internal/Type1Decrypt.h"
#include "text/internal/Type1Encodings.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace tolbrane {

using text::detail::DecryptByte;
using text::detail::kCharStringKey;
using text::detail::kEexecKey;
using text::detail::kFirstSmallInt;
using text::detail::kLastSmallInt;
using text::detail::kLastTwoByte;
using text::detail::SmallIntValue;
using text::detail::TwoByteIntValue;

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
// An encoding vector maps the codes 0 to 255.
static constexpr int32_t kEncodingCodes = 256;
// The eexec part starts with four random bytes before its first token.
static constexpr size_t kEexecLeadBytes = 4;
// Charstrings start with lenIV random bytes, four unless the Private dictionary says
// otherwise; -1 marks charstrings stored without encryption.
static constexpr int32_t kDefaultLenIV = 4;
static constexpr int32_t kMaxLenIV = 64;
// A flex collects seven (dx, dy) moves, then its height and end point.
static constexpr int32_t kFlexOperands = 17;

static bool IsSpace(uint8_t c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0;
}

/// The next white-space delimited word of text from position (moved past it).
static std::string_view NextWord(std::string_view text, size_t& position) {
    while (position < text.size() && IsSpace(uint8_t(text[position]))) ++position;
    const size_t start = position;
    while (position < text.size() && !IsSpace(uint8_t(text[position]))) ++position;
    return text.substr(start, position - start);
}

/// The integer at the start of a word (decimal, optional sign); false when there is none.
static bool ParseInteger(std::string_view word, int64_t& out) {
    const char* first = word.data();
    const char* last = word.data() + word.size();
    if (first != last && *first == '+') ++first;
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
        while (position < plain.size() && IsSpace(plain[position])) ++position;
        const size_t start = position;
        while (position < plain.size() && !IsSpace(plain[position])) ++position;
        std::string_view token(reinterpret_cast<const char*>(plain.data()) + start, position - start);
        if (position < plain.size()) ++position;
        return token;
    }

    /// The next count bytes; false (nothing consumed) when fewer remain.
    bool TakeBytes(size_t count, const uint8_t*& out) {
        if (count > Remaining()) return false;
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
    text::detail::FontFileBuffer bytes;
    if (text::detail::ReadFontFileBytes(filePath, kMaxFileSize, bytes) == text::detail::FontFileRead::kTooLarge) {
        ReportError(kDamagedFile);
        return;
    }
    (void)ParseData(bytes.data(), uint32_t(bytes.size()));  // reports its own errors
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
    if (!SplitFile(data, size, clearText, cipher)) return false;

    // The clear text opens with a comment line starting "%!".
    size_t start = 0;
    while (start < clearText.size() && IsSpace(uint8_t(clearText[start]))) ++start;
    if (clearText.compare(start, 2, "%!") != 0) {
        ReportError(kBadHeader);
        return false;
    }
    ParseClearText(clearText);

    if (cipher.size() < kEexecLeadBytes) {
        ReportError(kNoOutlines);
        return false;
    }
    const std::vector<uint8_t> plain = text::detail::DecryptBytes(cipher.data(), cipher.size(), kEexecKey);
    const bool read = ParsePrivate(plain);
    if (read) DeliverGlyphs();
    // The parsed glyphs' names and charstrings are views of the plain text.
    parsed.clear();
    glyphByName.clear();
    return read;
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
            cipher.insert(cipher.end(), data + segments[i].offset,
                          data + segments[i].offset + segments[i].length);
        if (cipher.empty()) {
            ReportError(kNoOutlines);
            return false;
        }
        return true;
    }
    if (data[0] != '%') {
        FontParseTrace(this, "Unexpected first byte: '%c' (0x%02x).\n",
                       data[0] >= 32 && data[0] < 127 ? data[0] : '?', data[0]);
        ReportError(kBadFirstByte);
        return false;
    }
    segmentKind = kBasicPostscript;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    size_t position = 0;
    size_t end = std::string_view::npos;
    while (position < text.size()) {
        const std::string_view word = NextWord(text, position);
        if (word.empty()) break;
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
    if (cipherStart < size && data[cipherStart] == '\r') ++cipherStart;
    if (cipherStart < size &&
        (data[cipherStart] == '\n' || data[cipherStart] == ' ' || data[cipherStart] == '\t'))
        ++cipherStart;
    size_t hexStart = cipherStart;
    while (hexStart < size && IsSpace(data[hexStart]) && data[hexStart] != 0) ++hexStart;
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
        const std::string_view word = NextWord(text, position);
        if (word.empty()) break;
        if (word.starts_with("/FontMatrix")) {
            // The matrix may follow without a space: "/FontMatrix[0.001 0 0 0.001 0 0]".
            position = size_t(word.data() - text.data()) + std::strlen("/FontMatrix");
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
    if (open == std::string_view::npos || open - position > kMaxLead) return;
    const size_t close = text.find(']', open);
    if (close == std::string_view::npos || close - open > kMaxBody) return;
    position = close + 1;
    double v[6] = {};
    size_t p = open + 1;
    for (double& value : v) {
        while (p < close && IsSpace(uint8_t(text[p]))) ++p;
        const char* first = text.data() + p;
        const char* last = text.data() + close;
        if (first != last && *first == '+') ++first;
        const auto result = std::from_chars(first, last, value);
        if (result.ec != std::errc() || !std::isfinite(value)) return;
        p = size_t(result.ptr - text.data());
    }
    constexpr double kTolerance = 1e-6;
    if (std::fabs(v[0] - 0.001) < kTolerance && std::fabs(v[3] - 0.001) < kTolerance &&
        std::fabs(v[1]) < kTolerance && std::fabs(v[2]) < kTolerance && std::fabs(v[4]) < kTolerance &&
        std::fabs(v[5]) < kTolerance) {
        hasFontMatrix = false;
        return;
    }
    // The font keeps 1000 units per em, so glyph space maps to font units by the
    // FontMatrix times 1000. A matrix that would scale by more than 100 is not a real
    // font's (charstring coordinates are integers) and is left out.
    for (int i = 0; i < 4; ++i) {
        if (std::fabs(v[i] * 1000.0) > kMaxMatrixScale) return;
    }
    if (std::fabs(v[4] * 1000.0) > kMaxMatrixOffset || std::fabs(v[5] * 1000.0) > kMaxMatrixOffset) return;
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
    std::vector<std::string> vector(kEncodingCodes);
    bool anyName = false;
    // Entries are "dup <code> /<name> put" (or "dup <code>/<name> put") up to the "def"
    // that ends the vector's definition.
    while (position < text.size()) {
        const size_t before = position;
        const std::string_view word = NextWord(text, position);
        if (word.empty()) break;
        if (word == "def" || word == "eexec") {
            if (word == "eexec") position = before;
            break;
        }
        if (word != "dup") continue;
        std::string_view codeWord = NextWord(text, position);
        std::string_view nameWord;
        const size_t slash = codeWord.find('/');
        if (slash != std::string_view::npos) {
            nameWord = codeWord.substr(slash);
            codeWord = codeWord.substr(0, slash);
        } else {
            nameWord = NextWord(text, position);
        }
        if (nameWord.starts_with("/")) nameWord.remove_prefix(1);
        int64_t code = -1;
        // The vector has 256 codes: an entry outside them is damage, passed over.
        if (!ParseInteger(codeWord, code) || code < 0 || code >= kEncodingCodes || nameWord.empty()) {
            FontParseTrace(this, "## Encoding entry out of range. ## ");
            continue;
        }
        vector[size_t(code)].assign(nameWord);
        anyName = true;
    }
    if (!anyName) return;
    encoding = std::move(vector);
    font.encodingKind = 2;
}

// ---- Private part -------------------------------------------------------------------

bool Type1FontParser::ParsePrivate(const std::vector<uint8_t>& plain) {
    size_t position = kEexecLeadBytes;
    PlainCursor cursor(plain, position);
    lenIV = kDefaultLenIV;
    bool sawCharStrings = false;
    while (!cursor.AtEnd() && !sawCharStrings) {
        const std::string_view token = cursor.NextToken();
        if (token == "/Subrs") {
            if (!ReadSubrs(plain, position)) return false;
        } else if (token == "/lenIV") {
            int64_t value = 0;
            // More than a few bytes of lead-in is damage.
            if (!ParseInteger(cursor.NextToken(), value) || value < -1 || value > kMaxLenIV) {
                ReportError(kDamagedOutlines);
                return false;
            }
            lenIV = int32_t(value);
        } else if (token == "/CharStrings") {
            if (!ReadCharStrings(plain, position)) return false;
            sawCharStrings = true;
        }
    }
    if (!sawCharStrings) {
        ReportError(kDamagedOutlines);
        return false;
    }

    if (lenIV >= 0) {
        for (const Type1Subr& subr : subrs)
            text::detail::DecryptInPlace(subrBytes.data() + subr.offset, subr.length, kCharStringKey);
    }
    parsedStore.Clear();
    return true;
}

void Type1FontParser::InterpretGlyph(int32_t i) {
    ParsedGlyph& glyph = parsed[size_t(i)];
    if (glyph.interpreted) return;
    glyph.interpreted = true;
    {
        std::vector<uint8_t>& bytes = charStringScratch;
        bytes.assign(glyph.charString, glyph.charString + glyph.charStringLength);
        if (lenIV >= 0) text::detail::DecryptInPlace(bytes.data(), bytes.size(), kCharStringKey);
        Type1CharStringState state;
        state.store = &parsedStore;
        glyph.firstContour = parsedStore.ContourCount();
        subrDepth = 0;
        const size_t seacsBefore = pendingSeacs.size();
        RunCharString(bytes.data(), bytes.size(), CharStringStart(), state);
        if (!state.damaged && state.pathStarted) ClosePath(state);
        glyph.leftSideBearing = state.leftSideBearing;
        glyph.advanceWidth = state.advanceWidth;
        if (state.damaged) {
            FontParseTrace(this, "## Damaged charstring of '%.*s': glyph dropped. ## ",
                           int(glyph.name.size()), glyph.name.data());
            glyph.damaged = true;
            parsedStore.Truncate(glyph.firstContour);
            pendingSeacs.resize(seacsBefore);
            return;
        }
        glyph.contourCount = parsedStore.ContourCount() - glyph.firstContour;
        for (size_t s = seacsBefore; s < pendingSeacs.size(); ++s) pendingSeacs[s].glyphIndex = i;
    }
}

bool Type1FontParser::ReadSubrs(const std::vector<uint8_t>& plain, size_t& position) {
    PlainCursor cursor(plain, position);
    int64_t count = 0;
    // Each subroutine takes at least "dup 0 0 RD " in the data.
    if (!ParseInteger(cursor.NextToken(), count) || count < 0 ||
        uint64_t(count) > cursor.Remaining() / 8 + 1) {
        ReportError(kDamagedOutlines);
        return false;
    }
    subrs.clear();
    subrBytes.clear();
    subrIndex.assign(size_t(count), -1);
    for (int64_t i = 0; i < count; ++i) {
        std::string_view token;
        bool ended = false;
        while (true) {
            if (cursor.AtEnd()) {
                ReportError(kDamagedOutlines);
                return false;
            }
            token = cursor.NextToken();
            if (token == "dup") break;
            // The array may hold fewer entries than declared.
            if (token == "def" || token == "ND" || token == "|-" || token == "readonly") {
                ended = true;
                break;
            }
        }
        if (ended) break;
        int64_t number = 0;
        int64_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!ParseInteger(cursor.NextToken(), number) || number < 0 || number >= count ||
            !ParseInteger(cursor.NextToken(), length) || length < 0 || cursor.NextToken().empty() ||
            !cursor.TakeBytes(size_t(length), bytes)) {
            ReportError(kDamagedOutlines);
            return false;
        }
        // The first definition of a number is the one used.
        if (subrIndex[size_t(number)] >= 0) continue;
        subrIndex[size_t(number)] = int32_t(subrs.size());
        subrs.push_back({int32_t(number), uint32_t(subrBytes.size()), uint32_t(length)});
        subrBytes.insert(subrBytes.end(), bytes, bytes + length);
    }
    return true;
}

bool Type1FontParser::ReadCharStrings(const std::vector<uint8_t>& plain, size_t& position) {
    PlainCursor cursor(plain, position);
    int64_t count = -1;
    for (int i = 0; i < 4 && !cursor.AtEnd(); ++i) {
        const std::string_view token = cursor.NextToken();
        if (IsAllDigits(token)) {
            ParseInteger(token, count);
            break;
        }
    }
    // Each glyph takes at least "/a 0 RD " in the data.
    if (count < 0 || uint64_t(count) > cursor.Remaining() / 6 + 1) {
        ReportError(kDamagedOutlines);
        return false;
    }
    parsed.clear();
    glyphByName.clear();
    parsed.reserve(size_t(std::min<int64_t>(count, 4096)));
    while (int64_t(parsed.size()) < count) {
        std::string_view token;
        do {
            if (cursor.AtEnd()) {
                ReportError(kDamagedOutlines);
                return false;
            }
            token = cursor.NextToken();
        } while (!token.starts_with("/") && token != "end");
        // The dictionary may be declared larger than the glyphs it holds.
        if (token == "end") break;
        int64_t length = 0;
        const uint8_t* bytes = nullptr;
        if (!ParseInteger(cursor.NextToken(), length) || length < 0 || cursor.NextToken().empty() ||
            !cursor.TakeBytes(size_t(length), bytes)) {
            ReportError(kDamagedOutlines);
            return false;
        }
        ParsedGlyph glyph;
        glyph.name = token.substr(1);
        glyph.charString = bytes;
        glyph.charStringLength = size_t(length);
        parsed.push_back(glyph);
    }
    glyphByName.reserve(parsed.size());
    for (int32_t i = 0; i < int32_t(parsed.size()); ++i) glyphByName.emplace_back(parsed[size_t(i)].name, i);
    // Stable: the first glyph of a name comes first among its namesakes.
    std::stable_sort(glyphByName.begin(), glyphByName.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    return true;
}

// ---- Charstring interpreter ---------------------------------------------------------

namespace {

enum Command : int32_t {
    kHstem = 1,
    kVstem = 3,
    kVmoveto = 4,
    kRlineto = 5,
    kHlineto = 6,
    kVlineto = 7,
    kRrcurveto = 8,
    kClosepath = 9,
    kCallsubr = 10,
    kReturn = 11,
    kEscape = 12,
    kHsbw = 13,
    kEndchar = 14,
    kRmoveto = 21,
    kHmoveto = 22,
    kVhcurveto = 30,
    kHvcurveto = 31,
};

enum EscapeCommand : int32_t {
    kDotsection = 0,
    kVstem3 = 1,
    kHstem3 = 2,
    kSeac = 6,
    kSbw = 7,
    kDiv = 12,
    kCallothersubr = 16,
    kPop = 17,
    kSetcurrentpoint = 33,
};

}  // namespace

// A metric from hsbw or sbw, whose operands may be quotients (86 2500 9 div hsbw gives
// 277.78, an advance of 278).
static int32_t RoundedMetric(double value) {
    const double limited = std::clamp(value, double(std::numeric_limits<int32_t>::min()),
                                      double(std::numeric_limits<int32_t>::max()));
    return int32_t(std::lround(limited));
}

static bool Push(Type1CharStringState& state, int64_t value) {
    if (state.count >= Type1CharStringState::kMaxOperands) {
        state.damaged = true;
        return false;
    }
    state.exact[state.count] = double(int32_t(value));
    state.stack[state.count++] = int32_t(value);
    return true;
}

static bool CheckCoordinates(Type1CharStringState& state) {
    if (state.x < -kMaxCoordinate || state.x > kMaxCoordinate || state.y < -kMaxCoordinate ||
        state.y > kMaxCoordinate)
        state.damaged = true;
    return !state.damaged;
}

void Type1FontParser::RunCharString(const uint8_t* bytes, size_t size, int32_t start,
                                    Type1CharStringState& state) {
    size_t i = size_t(std::max(start, 0));
    while (i < size && !state.ended && !state.damaged) {
        if (++state.steps > kMaxCharStringSteps) {
            state.damaged = true;
            return;
        }
        const uint8_t b = bytes[i++];
        if (b >= kFirstSmallInt) {
            int64_t value = 0;
            if (b <= kLastSmallInt) {
                value = SmallIntValue(b);
            } else if (b <= kLastTwoByte) {
                if (i >= size) {
                    state.damaged = true;
                    return;
                }
                value = TwoByteIntValue(b, bytes[i++]);
            } else {
                // kLongNumberPrefix: a 32-bit integer follows.
                constexpr size_t kLongNumberBytes = 4;
                if (size - i < kLongNumberBytes) {
                    state.damaged = true;
                    return;
                }
                value = int32_t(uint32_t(bytes[i]) << 24 | uint32_t(bytes[i + 1]) << 16 |
                                uint32_t(bytes[i + 2]) << 8 | uint32_t(bytes[i + 3]));
                i += kLongNumberBytes;
            }
            FontParseTrace(this, " %d", int(value));
            if (!Push(state, value)) return;
            continue;
        }
        int32_t op2 = 0;
        if (b == kEscape) {
            if (i >= size) {
                state.damaged = true;
                return;
            }
            op2 = bytes[i++];
        }
        if (b == kReturn) return;
        Execute(state, b, op2);
    }
}

void Type1FontParser::Execute(Type1CharStringState& state, int32_t op, int32_t op2) {
    const int32_t* s = state.stack;
    // Operands are counted from the bottom of the stack; a command short of them is damage.
    auto need = [&state](int32_t n) {
        if (state.count < n) state.damaged = true;
        return !state.damaged;
    };
    bool keepStack = state.inFlex;
    switch (op) {
        case kHstem:
        case kVstem:
            need(2);
            break;
        case kVmoveto:
        case kHmoveto:
            if (!need(1)) return;
            if (state.inFlex) {
                // A flex collects its points as (dx, dy) pairs.
                const int32_t v = state.stack[--state.count];
                if (op == kVmoveto) {
                    Push(state, 0);
                    Push(state, v);
                } else {
                    Push(state, v);
                    Push(state, 0);
                }
            } else if (op == kVmoveto) {
                MoveTo(state, 0, s[0]);
            } else {
                MoveTo(state, s[0], 0);
            }
            break;
        case kRmoveto:
            if (need(2) && !state.inFlex) MoveTo(state, s[0], s[1]);
            break;
        case kRlineto:
            if (need(2)) LineTo(state, s[0], s[1]);
            break;
        case kHlineto:
            if (need(1)) LineTo(state, s[0], 0);
            break;
        case kVlineto:
            if (need(1)) LineTo(state, 0, s[0]);
            break;
        case kRrcurveto:
            if (need(6)) CurveTo(state, s[0], s[1], s[2], s[3], s[4], s[5]);
            break;
        case kVhcurveto:
            if (need(4)) CurveTo(state, 0, s[0], s[1], s[2], s[3], 0);
            break;
        case kHvcurveto:
            if (need(4)) CurveTo(state, s[0], 0, s[1], s[2], 0, s[3]);
            break;
        case kClosepath:
            ClosePath(state);
            break;
        case kCallsubr:
            keepStack = true;
            CallSubr(state);
            break;
        case kHsbw:
            if (!need(2)) return;
            state.leftSideBearing = RoundedMetric(state.exact[0]);
            state.advanceWidth = RoundedMetric(state.exact[1]);
            state.x = s[0];
            state.y = 0;
            break;
        case kEndchar:
            if (state.pathStarted) ClosePath(state);
            state.ended = true;
            break;
        case kEscape:
            switch (op2) {
                case kDotsection:
                    break;
                case kVstem3:
                case kHstem3:
                    need(6);
                    break;
                case kSeac:
                    if (!need(5)) return;
                    pendingSeacs.push_back({s[0], s[1], s[2], s[3], s[4], 0});
                    // seac draws the whole glyph; nothing follows it.
                    state.ended = true;
                    break;
                case kSbw:
                    if (!need(4)) return;
                    state.leftSideBearing = RoundedMetric(state.exact[0]);
                    state.advanceWidth = RoundedMetric(state.exact[2]);
                    state.x = s[0];
                    state.y = s[1];
                    break;
                case kSetcurrentpoint:
                    if (!need(2)) return;
                    state.x = s[0];
                    state.y = s[1];
                    break;
                case kDiv: {
                    keepStack = true;
                    if (!need(2)) return;
                    const double real2 = state.exact[state.count - 1];
                    const double real1 = state.exact[state.count - 2];
                    const int64_t num2 = state.stack[--state.count];
                    const int64_t num1 = state.stack[--state.count];
                    const int64_t quotient = num2 == 0 ? std::numeric_limits<int32_t>::max() : num1 / num2;
                    Push(state, std::clamp<int64_t>(quotient, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
                    // Coordinates keep the integer quotient; the real one serves the metrics.
                    if (real2 != 0.0 && !state.damaged) state.exact[state.count - 1] = real1 / real2;
                    break;
                }
                case kCallothersubr: {
                    keepStack = true;
                    if (state.count == 0) break;
                    state.psCount = 0;
                    --state.count;  // the othersubr number: the othersubrs are not run
                    if (state.count == 0) break;
                    const int32_t n = state.stack[--state.count];
                    if (n < 0 || n > state.count || n > Type1CharStringState::kMaxPsOperands) {
                        state.damaged = true;
                        return;
                    }
                    for (int32_t k = 0; k < n; ++k)
                        state.psStack[state.psCount++] = state.stack[--state.count];
                    break;
                }
                case kPop:
                    keepStack = true;
                    Push(state, state.psCount > 0 ? state.psStack[--state.psCount] : -1);
                    break;
                default:
                    FontParseTrace(this, " UNKNOWN_CMD(%d,%d)", op, op2);
                    return;
            }
            break;
        default:
            FontParseTrace(this, " UNKNOWN_CMD(%d,%d)", op, op2);
            return;
    }
    if (!keepStack) state.count = 0;
    CheckCoordinates(state);
}

void Type1FontParser::CallSubr(Type1CharStringState& state) {
    if (state.count == 0) {
        state.damaged = true;
        return;
    }
    if (subrDepth > kMaxSubrDepth) return;
    const int32_t k = state.stack[--state.count];
    // Subroutines 0 to 2 are the format's flex machinery: the flex is drawn here.
    if (k == 1) {
        if (!state.inFlex) {
            state.count = 0;
            state.inFlex = true;
            FontParseTrace(this, " FLEX[");
        }
        return;
    }
    if (k == 0) {
        if (state.inFlex) {
            state.inFlex = false;
            FinishFlex(state);
            state.count = 0;
            FontParseTrace(this, "]FLEX");
        }
        return;
    }
    if (k == 2) return;
    if (k < 0 || k >= int32_t(subrIndex.size()) || subrIndex[size_t(k)] < 0) {
        FontParseTrace(this, " >> ERROR: can't find subr: %d <<", k);
        return;
    }
    const bool traceWas = fontParseTraceOn;
    fontParseTraceOn = false;
    ++subrDepth;
    const Type1Subr& subr = subrs[size_t(subrIndex[size_t(k)])];
    RunCharString(subrBytes.data() + subr.offset, subr.length, CharStringStart(), state);
    --subrDepth;
    fontParseTraceOn = traceWas;
}

void Type1FontParser::FinishFlex(Type1CharStringState& state) {
    if (state.count != kFlexOperands)
        FontParseTrace(this, " >> ERROR: expecting 17 flex points, found: %d <<", state.count);
    if (state.count < kFlexOperands) return;
    const int32_t* s = state.stack;
    // The first pair is the flex's reference point; then the two curves.
    CurveTo(state, int64_t(s[0]) + s[2], int64_t(s[1]) + s[3], s[4], s[5], s[6], s[7]);
    CurveTo(state, s[8], s[9], s[10], s[11], s[12], s[13]);
}

void Type1FontParser::MoveTo(Type1CharStringState& state, int64_t dx, int64_t dy) {
    // A move while a contour is open ends it: contours are never joined through a move.
    if (state.pathStarted) ClosePath(state);
    state.x += dx;
    state.y += dy;
    CheckCoordinates(state);
}

void Type1FontParser::AddPoint(Type1CharStringState& state, bool onCurve) {
    if (!CheckCoordinates(state)) return;
    GlyphStore& store = *state.store;
    if (!state.pathStarted) {
        store.StartContour();
        state.pathStarted = true;
        store.AddPoint({int32_t(state.x), int32_t(state.y), true});
        if (onCurve) return;
    }
    if (store.LastContourCount() >= kMaxGlyphPoints || store.WouldOverflow(1)) {
        state.damaged = true;
        return;
    }
    store.AddPoint({int32_t(state.x), int32_t(state.y), onCurve});
}

void Type1FontParser::LineTo(Type1CharStringState& state, int64_t dx, int64_t dy) {
    // A straight segment is delivered as a cubic whose control points lie on its ends.
    if (!state.pathStarted) AddPoint(state, true);
    AddPoint(state, false);
    state.x += dx;
    state.y += dy;
    AddPoint(state, false);
    AddPoint(state, true);
}

void Type1FontParser::CurveTo(Type1CharStringState& state, int64_t dx1, int64_t dy1, int64_t dx2, int64_t dy2,
                              int64_t dx3, int64_t dy3) {
    if (!state.pathStarted) AddPoint(state, true);
    state.x += dx1;
    state.y += dy1;
    AddPoint(state, false);
    state.x += dx2;
    state.y += dy2;
    AddPoint(state, false);
    state.x += dx3;
    state.y += dy3;
    AddPoint(state, true);
}

void Type1FontParser::ClosePath(Type1CharStringState& state) {
    if (!state.pathStarted) return;
    state.pathStarted = false;
    GlyphStore& store = *state.store;
    const int32_t n = store.LastContourCount();
    if (n < 2) return;
    const GlyphPoint first = store.LastContourPoint(0);
    const GlyphPoint last = store.LastContourPoint(n - 1);
    if (first.x == last.x && first.y == last.y) return;
    // The closing line; the current point stays where the path ended.
    if (n + 3 > kMaxGlyphPoints) {
        state.damaged = true;
        return;
    }
    store.AddPoint({last.x, last.y, false});
    store.AddPoint({first.x, first.y, false});
    store.AddPoint({first.x, first.y, true});
}

// ---- Accented glyphs and delivery ---------------------------------------------------

int32_t Type1FontParser::FindParsedGlyph(std::string_view name) {
    if (name.empty()) return -1;
    const auto found =
        std::lower_bound(glyphByName.begin(), glyphByName.end(), name,
                         [](const auto& entry, std::string_view key) { return entry.first < key; });
    if (found == glyphByName.end() || found->first != name) return -1;
    InterpretGlyph(found->second);
    return parsed[size_t(found->second)].damaged ? -1 : found->second;
}

int64_t Type1FontParser::GlyphPointCount(const GlyphStore& store, const ParsedGlyph& glyph) {
    if (glyph.contourCount <= 0) return 0;
    return int64_t(store.ContourStart(glyph.firstContour + glyph.contourCount)) - store.ContourStart(glyph.firstContour);
}

void Type1FontParser::ComposeAccentedGlyphs() {
    // The parts of every accented glyph are interpreted first (a part may be built with
    // seac in turn), then the glyphs are composed in the order of the font's glyph list,
    // as if every glyph had been read: a part built with seac is composed before the
    // glyph that uses it only when it comes first in the list.
    for (size_t s = 0; s < pendingSeacs.size(); ++s) {
        const SeacRecord seac = pendingSeacs[s];
        FindParsedGlyph(text::detail::AdobeStandardGlyphName(seac.bchar));
        FindParsedGlyph(text::detail::AdobeStandardGlyphName(seac.achar));
    }
    std::stable_sort(pendingSeacs.begin(), pendingSeacs.end(),
                     [](const SeacRecord& a, const SeacRecord& b) { return a.glyphIndex < b.glyphIndex; });
    for (const SeacRecord& seac : pendingSeacs) {
        if (seac.glyphIndex < 0 || seac.glyphIndex >= int32_t(parsed.size())) continue;
        ParsedGlyph& accented = parsed[size_t(seac.glyphIndex)];
        // Both codes are codes of Adobe StandardEncoding, whatever the font's encoding.
        const int32_t base = FindParsedGlyph(text::detail::AdobeStandardGlyphName(seac.bchar));
        const int32_t accent = FindParsedGlyph(text::detail::AdobeStandardGlyphName(seac.achar));
        if (base >= 0 && base != seac.glyphIndex) {
            // The base's contours, shared until an accent joins them.
            accented.firstContour = parsed[size_t(base)].firstContour;
            accented.contourCount = parsed[size_t(base)].contourCount;
        }
        if (accent < 0 || accent == seac.glyphIndex) continue;
        // The accent's own side bearing point lands at (adx, ady) from the accented
        // glyph's side bearing point, the accent drawn from asb (as FreeType places it).
        const int64_t dx = int64_t(seac.adx) - seac.asb + accented.leftSideBearing;
        const int64_t dy = seac.ady;
        if (std::llabs(dx) > kMaxCoordinate || std::llabs(dy) > kMaxCoordinate) continue;
        const ParsedGlyph& accentGlyph = parsed[size_t(accent)];
        const int64_t points = GlyphPointCount(parsedStore, accented) + GlyphPointCount(parsedStore, accentGlyph);
        if (parsedStore.WouldOverflow(points)) continue;
        const int32_t first = parsedStore.ContourCount();
        parsedStore.AppendContours(parsedStore, accented.firstContour, accented.contourCount);
        parsedStore.AppendContours(parsedStore, accentGlyph.firstContour, accentGlyph.contourCount,
                                   int32_t(dx), int32_t(dy));
        accented.firstContour = first;
        accented.contourCount = parsedStore.ContourCount() - first;
    }
    pendingSeacs.clear();
}

bool Type1FontParser::IsFontSpecificEncoding() const {
    if (font.encodingKind != 2 || encoding.size() != size_t(kEncodingCodes)) return false;
    // A vector that puts other glyphs at the letters' codes (Symbol, Dingbats) lays out
    // its own character set; one that names the letters as themselves is a text font
    // whose characters are found by their glyph names.
    bool namesLetters = false;
    for (int32_t code = 'A'; code <= 'z'; ++code) {
        if (code > 'Z' && code < 'a') continue;
        const std::string& name = encoding[size_t(code)];
        if (name.empty() || name == ".notdef") continue;
        if (name.size() != 1 || name[0] != char(code)) return true;
        namesLetters = true;
    }
    return !namesLetters;
}

GlyphPoint Type1FontParser::TransformPoint(const GlyphPoint& p) const {
    if (!hasFontMatrix) return p;
    double x = 0.0;
    double y = 0.0;
    TransformPoint2(x, y, fontMatrix, double(p.x), double(p.y));
    return {int32_t(std::lround(x)), int32_t(std::lround(y)), p.onCurve};
}

// Glyphs that fonts made for the WGL4 character set draw a character with under another
// character's name, which a font without a glyph of the character's own name lends it (as
// FreeType does), and the typewriter quotes that fonts of Adobe StandardEncoding name
// after the typographic ones.
struct StandInGlyph {
    uint32_t unicode;
    const char* name;
};
static constexpr StandInGlyph kStandInGlyphs[] = {
    {0x0027, "quoteright"},   {0x0060, "quoteleft"},    {0x00A0, "space"},    {0x00AD, "hyphen"},
    {0x021A, "Tcommaaccent"}, {0x021B, "tcommaaccent"}, {0x02C9, "macron"},   {0x0394, "Delta"},
    {0x03A9, "Omega"},        {0x03BC, "mu"},           {0x2215, "fraction"}, {0x2219, "periodcentered"},
};

void Type1FontParser::IndexGlyphsByCharacter() {
    glyphsByCharacter.clear();
    glyphsByCharacter.reserve(parsed.size());
    for (int32_t i = 0; i < int32_t(parsed.size()); ++i) {
        const text::detail::GlyphNameCharacter character =
            text::detail::CharacterOfGlyphName(parsed[size_t(i)].name);
        if (character.unicode != 0)
            glyphsByCharacter.push_back({character.unicode, character.variant, character.rank, i});
    }
    // Per character, the preferred glyph first: a plain name before a variant's, then by
    // the name's rank, then the first in the font.
    std::sort(glyphsByCharacter.begin(), glyphsByCharacter.end(),
              [](const CharacterGlyph& a, const CharacterGlyph& b) {
                  if (a.unicode != b.unicode) return a.unicode < b.unicode;
                  if (a.variant != b.variant) return b.variant;
                  if (a.rank != b.rank) return a.rank < b.rank;
                  return a.index < b.index;
              });
}

int32_t Type1FontParser::FindGlyphOfCharacter(uint32_t unicode, std::string_view encoded) {
    auto entry = std::lower_bound(glyphsByCharacter.begin(), glyphsByCharacter.end(), unicode,
                                  [](const CharacterGlyph& g, uint32_t key) { return g.unicode < key; });
    for (; entry != glyphsByCharacter.end() && entry->unicode == unicode; ++entry) {
        // Among variants of the character, the one the font's own vector puts at its code.
        if (entry->variant && !encoded.empty() && encoded != parsed[size_t(entry->index)].name) {
            const text::detail::GlyphNameCharacter own = text::detail::CharacterOfGlyphName(encoded);
            if (own.unicode == unicode) {
                const int32_t index = FindParsedGlyph(encoded);
                if (index >= 0) return index;
            }
        }
        const int32_t index = FindParsedGlyph(parsed[size_t(entry->index)].name);
        if (index >= 0) return index;
    }
    for (const StandInGlyph& standIn : kStandInGlyphs) {
        if (standIn.unicode != unicode) continue;
        const int32_t index = FindParsedGlyph(standIn.name);
        if (index >= 0) return index;
    }
    return -1;
}

void Type1FontParser::DeliverGlyphs() {
    const bool fontSpecific = IsFontSpecificEncoding();
    if (!fontSpecific || font.hasCodeList) IndexGlyphsByCharacter();
    // The glyph of each code first (interpreting the candidates), then the accented ones
    // among them composed, then the glyphs copied into the font.
    int32_t chosenGlyphs[kEncodingCodes];
    for (int32_t code = 0; code < kEncodingCodes; ++code) {
        int32_t index = -1;
        if (fontSpecific) {
            const std::string_view chosen = encoding[size_t(code)];
            if (chosen != ".notdef") index = FindParsedGlyph(chosen);
            // A font of its own encoding that leaves the code empty may still name a glyph
            // for the code's character (a font of euro signs at codes 0 to 15, each named
            // "Euro." and its style): a text asking for that character gets it by name.
            const uint32_t unicode = text::detail::Windows1252ToUnicode(uint32_t(code));
            if (index < 0 && font.hasCodeList && code >= 32 && code != 127 &&
                std::find(font.codes.begin(), font.codes.end(), uint16_t(code)) != font.codes.end())
                index = FindGlyphOfCharacter(unicode, std::string_view());
        } else if (const uint32_t unicode = text::detail::Windows1252ToUnicode(uint32_t(code));
                   code >= 32 && code != 127 && (code < 128 || code >= 160 || unicode != uint32_t(code))) {
            // The glyph of the code's own character by the names that stand for it. A text
            // font's own vector may put a variant of the character's glyph at its code
            // ("zero.oldstyle"); any other glyph at the code is another character's
            // ("lslash" at the code of the superscript three), so the code then gets no
            // glyph rather than a wrong one.
            const std::string_view encoded = font.encodingKind == 2 && size_t(code) < encoding.size()
                                                 ? std::string_view(encoding[size_t(code)])
                                                 : std::string_view();
            index = FindGlyphOfCharacter(unicode, encoded);
        }
        chosenGlyphs[code] = index;
    }
    // Codes above 255 have no place in an encoding vector: a text that asks for one finds
    // its glyph by the names that stand for the character, and a font without one has no
    // glyph for it.
    std::vector<std::pair<int32_t, int32_t>> wideGlyphs;
    if (font.hasCodeList) {
        for (const uint16_t code : font.codes) {
            if (code < kEncodingCodes) continue;
            const int32_t index = FindGlyphOfCharacter(code, std::string_view());
            if (index >= 0) wideGlyphs.emplace_back(code, index);
        }
    }
    ComposeAccentedGlyphs();
    for (int32_t code = 0; code < kEncodingCodes; ++code) {
        if (chosenGlyphs[code] >= 0) DeliverGlyph(code, chosenGlyphs[code]);
    }
    for (const auto& [code, index] : wideGlyphs) DeliverGlyph(code, index);
}

void Type1FontParser::DeliverGlyph(int32_t code, int32_t index) {
    const ParsedGlyph& source = parsed[size_t(index)];
    GlyphStore& store = font.glyphStore;
    if (store.WouldOverflow(GlyphPointCount(parsedStore, source))) return;
    const int32_t first = store.ContourCount();
    const int32_t firstPoint = store.PointCount();
    store.AppendContours(parsedStore, source.firstContour, source.contourCount);
    GlyphRecord& record = font.AddGlyph(code, first, source.contourCount);
    record.nameLength = int32_t(source.name.size());
    record.nameStart = store.AddName(source.name.data(), record.nameLength);
    if (hasFontMatrix) {
        // Points, side bearing and advance all go through the same matrix: points and
        // the side bearing point with its offset, the advance as a vector.
        double lsbX = 0.0, lsbY = 0.0;
        TransformPoint2(lsbX, lsbY, fontMatrix, double(source.leftSideBearing), 0.0);
        // Metrics come straight from hsbw operands: keep them inside int32 when scaled.
        constexpr double kLimit = double(1 << 30);
        record.leftSideBearing = int32_t(std::lround(std::clamp(lsbX, -kLimit, kLimit)));
        record.advanceWidth = int32_t(
            std::lround(std::clamp(double(source.advanceWidth) * fontMatrix.m[0][0], -kLimit, kLimit)));
        for (int32_t i = firstPoint; i < store.PointCount(); ++i)
            store.Point(i) = TransformPoint(store.Point(i));
    } else {
        record.leftSideBearing = source.leftSideBearing;
        record.advanceWidth = source.advanceWidth;
    }
    for (int32_t i = firstPoint; i < store.PointCount(); ++i) {
        const GlyphPoint& p = store.Point(i);
        font.xMin = std::min(font.xMin, p.x);
        font.xMax = std::max(font.xMax, p.x);
        font.yMin = std::min(font.yMin, p.y);
        font.yMax = std::max(font.yMax, p.y);
    }
}

}  // namespace tolbrane
