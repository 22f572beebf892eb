/*
 * Gives the controls a double-buffered drawing surface and a few GDI helpers. A control's draw
 * method puts a ControlCanvas on the stack and paints into its off-screen context; the picture
 * reaches the window when the canvas leaves scope. The helpers create their pens, brushes and
 * fonts per call and delete them before returning, so a caller has to delete only a font it took
 * from CreateKindFont. DrawLabel and MeasureLabel both use that function, so text is measured in
 * the font it is drawn in.
 */
#include "toolkit/controls/ControlPaint.h"

#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/win/Win32HitTest.h"

#include <cstring>

ControlCanvas::ControlCanvas(qvWindow& window)
    : paint(std::make_unique<qvPaintDevice>(&window)), offscreen(std::make_unique<qvOffscreenDevice>(&window)) {
    dc = offscreen->GetDC();
}

qvDevice& ControlCanvas::Device() const { return *offscreen; }

ControlCanvas::~ControlCanvas() {
    // The body runs before the members are destroyed, so both devices still exist for the copy.
    if (dc != nullptr && !discard) offscreen->CopyTo(*paint);
}

HFONT CreateKindFont(int32_t kind) {
    // Kinds other than 2 and 3 get the small regular font. The negative height below asks for a
    // character height, not a cell height.
    const bool large = kind == 2 || kind == 3;
    return CreateFontA(large ? -14 : -11, 0, 0, 0, kind == 3 ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Arial");
}

COLORREF ColorRef(const qvColor& color) { return static_cast<COLORREF>(PackedColorRef(color)); }

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    // FillRect leaves out the right and bottom edges: a box from 0 to 10 covers pixels 0 to 9.
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

void FrameBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
    RECT r{left, top, right, bottom};
    HBRUSH brush = CreateSolidBrush(color);
    FrameRect(dc, &r, brush);
    DeleteObject(brush);
}

void PenPath(HDC dc, COLORREF color, std::initializer_list<POINT> points, int width) {
    if (points.size() < 2) return;
    HPEN pen = CreatePen(PS_SOLID, width, color);
    HGDIOBJ old = SelectObject(dc, pen);
    Polyline(dc, points.begin(), static_cast<int>(points.size()));
    SelectObject(dc, old);
    DeleteObject(pen);
}

void FilledPolygon(HDC dc, COLORREF fill, COLORREF outline, std::initializer_list<POINT> points) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Polygon(dc, points.begin(), static_cast<int>(points.size()));
    // The old objects go back first, because GDI cannot properly delete a pen or brush that is
    // still selected.
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void FilledEllipse(HDC dc, COLORREF fill, COLORREF outline, int left, int top, int right, int bottom) {
    HBRUSH brush = CreateSolidBrush(fill);
    HPEN pen = CreatePen(PS_SOLID, 1, outline);
    HGDIOBJ oldBrush = SelectObject(dc, brush);
    HGDIOBJ oldPen = SelectObject(dc, pen);
    Ellipse(dc, left, top, right, bottom);
    SelectObject(dc, oldBrush);
    SelectObject(dc, oldPen);
    DeleteObject(brush);
    DeleteObject(pen);
}

void DrawLabel(HDC dc, const char* text, RECT rect, int32_t fontKind, COLORREF color, UINT format) {
    // Returns before a font is made or the context's text colour and background mode are changed.
    if (text == nullptr || text[0] == '\0') return;
    HFONT font = CreateKindFont(fontKind);
    HGDIOBJ old = SelectObject(dc, font);
    SetTextColor(dc, color);
    SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, static_cast<int>(std::strlen(text)), &rect, format);
    SelectObject(dc, old);
    DeleteObject(font);
}

SIZE MeasureLabel(HDC dc, const char* text, int32_t fontKind) {
    SIZE size{0, 0};
    HFONT font = CreateKindFont(fontKind);
    // Without a context the screen's is borrowed, and it must be released below.
    HDC measuring = dc != nullptr ? dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(measuring, font);
    const char* t = text != nullptr ? text : "";
    if (!GetTextExtentPoint32A(measuring, t, static_cast<int>(std::strlen(t)), &size)) size = SIZE{0, 0};
    SelectObject(measuring, old);
    DeleteObject(font);
    if (dc == nullptr) ReleaseDC(nullptr, measuring);
    return size;
}

bool PassHitTestThrough(qvEvent& event) {
    if (event.message != WM_NCHITTEST) return true;
    event.SetResult(static_cast<int32_t>(HTTRANSPARENT));
    return false;
}
