/*
 * Exercises a StyleList as a grid of styles through adding, compacting, moving to the front,
 * selecting and removing. The tests build their list through a fixture, look cells up by style
 * name and read the list order as one comma-separated string. In a request, -2, -2 asks for the
 * next free cell and -1, -1 for a place off the grid. Order and cells are checked apart, since a
 * style off the grid still has its place in the list.
 */
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "scene/SceneX.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {
// A record that only carries a name: the list needs nothing else of its styles.
class NamedStyle : public DravStyle {
public:
    NamedStyle(SceneX* scene, const char* name) : DravStyle(scene) { SetNameText(name); }
    NameTable* CommandTable() const override { return nullptr; }
    const char* ClassName() const override { return "NamedStyle"; }
    qvPicture* RenderThumbnail(int32_t, int32_t) override { return nullptr; }
    bool QueryContent() const override { return false; }
    void CopyContentTo(std::vector<std::string>& files) const override { files.clear(); }
};

using Cell = std::pair<int32_t, int32_t>;

struct ListFixture {
    // Members are destroyed in reverse order, so the scene stands before the list to outlive it.
    SceneX scene;
    StyleList list;
    explicit ListFixture(int32_t columns) : list(columns) {}
    NamedStyle* Add(const char* name, int32_t row, int32_t column) {
        auto* style = new NamedStyle(&scene, name);
        list.AddAt(style, row, column);
        return style;
    }
    // An unknown name gives -9, -9, which differs from the off-grid -1, -1 and the request -2, -2,
    // so a missing style can't pass for an unplaced one.
    Cell CellOf(const char* name) const {
        DravStyle* style = list.FindByName(name);
        return style != nullptr ? Cell{style->GetRow(), style->GetColumn()} : Cell{-9, -9};
    }
    std::string Order() const {
        std::string names;
        for (int32_t i = 0; i < list.Count(); ++i) names += std::string(i ? "," : "") + list.At(i)->GetName();
        return names;
    }
};
}  // namespace

