/*
 * Breaks a text block into lines from GDI font measurements, gives the characters their places and
 * optionally draws them. LayOutLines must run first: it writes advances and metrics into the
 * characters and rebuilds the line records. PlaceAndDrawChars walks the same characters against
 * those records, moving an integer pen along each line and a baseline down the block. On entering
 * a line it has StartLine set the offset and, for justified text, JustifyRun change the stored
 * advances before the pen uses them. Drawing comes last and reads a temporary table of pixel
 * places.
 */
#include "text/TextLayout.h"

#include "text/TextAttr.h"
#include "text/TextChar.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <vector>

namespace {

constexpr uint16_t kReturn = 13;
constexpr uint16_t kSpace = 32;
// Lines keep this many pixels free at the right of the wrap width.
constexpr int32_t kWrapMargin = 5;

// Codes 1 and 10 end a word like the other blanks, but the walk has no step that takes
// them up; they stay on their line as blanks without width.
bool IsSilentBlank(uint16_t code) { return code == 1 || code == 10; }

// Index 0 is asked for even when the block has no characters, so the fallback also serves the
// empty block.
const TextAttr& AttrAt(const TextBlock& block, int32_t index, const TextAttr& defaultAttr) {
    const TextAttr* attr = block.AttrOfChar(index);
    return attr != nullptr ? *attr : defaultAttr;
}

// The measured values of one character: its advance, its line metrics and leading.
struct CharMeasure {
    GlyphMeasure glyph;
    double advance = 0.0;
    double leading = 0.0;
    int32_t Height() const { return glyph.ascent + glyph.descent + glyph.externalLeading; }
    // External leading counts as descent, so ascent plus this equals Height(): ascent 12, descent
    // 3 and external leading 1 give 4 of 16.
    int32_t Descent() const { return glyph.descent + glyph.externalLeading; }
};

// Measures character i with its attribute and writes its advance and transient metrics.
CharMeasure MeasureChar(TextBlock& block, int32_t i, const TextAttr& defaultAttr) {
    TextChar& character = *block.chars[size_t(i)];
    const TextAttr& attr = AttrAt(block, i, defaultAttr);
    CharMeasure m;
    if (!IsSilentBlank(character.Char)) m.glyph = MeasureGlyph(character.Char, attr);
    const double em = double(attr.EmWidth) * 0.001;
    // Spacing and Kerning are thousandths of EmWidth. With EmWidth 20, Spacing 50, Kerning 0 and a
    // glyph 9 wide, the advance is 0.02 * 50 + 9 = 10.
    m.advance = IsSilentBlank(character.Char) ? 0.0 : em * attr.Spacing + m.glyph.width + em * attr.Kerning;
    m.leading = attr.EffectiveLeading();
    character.CharWidth = m.advance;
    character.layout[0] = m.glyph.ascent;
    character.layout[1] = m.glyph.descent;
    character.layout[2] = m.glyph.externalLeading;
    character.layout[3] = 0.0;
    character.layout[4] = 0.0;
    return m;
}

// Each maximum is taken on its own, so the height need not equal ascent plus descent. Characters
// of 12+2 and 9+6 give height 15, ascent 12 and descent 6.
void TakeMaxima(TextLineRecord& line, int32_t height, int32_t ascent, int32_t descent) {
    line.height = std::max(line.height, height);
    line.ascent = std::max(line.ascent, ascent);
    line.descent = std::max(line.descent, descent);
}

// The blanks that end a line before a wrap or a return give their advance back.
void TrimTrailingBlanks(const TextBlock& block, TextLineRecord& line, int32_t before) {
    // `before` is exclusive, and the walk back stops at the first non-blank or at the line's
    // start. The width is cut to whole pixels at each step: 40 less 4.5 leaves 35.
    for (int32_t k = before - 1; k >= line.firstChar && block.chars[size_t(k)]->IsBlank(); --k)
        line.width = int32_t(line.width - block.chars[size_t(k)]->CharWidth);
}

int32_t LineEnd(const TextBlock& block, const LineRecordArray& lines, int32_t line) {
    return line + 1 < lines.Count() ? lines[line + 1].firstChar - 1 : block.CharCount() - 1;
}

// The line's offset from its alignment and, for the justified alignments, its spacing.
void StartLine(TextBlock& block, LineRecordArray& lines, int32_t line, int32_t wrapWidth, int32_t alignment) {
    TextLineRecord& record = lines[line];
    // With a wrap width of 200 and a line of 95 this is 100, so alignment 1 starts at 50 and
    // alignment 2 at 100. It goes negative when a single word is wider than the line.
    const int32_t free = wrapWidth - record.width - kWrapMargin;
    record.xOffset = alignment == 1 ? int32_t(free * 0.5) : alignment == 2 ? free : 0;
    const int32_t last = LineEnd(block, lines, line);
    if (alignment == 3) {
        const bool isLastLine = line + 1 >= lines.Count();
        // An empty block gives a last index of -1, which must not reach the array.
        const bool endsWithReturn = last >= 0 && block.chars[size_t(last)]->Char == kReturn;
        if (!isLastLine && !endsWithReturn) JustifyRun(wrapWidth, block, record.firstChar, last, false);
    } else if (alignment == 4) {
        // Alignment 4 also stretches the last line, lines closed by a return and, through the
        // force flag, lines without blanks.
        JustifyRun(wrapWidth, block, record.firstChar, last, true);
    }
}

// Where placement put a character: its x from the line's start, its shifted baseline and
// its line.
struct PlacedChar {
    // Already contains the alignment offset, so drawing adds only the margin and the scroll.
    int32_t x = 0;
    int32_t baseline = 0;
    int32_t line = 0;
};

}  // namespace

