#pragma once

namespace foundation::detail {

/// The tokenizer of the line-based scene-command streams (`StringsIO`, `TerminalIO`):
/// takes the next token of the line [position, end) into out (cut to size - 1 characters,
/// zero-terminated). Returns true with position after the token's delimiter, or false
/// when the line holds no further token (blank rest, a "#" comment, or a quoted token
/// without its closing quote, which drops the rest of the line). These streams know no
/// escape inside quotes.
bool NextLineToken(const char*& position, const char* end, char* out, int size);

/// Copies [first, last) into out, cut to size - 1 characters and zero-terminated; nothing
/// for a null out or a size below 1.
void CopyTokenCut(const char* first, const char* last, char* out, int size);

}  // namespace foundation::detail
