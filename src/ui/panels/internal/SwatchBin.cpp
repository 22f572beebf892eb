/*
 * Builds, places and scrolls the controls of one swatch bin, and carries out bulk actions on its
 * style list. The list is fetched through a function pointer whenever it is needed and may be
 * null. LayOut is the centre: scrolling and restoring a state lead there, and it turns the shown
 * styles into parallel vectors of swatches, names and descriptions, where index i belongs to one
 * style. The free functions further down delete, duplicate, move and deselect styles, and
 * WriteBinIndex passes the file writes on to the scene manager.
 */
#include "ui/panels/internal/SwatchBin.h"

#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravPane.h"
#include "ui/panels/internal/BinUIState.h"
#include "managers/swatches/DravLightStyle.h"
#include "managers/swatches/DravLightingStyle.h"
#include "managers/swatches/DravMaterialStyle.h"
#include "managers/swatches/DravObjectStyle.h"
#include "managers/swatches/StyleList.h"
#include "managers/DravFrameManager.h"
#include "managers/DravLightManager.h"
#include "managers/DravLightingStyleManager.h"
#include "managers/DravMaterialManager.h"
#include "managers/DravObjectStyleManager.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "toolkit/controls/qvDivider.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/controls/qvMenu.h"
#include "toolkit/controls/qvPictureButton.h"
#include "foundation/qvColor.h"
#include "toolkit/qvAlert.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPanel.h"
#include "toolkit/qvScrollbar.h"
#include "scene/MemberNames.h"
#include "scene/Light.h"
#include "scene/SceneX.h"
#include "scene/UndoHistory.h"
#include "foundation/AttentionMessage.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace panels::detail {

static constexpr int32_t kDeletePicture = 20828;
static constexpr int32_t kOutOfSight = 10000;

// The frames given here are placeholders, since the panel's size is first read in LayOut, which
// also creates the swatches. Until it has run, the bin has its header, pane and scroll bar but no
// swatch.
SwatchBin::SwatchBin(qvPanelChild& owner, const SwatchBinLayout& binLayout, StyleList* (*lists)())
    : panel(owner), layout(binLayout), listOf(lists) {
    deleteButton = std::make_unique<qvPictureButton>(qvRect(0, 0, 15, 15), &panel, layout.deleteButtonId);
    deleteButton->SetButtonKind(5);
    deleteButton->SetNormalPicture(kDeletePicture);
    deleteButton->SetHoverDownPicture(kDeletePicture);
    deleteButton->SetToolTip("Delete the selected swatches", false);
    menu = std::make_unique<qvMenu>(qvRect(0, 5, layout.menuWidth, 22), &panel, kMenuId);
    menu->SetCommandMenu();
    divider = std::make_unique<qvFill>(qvRect(0, 24, 1, 25), &panel, qvColor(4), false);
    scroll = std::make_unique<qvScrollbar>(qvRect(0, kHeaderHeight, 16, kHeaderHeight + 16), &panel, kScrollId, true,
                                           0, 0, 0);
    pane = std::make_unique<DravPane>(qvRect(0, kHeaderHeight, 16, kHeaderHeight + 16), &panel, layout.paneId,
                                      layout.paneKind);
}

SwatchBin::~SwatchBin() {
    // Swatches and fields have the pane as their parent, so they go first, while it still exists.
    DropSwatchControls();
    pane.reset();
}

DravSwatchControl* SwatchBin::Swatch(int32_t index) const {
    return index >= 0 && index < SwatchCount() ? swatches[size_t(index)].get() : nullptr;
}

qvEditField* SwatchBin::NameField(int32_t index) const {
    return index >= 0 && size_t(index) < names.size() ? names[size_t(index)].get() : nullptr;
}

qvEditField* SwatchBin::DescriptionField(int32_t index) const {
    return index >= 0 && size_t(index) < descriptions.size() ? descriptions[size_t(index)].get() : nullptr;
}

// Each family of ids gets a block at least as large as the bin, so that a bin of any size
// never gives a name field the id of a swatch or a description field.
int32_t SwatchBin::IdStride() const {
    // With 30 styles the stride is 400, so names start at 11800 and descriptions at 12200; with
    // 500 styles it is 500 and they start at 11900 and 12400. The whole list is counted, including
    // styles the bin leaves out.
    const StyleList* list = List();
    return std::max<int32_t>(400, list != nullptr ? list->Count() : 0);
}

