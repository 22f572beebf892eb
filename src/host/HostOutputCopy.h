#pragma once

#include "platform/HostEffectAPI.h"

#include <cstdint>

class PixelStore;

/// A rendered frame as the output copy reads it: float or 8-bit RGBA pixels (straight
/// colour; the render was un-premultiplied before) and an optional shadow mask of one
/// double per pixel, rows of the image's width.
struct RenderedImageView {
    const PixelStore* store = nullptr;
    bool floatPixels = true;
    int32_t width = 0;
    int32_t height = 0;
    const double* shadowMask = nullptr;
};

/// Writes the image into the output world pixel by pixel in the output's format. Without
/// composite the image's colour goes out unchanged ((0, 0, 0, 0) without image); with it,
/// the image is laid over the input world's pixel, weighted by its alpha and by the shadow
/// mask. An image of another size than the output (a reduced-resolution frame of a host
/// without smart rendering) is scaled to the output, nearest pixel. Reads of the image,
/// its mask and the input are clamped to their sizes.
void CopyImageToWorld(const RenderedImageView* image, const HostWorld* input, uint32_t inputFormat,
                      const HostWorld& output, uint32_t outputFormat, bool composite);
