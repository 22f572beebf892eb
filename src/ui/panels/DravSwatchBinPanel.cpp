/*
 * Runs a swatch bin: it turns events from the bin's controls into selection, moves, edits and
 * commands on the style list, then has SwatchBin show the result. HandleEvent sorts events by
 * control id; menu choices go through the virtual HandleBinCommand, whose version here passes them
 * to HandleSharedCommand. The list is fetched through listOf on each use and may be null, so it is
 * tested before use. Layout and scrolling are left to the SwatchBin, which the constructor builds
 * once the window is created.
 */
#include "ui/panels/DravSwatchBinPanel.h"

#include "ui/panels/internal/SwatchBin.h"

#include "ui/controls/DravSwatchControl.h"
#include "managers/swatches/DravStyle.h"
#include "managers/swatches/StyleList.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "scene/MemberNames.h"
#include "toolkit/controls/qvEditField.h"
#include "toolkit/qvEvent.h"

#include <cstdio>
#include <cstring>
#include <string>

using namespace panels::detail;

DravSwatchBinPanel::DravSwatchBinPanel(const qvRect& frame, qvWindow* parentWindow, const char* className,
                                       const SwatchBinLayout& layout, StyleList* (*listOfKind)(),
                                       SharedCommands shared, bool redrawNow)
    : qvPanelChild(frame, parentWindow, className),
      listOf(listOfKind),
      kind(layout.kind),
      commands(shared),
      paneId(layout.paneId),
      deleteButtonId(layout.deleteButtonId),
      redrawAtOnce(redrawNow) {
    Create();
    bin = std::make_unique<SwatchBin>(*this, layout, listOf);
}

// Defined here because the header only declares SwatchBin, and the unique_ptr needs the complete
// type to delete it.
DravSwatchBinPanel::~DravSwatchBinPanel() { bin.reset(); }

void DravSwatchBinPanel::FinishConstruction() {
    // A panel that starts hidden gets no layout here; a later OnSize or Refresh does it.
    if (!IsHidden()) bin->LayOut(false, false);
}

StyleList* DravSwatchBinPanel::List() const { return listOf(); }

bool DravSwatchBinPanel::OnSize(qvEvent&) {
    bin->LayOut(true, false);
    return true;
}

bool DravSwatchBinPanel::OnWheel(float, float dy) {
    bin->Wheel(dy);
    return true;
}

// The pointer's height in the bin is the row's top plus y. With cells 60 high and a bin 200 high
// the lower zone starts at 185: row 3 with y 5 (180 + 5) scrolls down, y 4 does not. The upper
// zone is y 0 to 14 of row 0 and is tested first.
bool DravSwatchBinPanel::ScrollForDrag(int32_t row, int32_t y) {
    static constexpr int32_t kEdge = 15;
    int32_t step = 0;
    if (row == 0 && y < kEdge)
        step = -1;
    else if (row * bin->CellHeight() + y >= bin->BinHeight() - kEdge)
        step = 1;
    if (step == 0) return false;
    // A line-scroll event is made up so that dragging uses the same Scroll as the scroll bar.
    qvEvent event;
    event.kind = step < 0 ? qvEvent::kScrollLineUp : qvEvent::kScrollLineDown;
    return bin->Scroll(event);
}

bool DravSwatchBinPanel::OnKeyDown(qvEvent& event) {
    // When the bin has posted the delete command for this key, the base class must not handle the
    // key as well.
    if (bin->PostDeleteOnKey(event, commands.deleteSelected)) return false;
    // Every other key is the window's (its shortcuts: the preferences, undo, save ...).
    return qvPanelChild::OnKeyDown(event);
}

void DravSwatchBinPanel::RebuildFromScene(int32_t) {
    // Refresh(0) does not ask for a rebuild of the controls, so the old ones are dropped first.
    bin->DropSwatchControls();
    Refresh(0);
}

void DravSwatchBinPanel::Refresh(int32_t mode) { bin->LayOut(true, mode == 1); }
void DravSwatchBinPanel::RedrawSwatches() { bin->RedrawSwatches(redrawAtOnce); }
void DravSwatchBinPanel::SaveUIState(qvUIState* state) { bin->SaveState(state); }
void DravSwatchBinPanel::RestoreUIState(qvUIState* state) { bin->RestoreState(state); }

