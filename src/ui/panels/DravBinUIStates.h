#pragma once

#include <memory>

class qvUIState;

// The saved states of the swatch bins and the Material Editor, one record each, made for
// the frame manager.
std::unique_ptr<qvUIState> NewObjectStylePanelUIState();
std::unique_ptr<qvUIState> NewMaterialStylePanelUIState();
std::unique_ptr<qvUIState> NewLightStylePanelUIState();
std::unique_ptr<qvUIState> NewLightingStylePanelUIState();
std::unique_ptr<qvUIState> NewMaterialPanelUIState();
/// Hands the factories to the frame manager (before it is made).
void RegisterSwatchPanelUIStates();
