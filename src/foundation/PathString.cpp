#include "foundation/PathString.h"

#include <cstring>

PathString& PathString::ConstructEmpty() {
    text[0] = '\0';
    return *this;
}

PathString& PathString::ConstructFromCString(const char* source) {
    if (source == nullptr) {
        text[0] = '\0';
        return *this;
    }
    // Callers promise at most 259 characters; a longer text from outside is cut rather
    // than written past the buffer.
    std::size_t length = strnlen(source, kMaxPathChars);
    std::memcpy(text, source, length);
    text[length] = '\0';
    return *this;
}

std::size_t PathString::Length() const { return strnlen(text, kPathBufferSize); }