int32_t SwatchBin::SwatchId(int32_t index) const {
    return (layout.placedOnly ? kMaterialSwatchBase : kSwatchBase) + index;
}
int32_t SwatchBin::NameId(int32_t index) const { return kSwatchBase + IdStride() + index; }
int32_t SwatchBin::DescriptionId(int32_t index) const { return kSwatchBase + 2 * IdStride() + index; }

int32_t SwatchBin::SwatchIndexOfId(int32_t id) const {
    const int32_t index = id - SwatchId(0);
    return index >= 0 && index < SwatchCount() ? index : -1;
}

int32_t SwatchBin::NameIndexOfId(int32_t id) const {
    const int32_t index = id - NameId(0);
    return index >= 0 && size_t(index) < names.size() ? index : -1;
}

int32_t SwatchBin::DescriptionIndexOfId(int32_t id) const {
    const int32_t index = id - DescriptionId(0);
    return index >= 0 && size_t(index) < descriptions.size() ? index : -1;
}

std::vector<DravStyle*> SwatchBin::ShownStyles() const {
    std::vector<DravStyle*> shown;
    StyleList* list = List();
    if (list == nullptr) return shown;
    for (int32_t i = 0; i < list->Count(); ++i) {
        DravStyle* style = list->At(i);
        // A row of -1 marks a style without a cell. Where such styles are left out, an index in
        // the result can differ from the index in the list: with the second of three unplaced, the
        // third is shown at index 1.
        if (style != nullptr && !(layout.placedOnly && style->GetRow() == -1)) shown.push_back(style);
    }
    return shown;
}

const char* StyleDescription(const DravStyle& style) {
    if (auto* objectStyle = dynamic_cast<const DravObjectStyle*>(&style)) return objectStyle->Description();
    if (auto* lighting = dynamic_cast<const DravLightingStyle*>(&style)) return lighting->Description();
    return "";
}

bool SetStyleDescription(DravStyle& style, const char* text) {
    static_assert(DravObjectStyle::kDescriptionSize == DravLightingStyle::kDescriptionSize);
    char cut[DravObjectStyle::kDescriptionSize];
    std::snprintf(cut, sizeof cut, "%s", text != nullptr ? text : "");
    // The comparison comes after the cut, so a long text that matches the stored one up to the
    // limit counts as no change.
    if (std::strcmp(cut, StyleDescription(style)) == 0) return false;
    if (auto* objectStyle = dynamic_cast<DravObjectStyle*>(&style))
        objectStyle->SetDescription(cut);
    else if (auto* lighting = dynamic_cast<DravLightingStyle*>(&style))
        lighting->SetDescription(cut);
    else
        return false;
    return true;
}

void SwatchBin::DropSwatchControls() {
    names.clear();
    descriptions.clear();
    swatches.clear();
}

