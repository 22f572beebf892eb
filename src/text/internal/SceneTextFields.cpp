#include "text/internal/SceneTextFields.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <charconv>
#include <cstdio>
#include <cstring>

namespace text::detail {

// "end" tokens longer than any class name are cut; they cannot match anyway.
static constexpr int kEndTokenSize = 64;

void CopyEscaped(const char* text, char (&out)[kQuotedNameSize]) {
    std::snprintf(out, sizeof out, "%s", text);
    EscapeQuotes(out);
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
