#pragma once

#include <cstdint>
#include <string_view>

namespace text::detail {

/// The glyph name at a code of Adobe's StandardEncoding (the encoding that seac's base and
/// accent codes refer to), or an empty view for a code it leaves empty or outside 0-255.
std::string_view AdobeStandardGlyphName(int32_t code);

}  // namespace text::detail
