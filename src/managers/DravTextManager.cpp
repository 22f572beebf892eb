/*
 * Builds one program-wide list of installed font faces, sorted and grouped by family, and derives
 * from it each manager's menu list with the saved text styles on top. BuildFontList drives the
 * steps in a fixed order: enumerate, strip plain words, sort, group, copy to the menu list, fill
 * the menu. A family is a head entry followed directly by `styleCount` more faces, and the menu
 * and family lookups step through the lists by that count. Positions in the system list and in the
 * menu list differ once text styles are saved, so an index must be used with the list it came
 * from.
 */
#include "managers/DravTextManager.h"
#include "managers/MissingFonts.h"

#include "app/DravSceneManager.h"
#include "app/SceneTextValues.h"
#include "app/TolbraneApp.h"
#include "managers/DravPrefs.h"
#include "scene/SceneX.h"
#include "text/TextAttr.h"
#include "text/TextBlock.h"
#include "foundation/BusyCursor.h"
#include "foundation/NameTable.h"
#include "toolkit/qvAlert.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

// ---- Name helpers -------------------------------------------------------------------------

static bool EqualsIgnoreCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

// Whether the first prefixLength bytes of text equal the prefix, ignoring case.
static bool StartsWithIgnoreCase(const std::string& text, const std::string& prefix, size_t prefixLength) {
    // The length may be shorter than the prefix, so that MatchGdiFamily can compare just the base
    // of a "... Regular" family.
    if (prefixLength > prefix.size() || prefixLength > text.size()) return false;
    return EqualsIgnoreCase(text.substr(0, prefixLength), prefix.substr(0, prefixLength));
}

static bool EndsWith(const std::string& text, const std::string& ending) {
    return text.size() >= ending.size() && text.compare(text.size() - ending.size(), ending.size(), ending) == 0;
}

static bool IsWordSeparator(char c) { return c == ' ' || c == '-'; }

// Cuts one plain word at most, and a face named just "Roman" keeps its name. The blank before the
// word stays: "Nimbus Sans Regular" becomes "Nimbus Sans ", which sorts ahead of "Nimbus Sans
// Bold" and is also its beginning, as GroupFamilies needs.
std::string StripPlainWord(const std::string& faceName) {
    for (const char* word : {"Plain", "Regular", "Standard", "Roman"}) {
        const size_t length = std::strlen(word);
        if (faceName.size() > length && EndsWith(faceName, word)) return faceName.substr(0, faceName.size() - length);
    }
    return faceName;
}

// The words are matched with their case as endings of a name's last word, and the first row that
// fits is taken.
static constexpr const char* kStyleWords[] = {
    "Bold",      "Book",      "Black",   "Plain",      "Regular",  "Condensed", "Light",     "Compressed", "Ultra",
    "Medium",    "Italic",    "Caps",    "Small",      "Roman",    "Demi",      "A",         "Allegro",    "Alt",
    "Alternate", "Andante",   "Antique", "BT",         "BE",       "Bd",        "Bdlt",      "Bld",        "CE",
    "Cn",        "Cnd",       "Cond",    "Corsiva",    "DV",       "Dfr",       "Elite",     "Exp",        "Expert",
    "Ext",       "Extra",     "Extended", "Face",      "Gothic",   "Grande",    "Handwriting", "Heavy",    "Heavyface",
    "Hvy",       "Inline",    "Kursiv",  "MT",         "Md",       "Mdm",       "Mono",      "Narrow",     "Neue",
    "New",       "Oblique",   "Oldstyle", "Oldface",   "Ornaments", "OsF",      "Out",       "Outline",    "Poster",
    "Recut",     "Round",     "Rounded", "Roundhand",  "SC",       "Script",    "Semi",      "Semibold",   "Slanted",
    "Solid",     "Sorts",     "Square",  "Standard",   "Swash",    "Thick",     "Titling",   "Volante",    "Wide",
};
static_assert(std::size(kStyleWords) == 81, "the style-word table has 81 entries");

