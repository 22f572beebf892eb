#pragma once

#include <cstdint>

class CommandEnabler;
class CommandIO;

namespace text::detail {

/// Size of the name fields and of their escaped copies when written.
inline constexpr int kQuotedNameSize = 256;
/// Copies text into out, cut to 255 characters, with its quotes escaped for scene text.
void CopyEscaped(const char* text, char (&out)[kQuotedNameSize]);

/// Handles "end <class>": pops the object when the token names its class, else fails.
int HandleBlockEnd(CommandIO& stream, CommandEnabler& object);

}  // namespace text::detail
