/*
 * Renders a gradient into a pixel buffer, alone or blended over source pixels. RenderGradient
 * turns the settings into a shape, has a mask built for the coverage and bounds, samples the
 * gradient into an intermediate image inside those bounds, and composes that image into the
 * destination in a last pass. The destination is written only in that pass, so a stop before it
 * leaves the buffer untouched. Colours are straight throughout, which is why transparent samples
 * and pixels are kept out of colour averages and mixes.
 */
#include "managers/GradientRender.h"

#include "materials/Gradient.h"
#include "materials/GradientShape.h"
#include "render/ImageBuffer.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {
// Red, green, blue and opacity of one gradient sample, as an array so that the channels can be
// looped over.
struct Sample {
    float rgba[4];
};
}  // namespace

// The tolerance lets a quotient count as whole when floating-point division lands just beside the
// integer.
static bool IsWhole(double value) { return std::fabs(value - std::round(value)) < 1e-9; }

// The shape of the render from its settings (the unit's fields).
static void BuildShape(const Gradient& gradient, const GradientRenderSettings& s, int32_t width, int32_t height,
                       GradientShape& shape) {
    const int32_t type = gradient.type;
    const bool angular = type == 1 || type == 2;
    // The remainder keeps the sign of the angle, so -30 has to be wrapped to 330.
    double angle = std::fmod(s.angle, 360.0);
    if (angle < 0) angle += 360.0;
    // Type 0 is turned back by a quarter: 30 becomes -60 and wraps to 300.
    if (type == 0) {
        angle -= 90.0;
        if (angle < 0) angle += 360.0;
    }
    shape.angle = angle;
    double angularSize = s.angularSize;
    // A size that divides the full turn evenly is nudged: 90 fits four times and becomes 90.001,
    // so the fourth repeat ends just past 360 instead of exactly on it.
    if (angularSize != 0.0 && std::fabs(angularSize) <= 360.0 && IsWhole(360.0 / angularSize)) angularSize += 0.001;
    shape.angularSize = angularSize;
    shape.inverseAngularSize = angularSize != 0.0 ? 1.0 / std::fabs(angularSize) : 1.0;
    const double aspect = s.aspectPercent * 0.01;
    // An aspect of 100 percent needs no correction, and one near zero is ignored because its
    // inverse would explode; 50 percent gives a factor of 2.
    shape.aspectOn = std::fabs(aspect - 1.0) > 0.0001 && std::fabs(aspect) > 0.001;
    shape.aspectFactor = shape.aspectOn ? 1.0 / aspect : 1.0;
    shape.aspectFactorSquared = shape.aspectFactor * shape.aspectFactor;
    shape.reverse = s.reverse;
    shape.lookupParameter = s.lookupPercent * 0.01;
    double size = angular ? angularSize : s.size;
    // Keeps the division below from meeting zero.
    if (size == 0.0) size = 0.001;
    shape.size = size;
    shape.inverseSize = 1.0 / size;
    shape.driftAmount = s.driftPercent * 0.01;
    // The drift is taken relative to the gradient's own angle, already adjusted above; equal
    // angles give the direction (0, 1). The constant converts degrees to radians.
    const double driftRadians = (s.driftAngle - angle) * 0.017453292519943295;
    shape.driftDirection[0] = std::sin(driftRadians);
    shape.driftDirection[1] = std::cos(driftRadians);

    const double growth = s.ringGrowthPercent * 0.01;
    // Ring tables are needed only when rings drift or, in lookup modes 1 and 2, change width;
    // otherwise they stay empty.
    if (shape.driftAmount > 0.0 || (std::fabs(growth - 1.0) > 1e-12 && (s.lookupMode == 1 || s.lookupMode == 2))) {
        // Rings until they cover the frame (or the full turn), or until they become too thin.
        const double outside = std::max({0.0, -s.centreX, s.centreX - width, -s.centreY, s.centreY - height});
        // The reach grows by the distance of the centre outside the frame: a 200 x 100 frame with
        // the centre 30 pixels to its left needs 4 * 200 + 30 = 830.
        const double reach = angular ? 360.0 : 4.0 * std::max(width, height) + outside;
        constexpr double minimum = 1.0;  // pixels, or degrees for the angular types
        double ringWidth = angular ? angularSize : size;
        double total = 0.0, cx = 0.0, cy = 0.0;
        constexpr int32_t kMaxRings = 100000;
        for (int32_t n = 0; n < kMaxRings; ++n) {
            // Shrinking rings may never add up to the reach, so they end by thinness instead:
            // width 8 at growth 0.5 gives rings of 8, 4 and 2 and stops at 1. The ring limit
            // bounds growths so close to 1 that neither test is met soon.
            if (n >= 2 && (growth >= 1.0 ? total > reach : std::fabs(ringWidth) <= minimum)) break;
            total += std::fabs(ringWidth);
            shape.ringWidths.Append(ringWidth);
            shape.inverseRingWidths.Append(1.0 / std::fabs(ringWidth));
            shape.ringExtents.Append(total);
            shape.ringCentres.Append(cx), shape.ringCentres.Append(cy);
            shape.ringCentreOffsets.Append(cx), shape.ringCentreOffsets.Append(cy);
            // The centre moves by the drift share of the next ring's width: width 100, drift 0.5
            // and growth 1 put the centres at 0, 50 and 100 along the drift direction.
            const double step = std::fabs(ringWidth) * shape.driftAmount * growth;
            cx += step * shape.driftDirection[0];
            cy += step * shape.driftDirection[1];
            ringWidth *= growth;
            // With zero growth the next ring would have no width and an infinite inverse, so a
            // single ring is kept.
            if (growth <= 0.0) break;
        }
    }
    SetZRotationDegrees(shape.transform, angle + (angular ? 180.0 : 0.0));
}

