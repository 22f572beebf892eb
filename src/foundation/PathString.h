#pragma once

#include "foundation/GrowArray.h"

#include <cstddef>

/// Size of every path buffer in the system: 259 characters and the closing NUL.
inline constexpr std::size_t kPathBufferSize = 260;
/// The longest path text a `PathString` holds.
inline constexpr std::size_t kMaxPathChars = kPathBufferSize - 1;

/// One NUL-terminated 8-bit path in a fixed 260-byte buffer. Owns no heap memory.
/// Paths inside the system use the forward-slash form ("C:/Data/file.ai", "/home/me/x.qvp");
/// every operation that fills one from outside text cuts it to 259 characters.
struct PathString {
    char text[kPathBufferSize];

    PathString() { text[0] = '\0'; }
    /// Copies the text unchanged apart from the cut to 259 characters.
    explicit PathString(const char* source) { ConstructFromCString(source); }

    /// Makes the path empty; returns it.
    PathString& ConstructEmpty();
    /// Copies the text as it is (no slash conversion), cut to 259 characters; a null
    /// text gives an empty path. Returns the path.
    PathString& ConstructFromCString(const char* source);

    const char* CStr() const { return text; }
    char* Data() { return text; }
    bool IsEmpty() const { return text[0] == '\0'; }
    std::size_t Length() const;
};

/// A growable list of paths; new elements are empty paths (the storage is zero-filled).
using PathArray = GrowArray<PathString>;
