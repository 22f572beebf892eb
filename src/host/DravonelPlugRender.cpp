/*
 * Renders one frame of the effect and writes it into the host's output world. RenderPlugFrame
 * drives the sequence: it derives the frame size, stores it on the instance, renders,
 * un-premultiplies and copies out. In between, RenderFrame moves the scene to the host's time,
 * applies parameters, layer maps and the composition's camera and lights, then hands over to
 * RenderBase, which turns the scene into float pixels through a state filled by
 * PrepareRenderState. The steps communicate through the stored frame size, the output option and
 * the scene manager's renderer state, so SetFrameSize has to come before any render, and the
 * output option is read after it.
 */
#include "host/DravonelPlug.h"

#include "host/CompCameraLights.h"
#include "host/EffectParamSet.h"
#include "host/HostOutputCopy.h"
#include "host/HostSuiteCache.h"
#include "host/internal/InstanceCommands.h"

#include "render/DravSceneRenderer.h"
#include "render/ImageBuffer.h"
#include "render/MediaCache.h"
#include "app/DravSceneManager.h"
#include "app/TolbraneApp.h"
#include "managers/DravCameraManager.h"
#include "managers/DravPrefs.h"
#include "managers/DravTrackManager.h"
#include "materials/MaterialX.h"
#include "anim/AnimGlobals.h"
#include "extrude/ProfileM.h"
#include "scene/Camera.h"
#include "scene/SceneX.h"
#include "foundation/PixelStore.h"
#include "foundation/SceneTime.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

using namespace EffectParams;

// A zero denominator counts as 1.0, so an unset ratio means no scaling; 1/2 gives 0.5.
static double Ratio(const HostRational& r) { return r.den == 0 ? 1.0 : double(r.num) / double(r.den); }

static SceneX* WorkingScene(const TolbraneApp* app) {
    return app != nullptr && app->GetSceneManager() != nullptr ? app->GetSceneManager()->GetScene() : nullptr;
}

void DravonelPlug::SetFrameSize(const FrameSize& size) { frameSize = size; }

// Expects SetFrameSize to have been called and the scene to be already posed, since nothing here
// moves time or applies parameters. An exception from the renderer comes back as null, just like a
// missing scene or an empty size.
std::unique_ptr<RenderedFrame> DravonelPlug::RenderBase() {
    const HostInData* in = Call().inData;
    TolbraneApp* current = GetApp();
    SceneX* scene = WorkingScene(current);
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (in == nullptr || scene == nullptr || manager == nullptr) return nullptr;
    DravSceneRenderer& renderer = manager->GetRenderer();

    double width = frameSize.fullWidth;
    double height = frameSize.fullHeight;
    // The stored size is the undownsampled one. With an input layer it is scaled back to the
    // pixels the host asked for: 1920 at a ratio of 0.5 renders 960 wide. Otherwise the full size
    // is rendered.
    if (WantsInputLayer()) {
        width = std::trunc(width * frameSize.downsampleX);
        height = std::trunc(height * frameSize.downsampleY);
    }
    const int32_t w = int32_t(width), h = int32_t(height);
    // An absent input layer leads to a size of 0 by 0 and ends here, before the renderer's state
    // is touched.
    if (w <= 0 || h <= 0) return nullptr;
    const bool draft = in->quality == 0;
    double shutterAngle = 0.0, shutterPhase = 0.0;
    // The host gives the shutter as 16.16 fixed point, so 11796480 / 65536 is 180 degrees. For
    // other kinds the angle stays 0, which keeps host motion blur off in PrepareRenderState.
    if (IsKindTwo()) {
        shutterAngle = in->shutterAngle / 65536.0;
        shutterPhase = in->shutterPhase / 65536.0;
    }

    ViewRenderState state = renderer.state;
    PrepareRenderState(renderer.state.renderMode, w, h, frameSize.pixelAspect, draft, shutterAngle, shutterPhase, state);
    // These fields are set after PrepareRenderState because it assigns the whole state from the
    // renderer's own and would overwrite them.
    state.downsampleX = frameSize.downsampleX;
    state.downsampleY = frameSize.downsampleY;
    state.outputWidth = w;
    state.outputHeight = h;
    // The bridge un-premultiplies the frame itself before the copy.
    state.unpremultiplyResult = false;
    // The auxiliary buffer is where the shadow mask is read from after the render.
    state.allocateAuxBuffer = true;

    manager->SyncRenderSettings();
    std::unique_ptr<ImageBuffer> image;
    try {
        image = renderer.RenderSceneToImage(*scene, state);
    } catch (...) {
        return nullptr;
    }
    if (image == nullptr || image->GetWidth() <= 0 || image->GetHeight() <= 0) return nullptr;

    auto frame = std::make_unique<RenderedFrame>();
    frame->width = image->GetWidth();
    frame->height = image->GetHeight();
    // Widening to size_t before multiplying keeps large frames from overflowing 32 bits. The image
    // holds four floats per pixel, so 1920 by 1080 copies 8,294,400 floats. The copy lets the
    // frame outlive the image.
    const size_t count = size_t(frame->width) * size_t(frame->height);
    const float* pixels = reinterpret_cast<const float*>(image->PixelData());
    frame->pixels.assign(pixels, pixels + count * 4);
    // Without an auxiliary buffer the mask stays empty, which CopyToOutput passes on as a null
    // mask.
    if (const double* mask = image->AuxBuffer(); mask != nullptr) frame->shadowMask.assign(mask, mask + count);
    return frame;
}

