#include "toolkit/qvToolTipWindow.h"

#include "foundation/qvColor.h"
#include "toolkit/qvControl.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvEvent.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

static qvToolTipWindow* currentToolTipWindow = nullptr;

qvToolTipWindow* CurrentToolTipWindow() { return currentToolTipWindow; }

static const qvColor kPaleYellow(0xFFFF, 0xFFFF, 0xCCCC, qvColor::kModelRGB);
static const qvColor kTabHover(0xC8C8, 0xC8C8, 0xA0A0, qvColor::kModelRGB);
static const qvColor kSeparator(0x8080, 0x8080, 0x8080, qvColor::kModelRGB);

static COLORREF ColorRefOf(const qvColor& color) {
    return static_cast<COLORREF>((color.GetRed() >> 8) | ((color.GetGreen() >> 8) << 8) |
                                 ((color.GetBlue() >> 8) << 16));
}

qvToolTipWindow::qvToolTipWindow(const qvRect& frame, qvControl* forControl)
    : qvWindow(frame, nullptr, "", false, true), control(forControl) {
    SetToolTipKind(true);
    Create();
    // The system's tool-tip class does not hand messages to the toolkit: the balloon's
    // window takes the toolkit's procedure, so that painting and the mouse reach it.
    if (nativeWindow != nullptr) SetWindowLongPtrA(nativeWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(MainWindowProc));
    SetBackgroundColor(kPaleYellow, false);
    currentToolTipWindow = this;
}

qvToolTipWindow::~qvToolTipWindow() {
    if (currentToolTipWindow == this) currentToolTipWindow = nullptr;
}

qvControl* qvToolTipWindow::Control() const { return control.As<qvControl>(); }

// Width of the widest line and height of all lines in the label font.
static SIZE MeasureText(HWND window, const std::string& text) {
    SIZE out{};
    HDC dc = GetDC(window);
    if (dc == nullptr) return out;
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ old = SelectObject(dc, font);
    RECT r{0, 0, 0, 0};
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CALCRECT);
    out.cx = r.right - r.left;
    out.cy = r.bottom - r.top;
    SelectObject(dc, old);
    DeleteObject(font);
    ReleaseDC(window, dc);
    return out;
}

void ShowTipAt(qvToolTipWindow* balloon, qvWindow* anchor, const char* tipText, const char* helpText, int32_t x,
               int32_t y, bool showHelp) {
    if (balloon == nullptr) return;
    balloon->anchor.Reset(anchor);
    balloon->tip = tipText != nullptr ? tipText : "";
    balloon->help = helpText != nullptr ? helpText : "";
    balloon->SetToolTip(tipText, false);
    balloon->SetHelpText(helpText, false);
    balloon->showingHelp = showHelp;
    const SIZE text = MeasureText(balloon->GetNativeHandle(), showHelp ? balloon->help : balloon->tip);
    qvRect rect;
    rect.SetFromOriginSize(x + 12, y + 16, text.cx + 10 + (balloon->HasTab() ? qvToolTipWindow::kTabWidth : 0),
                           text.cy + 5);
    int32_t topX = 0;
    int32_t topY = 0;
    if (qvWindow* top = balloon->GetTopWindow()) top->GetScreenPosition(topX, topY);
    rect.Offset(-topX, -topY);
    int32_t dx = 12;
    int32_t dy = 16;
    if (!balloon->help.empty() && anchor != nullptr) {
        qvRect anchorRect;
        anchor->GetWindowRect(anchorRect);
        if (anchorRect.bottom - 6 < y + 16) dy = anchorRect.bottom - y - 6;
        if (anchorRect.right - 6 < x + 12) dx = anchorRect.right - x - 6;
    }
    balloon->StoreFrame(rect);
    SetWindowClientSize(balloon->GetNativeHandle(), rect.GetWidth(), rect.GetHeight());
    balloon->PlaceKeepingOnScreen(x + dx, y + dy);
    balloon->Show();
    InvalidateRect(balloon->GetNativeHandle(), nullptr, FALSE);
    UpdateWindow(balloon->GetNativeHandle());
}

void qvToolTipWindow::PlaceKeepingOnScreen(int32_t x, int32_t y) {
    int32_t width = 0;
    int32_t height = 0;
    GetScreenSize(width, height);
    const int32_t screenWidth = GetScreenWidth();
    const int32_t screenHeight = GetScreenHeight();
    if (x + width > screenWidth - 5 && x < screenWidth) x = screenWidth - width - 5;
    if (y + height > screenHeight - 5 && y < screenHeight) y = screenHeight - height - 5;
    frame.MoveTopLeftTo(x, y);
    SetWindowPos(nativeWindow, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

bool qvToolTipWindow::OnMouseMove(qvEvent& event) {
    hoveringTab = HasTab() && event.position.x < 11;
    MarkDirty();
    InvalidateRect(nativeWindow, nullptr, FALSE);
    return true;
}

bool qvToolTipWindow::OnMouseUp(qvEvent&) {
    if (help.empty()) return true;
    int32_t x = 0;
    int32_t y = 0;
    GetScreenPosition(x, y);
    const std::string tipCopy = tip;
    const std::string helpCopy = help;
    ShowTipAt(this, anchor.Get(), tipCopy.c_str(), helpCopy.c_str(), x - 12, y - 16, true);
    return true;
}

bool qvToolTipWindow::Draw(qvEvent&) {
    // Drawn off screen and copied in one go, so that a tip that changes does not flicker.
    qvPaintDevice paint(this);
    if (paint.GetDC() == nullptr) return false;
    qvOffscreenDevice offscreen(this);
    HDC dc = offscreen.GetDC();
    if (dc == nullptr) return false;
    DrawInheritedBackground(offscreen);
    qvRect local;
    GetLocalBounds(local);
    HFONT font = CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                             ANTIALIASED_QUALITY, 0, "Arial");
    HGDIOBJ oldFont = SelectObject(dc, font);
    SetBkMode(dc, TRANSPARENT);
    RECT textRect{local.left, local.top, local.right, local.bottom};
    if (HasTab()) {
        RECT tab{0, 0, kTabWidth, local.bottom};
        HBRUSH brush = CreateSolidBrush(ColorRefOf(hoveringTab ? kTabHover : kPaleYellow));
        FillRect(dc, &tab, brush);
        DeleteObject(brush);
        RECT mark{2, -1, kTabWidth + 2, local.bottom - 1};
        DrawTextA(dc, "?", 1, &mark, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        HPEN pen = CreatePen(PS_SOLID, 1, ColorRefOf(kSeparator));
        HGDIOBJ oldPen = SelectObject(dc, pen);
        MoveToEx(dc, kTabWidth, 0, nullptr);
        LineTo(dc, kTabWidth, local.bottom);
        SelectObject(dc, oldPen);
        DeleteObject(pen);
        SetTextColor(dc, ColorRefOf(kSeparator));
        textRect.left = kTabWidth;
    }
    textRect.left += 5;
    textRect.top += 2;
    textRect.right -= 5;
    const std::string& text = showingHelp ? help : tip;
    DrawTextA(dc, text.c_str(), static_cast<int>(text.size()), &textRect, DT_WORDBREAK | DT_VCENTER);
    SelectObject(dc, oldFont);
    DeleteObject(font);
    offscreen.CopyTo(paint);
    return false;
}