// The measures of `MeasureGlyph` with the widths scaled by widthScale percent.
static GlyphMeasure MeasureScaledGlyph(uint16_t code, const TextAttr& attr, double widthScale) {
    GlyphMeasure m;
    if (TextAttr::FontEntry(attr.Index) == nullptr || attr.GdiFont() == nullptr) return m;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, attr.GdiFont());
    TEXTMETRICA metrics;
    if (GetTextMetricsA(screen, &metrics)) {
        m.ascent = metrics.tmAscent;
        m.descent = metrics.tmDescent;
        m.externalLeading = metrics.tmExternalLeading;
        // Only widths are scaled; the vertical metrics stay as the font gives them. A width of 7
        // at 150 percent is 10.5, cut to 10.
        m.maxCharWidth = int32_t(metrics.tmMaxCharWidth * widthScale / 100.0);
        int32_t width = 0;
        // Codes up to 255 are the 8-bit code page's, the others UTF-16 units.
        const BOOL measured =
            code <= 255 ? GetCharWidth32A(screen, code, code, &width) : GetCharWidth32W(screen, code, code, &width);
        if (measured) m.width = int32_t(width * widthScale / 100.0);
    }
    // The earlier font goes back in before the release, because GDI will not delete a font that is
    // still selected into a device context.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return m;
}

GlyphMeasure MeasureGlyph(uint16_t code, const TextAttr& attr) { return MeasureScaledGlyph(code, attr, attr.WidthScale); }

