/*
 * Describes the effect's parameters to the host and keeps the list that owns them. Each kind
 * starts from BaseDefinition, adds its type, flags and values, and goes through AddDefinition to
 * the host. AddParamsToHost does this in list order, and FindParam relies on that order matching
 * the parameter indices. During smart pre-render, image parameters also check their layers out.
 */
#include "host/qvParam.h"

#include "host/EffectResources.h"

#include <cstring>

// A negative id means the index serves as id: index 12 with id -1 gets id 12. Inside the
// parentheses the names are the arguments, not the members.
qvParam::qvParam(const char* label, int32_t index, int32_t id)
    : id(id < 0 ? index : id), index(index), label(label) {}

void qvParam::SmartPreRenderHook(HostInData&, HostSmartPreRenderExtra&) const {}

HostParamDef qvParam::BaseDefinition() const {
    HostParamDef definition;
    definition.id = id;
    label.CopyTo(definition.name, int32_t(sizeof definition.name));
    if (disabled) definition.uiFlags |= kParamUIFlagDisabled;
    if (hidden) definition.uiFlags |= kParamUIFlagNoEffectControlsUI;
    return definition;
}

HostError qvParam::AddDefinition(const HostCallFrame& call, const HostParamDef& definition) {
    const HostInData* in = call.inData;
    if (in == nullptr || in->interact == nullptr || in->interact->addParam == nullptr) return kHostErrBadCallbackParam;
    return in->interact->addParam(in->effectRef, -1, &definition);
}

HostError qvCheckboxParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamCheckbox;
    d.flags = IsAnimatable() ? 96 : 98;
    d.checkbox.value = d.checkbox.defaultValue = value ? 1 : 0;
    d.checkbox.label = "";
    return AddDefinition(call, d);
}

void qvSliderParam::SetRanges(double validMinimum, double validMaximum, double sliderMinimum, double sliderMaximum,
                              int16_t decimals) {
    validMin = validMinimum;
    validMax = validMaximum;
    sliderMin = sliderMinimum;
    sliderMax = sliderMaximum;
    precision = decimals;
}

HostError qvSliderParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamFloatSlider;
    d.flags = 96;
    d.floatSlider.value = d.floatSlider.defaultValue = value;
    // The four limits are narrowed to single precision for the host.
    d.floatSlider.validMin = float(validMin);
    d.floatSlider.validMax = float(validMax);
    d.floatSlider.sliderMin = float(sliderMin);
    d.floatSlider.sliderMax = float(sliderMax);
    d.floatSlider.precision = precision;
    d.floatSlider.displayFlags = 0;
    d.floatSlider.curveTolerance = 0.05f;
    return AddDefinition(call, d);
}

// Scales by 256 and cuts off the fraction: 0.5 gives 128, and 1.0 would give 256 and is held at
// 255. The first test is written as a negation so that NaN gives 0 like negative values. The cap
// comes before the cast, since converting an out-of-range float to a byte is undefined.
uint8_t ColorChannelToByte(float channel) {
    if (!(channel > 0.0f)) return 0;
    const float scaled = channel * 256.0f;
    return scaled >= 255.0f ? 255 : uint8_t(scaled);
}

// Keeps the float channels and their bytes in step; AddToHost reads the bytes, so a colour must be
// changed through here. Alpha gets no byte, and the host is given 255.
void qvColorParam::SetColor(float r, float g, float b, float a) {
    red = r;
    green = g;
    blue = b;
    alpha = a;
    bytes[0] = ColorChannelToByte(r);
    bytes[1] = ColorChannelToByte(g);
    bytes[2] = ColorChannelToByte(b);
}

const uint8_t* qvColorParam::DefaultBytes() const { return bytes; }

HostError qvColorParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamColor;
    d.flags = 96;
    // The same conversion as the write-back of scene colours, so that defining the
    // parameter and reading the scene into it agree and mark nothing changed.
    d.color = {255, bytes[0], bytes[1], bytes[2]};
    d.colorDefault = d.color;
    return AddDefinition(call, d);
}

HostError qvGroupParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = isStart ? kParamGroupStart : kParamGroupEnd;
    d.flags = open ? 0 : kParamFlagCollapse;
    return AddDefinition(call, d) == kHostErrNone ? kHostErrNone : -1;
}

void qvMenuParam::AddItem(const char* text) { items.Append(ByteString(text)); }

// Joins the items with '|', the host's separator, and turns "---" into "(-", its mark for a
// dividing line: Add, ---, Mix gives "Add|(-|Mix". An item's text must not contain '|', or the
// string would hold more choices than numChoices says.
ByteString qvMenuParam::ChoiceString() const {
    ByteString choices;
    for (int32_t i = 0; i < items.Count(); ++i) {
        if (i > 0) choices.AppendChar('|');
        choices.AppendCString(std::strcmp(items[i].CStr(), "---") == 0 ? "(-" : items[i].CStr());
    }
    return choices;
}

