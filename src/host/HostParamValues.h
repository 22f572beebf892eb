#pragma once

#include "foundation/FloatColor.h"

#include "platform/HostEffectAPI.h"

#include <cstdint>

class HostSuiteCache;

/// Reads of the effect's own parameters at a host time (a negative time reads at 0),
/// through the host's parameter check-out and check-in. When the host refuses the
/// check-out, the parameter's defined default is answered and nothing is checked in.
double ReadFloatParam(const HostInData& inData, int32_t index, int32_t time);
bool ReadCheckboxParam(const HostInData& inData, int32_t index, int32_t time);
/// The chosen item counted from 0.
int32_t ReadPopupParam(const HostInData& inData, int32_t index, int32_t time);
/// Red, green and blue / 255, alpha 1 (the host's alpha is not read).
FloatColor ReadColorParam(const HostInData& inData, int32_t index, int32_t time);

/// The depth-of-field settings of a camera layer at its current composition time:
/// enabled, and focus distance and blur level when enabled (both 0 otherwise).
struct CameraDepthOfField {
    bool enabled = false;
    double focusDistance = 0;
    double blurLevel = 0;
};
CameraDepthOfField ReadCameraDepthOfField(HostSuiteCache& suites, int32_t pluginId, HostLayer cameraLayer);
