// The text manager's font list: face names turned into families, weights and italics,
// sort names and groups, the font menu, recent fonts, and agreement with fontconfig's own
// listing of the installed fonts.

#include "managers/DravPrefs.h"
#include "managers/DravTextManager.h"
#include "text/TextAttr.h"

#include "AppTestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using apptest::AppFixture;

namespace {

TEST(FontNames, StyleWordsAndSortNames) {
    struct Case {
        const char* name;
        const char* family;
    };
    // More than one trailing word can go, as with "Futura Condensed ExtraBold". The two
    // Copperplate names differ in one character: "33bc" is cut off, "3xbc" stays.
    const Case kStrip[] = {
        {"Times New Roman", "Times"},
        {"Gill Sans MT", "Gill Sans"},
        {"Helvetica", "Helvetica"},
        {"Arial BoldItalic", "Arial"},
        {"Futura Condensed ExtraBold", "Futura"},
        {"Abc XBd", "Abc XBd"},  // a cut inside the last word is undone
        {"Copperplate33bc", "Copperplate"},
        {"Copperplate3xbc", "Copperplate3xbc"},
        {"Franklin Gothic Book", "Franklin"},
        {"Zapf-Dingbats", "Zapf-Dingbats"},
    };
    for (const Case& c : kStrip) {
        SCOPED_TRACE(c.name);
        // StripStyleWords edits its argument in place, so it gets a copy of the table's text.
        std::string name = c.name;
        StripStyleWords(name);
        EXPECT_EQ(name, c.family);
    }
    // Here the second column is the expected result, not a family. The blank before the removed
    // word stays, giving "Foo ", and a name that is nothing but the word, "Regular", is kept
    // whole.
    const Case kPlain[] = {{"Times New Roman", "Times New "}, {"Arial", "Arial"},  {"Regular", "Regular"},
                           {"Foo Regular", "Foo "},           {"Foo Plain", "Foo "}, {"Foo Standard", "Foo "}};
    for (const Case& c : kPlain) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StripPlainWord(c.name), c.family);
    }
    // The label is what remains after the family and the blank or hyphen that follows it; when
    // nothing remains it is "Plain".
    EXPECT_EQ(StyleLabel("Arial Bold", "Arial"), "Bold");
    EXPECT_EQ(StyleLabel("Arial-Black", "Arial"), "Black");
    EXPECT_EQ(StyleLabel("Arial", "Arial"), "Plain");
}

TEST(FontNames, WeightAndItalicFromTheWordsOnTheRight) {
    struct Case {
        const char* family;
        const char* face;
        uint32_t weight;
        bool italic;
    };
    // Words are taken from the right, each weight word replacing the one before: "Arial Black
    // Bold" gives 700 for Bold, then 900 for Black. In "Arial Light Condensed" the look ends at
    // Condensed, before Light is reached, so the weight is 400. Roman leaves Bold's 700 standing,
    // whereas Regular sets 400. The "Futura Heavy" row shows that the face need not begin with the
    // family name.
    const Case kCases[] = {
        {"Arial", "Arial Bold Italic", 700, true},
        {"Arial", "Arial Black", 900, false},
        {"Arial", "Arial Black Bold", 900, false},  // the leftmost weight word decides
        {"Arial", "Arial Regular Bold", 400, false},
        {"Arial", "Arial Roman Bold", 700, false},
        {"Arial", "Arial Italic Italic", 400, true},
        {"Arial", "ARIAL", 400, false},
        {"Arial", "Arial Condensed Light", 300, false},
        {"Arial", "Arial Light Condensed", 400, false},  // a word not in the table ends the look
        {"DejaVu Sans", "DejaVu Sans Bold Oblique", 700, true},
        {"Futura Regular", "Futura Heavy", 900, false},
        {"Gill", "Gill Thin ExtraBold", 100, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.face);
        // A fresh entry for each case keeps the weight and italic flag of one face from carrying
        // over to the next.
        FontListEntry entry;
        entry.faceName = c.face;
        GdiFamilyEntry(c.family).DeriveWeightAndItalic(entry);
        EXPECT_EQ(entry.weight, c.weight);
        EXPECT_EQ(entry.italic, c.italic);
    }
}

/// A font of the catalog as fontconfig reports it.
FontCatalogEntry Font(int32_t kind, const std::string& family, const std::string& fullName, const std::string& style,
                      const std::string& path) {
    // The family goes into faceName and the full name into name. altName2 joins family and style,
    // so "Arial" with "Black" gives "Arial Black"; an empty style gives the family alone, with no
    // trailing blank.
    FontCatalogEntry font;
    font.kind = kind;
    font.faceName = family;
    font.name = fullName;
    font.altName2 = style.empty() ? family : family + " " + style;
    font.filePath = path;
    return font;
}