TEST(StyleList, AddAtPlacesStyles) {
    struct Placement {
        const char* name;
        int32_t row, column;
    };
    struct Case {
        const char* what;
        int32_t columns;
        std::vector<Placement> before;
        Placement added;
        Cell expected;
        int32_t rows;
    };
    // The row count is the highest used row plus one: rows 0 and 2 give 3 even with row 1 empty.
    // With five columns and places 0 to 4 taken, the next style goes to row 5 / 5 = 1, column 5 %
    // 5 = 0.
    const Case kCases[] = {
        {"next free cell of an empty list", 1, {}, {"a", -2, -2}, {0, 0}, 1},
        {"gap in one column", 1, {{"a", 0, 0}, {"b", 2, 0}}, {"c", -2, -2}, {1, 0}, 3},
        {"full grid opens a row", 5, {{"a", 0, 0}, {"b", 0, 1}, {"c", 0, 2}, {"d", 0, 3}, {"e", 0, 4}}, {"f", -2, -2},
         {1, 0}, 2},
        {"off the grid", 5, {{"a", 0, 0}}, {"b", -1, -1}, {-1, -1}, 1},
        {"a given cell", 5, {}, {"a", 3, 2}, {3, 2}, 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ListFixture f(c.columns);
        for (const Placement& p : c.before) f.Add(p.name, p.row, p.column);
        f.Add(c.added.name, c.added.row, c.added.column);
        EXPECT_EQ(f.CellOf(c.added.name), c.expected);
        EXPECT_EQ(f.list.RowCount(), c.rows);
    }
}

TEST(StyleList, AddAtOccupiedCellTakesTheOccupantOffTheGrid) {
    ListFixture f(1);
    f.Add("a", 0, 0);
    f.Add("b", 1, 0);
    // The newcomer gets the cell; "a" stays in the list without one, so the count is still 3.
    f.Add("c", 0, 0);
    EXPECT_EQ(f.CellOf("a"), Cell(-1, -1));
    EXPECT_EQ(f.list.Count(), 3);
    // Compaction does not place it again; sorting puts it after the placed styles.
    f.list.CompactLayout();
    EXPECT_EQ(f.CellOf("a"), Cell(-1, -1));
    EXPECT_EQ(f.Order(), "c,b,a");
}

TEST(StyleList, AddAtOfAKnownNameRepointsTheEntry) {
    SceneX other;  // outlives the list, whose entry ends up referring into its names
    ListFixture f(1);
    NamedStyle* first = f.Add("same", 0, 0);
    // This record lives on the stack and must not become the list's entry: the first one stays,
    // and its name handle moves to the other scene's table.
    NamedStyle second(&other, "same");
    f.list.AddAt(&second, -2, -2);
    EXPECT_EQ(f.list.Count(), 1);
    EXPECT_EQ(f.list.At(0), first);
    EXPECT_EQ(first->GetNameHandle().Table(), &other.GetNameTable());
    // The entry already has a cell, so the -2 request stays as it is on the new record.
    EXPECT_EQ(second.GetRow(), -2);
    EXPECT_EQ(second.GetColumn(), -2);
}

TEST(StyleList, CompactLayoutClosesGapsInOrder) {
    ListFixture f(5);
    // In reading order the cells are b = 0, c = 2 and a = 1 * 5 + 4 = 9, so they close up to 0, 1
    // and 2 whatever the order of adding.
    f.Add("a", 1, 4);
    f.Add("b", 0, 0);
    f.Add("c", 0, 2);
    f.list.CompactLayout();
    EXPECT_EQ(f.CellOf("b"), Cell(0, 0));
    EXPECT_EQ(f.CellOf("c"), Cell(0, 1));
    EXPECT_EQ(f.CellOf("a"), Cell(0, 2));
    EXPECT_EQ(f.list.RowCount(), 1);
    EXPECT_EQ(f.Order(), "b,c,a");
}

TEST(StyleList, CellAfterLast) {
    struct Case {
        const char* what;
        int32_t columns;
        std::vector<Cell> occupied;
        Cell expected;
    };
    // The answer follows the last occupied cell and ignores gaps: after 0,4 comes 1,0 though 0,1
    // to 0,3 are free. An empty list answers 1,0, not 0,0.
    const Case kCases[] = {
        {"empty one-column list", 1, {}, {1, 0}},
        {"end of a five-column row", 5, {{0, 0}, {0, 4}}, {1, 0}},
        {"inside a row", 5, {{0, 0}, {0, 1}}, {0, 2}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        ListFixture f(c.columns);
        int n = 0;
        // Each style needs its own name, since a known name would repoint its entry instead of
        // adding one.
        for (const Cell& cell : c.occupied) f.Add(std::to_string(n++).c_str(), cell.first, cell.second);
        Cell after;
        f.list.CellAfterLast(after.first, after.second);
        EXPECT_EQ(after, c.expected);
    }
}

TEST(StyleList, MoveToFrontLaysTheOthersOutAfterIt) {
    ListFixture f(5);
    f.Add("a", 0, 0);
    f.Add("b", 0, 1);
    f.Add("off", -1, -1);
    f.Add("c", 1, 3);
    // Not added beforehand: MoveToFront takes it into the list itself. "off" keeps its place
    // between b and c but uses up no cell, so c gets 0,3.
    auto* fresh = new NamedStyle(&f.scene, "new");
    f.list.MoveToFront(fresh);
    EXPECT_EQ(f.Order(), "new,a,b,off,c");
    EXPECT_EQ(f.CellOf("new"), Cell(0, 0));
    EXPECT_EQ(f.CellOf("a"), Cell(0, 1));
    EXPECT_EQ(f.CellOf("b"), Cell(0, 2));
    EXPECT_EQ(f.CellOf("c"), Cell(0, 3));
    EXPECT_EQ(f.CellOf("off"), Cell(-1, -1));
    EXPECT_EQ(f.list.RowCount(), 1);
}

TEST(StyleList, SelectionAndRemoval) {
    ListFixture f(5);
    DravStyle* a = f.Add("a", -2, -2);
    DravStyle* b = f.Add("b", -2, -2);
    f.list.ClickSelect(a, false);
    f.list.ClickSelect(b, true);
    EXPECT_EQ(a->GetSelectState(), 1);
    EXPECT_EQ(b->GetSelectState(), 2);
    EXPECT_EQ(f.list.SelectedCount(), 2);
    // A second click with true on a selected style takes it out of the selection again.
    f.list.ClickSelect(a, true);
    EXPECT_EQ(a->GetSelectState(), 0);
    EXPECT_EQ(f.list.SelectedCount(), 1);

    NamedStyle stranger(&f.scene, "stranger");
    // Removing a style that the list does not hold leaves the count alone.
    f.list.Remove(&stranger);
    EXPECT_EQ(f.list.Count(), 2);
    f.list.Remove(b);
    EXPECT_EQ(f.list.SelectedCount(), 0);
    f.list.Remove(a);
    EXPECT_EQ(f.list.Count(), 0);
    EXPECT_EQ(f.list.Capacity(), 0);

    // DeleteAll keeps the row and selection counts.
    ListFixture g(1);
    g.Add("x", 0, 0);
    g.Add("y", 1, 0);
    g.list.ClickSelect(g.list.At(0), false);
    g.list.DeleteAll();
    EXPECT_EQ(g.list.Count(), 0);
    EXPECT_EQ(g.list.RowCount(), 2);
    EXPECT_EQ(g.list.SelectedCount(), 1);
}

TEST(StyleList, RowCountOfUnplacedStylesIsZero) {
    ListFixture f(5);
    f.Add("a", -1, -1);
    f.Add("b", -1, -1);
    f.list.UpdateRowCount();
    EXPECT_EQ(f.list.RowCount(), 0);
    EXPECT_EQ(f.list.FindByName(NameRef()), nullptr);
}
