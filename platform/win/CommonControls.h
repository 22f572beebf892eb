#pragma once

#include "platform/win/Win32Windows.h"

// The system tool-tip control ("tooltips_class32") as the toolkit drives it: it keeps the
// tool's text as its window text and shows nothing by itself here.

inline constexpr UINT TTM_SETDELAYTIME = WM_USER + 3;
inline constexpr UINT TTM_ADDTOOLA = WM_USER + 4;
inline constexpr UINT TTM_SETMAXTIPWIDTH = WM_USER + 24;
inline constexpr WPARAM TTDT_AUTOPOP = 2;
inline constexpr UINT TTF_SUBCLASS = 0x0010;
inline constexpr UINT TTF_TRANSPARENT = 0x0100;
inline constexpr const char* TOOLTIPS_CLASSA = "tooltips_class32";

struct TOOLINFOA {
    UINT cbSize = sizeof(TOOLINFOA);
    UINT uFlags = 0;
    HWND hwnd = nullptr;
    UINT_PTR uId = 0;
    RECT rect;
    HINSTANCE hinst = nullptr;
    const char* lpszText = nullptr;
};