// Cuts style words off the end until the last word has no known ending. "Nimbus Sans Bold Italic"
// loses "Italic", then "Bold", and stops at "Sans". The first word is never cut, because a
// separator has to stand before the word looked at.
void StripStyleWords(std::string& name) {
    const std::string saved = name;
    size_t restoreLength = name.size();
    bool inWord = false;
    for (;;) {
        // Shorter names have no room for a separator between two characters, and the size minus 2
        // below must not fall under 1.
        if (name.size() < 3) break;
        size_t separator = 0;
        // The search starts at the last character but one, so a blank at the very end does not
        // count as a separator and the last word is never empty.
        for (size_t p = name.size() - 2; p >= 1; --p) {
            if (IsWordSeparator(name[p])) {
                separator = p;
                break;
            }
        }
        if (separator == 0) break;
        const std::string lastWord = name.substr(separator + 1);
        const char* match = nullptr;
        for (const char* word : kStyleWords) {
            if (EndsWith(lastWord, word)) {
                match = word;
                break;
            }
        }
        if (match == nullptr) break;
        const size_t matchStart = name.size() - std::strlen(match);
        // The match lies inside the last word, which begins at index 2 or later, so the index
        // before it is valid.
        if (IsWordSeparator(name[matchStart - 1])) {
            // Remembers the length before this whole-word cut; `name` is only ever shortened, so a
            // prefix of `saved` can bring it back.
            restoreLength = name.size();
            name.resize(matchStart - 1);
            inWord = false;
        } else {
            // Part of a word was cut, which stands only if the rest turns out to be a style word
            // too. "Foo SemiBold" becomes "Foo Semi" and then "Foo". In "Foo NewsBold Italic" the
            // rest "News" is unknown, so the name goes back to its full 19 characters, "Italic"
            // included.
            name.resize(matchStart);
            inWord = true;
        }
    }
    // A cut inside a word is undone together with the whole-word cut before it.
    if (inWord) name = saved.substr(0, restoreLength);
    // Copperplate faces carry two digits and two letters ("Copperplate33bc").
    const auto digit = [&](size_t i) { return std::isdigit(static_cast<unsigned char>(name[i])) != 0; };
    const auto letter = [&](size_t i) { return std::isalpha(static_cast<unsigned char>(name[i])) != 0; };
    // The size test comes first so that indexes 11 to 14 exist: 11 letters of the name, 2 digits
    // and 2 letters make 15.
    if (name.size() == 15 && name.rfind("Copperplate", 0) == 0 && digit(11) && digit(12) && letter(13) && letter(14))
        name.resize(11);
}

std::string FamilyBaseName(const std::string& sortName) {
    std::string name = sortName;
    StripStyleWords(name);
    return name;
}

// Expects `family` to be the beginning of `sortName`, which is not checked. "Nimbus Sans Bold"
// with "Nimbus Sans" starts at 11, skips the blank and gives "Bold"; equal lengths give "Plain".
std::string StyleLabel(const std::string& sortName, const std::string& family) {
    if (sortName.size() == family.size()) return "Plain";
    size_t from = std::min(family.size(), sortName.size());
    if (from < sortName.size() && IsWordSeparator(sortName[from])) ++from;
    return sortName.substr(from);
}

// ---- Families and weights -----------------------------------------------------------------

GdiFamilyEntry::GdiFamilyEntry(const std::string& familyName)
    : name(familyName), nameLength(int32_t(familyName.size())), baseLength(int32_t(familyName.size())) {
    // At least three characters must stand before " Regular". For "Nimbus Sans Regular" the base
    // length is 19 - 8 = 11, which lets "Nimbus Sans Bold" find this family.
    if (name.size() > 10 && EqualsIgnoreCase(name.substr(name.size() - 8), " Regular")) {
        endsWithRegular = true;
        baseLength -= 8;
    }
}

namespace {
struct WeightWord {
    const char* word;
    int32_t weight;  // 0 leaves the weight unchanged
};
}  // namespace

// Words are compared whole and with their case, hence both "DemiBold" and "Demibold". Rows with 0
// still matter: they let the reading go on to the words before them.
static constexpr WeightWord kWeightWords[] = {
    {"Plain", 0},        {"Standard", 0},     {"Roman", 0},     {"Regular", 400},  {"Thin", 100},
    {"ExtraLight", 200}, {"UltraLight", 200}, {"Light", 300},   {"Medium", 500},   {"SemiBold", 600},
    {"DemiBold", 600},   {"Demibold", 600},   {"Bold", 700},    {"ExtraBold", 800}, {"UltraBold", 800},
    {"Heavy", 900},      {"Black", 900},
};

