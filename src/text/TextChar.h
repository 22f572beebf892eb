#pragma once

#include "foundation/CommandEnabler.h"

#include <cstdint>

class CommandIO;
class NameTable;

/// True for the blank codes 1, 10, 13 and 32 (13 is a hard line break).
bool IsTextBlankChar(uint32_t code);

/// The Unicode character of a character code of the text: codes up to 255 are code page
/// 1252 (its five unassigned codes stay as they are), codes above 255 are UTF-16 units of
/// the Basic Multilingual Plane.
uint32_t UnicodeOfTextCode(uint16_t code);

/// The character code of a Unicode character: its code page 1252 code when the page has
/// it, else the character itself when it lies in the Basic Multilingual Plane above 255;
/// 0 when the text cannot hold it (C1 controls, surrogates, characters beyond U+FFFF).
uint16_t TextCodeOfUnicode(uint32_t unicode);

/// One character of a `TextBlock`: its code (see `UnicodeOfTextCode`), the
/// index of its attribute run in the block's `attrs`, its layout position and the offset
/// and scale of its 3D object. Saved as a nested "TextChar" block of its text block.
class TextChar : public CommandEnabler {
public:
    static constexpr int kLayoutValueCount = 5;

    uint16_t Char = 0;
    int32_t AttrIndex = 0;
    /// Index of the matching character of the other block of a pair; -1 for none.
    int32_t OrigIndex = -1;
    /// The character has no object of its own yet.
    bool isNew = true;
    double CharPosX = 0.0;
    double CharPosY = 0.0;
    double ProfileOffset[3] = {0.0, 0.0, 0.0};
    double ProfileScale[3] = {1.0, 1.0, 1.0};
    /// The character belongs to a variable reference.
    bool varFlag = false;
    double CharWidth = 0.0;
    /// Filled and used by the layout; copied, never saved.
    double layout[kLayoutValueCount] = {0.0, 0.0, 0.0, 0.0, 0.0};
    double CharBaseY = 0.0;
    double CharBaseShift = 0.0;

    TextChar();
    ~TextChar() override = default;
    TextChar(const TextChar&) = delete;
    TextChar& operator=(const TextChar&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "TextChar"; }

    /// Copies every field but `varFlag`.
    void Assign(const TextChar& other);
    bool IsBlank() const { return IsTextBlankChar(Char); }
};