HostError qvMenuParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamPopup;
    d.flags = 66;
    // The menu's value counts from 0, the host's from 1.
    d.popup.value = d.popup.defaultValue = value + 1;
    d.popup.numChoices = items.Count();
    // The string needs a name of its own: `names` points into it and must stay valid until
    // AddDefinition returns.
    const ByteString choices = ChoiceString();
    d.popup.names = choices.CStr();
    return AddDefinition(call, d) == kHostErrNone ? kHostErrNone : -1;
}

HostError qvImageParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamLayer;
    d.flags = 64;
    return AddDefinition(call, d) == kHostErrNone ? kHostErrNone : -1;
}

// Checks the layer out under its own index as id. Failures are not passed on, so one layer cannot
// stop the pre-render.
void qvImageParam::SmartPreRenderHook(HostInData& inData, HostSmartPreRenderExtra& extra) const {
    if (extra.callbacks == nullptr || extra.callbacks->checkoutLayer == nullptr) return;
    HostRenderRequest request = extra.outputRequest != nullptr ? *extra.outputRequest : HostRenderRequest{};
    request.preserveRgbOfZeroAlpha = 1;
    if (inData.interact != nullptr && inData.interact->checkoutParam != nullptr) {
        HostParamDef param;
        if (inData.interact->checkoutParam(inData.effectRef, Index(), inData.currentTime, inData.timeStep,
                                           inData.timeScale, &param) == kHostErrNone) {
            // Asks for the whole layer in place of the host's output area. If the parameter cannot
            // be checked out, the host's rectangle stays.
            request.rect = {0, 0, param.layer.width, param.layer.height};
            if (inData.interact->checkinParam != nullptr) inData.interact->checkinParam(inData.effectRef, &param);
        }
    }
    HostCheckoutResult result;
    extra.callbacks->checkoutLayer(inData.effectRef, Index(), Index(), &request, inData.currentTime, inData.timeStep,
                                   inData.timeScale, &result);
}

HostError qvCustomUIParam::AddToHost(const HostCallFrame& call) const {
    HostParamDef d = BaseDefinition();
    d.paramType = kParamNoData;
    d.flags = 66;
    // This assignment discards the flags set by BaseDefinition, which is why the disabled flag is
    // added again below.
    d.uiFlags = IsHidden() ? kParamUIFlagNoEffectControlsUI : (kParamUIFlagDontEraseControl | kParamUIFlagControl);
    if (IsDisabled()) d.uiFlags |= kParamUIFlagDisabled;
    d.uiWidth = int16_t(uiWidth);
    d.uiHeight = int16_t(uiHeight);
    d.arb.id = int16_t(Id());
    d.arb.value = nullptr;
    d.arb.refcon = referenceValue;
    return AddDefinition(call, d) == kHostErrNone ? kHostErrNone : -1;
}

const ResourcePicture* qvPictureButtonParam::GetPicture() const { return FindResourcePicture(pictureNumber); }

namespace {
// The list owns its definitions; they go when the module unloads.
struct ParamListOwner {
    GrowArray<qvParam*> list;
    ~ParamListOwner() {
        for (qvParam* param : list) delete param;
    }
};
}  // namespace

GrowArray<qvParam*>& GetParamList() {
    static ParamListOwner owner;
    return owner.list;
}

// Deletes the definitions, so pointers obtained from FindParam or the list are invalid afterwards.
// Emptying the list keeps its owner from deleting them a second time at unload.
void ClearParamList() {
    GrowArray<qvParam*>& list = GetParamList();
    for (qvParam* param : list) delete param;
    list.Resize(0);
}

// Parameter 5 is looked up at position 4, and its own index must agree, so definitions have to be
// appended in index order starting at 1. Index 0 gives null.
qvParam* FindParam(int32_t index) {
    const GrowArray<qvParam*>& list = GetParamList();
    if (index < 1 || index > list.Count()) return nullptr;
    qvParam* param = list[index - 1];
    return param != nullptr && param->Index() == index ? param : nullptr;
}

// A parameter the host refuses does not stop the others; the returned error comes from the
// custom-UI registration alone.
HostError AddParamsToHost(const HostCallFrame& call) {
    for (const qvParam* param : GetParamList()) (void)param->AddToHost(call);
    // One more than the list, for the parameter at index 0 that has no definition here: 20
    // definitions give 21.
    if (call.outData != nullptr) call.outData->numParams = GetParamList().Count() + 1;
    const HostInData* in = call.inData;
    if (in == nullptr || in->interact == nullptr || in->interact->registerUI == nullptr) return kHostErrBadCallbackParam;
    HostCustomUIInfo info;
    info.events = 4;
    return in->interact->registerUI(in->effectRef, &info);
}