// Slanted faces: the system's lists name sans faces "Oblique" where others say "Italic".
static bool IsItalicWord(const std::string& word) { return word == "Italic" || word == "Oblique"; }

// Reads the part after the family base from its last word backwards and stops at the first unknown
// word. For family "Nimbus Sans" and face "Nimbus Sans Bold Italic" the text is " Bold Italic":
// "Italic" sets the flag, "Bold" sets 700, and the text is empty. The caller must set the defaults
// first, since a face equal to the family name is left untouched.
void GdiFamilyEntry::DeriveWeightAndItalic(FontListEntry& entry) const {
    if (EqualsIgnoreCase(entry.faceName, name)) return;
    std::string text = entry.faceName.substr(std::min(size_t(baseLength), entry.faceName.size()));
    while (!text.empty()) {
        const size_t blank = text.rfind(' ');
        const std::string word = blank == std::string::npos ? text : text.substr(blank + 1);
        const size_t cut = blank == std::string::npos ? 0 : blank;
        // The flag is taken once; a second slant word is no weight word either and ends the loop.
        if (!entry.italic && IsItalicWord(word)) {
            entry.italic = true;
            text.resize(cut);
            continue;
        }
        const WeightWord* match = nullptr;
        for (const WeightWord& row : kWeightWords)
            if (word == row.word) match = &row;
        if (match == nullptr) break;
        if (match->weight != 0) entry.weight = uint32_t(match->weight);
        text.resize(cut);
    }
}

// The family a face belongs to: the longest family name that begins the face name (an
// exact length ends the search), else the first "... Regular" family whose base begins it.
static void MatchGdiFamily(FontListEntry& entry, const std::vector<GdiFamilyEntry>& families) {
    const GdiFamilyEntry* best = nullptr;
    for (const GdiFamilyEntry& family : families) {
        if (!StartsWithIgnoreCase(entry.faceName, family.name, family.name.size())) continue;
        // Equal length after a matching prefix means the same name apart from case, so no longer
        // family can fit better.
        if (family.name.size() == entry.faceName.size()) {
            best = &family;
            break;
        }
        // The longest name wins, so "Nimbus Sans Narrow Bold" goes to "Nimbus Sans Narrow" and not
        // to "Nimbus Sans".
        if (best == nullptr || family.nameLength > best->nameLength) best = &family;
    }
    if (best == nullptr) {
        for (const GdiFamilyEntry& family : families) {
            if (family.endsWithRegular && StartsWithIgnoreCase(entry.faceName, family.name, size_t(family.baseLength))) {
                best = &family;
                break;
            }
        }
    }
    entry.italic = false;
    entry.weight = 400;
    if (best == nullptr) {
        // A face that fits no family becomes its own, with the default weight and no slant.
        entry.familyName = entry.faceName;
        return;
    }
    entry.familyName = best->name;
    best->DeriveWeightAndItalic(entry);
}

// ---- The program-wide list ------------------------------------------------------------------

static FontList& SystemFontList() {
    static FontList list;
    return list;
}

static std::function<std::vector<FontCatalogEntry>()>& CatalogSource() {
    static std::function<std::vector<FontCatalogEntry>()> source;
    return source;
}

void DravTextManager::SetFontCatalogSource(std::function<std::vector<FontCatalogEntry>()> source) {
    // Setting a source does not rescan; it takes effect when BuildFontList next finds the list
    // empty or is asked to rebuild.
    CatalogSource() = std::move(source);
}

const FontList& DravTextManager::GetFontList() { return SystemFontList(); }

static std::string CutName(const std::string& text) { return text.substr(0, FontListEntry::kNameSize - 1); }

// The face as the system's font list names it: the full name when it begins with the family,
// else the family followed by the style ("NimbusSans-Bold" is listed as "Nimbus Sans Bold").
static std::string ListedFaceName(const FontCatalogEntry& font) {
    const std::string& family = font.faceName;
    // The blank after the family is required, so "ArialMT" does not pass as a full name of the
    // family "Arial".
    if (font.name.rfind(family, 0) == 0 && (font.name.size() == family.size() || font.name[family.size()] == ' '))
        return font.name;
    // The style is whatever follows the family's length and one joining character in `altName2`:
    // for an 11-character family it starts at index 12.
    const std::string style =
        font.altName2.size() > family.size() + 1 ? font.altName2.substr(family.size() + 1) : std::string();
    if (style.empty() || style == "Regular") return family;
    return family + " " + style;
}

