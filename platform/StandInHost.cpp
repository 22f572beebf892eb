/*
 * Plays the host side of an effect plug-in: it loads a module or takes an entry function, sends it
 * commands and answers the callbacks the effect makes while serving them. A StandInHost passes
 * itself as the effect reference, and callbacks that get no such reference use activeHost, which
 * Send sets for the length of a command. ParamsSetup collects the parameters and has to run before
 * frames that use them; global and sequence handles are carried from one command to the next.
 * RenderFrame builds the input and output worlds, and OutputPixel reads the result back.
 */
#include "platform/StandInHost.h"

#include "foundation/TextEncoding.h"

#include <dlfcn.h>

#include <algorithm>
#include <cmath>
#include <cstring>

// The host whose command is under way; the callbacks without an effect reference reach
// it through this.
static StandInHost* activeHost = nullptr;

// The module path handed to the effect when it asks for platform data.
static std::string modulePath;

// Layers are handed out as opaque handles; the effect's own layer is a further record.
struct HostCompRecord;
static HostLayer ToHandle(StandInHost::Layer* layer) { return reinterpret_cast<HostLayer>(layer); }
// A handle is the address of a Layer that compLayers holds by unique_ptr, so it stays valid when
// AddLayer makes the vector grow.
static StandInHost::Layer* FromHandle(HostLayer layer) { return reinterpret_cast<StandInHost::Layer*>(layer); }

struct StandInHost::Callbacks {
    // Dereferences activeHost unchecked, so InPoint, Duration and LayerCurrentTime may be called
    // just while Send or an ActiveScope has set it.
    static StandInHost& Host() { return *activeHost; }

    // Interaction.
    static HostError Progress(void*, int32_t done, int32_t total) {
        // The listener runs before abortAnswer is read, so a listener that changes the answer
        // stops the effect in this same call.
        if (activeHost != nullptr && activeHost->progressListener) activeHost->progressListener(done, total);
        return activeHost != nullptr ? activeHost->abortAnswer : kHostErrNone;
    }
    static HostError Abort(void*) { return activeHost != nullptr ? activeHost->abortAnswer : kHostErrNone; }

