/*
 * Converts between Unicode and the 16-bit codes a text holds, and saves and loads one character
 * record. WriteBody prints a keyword line for each saved field, and loading runs the handlers
 * registered under the same keywords, which read into the object they are handed. The handler
 * table is one static object shared by all instances, so only the first constructor call registers
 * anything. A new field that must survive a save needs both a line in WriteBody and a handler
 * here.
 */
#include "text/TextChar.h"

#include "text/internal/CharacterMaps.h"
#include "text/internal/SceneTextFields.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include <cstring>

using scenetext::ReadFiniteDouble;
using scenetext::ReadFiniteTriple;
using scenetext::ReadWholeInt;
using text::detail::HandleBlockEnd;

bool IsTextBlankChar(uint32_t code) { return code == 1 || code == 10 || code == 13 || code == 32; }

uint32_t UnicodeOfTextCode(uint16_t code) { return text::detail::Windows1252ToUnicode(code); }

// The range 0x80 to 0x9F is kept out of the direct case because the code page puts other
// characters there. For example U+0041 stays 65, U+20AC becomes 128 through the page, U+0416 is
// not on the page and stays 1046, and U+1F600 gives 0. U+0000 also gives 0, so the result alone
// does not tell it from a failure.
uint16_t TextCodeOfUnicode(uint32_t unicode) {
    if (unicode < 0x80 || (unicode >= 0xA0 && unicode <= 0xFF)) return uint16_t(unicode);
    const int32_t page = text::detail::UnicodeToWindows1252(unicode);
    if (page >= 0) return uint16_t(page);
    // Above 255 the code is the character itself; below it the page's meaning wins.
    if (unicode <= 0xFF || (unicode >= 0xD800 && unicode <= 0xDFFF) || unicode > 0xFFFF) return 0;
    return uint16_t(unicode);
}

static NameTable& CharCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* TextChar::CommandTable() const { return &CharCommands(); }

// The cast is unchecked: the object must be a TextChar.
static TextChar& AsChar(CommandEnabler& object) { return static_cast<TextChar&>(object); }

static int HandleChar(CommandIO& stream, CommandEnabler& object) {
    // Char has 16 bits while ReadWholeInt fills an int32_t, hence the local. When the read fails,
    // Char keeps its old value.
    int32_t code = 0;
    if (ReadWholeInt(stream, code) != kCommandOk) return kCommandFailed;
    AsChar(object).Char = uint16_t(code);
    return kCommandOk;
}

TextChar::TextChar() {
    static bool registered = false;
    if (registered) return;
    registered = true;
    RegisterCommand("Char", HandleChar);
    RegisterCommand("AttrIndex",
                    [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsChar(o).AttrIndex); });
    RegisterCommand("CharPosX",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsChar(o).CharPosX); });
    RegisterCommand("CharPosY",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsChar(o).CharPosY); });
    RegisterCommand("CharWidth",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsChar(o).CharWidth); });
    RegisterCommand("CharBaseY",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsChar(o).CharBaseY); });
    RegisterCommand("CharBaseShift",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsChar(o).CharBaseShift); });
    RegisterCommand("OrigIndex",
                    [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsChar(o).OrigIndex); });
    RegisterCommand("ProfileOffset",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteTriple(s, AsChar(o).ProfileOffset); });
    RegisterCommand("ProfileScale",
                    [](CommandIO& s, CommandEnabler& o) { return ReadFiniteTriple(s, AsChar(o).ProfileScale); });
    RegisterCommand("end", HandleBlockEnd);
}

// isNew, varFlag and layout are not written, so a loaded character starts with their defaults.
int TextChar::WriteBody(CommandIO& stream) {
    stream.PrintLine("Char %d\n", int(Char));
    stream.PrintLine("AttrIndex %d\n", AttrIndex);
    stream.PrintLine("CharPosX %f\n", CharPosX);
    stream.PrintLine("CharPosY %f\n", CharPosY);
    stream.PrintLine("CharWidth %f\n", CharWidth);
    stream.PrintLine("CharBaseY %f\n", CharBaseY);
    stream.PrintLine("CharBaseShift %f\n", CharBaseShift);
    stream.PrintLine("OrigIndex %d\n", OrigIndex);
    stream.PrintLine("ProfileOffset %g %g %g\n", ProfileOffset[0], ProfileOffset[1], ProfileOffset[2]);
    stream.PrintLine("ProfileScale %g %g %g\n", ProfileScale[0], ProfileScale[1], ProfileScale[2]);
    return 0;
}

// Copy construction and assignment are deleted, so this list is the only way to duplicate a
// character; a new field has to be added by hand.
void TextChar::Assign(const TextChar& other) {
    if (this == &other) return;
    Char = other.Char;
    AttrIndex = other.AttrIndex;
    OrigIndex = other.OrigIndex;
    isNew = other.isNew;
    CharPosX = other.CharPosX;
    CharPosY = other.CharPosY;
    std::memcpy(ProfileOffset, other.ProfileOffset, sizeof ProfileOffset);
    std::memcpy(ProfileScale, other.ProfileScale, sizeof ProfileScale);
    CharWidth = other.CharWidth;
    std::memcpy(layout, other.layout, sizeof layout);
    CharBaseY = other.CharBaseY;
    CharBaseShift = other.CharBaseShift;
}
