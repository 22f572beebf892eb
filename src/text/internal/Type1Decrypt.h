#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace text::detail {

/// Start keys of the two encryption layers of a Type 1 font: the eexec part and each
/// charstring (Adobe Type 1 Font Format, chapter 7).
constexpr uint16_t kEexecKey = 55665;
constexpr uint16_t kCharStringKey = 4330;

/// One step of the Type 1 cipher: the plain byte of a cipher byte; advances the key.
inline uint8_t DecryptByte(uint8_t cipher, uint16_t& key) {
    const uint8_t plain = uint8_t(cipher ^ (key >> 8));
    key = uint16_t((cipher + key) * 52845u + 22719u);
    return plain;
}

/// The plain text of count cipher bytes, starting with key.
std::vector<uint8_t> DecryptBytes(const uint8_t* data, size_t count, uint16_t key);
/// Decrypts count bytes in place, starting with key.
inline void DecryptInPlace(uint8_t* data, size_t count, uint16_t key) {
    for (size_t i = 0; i < count; ++i) data[i] = DecryptByte(data[i], key);
}

/// Decodes hexadecimal text (digits of either case, white space between them passed
/// over) up to the first other character or the end; an odd last digit is dropped.
std::vector<uint8_t> DecodeHexText(const uint8_t* data, size_t count);

/// True when the text at data starts with four hexadecimal digits: the eexec part of
/// such a font is written in hexadecimal, otherwise it is binary.
bool StartsWithHexDigits(const uint8_t* data, size_t count);

/// One segment of a PFB file: its type (1 ASCII, 2 binary, 3 end of file) and where its
/// bytes lie in the file.
struct PfbSegment {
    uint8_t type = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

enum class [[nodiscard]] PfbResult{Ok, NotPfb, Truncated, Malformed};

/// Splits a PFB file image into its segments up to the end-of-file segment (or the end of
/// the data). Every segment header is checked, and every length against the bytes left,
/// before a segment is listed; any other segment type is Malformed.
PfbResult SplitPfbSegments(const uint8_t* data, uint32_t size, std::vector<PfbSegment>& out);

}  // namespace text::detail