    static HostError CheckoutParam(void* effectRef, int32_t index, int32_t time, int32_t, uint32_t,
                                   HostParamDef* outParam) {
        auto* host = static_cast<StandInHost*>(effectRef);
        // A refused check-out returns before the counter moves, so the effect must not check in
        // what it failed to check out.
        if (host == nullptr || outParam == nullptr || host->refuseCheckouts) return kHostErrBadCallbackParam;
        if (index < 0 || index >= host->ParamCount()) return kHostErrBadCallbackParam;
        *outParam = host->CheckoutValue(index, time);
        // Goes up here and down in CheckinParam; a value other than 0 after a command means the
        // effect's check-outs and check-ins did not balance.
        ++host->openCheckouts;
        return kHostErrNone;
    }
    static HostError CheckinParam(void* effectRef, HostParamDef*) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr) return kHostErrBadCallbackParam;
        --host->openCheckouts;
        return kHostErrNone;
    }
    static HostError AddParam(void* effectRef, int32_t, const HostParamDef* definition) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || definition == nullptr) return kHostErrBadCallbackParam;
        HostParamDef copy = *definition;
        // Ends the name inside its array even if the effect filled it to the last byte; that last
        // character is then lost.
        copy.name[sizeof copy.name - 1] = '\0';
        if (copy.paramType == kParamPopup) {
            // The choices are copied, since the effect's text need not outlive this call. Each
            // string sits behind its own unique_ptr because a short string keeps its characters
            // inside the object, and a growing vector would otherwise move them away from the
            // pointer stored in the definition.
            host->choiceNames.push_back(std::make_unique<std::string>(definition->popup.names ? definition->popup.names : ""));
            copy.popup.names = host->choiceNames.back()->c_str();
        }
        // The effect's label pointer is not kept either, so the stored definition does not point
        // into the effect's memory.
        if (copy.paramType == kParamCheckbox) copy.checkbox.label = "";
        // Collected in definitions, not in values; ParamsSetup copies the list over once the
        // command has returned.
        host->definitions.push_back(copy);
        return kHostErrNone;
    }
    static HostError RegisterUI(void* effectRef, const HostCustomUIInfo*) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr) return kHostErrBadCallbackParam;
        ++host->uiRegistrations;
        return kHostErrNone;
    }

    // Answers from the static modulePath, which all StandInHost objects share, so the module
    // loaded or named last decides the path. The buffer must have room for 260 units of the
    // requested kind.
    static HostError PlatformData(void*, HostPlatformData kind, void* buffer) {
        if (buffer == nullptr) return kHostErrBadCallbackParam;
        constexpr size_t kChars = 260;
        if (kind == HostPlatformData::PluginFilePath) {
            auto* out = static_cast<char*>(buffer);
            // strncpy writes no terminating zero when the path has 259 bytes or more, so the last
            // byte is set by hand. It also fills the rest of a shorter path with zeros.
            std::strncpy(out, modulePath.c_str(), kChars - 1);
            out[kChars - 1] = '\0';
            return kHostErrNone;
        }
        if (kind == HostPlatformData::PluginFilePathWide) {
            // The path is UTF-8: whole characters, 259 code units at most.
            auto* out = static_cast<char16_t*>(buffer);
            const auto* source = reinterpret_cast<const std::uint8_t*>(modulePath.data());
            char16_t* target = out;
            // The end limit leaves one unit free for the terminating zero, which is written where
            // the conversion stopped.
            Utf8ToUtf16(source, source + modulePath.size(), target, out + (kChars - 1), UtfMode::Lenient);
            *target = 0;
            return kHostErrNone;
        }
        return kHostErrBadCallbackParam;
    }

    // Suites.
    static HostError GetMainWindow(void** outWindow) {
        // There is no window to offer; the call still succeeds, so the effect has to cope with a
        // null window.
        if (outWindow != nullptr) *outWindow = nullptr;
        return kHostErrNone;
    }
    static HostError RegisterWithHost(void*, const char*, int32_t* outPluginId) {
        if (outPluginId != nullptr) *outPluginId = 7;
        return kHostErrNone;
    }
    static HostError IsRenderEngine(uint8_t* out) {
        if (out != nullptr) *out = activeHost != nullptr && activeHost->renderEngine ? 1 : 0;
        return kHostErrNone;
    }
    static HostError BackgroundColor(HostColor16* out) {
        if (out != nullptr) *out = {0x4000, 0x4000, 0x4000, 0xFFFF};
        return kHostErrNone;
    }
    static HostError EffectLayer(void* effectRef, HostLayer* outLayer) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || outLayer == nullptr) return kHostErrBadCallbackParam;
        *outLayer = nullptr;  // the effect's own layer is answered through its in-point and duration
        return kHostErrNone;
    }
    // Layer time and composition time are the same here, so the time goes back unchanged with its
    // scale.
    static HostError EffectToCompTime(void*, int32_t time, uint32_t scale, HostTime* out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = {time, scale};
        return kHostErrNone;
    }
    static HostError EffectCamera(void* effectRef, const HostTime*, HostLayer* outCamera) {
        auto* host = static_cast<StandInHost*>(effectRef);
        // A negative activeCamera means no camera and gives a null handle with success. Otherwise
        // it must be an index that AddLayer returned, since it is used on compLayers directly.
        if (host == nullptr || outCamera == nullptr) return kHostErrBadCallbackParam;
        *outCamera = host->activeCamera >= 0 ? ToHandle(host->compLayers[size_t(host->activeCamera)].get()) : nullptr;
        return kHostErrNone;
    }
    static HostError EffectCameraMatrix(void* effectRef, const HostTime*, double outMatrix[4][4],
                                        double* outDistance, int16_t*, int16_t*) {
        auto* host = static_cast<StandInHost*>(effectRef);
        // Unlike EffectCamera, which reports a missing camera as null with success, this fails,
        // because there is no matrix to give.
        if (host == nullptr || host->activeCamera < 0) return kHostErrBadCallbackParam;
        const Layer& camera = *host->compLayers[size_t(host->activeCamera)];
        std::memcpy(outMatrix, camera.matrix, sizeof camera.matrix);
        auto zoom = camera.streams.find(kStreamZoom);
        // The distance is the camera's zoom stream; a camera without that stream reports 0. The
        // two size outputs are left untouched.
        if (outDistance != nullptr) *outDistance = zoom != camera.streams.end() ? zoom->second.one : 0.0;
        return kHostErrNone;
    }
    // The effect's own layer (null handle) starts at 0 and lasts the layer's frames.
    static HostError InPoint(HostLayer, HostTime* out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = {0, Host().inData.timeScale};
        return kHostErrNone;
    }
    // Multiplies in 64 bits. With the constructor's timing, 30 frames of step 1 at scale 30 give
    // 30/30, one second.
    static HostError Duration(HostLayer, HostTime* out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = {int64_t(Host().frameCount) * Host().inData.timeStep, Host().inData.timeScale};
        return kHostErrNone;
    }
    static HostError LayerToWorld(HostLayer layer, const HostTime*, double outMatrix[4][4]) {
        if (layer == nullptr || outMatrix == nullptr) return kHostErrBadCallbackParam;
        std::memcpy(outMatrix, FromHandle(layer)->matrix, sizeof FromHandle(layer)->matrix);
        return kHostErrNone;
    }
    static HostError LayerFlags(HostLayer layer, uint32_t* out) {
        if (layer == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = FromHandle(layer)->flags;
        return kHostErrNone;
    }
    static HostError LayerObjectType(HostLayer layer, int32_t* out) {
        if (layer == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = FromHandle(layer)->objectType;
        return kHostErrNone;
    }
    // The composition handle is the host object itself, which CompNumLayers and CompLayerByIndex
    // cast back. With no active host it is null, and both of those refuse it.
    static HostError ParentComp(HostLayer, HostComp* out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = reinterpret_cast<HostComp>(activeHost);
        return kHostErrNone;
    }
    static HostError CompNumLayers(HostComp comp, int32_t* out) {
        if (comp == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = int32_t(reinterpret_cast<StandInHost*>(comp)->compLayers.size());
        return kHostErrNone;
    }
    static HostError CompLayerByIndex(HostComp comp, int32_t index, HostLayer* out) {
        auto* host = reinterpret_cast<StandInHost*>(comp);
        if (host == nullptr || out == nullptr || index < 0 || index >= int32_t(host->compLayers.size()))
            return kHostErrBadCallbackParam;
        *out = ToHandle(host->compLayers[size_t(index)].get());
        return kHostErrNone;
    }
    static HostError LayerCurrentTime(HostLayer, HostTime* out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = {Host().inData.currentTime, Host().inData.timeScale};
        return kHostErrNone;
    }
    static HostError StreamValue(int32_t, HostLayer layer, int32_t stream, const HostTime*, uint8_t,
                                 HostStreamValue* out) {
        if (layer == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        // A stream that was not set on the layer is an error, not a zero, so the effect can tell
        // the two apart.
        auto found = FromHandle(layer)->streams.find(stream);
        if (found == FromHandle(layer)->streams.end()) return kHostErrBadCallbackParam;
        *out = found->second;
        return kHostErrNone;
    }
    static HostError LightType(HostLayer layer, int32_t* out) {
        if (layer == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = FromHandle(layer)->lightType;
        return kHostErrNone;
    }
    // Reports the format MakeWorld stored in the world, so a world built elsewhere must carry its
    // own value in that field.
    static HostError PixelFormat(const HostWorld* world, uint32_t* out) {
        if (world == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = world->hostPixelFormat;
        return kHostErrNone;
    }
    static HostError UpdateParamUI(void* effectRef, int32_t index, const HostParamDef* definition) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || definition == nullptr || index < 0 || index >= host->ParamCount())
            return kHostErrBadCallbackParam;
        // Takes over just the two flag fields; the value in the effect's definition is ignored, so
        // this call cannot change a parameter's value.
        host->values[size_t(index)].uiFlags = definition->uiFlags;
        host->values[size_t(index)].flags = definition->flags;
        return kHostErrNone;
    }
    // The context, the drawing reference and the surface are one and the same pointer, handed on
    // by this method and the two below. DrawImage finally casts it to StandInCanvasImage, so an
    // event's context must point to such an object.
    static HostError DrawingReference(void* context, void** out) {
        if (context == nullptr || out == nullptr) return kHostErrBadCallbackParam;
        *out = context;
        return kHostErrNone;
    }
    static HostError Supplier(void* drawingRef, void** out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = drawingRef;
        return kHostErrNone;
    }
    static HostError Surface(void* drawingRef, void** out) {
        if (out == nullptr) return kHostErrBadCallbackParam;
        *out = drawingRef;
        return kHostErrNone;
    }
    static HostError NewImage(void*, int32_t width, int32_t height, int32_t rowBytes, int32_t layout,
                              const void* pixels, void** outImage) {
        // Rows may be wider than the pixels but not narrower, and just the BGRA layout is taken.
        if (outImage == nullptr || pixels == nullptr || width <= 0 || height <= 0 || rowBytes < width * 4 ||
            layout != kHostPixelLayoutBgra)
            return kHostErrBadCallbackParam;
        // The image belongs to the effect until it hands it to ReleaseObject; the host keeps no
        // list of images.
        auto* image = new StandInCanvasImage{width, height, {}};
        image->bgra.resize(size_t(width) * size_t(height) * 4);
        // Rows are packed on the way in: with width 3 and rowBytes 16, 12 bytes of a row are
        // copied and 4 bytes of padding are dropped.
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(&image->bgra[size_t(y) * size_t(width) * 4], static_cast<const uint8_t*>(pixels) + y * rowBytes,
                        size_t(width) * 4);
        *outImage = image;
        return kHostErrNone;
    }
    // Deletes the object as a StandInCanvasImage, so it must come from NewImage and be released
    // once. Null does nothing.
    static HostError ReleaseObject(void* object) {
        delete static_cast<StandInCanvasImage*>(object);
        return kHostErrNone;
    }
    // The surface is a canvas image of the event's context; the drawn image goes at
    // (left, top), clipped.
    static HostError DrawImage(void* surface, void* image, float left, float top, float) {
        auto* canvas = static_cast<StandInCanvasImage*>(surface);
        auto* source = static_cast<StandInCanvasImage*>(image);
        if (canvas == nullptr || source == nullptr) return kHostErrBadCallbackParam;
        for (int32_t y = 0; y < source->height; ++y) {
            const int32_t cy = int32_t(top) + y;
            if (cy < 0 || cy >= canvas->height) continue;
            for (int32_t x = 0; x < source->width; ++x) {
                const int32_t cx = int32_t(left) + x;
                // With left at -2, source columns 0 and 1 are skipped and column 2 lands on canvas
                // column 0. Without the test the copy would write outside the canvas bytes.
                if (cx < 0 || cx >= canvas->width) continue;
                std::memcpy(&canvas->bgra[(size_t(cy) * size_t(canvas->width) + size_t(cx)) * 4],
                            &source->bgra[(size_t(y) * size_t(source->width) + size_t(x)) * 4], 4);
            }
        }
        return kHostErrNone;
    }
    // Paths are refused with a null result, so an effect has to do without them.
    static HostError NewPath(void*, void** out) {
        if (out != nullptr) *out = nullptr;
        return kHostErrBadCallbackParam;
    }

    // Defined further down, after the suite tables whose addresses it hands out.
    static HostError AcquireSuite(const char* name, int32_t version, const void** outSuite);
    // Lowers the shared count without looking at the name or version, so openSuites shows that
    // some suite was not released but not which one.
    static HostError ReleaseSuite(const char*, int32_t) {
        if (activeHost != nullptr) --activeHost->openSuites;
        return kHostErrNone;
    }

    // Smart rendering.
    static HostError CheckoutLayer(void* effectRef, int32_t index, int32_t checkoutId, const HostRenderRequest*,
                                   int32_t, int32_t, uint32_t, HostCheckoutResult* outResult) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || index < 0 || index >= host->ParamCount()) return kHostErrBadCallbackParam;
        // Remembers which parameter the id stands for; CheckoutLayerPixels looks it up later.
        // Using an id again replaces the earlier entry.
        host->layerCheckouts[checkoutId] = index;
        if (outResult != nullptr) {
            *outResult = {};
            // Just the input layer gets rectangles; other parameters report empty ones. At 320 by
            // 180 with a downsample of 1/2, resultRect is 160 by 90 while maxResultRect and the
            // reference size stay 320 by 180.
            if (index == 0) {
                outResult->resultRect = {0, 0, host->OutputWidth(), host->OutputHeight()};
                outResult->maxResultRect = {0, 0, host->inData.width, host->inData.height};
                outResult->refWidth = host->inData.width;
                outResult->refHeight = host->inData.height;
            }
        }
        return kHostErrNone;
    }
    static HostError CheckoutLayerPixels(void* effectRef, int32_t checkoutId, HostWorld** outWorld) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || outWorld == nullptr) return kHostErrBadCallbackParam;
        *outWorld = nullptr;
        auto found = host->layerCheckouts.find(checkoutId);
        // Pixels can be had just for an id that CheckoutLayer recorded since the start of the
        // frame.
        if (found == host->layerCheckouts.end()) return kHostErrBadCallbackParam;
        if (found->second != 0) {
            // A layer parameter: the layer set for it, if any.
            auto layer = host->paramLayers.find(found->second);
            if (layer != host->paramLayers.end()) *outWorld = &layer->second->world;
            // A layer parameter with no layer set succeeds with a null world, so the effect must
            // test the pointer and not just the error code.
            return kHostErrNone;
        }
        // The pixels live in checkoutWorlds until the next RenderFrame clears it. Asking again
        // with the same id frees the earlier buffer, and its world pointer with it.
        auto& buffer = host->checkoutWorlds[checkoutId];
        buffer = std::make_unique<WorldBuffer>();
        host->FillInputWorld(*buffer, host->outputFormat, host->OutputWidth(), host->OutputHeight());
        *outWorld = &buffer->world;
        return kHostErrNone;
    }
    // Nothing to give back at this point, because the buffers are kept until the next frame
    // starts.
    static HostError CheckinLayerPixels(void*, int32_t) { return kHostErrNone; }
    static HostError CheckoutOutput(void* effectRef, HostWorld** outWorld) {
        auto* host = static_cast<StandInHost*>(effectRef);
        if (host == nullptr || outWorld == nullptr) return kHostErrBadCallbackParam;
        *outWorld = &host->outputWorld;
        return kHostErrNone;
    }
};

