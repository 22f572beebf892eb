#pragma once

#include <cstdint>

class CommandIO;

namespace geometry2d::detail {

/// Size of the keyword-value token buffers of the outline blocks.
inline constexpr int kShortTokenSize = 64;

/// Reads one double; -1 when the token is missing, is not a number, or is not finite
/// (an infinity or NaN would poison every length and flattening that follows).
int ReadFiniteDouble(CommandIO& stream, double& outValue);
/// Reads one switch value ("on", "off" or an integer); -1 when it cannot be read.
int ReadSwitchValue(CommandIO& stream, int& outValue);
/// Reads one token into buffer (cut to size - 1 characters); -1 when there is none.
int ReadToken(CommandIO& stream, char* buffer, int size);

} // namespace geometry2d::detail
