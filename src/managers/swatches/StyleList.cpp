/*
 * Keeps the swatch records of one bin on a grid, where each record stores its own cell and the
 * list holds only the order, the row count and the number selected. Lookups and free-cell searches
 * scan the records, so a record's position and selection state must be changed together with the
 * list's counters. AddAt, CompactLayout and InsertBefore recount the rows once their moves are
 * done, and the selection methods adjust the selected count as they change a state. List order and
 * grid order can differ until SortIntoGridOrder brings them together.
 */
#include "managers/swatches/StyleList.h"

#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/DravStyle.h"
#include "scene/SceneX.h"
#include "foundation/NameTable.h"

#include <algorithm>
#include <cstring>
#include <vector>

// At least one column is enforced because CompactLayout and SortIntoGridOrder divide by this
// number.
StyleList::StyleList(int32_t columns) : columns(columns < 1 ? 1 : columns) {}

StyleList::~StyleList() {
    for (DravStyle* style : items) delete style;
}

int32_t StyleList::IndexOf(const DravStyle* style) const {
    for (int32_t i = 0; i < items.Count(); ++i) {
        if (items[i] == style) return i;
    }
    return -1;
}

DravStyle* StyleList::FindByName(const NameRef& name, int32_t* outIndex) const { return FindByName(name.Name(), outIndex); }

// A null name is looked up as "", so it finds the first record whose reference is empty rather
// than nothing. `outIndex` is left untouched on a miss, so callers should set it beforehand.
DravStyle* StyleList::FindByName(const char* name, int32_t* outIndex) const {
    if (name == nullptr) name = "";
    for (int32_t i = 0; i < items.Count(); ++i) {
        if (items[i] != nullptr && std::strcmp(items[i]->GetName(), name) == 0) {
            if (outIndex != nullptr) *outIndex = i;
            return items[i];
        }
    }
    return nullptr;
}

DravStyle* StyleList::FindAt(int32_t row, int32_t column) const {
    for (DravStyle* style : items) {
        if (style != nullptr && style->GetRow() == row && style->GetColumn() == column) return style;
    }
    return nullptr;
}

void StyleList::FindFreeCell(int32_t& outRow, int32_t& outColumn) const {
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            if (!IsOccupied(r, c)) {
                outRow = r, outColumn = c;
                return;
            }
        }
    }
    // With every cell in use the answer opens a new row: 2 full rows of 4 give (2, 0). An empty
    // list has no rows to scan and gives (0, 0).
    outRow = rows, outColumn = 0;
}

void StyleList::CellAfterLast(int32_t& outRow, int32_t& outColumn) const {
    int32_t lastRow = 0, lastColumn = 0;
    for (DravStyle* style : items) {
        if (style == nullptr || !style->IsPlaced()) continue;
        if (style->GetRow() > lastRow || (style->GetRow() == lastRow && style->GetColumn() > lastColumn))
            lastRow = style->GetRow(), lastColumn = style->GetColumn();
    }
    // With 4 columns, a last style at (1, 1) gives (1, 2) and one at (1, 3) wraps to (2, 0). Gaps
    // before the last style are not considered, unlike in FindFreeCell.
    if (lastColumn >= columns - 1)
        outRow = lastRow + 1, outColumn = 0;
    else
        outRow = lastRow, outColumn = lastColumn + 1;
}

void StyleList::AddAt(DravStyle* style, int32_t row, int32_t column) {
    if (style == nullptr) return;
    // The name is looked up before anything is placed, because a record that already has it
    // decides whether the style is appended and whether a free cell is searched.
    DravStyle* existing = FindByName(style->GetNameHandle());
    if (row >= 0 && column >= 0) {
        if (DravStyle* occupant = FindAt(row, column)) occupant->SetGridPosition(-1, -1);
    }
    // The search is skipped when the record of that name already has a cell: it keeps that cell
    // and only its reference changes. The passed style then stays at -2.
    if ((row == -2 || column == -2) && (existing == nullptr || !existing->IsPlaced())) FindFreeCell(row, column);
    if (existing == nullptr)
        items.Append(style);
    else if (existing != style)
        existing->SetNameHandle(style->GetNameHandle(), nullptr);
    style->SetGridPosition(row, column);
    UpdateRowCount();
}

void StyleList::Remove(DravStyle* style) {
    const int32_t index = IndexOf(style);
    if (index < 0) return;
    // The selection state has to be read before the delete; a selected style that leaves must also
    // leave the count.
    if (style->GetSelectState() != 0) --selectedCount;
    delete style;
    items.RemoveAt(index);
    items.Reserve(items.Count());
}

