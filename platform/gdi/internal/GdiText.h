#pragma once

#include "platform/gdi/internal/GdiObjects.h"

#include <cstdint>
#include <string_view>

typedef struct FT_FaceRec_* FT_Face;

namespace gdi::detail {

/// A font's face at its requested size: device units per font unit, the em in pixels,
/// and the cell above and below the baseline. `face` is null when the file is unreadable.
struct TextScale {
    FT_Face face = nullptr;
    double em = 0.0;
    double perUnit = 0.0;
    int32_t ascent = 0;
    int32_t descent = 0;
};

TextScale ScaleOf(const NativeFont& font);
/// The face of the font's file that the anti-aliased text layer alone uses: that layer
/// keeps the size it last set on a face, while the faces of `LoadFace` change size with
/// every GDI call. Kept for the process; null when the file is unreadable.
FT_Face AntialiasedFace(const NativeFont& font);
/// The advance of a single-byte code in whole pixels (0 when the font lacks it); text is
/// drawn and measured with these same widths.
int32_t AdvanceOf(const TextScale& scale, uint8_t code);
int32_t LineWidth(const TextScale& scale, std::string_view text);
/// One line of text with its baseline at `baseline` and its left at `x` (logical units),
/// in the context's text colour over its background (opaque mode); `underlineIndex`
/// underlines one character (-1 none).
/// The same for UTF-16 text, without an underline.
void DrawLineW(NativeDC& context, int32_t x, int32_t baseline, std::u16string_view text, const TextScale& scale);
void DrawLine(NativeDC& context, int32_t x, int32_t baseline, std::string_view text, const TextScale& scale,
              int underlineIndex);

}  // namespace gdi::detail