// This table and the suites below are filled by position, so the order of the functions must
// follow the order of the fields in the suite structs.
static const HostInteractCallbacks kInteract = {StandInHost::Callbacks::CheckoutParam,
                                                StandInHost::Callbacks::CheckinParam,
                                                StandInHost::Callbacks::AddParam, StandInHost::Callbacks::RegisterUI};
static const HostUtilitySuite3 kUtility3 = {StandInHost::Callbacks::GetMainWindow};
static const HostUtilitySuite10 kUtility10 = {StandInHost::Callbacks::RegisterWithHost};
static const HostAppSuite6 kApp6 = {StandInHost::Callbacks::IsRenderEngine, StandInHost::Callbacks::BackgroundColor};
static const HostInterfaceSuite1 kInterface1 = {
    StandInHost::Callbacks::EffectLayer, StandInHost::Callbacks::EffectToCompTime,
    StandInHost::Callbacks::EffectCamera, StandInHost::Callbacks::EffectCameraMatrix};
static const HostLayerSuite11 kLayer11 = {
    StandInHost::Callbacks::InPoint,         StandInHost::Callbacks::Duration,
    StandInHost::Callbacks::LayerToWorld,    StandInHost::Callbacks::LayerFlags,
    StandInHost::Callbacks::LayerObjectType, StandInHost::Callbacks::ParentComp,
    StandInHost::Callbacks::CompNumLayers,   StandInHost::Callbacks::CompLayerByIndex,
    StandInHost::Callbacks::LayerCurrentTime};