/// Records a filled menu as text: items "text=value", separators "-", sub-menus "[text: ...]".
class RecordedMenu : public FontMenuTarget {
public:
    void AddItem(const char* text, int32_t value) override {
        items.push_back(std::string(text) + "=" + std::to_string(value));
    }
    void AddSeparator() override { items.push_back("-"); }
    FontMenuTarget& AddSubMenu(const char* text) override {
        // Sub-menus are held by pointer, so the reference returned below stays valid when later
        // sub-menus make the vector grow.
        subs.push_back(std::make_unique<RecordedMenu>());
        subs.back()->title = text;
        // Only a placeholder that keeps the sub-menu's position among the items; Text() puts the
        // contents in its place.
        items.push_back("[" + std::string(text) + "]");
        return *subs.back();
    }
    std::string Text() const {
        std::string out;
        // The nth bracketed item belongs to the nth sub-menu, so one counter is enough to pair
        // them. This relies on no plain item's text starting with "[".
        size_t sub = 0;
        for (const std::string& item : items) {
            out += out.empty() ? "" : " ";
            if (item[0] == '[') {
                out += "[" + subs[sub]->title + ": " + subs[sub]->Text() + "]";
                ++sub;
            } else {
                out += item;
            }
        }
        return out;
    }
    std::string title;
    std::vector<std::string> items;
    std::vector<std::unique_ptr<RecordedMenu>> subs;
};

// The catalog source and the font list are reached through static functions, so they outlive a
// single test and have to be reset after each one.
class FontList_ : public AppFixture {
protected:
    void TearDown() override {
        // The order matters: an empty source is set, the list is rebuilt from it so that no test
        // fonts remain, and then the source is cleared. All of this needs the application, so the
        // base class tears down last.
        DravTextManager::SetFontCatalogSource([] { return std::vector<FontCatalogEntry>(); });
        Text().BuildFontList(nullptr, true);
        DravTextManager::SetFontCatalogSource(nullptr);
        AppFixture::TearDown();
    }
    DravTextManager& Text() { return *app->GetTextManager(); }
    void UseCatalog(std::vector<FontCatalogEntry> fonts) {
        // The closure owns a copy of the fonts and hands out a new copy on each call, so it can be
        // called after this function has returned.
        DravTextManager::SetFontCatalogSource([fonts] { return fonts; });
    }
    std::vector<std::string> Faces(const FontList& list) {
        std::vector<std::string> out;
        // A face with further styles gets their number as a suffix: "Arial+2" is followed by its
        // two other styles.
        for (const auto& e : list) out.push_back(e->faceName + (e->styleCount > 0 ? "+" + std::to_string(e->styleCount) : ""));
        return out;
    }
};

