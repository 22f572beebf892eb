/*
 * Paints the fills, two-pixel edges, labels and check marks of controls through GDI, on a device
 * context the caller supplies. Edges and check marks are built from the one-pixel strokes of Line,
 * while text uses the caller's font. Brushes and pens made here are deleted before the call
 * returns, and a selected pen or font is first swapped back for the previous one.
 */
#include "platform/win/internal/ControlDrawing.h"

#include <string>

void win::detail::FillSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &rect, brush);
    DeleteObject(brush);
}

void win::detail::FrameSolid(HDC dc, const RECT& rect, COLORREF color) {
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &rect, brush);
    DeleteObject(brush);
}

static void Line(HDC dc, int x0, int y0, int x1, int y1, COLORREF color) {
    HPEN pen = CreatePen(PS_SOLID, 1, color);
    HGDIOBJ old = SelectObject(dc, pen);
    MoveToEx(dc, x0, y0, nullptr);
    LineTo(dc, x1, y1);
    SelectObject(dc, old);
    DeleteObject(pen);
}

void win::detail::DrawEdge3D(HDC dc, const RECT& r, bool sunken) {
    const COLORREF light = sunken ? kShadowColor : kLightColor;
    const COLORREF dark = sunken ? kLightColor : kShadowColor;
    for (int i = 0; i < 2; ++i) {
        const COLORREF outerDark = i == 0 ? (sunken ? kLightColor : kFrameColor) : dark;
        const COLORREF outerLight = i == 0 ? (sunken ? kFrameColor : kLightColor) : light;
        // LineTo leaves out its end pixel, so the order matters: the right stroke fills the top
        // right corner, and the bottom stroke runs one pixel further and overwrites the bottom
        // left one.
        Line(dc, r.left + i, r.bottom - 1 - i, r.left + i, r.top + i, outerLight);
        Line(dc, r.left + i, r.top + i, r.right - 1 - i, r.top + i, outerLight);
        Line(dc, r.right - 1 - i, r.top + i, r.right - 1 - i, r.bottom - 1 - i, outerDark);
        Line(dc, r.left + i, r.bottom - 1 - i, r.right - i, r.bottom - 1 - i, outerDark);
    }
}

void win::detail::DrawLabel(HDC dc, HFONT font, std::string_view text, int x, int top, int bottom, COLORREF color) {
    if (text.empty()) return;
    HGDIOBJ old = SelectObject(dc, font);
    TEXTMETRICA metrics{};
    const int height = GetTextMetricsA(dc, &metrics) ? metrics.tmHeight : 13;
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, color);
    const std::string copy(text);
    // Centres the text vertically: a 13-pixel font between 0 and 21 starts at (21 - 13) / 2 = 4.
    TextOutA(dc, x, top + (bottom - top - height) / 2, copy.c_str(), static_cast<int>(copy.size()));
    SelectObject(dc, old);
}

int win::detail::LabelWidth(HDC dc, HFONT font, std::string_view text) {
    if (text.empty()) return 0;
    HGDIOBJ old = SelectObject(dc, font);
    SIZE size;
    const std::string copy(text);
    GetTextExtentPoint32A(dc, copy.c_str(), static_cast<int>(copy.size()), &size);
    SelectObject(dc, old);
    return size.cx;
}

void win::detail::DrawCheckMark(HDC dc, const RECT& box, COLORREF color) {
    const int x = box.left, y = box.top, w = box.right - box.left, h = box.bottom - box.top;
    for (int t = 0; t < 2; ++t) {
        // In a 13 by 13 box the mark runs from (2, 6) through (5, 9) to (10, 3); the second pass,
        // one pixel lower, thickens it.
        Line(dc, x + w / 5, y + h / 2 + t, x + w * 2 / 5, y + h * 3 / 4 + t, color);
        Line(dc, x + w * 2 / 5, y + h * 3 / 4 + t, x + w * 4 / 5, y + h / 4 + t, color);
    }
}

HFONT win::detail::DefaultControlFont() { return static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT)); }
