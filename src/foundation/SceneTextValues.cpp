/*
 * Reads checked values from a scene's command stream and prints texts so that they can be read
 * back. The value readers parse into a local and assign the output only after every check has
 * passed, so a failed read leaves the caller's value as it was. `ReadToken` is the exception,
 * since it empties the buffer before reading. Integers and seeds are parsed here from whole
 * tokens, while doubles, points and switches are parsed by the stream and then checked or
 * converted.
 */
#include "foundation/SceneTextValues.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

namespace scenetext {

int ReadFiniteDouble(CommandIO& stream, double& out) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk || !std::isfinite(value)) return kCommandFailed;
    out = value;
    return kCommandOk;
}

int ReadDoubleInRange(CommandIO& stream, double low, double high, double& out) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    // Written as a negated range test so that NaN, which fails both comparisons, is refused too.
    // `RefuseRead` is called only for a value that was parsed but lies out of range.
    if (!(value >= low && value <= high)) {
        CommandEnabler::RefuseRead();
        return kCommandFailed;
    }
    out = value;
    return kCommandOk;
}

int ReadFinitePoint2(CommandIO& stream, Point2& out) {
    double xy[2] = {};
    if (stream.ReadPoint2(xy) != kCommandOk || !std::isfinite(xy[0]) || !std::isfinite(xy[1]))
        return kCommandFailed;
    out = Point2{xy[0], xy[1]};
    return kCommandOk;
}

int ReadFiniteTriple(CommandIO& stream, double (&out)[3]) {
    double xyz[3] = {};
    if (stream.ReadPoint3(xyz) != kCommandOk) return kCommandFailed;
    for (double value : xyz) {
        if (!std::isfinite(value)) return kCommandFailed;
    }
    // Copied only once all three are known to be finite, so the output never holds a mix of old
    // and new coordinates.
    std::memcpy(out, xyz, sizeof out);
    return kCommandOk;
}

int ReadFinitePoint3(CommandIO& stream, Point3& out) {
    double xyz[3] = {};
    if (ReadFiniteTriple(stream, xyz) != kCommandOk) return kCommandFailed;
    out = Point3{xyz[0], xyz[1], xyz[2]};
    return kCommandOk;
}

int ReadWholeInt(CommandIO& stream, int32_t& out) {
    char token[CommandIO::kTokenSize];
    if (ReadToken(stream, token) != kCommandOk) return kCommandFailed;
    const char* end = token + std::strlen(token);
    int32_t value = 0;
    const auto [next, error] = std::from_chars(token, end, value);
    // The whole token must be consumed: "12" passes, while "12x" and "3.0" stop early and fail. A
    // number beyond 32 bits sets the error.
    if (error != std::errc() || next != end || next == token) return kCommandFailed;
    out = value;
    return kCommandOk;
}

int ReadSwitchInt(CommandIO& stream, int32_t& out) {
    int value = 0;
    if (stream.ReadSwitch(&value) != kCommandOk) return kCommandFailed;
    out = value;
    return kCommandOk;
}

int ReadSwitchFlag(CommandIO& stream, bool& out) {
    int32_t value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    out = value != 0;
    return kCommandOk;
}

int ReadSwitchByte(CommandIO& stream, uint8_t& out) {
    int32_t value = 0;
    if (ReadSwitchInt(stream, value) != kCommandOk) return kCommandFailed;
    // Any non-zero switch value is stored as 1, so 7 does not reach the byte.
    out = value != 0 ? 1 : 0;
    return kCommandOk;
}

int ReadSeed(CommandIO& stream, uint32_t& out) {
    char token[64];
    if (ReadToken(stream, token) != kCommandOk) return kCommandFailed;
    if (std::strcmp(token, "on") == 0 || std::strcmp(token, "off") == 0) {
        // The second letter tells the two words apart: 'n' in "on", 'f' in "off".
        out = token[1] == 'n' ? 1u : 0u;
        return kCommandOk;
    }
    const char* const last = token + std::strlen(token);
    // `std::from_chars` does not accept a leading plus, so it is stepped over; the later `end ==
    // first` test then rejects a lone "+".
    const char* const first = token[0] == '+' ? token + 1 : token;
    long long value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    if (error != std::errc() || end == first || end != last || value < INT32_MIN || value > int64_t(UINT32_MAX))
        return kCommandFailed;
    // Signed and unsigned 32-bit spellings are both accepted, and a negative one wraps modulo
    // 2^32: -1 becomes 4294967295.
    out = uint32_t(value);
    return kCommandOk;
}

int ReadToken(CommandIO& stream, char* buffer, int size) {
    if (size <= 0) return kCommandFailed;
    buffer[0] = '\0';
    if (stream.NextToken(buffer, size) != kCommandOk) return kCommandFailed;
    // Forces a terminator into the last byte, so that callers can run `strlen` on the buffer.
    buffer[size - 1] = '\0';
    return kCommandOk;
}

int PrintQuoted(CommandIO& stream, const char* key, const char* text) {
    return stream.PrintLine("%s \"%s\"\n", key, EscapeQuotedText(text).c_str());
}

// Decides whether a text can be printed without quotes. An empty text would leave no token after
// the key, and '#' matters only as the first character: "a#b" stays bare, "#a" and "my file" get
// quotes.
static bool ReadsBackBare(const char* text) {
    if (text == nullptr || text[0] == '\0' || text[0] == '#') return false;
    if (std::strcmp(text, "**EndOfStream**") == 0) return false;
    for (const char* p = text; *p != '\0'; ++p)
        if (*p == '"' || *p == '\\' || *p == ' ' || *p == '\t' || *p == '\n' || *p == '\r') return false;
    return true;
}

int PrintToken(CommandIO& stream, const char* key, const char* text) {
    if (ReadsBackBare(text)) return stream.PrintLine("%s %s\n", key, text);
    return PrintQuoted(stream, key, text);
}

}  // namespace scenetext
