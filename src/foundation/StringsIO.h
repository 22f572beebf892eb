#pragma once

#include "foundation/CommandIO.h"

#include <cstdint>
#include <cstdio>

/// The scene-command stream over C strings compiled into the system (the built-in bevel
/// profiles and primitive objects): one line of text per string, the list ended by a null
/// or empty string. Written text goes to the standard output as C string literals, so
/// that it can be compiled in. Quoted tokens know no escape here.
class StringsIO : public CommandIO {
public:
    explicit StringsIO(CommandEnabler* root);

    /// Reads from the strings: with stride 0, strings is an array of string pointers;
    /// otherwise strings[0] is one block of strings stride bytes apart (each at most
    /// stride characters). Returns -1 (and no source) when the first string is absent,
    /// else 0.
    int SetStrings(const char* const* strings, int stride);

    /// Blanks, then the line up to its first line feed as a C string literal followed by
    /// a comma, on a line of its own.
    int WriteLine() override;
    int WriteBytes(const void* bytes, int count) override;
    int WriteLogLine() override;
    bool HasInput() override;
    /// The offset of the current position in the current string.
    int BytePosition() override;
    int NextToken(char* buffer, int size) override;
    int ReadBytes(void* buffer, int count) override;

private:
    const char* StringAt(int index) const;

    const char* const* source = nullptr;
    int nextIndex = 0;
    int stride = 0;
    const char* lineStart = nullptr;
    const char* lineEnd = nullptr;
    const char* current = nullptr;  // null when a new string must be taken
    std::FILE* output;
    std::FILE* log;
};
