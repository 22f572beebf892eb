#pragma once

#include "platform/gdi/Gdi.h"
#include "platform/win/Win32Windows.h"

#include <string_view>

// Drawing shared by the system's own controls (menus, edit fields, buttons, dialogs): the
// colours of the desktop theme and a few filled and framed shapes.
namespace win::detail {

inline constexpr COLORREF kFaceColor = RGB(236, 236, 236);
inline constexpr COLORREF kWindowColor = RGB(255, 255, 255);
inline constexpr COLORREF kTextColor = RGB(0, 0, 0);
inline constexpr COLORREF kGrayTextColor = RGB(150, 150, 150);
inline constexpr COLORREF kHighlightColor = RGB(0, 102, 204);
inline constexpr COLORREF kHighlightTextColor = RGB(255, 255, 255);
inline constexpr COLORREF kShadowColor = RGB(128, 128, 128);
inline constexpr COLORREF kLightColor = RGB(255, 255, 255);
inline constexpr COLORREF kFrameColor = RGB(90, 90, 90);

void FillSolid(HDC dc, const RECT& rect, COLORREF color);
void FrameSolid(HDC dc, const RECT& rect, COLORREF color);
/// A raised (or, `sunken`, pressed) edge two pixels wide inside the rectangle.
void DrawEdge3D(HDC dc, const RECT& rect, bool sunken);
/// Text in the font, left-aligned at x and centred vertically in [top, bottom).
void DrawLabel(HDC dc, HFONT font, std::string_view text, int x, int top, int bottom, COLORREF color);
/// The width of the text in the font.
int LabelWidth(HDC dc, HFONT font, std::string_view text);
/// A check mark inside the square.
void DrawCheckMark(HDC dc, const RECT& box, COLORREF color);
/// The font the system's controls use unless told otherwise.
HFONT DefaultControlFont();

}  // namespace win::detail
