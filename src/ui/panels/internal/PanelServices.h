#pragma once

#include "ui/panels/internal/PanelAccess.h"

#include <cstdint>

class AnimGlobals;
class DravTrackManager;
class SceneX;
class ViewRenderState;
class qvEvent;
class qvMenu;
class qvPanelChild;

namespace panels::detail {

/// The current application's track manager, scene timing and renderer settings; null
/// while there is none (the scene and the panels: PanelAccess.h).
DravTrackManager* Tracks();
AnimGlobals* Timing();
ViewRenderState* RendererState();
/// The UI text of that number, or the fallback when the table has none.
const char* UiText(int32_t number, const char* fallback);
/// The Set-Up Window's panel of that number, null when it is not built.
inline qvPanelChild* PanelNumber(int32_t number) { return OpenPanel(number); }
/// A new, empty sub-menu added to the menu under that text; the menu owns it.
qvMenu* AddSubMenu(qvMenu& menu, const char* text);
/// Hands a key the panel does not use to the frame window.
void ForwardKeyToFrame(qvEvent& event, bool down);

}  // namespace panels::detail
