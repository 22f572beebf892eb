#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace text::detail {

enum class FontFileRead { kRead, kTooLarge };

/// Reads a whole font file into bytes (empty when it cannot be read): sized once from the
/// file's length and read in one go, in pieces only when the length cannot be learnt or
/// the file grew meanwhile. kTooLarge (bytes emptied) when it holds more than maxSize.
FontFileRead ReadFontFileBytes(const char* path, size_t maxSize, std::vector<uint8_t>& bytes);

}  // namespace text::detail
