/*
 * Draws the effect's custom parameter areas and turns mouse events in them into actions. An area
 * shows either a fixed picture or the application's effects window; both end up as BGRA pixels
 * that DrawPixels hands to the host's drawing suites. For the mouse, a click picks the child
 * window under the pointer and remembers it, and later drags go to that same child. The effects
 * window has a host window attached just while a mouse event is handled, and presses, moves and
 * releases reach it as Windows mouse messages.
 */
#include "host/CustomEffectUI.h"

#include "host/DravonelPlug.h"
#include "host/EffectResources.h"
#include "host/HostSuiteCache.h"
#include "host/qvParam.h"
#include "host/HostLayerSpace.h"

#include "app/TolbraneApp.h"
#include "foundation/qvColor.h"
#include "toolkit/qvEvent.h"
#include "toolkit/qvWindow.h"

#include "platform/UIServices.h"
#include "platform/gdi/Gdi.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

static constexpr uint32_t kDoubleClickMs = 750;
static constexpr int32_t kDoubleClickSlop = 5;

bool IsDoubleClick(qvCustomUIParam& param, uint32_t ticks, int32_t h, int32_t v) {
    qvCustomUIParam::LastClick& last = param.Click();
    // The unsigned subtraction survives a wrap of the tick counter: 100 after 4294967200 counts as
    // 196 ms.
    if (last.valid && ticks - last.ticks < kDoubleClickMs && std::abs(h - last.h) < kDoubleClickSlop &&
        std::abs(v - last.v) < kDoubleClickSlop)
        return true;
    // A click that completes a double click is not stored, so the time still runs from the first
    // one: clicks at 0, 300 and 600 ms in one spot give false, true, true.
    last = {ticks, h, v, true};
    return false;
}

static qvCustomUIParam* CustomParam(int32_t index) { return dynamic_cast<qvCustomUIParam*>(FindParam(index)); }

// The drawing suites of one draw, released together.
struct DrawingSuites {
    explicit DrawingSuites(HostSuiteCache& cache)
        : draw(static_cast<const HostDrawSuite1*>(cache.TryAcquire(kDrawSuiteName, 1))),
          supplier(static_cast<const HostSupplierSuite1*>(cache.TryAcquire(kSupplierSuiteName, 1))),
          surface(static_cast<const HostSurfaceSuite1*>(cache.TryAcquire(kSurfaceSuiteName, 1))),
          path(cache.TryAcquire(kPathSuiteName, 1)) {}
    bool Complete() const { return draw != nullptr && supplier != nullptr && surface != nullptr && path != nullptr; }
    const HostDrawSuite1* draw;
    const HostSupplierSuite1* supplier;
    const HostSurfaceSuite1* surface;
    const void* path;
};

// Hands the BGRA pixels (rows from the top) to the host's surface at the left and top of
// the parameter's frame; a step that fails leaves the area undrawn.
static HostError DrawPixels(HostSuiteCache& suites, HostOutData& outData, HostEventExtra& event,
                            const uint8_t* bgra, int32_t w, int32_t h) {
    void* drawingRef = nullptr;
    if (suites.CustomUI1().getDrawingReference(event.context, &drawingRef) != kHostErrNone) return kHostErrNone;
    DrawingSuites drawing(suites);
    // A missing suite is reported through the message and its flag, while the return value stays
    // free of error.
    if (!drawing.Complete()) {
        outData.outFlags |= kOutFlagDisplayErrorMessage;
        std::snprintf(outData.returnMsg, sizeof outData.returnMsg, "%s", "Not able to acquire AEFX Suite.");
        return kHostErrNone;
    }
    void* supplier = nullptr;
    void* surface = nullptr;
    if (drawing.draw->getSupplier(drawingRef, &supplier) != kHostErrNone ||
        drawing.draw->getSurface(drawingRef, &surface) != kHostErrNone)
        return kHostErrNone;
    void* image = nullptr;
    // The row length of w * 4 means the pixels must be packed without padding between rows.
    if (drawing.supplier->newImageFromBuffer(supplier, w, h, w * 4, kHostPixelLayoutBgra, bgra, &image) !=
        kHostErrNone)
        return kHostErrNone;
    drawing.surface->drawImage(surface, image, float(event.effectWin.currentFrame.left),
                               float(event.effectWin.currentFrame.top), 1.0f);
    const HostError released = drawing.supplier->releaseObject(image);
    // Reached after the draw call, so an event that stopped at an earlier step is not marked
    // handled.
    event.evtOutFlags = kEventOutHandled;
    return released;
}

