#pragma once

#include "foundation/CommandEnabler.h"

#include "platform/FontCatalog.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NameTable;

/// One installed font face of the system font list, or an entry of a font menu.
struct FontListEntry {
    static constexpr std::size_t kPathSize = 260;
    static constexpr std::size_t kNameSize = 256;

    /// 1 TrueType, 2 OpenType; 0 in the separator and "<unknown>" entries.
    uint32_t type = 0;
    /// The entry's position in the list when it was made, plus 1.
    int32_t id = 0;
    /// The font file, forward-slash form, shorter than `kPathSize`.
    std::string filePath;
    /// The family the face was matched to, else the face name.
    std::string familyName;
    /// 100 to 900.
    uint32_t weight = 400;
    bool italic = false;
    /// The face as the system lists it ("Liberation Sans Bold Italic").
    std::string faceName;
    /// The face without one trailing plain word; menu entries of text attributes carry the
    /// attribute's name, the separator "|".
    std::string sortName;
    /// Compared by `FindFont`; empty.
    std::string spareName1, spareName2;
    /// In a family's first entry: how many further entries of the family follow it.
    int32_t styleCount = 0;
    bool grouped = false;
    /// The value of the entry in the last filled menu (menu-list index + 1).
    int32_t menuValue = 0;
};

using FontList = std::vector<std::unique_ptr<FontListEntry>>;

/// Where `DravTextManager::BuildFontList` puts the font menu: the toolkit's menu control
/// or anything else that takes items, separators and sub-menus.
class FontMenuTarget {
public:
    virtual ~FontMenuTarget() = default;
    virtual void AddItem(const char* text, int32_t value) = 0;
    virtual void AddSeparator() = 0;
    /// A sub-menu under the text; it lives as long as this target.
    virtual FontMenuTarget& AddSubMenu(const char* text) = 0;
};

/// Weight and italic words of a face name, and the family of a face (see the .cpp).
struct GdiFamilyEntry {
    std::string name;
    bool endsWithRegular = false;
    int32_t nameLength = 0;
    /// The name length, less 8 when the name ends in " Regular".
    int32_t baseLength = 0;

    explicit GdiFamilyEntry(const std::string& familyName);
    /// Sets weight and italic of the entry from the words of its face name after the
    /// family's base length, taken from the right.
    void DeriveWeightAndItalic(FontListEntry& entry) const;
};

/// The sort name of a face: one trailing "Plain", "Regular", "Standard" or "Roman" cut.
std::string StripPlainWord(const std::string& faceName);
/// Cuts trailing style words ("Bold", "Italic", "MT", ...) off a font name, in place.
void StripStyleWords(std::string& name);
/// The family prefix of a sort name that groups the faces of one family.
std::string FamilyBaseName(const std::string& sortName);
/// The label of a face in its family's sub-menu: "Plain" for the family's own name.
std::string StyleLabel(const std::string& sortName, const std::string& family);

/// The text tools' side of the application: the program-wide list of installed TrueType
/// and OpenType faces (grouped into families and sorted), this application's font menu
/// list (saved text attributes first), the recently used families and the text dialog's
/// place and last font.
class DravTextManager : public CommandEnabler {
public:
    DravTextManager();
    ~DravTextManager() override;
    DravTextManager(const DravTextManager&) = delete;
    DravTextManager& operator=(const DravTextManager&) = delete;

    /// Writes nothing (the scene manager writes the text dialog's settings); 0.
    int WriteBody(CommandIO& stream) override;
    NameTable* CommandTable() const override;
    const char* ClassName() const override { return "DravTextManager"; }

    /// The program-wide list of installed faces (empty until built).
    static const FontList& GetFontList();
    const FontList& GetMenuFontList() const { return menuFontList; }
    /// Where the installed fonts come from: fontconfig's list unless replaced; null puts
    /// fontconfig back. The list is read again at the next build that scans.
    static void SetFontCatalogSource(std::function<std::vector<FontCatalogEntry>()> source);

    /// Scans the installed fonts when the list is empty or `rebuild` is set, groups them
    /// into families, rebuilds this manager's menu list (saved text attributes, a
    /// separator, the fonts) and fills the menu when one is given.
    void BuildFontList(FontMenuTarget* menu, bool rebuild);

    /// The first face of the system list whose face name (or spare name) is the text; 0
    /// and a cleared flag when none.
    int32_t FindFont(const char* text, bool* outFound = nullptr) const;
    /// The same over the menu list, by face name only.
    int32_t FindInMenuList(const char* text, bool* outFound = nullptr) const;
    /// The first system-list index of that face name; -1 when none.
    int32_t IndexOfFace(const std::string& face) const;
    /// The first menu-list index of that face name; 0 when none.
    int32_t MenuIndexOfFace(const std::string& face) const;
    /// The n-th family of the system list (its head entry, or null past the end) and its
    /// index (0 past the end).
    const FontListEntry* FamilyEntry(int32_t n) const;
    int32_t FamilyIndex(int32_t n) const;
    /// The ordinal of the menu-list family that holds index i; 0 when none.
    int32_t FamilyOfIndex(int32_t i) const;
    /// Records the family of a chosen menu index among the recent fonts (most recent
    /// first, at most 5); answers how many there are.
    int32_t AddRecentFont(int32_t menuIndex);
    const std::vector<int32_t>& RecentFonts() const { return recentFonts; }
    bool FontsScanned() const { return fontsScanned; }

    /// The text dialog's screen place and size and the last font used for new text, as the
    /// settings file keeps them ("TextDialogPos", "TextDialogSize", "TextDialogLastFontUsed").
    struct TextDialogPlacement {
        int32_t x = 100, y = 100, width = 990, height = 500;
        std::string lastFontUsed;
    };
    TextDialogPlacement& DialogPlacement() { return textDialog; }
    void SetTextDialogPos(int32_t x, int32_t y) { textDialog.x = x, textDialog.y = y; }
    void SetTextDialogSize(int32_t width, int32_t height) { textDialog.width = width, textDialog.height = height; }
    void GetTextDialogPos(int32_t& x, int32_t& y) const { x = textDialog.x, y = textDialog.y; }
    void GetTextDialogSize(int32_t& width, int32_t& height) const { width = textDialog.width, height = textDialog.height; }
    const std::string& LastFontUsed() const { return textDialog.lastFontUsed; }
    void SetLastFontUsed(const char* face) { textDialog.lastFontUsed = face != nullptr ? face : ""; }

    /// Forgets the working scene's characters' pairing numbers (`OrigIndex`, -1 again) on
    /// the text blocks whose objects are built: they are renumbered before every use. The
    /// editor blocks keep theirs, which tie each typed character to its object's character.
    void ResetTextCharCaches();

private:
    void RebuildMenuList();
    void FillMenu(FontMenuTarget& menu);

    std::vector<int32_t> recentFonts;
    bool fontsScanned = false;
    TextDialogPlacement textDialog;
    FontList menuFontList;
};
