#pragma once

#include "host/HostCallFrame.h"

#include <cstdint>

/// The effect's parameters by host index (0 is the input layer).
namespace EffectParams {
inline constexpr int32_t kScenePreview = 1;
inline constexpr int32_t kUseCompCamera = 2;
inline constexpr int32_t kUseCompLights = 3;
inline constexpr int32_t kCameraGroup = 4;
inline constexpr int32_t kCameraType = 5;
inline constexpr int32_t kCameraEyeX = 6;
inline constexpr int32_t kCameraTargetX = 9;
inline constexpr int32_t kCameraDistance = 12;
inline constexpr int32_t kCameraTumbleLeft = 13;
inline constexpr int32_t kCameraTumbleUp = 14;
inline constexpr int32_t kCameraRoll = 15;
inline constexpr int32_t kCameraOrthoSize = 16;
inline constexpr int32_t kCameraGroupEnd = 17;
inline constexpr int32_t kLightsGroup = 18;
inline constexpr int32_t kLightsGroupEnd = 31;
inline constexpr int32_t kSetsGroup = 32;
/// Set n (1..16) occupies 17 parameters from 17 (n − 1) + 33.
inline constexpr int32_t kFirstSetParam = 33;
inline constexpr int32_t kLastSetParam = 304;
inline constexpr int32_t kSetCount = 16;
inline constexpr int32_t kParamsPerSet = 17;
inline constexpr int32_t kSetsGroupEnd = 305;
inline constexpr int32_t kLayerMapsGroup = 306;
/// Layer map k (1..16) is parameter 306 + k.
inline constexpr int32_t kFirstLayerMap = 307;
inline constexpr int32_t kLayerMapCount = 16;
inline constexpr int32_t kLayerMapsGroupEnd = 323;
inline constexpr int32_t kCompositeOnOriginal = 324;
inline constexpr int32_t kOnlineDocumentation = 325;
inline constexpr int32_t kCount = 325;

/// The "intensity" parameter of light k = 1..3 (colour one before, direction and
/// elevation after).
constexpr int32_t LightBase(int32_t k) { return 16 + 4 * k; }
/// The "X Pivot" parameter of set n = 1..16; the Set's other parameters lie around it.
constexpr int32_t SetPivotX(int32_t n) { return 39 + 17 * (n - 1); }
}  // namespace EffectParams

/// The host's effect-API version must be 12.12 or later.
bool HostVersionSupported(uint16_t major, uint16_t minor);

/// Writes the effect's version and flags into the out-data record.
void WriteEffectVersionAndFlags(HostOutData& outData);

/// Appends the effect's 325 definitions to the global list, emptied first.
void DefineEffectParams();

/// Global set-up's parameter step: refuses a host older than 12.12 ("3D Dravonel
/// requires After Effects 7.0 and above." and 512, nothing defined), else writes the
/// version and flags and defines the parameters. 0 or 512.
HostError SetupEffectParams(const HostCallFrame& call);
