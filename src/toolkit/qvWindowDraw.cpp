/*
 * Paints a window's own background, or the part of an ancestor's background picture that lies
 * behind it, and manages the context and bitmap that a windowless tree draws into. Draw and
 * DrawInto differ in where the device comes from, and both end in PaintBackground, which falls
 * back to DrawInheritedBackground when the window has no usable picture. SetDrawingContext stores
 * its state on the topmost window and pairs with ReleaseDrawingContext; GetBackBufferPixels then
 * turns the bitmap into 32-bit rows from the top.
 */
#include "toolkit/qvWindow.h"

#include "foundation/qvColor.h"
#include "toolkit/qvDevice.h"
#include "toolkit/qvDrawingItem.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvPicture.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>
#include <cstring>

// Drawing of the window base: its background colour and picture, and the back buffer of a
// hosted windowless tree.

static COLORREF ColorRefOf(const qvColor& color) {
    // Each channel loses its low 8 bits, so 0x8000 becomes 0x80, and red goes in the lowest byte,
    // the order a COLORREF has.
    return static_cast<COLORREF>((color.GetRed() >> 8) | ((color.GetGreen() >> 8) << 8) |
                                 ((color.GetBlue() >> 8) << 16));
}

static void FillWithColor(HDC dc, const qvRect& area, const qvColor& color) {
    RECT r;
    area.ToWin32Rect(r);
    HBRUSH brush = CreateSolidBrush(ColorRefOf(color));
    FillRect(dc, &r, brush);
    DeleteObject(brush);
}

/// Draws a picture's pixels with its top left at x, y (picture rows are from the top).
void DrawPictureAt(HDC dc, const qvPicture& picture, int32_t x, int32_t y) {
    if (!picture.HasPixels()) return;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = picture.GetWidth();
    info.bmiHeader.biHeight = -picture.GetHeight();  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = static_cast<WORD>(picture.BitCount());
    info.bmiHeader.biCompression = BI_RGB;
    SetDIBitsToDevice(dc, x, y, static_cast<DWORD>(picture.GetWidth()), static_cast<DWORD>(picture.GetHeight()), 0,
                      0, 0, static_cast<UINT>(picture.GetHeight()), picture.PixelAddress(0, 0), &info, DIB_RGB_COLORS);
}

int32_t MeasureLabelWidth(qvWindow* control, const char* text, bool small) {
    if (text == nullptr || text[0] == '\0') return 0;
    qvDevice device(control, true);
    qvFont font(small ? 0 : 2);
    font.Select(device);
    return device.MeasureTextWidth(text);
}

void qvWindow::PaintBackground(qvDevice& device, bool drawInto) {
    qvRect local;
    GetLocalBounds(local);
    if (backgroundPicture != nullptr && backgroundPicture->HasPixels()) {
        // A fill goes under the picture when a colour is set. Without one, only Draw's path fills,
        // so DrawInto leaves what the target already shows wherever the picture does not cover it.
        if (backgroundColor != nullptr)
            FillWithColor(device.GetDC(), local, *backgroundColor);
        else if (!drawInto)
            FillWithColor(device.GetDC(), local, qvColor(1));
        backgroundPicture->Draw(device, -backgroundOffsetX, -backgroundOffsetY, 0);
        return;
    }
    DrawInheritedBackground(device);
}

bool qvWindow::PaintInheritedBackground(HDC dc) {
    qvDevice device(dc);
    return DrawInheritedBackground(device);
}

// Returns true only when an ancestor's picture was drawn; a plain fill or the window's own picture
// answers false, as does a device without a context.
bool qvWindow::DrawInheritedBackground(qvDevice& device) {
    HDC dc = device.GetDC();
    if (dc == nullptr) return false;
    qvWindow* top = GetTopWindow();
    qvWindow* pictured = nullptr;
    // The nearest ancestor with pixels wins, and the top window is itself tested before the walk
    // stops.
    for (qvWindow* a = parent; a != nullptr; a = a->parent) {
        if (a->backgroundPicture != nullptr && a->backgroundPicture->HasPixels()) {
            pictured = a;
            break;
        }
        if (a == top) break;
    }
    qvRect local;
    GetLocalBounds(local);
    if (this == top || pictured == nullptr) {
        FillWithColor(dc, local, backgroundColor != nullptr ? *backgroundColor : qvColor(1));
        // Here the picture hangs from the bottom edge: in a window 100 high, a picture 40 high
        // with no offset starts at y 60.
        if (backgroundPicture != nullptr && backgroundPicture->HasPixels())
            backgroundPicture->Draw(device, backgroundOffsetX,
                                    local.bottom + backgroundOffsetY - backgroundPicture->GetHeight(), 0);
        return false;
    }
    // Windowless children look transparent over an ancestor's picture.
    qvRect ancestorBounds;
    qvRect ownBounds;
    // Both rectangles are in the top window's coordinates, so their difference places the picture:
    // an ancestor at left 10 and this window at 30 give x -20, which lines the picture up with the
    // ancestor's corner.
    pictured->GetBoundsInTopWindow(ancestorBounds, false);
    GetBoundsInTopWindow(ownBounds, false);
    pictured->backgroundPicture->Draw(device, ancestorBounds.left - ownBounds.left,
                                      ancestorBounds.top - ownBounds.top, 0);
    return true;
}

