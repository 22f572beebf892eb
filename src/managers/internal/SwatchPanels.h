#pragma once

#include <cstdint>

class DravMaterialStyle;
class DravStyle;

// What the swatch managers need of the Set-Up Window's panels: each step that uses a panel
// is skipped while the panel is not open.
namespace managers::detail {

/// `Refresh` of the frame manager's panel of that number, when it is open.
void RefreshPanel(int32_t number, int32_t code);
/// The panel of that number, when open, draws itself again at the next paint.
void RedrawPanel(int32_t number);
bool IsPanelOpen(int32_t number);
/// Brings the panel to the front (opening it).
void ShowPanel(int32_t number);

/// The material the Material Editor shows, or null (also when the editor is closed).
DravMaterialStyle* EditedMaterialStyle();
/// The Material Editor takes the style the person gave it, as an undo step (nothing while
/// it is closed).
void SetEditedMaterialStyle(DravMaterialStyle* style);
/// The editor's own swatch redraws.
void RedrawEditorSwatch();

/// Whether the Material Docks panel is open.
bool MaterialDocksOpen();
/// Whether a dock shows a material of that name.
bool IsDockMaterial(const char* name);
/// The style dock 0-5 shows, or null.
DravStyle* DockStyle(int32_t dock);
/// The dock takes the style (null: the default material) and applies it to the selection.
void SetDockMaterial(int32_t dock, DravMaterialStyle* style);

}  // namespace managers::detail

class DravLightStyle;

namespace managers::detail {

/// The light style the Light Editor shows (the swatch of its light), or null.
DravLightStyle* EditedLightStyle();
/// The Light Editor shows its light again after the light took a swatch's values.
void ShowEditedLightAgain();

}  // namespace managers::detail
