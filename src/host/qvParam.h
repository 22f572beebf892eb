#pragma once

#include "host/HostCallFrame.h"

#include "foundation/ByteString.h"
#include "foundation/GrowArray.h"

#include <cstdint>

class qvWindow;

/// One effect parameter as the effect defines it to the host: its host identifier (kept
/// across versions), its index in the host's parameter array (0 is the input layer), its
/// label and the value the definition hands over as value and default. Definitions live
/// in the process-wide list (`GetParamList`) from global set-up until the module unloads.
class qvParam {
public:
    /// A negative id means: the same as the index.
    qvParam(const char* label, int32_t index, int32_t id);
    virtual ~qvParam() = default;
    qvParam(const qvParam&) = delete;
    qvParam& operator=(const qvParam&) = delete;

    /// Adds the definition through the host's add-parameter callback; 0 on success.
    virtual HostError AddToHost(const HostCallFrame& call) const = 0;
    /// Asks, at smart pre-render, for the pixels the render will read (layers only).
    virtual void SmartPreRenderHook(HostInData& inData, HostSmartPreRenderExtra& extra) const;

    int32_t Id() const { return id; }
    int32_t Index() const { return index; }
    const ByteString& Label() const { return label; }
    void SetDisabled(bool on) { disabled = on; }
    void SetHidden(bool on) { hidden = on; }
    void SetAnimatable(bool on) { animatable = on; }
    bool IsDisabled() const { return disabled; }
    bool IsHidden() const { return hidden; }
    bool IsAnimatable() const { return animatable; }

protected:
    /// A zeroed definition with the id, the label and the ui flags common to all kinds.
    HostParamDef BaseDefinition() const;
    /// Hands the definition to the host (appended).
    static HostError AddDefinition(const HostCallFrame& call, const HostParamDef& definition);

private:
    int32_t id;
    int32_t index;
    ByteString label;
    bool disabled = false;
    bool hidden = false;
    bool animatable = true;
};

class qvCheckboxParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SetValue(bool on) { value = on; }
    bool Value() const { return value; }

private:
    bool value = false;
};

/// A float slider; precision counts decimal places.
class qvSliderParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SetValue(double v) { value = v; }
    void SetRanges(double validMinimum, double validMaximum, double sliderMinimum, double sliderMaximum,
                   int16_t decimals);
    double Value() const { return value; }
    double ValidMin() const { return validMin; }
    double ValidMax() const { return validMax; }
    double SliderMin() const { return sliderMin; }
    double SliderMax() const { return sliderMax; }
    int16_t Precision() const { return precision; }

private:
    double validMin = 0, validMax = 100, sliderMin = 0, sliderMax = 100;
    int16_t precision = 0;
    double value = 0;
};

/// A colour; the host receives 8-bit channels (`ColorChannelToByte`) and alpha 255.
class qvColorParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SetColor(float r, float g, float b, float a);
    /// Red, green and blue as the host receives them.
    const uint8_t* DefaultBytes() const;

private:
    float red = 1, green = 1, blue = 1, alpha = 1;
    uint8_t bytes[3] = {255, 255, 255};
};

/// The start (collapsed unless open) or the end of a parameter group.
class qvGroupParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SetIsStart(bool on) { isStart = on; }
    void SetOpen(bool on) { open = on; }
    bool IsStart() const { return isStart; }

private:
    bool isStart = true;
    bool open = false;
};

/// A pop-up menu; values count from 0 here and from 1 at the host. An item "---" is a
/// separator.
class qvMenuParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void AddItem(const char* text);
    void SetValue(int32_t item) { value = item; }
    int32_t Value() const { return value; }
    int32_t ItemCount() const { return items.Count(); }
    /// The choices joined by "|" with separators as "(-", as the host receives them.
    ByteString ChoiceString() const;

private:
    GrowArray<ByteString> items;
    int32_t value = 0;
};

/// A layer parameter; its layer's pixels reach the scene as an image map.
class qvImageParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SmartPreRenderHook(HostInData& inData, HostSmartPreRenderExtra& extra) const override;
};

/// A parameter whose area in the effect controls the effect draws itself.
class qvCustomUIParam : public qvParam {
public:
    using qvParam::qvParam;
    HostError AddToHost(const HostCallFrame& call) const override;
    void SetUISize(int32_t width, int32_t height) {
        uiWidth = width;
        uiHeight = height;
    }
    void SetReferenceValue(int64_t value) { referenceValue = value; }
    int32_t UIWidth() const { return uiWidth; }
    int32_t UIHeight() const { return uiHeight; }
    int64_t ReferenceValue() const { return referenceValue; }
    /// The picture the area shows (picture buttons), or null.
    virtual const struct ResourcePicture* GetPicture() const { return nullptr; }
    /// The window the area shows (window parameters), or null.
    virtual qvWindow* GetWindow() const { return nullptr; }

    /// The last mouse-down in the area, for double-click detection.
    struct LastClick {
        uint32_t ticks = 0;
        int32_t h = 0;
        int32_t v = 0;
        bool valid = false;
    };
    LastClick& Click() const { return lastClick; }

private:
    int32_t uiWidth = 0, uiHeight = 0;
    int64_t referenceValue = 0;
    mutable LastClick lastClick;
};

/// A button showing a picture of the module's compiled-in pictures.
class qvPictureButtonParam : public qvCustomUIParam {
public:
    using qvCustomUIParam::qvCustomUIParam;
    void SetPictureNumber(int32_t number) { pictureNumber = number; }
    int32_t PictureNumber() const { return pictureNumber; }
    const ResourcePicture* GetPicture() const override;

private:
    int32_t pictureNumber = 0;
};

/// An area showing a toolkit window (the effects window).
class qvWindowParam : public qvCustomUIParam {
public:
    using qvCustomUIParam::qvCustomUIParam;
    void SetWindow(qvWindow* w) { window = w; }
    qvWindow* GetWindow() const override { return window; }

private:
    qvWindow* window = nullptr;
};

/// 8-bit channel of a colour channel 0..1 as the host stores colours: truncation of
/// channel × 256, clamped to 0..255, so that a byte read back as byte / 255 gives the
/// same byte again.
uint8_t ColorChannelToByte(float channel);

/// The process-wide definition list in host order (index 1 first). It owns the
/// definitions.
GrowArray<qvParam*>& GetParamList();
/// Deletes every definition and empties the list.
void ClearParamList();
/// The definition with that host index, or null.
qvParam* FindParam(int32_t index);

/// Parameter set-up: every definition adds itself; num_params = count + 1 (the input
/// layer); the custom UI is registered, whose result is answered.
HostError AddParamsToHost(const HostCallFrame& call);
