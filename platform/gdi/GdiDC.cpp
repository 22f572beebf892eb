/*
 * Creates and frees drawing contexts, pens, brushes and the shared stock objects, and manages what
 * is selected into a context. Pen, brush, font, colours, modes and origins live in a DCState,
 * which SaveDC stacks and RestoreDC brings back; bitmap, surface and bounds lie outside it.
 * SelectObject swaps an object in and hands back the previous one. A selected bitmap that is not
 * stock also records its context in selectedInto, which SelectBitmap, DeleteDC and DeleteObject
 * consult to keep it in one place. Contexts borrow their surfaces and selected objects, so those
 * must outlive their use.
 */
#include "platform/gdi/Gdi.h"

#include "platform/gdi/internal/GdiObjects.h"

#include "platform/Win32Screen.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <utility>

using gdi::detail::DCState;

// ---- Stock objects ---------------------------------------------------------------------

namespace {

// One shared instance, reached through Stock. The stock flag set on its members makes DeleteObject
// leave them alone, which matters because they are not separate heap objects.
struct StockObjects {
    // Indexed directly by the platform's constants WHITE_BRUSH (0) to NULL_BRUSH (5), so the order
    // is fixed.
    NativeBrush brushes[6];
    NativePen whitePen;
    NativePen blackPen;
    NativePen nullPen;
    // Not owned here; SystemFont fills it in on first use.
    NativeFont* systemFont = nullptr;
    BitmapObject monoBitmap;  ///< a new memory context's 1 × 1 bitmap

    StockObjects() {
        // From white to black, in the order of the brush constants. The sixth brush has no colour
        // and is hollow instead.
        const COLORREF greys[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                   RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i].stock = true;
            if (i < 5)
                brushes[i].color = greys[i];
            else
                brushes[i].hollow = true;
        }
        whitePen.color = RGB(255, 255, 255);
        blackPen.color = 0;
        nullPen.style = PS_NULL;
        whitePen.stock = blackPen.stock = nullPen.stock = true;
        monoBitmap.stock = true;
        // SelectBitmap refuses a bitmap with an empty surface, so this one pixel is what lets the
        // default bitmap be selected back into a context.
        monoBitmap.surface.Allocate(1, 1);
        monoBitmap.section.dsBm.bmWidth = 1;
        monoBitmap.section.dsBm.bmHeight = 1;
        monoBitmap.section.dsBm.bmPlanes = 1;
        monoBitmap.section.dsBm.bmBitsPixel = 1;
    }
};

StockObjects& Stock() {
    // Built on the first call, so it is ready whenever it is asked for, even during static
    // initialisation.
    static StockObjects stock;
    return stock;
}

}  // namespace

// The default font of every new context: what GDI calls the system font, a sans-serif
// face at 16 pixels a cell.
static HFONT SystemFont() {
    StockObjects& stock = Stock();
    if (stock.systemFont == nullptr) {
        // The static pointer owns the font until the program ends, and the stock table only
        // borrows it. The initialiser runs once, so if creation fails, later calls answer null as
        // well.
        static std::unique_ptr<NativeFont> font(CreateFontA(16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                                            0, ""));
        if (font != nullptr) font->stock = true;
        stock.systemFont = font.get();
    }
    return stock.systemFont;
}

static HFONT GuiFont() {
    // By GDI convention a negative height measures the characters, while a positive one, as in
    // SystemFont, measures the whole cell.
    static std::unique_ptr<NativeFont> font(CreateFontA(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0,
                                                        0, "MS Shell Dlg"));
    if (font != nullptr) font->stock = true;
    return font.get();
}

HGDIOBJ GetStockObject(int which) {
    StockObjects& stock = Stock();
    // The range test also guards the array index.
    if (which >= WHITE_BRUSH && which <= NULL_BRUSH) return &stock.brushes[which];
    switch (which) {
        case WHITE_PEN: return &stock.whitePen;
        case BLACK_PEN: return &stock.blackPen;
        case NULL_PEN: return &stock.nullPen;
        case SYSTEM_FONT: return SystemFont();
        case DEFAULT_GUI_FONT: return GuiFont();
        default: return nullptr;
    }
}

// ---- Contexts --------------------------------------------------------------------------

static void ResetState(DCState& state) {
    // The defaults go in first, because this assignment would wipe out any object selected before
    // it.
    state = DCState{};
    state.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    state.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    state.font = SystemFont();
}