void LayOutLines(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr) {
    // Must precede all measuring, since a glyph whose Index names no font entry measures as zero.
    // The default attribute is not touched here and keeps the index it came with.
    for (const auto& attr : block.attrs) attr->Index = TextAttr::FindFont(attr->Name);

    lines.Clear();
    // There is one record from the start, so Last() and lines[0] are valid even for an empty
    // block.
    lines.Append(TextLineRecord{});
    const TextAttr& firstAttr = AttrAt(block, 0, defaultAttr);
    if (TextAttr::FontEntry(firstAttr.Index) != nullptr && firstAttr.GdiFont() != nullptr) {
        // A space in the first font presets the first line, so a block without characters still
        // has a height and a baseline.
        const GlyphMeasure blank = MeasureGlyph(kSpace, firstAttr);
        lines[0].ascent = blank.ascent;
        lines[0].descent = blank.descent + blank.externalLeading;
        lines[0].height = blank.ascent + blank.descent + blank.externalLeading;
        lines[0].leading = firstAttr.EffectiveLeading();
    }

    const int32_t n = block.CharCount();
    int32_t i = 0;
    // Each pass must move i. The loops inside have to take up between them every code that IsBlank
    // accepts; a blank that none of them handles would keep this loop running forever.
    while (i < n) {
        // Blanks stay on the current line whatever its width.
        while (i < n && (block.chars[size_t(i)]->Char == kSpace || IsSilentBlank(block.chars[size_t(i)]->Char))) {
            TextLineRecord& line = lines.Last();
            const CharMeasure blank = MeasureChar(block, i, defaultAttr);
            if (IsSilentBlank(block.chars[size_t(i)]->Char)) {
                ++i;
                continue;
            }
            // A line without width still holds the height preset by the opening blank or by the
            // return before it. That is dropped so that the space sets the metrics itself.
            if (line.width == 0) line.height = line.ascent = line.descent = 0;
            line.width += blank.glyph.width;
            TakeMaxima(line, blank.Height(), blank.glyph.ascent, blank.Descent());
            // The line's first character replaces the preset leading; later ones can only raise
            // it.
            line.leading = i == line.firstChar ? blank.leading : std::max(line.leading, blank.leading);
            ++i;
        }

        // The word up to the next blank.
        const int32_t wordStart = i;
        int32_t wordWidth = 0, wordHeight = 0, wordAscent = 0, wordDescent = 0, wordLeading = 0;
        while (i < n && !block.chars[size_t(i)]->IsBlank()) {
            const CharMeasure m = MeasureChar(block, i, defaultAttr);
            // Cut to whole pixels after each character, as the pen in PlaceAndDrawChars is: two
            // advances of 7.6 make 14, not 15.
            wordWidth = int32_t(wordWidth + m.advance);
            wordHeight = std::max(wordHeight, m.Height());
            wordAscent = std::max(wordAscent, m.glyph.ascent);
            wordDescent = std::max(wordDescent, m.Descent());
            wordLeading = std::max(wordLeading, int32_t(m.leading));
            ++i;
        }

        if (i > wordStart) {
            // A word that opens its line stays there however wide it is, so no empty line arises
            // and no word is split. With a wrap width of 100 the limit is 95: after 60 pixels a
            // word of 35 still fits and one of 36 moves down.
            if (wordStart != lines.Last().firstChar && lines.Last().width + wordWidth > wrapWidth - kWrapMargin) {
                // Has to come before the append, while Last() is still the line being closed.
                TrimTrailingBlanks(block, lines.Last(), wordStart);
                TextLineRecord next;
                next.firstChar = wordStart;
                next.leading = wordLeading;
                next.startsParagraph = false;
                lines.Append(next);
            }
            // Fetched after the possible append, so the word counts towards the line it really
            // landed on.
            TextLineRecord& line = lines.Last();
            line.width += wordWidth;
            TakeMaxima(line, wordHeight, wordAscent, wordDescent);
            line.leading = wordStart == line.firstChar ? double(wordLeading) : std::max(line.leading, double(wordLeading));
        }

        // Returns end the paragraph.
        while (i < n && block.chars[size_t(i)]->Char == kReturn) {
            const CharMeasure ret = MeasureChar(block, i, defaultAttr);
            // The return is measured for the height it passes to the next line, but must not move
            // the pen, so the advance MeasureChar stored is cleared.
            block.chars[size_t(i)]->CharWidth = 0.0;
            TrimTrailingBlanks(block, lines.Last(), i);
            TextLineRecord next;
            // Equals the character count when the text ends with a return, which leaves an empty
            // last line with the return's metrics.
            next.firstChar = i + 1;
            next.height = ret.Height();
            next.ascent = ret.glyph.ascent;
            next.descent = ret.Descent();
            next.leading = ret.leading;
            next.startsParagraph = true;
            lines.Append(next);
            ++i;
        }
    }
}

