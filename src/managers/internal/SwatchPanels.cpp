#include "managers/internal/SwatchPanels.h"

#include "managers/DravFrameManager.h"
#include "app/TolbraneApp.h"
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

void ShowPanel(int32_t number) {
    TolbraneApp* app = GetApp();
    if (DravFrameManager* frames = app != nullptr ? app->GetFrameManager() : nullptr) frames->ShowPanel(number);
}

DravMaterialStyle* EditedMaterialStyle() { return nullptr; }
void SetEditedMaterialStyle(DravMaterialStyle*) {}
void RedrawEditorSwatch() {}
bool MaterialDocksOpen() { return false; }
bool IsDockMaterial(const char*) { return false; }
DravStyle* DockStyle(int32_t) { return nullptr; }
void SetDockMaterial(int32_t, DravMaterialStyle*) {}

}  // namespace managers::detail

namespace managers::detail {

DravLightStyle* EditedLightStyle() { return nullptr; }
void ShowEditedLightAgain() {}

}  // namespace managers::detail
