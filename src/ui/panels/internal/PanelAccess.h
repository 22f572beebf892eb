#pragma once

#include <cstdint>

class DravFrameManager;
class DravObjectManager;
class DravTrackManager;
class SceneX;
class qvPanelChild;
class qvWindow;

namespace panels::detail {

/// The current application's working scene and managers, or null.
SceneX* CurrentScene();
DravObjectManager* ObjectManager();
DravTrackManager* TrackManager();
DravFrameManager* FrameManager();
/// Whether the track manager edits Sets.
bool SetModeOn();
/// The open panel of that number, or null.
qvPanelChild* OpenPanel(int32_t number);
/// Refreshes the panel of that number when it is open.
void RefreshPanel(int32_t number, int32_t reason);

template <typename T>
T* AsControl(qvWindow* window) {
    return dynamic_cast<T*>(window);
}
/// Shows a value in a number field, edit field or slider (nothing for other windows).
void SetNumber(qvWindow* control, double value);
/// The value of a number field, edit field or slider (0 for other windows).
double NumberOf(qvWindow* control);
/// Checks or unchecks a check box; presses or releases a picture button.
void SetChecked(qvWindow* control, bool on);
bool IsChecked(qvWindow* control);

}  // namespace panels::detail
