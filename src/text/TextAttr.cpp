/*
 * Holds the typographic settings of text characters, reads and writes them as scene-command text,
 * and keeps a GDI font built from them. Font names are looked up in one process-wide list, where
 * an unmatched name falls back to the first entry. Default construction and assignment end in
 * UpdateGdiFont, which replaces the font and refreshes the stored metrics. Code that changes Name
 * or Size directly must call UpdateGdiFont itself before using the font. The attributes share one
 * command table, filled when the first is default-constructed.
 */
#include "text/TextAttr.h"

#include "text/internal/SceneTextFields.h"

#include "foundation/CommandIO.h"
#include "foundation/NameTable.h"
#include "foundation/SceneTextValues.h"

#include "platform/FontCatalog.h"
#include "platform/gdi/Gdi.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

using scenetext::PrintQuoted;
using scenetext::ReadFiniteDouble;
using scenetext::ReadWholeInt;
using text::detail::HandleBlockEnd;

// The application's font list: the installed fonts, read once per process.
static const std::vector<FontCatalogEntry>& FontList() {
    static const std::vector<FontCatalogEntry> fonts = FontCatalog::ListInstalledFonts();
    return fonts;
}

// The first of several matches wins. Index 0 stands both for a match at the first entry and for no
// match, so a caller cannot tell the two apart.
int32_t TextAttr::FindFont(const char* name) {
    if (name == nullptr) return 0;
    const std::vector<FontCatalogEntry>& fonts = FontList();
    for (size_t i = 0; i < fonts.size(); ++i) {
        const FontCatalogEntry& entry = fonts[i];
        if (entry.name == name || entry.altName1 == name || entry.altName2 == name) return int32_t(i);
    }
    return 0;
}

// The list does not change once read, so the pointer stays valid for later use. With three fonts,
// index 2 gives the last entry and 3 gives null.
const FontCatalogEntry* TextAttr::FontEntry(int32_t index) {
    const std::vector<FontCatalogEntry>& fonts = FontList();
    if (index < 0 || size_t(index) >= fonts.size()) return nullptr;
    return &fonts[size_t(index)];
}

int32_t TextAttr::FontCount() { return int32_t(FontList().size()); }

// ---- Scene-command text ------------------------------------------------------------

static NameTable& AttrCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

NameTable* TextAttr::CommandTable() const { return &AttrCommands(); }

static TextAttr& AsAttr(CommandEnabler& object) { return static_cast<TextAttr&>(object); }

// A name token is cut to the field's 255 characters by the tokenizer itself.
static int ReadName(CommandIO& stream, char (&field)[TextAttr::kNameSize]) {
    char token[TextAttr::kNameSize];
    if (stream.NextToken(token, sizeof token) != kCommandOk) return kCommandFailed;
    token[sizeof token - 1] = '\0';
    std::memcpy(field, token, sizeof field);
    return kCommandOk;
}

// The handlers capture nothing and work on the object passed to them, so registering through one
// attribute serves the others that share the table. Each keyword must match the one WriteBody
// prints.
static void RegisterAttrCommands(TextAttr& attr) {
    attr.RegisterCommand("DisplayName",
                         [](CommandIO& s, CommandEnabler& o) { return ReadName(s, AsAttr(o).DisplayName); });
    attr.RegisterCommand("Name", [](CommandIO& s, CommandEnabler& o) { return ReadName(s, AsAttr(o).Name); });
    attr.RegisterCommand("Index",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsAttr(o).Index); });
    attr.RegisterCommand("Alignment",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsAttr(o).Alignment); });
    attr.RegisterCommand("Size", [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).Size); });
    attr.RegisterCommand("Leading",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).Leading); });
    attr.RegisterCommand("Spacing",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).Spacing); });
    attr.RegisterCommand("WidthScale",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).WidthScale); });
    attr.RegisterCommand("HeightScale",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).HeightScale); });
    attr.RegisterCommand("BaseShift",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).BaseShift); });
    attr.RegisterCommand("Kerning",
                         [](CommandIO& s, CommandEnabler& o) { return ReadFiniteDouble(s, AsAttr(o).Kerning); });
    attr.RegisterCommand("EmWidth",
                         [](CommandIO& s, CommandEnabler& o) { return ReadWholeInt(s, AsAttr(o).EmWidth); });
    attr.RegisterCommand("end", HandleBlockEnd);
}

int TextAttr::WriteBody(CommandIO& stream) {
    PrintQuoted(stream, "DisplayName", DisplayName);
    PrintQuoted(stream, "Name", Name);
    stream.PrintLine("Index %d\n", Index);
    stream.PrintLine("Alignment %d\n", Alignment);
    stream.PrintLine("Size %f\n", Size);
    // The automatic marker is written as -1000.000000 and reads back as exactly -1000, so it still
    // equals kAutoLeading.
    stream.PrintLine("Leading %f\n", Leading);
    stream.PrintLine("Spacing %f\n", Spacing);
    stream.PrintLine("WidthScale %f\n", WidthScale);
    stream.PrintLine("HeightScale %f\n", HeightScale);
    stream.PrintLine("BaseShift %f\n", BaseShift);
    stream.PrintLine("Kerning %f\n", Kerning);
    stream.PrintLine("EmWidth %d\n", EmWidth);
    return 0;
}