static float MaxChannelDifference(const Sample* samples, int32_t count) {
    float lowest[4] = {1e30f, 1e30f, 1e30f, 1e30f}, highest[4] = {-1e30f, -1e30f, -1e30f, -1e30f};
    for (int32_t k = 0; k < count; ++k) {
        const float* c = samples[k].rgba;
        // A transparent sample has no meaningful colour, so only its opacity is compared.
        const int32_t first = c[3] > 0.0f ? 0 : 3;
        for (int32_t ch = first; ch < 4; ++ch) {
            lowest[ch] = std::min(lowest[ch], c[ch]);
            highest[ch] = std::max(highest[ch], c[ch]);
        }
    }
    float difference = 0.0f;
    for (int32_t ch = 0; ch < 4; ++ch) {
        // A colour channel that no sample contributed to still has its highest below its lowest
        // and is skipped.
        if (highest[ch] >= lowest[ch]) difference = std::max(difference, highest[ch] - lowest[ch]);
    }
    return difference;
}

// One channel of each blend kernel (straight colours).
static float Kernel(int32_t kind, float base, float layer) {
    switch (kind) {
        case 2:
            return 1.0f - (1.0f - base) * (1.0f - layer);
        case 3:
            return base * layer;
        case 4:
            // The base picks the branch: base 0.25 with layer 0.8 gives 0.4, base 0.75 with the
            // same layer gives 0.9.
            return base < 0.5f ? 2.0f * base * layer : 1.0f - 2.0f * (1.0f - base) * (1.0f - layer);
        case 5:
            return std::min(1.0f, base + layer);
        default:
            return layer;
    }
}

// The layer laid over the base by one kernel at the layer's opacity.
static FloatColor BlendKernel(const FloatColor& base, const FloatColor& layer, int32_t kind) {
    const float a = std::clamp(layer.alpha, 0.0f, 1.0f);
    if (a <= 0.0f) return base;
    FloatColor out;
    out.red = base.red + (Kernel(kind, base.red, layer.red) - base.red) * a;
    out.green = base.green + (Kernel(kind, base.green, layer.green) - base.green) * a;
    out.blue = base.blue + (Kernel(kind, base.blue, layer.blue) - base.blue) * a;
    // Opacities build up without passing 1: 0.5 over 0.5 gives 0.75.
    out.alpha = base.alpha + a * (1.0f - base.alpha);
    // A transparent base has no colour worth mixing in, so the layer's colour is taken whole.
    if (base.alpha <= 0.0f) out.red = layer.red, out.green = layer.green, out.blue = layer.blue;
    return out;
}