static const HostStreamSuite7 kStream7 = {StandInHost::Callbacks::StreamValue};
static const HostLightSuite1 kLight1 = {StandInHost::Callbacks::LightType};
static const HostWorldSuite2 kWorld2 = {StandInHost::Callbacks::PixelFormat};
static const HostParamUtilsSuite2 kParamUtils2 = {StandInHost::Callbacks::UpdateParamUI};
static const HostCustomUISuite1 kCustomUI1 = {StandInHost::Callbacks::DrawingReference};
static const HostDrawSuite1 kDraw1 = {StandInHost::Callbacks::Supplier, StandInHost::Callbacks::Surface};
static const HostSupplierSuite1 kSupplier1 = {StandInHost::Callbacks::NewImage, StandInHost::Callbacks::ReleaseObject};
static const HostSurfaceSuite1 kSurface1 = {StandInHost::Callbacks::DrawImage};
static const HostPathSuite1 kPath1 = {StandInHost::Callbacks::NewPath};

HostError StandInHost::Callbacks::AcquireSuite(const char* name, int32_t version, const void** outSuite) {
    if (name == nullptr || outSuite == nullptr) return kHostErrBadCallbackParam;
    *outSuite = nullptr;
    struct Known {
        const char* name;
        int32_t version;
        const void* suite;
    };
    // The version must match exactly: the utility suite is offered as 3 and as 10, and asking for
    // 7 fails. A new suite needs its table above and an entry here.
    static const Known known[] = {
        {"AEGP Utility Suite", 3, &kUtility3},       {"AEGP Utility Suite", 10, &kUtility10},
        {"PF AE App Suite", 6, &kApp6},              {"AEGP PF Interface Suite", 1, &kInterface1},
        {"AEGP Layer Suite", 11, &kLayer11},         {"AEGP Stream Suite", 7, &kStream7},
        {"AEGP Light Suite", 1, &kLight1},           {"PF World Suite", 2, &kWorld2},
        {"PF Param Utils Suite", 2, &kParamUtils2},  {"PF Effect Custom UI Suite", 1, &kCustomUI1},
        {"DRAWBOT Draw Suite", 1, &kDraw1},          {"DRAWBOT Supplier Suite", 1, &kSupplier1},
        {"DRAWBOT Surface Suite", 1, &kSurface1},    {"DRAWBOT Path Suite", 1, &kPath1},
    };
    // Suites taken away with RemoveSuite are refused before the table is searched, which lets a
    // host without them be played.
    if (activeHost != nullptr)
        for (const auto& removed : activeHost->removedSuites)
            if (removed.first == name && removed.second == version) return kHostErrBadCallbackParam;
    for (const Known& k : known) {
        if (k.version != version || std::strcmp(k.name, name) != 0) continue;
        *outSuite = k.suite;
        // Counted just on success, so a failed acquire must not be followed by a release.
        if (activeHost != nullptr) ++activeHost->openSuites;
        return kHostErrNone;
    }
    return kHostErrBadCallbackParam;
}

