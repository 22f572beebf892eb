#pragma once

#include <cstdint>

class CommandEnabler;
class CommandIO;

namespace text::detail {

// Readers of one scene-text value into a field of a text block, character or attribute
// set. Each returns 0, or -1 with the field untouched when the value cannot be read.

/// A decimal integer that must fill the whole token ("12x" and "1.5" fail).
int ReadWholeInt(CommandIO& stream, int32_t& field);
/// A number as `CommandIO::ReadDouble` takes it.
int ReadReal(CommandIO& stream, double& field);
/// Three numbers.
int ReadTriple(CommandIO& stream, double (&field)[3]);
/// An integer as `ReadWholeInt`; any value but 0 sets the flag.
int ReadFlag(CommandIO& stream, bool& field);

/// Size of the name fields and of their escaped copies when written.
inline constexpr int kQuotedNameSize = 256;
/// Copies text into out, cut to 255 characters, with its quotes escaped for scene text.
void CopyEscaped(const char* text, char (&out)[kQuotedNameSize]);
/// Writes the line `key "text"`, text as `CopyEscaped` makes it.
void PrintQuoted(CommandIO& stream, const char* key, const char* text);

/// Handles "end <class>": pops the object when the token names its class, else fails.
int HandleBlockEnd(CommandIO& stream, CommandEnabler& object);

}  // namespace text::detail