// Besides filling the given state, this changes the renderer's own: motion blur passes, a zeroed
// shutter and, for a final render, the mode. Both branches replace the given state completely, so
// earlier values in it are lost. With no scene manager it is left as it was.
void DravonelPlug::PrepareRenderState(int32_t mode, int32_t width, int32_t height, double aspect, bool draft,
                                      double shutterAngle, double shutterPhase, ViewRenderState& state) {
    TolbraneApp* current = GetApp();
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (manager == nullptr) return;
    DravSceneRenderer& renderer = manager->GetRenderer();
    SceneX* scene = manager->GetScene();
    // Draft frames never take the host's motion blur, even when its shutter is open.
    const bool hostMotionBlur = !draft && shutterAngle > 0.0;
    const bool forced = draft || mode == 2;
    if (DravPrefs* prefs = current->GetPrefs(); prefs != nullptr) prefs->showTexturesComp = true;
    if (auto* cameraManager = current->GetCameraManager()) cameraManager->SetDefaultCameraAspect(width, height);
    const auto* globals = scene != nullptr ? dynamic_cast<const AnimGlobals*>(scene->GetAnimGlobals()) : nullptr;
    // A scene without animation globals gets a single pass.
    const int32_t passes = globals != nullptr ? globals->GetMotionBlurPasses() : 1;
    renderer.state.motionBlurPasses = passes;
    renderer.state.motionBlurShutter = 0.0;
    renderer.state.motionBlurOffset = 0.0;
    const Camera* camera = DravCameraManager::GetSceneCamera();
    // The scene camera's name wins; the renderer's last camera name serves when there is no scene
    // camera. It is written after the state is copied, since the copy brings the renderer's name
    // with it.
    const ByteString cameraName = camera != nullptr ? ByteString(camera->GetName()) : renderer.state.cameraName;
    if (draft) {
        state = renderer.state;
        state.cameraName = cameraName;
        DravSceneRenderer::PrepareDraftRenderState(state, width, height, aspect);
        state.renderMode = 2;
    } else {
        renderer.state.renderMode = forced ? 2 : mode;
        state = renderer.state;
        state.cameraName = cameraName;
        DravSceneRenderer::PrepareFinalRenderState(state, width, height, aspect);
        // The shutter is cleared after the final preparation, so that blur comes from the host
        // alone. The pass count still comes from the scene's animation globals.
        state.motionBlurShutter = 0.0;
        state.motionBlurOffset = 0.0;
        if (hostMotionBlur) {
            state.motionBlurShutter = shutterAngle;
            state.motionBlurOffset = shutterPhase;
            state.motionBlurPasses = passes;
        }
    }
    state.cropEnabled = false;
}

