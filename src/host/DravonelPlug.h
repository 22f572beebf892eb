#pragma once

#include "host/TolbranePlug.h"

#include "ui/dialogs/DravEffectsWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

class DravSceneRenderer;
class ImageBuffer;
class SceneX;
class ViewRenderState;

/// A rendered frame: float RGBA pixels, row 0 at the top, and the shadow mask of
/// shadow-catching materials (one double per pixel).
struct RenderedFrame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> pixels;
    std::vector<double> shadowMask;
};

/// The product's effect instance: the effect's parameters and the working scene mirror
/// each other (camera, three lights, sixteen "Set" groups), the render applies the
/// parameters and the composition's camera and lights, and the instance's scene is kept
/// in "HostPushPop" and "OptionsPushPop" side scenes while the host drives it.
class DravonelPlug : public TolbranePlug, public DravEffectsWindowPlug {
public:
    explicit DravonelPlug(int32_t kind);
    ~DravonelPlug() override;

    /// Global set-up's parameter step (see `SetupEffectParams`).
    static HostError SetupParams(const HostCallFrame& call);

    int StartApp(TolbraneApp* existing, bool showStartup) override;
    int SaveToPushPopScenes(MemCmdIO* stream) override;
    int CloseApp() override;
    int UserChangedParam(int32_t index) override;
    int UpdateParamsUI() override;
    int DoDialog() override;
    int PushSceneToHost() override;
    int PopSceneFromHost() override;
    int OnSequenceSetup() override;
    int OnSequenceResetup() override;

    /// The host's view of the frame: downsample factors, full-resolution size and pixel
    /// aspect.
    struct FrameSize {
        double downsampleX = 1, downsampleY = 1;
        double fullWidth = 0, fullHeight = 0;
        double pixelAspect = 1;
    };
    void SetFrameSize(const FrameSize& size);
    const FrameSize& GetFrameSize() const { return frameSize; }
    /// The frame at the host's current time (parameters applied, composition camera and
    /// lights read); null when nothing was rendered.
    std::unique_ptr<RenderedFrame> RenderFrame();
    /// The working scene as it stands into a new frame of the host's size, rendered by the
    /// scene manager's renderer with its own view state.
    std::unique_ptr<RenderedFrame> RenderBase();
    /// Fills the state for a frame of the host: draft (the host's low quality) or final
    /// from the renderer's state, the host's motion blur when its shutter is open.
    void PrepareRenderState(int32_t mode, int32_t width, int32_t height, double aspect, bool draft,
                            double shutterAngle, double shutterPhase, ViewRenderState& state);
    /// Copies the host layers named by the sixteen "Layer Map" parameters into the media
    /// cache, each under "|ExtMap" and its number, where the scene's image map of that
    /// name finds it. The last host error, 0 normally.
    HostError LoadLayerMaps();
    /// Replaces the scene manager's list of linked layer maps with the numbers of the
    /// layer maps whose layer has pixels.
    void UpdateLinkedLayerMaps();
    /// Writes the frame into the host's output world, composited over the input layer
    /// with composite set.
    HostError CopyToOutput(const RenderedFrame* frame, bool composite);

    int DrawCustomUI(int32_t index, const HostColor16* background);
    /// A new effects window of that size for this instance (owned by the caller).
    std::unique_ptr<DravEffectsWindow> CreateEffectsWindow(int32_t width, int32_t height);
    /// The application's effects window, or null.
    DravEffectsWindow* EffectsWindow() const;
    void RefreshEffectsWindow();

    // What the effects window asks of its instance.
    void RefreshLayerMaps() override { UpdateLinkedLayerMaps(); }
    void PutFlatDataInHost() override { SwapInFlatData(); }
    void RestoreLiveData() override { RestoreSequenceData(); }
    void MarkHostSetParamsStale() override;
    int EndDrawCustomUI(int32_t) { return 0; }
    int BeginCustomUIClick(int32_t) {
        customUIDrag = true;
        return 0;
    }
    int EndCustomUIClick(int32_t, int32_t action) {
        if (action == 2) customUIDrag = false;
        return 0;
    }

    // Scene → parameters.
    void ReadCameraIntoParams();
    void ReadLightsIntoParams();
    void ReadSetsIntoParams(bool pivotsOnly);
    void ReadSceneIntoParams();
    // Parameters → scene.
    void ApplyCameraParams();
    void ApplyLightParams();
    void ApplySetParams();
    void ApplyAllParams();
    void SetCameraParamsEnabled(bool enable, bool copy);
    void SetLightParamsEnabled(bool enable, bool copy);

    bool OwnCamera() const { return ownCamera; }
    bool OwnLights() const { return ownLights; }
    bool CustomUIDrag() const { return customUIDrag; }

    /// The per-application record: state −1 until the user edited the scene in the
    /// dialog, then −2.
    struct AppRecord {
        int32_t state = -1;
        int32_t first[8] = {-2, -2, -2, -2, -2, -2, -2, -2};
        int32_t second[8] = {};
    };
    AppRecord* GetAppRecord() const { return appRecord.get(); }

    /// Direction of the copies between the working scene and a push-pop scene.
    enum class PushPopDirection { ToScene, FromScene };

private:
    void SetParamGroupEnabled(int32_t first, int32_t last, bool enable, bool copy,
                              void (*copyPushPop)(TolbraneApp*, SceneX*, PushPopDirection));
    /// Refreshes the poses under the current frame and evaluates the scene there again.
    void Repose();

    bool ownCamera = true;
    bool ownLights = true;
    bool customUIDrag = false;
    bool setsLoaded = false;
    bool paramsNeedRefresh = false;
    bool paramsUIDone = false;
    FrameSize frameSize;
    std::unique_ptr<AppRecord> appRecord;
};

/// A new instance of the effect (kind 1), or null when it cannot be allocated.
DravonelPlug* NewDravonelPlug(int32_t kind);

/// The number of frames the dialog gives the animation for a layer of that in-point and
/// duration (host times) at the rate (frames per second): both rounded to whole frames.
int32_t DialogFrameCount(const HostTime& inPoint, const HostTime& duration, double rate);
