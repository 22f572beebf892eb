/*
 * Converts text between UTF-8, UTF-16 and UTF-32, one character at a time and with no state kept
 * between calls. The converters from UTF-8 and UTF-16 decode through ReadUtf8 and ReadUtf16; those
 * from UTF-32 take each unit as the code point. A converter makes sure the whole character fits
 * before it writes any of it. On an early return the source pointer stands at the first character
 * not converted and the target pointer just past the last one written, so a caller can supply more
 * input or room and call again.
 */
#include "foundation/TextEncoding.h"

// Tables of the UTF-8 encoding rule.
static constexpr char32_t kReplacementChar = 0xFFFD;
static constexpr char32_t kMaxLegal = 0x10FFFF;
static constexpr char32_t kHighSurrogateStart = 0xD800;
static constexpr char32_t kHighSurrogateEnd = 0xDBFF;
static constexpr char32_t kLowSurrogateStart = 0xDC00;
static constexpr char32_t kLowSurrogateEnd = 0xDFFF;
// A surrogate pair carries the 20 bits of c - 0x10000, ten in each half. The shift, base and mask
// here split and join those bits.
static constexpr int kHalfShift = 10;
static constexpr char32_t kHalfBase = 0x10000;
static constexpr char32_t kHalfMask = 0x3FF;

// Trailing bytes after each lead byte; 5- and 6-byte forms count so that they can be skipped
// as a unit and then rejected.
static int TrailingBytes(std::uint8_t lead) {
    // Stray trailing bytes (0x80 to 0xBF) also count as length one here; IsLegalUtf8 is what
    // refuses them.
    if (lead < 0xC0) return 0;
    if (lead < 0xE0) return 1;
    if (lead < 0xF0) return 2;
    if (lead < 0xF8) return 3;
    if (lead < 0xFC) return 4;
    return 5;
}

// What the accumulated bytes of a sequence carry beyond its value: the lead-byte prefix and
// the 0x80 of every trailing byte, each shifted into place.
static constexpr char32_t kOffsetsFromUtf8[6] = {0x00000000, 0x00003080, 0x000E2080,
                                                 0x03C82080, 0xFA082080, 0x82082080};
// Indexed by the sequence length, 1 to 4. The mark for length 1 is zero, so ASCII passes through
// unchanged.
static constexpr std::uint8_t kFirstByteMark[5] = {0x00, 0x00, 0xC0, 0xE0, 0xF0};

// One range test covers both halves, because the low surrogates begin right after the high ones
// end.
static bool IsSurrogate(char32_t c) { return c >= kHighSurrogateStart && c <= kLowSurrogateEnd; }

// Gives 3 for a lone surrogate too, which lenient conversion relies on. Callers pass at most
// 0x10FFFF, so 4 is enough for the rest.
static int Utf8Length(char32_t c) {
    if (c < 0x80) return 1;
    if (c < 0x800) return 2;
    if (c < 0x10000) return 3;
    return 4;
}

// Writes the bytes of one character from the last to the first.
static void WriteUtf8(std::uint8_t* out, char32_t c, int length) {
    // Going backwards lets each step take the low six bits and shift them away, leaving the lead
    // byte's bits at the end. U+20AC with length 3 gives 0xAC, then 0x82, then 0x02 | 0xE0 = 0xE2,
    // so the bytes read E2 82 AC. The caller must have checked that `length` bytes fit.
    for (int i = length - 1; i > 0; --i) {
        out[i] = static_cast<std::uint8_t>((c | 0x80) & 0xBF);
        c >>= 6;
    }
    out[0] = static_cast<std::uint8_t>(c | kFirstByteMark[length]);
}

// Reads one UTF-16 character. Returns Ok with the code point, or the failure; `source` is
// left past the character only on Ok.
static UtfResult ReadUtf16(const char16_t*& source, const char16_t* sourceEnd, UtfMode mode, char32_t& out) {
    // The caller must make sure that at least one unit is left, as the first is read without a
    // check.
    const char16_t* start = source;
    char32_t c = *source++;
    if (c >= kHighSurrogateStart && c <= kHighSurrogateEnd) {
        // A high surrogate as the last unit may have its partner in the next chunk, so both modes
        // report an exhausted source rather than an illegal one.
        if (source >= sourceEnd) {
            source = start;
            return UtfResult::SourceExhausted;
        }
        char32_t low = *source;
        if (low >= kLowSurrogateStart && low <= kLowSurrogateEnd) {
            ++source;
            // Joins the pair: D83D DE00 gives (0x3D << 10) + 0x200 + 0x10000 = 0x1F600.
            out = ((c - kHighSurrogateStart) << kHalfShift) + (low - kLowSurrogateStart) + kHalfBase;
            return UtfResult::Ok;
        }
        if (mode == UtfMode::Strict) {
            source = start;
            return UtfResult::SourceIllegal;
        }
    } else if (mode == UtfMode::Strict && c >= kLowSurrogateStart && c <= kLowSurrogateEnd) {
        source = start;
        return UtfResult::SourceIllegal;
    }
    // In lenient mode an unpaired surrogate also arrives here and is passed on as its own value.
    // After an unpaired high one only that unit is consumed, so the unit behind it is read afresh
    // as the next character.
    out = c;
    return UtfResult::Ok;
}

