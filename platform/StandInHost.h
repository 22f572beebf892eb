#pragma once

#include "foundation/FloatColor.h"

#include "platform/HostEffectAPI.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// A drawing surface of the custom-UI stand-in: a draw event's context points at one,
/// and the effect's drawn images land in its blue, green, red, alpha bytes (rows from the
/// top).
struct StandInCanvasImage {
    int32_t width;
    int32_t height;
    std::vector<uint8_t> bgra;
};

/// A compositing host for one effect instance on one layer, as far as the effect uses
/// one: it loads the effect module (a shared library exporting `main`), keeps the
/// effect's global and sequence data in heap-backed memory handles, defines and keeps its
/// parameters (with optional linear keyframes per slider), checks parameters and layers
/// out at a time, sends the commands in the order a host does (global set-up, parameter
/// set-up, sequence set-up or re-set-up, renders, flatten, set-down) and gives the effect
/// the suites it asks for: utility, application, interface, layer, stream, light, world,
/// parameter utilities, custom UI and drawing. A composition of camera and light layers
/// can be described for the effect to read. The effect renders into an output world of
/// 8-bit, 16-bit or float ARGB pixels that the host keeps until the next render.
class StandInHost {
public:
    /// A layer of the composition.
    struct Layer {
        int32_t objectType = kLayerObjectAV;
        uint32_t flags = kLayerFlagVideoActive;
        int32_t lightType = kHostLightPoint;
        /// Layer-to-world matrix, row-vector convention.
        double matrix[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
        /// Stream values by stream number; a stream not listed is an error when read.
        std::map<int32_t, HostStreamValue> streams;
    };

    /// Per-slider keyframes: (frame, value) pairs, linearly interpolated, held beyond the
    /// ends.
    using Keyframes = std::vector<std::pair<double, double>>;

    StandInHost();
    ~StandInHost();
    StandInHost(const StandInHost&) = delete;
    StandInHost& operator=(const StandInHost&) = delete;

    /// Loads the effect module and finds its entry `main`; false with a message when the
    /// module cannot be loaded or has no entry.
    bool LoadModule(const std::string& path, std::string& outError);
    /// Uses an entry in this process instead of a module. The host reports `moduleFile`,
    /// when given, as the effect's module file: an effect linked into the program finds its
    /// install folder (its factory content) beside the module it was built as.
    void UseEntry(HostEffectEntry entry, const std::string& moduleFile = std::string());

    // Host and layer settings (before the commands that read them).
    void SetHostVersion(uint16_t major, uint16_t minor);
    /// The effect layer's size; the input layer is made transparent at that size.
    void SetLayerSize(int32_t width, int32_t height);
    /// Frame duration in time units (timeScale per second) and the layer's frame count.
    void SetTiming(int32_t timeStep, uint32_t timeScale, int32_t frameCount);
    void SetDownsample(int32_t num, uint32_t den);
    void SetPixelAspect(int32_t num, uint32_t den);
    /// Smart rendering (pre-render and render with layer check-outs) or the plain render.
    void SetSmartRender(bool on) { smartRender = on; }
    /// Pixel format of the output world under smart rendering (the plain render is 8-bit).
    void SetOutputFormat(uint32_t pixelFormat) { outputFormat = pixelFormat; }
    void SetRenderEngine(bool on) { renderEngine = on; }
    void SetQuality(int32_t quality);
    /// Suites the host pretends not to have (name, version).
    void RemoveSuite(const std::string& name, int32_t version);
    /// Refuse every parameter check-out (error 5).
    void SetRefuseCheckouts(bool on) { refuseCheckouts = on; }
    /// The input layer's pixels (straight colour), row 0 at the top.
    void SetInputPixel(int32_t x, int32_t y, const FloatColor& color);
    void FillInput(const FloatColor& color);

    /// Gives a layer parameter a layer of that size, filled with one colour (a size of 0
    /// takes the layer away again).
    void SetParamLayer(int32_t index, int32_t width, int32_t height, const FloatColor& fill);

    // The composition.
    int32_t AddLayer(const Layer& layer);
    Layer& LayerAt(int32_t i) { return *compLayers[size_t(i)]; }
    /// The composition's active camera (a layer index), or -1.
    void SetActiveCamera(int32_t layerIndex) { activeCamera = layerIndex; }

    // Commands. Each answers the effect's error code.
    HostError About();
    HostError GlobalSetup();
    HostError ParamsSetup();
    HostError SequenceSetup();
    HostError SequenceResetup();
    HostError SequenceFlatten();
    HostError SequenceSetdown();
    HostError GlobalSetdown();
    HostError UserChangedParam(int32_t index);
    HostError UpdateParamsUI();
    /// The dialog command (the effect's options button).
    HostError DoDialog();
    HostError Event(HostEventExtra& event);
    /// Renders the frame (pre-render and smart render, or the plain render).
    HostError RenderFrame(int32_t frame);
    /// Sends any command with the current records.
    HostError Send(int32_t command, void* extra);