// Poses the scene for the host's current time and renders it with RenderBase. The order matters:
// time and parameters first, then layer maps, then the composition's camera and lights, which are
// read into the posed scene.
std::unique_ptr<RenderedFrame> DravonelPlug::RenderFrame() {
    const HostInData* in = Call().inData;
    TolbraneApp* current = GetApp();
    SceneX* scene = WorkingScene(current);
    DravSceneManager* manager = current != nullptr ? current->GetSceneManager() : nullptr;
    if (in == nullptr || scene == nullptr || manager == nullptr) return nullptr;

    // Host time to scene time; the scene moves there through the track manager.
    const double step = in->localTimeStep;
    // With a time of 50, a step of 2 and a scale of 60, the frame is 25 at 30 frames per second,
    // or about 0.833 seconds. A step of 0 gives frame 0 at rate 30 instead of a division by zero.
    const double frame = step != 0 ? double(in->currentTime) / step : 0.0;
    const double frameCount = step != 0 ? double(in->totalTime) / step : 0.0;
    const double rate = step != 0 ? double(in->timeScale) / step : 30.0;
    SetTotalFrames(int32_t(frameCount));
    // The current frame is cut to a whole number here, while the track manager below receives the
    // fractional one, so poses between frames are kept.
    SetCurrentFrameClamped(int32_t(frame), scene);
    SetCurrentSceneTime(rate != 0.0 ? frame / rate : 0.0);
    if (DravTrackManager* tracks = current->GetTrackManager(); tracks != nullptr) {
        tracks->ClearHostCamera();
        tracks->GoToFrame(frame, true, false, true);
    }

    ownCamera = !GetCheckboxParam(kUseCompCamera);
    ownLights = !GetCheckboxParam(kUseCompLights);
    // Contexts that cannot share keep nothing from one render to the next.
    manager->ReleaseGLUnlessShared();
    // RenderPlugFrame reads this option back after the render to decide whether CopyToOutput
    // composites over the input.
    SetOutputOption(GetCheckboxParam(kCompositeOnOriginal));
    ApplyAllParams();

    MediaCache& cache = manager->GetMediaCache();
    // Releasing comes before loading, because the layer maps go into this same cache and would
    // otherwise be dropped with the old media.
    cache.ReleaseSceneMedia();
    LoadLayerMaps();
    manager->ClearLinkedLayerMaps();

    Camera* mainCamera = DravCameraManager::GetSceneCamera();
    DravTrackManager* tracks = current->GetTrackManager();
    if (tracks != nullptr) tracks->ClearHostCamera();
    {
        // The block ends the suite cache's life before rendering starts.
        HostSuiteCache suites(in->basicSuite);
        const HostCameraLightsResult host =
            ReadHostCameraAndLights(suites, *in, PluginId(), *scene, mainCamera, !ownCamera, !ownLights, -1);
        // The composition's lights bring their shadows.
        if (host.shadowsOn) manager->GetRenderer().state.renderShadows = true;
        // The composition's camera drives the scene camera for this frame, also while
        // motion blur moves scene time.
        if (!ownCamera && host.cameraFound && tracks != nullptr && mainCamera != nullptr) {
            tracks->SetHostCameraActive(true);
            tracks->SetHostFrameInfo(in->width, in->height, CompFramePixelAspect(*in));
            // Lens and field of view are taken from the scene camera after the composition has
            // been read, so the sample holds this frame's values.
            const double fieldOfView = mainCamera->GetFieldOfView();
            const double lens = mainCamera->GetLens();
            tracks->RecordHostCameraSample(mainCamera->GetLocalTransform().GetMatrix(), &fieldOfView, &lens);
        }
    }
    std::unique_ptr<RenderedFrame> image;
    try {
        image = RenderBase();
    } catch (...) {
        // The same clean-up runs on success and on failure, so the layer copies do not outlast the
        // render. The exception then travels on to RenderPlugFrame, which turns it into an error
        // code.
        scene->MarkListsChanged(1, true);
        cache.ReleaseSceneMedia();
        throw;
    }
    scene->MarkListsChanged(1, true);
    cache.ReleaseSceneMedia();
    return image;
}

// The view borrows the frame's pixels and mask without copying, so the frame must stay alive and
// unchanged until the call returns. Without an input layer the worlds come from the call itself;
// with one they are checked out through the smart render callbacks.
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
    // Both checkouts come before the copy, so a failing one returns its error with nothing
    // written.
    HostError error = extra->callbacks->checkoutLayerPixels(in->effectRef, 100002, &input);
    if (error != kHostErrNone) return error;
    error = extra->callbacks->checkoutOutput(in->effectRef, &output);
    if (error != kHostErrNone) return error;
    if (output == nullptr) return kHostErrNotCompleted;
    uint32_t format = kHostPixelFormatArgb32;
    error = AskWorldPixelFormat(*in, call.outData, output, format);
    // A missing suite stops the copy. After another error the copy still runs with the format held
    // at that point, and the error is returned afterwards.
    if (error == kHostErrMissingSuite) return error;
    CopyImageToWorld(&view, input, format, *output, format, composite);
    return error;
}