UtfResult Utf16ToUtf8(const char16_t*& source, const char16_t* sourceEnd, std::uint8_t*& target,
                      std::uint8_t* targetEnd, UtfMode mode) {
    while (source < sourceEnd) {
        const char16_t* start = source;
        char32_t c = 0;
        UtfResult read = ReadUtf16(source, sourceEnd, mode, c);
        if (read != UtfResult::Ok) return read;
        int length = Utf8Length(c);
        if (targetEnd - target < length) {
            // ReadUtf16 has already moved the source past the character, so it is put back for the
            // next call to convert it again.
            source = start;
            return UtfResult::TargetExhausted;
        }
        // A surrogate let through in lenient mode becomes three bytes, D800 for example ED A0 80,
        // which IsLegalUtf8 refuses when the text is read back.
        WriteUtf8(target, c, length);
        target += length;
    }
    return UtfResult::Ok;
}

UtfResult Utf16ToUtf32(const char16_t*& source, const char16_t* sourceEnd, char32_t*& target,
                       char32_t* targetEnd, UtfMode mode) {
    while (source < sourceEnd) {
        const char16_t* start = source;
        char32_t c = 0;
        UtfResult read = ReadUtf16(source, sourceEnd, mode, c);
        if (read != UtfResult::Ok) return read;
        if (target >= targetEnd) {
            source = start;
            return UtfResult::TargetExhausted;
        }
        *target++ = c;
    }
    return UtfResult::Ok;
}