// Wraps a surface that the caller keeps: the context stores only the pointer, so the surface must
// live as long as the context. Without bounds, the whole surface is used.
HDC CreateSurfaceDC(PixelSurface* surface, POINT origin, const RECT* bounds) {
    if (surface == nullptr) return nullptr;
    auto context = std::make_unique<NativeDC>();
    context->surface = surface;
    context->origin = origin;
    context->bounds = bounds != nullptr ? *bounds : RECT{0, 0, surface->width, surface->height};
    ResetState(context->state);
    return context.release();
}

PixelSurface* GetDCSurface(HDC context) { return context != nullptr ? context->surface : nullptr; }

// Supplies the surface, origin and bounds for a window. While it is null, GetDC fails for any
// window but still serves the screen.
static WindowDrawTargetHook g_windowTargetHook = nullptr;

void SetWindowDrawTargetHook(WindowDrawTargetHook hook) { g_windowTargetHook = hook; }

// The screen's pixels: one surface of the headless screen's size, made when first asked
// for (text measuring asks for the screen's context all the time, and draws nothing).
// calloc hands a block this large out as fresh zero pages that cost no memory until
// something draws on them; filling a vector would commit the whole screen (16 MB at
// 2560 x 1600) for an effect that only measures text.
static PixelSurface* ScreenSurface() {
    // Memory from calloc must go back through free, not the default delete.
    struct FreePixels {
        void operator()(uint32_t* pixels) const { std::free(pixels); }
    };
    static PixelSurface screen;
    static std::unique_ptr<uint32_t, FreePixels> pixels;
    const int width = GetSystemMetrics(SM_CXSCREEN);
    const int height = GetSystemMetrics(SM_CYSCREEN);
    // The pixels are kept, with whatever was drawn on them, until the screen's size changes.
    if (pixels != nullptr && screen.width == width && screen.height == height) return &screen;
    // The view is emptied before its memory is freed, so the surface does not point at released
    // pixels, and the early returns below hand out an empty surface.
    screen.View(nullptr, 0, 0, 0);
    pixels.reset();
    if (width < 1 || height < 1) return &screen;
    pixels.reset(static_cast<uint32_t*>(std::calloc(size_t(width) * size_t(height), sizeof(uint32_t))));
    if (pixels == nullptr) return &screen;
    // The PixelSurface object itself stays at one address, so contexts made before a resize see
    // the new pixels through the same pointer.
    screen.View(pixels.get(), width, height, width);
    return &screen;
}

HDC GetDC(HWND window) {
    HDC context = nullptr;
    if (window == nullptr) {
        context = CreateSurfaceDC(ScreenSurface());
    } else {
        WindowDrawTarget target;
        // A hook that answers false means the window has nothing to draw on, and no context is
        // made.
        if (g_windowTargetHook == nullptr || !g_windowTargetHook(window, &target)) return nullptr;
        context = CreateSurfaceDC(target.surface, target.origin, &target.bounds);
    }
    // The check covers a hook that succeeds but supplies no surface, for which CreateSurfaceDC
    // answers null.
    if (context != nullptr) context->fromGetDC = true;
    return context;
}

int ReleaseDC(HWND /*window*/, HDC context) {
    if (context == nullptr) return 0;
    // Ends the context and its saved states; the surface it drew on is left alone.
    delete context;
    return 1;
}

HDC CreateCompatibleDC(HDC /*context*/) {
    auto context = std::make_unique<NativeDC>();
    context->memory = true;
    BitmapObject& mono = Stock().monoBitmap;
    // Any number of new contexts share this bitmap at once, so its selectedInto is left unset.
    context->bitmap = &mono;
    context->surface = &mono.surface;
    context->bounds = RECT{0, 0, 1, 1};
    ResetState(context->state);
    return context.release();
}

BOOL DeleteDC(HDC context) {
    if (context == nullptr) return 0;
    // Lets go of the bitmap, which survives the context and can then be selected elsewhere or
    // deleted. Without this it would keep a pointer to a freed context and DeleteObject would go
    // on refusing it.
    if (context->bitmap != nullptr && context->bitmap->selectedInto == context) context->bitmap->selectedInto = nullptr;
    delete context;
    return 1;
}

int SaveDC(HDC context) {
    if (context == nullptr) return 0;
    // Pushes a copy and leaves the current state in force. The returned level counts from 1, so 0
    // can mean failure.
    context->saved.push_back(context->state);
    return int(context->saved.size());
}

