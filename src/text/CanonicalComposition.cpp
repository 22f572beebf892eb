#include "text/CanonicalComposition.h"

#include "text/TextBlock.h"
#include "text/TextChar.h"

// `CanonicalCompositionOf` and its table are made at build time (cmake/UnicodeTables.cmake).

int32_t ComposeTypedMarks(TextBlock& block) {
    int32_t taken = 0;
    for (int32_t i = 1; i < block.CharCount();) {
        TextChar& letter = *block.chars[size_t(i - 1)];
        const TextChar& mark = *block.chars[size_t(i)];
        const bool typed = !letter.varFlag && !mark.varFlag && letter.OrigIndex != TextBlock::kVariableOrigIndex &&
                           mark.OrigIndex != TextBlock::kVariableOrigIndex;
        const uint32_t composed =
            typed ? CanonicalCompositionOf(UnicodeOfTextCode(letter.Char), UnicodeOfTextCode(mark.Char)) : 0;
        const uint16_t code = composed != 0 ? TextCodeOfUnicode(composed) : 0;
        if (code == 0) {
            ++i;
            continue;
        }
        letter.Char = code;
        block.RemoveChar(i);
        ++taken;
    }
    return taken;
}