static FloatColor Blend(const FloatColor& base, const FloatColor& layer, int32_t mode) {
    switch (mode) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 5:
            return BlendKernel(base, layer, mode);
        case 6:
            // Each further kernel takes the previous result as its base, so the layer's opacity
            // counts once per step: a layer at 0.5 over a transparent base ends at 0.75.
            return BlendKernel(BlendKernel(base, layer, 2), layer, 3);
        case 7:
            return BlendKernel(BlendKernel(BlendKernel(base, layer, 2), layer, 4), layer, 3);
        case 8:
            return BlendKernel(BlendKernel(base, layer, 3), layer, 2);
        default:
            return base;
    }
}

// The area type and processing that the composition treats apart.
static constexpr int32_t kAlphaArea = 2;
static constexpr int32_t kInvertArea = 2;

int32_t RenderGradient(const Gradient& gradient, const GradientRenderSettings& settings, const FloatColor* source,
                       int32_t sourceExtra, FloatColor* destination, int32_t destinationExtra, int32_t width,
                       int32_t height, double xScale, bool draft, bool keepRaw, const GradientProgress& progress) {
    if (width <= 0 || height <= 0 || destination == nullptr) return 0;
    GradientShape shape;
    BuildShape(gradient, settings, width, height, shape);
    const int32_t mode = settings.lookupMode;
    const size_t w = size_t(width), h = size_t(height);
    auto sourceAt = [&](size_t x, size_t y) -> FloatColor {
        if (source == nullptr) return FloatColor{0, 0, 0, 0};
        return source[y * (w + size_t(sourceExtra)) + x];
    };

    // The area: the target mask gives the coverage of every pixel and the bounds of the
    // covered and of the source's pixels (its rows run from the bottom, ours from the top).
    std::vector<FloatColor> blank;
    // The mask builder is handed a pointer to the first pixel, so an absent source is replaced by
    // a transparent image of the same size.
    const FloatColor* pixels = source;
    int32_t pixelsExtra = sourceExtra;
    if (pixels == nullptr) {
        blank.assign(w * h, FloatColor{0, 0, 0, 0});
        pixels = blank.data();
        pixelsExtra = 0;
    }
    ImageBuffer mask(width, height, kPixelFloat);
    GradientTargetSettings target = settings.target;
    PixelBounds maskBounds, sourceMaskBounds;
    const int32_t maskResult = BuildGradientTargetMask(
        mask, target, &pixels[0].red, pixelsExtra, width, height, xScale, false, maskBounds, sourceMaskBounds,
        [&progress](int32_t row, int32_t rows, int32_t* outCode) {
            // Without a progress function the mask is built to its end; a code is passed on only
            // when a stop was asked for.
            int32_t code = 0;
            if (!progress || !progress(row, rows, code)) return false;
            *outCode = code;
            return true;
        });
    if (maskResult != 0) return maskResult;
    std::vector<float> coverage(w * h, 0.0f);
    // The mask's rows are flipped here, so that everything after this indexes from the top: with
    // height 100, row 0 reads mask row 99.
    for (size_t y = 0; y < h; ++y) {
        for (size_t x = 0; x < w; ++x)
            coverage[y * w + x] = std::clamp(mask.GetPixel(int32_t(x), height - 1 - int32_t(y)).alpha, 0.0f, 1.0f);
    }
    // Flipping swaps the roles of the vertical limits: with height 100, rows 10 to 20 become 79 to
    // 89.
    auto topDown = [height](const PixelBounds& b) {
        BoundsRect out;
        if (b.IsEmpty()) return out;
        out.Include(b.minX, double(height - 1) - b.maxY);
        out.Include(b.maxX, double(height - 1) - b.minY);
        return out;
    };
    BoundsRect covered = topDown(maskBounds);
    const BoundsRect sourceBounds = topDown(sourceMaskBounds);
    // This can also turn an empty area into a real one, when the mask covers nothing but the
    // source has pixels.
    if (!settings.boundsFlag && !sourceBounds.IsEmpty())
        covered.Include(sourceBounds.xMin, sourceBounds.yMin), covered.Include(sourceBounds.xMax, sourceBounds.yMax);

    std::vector<FloatColor> image(w * h, FloatColor{0, 0, 0, 0});
    BoundsRect drawn;
    if (!covered.IsEmpty()) {
        auto sampleAt = [&](double px, double py, Sample& out) {
            // Only the horizontal distance is scaled; the vertical one stays in pixels.
            double point[2] = {(px - settings.centreX) * xScale, py - settings.centreY};
            gradient.EvaluateShape(point, true, mode, shape, out.rgba, nullptr, nullptr, keepRaw);
        };
        // Corners shared with the previous pixel and row come from two row buffers.
        std::vector<Sample> upper(w + 1), lower(w + 1);
        // More smoothness refines both sooner and finer: 10 gives a threshold of 32 / 255, about
        // 0.125, and 4 subdivisions, thus a grid of 6 x 6 points. At 0 there are no subdivisions
        // and the corners alone decide.
        const float threshold = float(64.0 - 3.2 * settings.smoothness) / 255.0f;
        const int32_t subdivisions = (settings.smoothness + 2) / 3;
        const size_t x0 = size_t(std::max(0.0, covered.xMin)), x1 = size_t(std::min(double(w - 1), covered.xMax));
        const size_t y0 = size_t(std::max(0.0, covered.yMin)), y1 = size_t(std::min(double(h - 1), covered.yMax));
        bool haveUpper = false;
        // Runs from the bottom row up. The test comes before the decrement, so the unsigned index
        // does not wrap into the loop when y0 is 0.
        for (size_t yy = y1 + 1; yy-- > y0;) {
            int32_t code = 0;
            if (progress && progress(int32_t(yy), height, code)) return code;
            if (!draft) {
                // Corners at y + 1 (the row below, computed with the previous pass) and y.
                if (!haveUpper)
                    for (size_t x = x0; x <= x1 + 1; ++x) sampleAt(double(x), double(yy + 1), lower[x]);
                else
                    std::swap(upper, lower);
                // Only one new line of corners is sampled per row after the first. A row has one
                // corner more than it has pixels, hence buffers of w + 1.
                for (size_t x = x0; x <= x1 + 1; ++x) sampleAt(double(x), double(yy), upper[x]);
                haveUpper = true;
            }
            for (size_t x = x0; x <= x1; ++x) {
                const size_t index = yy * w + x;
                // Skipped pixels stay transparent in the image.
                if (coverage[index] <= 0.0f && sourceAt(x, yy).alpha <= 0.0f) continue;
                Sample base[4];
                int32_t count = 0;
                std::vector<Sample> grid;
                if (draft) {
                    sampleAt(double(x) + 0.5, double(yy) + 0.5, base[0]);
                    count = 1;
                } else {
                    base[0] = upper[x], base[1] = upper[x + 1], base[2] = lower[x], base[3] = lower[x + 1];
                    count = 4;
                }
                const Sample* samples = base;
                if (!draft && subdivisions >= 1 && MaxChannelDifference(base, 4) >= threshold) {
                    const int32_t points = subdivisions + 2;
                    grid.resize(size_t(points * points));
                    for (int32_t j = 0; j < points; ++j) {
                        for (int32_t i = 0; i < points; ++i) {
                            // Dividing by points - 1 puts the outer points on the pixel's corners:
                            // 6 points lie 0.2 apart, from 0 to 1.
                            const double fx = double(i) / (points - 1), fy = double(j) / (points - 1);
                            sampleAt(double(x) + fx, double(yy) + fy, grid[size_t(j * points + i)]);
                        }
                    }
                    samples = grid.data();
                    count = points * points;
                }
                double sum[3] = {0, 0, 0}, opacity = 0.0;
                int32_t coloured = 0;
                for (int32_t k = 0; k < count; ++k) {
                    // Opacity is averaged over all samples but colour only over those that have
                    // some, so edges do not darken: two opaque red and two transparent samples
                    // give full red at 0.5.
                    opacity += samples[k].rgba[3];
                    if (samples[k].rgba[3] == 0.0f) continue;
                    ++coloured;
                    for (int32_t ch = 0; ch < 3; ++ch) sum[ch] += samples[k].rgba[ch];
                }
                FloatColor pixel{0, 0, 0, float(opacity / count)};
                if (coloured > 0) {
                    pixel.red = float(sum[0] / coloured), pixel.green = float(sum[1] / coloured);
                    pixel.blue = float(sum[2] / coloured);
                }
                // Gain works on different channels either side of 1: 0.5 halves the opacity, 1.2
                // adds 0.2 to each colour.
                if (settings.gain < 1.0) pixel.alpha *= float(settings.gain);
                if (settings.gain > 1.0) {
                    const float add = float(settings.gain - 1.0);
                    pixel.red = std::min(1.0f, pixel.red + add), pixel.green = std::min(1.0f, pixel.green + add);
                    pixel.blue = std::min(1.0f, pixel.blue + add);
                }
                image[index] = pixel;
                if (pixel.alpha > 0.0f) drawn.Include(double(x), double(yy));
            }
        }
    }

    // Widens the drawn bounds to the source's, for the inside test below.
    if (settings.composite && !sourceBounds.IsEmpty())
        drawn.Include(sourceBounds.xMin, sourceBounds.yMin), drawn.Include(sourceBounds.xMax, sourceBounds.yMax);
    for (size_t y = 0; y < h; ++y) {
        int32_t code = 0;
        // A stop in this pass leaves the rows above already composed.
        if (progress && progress(int32_t(y), height, code)) return code;
        FloatColor* row = destination + y * (w + size_t(destinationExtra));
        for (size_t x = 0; x < w; ++x) {
            const size_t index = y * w + x;
            const float m = coverage[index];
            if (covered.IsEmpty()) {
                // No area at all: the marker colour at the (zero) coverage.
                const FloatColor marker{50.0f / 255, 200.0f / 255, 20.0f / 255, m};
                // A marker without opacity leaves the source pixel as it is, since the blend
                // returns its base then.
                row[x] = settings.composite ? Blend(sourceAt(x, y), marker, 1) : marker;
                continue;
            }
            const bool inside = !drawn.IsEmpty() && double(x) >= drawn.xMin && double(x) <= drawn.xMax &&
                                double(y) >= drawn.yMin && double(y) <= drawn.yMax;
            FloatColor g = image[index];
            if (!settings.composite) {
                // Pixels with nothing drawn are cleared in colour as well as in opacity.
                if (!inside || g.alpha <= 0.0f) {
                    row[x] = FloatColor{0, 0, 0, 0};
                    continue;
                }
                g.alpha *= m;
                row[x] = g;
                continue;
            }
            const FloatColor under = sourceAt(x, y);
            FloatColor out = under;
            if (m > 0.0f && inside) {
                // An alpha area without feathering is the source's own opacity, which the
                // blend over the source applies already (inverted, it is not).
                const bool alphaArea = settings.target.targetType == kAlphaArea;
                if (!(alphaArea && settings.target.feather <= 0.0 && settings.target.targetProcessing != kInvertArea))
                    g.alpha *= m;
                out = Blend(out, g, settings.blendMode);
                // Holds the blended opacity to the area without falling below the source's own: an
                // opaque gradient over source opacity 0.5 blends to 1, and coverage 0.5 brings it
                // back to 0.5.
                if (alphaArea && settings.target.feather == 0.0) out.alpha = std::max(out.alpha * m, under.alpha);
            }
            row[x] = out;
        }
    }
    return 0;
}