TEST_F(FontList_, ScanGroupsAndMenus) {
    // 7 + 260 + 4 = 271 characters, to go beyond what the path field can take.
    const std::string longPath = "/fonts/" + std::string(260, 'p') + ".ttf";
    // Deliberately not in sorted order: "Arial Bold Italic" precedes "Arial". "Pair & Twin" is one
    // font file that must give two entries.
    UseCatalog({
        Font(1, "Arial", "Arial Bold Italic", "Bold Italic", "/f/arialbi.ttf"),
        Font(1, "Arial", "Arial", "Regular", "/f/arial.ttf"),
        Font(1, "Arial", "Arial Black", "Black", "/f/ariblk.ttf"),
        Font(2, "Foo", "Foo Bold", "Bold", "/f/foo-bold.otf"),
        Font(1, "Foo", "Foo", "Regular", "/f/foo.ttf"),
        Font(1, "Foo", "Foo Italic", "Italic", "/f/foo-i.ttf"),
        Font(1, "Nimbus Sans", "NimbusSans-Bold", "Bold", "/f/NimbusSans-Bold.ttf"),
        Font(1, "Pair", "Pair & Twin", "", "/f/pair.ttf"),
        Font(1, "Odd", "Odd", "Regular", "/f/odd.otf"),
        Font(0, "Type One", "Type One", "Regular", "/f/t1.pfb"),
        Font(1, "Far", "Far", "Regular", longPath),
    });
    Text().BuildFontList(nullptr, true);
    const FontList& list = DravTextManager::GetFontList();
    // Sorted by sort name; "Foo Italic" (TrueType) joins "Foo" before the OpenType "Foo Bold"
    // opens a group of its own; the Type 1 face and the path too long for its field are left out.
    EXPECT_EQ(Faces(list), (std::vector<std::string>{"Arial+2", "Arial Black", "Arial Bold Italic", "Foo+1",
                                                      "Foo Italic", "Foo Bold", "Nimbus Sans Bold", "Odd", "Pair",
                                                      "Twin"}));
    // The map borrows pointers to the list's entries, so it is read only before the list is built
    // again below.
    std::map<std::string, const FontListEntry*> byFace;
    for (const auto& e : list) byFace[e->faceName] = e.get();
    EXPECT_EQ(byFace["Arial Black"]->weight, 900u);
    EXPECT_EQ(byFace["Arial Black"]->familyName, "Arial");
    EXPECT_EQ(byFace["Arial Bold Italic"]->weight, 700u);
    EXPECT_TRUE(byFace["Arial Bold Italic"]->italic);
    EXPECT_EQ(byFace["Nimbus Sans Bold"]->familyName, "Nimbus Sans");
    EXPECT_EQ(byFace["Foo Bold"]->type, 2u);
    EXPECT_EQ(byFace["Odd"]->type, 2u) << "a .otf file is OpenType";
    EXPECT_EQ(byFace["Pair"]->filePath, byFace["Twin"]->filePath);
    EXPECT_EQ(byFace["Twin"]->familyName, "Twin");

    // Starts as true so that the false expected below must have been written by FindFont. The flag
    // is needed because a miss returns 0, which is also the index of the first font.
    bool found = true;
    EXPECT_EQ(Text().FindFont("Nowhere", &found), 0);
    EXPECT_FALSE(found);
    EXPECT_EQ(Text().FindFont("Odd", &found), 7);
    EXPECT_TRUE(found);
    EXPECT_EQ(Text().IndexOfFace("Nowhere"), -1);
    // Family ordinals run Arial 0, Foo 1, Foo Bold 2, so ordinal 2 is list index 5. There are
    // seven families, which puts 8 past the end: the entry is then null and the index 0.
    ASSERT_NE(Text().FamilyEntry(2), nullptr);
    EXPECT_EQ(Text().FamilyEntry(2)->faceName, "Foo Bold") << "a family counts once, with its styles";
    EXPECT_EQ(Text().FamilyIndex(2), 5);
    EXPECT_EQ(Text().FamilyEntry(8), nullptr);
    EXPECT_EQ(Text().FamilyIndex(8), 0);

    // Saved text attributes come first in the menu list, then a separator.
    TextAttr title;
    std::snprintf(title.DisplayName, sizeof title.DisplayName, "%s", "Title");
    std::snprintf(title.Name, sizeof title.Name, "%s", "Foo Bold");
    app->GetPrefs()->AddTextAttr(title);
    // Names a face the catalog does not have, which the menu must show as "<unknown>".
    TextAttr lost;
    std::snprintf(lost.DisplayName, sizeof lost.DisplayName, "%s", "Lost");
    std::snprintf(lost.Name, sizeof lost.Name, "%s", "Not Installed");
    app->GetPrefs()->AddTextAttr(lost);
    RecordedMenu menu;
    Text().BuildFontList(&menu, false);
    // Values are positions in the menu list plus one. The two saved attributes take 1 and 2 and
    // the separator uses up 3, so fonts start at 4: Foo Bold, at index 5 of the font list, becomes
    // 9. A family with several styles becomes a sub-menu whose first item is "Plain".
    EXPECT_EQ(menu.Text(),
              "Title=1 <unknown>=2 - [Arial: Plain=4 Black=5 Bold Italic=6] [Foo: Plain=7 Italic=8] Foo Bold=9 "
              "Nimbus Sans Bold=10 Odd=11 Pair=12 Twin=13");
    // This is the position of "Foo Bold" in the font list, not its menu value of 9.
    EXPECT_EQ(app->GetPrefs()->GetTextAttr(0)->Index, 5);
    EXPECT_EQ(Text().GetMenuFontList()[5]->menuValue, 6);
}

