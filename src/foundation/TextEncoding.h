#pragma once

#include <cstdint>

/// Outcome of a UTF conversion. The numeric values are part of the interface.
enum class UtfResult : int {
    Ok = 0,               ///< the whole source was converted
    SourceExhausted = 1,  ///< the source ends inside a character
    TargetExhausted = 2,  ///< the next character does not fit the target
    SourceIllegal = 3,    ///< the source holds an ill-formed or illegal value
};

/// Strict conversion stops at unpaired surrogates; lenient conversion passes them on or
/// writes U+FFFD, as each converter describes.
enum class UtfMode : int { Strict = 0, Lenient = 1 };

/// Each converter converts whole characters from [source, sourceEnd) into [target, targetEnd)
/// while they fit, moves both start pointers to where it stopped, and never NUL-terminates.
UtfResult Utf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd, std::uint8_t*& target,
                      std::uint8_t* targetEnd, UtfMode mode);
UtfResult Utf16ToUtf32(const char16_t*& source, const char16_t* sourceEnd, char32_t*& target,
                       char32_t* targetEnd, UtfMode mode);
UtfResult Utf32ToUtf16(const char32_t*& source, const char32_t* sourceEnd, char16_t*& target,
                       char16_t* targetEnd, UtfMode mode);
UtfResult Utf32ToUtf8(const char32_t*& source, const char32_t* sourceEnd, std::uint8_t*& target,
                      std::uint8_t* targetEnd, UtfMode mode);
UtfResult Utf8ToUtf16(const std::uint8_t*& source, const std::uint8_t* sourceEnd, char16_t*& target,
                      char16_t* targetEnd, UtfMode mode);
UtfResult Utf8ToUtf32(const std::uint8_t*& source, const std::uint8_t* sourceEnd, char32_t*& target,
                      char32_t* targetEnd, UtfMode mode);

/// True when the `length` bytes (1 to 4) form one well-formed UTF-8 sequence.
bool IsLegalUtf8(const std::uint8_t* bytes, int length);
/// True when the sequence that starts at `start` (its length taken from the lead byte) lies
/// before `end` and is well formed.
bool IsLegalUtf8Sequence(const std::uint8_t* start, const std::uint8_t* end);