// Ownership passes to the caller, while the style keeps its cell and selection state. The row
// count is not updated here.
bool StyleList::Detach(DravStyle* style) {
    const int32_t index = IndexOf(style);
    if (index < 0) return false;
    if (style->GetSelectState() != 0) --selectedCount;
    items.RemoveAt(index);
    return true;
}

void StyleList::DeleteAll() {
    for (DravStyle* style : items) delete style;
    items.Resize(0);
}

// A plain click on no style clears the selection, while an extending one changes nothing. The
// first style selected gets state 1 and those added to it state 2; toggling one off does not
// renumber the others.
void StyleList::ClickSelect(DravStyle* style, bool extend) {
    if (!extend) DeselectAll();
    if (style == nullptr) return;
    if (!extend) {
        style->Select();
        selectedCount = 1;
        return;
    }
    if (style->GetSelectState() != 0) {
        style->Deselect();
        --selectedCount;
        return;
    }
    if (selectedCount > 0)
        style->SelectAlso();
    else
        style->Select();
    ++selectedCount;
}

void StyleList::SelectOnly(DravStyle* style) {
    DeselectAll();
    if (style == nullptr) return;
    style->Select();
    selectedCount = 1;
}

void StyleList::DeselectAll() {
    for (DravStyle* style : items) {
        if (style != nullptr) style->Deselect();
    }
    selectedCount = 0;
}

void StyleList::UpdateRowCount() {
    // Starting at -1 makes a list without placed styles come out at 0 rows, since the off-grid
    // rows -1 and -2 never raise the maximum.
    int32_t highest = -1;
    for (DravStyle* style : items) {
        if (style != nullptr) highest = std::max<int32_t>(highest, style->GetRow());
    }
    rows = highest + 1;
}

void StyleList::CompactLayout() {
    // One pass over the cells in row-major order: once a gap has been met, each later style
    // moves to the first free cell. The occupancy of every cell is counted up front, so the
    // first free cell only ever moves forward (cells before it stay filled, and a style only
    // leaves the cell being visited, which lies at or after it).
    const int64_t cells = int64_t(rows) * columns;
    std::vector<int32_t> occupants(static_cast<size_t>(cells), 0);
    std::vector<DravStyle*> firstAt(static_cast<size_t>(cells), nullptr);
    for (DravStyle* style : items) {
        if (style == nullptr || style->GetRow() < 0 || style->GetColumn() < 0 || style->GetRow() >= rows ||
            style->GetColumn() >= columns)
            continue;
        const size_t cell = size_t(style->GetRow()) * size_t(columns) + size_t(style->GetColumn());
        // Of several styles in one cell only the first is moved. The others still count as
        // occupants, so the cell is not handed out as free.
        if (occupants[cell]++ == 0) firstAt[cell] = style;
    }
    bool gap = false;
    int64_t firstFree = 0;
    for (int64_t cell = 0; cell < cells; ++cell) {
        DravStyle* style = firstAt[size_t(cell)];
        if (style == nullptr) {
            gap = true;
            continue;
        }
        if (!gap) continue;
        // The style gives up its own cell before the search, so that cell is a candidate too. With
        // 3 columns and cells 0, 2 and 3 filled, the style at 2 moves to 1, and the one at 3 then
        // moves to 2, which has just been vacated.
        --occupants[size_t(cell)];
        while (firstFree < cells && occupants[size_t(firstFree)] > 0) ++firstFree;
        if (firstFree < cells) {
            ++occupants[size_t(firstFree)];
            style->SetGridPosition(int32_t(firstFree / columns), int32_t(firstFree % columns));
        } else {
            style->SetGridPosition(rows, 0);
        }
    }
    UpdateRowCount();
    SortIntoGridOrder();
}

// Index i stands for cell (i / columns, i % columns), so with 3 columns index 4 is (1, 1). The
// style found there is pulled forward to i, which shifts those between but leaves the indices
// already settled alone. A cell without a style leaves its index as it is, so the result is full
// grid order only for a layout without gaps.
void StyleList::SortIntoGridOrder() {
    const int32_t n = items.Count();
    for (int32_t i = 0; i < n; ++i) {
        const int32_t row = i / columns, column = i % columns;
        for (int32_t j = i; j < n; ++j) {
            DravStyle* style = items[j];
            if (style == nullptr || style->GetRow() != row || style->GetColumn() != column) continue;
            if (j > i) {
                items.RemoveAt(j);
                items.InsertAfter(i - 1, style);
            }
            break;
        }
    }
}