static const HostBasicSuite kBasic = {StandInHost::Callbacks::AcquireSuite, StandInHost::Callbacks::ReleaseSuite};

static const HostUtilityCallbacks* UtilityCallbacks() {
    static const HostUtilityCallbacks callbacks = [] {
        // Starts from the C-heap handle callbacks and replaces the platform-data one, which there
        // refuses every request, with the one that knows the module path.
        HostUtilityCallbacks c = *HeapHostMemory::Callbacks();
        c.getPlatformData = StandInHost::Callbacks::PlatformData;
        return c;
    }();
    return &callbacks;
}

StandInHost::StandInHost() {
    inData.progress = Callbacks::Progress;
    inData.abort = Callbacks::Abort;
    inData.utils = UtilityCallbacks();
    // The effect hands this pointer back in its callbacks, which cast it to StandInHost; the
    // object must therefore stay at its address while the effect may call.
    inData.effectRef = this;
    // Version 13.28 lies past 13.2, so GetPluginFilePath asks this host for the UTF-16 path.
    // SetHostVersion with an older number brings out the 8-bit request.
    inData.versionMajor = 13;
    inData.versionMinor = 28;
    inData.basicSuite = &kBasic;
    inData.interact = &kInteract;
    inData.applId = 0x46584745;  // 'FXGE'
    SetTiming(1, 30, 30);
    SetLayerSize(320, 180);
    // Parameter 0: the input layer, which the host adds itself.
    HostParamDef input;
    input.paramType = kParamLayer;
    // Has to stay the first entry: index 0 means the input layer throughout, and ParamsSetup keeps
    // this one entry when it drops the rest.
    definitions.push_back(input);
}

StandInHost::~StandInHost() {
    if (module != nullptr) dlclose(module);
}

bool StandInHost::LoadModule(const std::string& path, std::string& outError) {
    // RTLD_NODELETE keeps the module mapped after dlclose, so its code and statics remain in
    // place, and loading it again does not start it afresh. RTLD_NOW makes an unresolved symbol
    // fail here instead of in the middle of a command.
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (handle == nullptr) {
        const char* message = dlerror();
        outError = "cannot load the effect module " + path + ": " + (message != nullptr ? message : "unknown error");
        return false;
    }
    void* entry = dlsym(handle, "main");
    if (entry == nullptr) {
        dlclose(handle);
        outError = "the module " + path + " has no entry point \"main\"";
        return false;
    }
    // The former module is closed after the new one has proved to have an entry point, so a failed
    // load leaves the host working with what it had.
    if (module != nullptr) dlclose(module);
    module = handle;
    effectEntry = reinterpret_cast<HostEffectEntry>(entry);
    modulePath = path;
    return true;
}

void StandInHost::UseEntry(HostEffectEntry entry, const std::string& moduleFile) {
    effectEntry = entry;
    // An empty name keeps the path set before, which may come from another host object.
    if (!moduleFile.empty()) modulePath = moduleFile;
}

void StandInHost::SetHostVersion(uint16_t major, uint16_t minor) {
    inData.versionMajor = major;
    inData.versionMinor = minor;
}

void StandInHost::SetLayerSize(int32_t width, int32_t height) {
    inData.width = std::max(width, 0);
    inData.height = std::max(height, 0);
    // Changing the size discards the pixels and leaves them transparent, so it must come before
    // SetInputPixel and FillInput.
    inputPixels.assign(size_t(inData.width) * size_t(inData.height), FloatColor{0, 0, 0, 0});
}

void StandInHost::SetTiming(int32_t timeStep, uint32_t timeScale, int32_t frames) {
    inData.timeStep = timeStep;
    inData.localTimeStep = timeStep;
    // A scale of 0 becomes 1, since times are divided by it to get seconds.
    inData.timeScale = timeScale == 0 ? 1 : timeScale;
    frameCount = std::max(frames, 0);
    // Total time is in scale units: step 1001, scale 30000 and 10 frames give 10010, about a third
    // of a second.
    inData.totalTime = timeStep * frameCount;
}

void StandInHost::SetDownsample(int32_t num, uint32_t den) {
    inData.downsampleX = {num, den};
    inData.downsampleY = {num, den};
}

void StandInHost::SetPixelAspect(int32_t num, uint32_t den) { inData.pixelAspectRatio = {num, den}; }

void StandInHost::SetQuality(int32_t quality) { inData.quality = quality; }

void StandInHost::RemoveSuite(const std::string& name, int32_t version) { removedSuites.emplace_back(name, version); }

void StandInHost::SetInputPixel(int32_t x, int32_t y, const FloatColor& color) {
    // Positions outside the layer are ignored, since the index below would otherwise reach another
    // row or leave the array.
    if (x < 0 || y < 0 || x >= inData.width || y >= inData.height) return;
    inputPixels[size_t(y) * size_t(inData.width) + size_t(x)] = color;
}

void StandInHost::FillInput(const FloatColor& color) { std::fill(inputPixels.begin(), inputPixels.end(), color); }

int32_t StandInHost::AddLayer(const Layer& layer) {
    // Keeps a copy, so later changes to the caller's layer have no effect here. The index returned
    // is the one activeCamera expects.
    compLayers.push_back(std::make_unique<Layer>(layer));
    return int32_t(compLayers.size()) - 1;
}

// A zero denominator counts as a factor of 1, so an unset scale cannot lead to a division by zero.
static double Rational(const HostRational& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); }

