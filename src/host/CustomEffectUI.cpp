#include "host/CustomEffectUI.h"

#include "host/DravonelPlug.h"
#include "host/EffectResources.h"
#include "host/HostSuiteCache.h"
#include "host/qvParam.h"

#include "platform/UIServices.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

static constexpr uint32_t kDoubleClickMs = 750;
static constexpr int32_t kDoubleClickSlop = 5;

bool IsDoubleClick(qvCustomUIParam& param, uint32_t ticks, int32_t h, int32_t v) {
    qvCustomUIParam::LastClick& last = param.Click();
    if (last.valid && ticks - last.ticks < kDoubleClickMs && std::abs(h - last.h) < kDoubleClickSlop &&
        std::abs(v - last.v) < kDoubleClickSlop)
        return true;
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

HostError DrawCustomUIParam(const HostInData& inData, HostOutData& outData, HostEventExtra& event) {
    if (event.context == nullptr) return kHostErrNone;
    qvCustomUIParam* param = CustomParam(event.effectWin.index);
    if (param == nullptr) return kHostErrNone;
    const ResourcePicture* picture = param->GetPicture();
    if (picture == nullptr) return kHostErrNone;  // window areas show the effects window, not made here

    HostSuiteCache suites(inData.basicSuite);
    void* drawingRef = nullptr;
    if (suites.CustomUI1().getDrawingReference(event.context, &drawingRef) != kHostErrNone) return kHostErrNone;
    DrawingSuites drawing(suites);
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

    const int32_t w = picture->width, h = picture->height;
    std::vector<uint8_t> bgra(size_t(w) * size_t(h) * 4);
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* source = picture->bgr + (size_t(y) * size_t(w) + size_t(x)) * 3;
            uint8_t* target = &bgra[(size_t(y) * size_t(w) + size_t(x)) * 4];
            target[0] = source[0];
            target[1] = source[1];
            target[2] = source[2];
            target[3] = 255;
        }
    }
    void* image = nullptr;
    if (drawing.supplier->newImageFromBuffer(supplier, w, h, w * 4, kHostPixelLayoutBgra, bgra.data(), &image) !=
        kHostErrNone)
        return kHostErrNone;
    drawing.surface->drawImage(surface, image, float(event.effectWin.currentFrame.left),
                               float(event.effectWin.currentFrame.top), 1.0f);
    const HostError released = drawing.supplier->releaseObject(image);
    event.evtOutFlags = kEventOutHandled;
    return released;
}

uint32_t HandleCustomUIMouse(const HostInData&, HostOutData&, HostEventExtra& event, DravonelPlug& plug,
                             CustomUIAction& outAction) {
    outAction = CustomUIAction::Down;
    const int32_t index = event.effectWin.index;
    qvCustomUIParam* param = CustomParam(index);
    if (param == nullptr) return 0;
    if (param->GetPicture() != nullptr) {
        event.evtOutFlags = kEventOutHandled;
        if (event.eType == kEventDrag && event.doClick.lastTime) {
            outAction = CustomUIAction::Up;
            plug.UserChangedParam(index);
            return kOutFlagRefreshUI | kOutFlagForceRerender;
        }
        return 0;
    }
    // Window areas show the effects window, which reacts to the mouse itself; without a
    // window there is nothing under the mouse.
    if (param->GetWindow() == nullptr) return 0;
    if (event.eType == kEventClick) {
        if (IsDoubleClick(*param, GetUIServices().TickCount(), event.doClick.h, event.doClick.v)) {
            outAction = CustomUIAction::DoubleClick;
            plug.UserChangedParam(index);
            event.evtOutFlags = kEventOutHandled | kEventOutAlwaysUpdate;
            return kOutFlagRefreshUI | kOutFlagForceRerender;
        }
        event.evtOutFlags = kEventOutHandled | kEventOutAlwaysUpdate;
        return kOutFlagRefreshUI;
    }
    if (event.eType != kEventDrag) return 0;
    event.evtOutFlags = kEventOutHandled | kEventOutAlwaysUpdate;
    if (event.doClick.lastTime) {
        outAction = CustomUIAction::Up;
        plug.UserChangedParam(index);
        return kOutFlagRefreshUI | kOutFlagForceRerender;
    }
    outAction = CustomUIAction::Move;
    return kOutFlagRefreshUI;
}