// The drawing half of the layout: the selection's boxes first, then the glyphs over them.
static void DrawChars(const TextBlock& block, const LineRecordArray& lines, int32_t wrapWidth,
                      const TextAttr& defaultAttr, const std::vector<PlacedChar>& placed, const TextDrawing& drawing) {
    TextCanvas& canvas = *drawing.canvas;
    const int32_t dx = TextDrawing::kMargin - drawing.scrollX;
    const int32_t dy = TextDrawing::kMargin - drawing.scrollY + drawing.originY;
    // Counted from the unclamped start: a start of -2 with length 5 ends at 3 and covers
    // characters 0 to 2. A negative length selects nothing.
    const int32_t selectionEnd = drawing.selStart + std::max(drawing.selLength, 0);
    for (int32_t i = std::max(drawing.selStart, 0); i < selectionEnd && i < block.CharCount(); ++i) {
        const TextChar& c = *block.chars[size_t(i)];
        if (c.Char == kReturn || c.CharWidth <= 0.0) continue;
        const TextLineRecord& line = lines[placed[size_t(i)].line];
        const int32_t left = placed[size_t(i)].x + dx;
        const int32_t top = placed[size_t(i)].baseline + dy - line.ascent;
        // One pixel more than the whole-pixel advance, so neighbouring boxes overlap rather than
        // leave a gap; capped at the usable line width.
        const int32_t width = std::min(int32_t(c.CharWidth) + 1, wrapWidth - kWrapMargin);
        canvas.FillRect(left, top, left + width, top + line.height, TextDrawing::kSelection);
    }
    for (int32_t i = 0; i < block.CharCount(); ++i) {
        const TextChar& c = *block.chars[size_t(i)];
        if (c.Char == kReturn) continue;
        const TextAttr& attr = AttrAt(block, i, defaultAttr);
        if (TextAttr::FontEntry(attr.Index) == nullptr || attr.GdiFont() == nullptr) continue;
        // Measured at 100 percent because the canvas stretches the box by the attribute's width
        // scale itself; a scaled measure would apply it twice.
        const GlyphMeasure font = MeasureScaledGlyph(c.Char, attr, 100.0);
        TextGlyphBox box;
        box.left = placed[size_t(i)].x + dx;
        box.baseline = placed[size_t(i)].baseline + dy;
        box.top = box.baseline - font.ascent;
        box.right = box.left + font.maxCharWidth;
        box.bottom = box.baseline + font.descent;
        const TextColour colour =
            c.varFlag ? TextDrawing::kVariableText : drawing.active ? TextDrawing::kText : TextDrawing::kInactiveText;
        canvas.DrawGlyph(c.Char, attr, box, colour);
    }
}