static void EnumerateSystemFonts(FontList& list) {
    const std::vector<FontCatalogEntry> catalog =
        CatalogSource() ? CatalogSource()() : FontCatalog::ListInstalledFonts();
    // The families are gathered in a pass of their own, because the longest match needs all of
    // them before the first face is assigned.
    std::vector<GdiFamilyEntry> families;
    for (const FontCatalogEntry& font : catalog) {
        if (font.kind != 1 && font.kind != 2) continue;
        // Windows lists the vertical-writing variant of a font under its name with a leading "@";
        // these add no family.
        if (font.faceName.empty() || font.faceName[0] == '@') continue;
        const bool known = std::any_of(families.begin(), families.end(),
                                       [&](const GdiFamilyEntry& f) { return f.name == font.faceName; });
        if (!known) families.emplace_back(CutName(font.faceName));
    }
    for (const FontCatalogEntry& font : catalog) {
        if (font.kind != 1 && font.kind != 2) continue;
        // The path lives in a 260-byte field: a longer one would be cut and name another file.
        if (font.filePath.empty() || font.filePath.size() >= FontListEntry::kPathSize) continue;
        // The file ending counts as well as the kind, so an .otf file of kind 1 is still given
        // type 2.
        const bool openType = font.kind == 2 || (font.filePath.size() >= 5 && EndsWith(font.filePath, ".otf"));
        const std::string listed = ListedFaceName(font);
        size_t start = 0;
        for (;;) {
            // One file can list several faces joined by " & ". Each becomes an entry of its own
            // with the same path, and `start` skips the three joining characters.
            const size_t joint = listed.find(" & ", start);
            auto entry = std::make_unique<FontListEntry>();
            entry->type = openType ? 2 : 1;
            // Numbered from 1 in catalog order. Sorting and grouping move the entry later, so the
            // id is not its position in the list.
            entry->id = int32_t(list.size()) + 1;
            entry->faceName = CutName(listed.substr(start, joint == std::string::npos ? std::string::npos : joint - start));
            entry->filePath = font.filePath;
            MatchGdiFamily(*entry, families);
            list.push_back(std::move(entry));
            if (joint == std::string::npos) break;
            start = joint + 3;
        }
    }
}

// Faces of one family follow their first face, which counts them in `styleCount`. A face of
// the other type whose family began just before joins that earlier group.
static void GroupFamilies(FontList& list, BusyCursor& busy) {
    // Needs a list sorted by `sortName` with each `styleCount` at 0, since a face is compared with
    // the current group and the one before it.
    if (list.empty()) return;
    size_t head = 0;
    std::string prefix = FamilyBaseName(list[0]->sortName);
    bool havePrevious = false;
    size_t previousHead = 0;
    std::string previousPrefix;
    for (size_t i = 1; i < list.size(); ++i) {
        if (i % 25 == 0) busy.Step();
        FontListEntry& entry = *list[i];
        // An empty prefix would begin any name, so it is ruled out before the comparison.
        const bool sameFamily = !prefix.empty() && entry.sortName.compare(0, prefix.size(), prefix) == 0;
        if (sameFamily && entry.type == list[head]->type) {
            ++list[head]->styleCount;
            continue;
        }
        // The two types of one family may alternate in the sort order. With "Foo" (type 1), "Foo
        // Bold" (type 2) and "Foo Italic" (type 1), the second opens a new group; the third is
        // moved to index 1, behind "Foo", whose count becomes 1, and the head of the type 2 group
        // shifts to 2.
        if (sameFamily && havePrevious && std::strncmp(previousPrefix.c_str(), prefix.c_str(), prefix.size()) == 0) {
            std::unique_ptr<FontListEntry> moved = std::move(list[i]);
            list.erase(list.begin() + std::ptrdiff_t(i));
            list.insert(list.begin() + std::ptrdiff_t(head), std::move(moved));
            ++head;
            ++list[previousHead]->styleCount;
            continue;
        }
        // The face opens a new group, and the group just left stays reachable as the previous one.
        havePrevious = true;
        previousHead = head;
        previousPrefix = prefix;
        head = i;
        prefix = FamilyBaseName(entry.sortName);
    }
    for (auto& entry : list) entry->grouped = false;
}