UtfResult Utf32ToUtf16(const char32_t*& source, const char32_t* sourceEnd, char16_t*& target,
                       char16_t* targetEnd, UtfMode mode) {
    // Holds SourceIllegal once strict mode has passed over a value above 0x10FFFF. An early return
    // for another reason replaces it.
    UtfResult result = UtfResult::Ok;
    while (source < sourceEnd) {
        if (target >= targetEnd) return UtfResult::TargetExhausted;
        char32_t c = *source++;
        if (c <= 0xFFFF) {
            if (IsSurrogate(c)) {
                if (mode == UtfMode::Strict) {
                    --source;
                    return UtfResult::SourceIllegal;
                }
                *target++ = static_cast<char16_t>(kReplacementChar);
            } else {
                *target++ = static_cast<char16_t>(c);
            }
        } else if (c > kMaxLegal) {
            // Strict mode reports the value but goes on past it.
            if (mode == UtfMode::Strict)
                result = UtfResult::SourceIllegal;
            else
                *target++ = static_cast<char16_t>(kReplacementChar);
        } else {
            // The check at the top of the loop guarantees room for one unit only; a pair needs
            // two, and half a pair must never be written.
            if (targetEnd - target < 2) {
                --source;
                return UtfResult::TargetExhausted;
            }
            // For 0x1F600 the rest is 0xF600: its upper ten bits 0x3D give D83D, its lower ten
            // bits 0x200 give DE00.
            c -= kHalfBase;
            *target++ = static_cast<char16_t>((c >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<char16_t>((c & kHalfMask) + kLowSurrogateStart);
        }
    }
    return result;
}

UtfResult Utf32ToUtf8(const char32_t*& source, const char32_t* sourceEnd, std::uint8_t*& target,
                      std::uint8_t* targetEnd, UtfMode mode) {
    UtfResult result = UtfResult::Ok;
    while (source < sourceEnd) {
        char32_t c = *source;
        // The source has not moved yet, so it is left pointing at the surrogate. Lenient mode goes
        // on and encodes it in three bytes.
        if (mode == UtfMode::Strict && IsSurrogate(c)) return UtfResult::SourceIllegal;
        UtfResult characterResult = UtfResult::Ok;
        int length = 0;
        if (c <= kMaxLegal) {
            length = Utf8Length(c);
        } else {
            // A value above 0x10FFFF is written as U+FFFD in both modes, and the conversion goes
            // on but ends with SourceIllegal.
            c = kReplacementChar;
            length = 3;
            characterResult = UtfResult::SourceIllegal;
        }
        if (targetEnd - target < length) return UtfResult::TargetExhausted;
        ++source;
        // Recorded only after the room check, so a character that did not fit is judged anew on
        // the next call.
        if (characterResult != UtfResult::Ok) result = characterResult;
        WriteUtf8(target, c, length);
        target += length;
    }
    return result;
}

// Reads one UTF-8 sequence into `out`. Returns Ok with `source` past it, or a failure with
// `source` unchanged.
static UtfResult ReadUtf8(const std::uint8_t*& source, const std::uint8_t* sourceEnd, char32_t& out) {
    int trailing = TrailingBytes(*source);
    // Tested before the bytes are examined: a sequence cut off by the end counts as exhausted even
    // if the bytes present are already wrong.
    if (trailing >= sourceEnd - source) return UtfResult::SourceExhausted;
    // There is no mode here, so ill-formed bytes, encoded surrogates among them, stop strict and
    // lenient conversion alike.
    if (!IsLegalUtf8(source, trailing + 1)) return UtfResult::SourceIllegal;
    char32_t c = 0;
    for (int i = 0; i <= trailing; ++i) {
        // Adds the bytes with their marker bits still in and removes all the markers with one
        // subtraction. C3 A9 gives (0xC3 << 6) + 0xA9 = 0x3169, less 0x3080 is 0xE9.
        c += source[i];
        if (i < trailing) c <<= 6;
    }
    out = c - kOffsetsFromUtf8[trailing];
    source += trailing + 1;
    return UtfResult::Ok;
}

UtfResult Utf8ToUtf16(const std::uint8_t*& source, const std::uint8_t* sourceEnd, char16_t*& target,
                      char16_t* targetEnd, UtfMode mode) {
    while (source < sourceEnd) {
        const std::uint8_t* start = source;
        char32_t c = 0;
        UtfResult read = ReadUtf8(source, sourceEnd, c);
        if (read != UtfResult::Ok) return read;
        // Checked after the read, so ill-formed input is reported ahead of a full target.
        if (target >= targetEnd) {
            source = start;
            return UtfResult::TargetExhausted;
        }
        if (IsSurrogate(c) || c > kMaxLegal) {
            if (mode == UtfMode::Strict) {
                source = start;
                return UtfResult::SourceIllegal;
            }
            *target++ = static_cast<char16_t>(kReplacementChar);
        } else if (c <= 0xFFFF) {
            *target++ = static_cast<char16_t>(c);
        } else {
            // Characters above 0xFFFF need two units, while the earlier check made sure of only
            // one.
            if (targetEnd - target < 2) {
                source = start;
                return UtfResult::TargetExhausted;
            }
            c -= kHalfBase;
            *target++ = static_cast<char16_t>((c >> kHalfShift) + kHighSurrogateStart);
            *target++ = static_cast<char16_t>((c & kHalfMask) + kLowSurrogateStart);
        }
    }
    return UtfResult::Ok;
}

UtfResult Utf8ToUtf32(const std::uint8_t*& source, const std::uint8_t* sourceEnd, char32_t*& target,
                      char32_t* targetEnd, UtfMode mode) {
    UtfResult result = UtfResult::Ok;
    while (source < sourceEnd) {
        const std::uint8_t* start = source;
        char32_t c = 0;
        UtfResult read = ReadUtf8(source, sourceEnd, c);
        if (read != UtfResult::Ok) return read;
        if (target >= targetEnd) {
            source = start;
            return UtfResult::TargetExhausted;
        }
        if (c > kMaxLegal) {
            result = UtfResult::SourceIllegal;
            *target++ = kReplacementChar;
        } else if (IsSurrogate(c)) {
            if (mode == UtfMode::Strict) {
                source = start;
                return UtfResult::SourceIllegal;
            }
            *target++ = kReplacementChar;
        } else {
            *target++ = c;
        }
    }
    return result;
}

bool IsLegalUtf8(const std::uint8_t* bytes, int length) {
    // The length is not compared with the lead byte: it has to be the one that byte announces, as
    // ReadUtf8 and IsLegalUtf8Sequence take it from TrailingBytes. The 5- and 6-byte forms are
    // refused here.
    if (bytes == nullptr || length < 1 || length > 4) return false;
    // Every trailing byte is 10xxxxxx.
    for (int i = 1; i < length; ++i) {
        if (bytes[i] < 0x80 || bytes[i] > 0xBF) return false;
    }
    const std::uint8_t lead = bytes[0];
    if (length >= 2) {
        const std::uint8_t second = bytes[1];
        // Four lead bytes allow only part of the trailing range in second place. E0 9F BF would be
        // U+07FF, which fits two bytes; ED A0 80 would be U+D800; F0 8F BF BF would be U+FFFF; F4
        // 90 80 80 would be 0x110000.
        switch (lead) {
            case 0xE0:  // overlong three-byte forms
                if (second < 0xA0) return false;
                break;
            case 0xED:  // encoded surrogates
                if (second > 0x9F) return false;
                break;
            case 0xF0:  // overlong four-byte forms
                if (second < 0x90) return false;
                break;
            case 0xF4:  // beyond U+10FFFF
                if (second > 0x8F) return false;
                break;
            default:
                if (second < 0x80) return false;
                break;
        }
    }
    // Refuses trailing bytes in lead position, and C0 and C1, which could only start overlong
    // forms of ASCII.
    if (lead >= 0x80 && lead < 0xC2) return false;
    return lead <= 0xF4;
}

bool IsLegalUtf8Sequence(const std::uint8_t* start, const std::uint8_t* end) {
    if (start == nullptr || start >= end) return false;
    int length = TrailingBytes(*start) + 1;
    // Must come before IsLegalUtf8, which reads `length` bytes without knowing where the buffer
    // ends.
    if (length > end - start) return false;
    return IsLegalUtf8(start, length);
}