static HostError DrawPictureParam(const ResourcePicture& picture, HostSuiteCache& suites, HostOutData& outData,
                                  HostEventExtra& event) {
    const int32_t w = picture.width, h = picture.height;
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            // Three packed bytes per pixel become four, the last one opaque. In a picture 10 wide,
            // the pixel at x = 2, y = 1 is read from byte 36 and written to byte 48.
            const uint8_t* source = picture.bgr + (size_t(y) * size_t(w) + size_t(x)) * 3;
            uint8_t* target = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 255;
        }
    }
    return DrawPixels(suites, outData, event, bgra.data(), w, h);
}

// A window area shows the application's effects window, drawn whole into its off-screen
// bitmap on the host's background colour.
static HostError DrawWindowParam(qvWindowParam& param, const HostInData& inData, HostSuiteCache& suites,
                                 HostOutData& outData, HostEventExtra& event) {
    TolbraneApp* app = GetApp();
    qvWindow* window = app != nullptr ? app->GetEffectsWindow() : nullptr;
    // Passed on even when null, so the parameter does not hold on to a window that is gone.
    param.SetWindow(window);
    if (window == nullptr) return kHostErrNone;
    // The off-screen context is made on the first draw and reused; the screen's context is just
    // the model for it and goes back at once.
    if (window->GetDrawingContext() == nullptr) {
        window->SetUsesBackBuffer(true);
        HDC screen = GetDC(nullptr);
        window->SetDrawingContext(CreateCompatibleDC(screen), true);
        ReleaseDC(nullptr, screen);
    }
    qvColor color(6);
    HostColor16 host;
    if (GetHostBackgroundColor(inData, host) == kHostErrNone) color.SetRGB(host.red, host.green, host.blue);
    window->SetHostWindow(nullptr, 0, 0);
    window->SetBackgroundColor(color, false);
    // The whole tree is marked because the background may have changed since the last draw; the
    // pixels are fetched after the redraw.
    window->MarkWindowTreeDirty();
    window->RedrawDirty(true);
    const uint8_t* pixels = window->GetBackBufferPixels();
    qvRect bounds;
    window->GetLocalBounds(bounds);
    if (pixels == nullptr || bounds.GetWidth() <= 0 || bounds.GetHeight() <= 0) return kHostErrNone;
    return DrawPixels(suites, outData, event, pixels, bounds.GetWidth(), bounds.GetHeight());
}

HostError DrawCustomUIParam(const HostInData& inData, HostOutData& outData, HostEventExtra& event) {
    if (event.context == nullptr) return kHostErrNone;
    qvCustomUIParam* param = CustomParam(event.effectWin.index);
    if (param == nullptr) return kHostErrNone;
    HostSuiteCache suites(inData.basicSuite);
    if (const ResourcePicture* picture = param->GetPicture()) return DrawPictureParam(*picture, suites, outData, event);
    if (auto* area = dynamic_cast<qvWindowParam*>(param)) return DrawWindowParam(*area, inData, suites, outData, event);
    return kHostErrNone;
}

// The window under the mouse at the last click of a window area; the drags that follow
// go to it while it is still part of the effects window. A refresh between them may
// destroy it, which clears the reference.
static qvWindowRef windowUnderMouse;

// Compares pointers only: a remembered window that has been deleted is never touched.
static bool ContainsWindow(const qvWindow* root, const qvWindow* target) {
    if (root == target) return true;
    for (const qvWindow* child : root->Children())
        if (ContainsWindow(child, target)) return true;
    return false;
}