// ---- The manager --------------------------------------------------------------------------

static NameTable& TextManagerCommands() {
    static NameTable table(NameTable::kDefaultBuckets);
    return table;
}

DravTextManager::DravTextManager() {
    // The table is static and shared, so the count test keeps later managers from registering
    // "end" again.
    if (TextManagerCommands().Count() == 0) RegisterCommand("end", ReadBlockEnd);
}

DravTextManager::~DravTextManager() = default;

int DravTextManager::WriteBody(CommandIO&) { return 0; }

// Clears the cached character indexes of the working scene's text blocks, except those that
// another block uses as its editor block.
void DravTextManager::ResetTextCharCaches() {
    TolbraneApp* app = GetApp();
    DravSceneManager* scenes = app != nullptr ? app->GetSceneManager() : nullptr;
    SceneX* scene = scenes != nullptr ? scenes->GetScene() : nullptr;
    if (scene == nullptr) return;
    // The editor blocks are collected in a full pass first, because one may stand before the block
    // that refers to it.
    std::vector<const TextBlock*> editors;
    for (int32_t i = 0; i < scene->TextBlockCount(); ++i)
        if (const TextBlock* block = scene->GetTextBlock(i); block != nullptr && block->EditorBlock() != nullptr)
            editors.push_back(block->EditorBlock());
    for (int32_t i = 0; i < scene->TextBlockCount(); ++i) {
        TextBlock* block = scene->GetTextBlock(i);
        if (block != nullptr && std::find(editors.begin(), editors.end(), block) == editors.end())
            block->ClearOrigIndexes();
    }
}

NameTable* DravTextManager::CommandTable() const { return &TextManagerCommands(); }

// Scans the system when the list is empty or `rebuild` is set. The menu list is made anew either
// way, so changed text styles show up without a new scan. `menu` may be null when just the lists
// are wanted.
void DravTextManager::BuildFontList(FontMenuTarget* menu, bool rebuild) {
    BusyCursor busy;
    FontList& list = SystemFontList();
    if (list.empty() || rebuild) {
        fontsScanned = true;
        list.clear();
        EnumerateSystemFonts(list);
        // With no fonts found the work ends here, and neither the menu list nor the menu is
        // touched.
        if (list.empty()) return;
        for (auto& entry : list) {
            entry->styleCount = 0;
            entry->sortName = StripPlainWord(entry->faceName);
            // A face without a name gets a placeholder, so no sort name is empty when
            // GroupFamilies takes prefixes from it.
            if (entry->sortName.empty()) entry->faceName = entry->sortName = "[Unknown]";
        }
        // Must come before the grouping, which relies on neighbours. The sort is stable, so faces
        // with equal names keep their catalog order.
        std::stable_sort(list.begin(), list.end(),
                         [](const auto& a, const auto& b) { return a->sortName < b->sortName; });
        GroupFamilies(list, busy);
    }
    RebuildMenuList();
    if (menu != nullptr) FillMenu(*menu);
}

