#pragma once

#include "platform/win/Win32Windows.h"

#include <cstdint>

class qvControl;

/// The private message that has the notices put off by `NotifyParentLater` told; the
/// toolkit's window procedures take it.
inline constexpr UINT kDeferredNoticesMessage = WM_APP + 101;

/// The control's `NotifyParent`, once the message under way has been handled: what a command
/// starts (a prompt, a dialog, a rebuilt panel) then runs from a quiet window, with no press
/// held, no pop-up open and no control in the middle of its own handling. Nothing is told
/// when the control is destroyed first; a control without a native window tells at once.
void NotifyParentLater(qvControl& control, int32_t value, int32_t kind);

/// Tells the notices put off so far, in the order they were put off.
void RunDeferredNotices();
