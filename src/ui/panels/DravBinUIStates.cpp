/*
 * Builds the saved-state records of five panels and tells the frame manager which factory belongs
 * to which panel number. The four style bins share one record class and differ only in name and
 * flag, while the Material Editor has a class of its own.
 */
#include "ui/panels/DravBinUIStates.h"

#include "ui/panels/internal/BinUIState.h"

#include "ui/panels/DravMaterialPanel.h"
#include "managers/DravFrameManager.h"

using panels::detail::BinUIState;

std::unique_ptr<qvUIState> NewObjectStylePanelUIState() {
    return std::make_unique<BinUIState>("DravObjectStylePanelUIState", true);
}
std::unique_ptr<qvUIState> NewMaterialStylePanelUIState() {
    return std::make_unique<BinUIState>("DravMaterialStylePanelUIState", false);
}
std::unique_ptr<qvUIState> NewLightStylePanelUIState() {
    return std::make_unique<BinUIState>("DravLightStylePanelUIState", false);
}
std::unique_ptr<qvUIState> NewLightingStylePanelUIState() {
    return std::make_unique<BinUIState>("DravLightingStylePanelUIState", false);
}
std::unique_ptr<qvUIState> NewMaterialPanelUIState() { return std::make_unique<DravMaterialPanelUIState>(); }

void RegisterSwatchPanelUIStates() {
    // The factories are passed uncalled, so registering creates no record. Number 6 is also the
    // one the frame window uses to fetch the Material Editor.
    DravFrameManager::RegisterUIState(5, NewObjectStylePanelUIState);
    DravFrameManager::RegisterUIState(6, NewMaterialPanelUIState);
    DravFrameManager::RegisterUIState(8, NewMaterialStylePanelUIState);
    DravFrameManager::RegisterUIState(10, NewLightStylePanelUIState);
    DravFrameManager::RegisterUIState(11, NewLightingStylePanelUIState);
}
