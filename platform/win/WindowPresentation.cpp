/*
 * Finds where a window's pixels lie and copies them out. Windows share the surface of their
 * top-level window, so DrawTargetOf turns a window into an offset and a visible rectangle on that
 * surface. CaptureWindowPixels first runs PaintPending to bring the surface up to date, then
 * copies the client area; SaveWindowScreenshot writes that copy as a PNG.
 */
#include "platform/win/WindowPresentation.h"

#include "platform/win/internal/WindowRecord.h"

#include <FreeImage.h>

#include <algorithm>
#include <memory>

using win::detail::Live;

static WindowPresenter* presenter = nullptr;

WindowPresenter* GetWindowPresenter() { return presenter; }

void SetWindowPresenter(WindowPresenter* newPresenter) { presenter = newPresenter; }

bool win::detail::DrawTargetOf(HWND window, PixelSurface*& outSurface, POINT& outOrigin, RECT& outBounds) {
    NativeWindow* w = Live(window);
    if (w == nullptr) return false;
    NativeWindow* top = w;
    while (top->parent != nullptr) top = top->parent;
    // The surface may lag behind the window's size or not exist yet, so it is brought into step
    // before use.
    SyncSurfaceSize(*top);
    if (top->surface == nullptr) return false;
    const POINT topOrigin = ClientOriginOnScreen(*top);
    // The window's client area and each ancestor's, in the top window's client coordinates.
    RECT bounds{0, 0, top->surface->width, top->surface->height};
    bool visible = true;
    // Each ancestor cuts the bounds further: a window at 250,130 to 350,230 inside a panel
    // covering 100,50 to 300,150 keeps 250,130 to 300,150.
    for (NativeWindow* a = w; a != nullptr; a = a->parent) {
        if (!(a->style & WS_VISIBLE)) visible = false;
        RECT client;
        GetClientRect(a, &client);
        const POINT origin = ClientOriginOnScreen(*a);
        const RECT area{origin.x - topOrigin.x, origin.y - topOrigin.y, origin.x - topOrigin.x + client.right,
                        origin.y - topOrigin.y + client.bottom};
        bounds = RECT{std::max(bounds.left, area.left), std::max(bounds.top, area.top),
                      std::min(bounds.right, area.right), std::min(bounds.bottom, area.bottom)};
    }
    // A hidden or fully clipped window still gets a target, but with empty bounds.
    if (!visible || bounds.left >= bounds.right || bounds.top >= bounds.bottom) bounds = RECT{};
    const POINT origin = ClientOriginOnScreen(*w);
    outSurface = top->surface.get();
    outOrigin = POINT{origin.x - topOrigin.x, origin.y - topOrigin.y};
    outBounds = bounds;
    return true;
}

void win::detail::PaintPending(HWND filter) {
    // A window whose procedure never validates would ask forever; each gets a few turns.
    for (int turn = 0; turn < 10000; ++turn) {
        HWND next = FindWindowToPaint(filter);
        if (next == nullptr) return;
        SendMessageA(next, WM_PAINT, 0, 0);
        // A window that kept its update area and is still next in line is validated here, or the
        // loop would pick it again on each turn.
        if (Live(next) != nullptr && next->hasUpdate && FindWindowToPaint(filter) == next) ValidateRect(next, nullptr);
    }
}

bool CaptureWindowPixels(HWND window, std::vector<uint32_t>& outPixels, int& outWidth, int& outHeight) {
    NativeWindow* w = Live(window);
    if (w == nullptr || !IsWindowVisible(w)) return false;
    NativeWindow* top = w;
    while (top->parent != nullptr) top = top->parent;
    win::detail::PaintPending(top);
    // Painting ran window procedures, which may have destroyed the window.
    if (Live(w) == nullptr) return false;
    PixelSurface* surface = nullptr;
    POINT origin;
    RECT bounds;
    if (!win::detail::DrawTargetOf(w, surface, origin, bounds)) return false;
    RECT client;
    GetClientRect(w, &client);
    outWidth = client.right;
    outHeight = client.bottom;
    outPixels.assign(static_cast<size_t>(outWidth) * static_cast<size_t>(std::max(0, outHeight)), 0u);
    for (int y = 0; y < outHeight; ++y)
        for (int x = 0; x < outWidth; ++x)
            outPixels[static_cast<size_t>(y) * static_cast<size_t>(outWidth) + static_cast<size_t>(x)] =
                surface->At(origin.x + x, origin.y + y);
    return true;
}

bool SaveWindowScreenshot(HWND window, const std::string& path) {
    std::vector<uint32_t> pixels;
    int width = 0;
    int height = 0;
    if (!CaptureWindowPixels(window, pixels, width, height) || width < 1 || height < 1) return false;
    // The smart pointer unloads the bitmap on each way out.
    std::unique_ptr<FIBITMAP, decltype(&FreeImage_Unload)> bitmap(FreeImage_Allocate(width, height, 24), FreeImage_Unload);
    if (bitmap == nullptr) return false;
    for (int y = 0; y < height; ++y) {
        // FreeImage keeps rows from the bottom.
        BYTE* row = FreeImage_GetScanLine(bitmap.get(), height - 1 - y);
        for (int x = 0; x < width; ++x) {
            // A pixel of 0x00123456 gives red 0x12, green 0x34 and blue 0x56; the FI_RGBA
            // constants put them in the byte order FreeImage uses on this platform.
            const uint32_t p = pixels[static_cast<size_t>(y) * static_cast<size_t>(width) + static_cast<size_t>(x)];
            row[x * 3 + FI_RGBA_RED] = static_cast<BYTE>((p >> 16) & 0xFF);
            row[x * 3 + FI_RGBA_GREEN] = static_cast<BYTE>((p >> 8) & 0xFF);
            row[x * 3 + FI_RGBA_BLUE] = static_cast<BYTE>(p & 0xFF);
        }
    }
    return FreeImage_Save(FIF_PNG, bitmap.get(), path.c_str(), 0) != 0;
}
