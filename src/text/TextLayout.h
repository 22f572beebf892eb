#pragma once

#include "text/TextBlock.h"

#include <cstdint>

class TextAttr;
class TextChar;

/// What the platform font of an attribute says of one character, in pixels.
struct GlyphMeasure {
    int32_t width = 0;  ///< the glyph's advance, scaled by the attribute's width scale
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t externalLeading = 0;
    int32_t maxCharWidth = 0;  ///< scaled like `width`
};

/// Measures a character code with the attribute's platform font. Every value is 0 when the
/// attribute's `Index` names no entry of the application's font list or it has no font.
GlyphMeasure MeasureGlyph(uint16_t code, const TextAttr& attr);

/// Lays out the characters of a text block: breaks them into lines no wider than the wrap
/// width (a word is never split), then gives every character its advance (`CharWidth`), its
/// place (`CharPosX` measured from the middle of the wrap width, `CharPosY` the baseline
/// from the top) and the offset and scale of its 3D letter. Positions are in pixels of the
/// screen fonts, which are as many pixels high as the attribute's `Size`. `defaultAttr`
/// measures an empty block. Rebuilds `lines` (at least one record) from scratch. The
/// object manager and the text dialog call it with the block's `MaxWidth`.
void LayOutTextBlock(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr);

/// The line breaking of `LayOutTextBlock`: refreshes every attribute's font index, rebuilds
/// the line records and writes each character's advance and metrics. Codes 1 and 10 count
/// as blanks of no width that stay on their line.
void LayOutLines(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr);

/// The placement of `LayOutTextBlock` over lines made by `LayOutLines`: line offsets by
/// alignment, justification, and every character's placement values.
void PlaceAndDrawChars(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr);

/// Widens the blanks of the run first..last (inclusive; trailing blanks do not count) so
/// that its advances fill the wrap width less 5 pixels; a surplus below zero narrows them.
/// With force, a run without blanks spreads its letters instead. The shares are handed out
/// in whole pixels that add up to the truncated total.
void JustifyRun(int32_t wrapWidth, TextBlock& block, int32_t first, int32_t last, bool force);
