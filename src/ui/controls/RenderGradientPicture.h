#pragma once

#include <cstdint>
#include <memory>

class Gradient;
class qvPicture;

/// The display picture of a gradient: w × h pixels, 32 bits (blue, green, red, alpha bytes),
/// owned by the caller. `shape` is a `Gradient::Type` (other values give transparent black),
/// `angle` in degrees, `scale` positive, `samples` per side (n × n samples per pixel). The
/// checkerboard shows through transparent parts, `border` paints a black edge, `opaque`
/// stores alpha 255, `rangeMode` evaluates outside 0..1 as nothing instead of clamping.
/// Throws the failure exception when the picture cannot be made.
std::unique_ptr<qvPicture> RenderGradientPicture(const Gradient& gradient, int32_t width, int32_t height, int32_t shape,
                                                 double angle, double scale, bool checkerboard, bool border,
                                                 bool opaque, bool rangeMode, int32_t samples);