bool qvWindow::Draw(qvEvent&) {
    qvPaintDevice device(this);
    if (device.GetDC() != nullptr) PaintBackground(device, false);
    return false;
}

bool qvWindow::DrawInto(HDC target) {
    if (target == nullptr) return false;
    qvDevice device(target);
    PaintBackground(device, true);
    return false;
}

void qvWindow::SetDrawingContext(HDC context, bool owned) {
    qvWindow* top = this;
    while (top->GetTopWindow() != top) top = top->GetTopWindow();
    // The old back buffer goes, and so does an owned context that the new one replaces.
    if (top->drawingContext == context) top->ownsDrawingContext = false;
    // Setting the same context again clears the ownership first, since this call would otherwise
    // delete the context that is about to be kept.
    top->ReleaseDrawingContext();
    top->drawingContext = context;
    top->ownsDrawingContext = owned;
    if (!top->usesBackBuffer || context == nullptr) return;
    qvRect local;
    top->GetLocalBounds(local);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = local.GetWidth();
    // A positive height makes the rows run from the bottom up, which GetBackBufferPixels reverses.
    info.bmiHeader.biHeight = local.GetHeight();
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 24;
    info.bmiHeader.biCompression = BI_RGB;
    HDC screen = GetDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(screen, &info, DIB_RGB_COLORS, &top->backBufferBits, nullptr, 0);
    ReleaseDC(nullptr, screen);
    if (bitmap == nullptr) return;
    top->backBufferBitmap = bitmap;
    top->backBufferWidth = local.GetWidth();
    top->backBufferHeight = local.GetHeight();
    top->displacedBitmap = SelectObject(context, bitmap);
}

void qvWindow::ReleaseDrawingContext() {
    // The order matters: GDI cannot properly delete a bitmap while a context holds it, so the old
    // one goes back in before the back buffer is deleted, and the context itself goes last.
    if (drawingContext != nullptr && displacedBitmap != nullptr) SelectObject(drawingContext, displacedBitmap);
    if (backBufferBitmap != nullptr) DeleteObject(backBufferBitmap);
    backBufferBitmap = displacedBitmap = nullptr;
    backBufferBits = nullptr;
    backBufferWidth = backBufferHeight = 0;
    if (ownsDrawingContext && drawingContext != nullptr) DeleteDC(drawingContext);
    drawingContext = nullptr;
}

const uint8_t* qvWindow::GetBackBufferPixels() {
    qvRect local;
    GetLocalBounds(local);
    ResizePixelBuffer(local.GetWidth(), local.GetHeight());
    // With no back buffer the pixel buffer is returned as it stands, and null if it has no size.
    if (backBufferBits == nullptr || pixelBuffer.empty()) return pixelBuffer.empty() ? nullptr : pixelBuffer.data();
    // The bitmap keeps the size it was made with: a window that has grown since shows
    // black beyond it, and no row or column past the bitmap is read.
    const int32_t rows = std::min(pixelHeight, backBufferHeight);
    const int32_t columns = std::min(pixelWidth, backBufferWidth);
    // The bitmap's 24-bit rows are padded to 4 bytes and stored from the bottom.
    const size_t rowBytes = (static_cast<size_t>(backBufferWidth) * 3u + 3u) & ~size_t(3);
    const auto* bits = static_cast<const uint8_t*>(backBufferBits);
    std::fill(pixelBuffer.begin(), pixelBuffer.end(), uint8_t(0));
    for (int32_t y = 0; y < pixelHeight; ++y) {
        uint8_t* out = pixelBuffer.data() + static_cast<size_t>(y) * static_cast<size_t>(pixelWidth) * 4u;
        // The bitmap has no alpha, so each pixel is made opaque here, including those beyond its
        // edge.
        for (int32_t x = 0; x < pixelWidth; ++x) out[x * 4 + 3] = 255;
        if (y >= rows) continue;
        const uint8_t* in = bits + rowBytes * static_cast<size_t>(backBufferHeight - 1 - y);
        for (int32_t x = 0; x < columns; ++x) {
            out[x * 4 + 0] = in[x * 3 + 0];
            out[x * 4 + 1] = in[x * 3 + 1];
            out[x * 4 + 2] = in[x * 3 + 2];
        }
    }
    return pixelBuffer.data();
}
