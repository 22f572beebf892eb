/*
 * Fetches parameter values and camera settings from the host in the form the renderer uses. The
 * parameter readers follow one pattern: check out, copy the value, check in, and on refusal fall
 * back to the effect's own definition of that parameter. A successful check-out must be paired
 * with a check-in on the same record. The depth-of-field read takes another path, through the
 * suites of the caller's cache.
 */
#include "host/HostParamValues.h"

#include "host/HostSuiteCache.h"
#include "host/qvParam.h"

// Checks the parameter out at the time; false when the host refused (then nothing is to
// be checked in and the record holds nothing the host filled).
static bool Checkout(const HostInData& inData, int32_t index, int32_t time, HostParamDef& outParam) {
    const HostInteractCallbacks* interact = inData.interact;
    // A host without the callback is treated like one that refuses, so callers take their
    // fallback.
    if (interact == nullptr || interact->checkoutParam == nullptr) return false;
    if (time < 0) time = 0;
    return interact->checkoutParam(inData.effectRef, index, time, inData.timeStep, inData.timeScale, &outParam) ==
           kHostErrNone;
}

static void Checkin(const HostInData& inData, HostParamDef& param) {
    if (inData.interact != nullptr && inData.interact->checkinParam != nullptr)
        inData.interact->checkinParam(inData.effectRef, &param);
}

double ReadFloatParam(const HostInData& inData, int32_t index, int32_t time) {
    HostParamDef param;
    if (!Checkout(inData, index, time, param)) {
        // The cast gives null both for an unknown index and for a parameter of another kind; the
        // answer is then 0.
        const auto* slider = dynamic_cast<const qvSliderParam*>(FindParam(index));
        return slider != nullptr ? slider->Value() : 0.0;
    }
    // The value is copied out before the check-in, so the record is not read after it has been
    // handed back.
    const double value = param.floatSlider.value;
    Checkin(inData, param);
    return value;
}

bool ReadCheckboxParam(const HostInData& inData, int32_t index, int32_t time) {
    HostParamDef param;
    if (!Checkout(inData, index, time, param)) {
        const auto* checkbox = dynamic_cast<const qvCheckboxParam*>(FindParam(index));
        // Without a matching checkbox definition the answer is false.
        return checkbox != nullptr && checkbox->Value();
    }
    const bool value = param.checkbox.value != 0;
    Checkin(inData, param);
    return value;
}

int32_t ReadPopupParam(const HostInData& inData, int32_t index, int32_t time) {
    HostParamDef param;
    if (!Checkout(inData, index, time, param)) {
        const auto* menu = dynamic_cast<const qvMenuParam*>(FindParam(index));
        return menu != nullptr ? menu->Value() : 0;
    }
    // The host counts items from 1, so its 3 is returned as 2. The fallback above returns Value()
    // without this subtraction.
    const int32_t value = param.popup.value - 1;
    Checkin(inData, param);
    return value;
}

FloatColor ReadColorParam(const HostInData& inData, int32_t index, int32_t time) {
    HostParamDef param;
    if (!Checkout(inData, index, time, param)) {
        const auto* color = dynamic_cast<const qvColorParam*>(FindParam(index));
        // Opaque white stands in when the index has no colour definition.
        if (color == nullptr) return {1, 1, 1, 1};
        const uint8_t* rgb = color->DefaultBytes();
        return {rgb[0] / 255.0f, rgb[1] / 255.0f, rgb[2] / 255.0f, 1.0f};
    }
    // Channels arrive as 0..255, so 51 becomes 0.2.
    const FloatColor value = {param.color.red / 255.0f, param.color.green / 255.0f, param.color.blue / 255.0f, 1.0f};
    Checkin(inData, param);
    return value;
}

CameraDepthOfField ReadCameraDepthOfField(HostSuiteCache& suites, int32_t pluginId, HostLayer cameraLayer) {
    CameraDepthOfField result;
    HostTime compTime;
    // Layer11() here and Stream7() below throw HostErrorException when the host lacks the suite,
    // so no default settings come back in that case.
    suites.Layer11().getLayerCurrentTime(cameraLayer, &compTime);
    // The reference is borrowed from the cache and must not be used once the cache has released
    // the suite.
    const HostStreamSuite7& streams = suites.Stream7();
    HostStreamValue value;
    streams.getLayerStreamValue(pluginId, cameraLayer, kStreamDepthOfField, &compTime, 0, &value);
    result.enabled = value.one != 0.0;
    // Returning here leaves focus distance and blur level at 0 and spares the host two further
    // stream reads.
    if (!result.enabled) return result;
    HostStreamValue focus, blur;
    streams.getLayerStreamValue(pluginId, cameraLayer, kStreamFocusDistance, &compTime, 0, &focus);
    streams.getLayerStreamValue(pluginId, cameraLayer, kStreamBlurLevel, &compTime, 0, &blur);
    result.focusDistance = focus.one;
    result.blurLevel = blur.one;
    return result;
}
