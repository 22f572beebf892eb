#pragma once

#include "platform/win/Win32Windows.h"

// The hit test a window answers for a point of the screen (WM_NCHITTEST, the point in the
// low and high words of lParam). `ChildWindowFromPointEx` and `WindowFromPoint` ask each child
// under the point: one that answers HTTRANSPARENT (a group box, a frame drawn around other
// controls) lets the point through to a sibling under it; where no sibling is under the
// point, the frame itself is the child found.
inline constexpr UINT WM_NCHITTEST = 0x0084;
inline constexpr LRESULT HTTRANSPARENT = -1;
inline constexpr LRESULT HTNOWHERE = 0;
inline constexpr LRESULT HTCLIENT = 1;
