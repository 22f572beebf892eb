#pragma once

#include <cstdint>

/// Blend mode numbers. The names are what scene text stores for "blendingStyle" and
/// "ReflectivityBlendingStyle".
constexpr int kBlendModeNormal = 1;
constexpr int kBlendModeScreen = 2;
constexpr int kBlendModeMultiply = 3;
constexpr int kBlendModeOverlay = 4;
constexpr int kBlendModeSoftLight = 5;
constexpr int kBlendModeAdd = 6;
constexpr int kBlendModeMagicGlue1 = 7;
constexpr int kBlendModeMagicGlue2 = 8;
constexpr int kBlendModeMagicGlue3 = 9;

/// The stored name of a mode; any number outside 1..9 gives "Normal".
const char* BlendModeName(int mode);
/// The mode whose name equals the text exactly (case-sensitive; "Soft Light" is read as
/// SoftLight too); any other text, null included, gives 1.
int BlendModeFromName(const char* text);

// 8-bit kernels. Pixels are four bytes with straight colours; unless the name says
// otherwise the source is RGBA and the destination ARGB, updated in place.
void BlendOverBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
/// The source goes behind the destination.
void BlendBehindBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendScreenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendMultiplyBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendOverlayBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendSoftLightBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendAddBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendLinearLightBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendLightenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
void BlendDarkenBytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
/// Screen, then Multiply.
void BlendMagicGlue1Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
/// Screen, then Overlay, then Multiply.
void BlendMagicGlue2Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
/// Multiply, then Screen.
void BlendMagicGlue3Bytes(const uint8_t* sourceRgba, uint8_t* destinationArgb);
/// Normal blending with source and destination both RGBA.
void BlendOverRgba(const uint8_t* sourceRgba, uint8_t* destinationRgba);
/// Normal blending of an ARGB source into an RGBA destination.
void BlendOverArgbToRgba(const uint8_t* sourceArgb, uint8_t* destinationRgba);
/// Behind blending with source and destination both RGBA.
void BlendBehindRgba(const uint8_t* sourceRgba, uint8_t* destinationRgba);

/// 1 / index for 0 < index < 512, and 0 for index 0.
double ReciprocalTable(int index);
/// Divides the colour bytes by alpha when alpha is neither 0 nor 255 (limited to 255).
void UnpremultiplyArgbBytes(uint8_t* argb);
void UnpremultiplyRgbaBytes(uint8_t* rgba);
/// True when any colour component's premultiplied value, over 255, differs by at least the threshold.
bool BytesDifferPremultiplied(const uint8_t* firstRgba, const uint8_t* secondRgba, double threshold);
void CopyPixelBytes(uint8_t* destination, const uint8_t* source);