// Where a pixel's alpha lies strictly between 0 and 1, its colour is divided by it and
// capped at 1 (unless colours brighter than white are kept).
static void Unpremultiply(RenderedFrame& frame, bool keepOverbright) {
    // With colour 0.6 and alpha 0.5 the result is 1.2, which is capped to 1 or, when overbright
    // colours are kept, stays 1.2 because the cap is infinite.
    const float cap = keepOverbright ? HUGE_VALF : 1.0f;
    for (size_t i = 0; i + 3 < frame.pixels.size(); i += 4) {
        const float a = frame.pixels[i + 3];
        // Written as a negation so that a NaN alpha is skipped too. Zero alpha would divide by
        // zero, and opaque pixels pass unchanged, without the cap.
        if (!(a > 0.0f && a < 1.0f)) continue;
        for (size_t c = 0; c < 3; ++c) frame.pixels[i + c] = std::min(frame.pixels[i + c] / a, cap);
    }
}

// Whether the host's output world of this smart render holds float pixels: only then
// may the render keep colours brighter than white.
static bool OutputIsFloat(DravonelPlug& plug) {
    // Any failure along the way answers false, so colours are capped unless a float output is
    // confirmed.
    const HostCallFrame& call = plug.Call();
    if (!plug.WantsInputLayer() || call.inData == nullptr) return false;
    auto* extra = static_cast<HostSmartRenderExtra*>(call.extra);
    HostWorld* output = nullptr;
    if (extra == nullptr || extra->callbacks == nullptr ||
        extra->callbacks->checkoutOutput(call.inData->effectRef, &output) != kHostErrNone || output == nullptr)
        return false;
    uint32_t format = kHostPixelFormatArgb32;
    return AskWorldPixelFormat(*call.inData, nullptr, output, format) == kHostErrNone &&
           format == kHostPixelFormatArgb128;
}

// Needs a call whose inData is set, as it is dereferenced at once.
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
        // This checkout serves for the layer's dimensions alone; CopyToOutput checks out the
        // pixels it composites over.
        const HostError error = extra->callbacks->checkoutLayerPixels(in.effectRef, 100001, &input);
        if (error != kHostErrNone) return error;
        width = input != nullptr ? input->width : 0;
        height = input != nullptr ? input->height : 0;
    }
    // The host's size is already downsampled, so dividing restores the full one: 960 at 0.5
    // becomes 1920.
    size.fullWidth = size.downsampleX > 0 ? width / size.downsampleX : width;
    size.fullHeight = size.downsampleY > 0 ? height / size.downsampleY : height;
    size.pixelAspect = Ratio(in.pixelAspectRatio);
    plug.SetFrameSize(size);

    const bool keepOverbright = OutputIsFloat(plug);
    // This setting is shared by the materials, so it is switched on just around the render and
    // reset below even when the render throws.
    RenderSettingsForMaterials().keepOverbright = keepOverbright;
    std::unique_ptr<RenderedFrame> frame;
    bool failed = false;
    MediaCache* media = GetMediaCache();
    // Emptying the list first makes the names reported below belong to this render.
    if (media != nullptr) media->ForgetMissingServed();
    try {
        frame = plug.RenderFrame();
    } catch (...) {
        failed = true;
    }
    RenderSettingsForMaterials().keepOverbright = false;
    // A thrown exception returns 4, while a render that quietly gave no frame returns the
    // not-completed error.
    if (frame == nullptr) return failed ? 4 : kHostErrNotCompleted;
    // A picture that could not be read shows as the placeholder: the host is told which,
    // since the frame is not what the scene asks for.
    if (media != nullptr && !media->MissingServed().empty() && call.outData != nullptr) {
        std::string message = kMissingPictureMessage;
        // Names are quoted and joined by commas, as in "a.png", "b.png".
        for (size_t i = 0; i < media->MissingServed().size(); ++i)
            message += (i > 0 ? ", \"" : "\"") + media->MissingServed()[i] + "\"";
        // The text is cut to the host's buffer, and passing it through "%s" keeps a percent sign
        // in a file name from being read as a format.
        std::snprintf(call.outData->returnMsg, sizeof call.outData->returnMsg, "%s", message.c_str());
        call.outData->outFlags |= kOutFlagDisplayErrorMessage;
    }
    // Has to precede the copy, as the renderer was told to leave its result premultiplied. It uses
    // the local flag because the shared one is already reset.
    Unpremultiply(*frame, keepOverbright);
    return plug.CopyToOutput(frame.get(), plug.GetOutputOption());
}