// ---- Construction and values ------------------------------------------------------

TextAttr::TextAttr() {
    static const bool registered = (RegisterAttrCommands(*this), true);
    (void)registered;
    UpdateGdiFont();
}

// gdiFont starts null through its member initializer, so Assign has no font to delete and makes a
// new one for this copy.
TextAttr::TextAttr(const TextAttr& other) : CommandEnabler(other) { Assign(other); }

std::unique_ptr<TextAttr[]> NewTextAttrArray(int32_t n) {
    // A negative count is taken as zero and gives an empty array, since the cast to size_t would
    // make it enormous.
    return std::make_unique<TextAttr[]>(size_t(n > 0 ? n : 0));
}

void FreeTextAttrArray(std::unique_ptr<TextAttr[]>& array) { array.reset(); }

TextAttr::~TextAttr() {
    if (gdiFont != nullptr) DeleteObject(gdiFont);
}

// The font handle is not copied, because both destructors would then delete the same GDI object.
// UpdateGdiFont runs last because it reads the new Name and Size.
void TextAttr::Assign(const TextAttr& other) {
    if (this == &other) return;
    std::memcpy(DisplayName, other.DisplayName, sizeof DisplayName);
    std::memcpy(Name, other.Name, sizeof Name);
    Index = other.Index;
    Alignment = other.Alignment;
    Size = other.Size;
    Leading = other.Leading;
    Spacing = other.Spacing;
    WidthScale = other.WidthScale;
    HeightScale = other.HeightScale;
    BaseShift = other.BaseShift;
    Kerning = other.Kerning;
    EmWidth = other.EmWidth;
    UpdateGdiFont();
}

bool TextAttr::Equals(const TextAttr& other) const {
    return std::strcmp(Name, other.Name) == 0 && Alignment == other.Alignment && Size == other.Size &&
           Leading == other.Leading && Spacing == other.Spacing && WidthScale == other.WidthScale &&
           HeightScale == other.HeightScale && BaseShift == other.BaseShift && Kerning == other.Kerning;
}

// The marker is compared exactly. At the default size of 72 the automatic leading is 86.4.
double TextAttr::EffectiveLeading() const { return Leading == kAutoLeading ? 1.2 * Size : Leading; }

double TextAttr::LeadingForDisplay() const { return Leading == kAutoLeading ? -1.2 * Size : Leading; }

// The platform font's height in whole units toward zero. A size read from a scene may be
// anything; one outside the range of a platform font gets no font rather than an
// undefined conversion.
static bool FontHeight(double size, int& outHeight) {
    constexpr double kMaxHeight = 1.0e6;
    if (!std::isfinite(size) || std::fabs(size) > kMaxHeight) return false;
    // A negative height asks GDI for character height without internal leading. The fraction is
    // dropped: 72.9 gives -72, and 0.5 gives 0, for which GDI chooses a default height.
    outHeight = -int(size);
    return true;
}

void TextAttr::UpdateGdiFont() {
    // The old font goes first, so each early return below leaves no font. The metrics are
    // overwritten only when GetTextMetricsA succeeds and otherwise keep their earlier values.
    if (gdiFont != nullptr) {
        DeleteObject(gdiFont);
        gdiFont = nullptr;
    }
    const std::vector<FontCatalogEntry>& fonts = FontList();
    // FindFont returns 0 even for an empty list, so this test must come before the indexing.
    if (fonts.empty()) return;
    const FontCatalogEntry& entry = fonts[size_t(FindFont(Name))];
    int height = 0;
    if (!FontHeight(Size, height)) return;
    gdiFont =
        CreateFontA(height, 0, 0, 0, entry.weight, entry.italic ? 1 : 0, 0, 0, DEFAULT_CHARSET,
                    OUT_TT_ONLY_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, 0, entry.faceName.c_str());
    if (gdiFont == nullptr) return;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, gdiFont);
    TEXTMETRICA metrics;
    if (GetTextMetricsA(screen, &metrics)) {
        ascent = metrics.tmAscent;
        descent = metrics.tmDescent;
        maxCharWidth = metrics.tmMaxCharWidth;
    }
    // The previous font is put back before the DC is released, because a font still selected into
    // a DC must not be deleted later.
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
}

int32_t TextAttr::GetEmWidth() {
    // Name and Size are public and may have changed since the last build, so the font is rebuilt
    // first. The result is returned without being stored in EmWidth.
    UpdateGdiFont();
    if (gdiFont == nullptr) return 0;
    constexpr uint32_t kLetterM = 77;
    HDC screen = GetDC(nullptr);
    HGDIOBJ previous = SelectObject(screen, gdiFont);
    int32_t width = 0;
    if (!GetCharWidth32A(screen, kLetterM, kLetterM, &width)) width = 0;
    SelectObject(screen, previous);
    ReleaseDC(nullptr, screen);
    return width;
}
