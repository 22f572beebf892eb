#include "host/DravonelPlug.h"

#include "host/CompCameraLights.h"
#include "host/EffectParamSet.h"
#include "host/HostOutputCopy.h"
#include "host/HostSuiteCache.h"
#include "host/internal/InstanceCommands.h"

#include "render/DravSceneRenderer.h"
#include "render/TileRenderer.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "extrude/ProfileM.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "foundation/PixelStore.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace EffectParams;

static double Ratio(const HostRational& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); }

static SceneX* WorkingScene(const TolbraneApp* app) {
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

void DravonelPlug::SetFrameSize(const FrameSize& size) { frameSize = size; }

std::unique_ptr<RenderedFrame> DravonelPlug::RenderBase() {
    const HostInData* in = Call().inData;
    TolbraneApp* current = GetApp();
    SceneX* scene = WorkingScene(current);
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (in == nullptr || scene == nullptr || manager == nullptr) return nullptr;
    if (renderer == nullptr) renderer = std::make_unique<DravSceneRenderer>();

    double width = frameSize.fullWidth;
    double height = frameSize.fullHeight;
    if (WantsInputLayer()) {
        width = std::trunc(width * frameSize.downsampleX);
        height = std::trunc(height * frameSize.downsampleY);
    }
    const int32_t w = int32_t(width), h = int32_t(height);
    if (w <= 0 || h <= 0) return nullptr;

    ViewRenderState state = renderer->state;
    if (auto* cameraManager = current->GetCameraManager()) cameraManager->SetDefaultCameraAspect(w, h);
    if (Camera* camera = DravCameraManager::GetSceneCamera()) state.cameraName = ByteString(camera->GetName());
    state.renderMode = 1;
    DravSceneRenderer::PrepareFinalRenderState(state, w, h, frameSize.pixelAspect);
    state.downsampleX = frameSize.downsampleX;
    state.downsampleY = frameSize.downsampleY;
    state.outputWidth = w;
    state.outputHeight = h;
    state.cropEnabled = false;
    // The bridge un-premultiplies the frame itself before the copy.
    state.unpremultiplyResult = false;

    auto frame = std::make_unique<RenderedFrame>();
    frame->width = w;
    frame->height = h;
    frame->pixels.assign(size_t(w) * size_t(h) * 4, 0.0f);
    frame->shadowMask.assign(size_t(w) * size_t(h), 0.0);
    RenderTarget target;
    target.pixels = frame->pixels.data();
    target.width = w;
    target.height = h;
    target.holdout = frame->shadowMask.data();
    if (renderer->SoftwareRenderWithMotionBlur(target, *scene, state) != 0) return nullptr;
    return frame;
}

std::unique_ptr<RenderedFrame> DravonelPlug::RenderFrame() {
    const HostInData* in = Call().inData;
    TolbraneApp* current = GetApp();
    SceneX* scene = WorkingScene(current);
    if (in == nullptr || scene == nullptr) return nullptr;

    // Host time to scene time.
    const double step = in->localTimeStep;
    const double frame = step != 0 ? double(in->currentTime) / step : 0.0;
    const double frameCount = step != 0 ? double(in->totalTime) / step : 0.0;
    SetTotalFrames(int32_t(frameCount));
    SetCurrentFrameClamped(int32_t(frame), scene);

    ownCamera = !GetCheckboxParam(kUseCompCamera);
    ownLights = !GetCheckboxParam(kUseCompLights);
    SetOutputOption(GetCheckboxParam(kCompositeOnOriginal));
    ApplyAllParams();

    Camera* mainCamera = DravCameraManager::GetSceneCamera();
    {
        HostSuiteCache suites(in->basicSuite);
        const HostCameraLightsResult host =
            ReadHostCameraAndLights(suites, *in, PluginId(), *scene, mainCamera, !ownCamera, !ownLights, -1);
        (void)host;
    }
    std::unique_ptr<RenderedFrame> image = RenderBase();
    scene->MarkListsChanged(1, true);
    return image;
}

HostError DravonelPlug::CopyToOutput(const RenderedFrame* frame, bool composite) {
    const HostCallFrame& call = Call();
    HostInData* in = call.inData;
    if (in == nullptr) return kHostErrBadCallbackParam;

    PixelStore store;
    RenderedImageView view;
    if (frame != nullptr) {
        store.width = frame->width;
        store.height = frame->height;
        store.pixels = reinterpret_cast<uint8_t*>(const_cast<float*>(frame->pixels.data()));
        view.store = &store;
        view.floatPixels = true;
        view.width = frame->width;
        view.height = frame->height;
        view.shadowMask = frame->shadowMask.empty() ? nullptr : frame->shadowMask.data();
    }

    if (!WantsInputLayer()) {
        if (call.output == nullptr) return kHostErrBadCallbackParam;
        const HostWorld* input = call.params != nullptr && call.params[0] != nullptr ? &call.params[0]->layer : nullptr;
        CopyImageToWorld(&view, input, kHostPixelFormatArgb32, *call.output, kHostPixelFormatArgb32, composite);
        return kHostErrNone;
    }
    auto* extra = static_cast<HostSmartRenderExtra*>(call.extra);
    if (extra == nullptr || extra->callbacks == nullptr) return kHostErrBadCallbackParam;
    HostWorld* input = nullptr;
    HostWorld* output = nullptr;
    HostError error = extra->callbacks->checkoutLayerPixels(in->effectRef, 100002, &input);
    if (error != kHostErrNone) return error;
    error = extra->callbacks->checkoutOutput(in->effectRef, &output);
    if (error != kHostErrNone) return error;
    if (output == nullptr) return kHostErrNotCompleted;
    HostSuiteCache suites(in->basicSuite);
    const auto* worlds = static_cast<const HostWorldSuite2*>(suites.TryAcquire(kWorldSuiteName, 2));
    if (worlds == nullptr) {
        std::snprintf(call.outData->returnMsg, sizeof call.outData->returnMsg, "%s", "Couldn't load suite.");
        return kHostErrMissingSuite;
    }
    uint32_t format = kHostPixelFormatArgb32;
    worlds->getPixelFormat(output, &format);
    CopyImageToWorld(&view, input, format, *output, format, composite);
    error = suites.Release(kWorldSuiteName, 2);
    if (error != kHostErrNone)
        std::snprintf(call.outData->returnMsg, sizeof call.outData->returnMsg, "%s", "Couldn't release suite.");
    return error;
}

// Where a pixel's alpha lies strictly between 0 and 1, its colour is divided by it and
// capped at 1.
static void Unpremultiply(RenderedFrame& frame) {
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
        const float a = frame.pixels[i + 3];
        if (!(a > 0.0f && a < 1.0f)) continue;
        for (size_t c = 0; c < 3; ++c) frame.pixels[i + c] = std::min(frame.pixels[i + c] / a, 1.0f);
    }
}

