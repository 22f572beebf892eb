/*
 * Skips the rest of a command block whose opening "begin" has already been read.
 */
#include "objects/internal/ObjectCommands.h"

#include "foundation/CommandIO.h"

#include <cmath>
#include <cstring>

namespace objects::detail {

void SkipBlock(CommandIO& stream) {
    char token[CommandIO::kTokenSize];
    int depth = 0;
    while (stream.NextToken(token, sizeof token) == kCommandOk) {
        token[sizeof token - 1] = '\0';
        if (std::strcmp(token, "**EndOfStream**") == 0) return;
        if (std::strcmp(token, "begin") == 0) {
            ++depth;
        } else if (std::strcmp(token, "end") == 0) {
            // The token after "end" is consumed too. At depth 0 this "end" closes the caller's
            // block, otherwise a nested one.
            if (stream.NextToken(token, sizeof token) != kCommandOk) return;
            if (depth == 0) return;
            --depth;
        }
    }
}

}  // namespace objects::detail
