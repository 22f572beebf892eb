#pragma once

#include "foundation/FloatColor.h"
#include "foundation/Matrix4.h"

#include "platform/HostEffectAPI.h"

#include <cstdint>

class Camera;
class PixelStore;

/// Conversions between the host's layer space and pixels and the scene's own values.
/// Host pixels are alpha, red, green, blue; 8-bit channels map to 0..1 by 1/255, 16-bit
/// channels by 1/32768, float channels unchanged. Host layer space has its origin at the
/// top-left corner, y down and z away from the viewer; scene space has its origin at the
/// frame's centre, y up and z towards the viewer.

/// Bytes per pixel of a host pixel format (16 float, 8 16-bit, 4 any other code).
int32_t HostPixelBytes(uint32_t pixelFormat);

/// Reads the pixel at (x, y) of a host pixel block as straight colour. The caller keeps
/// (x, y) inside the block.
void ReadHostPixel(const uint8_t* pixels, int64_t rowBytes, uint32_t pixelFormat, int32_t x, int32_t y,
                   FloatColor& outColor);
/// Writes a colour into the pixel at (x, y). 8-bit and 16-bit channels are clamped to 0..1
/// first and truncated (0.5 gives 127 in 8 bits); float channels are copied.
void WriteHostPixel(uint8_t* pixels, int64_t rowBytes, uint32_t pixelFormat, int32_t x, int32_t y,
                    const FloatColor& color);

/// The scene-space matrix of a host layer-to-world matrix for a frame of width × height
/// pixels with the given pixel aspect: the origin moves to the frame's centre, y and z
/// turn round, and x is scaled by the aspect.
Matrix4 HostToSceneMatrix(const Matrix4& hostMatrix, double width, double height, double pixelAspect);

/// Puts the camera under host control: mode 3, its transform = the scene matrix of the
/// host matrix, perspective projection, no under-scan. The field of view is left alone.
void SetCameraFromHostMatrix(Camera& camera, double width, double height, const Matrix4& hostMatrix,
                             double pixelAspect);

/// Fills a pixel store of the world's size from a host world: row r of the world goes to
/// row height − 1 − r of the store (the store's row 0 is the bottom), shifted by the
/// offsets (fractions of the width and height, wrapping round, blended between pixels for
/// fractional shifts). floatStore chooses float or 8-bit store pixels. Returns whether any
/// pixel has alpha below 1. The store must have the world's width and height.
bool CopyHostWorldToPixels(const HostWorld& world, uint32_t pixelFormat, PixelStore& store, bool floatStore,
                           double horizontalOffset, double verticalOffset);

/// The application's background colour from "PF AE App Suite": 0 and the colour's red,
/// green and blue written, or the host's error with the colour unchanged.
HostError GetHostBackgroundColor(const HostInData& inData, HostColor16& outColor);
