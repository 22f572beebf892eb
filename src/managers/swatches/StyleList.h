#pragma once

#include "foundation/GrowArray.h"

#include <cstdint>

class DravLightStyle;
class DravLightingStyle;
class DravMaterialStyle;
class DravObjectStyle;
class DravStyle;
class NameRef;

/// The swatch bin of one kind of style: the manager's style records, which the list owns,
/// laid out on a grid of `ColumnCount` cells per row. Each style keeps its own cell (row
/// and column, -1 off the grid, -2 waiting for the next free cell); the list keeps the rows
/// in use and the number of selected styles. Every operation is a linear scan: libraries
/// hold tens of swatches.
class StyleList {
public:
    /// An empty list of that many cells per row (fixed for its life).
    explicit StyleList(int32_t columns);
    /// Deletes every style, then the storage.
    ~StyleList();
    StyleList(const StyleList&) = delete;
    StyleList& operator=(const StyleList&) = delete;

    int32_t Count() const { return items.Count(); }
    DravStyle* At(int32_t index) const { return index >= 0 && index < items.Count() ? items[index] : nullptr; }
    int32_t RowCount() const { return rows; }
    int32_t ColumnCount() const { return columns; }
    int32_t SelectedCount() const { return selectedCount; }
    void SetSelectedCount(int32_t count) { selectedCount = count; }
    /// Storage slots of the items (a removal trims them to the count).
    int32_t Capacity() const { return items.Capacity(); }

    /// The first style whose name equals the reference's current name ("" for an unbound
    /// reference), byte for byte; its index goes to `outIndex` when found. Null when none.
    DravStyle* FindByName(const NameRef& name, int32_t* outIndex = nullptr) const;
    DravStyle* FindByName(const char* name, int32_t* outIndex = nullptr) const;
    /// The first style at exactly that cell, or null.
    DravStyle* FindAt(int32_t row, int32_t column) const;
    /// The first cell in row-major order that no style occupies; (rows, 0) when all are.
    void FindFreeCell(int32_t& outRow, int32_t& outColumn) const;
    /// The cell after the last occupied one in row-major order ((0, 0) counts as the last
    /// when none is occupied, so an empty one-column list gives (1, 0)).
    void CellAfterLast(int32_t& outRow, int32_t& outColumn) const;

    /// Places a style: -2 asks for the first free cell, -1 leaves it off the grid, a cell
    /// takes its occupant off the grid. A style whose name another record of the list
    /// holds is not added: that record takes the style's member instead, and the caller
    /// keeps the style (and must delete it). The style passed gets the position.
    void AddAt(DravStyle* style, int32_t row, int32_t column);
    /// Deletes the style and closes its gap; nothing for a style not in the list.
    void Remove(DravStyle* style);
    /// Takes the style out of the list without deleting it; false when it is not there.
    bool Detach(DravStyle* style);
    /// Deletes every style; rows and the selected count stay as they are.
    void DeleteAll();

    /// A click on a swatch: without extend only the style is selected; with extend the
    /// style's selection toggles (state 2 when others are selected).
    void ClickSelect(DravStyle* style, bool extend);
    void DeselectAll();
    /// Only the style is selected (none: nothing is).
    void SelectOnly(DravStyle* style);
    /// rows = highest row of any style + 1 (0 when none is placed).
    void UpdateRowCount();
    /// Moves the placed styles into the first cells without gaps, keeping their order,
    /// and puts the items into cell order.
    void CompactLayout();
    /// Puts the styles that stand at cell i at index i; unplaced styles follow.
    void SortIntoGridOrder();
    /// The cell after (row, column) in row-major order.
    void NextCell(int32_t& row, int32_t& column) const;
    /// A dragged swatch dropped on the placed swatch `target`: from the last style back to
    /// the target every placed style moves on one cell, then the dragged style (when it has
    /// a cell) takes the target's old cell. False, with nothing moved back, when the walk
    /// never met the target.
    bool InsertBefore(DravStyle* dragged, DravStyle* target);
    /// The first selected style in list order, or null.
    DravStyle* FirstSelected() const;
    /// Selects (as an extending click) every style whose member nothing in its scene uses.
    void SelectAllUnused();

    /// Puts the style first (inserting it when it is not in the list) at (0, 0) and lays
    /// the other placed styles after it in their list order.
    void MoveToFront(DravStyle* style);

    /// Copies of a style in its own scene under its name (copy mode 2, new members of its
    /// own), placed at the first free cell with `place`, else off the grid.
    DravLightingStyle* DuplicateLightingStyle(DravLightingStyle& style, bool place);
    DravLightStyle* DuplicateLightStyle(DravLightStyle& style, bool place);
    DravMaterialStyle* DuplicateMaterialStyle(DravMaterialStyle& style, bool place);
    DravObjectStyle* DuplicateObjectStyle(DravObjectStyle& style, bool place);

private:
    int32_t IndexOf(const DravStyle* style) const;
    bool IsOccupied(int32_t row, int32_t column) const { return FindAt(row, column) != nullptr; }

    GrowArray<DravStyle*> items{10};
    int32_t rows = 0;
    int32_t columns;
    int32_t selectedCount = 0;
};