// Fractions are cut off: a width of 320 at 1/3 gives 106, not 107. The render paths size their
// output world with these two methods.
int32_t StandInHost::OutputWidth() const { return int32_t(inData.width * Rational(inData.downsampleX)); }
int32_t StandInHost::OutputHeight() const { return int32_t(inData.height * Rational(inData.downsampleY)); }

static void PutPixel(uint8_t* p, uint32_t format, const FloatColor& c) {
    // Limits a value to 0..1 for the integer formats. The order of the tests sends NaN to 0, as
    // both comparisons are false for it; rounding it to an integer would have no defined result.
    auto unit = [](float v) { return v > 1.0f ? 1.0f : (v > 0.0f ? v : 0.0f); };
    // Float pixels are stored as they are, so values below 0 or above 1 survive.
    if (format == kHostPixelFormatArgb128) {
        const float argb[4] = {c.alpha, c.red, c.green, c.blue};
        std::memcpy(p, argb, sizeof argb);
    } else if (format == kHostPixelFormatArgb64) {
        // Full scale is 32768 and not 65535: 1.0 becomes 32768 and 0.5 becomes 16384. OutputPixel
        // divides by the same number.
        const uint16_t argb[4] = {uint16_t(std::lround(unit(c.alpha) * 32768.0f)),
                                  uint16_t(std::lround(unit(c.red) * 32768.0f)),
                                  uint16_t(std::lround(unit(c.green) * 32768.0f)),
                                  uint16_t(std::lround(unit(c.blue) * 32768.0f))};
        std::memcpy(p, argb, sizeof argb);
    } else {
        // Bytes go out in the order alpha, red, green, blue, with full scale 255; 0.5 gives 127.5,
        // which rounds to 128.
        p[0] = uint8_t(std::lround(unit(c.alpha) * 255.0f));
        p[1] = uint8_t(std::lround(unit(c.red) * 255.0f));
        p[2] = uint8_t(std::lround(unit(c.green) * 255.0f));
        p[3] = uint8_t(std::lround(unit(c.blue) * 255.0f));
    }
}

void StandInHost::SetParamLayer(int32_t index, int32_t width, int32_t height, const FloatColor& fill) {
    // An empty size takes the layer away, after which CheckoutLayerPixels gives null for this
    // parameter.
    if (width <= 0 || height <= 0) {
        paramLayers.erase(index);
        return;
    }
    auto buffer = std::make_unique<WorldBuffer>();
    MakeWorld(*buffer, width, height, kHostPixelFormatArgb32);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) PutPixel(buffer->world.data + y * buffer->world.rowBytes + x * 4, kHostPixelFormatArgb32, fill);
    // Replaces an earlier layer of this index and frees its pixels, so worlds checked out from it
    // must no longer be in use.
    paramLayers[index] = std::move(buffer);
}

static int32_t BytesPerPixel(uint32_t format) {
    return format == kHostPixelFormatArgb128 ? 16 : (format == kHostPixelFormatArgb64 ? 8 : 4);
}

void StandInHost::MakeWorld(WorldBuffer& buffer, int32_t width, int32_t height, uint32_t pixelFormat) {
    const int32_t bpp = BytesPerPixel(pixelFormat);
    // Rows carry a few bytes of padding, as hosts' worlds do, so that row bytes matter.
    const int64_t rowBytes = int64_t(width) * bpp + 16;
    // At 320 pixels of 4 bytes a row takes 1296 bytes, so code that steps by width * 4 goes astray
    // from the second row on. Zeroed bytes make the world start transparent.
    buffer.bytes.assign(size_t(rowBytes) * size_t(std::max(height, 0)), 0);
    // The world points into the buffer's own bytes, so the buffer must outlive every copy of the
    // world, and building it again makes older copies stale.
    buffer.world.data = buffer.bytes.empty() ? nullptr : buffer.bytes.data();
    buffer.world.rowBytes = rowBytes;
    buffer.world.width = width;
    buffer.world.height = height;
    buffer.world.hostPixelFormat = pixelFormat;
}

// The input layer at the given size (nearest pixel of the layer's own pixels).
void StandInHost::FillInputWorld(WorldBuffer& buffer, uint32_t pixelFormat, int32_t width, int32_t height) {
    MakeWorld(buffer, width, height, pixelFormat);
    // A layer without pixels leaves the world transparent, as there is nothing to sample from.
    if (inData.width <= 0 || inData.height <= 0) return;
    const int32_t bpp = BytesPerPixel(pixelFormat);
    for (int32_t y = 0; y < height; ++y) {
        // Multiplies in 64 bits before dividing. Halving 180 rows to 90 sends row 89 to source row
        // 178; doubling them to 360 sends row 359 to 179. The limit keeps the index inside the
        // layer.
        const int32_t sy = std::min(int32_t(int64_t(y) * inData.height / std::max(height, 1)), inData.height - 1);
        for (int32_t x = 0; x < width; ++x) {
            const int32_t sx = std::min(int32_t(int64_t(x) * inData.width / std::max(width, 1)), inData.width - 1);
            PutPixel(buffer.world.data + y * buffer.world.rowBytes + x * bpp, pixelFormat,
                     inputPixels[size_t(sy) * size_t(inData.width) + size_t(sx)]);
        }
    }
}

// Linear interpolation between keys, which must be sorted by rising frame. Frames before the first
// or after the last key hold that key's value, and an empty list gives 0.
static double KeyframeValue(const StandInHost::Keyframes& keys, double frame) {
    if (keys.empty()) return 0.0;
    if (frame <= keys.front().first) return keys.front().second;
    if (frame >= keys.back().first) return keys.back().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        // Stops at the first key not before the frame. If two keys share a frame, that frame gets
        // the first one's value and later frames start from the second.
        if (frame > keys[i].first) continue;
        const auto& a = keys[i - 1];
        const auto& b = keys[i];
        // With keys (0, 10) and (10, 20), frame 4 gives t = 0.4 and a value of 14.
        const double t = b.first > a.first ? (frame - a.first) / (b.first - a.first) : 1.0;
        return a.second + (b.second - a.second) * t;
    }
    return keys.back().second;
}