void DravTextManager::RebuildMenuList() {
    menuFontList.clear();
    const FontList& list = SystemFontList();
    // Entries are copied, because the menu list gets its own names, counts and menu values, which
    // must not reach the shared list.
    for (const auto& entry : list) menuFontList.push_back(std::make_unique<FontListEntry>(*entry));
    TolbraneApp* app = GetApp();
    DravPrefs* prefs = app != nullptr ? app->GetPrefs() : nullptr;
    if (prefs == nullptr || prefs->GetTextAttrCount() == 0) return;
    auto separator = std::make_unique<FontListEntry>();
    separator->sortName = "|";
    menuFontList.insert(menuFontList.begin(), std::move(separator));
    // Runs backwards since each entry goes to the front, which leaves the styles in their saved
    // order above the separator. With two styles, face 5 of the system list is at 5 + 2 + 1 = 8 in
    // the menu list.
    for (int32_t a = prefs->GetTextAttrCount() - 1; a >= 0; --a) {
        TextAttr* attribute = prefs->GetTextAttr(a);
        if (attribute == nullptr) continue;
        std::unique_ptr<FontListEntry> shown;
        const int32_t index = IndexOfFace(attribute->Name);
        if (index >= 0) {
            // Refreshes the stored index, which a new scan may have made stale; it refers to the
            // system list.
            attribute->Index = index;
            shown = std::make_unique<FontListEntry>(*list[size_t(index)]);
            // The copied face may be a family head; its count must go, or FillMenu would take the
            // rows below as its members.
            shown->styleCount = 0;
            shown->sortName = attribute->DisplayName;
        } else {
            shown = std::make_unique<FontListEntry>();
            shown->sortName = "<unknown>";
        }
        menuFontList.insert(menuFontList.begin(), std::move(shown));
    }
}

// Menu values are the position in the menu list plus 1, so the separator uses one up too. A family
// head at index 3 with two more styles fills a submenu with values 4, 5 and 6, and the loop goes
// on at index 6.
void DravTextManager::FillMenu(FontMenuTarget& menu) {
    const int32_t count = int32_t(menuFontList.size());
    for (int32_t f = 0; f < count; ++f) {
        FontListEntry& entry = *menuFontList[size_t(f)];
        const int32_t value = f + 1;
        if (entry.styleCount > 0) {
            const std::string family = FamilyBaseName(entry.sortName);
            FontMenuTarget& sub = menu.AddSubMenu(family.c_str());
            // The count is held to the end of the list, so the submenu loop cannot run past it.
            const int32_t last = std::min(count - 1, f + entry.styleCount);
            for (int32_t k = f; k <= last; ++k) {
                FontListEntry& member = *menuFontList[size_t(k)];
                member.menuValue = k + 1;
                sub.AddItem(StyleLabel(member.sortName, family).c_str(), k + 1);
            }
            f = last;
            continue;
        }
        entry.menuValue = value;
        if (!entry.sortName.empty() && entry.sortName[0] == '|')
            menu.AddSeparator();
        else
            menu.AddItem(entry.sortName.c_str(), value);
    }
}

// Answers a position in the system list. A miss gives 0, which is also the first font, so
// `outFound` is the way to tell them apart.
int32_t DravTextManager::FindFont(const char* text, bool* outFound) const {
    const FontList& list = SystemFontList();
    const std::string wanted = text != nullptr ? text : "";
    for (size_t i = 0; i < list.size(); ++i) {
        const FontListEntry& e = *list[i];
        if (e.faceName == wanted || e.spareName1 == wanted || e.spareName2 == wanted) {
            if (outFound != nullptr) *outFound = true;
            return int32_t(i);
        }
    }
    if (outFound != nullptr) *outFound = false;
    return 0;
}

// Refreshes the font index of each attribute in the blocks and counts distinct missing names.
// Names are replaced only with `substitute`; otherwise a missing font keeps its name and gets
// index 0.
bool CheckMissingFonts(DravTextManager& fonts, const std::vector<TextBlock*>& blocks, qvWindow* owner, bool report,
                       bool substitute) {
    // Without a list every font would count as missing.
    if (DravTextManager::GetFontList().empty()) fonts.BuildFontList(nullptr, false);
    // A default-made attribute supplies the name of the replacement font.
    const TextAttr fallback;
    int32_t missingCount = 0;
    std::vector<std::string> kept;  // the first four distinct names
    std::vector<std::string> seen;
    for (TextBlock* block : blocks) {
        if (block == nullptr) continue;
        for (const auto& attr : block->attrs) {
            if (attr == nullptr) continue;
            bool found = false;
            attr->Index = fonts.FindFont(attr->Name, &found);
            if (found) continue;
            // The length is bounded by the field, so the copy stops at its end even if no zero is
            // found.
            const std::string name(attr->Name, strnlen(attr->Name, sizeof attr->Name));
            if (std::find(seen.begin(), seen.end(), name) == seen.end()) {
                seen.push_back(name);
                ++missingCount;
                // Three names are shown; a fourth is kept just to know that "..." has to follow.
                if (kept.size() < 4) kept.push_back(name);
            }
            if (!substitute) continue;
            std::snprintf(attr->Name, sizeof attr->Name, "%s", fallback.Name);
            attr->Index = fonts.FindFont(attr->Name);
        }
    }
    if (!report || missingCount == 0) return true;
    char head[160];
    std::snprintf(head, sizeof head, "\rUnable to find %d font%s. A substitute will be used.\rMissing fonts:\r",
                  missingCount, missingCount == 1 ? "" : "s");
    std::string message = head;
    for (size_t i = 0; i < kept.size() && i < 3; ++i) message += "  - " + kept[i] + "\r";
    if (kept.size() > 3) message += "    ...";
    // The answer is false when the alert returns 2, and true for other results.
    return ShowAlert(owner, message.c_str(), "OK", "Cancel", nullptr, 0, nullptr) != 2;
}

