#pragma once

#include <cstdint>

namespace foundation::detail {

/// A weighted byte value, truncated; limited to 0..255 (NaN gives 0) so that colours
/// outside 0..1 cannot wrap around in the byte.
inline uint8_t TruncatedByte(double value) {
    if (!(value > 0.0)) return 0;
    if (value >= 255.0) return 255;
    return static_cast<uint8_t>(static_cast<int>(value));
}

/// value + 0.5 truncated, limited to 0..255 as `TruncatedByte`.
inline uint8_t RoundedByte(double value) { return TruncatedByte(value + 0.5); }

}  // namespace foundation::detail