HostError RenderPlugFrame(DravonelPlug& plug) {
    const HostCallFrame& call = plug.Call();
    HostInData& in = *call.inData;
    DravonelPlug::FrameSize size;
    size.downsampleX = Ratio(in.downsampleX);
    size.downsampleY = Ratio(in.downsampleY);
    int32_t width = call.output != nullptr ? call.output->width : 0;
    int32_t height = call.output != nullptr ? call.output->height : 0;
    if (plug.WantsInputLayer()) {
        auto* extra = static_cast<HostSmartRenderExtra*>(call.extra);
        if (extra == nullptr || extra->callbacks == nullptr) return kHostErrBadCallbackParam;
        HostWorld* input = nullptr;
        const HostError error = extra->callbacks->checkoutLayerPixels(in.effectRef, 100001, &input);
        if (error != kHostErrNone) return error;
        width = input != nullptr ? input->width : 0;
        height = input != nullptr ? input->height : 0;
    }
    size.fullWidth = size.downsampleX > 0 ? width / size.downsampleX : width;
    size.fullHeight = size.downsampleY > 0 ? height / size.downsampleY : height;
    size.pixelAspect = Ratio(in.pixelAspectRatio);
    plug.SetFrameSize(size);

    std::unique_ptr<RenderedFrame> frame;
    bool failed = false;
    try {
        frame = plug.RenderFrame();
    } catch (...) {
        failed = true;
    }
    if (frame == nullptr) return failed ? 4 : kHostErrNotCompleted;
    Unpremultiply(*frame);
    return plug.CopyToOutput(frame.get(), plug.GetOutputOption());
}
