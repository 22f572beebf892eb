/*
 * Undoes the wrappings of Type 1 font data: the byte cipher, hexadecimal text and PFB segments.
 * The helpers are independent and keep no state between calls. PFB splitting yields offsets into
 * the caller's image, not copies, so that image must outlive their use.
 */
#include "text/internal/Type1Decrypt.h"

namespace text::detail {

// The key is a by-value copy that each cipher byte advances, so decryption has to start at the
// first byte of an encrypted run.
std::vector<uint8_t> DecryptBytes(const uint8_t* data, size_t count, uint16_t key) {
    std::vector<uint8_t> plain(count);
    for (size_t i = 0; i < count; ++i) plain[i] = DecryptByte(data[i], key);
    return plain;
}

static int HexValue(uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

static bool IsSpace(uint8_t c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

std::vector<uint8_t> DecodeHexText(const uint8_t* data, size_t count) {
    std::vector<uint8_t> bytes;
    bytes.reserve(count / 2);
    // Holds the first digit of a pair, or -1 between pairs, so white space may even split a pair:
    // "4 a" gives 0x4A.
    int high = -1;
    for (size_t i = 0; i < count; ++i) {
        const uint8_t c = data[i];
        if (IsSpace(c)) continue;
        const int value = HexValue(c);
        if (value < 0) break;
        if (high < 0) {
            high = value;
        } else {
            bytes.push_back(uint8_t(high << 4 | value));
            high = -1;
        }
    }
    return bytes;
}

bool StartsWithHexDigits(const uint8_t* data, size_t count) {
    if (count < 4) return false;
    for (size_t i = 0; i < 4; ++i) {
        if (HexValue(data[i]) < 0) return false;
    }
    return true;
}

PfbResult SplitPfbSegments(const uint8_t* data, uint32_t size, std::vector<PfbSegment>& out) {
    out.clear();
    if (size == 0 || data[0] != 0x80) return PfbResult::NotPfb;
    uint32_t position = 0;
    while (position < size) {
        if (data[position] != 0x80) return PfbResult::Malformed;
        if (size - position < 2) return PfbResult::Truncated;
        const uint8_t type = data[position + 1];
        // Tested before the six-byte check because an end segment has only the marker and type,
        // with no length.
        if (type == 3) return PfbResult::Ok;
        if (type != 1 && type != 2) return PfbResult::Malformed;
        if (size - position < 6) return PfbResult::Truncated;
        // Segment lengths are stored least significant byte first.
        const uint32_t length = uint32_t(data[position + 2]) | uint32_t(data[position + 3]) << 8 |
                                uint32_t(data[position + 4]) << 16 | uint32_t(data[position + 5]) << 24;
        position += 6;
        // Comparing with the bytes left avoids the overflow that position + length could cause,
        // and keeps position within size.
        if (length > size - position) return PfbResult::Truncated;
        out.push_back({type, position, length});
        position += length;
    }
    // Some writers leave out the end-of-file segment; the segments read are complete.
    return PfbResult::Ok;
}

}  // namespace text::detail
