#pragma once

#include "foundation/CommandEnabler.h"

#include "platform/gdi/GdiHandles.h"

#include <cstdint>
#include <memory>

class CommandIO;
class NameTable;
struct FontCatalogEntry;

/// The typographic settings of a run of characters of a `TextBlock`: font, alignment,
/// size, leading, spacing, scales, baseline shift and kerning, with a platform font made
/// from them for the editors' measuring and drawing (owned; none when the font list has
/// no entry for the name). Saved as a nested "TextAttr" block of its text block.
class TextAttr : public CommandEnabler {
public:
    static constexpr int kNameSize = 256;
    /// The value of `Leading` that means "automatic": 1.2 times the size.
    static constexpr double kAutoLeading = -1000.0;

    char DisplayName[kNameSize] = "";
    char Name[kNameSize] = "Times New Roman";
    int32_t Index = 0;
    int32_t Alignment = 0;  ///< 0 left, 1 centre, 2 right
    double Size = 72.0;     ///< points
    double Leading = kAutoLeading;
    double Spacing = 0.0;
    double WidthScale = 100.0;   ///< percent
    double HeightScale = 100.0;  ///< percent
    double BaseShift = 0.0;
    double Kerning = 0.0;
    int32_t EmWidth = 72;

    /// Default settings, then `UpdateGdiFont`.
    TextAttr();
    /// Deletes the platform font.
    ~TextAttr() override;
    /// A copy of every saved value with a platform font of its own, as `Assign` makes.
    TextAttr(const TextAttr& other);
    TextAttr& operator=(const TextAttr&) = delete;

    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "TextAttr"; }

    /// Copies every saved value, then `UpdateGdiFont`.
    void Assign(const TextAttr& other);
    /// Equal font name, alignment, size, leading, spacing, scales, shift and kerning
    /// (doubles compared exactly); the display name, index and em width do not count.
    bool Equals(const TextAttr& other) const;
    /// `Leading`, or 1.2 x `Size` when automatic.
    double EffectiveLeading() const;
    /// `Leading`, or -1.2 x `Size` when automatic (negative tells the dialog "automatic").
    double LeadingForDisplay() const;
    /// Re-creates the platform font from `Name` and `Size` and reads its metrics.
    void UpdateGdiFont();
    /// `UpdateGdiFont`, then the width of "M" in the platform font; 0 without a font.
    int32_t GetEmWidth();

    HFONT GdiFont() const { return gdiFont; }
    int32_t Ascent() const { return ascent; }
    int32_t Descent() const { return descent; }
    int32_t MaxCharWidth() const { return maxCharWidth; }

    /// The index of the first entry of the application's font list whose name (or either
    /// alternative name) equals `name`; 0 when there is none.
    static int32_t FindFont(const char* name);
    /// The entry of the application's font list at that index, or null outside the list.
    static const FontCatalogEntry* FontEntry(int32_t index);
    /// The number of entries of the application's font list.
    static int32_t FontCount();

private:
    HFONT gdiFont = nullptr;
    int32_t ascent = 0;
    int32_t descent = 0;
    int32_t maxCharWidth = 0;
};

/// n default attributes in one array, for lists of favourites; freed by `FreeTextAttrArray`.
std::unique_ptr<TextAttr[]> NewTextAttrArray(int32_t n);
/// Destroys every attribute of the array and frees it.
void FreeTextAttrArray(std::unique_ptr<TextAttr[]>& array);
