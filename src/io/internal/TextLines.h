#pragma once

#include <vector>

namespace io::detail {

/// The longest line the text readers take at once; the rest of a longer line comes back as
/// the next line.
constexpr int kMaxTextLine = 4096;

/// Splits a line in place at blanks, tabs and line feeds (runs of them separate tokens);
/// each token becomes a zero-terminated text inside the line.
void SplitWords(char* line, std::vector<char*>& outTokens);

/// The C library's decimal conversion of the token's first 255 characters; 0 when there is
/// no number, and 0 for a value that is not finite.
double ParseDouble(const char* token);
/// The C library's integer conversion of the token's first 255 characters, clamped to the
/// 32-bit range; 0 when there is no number.
int ParseInt(const char* token);

}  // namespace io::detail
