#include "text/internal/SceneTextFields.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace text::detail {

// "end" tokens longer than any class name are cut; they cannot match anyway.
static constexpr int kEndTokenSize = 64;

int ReadWholeInt(CommandIO& stream, int32_t& field) {
    char token[CommandIO::kTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    const char* end = token + std::strlen(token);
    int32_t value = 0;
    const auto [ptr, ec] = std::from_chars(token, end, value);
    if (ec != std::errc() || ptr != end) return kCommandFailed;
    field = value;
    return kCommandOk;
}

int ReadReal(CommandIO& stream, double& field) {
    double value = 0.0;
    if (stream.ReadDouble(&value) != kCommandOk) return kCommandFailed;
    field = value;
    return kCommandOk;
}

int ReadTriple(CommandIO& stream, double (&field)[3]) {
    double values[3];
    if (stream.ReadPoint3(values) != kCommandOk) return kCommandFailed;
    std::memcpy(field, values, sizeof field);
    return kCommandOk;
}

int ReadFlag(CommandIO& stream, bool& field) {
    int32_t value = 0;
    if (ReadWholeInt(stream, value) != kCommandOk) return kCommandFailed;
    field = value != 0;
    return kCommandOk;
}

void CopyEscaped(const char* text, char (&out)[kQuotedNameSize]) {
    std::snprintf(out, sizeof out, "%s", text);
    EscapeQuotes(out);
}

void PrintQuoted(CommandIO& stream, const char* key, const char* text) {
    char escaped[kQuotedNameSize];
    CopyEscaped(text, escaped);
    stream.PrintLine("%s \"%s\"\n", key, escaped);
}

int HandleBlockEnd(CommandIO& stream, CommandEnabler& object) {
    char token[kEndTokenSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    if (std::strcmp(token, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

}  // namespace text::detail