// Works on a copy, so a check-out at another time leaves the stored value of the current frame
// alone. The index must have been checked by the caller, as CheckoutParam does.
HostParamDef StandInHost::CheckoutValue(int32_t index, int32_t time) {
    HostParamDef value = values[size_t(index)];
    auto keys = keyframes.find(index);
    // The time may fall between frames: time 15 with a step of 10 is frame 1.5. Parameters of
    // other types keep their stored value even if they have keyframes.
    if (keys != keyframes.end() && value.paramType == kParamFloatSlider && inData.timeStep != 0)
        value.floatSlider.value = KeyframeValue(keys->second, double(time) / inData.timeStep);
    if (auto layer = paramLayers.find(index); layer != paramLayers.end()) value.layer = layer->second->world;
    // The buffer's key is derived from the size of the map: -1 when it is empty, -2 with one
    // entry. Repeated check-outs of the input thus get separate pixels, and non-negative
    // smart-render ids cannot collide with them.
    if (index == 0) {
        // The input layer at full size, 8-bit, as the plain render reads it.
        auto& buffer = checkoutWorlds[-1 - int32_t(checkoutWorlds.size())];
        buffer = std::make_unique<WorldBuffer>();
        FillInputWorld(*buffer, kHostPixelFormatArgb32, inData.width, inData.height);
        value.layer = buffer->world;
    }
    return value;
}

// The one way into the effect. It clears the answer fields, lends the handles and parameters for
// the call and returns the effect's error; taking over new handles from outData is left to the
// callers.
HostError StandInHost::Send(int32_t command, void* extra) {
    if (effectEntry == nullptr) return kHostErrBadCallbackParam;
    // The former host is put back afterwards, so a command sent from inside another host's
    // callback does not disturb that host.
    StandInHost* savedHost = activeHost;
    activeHost = this;
    std::memset(outData.returnMsg, 0, sizeof outData.returnMsg);
    outData.outFlags = 0;
    // Filled in with the present handles beforehand, so an effect that leaves these fields alone
    // keeps its data when the caller copies them back.
    outData.sequenceData = inData.sequenceData;
    outData.globalData = globalData;
    inData.globalData = globalData;
    // Built anew for each command, because assigning values in ParamsSetup may move its elements.
    // The effect gets pointers to the stored values themselves and can change them.
    paramPointers.clear();
    for (HostParamDef& value : values) paramPointers.push_back(&value);
    // The input layer's pixels are those of the last RenderFrame.
    if (!paramPointers.empty()) values[0].layer = inputWorld.world;
    // Before ParamsSetup there are no values, and the effect gets a null parameter array.
    HostParamDef** params = paramPointers.empty() ? nullptr : paramPointers.data();
    const HostError error = effectEntry(command, &inData, &outData, params, &outputWorld, extra);
    activeHost = savedHost;
    return error;
}

// Makes a host active outside a command, for code that calls the suites directly. Scopes nest, and
// must end in reverse order for the right host to return.
StandInHost::ActiveScope::ActiveScope(StandInHost& host) : saved(activeHost) { activeHost = &host; }
StandInHost::ActiveScope::~ActiveScope() { activeHost = saved; }

HostError StandInHost::About() { return Send(kCmdAbout, nullptr); }

HostError StandInHost::GlobalSetup() {
    const HostError error = Send(kCmdGlobalSetup, nullptr);
    // Send passes this handle with later commands, so GlobalSetup must come before commands that
    // rely on global data.
    globalData = outData.globalData;
    return error;
}

HostError StandInHost::ParamsSetup() {
    // Drops what an earlier run registered but keeps the input layer, so running the command twice
    // does not double the list.
    definitions.resize(1);
    choiceNames.clear();
    const HostError error = Send(kCmdParamsSetup, nullptr);
    // Parameters start from their registered definitions; values and flags set before this are
    // lost.
    values = definitions;
    return error;
}

HostError StandInHost::SequenceSetup() {
    const HostError error = Send(kCmdSequenceSetup, nullptr);
    // The handle goes into inData, from where Send offers it to the effect with the following
    // commands.
    inData.sequenceData = outData.sequenceData;
    return error;
}

HostError StandInHost::SequenceResetup() {
    const HostError error = Send(kCmdSequenceResetup, nullptr);
    // Takes over the handle the effect answers with. Nothing is disposed here, unlike in
    // SequenceFlatten.
    inData.sequenceData = outData.sequenceData;
    return error;
}

HostError StandInHost::SequenceFlatten() {
    // Remembered before the command, so that a replaced handle can be told from one the effect
    // kept and flattened in place.
    HostHandle before = inData.sequenceData;
    const HostError error = Send(kCmdSequenceFlatten, nullptr);
    // The instance data the effect replaced is the host's to dispose.
    if (outData.sequenceData != before && before != nullptr) inData.utils->disposeHandle(before);
    inData.sequenceData = outData.sequenceData;
    return error;
}

HostError StandInHost::SequenceSetdown() {
    const HostError error = Send(kCmdSequenceSetdown, nullptr);
    // The handle is forgotten, not disposed: freeing it is up to the effect during the command,
    // and a handle it leaves behind still counts in LiveHandleCount.
    inData.sequenceData = nullptr;
    return error;
}

HostError StandInHost::GlobalSetdown() {
    const HostError error = Send(kCmdGlobalSetdown, nullptr);
    if (inData.globalData == nullptr) globalData = nullptr;
    return error;
}

