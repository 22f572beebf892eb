/*
 * Reads and writes the quoted text values and block ends of stored objects through a CommandIO
 * stream.
 */
#include "app/SceneTextValues.h"

#include "foundation/CommandEnabler.h"
#include "foundation/CommandIO.h"

#include <cstring>
#include <string>

int ReadTextValue(CommandIO& stream, std::string& field, int maxChars) {
    char token[1024];
    if (maxChars < 0) maxChars = 0;
    // Leaves room for the terminator: a limit of 5000 becomes 1023, and a negative one has already
    // become 0.
    if (maxChars > static_cast<int>(sizeof token) - 1) maxChars = static_cast<int>(sizeof token) - 1;
    if (stream.NextToken(token, maxChars + 1) != kCommandOk) return kCommandFailed;
    token[maxChars] = '\0';
    field = token;
    return kCommandOk;
}

void PrintQuotedValue(CommandIO& stream, const char* key, const char* text) {
    stream.PrintLine("%s \"%s\"\n", key, EscapeQuotedText(text).c_str());
}

int ReadBlockEnd(CommandIO& stream, CommandEnabler& object) {
    char name[CommandIO::kTokenSize];
    if (stream.NextToken(name, sizeof name) != kCommandOk) return kCommandFailed;
    // A wrong name fails with the object not popped, though its token has been read.
    if (std::strcmp(name, object.ClassName()) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}