void StyleList::MoveToFront(DravStyle* style) {
    if (style == nullptr) return;
    int32_t index = IndexOf(style);
    if (index < 0) index = -1, FindByName(style->GetNameHandle(), &index);
    if (index >= 0 && items[index] == style) {
        items.RemoveAt(index);
        items.InsertAfter(-1, style);
    } else {
        items.InsertAfter(-1, style);
        UpdateRowCount();
    }
    for (DravStyle* other : items) {
        // Setting the placed styles to -2 marks them for the loop below and hides them from
        // CellAfterLast, which would otherwise continue after their old cells. Styles at -1 are
        // not marked and stay off the grid.
        if (other != nullptr && other->GetRow() >= 0) other->SetGridPosition(-2, -2);
    }
    // The front style must have its cell first, because CellAfterLast counts on from it: with 3
    // columns the next styles get (0, 1), (0, 2) and (1, 0).
    style->SetGridPosition(0, 0);
    int32_t highest = 0;
    for (DravStyle* other : items) {
        if (other == nullptr || other->GetRow() != -2) continue;
        int32_t r = 0, c = 0;
        CellAfterLast(r, c);
        other->SetGridPosition(r, c);
        highest = std::max(highest, r);
    }
    rows = highest + 1;
}

// The copy is entered through AddAt, which appends it only if no other record of the list has its
// name by then. The other three duplicating methods follow the same path.
DravLightingStyle* StyleList::DuplicateLightingStyle(DravLightingStyle& style, bool place) {
    auto* copy = new DravLightingStyle(style.GetScene(), style, style.GetName(), 2);
    AddAt(copy, place ? -2 : -1, place ? -2 : -1);
    return copy;
}

DravLightStyle* StyleList::DuplicateLightStyle(DravLightStyle& style, bool place) {
    auto* copy = new DravLightStyle(style.GetScene(), style, style.GetName(), 2);
    AddAt(copy, place ? -2 : -1, place ? -2 : -1);
    return copy;
}

DravMaterialStyle* StyleList::DuplicateMaterialStyle(DravMaterialStyle& style, bool place) {
    auto* copy = new DravMaterialStyle(style.GetScene(), style, style.GetName(), 2);
    AddAt(copy, place ? -2 : -1, place ? -2 : -1);
    return copy;
}

DravObjectStyle* StyleList::DuplicateObjectStyle(DravObjectStyle& style, bool place) {
    auto* copy = new DravObjectStyle(style.GetScene(), style, style.GetName(), 2);
    AddAt(copy, place ? -2 : -1, place ? -2 : -1);
    return copy;
}

void StyleList::NextCell(int32_t& row, int32_t& column) const {
    if (column + 1 >= columns) {
        ++row;
        column = 0;
    } else {
        ++column;
    }
}

// The walk goes by list order, so it shifts the right styles only when that matches the grid
// order. With 3 columns and A, B, C, D in cells 0 to 3, dropping D on B moves D to 4, C to 3 and B
// to 2, and D then takes cell 1. The list order itself stays A, B, C, D.
bool StyleList::InsertBefore(DravStyle* dragged, DravStyle* target) {
    if (target == nullptr || !target->IsPlaced()) return false;
    // The target's cell is saved first, since the walk moves the target on before the dragged
    // style takes its place.
    const int32_t targetRow = target->GetRow(), targetColumn = target->GetColumn();
    for (int32_t i = items.Count() - 1; i >= 0; --i) {
        DravStyle* style = items[i];
        if (style == nullptr || !style->IsPlaced()) continue;
        int32_t row = style->GetRow(), column = style->GetColumn();
        NextCell(row, column);
        style->SetGridPosition(row, column);
        if (style != target) continue;
        if (dragged != nullptr && dragged->IsPlaced()) dragged->SetGridPosition(targetRow, targetColumn);
        UpdateRowCount();
        return true;
    }
    UpdateRowCount();
    return false;
}

DravStyle* StyleList::FirstSelected() const {
    for (DravStyle* style : items)
        if (style != nullptr && style->GetSelectState() != 0) return style;
    return nullptr;
}

void StyleList::SelectAllUnused() {
    DeselectAll();
    for (DravStyle* style : items) {
        SceneMember* member = style != nullptr ? style->GetMember() : nullptr;
        SceneX* scene = style != nullptr ? style->GetScene() : nullptr;
        if (member == nullptr || scene == nullptr) continue;
        const bool kept = member->IsAlwaysSaved();
        // The flag is cleared for the query so that it cannot influence the answer, and put back
        // to its earlier value afterwards.
        member->SetAlwaysSaved(false);
        const bool used = scene->MarkDependentsChanged(member);
        member->SetAlwaysSaved(kept);
        // Because everything was deselected first, the extending click adds the style to the
        // selection instead of toggling it off.
        if (!used) ClickSelect(style, true);
    }
}