BOOL RestoreDC(HDC context, int savedDC) {
    if (context == nullptr || savedDC == 0) return 0;
    const int depth = int(context->saved.size());
    // A negative level counts back from the newest: with 3 saved, -1 is level 3 and -3 is level 1.
    // A positive level is taken as it is.
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth) return 0;
    context->state = context->saved[size_t(level - 1)];
    // Drops the restored level and those above it, so restoring level 2 of 3 leaves one. The copy
    // above must come first, as this destroys its source.
    context->saved.resize(size_t(level - 1));
    return 1;
}

// ---- Objects ---------------------------------------------------------------------------

HPEN CreatePen(int style, int width, COLORREF color) {
    auto pen = std::make_unique<NativePen>();
    pen->style = style;
    // Widths of zero or less become one pixel.
    pen->width = std::max(width, 1);
    // Keeps the three colour bytes and clears the top one.
    pen->color = color & 0xFFFFFFu;
    return pen.release();
}

HBRUSH CreateSolidBrush(COLORREF color) {
    auto brush = std::make_unique<NativeBrush>();
    brush->color = color & 0xFFFFFFu;
    return brush.release();
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color) {
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto brush = std::make_unique<NativeBrush>();
    brush->hatch = hatch;
    brush->color = color & 0xFFFFFFu;
    return brush.release();
}

// Selecting a bitmap points the memory context at the bitmap's pixels. A bitmap is in
// one context at a time, and only 32-bit bitmaps have pixels to draw into.
static HGDIOBJ SelectBitmap(HDC context, BitmapObject* bitmap) {
    // Both refusals come before anything changes, so a failed selection leaves the context as it
    // was.
    if (!context->memory || bitmap->surface.Empty()) return nullptr;
    // Selecting a bitmap again into the context that already holds it is allowed.
    if (bitmap->selectedInto != nullptr && bitmap->selectedInto != context && !bitmap->stock) return nullptr;
    BitmapObject* previous = context->bitmap;
    // Must come before the new link is set: when the same bitmap is selected again, the reverse
    // order would clear the link just made.
    if (previous != nullptr && previous->selectedInto == context) previous->selectedInto = nullptr;
    context->bitmap = bitmap;
    if (!bitmap->stock) bitmap->selectedInto = context;
    context->surface = &bitmap->surface;
    // The bounds follow the new bitmap's size; bounds left from the 1 × 1 default would no longer
    // match the surface.
    context->bounds = RECT{0, 0, bitmap->surface.width, bitmap->surface.height};
    return previous;
}

HGDIOBJ SelectObject(HDC context, HGDIOBJ handle) {
    if (context == nullptr || handle == nullptr) return nullptr;
    NativeGdiObject* object = ObjectOf(handle);
    DCState& state = context->state;
    switch (object->kind) {
        // The previous object goes back to the caller, who can select it again later. Ownership
        // does not move with a selection.
        case OBJ_PEN: return std::exchange(state.pen, static_cast<HPEN>(object));
        case OBJ_BRUSH: return std::exchange(state.brush, static_cast<HBRUSH>(object));
        case OBJ_FONT: return std::exchange(state.font, static_cast<HFONT>(object));
        case OBJ_BITMAP: return SelectBitmap(context, static_cast<BitmapObject*>(object));
        case OBJ_REGION: {
            // The result here is a number in a pointer's type, so it must not be selected or
            // deleted like a handle.
            const int kind = SelectClipRgn(context, static_cast<HRGN>(object));
            return reinterpret_cast<HGDIOBJ>(intptr_t(kind));  // the platform answers the kind here
        }
        default: return nullptr;
    }
}

HGDIOBJ GetCurrentObject(HDC context, UINT kind) {
    if (context == nullptr) return nullptr;
    switch (kind) {
        case OBJ_PEN: return context->state.pen;
        case OBJ_BRUSH: return context->state.brush;
        case OBJ_FONT: return context->state.font;
        case OBJ_BITMAP: return context->bitmap;
        default: return nullptr;
    }
}

DWORD GetObjectType(HGDIOBJ handle) { return handle != nullptr ? ObjectOf(handle)->kind : 0; }

BOOL DeleteObject(HGDIOBJ handle) {
    if (handle == nullptr) return 0;
    NativeGdiObject* object = ObjectOf(handle);
    // Answers success although nothing is freed, so callers need not tell stock objects from their
    // own.
    if (object->stock) return 1;
    // Only bitmaps record where they are selected. Pens, brushes and fonts are held as plain
    // pointers in the current and saved states, so select them out before deleting them.
    if (object->kind == OBJ_BITMAP) {
        auto* bitmap = static_cast<BitmapObject*>(object);
        // A bitmap still selected stays, as the platform refuses to delete it.
        if (bitmap->selectedInto != nullptr) return 0;
    }
    delete object;
    return 1;
}