HostError StandInHost::UserChangedParam(int32_t index) {
    // Lives on the stack for the length of the command, so the effect must not keep its address.
    HostUserChangedParamExtra extra{index};
    return Send(kCmdUserChangedParam, &extra);
}

HostError StandInHost::UpdateParamsUI() { return Send(kCmdUpdateParamsUI, nullptr); }

HostError StandInHost::DoDialog() { return Send(kCmdDoDialog, nullptr); }

HostError StandInHost::Event(HostEventExtra& event) { return Send(kCmdEvent, &event); }

HostError StandInHost::RenderFrame(int32_t frame) {
    // With a step of 10, frame 3 is time 30; CheckoutValue divides by the same step to get back to
    // the frame.
    inData.currentTime = frame * inData.timeStep;
    for (auto& [index, keys] : keyframes)
        if (index > 0 && index < ParamCount() && values[size_t(index)].paramType == kParamFloatSlider)
            values[size_t(index)].floatSlider.value = KeyframeValue(keys, double(frame));
    // Ends the life of the worlds handed out in the previous frame, so the effect must not hold
    // their pointers from one frame to the next.
    layerCheckouts.clear();
    checkoutWorlds.clear();
    // Built at full layer size and 8 bits in both render modes; a downsample affects the output
    // and the smart-render check-outs.
    FillInputWorld(inputWorld, kHostPixelFormatArgb32, inData.width, inData.height);

    // Plain rendering takes a single command and writes 8-bit pixels whatever outputFormat says.
    if (!smartRender) {
        MakeWorld(outputBuffer, OutputWidth(), OutputHeight(), kHostPixelFormatArgb32);
        // Copies the world record, whose data still points into outputBuffer; OutputPixel reads
        // through it after the command.
        outputWorld = outputBuffer.world;
        outputWorldFormat = kHostPixelFormatArgb32;
        return Send(kCmdRender, nullptr);
    }

    static const HostPreRenderCallbacks preRenderCallbacks = {Callbacks::CheckoutLayer};
    HostRenderRequest request;
    request.rect = {0, 0, OutputWidth(), OutputHeight()};
    request.channelMask = 15;
    HostPreRenderOutput preOutput;
    HostSmartPreRenderExtra preExtra{&request, &preOutput, &preRenderCallbacks};
    // Runs first, because the effect records here the layer ids whose pixels it asks for in the
    // second command.
    HostError error = Send(kCmdSmartPreRender, &preExtra);
    // A refused pre-render ends the frame before the output is rebuilt, so OutputPixel still reads
    // the previous buffer.
    if (error != kHostErrNone) return error;

    MakeWorld(outputBuffer, OutputWidth(), OutputHeight(), outputFormat);
    outputWorld = outputBuffer.world;
    // Kept beside the world, so that OutputPixel reads the pixels in the format they were made
    // with even if outputFormat is changed later.
    outputWorldFormat = outputFormat;
    static const HostSmartRenderCallbacks renderCallbacks = {Callbacks::CheckoutLayerPixels,
                                                             Callbacks::CheckinLayerPixels, Callbacks::CheckoutOutput};
    HostSmartRenderExtra renderExtra{&renderCallbacks};
    return Send(kCmdSmartRender, &renderExtra);
}

FloatColor StandInHost::OutputPixel(int32_t x, int32_t y) const {
    FloatColor c{0, 0, 0, 0};
    // Before the first render, or outside the output, the answer is transparent black, the same as
    // an untouched pixel.
    if (outputWorld.data == nullptr || x < 0 || y < 0 || x >= outputWorld.width || y >= outputWorld.height) return c;
    const uint8_t* p = outputWorld.data + y * outputWorld.rowBytes + x * BytesPerPixel(outputWorldFormat);
    if (outputWorldFormat == kHostPixelFormatArgb128) {
        float argb[4];
        std::memcpy(argb, p, sizeof argb);
        // Stored order is alpha first, while FloatColor takes alpha last, hence the turned indices
        // here and below.
        return {argb[1], argb[2], argb[3], argb[0]};
    }
    if (outputWorldFormat == kHostPixelFormatArgb64) {
        uint16_t argb[4];
        std::memcpy(argb, p, sizeof argb);
        return {argb[1] / 32768.0f, argb[2] / 32768.0f, argb[3] / 32768.0f, argb[0] / 32768.0f};
    }
    return {p[1] / 255.0f, p[2] / 255.0f, p[3] / 255.0f, p[0] / 255.0f};
}

std::vector<uint8_t> StandInHost::SequenceBytes() const {
    std::vector<uint8_t> bytes;
    HostHandle handle = inData.sequenceData;
    if (handle == nullptr) return bytes;
    // Size and bytes are read through the same callbacks the effect uses, and the copy is made
    // while the handle is locked, when its address is stable.
    const uint64_t size = inData.utils->getHandleSize(handle);
    const auto* data = static_cast<const uint8_t*>(inData.utils->lockHandle(handle));
    if (data != nullptr) bytes.assign(data, data + size);
    inData.utils->unlockHandle(handle);
    return bytes;
}

void StandInHost::SetSequenceBytes(const std::vector<uint8_t>& bytes) {
    // The old handle goes first, so if no new one can be made, the sequence is left with null and
    // not with a freed handle.
    if (inData.sequenceData != nullptr) inData.utils->disposeHandle(inData.sequenceData);
    inData.sequenceData = nullptr;
    // An empty vector still makes a handle, of size 0, which the effect can tell from having no
    // sequence data.
    HostHandle handle = inData.utils->newHandle(bytes.size());
    if (handle == nullptr) return;
    auto* data = static_cast<uint8_t*>(inData.utils->lockHandle(handle));
    if (data != nullptr && !bytes.empty()) std::memcpy(data, bytes.data(), bytes.size());
    inData.utils->unlockHandle(handle);
    inData.sequenceData = handle;
}