void SwatchBin::LayOut(bool redraw, bool forceRebuild) {
    // A one-column bin with permanent fields does nothing while its panel is hidden, even when a
    // rebuild is forced, so it has to be laid out again once the panel shows.
    if (layout.oneColumn && layout.fields == SwatchBinLayout::Fields::Always && panel.IsHidden()) return;
    const std::vector<DravStyle*> shown = ShownStyles();
    const int32_t count = int32_t(shown.size());
    const bool rebuild = forceRebuild || SwatchCount() != count;
    // A null list counts as no styles, so controls left from before are dropped here, ahead of the
    // early return. An unchanged count reuses the controls and hands them their styles again
    // below, so a mere change of order needs no new swatches.
    if (rebuild) DropSwatchControls();
    if (List() == nullptr) return;

    qvRect local;
    panel.GetLocalBounds(local);
    const int32_t W = local.GetWidth(), H = local.GetHeight();
    const int32_t menuLeft = W - layout.menuWidth - 5;
    menu->SetFrame(qvRect(menuLeft, 5, menuLeft + layout.menuWidth, 22));
    deleteButton->SetFrame(qvRect(menuLeft - 20, 6, menuLeft - 5, 21));
    divider->SetFrame(qvRect(0, 24, W, 25));
    pane->SetFrame(qvRect(0, kHeaderHeight, W - 16, H));
    pane->RequestRedraw();
    if (!(layout.placedOnly && panel.IsHidden())) scroll->SetFrame(qvRect(W - 16, kHeaderHeight, W, H));
    binHeight = H - kHeaderHeight;

    const bool namesLayout = layout.fields == SwatchBinLayout::Fields::InNamesLayout && showNames;
    const bool fieldsShown = namesLayout || layout.fields == SwatchBinLayout::Fields::Always;
    const bool singleColumn = namesLayout || layout.oneColumn;
    const int32_t paneWidth = W - 16;
    columns = singleColumn ? 1 : std::max(1, paneWidth / layout.cellWidth);
    // Rounded up, so a partly filled last row counts: 10 swatches in 3 columns need 4 rows. An
    // empty bin still counts as one row.
    const int32_t rows = std::max(1, singleColumn ? count : (count + columns - 1) / columns);
    const int32_t hidden = rows * layout.cellHeight - std::max(0, binHeight);
    // Rounded up too, so that the last row can be scrolled wholly into view. Ten rows of 50 in a
    // bin 320 high hide 180 pixels, which gives a maximum of 4 and, below, a page size of 6.
    const int32_t maximum = hidden > 0 ? (hidden + layout.cellHeight - 1) / layout.cellHeight : 0;
    // After styles were removed or the panel grew, the old position may lie beyond the new
    // maximum, so it is pulled back before any cell is placed with it.
    const int32_t position = std::min(scroll->GetPosition(), maximum);
    scroll->SetRange(0, maximum);
    scroll->SetPosition(position);
    scroll->SetPageSize(rows - maximum);

    int32_t row = 0, column = 0;
    for (int32_t i = 0; i < count; ++i) {
        // Rows scrolled past keep their controls at a negative y: at position 2 with cells 50
        // high, row 0 sits at -100.
        const int32_t x = column * layout.cellWidth, y = (row - position) * layout.cellHeight;
        const qvRect cell(x, y, x + layout.cellWidth, y + layout.cellHeight);
        const int32_t shift = fieldsShown ? 0 : kOutOfSight;
        const int32_t nameLeft = x + layout.fieldOffset + shift, nameTop = y + shift;
        const qvRect nameRect(nameLeft, nameTop, nameLeft + std::max(50, paneWidth - layout.fieldOffset), nameTop + 18);
        const qvRect descriptionRect(nameRect.left, nameTop + 17, nameRect.right, nameTop + 17 + 64);
        DravStyle* style = shown[size_t(i)];
        if (rebuild) {
            swatches.push_back(
                std::make_unique<DravSwatchControl>(cell, pane.get(), SwatchId(i), layout.dragKind, true, false, true, true));
            if (layout.fields != SwatchBinLayout::Fields::None) {
                names.push_back(std::make_unique<qvEditField>(nameRect, pane.get(), NameId(i), false, false, false, false));
                descriptions.push_back(
                    std::make_unique<qvEditField>(descriptionRect, pane.get(), DescriptionId(i), false, true, false, true));
            }
        } else {
            swatches[size_t(i)]->SetFrame(cell);
            if (layout.fields != SwatchBinLayout::Fields::None) {
                names[size_t(i)]->SetFrame(nameRect);
                descriptions[size_t(i)]->SetFrame(descriptionRect);
            }
        }
        DravSwatchControl& swatch = *swatches[size_t(i)];
        swatch.SetCell(row - position, column);
        swatch.SetStyle(style, false);
        swatch.RequestRedraw();
        if (layout.fields != SwatchBinLayout::Fields::None) {
            for (qvEditField* field : {names[size_t(i)].get(), descriptions[size_t(i)].get()}) {
                if (fieldsShown && field->IsHidden()) field->Show();
                if (!fieldsShown && !field->IsHidden()) field->Hide();
            }
            // Bins of the InNamesLayout kind get their text on a rebuild alone. After a rename or
            // a reorder that leaves the count unchanged, this method updates their fields only if
            // forceRebuild is set.
            if (rebuild || layout.fields == SwatchBinLayout::Fields::Always) {
                names[size_t(i)]->SetText(style->GetName());
                descriptions[size_t(i)]->SetText(StyleDescription(*style));
            }
        }
        if (singleColumn) {
            ++row;
        } else if ((column + 2) * layout.cellWidth <= paneWidth) {
            // The next cell's right edge lies at column + 2 cell widths, and this branch is taken
            // while it still fits. In a pane 200 wide with cells of 60, columns 0 and 1 pass and
            // column 2 wraps, which matches the 3 columns computed above.
            ++column;
        } else {
            column = 0;
            ++row;
        }
    }
    if (redraw) panel.qvWindow::Refresh();
}