void PlaceAndDrawChars(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr,
                       const TextDrawing* drawing) {
    if (lines.IsEmpty()) return;
    std::vector<PlacedChar> placed(size_t(block.CharCount()));
    int32_t line = 0;
    int32_t y = int32_t(lines[0].leading);
    int32_t x = 0;
    StartLine(block, lines, 0, wrapWidth, AttrAt(block, 0, defaultAttr).Alignment);

    // Reads the record after the current one, so callers first check that it exists. The entered
    // line's own leading is what moves the baseline down.
    const auto enterNextLine = [&](int32_t alignment) {
        x = 0;
        y = int32_t(y + lines[line + 1].leading);
        ++line;
        StartLine(block, lines, line, wrapWidth, alignment);
    };

    const int32_t n = block.CharCount();
    for (int32_t i = 0; i < n; ++i) {
        TextChar& character = *block.chars[size_t(i)];
        const TextAttr& attr = AttrAt(block, i, defaultAttr);
        const int32_t alignment = attr.Alignment;
        // Catches lines made by wrapping. A line that follows a return was already entered at the
        // return, so it does not match again here.
        if (character.Char != kReturn && line + 1 < lines.Count() && i == lines[line + 1].firstChar)
            enterNextLine(alignment);

        const TextLineRecord& record = lines[line];
        const int32_t free = wrapWidth - record.width - kWrapMargin;
        // Uses this character's own alignment rather than record.xOffset, which StartLine set from
        // the alignment it was given on entering the line.
        const int32_t cx = alignment == 1 ? int32_t(free * 0.5 + x) : alignment == 2 ? free + x : x;
        const double shift = record.height * attr.BaseShift * 0.01;
        const int32_t baseline = int32_t(y - shift);

        // The 2.5 is half the wrap margin, which centres the usable width on zero: with a wrap
        // width of 200, x 0 becomes -97.5 and x 195 becomes 97.5.
        character.CharPosX = cx + 2.5 - wrapWidth * 0.5;
        character.CharPosY = baseline;
        character.CharBaseY = y - record.leading;
        character.CharBaseShift = y - baseline;
        character.ProfileOffset[0] = character.CharPosX;
        // Turns the downward pixel axis upward, with zero at an unshifted first baseline. With
        // leadings of 14 the second line, at 28, gets -14.
        character.ProfileOffset[1] = record.leading - character.CharPosY;
        character.ProfileOffset[2] = 0.0;
        character.ProfileScale[0] = attr.WidthScale * 0.01 * attr.Size;
        character.ProfileScale[1] = attr.HeightScale * 0.01 * attr.Size;
        character.ProfileScale[2] = 1.0;
        placed[size_t(i)] = PlacedChar{cx, baseline, line};

        if (character.Char == kReturn) {
            // The next line is entered only after the return has been placed, so the return keeps
            // the line it ends. The new line takes its first character's alignment, or the
            // return's when the text stops there.
            if (line + 1 < lines.Count() && i + 1 == lines[line + 1].firstChar)
                enterNextLine(i + 1 < n ? AttrAt(block, i + 1, defaultAttr).Alignment : alignment);
            continue;
        }
        x = int32_t(x + character.CharWidth);
    }
    // Waits until all characters are placed, because the selection boxes are painted before any
    // glyph.
    if (drawing != nullptr && drawing->canvas != nullptr)
        DrawChars(block, lines, wrapWidth, defaultAttr, placed, *drawing);
}

void LayOutTextBlock(TextBlock& block, LineRecordArray& lines, int32_t wrapWidth, const TextAttr& defaultAttr,
                     const TextDrawing* drawing) {
    LayOutLines(block, lines, wrapWidth, defaultAttr);
    PlaceAndDrawChars(block, lines, wrapWidth, defaultAttr, drawing);
}

void JustifyRun(int32_t wrapWidth, TextBlock& block, int32_t first, int32_t last, bool force) {
    // Clamping makes the ends StartLine passes for an empty block or an empty last line harmless:
    // last falls below first and the run is left alone.
    first = std::max(first, 0);
    last = std::min(last, block.CharCount() - 1);
    while (last >= first && block.chars[size_t(last)]->IsBlank()) --last;
    if (last < first) return;

    int32_t blanks = 0, letters = 0, sum = 0;
    for (int32_t i = first; i <= last; ++i) {
        const TextChar& character = *block.chars[size_t(i)];
        if (character.IsBlank())
            ++blanks;
        else
            ++letters;
        sum = int32_t(sum + character.CharWidth);
    }
    if (sum == 0) return;
    const double surplus = double(wrapWidth - sum - kWrapMargin);

    // At least two letters are needed, since the surplus is divided by the gaps between them.
    const bool spreadLetters = blanks == 0 && force && letters > 1;
    if (blanks == 0 && !spreadLetters) return;
    const double share = spreadLetters ? surplus / (letters - 1) : surplus / blanks;
    double total = 0.0;
    int32_t handedOut = 0;
    for (int32_t i = first; i <= last; ++i) {
        TextChar& character = *block.chars[size_t(i)];
        // The last letter takes no share, because space added after it would lie beyond the text's
        // right edge.
        const bool takes = spreadLetters ? (!character.IsBlank() && i != last) : character.IsBlank();
        if (!takes) continue;
        total += share;
        // Hands out the growth of the truncated running total, so rounding does not pile up. A
        // surplus of 10 over 4 blanks gives 2, 3, 2 and 3; a surplus of -5 over 2 gives -2 and -3.
        const int32_t amount = int32_t(total) - handedOut;
        character.CharWidth += amount;
        handedOut += amount;
    }
}
