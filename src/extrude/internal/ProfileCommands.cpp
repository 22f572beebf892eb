/*
 * Checks the class name that ends a profile block and pops the block from the command stream only
 * when it matches.
 */
#include "extrude/internal/ProfileCommands.h"

#include "foundation/CommandIO.h"
#include "scene/SceneMember.h"

#include <cstring>

namespace extrude::detail {

int ReadBlockEnd(CommandIO& stream, const char* className) {
    char token[SceneMember::kPortNameSize] = {};
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    // Ends the token even where it fills the array, since strcmp needs a terminator.
    token[sizeof token - 1] = '\0';
    if (std::strcmp(token, className) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

}  // namespace extrude::detail
