/*
 * Cuts a text line into words without copying them, and turns single words into numbers that are
 * finite or fit 32 bits whatever the word holds.
 */
#include "io/internal/TextLines.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace io::detail {

void SplitWords(char* line, std::vector<char*>& outTokens) {
    outTokens.clear();
    char* p = line;
    while (*p != '\0') {
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
        if (*p == '\0') break;
        outTokens.push_back(p);
        while (*p != '\0' && *p != ' ' && *p != '\t' && *p != '\n') ++p;
        // Ends the word on its separator and steps past it; at the end of the line the terminator
        // stays, so the outer loop stops.
        if (*p != '\0') *p++ = '\0';
    }
}

// A token is read through a copy of at most 255 characters, as the conversions of the
// formats' own readers do.
static const char* Bounded(const char* token, char (&copy)[256]) {
    const size_t length = strnlen(token, 255);
    std::memcpy(copy, token, length);
    copy[length] = '\0';
    return copy;
}

double ParseDouble(const char* token) {
    char copy[256];
    const double value = std::strtod(Bounded(token, copy), nullptr);
    return std::isfinite(value) ? value : 0.0;
}

int ParseInt(const char* token) {
    char copy[256];
    const long long value = std::strtoll(Bounded(token, copy), nullptr, 10);
    // 2147483648 gives 2147483647; strtoll saturates on longer numbers, so they clamp too.
    if (value > INT32_MAX) return INT32_MAX;
    if (value < INT32_MIN) return INT32_MIN;
    return int(value);
}

}  // namespace io::detail
