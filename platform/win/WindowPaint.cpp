/*
 * Opens and closes a paint session on a window. BeginPaint takes over the window's update area,
 * makes a device context on the top-level window's surface clipped to that area, and asks the
 * window to erase; EndPaint frees the context. Both flag the top-level window as having new pixels
 * to present.
 */
#include "platform/win/Win32Windows.h"

#include "platform/win/internal/WindowRecord.h"

#include "platform/gdi/Gdi.h"

#include <algorithm>

using win::detail::Live;

// The drawing layer asks where a window's pixels are when it makes a window's device context.
static bool WindowDrawTargetOf(HWND window, WindowDrawTarget* outTarget) {
    if (outTarget == nullptr) return false;
    return win::detail::DrawTargetOf(window, outTarget->surface, outTarget->origin, outTarget->bounds);
}

namespace {
struct DrawTargetHookInstaller {
    DrawTargetHookInstaller() { SetWindowDrawTargetHook(WindowDrawTargetOf); }
};
}  // namespace

void win::detail::InstallDrawTargetHook() {
    // A static local is built once, so the first call sets the hook and later calls change
    // nothing.
    static DrawTargetHookInstaller installer;
}

static void MarkPainted(HWND window) {
    NativeWindow* top = Live(window);
    while (top != nullptr && top->parent != nullptr) top = top->parent;
    if (top != nullptr) top->presentPending = true;
}

HDC BeginPaint(HWND window, PAINTSTRUCT* paint) {
    NativeWindow* w = Live(window);
    if (w == nullptr || paint == nullptr) return nullptr;
    win::detail::InstallDrawTargetHook();
    paint->rcPaint = w->hasUpdate ? w->update : RECT{};
    paint->fErase = FALSE;
    const bool erase = w->erasePending;
    // Cleared before any message goes out, so an invalidation made while painting starts a fresh
    // update area.
    w->hasUpdate = false;
    w->erasePending = false;
    PixelSurface* surface = nullptr;
    POINT origin;
    RECT bounds;
    if (!win::detail::DrawTargetOf(w, surface, origin, bounds)) {
        paint->hdc = nullptr;
        return nullptr;
    }
    // Only the update area of the window's visible client area can change.
    RECT area{paint->rcPaint.left + origin.x, paint->rcPaint.top + origin.y, paint->rcPaint.right + origin.x,
              paint->rcPaint.bottom + origin.y};
    // An update of 0,0 to 50,20 with origin 10,30 becomes 10,30 to 60,50; bounds that end at x 40
    // cut it to 10,30 to 40,50.
    area = RECT{std::max(area.left, bounds.left), std::max(area.top, bounds.top), std::min(area.right, bounds.right),
                std::min(area.bottom, bounds.bottom)};
    if (area.left >= area.right || area.top >= area.bottom) area = RECT{};
    HDC dc = CreateSurfaceDC(surface, origin, &area);
    // Children keep their pixels: the parent paints around them.
    if (w->style & WS_CLIPCHILDREN) {
        for (HWND child : w->children)
            if (child->style & WS_VISIBLE)
                ExcludeClipRect(dc, child->rect.left, child->rect.top, child->rect.right, child->rect.bottom);
    }
    paint->hdc = dc;
    // A zero answer means the window did not erase, and fErase leaves that to the painting code.
    if (erase && SendMessageA(w, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0) == 0) paint->fErase = TRUE;
    MarkPainted(w);
    return dc;
}

BOOL EndPaint(HWND window, const PAINTSTRUCT* paint) {
    if (paint == nullptr || paint->hdc == nullptr) return FALSE;
    DeleteDC(paint->hdc);
    MarkPainted(window);
    return TRUE;
}
