/*
 * Cuts one line into blank-separated or quoted tokens, with `position` carrying the progress from
 * call to call.
 */
#include "foundation/internal/LineTokenizer.h"

#include "foundation/CommandIO.h"

#include <cstring>

namespace foundation::detail {

void CopyTokenCut(const char* first, const char* last, char* out, int size) {
    if (out == nullptr || size <= 0) return;
    size_t length = static_cast<size_t>(last - first);
    if (length > static_cast<size_t>(size - 1)) length = static_cast<size_t>(size - 1);
    std::memcpy(out, first, length);
    out[length] = '\0';
}

bool NextLineToken(const char*& position, const char* end, char* out, int size) {
    const char* p = position;
    while (p < end && IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
    // A "#" starts a comment only where a token would begin; a#b stays one token.
    if (p >= end || *p == '#') {
        position = end;
        return false;
    }
    if (*p == '"') {
        const char* open = p + 1;
        const auto* close = static_cast<const char*>(std::memchr(open, '"', static_cast<size_t>(end - open)));
        if (close == nullptr) {
            position = end;
            return false;
        }
        // An empty pair of quotes gives an empty token and still returns true.
        CopyTokenCut(open, close, out, size);
        position = close + 1;
        return true;
    }
    const char* first = p;
    while (p < end && !IsTokenSpace(static_cast<unsigned char>(*p))) ++p;
    CopyTokenCut(first, p, out, size);
    // Steps over the one blank that ended the token, but never beyond the end of the line.
    position = p < end ? p + 1 : end;
    return true;
}

}  // namespace foundation::detail
