/*
 * Folds each typed letter and its following marks into one code, editing the block in place in a
 * single forward pass.
 */
#include "text/CanonicalComposition.h"

#include "text/TextBlock.h"
#include "text/TextChar.h"

// `CanonicalCompositionOf` and its table are made at build time (cmake/UnicodeTables.cmake).

// A character as typed: not part of a variable reference.
static bool IsTypedChar(const TextChar& c) {
    return !c.varFlag && c.OrigIndex != TextBlock::kVariableOrigIndex;
}

int32_t ComposeTypedMarks(TextBlock& block) {
    int32_t taken = 0;
    for (int32_t i = 0; i < block.CharCount(); ++i) {
        TextChar& letter = *block.chars[size_t(i)];
        if (!IsTypedChar(letter)) continue;
        uint32_t composed = UnicodeOfTextCode(letter.Char);
        int32_t end = i + 1;
        for (; end < block.CharCount(); ++end) {
            const TextChar& mark = *block.chars[size_t(end)];
            const uint32_t unicode = UnicodeOfTextCode(mark.Char);
            if (!IsTypedChar(mark) || !IsComposingMark(unicode)) break;
            // A failed step leaves 0 for the rest of the run, so no partial result is stored: "a"
            // U+0303 gives U+00E3, then U+0301 gives 0.
            composed = composed != 0 ? CanonicalCompositionOf(composed, unicode) : 0;
        }
        const uint16_t code = composed != 0 && end > i + 1 ? TextCodeOfUnicode(composed) : 0;
        if (code == 0) continue;
        letter.Char = code;
        // Removed from the back so the lower indices stay valid: with i = 0 and end = 3, 2 goes
        // before 1.
        for (int32_t k = end - 1; k > i; --k) block.RemoveChar(k);
        taken += end - i - 1;
    }
    return taken;
}
