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

/// A colour the text layout draws with.
struct TextColour {
    uint8_t red = 0;
    uint8_t green = 0;
    uint8_t blue = 0;
    bool operator==(const TextColour&) const = default;
};

/// Where a character is drawn, in the drawing's pixels: the box of the attribute's font
/// around the pen (its top the baseline less the font's ascent, as wide as the font's
/// widest character), before the attribute's width and height scale.
struct TextGlyphBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t baseline = 0;
};

/// What the text layout draws on: the in-view text editor gives one over its window. The
/// layout decides what goes where and in which colour; the canvas puts the pixels down.
class TextCanvas {
public:
    virtual ~TextCanvas() = default;
    /// Fills the rectangle (right and bottom excluded).
    virtual void FillRect(int32_t left, int32_t top, int32_t right, int32_t bottom, TextColour colour) = 0;
    /// Draws the character in the attribute's font into the box, stretched by the
    /// attribute's width and height scale with its baseline kept in place.
    virtual void DrawGlyph(uint16_t code, const TextAttr& attr, const TextGlyphBox& box, TextColour colour) = 0;
};

/// How `PlaceAndDrawChars` draws (nothing without a canvas): the vertical origin, the
/// scroll offsets, the selection, and whether the editor is active (its text is black,
/// grey when it is not; characters of a variable reference are red).
struct TextDrawing {
    TextCanvas* canvas = nullptr;
    bool active = true;
    int32_t originY = 0;
    int32_t scrollX = 0;
    int32_t scrollY = 0;
    int32_t selStart = 0;
    int32_t selLength = 0;

    static constexpr TextColour kText{0, 0, 0};
    static constexpr TextColour kInactiveText{128, 128, 128};
    static constexpr TextColour kVariableText{192, 64, 64};
    static constexpr TextColour kSelection{197, 197, 197};
    /// Drawn characters stand this many pixels in from the canvas's top left.
    static constexpr int32_t kMargin = 5;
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
/// With a drawing, the characters are then drawn too (see `PlaceAndDrawChars`).
void LayOutTextBlock(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr,
                     const TextDrawing* drawing = nullptr);

/// The line breaking of `LayOutTextBlock`: refreshes every attribute's font index, rebuilds
/// the line records and writes each character's advance and metrics. Codes 1 and 10 count
/// as blanks of no width that stay on their line.
void LayOutLines(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr);

/// The placement of `LayOutTextBlock` over lines made by `LayOutLines`: line offsets by
/// alignment, justification, and every character's placement values. With a drawing,
/// the selected characters (not returns, not without width) get grey boxes the height of
/// their line, then every character but the returns is drawn at its place, moved by the
/// scroll offsets, the margin and the vertical origin.
void PlaceAndDrawChars(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr,
                       const TextDrawing* drawing = nullptr);

/// Widens the blanks of the run first..last (inclusive; trailing blanks do not count) so
/// that its advances fill the wrap width less 5 pixels; a surplus below zero narrows them.
/// With force, a run without blanks spreads its letters instead. The shares are handed out
/// in whole pixels that add up to the truncated total.
void JustifyRun(int32_t wrapWidth, TextBlock& block, int32_t first, int32_t last, bool force);