// Searches the menu list, where saved styles stand first: a face used by one is found at the
// style's row rather than in its family.
int32_t DravTextManager::FindInMenuList(const char* text, bool* outFound) const {
    const std::string wanted = text != nullptr ? text : "";
    for (size_t i = 0; i < menuFontList.size(); ++i) {
        if (menuFontList[i]->faceName == wanted) {
            if (outFound != nullptr) *outFound = true;
            return int32_t(i);
        }
    }
    if (outFound != nullptr) *outFound = false;
    return 0;
}

// Unlike FindFont this compares the face name alone and answers -1 on a miss, so RebuildMenuList
// can tell an unknown face from the first one.
int32_t DravTextManager::IndexOfFace(const std::string& face) const {
    const FontList& list = SystemFontList();
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i]->faceName == face) return int32_t(i);
    return -1;
}

int32_t DravTextManager::MenuIndexOfFace(const std::string& face) const {
    for (size_t i = 0; i < menuFontList.size(); ++i)
        if (menuFontList[i]->faceName == face) return int32_t(i);
    return 0;
}

// The index of the n-th family head of the list, or -1 past the end.
static int32_t FamilyHead(const FontList& list, int32_t n) {
    // Steps from head to head by `styleCount` + 1: counts of 2, 0 and 1 put the heads at 0, 3 and
    // 4.
    int32_t ordinal = 0;
    for (size_t i = 0; i < list.size(); i += size_t(list[i]->styleCount) + 1, ++ordinal)
        if (ordinal == n) return int32_t(i);
    return -1;
}

const FontListEntry* DravTextManager::FamilyEntry(int32_t n) const {
    const int32_t index = FamilyHead(SystemFontList(), n);
    // The pointer refers into the shared list and holds until that is rebuilt.
    return index < 0 ? nullptr : SystemFontList()[size_t(index)].get();
}

// A family past the end answers 0, the first face, so use FamilyEntry where the difference
// matters.
int32_t DravTextManager::FamilyIndex(int32_t n) const { return std::max(FamilyHead(SystemFontList(), n), 0); }

// Counts heads over the menu list, not the system list, so the rows above the families are counted
// as well. An index outside the list gives 0.
int32_t DravTextManager::FamilyOfIndex(int32_t i) const {
    int32_t ordinal = 0;
    for (size_t f = 0; f < menuFontList.size(); f += size_t(menuFontList[f]->styleCount) + 1, ++ordinal) {
        if (i >= int32_t(f) && i <= int32_t(f) + menuFontList[f]->styleCount) return ordinal;
    }
    return 0;
}

int32_t DravTextManager::AddRecentFont(int32_t menuIndex) {
    int32_t k = FamilyOfIndex(menuIndex);
    const int32_t recent = int32_t(recentFonts.size());
    // The pick came from the recent section itself, so the order stays as it is.
    if (k < recent) return recent;
    // The menu shows the recent section and its separator before the families.
    if (recent > 0) k -= recent + 1;
    // Removing the family first moves a repeated pick to the front instead of listing it twice.
    // The cut to four before the insert keeps at most five.
    recentFonts.erase(std::remove(recentFonts.begin(), recentFonts.end(), k), recentFonts.end());
    if (recentFonts.size() > 4) recentFonts.resize(4);
    recentFonts.insert(recentFonts.begin(), k);
    return int32_t(recentFonts.size());
}
