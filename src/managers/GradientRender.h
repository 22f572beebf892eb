#pragma once

#include "render/GradientTargetMask.h"
#include "foundation/FloatColor.h"

#include <cstdint>
#include <functional>

class Gradient;

/// The settings of a gradient render (the gradient effect's unit): where and how large the
/// ramp lies, its rings, anti-aliasing, gain and how it meets the source pixels.
struct GradientRenderSettings {
    double centreX = 0.0, centreY = 0.0;  ///< pixels, rows from the top
    double size = 100.0;
    double angle = 0.0;  ///< degrees
    double angularSize = 360.0;
    double aspectPercent = 100.0;
    bool reverse = false;
    int32_t lookupMode = 1;
    double lookupPercent = 0.0;
    double ringGrowthPercent = 100.0;
    double driftAngle = 0.0;
    double driftPercent = 0.0;
    int32_t smoothness = 10;
    double gain = 1.0;
    /// 1 normal, 2 screen, 3 multiply, 4 overlay, 5 add, 6 screen then multiply, 7 screen,
    /// overlay, multiply, 8 multiply then screen.
    int32_t blendMode = 1;
    bool composite = false;
    /// Where the gradient applies (the area pass): the whole frame unless set otherwise.
    GradientTargetSettings target{.targetType = 1};
    /// Keeps the covered area from growing over the source's opaque pixels.
    bool boundsFlag = false;
};

/// Asked once per row with (row, rows); answers true, with a code, to stop the render.
using GradientProgress = std::function<bool(int32_t row, int32_t rows, int32_t& outCode)>;

/// Renders the gradient into `destination` (width x height straight RGBA pixels, rows from
/// the top, each row followed by `destinationExtra` unused pixels) over `source` (same
/// layout with `sourceExtra`). Corners of each pixel are sampled (its centre in draft), and
/// a pixel whose corners differ visibly is sampled on a finer grid. 0, or the code with which
/// the progress function stopped it (what was written stays).
int32_t RenderGradient(const Gradient& gradient, const GradientRenderSettings& settings, const FloatColor* source,
                       int32_t sourceExtra, FloatColor* destination, int32_t destinationExtra, int32_t width,
                       int32_t height, double xScale, bool draft, bool keepRaw, const GradientProgress& progress);
