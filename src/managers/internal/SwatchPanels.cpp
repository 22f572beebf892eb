/*
 * Gives manager code a way to the panels by number, without having to know which are open. Each
 * call looks its panel up afresh through the application's frame manager, and no panel pointer is
 * kept between calls. A missing application, frame manager or panel ends as null, so the step is
 * skipped or answers null or false. The typed helpers cast what stands under 6, 7 and 9, so a
 * panel of another class counts as closed.
 */
#include "managers/internal/SwatchPanels.h"

#include "managers/DravFrameManager.h"
#include "app/TolbraneApp.h"
#include "ui/controls/DravSwatchControl.h"
#include "ui/panels/DravLightPanel.h"
#include "ui/panels/DravMaterialPanel.h"
#include "ui/panels/DravPalettePanel.h"
#include "toolkit/qvPanel.h"

namespace managers::detail {

static qvPanelChild* Panel(int32_t number) {
    TolbraneApp* app = GetApp();
    DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr;
    return frames != nullptr ? frames->GetPanel(number) : nullptr;
}

void RefreshPanel(int32_t number, int32_t code) {
    if (qvPanelChild* panel = Panel(number)) panel->Refresh(code);
}

// The qualified call picks the window's argument-free `Refresh`, so unlike in `RefreshPanel` the
// panel gets no code to act on.
void RedrawPanel(int32_t number) {
    if (qvPanelChild* panel = Panel(number)) panel->qvWindow::Refresh();
}

bool IsPanelOpen(int32_t number) { return Panel(number) != nullptr; }

// Asks the frame manager directly, because `Panel` gives null for a closed panel and that is just
// the one to be opened.
void ShowPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    if (DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr) frames->ShowPanel(number);
}

static DravMaterialPanel* Editor() { return dynamic_cast<DravMaterialPanel*>(Panel(6)); }
static DravPalettePanel* Docks() { return dynamic_cast<DravPalettePanel*>(Panel(7)); }

DravMaterialStyle* EditedMaterialStyle() { return Editor() != nullptr ? Editor()->CurrentStyle() : nullptr; }

void SetEditedMaterialStyle(DravMaterialStyle* style) {
    if (DravMaterialPanel* editor = Editor()) editor->ChooseMaterialStyle(style);
}

void RedrawEditorSwatch() {
    if (DravMaterialPanel* editor = Editor()) editor->RedrawSwatch();
}

bool MaterialDocksOpen() { return Docks() != nullptr; }

bool IsDockMaterial(const char* name) { return Docks() != nullptr && Docks()->IsDockMaterial(name); }

// The range is tested before `Dock` is reached, so -1 or `kDocks` gives null.
DravStyle* DockStyle(int32_t dock) {
    return Docks() != nullptr && dock >= 0 && dock < DravPalettePanel::kDocks ? Docks()->Dock(dock).HeldStyle()
                                                                             : nullptr;
}

void SetDockMaterial(int32_t dock, DravMaterialStyle* style) {
    if (DravPalettePanel* docks = Docks()) docks->SetDockMaterial(dock, style);
}

}  // namespace managers::detail

namespace managers::detail {

static DravLightPanel* LightEditor() { return dynamic_cast<DravLightPanel*>(Panel(9)); }

DravLightStyle* EditedLightStyle() { return LightEditor() != nullptr ? LightEditor()->LightStyle() : nullptr; }

void ShowEditedLightAgain() {
    if (DravLightPanel* editor = LightEditor()) editor->ShowLight(editor->CurrentLight());
}

}  // namespace managers::detail
