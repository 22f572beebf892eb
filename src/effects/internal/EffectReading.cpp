/*
 * Token-level helpers for keyword records: they fetch words, close a block and translate between
 * words and their numeric values.
 */
#include "effects/internal/EffectReading.h"

#include "foundation/CommandIO.h"

#include <cstring>

namespace effects::detail {

Matrix4 IdentityMatrix() {
    Matrix4 m;
    m.SetIdentity();
    return m;
}

bool ReadToken(CommandIO& stream, char* buffer, int size) {
    // The buffer starts out as an empty string, so size must be at least 1.
    buffer[0] = '\0';
    return stream.NextToken(buffer, size) == kCommandOk;
}

int ReadEnd(CommandIO& stream, const char* className) {
    char word[64];
    if (!ReadToken(stream, word, sizeof word) || std::strcmp(word, className) != 0) return kCommandFailed;
    stream.PopObject();
    return kCommandOk;
}

int FindWord(const char* word, const char* const* words, int count) {
    for (int i = 0; i < count; ++i)
        if (std::strcmp(word, words[i]) == 0) return i;
    return -1;
}

const char* WordOf(int value, int first, const char* const* words, int count, const char* fallback) {
    // With first 1 and count 3, values 1 to 3 pick words[0] to words[2], while 0 and 4 give the
    // fallback.
    if (value < first || value >= first + count) return fallback;
    return words[value - first];
}

}  // namespace effects::detail
