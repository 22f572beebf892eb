// Host layers into the scene: the sixteen "Layer Map" parameters hand their layers' pixels
// to the media cache under "|ExtMap" and the layer-map number.
#include "host/DravonelPlug.h"

#include "host/HostLayerSpace.h"
#include "host/HostSuiteCache.h"
#include "host/LinkedLayers.h"

#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "foundation/SceneTime.h"

#include <memory>

namespace {

/// A float copy of the host world named `name`, or null when the world has no pixels or
/// the copy cannot be made.
std::unique_ptr<ImageBuffer> CopyLayer(const HostWorld& world, uint32_t format, const LinkedLayerEntry& entry) {
    if (world.data == nullptr || world.width <= 0 || world.height <= 0) return nullptr;
    auto image = std::make_unique<ImageBuffer>(world.width, world.height, kPixelFloat);
    PixelStore* store = image->GetPixelStore();
    if (store == nullptr) return nullptr;
    // The copy reports whether it met partial alpha, and that answer is kept with the image.
    // Entries from BuildLayerMapEntries carry shifts of 0.
    const bool partial = CopyHostWorldToPixels(world, format, *store, true, entry.shiftX, entry.shiftY);
    image->SetHasAlphaChannel(true);
    image->SetHasPartialAlpha(partial);
    image->SetFileName(entry.name.CStr());
    return image;
}

}  // namespace

// Walks the layer-map entries and puts a float copy of each layer that has pixels into the media
// cache. A missing application or scene manager counts as nothing to do, not as an error. An error
// return part way through leaves the images of earlier entries in the cache.
HostError DravonelPlug::LoadLayerMaps() {
    const HostCallFrame& call = Call();
    const HostInData* in = call.inData;
    TolbraneApp* current = GetApp();
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (in == nullptr || manager == nullptr) return kHostErrNone;
    MediaCache& cache = manager->GetMediaCache();
    const GrowArray<LinkedLayerEntry> entries = BuildLayerMapEntries();
    HostError result = kHostErrNone;
    for (const LinkedLayerEntry& entry : entries) {
        int32_t width = 0, height = 0;
        // The size itself is not used; the call filters out parameters whose layer has no pixels.
        // It also proves that `interact` and its checkoutParam exist, which the else branch below
        // relies on without testing again.
        if (!GetLayerParamSize(entry.paramIndex, width, height)) continue;
        if (WantsInputLayer()) {
            auto* extra = static_cast<HostSmartRenderExtra*>(call.extra);
            if (extra == nullptr || extra->callbacks == nullptr) return kHostErrBadCallbackParam;
            HostWorld* world = nullptr;
            // The parameter index doubles as the check-out id, which is the id
            // qvImageParam::SmartPreRenderHook uses when it checks a layer out. Changing one side
            // means changing the other.
            result = extra->callbacks->checkoutLayerPixels(in->effectRef, entry.paramIndex, &world);
            if (result != kHostErrNone) return result;
            if (world == nullptr) continue;
            uint32_t format = kHostPixelFormatArgb32;
            // A missing suite ends the load. Other errors are passed over and the copy goes on
            // with the value then in `format`, which starts as ARGB32.
            if (const HostError error = AskWorldPixelFormat(*in, call.outData, world, format); error == kHostErrMissingSuite)
                return error;
            if (auto image = CopyLayer(*world, format, entry); image != nullptr)
                cache.AddLayerImage(image.release(), manager->GetScene(), CurrentSceneTime(), true);
        } else {
            const HostInteractCallbacks* interact = in->interact;
            HostParamDef param;
            if (interact->checkoutParam(in->effectRef, entry.paramIndex, in->currentTime, in->timeStep, in->timeScale,
                                        &param) != kHostErrNone)
                continue;
            // The copy has to be made before the check-in below, because it reads the pixels of
            // the checked-out parameter.
            if (auto image = CopyLayer(param.layer, kHostPixelFormatArgb32, entry); image != nullptr)
                cache.AddLayerImage(image.release(), manager->GetScene(), CurrentSceneTime(), true);
            if (interact->checkinParam != nullptr) interact->checkinParam(in->effectRef, &param);
        }
    }
    return result;
}

// Replaces the manager's linked layer numbers with those of the layers that have pixels now. With
// layers in maps 2 and 5 the manager is cleared and then given 2 and 5; with no usable host
// callbacks it is cleared and given none.
void DravonelPlug::UpdateLinkedLayerMaps() {
    const HostInData* in = Call().inData;
    TolbraneApp* current = GetApp();
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (in == nullptr || manager == nullptr) return;
    IntArray numbers;
    GetLinkedLayerNumbers(*in, BuildLayerMapEntries(), numbers);
    manager->ClearLinkedLayerMaps();
    for (int32_t number : numbers) manager->AddLinkedLayerMap(number);
}