    // What the effect left.
    const char* ReturnMessage() const { return outData.returnMsg; }
    uint32_t OutFlags() const { return outData.outFlags; }
    const HostOutData& LastOutData() const { return outData; }
    HostInData& InData() { return inData; }
    const HostWorld& Output() const { return outputWorld; }
    uint32_t OutputFormat() const { return outputWorldFormat; }
    /// The output pixel at (x, y) as straight colour.
    FloatColor OutputPixel(int32_t x, int32_t y) const;

    // Parameters (index 0 is the input layer).
    int32_t ParamCount() const { return int32_t(values.size()); }
    const HostParamDef& Definition(int32_t index) const { return definitions[size_t(index)]; }
    HostParamDef& Value(int32_t index) { return values[size_t(index)]; }
    void SetKeyframes(int32_t index, Keyframes keys) { keyframes[index] = std::move(keys); }
    /// How many check-outs were not checked in yet.
    int32_t OpenCheckouts() const { return openCheckouts; }
    /// How many suites are acquired and not released.
    int32_t OpenSuites() const { return openSuites; }
    /// Custom-UI registrations received.
    int32_t UIRegistrations() const { return uiRegistrations; }

    // Sequence data: the handle the host keeps for the instance.
    HostHandle SequenceData() const { return inData.sequenceData; }
    void SetSequenceData(HostHandle handle) { inData.sequenceData = handle; }
    /// A copy of the bytes of the sequence data (empty when none).
    std::vector<uint8_t> SequenceBytes() const;
    /// Replaces the sequence data (disposed) by a new handle holding the bytes.
    void SetSequenceBytes(const std::vector<uint8_t>& bytes);

    /// Progress reports (done, total) of renders; abort answers the effect's abort
    /// question (non-zero stops the render).
    void SetProgressListener(std::function<void(int32_t, int32_t)> listener) { progressListener = std::move(listener); }
    void SetAbortAnswer(HostError answer) { abortAnswer = answer; }

    /// Makes the host the one its callbacks answer for, outside a command (for code that
    /// talks to the host's suites directly).
    class ActiveScope {
    public:
        explicit ActiveScope(StandInHost& host);
        ~ActiveScope();
        ActiveScope(const ActiveScope&) = delete;
        ActiveScope& operator=(const ActiveScope&) = delete;

    private:
        StandInHost* saved;
    };

    // Trampolines of the callbacks (one host is active while it sends a command).
    struct Callbacks;
    friend struct Callbacks;

private:
    struct WorldBuffer {
        std::vector<uint8_t> bytes;
        HostWorld world;
    };
    void MakeWorld(WorldBuffer& buffer, int32_t width, int32_t height, uint32_t pixelFormat);
    void FillInputWorld(WorldBuffer& buffer, uint32_t pixelFormat, int32_t width, int32_t height);
    int32_t OutputWidth() const;
    int32_t OutputHeight() const;
    HostParamDef CheckoutValue(int32_t index, int32_t time);

    HostEffectEntry effectEntry = nullptr;
    void* module = nullptr;

    HostInData inData;
    HostOutData outData;
    HostHandle globalData = nullptr;
    bool smartRender = true;
    bool renderEngine = false;
    bool refuseCheckouts = false;
    uint32_t outputFormat = kHostPixelFormatArgb32;
    int32_t frameCount = 30;

    std::vector<HostParamDef> definitions;
    std::vector<std::unique_ptr<std::string>> choiceNames;
    std::vector<HostParamDef> values;
    std::vector<HostParamDef*> paramPointers;
    std::map<int32_t, Keyframes> keyframes;
    int32_t openCheckouts = 0;
    int32_t openSuites = 0;
    int32_t uiRegistrations = 0;
    std::vector<std::pair<std::string, int32_t>> removedSuites;

    std::vector<FloatColor> inputPixels;
    WorldBuffer inputWorld;
    WorldBuffer outputBuffer;
    HostWorld outputWorld;
    uint32_t outputWorldFormat = kHostPixelFormatArgb32;
    /// Smart-render checkouts: id → parameter index.
    std::map<int32_t, int32_t> layerCheckouts;
    std::map<int32_t, std::unique_ptr<WorldBuffer>> checkoutWorlds;
    std::map<int32_t, std::unique_ptr<WorldBuffer>> paramLayers;

    std::vector<std::unique_ptr<Layer>> compLayers;
    int32_t activeCamera = -1;

    std::function<void(int32_t, int32_t)> progressListener;
    HostError abortAnswer = kHostErrNone;
};