bool SwatchBin::Scroll(const qvEvent& event) {
    const int32_t before = scroll->GetPosition();
    switch (event.GetKind()) {
        case qvEvent::kScrollLineDown: scroll->SetPosition(before + 1); break;
        case qvEvent::kScrollLineUp: scroll->SetPosition(before - 1); break;
        case qvEvent::kScrollPageDown: scroll->ScrollByPages(1); break;
        case qvEvent::kScrollPageUp: scroll->ScrollByPages(-1); break;
        case qvEvent::kScrollThumb:
        case qvEvent::kScrollAltThumb: scroll->SetPosition(event.value); break;
        default: return false;
    }
    const bool thumb = event.GetKind() == qvEvent::kScrollThumb || event.GetKind() == qvEvent::kScrollAltThumb;
    // A line or page step that left the position alone needs no new layout, and false tells the
    // caller so. Thumb events, and bins that show placed styles alone, are laid out regardless.
    if (!thumb && !layout.placedOnly && scroll->GetPosition() == before) return false;
    LayOut(true, false);
    return true;
}

void SwatchBin::Wheel(float dy) {
    qvEvent event;
    // The wheel becomes a line event, so it takes the same path as the bar's own steps. Just the
    // sign of dy counts: 0.5 and 3 both ask for one row up.
    event.kind = dy > 0 ? qvEvent::kScrollLineUp : qvEvent::kScrollLineDown;
    Scroll(event);
}

bool SwatchBin::PostDeleteOnKey(const qvEvent& event, int32_t deleteCommand) {
    if (event.keyCode != 8 && event.keyCode != 1046) return false;
    // Nothing is deleted here: the command is posted under the menu's id, and the panel has to act
    // on it.
    panel.PostNotify(kMenuId, deleteCommand, qvEvent::kOther);
    return true;
}

void SwatchBin::SaveState(qvUIState* state) const {
    auto* binState = dynamic_cast<BinUIState*>(state);
    if (binState == nullptr) return;
    binState->scrollPosition = scroll->GetPosition();
    binState->showNames = showNames;
}

void SwatchBin::RestoreState(qvUIState* state) {
    if (auto* binState = dynamic_cast<BinUIState*>(state)) {
        // The bar may still have a shorter range than when the state was saved, so it is widened
        // first to make the saved position valid. The layout then cuts it to the real maximum: a
        // saved 7 in a bin that now ends at 4 becomes 4.
        scroll->SetRange(0, std::max(scroll->GetMaximum(), binState->scrollPosition));
        scroll->SetPosition(binState->scrollPosition);
        if (layout.fields == SwatchBinLayout::Fields::InNamesLayout) showNames = binState->showNames;
    }
    LayOut(true, false);
}

void SwatchBin::ClickSelect(int32_t index, bool shift) {
    StyleList* list = List();
    DravSwatchControl* swatch = Swatch(index);
    if (list == nullptr || swatch == nullptr) return;
    DravStyle* style = swatch->HeldStyle();
    // A swatch without a style acts as empty space and clears the selection.
    if (style == nullptr)
        list->DeselectAll();
    else
        list->ClickSelect(style, shift);
    WriteBinIndex(layout.kind, nullptr, true);
}

void SwatchBin::RedrawSwatches(bool now) {
    for (auto& swatch : swatches) {
        if (now)
            swatch->Redraw();
        else
            swatch->RequestRedraw();
    }
}

bool AskYes(qvWindow* owner, const char* message) {
    // Suppressed alerts count as a refusal, so an action that waits for a yes does not go ahead
    // unasked.
    if (AlertsSuppressed()) return false;
    return ShowAlert(owner, message, "Yes", "No", nullptr, 0, "") == 1;
}

bool ConfirmSwatchDeletion(qvWindow* owner) {
    return AskYes(owner, "Are you sure you want to delete the selected\rswatch(es)? This will also delete them from "
                         "the disk.\r\rThis cannot be undone.");
}