// ---- Colours, modes and origins --------------------------------------------------------

COLORREF SetTextColor(HDC context, COLORREF color) {
    // CLR_INVALID has its top byte set, so it cannot be mistaken for a stored colour, which is
    // masked to 24 bits.
    if (context == nullptr) return CLR_INVALID;
    return std::exchange(context->state.textColor, color & 0xFFFFFFu);
}

COLORREF SetBkColor(HDC context, COLORREF color) {
    if (context == nullptr) return CLR_INVALID;
    return std::exchange(context->state.backColor, color & 0xFFFFFFu);
}

COLORREF GetTextColor(HDC context) { return context != nullptr ? context->state.textColor : CLR_INVALID; }
COLORREF GetBkColor(HDC context) { return context != nullptr ? context->state.backColor : CLR_INVALID; }

int SetBkMode(HDC context, int mode) {
    // Unknown modes are refused and leave the state alone. Valid modes start at 1, so 0 is free to
    // signal failure; SetROP2 and SetPolyFillMode work the same way.
    if (context == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    return std::exchange(context->state.backMode, mode);
}

int SetROP2(HDC context, int mode) {
    if (context == nullptr || mode < R2_BLACK || mode > R2_WHITE) return 0;
    return std::exchange(context->state.rop2, mode);
}

int SetPolyFillMode(HDC context, int mode) {
    if (context == nullptr || (mode != ALTERNATE && mode != WINDING)) return 0;
    return std::exchange(context->state.fillMode, mode);
}

UINT SetTextAlign(HDC context, UINT align) {
    // Zero is a valid alignment (left and top), so failure is reported as all ones.
    if (context == nullptr) return 0xFFFFFFFFu;
    return std::exchange(context->state.textAlign, align);
}

// The member pointer picks which point of the state to change, so the origin setters and MoveToEx
// share one body. These points are part of DCState and so are saved and restored with it.
static BOOL SetPoint(HDC context, POINT DCState::*member, int x, int y, POINT* outPrevious) {
    if (context == nullptr) return 0;
    POINT& point = context->state.*member;
    // Read out before the overwrite; the caller may pass null if the old value is of no interest.
    if (outPrevious != nullptr) *outPrevious = point;
    point = POINT{x, y};
    return 1;
}

// Unlike SetPoint, this treats a null output as failure, since there is nothing else to do.
static BOOL GetPoint(HDC context, POINT DCState::*member, POINT* out) {
    if (context == nullptr || out == nullptr) return 0;
    *out = context->state.*member;
    return 1;
}

BOOL SetBrushOrgEx(HDC context, int x, int y, POINT* outPrevious) {
    return SetPoint(context, &DCState::brushOrigin, x, y, outPrevious);
}
BOOL SetWindowOrgEx(HDC context, int x, int y, POINT* outPrevious) {
    return SetPoint(context, &DCState::windowOrigin, x, y, outPrevious);
}
BOOL GetWindowOrgEx(HDC context, POINT* outOrigin) { return GetPoint(context, &DCState::windowOrigin, outOrigin); }
BOOL SetViewportOrgEx(HDC context, int x, int y, POINT* outPrevious) {
    return SetPoint(context, &DCState::viewportOrigin, x, y, outPrevious);
}
BOOL GetViewportOrgEx(HDC context, POINT* outOrigin) {
    return GetPoint(context, &DCState::viewportOrigin, outOrigin);
}
BOOL OffsetViewportOrgEx(HDC context, int dx, int dy, POINT* outPrevious) {
    // Checked here as well as in SetPoint, because the old origin is read before that call.
    if (context == nullptr) return 0;
    const POINT old = context->state.viewportOrigin;
    // The shift adds to the present origin: (5, 5) moved by (3, -2) becomes (8, 3), and
    // outPrevious receives (5, 5).
    return SetViewportOrgEx(context, old.x + dx, old.y + dy, outPrevious);
}
// Only stores the position and draws nothing.
BOOL MoveToEx(HDC context, int x, int y, POINT* outPrevious) {
    return SetPoint(context, &DCState::position, x, y, outPrevious);
}
BOOL GetCurrentPositionEx(HDC context, POINT* outPosition) {
    return GetPoint(context, &DCState::position, outPosition);
}