uint32_t HandleCustomUIMouse(const HostInData& inData, HostOutData&, HostEventExtra& event, DravonelPlug& plug,
                             CustomUIAction& outAction) {
    outAction = CustomUIAction::Down;
    const int32_t index = event.effectWin.index;
    qvCustomUIParam* param = CustomParam(index);
    if (param == nullptr) return 0;
    // A picture acts on release, which the host reports as the last drag; the press and the moves
    // before it are just marked handled.
    if (param->GetPicture() != nullptr) {
        event.evtOutFlags = kEventOutHandled;
        if (event.eType == kEventDrag && event.doClick.lastTime) {
            outAction = CustomUIAction::Up;
            plug.UserChangedParam(index);
            return kOutFlagRefreshUI | kOutFlagForceRerender;
        }
        return 0;
    }
    auto* area = dynamic_cast<qvWindowParam*>(param);
    TolbraneApp* app = GetApp();
    qvWindow* window = area != nullptr && app != nullptr ? app->GetEffectsWindow() : nullptr;
    if (area != nullptr) area->SetWindow(window);
    if (window == nullptr) return 0;
    if (event.eType != kEventClick && event.eType != kEventDrag) return 0;
    HostSuiteCache suites(inData.basicSuite);
    void* mainWindow = nullptr;
    suites.Utility3().getMainWindow(&mainWindow);
    window->SetScreenOffset(0, 0);
    // Attached for this event and detached again before the return at the end; an early return
    // added in between would leave it attached.
    window->SetHostWindow(static_cast<HWND>(mainWindow), event.effectWin.currentFrame.left,
                          event.effectWin.currentFrame.top);
    const int32_t h = event.doClick.h, v = event.doClick.v;
    qvWindow* target = nullptr;
    if (event.eType == kEventClick) {
        // A click that hits no window clears the remembered one, so the drags after it reach
        // nothing.
        target = window->ChildAtPoint(h, v);
        windowUnderMouse.Reset(target);
    } else if (windowUnderMouse && ContainsWindow(window, windowUnderMouse.Get())) {
        target = windowUnderMouse.Get();
    }
    uint32_t result = 0;
    if (target != nullptr) {
        // x goes in the low word and y in the high word. The 16-bit casts keep a negative x out of
        // y's half: h = -1, v = 2 gives 0x0002FFFF.
        const LPARAM point = LPARAM((uint32_t(uint16_t(v)) << 16) | uint16_t(h));
        int32_t answer = 0;
        // The event type is tested first because IsDoubleClick records the click it is given. The
        // message goes out before UserChangedParam, so the plug sees what the window did with it.
        if (event.eType == kEventClick && IsDoubleClick(*param, GetUIServices().TickCount(), h, v)) {
            DispatchWindowEvent(target, WM_LBUTTONDBLCLK, 1, point, answer);
            outAction = CustomUIAction::DoubleClick;
            plug.UserChangedParam(index);
            result = kOutFlagRefreshUI | kOutFlagForceRerender;
        } else if (event.eType == kEventClick) {
            // A plain press changes no parameter yet; the re-render waits for the release.
            DispatchWindowEvent(target, WM_LBUTTONDOWN, 1, point, answer);
            result = kOutFlagRefreshUI;
        } else if (event.doClick.lastTime) {
            DispatchWindowEvent(target, WM_LBUTTONUP, 1, point, answer);
            outAction = CustomUIAction::Up;
            plug.UserChangedParam(index);
            result = kOutFlagRefreshUI | kOutFlagForceRerender;
        } else {
            // A move refreshes the display without UserChangedParam, which the release runs.
            DispatchWindowEvent(target, WM_MOUSEMOVE, 1, point, answer);
            outAction = CustomUIAction::Move;
            result = kOutFlagRefreshUI;
        }
        event.evtOutFlags = kEventOutHandled | kEventOutAlwaysUpdate;
    }
    window->SetHostWindow(nullptr, 0, 0);
    return result;
}