TEST_F(FontList_, RecentFamilies) {
    // Eee has two faces, so list indices and family ordinals part after it: Ggg is index 7 but
    // family 6.
    UseCatalog({Font(1, "Aaa", "Aaa", "", "/f/a.ttf"), Font(1, "Bbb", "Bbb", "", "/f/b.ttf"),
                Font(1, "Ccc", "Ccc", "", "/f/c.ttf"), Font(1, "Ddd", "Ddd", "", "/f/d.ttf"),
                Font(1, "Eee", "Eee", "", "/f/e.ttf"), Font(1, "Eee", "Eee Bold", "Bold", "/f/eb.ttf"),
                Font(1, "Fff", "Fff", "", "/f/f.ttf"), Font(1, "Ggg", "Ggg", "", "/f/g.ttf")});
    Text().BuildFontList(nullptr, true);
    EXPECT_EQ(Text().FamilyOfIndex(5), 4);
    EXPECT_EQ(Text().AddRecentFont(0), 1);  // family 0
    // The recent section counts its entries plus one separator. With one entry that is 2, so
    // family 6 is recorded as 4. The return value is the number of recent families.
    EXPECT_EQ(Text().AddRecentFont(7), 2);  // family 6, less the recent section
    EXPECT_EQ(Text().RecentFonts(), (std::vector<int32_t>{4, 0}));
    // With two recent entries, menu index 5 (family 4) records family 1.
    EXPECT_EQ(Text().AddRecentFont(5), 3);
    // The newest family goes to the front: 4 - (2 + 1) = 1.
    EXPECT_EQ(Text().RecentFonts(), (std::vector<int32_t>{1, 4, 0}));
    // A family ordinal inside the recent section changes nothing.
    EXPECT_EQ(Text().AddRecentFont(1), 3);
    // The section is now 3 + 1 = 4 long, so ordinal 1 falls inside it and the returned 3 is the
    // unchanged count.
    EXPECT_EQ(Text().RecentFonts(), (std::vector<int32_t>{1, 4, 0}));
}

// fontconfig's weights on the OpenType scale, for the constants its listing uses.
int OpenTypeWeight(int fcWeight) {
    static const std::map<int, int> kScale = {{0, 100},   {40, 200},  {50, 300},  {80, 400},
                                              {100, 500}, {180, 600}, {200, 700}, {205, 800}, {210, 900}};
    auto it = kScale.find(fcWeight);
    // A constant outside the table gives -1, so an unexpected weight shows up as a mismatch
    // instead of being rounded to a neighbour.
    return it == kScale.end() ? -1 : it->second;
}

TEST_F(FontList_, AgreesWithFcListOnInstalledFamilies) {
    // Only these families are compared, and each must be installed: the last loop fails for one
    // that fc-list does not report.
    const std::set<std::string> kFamilies = {
        "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Liberation Sans", "Liberation Serif", "Liberation Mono",
        "Liberation Sans Narrow", "Nimbus Sans", "Nimbus Roman", "Nimbus Mono PS", "C059", "P052", "Z003"};
    Text().BuildFontList(nullptr, true);
    // Keyed by file path, the value both listings share. If several entries have the same path,
    // the last one is kept.
    std::map<std::string, const FontListEntry*> byPath;
    for (const auto& e : DravTextManager::GetFontList()) byPath[e->filePath] = e.get();

    // The single quotes keep the shell from treating the bars as pipes, and the doubled backslash
    // leaves the newline escape for fc-list to expand. family[0] picks the first of a font's
    // family names.
    FILE* pipe = popen(TOLB_FC_LIST " --format '%{family[0]}|%{weight}|%{slant}|%{fontformat}|%{file}\\n'", "r");
    ASSERT_NE(pipe, nullptr);
    std::string listing;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) listing += buffer;
    // Called only after the output has been read to its end; a nonzero exit status fails the test
    // before a partial listing is compared.
    ASSERT_EQ(pclose(pipe), 0);

    std::map<std::string, int> comparedPerFamily;
    std::istringstream lines(listing);
    for (std::string line; std::getline(lines, line);) {
        std::vector<std::string> field;
        std::istringstream parts(line);
        for (std::string part; std::getline(parts, part, '|');) field.push_back(part);
        // A bar inside a path would give more than five fields, and such a line is skipped.
        if (field.size() != 5 || kFamilies.count(field[0]) == 0) continue;
        // Other formats are passed over, in keeping with the scan test, where the Type 1 face is
        // left out of the list.
        if (field[3] != "TrueType" && field[3] != "CFF") continue;
        SCOPED_TRACE(line);
        auto it = byPath.find(field[4]);
        ASSERT_NE(it, byPath.end());
        EXPECT_EQ(it->second->familyName, field[0]);
        EXPECT_EQ(int(it->second->weight), OpenTypeWeight(std::stoi(field[1])));
        // fontconfig reports slant 0 for upright faces and other values for italic and oblique,
        // both of which count as italic here.
        EXPECT_EQ(it->second->italic, std::stoi(field[2]) != 0);
        EXPECT_EQ(it->second->type, field[3] == "CFF" ? 2u : 1u);
        ++comparedPerFamily[field[0]];
    }
    for (const std::string& family : kFamilies) {
        SCOPED_TRACE(family);
        // Guards against a listing that matches nothing and so passes without a comparison; a
        // family never compared reads as 0 from the map.
        EXPECT_GE(comparedPerFamily[family], 1) << "fc-list lists no face of the family";
    }
}

}  // namespace