// Asks no question itself; ConfirmSwatchDeletion has to come first where the user should be asked.
// A missing manager, or a kind not listed, means that nothing is deleted.
void DeleteSwatchesOfKind(SwatchKind kind, bool selectedOnly) {
    TolbraneApp* app = GetApp();
    if (app == nullptr) return;
    switch (kind) {
        case SwatchKind::Material:
            if (app->GetMaterialManager() != nullptr) app->GetMaterialManager()->DeleteStyles(selectedOnly, true);
            break;
        case SwatchKind::ObjectStyle:
            if (DravObjectStyleManager* styles = app->GetObjectStyleManager()) {
                styles->DeleteStyles(selectedOnly, true);
                if (!selectedOnly) styles->Styles().DeleteAll();
            }
            break;
        case SwatchKind::Light:
            if (app->GetLightManager() != nullptr) app->GetLightManager()->DeleteStyles(selectedOnly, true);
            break;
        case SwatchKind::LightingStyle:
            if (app->GetLightingStyleManager() != nullptr)
                app->GetLightingStyleManager()->DeleteStyles(selectedOnly, true);
            break;
        default: break;
    }
}

void DuplicateSelectedStyles(SwatchKind kind, StyleList& list) {
    // The selection is collected before the first copy is made, because duplicating may add to the
    // list, and a loop over the list itself could then meet the copies.
    std::vector<DravStyle*> selected;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.At(i) != nullptr && list.At(i)->GetSelectState() != 0) selected.push_back(list.At(i));
    for (DravStyle* style : selected) {
        DravStyle* copy = nullptr;
        if (auto* material = dynamic_cast<DravMaterialStyle*>(style))
            copy = list.DuplicateMaterialStyle(*material, true);
        else if (auto* object = dynamic_cast<DravObjectStyle*>(style))
            copy = list.DuplicateObjectStyle(*object, true);
        else if (auto* light = dynamic_cast<DravLightStyle*>(style))
            copy = list.DuplicateLightStyle(*light, true);
        else if (auto* lighting = dynamic_cast<DravLightingStyle*>(style))
            copy = list.DuplicateLightingStyle(*lighting, true);
        if (copy != nullptr) WriteBinIndex(kind, copy, false);
    }
}

// Works through the selection in list order, so the moved styles keep their order among
// themselves: with A and C selected in A B C D, the bin ends as B D A C.
void MoveSelectedToEnd(SwatchKind kind, StyleList& list) {
    std::vector<DravStyle*> selected;
    for (int32_t i = 0; i < list.Count(); ++i)
        if (list.At(i) != nullptr && list.At(i)->GetSelectState() != 0) selected.push_back(list.At(i));
    for (DravStyle* style : selected) {
        if (style->GetRow() != -1) {
            // Out of the list and in again at the next free cell, after the others.
            const uint8_t state = style->GetSelectState();
            // The selection state was read above, before the style leaves the list, so that it can
            // be given back once the style has been added again.
            list.Detach(style);
            style->SetGridPosition(-1, -1);
            // The row count is brought up to date without the style before the next free cell is
            // looked up, so that its old cell plays no part in the search.
            list.UpdateRowCount();
            int32_t row = 0, column = 0;
            list.CellAfterLast(row, column);
            list.AddAt(style, row, column);
            if (state == 1) style->Select();
            else style->SelectAlso();
            list.SetSelectedCount(list.SelectedCount() + 1);
        } else {
            list.AddAt(style, -2, -2);
        }
        if (kind == SwatchKind::Material) WriteBinIndex(kind, style, false);
    }
    list.CompactLayout();
    // Materials were written one by one in the loop. The other kinds are written once, after the
    // layout has been compacted, so that the final cells are what gets stored.
    if (kind != SwatchKind::Material) WriteBinIndex(kind, nullptr, false);
}

void DeselectAllStyles(StyleList& list) {
    for (int32_t i = list.Count() - 1; i >= 0; --i)
        if (list.At(i) != nullptr && list.At(i)->GetSelectState() != 0) list.At(i)->Deselect();
    // Set outright, so the count is 0 whatever the Deselect calls did to it.
    list.SetSelectedCount(0);
}

void RecordSceneLightsUndo() {
    SceneX* scene = GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr ? GetApp()->GetSceneManager()->GetScene()
                                                                                  : nullptr;
    if (scene == nullptr) return;
    GrowArray<SceneMember*> lights(10);
    for (int32_t i = 0; i < scene->LightCount(); ++i) lights.Append(scene->GetLight(i));
    // A scene without lights records nothing, so no empty step is added to the undo history.
    if (lights.Count() > 0) RecordUndoForMembers(lights, false);
}

void WriteBinIndex(SwatchKind kind, DravStyle* style, bool indexOnly) {
    TolbraneApp* app = GetApp();
    if (app != nullptr && app->GetSceneManager() != nullptr) app->GetSceneManager()->WriteSwatchIndex(kind, style, indexOnly);
}

}  // namespace panels::detail
