#pragma once

#include "host/HostCallFrame.h"
#include "host/LinkedLayers.h"

#include "foundation/FloatColor.h"
#include "foundation/GrowArray.h"

#include "platform/HostEffectAPI.h"

#include <cstdint>
#include <functional>
#include <memory>

class ImageBuffer;
class MemCmdIO;
class TolbraneApp;

/// The host's record of a live effect instance (16 bytes): the tag "LIVE" and, from byte
/// 8, the instance's address.
struct LiveSequenceData {
    char tag[4];
    uint32_t unused;
    class TolbranePlug* plug;
};
static_assert(sizeof(LiveSequenceData) == 16, "the live record is 16 bytes");

/// The host's record of a flattened instance: the tag "FLAT", the whole record's size in
/// bytes (little-endian), then the scene as scene-command text and one spare byte.
struct FlatSequenceData {
    static constexpr int32_t kTextOffset = 8;
    char tag[4];
    uint32_t size;
};

/// One effect instance: it keeps the host-call records of the command under way, owns the
/// instance's application object and turns the instance's scene into the host's sequence
/// data and back. `DravonelPlug` adds the product's behaviour.
class TolbranePlug {
public:
    explicit TolbranePlug(int32_t kind);
    /// Deletes the application when one is still open.
    virtual ~TolbranePlug();
    TolbranePlug(const TolbranePlug&) = delete;
    TolbranePlug& operator=(const TolbranePlug&) = delete;

    /// Whether the address is a live instance (the sequence data of a host is not trusted).
    static bool IsLivePlug(const TolbranePlug* plug);

    bool WantsInputLayer() const { return smartRender; }
    bool IsKindTwo() const { return kind == 2; }
    bool GetOptionByte() const { return sceneOption; }
    void SetOptionByte(bool on) { sceneOption = on; }
    bool GetOutputOption() const { return outputOption; }
    void SetOutputOption(bool on) { outputOption = on; }
    int32_t Kind() const { return kind; }
    int32_t PluginId() const { return pluginId; }
    void SetPluginId(int32_t id) { pluginId = id; }

    // Host-call frames.
    void StoreHostCall(const HostCallFrame& frame) { current = frame; }
    int32_t PushHostCall() { return frames.Append(current); }
    void PopHostCall();
    void ResetState() { runningState = 0; }
    const HostCallFrame& Call() const { return current; }
    int32_t FrameDepth() const { return frames.Count(); }

    /// The layer parameter's size when its layer has pixels at the current time.
    bool GetLayerParamSize(int32_t index, int32_t& outWidth, int32_t& outHeight) const;

    TolbraneApp* GetApp() const { return app.get(); }

    /// Creates (unless given) and initialises the application and opens the start-up
    /// project. 0, or -1 when the application cannot be initialised.
    virtual int StartApp(TolbraneApp* existing, bool showStartup);
    /// Called after the scene was written; non-zero when it ended the stream itself.
    [[nodiscard]] virtual int WriteExtraFlatData(MemCmdIO& stream);
    /// The scene (with the scene option) as scene-command text in a new host handle from
    /// byte 8, ended by "**EndOfStream**"; null when nothing could be written.
    HostHandle WriteSceneToMemory();
    virtual int SaveToPushPopScenes(MemCmdIO* stream);
    virtual bool CanReadFlatData(const uint8_t* data, int64_t size, const HostInData* inData);
    /// Starts the application and reads the flat record's scene. 0, 512 when no
    /// application could be started, or the reader's error.
    virtual HostError ReadFlatData(HostHandle handle, const uint8_t* data, uint32_t size);
    /// Deletes the application. 0.
    virtual int CloseApp();
    /// The flat record of the instance (the host's to keep), or null when the scene could
    /// not be written.
    HostHandle Flatten();

    virtual int UserChangedParam(int32_t index);
    virtual int UpdateParamsUI();
    virtual int DoDialog();
    HostError SmartPreRender();
    int SwapInFlatData();
    int RestoreSequenceData();
    /// Runs the work with the flat record in the host's sequence-data slot (so that the
    /// host can save the project meanwhile); the live record is back afterwards, also when
    /// the work raises.
    void RunWithFlatData(const std::function<void()>& work);
    virtual int PushSceneToHost();
    virtual int PopSceneFromHost();
    virtual int OnSequenceSetup();
    virtual int OnSequenceResetup();


    // Typed parameter access at the current time.
    double GetFloatParam(int32_t index) const;
    bool GetCheckboxParam(int32_t index) const;
    int32_t GetPopupParam(int32_t index) const;
    FloatColor GetColorParam(int32_t index) const;
    /// Writes when the value differs by more than 0.00001 from the host's (rounded to
    /// single precision); marks the parameter changed and answers true then.
    bool SetFloatParam(int32_t index, double value);
    bool SetColorParam(int32_t index, const FloatColor& color);
    bool SetPopupParam(int32_t index, int32_t item);
    HostError UpdateParamUI(int32_t index);

protected:
    /// The parameter in the host's array of the current call, or null.
    HostParamDef* ParamAt(int32_t index) const;

    std::unique_ptr<TolbraneApp> app;

private:
    int32_t pluginId = 0;
    uint64_t runningState = 0;
    HostHandle savedSequenceData = nullptr;
    bool smartRender = false;
    HostCallFrame current;
    GrowArray<HostCallFrame> frames;
    bool sceneOption = true;
    bool outputOption = false;
    int32_t kind;
};
