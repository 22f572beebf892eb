#pragma once

#include "render/ImageBuffer.h"

#include <cstdint>
#include <functional>

/// Where a gradient effect paints: the target settings its renderer reads from the unit.
struct GradientTargetSettings {
    /// 1 whole frame, 2 alpha, 3 brightness, 4 brightness × alpha, 5 circle, 6 circle × alpha,
    /// 7 square, 8 square × alpha.
    int32_t targetType = 2;
    /// 1 none, 2 invert, 3 edges only, 4 inner glow, 5 outer glow.
    int32_t targetProcessing = 1;
    /// Half width and half height of the square, radii of the circle, in pixels.
    double sizeH = 0.0;
    double sizeV = 0.0;
    double shear = 0.0;
    /// Centre of the shape in pixels, y counted from the source's top row.
    double positionX = 0.0;
    double positionY = 0.0;
    /// Width of the outline band of "edges only".
    double thickness = 0.0;
    /// Blur radius of the finished mask.
    double feather = 0.0;
    double brightCutoff = 1.0;
    double darkCutoff = 0.0;
    bool showTarget = false;
};

/// Called before each source row with (rows done, rows in all, where to put a result);
/// true aborts the build.
using GradientMaskProgress = std::function<bool(int32_t, int32_t, int32_t*)>;

/// Builds the mask (alpha 1 where the gradient applies) from straight RGBA source rows, each
/// followed by rowGap skipped pixels; source row y becomes mask row height − 1 − y. aspect
/// scales horizontal distances. Widens maskBounds over the covered mask pixels and
/// sourceBounds over the source's non-transparent ones. A brightness target without feather
/// is given a feather of 1 in the settings. Returns the progress callback's result when it
/// aborts, else 0. The mask must be at least width × height.
int32_t BuildGradientTargetMask(ImageBuffer& mask, GradientTargetSettings& settings, const float* source,
                                int32_t rowGap, int32_t width, int32_t height, double aspect, bool boxMode,
                                PixelBounds& maskBounds, PixelBounds& sourceBounds,
                                const GradientMaskProgress& progress);
