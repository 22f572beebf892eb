#pragma once

#include <cstdint>

namespace text::detail {

/// The number bytes that Type 1 charstrings, Type 2 charstrings and CFF DICT data share:
/// a byte from 32 to 246 is a small integer by itself; 247 to 254 start a two-byte
/// integer (positive up to 250, negative from 251). Each format gives 255 its own
/// meaning (Type 1: a 32-bit integer follows; Type 2: a 16.16 number follows).
constexpr uint8_t kFirstSmallInt = 32;
constexpr uint8_t kLastSmallInt = 246;
constexpr uint8_t kFirstPositiveTwoByte = 247;
constexpr uint8_t kLastPositiveTwoByte = 250;
constexpr uint8_t kFirstNegativeTwoByte = 251;
constexpr uint8_t kLastTwoByte = 254;
constexpr uint8_t kLongNumberPrefix = 255;

/// The value of a small-integer byte (kFirstSmallInt .. kLastSmallInt): -107 .. 107.
constexpr int32_t SmallIntValue(uint8_t b) {
    constexpr int32_t kSmallIntBias = 139;
    return int32_t(b) - kSmallIntBias;
}

/// The value of a two-byte integer whose first byte b0 lies in kFirstPositiveTwoByte ..
/// kLastTwoByte: ±108 .. ±1131.
constexpr int32_t TwoByteIntValue(uint8_t b0, uint8_t b1) {
    constexpr int32_t kTwoByteBias = 108;
    return b0 <= kLastPositiveTwoByte ? (int32_t(b0) - kFirstPositiveTwoByte) * 256 + b1 + kTwoByteBias
                                      : -(int32_t(b0) - kFirstNegativeTwoByte) * 256 - b1 - kTwoByteBias;
}

}  // namespace text::detail
