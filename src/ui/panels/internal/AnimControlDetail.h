#pragma once

#include "foundation/qvColor.h"
#include "toolkit/qvWindow.h"

#include "platform/win/Win32Windows.h"

// What the animation control panel's files share: the title bar colours, one per kind of
// segment, and a visibility test.
namespace panels::detail {
inline const qvColor kObjectPoseColor{24672, 29041, 37265, qvColor::kModelRGB};
inline const qvColor kCameraPoseColor{30069, 37265, 28270, qvColor::kModelRGB};
inline const qvColor kWarpColor{30840, 22616, 33924, qvColor::kModelRGB};
inline const qvColor kTransitionColor{40863, 43433, 49858, qvColor::kModelRGB};
inline const qvColor kCameraTransitionColor{40606, 47802, 39321, qvColor::kModelRGB};
inline const qvColor kWarpTransitionColor{43433, 37265, 45489, qvColor::kModelRGB};

/// Whether the window itself is shown, whatever its parents are: the panel asks how it left
/// a control while the panel or its page may be hidden.
inline bool ShownItself(qvWindow* window) {
    return window != nullptr && (GetWindowLongPtrA(window->GetNativeHandle(), GWL_STYLE) & WS_VISIBLE) != 0;
}
}  // namespace panels::detail
