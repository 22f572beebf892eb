#pragma once

#include "foundation/Matrix4.h"

class CommandIO;

namespace effects::detail {

/// The identity matrix (a `Matrix4` is not initialised by its constructor).
Matrix4 IdentityMatrix();
/// The next token into the buffer (cut to size - 1 characters); false at the end of input.
bool ReadToken(CommandIO& stream, char* buffer, int size);
/// The "end" handler of a record: the next word must be the class name; then the record
/// is popped and the answer is 0, otherwise -1.
int ReadEnd(CommandIO& stream, const char* className);
/// The index of the word in the list (exact comparison), or -1.
int FindWord(const char* word, const char* const* words, int count);
/// The list's word for a value from first to first + count - 1, else the fallback word.
const char* WordOf(int value, int first, const char* const* words, int count, const char* fallback);

}  // namespace effects::detail