// The first matching id wins. The result is false whether or not the event was used, and
// AfterBinEvent also runs for an id that matched nothing; only a missing list skips it.
bool DravSwatchBinPanel::HandleEvent(qvEvent& event) {
    StyleList* list = List();
    const int32_t id = event.id;
    if (list == nullptr) return false;
    // A paneId of 0 stands for no pane; without this test an event with id 0 would be taken for a
    // click on it.
    if (paneId != 0 && id == paneId) {
        // A click on the bin's empty area deselects; a drop there moves the dragged swatches
        // to the end.
        if (event.value == 0)
            DeselectAllStyles(*list);
        else
            MoveSelectedToEnd(kind, *list);
        bin->LayOut(true, false);
    } else if (id == deleteButtonId) {
        // The button posts the menu's own delete command, so both ways go through HandleBinCommand
        // and the same confirmation.
        PostNotify(SwatchBin::kMenuId, commands.deleteSelected, qvEvent::kOther);
    } else if (id == SwatchBin::kMenuId) {
        HandleBinCommand(event.value, event.shift, event.alt, event.control);
    } else if (id == SwatchBin::kScrollId) {
        bin->Scroll(event);
    } else if (const int32_t swatch = bin->SwatchIndexOfId(id); swatch >= 0) {
        bin->ClickSelect(swatch, event.shift);
        RedrawSwatches();
    } else if (const int32_t name = bin->NameIndexOfId(id); name >= 0) {
        // The field's swatch is selected before the edit. The index is written afterwards even
        // when EditName refuses the text or finds it unchanged.
        bin->ClickSelect(name, event.shift);
        EditName(name);
        WriteBinIndex(kind, nullptr, true);
    } else if (const int32_t description = bin->DescriptionIndexOfId(id); description >= 0) {
        bin->ClickSelect(description, event.shift);
        EditDescription(description);
        WriteBinIndex(kind, nullptr, true);
    }
    AfterBinEvent();
    return false;
}

void DravSwatchBinPanel::HandleBinCommand(int32_t command, bool, bool alt, bool) { HandleSharedCommand(command, alt); }

// True means the command was recognised, not that it was carried out: declining the question also
// gives true. A caller that tries its own commands after false will also get there when there is
// no list.
bool DravSwatchBinPanel::HandleSharedCommand(int32_t command, bool alt) {
    StyleList* list = List();
    if (list == nullptr) return false;
    if (command == commands.duplicate) {
        DuplicateSelectedStyles(kind, *list);
        Refresh(0);
    } else if (command == commands.deleteSelected) {
        // With nothing selected the user is not asked at all.
        if (list->FirstSelected() == nullptr || !ConfirmSwatchDeletion(this)) return true;
        DeleteSwatchesOfKind(kind, true);
        Refresh(0);
    } else if (command == commands.clearBin) {
        if (!ConfirmSwatchDeletion(this)) return true;
        DeleteSwatchesOfKind(kind, false);
        Refresh(0);
        // This bin is already cleared and refreshed here, and the one confirmation above covers
        // the others too.
        if (!alt) return true;
        // Alt clears the other bins too.
        static constexpr struct {
            SwatchKind kind;
            int32_t panel;
        } kBins[] = {{SwatchKind::Material, 8}, {SwatchKind::ObjectStyle, 5}, {SwatchKind::Light, 10},
                     {SwatchKind::LightingStyle, 11}};
        // All the deletions come before the first refresh, so no panel is redrawn while another
        // bin is still waiting to be cleared. From the material bin this empties the other three
        // kinds and then refreshes panels 5, 10 and 11.
        for (const auto& other : kBins)
            if (other.kind != kind) DeleteSwatchesOfKind(other.kind, false);
        for (const auto& other : kBins)
            if (other.kind != kind) RefreshOpenPanel(other.panel, 0);
    } else {
        return false;
    }
    return true;
}

// Renames in a fixed order: check the text, rename the style, rename its file, then update the
// field, tooltip and index. A failed check or a refused Rename returns before the file or the
// index is touched.
void DravSwatchBinPanel::EditName(int32_t index) {
    qvEditField* field = bin->NameField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    DravStyle* style = swatch != nullptr ? swatch->HeldStyle() : nullptr;
    if (field == nullptr || style == nullptr) return;
    // The whole text is handed over (names hold up to 255 characters).
    char name[DravStyle::kNameSize];
    // Text longer than the buffer is cut to fit and stays null-terminated.
    std::snprintf(name, sizeof name, "%s", field->GetText().c_str());
    if (name[0] == '\0' || std::strcmp(name, style->GetName()) == 0) return;
    if (!ValidateNewName(name, kind)) return;
    // Copied before Rename changes the style, because the file step needs the earlier name.
    const std::string oldName = style->SwatchName();
    if (!style->Rename(name)) return;
    if (GetApp() != nullptr && GetApp()->GetSceneManager() != nullptr)
        GetApp()->GetSceneManager()->RenameSwatchFile(kind, oldName.c_str(), style->GetName());
    // The field is set from the style again, so it shows the name as the style now holds it.
    field->SetText(style->GetName());
    swatch->UpdateToolTip();
    WriteBinIndex(kind, nullptr, true);
}

void DravSwatchBinPanel::EditDescription(int32_t index) {
    qvEditField* field = bin->DescriptionField(index);
    DravSwatchControl* swatch = bin->Swatch(index);
    DravStyle* style = swatch != nullptr ? swatch->HeldStyle() : nullptr;
    if (field == nullptr || style == nullptr) return;
    // The index is written from here only when SetStyleDescription returns true, and for this one
    // style.
    if (SetStyleDescription(*style, field->GetText().c_str())) WriteBinIndex(kind, style, false);
}
