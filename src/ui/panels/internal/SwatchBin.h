#pragma once

#include "ui/panels/internal/PanelAccess.h"

#include <cstdint>
#include <memory>
#include <vector>

class DravPane;
class DravStyle;
class DravSwatchControl;
class StyleList;
class qvEditField;
class qvEvent;
class qvFill;
class qvMenu;
class qvPanelChild;
class qvPictureButton;
class qvScrollbar;
class qvUIState;
class qvWindow;
enum class SwatchKind : int32_t;

namespace panels::detail {

/// What tells the four swatch bins apart.
struct SwatchBinLayout {
    SwatchKind kind;
    int32_t dragKind;
    int32_t cellWidth, cellHeight;
    /// One swatch a row (lighting styles), else as many columns as fit.
    bool oneColumn;
    /// Only the styles that have a cell are shown (materials).
    bool placedOnly;
    /// Name and description fields beside the swatches: never, in the names layout, always.
    enum class Fields { None, InNamesLayout, Always } fields;
    /// Where the fields start right of the cell's left edge.
    int32_t fieldOffset;
    int32_t menuWidth;
    int32_t deleteButtonId;
    int32_t paneId, paneKind;
};

/// The controls and layout of one swatch bin: the header (menu and delete button), the
/// pane over the bin with one swatch control per shown style (and its fields), and the
/// scroll bar whose position is the first visible row. The panel keeps its commands.
class SwatchBin {
public:
    static constexpr int32_t kMenuId = 1;
    static constexpr int32_t kScrollId = 2;
    static constexpr int32_t kSwatchBase = 11400;
    static constexpr int32_t kMaterialSwatchBase = 11200;
    static constexpr int32_t kHeaderHeight = 25;

    SwatchBin(qvPanelChild& panel, const SwatchBinLayout& layout, StyleList* (*listOf)());
    ~SwatchBin();
    SwatchBin(const SwatchBin&) = delete;
    SwatchBin& operator=(const SwatchBin&) = delete;

    StyleList* List() const { return listOf(); }
    qvMenu& Menu() const { return *menu; }
    qvScrollbar& Scrollbar() const { return *scroll; }
    int32_t BinHeight() const { return binHeight; }
    int32_t Columns() const { return columns; }
    int32_t CellHeight() const { return layout.cellHeight; }
    int32_t SwatchCount() const { return int32_t(swatches.size()); }
    DravSwatchControl* Swatch(int32_t index) const;
    qvEditField* NameField(int32_t index) const;
    qvEditField* DescriptionField(int32_t index) const;
    bool ShowsNames() const { return showNames; }
    void SetShowsNames(bool on) { showNames = on; }

    /// The ids of swatch, name field and description field i. The three ranges never
    /// overlap, however many styles the bin holds.
    int32_t SwatchId(int32_t index) const;
    int32_t NameId(int32_t index) const;
    int32_t DescriptionId(int32_t index) const;
    /// The index of the swatch (or field) with that id, or -1.
    int32_t SwatchIndexOfId(int32_t id) const;
    int32_t NameIndexOfId(int32_t id) const;
    int32_t DescriptionIndexOfId(int32_t id) const;

    /// Places every control for the panel's present size; rebuilds the swatch controls when
    /// asked or when the number of styles to show changed.
    void LayOut(bool redraw, bool forceRebuild);
    /// The scroll bar's events: true when the bin was laid out again.
    bool Scroll(const qvEvent& event);
    /// The wheel scrolls the bin by rows.
    void Wheel(float dy);
    /// Backspace and Delete send the bin's delete command to the panel; false for any other key.
    bool PostDeleteOnKey(const qvEvent& event, int32_t deleteCommand);
    /// The scroll position (and the names layout) into a saved state and back; restoring
    /// lays the bin out.
    void SaveState(qvUIState* state) const;
    void RestoreState(qvUIState* state);
    /// A click on swatch (or field) i selects its style (Shift extends); the index file is
    /// written again.
    void ClickSelect(int32_t index, bool shift);
    /// Every swatch redraws (at once when asked, else on the next idle pass).
    void RedrawSwatches(bool now);
    /// Forgets every per-swatch control.
    void DropSwatchControls();
    /// The styles the bin shows, in list order.
    std::vector<DravStyle*> ShownStyles() const;

private:
    int32_t IdStride() const;

    qvPanelChild& panel;
    SwatchBinLayout layout;
    StyleList* (*listOf)();
    std::unique_ptr<qvPictureButton> deleteButton;
    std::unique_ptr<qvMenu> menu;
    std::unique_ptr<qvFill> divider;
    std::unique_ptr<qvScrollbar> scroll;
    std::unique_ptr<DravPane> pane;
    std::vector<std::unique_ptr<DravSwatchControl>> swatches;
    std::vector<std::unique_ptr<qvEditField>> names;
    std::vector<std::unique_ptr<qvEditField>> descriptions;
    int32_t binHeight = 0;
    int32_t columns = 1;
    bool showNames = false;
};

/// The index file of the bin's kind, with the style's swatch file (every placed one for
/// none) unless `indexOnly`.
void WriteBinIndex(SwatchKind kind, DravStyle* style, bool indexOnly);
/// Asks "Yes"/"No" over the window; true only for "Yes" (never while alerts are
/// suppressed).
bool AskYes(qvWindow* owner, const char* message);
/// The bins' deletion question.
bool ConfirmSwatchDeletion(qvWindow* owner);
/// The kind's manager deletes its (selected) swatches with their files; clearing the
/// object-style bin also empties its list.
void DeleteSwatchesOfKind(SwatchKind kind, bool selectedOnly);
/// A copy of each selected style at the next free cell, with its swatch file.
void DuplicateSelectedStyles(SwatchKind kind, StyleList& list);
/// The selected styles go to the end of the bin (a drop on the bin's empty area).
void MoveSelectedToEnd(SwatchKind kind, StyleList& list);
/// Every selected style is deselected.
void DeselectAllStyles(StyleList& list);
/// Refreshes the frame manager's panel of that number when it is open.
inline void RefreshOpenPanel(int32_t number, int32_t code) { RefreshPanel(number, code); }
/// The description of an object or lighting style ("" for the other kinds).
const char* StyleDescription(const DravStyle& style);
/// An object or lighting style takes the text (cut to its description's size) as its
/// description; false when it had that description already or has none.
bool SetStyleDescription(DravStyle& style, const char* text);
/// One undo step for every light of the working scene.
void RecordSceneLightsUndo();

}  // namespace panels::detail
