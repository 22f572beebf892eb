#include "toolkit/controls/ControlPaint.h"

#include "toolkit/qvWindow.h"

#include <cstring>

ControlCanvas::ControlCanvas(qvWindow& target) : window(target) {
    if (!window.IsWindowless()) {
        native = window.GetNativeHandle();
        if (native == nullptr) return;
        dc = BeginPaint(native, &paint);
        painting = true;
        if (dc != nullptr) saved = SaveDC(dc);
        return;
    }
    qvWindow* top = window.GetTopWindow();
    dc = top != nullptr ? top->GetDrawingContext() : nullptr;
    if (dc == nullptr) {
        native = window.GetNativeHandle();
        dc = GetDC(native);
        borrowed = true;
    }
    if (dc == nullptr) return;
    qvRect bounds;
    window.GetBoundsInTopWindow(bounds, top == nullptr || !top->UsesBackBuffer());
    saved = SaveDC(dc);
    SetViewportOrgEx(dc, bounds.left, bounds.top, nullptr);
    IntersectClipRect(dc, 0, 0, bounds.GetWidth(), bounds.GetHeight());
}

ControlCanvas::~ControlCanvas() {
    if (dc != nullptr && saved != 0) RestoreDC(dc, saved);
    if (painting) EndPaint(native, &paint);
    if (borrowed && dc != nullptr) ReleaseDC(native, dc);
}

HFONT CreateKindFont(int32_t kind) {
    const bool large = kind == 2 || kind == 3;
    return CreateFontA(large ? -14 : -11, 0, 0, 0, kind == 3 ? FW_BOLD : FW_NORMAL, 0, 0, 0, ANSI_CHARSET,
                       OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, 0, "Arial");
}

COLORREF ColorRef(const qvColor& color) { return static_cast<COLORREF>(PackedColorRef(color)); }

void FillBox(HDC dc, int left, int top, int right, int bottom, COLORREF color) {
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
    HDC measuring = dc != nullptr ? dc : GetDC(nullptr);
    HGDIOBJ old = SelectObject(measuring, font);
    const char* t = text != nullptr ? text : "";
    if (!GetTextExtentPoint32A(measuring, t, static_cast<int>(std::strlen(t)), &size)) size = SIZE{0, 0};
    SelectObject(measuring, old);
    DeleteObject(font);
    if (dc == nullptr) ReleaseDC(nullptr, measuring);
    return size;
}
